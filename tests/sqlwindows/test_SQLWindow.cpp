// The SQL window as the user meets it: opened by the main window's command, a
// statement run with Execute, its outcome in the status bar and the editor.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "shell/UFrmWindowList.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinServer;

namespace {

class SQLWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("sqlwin"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        // Each window on a session of its own.
        FrmPreferences->RBMultiSession->setChecked(true);
        FrmMain->show();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table t (id number, name varchar2(20))"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (1, 'a')"));
        DM->OraSessionMain->Commit();
    }

    void TearDown() override { testsupport::DestroyShellForms(Name); }

    TFrmSQLWindow* OpenWindow()
    {
        FrmMain->NewSQLWindowAction->trigger();
        QMdiSubWindow* sub = FrmMain->MdiArea()->subWindowList().value(FrmMain->MdiArea()->subWindowList().size() - 1);
        auto* w = sub ? qobject_cast<TFrmSQLWindow*>(sub->widget()) : nullptr;
        if (!w) return nullptr;
        FrmMain->MdiArea()->setActiveSubWindow(sub);
        EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
        EXPECT_TRUE(w->OraSession1->Connected());
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Text.toStdString();
        for (const auto& m : Ui.Texts(QStringLiteral("errorwindow"))) ADD_FAILURE() << m.toStdString();
        return w;
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<TStandinServer> Server;
};

} // namespace

TEST_F(SQLWindowTest, NewSQLWindowCommandOpensTheFormWithItsParts)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    for (const char* name : {"SMSQLWin", "PanelForMemo", "PanelSingleQuery", "SplitterSQLWin", "PCQueryResults",
                             "StatusBarSQLWindow", "TSOutput", "CBOutputEnabled", "SMOutput"})
        EXPECT_NE(w->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(w->PageControlSqlWin->tabText(0), QStringLiteral("SQL"));
    EXPECT_EQ(w->PageControlSqlWin->tabText(1), QStringLiteral("Output"));
    EXPECT_EQ(w->CBOutputEnabled->text(), QStringLiteral("Enabled"));
    EXPECT_EQ(w->CBOutputEnabled->isChecked(), FrmPreferences->Checked(QStringLiteral("CBOracleOutputEnabled")));
    EXPECT_TRUE(w->PanelSingleQuery->isHidden());
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
}

TEST_F(SQLWindowTest, ExecuteRunsTheSelectionElseTheWholeTextAsOneStatement)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("update t set name = 'b' where id = 1"));
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    EXPECT_TRUE(Server->Statements().contains(QStringLiteral("update t set name = 'b' where id = 1")))
        << Server->Statements().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->FrmQuerySelectResult->ErrMsg.isEmpty()) << w->FrmQuerySelectResult->ErrMsg.toStdString();
    EXPECT_FALSE(w->TimeText().isEmpty());
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("update t set name = 'b' where id = 1"));

    // Only the selected statement is sent.
    const QString text = QStringLiteral("select * from t\nupdate t set name = 'c' where id = 1");
    w->SMSQLWin->SetText(text);
    w->SMSQLWin->setSelection(1, 0, 1, 37);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    EXPECT_TRUE(Server->Statements().contains(QStringLiteral("update t set name = 'c' where id = 1")))
        << Server->Statements().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Server->Statements().contains(text));
}

TEST_F(SQLWindowTest, AFailingStatementInASelectionIsMarkedAtItsCharacterInTheEditor)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    const QString statement = QStringLiteral("select id from t where id = = 1");
    const QString text = QStringLiteral("-- Größe\n") + statement;
    w->SMSQLWin->SetText(text);
    w->SMSQLWin->setSelection(1, 0, 1, int(statement.size()));
    FrmMain->actExecute->trigger();
    EXPECT_TRUE(w->FrmQuerySelectResult->ErrMsg.startsWith(QStringLiteral("ORA-")))
        << w->FrmQuerySelectResult->ErrMsg.toStdString();
    const int parseOffset = w->FrmQuerySelectResult->pOraQuery->ErrorOffset();
    EXPECT_GT(parseOffset, 0);
    EXPECT_EQ(w->StatusText(), w->FrmQuerySelectResult->ErrMsg);
    const QList<editor::TUserRange> marks = w->SMSQLWin->UserRanges(QStringLiteral("StyleSQLTextError"));
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].Start, text.indexOf(statement) + parseOffset);
    EXPECT_EQ(w->SMSQLWin->CaretCharPos(), marks[0].Start);
    EXPECT_EQ(w->SMSQLWin->Text(), text);

    // The next run starts without the old mark.
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    FrmMain->actExecute->trigger();
    EXPECT_TRUE(w->FrmQuerySelectResult->ErrMsg.isEmpty());
    EXPECT_TRUE(w->SMSQLWin->UserRanges(QStringLiteral("StyleSQLTextError")).isEmpty());
}

TEST_F(SQLWindowTest, EachStatementKindShowsItsOutcomeAndSetsTheTransactionFlag)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    for (int i = 2; i <= 12; ++i)
        DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (%1, 'x')").arg(i));
    DM->OraSessionMain->Commit();
    const struct {
        const char* Sql;
        const char* Status;
        bool Flag;
        const char* Refresh;   // the folder refreshed, if any
    } cases[] = {
        {"insert into t values (13, 'n')", "1 row inserted", true, ""},
        {"commit", "Commit complete", false, ""},
        {"update t set name = 'u' where id <= 12", "12 rows updated", true, ""},
        {"rollback", "Rollback complete", false, ""},
        {"select * from t where id = 1 for update", "1 row selected", true, ""},
        {"rollback", "Rollback complete", false, ""},
        {"select * from t", "13 rows selected", false, ""},
        {"begin null; end;", "PL/SQL procedure successfully completed", false, ""},
        {"insert into t values (14, 'n')", "1 row inserted", true, ""},
        {"alter session set nls_date_format = 'DD.MM.YYYY'", "Session altered", true, ""},
        {"create table t2 (id number)", "Table created", false, "TABLE"},
    };
    for (const auto& c : cases) {
        w->SMSQLWin->SetText(QString::fromUtf8(c.Sql));
        FrmMain->actExecute->trigger();
        EXPECT_EQ(w->StatusText(), QString::fromUtf8(c.Status)) << c.Sql << " " << w->FrmQuerySelectResult->ErrMsg.toStdString();
        EXPECT_EQ(w->FCanCommitRollback, c.Flag) << c.Sql;
        EXPECT_EQ(FrmMain->actCommit->isEnabled(), c.Flag) << c.Sql;
    }
}

TEST_F(SQLWindowTest, BreakEndsTheWindowsBlockedCall)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("update t set name = 'z'"));
    auto latch = Server->BlockNextCall(QStringLiteral("^update t set name = 'z'"));
    bool broke = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (broke || !latch->IsBlocked()) return;
        broke = true;
        EXPECT_TRUE(FrmMain->actBreak->isEnabled());
        FrmMain->actBreak->trigger();
    });
    poll.start(1);
    FrmMain->actExecute->trigger();
    EXPECT_TRUE(broke);
    EXPECT_TRUE(w->FrmQuerySelectResult->ErrMsg.startsWith(QStringLiteral("ORA-01013")))
        << w->FrmQuerySelectResult->ErrMsg.toStdString();
    EXPECT_EQ(w->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());

    // With no call running, Break only resets the window.
    FrmMain->actBreak->trigger();
    EXPECT_EQ(w->StatusText(), QStringLiteral("Execution was cancelled by user"));
}
