// The SQLite functions of exact NUMBER (see StandinNumbers.h). Plain SQLite
// numbers are read as a 128-bit mantissa and a decimal scale (reals as the
// short decimal NumberText writes), so sums, products and comparisons of them
// take no allocation; long numbers and results beyond SQLite's exactness go
// through Decimal's digit arithmetic.

#include "platform/dac/standin/StandinFunctionArgs.h"
#include "platform/dac/standin/StandinNumbers.h"

#include "platform/dac/standin/StandinValues.h"
#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin {

namespace Decimal = db::Decimal;

namespace {

// Oracle keeps up to 40 significant digits of a computed number.
constexpr int kResultDigits = 40;
using TInt = __int128;

constexpr TInt Pow10(int n)
{
    TInt p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// A plain SQLite number as mantissa * 10^-scale; false for anything else (and for reals NumberText
// writes with an exponent).
bool Fixed(sqlite3_value* v, TInt& m, int& scale)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: m = sqlite3_value_int64(v); scale = 0; return true;
    case SQLITE_FLOAT: {
        qint64 mantissa = 0;
        if (!NumberParts(sqlite3_value_double(v), mantissa, scale)) return false;
        m = mantissa;
        return true;
    }
    default: return false;
    }
}

QString FixedText(TInt m, int scale)
{
    const bool negative = m < 0;
    char buf[48];
    int n = 0;
    do {
        const int d = int(m % 10);
        buf[n++] = char('0' + (d < 0 ? -d : d));
        m /= 10;
    } while (m != 0);
    QString digits;
    while (n > 0) digits += QLatin1Char(buf[--n]);
    if (scale > 0) {
        if (digits.size() <= scale) digits.prepend(QString(scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - scale, u'.');
    } else if (scale < 0) digits += QString(-scale, u'0');
    QString canonical;
    Decimal::Normalize(negative ? u'-' + digits : digits, canonical);
    return canonical;
}

// The canonical decimal of any number value; text is converted as Oracle converts it (ORA-01722).
QString Canonical(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
        QString out;
        if (!Decimal::Normalize(NumberText(sqlite3_value_double(v)), out))
            throw rtl::EOraError(QStringLiteral("ORA-01426: numeric overflow"));
        return out;
    }
    case SQLITE_BLOB:
        if (IsLongNumber(v)) return QString::fromLatin1(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    case SQLITE_TEXT: {
        const QString exact = ExactNumberText(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
        if (!exact.isEmpty()) return exact;
        break;
    }
    default: break;
    }
    throw rtl::EOraError(QStringLiteral("ORA-01722: invalid number"));
}

// A number as the stand-in keeps it: SQLite's own when it is exact there, else its digits.
void ResultCanonical(sqlite3_context* c, const QString& value)
{
    const QString canonical = Decimal::RoundSignificant(value, kResultDigits);
    // NUMBER ends below 1e126.
    const qsizetype whole = canonical.indexOf(u'.') < 0 ? canonical.size() : canonical.indexOf(u'.');
    if (whole - (canonical.startsWith(u'-') ? 1 : 0) > 126) throw rtl::EOraError(QStringLiteral("ORA-01426: numeric overflow"));
    if (NeedsExactDigits(canonical)) {
        const QByteArray digits = canonical.toLatin1();
        sqlite3_result_blob(c, digits.constData(), int(digits.size()), SQLITE_TRANSIENT);
    } else if (canonical.contains(u'.')) sqlite3_result_double(c, canonical.toDouble());
    else sqlite3_result_int64(c, canonical.toLongLong());
}

void ResultFixed(sqlite3_context* c, TInt m, int scale)
{
    if (scale < 0) { ResultCanonical(c, FixedText(m, scale)); return; }
    while (scale > 0 && m % 10 == 0) { m /= 10; --scale; }
    constexpr TInt kMaxInt = std::numeric_limits<qint64>::max(), kMinInt = std::numeric_limits<qint64>::min();
    if (scale == 0 && m >= kMinInt && m <= kMaxInt) { sqlite3_result_int64(c, qint64(m)); return; }
    constexpr TInt kShort = 1000000000000000LL;   // 15 digits: a double keeps them
    if (scale > 0 && scale <= 22 && m < kShort && m > -kShort) {
        sqlite3_result_double(c, double(qint64(m)) / std::pow(10.0, scale));
        return;
    }
    ResultCanonical(c, FixedText(m, scale));
}

bool FitsQuotient(TInt a, int sa, TInt b, int sb, TInt& q, int& scale)
{
    // The exact quotient when a short one exists (0.25, 12.5): a widened by powers of ten until b divides it.
    constexpr TInt kLimit = Pow10(36);
    if (b < 0) { a = -a; b = -b; }
    for (int k = 0; k <= 20; ++k) {
        if (a % b == 0) { q = a / b; scale = sa - sb + k; return true; }
        if (a >= kLimit || a <= -kLimit) return false;
        a *= 10;
    }
    return false;
}

void ResultDivision(sqlite3_context* c, const QString& x, const QString& y)
{
    QString q;
    if (!Decimal::Divide(x, y, kResultDigits, q)) throw rtl::EOraError(QStringLiteral("ORA-01476: divisor is equal to zero"));
    ResultCanonical(c, q);
}

using fn::Safe;

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void FnMul(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    TInt x = 0, y = 0;
    int sx = 0, sy = 0;
    if (Fixed(a[0], x, sx) && Fixed(a[1], y, sy)) {   // both below 2^63: the product fits
        ResultFixed(c, x * y, sx + sy);
        return;
    }
    ResultCanonical(c, Decimal::Multiply(Canonical(a[0]), Canonical(a[1])));
}

// SQLite's order of values of different kinds, with long numbers among the numbers.
int Kind(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return IsLongNumber(v) ? 1 : 3;
    }
}

