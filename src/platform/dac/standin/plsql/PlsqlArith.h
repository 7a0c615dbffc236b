#pragma once
// PL/SQL's own arithmetic in expressions (PlsqlArith.cpp): the power operator and 32-bit
// integer operations, rewritten before the SQL rewrite sees an expression.

#include "platform/dac/standin/plsql/PlsqlTree.h"

struct sqlite3;

namespace dac::standin::plsql {

// An expression's tokens after its names became binds "KS$Pn" (params: what each stands for):
// "a ** b" becomes POWER(a, b), "+", "-", "*" of two 32-bit integers KS_PLS_ADD / SUB / MUL.
TToks RewritePlsqlArithmetic(const TToks& toks, const std::vector<TRef>& params);

// The integer form of an expression (TExpr::Native) from its rewritten tokens; false when it has
// anything else.
bool BuildNative(const TToks& toks, const std::vector<TRef>& params, TExpr& e);

// Registers KS_PLS_ADD, KS_PLS_SUB and KS_PLS_MUL.
void RegisterPlsqlArithmetic(sqlite3* db);

} // namespace dac::standin::plsql
