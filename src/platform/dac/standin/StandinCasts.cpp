// CAST in the stand-in: "CAST(expr AS type)" becomes KS_CAST(expr, kind, length or precision,
// scale, char semantics), which converts the stand-in's value forms (date and timestamp texts,
// texts under the session's NLS formats, SQLite numbers, long numbers kept as digits) as Oracle
// does. Targets it does not convert are refused with ORA-03001 when the statement is rewritten.
// Also the collation of DATE and TIMESTAMP columns, under which a DATE equals the timestamp of
// the same instant, as Oracle compares them, how a TIMESTAMP(p) column stores a value, and
// TO_TIMESTAMP_TZ, TO_YMINTERVAL and TO_DSINTERVAL (the SQL form "[+-]y-m" / "[+-]d hh:mi:ss[.f]"
// and the ISO form "P1Y2M" / "P1DT2H3M4.5S"; ORA-01867 for any other text). Their values are
// the stand-in's interval texts, as an INTERVAL literal gives: "+000000001-02" and
// "+000000001 02:03:04.500000000".
//
// The targets converted: DATE, TIMESTAMP[(p)],
// TIMESTAMP[(p)] WITH TIME ZONE (of a zoned value), VARCHAR2 / CHAR / NVARCHAR2 / NCHAR(n) and
// NUMBER[(p[,s])] / INTEGER; any other target (CLOB, RAW, FLOAT, WITH LOCAL TIME ZONE, MULTISET,
// types) is ORA-03001 naming it. Texts are read and written under the session's NLS formats;
// timestamps round to the target's fraction (to DATE: to the second); numbers round to the scale,
// ORA-01438 past the precision, long numbers digit for digit; a text longer than VARCHAR2(n) or
// CHAR(n) is cut, any other value is ORA-25137; a number or raw to a calendar type (and a calendar
// value to NUMBER) is ORA-00932.

#include "platform/dac/standin/StandinFunctionArgs.h"
#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinNumbers.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinSql.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"
#include "platform/rtl/TextEncoding.h"

#include <QHash>
#include <QRegularExpression>

#include <cstring>

