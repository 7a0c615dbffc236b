#include "platform/data/RowValues.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>

#include "platform/data/CalendarValue.h"
#include "platform/rtl/LargeBuffers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace db {

namespace {

static_assert(std::is_trivially_copyable_v<TCalendarValue>, "calendar values are copied as bytes");

enum TTag : unsigned char {
    tNull,        // missing value
    tInt,         // int, zig-zag varint
    tLong,        // qlonglong, zig-zag varint
    tFalse,
    tTrue,
    tDouble,      // 8 bytes
    tDecimal,     // canonical decimal text: scale byte, zig-zag varint of the digits
    tDate,        // DATE reading: julian day (4), second of day (4)
    tStamp,       // timestamp without zone: julian day, second, nanosecond (4 each), precision, kind
    tCalendar,    // any other calendar value, as its bytes
    tLatin1,      // text of Latin-1 letters: varint length, one byte a letter
    tUtf16,       // other text: varint length, two bytes a letter
    tBytes,       // byte array: varint length, the bytes
    tNullText,    // a null QString
    tBoxed,       // QVariant* owned by the block (shared texts and bytes, other types)
};

constexpr int kHeader = 8;            // u32 bytes, u16 count, u8 flags, u8 unused
constexpr unsigned char kHasBoxed = 1;
constexpr unsigned char kInArena = 2;   // the block lies in a TRowArena's chunk: not freed alone
// A wide row's block ends with the offset of each cell from the block's start (two bytes each
// while the cells end below 64 KiB, else four), so that a value is found in one step instead of
// a walk over the cells before it; a row of fewer values is walked.
constexpr unsigned char kIndex16 = 4;
constexpr unsigned char kIndex32 = 8;
constexpr unsigned char kIndexFlags = kIndex16 | kIndex32;
constexpr int kIndexFrom = 16;
// Chunks of a row arena grow from the first size to the last as rows come, so that a small
// result holds little and a big one few chunks. The last size asks for huge pages
// (rtl::AdviseLargeBuffer): a million rows then take a few hundred page faults instead of tens
// of thousands.
constexpr qsizetype kFirstChunkBytes = 64 * 1024;
constexpr qsizetype kLastChunkBytes = 8 * 1024 * 1024;
constexpr qsizetype kHugePageBytes = 2 * 1024 * 1024;
// Longer texts and byte arrays keep their shared Qt data instead of a copy.
constexpr qsizetype kInlineLimit = 512;

using TBuffer = QVarLengthArray<unsigned char, 256>;

quint32 BlockBytes(const unsigned char* b) { quint32 n; std::memcpy(&n, b, 4); return n; }
quint16 BlockCount(const unsigned char* b) { quint16 n; std::memcpy(&n, b + 4, 2); return n; }
void SetHeader(unsigned char* b, quint32 bytes, quint16 count, unsigned char flags)
{
    std::memcpy(b, &bytes, 4);
    std::memcpy(b + 4, &count, 2);
    b[6] = flags;
    b[7] = 0;
}

template <typename TOut>
void PutVarint(TOut& out, quint64 v)
{
    while (v >= 0x80) {
        out.append((unsigned char)(v | 0x80));
        v >>= 7;
    }
    out.append((unsigned char)v);
}

quint64 GetVarint(const unsigned char*& p)
{
    quint64 v = 0;
    int shift = 0;
    for (;;) {
        const unsigned char c = *p++;
        v |= quint64(c & 0x7f) << shift;
        if (!(c & 0x80)) return v;
        shift += 7;
    }
}

// Whether the bytes are all below 0x80, read eight at a time.
bool IsAscii(const char* text, qsizetype size)
{
    quint64 high = 0;
    qsizetype k = 0;
    for (; k + 8 <= size; k += 8) {
        quint64 word;
        std::memcpy(&word, text + k, 8);
        high |= word;
    }
    for (; k < size; ++k) high |= (unsigned char)text[k];
    return (high & 0x8080808080808080ULL) == 0;
}

quint64 ZigZag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
qint64 UnZigZag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

template <typename TOut, typename T>
void PutRaw(TOut& out, const T& v)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    out.append(b, sizeof(T));
}

template <typename T>
T GetRaw(const unsigned char*& p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
}

} // namespace

