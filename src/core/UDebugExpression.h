#pragma once
// The debugger's expression evaluator: small PL/SQL-like expressions reduced to a value. A pure
// computation, so it sits in core, where the SQL text routines reduce index expressions with it.

#include <QString>

namespace UDebugExpression {

// Evaluates Text; True when it could be evaluated. Value is set only when the
// outcome is a whole number (64 bits); any other outcome leaves it as passed.
// For now only a whole-number literal is evaluated.
bool CalculateExpr(const QString& Text, qint64& Value);

} // namespace UDebugExpression