namespace dac::standin {

namespace Decimal = db::Decimal;

namespace {

// The targets KS_CAST converts to.
enum TCastKind { ckDate = 1, ckTimestamp, ckTimestampTz, ckVarchar, ckChar, ckNumber };
constexpr int kNoScale = -127;   // a NUMBER without precision and scale

[[noreturn]] void Ora(const QString& message) { throw rtl::EOraError(message); }

// ---------------------------------------------------------------------------
// The rewrite

// Index of AS at the top level of the parentheses [open + 1, close); -1 when there is none.
int TopLevelAs(const TToks& t, int open, int close)
{
    for (int k = open + 1; k < close; ++k) {
        if (IsSym(t, k, "(")) {
            const int c = MatchParen(t, k);
            if (c < 0) return -1;
            k = c;
        } else if (IsWordAt(t, k, "AS")) {
            return k;
        }
    }
    return -1;
}

} // namespace

TToks RewriteCasts(const TToks& s)
{
    TToks t = s;
    for (int i = 0; i + 1 < static_cast<int>(t.size()); ++i) {
        if (!IsWordAt(t, i, "CAST") || !IsSym(t, i + 1, "(") || IsSym(t, i - 1, ".")) continue;
        const int close = MatchParen(t, i + 1);
        if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        if (IsWordAt(t, i + 2, "MULTISET")) NotSupported(QStringLiteral("CAST(MULTISET ...)"));
        const int as = TopLevelAs(t, i + 1, close);
        if (as < 0 || as == i + 2) Ora(QStringLiteral("ORA-00905: missing keyword"));
        ddl::TCur c{t, as + 1};
        const QString typeText = ddl::ReadType(c);
        if (c.I != close) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        const TOraColumn type = ColumnOfType(QString(), typeText);
        int kind = 0, size = 0, scale = 0;
        switch (type.TypeCode) {
        case OraType::DATE: kind = ckDate; break;
        case OraType::TIMESTAMP: kind = ckTimestamp; size = type.Scale; break;
        case OraType::TIMESTAMP_TZ: kind = ckTimestampTz; size = type.Scale; break;
        case OraType::VARCHAR2: case OraType::CHAR:
            kind = type.TypeCode == OraType::CHAR ? ckChar : ckVarchar;
            size = type.CharLength;
            // NVARCHAR2 and NCHAR count characters.
            scale = type.CharUsed || type.National ? 1 : 0;
            break;
        case OraType::NUMBER:
            if (type.TypeName != QLatin1String("NUMBER")) break;   // FLOAT
            kind = ckNumber;
            size = type.Precision;
            scale = type.Scale;
            if (scale < 0 && scale != kNoScale) kind = 0;          // a negative scale
            break;
        default: break;
        }
        if (kind == 0) NotSupported(QStringLiteral("CAST to %1").arg(typeText));
        if ((kind == ckVarchar || kind == ckChar) && (size < 1 || size > (kind == ckChar ? 2000 : 4000)))
            Ora(QStringLiteral("ORA-00910: specified length too long for its datatype"));
        TToks args = {SymTok(QStringLiteral(",")), NumTok(QString::number(kind)), SymTok(QStringLiteral(",")),
                      NumTok(QString::number(size)), SymTok(QStringLiteral(",")), NumTok(QString::number(scale))};
        t.erase(t.begin() + as, t.begin() + close);
        t.insert(t.begin() + as, args.begin(), args.end());
        t[i] = WordTok(QStringLiteral("KS_CAST"));
    }
    return t;
}

namespace {

// ---------------------------------------------------------------------------
// The function

using fn::Ctx;
using fn::ResultText;

QString TextOf(sqlite3_value* v)
{
    return rtl::Utf8Value(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// What Oracle names the value's type in ORA-00932.
QString TypeNameOf(sqlite3_value* v, const db::TCalendarValue& calendar)
{
    if (calendar.IsValid()) return calendar.Kind() == db::TCalendarValue::ckDate ? QStringLiteral("DATE")
                                   : calendar.HasZone()                           ? QStringLiteral("TIMESTAMP WITH TIME ZONE")
                                                                                   : QStringLiteral("TIMESTAMP");
    if (sqlite3_value_type(v) == SQLITE_BLOB && !IsLongNumber(v)) return QStringLiteral("BINARY");
    if (sqlite3_value_type(v) == SQLITE_TEXT) return QStringLiteral("CHAR");
    return QStringLiteral("NUMBER");
}

[[noreturn]] void Inconsistent(const char* expected, sqlite3_value* v, const db::TCalendarValue& calendar)
{
    Ora(QStringLiteral("ORA-00932: inconsistent datatypes: expected %1 got %2").arg(QLatin1String(expected), TypeNameOf(v, calendar)));
}

// The canonical decimal of a number value, or of a text as Oracle reads it (ORA-01722).
QString CanonicalNumber(sqlite3_value* v)
{
    QString out;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        if (!Decimal::Normalize(NumberText(sqlite3_value_double(v)), out)) Ora(QStringLiteral("ORA-01426: numeric overflow"));
        return out;
    case SQLITE_BLOB: return QString::fromLatin1(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: out = ExactNumberText(TextOf(v).trimmed()); break;
    }
    if (out.isEmpty()) Ora(QStringLiteral("ORA-01722: invalid number"));
    return out;
}

// NUMBER(p, s): rounded to s, at most p - s digits before the point (ORA-01438).
void ResultNumberCast(sqlite3_context* c, sqlite3_value* v, int precision, int scale)
{
    QString value = CanonicalNumber(v);
    if (scale != kNoScale) {
        value = Decimal::RoundToScale(value, scale);
        const QString body = value.startsWith(u'-') ? value.mid(1) : value;
        const qsizetype point = body.indexOf(u'.');
        const QString whole = point < 0 ? body : body.left(point);
        const int wholeDigits = whole == QLatin1String("0") ? 0 : int(whole.size());
        int leadingZeros = 0;   // of the fraction, when there is no whole part
        if (wholeDigits == 0 && point >= 0)
            while (point + 1 + leadingZeros < body.size() && body[point + 1 + leadingZeros] == u'0') ++leadingZeros;
        const bool fits = precision - scale >= 0 ? wholeDigits <= precision - scale
                                                 : wholeDigits == 0 && (value == QLatin1String("0") || leadingZeros >= scale - precision);
        if (precision > 0 && !fits) Ora(QStringLiteral("ORA-01438: value larger than specified precision allowed for this column"));
    }
    if (NeedsExactDigits(value)) {
        const QByteArray digits = value.toLatin1();
        sqlite3_result_blob(c, digits.constData(), int(digits.size()), SQLITE_TRANSIENT);
    } else if (value.contains(u'.')) {
        sqlite3_result_double(c, value.toDouble());
    } else {
        sqlite3_result_int64(c, value.toLongLong());
    }
}

// The text Oracle makes of a number: no zero before the point (".5", "-.5").
QString OracleNumberText(sqlite3_value* v)
{
    return dac::standin::OracleNumberText(CanonicalNumber(v));
}

// Length in the units of the target (bytes, or characters).
qsizetype Units(const QString& s, bool chars) { return chars ? s.size() : s.toUtf8().size(); }

// The longest start of s within n units, never cutting a character.
QString Cut(const QString& s, qsizetype n, bool chars)
{
    if (chars) return s.left(n);
    qsizetype bytes = 0, k = 0;
    for (; k < s.size(); ++k) {
        const bool pair = s[k].isHighSurrogate() && k + 1 < s.size();
        const qsizetype w = pair ? 4 : s[k].unicode() < 0x80 ? 1 : s[k].unicode() < 0x800 ? 2 : 3;
        if (bytes + w > n) break;
        bytes += w;
        if (pair) ++k;
    }
    return s.left(k);
}

void FnCast(sqlite3_context* c, int, sqlite3_value** a)
{
    sqlite3_value* v = a[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) { sqlite3_result_null(c); return; }
    const int kind = sqlite3_value_int(a[1]), size = sqlite3_value_int(a[2]), scale = sqlite3_value_int(a[3]);
    using db::TCalendarValue;
    TCalendarValue calendar;
    QString text;
    if (type == SQLITE_TEXT) {
        text = TextOf(v);
        if (LooksLikeDate(text) || LooksLikeTimestamp(text)) calendar = ParseCalendarText(text);
    }
    const bool isText = type == SQLITE_TEXT && !calendar.IsValid();
    TFunctionContext* x = Ctx(c);
    switch (kind) {
    case ckDate:
        if (isText) calendar = ParseOraDate(text, x->NlsDateFormat, x->Now(), true);
        if (!calendar.IsValid()) Inconsistent("DATE", v, calendar);
        ResultText(c, CalendarStorageText(CalendarRounded(calendar.WithKind(TCalendarValue::ckTimestamp, 9), 0).WithKind(TCalendarValue::ckDate)));
        return;
    case ckTimestamp:
        if (isText) calendar = ParseOraDate(text, x->NlsTimestampFormat, x->Now());
        if (!calendar.IsValid()) Inconsistent("TIMESTAMP", v, calendar);
        ResultText(c, CalendarStorageText(CalendarRounded(calendar.WithKind(TCalendarValue::ckTimestamp, 9), size)));
        return;
    case ckTimestampTz:
        if (isText) calendar = ParseOraDate(text, NlsTimestampTzFormat(), x->Now());
        if (!calendar.IsValid()) Inconsistent("TIMESTAMP WITH TIME ZONE", v, calendar);
        // A reading without a zone would take the session's time zone, which the stand-in does not model.
        if (!calendar.HasZone()) NotSupported(QStringLiteral("CAST of a value without a time zone to TIMESTAMP WITH TIME ZONE"));
        ResultText(c, CalendarStorageText(CalendarRounded(calendar.WithKind(TCalendarValue::ckTimestampTz, 9), size)));
        return;
    case ckNumber:
        if (calendar.IsValid() || (type == SQLITE_BLOB && !IsLongNumber(v))) Inconsistent("NUMBER", v, calendar);
        ResultNumberCast(c, v, size, scale);
        return;
    case ckVarchar: case ckChar: {
        const bool chars = scale != 0;
        QString out;
        if (calendar.IsValid())
            out = FormatOraDate(calendar, calendar.Kind() == TCalendarValue::ckDate ? x->NlsDateFormat
                                          : calendar.HasZone()                    ? NlsTimestampTzFormat()
                                                                                  : x->NlsTimestampFormat);
        else if (isText) out = text;
        else if (type == SQLITE_BLOB && !IsLongNumber(v))
            out = QString::fromLatin1(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).toHex().toUpper());
        else out = OracleNumberText(v);
        if (Units(out, chars) > size) {
            // A character value is cut to the length; any other that does not fit is an error.
            if (!isText) Ora(QStringLiteral("ORA-25137: Data value out of range"));
            out = Cut(out, size, chars);
        }
        if (kind == ckChar && !out.isEmpty()) out += QString(size - Units(out, chars), u' ');
        ResultText(c, out);
        return;
    }
    default: sqlite3_result_null(c); return;
    }
}

// Whether a NUMBER column of the scale would keep the value otherwise (Oracle rounds when it
// stores), on its decimal digits. A whole number in a column of scale 0 or more costs no text.
bool NumberUnfit(sqlite3_value* v, int scale)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL || (type == SQLITE_INTEGER && scale >= 0)) return false;
    const QString value = CanonicalNumber(v);
    return Decimal::RoundToScale(value, scale) != value;
}

// KS_NUMBER_FIT(value, scale, check): the value as a NUMBER(p, scale) column keeps it (Oracle
// rounds when it stores), on its decimal digits. With check, 1 when that differs from the value,
// else 0. A whole number in a column of scale 0 or more costs no text.
void FnNumberFit(sqlite3_context* c, int, sqlite3_value** a)
{
    sqlite3_value* v = a[0];
    const int scale = sqlite3_value_int(a[1]);
    if (sqlite3_value_int(a[2]) != 0) {
        sqlite3_result_int(c, NumberUnfit(v, scale) ? 1 : 0);
        return;
    }
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL || (type == SQLITE_INTEGER && scale >= 0)) {
        sqlite3_result_value(c, v);
        return;
    }
    ResultNumberCast(c, v, 0, scale);
}