bool PackDecimal(QStringView t, qint64& mantissa, int& scale)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    const bool negative = n > 0 && t[0] == u'-';
    if (negative) i = 1;
    const qsizetype first = i;
    quint64 m = 0;
    int digits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') {
        m = m * 10 + (t[i].unicode() - u'0');
        ++i;
        ++digits;
    }
    const qsizetype intDigits = i - first;
    if (intDigits == 0 || (intDigits > 1 && t[first] == u'0')) return false;
    scale = 0;
    if (i < n) {
        if (t[i] != u'.') return false;
        ++i;
        const qsizetype fracFirst = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            m = m * 10 + (t[i].unicode() - u'0');
            ++i;
            ++digits;
        }
        if (i != n || i == fracFirst || t[n - 1] == u'0') return false;
        scale = int(i - fracFirst);
    }
    if (digits > 18) return false;
    if (negative && m == 0) return false;   // "-0" is not canonical
    mantissa = negative ? -qint64(m) : qint64(m);
    return true;
}

namespace {

// The canonical text of mantissa * 10^-scale in letters of any width; returns its length.
template <typename TChar>
int WriteDecimal(qint64 mantissa, int scale, TChar* out)
{
    scale = std::clamp(scale, 0, 130);
    char digits[140];
    int len = 0;
    quint64 m = mantissa < 0 ? quint64(-(mantissa + 1)) + 1 : quint64(mantissa);
    do {
        digits[len++] = char('0' + m % 10);
        m /= 10;
    } while (m);
    while (len <= scale) digits[len++] = '0';   // "0.001": a zero before the point
    TChar* const start = out;
    if (mantissa < 0) *out++ = TChar('-');
    for (int k = len - 1; k >= 0; --k) {
        *out++ = TChar(digits[k]);
        if (k == scale && scale > 0) *out++ = TChar('.');
    }
    return int(out - start);
}

QString UnpackDecimal(qint64 mantissa, int scale)
{
    char16_t text[kDecimalChars];
    const int n = WriteDecimal(mantissa, scale, text);
    return QString(reinterpret_cast<const QChar*>(text), n);
}

// Encodes one value; returns whether it holds a boxed QVariant.
template <typename TOut>
bool Encode(TOut& out, const QVariant& v)
{
    if (!v.isValid()) {
        out.append(tNull);
        return false;
    }
    // A typed null (QVariant(QMetaType)) stays one.
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::Int:
        out.append(tInt);
        PutVarint(out, ZigZag(*static_cast<const int*>(v.constData())));
        return false;
    case QMetaType::LongLong:
        out.append(tLong);
        PutVarint(out, ZigZag(*static_cast<const qlonglong*>(v.constData())));
        return false;
    case QMetaType::Bool:
        out.append(*static_cast<const bool*>(v.constData()) ? tTrue : tFalse);
        return false;
    case QMetaType::Double:
        out.append(tDouble);
        PutRaw(out, *static_cast<const double*>(v.constData()));
        return false;
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        if (s.isNull()) {
            out.append(tNullText);
            return false;
        }
        qint64 mantissa = 0;
        int scale = 0;
        if (s.size() <= 20 && PackDecimal(s, mantissa, scale)) {
            out.append(tDecimal);
            out.append((unsigned char)scale);
            PutVarint(out, ZigZag(mantissa));
            return false;
        }
        if (s.size() > kInlineLimit) break;
        const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
        const qsizetype n = s.size();
        bool latin1 = true;
        for (qsizetype k = 0; k < n; ++k)
            if (u[k] > 0xff) { latin1 = false; break; }
        out.append(latin1 ? tLatin1 : tUtf16);
        PutVarint(out, quint64(n));
        if (latin1) {
            const qsizetype at = out.size();
            out.resize(at + n);
            unsigned char* d = out.data() + at;
            for (qsizetype k = 0; k < n; ++k) d[k] = (unsigned char)u[k];
        } else {
            out.append(reinterpret_cast<const unsigned char*>(u), n * 2);
        }
        return false;
    }
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        if (b.isNull() || b.size() > kInlineLimit) break;
        out.append(tBytes);
        PutVarint(out, quint64(b.size()));
        out.append(reinterpret_cast<const unsigned char*>(b.constData()), b.size());
        return false;
    }
    default:
        if (!v.isNull() && v.metaType() == QMetaType::fromType<TCalendarValue>()) {
            const auto& c = *static_cast<const TCalendarValue*>(v.constData());
            const qint64 jd = c.Date().toJulianDay();
            if (c.IsValid() && !c.HasZone() && jd >= INT_MIN && jd <= INT_MAX) {
                const qint32 day = qint32(jd);
                const quint32 second = quint32(c.Hour() * 3600 + c.Minute() * 60 + c.Second());
                if (c.Kind() == TCalendarValue::ckDate) {
                    out.append(tDate);
                    PutRaw(out, day);
                    PutRaw(out, second);
                } else {
                    out.append(tStamp);
                    PutRaw(out, day);
                    PutRaw(out, second);
                    PutRaw(out, quint32(c.Nanosecond()));
                    out.append((unsigned char)c.Precision());
                    out.append((unsigned char)c.Kind());
                }
                return false;
            }
            out.append(tCalendar);
            PutRaw(out, c);
            return false;
        }
        break;
    }
    out.append(tBoxed);
    PutRaw(out, new QVariant(v));
    return true;
}

