#pragma once
// The query of an object's rows in a new SQL window (Query data, View data).

#include <QString>

#include "core/UObjectTypes.h"

namespace UObjectsOperations {

// The text that selects the object's rows: its columns (the preference "with column names") or
// "*", "rowid" for a table queried for editing, each with the alias "t." when the alias preference
// is on; the second line "  from " + name + link (+ " t"). A table function (a function, or a
// package's member ProcFunc) is queried as "table(name(parameters))", its parameters bound by name
// and lined up under the first; the overload choice cancelled gives an empty text. Empty for a kind
// that cannot be queried (tables, views, materialized views, the recycle bin's tables and table
// functions can be).
QString QueryObjectText(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly, const QString& DBLink,
                        const QString& ProcFunc = QString());
// A new SQL window runs the text, and the object joins the recent objects; false when nothing opened.
bool QueryObjectWindow(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly, const QString& ProcFunc,
                 const QString& DBLink);
// Fills the QueryObject and QueriesKind routes.
void RegisterQueryObjectRoutes();

} // namespace UObjectsOperations
