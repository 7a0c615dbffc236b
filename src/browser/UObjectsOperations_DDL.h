#pragma once
// An object's DDL: the program's own scripts where it writes them, else the server's
// DBMS_METADATA (UObjectsOperations_DDL.cpp).

#include <QString>

#include "core/UObjectTypes.h"

namespace UObjectsOperations {

// Indexes and views by the dictionary scripts; kinds with an editor class by a hidden editor's
// script (trailing blanks removed, CR LF CR LF after); stored units by a hidden program
// window's specification and body, each closed by EndScriptText. Queues, queue tables, the
// scheduler's jobs, job classes and programs, profiles, constraints and kinds without a
// class (or, for units, without program windows) take DBMS_METADATA's DDL; a column raises
// "At now moment we don't have editor for column". "You haven't connected to database" while
// not connected.
QString DDLForObj(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink);
// Fills the GetDDLForObj route with DDLForObj.
void RegisterDDLRoutes();

} // namespace UObjectsOperations
