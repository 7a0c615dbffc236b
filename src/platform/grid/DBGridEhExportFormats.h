#pragma once
// The grid library's further formats on the export base (what each writes is in its
// class comment). All write the shown texts of the exported columns; a title line
// unless WriteTitles is off.

#include "platform/grid/DBGridEhExport.h"

namespace grid {

// An HTML page holding one table: a header row and one row a record, text escaped.
class TDBGridEhExportAsHTML : public TDBGridEhExport {
public:
    using TDBGridEhExport::TDBGridEhExport;
protected:
    void WritePrefix() override;
    void WriteRecord() override;
    void WriteSuffix() override;
};

// Plain text: the values of a row separated by tabs, rows by CR LF (the clipboard's form too).
class TDBGridEhExportAsText : public TDBGridEhExport {
public:
    using TDBGridEhExport::TDBGridEhExport;
protected:
    void WritePrefix() override;
    void WriteRecord() override;
};

// The same in UTF-16 (a file starts with a byte-order mark).
class TDBGridEhExportAsUnicodeText : public TDBGridEhExportAsText {
public:
    explicit TDBGridEhExportAsUnicodeText(TDBGridEh* grid) : TDBGridEhExportAsText(grid) { bUnicode = true; }
};

// An RTF document with one table (cells as \cell, text escaped, non-ASCII as \u).
class TDBGridEhExportAsRTF : public TDBGridEhExport {
public:
    using TDBGridEhExport::TDBGridEhExport;
protected:
    void WritePrefix() override;
    void WriteRecord() override;
    void WriteSuffix() override;
private:
    void WriteRow(const QStringList& cells);
};

// An XML-spreadsheet workbook (the ".xls" of this program; LibreOffice and gnumeric open
// it): one worksheet, numbers as Number cells, the rest as String cells.
class TDBGridEhExportAsOLEXLS : public TDBGridEhExport {
public:
    using TDBGridEhExport::TDBGridEhExport;
protected:
    void WritePrefix() override;
    void WriteRecord() override;
    void WriteSuffix() override;
};

// The grid's own data format (GridDataMimeType()): the rows' stored values as they are, so that
// a grid's paste takes them without reading shown texts back (a null stays null, a number keeps
// its digits and a date its time whatever their display formats). A QDataStream of a version
// tag, then per row the count of values and the values as QVariants; a value of a type of the
// program's own (a timestamp's fraction or zone) goes as the field's full text.
class TDBGridEhExportAsData : public TDBGridEhExport {
public:
    using TDBGridEhExport::TDBGridEhExport;
protected:
    void WritePrefix() override;
    void WriteRecord() override;
};
QString GridDataMimeType();
// The rows of bytes in the grid's data format; false (and no rows) when they are not such.
bool ReadGridData(const QByteArray& bytes, std::vector<QVariantList>& rows);

// The grid's selection (else its current cell) in the clipboard's several forms at once: the
// text its copy puts there, CSV ("text/csv", the CSV export's rules), RTF ("text/rtf", one
// table) and the grid's data format; no title line (DBGridEh_Clipboard.cpp). A grid's paste
// prefers the data format.
void CopyToClipboardFormats(TDBGridEh* grid);

// Text escaped for XML and HTML content; characters XML cannot carry become "?".
QString MarkupEscaped(const QString& text);
// The XML-spreadsheet workbook of label / value rows (the one-record grid's export).
QString XmlSpreadsheetOfPairs(const QStringList& labels, const QStringList& values);

} // namespace grid
