#pragma once
// Index column lists as DDL writes them.

#include <QString>

namespace UIndexesFunc {

// Each item of a comma list (commas inside single quotes or parentheses do not split): a name or
// simple expression upper-cased ("qty desc" -> "QTY DESC", "upper(note)" -> "UPPER(NOTE)"), an item
// starting with a double quote, or an expression holding quotes, unchanged; any other item (a
// name only quotes make valid) in double quotes. Items trimmed and joined with ", ".
QString AnsiUpperCaseForObjNameWithDelimiterForIndex(const QString& List);

} // namespace UIndexesFunc
