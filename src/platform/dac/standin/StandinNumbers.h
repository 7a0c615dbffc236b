#pragma once
// Exact NUMBER in the stand-in. Values SQLite keeps exactly are SQLite numbers
// and compare natively; longer ones are the blob of their canonical digits, so
// equal values are equal bytes (=, IN, DISTINCT, GROUP BY stay SQLite's). What
// SQLite would get wrong with such a blob (arithmetic, <, ORDER BY, MIN, MAX,
// SUM, AVG) goes through the functions here, which read plain SQLite numbers
// without allocating and do decimal work only for long numbers.
//
// Exact means 64-bit integers and up to 15 significant digits; longer values (to 38 digits and
// beyond) are fetched digit for digit. COUNT(DISTINCT) stays SQLite's too. Exact here: "+", "-",
// "*", "/" (a short exact result stays a SQLite number, a longer one keeps 40 significant digits,
// Decimal's arithmetic); "<", "<=", ">", ">=" and BETWEEN as KS_CMP, which gives SQLite's own
// comparison unless a long number takes part (both operands are evaluated twice, so ones with
// subqueries or sequences stay SQLite's, as do text and date ones); ORDER BY keys as three
// (KS_NK1..3: a plain value is itself, 0 and NULL, no allocation; a place or an alias becomes its
// select item's expression); SUM, AVG, MIN, MAX as exact aggregates. Analytic aggregates and
// functions reading a double (ROUND, MOD, ...) refuse a long number with ORA-03001 naming
// themselves. A compound query's ORDER BY becomes `WITH KS$C(KS$1, ...) AS (compound) SELECT KS$1
// AS name, ... FROM KS$C ORDER BY KS$n`, the columns named by place (two of one name stay apart; a
// key naming both is ORA-00960), whose keys are made as above; "*" and "t.*" of its first branch
// become the tables' columns from KS$COLUMNS (the resolver's `Columns`), and "*" of a subquery is
// ORA-03001 (WITHIN GROUP is refused as a whole). A value an INSERT or UPDATE (so MERGE) assigns
// to a NUMBER column goes through KS_NUMBER, which converts a text as Oracle does (every digit,
// ORA-01722) where NUMERIC affinity would keep 15 digits, and is any other value itself; an
// inserted query is read through `WITH KS$V(KS$1, ...)`, numeric literals stay as they are (a row
// of columns SET from "*" or a compound query stays SQLite's). "=" and "<>" against a string
// literal of a long number are KS_CMP too (the text converted as Oracle converts it); other
// equalities stay SQLite's. A long number converts to text as Oracle writes it (".5", no exponent
// up to 64 characters, ORA-03001 beyond), TO_CHAR with a format refuses it (the format code takes
// doubles), TO_NUMBER of a longer text keeps its digits. NUMBER(p,s) refuses values with more
// integer digits than p - s (ORA-01438); it does not round to the scale.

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

// Before the names are rewritten: an ORDER BY key that is a column of a table or view whose
// values SQLite orders as Oracle does (texts, dates; see TSortColumn) becomes "column COLLATE c",
// which the number keys and the NULLs' default leave as it is; a NOT NULL one (no outer join)
// gets SQLite's own NULLS FIRST / LAST, so an index of the column gives the order without a sort.
void NativeOrderKeys(TToks& t, const TNameResolver& resolver);

// After the rewrite of an INSERT or UPDATE: every value bound for a NUMBER column goes through
// KS_NUMBER (an inserted query through a WITH naming its columns), so a text keeps its digits; one
// bound for a text column through KS_TEXT, so a number is written as Oracle writes it (".5").
// textBinds: the numbers (1-based, as in "?N") of the binds that are the whole value of a text
// column, which take a bound date as its text by the session's format.
void ConvertNumberTargets(TToks& t, const TNameResolver& resolver, std::vector<int>* textBinds = nullptr);

} // namespace dac::standin