int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// Exact order of two non-null values as SQLite orders them (BINARY), long numbers by value.
int Order(sqlite3_value* x, sqlite3_value* y)
{
    const int kx = Kind(x), ky = Kind(y);
    if (kx != ky) return kx < ky ? -1 : 1;
    if (kx == 1) {
        TInt a = 0, b = 0;
        int sa = 0, sb = 0;
        if (Fixed(x, a, sa) && Fixed(y, b, sb)) {
            if (sa < sb) a *= Pow10(sb - sa); else b *= Pow10(sa - sb);
            return a < b ? -1 : a > b ? 1 : 0;
        }
        return Decimal::Compare(Canonical(x), Canonical(y));
    }
    const int nx = sqlite3_value_bytes(x), ny = sqlite3_value_bytes(y);
    const void* px = kx == 2 ? static_cast<const void*>(sqlite3_value_text(x)) : sqlite3_value_blob(x);
    const void* py = kx == 2 ? static_cast<const void*>(sqlite3_value_text(y)) : sqlite3_value_blob(y);
    // An empty value's pointer may be null, which memcmp may not be given even for no bytes.
    const int common = std::min(nx, ny);
    const int r = common > 0 ? std::memcmp(px, py, size_t(common)) : 0;
    return r != 0 ? Sign(r) : Sign(nx - ny);
}

bool IsNumber(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT || IsLongNumber(v);
}

// KS_CMP(l, r, l op r, op): SQLite's own comparison unless a long number takes part, which is
// compared by value. op: 1 "<", 2 "<=", 3 ">", 4 ">=", 5 "=", 6 "<>"; the last two are written
// only against a text of a long number, which Oracle converts where the other side is a number.
void FnCmp(sqlite3_context* c, int, sqlite3_value** a)
{
    const int op = sqlite3_value_int(a[3]);
    const bool exact = op >= 5 ? (IsNumber(a[0]) && sqlite3_value_type(a[1]) == SQLITE_TEXT)
                                     || (IsNumber(a[1]) && sqlite3_value_type(a[0]) == SQLITE_TEXT)
                               : IsLongNumber(a[0]) || IsLongNumber(a[1]);
    if (!exact) { sqlite3_result_value(c, a[2]); return; }
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const int r = Decimal::Compare(Canonical(a[0]), Canonical(a[1]));
    switch (op) {
    case 5: sqlite3_result_int(c, r == 0); break;
    case 6: sqlite3_result_int(c, r != 0); break;
    case 1: sqlite3_result_int(c, r < 0); break;
    case 2: sqlite3_result_int(c, r <= 0); break;
    case 3: sqlite3_result_int(c, r > 0); break;
    default: sqlite3_result_int(c, r >= 0); break;
    }
}

