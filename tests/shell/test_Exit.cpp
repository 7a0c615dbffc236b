#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>

#include "core/UDM.h"
#include "core/UNativeXmlIg.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "shell/UFrmCloseApplicationDialog.h"
#include "core/UPreferences.h"
#include "support/ScriptedUI.h"

#include "ShellFixture.h"
#include "support/PreferenceValues.h"

using shelltest::TShellFixture;

namespace {

class Exit : public TShellFixture {
protected:
    void SetUp() override
    {
        UFrmRestoreWindows::SetExitSavingAvailable(false);
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        QFile f(UFrmRestoreWindows::GetRestoreFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<restore/>");
    }

    void TearDown() override
    {
        TShellFixture::TearDown();
        UFrmRestoreWindows::SetExitSavingAvailable(true);
    }

    void Choose(Pref::TKey<bool> exitChoice) { Prefs().Set(exitChoice, true); }
    // The order of the saving choices, with windows that save.
    void SavingOn() { UFrmRestoreWindows::SetExitSavingAvailable(true); }

    // A window the kept session holds (a script window of a kind the restore file knows).
    static void AddSqlWindow() { UObjectsOperations::NewSQLWindowWithText(QStringLiteral("select 1 from dual"), QString()); }

    bool RestoreFileExists() const { return QFile::exists(UFrmRestoreWindows::GetRestoreFileName()); }

    // The program ended when the main window closed.
    bool Closed() const { return !FrmMain->isVisible(); }

    testsupport::TScriptedUI Ui;
};

} // namespace

TEST_F(Exit, SaveQuestionForEveryScriptWindowActiveFirst)
{
    SavingOn();
    Choose(Pref::RBShowSaveDialogForEveryScriptWindow);
    AddWindow(QStringLiteral("W1"));
    AddWindow(QStringLiteral("W2"));
    FrmMain->close();
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(FrmMain->FCloseProg);
    EXPECT_EQ(Log, QStringList({"save W2", "save W1"}));
    EXPECT_FALSE(RestoreFileExists());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(Exit, CancelInASaveQuestionKeepsTheProgramRunning)
{
    SavingOn();
    Choose(Pref::RBShowSaveDialogForEveryScriptWindow);
    AddWindow(QStringLiteral("W1"));
    AddWindow(QStringLiteral("W2"))->CancelSave = true;
    FrmMain->close();
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(FrmMain->FCloseProg);
    EXPECT_EQ(Log, QStringList({"save W2"}));
    EXPECT_TRUE(RestoreFileExists());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(Exit, CloseImmediatelyAndKeepSession)
{
    Choose(Pref::RBCloseTheApplicationImmediatelyWithoutAnySaving);
    AddWindow(QStringLiteral("W1"));
    FrmMain->close();
    EXPECT_TRUE(Closed());
    // The windows' own close questions were switched off by the decision.
    EXPECT_TRUE(Log.isEmpty());
    EXPECT_FALSE(RestoreFileExists());
}

TEST_F(Exit, KeepSessionLeavesTheRestoreFile)
{
    SavingOn();
    Choose(Pref::RBSaveSessionWithoutSaveDialog);
    AddWindow(QStringLiteral("W1"));
    AddSqlWindow();
    FrmMain->NExit->trigger();
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(Log.isEmpty());
    ASSERT_TRUE(RestoreFileExists());
    TNativeXmlIg kept;
    kept.LoadFromFile(UFrmRestoreWindows::GetRestoreFileName());
    EXPECT_EQ(kept.Root()->NodeByName(QStringLiteral("saved_session"))->Value, QStringLiteral("-1"));
}

TEST_F(Exit, DecisionDialogResults)
{
    const struct {
        const char* Name;
        std::function<void(QDialog*)> Act;
        bool Closes;
        bool RestoreKept;
        QStringList Log;
    } cases[] = {
        {"Close with save session", [](QDialog* d) { QTest::mouseClick(d->findChild<QWidget*>("btnCloseWithSaveSession"), Qt::LeftButton); },
         true, true, {}},
        {"Close immediately", [](QDialog* d) { QTest::mouseClick(d->findChild<QWidget*>("btnCloseImmediately"), Qt::LeftButton); },
         true, false, {}},
        {"Save scripts", [](QDialog* d) { QTest::mouseClick(d->findChild<QWidget*>("btnSave"), Qt::LeftButton); },
         true, false, {"save W1"}},
        {"Cancel", [](QDialog* d) { QTest::mouseClick(d->findChild<QWidget*>("btnCancel"), Qt::LeftButton); },
         false, true, {}},
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UProgram::FreeSharedForms();
        Log.clear();
        SetUp();
        SavingOn();
        ASSERT_TRUE(Prefs().Get(Pref::RBShowDecisionDialog));
        AddWindow(QStringLiteral("W1"));
        AddSqlWindow();
        QString caption;
        Ui.OnDialog([&](QDialog* d) {
            caption = d->windowTitle();
            c.Act(d);
        });
        FrmMain->close();
        EXPECT_EQ(caption, QStringLiteral("Close Application Dialog"));
        EXPECT_EQ(Closed(), c.Closes);
        EXPECT_EQ(FrmMain->FCloseProg, c.Closes);
        EXPECT_EQ(RestoreFileExists(), c.RestoreKept);
        EXPECT_EQ(Log, c.Log);
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
}

TEST_F(Exit, WhileNothingCanBeSavedOnlyTheChoicesThatWorkAreOffered)
{
    // Every exit preference, the saving ones too, comes to the dialog without
    // its saving buttons: nothing claims to keep what would be dropped.
    for (const char* choice : {"RBShowDecisionDialog", "RBShowSaveDialogForEveryScriptWindow", "RBSaveSessionWithoutSaveDialog"}) {
        SCOPED_TRACE(choice);
        UProgram::FreeSharedForms();
        Log.clear();
        SetUp();
        Prefs().SetIntAt(int(UPreferencesKeys::FindControl(QString::fromLatin1(choice)) - UPreferencesKeys::Keys()), 1);
        AddWindow(QStringLiteral("W1"));
        QStringList offered;
        Ui.OnDialog([&](QDialog* d) {
            for (const char* button : {"btnCloseImmediately", "btnCloseWithSaveSession", "btnSave", "btnCancel"})
                if (d->findChild<QWidget*>(QString::fromLatin1(button))->isVisible()) offered << QString::fromLatin1(button);
            QTest::mouseClick(d->findChild<QWidget*>("btnCancel"), Qt::LeftButton);
        });
        FrmMain->close();
        EXPECT_EQ(offered, QStringList({"btnCloseImmediately", "btnCancel"}));
        EXPECT_FALSE(Closed());
        EXPECT_TRUE(Log.isEmpty());
        EXPECT_TRUE(RestoreFileExists());
        // A result of a choice that is not offered closes nothing.
        for (int result : {vcl::mrOk, vcl::mrYes}) {
            Ui.AnswerDialog(result);
            FrmMain->close();
            EXPECT_FALSE(Closed());
        }
        Ui.AnswerDialog(TFrmCloseApplicationDialog::mrClose);
        FrmMain->close();
        EXPECT_TRUE(Closed());
        EXPECT_TRUE(Log.isEmpty());
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
}

TEST_F(Exit, WithoutAnyExitChoiceTheDecisionDialogApplies)
{
    Prefs().Set(Pref::RBShowDecisionDialog, false);   // the group's choice: none is left
    Ui.AnswerDialog(TFrmCloseApplicationDialog::mrClose);
    FrmMain->NExit->trigger();
    EXPECT_TRUE(Closed());
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Ui.Last().Caption, QStringLiteral("Close Application Dialog"));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(Exit, RunningExecutionIsAskedAbout)
{
    Choose(Pref::RBCloseTheApplicationImmediatelyWithoutAnySaving);
    AddWindow(QStringLiteral("W1"))->FCanBreak = true;
    AddWindow(QStringLiteral("W2"));

    Ui.Answer(vcl::IDNO);
    FrmMain->close();
    EXPECT_FALSE(Closed());
    ASSERT_EQ(Ui.Texts(QStringLiteral("question")).size(), 1);
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")).first(),
              QStringLiteral("Script is still executing.\r\nDo you want terminate execution?"));
    EXPECT_TRUE(Log.isEmpty());
    EXPECT_TRUE(RestoreFileExists());

    Ui.Answer(vcl::IDYES);
    FrmMain->close();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Log, QStringList({"break W1"}));
}

TEST_F(Exit, SessionsAreDisconnectedOnlyAfterAGoodPing)
{
    Choose(Pref::RBCloseTheApplicationImmediatelyWithoutAnySaving);
    for (bool pingFails : {false, true}) {
        SCOPED_TRACE(pingFails ? "ping fails" : "ping answers");
        UProgram::FreeSharedForms();
        SetUp();
        Choose(Pref::RBCloseTheApplicationImmediatelyWithoutAnySaving);
        const QString name = QStringLiteral("exit") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        auto server = dac::standin::TStandinServer::Create(name);
        // No background load: only the exit talks to the sessions.
        testsupport::DescribeUserObjects(false);
        for (auto* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) {
            s->SetServer(QStringLiteral("standin:") + name);
            s->SetUsername(QStringLiteral("scott"));
            s->SetPassword(QStringLiteral("tiger"));
            s->Connect();
        }
        server->ClearLog();
        if (pingFails) server->SetPingFails(3113);
        FrmMain->close();
        EXPECT_TRUE(Closed());
        // A failed ping leaves the sessions alone (the dead one is only dropped).
        EXPECT_EQ(DM->OraSessionMainDop->Connected(), pingFails);
        EXPECT_EQ(DM->OraSessionDual->Connected(), pingFails);
        EXPECT_FALSE(DM->OraSessionMain->Connected());
        if (!pingFails) {
            int logoffs = 0;
            for (const auto& e : server->Log())
                if (e.Kind == QLatin1String("logoff")) ++logoffs;
            EXPECT_EQ(logoffs, 3);
        }
        EXPECT_FALSE(bool(DM->OraSessionMain->OnConnectionLost));
        EXPECT_TRUE(Ui.Messages.isEmpty());
        UProgram::FreeSharedForms();
        dac::standin::TStandinServer::Destroy(name);
    }
}

namespace {

// A document window on a session of its own.
class TSessionWindow : public TFrmMDIChild {
public:
    TSessionWindow(const QString& caption, const QString& server)
    {
        setWindowTitle(caption);
        OraSession1 = new dac::TOraSession(this);
        OraSession1->SetAutoCommit(false);
        OraSession1->SetServer(server);
        OraSession1->SetUsername(QStringLiteral("scott"));
        OraSession1->SetPassword(QStringLiteral("tiger"));
    }
};

// The rows of scott.t that another session sees.
qint64 CommittedRows(const QString& server)
{
    dac::TOraSession check;
    check.SetServer(server);
    check.SetUsername(QStringLiteral("scott"));
    check.SetPassword(QStringLiteral("tiger"));
    const qint64 rows = check.ExecSQL(QStringLiteral("update scott.t set x = x"));
    check.Rollback();
    return rows;
}

} // namespace

TEST_F(Exit, EveryRoadOutSettlesAnOpenTransactionAsThePreferenceSays)
{
    const QString name = QStringLiteral("exittx") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString server = QStringLiteral("standin:") + name;
    auto standin = dac::standin::TStandinServer::Create(name);
    {
        dac::TOraSession ddl;
        ddl.SetServer(server);
        ddl.SetUsername(QStringLiteral("scott"));
        ddl.SetPassword(QStringLiteral("tiger"));
        ddl.ExecSQL(QStringLiteral("create table scott.t (x number)"));
    }
    const struct {
        const char* Road;
        bool Saving;
        std::function<void()> Prepare;   // the exit choice
        std::function<void()> Leave;          // the road out
    } roads[] = {
        {"close box, dialog: Close immediately", false,
         [this] { Ui.AnswerDialog(TFrmCloseApplicationDialog::mrClose); }, [] { FrmMain->close(); }},
        {"File, Exit, preference: close immediately", false,
         [] { Prefs().Set(Pref::RBCloseTheApplicationImmediatelyWithoutAnySaving, true); },
         [] { FrmMain->NExit->trigger(); }},
        {"close box, dialog: Save scripts", true, [this] { Ui.AnswerDialog(vcl::mrYes); },
         [] { FrmMain->close(); }},
        {"File, Exit, preference: keep the session", true,
         [] { Prefs().Set(Pref::RBSaveSessionWithoutSaveDialog, true); },
         [] { FrmMain->NExit->trigger(); }},
    };
    const struct {
        const char* Name;
        int Preference;   // CBLogoffWithOpenTransaction
        int Answer;       // to "Commit transaction of ...?"; 0 when not asked
        bool Closes;
        qint64 Committed;
    } settles[] = {
        {"ask, Yes", 0, vcl::IDYES, true, 1},
        {"ask, No", 0, vcl::IDNO, true, 0},
        {"ask, Cancel", 0, vcl::IDCANCEL, false, 0},
        {"commit", 1, 0, true, 1},
        {"rollback", 2, 0, true, 0},
    };
    for (const auto& road : roads) {
        for (const auto& c : settles) {
            SCOPED_TRACE(std::string(road.Road) + " / " + c.Name);
            UProgram::FreeSharedForms();
            SetUp();
            UFrmRestoreWindows::SetExitSavingAvailable(road.Saving);
            Prefs().Set(Pref::CBLogoffWithOpenTransaction, c.Preference);
            auto* w = new TSessionWindow(QStringLiteral("Script 1"), server);
            FrmMain->MdiArea()->addSubWindow(w)->show();
            w->OraSession1->Connect();
            w->OraSession1->ExecSQL(QStringLiteral("delete from scott.t"));
            w->OraSession1->Commit();
            w->OraSession1->ExecSQL(QStringLiteral("insert into scott.t values (1)"));
            road.Prepare();
            if (c.Answer) Ui.Answer(c.Answer);
            road.Leave();

            EXPECT_EQ(Closed(), c.Closes);
            EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
                      c.Answer ? QStringList({"Commit transaction of Script 1?"}) : QStringList());
            EXPECT_EQ(Ui.PendingAnswers(), 0);
            if (!c.Closes) {
                // Cancel keeps the program, the window and its transaction.
                ASSERT_TRUE(w->OraSession1->Connected());
                EXPECT_TRUE(w->OraSession1->InTransaction());
                w->OraSession1->Rollback();
            }
            EXPECT_EQ(CommittedRows(server), c.Committed);
            Ui.Messages.clear();
        }
    }
    UProgram::FreeSharedForms();
    dac::standin::TStandinServer::Destroy(name);
}

TEST_F(Exit, AnOpenTransactionOfTheLogonSessionItselfIsSettledToo)
{
    const QString name = QStringLiteral("exitmain") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    auto standin = dac::standin::TStandinServer::Create(name);
    testsupport::DescribeUserObjects(false);
    Choose(Pref::RBCloseTheApplicationImmediatelyWithoutAnySaving);
    DM->OraSessionMain->SetServer(QStringLiteral("standin:") + name);
    DM->OraSessionMain->SetUsername(QStringLiteral("scott"));
    DM->OraSessionMain->SetPassword(QStringLiteral("tiger"));
    DM->OraSessionMain->Connect();
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table scott.t (x number)"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into scott.t values (1)"));

    Ui.Answer(vcl::IDCANCEL);
    FrmMain->close();
    EXPECT_FALSE(Closed());
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
              QStringList({"Commit transaction of scott@standin:" + name + "?"}));
    EXPECT_TRUE(DM->OraSessionMain->InTransaction());

    Ui.Answer(vcl::IDYES);
    FrmMain->close();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(CommittedRows(QStringLiteral("standin:") + name), 1);
    UProgram::FreeSharedForms();
    dac::standin::TStandinServer::Destroy(name);
}
