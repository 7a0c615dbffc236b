#pragma once
// What the scheduler's editors share: their memory tables made from a field list, the
// one-record grid's rows (free text, "TRUE"/"FALSE" check boxes, lists), the grids of their tabs,
// the privileges grid with its grantee list and its query, and the owner-and-name texts the
// dictionary's two columns make.

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <tuple>

#include "platform/data/DB.h"

class QWidget;
namespace db { class TMemTableEh; }
namespace dac { class TOraQuery; class TOraSession; }
namespace grid {
class TDBGridEh;
class TDBVertGridEh;
class TFieldRowEh;
}

namespace USchedulerFrame {

// A field of a memory table: name, type and size (texts).
struct TFieldSpec {
    const char* Name;
    db::TFieldType Type = db::ftString;
    int Size = 0;
};
// The table with its fields, open and empty.
db::TMemTableEh* MakeTable(QObject* owner, const char* name, std::initializer_list<TFieldSpec> fields);

// The one-record grid over the table, with no rows yet.
grid::TDBVertGridEh* MakeVertGrid(QWidget* parent, const char* name, db::TMemTableEh* table);
// A row of the field with its caption (free text).
grid::TFieldRowEh* AddRow(grid::TDBVertGridEh* g, const char* field, const QString& caption);
// A check box over "TRUE"/"FALSE".
grid::TFieldRowEh* AddFlagRow(grid::TDBVertGridEh* g, const char* field, const QString& caption);

// The pick list of a program's or job's type: "PL/SQL Block", "Stored procedure", "Executable".
void SetProgramTypeList(grid::TFieldRowEh* row);

// The ten repeat-interval rows over Frequency ... BySecond (the fields RepeatIntervalFields
// makes): Frequency a list of the frequencies, Interval a spin editor from 1 when spinInterval,
// the number lists, months and week days chosen in the list picker (its edit button; what is
// ticked is stored).
void AddRepeatIntervalRows(grid::TDBVertGridEh* g, bool spinInterval);
// Fills the rows from REPEAT_INTERVAL (UFunc::ParseRepeatIntervalString); the frequency in
// capitals, the key its list shows.
void ParseRepeatInterval(db::TDataSet* t);
// Their field values, in row order.
QStringList RepeatIntervalValues(db::TDataSet* t);
// Whether an interval has clauses the rows cannot show (it would be rewritten without them).
bool HasClausesBeyondRows(const QString& interval);

// A grid over the table with its columns (field, caption); read-only unless said.
grid::TDBGridEh* MakeGrid(QWidget* parent, const char* name, db::TMemTableEh* table,
                          std::initializer_list<std::pair<const char*, const char*>> columns, bool readOnly = true);

// The privileges: GRANTEE, PRIVILEGE, GRANTABLE.
db::TMemTableEh* MakePrivilegesTable(QObject* owner);
// Its grid: "Grantee" (the users and roles when withGrantees), "Privilege" ("Execute", and
// "Alter" unless executeOnly) and "Grant option" (a "YES"/"NO" check box); shown, not edited.
grid::TDBGridEh* MakePrivilegesGrid(QWidget* parent, db::TMemTableEh* table, bool executeOnly, bool withGrantees);
// The grants on an object (:o, :n).
QString PrivilegesSQL();

// "owner.name"; empty when there is no name.
QString OwnName(const QString& owner, const QString& name);
// A field's text.
QString Str(db::TDataSet* t, const char* field);
void SetStr(db::TDataSet* t, const char* field, const QString& value);

// Closes the query, puts it on the session, binds :o and :n and opens it with every row.
void OpenQuery(dac::TOraQuery* q, dac::TOraSession* session, const QString& owner, const QString& name);

} // namespace USchedulerFrame
