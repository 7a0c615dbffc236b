// The main window's connection commands against the stand-in: the road of a
// logon with its refusals and error branches, log off, the plain logon box, the
// connection menu, the pings and the drop protection.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ShellFixture.h"
#include "core/UDM.h"
#include "core/UFrmConnections.h"
#include "core/UFunc.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraClientLibrary.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/ShellForms.h"
#include "support/ScriptedUI.h"
#include "support/PreferenceValues.h"

using dac::standin::TStandinServer;

namespace {

// A document window with a session of its own (or a shared one).
class TSessionWindow : public TFrmMDIChild {
public:
    // Without a shared session the window creates its own with itself as parent, so that session
    // goes when the window goes. A shared session is merely pointed to and stays with its owner.
    explicit TSessionWindow(const QString& caption, dac::TOraSession* shared = nullptr)
    {
        setWindowTitle(caption);
        if (shared) {
            OraSession1 = shared;
        } else {
            OraSession1 = new dac::TOraSession(this);
            OraSession1->setObjectName(QStringLiteral("OraSessionMdiChild"));
            // With auto-commit off an insert leaves the transaction open, which the commit
            // questions and the InTransaction checks of these tests depend on.
            OraSession1->SetAutoCommit(false);
        }
    }
};

// The name after the colon must be the one SetUp passes to TStandinServer::Create, otherwise the
// logons of these tests do not reach that server.
const QString kServer = QStringLiteral("standin:logon");

class ConnectionCommands : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        // Done before Start, so that rows saved by an earlier run are not loaded and row IDs and
        // menu entries come from this test alone.
        QFile::remove(TSavedConnections::GetXMLFileName());
        server = TStandinServer::Create(QStringLiteral("logon"));
        server->AddAccount(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        server->AddAccount(QStringLiteral("HR"), QStringLiteral("hr"));
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        // No background load of the user's objects: the tests look at the logon only.
        testsupport::DescribeUserObjects(false);
    }
    void TearDown() override
    {
        // A test may end with an open transaction or with a window marked as executing. Both flags
        // are cleared first so that closing the windows is not held up by a question.
        for (TFrmMDIChild* w : FrmMain->MDIChildren()) {
            w->HasCloseQuery = false;
            w->FCanBreak = false;
        }
        FrmMain->MdiArea()->closeAllSubWindows();
        // These three sessions belong to DM and not to a window, so closing the windows does not
        // end them. They are disconnected while DM and the server still exist; the base TearDown
        // and Destroy come after.
        for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) s->Disconnect();
        shelltest::TShellFixture::TearDown();
        TStandinServer::Destroy(QStringLiteral("logon"));
        QFile::remove(TSavedConnections::GetXMLFileName());
    }

    // The MDI area takes over the window together with its sub window, so a test uses the returned
    // pointer but must not delete it. The window's session is not connected here; that is left to
    // the next logon.
    TSessionWindow* Window(const QString& caption, dac::TOraSession* shared = nullptr)
    {
        auto* w = new TSessionWindow(caption, shared);
        FrmMain->MdiArea()->addSubWindow(w)->show();
        return w;
    }

    // A saved row; returns its ID.
    int SaveRow(const QString& user, const QString& password, const QString& mode = QStringLiteral("as Normal"),
                int protectDrop = 0)
    {
        // The new row stays the current one after Post and SaveMT, and so the ID read at the end
        // is that of this row. No ID is set here; it is filled in on the way. A filter or a moved
        // cursor would make the last line read another row.
        db::TMemTableEh* t = FrmConnections->MT_Connections;
        t->Append();
        t->FieldByName("username")->SetAsString(user);
        t->FieldByName("password")->SetAsString(password);
        t->FieldByName("database")->SetAsString(kServer);
        t->FieldByName("mode")->SetAsString(mode);
        // Type 0 goes with the single database string. The menu test builds a row of type 1, which
        // has host, port and service name instead.
        t->FieldByName("ConnType")->SetAsInteger(0);
        t->FieldByName("ProtectDropCommand")->SetAsInteger(protectDrop);
        t->Post();
        FrmConnections->SaveMT();
        return t->FieldByName("ID")->AsInteger();
    }

    // The user and password are passed on as given and are not read from the saved row. The ID
    // therefore need not belong to a row: several tests pass numbers such as 3 or 4 just to see
    // which one ends up as the current connection.
    bool Logon(int id, const QString& user, const QString& password, const QString& mode = QStringLiteral("as Normal"))
    {
        return FrmMain->ReconnectDatabase(id, user, password, kServer, mode, false);
    }

    // Counts the successful logons since the log was last cleared. A refused attempt is in the log
    // with another outcome and adds nothing, so an unchanged count means that no session was
    // connected anew.
    int Logons() const
    {
        int n = 0;
        // The && expression is worked out before the addition, so a matching entry adds 1 and
        // another one 0.
        for (const auto& e : server->Log()) n += e.Kind == QStringLiteral("logon") && e.Outcome == QStringLiteral("OK");
        return n;
    }

    // Records the messages and dialogs and gives the prepared answers. As a member it exists
    // before SetUp runs, so the start of the program is covered too.
    testsupport::TScriptedUI ui;
    // The shared pointer keeps the object itself alive until the fixture goes, even after TearDown
    // has called Destroy with its name.
    std::shared_ptr<TStandinServer> server;
};

} // namespace

