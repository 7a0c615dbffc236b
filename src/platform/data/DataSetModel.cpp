/*
 * Presents a dataset's rows to Qt views and turns cell edits into dataset edits. Reconnect binds
 * to the dataset behind the source, and RebuildColumns caches its visible fields and row count.
 * From then on the dataset's signals keep FRows equal to what the views have been told, either by
 * paired begin/end calls or by a full reset. Reads go through data to CellData, and writes go
 * through setData, which moves the dataset, edits and posts. Reading, writing and fetching are
 * refused while the dataset's view is busy on a worker.
 */
#include "platform/data/DataSetModel.h"

namespace db {

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// The base class would drop these connections only after FColumns and the other members are gone,
// so they are cut while the handlers' members still exist.
TDataSetModel::~TDataSetModel()
{
    for (const auto& c : FConnections) disconnect(c);
}

TDataSet* TDataSetModel::DataSet() const { return FDataSet; }

void TDataSetModel::SetDataSource(TDataSource* source)
{
    if (FDataSource == source) return;
    // Cuts every connection from the old source to this model, including the lambda on destroyed,
    // so a source no longer used cannot trigger a Reconnect.
    if (FDataSource) disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = source;
    if (source) {
        connect(source, &TDataSource::DataSetChanged, this, &TDataSetModel::Reconnect);
        connect(source, &QObject::destroyed, this, [this] {
            FDataSource = nullptr;
            Reconnect();
        });
    }
    Reconnect();
}

// The swap happens inside one model reset, so views never see columns of one dataset with rows of
// another. A disabled source counts as having no dataset. CurrentRowChanged follows endResetModel
// so that its receivers already find the new rows.
void TDataSetModel::Reconnect()
{
    beginResetModel();
    for (const auto& c : FConnections) disconnect(c);
    FConnections.clear();
    FDataSet = (FDataSource && FDataSource->Enabled()) ? FDataSource->DataSet() : nullptr;
    if (FDataSet) {
        TDataSet* ds = FDataSet;
        FConnections << connect(ds, &TDataSet::DataSetReset, this, &TDataSetModel::OnReset);
        FConnections << connect(ds, &TDataSet::RowsAboutToBeInserted, this, &TDataSetModel::OnRowsAboutToBeInserted);
        FConnections << connect(ds, &TDataSet::RowsAboutToBeRemoved, this, &TDataSetModel::OnRowsAboutToBeRemoved);
        FConnections << connect(ds, &TDataSet::RowsInserted, this, &TDataSetModel::OnRowsInserted);
        FConnections << connect(ds, &TDataSet::RowsRemoved, this, &TDataSetModel::OnRowsRemoved);
        FConnections << connect(ds, &TDataSet::RowChanged, this, &TDataSetModel::OnRowChanged);
        FConnections << connect(ds, &TDataSet::CurrentChanged, this, &TDataSetModel::OnCurrentChanged);
        FConnections << connect(ds, &TDataSet::ViewBusyChanged, this, &TDataSetModel::ViewBusyChanged);
        // By the time destroyed is emitted only the QObject part of the dataset is left, so
        // nothing here calls it. The cached field pointers are dropped with it.
        FConnections << connect(ds, &QObject::destroyed, this, [this] {
            beginResetModel();
            FDataSet = nullptr;
            FColumns.clear();
            FRows = 0;
            endResetModel();
        });
    }
    RebuildColumns();
    endResetModel();
    emit CurrentRowChanged(CurrentRow());
}

// Must run inside a model reset, since it replaces columns and row count without telling the
// views. An inactive dataset gives an empty table.
void TDataSetModel::RebuildColumns()
{
    FColumns.clear();
    FRows = 0;
    if (!FDataSet || !FDataSet->Active()) return;
    for (TField* f : FDataSet->Fields())
        if (f->Visible()) FColumns.push_back(f);
    FRows = FDataSet->ViewRowCount();
}

void TDataSetModel::OnReset()
{
    // The row count is read afresh below; a leftover announcement would be added to it or taken
    // from it by the next change.
    FPendingInsert = FPendingRemove = 0;
    beginResetModel();
    RebuildColumns();
    endResetModel();
}

// Opens the insertion while FRows still has the old count; OnRowsInserted closes it. With 10 rows,
// an announcement of 3 at row 10 opens rows 10 to 12, and FRows becomes 13 only on arrival.
void TDataSetModel::OnRowsAboutToBeInserted(int first, int count)
{
    if (first > FRows) return;   // handled as a reset when it arrives
    beginInsertRows(QModelIndex(), first, first + count - 1);
    FPendingInsert = count;
}

void TDataSetModel::OnRowsAboutToBeRemoved(int first, int count)
{
    // A range reaching past the known rows is not opened: with 10 rows, first 8 and count 3 give
    // 11. OnRowsRemoved then finds nothing pending and resets.
    if (first + count > FRows) return;
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    FPendingRemove = count;
}

void TDataSetModel::OnRowsInserted(int first, int count)
{
    if (count <= 0) return;
    // An announced insertion is closed with the announced count, which is the one beginInsertRows
    // was given.
    if (FPendingInsert) {
        FRows += FPendingInsert;
        FPendingInsert = 0;
        endInsertRows();
        return;
    }
    // A view that missed a change (first beyond what it has) starts over.
    if (first > FRows) { OnReset(); return; }
    beginInsertRows(QModelIndex(), first, first + count - 1);
    FRows += count;
    endInsertRows();
}

void TDataSetModel::OnRowsRemoved(int first, int count)
{
    if (count <= 0) return;
    if (FPendingRemove) {
        FRows -= FPendingRemove;
        FPendingRemove = 0;
        endRemoveRows();
        return;
    }
    if (first + count > FRows) { OnReset(); return; }
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    FRows -= count;
    endRemoveRows();
}

void TDataSetModel::OnRowChanged(int row)
{
    // Without columns there is no last cell to name, as index(row, -1) is invalid.
    if (row < 0 || row >= FRows || FColumns.empty()) return;
    emit dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
}

void TDataSetModel::OnCurrentChanged(int row) { emit CurrentRowChanged(row); }

TField* TDataSetModel::Field(int column) const
{
    if (column < 0 || column >= int(FColumns.size())) return nullptr;
    return FColumns[size_t(column)];
}

// A column is not the field's index, because hidden fields are skipped: with the second of three
// fields hidden, the third is column 1.
int TDataSetModel::ColumnOfField(const TField* field) const
{
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i] == field) return int(i);
    return -1;
}

