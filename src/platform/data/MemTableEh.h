#pragma once
// The in-memory table of the grid pack: rows kept in memory, defined by field
// definitions (or fields made in code) and CreateDataSet, with auto-increment
// fields, emptying, loading from another dataset and the local sort order.

#include "platform/data/DB.h"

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

    // Replaces every record by those of staging, a table made with this one's
    // fields (same order and types), in one step: the view is sorted and
    // filtered once, calculated fields are computed, auto-increment goes on
    // after the staged values. No record events fire; a failure changes nothing.
    void TakeRecords(TMemTableEh& staging);

    // The next value auto-increment fields get.
    qint64 AutoIncValue() const { return FAutoInc; }

protected:
    void InternalOpen() override;
    void InternalPost(TRecordData& record, bool isInsert) override;

private:
    qint64 FAutoInc = 1;
};

} // namespace db
