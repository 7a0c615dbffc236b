// The edit button of the one-record grid's value cells: a "..." button at the cell's right end,
// as wide as the line is high; a click on it fires the row's OnEditButtonClick.

#include <QMouseEvent>

#include <algorithm>

#include "platform/grid/DBVertGridEh.h"

namespace grid {

namespace {

class TVertGridEditButtonsEh : public QObject {
public:
    explicit TVertGridEditButtonsEh(TDBVertGridEh* grid) : QObject(grid), FGrid(grid) { grid->viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != FGrid->viewport()) return false;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* e = static_cast<QMouseEvent*>(event);
            // The press on a button is the button's: no cell editor opens under it.
            const QModelIndex index = FGrid->indexAt(e->position().toPoint());
            return e->button() == Qt::LeftButton && FGrid->EditButtonRect(index, FGrid->visualRect(index)).contains(e->position().toPoint());
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) return FGrid->ClickEditButton(e->position().toPoint());
        }
        return false;
    }

private:
    TDBVertGridEh* FGrid;
};

} // namespace

QRect TDBVertGridEh::EditButtonRect(const QModelIndex& index, const QRect& cell) const
{
    const TFieldRowEh* row = index.isValid() && index.column() == VertGridDataColumn ? RowOfModelRow(index.row()) : nullptr;
    if (!row || !row->OnEditButtonClick || row->IsCategory()) return QRect();
    const int width = std::min(cell.height(), cell.width());
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

bool TDBVertGridEh::ClickEditButton(const QPoint& viewportPos)
{
    const QModelIndex index = indexAt(viewportPos);
    if (!EditButtonRect(index, visualRect(index)).contains(viewportPos)) return false;
    TFieldRowEh* row = RowOfModelRow(index.row());
    setCurrentIndex(index);
    const auto handler = row->OnEditButtonClick;   // a copy: the handler may rebuild the rows
    handler(row);
    return true;
}

void TDBVertGridEh::WatchEditButtons()
{
    if (!FEditButtons) FEditButtons = new TVertGridEditButtonsEh(this);
}

} // namespace grid
