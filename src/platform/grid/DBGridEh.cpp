#include "platform/grid/DBGridEh.h"
#include "platform/grid/CellPaintEh.h"
#include "platform/grid/DBGridEhInternal.h"
#include "platform/grid/DBGridEh_EditButton.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DatasetFeaturesEh.h"
#include "platform/grid/GridLookEh.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimerEvent>
#include <algorithm>
#include <set>
#include <utility>

#include "platform/data/DataSetModel.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBGridEh_SearchPanel.h"

namespace grid {

namespace {
const QString kDefaultLoadingCaption = QStringLiteral("Loading...");
const QString kBusyCaption = QStringLiteral("Please wait...");
} // namespace

// --- cells -------------------------------------------------------------------
// With whole-row selection the current row stays marked even when a multi-row
// selection does not include it. Cell editors will live here.

class TGridCellDelegateEh : public QStyledItemDelegate {
public:
    explicit TGridCellDelegateEh(TDBGridEh* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if ((FGrid->Options() & dgRowSelect) && !(option->state & QStyle::State_Selected)
            && FGrid->currentIndex().isValid() && FGrid->currentIndex().row() == index.row()) {
            QColor c = option->palette.color(QPalette::Highlight);
            c.setAlpha(60);
            option->backgroundBrush = c;
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The group bands above a row's cells are painted by the grouping.
        QStyleOptionViewItem o(option);
        o.rect.setTop(o.rect.top() + FGrid->GroupBandsHeight(index.row()));
        // An expanded row's detail panel lies below its cells; the mark takes the first column's left.
        o.rect.setBottom(o.rect.bottom() - FGrid->RowDetailHeight(index.row()));
        const QRect mark = FGrid->RowDetailMarkIn(index, o.rect);
        if (!mark.isEmpty()) o.rect.setLeft(std::min(o.rect.right(), mark.right() + 1));
        // An edit button takes the cell's right end; the value keeps the rest.
        const QRect button = FGrid->EditButtonRectIn(index, o.rect);
        if (!button.isEmpty()) o.rect.setRight(button.left() - 1);
        // A tree's indentation and node button take the first column's left, painted in the
        // cell's background; the value keeps the rest.
        const int indent = FGrid->TreeIndent(index);
        const QRect treeButton = indent > 0 ? FGrid->TreeButtonRectIn(index, o.rect) : QRect();
        if (indent > 0) {
            QStyleOptionViewItem back(o);
            initStyleOption(&back, index);
            back.text.clear();
            back.icon = QIcon();
            back.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator);
            const QWidget* widget = o.widget;
            (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &back, painter, widget);
            o.rect.setLeft(std::min(o.rect.right(), o.rect.left() + indent));
        }
        // As QStyledItemDelegate::paint, through the grid's own drawing of a cell's text.
        QStyleOptionViewItem cell(o);
        initStyleOption(&cell, index);
        PaintCell(painter, cell);
        if (!treeButton.isEmpty()) FGrid->PaintTreeButton(painter, treeButton, index);
        if (!mark.isEmpty()) FGrid->PaintRowDetailMark(painter, mark, index);
        FGrid->PaintOverCell(painter, o.rect, index);
        if (!button.isEmpty()) FGrid->PaintEditButton(painter, button, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (QWidget* list = FGrid->CreateListEditor(parent, index)) return list;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (!FGrid->SetListEditorData(editor, index)) QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (FGrid->CheckUpdateData(editor, index)) return;
        if (!FGrid->SetListModelData(editor, model, index)) QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        // An open editor leaves the cell's edit button to be clicked.
        const QRect button = FGrid->EditButtonRectIn(index, option.rect);
        if (!button.isEmpty()) editor->setGeometry(editor->geometry().adjusted(0, 0, -button.width(), 0));
    }

private:
    TDBGridEh* FGrid;
};

// DBGridEh_Frozen.cpp: the frozen views let go of the model.
void DetachFrozenViews(TGridFrozenColumnsEh* frozen);

// --- TDBGridEh --------------------------------------------------------------------------

TDBGridEh::TDBGridEh(QWidget* parent)
    : QTableView(parent),
      FDataModel(new db::TDataSetModel(this)),
      FViewModel(new TGridViewModelEh(this)),
      FTitleHeader(new TGridHeaderEh(Qt::Horizontal, this)),
      FIndicator(new TGridHeaderEh(Qt::Vertical, this)),
      FColumns(this),
      FSelectedRows(this),
      FLoadingPanel(new QLabel(this)),
      FSTFilter(std::make_unique<TDBGridEhSTFilter>(this))
{
    FDataModel->SetBooleanAsCheckBox(false);   // the columns decide on check boxes

    // Before the view model and the selection model hear of a removal, the grid
    // must know: the rows' bookmarks are gone by then.
    connect(FDataModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { FRemovingRows = true; });
    connect(FDataModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        FRemovingRows = false;
        PurgeSelection();
    });
    FViewModel->setSourceModel(FDataModel);

