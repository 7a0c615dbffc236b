#pragma once
// How the stand-in server keeps Oracle values in SQLite: DATE as the text
// "YYYY-MM-DDTHH:MM:SS", TIMESTAMP with six fraction digits after it, NUMBER
// as SQLite integers or reals, RAW and BLOB as bytes. Empty texts are NULL,
// as in Oracle.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace dac::standin {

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

// A number text in its exact canonical form ("0.5", "-12", "12345678901234567890.123456789"): no sign "+",
// no exponent, no leading or trailing zeros; empty when the text is no number.
QString ExactNumberText(const QString& text);
// Whether a canonical number needs more than SQLite's numbers keep exactly (an integer beyond 64 bits, a
// decimal beyond 15 significant digits). The stand-in keeps such numbers as their digits (a blob).
bool NeedsExactDigits(const QString& canonical);

// Reads an Oracle number text ("12", "-3.5", "1e3", " 7 "); false when it is none.
bool ParseNumber(const QString& text, double& value, bool* isInteger = nullptr, qint64* intValue = nullptr);

} // namespace dac::standin
