#pragma once
// "Export To Table": the target table of a grid's SQL export and, for the keyed kinds, its key
// fields. The key grid lists the grid's field names (the title beside), the visible ones ticked;
// OK refuses an empty table name and, with the key grid shown, a choice where no ticked key names
// a field of the grid, so no keyed statement goes out without a key.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace grid {
class TDBGridEh;
}

class TFrmExportToTable : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExportToTable(QWidget* owner = nullptr);
    ~TFrmExportToTable() override;

    QLineEdit* ETableName;
    QLabel* LabelSelectKeyColumns;
    grid::TDBGridEh* DBGridEhVisColumns;
    db::TMemTableEh* MT_VisColumns;
    db::TDataSource* DS_VisColumns;
    QPushButton *btnOK, *btnCancel;

    // After OK: the trimmed table name and the ticked key fields (fields of the grid only).
    QString TableName;
    QStringList KeyFields;

    // Shows the key grid (one row per column of Grid) or hides it.
    void VisibleKeyFields(bool AValue, grid::TDBGridEh* Grid);
    void btnOKClick();

private:
    grid::TDBGridEh* FGrid = nullptr;
};
