// The index column routines as tables of texts, the column picker acting inside its modal loop,
// and the round trip of a picked list through CREATE INDEX and the stand-in's dictionary.

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "editors/UFrmSelectColumns.h"
#include "editors/UIndexesFunc.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "support/SQLWindowFixture.h"

namespace {

// The comma divides the text just where it stands outside single quotes, double quotes and
// parentheses, so decode(a, ',', 'x''y') stays one piece although it holds four commas. Pieces
// come back without the blanks around them. An empty piece between two commas is dropped, as "a,
// ,b" gives two pieces, but a comma at the end leaves an empty last piece, as "a, " gives "a" and
// "". An empty text gives no piece.
TEST(IndexesFunc, DivideStringSplitsOutsideLiteralsNamesAndParentheses)
{
    const struct {
        const char* Text;
        QStringList Pieces;
    } cases[] = {
        {"'a,b', c", {"'a,b'", "c"}},
        {"a, lower(b), \"Mixed\"", {"a", "lower(b)", "\"Mixed\""}},
        {"substr(x, 1, 2), y", {"substr(x, 1, 2)", "y"}},
        {"\"a,b\", c", {"\"a,b\"", "c"}},
        {"decode(a, ',', 'x''y'), b desc", {"decode(a, ',', 'x''y')", "b desc"}},
        {"a || ')', b", {"a || ')'", "b"}},
        {"a, ,b", {"a", "b"}},
        {"a, ", {"a", ""}},
        {"", {}},
        // Unclosed quotes and parentheses run to the end as one piece.
        {"a, 'b, c", {"a", "'b, c"}},
        {"a, f(b, c", {"a", "f(b, c"}},
        {"a, \"b, c", {"a", "\"b, c"}},
    };
    for (const auto& c : cases) {
        // A new list for each text, so the comparison does not depend on whether the routine
        // empties the list it is handed.
        QStringList pieces;
        UIndexesFunc::DivideString(QString::fromUtf8(c.Text), u',', pieces);
        EXPECT_EQ(pieces, c.Pieces) << c.Text;
    }
}

// The check and the normal form are separate answers about the same entry, so a row gives both. A
// quoted name fails the check and yet comes through the normal form unchanged, while "my col"
// passes the check and gets quotes. Letters outside quotes and literals go to upper case:
// nvl(note, 'It''s') becomes NVL(NOTE, 'It''s'). An entry that starts with a digit or an
// underscore is quoted with its letters as they were.
TEST(IndexesFunc, TheCheckAndTheNormalForms)
{
    const struct {
        const char* Entry;
        bool Valid;
        const char* Normal;
    } cases[] = {
        {"a", true, "A"},
        {"Name", true, "NAME"},
        {"upper(name)", true, "UPPER(NAME)"},
        {"a||b", true, "A||B"},
        {"qty desc", true, "QTY DESC"},
        {"qty Asc", true, "QTY ASC"},
        {"\"Mixed\"", false, "\"Mixed\""},
        {"\"Mixed\" desc", false, "\"Mixed\" DESC"},
        {"upper(\"Mixed\")", false, "UPPER(\"Mixed\")"},
        {"a || 'x'", false, "A || 'x'"},
        {"substr(x, 1, 2)", false, "SUBSTR(X, 1, 2)"},
        {"nvl(note, 'It''s')", false, "NVL(NOTE, 'It''s')"},
        {"1abc", false, "\"1abc\""},
        {"my col", true, "\"my col\""},
        {"_x", false, "\"_x\""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const QString e = QString::fromUtf8(c.Entry);
        EXPECT_EQ(UIndexesFunc::CheckNameForEngValidIgnoreCaseForIndex(e), c.Valid) << c.Entry;
        EXPECT_EQ(UIndexesFunc::AnsiUpperCaseForObjNameIgnoreCaseForIndex(e), QString::fromUtf8(c.Normal)) << c.Entry;
    }
    // The list form normalises entry by entry and joins with a comma and a blank. The commas
    // inside substr(x, 1, 2) and inside a literal divide nothing. An empty last entry is left out
    // here, so "a, " gives "A", although DivideString reports that empty piece.
    const struct {
        const char* List;
        const char* Normal;
    } lists[] = {
        {"a, lower(b), \"Mixed\"", "A, LOWER(B), \"Mixed\""},
        {"substr(x, 1, 2)", "SUBSTR(X, 1, 2)"},
        {"1abc", "\"1abc\""},
        {"name desc, decode(a, ',', 'x'), b", "NAME DESC, DECODE(A, ',', 'x'), B"},
        {"a, ", "A"},
        {"", ""},
    };
    for (const auto& c : lists)
        EXPECT_EQ(UIndexesFunc::AnsiUpperCaseForObjNameWithDelimiterForIndex(QString::fromUtf8(c.List)), QString::fromUtf8(c.Normal)) << c.List;
}

// The quoted texts are joined by a comma without a blank, and an apostrophe is doubled so that the
// literal does not end inside the name. An empty list gives an empty text, which a caller cannot
// put between the parentheses of an IN condition as it is.
TEST(IndexesFunc, QuotedListsForQueries)
{
    EXPECT_EQ(UIndexesFunc::StringListToStringIndexes({"X", "Y"}), QStringLiteral("'X','Y'"));
    EXPECT_EQ(UIndexesFunc::StringListToStringIndexes({"O'Brien"}), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(UIndexesFunc::StringListToStringIndexes({}), QString());
}

// The picker runs its own modal loop, so a test first hands the fixture a function through
// Ui.OnDialog and then calls ShowFrmSelectColumns. The function acts on the open dialog while that
// call is still on the stack, and what the picker gives back is examined after the call. Columns
// stands for the caller's table of columns, and the static helpers turn grids into plain lists of
// names.
class SelectColumnsTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        Columns.FieldDefs().Add(QStringLiteral("COLUMN_ID"), db::ftFloat);
        Columns.FieldDefs().Add(QStringLiteral("COLUMN_NAME"), db::ftString, 128);
        Columns.FieldDefs().Add(QStringLiteral("COMMENTS"), db::ftString, 4000);
        Columns.CreateDataSet();
    }
    void SetColumns(const QStringList& names)
    {
        // Emptying first lets a test set its columns again, with COLUMN_ID counting from 1 each
        // time.
        Columns.EmptyTable();
        int id = 0;
        for (const QString& n : names) {
            ++id;
            // The comment is made from the name, "about B" for B, so the test of the hints can
            // tell whose comment a cell shows.
            Columns.AppendRecord({id, n, QStringLiteral("about ") + n});
        }
        Columns.First();
    }
    // The rows are read by their place in the view, so a filter or an order on the grid's table
    // shows in the result, and no navigation call is needed that would change the current row
    // between two steps of a test.
    static QStringList Names(grid::TDBGridEh* g)
    {
        QStringList out;
        db::TDataSet* ds = g->DataSet();
        for (int r = 0; r < ds->ViewRowCount(); ++r) out << ds->RowText(r, ds->FieldByName(QStringLiteral("COLUMN_NAME")));
        return out;
    }
    // Rows dragged onto a grid as a drag sends them: enter, move, drop.
    static void DropOn(grid::TDBGridEh* g, const QMimeData* data, const QPoint& at)
    {
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        // The events go to the viewport because that is where Qt delivers mouse and drag events of
        // a scroll area. sendEvent handles them before it returns, so the rows have moved by the
        // time DropOn ends.
        QApplication::sendEvent(g->viewport(), &drop);
    }
    // The name cell of a view row.
    static QModelIndex NameCell(grid::TDBGridEh* g, int row)
    {
        // The column is looked up by its field and then turned into the model's number, so the
        // cell is found whatever the order of the grid's columns.
        return g->model()->index(row, g->ModelColumnOf(g->FindFieldColumn(QStringLiteral("COLUMN_NAME"))));
    }
    // A function with a result cannot use the ASSERT macros of GoogleTest, so a dialog of another
    // class is recorded as a failure here and null goes back to the caller.
    static TFrmSelectColumns* Picker(QDialog* d)
    {
        auto* f = qobject_cast<TFrmSelectColumns*>(d);
        EXPECT_NE(f, nullptr);
        return f;
    }
    db::TMemTableEh Columns;
};

// A name in the list is matched without regard to case unless it is quoted: "b" finds B, and
// "mixed" finds MIXED and leaves "Mixed" on the left. upper(c) is no column, so it stays as
// written and C remains on offer. The left grid keeps the table's order, and OK without a move
// gives the right grid's entries joined by a comma and a blank.
TEST_F(SelectColumnsTest, TheCurrentListStartsOnTheRightInItsOrder)
{
    SetColumns({"A", "B", "C", "NAME", "ID", "\"Mixed\"", "MIXED"});
    const struct {
        const char* List;
        QStringList Right, Left;
        const char* Returned;
    } cases[] = {
        {"B, A", {"B", "A"}, {"C", "NAME", "ID", "\"Mixed\"", "MIXED"}, "B, A"},
        {"b", {"B"}, {"A", "C", "NAME", "ID", "\"Mixed\"", "MIXED"}, "B"},
        // What is no column stays at its place; a column keeps its sort word.
        {"NAME DESC, upper(c), ID", {"NAME DESC", "upper(c)", "ID"}, {"A", "B", "C", "\"Mixed\"", "MIXED"}, "NAME DESC, upper(c), ID"},
        {"\"Mixed\"", {"\"Mixed\""}, {"A", "B", "C", "NAME", "ID", "MIXED"}, "\"Mixed\""},
        {"mixed", {"MIXED"}, {"A", "B", "C", "NAME", "ID", "\"Mixed\""}, "MIXED"},
        {"", {}, {"A", "B", "C", "NAME", "ID", "\"Mixed\"", "MIXED"}, ""},
    };
    for (const auto& c : cases) {
        // The text goes in as the current list and comes back as the picked one, so each case
        // needs its own copy.
        QString list = QString::fromUtf8(c.List);
        Ui.OnDialog([&](QDialog* d) {
            TFrmSelectColumns* f = Picker(d);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Select key columns"));
            EXPECT_EQ(Names(f->DBGridKeyCol), c.Right) << c.List;
            EXPECT_EQ(Names(f->DBGridAllCol), c.Left) << c.List;
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
        EXPECT_TRUE(UFrmSelectColumns::ShowFrmSelectColumns(&Columns, list, scKeys));
        EXPECT_EQ(list, QString::fromUtf8(c.Returned)) << c.List;
    }
    // A function still waiting here would mean that one of the calls opened no dialog.
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(SelectColumnsTest, CaptionsByKindAndTheCallersTableKeptAsItWas)
{
    SetColumns({"A", "B", "C"});
    Columns.SetFilter(QStringLiteral("COLUMN_NAME <> 'A'"));
    Columns.SetFiltered(true);
    // Rows of the view count from 0 and the filter hides A, so row 1 is C. The last lines of the
    // test expect C to be current still, with the filter text and its switch unchanged after four
    // openings.
    Columns.MoveToRow(1);
    const struct {
        TFrmSelectColumnsType Type;
        const char* Caption;
        const char* Title;
    } cases[] = {
        {scKeys, "Select key columns", "Key columns"},
        {scIndexes, "Select index columns", "Index columns"},
        {scPartitions, "Select partition columns", "Partition columns"},
        {scSubpartitions, "Select subpartition columns", "Subpartition columns"},
    };
    for (const auto& c : cases) {
        QString list = QStringLiteral("a");
        Ui.OnDialog([&](QDialog* d) {
            TFrmSelectColumns* f = Picker(d);
            EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.Caption));
            EXPECT_EQ(f->DBGridKeyCol->FindFieldColumn(QStringLiteral("COLUMN_NAME"))->Title().Caption(), QString::fromUtf8(c.Title));
            EXPECT_EQ(f->DBGridAllCol->FindFieldColumn(QStringLiteral("COLUMN_NAME"))->Title().Caption(), QStringLiteral("All columns"));
            // The filtered-out column is offered too.
            EXPECT_EQ(Names(f->DBGridKeyCol), QStringList({"A"}));
            EXPECT_EQ(Names(f->DBGridAllCol), QStringList({"B", "C"}));
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
        EXPECT_TRUE(UFrmSelectColumns::ShowFrmSelectColumns(&Columns, list, c.Type));
        EXPECT_EQ(list, QStringLiteral("A"));
    }
    EXPECT_TRUE(Columns.Filtered());
    EXPECT_EQ(Columns.Filter(), QStringLiteral("COLUMN_NAME <> 'A'"));
    EXPECT_EQ(Columns.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString(), QStringLiteral("C"));
}

TEST_F(SelectColumnsTest, RowsMoveByButtonsDoubleClicksAndDrops)
{
    SetColumns({"A", "B", "C", "D"});
    QString list = QStringLiteral("D");
    Ui.OnDialog([&](QDialog* d) {
        TFrmSelectColumns* f = Picker(d);
        EXPECT_TRUE(f->bMoveToRight->isEnabled());
        EXPECT_TRUE(f->bMoveAllToRight->isEnabled());
        EXPECT_TRUE(f->bMoveToLeft->isEnabled());
        EXPECT_TRUE(f->bMoveAllToLeft->isEnabled());
        // ">" takes the selected rows (A and C), appended in their order.
        f->MT_AllCol->MoveToRow(0);
        // The mark goes on the current row, so the cursor has to be moved before each call. With D
        // on the right the left grid holds A, B and C, and rows 0 and 2 are A and C.
        f->DBGridAllCol->SelectedRows().SetCurrentRowSelected(true);
        f->MT_AllCol->MoveToRow(2);
        f->DBGridAllCol->SelectedRows().SetCurrentRowSelected(true);
        QTest::mouseClick(f->bMoveToRight, Qt::LeftButton);
        EXPECT_EQ(Names(f->DBGridKeyCol), QStringList({"D", "A", "C"}));
        EXPECT_EQ(Names(f->DBGridAllCol), QStringList({"B"}));
        EXPECT_EQ(f->DBGridAllCol->SelectedRows().Count(), 0);
        // A double click on the right moves that row back; the left keeps table order.
        const QPoint at = f->DBGridKeyCol->visualRect(NameCell(f->DBGridKeyCol, 1)).center();
        // The plain click comes first, as with a real mouse, where the first press of a double
        // click makes the row current. The point was taken from row 1 of the right grid, which is
        // A after D.
        QTest::mouseClick(f->DBGridKeyCol->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f->DBGridKeyCol->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(Names(f->DBGridKeyCol), QStringList({"D", "C"}));
        EXPECT_EQ(Names(f->DBGridAllCol), QStringList({"A", "B"}));
        // B dragged onto the upper half of C lands before it.
        std::unique_ptr<QMimeData> data(f->DBGridAllCol->RowsMimeData(f->DBGridAllCol->DragRowsFor(1)));
        const QRect c = f->DBGridKeyCol->visualRect(NameCell(f->DBGridKeyCol, 1));
        // Two pixels below the top edge is the upper half of the cell, which means "before this
        // row". The later drop uses a point just above the bottom edge of the last row, which
        // means "after it".
        const QPoint onC(c.center().x(), c.top() + 2);
        DropOn(f->DBGridKeyCol, data.get(), onC);
        EXPECT_EQ(Names(f->DBGridKeyCol), QStringList({"D", "B", "C"}));
        EXPECT_EQ(Names(f->DBGridAllCol), QStringList({"A"}));
        // Within the right grid: D dragged below C.
        std::unique_ptr<QMimeData> own(f->DBGridKeyCol->RowsMimeData(f->DBGridKeyCol->DragRowsFor(0)));
        const QRect last = f->DBGridKeyCol->visualRect(NameCell(f->DBGridKeyCol, 2));
        DropOn(f->DBGridKeyCol, own.get(), QPoint(last.center().x(), last.bottom() - 1));
        EXPECT_EQ(Names(f->DBGridKeyCol), QStringList({"B", "C", "D"}));
        // "> >" and "< <" and the buttons they leave.
        QTest::mouseClick(f->bMoveAllToRight, Qt::LeftButton);
        EXPECT_EQ(Names(f->DBGridKeyCol), QStringList({"B", "C", "D", "A"}));
        EXPECT_FALSE(f->bMoveToRight->isEnabled());
        EXPECT_FALSE(f->bMoveAllToRight->isEnabled());
        EXPECT_TRUE(f->bMoveAllToLeft->isEnabled());
        QTest::mouseClick(f->bMoveAllToLeft, Qt::LeftButton);
        EXPECT_EQ(Names(f->DBGridAllCol), QStringList({"A", "B", "C", "D"}));
        EXPECT_FALSE(f->bMoveToLeft->isEnabled());
        EXPECT_FALSE(f->bMoveAllToLeft->isEnabled());
        // No row is marked now, so ">" takes the current one. First makes that A, and the picked
        // list is therefore "A" alone.
        f->MT_AllCol->First();
        QTest::mouseClick(f->bMoveToRight, Qt::LeftButton);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(UFrmSelectColumns::ShowFrmSelectColumns(&Columns, list, scIndexes));
    EXPECT_EQ(list, QStringLiteral("A"));
}

TEST_F(SelectColumnsTest, CancelAndEscapeLeaveTheList)
{
    SetColumns({"A", "B"});
    for (const bool escape : {false, true}) {
        QString list = QStringLiteral("b, a");
        Ui.OnDialog([&](QDialog* d) {
            TFrmSelectColumns* f = Picker(d);
            // All rows leave the right grid first, so an accepted dialog would have given an empty
            // list. The text must stay "b, a", in its small letters, which shows that it was not
            // even normalised.
            QTest::mouseClick(f->bMoveAllToLeft, Qt::LeftButton);
            if (escape) QTest::keyClick(f->DBGridAllCol, Qt::Key_Escape);
            else QTest::mouseClick(f->btnCancel, Qt::LeftButton);
            EXPECT_FALSE(f->isVisible());
        });
        EXPECT_FALSE(UFrmSelectColumns::ShowFrmSelectColumns(&Columns, list, scKeys));
        EXPECT_EQ(list, QStringLiteral("b, a"));
    }
}

TEST_F(SelectColumnsTest, CommentsShowAsAColumnAsAHintOrNotAtAll)
{
    SetColumns({"A", "B"});
    QString list = QStringLiteral("B");
    Ui.OnDialog([&](QDialog* d) {
        TFrmSelectColumns* f = Picker(d);
        EXPECT_TRUE(f->miCommentsAsColumn->isChecked());
        EXPECT_GE(f->width(), 730);
        for (grid::TDBGridEh* g : {f->DBGridAllCol, f->DBGridKeyCol}) {
            EXPECT_TRUE(g->FindFieldColumn(QStringLiteral("COMM"))->Visible());
            EXPECT_EQ(g->FindFieldColumn(QStringLiteral("COMM"))->Title().Caption(), QStringLiteral("Comment"));
        }
        const QModelIndex b = f->DBGridKeyCol->model()->index(0, f->DBGridKeyCol->ModelColumnOf(f->DBGridKeyCol->FindFieldColumn(QStringLiteral("COLUMN_NAME"))));
        EXPECT_EQ(f->DBGridKeyCol->model()->data(b, Qt::DisplayRole).toString(), QStringLiteral("B"));
        // The cell's hint follows the menu. With the comments as a column there is none, as a hint
        // it is the comment's text, and with comments off there is neither a column nor a hint.
        // The model is asked by role, so no mouse has to rest over the grid.
        EXPECT_FALSE(f->DBGridKeyCol->model()->data(b, Qt::ToolTipRole).isValid());
        f->miCommentsAsHint->trigger();
        for (grid::TDBGridEh* g : {f->DBGridAllCol, f->DBGridKeyCol}) {
            EXPECT_FALSE(g->FindFieldColumn(QStringLiteral("COMM"))->Visible());
            // With the comment column hidden the name column takes over the freed width, and one
            // pixel of difference from the viewport is allowed.
            EXPECT_GE(g->FindFieldColumn(QStringLiteral("COLUMN_NAME"))->Width(), g->viewport()->width() - 1);
        }
        EXPECT_EQ(f->DBGridKeyCol->model()->data(b, Qt::ToolTipRole).toString(), QStringLiteral("about B"));
        f->miCommentsNo->trigger();
        EXPECT_FALSE(f->DBGridKeyCol->FindFieldColumn(QStringLiteral("COMM"))->Visible());
        EXPECT_FALSE(f->DBGridKeyCol->model()->data(b, Qt::ToolTipRole).isValid());
        f->miCommentsAsColumn->trigger();
        EXPECT_TRUE(f->DBGridKeyCol->FindFieldColumn(QStringLiteral("COMM"))->Visible());
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(UFrmSelectColumns::ShowFrmSelectColumns(&Columns, list, scKeys));
    EXPECT_EQ(list, QStringLiteral("B"));
}

// A list picked and normalised makes an index whose dictionary columns are the list's, in its
// order, descending where it says so.
TEST_F(SelectColumnsTest, APickedListMakesTheIndexItNames)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table rt (id number, qty number, \"Mixed\" varchar2(10), note varchar2(10))"));
    SetColumns({"ID", "QTY", "\"Mixed\"", "NOTE"});
    const struct {
        const char* Current;
        QStringList Dictionary;   // column|DESCEND in position order
    } cases[] = {
        {"note, id", {"NOTE|ASC", "ID|ASC"}},
        {"\"Mixed\", qty", {"Mixed|ASC", "QTY|ASC"}},
        {"qty desc, \"Mixed\"", {"QTY|DESC", "Mixed|ASC"}},
        {"id, note desc, qty", {"ID|ASC", "NOTE|DESC", "QTY|ASC"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        QString list = QString::fromUtf8(c.Current);
        Ui.OnDialog([](QDialog* d) { QTest::mouseClick(Picker(d)->btnOK, Qt::LeftButton); });
        ASSERT_TRUE(UFrmSelectColumns::ShowFrmSelectColumns(&Columns, list, scIndexes));
        // The indexes of the earlier cases stay on the table, so every case needs a name of its
        // own: RT_I1, RT_I2 and so on. The column lists differ too, since Oracle refuses a second
        // index on the same list.
        const QString name = QStringLiteral("RT_I%1").arg(++n);
        DM->OraSessionMain->ExecSQL(QStringLiteral("create index %1 on rt (%2)")
                                        .arg(name, UIndexesFunc::AnsiUpperCaseForObjNameWithDelimiterForIndex(list)));
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        // The outer join keeps plain columns, which have no row among the expressions. A
        // descending column is stored as an expression over a hidden column, so for it the
        // expression "QTY" without its quotes gives the name, and for the others the column name
        // does.
        q.SetSQL(QStringLiteral("select c.column_name, e.column_expression, c.descend from user_ind_columns c, user_ind_expressions e "
                                "where c.index_name = :n and e.index_name(+) = c.index_name and e.column_position(+) = c.column_position "
                                "order by c.column_position"));
        q.ParamByName(QStringLiteral("n"))->SetAsString(name);
        q.Open();
        QStringList got;
        for (; !q.Eof(); q.Next()) {
            const QString expr = q.Fields()[1]->AsString();
            got << (expr.isEmpty() ? q.Fields()[0]->AsString() : UFunc::DeleteKavichki(expr)) + u'|' + q.Fields()[2]->AsString();
        }
        EXPECT_EQ(got, c.Dictionary) << c.Current;
    }
}

} // namespace