// KS_NUMBERS_UNFIT(value, scale, value, scale, ...): 1 when any value differs from what its
// NUMBER column of that scale keeps, else 0. A row's columns in one call: a table's insert
// trigger asks it of every row.
void FnNumbersUnfit(sqlite3_context* c, int argc, sqlite3_value** a)
{
    for (int i = 0; i + 1 < argc; i += 2)
        if (NumberUnfit(a[i], sqlite3_value_int(a[i + 1]))) {
            sqlite3_result_int(c, 1);
            return;
        }
    sqlite3_result_int(c, 0);
}

// KS_TS_FIT(value, precision, zoned, check): the value as a TIMESTAMP(precision) column keeps it
// (Oracle rounds when it stores): the fraction rounded, a DATE made a timestamp (in a column WITH
// TIME ZONE it would take the session's zone, so it stays as it is). With check, 1 when that
// differs from the value, else 0. The stored nine-digit form that already fits costs no allocation.
void FnTimestampFit(sqlite3_context* c, int, sqlite3_value** a)
{
    sqlite3_value* v = a[0];
    const bool check = sqlite3_value_int(a[3]) != 0;
    auto unchanged = [&] {
        if (check) sqlite3_result_int(c, 0);
        else sqlite3_result_value(c, v);
    };
    if (sqlite3_value_type(v) != SQLITE_TEXT) { unchanged(); return; }
    const int precision = qBound(0, sqlite3_value_int(a[1]), 9);
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    if (n == 29 && p[19] == '.') {
        bool fits = true;
        for (int k = 20 + precision; k < 29 && fits; ++k) fits = p[k] == '0';
        if (fits) { unchanged(); return; }
    }
    const QString text = QString::fromUtf8(p, n);
    using db::TCalendarValue;
    TCalendarValue value;
    if (LooksLikeTimestamp(text)) value = ParseCalendarText(text);
    else if (LooksLikeDate(text) && sqlite3_value_int(a[2]) == 0) value = ParseCalendarText(text).WithKind(TCalendarValue::ckTimestamp, 9);
    if (!value.IsValid()) { unchanged(); return; }
    const QString fitted = CalendarStorageText(CalendarRounded(value, precision));
    if (fitted == text) { unchanged(); return; }
    if (check) sqlite3_result_int(c, 1);
    else ResultText(c, fitted);
}

