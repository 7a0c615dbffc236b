#include "core/UCheckParamCompletionFunctions.h"

namespace UCheckParamCompletionFunctions {

// The three look-ups come with the code assistance; until then no name has a hint.
void CheckInOracleFunctions(const QString&, QStringList&) {}
void CheckInCurrentFunc(editor::TSyntaxMemo*, const QString&, QStringList&) {}
void CheckInFuncProcAndPackages(editor::TSyntaxMemo*, const QStringList&, QStringList&) {}

} // namespace UCheckParamCompletionFunctions
