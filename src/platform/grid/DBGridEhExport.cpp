/*
 * Writes a grid's cells out to a file or any other device, with CSV as the format given here.
 * ExportToStream picks the rows and columns, then calls WritePrefix, WriteRecord once for each row
 * and WriteSuffix; FRow carries the current row to the code that reads cells. Text from the format
 * gathers in FBytes, encoded as UTF-16 or UTF-8 by bUnicode, and goes to the device in blocks. The
 * CSV format sorts its columns in WritePrefix into those it can write straight from the dataset's
 * stored values and those that need CellText, and WriteRecord relies on that table.
 */
#include "platform/grid/DBGridEhExport.h"

#include <QHeaderView>
#include <QIODevice>
#include <QFileDevice>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <typeinfo>

#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/TextEncoding.h"

namespace grid {

namespace {
// The buffer is reserved at twice this size, so a piece of up to 64 KB that starts just below the
// mark still fits without a reallocation.
constexpr qsizetype FlushAt = 64 * 1024;
}

db::TDataSet* TDBGridEhExport::DataSet() const { return FDBGridEh ? FDBGridEh->DataSet() : nullptr; }

db::TField* TDBGridEhExport::FieldOf(const TColumnEh* column) const { return column ? column->Field() : nullptr; }

void TDBGridEhExport::Write(QStringView text)
{
    const qsizetype at = FBytes.size();
    if (bUnicode) {
        // Little-endian is what the files are, whatever the machine's order.
        FBytes.resize(at + text.size() * 2);
        char* out = FBytes.data() + at;
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(out, text.data(), size_t(text.size()) * 2);
        } else {
            for (QChar c : text) {
                *out++ = char(c.unicode() & 0xFF);
                *out++ = char(c.unicode() >> 8);
            }
        }
    } else {
        // requiredSpace is a worst-case figure, so the buffer is first grown to it and then cut
        // back to where the encoder stopped. The encoder keeps state between calls, which lets a
        // surrogate pair split over two writes come out whole.
        FBytes.resize(at + FUtf8.requiredSpace(text.size()));
        const char* end = FUtf8.appendToBuffer(FBytes.data() + at, text);
        FBytes.resize(end - FBytes.constData());
    }
    if (FBytes.size() >= FlushAt) Flush();
}

void TDBGridEhExport::WriteLatin1(const char* text, qsizetype size)
{
    const qsizetype at = FBytes.size();
    // Two bytes for each character is the most either encoding needs: UTF-16 takes exactly two,
    // UTF-8 one below 0x80 and two from there to 0xFF. The surplus is cut off at the end.
    FBytes.resize(at + size * 2);
    char* out = FBytes.data() + at;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    qsizetype i = 0;
    if (bUnicode) {
        for (; i < size; ++i) {
            *out++ = char(in[i]);
            *out++ = 0;
        }
    } else {
        while (i < size && in[i] < 0x80) ++i;
        // The leading ASCII run is the same in UTF-8 and is copied in one go; the loop below
        // carries on from the first byte of 0x80 or more. There 0xE9 becomes 0xC3 0xA9: 0xC0 | 3,
        // then 0x80 | 0x29.
        std::memcpy(out, in, size_t(i));
        out += i;
        for (; i < size; ++i) {
            if (in[i] < 0x80) {
                *out++ = char(in[i]);
            } else {
                *out++ = char(0xC0 | (in[i] >> 6));
                *out++ = char(0x80 | (in[i] & 0x3F));
            }
        }
    }
    FBytes.resize(out - FBytes.constData());
    if (FBytes.size() >= FlushAt) Flush();
}

void TDBGridEhExport::WriteBytes(const char* data, qsizetype size)
{
    // These bytes bypass the encoding, so the caller must pass them in the form the output needs.
    FBytes.append(data, size);
    if (FBytes.size() >= FlushAt) Flush();
}

void TDBGridEhExport::Flush()
{
    if (FBytes.isEmpty() || !FStream) return;
    // A short write (a disk filling up) is no success: WriteAll tries the rest and names the reason.
    const auto* file = qobject_cast<const QFileDevice*>(FStream);
    rtl::WriteAll(*FStream, FBytes, file ? file->fileName() : QString());
    FBytes.resize(0);   // the room stays for the next block
}

