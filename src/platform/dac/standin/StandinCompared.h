#pragma once
// A step of the statement rewrite (StandinTypes.cpp, beside the typing of select items it
// reuses): the conversions Oracle makes where a comparison meets values of two kinds.

#include "platform/dac/standin/StandinSql.h"

namespace dac::standin {

// Oracle's implicit conversions in comparisons (=, <>, <, <=, >, >=, BETWEEN, IN lists): an
// operand that is text beside a number becomes TO_NUMBER(text), so does a bind beside a number
// (a number bound stays itself), and a text beside a DATE or TIMESTAMP becomes TO_DATE /
// TO_TIMESTAMP (NLS formats). Operands are typed as the select items are (literals, calls, the
// columns of their query block and the blocks around it); SQLite alone would compare by storage
// class or a column's affinity ("4 = '4'" false, "'10' > 9" by kind). A text beside a bind, and
// a plain column beside a bind, stay SQLite's. Runs on the statement's Oracle tokens, before its
// names are rewritten.
void ConvertComparedValues(TToks& toks, const TNameResolver& resolver);

} // namespace dac::standin
