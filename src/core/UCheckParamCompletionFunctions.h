#pragma once
// Where the parameter hints come from: the built-in functions, the subprograms
// declared in the edited text, and the stored subprograms of the database.

#include <QString>
#include <QStringList>

namespace editor { class TSyntaxMemo; }

namespace UCheckParamCompletionFunctions {

// Appends the hint lines of a built-in function (nothing for other names).
void CheckInOracleFunctions(const QString& Name, QStringList& Lines);
// Appends the parameter list of every subprogram of that name declared in the
// editor's text and visible from the caret.
void CheckInCurrentFunc(editor::TSyntaxMemo* Editor, const QString& Name, QStringList& Lines);
// Appends one line per overload of the stored subprogram the one to three parts name.
void CheckInFuncProcAndPackages(editor::TSyntaxMemo* Editor, const QStringList& Parts, QStringList& Lines);

} // namespace UCheckParamCompletionFunctions
