// A memory table in tree mode drawn by the grid: the first visible column indents each row by
// its level and shows a node's expand/collapse button in front of its value; a left press on
// the button toggles the node (the table shapes its view again and the grid follows its reset).

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace grid {

db::TMemTreeList* TDBGridEh::ActiveTreeList() const
{
    auto* table = qobject_cast<db::TMemTableEh*>(DataSet());
    return table && table->Active() && table->TreeList().Active() ? &table->TreeList() : nullptr;
}

int TDBGridEh::TreeLevelWidth() const { return std::max(12, fontMetrics().height()); }

int TDBGridEh::TreeIndent(const QModelIndex& index) const
{
    const db::TMemTreeList* tree = ActiveTreeList();
    if (!tree || !index.isValid() || FDataSetBusy || index.column() != FirstVisibleModelColumn()) return 0;
    return tree->Level(index.row()) * TreeLevelWidth();
}

QRect TDBGridEh::TreeButtonRectIn(const QModelIndex& index, const QRect& cell) const
{
    const db::TMemTreeList* tree = ActiveTreeList();
    if (TreeIndent(index) <= 0 || !tree->HasChildren(index.row())) return {};
    const int step = TreeLevelWidth();
    const int left = cell.left() + (tree->Level(index.row()) - 1) * step;
    return QRect(left, cell.center().y() - step / 2, step, step).intersected(cell);
}

QRect TDBGridEh::TreeButtonRect(const QModelIndex& index) const
{
    QRect cell = visualRect(index);
    cell.setTop(cell.top() + GroupBandsHeight(index.row()));
    return TreeButtonRectIn(index, cell);
}

void TDBGridEh::PaintTreeButton(QPainter* painter, const QRect& button, const QModelIndex& index) const
{
    if (button.isEmpty()) return;
    const db::TMemTreeList* tree = ActiveTreeList();
    // A box of 2 * half + 1 pixels around the button's centre, the sign's strokes through it.
    const int half = std::max(3, std::min(4, (std::min(button.width(), button.height()) - 3) / 2));
    const QPoint c = button.center();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette().color(QPalette::Mid));
    painter->setBrush(palette().color(QPalette::Base));
    painter->drawRect(QRect(c.x() - half, c.y() - half, 2 * half, 2 * half));
    painter->setPen(palette().color(QPalette::Text));
    const int arm = half - 2;
    painter->drawLine(c.x() - arm, c.y(), c.x() + arm, c.y());
    if (!tree->Expanded(index.row())) painter->drawLine(c.x(), c.y() - arm, c.x(), c.y() + arm);
    painter->restore();
}

bool TDBGridEh::TreeMousePress(const QPoint& at)
{
    db::TMemTreeList* tree = ActiveTreeList();
    if (!tree) return false;
    const QModelIndex index = indexAt(at);
    if (!TreeButtonRect(index).contains(at)) return false;
    tree->Toggle(index.row());
    return true;
}

} // namespace grid