// One call connects the main session and the sessions of the open windows, then sets the caption,
// the current ID and the drop protection. The second logon shows that these are replaced and not
// merely filled in once.
TEST_F(ConnectionCommands, LogonConnectsEveryWindowAndShowsTheConnection)
{
    // The row holds the encoded password, whereas Logon below is given the plain one.
    const int id = SaveRow("scott", UFunc::CodePassw("tiger"));
    TSessionWindow* a = Window("A");
    TSessionWindow* b = Window("B");
    // Starts at 2 so that the 0 expected after the logon proves a change; the saved row has
    // protection 0.
    FrmMain->ActiveConnectionSettings.ProtDropCmd = 2;

    EXPECT_TRUE(Logon(id, "scott", "tiger"));
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_TRUE(a->OraSession1->Connected());
    EXPECT_TRUE(b->OraSession1->Connected());
    EXPECT_EQ(b->OraSession1->Username(), "scott");
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - scott@standin:logon");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Kestrin - scott@standin:logon");
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, id);
    EXPECT_EQ(FrmMain->ActiveConnectionSettings.ProtDropCmd, 0);
    // Moves the table to the row of this logon, because FieldByName reads whichever row is
    // current.
    FrmConnections->MT_Connections->Locate("ID", id);
    EXPECT_FALSE(FrmConnections->MT_Connections->FieldByName("LastConnection")->IsNull());
    EXPECT_TRUE(ui.Texts("errorwindow").isEmpty());

    // Switching disconnects everything first and connects it again as the new user.
    EXPECT_TRUE(Logon(0, "hr", "hr"));
    EXPECT_EQ(a->OraSession1->Username(), "hr");
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - hr@standin:logon");
    // The second logon passed 0, so the ID of the saved row must not linger after a logon that has
    // no row.
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, 0);

    // Setting the edition alone does not touch the caption; SetMainCaption has to be called to add
    // it in brackets.
    DM->SessionEdition = "E2";
    FrmMain->SetMainCaption();
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - hr@standin:logon (E2)");
}

// The new logon has to be tried before the old sessions are given up. If the order were reversed,
// a mistyped password would cost the user the connection and the uncommitted row.
TEST_F(ConnectionCommands, WrongPasswordKeepsTheWorkingLogonAndItsTransaction)
{
    // Not logged on: nothing to keep, nothing changes.
    EXPECT_FALSE(Logon(5, "scott", "lion"));
    EXPECT_FALSE(DM->OraSessionMain->Connected());
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - Not logged on");

    TSessionWindow* a = Window("A");
    // The working logon has ID 2 and the failing one ID 5, so the ID read afterwards tells which
    // of them was kept.
    ASSERT_TRUE(Logon(2, "scott", "tiger"));
    a->OraSession1->ExecSQL("create table scott.k (x number)");
    a->OraSession1->ExecSQL("insert into scott.k values (1)");
    // Remembered to rule out a quiet reconnect: dropping scott and logging on again would look the
    // same in the caption, but would raise this count and lose the transaction.
    const int logons = Logons();
    // The first refused logon has already left its error, so the list is emptied to make the count
    // of 1 belong to the second attempt.
    ui.Messages.clear();
    EXPECT_FALSE(Logon(5, "hr", "lion"));
    // Only the error: the open transaction is not asked about before a logon that fails.
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Texts("errorwindow").at(0).startsWith("ORA-01017"));
    EXPECT_EQ(Logons(), logons);
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(DM->OraSessionMain->Username(), "scott");
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - scott@standin:logon");
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, 2);
    ASSERT_TRUE(a->OraSession1->Connected());
    EXPECT_TRUE(a->OraSession1->InTransaction());
    // One row updated means the uncommitted insert is still visible, which is possible only in the
    // transaction that made it. The rollback then leaves nothing open for the close.
    EXPECT_EQ(a->OraSession1->ExecSQL("update scott.k set x = x"), 1);
    a->OraSession1->Rollback();
}

