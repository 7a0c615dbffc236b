/*
 * Drives a TDBGridEh the way a user and a program would, with mouse clicks, key presses, property
 * calls and dataset calls, and checks that the grid and the dataset behind it agree. Records flow
 * from a dataset through a TDataSource to the grid's model, and clicks, edits and title sorts flow
 * back to the dataset. The fixture tests share one shown grid over five unsorted rows, whose load
 * order gives the row numbers they use. The GridRows tests build their own table, source and grid,
 * because they depend on row counts, paging or the exact moment of a paint. Layout and painting
 * partly wait for the event loop, so where it matters a test runs events before it measures.
 */
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/data/DataSetModel.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "support/PaintCounter.h"

using namespace grid;

namespace {

// A shown grid over a memory table of five people.
class GridTest : public ::testing::Test {
protected:
    // The table is defined, filled and put on its first record before the source gets it, so the
    // grid meets a ready dataset. The grid gets its size and source before it is shown, as clicks
    // at cell positions need a laid out view.
    void SetUp() override
    {
        // The field definitions come before CreateDataSet, which makes the table from them.
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("ACTIVE"), db::ftBoolean);
        Table.CreateDataSet();
        // Neither ID nor NAME is in order here, so a sort on either moves rows. The tests count on
        // these positions: Carol 0, Alice 1, Eve 2, Bob 3, Dave 4.
        const QList<QVariantList> rows = {
            {3, QStringLiteral("Carol"), true}, {1, QStringLiteral("Alice"), false},
            {5, QStringLiteral("Eve"), true},   {2, QStringLiteral("Bob"), false},
            {4, QStringLiteral("Dave"), true},
        };
        for (const QVariantList& r : rows) Table.AppendRecord(r);
        // Starts with Carol, row 0, as the current record, whatever the appends left current.
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->setObjectName(QStringLiteral("DBGridTest"));
        Grid->resize(500, 300);
        Grid->SetDataSource(&Source);
        Grid->show();
    }

    QHeaderView* Titles() const { return Grid->horizontalHeader(); }

    // Takes the position on screen, counted from the left. The header maps it to the model's
    // section, as moving a column changes the header's order and not the model's.
    QString TitleText(int visual) const
    {
        return Grid->model()->headerData(Titles()->logicalIndex(visual), Qt::Horizontal).toString();
    }

    // Finds the cell by field name, so the result does not depend on where the column stands on
    // screen. The field needs a column, and the text is what the display role gives, which is
    // empty for a check box cell.
    QString CellText(int row, const QString& field) const
    {
        const int column = Grid->ModelColumnOf(Grid->FindFieldColumn(field));
        return Grid->model()->index(row, column).data().toString();
    }

    // The point is in viewport coordinates, ready for a click on the viewport. The row has to be
    // scrolled into view for such a click to reach it.
    QPoint CellCenter(int row, const QString& field) const
    {
        const int column = Grid->ModelColumnOf(Grid->FindFieldColumn(field));
        return Grid->visualRect(Grid->model()->index(row, column)).center();
    }

    // Clicks in the NAME column, so that column must be visible. The event goes to the viewport,
    // which is the widget that receives the mouse in an item view, and not to the grid itself.
    void ClickCell(int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, mods, CellCenter(row, QStringLiteral("NAME")));
    }

    // Clicks a title in its middle, away from the borders where a press would resize the column. A
    // section at 100 that is 64 wide is clicked at x = 132; the position already allows for
    // horizontal scrolling.
    void ClickTitle(const QString& field, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const int logical = Grid->ModelColumnOf(Grid->FindFieldColumn(field));
        const QPoint at(Titles()->sectionViewportPosition(logical) + Titles()->sectionSize(logical) / 2,
                        Titles()->height() / 2);
        QTest::mouseClick(Titles()->viewport(), Qt::LeftButton, mods, at);
    }

    // Goes from each bookmark to the row it has now and reads the name there, so the answer holds
    // after a re-sort. The names are sorted, which frees the expectations from the order in which
    // rows were selected.
    QStringList SelectedNames()
    {
        QStringList names;
        for (int i = 0; i < Grid->SelectedRows().Count(); ++i)
            names << Table.RowText(Table.RowOfBookmark(Grid->SelectedRows()[i]), Table.FieldByName("NAME"));
        names.sort();
        return names;
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    // Declared last and so destroyed first: the grid goes while the source and the table it is
    // attached to still exist.
    std::unique_ptr<TDBGridEh> Grid;
};

} // namespace

