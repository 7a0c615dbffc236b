#pragma once
// Index column lists as the editors split, show and write them. A list is a comma list of
// entries: a column name (plain or in double quotes), an expression (upper(name), a || 'x'),
// each perhaps followed by DESC or ASC. Commas inside single-quoted literals, double-quoted
// names and parentheses do not split.

#include <QString>
#include <QStringList>

namespace UIndexesFunc {

// Each item in single quotes (inner quotes doubled), the items separated by commas; an empty
// list gives an empty text. For IN lists of a dictionary query.
QString StringListToStringIndexes(const QStringList& List);

// Not empty, a Latin letter first, then Latin letters, digits, blanks and "_$#()*+-/|" only: a
// plain column name or a simple expression such as upper(name) or a||b.
bool CheckNameForEngValidIgnoreCaseForIndex(const QString& AName);

// One entry as DDL writes it: empty stays empty; a trailing DESC or ASC is kept (upper-cased);
// a name in double quotes stays; an expression (a parenthesis, an operator, a quote or a
// literal) is upper-cased outside quoted names and literals, never quoted whole; a plain
// identifier of either case is upper-cased; any other name (a blank, a leading digit) is put in
// double quotes.
QString AnsiUpperCaseForObjNameIgnoreCaseForIndex(const QString& AName);

// Appends to sl the pieces of AString split at AChar where it stands outside single-quoted
// literals, double-quoted names and parentheses, each trimmed. A piece of blanks only between
// two separators is not a piece (it runs on into the next one); a trailing piece of blanks gives
// an empty entry. An unclosed quote or parenthesis runs to the text's end as one piece.
void DivideString(const QString& AString, QChar AChar, QStringList& sl);

// Every entry of the comma list normalised by AnsiUpperCaseForObjNameIgnoreCaseForIndex, the
// empty ones left out, joined with ", ".
QString AnsiUpperCaseForObjNameWithDelimiterForIndex(const QString& AName);

// An entry parted into what it names and its trailing sort word: "qty desc" gives "qty" and
// "DESC"; an entry without one gives itself and an empty word.
void SplitSortWord(const QString& Entry, QString& Body, QString& SortWord);

} // namespace UIndexesFunc
