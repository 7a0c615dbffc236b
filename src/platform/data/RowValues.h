#pragma once
// The values of one record, packed into a single block: a tag byte per value
// followed by its bytes. Exact decimals that fit 64 bits are a scaled integer,
// texts of Latin-1 letters one byte a character, dates a packed calendar
// reading, nulls the tag alone; long texts and byte arrays keep their shared
// Qt data, anything else is kept as a QVariant of its own. QVariants are made
// on demand when a value is read, and each reads back as it was stored (type
// and all).

#include <QStringView>
#include <QVariant>

#include <cstring>
#include <vector>

namespace db {

class TRowArena;

// A canonical decimal text ("-12.5", "0.001", "42") of at most 18 digits as digits and scale;
// false for any other text (which a row keeps as text).
bool PackDecimal(QStringView t, qint64& mantissa, int& scale);
// The canonical text of an exact decimal mantissa * 10^-scale ("-12.5", "0.001", "42").
QString DecimalText(qint64 mantissa, int scale);
// The same in ASCII letters into out (room for kDecimalChars), returning their count.
constexpr int kDecimalChars = 160;
int DecimalLetters(qint64 mantissa, int scale, char16_t* out);
int DecimalChars(qint64 mantissa, int scale, char* out);

// One stored value as it lies in its block, for readers that order or format values without
// making a QVariant each (the sort's keys, the memory-table file's writer). Valid while the
// block is unchanged.
struct TCellView {
    enum TForm : unsigned char {
        Null,       // missing value
        Integer,    // int or qlonglong: Int
        Boolean,    // Int 0 or 1
        Double,     // Real
        Decimal,    // canonical decimal of up to 18 digits: Int * 10^-Scale
        Calendar,   // a calendar reading: Day (julian), Second (of the day), Nano
        Latin1,     // text: Size letters of one byte at Data
        Utf16,      // text: Size letters of two bytes at Data (not aligned)
        NullText,   // a null QString (reads as an empty text)
        Bytes,      // Size bytes at Data
        Other,      // any other value: *Boxed
    };
    TForm Form = Null;
    int Scale = 0;
    qint64 Int = 0;
    double Real = 0;
    qint64 Day = 0;
    quint32 Second = 0;
    quint32 Nano = 0;
    bool PlainDate = false;   // Calendar stored as a date with its second (no fraction, no zone)
    const unsigned char* Data = nullptr;
    qsizetype Size = 0;
    const QVariant* Boxed = nullptr;
};

// A text cell's letters as a QString (Null and NullText: a null one); false, out untouched, for
// any other form, which its field writes its own way.
inline bool CellViewText(const TCellView& c, QString& out)
{
    switch (c.Form) {
    case TCellView::Null:
    case TCellView::NullText: out = QString(); return true;
    case TCellView::Latin1: out = QString::fromLatin1(reinterpret_cast<const char*>(c.Data), c.Size); return true;
    case TCellView::Utf16:
        // The stored letters are not aligned: copied out as bytes.
        out = QString(c.Size, Qt::Uninitialized);
        std::memcpy(out.data(), c.Data, size_t(c.Size) * 2);
        return true;
    default: return false;
    }
}

// Whether the cell holds a text or a null: the letters a long text keeps in its own QString too,
// and a text of a number's canonical letters kept as the number (Decimal).
inline bool CellViewIsText(const TCellView& c)
{
    switch (c.Form) {
    case TCellView::Null:
    case TCellView::NullText:
    case TCellView::Latin1:
    case TCellView::Utf16:
    case TCellView::Decimal: return true;
    case TCellView::Other: return c.Boxed && c.Boxed->metaType() == QMetaType::fromType<QString>();
    default: return false;
    }
}

// Whether a cell CellViewIsText takes holds exactly these letters (a null one the empty text),
// compared where they lie.
inline bool CellViewHoldsText(const TCellView& c, QStringView text)
{
    switch (c.Form) {
    case TCellView::Other: return *static_cast<const QString*>(c.Boxed->constData()) == text;
    case TCellView::Latin1:
        if (c.Size != text.size()) return false;
        for (qsizetype k = 0; k < c.Size; ++k)
            if (text[k].unicode() != c.Data[k]) return false;
        return true;
    case TCellView::Utf16: return c.Size == text.size() && std::memcmp(c.Data, text.data(), size_t(c.Size) * 2) == 0;
    case TCellView::Decimal: {
        char16_t letters[kDecimalChars];
        return QStringView(letters, DecimalLetters(c.Int, c.Scale, letters)) == text;
    }
    default: return text.isEmpty();
    }
}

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
    ~TRowValues()
    {
        if (FBlock) Release();
    }
    // The same values: the block itself when it lies in a row arena and holds no boxed value
    // (arena blocks are never written in place, so both read the same bytes; whoever keeps the
    // result also keeps that arena alive), else a copy of its own.
    static TRowValues Share(const TRowValues& other);
    // Whether Share gives the block itself.
    bool Shareable() const;

