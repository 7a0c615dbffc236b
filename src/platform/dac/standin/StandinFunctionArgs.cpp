// How the stand-in's SQL functions read their arguments and give their results.

#include "platform/dac/standin/StandinFunctionArgs.h"

#include "platform/dac/standin/StandinNumbers.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/TextEncoding.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace dac::standin::fn {

[[noreturn]] void Ora(const char* message)
{
    throw rtl::EOraError(QString::fromLatin1(message));
}

TFunctionContext* Ctx(sqlite3_context* c) { return static_cast<TFunctionContext*>(sqlite3_user_data(c)); }

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

QString Text(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return NumberText(static_cast<qint64>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return OracleNumberText(sqlite3_value_double(v));
    case SQLITE_BLOB:
        // A number kept as its digits converts as a number; any other blob is RAW.
        if (IsLongNumber(v)) return LongNumberText(v);
        return QString::fromLatin1(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).toHex().toUpper());
    default: return rtl::Utf8Value(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

bool IsDateValue(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    const QString t = Text(v);
    return LooksLikeDate(t) || LooksLikeTimestamp(t);
}

thread_local const char* GFunctionName = "";


TNum Num(sqlite3_value* v)
{
    TNum n;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: n.IsInt = true; n.I = sqlite3_value_int64(v); n.D = static_cast<double>(n.I); return n;
    case SQLITE_FLOAT: n.D = sqlite3_value_double(v); return n;
    default: {
        double d = 0;
        bool isInt = false;
        qint64 i = 0;
        // Numbers beyond SQLite's precision are kept as the blob of their digits; a double would lose them.
        if (IsLongNumber(v)) RefuseLongNumber(GFunctionName);
        const QString t = sqlite3_value_type(v) == SQLITE_BLOB
                              ? QString::fromLatin1(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)) : Text(v);
        if (!ParseNumber(t, d, &isInt, &i)) Ora("ORA-01722: invalid number");
        n.D = d;
        n.IsInt = isInt;
        n.I = i;
        return n;
    }
    }
}

double Dbl(sqlite3_value* v) { return Num(v).D; }

// An integer argument, truncated as Oracle converts one; beyond the range of the conversion ORA-01426.
qint64 Int(sqlite3_value* v)
{
    const TNum n = Num(v);
    if (n.IsInt) return n.I;
    if (!(std::fabs(n.D) < 9.2e18)) Ora("ORA-01426: numeric overflow");   // NaN too
    return static_cast<qint64>(std::trunc(n.D));
}

// A length, position or count of text: Oracle takes 32 bits for them.
int Int32(sqlite3_value* v)
{
    const qint64 i = Int(v);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) Ora("ORA-01426: numeric overflow");
    return static_cast<int>(i);
}

qsizetype Utf8Length(QStringView s)
{
    // Four ASCII letters at a time, as most texts are; a block holding any other letter one by one.
    const char16_t* p = s.utf16();
    const char16_t* const e = p + s.size();
    qsizetype n = 0;
    while (p != e) {
        if (e - p >= 4) {
            quint64 block;
            std::memcpy(&block, p, sizeof block);
            if ((block & 0xFF80FF80FF80FF80ull) == 0) {
                n += 4;
                p += 4;
                continue;
            }
        }
        const char16_t u = *p++;
        n += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
    }
    return n;
}

// The longest VARCHAR2, in bytes: 4000 in SQL, 32767 in PL/SQL.
qsizetype VarcharLimit(sqlite3_context* c) { return Ctx(c)->PlSql ? 32767 : 4000; }

// Whether a text is longer than a VARCHAR2 can be (so it came from a CLOB).
bool IsClobText(sqlite3_context* c, const QString& s)
{
    const qsizetype limit = VarcharLimit(c);
    return s.size() > limit || (s.size() * 3 > limit && Utf8Length(s) > limit);
}

// The longest a result may grow while it is made, in characters (a VARCHAR2's characters
// hold at least as many bytes).
qsizetype GrowLimit(sqlite3_context* c, bool clob) { return clob ? kMaxClobChars : VarcharLimit(c); }

[[noreturn]] void TooLongForPlSql() { Ora("ORA-06502: PL/SQL: numeric or value error: character string buffer too small"); }

// A function's text result. A VARCHAR2 one longer than the type is cut to its bytes in SQL,
// as Oracle does without an error, and fails in PL/SQL; a CLOB one longer than the stand-in
// keeps is refused.
void ResultLimited(sqlite3_context* c, QString s, bool clob)
{
    const qsizetype limit = VarcharLimit(c);
    if (clob) {
        if (s.size() > kMaxClobChars) NotSupported(QStringLiteral("texts longer than %1 characters").arg(kMaxClobChars));
    } else if (s.size() * 3 > limit) {
        qsizetype bytes = 0, i = 0;
        for (; i < s.size(); ++i) {
            const QChar ch = s[i];
            const qsizetype w = ch.isHighSurrogate() ? 4 : ch.unicode() < 0x80 ? 1 : ch.unicode() < 0x800 ? 2 : 3;
            if (bytes + w > limit) break;
            bytes += w;
            if (ch.isHighSurrogate()) ++i;
        }
        if (i < s.size() && Ctx(c)->PlSql) TooLongForPlSql();
        s.truncate(i);
    }
    ResultText(c, s);
}

db::TCalendarValue Date(sqlite3_context* c, sqlite3_value* v)
{
    const QString t = Text(v);
    const db::TCalendarValue d = ParseCalendarText(t);
    if (d.IsValid()) return d;
    // Implicit conversion with the session's date format, as Oracle does.
    return ParseOraDate(t, Ctx(c)->NlsDateFormat, Ctx(c)->Now(), true);
}

void ResultText(sqlite3_context* c, const QString& s)
{
    if (s.isEmpty()) { sqlite3_result_null(c); return; }
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(c, u.constData(), u.size(), SQLITE_TRANSIENT);
}

void ResultNumber(sqlite3_context* c, double d)
{
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) sqlite3_result_int64(c, static_cast<qint64>(d));
    else sqlite3_result_double(c, d);
}

// A date or time value in its stored form (its kind says DATE or TIMESTAMP).
void ResultDate(sqlite3_context* c, const db::TCalendarValue& d) { ResultText(c, CalendarStorageText(d)); }

// Date text in the session's format, for implicit conversions to text.
QString DisplayText(sqlite3_context* c, sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) return SessionText(Text(v), *Ctx(c));
    return Text(v);
}

} // namespace dac::standin::fn

namespace dac::standin {

QString SessionText(const QString& stored, const TFunctionContext& ctx)
{
    if (LooksLikeDate(stored)) return FormatOraDate(ParseCalendarText(stored), ctx.NlsDateFormat);
    if (LooksLikeTimestamp(stored)) return FormatOraDate(ParseCalendarText(stored), ctx.NlsTimestampFormat);
    return stored;
}

QString SessionText(const db::TCalendarValue& value, const TFunctionContext& ctx)
{
    // A DATE's stored text reads back as the same reading: formatted without the text between.
    if (value.Kind() == db::TCalendarValue::ckDate) return FormatOraDate(value, ctx.NlsDateFormat);
    return SessionText(CalendarStorageText(value), ctx);
}

} // namespace dac::standin
