#pragma once
// Access databases (.mdb, .accdb) as the import reads them: through mdbtools' library libmdb,
// loaded at first use. The table list is the catalog's tables without the system ones (the MSys
// tables); a table's rows are read as mdbtools formats them: numbers with "." whatever the
// user's locale, dates as YYYY-MM-DD HH24:MI:SS, binary values in hexadecimal. A file the
// library cannot open or read (not an Access file, damaged, cut, encrypted in a way it does not
// know) is said with its name, and nothing is loaded.

#include <QString>
#include <QStringList>

#include "tools/UImportText.h"

namespace UImportAccess {

// The user tables of the database in its catalog's order.
QStringList Tables(const QString& FileName);
// The table's rows: its column names and each value as text (a null or empty value is empty).
UImportText::TTextTable Table(const QString& FileName, const QString& TableName);

} // namespace UImportAccess
