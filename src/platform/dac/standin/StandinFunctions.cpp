/*
 * Gives SQLite the Oracle-named scalar functions and the KS_ helpers that rewritten SQL calls. A
 * table pairs each SQL name with a wrapper. RegisterFunctions installs the table on a connection
 * together with the session's TFunctionContext, which the functions reach through Ctx for the
 * clock, formats, sequences and the PL/SQL flag. A call passes through Safe, reads its arguments
 * with the fn helpers, then either sets one result or throws, and Safe turns the exception into an
 * SQLite error. Dates travel as stored text and long numbers as blobs of digits, so functions test
 * for those forms before treating a value as plain text, RAW or a double.
 */
#include "platform/dac/standin/StandinFunctions.h"

#include "platform/dac/standin/StandinFunctionArgs.h"

#include "platform/dac/standin/StandinNumbers.h"
#include "platform/dac/standin/StandinRowids.h"
#include "platform/dac/standin/StandinSql.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <pwd.h>
#include <unistd.h>
#include "platform/dac/standin/StandinSqlite.h"


namespace dac::standin {

namespace {

using namespace fn;
using db::TCalendarValue;

// ---- session values

void FnSysdate(sqlite3_context* c, int, sqlite3_value**) { ResultDate(c, Ctx(c)->Now().WithKind(TCalendarValue::ckDate)); }
void FnSystimestamp(sqlite3_context* c, int, sqlite3_value**) { ResultDate(c, Ctx(c)->Now().WithKind(TCalendarValue::ckTimestamp, 9)); }
void FnUser(sqlite3_context* c, int, sqlite3_value**) { ResultText(c, Ctx(c)->User()); }
void FnSchema(sqlite3_context* c, int, sqlite3_value**) { ResultText(c, Ctx(c)->Schema()); }
// Derived from the session number: session 7 gives 107.
void FnUid(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 100 + Ctx(c)->SessionId); }
void FnVersion(sqlite3_context* c, int, sqlite3_value**) { ResultText(c, Ctx(c)->ServerVersion()); }
void FnBanner(sqlite3_context* c, int, sqlite3_value**) { ResultText(c, Ctx(c)->ServerBanner()); }
// The context's callback is optional. Without one the result is an empty JSON array, so whatever
// parses the text still gets valid JSON. The four functions that follow work the same way, each
// with its own callback.
void FnSessions(sqlite3_context* c, int, sqlite3_value**)
{
    ResultText(c, Ctx(c)->SessionsJson ? Ctx(c)->SessionsJson() : QStringLiteral("[]"));
}
void FnSqlTexts(sqlite3_context* c, int, sqlite3_value**)
{
    ResultText(c, Ctx(c)->SqlTextsJson ? Ctx(c)->SqlTextsJson() : QStringLiteral("[]"));
}
void FnOpenCursors(sqlite3_context* c, int, sqlite3_value**)
{
    ResultText(c, Ctx(c)->OpenCursorsJson ? Ctx(c)->OpenCursorsJson() : QStringLiteral("[]"));
}
void FnLocks(sqlite3_context* c, int, sqlite3_value**)
{
    ResultText(c, Ctx(c)->LocksJson ? Ctx(c)->LocksJson() : QStringLiteral("[]"));
}
void FnSegments(sqlite3_context* c, int, sqlite3_value**)
{
    ResultText(c, Ctx(c)->SegmentsJson ? Ctx(c)->SegmentsJson() : QStringLiteral("[]"));
}
void FnSessionId(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, Ctx(c)->SessionId); }
void FnTransactionId(sqlite3_context* c, int, sqlite3_value**) { ResultText(c, Ctx(c)->LocalTransactionId()); }
// The session's trace file (v$diag_info): its server process's number and the identifier it set.
void FnTraceFile(sqlite3_context* c, int, sqlite3_value**)
{
    const TFunctionContext* x = Ctx(c);
    // Session 7 with the identifier abc gives standin_ora_10007_abc.trc in the trace folder;
    // without an identifier the second underscore is left out too.
    QString name = QStringLiteral("%1/standin_ora_%2").arg(QLatin1String(kStandinTraceFolder)).arg(10000 + x->SessionId);
    if (!x->TracefileIdentifier.isEmpty()) name += u'_' + x->TracefileIdentifier;
    ResultText(c, name + QStringLiteral(".trc"));
}

// KS_NEXTVAL(owner, name[, reference]): a reference the row has met already starts the next row.
void FnNextval(sqlite3_context* c, int argc, sqlite3_value** a)
{
    TFunctionContext* x = Ctx(c);
    // The two-argument form draws a new number at each call; only the form with a reference shares
    // one number within a row.
    if (argc < 3) {
        sqlite3_result_int64(c, x->Sequence(Text(a[0]), Text(a[1]), true));
        return;
    }
    const int ref = sqlite3_value_int(a[2]);
    // Kept in the session's context between calls and keyed by owner and name, so the draws of two
    // sequences in one statement do not mix.
    TFunctionContext::TRowDraw& row = x->RowDraws[Text(a[0]) + u'.' + Text(a[1])];
    // With references 1 and 2 in a statement, the first row's call for 1 finds no references and
    // draws, say, 5; the call for 2 is new to the row and gets 5 again. The next row's call for 1
    // finds 1 already listed, so the list is cleared and 6 is drawn.
    if (row.Refs.empty() || std::find(row.Refs.begin(), row.Refs.end(), ref) != row.Refs.end()) {
        row.Refs.clear();
        row.Value = x->Sequence(Text(a[0]), Text(a[1]), true);
    }
    // Must come after the clear above: the reference that starts a row has to be listed as met, or
    // its next call would not be seen as a new row.
    row.Refs.push_back(ref);
    sqlite3_result_int64(c, row.Value);
}
void FnCurrval(sqlite3_context* c, int, sqlite3_value** a) { sqlite3_result_int64(c, Ctx(c)->Sequence(Text(a[0]), Text(a[1]), false)); }

// Shared by USERENV and SYS_CONTEXT. The name is matched without regard to case, numbers come back
// as text, and a name that is not listed gives an empty text rather than an error.
QString ContextValue(sqlite3_context* c, const QString& param)
{
    TFunctionContext* x = Ctx(c);
    const QString p = param.toUpper();
    if (p == QLatin1String("CURRENT_USER") || p == QLatin1String("SESSION_USER") || p == QLatin1String("AUTHENTICATED_IDENTITY")) return x->User();
    if (p == QLatin1String("CURRENT_SCHEMA")) return x->Schema();
    if (p == QLatin1String("SESSIONID") || p == QLatin1String("SID")) return QString::number(x->SessionId);
    if (p == QLatin1String("DB_NAME") || p == QLatin1String("INSTANCE_NAME") || p == QLatin1String("SERVICE_NAME") || p == QLatin1String("DB_UNIQUE_NAME")) return QStringLiteral("STANDIN");
    if (p == QLatin1String("INSTANCE")) return QStringLiteral("1");
    if (p == QLatin1String("ISDBA")) return QStringLiteral("FALSE");
    if (p == QLatin1String("LANG")) return QStringLiteral("US");
    if (p == QLatin1String("LANGUAGE")) return QStringLiteral("AMERICAN_AMERICA.AL32UTF8");
    if (p == QLatin1String("NLS_DATE_FORMAT")) return x->NlsDateFormat;
    if (p == QLatin1String("NLS_CALENDAR")) return QStringLiteral("GREGORIAN");
    if (p == QLatin1String("NLS_CURRENCY")) return QStringLiteral("$");
    if (p == QLatin1String("NLS_DATE_LANGUAGE")) return QStringLiteral("AMERICAN");
    if (p == QLatin1String("NLS_SORT")) return QStringLiteral("BINARY");
    if (p == QLatin1String("NLS_TERRITORY")) return QStringLiteral("AMERICA");
    if (p == QLatin1String("HOST") || p == QLatin1String("SERVER_HOST") || p == QLatin1String("TERMINAL")) return QStringLiteral("localhost");
    if (p == QLatin1String("OS_USER")) return ClientOsUser();
    if (p == QLatin1String("IP_ADDRESS")) return QStringLiteral("127.0.0.1");
    if (p == QLatin1String("MODULE")) return x->Module;
    if (p == QLatin1String("ACTION")) return x->Action;
    if (p == QLatin1String("CLIENT_IDENTIFIER")) return x->ClientIdentifier;
    if (p == QLatin1String("SESSION_EDITION_NAME") || p == QLatin1String("CURRENT_EDITION_NAME")) return x->Edition;
    return {};
}

// ORA_SYSEVENT, ORA_DICT_OBJ_TYPE / _OWNER / _NAME: the event's attributes inside a system
// trigger, NULL elsewhere; ORA_LOGIN_USER: the session's user.
void FnOraEvent(sqlite3_context* c, int, sqlite3_value** a)
{
    TFunctionContext* x = Ctx(c);
    const QString what = Text(a[0]).toUpper();
    // Answered before the event is looked at, because the login user has a value outside a trigger
    // too.
    if (what == QLatin1String("LOGIN_USER")) { ResultText(c, x->User()); return; }
    const TSystemEvent* e = x->Event;
    if (!e) { sqlite3_result_null(c); return; }
    QString v;
    if (what == QLatin1String("SYSEVENT")) v = e->Sysevent;
    else if (what == QLatin1String("DICT_OBJ_TYPE")) v = e->ObjType;
    else if (what == QLatin1String("DICT_OBJ_OWNER")) v = e->ObjOwner;
    else if (what == QLatin1String("DICT_OBJ_NAME")) v = e->ObjName;
    // Reached with an empty text both when the event lacks the attribute and when the name asked
    // for is none of the four; either way the answer is NULL, not an error.
    if (v.isEmpty()) sqlite3_result_null(c);
    else ResultText(c, v);
}

