/*
 * Turns what Oracle's data dictionary holds about one table into memory-table rows that a grid can
 * show. The Make functions build empty typed tables from constant field lists, the SQL functions
 * give the query texts, and the Shape and Fill functions rewrite or regroup the rows read. An
 * index's columns take a step of their own: ReadIndexColumns gathers them under the dictionary
 * names, and ShapeIndexRows looks them up by those same names before it overwrites them. The last
 * functions serve the editor's controls: the tablespace box and the size fields. No results are
 * kept here between calls; only constant lists and defaults are shared.
 */
#include "editors/UTableParts.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "editors/UFrmEditorTable.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"

namespace UTableParts {

namespace {

// One field of a memory table, passed as it stands to CreateField. Size is the width of a string
// field; the lists give 0 for numbers, dates, booleans and memos.
struct TFieldDef {
    const char* Name;
    db::TFieldType Type;
    int Size;
};

// Dictionary names are 128 wide; lists of names and expressions have no bound, so a long list
// never cuts a name.
const TFieldDef kColumnFields[] = {
    {"COLUMN_ID", db::ftFloat, 0},       {"COLUMN_NAME", db::ftString, 128},  {"DATA_TYPE", db::ftString, 106},
    {"Type", db::ftString, 106},         {"CHAR_COL_DECL_LENGTH", db::ftFloat, 0}, {"DATA_LENGTH", db::ftFloat, 0},
    {"DATA_PRECISION", db::ftFloat, 0},  {"DATA_SCALE", db::ftFloat, 0},      {"CHAR_USED", db::ftString, 1},
    {"CHAR_LENGTH", db::ftInteger, 0},   {"NULLABLE", db::ftString, 1},       {"DATA_DEFAULT", db::ftMemo, 0},
    {"HIDDEN_COLUMN", db::ftString, 3},  {"VIRTUAL_COLUMN", db::ftString, 3}, {"COMMENTS", db::ftString, 4000},
    {"DEFAULT_ON_NULL", db::ftString, 3}, {"OLD_NAME", db::ftString, 128},
    // ALWAYS or BY DEFAULT for an identity column (from release 12), else empty.
    {"GENERATION_TYPE", db::ftString, 10},
};

// OLD_NAME, Type, COLUMNS and StorageInfo are not columns of sys.all_indexes. ShapeIndexRows
// writes them by name after the load, so a field renamed here must be renamed there too.
const TFieldDef kIndexFields[] = {
    {"OLD_NAME", db::ftString, 128},        {"Type", db::ftString, 10},              {"COLUMNS", db::ftMemo, 0},
    {"REVERSE", db::ftBoolean, 0},          {"OWNER", db::ftString, 128},            {"INDEX_NAME", db::ftString, 128},
    {"INDEX_TYPE", db::ftString, 27},       {"TABLE_OWNER", db::ftString, 128},      {"TABLE_NAME", db::ftString, 128},
    {"TABLE_TYPE", db::ftString, 11},       {"UNIQUENESS", db::ftString, 9},         {"COMPRESSION", db::ftString, 8},
    {"PREFIX_LENGTH", db::ftFloat, 0},      {"TABLESPACE_NAME", db::ftString, 30},   {"INI_TRANS", db::ftFloat, 0},
    {"MAX_TRANS", db::ftFloat, 0},          {"INITIAL_EXTENT", db::ftFloat, 0},      {"NEXT_EXTENT", db::ftFloat, 0},
    {"MAX_EXTENTS", db::ftFloat, 0},        {"MIN_EXTENTS", db::ftFloat, 0},         {"PCT_INCREASE", db::ftFloat, 0},
    {"PCT_THRESHOLD", db::ftFloat, 0},      {"INCLUDE_COLUMN", db::ftFloat, 0},      {"FREELISTS", db::ftFloat, 0},
    {"FREELIST_GROUPS", db::ftFloat, 0},    {"PCT_FREE", db::ftFloat, 0},            {"LOGGING", db::ftString, 3},
    {"BLEVEL", db::ftFloat, 0},             {"LEAF_BLOCKS", db::ftFloat, 0},         {"DISTINCT_KEYS", db::ftFloat, 0},
    {"AVG_LEAF_BLOCKS_PER_KEY", db::ftFloat, 0}, {"AVG_DATA_BLOCKS_PER_KEY", db::ftFloat, 0},
    {"CLUSTERING_FACTOR", db::ftFloat, 0},  {"STATUS", db::ftString, 8},             {"NUM_ROWS", db::ftFloat, 0},
    {"SAMPLE_SIZE", db::ftFloat, 0},        {"LAST_ANALYZED", db::ftDateTime, 0},    {"DEGREE", db::ftString, 40},
    {"INSTANCES", db::ftString, 40},        {"PARTITIONED", db::ftString, 3},        {"TEMPORARY", db::ftString, 1},
    {"GENERATED", db::ftString, 1},         {"SECONDARY", db::ftString, 1},          {"BUFFER_POOL", db::ftString, 7},
    {"USER_STATS", db::ftString, 3},        {"DURATION", db::ftString, 15},          {"PCT_DIRECT_ACCESS", db::ftFloat, 0},
    {"ITYP_OWNER", db::ftString, 128},      {"ITYP_NAME", db::ftString, 128},        {"PARAMETERS", db::ftString, 1000},
    {"GLOBAL_STATS", db::ftString, 3},      {"DOMIDX_STATUS", db::ftString, 12},     {"DOMIDX_OPSTATUS", db::ftString, 6},
    {"FUNCIDX_STATUS", db::ftString, 8},    {"JOIN_INDEX", db::ftString, 3},         {"IOT_REDUNDANT_PKEY_ELIM", db::ftString, 3},
    {"DROPPED", db::ftString, 3},           {"StorageInfo", db::ftString, 1500},
    // The index's bytes as a decimal text, filled by "Show indexes size".
    {"INDEX_SIZE_ALT", db::ftString, 100},
};

// The seven privilege names are matched letter for letter by the fields array in FillPrivileges.
// Width 9 is just enough for the longest word stored, GRANTABLE.
const TFieldDef kPrivilegeFields[] = {
    {"GRANTEE", db::ftString, 128}, {"Select", db::ftString, 9},     {"Insert", db::ftString, 9}, {"Update", db::ftString, 9},
    {"Delete", db::ftString, 9},    {"References", db::ftString, 9}, {"Alter", db::ftString, 9},  {"Index", db::ftString, 9},
};

// These are the five columns TriggersSQL selects, so a change to one list belongs in the other as
// well.
const TFieldDef kTriggerFields[] = {
    {"OWNER", db::ftString, 128}, {"TRIGGER_NAME", db::ftString, 128}, {"TRIGGER_TYPE", db::ftString, 16},
    {"TRIGGERING_EVENT", db::ftString, 227}, {"STATUS", db::ftString, 8},
};

// Holds the row TableInfoSQL reads with select *. PARTITION_INTERVAL is not a column of
// sys.all_tables, so that query alone does not fill it.
const TFieldDef kTableInfoFields[] = {
    {"OWNER", db::ftString, 128}, {"TABLE_NAME", db::ftString, 128}, {"TABLESPACE_NAME", db::ftString, 30},
    {"CLUSTER_NAME", db::ftString, 128}, {"IOT_NAME", db::ftString, 128}, {"STATUS", db::ftString, 8},
    {"PCT_FREE", db::ftFloat, 0}, {"PCT_USED", db::ftFloat, 0}, {"INI_TRANS", db::ftFloat, 0}, {"MAX_TRANS", db::ftFloat, 0},
    {"INITIAL_EXTENT", db::ftFloat, 0}, {"NEXT_EXTENT", db::ftFloat, 0}, {"MIN_EXTENTS", db::ftFloat, 0},
    {"MAX_EXTENTS", db::ftFloat, 0}, {"PCT_INCREASE", db::ftFloat, 0}, {"FREELISTS", db::ftFloat, 0},
    {"FREELIST_GROUPS", db::ftFloat, 0}, {"LOGGING", db::ftString, 3}, {"BACKED_UP", db::ftString, 1},
    {"NUM_ROWS", db::ftFloat, 0}, {"BLOCKS", db::ftFloat, 0}, {"EMPTY_BLOCKS", db::ftFloat, 0}, {"AVG_SPACE", db::ftFloat, 0},
    {"CHAIN_CNT", db::ftFloat, 0}, {"AVG_ROW_LEN", db::ftFloat, 0}, {"AVG_SPACE_FREELIST_BLOCKS", db::ftFloat, 0},
    {"NUM_FREELIST_BLOCKS", db::ftFloat, 0}, {"DEGREE", db::ftString, 10}, {"INSTANCES", db::ftString, 10},
    {"CACHE", db::ftString, 5}, {"TABLE_LOCK", db::ftString, 8}, {"SAMPLE_SIZE", db::ftFloat, 0},
    {"LAST_ANALYZED", db::ftDateTime, 0}, {"PARTITIONED", db::ftString, 3}, {"IOT_TYPE", db::ftString, 12},
    {"TEMPORARY", db::ftString, 1}, {"SECONDARY", db::ftString, 1}, {"NESTED", db::ftString, 3},
    {"BUFFER_POOL", db::ftString, 7}, {"FLASH_CACHE", db::ftString, 7}, {"CELL_FLASH_CACHE", db::ftString, 7},
    {"ROW_MOVEMENT", db::ftString, 8}, {"GLOBAL_STATS", db::ftString, 3}, {"USER_STATS", db::ftString, 3},
    {"DURATION", db::ftString, 15}, {"SKIP_CORRUPT", db::ftString, 8}, {"MONITORING", db::ftString, 3},
    {"CLUSTER_OWNER", db::ftString, 128}, {"DEPENDENCIES", db::ftString, 8}, {"COMPRESSION", db::ftString, 8},
    {"COMPRESS_FOR", db::ftString, 12}, {"DROPPED", db::ftString, 3}, {"READ_ONLY", db::ftString, 3},
    {"SEGMENT_CREATED", db::ftString, 3}, {"RESULT_CACHE", db::ftString, 7}, {"PARTITION_INTERVAL", db::ftString, 10000},
};

// N is deduced from the array, so a field added to a list is created with no count to keep in
// step. This works only while the lists are passed as arrays; a plain pointer would lose the
// length.
template <size_t N>
db::TMemTableEh* MakeTable(QObject* owner, const char* name, const TFieldDef (&fields)[N])
{
    // The table is handed to its owner here and nothing in these functions deletes it.
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    for (const TFieldDef& f : fields) t->CreateField(QLatin1String(f.Name), f.Type, f.Size);
    return t;
}

// Reads from the current row and finds the field by name on each call. Loops over many rows or
// fields look their fields up once instead.
QString Str(db::TDataSet* t, const char* field)
{
    return t->FieldByName(QLatin1String(field))->AsString();
}

// Writes to the current row, which must already be in an edit or a new row: callers do Edit or
// Append first and Post afterwards.
void SetStr(db::TDataSet* t, const char* field, const QString& v)
{
    t->FieldByName(QLatin1String(field))->SetAsString(v);
}

// Makes an SQL text literal, doubling each apostrophe so that it cannot end the literal early: A'B
// becomes 'A''B'.
QString Quoted(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// At most this many indexes in one IN list.
constexpr int kPairsPerStatement = 1000;

} // namespace

// A name starting with SYS_ that has an expression is taken as the hidden column behind a
// function-based index, and the expression is shown in its place. With no expression the name
// itself is shown, by the identifier rule.
QString IndexColumnText(const QString& Column, const QString& Expression)
{
    if (!Column.startsWith(QLatin1String("SYS_")) || Expression.isEmpty()) return UFunc::GetEngName(Column);
    static const QRegularExpression quotedPlain(QStringLiteral("\"([A-Z][A-Z0-9_$#]*)\""));
    QString e = Expression;
    // NVL("QTY",0) becomes NVL(QTY,0). "MY COL" and "2ND" keep their quotes, since the pattern
    // wants a capital first and then only capitals, digits, _, $ or #.
    return e.replace(quotedPlain, QStringLiteral("\\1"));
}

db::TMemTableEh* MakeColumnsTable(QObject* Owner, const char* Name) { return MakeTable(Owner, Name, kColumnFields); }
db::TMemTableEh* MakeIndexesTable(QObject* Owner, const char* Name) { return MakeTable(Owner, Name, kIndexFields); }
db::TMemTableEh* MakePrivilegesTable(QObject* Owner, const char* Name) { return MakeTable(Owner, Name, kPrivilegeFields); }
db::TMemTableEh* MakeTriggersTable(QObject* Owner, const char* Name) { return MakeTable(Owner, Name, kTriggerFields); }
db::TMemTableEh* MakeTableInfoTable(QObject* Owner, const char* Name) { return MakeTable(Owner, Name, kTableInfoFields); }

// Each condition on the comments view carries (+), those on o and n included; one without it would
// drop the columns that have no comment row. The query also returns hidden columns, which
// ShapeColumnRows removes.
QString ColumnsSQL()
{
    return QStringLiteral(
        "select t.*, c.comments from sys.all_tab_cols&DBLink t, sys.all_col_comments&DBLink c where t.owner = :o and "
        "t.table_name = :n and c.owner(+) = :o and c.table_name(+) = :n and c.column_name(+) = t.column_name order by t.column_id");
}

QString ServerColumnsSQL()
{
    // DM is tested before its session is touched, and the version is asked for only on a live
    // connection. 0 therefore stands for not connected and ends in the plain ColumnsSQL text.
    const int version = DM && DM->OraSessionMain->Connected() ? UDM::GetOracleVersion() : 0;
    // The identity view is outer-joined like the comments, so an ordinary column stays in the
    // result with a null generation_type.
    if (version >= 12)
        return QStringLiteral(
            "select t.*, c.comments, i.generation_type from sys.all_tab_cols&DBLink t, sys.all_col_comments&DBLink c, "
            "sys.all_tab_identity_cols&DBLink i where t.owner = :o and t.table_name = :n and c.owner(+) = :o and c.table_name(+) = :n and "
            "c.column_name(+) = t.column_name and i.owner(+) = :o and i.table_name(+) = :n and i.column_name(+) = t.column_name "
            "order by t.column_id");
    // The test for more than 0 keeps the unconnected case out, as 0 is also below 10. The
    // replacement touches just the one view name, since all_col_comments does not contain the text
    // searched for. The older view has no HIDDEN_COLUMN or VIRTUAL_COLUMN; ColumnDefaults has NO
    // for both.
    if (version > 0 && version < 10) return ColumnsSQL().replace(QStringLiteral("all_tab_cols"), QStringLiteral("all_tab_columns"));
    return ColumnsSQL();
}

// The decode gives unique indexes 1 and the others 2, so the unique ones come first and each group
// is sorted by name. ShapeIndexRows keeps this order.
QString IndexesSQL()
{
    return QStringLiteral("select * from sys.all_indexes&DBLink where table_owner = :o and table_name = :n "
                          "order by decode(uniqueness, 'UNIQUE', 1, 2), index_name");
}

// Column 5 is the grantee, and FillPrivileges depends on that order: it starts a new grid row
// whenever the grantee changes. Reading this view takes rights on the DBA views; PrivilegesAllSQL
// asks the view open to ordinary users.
QString PrivilegesDbaSQL()
{
    return QStringLiteral("select privilege, owner, table_name, grantable, grantee from "
                          "sys.dba_tab_privs&DBLink where owner = :o and table_name = :n order by 5");
}

// table_schema is renamed to owner, so both privilege queries return the same five columns in the
// same places and the result can be handled alike.
QString PrivilegesAllSQL()
{
    return QStringLiteral("select privilege, table_schema owner, table_name, grantable, grantee from sys.all_tab_privs&DBLink "
                          "where table_schema = :o and table_name = :n order by 5");
}

// The filter is on the table's owner, not the trigger's, because a trigger may belong to another
// schema; that is why the owner is also selected and sorted on.
QString TriggersSQL()
{
    return QStringLiteral("select owner, trigger_name, trigger_type, triggering_event, status from "
                          "sys.all_triggers&DBLink where table_owner = :o and table_name = :n order by 1,2");
}

// Owner and name identify one table, so this gives one row, or none when the table is not visible
// to the session.
QString TableInfoSQL()
{
    return QStringLiteral("select * from sys.all_tables&DBLink where owner = :o and table_name = :n");
}

// Walks the open index query for its names, then reads their columns through Helper, which is
// reused for each slice. The keys are the names as the dictionary spells them, not as the grid
// shows them. An index for which no column rows come back has no entry in the result.
TIndexColumns ReadIndexColumns(dac::TOraQuery* Indexes, dac::TOraQuery* Helper, dac::TOraSession* Session, const QString& DBLink)
{
    TIndexColumns columns;
    QStringList pairs;
    // The fields are found once, not by name for every row.
    const db::TField* indexOwner = Indexes->FieldByName(QStringLiteral("OWNER"));
    const db::TField* indexName = Indexes->FieldByName(QStringLiteral("INDEX_NAME"));
    for (Indexes->First(); !Indexes->Eof(); Indexes->Next())
        pairs << QLatin1Char('(') + Quoted(indexOwner->AsString()) + QLatin1Char(',') + Quoted(indexName->AsString()) + QLatin1Char(')');
    // The walk ended past the last row, so the query is put back on its first row for whoever
    // reads it next.
    Indexes->First();
    // 2,500 indexes take three statements, of 1,000, 1,000 and 500 pairs; mid cuts the last slice
    // short by itself. With no indexes the loop is skipped, no statement is sent and the result is
    // empty.
    for (int from = 0; from < pairs.size(); from += kPairsPerStatement) {
        // Helper may still be open from an earlier use, so it is closed before its session and
        // text are changed.
        Helper->Close();
        Helper->SetSession(Session);
        // The expression view has rows for expression columns only, so without the outer join the
        // plain columns would vanish. The sort matters twice: it keeps the rows of one index
        // together, and it puts its columns in key order.
        Helper->SetSQL(QStringLiteral("select c.index_owner, c.index_name, c.column_name, e.column_expression, c.descend from "
                                      "sys.all_ind_columns") + DBLink + QStringLiteral(" c, sys.all_ind_expressions") + DBLink
                       + QStringLiteral(" e where (c.index_owner, c.index_name) in (") + pairs.mid(from, kPairsPerStatement).join(QLatin1Char(','))
                       + QStringLiteral(") and e.index_owner(+) = c.index_owner and e.index_name(+) = c.index_name and "
                                        "e.column_position(+) = c.column_position order by 1, 2, c.column_position"));
        Helper->Open();
        // The loop below runs to ViewRowCount, so all the rows have to be fetched before it
        // starts.
        Helper->FetchAll();
        // The fields are looked up again for each slice, because the query was closed and given a
        // new text in between.
        const db::TField* column = Helper->FieldByName(QStringLiteral("COLUMN_NAME"));
        const db::TField* expression = Helper->FieldByName(QStringLiteral("COLUMN_EXPRESSION"));
        const db::TField* descend = Helper->FieldByName(QStringLiteral("DESCEND"));
        const db::TField* owner = Helper->FieldByName(QStringLiteral("INDEX_OWNER"));
        const db::TField* name = Helper->FieldByName(QStringLiteral("INDEX_NAME"));
        // The rows are read where they lie, none made current; an index's key is made once, at
        // its first row (the rows come by index), and only a system-named column reads its
        // expression.
        const int cellCount = 1 + std::max({column->Index(), expression->Index(), descend->Index(), owner->Index(), name->Index()});
        std::vector<db::TCellView> cells(static_cast<size_t>(cellCount));
        // Returns a reference into the shared buffer, which the next RowCells overwrites. Whatever
        // must outlive the row is copied, as lastOwner and lastName are.
        const auto cell = [&cells](const db::TField* f) -> const db::TCellView& { return cells[size_t(f->Index())]; };
        db::TCellView lastOwner, lastName;
        // Points at a value inside the hash. An insert may move the values, but the only insert is
        // the one that sets this pointer anew, so it stays valid while one index's rows are read.
        QStringList* list = nullptr;
        const int rows = Helper->ViewRowCount();
        for (int r = 0; r < rows; ++r) {
            Helper->RowCells(r, cells.data(), cellCount);
            // SameCell may report a difference for equal names stored in different forms. That
            // does no harm here: the lookup by text then finds the list already begun.
            if (!list || !SameCell(cell(owner), lastOwner) || !SameCell(cell(name), lastName)) {
                list = &columns[{CellText(Helper, r, owner, cell(owner)), CellText(Helper, r, name, cell(name))}];
                lastOwner = cell(owner);
                lastName = cell(name);
            }
            const QString columnName = CellText(Helper, r, column, cell(column));
            QString text = columnName.startsWith(QLatin1String("SYS_"))
                               ? IndexColumnText(columnName, CellText(Helper, r, expression, cell(expression)))
                               : UFunc::GetEngName(columnName);
            // Oracle keeps a descending column as an expression under a system name. For PRICE
            // DESC the name is like SYS_NC00003$ and the expression is "PRICE", so the text
            // becomes PRICE and gets its DESC back here.
            if (CellText(Helper, r, descend, cell(descend)) == QLatin1String("DESC")) text += QStringLiteral(" DESC");
            *list << text;
        }
        Helper->Close();
    }
    return columns;
}

// Built once and returned by reference, which stays valid for the whole run. The NO for
// HIDDEN_COLUMN matters to ShapeColumnRows, which deletes rows that say YES.
const TMemTableEhHelper::TNewRowDefaults& ColumnDefaults()
{
    static const TMemTableEhHelper::TNewRowDefaults defaults{{QStringLiteral("NULLABLE"), QStringLiteral("Y")},
                                                             {QStringLiteral("HIDDEN_COLUMN"), QStringLiteral("NO")},
                                                             {QStringLiteral("VIRTUAL_COLUMN"), QStringLiteral("NO")}};
    return defaults;
}

// Returned by value, as the owner differs from call to call. NORMAL is one of the words
// ShapeIndexRows writes to Type, so new and loaded rows use the same vocabulary.
TMemTableEhHelper::TNewRowDefaults IndexDefaults(const QString& Owner)
{
    return {{QStringLiteral("OWNER"), Owner},
            {QStringLiteral("Type"), QStringLiteral("NORMAL")},
            {QStringLiteral("COMPRESSION"), QStringLiteral("DISABLED")},
            {QStringLiteral("PARTITIONED"), QStringLiteral("NO")}};
}

// Reads the names in dictionary spelling and overwrites them in place, so it belongs directly
// after a load. It makes one pass and leaves the table past its last row.
void ShapeColumnRows(db::TMemTableEh* Table)
{
    // Hidden columns go; the type as the grid writes it; the name by the identifier rule.
    Table->First();
    if (Table->Eof()) return;
    // The fields are found once, not by name for every row and cell.
    const auto field = [Table](const char* name) { return Table->FieldByName(QLatin1String(name)); };
    db::TField* const hidden = field("HIDDEN_COLUMN");
    db::TField* const type = field("Type");
    db::TField* const dataType = field("DATA_TYPE");
    db::TField* const precision = field("DATA_PRECISION");
    db::TField* const scale = field("DATA_SCALE");
    db::TField* const declLength = field("CHAR_COL_DECL_LENGTH");
    db::TField* const dataLength = field("DATA_LENGTH");
    db::TField* const charUsed = field("CHAR_USED");
    db::TField* const charLength = field("CHAR_LENGTH");
    db::TField* const columnName = field("COLUMN_NAME");
    db::TField* const oldName = field("OLD_NAME");
    db::TField* const dataDefault = field("DATA_DEFAULT");
    db::TField* const virtualColumn = field("VIRTUAL_COLUMN");
    while (!Table->Eof()) {
        if (hidden->AsString() == QLatin1String("YES")) {
            // Deleting makes the following row current, so the loop goes on without Next; calling
            // it as well would skip a row.
            Table->Delete();
            continue;
        }
        Table->Edit();
        // Only Type receives the label. DATA_TYPE and the sizes it was built from stay as loaded.
        type->SetAsString(UFunc::GetFieldTypeLabel(dataType->AsString(), precision->AsString(), scale->AsString(),
                                                   declLength->AsString(), dataLength->AsString(), charUsed->AsString(),
                                                   charLength->AsString()));
        const QString name = UFunc::GetEngName(columnName->AsString());
        columnName->SetAsString(name);
        oldName->SetAsString(name);
        QString def = dataDefault->AsString().trimmed();
        // The dictionary keeps a default as it was typed, so NULL, null and either with blanks
        // around it all count as no default. A default of 'null' in apostrophes is a real text and
        // stays.
        if (def.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) def.clear();
        dataDefault->SetAsString(def);
        // A column counts as virtual only when it has an expression. The test uses the cleaned
        // text, so it must come after the default has been trimmed and a bare NULL cleared.
        if (virtualColumn->AsString() == QLatin1String("YES") && def.isEmpty()) virtualColumn->SetAsString(QStringLiteral("NO"));
        Table->Post();
        Table->Next();
    }
}

// Columns may be null, and then the COLUMNS field is left as it is. Rows are edited in place, in
// their loaded order.
void ShapeIndexRows(db::TMemTableEh* Table, const TIndexColumns* Columns, bool WithStorage)
{
    for (Table->First(); !Table->Eof(); Table->Next()) {
        // Both names are copied before the row is rewritten, because Columns is keyed by the
        // dictionary spelling and the fields hold the identifier form afterwards.
        const QString owner = Str(Table, "OWNER"), name = Str(Table, "INDEX_NAME");
        const QString type = Str(Table, "INDEX_TYPE");
        QString shown;
        // The branches fold the dictionary's types into a few words. A type not named here, such
        // as NORMAL or FUNCTION-BASED NORMAL, falls to the last branch, where uniqueness alone
        // decides between UNIQUE and NORMAL.
        if (type == QLatin1String("BITMAP") || type == QLatin1String("FUNCTION-BASED BITMAP")) shown = QStringLiteral("BITMAP");
        else if (type == QLatin1String("DOMAIN") || type == QLatin1String("FUNCTION-BASED DOMAIN")) shown = QStringLiteral("DOMAIN");
        else if (type == QLatin1String("LOB") || type == QLatin1String("CLUSTER")) shown = type;
        else shown = Str(Table, "UNIQUENESS") == QLatin1String("UNIQUE") ? QStringLiteral("UNIQUE") : QStringLiteral("NORMAL");
        Table->Edit();
        SetStr(Table, "OWNER", UFunc::GetEngName(owner));
        SetStr(Table, "INDEX_NAME", UFunc::GetEngName(name));
        SetStr(Table, "OLD_NAME", UFunc::GetEngName(name));
        SetStr(Table, "Type", shown);
        // An index missing from the map gives an empty list and so an empty text. A list of NAME
        // and PRICE DESC is written as "NAME, PRICE DESC".
        if (Columns) SetStr(Table, "COLUMNS", Columns->value({owner, name}).join(QStringLiteral(", ")));
        // What the index's storage holds, as the grid shows it; empty when it holds nothing.
        if (WithStorage) SetStr(Table, "StorageInfo", TFrmEditorTable::StorageText(Table, false));
        Table->Post();
    }
}

namespace {

// Which of the words a cell's text is (-1 none), without a text made when it lies as Latin-1.
int CellWord(const db::TDataSet* Source, int Row, const db::TField* Field, const db::TCellView& c, const QStringList& words)
{
    // A Latin-1 cell of a text field holds one byte per letter, so the words can be compared with
    // the bytes in place. The match is exact, case included: with the privilege list, SELECT gives
    // 0, INDEX gives 6 and select gives -1.
    if (c.Form == db::TCellView::Latin1 && db::ValueKindOf(Field->DataType()) == db::TValueKind::Text) {
        const QLatin1StringView text(reinterpret_cast<const char*>(c.Data), c.Size);
        for (int k = 0; k < words.size(); ++k)
            if (words[k] == text) return k;
        return -1;
    }
    return words.indexOf(CellText(Source, Row, Field, c));
}

} // namespace

// Row is a position in the view, not the current row, and Source is not moved to read it.
QString CellText(const db::TDataSet* Source, int Row, const db::TField* Field, const db::TCellView& c)
{
    // Only a text field reads its stored text as it lies; any other writes its value its own way.
    if (db::ValueKindOf(Field->DataType()) != db::TValueKind::Text) return Field->ValueToText(Source->RowValue(Row, Field), false);
    QString text;
    // When CellViewText reports that it could not give the text, the value is written by its field
    // instead.
    return db::CellViewText(c, text) ? text : Field->ValueToText(Source->RowValue(Row, Field), false);
}

// NULL and a text of length zero count as the same here. A cell in a form that is neither null nor
// text is never empty, whatever its Size.
bool EmptyCell(const db::TCellView& c)
{
    return c.Form == db::TCellView::Null || c.Form == db::TCellView::NullText
           || ((c.Form == db::TCellView::Latin1 || c.Form == db::TCellView::Utf16) && c.Size == 0);
}

bool SameCell(const db::TCellView& a, const db::TCellView& b)
{
    // If either cell is empty, they match only when both are, whichever empty form each has. The
    // byte comparison below therefore sees only cells with content.
    if (EmptyCell(a) || EmptyCell(b)) return EmptyCell(a) && EmptyCell(b);
    // The same word held as Latin-1 in one cell and UTF-16 in the other gives false, as does any
    // pair of non-text cells, so only a true result can be relied on.
    if (a.Form != b.Form || a.Size != b.Size || (a.Form != db::TCellView::Latin1 && a.Form != db::TCellView::Utf16)) return false;
    // Size counts characters, and a UTF-16 unit takes two bytes: five units compare ten bytes.
    return std::memcmp(a.Data, b.Data, size_t(a.Form == db::TCellView::Utf16 ? a.Size * 2 : a.Size)) == 0;
}

// Folds rows of one privilege each into one row per grantee. APP with SELECT not grantable and APP
// with UPDATE grantable become one row with Select "YES" and Update "GRANTABLE". There are two
// ways to the same rows: whole packed rows into an empty table, or Append and Post field by field.
// Both rely on a grantee's rows being neighbours; if they were apart, the grantee would get two
// rows.
void FillPrivileges(db::TDataSet* Source, db::TMemTableEh* Table)
{
    // The position in this list is also the position in fields and in values, so the three must
    // keep the same order and the same length of seven.
    static const QStringList known{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                   QStringLiteral("REFERENCES"), QStringLiteral("ALTER"), QStringLiteral("INDEX")};
    static const QStringList yes{QStringLiteral("YES")};
    static const char* const fields[] = {"Select", "Insert", "Update", "Delete", "References", "Alter", "Index"};
    const db::TField* granteeField = Source->FieldByName(QStringLiteral("GRANTEE"));
    const db::TField* privilegeField = Source->FieldByName(QStringLiteral("PRIVILEGE"));
    const db::TField* grantableField = Source->FieldByName(QStringLiteral("GRANTABLE"));
    // An empty table that takes packed rows gets each grantee's row whole instead of a field at a
    // time: the row's values in the order of its data fields, then packed. The source's rows are
    // read where they lie, none made current: a grantee's text is made once, at its first row.
    const int cellCount = 1 + std::max({granteeField->Index(), privilegeField->Index(), grantableField->Index()});
    // A negative index has no cell in the row, so such a source takes the field-by-field way
    // below.
    const bool sourceCells = std::min({granteeField->Index(), privilegeField->Index(), grantableField->Index()}) >= 0;
    // ReplaceRecords sets the table's whole content, so only an empty table may go this way. A
    // sorted or filtered one is filled through Append and Post.
    if (sourceCells && Table->IsEmpty() && Table->CanLoadPacked() && Table->SortOrder().isEmpty() && !Table->Filtered()) {
        // Each data field's place: -1 the grantee, 0 to 6 a privilege, 7 none.
        std::vector<int> places;
        // A packed row has no field names, only values in the order of the data fields, so that
        // order is worked out beforehand. For the fields of MakePrivilegesTable the places are -1,
        // 0, 1 and so on up to 6.
        for (const db::TField* f : Table->Fields()) {
            if (f->FieldKind() != db::fkData) continue;
            int place = f->FieldName() == QLatin1String("GRANTEE") ? -1 : 7;
            for (int k = 0; k < 7; ++k)
                if (f->FieldName() == QLatin1String(fields[k])) place = k;
            places.push_back(place);
        }
        int added = 0;
        QString grantee, previous;
        // Each privilege's word, or none; packed as the UTF-8 text the fetch packs.
        const char* values[7] = {};
        // Tells whether a grantee's row is being gathered. The text in previous cannot tell, as it
        // starts out empty and a grantee may be empty too.
        bool open = false;
        // An ASCII grantee (the usual dictionary name) is packed from its letters as they are.
        QVarLengthArray<char, 128> granteeLetters;
        bool granteeAscii = false;
        // Writes the gathered grantee as one row. It captures by reference, so it must run before
        // grantee and values are changed for the next one.
        const auto pack = [&] {
            Table->LoadPackedRow([&] {
                for (const int place : places) {
                    if (place < 0) {
                        // ASCII letters have the same bytes in UTF-8, so they can go in without
                        // conversion.
                        if (granteeAscii) Table->LoadPackedText(granteeLetters.constData(), granteeLetters.size());
                        else Table->LoadPackedValue(grantee);
                    } else if (place < 7 && values[place]) {
                        Table->LoadPackedText(values[place], qsizetype(std::strlen(values[place])));
                    } else {
                        // A privilege not granted and a field with place 7 both end here. Each
                        // field must load something, or the values after it would land in the
                        // wrong fields. The test for less than 7 comes first because values has no
                        // element 7.
                        Table->LoadPackedNull();
                    }
                }
            });
            ++added;
        };
        // All rows are fetched first, since the walk runs to ViewRowCount and previousName points
        // into the row storage while it lasts.
        Source->FetchAll();
        // The last grantee's cell points into the source's row storage, which stays as it is.
        std::vector<db::TCellView> cells(static_cast<size_t>(cellCount));
        db::TCellView previousName;
        Table->ReplaceRecords([&] {
            const int rows = Source->ViewRowCount();
            for (int r = 0; r < rows; ++r) {
                Source->RowCells(r, cells.data(), cellCount);
                const db::TCellView& name = cells[size_t(granteeField->Index())];
                // A difference between cells may only be one of form, so the texts are made and
                // compared before a new row is started. Most rows of a long grantee group can skip
                // that work.
                if (!open || !SameCell(name, previousName)) {
                    const QString text = CellText(Source, r, granteeField, name);
                    if (!open || text != previous) {
                        if (open) pack();
                        // Set through its field, a grantee without a name is an empty text, not NULL.
                        grantee = UFunc::GetEngName(text);
                        if (grantee.isNull()) grantee = QStringLiteral("");
                        granteeLetters.resize(grantee.size());
                        granteeAscii = true;
                        // Stops at the first character that is not plain ASCII, or is NUL. BÜRO
                        // stops at its second letter, and the half-filled buffer is then ignored
                        // in favour of LoadPackedValue. An empty grantee never enters the loop and
                        // is packed as a text of length zero.
                        for (qsizetype i = 0; i < grantee.size() && granteeAscii; ++i) {
                            granteeAscii = grantee[i].unicode() < 0x80 && grantee[i].unicode() != 0;
                            granteeLetters[i] = char(grantee[i].unicode());
                        }
                        // The pointers refer to string literals, so clearing them for the new
                        // grantee frees nothing.
                        std::fill(std::begin(values), std::end(values), nullptr);
                        // Keeps the name as read, not the identifier form, because the next row's
                        // name is compared as read.
                        previous = text;
                        open = true;
                    }
                    // Also updated when only the form changed, so the rows that follow in the new
                    // form match at once.
                    previousName = name;
                }
                const int k = CellWord(Source, r, privilegeField, cells[size_t(privilegeField->Index())], known);
                // A privilege outside the seven, such as DEBUG, has no field. Its grantee's row
                // was opened above all the same, so a grantee with nothing else appears with all
                // seven empty.
                if (k < 0) continue;
                values[k] = CellWord(Source, r, grantableField, cells[size_t(grantableField->Index())], yes) == 0 ? "GRANTABLE" : "YES";
            }
            // A row is otherwise packed only when the next grantee appears, so the last one is
            // packed here. With no source rows nothing is open and nothing is written.
            if (open) pack();
        });
        // Leaves the table on its last row, where the Append and Post way ends too.
        if (added > 0) Table->SetRecNo(added);
        return;
    }
    QString previous;
    bool first = true;
    // The rows come ordered by grantee: one grid row per grantee.
    for (Source->First(); !Source->Eof(); Source->Next()) {
        const QString grantee = Str(Source, "GRANTEE");
        if (first || grantee != previous) {
            // The finished grantee is posted before a new row is begun; the last one is posted
            // after the loop.
            if (!first) Table->Post();
            Table->Append();
            SetStr(Table, "GRANTEE", UFunc::GetEngName(grantee));
            previous = grantee;
            first = false;
        }
        const int k = known.indexOf(Str(Source, "PRIVILEGE"));
        if (k < 0) continue;
        SetStr(Table, fields[k], Str(Source, "GRANTABLE") == QLatin1String("YES") ? QStringLiteral("GRANTABLE") : QStringLiteral("YES"));
    }
    if (!first) Table->Post();
}

// Loads the rows, then rewrites the two names in place. The type, event and status stay as the
// dictionary words them, and the table is left past its last row.
void FillTriggers(db::TDataSet* Source, db::TMemTableEh* Table)
{
    TMemTableEhHelper::LoadFromDS(Table, Source);
    for (Table->First(); !Table->Eof(); Table->Next()) {
        Table->Edit();
        for (const char* f : {"OWNER", "TRIGGER_NAME"}) SetStr(Table, f, UFunc::GetEngName(Str(Table, f)));
        Table->Post();
    }
}

QStringList TablespaceNames()
{
    QStringList names;
    // Without the data modules or a connection the list is simply empty; callers get no error.
    if (!DM_SPR || !DM || !DM->OraSessionMain->Connected()) return names;
    dac::TOraQuery* list = DM_SPR->QTablespaces;
    if (!list->Active()) list->Open();
    // The query is shared, so its position is remembered and restored after the walk. It also
    // stays open, which spares the next call the query.
    const db::TBookmark at = list->GetBookmark();
    // The name is taken by position, so the shared query must select it as its first column.
    for (list->First(); !list->Eof(); list->Next()) names << list->Fields()[0]->AsString();
    // The check covers a bookmark that no longer leads to a row, as may happen when the list is
    // empty.
    if (list->BookmarkValid(at)) list->GotoBookmark(at);
    return names;
}

void SetTablespaceItems(QComboBox* Box, const QStringList& Names)
{
    // The box keeps its choice (none for a new table: the user's default tablespace).
    const QString chosen = Box->currentIndex() < 0 ? QString() : Box->currentText();
    // Repainting is held back so the box is not drawn empty between the clear and the refill.
    Box->setUpdatesEnabled(false);
    Box->clear();
    Box->addItems(Names);
    // Needed even when nothing was chosen: filling an empty box can make its first item current,
    // and SelectItem sets it back to none. A choice missing from the new names is dropped the same
    // way.
    SelectItem(Box, chosen);
    Box->setUpdatesEnabled(true);
}

// Only the text looked for is trimmed, not the items: " users " finds USERS. The first match ends
// the search, and with no match the index stays -1, which clears the box's selection.
void SelectItem(QComboBox* Box, const QString& Text)
{
    int found = -1;
    for (int i = 0; i < Box->count() && found < 0; ++i)
        if (Box->itemText(i).compare(Text.trimmed(), Qt::CaseInsensitive) == 0) found = i;
    Box->setCurrentIndex(found);
}

// Nothing is rounded, so the number and its unit always give back the exact bytes: 65536 is 64 KB,
// 1610612736 is 1536 MB since it is not a whole number of GB, and 1500 stays 1500 Bytes.
void SizeToText(qint64 Bytes, QString& Text, QString& Unit)
{
    Text.clear();
    Unit = QStringLiteral("KB");
    // Zero has to leave here, as every unit divides it and the loop would show it as 0 GB.
    if (Bytes == 0) return;
    // The order from large to small matters, because the first unit that divides the size is
    // taken.
    const struct { qint64 Size; const char* Name; } units[] = {{1073741824, "GB"}, {1048576, "MB"}, {1024, "KB"}};
    for (const auto& u : units)
        if (Bytes % u.Size == 0) {
            Text = QString::number(Bytes / u.Size);
            Unit = QLatin1String(u.Name);
            return;
        }
    Text = QString::number(Bytes);
    Unit = QStringLiteral("Bytes");
}

} // namespace UTableParts
