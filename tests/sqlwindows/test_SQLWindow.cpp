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
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include "browser/UFrmObjects.h"
#include "core/UDM.h"
#include "core/UFunc_Strings.h"
#include "core/UDM_Pref.h"
#include "core/UDM_SPR.h"
#include "framework/UFrmWindowList.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"
#include "core/UPreferences.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLStatementsHistory.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/SQLWindowFixture.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinServer;

namespace {

// Each window on a session of its own.
class SQLWindowTest : public testsupport::TSQLWindowFixture {};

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
    EXPECT_EQ(w->CBOutputEnabled->isChecked(), Prefs().Get(Pref::CBOracleOutputEnabled));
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
    // The unexpected word; the missing table's name.
    const struct {
        const char* Statement;
        const char* At;
    } cases[] = {{"select id from t where id = = 1", "= 1"}, {"select id, name from nosuch", "nosuch"}};
    for (const auto& c : cases) {
        const QString statement = QString::fromUtf8(c.Statement);
        const QString text = QStringLiteral("-- Größe\n") + statement;
        w->SMSQLWin->SetText(text);
        w->SMSQLWin->setSelection(1, 0, 1, int(statement.size()));
        FrmMain->actExecute->trigger();
        EXPECT_TRUE(w->FrmQuerySelectResult->ErrMsg.startsWith(QStringLiteral("ORA-")))
            << w->FrmQuerySelectResult->ErrMsg.toStdString();
        const int parseOffset = w->FrmQuerySelectResult->pOraQuery->ErrorOffset();
        EXPECT_EQ(parseOffset, statement.indexOf(QString::fromUtf8(c.At))) << c.Statement;
        EXPECT_EQ(w->StatusText(), w->FrmQuerySelectResult->ErrMsg);
        const QList<editor::TUserRange> marks = w->SMSQLWin->UserRanges(QStringLiteral("StyleSQLTextError"));
        ASSERT_EQ(marks.size(), 1);
        EXPECT_EQ(marks[0].Start, text.indexOf(statement) + parseOffset);
        EXPECT_EQ(w->SMSQLWin->CaretCharPos(), marks[0].Start);
        EXPECT_EQ(w->SMSQLWin->Text(), text);
    }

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
    testsupport::TBreakWhenHeld breaker(Server->BlockNextCall(QStringLiteral("^update t set name = 'z'")));
    FrmMain->actExecute->trigger();
    EXPECT_TRUE(breaker.Broke);
    EXPECT_TRUE(breaker.BreakEnabled);
    EXPECT_TRUE(w->FrmQuerySelectResult->ErrMsg.startsWith(QStringLiteral("ORA-01013")))
        << w->FrmQuerySelectResult->ErrMsg.toStdString();
    EXPECT_EQ(w->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());

    // With no call running, Break only resets the window.
    FrmMain->actBreak->trigger();
    EXPECT_EQ(w->StatusText(), QStringLiteral("Execution was cancelled by user"));
}

namespace {

// The object browser's refreshes, in order.
class TRecordingObjects : public TFrmObjects {
public:
    QList<TObjectTypeIg> Refreshed;
    void RefreshObjectType(TObjectTypeIg kind) override { Refreshed << kind; }
};

} // namespace

TEST_F(SQLWindowTest, BreakInOneWindowLeavesTheOtherWindowsStatementOnTheSharedSession)
{
    Prefs().Set(Pref::RBSingleSession, true);
    TFrmSQLWindow* a = OpenWindow();
    TFrmSQLWindow* b = OpenWindow();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->OraSession1, b->OraSession1);
    a->SMSQLWin->SetText(QStringLiteral("update t set name = 'y'"));
    b->SMSQLWin->SetText(QStringLiteral("select * from t"));
    const auto activate = [](TFrmSQLWindow* w) {
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    };
    auto latch = Server->BlockNextCall(QStringLiteral("^update t set name = 'y'"));
    bool ranB = false, brokeB = false;
    // While a's statement holds the session, b runs its own and breaks it while it waits.
    QTimer startB, breakB;
    QObject::connect(&breakB, &QTimer::timeout, [&] {
        if (brokeB || !a->OraSession1->CallWaiting(b->FrmQuerySelectResult->ACustomSmartQuery)) return;
        brokeB = true;
        EXPECT_TRUE(FrmMain->actBreak->isEnabled());
        FrmMain->actBreak->trigger();
    });
    QObject::connect(&startB, &QTimer::timeout, [&] {
        if (ranB || !latch->IsBlocked()) return;
        ranB = true;
        activate(b);
        breakB.start(1);
        FrmMain->actExecute->trigger();   // returns once b's run has ended
        EXPECT_TRUE(latch->IsBlocked());
        EXPECT_FALSE(latch->WasBroken());
        activate(a);
        latch->Release();
    });
    startB.start(1);
    activate(a);
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(ranB);
    ASSERT_TRUE(brokeB);
    EXPECT_TRUE(b->FrmQuerySelectResult->ErrMsg.startsWith(QStringLiteral("ORA-01013")))
        << b->FrmQuerySelectResult->ErrMsg.toStdString();
    EXPECT_EQ(b->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_FALSE(Server->Statements().contains(QStringLiteral("select * from t")));
    EXPECT_TRUE(a->FrmQuerySelectResult->ErrMsg.isEmpty()) << a->FrmQuerySelectResult->ErrMsg.toStdString();
    EXPECT_EQ(a->StatusText(), QStringLiteral("1 row updated"));
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    EXPECT_TRUE(b->FCanExecute);
    EXPECT_FALSE(b->FCanBreak);
}