// KS_INSERTED(rowid, statement, ...): what a table's AFTER INSERT trigger does to a row that
// needs it (a DEFAULT ON NULL column filled, values rounded to their columns), each statement
// run with the row's rowid as ?1, in order; the first error is the INSERT's. Run here rather
// than written as the trigger's body: SQLite allocates and clears a trigger program's registers
// each time it fires, and the body's UPDATEs (their keys, indexes and own triggers) held most of
// them, on every row, for work few rows need. The statements are prepared once a connection.
struct TInsertedWork {
    sqlite3* Db = nullptr;
    QHash<QByteArray, sqlite3_stmt*> Statements;
    ~TInsertedWork()
    {
        for (sqlite3_stmt* st : std::as_const(Statements)) sqlite3_finalize(st);
    }
};

void FnInserted(sqlite3_context* c, int argc, sqlite3_value** a)
{
    auto* work = static_cast<TInsertedWork*>(sqlite3_user_data(c));
    const sqlite3_int64 rowid = sqlite3_value_int64(a[0]);
    for (int i = 1; i < argc; ++i) {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(a[i]));
        const int bytes = sqlite3_value_bytes(a[i]);
        auto it = work->Statements.find(QByteArray::fromRawData(text, bytes));
        sqlite3_stmt* st = it == work->Statements.end() ? nullptr : *it;
        // One still stepping (the same work met again under itself) is left to its caller.
        const bool own = st && sqlite3_stmt_busy(st);
        if (!st || own) {
            st = nullptr;
            if (sqlite3_prepare_v2(work->Db, text, bytes, &st, nullptr) != SQLITE_OK) {
                const QByteArray message = sqlite3_errmsg(work->Db);
                sqlite3_finalize(st);
                sqlite3_result_error(c, message.constData(), int(message.size()));
                return;
            }
            if (!own) work->Statements.insert(QByteArray(text, bytes), st);
        }
        sqlite3_bind_int64(st, 1, rowid);
        const int rc = sqlite3_step(st);
        const QByteArray message = rc == SQLITE_DONE || rc == SQLITE_ROW ? QByteArray() : QByteArray(sqlite3_errmsg(work->Db));
        if (own) sqlite3_finalize(st);
        else sqlite3_reset(st);
        if (!message.isNull()) {
            sqlite3_result_error(c, message.constData(), int(message.size()));
            return;
        }
    }
    sqlite3_result_null(c);
}

