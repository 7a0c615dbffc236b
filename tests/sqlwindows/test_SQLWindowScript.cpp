// A SQL window running a script: the tabs and the statement log a script gives,
// the protection level, failing statements, Break between statements, Execute
// current, and DBMS_OUTPUT around the run.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "shell/UFrmMain.h"
#include <QDialog>

#include "core/UPreferences.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/SQLWindowFixture.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;
using dac::standin::TStandinServer;

namespace {

const QString kCancelled = QStringLiteral("Execution was cancelled by user");

class SQLWindowScriptTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // The statements these tests count are the script's; the dictionary's are tested apart.
        Prefs().Set(Pref::CBSQLWindowShowDictionaryInfoInResultGrid, false);
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
    }

    // Runs the text with the given action and checks what every end of a run leaves.
    void Run(const QString& text, QAction* action = nullptr)
    {
        W->SMSQLWin->SetText(text);
        Server->ClearLog();
        (action ? action : FrmMain->actExecute)->trigger();
        EXPECT_EQ(W->SMSQLWin->Text(), text);
        ExpectIdle();
    }

    void ExpectIdle()
    {
        EXPECT_FALSE(W->FExecuteNonStop);
        EXPECT_FALSE(W->FExecuteCurrentSQL);
        EXPECT_TRUE(FrmMain->actExecute->isEnabled());
        EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    }

    QStringList Sent() const
    {
        QStringList sent;
        for (const QString& s : Server->Statements())
            if (!s.contains(QLatin1String("dbms_transaction")) && !s.contains(QLatin1String("dbms_output"))) sent << s;
        return sent;
    }

    QStringList Captions() const
    {
        QStringList captions;
        for (TTabSheetIg* tab : W->ResultTabs()) captions << tab->Caption();
        return captions;
    }

    // The log rows of a page as "ID picture status rows".
    static QStringList LogRows(TFrmQuerySelectResult* page)
    {
        QStringList rows;
        db::TMemTableEh* log = page->MTDMLSQL;
        for (log->First(); !log->Eof(); log->Next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(log->FieldByName(QStringLiteral("ID"))->AsInteger())
                        .arg(log->FieldByName(QStringLiteral("Picture"))->AsInteger())
                        .arg(log->FieldByName(QStringLiteral("Status"))->AsString().left(9))
                        .arg(log->FieldByName(QStringLiteral("RowsProcessed"))->AsString())
                        .trimmed();
        return rows;
    }

    TFrmSQLWindow* W = nullptr;
};

} // namespace

TEST_F(SQLWindowScriptTest, AScriptGivesATabPerQueryAndAScriptTabPerRunOfOtherStatements)
{
    const struct {
        const char* Script;
        QStringList Captions;
        QList<int> Images;
        QStringList Log;   // rows of the first "Script" tab
        QStringList Sent;
    } cases[] = {
        {"select * from t;\ninsert into t values (2, 'b');\nupdate t set name = 'c' where id = 2;\nselect id from t;",
         {"select t", "Script", "select t"}, {143, 79, 143},
         {"1 94 Done 1 row inserted", "2 94 Done 1 row updated"},
         {"select * from t", "insert into t values (2, 'b')", "update t set name = 'c' where id = 2", "select id from t"}},
        {"prompt Loading; the table\nrem a note\nREMARK another\ninsert into t values (3, 'x');\nselect * from t",
         {"Script", "select t"}, {79, 143}, {"0 94 SQL*Plus", "3 94 Done 1 row inserted"},
         {"insert into t values (3, 'x')", "select * from t"}},
        // Another tool's client lines (SQLcl's LOAD) are skipped alike, named by their tool.
        {"LOAD t t.csv\ninsert into t values (4, 'y');\nload t more.csv;\nselect * from t",
         {"Script", "select t"}, {79, 143}, {"0 94 SQLcl com", "1 94 Done 1 row inserted", "2 94 SQLcl com"},
         {"insert into t values (4, 'y')", "select * from t"}},
        {"SELECT * FROM t;\nselect 1 from dual;", {"SELECT t", "select dual"}, {143, 143}, {},
         {"SELECT * FROM t", "select 1 from dual"}},
        {"select * from t;\n-- only a comment\n;\nselect id from t\n/\n", {"select t", "select t"}, {143, 143}, {},
         {"select * from t", "select id from t"}},
    };
    for (const auto& c : cases) {
        const QString script = QString::fromUtf8(c.Script);
        Run(script);
        EXPECT_EQ(Captions(), c.Captions) << c.Script;
        QList<int> images;
        for (TTabSheetIg* tab : W->ResultTabs()) images << tab->ImageIndex;
        EXPECT_EQ(images, c.Images) << c.Script;
        TTabSheetIg* scriptTab = nullptr;
        for (TTabSheetIg* tab : W->ResultTabs())
            if (!scriptTab && tab->Caption() == QLatin1String("Script")) scriptTab = tab;
        if (!c.Log.isEmpty()) {
            ASSERT_NE(scriptTab, nullptr) << c.Script;
            EXPECT_EQ(scriptTab->Tag->TypeQSelResWnd(), tqsrOther);
            EXPECT_EQ(LogRows(scriptTab->Tag), c.Log) << c.Script;
        }
        EXPECT_EQ(Sent(), c.Sent) << c.Script;
        EXPECT_EQ(W->FrmQuerySelectResult, nullptr);
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << c.Script;
    }
}

