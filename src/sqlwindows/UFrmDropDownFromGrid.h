#pragma once
// The drop-down list of parent values for a foreign-key cell: a copy of the parent
// rows (LoadDataSet) in a flat grid that pops up under the cell. Columns of other than
// scalar types, and columns empty in every row, are hidden; none is wider than 300
// pixels (widths fitted from the rows shown and 100 spread over the rest). Opening
// stands on the row whose KeyFieldNameOnDS equals KeyField's value (the first row when
// the cell is empty or the key is not listed); Enter or a double click writes the row's
// key into KeyField, Escape closes without a choice.

#include <QFrame>

namespace db {
class TDataSource;
class TDataSet;
class TField;
class TMemTableEh;
}
namespace grid {
class TDBGridEh;
}

class TFrmDropDownFromGrid : public QFrame {
    Q_OBJECT
public:
    explicit TFrmDropDownFromGrid(QWidget* parent = nullptr);
    ~TFrmDropDownFromGrid() override;

    grid::TDBGridEh* DBGridEhDropDown;
    db::TMemTableEh* MT_DS_DD;
    db::TDataSource* DS_DS_DD;
    db::TField* KeyField = nullptr;
    QString KeyFieldNameOnDS;

    void LoadDataSet(db::TDataSet* Source);
    // Stands on the key's row; called each time the list opens.
    void CustomDropDownFormEhInitForm();
    void SelectValue();
    // Opens the list under a cell of a widget (global position of the cell's bottom left).
    void DropDown(const QPoint& globalBottomLeft);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
