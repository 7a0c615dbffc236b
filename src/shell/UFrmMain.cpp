#include "shell/UFrmMain.h"

#include <QLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QSessionManager>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "KestrinVersion.h"
#include "core/UDM.h"
#include "core/UFrmConnList.h"
#include "core/UFrmConnections.h"
#include "core/UFunc.h"
#include "core/UImageTable.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UFrmWindowList.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/vcl/Dialogs.h"
#include "core/UObjectsOperations.h"
#include "core/UDM_Pref.h"
#include "platform/editor/AutoReplace.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/ParamCompletion.h"
#include "platform/vcl/Menus.h"
#include <QMenu>
#include "platform/vcl/Forms.h"
#include "shell/UCheckForUpdates.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmCloseApplicationDialog.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "shell/UFrmPreferences.h"
#include "shell/UMainToolbar.h"
#include "shell/UNotBuiltCommands.h"
#include "tools/UFrmConfigScripts.h"

TFrmMain* FrmMain = nullptr;
QString Program_Version;

namespace {

QTimer* NewTimer(QObject* owner, const char* name, int interval)
{
    auto* t = new QTimer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    return t;
}

// The MDI area watches the whole application's keys and cycles its windows on Ctrl+Tab and
// Ctrl+Shift+Tab before the focused editor sees them. Installed after the area's, this filter
// runs first: when the editor's key map gives the key a command, the map's row wins.
class TMappedKeysFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(e);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || !(key->modifiers() & Qt::ControlModifier))
            return false;
        return editor::TKeyDispatcher::TakeMappedKey(watched, e);
    }
};

} // namespace

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent), FMdiArea(new QMdiArea(this))
{
    qApp->installEventFilter(new TMappedKeysFirst(this));
    // The shared forms and data modules do not exist yet: nothing here touches them.
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Kestrin for Oracle"));
    // An Apply of the preferences reaches the running program through here, once.
    connect(&Prefs(), &TPreferences::Changed, this, [this] { vcl::RunHandled(this, [] { UFrmPreferences::ApplyPreferences(); }); });
    FMdiArea->setObjectName(QStringLiteral("MDIClient"));
    // Closing the active window activates the one active before it, as the child list has them.
    FMdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(FMdiArea);
    resize(1024, 700);

    FCloseProg = false;
    UFrmMain::InitProgramVersion();
    // This run's backups wait for its start-up check of the last session.
    UFrmRestoreWindows::BeginStartupCheck();

    TimerStartUp = NewTimer(this, "TimerStartUp", 300);
    TimerStartUp->setSingleShot(true);
    connect(TimerStartUp, &QTimer::timeout, this, [this] {
        vcl::RunHandled(this, [this] { TimerStartUpTimer(); });
    });
    TimerBackup = NewTimer(this, "TimerBackup", 9000000);
    connect(TimerBackup, &QTimer::timeout, this, [this] {
        vcl::RunHandled(this, [] { UFrmRestoreWindows::SaveBackupWindowsForRestore(false); });
    });
    TimerReconnect = NewTimer(this, "TimerReconnect", 120000);

    FeedbackAddress = QStringLiteral(KESTRIN_FEEDBACK_ADDRESS);
    CreateActions();
    CreateLayoutCommands();
    // Commands whose windows come later are shown, and stay, disabled.
    UNotBuiltCommands::Apply(this);
    // The keys the commands have before the hot-key table is read.
    findChild<QAction*>(QStringLiteral("IndentAction"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    findChild<QAction*>(QStringLiteral("UnindentAction"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    findChild<QAction*>(QStringLiteral("actSQLStatementsHistory"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    auto* bar = addToolBar(QStringLiteral("Main"));
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    CreateToolbars(bar);
    CreateMenus();
    RebuildHotKeys();

    setAcceptDrops(true);
    try {
        IniPropStorageEh.IniFileName = UFunc::GetProgramSettingsDir() + QStringLiteral("PropStorage.ini");
    } catch (const rtl::EInOutError& e) {
        FSettingsDirError = e.Message();
    }
    if (auto* app = vcl::Application()) {
        app->OnException = [this](QObject* sender, const rtl::Exception& e) {
            ApplicationException(sender, e);
        };
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive) ApplicationActivate();
        });
        // A session logout asks the same exit decision as the close box; its
        // questions need the session manager's leave to interact.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            const bool interacting = manager.allowsInteraction();
            if (!ApproveClose()) manager.cancel();
            if (interacting) manager.release();
        });
    }
    // A key the main window holds for an enabled command is its, also in a focused editor.
    editor::TKeyDispatcher::WindowShortcutFirst = [this](const QKeySequence& keys) { return HotKeyAction(keys) != nullptr; };
    UMainWindow::Register(this);
}

TFrmMain::~TFrmMain()
{
    if (auto* app = vcl::Application()) app->OnException = nullptr;
    rtl::SetDamagedFileNotifier({});
    setAcceptDrops(false);
    FFindStringList.clear();
    if (FrmMain == this) FrmMain = nullptr;
    editor::TKeyDispatcher::WindowShortcutFirst = nullptr;
    UMainWindow::Withdraw(this);
}

void TFrmMain::ApplicationException(QObject* sender, const rtl::Exception& e)
{
    // File, conversion and clipboard failures are the user's to read in the error
    // window; anything else gets the default handler.
    const bool inErrorWindow =
        dynamic_cast<const rtl::EInOutError*>(&e) || dynamic_cast<const rtl::EConvertError*>(&e)
        || dynamic_cast<const rtl::EClipboardException*>(&e);
    if (!inErrorWindow) {
        vcl::Application()->ShowException(e);
        return;
    }
    try {
        UFunc::ShowError(e.Message());
    } catch (const rtl::EAbort&) {
        UFunc::pNull();
    }
}

void TFrmMain::ApplicationActivate()
{
    // The script windows refresh their state on activation when they come.
}

void TFrmMain::LoadUISetup()
{
    UMainToolbar::LoadToolbarButtonsPreferences();
    // The tool windows in the saved layout (the default one at a first start), and the object
    // browser's kept search text.
    LoadDockLayout();
    LoadPreferences();
    UPreferences::LoadSynAnalyzerPreferences();
    CmdLineParams.ExecuteParams();
}

void TFrmMain::NConnectionsClick()
{
    if (!FrmConnList || !NConnections) return;
    FrmConnList->setVisible(NConnections->isChecked());
}

void TFrmMain::LoadPreferences()
{
    TimerBackup->setInterval(Prefs().Get(Pref::SEBackupTimeInterval) * 60000);
    TimerBackup->setSingleShot(false);
    if (Prefs().Get(Pref::CBBackupSaveOnTimeInterval)) TimerBackup->start();
    else TimerBackup->stop();
    TimerReconnect->setInterval(Prefs().Get(Pref::SEPingSessionEvery) * 1000);
    if (Prefs().Get(Pref::CBPingSessionEvery)) TimerReconnect->start();
    else TimerReconnect->stop();
    if (!DM_Pref) return;
    editor::TAutoReplace* replace = DM_Pref->SyntAutoReplace1;
    replace->Items = Prefs().Get(Pref::MUIEditorAutoReplace).split(u'\n');
    while (!replace->Items.isEmpty() && replace->Items.last().isEmpty()) replace->Items.removeLast();
    replace->Enabled = Prefs().Get(Pref::CBUIEditorAutoReplaceEnabled);
    replace->IgnoreCase = Prefs().Get(Pref::CBUIEditorAutoReplaceIgnoreCase);
    replace->MaintainCase = Prefs().Get(Pref::CBUIEditorAutoReplaceMaintainCase);
    editor::TParamCompletion* hints = DM_Pref->ParamCompletion1;
    hints->AutomaticallyActivated = Prefs().Get(Pref::CBParametersCompletionAutomaticallyActivated);
    hints->Delay = Prefs().Get(Pref::SEParametersCompletionDelay);
    hints->Shadow = Prefs().Get(Pref::CBParametersCompletionShadow);
    hints->Color = Prefs().Get(Pref::PanelParametersCompletionColor);
    hints->Font = Prefs().Font(pfParamCompletion);
}

void TFrmMain::tbPreferencesClick()
{
    UFrmPreferences::ShowModal();
}

void TFrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (FShown) return;
    FShown = true;
    vcl::RunHandled(this, [this] { FormShow(); });
}

