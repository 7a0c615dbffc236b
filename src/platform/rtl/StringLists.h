#pragma once
// The delimited-text form of string lists: items separated by a delimiter,
// items holding blanks, the quote or the delimiter enclosed in quotes with
// inner quotes doubled.

#include <QString>
#include <QStringList>

namespace rtl {

// Splits a delimited text. Strict: only the delimiter separates. Not strict:
// blanks and control characters separate too and are skipped around items. A
// quoted item loses its quotes (doubled quotes become one; an unclosed quote
// runs to the end); a delimiter at the very end gives a last empty item.
QStringList SplitDelimitedText(const QString& text, QChar delimiter, QChar quoteChar, bool strict);

// Joins items: an item holding the quote or the delimiter (not strict: also a
// blank or control character) is quoted with inner quotes doubled. A single
// empty item gives two quotes.
QString JoinDelimitedText(const QStringList& items, QChar delimiter, QChar quoteChar, bool strict);

} // namespace rtl