// TO_TIMESTAMP_TZ: a text without a zone would take the session's time zone, which the stand-in
// does not model.
void FnToTimestampTz(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) { sqlite3_result_null(c); return; }
    const QString s = sqlite3_value_type(a[0]) == SQLITE_TEXT ? TextOf(a[0]) : QString();
    db::TCalendarValue v = ParseCalendarText(s);
    if (!(argc == 1 && v.IsValid())) {
        const QString fmt = argc > 1 && sqlite3_value_type(a[1]) != SQLITE_NULL ? TextOf(a[1]) : NlsTimestampTzFormat();
        v = ParseOraDate(s, fmt, Ctx(c)->Now());
    }
    if (!v.HasZone()) NotSupported(QStringLiteral("TO_TIMESTAMP_TZ of a value without a time zone (the session's time zone)"));
    ResultText(c, CalendarStorageText(v));
}

[[noreturn]] void InvalidInterval() { Ora(QStringLiteral("ORA-01867: the interval is invalid")); }

void FnToYmInterval(sqlite3_context* c, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) { sqlite3_result_null(c); return; }
    const QString s = TextOf(a[0]).trimmed();
    static const QRegularExpression sqlForm(QStringLiteral("^([+-]?)(\\d{1,9})-(\\d{1,2})$"));
    static const QRegularExpression isoForm(QStringLiteral("^([+-]?)P(?:(\\d{1,9})Y)?(?:(\\d{1,9})M)?$"));
    qint64 years = 0, months = 0;
    bool negative = false;
    if (const auto m = sqlForm.match(s); m.hasMatch()) {
        negative = m.captured(1) == QLatin1String("-");
        years = m.captured(2).toLongLong();
        months = m.captured(3).toLongLong();
        if (months > 11) InvalidInterval();
    } else if (const auto iso = isoForm.match(s); iso.hasMatch() && (iso.capturedLength(2) > 0 || iso.capturedLength(3) > 0)) {
        negative = iso.captured(1) == QLatin1String("-");
        const qint64 total = iso.captured(2).toLongLong() * 12 + iso.captured(3).toLongLong();
        years = total / 12;
        months = total % 12;
        if (years > 999999999) InvalidInterval();
    } else {
        InvalidInterval();
    }
    if (years == 0 && months == 0) negative = false;
    ResultText(c, QStringLiteral("%1%2-%3").arg(QChar(negative ? u'-' : u'+')).arg(years, 9, 10, QLatin1Char('0')).arg(months, 2, 10, QLatin1Char('0')));
}