void FnUserenv(sqlite3_context* c, int, sqlite3_value** a) { ResultText(c, ContextValue(c, Text(a[0]))); }
void FnSysContext(sqlite3_context* c, int, sqlite3_value** a)
{
    // USERENV is the one namespace known here; another gives NULL without an error.
    if (Text(a[0]).toUpper() != QLatin1String("USERENV")) { sqlite3_result_null(c); return; }
    const QString p = Text(a[1]).toUpper();
    // Session numbers compare with number columns (v$session.sid) as Oracle's conversion would.
    if (p == QLatin1String("SID") || p == QLatin1String("SESSIONID")) { sqlite3_result_int64(c, Ctx(c)->SessionId); return; }
    ResultText(c, ContextValue(c, p));
}

// ---- NULL handling and choice

void FnNvl(sqlite3_context* c, int, sqlite3_value** a) { sqlite3_result_value(c, IsNull(a[0]) ? a[1] : a[0]); }
// The chosen argument is handed back as the SQLite value it is, so a date stays stored text and a
// long number stays its blob of digits.
void FnNvl2(sqlite3_context* c, int, sqlite3_value** a) { sqlite3_result_value(c, IsNull(a[0]) ? a[2] : a[1]); }

// Equality as DECODE sees it. The tests go from the most exact to the loosest: NULLs, long
// numbers, numbers, then texts. If either side is a number the other is read as one, so 1 equals
// '01'; two texts are compared as they stand, so '1' and '01' differ.
bool SameValue(sqlite3_value* x, sqlite3_value* y)
{
    // Two NULLs are equal here, unlike with SQL's "=", which is what lets DECODE(x, NULL, ...)
    // find a NULL.
    if (IsNull(x) || IsNull(y)) return IsNull(x) && IsNull(y);
    const int tx = sqlite3_value_type(x), ty = sqlite3_value_type(y);
    const bool nx = tx == SQLITE_INTEGER || tx == SQLITE_FLOAT, ny = ty == SQLITE_INTEGER || ty == SQLITE_FLOAT;
    // Has to precede the comparison by doubles, which would round long numbers and make
    // neighbouring ones equal.
    if (IsLongNumber(x) || IsLongNumber(y)) {
        // By value; a text that is no number equals no number.
        try {
            return CompareLongNumber(x, y) == 0;
        } catch (const rtl::EOraError&) {
            return false;
        }
    }
    if (nx || ny) {
        double a = 0, b = 0;
        // Text that is no number means "not equal" here, not ORA-01722, so DECODE goes on to its
        // next pair.
        if (nx) a = sqlite3_value_double(x); else if (!ParseNumber(Text(x), a)) return false;
        if (ny) b = sqlite3_value_double(y); else if (!ParseNumber(Text(y), b)) return false;
        return a == b;
    }
    return Text(x) == Text(y);
}

void FnDecode(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // The function is registered for any number of arguments, so SQLite does not enforce the
    // table's minimum and it is checked here.
    if (argc < 3) Ora("ORA-00938: not enough arguments for function");
    // Search and result pairs start at index 1. DECODE(x, 1, 'a', 'b') has argc 4: the pair at 1
    // is tried, then i = 3 fails 4 < 4, which leaves a[3] out of the search as the default.
    for (int i = 1; i + 1 < argc; i += 2)
        if (SameValue(a[0], a[i])) { sqlite3_result_value(c, a[i + 1]); return; }
    // An even count means one argument is left over after the pairs: the default. With argc 5
    // there are two pairs and no default, so no match gives NULL.
    if (argc % 2 == 0) sqlite3_result_value(c, a[argc - 1]);
    else sqlite3_result_null(c);
}

