#pragma once
// How the stand-in server keeps Oracle values in SQLite: DATE as the text
// "YYYY-MM-DDTHH:MM:SS", TIMESTAMP with its fraction digits after it (six
// unless a bound value brings more, up to nine) and WITH TIME ZONE values with
// " +HH:MM" or " Region" after that; NUMBER as SQLite integers or reals, RAW
// and BLOB as bytes. Empty texts are NULL, as in Oracle.
//
// Date arithmetic inside the server works on QDateTime values with the UTC
// time spec used as calendar readings, so the machine's time zone (and its
// daylight-saving gaps) never moves a value.

#include "platform/data/CalendarValue.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace dac::standin {

// A calendar reading as a QDateTime (UTC time spec, never converted).
QDateTime CalendarDateTime(const QDate& date, const QTime& time);
// The wall clock of this machine as such a reading.
QDateTime CalendarNow();
// The stored text of a date or time value ("T" between date and time).
QString CalendarStorageText(const db::TCalendarValue& value);

// Canonical texts of moments.
QString DateText(const QDateTime& value);        // "2024-03-05T14:07:09"
QString TimestampText(const QDateTime& value);   // "2024-03-05T14:07:09.123000"
// Reads a canonical DATE or TIMESTAMP text (also with a blank instead of "T",
// and a date alone); invalid when the text is none of these.
QDateTime ParseDateText(const QString& text);
bool LooksLikeDate(const QString& text);         // the canonical DATE form exactly
bool LooksLikeTimestamp(const QString& text);    // the canonical TIMESTAMP form exactly

// Oracle-like text of a number: integers in full, reals with at most 15
// significant digits, no exponent below 1e21, "." as separator (".5" is
// written "0.5", which the program's parsers read alike).
QString NumberText(double value);
QString NumberText(qint64 value);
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

// Reads an Oracle number text ("12", "-3.5", "1e3", " 7 "); false when it is none.
bool ParseNumber(const QString& text, double& value, bool* isInteger = nullptr, qint64* intValue = nullptr);

} // namespace dac::standin