// KS_SHORT(x, 'operation'): x, unless it is a long number, which the operation cannot take exactly.
void FnShort(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsLongNumber(a[0]))
        RefuseLongNumber(reinterpret_cast<const char*>(sqlite3_value_text(a[1])));
    sqlite3_result_value(c, a[0]);
}

// A plain decimal text ([+-]digits[.digits], no blanks, no exponent) of at most 15 significant
// digits, read in place to what ResultCanonical gives for it: an integer when no digit follows
// the point but zeros, else the double nearest the decimal. False for any other text (left to
// the exact conversion).
bool ResultPlainDecimal(sqlite3_context* c, const char* p, int n)
{
    const char* const end = p + n;
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    const char* const digits = q;
    qint64 whole = 0;
    int significant = 0;
    for (; q < end && *q >= '0' && *q <= '9'; ++q) {
        if (significant || *q != '0') ++significant;
        whole = whole * 10 + (*q - '0');
        if (significant > 15) return false;
    }
    const char* const point = q;
    bool fraction = false;   // a digit other than 0 after the point
    if (q < end && *q == '.') {
        for (++q; q < end && *q >= '0' && *q <= '9'; ++q) {
            if (significant || *q != '0') ++significant;
            if (*q != '0') fraction = true;
        }
    }
    if (q != end || significant > 15 || (point == digits && q - point <= 1)) return false;
    if (!fraction) {
        sqlite3_result_int64(c, negative ? -whole : whole);
        return true;
    }
    double d = 0;
    const auto r = std::from_chars(digits, end, d);
    if (r.ec != std::errc() || r.ptr != end) return false;
    sqlite3_result_double(c, negative ? -d : d);
    return true;
}

// KS_NUMBER(x): a value bound for a NUMBER column. A text converts as Oracle converts it
// (ORA-01722), every digit kept, where SQLite's NUMERIC affinity would keep 15; any other value
// is itself, taking no allocation.
void FnNumber(sqlite3_context* c, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) { sqlite3_result_value(c, a[0]); return; }
    const int n = sqlite3_value_bytes(a[0]);
    if (n == 0) { sqlite3_result_null(c); return; }   // Oracle's empty text
    if (ResultPlainDecimal(c, reinterpret_cast<const char*>(sqlite3_value_text(a[0])), n)) return;
    ResultCanonical(c, Canonical(a[0]));
}

// ---- ORDER BY keys: KS_NK1, KS_NK2, KS_NK3 sort exactly in this order, and plain values take
// no allocation (they are themselves, 0 and NULL; a text is NULL, 0 and NULL and the value
// itself, the key written after these, orders it). A long number's first key is a SQLite
// number no plain value falls between; the second says on which side of that key's own value
// it lies; the third orders long numbers among themselves.

constexpr double kExactDoubles = 9007199254740992.0;   // 2^53
constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63

void FnKey1(sqlite3_context* c, int, sqlite3_value** a)
{
    // A text is ordered by the key after these, the value with its collation.
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT) { sqlite3_result_null(c); return; }
    if (!IsLongNumber(a[0])) { sqlite3_result_value(c, a[0]); return; }
    const QString v = Canonical(a[0]);
    const double d = v.toDouble();
    if (std::fabs(d) >= kExactDoubles && std::fabs(d) < kInt64Bound) {
        // Among 64-bit integers a double would fall between neighbours: the integer below.
        const QString whole = v.section(u'.', 0, 0);
        qint64 floor = whole.toLongLong();
        if (v.startsWith(u'-') && v.contains(u'.')) --floor;
        sqlite3_result_int64(c, floor);
        return;
    }
    sqlite3_result_double(c, d);
}

