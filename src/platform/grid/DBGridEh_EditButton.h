#pragma once
// The edit buttons of a data grid's cells: a column with a button style shows a
// small "..." button at the right end of its cells, in every row or only in the
// current cell. A click on the button makes its row current and fires the
// column's OnEditButtonClick; Ctrl+Enter does the same for the current cell.
// The button works in a read-only grid: it opens things, it edits nothing itself.

#include <QAbstractItemView>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <vector>

namespace grid {

class TDBGridEh;

class TGridEditButtonsEh : public QObject {
public:
    explicit TGridEditButtonsEh(TDBGridEh* grid);

    // The cell whose button the mouse holds down (painted sunken).
    bool IsPressed(const QModelIndex& index) const { return FPressed.isValid() && FPressed == index; }
    // A frozen view's cells show the buttons too: its mouse is watched as the grid's is.
    void Watch(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The grid or the frozen view whose viewport is watched (nullptr: neither).
    QAbstractItemView* ViewOfViewport(QObject* watched) const;
    QRect ButtonRect(QAbstractItemView* view, const QModelIndex& index) const;
    bool MousePress(QAbstractItemView* view, const QPoint& at, QEvent* event);
    bool MouseRelease(QAbstractItemView* view, const QPoint& at);
    // Fires the column's event when the cell's row is the dataset's current one.
    void Click(const QModelIndex& index, QAbstractItemView* view);

    TDBGridEh* FGrid;
    QPersistentModelIndex FPressed;
    std::vector<QPointer<QAbstractItemView>> FViews;   // the grid and its frozen views
};

} // namespace grid
