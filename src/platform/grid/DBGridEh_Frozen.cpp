// Frozen columns at both sides of the DB grid, as views laid over its edges.

#include "platform/grid/DBGridEh_Frozen.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <cstddef>

#include "platform/grid/CellEditorCheck.h"
#include "platform/grid/DBGridEhInternal.h"
#include "platform/grid/DBGridEh_EditButton.h"

namespace grid {

namespace {

// The grid's cell painting and editors, for a frozen view: a delegate of the view's own, so
// that its editors' commits and closes reach the view that opened them (a delegate tells every
// view it serves), while the work is the grid's delegate's.
class TGridFrozenDelegateEh : public QStyledItemDelegate {
public:
    TGridFrozenDelegateEh(QAbstractItemDelegate* cells, QObject* parent) : QStyledItemDelegate(parent), FCells(cells) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        FCells->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return FCells->sizeHint(option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return FCells->createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override { FCells->setEditorData(editor, index); }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        FCells->setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        FCells->updateEditorGeometry(editor, option, index);
    }

private:
    QAbstractItemDelegate* FCells;
};

} // namespace

// The view of one side's frozen columns.
class TGridFrozenViewEh : public QTableView {
public:
    explicit TGridFrozenViewEh(TDBGridEh* grid) : QTableView(grid), FGrid(grid) {}

    bool EditCell(const QModelIndex& index, EditTrigger trigger, QEvent* event) { return edit(index, trigger, event); }
    // The filter row may come or go without the view's size changing.
    void Relayout() { updateGeometries(); }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        // The grid's rules of when a cell is edited (options, read-only) hold here too.
        setEditTriggers(FGrid->editTriggers());
        if (!UserMayStartEdit(this, state() == EditingState, FGrid->OnEditStarting, index, trigger)) return false;
        return QTableView::edit(index, trigger, event);
    }

    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // A text the column's check refused keeps its editor open, as in the grid.
        if (KeepRefusedEditor(editor, FGrid->FRefusedEditor)) return;
        const bool moves = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
        QTableView::closeEditor(editor, moves ? QAbstractItemDelegate::NoHint : hint);
        // The keys are the grid's again; Tab goes on through the grid's columns.
        FGrid->setFocus();
        if (!moves) return;
        const QModelIndex next = FGrid->moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious,
                                                   Qt::NoModifier);
        if (!next.isValid()) return;
        FGrid->setCurrentIndex(next);
        FGrid->edit(next);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTableView::mouseReleaseEvent(event);
        // The grid's cell-click event, as a click on the cell in the grid would fire it.
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        const auto handler = FGrid->OnCellClick();
        if (event->button() != Qt::LeftButton || !index.isValid() || !handler
            || FGrid->EditButtonRectIn(index, visualRect(index)).contains(at))
            return;
        if (TColumnEh* column = FGrid->ColumnOfModelColumn(index.column())) handler(column);
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        // The filter row's band between the titles and the rows, as in the grid.
        const int band = FGrid->FilterRowHeight();
        QHeaderView* titles = horizontalHeader();
        if (band == 0 || titles->isHidden()) return;
        const int h = std::max(titles->minimumHeight(), titles->sizeHint().height());
        const QMargins m = viewportMargins();
        if (m.top() != h + band) setViewportMargins(m.left(), h + band, m.right(), m.bottom());
        const QRect vg = viewport()->geometry();
        titles->setGeometry(vg.left(), vg.top() - band - h, vg.width(), h);
    }

private:
    TDBGridEh* FGrid;
};

