// The grid's selection kinds (rows, a rectangle, columns, all), what each covers, and the
// column tags the result pages set.

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/ColumnTagEh.h"
#include "platform/grid/DBGridEh.h"

using namespace grid;

namespace {

class SelectionKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("SAL"), db::ftFloat);
        Table.CreateDataSet();
        for (int i = 0; i < 6; ++i) Table.AppendRecord({i, QStringLiteral("n%1").arg(i), i * 10.0});
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->SetOptions(Grid->Options() | dgMultiSelect);
        Grid->SetOptionsEh(dghAutoSortMarking);
        Grid->resize(500, 300);
        Grid->SetDataSource(&Source);
        Grid->show();
        Grid->OnSelectionChanged = [this](TDBGridEh*) { ++Changes; };
    }
    QPoint Cell(int row, int col) const
    {
        return Grid->visualRect(Grid->model()->index(row, Grid->ModelColumnOf(Grid->Columns()[col]))).center();
    }
    void ClickTitle(int col, Qt::KeyboardModifiers mods)
    {
        QHeaderView* titles = Grid->horizontalHeader();
        const int logical = Grid->ModelColumnOf(Grid->Columns()[col]);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, mods,
                          QPoint(titles->sectionViewportPosition(logical) + 5, titles->height() / 2));
    }
    QStringList Names(const std::vector<TColumnEh*>& cols) const
    {
        QStringList n;
        for (TColumnEh* c : cols) n << c->FieldName();
        return n;
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
    int Changes = 0;
};

TEST_F(SelectionKinds, EachKindTellsWhatItCovers)
{
    TDBGridEhSelection& s = Grid->Selection();
    EXPECT_EQ(s.SelectionType(), gstNon);
    EXPECT_TRUE(s.ViewRows().empty());

    s.SelectRect(4, 2, 1, 1);   // corners in any order
    EXPECT_EQ(s.SelectionType(), gstRectangle);
    EXPECT_EQ(s.RectTopRow(), 1);
    EXPECT_EQ(s.RectBottomRow(), 4);
    EXPECT_EQ(Names(s.Columns()), QStringList({"NAME", "SAL"}));
    EXPECT_EQ(s.ViewRows(), std::vector<int>({1, 2, 3, 4}));
    EXPECT_TRUE(s.DataCellSelected(2, Grid->Columns()[1]));
    EXPECT_FALSE(s.DataCellSelected(2, Grid->Columns()[0]));
    EXPECT_FALSE(s.DataCellSelected(5, Grid->Columns()[1]));
    EXPECT_TRUE(Grid->selectionModel()->isSelected(Grid->model()->index(3, Grid->ModelColumnOf(Grid->Columns()[2]))));
    EXPECT_GT(Changes, 0);

    // A hidden column inside a rectangle is not selected.
    Grid->Columns()[1]->SetVisible(false);
    EXPECT_EQ(Names(s.Columns()), QStringList({"SAL"}));
    Grid->Columns()[1]->SetVisible(true);

    s.SetColumnSelected(Grid->Columns()[2], true);
    s.SetColumnSelected(Grid->Columns()[0], true);
    EXPECT_EQ(s.SelectionType(), gstColumns);
    EXPECT_EQ(Names(s.SelectedColumnsList()), QStringList({"ID", "SAL"}));   // grid order
    EXPECT_EQ(s.ViewRows().size(), 6u);
    EXPECT_EQ(s.RectTopRow(), -1);
    s.SetColumnSelected(Grid->Columns()[0], false);
    s.SetColumnSelected(Grid->Columns()[2], false);
    EXPECT_EQ(s.SelectionType(), gstNon);

    s.SelectAll();
    EXPECT_EQ(s.SelectionType(), gstAll);
    EXPECT_EQ(s.Columns().size(), 3u);
    EXPECT_TRUE(s.DataCellSelected(5, Grid->Columns()[0]));

    // Selecting rows replaces another kind; the rows kind is the bookmark list.
    Table.SetRecNo(3);
    Grid->SelectedRows().SetCurrentRowSelected(true);
    EXPECT_EQ(s.SelectionType(), gstRecordBookmarks);
    EXPECT_EQ(s.Rows().Count(), 1);
    EXPECT_EQ(s.ViewRows(), std::vector<int>({2}));
    EXPECT_EQ(s.Columns().size(), 3u);
    s.Clear();
    EXPECT_EQ(s.SelectionType(), gstNon);
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
}