int TDataSetModel::ColumnOfField(const QString& fieldName) const
{
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i]->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int TDataSetModel::CurrentRow() const
{
    return (FDataSet && FDataSet->Active()) ? FDataSet->CurrentRow() : -1;
}

void TDataSetModel::SetCurrentRow(int row)
{
    if (!FDataSet || !FDataSet->Active()) return;
    FDataSet->MoveToRow(row);
}

void TDataSetModel::SetBooleanAsCheckBox(bool v)
{
    if (FBooleanAsCheckBox == v) return;
    // The flag changes both the roles and the item flags of Boolean cells, so views must read
    // everything again.
    beginResetModel();
    FBooleanAsCheckBox = v;
    endResetModel();
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    // A dataset a worker sorts or filters is not read until it is handed back.
    if (!index.isValid() || !FDataSet || FDataSet->ViewBusy() || !FDataSet->Active()) return QVariant();
    TField* f = Field(index.column());
    const int row = index.row();
    // FRows is only a copy of the count, so the row is checked against the dataset itself.
    if (!f || row >= FDataSet->ViewRowCount()) return QVariant();
    const bool check = FBooleanAsCheckBox && f->DataType() == ftBoolean;
    // Painting must not throw: a value that cannot be shown shows its error.
    try {
        return CellData(row, f, check, role);
    } catch (const std::exception& e) {
        if (role != Qt::DisplayRole) return QVariant();
        return QString::fromUtf8(e.what());
    }
}

QVariant TDataSetModel::CellData(int row, TField* f, bool check, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        // No text is given beside the check box.
        if (check) return QVariant();
        return FDataSet->RowText(row, f, true);
    case Qt::EditRole:
        if (check) return FDataSet->RowValue(row, f);
        return FDataSet->RowText(row, f, false);
    case Qt::CheckStateRole:
        if (!check) return QVariant();
        // A null Boolean converts to false and shows as unchecked.
        return FDataSet->RowValue(row, f).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return f->Alignment();
    default:
        return QVariant();
    }
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !FDataSet || FDataSet->ViewBusy() || !FDataSet->Active()) return false;
    TField* f = Field(index.column());
    if (!f || !f->CanModify()) return false;
    const bool check = FBooleanAsCheckBox && f->DataType() == ftBoolean;
    if (role == Qt::CheckStateRole && !check) return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
    // Edit works on the current record, so the dataset must be on this row first. If the move ends
    // elsewhere, the value is refused rather than written to another record.
    FDataSet->MoveToRow(index.row());
    if (FDataSet->CurrentRow() != index.row()) return false;
    FDataSet->Edit();
    // A failing value (conversion, validation, a refused post) leaves the
    // record in edit mode and the error on its way to the user.
    if (role == Qt::CheckStateRole) f->SetValue(value.toInt() == Qt::Checked);
    else if (value.typeId() == QMetaType::QString) f->SetAsString(value.toString());
    else f->SetValue(value);
    // Each accepted cell is posted at once. An exception from setting the value skips this line
    // and passes to the caller.
    FDataSet->Post();
    return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        TField* f = Field(section);
        return f ? f->DisplayLabel() : QVariant();
    }
    // Row headers count from 1, so section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TField* f = Field(index.column());
    if (f && f->CanModify()) {
        // A check box cell is checkable but not editable, so views toggle it instead of opening an
        // editor.
        if (FBooleanAsCheckBox && f->DataType() == ftBoolean) fl |= Qt::ItemIsUserCheckable;
        else fl |= Qt::ItemIsEditable;
    }
    return fl;
}

bool TDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && FDataSet && !FDataSet->ViewBusy() && FDataSet->Active() && !FDataSet->IsFetchedAll();
}

void TDataSetModel::fetchMore(const QModelIndex& parent)
{
    // The test is repeated because fetchMore can be called without canFetchMore. FRows is left to
    // the signal handlers.
    if (canFetchMore(parent)) FDataSet->FetchMore();
}

} // namespace db