TGridFrozenColumnsEh::TGridFrozenColumnsEh(TDBGridEh* grid) : QObject(grid), FGrid(grid)
{
    // Whatever moves or sizes the grid's columns or rows moves the views with them; the
    // work is done once the grid has laid itself out.
    auto queue = [this] {
        if (FSyncQueued) return;
        FSyncQueued = true;
        QTimer::singleShot(0, this, [this] {
            FSyncQueued = false;
            Sync();
        });
    };
    QAbstractItemModel* model = grid->model();
    connect(model, &QAbstractItemModel::modelReset, this, queue);
    connect(model, &QAbstractItemModel::columnsInserted, this, queue);
    connect(model, &QAbstractItemModel::columnsRemoved, this, queue);
    connect(model, &QAbstractItemModel::layoutChanged, this, queue);
    QHeaderView* titles = grid->horizontalHeader();
    connect(titles, &QHeaderView::sectionResized, this, queue);
    connect(titles, &QHeaderView::sectionCountChanged, this, queue);
    // A column hidden or shown changes the titles' geometry.
    connect(titles, &QHeaderView::geometriesChanged, this, queue);
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
        for (QTableView* v : FView)
            if (v) v->setRowHeight(row, size);
    });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Place(); });
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        for (QTableView* v : FView)
            if (v) v->verticalScrollBar()->setValue(value);
    });
    grid->viewport()->installEventFilter(this);
}

bool TGridFrozenColumnsEh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FGrid->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) Place();
    return QObject::eventFilter(watched, event);
}

QTableView* TGridFrozenColumnsEh::View(TFrozenSideEh side) const
{
    return FView[side];
}

TGridFrozenViewEh* TGridFrozenColumnsEh::ViewOf(int modelColumn) const
{
    for (TGridFrozenViewEh* v : FView)
        if (v && !v->isHidden() && modelColumn >= 0 && modelColumn < v->model()->columnCount()
            && !v->isColumnHidden(modelColumn))
            return v;
    return nullptr;
}

TGridFrozenViewEh* TGridFrozenColumnsEh::MakeView(TFrozenSideEh side)
{
    auto* v = new TGridFrozenViewEh(FGrid);
    v->setObjectName(side == fsLeftEh ? QStringLiteral("FrozenColumnsLeft") : QStringLiteral("FrozenColumnsRight"));
    auto* titles = new TGridHeaderEh(Qt::Horizontal, FGrid);   // paints the grid's sort markers
    v->setHorizontalHeader(titles);
    v->setModel(FGrid->model());
    v->setSelectionModel(FGrid->selectionModel());
    v->setItemDelegate(new TGridFrozenDelegateEh(FGrid->itemDelegate(), v));
    v->verticalHeader()->hide();
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setFrameShape(QFrame::NoFrame);
    v->setWordWrap(false);
    v->setSelectionBehavior(FGrid->selectionBehavior());
    v->setSelectionMode(FGrid->selectionMode());
    v->setEditTriggers(FGrid->editTriggers());
    v->setVerticalScrollMode(FGrid->verticalScrollMode());
    v->setFocusPolicy(Qt::NoFocus);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Fixed);
    // Title clicks sort as the grid's own titles do; the popup is the grid's.
    connect(titles, &QHeaderView::sectionClicked, FGrid->horizontalHeader(), &QHeaderView::sectionClicked);
    connect(v, &QWidget::customContextMenuRequested, FGrid, [this, v](const QPoint& pos) {
        emit FGrid->customContextMenuRequested(FGrid->viewport()->mapFromGlobal(v->viewport()->mapToGlobal(pos)));
    });
    if (FGrid->FEditButtons) FGrid->FEditButtons->Watch(v);
    // A wheel over the frozen cells scrolls the grid.
    connect(v->verticalScrollBar(), &QScrollBar::valueChanged, FGrid->verticalScrollBar(), &QScrollBar::setValue);
    return v;
}

void TGridFrozenColumnsEh::SetCount(TFrozenSideEh side, int count)
{
    FCount[side] = std::max(0, count);
    if (FCount[side] > 0 && !FView[side]) FView[side] = MakeView(side);
    Sync();
}

std::vector<int> TGridFrozenColumnsEh::FrozenModelColumns(TFrozenSideEh side) const
{
    std::vector<int> shown;
    const QHeaderView* titles = FGrid->horizontalHeader();
    for (int v = 0; v < titles->count(); ++v) {
        const int logical = titles->logicalIndex(v);
        if (!titles->isSectionHidden(logical)) shown.push_back(logical);
    }
    const size_t n = std::min(shown.size(), size_t(FCount[side]));
    if (side == fsLeftEh) return {shown.begin(), shown.begin() + std::ptrdiff_t(n)};
    return {shown.end() - std::ptrdiff_t(n), shown.end()};
}

