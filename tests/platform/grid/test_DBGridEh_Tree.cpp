// A memory table in tree mode drawn by the grid: the first visible column indents its rows by
// their level and draws a node's button, other columns and leaves have none, and a click on
// a button collapses or expands its node.

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

using namespace grid;

namespace {

// statement (0) ── join (1) ── scan (2), access (3) ── index (4)
class GridTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("DESCRIPTION"), db::ftString, 40);
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftFloat);
        Table.FieldDefs().Add(QStringLiteral("PARENT_ID"), db::ftFloat);
        Table.CreateDataSet();
        Table.AppendRecord({QStringLiteral("statement"), 0.0, QVariant()});
        Table.AppendRecord({QStringLiteral("join"), 1.0, 0.0});
        Table.AppendRecord({QStringLiteral("scan"), 2.0, 1.0});
        Table.AppendRecord({QStringLiteral("access"), 3.0, 1.0});
        Table.AppendRecord({QStringLiteral("index"), 4.0, 3.0});
        Table.TreeList().SetKeyFieldName(QStringLiteral("ID"));
        Table.TreeList().SetRefParentFieldName(QStringLiteral("PARENT_ID"));
        Table.TreeList().SetDefaultNodeExpanded(true);
        Table.TreeList().SetActive(true);
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->SetReadOnly(true);
        Grid->resize(500, 300);
        Grid->SetDataSource(&Source);
        for (const char* f : {"DESCRIPTION", "ID", "PARENT_ID"}) Grid->FieldColumns(QLatin1String(f))->SetWidth(150);
        Grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    }

    QModelIndex Cell(int row, const char* field) const
    {
        return Grid->model()->index(row, Grid->ModelColumnOf(Grid->FindFieldColumn(QLatin1String(field))));
    }
    void Click(const QPoint& at) { QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, at); }
    QImage Shot() const { return Grid->viewport()->grab().toImage(); }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
};

} // namespace

TEST_F(GridTreeTest, TheFirstColumnIndentsByLevelAndDrawsNodeButtons)
{
    const int step = Grid->TreeLevelWidth();
    const struct {
        int Level;
        bool Button;
    } rows[] = {{1, true}, {2, true}, {3, false}, {3, true}, {4, false}};
    ASSERT_EQ(Grid->model()->rowCount(), 5);
    const QImage shot = Shot();
    for (int row = 0; row < 5; ++row) {
        const QModelIndex cell = Cell(row, "DESCRIPTION");
        EXPECT_EQ(Grid->TreeIndent(cell), rows[row].Level * step) << row;
        EXPECT_EQ(Grid->TreeIndent(Cell(row, "ID")), 0) << row;
        EXPECT_TRUE(Grid->TreeButtonRect(Cell(row, "ID")).isEmpty()) << row;
        const QRect button = Grid->TreeButtonRect(cell);
        EXPECT_EQ(!button.isEmpty(), rows[row].Button) << row;
        if (button.isEmpty()) continue;
        EXPECT_EQ(button.left(), Grid->visualRect(cell).left() + (rows[row].Level - 1) * step) << row;
        EXPECT_TRUE(Grid->visualRect(cell).contains(button)) << row;
        // The button's minus sign is drawn in the text's colour at its centre; the row's background
        // is left a little to the left of the sign.
        EXPECT_EQ(shot.pixelColor(button.center()), Grid->palette().color(QPalette::Text)) << row;
        EXPECT_NE(shot.pixelColor(button.center() - QPoint(button.width() / 2 - 1, 0)), Grid->palette().color(QPalette::Text)) << row;
    }
    // The first column is whichever is shown first.
    Grid->FindFieldColumn(QStringLiteral("DESCRIPTION"))->SetVisible(false);
    EXPECT_EQ(Grid->TreeIndent(Cell(1, "ID")), 2 * step);
    Grid->FindFieldColumn(QStringLiteral("DESCRIPTION"))->SetVisible(true);
    // Out of tree mode nothing is indented.
    Table.TreeList().SetActive(false);
    EXPECT_EQ(Grid->TreeIndent(Cell(1, "DESCRIPTION")), 0);
    EXPECT_TRUE(Grid->TreeButtonRect(Cell(1, "DESCRIPTION")).isEmpty());
}

TEST_F(GridTreeTest, AClickOnAButtonTogglesItsNode)
{
    Click(Grid->TreeButtonRect(Cell(1, "DESCRIPTION")).center());
    ASSERT_EQ(Grid->model()->rowCount(), 2);
    EXPECT_FALSE(Table.TreeList().Expanded(1));
    EXPECT_EQ(Table.RecNo(), 1) << "the click toggles without moving to the row";
    // The collapsed node's button now shows a plus: its upright stroke is in the text's colour.
    const QRect button = Grid->TreeButtonRect(Cell(1, "DESCRIPTION"));
    EXPECT_EQ(Shot().pixelColor(button.center() - QPoint(0, 2)), Grid->palette().color(QPalette::Text));
    Click(button.center());
    ASSERT_EQ(Grid->model()->rowCount(), 5);
    // A click on the value beside the button moves to the row and toggles nothing.
    const QRect cell = Grid->visualRect(Cell(3, "DESCRIPTION"));
    Click(QPoint(cell.left() + Grid->TreeIndent(Cell(3, "DESCRIPTION")) + 10, cell.center().y()));
    EXPECT_EQ(Grid->model()->rowCount(), 5);
    EXPECT_EQ(Table.RecNo(), 4);
    Click(Grid->TreeButtonRect(Cell(3, "DESCRIPTION")).center());
    EXPECT_EQ(Grid->model()->rowCount(), 4);
    EXPECT_EQ(Table.RecNo(), 4) << "the collapsed node stays current";
}
