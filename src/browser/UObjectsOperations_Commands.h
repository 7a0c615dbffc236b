#pragma once
// The object commands that ask and then run one statement on the main session (or the given
// one): rename, copy a table, delete all rows, and the code-assistant cache's forgetting of a
// dropped name (UObjectsOperations_Commands.cpp).

#include <QString>

#include "core/UObjectTypes.h"

namespace dac { class TOraSession; }

namespace UObjectsOperations {

// Removes the word's lists and rows from the code-assistant cache (only with the cache preference).
void DeleteWordFromCache(const QString& AWord);
// The commands behind the routes of the same names (the entry points of UObjectsOperations call
// them through the routes).
namespace Commands {
// "New name", then "alter table ... rename to" (a table) or "rename ... to" (a view); any other
// kind: "Command "Rename" unsupported for <kind>". True when renamed; ANewName the name as written.
bool RenameObject(TObjectTypeIg ft, const QString& AOwner, const QString& AName, QString& ANewName);
// "New Table Name", then "create table owner.name as select * from source" (and "where 1=0"
// without the data); the browser's tables reload and "Object was copied!" is shown.
bool CopyObject(TObjectTypeIg ft, const QString& AOwner, const QString& AName, bool CopyWithData);
// Asks, deletes every row on the session (the main one when null), commits when asked and tells
// how many rows went. False after No.
bool DeleteAllRecordsCmd(const QString& AObjectType, const QString& AOwner, const QString& AName, bool WithCommit,
                         dac::TOraSession* ASession);
// Its question, statement and report, for a window that runs the statement on a worker.
QString DeleteAllRecordsQuestion(const QString& AObjectType, const QString& AOwner, const QString& AName);
QString DeleteAllRecordsSQL(const QString& AOwner, const QString& AName);
QString DeleteAllRecordsReport(const QString& AObjectType, const QString& AOwner, const QString& AName, qint64 Rows);
} // namespace Commands
// Fills the routes of these commands and of the record-count and ANALYZE dialogs.
void RegisterCommandRoutes();

} // namespace UObjectsOperations
