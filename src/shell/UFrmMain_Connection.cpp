// The main window's connection commands: the one road of every logon
// (ReconnectDatabase), log on and log off, the plain logon box, the connection
// menu, the keep-alive pings, the protection levels of the current connection
// and the caption that shows it.

#include "shell/UFrmMain.h"

#include <QLayout>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "browser/UFrmObjects.h"
#include "core/UDM.h"
#include "core/UImageTable.h"
#include "core/UFrmChangeExpiredPassword.h"
#include "core/UFrmConnList.h"
#include "core/UFrmConnPassword.h"
#include "core/UFrmConnections.h"
#include "core/UFunc.h"
#include "framework/UFrmMDIChild.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraClientLibrary.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "core/UPreferences.h"

namespace {

// The saved row the plain logon box stands for: none.
constexpr int kPlainLogonID = 2147483647;
constexpr int kSwitchingID = -99999;

// The hourglass while a command runs; the arrow again on every way out.
struct THourGlass {
    THourGlass() { vcl::SetScreenCursor(vcl::crHourGlass); }
    ~THourGlass() { vcl::SetScreenCursor(vcl::crDefault); }
};

template <typename F>
void IgnoringErrors(F&& f)
{
    try {
        f();
    } catch (const rtl::Exception&) {
        UFunc::pNull();
    }
}

int IntField(const char* name)
{
    return FrmConnections->MT_Connections->FieldByName(QString::fromLatin1(name))->AsInteger();
}

QString TextField(const char* name)
{
    return FrmConnections->MT_Connections->FieldByName(QString::fromLatin1(name))->AsString();
}

} // namespace

namespace UFrmMain {

int GetLibType(const QString& FileName)
{
    return dac::ElfClassOf(FileName);
}

bool DontHave64AndExists32OracleClient(const dac::TOraEnvironment& Env)
{
    const QString home = Prefs().Get(Pref::CBOracleHome);
    const dac::TOraClientSearch search = dac::FindOraClientLibrary(Env, home);
    return !search.Found() && !search.Only32Bit.isEmpty();
}

bool CheckDropObjPermission()
{
    return UMainWindow::DropPermitted();
}

} // namespace UFrmMain

// ---------------------------------------------------------------------------
// Commands and menu

void TFrmMain::CreateConnectionCommands(QWidget* bar)
{
    LogOnSessionAction = new QAction(QStringLiteral("Log On"), this);
    LogOnSessionAction->setObjectName(QStringLiteral("LogOnSessionAction"));
    connect(LogOnSessionAction, &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [this] { LogOnSessionActionExecute(); }); });
    LogOffSessionAction = new QAction(QStringLiteral("Log Off"), this);
    LogOffSessionAction->setObjectName(QStringLiteral("LogOffSessionAction"));
    connect(LogOffSessionAction, &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [this] { LogOffSessionActionExecute(); }); });
    connect(tbLogOff, &QToolButton::clicked, LogOffSessionAction, &QAction::trigger);

    tbLogOn = new QToolButton(bar);
    tbLogOn->setObjectName(QStringLiteral("tbLogOn"));
    tbLogOn->setText(QStringLiteral("Connection"));
    tbLogOn->setToolTip(QStringLiteral("Connection"));
    tbLogOn->setProperty("ImageIndex", int(UImageTable::tiLogOn));
    bar->layout()->addWidget(tbLogOn);
    DropDowmMenuConn = new QMenu(tbLogOn);
    DropDowmMenuConn->setObjectName(QStringLiteral("DropDowmMenuConn"));
    tbLogOn->setMenu(DropDowmMenuConn);
    tbLogOn->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tbLogOn, &QToolButton::clicked, LogOnSessionAction, &QAction::trigger);
    connect(DropDowmMenuConn, &QMenu::aboutToShow, this,
            [this] { vcl::RunHandled(this, [this] { DropDowmMenuConnPopup(); }); });
    connect(DropDowmMenuConn, &QMenu::triggered, this,
            [this](QAction* item) { vcl::RunHandled(this, [this, item] { miChangeConnClick(item); }); });

    connect(TimerReconnect, &QTimer::timeout, this, [this] { vcl::RunHandled(this, [this] { TimerReconnectTimer(); }); });
}

QString TFrmMain::GetTitleConnStr() const
{
    if (!DM || !DM->OraSessionMain->Connected()) return QStringLiteral("Not logged on");
    QString text = DM->OraSessionMain->Username() + u'@' + DM->OraSessionMain->Server();
    if (!DM->SessionEdition.isEmpty()) text += QStringLiteral(" (") + DM->SessionEdition + u')';
    return text;
}

void TFrmMain::SetMainCaption()
{
    const QString text = GetTitleConnStr();
    setWindowTitle(QStringLiteral("Kestrin for Oracle - ") + text);
    if (auto* app = vcl::Application()) app->SetTitle(QStringLiteral("Kestrin - ") + text);
}

void TFrmMain::ShowOldConnDialog()
{
    auto box = std::make_unique<TFrmConnPassword>();
    QString password;
    if (box->ShowDialog(QString(), password, QString(), 0, false) != vcl::mrOk) return;
    ReconnectDatabase(kPlainLogonID, box->EUsername->text(), box->EPassword->text(), box->CBDatabase->currentText(),
                      box->CBConnectMode->currentText(), false);
}

