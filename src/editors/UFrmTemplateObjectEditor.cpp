#include "editors/UFrmTemplateObjectEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraScript.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WorkerThread.h"

namespace {

constexpr int kErrorLineMarker = 20;
const QColor kErrorLineColor(253, 223, 223);

// Apply's run: the statements of one text on one session, stopped at the first failure, through
// the window's script component (its output parameters stay readable); the window reads the
// outcome once the thread has ended.
class TApplyThread : public vcl::TWorkerThread {
public:
    // The script is the window's; the window leaves it alone until the run has ended.
    TApplyThread(dac::TOraScript& Script, dac::TOraSession* Session, const QString& Text,
                 TFrmTemplateObjectEditor::TSendFilter Filter = {})
        : FFilter(std::move(Filter)), FScript(Script)
    {
        FScript.SetSession(Session);
        FScript.SetAutoCommit(false);
        FScript.SetSQL(Text);
    }
    ~TApplyThread() override { JoinEnd(); }
    void Wait() { WaitWhileProcessingEvents(FFinished); }

    // Where the failing statement starts in the text (-1 none), its message and text.
    int FailedStartPos = -1;
    QString FailedMessage, FailedText;

protected:
    void run() override
    {
        // What the memo shows is reported; what the filter makes of it is sent.
        QString shown;
        FScript.BeforeExecute = [this, &shown](dac::TOraScript*, QString& sql, bool&) {
            shown = sql;
            if (FFilter) sql = FFilter(sql);
        };
        FScript.OnError = [this, &shown](dac::TOraScript* s, const rtl::Exception& e, const QString&, dac::TErrorAction& action) {
            FailedStartPos = s->StartPos();
            FailedMessage = e.Message();
            FailedText = shown;
            action = dac::eaAbort;
        };
        // A statement that made its object with compilation errors (ORA-24344) is no success:
        // the run stops there as on an error, so the window shows what failed.
        FScript.AfterExecute = [this, &shown](dac::TOraScript* s, const QString&) {
            dac::TOraSession* session = s->Session();
            if (!session) return;
            const auto w = session->LastWarning();
            if (w.Code != 24344) return;
            FailedStartPos = s->StartPos();
            FailedMessage = w.Message;
            FailedText = shown;
            throw rtl::EOraError(w.Code, w.Message);
        };
        try {
            FScript.Execute();
        } catch (const rtl::Exception& e) {
            // A failure outside the statements (no session): the run's message.
            if (FailedStartPos < 0) FailedMessage = e.Message();
        }
        // The handlers hold this run's locals; the window's script outlives them.
        FScript.BeforeExecute = nullptr;
        FScript.AfterExecute = nullptr;
        FScript.OnError = nullptr;
        FFinished = true;
    }

private:
    TFrmTemplateObjectEditor::TSendFilter FFilter;
    dac::TOraScript& FScript;
    std::atomic<bool> FFinished{false};
};

} // namespace

// Where a stepped load's worker waits for its step; closed when the editor goes.
struct TFrmTemplateObjectEditor::TStepGate {
    std::mutex M;
    std::condition_variable C;
    bool Closed = false;
    // Steps handed over and not yet run here, and whether a turn to run the first is posted.
    std::deque<std::function<void()>> Ready;
    bool Posted = false;
};

namespace {

// Runs the first step handed over and posts a turn for the next: one step per pass of the event
// loop, so steps a worker handed while this thread was busy do not run back to back without the
// timers and paints between them.
template <class TGate>
void RunNextStep(const std::shared_ptr<TGate>& Gate)
{
    std::function<void()> step;
    {
        std::lock_guard<std::mutex> lock(Gate->M);
        step = std::move(Gate->Ready.front());
        Gate->Ready.pop_front();
    }
    step();
    {
        std::lock_guard<std::mutex> lock(Gate->M);
        if (Gate->Ready.empty()) {
            Gate->Posted = false;
            return;
        }
    }
    QMetaObject::invokeMethod(qApp, [Gate] { RunNextStep(Gate); }, Qt::QueuedConnection);
}

} // namespace

struct TFrmTemplateObjectEditor::TLoadTask {
    QFuture<void> Future;
    QFutureWatcher<void> Watcher;
    QString Error;
};

