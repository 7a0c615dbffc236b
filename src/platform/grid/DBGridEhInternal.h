#pragma once
// What the units of the DB grid share (not for other units): its constants,
// the view model between the dataset model and the view, and its headers.

#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMouseEvent>
#include <QPainter>

#include "platform/data/DataSetModel.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/GridLookEh.h"

namespace grid {

namespace {

constexpr int kSortMarkerSpace = 14;     // room a title keeps for its sort marker
constexpr int kDefaultMaxChars = 40;     // default columns of long texts stop here
constexpr int kDblClickFitMaxWidth = 450; // a double-click on a title border fits up to this

inline bool IsBooleanField(const db::TField* field)
{
    return field && field->DataType() == db::ftBoolean;
}

} // namespace

// The grid's filter row (DBGridEh_FilterRow.cpp), deleted by the grid's destructor.
class TDBGridFilterRowEh;
void DeleteFilterRowEh(TDBGridFilterRowEh* row);

// --- view model ------------------------------------------------------------
// Sits between the dataset model and the view: column captions, check boxes,
// alignment, read-only columns and the cell look come from the grid's columns.

class TGridViewModelEh : public QIdentityProxyModel {
public:
    explicit TGridViewModelEh(TDBGridEh* grid) : QIdentityProxyModel(grid), FGrid(grid) {}

    // Columns without a field follow the dataset's columns (DBGridEh_CellPainter.cpp).
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    bool IsFieldlessColumn(int column) const;
    void SetFieldlessColumns(int count);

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
                if (!column->CheckedKey().isEmpty()) return v.toString() == column->CheckedKey() ? Qt::Checked : Qt::Unchecked;
                return v.isNull() ? Qt::Unchecked : (v.toBool() ? Qt::Checked : Qt::Unchecked);
            }
            return QVariant();
        case Qt::TextAlignmentRole:
            if (column) return int(column->Alignment() | Qt::AlignVCenter);
            break;
        case Qt::ToolTipRole:
            if (QVariant hint; column && FGrid->CellHint(index.row(), column, hint)) return hint;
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
        // A cell the grid does not let the user edit (read-only grid or column, no
        // editing option) is not written through the model either.
        if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
        if (role == Qt::CheckStateRole) {
            const bool checked = value.toInt() == Qt::Checked;
            TColumnEh* column = FGrid->ColumnOfModelColumn(index.column());
            if (column && !column->CheckedKey().isEmpty())
                return sourceModel()->setData(mapToSource(index), checked ? column->CheckedKey() : column->UncheckedKey(), Qt::EditRole);
            return sourceModel()->setData(mapToSource(index), checked, Qt::EditRole);
        }
        return QIdentityProxyModel::setData(index, value, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (IsFieldlessColumn(index.column())) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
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
            if (role == Qt::DisplayRole)
                return FGrid->OptionsEh() & dghShowRecNo ? QString::number(section + 1) : QString();
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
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
    int FFieldless = 0;
};

// --- headers ----------------------------------------------------------------
// Titles with sort markers (and their order when several columns sort), and the
// indicator column marking the current row. The title keeps the modifiers of
// the click so that Ctrl adds a column to the sort.

class TGridHeaderEh : public QHeaderView {
public:
    TGridHeaderEh(Qt::Orientation orientation, TDBGridEh* grid) : QHeaderView(orientation, grid), FGrid(grid) {}

    Qt::KeyboardModifiers ClickModifiers = Qt::NoModifier;

    // The indicator has a fixed width: measuring its row titles (done again after every
    // inserted row) would only cost text layout per row a log appends.
    QSize sizeHint() const override
    {
        if (orientation() == Qt::Vertical) return {minimumWidth(), defaultSectionSize()};
        return QHeaderView::sizeHint();
    }

protected:
    // A title's size follows from its text, font and the sort marker; the header measures its
    // titles again after every change of a section's size or place (each resize of the grid), so
    // the sizes are kept per title while those stay the same (DBGridEh_Columns.cpp).
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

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
                    // A fitted column never grows wider than a screenful of text; its values
                    // are measured on a bounded sample, whatever the number of rows.
                    column->SetWidth(std::min(column->ContentWidthOfRows(FGrid->SampleRows(TDBGridEh::FitSampleRows)),
                                              kDblClickFitMaxWidth));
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
    struct TTitleSize {
        QString Text;
        bool TextNull = true;
        QFont Font;
        bool Sorted = false;
        const QStyle* Style = nullptr;
        QSize Size;
    };
    mutable QHash<int, TTitleSize> FTitleSizes;   // by logical section
};

} // namespace grid