void TGridFrozenColumnsEh::Sync()
{
    const QHeaderView* gridRows = FGrid->verticalHeader();
    for (TFrozenSideEh side : {fsLeftEh, fsRightEh}) {
        TGridFrozenViewEh* v = FView[side];
        if (!v) continue;
        const std::vector<int> frozen = FrozenModelColumns(side);
        if (frozen.empty()) {
            v->hide();
            continue;
        }
        const int columns = v->model() ? v->model()->columnCount() : 0;
        for (int c = 0; c < columns; ++c) {
            const bool shown = std::find(frozen.begin(), frozen.end(), c) != frozen.end();
            v->setColumnHidden(c, !shown);
            if (shown) v->setColumnWidth(c, FGrid->columnWidth(c));
        }
        v->verticalHeader()->setDefaultSectionSize(gridRows->defaultSectionSize());
        // Rows of their own height (group bands) keep it here too.
        const int rows = v->model() ? v->model()->rowCount() : 0;
        for (int r = 0; r < rows && r < 10000; ++r)
            if (gridRows->sectionSize(r) != gridRows->defaultSectionSize()) v->setRowHeight(r, gridRows->sectionSize(r));
        v->setFont(FGrid->font());
        v->setPalette(FGrid->palette());
        v->show();
        v->raise();
    }
    Place();
}

void TGridFrozenColumnsEh::Place()
{
    const QRect area = FGrid->viewport()->geometry();
    const QHeaderView* titles = FGrid->horizontalHeader();
    const int top = titles->isHidden() ? area.top() : titles->geometry().top();
    for (TFrozenSideEh side : {fsLeftEh, fsRightEh}) {
        TGridFrozenViewEh* v = FView[side];
        if (!v || v->isHidden()) continue;
        const std::vector<int> frozen = FrozenModelColumns(side);
        int width = 0;
        for (int c : frozen) width += FGrid->columnWidth(c);
        width = std::min(width, area.width());
        // Its titles are as high as the grid's; the filter row's band follows (updateGeometries).
        v->horizontalHeader()->setVisible(!titles->isHidden());
        v->horizontalHeader()->setFixedHeight(titles->isHidden() ? 0 : titles->height());
        int left = area.left();
        if (side == fsRightEh) {
            // At the right edge, or where the columns are when they end short of it.
            left = area.right() + 1 - width;
            if (!frozen.empty()) left = std::min(left, area.left() + FGrid->columnViewportPosition(frozen.front()));
        }
        v->setGeometry(left, top, width, area.bottom() + 1 - top);
        v->Relayout();
        v->verticalScrollBar()->setValue(FGrid->verticalScrollBar()->value());
    }
    // The filter row's cells of frozen columns stand over the views.
    FGrid->PlaceFilterRow();
}

// --- the grid's side ------------------------------------------------------------------------

int TDBGridEh::FrozenCols(TFrozenSideEh side) const
{
    return FFrozen ? FFrozen->Count(side) : 0;
}

void TDBGridEh::SetFrozenCols(TFrozenSideEh side, int count)
{
    if (!FFrozen) {
        if (count <= 0) return;
        FFrozen = new TGridFrozenColumnsEh(this);
    }
    FFrozen->SetCount(side, count);
}

void DetachFrozenViews(TGridFrozenColumnsEh* frozen)
{
    if (!frozen) return;
    for (TFrozenSideEh side : {fsLeftEh, fsRightEh})
        if (QTableView* v = frozen->View(side)) v->setModel(nullptr);
}

bool TDBGridEh::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A frozen column's cell lies under its frozen view: the edit is the view's.
    if (TGridFrozenViewEh* v = FFrozen && index.isValid() ? FFrozen->ViewOf(index.column()) : nullptr)
        return v->EditCell(index, trigger, event);
    if (!UserMayStartEdit(this, state() == EditingState, OnEditStarting, index, trigger)) return false;
    return QTableView::edit(index, trigger, event);
}

QTableView* TDBGridEh::FrozenView(TFrozenSideEh side) const
{
    if (!FFrozen || FFrozen->Count(side) == 0) return nullptr;
    return FFrozen->View(side);
}

} // namespace grid
