#pragma once
// What the table editor and the queue table viewer both show of a table, held once: the fields
// of their columns, indexes, privileges, triggers and table-row memory tables, the dictionary
// queries that fill them, and the rules that turn the rows read into the rows shown.

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include "core/UFunc_DataHelpers.h"

class QComboBox;
class QObject;
namespace db { class TDataSet; class TField; class TMemTableEh; struct TCellView; }
namespace dac { class TOraQuery; class TOraSession; }

namespace UTableParts {

// Memory tables of the table editor's field lists.
db::TMemTableEh* MakeColumnsTable(QObject* Owner, const char* Name);
db::TMemTableEh* MakeIndexesTable(QObject* Owner, const char* Name);
db::TMemTableEh* MakePrivilegesTable(QObject* Owner, const char* Name);
db::TMemTableEh* MakeTriggersTable(QObject* Owner, const char* Name);
db::TMemTableEh* MakeTableInfoTable(QObject* Owner, const char* Name);

// The queries' texts, each with the parameters o and n and the macro DBLink.
QString ColumnsSQL();
// The table editor's columns query for the connected server: the visible columns only before
// release 10, with an identity column's generation from release 12.
QString ServerColumnsSQL();
QString IndexesSQL();
QString PrivilegesDbaSQL();
QString PrivilegesAllSQL();
QString TriggersSQL();
QString TableInfoSQL();

// An index column as the editor shows it: the column, or the expression of a function-based
// column with quotes taken off plain upper-case names only (upper("Mixed") keeps its quotes).
QString IndexColumnText(const QString& Column, const QString& Expression);

// The columns of every index the open index query lists, by (owner, index name) in dictionary
// spelling, read in statements of at most 1,000 indexes on the helper query (worker).
using TIndexColumns = QHash<QPair<QString, QString>, QStringList>;
TIndexColumns ReadIndexColumns(dac::TOraQuery* Indexes, dac::TOraQuery* Helper, dac::TOraSession* Session, const QString& DBLink);

// What a new row of the table editor's columns list starts with, and of its indexes list (an
// index of Owner's); a loaded row's null takes it too.
const TMemTableEhHelper::TNewRowDefaults& ColumnDefaults();
TMemTableEhHelper::TNewRowDefaults IndexDefaults(const QString& Owner);

// The column rows of Table (loaded from the columns query) as the grid shows them: hidden columns
// dropped, the type label, names by the identifier rule (kept as the loaded name), a NULL default
// empty.
void ShapeColumnRows(db::TMemTableEh* Table);
// The index rows of Table (loaded from the index query) as the grid shows them: names by the
// identifier rule, the type word, the column list, and the storage text when WithStorage.
void ShapeIndexRows(db::TMemTableEh* Table, const TIndexColumns* Columns, bool WithStorage);
// One row per grantee of the privilege rows (ordered by grantee); each privilege empty, "YES"
// or "GRANTABLE" (granted with grant option).
void FillPrivileges(db::TDataSet* Source, db::TMemTableEh* Table);
// The text of a view row's value as the field's AsString reads it when that row is current: a
// plain text straight from its cell c (as RowCells gives it), anything else through the field.
QString CellText(const db::TDataSet* Source, int Row, const db::TField* Field, const db::TCellView& c);
// Whether a cell holds no text or an empty one.
bool EmptyCell(const db::TCellView& c);
// Whether two cells hold surely the same text without making either; false may still be equal
// (a value of another form), which the caller then compares by CellText.
bool SameCell(const db::TCellView& a, const db::TCellView& b);
// The trigger rows with owner and name by the identifier rule.
void FillTriggers(db::TDataSet* Source, db::TMemTableEh* Table);
// The shared tablespace list's names, in its order (opened here when closed; this thread).
QStringList TablespaceNames();
// Replaces the box's items by the names, keeping its choice (none when it had none).
void SetTablespaceItems(QComboBox* Box, const QStringList& Names);
// Selects the item equal to the text without regard to case; none when no item matches.
void SelectItem(QComboBox* Box, const QString& Text);

// A size in bytes as the edit and its unit show it: empty and "KB" for 0; else the largest of
// GB, MB and KB that divides it, or "Bytes".
void SizeToText(qint64 Bytes, QString& Text, QString& Unit);

} // namespace UTableParts
