#pragma once
// The data driver of a memory table: it moves rows from a provider dataset
// (typically a server query) into the table as the table asks for them, so a
// grid over the table reads the server page by page while it scrolls.
//
// Each row goes through two hooks: OnReadRecord wraps the reading of one row
// (the handler calls DefaultReadRecord), OnAssignFieldValue may give a field's
// value instead of the provider's (so a large value need not be read). The
// table's structure is built from the provider's fields when it opens, through
// the process-wide field builder (MemTableFieldBuilder).
//
// The table's FetchRecords reads provider rows one page of the provider's fetch
// size at a time, whenever navigation, a grid or FetchMore asks (all at once with
// FetchAllOnOpen). A row the table holds unchanged (its fields are the
// provider's, in the same order, types and sizes, and OnAssignFieldValue gave no
// value) shares the provider's packed row, so the table's own arena holds about
// 32 bytes a row (the 24-byte record and its place in the record list); any other
// row goes through the ordinary AppendFetchedRow. ProviderEOF is "every provider
// row read" (also when the provider was closed); the driver re-finds its place
// by the bookmark of the last row read and starts from the first row when the
// provider ran again. A failing fetch keeps the rows read before it, and the
// views are told.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "platform/data/DB.h"

namespace db {

class TMemTableEh;

// Adds the table field definition(s) for one provider field; adding none leaves
// the field out. Raises to refuse a field the table cannot hold.
using TMemTableFieldBuilder = std::function<void(TFieldDefs& defs, const TField* providerField)>;
// The builder every driven table uses; the default is DefaultMemTableFieldBuilder.
const TMemTableFieldBuilder& MemTableFieldBuilder();
void SetMemTableFieldBuilder(TMemTableFieldBuilder builder);
// The same type, name, size and precision; fields whose values the provider
// reads on demand (LOBs, LONG, cursors, XML, BFILE, objects) become blob fields,
// as the table holds no server values of its own.
void DefaultMemTableFieldBuilder(TFieldDefs& defs, const TField* providerField);

// A change of one table record on its way to the provider (the update-record hook's argument).
// While it runs, the table's fields read the record being posted or deleted.
struct TDriverUpdateEh {
    TUpdateStatus Status = usUnmodified;   // usModified, usInserted or usDeleted
    TRecordData* Record = nullptr;         // the table's record being posted or deleted
    // The provider row the record was read from or appended as; invalid for a record the
    // provider never held (a new one, or a row the provider no longer has).
    TBookmark ProviderRow;
    bool Applied = false;                  // the hook wrote the change
};

class TDataSetDriverEh : public QObject {
    Q_OBJECT
public:
    explicit TDataSetDriverEh(QObject* owner = nullptr);
    ~TDataSetDriverEh() override;

    TDataSet* ProviderDataSet() const { return FProvider; }
    void SetProviderDataSet(TDataSet* provider);
    // Fields that identify a provider row (";"-separated), for writing back.
    QString KeyFields;

    // Every provider row has been read into the table (the provider's end was reached).
    bool ProviderEOF() const;
    // Provider rows read into the table since the provider (re)opened.
    int RowsRead() const { return FRowsRead; }

    // For the table's refresh: the provider ran again, reading starts at its first row.
    void Restart();

    // Reads one provider row into the table's records (fetching the provider's
    // next page when its rows are used up). Returns whether a row was added.
    bool DefaultReadRecord(TMemTableEh* table);

    // --- writing back. A driven table's post and delete are resolved through the driver
    // while ResolveToDataSet is on: OnUpdateRecord when assigned, else DefaultUpdateRecord.
    // An exception refuses the change: the table keeps its edit, insert or record.
    bool ResolveToDataSet = true;
    std::function<void(TDataSetDriverEh* Sender, TMemTableEh* MemTable, TDriverUpdateEh& Update)> OnUpdateRecord;
    // The provider's edit, append or delete of the record's provider row: the table fields
    // set in this edit or insert are given to the provider fields of the same names that
    // can take them; after the provider's post the record takes the provider row's values
    // (CopyFromProvider). A failing post cancels the provider's edit and raises on.
    void DefaultUpdateRecord(TMemTableEh* table, TDriverUpdateEh& update);
    // Gives a table field's value to its provider field in DefaultUpdateRecord (when
    // assigned; else the provider field takes the table field's value).
    std::function<void(TDataSetDriverEh* Sender, const TField* MemField, TField* ProviderField)> OnAssignProviderField;
    // Puts the provider on the record's provider row; false when it has none or the
    // provider no longer holds it.
    bool GotoProviderRow(const TDriverUpdateEh& update);
    // The record being posted takes the values of the provider's current row, read as the
    // driver reads a row (OnAssignFieldValue included), stored without resolving again; the
    // record's provider row becomes that row.
    void CopyFromProvider(TMemTableEh* table, TDriverUpdateEh& update);
    // The provider row a table record came from or was written to (invalid: none).
    TBookmark ProviderRowOf(const TRecordData* record) const;
    // The same for the table record a bookmark of the table names.
    TBookmark ProviderRowOf(const TBookmark& tableRecord) const;

    // Wraps the reading of each row; when assigned it must call DefaultReadRecord.
    std::function<void(TDataSetDriverEh* Sender, TMemTableEh* MemTable)> OnReadRecord;
    // Called for each field of a row read; set Processed to give Value instead
    // of the provider's (which is then not read at all).
    std::function<void(TDataSetDriverEh* Sender, const TField* MemField, const TField* ProviderField,
                       QVariant& Value, bool& Processed)>
        OnAssignFieldValue;

private:
    friend class TMemTableEh;
    // For the table: opens the provider when closed, starts from its first row
    // and builds the table's field definitions.
    void OpenForTable(TMemTableEh* table);
    // For the table: reads one row through OnReadRecord; whether one was added.
    bool ReadRecord(TMemTableEh* table);
    // The provider row the next read takes; re-found after the provider ran again.
    int NextProviderRow();
    // For the table's post and delete: resolves the change; whether it is to be resolved.
    void UpdateRecord(TMemTableEh* table, TRecordData& record, TUpdateStatus status);
    bool Resolving() const;
    void NoteProviderRow(quint64 recordId, quint64 providerId);
    // The driver's place is kept when the provider row read last goes away.
    void ProviderRowDeleting(const TBookmark& row);

    // Table record -> provider row. Fetched records come in runs of consecutive ids on both
    // sides (one entry per run, not per row); records written later are kept one by one.
    struct TRowRun {
        quint64 RecordId;
        quint64 ProviderId;
        quint64 Count;
    };
    std::vector<TRowRun> FRowRuns;
    QHash<quint64, quint64> FWrittenRows;

    QPointer<TDataSet> FProvider;
    std::vector<int> FSourceFields;             // table field definition -> provider field index
    std::vector<const TField*> FTableFields;    // table field definition -> table field
    int FRowsRead = 0;
    TBookmark FLastRead;                        // the provider row read last
    int FNextRow = 0;                           // the view row after it, when the view did not move
    bool FEOF = true;
    bool FAppended = false;
};

} // namespace db
