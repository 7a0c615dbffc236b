#pragma once
// Identifier and name routines: the character classes of the program's word
// scanners and the handling of double-quoted Oracle names.

#include <QChar>
#include <QString>

namespace UFunc {

// Identifier character: an identifier letter (ASCII letters, digits, the double
// quote, "#", "$", "_", Latin-1 letters and everything above 255) or digit.
bool IsIdentChar(QChar Ch);

// Removes one leading double quote when present, then one trailing one.
QString DeleteKavichki(const QString& Name);

} // namespace UFunc
