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

// Registers KS_MUL, KS_CMP, KS_SUM, KS_AVG, KS_MIN, KS_MAX, KS_NK1..3 and KS_SHORT.
void RegisterNumberFunctions(sqlite3* db);

// Whether a value is a number kept as its digits (a blob of a canonical decimal).
bool IsLongNumber(sqlite3_value* v);
// The numeric part of "+", "-" and "/" (KS_ADD, KS_SUB, KS_DIV): exact, the result kept as above.
void ResultSum(sqlite3_context* c, sqlite3_value* x, sqlite3_value* y, bool subtract);
void ResultQuotient(sqlite3_context* c, sqlite3_value* x, sqlite3_value* y);
// ORA-03001 for an operation the stand-in cannot do exactly on a long number.
[[noreturn]] void RefuseLongNumber(const char* operation);

// After the operators are functions: "<", "<=", ">", ">=", BETWEEN, ORDER BY keys and the
// aggregates SUM, AVG, MIN, MAX read long numbers exactly; analytic aggregates refuse them.
TToks RewriteExactNumbers(const TToks& s);

} // namespace dac::standin