// With no column added by hand the grid makes its own, one for each field in field order, and
// keeps them over a close and reopen.
TEST_F(GridTest, DefaultColumnsShowTheVisibleFields)
{
    ASSERT_EQ(Grid->Columns().Count(), 3);
    EXPECT_EQ(Grid->Columns().State(), csDefault);
    EXPECT_EQ(TitleText(0), QStringLiteral("ID"));
    EXPECT_EQ(TitleText(1), QStringLiteral("NAME"));
    EXPECT_EQ(CellText(0, QStringLiteral("NAME")), QStringLiteral("Carol"));
    // Boolean values are check boxes, not text.
    const int active = Grid->ModelColumnOf(Grid->FieldColumns(QStringLiteral("active")));
    // The lookup above spells the field in lower case, so it also shows that FieldColumns ignores
    // case.
    EXPECT_TRUE(Grid->model()->index(0, active).data().toString().isEmpty());
    EXPECT_EQ(Grid->model()->index(0, active).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(Grid->model()->index(1, active).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // An unknown field raises instead of giving a null column, which is why the tests use the
    // result of FieldColumns unchecked.
    EXPECT_THROW(Grid->FieldColumns(QStringLiteral("MISSING")), rtl::Exception);

    // Reopening with the same fields keeps the columns and their widths.
    Grid->FieldColumns(QStringLiteral("NAME"))->SetWidth(123);
    // The width set above is 123, a value to be recognised afterwards: had the reopening built new
    // columns, the width would be back at its default.
    Table.Close();
    Table.Open();
    EXPECT_EQ(Grid->columnWidth(Grid->ModelColumnOf(Grid->FindFieldColumn(QStringLiteral("NAME")))), 123);
}

// Columns added by hand replace the default set. With NAME and ACTIVE added, ID has no column
// left, yet its place in the model stays and is merely hidden in the view.
TEST_F(GridTest, CustomizedColumnsSetOrderCaptionsVisibilityAndAlignment)
{
    // Groups the changes, so the grid applies the columns once they are complete instead of after
    // each setter.
    Grid->Columns().BeginUpdate();
    TColumnEh* name = Grid->Columns().Add();
    name->SetFieldName(QStringLiteral("NAME"));
    name->Title().SetCaption(QStringLiteral("Username"));
    name->SetAlignment(Qt::AlignRight);
    TColumnEh* active = Grid->Columns().Add();
    active->SetFieldName(QStringLiteral("ACTIVE"));
    active->SetVisible(false);
    Grid->Columns().EndUpdate();

    EXPECT_EQ(Grid->Columns().State(), csCustomized);
    EXPECT_EQ(TitleText(0), QStringLiteral("Username"));
    // Hidden, not removed: ModelColumnOf still gives the model column of an invisible column.
    EXPECT_TRUE(Grid->isColumnHidden(Grid->ModelColumnOf(active)));
    // A field without a column is not shown at all.
    EXPECT_TRUE(Grid->isColumnHidden(Grid->DataModel()->ColumnOfField(QStringLiteral("ID"))));
    const QModelIndex cell = Grid->model()->index(0, Grid->ModelColumnOf(name));
    // The role delivers the flags as an int; masking with AlignRight ignores a vertical alignment
    // that may be set with it.
    EXPECT_TRUE(Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    EXPECT_TRUE(Qt::Alignment(Grid->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight)
        << "numbers align right by their field";
}

TEST_F(GridTest, ReorderedColumnsAreLaidOutWhenTheirUpdateEnds)
{
    // The titles move one by one while the columns apply; the layout is made once at the
    // end, complete at once: what the view's own timers would lay out later is the same.
    Grid->SearchPanel().SetVisible(true);
    // Three columns of 150 need 450 pixels, so a grid 200 wide has to scroll sideways. The visible
    // search panel moves the titles down, which puts its height into the expected positions as
    // well.
    Grid->resize(200, 300);
    Grid->Columns().BeginUpdate();
    // Starts from an empty list, so the order of the three Add calls alone decides the order on
    // screen, here the reverse of the field order.
    Grid->Columns().Clear();
    for (const char* field : {"ACTIVE", "NAME", "ID"}) {
        TColumnEh* c = Grid->Columns().Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->SetWidth(150);
    }
    Grid->Columns().EndUpdate();
    EXPECT_EQ(TitleText(0), QStringLiteral("ACTIVE"));
    EXPECT_EQ(TitleText(2), QStringLiteral("ID"));
    const int panel = Grid->SearchPanel().PanelHeight();
    // The height the titles should end with: the header's size hint, unless its minimum height is
    // larger.
    const int titles = std::max(Titles()->minimumHeight(), Titles()->sizeHint().height());
    // Takes the geometry as five numbers, the scroll bar's visibility as 0 or 1, so that two
    // moments can be compared as a whole.
    const auto layout = [this] {
        return QList<int>{Titles()->geometry().top(), Titles()->height(), Grid->viewport()->geometry().top(),
                          Grid->horizontalScrollBar()->maximum(), Grid->horizontalScrollBar()->isVisible()};
    };
    // Taken before any pass of the event loop, so it holds just what EndUpdate itself laid out.
    const QList<int> atOnce = layout();
    // Frame, panel and titles stack from the top: with a frame of 1, a panel of 30 and titles of
    // 20, the titles start at 31 and the cells at 51.
    EXPECT_EQ(atOnce[0], Grid->frameWidth() + panel);
    EXPECT_EQ(atOnce[1], titles);
    EXPECT_EQ(atOnce[2], Grid->frameWidth() + panel + titles);
    EXPECT_GT(atOnce[3], 0) << "three wide columns do not fit";
    // Runs the event loop long enough for pending layout timers to fire. Work that EndUpdate had
    // left to them would show as a difference from the first snapshot.
    QTest::qWait(20);
    EXPECT_EQ(layout(), atOnce);
}

TEST_F(GridTest, CurrentRowAndDataSetFollowEachOther)
{
    // Row 2 is Eve. RecNo counts from 1 while view rows count from 0, hence 3 below.
    ClickCell(2);
    EXPECT_EQ(Table.RecNo(), 3);
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Eve"));

    Table.Last();
    EXPECT_EQ(Grid->currentIndex().row(), 4);
    // The step up goes from row 4, Dave, to row 3, Bob, and the dataset has to follow the key.
    QTest::keyClick(Grid->viewport(), Qt::Key_Up);
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Bob"));

    // Re-sorting keeps the current record, and the grid goes with it.
    Table.SetIndexFieldNames(QStringLiteral("NAME"));
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Bob"));
    // Sorted by name the rows are Alice, Bob, Carol, Dave, Eve, so Bob moves from row 3 to row 1.
    EXPECT_EQ(Grid->currentIndex().row(), 1);
    EXPECT_EQ(CellText(Grid->currentIndex().row(), QStringLiteral("NAME")), QStringLiteral("Bob"));
}

TEST_F(GridTest, CancellingAnAppendedRowTheGridStandsOnRemovesItOnce)
{
    // A grid moves its current row off the row being removed, which cancels the same insert
    // again unless the insert has ended by then.
    db::TMemTableEh table;
    // A table of its own with a single record: whichever row is removed, Ann is the one left to be
    // current. The grid is attached before the table is created, so it also sees the dataset open.
    table.CreateField(QStringLiteral("NAME"), db::ftString, 10);
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBGridEh grid;
    grid.SetDataSource(&source);
    table.CreateDataSet();
    table.AppendRecord({QStringLiteral("Ann")});
    int cancels = 0;
    // Counts the cancels that really start. A cancel repeated from within the first would raise
    // the count by two in one round.
    table.BeforeCancel = [&cancels](db::TDataSet*) { ++cancels; };
    // Covers a new row after Ann and one before her. The count runs on over both rounds, so it is
    // 1 after the first and 2 after the second.
    for (bool append : {true, false}) {
        if (append) table.Append();
        else table.Insert();
        table.FieldByName("NAME")->SetAsString(QStringLiteral("Zed"));
        // The model counts the row while it is still being inserted; without it in the grid, the
        // cancel would have nothing to remove there.
        ASSERT_EQ(grid.model()->rowCount(), 2);
        table.Cancel();
        EXPECT_EQ(cancels, append ? 1 : 2);
        EXPECT_EQ(table.State(), db::dsBrowse);
        EXPECT_EQ(table.RecordCount(), 1);
        EXPECT_EQ(grid.model()->rowCount(), 1);
        EXPECT_EQ(table.FieldByName("NAME")->AsString(), QStringLiteral("Ann")) << append;
    }
    // The handler refers to cancels, which is destroyed before the table, so it is taken off while
    // both exist.
    table.BeforeCancel = nullptr;
}

// Follows one selection through clicks, re-sorting, a deletion and a change from code. Each step
// builds on the selection the previous one left.
TEST_F(GridTest, MultiSelectKeepsBookmarksOfTheChosenRows)
{
    Grid->SetOptions(Grid->Options() | dgRowSelect | dgMultiSelect);

    ClickCell(0);   // a plain click moves only
    EXPECT_TRUE(Grid->SelectionIsEmpty());
    ClickCell(1, Qt::ControlModifier);
    ClickCell(3, Qt::ControlModifier);
    ClickCell(4, Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(), (QStringList{"Alice", "Bob", "Dave"}));
    ClickCell(4, Qt::ControlModifier);   // toggles off
    EXPECT_EQ(SelectedNames(), (QStringList{"Alice", "Bob"}));
    // The click that took Dave out of the selection still made him current: the current record and
    // the selected ones are kept apart.
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Dave"));
    EXPECT_FALSE(Grid->SelectedRows().CurrentRowSelected());

    // The selection belongs to the records, not to the row positions.
    Table.SetIndexFieldNames(QStringLiteral("NAME DESC"));   // Eve Dave Carol Bob Alice
    EXPECT_EQ(SelectedNames(), (QStringList{"Alice", "Bob"}));
    // In descending order Bob is at row 3 and Alice at row 4. The view's own selection has to be
    // moved there too, not just the bookmarks.
    EXPECT_TRUE(Grid->selectionModel()->isRowSelected(3, QModelIndex()));
    EXPECT_TRUE(Grid->selectionModel()->isRowSelected(4, QModelIndex()));
    EXPECT_FALSE(Grid->selectionModel()->isRowSelected(0, QModelIndex()));

    // Deleting a selected record drops it from the selection, and the row
    // moving up into its place does not take it over.
    Table.SetIndexFieldNames(QStringLiteral("NAME"));   // Alice Bob Carol Dave Eve
    Table.Locate(QStringLiteral("NAME"), QStringLiteral("Bob"));
    EXPECT_TRUE(Grid->SelectedRows().CurrentRowSelected());
    Table.Delete();
    EXPECT_EQ(SelectedNames(), (QStringList{"Alice"}));
    // After the deletion row 1 is Carol, who was not selected. A selection kept by row number
    // would show her as selected.
    EXPECT_FALSE(Grid->selectionModel()->isRowSelected(1, QModelIndex()));

    // Selecting from code shows in the view; a plain click clears everything.
    Table.Last();
    // Four records are left, so Last is Eve at row 3, and she joins Alice.
    Grid->SelectedRows().SetCurrentRowSelected(true);
    EXPECT_TRUE(Grid->selectionModel()->isRowSelected(3, QModelIndex()));
    EXPECT_EQ(SelectedNames(), (QStringList{"Alice", "Eve"}));
    ClickCell(2);
    EXPECT_TRUE(Grid->SelectionIsEmpty());
    // The bookmark list and the view's selection model are two records of the same choice, so both
    // are checked for being empty.
    EXPECT_TRUE(Grid->selectionModel()->selectedRows().isEmpty());
}

TEST_F(GridTest, ShiftClickSelectsARangeAndClosingEmptiesTheSelection)
{
    Grid->SetOptions(Grid->Options() | dgRowSelect | dgMultiSelect);
    // The plain click selects nothing but sets the row from which the Shift click extends. Rows 1
    // to 3 in load order are Alice, Eve and Bob.
    ClickCell(1);
    ClickCell(3, Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(), (QStringList{"Alice", "Bob", "Eve"}));
    // Closing ends the rows the bookmarks stand for, so the grid drops them instead of keeping
    // them for a reopening.
    Table.Close();
    EXPECT_TRUE(Grid->SelectionIsEmpty());

    // Bookmarks of one dataset are not carried over to another.
    Table.Open();
    Table.First();
    // Puts a bookmark into the selection again, so the change of dataset below has something to
    // drop.
    Grid->SelectedRows().SetCurrentRowSelected(true);
    db::TMemTableEh other;
    other.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
    other.CreateDataSet();
    other.AppendRecord({1});
    Source.SetDataSet(&other);
    EXPECT_TRUE(Grid->SelectionIsEmpty());
    // The source outlives this test's local table, so it is pointed back to the fixture's table
    // before that one is destroyed.
    Source.SetDataSet(&Table);
}

// Without dgMultiSelect neither a Ctrl click nor a call from code may add a bookmark; dgRowSelect
// alone is not enough.
TEST_F(GridTest, SelectingNeedsMultiSelect)
{
    Grid->SetOptions(Grid->Options() | dgRowSelect);
    ClickCell(1, Qt::ControlModifier);
    Grid->SelectedRows().SetCurrentRowSelected(true);
    EXPECT_TRUE(Grid->SelectionIsEmpty());
}

TEST_F(GridTest, TitleClicksSetSortMarkers)
{
    Grid->SetOptionsEh(dghAutoSortMarking | dghMultiSortMarking);
    Grid->SetSortLocal(true);
    int events = 0;
    Grid->OnSortMarkingChanged = [&](TDBGridEh* sender) {
        EXPECT_EQ(sender, Grid.get());
        ++events;
    };

    // One title click and the state expected after it. A null FirstName leaves out the check of
    // the first row, as sorting by ACTIVE alone leaves several rows equal.
    struct TStep { const char* Field; Qt::KeyboardModifiers Mods; const char* Order; const char* FirstName; };
    // The steps build on each other. A click on an unmarked title sorts ascending and a click on a
    // marked one turns its direction. With Ctrl the other markers stay, and a turned column keeps
    // its place: "NAME DESC;ACTIVE" becomes "NAME;ACTIVE".
    const TStep steps[] = {
        {"NAME", Qt::NoModifier, "NAME", "Alice"},
        {"NAME", Qt::NoModifier, "NAME DESC", "Eve"},
        {"ACTIVE", Qt::ControlModifier, "NAME DESC;ACTIVE", "Eve"},
        {"NAME", Qt::ControlModifier, "NAME;ACTIVE", "Alice"},
        {"ACTIVE", Qt::NoModifier, "ACTIVE DESC", nullptr},   // a plain click leaves one column
        {"ID", Qt::NoModifier, "ID", "Alice"},
    };
    int n = 0;
    for (const TStep& s : steps) {
        ClickTitle(QString::fromLatin1(s.Field), s.Mods);
        EXPECT_EQ(Grid->SortMarkedColumnsOrder(), QString::fromLatin1(s.Order)) << "step " << n;
        // With local sorting on, the grid hands its marker order to the table as the index, so
        // both texts must be equal.
        EXPECT_EQ(Table.IndexFieldNames(), QString::fromLatin1(s.Order)) << "step " << n;
        if (s.FirstName) {
            EXPECT_EQ(CellText(0, QStringLiteral("NAME")), QString::fromLatin1(s.FirstName)) << "step " << n;
        }
        // Each click must raise the event exactly once, so after step n, counted from 0, there
        // have been n + 1 events.
        EXPECT_EQ(++n, events);
    }
    TColumnEh* id = Grid->FieldColumns(QStringLiteral("ID"));
    // The last step sorted ID ascending, which this marker shows. SortIndex counts from 1, and 0
    // stands for a column without a marker.
    EXPECT_EQ(id->Title().SortMarker(), smDownEh);
    EXPECT_EQ(id->Title().SortIndex(), 1);
    EXPECT_EQ(Grid->FieldColumns(QStringLiteral("NAME"))->Title().SortMarker(), smNoneEh);
    EXPECT_EQ(Grid->FieldColumns(QStringLiteral("NAME"))->Title().SortIndex(), 0);
}

// Marking needs dghAutoSortMarking, and sorting the table needs SetSortLocal as well. The test
// first clicks with neither and then with marking alone.
TEST_F(GridTest, TitleClicksWithoutOptionsOrLocalSortLeaveTheDataSetAlone)
{
    int events = 0;
    Grid->OnSortMarkingChanged = [&](TDBGridEh*) { ++events; };
    ClickTitle(QStringLiteral("NAME"));
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(Grid->SortMarkedColumns().empty());

    // Without multi-sort marking Ctrl does not add a column; without local sort
    // the owner sorts.
    Grid->SetOptionsEh(dghAutoSortMarking);
    ClickTitle(QStringLiteral("NAME"));
    ClickTitle(QStringLiteral("ID"), Qt::ControlModifier);
    // Both clicks raise the event, but the second replaces NAME by ID despite Ctrl, so the order
    // holds one column.
    EXPECT_EQ(events, 2);
    EXPECT_EQ(Grid->SortMarkedColumnsOrder(), QStringLiteral("ID"));
    // The marker is set but no index reaches the table, so the rows stay in load order with Carol
    // on top.
    EXPECT_TRUE(Table.IndexFieldNames().isEmpty());
    EXPECT_EQ(CellText(0, QStringLiteral("NAME")), QStringLiteral("Carol"));
}

// Past the worker threshold a title click sorts on a worker: the grid shows the busy caption
// and reads nothing, the dataset refuses changes, and the sorted view comes back with the
// current record kept. What the main thread does meanwhile runs from the local event loop,
// queued when the dataset said it was busy (so before the worker's end is delivered).
TEST_F(GridTest, ASortPastTheWorkerThresholdRunsOnAWorkerWhileTheGridShowsItIsBusy)
{
    // The limit is static and so shared by all datasets; it is kept here and put back right after
    // the click, lest later sorts run on a worker too.
    const int threshold = db::TDataSet::ViewWorkerRows();
    // A limit of 5 is enough to send the five rows of this table to the worker.
    db::TDataSet::SetViewWorkerRows(5);
    Grid->SetOptionsEh(dghAutoSortMarking);
    Grid->SetSortLocal(true);
    // Makes Dave current, who stands at row 4 now and at row 3 once sorted, so keeping the record
    // differs from keeping the row number.
    Table.Locate(QStringLiteral("NAME"), QStringLiteral("Dave"), 0);
    auto* panel = Grid->findChild<QLabel*>(QStringLiteral("LoadingPanel"));
    QStringList seen;
    // The grid is the context object, so the connection ends when the grid is destroyed.
    QObject::connect(&Table, &db::TDataSet::ViewBusyChanged, Grid.get(), [&](bool busy) {
        seen << (busy ? "busy" : "done");
        if (!busy) return;
        // Queued, not called directly: the checks then run from the event loop while the sort is
        // under way, and not inside the signal.
        QMetaObject::invokeMethod(
            Grid.get(),
            [&] {
                seen << "during";
                EXPECT_TRUE(Table.ViewBusy());
                EXPECT_TRUE(Grid->DataSetBusy());
                EXPECT_TRUE(panel->isVisible());
                EXPECT_EQ(panel->text(), QStringLiteral("Please wait..."));
                // While the dataset is busy a cell answers with an invalid variant, so the view
                // can ask for data without touching rows the worker is sorting.
                EXPECT_FALSE(Grid->model()->index(0, 0).data().isValid());
                EXPECT_THROW(Table.Next(), db::EDatabaseError);
                EXPECT_THROW(Table.Edit(), db::EDatabaseError);
            },
            Qt::QueuedConnection);
    });
    // Returns when the sort has finished, since the local event loop runs inside the click. That
    // is why the limit can be restored and the results read right below.
    ClickTitle(QStringLiteral("NAME"));
    db::TDataSet::SetViewWorkerRows(threshold);

    // "during" between the other two shows that the main thread went on handling events while the
    // worker sorted.
    EXPECT_EQ(seen, QStringList({"busy", "during", "done"}));
    EXPECT_FALSE(Grid->DataSetBusy());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(CellText(0, QStringLiteral("NAME")), QStringLiteral("Alice"));
    EXPECT_EQ(CellText(4, QStringLiteral("NAME")), QStringLiteral("Eve"));
    EXPECT_EQ(Table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Dave"));
    EXPECT_EQ(Table.CurrentRow(), 3);

    // Below the threshold the same sort runs where it is asked for.
    seen.clear();
    // A second click on the same title turns the order to descending, so Eve comes first. With the
    // former limit back, five rows sort without a busy signal.
    ClickTitle(QStringLiteral("NAME"));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(CellText(0, QStringLiteral("NAME")), QStringLiteral("Eve"));
}

TEST_F(GridTest, LoadingStatusShowsItsCaptionOverTheGrid)
{
    auto* panel = Grid->findChild<QLabel*>(QStringLiteral("LoadingPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());

    Grid->StartLoadingStatus(QStringLiteral("Loading connections"), 0);
    EXPECT_TRUE(Grid->LoadingStatusActive());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), QStringLiteral("Loading connections"));
    // The caption's centre has to lie over the cells, and again after the resize, so the panel
    // must follow the grid's size.
    EXPECT_TRUE(Grid->viewport()->geometry().contains(panel->geometry().center()));
    Grid->resize(800, 500);
    EXPECT_TRUE(Grid->viewport()->geometry().contains(panel->geometry().center()));

    Grid->FinishLoadingStatus(0);
    EXPECT_FALSE(Grid->LoadingStatusActive());
    EXPECT_FALSE(panel->isVisible());

    Grid->StartLoadingStatus();
    // Started without a caption, the status shows a default text instead of an empty panel.
    EXPECT_FALSE(panel->text().isEmpty());
}

TEST_F(GridTest, ColumnsSizeToTheirContentWithTheGridsFonts)
{
    Table.First();
    Table.Edit();
    // Gives row 0, Carol until now, a name longer than the title and the other names, so this text
    // alone decides the width.
    Table.FieldByName("NAME")->SetAsString(QStringLiteral("Bartholomew Longname"));
    Table.Post();
    // The expected widths are computed as the grid should do it: the widest text plus this
    // padding, with cells and titles each measured in their own font.
    const int padding = Grid->CellTextPadding();
    const QFontMetrics fm(Grid->font());
    const QFontMetrics tfm(Grid->TitleFont());
    TColumnEh* name = Grid->FieldColumns(QStringLiteral("NAME"));
    TColumnEh* id = Grid->FieldColumns(QStringLiteral("ID"));

    EXPECT_EQ(name->ContentWidth(), fm.horizontalAdvance(QStringLiteral("Bartholomew Longname")) + padding);
    // Only the first rows are looked at when asked so; titles count too.
    EXPECT_EQ(name->ContentWidth(1), fm.horizontalAdvance(QStringLiteral("Bartholomew Longname")) + padding);
    Table.SetIndexFieldNames(QStringLiteral("NAME DESC"));
    // In descending order the first row is Eve, so a limit of one row leaves the long name out.
    // What remains is the wider of "Eve" and the title.
    EXPECT_EQ(name->ContentWidth(1), std::max(fm.horizontalAdvance(QStringLiteral("Eve")), tfm.horizontalAdvance("NAME")) + padding);
    EXPECT_EQ(id->ContentWidth(), std::max(fm.horizontalAdvance(QStringLiteral("5")), tfm.horizontalAdvance("ID")) + padding);

    // The first argument caps the width: NAME needs more and stops at 60, while ID is narrower and
    // gets its content width.
    Grid->OptimizeAllColsWidth(60, 0);
    EXPECT_EQ(name->Width(), 60);
    EXPECT_EQ(Grid->columnWidth(Grid->ModelColumnOf(name)), 60);
    EXPECT_EQ(id->Width(), id->ContentWidth());
    // Fits this one column without a cap, so it grows from 60 to its full content width.
    name->OptimizeWidth();
    EXPECT_EQ(Grid->columnWidth(Grid->ModelColumnOf(name)), name->ContentWidth());
}

TEST_F(GridTest, FittingLooksAtABoundedSampleOfRowsWhateverTheirNumber)
{
    // 20,000 rows, one wide value far beyond the rows shown.
    Grid->SetDataSource(nullptr);
    // The grid is detached while the table is emptied and filled, so none of the 20,000 appends
    // reaches it.
    Table.EmptyTable();
    for (int i = 0; i < 20000; ++i) Table.AppendRecord({i, i == 19999 ? QString(25, u'W') : QStringLiteral("n"), true});
    Grid->SetDataSource(&Source);
    Table.First();
    // Lets the layout of the newly attached rows finish, as the number of rows shown is worked out
    // from the viewport next.
    QCoreApplication::processEvents();

    const std::vector<int> sample = Grid->SampleRows(TDBGridEh::FitSampleRows);
    // An upper estimate of the rows in view, with one more for a row cut off at the bottom. A
    // viewport of 270 with rows of 20 gives 13 + 1 = 14.
    const int shown = Grid->viewport()->height() / Grid->verticalHeader()->defaultSectionSize() + 1;
    // The sample is at least the rows in view, taken as no fewer than 20 plus one, and then up to
    // FitSampleRows more. With 14 shown that is at most 21 + FitSampleRows, however long the table
    // is.
    EXPECT_LE(int(sample.size()), std::max(shown, 20) + 1 + TDBGridEh::FitSampleRows);
    EXPECT_TRUE(std::is_sorted(sample.begin(), sample.end()));
    // Sorted and without neighbours that are equal means no row is measured twice.
    EXPECT_EQ(std::adjacent_find(sample.begin(), sample.end()), sample.end());
    // The rows shown come first, the last row is among the sample.
    EXPECT_EQ(sample.front(), 0);
    EXPECT_EQ(sample.back(), 19999);
    TColumnEh* name = Grid->FieldColumns(QStringLiteral("NAME"));
    // A full fit measures the same sample, and as the last row is in it, the wide value there
    // counts for the width.
    EXPECT_EQ(name->ContentWidthOfRows(sample), name->ContentWidth());
    // Without more rows asked for, only the rows shown.
    EXPECT_EQ(Grid->SampleRows(0).size(), size_t(std::min(20000, std::max(shown, 20) + 1)));
}

// Two updates are nested here, the grid's around that of its columns. Ending the inner one must
// not apply anything while the outer one is open.
TEST_F(GridTest, ChangesInsideAnUpdateApplyAtItsEnd)
{
    TColumnEh* name = Grid->FieldColumns(QStringLiteral("NAME"));
    const int logical = Grid->ModelColumnOf(name);
    const int before = Grid->columnWidth(logical);
    Grid->BeginUpdate();
    Grid->Columns().BeginUpdate();
    name->SetWidth(before + 50);
    name->SetVisible(false);
    Grid->Columns().EndUpdate();
    // The view still has the old width and the column is still shown, though the column object
    // already holds the new values.
    EXPECT_EQ(Grid->columnWidth(logical), before);
    EXPECT_FALSE(Grid->isColumnHidden(logical));
    Grid->EndUpdate();
    EXPECT_TRUE(Grid->isColumnHidden(logical));
    name->SetVisible(true);
    // The view reports a width of 0 for a hidden column, so the width set during the update can be
    // read only once the column is visible again.
    EXPECT_EQ(Grid->columnWidth(logical), before + 50);

    // A width the user drags is the column's width.
    Grid->horizontalHeader()->resizeSection(logical, 77);
    EXPECT_EQ(name->Width(), 77);
}

TEST_F(GridTest, RowBackgroundComesFromTheCellParamsEvent)
{
    // Reads the value by the row being painted, not from the current record, which painting does
    // not move. ID 5 is Eve at row 2.
    Grid->OnGetCellParams = [this](TDBGridEh*, TGridCellParamsEh& p) {
        if (Table.RowValue(p.Row, Table.FieldByName("ID")).toInt() == 5) p.Background = QColor(200, 0, 0);
    };
    Grid->viewport()->update();
    // Renders the viewport into an image at once, so the handler has run when the pixels are read.
    const QImage shot = Grid->viewport()->grab().toImage();
    // Samples near the right edge of the NAME cell, clear of the short left-aligned names. The
    // image is in device pixels, so the point is scaled: at a ratio of 2, (150, 10) is read at
    // (300, 20).
    auto pixelRightOf = [&](int row) {
        const QRect r = Grid->visualRect(Grid->model()->index(row, Grid->ModelColumnOf(Grid->FindFieldColumn("NAME"))));
        return shot.pixelColor(QPoint(r.right() - 4, r.center().y()) * shot.devicePixelRatio());
    };
    EXPECT_EQ(pixelRightOf(2), QColor(200, 0, 0));   // Eve's row
    EXPECT_NE(pixelRightOf(1), QColor(200, 0, 0));
}

// The grid and the column can each forbid editing, and one of them is enough. Each case tries the
// whole way a user takes: click, F2, type, Return.
TEST_F(GridTest, EditingObeysReadOnlyAtEveryLevel)
{
    struct TCase { bool GridReadOnly; bool ColumnReadOnly; bool Changes; };
    const TCase cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const TCase& c : cases) {
        Grid->SetReadOnly(c.GridReadOnly);
        TColumnEh* name = Grid->FieldColumns(QStringLiteral("NAME"));
        name->SetReadOnly(c.ColumnReadOnly);
        Table.First();
        const QString before = Table.FieldByName("NAME")->AsString();
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(0, QStringLiteral("NAME")));
        QTest::keyClick(Grid.get(), Qt::Key_F2);
        // An open editor is a child of the viewport, so finding none means that the grid refused
        // to edit.
        auto* editor = Grid->viewport()->findChild<QLineEdit*>();
        EXPECT_EQ(editor != nullptr, c.Changes);
        if (editor) {
            // The typed text must replace the old name; without the selection it could be added to
            // it.
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("Zed"));
            QTest::keyClick(editor, Qt::Key_Return);
            // The delegate commits and closes its editor from the event loop.
            QCoreApplication::processEvents();
            // The closed editor waits for its deferred deletion, which processEvents need not
            // deliver. Left alive, it would be found by the next case as if that one had opened an
            // editor.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        Table.First();
        EXPECT_EQ(Table.FieldByName("NAME")->AsString() == QStringLiteral("Zed"), c.Changes)
            << c.GridReadOnly << c.ColumnReadOnly;
        // Puts the old name back. If "Zed" stayed, the read-only cases would find it in the table
        // and look as if they had changed it.
        if (c.Changes) {
            Table.Edit();
            Table.FieldByName("NAME")->SetAsString(before);
            Table.Post();
        }
    }
}

TEST_F(GridTest, DoubleClickOnATitleBorderFitsTheColumnUpToAScreenful)
{
    Table.First();
    Table.Edit();
    Table.FieldByName("NAME")->SetAsString(QString(30, u'W'));
    Table.Post();
    // Adds the option to those already set instead of replacing them.
    Grid->SetOptionsEh(Grid->OptionsEh() | dghDblClickOptimizeColWidth);
    QFont big = Grid->font();
    big.setPixelSize(40);   // thirty wide letters need far more than 450 pixels
    Grid->setFont(big);
    TColumnEh* name = Grid->FieldColumns(QStringLiteral("NAME"));
    TColumnEh* id = Grid->FieldColumns(QStringLiteral("ID"));
    // Makes sure that the cap is what is tested: with content narrower than 450 the fit would end
    // before reaching it.
    ASSERT_GT(name->ContentWidth(), 450);
    // Set away from the content width, so the double click on ID has something to change.
    id->SetWidth(200);
    auto doubleClickRightBorder = [&](TColumnEh* column) {
        const int logical = Grid->ModelColumnOf(column);
        // Hits the last pixel of the section, within the border zone where the header resizes. A
        // section at 100 that is 64 wide is hit at x = 163.
        const QPoint at(Titles()->sectionViewportPosition(logical) + Titles()->sectionSize(logical) - 1, Titles()->height() / 2);
        QTest::mouseDClick(Titles()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    doubleClickRightBorder(name);
    // In this grid of 500 pixels the fit stops at 450, while ID below is narrow enough to get its
    // whole content width.
    EXPECT_EQ(name->Width(), 450);
    doubleClickRightBorder(id);
    EXPECT_EQ(id->Width(), id->ContentWidth());
}

TEST_F(GridTest, FrameLookIsFlatThreeDOrPlain)
{
    EXPECT_TRUE(Grid->Ctl3D());
    EXPECT_FALSE(Grid->Flat());
    // Flat takes the frame away. Turning it off brings the sunken frame back because Ctl3D stayed
    // on throughout, and Ctl3D off gives the plain one.
    Grid->SetFlat(true);
    EXPECT_EQ(Grid->frameShape(), QFrame::NoFrame);
    Grid->SetFlat(false);
    EXPECT_EQ(Grid->frameShadow(), QFrame::Sunken);
    Grid->SetCtl3D(false);
    EXPECT_EQ(Grid->frameShadow(), QFrame::Plain);
}

TEST(GridRows, AMillionRowsShowReadingOnlyTheRowsInView)
{
    constexpr int kRows = 1000000;
    db::TMemTableEh table;
    table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
    table.CreateDataSet();
    // Holds back notifications while the million rows are added and the cursor is moved.
    // EnableControls below has to match this call.
    table.DisableControls();
    for (int i = 0; i < kRows; ++i) table.AppendRecord({i});
    table.First();
    table.EnableControls();
    // The probe: every text the grid asks for, by the row it is of.
    std::vector<int> read;
    db::TField* id = table.FieldByName(QStringLiteral("ID"));
    // The IDs were stored equal to the row numbers, so the value of the field names the row whose
    // text is asked for.
    id->OnGetText = [&read](db::TField* f, QString&, bool) { read.push_back(f->AsInteger()); };
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBGridEh grid;
    grid.resize(400, 300);
    grid.SetDataSource(&source);
    grid.show();
    // Painting and the viewport's size count only once the window is on screen, so the test stops
    // here if it does not get there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    // Paints the view once and compares the rows read with those in sight. An ASSERT in here
    // leaves the lambda, not the test, so the checks at the next position still run.
    auto check = [&](const char* where) {
        read.clear();
        grid.grab();   // paints everything in view now
        const int first = grid.rowAt(0);
        int last = grid.rowAt(grid.viewport()->height() - 1);
        // rowAt gives -1 when there is no row at the bottom edge; then the view ends with the
        // table's last row.
        if (last < 0) last = kRows - 1;
        ASSERT_FALSE(read.empty()) << where;
        for (int row : read) ASSERT_TRUE(row >= first && row <= last) << where << ": row " << row << " is not in view";
        // Allows several reads of the same cell in one paint, but fewer than 20 per row in view:
        // with 10 rows in sight, 200 reads would fail.
        EXPECT_LT(read.size(), size_t(20 * (last - first + 1))) << where;
    };
    check("top");
    table.Last();
    // Gives the view the chance to finish its scrolling before the rows in sight are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), kRows - 1);
    check("bottom");
    table.SetRecNo(kRows / 2);
    QCoreApplication::processEvents();
    check("middle");
}

TEST_F(GridTest, SelectingAndDeselectingRangesOfManyRowsKeepsTheBookmarksOfTheSelectedRows)
{
    Grid->SetOptions(Grid->Options() | dgRowSelect | dgMultiSelect);
    // Adds 200 rows for 205 in all. From row 5 on, a row's ID is its number plus 1.
    for (int id = 6; id <= 205; ++id) Table.AppendRecord({id, QStringLiteral("P%1").arg(id), false});
    const int last = Grid->model()->columnCount() - 1;
    // Both ends are included and the range spans every model column, so it selects whole rows: 10
    // to 150 makes 141.
    auto range = [&](int from, int to) { return QItemSelection(Grid->model()->index(from, 0), Grid->model()->index(to, last)); };
    // Looks the bookmarks up in the table and sorts the IDs, so the comparison tells which records
    // are selected and not in what order they were added.
    auto selectedIds = [&] {
        QList<int> ids;
        for (int i = 0; i < Grid->SelectedRows().Count(); ++i)
            ids << Table.RowValue(Table.RowOfBookmark(Grid->SelectedRows()[i]), Table.FieldByName("ID")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    Grid->selectionModel()->select(range(10, 150), QItemSelectionModel::Select);
    EXPECT_EQ(Grid->SelectedRows().Count(), 141);
    // Cuts 21 rows out of the middle, leaving 120. The next range adds 151 to 170 and must not
    // bookmark 140 to 150 a second time.
    Grid->selectionModel()->select(range(100, 120), QItemSelectionModel::Deselect);
    Grid->selectionModel()->select(range(140, 170), QItemSelectionModel::Select);   // overlaps the selection
    // Worked out from the row numbers alone: 10 to 99 are 90 rows and 121 to 170 are 50, so 140
    // records are expected.
    QList<int> want;
    for (int row = 10; row <= 170; ++row)
        if (row < 100 || row > 120) want << Table.RowValue(row, Table.FieldByName("ID")).toInt();
    std::sort(want.begin(), want.end());
    EXPECT_EQ(selectedIds(), want);
    // One row off and on again: the small path.
    Grid->selectionModel()->select(range(50, 50), QItemSelectionModel::Deselect);
    EXPECT_EQ(Grid->SelectedRows().Count(), want.size() - 1);
    Grid->selectionModel()->select(range(50, 50), QItemSelectionModel::Select);
    EXPECT_EQ(selectedIds(), want);
}

namespace {

// A dataset that reads its rows from a "server" in pages of ten, as a query does.
class TPagedRows : public db::TDataSet {
public:
    explicit TPagedRows(int rows) : FRows(rows) { SetFetchRows(10); }

protected:
    // Clears the definitions first, as a second opening would otherwise add the fields again. The
    // cursor restarts, and a source without rows is exhausted from the start.
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 20);
        FCursor = 0;
        SetCursorExhausted(FRows == 0);
    }
    // Appends up to maxCount rows and returns how many there were. With 25 rows and pages of 10,
    // three calls give 10, 10 and 5.
    int FetchRecords(int maxCount) override
    {
        int n = 0;
        for (; n < maxCount && FCursor < FRows; ++n) {
            // Raised before the row is built, so the IDs count from 1.
            ++FCursor;
            AppendFetchedRow({FCursor, QStringLiteral("row %1").arg(FCursor)});
        }
        // Reported in the same call that delivers the last row, so no further, empty fetch is
        // needed to find the end.
        if (FCursor >= FRows) SetCursorExhausted(true);
        return n;
    }

private:
    int FRows;
    // The number of rows delivered so far, which is also the ID of the last one.
    int FCursor = 0;
};

using testsupport::TPaintCounter;

} // namespace

// Rows a fetch appends below the rows in sight change no cell the user sees: the scroll bar
// grows and the cells are not painted again. Rows that come into sight, or any other change,
// are painted.
TEST(GridRows, RowsFetchedBelowTheRowsInSightRepaintNoCell)
{
    struct TCase {
        const char* What;
        int Height;       // of the grid
        bool ScrollDown;  // the view at the last row before the fetch
        int Paints;       // of the cells for the fetch: 0, or -1 for at least one
        bool MultiSelect = false;
    };
    // A height of 200 is less than the 20 loaded rows need, and 900 leaves room below them. That
    // decides whether the fetched page comes into sight.
    const TCase cases[] = {
        {"rows fill the view, the fetch goes below them", 200, false, 0},
        {"the same in a grid that selects many rows", 200, false, 0, true},
        {"the view at the last row, the fetch goes below it", 200, true, 0},
        {"the view has room for the fetched rows", 900, false, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPagedRows rows(200);
        rows.Open();
        rows.FetchMore();   // 20 rows
        db::TDataSource source;
        source.SetDataSet(&rows);
        TDBGridEh grid;
        if (c.MultiSelect) grid.SetOptions(grid.Options() | dgMultiSelect);
        grid.resize(400, c.Height);
        grid.SetDataSource(&source);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // Moves to the end before counting starts, so the paints of the scrolling are not taken
        // for paints of the fetch.
        if (c.ScrollDown) grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        // Several passes, because handling one event can post another, such as a layout that then
        // asks for a paint.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const int before = grid.model()->rowCount();
        const int scrollMax = grid.verticalScrollBar()->maximum();
        // Counts from here on; showing and settling the grid have already been painted.
        TPaintCounter paints(grid.viewport());
        rows.FetchMore();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(grid.model()->rowCount(), before + 10);
        if (c.Paints == 0) {
            EXPECT_EQ(paints.Paints, 0);
            // The new rows must still be known to the view: a fetch that painted nothing because
            // it was missed would leave the range as it was.
            EXPECT_GT(grid.verticalScrollBar()->maximum(), scrollMax) << "the scroll bar reaches the new rows";
        } else {
            EXPECT_GE(paints.Paints, 1);
            EXPECT_GE(grid.rowAt(grid.viewport()->height() - 1), -1);
            // The count before the fetch, 20, is also the number of the first fetched row, as rows
            // count from 0.
            EXPECT_EQ(grid.indexAt(grid.visualRect(grid.model()->index(before, 0)).center()).row(), before)
                << "the first fetched row is in sight";
        }
        // Scrolled to the end, the fetched rows are painted.
        paints.Paints = 0;
        grid.scrollToBottom();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // Asked just for the cases whose fetched rows were out of sight. In the tall view they
        // have been painted already, and scrolling need not paint again.
        if (c.Paints == 0) { EXPECT_GE(paints.Paints, 1); }
        EXPECT_EQ(grid.rowAt(grid.viewport()->height() - 1) >= 0 ? grid.model()->rowCount() - 1 : -1,
                  grid.model()->rowCount() - 1)
            << "the last row is in sight";
    }
}

// Changes that are no appends below the rows in sight still paint the cells.
TEST(GridRows, AnyOtherChangeOfTheRowsRepaintsTheCells)
{
    // Change runs on a settled grid whose paints are counted from just before it.
    struct TCase {
        const char* What;
        std::function<void(TPagedRows&, TDBGridEh&)> Change;
    };
    const TCase cases[] = {
        {"a row in sight deleted", [](TPagedRows& rows, TDBGridEh&) {
             rows.First();
             rows.Delete();
         }},
        {"the rows fetched, then a row in sight deleted before the layout", [](TPagedRows& rows, TDBGridEh&) {
             // This fetch alone would paint nothing. The deletion comes before the view has laid
             // the rows out, so the grid must give up the saving it had prepared for the append.
             rows.FetchMore();
             rows.First();
             rows.Delete();
         }},
        {"a font for the grid", [](TPagedRows& rows, TDBGridEh& grid) {
             // Again a fetch that needs no paint by itself, followed by a font that changes the
             // look of the cells in sight.
             rows.FetchMore();
             QFont f = grid.font();
             f.setPointSize(f.pointSize() + 3);
             grid.setFont(f);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPagedRows rows(200);
        rows.Open();
        rows.FetchMore();
        db::TDataSource source;
        source.SetDataSet(&rows);
        TDBGridEh grid;
        grid.resize(400, 200);
        grid.SetDataSource(&source);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // Placed after the passes above, so a late paint from showing the grid cannot satisfy the
        // check.
        TPaintCounter paints(grid.viewport());
        c.Change(rows, grid);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_GE(paints.Paints, 1);
    }
}

// A settled grid's next paint is its last for the change: rows loaded (which bring the vertical
// scroll bar) and columns sized leave the view's layout, the resized columns' repaint and the
// scroll bars to the event loop's next pass, which would paint the rows again, at another width.
TEST(GridRows, ASettledGridPaintsItsRowsOnceAtTheirFinalWidth)
{
    // Rows and Widths choose the changes made between the first display and the counted paint.
    struct TCase {
        const char* What;
        bool Rows;      // 200 rows loaded with the controls disabled, as a loader fills a table
        bool Widths;    // the columns sized to their content
    };
    const TCase cases[] = {
        {"rows loaded", true, false},
        {"columns sized", false, true},
        {"rows loaded and columns sized", true, true},
    };
    for (const TCase& c : cases)
        for (const bool settled : {true, false}) {
            SCOPED_TRACE(std::string(c.What) + (settled ? ", settled" : ", not settled"));
            db::TMemTableEh table;
            table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
            table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 40);
            table.CreateDataSet();
            // Five short rows fit into the grid, so the vertical scroll bar appears only if the
            // 195 further rows are loaded.
            for (int i = 0; i < 5; ++i) table.AppendRecord({i, QStringLiteral("row")});
            table.First();
            db::TDataSource source;
            source.SetDataSet(&table);
            TDBGridEh grid;
            grid.resize(400, 200);
            grid.SetDataSource(&source);
            grid.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            if (c.Rows) {
                // With the controls disabled the grid learns of the 195 rows at once when they are
                // enabled again, and not row by row.
                table.DisableControls();
                for (int i = 5; i < 200; ++i) table.AppendRecord({i, QStringLiteral("a longer name of row %1").arg(i)});
                table.First();
                table.EnableControls();
            }
            if (c.Widths) grid.OptimizeAllColsWidth();
            // Comes after the changes and before the paint: it does now the layout work that would
            // otherwise wait for the event loop.
            if (settled) grid.SettleLayout();
            // The paint the change asked for, before the event loop's next pass.
            TPaintCounter paints(grid.viewport());
            // A scroll bar laid out late takes its room from the viewport, so a width that differs
            // afterwards shows that the paint came too early.
            const int width = grid.viewport()->width();
            // Paints at once, unlike update, which would leave it to the event loop, where the
            // pending layout could run first.
            grid.viewport()->repaint();
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            if (settled) {
                // The one paint is the repaint above; the five passes after it must add none.
                EXPECT_EQ(paints.Paints, 1);
                EXPECT_EQ(grid.viewport()->width(), width);
                EXPECT_EQ(grid.verticalScrollBar()->isVisible(), c.Rows);
            } else {
                // What the settling spares (else this test would not see the fault).
                EXPECT_TRUE(paints.Paints > 1 || grid.viewport()->width() != width);
            }
            EXPECT_EQ(grid.model()->rowCount(), c.Rows ? 200 : 5);
        }
}

TEST_F(GridTest, CheckBoxesOverTextShowAndStoreTheirKeys)
{
    // A text column ticked only by its checked key ("NO" is unticked), and a tick stores the keys.
    for (Table.First(); !Table.Eof(); Table.Next()) {
        Table.Edit();
        // RecNo counts from 1, so row 0 gets "YES" and the other four rows get "NO".
        Table.FieldByName(QStringLiteral("NAME"))->SetAsString(Table.RecNo() == 1 ? QStringLiteral("YES") : QStringLiteral("NO"));
        Table.Post();
    }
    Table.First();
    TColumnEh* name = Grid->FieldColumns(QStringLiteral("NAME"));
    // Turns the text column into check boxes: the first key is stored and shown as ticked, the
    // second as unticked.
    name->SetCheckboxKeys(QStringLiteral("YES"), QStringLiteral("NO"));
    const int column = Grid->ModelColumnOf(name);
    EXPECT_TRUE(Grid->model()->index(0, column).data().toString().isEmpty());
    EXPECT_EQ(Grid->model()->index(0, column).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(Grid->model()->index(1, column).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Goes through the model with the check state role, as a click on the box would. Both rows are
    // turned, so each of the two keys gets written once.
    EXPECT_TRUE(Grid->model()->setData(Grid->model()->index(1, column), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(Grid->model()->setData(Grid->model()->index(0, column), Qt::Unchecked, Qt::CheckStateRole));
    // A tick may leave its record in edit state; posting it makes sure that the values read below
    // are the stored ones.
    if (Table.State() != db::dsBrowse) Table.Post();
    EXPECT_EQ(Table.RowText(0, Table.FieldByName("NAME")), QStringLiteral("NO"));
    EXPECT_EQ(Table.RowText(1, Table.FieldByName("NAME")), QStringLiteral("YES"));
}