void FnToDsInterval(sqlite3_context* c, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) { sqlite3_result_null(c); return; }
    const QString s = TextOf(a[0]).trimmed();
    TDaySpan span;
    if (!ParseIntervalDay(s, span)) {
        static const QRegularExpression isoForm(
            QStringLiteral("^([+-]?)P(?:(\\d{1,9})D)?(?:T(?:(\\d{1,9})H)?(?:(\\d{1,9})M)?(?:(\\d{1,9})(?:\\.(\\d{1,9}))?S)?)?$"));
        const auto m = isoForm.match(s);
        if (!m.hasMatch() || s.endsWith(u'T') || s.endsWith(u'P')) InvalidInterval();
        constexpr qint64 second = 1000000000LL;
        constexpr qint64 day = 86400 * second;
        const qint64 nanos = m.captured(3).toLongLong() * 3600 * second + m.captured(4).toLongLong() * 60 * second
                             + m.captured(5).toLongLong() * second + (m.captured(6) + QStringLiteral("00000000")).left(9).toLongLong();
        span.Negative = m.captured(1) == QLatin1String("-");
        span.Days = m.captured(2).toLongLong() + nanos / day;
        span.Nanoseconds = nanos % day;
        if (span.Days > 999999999) InvalidInterval();
    }
    if (span.Days == 0 && span.Nanoseconds == 0) span.Negative = false;
    ResultText(c, IntervalDayText(span));
}

using fn::Safe;

// ---------------------------------------------------------------------------
// The collation of calendar columns

// The length of a stored calendar text without a fraction of zeros (".000000000"), so that
// "2024-01-01T10:00:00" (a DATE) and "2024-01-01T10:00:00.000000000" (a timestamp) are one
// value; anything else compares as its bytes.
int WithoutZeroFraction(const char* p, int n)
{
    int k = n;
    while (k > 0 && p[k - 1] == '0') --k;
    return k < n && k > 0 && p[k - 1] == '.' ? k - 1 : n;
}

int CompareCalendarTexts(void*, int na, const void* a, int nb, const void* b)
{
    const char* pa = static_cast<const char*>(a);
    const char* pb = static_cast<const char*>(b);
    na = WithoutZeroFraction(pa, na);
    nb = WithoutZeroFraction(pb, nb);
    const int common = qMin(na, nb);
    const int r = common > 0 ? std::memcmp(pa, pb, size_t(common)) : 0;   // an empty text's pointer may be null
    return r != 0 ? r : na - nb;
}

} // namespace

void RegisterCastFunctions(sqlite3* db, TFunctionContext* ctx)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "KS_CAST", 4, flags, ctx, Safe<FnCast>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_TS_FIT", 4, flags, ctx, Safe<FnTimestampFit>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_NUMBER_FIT", 3, flags, ctx, Safe<FnNumberFit>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_NUMBERS_UNFIT", -1, flags, ctx, Safe<FnNumbersUnfit>, nullptr, nullptr, nullptr);
    // It changes rows: neither innocuous nor deterministic. Its statements go with it (the
    // connection parked or closed drops it first).
    sqlite3_create_function_v2(db, "KS_INSERTED", -1, SQLITE_UTF8, new TInsertedWork{db, {}}, Safe<FnInserted>, nullptr, nullptr,
                               [](void* work) { delete static_cast<TInsertedWork*>(work); });
    for (int n = 1; n <= 3; ++n) sqlite3_create_function_v2(db, "TO_TIMESTAMP_TZ", n, flags, ctx, Safe<FnToTimestampTz>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "TO_YMINTERVAL", 1, flags, ctx, Safe<FnToYmInterval>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "TO_DSINTERVAL", 1, flags, ctx, Safe<FnToDsInterval>, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, "KS_CALENDAR", SQLITE_UTF8, nullptr, CompareCalendarTexts, nullptr);
}

} // namespace dac::standin