TEST_F(SQLWindowScriptTest, SqlPlusLinesOfAScriptAreLoggedAsSkippedAndNeverSent)
{
    const QString procedure = QStringLiteral(
        "create or replace procedure add_region(p_id number, p_name varchar2) as\nbegin\n"
        "  insert into regions values (p_id, p_name);\n  update regions set name = upper(name) where id = p_id;\nend;");
    // Kept in this window: the lines are skipped.
    Ui.Answer(vcl::mrNo);
    Run(QStringLiteral("SET DEFINE OFF\nREM a note\nPROMPT Creating the table\n"
                       "create table regions (id number, name varchar2(20));\n")
        + procedure
        + QStringLiteral("\n/\nSHOW ERRORS\n@setup.sql\ninsert into regions values (1, 'Europe');\n"
                         "START other.sql\ninsert into regions values (2, 'Asia');\nselect * from regions;\nset echo on;"));
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
              QStringList{QStringLiteral("The script holds SQL*Plus commands (SET DEFINE OFF). Run it in a Command Window?")});
    EXPECT_EQ(FrmMain->MDIChildren().size(), 1);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("create table regions (id number, name varchar2(20))"), procedure,
                                   QStringLiteral("insert into regions values (1, 'Europe')"),
                                   QStringLiteral("insert into regions values (2, 'Asia')"),
                                   QStringLiteral("select * from regions")}));
    ASSERT_EQ(Captions(), (QStringList{QStringLiteral("Script"), QStringLiteral("select regions"), QStringLiteral("Script")}));
    // "ID picture status | statement"; a REM line is a comment and has no row.
    auto rows = [](TFrmQuerySelectResult* page) {
        QStringList rows;
        db::TMemTableEh* log = page->MTDMLSQL;
        for (log->First(); !log->Eof(); log->Next())
            rows << QStringLiteral("%1 %2 %3 | %4")
                        .arg(log->FieldByName(QStringLiteral("ID"))->AsInteger())
                        .arg(log->FieldByName(QStringLiteral("Picture"))->AsInteger())
                        .arg(log->FieldByName(QStringLiteral("Status"))->AsString(),
                             log->FieldByName(QStringLiteral("SQL"))->AsString().left(20));
        return rows.join(u'\n').toStdString();
    };
    EXPECT_EQ(rows(W->ResultTabs()[0]->Tag),
              (QStringList{QStringLiteral("0 94 SQL*Plus command skipped: SET DEFINE OFF | SET DEFINE OFF"),
                           QStringLiteral("2 94 SQL*Plus command skipped: PROMPT Creating the table | PROMPT Creating the "),
                           QStringLiteral("3 94 Done | create table regions"),
                           QStringLiteral("4 94 Done | create or replace pr"),
                           QStringLiteral("5 94 SQL*Plus command skipped: SHOW ERRORS | SHOW ERRORS"),
                           QStringLiteral("6 94 SQL*Plus command skipped: @setup.sql | @setup.sql"),
                           QStringLiteral("7 94 Done | insert into regions "),
                           QStringLiteral("8 94 SQL*Plus command skipped: START other.sql | START other.sql"),
                           QStringLiteral("9 94 Done | insert into regions ")}).join(u'\n').toStdString());
    EXPECT_EQ(rows(W->ResultTabs()[2]->Tag),
              "11 94 SQL*Plus command skipped: set echo on; | set echo on;");
    EXPECT_EQ(W->ResultTabs()[1]->Tag->SmartQuery->RecordCount(), 2);
    EXPECT_FALSE(W->ResultTabs()[0]->bErr);
    EXPECT_EQ(W->StatusText(), QStringLiteral("SQL*Plus command skipped: set echo on;"));
    // A skipped row's lines are found again from the log.
    TFrmQuerySelectResult* page = W->ResultTabs()[0]->Tag;
    W->PCQueryResults->SetActivePage(W->ResultTabs()[0]);
    page->MTDMLSQL->First();
    page->MTDMLSQL->Next();
    page->pProcLocateDMLRec(page->DBGridDML);
    EXPECT_EQ(W->AScriptStartLine, 2);
    EXPECT_EQ(W->StatusText(), QStringLiteral("SQL*Plus command skipped: PROMPT Creating the table"));
}

