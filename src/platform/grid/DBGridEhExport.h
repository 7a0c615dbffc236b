#pragma once
// Grid export: the rows of a grid (all, or the selection) written to a device as
// the grid shows them. The base walks the rows in the dataset's order and calls a
// format's WritePrefix once, WriteRecord per row and WriteSuffix once; a format
// reads the current row's cells through CellText / CellValue and writes text with
// Write, which encodes it as the exporter says (UTF-8, or UTF-16 little-endian when
// Unicode). ExportToFile writes through QSaveFile: a failed write leaves no half
// file and keeps an existing one; a Unicode file starts with a byte-order mark
// (a stream, the clipboard's road, gets none).
//
// Rows and columns: with exportAll every row of the dataset and the grid's
// visible columns in their shown order; otherwise the selection: the selected
// rows (all visible columns), or a rectangle or whole columns of selected cells
// (those rows and columns); without any selection the current cell alone. A closed
// dataset writes nothing at all, nor does an empty one unless the format writes its
// columns alone (WritesNoRows).
//
// Text is encoded as it is written into one buffer of bytes that goes to the device
// every few kilobytes, so a long export costs no allocation a row beyond the cells'
// texts; CSV writes most cells from the stored values without making their texts.
//
// The grid library's own formats are here and beside it (DBGridEhExportFormats.cpp:
// HTML, text, RTF, the XML spreadsheet; DBGridEhExportXlsx.cpp: XLSX through
// libxlsxwriter, opened at first use). CSV follows RFC 4180 with the separator and
// quote of CsvSettings(): a value holding the separator, the quote or a line break is
// quoted (with the double quote when the quote is "none"), inner quotes doubled; other
// values stand bare.

#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "platform/data/DB.h"
#include "platform/data/RowValues.h"
#include "platform/rtl/DateTimePattern.h"

class QIODevice;

namespace grid {

class TDBGridEh;
class TColumnEh;

class TDBGridEhExport {
public:
    explicit TDBGridEhExport(TDBGridEh* grid) : FDBGridEh(grid) {}
    virtual ~TDBGridEhExport() = default;
    // Writes the rows to the open device (see the header).
    virtual void ExportToStream(QIODevice* stream, bool exportAll);
    // Writes the rows into the file, replacing it only when all was written; raises on failure.
    virtual void ExportToFile(const QString& fileName, bool exportAll);

    // UTF-16 little-endian instead of UTF-8.
    bool bUnicode = false;
    // Whether the format writes a title line (formats that have one).
    bool WriteTitles = true;

    TDBGridEh* Grid() const { return FDBGridEh; }

protected:
    virtual void WritePrefix() {}
    virtual void WriteRecord() = 0;
    virtual void WriteSuffix() {}
    // Whether the format writes a file for an open dataset of no rows (its columns alone);
    // the others write nothing then.
    virtual bool WritesNoRows() const { return false; }

    void Write(const QString& text) { Write(QStringView(text)); }
    void Write(QStringView text);
    // Latin-1 letters (the stored form of most texts and every number's digits).
    void WriteLatin1(const char* text, qsizetype size);
    // Bytes as they are (a binary format).
    void WriteBytes(const char* data, qsizetype size);
    // Sends what is gathered to the device (also done every few kilobytes and at the end).
    void Flush();

    // The dataset and the current row of its view while WriteRecord runs.
    db::TDataSet* DataSet() const;
    int Row() const { return FRow; }
    // The rows that are exported, in order (view rows of the dataset).
    const std::vector<int>& Rows() const { return FRows; }
    // Moves the cell readers to another row (a format's own pass over the rows).
    void SetRow(int row) { FRow = row; }
    // The exported columns (FExpCols).
    const std::vector<TColumnEh*>& ExpCols() const { return FExpCols; }
    // The column's shown text in the current row.
    QString CellText(const TColumnEh* column) const;
    // The column's stored value in the current row (null QVariant when none).
    QVariant CellValue(const TColumnEh* column) const;
    db::TField* FieldOf(const TColumnEh* column) const;

    TDBGridEh* FDBGridEh;
    QIODevice* FStream = nullptr;
    std::vector<TColumnEh*> FExpCols;

private:
    void CollectRowsAndColumns(bool exportAll);
    std::vector<int> FRows;
    int FRow = -1;
    QByteArray FBytes;
    QStringEncoder FUtf8{QStringEncoder::Utf8};
};

// Separator and quote of the CSV format (the settings dialog sets them); quote 0: none.
struct TCsvSettings {
    QChar Separator = u',';
    QChar Quote;
};
TCsvSettings& CsvSettings();

class TDBGridEhExportAsCSV : public TDBGridEhExport {
public:
    using TDBGridEhExport::TDBGridEhExport;

protected:
    void WritePrefix() override;
    void WriteRecord() override;

private:
    // An exported column whose text CellText takes from the field's own conversion, which
    // WriteStored writes from the stored value for the forms it knows.
    struct TStoredColumn {
        int Index = -1;   // of the field's value in the record; -1: through CellText always
        db::TValueKind Kind = db::TValueKind::Text;
        bool DateOnly = false;
    };
    void WriteField(QStringView value, bool first);
    void WriteLatin1Field(const char* text, qsizetype size, bool first);
    bool WriteStored(const TStoredColumn& column, const db::TCellView& cell, bool first);
    TCsvSettings FSettings;
    std::vector<TStoredColumn> FStored;
    std::vector<db::TCellView> FCells;
    rtl::TDateTimePattern FDate, FTime;
    QChar FDecimalSeparator;
};

// The one CSV quoting rule. A value must be quoted when it holds the separator (of any length),
// the quote or a line break; quoted, it stands between quotes with each inner quote doubled.
bool CsvNeedsQuotes(QStringView value, QStringView separator, QChar quote);
// Hands the quoted value to put piece by piece (no copy of the value).
template <class Put>
void PutCsvQuoted(QStringView value, QChar quote, Put&& put)
{
    const QStringView q(&quote, 1);
    put(q);
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != quote) continue;
        put(value.mid(from, i + 1 - from));
        put(q);
        from = i + 1;
    }
    put(value.mid(from));
    put(q);
}

// Headers of the columns as a plain line list (formats with a title line).
QStringList ExportTitles(const std::vector<TColumnEh*>& columns);

} // namespace grid
