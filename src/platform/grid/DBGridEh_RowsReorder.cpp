// Rows dropped within their own grid move there: the dataset's records follow the drop, the
// bookmarks keep their rows and the moved rows stay selected.

#include "platform/grid/DBGridEhInternal.h"

namespace grid {

void TDBGridEh::ReorderDroppedRows(const std::vector<db::TBookmark>& rows, const QPoint& at)
{
    db::TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || rows.empty()) return;
    const int row = DropRowAt(at);
    const db::TBookmark before = row >= 0 ? ds->RowBookmark(row) : db::TBookmark();
    // A sort shown by the titles stops being the order: the records take the order shown.
    if (!ds->IndexFieldNames().isEmpty()) ClearSortMarks();
    ds->MoveRecords(rows, before);
    if (OnRowsReordered) OnRowsReordered(this);
}

} // namespace grid