// The bytes of the cell at p, its tag included.
qsizetype CellSize(const unsigned char* p)
{
    const unsigned char* q = p + 1;
    switch (*p) {
    case tNull: case tFalse: case tTrue: case tNullText: return 1;
    case tInt: case tLong: GetVarint(q); return q - p;
    case tDouble: return 9;
    case tDecimal: ++q; GetVarint(q); return q - p;
    case tDate: return 9;
    case tStamp: return 15;
    case tCalendar: return 1 + qsizetype(sizeof(TCalendarValue));
    case tLatin1: case tBytes: { const quint64 n = GetVarint(q); return (q - p) + qsizetype(n); }
    case tUtf16: { const quint64 n = GetVarint(q); return (q - p) + qsizetype(n) * 2; }
    case tBoxed: return 1 + qsizetype(sizeof(QVariant*));
    }
    return 1;
}

// The cell at p, leaving p after it.
TCellView ViewNext(const unsigned char*& p)
{
    TCellView c;
    const unsigned char tag = *p++;
    switch (tag) {
    case tNull: break;
    case tInt: case tLong: c.Form = TCellView::Integer; c.Int = UnZigZag(GetVarint(p)); break;
    case tFalse: case tTrue: c.Form = TCellView::Boolean; c.Int = tag == tTrue; break;
    case tDouble: c.Form = TCellView::Double; c.Real = GetRaw<double>(p); break;
    case tDecimal:
        c.Form = TCellView::Decimal;
        c.Scale = *p++;
        c.Int = UnZigZag(GetVarint(p));
        break;
    case tDate: case tStamp:
        c.Form = TCellView::Calendar;
        c.PlainDate = tag == tDate;
        c.Day = GetRaw<qint32>(p);
        c.Second = GetRaw<quint32>(p);
        if (tag == tStamp) {
            c.Nano = GetRaw<quint32>(p);
            p += 2;   // precision and kind
        }
        break;
    case tCalendar: {
        const auto v = GetRaw<TCalendarValue>(p);
        c.Form = TCellView::Calendar;
        c.Day = v.Date().toJulianDay();
        c.Second = quint32(v.Hour() * 3600 + v.Minute() * 60 + v.Second());
        c.Nano = quint32(v.Nanosecond());
        break;
    }
    case tLatin1: case tUtf16: case tBytes:
        c.Form = tag == tLatin1 ? TCellView::Latin1 : (tag == tUtf16 ? TCellView::Utf16 : TCellView::Bytes);
        c.Size = qsizetype(GetVarint(p));
        c.Data = p;
        p += tag == tUtf16 ? c.Size * 2 : c.Size;
        break;
    case tNullText: c.Form = TCellView::NullText; break;
    case tBoxed: c.Form = TCellView::Other; c.Boxed = GetRaw<QVariant*>(p); break;
    }
    return c;
}

TCellView View(const unsigned char* p)
{
    return ViewNext(p);
}

