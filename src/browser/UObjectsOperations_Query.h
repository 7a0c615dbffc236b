#pragma once
// The query of an object's rows in a new SQL window (Query data, View data).

#include <QString>

#include "core/UObjectTypes.h"

namespace UObjectsOperations {

// The text that selects the object's rows: its columns (the preference "with column names") or
// "*", "rowid" for a table queried for editing, each with the alias "t." when the alias preference
// is on; the second line "  from " + name + link (+ " t"). Empty for a kind this build cannot
// query (tables, views and materialized views can be).
QString QueryObjectText(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly, const QString& DBLink);
// Fills the QueryObject and QueriesKind routes: a new SQL window runs the text, and the object
// joins the recent objects.
void RegisterQueryObjectRoutes();

} // namespace UObjectsOperations
