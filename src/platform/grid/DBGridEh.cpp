#include "platform/grid/DBGridEh.h"
#include "platform/grid/GridLookEh.h"

#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <set>

#include "platform/data/DataSetModel.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBGridEh_SearchPanel.h"

namespace grid {

namespace {

const QString kDefaultLoadingCaption = QStringLiteral("Loading...");
constexpr int kSortMarkerSpace = 14;     // room a title keeps for its sort marker
constexpr int kDefaultMaxChars = 40;     // default columns of long texts stop here
constexpr int kDblClickFitMaxWidth = 450; // a double-click on a title border fits up to this

bool IsBooleanField(const db::TField* field)
{
    return field && field->DataType() == db::ftBoolean;
}

} // namespace

// --- view model ------------------------------------------------------------
// Sits between the dataset model and the view: column captions, check boxes,
// alignment, read-only columns and the cell look come from the grid's columns.

class TGridViewModelEh : public QIdentityProxyModel {
public:
    explicit TGridViewModelEh(TDBGridEh* grid) : QIdentityProxyModel(grid), FGrid(grid) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Painting must not throw: a cell that cannot be shown shows its error.
        try {
            return CellData(index, role);
        } catch (const std::exception& e) {
            return role == Qt::DisplayRole ? QVariant(QString::fromUtf8(e.what())) : QVariant();
        }
    }