    setHorizontalHeader(FTitleHeader);
    setVerticalHeader(FIndicator);
    setModel(FViewModel);
    setItemDelegate(new TGridCellDelegateEh(this));
    setSortingEnabled(false);
    setWordWrap(false);
    FTitleHeader->setSectionsClickable(true);
    FTitleHeader->setSortIndicatorShown(false);
    FTitleHeader->setSectionsMovable(false);
    FTitleHeader->setHighlightSections(false);
    FTitleHeader->setMinimumSectionSize(4);
    FIndicator->setSectionResizeMode(QHeaderView::Fixed);
    FIndicator->setFixedWidth(12);
    FIndicator->setHighlightSections(false);

    connect(FViewModel, &QAbstractItemModel::modelReset, this, &TDBGridEh::ModelReset);
    // Every change of the rows or columns but an append below the rows in sight is laid out
    // and painted in full.
    const auto laidOutAnew = [this] { NoteLayoutChange(); };
    connect(FViewModel, &QAbstractItemModel::modelReset, this, laidOutAnew);
    connect(FViewModel, &QAbstractItemModel::layoutChanged, this, laidOutAnew);
    connect(FViewModel, &QAbstractItemModel::rowsRemoved, this, laidOutAnew);
    connect(FViewModel, &QAbstractItemModel::rowsMoved, this, laidOutAnew);
    connect(FViewModel, &QAbstractItemModel::columnsInserted, this, laidOutAnew);
    connect(FViewModel, &QAbstractItemModel::columnsRemoved, this, laidOutAnew);
    connect(FViewModel, &QAbstractItemModel::columnsMoved, this, laidOutAnew);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { FLastRowInSight = -1; });
    // New rows join a selection of all rows or columns; with nothing selected there is nothing
    // to match (and nothing to repaint: a fetch appends rows at every step).
    connect(FViewModel, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!FSelection.IsEmpty() || selectionModel()->hasSelection()) SyncSelectionToView();
    });
    connect(FDataModel, &db::TDataSetModel::CurrentRowChanged, this, &TDBGridEh::FollowDataSet);
    connect(FDataModel, &db::TDataSetModel::ViewBusyChanged, this, &TDBGridEh::ShowDataSetBusy);
    connect(FTitleHeader, &QHeaderView::sectionClicked, this, &TDBGridEh::TitleClicked);
    connect(FTitleHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (FApplying) return;
        if (TColumnEh* column = ColumnOfModelColumn(logical)) column->FWidth = newSize;
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDBGridEh::SelectionChanged);

    FLoadingPanel->setObjectName(QStringLiteral("LoadingPanel"));
    FLoadingPanel->setAlignment(Qt::AlignCenter);
    FLoadingPanel->setAutoFillBackground(true);
    FLoadingPanel->setFrameShape(QFrame::Box);
    FLoadingPanel->setMargin(8);
    FLoadingPanel->hide();

    ApplyOptions();
    FitRowHeightToFont();
}

