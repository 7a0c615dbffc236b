// Editing features of the one-record grid: a row's update check on the typed text (a refusal
// keeps the cell editor open with it) and the cell-click event of the value cells.

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include "platform/grid/CellEditorCheck.h"
#include "platform/grid/DBVertGridEh.h"

namespace grid {

// Value cells are painted and edited by a delegate that asks the grid first and falls back to the
// standard Qt behaviour when the grid has nothing of its own for the row. On a commit setModelData
// runs CheckUpdateData before it writes, and FRefusedEditor carries the outcome to closeEditor,
// which may then keep the editor open. The edit override decides whether an editor may open at
// all. Separately, an event filter on the viewport passes released left clicks to the OnCellClick
// handler.
class TVertGridDelegateEh : public QStyledItemDelegate {
public:
    explicit TVertGridDelegateEh(TDBVertGridEh* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect button = FGrid->EditButtonRect(index, option.rect);
        if (button.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o(option);
        // The text stops just short of the button: in a cell 200 wide and 20 high that starts at
        // 0, the button begins at 180 and the text ends at 179.
        o.rect.setRight(button.left() - 1);
        QStyledItemDelegate::paint(painter, o, index);
        QStyleOptionButton b;
        b.rect = button;
        b.text = QStringLiteral("...");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        FGrid->style()->drawControl(QStyle::CE_PushButton, &b, painter, FGrid);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        // An open editor leaves the button to be clicked.
        const QRect button = FGrid->EditButtonRect(index, option.rect);
        if (!button.isEmpty()) editor->setGeometry(editor->geometry().adjusted(0, 0, -button.width(), 0));
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (QWidget* list = FGrid->CreateRowListEditor(parent, index)) return list;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (!FGrid->SetRowListEditorData(editor, index)) QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // This has to come before both ways of storing: a true result ends the commit with the
        // model untouched.
        if (FGrid->CheckUpdateData(editor, index)) return;
        if (!FGrid->SetRowListModelData(editor, model, index)) QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TDBVertGridEh* FGrid;
};

QAbstractItemDelegate* NewVertGridDelegateEh(TDBVertGridEh* grid)
{
    return new TVertGridDelegateEh(grid);
}

namespace {

// Fires the grid's cell-click event for a left click released on a value cell.
class TVertGridCellClicksEh : public QObject {
public:
    explicit TVertGridCellClicksEh(TDBVertGridEh* grid) : QObject(grid), FGrid(grid)
    {
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FGrid->viewport() && event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex index = FGrid->indexAt(e->position().toPoint());
            // The copy stays valid during the call even if the handler sets another one on the
            // grid.
            const auto handler = FGrid->OnCellClick();
            if (e->button() == Qt::LeftButton && index.isValid() && index.column() == VertGridDataColumn && handler)
                if (TFieldRowEh* row = FGrid->RowOfModelRow(index.row())) handler(row);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TDBVertGridEh* FGrid;
};

} // namespace

void TDBVertGridEh::SetOnCellClick(std::function<void(TFieldRowEh* Row)> handler)
{
    FOnCellClick = std::move(handler);
    // The filter is created with the first non-empty handler and stays when the handler is cleared
    // later; its own test for an empty handler then skips the call.
    if (FOnCellClick && !FCellClicks) FCellClicks = new TVertGridCellClicksEh(this);
}

bool TDBVertGridEh::CheckUpdateData(QWidget* editor, const QModelIndex& index)
{
    TFieldRowEh* row = index.column() == VertGridDataColumn ? RowOfModelRow(index.row()) : nullptr;
    // A row without a check, or an index outside the data column, answers false, so the value goes
    // on to be stored.
    if (!row || !row->OnUpdateData) return false;
    const auto check = row->OnUpdateData;   // a copy: the handler may rebuild the rows
    return RunEditorCheck(editor, [&](const QString& text, bool& handled) { check(row, text, handled); }, FRefusedEditor);
}

bool TDBVertGridEh::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!UserMayStartEdit(this, state() == EditingState, OnEditStarting, index, trigger)) return false;
    return QTableView::edit(index, trigger, event);
}

void TDBVertGridEh::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Qt's delegate asks for the close right after the commit, whatever the commit did, so a
    // refused editor has to be held back here.
    if (!KeepRefusedEditor(editor, FRefusedEditor)) QTableView::closeEditor(editor, hint);
}

} // namespace grid
