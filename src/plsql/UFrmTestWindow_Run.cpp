// The test script's run: the worker that makes the call, the window's side that binds, waits
// and handles the one completion, Break, and the end of the run.

#include "plsql/UFrmTestWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

void Set(dac::TOraSQL* s, const char* name, const QVariant& value)
{
    s->ParamByName(QLatin1String(name))->SetValue(value);
}

// Lets events run for about ms milliseconds.
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The worker

TTestScriptExecThread::TTestScriptExecThread(dac::TOraSession* Session, QObject* Component, std::function<void()> Call)
    : FSession(Session), FComponent(Component), FCall(std::move(Call))
{
    setObjectName(QStringLiteral("TestScriptExecThread"));
}

TTestScriptExecThread::~TTestScriptExecThread() { JoinEnd(); }

void TTestScriptExecThread::run()
{
    bStarted = true;
    QElapsedTimer clock;
    clock.start();
    QString error;
    try {
        // A break that comes before the call takes the session ends it unsent.
        dac::TOraSession::TRun run(FSession, FComponent);
        if (isInterruptionRequested())
            throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
        FCall();
        bOK = true;
    } catch (const rtl::Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    Seconds = double(clock.elapsed()) / 1000.0;
    SetErrorMsg(error);
    bFinish = true;
}

void TTestScriptExecThread::BreakExec()
{
    requestInterruption();
    if (FSession) FSession->BreakExec(FComponent);
}

void TTestScriptExecThread::WaitWhileProcessingMessages()
{
    WaitWhileProcessingEvents(bFinish);
}

// ---------------------------------------------------------------------------------------------
// The window's side

void TFrmTestWindow::ExecuteSQL()
{
    // The run under way owns the script and the session until its end; while a debug run is
    // paused, Execute is its Run.
    if (FDebugging) {
        if (!FCommandRunning && FDebugSessionAttached) tbRunClick();
        return;
    }
    if (FRunning) return;
    // 1. Queries need no permission.
    if (!UFunc::cmdIsSelect(SMSQLWin->Text()) && !CheckSQLTestWndExecPermission()) return;
    // 2.
    bExecDebug_Off = false;
    SetStatusBarTimer(-1);
    SetStatusBarStatus(QString());
    PostParamsEdit();
    // 3. A session the last run let go connects again, in the background.
    if (DM && DM->OraSessionMain->Connected() && !TARGET_SESSION->Connected()) ConnectWindowSession();
    TFrmMDIChild::ExecuteSQL();
    FRunning = true;
    tbRun->setEnabled(false);
    ScanVariables1->setEnabled(false);
    const auto end = qScopeGuard([this] {
        FRunning = false;
        Debug_off();
    });
    // 4. An empty grid is filled from the script.
    if (MT_Params->IsEmpty() && !FDebugSessionAttached) ScanTestScriptVariables();
    // 5.
    MT_CallStack->EmptyTable();
    HideSelectResult();
    SetStatusBarStatus(QStringLiteral("Executing..."));
    QCoreApplication::processEvents();
    // 7.
    const QString text = SMSQLWin->Text();
    OraTestScript->SetSQL(text);
    if (FileInfo->FFileName.isEmpty()) SetPanelCaption(text, false);
    UFrmRestoreWindows::SaveBackupWindowsForRestoreBeforeExecute();
    InternalExecuteTestWindow();
}

void TFrmTestWindow::InternalExecuteTestWindow()
{
    // 1.
    ExcMsg.clear();
    SetTestScriptVariables();
    // 2. The framework's Execute waited for the session.
    // 3.
    Start_HTP_Output();
    Start_DBMS_Output();
    // 4. A profiled run takes no statistics.
    const bool profile = bRunWithProfiler;
    if (!profile && frmStatistics && frmStatistics->Enabled()) frmStatistics->InitStatistics();
    // 5. A query opens on its result page, with the script's binds.
    const QString sql = OraTestScript->SQL();
    const bool select = UFunc::cmdIsSelect(sql) && UResultViews::Routes().NewSelectResult;
    QObject* component = OraTestScript;
    if (select) {
        FrmQuerySelectResult = UResultViews::Routes().NewSelectResult(this, PanelParamsAndResult);
        FrmQuerySelectResult->Widget()->hide();
        dac::TOraQuery* q = FrmQuerySelectResult->Query();
        q->SetSession(TARGET_SESSION);
        q->SetSQL(UFunc::FixSelectEnd(sql));
        for (int i = 0; i < OraTestScript->ParamCount(); ++i) {
            const dac::TOraParam* p = OraTestScript->Params()[i];
            if (dac::TOraParam* to = q->FindParam(p->Name())) to->Assign(*p);
        }
        FrmQuerySelectResult->BeginRun();
        component = q;
    }
    // 6. The worker makes the call and, asked to, commits after a success.
    const bool autoCommit = Prefs().Get(Pref::CBTestWindowAutoCommitAfterExecute);
    const bool hideRowId = Prefs().Get(Pref::CBHideROWIDColumn);
    TSelectResultView* view = FrmQuerySelectResult.get();
    dac::TOraSession* session = TARGET_SESSION;
    dac::TOraSQL* script = OraTestScript;
    FBreakRequested = false;
    // With the profiler: started first (a code other than 0 sends no script), stopped after the
    // script however it ended; a failing stop is told after the run.
    struct TProfiled {
        bool Refused = false;
        QString StopError;
    };
    const auto profiled = std::make_shared<TProfiled>();
    dac::TOraSQL* on = profile ? OraSQL_ProfilerOn : nullptr;
    dac::TOraSQL* off = profile ? OraSQL_ProfilerOff : nullptr;
    if (profile) {
        on->SetSession(session);
        off->SetSession(session);
        on->ParamByName(QStringLiteral("c"))->SetValue(QStringLiteral("Test Script - ") + rtl::DateTimeToStr(QDateTime::currentDateTime())
                                                       + QStringLiteral(" by ") + UFunc::GetUserFromWindows());
    }
    TestExecThread = new TTestScriptExecThread(session, component, [=] {
        if (on) {
            on->Execute();
            const int code = on->ParamByName(QStringLiteral("r"))->AsInteger();
            if (code != 0) {
                profiled->Refused = true;
                throw rtl::Exception(ProfilerCodeText(code, true));
            }
        }
        const auto stop = [&] {
            if (!off) return;
            try {
                off->Execute();
                const int code = off->ParamByName(QStringLiteral("r"))->AsInteger();
                if (code != 0) profiled->StopError = ProfilerCodeText(code, false);
            } catch (const rtl::Exception& e) {
                profiled->StopError = e.Message();
            }
        };
        try {
            if (view) view->OpenOnWorker(hideRowId);
            else script->Execute();
        } catch (...) {
            stop();
            throw;
        }
        stop();
        if (autoCommit) session->Commit();
    });
    InsideTimerTimeSec = 0;
    TimerSQLExecute->start();
    TestExecThread->start();
    TestExecThread->WaitWhileProcessingMessages();
    TimerSQLExecute->stop();
    // The worker has ended: what it wrote is read here, once.
    const std::unique_ptr<TTestScriptExecThread> worker(std::exchange(TestExecThread, nullptr));
    const double seconds = worker->Seconds;
    const bool ok = worker->bOK;
    if (ok) {
        bResultHighlight = true;
    } else {
        ExcMsg = worker->ErrorMsg();
        if (ExcMsg.isEmpty()) ExcMsg = QStringLiteral("Unknown error");
        // 7. A Break is no mistake in the text: no caret moves and no dialog.
        if (!FBreakRequested && !ExcMsg.contains(QLatin1String("ORA-01013"))) {
            const int offset = view ? view->Query()->ErrorOffset() : OraTestScript->ErrorOffset();
            if (PCDebug->currentWidget() == TS_Script && offset >= 0 && !profiled->Refused) {
                SMSQLWin->SetCaretCharPos(qMax(0, qMin(offset, SMSQLWin->CharCount())));
                SMSQLWin->CenterCaretLine();
            }
            UFunc::ShowErrorMsg(ExcMsg);
        }
    }
    // After a Break the stop may meet the cancel too: as silent as the Break.
    if (!profiled->StopError.isEmpty() && !FBreakRequested) UFunc::ShowErrorMsg(profiled->StopError);
    // 8.
    if (!profile && frmStatistics && frmStatistics->Enabled()) frmStatistics->GetStatistics();
    // 9.
    if (ok) {
        SetStatusBarTimer(seconds);
        SetStatusBarStatus(QStringLiteral("Executed."));
    } else {
        SetStatusBarStatus(ExcMsg);
    }
    // 10.
    PCVariables->setCurrentWidget(TSParams);
    if (view) {
        view->EndRun(ok, seconds);
        if (ok) ShowSelectResult(seconds);
        else FrmQuerySelectResult.reset();
    }
}

void TFrmTestWindow::BreakSQL()
{
    TFrmMDIChildWithScript::BreakSQL();
    bExecDebug_Off = false;
    const vcl::TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crHourGlass);
    const auto restore = qScopeGuard([cursor] { vcl::SetScreenCursor(cursor); });
    if (TestExecThread) {
        // The run that waits for the worker handles its end once this returns.
        FBreakRequested = true;
        TestExecThread->BreakExec();
        if (!TestExecThread->isFinished()) {
            QEventLoop loop;
            connect(TestExecThread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            if (!TestExecThread->isFinished()) loop.exec();
        }
        return;
    }
    if (FDebugging && FCommandRunning) {
        // The command (or the start) that waits ends the run as its wait returns: its call and
        // the target's are broken so that it returns now.
        FDebugBreak = true;
        if (TargetThread) TargetThread->BreakExec();
        DEBUG_SESSION->BreakExec();
        return;
    }
    FDebugBreak = FDebugging;
    Debug_off();
    if (FDebugBreak) PCDebug->setCurrentWidget(TS_Script);
}

void TFrmTestWindow::Debug_off()
{
    // 1.
    if (bExecDebug_Off) return;
    bExecDebug_Off = true;
    const bool debugged = FDebugging;
    // 12. Always, last.
    const auto last = qScopeGuard([this] {
        FDebugging = false;
        FCommandRunning = false;
        FDebugSessionAttached = false;
        CurrentDebugPage = nullptr;
        bExecDebug_Off = false;
        UpdateExecutionMarker();
        if (editor::TSyntaxMemo* memo = GetActiveSynMemo()) memo->viewport()->update();
    });
    // 2.
    MT_CallStack->EmptyTable();
    // 3. A script still running is cancelled; a target deaf to that for 7 seconds loses both
    // sessions (the disconnects wait for its call on the debug worker, never here).
    if (TargetThread && FDebugTreadExecuting) {
        if (!FTargetEnded) {
            TargetThread->BreakExec();
            if (FDebugSessionAttached) LastDebugCommand(0);
        }
        QElapsedTimer mark;
        mark.start();
        bool cut = false;
        while (FDebugTreadExecuting) {
            if (!cut && mark.elapsed() > 7000) {
                cut = true;
                if (TargetThread) TargetThread->BreakExec();
                if (FDebugSessionAttached) LastDebugCommand(0);
                DebugPost([d = DEBUG_SESSION, t = TARGET_SESSION] {
                    d->Disconnect();
                    t->Disconnect();
                });
            }
            Pump(20);
        }
    }
    // 4. Debugging goes off in the target. Its debug_off is a call of its client, which the
    // server holds at its start until a debugger continues it: a run that ended before the
    // attach attaches now, and last continues go until the call returns.
    if (debugged && FTargetInDebugMode && !IsSelectOrDMLCommand() && TARGET_SESSION->Connected() && DEBUG_SESSION->Connected()) {
        QTarget->SetSQL(QStringLiteral("begin sys.dbms_debug.debug_off; end;"));
        auto off = std::make_unique<TTestScriptExecThread>(TARGET_SESSION, QTarget, [q = QTarget] { q->ExecSQL(); });
        off->start();
        if (!FDebugSessionAttached) {
            try {
                Set(OraSQL_attach_session, "debug_session_id", FDebugSessionId);
                DebugCall([s = OraSQL_attach_session] { s->Execute(); });
                FDebugSessionAttached = true;
            } catch (const rtl::Exception&) {
                UFunc::pNull();
            }
        }
        QElapsedTimer mark;
        mark.start();
        for (int counter = 0; !off->bFinish && FDebugSessionAttached && mark.elapsed() < 7000; ++counter) {
            LastDebugCommand(counter);
            QEventLoop loop;
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            connect(off.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            if (!off->bFinish) loop.exec();
        }
        // Without a debugger the target stays in debug mode, where its every call would wait for
        // one: the call is cancelled and the session closed.
        const bool stuck = !off->bFinish;
        if (stuck) off->BreakExec();
        off->WaitWhileProcessingMessages();
        if (DEBUG_SESSION->Connected() && FDebugSessionAttached) {
            try {
                DebugCall([s = OraSQL_detach_session] { s->Execute(); });
            } catch (const rtl::Exception&) {
                UFunc::pNull();
            }
        }
        if (stuck) {
            TARGET_SESSION->Disconnect();
        } else {
            try {
                QTarget->SetSQL(QStringLiteral("alter session set plsql_debug=false"));
                QTarget->ExecSQL();
            } catch (const rtl::Exception&) {
                UFunc::pNull();
            }
        }
    }
    FTargetInDebugMode = false;
    // 5.
    FetchAllRecordsStarted = false;
    CurrDebugLine = -1;
    FCurrentLine = -1;
    // 6.
    if (DEBUG_SESSION->Connected()) {
        try {
            DebugCall([s = DEBUG_SESSION] { s->Disconnect(); });
        } catch (const rtl::Exception&) {
            UFunc::pNull();
        }
    }
    FDebugSessionAttached = false;
    // 7.
    if (TARGET_SESSION->Connected()) {
        Extract_DBMS_Output();
        Extract_HTP_Output();
    }
    try {
        // 8.
        const dac::TOraQuery* rows = FrmQuerySelectResult ? FrmQuerySelectResult->Query() : nullptr;
        if (TARGET_SESSION->Connected() && ExcMsg.isEmpty())
            SetCanCommitRollback(UpdateCanCommitRollbackForCmd(rows ? rows->GetSQLType() : OraTestScript->SQLType(),
                                                               OraTestScript->SQL()));
        // 9. The session goes only when nothing needs it: no transaction (as the server says), no
        // rows of a query, no DML, no cursor output.
        if (TARGET_SESSION->Connected() && TargetSessionCanDisconnect()) TARGET_SESSION->Disconnect();
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
    // 10.
    ShowResultParams();
    DBGridParams->viewport()->update();
    // 11.
    FDebugging = false;
    FCommandRunning = false;
    SetCanExecute(true);
    SetCanBreak(false);
    EnableDebugBtn(false);
    // After a debug run the variables show their values.
    if (debugged) PCVariables->setCurrentWidget(TSParams);
}

void TFrmTestWindow::ShowSelectResult(double Seconds)
{
    if (!FrmQuerySelectResult) return;
    QWidget* page = FrmQuerySelectResult->Widget();
    if (FSelectResultShown) throw rtl::Exception(QStringLiteral("Internal Error FrmQuerySelectResult already exists"));
    FSelectResultShown = true;
    auto* splitter = static_cast<QSplitter*>(PanelParamsAndResult);
    splitter->addWidget(page);
    const int total = splitter->width();
    const int width = LastFrmQuerySelectResultWidth < 0 || LastFrmQuerySelectResultWidth > TSParams->width()
                          ? total / 2
                          : LastFrmQuerySelectResultWidth;
    page->show();
    splitter->setSizes({qMax(0, total - width), width});
    Q_UNUSED(Seconds);
}

void TFrmTestWindow::HideSelectResult()
{
    if (!FrmQuerySelectResult) return;
    if (FSelectResultShown) LastFrmQuerySelectResultWidth = FrmQuerySelectResult->Widget()->width();
    FSelectResultShown = false;
    FrmQuerySelectResult.reset();
}