TEST_F(SQLWindowScriptTest, ASqlPlusLineRunAloneSaysItWasSkippedAndSendsNothing)
{
    const QString text = QStringLiteral("select 1 from dual;\nSET DEFINE OFF\n@setup.sql\nrem a note\nrem another\nLOAD t t.csv\n");
    const struct {
        const char* How;
        int Line, Column, LineTo, ColumnTo;   // a selection when LineTo >= 0
        const char* Status;
        bool Asked;   // whether a command window was offered (and declined)
    } cases[] = {
        {"current", 1, 3, -1, 0, "SQL*Plus command skipped: SET DEFINE OFF", true},
        {"current", 2, 3, -1, 0, "SQL*Plus command skipped: @setup.sql", true},
        {"current", 3, 5, -1, 0, "SQL*Plus command skipped: rem a note", false},
        {"selection", 1, 0, 1, 14, "SQL*Plus command skipped: SET DEFINE OFF", true},
        {"selection", 2, 0, 3, 0, "SQL*Plus command skipped: @setup.sql", true},
        {"selection", 3, 0, 5, 0, "No command for execute", false},
        {"current", 5, 2, -1, 0, "SQLcl command skipped: LOAD t t.csv", false},
    };
    for (const auto& c : cases) {
        // The last run's result page shows until the skip.
        Run(QStringLiteral("select * from t"));
        ASSERT_FALSE(W->PanelSingleQuery->isHidden());
        W->SMSQLWin->SetText(text);
        if (c.LineTo >= 0) W->SMSQLWin->setSelection(c.Line, c.Column, c.LineTo, c.ColumnTo);
        else W->SMSQLWin->SetCaretPos({c.Column, c.Line});
        Server->ClearLog();
        Ui.Messages.clear();
        if (c.Asked) Ui.Answer(vcl::mrNo);
        (c.LineTo >= 0 ? FrmMain->actExecute : FrmMain->actExecuteCurrentSQL)->trigger();
        ExpectIdle();
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")).size(), c.Asked ? 1 : 0) << c.How << " " << c.Line;
        EXPECT_EQ(FrmMain->MDIChildren().size(), 1);
        EXPECT_TRUE(Server->Statements().isEmpty()) << c.How << " " << c.Line << " " << Server->Statements().join(u'|').toStdString();
        EXPECT_EQ(W->StatusText().toStdString(), c.Status) << c.How << " " << c.Line;
        EXPECT_TRUE(W->PanelSingleQuery->isHidden()) << c.How << " " << c.Line;
        EXPECT_TRUE(W->ResultTabs().isEmpty());
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << c.How << " " << c.Line;
    }
}