// Gives -1, 0 or 1 for numbers, and for texts a negative, zero or positive value in the order of
// their UTF-16 codes, case-sensitive. Callers may rely on the sign only.
int Compare(sqlite3_value* x, sqlite3_value* y, bool numeric)
{
    if (numeric) {
        const double a = Dbl(x), b = Dbl(y);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    return Text(x).compare(Text(y));
}

// GREATEST and LEAST in one: sign is 1 to look for the largest and -1 for the smallest. One NULL
// among the arguments makes the result NULL, which is settled before values are compared.
void Extreme(sqlite3_context* c, int argc, sqlite3_value** a, int sign)
{
    for (int i = 0; i < argc; ++i)
        if (IsNull(a[i])) { sqlite3_result_null(c); return; }
    // The first argument decides how all are compared. GREATEST(2, 10) compares numbers and gives
    // 10; GREATEST('2', '10') compares texts and gives '2'.
    const int t0 = sqlite3_value_type(a[0]);
    // A long number is compared as a number (and refused there, by name), not as its text.
    const bool numeric = t0 == SQLITE_INTEGER || t0 == SQLITE_FLOAT || IsLongNumber(a[0]);
    int best = 0;
    // The comparison is strict, so among equal values the earliest argument is kept.
    for (int i = 1; i < argc; ++i)
        if (Compare(a[i], a[best], numeric) * sign > 0) best = i;
    sqlite3_result_value(c, a[best]);
}
void FnGreatest(sqlite3_context* c, int argc, sqlite3_value** a) { Extreme(c, argc, a, 1); }
void FnLeast(sqlite3_context* c, int argc, sqlite3_value** a) { Extreme(c, argc, a, -1); }

// ---- operators

// CONCAT and "||" (a run of them is one call, read from the left as Oracle does): VARCHAR2s
// give at most 4000 bytes, else ORA-01489; with a CLOB the result is a CLOB.
void FnConcat(sqlite3_context* c, int argc, sqlite3_value** a)
{
    QString s;
    qsizetype bytes = 0;
    bool clob = false;
    for (int i = 0; i < argc; ++i) {
        // A NULL operand adds nothing instead of making the result NULL: 'a' || NULL || 'b' is
        // 'ab'.
        if (IsNull(a[i])) continue;
        // Converted before it is measured, since a date's text in the session's format can differ
        // in length from its stored form.
        const QString t = DisplayText(c, a[i]);
        // Measured once: past the limit in bytes is what makes it a CLOB's text (IsClobText).
        const qsizetype n = Utf8Length(t);
        // Once set, this stays set for the rest of the run, and the VARCHAR2 limit below no longer
        // applies. Operands before the first CLOB are still held to it: in SQL, two texts of 3000
        // bytes fail at the second even if a CLOB comes third.
        clob = clob || n > VarcharLimit(c);
        bytes += n;
        // Counted in bytes, not characters: 2001 characters of two bytes each already pass SQL's
        // 4000.
        if (!clob && bytes > VarcharLimit(c)) {
            if (Ctx(c)->PlSql) TooLongForPlSql();
            Ora("ORA-01489: result of string concatenation is too long");
        }
        // Checked before the text is appended, so s does not grow past the limit even for a
        // moment.
        if (clob && s.size() + t.size() > kMaxClobChars) NotSupported(QStringLiteral("texts longer than %1 characters").arg(kMaxClobChars));
        s += t;
    }
    ResultText(c, s);
}

// A date or timestamp plus days (a number) is a DATE; plus an INTERVAL DAY TO SECOND it keeps
// its kind and, for a timestamp, its nanoseconds.
void AddToDate(sqlite3_context* c, const TCalendarValue& d, sqlite3_value* amount, bool subtract)
{
    TDaySpan span;
    // An interval is recognised by its text. Any other amount, a numeric text included, falls
    // through and is read as a number of days.
    if (sqlite3_value_type(amount) == SQLITE_TEXT && ParseIntervalDay(Text(amount), span)) {
        // Subtracting an interval is adding its opposite, so a negative interval becomes positive
        // here.
        if (subtract) span.Negative = !span.Negative;
        ResultDate(c, CalendarShifted(d, span));
        return;
    }
    // A fraction of many digits (30/1440) is a double's worth here: the DATE keeps whole seconds.
    const double days = IsLongNumber(amount) ? LongNumberText(amount).toDouble() : Dbl(amount);
    // Oracle's dates span less than 5.4 million days.
    if (!(std::fabs(days) < 6e6)) Ora("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    // The kind is changed to DATE before the shift, so a timestamp plus a number gives a DATE.
    // Subtracting 0.5 shifts by -0.5 days, which is twelve hours back. The test above is written
    // as a negated "<" so that NaN, which fails every comparison, is refused as well.
    ResultDate(c, CalendarShifted(d.WithKind(TCalendarValue::ckDate), DaysSpan(subtract ? -days : days)));
}

void FnAdd(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    if (IsDateValue(a[0])) { AddToDate(c, ParseCalendarText(Text(a[0])), a[1], false); return; }
    // A number plus a date is the same sum with the sides swapped. FnSub has no such branch,
    // because a date can only stand on the left of a minus with a number.
    if (IsDateValue(a[1])) { AddToDate(c, ParseCalendarText(Text(a[1])), a[0], false); return; }
    ResultSum(c, a[0], a[1], false);
}

void FnSub(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    if (IsDateValue(a[0])) {
        const TCalendarValue d = ParseCalendarText(Text(a[0]));
        if (IsDateValue(a[1])) {
            // DATE - DATE is a number of days; with a timestamp on either side, an INTERVAL DAY
            // TO SECOND to the nanosecond.
            const TCalendarValue e = ParseCalendarText(Text(a[1]));
            const TDaySpan span = CalendarDifference(d, e);
            // Noon on 2 January minus midnight on 1 January is 1.5 when both are DATEs. If one of
            // them is a timestamp the same difference is given as interval text.
            if (d.Kind() == TCalendarValue::ckDate && e.Kind() == TCalendarValue::ckDate) ResultNumber(c, SpanDays(span));
            else ResultText(c, IntervalDayText(span));
            return;
        }
        AddToDate(c, d, a[1], true);
        return;
    }
    ResultSum(c, a[0], a[1], true);
}

void FnDiv(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    ResultQuotient(c, a[0], a[1]);
}

// ---- conversions

void FnToChar(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    // A NULL format counts as no format; the empty text stands for both in the tests that follow.
    const QString fmt = argc > 1 && !IsNull(a[1]) ? Text(a[1]) : QString();
    const int t = sqlite3_value_type(a[0]);
    if (t == SQLITE_TEXT) {
        const QString s = Text(a[0]);
        // Dates have no storage type of their own, so the form of the text decides. This must come
        // before the number format below, which would try to read a date as a number.
        if (LooksLikeDate(s) || LooksLikeTimestamp(s)) {
            // Without a format, the form of the value picks between the session's date format and
            // its timestamp format.
            const QString f = fmt.isEmpty() ? (LooksLikeDate(s) ? Ctx(c)->NlsDateFormat : Ctx(c)->NlsTimestampFormat) : fmt;
            ResultText(c, FormatOraDate(ParseCalendarText(s), f));
            return;
        }
        if (fmt.isEmpty()) { ResultText(c, s); return; }
        // A text with a format that is no date is first converted to a number, so TO_CHAR('12',
        // '000') is formatted as TO_CHAR(12, '000') would be.
        ResultText(c, FormatOraNumber(Dbl(a[0]), fmt));
        return;
    }
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        if (fmt.isEmpty()) ResultText(c, Text(a[0]));
        else ResultText(c, FormatOraNumber(sqlite3_value_double(a[0]), fmt));
        return;
    }
    // The number format code works on doubles, which would round a long number.
    if (!fmt.isEmpty() && IsLongNumber(a[0])) RefuseLongNumber("TO_CHAR with a format");
    // Left for long numbers without a format, and for RAW: digits for the first, hexadecimal for
    // the second.
    ResultText(c, Text(a[0]));
}

void FnToDate(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    const QString s = Text(a[0]);
    // A value already in stored form is taken as it is rather than parsed with the session's
    // format, which it need not match. Its time of day stays; changing the kind to DATE drops what
    // only a timestamp holds. With a format argument the text is parsed by that format, whatever
    // it looks like.
    if (argc == 1 && (LooksLikeDate(s) || LooksLikeTimestamp(s))) { ResultDate(c, ParseCalendarText(s).WithKind(TCalendarValue::ckDate)); return; }
    const QString fmt = argc > 1 && !IsNull(a[1]) ? Text(a[1]) : Ctx(c)->NlsDateFormat;
    ResultDate(c, ParseOraDate(s, fmt, Ctx(c)->Now(), true));
}

void FnToTimestamp(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    const QString s = Text(a[0]);
    if (argc == 1 && (LooksLikeDate(s) || LooksLikeTimestamp(s))) {
        ResultDate(c, ParseCalendarText(s).WithKind(TCalendarValue::ckTimestamp, 9));
        return;
    }
    // Differs from TO_DATE in its default, the session's timestamp format, and in the kind set on
    // the parsed value below.
    const QString fmt = argc > 1 && !IsNull(a[1]) ? Text(a[1]) : Ctx(c)->NlsTimestampFormat;
    ResultDate(c, ParseOraDate(s, fmt, Ctx(c)->Now()).WithKind(TCalendarValue::ckTimestamp, 9));
}

void FnToNumber(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    const int t = sqlite3_value_type(a[0]);
    // A value that is already a number is returned untouched, so no digits are lost in a
    // conversion and a format has no effect on it.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT || IsLongNumber(a[0])) { sqlite3_result_value(c, a[0]); return; }
    QString s = Text(a[0]).trimmed();
    if (argc > 1 && !IsNull(a[1])) {
        // The format's picture is not read; its presence only allows commas, dollar signs and a
        // trailing minus. '$1,234.50-' becomes '1234.50-' and then '-1234.50'.
        s.remove(u',').remove(u'$');
        if (s.endsWith(u'-')) { s.chop(1); s.prepend(u'-'); }
    }
    // More digits than a double keeps: the number is kept as its digits.
    const QString exact = ExactNumberText(s);
    // Tried before ParseNumber, whose double would already have rounded the digits.
    if (!exact.isEmpty() && NeedsExactDigits(exact)) { ResultNumberText(c, exact); return; }
    double d = 0;
    bool isInt = false;
    qint64 i = 0;
    if (!ParseNumber(s, d, &isInt, &i)) Ora("ORA-01722: invalid number");
    // Whole numbers in range are kept as SQLite integers, which hold digits that a double would
    // round.
    if (isInt) sqlite3_result_int64(c, i);
    else ResultNumber(c, d);
}

// TRUNC and ROUND of a date give a DATE.
TCalendarValue TruncDate(const TCalendarValue& d, const QString& fmt)
{
    // The format is matched without regard to case. Each branch finds the first day of the period
    // and builds midnight of it; only the hour and minute formats pass a time on.
    const QString f = fmt.toUpper();
    const QDate day = d.Date();
    auto at = [](const QDate& date, int hour = 0, int minute = 0) { return TCalendarValue::FromDate(date, hour, minute); };
    if (f.isEmpty() || f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J")) return at(day);
    if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY") || f == QLatin1String("Y")
        || f == QLatin1String("SYYYY") || f == QLatin1String("YYY") || f == QLatin1String("RR") || f == QLatin1String("RRRR"))
        return at(QDate(day.year(), 1, 1));
    // Integer division finds the quarter's first month: for August (8 - 1) / 3 * 3 + 1 = 7, so the
    // result is 1 July.
    if (f == QLatin1String("Q")) return at(QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1));
    if (f == QLatin1String("MM") || f == QLatin1String("MONTH") || f == QLatin1String("MON") || f == QLatin1String("RM"))
        return at(QDate(day.year(), day.month(), 1));
    if (f == QLatin1String("HH") || f == QLatin1String("HH24") || f == QLatin1String("HH12")) return at(day, d.Hour());
    if (f == QLatin1String("MI")) return at(day, d.Hour(), d.Minute());
    // Qt numbers Monday 1 to Sunday 7. A Wednesday is 3, so 1 - 3 = -2 days leads back to the
    // Monday that starts its ISO week.
    if (f == QLatin1String("IW")) return at(day.addDays(1 - day.dayOfWeek()));
    // These weeks start on Sunday: a Wednesday goes back 3 days, while a Sunday gives 7 % 7 = 0
    // and stays.
    if (f == QLatin1String("D") || f == QLatin1String("DY") || f == QLatin1String("DAY")) return at(day.addDays(-(day.dayOfWeek() % 7)));
    if (f == QLatin1String("WW")) {
        const QDate first(day.year(), 1, 1);
        // These weeks start on the weekday of 1 January. 10 January is 9 days on, 9 / 7 = 1 whole
        // week, so the result is 8 January.
        return at(first.addDays((first.daysTo(day) / 7) * 7));
    }
    throw rtl::EOraError(QStringLiteral("ORA-01898: too many precision specifiers"));
}