QVariant Decode(const unsigned char* p)
{
    const unsigned char tag = *p++;
    switch (tag) {
    case tNull: return QVariant();
    case tInt: return int(UnZigZag(GetVarint(p)));
    case tLong: return qlonglong(UnZigZag(GetVarint(p)));
    case tFalse: return false;
    case tTrue: return true;
    case tDouble: return GetRaw<double>(p);
    case tDecimal: {
        const int scale = *p++;
        return UnpackDecimal(UnZigZag(GetVarint(p)), scale);
    }
    case tDate: {
        const qint32 day = GetRaw<qint32>(p);
        const quint32 s = GetRaw<quint32>(p);
        return QVariant::fromValue(TCalendarValue::FromDate(QDate::fromJulianDay(day), int(s / 3600), int(s / 60 % 60), int(s % 60)));
    }
    case tStamp: {
        const qint32 day = GetRaw<qint32>(p);
        const quint32 s = GetRaw<quint32>(p);
        const quint32 nano = GetRaw<quint32>(p);
        const int precision = p[0];
        const auto kind = TCalendarValue::TKind(p[1]);
        return QVariant::fromValue(TCalendarValue::FromTimestamp(QDate::fromJulianDay(day), int(s / 3600), int(s / 60 % 60),
                                                                 int(s % 60), int(nano), precision, kind));
    }
    case tCalendar: return QVariant::fromValue(GetRaw<TCalendarValue>(p));
    case tLatin1: {
        const qsizetype n = qsizetype(GetVarint(p));
        if (n == 0) return QStringLiteral("");
        return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
    }
    case tUtf16: {
        const qsizetype n = qsizetype(GetVarint(p));
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), p, size_t(n) * 2);
        return s;
    }
    case tBytes: {
        const qsizetype n = qsizetype(GetVarint(p));
        return QByteArray(reinterpret_cast<const char*>(p), n);
    }
    case tNullText: return QString();
    case tBoxed: return *GetRaw<QVariant*>(p);
    }
    return QVariant();
}

void DeleteBoxed(unsigned char* from, unsigned char* to)
{
    for (unsigned char* p = from; p < to; p += CellSize(p))
        if (*p == tBoxed) {
            const unsigned char* q = p + 1;
            delete GetRaw<QVariant*>(q);
        }
}

unsigned char* Cells(unsigned char* b) { return b + kHeader; }

unsigned char* Allocate(qsizetype bytes)
{
    auto* b = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
    if (!b) throw std::bad_alloc();
    return b;
}

int IndexWidth(const unsigned char* b) { return (b[6] & kIndex16) ? 2 : (b[6] & kIndex32) ? 4 : 0; }

// Where the cells end: the block's end, or the start of its offsets.
qsizetype CellsEnd(const unsigned char* b) { return qsizetype(BlockBytes(b)) - qsizetype(IndexWidth(b)) * BlockCount(b); }

// The offsets' width for count cells ending at cellsEnd, and its flag.
int IndexWidthFor(int count, qsizetype cellsEnd)
{
    if (count < kIndexFrom) return 0;
    return cellsEnd <= 0xffff ? 2 : 4;
}
unsigned char IndexFlag(int width) { return width == 2 ? kIndex16 : width == 4 ? kIndex32 : 0; }

// Writes the offsets of count cells of b (its cells ending at cellsEnd) after them.
void WriteIndex(unsigned char* b, qsizetype cellsEnd, int count, int width)
{
    unsigned char* out = b + cellsEnd;
    const unsigned char* p = b + kHeader;
    for (int k = 0; k < count; ++k) {
        const quint32 at = quint32(p - b);
        if (width == 2) {
            const quint16 at16 = quint16(at);
            std::memcpy(out + k * 2, &at16, 2);
        } else {
            std::memcpy(out + k * 4, &at, 4);
        }
        p += CellSize(p);
    }
}

// The cell at i (0 <= i < count): by its offset when the block has them.
const unsigned char* CellAt(const unsigned char* b, int i)
{
    const int width = IndexWidth(b);
    if (width == 2) {
        quint16 at;
        std::memcpy(&at, b + CellsEnd(b) + i * 2, 2);
        return b + at;
    }
    if (width == 4) {
        quint32 at;
        std::memcpy(&at, b + CellsEnd(b) + i * 4, 4);
        return b + at;
    }
    const unsigned char* p = b + kHeader;
    for (int k = 0; k < i; ++k) p += CellSize(p);
    return p;
}

