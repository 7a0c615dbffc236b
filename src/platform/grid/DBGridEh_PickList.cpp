// Pick lists and lookup lists of grid columns: an editable drop-down offering
// values, and a fixed drop-down of names whose keys are stored.

#include <QComboBox>
#include <QLineEdit>

#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhInternal.h"

namespace grid {

// Keys and names are paired by position, so both lists must be in the same order. A key beyond the
// end of the names is shown as empty text.
void TColumnEh::SetLookupList(const QStringList& keys, const QStringList& names)
{
    FLookupKeys = keys;
    FLookupNames = names;
    Changed();
}

bool TDBGridEh::LookupCellData(int row, TColumnEh* column, int role, QVariant& value) const
{
    // Only the displayed text is replaced. The edit role still yields the stored key, which
    // SetListEditorData needs to find the entry.
    if (column->FLookupKeys.isEmpty() || role != Qt::DisplayRole) return false;
    db::TDataSet* ds = DataSet();
    db::TField* field = column->Field();
    if (!ds || !field || row < 0 || row >= ds->ViewRowCount()) return false;
    const QVariant v = ds->RowValue(row, field);
    // Null is kept out of the search because its text is empty and would match an empty key. With
    // keys 1, 2 and names Open, Closed, a stored 2 shows Closed and a stored 3 shows nothing.
    const int i = v.isNull() ? -1 : column->FLookupKeys.indexOf(v.toString());
    value = i >= 0 && i < column->FLookupNames.size() ? column->FLookupNames[i] : QString();
    return true;
}

QWidget* TDBGridEh::CreateListEditor(QWidget* parent, const QModelIndex& index) const
{
    TColumnEh* column = ColumnOfModelColumn(index.column());
    // A column with neither list gets no editor from here. If both are set, the lookup list wins,
    // here and in the two functions below.
    if (!column || (column->FPickList.isEmpty() && column->FLookupKeys.isEmpty())) return nullptr;
    auto* combo = new QComboBox(parent);
    // The two functions below recognise their editor by this name and return false for any other
    // widget.
    combo->setObjectName(QStringLiteral("GridListEditor"));
    combo->setFrame(false);
    if (!column->FLookupKeys.isEmpty()) {
        combo->addItems(column->FLookupNames);
    } else {
        // Pick list values are suggestions: any text may be typed, and NoInsert keeps it from
        // being added to the drop-down.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(column->FPickList);
    }
    return combo;
}

bool TDBGridEh::SetListEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    TColumnEh* column = ColumnOfModelColumn(index.column());
    if (!combo || !column || combo->objectName() != QLatin1String("GridListEditor")) return false;
    const QVariant v = index.data(Qt::EditRole);
    if (!column->FLookupKeys.isEmpty()) {
        // A null or unknown key selects nothing, index -1, and SetListModelData then leaves the
        // stored value alone.
        combo->setCurrentIndex(v.isNull() ? -1 : column->FLookupKeys.indexOf(v.toString()));
    } else {
        combo->setEditText(v.toString());
    }
    return true;
}

bool TDBGridEh::SetListModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    TColumnEh* column = ColumnOfModelColumn(index.column());
    if (!combo || !column || combo->objectName() != QLatin1String("GridListEditor")) return false;
    if (!column->FLookupKeys.isEmpty()) {
        // The key is taken by position rather than by name, so two entries with the same name
        // still store their own keys.
        const int i = combo->currentIndex();
        if (i >= 0 && i < column->FLookupKeys.size()) model->setData(index, column->FLookupKeys[i], Qt::EditRole);
    } else {
        model->setData(index, combo->currentText(), Qt::EditRole);
    }
    return true;
}

} // namespace grid
