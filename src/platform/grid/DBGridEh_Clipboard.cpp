// The grids' clipboard actions: copy, cut and paste of cells as tab-separated text (a paste
// takes the stored values of the grid's own data format when the clipboard holds it). Every
// change goes through the dataset's Edit / Append, field values and one Post per record, so a
// dataset that writes its records back (a result page's) writes pasted and cleared cells back
// the same way as typed ones.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>

#include <algorithm>

#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExportFormats.h"
#include "platform/grid/DBVertGridEh.h"

namespace grid {

namespace {

// The text export of the selection, telling which rows and columns it took.
class TClipboardTextEh : public TDBGridEhExportAsText {
public:
    explicit TClipboardTextEh(TDBGridEh* grid) : TDBGridEhExportAsText(grid) { WriteTitles = false; }
    using TDBGridEhExport::ExpCols;
    using TDBGridEhExport::Rows;
    void ToClipboard()
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        ExportToStream(&b, false);
        QApplication::clipboard()->setText(QString::fromUtf8(b.data()));
    }
};

// The selection written by an export format, without a title line.
QByteArray Exported(TDBGridEhExport&& format)
{
    format.WriteTitles = false;
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    format.ExportToStream(&b, false);
    return b.data();
}

bool CanChange(const TColumnEh* column)
{
    const db::TField* f = column ? column->Field() : nullptr;
    return f && !column->ReadOnly() && f->CanModify();
}

// The clipboard's rows of cells: the stored values of the grid's data format (typed), else the
// text's cells (a closing line break ends the last row, no empty row).
std::vector<QVariantList> ClipboardCells(bool& typed)
{
    std::vector<QVariantList> rows;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    typed = mime && mime->hasFormat(GridDataMimeType()) && ReadGridData(mime->data(GridDataMimeType()), rows);
    if (typed) return rows;
    QString text = QApplication::clipboard()->text();
    if (text.endsWith(u'\n')) text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    if (text.isEmpty()) return rows;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        QVariantList cells;
        for (QStringView cell : line.split(u'\t')) cells << cell.toString();
        rows.push_back(std::move(cells));
    }
    return rows;
}

void SetText(db::TField* field, const QString& text)
{
    if (text.isEmpty()) field->Clear();
    else field->SetAsString(text);
}

// A cell of the text format as typed; a value of the data format as it is stored (a text, or
// a value it carries as its text, as typed but an empty one kept).
void SetCell(db::TField* field, const QVariant& value, bool typed)
{
    if (!typed) SetText(field, value.toString());
    else if (value.isNull()) field->Clear();
    else if (value.metaType().id() == QMetaType::QString) field->SetAsString(value.toString());
    else field->SetValue(value);
}

} // namespace

bool TDBGridEh::CanEditCells() const
{
    const db::TDataSet* ds = DataSet();
    return !FReadOnly && (FOptions & dgEditing) && ds && ds->Active() && ds->CanModify();
}

void TDBGridEh::CopyToClipboard() { TClipboardTextEh(this).ToClipboard(); }

void CopyToClipboardFormats(TDBGridEh* grid)
{
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(Exported(TClipboardTextEh(grid))));
    data->setData(QStringLiteral("text/csv"), Exported(TDBGridEhExportAsCSV(grid)));
    data->setData(QStringLiteral("text/rtf"), Exported(TDBGridEhExportAsRTF(grid)));
    data->setData(GridDataMimeType(), Exported(TDBGridEhExportAsData(grid)));
    QApplication::clipboard()->setMimeData(data);
}

void TDBGridEh::CutToClipboard()
{
    TClipboardTextEh text(this);
    text.ToClipboard();
    if (!CanEditCells()) return;
    db::TDataSet* ds = DataSet();
    // Bookmarks: a cleared record may move in a sorted view.
    std::vector<db::TBookmark> records;
    records.reserve(text.Rows().size());
    for (int row : text.Rows()) records.push_back(ds->RowBookmark(row));
    std::vector<db::TField*> fields;
    for (TColumnEh* c : text.ExpCols())
        if (CanChange(c)) fields.push_back(c->Field());
    if (fields.empty()) return;
    for (const db::TBookmark& b : records) {
        ds->GotoBookmark(b);
        ds->Edit();
        for (db::TField* f : fields) f->Clear();
        ds->Post();
    }
}

void TDBGridEh::PasteFromClipboard()
{
    if (!CanEditCells()) return;
    bool typed = false;
    const std::vector<QVariantList> rows = ClipboardCells(typed);
    if (rows.empty()) return;
    db::TDataSet* ds = DataSet();
    std::vector<TColumnEh*> visible;
    QHeaderView* titles = horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        TColumnEh* c = ColumnOfModelColumn(logical);
        if (c && c->Visible() && !titles->isSectionHidden(logical)) visible.push_back(c);
    }
    // From the selection's first cell, else the current cell.
    int row = ds->CurrentRow();
    TColumnEh* first = SelectedColumn();
    if (!FSelection.IsEmpty()) {
        const std::vector<int> selRows = FSelection.ViewRows();
        const std::vector<TColumnEh*> selCols = FSelection.Columns();
        if (!selRows.empty()) row = selRows.front();
        if (!selCols.empty() && FSelection.SelectionType() != gstRecordBookmarks) first = selCols.front();
    } else if (const QModelIndex cur = currentIndex(); cur.isValid()) {
        row = cur.row();
    }
    if (row < 0) row = ds->ViewRowCount();
    const auto at = std::find(visible.begin(), visible.end(), first);
    const size_t col = at == visible.end() ? 0 : size_t(at - visible.begin());
    for (const QVariantList& cells : rows) {
        if (row >= ds->ViewRowCount()) {
            ds->Append();
        } else {
            ds->MoveToRow(row);
            ds->Edit();
        }
        for (qsizetype j = 0; j < cells.size() && col + size_t(j) < visible.size(); ++j)
            if (TColumnEh* c = visible[col + size_t(j)]; CanChange(c)) SetCell(c->Field(), cells[j], typed);
        ds->Post();
        ++row;
    }
}

bool TDBVertGridEh::CanEditCells() const
{
    const TFieldRowEh* r = SelectedRow();
    const db::TField* f = r ? r->Field() : nullptr;
    const db::TDataSet* ds = DataSet();
    return !FReadOnly && (FOptions & dgvhEditing) && f && !r->ReadOnly() && f->CanModify() && ds && ds->CanModify()
        && ds->CurrentRow() >= 0;
}

void TDBVertGridEh::CopyToClipboard()
{
    if (const TFieldRowEh* r = SelectedRow()) QApplication::clipboard()->setText(CellText(r));
}

void TDBVertGridEh::CutToClipboard()
{
    CopyToClipboard();
    if (!CanEditCells()) return;
    db::TDataSet* ds = DataSet();
    ds->Edit();
    SelectedRow()->Field()->Clear();
    ds->Post();
}

void TDBVertGridEh::PasteFromClipboard()
{
    if (!CanEditCells()) return;
    QString text = QApplication::clipboard()->text();
    if (text.endsWith(u'\n')) text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    db::TDataSet* ds = DataSet();
    ds->Edit();
    SetText(SelectedRow()->Field(), text);
    ds->Post();
}

} // namespace grid
