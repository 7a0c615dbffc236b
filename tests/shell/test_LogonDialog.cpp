// The logon dialog against the stand-in: the typed connection string, Connect
// from the typed fields and from a saved row, Choose, Test, and a newcomer's
// first logon from the dialog and from the command line.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "LogonDialogFixture.h"
#include "ShellFixture.h"
#include "core/UDM.h"
#include "core/UFrmConnList.h"
#include "core/UFrmConnections.h"
#include "core/UFunc.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "support/ScriptedUI.h"
#include "support/PreferenceValues.h"

using dac::standin::TStandinServer;
using logontest::kServer;
using logontest::LogonDialog;

namespace {

// Calls the static parser directly, so no dialog, session or server takes part. Changed and the
// mode index are compared in every row; the separate parts are compared only in the rows that
// expect a change.
TEST(LogonDialogParser, ReadsTheConnectionStringTypedAsUserName)
{
    // Password or Database nullptr: the text gives none.
    struct Case {
        const char* Text;
        // Passed on as the second argument. When true, the database part is also split into host,
        // port and service, so "db1:1522/XE" is expected both whole and as "db1", "1522" and "XE".
        bool Direct;
        // True once the text holds a separator outside closed quotes. "scott" has none, and in
        // "\"sc@tt\"" the only "@" is quoted, so both leave the user name field as typed.
        bool Changed;
        // An empty string differs from nullptr: the separator was there with nothing behind it.
        // "scott/@" therefore expects an empty password and an empty database, while "@" expects
        // no password at all because there is no slash.
        const char *User, *Password, *Database, *Host, *Port, *Service;
        // Index of the mode: 0 without a suffix or with an unknown one, 1 for sysdba, 2 for
        // sysoper, whatever the letter case or extra blanks. It counts even where Changed is
        // false, as in "scott as sysdba".
        int Mode;
    } cases[] = {
        {"scott/tiger@orcl", false, true, "scott", "tiger", "orcl", "", "", "", 0},
        {"scott/tiger@orcl as sysdba", false, true, "scott", "tiger", "orcl", "", "", "", 1},
        {"scott/tiger@orcl  AS SYSOPER ", false, true, "scott", "tiger", "orcl", "", "", "", 2},
        {"scott/tiger@orcl as whatever", false, true, "scott", "tiger", "orcl", "", "", "", 0},
        {"scott/tiger as sysdba", false, true, "scott", "tiger", nullptr, "", "", "", 1},
        {"scott/tiger", false, true, "scott", "tiger", nullptr, "", "", "", 0},
        {"scott@orcl", false, true, "scott", nullptr, "orcl", "", "", "", 0},
        {"scott", false, false, "", "", "", "", "", "", 0},
        {"scott as sysdba", false, false, "", "", "", "", "", "", 1},
        {"scott/tiger@db@x", false, true, "scott", "tiger", "db@x", "", "", "", 0},
        {"sc@tt/tiger@orcl", false, true, "sc@tt", "tiger", "orcl", "", "", "", 0},
        // quoted user names
        {"\"Scott\"/tiger@orcl", false, true, "\"Scott\"", "tiger", "orcl", "", "", "", 0},
        {"\"sc/ott\"/tiger@orcl", false, true, "\"sc/ott\"", "tiger", "orcl", "", "", "", 0},
        {"\"sc@tt\"@orcl", false, true, "\"sc@tt\"", nullptr, "orcl", "", "", "", 0},
        {"\"sc@tt\"", false, false, "", "", "", "", "", "", 0},
        {"\"sc@tt\" as sysdba", false, false, "", "", "", "", "", "", 1},
        // quoted passwords holding "@", "/" or a blank
        {"scott/\"ti@ger\"@orcl", false, true, "scott", "\"ti@ger\"", "orcl", "", "", "", 0},
        {"scott/\"ti/g@r\"@orcl", false, true, "scott", "\"ti/g@r\"", "orcl", "", "", "", 0},
        {"scott/\"pa ss\"@orcl as sysdba", false, true, "scott", "\"pa ss\"", "orcl", "", "", "", 1},
        {"scott/ti/ger@orcl", false, true, "scott", "ti/ger", "orcl", "", "", "", 0},
        // a quote that is never closed quotes nothing
        {"\"@orcl", false, true, "\"", nullptr, "orcl", "", "", "", 0},
        {"scott\"@orcl", false, true, "scott\"", nullptr, "orcl", "", "", "", 0},
        {"scott/ti\"ger@orcl", false, true, "scott", "ti\"ger", "orcl", "", "", "", 0},
        {"scott/\"ti@ger\"x\"@orcl", false, true, "scott", "\"ti@ger\"x\"", "orcl", "", "", "", 0},
        // empty parts
        {"/@orcl", false, true, "", "", "orcl", "", "", "", 0},
        {"scott/@", false, true, "scott", "", "", "", "", "", 0},
        {"scott/tiger@", false, true, "scott", "tiger", "", "", "", "", 0},
        {"@", false, true, "", nullptr, "", "", "", "", 0},
        {"/", false, true, "", "", nullptr, "", "", "", 0},
        // the direct page
        {"sys/pw@db1:1522/XE as sysdba", true, true, "sys", "pw", "db1:1522/XE", "db1", "1522", "XE", 1},
        {"sys/pw@db1:XE", true, true, "sys", "pw", "db1:XE", "db1", "", "XE", 0},
        {"sys/pw@XE", true, true, "sys", "pw", "XE", "", "", "XE", 0},
        {"sys/\"p@w\"@db1:1522/XE", true, true, "sys", "\"p@w\"", "db1:1522/XE", "db1", "1522", "XE", 0},
    };
    for (const Case& c : cases) {
        // Adds the typed text to every failure message of this pass; without it a failing row
        // could not be told from the others, since they share the same check lines.
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        const auto r = UFrmConnections::ParseConnectionString(text, c.Direct);
        EXPECT_EQ(r.Changed, c.Changed);
        EXPECT_EQ(r.ModeIndex, c.Mode);
        // In the unchanged rows the part columns are mere fillers, so comparing them would state
        // something about the result that the table does not mean.
        if (!c.Changed) continue;
        EXPECT_EQ(r.Username, c.User);
        EXPECT_EQ(r.HasPassword, c.Password != nullptr);
        // A missing password must come back as an empty string and not only with its flag unset,
        // so nullptr is mapped to "" here; the database below is handled alike.
        EXPECT_EQ(r.Password, c.Password ? c.Password : "");
        // PasswordStart counts in the text as typed, before anything is cut off. For
        // "scott/tiger@orcl" it has to be 6, as mid(6, 5) gives "tiger"; for a quoted password it
        // points at the opening quote, since the quotes are kept.
        if (c.Password) { EXPECT_EQ(text.mid(r.PasswordStart, r.Password.size()), r.Password); }
        EXPECT_EQ(r.HasDatabase, c.Database != nullptr);
        EXPECT_EQ(r.Database, c.Database ? c.Database : "");
        // Host, port and service matter on the direct page only. "db1:XE" expects an empty port,
        // and a bare "XE" is taken as the service with no host.
        if (c.Direct) {
            EXPECT_EQ(r.Host, c.Host);
            EXPECT_EQ(r.Port, c.Port);
            EXPECT_EQ(r.ServiceName, c.Service);
        }
    }
}

// Follows one logon through the whole form: the typed text is split, the main session opens, the
// window title changes and a row is added to the saved connections. A second logon then has to
// find that row again.
TEST_F(LogonDialog, TypedConnectionStringConnectsAndSavesTheRow)
{
    // Registered before ShowLogonDialog because the handler runs inside that call, while the
    // dialog is open; the call returns only afterwards.
    ui.OnDialog([](QDialog* d) {
        EXPECT_EQ(d, FrmConnections);
        // Real key events are sent to widgets found by object name, so the dialog reacts as it
        // does to a user; renaming a widget makes findChild return null here.
        QTest::keyClicks(d->findChild<QLineEdit*>("EUsername"), "scott/tiger@" + kServer);
        QTest::mouseClick(d->findChild<QPushButton*>("bConnect"), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());   // connected: the dialog closed itself
    });
    FrmConnections->ShowLogonDialog();
    ASSERT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - scott@" + kServer);
    // The field held the whole connection string before. After the logon just the user name is
    // left in it, so the password no longer stands there in plain view.
    EXPECT_EQ(FrmConnections->EUsername->text(), "scott");
    EXPECT_EQ(FrmConnections->MT_Connections->RecordCount(), 1);
    EXPECT_EQ(Field("username"), "scott");
    EXPECT_EQ(Field("database"), kServer);
    EXPECT_EQ(Field("mode"), "as Normal");
    // The row holds the coded form of the password, so it has to be decoded before it can be
    // compared with what was typed.
    EXPECT_EQ(UFunc::DecodePassw(Field("password")), "tiger");
    EXPECT_FALSE(FrmConnections->MT_Connections->FieldByName("LastConnection")->IsNull());
    // The form remembers which row the open session belongs to; the later steps that touch the
    // active connection depend on this ID matching the row.
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, FrmConnections->MT_Connections->FieldByName("ID")->AsInteger());
    // The same logon again updates its row instead of adding one.
    ui.OnDialog([](QDialog* d) {
        // The user name is in capitals this time. The count staying at 1 shows that the search for
        // an existing row ignores letter case in the name.
        d->findChild<QLineEdit*>("EUsername")->setText("SCOTT/tiger@" + kServer);
        // Return in the user name field takes the place of the click on Connect.
        QTest::keyClick(d->findChild<QLineEdit*>("EUsername"), Qt::Key_Return);
    });
    FrmConnections->ShowLogonDialog();
    EXPECT_EQ(FrmConnections->MT_Connections->RecordCount(), 1);
    EXPECT_TRUE(ui.Texts("errorwindow").isEmpty()) << ui.Texts("errorwindow").join('|').toStdString();
}