    QVariant CellData(const QModelIndex& index, int role) const
    {
        if (!index.isValid()) return QVariant();
        TColumnEh* column = FGrid->ColumnOfModelColumn(index.column());
        if (QVariant look; column && FGrid->LookCellData(index.row(), column, role, look)) return look;
        switch (role) {
        case Qt::DisplayRole:
            if (column && column->Checkboxes()) return QVariant();
            break;
        case Qt::CheckStateRole:
            if (column && column->Checkboxes()) {
                db::TDataSet* ds = FGrid->DataSet();
                db::TField* field = column->Field();
                if (!ds || !field) return QVariant();
                const QVariant v = ds->RowValue(index.row(), field);
                return v.isNull() ? Qt::Unchecked : (v.toBool() ? Qt::Checked : Qt::Unchecked);
            }
            return QVariant();
        case Qt::TextAlignmentRole:
            if (column) return int(column->Alignment() | Qt::AlignVCenter);
            break;
        case Qt::BackgroundRole: {
            const TGridCellParamsEh p = FGrid->CellParams(index.row(), column);
            return p.Background.isValid() ? QVariant(p.Background) : QVariant();
        }
        case Qt::ForegroundRole: {
            const TGridCellParamsEh p = FGrid->CellParams(index.row(), column);
            return p.FontColor.isValid() ? QVariant(p.FontColor) : QVariant();
        }
        case Qt::FontRole:
            if (FGrid->OnGetCellParams) return FGrid->CellParams(index.row(), column).Font;
            return QVariant();
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role == Qt::CheckStateRole) {
            const bool checked = value.toInt() == Qt::Checked;
            return sourceModel()->setData(mapToSource(index), checked, Qt::EditRole);
        }
        return QIdentityProxyModel::setData(index, value, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        if (!index.isValid()) return f;
        TColumnEh* column = FGrid->ColumnOfModelColumn(index.column());
        db::TField* field = column ? column->Field() : nullptr;
        const bool editable = !FGrid->ReadOnly() && (FGrid->Options() & dgEditing) && column
            && !column->ReadOnly() && field && field->CanModify()
            && FGrid->DataSet() && FGrid->DataSet()->CanModify();
        f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        if (editable) f |= (column->Checkboxes() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole) return QString();
            return QVariant();
        }
        TColumnEh* column = FGrid->ColumnOfModelColumn(section);
        if (column) {
            if (role == Qt::DisplayRole) return column->Title().Caption();
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    void TitlesChanged()
    {
        if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    void CellsChanged()
    {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    TDBGridEh* FGrid;
};

// --- headers ----------------------------------------------------------------
// Titles with sort markers (and their order when several columns sort), and the
// indicator column marking the current row. The title keeps the modifiers of
// the click so that Ctrl adds a column to the sort.

class TGridHeaderEh : public QHeaderView {
public:
    TGridHeaderEh(Qt::Orientation orientation, TDBGridEh* grid) : QHeaderView(orientation, grid), FGrid(grid) {}

    Qt::KeyboardModifiers ClickModifiers = Qt::NoModifier;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ClickModifiers = e->modifiers();
        QHeaderView::mousePressEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        ClickModifiers = e->modifiers();
        QHeaderView::mouseReleaseEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // A double-click on a title's border fits the column left of it.
        if (orientation() == Qt::Horizontal && (FGrid->OptionsEh() & dghDblClickOptimizeColWidth)) {
            const int pos = e->position().toPoint().x();
            const int logical = logicalIndexAt(pos);
            if (logical >= 0) {
                const int left = sectionViewportPosition(logical);
                const int right = left + sectionSize(logical);
                const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
                int target = -1;
                if (qAbs(pos - right) <= grip) target = logical;
                else if (qAbs(pos - left) <= grip && visualIndex(logical) > 0) target = logicalIndex(visualIndex(logical) - 1);
                if (TColumnEh* column = target >= 0 ? FGrid->ColumnOfModelColumn(target) : nullptr) {
                    // A fitted column never grows wider than a screenful of text.
                    column->SetWidth(std::min(column->ContentWidth(0), kDblClickFitMaxWidth));
                    return;
                }
            }
        }
        QHeaderView::mouseDoubleClickEvent(e);
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (orientation() == Qt::Vertical) {
            if (FGrid->currentIndex().isValid() && FGrid->currentIndex().row() == logicalIndex)
                PaintTriangle(painter, rect, QPointF(1, 0));
            return;
        }
        TColumnEh* column = FGrid->ColumnOfModelColumn(logicalIndex);
        if (!column || column->Title().SortMarker() == smNoneEh) return;
        QRect box(rect.right() - kSortMarkerSpace, rect.top(), kSortMarkerSpace - 2, rect.height());
        PaintTriangle(painter, box, QPointF(0, column->Title().SortMarker() == smDownEh ? 1 : -1));
        if (FGrid->SortMarkedColumns().size() > 1) {
            painter->save();
            QFont f = painter->font();
            f.setPointSizeF(std::max(5.0, f.pointSizeF() * 0.7));
            painter->setFont(f);
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(QRect(box.left() - 8, rect.top() + 1, 8, rect.height() / 2),
                              Qt::AlignRight | Qt::AlignTop, QString::number(column->Title().SortIndex()));
            painter->restore();
        }
    }

private:
    void PaintTriangle(QPainter* painter, const QRect& box, QPointF dir) const
    {
        const QPointF c = QRectF(box).center();
        const qreal s = 3.5;
        QPolygonF tri;
        if (dir.x() != 0) tri << c + QPointF(-s / 2, -s) << c + QPointF(-s / 2, s) << c + QPointF(s, 0);
        else if (dir.y() > 0) tri << c + QPointF(-s, -s / 2) << c + QPointF(s, -s / 2) << c + QPointF(0, s);
        else tri << c + QPointF(-s, s / 2) << c + QPointF(s, s / 2) << c + QPointF(0, -s);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(tri);
        painter->restore();
    }

    TDBGridEh* FGrid;
};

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
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    TDBGridEh* FGrid;
};

// --- TColumnTitleEh -----------------------------------------------------------

QString TColumnTitleEh::Caption() const
{
    if (FCaptionAssigned) return FCaption;
    if (db::TField* f = FColumn->Field()) return f->DisplayLabel();
    return FColumn->FieldName();
}

void TColumnTitleEh::SetCaption(const QString& caption)
{
    FCaption = caption;
    FCaptionAssigned = true;
    FColumn->Changed();
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh marker)
{
    TDBGridEh* grid = FColumn->Grid();
    auto& order = grid->FSortColumns;
    const auto it = std::find(order.begin(), order.end(), FColumn);
    if (marker == smNoneEh) {
        if (it != order.end()) order.erase(it);
    } else if (it == order.end()) {
        order.push_back(FColumn);
    }
    FSortMarker = marker;
    grid->FTitleHeader->viewport()->update();
}

int TColumnTitleEh::SortIndex() const
{
    const auto& order = FColumn->Grid()->FSortColumns;
    const auto it = std::find(order.begin(), order.end(), FColumn);
    return it == order.end() ? 0 : int(it - order.begin()) + 1;
}

// --- TColumnEh ------------------------------------------------------------------

TColumnEh::TColumnEh(TDBGridEh* grid) : FGrid(grid), FTitle(this) {}

TColumnEh::~TColumnEh() = default;

int TColumnEh::Index() const
{
    const auto& items = FGrid->FColumns.FItems;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this) return int(i);
    return -1;
}

void TColumnEh::SetFieldName(const QString& name)
{
    FFieldName = name;
    if (IsBooleanField(Field())) FCheckboxes = true;
    Changed();
}

db::TField* TColumnEh::Field() const
{
    db::TDataSet* ds = FGrid->DataSet();
    return ds && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

void TColumnEh::SetWidth(int width)
{
    FWidth = std::max(0, width);
    Changed();
}

void TColumnEh::SetVisible(bool visible)
{
    FVisible = visible;
    Changed();
}

void TColumnEh::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    Changed();
}

Qt::Alignment TColumnEh::Alignment() const
{
    if (FAlignmentAssigned) return FAlignment;
    if (db::TField* f = Field()) return Qt::Alignment(f->Alignment()) & Qt::AlignHorizontal_Mask;
    return Qt::AlignLeft;
}

void TColumnEh::SetAlignment(Qt::Alignment alignment)
{
    FAlignment = alignment & Qt::AlignHorizontal_Mask;
    FAlignmentAssigned = true;
    Changed();
}

void TColumnEh::SetCheckboxes(bool value)
{
    FCheckboxes = value;
    Changed();
}

int TColumnEh::ContentWidth(int maxRowCount) const
{
    const int padding = FGrid->CellTextPadding();
    int width = QFontMetrics(FGrid->TitleFont()).horizontalAdvance(FTitle.Caption()) + padding;
    if (FTitle.SortMarker() != smNoneEh) width += kSortMarkerSpace;
    db::TDataSet* ds = FGrid->DataSet();
    db::TField* field = Field();
    if (!ds || !field || !ds->Active()) return width;
    if (FCheckboxes) {
        QStyleOptionViewItem opt;
        opt.initFrom(FGrid);
        const int box = FGrid->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, FGrid);
        return std::max(width, box + padding);
    }
    const QFontMetrics fm(FGrid->font());
    int rows = ds->ViewRowCount();
    if (maxRowCount > 0) rows = std::min(rows, maxRowCount);
    for (int r = 0; r < rows; ++r) {
        const QString text = ds->RowText(r, field, true);
        int w = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(line));
        width = std::max(width, w + padding);
    }
    return width;
}

