#pragma once
// Access databases (.mdb, .accdb) as the import reads them: through mdbtools' programs on the
// search path, mdb-tables for the table list and mdb-export for a table's rows. A missing program
// is named with the package that brings it; a file the program cannot read gives its reason.
// Numbers come with "." whatever the user's locale (the programs run with LC_NUMERIC=C), dates
// as YYYY-MM-DD and date-times as YYYY-MM-DD HH24:MI:SS, binary values in hexadecimal.

#include <QString>
#include <QStringList>

#include "tools/UImportText.h"

namespace UImportAccess {

// The user tables of the database in its order; the MSys system tables are left out.
QStringList Tables(const QString& FileName);
// The table's rows: its column names and each value as text (a null or empty value is empty).
UImportText::TTextTable Table(const QString& FileName, const QString& TableName);

} // namespace UImportAccess