// The same rule as in the test before, but by way of the connection dialog and a real SQL window,
// whose execute action must go on working afterwards.
TEST_F(ConnectionCommands, AWrongPasswordInTheLogonDialogKeepsTheSQLWindowWorking)
{
    ASSERT_TRUE(Logon(0, "scott", "tiger"));
    DM->OraSessionMain->ExecSQL("create table scott.r (x number)");
    auto* w = testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction);
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText("insert into scott.r values (7)");
    FrmMain->actExecute->trigger();
    ASSERT_EQ(w->StatusText(), "1 row inserted");

    FrmConnections->CreateLogonPages();   // the typed logon's fields, as the dialog's show makes them
    // User, password and server are typed into the one user field as scott/lion@standin:logon, and
    // the dialog has to take them apart before it logs on.
    FrmConnections->EUsername->setText("scott/lion@" + kServer);
    FrmConnections->bConnect->click();
    ASSERT_EQ(ui.Texts("errorwindow").size(), 1);
    EXPECT_TRUE(ui.Texts("errorwindow").at(0).startsWith("ORA-01017"));
    // An attempt that fails must not ask about the open transaction, since nothing is going to be
    // closed.
    EXPECT_TRUE(ui.Texts("question").isEmpty());
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(FrmMain->GetTitleConnStr(), "scott@standin:logon");

    // F8 still runs, on the same session: the uncommitted row is there and still open.
    w->SMSQLWin->SetText("select * from scott.r");
    FrmMain->actExecute->trigger();
    EXPECT_EQ(w->StatusText(), "1 row selected") << w->FrmQuerySelectResult->ErrMsg.toStdString();
    EXPECT_TRUE(w->FCanCommitRollback);
    EXPECT_TRUE(w->OraSession1->InTransaction());
    // A second session sees committed rows only. Its count of 0, against the 1 row the window has
    // selected, proves that the failed logon did not commit the insert.
    dac::TOraSession other;
    other.SetUsername("scott");
    other.SetPassword("tiger");
    other.SetServer(kServer);
    dac::TOraQuery count;
    count.SetSession(&other);
    count.SetSQL("select count(*) n from scott.r");
    count.Open();
    EXPECT_EQ(count.FieldByName("N")->AsInteger(), 0);
    count.Close();
    // The rollback goes straight to the session and past the window, so the window's own flag is
    // cleared by hand to match.
    w->OraSession1->Rollback();
    w->FCanCommitRollback = false;
}

// The main logon is refused with ORA-28001, the dialog takes a new password, and the same call
// then goes on with it. The window's session has to get the new password as well, since the server
// no longer accepts the old one.
TEST_F(ConnectionCommands, ExpiredPasswordIsChangedAndTheLogonGoesOn)
{
    TSessionWindow* a = Window("A");
    // The error is not taken back in this test: the logon succeeds once the password is changed,
    // and the Cancel part further down has to set it again.
    server->SetLogonError("SCOTT", 28001);
    // The handler is registered before the logon because the dialog opens and is answered inside
    // that call.
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "The password for scott@standin:logon has expired");
        // The new password is typed twice, into the field and its repetition, before OK is
        // clicked.
        for (const char* name : {"EPassword", "EPassword2"})
            QTest::keyClicks(d->findChild<QLineEdit*>(name), "fresh");
        QTest::mouseClick(d->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(Logon(3, "scott", "tiger"));
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_TRUE(a->OraSession1->Connected());
    EXPECT_EQ(a->OraSession1->Password(), "fresh");
    EXPECT_EQ(server->Password("SCOTT"), "fresh");
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, 3);
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - scott@standin:logon");
    EXPECT_TRUE(ui.Texts("errorwindow").isEmpty());

    // Cancel in the dialog: the logon failed and the working one stays.
    server->SetLogonError("SCOTT", 28001);
    ui.AnswerDialog(vcl::mrCancel);
    // The account's password is fresh by now. Using it makes the expiry, and not a wrong password,
    // the cause of the refusal.
    EXPECT_FALSE(Logon(4, "scott", "fresh"));
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_TRUE(a->OraSession1->Connected());
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, 3);
}

