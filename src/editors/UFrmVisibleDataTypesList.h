#pragma once
// The choice of data types the table editor offers: one global dialog over the list in memory
// (MT_ColumnTypes, kept sorted by NPP), the one place that reads and writes
// "VisibleTableDataTypes.xml" of the settings folder. While no file exists the built-in rows are
// the list; a damaged file is reported once, kept aside, and the built-in rows are used. OK
// writes the file (a failed write is shown and the dialog stays open); Cancel reads it again, or
// returns to the built-in rows when it was never written. Rows are told apart by their place,
// never by ID, which the built-in list repeats. The grid and tool bar are made at the first show.

#include "core/UBaseForm.h"

class QAction;
class QPushButton;
#include <QStringList>
class QToolBar;
namespace db { class TDataSource; class TMemTableEh; }
namespace grid { class TDBGridEh; }

class TFrmVisibleDataTypesList : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmVisibleDataTypesList(QWidget* owner = nullptr);
    ~TFrmVisibleDataTypesList() override;

    db::TMemTableEh* MT_ColumnTypes;
    db::TDataSource* DSColumnTypes;
    // Made at the first show (BuildControls).
    grid::TDBGridEh* DBGridColumnTypes = nullptr;
    QToolBar* ToolBarTypes = nullptr;
    QAction *tbUp = nullptr, *tbDown = nullptr, *tbAdd = nullptr, *tbDel = nullptr, *tbPostRecord = nullptr,
            *tbCancelRecord = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    static QString FileName();
    // The built-in rows, then the file's when it exists; sorted by NPP, on the first row.
    void LoadTableDataTypesFromIni();
    // s receives the NAME of every ticked row in NPP order.
    void LoadTableDataTypes(QStringList& s);
    void btnOkClick();
    void btnCancelClick();
    void tbUpClick();
    void tbDownClick();
    void tbAddClick();
    void tbDelClick();
    void tbPostRecordClick();
    void tbCancelRecordClick();
    void DSColumnTypesStateChange();
    void BuildControls();

    // Escape and the close button cancel as Cancel does.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillBuiltIn();
    // Swaps the positions of the current row and its neighbour (-1 above, +1 below).
    void SwapWithNeighbour(int Step);
};

extern TFrmVisibleDataTypesList* FrmVisibleDataTypesList;

namespace UFrmVisibleDataTypesList {
// Shows the shared dialog modally; true after OK.
bool ShowVisibleDataTypesList();
} // namespace UFrmVisibleDataTypesList
