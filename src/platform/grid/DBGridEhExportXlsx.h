#pragma once
// XLSX workbooks through libxlsxwriter, opened at first use (only its header at build time; a
// missing library or function is an error naming it), in its constant-memory mode: rows go to
// the file as they are written, so a long export holds no copy of its cells. One worksheet, a
// bold title row unless WriteTitles is off. Cells by the value's meaning: numbers as number
// cells when a double keeps every digit (at most 15 significant), else as their exact text;
// floats as number cells when the writer's 16 significant digits give the same double back,
// else as the text of their shortest exact digits; booleans as boolean cells; dates and timestamps without zone from 1900 on as date cells
// (DATE "yyyy-mm-dd hh:mm:ss", timestamps with milliseconds); a NULL as no cell; everything
// else (zones, intervals, early dates, text, LOBs) as the shown text, cut at the 32,767
// characters a cell holds; a text holding "_xHHHH_" (the format's escape of a character) keeps
// it by writing its underscore as "_x005F_". The workbook is written beside the target under a temporary name
// and put in place only when complete (a failed export leaves no half file and keeps an
// existing one). A workbook has no stream form: it is written by ExportToFile only.

#include "platform/grid/DBGridEhExport.h"

#include <QByteArray>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace grid {

class TDBGridEhExportAsXlsx : public TDBGridEhExport {
public:
    using TDBGridEhExport::TDBGridEhExport;
    ~TDBGridEhExportAsXlsx() override;
    void ExportToFile(const QString& fileName, bool exportAll) override;

    // Why the writer cannot work here (the library or a function of it is missing); empty when it can.
    static QString WriterError();

protected:
    void WritePrefix() override;
    void WriteRecord() override;

private:
    void Check(int rc) const;
    const char* Utf8(const QString& text);
    lxw_workbook* FBook = nullptr;
    lxw_worksheet* FSheet = nullptr;
    lxw_format* FBold = nullptr;
    lxw_format* FDateTime = nullptr;
    lxw_format* FDate = nullptr;
    lxw_format* FTimestamp = nullptr;
    quint32 FRowNo = 0;
    QByteArray FUtf8;   // the cell's text, reused from cell to cell
    QString FFileName;
};

} // namespace grid