// Unlike 28001, the codes 28002 and 28011 come with a logon that succeeds. Declining the change
// must therefore leave everything connected with the old password, while accepting it must bring
// the new one to the sessions and the server.
TEST_F(ConnectionCommands, PasswordInItsGracePeriodOffersTheChange)
{
    TSessionWindow* a = Window("A");
    const struct {
        int Warning;
        bool Change;
    } cases[] = {{28002, true}, {28011, true}, {28002, false}, {28011, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Warning);
        SCOPED_TRACE(c.Change);
        server->SetLogonError("SCOTT", c.Warning);
        // Captured by reference, which works because the dialog runs within the Logon call of the
        // same round. It also catches a logon that goes through without offering the change.
        bool shown = false;
        ui.OnDialog([&](QDialog* d) {
            shown = true;
            EXPECT_EQ(d->objectName(), "FrmChangeExpiredPassword");
            EXPECT_EQ(d->windowTitle(), "The password for scott@standin:logon has expired");
            EXPECT_TRUE(DM->OraSessionMain->Connected());   // the logon itself succeeded
            if (!c.Change) {
                QTest::mouseClick(d->findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
                return;
            }
            for (const char* name : {"EPassword", "EPassword2"})
                QTest::keyClicks(d->findChild<QLineEdit*>(name), "fresh");
            QTest::mouseClick(d->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
        });
        EXPECT_TRUE(Logon(4, "scott", "tiger"));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(DM->OraSessionMain->Connected());
        EXPECT_TRUE(a->OraSession1->Connected());
        // The main session, the window's session and the server have to agree. A session left with
        // the old password after a change would fail at its next connect.
        const QString password = c.Change ? "fresh" : "tiger";
        EXPECT_EQ(DM->OraSessionMain->Password(), password);
        EXPECT_EQ(a->OraSession1->Password(), password);
        EXPECT_EQ(server->Password("SCOTT"), password);
        EXPECT_EQ(FrmConnections->CurrentDBConnectionID, 4);
        EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - scott@standin:logon");
        EXPECT_TRUE(ui.Texts("errorwindow").isEmpty());
        if (c.Change) {
            // Changed back for the next case, which sets its warning again.
            DM->OraSessionMain->ChangePassword("tiger");
        }
        // An answer left over here would be used by the dialog of the next case and hide a missing
        // one there.
        EXPECT_EQ(ui.PendingAnswers(), 0);
    }
    // Without a warning the logon asks nothing.
    server->SetLogonError("SCOTT", 0);
    EXPECT_TRUE(Logon(4, "scott", "tiger"));
    // One dialog for each of the four cases, and none added by the last logon, for which the
    // warning was switched off.
    EXPECT_EQ(ui.Texts("dialog").size(), 4);
}

// Both the switch and the log off must stop before anything is disconnected, as the checks on
// user, sessions and ID show.
TEST_F(ConnectionCommands, NoSwitchOrLogOffWhileAWindowExecutes)
{
    TSessionWindow* a = Window("A");
    ASSERT_TRUE(Logon(0, "scott", "tiger"));
    // Variant 0 sets FCanBreak alone and variant 1 the execute status alone, so each of the two
    // signs has to be enough to block.
    for (int variant = 0; variant < 2; ++variant) {
        a->FCanBreak = variant == 0;
        a->ExecuteStatus = variant == 1 ? etExecuting : etNoExecute;
        // After its message the refusal is raised as EAbort, so it does not come back as the false
        // of a failed logon. Callers have to expect both.
        EXPECT_THROW(Logon(0, "hr", "hr"), rtl::EAbort);
        EXPECT_EQ(ui.Last().Text, "You cannot change connection while you have executing window");
        EXPECT_THROW(FrmMain->LogOffSessionActionExecute(), rtl::EAbort);
        EXPECT_EQ(ui.Last().Text, "You cannot disconnect while one or more windows are still executing");
        EXPECT_TRUE(DM->OraSessionMain->Connected());
        EXPECT_TRUE(a->OraSession1->Connected());
        EXPECT_EQ(DM->OraSessionMain->Username(), "scott");
        EXPECT_EQ(FrmConnections->CurrentDBConnectionID, 0);
    }
    // TearDown resets FCanBreak but not ExecuteStatus, so the window is put back to idle here.
    a->FCanBreak = false;
    a->ExecuteStatus = etNoExecute;
}

// An open transaction is settled before the sessions are switched: Cancel gives up the switch, No
// rolls back and Yes commits. Log off follows the same rule, and a preference can replace the
// question.
TEST_F(ConnectionCommands, OpenTransactionsFollowTheCloseRule)
{
    ASSERT_TRUE(Logon(0, "scott", "tiger"));
    DM->OraSessionMain->ExecSQL("create table scott.t (x number)");
    TSessionWindow* a = Window("Script 1");
    // The window was opened after the first logon and is not connected yet. This second logon
    // connects it.
    ASSERT_TRUE(Logon(0, "scott", "tiger"));
    // Rows is the number of committed rows another session finds afterwards: 0 when the switch was
    // cancelled or the insert rolled back, 1 when it was committed.
    struct {
        int Answer;
        bool Switched;
        int Rows;
    } cases[] = {{vcl::IDCANCEL, false, 0}, {vcl::IDNO, true, 0}, {vcl::IDYES, true, 1}};
    for (const auto& c : cases) {
        // Empties the table for good, so that the count of this round comes from its own insert
        // and not from a row committed earlier.
        a->OraSession1->ExecSQL("delete from scott.t");
        a->OraSession1->Commit();
        a->OraSession1->ExecSQL("insert into scott.t values (1)");
        ASSERT_TRUE(a->OraSession1->InTransaction());
        ui.Answer(c.Answer);
        EXPECT_EQ(Logon(0, "scott", "tiger"), c.Switched);
        EXPECT_EQ(ui.Last().Text, "Commit transaction of Script 1?");
        EXPECT_TRUE(a->OraSession1->Connected());
        if (!c.Switched) {
            EXPECT_TRUE(a->OraSession1->InTransaction());   // nothing was touched
            a->OraSession1->Rollback();
        }
        // A separate session, because the window's own one would also see what it has not
        // committed.
        dac::TOraSession check;
        check.SetUsername("scott");
        check.SetPassword("tiger");
        check.SetServer(kServer);
        // Setting x to itself changes no value but returns the number of rows found. For Yes that
        // is 1, the row inserted and committed in this round.
        EXPECT_EQ(check.ExecSQL("update scott.t set x = x"), c.Rows) << c.Answer;
        check.Rollback();
    }
    // Log off asks the same; Cancel keeps everything connected.
    a->OraSession1->ExecSQL("insert into scott.t values (3)");
    ui.Answer(vcl::IDCANCEL);
    EXPECT_THROW(FrmMain->LogOffSessionActionExecute(), rtl::EAbort);
    EXPECT_EQ(ui.Last().Text, "Commit transaction of Script 1?");
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_TRUE(a->OraSession1->InTransaction());
    ui.Answer(vcl::IDNO);
    FrmMain->LogOffSessionActionExecute();
    EXPECT_FALSE(a->OraSession1->Connected());
    // The log off has ended the window's session, which the preference part below needs again.
    ASSERT_TRUE(Logon(0, "scott", "tiger"));

    // The preference commits without a question.
    struct {
        int Choice;
        int Rows;
    } byPreference[] = {{1, 1}, {2, 0}};
    for (const auto& p : byPreference) {
        Prefs().Set(Pref::CBLogoffWithOpenTransaction, p.Choice);
        a->OraSession1->ExecSQL("delete from scott.t");
        a->OraSession1->Commit();
        a->OraSession1->ExecSQL("insert into scott.t values (2)");
        // Earlier rounds have left their messages in the list, so the size is compared with this
        // one and not with zero.
        const int asked = int(ui.Messages.size());
        EXPECT_TRUE(Logon(0, "scott", "tiger"));
        EXPECT_EQ(ui.Messages.size(), asked);
        // The window's own session is good enough for the check here: it has been connected anew
        // and sees committed rows.
        EXPECT_EQ(a->OraSession1->ExecSQL("update scott.t set x = x"), p.Rows) << p.Choice;
        a->OraSession1->Rollback();
    }
    Prefs().Set(Pref::CBLogoffWithOpenTransaction, 0);
}

// A window that cannot connect does not undo the main logon, nor does it keep the windows after it
// from connecting. The result is false all the same, so false does not mean that nobody is logged
// on.
TEST_F(ConnectionCommands, PartialReconnectCompletesTheMainLogon)
{
    TSessionWindow* a = Window("A");
    TSessionWindow* b = Window("B");
    TSessionWindow* c = Window("C");
    // This hook runs before the connect and throws, which makes session B fail while A and C, on
    // either side of it, use the same valid account.
    b->OraSession1->BeforeConnect = [](dac::TOraSession*) {
        throw rtl::EOraError(QStringLiteral("ORA-12519: TNS:no appropriate service handler found"));
    };
    EXPECT_FALSE(Logon(4, "scott", "tiger"));
    EXPECT_EQ(ui.Texts("errorwindow"), QStringList({"ORA-12519: TNS:no appropriate service handler found"}));
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_TRUE(a->OraSession1->Connected());
    EXPECT_FALSE(b->OraSession1->Connected());
    EXPECT_TRUE(c->OraSession1->Connected());
    // The ID and the caption follow the main session, so they are set in spite of the false
    // result.
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, 4);
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - scott@standin:logon");
    b->OraSession1->BeforeConnect = nullptr;
}

// The three windows point to one session. Connecting it once for each window would give 4 logons
// instead of 2.
TEST_F(ConnectionCommands, DualSessionIsConnectedOnceForThreeWindows)
{
    TSessionWindow* a = Window("A", DM->OraSessionDual);
    Window("B", DM->OraSessionDual);
    Window("C", DM->OraSessionDual);
    server->ClearLog();
    EXPECT_TRUE(Logon(0, "scott", "tiger"));
    EXPECT_TRUE(DM->OraSessionDual->Connected());
    EXPECT_EQ(a->OraSession1, DM->OraSessionDual);
    EXPECT_EQ(Logons(), 2);   // the main session and the shared one
}

// The word "as" may be missing and upper or lower case does not matter. A mode that is not known,
// such as "as Root", falls back to the normal one.
TEST_F(ConnectionCommands, ConnectModeFromEverySpelling)
{
    struct {
        const char* Text;
        dac::TConnectMode Mode;
    } cases[] = {{"as Normal", dac::cmNormal}, {"as SysDBA", dac::cmSysDBA}, {"AS SYSDBA", dac::cmSysDBA},
                 {"SysDBA", dac::cmSysDBA},     {"as sysoper", dac::cmSysOper}, {"SYSKM", dac::cmSysKM},
                 {"as Root", dac::cmNormal}};
    // The rounds follow one another on the same session. The last expects the normal mode right
    // after SYSKM, so a mode left over from the round before would be noticed.
    for (const auto& c : cases) {
        EXPECT_TRUE(Logon(0, "scott", "tiger", c.Text)) << c.Text;
        EXPECT_EQ(DM->OraSessionMain->ConnectMode(), c.Mode) << c.Text;
    }
}

// Log off clears what belongs to the session: the connections, the edition and the drop
// protection. The current ID stays, so the program still knows which saved row was used last.
TEST_F(ConnectionCommands, LogOffDisconnectsButKeepsTheCurrentConnection)
{
    const int id = SaveRow("scott", UFunc::CodePassw("tiger"), "as Normal", 1);
    TSessionWindow* a = Window("A");
    ASSERT_TRUE(Logon(id, "scott", "tiger"));
    // Brings in the protection of the current saved row, here 1, so that the 0 after the log off
    // shows a real reset.
    FrmMain->ActiveConnectionSettings.SetSettings();
    EXPECT_EQ(FrmMain->ActiveConnectionSettings.ProtDropCmd, 1);
    DM->SessionEdition = "E1";
    FrmMain->LogOffSessionAction->trigger();
    EXPECT_FALSE(DM->OraSessionMain->Connected());
    EXPECT_FALSE(a->OraSession1->Connected());
    EXPECT_TRUE(DM->SessionEdition.isEmpty());
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - Not logged on");
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, id);
    EXPECT_EQ(FrmMain->ActiveConnectionSettings.ProtDropCmd, 0);
}

