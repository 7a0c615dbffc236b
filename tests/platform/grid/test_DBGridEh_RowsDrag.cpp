// Rows dragged between grids and within one, and a cell's hint from another field: drops are
// sent to the grids' viewports as a drag would send them, carrying what a drag of the rows carries.

#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

using namespace grid;

namespace {

struct TGridOver {
    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;

    explicit TGridOver(const QStringList& names, const QString& objectName)
    {
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("NOTE"), db::ftString, 30);
        Table.CreateDataSet();
        for (const QString& n : names) Table.AppendRecord({n, n.toLower() + QStringLiteral(" note")});
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->setObjectName(objectName);
        Grid->SetOptions(Grid->Options() | dgRowSelect | dgMultiSelect);
        Grid->SetDataSource(&Source);
        Grid->resize(300, 300);
        Grid->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    }
    QStringList Names() const
    {
        QStringList out;
        for (int r = 0; r < Table.ViewRowCount(); ++r) out << Table.RowText(r, Table.FieldByName(QStringLiteral("NAME")));
        return out;
    }
    // The centre of a view row's first cell, in viewport coordinates.
    QPoint RowPoint(int row, bool lowerHalf = false) const
    {
        const QRect r = Grid->visualRect(Grid->model()->index(row, 0));
        return lowerHalf ? QPoint(r.center().x(), r.bottom() - 1) : QPoint(r.center().x(), r.top() + 2);
    }
};

// Enter, move and drop of the data at a point; whether the drop was taken.
bool Drop(TDBGridEh* grid, QMimeData* data, const QPoint& at)
{
    std::unique_ptr<QMimeData> owned(data);
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &drop);
    return enter.isAccepted() && drop.isAccepted();
}