TEST_F(LogonDialog, AWrongPasswordKeepsTheDialogOpenAndSavesNothing)
{
    // The visibility has to be checked inside the handler: once ShowLogonDialog has returned, the
    // dialog is closed whatever the logon did.
    ui.OnDialog([](QDialog* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("EUsername"), "scott/lion@" + kServer);
        QTest::mouseClick(d->findChild<QPushButton*>("bConnect"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
    });
    FrmConnections->ShowLogonDialog();
    EXPECT_FALSE(DM->OraSessionMain->Connected());
    // The row is stored after the server has accepted the logon, so a refused password leaves no
    // trace in the table.
    EXPECT_TRUE(FrmConnections->MT_Connections->IsEmpty());
    // An ASSERT, because last() in the next line must not be called on an empty list.
    ASSERT_FALSE(ui.Texts("errorwindow").isEmpty());
    EXPECT_TRUE(ui.Texts("errorwindow").last().contains("ORA-01017"));
}

TEST_F(LogonDialog, UntickedSaveLogsOnWithoutARow)
{
    FrmConnections->CreateLogonPages();   // the typed logon's fields, as the dialog's show makes them
    // Without the tick the logon itself goes through as usual; just the storing of the row is left
    // out.
    FrmConnections->CBSaveRec->setChecked(false);
    FrmConnections->EUsername->setText("scott");
    FrmConnections->EPassword->setText("tiger");
    FrmConnections->CBDataBaseList->setCurrentText(kServer);
    FrmConnections->bConnect->click();
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_TRUE(FrmConnections->MT_Connections->IsEmpty());
    // Goes further than the empty table above: not even a file without rows may have been written.
    EXPECT_FALSE(QFile::exists(TSavedConnections::GetXMLFileName()));
}

// The three typed fields stay empty, which is what makes Connect fall back to the current row of
// the table.
TEST_F(LogonDialog, EmptyFieldsConnectWithTheSelectedRow)
{
    db::TMemTableEh* t = FrmConnections->MT_Connections;
    // The row is written straight into the table, without the edit panel. After Post it is the
    // current row, and so the one that Connect uses.
    t->Append();
    t->FieldByName("username")->SetAsString("scott");
    // The password goes in coded, because the logon decodes what it finds in the row; plain text
    // here would not reach the server as "tiger".
    t->FieldByName("password")->SetAsString(UFunc::CodePassw("tiger"));
    t->FieldByName("database")->SetAsString(kServer);
    t->FieldByName("mode")->SetAsString("as Normal");
    t->FieldByName("ConnType")->SetAsInteger(0);
    t->FieldByName("ProtectDropCommand")->SetAsInteger(2);
    t->Post();
    FrmConnections->SaveMT();
    // The test never sets the ID, so it is read back after the row has been posted and saved, to
    // be compared with the form's current connection below.
    const int id = t->FieldByName("ID")->AsInteger();
    FrmConnections->bConnect->click();
    ASSERT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(FrmConnections->CurrentDBConnectionID, id);
    // The protection level travels from the row to the main window's active settings as part of
    // the logon.
    EXPECT_EQ(FrmMain->ActiveConnectionSettings.ProtDropCmd, 2);
}

TEST_F(LogonDialog, ChooseModePicksWithoutLoggingOn)
{
    // In this mode the same button checks the input, saves the row and closes the form with
    // Accepted, but does not open the main session.
    FrmConnections->SetChooseType(ctChoose);
    EXPECT_EQ(FrmConnections->bConnect->text(), "Choose");
    FrmConnections->EUsername->setText("scott");
    // "scott" alone holds no slash and the password field is empty, so the choice is refused
    // before anything is saved.
    FrmConnections->bConnect->click();
    // Comparing the whole list also checks that exactly one message came up.
    EXPECT_EQ(ui.Texts("errorwindow"), QStringList{"Password is empty"});
    FrmConnections->EUsername->setText("scott/tiger@" + kServer);
    FrmConnections->bConnect->click();
    EXPECT_FALSE(DM->OraSessionMain->Connected());
    EXPECT_EQ(FrmConnections->result(), int(QDialog::Accepted));
    EXPECT_EQ(FrmConnections->MT_Connections->RecordCount(), 1);
    EXPECT_EQ(Field("username"), "scott");
    // Puts the form back into connect mode for whatever uses it next.
    FrmConnections->SetChooseType(ctConnect);
}

TEST_F(LogonDialog, TestReportsTheTypedLogonAndLeavesTheBackgroundSessionDisconnected)
{
    FrmConnections->EUsername->setText("scott/tiger@" + kServer);
    // The test uses the background session, so the main session stays closed even when the answer
    // is a success.
    FrmConnections->TestConnect(false);
    EXPECT_EQ(ui.Texts("information"), QStringList{"scott@" + kServer + "\nSuccessfully connected!"});
    // Replacing the password alone is enough: the first test has already split the typed string
    // into the fields. Had the user name field kept "scott/tiger@...", the old password would be
    // read from it again and the test would succeed.
    FrmConnections->EPassword->setText("lion");
    FrmConnections->TestConnect(false);
    ASSERT_EQ(ui.Texts("errorwindow").size(), 1);
    // Just the beginning is compared, as the server's own wording after the error number does not
    // matter here.
    EXPECT_TRUE(ui.Texts("errorwindow")[0].startsWith("scott@" + kServer + "\nORA-01017"));
    EXPECT_FALSE(DM->OraSessionMainDop->Connected());
    EXPECT_FALSE(DM->OraSessionMain->Connected());
}

namespace {
// Notes at every message whether the background session's lock is free.
class TLockProbeUI : public testsupport::TScriptedUI {
public:
    // One entry for each message box or dialog, in the order they came up; true means the lock
    // could be taken at that moment.
    QList<bool> LockFree;
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        // The probe comes first, before the scripted answer is given, so it sees the lock as it is
        // when the message would appear.
        Probe();
        return TScriptedUI::MessageBox(text, caption, flags);
    }
    int ExecDialog(QDialog* dialog) override
    {
        Probe();
        return TScriptedUI::ExecDialog(dialog);
    }

private:
    // Takes the lock without waiting, so a lock held elsewhere is recorded as false instead of
    // hanging the test.
    void Probe()
    {
        const bool free = DM->DopSessionLock().tryLock();
        // Released at once, but only if it was obtained: unlocking a lock that was not taken here
        // would disturb its real holder.
        if (free) DM->DopSessionLock().unlock();
        LockFree << free;
    }
};
} // namespace

