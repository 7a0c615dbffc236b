#pragma once
// The values of one record, packed into a single block: a tag byte per value
// followed by its bytes. Exact decimals that fit 64 bits are a scaled integer,
// texts of Latin-1 letters one byte a character, dates a packed calendar
// reading, nulls the tag alone; long texts and byte arrays keep their shared
// Qt data, anything else is kept as a QVariant of its own. QVariants are made
// on demand when a value is read, and each reads back as it was stored (type
// and all).

#include <QVariant>

namespace db {

class TRowValues {
public:
    TRowValues() = default;
    explicit TRowValues(int count) { resize(count); }
    // Packs count values at once (the fetch path: one block, no splicing).
    TRowValues(const QVariant* values, int count);
    TRowValues(const TRowValues& other);
    TRowValues(TRowValues&& other) noexcept : FBlock(other.FBlock) { other.FBlock = nullptr; }
    TRowValues& operator=(const TRowValues& other);
    TRowValues& operator=(TRowValues&& other) noexcept;
    ~TRowValues();

    int size() const;
    // Grows with nulls or drops values at the end.
    void resize(int count);
    // The value at i; an invalid QVariant outside the range (as QVector::value).
    QVariant value(int i) const;
    // Whether the value at i is missing or null, without making it.
    bool isNull(int i) const;
    void set(int i, const QVariant& value);
    QVariantList toList() const;
    // Bytes held by the block (for the benchmark and tests).
    qsizetype blockSize() const;

private:
    unsigned char* FBlock = nullptr;   // [u32 bytes][u16 count][cells...]
};

} // namespace db