void TDBGridEh::FitRowHeightToFont()
{
    const int height = fontMetrics().height() + 6;
    if (verticalHeader()->defaultSectionSize() == height) return;
    // Rows still at the old default take the new one; grouped rows are sized anew.
    verticalHeader()->setDefaultSectionSize(height);
    if (FGrouping && FGrouping->IsGroupingWorks()) FGrouping->Rebuild();
}

void TDBGridEh::changeEvent(QEvent* event)
{
    // What the view lays out again on a new style, font or direction.
    const QEvent::Type type = event->type();
    if (type == QEvent::StyleChange || type == QEvent::FontChange || type == QEvent::LayoutDirectionChange)
        NoteLayoutChange();
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitRowHeightToFont();
}

TDBGridEh::~TDBGridEh()
{
    OnSortMarkingChanged = nullptr;
    OnGetCellParams = nullptr;
    // The filter row goes first: a cell losing the focus then must not reach a grid half gone.
    DeleteFilterRowEh(FFilterRow);
    FFilterRow = nullptr;
    // The model goes before the columns its view model asks about (the frozen views' too).
    DetachFrozenViews(FFrozen);
    setModel(nullptr);
}

void TDBGridEh::SetDataSource(db::TDataSource* source)
{
    FDataSource = source;
    FSelectedRows.FItems.clear();
    FDataModel->SetDataSource(source);
    ModelReset();
}

db::TDataSet* TDBGridEh::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

TColumnEh* TDBGridEh::FindFieldColumn(const QString& fieldName) const
{
    for (const auto& c : FColumns.FItems)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return c.get();
    return nullptr;
}

TColumnEh* TDBGridEh::FieldColumns(const QString& fieldName) const
{
    TColumnEh* column = FindFieldColumn(fieldName);
    if (!column)
        throw rtl::Exception(QStringLiteral("The grid %1 has no column of the field \"%2\"")
                                 .arg(objectName(), fieldName));
    return column;
}

TColumnEh* TDBGridEh::ColumnOfModelColumn(int modelColumn) const
{
    return modelColumn >= 0 && size_t(modelColumn) < FColumnOfModel.size() ? FColumnOfModel[size_t(modelColumn)]
                                                                          : nullptr;
}

int TDBGridEh::ModelColumnOf(const TColumnEh* column) const
{
    for (size_t i = 0; i < FColumnOfModel.size(); ++i)
        if (FColumnOfModel[i] == column) return int(i);
    return -1;
}

void TDBGridEh::SetOptions(TDBGridOptions options)
{
    FOptions = options;
    if (!(options & dgMultiSelect)) FSelectedRows.FItems.clear();
    ApplyOptions();
    SyncSelectionToView();
}

void TDBGridEh::SetOptionsEh(TDBGridEhOptions options)
{
    FOptionsEh = options;
    // Record numbers widen the indicator to six digits beside the row marker.
    FIndicator->setFixedWidth(options & dghShowRecNo ? 12 + fontMetrics().horizontalAdvance(QStringLiteral("000000")) : 12);
    FIndicator->viewport()->update();
    FTitleHeader->viewport()->update();
}

void TDBGridEh::SetReadOnly(bool value)
{
    FReadOnly = value;
    ApplyOptions();
}

QFont TDBGridEh::TitleFont() const
{
    return FTitleHeader->font();
}

void TDBGridEh::SetTitleFont(const QFont& font)
{
    FTitleHeader->setFont(font);
}

void TDBGridEh::SetColor(const QColor& color)
{
    FColor = color;
    viewport()->update();
}

void TDBGridEh::SetFlat(bool value)
{
    FFlat = value;
    ApplyFrame();
}

void TDBGridEh::SetCtl3D(bool value)
{
    FCtl3D = value;
    ApplyFrame();
}