QString TDBGridEhExport::CellText(const TColumnEh* column) const
{
    db::TDataSet* ds = DataSet();
    db::TField* f = FieldOf(column);
    if (!ds || !f) return QString();
    // The dataset's own text unless the column shows the value its own way.
    if (column->DisplayFormat().isEmpty() && !column->ImageList() && !column->ShowColorValue()
        && column->LookupKeys().isEmpty())
        return ds->RowText(FRow, f, true);
    // Going through the model gives the text as the grid displays it, for columns with their own
    // format, images, colour values or lookup.
    const int modelColumn = FDBGridEh->ModelColumnOf(column);
    return FDBGridEh->model()->index(FRow, modelColumn).data(Qt::DisplayRole).toString();
}

QVariant TDBGridEhExport::CellValue(const TColumnEh* column) const
{
    db::TDataSet* ds = DataSet();
    db::TField* f = FieldOf(column);
    if (!ds || !f) return QVariant();
    return ds->RowValue(FRow, f);
}

void TDBGridEhExport::CollectRowsAndColumns(bool exportAll)
{
    FRows.clear();
    FExpCols.clear();
    db::TDataSet* ds = DataSet();
    // DataSet() is also null when there is no grid, so this test guards the uses of FDBGridEh
    // below.
    if (!ds || !ds->Active()) return;
    std::vector<TColumnEh*> visible;
    QHeaderView* titles = FDBGridEh->horizontalHeader();
    // Walking the header by visual position keeps the columns in their on-screen order, even after
    // the user has moved some.
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        TColumnEh* c = FDBGridEh->ColumnOfModelColumn(logical);
        if (c && c->Visible() && !titles->isSectionHidden(logical)) visible.push_back(c);
    }
    // No rows: the columns alone, for a format that writes them.
    if (exportAll || ds->ViewRowCount() == 0) {
        FExpCols = visible;
        // Rows are view row numbers, so a full export is simply 0 to ViewRowCount() - 1.
        FRows.resize(size_t(ds->ViewRowCount()));
        for (size_t i = 0; i < FRows.size(); ++i) FRows[i] = int(i);
        return;
    }
    // The grid's selection of any kind: rows, a rectangle, columns or all.
    const TDBGridEhSelection& sel = FDBGridEh->Selection();
    if (!sel.IsEmpty()) {
        FRows = sel.ViewRows();
        FExpCols = sel.Columns();
    } else if (const QModelIndex cur = FDBGridEh->currentIndex(); cur.isValid()) {
        // Without a selection the export is a single cell: the current one, or else the dataset's
        // current row in the first visible column.
        FRows.push_back(cur.row());
        if (TColumnEh* c = FDBGridEh->ColumnOfModelColumn(cur.column())) FExpCols.push_back(c);
    } else if (ds->CurrentRow() >= 0) {
        FRows.push_back(ds->CurrentRow());
        if (!visible.empty()) FExpCols.push_back(visible.front());
    }
    // Rows go out in view order and once each: 7, 2, 7 becomes 2, 7.
    std::sort(FRows.begin(), FRows.end());
    FRows.erase(std::unique(FRows.begin(), FRows.end()), FRows.end());
}

void TDBGridEhExport::ExportToStream(QIODevice* stream, bool exportAll)
{
    FStream = stream;
    FBytes.resize(0);
    FBytes.reserve(2 * FlushAt);
    // Half a surrogate pair left over from an earlier export must not run into this one.
    FUtf8.resetState();
    CollectRowsAndColumns(exportAll);
    // With no rows, the export goes on only if there are columns and the format says it writes
    // them alone; otherwise the device receives nothing.
    if (FRows.empty() && (FExpCols.empty() || !WritesNoRows())) return;
    WritePrefix();
    for (int row : FRows) {
        FRow = row;
        WriteRecord();
    }
    WriteSuffix();
    Flush();
}

void TDBGridEhExport::ExportToFile(const QString& fileName, bool exportAll)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so an exception
    // during the export leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    // The byte order mark goes straight to the file, ahead of anything buffered. UTF-8 output gets
    // none.
    if (bUnicode) file.write("\xFF\xFE", 2);
    ExportToStream(&file, exportAll);
    rtl::CommitSaveFile(file, fileName);
}

QStringList ExportTitles(const std::vector<TColumnEh*>& columns)
{
    QStringList titles;
    titles.reserve(qsizetype(columns.size()));
    for (TColumnEh* c : columns) titles << c->Title().Caption();
    return titles;
}

// ---- CSV

TCsvSettings& CsvSettings()
{
    // One instance serves the whole program. WritePrefix takes a copy, so a change made here
    // applies from the next export on.
    static TCsvSettings settings;
    return settings;
}