void TColumnEh::OptimizeWidth()
{
    SetWidth(ContentWidth(0));
}

void TColumnEh::Changed()
{
    FGrid->ColumnChanged();
}

// --- TDBGridColumnsEh ---------------------------------------------------------------

TColumnEh* TDBGridColumnsEh::Add()
{
    if (FState == csDefault) {
        // The first column made in code replaces the default set.
        FGrid->FSortColumns.clear();
        FItems.clear();
        FState = csCustomized;
        FGrid->FDefaultFieldNames.clear();
    }
    FItems.push_back(std::make_unique<TColumnEh>(FGrid));
    FGrid->ColumnChanged();
    return FItems.back().get();
}

void TDBGridColumnsEh::Clear()
{
    FGrid->FSortColumns.clear();
    FItems.clear();
    FGrid->FDefaultFieldNames.clear();
    FGrid->ColumnChanged();
}

void TDBGridColumnsEh::SetState(TColumnsStateEh state)
{
    FState = state;
    if (state == csDefault) RebuildColumns();
}

void TDBGridColumnsEh::RebuildColumns()
{
    FGrid->FSortColumns.clear();
    FItems.clear();
    FGrid->FDefaultFieldNames.clear();
    if (FState == csDefault && FGrid->FDataModel) {
        const QFontMetrics fm(FGrid->font());
        const QFontMetrics tfm(FGrid->TitleFont());
        const int padding = FGrid->CellTextPadding();
        for (int i = 0; i < FGrid->FDataModel->ColumnCount(); ++i) {
            db::TField* field = FGrid->FDataModel->Field(i);
            if (!field) continue;
            auto column = std::make_unique<TColumnEh>(FGrid);
            column->FFieldName = field->FieldName();
            column->FCheckboxes = IsBooleanField(field);
            const int chars = std::clamp(field->DisplayWidth(), 1, kDefaultMaxChars);
            column->FWidth = std::max(tfm.horizontalAdvance(field->DisplayLabel()) + padding,
                                      fm.averageCharWidth() * chars + padding);
            FGrid->FDefaultFieldNames << field->FieldName();
            FItems.push_back(std::move(column));
        }
    }
    FGrid->ColumnChanged();
}

void TDBGridColumnsEh::BeginUpdate()
{
    ++FUpdateCount;
}

void TDBGridColumnsEh::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FGrid->FLayoutDirty) FGrid->ColumnChanged();
}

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
    if (value && i < 0) FItems.push_back(bm);
    else if (!value && i >= 0) FItems.erase(FItems.begin() + i);
    else return;
    FGrid->SyncSelectionToView();
}

void TBMListEh::SelectAll()
{
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active() || !(FGrid->Options() & dgMultiSelect)) return;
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
    ds->DisableControls();
    try {
        while (!FItems.empty()) {
            const db::TBookmark bm = FItems.front();
            if (ds->BookmarkValid(bm)) {
                ds->GotoBookmark(bm);
                ds->Delete();
            }
            FItems.erase(FItems.begin());
        }
    } catch (...) {
        ds->EnableControls();
        FGrid->PurgeSelection();
        throw;
    }
    ds->EnableControls();
    FGrid->SyncSelectionToView();
}

