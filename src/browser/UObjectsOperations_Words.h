#pragma once
// What a word of an editor (or of the command line, or of an error text) names: cheap
// local checks first (aliases and declarations of the text, roles, trigger records,
// the unit being edited, database links, the code-assistant cache, the SYS dictionary),
// then the server's name resolution block. The entry fills
// UObjectsOperations::Routes().GetObjectTypeFromInputWord.

#include <QString>

#include "core/UObjectTypes.h"

namespace editor { class TSyntaxMemo; }

namespace UObjectsOperations {

// AWord as cut from ASQL (iSelStart the caret's offset in it); the four outputs are
// cleared first; bTrimRight is passed on to the declaration and cache checks.
TObjectTypeIg ResolveInputWord(const QString& AWord, const QString& ASQL, int iSelStart, QString& objOwner,
                               QString& objName, QString& objProcFunc, QString& objDBLink, bool bTrimRight,
                               editor::TSyntaxMemo* pSynMemo);
// Longer than 120 characters, or holding a line break, an apostrophe or a parenthesis.
bool HaveInvalidChars(const QString& s);
// A SYS dictionary object (SYS.DBA_..., DBMS_... of the embedded list).
bool CheckSYSObject(const QString& pS, QString& objOwner, QString& objName, QString& objProcFunc, TObjectTypeIg& Res);
// The single object of that name behind a database link; the outputs stay as they were otherwise.
void CheckWordInDBLinkObjects(const QString& AWord, const QString& pDBLink, TObjectTypeIg& AObjIgType, QString& AOwner,
                              QString& AObjName, QString& ADBLink);
// A synonym's target: owner, name and kind; false (all untouched) when not found.
bool GetSynonymObject(QString& AOwner, QString& AName, TObjectTypeIg& ft);

} // namespace UObjectsOperations