// A new block of the header's count and flags (kInArena and the offsets' width replaced) with
// the cells given and their offsets when wide.
unsigned char* NewBlock(const unsigned char* cells, qsizetype cellBytes, int count, unsigned char flags, int nullsAfter = 0)
{
    const qsizetype cellsEnd = kHeader + cellBytes + nullsAfter;
    const int width = IndexWidthFor(count, cellsEnd);
    const qsizetype bytes = cellsEnd + qsizetype(width) * count;
    auto* b = Allocate(bytes);
    if (cellBytes > 0) std::memcpy(b + kHeader, cells, size_t(cellBytes));
    std::memset(b + kHeader + cellBytes, tNull, size_t(nullsAfter));
    SetHeader(b, quint32(bytes), quint16(count), (flags & ~(kInArena | kIndexFlags)) | IndexFlag(width));
    if (width) WriteIndex(b, cellsEnd, count, width);
    return b;
}

} // namespace

TRowValues::TRowValues(const QVariant* values, int count)
{
    if (count > 0xffff) throw rtl::Exception(QStringLiteral("Too many fields in one record: %1").arg(count));
    TBuffer cells;
    bool boxed = false;
    for (int i = 0; i < count; ++i) boxed |= Encode(cells, values[i]);
    try {
        FBlock = NewBlock(cells.constData(), cells.size(), count, boxed ? kHasBoxed : 0);
    } catch (...) {
        if (boxed) DeleteBoxed(cells.data(), cells.data() + cells.size());
        throw;
    }
}

TRowValues::TRowValues(const TRowValues& other)
{
    if (!other.FBlock) return;
    const quint32 bytes = BlockBytes(other.FBlock);
    FBlock = Allocate(bytes);
    std::memcpy(FBlock, other.FBlock, bytes);
    FBlock[6] &= ~kInArena;
    if (FBlock[6] & kHasBoxed)
        for (unsigned char* p = Cells(FBlock); p < FBlock + CellsEnd(FBlock); p += CellSize(p))
            if (*p == tBoxed) {
                const unsigned char* q = p + 1;
                auto* copy = new QVariant(*GetRaw<QVariant*>(q));
                std::memcpy(p + 1, &copy, sizeof(copy));
            }
}

TRowValues& TRowValues::operator=(const TRowValues& other)
{
    if (this != &other) *this = TRowValues(other);
    return *this;
}

TRowValues& TRowValues::operator=(TRowValues&& other) noexcept
{
    if (this != &other) {
        this->~TRowValues();
        FBlock = other.FBlock;
        other.FBlock = nullptr;
    }
    return *this;
}

void TRowValues::Release()
{
    if (FBlock[6] & kHasBoxed) DeleteBoxed(Cells(FBlock), FBlock + CellsEnd(FBlock));
    if (!(FBlock[6] & kInArena)) std::free(FBlock);
    FBlock = nullptr;
}

bool TRowValues::Shareable() const
{
    return FBlock && (FBlock[6] & kInArena) && !(FBlock[6] & kHasBoxed);
}

TRowValues TRowValues::Share(const TRowValues& other)
{
    if (!other.Shareable()) return TRowValues(other);
    TRowValues row;
    row.FBlock = other.FBlock;
    return row;
}

int TRowValues::size() const { return FBlock ? BlockCount(FBlock) : 0; }

qsizetype TRowValues::blockSize() const { return FBlock ? BlockBytes(FBlock) : 0; }

void TRowValues::resize(int count)
{
    const int n = size();
    if (count == n) return;
    if (count > 0xffff) throw rtl::Exception(QStringLiteral("Too many fields in one record: %1").arg(count));
    const unsigned char flags = FBlock ? FBlock[6] : 0;
    unsigned char* b = nullptr;
    if (count > n) {
        b = NewBlock(FBlock ? Cells(FBlock) : nullptr, FBlock ? CellsEnd(FBlock) - kHeader : 0, count, flags, count - n);
    } else {
        // A block in an arena may be shared, and a shorter row's offsets differ: the row gets a
        // block of its own.
        unsigned char* p = const_cast<unsigned char*>(CellAt(FBlock, count));
        b = NewBlock(Cells(FBlock), p - Cells(FBlock), count, flags);
        // The kept boxed values move with the row; the dropped ones go.
        if (flags & kHasBoxed) DeleteBoxed(p, FBlock + CellsEnd(FBlock));
    }
    if (FBlock && !(flags & kInArena)) std::free(FBlock);
    FBlock = b;
}

