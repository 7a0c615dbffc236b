// The DB grid's selection kinds: rows (the bookmark list), a rectangle of cells, whole
// columns or everything, one at a time, and the mouse and keys that make them.

#include "platform/grid/DBGridEhInternal.h"
#include "platform/grid/DBGridEh_ScrollBarPanel.h"

#include <QKeyEvent>
#include <algorithm>

namespace grid {

TGridSelectionTypeEh TDBGridEhSelection::SelectionType() const
{
    if (FType == gstRectangle || FType == gstColumns || FType == gstAll) return FType;
    return FGrid->FSelectedRows.Count() > 0 ? gstRecordBookmarks : gstNon;
}

const TBMListEh& TDBGridEhSelection::Rows() const
{
    return FGrid->FSelectedRows;
}

int TDBGridEhSelection::RectTopRow() const
{
    db::TDataSet* ds = FGrid->DataSet();
    if (FType != gstRectangle || !ds || !ds->Active()) return -1;
    return std::min(ds->RowOfBookmark(FTop), ds->RowOfBookmark(FBottom));
}

int TDBGridEhSelection::RectBottomRow() const
{
    db::TDataSet* ds = FGrid->DataSet();
    if (FType != gstRectangle || !ds || !ds->Active()) return -1;
    return std::max(ds->RowOfBookmark(FTop), ds->RowOfBookmark(FBottom));
}

std::vector<TColumnEh*> TDBGridEhSelection::SelectedColumnsList() const
{
    return FType == gstColumns ? FColumns : std::vector<TColumnEh*>();
}

bool TDBGridEhSelection::ColumnIsGrids(const TColumnEh* column) const
{
    return std::any_of(FGrid->FColumns.begin(), FGrid->FColumns.end(),
                       [column](const auto& c) { return c.get() == column; });
}

std::vector<TColumnEh*> TDBGridEhSelection::Columns() const
{
    std::vector<TColumnEh*> out;
    const TGridSelectionTypeEh type = SelectionType();
    if (type == gstNon) return out;
    const int count = FGrid->FColumns.Count();
    for (int i = 0; i < count; ++i) {
        TColumnEh* c = FGrid->FColumns.Items(i);
        if (!c->Visible()) continue;
        if (type == gstRectangle && (i < FLeft || i > FRight)) continue;
        if (type == gstColumns && std::find(FColumns.begin(), FColumns.end(), c) == FColumns.end()) continue;
        out.push_back(c);
    }
    return out;
}

std::vector<int> TDBGridEhSelection::ViewRows() const
{
    std::vector<int> rows;
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active()) return rows;
    switch (SelectionType()) {
    case gstNon:
        break;
    case gstRecordBookmarks:
        rows.reserve(size_t(FGrid->FSelectedRows.Count()));
        for (const db::TBookmark& bm : FGrid->FSelectedRows.FItems)
            if (const int r = ds->RowOfBookmark(bm); r >= 0) rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        break;
    case gstRectangle: {
        const int top = RectTopRow(), bottom = RectBottomRow();
        if (top < 0) break;
        rows.reserve(size_t(bottom - top + 1));
        for (int r = top; r <= bottom; ++r) rows.push_back(r);
        break;
    }
    case gstColumns:
    case gstAll: {
        const int n = ds->ViewRowCount();
        rows.reserve(size_t(n));
        for (int r = 0; r < n; ++r) rows.push_back(r);
        break;
    }
    }
    return rows;
}

bool TDBGridEhSelection::DataCellSelected(int viewRow, const TColumnEh* column) const
{
    if (!column || !column->Visible()) return false;
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active() || viewRow < 0 || viewRow >= ds->ViewRowCount()) return false;
    switch (SelectionType()) {
    case gstNon:
        return false;
    case gstRecordBookmarks:
        return FGrid->FSelectedRows.Contains(ds->RowBookmark(viewRow));
    case gstRectangle: {
        const int top = RectTopRow(), bottom = RectBottomRow();
        if (viewRow < top || viewRow > bottom) return false;
        for (int i = FLeft; i <= FRight && i < FGrid->FColumns.Count(); ++i)
            if (FGrid->FColumns.Items(i) == column) return true;
        return false;
    }
    case gstColumns:
        return std::find(FColumns.begin(), FColumns.end(), column) != FColumns.end();
    case gstAll:
        return true;
    }
    return false;
}

void TDBGridEhSelection::Clear()
{
    FType = gstNon;
    FColumns.clear();
    FTop = FBottom = db::TBookmark();
    FLeft = FRight = -1;
    FGrid->FSelectedRows.FItems.clear();
    FGrid->SyncSelectionToView();
}

void TDBGridEhSelection::SelectAll()
{
    FGrid->FSelectedRows.FItems.clear();
    FColumns.clear();
    FType = gstAll;
    FGrid->SyncSelectionToView();
}

void TDBGridEhSelection::SelectRect(int row1, int col1, int row2, int col2)
{
    db::TDataSet* ds = FGrid->DataSet();
    const int count = FGrid->FColumns.Count();
    if (!ds || !ds->Active() || count == 0) return;
    const int rows = ds->ViewRowCount();
    auto clampRow = [rows](int r) { return std::clamp(r, 0, std::max(0, rows - 1)); };
    if (rows == 0) return;
    row1 = clampRow(row1);
    row2 = clampRow(row2);
    FGrid->FSelectedRows.FItems.clear();
    FColumns.clear();
    FType = gstRectangle;
    FTop = ds->RowBookmark(std::min(row1, row2));
    FBottom = ds->RowBookmark(std::max(row1, row2));
    FLeft = std::clamp(std::min(col1, col2), 0, count - 1);
    FRight = std::clamp(std::max(col1, col2), 0, count - 1);
    FGrid->SyncSelectionToView();
}

