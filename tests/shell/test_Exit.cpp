#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "shell/UFrmCloseApplicationDialog.h"
#include "shell/UFrmPreferences.h"
#include "support/ScriptedUI.h"

#include "ShellFixture.h"

using shelltest::TShellFixture;

namespace {

class Exit : public TShellFixture {
protected:
    void SetUp() override
    {
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        QFile f(UFrmRestoreWindows::GetRestoreFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<restore/>");
    }

    void Choose(QRadioButton* rb) { rb->setChecked(true); }

    bool RestoreFileExists() const { return QFile::exists(UFrmRestoreWindows::GetRestoreFileName()); }

    // The program ended when the main window closed.
    bool Closed() const { return !FrmMain->isVisible(); }

    testsupport::TScriptedUI Ui;
};

} // namespace

TEST_F(Exit, SaveQuestionForEveryScriptWindowActiveFirst)
{
    Choose(FrmPreferences->RBShowSaveDialogForEveryScriptWindow);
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
    Choose(FrmPreferences->RBShowSaveDialogForEveryScriptWindow);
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
    Choose(FrmPreferences->RBCloseTheApplicationImmediatelyWithoutAnySaving);
    AddWindow(QStringLiteral("W1"));
    FrmMain->close();
    EXPECT_TRUE(Closed());
    // The windows' own close questions were switched off by the decision.
    EXPECT_TRUE(Log.isEmpty());
    EXPECT_FALSE(RestoreFileExists());
}

TEST_F(Exit, KeepSessionLeavesTheRestoreFile)
{
    Choose(FrmPreferences->RBSaveSessionWithoutSaveDialog);
    AddWindow(QStringLiteral("W1"));
    FrmMain->NExit->trigger();
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(Log.isEmpty());
    EXPECT_TRUE(RestoreFileExists());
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
        ASSERT_TRUE(FrmPreferences->RBShowDecisionDialog->isChecked());
        AddWindow(QStringLiteral("W1"));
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

TEST_F(Exit, WithoutAnyExitChoiceTheDecisionDialogApplies)
{
    QButtonGroup* group = FrmPreferences->RBShowDecisionDialog->group();
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    Ui.AnswerDialog(TFrmCloseApplicationDialog::mrClose);
    FrmMain->NExit->trigger();
    EXPECT_TRUE(Closed());
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Ui.Last().Caption, QStringLiteral("Close Application Dialog"));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(Exit, RunningExecutionIsAskedAbout)
{
    Choose(FrmPreferences->RBCloseTheApplicationImmediatelyWithoutAnySaving);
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
    Choose(FrmPreferences->RBCloseTheApplicationImmediatelyWithoutAnySaving);
    for (bool pingFails : {false, true}) {
        SCOPED_TRACE(pingFails ? "ping fails" : "ping answers");
        UProgram::FreeSharedForms();
        SetUp();
        Choose(FrmPreferences->RBCloseTheApplicationImmediatelyWithoutAnySaving);
        const QString name = QStringLiteral("exit") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        auto server = dac::standin::TStandinServer::Create(name);
        // No background load: only the exit talks to the sessions.
        for (QCheckBox* b : FrmPreferences->findChildren<QCheckBox*>())
            if (b->objectName().startsWith(QLatin1String("CBCodeAssistantDescribeUsers"))) b->setChecked(false);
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
