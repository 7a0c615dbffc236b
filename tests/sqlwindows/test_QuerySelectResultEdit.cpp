// Editing the rows of a result page and writing them back through the page's
// query against the stand-in: query shapes, refusals, insert, copy and delete,
// the cell editors and the drop-down lists of foreign keys.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "core/UDM.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/data/DataDriverEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "sqlwindows/UFrmValueEditor.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinServer;

namespace {

// Edits rows in a result page and checks what reaches the tables and what the user is told. SetUp
// makes a table with a key and one whose rows cannot be told apart, then opens one window, W, that
// the tests share with the helpers. A test runs a query, changes cells through the page's dataset
// and posts with the toolbar; Db then reads the table, Statements reads the server's log, and Ui
// holds the messages shown. Posts are not committed, so a test can undo them with a rollback on
// the window's session.
class ResultEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("resedit"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        Server->SetLockTimeout(100);
        Prefs().Set(Pref::RBMultiSession, true);
        FrmMain->show();
        // The start-up continuation (the restore offer) is no part of these tests.
        if (auto* startUp = FrmMain->findChild<QTimer*>(QStringLiteral("TimerStartUp"))) startUp->stop();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        // Every column serves a test: id names the row, name refuses NULL, note shows its default
        // after an insert, and body holds a large value for the value editor.
        Exec("create table emp (id number(9) primary key, name varchar2(10) not null, "
             "note varchar2(20) default 'new', created date, body clob)");
        // The note column is left out of the insert, so it takes its default 'new'.
        for (int i = 1; i <= 5; ++i)
            Exec(QStringLiteral("insert into emp (id, name, created, body) values (%1, 'N%1', sysdate, 'text %1')").arg(i));
        // Two equal rows and no key: nothing in the select list short of ROWID can tell them
        // apart.
        Exec("create table dup (name varchar2(10))");
        Exec("insert into dup values ('same')");
        Exec("insert into dup values ('same')");
        DM->OraSessionMain->Commit();
        W = testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction);
        ASSERT_NE(W, nullptr);
    }

    void TearDown() override { testsupport::DestroyShellForms(Name); }

    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // Lets the tests pass plain literals, including ones split over several source lines.
    void Exec(const char* sql) { Exec(QString::fromUtf8(sql)); }

    // Returns the page, so its checks are of the kind that does not end the test: gtest's fatal
    // assertions work only in functions returning void. The tests take the page anew from each
    // call.
    TFrmQuerySelectResult* Run(const QString& sql)
    {
        W->SMSQLWin->SetText(sql);
        FrmMain->actExecute->trigger();
        EXPECT_TRUE(W->FrmQuerySelectResult->ErrMsg.isEmpty()) << W->FrmQuerySelectResult->ErrMsg.toStdString();
        // The page's dictionary read runs on a worker: the statements a test counts come after it.
        TFrmQuerySelectResult* page = W->FrmQuerySelectResult;
        EXPECT_TRUE(testsupport::WaitUntil([page] { return !page->QueryColumnsInfoReading(); }));
        return page;
    }

    // A value of the table as another session sees it after the window's commit-free change.
    QString Db(const QString& sql)
    {
        dac::TOraQuery q;
        // Reads through the window's own session, which sees a posted change before it is
        // committed.
        q.SetSession(W->OraSession1);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields()[0]->AsString();
    }

    QStringList Statements(const QString& kind = QStringLiteral("execute")) const
    {
        QStringList out;
        for (const auto& e : Server->Log())
            if (e.Kind == kind) out << e.Text.simplified();
        return out;
    }

    // Edit is called only from the browse state. During an insert or an edit already begun the
    // value goes into the pending row, which is how the insert tests fill several cells.
    static void SetCell(TFrmQuerySelectResult* page, const char* field, const QString& value)
    {
        if (page->SmartQuery->State() == db::dsBrowse) page->SmartQuery->Edit();
        page->SmartQuery->FieldByName(QString::fromUtf8(field))->SetAsString(value);
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<TStandinServer> Server;
    // Stays null when SetUp stops early.
    TFrmSQLWindow* W = nullptr;
};

} // namespace

