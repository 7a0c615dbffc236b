// The test window's debugger: a run starts the script on a thread of its own (TTargetThread) in a
// TARGET_SESSION put into debug mode, and drives it from DEBUG_SESSION, whose calls all go through
// one worker of the window in the order they are made (TDebugCallWorker). The window waits for
// each call in a local event loop; while a command waits only Break acts. Every run ends in
// Debug_off (UFrmTestWindow_Run.cpp), which never leaves a target stopped. A stop in a stored unit
// shows its source on a page of its own (TDebugTabSheetIg) beside "Script"; the call stack is
// read at each stop.

#include "plsql/UFrmTestWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <vector>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "plsql/UDMTestWGeneral.h"

namespace {

void Set(dac::TOraSQL* s, const char* name, const QVariant& value)
{
    dac::TOraParam* p = s->ParamByName(QLatin1String(name));
    if (value.isValid()) p->SetValue(value);
    else p->Clear();
}

// A bind's whole number; Null when it has none.
int Int(const dac::TOraSQL* s, const char* name, int Null = 0)
{
    const dac::TOraParam* p = s->ParamByName(QLatin1String(name));
    return p->IsNull() ? Null : p->AsInteger();
}

QString Text(const dac::TOraSQL* s, const char* name) { return s->ParamByName(QLatin1String(name))->AsString(); }

// The run-info binds the continue and the window's synchronize share.
const char* const kRunInfo[] = {"program_namespace", "program_name", "program_owner", "program_dblink", "line",
                                "terminated",        "breakpoint",   "stackdepth",    "interpreterdepth", "reason"};

// Lets events run for about ms milliseconds.
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

constexpr int kContinueTimedOut = 31;
// How long a debug call is waited for before the window's events run (DebugCall).
constexpr int kQuietWaitMs = 20;

} // namespace

// ---------------------------------------------------------------------------------------------
// The worker of DEBUG_SESSION's calls

TDebugCallWorker::TDebugCallWorker(QObject* Notify) : FNotify(Notify) { setObjectName(QStringLiteral("DebugCallWorker")); }

TDebugCallWorker::~TDebugCallWorker()
{
    Finish();
    wait();
}

void TDebugCallWorker::Post(const std::shared_ptr<TJob>& Job)
{
    {
        std::lock_guard<std::mutex> l(FLock);
        FJobs.push_back(Job);
    }
    FChanged.notify_all();
}

void TDebugCallWorker::Finish()
{
    {
        std::lock_guard<std::mutex> l(FLock);
        FEnd = true;
    }
    FChanged.notify_all();
}

void TDebugCallWorker::run()
{
    for (;;) {
        std::shared_ptr<TJob> job;
        {
            std::unique_lock<std::mutex> l(FLock);
            FChanged.wait(l, [this] { return FEnd || !FJobs.empty(); });
            if (FJobs.empty()) return;
            job = FJobs.front();
            FJobs.pop_front();
        }
        try {
            job->Fn();
        } catch (const rtl::EOraError& e) {
            job->Error = e.Message();
            job->Code = e.Code();
        } catch (const rtl::Exception& e) {
            job->Error = e.Message();
        } catch (const std::exception& e) {
            job->Error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            job->Error = QStringLiteral("Unknown error");
        }
        {
            std::lock_guard<std::mutex> l(job->M);
            job->Done.store(true);
        }
        job->Ended.notify_all();
        QMetaObject::invokeMethod(FNotify, [job] {
            if (job->Loop) job->Loop->quit();
        }, Qt::QueuedConnection);
    }
}

bool TDebugCallWorker::TJob::WaitFor(int Ms)
{
    std::unique_lock<std::mutex> l(M);
    return Ended.wait_for(l, std::chrono::milliseconds(Ms), [this] { return Done.load(); });
}

void TFrmTestWindow::DebugCall(const std::function<void()>& Fn, const std::function<void()>& OnLongWait,
                               const std::function<void()>& Meanwhile)
{
    auto job = std::make_shared<TDebugCallWorker::TJob>();
    job->Fn = Fn;
    QEventLoop loop;
    job->Loop = &loop;
    FDebugWorker->Post(job);
    // The job refers to the loop: it is waited for whatever Meanwhile does.
    std::exception_ptr meanwhileError;
    if (Meanwhile) {
        try {
            Meanwhile();
        } catch (...) {
            meanwhileError = std::current_exception();
        }
    }
    // Most calls end within a moment: waited for here, the window neither paints a half-done
    // state nor takes a queued hand-over to learn of the end. Break waits at most this long.
    if (!FQuietCalls || !job->WaitFor(kQuietWaitMs)) {
        if (OnLongWait) OnLongWait();
        if (!job->Done.load()) loop.exec();
    }
    job->Loop = nullptr;
    if (meanwhileError) std::rethrow_exception(meanwhileError);
    if (job->Error.isEmpty()) return;
    if (job->Code > 0) throw rtl::EOraError(job->Code, job->Error);
    throw rtl::Exception(job->Error);
}

void TFrmTestWindow::DebugPost(const std::function<void()>& Fn)
{
    auto job = std::make_shared<TDebugCallWorker::TJob>();
    job->Fn = Fn;
    FDebugWorker->Post(job);
}

// ---------------------------------------------------------------------------------------------
// The components