void TDBGridEhSelection::SetColumnSelected(TColumnEh* column, bool selected)
{
    if (!column || !ColumnIsGrids(column)) return;
    if (FType != gstColumns) {
        FGrid->FSelectedRows.FItems.clear();
        FColumns.clear();
        FType = gstColumns;
    }
    const auto it = std::find(FColumns.begin(), FColumns.end(), column);
    if (selected && it == FColumns.end()) FColumns.push_back(column);
    else if (!selected && it != FColumns.end()) FColumns.erase(it);
    // In grid order, so that copies and exports read them left to right.
    std::vector<TColumnEh*> ordered;
    for (const auto& c : FGrid->FColumns)
        if (std::find(FColumns.begin(), FColumns.end(), c.get()) != FColumns.end()) ordered.push_back(c.get());
    FColumns = ordered;
    if (FColumns.empty()) FType = gstNon;
    FGrid->SyncSelectionToView();
}

bool TDBGridEhSelection::ColumnSelected(const TColumnEh* column) const
{
    return FType == gstColumns && std::find(FColumns.begin(), FColumns.end(), column) != FColumns.end();
}

void TDBGridEhSelection::RowsTookOver()
{
    if (FType == gstNon || FType == gstRecordBookmarks) {
        FType = gstRecordBookmarks;
        return;
    }
    FType = gstRecordBookmarks;
    FColumns.clear();
    FTop = FBottom = db::TBookmark();
    FLeft = FRight = -1;
}

void TDBGridEhSelection::Purge()
{
    db::TDataSet* ds = FGrid->DataSet();
    if (FType == gstRectangle
        && (!ds || !ds->Active() || ds->RowOfBookmark(FTop) < 0 || ds->RowOfBookmark(FBottom) < 0
            || FRight >= FGrid->FColumns.Count())) {
        FType = gstNon;
        FTop = FBottom = db::TBookmark();
        FLeft = FRight = -1;
    }
    if (FType == gstColumns) {
        FColumns.erase(std::remove_if(FColumns.begin(), FColumns.end(), [this](TColumnEh* c) { return !ColumnIsGrids(c); }),
                       FColumns.end());
        if (FColumns.empty()) FType = gstNon;
    }
    if ((FType == gstAll) && (!ds || !ds->Active())) FType = gstNon;
}

// --- the view's side ----------------------------------------------------------------------

void TDBGridEh::NotifySelectionChanged()
{
    viewport()->update();
    if (FScrollBarPanel) FScrollBarPanel->Changed();
    if (OnSelectionChanged) OnSelectionChanged(this);
}

void TDBGridEh::mousePressEvent(QMouseEvent* event)
{
    RowsDragMouse(event);
    if (event->button() == Qt::LeftButton
        && (TreeMousePress(event->position().toPoint()) || RowDetailMousePress(event->position().toPoint()))) {
        event->accept();
        return;
    }
    FDragAnchor = QPersistentModelIndex();
    const TGridSelectionTypeEh type = FSelection.SelectionType();
    if (type == gstRectangle || type == gstColumns || type == gstAll) FSelection.Clear();
    if (event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        FDragAnchor = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void TDBGridEh::mouseMoveEvent(QMouseEvent* event)
{
    if (RowsDragMouse(event)) return;
    if ((FOptions & dgMultiSelect) && (event->buttons() & Qt::LeftButton) && FDragAnchor.isValid()) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && at != QModelIndex(FDragAnchor)) {
            TColumnEh* a = ColumnOfModelColumn(FDragAnchor.column());
            TColumnEh* b = ColumnOfModelColumn(at.column());
            auto indexOf = [this](TColumnEh* c) {
                for (int i = 0; i < FColumns.Count(); ++i)
                    if (FColumns.Items(i) == c) return i;
                return -1;
            };
            if (a && b) FSelection.SelectRect(FDragAnchor.row(), indexOf(a), at.row(), indexOf(b));
            return;
        }
    }
    QTableView::mouseMoveEvent(event);
}

void TDBGridEh::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll) && (FOptions & dgMultiSelect)) {
        selectAll();
        event->accept();
        return;
    }
    const TGridSelectionTypeEh type = FSelection.SelectionType();
    const bool moves = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_Left
                       || event->key() == Qt::Key_Right || event->key() == Qt::Key_PageUp
                       || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (moves && (type == gstRectangle || type == gstColumns || type == gstAll)) FSelection.Clear();
    QTableView::keyPressEvent(event);
}

void TDBGridEh::selectAll()
{
    if (!(FOptions & dgMultiSelect)) return;
    FSelection.SelectAll();
}

} // namespace grid

namespace grid {

TColumnEh* TDBGridEh::SelectedColumn() const
{
    return currentIndex().isValid() ? ColumnOfModelColumn(currentIndex().column()) : nullptr;
}

int TDBGridEh::SelectedIndex() const
{
    TColumnEh* c = SelectedColumn();
    for (int i = 0; c && i < FColumns.Count(); ++i)
        if (FColumns.Items(i) == c) return i;
    return -1;
}

bool TDBGridEh::SetSelectedColumn(TColumnEh* column)
{
    const int m = column && column->Visible() ? ModelColumnOf(column) : -1;
    if (m < 0) return false;
    int row = currentIndex().isValid() ? currentIndex().row() : FDataModel->CurrentRow();
    if (row < 0) row = 0;
    if (row >= FViewModel->rowCount()) return false;
    const QModelIndex index = FViewModel->index(row, m);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    return true;
}

} // namespace grid