TFrmTemplateObjectEditor::TFrmTemplateObjectEditor(QWidget* owner, const QString& ACaption)
    : TFrmMDIChildWithScript(owner, owner ? TMenus::Made : TMenus::None)
{
    setObjectName(QStringLiteral("FrmTemplateObjectEditor"));
    setWindowTitle(ACaption);
    resize(700, 500);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    PanelSQL = new QWidget(this);
    PanelSQL->setObjectName(QStringLiteral("PanelSQL"));
    auto* sqlLayout = new QHBoxLayout(PanelSQL);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    SMSQLWin = new editor::TSyntaxMemo(PanelSQL);
    OraScript1 = new dac::TOraScript(this);
    OraScript1->setObjectName(QStringLiteral("OraScript1"));
    SMSQLWin->setObjectName(QStringLiteral("SMSQLWin"));
    SMSQLWin->setTabWidth(4);
    sqlLayout->addWidget(SMSQLWin, 1);
    main->addWidget(PanelSQL, 1);
    if (owner) MakeSQLToolBar();

    PanelButtons = new QWidget(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    PanelButtons->setFixedHeight(40);
    main->addWidget(PanelButtons);
    const auto button = [this](const char* name, const QString& caption, int left,
                               void (TFrmTemplateObjectEditor::*handler)()) {
        auto* b = new QPushButton(caption, PanelButtons);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, 6, 91, 28);
        connect(b, &QPushButton::clicked, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
        return b;
    };
    bApply = button("bApply", QStringLiteral("Apply"), 6, &TFrmTemplateObjectEditor::bApplyClick);
    bRefresh = button("bRefresh", QStringLiteral("Refresh"), 103, &TFrmTemplateObjectEditor::bRefreshClick);
    bClose = button("bClose", QStringLiteral("Close"), 200, &TFrmTemplateObjectEditor::bCloseClick);
    bQuery = button("bQuery", QStringLiteral("Query"), 297, &TFrmTemplateObjectEditor::bQueryClick);
    bQuery->setVisible(false);
    bSQLMode = button("bSQLMode", QStringLiteral("SQL"), 395, &TFrmTemplateObjectEditor::bSQLModeClick);
    bSQLMode->setGeometry(395, 4, 90, 31);
    QFont font = bSQLMode->font();
    font.setPixelSize(15);
    bSQLMode->setFont(font);

    sWindowCaptionFull.clear();
    sWindowCaptionShort.clear();
    PanelSQL->setVisible(false);
    // A hidden editor's memo only holds the script: colouring, keys and menus are a shown one's.
    if (owner) {
        InitSynMemoEvents(SMSQLWin, true);
        SetTextPopupMenu(SMSQLWin);
    }
    SMSQLWin->markerDefine(QsciScintilla::Background, kErrorLineMarker);
    SMSQLWin->setMarkerBackgroundColor(kErrorLineColor, kErrorLineMarker);
    connect(SMSQLWin, &QsciScintilla::textChanged, this, [this] { SMSQLWinChange(); });
    LoadPreferences();
}

void TFrmTemplateObjectEditor::MakeSQLToolBar()
{
    auto* sqlLayout = static_cast<QHBoxLayout*>(PanelSQL->layout());
    tbarSQLCode = new QToolBar(PanelSQL);
    tbarSQLCode->setObjectName(QStringLiteral("tbarSQLCode"));
    tbarSQLCode->setOrientation(Qt::Vertical);
    const auto tool = [this](const char* name, const QString& hint, void (TFrmTemplateObjectEditor::*handler)()) {
        QAction* a = tbarSQLCode->addAction(hint);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
        return a;
    };
    tbSaveSQLCode = tool("tbSaveSQLCode", QStringLiteral("Save SQL code to file"), &TFrmTemplateObjectEditor::tbSaveSQLCodeClick);
    tbSQLCodeToClipboard = tool("tbSQLCodeToClipboard", QStringLiteral("Copy SQL code to clipboard"),
                                &TFrmTemplateObjectEditor::tbSQLCodeToClipboardClick);
    tbSQLCodeToCommandWindow = tool("tbSQLCodeToCommandWindow", QStringLiteral("Open in Command window"),
                                    &TFrmTemplateObjectEditor::tbSQLCodeToCommandWindowClick);
    sqlLayout->addWidget(tbarSQLCode);
    // The command window's tool needs that kind of window in the build.
    tbSQLCodeToCommandWindow->setEnabled(
        static_cast<bool>(UFrmMDIChildWithScript::ScriptWindowFactory(QStringLiteral("TFrmCommandWindow"))));
}

TFrmTemplateObjectEditor::~TFrmTemplateObjectEditor()
{
    // A load still running uses the editor's queries: it ends before they go.
    if (FLoad) FLoad->Watcher.disconnect();
    if (FStepGate) {
        {
            std::lock_guard<std::mutex> lock(FStepGate->M);
            FStepGate->Closed = true;
        }
        FStepGate->C.notify_all();
    }
    FPrevious.waitForFinished();
}

void TFrmTemplateObjectEditor::SetUIObjectControl(QWidget* Form)
{
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, Form, 1);
    UIObjectControl = Form;
}

