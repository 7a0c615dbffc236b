#pragma once
// The keys of a local sort. Each record's key values are read once from its packed values into
// a compact form that orders without a QVariant or QString: texts as a case-folded prefix and a
// view of their letters in the row's block, numbers, dates and Booleans as words compared
// unsigned. Values with no such form (other types, values loaded on demand) are read as QVariants
// once per record and compared as values. The order is the one CompareSortValues gives: nulls
// first, texts ignoring case and then by case; a descending key reverses it, and equal keys keep
// the records' given order. NaN sorts after every number. From 50,000 records the two halves are
// sorted on two threads at once, then merged.

#include <QVariant>

#include <cstddef>

#include <functional>
#include <vector>

#include "platform/data/DB.h"

namespace db::internal {

// Order of two sort-key values of one field: texts ignoring case first, then by case; other
// kinds as CompareTypedValues.
int CompareSortValues(const QVariant& a, const QVariant& b, TValueKind kind);

struct TSortColumn {
    int FieldIndex = 0;
    TValueKind Kind = TValueKind::Variant;
    bool Descending = false;
};

// Reads a value as a QVariant (the dataset's ReadValue: values loaded on demand come in here).
using TSortValueReader = std::function<QVariant(int fieldIndex, TRecordData* record)>;

class TSortKeys {
public:
    // 32 bytes: the sort moves these.
    struct TKey {
        quint64 A = 0, B = 0, C = 0;    // words, or a text's folded prefix (A, B) and letters (C)
        quint32 Size : 24 = 0;          // a text's letters; a decimal text's scale
        quint32 Form : 7 = 0;           // TKeyForm
        quint32 Plain : 1 = 0;          // a text's prefix holds only ASCII letters
        quint32 Row = 0;                // the record's place among those sorted
    };

    TSortKeys(std::vector<TSortColumn> columns, TSortValueReader reader);

    // Puts the records in the keys' order; records with equal keys keep their order. Returns
    // the new place of the record at place track (or -1 for none).
    qsizetype Sort(TRecordData** records, size_t count, qsizetype track = -1);
    // Whether record a goes before record b (the keys read for this comparison alone).
    bool Less(TRecordData* a, TRecordData* b) const;

private:
    // Reads the key of one value; false when it has no compact form.
    bool ReadKey(const TSortColumn& column, const TRecordData* record, TKey& key) const;
    int CompareKeys(const TSortColumn& column, const TKey& x, const TKey& y, const QVariant* values) const;

    std::vector<TSortColumn> FColumns;
    TSortValueReader FReader;
};

} // namespace db::internal