TEST_F(ConnectionCommands, PlainLogonBox)
{
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Oracle Logon");
        EXPECT_FALSE(d->findChild<QLabel*>("Image1")->pixmap().isNull());   // the splash picture
        QTest::keyClicks(d->findChild<QLineEdit*>("EUsername"), "scott");
        QTest::keyClicks(d->findChild<QLineEdit*>("EPassword"), "tiger");
        d->findChild<QComboBox*>("CBDatabase")->setEditText(kServer);
        // Index 1 is the SysDBA entry, as the check of the connect mode after the logon confirms.
        d->findChild<QComboBox*>("CBConnectMode")->setCurrentIndex(1);
        QTest::mouseClick(d->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
    });
    FrmMain->ShowOldConnDialog();
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(DM->OraSessionMain->ConnectMode(), dac::cmSysDBA);
    // No row is saved in this test, and the value is not the 0 used for other logons without a
    // row: the logon box leaves this value of its own.
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, 2147483647);

    ui.AnswerDialog(vcl::mrCancel);
    FrmMain->ShowOldConnDialog();
    EXPECT_TRUE(DM->OraSessionMain->Connected());   // nothing happened
}

// The menu is built from the whole table even while the user has a filter on it. Both filling the
// menu and logging on from it must leave that filter, and filling it must leave the current row as
// well.
TEST_F(ConnectionCommands, ConnectionMenuListsEveryRowAndLogsOn)
{
    // The SysDBA mode and protection 2 differ from the defaults, so the checks after the click
    // prove that both were taken from the row.
    const int saved = SaveRow("scott", UFunc::CodePassw("tiger"), "as SysDBA", 2);
    const int prompt = SaveRow("hr", "");
    // Well-formed cipher text that does not decipher: asked for, never sent.
    const int damaged = SaveRow("scott", QString(43, u'A') + u'=');
    db::TMemTableEh* t = FrmConnections->MT_Connections;
    t->Append();
    t->FieldByName("username")->SetAsString("sys");
    t->FieldByName("ConnType")->SetAsInteger(1);
    t->FieldByName("Host")->SetAsString("db1");
    t->FieldByName("Port")->SetAsString("1521");
    t->FieldByName("ServiceName")->SetAsString("XE");
    // With 1 here the name XE counts as a SID, which is why the menu shows sys@db1:1521:sid=XE.
    t->FieldByName("SnOrSID")->SetAsInteger(1);
    t->Post();
    // The filter leaves one of the four rows visible. The menu still has to list four, and the row
    // of scott, now hidden, must still be found when its entry is clicked.
    t->SetFilter("username = 'hr'");
    t->SetFiltered(true);

    FrmMain->DropDowmMenuConnPopup();
    QStringList captions;
    for (QAction* a : FrmMain->DropDowmMenuConn->actions()) captions << a->text();
    EXPECT_EQ(captions, QStringList({"scott@standin:logon", "hr@standin:logon", "scott@standin:logon", "sys@db1:1521:sid=XE"}));
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName("username")->AsString(), "hr");

    // Entries are found by the ID in their data because two captions are the same. The search is
    // repeated at each use, so no action is held across a refill of the menu. The cast in the last
    // return gives both returns the same type, which the lambda needs.
    auto item = [&](int id) {
        for (QAction* a : FrmMain->DropDowmMenuConn->actions())
            if (a->data().toInt() == id) return a;
        return static_cast<QAction*>(nullptr);
    };
    item(saved)->trigger();
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(DM->OraSessionMain->ConnectMode(), dac::cmSysDBA);
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, saved);
    EXPECT_EQ(FrmMain->ActiveConnectionSettings.ProtDropCmd, 2);
    EXPECT_TRUE(t->Filtered());
    // The menu is opened again before the marks are read, since the logon has changed the current
    // connection since it was last filled.
    FrmMain->DropDowmMenuConnPopup();
    EXPECT_TRUE(item(saved)->isChecked());
    EXPECT_FALSE(item(prompt)->isChecked());

    // Without a stored password the prompt asks; Cancel changes nothing.
    ui.AnswerDialog(vcl::mrCancel);
    item(prompt)->trigger();
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, saved);
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("EUsername")->text(), "hr");
        QTest::keyClicks(d->findChild<QLineEdit*>("EPassword"), "hr");
        QTest::mouseClick(d->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
    });
    item(prompt)->trigger();
    EXPECT_EQ(DM->OraSessionMain->Username(), "hr");
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, prompt);

    // With the log emptied here, an empty log at the end proves that not even a refused attempt
    // went out with the damaged password.
    server->ClearLog();
    ui.AnswerDialog(vcl::mrCancel);
    item(damaged)->trigger();
    EXPECT_EQ(ui.Last().Kind, "dialog");
    EXPECT_TRUE(server->Log().isEmpty());
}