// --- TDBGridEh --------------------------------------------------------------------------

TDBGridEh::TDBGridEh(QWidget* parent)
    : QTableView(parent),
      FDataModel(new db::TDataSetModel(this)),
      FViewModel(new TGridViewModelEh(this)),
      FTitleHeader(new TGridHeaderEh(Qt::Horizontal, this)),
      FIndicator(new TGridHeaderEh(Qt::Vertical, this)),
      FColumns(this),
      FSelectedRows(this),
      FLoadingPanel(new QLabel(this))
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
    connect(FViewModel, &QAbstractItemModel::rowsInserted, this, [this] { SyncSelectionToView(); });
    connect(FDataModel, &db::TDataSetModel::CurrentRowChanged, this, &TDBGridEh::FollowDataSet);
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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

TDBGridEh::~TDBGridEh()
{
    OnSortMarkingChanged = nullptr;
    OnGetCellParams = nullptr;
    // The model goes before the columns its view model asks about.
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
    const int n = FDataModel->ColumnCount();
    FColumnOfModel.assign(size_t(std::max(0, n)), nullptr);
    FApplying = true;
    int visual = 0;
    for (const auto& c : FColumns.FItems) {
        const int mc = FDataModel->ColumnOfField(c->FieldName());
        if (mc < 0 || mc >= n || FColumnOfModel[size_t(mc)]) continue;
        FColumnOfModel[size_t(mc)] = c.get();
        FTitleHeader->moveSection(FTitleHeader->visualIndex(mc), visual++);
        setColumnHidden(mc, !c->Visible());
        setColumnWidth(mc, c->Width());
    }
    for (int mc = 0; mc < n; ++mc)
        if (!FColumnOfModel[size_t(mc)]) setColumnHidden(mc, true);
    FApplying = false;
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
    std::set<int> rows;
    for (const QItemSelection* s : {&selected, &deselected})
        for (const QItemSelectionRange& r : *s)
            for (int row = r.top(); row <= r.bottom(); ++row) rows.insert(row);
    for (int row : rows) {
        const db::TBookmark bm = ds->RowBookmark(row);
        if (!bm.IsValid()) continue;
        const bool isSelected = selectionModel()->rowIntersectsSelection(row, QModelIndex());
        const int i = FSelectedRows.IndexOf(bm);
        if (isSelected && i < 0) FSelectedRows.FItems.push_back(bm);
        else if (!isSelected && i >= 0) FSelectedRows.FItems.erase(FSelectedRows.FItems.begin() + i);
    }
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
    SyncSelectionToView();
}

void TDBGridEh::SyncSelectionToView()
{
    if (!(FOptions & dgMultiSelect) || FRemovingRows) return;
    db::TDataSet* ds = DataSet();
    QItemSelection selection;
    const int lastColumn = FViewModel->columnCount() - 1;
    if (ds && ds->Active() && lastColumn >= 0) {
        for (const db::TBookmark& bm : FSelectedRows.FItems) {
            const int row = ds->RowOfBookmark(bm);
            if (row >= 0) selection.select(FViewModel->index(row, 0), FViewModel->index(row, lastColumn));
        }
    }
    FSyncingSelection = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    FSyncingSelection = false;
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
    if (!column || !(FOptionsEh & dghAutoSortMarking)) return;
    const bool add = (FOptionsEh & dghMultiSortMarking) && (FTitleHeader->ClickModifiers & Qt::ControlModifier);
    const TSortMarkerEh next = column->Title().SortMarker() == smDownEh ? smUpEh : smDownEh;
    if (!add) {
        for (TColumnEh* c : FSortColumns)
            if (c != column) c->FTitle.FSortMarker = smNoneEh;
        FSortColumns.erase(std::remove_if(FSortColumns.begin(), FSortColumns.end(),
                                          [column](TColumnEh* c) { return c != column; }),
                           FSortColumns.end());
    }
    column->Title().SetSortMarker(next);
    SortMarkersChanged();
}

void TDBGridEh::SortMarkersChanged()
{
    FTitleHeader->viewport()->update();
    if (FSortLocal) {
        if (db::TDataSet* ds = DataSet(); ds && ds->Active()) ds->SetIndexFieldNames(LocalSortOrder());
    }
    if (OnSortMarkingChanged) OnSortMarkingChanged(this);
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
    QTableView::resizeEvent(event);
    if (FLoading) PlaceLoadingPanel();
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