TEST_F(SQLWindowTest, EveryStatementSentGetsItsKindAndTimeInTheHistoryAndACancelledBindSendsNothing)
{
    FrmSQLStatementsHistory = new TFrmSQLStatementsHistory();
    const auto dropHistory = qScopeGuard([] {
        delete FrmSQLStatementsHistory;
        FrmSQLStatementsHistory = nullptr;
    });
    db::TMemTableEh* rows = FrmSQLStatementsHistory->MT_SQLStatements;
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* Sql;
        int Kind;
        bool Ok;
    } cases[] = {
        {"update missing_table set a = 1", 5, false},
        {"select * from t where id = = 1", 4, false},
        {"update t set name = 'h'", 5, true},
    };
    for (const auto& c : cases) {
        w->SMSQLWin->SetText(QString::fromUtf8(c.Sql));
        FrmMain->actExecute->trigger();
        EXPECT_EQ(w->FrmQuerySelectResult->ErrMsg.isEmpty(), c.Ok) << c.Sql;
        rows->First();
        EXPECT_EQ(rows->FieldByName(QStringLiteral("Statement"))->AsString(), QString::fromUtf8(c.Sql));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("SQLType"))->AsInteger(), c.Kind) << c.Sql;
        EXPECT_FALSE(rows->FieldByName(QStringLiteral("ExecutionTime"))->IsNull()) << c.Sql;
        EXPECT_GE(rows->FieldByName(QStringLiteral("ExecutionTime"))->AsFloat(), 0.0) << c.Sql;
    }

    // A variable the user gives no value: nothing is sent or recorded, the window is idle.
    const int recorded = rows->RecordCount();
    w->SMSQLWin->SetText(QStringLiteral("update t set name = :n"));
    Ui.AnswerDialog(vcl::mrCancel);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("update t")).isEmpty())
        << Server->Statements().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows->RecordCount(), recorded);
    EXPECT_EQ(w->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
}

TEST_F(SQLWindowTest, TheWindowsPreferencesApplyToTheStatementsQuery)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table c (code char(5), n number(5))"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into c values ('ab   ', 7)"));
    DM->OraSessionMain->Commit();
    // The session commits a statement only when the window's query asks for it too.
    w->OraSession1->SetAutoCommit(true);
    const struct {
        bool AutoCommit, FieldsAsString, TrimFixedChar;
        const char* Code;
        db::TFieldType NumberType;
    } cases[] = {
        {false, false, false, "ab   ", db::ftInteger},
        {true, true, true, "ab", db::ftString},
    };
    for (const auto& c : cases) {
        Prefs().Set(Pref::CBAutoCommitSQL, c.AutoCommit);
        Prefs().Set(Pref::CBFieldsAsString, c.FieldsAsString);
        Prefs().Set(Pref::CBSQLWindowTrimFixedChar, c.TrimFixedChar);
        w->SMSQLWin->SetText(QStringLiteral("select code, n from c"));
        FrmMain->actExecute->trigger();
        dac::TOraQuery* q = w->FrmQuerySelectResult->ACustomSmartQuery;
        ASSERT_TRUE(q->Active()) << w->FrmQuerySelectResult->ErrMsg.toStdString();
        EXPECT_EQ(q->FieldByName(QStringLiteral("CODE"))->AsString(), QString::fromUtf8(c.Code));
        EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->DataType(), c.NumberType);

        w->SMSQLWin->SetText(QStringLiteral("insert into c values ('x', 1)"));
        FrmMain->actExecute->trigger();
        EXPECT_EQ(w->StatusText(), QStringLiteral("1 row inserted"));
        EXPECT_EQ(w->GetLocalTransactionNeedCommit(), !c.AutoCommit) << c.AutoCommit;
        w->OraSession1->Rollback();
    }
}

TEST_F(SQLWindowTest, CreateAndDropRefreshTheirBrowserFolderOnceAtTheEndOfTheRun)
{
    auto* browser = new TRecordingObjects();
    FrmObjects = browser;
    const auto dropBrowser = qScopeGuard([browser] { delete browser; });
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* Sql;
        QList<TObjectTypeIg> Refreshed;
    } cases[] = {
        {"create table t2 (id number)", {igTable}},
        {"create table t2 (id number)", {}},   // fails: exists already
        {"insert into t2 values (1)", {}},
        {"create view v2 as select id from t2", {igView}},
        {"drop view v2", {igView}},
        {"drop table t2", {igTable}},
        // A script refreshes each folder once, however many objects it made.
        {"create table t3 (id number);\ncreate table t4 (id number);\ncreate view v3 as select id from t3;", {igTable, igView}},
    };
    for (const auto& c : cases) {
        browser->Refreshed.clear();
        w->SMSQLWin->SetText(QString::fromUtf8(c.Sql));
        FrmMain->actExecute->trigger();
        EXPECT_EQ(browser->Refreshed, c.Refreshed) << c.Sql << " " << w->StatusText().toStdString();
        EXPECT_TRUE(w->FObjectForRefreshAfterScript.isEmpty()) << c.Sql;
    }
}