TEST_F(ResultEditTest, PostsWriteTheRowByRowidOrByItsKeyAndRefuseWhatCannotNameOneRow)
{
    // One query with the cell to change, a statement to check the table with, and the outcome
    // expected.
    struct TCase {
        const char* sql;
        const char* field;
        const char* check;      // the value the table holds afterwards
        const char* expected;
        const char* message;    // "" when the post goes through
    };
    // The first three cases name the row by ROWID, by a key in first place and by a key further
    // along the select list. In the last one both rows have a NULL code, and the count of 2 shows
    // that neither was changed.
    const TCase cases[] = {
        {"select e.rowid, e.* from emp e order by id", "NAME", "select name from emp where id = 1", "typed", ""},
        {"select id, name from emp order by id", "NAME", "select name from emp where id = 1", "typed", ""},
        {"select name, id from emp order by id", "NAME", "select name from emp where id = 1", "typed", ""},
        // A unique key's NULLs do not name one row: the write-back refuses what reaches two.
        {"select code, name from tagged where code is null", "NAME", "select count(*) from tagged where name = 'x'", "2",
         "match 2 rows"},
    };
    Exec("create table tagged (code varchar2(5) unique, name varchar2(10))");
    Exec("insert into tagged values (null, 'x')");
    Exec("insert into tagged values (null, 'x')");
    DM->OraSessionMain->Commit();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sql);
        TFrmQuerySelectResult* page = Run(QString::fromUtf8(c.sql));
        // Messages collect over the whole test, so they are emptied for each case.
        Ui.Messages.clear();
        const QString value = QStringLiteral("typed");
        SetCell(page, c.field, value);
        EXPECT_TRUE(page->tbPost->isEnabled());
        EXPECT_TRUE(page->tbCancel->isEnabled());
        page->tbPost->trigger();
        EXPECT_EQ(Db(QString::fromUtf8(c.check)), QString::fromUtf8(c.expected));
        // An empty string marks a case whose post has to succeed.
        if (*c.message) {
            ASSERT_FALSE(Ui.Messages.isEmpty());
            EXPECT_TRUE(Ui.Messages.last().Text.contains(QString::fromUtf8(c.message))) << Ui.Messages.last().Text.toStdString();
            EXPECT_EQ(Ui.Messages.size(), 1) << "one message";
            EXPECT_EQ(page->SmartQuery->State(), db::dsEdit) << "the user's values stay";
            EXPECT_EQ(page->SmartQuery->FieldByName(QString::fromUtf8(c.field))->AsString().left(5), value.left(5));
            page->tbCancel->trigger();
        } else {
            EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
            EXPECT_EQ(page->SmartQuery->State(), db::dsBrowse);
            EXPECT_TRUE(W->CanEndTransaction()) << "Commit and Rollback light up";
            // Without this rollback 'typed' would stay in the row, and the next case would pass
            // its check even if its own post wrote nothing.
            W->OraSession1->Rollback();
        }
        // Whether the row was posted or cancelled, no edit is pending afterwards and both buttons
        // must be off.
        EXPECT_FALSE(page->tbPost->isEnabled());
        EXPECT_FALSE(page->tbCancel->isEnabled());
    }
}

