/*
 * Shows a widget below one grid row by enlarging that row's vertical header section and laying the
 * widget over the added strip. Expand closes the earlier row, asks the callbacks, stores the row
 * in FRow and its normal height in FBaseHeight, then enlarges the section; Collapse undoes this
 * from the same two fields. While FRow is -1, Place does nothing. Scrolling, section resizes and
 * viewport resizes lead back to Place. The grid's functions at the end pass painting and mouse
 * presses on to this object.
 */
#include "platform/grid/DBGridEh_RowDetail.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include "platform/grid/DBGridEh.h"

namespace grid {

TGridRowDetailEh::TGridRowDetailEh(TDBGridEh* grid) : QObject(grid), FGrid(grid)
{
    // As a child of the viewport the panel shares its coordinates, is clipped to it and lies above
    // the painted cells. The filled background keeps those cells from showing through.
    FPanel = new QWidget(grid->viewport());
    FPanel->setObjectName(QStringLiteral("RowDetailPanel"));
    FPanel->setAutoFillBackground(true);
    FPanel->hide();
    grid->viewport()->installEventFilter(this);
    const auto place = [this] { Place(); };
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, place);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, place);
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this, place);
}

TGridRowDetailEh::~TGridRowDetailEh() = default;

void TGridRowDetailEh::SetActive(bool value)
{
    // Leaving early when nothing changes keeps the model's signals from being connected twice.
    if (FActive == value) return;
    FActive = value;
    if (QAbstractItemModel* m = FGrid->model()) {
        if (value) {
            // Rows that move under the panel take it away.
            connect(m, &QAbstractItemModel::modelReset, this, &TGridRowDetailEh::Collapse);
            connect(m, &QAbstractItemModel::rowsRemoved, this, &TGridRowDetailEh::Collapse);
            connect(m, &QAbstractItemModel::rowsInserted, this, &TGridRowDetailEh::Collapse);
            connect(m, &QAbstractItemModel::layoutChanged, this, &TGridRowDetailEh::Collapse);
        } else {
            disconnect(m, nullptr, this, nullptr);
        }
    }
    if (!value) Collapse();
    FGrid->viewport()->update();
}

void TGridRowDetailEh::SetHeight(int value)
{
    // During the show callback FRow is still -1, so a height set there is only stored, and Expand
    // uses it afterwards. For a row already expanded, a normal height of 20 and a new value of 120
    // make the section 140 high.
    FHeight = std::max(0, value);
    if (FRow >= 0) {
        FGrid->verticalHeader()->resizeSection(FRow, FBaseHeight + FHeight);
        Place();
    }
}

bool TGridRowDetailEh::HasDetail(int row) const
{
    if (!FActive || row < 0 || !FGrid->model() || row >= FGrid->model()->rowCount()) return false;
    return OnCheckRowHaveDetailPanel ? OnCheckRowHaveDetailPanel(row) : true;
}

bool TGridRowDetailEh::Expand(int row)
{
    // The flag refuses an Expand called from inside the show callback, which would otherwise start
    // a second expansion within the first.
    if (FExpanding) return false;
    // Collapsing first gives the earlier row its height back even if the new row has no detail or
    // is refused. It also means FBaseHeight below is read without a panel's height in it.
    Collapse();
    if (!HasDetail(row)) return false;
    FExpanding = true;
    bool canShow = true;
    if (OnRowDetailPanelShow) {
        try {
            OnRowDetailPanelShow(row, canShow);
        } catch (...) {
            // The flag must be cleared before the exception goes on, or every later Expand would
            // return false.
            FExpanding = false;
            throw;
        }
    }
    FExpanding = false;
    if (!canShow) return false;
    FRow = row;
    QHeaderView* vh = FGrid->verticalHeader();
    FBaseHeight = vh->sectionSize(row);
    vh->resizeSection(row, FBaseHeight + FHeight);
    FPanel->show();
    Place();
    FGrid->viewport()->update();
    return true;
}

void TGridRowDetailEh::Collapse()
{
    if (FRow < 0) return;
    // FRow is cleared before anything else, so the Place triggered by the resize below, or a
    // Collapse called from the hide callback, returns at once.
    const int row = std::exchange(FRow, -1);
    FPanel->hide();
    QHeaderView* vh = FGrid->verticalHeader();
    // After a reset or removal the row may no longer exist, so its section is resized only if it
    // is still within the count.
    if (row < vh->count()) vh->resizeSection(row, FBaseHeight);
    if (OnRowDetailPanelHide) OnRowDetailPanelHide(row);
    FGrid->viewport()->update();
}

