// The look features of the data grid's columns and rows: display formats of
// date and time values, image and colour columns, the row colour taken from a
// field, and the columns' layout kept in an ini file.

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/data/CalendarValue.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

namespace grid {

namespace {

// A stored colour value, or none for a null or non-number value.
bool StoredColor(const QVariant& v, QColor& color)
{
    // Null is ruled out before the conversion, since a null number can convert to 0 and would then
    // pass for a stored colour.
    if (v.isNull() || !v.isValid()) return false;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok) return false;
    color = vcl::ColorToQColor(vcl::TColor(n));
    return color.isValid();
}

QPixmap ColorSwatch(const QColor& color, int size)
{
    // The outline is drawn one pixel smaller than the pixmap because a one-pixel pen reaches one
    // pixel beyond the rectangle's width and height. With size 14 the rectangle is 13 by 13 and
    // its outline fills pixels 0 to 13.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(color);
    p.drawRect(0, 0, size - 1, size - 1);
    return pm;
}

} // namespace

// --- column settings ----------------------------------------------------------

void TColumnEh::SetDisplayFormat(const QString& format)
{
    // The format is kept in Delphi's notation and turned into Qt's each time LookCellData formats
    // a value. An empty format switches this formatting off.
    FDisplayFormat = format;
    Changed();
}

void TColumnEh::SetImageList(const vcl::TImageList* images)
{
    // A null list ends the image display. While a list is set it takes precedence over the colour
    // swatch in LookCellData.
    FImageList = images;
    Changed();
}

void TColumnEh::SetShowColorValue(bool value)
{
    FShowColorValue = value;
    Changed();
}

void TDBGridEh::SetRowColorFieldName(const QString& name)
{
    // A repaint is enough, because LookCellParams looks the colour up while cells are drawn and no
    // width or height depends on it. An empty name turns row colours off.
    FRowColorFieldName = name;
    viewport()->update();
}

// --- cells ------------------------------------------------------------------------

bool TDBGridEh::LookCellData(int row, TColumnEh* column, int role, QVariant& value) const
{
    // Lookup names come first but answer the display role alone. A column with both a lookup list
    // and an image list therefore shows the name as text and still gets its picture from the
    // decoration branch below.
    if (LookupCellData(row, column, role, value)) return true;
    const bool image = column->FImageList != nullptr;
    // Returning false means value was not set here. A column with no image list, swatch or display
    // format leaves at this point, before any dataset access.
    if (!image && !column->FShowColorValue && column->FDisplayFormat.isEmpty()) return false;
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::EditRole) return false;
    db::TDataSet* ds = DataSet();
    db::TField* field = column->Field();
    if (!ds || !field || row < 0 || row >= ds->ViewRowCount()) return false;
    if (image || column->FShowColorValue) {
        // The edit role is left unanswered so that an editor is not handed the blank value that
        // hides the text below.
        if (role == Qt::EditRole) return false;
        // Clearing the value first makes the display role return no text, so the stored number
        // does not appear beside the picture. It also covers unusable values: with 4 images, index
        // 3 gives the last one, while 4, -1, null or text gives an empty cell, still reported as
        // answered.
        value = QVariant();
        if (role == Qt::DecorationRole) {
            const QVariant v = ds->RowValue(row, field);
            if (image) {
                bool ok = false;
                const int i = v.toInt(&ok);
                if (ok && !v.isNull() && i >= 0 && i < column->FImageList->Count()) value = column->FImageList->Image(i);
            } else if (QColor c; StoredColor(v, c)) {
                // The swatch is sized from the grid's font, two pixels less than the text height,
                // so it follows a font change.
                value = ColorSwatch(c, fontMetrics().height() - 2);
            }
        }
        return true;
    }
    // A display format acts on date and time fields alone. On a number or text field it is ignored
    // and the function returns false.
    if (role != Qt::DisplayRole || !db::IsDateTimeType(field->DataType())) return false;
    const QVariant v = ds->RowValue(row, field);
    // A null date is answered with empty text here, before it can reach the calendar conversion.
    if (v.isNull()) {
        value = QString();
        return true;
    }
    // A QDate converted by Qt itself would become local time, which lacks some midnights.
    const QDateTime dt = db::TCalendarValue::FromVariant(v).ToDateTime();
    // A value that gives no valid date and time is shown as its plain text rather than as an empty
    // cell.
    value = dt.isValid() ? dt.toString(rtl::DelphiToQtDateFormat(column->FDisplayFormat)) : v.toString();
    return true;
}

void TDBGridEh::LookCellParams(TGridCellParamsEh& p) const
{
    // The row colour is applied first and the search highlight second, so a matching cell stays
    // visible in a coloured row. A missing field, a null or a value that is no colour leaves the
    // background as it was passed in.
    if (!FRowColorFieldName.isEmpty()) {
        db::TDataSet* ds = DataSet();
        db::TField* field = ds ? ds->FindField(FRowColorFieldName) : nullptr;
        if (field && p.Row >= 0 && p.Row < ds->ViewRowCount()) {
            if (QColor c; StoredColor(ds->RowValue(p.Row, field), c)) p.Background = c;
        }
    }
    if (FSearchPanel && p.Column && FSearchPanel->CellMatches(p.Row, p.Column))
        p.Background = palette().color(QPalette::Active, QPalette::ToolTipBase);
}

// --- layout persistence -------------------------------------------------------------

