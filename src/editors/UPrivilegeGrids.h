#pragma once
// What the role and user editors share about privilege grids: the tables and pages they are made
// of, the object privileges pivoted into one row per object, and the GRANT and REVOKE statements
// that turn the loaded rows (a snapshot) into the grid's rows. Rows are matched by their first
// field without regard to case, through a hash.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QAction;
class QObject;
class QToolBar;
class QWidget;
namespace db { class TMemTableEh; }
namespace grid {
class TColumnEh;
class TDBGridEh;
}
namespace vcl { class TTabSheet; }

namespace UPrivilegeGrids {

using TRows = std::vector<QStringList>;

extern const QString kYes;
extern const QString kGrantable;

// The object privileges a row offers, in column order; a statement writes them in lower case.
const QStringList& ObjectPrivilegeFields();

// A memory table of string fields.
db::TMemTableEh* MakeTable(QObject* owner, const char* name, const QStringList& fields, const QList<int>& sizes);
// A privilege page: the grid on the table and its tool bar at the right with Add and Del; the
// grid goes into Into when given, else fills the page.
grid::TDBGridEh* MakePage(vcl::TTabSheet* page, const char* gridName, db::TMemTableEh* table, const char* barName, QToolBar*& bar,
                          QAction*& add, const char* addName, QAction*& del, const char* delName, QWidget* Into = nullptr);
grid::TColumnEh* AddColumn(grid::TDBGridEh* g, const QString& field, const QString& caption, int width);

// Every row of a table as its field values in field order; the cursor returns to the first row.
TRows Rows(db::TMemTableEh* t);
QHash<QString, int> RowsByKey(const TRows& rows);

// Object privilege rows (PRIVILEGE, OWNER, TABLE_NAME, GRANTABLE) pivoted into one row per object
// (the object's name, then the ten cells "", "YES" or "GRANTABLE"), sorted by object. A privilege
// without a column still lists its object.
TRows PivotObjectPrivileges(const std::vector<std::array<QString, 4>>& Privileges);
// Appends the rows to an empty, open table.
void AppendRows(db::TMemTableEh* t, const TRows& rows);

// The 1-based row that ticks a privilege but names no object; 0 when none does.
int RowWithoutObject(const TRows& rows);

// The statements, each ended by Ddl, that turn Before into Now (every grant of Now when Create).
// A taken-back grant or admin option is a revoke and a grant again: a plain grant keeps it.
QStringList ObjectPrivilegeStatements(TRows Now, const TRows& Before, const QString& Grantee, bool Create, const QString& Ddl);
// Rows of a key and its admin option ("YES"/"NO"): roles (QuoteKey: the key is a name to quote)
// or system privileges.
QStringList AdminOptionStatements(TRows Now, const TRows& Before, const QString& Grantee, bool Create, bool QuoteKey,
                                  const QString& Ddl);
// Appends an empty line, the header and the lines to Script, when there are lines.
void AppendBlock(QString& Script, const QStringList& Lines, const char* Header);

} // namespace UPrivilegeGrids