int TGridRowDetailEh::MarkWidth() const { return FActive ? FGrid->TreeLevelWidth() : 0; }

QRect TGridRowDetailEh::MarkRect(int row) const
{
    if (!HasDetail(row)) return {};
    const int column = FGrid->FirstVisibleModelColumn();
    if (column < 0) return {};
    const QModelIndex index = FGrid->model()->index(row, column);
    QRect cell = FGrid->visualRect(index);
    // The cell rectangle spans the whole section, so the group bands above and the panel below are
    // cut off to centre the mark on the cells. Without bands, a section from 0 to 109 with a panel
    // of 90 leaves 0 to 19.
    cell.setTop(cell.top() + FGrid->GroupBandsHeight(row));
    cell.setBottom(cell.bottom() - DetailHeight(row));
    return FGrid->RowDetailMarkIn(index, cell);
}

void TGridRowDetailEh::PaintMark(QPainter* painter, const QRect& mark, int row) const
{
    if (mark.isEmpty()) return;
    // The box's half size is kept at 3 or 4: a mark 16 pixels wide gives 6, cut to 4, and one of 9
    // gives 3.
    const int half = std::max(3, std::min(4, (std::min(mark.width(), mark.height()) - 3) / 2));
    const QPoint c = mark.center();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(FGrid->palette().color(QPalette::Mid));
    painter->setBrush(FGrid->palette().color(QPalette::Base));
    painter->drawRect(QRect(c.x() - half, c.y() - half, 2 * half, 2 * half));
    painter->setPen(FGrid->palette().color(QPalette::Text));
    const int arm = half - 2;
    painter->drawLine(c.x() - arm, c.y(), c.x() + arm, c.y());
    // The upright stroke is left out for the expanded row, which turns the plus into a minus.
    if (row != FRow) painter->drawLine(c.x(), c.y() - arm, c.x(), c.y() + arm);
    painter->restore();
}

bool TGridRowDetailEh::MousePress(const QPoint& at)
{
    if (!FActive) return false;
    const QModelIndex index = FGrid->indexAt(at);
    if (!index.isValid() || !MarkRect(index.row()).contains(at)) return false;
    if (index.row() == FRow) Collapse();
    else Expand(index.row());
    // A press on a mark counts as handled even when the show callback refuses the panel.
    return true;
}

void TGridRowDetailEh::Place()
{
    if (FRow < 0 || !FPanel) return;
    const int top = FGrid->rowViewportPosition(FRow);
    const int height = FGrid->rowHeight(FRow);
    // The panel takes the bottom FHeight pixels of the section: a row at 40 and 110 high with a
    // panel of 90 puts it at 60. It starts at 0 with the viewport's width, so it does not move
    // sideways with the columns.
    FPanel->setGeometry(0, top + height - FHeight, FGrid->viewport()->width(), FHeight);
}

bool TGridRowDetailEh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FGrid->viewport() && event->type() == QEvent::Resize) Place();
    return QObject::eventFilter(watched, event);
}

} // namespace grid

namespace grid {

TGridRowDetailEh& TDBGridEh::RowDetail()
{
    // The object is made on first use and belongs to the grid as its child. The functions below
    // check the pointer, so a grid that never asks for it pays nothing.
    if (!FRowDetail) FRowDetail = new TGridRowDetailEh(this);
    return *FRowDetail;
}

int TDBGridEh::RowDetailHeight(int row) const { return FRowDetail ? FRowDetail->DetailHeight(row) : 0; }

QRect TDBGridEh::RowDetailMarkIn(const QModelIndex& index, const QRect& cell) const
{
    if (!FRowDetail || !FRowDetail->Active() || index.column() != FirstVisibleModelColumn()) return {};
    if (!FRowDetail->HasDetail(index.row())) return {};
    const int step = FRowDetail->MarkWidth();
    // The mark is a square centred on the cell's height, one pixel in from the left, and is cut to
    // the cell where the row is too low for it.
    return QRect(cell.left() + 1, cell.center().y() - step / 2, step, step).intersected(cell);
}

void TDBGridEh::PaintRowDetailMark(QPainter* painter, const QRect& mark, const QModelIndex& index) const
{
    if (FRowDetail) FRowDetail->PaintMark(painter, mark, index.row());
}

bool TDBGridEh::RowDetailMousePress(const QPoint& at) { return FRowDetail && FRowDetail->MousePress(at); }

} // namespace grid
