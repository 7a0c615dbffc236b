#include "platform/grid/DBVertGridEh.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QPixmap>
#include <algorithm>
#include <utility>

#include "platform/data/DataSetModel.h"
#include "platform/grid/GridLookEh.h"

namespace grid {

// The value cells' delegate with the rows' update check (DBVertGridEh_Editing.cpp).
QAbstractItemDelegate* NewVertGridDelegateEh(TDBVertGridEh* grid);

// --- view model ---------------------------------------------------------------
// Turns the dataset model on its side: one line per field row, the label column
// from the row titles, the value column from the dataset model's current row
// (so values, check boxes and edits work as they do in the row grid).

class TVertGridViewModelEh : public QAbstractTableModel {
public:
    explicit TVertGridViewModelEh(TDBVertGridEh* grid) : QAbstractTableModel(grid), FGrid(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(FGrid->FVisibleRows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }

    // The cell of the dataset model a value cell shows; invalid when there is none.
    QModelIndex SourceIndex(const TFieldRowEh* row) const
    {
        db::TDataSetModel* m = FGrid->FDataModel;
        const int current = m->CurrentRow();
        db::TField* field = row ? row->Field() : nullptr;
        if (current < 0 || !field) return QModelIndex();
        const int column = m->ColumnOfField(field);
        return column < 0 ? QModelIndex() : m->index(current, column);
    }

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
        TFieldRowEh* row = FGrid->RowOfModelRow(index.row());
        if (!row) return QVariant();
        if (index.column() == VertGridLabelColumn) {
            switch (role) {
            case Qt::DisplayRole:
                if (row->IsCategory()) return (row->Expanded() ? QStringLiteral("- ") : QStringLiteral("+ ")) + row->Title().Caption();
                return row->Title().Caption();
            case Qt::FontRole:
                if (row->IsCategory()) {
                    QFont bold = FGrid->FLabelColFont;
                    bold.setBold(true);
                    return bold;
                }
                return FGrid->FLabelColFont;
            case Qt::BackgroundRole: return FGrid->palette().color(QPalette::Button);
            case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
            default: return QVariant();
            }
        }
        switch (role) {
        case Qt::BackgroundRole: {
            const TVertGridCellParamsEh p = FGrid->CellParams(row);
            return p.Background.isValid() ? QVariant(p.Background) : QVariant();
        }
        case Qt::ForegroundRole: {
            const TVertGridCellParamsEh p = FGrid->CellParams(row);
            return p.FontColor.isValid() ? QVariant(p.FontColor) : QVariant();
        }
        case Qt::FontRole:
            if (FGrid->OnGetCellParams) return FGrid->CellParams(row).Font;
            return QVariant();
        case Qt::TextAlignmentRole: {
            db::TField* f = row->Field();
            return int((f ? Qt::Alignment(f->Alignment()) : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            break;
        }
        const QModelIndex source = SourceIndex(row);
        if (!source.isValid()) return QVariant();
        if (QVariant listed; FGrid->RowListCellData(row, source, role, listed)) return listed;
        db::TField* field = row->Field();
        if (field->DataType() == db::ftGraphic && (role == Qt::DisplayRole || role == Qt::DecorationRole)) {
            if (role == Qt::DisplayRole) return QVariant();
            return Picture(source.row(), field);
        }
        return source.data(role);
    }

    // A picture value scaled to the line's height; nothing for a value that is
    // not an image or is read from the server on demand.
    QVariant Picture(int row, db::TField* field) const
    {
        db::TDataSet* ds = FGrid->DataSet();
        const QVariant v = ds ? ds->RowValue(row, field) : QVariant();
        if (v.typeId() != QMetaType::QByteArray) return QVariant();
        QPixmap pixmap;
        if (!pixmap.loadFromData(v.toByteArray())) return QVariant();
        const int height = std::max(8, FGrid->verticalHeader()->defaultSectionSize() - 4);
        return pixmap.height() > height ? pixmap.scaledToHeight(height, Qt::SmoothTransformation) : pixmap;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (index.column() != VertGridDataColumn || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
            return false;
        TFieldRowEh* row = FGrid->RowOfModelRow(index.row());
        const QModelIndex source = SourceIndex(row);
        if (!source.isValid()) return false;
        if (row->Checkbox()) return FGrid->RowListSetData(row, source, value, role);
        return FGrid->FDataModel->setData(source, value, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() != VertGridDataColumn) return f;
        TFieldRowEh* row = FGrid->RowOfModelRow(index.row());
        const QModelIndex source = SourceIndex(row);
        db::TDataSet* ds = FGrid->DataSet();
        if (!source.isValid() || FGrid->ReadOnly() || !(FGrid->Options() & dgvhEditing) || row->ReadOnly()
            || !ds || !ds->CanModify())
            return f;
        if (row->Checkbox()) return (source.flags() & Qt::ItemIsEditable) ? f | Qt::ItemIsUserCheckable : f;
        return f | (source.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    }

    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    void ValuesChanged()
    {
        const int n = rowCount();
        if (n > 0) emit dataChanged(index(0, VertGridDataColumn), index(n - 1, VertGridDataColumn));
    }

    void LabelsChanged()
    {
        const int n = rowCount();
        if (n > 0) emit dataChanged(index(0, VertGridLabelColumn), index(n - 1, VertGridLabelColumn));
    }

private:
    TDBVertGridEh* FGrid;
};

// --- rows -----------------------------------------------------------------------

QString TRowTitleEh::Caption() const
{
    if (FCaptionAssigned) return FCaption;
    if (db::TField* f = FRow->Field()) return f->DisplayLabel();
    return FRow->FieldName();
}

void TRowTitleEh::SetCaption(const QString& caption)
{
    FCaption = caption;
    FCaptionAssigned = true;
    FRow->FGrid->FViewModel->LabelsChanged();
}

TFieldRowEh::TFieldRowEh(TDBVertGridEh* grid) : FGrid(grid), FTitle(this) {}

int TFieldRowEh::Index() const
{
    const auto& items = FGrid->FRows.FItems;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this) return int(i);
    return -1;
}

void TFieldRowEh::SetFieldName(const QString& name)
{
    FFieldName = name;
    FGrid->RowsChanged();
}

db::TField* TFieldRowEh::Field() const
{
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active() || FFieldName.isEmpty()) return nullptr;
    return ds->FindField(FFieldName);
}

void TFieldRowEh::SetVisible(bool visible)
{
    if (FVisible == visible) return;
    FVisible = visible;
    FGrid->RowsChanged();
}

void TFieldRowEh::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    FGrid->FViewModel->ValuesChanged();
}

TFieldRowEh* TDBVertGridRowsEh::Add()
{
    if (!FCustomized) {
        FRowsRemoved = FRowsRemoved || !FItems.empty();
        FItems.clear();
        FCustomized = true;
    }
    FItems.push_back(std::make_unique<TFieldRowEh>(FGrid));
    FGrid->RowsChanged();
    return FItems.back().get();
}

void TDBVertGridRowsEh::EndUpdate()
{
    if (FUpdateCount == 0 || --FUpdateCount > 0 || !std::exchange(FChangedInUpdate, false)) return;
    FGrid->RowsChanged();
}

void TDBVertGridRowsEh::Clear()
{
    FRowsRemoved = FRowsRemoved || !FItems.empty();
    FItems.clear();
    FCustomized = true;
    FGrid->RowsChanged();
}

void TDBVertGridRowsEh::RestoreDefault()
{
    FCustomized = false;
    FRowsRemoved = FRowsRemoved || !FItems.empty();
    FItems.clear();
    FGrid->DataSetStructureChanged();
}

TFieldRowEh* TDBVertGridRowsEh::FindFieldRow(const QString& fieldName) const
{
    for (const auto& r : FItems)
        if (r->FFieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return r.get();
    return nullptr;
}

// --- grid -------------------------------------------------------------------------

TDBVertGridEh::TDBVertGridEh(QWidget* parent)
    : QTableView(parent), FDataModel(new db::TDataSetModel(this)), FViewModel(new TVertGridViewModelEh(this)),
      FRows(this), FLabelColFont(font())
{
    setModel(FViewModel);
    setItemDelegate(NewVertGridDelegateEh(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FitRowHeightToFont();
    setWordWrap(false);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);

    // The field set may have changed (open, close, other dataset); sorting and
    // filtering reset the model too, but keep the rows and their settings.
    connect(FDataModel, &QAbstractItemModel::modelReset, this, &TDBVertGridEh::DataSetStructureChanged);
    auto values = [this] { FViewModel->ValuesChanged(); };
    connect(FDataModel, &db::TDataSetModel::CurrentRowChanged, this, values);
    connect(FDataModel, &QAbstractItemModel::dataChanged, this, values);
    connect(FDataModel, &QAbstractItemModel::rowsInserted, this, values);
    connect(FDataModel, &QAbstractItemModel::rowsRemoved, this, values);

    ApplyOptions();
    ApplyWidths();
    ApplyGridFrame(this, FFlat, FCtl3D);
    WatchEditButtons();
}

TDBVertGridEh::~TDBVertGridEh()
{
    OnRowEnter = nullptr;
    OnGetCellParams = nullptr;
    // The view model asks the rows; it goes first.
    setModel(nullptr);
}

db::TDataSet* TDBVertGridEh::DataSet() const { return FDataModel->DataSet(); }

void TDBVertGridEh::SetDataSource(db::TDataSource* source)
{
    FDataSource = source;
    FDataModel->SetDataSource(source);
    DataSetStructureChanged();
}

void TDBVertGridEh::DataSetStructureChanged()
{
    if (!FRows.FCustomized) {
        // Default rows follow the visible fields; rebuilt only when that list
        // changed, so rows keep their tags and captions across sorts and filters.
        QStringList names;
        for (int i = 0; i < FDataModel->ColumnCount(); ++i) names << FDataModel->Field(i)->FieldName();
        QStringList current;
        for (const auto& r : FRows.FItems) current << r->FFieldName;
        if (names != current) {
            FRows.FRowsRemoved = FRows.FRowsRemoved || !FRows.FItems.empty();
            FRows.FItems.clear();
            for (const QString& name : names) {
                FRows.FItems.push_back(std::make_unique<TFieldRowEh>(this));
                FRows.FItems.back()->FFieldName = name;
            }
        }
    }
    RowsChanged();
}

void TDBVertGridEh::RowsChanged()
{
    // In an update the rows are laid out at its end; rows removed are dropped at once, so that
    // the grid never holds a row gone.
    if (FRows.FUpdateCount > 0 && !FRows.FRowsRemoved) {
        FRows.FChangedInUpdate = true;
        return;
    }
    FRows.FRowsRemoved = false;
    FRows.FChangedInUpdate = false;
    const TFieldRowEh* selected = SelectedRow();
    FVisibleRows.clear();
    // Rows of a folded category are not shown.
    bool folded = false;
    for (const auto& r : FRows.FItems) {
        if (r->FCategory) folded = !r->FExpanded;
        else if (folded) continue;
        if (r->FVisible) FVisibleRows.push_back(r.get());
    }
    if (FSortedByCaption)
        std::stable_sort(FVisibleRows.begin(), FVisibleRows.end(), [](const TFieldRowEh* a, const TFieldRowEh* b) {
            return a->Title().Caption().compare(b->Title().Caption(), Qt::CaseInsensitive) < 0;
        });
    FLastRow = nullptr;
    FViewModel->Reset();
    ApplyWidths();
    const int row = ModelRowOf(selected);
    if (row >= 0) setCurrentIndex(FViewModel->index(row, VertGridDataColumn));
}

std::vector<TFieldRowEh*> TDBVertGridEh::VisibleRows() const { return FVisibleRows; }

int TDBVertGridEh::ModelRowOf(const TFieldRowEh* row) const
{
    if (!row) return -1;
    const auto it = std::find(FVisibleRows.begin(), FVisibleRows.end(), row);
    return it == FVisibleRows.end() ? -1 : int(it - FVisibleRows.begin());
}

TFieldRowEh* TDBVertGridEh::RowOfModelRow(int modelRow) const
{
    if (modelRow < 0 || modelRow >= int(FVisibleRows.size())) return nullptr;
    return FVisibleRows[size_t(modelRow)];
}

TFieldRowEh* TDBVertGridEh::SelectedRow() const
{
    return RowOfModelRow(currentIndex().isValid() ? currentIndex().row() : -1);
}

void TDBVertGridEh::SetSelectedRow(TFieldRowEh* row)
{
    const int r = ModelRowOf(row);
    if (r >= 0) setCurrentIndex(FViewModel->index(r, VertGridDataColumn));
}

void TDBVertGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    TFieldRowEh* row = SelectedRow();
    if (row == FLastRow) return;
    FLastRow = row;
    if (row && OnRowEnter) OnRowEnter(this);
}

void TDBVertGridEh::SetOptions(TDBVertGridOptions options)
{
    FOptions = options;
    ApplyOptions();
}

void TDBVertGridEh::SetReadOnly(bool value)
{
    FReadOnly = value;
    ApplyOptions();
}

void TDBVertGridEh::ApplyOptions()
{
    const bool editing = !FReadOnly && (FOptions & dgvhEditing);
    if (!editing) setEditTriggers(NoEditTriggers);
    else if (FOptions & dgvhAlwaysShowEditor) setEditTriggers(AllEditTriggers);
    else setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setColumnHidden(VertGridLabelColumn, !(FOptions & dgvhLabelCol));
    setShowGrid(FOptions & (dgvhColLines | dgvhRowLines));
    setTabKeyNavigation(FOptions & dgvhTabs);
    FViewModel->ValuesChanged();
}

void TDBVertGridEh::ApplyWidths()
{
    setColumnWidth(VertGridLabelColumn, FLabelColWidth);
    setColumnWidth(VertGridDataColumn, FDataColWidth);
}

void TDBVertGridEh::SetLabelColFont(const QFont& font)
{
    FLabelColFont = font;
    FitRowHeightToFont();
    FViewModel->LabelsChanged();
}

void TDBVertGridEh::FitRowHeightToFont()
{
    const int line = std::max(fontMetrics().height(), QFontMetrics(FLabelColFont).height());
    verticalHeader()->setDefaultSectionSize(line + 6);
}

void TDBVertGridEh::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitRowHeightToFont();
}

void TDBVertGridEh::SetLabelColWidth(int width)
{
    FLabelColWidth = std::max(4, width);
    ApplyWidths();
}

void TDBVertGridEh::SetDataColWidth(int width)
{
    FDataColWidth = std::max(4, width);
    ApplyWidths();
}

void TDBVertGridEh::OptimizeLabelColWidth()
{
    const QFontMetrics fm(FLabelColFont);
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    int width = 4;
    for (const TFieldRowEh* r : FVisibleRows) width = std::max(width, fm.horizontalAdvance(r->Title().Caption()) + padding);
    SetLabelColWidth(width);
}

void TDBVertGridEh::OptimizeColsWidth(int maxWidth)
{
    OptimizeLabelColWidth();
    const QFontMetrics fm(font());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    int width = 4;
    for (const TFieldRowEh* r : FVisibleRows) width = std::max(width, fm.horizontalAdvance(CellText(r)) + padding);
    if (maxWidth > 0) width = std::min(width, maxWidth);
    SetDataColWidth(width);
}

QString TDBVertGridEh::CellText(const TFieldRowEh* row) const
{
    const int r = ModelRowOf(row);
    if (r < 0) return QString();
    return FViewModel->index(r, VertGridDataColumn).data(Qt::DisplayRole).toString();
}

void TDBVertGridEh::SetColor(const QColor& color)
{
    FColor = color;
    FViewModel->ValuesChanged();
}

void TDBVertGridEh::SetFlat(bool value)
{
    FFlat = value;
    ApplyGridFrame(this, FFlat, FCtl3D);
}

void TDBVertGridEh::SetCtl3D(bool value)
{
    FCtl3D = value;
    ApplyGridFrame(this, FFlat, FCtl3D);
}

TVertGridCellParamsEh TDBVertGridEh::CellParams(TFieldRowEh* row) const
{
    TVertGridCellParamsEh p;
    p.Row = row;
    p.Font = font();
    p.Background = FColor;
    if (OnGetCellParams) OnGetCellParams(const_cast<TDBVertGridEh*>(this), p);
    return p;
}

} // namespace grid

namespace grid {

void TDBVertGridEh::SetRowsSortedByCaption(bool value)
{
    if (value == FSortedByCaption) return;
    FSortedByCaption = value;
    RowsChanged();
}

} // namespace grid