TEST(GridRowsDrag, ADropIsTakenOnlyFromANamedGrid)
{
    TGridOver left({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, QStringLiteral("Left"));
    TGridOver right({QStringLiteral("X")}, QStringLiteral("Right"));
    TGridOver stranger({QStringLiteral("S")}, QStringLiteral("Stranger"));
    right.Grid->SetRowsDropSources({left.Grid.get()});
    QStringList dropped;
    int dropRow = -2;
    right.Grid->OnRowsDropped = [&](TDBGridEh* to, TDBGridEh* from, const std::vector<db::TBookmark>& rows, int row) {
        EXPECT_EQ(to, right.Grid.get());
        EXPECT_EQ(from, left.Grid.get());
        for (const db::TBookmark& bm : rows)
            dropped << from->DataSet()->RowText(from->DataSet()->RowOfBookmark(bm), from->DataSet()->FieldByName(QStringLiteral("NAME")));
        dropRow = row;
    };
    // The selected rows travel, in the order shown, whichever of them was pressed.
    left.Table.MoveToRow(0);
    left.Grid->SelectedRows().SetCurrentRowSelected(true);
    left.Table.MoveToRow(2);
    left.Grid->SelectedRows().SetCurrentRowSelected(true);
    EXPECT_TRUE(Drop(right.Grid.get(), left.Grid->RowsMimeData(left.Grid->DragRowsFor(2)), right.RowPoint(0)));
    EXPECT_EQ(dropped, QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(dropRow, 0);
    // A row not selected travels alone; dropped below the last row it lands at the end.
    dropped.clear();
    EXPECT_TRUE(Drop(right.Grid.get(), left.Grid->RowsMimeData(left.Grid->DragRowsFor(1)), right.RowPoint(0, true)));
    EXPECT_EQ(dropped, QStringList({QStringLiteral("B")}));
    EXPECT_EQ(dropRow, -1);
    // Refused: a grid it does not name, its own rows while they are not movable, rows of another
    // process and text.
    dropped.clear();
    EXPECT_FALSE(Drop(right.Grid.get(), stranger.Grid->RowsMimeData(stranger.Grid->DragRowsFor(0)), right.RowPoint(0)));
    EXPECT_FALSE(Drop(right.Grid.get(), right.Grid->RowsMimeData(right.Grid->DragRowsFor(0)), right.RowPoint(0)));
    EXPECT_FALSE(Drop(left.Grid.get(), right.Grid->RowsMimeData(right.Grid->DragRowsFor(0)), left.RowPoint(0)));
    auto* forged = new QMimeData;
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint64(QCoreApplication::applicationPid() + 1) << quint64(quintptr(left.Grid.get())) << quint32(1) << quint64(1);
        forged->setData(TDBGridEh::RowsMimeType(), bytes);
    }
    EXPECT_FALSE(Drop(right.Grid.get(), forged, right.RowPoint(0)));
    auto* text = new QMimeData;
    text->setText(QStringLiteral("A"));
    EXPECT_FALSE(Drop(right.Grid.get(), text, right.RowPoint(0)));
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(right.Names(), QStringList({QStringLiteral("X")}));
}

TEST(GridRowsDrag, AReorderMovesTheRecordsAndKeepsTheBookmarksRows)
{
    TGridOver g({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")},
                QStringLiteral("Grid"));
    g.Grid->SetRowsMovable(true);
    int reordered = 0;
    g.Grid->OnRowsReordered = [&](TDBGridEh*) { ++reordered; };
    std::vector<db::TBookmark> marks;
    for (int r = 0; r < 5; ++r) marks.push_back(g.Table.RowBookmark(r));
    g.Table.MoveToRow(1);
    g.Grid->SelectedRows().SetCurrentRowSelected(true);
    g.Table.MoveToRow(3);
    g.Grid->SelectedRows().SetCurrentRowSelected(true);
    // B and D dropped on the upper half of A: before it.
    EXPECT_TRUE(Drop(g.Grid.get(), g.Grid->RowsMimeData(g.Grid->DragRowsFor(1)), g.RowPoint(0)));
    EXPECT_EQ(g.Names(), QStringList({"B", "D", "A", "C", "E"}));
    EXPECT_EQ(reordered, 1);
    const QStringList letters{"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.Table.RowText(g.Table.RowOfBookmark(marks[size_t(i)]), g.Table.FieldByName(QStringLiteral("NAME"))), letters[i]);
    EXPECT_EQ(g.Grid->SelectedRows().Count(), 2);
    // A alone onto the lower half of E: after it, the last row.
    EXPECT_TRUE(Drop(g.Grid.get(), g.Grid->RowsMimeData({marks[0]}), g.RowPoint(4, true)));
    EXPECT_EQ(g.Names(), QStringList({"B", "D", "C", "E", "A"}));
    // Sorted by the title, the order shown becomes the records' order and the sort goes.
    g.Table.SetIndexFieldNames(QStringLiteral("NAME DESC"));
    EXPECT_EQ(g.Names(), QStringList({"E", "D", "C", "B", "A"}));
    EXPECT_TRUE(Drop(g.Grid.get(), g.Grid->RowsMimeData({marks[0]}), g.RowPoint(0)));
    EXPECT_EQ(g.Names(), QStringList({"A", "E", "D", "C", "B"}));
    EXPECT_TRUE(g.Table.IndexFieldNames().isEmpty());
    g.Table.Append();
    g.Table.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("F"));
    g.Table.Post();
    EXPECT_EQ(g.Names(), QStringList({"A", "E", "D", "C", "B", "F"}));
}

TEST(GridRowsDrag, ACellsHintIsAnotherFieldOfItsRow)
{
    TGridOver g({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("Grid"));
    TColumnEh* name = g.Grid->FindFieldColumn(QStringLiteral("NAME"));
    const QModelIndex cell = g.Grid->model()->index(1, g.Grid->ModelColumnOf(name));
    EXPECT_FALSE(g.Grid->model()->data(cell, Qt::ToolTipRole).isValid());
    name->SetHintFieldName(QStringLiteral("NOTE"));
    EXPECT_EQ(g.Grid->model()->data(cell, Qt::ToolTipRole).toString(), QStringLiteral("b note"));
    // Hovering shows it.
    const QPoint at = g.Grid->visualRect(cell).center();
    QTest::mouseMove(g.Grid->viewport(), at);
    QHelpEvent help(QEvent::ToolTip, at, g.Grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g.Grid->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("b note"));
    QToolTip::hideText();
    name->SetHintFieldName(QString());
    EXPECT_FALSE(g.Grid->model()->data(cell, Qt::ToolTipRole).isValid());
}

} // namespace
