// Columns without a field and painting over a cell after its default painting.

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

using namespace grid;

namespace {

class CellPainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("DONE"), db::ftInteger);
        Table.CreateDataSet();
        for (int i = 0; i < 3; ++i) Table.AppendRecord({i + 1, i * 10});
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->resize(500, 200);
        Grid->Columns().BeginUpdate();
        Bar = Grid->Columns().Add();
        Bar->Title().SetCaption(QStringLiteral("BAR"));
        Bar->SetWidth(80);
        Grid->Columns().Add()->SetFieldName(QStringLiteral("ID"));
        Grid->Columns().Add()->SetFieldName(QStringLiteral("DONE"));
        Grid->Columns().EndUpdate();
        Grid->SetDataSource(&Source);
        Bar->OnAdvDrawDataCell = [this](TColumnEh* sender, QPainter* painter, const QRect& rect, int row) {
            EXPECT_EQ(sender, Bar);
            Painted << row;
            painter->fillRect(rect, Qt::red);
        };
        Grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
    TColumnEh* Bar = nullptr;
    QList<int> Painted;
};

TEST_F(CellPainterTest, AColumnWithoutAFieldTakesItsPlaceShowsNothingAndIsPaintedOver)
{
    const int bar = Grid->ModelColumnOf(Bar);
    ASSERT_GE(bar, 2);   // after the dataset's columns in the model
    EXPECT_EQ(Grid->model()->columnCount(), 3);
    EXPECT_EQ(Grid->horizontalHeader()->visualIndex(bar), 0);
    EXPECT_EQ(Grid->model()->headerData(bar, Qt::Horizontal).toString(), QStringLiteral("BAR"));
    EXPECT_FALSE(Grid->model()->data(Grid->model()->index(1, bar)).isValid());
    EXPECT_FALSE(Grid->model()->flags(Grid->model()->index(1, bar)) & Qt::ItemIsEditable);
    EXPECT_EQ(Grid->model()->index(1, bar).siblingAtColumn(Grid->ModelColumnOf(Grid->FindFieldColumn(QStringLiteral("ID")))).data().toInt(), 2);

    const QImage shot = Grid->grab().toImage();
    std::sort(Painted.begin(), Painted.end());
    Painted.erase(std::unique(Painted.begin(), Painted.end()), Painted.end());
    EXPECT_EQ(Painted, (QList<int>{0, 1, 2}));
    const QRect cell = Grid->visualRect(Grid->model()->index(1, bar)).translated(Grid->viewport()->pos());
    EXPECT_EQ(shot.pixelColor(cell.center()), QColor(Qt::red));

    // Rows added later have the column too; without fieldless columns the model is the dataset's.
    Table.AppendRecord({4, 40});
    EXPECT_TRUE(Grid->model()->index(3, bar).isValid());
    Grid->Columns().BeginUpdate();
    Grid->Columns().Clear();
    Grid->Columns().Add()->SetFieldName(QStringLiteral("ID"));
    Grid->Columns().EndUpdate();
    EXPECT_EQ(Grid->model()->columnCount(), 2);
    // Columns made one by one, outside an update: the titles are asked for at each step.
    Grid->Columns().Clear();
    TColumnEh* loose = Grid->Columns().Add();
    EXPECT_EQ(Grid->model()->columnCount(), 3);
    loose->SetFieldName(QStringLiteral("DONE"));
    EXPECT_EQ(Grid->model()->columnCount(), 2);
    Grid->grab();

    // The first column made in code replaces the default columns, which are gone before the
    // titles are asked for again.
    TDBGridEh fresh;
    fresh.resize(300, 100);
    fresh.SetDataSource(&Source);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    ASSERT_EQ(fresh.Columns().Count(), 2);
    fresh.Columns().Add()->SetFieldName(QStringLiteral("ID"));
    EXPECT_EQ(fresh.Columns().Count(), 1);
    fresh.grab();
}

} // namespace