TEST_F(ResultEditTest, RowsThatNameNoSingleRowOfOneTableRefuseTheFirstKeyAndSayWhatToAdd)
{
    struct TCase {
        const char* sql;
        const char* field;    // the cell typed into
        const char* reason;   // a part of the status bar's text
    };
    // The advice depends on the query. DUP has no key, so only its ROWID would help, while EMP
    // could also be named by ID. A join, an aggregate and a union get a reason without a column to
    // add.
    const TCase cases[] = {
        {"select name from dup", "NAME", "Add the ROWID of DUP to the select list"},
        {"select created, name from emp order by name", "NAME", "Add the ROWID of EMP or all columns of its key (ID)"},
        {"select e.name, d.name dname from emp e, dup d order by 1", "NAME", "do not name rows of EMP"},
        {"select count(*) from emp", "COUNT(*)", "not rows of one table"},
        {"select id, name from emp union all select 9, name from dup", "NAME", "not rows of one table"},
    };
    QLabel* status = W->StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelStatus"));
    ASSERT_NE(status, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sql);
        TFrmQuerySelectResult* page = Run(QString::fromUtf8(c.sql));
        const int rows = page->SmartQuery->RecordCount();
        Server->ClearLog();
        Ui.Messages.clear();
        grid::TDBGridEh* g = page->DBGridSelectResult;
        g->setFocus();
        // The field is translated to its model column, as the grid may order its columns
        // differently from the dataset.
        const QModelIndex cell = g->model()->index(0, g->ModelColumnOf(g->FindFieldColumn(QString::fromUtf8(c.field))));
        ASSERT_TRUE(cell.isValid());
        g->setCurrentIndex(cell);
        // Emptied so that a text found afterwards can come only from the key press.
        W->SetStatusBarStatus(QString());
        // Typing a character into a grid cell normally opens its editor, which makes it the first
        // point where the refusal has to act.
        QTest::keyClick(g, Qt::Key_X);
        QCoreApplication::processEvents();
        // A hidden line edit may exist under the viewport, so each one is checked for being
        // visible and not for being there.
        for (auto* editor : g->viewport()->findChildren<QLineEdit*>())
            EXPECT_FALSE(editor->isVisible()) << "no editor opened";
        EXPECT_TRUE(status->text().contains(QString::fromUtf8(c.reason))) << status->text().toStdString();
        // Nor by the commands or in code: nothing changes and nothing is sent (the first key
        // asked the dictionary how the rows name rows; nothing after it).
        Server->ClearLog();
        W->SetStatusBarStatus(QString());
        // The status was cleared again above, so the reason found now was written by this command.
        page->tbInsert->trigger();
        EXPECT_TRUE(status->text().contains(QString::fromUtf8(c.reason))) << status->text().toStdString();
        page->tbDelete->trigger();
        page->tbCopyRow->trigger();
        // Code that goes to the dataset directly is refused too, with the silent exception, so no
        // message box follows.
        EXPECT_THROW(page->SmartQuery->Edit(), rtl::EAbort);
        EXPECT_EQ(page->SmartQuery->State(), db::dsBrowse);
        // The count was taken before the key press; an unchanged number shows that neither insert
        // nor copy added a row and that delete removed none.
        EXPECT_EQ(page->SmartQuery->RecordCount(), rows);
        EXPECT_TRUE(Statements().isEmpty()) << Statements().join("\n").toStdString();
        EXPECT_TRUE(Ui.Messages.isEmpty()) << "a status, no message box";
    }
}

TEST_F(ResultEditTest, AKeyedPostReadsBackOnlyARowItsNewKeyNamesAlone)
{
    // A unique column takes any number of NULLs, so 'A' names one row, but setting it to NULL
    // makes it equal to the row already there.
    Exec("create table tagged (code varchar2(5) unique, name varchar2(10))");
    Exec("insert into tagged values ('A', 'first')");
    Exec("insert into tagged values (null, 'other')");
    // The key has no precision, unlike the number(9) of emp.
    Exec("create table plain (id number primary key, name varchar2(10))");
    Exec("insert into plain values (1, 'one')");
    DM->OraSessionMain->Commit();
    QLabel* status = W->StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelStatus"));

    // The new key (NULL) now matches two rows: the record keeps what was posted and the
    // status bar says it was not read again.
    TFrmQuerySelectResult* page = Run(QStringLiteral("select code, name from tagged where code = 'A'"));
    Ui.Messages.clear();
    SetCell(page, "NAME", QStringLiteral("posted"));
    // The row is still found by its old key 'A' when it is written. Reading it back would need the
    // new key, and "code is null" then matches both 'posted' and 'other'.
    page->SmartQuery->FieldByName(QStringLiteral("CODE"))->Clear();
    page->tbPost->trigger();
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_EQ(page->SmartQuery->State(), db::dsBrowse);
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("posted"));
    EXPECT_TRUE(status->text().contains(QStringLiteral("not read again"))) << status->text().toStdString();
    // The second row has the same key after the post, so it is checked that the write did not
    // touch it.
    EXPECT_EQ(Db(QStringLiteral("select count(*) from tagged where name = 'other'")), QStringLiteral("1"));
    EXPECT_EQ(Db(QStringLiteral("select count(*) from tagged where code is null and name = 'posted'")), QStringLiteral("1"));
    W->OraSession1->Rollback();

    // A NUMBER key without precision names the row.
    page = Run(QStringLiteral("select id, name from plain"));
    Ui.Messages.clear();
    SetCell(page, "NAME", QStringLiteral("typed"));
    page->tbPost->trigger();
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_EQ(Db(QStringLiteral("select name from plain where id = 1")), QStringLiteral("typed"));
    W->OraSession1->Rollback();
}

