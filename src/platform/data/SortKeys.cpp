#include "platform/data/SortKeys.h"

#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <new>
#include <type_traits>

#include "platform/data/DataSetFilter.h"
#include "platform/data/RowValues.h"
#include "platform/rtl/LargeBuffers.h"

namespace db::internal {

namespace {

enum TKeyForm : unsigned char {
    kNull,       // nulls go first
    kWords,      // A, B, C compared unsigned
    kLatin1,     // text: C points at Size one-byte letters
    kUtf16,      // text: C points at Size two-byte letters (maybe unaligned)
    kDecText,    // text stored as a decimal: C the mantissa, Size the scale
    kGeneric,    // no compact form: C is the record's position among the values read
};

constexpr quint64 kSignBit = quint64(1) << 63;
constexpr qsizetype kLongestText = qsizetype(1) << 24;   // a text key's letters (TKey::Size)
// From this many records the sort's two halves are sorted at once, then merged.
constexpr size_t kTwoThreadRows = 50000;

// An array of tens of megabytes for one sort: on huge pages where the system has them, since a
// fault per 4 KB page of fresh memory cost as much as the sort itself.
template <typename T>
class TLargeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit TLargeArray(size_t count)
    {
        constexpr size_t kHugePage = size_t(2) << 20;
        const size_t bytes = std::max<size_t>(count, 1) * sizeof(T);
        unsigned char* raw = nullptr;
        if (bytes < 4 * kHugePage) {
            raw = static_cast<unsigned char*>(std::malloc(bytes));
        } else {
            const size_t pages = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            raw = static_cast<unsigned char*>(std::aligned_alloc(kHugePage, pages));
            if (raw) rtl::AdviseLargeBuffer(raw, qsizetype(pages));
        }
        if (!raw) throw std::bad_alloc();
        FData = reinterpret_cast<T*>(raw);
    }
    TLargeArray(const TLargeArray&) = delete;
    TLargeArray& operator=(const TLargeArray&) = delete;
    ~TLargeArray() { std::free(FData); }
    T* data() { return FData; }
    T& operator[](size_t i) { return FData[i]; }

private:
    T* FData = nullptr;
};

// QString::compare ignoring case, with ASCII letters folded inline: the
// common case of a sort costs no Unicode case lookup.
int CompareIgnoringCase(QStringView x, QStringView y)
{
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = x[i].unicode(), b = y[i].unicode();
        if (a == b) continue;
        if (a >= 128 || b >= 128) return x.mid(i).compare(y.mid(i), Qt::CaseInsensitive);
        if (a >= u'A' && a <= u'Z') a += 32;
        if (b >= u'A' && b <= u'Z') b += 32;
        if (a != b) return a < b ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// The letters of a text key: one or two bytes each, or a decimal's text made for the comparison.
class TLetters {
public:
    explicit TLetters(const TSortKeys::TKey& k)
    {
        if (k.Form == kDecText) {
            FSize = DecimalLetters(qint64(k.C), int(k.Size), FDecimal);
            FData = reinterpret_cast<const unsigned char*>(FDecimal);
            FWide = true;
        } else {
            FData = reinterpret_cast<const unsigned char*>(quintptr(k.C));
            FSize = k.Size;
            FWide = k.Form == kUtf16;
        }
    }
    qsizetype Size() const { return FSize; }
    char16_t At(qsizetype i) const
    {
        if (!FWide) return FData[i];
        char16_t c;
        std::memcpy(&c, FData + 2 * i, 2);
        return c;
    }
    // The letters from i on as UTF-16: in place when aligned, else copied into room.
    QStringView From(qsizetype i, QVarLengthArray<char16_t, 512>& room) const
    {
        if (FWide && (quintptr(FData) % alignof(char16_t)) == 0)
            return QStringView(reinterpret_cast<const char16_t*>(FData) + i, FSize - i);
        room.resize(FSize - i);
        for (qsizetype k = i; k < FSize; ++k) room[k - i] = At(k);
        return QStringView(room.data(), FSize - i);
    }

private:
    const unsigned char* FData = nullptr;
    qsizetype FSize = 0;
    bool FWide = false;
    char16_t FDecimal[160];
};

// Texts ignoring case first, then by case (as CompareSortValues for two texts).
int CompareLetters(const TLetters& x, const TLetters& y)
{
    const qsizetype n = std::min(x.Size(), y.Size());
    int c = 0;
    for (qsizetype i = 0; i < n && c == 0; ++i) {
        char16_t a = x.At(i), b = y.At(i);
        if (a == b) continue;
        if (a >= 128 || b >= 128) {
            // Case folding beyond ASCII is Qt's (rare: a text of more than Latin letters).
            QVarLengthArray<char16_t, 512> rx, ry;   // texts held inline have at most 512 letters
            c = x.From(i, rx).compare(y.From(i, ry), Qt::CaseInsensitive);
            c = c < 0 ? -1 : (c > 0 ? 1 : 0);
            if (c == 0) break;
            return c;
        }
        if (a >= u'A' && a <= u'Z') a += 32;
        if (b >= u'A' && b <= u'Z') b += 32;
        if (a != b) return a < b ? -1 : 1;
    }
    if (c == 0 && x.Size() != y.Size()) return x.Size() < y.Size() ? -1 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = x.At(i), b = y.At(i);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

int CompareWords(const TSortKeys::TKey& x, const TSortKeys::TKey& y)
{
    if (x.A != y.A) return x.A < y.A ? -1 : 1;
    if (x.B != y.B) return x.B < y.B ? -1 : 1;
    if (x.C != y.C) return x.C < y.C ? -1 : 1;
    return 0;
}

// A text key's prefix: its first 16 letters folded to lower case, one byte each, big-endian in
// A and B (zeros past the end). Plain only when all of them are ASCII: then a difference in the
// prefix is the texts' order ignoring case.
void SetPrefix(TSortKeys::TKey& k)
{
    unsigned char bytes[16] = {};
    if (k.Form == kLatin1) {
        // One byte a letter: folded as they are copied.
        const auto* p = reinterpret_cast<const unsigned char*>(quintptr(k.C));
        const quint32 n = std::min<quint32>(k.Size, 16);
        unsigned char high = 0;
        for (quint32 i = 0; i < n; ++i) {
            const unsigned char c = p[i];
            high |= c;
            bytes[i] = (unsigned char)(c + ((unsigned(c) - 'A' < 26u) ? 32 : 0));
        }
        k.Plain = high < 0x80;
        if (k.Plain) {
            quint64 a = 0, b = 0;
            for (int i = 0; i < 8; ++i) a = (a << 8) | bytes[i];
            for (int i = 8; i < 16; ++i) b = (b << 8) | bytes[i];
            k.A = a;
            k.B = b;
            return;
        }
        std::memset(bytes, 0, sizeof bytes);
    }
    const TLetters letters(k);
    k.Plain = true;
    const qsizetype n = std::min<qsizetype>(letters.Size(), 16);
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = letters.At(i);
        if (c >= 128) { k.Plain = false; break; }
        if (c >= u'A' && c <= u'Z') c += 32;
        bytes[i] = (unsigned char)c;
    }
    quint64 a = 0, b = 0;
    for (int i = 0; i < 8; ++i) a = (a << 8) | bytes[i];
    for (int i = 8; i < 16; ++i) b = (b << 8) | bytes[i];
    k.A = a;
    k.B = b;
}

constexpr quint64 kPow10[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                1000000000000ull, 10000000000000ull, 100000000000000ull,
                                1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                1000000000000000000ull, 10000000000000000000ull};

// A number as words in numeric order: the sign's class, the decimal exponent (0.d1d2... * 10^E),
// and up to 38 significant digits, 19 in each of B and C (all inverted for negatives).
void SetDecimalWords(TSortKeys::TKey& k, bool negative, int exponent, quint64 high, quint64 low)
{
    k.Form = kWords;
    if (high == 0 && low == 0) {
        k.A = quint64(1) << 40;
        k.B = k.C = 0;
        return;
    }
    const quint64 e = quint64(quint32(exponent + (1 << 20)));
    if (negative) {
        k.A = ~e & 0xffffffffull;
        k.B = ~high;
        k.C = ~low;
    } else {
        k.A = (quint64(2) << 40) | e;
        k.B = high;
        k.C = low;
    }
}

void SetScaledDecimal(TSortKeys::TKey& k, qint64 mantissa, int scale)
{
    const quint64 m = mantissa < 0 ? quint64(-(mantissa + 1)) + 1 : quint64(mantissa);
    int digits = 1;
    while (digits < 20 && m >= kPow10[digits]) ++digits;
    SetDecimalWords(k, mantissa < 0, digits - scale, m == 0 ? 0 : m * kPow10[19 - digits], 0);
}

// A decimal text ("-12.5", "0.001", "123456789012345678901234567890"): false when it is no plain
// decimal or holds more than 38 significant digits.
bool SetTextDecimal(TSortKeys::TKey& k, const TCellView& c)
{
    if (c.Form != TCellView::Latin1 || c.Size == 0) return false;
    const unsigned char* p = c.Data;
    const qsizetype n = c.Size;
    qsizetype i = 0;
    const bool negative = p[0] == '-';
    if (negative) ++i;
    int exponent = 0, significant = 0, digits = 0;
    bool point = false, nonZero = false;
    quint64 high = 0, low = 0;
    for (; i < n; ++i) {
        const unsigned char ch = p[i];
        if (ch == '.' && !point) { point = true; continue; }
        if (ch < '0' || ch > '9') return false;
        ++digits;
        const int d = ch - '0';
        if (!nonZero && d == 0) {
            if (point) --exponent;
            continue;
        }
        nonZero = true;
        if (!point) ++exponent;
        if (significant < 19) high = high * 10 + quint64(d);
        else if (significant < 38) low = low * 10 + quint64(d);
        else if (d != 0) return false;
        ++significant;
    }
    if (digits == 0) return false;
    if (significant < 19) high *= kPow10[19 - significant];
    low = significant <= 19 ? 0 : low * kPow10[19 - std::min(significant - 19, 19)];
    SetDecimalWords(k, negative, exponent, high, low);
    return true;
}

} // namespace

int CompareSortValues(const QVariant& a, const QVariant& b, TValueKind kind)
{
    if (kind == TValueKind::Text && a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const auto& x = *static_cast<const QString*>(a.constData());
        const auto& y = *static_cast<const QString*>(b.constData());
        const int c = CompareIgnoringCase(x, y);
        return c != 0 ? c : QString::compare(x, y, Qt::CaseSensitive);
    }
    int c = CompareTypedValues(a, kind, b, kind, true);
    if (c == 0 && kind == TValueKind::Text) c = CompareTypedValues(a, kind, b, kind, false);
    return c;
}

TSortKeys::TSortKeys(std::vector<TSortColumn> columns, TSortValueReader reader)
    : FColumns(std::move(columns)), FReader(std::move(reader))
{
}

bool TSortKeys::ReadKey(const TSortColumn& column, const TRecordData* record, TKey& key) const
{
    const TCellView c = record->Values.cell(column.FieldIndex);
    key = TKey();
    if (c.Form == TCellView::Null) return true;   // kNull
    switch (column.Kind) {
    case TValueKind::Text:
        switch (c.Form) {
        case TCellView::Latin1:
        case TCellView::Utf16:
            if (c.Size >= kLongestText) return false;
            key.Form = c.Form == TCellView::Latin1 ? kLatin1 : kUtf16;
            key.C = quint64(quintptr(c.Data));
            key.Size = quint32(c.Size);
            break;
        case TCellView::NullText:
            key.Form = kLatin1;   // reads as an empty text
            break;
        case TCellView::Decimal:
            key.Form = kDecText;
            key.C = quint64(c.Int);
            key.Size = quint32(c.Scale);
            break;
        case TCellView::Other:
            if (c.Boxed->typeId() != QMetaType::QString || c.Boxed->isNull()) return false;
            if (static_cast<const QString*>(c.Boxed->constData())->size() >= kLongestText) return false;
            key.Form = kUtf16;
            key.C = quint64(quintptr(static_cast<const QString*>(c.Boxed->constData())->utf16()));
            key.Size = quint32(static_cast<const QString*>(c.Boxed->constData())->size());
            break;
        default:
            return false;
        }
        SetPrefix(key);
        return true;
    case TValueKind::Integer:
    case TValueKind::LargeInt:
        if (c.Form != TCellView::Integer) return false;
        key.Form = kWords;
        key.B = quint64(c.Int) ^ kSignBit;
        return true;
    case TValueKind::Float: {
        if (c.Form != TCellView::Integer && c.Form != TCellView::Double) return false;
        double d = c.Form == TCellView::Integer ? double(c.Int) : c.Real;
        if (d == 0) d = 0;   // negative zero equals zero
        key.Form = kWords;
        if (std::isnan(d)) {
            key.B = ~quint64(0);   // after every number
        } else {
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            key.B = (bits & kSignBit) ? ~bits : bits | kSignBit;
        }
        return true;
    }
    case TValueKind::Decimal:
        if (c.Form == TCellView::Decimal) SetScaledDecimal(key, c.Int, c.Scale);
        else if (c.Form == TCellView::Integer) SetScaledDecimal(key, c.Int, 0);
        else return SetTextDecimal(key, c);
        return true;
    case TValueKind::DateTime:
        if (c.Form != TCellView::Calendar) return false;
        key.Form = kWords;
        key.A = quint64(c.Day) ^ kSignBit;
        key.B = quint64(c.Second) * 1000000000ull + c.Nano;
        return true;
    case TValueKind::Boolean:
        if (c.Form != TCellView::Boolean) return false;
        key.Form = kWords;
        key.B = quint64(c.Int);
        return true;
    default:
        return false;
    }
}

int TSortKeys::CompareKeys(const TSortColumn& column, const TKey& x, const TKey& y, const QVariant* values) const
{
    if (x.Form == kWords && y.Form == kWords) return CompareWords(x, y);
    if (x.Form == kNull || y.Form == kNull) return x.Form == y.Form ? 0 : (x.Form == kNull ? -1 : 1);
    if (x.Form == kGeneric) return CompareSortValues(values[x.C], values[y.C], column.Kind);
    // Texts.
    if (x.Plain && y.Plain) {
        if (x.A != y.A) return x.A < y.A ? -1 : 1;
        if (x.B != y.B) return x.B < y.B ? -1 : 1;
    }
    return CompareLetters(TLetters(x), TLetters(y));
}

qsizetype TSortKeys::Sort(TRecordData** records, size_t count, qsizetype track)
{
    const size_t columns = FColumns.size();
    if (columns == 0 || count < 2) return track;
    TLargeArray<TKey> items(count);
    TLargeArray<TKey> others(count * (columns - 1));
    std::vector<std::vector<QVariant>> values(columns);
    for (size_t j = 0; j < columns; ++j) {
        const TSortColumn& column = FColumns[j];
        TKey* keys = j == 0 ? items.data() : others.data() + (j - 1) * count;
        bool compact = true;
        for (size_t r = 0; r < count && compact; ++r) compact = ReadKey(column, records[r], keys[r]);
        if (compact) continue;
        // A value without compact form: the column is compared as values, read once each.
        values[j].resize(count);
        for (size_t r = 0; r < count; ++r) {
            values[j][r] = FReader(column.FieldIndex, records[r]);
            keys[r] = TKey();
            keys[r].Form = kGeneric;
            keys[r].C = r;
        }
    }
    for (size_t r = 0; r < count; ++r) items[r].Row = quint32(r);
    const TSortColumn first = FColumns[0];
    const QVariant* firstValues = values[0].data();
    const TKey* otherKeys = others.data();
    // Equal keys compare by place: the order is total, so any sort keeps the given order.
    const auto less = [&](const TKey& a, const TKey& b) {
        int c = CompareKeys(first, a, b, firstValues);
        if (c != 0) return first.Descending ? c > 0 : c < 0;
        for (size_t j = 1; j < columns; ++j) {
            const TKey* keys = otherKeys + (j - 1) * count;
            c = CompareKeys(FColumns[j], keys[a.Row], keys[b.Row], values[j].data());
            if (c != 0) return FColumns[j].Descending ? c > 0 : c < 0;
        }
        return a.Row < b.Row;
    };
    const TKey* order = items.data();
    const bool twoThreads = count >= kTwoThreadRows;
    TLargeArray<TKey> merged(twoThreads ? count : 0);
    if (!twoThreads) {
        std::sort(items.data(), items.data() + count, less);
    } else {
        const size_t half = count / 2;
        std::exception_ptr failure;
        std::thread second([&] {
            try {
                std::sort(items.data() + half, items.data() + count, less);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        try {
            std::sort(items.data(), items.data() + half, less);
        } catch (...) {
            second.join();
            throw;
        }
        second.join();
        if (failure) std::rethrow_exception(failure);
        std::merge(items.data(), items.data() + half, items.data() + half, items.data() + count, merged.data(), less);
        order = merged.data();
    }
    TLargeArray<TRecordData*> sorted(count);
    qsizetype tracked = -1;
    for (size_t r = 0; r < count; ++r) {
        sorted[r] = records[order[r].Row];
        if (qsizetype(order[r].Row) == track) tracked = qsizetype(r);
    }
    std::memcpy(records, sorted.data(), count * sizeof(TRecordData*));
    return tracked;
}

bool TSortKeys::Less(TRecordData* a, TRecordData* b) const
{
    for (const TSortColumn& column : FColumns) {
        TKey x, y;
        const int c = ReadKey(column, a, x) && ReadKey(column, b, y)
                          ? CompareKeys(column, x, y, nullptr)
                          : CompareSortValues(FReader(column.FieldIndex, a), FReader(column.FieldIndex, b), column.Kind);
        if (c != 0) return column.Descending ? c > 0 : c < 0;
    }
    return false;
}

} // namespace db::internal