bool CsvNeedsQuotes(QStringView value, QStringView separator, QChar quote)
{
    for (QChar c : value)
        if (c == quote || c == u'\r' || c == u'\n') return true;
    // With the separator ';' the value a;b needs quotes and a,b does not. An empty separator asks
    // for none.
    if (separator.size() == 1) return value.contains(separator[0]);
    return !separator.isEmpty() && value.contains(separator);
}

void TDBGridEhExportAsCSV::WriteField(QStringView v, bool first)
{
    if (!first) Write(QStringView(&FSettings.Separator, 1));
    const QChar quote = FSettings.Quote.isNull() ? QChar(u'"') : FSettings.Quote;
    if (!CsvNeedsQuotes(v, QStringView(&FSettings.Separator, 1), quote)) {
        Write(v);
        return;
    }
    PutCsvQuoted(v, quote, [this](QStringView piece) { Write(piece); });
}

void TDBGridEhExportAsCSV::WriteLatin1Field(const char* text, qsizetype size, bool first)
{
    const QChar quote = FSettings.Quote.isNull() ? QChar(u'"') : FSettings.Quote;
    for (qsizetype i = 0; i < size; ++i) {
        // Going through unsigned char makes byte 0xE9 compare as U+00E9 rather than as a negative
        // number.
        const auto c = char16_t(static_cast<unsigned char>(text[i]));
        if (c == FSettings.Separator || c == quote || c == u'\r' || c == u'\n') {
            // WriteField puts out the separator itself, so this hand-over has to come before the
            // separator is written below.
            WriteField(QString::fromLatin1(text, size), first);   // a value to quote: rare
            return;
        }
    }
    if (!first) Write(QStringView(&FSettings.Separator, 1));
    WriteLatin1(text, size);
}

// Returns false only before anything has been written, so the caller can still write the whole
// field, separator included, another way. Keep that order when adding a form.
bool TDBGridEhExportAsCSV::WriteStored(const TStoredColumn& column, const db::TCellView& cell, bool first)
{
    using db::TCellView;
    using db::TValueKind;
    switch (cell.Form) {
    case TCellView::Null:
        WriteField(QStringView(), first);
        return true;
    case TCellView::NullText:
        if (column.Kind != TValueKind::Text) return false;
        WriteField(QStringView(), first);
        return true;
    case TCellView::Latin1: {
        const auto* text = reinterpret_cast<const char*>(cell.Data);
        if (column.Kind == TValueKind::Text) {
            WriteLatin1Field(text, cell.Size, first);
            return true;
        }
        // A decimal of more digits than a scaled integer holds is kept as its text.
        if (column.Kind != TValueKind::Decimal || cell.Size > db::kDecimalChars || FDecimalSeparator.unicode() > 0xFF)
            return false;
        char number[db::kDecimalChars];
        std::memcpy(number, text, size_t(cell.Size));
        // The replaced separator can itself call for quotes: with ',' as both decimal and field
        // separator, 1.5 is written as "1,5".
        std::replace(number, number + cell.Size, '.', char(FDecimalSeparator.unicode()));
        WriteLatin1Field(number, cell.Size, first);
        return true;
    }
    case TCellView::Utf16: {
        // Longer text does not fit the stack buffer and is left to CellText.
        constexpr qsizetype kLetters = 1024;
        if (column.Kind != TValueKind::Text || cell.Size > kLetters) return false;
        char16_t text[kLetters];
        std::memcpy(text, cell.Data, size_t(cell.Size) * 2);   // the stored letters are not aligned
        WriteField(QStringView(text, cell.Size), first);
        return true;
    }
    case TCellView::Integer: {
        if (column.Kind != TValueKind::Integer && column.Kind != TValueKind::LargeInt && column.Kind != TValueKind::Decimal)
            return false;
        // A 64-bit integer takes at most 20 characters, sign included.
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, cell.Int);
        WriteLatin1Field(digits, r.ptr - digits, first);
        return true;
    }
    case TCellView::Decimal: {
        if (column.Kind != TValueKind::Decimal && column.Kind != TValueKind::Text) return false;
        if (column.Kind == TValueKind::Decimal && FDecimalSeparator.unicode() > 0xFF) return false;
        char number[db::kDecimalChars];
        const int n = db::DecimalChars(cell.Int, cell.Scale, number);
        // A text column shows the canonical text, a number column the regional separator.
        if (column.Kind == TValueKind::Decimal) std::replace(number, number + n, '.', char(FDecimalSeparator.unicode()));
        WriteLatin1Field(number, n, first);
        return true;
    }
    case TCellView::Double: {
        if (column.Kind != TValueKind::Float || FDecimalSeparator.unicode() > 0x7F) return false;
        char number[rtl::kFloatChars];
        const int n = rtl::FloatChars(cell.Real, char(FDecimalSeparator.unicode()), number);
        if (n < 0) return false;
        WriteLatin1Field(number, n, first);
        return true;
    }
    case TCellView::Calendar: {
        if (column.Kind != TValueKind::DateTime || !cell.PlainDate) return false;
        int y = 0, m = 0, d = 0;
        QDate::fromJulianDay(cell.Day).getDate(&y, &m, &d);
        // Room for a date, a space and a time.
        char16_t text[2 * rtl::TDateTimePattern::kMaxChars + 1];
        int n = FDate.Write(y, m, d, text);
        if (n < 0) return false;
        if (!column.DateOnly && cell.Second != 0) {   // the time is left out at midnight
            const int s = int(cell.Second);
            text[n++] = u' ';
            // Seconds since midnight are split up: 45296 gives 12, 34 and 56.
            const int t = FTime.Write(s / 3600, s / 60 % 60, s % 60, text + n);
            if (t < 0) return false;
            n += t;
        }
        WriteField(QStringView(text, n), first);
        return true;
    }
    default:
        return false;   // other forms read through the value itself
    }
}