TEST_F(SQLWindowScriptTest, TheLogRowsCarryTheStatementAndItsEditorLines)
{
    W->SMSQLWin->SetText(QStringLiteral("select 1 from dual;\n\ninsert into t\n  values (4, 'x');\ndelete from t where id = 4;"));
    FrmMain->actExecute->trigger();
    ASSERT_EQ(W->ResultTabs().size(), 2);
    TFrmQuerySelectResult* page = W->ResultTabs()[1]->Tag;
    db::TMemTableEh* log = page->MTDMLSQL;
    ASSERT_EQ(log->RecordCount(), 2);
    log->First();
    EXPECT_EQ(log->FieldByName(QStringLiteral("SQL"))->AsString(), QStringLiteral("insert into t\n  values (4, 'x')"));
    EXPECT_EQ(log->FieldByName(QStringLiteral("ScriptStartLine"))->AsInteger(), 2);
    EXPECT_EQ(log->FieldByName(QStringLiteral("ScriptEndLine"))->AsInteger(), 3);
    EXPECT_EQ(page->DBGridDML->FieldColumns(QStringLiteral("Picture"))->ImageList(), &DM->ImageList16_Object);
    EXPECT_FALSE(page->DBGridDML->isHidden());
    EXPECT_FALSE(log->FieldByName(QStringLiteral("Time"))->AsString().isEmpty());
    EXPECT_TRUE(log->FieldByName(QStringLiteral("Time"))->AsString().endsWith(QLatin1String(" s")));
    // The last statement's lines are painted, and a log double click finds a row's lines again.
    EXPECT_TRUE(W->ScriptLineMarked(4));
    EXPECT_FALSE(W->ScriptLineMarked(2));
    log->First();
    page->pProcLocateDMLRec(page->DBGridDML);
    EXPECT_EQ(W->AScriptStartLine, 2);
    EXPECT_EQ(W->AScriptEndLine, 3);
    EXPECT_EQ(W->SMSQLWin->CaretPos().Y, 2);
    EXPECT_TRUE(W->ScriptLineMarked(3));
    EXPECT_EQ(W->StatusText(), QStringLiteral("Done"));
    // After an edit the old lines are no longer painted or located.
    W->SMSQLWin->SetText(W->SMSQLWin->Text() + QStringLiteral("\n"));
    EXPECT_FALSE(W->ScriptLineMarked(3));
    page->pProcLocateDMLRec(page->DBGridDML);
    EXPECT_FALSE(W->ScriptLineMarked(3));
}

TEST_F(SQLWindowScriptTest, TheLogsEllipsisButtonsOpenTheErrorAndTheStatementReadOnly)
{
    Run(QStringLiteral("insert into t values (5, 'a');\ninsert into nosuch values (1);"), FrmMain->actExecuteNonStop);
    ASSERT_EQ(W->ResultTabs().size(), 1);
    TFrmQuerySelectResult* page = W->ResultTabs()[0]->Tag;
    auto* log = page->findChild<grid::TDBGridEh*>(QStringLiteral("DBGridDML"));
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->isVisible());
    ASSERT_EQ(page->MTDMLSQL->RecordCount(), 2);
    auto cell = [&](int row, const char* field) {
        return log->model()->index(row, log->ModelColumnOf(log->FieldColumns(QLatin1String(field))));
    };
    QStringList opened;
    // A click on the cell makes it current and shows its button; a click on the button opens.
    auto pressButton = [&](int row, const char* field) {
        QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::NoModifier, log->visualRect(cell(row, field)).center());
        const QRect button = log->EditButtonRect(cell(row, field));
        ASSERT_FALSE(button.isEmpty()) << field;
        Ui.Messages.clear();
        QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    };
    auto openEditor = [&] {
        Ui.OnDialog([&](QDialog* d) {
            auto* memo = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"));
            opened << memo->Text();
            EXPECT_TRUE(memo->isReadOnly());
            d->reject();
        });
    };
    const struct {
        int Row;
        const char* Field;
        bool Opens;
        QString Text;
    } cases[] = {
        {1, "Status", true, page->MTDMLSQL->Lookup(QStringLiteral("ID"), 1, QStringLiteral("Status")).toString()},
        {0, "Status", false, {}},
        {0, "SQL", true, QStringLiteral("insert into t values (5, 'a')")},
        {1, "SQL", true, QStringLiteral("insert into nosuch values (1)")},
    };
    ASSERT_TRUE(cases[0].Text.startsWith(QLatin1String("ORA-00942")));
    for (const auto& c : cases) {
        opened.clear();
        if (c.Opens) openEditor();
        pressButton(c.Row, c.Field);
        EXPECT_EQ(page->MTDMLSQL->RecNo(), c.Row + 1) << c.Field;
        EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")).size(), c.Opens ? 1 : 0) << c.Row << c.Field;
        EXPECT_EQ(opened, c.Opens ? QStringList{c.Text} : QStringList{}) << c.Row << c.Field;
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
    // The statement log has no other buttons.
    for (const char* f : {"ID", "Picture", "Time", "RowsProcessed"})
        EXPECT_EQ(log->FieldColumns(QLatin1String(f))->ButtonStyle(), grid::cbsNone) << f;
}

