// Statements that keep or rebuild storage rather than change definitions: ANALYZE ...
// COMPUTE or ESTIMATE STATISTICS, DELETE STATISTICS and VALIDATE STRUCTURE (NUM_ROWS and LAST_ANALYZED of ALL_TABLES and ALL_INDEXES, kept in
// KS$STATISTICS by object id, so a dropped and re-created object starts without any),
// ALTER INDEX ... REBUILD (which gathers the index's statistics, as Oracle does since 10g)
// and TRUNCATE TABLE with its storage clauses and, from release 12, CASCADE. Other forms
// of these statements are ORA-03001.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"

namespace dac::standin {

using ddl::Ora;
using ddl::Quote;
using ddl::TCur;

namespace {

bool HasType(const QString& types, const char* type)
{
    return types.split(u'\n', Qt::SkipEmptyParts).contains(QLatin1String(type));
}

} // namespace

void TStandinSession::StoreStatistics(const QString& owner, const QString& name, const QString& type, qint64 rows)
{
    const auto id = QueryP(QStringLiteral("SELECT OBJECT_ID FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
                           {owner, name, type});
    if (id.isEmpty()) return;
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$STATISTICS\"(OBJECT_ID, NUM_ROWS, LAST_ANALYZED) VALUES (?1, ?2, ?3)"),
          {id[0][0], rows, CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate))});
}

void TStandinSession::GatherIndexStatistics(const QString& owner, const QString& index)
{
    const auto table = QueryP(QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME FROM \"KS$INDEXES\" WHERE OWNER = ?1 AND INDEX_NAME = ?2"),
                              {owner, index});
    if (table.isEmpty()) return;
    // A B-tree index holds an entry for every row whose key is not wholly null.
    QStringList notNull;
    for (const auto& col : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"
                                                 " ORDER BY COLUMN_POSITION"),
                                  {owner, index}))
        notNull << Quote(col[0].toString()) + QStringLiteral(" IS NOT NULL");
    const QString phys = PhysicalName(table[0][0].toString(), table[0][1].toString());
    const QString where = notNull.isEmpty() ? QString() : QStringLiteral(" WHERE ") + notNull.join(QStringLiteral(" OR "));
    const auto count = QueryP(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(Quote(phys), where));
    StoreStatistics(owner, index, QStringLiteral("INDEX"), count.isEmpty() ? 0 : count[0][0].toLongLong());
}