QVariant TRowValues::value(int i) const
{
    if (i < 0 || i >= size()) return QVariant();
    return Decode(CellAt(FBlock, i));
}

TCellView TRowValues::cell(int i) const
{
    if (i < 0 || i >= size()) return TCellView();
    return View(CellAt(FBlock, i));
}

bool TRowValues::isNull(int i) const
{
    if (i < 0 || i >= size()) return true;
    const unsigned char* p = CellAt(FBlock, i);
    if (*p == tNull) return true;
    if (*p != tBoxed) return false;
    const unsigned char* q = p + 1;
    return GetRaw<QVariant*>(q)->isNull();
}

void TRowValues::set(int i, const QVariant& value)
{
    if (i < 0) return;
    if (i >= size()) {
        if (!value.isValid()) return;
        resize(i + 1);
    }
    unsigned char* p = const_cast<unsigned char*>(CellAt(FBlock, i));
    if (*p == tNull && !value.isValid()) return;
    TBuffer cell;
    const bool boxed = Encode(cell, value);
    const qsizetype oldSize = CellSize(p);
    QVariant* oldBoxed = nullptr;
    if (*p == tBoxed) {
        const unsigned char* q = p + 1;
        oldBoxed = GetRaw<QVariant*>(q);
    }
    const unsigned char flags = FBlock[6] | (boxed ? kHasBoxed : 0);
    // A block in an arena may be shared: it is never written in place. A cell of the same size
    // leaves the offsets as they are.
    if (cell.size() == oldSize && !(flags & kInArena)) {
        std::memcpy(p, cell.constData(), size_t(oldSize));
        FBlock[6] = flags;
        delete oldBoxed;
        return;
    }
    const int count = BlockCount(FBlock);
    const qsizetype before = (p - FBlock) - kHeader;
    const qsizetype after = CellsEnd(FBlock) - (p - FBlock) - oldSize;
    const qsizetype cellsEnd = kHeader + before + cell.size() + after;
    const int width = IndexWidthFor(count, cellsEnd);
    const qsizetype newBytes = cellsEnd + qsizetype(width) * count;
    unsigned char* b = nullptr;
    try {
        b = Allocate(newBytes);
    } catch (...) {
        if (boxed) DeleteBoxed(cell.data(), cell.data() + cell.size());
        throw;
    }
    delete oldBoxed;
    std::memcpy(b + kHeader, FBlock + kHeader, size_t(before));
    std::memcpy(b + kHeader + before, cell.constData(), size_t(cell.size()));
    std::memcpy(b + kHeader + before + cell.size(), p + oldSize, size_t(after));
    SetHeader(b, quint32(newBytes), quint16(count), (flags & ~(kInArena | kIndexFlags)) | IndexFlag(width));
    if (width) WriteIndex(b, cellsEnd, count, width);
    if (!(flags & kInArena)) std::free(FBlock);
    FBlock = b;
}

void TRowValues::cells(TCellView* out, int count) const
{
    const int n = std::min(size(), count);
    const unsigned char* p = FBlock ? Cells(FBlock) : nullptr;
    for (int k = 0; k < n; ++k) out[k] = ViewNext(p);
    for (int k = n; k < count; ++k) out[k] = TCellView();
}

