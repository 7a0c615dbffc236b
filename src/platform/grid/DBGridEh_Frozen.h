#pragma once
// Frozen columns of the DB grid: a side's frozen columns are shown by a table view of their
// own laid over that edge of the grid (titles and cells), sharing the grid's model, selection
// and cell painting; the grid's own columns scroll under it. The view follows the grid's
// vertical scrolling (and scrolls it), its row heights, column widths and visibility, and its
// place as the grid lays itself out or scrolls sideways. Between its titles and its rows it
// leaves the band of the grid's filter row, whose cells of frozen columns stand there. A
// frozen cell is edited in the view, where it is seen: the grid hands it every edit of one.

#include <QObject>

#include "platform/grid/DBGridEh.h"

namespace grid {

class TGridFrozenViewEh;

class TGridFrozenColumnsEh : public QObject {
public:
    explicit TGridFrozenColumnsEh(TDBGridEh* grid);

    int Count(TFrozenSideEh side) const { return FCount[side]; }
    void SetCount(TFrozenSideEh side, int count);
    QTableView* View(TFrozenSideEh side) const;
    // The shown view that holds the model column (nullptr: none does).
    TGridFrozenViewEh* ViewOf(int modelColumn) const;
    // Applies the columns, widths and rows to the views and places them.
    void Sync();
    void Place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGridFrozenViewEh* MakeView(TFrozenSideEh side);
    // The model columns a side shows, in grid order.
    std::vector<int> FrozenModelColumns(TFrozenSideEh side) const;

    TDBGridEh* FGrid;
    int FCount[2] = {0, 0};
    TGridFrozenViewEh* FView[2] = {nullptr, nullptr};
    bool FSyncQueued = false;
};

} // namespace grid