// ROUND or TRUNC of a number kept as its digits (an exact quotient or average is one), to
// places >= 0; false for anything else, which goes through a double.
bool ResultExactRounded(sqlite3_context* c, sqlite3_value* v, int places, bool truncate)
{
    // Nothing is set on the context when this gives false, so the caller can go on and compute the
    // result its own way.
    if (places < 0 || !IsLongNumber(v)) return false;
    const QString digits = QString::fromLatin1(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    QString canonical;
    // A blob whose bytes do not spell a number is left to the caller's path through a double as
    // well.
    if (!db::Decimal::Normalize(digits, canonical)) return false;
    ResultNumberText(c, db::Decimal::RoundToScale(canonical, places, truncate));
    return true;
}

void FnTrunc(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    if (IsDateValue(a[0])) {
        // Dates are dealt with before the second argument is read as a number, because for a date
        // it is a format such as 'MM'.
        ResultDate(c, TruncDate(ParseCalendarText(Text(a[0])), argc > 1 ? Text(a[1]) : QString()));
        return;
    }
    const int places = argc > 1 && !IsNull(a[1]) ? Int32(a[1]) : 0;
    if (ResultExactRounded(c, a[0], places, true)) return;
    const TNum n = Num(a[0]);
    // A whole number has no places to cut. Returning the integer itself avoids a trip through a
    // double, which is exact only up to 2^53.
    if (n.IsInt && places >= 0) { sqlite3_result_int64(c, n.I); return; }
    // Shifts the point so that whole-number rounding works at any place. For 3.456 and 2 places:
    // 345.6 is cut to 345 and gives 3.45. For 1234 and -2 places m is 0.01: 12.34 is cut to 12 and
    // gives 1200.
    const double m = std::pow(10.0, places);
    // Places beyond a double's digits keep it whole, or leave nothing of it.
    if (m == 0) { sqlite3_result_int(c, 0); return; }
    // With places such as 400 the product overflows to infinity. The number has no digits that far
    // out, so it is returned whole.
    if (!std::isfinite(n.D * m)) { ResultNumber(c, n.D); return; }
    ResultNumber(c, std::trunc(n.D * m) / m);
}

void FnRound(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    if (IsDateValue(a[0])) {
        const TCalendarValue d = ParseCalendarText(Text(a[0]));
        const QString f = argc > 1 ? Text(a[1]) : QString();
        // To the day, noon decides: 15 March 12:00 gives 16 March and 11:59 gives 15 March, both
        // at midnight.
        if (f.isEmpty() || f.toUpper() == QLatin1String("DD"))
            ResultDate(c, TCalendarValue::FromDate(d.Hour() >= 12 ? d.Date().addDays(1) : d.Date()));
        else
            ResultDate(c, TruncDate(d, f));
        return;
    }
    const int places = argc > 1 && !IsNull(a[1]) ? Int32(a[1]) : 0;
    // Long numbers are rounded in decimal, digit by digit, so the double arithmetic below and its
    // nudge do not touch them.
    if (ResultExactRounded(c, a[0], places, false)) return;
    const TNum n = Num(a[0]);
    if (n.IsInt && places >= 0) { sqlite3_result_int64(c, n.I); return; }
    const double m = std::pow(10.0, places);
    if (m == 0) { sqlite3_result_int(c, 0); return; }
    if (!std::isfinite(n.D * m)) { ResultNumber(c, n.D); return; }
    // Half away from zero, with a nudge against binary representation (2.675 -> 2.68).
    const double v = n.D * m;
    // 2.675 * 100 comes out a little under 267.5, which std::round alone would take down to 267.
    // The nudge has the sign of the value, so -2.675 gives -2.68 in the same way.
    const double r = std::round(v + (v >= 0 ? 1e-9 : -1e-9));
    ResultNumber(c, r / m);
}

// ---- texts

void FnSubstr(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1]) || (argc > 2 && IsNull(a[2]))) { sqlite3_result_null(c); return; }
    const QString s = DisplayText(c, a[0]);
    qint64 pos = Int(a[1]);
    const int len = s.size();
    // Position 0 means the first character, the same as 1.
    if (pos == 0) pos = 1;
    // A negative position counts from the end: in 'ABCDE', -2 becomes 5 - 2 + 1 = 4, so the text
    // from 'D' on is taken. One that reaches before the start, such as -9, stays below 1 and gives
    // NULL.
    if (pos < 0) pos = len + pos + 1;
    if (pos < 1 || pos > len) { sqlite3_result_null(c); return; }
    if (argc > 2) {
        // Read as a double and limited to the text's length before the cast, so a huge length
        // cannot overflow an int. The cast drops a fraction: 2.7 takes 2 characters, and 0.5 is
        // below 1 and gives NULL.
        const double l = Dbl(a[2]);
        if (l < 1) { sqlite3_result_null(c); return; }
        ResultText(c, s.mid(static_cast<int>(pos - 1), static_cast<int>(std::min<double>(l, len))));
    } else {
        ResultText(c, s.mid(static_cast<int>(pos - 1)));
    }
}

void FnInstr(sqlite3_context* c, int argc, sqlite3_value** a)
{
    for (int i = 0; i < argc; ++i)
        if (IsNull(a[i])) { sqlite3_result_null(c); return; }
    const QString s = DisplayText(c, a[0]), sub = DisplayText(c, a[1]);
    const qint64 pos = argc > 2 ? Int32(a[2]) : 1;
    const qint64 occ = argc > 3 ? Int(a[3]) : 1;
    // Position 0 finds nothing by definition, and there is no occurrence before the first.
    if (pos == 0 || occ < 1) { sqlite3_result_int(c, 0); return; }
    qint64 found = -1;
    if (pos > 0) {
        int from = static_cast<int>(pos - 1);
        for (qint64 k = 0; k < occ; ++k) {
            found = s.indexOf(sub, from);
            if (found < 0) break;
            // The next search starts one character after the last find, not after its end, so
            // finds may overlap: INSTR('AAAA', 'AA', 1, 2) is 2.
            from = static_cast<int>(found + 1);
        }
    } else {
        // -1 means the last character. In 'ABCABC' the search for 'C' from -1 starts at index 5
        // and finds it there, position 6; the second occurrence is sought backwards from index 4
        // and found at index 2, position 3.
        int from = static_cast<int>(s.size() + pos);
        for (qint64 k = 0; k < occ; ++k) {
            // The start is tested here because Qt reads a negative one as counted from the end.
            // After a find at index 0 the search would otherwise begin again at the last
            // character.
            found = from < 0 ? -1 : s.lastIndexOf(sub, from);
            if (found < 0) break;
            from = static_cast<int>(found - 1);
        }
    }
    // Back from Qt's index to Oracle's position, which starts at 1 and leaves 0 for "not found".
    sqlite3_result_int64(c, found < 0 ? 0 : found + 1);
}

void FnLength(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    // A RAW's length is its bytes. A blob that holds a long number is passed on to the text path
    // and measured by its digits.
    if (sqlite3_value_type(a[0]) == SQLITE_BLOB && !IsLongNumber(a[0])) { sqlite3_result_int(c, sqlite3_value_bytes(a[0])); return; }
    sqlite3_result_int(c, DisplayText(c, a[0]).size());
}

// Bytes of the database character set (AL32UTF8): a character of several bytes counts them all.
void FnLengthB(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    if (sqlite3_value_type(a[0]) == SQLITE_BLOB && !IsLongNumber(a[0])) { sqlite3_result_int(c, sqlite3_value_bytes(a[0])); return; }
    sqlite3_result_int64(c, DisplayText(c, a[0]).toUtf8().size());
}

void PadText(sqlite3_context* c, int argc, sqlite3_value** a, bool left)
{
    if (IsNull(a[0]) || IsNull(a[1]) || (argc > 2 && IsNull(a[2]))) { sqlite3_result_null(c); return; }
    const QString s = DisplayText(c, a[0]);
    const bool clob = IsClobText(c, s);
    const qsizetype asked = Int32(a[1]);
    // A length of zero or less gives NULL, not an error.
    if (asked <= 0) { sqlite3_result_null(c); return; }
    // Checked before anything is made: a VARCHAR2 result stops at the type's length.
    if (clob && asked > kMaxClobChars) NotSupported(QStringLiteral("texts longer than %1 characters").arg(kMaxClobChars));
    if (!clob && asked > VarcharLimit(c) && Ctx(c)->PlSql) TooLongForPlSql();
    // Limits the work as well as the result: a request for a billion characters builds no more
    // than the type can hold.
    const qsizetype n = std::min(asked, GrowLimit(c, clob));
    const QString pad = argc > 2 ? DisplayText(c, a[2]) : QStringLiteral(" ");
    // A text that is already long enough is cut on the right by both functions: LPAD('abcdef', 3)
    // is 'abc'.
    if (s.size() >= n) { ResultLimited(c, s.left(n), clob); return; }
    QString fill;
    fill.reserve(n - s.size() + pad.size());
    while (fill.size() < n - s.size()) fill += pad;
    // The last repetition may overshoot and is cut back. RPAD('ab', 7, 'xyz') needs 5 characters:
    // 'xyzxyz' becomes 'xyzxy' and the result is 'abxyzxy'.
    fill.truncate(n - s.size());
    ResultLimited(c, left ? fill + s : s + fill, clob);
}
void FnLpad(sqlite3_context* c, int argc, sqlite3_value** a) { PadText(c, argc, a, true); }
void FnRpad(sqlite3_context* c, int argc, sqlite3_value** a) { PadText(c, argc, a, false); }

void FnReplace(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    const QString s = DisplayText(c, a[0]);
    const QString what = IsNull(a[1]) ? QString() : DisplayText(c, a[1]);
    // Nothing to look for: the text is returned unchanged. This also keeps an empty search text,
    // which is found at every position, out of the loop.
    if (what.isEmpty()) { ResultText(c, s); return; }
    // Without a replacement, or with a NULL one, the occurrences are deleted.
    const QString to = argc > 2 && !IsNull(a[2]) ? DisplayText(c, a[2]) : QString();
    // Made a piece at a time, so that nested replacements stop at the result's limit.
    const bool clob = IsClobText(c, s);
    QString out;
    qsizetype from = 0;
    // The search goes on after the match in the source, so what was put in is not searched again:
    // REPLACE('aaa', 'aa', 'a') gives 'aa'.
    for (qsizetype k; (k = s.indexOf(what, from)) >= 0 && out.size() <= GrowLimit(c, clob); from = k + what.size()) {
        out += QStringView(s).mid(from, k - from);
        out += to;
    }
    // If the loop stopped at the limit, the rest is not added: out is already too long, and
    // ResultLimited decides whether to cut or refuse it.
    if (out.size() <= GrowLimit(c, clob)) out += QStringView(s).mid(from);
    ResultLimited(c, out, clob);
}

void TrimText(sqlite3_context* c, int argc, sqlite3_value** a, bool left, bool right)
{
    if (IsNull(a[0]) || (argc > 1 && IsNull(a[1]))) { sqlite3_result_null(c); return; }
    const QString s = DisplayText(c, a[0]);
    // The second argument is a set of characters, not a prefix or suffix. Without one only spaces
    // are trimmed; tabs and line ends stay.
    const QString set = argc > 1 ? DisplayText(c, a[1]) : QStringLiteral(" ");
    int from = 0, to = s.size();
    // Characters go as long as they are in the set, in any order: LTRIM('xyxA', 'xy') is 'A'. The
    // bound ends the loop when the whole text is in the set, and the right-hand loop then has
    // nothing left to do.
    if (left) while (from < to && set.contains(s[from])) ++from;
    if (right) while (to > from && set.contains(s[to - 1])) --to;
    ResultText(c, s.mid(from, to - from));
}
void FnTrim(sqlite3_context* c, int argc, sqlite3_value** a) { TrimText(c, argc, a, true, true); }
void FnLtrim(sqlite3_context* c, int argc, sqlite3_value** a) { TrimText(c, argc, a, true, false); }
void FnRtrim(sqlite3_context* c, int argc, sqlite3_value** a) { TrimText(c, argc, a, false, true); }

