#pragma once
// A Qt table model over a dataset, reached through a data source: one column
// per visible field, one row per record of the dataset's current view. Edits
// made in a view go through Edit / SetValue / Post; the dataset's changes reach
// the view; the view's current row moves the dataset.

#include <QAbstractTableModel>
#include <QPointer>

#include "platform/data/DB.h"

namespace db {

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    // Columns: the visible fields in field order.
    int ColumnCount() const { return int(FColumns.size()); }
    TField* Field(int column) const;
    int ColumnOfField(const TField* field) const;
    int ColumnOfField(const QString& fieldName) const;

    // The dataset's current record as a row of the model (-1 when none).
    int CurrentRow() const;
    // Moves the dataset to a row of the model (what a grid calls when the user
    // moves); a pending edit is posted or cancelled first.
    void SetCurrentRow(int row);

    // Boolean fields are shown as check boxes (Qt::CheckStateRole) rather than text.
    bool BooleanAsCheckBox() const { return FBooleanAsCheckBox; }
    void SetBooleanAsCheckBox(bool v);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The dataset's current row changed (row of the model; -1 none).
    void CurrentRowChanged(int row);
    // The dataset is being sorted or filtered on a worker (see TDataSet::ViewBusy).
    void ViewBusyChanged(bool busy);

private:
    QVariant CellData(int row, TField* field, bool check, int role) const;
    void Reconnect();
    void RebuildColumns();
    void OnReset();
    void OnRowsAboutToBeInserted(int first, int count);
    void OnRowsAboutToBeRemoved(int first, int count);
    void OnRowsInserted(int first, int count);
    void OnRowsRemoved(int first, int count);
    void OnRowChanged(int row);
    void OnCurrentChanged(int row);

    QPointer<TDataSource> FDataSource;
    QPointer<TDataSet> FDataSet;
    std::vector<TField*> FColumns;
    int FRows = 0;
    int FPendingInsert = 0;     // rows announced by the dataset, not yet there
    int FPendingRemove = 0;
    bool FBooleanAsCheckBox = true;
    QList<QMetaObject::Connection> FConnections;
};

} // namespace db
