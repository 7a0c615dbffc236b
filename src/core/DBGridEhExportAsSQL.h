#pragma once
// The grids' export kinds and the SQL script exporter: a grid's rows as INSERT, one
// INSERT ALL, one INSERT ... SELECT, DELETE then INSERT, UPDATE or MERGE statements
// that run back into the table; and GetValueFromFieldIg, the one formatter of SQL
// literals (the grid exporters and the table export share it).
//
// Literals come from the stored value, never from the shown text: exact numbers as
// their decimal text, floats in their shortest exact form, DATE as to_date (the date
// alone at midnight), timestamps with their fraction through to_timestamp and with
// their zone through to_timestamp_tz, intervals through to_yminterval / to_dsinterval.
// Texts are quoted with inner quotes doubled; CR and LF stay exact as chr(13) and
// chr(10), other control characters as chr(n). With the "selected format" preference
// the display masks serve only when they keep every part of the value, else the fixed
// masks (dd-mm-yyyy hh24:mi:ss).
//
// Exported columns: scalar types (texts, numbers, dates, timestamps, intervals) whose
// field name is not ROWID; LOBs, raw bytes, cursors and objects are left out.
//
// Every statement writes a column's name the same way (GetEngName: quoted unless a plain
// upper-case identifier), the DELETE's key names too.
//
// Kind 4 (DELETE then INSERT) walks the rows twice: the first pass writes the DELETE
// statements, 1,000 keys each, after "set define off"; the second the INSERTs. Nothing
// written is ever read back or copied. Kinds 2 and 3 with no rows write nothing; a
// commit interval of 0 or less means no intermediate commits. A null key is "is null"
// in DELETE, UPDATE and MERGE conditions (a row with a null key gets a DELETE of its
// own after the IN lists), and a row of nothing but keys gets no UPDATE.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/data/DB.h"
#include "platform/grid/DBGridEhExport.h"

enum TigExportType : unsigned char {
    etUnknownIg,
    etSQL_InsertIg,
    etSQL_InsertAllIg,
    etSQL_InsertAsSelectIg,
    etSQL_InsertDeleteIg,
    etSQL_UpdateIg,
    etSQL_MergeIg,
    etSQL_MergeInsertIg,
    etCSVIg,
    etXLSIg,
    etXLSxIg,
    etXMLIg,
    etHTMLIg,
    etTXTIg,
    etRTFIg,
    etDBFIg,
};

QString GetIgExportTypeExtension(TigExportType kind);
// The SQL kinds (1 to 7) and those that need key columns (4 to 7).
bool igExportTypeSQL(TigExportType kind);
bool igExportTypeWhereNeedKey(TigExportType kind);

// How dates and times become literals.
struct TExportDateFormats {
    bool Fixed = true;            // dd-mm-yyyy hh24:mi:ss
    QString DateMask;             // Oracle masks of the display formats (selected format)
    QString TimeMask;
    QString DateDisplayFormat;    // the display formats themselves (Delphi patterns)
    QString TimeDisplayFormat;
    // From the preferences (RGUseExportNLSFormat and the display formats).
    static TExportDateFormats FromPreferences();
};

// Whether a field of this type goes into statements (see the header).
bool IsExportableFieldIg(const db::TField* field);

// The SQL literal of one value: text is the shown text (only a missing value is judged
// by it when value is null), value the stored one, dataType the caller's type
// (ftInteger: a text is raw bytes, written through hextoraw). "Null" for no value.
QString GetValueFromFieldIg(const QString& text, const QVariant& value, const TExportDateFormats& formats,
                            const db::TField* field, db::TFieldType dataType = db::ftUnknown);
// The same, appended to out.
void AppendValueFromFieldIg(QString& out, const QString& text, const QVariant& value,
                            const TExportDateFormats& formats, const db::TField* field,
                            db::TFieldType dataType = db::ftUnknown);

class TDBGridEhExportAsSQL : public grid::TDBGridEhExport {
public:
    explicit TDBGridEhExportAsSQL(grid::TDBGridEh* grid);

    TigExportType ExportType = etSQL_InsertIg;
    QString TableName;
    QString HintsStr;
    bool SetDefineOff = false;
    QStringList KeyColumns;
    int CommitEveryRows = -1;
    // Statement terminator (";" or CR LF "/") and the final commit: the preferences' at creation.
    QString Terminator;
    bool AddFinalCommit = true;
    TExportDateFormats Formats;
    // Keys a DELETE names at most.
    static constexpr int DeleteKeysPerStatement = 1000;

protected:
    void WritePrefix() override;
    void WriteRecord() override;
    void WriteSuffix() override;
    void WriteCommit();
    // The used columns of the list.
    std::vector<grid::TColumnEh*> UsedColumns() const;
    QString Literal(const grid::TColumnEh* column) const;
    bool IsKeyName(const QString& fieldName) const;
    // The used columns that are not keys (what UPDATE and MERGE assign) and their names' widest.
    std::vector<grid::TColumnEh*> AssignedColumns(int& width) const;
    std::vector<grid::TColumnEh*> FKeyCols;   // the grid's columns of KeyColumns, in key order
    std::vector<grid::TColumnEh*> FUsed;
    bool bFirstRow = true;
    int iRow = 0;

private:
    void WriteDeletes();
};

class TDBGridEhExportAsSQL_InsertAll : public TDBGridEhExportAsSQL {
public:
    using TDBGridEhExportAsSQL::TDBGridEhExportAsSQL;
protected:
    void WriteRecord() override;
};

class TDBGridEhExportAsSQL_InsertAsSelect : public TDBGridEhExportAsSQL {
public:
    using TDBGridEhExportAsSQL::TDBGridEhExportAsSQL;
protected:
    void WriteRecord() override;
};

class TDBGridEhExportAsSQL_Update : public TDBGridEhExportAsSQL {
public:
    using TDBGridEhExportAsSQL::TDBGridEhExportAsSQL;
protected:
    void WriteRecord() override;
};

class TDBGridEhExportAsSQL_Merge : public TDBGridEhExportAsSQL {
public:
    using TDBGridEhExportAsSQL::TDBGridEhExportAsSQL;
protected:
    void WriteRecord() override;
};