void TFrmTemplateObjectEditor::LoadPreferences()
{
    TFrmMDIChildWithScript::LoadPreferences();
    UPreferences::LoadSynMemoPreferences(SMSQLWin);
}

editor::TSyntaxMemo* TFrmTemplateObjectEditor::GetActiveSynMemo()
{
    return UFunc::ControlIsVisible(SMSQLWin) ? SMSQLWin : nullptr;
}

bool TFrmTemplateObjectEditor::ShownObject(UObjectsOperations::TObjectIdentity& Identity) const
{
    if (ObjectName.isEmpty() || bNewObject) return false;
    Identity.Kind = ft;
    Identity.Owner = ObjectOwnerLD;
    Identity.Name = ObjectNameLD;
    Identity.DBLink = ObjectDBLink;
    return true;
}

TCreateFormTypeConnect TFrmTemplateObjectEditor::ConnectOnCreateFormTOE() const
{
    if (!HasOwner()) return cftNone;
    for (const char* kind : {"TFrmEditorSequence", "TFrmEditorDirectory", "TFrmEditorLibrary", "TFrmEditorDB_Link",
                             "TFrmMatViewEditor", "TFrmMatViewLogEditor"})
        if (inherits(kind)) return cftNone;
    return cftImmediately;
}

TCreateFormTypeConnect TFrmTemplateObjectEditor::ConnectOnCreateForm() const
{
    return ConnectOnCreateFormTOE();
}

bool TFrmTemplateObjectEditor::IsChangedForm()
{
    SMSQLWin->SetText(QString());
    return false;
}

void TFrmTemplateObjectEditor::GenerateSQL()
{
    SMSQLWin->SetText(QString());
}

void TFrmTemplateObjectEditor::LoadData(bool bFirst)
{
    bLoadDataComplete = false;
    if (bFirst && !ObjectName.isEmpty()) {
        ObjectOwner = UFunc::AnsiUpperCaseForObjName(ObjectOwner);
        ObjectName = UFunc::AnsiUpperCaseForObjName(ObjectName);
    } else {
        ObjectOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(ObjectOwner);
        ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(ObjectName);
    }
    ObjectOwnerLD = UFunc::DeleteKavichki(ObjectOwner);
    ObjectNameLD = UFunc::DeleteKavichki(ObjectName);
}

void TFrmTemplateObjectEditor::EndLoadData()
{
    ++FLoadGeneration;
    FLoad.reset();
    bLoadDataComplete = true;
    if (FLogonAfterLoad) QMetaObject::invokeMethod(this, [this] { StartLogonAfterLoad(); }, Qt::QueuedConnection);
    emit LoadDataEnded();
}

void TFrmTemplateObjectEditor::StartLogonAfterLoad()
{
    if (!std::exchange(FLogonAfterLoad, false)) return;
    ConnectWindowSession();
}