// The timer pings to keep sessions in use, so a broken one must neither raise an error nor show a
// message, and must not stop the pings of the others.
TEST_F(ConnectionCommands, PingsIgnoreFailures)
{
    TSessionWindow* own = Window("A");
    Window("B", DM->OraSessionDual);
    Window("C", DM->OraSessionDual);
    FrmMain->TimerReconnectTimer();   // not logged on: nothing
    ASSERT_TRUE(Logon(0, "scott", "tiger"));
    // Removes the entries of the logon. The failing pings are logged too, and so they can still be
    // counted.
    server->ClearLog();
    server->SetPingFails(3113);
    EXPECT_NO_THROW(FrmMain->TimerReconnectTimer());
    int pings = 0;
    for (const auto& e : server->Log()) pings += e.Kind == QStringLiteral("ping");
    EXPECT_EQ(pings, 4);   // main, the own session, the dual session once per window
    EXPECT_TRUE(ui.Messages.isEmpty());
    (void)own;
}

// Level 0 and below allow the drop, 1 refuses with a message, 2 leaves it to the user, and a
// higher level such as 7 refuses without a word.
TEST_F(ConnectionCommands, DropProtection)
{
    struct {
        int Level;
        int Answer;   // 0: no question
        bool Allowed;
        QString Shown;
    } cases[] = {
        {0, 0, true, ""},
        {-3, 0, true, ""},
        {1, 0, false, "It was protection level set for Drop command execution for this connection."},
        {2, vcl::IDYES, true, "It was protection level set for Drop command execution for this connection.\r\nDo you really want to execute Drop command?"},
        {2, vcl::IDNO, false, "It was protection level set for Drop command execution for this connection.\r\nDo you really want to execute Drop command?"},
        {7, 0, false, ""},
    };
    for (const auto& c : cases) {
        ui.Messages.clear();
        FrmMain->ActiveConnectionSettings.ProtDropCmd = c.Level;
        // An answer is prepared only where a question is expected; one that is not used would be
        // waiting for a later case.
        if (c.Answer) ui.Answer(c.Answer);
        EXPECT_EQ(UFrmMain::CheckDropObjPermission(), c.Allowed) << c.Level;
        // With no message an empty QString stands in for the text. It compares equal to the "" in
        // the table, although one is null and the other is not.
        EXPECT_EQ(ui.Messages.isEmpty() ? QString() : ui.Last().Text, c.Shown) << c.Level;
    }
}