void TFrmTestWindow::CreateDebugComponents()
{
    TDMTestWGeneral* dm = TDMTestWGeneral::Get();
    // The statements of DEBUG_SESSION are not the window's own children: binding the window's
    // components to TARGET_SESSION leaves them alone.
    auto* debug = new QObject(this);
    debug->setObjectName(QStringLiteral("DebugSessionComponents"));
    OraSQL_debug_on = dm->NewSQL(dm->OraSQL_debug_on, this, TARGET_SESSION);
    OraSQL_Debug = dm->NewSQL(dm->OraSQL_Debug, debug, DEBUG_SESSION);
    OraSQL_attach_session = dm->NewSQL(dm->OraSQL_attach_session, debug, DEBUG_SESSION);
    OraSQL_synch_continue = dm->NewSQL(dm->OraSQL_synch_continue, debug, DEBUG_SESSION);
    OraSQL_detach_session = dm->NewSQL(dm->OraSQL_detach_session, debug, DEBUG_SESSION);
    OraSQL_CallStack = dm->NewSQL(dm->OraSQL_CallStack, debug, DEBUG_SESSION);
    // A listing of 99 frames and more.
    OraSQL_CallStack->ParamByName(QStringLiteral("l"))->SetSize(32767);
    // The wait for a stop after a continue that timed out: the same run info, no continue.
    OraSQL_synchronize = new dac::TOraSQL(debug);
    OraSQL_synchronize->setObjectName(QStringLiteral("OraSQL_synchronize"));
    OraSQL_synchronize->SetSession(DEBUG_SESSION);
    OraSQL_synchronize->SetAutoCommit(false);
    OraSQL_synchronize->SetSQL(TTextsStoreEh::MinimizeSQL(QStringLiteral(
        "declare\n"
        "  r sys.dbms_debug.runtime_info;\n"
        "begin\n"
        "  sys.dbms_debug.default_timeout := 1;\n"
        "  :sync_result := sys.dbms_debug.synchronize(run_info => r, info_requested => sys.dbms_debug.info_getStackDepth"
        " + sys.dbms_debug.info_getLineInfo + sys.dbms_debug.info_getBreakpoint);\n"
        "  :program_namespace := r.program.namespace;\n"
        "  :program_name := r.program.name;\n"
        "  :program_owner := r.program.owner;\n"
        "  :program_dblink := r.program.dblink;\n"
        "  :line := r.line#;\n"
        "  :terminated := r.terminated;\n"
        "  :breakpoint := r.breakpoint;\n"
        "  :stackdepth := r.stackdepth;\n"
        "  :interpreterdepth := r.interpreterdepth;\n"
        "  :reason := r.reason;\n"
        "  sys.dbms_debug.default_timeout := 3600;\n"
        "end;")));
    for (const char* name : kRunInfo) {
        const dac::TOraParam* from = OraSQL_synch_continue->ParamByName(QLatin1String(name));
        dac::TOraParam* p = OraSQL_synchronize->ParamByName(QLatin1String(name));
        p->SetDataType(from->DataType());
        p->SetParamType(db::ptOutput);
        p->SetSize(from->Size());
    }
    dac::TOraParam* result = OraSQL_synchronize->ParamByName(QStringLiteral("sync_result"));
    result->SetDataType(db::ftInteger);
    result->SetParamType(db::ptOutput);
    FDebugWorker = new TDebugCallWorker(this);
    FDebugWorker->start();

    // The tab menu of the source pages.
    PMTestTabPage = new QMenu(this);
    PMTestTabPage->setObjectName(QStringLiteral("PMTestTabPage"));
    mCloseTestTabPage = PMTestTabPage->addAction(QStringLiteral("Close Page"));
    mCloseTestTabPage->setObjectName(QStringLiteral("mCloseTestTabPage"));
    Closeallotherpages1 = PMTestTabPage->addAction(QStringLiteral("Close All Other Pages"));
    Closeallotherpages1->setObjectName(QStringLiteral("Closeallotherpages1"));
    connect(mCloseTestTabPage, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { mCloseTestTabPageClick(); }); });
    connect(Closeallotherpages1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { Closeallotherpages1Click(); }); });
    PCDebug->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PCDebug->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { PCDebugContextPopup(at); });
    connect(PCDebug, &QTabWidget::currentChanged, this, [this] { UpdateExecutionMarker(); });
    connect(DBGridCallStack, &QAbstractItemView::doubleClicked, this,
            [this] { vcl::RunHandled(this, [this] { DBGridCallStackDblClick(); }); });

    // The commands.
    // Run as the main window's commands run: the window is not freed under a command's wait.
    const auto command = [this](QAction* a, void (TFrmTestWindow::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] {
            vcl::RunHandled(this, [this, handler] { RunCommand(static_cast<void (TFrmMDIChild::*)()>(handler)); });
        });
    };
    command(actStartDebugger, &TFrmTestWindow::actStartDebuggerExecute);
    command(actStepInto, &TFrmTestWindow::actStepIntoExecute);
    command(actStepOver, &TFrmTestWindow::actStepOverExecute);
    command(actStepOut, &TFrmTestWindow::actStepOutExecute);
    command(actGotoNextException, &TFrmTestWindow::actGotoNextExceptionExecute);
    command(actExecuteSQLInDebugSession, &TFrmTestWindow::actExecuteSQLInDebugSessionExecute);
    CreateBreakpointComponents();
    InitDebugEditor(SMSQLWin);
}

// ---------------------------------------------------------------------------------------------
// The marker band: code lines (image 115), the execution line (image 116) and breakpoints
// (117 to 120, UFrmTestWindow_Breakpoints.cpp)

void TFrmTestWindow::InitDebugEditor(editor::TSyntaxMemo* Memo)
{
    if (DM) {
        Memo->markerDefine(DM->ImageList16_Object.Image(115), kMarkerCodeLine);
        Memo->markerDefine(DM->ImageList16_Object.Image(116), kMarkerExecLine);
        Memo->markerDefine(DM->ImageList16_Object.Image(117), kMarkerBreakExec);
        Memo->markerDefine(DM->ImageList16_Object.Image(118), kMarkerBreak);
        Memo->markerDefine(DM->ImageList16_Object.Image(119), kMarkerBreakErr);
        Memo->markerDefine(DM->ImageList16_Object.Image(120), kMarkerBreakOff);
    } else {
        Memo->markerDefine(QsciScintilla::SmallRectangle, kMarkerCodeLine);
        Memo->markerDefine(QsciScintilla::RightArrow, kMarkerExecLine);
        Memo->markerDefine(QsciScintilla::Circle, kMarkerBreakExec);
        Memo->markerDefine(QsciScintilla::Circle, kMarkerBreak);
        Memo->markerDefine(QsciScintilla::Circle, kMarkerBreakErr);
        Memo->markerDefine(QsciScintilla::Circle, kMarkerBreakOff);
    }
    Memo->setMarginType(kMarkerBand, QsciScintilla::SymbolMargin);
    Memo->setMarginWidth(kMarkerBand, 20);
    Memo->setMarginBackgroundColor(kMarkerBand, QColor(0xF0, 0xF0, 0xF0));
    Memo->setMarginMarkerMask(kMarkerBand, Memo->marginMarkerMask(kMarkerBand) | (1 << kMarkerCodeLine) | (1 << kMarkerExecLine)
                                               | (1 << kMarkerBreakExec) | (1 << kMarkerBreak) | (1 << kMarkerBreakErr)
                                               | (1 << kMarkerBreakOff));
    Memo->setMarginSensitivity(kMarkerBand, true);
    // A click toggles the line's breakpoint; a line without one takes one only if it holds code.
    connect(Memo, &QsciScintillaBase::SCN_MARGINCLICK, this, [this, Memo](int position, int, int margin) {
        const int line = int(Memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(position)));
        if (margin != kMarkerBand || line < 0) return;
        if (!FBreakPoints.FindBreakPt(line, Memo) && !UFunc::IsCodeLine(line, Memo)) return;
        ToggleBreakpoint(line, Memo);
    });
    // Only the lines an edit touched are looked at again.
    connect(Memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this, Memo](int position, int type, const char*, int, int linesAdded, int, int, int, int, int) {
                if (!(type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))) return;
                const int first = int(Memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(position)));
                MarkCodeLines(Memo, first, first + qMax(0, linesAdded) + 1);
            });
    MarkCodeLines(Memo, 0, Memo->LinesCount() - 1);
}