void TFrmTemplateObjectEditor::StartBackgroundLoad(std::function<void()> Work, std::function<void()> Done, QThreadPool* Pool)
{
    ++FLoadGeneration;
    bLoadDataComplete = false;
    auto task = std::make_shared<TLoadTask>();
    FLoad = task;
    const auto caught = [](const char* kind, const QString& message) {
        return QStringLiteral("Caught async exception %1:%2").arg(QLatin1String(kind), message);
    };
    connect(&task->Watcher, &QFutureWatcher<void>::finished, this, [this, task, Done, caught] {
        if (FLoad != task) return;
        // One guard ends the load on every path, errors included.
        auto end = qScopeGuard([this] { EndLoadData(); });
        if (!task->Error.isEmpty()) {
            UFunc::ShowErrorMsg(task->Error);
            return;
        }
        try {
            if (Done) Done();
        } catch (const rtl::EAbort&) {
        } catch (const rtl::Exception& e) {
            UFunc::ShowErrorMsg(caught("Exception", e.Message()));
        }
    });
    // A load still running (one this replaced) ends before the next uses the same queries; its
    // worker waits, not this thread.
    QFuture<void> previous = FPrevious;
    task->Future = QtConcurrent::run(Pool ? Pool : QThreadPool::globalInstance(), [task, Work, caught, previous]() mutable {
        previous.waitForFinished();
        try {
            Work();
        } catch (const rtl::Exception& e) {
            task->Error = caught("Exception", e.Message());
        } catch (const std::exception& e) {
            task->Error = caught("std::exception", QString::fromLocal8Bit(e.what()));
        }
    });
    task->Watcher.setFuture(task->Future);
    FPrevious = task->Future;
}

void TFrmTemplateObjectEditor::StartSteppedLoad(std::function<void(const TInvoke& Invoke)> Work, std::function<void()> Done, bool Overlap,
                                                QThreadPool* Pool)
{
    if (!FStepGate) FStepGate = std::make_shared<TStepGate>();
    std::shared_ptr<TStepGate> gate = FStepGate;
    const int generation = FLoadGeneration + 1;   // the one StartBackgroundLoad gives this load
    QPointer<TFrmTemplateObjectEditor> self(this);
    struct TState {
        bool Done = false;
        bool Ran = false;
        std::exception_ptr Error;
    };
    // Waits for a handed step to have run here: EAbort when it did not (the load was replaced or
    // ended, or the editor is going), else its error.
    const auto wait = [gate](const std::shared_ptr<TState>& state) {
        std::unique_lock<std::mutex> lock(gate->M);
        gate->C.wait(lock, [&] { return state->Done || gate->Closed; });
        if (!state->Done || !state->Ran) throw rtl::EAbort();
        if (state->Error) std::rethrow_exception(state->Error);
    };
    // Overlapped: the steps handed over that have not been seen to run (the worker's own). Seen
    // raises the first error or EAbort of those that ran, in order; Every waits for all of them.
    using TPending = std::vector<std::shared_ptr<TState>>;
    auto pending = std::make_shared<TPending>();
    const auto seen = [gate](TPending& states, bool every) {
        std::unique_lock<std::mutex> lock(gate->M);
        if (every)
            gate->C.wait(lock, [&] {
                return gate->Closed || std::all_of(states.begin(), states.end(), [](const auto& st) { return st->Done; });
            });
        while (!states.empty() && states.front()->Done) {
            const std::shared_ptr<TState> state = states.front();
            states.erase(states.begin());
            if (!state->Ran) throw rtl::EAbort();
            if (state->Error) std::rethrow_exception(state->Error);
        }
        if (gate->Closed && !states.empty()) throw rtl::EAbort();
    };
    TInvoke invoke = [gate, self, generation, wait, seen, pending, Overlap](const std::function<void()>& Step) {
        if (Overlap) seen(*pending, !Step);
        if (!Step) return;
        auto state = std::make_shared<TState>();
        // Run by turns posted to the application, which outlives the editor: the step checks the
        // editor there.
        std::function<void()> turn = [gate, self, generation, Step, state] {
            const bool run = self && self->FLoadGeneration == generation;
            std::exception_ptr error;
            if (run) {
                try {
                    Step();
                } catch (...) {
                    error = std::current_exception();
                }
            }
            {
                std::lock_guard<std::mutex> lock(gate->M);
                state->Done = true;
                state->Ran = run;
                state->Error = error;
            }
            gate->C.notify_all();
        };
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(gate->M);
            gate->Ready.push_back(std::move(turn));
            post = !std::exchange(gate->Posted, true);
            // Under the lock: a helper of the worker may hand steps too.
            if (Overlap) pending->push_back(state);
        }
        if (post) QMetaObject::invokeMethod(qApp, [gate] { RunNextStep(gate); }, Qt::QueuedConnection);
        if (!Overlap) wait(state);
    };
    StartBackgroundLoad(
        [Work, invoke, pending, gate] {
            // Steps still to run here when the work ends (by an error too) run first: the
            // completion comes after every step.
            auto last = qScopeGuard([pending, gate] {
                std::unique_lock<std::mutex> lock(gate->M);
                gate->C.wait(lock, [&] {
                    return gate->Closed || std::all_of(pending->begin(), pending->end(), [](const auto& st) { return st->Done; });
                });
            });
            Work(invoke);
        },
        std::move(Done), Pool);
}

