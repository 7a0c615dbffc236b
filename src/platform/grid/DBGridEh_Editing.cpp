// Editing features of the DB grid: a column's update check on the typed text, the
// cell-click event, and a column's drop-down form.

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

#include "platform/grid/CellEditorCheck.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhInternal.h"

namespace grid {

namespace {

// Fires the grid's cell-click event for a left click released on a data cell.
class TGridCellClicksEh : public QObject {
public:
    // The grid is the parent and deletes this object with itself.
    explicit TGridCellClicksEh(TDBGridEh* grid) : QObject(grid), FGrid(grid) { grid->viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FGrid->viewport() && event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint at = e->position().toPoint();
            const QModelIndex index = FGrid->indexAt(at);
            // A copy, so a handler that calls SetOnCellClick does not destroy the function that is
            // running.
            const auto handler = FGrid->OnCellClick();
            // The edit button's area is left out because the button has its own event. The release
            // is not consumed, so the view still handles it after the handler returns.
            if (e->button() == Qt::LeftButton && index.isValid() && handler && !FGrid->EditButtonRect(index).contains(at))
                if (TColumnEh* column = FGrid->ColumnOfModelColumn(index.column())) handler(column);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TDBGridEh* FGrid;
};

} // namespace

void TDBGridEh::SetOnCellClick(std::function<void(TColumnEh* Column)> handler)
{
    FOnCellClick = std::move(handler);
    // Made once, with the first real handler. Setting an empty handler later keeps the object,
    // which then finds nothing to call.
    if (FOnCellClick && !FCellClicks) FCellClicks = new TGridCellClicksEh(this);
}

void TColumnEh::SetDropDownForm(QWidget* form, std::function<void(const QPoint& globalBottomLeft)> open)
{
    FDropDownForm = form;
    // Without a form the opener is dropped too, and the column's button goes back to firing
    // OnEditButtonClick.
    FOpenDropDown = form ? std::move(open) : nullptr;
}

// True means the check took over the text or refused it by throwing. An editor that is neither a
// line edit nor a combo box returns false without the check being run.
bool RunEditorCheck(QWidget* editor, const std::function<void(const QString& text, bool& handled)>& check,
                    QPointer<QWidget>& refused)
{
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) text = line->text();
    else if (auto* combo = qobject_cast<QComboBox*>(editor)) text = combo->currentText();
    else return false;
    bool handled = false;
    try {
        check(text, handled);
    } catch (...) {
        // Refused: the editor stays open with the text (the handler told the user why).
        refused = editor;
        return true;
    }
    return handled;
}

bool KeepRefusedEditor(QWidget* editor, QPointer<QWidget>& refused)
{
    // The null test comes first, since a null editor would equal an empty refused pointer.
    if (!editor || editor != refused) return false;
    // The refusal holds for one close request; the next one closes the editor unless the check
    // refuses again.
    refused = nullptr;
    editor->setFocus();
    return true;
}

bool UserMayStartEdit(const QAbstractItemView* view, bool editing, const std::function<bool()>& onEditStarting,
                      const QModelIndex& index, QAbstractItemView::EditTrigger trigger)
{
    if (!onEditStarting || trigger == QAbstractItemView::NoEditTriggers || trigger == QAbstractItemView::CurrentChanged)
        return true;
    if (editing || !index.isValid()) return true;
    // The handler is asked just for an edit that can really begin. A read-only cell or a trigger
    // the view does not use returns true without asking, and the view itself then declines the
    // edit.
    if (!(view->model()->flags(index) & Qt::ItemIsEditable) || !(view->editTriggers() & trigger)) return true;
    return onEditStarting();
}

bool TDBGridEh::CheckUpdateData(QWidget* editor, const QModelIndex& index)
{
    TColumnEh* column = ColumnOfModelColumn(index.column());
    if (!column || !column->OnUpdateData) return false;
    const auto check = column->OnUpdateData;   // a copy: the handler may rebuild the columns
    return RunEditorCheck(editor, [&](const QString& text, bool& handled) { check(column, text, handled); }, FRefusedEditor);
}

void TDBGridEh::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // For the editor whose text was refused the close request is dropped and the focus goes back
    // to it.
    if (!KeepRefusedEditor(editor, FRefusedEditor)) QTableView::closeEditor(editor, hint);
}

} // namespace grid
