/*
 * Groups the grid's rows by the texts of chosen fields and shows each group's heading as a band
 * painted in the top of the group's first row, which is made taller for it; the model gets no
 * extra rows. Rebuild scans the dataset's rows in view order, records the groups and works out
 * each row's band count and whether its cells show. ApplyRowHeights turns that into row sizes,
 * while PaintBands and GroupAt read the same vectors to draw and hit-test. Changes of the levels,
 * of the expanded state and of the model all end in Rebuild. The second half holds the grid's own
 * methods that sort by the levels and make room for the panels above the titles.
 */
#include "platform/grid/DBGridEh_Grouping.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"

namespace grid {

namespace {
constexpr int kLevelIndent = 16;   // each deeper level's band starts this much further right
// Ends each level's text in a group key, so "ab" + "c" and "a" + "bc" stay different keys.
constexpr QChar kKeySeparator = QChar(0x1F);
} // namespace

TGridDataGroupingEh::TGridDataGroupingEh(TDBGridEh* grid) : QObject(grid), FGrid(grid), FPanel(new QWidget(grid))
{
    FPanel->setObjectName(QStringLiteral("GroupPanel"));
    FPanel->setAutoFillBackground(true);
    FPanel->setBackgroundRole(QPalette::Mid);
    auto* layout = new QHBoxLayout(FPanel);
    layout->setContentsMargins(4, 3, 4, 3);
    FPanelText = new QLabel(FPanel);
    FPanelText->setObjectName(QStringLiteral("GroupPanelLevels"));
    layout->addWidget(FPanelText);
    layout->addStretch();
    FPanel->hide();
    // The filter sees a press before the grid does, so a click on a band can be kept from
    // selecting or editing the row.
    grid->viewport()->installEventFilter(this);
    QAbstractItemModel* m = grid->model();
    // Any change of the rows may move group borders.
    connect(m, &QAbstractItemModel::modelReset, this, [this] { Rebuild(); });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { Rebuild(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { Rebuild(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { Rebuild(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { Rebuild(); });
}

TGridDataGroupingEh::~TGridDataGroupingEh() = default;

// An unchanged value returns early and so keeps the groups the user has toggled, which
// LevelsChanged would forget.
void TGridDataGroupingEh::SetActive(bool value)
{
    if (FActive == value) return;
    FActive = value;
    LevelsChanged();
}

// The new level becomes the innermost one. The name is not checked here; Rebuild copes with a
// field it cannot find.
void TGridDataGroupingEh::AddGroupLevel(const QString& fieldName, bool descending)
{
    FLevels.push_back({fieldName, descending});
    LevelsChanged();
}

void TGridDataGroupingEh::ClearGroupLevels()
{
    FLevels.clear();
    LevelsChanged();
}

void TGridDataGroupingEh::SetGroupPanelVisible(bool value)
{
    FPanelVisible = value;
    FPanel->setVisible(value);
    // The text comes before updateGeometries, because the panel's size hint decides how much room
    // is made.
    UpdatePanel();
    FGrid->updateGeometries();
}

int TGridDataGroupingEh::GroupPanelHeight() const
{
    return FPanelVisible ? FPanel->sizeHint().height() : 0;
}

void TGridDataGroupingEh::SetDefaultStateExpanded(bool value)
{
    FDefaultExpanded = value;
    // FToggled holds exceptions to the default, so keeping it across a change of the default would
    // turn each of them round.
    FToggled.clear();
    Rebuild();
}

QString TGridDataGroupingEh::GroupLevelsOrder() const
{
    QStringList parts;
    for (const TGridGroupLevelEh& l : FLevels) parts << (l.Descending ? l.FieldName + QStringLiteral(" DESC") : l.FieldName);
    return parts.join(u';');
}

void TGridDataGroupingEh::LevelsChanged()
{
    // A key holds one text per level, so keys of the old levels would not fit the new ones.
    FToggled.clear();
    UpdatePanel();
    // Rows of a group must lie together: a grid that sorts itself sorts by the levels first.
    if (FGrid->SortLocal()) {
        if (db::TDataSet* ds = FGrid->DataSet(); ds && ds->Active()) ds->SetIndexFieldNames(FGrid->LocalSortOrder());
    }
    Rebuild();
}

void TGridDataGroupingEh::UpdatePanel()
{
    QStringList names;
    for (const TGridGroupLevelEh& l : FLevels) {
        const TColumnEh* c = FGrid->FindFieldColumn(l.FieldName);
        names << (c ? c->Title().Caption() : l.FieldName);
    }
    FPanelText->setText(names.join(QStringLiteral(" > ")));
}

// FToggled lists the groups whose state differs from the default: with the default expanded, a key
// in the set is collapsed and any other is expanded.
bool TGridDataGroupingEh::Collapsed(const QString& key) const
{
    return FToggled.count(key) ? FDefaultExpanded : !FDefaultExpanded;
}

// Tests only the groups around g, not g itself. For a level 1 key made of "A" and "B", each
// followed by the separator, the single pass finds the separator at 1 and tests the first two
// characters, the key of group "A". A level 0 group has no outer group and gives false.
bool TGridDataGroupingEh::OuterCollapsed(const TGroup& g) const
{
    // The key of an outer group is a prefix of the key, cut after a separator.
    int end = -1;
    for (int l = 0; l < g.Level; ++l) {
        end = g.Key.indexOf(kKeySeparator, end + 1);
        if (Collapsed(g.Key.left(end + 1))) return true;
    }
    return false;
}

bool TGridDataGroupingEh::GroupExpanded(int groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= int(FGroups.size())) return false;
    return !Collapsed(FGroups[size_t(groupIndex)].Key);
}

void TGridDataGroupingEh::SetGroupExpanded(int groupIndex, bool expanded)
{
    if (groupIndex < 0 || groupIndex >= int(FGroups.size()) || GroupExpanded(groupIndex) == expanded) return;
    // Refers into FGroups, which Rebuild clears, so it must not be used after that call.
    const QString& key = FGroups[size_t(groupIndex)].Key;
    if (FToggled.count(key)) FToggled.erase(key);
    else FToggled.insert(key);
    Rebuild();
}

// Changes the default instead of each group, so groups that arrive with later data follow it too.
void TGridDataGroupingEh::ExpandAll()
{
    FDefaultExpanded = true;
    FToggled.clear();
    Rebuild();
}

void TGridDataGroupingEh::CollapseAll()
{
    FDefaultExpanded = false;
    FToggled.clear();
    Rebuild();
}

int TGridDataGroupingEh::BandHeight() const
{
    return FGrid->verticalHeader()->defaultSectionSize();
}

int TGridDataGroupingEh::BandsHeight(int row) const
{
    if (row < 0 || row >= int(FRowBands.size())) return 0;
    return FRowBands[size_t(row)] * BandHeight();
}

// Only neighbouring rows are compared, so equal values that lie apart form separate groups; these
// share a key and therefore expand and collapse together.
void TGridDataGroupingEh::Rebuild()
{
    // With grouping off or the dataset closed the vectors stay empty, and an empty FRowBands tells
    // the other methods that there are no bands.
    FGroups.clear();
    FRowFirstGroup.clear();
    FRowBands.clear();
    FRowContent.clear();
    db::TDataSet* ds = FGrid->DataSet();
    if (IsGroupingWorks() && ds && ds->Active()) {
        std::vector<db::TField*> fields;
        std::vector<QString> captions;
        for (const TGridGroupLevelEh& l : FLevels) {
            // A field that is not found stays null and reads as an empty text, so its level makes
            // one group within each outer group.
            fields.push_back(ds->FindField(l.FieldName));
            const TColumnEh* c = FGrid->FindFieldColumn(l.FieldName);
            captions.push_back(c ? c->Title().Caption() : fields.back() ? fields.back()->DisplayLabel() : l.FieldName);
        }
        const int rows = ds->ViewRowCount();
        const size_t levels = fields.size();
        FRowFirstGroup.assign(size_t(rows), -1);
        FRowBands.assign(size_t(rows), 0);
        FRowContent.assign(size_t(rows), 1);
        std::vector<QString> prev(levels), cur(levels);
        std::vector<int> open(levels, -1);   // the group of each level the row is in
        for (int r = 0; r < rows; ++r) {
            // The outermost level whose text differs from the row before; levels means none does.
            // For rows (A,x), (A,y), (B,y) it is 0, 1, 0: the last row opens a new inner group
            // too, although y is unchanged.
            size_t firstChanged = levels;
            for (size_t l = 0; l < levels; ++l) {
                cur[l] = fields[l] ? ds->RowText(r, fields[l], true) : QString();
                if (firstChanged == levels && (r == 0 || cur[l] != prev[l])) firstChanged = l;
            }
            QString key;
            for (size_t l = 0; l < levels; ++l) {
                // The key grows through unchanged levels as well, since an inner key must start
                // with its outer groups' keys.
                key += cur[l] + kKeySeparator;
                if (l < firstChanged) continue;
                TGroup g;
                g.Level = int(l);
                g.FirstRow = r;
                g.Key = key;
                g.Text = captions[l] + QStringLiteral(": ") + cur[l];
                open[l] = int(FGroups.size());
                // Only the row's outermost new group is noted; the others that start on this row
                // follow it directly in FGroups.
                if (FRowFirstGroup[size_t(r)] < 0) FRowFirstGroup[size_t(r)] = open[l];
                FGroups.push_back(g);
            }
            // Row 0 opens a group at every level, so open[l] is a valid index here.
            for (size_t l = 0; l < levels; ++l) ++FGroups[size_t(open[l])].RowCount;
            std::swap(prev, cur);
        }
        // What shows: a band while no outer group is collapsed, a row's cells
        // while no group holding it is.
        for (const TGroup& g : FGroups) {
            // Skipping is enough for the cells too: the collapsed outer group clears FRowContent
            // for all its rows, these included.
            if (OuterCollapsed(g)) continue;
            ++FRowBands[size_t(g.FirstRow)];
            if (Collapsed(g.Key))
                for (int r = g.FirstRow; r < g.FirstRow + g.RowCount; ++r) FRowContent[size_t(r)] = 0;
        }
    }
    ApplyRowHeights();
    // Captions or group texts may change while the heights stay the same, so the repaint is asked
    // for explicitly.
    FGrid->viewport()->update();
}

void TGridDataGroupingEh::ApplyRowHeights()
{
    QHeaderView* vh = FGrid->verticalHeader();
    const int base = vh->defaultSectionSize();
    const int rows = FGrid->model() ? FGrid->model()->rowCount() : 0;
    if (FRowBands.empty()) {
        // Heights are reset only if grouping had set them, so a grid that was never grouped keeps
        // its own row sizes.
        if (!FHeightsSet) return;
        for (int r = 0; r < rows; ++r) {
            FGrid->setRowHidden(r, false);
            vh->resizeSection(r, base);
        }
        FHeightsSet = false;
        return;
    }
    FHeightsSet = true;
    // The bands were counted from the dataset's rows and the sections belong to the model, so only
    // rows known to both are touched.
    const int n = std::min(rows, int(FRowBands.size()));
    for (int r = 0; r < n; ++r) {
        // With a base of 20, a first row with two bands and its cells is 60 high, the first row of
        // a collapsed outermost group is 20, and that group's other rows get 0 and are hidden.
        const int h = FRowBands[size_t(r)] * base + (FRowContent[size_t(r)] ? base : 0);
        // Showing the row comes before sizing it, because a hidden section reports size 0.
        FGrid->setRowHidden(r, h == 0);
        if (h > 0 && vh->sectionSize(r) != h) vh->resizeSection(r, h);
    }
}

int TGridDataGroupingEh::GroupAt(const QPoint& pos) const
{
    const int row = FGrid->rowAt(pos.y());
    if (row < 0 || row >= int(FRowBands.size()) || FRowBands[size_t(row)] == 0) return -1;
    // With the row's top at 100 and bands of 20, y = 125 gives band 1, the second; a result past
    // the last band means the point is on the cells.
    const int band = (pos.y() - FGrid->rowViewportPosition(row)) / BandHeight();
    if (band >= FRowBands[size_t(row)]) return -1;
    // The bands of a row are its visible groups in order.
    int seen = 0;
    for (int g = FRowFirstGroup[size_t(row)]; g < int(FGroups.size()) && FGroups[size_t(g)].FirstRow == row; ++g) {
        if (OuterCollapsed(FGroups[size_t(g)])) continue;
        if (seen++ == band) return g;
    }
    return -1;
}

void TGridDataGroupingEh::PaintBands(QPainter& p) const
{
    if (FRowBands.empty()) return;
    QWidget* vp = FGrid->viewport();
    const int h = BandHeight();
    int first = FGrid->rowAt(0);
    int last = FGrid->rowAt(vp->height() - 1);
    if (first < 0) return;
    // rowAt gives -1 when the rows end above the bottom edge; the loop then runs to the last row.
    if (last < 0) last = int(FRowBands.size()) - 1;
    const QPalette pal = FGrid->palette();
    for (int r = first; r <= last && r < int(FRowBands.size()); ++r) {
        if (FRowBands[size_t(r)] == 0) continue;
        const int top = FGrid->rowViewportPosition(r);
        for (int b = 0; b < FRowBands[size_t(r)]; ++b) {
            // Asking GroupAt, as the mouse handling does, keeps the band drawn and the band
            // clicked the same.
            const int g = GroupAt(QPoint(0, top + b * h));
            if (g < 0) continue;
            const TGroup& grp = FGroups[size_t(g)];
            const QRect band(0, top + b * h, vp->width(), h);
            p.fillRect(band, pal.color(QPalette::Button));
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(band.bottomLeft(), band.bottomRight());
            const int x = 4 + grp.Level * kLevelIndent;
            const QRect box(x, band.top() + (h - 9) / 2, 9, 9);
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawRect(box);
            p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
            // The upright stroke turns the minus into a plus for a collapsed group.
            if (!GroupExpanded(g)) p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
            QFont f = FGrid->font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(box.right() + 6, band.top(), band.width(), h), Qt::AlignLeft | Qt::AlignVCenter, grp.Text);
        }
    }
}

bool TGridDataGroupingEh::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool dblClick = event->type() == QEvent::MouseButtonDblClick;
    if (watched == FGrid->viewport() && (press || dblClick) && !FRowBands.empty()) {
        const int g = GroupAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (g >= 0) {
            // A double-click on a band is no double-click on the row below it.
            if (press) SetGroupExpanded(g, !GroupExpanded(g));
            // Consumes the event, so the grid neither moves to the row nor edits it. Only the
            // press toggles: the second click of a double-click arrives as a double-click event
            // and changes nothing.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- the grid's side ------------------------------------------------------------------

TGridDataGroupingEh& TDBGridEh::DataGrouping()
{
    // Made on first use, so the grid's other methods test the pointer first. The grid is also its
    // QObject parent, but the member is destroyed before the base class deletes children, so it is
    // freed once.
    if (!FGrouping) FGrouping = std::make_unique<TGridDataGroupingEh>(this);
    return *FGrouping;
}

// The levels come first, then the title-marked columns that are not levels. With the level City
// and the marks "Name;City DESC" the result is "City;Name": the level's direction wins. Names are
// compared without regard to case.
QString TDBGridEh::LocalSortOrder() const
{
    QStringList parts;
    QStringList grouped;
    if (FGrouping && FGrouping->IsGroupingWorks()) {
        for (const TGridGroupLevelEh& l : FGrouping->GroupLevels()) {
            parts << (l.Descending ? l.FieldName + QStringLiteral(" DESC") : l.FieldName);
            grouped << l.FieldName.toUpper();
        }
    }
    for (const QString& part : SortMarkedColumnsOrder().split(u';', Qt::SkipEmptyParts))
        if (!grouped.contains(part.section(u' ', 0, 0).toUpper())) parts << part;
    return parts.join(u';');
}

int TDBGridEh::GroupBandsHeight(int row) const
{
    return FGrouping ? FGrouping->BandsHeight(row) : 0;
}

int TDBGridEh::TopPanelsHeight() const
{
    return (FSearchPanel ? FSearchPanel->PanelHeight() : 0) + (FGrouping ? FGrouping->GroupPanelHeight() : 0);
}

void TDBGridEh::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The rows' positions are laid out by now, so this is a lookup.
    FLastRowInSight = rowAt(viewport()->height() - 1);
    if (FGrouping) {
        QPainter p(viewport());
        FGrouping->PaintBands(p);
    }
}

void TDBGridEh::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (FGeometriesPending) {
        FGeometriesPending = false;
        updateGeometries();
    }
}

void TDBGridEh::updateGeometries()
{
    // While the grid is hidden or FApplying is set, the layout is only marked as pending;
    // showEvent catches up on it.
    if (FApplying || (!isVisible() && !isWindow())) {
        FGeometriesPending = true;
        return;
    }
    // The base class sets the margins for the headers alone, so it must run before the top margin
    // is widened below.
    QTableView::updateGeometries();
    const int top = TopPanelsHeight();
    const int filterRow = FilterRowHeight();
    if (top == 0 && filterRow == 0) {
        PlaceFilterRow();
        return;
    }
    // The panels take a strip above the titles, the filter row one below them
    // (set absolutely: this runs again from inside the margin change).
    QHeaderView* hh = horizontalHeader();
    const int hhHeight = hh->isHidden() ? 0 : std::max(hh->minimumHeight(), hh->sizeHint().height());
    const QMargins m = viewportMargins();
    // Titles of 22, panels of 30 and a filter row of 24 give a top margin of 76. Setting it only
    // when it differs ends the repeated run.
    if (m.top() != hhHeight + top + filterRow) setViewportMargins(m.left(), hhHeight + top + filterRow, m.right(), m.bottom());
    // Read after the margin change, which moves the viewport; the titles are placed upwards from
    // its top edge.
    const QRect vg = viewport()->geometry();
    hh->setGeometry(vg.left(), vg.top() - filterRow - hhHeight, vg.width(), hhHeight);
    QHeaderView* vh = verticalHeader();
    vh->setGeometry(vh->x(), vg.top(), vh->width(), vg.height());
    const int fw = frameWidth();
    // The panels stack from the frame downwards, the search panel first and the group panel under
    // it.
    int y = fw;
    const int w = width() - 2 * fw;
    if (FSearchPanel && FSearchPanel->Visible()) {
        FSearchPanel->Panel()->setGeometry(fw, y, w, FSearchPanel->PanelHeight());
        y += FSearchPanel->PanelHeight();
    }
    if (FGrouping && FGrouping->GroupPanelVisible()) FGrouping->GroupPanel()->setGeometry(fw, y, w, FGrouping->GroupPanelHeight());
    PlaceFilterRow();
}

} // namespace grid