void TFrmMain::FormShow()
{
    UMainToolbar::CreateDisabledImageListForMainToolbar();
    SetMainCaption();
    LoadReOpenFiles();
    try {
        UFrmConfigScripts::UpdateDBAMenu();
    } catch (const rtl::EInOutError&) {
        // Without a settings folder there are no scripts; the continuation reports the folder.
    }
    if (CmdLineParams.FirstParam.trimmed().isEmpty()) {
        switch (Prefs().Get(Pref::CBStartWindow)) {
        case 1: NewSQLWindowAction->trigger(); break;
        case 2: NewCommandWindowAction->trigger(); break;
        case 3: NewTestWindowAction->trigger(); break;
        case 4: NewExplainPlanWindowAction->trigger(); break;
        default: break;
        }
    }
    QMdiSubWindow* active = FMdiArea->activeSubWindow();
    UpdateMainActionsState(active ? qobject_cast<TFrmMDIChild*>(active->widget()) : nullptr);
    // The continuation comes once the window has been painted.
    TimerStartUp->start();
}

TStartupLogon TFrmMain::StartupLogonChoice(bool connected, bool noLogon, bool showConnectionList,
                                           bool showConnectionWindowPreference)
{
    if (connected || noLogon) return TStartupLogon::None;
    if (showConnectionList)
        return showConnectionWindowPreference ? TStartupLogon::ConnectionsDialog : TStartupLogon::None;
    return TStartupLogon::PlainLogonBox;
}

