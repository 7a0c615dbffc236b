#pragma once
// Object operations of the object browser: resolving a word to an object and
// opening objects in their windows.

#include <QString>

#include "core/UObjectTypes.h"

namespace editor { class TSyntaxMemo; }
class TFrmSQLWindow;

namespace UObjectsOperations {

// Whether "owner." is written in front of a name: never for an empty owner,
// always when the preference to add the owner is ticked, otherwise when the
// owner is not the logged-on user (compared without regard to case).
bool NeedAddOwner(const QString& Owner);

// Name in object-name case, "owner." in front when NeedAddOwner, ".extra" after
// when Extra is not empty.
QString GetFullVariantObjName(const QString& Owner, const QString& Name, const QString& Extra);
// The full CREATE OR REPLACE text of a stored unit from its stored source, whose
// leading type word the caller has removed. The head is written in lower case
// when the source writes the unit's name in lower case.
QString GetFullCreateOrReplaceScript(const QString& ObjType, const QString& Owner,
                                     const QString& Name, const QString& Source);

// Resolves a (possibly dotted, quoted or "@link") name taken from Text at the
// 1-based Position. The four outputs are emptied first; igUnknown when nothing matches.
TObjectTypeIg GetObjectTypeFromInputWord(const QString& Word, const QString& Text, int Position,
                                         QString& Owner, QString& Name, QString& SubObject,
                                         QString& DBLink, bool Option, editor::TSyntaxMemo* Editor);

// Opens (or activates) the program window of a stored unit; Line -1 leaves the caret alone.
void OpenScriptEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                      const QString& SubObject, const QString& DBLink, bool NewObject,
                      bool ReadOnly, int Line, bool Option);

// Opens the object in the editor window of its kind; nothing for igUnknown.
void GlobOpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                          const QString& SubObject, const QString& DBLink, bool ViewOnly);
// A new SQL window that queries the object's rows.
void QueryObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly,
                 const QString& SubObject, const QString& DBLink);
// A new command window that runs the file.
void NewCmdWindowWithFileAndExecute(const QString& FileName);
// Opens a SQL window holding Text with the given caption and executes it.
// Opens a new SQL window holding the text; a caption names its list panel.
TFrmSQLWindow* NewSQLWindowWithText(const QString& Text, const QString& Caption);
void NewSQLWindowWithTextAndExecute(const QString& Text, const QString& Caption);

} // namespace UObjectsOperations