// A message stays open until the user answers it. If the lock were still held meanwhile,
// everything else waiting for the background session would wait for the user too.
TEST_F(LogonDialog, TestShowsItsMessageAfterLettingGoOfTheBackgroundSession)
{
    // Created after the fixture's own scripted UI, it is the one that receives the messages from
    // here on, which is why the texts are read from it.
    TLockProbeUI probe;
    FrmConnections->EUsername->setText("scott/tiger@" + kServer);
    FrmConnections->TestConnect(false);
    FrmConnections->EPassword->setText("lion");
    FrmConnections->TestConnect(false);
    EXPECT_EQ(probe.Texts("information").size(), 1);
    EXPECT_EQ(probe.Texts("errorwindow").size(), 1);
    // The list must match in length as well: one success and one refusal make two messages, each
    // met with the lock free.
    EXPECT_EQ(probe.LockFree, (QList<bool>{true, true}));
    // The tested password is not left on the background session.
    EXPECT_TRUE(DM->OraSessionMainDop->Password().isEmpty());
}

// Sends each text the way the command line does. Quotes round the whole value are dropped, and an
// unknown mode is passed over, as in the first two rows, which both log on as scott.
TEST_F(LogonDialog, ConnectParameterReadsQuotesAndForgetsThePassword)
{
    const struct {
        const char* Connect;
        // User and password are compared only in the rows that expect a connection; in the refused
        // rows they merely show how the text reads.
        const char* User;
        const char* Password;
        bool Connected;
    } cases[] = {
        {"\"scott/tiger@standin:dialog\"", "scott", "tiger", true},
        {"scott/tiger@standin:dialog as whatever", "scott", "tiger", true},
        {"\"@standin:dialog", "", "", false},
        {"scott\"@standin:dialog", "scott\"", "", false},
        {"scott/ti\"ger@standin:dialog", "scott", "ti\"ger", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Connect);
        // A refused logon leaves an open session open, so without this the success of an earlier
        // row would make Connected() true in the refused rows.
        DM->OraSessionMain->Disconnect();
        // Values left in the fields by the row before could otherwise fill the parts that this
        // row's text does not give.
        FrmConnections->ClearAllFields();
        // Taken after the disconnect and before the logon, so it is the state that a refusal has
        // to preserve.
        const QString userBefore = DM->OraSessionMain->Username();
        CmdLineParams.Connect = QString::fromUtf8(c.Connect);
        CmdLineParams.ExecuteConnectParam();
        EXPECT_EQ(DM->OraSessionMain->Connected(), c.Connected);
        if (c.Connected) {
            EXPECT_EQ(DM->OraSessionMain->Username(), c.User);
            EXPECT_EQ(DM->OraSessionMain->Password(), c.Password);
            // The rows spell the server out as "standin:dialog", so they have to be changed
            // together with kServer if that ever gets another value.
            EXPECT_EQ(DM->OraSessionMain->Server(), kServer);
        } else {
            // A refused logon leaves the main session as it was; what was sent is
            // told by the refusal (the parser's own cases check every part).
            EXPECT_EQ(DM->OraSessionMain->Username(), userBefore);
        }
        // The parameter holds the password in plain text, so it has to be emptied after use, on
        // refusal as well as on success.
        EXPECT_TRUE(CmdLineParams.Connect.isEmpty());
        EXPECT_TRUE(FrmConnections->EPassword->text().isEmpty());
    }
}

