#pragma once
// The column list a view's or materialized view's script writes after its name.

#include <QString>

namespace UObjectsOperations {

// "(" + the names in identifier form joined by ", " + ")", when the preference to add the field
// list is on and the main session is connected; else empty. Reads on a query of its own (an
// editor's load calls it on its worker).
QString GetViewFields(const QString& FObjectOwner, const QString& FObjectName, const QString& FObjectDBLink);

} // namespace UObjectsOperations
