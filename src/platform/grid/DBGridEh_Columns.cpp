// The DB grid's columns: titles, columns and the column list.

#include "platform/grid/CellTextWidthsEh.h"
#include "platform/grid/DBGridEhInternal.h"

#include <QFontMetrics>
#include <QHash>
#include <QStyleOptionButton>
#include <algorithm>

namespace grid {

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

void TColumnEh::SetCheckboxKeys(const QString& checked, const QString& unchecked)
{
    FCheckedKey = checked;
    FUncheckedKey = unchecked;
    SetCheckboxes(true);
}

int TColumnEh::ContentWidth(int maxRowCount) const
{
    db::TDataSet* ds = FGrid->DataSet();
    int rows = ds && ds->Active() ? ds->ViewRowCount() : 0;
    if (maxRowCount > 0) rows = std::min(rows, maxRowCount);
    std::vector<int> all(size_t(std::max(rows, 0)));
    for (int r = 0; r < rows; ++r) all[size_t(r)] = r;
    return ContentWidthOfRows(all);
}

int TColumnEh::ContentWidthOfRows(const std::vector<int>& rows) const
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
    // Widths measured ahead in this font are looked up instead of measured.
    const TCellTextWidthsEh* known = FGrid->KnownTextWidths();
    if (known && known->Font() != FGrid->font()) known = nullptr;
    const int count = ds->ViewRowCount();
    // A text met before is not measured again (a column of types or defaults repeats a few).
    QHash<QString, int> measured;
    for (const int r : rows) {
        if (r < 0 || r >= count) continue;
        const QString text = ds->RowText(r, field, true);
        if (measured.contains(text)) continue;   // its width is in already
        int w = known ? known->Width(text) : -1;
        if (w < 0) w = CellTextWidth(fm, text);
        measured.insert(text, w);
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

// --- titles' sizes -------------------------------------------------------------------------------

QSize TGridHeaderEh::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel* m = model();
    const Qt::Orientation o = orientation();
    if (o != Qt::Horizontal || !m) return QHeaderView::sectionSizeFromContents(logicalIndex);
    // What Qt's measure reads from the model; a size or picture given by the model is left to it.
    if (m->headerData(logicalIndex, o, Qt::SizeHintRole).isValid() || m->headerData(logicalIndex, o, Qt::DecorationRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QVariant fontRole = m->headerData(logicalIndex, o, Qt::FontRole);
    const QFont f = fontRole.isValid() && fontRole.userType() == QMetaType::QFont ? qvariant_cast<QFont>(fontRole) : font();
    const QString text = m->headerData(logicalIndex, o, Qt::DisplayRole).toString();
    const bool sorted = isSortIndicatorShown();
    const auto kept = FTitleSizes.constFind(logicalIndex);
    if (kept != FTitleSizes.cend() && kept->Text == text && kept->TextNull == text.isNull() && kept->Sorted == sorted
        && kept->Style == style() && kept->Font == f)
        return kept->Size;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    FTitleSizes.insert(logicalIndex, {text, text.isNull(), f, sorted, style(), size});
    return size;
}

void TGridHeaderEh::changeEvent(QEvent* e)
{
    // A new style, font, state or direction may measure a title otherwise.
    FTitleSizes.clear();
    QHeaderView::changeEvent(e);
}

bool TGridHeaderEh::event(QEvent* e)
{
    // Another screen may measure the same font otherwise.
    if (e->type() == QEvent::ScreenChangeInternal) FTitleSizes.clear();
    return QHeaderView::event(e);
}

} // namespace grid