// When the connection dialog is visible, ORA-01005 also triggers its edit action so that the
// password can be filled in. With the dialog hidden the error alone is shown.
TEST_F(ConnectionCommands, NullPasswordOfASavedRowOpensItsEditing)
{
    SaveRow("scott", "");
    // Counts how often the edit action is triggered. It must still be 1 after the second logon,
    // which is made with the dialog hidden.
    QSignalSpy edit(FrmConnections->miEdit1, &QAction::triggered);
    FrmConnections->show();
    FrmConnections->ClearAllFields();
    EXPECT_FALSE(Logon(1, "scott", ""));
    EXPECT_EQ(edit.count(), 1);
    ASSERT_EQ(ui.Texts("errorwindow").size(), 1);
    EXPECT_TRUE(ui.Texts("errorwindow").at(0).startsWith("ORA-01005"));
    FrmConnections->hide();

    // Not from the dialog: no editing.
    EXPECT_FALSE(Logon(1, "scott", ""));
    EXPECT_EQ(edit.count(), 1);
}

TEST_F(ConnectionCommands, MissingClientLibraryIsReportedWithWhereItWasSought)
{
    // A TNS alias needs the Oracle client library, which this machine lacks.
    const dac::TOraClientSearch search = dac::FindOraClientLibrary(dac::TOraEnvironment::FromProcess());
    // With a client installed the logon would take another road and end in a different error, so
    // the test is skipped there.
    if (search.Found()) GTEST_SKIP() << "an Oracle client is installed";
    // ORCL lacks the standin: prefix of the other logons and so goes to the client library.
    EXPECT_FALSE(FrmMain->ReconnectDatabase(0, "scott", "tiger", "ORCL", "as Normal", false));
    ASSERT_EQ(ui.Texts("errorwindow").size(), 1);
    const QString shown = ui.Texts("errorwindow").at(0);
    EXPECT_TRUE(shown.contains("libclntsh.so")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\"standin\"")) << shown.toStdString();
    EXPECT_FALSE(DM->OraSessionMain->Connected());
}

