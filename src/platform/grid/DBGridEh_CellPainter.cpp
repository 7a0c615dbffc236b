// Columns without a field and a column's painting over its cells.
//
// A column without a field (an empty field name) takes a model column of the grid's view model
// after the dataset's columns, in the order of the grid's columns; it shows no value, so what
// its painter draws is all there is. The painter runs after the cell's default painting (the
// background, selection and value), clipped to the cell.

#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhInternal.h"

#include <QPainter>

namespace grid {

int TGridViewModelEh::columnCount(const QModelIndex& parent) const
{
    return QIdentityProxyModel::columnCount(parent) + (parent.isValid() ? 0 : FFieldless);
}

bool TGridViewModelEh::IsFieldlessColumn(int column) const
{
    if (FFieldless == 0) return false;
    const int fields = sourceModel() ? sourceModel()->columnCount() : 0;
    return column >= fields && column < fields + FFieldless;
}

QModelIndex TGridViewModelEh::index(int row, int column, const QModelIndex& parent) const
{
    if (!parent.isValid() && IsFieldlessColumn(column))
        return row >= 0 && row < rowCount() ? createIndex(row, column) : QModelIndex();
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex TGridViewModelEh::sibling(int row, int column, const QModelIndex& idx) const
{
    return idx.isValid() ? index(row, column, idx.parent()) : QModelIndex();
}

QModelIndex TGridViewModelEh::mapToSource(const QModelIndex& proxyIndex) const
{
    if (proxyIndex.isValid() && IsFieldlessColumn(proxyIndex.column())) return QModelIndex();
    return QIdentityProxyModel::mapToSource(proxyIndex);
}

void TGridViewModelEh::SetFieldlessColumns(int count)
{
    if (count == FFieldless) return;
    const int first = (sourceModel() ? sourceModel()->columnCount() : 0);
    if (count > FFieldless) {
        beginInsertColumns(QModelIndex(), first + FFieldless, first + count - 1);
        FFieldless = count;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), first + count, first + FFieldless - 1);
        FFieldless = count;
        endRemoveColumns();
    }
}

int TDBGridEh::FieldlessColumnCount() const
{
    int n = 0;
    for (const auto& c : FColumns.FItems)
        if (c->FieldName().isEmpty()) ++n;
    return n;
}

void TDBGridEh::PaintOverCell(QPainter* painter, const QRect& cell, const QModelIndex& index) const
{
    TColumnEh* column = ColumnOfModelColumn(index.column());
    if (!column || !column->OnAdvDrawDataCell || FDataSetBusy) return;
    painter->save();
    painter->setClipRect(cell, Qt::IntersectClip);
    try {
        column->OnAdvDrawDataCell(column, painter, cell, index.row());
    } catch (const std::exception&) {
        // Painting must not throw: a cell that cannot be drawn over keeps its default look.
    }
    painter->restore();
}

} // namespace grid