QVariantList TRowValues::toList() const
{
    QVariantList out;
    const int n = size();
    out.reserve(n);
    const unsigned char* p = FBlock ? Cells(FBlock) : nullptr;
    for (int k = 0; k < n; ++k) {
        out.append(Decode(p));
        p += CellSize(p);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Row arena

QString DecimalText(qint64 mantissa, int scale)
{
    return UnpackDecimal(mantissa, scale);
}

int DecimalLetters(qint64 mantissa, int scale, char16_t* out)
{
    return WriteDecimal(mantissa, scale, out);
}

int DecimalChars(qint64 mantissa, int scale, char* out)
{
    return WriteDecimal(mantissa, scale, out);
}

namespace {

// A chunk of the last size, its huge pages asked for; nullptr when memory is short.
unsigned char* NewLastChunk()
{
    auto* chunk = static_cast<unsigned char*>(std::aligned_alloc(size_t(kHugePageBytes), size_t(kLastChunkBytes)));
    if (chunk) rtl::AdviseLargeBuffer(chunk, kLastChunkBytes);
    return chunk;
}

// Chunks of the last size made ready one ahead, on a helper thread: the kernel's part of giving
// rows fresh memory (clearing its pages, compacting memory for huge ones), a quarter of the
// first million-row fetch of a process, then runs beside the fetch instead of inside it. One
// chunk at most waits; the last chunk of a cleared arena waits in its place for the next rows.
class TChunkSupply {
public:
    // Never destroyed: a helper may still run as the program's statics go.
    static TChunkSupply& Instance()
    {
        static auto* supply = new TChunkSupply;
        return *supply;
    }
    // The chunk ready, if any (one being made is waited for: it is partly done); the next one is
    // made meanwhile.
    unsigned char* Take()
    {
        std::unique_lock<std::mutex> lock(FLock);
        FDone.wait(lock, [this] { return FReady || !FFilling; });
        unsigned char* chunk = std::exchange(FReady, nullptr);
        StartFill();
        return chunk;
    }
    // Has a chunk made for an arena about to ask for one.
    void Prepare()
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FReady) StartFill();
    }
    // Takes a chunk no longer used for later rows; false when one waits already.
    bool Keep(unsigned char* chunk)
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FReady) return false;
        FReady = chunk;
        return true;
    }

private:
    // Called with FLock held.
    void StartFill()
    {
        if (!FFilling) {
            FFilling = true;
            try {
                std::thread([this] { Fill(); }).detach();
            } catch (const std::system_error&) {
                FFilling = false;   // no thread to be had: the arena makes its chunks itself
            }
        }
    }
    void Fill()
    {
        unsigned char* chunk = NewLastChunk();
        if (chunk) {
            auto* const bytes = reinterpret_cast<volatile unsigned char*>(chunk);
            for (qsizetype at = 0; at < kLastChunkBytes; at += 4096) bytes[at] = 0;   // a write: a read maps the shared zero page
        }
        {
            std::lock_guard<std::mutex> lock(FLock);
            FFilling = false;
            if (!FReady) FReady = std::exchange(chunk, nullptr);
        }
        FDone.notify_all();
        std::free(chunk);
    }

    std::mutex FLock;
    std::condition_variable FDone;
    unsigned char* FReady = nullptr;
    bool FFilling = false;
};

} // namespace

