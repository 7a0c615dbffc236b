#pragma once
// Collection columns (OraType::NAMED_COLLECTION) read into fields of type ftDataSet, whose value
// is the TOraCollectionRef (OraCollection.h).
//
// TOraNestedTable: the rows of one collection value (a nested table or VARRAY of scalars), as a
// read-only dataset of one field, COLUMN_VALUE, of the element's field type, one record per
// element in order. The value is taken from a collection field (ftDataSet) of an open dataset, in
// that dataset's current row, or given as it is; it was read with its row, so opening and
// fetching make no round trip and need no session.

#include "platform/dac/OraCollection.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/DB.h"

namespace dac {

// Adds the field definition a column reads into under the options (TOraDataSet's rule: type,
// size, precision and scale, required).
void AddColumnFieldDef(db::TFieldDefs& defs, const QString& name, const TOraColumn& column,
                       const TOraDataSetOptions& options);

class TOraNestedTable : public db::TDataSet {
    Q_OBJECT
public:
    explicit TOraNestedTable(QObject* owner = nullptr) : db::TDataSet(owner) { SetReadOnly(true); }

    // Takes the collection of the field in its dataset's current row (a null value: no rows);
    // closes the table first. Raises for a field that holds no collection.
    void SetDataSetField(const db::TField* field);
    // Takes a collection value; closes the table first.
    void SetCollection(const TOraCollectionRef& collection);
    TOraCollectionRef Collection() const { return FCollection; }
    bool CanModify() const override { return false; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int FetchRecords(int maxCount) override;

private:
    TOraCollectionRef FCollection;
    size_t FNext = 0;
    bool FHasElement = false;
    TOraColumn FElement;
};

} // namespace dac