void TFrmMain::LogOnSessionActionExecute()
{
    if (!FrmConnections) return;
    FrmConnections->ClearAllFields();
    vcl::UI().ExecDialog(FrmConnections);
}

void TFrmMain::LogOffSessionActionExecute()
{
    const QList<TFrmMDIChild*> windows = MDIChildren();
    for (TFrmMDIChild* w : windows)
        if (w->ExecuteStatus == etExecuting || w->FCanBreak)
            UFunc::ShowError(QStringLiteral("You cannot disconnect while one or more windows are still executing"));
    // Closing the logon ends the open transactions as closing the windows would.
    if (!SettleOpenTransactions()) throw rtl::EAbort();

    THourGlass hourGlass;
    for (TFrmMDIChild* w : windows)
        if (w->OraSession1) IgnoringErrors([w] { w->OraSession1->Disconnect(); });
    if (DM)
        for (dac::TOraSession* s : {DM->OraSessionDual, DM->OraSessionMainDop, DM->OraSessionMain})
            IgnoringErrors([s] { s->Disconnect(); });
    if (DM) DM->SessionEdition.clear();
    if (FrmObjects) FrmObjects->UpdateUsersListCB();
    SetMainCaption();
    if (FrmConnList) FrmConnList->UpdateConnListFromDS();
    ActiveConnectionSettings.ClearSettings();
}

void TFrmMain::DropDowmMenuConnPopup()
{
    if (FrmObjects) FrmObjects->CloseUsersDropDown();
    DropDowmMenuConn->clear();
    delete FConnMenuGroup;
    FConnMenuGroup = new QActionGroup(DropDowmMenuConn);
    FConnMenuGroup->setExclusive(true);
    if (!FrmConnections) return;
    if (!FrmConnections->MT_Connections->Active()) FrmConnections->LoadMT();
    const bool connected = DM && DM->OraSessionMain->Connected();
    db::TMemTableEh* t = FrmConnections->MT_Connections;
    FrmConnections->Connections->ForAllRows([&] {
        for (t->First(); !t->Eof(); t->Next()) {
            QString caption = TextField("username");
            if (IntField("ConnType") == 1) caption += u'@' + TextField("DBAndDirect");
            else if (!TextField("database").isEmpty()) caption += u'@' + TextField("database");
            auto* item = DropDowmMenuConn->addAction(caption);
            item->setCheckable(true);
            item->setActionGroup(FConnMenuGroup);
            item->setData(IntField("ID"));
            item->setChecked(connected && IntField("ID") == FrmConnections->CurrentDBConnectionID);
        }
    });
}

void TFrmMain::miChangeConnClick(QAction* item)
{
    if (!item || !FrmConnections) return;
    const int id = item->data().toInt();
    db::TMemTableEh* t = FrmConnections->MT_Connections;
    if (!t->Active()) FrmConnections->LoadMT();
    FrmConnections->Connections->ForAllRows([&] {
        if (!t->Locate(QStringLiteral("ID"), id)) return;
        const QString user = TextField("username");
        const QString server = FrmConnections->GetDatabaseStringFromMT();
        const QString mode = TextField("mode");
        const bool direct = IntField("ConnType") != 0;
        QString password;
        // A saved password that does not decipher is asked for, never sent.
        if (!FrmConnections->Connections->SavedPassword(password)
            && UFrmConnPassword::ShowFrmConnPasswordDialog(user, password, server,
                                                           USavedConnections::ConnectModeIndex(mode), true)
                   != vcl::mrOk)
            return;
        if (ReconnectDatabase(id, user, password, server, mode, direct)) {
            t->Locate(QStringLiteral("ID"), id);
            ActiveConnectionSettings.SetSettings();
        }
    });
}

void TFrmMain::TimerReconnectTimer()
{
    if (!DM || !DM->OraSessionMain->Connected()) return;
    IgnoringErrors([] { DM->OraSessionMain->Ping(); });
    for (TFrmMDIChild* w : MDIChildren()) {
        dac::TOraSession* s = w->OraSession1;
        if (s && s != DM->OraSessionMain && s->Connected()) IgnoringErrors([s] { s->Ping(); });
    }
}

// ---------------------------------------------------------------------------
// The road of a logon

bool TFrmMain::ReconnectDocumentWindows()
{
    // A window in single-session mode shares the main session and is skipped; the
    // first window in dual-session mode connects the shared session for the rest.
    // A window whose session fails stays unconnected; the others still connect.
    bool all = true;
    for (TFrmMDIChild* w : MDIChildren()) {
        dac::TOraSession* s = w->OraSession1;
        // A window still connecting in the background finishes on its own.
        if (!s || s->Connected() || w->SessionConnectRunning()) continue;
        try {
            UDM::CopySessionParams(DM->OraSessionMain, s);
            s->Connect();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            UFunc::ShowErrorMsg(e.Message());
            all = false;
        }
    }
    return all;
}