// Checks how a library's bitness is read from its file and how the search for a client uses it, on
// small files made here, so that no Oracle client is needed.
TEST_F(ConnectionCommands, ClientLibraryCheckOnPreparedFiles)
{
    QTemporaryDir dir;
    auto write = [&](const QString& folder, const QString& name, const QByteArray& bytes) {
        QDir().mkpath(dir.filePath(folder));
        QFile f(dir.filePath(folder + "/" + name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The padding brings the 7 bytes of the ELF cases to 67, more than the 64 bytes of a full
        // 64-bit ELF header, so the file is not turned down for being short.
        f.write(bytes + QByteArray(60, '\0'));
        return f.fileName();
    };
    // The byte after the ELF mark gives the class, 2 for 64 bits and 1 for 32. The literal is
    // split because the E would otherwise be read as another hex digit of \x7f.
    const QByteArray elf64("\x7f" "ELF\x02\x01\x01", 7), elf32("\x7f" "ELF\x01\x01\x01", 7);
    struct {
        const char* Name;
        QByteArray Bytes;
        int Type;
        bool Only32;
    } cases[] = {
        {"c64", elf64, 64, false},
        {"c32", elf32, 32, true},
        {"text", QByteArray("not a library"), 0, false},
        {"none", QByteArray(), 0, false},
    };
    for (const auto& c : cases) {
        const QString folder = QString::fromLatin1(c.Name);
        // For the "none" case this path stays without a file. A missing library and one that is
        // not ELF both give type 0.
        QString file = dir.filePath(folder + "/libclntsh.so");
        if (!c.Bytes.isEmpty()) file = write(folder, "libclntsh.so", c.Bytes);
        else QDir().mkpath(dir.filePath(folder));
        EXPECT_EQ(UFrmMain::GetLibType(file), c.Type) << c.Name;
        dac::TOraEnvironment env;
        // The oratab file named here does not exist, so the prepared folder is the one place given
        // to the search.
        env.OratabFile = dir.filePath("no-oratab");
        env.ClientFolders = {dir.filePath(folder)};
        EXPECT_EQ(UFrmMain::DontHave64AndExists32OracleClient(env), c.Only32) << c.Name;
    }
}