// The two pages each have a mode list of their own, and a change in either must reach the other,
// or the mode would depend on the page in view.
TEST_F(LogonDialog, BothModeListsStayInStepForEveryMode)
{
    FrmConnections->CreateLogonPages();   // the typed logon's fields, as the dialog's show makes them
    ASSERT_EQ(FrmConnections->CBConnectMode->count(), 7);
    ASSERT_EQ(FrmConnections->CBConnectMode2->count(), 7);
    for (int i = 0; i < 7; ++i) {
        FrmConnections->CBConnectMode->setCurrentIndex(i);
        EXPECT_EQ(FrmConnections->CBConnectMode2->currentIndex(), i);
        // The second list moves by 3, wrapping at 7, so for i = 5 it goes to 1. That never equals
        // i, so each step is a real change; a combo box does not report setting the index it
        // already has.
        FrmConnections->CBConnectMode2->setCurrentIndex((i + 3) % 7);
        EXPECT_EQ(FrmConnections->CBConnectMode->currentIndex(), (i + 3) % 7);
    }
}

TEST_F(LogonDialog, TheAliasListOffersTheStandinLast)
{
    FrmConnections->CreateLogonPages();   // the typed logon's fields, as the dialog's show makes them
    QComboBox* list = FrmConnections->CBDataBaseList;
    // Guards the index below, which would be -1 for an empty list.
    ASSERT_GT(list->count(), 0);
    EXPECT_EQ(list->itemText(list->count() - 1), "standin");
}