// Case changes may make a text longer (German sharp s): a VARCHAR2 stays within its 4000 bytes.
void ChangeCase(sqlite3_context* c, sqlite3_value* v, bool upper)
{
    if (IsNull(v)) { sqlite3_result_null(c); return; }
    // A short ASCII text that is no stored date (those begin with a digit) changes byte by byte:
    // a search's UPPER over every source line is otherwise mostly conversions.
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        // The text is asked for before its byte count, the order SQLite needs for the count to
        // match the UTF-8 text.
        const auto* p = sqlite3_value_text(v);
        const int n = sqlite3_value_bytes(v);
        // At most a third of SQL's 4000 bytes: no limit can cut it, whatever its case.
        constexpr int kShort = 1333;
        if (n > 0 && n <= kShort && !(p[0] >= '0' && p[0] <= '9')) {
            char buf[kShort];
            bool ascii = true;
            for (int i = 0; i < n && ascii; ++i) {
                // Unsigned, so that bytes from 0x80 up are seen as such and not as negative values
                // on platforms where char is signed.
                const unsigned char ch = p[i];
                ascii = ch < 0x80;
                buf[i] = char(upper ? (ch >= 'a' && ch <= 'z' ? ch - 32 : ch) : (ch >= 'A' && ch <= 'Z' ? ch + 32 : ch));
            }
            // A byte outside ASCII ended the loop with the buffer partly filled; it is then
            // ignored and the whole text takes the general path below.
            if (ascii) {
                // SQLite has to copy the text, because the buffer is gone when the function
                // returns.
                sqlite3_result_text(c, buf, n, SQLITE_TRANSIENT);
                return;
            }
        }
    }
    const QString s = DisplayText(c, v);
    // Whether it is a CLOB is judged by the text before the change, so a VARCHAR2 that grows past
    // its limit is still treated as a VARCHAR2.
    ResultLimited(c, upper ? s.toUpper() : s.toLower(), IsClobText(c, s));
}
void FnUpper(sqlite3_context* c, int, sqlite3_value** a) { ChangeCase(c, a[0], true); }
void FnLower(sqlite3_context* c, int, sqlite3_value** a) { ChangeCase(c, a[0], false); }

void FnInitcap(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    QString s = DisplayText(c, a[0]).toLower();
    bool start = true;
    // A word starts after anything that is neither letter nor digit: 'o'neil' becomes 'O'Neil',
    // while '2nd' stays as it is because the digit already began the word.
    for (QChar& ch : s) {
        if (ch.isLetterOrNumber()) { if (start) ch = ch.toUpper(); start = false; }
        else start = true;
    }
    ResultText(c, s);
}

void FnChr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    ResultText(c, QString(QChar(static_cast<char16_t>(Int(a[0])))));
}

void FnAscii(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    const QString s = DisplayText(c, a[0]);
    sqlite3_result_int(c, s.isEmpty() ? 0 : s[0].unicode());
}

void FnRawToHex(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    // Text already writes a RAW in hexadecimal. Other values are turned into text first and the
    // bytes of that text are written, so 'A1' gives '4131'.
    if (sqlite3_value_type(a[0]) == SQLITE_BLOB && !IsLongNumber(a[0])) { ResultText(c, Text(a[0])); return; }
    ResultText(c, QString::fromLatin1(Text(a[0]).toUtf8().toHex().toUpper()));
}

