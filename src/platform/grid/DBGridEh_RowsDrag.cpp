// Rows dragged out of a grid and dropped on another that names it as a source. The drag carries
// the program's process, the source grid and the rows' bookmarks; a grid takes only rows of the
// grids it names (or its own when its rows are movable), and never from another process.

#include "platform/grid/DBGridEhInternal.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace grid {

QString TDBGridEh::RowsMimeType()
{
    return QStringLiteral("application/x-kestrin-grid-rows");
}

void TDBGridEh::SetRowsDraggable(bool value)
{
    FRowsDraggable = value;
}

void TDBGridEh::SetRowsMovable(bool value)
{
    FRowsMovable = value;
    // The viewport takes drops for either of two reasons, so both setters work out the same
    // condition and neither switches off what the other needs.
    viewport()->setAcceptDrops(FRowsMovable || !FRowsDropSources.isEmpty());
}

void TDBGridEh::SetRowsDropSources(const QList<TDBGridEh*>& sources)
{
    FRowsDropSources.clear();
    // QPointer turns null when a named grid is destroyed, so the list can outlive its grids.
    for (TDBGridEh* g : sources) FRowsDropSources << QPointer<TDBGridEh>(g);
    viewport()->setAcceptDrops(FRowsMovable || !FRowsDropSources.isEmpty());
}

QMimeData* TDBGridEh::RowsMimeData(const std::vector<db::TBookmark>& rows) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The layout is process id, grid address, row count, then one id per row. AcceptedRowsSource
    // reads the same types in the same order, so the two must change together.
    out << qint64(QCoreApplication::applicationPid()) << quint64(quintptr(this)) << quint32(rows.size());
    for (const db::TBookmark& bm : rows) out << quint64(bm.Id);
    auto* data = new QMimeData;
    data->setData(RowsMimeType(), bytes);
    return data;
}

std::vector<db::TBookmark> TDBGridEh::DragRowsFor(int viewRow) const
{
    std::vector<db::TBookmark> rows;
    db::TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || viewRow < 0 || viewRow >= ds->ViewRowCount()) return rows;
    const db::TBookmark pressed = ds->RowBookmark(viewRow);
    // A press outside the selection drags that row alone. With rows 2, 3 and 5 selected, a press
    // on 3 takes all three, and a press on 7 takes only 7.
    if (!FSelectedRows.Contains(pressed)) return {pressed};
    for (const int r : FSelection.ViewRows()) rows.push_back(ds->RowBookmark(r));
    return rows;
}

TDBGridEh* TDBGridEh::AcceptedRowsSource(const QMimeData* data, std::vector<db::TBookmark>* rows) const
{
    if (!data || !data->hasFormat(RowsMimeType())) return nullptr;
    QDataStream in(data->data(RowsMimeType()));
    qint64 pid = 0;
    quint64 source = 0;
    quint32 count = 0;
    in >> pid >> source >> count;
    // An address has meaning only inside its own process, so data from another process is refused
    // before the address is compared.
    if (in.status() != QDataStream::Ok || pid != qint64(QCoreApplication::applicationPid())) return nullptr;
    // The address is only compared with the grids this one names, never followed.
    TDBGridEh* found = nullptr;
    if (source == quint64(quintptr(this)) && FRowsMovable) found = const_cast<TDBGridEh*>(this);
    // The grid itself is skipped here, so naming it as its own source does not get round
    // FRowsMovable. Destroyed grids are null and match nothing.
    for (const QPointer<TDBGridEh>& g : FRowsDropSources)
        if (g && g != this && source == quint64(quintptr(g.data()))) found = g;
    // Callers that only ask whether a drop is welcome pass null for rows and get the source
    // without the bookmarks being read.
    if (!found || !rows) return found;
    rows->clear();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint64 id = 0;
        in >> id;
        rows->push_back(db::TBookmark{id});
    }
    return found;
}

bool TDBGridEh::RowsDragMouse(QMouseEvent* event)
{
    if (!FRowsDraggable) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // Each press forgets the previous one. With Ctrl or Shift held no drag is prepared, which
        // leaves those presses to changing the selection.
        FRowsPressIndex = QPersistentModelIndex();
        if (event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            FRowsPressIndex = indexAt(event->position().toPoint());
            FRowsPressAt = event->position().toPoint();
        }
        return false;
    }
    // The index is persistent, so it follows its row when the model changes and becomes invalid if
    // the row is removed, which ends the pending drag.
    if (event->type() != QEvent::MouseMove || !(event->buttons() & Qt::LeftButton) || !FRowsPressIndex.isValid()) return false;
    // A move shorter than the system's drag distance is reported as handled but starts nothing
    // yet.
    if ((event->position().toPoint() - FRowsPressAt).manhattanLength() < QApplication::startDragDistance()) return true;
    const std::vector<db::TBookmark> rows = DragRowsFor(FRowsPressIndex.row());
    // The press is forgotten before exec, which runs its own event loop until the drop, so one
    // press starts one drag at most.
    FRowsPressIndex = QPersistentModelIndex();
    if (rows.empty()) return true;
    auto* drag = new QDrag(this);
    drag->setMimeData(RowsMimeData(rows));
    drag->exec(Qt::MoveAction);
    return true;
}

int TDBGridEh::DropRowAt(const QPoint& at) const
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return -1;
    const QRect cell = visualRect(index);
    // A drop on the lower half of a cell means the place before the next row. For a cell from 40
    // to 59 the centre is 49, so 55 on row 3 gives 4. Below the middle of the last row, or off the
    // rows, the result is -1.
    const int row = at.y() > cell.center().y() ? index.row() + 1 : index.row();
    db::TDataSet* ds = DataSet();
    return ds && row < ds->ViewRowCount() ? row : -1;
}

void TDBGridEh::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptedRowsSource(event->mimeData(), nullptr)) event->acceptProposedAction();
    else event->ignore();
}

void TDBGridEh::dragMoveEvent(QDragMoveEvent* event)
{
    if (AcceptedRowsSource(event->mimeData(), nullptr)) event->acceptProposedAction();
    else event->ignore();
}

void TDBGridEh::dropEvent(QDropEvent* event)
{
    std::vector<db::TBookmark> rows;
    TDBGridEh* source = AcceptedRowsSource(event->mimeData(), &rows);
    if (!source) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint at = event->position().toPoint();
    // Rows dropped on their own grid are reordered here and do not reach OnRowsDropped.
    if (source == this) {
        ReorderDroppedRows(rows, at);
        return;
    }
    // Only rows the source still holds go to the handler.
    db::TDataSet* sds = source->DataSet();
    // A row may have gone, or the source's dataset may have closed, between the start of the drag
    // and the drop. If nothing is left the handler is not called.
    std::vector<db::TBookmark> held;
    for (const db::TBookmark& bm : rows)
        if (sds && sds->Active() && sds->RowOfBookmark(bm) >= 0) held.push_back(bm);
    if (!held.empty() && OnRowsDropped) OnRowsDropped(this, source, held, DropRowAt(at));
}

} // namespace grid