void TDBGridEh::ApplyFrame()
{
    ApplyGridFrame(this, FFlat, FCtl3D);
}

void TDBGridEh::ApplyOptions()
{
    const bool editing = !FReadOnly && (FOptions & dgEditing);
    setEditTriggers(editing ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
    setSelectionBehavior((FOptions & dgRowSelect) ? SelectRows : SelectItems);
    setSelectionMode((FOptions & dgMultiSelect) ? ExtendedSelection : SingleSelection);
    FTitleHeader->setVisible(FOptions & dgTitles);
    FIndicator->setVisible(FOptions & dgIndicator);
    setShowGrid(FOptions & (dgColLines | dgRowLines));
    FTitleHeader->setSectionResizeMode((FOptions & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setTabKeyNavigation(FOptions & dgTabs);
    viewport()->update();
}

int TDBGridEh::CellTextPadding() const
{
    // What the item delegate keeps on both sides of a text, and the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return 2 * margin + 2;
}

void TDBGridEh::ColumnChanged()
{
    if (!CanApplyLayout()) {
        FLayoutDirty = true;
        return;
    }
    ApplyColumns();
}

void TDBGridEh::ApplyColumns()
{
    FLayoutDirty = false;
    const int fields = FDataModel->ColumnCount();
    // The view asks for titles while the count of columns without a field changes: it must
    // find no column that may be gone.
    FColumnOfModel.assign(size_t(std::max(0, fields)), nullptr);
    FViewModel->SetFieldlessColumns(FieldlessColumnCount());
    const int n = FViewModel->columnCount();
    FColumnOfModel.assign(size_t(std::max(0, n)), nullptr);
    FApplying = true;
    // The model's columns by folded field name (the first of a name), made once: a result of
    // 1,000 columns would otherwise search them all for each of its columns.
    QHash<QString, int> modelColumn;
    for (int mc = fields - 1; mc >= 0; --mc)
        if (const db::TField* f = FDataModel->Field(mc)) modelColumn.insert(f->FieldName().toCaseFolded(), mc);
    int visual = 0;
    int fieldless = fields;
    for (const auto& c : FColumns.FItems) {
        const int mc = c->FieldName().isEmpty() ? fieldless++ : modelColumn.value(c->FieldName().toCaseFolded(), -1);
        if (mc < 0 || mc >= n || FColumnOfModel[size_t(mc)]) continue;
        FColumnOfModel[size_t(mc)] = c.get();
        FTitleHeader->moveSection(FTitleHeader->visualIndex(mc), visual++);
        setColumnHidden(mc, !c->Visible());
        setColumnWidth(mc, c->Width());
    }
    for (int mc = 0; mc < n; ++mc)
        if (!FColumnOfModel[size_t(mc)]) setColumnHidden(mc, true);
    FApplying = false;
    // Every moved title asked for the layout (the titles' heights measured again); once is enough.
    if (FGeometriesPending) {
        FGeometriesPending = false;
        updateGeometries();
    }
    FViewModel->TitlesChanged();
    viewport()->update();
}

void TDBGridEh::BeginUpdate()
{
    if (FLayoutLock++ == 0) setUpdatesEnabled(false);
}

void TDBGridEh::EndUpdate()
{
    if (FLayoutLock == 0) return;
    if (--FLayoutLock == 0) {
        if (FLayoutDirty && CanApplyLayout()) ApplyColumns();
        setUpdatesEnabled(true);
    }
}

void TDBGridEh::SettleLayout()
{
    // Qt's item views defer that work to timers of no delay on the view; their handlers do it
    // and stop them. A handler may start another (the view's fetch of more rows after its
    // layout), so a few rounds.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        for (int round = 0; round < 3; ++round) {
            bool any = false;
            for (const QAbstractEventDispatcher::TimerInfo& t : dispatcher->registeredTimers(this))
                if (t.interval == 0) {
                    QTimerEvent due(t.timerId);
                    QCoreApplication::sendEvent(this, &due);
                    any = true;
                }
            if (!any) break;
        }
    // The scroll area shows or hides its scroll bars on a queued call; laid out now, the
    // viewport takes its final width before the next paint.
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layout);
}

void TDBGridEh::ModelReset()
{
    // Default columns follow the dataset's fields; a re-sort or refresh that
    // keeps the fields keeps the columns with their widths and markers.
    if (FColumns.FState == csDefault) {
        QStringList names;
        for (int i = 0; i < FDataModel->ColumnCount(); ++i)
            if (db::TField* f = FDataModel->Field(i)) names << f->FieldName();
        // A closed dataset keeps its columns for when it opens again.
        const bool closed = names.isEmpty() && !(DataSet() && DataSet()->Active());
        if (!closed && names != FDefaultFieldNames) {
            FColumns.RebuildColumns();
        } else {
            ApplyColumns();
        }
    } else {
        ApplyColumns();
    }
    // Bookmarks mean nothing to another dataset.
    if (FSelectionDataSet != DataSet()) {
        FSelectedRows.FItems.clear();
        FSelectionDataSet = DataSet();
    }
    PurgeSelection();
    FollowDataSet(FDataModel->CurrentRow());
}

int TDBGridEh::FirstVisibleModelColumn() const
{
    for (int v = 0; v < FTitleHeader->count(); ++v) {
        const int logical = FTitleHeader->logicalIndex(v);
        if (!FTitleHeader->isSectionHidden(logical)) return logical;
    }
    return FDataModel->ColumnCount() > 0 ? 0 : -1;
}

void TDBGridEh::FollowDataSet(int row)
{
    if (FSyncingCurrent) return;
    FSyncingCurrent = true;
    struct TLeave { bool& f; ~TLeave() { f = false; } } leave{FSyncingCurrent};
    if (row < 0 || row >= FViewModel->rowCount()) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column)) column = FirstVisibleModelColumn();
    if (column < 0) return;
    const QModelIndex index = FViewModel->index(row, column);
    const bool selectsCurrent = !(FOptions & dgMultiSelect);
    selectionModel()->setCurrentIndex(index, selectsCurrent ? QItemSelectionModel::ClearAndSelect
                                                                  | (FOptions & dgRowSelect ? QItemSelectionModel::Rows
                                                                                            : QItemSelectionModel::NoUpdate)
                                                            : QItemSelectionModel::NoUpdate);
    scrollTo(index);
    FIndicator->viewport()->update();
}

void TDBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    FIndicator->viewport()->update();
    if (current.isValid() && current.column() != previous.column() && OnColEnter) OnColEnter(this);
    if (FSyncingCurrent || !current.isValid() || current.row() == previous.row()) {
        if (previous.row() != current.row()) viewport()->update();
        return;
    }
    if (current.row() == FDataModel->CurrentRow()) return;
    viewport()->update();
    try {
        FDataModel->SetCurrentRow(current.row());
    } catch (...) {
        // The dataset refused to move (a failing post): the view goes back to it.
        const int row = FDataModel->CurrentRow();
        QMetaObject::invokeMethod(this, [this, row] { FollowDataSet(row); }, Qt::QueuedConnection);
        throw;
    }
}

// --- sorting -------------------------------------------------------------------------------

std::vector<TColumnEh*> TDBGridEh::SortMarkedColumns() const
{
    return FSortColumns;
}

QString TDBGridEh::SortMarkedColumnsOrder() const
{
    QStringList parts;
    for (TColumnEh* c : FSortColumns)
        parts << (c->Title().SortMarker() == smUpEh ? c->FieldName() + QStringLiteral(" DESC") : c->FieldName());
    return parts.join(QLatin1Char(';'));
}

void TDBGridEh::ClearSortMarks()
{
    for (TColumnEh* c : FSortColumns) c->FTitle.FSortMarker = smNoneEh;
    FSortColumns.clear();
    FTitleHeader->viewport()->update();
}

