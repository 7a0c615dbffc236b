#pragma once
// How the stand-in server keeps Oracle values in SQLite: DATE as the text
// "YYYY-MM-DDTHH:MM:SS", the TIMESTAMP kinds with all nine fraction digits
// after it (so that equal values have equal texts, and texts order as the
// values do) and WITH TIME ZONE values with " +HH:MM" or " Region" after that;
// NUMBER as SQLite integers or reals, RAW and BLOB as bytes. Empty texts are
// NULL, as in Oracle.
//
// Dates and times inside the server are db::TCalendarValue readings, the
// driver's own model (nanoseconds, never converted through the machine's time
// zone or its daylight-saving gaps).
//
// As in Oracle: TO_TIMESTAMP reads FF1-FF9 and TO_CHAR writes them (FF alone:
// the value's digits, at least six); SYSTIMESTAMP reads the clock (SetClock) to
// the nanosecond; TIMESTAMP - TIMESTAMP gives INTERVAL DAY(9) TO SECOND(9) text;
// a timestamp plus an interval keeps its nanoseconds; a number of days added
// gives a DATE; FF in a DATE format is ORA-01821. DATE and TIMESTAMP columns are
// TEXT under the collation KS_CALENDAR (a fraction of zeros does not count), so
// a DATE equals the timestamp of the same instant and orders before one with a
// fraction; two expressions that are no columns still compare their texts. A
// TIMESTAMP(p) column stores a value through AFTER INSERT / UPDATE OF triggers
// (KS_TS_FIT): rounded to p digits, a DATE made a timestamp (not in a column
// WITH TIME ZONE); a RETURNING clause sees the value before. TO_TIMESTAMP_TZ and
// TZH, TZM, TZR read zones (ORA-01882 for an unknown region); a text without a
// zone would take the session's zone, which is not modelled: ORA-03001.

#include "platform/data/CalendarValue.h"

#include <QString>
#include <QVariant>

namespace dac::standin {

// The stored text of a date or time value ("T" between date and time; see above).
QString CalendarStorageText(const db::TCalendarValue& value);
// The stored text of a DATE 'text' or TIMESTAMP 'text' literal (a timestamp keeps all its
// fraction digits and its zone); empty when the text is no such value.
QString TypedLiteralStorageText(bool date, const QString& text);
// Reads a stored text (also with a blank instead of "T", and a date alone): a DATE when it has
// no fraction, else a TIMESTAMP(9) (WITH TIME ZONE when a zone follows); invalid otherwise.
db::TCalendarValue ParseCalendarText(const QString& text);
// The wall clock of this machine as a TIMESTAMP(9) reading, as fine as the clock reads.
db::TCalendarValue CalendarNow();
bool LooksLikeDate(const QString& text);         // the stored DATE form exactly
bool LooksLikeTimestamp(const QString& text);    // the stored form of a timestamp kind exactly

// A span of days and nanoseconds (INTERVAL DAY TO SECOND); Nanoseconds < one day.
struct TDaySpan {
    bool Negative = false;
    qint64 Days = 0;
    qint64 Nanoseconds = 0;
};
// The reading moved by a span; kind, precision and zone kept.
db::TCalendarValue CalendarShifted(const db::TCalendarValue& value, const TDaySpan& span);
// The reading rounded to `precision` fraction digits (halves up, carrying into the seconds), as
// Oracle stores a value in a TIMESTAMP(precision); kind and zone kept, a DATE as it is.
db::TCalendarValue CalendarRounded(const db::TCalendarValue& value, int precision);
// a - b; readings with offsets are compared at UTC.
TDaySpan CalendarDifference(const db::TCalendarValue& a, const db::TCalendarValue& b);
// A span as days with a fraction (DATE - DATE), and the number of days as a span.
double SpanDays(const TDaySpan& span);
TDaySpan DaysSpan(double days);
// Oracle's text of an INTERVAL DAY(9) TO SECOND(9): "+000000001 02:03:04.123456789"; reading
// also takes fewer digits and no fraction. False when the text is none.
QString IntervalDayText(const TDaySpan& span);
bool ParseIntervalDay(const QString& text, TDaySpan& span);
// The span of an INTERVAL literal of days to seconds: '1 02:03:04.5' DAY TO SECOND, or one unit
// (DAY, HOUR, MINUTE, SECOND with a fraction) without "to"; false when the text does not fit.
bool IntervalLiteralSpan(const QString& text, const QString& unit, const QString& to, TDaySpan& span);

// Oracle-like text of a number: integers in full, reals with at most 15
// significant digits, no exponent below 1e21, "." as separator (".5" is
// written "0.5", which the program's parsers read alike).
QString NumberText(double value);
QString NumberText(qint64 value);
// The text Oracle makes of a number when it converts one without a format: NumberText's,
// without the zero before the point (".5", "-.25").
QString OracleNumberText(double value);
// The same of a number's text in NumberText's or the canonical form ("0.5", "-0.25").
QString OracleNumberText(QString text);
// The same letters as OracleNumberText(value) written into out (room for db::kDecimalChars),
// their count, where NumberParts takes the value; -1, nothing written, otherwise.
int OracleNumberLetters(double value, char16_t* out);
// The same value as mantissa * 10^-scale, where NumberText writes it without an exponent
// and its digits fit 64 bits; false otherwise.
bool NumberParts(double value, qint64& mantissa, int& scale);

// A DATE as the stand-in stores it ("2024-03-01T13:45:00", also with a blank for "T"): its
// julian day and second of the day; false for any other text or an invalid date.
bool DateParts(const char* text, qsizetype size, qint32& julianDay, int& secondOfDay);

// A number text in its exact canonical form ("0.5", "-12", "12345678901234567890.123456789"): no sign "+",
// no exponent, no leading or trailing zeros; empty when the text is no number.
QString ExactNumberText(const QString& text);
// Whether a canonical number needs more than SQLite's numbers keep exactly (an integer beyond 64 bits, a
// decimal beyond 15 significant digits). The stand-in keeps such numbers as their digits (a blob).
bool NeedsExactDigits(const QString& canonical);
// A canonical decimal as PL/SQL keeps a NUMBER: a SQLite number where that is exact, else the
// blob of its digits (as SQL keeps it).
QVariant ExactNumberValue(const QString& canonical);

// Reads an Oracle number text ("12", "-3.5", "1e3", " 7 "); false when it is none.
bool ParseNumber(const QString& text, double& value, bool* isInteger = nullptr, qint64* intValue = nullptr);

} // namespace dac::standin
