// Row categories of the one-record grid: caption lines over the rows after them, folded and
// unfolded by a click on their line.

#include <QMouseEvent>

#include "platform/grid/DBVertGridEh.h"

namespace grid {

namespace {

// A filter on the grid's viewport turns a left click released on a category line into a flip of
// that row's expanded state. AddCategory marks a new row as a category and installs the filter
// through WatchCategoryClicks; both AddCategory and an actual change in SetExpanded end in
// RowsChanged, which tells the grid about the new state.
class TVertGridCategoryClicksEh : public QObject {
public:
    explicit TVertGridCategoryClicksEh(TDBVertGridEh* grid) : QObject(grid), FGrid(grid)
    {
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FGrid->viewport() && event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex index = FGrid->indexAt(e->position().toPoint());
            TFieldRowEh* row = index.isValid() && e->button() == Qt::LeftButton ? FGrid->RowOfModelRow(index.row()) : nullptr;
            if (row && row->IsCategory()) row->SetExpanded(!row->Expanded());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TDBVertGridEh* FGrid;
};

} // namespace

TFieldRowEh* TDBVertGridRowsEh::AddCategory(const QString& caption)
{
    TFieldRowEh* row = Add();
    row->FCategory = true;
    row->Title().SetCaption(caption);
    FGrid->WatchCategoryClicks();
    FGrid->RowsChanged();
    return row;
}

void TFieldRowEh::SetExpanded(bool expanded)
{
    if (FExpanded == expanded) return;
    FExpanded = expanded;
    FGrid->RowsChanged();
}

void TDBVertGridEh::WatchCategoryClicks()
{
    // One filter serves all the categories: with two of them a single click could flip the row
    // twice and leave it as it was.
    if (!FCategoryClicks) FCategoryClicks = new TVertGridCategoryClicksEh(this);
}

} // namespace grid