    int size() const;
    // Grows with nulls or drops values at the end.
    void resize(int count);
    // The value at i; an invalid QVariant outside the range (as QVector::value).
    QVariant value(int i) const;
    // Whether the value at i is missing or null, without making it.
    bool isNull(int i) const;
    void set(int i, const QVariant& value);
    // The value at i as it is stored (Null outside the range); no QVariant is made.
    TCellView cell(int i) const;
    QVariantList toList() const;
    // The first count values as cell() gives them (Null past the end).
    void cells(TCellView* out, int count) const;
    // Bytes held by the block (for the benchmark and tests).
    qsizetype blockSize() const;

private:
    friend class TRowArena;
    // Frees what the block owns (its boxed values; the block unless it lies in an arena).
    void Release();
    unsigned char* FBlock = nullptr;   // [u32 bytes][u16 count][u8 flags][u8][cells...]
};

// Packs rows cell by cell straight into large chunks it holds (a dataset's fetched rows): no
// allocation per row, and each value is copied once, from the driver's buffer into its cell.
// The blocks it makes stay in its chunks until Clear or its destruction, which come after the
// records holding them are gone; they are never written again: a value changed later moves its
// row into a block of its own. A dataset holds its arena shared, so that another dataset's
// records may read the same blocks (TRowValues::Share) while it keeps the arena alive.
class TRowArena {
public:
    TRowArena() = default;
    TRowArena(const TRowArena&) = delete;
    TRowArena& operator=(const TRowArena&) = delete;
    ~TRowArena() { Clear(); }

    void BeginRow();
    void AddNull();
    // An exact decimal mantissa * 10^-scale (scale 0..127), kept as it reads back: the canonical
    // text ("-12.5"), scaled when it fits.
    void AddDecimal(qint64 mantissa, int scale);
    void AddInt(int value);
    void AddLong(qint64 value);
    // A non-empty text in UTF-8.
    void AddUtf8(const char* text, qsizetype size);
    // A DATE reading (TCalendarValue of kind Date).
    void AddDate(qint32 julianDay, int secondOfDay);
    void AddValue(const QVariant& value);
    int RowCells() const { return FCells; }
    // The row's block, held by the arena.
    TRowValues EndRow();
    // Drops the row being built.
    void AbandonRow();
    // The row's values in a block of this arena (one copy of its bytes), so that later loads
    // may share it; a row holding boxed values gets a copy of its own instead.
    TRowValues CopyRow(const TRowValues& row);
    // Memory for an object kept with the rows (8-byte aligned), between rows.
    void* Allocate(qsizetype bytes);
    // Frees every chunk: no block made before may be in use.
    void Clear();
    // Bytes of the chunks (for the benchmark and tests).
    qsizetype chunkBytes() const { return FHeld; }

    // For the cell encoder: the row being built, as a growing buffer.
    qsizetype size() const { return FRowBytes; }
    unsigned char* data() { return FChunk + FUsed; }
    // The room check inline, a new chunk out of line: a cell is a few appends.
    void resize(qsizetype bytes)
    {
        if (FUsed + bytes > FCapacity) NewChunk(bytes);
        FRowBytes = bytes;
    }
    void append(unsigned char c)
    {
        resize(FRowBytes + 1);
        data()[FRowBytes - 1] = c;
    }
    void append(const unsigned char* bytes, qsizetype n)
    {
        const qsizetype at = FRowBytes;
        resize(at + n);
        std::memcpy(data() + at, bytes, size_t(n));
    }

private:
    void NewChunk(qsizetype atLeast);

    std::vector<unsigned char*> FChunks;
    unsigned char* FChunk = nullptr;   // the chunk rows go into
    qsizetype FCapacity = 0;           // of FChunk
    qsizetype FUsed = 0;               // bytes of FChunk taken by finished rows
    qsizetype FRowBytes = 0;           // bytes of the row being built, its header included
    qsizetype FHeld = 0;
    int FCells = 0;
    bool FBoxed = false;
};


} // namespace db