void TFrmTestWindow::MarkCodeLines(editor::TSyntaxMemo* Memo, int First, int Last)
{
    const int lines = Memo->LinesCount();
    for (int line = qMax(0, First); line <= Last && line < lines; ++line) PaintLine(Memo, line);
}

void TFrmTestWindow::UpdateExecutionMarker()
{
    QList<editor::TSyntaxMemo*> memos{SMSQLWin};
    for (int i = 1; i < PCDebug->count(); ++i)
        if (TDebugTabSheetIg* page = SourcePage(i)) memos << page->pSyntaxMemo;
    const int exec = (1 << kMarkerExecLine) | (1 << kMarkerBreakExec);
    for (editor::TSyntaxMemo* memo : memos)
        for (int line = memo->markerFindNext(0, exec); line >= 0; line = memo->markerFindNext(line + 1, exec)) PaintLine(memo, line);
    if (FCurrentLine < 0 || !CurrentDebugPage || PCDebug->currentWidget() != CurrentDebugPage) return;
    if (editor::TSyntaxMemo* memo = GetActiveSynMemo()) PaintLine(memo, FCurrentLine);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void TFrmTestWindow::EnableDebugBtn(bool Value)
{
    UpdateDebugActions(Value);
    // Set again, the grid's options lay out the page anew.
    if (DBGridParams->ReadOnly() != Value) DBGridParams->SetReadOnly(Value);
    if (Value) PCVariables->setCurrentWidget(TSWatchList);
}

void TFrmTestWindow::UpdateDebugActions(bool Value)
{
    // While a command waits for the server only Break acts.
    const bool paused = Value && !FCommandRunning;
    actStartDebugger->setEnabled(!Value && !FRunning && !FDebugging);
    for (QAction* a : {actStepInto, actStepOver, actStepOut, actGotoNextException}) a->setEnabled(paused);
    actExecuteSQLInDebugSession->setEnabled(paused);
    // Idle, Run runs the script plainly; paused, it lets the debugged run go on.
    tbRun->setEnabled(Value ? paused : !FRunning && !FDebugging);
    ScanVariables1->setEnabled(!FRunning && !FDebugging);
    if (FDebugging) SetCanBreak(true);
}

// ---------------------------------------------------------------------------------------------
// The start

void TFrmTestWindow::actStartDebuggerExecute()
{
    // F9 during a run does nothing.
    if (FRunning || FDebugging) return;
    // 1.
    UDM::CheckMainSessionConn_Abort();
    const int version = UDM::GetOracleVersion();
    if (version <= 8) UFunc::ShowError(QStringLiteral("Debugging needs Oracle 9 or later."));
    const QString text = SMSQLWin->Text();
    // 7. A query or DML statement runs plainly, as Execute runs it.
    if (cmdIsSelectOrDML(text)) {
        ExecuteSQL();
        return;
    }
    if (!CheckSQLTestWndExecPermission()) return;
    // 2.
    bExecDebug_Off = false;
    bResultHighlight = false;
    FDebugSessionAttached = false;
    FDebugBreak = false;
    FTargetEnded = false;
    ExcMsg.clear();
    CurrDebugLine = -1;
    SetStatusBarStatus(QString());
    SetStatusBarTimer(-1);
    // 3.
    PCDebug->setCurrentWidget(TS_Script);
    CurrentDebugPage = TS_Script;
    for (int i = 1; i < PCDebug->count(); ++i)
        if (TDebugTabSheetIg* page = SourcePage(i)) page->bSrcOld = true;
    // 4.
    UFrmRestoreWindows::SaveBackupWindowsForRestoreBeforeExecute();
    PostParamsEdit();
    if (MT_WatchList->State() == db::dsEdit || MT_WatchList->State() == db::dsInsert) MT_WatchList->Post();
    FDebugging = true;
    FCommandRunning = true;
    EnableDebugBtn(true);
    // Whatever ends the start early, the run ends with it.
    bool started = false;
    const auto end = qScopeGuard([this, &started] {
        FCommandRunning = false;
        if (!started) {
            Debug_off();
            PCDebug->setCurrentWidget(TS_Script);
        }
    });
    // 5.
    if (MT_Params->IsEmpty()) ScanTestScriptVariables();
    // 6.
    MT_CallStack->EmptyTable();
    HideSelectResult();
    OraTestScript->SetSQL(text);
    if (FileInfo->FFileName.isEmpty()) SetPanelCaption(text, false);
    // 8. A transaction left open keeps its session: the next run goes on in it.
    if (TARGET_SESSION->Connected() && !FCanCommitRollback && !GetLocalTransactionNeedCommit()) TARGET_SESSION->Disconnect();
    if (DEBUG_SESSION->Connected()) DebugCall([s = DEBUG_SESSION] { s->Disconnect(); });
    // 9. A background connect of the window's session is waited for.
    TFrmMDIChild::ExecuteSQL();
    if (!TARGET_SESSION->Connected()) {
        UDM::CopySessionParams(DM->OraSessionMain, TARGET_SESSION);
        TARGET_SESSION->Connect();
    }
    SetTestScriptVariables();
    Start_HTP_Output();
    Start_DBMS_Output();
    // 10.
    UDM::CopySessionParams(DM->OraSessionMain, DEBUG_SESSION);
    DEBUG_SESSION->SetAutoCommit(false);
    DebugCall([s = DEBUG_SESSION] { s->Connect(); });
    // 11.
    QTarget->SetSQL(QStringLiteral("alter session set plsql_optimize_level=2 plsql_code_type=interpreted"));
    QTarget->ExecSQL();
    OraSQL_debug_on->MacroByName(QStringLiteral("up_ver_10"))->SetValue(TDMTestWGeneral::UpVer10(version));
    try {
        OraSQL_debug_on->Execute();
    } catch (const rtl::Exception& e) {
        const int offset = OraSQL_debug_on->ErrorOffset();
        if (PCDebug->currentWidget() == TS_Script && offset > 0) {
            SMSQLWin->SetCaretCharPos(qMin(offset, SMSQLWin->CharCount()));
            SMSQLWin->CenterCaretLine();
        }
        UFunc::ShowErrorMsg(e.Message());
        return;
    }
    FDebugSessionId = Text(OraSQL_debug_on, "id");
    FTargetInDebugMode = true;
    DebugCall([s = OraSQL_Debug] { s->Execute(); });
    // 12.
    QTarget->SetSQL(QStringLiteral("alter session set plsql_debug=true"));
    QTarget->ExecSQL();
    // 13. The target: the script's call, held by the server at each stop.
    TargetThread = new TTargetThread(TARGET_SESSION, OraTestScript, [s = OraTestScript] { s->Execute(); });
    connect(TargetThread, &QThread::finished, this, [this] { OnTerminateTargetThread(); }, Qt::QueuedConnection);
    FDebugTreadExecuting = true;
    InsideTimerTimeSec = 0;
    TimerSQLExecute->start();
    TargetThread->start();
    // 14. A script that fails at once (it does not compile) ends before the attach.
    while (FDebugTreadExecuting && !TargetThread->bStarted && !FDebugBreak) Pump(5);
    QElapsedTimer settle;
    settle.start();
    while (FDebugTreadExecuting && !FDebugBreak && !TargetThread->bFinish && settle.elapsed() < 300) Pump(10);
    if (!FDebugTreadExecuting || FDebugBreak || TargetThread->bFinish) return;
    // 15.
    Set(OraSQL_attach_session, "debug_session_id", FDebugSessionId);
    try {
        DebugCall([s = OraSQL_attach_session] { s->Execute(); });
    } catch (const rtl::Exception& e) {
        if (!FDebugBreak) UFunc::ShowErrorMsg(e.Message());
        return;
    }
    // 16.
    FDebugSessionAttached = true;
    if (FDebugBreak || !FDebugTreadExecuting) return;
    // 17. Server numbers hold for one debug session: everything is sent again.
    for (int i = 0; i < FBreakPoints.Count(); ++i) FBreakPoints.Items(i)->bNew = true;
    FGlobSent.clear();
    UpdateBreakPointsOnServer();
    // 18.
    dac::TOraSQL* c = OraSQL_synch_continue;
    for (const char* name : kRunInfo) Set(c, name, QVariant());
    Set(c, "terminated", 0);
    Set(c, "interpreterdepth", 1);
    Set(c, "reason", 2);
    Set(c, "breakflags", 12);
    Set(c, "cont_result", QVariant());
    Set(c, "do_sync", 0);
    try {
        if (!ContinueAndWait() || CheckForTeminatedInsideServer()) return;
    } catch (const rtl::Exception& e) {
        if (!FDebugBreak && !e.Message().contains(QLatin1String("ORA-01013"))) UFunc::ShowErrorMsg(e.Message());
        return;
    }
    CurrDebugLine = Int(c, "line");
    // 19. The first stop shows the script page as it is.
    if (!ExcMsg.isEmpty()) return;
    started = true;
    FCommandRunning = false;
    EnableDebugBtn(true);
    ReadStop([this] {
        if (CurrDebugLine > 0) {
            RefreshVariablesValues();
            Show_CallStack();
            UpdateBreakpointsWindow();
        }
        GotoCursor(CurrDebugLine);
    });
}

bool TFrmTestWindow::ContinueAndWait(bool ThenStack)
{
    dac::TOraSQL* c = OraSQL_synch_continue;
    // A stop's call stack is read by the same job as the continue that reached it: one hand-over
    // between the window and the worker per step, not two.
    dac::TOraSQL* stack = ThenStack && !DBGridCallStack->isHidden() ? OraSQL_CallStack : nullptr;
    FCallStackRead = false;
    bool stackRead = false;
    // A target that runs on: the commands show disabled while the window waits for it, and the
    // synchronizes that follow are waited for in the event loop from their start.
    const auto busy = [this] {
        FQuietCalls = false;
        if (FCommandRunning) UpdateDebugActions(true);
    };
    DebugCall([c, stack, &stackRead] {
        c->Execute();
        if (!stack || Int(c, "cont_result") != 0 || Int(c, "terminated") == 1 || Int(c, "interpreterdepth", 0) > 0) return;
        Set(stack, "l", QVariant());
        stack->Execute();
        stackRead = true;
    }, busy);
    FCallStackRead = stackRead;
    int result = Int(c, "cont_result");
    // The block gives the target a second: one that runs longer is waited for with a
    // synchronize of the window's own, a second at a time, until it stops, ends or Break comes.
    while (result == kContinueTimedOut) {
        if (FDebugBreak || !FDebugTreadExecuting) return false;
        dac::TOraSQL* s = OraSQL_synchronize;
        DebugCall([s] { s->Execute(); }, busy);
        result = Int(s, "sync_result");
        if (result == 0)
            for (const char* name : kRunInfo) c->ParamByName(QLatin1String(name))->SetValue(s->ParamByName(QLatin1String(name))->Value());
    }
    return !FDebugBreak;
}

bool TFrmTestWindow::CheckForTeminatedInsideServer()
{
    if (Int(OraSQL_synch_continue, "terminated") != 1) return false;
    FTargetEnded = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The commands

void TFrmTestWindow::tbRunClick() { DebugCommand(TDebugCmd::Run); }
void TFrmTestWindow::actStepIntoExecute() { DebugCommand(TDebugCmd::StepInto); }
void TFrmTestWindow::actStepOverExecute() { DebugCommand(TDebugCmd::StepOver); }
void TFrmTestWindow::actStepOutExecute() { DebugCommand(TDebugCmd::StepOut); }
void TFrmTestWindow::actGotoNextExceptionExecute() { DebugCommand(TDebugCmd::NextException); }

void TFrmTestWindow::DebugCommand(TDebugCmd Cmd)
{
    if (!FDebugging || FCommandRunning || !FDebugSessionAttached) return;
    if (Cmd == TDebugCmd::Run) {
        bResultHighlight = true;
        PostParamsEdit();
        if (MT_WatchList->State() == db::dsEdit || MT_WatchList->State() == db::dsInsert) MT_WatchList->Post();
        MT_CallStack->EmptyTable();
    } else if (CurrentDebugPage) {
        PCDebug->setCurrentWidget(CurrentDebugPage);
    }
    UpdateBreakPointsOnServer();
    dac::TOraSQL* c = OraSQL_synch_continue;
    Set(c, "line", CurrDebugLine);
    // Binds a command does not name keep the values of the last call.
    switch (Cmd) {
    case TDebugCmd::Run:
        Set(c, "terminated", QVariant());
        Set(c, "breakpoint", 0);
        Set(c, "stackdepth", 1);
        Set(c, "interpreterdepth", QVariant());
        Set(c, "reason", 6);
        Set(c, "breakflags", 0);
        break;
    case TDebugCmd::StepInto:
        Set(c, "reason", 6);
        Set(c, "breakflags", 12);
        break;
    case TDebugCmd::StepOver:
        Set(c, "stackdepth", 1);
        Set(c, "interpreterdepth", QVariant());
        Set(c, "reason", 9);
        Set(c, "breakflags", 32);
        break;
    case TDebugCmd::StepOut:
    case TDebugCmd::NextException:
        Set(c, "terminated", QVariant());
        Set(c, "breakpoint", 0);
        Set(c, "stackdepth", 1);
        Set(c, "interpreterdepth", QVariant());
        Set(c, "reason", 6);
        Set(c, "breakflags", Cmd == TDebugCmd::StepOut ? 512 : 2);
        break;
    }
    Set(c, "cont_result", 0);
    Set(c, "do_sync", 0);
    FCommandRunning = true;
    // The commands show disabled only when the wait lasts (ContinueAndWait): a step that stops at
    // once leaves the tool bar as it is, as each change of an action lays out and repaints the
    // window's pages. Until then they are inert (FCommandRunning).
    bool stop = false;
    try {
        FQuietCalls = true;
        const auto loud = qScopeGuard([this] { FQuietCalls = false; });
        stop = ContinueAndWait(Cmd != TDebugCmd::Run) && !CheckForTeminatedInsideServer();
        while (stop && Cmd != TDebugCmd::Run && Int(c, "interpreterdepth", 0) > 0)
            stop = ContinueAndWait(true) && !CheckForTeminatedInsideServer();
    } catch (const rtl::Exception& e) {
        if (!FDebugBreak && !e.Message().contains(QLatin1String("ORA-01013"))) UFunc::ShowErrorMsg(e.Message());
        stop = false;
    }
    FCommandRunning = false;
    if (!stop || FDebugBreak || !FDebugTreadExecuting) {
        Debug_off();
        PCDebug->setCurrentWidget(TS_Script);
        return;
    }
    EnableDebugBtn(true);
    ReadStop([this] { ProcessStop(); });
}

void TFrmTestWindow::ReadStop(const std::function<void()>& Read)
{
    // The stop's reads wait in event loops of their own: no command or watch edit starts there,
    // and Break there ends the run as it ends a command's wait.
    FCommandRunning = true;
    try {
        FQuietCalls = true;
        const auto loud = qScopeGuard([this] { FQuietCalls = false; });
        Read();
    } catch (const rtl::Exception&) {
        FCommandRunning = false;
        if (!FDebugBreak) {
            UpdateDebugActions(FDebugging);
            throw;
        }
    }
    FCommandRunning = false;
    if (FDebugBreak) {
        Debug_off();
        PCDebug->setCurrentWidget(TS_Script);
        return;
    }
    // An activation meanwhile showed the commands as busy.
    UpdateDebugActions(FDebugging);
}

void TFrmTestWindow::ProcessStop()
{
    dac::TOraSQL* c = OraSQL_synch_continue;
    // 1.
    CurrDebugLine = Int(c, "line");
    // 2.
    ActivatePage(Int(c, "program_namespace"), Text(c, "program_owner"), Text(c, "program_name"));
    // 3.
    if (CurrDebugLine > 0) {
        RefreshVariablesValues();
        Show_CallStack();
        UpdateBreakpointsWindow();
    }
    // 4.
    GotoCursor(CurrDebugLine);
    // 5.
    if (CurrDebugLine == 0 && PCDebug->currentWidget() == TS_Script) PCVariables->setCurrentWidget(TSParams);
}

// ---------------------------------------------------------------------------------------------
// The end of the target

void TFrmTestWindow::OnTerminateTargetThread()
{
    if (!TargetThread) return;
    // 1. The thread has ended: what it wrote is read here, once.
    const std::unique_ptr<TTargetThread> thread(std::exchange(TargetThread, nullptr));
    thread->WaitWhileProcessingMessages();
    TimerSQLExecute->stop();
    FDebugTreadExecuting = false;
    ExcMsg = thread->bOK ? QString() : thread->ErrorMsg();
    if (!thread->bOK && ExcMsg.isEmpty()) ExcMsg = QStringLiteral("Unknown error");
    thread->pErrorOffset = ExcMsg.isEmpty() ? 0 : OraTestScript->ErrorOffset();
    if (ExcMsg.isEmpty()) SetStatusBarTimer(thread->Seconds);
    // 2. A cancel is the user's: silent.
    if (!ExcMsg.isEmpty() && !ExcMsg.contains(QLatin1String("ORA-01013"))) {
        if (ExcMsg.contains(QLatin1String("ORA-06543"))) {
            SetStatusBarStatus(ExcMsg);
        } else {
            if (PCDebug->currentWidget() == TS_Script && thread->pErrorOffset > 0) {
                SMSQLWin->SetCaretCharPos(qMin(thread->pErrorOffset, SMSQLWin->CharCount()));
                SMSQLWin->CenterCaretLine();
            }
            SetStatusBarStatus(ExcMsg);
            UFunc::ShowErrorMsg(ExcMsg);
        }
    }
    // 3. A command or the start that waits ends the run as its wait returns; Debug_off waiting
    // for this end goes on by itself.
    if (FCommandRunning || bExecDebug_Off) return;
    Debug_off();
    PCDebug->setCurrentWidget(TS_Script);
    if (SMSQLWin->isVisible()) SMSQLWin->setFocus();
}

void TFrmTestWindow::LastDebugCommand(int n)
{
    if (!DEBUG_SESSION->Connected()) return;
    dac::TOraSQL* c = OraSQL_synch_continue;
    Set(c, "program_namespace", QVariant());
    Set(c, "program_name", QString());
    Set(c, "program_owner", QString());
    Set(c, "program_dblink", QString());
    Set(c, "line", QVariant());
    Set(c, "terminated", 1);
    Set(c, "breakpoint", QVariant());
    Set(c, "stackdepth", QVariant());
    Set(c, "interpreterdepth", 0);
    static const int reasons[] = {25, 21, 11, 15};
    if (n >= 0) Set(c, "reason", reasons[n % 4]);
    Set(c, "breakflags", 2);
    Set(c, "cont_result", 0);
    Set(c, "do_sync", 1);
    try {
        DebugCall([c] { c->Execute(); });
    } catch (const rtl::Exception&) {
        UFunc::pNull();
    }
}

bool TFrmTestWindow::TargetSessionCanDisconnect()
{
    if (FCanCommitRollback || IsSelectOrDMLCommand()) return false;
    for (int i = 0; i < OraTestScript->ParamCount(); ++i) {
        const dac::TOraParam* p = OraTestScript->Params()[i];
        if (p->DataType() == db::ftCursor && p->ParamType() != db::ptInput) return false;
    }
    // Uncommitted work is never dropped: the server says whether a transaction is open.
    return !(TARGET_SESSION->Connected() && GetLocalTransactionNeedCommit());
}

// ---------------------------------------------------------------------------------------------
// Source pages

TDebugTabSheetIg* TFrmTestWindow::SourcePage(int Index) const
{
    return dynamic_cast<TDebugTabSheetIg*>(PCDebug->widget(Index));
}

int TFrmTestWindow::FindPage(int Namespace, const QString& Owner, const QString& Name) const
{
    if (Name.isEmpty() || Name == QLatin1String("<ANONYMOUS>")) return 0;
    for (int i = 1; i < PCDebug->count(); ++i) {
        const TDebugTabSheetIg* page = SourcePage(i);
        if (page && page->Namespace == Namespace && page->ObjOwner == Owner && page->ObjName == Name) return i;
    }
    return -1;
}

void TFrmTestWindow::ActivatePage(int Namespace, const QString& Owner, const QString& Name)
{
    // 1.
    const int index = FindPage(Namespace, Owner, Name);
    if (index < 0) {
        CreateNewPage(Namespace, Owner, Name);
    } else {
        // 2. A page kept from an earlier run reads its source again, once.
        PCDebug->setCurrentIndex(index);
        TDebugTabSheetIg* page = SourcePage(index);
        if (page && page->bSrcOld) {
            QString type = page->ObjTypeStr;
            int offset = page->LineOffset;
            const QString text = GetObjText(page->Namespace, page->ObjOwner, page->ObjName, type, offset);
            page->LineOffset = offset;
            if (!text.isEmpty() && text != page->pSyntaxMemo->Text()) {
                page->pSyntaxMemo->SetReadOnly(false);
                page->pSyntaxMemo->SetText(text);
                page->pSyntaxMemo->SetReadOnly(true);
            }
            page->bSrcOld = false;
        }
    }
    // 3.
    CurrentDebugPage = PCDebug->currentWidget();
    if (editor::TSyntaxMemo* memo = GetActiveSynMemo(); memo && memo->isVisible()) memo->setFocus();
}

void TFrmTestWindow::CreateNewPage(int Namespace, const QString& Owner, const QString& Name)
{
    // 1.
    auto* page = new TDebugTabSheetIg;
    page->setObjectName(QStringLiteral("MyPage_%1").arg(PCDebug->count()));
    page->ObjOwner = Owner;
    page->ObjName = Name;
    page->Namespace = Namespace;
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    // 2. An editor like the script's, read-only.
    auto* memo = new editor::TSyntaxMemo(page);
    memo->setObjectName(QStringLiteral("SynMemo__") + UFunc::GetNewGUID_OnlySymbol());
    memo->SetText(QStringLiteral("Loading..."));
    box->addWidget(memo);
    page->pSyntaxMemo = memo;
    InitSynMemoEvents(memo, true);
    SetTextPopupMenu(memo);
    UPreferences::LoadSynMemoPreferences(memo);
    InitDebugEditor(memo);
    connect(memo, &QsciScintilla::cursorPositionChanged, this, [this, memo] { CaretChanged(memo); });
    memo->SetReadOnly(true);
    const int index = PCDebug->addTab(page, Owner + u'.' + Name);
    if (DM) PCDebug->setTabIcon(index, DM->ImageList16_Object.Icon(77));
    // 3.
    PCDebug->setCurrentIndex(index);
    QString type;
    int offset = 0;
    const QString text = GetObjText(Namespace, Owner, Name, type, offset);
    page->LineOffset = offset;
    memo->SetReadOnly(false);
    // No rows (no privilege, a wrapped or dropped unit): a comment, whose lines still take marks.
    memo->SetText(text.isEmpty() ? QStringLiteral("/* Source code for ") + (type.isEmpty() ? QString() : type + u' ') + Owner + u'.'
                                       + Name + QStringLiteral(" is not available */")
                                 : text);
    memo->SetReadOnly(true);
    memo->ResetLineStates();
    // 4.
    page->ObjType = UObjectTypes::GetObjectTypeFromText(type);
    if (DM) PCDebug->setTabIcon(index, DM->ImageList16_Object.Icon(UObjectTypes::GetObjectDefImageIndex(page->ObjType, osigNormal)));
    page->ObjTypeStr = type;
}

QString TFrmTestWindow::GetObjText(int Namespace, const QString& Owner, const QString& Name, QString& TypeText, int& LineOffset)
{
    // 1. The kinds the namespace holds; a unit outside them is looked up by name.
    QString types;
    TypeText.clear();
    switch (Namespace) {
    case 1: types = QStringLiteral("'PACKAGE','PROCEDURE','FUNCTION','TYPE'"); break;
    case 2: types = QStringLiteral("'PACKAGE BODY','TYPE BODY'"); break;
    case 3: types = QStringLiteral("'TRIGGER'"); break;
    default: {
        const QString found = SelectSQLText(DM->TS->TextsCollection()->GetText(QStringLiteral("GetDebugType")),
                                            {QStringLiteral("o"), QStringLiteral("n")}, {Owner, Name}, DM->OraSessionMain, OraQuery1);
        if (found.isEmpty()) UFunc::ShowError(QStringLiteral("Not find type for ") + Owner + u'.' + Name);
        TypeText = found;
        types = u'\'' + found + u'\'';
    }
    }
    if (Owner.isEmpty() || Name.isEmpty()) return QString();
    // 2.
    dac::TOraQuery* q = Namespace == 2 || TypeText == QLatin1String("PACKAGE") || TypeText == QLatin1String("PACKAGE BODY")
                            ? DM->Q_PackageScripts
                            : OraQuery1;
    q->Close();
    // The dictionary is read on the main session: the window's own are the run's.
    q->SetSession(DM->OraSessionMain);
    q->SetSQL(DM->TS->TextsCollection()->GetText(QStringLiteral("GetSourceText2")));
    UDM::SetQueryParams(q, {QStringLiteral("macro_types"), QStringLiteral("DBLink"), QStringLiteral("o"), QStringLiteral("n")},
                        {types, QString(), Owner, Name});
    QString source;
    {
        q->Open();
        const auto close = qScopeGuard([q] { q->Close(); });
        if (!q->Eof()) TypeText = q->FieldByName(QStringLiteral("type"))->AsString();
        QStringList parts;
        for (q->First(); !q->Eof(); q->Next()) parts << q->Fields().Fields(0)->AsString();
        source = parts.join(QString());
    }
    // 3. The stored source begins with the unit's keyword.
    if (source.isEmpty()) return QString();
    source.remove(0, TypeText.size());
    // 4. A trigger's lines are counted from its body: its header's line feeds come first.
    if (Namespace == 3) {
        const QString count = SelectSQLText(QStringLiteral("select length(description)-length(replace(description,chr(10))) cnt "
                                                           "from sys.all_triggers where owner = :o and trigger_name = :n"),
                                            {QStringLiteral("o"), QStringLiteral("n")}, {Owner, Name}, DM->OraSessionMain, OraQuery1);
        LineOffset = count.toInt();
    }
    // 5.
    return UObjectsOperations::GetFullCreateOrReplaceScript(TypeText, Owner, Name, source);
}

void TFrmTestWindow::GotoCursor(int Line)
{
    FCurrentLine = Line - 1;
    if (const TDebugTabSheetIg* page = dynamic_cast<TDebugTabSheetIg*>(CurrentDebugPage); page && page->LineOffset > 0)
        FCurrentLine += page->LineOffset;
    if (FCurrentLine >= 0) ScrollToCursor(FCurrentLine, false);
    UpdateExecutionMarker();
}

void TFrmTestWindow::ScrollToCursor(int Line, bool Focus)
{
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    if (!memo || Line < 0) return;
    const int first = memo->firstVisibleLine();
    const int shown = memo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    if (!CaretRestsOnShownLine(memo, Line, first, shown)) {
        memo->SetCaretPos({0, Line});
        if (Line < first || Line >= first + qMax(1, shown - 1)) memo->CenterCaretLine();
        memo->ensureLineVisible(Line);
        memo->viewport()->update();
    }
    if (Focus && memo->isVisible() && memo->isEnabled()) memo->setFocus();
}

bool TFrmTestWindow::CaretRestsOnShownLine(editor::TSyntaxMemo* Memo, int Line, int First, int Shown)
{
    // The caret already at the line's start without a selection, the line unfolded and shown
    // where it would not be centred (a step in a loop): placing it again changes nothing, and
    // the whole repaint that went with it was most of such a step's paint. A caret that moves
    // changes the block highlights while Scintilla paints, so that case repaints whole as ever.
    using QSB = QsciScintillaBase;
    const editor::TPoint caret = Memo->CaretPos();
    if (caret.Y != Line || caret.X != 0 || Memo->SendScintilla(QSB::SCI_GETANCHOR) != Memo->SendScintilla(QSB::SCI_GETCURRENTPOS))
        return false;
    if (Line < First || Line >= First + qMax(1, Shown - 1) || Memo->SendScintilla(QSB::SCI_GETLINEVISIBLE, long(Line)) == 0) return false;
    const long display = Memo->SendScintilla(QSB::SCI_VISIBLEFROMDOCLINE, long(Line));
    return display >= First && display < First + qMax(1, Shown - 1);
}

// ---------------------------------------------------------------------------------------------
// The call stack

void TFrmTestWindow::Show_CallStack()
{
    if (DBGridCallStack->isHidden()) return;
    db::TMemTableEh* t = MT_CallStack;
    // A failed read leaves the stack empty.
    const auto clear = [t] {
        t->DisableControls();
        t->EmptyTable();
        t->EnableControls();
    };
    dac::TOraSQL* s = OraSQL_CallStack;
    // Read already when the continue's job found the stop.
    if (!std::exchange(FCallStackRead, false)) {
        Set(s, "l", QVariant());
        try {
            DebugCall([s] { s->Execute(); });
        } catch (...) {
            clear();
            throw;
        }
    }
    // The units (the innermost 100 frames, outermost first) pair with the listing's lines
    // (innermost first) in reverse order, so a stack deeper than the units keeps its top rows.
    struct TFrameRow {
        QString Lines, Owner, Name;
        int Line = 0;
    };
    std::vector<TFrameRow> rows;
    QStringList listing = Text(s, "l").split(u'\n');
    QStringList units = Text(s, "o").split(u'\n');
    if (!listing.isEmpty() && listing.last().isEmpty()) listing.removeLast();
    if (!units.isEmpty() && units.last().isEmpty()) units.removeLast();
    const int count = int(listing.size());
    const int unitCount = int(units.size());
    for (int i = 0; i < qMin(count, 99); ++i) {
        if (i >= unitCount) break;
        QString unit = units.at(unitCount - i - 1);
        const int semicolon = int(unit.indexOf(u';'));
        TFrameRow r;
        r.Owner = semicolon < 0 ? unit : unit.left(semicolon);
        r.Name = semicolon < 0 ? QString() : unit.mid(semicolon + 1);
        if (!r.Owner.isEmpty() && !r.Name.isEmpty()) unit = r.Owner + u'.' + r.Name;
        if (unit == QLatin1String(";")) unit.clear();
        const QString& text = listing.at(i);
        const int at = int(text.indexOf(QLatin1String("Line")));
        const int close = int(text.indexOf(u']', at));
        if (text.contains(u'[') && at >= 0 && close > at) {
            bool ok = false;
            const int n = text.mid(at + 5, close - at - 5).trimmed().toInt(&ok);
            if (ok) r.Line = n;
        }
        r.Lines = unit + text;
        rows.push_back(std::move(r));
    }
    db::TField* const fLines = t->FieldByName(QStringLiteral("Lines"));
    db::TField* const fOwner = t->FieldByName(QStringLiteral("Owner"));
    db::TField* const fName = t->FieldByName(QStringLiteral("Name"));
    db::TField* const fLine = t->FieldByName(QStringLiteral("Line"));
    // A stop in the same frames at the same lines (a step in a loop) keeps the rows: filled
    // again, the grid was laid out and repainted whole at every step. The current row goes
    // to the first as after a fill (set again, the grid repaints its row and indicator).
    bool same = t->State() == db::dsBrowse && t->RecordCount() == int(rows.size()) && t->ViewRowCount() == int(rows.size());
    for (int i = 0; same && i < int(rows.size()); ++i) {
        const TFrameRow& r = rows[size_t(i)];
        const QVariant line = t->RowValue(i, fLine);
        same = t->RowText(i, fLines, false) == r.Lines && t->RowText(i, fOwner, false) == r.Owner
               && t->RowText(i, fName, false) == r.Name && !line.isNull() && line.toInt() == r.Line;
    }
    if (same) {
        if (t->CurrentRow() != 0) t->First();
        return;
    }
    t->DisableControls();
    const auto enable = qScopeGuard([t] {
        t->First();
        t->EnableControls();
    });
    t->EmptyTable();
    for (const TFrameRow& r : rows) {
        t->Append();
        fLines->SetAsString(r.Lines);
        fOwner->SetAsString(r.Owner);
        fName->SetAsString(r.Name);
        fLine->SetAsInteger(r.Line);
        t->Post();
    }
}

void TFrmTestWindow::DBGridCallStackDblClick()
{
    db::TMemTableEh* t = MT_CallStack;
    if (t->IsEmpty()) return;
    const QString owner = t->FieldByName(QStringLiteral("Owner"))->AsString();
    const QString name = t->FieldByName(QStringLiteral("Name"))->AsString();
    const int line = t->FieldByName(QStringLiteral("Line"))->AsInteger() - 1;
    int index = -1;
    if (name.isEmpty() || name == QLatin1String("<ANONYMOUS>")) {
        index = 0;
    } else {
        for (int i = 1; i < PCDebug->count() && index < 0; ++i)
            if (const TDebugTabSheetIg* page = SourcePage(i);
                page && page->ObjOwner.compare(owner, Qt::CaseInsensitive) == 0 && page->ObjName.compare(name, Qt::CaseInsensitive) == 0)
                index = i;
    }
    if (index < 0) UFunc::ShowError(QStringLiteral("Page not found"));
    PCDebug->setCurrentIndex(index);
    ScrollToCursor(line, true);
    // The line is selected in the editor of the page shown.
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    if (memo && line >= 0 && line < memo->LinesCount()) memo->setSelection(line, 0, line + 1, 0);
}

// ---------------------------------------------------------------------------------------------
// The tabs' menu

void TFrmTestWindow::PCDebugContextPopup(const QPoint& At)
{
    const int index = PCDebug->tabBar()->tabAt(At);
    if (index < 0) return;
    PCDebug->setCurrentIndex(index);
    QWidget* page = PCDebug->currentWidget();
    // While a command waits the debug session is busy: a page's breakpoints cannot be deleted.
    mCloseTestTabPage->setEnabled(page != TS_Script && page != CurrentDebugPage && !FCommandRunning);
    Closeallotherpages1->setEnabled(!FCommandRunning);
    PMTestTabPage->popup(PCDebug->tabBar()->mapToGlobal(At));
}

void TFrmTestWindow::ClosePage(QWidget* Page)
{
    // The page's breakpoints go with it; while a run is attached, from the server first.
    editor::TSyntaxMemo* memo = PageEditor(Page);
    if (FDebugSessionAttached && DEBUG_SESSION->Connected())
        for (int i = 0; i < FBreakPoints.Count(); ++i)
            if (const TBreakPointIg* b = FBreakPoints.Items(i); b->pSyntaxMemo == memo && !b->bNew) {
                dac::TOraSQL* del = OraSQL_DelBreakPoint;
                Set(del, "b", b->BreakPointNumber);
                DebugCall([del] { del->Execute(); });
            }
    FBreakPoints.ClearSyntaxMemo(memo);
    PCDebug->removeTab(PCDebug->indexOf(Page));
    Page->deleteLater();
}

void TFrmTestWindow::mCloseTestTabPageClick()
{
    QWidget* page = PCDebug->currentWidget();
    if (!page || page == TS_Script || page == CurrentDebugPage || FCommandRunning) return;
    ClosePage(page);
}

void TFrmTestWindow::Closeallotherpages1Click()
{
    if (FCommandRunning) return;
    QWidget* active = PCDebug->currentWidget();
    for (int i = PCDebug->count() - 1; i >= 1; --i) {
        QWidget* page = PCDebug->widget(i);
        if (page != active && page != CurrentDebugPage) ClosePage(page);
    }
}