TEST_F(SQLWindowScriptTest, TheProtectionLevelRefusesOrAsksOnceBeforeChangesAreSent)
{
    const QString query = QStringLiteral("select * from t");
    const QString dml = QStringLiteral("delete from t where id = 99");
    const QString both = query + QStringLiteral(";\n") + dml;
    const QString sqlPlus = QStringLiteral("SET DEFINE OFF\nPROMPT x\n@setup.sql");
    const QString message = QStringLiteral("It was protection level set for Execute command for this connection.");
    const struct {
        int Level;
        int Answer;   // 0: no question
        QString Text;
        bool Sent;
        QString Error;
    } cases[] = {
        {0, 0, query, true, {}},   {0, 0, dml, true, {}},          {0, 0, both, true, {}},
        {1, 0, query, true, {}},   {1, 0, dml, false, message},    {1, 0, both, false, message},
        {2, 0, query, true, {}},   {2, vcl::mrYes, dml, true, {}}, {2, vcl::mrNo, dml, false, {}},
        {2, vcl::mrYes, both, true, {}}, {2, vcl::mrNo, both, false, {}},
        {3, 0, query, true, {}},   {3, 0, dml, false, {}},         {3, 0, both, false, {}},
        // SQL*Plus lines are never sent, so the level asks nothing of them; the one question is
        // the offer of a command window, declined.
        {3, vcl::mrNo, sqlPlus, false, {}}, {3, vcl::mrNo, sqlPlus + QStringLiteral("\n") + query, true, {}},
    };
    for (const auto& c : cases) {
        FrmMain->ActiveConnectionSettings.ProtExecSQLTestWnd = c.Level;
        if (c.Answer) Ui.Answer(c.Answer);
        Ui.Messages.clear();
        Run(c.Text);
        EXPECT_EQ(!Sent().isEmpty(), c.Sent) << c.Level << " " << c.Text.toStdString();
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")).size(), c.Answer ? 1 : 0) << c.Level << " " << c.Text.toStdString();
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), c.Error.isEmpty() ? QStringList() : QStringList{c.Error})
            << c.Level << " " << c.Text.toStdString();
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
}

TEST_F(SQLWindowScriptTest, AFailingStatementAsksWhetherToGoOnUnlessNonStop)
{
    const QString script = QStringLiteral(
        "insert into t values (5, 'a');\ninsert into nosuch values (1);\ninsert into t values (6, 'b');");
    // Cancel ends the run.
    Ui.AnswerDialog(vcl::mrCancel);
    Run(script);
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].contains(QLatin1String("ORA-00942")));
    EXPECT_FALSE(Sent().contains(QStringLiteral("insert into t values (6, 'b')")));
    ASSERT_EQ(W->ResultTabs().size(), 1);
    TTabSheetIg* tab = W->ResultTabs()[0];
    EXPECT_TRUE(tab->bErr);
    EXPECT_EQ(tab->ImageIndex, 28);
    const QStringList rows = LogRows(tab->Tag);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringLiteral("0 94 Done 1 row inserted"));
    EXPECT_EQ(rows[1], QStringLiteral("1 95 ORA-00942"));
    tab->Tag->MTDMLSQL->Last();
    EXPECT_TRUE(tab->Tag->MTDMLSQL->FieldByName(QStringLiteral("HaveError"))->AsBoolean());

    // The other button goes on.
    Ui.Messages.clear();
    Ui.AnswerDialog(vcl::mrOk);
    Run(script);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Sent().contains(QStringLiteral("insert into t values (6, 'b')")));
    EXPECT_EQ(LogRows(W->ResultTabs()[0]->Tag).size(), 3);

    // Non-stop asks nothing.
    Ui.Messages.clear();
    Run(script, FrmMain->actExecuteNonStop);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    EXPECT_TRUE(Sent().contains(QStringLiteral("insert into t values (6, 'b')")));
    EXPECT_TRUE(W->ResultTabs()[0]->bErr);

    // ORA-24344: the statement failed, but nothing is marked and nobody is asked.
    Server->SetCompileErrors(QStringLiteral("SCOTT.P1"), {QStringLiteral("1:20:PLS-00103: bad")});
    Ui.Messages.clear();
    Run(QStringLiteral("create or replace procedure p1 as begin null; end;\n/\ninsert into t values (7, 'c');"));
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    ASSERT_EQ(W->ResultTabs().size(), 1);
    EXPECT_FALSE(W->ResultTabs()[0]->bErr);
    EXPECT_EQ(W->ResultTabs()[0]->ImageIndex, 79);
    const QStringList compiled = LogRows(W->ResultTabs()[0]->Tag);
    ASSERT_EQ(compiled.size(), 2);
    EXPECT_EQ(compiled[0], QStringLiteral("0 95 ORA-24344"));
    EXPECT_EQ(compiled[1], QStringLiteral("1 94 Done 1 row inserted"));
}