TEST_F(LogonDialog, EditPanelSavesCloneGetsItsOwnKeyDeleteAsks)
{
    // Shown without a modal loop, so the test can work the buttons one after the other itself.
    FrmConnections->show();
    FrmConnections->TBNewConnectionClick();
    EXPECT_TRUE(FrmConnections->SBConnAddProps->isVisible());
    // The edit panel takes the place of the grid: opening it hides the grid.
    EXPECT_FALSE(FrmConnections->DBGridConnections->isVisible());
    FrmConnections->EUsername->setText("scott");
    FrmConnections->EPassword->setText("tiger");
    FrmConnections->CBDataBaseList->setCurrentText(kServer);
    FrmConnections->CBType->setCurrentText("Nightly");
    FrmConnections->EConnectionNote->setText("the night run");
    FrmConnections->CBProtectDropCmd->setCurrentIndex(2);
    FrmConnections->BtnConnSave->click();
    EXPECT_FALSE(FrmConnections->SBConnAddProps->isVisible());
    db::TMemTableEh* t = FrmConnections->MT_Connections;
    ASSERT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(Field("type"), "Nightly");
    EXPECT_EQ(Field("note"), "the night run");
    EXPECT_EQ(t->FieldByName("ProtectDropCommand")->AsInteger(), 2);
    // Kept to tell the row from its clone, and to check at the end that the deletion removed the
    // clone and not this one.
    const int first = t->FieldByName("ID")->AsInteger();
    // "Nightly" was not in the list; saving the row adds it at the end, so with the standard types
    // at 0 to 2 it stands at 3.
    EXPECT_EQ(FrmConnections->CBType->findText("Nightly"), 3);   // after the three standard types

    // Logged on with the row, a changed protection level applies at once.
    FrmConnections->ClearAllFields();
    // With the fields cleared, the logon takes the saved row, and its protection level 2 arrives
    // in the active settings.
    FrmConnections->bConnect->click();
    ASSERT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(FrmMain->ActiveConnectionSettings.ProtDropCmd, 2);
    // The successful logon has closed the form, so it is shown again before the editor is used.
    FrmConnections->show();
    FrmConnections->TBEditConnectionClick();
    EXPECT_EQ(FrmConnections->EPassword->text(), "tiger");
    EXPECT_EQ(FrmConnections->CBProtectDropCmd->currentIndex(), 2);
    FrmConnections->CBProtectDropCmd->setCurrentIndex(1);
    FrmConnections->BtnConnSave->click();
    // The saved row is the one the session was opened with, so the level drops from 2 to 1 without
    // a new logon.
    EXPECT_EQ(FrmMain->ActiveConnectionSettings.ProtDropCmd, 1);
    EXPECT_EQ(t->RecordCount(), 1);

    FrmConnections->miClone->trigger();
    // The clone is already stored when the editor is cancelled, so Cancel does not take it back
    // and the table holds two rows.
    FrmConnections->BtnConnCancel->click();
    ASSERT_EQ(t->RecordCount(), 2);
    EXPECT_NE(t->FieldByName("ID")->AsInteger(), first);
    EXPECT_EQ(Field("username"), "scott");
    // The source row has a logon time by now, but the clone has never been used to log on, so its
    // time has to be empty.
    EXPECT_TRUE(t->FieldByName("LastConnection")->IsNull());

    // Answers are queued ahead of the call, because the question is put and answered inside it.
    ui.Answer(vcl::IDNO);
    FrmConnections->TBDelConnectionClick();
    EXPECT_EQ(t->RecordCount(), 2);
    ui.Answer(vcl::IDYES);
    // The current row is the clone, so that is the one deleted; the ID check after the reload
    // confirms it.
    FrmConnections->TBDelConnectionClick();
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(ui.Texts("question").size(), 2);
    // What was saved is in the file.
    FrmConnections->LoadMT();
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), first);
    FrmConnections->hide();
}

