// A query's tables: the outer FROM clause read on the client (ParseSelectShape), whether
// each is a view, asked of the dictionary once per text, and how the query's rows name rows of
// its updating table (its ROWID or one of its keys).

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraSelectShape.h"

namespace dac {

// Tables come out in FROM order, each Name once: a second item with the same Name is dropped, so
// "emp a, emp b" gives one entry with the first item's Written. IsView keeps its default here;
// TablesInfoWithViews() sets it.
std::vector<TOraTableInfo> TOraDataSet::TablesInfo() const
{
    std::vector<TOraTableInfo> tables;
    TSelectShape shape;
    ParseSelectShape(FinalSQL(), shape);
    for (const TFromItem& item : shape.From) {
        if (item.Name.isEmpty() || item.Written.isEmpty()) continue;
        bool seen = false;
        for (const TOraTableInfo& t : tables) seen = seen || t.Name == item.Name;
        if (seen) continue;
        TOraTableInfo info;
        info.TableName = item.Written;
        info.Name = item.Name;
        tables.push_back(info);
    }
    return tables;
}

std::vector<TOraTableInfo> TOraDataSet::TablesInfoWithViews()
{
    const QString text = FinalSQL();
    // The text alone is the key of this one-entry cache; an empty text never hits it.
    if (FTablesInfoOf == text && !text.isEmpty()) return FTablesInfo;
    std::vector<TOraTableInfo> tables = TablesInfo();
    QStringList pairs;
    for (const TOraTableInfo& t : tables) {
        // A name of three or more parts does not fit an (owner, name) pair: it stays in the result
        // with IsView untouched.
        if (t.Name.size() > 2) continue;
        const QString owner = t.Name.size() == 2 ? SqlStringLiteral(t.Name.first())
                                                 : QStringLiteral("sys_context('USERENV','CURRENT_SCHEMA')");
        pairs << u'(' + owner + u',' + SqlStringLiteral(t.Name.last()) + u')';
    }
    // Without pairs the list would be "in ()", which is not valid SQL, and no session is needed.
    if (!pairs.isEmpty()) {
        TOraQuery q;
        q.SetSession(CheckSession());
        // The current schema comes back in each row, so the loop below can give unqualified names
        // the same owner the query used.
        q.SetSQL(QStringLiteral("select o.owner, o.object_name, sys_context('USERENV','CURRENT_SCHEMA') schema_name\n"
                                "from sys.all_objects o\n"
                                "where o.object_type = 'VIEW'\n"
                                "and (o.owner, o.object_name) in (")
                 + pairs.join(u',') + u')');
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString owner = q.Fields()[0]->AsString();
            const QString name = q.Fields()[1]->AsString();
            const QString schema = q.Fields()[2]->AsString();
            // No break on a match: with HR as the current schema, EMP and HR.EMP are two entries
            // and the one row HR, EMP marks both.
            for (TOraTableInfo& t : tables) {
                const QString tOwner = t.Name.size() == 2 ? t.Name.first() : schema;
                if (tOwner == owner && t.Name.last() == name) t.IsView = true;
            }
        }
        q.Close();
    }
    // Stored only once the query is through: if it throws, the earlier entry stays and the next
    // call asks again.
    FTablesInfo = tables;
    FTablesInfoOf = text;
    return tables;
}