TEST_F(SQLWindowScriptTest, BreakStopsTheScriptBetweenStatements)
{
    W->CBOutputEnabled->setChecked(true);
    testsupport::TBreakWhenHeld breaker(Server->BlockNextCall(QStringLiteral("^select 2 from dual")));
    Run(QStringLiteral("select 1 from dual;\nselect 2 from dual;\nselect 3 from dual;\nselect 4 from dual;\nselect 5 from dual;"));
    EXPECT_TRUE(breaker.Broke);
    // A Break is no error to ask about: the run ends.
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    const QList<TTabSheetIg*> tabs = W->ResultTabs();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_TRUE(tabs[1]->bErr);
    EXPECT_TRUE(tabs[1]->Tag->ErrMsg.startsWith(QStringLiteral("ORA-01013")));
    EXPECT_EQ(tabs[2]->Tag->StatusBarText, kCancelled);
    EXPECT_EQ(W->StatusText(), kCancelled);
    for (const char* s : {"select 3 from dual", "select 4 from dual", "select 5 from dual"})
        EXPECT_FALSE(Server->Statements().contains(QLatin1String(s))) << s;
    // Nor is the output read after it.
    for (const QString& s : Server->Statements()) EXPECT_FALSE(s.contains(QLatin1String("get_lines"))) << s.toStdString();
}

TEST_F(SQLWindowScriptTest, AStatementBrokenOffIsLoggedAsCancelledNotAsFailed)
{
    testsupport::TBreakWhenHeld breaker(Server->BlockNextCall(QStringLiteral("^insert into t values \\(9")));
    Run(QStringLiteral("insert into t values (8, 'a');\ninsert into t values (9, 'b');\ninsert into t values (10, 'c');"));
    EXPECT_TRUE(breaker.Broke);
    ASSERT_EQ(W->ResultTabs().size(), 1);
    const QStringList rows = LogRows(W->ResultTabs()[0]->Tag);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringLiteral("0 94 Done 1 row inserted"));
    EXPECT_EQ(rows[1], QStringLiteral("1 114 ORA-01013"));
}

TEST_F(SQLWindowScriptTest, ExecuteCurrentRunsOnlyTheStatementUnderTheCaret)
{
    const QString text = QStringLiteral("select 1 from dual;\n\nselect 2 from dual;\nselect 3 from dual;\n\n");
    const struct {
        int Line, Column;
        bool Select;         // a selection from the text's start to the caret
        const char* Sent;    // nullptr: "No command for execute"
    } cases[] = {
        {2, 3, false, "select 2 from dual"}, {2, 18, false, "select 2 from dual"},
        {2, 19, false, "select 2 from dual"}, {1, 0, false, nullptr},
        {3, 0, false, "select 3 from dual"}, {5, 0, false, nullptr},
        {2, 3, true, "select 2 from dual"},
    };
    for (const auto& c : cases) {
        W->SMSQLWin->SetText(text);
        if (c.Select) W->SMSQLWin->setSelection(0, 0, c.Line, c.Column);
        else W->SMSQLWin->SetCaretPos({c.Column, c.Line});
        Server->ClearLog();
        FrmMain->actExecuteCurrentSQL->trigger();
        ExpectIdle();
        if (c.Sent) {
            EXPECT_EQ(Sent(), QStringList{QLatin1String(c.Sent)}) << c.Line << ":" << c.Column;
        } else {
            EXPECT_TRUE(Sent().isEmpty()) << c.Line << ":" << c.Column;
            EXPECT_EQ(W->StatusText(), QStringLiteral("No command for execute"));
            EXPECT_TRUE(W->PanelSingleQuery->isHidden());
        }
    }
    // The next plain Execute runs the whole text.
    W->SMSQLWin->SetCaretPos({0, 1});
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    EXPECT_EQ(Sent().size(), 3);
}

