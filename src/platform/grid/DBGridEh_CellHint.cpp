// A cell's hint: the text of another field of its row, named by the column.

#include "platform/grid/DBGridEhInternal.h"

namespace grid {

bool TDBGridEh::CellHint(int row, TColumnEh* column, QVariant& value) const
{
    if (column->FHintFieldName.isEmpty()) return false;
    db::TDataSet* ds = DataSet();
    db::TField* field = ds ? ds->FindField(column->FHintFieldName) : nullptr;
    if (!field || row < 0 || row >= ds->ViewRowCount()) return false;
    const QString text = ds->RowText(row, field);
    value = text.isEmpty() ? QVariant() : QVariant(text);
    return true;
}

} // namespace grid
