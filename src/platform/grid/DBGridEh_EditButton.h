#pragma once
// The edit buttons of a data grid's cells: a column with a button style shows a
// small "..." button at the right end of its cells, in every row or only in the
// current cell. A click on the button makes its row current and fires the
// column's OnEditButtonClick; Ctrl+Enter does the same for the current cell.
// The button works in a read-only grid: it opens things, it edits nothing itself.

#include <QObject>
#include <QPersistentModelIndex>

namespace grid {

class TDBGridEh;

class TGridEditButtonsEh : public QObject {
public:
    explicit TGridEditButtonsEh(TDBGridEh* grid);

    // The cell whose button the mouse holds down (painted sunken).
    bool IsPressed(const QModelIndex& index) const { return FPressed.isValid() && FPressed == index; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MousePress(const QPoint& at, QEvent* event);
    bool MouseRelease(const QPoint& at);
    // Fires the column's event when the cell's row is the dataset's current one.
    void Click(const QModelIndex& index);

    TDBGridEh* FGrid;
    QPersistentModelIndex FPressed;
};

} // namespace grid