TEST_F(SQLWindowScriptTest, ASelectionWithoutStatementSendsNothingATextWithoutStatementIsSentWhole)
{
    W->SMSQLWin->SetText(QStringLiteral("-- a note\nselect * from t"));
    W->SMSQLWin->setSelection(0, 0, 0, 9);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    ExpectIdle();
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(W->StatusText(), QStringLiteral("No command for execute"));

    Run(QStringLiteral("-- only a note"));
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("-- only a note")});
    ASSERT_NE(W->FrmQuerySelectResult, nullptr);
    EXPECT_TRUE(W->PanelSingleQuery->isHidden());

    // An empty editor, or one of blanks, has nothing to run: said, no server error.
    Ui.Messages.clear();
    for (const QString& empty : {QString(), QStringLiteral("  \n\t\n")}) {
        W->SMSQLWin->SetText(empty);
        Server->ClearLog();
        FrmMain->actExecute->trigger();
        ExpectIdle();
        EXPECT_TRUE(Sent().isEmpty());
        EXPECT_EQ(W->StatusText(), QStringLiteral("No command for execute"));
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    }
}

TEST_F(SQLWindowScriptTest, ACancelledBindDialogMarksItsLogRowAndEndsTheRun)
{
    Ui.AnswerDialog(vcl::mrCancel);
    Run(QStringLiteral("insert into t values (8, 'a');\ninsert into t values (:v, 'x');\ninsert into t values (9, 'b');"));
    ASSERT_EQ(W->ResultTabs().size(), 1);
    const QStringList rows = LogRows(W->ResultTabs()[0]->Tag);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1], QStringLiteral("1 114 Execution"));   // cancelled, not failed
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("insert into t values (8, 'a')")});
}

TEST_F(SQLWindowScriptTest, DBMSOutputIsEnabledBySizeAndDisabledOnlyAfterATickedRun)
{
    auto enableSize = [this]() -> QVariant {
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("dbms_output.enable")))
                return e.Binds.value(QStringLiteral("S"), QStringLiteral("absent"));
        return QStringLiteral("not sent");
    };
    auto disabled = [this] {
        return Server->Statements().contains(QStringLiteral("begin sys.dbms_output.disable; end;"));
    };
    W->CBOutputEnabled->setChecked(false);
    Run(QStringLiteral("select 1 from dual"));
    EXPECT_EQ(enableSize(), QVariant(QStringLiteral("not sent")));
    EXPECT_FALSE(disabled());

    W->CBOutputEnabled->setChecked(true);
    Run(QStringLiteral("select 1 from dual"));
    EXPECT_FALSE(enableSize().isValid() && !enableSize().isNull()) << enableSize().toString().toStdString();

    Prefs().Set(Pref::SEOracleOutputBufferSize, 50000);
    Run(QStringLiteral("select 1 from dual"));
    EXPECT_EQ(enableSize().toInt(), 50000);
    Prefs().Set(Pref::SEOracleOutputBufferSize, 0);

    Server->SetServerVersion(QStringLiteral("9.2.0.1.0"));
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
    Run(QStringLiteral("select 1 from dual"));
    EXPECT_EQ(enableSize().toInt(), 1000000);

    W->CBOutputEnabled->setChecked(false);
    Run(QStringLiteral("select 1 from dual"));
    EXPECT_TRUE(disabled());
    Run(QStringLiteral("select 1 from dual"));
    EXPECT_FALSE(disabled());
}

