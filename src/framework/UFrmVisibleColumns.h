#pragma once
// "Select Visible Columns": one row per grid column (its caption and a tick), sorted
// by name; the search panel filters the rows while typing, "Choose all" ticks or
// clears every row, and OK applies every row, filtered out or not. Each row stands
// for its own column (a hidden column number), so two columns with one caption keep
// their own ticks.

#include "core/UBaseForm.h"

class QCheckBox;
class QPushButton;

namespace db {
class TDataSource;
class TMemTableEh;
}
namespace grid {
class TDBGridEh;
}

class TFrmVisibleColumns : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmVisibleColumns(QWidget* owner = nullptr);
    ~TFrmVisibleColumns() override;

    db::TMemTableEh* MT_VisColumns;
    db::TDataSource* DS_VisColumns;
    grid::TDBGridEh* DBGridEhVisColumns;
    QCheckBox* CBChooseAll;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void CBChooseAllClick();

private:
    void SearchChanged();
};

namespace UFrmVisibleColumns {

// Lets the user choose the grid's visible columns; True after OK.
bool ShowSelectVisibleColumnsDlg(grid::TDBGridEh* Grid);

} // namespace UFrmVisibleColumns