// ANALYZE {TABLE | INDEX} [schema.]name
//   { {COMPUTE | ESTIMATE} STATISTICS [FOR TABLE | FOR ALL [INDEXED] COLUMNS | FOR ALL INDEXES]...
//       [SAMPLE n {ROWS | PERCENT}] (an estimate only)
//   | DELETE STATISTICS | VALIDATE STRUCTURE [CASCADE] (a table only) }
// An estimate here counts every row: an exact count is a valid estimate.
void TStandinSession::Analyze(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    const bool table = c.Eat("TABLE");
    if (!table && !c.Eat("INDEX")) {
        if (c.At("CLUSTER")) NotSupported(QStringLiteral("ANALYZE CLUSTER"));
        Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
    }
    QString owner, name;
    const int nameAt = c.I;
    c.Qualified(owner, name, FSchema, table ? QStringLiteral("ORA-00903: invalid table name") : QStringLiteral("ORA-00953: missing or invalid index name"));
    if (c.At("PARTITION") || c.At("SUBPARTITION")) NotSupported(QStringLiteral("ANALYZE ... %1").arg(c.Cur().Upper));
    enum { Gather, Delete, Validate } action = Gather;
    bool estimate = false, tableStats = true, indexStats = true;
    if (c.Eat("COMPUTE") || (estimate = c.Eat("ESTIMATE"))) {
        if (c.At("SYSTEM")) NotSupported(QStringLiteral("ANALYZE ... SYSTEM STATISTICS"));
        c.Expect("STATISTICS", QStringLiteral("ORA-01490: invalid ANALYZE command"));
        // FOR clauses: what they name is gathered, the rest is not.
        bool anyFor = false, forTable = false, forIndexes = false;
        while (c.Eat("FOR")) {
            anyFor = true;
            if (c.Eat("TABLE")) {
                forTable = true;
            } else if (c.Eat("ALL")) {
                if (c.Eat("INDEXES")) forIndexes = true;
                else {
                    c.Eat("INDEXED");
                    if (!c.Eat("COLUMNS")) Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
                    if (c.At("SIZE")) NotSupported(QStringLiteral("ANALYZE ... FOR ALL COLUMNS SIZE"));
                    forTable = true;
                }
            } else {
                if (c.End()) Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
                NotSupported(QStringLiteral("ANALYZE ... FOR %1").arg(c.Cur().Upper));
            }
        }
        if (anyFor && !table) Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
        if (anyFor) {
            tableStats = forTable;
            indexStats = forIndexes;
        }
        if (estimate && c.Eat("SAMPLE")) {
            if (c.End() || c.Cur().Kind != TTokKind::Number) Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
            const double size = c.Cur().Text.toDouble();
            ++c.I;
            const bool percent = c.Eat("PERCENT");
            if (!percent && !c.Eat("ROWS")) Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
            if (percent && (size < 0 || size > 100)) Ora(QStringLiteral("ORA-01493: invalid SAMPLE size specified"));
        }
    } else if (c.Eat("DELETE")) {
        if (c.At("SYSTEM")) NotSupported(QStringLiteral("ANALYZE ... DELETE SYSTEM STATISTICS"));
        c.Expect("STATISTICS", QStringLiteral("ORA-01490: invalid ANALYZE command"));
        action = Delete;
    } else if (c.Eat("VALIDATE")) {
        if (c.At("REF")) NotSupported(QStringLiteral("ANALYZE ... VALIDATE REF UPDATE"));
        c.Expect("STRUCTURE", QStringLiteral("ORA-01490: invalid ANALYZE command"));
        if (c.Eat("CASCADE") && !table) Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
        if (c.At("ONLINE") || c.At("OFFLINE") || c.At("INTO")) NotSupported(QStringLiteral("ANALYZE ... VALIDATE STRUCTURE %1").arg(c.Cur().Upper));
        action = Validate;
    } else {
        if (c.End()) Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
        NotSupported(QStringLiteral("ANALYZE ... %1").arg(c.Cur().Text.toUpper()));
    }
    if (!c.End()) {
        if (action == Gather && !estimate && c.At("SAMPLE")) Ora(QStringLiteral("ORA-01490: invalid ANALYZE command"));
        NotSupported(QStringLiteral("ANALYZE ... %1").arg(c.Cur().Text.toUpper()));
    }
    const QString types = ObjectType(owner, name);
    if (!table) {
        if (!HasType(types, "INDEX")) Ora(QStringLiteral("ORA-01418: specified index does not exist"));
        if (action == Gather) GatherIndexStatistics(owner, name);
        if (action == Delete) DeleteStatistics(owner, name, QStringLiteral("INDEX"));
        return;
    }
    if (HasType(types, "VIEW")) Ora(QStringLiteral("ORA-01702: a view is not appropriate here"));
    if (!HasType(types, "TABLE")) NoSuchTable(toks, nameAt);
    // The rows and indexes here are always sound: validating finds nothing wrong.
    if (action == Validate) return;
    const auto indexes = QueryP(QStringLiteral("SELECT OWNER, INDEX_NAME FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"),
                                {owner, name});
    if (action == Delete) {
        DeleteStatistics(owner, name, QStringLiteral("TABLE"));
        for (const auto& index : indexes) DeleteStatistics(index[0].toString(), index[1].toString(), QStringLiteral("INDEX"));
        return;
    }
    if (tableStats) {
        const auto count = QueryP(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Quote(PhysicalName(owner, name))));
        StoreStatistics(owner, name, QStringLiteral("TABLE"), count.isEmpty() ? 0 : count[0][0].toLongLong());
    }
    if (!indexStats) return;
    for (const auto& index : indexes) GatherIndexStatistics(index[0].toString(), index[1].toString());
}

