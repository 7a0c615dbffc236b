#include "core/UDebugExpression.h"

namespace UDebugExpression {

bool CalculateExpr(const QString& Text, qint64& Value)
{
    bool ok = false;
    const qint64 v = Text.trimmed().toLongLong(&ok);
    if (ok) Value = v;
    return ok;
}

} // namespace UDebugExpression