void TDBGridEhExportAsCSV::WritePrefix()
{
    FSettings = CsvSettings();
    if (FSettings.Separator.isNull()) FSettings.Separator = u';';
    // Columns whose text is the field's own conversion of its value: CellText's first road
    // without a placeholder, a text handler or a display format that the value passes through.
    FStored.assign(FExpCols.size(), TStoredColumn());
    int cells = 0;
    for (size_t i = 0; i < FExpCols.size(); ++i) {
        const TColumnEh* c = FExpCols[i];
        const db::TField* f = FieldOf(c);
        // The exact type is tested because a derived field class may convert its value
        // differently. A column passed over here keeps its default entry and is written through
        // CellText.
        if (!f || f->Index() < 0 || typeid(*f) != typeid(db::TField) || !c->DisplayFormat().isEmpty() || c->ImageList()
            || c->ShowColorValue() || !c->LookupKeys().isEmpty() || !f->Placeholder().isEmpty() || f->OnGetText
            || f->DataType() == db::ftTime)
            continue;
        TStoredColumn& s = FStored[i];
        s.Kind = db::ValueKindOf(f->DataType());
        if (s.Kind != db::TValueKind::Text && !f->DisplayFormat().isEmpty()) continue;
        // Index is set only after all the tests, since WriteRecord takes an index of 0 or more as
        // leave to use the stored value.
        s.Index = f->Index();
        s.DateOnly = f->DataType() == db::ftDate;
        // Cells are addressed by field index, not by export position: fields 1 and 4 need an array
        // of 5.
        cells = std::max(cells, s.Index + 1);
    }
    FCells.assign(size_t(cells), db::TCellView());
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    FDate = rtl::TDateTimePattern(fs.ShortDateFormat, rtl::TDateTimePattern::Date);
    FTime = rtl::TDateTimePattern(fs.LongTimeFormat, rtl::TDateTimePattern::Time);
    FDecimalSeparator = fs.DecimalSeparator;
    // The rows need everything set up above, so the titles are skipped only at this point.
    if (!WriteTitles) return;
    const QStringList titles = ExportTitles(FExpCols);
    for (qsizetype i = 0; i < titles.size(); ++i) WriteField(titles[i], i == 0);
    Write(u"\r\n");
}

void TDBGridEhExportAsCSV::WriteRecord()
{
    // One read of the row's stored values; CellText for the rest (a value it loads on demand
    // may move the row's block, so the cells are read again after it).
    db::TDataSet* ds = DataSet();
    if (!FCells.empty()) ds->RowCells(Row(), FCells.data(), int(FCells.size()));
    for (size_t i = 0; i < FExpCols.size(); ++i) {
        const TStoredColumn& s = FStored[i];
        // A false from WriteStored has left the output untouched, so the CellText line below
        // writes the field from its start.
        if (s.Index >= 0 && WriteStored(s, FCells[size_t(s.Index)], i == 0)) continue;
        WriteField(CellText(FExpCols[i]), i == 0);
        if (!FCells.empty()) ds->RowCells(Row(), FCells.data(), int(FCells.size()));
    }
    Write(u"\r\n");
}

} // namespace grid
