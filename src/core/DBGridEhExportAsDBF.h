#pragma once
// The DBF exporter: the rows as a dBASE table written by a writer of its own through
// shapelib (libshp, opened at first use; a missing library is an error naming it). The
// file gets a code-page file beside it (UTF-8). Fields: texts C (their size, at most 254;
// memos and unsized texts 254), integers N(20), exact numbers N(20) with their scale,
// floats N(20,10), dates and timestamps D (the time is lost); names cut to 10 characters
// and kept unique. Text is cut at 254 bytes on a character boundary; an empty value
// leaves the field empty. The table is written under a temporary name and put in place
// only when complete, so a failure keeps an existing file and leaves no half one.

#include "platform/grid/DBGridEhExport.h"

class TDBGridEhExportAsDBF : public grid::TDBGridEhExport {
public:
    using grid::TDBGridEhExport::TDBGridEhExport;
    ~TDBGridEhExportAsDBF() override;

    QString AFileName;
    // Writes the table AFileName (the stream receives nothing).
    void ExportToStream(QIODevice* stream, bool exportAll) override;

protected:
    void WritePrefix() override;
    void WriteRecord() override;
    void WriteSuffix() override;

private:
    void Close();
    void* FHandle = nullptr;
    QString FTempName;
    int FRecord = 0;
    struct TField {
        char Type;
        int Width;
        int Decimals;
    };
    std::vector<TField> FFields;
};
