#pragma once
// Dropping objects (UObjectsOperations_Drop.cpp), and the entries of the editors' object menu
// that the object browser's operations fill in UObjectsOperations::Routes().

#include <QString>

#include "core/UObjectTypes.h"

namespace UObjectsOperations {

// The DROP statement of the kind: "drop " + kind + " " + [owner.]name (" purge" for a table
// when Purge); constraints (SubObject: type letter, "_", table), database links, directories,
// scheduler and queue kinds, materialized view logs as their statements need.
QString DropObjectStatement(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject,
                            bool Purge);
// Runs it on the main session; true when dropped. An error is shown (then the silent abort).
bool DropObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject, bool Purge);
// Fills the object menu's entries: CheckMenuItem, GetSynonymObject, DropObject.
void RegisterObjectMenuRoutes();

} // namespace UObjectsOperations