QString TFrmTemplateObjectEditor::RunOnSession(const QString& Text)
{
    // A script of its own: the window's may hold Apply's output parameters.
    dac::TOraScript script;
    TApplyThread run(script, EditorSession(), Text);
    run.start();
    run.Wait();
    return run.FailedMessage;
}

dac::TOraSession* TFrmTemplateObjectEditor::EditorSession() const
{
    // Hidden editors and those that connect nothing of their own work on the main session.
    if (DM && (ConnectOnCreateFormTOE() == cftNone || !OraSession1)) return DM->OraSessionMain;
    // A window whose session logs on in the background (the table editor's) hands it out once
    // the logon has ended, the events running meanwhile: on this thread only, where what uses
    // it asks for it (a load's worker is given the session before it starts). A logon put off
    // until the load has ended starts now.
    const bool gui = QThread::currentThread() == qApp->thread();
    if (FLogonAfterLoad && gui) const_cast<TFrmTemplateObjectEditor*>(this)->StartLogonAfterLoad();
    if (SessionConnectRunning() && gui) {
        QPointer<const TFrmTemplateObjectEditor> self(this);
        QEventLoop loop;
        connect(this, &TFrmMDIChild::SessionConnectEnded, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        if (!self) throw rtl::EAbort();
    }
    return OraSession1;
}

bool TFrmTemplateObjectEditor::WaitForLoadData()
{
    if (FBusy) return false;
    if (bLoadDataComplete) return true;
    FBusy = true;
    auto free = qScopeGuard([this] { FBusy = false; });
    QEventLoop loop;
    connect(this, &TFrmTemplateObjectEditor::LoadDataEnded, &loop, &QEventLoop::quit);
    if (!bLoadDataComplete) loop.exec();
    return true;
}

void TFrmTemplateObjectEditor::PostMemTables()
{
    for (db::TMemTableEh* t : findChildren<db::TMemTableEh*>()) TMemTableEhHelper::PostIfEdit(t);
}

void TFrmTemplateObjectEditor::InitFullObjectName()
{
    FFullObjectName = ObjectName;
    if (UObjectsOperations::NeedAddOwner(ObjectOwner)) FFullObjectName = ObjectOwner + QLatin1Char('.') + ObjectName;
}

void TFrmTemplateObjectEditor::SetReadOnlyProps()
{
    if (bReanOnly) UFunc::SetReadOnly(this, true);
}

void TFrmTemplateObjectEditor::GenerateSQL2()
{
    DisableFormControls();
    auto enable = qScopeGuard([this] { EnableFormControls(); });
    GenerateSQL();
}

bool TFrmTemplateObjectEditor::DataOnFormIsChanged()
{
    DisableFormControls();
    auto enable = qScopeGuard([this] { EnableFormControls(); });
    return IsChangedForm();
}

void TFrmTemplateObjectEditor::showEvent(QShowEvent* e)
{
    vcl::RunHandled(this, [this] { FormShow(); });
    TFrmMDIChildWithScript::showEvent(e);
}

void TFrmTemplateObjectEditor::resizeEvent(QResizeEvent* e)
{
    TFrmMDIChildWithScript::resizeEvent(e);
    FormResize();
}

void TFrmTemplateObjectEditor::FormShow()
{
    if (!UIObjectControl) throw rtl::Exception(QStringLiteral("UIObjectControl not assigned"));
}

void TFrmTemplateObjectEditor::FormResize()
{
    bSQLMode->move(PanelButtons->width() > 494 ? PanelButtons->width() - 100 : 395, bSQLMode->y());
}

void TFrmTemplateObjectEditor::SMSQLWinChange()
{
    if (ErrorInScriptStartLine < 0 && ErrorInScriptEndLine < 0) return;
    ErrorInScriptStartLine = -1;
    ErrorInScriptEndLine = -1;
    PaintErrorLines();
}

void TFrmTemplateObjectEditor::PaintErrorLines()
{
    SMSQLWin->markerDeleteAll(kErrorLineMarker);
    if (ErrorInScriptStartLine < 0) return;
    for (int line = ErrorInScriptStartLine; line <= ErrorInScriptEndLine; ++line) SMSQLWin->markerAdd(line, kErrorLineMarker);
}

void TFrmTemplateObjectEditor::LeaveSQLMode()
{
    bSQLCodeMode = false;
    PanelSQL->setVisible(false);
    if (UIObjectControl) UIObjectControl->setVisible(true);
    SetCanAddDelComments(false);
    ErrorInScriptStartLine = -1;
    ErrorInScriptEndLine = -1;
    PaintErrorLines();
    bSQLMode->setText(QStringLiteral("SQL"));
    bRefresh->setEnabled(true);
}

void TFrmTemplateObjectEditor::bSQLModeClick()
{
    if (bSQLCodeMode) {
        if (FBusy) return;
        LeaveSQLMode();
        return;
    }
    if (!WaitForLoadData()) return;
    PostMemTables();
    CheckBeforeGenerateSQL();
    bSQLCodeMode = true;
    if (UIObjectControl) UIObjectControl->setVisible(false);
    bRefresh->setEnabled(false);
    PanelSQL->setVisible(true);
    SetCanAddDelComments(true);
    bSQLMode->setText(QStringLiteral("***SQL***"));
    GenerateSQL2();
    SMSQLWin->ResetLineStates();
    SMSQLWin->update();
    if (UFunc::ControlIsVisible(SMSQLWin)) SMSQLWin->setFocus();
}

void TFrmTemplateObjectEditor::bApplyClick()
{
    if (FBusy) return;
    RunApply();
}

bool TFrmTemplateObjectEditor::RunApply()
{
    FApplyOK = false;
    CurrentExecutingScriptIndex = -1;
    ErrorInScript = false;
    ErrorInScriptStartLine = -1;
    ErrorInScriptEndLine = -1;
    PaintErrorLines();
    if (!WaitForLoadData()) return false;
    // A window whose session logs on in the background applies once it is connected.
    EditorSession();
    if (!SettleBeforeApply()) return false;
    PostMemTables();
    if (!bSQLCodeMode) {
        CheckBeforeGenerateSQL();
        FForApply = true;
        auto done = qScopeGuard([this] { FForApply = false; });
        GenerateSQL2();
    }
    const QString text = SMSQLWin->Text();
    FBusy = true;
    {
        auto free = qScopeGuard([this] { FBusy = false; });
        TApplyThread run(*OraScript1, EditorSession(), text, SendFilter());
        AfterSetGeneratedSQL();
        run.start();
        run.Wait();
        if (run.FailedStartPos >= 0) {
            // The statement's index in the script as the script component splits it.
            const dac::TScriptStatements statements = dac::TOraScriptParser::Parse(text);
            for (int k = 0; k < statements.size() && CurrentExecutingScriptIndex < 0; ++k)
                if (statements[k].StartPos == run.FailedStartPos) CurrentExecutingScriptIndex = k;
            // The message shows once ErrorApplyScenario has put back what the editor undoes.
            FDeferErrorMessage = true;
            auto show = qScopeGuard([this] { FDeferErrorMessage = false; });
            OraScript1Error(run.FailedMessage, run.FailedText);
        } else if (!run.FailedMessage.isEmpty()) {
            // The run could not start (no session): nothing to mark.
            ErrorInScript = true;
            UFunc::ShowErrorMsg(run.FailedMessage);
        }
        CurrentExecutingScriptIndex = -1;
    }
    if (ErrorInScript) {
        const QString message = FDeferredErrorMessage;
        FDeferredErrorMessage.clear();
        auto show = qScopeGuard([&message] {
            if (!message.isEmpty()) UFunc::ShowErrorMsg(message);
        });
        ErrorApplyScenario();
        return false;
    }
    FApplyOK = true;
    const bool wasNew = bNewObject;
    bNewObject = false;
    LoadData(false);
    if (bSQLCodeMode) LeaveSQLMode();
    if (wasNew || UFunc::cmdIsCreateOrDrop(text)) {
        UObjectsOperations::RefreshObjectType(ft);
        UDM::ClearCasheUserObjects();
    }
    return true;
}

void TFrmTemplateObjectEditor::OraScript1Error(const QString& Message, const QString& StatementText)
{
    if (CurrentExecutingScriptIndex < 0)
        throw rtl::Exception(QStringLiteral("CurrentExecutingScriptIndex = %1").arg(CurrentExecutingScriptIndex));
    ErrorInScript = true;
    const dac::TScriptStatement s = dac::TOraScriptParser::Parse(SMSQLWin->Text()).value(CurrentExecutingScriptIndex);
    ErrorInScriptStartLine = s.StartLine;
    ErrorInScriptEndLine = s.EndLine;
    PaintErrorLines();
    const QString text = Message + QStringLiteral("\r\n\r\n") + UFunc::DeleteCommentsLeft(StatementText);
    if (FDeferErrorMessage) FDeferredErrorMessage = text;
    else UFunc::ShowErrorMsg(text);
}

void TFrmTemplateObjectEditor::bRefreshClick()
{
    if (FBusy) return;
    if (!bLoadDataComplete) {
        UFunc::ShowInfoMsg(QStringLiteral("Please wait a moment while all data will be load"));
        return;
    }
    PostMemTables();
    if (DataOnFormIsChanged()) {
        switch (UFunc::UserQ_Confirm(QStringLiteral("Save changes?"))) {
        case vcl::IDYES:
            // A failing Apply keeps the edits and marks: nothing is reloaded over them. A
            // successful one has reloaded already.
            RunApply();
            return;
        case vcl::IDNO:
            break;
        default:
            return;
        }
    }
    LoadData(false);
}

void TFrmTemplateObjectEditor::bCloseClick()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

void TFrmTemplateObjectEditor::bQueryClick()
{
    UObjectsOperations::QueryObject(igTable, ObjectOwner, ObjectName, false, QString(), QString());
}

bool TFrmTemplateObjectEditor::FormCloseQuery()
{
    if (FBusy) return false;
    bUserRequestCloseWindow = true;
    if (!WaitForLoadData()) return false;
    if (DataOnFormIsChanged()) {
        switch (UFunc::UserQ_Confirm(QStringLiteral("Save changes?"))) {
        case vcl::IDYES:
            RunApply();
            return false;
        case vcl::IDNO:
            break;
        default:
            return false;
        }
    }
    return TFrmMDIChildWithScript::FormCloseQuery();
}

void TFrmTemplateObjectEditor::tbSaveSQLCodeClick()
{
    vcl::TSaveDialog* dialog = DM_Dlg->SaveDialog1;
    dialog->Filter = QStringLiteral("sql|*.sql");
    if (!dialog->Execute()) return;
    QString fileName = dialog->FileName;
    if (QFileInfo(fileName).suffix().toLower() != QLatin1String("sql")) fileName += QStringLiteral(".sql");
    const QByteArray bytes = SMSQLWin->Text().toUtf8();
    rtl::WriteFileAtomically(fileName, [&](QIODevice& to) { rtl::WriteAll(to, bytes, fileName); });
}

void TFrmTemplateObjectEditor::tbSQLCodeToClipboardClick()
{
    QApplication::clipboard()->setText(SMSQLWin->Text());
}

void TFrmTemplateObjectEditor::tbSQLCodeToCommandWindowClick()
{
    TFrmMDIChildWithScript* w = UFrmMDIChildWithScript::NewScriptWindow(QStringLiteral("TFrmCommandWindow"), UMainWindow::Form());
    if (!w) return;
    w->SetPanelCaption(QStringLiteral("Command Window"), false);
    if (editor::TSyntaxMemo* memo = w->GetActiveSynMemo()) {
        memo->SetText(SMSQLWin->Text());
        memo->ResetLineStates();
    }
    // It goes with the editor that opened it.
    QPointer<TFrmMDIChildWithScript> opened(w);
    connect(this, &QObject::destroyed, w, [opened] {
        if (!opened) return;
        opened->HasCloseQuery = false;
        if (QWidget* sub = opened->parentWidget()) sub->close();
    });
    w->show();
}