void TFrmMain::CompleteLogon(int AConnectionID)
{
    FrmConnections->CurrentDBConnectionID = AConnectionID;
    FrmConnections->AddConnectionInfo(AConnectionID);
    SetMainCaption();
    if (FrmObjects) FrmObjects->UpdateUsersListCB();
    if (FrmConnList) FrmConnList->UpdateConnListFromDS();
}

bool TFrmMain::SettleOpenTransactions()
{
    for (TFrmMDIChild* w : MDIChildren())
        if (!w->ResolveOpenTransaction()) return false;
    // What no window holds: work done on the shared sessions outside the windows.
    if (!DM) return true;
    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionDual}) {
        try {
            // The client knows whether a transaction is open; only then is the server asked.
            if (!s->Connected() || !s->InTransaction()) continue;
            s->Ping();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            continue;   // a dead connection has nothing left to keep
        }
        if (!UFrmMDIChild::SettleOpenTransaction(s, true, s->DisplayName())) return false;
    }
    return true;
}

bool TFrmMain::ReconnectDatabase(int AConnectionID, const QString& AUsername, const QString& APassword,
                                 const QString& AServer, const QString& AConnectMode, bool ADirectMode)
{
    const QList<TFrmMDIChild*> windows = MDIChildren();
    for (TFrmMDIChild* w : windows)
        if (w->FCanBreak || w->ExecuteStatus == etExecuting)
            UFunc::ShowError(QStringLiteral("You cannot change connection while you have executing window"));

    // The new logon is made on a session of its own: a logon that fails leaves the
    // working one, its windows and its open transaction as they were.
    dac::TOraSession logon;
    logon.SetUsername(AUsername);
    logon.SetPassword(APassword);
    logon.SetServer(AServer);
    logon.SetHomeName(Prefs().Get(Pref::CBOracleHome));
    logon.SetDirect(ADirectMode);
    logon.SetConnectMode(USavedConnections::ConnectModeOf(USavedConnections::ConnectModeIndex(AConnectMode)));
    {
        THourGlass hourGlass;
        QApplication::processEvents();
        try {
            logon.Connect();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const dac::EOraClientLibraryError& e) {
            // Its text says what is missing and where it was sought: a 64-bit client
            // is needed, and the stand-in needs none.
            vcl::SetScreenCursor(vcl::crDefault);
            UFunc::ShowErrorMsg(e.Message());
            return false;
        } catch (const rtl::Exception& e) {
            const QString m = e.Message();
            vcl::SetScreenCursor(vcl::crDefault);
            // A saved row without a stored password: open its editing at the password.
            if (FrmConnections->isVisible() && !FrmConnections->MT_Connections->IsEmpty()
                && m.startsWith(QStringLiteral("ORA-01005")) && FrmConnections->EUsername->text().isEmpty()
                && FrmConnections->EPassword->text().isEmpty()) {
                FrmConnections->miEdit1->trigger();
                if (FrmConnections->EPassword->isEnabled() && FrmConnections->EPassword->isVisible())
                    FrmConnections->EPassword->setFocus();
            }
            if (m.contains(QStringLiteral("ORA-28001")) || m.contains(QStringLiteral("ORA-28002"))) {
                UFrmChangeExpiredPassword::ShowFrmChangeExpiredPassword(
                    AServer.isEmpty() ? AUsername : AUsername + u'@' + AServer, &logon);
                // A new password connects the session: the logon goes on from there.
                if (!logon.Connected()) return false;
            } else {
                UFunc::ShowErrorMsg(m);
                return false;
            }
        }
    }

    // The switch ends the open transactions as closing the windows would; Cancel
    // stops it before anything has changed.
    if (!SettleOpenTransactions()) return false;

    FrmConnections->CurrentDBConnectionID = kSwitchingID;
    UseDBAViews.Reset();
    THourGlass hourGlass;

    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual})
        IgnoringErrors([s] { s->Disconnect(); });
    for (TFrmMDIChild* w : windows)
        for (dac::TOraSession* s : w->findChildren<dac::TOraSession*>())
            IgnoringErrors([s] { s->Disconnect(); });
    ActiveConnectionSettings.ClearSettings();
    DM->SessionEdition.clear();

    // The main session takes over the new logon with its logon data; its
    // after-connect work runs as for a connect.
    dac::TOraSession* main = DM->OraSessionMain;
    try {
        main->AdoptConnection(logon);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // The connection was refused its settings (the date format): nothing is connected.
        vcl::SetScreenCursor(vcl::crDefault);
        SetMainCaption();
        UFunc::ShowErrorMsg(e.Message());
        return false;
    }
    // A password in its grace period logs on with a warning: the change is offered
    // all the same, and Cancel keeps the logon with the old password.
    if (const int warning = main->LogonWarning().Code; warning == 28002 || warning == 28011)
        UFrmChangeExpiredPassword::ShowFrmChangeExpiredPassword(
            AServer.isEmpty() ? AUsername : AUsername + u'@' + AServer, main);

    // Whatever the windows do, the main session's logon is complete and shown.
    const bool windowsConnected = ReconnectDocumentWindows();
    CompleteLogon(AConnectionID);
    return windowsConnected;
}