// The window's own reader block runs on the stand-in's PL/SQL: the lines arrive whole and in order.
TEST_F(SQLWindowScriptTest, TheOutputLinesAppearAndTheOutputTabComesForwardByThePreference)
{
    W->CBOutputEnabled->setChecked(true);
    const QString output = QStringLiteral("begin dbms_output.put_line('hello'); dbms_output.put_line('world'); end;");
    const QString quiet = QStringLiteral("select 1 from dual");
    const QString failing = QStringLiteral("begin dbms_output.put_line('x'); end;\n/\ninsert into nosuch values (1);");
    const struct {
        int Rule;
        QString Text;
        bool Forward;
    } cases[] = {
        {0, output, false}, {1, output, true}, {1, quiet, true}, {2, output, true}, {2, quiet, false},
        {1, failing, false}, {2, failing, false},
    };
    for (const auto& c : cases) {
        Prefs().Set(Pref::RGAutoSelectOutputPage, c.Rule);
        W->PageControlSqlWin->setCurrentWidget(W->TSSQL);
        if (c.Text == failing) Ui.AnswerDialog(vcl::mrOk);
        Run(c.Text);
        EXPECT_EQ(W->PageControlSqlWin->currentWidget() == W->TSOutput, c.Forward)
            << c.Rule << " " << c.Text.toStdString();
    }
    // Many lines come through the five-line calls in order.
    Prefs().Set(Pref::RGAutoSelectOutputPage, 0);
    QString many = QStringLiteral("begin ");
    for (int i = 1; i <= 12; ++i) many += QStringLiteral("dbms_output.put_line('line %1'); ").arg(i);
    many += QStringLiteral("dbms_output.put_line(''); end;");
    Ui.Messages.clear();
    Run(many);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    QStringList expected;
    for (int i = 1; i <= 12; ++i) expected << QStringLiteral("line %1").arg(i);
    expected << QString();
    EXPECT_EQ(W->SMOutput->Text().split(u'\n'), expected);
}

TEST_F(SQLWindowScriptTest, APageTheRunMakesFetchesAsThePreferencesSay)
{
    for (int i = 2; i <= 6; ++i) DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (%1, 'r')").arg(i));
    DM->OraSessionMain->Commit();
    Prefs().Set(Pref::SERecordsPerPage, 2);
    Run(QStringLiteral("select * from t"));
    EXPECT_EQ(W->StatusText(), QStringLiteral("2 rows selected"));
    Run(QStringLiteral("select * from t;\nselect id from t;"));
    ASSERT_EQ(W->ResultTabs().size(), 2);
    // Each page fetches two rows a round trip (its grid may ask for a second page to fill
    // its rows, so the count read is not the figure to look at).
    for (TTabSheetIg* tab : W->ResultTabs()) EXPECT_EQ(tab->Tag->ACustomSmartQuery->FetchRows(), 2);
    // Fetch-all reads every row at once.
    Prefs().Set(Pref::CBSQLWindowFetchAllRecords, true);
    Run(QStringLiteral("select * from t;\nselect id from t;"));
    for (TTabSheetIg* tab : W->ResultTabs()) EXPECT_EQ(tab->Tag->ACustomSmartQuery->RecordCount(), 6);
}

TEST_F(SQLWindowScriptTest, TheSinglePageShowsByItsOutcomeSizedToTheText)
{
    W->resize(800, 900);
    W->SMSQLWin->SetText(QStringLiteral("select *\nfrom t\n\n"));
    FrmMain->actExecute->trigger();
    ASSERT_FALSE(W->PanelSingleQuery->isHidden());
    const int lineHeight = W->SMSQLWin->textHeight(W->SMSQLWin->CaretPos().Y);
    const int expected = W->height() - 200 < lineHeight * 6 + 40 ? W->height() / 2 - 40 : lineHeight * 6 + 40;
    EXPECT_EQ(W->SplitterSQLWin->sizes().value(0), expected);

    // Three outcomes of a failed statement: the error window, the cancel text, the message as status.
    Ui.Messages.clear();
    Run(QStringLiteral("select * from nosuch"));
    EXPECT_TRUE(W->PanelSingleQuery->isHidden());
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].contains(QLatin1String("ORA-00942")));

    Server->SetCompileErrors(QStringLiteral("SCOTT.P2"), {QStringLiteral("1:20:PLS-00103: bad")});
    Ui.Messages.clear();
    Run(QStringLiteral("create or replace procedure p2 as begin null; end;"));
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    EXPECT_TRUE(W->StatusText().contains(QLatin1String("ORA-24344"))) << W->StatusText().toStdString();
}

TEST_F(SQLWindowScriptTest, AFailingDBMSOutputCallIsShownAndEndsTheRun)
{
    W->CBOutputEnabled->setChecked(true);
    Server->OnMatch(QStringLiteral("dbms_output\\.enable"), TStandinAnswer::Error(6550, QStringLiteral("line 1, column 7: no enable")));
    Run(QStringLiteral("insert into t values (10, 'a');\ninsert into t values (11, 'b');"), FrmMain->actExecuteNonStop);
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].contains(QLatin1String("ORA-06550")));
    EXPECT_TRUE(Sent().isEmpty());
}