void TDBGridEh::TitleClicked(int logicalIndex)
{
    TColumnEh* column = ColumnOfModelColumn(logicalIndex);
    // Shift+click selects whole columns instead of sorting.
    if (column && (FOptions & dgMultiSelect) && (FTitleHeader->ClickModifiers & Qt::ShiftModifier)) {
        FSelection.SetColumnSelected(column, !FSelection.ColumnSelected(column));
        return;
    }
    if (!column || !(FOptionsEh & dghAutoSortMarking) || !column->Title().TitleButton()) return;
    const bool add = (FOptionsEh & dghMultiSortMarking) && (FTitleHeader->ClickModifiers & Qt::ControlModifier);
    const TSortMarkerEh next = column->Title().SortMarker() == smDownEh ? smUpEh : smDownEh;
    // A sort the data refuses (a server that cannot order by the column) keeps the markers.
    std::vector<std::pair<TColumnEh*, TSortMarkerEh>> before;
    for (TColumnEh* c : FSortColumns) before.emplace_back(c, c->Title().SortMarker());
    auto restore = [&] {
        FSortColumns.clear();
        for (const auto& item : FColumns) item->FTitle.FSortMarker = smNoneEh;
        for (const auto& [c, marker] : before) {
            // Only columns that are still the grid's (a failing reopen may rebuild them).
            if (std::none_of(FColumns.begin(), FColumns.end(), [c = c](const auto& item) { return item.get() == c; }))
                continue;
            c->FTitle.FSortMarker = marker;
            FSortColumns.push_back(c);
        }
        FTitleHeader->viewport()->update();
    };
    if (!add) {
        for (TColumnEh* c : FSortColumns)
            if (c != column) c->FTitle.FSortMarker = smNoneEh;
        FSortColumns.erase(std::remove_if(FSortColumns.begin(), FSortColumns.end(),
                                          [column](TColumnEh* c) { return c != column; }),
                           FSortColumns.end());
    }
    column->Title().SetSortMarker(next);
    try {
        SortMarkersChanged();
    } catch (...) {
        restore();
        throw;
    }
}

void TDBGridEh::SortMarkersChanged()
{
    FTitleHeader->viewport()->update();
    ApplySorting();
    if (OnSortMarkingChanged) OnSortMarkingChanged(this);
}

void TDBGridEh::ApplySorting()
{
    db::TDataSet* ds = DataSet();
    if (TDatasetFeaturesEh* features = GetDatasetFeaturesForDataSet(ds)) features->ApplySorting(this, ds, false);
}

// --- loading status -------------------------------------------------------------------------

void TDBGridEh::StartLoadingStatus(const QString& loadingCaption, int renderDuration)
{
    FLoading = true;
    FLoadingPanel->setText(loadingCaption.isEmpty() ? kDefaultLoadingCaption : loadingCaption);
    // The caption keeps its colours while the grid is disabled for the load.
    QPalette pal = FLoadingPanel->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, palette().color(QPalette::Active, QPalette::ToolTipBase));
        pal.setColor(group, QPalette::WindowText, palette().color(QPalette::Active, QPalette::ToolTipText));
    }
    FLoadingPanel->setPalette(pal);
    FLoadingPanel->setGraphicsEffect(nullptr);
    if (renderDuration > 0) {
        auto* effect = new QGraphicsOpacityEffect(FLoadingPanel);
        FLoadingPanel->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(renderDuration);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    PlaceLoadingPanel();
    FLoadingPanel->show();
    FLoadingPanel->raise();
}

void TDBGridEh::FinishLoadingStatus(int /*renderDuration*/)
{
    FLoading = false;
    FLoadingPanel->hide();
    FLoadingPanel->setGraphicsEffect(nullptr);
}

