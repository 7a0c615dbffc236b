// The edit buttons of the DB grid's cells (see DBGridEh_EditButton.h).

#include "platform/grid/DBGridEh_EditButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

#include "platform/data/DataSetModel.h"
#include "platform/grid/DBGridEh.h"

namespace grid {

namespace {
// An upper limit: EditButtonRectIn gives a cell narrower than this a button of the cell's own
// width.
constexpr int kEditButtonWidth = 16;
} // namespace

// --- TGridEditButtonsEh -------------------------------------------------------------------

TGridEditButtonsEh::TGridEditButtonsEh(TDBGridEh* grid) : QObject(grid), FGrid(grid)
{
    // The viewport gets the mouse, the grid itself the keys.
    Watch(grid);
    grid->installEventFilter(this);
    // Covers the frozen views that exist by now; one created later has to be passed to Watch.
    for (TFrozenSideEh side : {fsLeftEh, fsRightEh})
        if (QTableView* v = grid->FrozenView(side)) Watch(v);
}

void TGridEditButtonsEh::Watch(QAbstractItemView* view)
{
    // A QPointer, so a view that is destroyed first leaves a null entry, which ViewOfViewport
    // skips.
    FViews.emplace_back(view);
    view->viewport()->installEventFilter(this);
}

QAbstractItemView* TGridEditButtonsEh::ViewOfViewport(QObject* watched) const
{
    for (const auto& v : FViews)
        if (v && v->viewport() == watched) return v;
    return nullptr;
}

// Returning true keeps the event from the view or the grid. What is not the button's business goes
// on to the base class, so normal cell clicks and keys still work.
bool TGridEditButtonsEh::eventFilter(QObject* watched, QEvent* event)
{
    if (QAbstractItemView* view = ViewOfViewport(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so without this case a quick
        // second click on the button would go to the view.
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton && MousePress(view, e->position().toPoint(), event)) return true;
            break;
        }
        case QEvent::MouseMove:
            // While the button is held the view must not start a selection.
            if (FPressed.isValid()) return true;
            break;
        case QEvent::MouseButtonRelease:
            // If the pressed row is removed while the button is held, FPressed turns invalid and
            // the release goes to the view as usual.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && FPressed.isValid())
                return MouseRelease(view, static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        default:
            break;
        }
    } else if (watched == FGrid && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const QModelIndex current = FGrid->currentIndex();
        if (enter && (k->modifiers() & Qt::ControlModifier) && FGrid->HasEditButton(current)) {
            // Ctrl+Enter is the button's here, not a window shortcut's.
            if (event->type() == QEvent::ShortcutOverride) {
                // An accepted override makes Qt deliver the same key as an ordinary KeyPress. The
                // click is fired by that second event, so it happens once.
                event->accept();
                return true;
            }
            Click(current, FGrid);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QRect TGridEditButtonsEh::ButtonRect(QAbstractItemView* view, const QModelIndex& index) const
{
    if (view == FGrid) return FGrid->EditButtonRect(index);
    QRect cell = view->visualRect(index);
    // Group bands are drawn within the top of the row's cell, so they are cut off before the
    // button is placed. A cell with top 100 and height 40 under a band of 20 leaves a button area
    // with top 120 and height 20.
    cell.setTop(cell.top() + FGrid->GroupBandsHeight(index.row()));
    return FGrid->EditButtonRectIn(index, cell);
}

bool TGridEditButtonsEh::MousePress(QAbstractItemView* view, const QPoint& at, QEvent* event)
{
    const QModelIndex index = view->indexAt(at);
    // No cell or no button gives an empty rectangle, which contains no point. A button shown just
    // in the current cell therefore cannot be hit in another cell: that click goes to the view.
    if (!ButtonRect(view, index).contains(at)) return false;
    // The event reads the current record: the clicked row becomes current first,
    // as a click on the cell would make it (a refused move raises here).
    if (FGrid->currentIndex() != index)
        FGrid->selectionModel()->setCurrentIndex(index, FGrid->selectionCommand(index, event));
    // The dataset did not follow to the clicked row. The press is still swallowed, but FPressed
    // stays unset, so the release fires nothing.
    if (FGrid->DataModel()->CurrentRow() != index.row()) return true;
    FPressed = index;
    view->viewport()->update(view->visualRect(index));
    return true;
}

bool TGridEditButtonsEh::MouseRelease(QAbstractItemView* view, const QPoint& at)
{
    const QModelIndex index = FPressed;
    // Cleared before Click: a handler may run its own event loop, and a leftover FPressed would
    // keep the button sunken and swallow mouse moves there.
    FPressed = QPersistentModelIndex();
    view->viewport()->update(view->visualRect(index));
    // Released off the button: no click, as with any button.
    if (index.isValid() && ButtonRect(view, index).contains(at)) Click(index, view);
    return true;
}

void TGridEditButtonsEh::Click(const QModelIndex& index, QAbstractItemView* view)
{
    TColumnEh* column = FGrid->ColumnOfModelColumn(index.column());
    // Checked again here because Ctrl+Enter comes without MousePress, and the current record may
    // have changed between press and release.
    if (!column || FGrid->DataModel()->CurrentRow() != index.row()) return;
    // A drop-down column without an opener falls through to OnEditButtonClick.
    if (column->ButtonStyle() == cbsDropDown && column->FOpenDropDown) {
        // The column's drop-down form opens under the cell, where it is shown.
        const auto open = column->FOpenDropDown;
        open(view->viewport()->mapToGlobal(view->visualRect(index).bottomLeft()));
        return;
    }
    if (!column->OnEditButtonClick) return;
    // A copy: the handler may rebuild the columns.
    const auto handler = column->OnEditButtonClick;
    handler(column);
}

// --- the column's side ------------------------------------------------------------------

void TColumnEh::SetButtonStyle(TColumnButtonStyleEh style)
{
    FButtonStyle = style;
    // The helper is made for the first column that gets a button. Until then HasEditButton answers
    // false for the whole grid.
    if (style != cbsNone) FGrid->EditButtons();
    FGrid->viewport()->update();
}

void TColumnEh::SetAlwaysShowEditButton(bool value)
{
    FAlwaysShowEditButton = value;
    FGrid->viewport()->update();
}

// --- the grid's side ---------------------------------------------------------------------

TGridEditButtonsEh& TDBGridEh::EditButtons()
{
    if (!FEditButtons) FEditButtons = std::make_unique<TGridEditButtonsEh>(this);
    return *FEditButtons;
}

bool TDBGridEh::HasEditButton(const QModelIndex& index) const
{
    if (!FEditButtons || !index.isValid()) return false;
    const TColumnEh* column = ColumnOfModelColumn(index.column());
    if (!column || column->ButtonStyle() == cbsNone) return false;
    if (column->AlwaysShowEditButton()) return true;
    // Without the always-show flag the button belongs to the current cell alone, so both row and
    // column must match.
    const QModelIndex current = currentIndex();
    return current.row() == index.row() && current.column() == index.column();
}

QRect TDBGridEh::EditButtonRectIn(const QModelIndex& index, const QRect& cell) const
{
    if (!HasEditButton(index)) return {};
    const int width = std::min(kEditButtonWidth, cell.width());
    // QRect::right() is left + width - 1, hence the + 1. A cell at x 100, 80 wide, has right 179
    // and gets its button at 164 to 179; a cell 10 wide is covered entirely.
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

QRect TDBGridEh::EditButtonRect(const QModelIndex& index) const
{
    if (!HasEditButton(index)) return {};
    QRect cell = visualRect(index);
    cell.setTop(cell.top() + GroupBandsHeight(index.row()));
    return EditButtonRectIn(index, cell);
}

void TDBGridEh::PaintEditButton(QPainter* painter, const QRect& button, const QModelIndex& index) const
{
    const bool pressed = FEditButtons && FEditButtons->IsPressed(index);
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = button;
    option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, painter, this);
    // The ellipsis: three dots in the button's text colour; a drop-down: an arrow.
    painter->save();
    // Without a pen the shapes are filled to their exact size; an outline would make each dot a
    // pixel larger.
    painter->setPen(Qt::NoPen);
    painter->setBrush(option.palette.color(QPalette::ButtonText));
    const QPoint c = button.center() + (pressed ? QPoint(1, 1) : QPoint());
    const TColumnEh* column = ColumnOfModelColumn(index.column());
    if (column && column->ButtonStyle() == cbsDropDown) {
        const QPoint arrow[] = {c + QPoint(-3, -1), c + QPoint(4, -1), c + QPoint(0, 3)};
        painter->drawPolygon(arrow, 3);
    } else {
        // With the centre at x 50 the dots start at 45, 49 and 53, each 2 wide with a gap of 2.
        for (int i = -1; i <= 1; ++i) painter->drawRect(QRect(c.x() + 4 * i - 1, c.y(), 2, 2));
    }
    painter->restore();
}

} // namespace grid
