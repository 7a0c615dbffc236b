#pragma once
// Two more exporters of result grids on the export base:
// - TDBGridEhExportAsXML: "<Root>", one "<Item>" line a row with one element a column
//   (field name, shown text), "</Root>". Text is escaped (&, quotes, <, >); a character
//   XML cannot carry becomes "?"; a character not allowed in an element name becomes
//   "_" (valid names stay as they are).
// - TDBGridEhExportForINClause: the selected values as an IN condition for a WHERE
//   clause: the column (or the parenthesised columns), " in (", one literal (or
//   parenthesised tuple) a row, ")". Literals come from GetValueFromFieldIg; with the
//   provider query given, a text column whose provider field holds raw bytes is written
//   through hextoraw.

#include "core/DBGridEhExportAsSQL.h"

class TDBGridEhExportAsXML : public grid::TDBGridEhExport {
public:
    using grid::TDBGridEhExport::TDBGridEhExport;

protected:
    void WritePrefix() override;
    void WriteRecord() override;
    void WriteSuffix() override;

private:
    std::vector<grid::TColumnEh*> FUsed;
    QStringList FNames;
};

// A field name as an XML element name.
QString XmlElementName(const QString& name);
// Text escaped for XML content.
QString XmlEscaped(const QString& text);

class TDBGridEhExportForINClause : public grid::TDBGridEhExport {
public:
    explicit TDBGridEhExportForINClause(grid::TDBGridEh* grid);

    bool bFirstRec = true;
    db::TDataSet* pOraQuery = nullptr;
    TExportDateFormats Formats;

protected:
    void WritePrefix() override;
    void WriteRecord() override;
    void WriteSuffix() override;

private:
    std::vector<grid::TColumnEh*> FUsed;
    std::vector<db::TFieldType> FTypes;
    bool FTuple = false;
};