TEST_F(ResultEditTest, ALockedRowOrAViolatedConstraintKeepsTheUsersValuesAndCancelBringsBackTheFetchedOnes)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.rowid, e.* from emp e order by id"));
    // Another session holds the first row.
    dac::TOraSession other;
    UDM::CopySessionParams(DM->OraSessionMain, &other);
    // With auto-commit the update would end its transaction at once and hold no lock.
    other.SetAutoCommit(false);
    other.Connect();
    other.ExecSQL(QStringLiteral("update emp set note = 'held' where id = 1"));
    Server->ClearLog();
    SetCell(page, "NAME", QStringLiteral("typed"));
    // The lock attempt meets the row held by the other session and fails with ORA-00054, the error
    // for a busy resource under NOWAIT.
    page->tbPost->trigger();
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages.last().Text.contains(QStringLiteral("ORA-00054"))) << Ui.Messages.last().Text.toStdString();
    EXPECT_EQ(page->SmartQuery->State(), db::dsEdit);
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("typed"));
    const QStringList sent = Statements();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent.first().endsWith(QStringLiteral("for update nowait"))) << "the row is locked first, failing at once";
    // The lock request is the only statement sent, so no update followed the failure.
    EXPECT_EQ(sent.size(), 1) << sent.join("\n").toStdString();
    // Frees the row; otherwise the next post would fail on the lock again and never reach the
    // constraint.
    other.Rollback();
    // A missing NOT NULL value: the server's message, the row as typed.
    Ui.Messages.clear();
    // The dataset is still in the edit state from the refused post, so the field can be changed
    // without another Edit.
    page->SmartQuery->FieldByName(QStringLiteral("NAME"))->Clear();
    page->tbPost->trigger();
    ASSERT_EQ(Ui.Messages.size(), 1);
    // ORA-01407 is the server's error for updating a column to NULL, so this time the statement
    // got past the lock and was refused by the constraint.
    EXPECT_TRUE(Ui.Messages.last().Text.contains(QStringLiteral("ORA-01407"))) << Ui.Messages.last().Text.toStdString();
    page->tbCancel->trigger();
    EXPECT_EQ(page->SmartQuery->State(), db::dsBrowse);
    // Back to the value as fetched, not to the 'typed' of the first attempt.
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("N1"));
    EXPECT_EQ(Db(QStringLiteral("select name from emp where id = 1")), QStringLiteral("N1"));
}

TEST_F(ResultEditTest, TextThatDoesNotConvertIsRefusedInTheCellWhoseEditorStaysOpen)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.rowid, e.* from emp e order by id"));
    grid::TDBGridEh* g = page->DBGridSelectResult;
    const QModelIndex cell = g->model()->index(0, g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("ID"))));
    g->setCurrentIndex(cell);
    g->edit(cell);
    auto* editor = g->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // ID is a number, so this text cannot be taken into the field.
    editor->setText(QStringLiteral("abc"));
    Server->ClearLog();
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();   // the delegate commits on its queued call
    // The message may come through either of the two channels; what counts is that there is
    // exactly one.
    ASSERT_EQ(Ui.Texts("errorwindow").size() + Ui.Texts("error").size(), 1);
    EXPECT_TRUE(editor->isVisible()) << "the editor stays open";
    EXPECT_TRUE(Statements().isEmpty()) << "nothing is posted";
    // A text that converts is kept in the row until it is posted.
    editor->setText(QStringLiteral("77"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();   // the delegate commits on its queued call
    EXPECT_EQ(page->SmartQuery->State(), db::dsEdit);
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("ID"))->AsInteger(), 77);
    page->tbPost->trigger();
    // The changed cell is the key itself. The query also selects ROWID, which still names the row
    // while its id goes from 1 to 77.
    EXPECT_EQ(Db(QStringLiteral("select count(*) from emp where id = 77")), QStringLiteral("1"));
}