void TFrmMain::TimerStartUpTimer()
{
    TimerStartUp->stop();
    update();
    RepaintFormElements();
    // The program's icon, for this and every later window: drawn only now that the
    // window is on the screen, so start-up does not wait for it.
    QApplication::setWindowIcon(QIcon(UImageTable::ProgramIconFile()));
    if (CmdLineParams.FullScreen) UFunc::ChangeAppFullScreenMode();

    // Said once, after the window is painted; every later use of the folder fails
    // with the same message.
    if (!FSettingsDirError.isEmpty()) UFunc::ShowErrorMessageBox(FSettingsDirError);
    // What the command line asked for that has no window yet, before the logon offer.
    CmdLineParams.ReportUnbuiltRequests();

    UFrmRestoreWindows::CheckRestoreWindows();
    // Every damaged file the start-up met, in one message; one found later is
    // told once the reader that met it has finished.
    ReportDamagedFiles();
    rtl::SetDamagedFileNotifier([this] {
        QMetaObject::invokeMethod(this, [this] { vcl::RunHandled(this, [this] { ReportDamagedFiles(); }); },
                                  Qt::QueuedConnection);
    });
    const bool connected = DM && DM->OraSessionMain->Connected();
    switch (StartupLogonChoice(connected, CmdLineParams.NoLogon, CmdLineParams.ShowConnectionList,
                               Prefs().Get(Pref::CBShowTheConnectionWindowAtTheStartOfTheApplication))) {
    case TStartupLogon::ConnectionsDialog:
        if (FrmConnections) FrmConnections->ShowLogonDialog();
        break;
    case TStartupLogon::PlainLogonBox:
        ShowOldConnDialog();
        break;
    case TStartupLogon::None:
        break;
    }
    CmdLineParams.ExecuteParams2();
    UCheckForUpdates::CheckForUpdates();
}

void TFrmMain::ReportDamagedFiles()
{
    const QList<rtl::TDamagedFile> files = rtl::TakeDamagedFiles();
    if (!files.isEmpty()) UFunc::ShowWarningMsg(rtl::DamagedFilesMessage(files), QStringLiteral("Damaged settings files"));
}

QList<TFrmMDIChild*> TFrmMain::MDIChildren() const
{
    QList<TFrmMDIChild*> result;
    const QList<QMdiSubWindow*> subs = FMdiArea->subWindowList(QMdiArea::StackingOrder);
    // Stacking order lists the topmost last; the active window comes first.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        if (auto* child = qobject_cast<TFrmMDIChild*>((*it)->widget())) result.append(child);
    return result;
}

void TFrmMain::CheckWindowsForClose()
{
    const QList<TFrmMDIChild*> children = MDIChildren();
    for (TFrmMDIChild* child : children) {
        if (!child->HasCloseQuery || !child->FCanBreak) continue;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
            FMdiArea->setActiveSubWindow(sub);
        if (!UFunc::UserQ(QStringLiteral("Script is still executing.\r\nDo you want terminate execution?")))
            throw rtl::EAbort();
        child->BreakSQL();
    }
    // The windows' own close questions are switched off below: their open
    // transactions (and any other) end here as closing them would; Cancel stays.
    if (!SettleOpenTransactions()) throw rtl::EAbort();
    for (TFrmMDIChild* child : children) child->HasCloseQuery = false;
    if (Prefs().Get(Pref::CBSaveWindowScript))
        for (TFrmMDIChild* child : children)
            if (auto* script = qobject_cast<TFrmMDIChildWithScript*>(child))
                UFrmRestoreWindows::SaveScriptOnCloseWindow(script);
}