void TDBGridEh::ShowDataSetBusy(bool busy)
{
    if (busy == FDataSetBusy) return;
    FDataSetBusy = busy;
    if (busy) {
        FCaptionBeforeBusy = LoadingCaption();
        StartLoadingStatus(kBusyCaption);
        viewport()->setCursor(Qt::BusyCursor);
    } else {
        viewport()->unsetCursor();
        if (FCaptionBeforeBusy.isEmpty()) FinishLoadingStatus();
        else StartLoadingStatus(FCaptionBeforeBusy);
    }
}

QString TDBGridEh::LoadingCaption() const
{
    return FLoading ? FLoadingPanel->text() : QString();
}

void TDBGridEh::PlaceLoadingPanel()
{
    FLoadingPanel->adjustSize();
    const QRect area = viewport()->geometry();
    QRect r(QPoint(0, 0), FLoadingPanel->sizeHint());
    r.moveCenter(area.center());
    FLoadingPanel->setGeometry(r);
}

void TDBGridEh::resizeEvent(QResizeEvent* event)
{
    FLastRowInSight = -1;
    QTableView::resizeEvent(event);
    if (FLoading) PlaceLoadingPanel();
}

void TDBGridEh::scrollContentsBy(int dx, int dy)
{
    // Other rows come into sight: which is the last is known again at the next paint.
    if (dy != 0) FLastRowInSight = -1;
    QTableView::scrollContentsBy(dx, dy);
}

void TDBGridEh::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    const bool grouped = FGrouping && FGrouping->IsGroupingWorks();
    if (FLastRowInSight < 0 || start <= FLastRowInSight || grouped) NoteLayoutChange();
    else if (FPendingLayout == TPendingLayout::None) FPendingLayout = TPendingLayout::RowsBelowSight;
}

void TDBGridEh::doItemsLayout()
{
    // Called by the view's delayed layout, which has already been taken off its timer.
    if (std::exchange(FPendingLayout, TPendingLayout::None) == TPendingLayout::RowsBelowSight) {
        updateGeometries();
        return;
    }
    QTableView::doItemsLayout();
}

// --- sizing ---------------------------------------------------------------------------------

void TDBGridEh::OptimizeAllColsWidth(int maxWidth, int maxRowCount)
{
    BeginUpdate();
    try {
        for (const auto& c : FColumns.FItems) {
            int w = c->ContentWidth(maxRowCount);
            if (maxWidth > 0) w = std::min(w, maxWidth);
            c->SetWidth(w);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::vector<int> TDBGridEh::SampleRows(int extraRows) const
{
    std::vector<int> rows;
    db::TDataSet* ds = DataSet();
    const int count = ds && ds->Active() ? ds->ViewRowCount() : 0;
    if (count <= 0) return rows;
    // The rows shown: from the first visible one for a viewport's height (a grid not laid
    // out yet counts as showing the first rows).
    const int first = std::max(0, rowAt(0));
    const int height = std::max(1, verticalHeader()->defaultSectionSize());
    const int shown = std::max(viewport()->height(), height * 20) / height + 1;
    const int last = std::min(count, first + shown);
    rows.reserve(size_t(last - first + std::max(0, extraRows)));
    for (int r = first; r < last; ++r) rows.push_back(r);
    if (extraRows > 0 && count > last - first) {
        // Evenly over the whole dataset, the last row included.
        const double step = double(count - 1) / std::max(1, extraRows - 1);
        for (int i = 0; i < extraRows; ++i) {
            const int r = std::min(count - 1, int(i * step));
            if (r < first || r >= last) rows.push_back(r);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    return rows;
}

// --- cell look -------------------------------------------------------------------------------

TGridCellParamsEh TDBGridEh::CellParams(int row, TColumnEh* column) const
{
    TGridCellParamsEh p;
    p.Row = row;
    p.Column = column;
    p.Font = font();
    p.Background = FColor;
    LookCellParams(p);
    if (OnGetCellParams) OnGetCellParams(const_cast<TDBGridEh*>(this), p);
    return p;
}

} // namespace grid
