#pragma once
// The in-memory table of the grid pack: rows kept in memory, defined by field
// definitions (or fields made in code) and CreateDataSet, with auto-increment
// fields, emptying, loading from another dataset and the local sort order.
// With a data driver (DataDriverEh.h) the table is built from the driver's
// provider when it opens and reads its rows from there on demand: a page of
// the provider's fetch size on open, then whenever navigation or a grid needs
// more, or all at once (FetchAll, FetchAllOnOpen). In tree mode (TreeList, MemTableEhTree.h)
// the view shows the records as a tree by a key and a parent field.

#include "platform/data/DB.h"
#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEhTree.h"

#include <QPointer>
#include <vector>

namespace db {

enum TLoadMode { lmCopy, lmAppend };

class TMemTableEh : public TDataSet {
    Q_OBJECT
public:
    explicit TMemTableEh(QObject* owner = nullptr);
    ~TMemTableEh() override;

    // Opens the table empty, with fields made from FieldDefs (or the fields made
    // in code, whose definitions are then filled in). Raises when there are
    // neither definitions nor fields.
    void CreateDataSet();
    // Deletes every record (no delete events); auto-increment starts from 1 again.
    void EmptyTable();
    // Copies records of source from its first record (all when recordCount < 0),
    // fields matched by name ignoring case; lmCopy empties the table first,
    // lmAppend adds. The source's current record is kept; the source is
    // fetched as far as needed. Returns the number of records added.
    int LoadFromDataSet(TDataSet* source, int recordCount = -1, TLoadMode mode = lmAppend,
                        bool useCachedUpdates = false);

    // Sort order of the rows: "NAME, ID DESC" (also ";"-separated). Same as IndexFieldNames.
    const QString& SortOrder() const { return IndexFieldNames(); }
    void SetSortOrder(const QString& v) { SetIndexFieldNames(v); }

    // Replaces every record by those append adds with Append and Post, in one
    // step: the record events fire for each as usual, the view is sorted and
    // filtered once at the end, auto-increment starts again from 1. When append
    // raises, the table keeps its records and counter and the exception goes on.
    void ReplaceRecords(const std::function<void()>& append);

    // Loading records without an event each (the memory-table file), inside ReplaceRecords:
    // whether a record may be packed straight into the table's storage in place of Append,
    // setting the fields and Post. So for a table of its own rows (no data driver) that can be
    // modified, whose data fields come first in the order of their definitions, none read-only
    // or with a field event, with nothing calculated and no insert, post or scroll event
    // attached: for its new records Post only checks required fields and numbers
    // auto-increment fields, which LoadPackedEnd does too.
    bool CanLoadPacked() const;
    // One record: LoadPackedBegin, one call per data field in field order, LoadPackedEnd. The
    // forms are the typed fetch path's: null; an exact decimal (for number and text fields);
    // UTF-8 text (text fields; not one beginning with U+FEFF, which its decoding drops); a DATE
    // reading (date-time fields); else a value the field converts as SetValue does. An
    // exception between the calls: LoadPackedAbandon.
    void LoadPackedBegin() { BeginFetchedRow(); }
    void LoadPackedNull() { FetchedNull(); }
    void LoadPackedDecimal(qint64 mantissa, int scale) { FetchedDecimal(mantissa, scale); }
    void LoadPackedText(const char* utf8, qsizetype size) { FetchedText(utf8, size); }
    void LoadPackedDate(qint32 julianDay, int secondOfDay) { FetchedDate(julianDay, secondOfDay); }
    void LoadPackedValue(const QVariant& value) { FetchedValue(value); }
    void LoadPackedEnd() { EndPostedRow(); }
    // In place of a packed record: source's record at a view row, its values read where they lie
    // or its block copied whole (SharePostedRow's rule); false, adding nothing, where source's
    // fields differ or it is editing.
    bool LoadPackedShared(const TDataSet& source, int row) { return SharePostedRow(source, row); }
    void LoadPackedAbandon() { AbandonFetchedRow(); }
    // One whole record: LoadPackedBegin, fill (its values, by the calls above), LoadPackedEnd;
    // abandoned where fill or the end throws.
    template <class Fill> void LoadPackedRow(Fill&& fill)
    {
        LoadPackedBegin();
        try {
            fill();
            LoadPackedEnd();
        } catch (...) {
            LoadPackedAbandon();
            throw;
        }
    }

    // The next value auto-increment fields get.
    qint64 AutoIncValue() const { return FAutoInc; }

    // The driver the table reads its rows from; nullptr for a plain table.
    TDataSetDriverEh* DataDriver() const { return FDataDriver; }
    void SetDataDriver(TDataSetDriverEh* driver);
    // Reads up to count rows the driver's provider holds already (no round trip when it holds
    // that many), also when a read that found none meanwhile had ended the table's rows: for a
    // provider another thread fetched into while the table was not reading from it.
    int FetchProviderRows(int count);
    // After reads the driver's owner put off (its read hook added no row while the provider had
    // more, which ended the table's rows): the table's rows are ended again exactly when the
    // provider's are, so the next navigation or FetchMore reads on.
    void ResumeDriverReads();
    // Reads every provider row while opening instead of the first page.
    bool FetchAllOnOpen() const { return FFetchAllOnOpen; }
    void SetFetchAllOnOpen(bool v) { FFetchAllOnOpen = v; }

    // Whether a field was set since the current edit or insert began (what a driven post
    // gives its provider).
    bool FieldSet(const TField* field) const { return FieldModified(field); }

    // Tree mode: key and parent fields, levels, expanded nodes, rows in tree order.
    TMemTreeList& TreeList() { return FTreeList; }
    const TMemTreeList& TreeList() const { return FTreeList; }

protected:
    // A driven table runs its provider again and reads as many rows as it held; the current
    // row is found again by the driver's KeyFields (else it keeps its record number). A
    // failing provider raises and the table keeps its rows.
    void InternalRefresh() override;
    quint64 RefreshedCurrentId(quint64 oldId) override;
    void InternalOpen() override;
    void InternalPost(TRecordData& record, bool isInsert) override;
    // A driven table resolves its posts and deletes through the driver (DataDriverEh.h).
    void InternalDelete(TRecordData& record) override;
    int FetchRecords(int maxCount) override;
    bool ViewShaped() const override { return FTreeList.Active(); }
    void ShapeView(std::vector<TRecordData*>& view) override { FTreeList.Shape(view); }

private:
    friend class TDataSetDriverEh;
    friend class TMemTreeList;
    TRecordData* AppendDriverRow(const QVariantList& values) { return AppendFetchedRow(values); }
    TRecordData* AppendDriverSharedRow(const TDataSet& provider, int row) { return AppendSharedRow(provider, row); }
    bool Driven() const;

    qint64 FAutoInc = 1;
    QPointer<TDataSetDriverEh> FDataDriver;
    bool FFetchAllOnOpen = false;
    std::vector<int> FRefreshKeyFields;   // field indexes of the driver's key
    QVariantList FRefreshKeyValues;       // the current record's key before a refresh
    TMemTreeList FTreeList{*this};
};

} // namespace db