void TDBGridEh::SaveColumnsLayoutIni(rtl::TIniFile& ini, const QString& section) const
{
    // Emptying the section first drops entries of columns the grid no longer has. It also drops
    // the grouping entries, so a grid without a grouping object saves none and a later restore
    // leaves grouping alone.
    ini.EraseSection(section);
    for (const auto& c : FColumns.FItems) {
        // place, width, visible, sort marker, place in the sort order
        const QString v = QStringLiteral("%1,%2,%3,%4,%5")
                              .arg(c->Index())
                              .arg(c->Width())
                              .arg(c->Visible() ? 1 : 0)
                              .arg(int(c->Title().SortMarker()))
                              .arg(c->Title().SortIndex());
        // The field name is the key, so an entry finds its column again whatever the column order
        // is at restore time. The five numbers must keep their order, as RestoreColumnsLayoutIni
        // reads them by position.
        ini.WriteString(section, c->FieldName(), v);
    }
    if (FGrouping) {
        ini.WriteString(section, QStringLiteral("<GroupLevels>"), FGrouping->GroupLevelsOrder());
        ini.WriteBool(section, QStringLiteral("<GroupPanel>"), FGrouping->GroupPanelVisible());
    }
}

void TDBGridEh::RestoreColumnsLayoutIni(const rtl::TIniFile& ini, const QString& section)
{
    // Without a saved section the present layout stays untouched, including its sort and its
    // groups.
    if (!ini.SectionExists(section)) return;
    struct TSaved {
        TColumnEh* Column;
        int Place;
        int SortIndex;
        TSortMarkerEh Marker;
    };
    std::vector<TSaved> saved;
    for (const auto& c : FColumns.FItems) {
        // A column with no entry reads as an empty string, which splits into one part and is
        // skipped here. It keeps its width and visibility and is placed after the saved columns.
        const QStringList parts = ini.ReadString(section, c->FieldName(), QString()).split(u',');
        if (parts.size() != 5) continue;
        bool ok[5];
        int n[5];
        for (int i = 0; i < 5; ++i) n[i] = parts[i].trimmed().toInt(&ok[i]);
        if (!std::all_of(ok, ok + 5, [](bool b) { return b; })) continue;   // a damaged entry is left out
        // A width of zero or less is ignored and the current one stays. The fields are written
        // directly, and ColumnChanged is called once below, when order, markers and groups are all
        // in place.
        if (n[1] > 0) c->FWidth = n[1];
        c->FVisible = n[2] != 0;
        // Any number other than the two sort directions becomes no marker, so an unexpected value
        // cannot end up in the enum.
        const TSortMarkerEh marker = n[3] == int(smDownEh) ? smDownEh : n[3] == int(smUpEh) ? smUpEh : smNoneEh;
        // The plain pointer stays good through the sort below, which moves the owning pointers in
        // FItems and not the columns themselves.
        saved.push_back({c.get(), n[0], n[4], marker});
    }
    // Order: the named columns by their saved place, the others after them.
    std::stable_sort(FColumns.FItems.begin(), FColumns.FItems.end(), [&](const auto& a, const auto& b) {
        // Columns without a saved place get INT_MAX and, as the sort is stable, keep their present
        // order among themselves. With columns A, B, C and saved places A=2 and C=0, the result is
        // C, A, B.
        auto place = [&](const TColumnEh* c) {
            for (const TSaved& s : saved)
                if (s.Column == c) return s.Place;
            return INT_MAX;
        };
        return place(a.get()) < place(b.get());
    });
    // The old sort is replaced only if at least one entry was readable; otherwise the current
    // markers and FSortColumns stay. Old markers are removed before the list is cleared, because
    // the list is what tells which columns carry one.
    if (!saved.empty()) {
        for (TColumnEh* c : FSortColumns) c->FTitle.FSortMarker = smNoneEh;
        FSortColumns.clear();
        // FSortColumns is filled in the order of the saved sort index, so its first column is the
        // leading sort key. Columns without a marker are passed over, whatever index was saved for
        // them.
        std::stable_sort(saved.begin(), saved.end(), [](const TSaved& a, const TSaved& b) { return a.SortIndex < b.SortIndex; });
        for (const TSaved& s : saved)
            if (s.Marker != smNoneEh) {
                s.Column->FTitle.FSortMarker = s.Marker;
                FSortColumns.push_back(s.Column);
            }
    }
    // An absent entry and an empty one differ: absent leaves the grouping as it is, while empty
    // removes all its levels.
    if (ini.ValueExists(section, QStringLiteral("<GroupLevels>"))) {
        TGridDataGroupingEh& g = DataGrouping();
        g.ClearGroupLevels();
        for (const QString& level : ini.ReadString(section, QStringLiteral("<GroupLevels>"), QString()).split(u';', Qt::SkipEmptyParts)) {
            // The part before the first space is the field name. "CITY DESC" gives CITY in
            // descending order, and "CITY" alone gives CITY in ascending order.
            const QString name = level.section(u' ', 0, 0).trimmed();
            if (!name.isEmpty()) g.AddGroupLevel(name, level.trimmed().endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive));
        }
        g.SetGroupPanelVisible(ini.ReadBool(section, QStringLiteral("<GroupPanel>"), g.GroupPanelVisible()));
    }
    ColumnChanged();
    // The restored markers sort the rows as a click on them would.
    if (FSortLocal) {
        // This comes after the markers and FSortColumns are rebuilt, and only for an open dataset
        // that the grid sorts locally.
        if (db::TDataSet* ds = DataSet(); ds && ds->Active()) ds->SetIndexFieldNames(LocalSortOrder());
    }
    horizontalHeader()->viewport()->update();
}

} // namespace grid
