#pragma once
// Where the parameter hints come from: the built-in functions, the subprograms
// declared in the edited text, and the stored subprograms of the database (asked
// once per name and logon: the lines are kept in the code assistant's cache).

#include <QString>
#include <QStringList>

#include <functional>

#include "core/UObjectTypes.h"

namespace editor { class TSyntaxMemo; }

namespace UCheckParamCompletionFunctions {

// Appends the hint lines of a built-in function (nothing for other names): the name
// compared trimmed and in lower case; round and trunc have two forms.
void CheckInOracleFunctions(const QString& Name, QStringList& Lines);
// Appends the parameter list of every subprogram of that name declared in the
// editor's text and visible from the caret (the top level and the children of the
// enclosing subprogram), the nearest before the caret first. A forward declaration
// or one without parameters adds nothing.
void CheckInCurrentFunc(editor::TSyntaxMemo* Editor, const QString& Name, QStringList& Lines);
// Appends one line per overload of the stored subprogram the one to three parts name
// (the text between the signature's parentheses, in lower case). One part: the user's
// standalone subprogram; two: a SYS dictionary package's member first, then the standalone
// subprogram of that owner with the user's package member, then the member of the package
// whose body the editor's text creates; three: owner.package.member. Found lines are kept
// in the cache under the parts; a database error (shown once) keeps the lines found before
// it out of the cache, so the next hint asks again.
void CheckInFuncProcAndPackages(editor::TSyntaxMemo* Editor, const QStringList& Parts, QStringList& Lines);

// The unit a script creates (owner, name, kind), read by the SQL text analysis; the
// program sets it at start-up. Unset, no script creates a unit.
std::function<TOraObjectIg(const QString& Script)>& ScriptUnit();

} // namespace UCheckParamCompletionFunctions