// A newcomer with an empty settings folder logs on to the stand-in's file.
class NewcomerLogon : public shelltest::TShellFixture {
protected:
    // Does not start the shell. The driver, the database file and the empty settings have to be in
    // place first, because a connect parameter logs on during Start.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dac::standin::RegisterStandinDriver();
        TStandinServer::SetDefaultDatabaseFile(QDir(dir.path()).filePath("standin.db"));
        QFile::remove(TSavedConnections::GetXMLFileName());
    }
    void TearDown() override
    {
        // DM can still be null if the test ended before Start. The sessions are closed first,
        // while the shell and the server they talk to still exist.
        if (DM)
            for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) s->Disconnect();
        shelltest::TShellFixture::TearDown();
        // Comes after the shell is gone, so nothing can use the file any more; then the default
        // path is reset, as it would otherwise point into a folder about to be deleted.
        TStandinServer::CloseFileServer();
        TStandinServer::SetDefaultDatabaseFile(QString());
        QFile::remove(TSavedConnections::GetXMLFileName());
    }
    // A member rather than a local of SetUp: the folder is removed when the fixture is destroyed,
    // which is after TearDown has closed the file in it.
    QTemporaryDir dir;
    testsupport::TScriptedUI ui;
};

TEST_F(NewcomerLogon, FromTheCommandLine)
{
    Start({QStringLiteral("nosplash"), QStringLiteral("connect=scott/tiger@standin")});
    // On failure the messages collected by the scripted UI are printed, as they hold the reason
    // for the refusal.
    ASSERT_TRUE(DM->OraSessionMain->Connected()) << ui.Texts().join('|').toStdString();
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - scott@standin");
    EXPECT_EQ(FrmConnections->MT_Connections->RecordCount(), 1);
    EXPECT_EQ(FrmConnections->MT_Connections->FieldByName("database")->AsString(), "standin");
}