TEST_F(SelectionKinds, MouseAndKeysMakeEachKind)
{
    TDBGridEhSelection& s = Grid->Selection();
    // A drag over the cells: a rectangle.
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 0));
    QMouseEvent move(QEvent::MouseMove, Cell(3, 1), Grid->viewport()->mapToGlobal(Cell(3, 1)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Grid->viewport(), &move);
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(3, 1));
    EXPECT_EQ(s.SelectionType(), gstRectangle);
    EXPECT_EQ(s.RectTopRow(), 1);
    EXPECT_EQ(s.RectBottomRow(), 3);
    EXPECT_EQ(Names(s.Columns()), QStringList({"ID", "NAME"}));
    // A click drops it.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 0));
    EXPECT_EQ(s.SelectionType(), gstNon);
    // Shift+click on titles: columns, without sorting.
    ClickTitle(1, Qt::ShiftModifier);
    ClickTitle(2, Qt::ShiftModifier);
    EXPECT_EQ(s.SelectionType(), gstColumns);
    EXPECT_EQ(Names(s.SelectedColumnsList()), QStringList({"NAME", "SAL"}));
    EXPECT_EQ(Grid->Columns()[1]->Title().SortMarker(), smNoneEh);
    // Ctrl+A: all; Ctrl+click: rows again.
    Grid->setFocus();
    QTest::keyClick(Grid.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s.SelectionType(), gstAll);
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(4, 1));
    EXPECT_EQ(s.SelectionType(), gstRecordBookmarks);
    EXPECT_EQ(s.ViewRows(), std::vector<int>({4}));
}

TEST_F(SelectionKinds, AReopenDropsARectangle)
{
    Grid->Selection().SelectRect(0, 0, 2, 2);
    Table.Close();
    Table.Open();
    EXPECT_EQ(Grid->Selection().SelectionType(), gstNon);
}

TEST(ColumnTags, PlaceholderTypesKindsEditButtonsAndSorting)
{
    EXPECT_EQ(PlaceholderTagOf(db::ftOraClob), int(db::ftOraClob));
    EXPECT_EQ(PlaceholderTagOf(db::ftString), ColumnTagNone);
    struct TCase { db::TFieldType Type; TColumnValueKind Kind; bool Sorts; };
    const TCase cases[] = {
        {db::ftString, TColumnValueKind::Plain, true},     {db::ftOraBlob, TColumnValueKind::Lob, false},
        {db::ftOraClob, TColumnValueKind::Lob, false},     {db::ftOraBFile, TColumnValueKind::Lob, false},
        {db::ftOraLong, TColumnValueKind::Long, true},     {db::ftMemo, TColumnValueKind::Long, true},
        {db::ftOraLongRaw, TColumnValueKind::Long, false}, {db::ftOraXML, TColumnValueKind::Xml, false},
        {db::ftCursor, TColumnValueKind::Cursor, false},   {db::ftDataSet, TColumnValueKind::Collection, false},
        {db::ftADT, TColumnValueKind::Object, false},      {db::ftOraNumber, TColumnValueKind::Plain, true},
        {db::ftOraTimeStamp, TColumnValueKind::Plain, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ColumnValueKindOfTag(PlaceholderTagOf(c.Type)), c.Kind) << c.Type;
        EXPECT_EQ(ColumnCanSort(c.Type), c.Sorts) << c.Type;
    }
    EXPECT_EQ(ColumnValueKindOfTag(QVariant()), TColumnValueKind::Plain);
    EXPECT_TRUE(IsLongStringType(db::ftString, 20));
    EXPECT_FALSE(IsLongStringType(db::ftString, 19));
    EXPECT_FALSE(IsLongStringType(db::ftInteger, 40));
}

} // namespace