void FnKey2(sqlite3_context* c, int, sqlite3_value** a)
{
    if (!IsLongNumber(a[0])) { sqlite3_result_int(c, 0); return; }
    const QString v = Canonical(a[0]);
    const double d = v.toDouble();
    if (std::fabs(d) >= kExactDoubles && std::fabs(d) < kInt64Bound) { sqlite3_result_int(c, 1); return; }
    QString key;
    if (!Decimal::Normalize(NumberText(d), key)) { sqlite3_result_int(c, 0); return; }
    sqlite3_result_int(c, Decimal::Compare(v, key));
}

void FnKey3(sqlite3_context* c, int, sqlite3_value** a)
{
    if (!IsLongNumber(a[0])) { sqlite3_result_null(c); return; }
    // Bytes in the order of the values: sign, place of the point, digits; negatives inverted.
    const QByteArray v(static_cast<const char*>(sqlite3_value_blob(a[0])), sqlite3_value_bytes(a[0]));
    const bool negative = v.startsWith('-');
    QByteArray digits = v.mid(negative ? 1 : 0);
    int point = digits.indexOf('.');
    if (point < 0) point = int(digits.size());
    else digits.remove(point, 1);
    int lead = 0;
    while (lead < digits.size() - 1 && digits[lead] == '0') ++lead;
    digits.remove(0, lead);
    point -= lead;
    const int place = point + 0x4000;
    QByteArray key;
    key.append(char(negative ? 1 : 2));
    key.append(char(negative ? 0xFF - (place >> 8) : place >> 8));
    key.append(char(negative ? 0xFF - (place & 0xFF) : place & 0xFF));
    for (const char d : digits) key.append(negative ? char('9' - d + '0') : d);
    if (negative) key.append(char(0xFF));
    sqlite3_result_blob(c, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

// ---- aggregates

// A running sum: a fixed-point one while it fits, its digits after that.
struct TSum {
    qint64 Count = 0;
    TInt M = 0;
    int Scale = 0;
    std::optional<QString> Digits;   // set once the sum left the fixed point
};

void AddTo(TSum& s, sqlite3_value* v)
{
    ++s.Count;
    TInt m = 0;
    int scale = 0;
    if (!s.Digits && Fixed(v, m, scale)) {
        TInt acc = s.M;
        bool overflow = false;
        if (scale > s.Scale) overflow = __builtin_mul_overflow(acc, Pow10(scale - s.Scale), &acc);
        else if (scale < s.Scale) overflow = __builtin_mul_overflow(m, Pow10(s.Scale - scale), &m);
        if (!overflow && !__builtin_add_overflow(acc, m, &acc)) {
            s.M = acc;
            s.Scale = std::max(scale, s.Scale);
            return;
        }
    }
    if (!s.Digits) s.Digits = FixedText(s.M, s.Scale);
    *s.Digits = Decimal::Add(*s.Digits, Canonical(v));
}

void SumStep(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) return;
    TSum* s = fn::AggregateState<TSum>(c);
    if (!s) { sqlite3_result_error(c, "ORA-04030: out of process memory", -1); return; }
    try {
        AddTo(*s, a[0]);
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), int(m.size()));
    }
}

template <bool Average>
void SumFinal(sqlite3_context* c)
{
    const std::unique_ptr<TSum> s = fn::TakeAggregateState<TSum>(c);
    if (!s || s->Count == 0) { sqlite3_result_null(c); return; }
    try {
        if (!Average) {
            if (s->Digits) ResultCanonical(c, *s->Digits);
            else ResultFixed(c, s->M, s->Scale);
        } else {
            TInt q = 0;
            int scale = 0;
            if (!s->Digits && FitsQuotient(s->M, s->Scale, s->Count, 0, q, scale)) ResultFixed(c, q, scale);
            else ResultDivision(c, s->Digits ? *s->Digits : FixedText(s->M, s->Scale), QString::number(s->Count));
        }
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), int(m.size()));
    }
}

struct TExtreme {
    sqlite3_value* Best = nullptr;
    ~TExtreme() { sqlite3_value_free(Best); }
};

template <int Direction>
void ExtremeStep(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) return;
    TExtreme* s = fn::AggregateState<TExtreme>(c);
    if (!s) { sqlite3_result_error(c, "ORA-04030: out of process memory", -1); return; }
    try {
        if (s->Best && Order(a[0], s->Best) * Direction <= 0) return;
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), int(m.size()));
        return;
    }
    sqlite3_value_free(s->Best);
    s->Best = sqlite3_value_dup(a[0]);
}