void TStandinSession::DeleteStatistics(const QString& owner, const QString& name, const QString& type)
{
    ExecP(QStringLiteral("DELETE FROM \"KS$STATISTICS\" WHERE OBJECT_ID IN (SELECT OBJECT_ID FROM \"KS$OBJECTS\""
                         " WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3)"),
          {owner, name, type});
}

// ALTER INDEX [schema.]name REBUILD [ONLINE] [physical attributes, COMPRESS [n] | NOCOMPRESS],
// or RENAME TO new name; c after the name.
void TStandinSession::RebuildIndex(const QString& owner, const QString& name, TCur& c)
{
    if (c.Eat("RENAME")) {
        c.Expect("TO", QStringLiteral("ORA-00946: missing TO keyword"));
        const QString to = c.Name(QStringLiteral("ORA-00953: missing or invalid index name"));
        if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
        RenameIndex(owner, name, to);
        return;
    }
    if (!c.Eat("REBUILD")) NotSupported(QStringLiteral("ALTER INDEX ... %1").arg(c.End() ? QString() : c.Cur().Text.toUpper()).trimmed());
    if (c.At("PARTITION") || c.At("SUBPARTITION") || c.At("REVERSE") || c.At("NOREVERSE") || c.At("PARAMETERS"))
        NotSupported(QStringLiteral("ALTER INDEX ... REBUILD %1").arg(c.Cur().Upper));
    c.Eat("ONLINE");
    const QVariantMap changes = ReadPhysical(c.T, c.I, QStringLiteral("INDEX"), false);
    if (!changes.isEmpty()) {
        const QVariantList key{owner, name};
        ExecP(QStringLiteral("INSERT OR IGNORE INTO \"KS$PHYSICAL\"(OWNER, NAME, KIND) VALUES (?1, ?2, 'INDEX')"), key);
        for (auto i = changes.begin(); i != changes.end(); ++i)
            ExecP(QStringLiteral("UPDATE \"KS$PHYSICAL\" SET %1 = ?3 WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'INDEX'").arg(i.key()),
                  {owner, name, i.value()});
        // NOCOMPRESS leaves no prefix length behind.
        if (changes.value(QStringLiteral("COMPRESSION")) == QLatin1String("DISABLED"))
            ExecP(QStringLiteral("UPDATE \"KS$PHYSICAL\" SET PREFIX_LENGTH = NULL WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'INDEX'"), key);
    }
    TouchObject(owner, name, QStringLiteral("INDEX"));
    GatherIndexStatistics(owner, name);
}

