#pragma once
// Exact NUMBER in the stand-in. Values SQLite keeps exactly are SQLite numbers
// and compare natively; longer ones are the blob of their canonical digits, so
// equal values are equal bytes (=, IN, DISTINCT, GROUP BY stay SQLite's). What
// SQLite would get wrong with such a blob (arithmetic, <, ORDER BY, MIN, MAX,
// SUM, AVG) goes through the functions here, which read plain SQLite numbers
// without allocating and do decimal work only for long numbers.

#include "platform/dac/standin/StandinSql.h"

#include <QString>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace dac::standin {

// Registers KS_MUL, KS_CMP, KS_NUMBER, KS_SUM, KS_AVG, KS_MIN, KS_MAX, KS_NK1..3 and KS_SHORT.
void RegisterNumberFunctions(sqlite3* db);

// Whether a value is a number kept as its digits (a blob of a canonical decimal).
bool IsLongNumber(sqlite3_value* v);
// The numeric part of "+", "-" and "/" (KS_ADD, KS_SUB, KS_DIV): exact, the result kept as above.
void ResultSum(sqlite3_context* c, sqlite3_value* x, sqlite3_value* y, bool subtract);
void ResultQuotient(sqlite3_context* c, sqlite3_value* x, sqlite3_value* y);
// A canonical number as the stand-in keeps it: a SQLite number when that is exact, else its
// digits (rounded to Oracle's 40 significant ones).
void ResultNumberText(sqlite3_context* c, const QString& canonical);
// A long number as Oracle writes it without a format: its digits, no zero before the point
// (".5", "-.25"); ORA-03001 beyond 64 characters, which Oracle writes with an exponent.
QString LongNumberText(sqlite3_value* v);
// Exact order of two values of which one is a long number, the other any number or a text that
// converts to one (ORA-01722 when it does not).
int CompareLongNumber(sqlite3_value* x, sqlite3_value* y);
// ORA-03001 for an operation the stand-in cannot do exactly on a long number.
[[noreturn]] void RefuseLongNumber(const char* operation);

// After the operators are functions: "<", "<=", ">", ">=", BETWEEN, ORDER BY keys and the
// aggregates SUM, AVG, MIN, MAX read long numbers exactly; analytic aggregates refuse them.
TToks RewriteExactNumbers(const TToks& s);

// Before the names are rewritten: "*" and "t.*" in the first branch of a compound query with an
// ORDER BY become the tables' columns, whose names the ORDER BY wrap needs (left as they are
// where the dictionary does not list them: a subquery's, which the wrap refuses).
void ExpandCompoundStars(TToks& t, const TNameResolver& resolver);

// After the rewrite of an INSERT or UPDATE: every value bound for a NUMBER column goes through
// KS_NUMBER (an inserted query through a WITH naming its columns), so a text keeps its digits.
void ConvertNumberTargets(TToks& t, const TNameResolver& resolver);

} // namespace dac::standin
