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
// a plain column beside a bind, stay SQLite's. The same holds for the values of "= ANY (list)" and
// "ALL"; DECODE converts its expression and searches to the first search's type (a number or a
// date to a text by TO_CHAR). A simple CASE converts nothing: in a statement (not a PL/SQL
// expression) a number or a date beside a text there is ORA-00932, as Oracle refuses it. A DATE
// or TIMESTAMP value an INSERT (VALUES, or a query of one block) or an UPDATE's SET stores into a
// text column becomes TO_CHAR(value), by the session's format. Runs on the statement's Oracle
// tokens, before its names are rewritten.
void ConvertComparedValues(TToks& toks, const TNameResolver& resolver, bool statement = true);

} // namespace dac::standin