void TStandinSession::RenameIndex(const QString& owner, const QString& name, const QString& to)
{
    if (!ObjectType(owner, to).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    // SQLite renames no index: it is made again under the new name.
    const QString from = PhysicalName(owner, name), into = PhysicalName(owner, to);
    const auto made = QueryP(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1"), {from});
    if (!made.isEmpty() && !made[0][0].toString().isEmpty()) {
        QString sql = made[0][0].toString();
        sql.replace(Quote(from), Quote(into));
        Exec(QStringLiteral("DROP INDEX %1").arg(Quote(from)));
        Exec(sql);
    }
    const QVariantList p{owner, name, to};
    ExecP(QStringLiteral("UPDATE \"KS$CONSTRAINTS\" SET INDEX_NAME = ?3 WHERE OWNER = ?1 AND COALESCE(INDEX_NAME, CONSTRAINT_NAME) = ?2"
                         " AND CONSTRAINT_TYPE IN ('P', 'U')"), p);
    ExecP(QStringLiteral("UPDATE \"KS$INDEXES\" SET INDEX_NAME = ?3 WHERE OWNER = ?1 AND INDEX_NAME = ?2"), p);
    ExecP(QStringLiteral("UPDATE \"KS$IND_COLUMNS\" SET INDEX_NAME = ?3 WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), p);
    ExecP(QStringLiteral("UPDATE \"KS$PHYSICAL\" SET NAME = ?3 WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'INDEX'"), p);
    ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET OBJECT_NAME = ?3 WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'INDEX'"), p);
    TouchObject(owner, to, QStringLiteral("INDEX"));
}

// TRUNCATE TABLE [schema.]name [{PRESERVE | PURGE} MATERIALIZED VIEW LOG]
//   [{DROP [ALL] | REUSE} STORAGE] [CASCADE]
void TStandinSession::TruncateTable(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    c.Expect("TABLE", QStringLiteral("ORA-03290: Invalid truncate command - missing CLUSTER or TABLE keyword"));
    QString owner, name;
    const int nameAt = c.I;
    c.Qualified(owner, name, FSchema);
    if (c.Eat("PRESERVE") || c.Eat("PURGE")) {
        c.Expect("MATERIALIZED", QStringLiteral("ORA-03291: Invalid truncate option - missing STORAGE keyword"));
        c.Expect("VIEW", QStringLiteral("ORA-00905: missing keyword"));
        c.Expect("LOG", QStringLiteral("ORA-00905: missing keyword"));
    }
    if (c.Eat("DROP")) {
        c.Eat("ALL");
        c.Expect("STORAGE", QStringLiteral("ORA-03291: Invalid truncate option - missing STORAGE keyword"));
    } else if (c.Eat("REUSE")) {
        c.Expect("STORAGE", QStringLiteral("ORA-03291: Invalid truncate option - missing STORAGE keyword"));
    }
    // CASCADE came with release 12; before it the word is no truncate option.
    const bool cascade = FServer->ServerVersionNumber() >= 120000 && c.Eat("CASCADE");
    if (!c.End()) Ora(QStringLiteral("ORA-03291: Invalid truncate option - missing STORAGE keyword"));
    if (!HasType(ObjectType(owner, name), "TABLE")) NoSuchTable(toks, nameAt);
    // The tables emptied, parents first: with CASCADE every table that refers to one of them
    // by an ON DELETE CASCADE key, and on down; any other key that refers to one refuses.
    QStringList tables = {owner + u'.' + name};
    for (int i = 0; i < tables.size(); ++i) {
        const QString o = tables[i].section(u'.', 0, 0), t = tables[i].section(u'.', 1);
        for (const QString& child : ReferencingTables(o, t)) {
            if (!cascade) Ora(QStringLiteral("ORA-02266: unique/primary keys in table referenced by enabled foreign keys"));
            const QString co = child.section(u'.', 0, 0), ct = child.section(u'.', 1);
            const auto plain = QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" K WHERE K.CONSTRAINT_TYPE = 'R' AND K.OWNER = ?3"
                                                     " AND K.TABLE_NAME = ?4 AND K.R_OWNER = ?1 AND COALESCE(K.DELETE_RULE, 'NO ACTION') <> 'CASCADE'"
                                                     " AND K.R_CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2)"),
                                      {o, t, co, ct});
            if (!plain.isEmpty())
                Ora(QStringLiteral("ORA-14705: unique or primary keys referenced by enabled foreign keys in table \"%1\".\"%2\"").arg(co, ct));
            if (!tables.contains(child)) tables << child;
        }
    }
    // Children first, so that no key sees a row whose parent is gone.
    for (auto it = tables.crbegin(); it != tables.crend(); ++it)
        Exec(QStringLiteral("DELETE FROM %1").arg(Quote(PhysicalName(it->section(u'.', 0, 0), it->section(u'.', 1)))));
}

} // namespace dac::standin