TEST_F(NewcomerLogon, FromTheDialogThenAWrongPasswordIsRefused)
{
    Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
    testsupport::DescribeUserObjects(false);
    FrmConnections->EUsername->setText("adams");
    FrmConnections->EPassword->setText("secret");
    FrmConnections->CreateLogonPages();   // the typed logon's fields, as the dialog's show makes them
    // The list belongs to the pages made just above, so it is set after them, while the user name
    // and password can be filled in earlier.
    FrmConnections->CBDataBaseList->setCurrentText("standin");
    FrmConnections->bConnect->click();
    ASSERT_TRUE(DM->OraSessionMain->Connected()) << ui.Texts().join('|').toStdString();
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - adams@standin");
    // A typed string replaces all the field values at once, here while the first session is still
    // open.
    FrmConnections->EUsername->setText("adams/wrong@standin");
    FrmConnections->bConnect->click();
    ASSERT_FALSE(ui.Texts("errorwindow").isEmpty());
    EXPECT_TRUE(ui.Texts("errorwindow").last().contains("ORA-01017"));
    // The refused logon leaves the working one as it was.
    EXPECT_TRUE(DM->OraSessionMain->Connected());
    EXPECT_EQ(FrmMain->windowTitle(), "Kestrin for Oracle - adams@standin");
}

} // namespace

