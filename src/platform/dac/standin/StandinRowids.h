#pragma once
// ROWIDs of the stand-in server in Oracle's extended form: 18 characters of
// base 64 (A-Z a-z 0-9 + /), OOOOOOFFFBBBBBBRRR for the data object number,
// the relative file, the block and the row. The table's data object number
// (its OBJECT_ID) fills the first six; the row's SQLite rowid, less one, fills
// the rest: its low 10 bits the row, the next 36 the block, the top 18 the
// file (plus one, so the first file is 1). A row keeps its text as long as it
// keeps its SQLite rowid: an update never changes it, and a table's rebuild
// copies it. The stand-in never runs VACUUM, which could renumber them.
//
// No table has a rowid alias (NUMBER is NUMERIC), so no column value moves a rowid. The rewrite
// names the table of each reference (its query block, an enclosing one, the DML target) and makes it
// `KS_ROWID(object, q._ROWID_)` under the collation `KS_ROWID` (Oracle's order); `ROWID = operand`
// becomes `q._ROWID_ = KS_ROWID_NUM(object, operand)`, a rowid lookup (NULL for another table's
// ROWID, ORA-01410 for no ROWID). The ROWID of a view or a subquery is ORA-03001.

#include <QString>

struct sqlite3;

namespace dac::standin {

constexpr int RowidLength = 18;

// The text of the ROWID of a row (out: RowidLength characters, no terminator).
void WriteRowid(qint64 dataObjectId, qint64 sqliteRowid, char* out);
QString RowidText(qint64 dataObjectId, qint64 sqliteRowid);
// Reads a ROWID text; false when the text is none (Oracle's ORA-01410).
bool ReadRowid(const char* text, qsizetype size, qint64& dataObjectId, qint64& sqliteRowid);

// Registers what the rewritten ROWID references call: KS_ROWID(object, rowid) gives the text,
// KS_ROWID_NUM(object, text) the SQLite rowid when the text is a ROWID of that object (NULL for
// another object's, ORA-01410 for no ROWID), CHARTOROWID and ROWIDTOCHAR, and the collation
// KS_ROWID that orders ROWID texts as Oracle orders ROWIDs (object, file, block, row).
void RegisterRowidFunctions(sqlite3* db);

} // namespace dac::standin