void TRowArena::NewChunk(qsizetype atLeast)
{
    qsizetype capacity = FCapacity == 0 ? kFirstChunkBytes : std::min(FCapacity * 2, kLastChunkBytes);
    capacity = std::max(capacity, atLeast * 2);
    unsigned char* chunk = nullptr;
    if (capacity == kLastChunkBytes) {
        chunk = TChunkSupply::Instance().Take();
        if (!chunk) chunk = NewLastChunk();
        if (!chunk) throw std::bad_alloc();
    } else if (capacity > kLastChunkBytes) {
        capacity = (capacity + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        chunk = static_cast<unsigned char*>(std::aligned_alloc(size_t(kHugePageBytes), size_t(capacity)));
        if (!chunk) throw std::bad_alloc();
        rtl::AdviseLargeBuffer(chunk, capacity);
    } else {
        // The next chunk is of the last size: it is made ready while this one fills.
        if (capacity * 2 >= kLastChunkBytes) TChunkSupply::Instance().Prepare();
        chunk = static_cast<unsigned char*>(std::malloc(size_t(capacity)));
        if (!chunk) throw std::bad_alloc();
    }
    FChunks.push_back(chunk);
    FHeld += capacity;
    // The row being built moves along; the finished rows stay where they are.
    if (FRowBytes > 0) std::memcpy(chunk, data(), size_t(FRowBytes));
    FChunk = chunk;
    FCapacity = capacity;
    FUsed = 0;
}

void* TRowArena::Allocate(qsizetype bytes)
{
    if (FUsed + bytes + 8 > FCapacity) NewChunk(bytes + 8);
    const qsizetype pad = qsizetype((8 - (reinterpret_cast<quintptr>(FChunk + FUsed) & 7)) & 7);
    void* p = FChunk + FUsed + pad;
    FUsed += pad + bytes;
    return p;
}

void TRowArena::BeginRow()
{
    FRowBytes = 0;
    FCells = 0;
    FBoxed = false;
    resize(kHeader);
}

void TRowArena::AddNull()
{
    append(tNull);
    ++FCells;
}

void TRowArena::AddDecimal(qint64 mantissa, int scale)
{
    if (mantissa == 0) scale = 0;
    while (scale > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --scale;
    }
    // Packed as the canonical text would be (PackDecimal): at most 18 digits, 20 characters.
    // The digits before the point and the scale add up to at most 18 exactly when the scale is
    // at most 17 and the mantissa has at most 18 digits (a value below 1 has the one "0"); the
    // length then is at most 20.
    const quint64 magnitude = mantissa < 0 ? quint64(-(mantissa + 1)) + 1 : quint64(mantissa);
    if (scale >= 0 && scale <= 17 && magnitude < 1000000000000000000ULL) {
        append(tDecimal);
        append((unsigned char)scale);
        PutVarint(*this, ZigZag(mantissa));
        ++FCells;
        return;
    }
    AddValue(UnpackDecimal(mantissa, scale));
}

void TRowArena::AddInt(int value)
{
    append(tInt);
    PutVarint(*this, ZigZag(value));
    ++FCells;
}

void TRowArena::AddLong(qint64 value)
{
    append(tLong);
    PutVarint(*this, ZigZag(value));
    ++FCells;
}

void TRowArena::AddUtf8(const char* text, qsizetype size)
{
    if (size == 0 || size > kInlineLimit || !IsAscii(text, size)) {
        AddValue(rtl::Utf8Value(text, size));
        return;
    }
    // ASCII: the bytes are the Latin-1 cell.
    append(tLatin1);
    PutVarint(*this, quint64(size));
    append(reinterpret_cast<const unsigned char*>(text), size);
    ++FCells;
}

void TRowArena::AddDate(qint32 julianDay, int secondOfDay)
{
    append(tDate);
    PutRaw(*this, julianDay);
    PutRaw(*this, quint32(secondOfDay));
    ++FCells;
}

void TRowArena::AddValue(const QVariant& value)
{
    FBoxed |= Encode(*this, value);
    ++FCells;
}

TRowValues TRowArena::EndRow()
{
    if (FCells > 0xffff) {
        const int count = FCells;
        AbandonRow();
        throw rtl::Exception(QStringLiteral("Too many fields in one record: %1").arg(count));
    }
    const int width = IndexWidthFor(FCells, FRowBytes);
    if (width) {
        const qsizetype cellsEnd = FRowBytes;
        resize(cellsEnd + qsizetype(width) * FCells);
        WriteIndex(data(), cellsEnd, FCells, width);
    }
    unsigned char* b = data();
    SetHeader(b, quint32(FRowBytes), quint16(FCells), (FBoxed ? kHasBoxed : 0) | kInArena | IndexFlag(width));
    FUsed += FRowBytes;
    FRowBytes = 0;
    FCells = 0;
    TRowValues row;
    row.FBlock = b;
    return row;
}

TRowValues TRowArena::CopyRow(const TRowValues& row)
{
    // Not while a row is being built: its bytes lie where the copy would go.
    if (!row.FBlock || (row.FBlock[6] & kHasBoxed) || FRowBytes > 0) return TRowValues(row);
    const qsizetype bytes = BlockBytes(row.FBlock);
    resize(bytes);
    unsigned char* b = data();
    std::memcpy(b, row.FBlock, size_t(bytes));
    b[6] |= kInArena;
    FUsed += bytes;
    FRowBytes = 0;
    TRowValues copy;
    copy.FBlock = b;
    return copy;
}

void TRowArena::AbandonRow()
{
    if (FBoxed) {
        // Only the finished cells: one cut short holds nothing yet.
        unsigned char* p = data() + kHeader;
        for (int k = 0; k < FCells; ++k) {
            const qsizetype n = CellSize(p);
            if (*p == tBoxed) DeleteBoxed(p, p + n);
            p += n;
        }
    }
    FRowBytes = 0;
    FCells = 0;
    FBoxed = false;
}

void TRowArena::Clear()
{
    AbandonRow();
    for (unsigned char* c : FChunks)
        if (c != FChunk || FCapacity != kLastChunkBytes || !TChunkSupply::Instance().Keep(c)) std::free(c);
    FChunks.clear();
    FChunk = nullptr;
    FCapacity = FUsed = FHeld = 0;
}

} // namespace db
