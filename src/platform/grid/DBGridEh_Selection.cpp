// The DB grid's selection of rows: the bookmark list and how the view's
// selection follows it.

#include "platform/grid/DBGridEhInternal.h"

#include <QInputEvent>
#include <QSet>
#include <algorithm>
#include <set>

namespace grid {

// --- TBMListEh ------------------------------------------------------------------------

int TBMListEh::IndexOf(const db::TBookmark& bookmark) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), bookmark);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TBMListEh::Clear()
{
    FItems.clear();
    FGrid->SyncSelectionToView();
}

bool TBMListEh::CurrentRowSelected() const
{
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) return false;
    return Contains(ds->GetBookmark());
}

void TBMListEh::SetCurrentRowSelected(bool value)
{
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty() || !(FGrid->Options() & dgMultiSelect)) return;
    const db::TBookmark bm = ds->GetBookmark();
    const int i = IndexOf(bm);
    if (value && i < 0) {
        FGrid->FSelection.RowsTookOver();
        FItems.push_back(bm);
    } else if (!value && i >= 0) FItems.erase(FItems.begin() + i);
    else return;
    FGrid->SyncSelectionToView();
}

void TBMListEh::SelectAll()
{
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active() || !(FGrid->Options() & dgMultiSelect)) return;
    FGrid->FSelection.RowsTookOver();
    for (int r = 0; r < ds->ViewRowCount(); ++r) {
        const db::TBookmark bm = ds->RowBookmark(r);
        if (bm.IsValid() && !Contains(bm)) FItems.push_back(bm);
    }
    FGrid->SyncSelectionToView();
}

void TBMListEh::Delete()
{
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || FItems.empty()) return;
    // The views hear of the deletes once, at the end: one repaint, not one a row.
    ds->DisableControls();
    try {
        while (!FItems.empty()) {
            const db::TBookmark bm = FItems.back();
            if (ds->BookmarkValid(bm)) {
                ds->GotoBookmark(bm);
                ds->Delete();
            }
            FItems.pop_back();
        }
    } catch (...) {
        ds->EnableControls();
        FGrid->PurgeSelection();
        throw;
    }
    ds->EnableControls();
    FGrid->SyncSelectionToView();
}

QItemSelectionModel::SelectionFlags TDBGridEh::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (!(FOptions & dgMultiSelect)) return QTableView::selectionCommand(index, event);
    if (!event) return QItemSelectionModel::NoUpdate;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
        mods = static_cast<const QInputEvent*>(event)->modifiers();
        break;
    default:
        return QTableView::selectionCommand(index, event);
    }
    // A plain click or move only moves the current row and drops the selection;
    // Ctrl toggles rows and Shift selects a range, as the view does it.
    if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier))) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)
            return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::Clear;
    }
    return QTableView::selectionCommand(index, event);
}

void TDBGridEh::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (FSyncingSelection || FRemovingRows || !(FOptions & dgMultiSelect)) return;
    db::TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return;
    // A row with a newly selected item is selected; a row that lost one may
    // still hold others. Rows are looked up in the list by a hash of its
    // bookmarks, so that a range of many rows costs no search per row.
    std::set<int> on, off;
    for (const QItemSelectionRange& r : selected)
        for (int row = r.top(); row <= r.bottom(); ++row) on.insert(row);
    for (const QItemSelectionRange& r : deselected)
        for (int row = r.top(); row <= r.bottom(); ++row)
            if (!on.count(row)) off.insert(row);
    auto& items = FSelectedRows.FItems;
    // A click changes a row or two: then the list is searched as it is.
    const bool many = on.size() + off.size() > 32;
    QSet<quint64> present;
    if (many) {
        present.reserve(qsizetype(items.size()));
        for (const db::TBookmark& bm : items) present.insert(bm.Id);
    }
    auto listed = [&](const db::TBookmark& bm) { return many ? present.contains(bm.Id) : FSelectedRows.IndexOf(bm) >= 0; };
    QSet<quint64> dropped;
    for (int row : on) {
        const db::TBookmark bm = ds->RowBookmark(row);
        if (bm.IsValid() && !listed(bm)) {
            items.push_back(bm);
            if (many) present.insert(bm.Id);
        }
    }
    for (int row : off) {
        const db::TBookmark bm = ds->RowBookmark(row);
        if (bm.IsValid() && listed(bm) && !selectionModel()->rowIntersectsSelection(row, QModelIndex()))
            dropped.insert(bm.Id);
    }
    if (!dropped.isEmpty())
        items.erase(std::remove_if(items.begin(), items.end(), [&](const db::TBookmark& bm) { return dropped.contains(bm.Id); }),
                    items.end());
    if (!items.empty()) FSelection.RowsTookOver();
    NotifySelectionChanged();
}

void TDBGridEh::PurgeSelection()
{
    db::TDataSet* ds = DataSet();
    auto& items = FSelectedRows.FItems;
    if (!ds || !ds->Active()) {
        items.clear();
    } else {
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [ds](const db::TBookmark& bm) { return ds->RowOfBookmark(bm) < 0; }),
                    items.end());
    }
    FSelection.Purge();
    SyncSelectionToView();
}

void TDBGridEh::SyncSelectionToView()
{
    if (!(FOptions & dgMultiSelect) || FRemovingRows) return;
    db::TDataSet* ds = DataSet();
    QItemSelection selection;
    const int lastColumn = FViewModel->columnCount() - 1;
    const TGridSelectionTypeEh type = FSelection.SelectionType();
    const int lastRow = FViewModel->rowCount() - 1;
    if (!ds || !ds->Active() || lastColumn < 0 || lastRow < 0) {
    } else if (type == gstAll) {
        selection.select(FViewModel->index(0, 0), FViewModel->index(lastRow, lastColumn));
    } else if (type == gstColumns || type == gstRectangle) {
        const int top = type == gstRectangle ? FSelection.RectTopRow() : 0;
        const int bottom = type == gstRectangle ? FSelection.RectBottomRow() : lastRow;
        if (top >= 0)
            for (TColumnEh* c : FSelection.Columns())
                if (const int m = ModelColumnOf(c); m >= 0)
                    selection.select(FViewModel->index(top, m), FViewModel->index(bottom, m));
    } else {
        for (const db::TBookmark& bm : FSelectedRows.FItems) {
            const int row = ds->RowOfBookmark(bm);
            if (row >= 0) selection.select(FViewModel->index(row, 0), FViewModel->index(row, lastColumn));
        }
    }
    FSyncingSelection = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    FSyncingSelection = false;
    NotifySelectionChanged();
}

} // namespace grid
