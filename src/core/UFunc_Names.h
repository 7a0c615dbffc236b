#pragma once
// Identifier and name routines: the character classes of the program's word
// scanners and the one rule for writing Oracle names. A name that is a valid
// unquoted identifier is case-converted, any other is written in double quotes;
// a name that already begins with a double quote is left alone. "Strict" names
// are A-Z first, then A-Z, 0-9, "_", "$", "#"; the "IgnoreCase" forms also
// accept a-z. The owner is put in front when NeedAddOwner says so.

#include <QChar>
#include <QString>

namespace UFunc {

// Identifier digit: 0 to 9.
bool IsIdentDigitChar(QChar Ch);
// Identifier letter: ASCII letters, digits, the double quote, "#", "$", "_",
// Latin-1 letters and everything above 255; no character below 33.
bool IsIdentLetterChar(QChar Ch);
// Identifier character: an identifier letter or digit, the double quote, "#", "$" or "_".
bool IsIdentChar(QChar Ch);

bool CheckNameForEngValid(const QString& Name);
bool CheckNameForEngValidIgnoreCase(const QString& Name);

// Name unchanged when empty, valid or starting quoted; otherwise quoted.
QString GetEngName(const QString& Name);
QString GetEngNameIgnoreCase(const QString& Name);
// Owner + "." + name, each quoted unless valid strict or starting quoted; the
// name alone when Owner is empty. Name must not be empty.
QString GetEngName2(const QString& Owner, const QString& Name);
// GetEngNameIgnoreCase of the name, with the owner's in front when NeedAddOwner(Owner).
QString GetEngOwnNameIgnoreCase(const QString& Owner, const QString& Name);

// Empty stays empty; a valid name is case-converted; starting quoted stays; otherwise quoted.
QString AnsiUpperCaseForObjName(const QString& Name);
QString AnsiLowerCaseForObjName(const QString& Name);
QString AnsiUpperCaseForObjNameIgnoreCase(const QString& Name);
QString AnsiLowerCaseForObjNameIgnoreCase(const QString& Name);
// AnsiUpperCaseForObjName of the name, with the owner's in front when NeedAddOwner(Owner).
QString AnsiUpperCaseForObjOwnName(const QString& Owner, const QString& Name);

// ASCII letters outside double-quoted parts case-converted; everything else copied.
QString AnsiUpperCaseForObjNameCharByChar(const QString& Text);
QString AnsiLowerCaseForObjNameCharByChar(const QString& Text);

// Every name of a delimited list converted (the IgnoreCase forms when IgnoreCase)
// and the list joined again with Delimiter followed by a blank where it is ",".
QString AnsiUpperCaseForObjNameWithDelimiter(const QString& Text, QChar Delimiter, bool IgnoreCase);
QString AnsiLowerCaseForObjNameWithDelimiter(const QString& Text, QChar Delimiter, bool IgnoreCase);

// Removes one leading double quote when present, then one trailing one.
QString DeleteKavichki(const QString& Name);

// Splits "owner.name" at the first "." (the current user when there is none)
// and converts both with AnsiUpperCaseForObjNameIgnoreCase; an empty Text
// changes nothing.
void GetObjOwnAndName(const QString& Text, QString& Owner, QString& Name);

} // namespace UFunc
