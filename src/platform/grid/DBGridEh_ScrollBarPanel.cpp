// The DB grid's horizontal scroll bar panel: the record's place and the selection's aggregate.

#include "platform/grid/DBGridEh_ScrollBarPanel.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <array>

#include "platform/data/RowValues.h"
#include "platform/grid/DBGridEh.h"

namespace grid {

namespace {

// The canonical decimal of value * 10^-scale.
QString ScaledText(__int128 value, int scale)
{
    const bool negative = value < 0;
    unsigned __int128 u = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1 : static_cast<unsigned __int128>(value);
    char digits[64];
    int n = 0;
    do {
        digits[n++] = char('0' + int(u % 10));
        u /= 10;
    } while (u != 0);
    while (n <= scale) digits[n++] = '0';
    QString text;
    text.reserve(n + 2);
    if (negative) text += u'-';
    for (int i = n - 1; i >= 0; --i) {
        text += QLatin1Char(digits[i]);
        if (i == scale && scale > 0) text += u'.';
    }
    QString canonical;
    db::Decimal::Normalize(text, canonical);
    return canonical;
}

// A plain decimal text of up to 18 digits ("-12.50") as mantissa and scale; false for any other.
bool ParseScaled(const unsigned char* text, qsizetype size, qint64& mantissa, int& scale)
{
    qsizetype i = 0;
    const bool negative = size > 0 && text[0] == '-';
    if (negative) ++i;
    qint64 m = 0;
    int digits = 0, s = -1;
    for (; i < size; ++i) {
        const unsigned char c = text[i];
        if (c == '.' && s < 0) {
            s = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 18) return false;
        m = m * 10 + (c - '0');
        if (s >= 0) ++s;
    }
    if (digits == 0) return false;
    mantissa = negative ? -m : m;
    scale = s < 0 ? 0 : s;
    return true;
}

} // namespace

TSelectionAggregateEh SelectionAggregate(const TDBGridEh* grid)
{
    TSelectionAggregateEh out;
    const TDBGridEhSelection& selection = grid->Selection();
    const db::TDataSet* ds = grid->DataSet();
    if (selection.IsEmpty() || !ds || !ds->Active()) return out;
    // The stored places of the selected fields; numbers summed per scale in 128 bits, exactly.
    struct TPlace { int Index; bool Numeric; const db::TField* Field; };
    std::vector<TPlace> places;
    int cellCount = 0;
    for (const TColumnEh* c : selection.Columns()) {
        const db::TField* f = c->Field();
        if (!f || f->Index() < 0) continue;
        places.push_back({f->Index(), db::IsNumericType(f->DataType()), f});
        cellCount = std::max(cellCount, f->Index() + 1);
    }
    if (places.empty()) return out;
    std::array<__int128, 128> sums{};
    std::array<bool, 128> used{};
    QString rest;   // numbers that are no scaled integer (long decimals, floating values)
    auto addText = [&](const QString& text) {
        QString canonical;
        if (db::Decimal::Normalize(text, canonical)) rest = rest.isEmpty() ? canonical : db::Decimal::Add(rest, canonical);
    };
    std::vector<db::TCellView> cells(static_cast<size_t>(cellCount));
    for (int row : selection.ViewRows()) {
        ds->RowCells(row, cells.data(), cellCount);
        for (const TPlace& p : places) {
            const db::TCellView& cell = cells[size_t(p.Index)];
            switch (cell.Form) {
            case db::TCellView::Null: case db::TCellView::NullText: continue;
            case db::TCellView::Latin1: case db::TCellView::Utf16:
                if (cell.Size == 0) continue;
                break;
            default: break;
            }
            ++out.Count;
            if (!p.Numeric) continue;
            ++out.Numbers;
            switch (cell.Form) {
            case db::TCellView::Integer: case db::TCellView::Boolean:
                sums[0] += cell.Int;
                used[0] = true;
                break;
            case db::TCellView::Decimal:
                sums[size_t(cell.Scale & 127)] += cell.Int;
                used[size_t(cell.Scale & 127)] = true;
                break;
            case db::TCellView::Double: addText(db::Decimal::FromDouble(cell.Real)); break;
            case db::TCellView::Latin1: {
                qint64 m = 0;
                int sc = 0;
                if (ParseScaled(cell.Data, cell.Size, m, sc) && sc < 128) {
                    sums[size_t(sc)] += m;
                    used[size_t(sc)] = true;
                    break;
                }
                addText(QString::fromLatin1(reinterpret_cast<const char*>(cell.Data), cell.Size));
                break;
            }
            default: addText(ds->RowValue(row, p.Field).toString()); break;
            }
        }
    }
    QString sum = rest.isEmpty() ? QStringLiteral("0") : rest;
    for (int scale = 0; scale < 128; ++scale)
        if (used[size_t(scale)] && sums[size_t(scale)] != 0) sum = db::Decimal::Add(sum, ScaledText(sums[size_t(scale)], scale));
    out.Sum = sum;
    return out;
}

TGridScrollBarPanelEh::TGridScrollBarPanelEh(TDBGridEh* grid) : QObject(grid), FGrid(grid), FLabel(new QLabel(grid))
{
    FLabel->setObjectName(QStringLiteral("ExtHorzScrollBarPanel"));
    FLabel->setContentsMargins(4, 0, 6, 0);
    FLabel->hide();
    QAbstractItemModel* model = grid->model();
    connect(model, &QAbstractItemModel::modelReset, this, [this] { Changed(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Changed(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Changed(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Changed(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { Changed(); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Changed(); });
}

void TGridScrollBarPanelEh::SetVisible(bool value)
{
    if (FVisible == value) return;
    FVisible = value;
    if (value) {
        FPolicyBefore = FGrid->horizontalScrollBarPolicy();
        FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        FGrid->addScrollBarWidget(FLabel, Qt::AlignLeft);
        FLabel->setText(ScrollBarPanelText(FGrid));
        FLabel->show();
    } else {
        FLabel->hide();
        FLabel->setParent(FGrid);
        FGrid->setHorizontalScrollBarPolicy(FPolicyBefore);
    }
}

QString ScrollBarPanelText(const TDBGridEh* grid)
{
    const db::TDataSet* ds = grid->DataSet();
    if (!ds || !ds->Active()) return QString();
    QString text = QStringLiteral("%1 / %2").arg(ds->CurrentRow() + 1).arg(ds->ViewRowCount());
    if (!grid->Selection().IsEmpty()) {
        const TSelectionAggregateEh a = SelectionAggregate(grid);
        text += QStringLiteral("   Count: %1").arg(a.Count);
        if (a.Numbers > 0) text += QStringLiteral("   Sum: ") + a.Sum;
    }
    return text;
}

void TGridScrollBarPanelEh::Changed()
{
    if (!FVisible || FQueued) return;
    FQueued = true;
    QTimer::singleShot(0, this, [this] {
        FQueued = false;
        if (FVisible) FLabel->setText(ScrollBarPanelText(FGrid));
    });
}

// --- the grid's side ------------------------------------------------------------------------

bool TDBGridEh::ExtHorzScrollBarVisible() const
{
    return FScrollBarPanel && FScrollBarPanel->Visible();
}

void TDBGridEh::SetExtHorzScrollBarVisible(bool value)
{
    if (!FScrollBarPanel) {
        if (!value) return;
        FScrollBarPanel = new TGridScrollBarPanelEh(this);
    }
    FScrollBarPanel->SetVisible(value);
}

QString TDBGridEh::ExtHorzScrollBarText() const
{
    return ScrollBarPanelText(this);
}

} // namespace grid