TEST_F(SQLWindowTest, TheCaretPanelFollowsTheCaretAndSelectionOfEitherEditor)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CaretText(), QStringLiteral("Ln : 1(0)  Col : 1  Sel : 0 | 0"));
    w->SMSQLWin->SetText(QStringLiteral("select *\nfrom t\nwhere id = 1"));
    w->SMSQLWin->setCursorPosition(1, 3);
    EXPECT_EQ(w->CaretText(), QStringLiteral("Ln : 2(3)  Col : 4  Sel : 0 | 0"));
    w->SMSQLWin->setSelection(0, 2, 2, 0);
    EXPECT_EQ(w->CaretText(), QStringLiteral("Ln : 3(3)  Col : 1  Sel : 14 | 3"));
    w->SMOutput->SetText(QStringLiteral("line 1\nline 2"));
    w->SMOutput->setCursorPosition(1, 6);
    EXPECT_EQ(w->CaretText(), QStringLiteral("Ln : 2(2)  Col : 7  Sel : 0 | 0"));
}

// The status and time panels change with every statement of a script: a new text
// repaints its panel without laying out the window, so a long error text is cut at
// the panel instead of widening the window.
TEST_F(SQLWindowTest, ALongStatusTextIsCutAtItsPanelAndDoesNotWidenTheWindow)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    QCoreApplication::sendPostedEvents();
    const int minimumWidth = w->minimumSizeHint().width();
    const QString longText = QStringLiteral("ORA-20001: ") + QString(400, u'x');
    w->SetStatusBarStatus(longText);
    w->SetStatusBarTimer(1.5);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w->StatusText(), longText);
    EXPECT_FALSE(w->TimeText().isEmpty());
    EXPECT_EQ(w->minimumSizeHint().width(), minimumWidth);
}

TEST_F(SQLWindowTest, F8RunsTheTextAndBreakShowsTheHourglassUntilTheWindowIsIdle)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("update t set name = 'k'"));
    testsupport::TBreakWhenHeld breaker(Server->BlockNextCall(QStringLiteral("^update t set name = 'k'")));
    vcl::TCursor cursorWhenIdle = vcl::crDefault;
    // The window turns idle (Execute enabled again) inside Break.
    QObject::connect(FrmMain->actExecute, &QAction::changed, [&] {
        if (breaker.Broke && FrmMain->actExecute->isEnabled()) cursorWhenIdle = vcl::ScreenCursor();
    });
    // The default hot keys, as the program binds them at start.
    DM_Pref = new TDM_Pref();
    const auto dropHotKeys = qScopeGuard([] {
        delete DM_Pref;
        DM_Pref = nullptr;
    });
    FrmMain->InitHotKeys();
    FrmMain->activateWindow();
    w->SMSQLWin->setFocus();
    QTest::keyClick(w->SMSQLWin, Qt::Key_F8);
    ASSERT_TRUE(breaker.Broke);
    EXPECT_EQ(cursorWhenIdle, vcl::crHourGlass);
    EXPECT_EQ(vcl::ScreenCursor(), vcl::crDefault);
    EXPECT_EQ(w->StatusText(), QStringLiteral("Execution was cancelled by user"));
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("update t set name = 'k'"));
}

TEST_F(SQLWindowTest, TheTimePanelCountsSecondsWhileTheCallRunsThenShowsItsMeasuredTime)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    FrmMain->actExecute->trigger();
    ASSERT_FALSE(w->TimeText().isEmpty());

    w->SMSQLWin->SetText(QStringLiteral("update t set name = 's'"));
    auto latch = Server->BlockNextCall(QStringLiteral("^update t set name = 's'"));
    bool counted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (counted || !latch->IsBlocked()) return;
        counted = true;
        EXPECT_TRUE(w->TimerSQLExecute->isActive());
        EXPECT_TRUE(w->TimeText().isEmpty());   // the last run's time is gone
        EXPECT_EQ(w->StatusText(), QStringLiteral("Executing..."));
        w->TimerSQLExecuteTimer();   // two ticks of the one-second timer
        w->TimerSQLExecuteTimer();
        EXPECT_EQ(w->TimeText(), UFunc::SecondsToStr(2));
        latch->Release();
    });
    poll.start(1);
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(counted);
    EXPECT_FALSE(w->TimerSQLExecute->isActive());
    EXPECT_EQ(w->TimeText(), UFunc::SecondsToStr(w->FrmQuerySelectResult->TimeOfExecution));
    EXPECT_NE(w->TimeText(), UFunc::SecondsToStr(2));
    EXPECT_EQ(w->StatusText(), QStringLiteral("1 row updated"));
}
