#pragma once
// Dropping objects (UObjectsOperations_Drop.cpp), and the entries of the editors' object menu
// that the object browser's operations fill in UObjectsOperations::Routes().

#include <QString>

#include "core/UObjectTypes.h"

namespace UObjectsOperations {

// The DROP statement of the kind: "drop " + kind + " " + [owner.]name (" purge" for a table
// when Purge); constraints (SubObject: type letter, "_", table), database links, directories,
// scheduler and queue kinds (a package call binding :name), DBMS_JOB jobs, materialized view
// logs as their statements need; the table variants as tables.
QString DropObjectStatement(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject,
                            bool Purge);
// Runs it on the main session; true when dropped. A referenced table, a constraint with dependants
// or a user owning objects asks whether to drop what holds it too (No: false); a package that is
// only a body drops as its body. Another user's private link is refused. Any other error is shown
// (then the silent abort). The name leaves the code-assistant cache.
bool DropObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject, bool Purge);
// Fills the object menu's entries: CheckMenuItem, GetSynonymObject, DropObject.
void RegisterObjectMenuRoutes();

} // namespace UObjectsOperations