namespace {

TEST_F(LogonDialog, ConnectionPanelListsMarksSearchesAndLogsOn)
{
    db::TMemTableEh* t = FrmConnections->MT_Connections;
    // The apostrophe is there for the search below, which has to cope with a quote character in
    // its text.
    for (const char* user : {"scott", "o'hara"}) {
        t->Append();
        t->FieldByName("username")->SetAsString(user);
        t->FieldByName("password")->SetAsString(UFunc::CodePassw("tiger"));
        t->FieldByName("database")->SetAsString(kServer);
        t->FieldByName("mode")->SetAsString("as Normal");
        t->FieldByName("ConnType")->SetAsInteger(0);
        t->Post();
    }
    // The panel has a table of its own, filled from the saved connections, so the rows are saved
    // before it is shown.
    FrmConnections->SaveMT();
    FrmConnList->show();
    db::TMemTableEh* list = FrmConnList->MT_Connections;
    ASSERT_EQ(list->RecordCount(), 2);
    QTest::keyClicks(FrmConnList->ESearch, "o'h");
    // The search box turns the text into capitals, yet "O'H" still finds "o'hara", so the
    // comparison ignores letter case.
    EXPECT_EQ(FrmConnList->ESearch->text(), "O'H");
    ASSERT_EQ(list->RecordCount(), 1);
    EXPECT_EQ(list->FieldByName("DBAndDirect")->AsString(), "o'hara@" + kServer);
    FrmConnList->ESearch->clear();
    ASSERT_EQ(list->RecordCount(), 2);
    // An edited row shows its new values.
    t->Locate("username", "o'hara");
    t->Edit();
    t->FieldByName("username")->SetAsString("adams");
    t->Post();
    // The change was posted to the logon form's table; this call brings it over into the panel's
    // table.
    FrmConnList->UpdateConnListFromDS();
    EXPECT_TRUE(list->Locate("DBAndDirect", "adams@" + kServer));
    // A double-click logs on with the row and the row is marked; log-off unmarks it.
    ASSERT_TRUE(list->Locate("DBAndDirect", "scott@" + kServer));
    // The double-click acts on the current row, which the Locate above has just set.
    FrmConnList->DBGridConnListDblClick();
    ASSERT_TRUE(DM->OraSessionMain->Connected());
    // The row is looked up anew, as the logon updates the list and the current row cannot be taken
    // for granted.
    ASSERT_TRUE(list->Locate("DBAndDirect", "scott@" + kServer));
    // ImgInd is the image number of the mark: 0 for the connection in use, -1 for the others.
    EXPECT_EQ(list->FieldByName("ImgInd")->AsInteger(), 0);
    ASSERT_TRUE(list->Locate("DBAndDirect", "adams@" + kServer));
    EXPECT_EQ(list->FieldByName("ImgInd")->AsInteger(), -1);
    // The mark is an image in the first column; the panel has no titles.
    grid::TDBGridEh* g = FrmConnList->DBGridConnList;
    EXPECT_FALSE(g->horizontalHeader()->isVisible());
    for (int r = 0; r < g->model()->rowCount(); ++r) {
        // Columns are found by field name and then translated into model columns, so the check
        // does not depend on their order in the grid.
        const bool current = g->model()->index(r, g->ModelColumnOf(g->FindFieldColumn("DBAndDirect"))).data().toString()
                             == "scott@" + kServer;
        const QVariant image = g->model()->index(r, g->ModelColumnOf(g->FindFieldColumn("ImgInd"))).data(Qt::DecorationRole);
        // The cell gives an invalid variant when there is no image, so validity has to be true for
        // the scott row and false for the other.
        EXPECT_EQ(image.isValid(), current) << r;
    }
    FrmMain->LogOffSessionActionExecute();
    EXPECT_FALSE(DM->OraSessionMain->Connected());
    ASSERT_TRUE(list->Locate("DBAndDirect", "scott@" + kServer));
    EXPECT_EQ(list->FieldByName("ImgInd")->AsInteger(), -1);
    FrmConnList->hide();
}

} // namespace