TEST_F(ResultEditTest, InsertShowsTheDefaultsCopyRowTakesOneRowAndDeleteGoesFromTheLastSelectedToTheFirst)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.rowid, e.* from emp e order by id"));
    page->tbInsert->trigger();
    EXPECT_EQ(page->SmartQuery->State(), db::dsInsert);
    SetCell(page, "ID", QStringLiteral("10"));
    SetCell(page, "NAME", QStringLiteral("ten"));
    page->tbPost->trigger();
    EXPECT_EQ(page->SmartQuery->State(), db::dsBrowse);
    // Nothing was typed into NOTE, so 'new' comes from the column's default.
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NOTE"))->AsString(), QStringLiteral("new")) << "the default shows";
    // The server assigns the ROWID on insert; finding it in the record shows that it was brought
    // back to the page.
    EXPECT_FALSE(page->SmartQuery->FieldByName(QStringLiteral("ROWID"))->AsString().isEmpty());
    EXPECT_EQ(Db(QStringLiteral("select name from emp where id = 10")), QStringLiteral("ten"));

    // Copy Row: the current row's values but ROWID, in a new row.
    ASSERT_TRUE(page->SmartQuery->Locate(QStringLiteral("ID"), 2));
    page->tbCopyRow->trigger();
    EXPECT_EQ(page->SmartQuery->State(), db::dsInsert);
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("N2"));
    EXPECT_TRUE(page->SmartQuery->FieldByName(QStringLiteral("ROWID"))->IsNull());
    // The copy takes over ID 2 as well, which the primary key would refuse, so a new one is typed
    // before posting.
    SetCell(page, "ID", QStringLiteral("12"));
    page->tbPost->trigger();
    EXPECT_EQ(Db(QStringLiteral("select name from emp where id = 12")), QStringLiteral("N2"));

    // Three selected rows: deleted from the last selected to the first.
    grid::TDBGridEh* g = page->DBGridSelectResult;
    // Locate makes the row current and the next call adds it to the selection, so the rows are
    // selected in the order 1, 3, 4.
    for (int id : {1, 3, 4}) {
        ASSERT_TRUE(page->SmartQuery->Locate(QStringLiteral("ID"), id));
        g->SelectedRows().SetCurrentRowSelected(true);
    }
    page->tbCopyRow->trigger();
    EXPECT_EQ(Ui.Messages.last().Text, QStringLiteral("Please select only 1 row"));
    QStringList expected;
    // The ROWIDs are read now, as the rows are gone after the delete, and in the reverse of the
    // order of selection.
    for (int id : {4, 3, 1}) expected << Db(QStringLiteral("select rowid from emp where id = %1").arg(id));
    // Cleared after the lookups above, so the log holds what the delete command sends.
    Server->ClearLog();
    page->tbDelete->trigger();
    QStringList deletes;
    // Each row is deleted by its own statement, and the bound OLD_ROWID tells which row it was.
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("delete"), Qt::CaseInsensitive))
            deletes << e.Binds.value(QStringLiteral("OLD_ROWID")).toString();
    ASSERT_EQ(deletes.size(), 3);
    EXPECT_EQ(deletes, expected) << "last selected first";
    // Five rows from SetUp plus ids 10 and 12 make seven; three deleted leave four, in the table
    // and on the page.
    EXPECT_EQ(Db(QStringLiteral("select count(*) from emp")), QStringLiteral("4"));
    EXPECT_EQ(g->SelectedRows().Count(), 0);
    EXPECT_EQ(page->SmartQuery->RecordCount(), 4);
}