void FnHexToRaw(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    const QString s = Text(a[0]);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    // Checked first because QByteArray::fromHex skips characters that are no hexadecimal digits
    // instead of reporting them.
    if (!hex.match(s).hasMatch()) Ora("ORA-01465: invalid hex number");
    // With an odd number of digits the first one gets a leading zero: 'ABC' gives the bytes 0A BC.
    const QByteArray b = QByteArray::fromHex(s.toLatin1());
    sqlite3_result_blob(c, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// KS_RAW(value): a value written to a RAW column: its bytes; a text is hexadecimal (ORA-01465).
void FnRaw(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // Digit bytes are a number's only when SQLite could not hold that number (UTL_RAW.CAST_TO_RAW('12')
    // is the bytes 31 32, not the number 12).
    if (sqlite3_value_type(a[0]) == SQLITE_BLOB
        && !(IsLongNumber(a[0])
             && NeedsExactDigits(QString::fromLatin1(static_cast<const char*>(sqlite3_value_blob(a[0])), sqlite3_value_bytes(a[0]))))) {
        sqlite3_result_value(c, a[0]);
        return;
    }
    // Text, plain numbers and long numbers are read as hexadecimal digits, so the number 12 gives
    // the single byte 0x12. NULL comes this way too and stays NULL.
    FnHexToRaw(c, argc, a);
}

// KS_TEXT(value): a value written to a text column: a number (or RAW) as Oracle converts it to
// text; a text (dates are kept as text) is itself.
void FnTextTarget(sqlite3_context* c, int, sqlite3_value** a)
{
    const int type = sqlite3_value_type(a[0]);
    if (type == SQLITE_TEXT || type == SQLITE_NULL) { sqlite3_result_value(c, a[0]); return; }
    ResultText(c, Text(a[0]));
}

// UTL_RAW.CAST_TO_RAW: the bytes of the text in the database character set (AL32UTF8).
void FnCastToRaw(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    const QByteArray b = DisplayText(c, a[0]).toUtf8();
    // An empty text gives NULL, as Oracle does not tell the two apart.
    if (b.isEmpty()) { sqlite3_result_null(c); return; }
    // A RAW of PL/SQL holds 32767 bytes, one of SQL 2000; what Oracle answers for a longer
    // result in SQL is not modelled here.
    if (Ctx(c)->PlSql && b.size() > 32767)
        Ora("ORA-06502: PL/SQL: numeric or value error: raw variable length too long");
    if (!Ctx(c)->PlSql && b.size() > 2000)
        NotSupported(QStringLiteral("UTL_RAW.CAST_TO_RAW of more than 2000 bytes"));
    sqlite3_result_blob(c, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// ---- DBMS_LOB's functions in SQL (KS_LOB_*, behind DBMS_LOB.GETLENGTH, SUBSTR, INSTR and COMPARE)

// An argument as the shared LOB functions read it: a BLOB's bytes, a CLOB's text, NULL invalid.
QVariant LobArg(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    // A BLOB's bytes stay bytes, whatever they spell (a number argument reads them as its digits).
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    // Amounts, offsets and occurrences arrive here as whole numbers and keep their type; a
    // fractional number goes on as its text.
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_value_int64(v));
    default: return Text(v);
    }
}

void LobArgCount(int argc, int least, int most, const char* name)
{
    if (argc < least || argc > most)
        throw rtl::EOraError(QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call to '%1'").arg(QLatin1String(name)));
}

// Only an argument left out of the call takes the default. One given as NULL stays an invalid
// QVariant, so the LOB function can tell the two cases apart.
QVariant LobArgOr(int argc, sqlite3_value** a, int i, qint64 omitted)
{
    return i < argc ? LobArg(a[i]) : QVariant::fromValue<qint64>(omitted);
}

// The type of the shared function's answer picks the SQL result: invalid is NULL, a 64-bit integer
// is a length, position or comparison, bytes are a RAW, and anything else is text.
void ResultLob(sqlite3_context* c, const QVariant& v)
{
    if (!v.isValid()) { sqlite3_result_null(c); return; }
    if (v.typeId() == QMetaType::LongLong) { sqlite3_result_int64(c, v.toLongLong()); return; }
    if (v.typeId() == QMetaType::QByteArray) {
        // The function gives a RAW, which SQL holds up to 2000 bytes.
        const QByteArray b = v.toByteArray();
        if (b.size() > (Ctx(c)->PlSql ? 32767 : 2000)) Ora("ORA-06502: PL/SQL: numeric or value error: raw variable length too long");
        sqlite3_result_blob(c, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    // A VARCHAR2 that SQL holds up to 4000 bytes: a longer one fails as the function's result is assigned.
    const QString s = v.toString();
    if (Utf8Length(s) > VarcharLimit(c)) TooLongForPlSql();
    ResultText(c, s);
}

void FnLobLength(sqlite3_context* c, int argc, sqlite3_value** a)
{
    LobArgCount(argc, 1, 1, "GETLENGTH");
    ResultLob(c, lob::GetLength(LobArg(a[0])));
}

void FnLobSubstr(sqlite3_context* c, int argc, sqlite3_value** a)
{
    LobArgCount(argc, 1, 3, "SUBSTR");
    // DBMS_LOB.SUBSTR takes the amount before the offset, the reverse of SQL's SUBSTR.
    ResultLob(c, lob::Substr(LobArg(a[0]), LobArgOr(argc, a, 1, lob::kSubstrAmount), LobArgOr(argc, a, 2, 1)));
}

void FnLobInstr(sqlite3_context* c, int argc, sqlite3_value** a)
{
    LobArgCount(argc, 2, 4, "INSTR");
    // The offset and the occurrence both default to 1.
    ResultLob(c, lob::Instr(LobArg(a[0]), LobArg(a[1]), LobArgOr(argc, a, 2, 1), LobArgOr(argc, a, 3, 1)));
}

void FnLobCompare(sqlite3_context* c, int argc, sqlite3_value** a)
{
    LobArgCount(argc, 2, 5, "COMPARE");
    // Without an amount the largest LOB size is used, so the two are compared to their ends, each
    // from its own offset.
    ResultLob(c, lob::Compare(LobArg(a[0]), LobArg(a[1]), LobArgOr(argc, a, 2, lob::kMaxSize), LobArgOr(argc, a, 3, 1),
                              LobArgOr(argc, a, 4, 1)));
}

void FnSysGuid(sqlite3_context* c, int, sqlite3_value**)
{
    QByteArray b(16, '\0');
    // Sixteen independent random bytes from 0 to 255. The table marks the function as not
    // deterministic, so SQLite does not reuse one value for several rows.
    for (auto& ch : b) ch = static_cast<char>(QRandomGenerator::global()->bounded(256));
    sqlite3_result_blob(c, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// KS_FITS(value, precision, scale): the value, when a NUMBER(precision, scale) column can hold it.
void FnFits(sqlite3_context* c, int, sqlite3_value** a)
{
    // A value that fits gives 1, and so does NULL; one that does not fit raises ORA-01438. Only
    // the digits before the point are counted.
    if (IsNull(a[0])) { sqlite3_result_int(c, 1); return; }
    // A plain SQLite number's digits before the point are its integer part's (a double below
    // 1e15 prints with the integer part it truncates to): counted without text.
    const int type = sqlite3_value_type(a[0]);
    const double real = type == SQLITE_FLOAT ? std::fabs(sqlite3_value_double(a[0])) : 0;
    if (type == SQLITE_INTEGER || (type == SQLITE_FLOAT && real < 1e15)) {
        const qint64 i = type == SQLITE_INTEGER ? sqlite3_value_int64(a[0]) : 0;
        // Negated as unsigned, because the smallest 64-bit integer has no positive counterpart:
        // -9223372036854775808 gives 9223372036854775808, 19 digits.
        quint64 whole = type == SQLITE_INTEGER ? (i < 0 ? 0 - quint64(i) : quint64(i)) : quint64(real);
        int digits = 0;
        // Zero counts no digits, so 0.5 fits a NUMBER(2, 2), which has room for 2 - 2 = 0 digits
        // before the point.
        for (; whole; whole /= 10) ++digits;
        // Precision less scale is the room before the point. NUMBER(5, 2) leaves 3: 999 passes and
        // 1000, with 4 digits, is refused.
        if (digits > sqlite3_value_int(a[1]) - sqlite3_value_int(a[2]))
            Ora("ORA-01438: value larger than specified precision allowed for this column");
        sqlite3_result_int(c, 1);
        return;
    }
    QString t;
    switch (type) {
    case SQLITE_INTEGER: t = QString::number(sqlite3_value_int64(a[0])); break;
    case SQLITE_FLOAT: t = NumberText(sqlite3_value_double(a[0])); break;
    // The bytes of a blob are read as the digits of a long number; bytes that spell none end in
    // ORA-01722 below.
    case SQLITE_BLOB: t = QString::fromLatin1(static_cast<const char*>(sqlite3_value_blob(a[0])), sqlite3_value_bytes(a[0])); break;
    default: t = Text(a[0]);
    }
    const QString exact = ExactNumberText(t);
    if (exact.isEmpty()) Ora("ORA-01722: invalid number");
    QString whole = exact.section(u'.', 0, 0);
    if (whole.startsWith(u'-')) whole.remove(0, 1);
    // A lone zero counts as no digits, the same as in the quick path above.
    if (whole == QLatin1String("0")) whole.clear();
    if (whole.size() > sqlite3_value_int(a[1]) - sqlite3_value_int(a[2]))
        Ora("ORA-01438: value larger than specified precision allowed for this column");
    sqlite3_result_int(c, 1);
}

// KS_FITS_LENGTH(value, maximum, unit, owner, table, column): the value, when a VARCHAR2, CHAR or
// RAW column holds it: unit 'B' counts the bytes of its text, 'C' its characters, 'R' the bytes of a
// RAW (a text is hexadecimal, two digits a byte). Else ORA-12899 names the column and both lengths.
void FnFitsLength(sqlite3_context* c, int, sqlite3_value** a)
{
    // As with KS_FITS, the result is 1 or an error, and NULL fits any length.
    if (IsNull(a[0])) { sqlite3_result_int(c, 1); return; }
    const qint64 maximum = sqlite3_value_int64(a[1]);
    const unsigned char* unitText = sqlite3_value_text(a[2]);
    // Only the first character of the unit counts, and a NULL unit means bytes.
    const char unit = unitText ? static_cast<char>(unitText[0]) : 'B';
    const bool text = sqlite3_value_type(a[0]) == SQLITE_TEXT;
    qint64 actual = 0;
    if (unit == 'C' && text) {
        const unsigned char* p = sqlite3_value_text(a[0]);
        const int n = sqlite3_value_bytes(a[0]);
        // Counts the UTF-8 bytes that begin a character. Continuation bytes have the form 10xxxxxx
        // and are skipped: 'é' is C3 A9, where C3 counts and A9 does not.
        for (int i = 0; i < n; ++i) actual += (p[i] & 0xC0) != 0x80 ? 1 : 0;
    } else if (unit == 'R' && text) {
        // Two digits make a byte, and an odd one needs a byte of its own: 5 digits count as 3
        // bytes, as FnHexToRaw would make them.
        actual = (sqlite3_value_bytes(a[0]) + 1) / 2;
    } else {
        // Bytes of a text or a RAW. For a number SQLite converts the value to text and gives that
        // text's length.
        actual = sqlite3_value_bytes(a[0]);
    }
    if (actual <= maximum) { sqlite3_result_int(c, 1); return; }
    throw rtl::EOraError(QStringLiteral("ORA-12899: value too large for column \"%1\".\"%2\".\"%3\" (actual: %4, maximum: %5)")
                             .arg(Text(a[3]), Text(a[4]), Text(a[5])).arg(actual).arg(maximum));
}

// An empty text that is not NULL to SQLite. The literal lives as long as the program, so SQLite
// need not copy it.
void FnEmptyClob(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_text(c, "", 0, SQLITE_STATIC); }
void FnEmptyBlob(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_zeroblob(c, 0); }
// Serves TO_CLOB, TO_NCLOB and TO_BLOB. A value carries no mark of being a LOB; a CLOB's text is
// told from a VARCHAR2 by its length (IsClobText).
void FnIdentity(sqlite3_context* c, int, sqlite3_value** a) { sqlite3_result_value(c, a[0]); }

// ---- numbers

void FnMod(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const TNum x = Num(a[0]), y = Num(a[1]);
    // By Oracle's rule MOD(x, 0) is x, not an error. It also keeps a zero divisor out of the
    // integer division below.
    if (y.D == 0) { sqlite3_result_value(c, a[0]); return; }
    // (The smallest integer by -1 overflows the machine's division.)
    if (x.IsInt && y.IsInt) { sqlite3_result_int64(c, y.I == -1 ? 0 : x.I % y.I); return; }
    // The result takes the sign of the first argument, here as in the integer branch: MOD(-7, 3)
    // is -1.
    ResultNumber(c, std::fmod(x.D, y.D));
}

void FnBitand(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    sqlite3_result_int64(c, Int(a[0]) & Int(a[1]));
}

void FnPower(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    ResultNumber(c, std::pow(Dbl(a[0]), Dbl(a[1])));
}

void FnCeil(sqlite3_context* c, int, sqlite3_value** a) { if (IsNull(a[0])) sqlite3_result_null(c); else ResultNumber(c, std::ceil(Dbl(a[0]))); }
void FnFloor(sqlite3_context* c, int, sqlite3_value** a) { if (IsNull(a[0])) sqlite3_result_null(c); else ResultNumber(c, std::floor(Dbl(a[0]))); }

// ---- dates

void FnAddMonths(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const TCalendarValue d = Date(c, a[0]);
    const int months = Int32(a[1]);
    QDate r = d.Date().addMonths(months);
    if (!r.isValid() || r.year() < -4712 || r.year() > 9999)
        Ora("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    // The last day of a month leads to the last day of the target month: 28 February 2023 plus 1
    // month is first 28 March and becomes 31 March. From 31 January Qt itself goes back to the end
    // of February.
    if (d.Date().day() == d.Date().daysInMonth()) r = QDate(r.year(), r.month(), r.daysInMonth());
    ResultDate(c, TCalendarValue::FromDate(r, d.Hour(), d.Minute(), d.Second()));
}

void FnLastDay(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    const TCalendarValue d = Date(c, a[0]);
    // Only the day changes and the time of day stays: 10 February 2024 08:30 gives 29 February
    // 2024 08:30.
    ResultDate(c, TCalendarValue::FromDate(QDate(d.Date().year(), d.Date().month(), d.Date().daysInMonth()), d.Hour(), d.Minute(), d.Second()));
}

void FnMonthsBetween(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const TCalendarValue x = Date(c, a[0]), y = Date(c, a[1]);
    const QDate xd = x.Date(), yd = y.Date();
    const int months = (xd.year() - yd.year()) * 12 + (xd.month() - yd.month());
    const bool bothLast = xd.day() == xd.daysInMonth() && yd.day() == yd.daysInMonth();
    // The same day of the month, or the last day of both months, gives a whole number whatever the
    // times are: 31 March and 28 February 2023 are exactly 1 month apart.
    if (xd.day() == yd.day() || bothLast) { sqlite3_result_int(c, months); return; }
    auto seconds = [](const TCalendarValue& v) { return v.Hour() * 3600 + v.Minute() * 60 + v.Second(); };
    // The rest is counted in months of 31 days. From 1 February 00:00 to 15 March 12:00 it is 1 +
    // 14.5 / 31, about 1.468. The day part may be negative: from 15 February to 1 March it is 1 -
    // 14 / 31, about 0.548.
    const double dayPart = (xd.day() - yd.day()) + (seconds(x) - seconds(y)) / 86400.0;
    ResultNumber(c, months + dayPart / 31.0);
}

void FnNextDay(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const TCalendarValue d = Date(c, a[0]);
    const QString name = Text(a[1]).trimmed().toUpper();
    int target = -1;
    // At least three letters of the name are needed, and any longer beginning will do: 'MON',
    // 'MOND' or 'MONDAY'. k + 1 has to match Qt's numbering, so the table of names must start with
    // Monday.
    for (int k = 0; k < 7; ++k)
        if (name.size() >= 3 && QString::fromLatin1(OraDayNames[k]).startsWith(name)) target = k + 1;
    if (target < 0) Ora("ORA-01846: not a valid day of the week");
    // Starts with the following day, so the result is always later: asked for Monday on a Monday,
    // it gives the one a week on.
    QDate r = d.Date().addDays(1);
    while (r.dayOfWeek() != target) r = r.addDays(1);
    ResultDate(c, TCalendarValue::FromDate(r, d.Hour(), d.Minute(), d.Second()));
}

void FnExtract(sqlite3_context* c, int, sqlite3_value** a)
{
    if (IsNull(a[1])) { sqlite3_result_null(c); return; }
    const QString part = Text(a[0]).toUpper();
    const TCalendarValue d = Date(c, a[1]);
    // The parts are whole numbers except SECOND, which includes the fraction: 5 seconds and
    // 250000000 nanoseconds give 5.25.
    if (part == QLatin1String("YEAR")) sqlite3_result_int(c, d.Date().year());
    else if (part == QLatin1String("MONTH")) sqlite3_result_int(c, d.Date().month());
    else if (part == QLatin1String("DAY")) sqlite3_result_int(c, d.Date().day());
    else if (part == QLatin1String("HOUR")) sqlite3_result_int(c, d.Hour());
    else if (part == QLatin1String("MINUTE")) sqlite3_result_int(c, d.Minute());
    else if (part == QLatin1String("SECOND")) ResultNumber(c, d.Second() + d.Nanosecond() / 1e9);
    else Ora("ORA-00907: missing right parenthesis");
}

// ---- regular expressions

QRegularExpression OraRegex(sqlite3_context*, const QString& pattern, const QString& flags)
{
    QRegularExpression::PatternOptions o = QRegularExpression::NoPatternOption;
    // Read from left to right, so the last of 'i' and 'c' wins: 'ic' respects case and 'ci'
    // ignores it.
    for (QChar f : flags) {
        if (f == u'i') o |= QRegularExpression::CaseInsensitiveOption;
        else if (f == u'c') o &= ~QRegularExpression::CaseInsensitiveOption;
        else if (f == u'n') o |= QRegularExpression::DotMatchesEverythingOption;
        else if (f == u'm') o |= QRegularExpression::MultilineOption;
        else if (f == u'x') o |= QRegularExpression::ExtendedPatternSyntaxOption;
    }
    QRegularExpression re(pattern, o);
    // Checked here because Qt does not throw for a bad pattern; it would simply match nothing and
    // look like a normal "not found".
    if (!re.isValid()) Ora("ORA-12725: unmatched parentheses in regular expression");
    return re;
}

// The position a REGEXP_ function starts at (1 when not given): a positive 32-bit number.
qint64 Position(sqlite3_value* v)
{
    // Callers pass a null pointer when the argument was left out of the call. The result starts at
    // 1, so they subtract 1 to get Qt's offset.
    const int pos = v ? Int32(v) : 1;
    if (pos < 1) throw rtl::EOraError(QStringLiteral("ORA-01428: argument '%1' is out of range").arg(pos));
    return pos;
}

void FnRegexpLike(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const auto re = OraRegex(c, Text(a[1]), argc > 2 ? Text(a[2]) : QString());
    // A match anywhere in the text is enough unless the pattern is anchored; the answer is the 1
    // or 0 SQLite uses for a condition.
    sqlite3_result_int(c, re.match(DisplayText(c, a[0])).hasMatch() ? 1 : 0);
}

void FnRegexpSubstr(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const QString s = DisplayText(c, a[0]);
    const qint64 pos = Position(argc > 2 ? a[2] : nullptr);
    const qint64 occ = argc > 3 ? Int(a[3]) : 1;
    const auto re = OraRegex(c, Text(a[1]), argc > 4 ? Text(a[4]) : QString());
    const int group = argc > 5 ? Int32(a[5]) : 0;
    auto it = re.globalMatch(s, static_cast<int>(pos - 1));
    // Matches are counted from 1 and do not overlap: for '[0-9]+' in 'a1b22' the second is '22'.
    // If there are fewer than asked for, the loop runs out and the result is NULL.
    for (qint64 k = 1; it.hasNext(); ++k) {
        const auto m = it.next();
        if (k == occ) { ResultText(c, m.captured(group)); return; }
    }
    sqlite3_result_null(c);
}

void FnRegexpInstr(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const QString s = DisplayText(c, a[0]);
    const qint64 pos = Position(argc > 2 ? a[2] : nullptr);
    const qint64 occ = argc > 3 ? Int(a[3]) : 1;
    const qint64 after = argc > 4 ? Int(a[4]) : 0;
    const auto re = OraRegex(c, Text(a[1]), argc > 5 ? Text(a[5]) : QString());
    auto it = re.globalMatch(s, static_cast<int>(pos - 1));
    for (qint64 k = 1; it.hasNext(); ++k) {
        const auto m = it.next();
        // In 'ab12c' the digits start at index 2 and end before index 4. The result is 3, or 5,
        // the position after the match, when the fifth argument is not 0.
        if (k == occ) { sqlite3_result_int64(c, (after ? m.capturedEnd() : m.capturedStart()) + 1); return; }
    }
    sqlite3_result_int(c, 0);
}

void FnRegexpReplace(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0])) { sqlite3_result_null(c); return; }
    QString s = DisplayText(c, a[0]);
    // A NULL pattern leaves the text unchanged, unlike in the other REGEXP_ functions, where it
    // makes the result NULL.
    if (IsNull(a[1])) { ResultText(c, s); return; }
    const QString repl = argc > 2 && !IsNull(a[2]) ? Text(a[2]) : QString();
    const qint64 pos = Position(argc > 3 ? a[3] : nullptr);
    const qint64 occ = argc > 4 ? Int(a[4]) : 0;
    const auto re = OraRegex(c, Text(a[1]), argc > 5 ? Text(a[5]) : QString());
    // What lies before the start position is copied as it is. From here on, last marks how much of
    // the source has been copied to out.
    QString out = s.left(static_cast<int>(pos - 1));
    int last = static_cast<int>(pos - 1);
    const bool clob = IsClobText(c, s);
    auto it = re.globalMatch(s, last);
    for (qint64 k = 1; it.hasNext() && out.size() <= GrowLimit(c, clob); ++k) {
        const auto m = it.next();
        // Occurrence 0 replaces all matches. Otherwise the ones before the wanted one are passed
        // over, and since last does not move, their text is copied along with the next piece.
        if (occ != 0 && k != occ) continue;
        out += s.mid(last, m.capturedStart() - last);
        QString r = repl;
        // Puts the captured groups in place of \0 to \9: '(a)(b)' with '\2\1' turns 'ab' into
        // 'ba'. A reference to a group the pattern does not have becomes nothing.
        for (int g = 9; g >= 0; --g) r.replace(QStringLiteral("\\%1").arg(g), m.captured(g));
        out += r;
        last = m.capturedEnd();
        if (occ != 0) break;
    }
    // As in REPLACE, the tail is added only while the result is within the limit; one that is too
    // long goes to ResultLimited as it is.
    if (out.size() <= GrowLimit(c, clob)) out += s.mid(last);
    ResultLimited(c, out, clob);
}

void FnRegexpCount(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (IsNull(a[0]) || IsNull(a[1])) { sqlite3_result_null(c); return; }
    const qint64 pos = Position(argc > 2 ? a[2] : nullptr);
    const auto re = OraRegex(c, Text(a[1]), argc > 3 ? Text(a[3]) : QString());
    int count = 0;
    auto it = re.globalMatch(DisplayText(c, a[0]), static_cast<int>(pos - 1));
    // Matches do not overlap, so REGEXP_COUNT('aaaa', 'aa') is 2, while INSTR finds 'AA' in 'AAAA'
    // at three positions.
    while (it.hasNext()) { it.next(); ++count; }
    sqlite3_result_int(c, count);
}

// One row of the registration table. A fixed range of argument counts is registered count by
// count, so SQLite itself refuses the others; with MaxArgs -1 MinArgs is not enforced, and the
// function must check for itself.
struct TReg {
    const char* Name;
    int MinArgs;
    int MaxArgs;   // -1: any number
    // The Safe wrapper, not the bare function: an exception must not pass through SQLite's C code,
    // and NameOf looks this pointer up.
    TFn Fn;
    // True allows SQLite to compute a call with constant arguments once and reuse the result. That
    // would be wrong for KS_NEXTVAL or SYS_GUID, which give a new value at each call.
    bool Deterministic;
};

extern const TReg regs[];
extern const size_t regCount;


// A new function needs a row here to be callable from SQL and to have its name in errors. Several
// rows may share one wrapper, and then their order matters: errors carry the name in the first of
// them.
const TReg regs[] = {
        {"KS_SYSDATE", 0, 0, Safe<FnSysdate>, false},
        {"KS_SYSTIMESTAMP", 0, 0, Safe<FnSystimestamp>, false},
        {"KS_USER", 0, 0, Safe<FnUser>, false},
        {"KS_SCHEMA", 0, 0, Safe<FnSchema>, false},
        {"KS_UID", 0, 0, Safe<FnUid>, false},
        {"KS_VERSION", 0, 0, Safe<FnVersion>, false},
        {"KS_BANNER", 0, 0, Safe<FnBanner>, false},
        {"KS_SESSIONS", 0, 0, Safe<FnSessions>, false},
        {"KS_SQL_TEXTS", 0, 0, Safe<FnSqlTexts>, false},
        {"KS_OPEN_CURSORS", 0, 0, Safe<FnOpenCursors>, false},
        {"KS_LOCKS", 0, 0, Safe<FnLocks>, false},
        {"KS_SEGMENTS", 0, 0, Safe<FnSegments>, false},
        {"KS_SESSION_ID", 0, 0, Safe<FnSessionId>, false},
        {"KS_LOCAL_TRANSACTION_ID", 0, 0, Safe<FnTransactionId>, false},
        {"KS_TRACE_FILE", 0, 0, Safe<FnTraceFile>, false},
        {"KS_NEXTVAL", 2, 3, Safe<FnNextval>, false},
        {"KS_CURRVAL", 2, 2, Safe<FnCurrval>, false},
        {"KS_CONCAT", 2, -1, Safe<FnConcat>, true},   // a run of "||" is one call
        {"KS_ADD", 2, 2, Safe<FnAdd>, true},
        {"KS_SUB", 2, 2, Safe<FnSub>, true},
        {"KS_DIV", 2, 2, Safe<FnDiv>, true},
        {"KS_EXTRACT", 2, 2, Safe<FnExtract>, true},
        {"CONCAT", 2, 2, Safe<FnConcat>, true},
        {"USERENV", 1, 1, Safe<FnUserenv>, false},
        {"SYS_CONTEXT", 2, 3, Safe<FnSysContext>, false},
        {"KS_ORA_EVENT", 1, 1, Safe<FnOraEvent>, false},
        {"NVL", 2, 2, Safe<FnNvl>, true},
        {"NVL2", 3, 3, Safe<FnNvl2>, true},
        {"DECODE", 3, -1, Safe<FnDecode>, true},
        {"GREATEST", 1, -1, Safe<FnGreatest>, true},
        {"LEAST", 1, -1, Safe<FnLeast>, true},
        {"TO_CHAR", 1, 3, Safe<FnToChar>, true},
        {"TO_NCHAR", 1, 3, Safe<FnToChar>, true},
        {"TO_DATE", 1, 3, Safe<FnToDate>, true},
        {"TO_TIMESTAMP", 1, 3, Safe<FnToTimestamp>, true},
        {"TO_NUMBER", 1, 3, Safe<FnToNumber>, true},
        {"TO_CLOB", 1, 1, Safe<FnIdentity>, true},
        {"TO_NCLOB", 1, 1, Safe<FnIdentity>, true},
        {"TO_BLOB", 1, 1, Safe<FnIdentity>, true},
        {"TO_BINARY_DOUBLE", 1, 1, Safe<FnToNumber>, true},
        {"TRUNC", 1, 2, Safe<FnTrunc>, true},
        {"ROUND", 1, 2, Safe<FnRound>, true},
        {"SUBSTR", 2, 3, Safe<FnSubstr>, true},
        {"INSTR", 2, 4, Safe<FnInstr>, true},
        {"LENGTH", 1, 1, Safe<FnLength>, true},
        {"LENGTHB", 1, 1, Safe<FnLengthB>, true},
        {"LPAD", 2, 3, Safe<FnLpad>, true},
        {"RPAD", 2, 3, Safe<FnRpad>, true},
        {"REPLACE", 2, 3, Safe<FnReplace>, true},
        {"TRIM", 1, 2, Safe<FnTrim>, true},
        {"LTRIM", 1, 2, Safe<FnLtrim>, true},
        {"RTRIM", 1, 2, Safe<FnRtrim>, true},
        {"UPPER", 1, 1, Safe<FnUpper>, true},
        {"LOWER", 1, 1, Safe<FnLower>, true},
        {"NLS_UPPER", 1, 2, Safe<FnUpper>, true},
        {"NLS_LOWER", 1, 2, Safe<FnLower>, true},
        {"INITCAP", 1, 1, Safe<FnInitcap>, true},
        {"CHR", 1, 1, Safe<FnChr>, true},
        {"ASCII", 1, 1, Safe<FnAscii>, true},
        {"RAWTOHEX", 1, 1, Safe<FnRawToHex>, true},
        {"HEXTORAW", 1, 1, Safe<FnHexToRaw>, true},
        {"KS_RAW", 1, 1, Safe<FnRaw>, true},
        {"KS_TEXT", 1, 1, Safe<FnTextTarget>, true},
        {"KS_CAST_TO_RAW", 1, 1, Safe<FnCastToRaw>, true},
        // Any count: a wrong one is the package's PLS-00306, not SQL's ORA-00909.
        {"KS_LOB_GETLENGTH", 1, -1, Safe<FnLobLength>, true},
        {"KS_LOB_SUBSTR", 1, -1, Safe<FnLobSubstr>, true},
        {"KS_LOB_INSTR", 2, -1, Safe<FnLobInstr>, true},
        {"KS_LOB_COMPARE", 2, -1, Safe<FnLobCompare>, true},
        {"SYS_GUID", 0, 0, Safe<FnSysGuid>, false},
        {"EMPTY_CLOB", 0, 0, Safe<FnEmptyClob>, true},
        {"KS_FITS", 3, 3, Safe<FnFits>, true},
        {"KS_FITS_LENGTH", 6, 6, Safe<FnFitsLength>, true},
        {"EMPTY_BLOB", 0, 0, Safe<FnEmptyBlob>, true},
        {"MOD", 2, 2, Safe<FnMod>, true},
        {"BITAND", 2, 2, Safe<FnBitand>, true},
        {"POWER", 2, 2, Safe<FnPower>, true},
        {"CEIL", 1, 1, Safe<FnCeil>, true},
        {"FLOOR", 1, 1, Safe<FnFloor>, true},
        {"ADD_MONTHS", 2, 2, Safe<FnAddMonths>, true},
        {"LAST_DAY", 1, 1, Safe<FnLastDay>, true},
        {"MONTHS_BETWEEN", 2, 2, Safe<FnMonthsBetween>, true},
        {"NEXT_DAY", 2, 2, Safe<FnNextDay>, true},
        {"REGEXP_LIKE", 2, 3, Safe<FnRegexpLike>, true},
        {"REGEXP_SUBSTR", 2, 6, Safe<FnRegexpSubstr>, true},
        {"REGEXP_INSTR", 2, 7, Safe<FnRegexpInstr>, true},
        {"REGEXP_REPLACE", 2, 6, Safe<FnRegexpReplace>, true},
        {"REGEXP_COUNT", 2, 4, Safe<FnRegexpCount>, true},
};
const size_t regCount = sizeof(regs) / sizeof(regs[0]);

} // namespace

QString ClientOsUser()
{
    // The process's account, looked up once: each lookup reads the account files.
    static const QString user = [] {
        // The record belongs to the C library and a later lookup may overwrite it, so the name is
        // copied into a QString at once.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
        // An id without an account: what the environment names.
        return qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    }();
    return user;
}

const char* fn::NameOf(TFn f)
{
    // The first row with the wrapper wins, so an error in NLS_UPPER is reported under UPPER. Safe
    // keeps the answer in a static, so the search runs once for each wrapper; one that is not in
    // this table gets an empty name.
    for (size_t i = 0; i < regCount; ++i)
        if (regs[i].Fn == f) return regs[i].Name;
    return "";
}

// SQLite keeps ctx as a bare pointer and no destructor is registered, so the context stays the
// caller's and must outlive the use of these functions on the connection.
void RegisterFunctions(sqlite3* db, TFunctionContext* ctx)
{
    RegisterNumberFunctions(db);
    for (const TReg& r : regs) {
        // SQLITE_INNOCUOUS lets views, triggers and other parts of the schema call the functions
        // even where SQLite restricts what a schema may use.
        const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (r.Deterministic ? SQLITE_DETERMINISTIC : 0);
        if (r.MaxArgs < 0) {
            sqlite3_create_function_v2(db, r.Name, -1, flags, ctx, r.Fn, nullptr, nullptr, nullptr);
            continue;
        }
        // SQLite tells functions apart by name and number of arguments. Registering each count
        // also replaces its built-in of the same name and count, such as UPPER with one argument
        // or ROUND with two.
        for (int n = r.MinArgs; n <= r.MaxArgs; ++n)
            sqlite3_create_function_v2(db, r.Name, n, flags, ctx, r.Fn, nullptr, nullptr, nullptr);
    }
    RegisterRowidFunctions(db);
    RegisterJsonFunctions(db);
    RegisterHierarchyFunctions(db);
    RegisterCastFunctions(db, ctx);
    RegisterGroupingFunctions(db, ctx);
    RegisterExplainFunctions(db, ctx);
}

// The counterpart of the SQL functions' text conversion for values already fetched into a
// QVariant: bytes become upper-case hexadecimal, and invalid or null gives an empty text.
QString DisplayValue(const QVariant& v, const QString& dateFormat)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::LongLong: case QMetaType::Int: return QString::number(v.toLongLong());
    case QMetaType::Double: return NumberText(v.toDouble());
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    default: break;
    }
    const QString s = v.toString();
    // Dates arrive as stored text, so here too it is the form that marks them; other texts are
    // returned unchanged.
    if (LooksLikeDate(s)) return FormatOraDate(ParseCalendarText(s), dateFormat);
    return s;
}

} // namespace dac::standin