void TFrmMain::CloseMainWindow()
{
    FCloseProg = false;
    bool deleteRestoreFile = true;

    auto saveEveryScript = [&] {
        for (TFrmMDIChild* child : MDIChildren())
            if (auto* script = qobject_cast<TFrmMDIChildWithScript*>(child)) script->CheckForSave();
        CheckWindowsForClose();
        FCloseProg = true;
    };
    auto closeImmediately = [&] {
        CheckWindowsForClose();
        FCloseProg = true;
    };
    auto keepSession = [&] {
        CheckWindowsForClose();
        FCloseProg = true;
        deleteRestoreFile = false;
        UFrmRestoreWindows::SaveBackupWindowsForRestore(true);
    };

    const TPreferences& p = Prefs();
    // A choice that would save what cannot be saved yet is asked in the dialog instead.
    const bool saving = UFrmRestoreWindows::ExitSavingAvailable();
    if (saving && p.Get(Pref::RBShowSaveDialogForEveryScriptWindow)) {
        saveEveryScript();
    } else if (p.Get(Pref::RBCloseTheApplicationImmediatelyWithoutAnySaving)) {
        closeImmediately();
    } else if (saving && p.Get(Pref::RBSaveSessionWithoutSaveDialog)) {
        keepSession();
    } else {
        // The decision dialog, also when no choice is set, so the program can always be closed.
        TFrmCloseApplicationDialog dialog;
        switch (vcl::UI().ExecDialog(&dialog)) {
        case vcl::mrOk: if (saving) keepSession(); break;
        case TFrmCloseApplicationDialog::mrClose: closeImmediately(); break;
        case vcl::mrYes: if (saving) saveEveryScript(); break;
        case vcl::mrCancel: throw rtl::EAbort();
        default: break;
        }
    }
    if (!FCloseProg) return;

    if (deleteRestoreFile) UFrmRestoreWindows::DeleteRestoreFile();

    if (!DM) return;
    DM->OraSessionMain->OnConnectionLost = nullptr;
    if (!DM->OraSessionMain->Connected()) return;
    try {
        DM->OraSessionMain->Ping();
    } catch (const rtl::Exception&) {
        // A dead connection is left alone; the program ends anyway.
        return;
    }
    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) {
        try {
            s->Disconnect();
        } catch (const rtl::Exception&) {
            UFunc::pNull();
        }
    }
}

bool TFrmMain::ApproveClose()
{
    if (FCloseProg) return true;
    vcl::RunHandled(this, [this] { CloseMainWindow(); });
    return FCloseProg;
}

void TFrmMain::closeEvent(QCloseEvent* e)
{
    if (!ApproveClose()) {
        e->ignore();
        return;
    }
    FMdiArea->closeAllSubWindows();
    e->accept();
}

void TFrmMain::NExitClick()
{
    close();
}

void TFrmMain::DBAMenuItemClick(QAction* item)
{
    if (!DM_Pref) return;
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    if (t->Locate(QStringLiteral("ID"), item->data()))
        UObjectsOperations::NewSQLWindowWithTextAndExecute(t->FieldByName(QStringLiteral("Script"))->AsString(),
                                                           QStringLiteral("DBA Script"));
}


// ---------------------------------------------------------------------------------------------

namespace UFrmMain {

QToolButton* NewToolButton(QWidget* bar, const char* name, const QString& hint, int image)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    // The picture itself comes at the first show (UMainToolbar), once the lists exist.
    b->setProperty("ImageIndex", image);
    b->setToolTip(hint);
    b->setText(hint);
    bar->layout()->addWidget(b);
    return b;
}

QString GetAppVersion()
{
    return QStringLiteral("%1.%2.%3")
        .arg(KESTRIN_VERSION_MAJOR)
        .arg(KESTRIN_VERSION_MINOR)
        .arg(KESTRIN_VERSION_PATCH);
}

void InitProgramVersion()
{
    Program_Version = GetAppVersion();
}

} // namespace UFrmMain