void ExtremeFinal(sqlite3_context* c)
{
    const std::unique_ptr<TExtreme> s = fn::TakeAggregateState<TExtreme>(c);
    if (!s || !s->Best) { sqlite3_result_null(c); return; }
    sqlite3_result_value(c, s->Best);
}

} // namespace

bool IsLongNumber(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_BLOB) return false;
    const int n = sqlite3_value_bytes(v);
    const char* p = static_cast<const char*>(sqlite3_value_blob(v));
    int i = n > 0 && p[0] == '-' ? 1 : 0;
    const int first = i;
    while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
    if (i == first) return false;
    if (i == n) return true;
    if (p[i] != '.') return false;
    const int point = i++;
    while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
    return i == n && i > point + 1;
}

void ResultNumberText(sqlite3_context* c, const QString& canonical) { ResultCanonical(c, canonical); }

QString LongNumberText(sqlite3_value* v)
{
    const QString text = OracleNumberText(Canonical(v));
    // Oracle's text without a format holds 64 characters at most.
    if (text.size() > 64) RefuseLongNumber("the text (in scientific notation)");
    return text;
}

int CompareLongNumber(sqlite3_value* x, sqlite3_value* y) { return Decimal::Compare(Canonical(x), Canonical(y)); }

void RefuseLongNumber(const char* operation)
{
    throw rtl::EOraError(QStringLiteral("ORA-03001: unimplemented feature: %1 of a number beyond 15 digits")
                             .arg(QString::fromUtf8(operation)));
}

void ResultSum(sqlite3_context* c, sqlite3_value* x, sqlite3_value* y, bool subtract)
{
    TInt a = 0, b = 0;
    int sa = 0, sb = 0;
    if (Fixed(x, a, sa) && Fixed(y, b, sb)) {   // below 2^63 * 10^15 after aligning: no overflow
        if (subtract) b = -b;
        if (sa < sb) a *= Pow10(sb - sa); else b *= Pow10(sa - sb);
        ResultFixed(c, a + b, std::max(sa, sb));
        return;
    }
    ResultCanonical(c, subtract ? Decimal::Subtract(Canonical(x), Canonical(y)) : Decimal::Add(Canonical(x), Canonical(y)));
}

void ResultQuotient(sqlite3_context* c, sqlite3_value* x, sqlite3_value* y)
{
    TInt a = 0, b = 0, q = 0;
    int sa = 0, sb = 0, scale = 0;
    if (Fixed(x, a, sa) && Fixed(y, b, sb)) {
        if (b == 0) throw rtl::EOraError(QStringLiteral("ORA-01476: divisor is equal to zero"));
        if (FitsQuotient(a, sa, b, sb, q, scale)) { ResultFixed(c, q, scale); return; }
    }
    ResultDivision(c, Canonical(x), Canonical(y));
}

void RegisterNumberFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "KS_MUL", 2, flags, nullptr, Safe<FnMul>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_CMP", 4, flags, nullptr, Safe<FnCmp>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_NUMBER", 1, flags, nullptr, Safe<FnNumber>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_SHORT", 2, flags, nullptr, Safe<FnShort>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_NK1", 1, flags, nullptr, Safe<FnKey1>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_NK2", 1, flags, nullptr, Safe<FnKey2>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_NK3", 1, flags, nullptr, Safe<FnKey3>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_SUM", 1, flags, nullptr, nullptr, SumStep, SumFinal<false>, nullptr);
    sqlite3_create_function_v2(db, "KS_AVG", 1, flags, nullptr, nullptr, SumStep, SumFinal<true>, nullptr);
    sqlite3_create_function_v2(db, "KS_MIN", 1, flags, nullptr, nullptr, ExtremeStep<-1>, ExtremeFinal, nullptr);
    sqlite3_create_function_v2(db, "KS_MAX", 1, flags, nullptr, nullptr, ExtremeStep<1>, ExtremeFinal, nullptr);
}

} // namespace dac::standin