TEST_F(ResultEditTest, ACellOpensItsEditorOnASecondClickAndALobCellReadsTheRowShownEvenWhenSorted)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.rowid, e.* from emp e order by id"));
    db::TField* name = page->SmartQuery->FieldByName(QStringLiteral("NAME"));
    db::TField* id = page->SmartQuery->FieldByName(QStringLiteral("ID"));
    int opened = 0;
    QString shown;
    // Prepares the answer to one value editor: counts it and keeps its text. The cast holds only
    // while the dialog that opens is a TFrmValueEditor.
    const auto look = [&] {
        Ui.OnDialog([&](QDialog* d) {
            ++opened;
            shown = static_cast<TFrmValueEditor*>(d)->SynMemoText->Text();
        });
    };
    look();
    // The first click only picks the cell and the second opens the editor. One call to look covers
    // both, and the count of 1 shows that a single dialog came.
    page->DBGridSelectResultCellClick(name, 0, false);
    page->DBGridSelectResultCellClick(name, 0, false);
    EXPECT_EQ(opened, 1) << "a VARCHAR2 cell opens the value editor";
    EXPECT_EQ(shown, QStringLiteral("N1"));
    // A NUMBER cell without an edit button does not.
    page->DBGridSelectResultCellClick(id, 0, false);
    page->DBGridSelectResultCellClick(id, 0, false);
    EXPECT_EQ(opened, 1);
    // Sorted the other way: the first row shown is id 5, whose CLOB is read.
    page->SmartQuery->SetIndexFieldNames(QStringLiteral("ID DESC"));
    // The sort rearranges the fetched rows, so the record shown first is now the one fetched last.
    page->SmartQuery->First();
    grid::TDBGridEh* g = page->DBGridSelectResult;
    grid::TColumnEh* body = g->FindFieldColumn(QStringLiteral("BODY"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Tag.toInt(), int(db::ftOraClob));
    EXPECT_TRUE(body->AlwaysShowEditButton());
    Ui.OnDialog([&](QDialog* d) {
        ++opened;
        shown = static_cast<TFrmValueEditor*>(d)->SynMemoText->Text();
    });
    // The button handler works on the current cell, so the CLOB cell of the first row shown is
    // made current before the call.
    g->setCurrentIndex(g->model()->index(0, g->ModelColumnOf(body)));
    page->DBGridEh1Columns0EditButtonClick(g);
    EXPECT_EQ(opened, 2);
    // The text of id 5, the row on screen. Going by the order of fetching would give 'text 1'.
    EXPECT_EQ(shown, QStringLiteral("text 5"));
    // Opening the value does not put it into the row; the cell keeps its placeholder.
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("BODY"))->AsString(), QStringLiteral("(CLOB)"));
}

TEST_F(ResultEditTest, DropdownListsComeForForeignKeysToTablesOfAtMostFiveHundredRows)
{
    Exec("create table small (id number(9) primary key, label varchar2(10))");
    Exec("create table large (id number(9) primary key)");
    Exec("insert into small values (1, 'one')");
    Exec("insert into small values (2, 'two')");
    // One row more than the 500 up to which a list is offered.
    for (int i = 1; i <= 501; ++i) Exec(QStringLiteral("insert into large values (%1)").arg(i));
    // Two foreign keys in one table, one to a small parent and one to a large one, so both
    // outcomes come from the same call.
    Exec("create table child (id number(9) primary key, s_id number(9) references small(id), "
         "l_id number(9) references large(id))");
    Exec("insert into child values (1, 1, 1)");
    DM->OraSessionMain->Commit();
    TFrmQuerySelectResult* page = Run(QStringLiteral("select c.rowid, c.* from child c"));
    page->tbSelectDropdownListsClick();
    grid::TDBGridEh* g = page->DBGridSelectResult;
    // Only the column that refers to the small table gets a list; ID is no foreign key and stays
    // plain.
    EXPECT_EQ(g->FindFieldColumn(QStringLiteral("S_ID"))->ButtonStyle(), grid::cbsDropDown);
    EXPECT_NE(g->FindFieldColumn(QStringLiteral("S_ID"))->DropDownForm(), nullptr);
    EXPECT_EQ(g->FindFieldColumn(QStringLiteral("L_ID"))->ButtonStyle(), grid::cbsNone) << "501 parent rows: no list";
    EXPECT_EQ(g->FindFieldColumn(QStringLiteral("ID"))->ButtonStyle(), grid::cbsNone);

    // DUAL: nothing; a table without foreign keys: the refusal.
    Ui.Messages.clear();
    page = Run(QStringLiteral("select 1 x from dual"));
    page->tbSelectDropdownListsClick();
    EXPECT_TRUE(Ui.Messages.isEmpty());
    page = Run(QStringLiteral("select * from small"));
    // The refusal may end in EAbort after its message. The test accepts it with or without the
    // exception and checks the message alone.
    try {
        page->tbSelectDropdownListsClick();
    } catch (const rtl::EAbort&) {
    }
    ASSERT_FALSE(Ui.Messages.isEmpty());
    EXPECT_EQ(Ui.Messages.last().Text, QStringLiteral("Simple foreign keys not found"));
}
