// Value lists of the one-record grid's rows, as the row grid's columns have them: a pick list
// (an editable drop-down of offered values), a lookup (a fixed drop-down of names whose keys are
// stored) and a check box over a text field's two keys ("TRUE"/"FALSE").

#include <QComboBox>
#include <QDateTimeEdit>
#include <QSpinBox>

#include <limits>

#include "platform/data/DataSetModel.h"
#include "platform/grid/DBVertGridEh.h"

namespace grid {

namespace {

// Rows get their special editors and cell texts here. RowListCellData and RowListSetData translate
// between the stored keys and what the cell shows, while three more methods create, fill and read
// the editors. CreateRowListEditor tags each editor with one of these object names, and
// SetRowListEditorData and SetRowListModelData choose their branch and their cast by that name, so
// a new kind of editor needs a name and a branch in both. A null or false answer sends the
// delegate to its standard path.
const QString kListEditorName = QStringLiteral("VertGridListEditor");
const QString kSpinEditorName = QStringLiteral("VertGridSpinEditor");
const QString kDateEditorName = QStringLiteral("VertGridDateEditor");
// The date editor's lowest value: no date.
const QDateTime kNoDate(QDate(100, 1, 1), QTime(0, 0));

} // namespace

// The list is read when a cell's editor is created, so a new list is offered from the next edit
// on.
void TFieldRowEh::SetPickList(const QStringList& values)
{
    FPickList = values;
}

void TFieldRowEh::SetSpinMinimum(int minimum)
{
    FSpin = true;
    FSpinMinimum = minimum;
}

// Keys and names belong together by position. The cell's text comes from the names, hence the
// RowsChanged after both lists are set.
void TFieldRowEh::SetLookupList(const QStringList& keys, const QStringList& names)
{
    FLookupKeys = keys;
    FLookupNames = names;
    FGrid->RowsChanged();
}

void TFieldRowEh::SetCheckboxKeys(const QString& checked, const QString& unchecked)
{
    FCheckedKey = checked;
    FUncheckedKey = unchecked;
    FGrid->RowsChanged();
}

bool TDBVertGridEh::RowListCellData(TFieldRowEh* row, const QModelIndex& source, int role, QVariant& value) const
{
    if (row->Checkbox()) {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            value = QVariant();
            return true;
        }
        if (role == Qt::CheckStateRole) {
            // The comparison is exact: with "TRUE" as the checked key, a stored "TRUE" is checked,
            // while "FALSE", "true" and null all show as unchecked.
            value = source.data(Qt::EditRole).toString() == row->FCheckedKey ? Qt::Checked : Qt::Unchecked;
            return true;
        }
        return false;
    }
    if (!row->FLookupKeys.isEmpty() && role == Qt::DisplayRole) {
        const QVariant v = source.data(Qt::EditRole);
        // Null is kept apart from an empty key, which toString would make it match. An unknown
        // key, or one beyond the end of the names, shows an empty text.
        const int i = v.isNull() ? -1 : row->FLookupKeys.indexOf(v.toString());
        value = i >= 0 && i < row->FLookupNames.size() ? row->FLookupNames[i] : QString();
        return true;
    }
    return false;
}

bool TDBVertGridEh::RowListSetData(TFieldRowEh* row, const QModelIndex& source, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole) return false;
    const bool checked = value.toInt() == Qt::Checked;
    return FDataModel->setData(source, checked ? row->FCheckedKey : row->FUncheckedKey, Qt::EditRole);
}

QWidget* TDBVertGridEh::CreateRowListEditor(QWidget* parent, const QModelIndex& index) const
{
    const TFieldRowEh* row = index.column() == VertGridDataColumn ? RowOfModelRow(index.row()) : nullptr;
    if (!row) return nullptr;
    // The order sets the precedence: a spin row gets its spin box whatever lists it has, and a
    // date-time field gets the date editor even with a pick list.
    if (row->FSpin) {
        auto* spin = new QSpinBox(parent);
        spin->setObjectName(kSpinEditorName);
        spin->setFrame(false);
        spin->setRange(row->FSpinMinimum, std::numeric_limits<int>::max());
        return spin;
    }
    if (const db::TField* f = row->Field(); f && f->DataType() == db::ftDateTime) {
        auto* date = new QDateTimeEdit(parent);
        date->setObjectName(kDateEditorName);
        date->setFrame(false);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        date->setMinimumDateTime(kNoDate);
        // Qt shows this text in place of the minimum, so kNoDate looks blank. It is a space
        // because an empty text would switch the feature off.
        date->setSpecialValueText(QStringLiteral(" "));
        return date;
    }
    if (row->FPickList.isEmpty() && row->FLookupKeys.isEmpty()) return nullptr;
    auto* combo = new QComboBox(parent);
    combo->setObjectName(kListEditorName);
    combo->setFrame(false);
    if (!row->FLookupKeys.isEmpty()) {
        combo->addItems(row->FLookupNames);
    } else {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(row->FPickList);
    }
    return combo;
}

bool TDBVertGridEh::SetRowListEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (editor->objectName() == kSpinEditorName) {
        // Null converts to 0 and the spin box pulls it into its range: with a minimum of 1 an
        // empty cell opens at 1.
        static_cast<QSpinBox*>(editor)->setValue(v.toInt());
        return true;
    }
    if (editor->objectName() == kDateEditorName) {
        // The record's value itself (the cell's edit text is the formatted date).
        const TFieldRowEh* row = RowOfModelRow(index.row());
        const db::TField* f = row ? row->Field() : nullptr;
        const QDateTime when = f && !f->IsNull() ? f->AsDateTime() : QDateTime();
        static_cast<QDateTimeEdit*>(editor)->setDateTime(when.isValid() ? when : kNoDate);
        return true;
    }
    auto* combo = qobject_cast<QComboBox*>(editor);
    const TFieldRowEh* row = RowOfModelRow(index.row());
    if (!combo || !row || combo->objectName() != kListEditorName) return false;
    // A null or unknown key selects no entry, so the user sees an empty drop-down and not a wrong
    // name.
    if (!row->FLookupKeys.isEmpty()) combo->setCurrentIndex(v.isNull() ? -1 : row->FLookupKeys.indexOf(v.toString()));
    else combo->setEditText(v.toString());
    return true;
}

bool TDBVertGridEh::SetRowListModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (editor->objectName() == kSpinEditorName) {
        model->setData(index, static_cast<QSpinBox*>(editor)->value(), Qt::EditRole);
        return true;
    }
    if (editor->objectName() == kDateEditorName) {
        const QDateTime when = static_cast<QDateTimeEdit*>(editor)->dateTime();
        // The reverse of the filling step: an editor left at its minimum stores null, not the date
        // of kNoDate.
        model->setData(index, when == kNoDate ? QVariant() : QVariant(when), Qt::EditRole);
        return true;
    }
    auto* combo = qobject_cast<QComboBox*>(editor);
    const TFieldRowEh* row = RowOfModelRow(index.row());
    if (!combo || !row || combo->objectName() != kListEditorName) return false;
    if (!row->FLookupKeys.isEmpty()) {
        const int i = combo->currentIndex();
        // With nothing selected no value is written, so a stored key that is not in the list
        // survives opening and closing the editor.
        if (i >= 0 && i < row->FLookupKeys.size()) model->setData(index, row->FLookupKeys[i], Qt::EditRole);
    } else {
        model->setData(index, combo->currentText(), Qt::EditRole);
    }
    return true;
}

} // namespace grid
