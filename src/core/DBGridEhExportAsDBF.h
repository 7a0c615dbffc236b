#pragma once
// The DBF exporter: the rows as a dBASE III table (no memo file) written into the export's
// stream by db::TDbfTable; ExportToFile saves it as every export is saved (whole or not
// at all, an existing file kept on failure) and puts a code-page file (UTF-8) beside it. The
// header's date of last update is the day of the export.
//
// Every field is sized by a first pass over the rows, before a byte is written:
// - texts: C, as wide in UTF-8 bytes as the column's size or its longest value, whichever is
//   more, at most 254; a longer value is cut there, never inside a character;
// - numbers: N written from their exact decimal text (floats: the shortest text that reads
//   back as the same double); a NUMBER with a precision takes its width and decimals from the
//   column, any other number from the data (widest integer part, most decimals);
// - dates and timestamps: D (yyyymmdd; the time of day is lost);
// - anything else: C of its shown text.
// A value that cannot be written exactly (more than 254 characters, an infinite float, a date
// outside the years 1 to 9999, a number past its column's precision) stops the export with an
// error naming the column and the row, and nothing is written. A null leaves the field blank.
// Field names are the upper-cased column names cut to 10 bytes of UTF-8 on a character
// boundary and kept unique by their bytes. No rows give an empty table of the columns; no
// columns (a closed dataset) give an error: there is nothing to write.

#include "platform/data/DbfTable.h"
#include "platform/grid/DBGridEhExport.h"

class TDBGridEhExportAsDBF : public grid::TDBGridEhExport {
public:
    using grid::TDBGridEhExport::TDBGridEhExport;

    void ExportToStream(QIODevice* stream, bool exportAll) override;
    void ExportToFile(const QString& fileName, bool exportAll) override;

    // A character or numeric field's widest.
    static constexpr int MaxWidth = db::TDbfTable::MaxWidth;
    // A field name's bytes.
    static constexpr int NameBytes = db::TDbfTable::NameBytes;

protected:
    bool WritesNoRows() const override { return true; }
    void WritePrefix() override;
    void WriteRecord() override;
    void WriteSuffix() override;

private:
    enum class TKind { Text, Shown, Number, Date };
    struct TField {
        TKind Kind = TKind::Text;
        char Type = 'C';
        int Width = 1;
        int Decimals = 0;
        bool FromColumn = false;   // a number sized by its column's precision
        int IntChars = 1;          // a number's widest sign and integer part so far
    };
    QString TextOf(size_t column) const;
    QString NumberOf(size_t column, const QVariant& value) const;
    [[noreturn]] void Refuse(size_t column, const QString& why) const;
    void Measure(size_t column);
    std::vector<TField> FFields;
    db::TDbfTable FDbf;
    bool FWritten = false;
};