// Tries the ROWID column first, then the table's keys; when neither serves, Reason holds the
// message for the user.
TOraRowIdentity TOraDataSet::IdentifyRows()
{
    TOraRowIdentity id;
    QString table;
    TSelectShape shape;
    // A failure of WriteTable() counts as having no table, so it ends in the first Reason below
    // instead of an exception.
    if (Active() && !FCursorParam && ParseSelectShape(FinalSQL(), shape) && !shape.Compound) {
        try {
            table = WriteTable();
        } catch (const rtl::Exception&) {
        }
    }
    bool mapped = false;
    for (const QString& c : FWriteColumns) mapped = mapped || !c.isEmpty();
    // FWriteColumns holds, by result column position, a column name or an empty string. A ROWID
    // column is enough even when no name is set.
    if (table.isEmpty() || (!mapped && FRowIdColumn < 0)) {
        id.Reason = QStringLiteral("This result cannot be edited: its rows are not rows of one table.");
        return id;
    }
    if (FRowIdColumn >= 0) {
        id.By = TOraRowIdentity::RowId;
        if (FRowIdColumn < FieldDefs().Count()) id.KeyFields = FieldDefs()[FRowIdColumn].Name;
        return id;
    }
    // The table's keys, primary first; the first whose every column is a result column names the row.
    QStringList tableName;
    // Finds the owner and name parts behind the written table; with no match tableName stays empty
    // and the key query is skipped.
    for (const TFromItem& f : shape.From)
        if (!f.Written.isEmpty() && f.Written.compare(table, Qt::CaseInsensitive) == 0) tableName = f.Name;
    // Asked at each call: a key added or dropped since the last run counts.
    std::vector<QStringList> keys;
    if (!tableName.isEmpty() && tableName.size() <= 2) {
        const QString owner = tableName.size() == 2 ? SqlStringLiteral(tableName.first())
                                                    : QStringLiteral("sys_context('USERENV','CURRENT_SCHEMA')");
        try {
            TOraQuery q;
            q.SetSession(CheckSession());
            // The order keeps each constraint's rows together and its columns in key order, which
            // the loop below relies on. The two-argument arg() fills both places in one pass, so a
            // "%2" inside a name is not replaced.
            q.SetSQL(QStringLiteral("select c.constraint_name, cc.column_name\n"
                                    "from sys.all_constraints c, sys.all_cons_columns cc\n"
                                    "where c.owner = %1 and c.table_name = %2\n"
                                    "and c.constraint_type in ('P', 'U') and c.status = 'ENABLED'\n"
                                    "and cc.owner = c.owner and cc.constraint_name = c.constraint_name\n"
                                    "order by case c.constraint_type when 'P' then 0 else 1 end, "
                                    "c.constraint_name, cc.position")
                         .arg(owner, SqlStringLiteral(tableName.last())));
            q.Open();
            QString last;
            for (; !q.Eof(); q.Next()) {
                const QString name = q.Fields()[0]->AsString();
                // Rows PK/A, PK/B, UK/C become the keys {A, B} and {C}.
                if (name != last || keys.empty()) keys.emplace_back();
                last = name;
                keys.back() << q.Fields()[1]->AsString();
            }
        } catch (const rtl::Exception&) {
            // A list cut short by the failure could pass for a whole key, so none of it is kept.
            keys.clear();
        }
    }
    for (const QStringList& key : keys) {
        QStringList fields;
        for (const QString& column : key) {
            // The break takes at most one field for a key column. Otherwise, for a key (A, B), a
            // result with A twice and no B would give two fields and pass the size check below.
            for (size_t i = 0; i < FWriteColumns.size(); ++i)
                if (FWriteColumns[i] == column && int(i) < FieldDefs().Count()) {
                    fields << FieldDefs()[int(i)].Name;
                    break;
                }
        }
        if (fields.size() == key.size()) {
            id.By = TOraRowIdentity::Key;
            id.KeyFields = fields.join(u';');
            return id;
        }
    }
    const QString shown = tableName.isEmpty() ? table : tableName.last();
    // keys.front() is the primary key if the table has an enabled one, otherwise the first unique
    // key by constraint name.
    id.Reason = keys.empty()
                    ? QStringLiteral("This result cannot be edited: its rows do not name rows of %1. "
                                     "Add the ROWID of %1 to the select list.")
                          .arg(shown)
                    : QStringLiteral("This result cannot be edited: its rows do not name rows of %1. "
                                     "Add the ROWID of %1 or all columns of its key (%2) to the select list.")
                          .arg(shown, keys.front().join(QStringLiteral(", ")));
    return id;
}

} // namespace dac
