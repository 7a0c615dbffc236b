// Global temporary tables: one definition, each session's own rows.
//
// The file holds the table as CREATE made it (the dictionary, SQLite's table, its indexes and
// triggers), and no rows. Each session's connection keeps a copy of it in its temp schema under
// the same name, with copies of its indexes, its SQLite triggers and the views that read it: SQLite
// finds a name in the temp schema first, so every statement the session runs (queries, DML, joins,
// EXPLAIN PLAN, the row-by-row triggers) meets its own rows, which no other connection sees and
// which go with the connection. The copies follow the file's definitions once per schema
// generation; DDL on the table itself meets the file's (the session's copy, empty, goes first).
//
// The copies are in the connection's SQLite transaction, which a session commits when another takes
// the writer from it (StandinLocks.cpp); their changes are not the writer's business. So the images
// of the rows the transaction changes are kept here, in order: a rollback (to a savepoint, or of
// the transaction) puts back each row's first image after its mark, which is right whether SQLite
// has already put it back or not. ON COMMIT DELETE ROWS empties the copy as the transaction ends.
//
// A session is bound to a table from its first row until its transaction ends (DELETE ROWS) or a
// TRUNCATE or its end (PRESERVE ROWS), as Oracle binds it; DDL on a table any session is bound to
// is ORA-14452 (ORA-14450 for ALTER TABLE).

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinLocks.h"
#include "platform/dac/standin/StandinSessionParts.h"

#include <QRegularExpression>

#include <algorithm>

namespace dac::standin {

using ddl::Quote;

// ---------------------------------------------------------------------------
// The server's bindings

void TStandinServer::BindTemporaryTable(const QString& physical, int sessionId)
{
    std::lock_guard<std::mutex> lock(FTemporaryLock);
    FTemporaryUsers[physical].insert(sessionId);
}

void TStandinServer::UnbindTemporaryTable(const QString& physical, int sessionId)
{
    std::lock_guard<std::mutex> lock(FTemporaryLock);
    const auto it = FTemporaryUsers.find(physical);
    if (it == FTemporaryUsers.end()) return;
    it->second.erase(sessionId);
    if (it->second.empty()) FTemporaryUsers.erase(it);
}

bool TStandinServer::TemporaryTableInUse(const QString& physical) const
{
    std::lock_guard<std::mutex> lock(FTemporaryLock);
    return FTemporaryUsers.count(physical) != 0;
}

// ---------------------------------------------------------------------------
// The copies

namespace {

// EXPLAIN PLAN's own table lives in the temp schema too; it is no copy.
bool IsPlanTable(const QString& name) { return name == QLatin1String("SYS.PLAN_TABLE"); }

// The statement that makes the copy of an object of the file in the temp schema.
QString CopySql(const QString& type, const QString& sql)
{
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+(TABLE|TRIGGER|VIEW)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index(QStringLiteral("^(\\s*CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    if (type == QLatin1String("index")) return out.replace(index, QStringLiteral("\\1temp."));
    return out.replace(head, QStringLiteral("CREATE TEMP \\1"));
}

} // namespace

void TStandinSession::SyncTemporaryTables()
{
    const int generation = FServer->SchemaGeneration();
    if (FTempGeneration == generation || !FDb) return;
    // Most databases never hold one: no query after each DDL then.
    if (!FServer->MayHold(TStandinServer::TRareObject::TemporaryTable) && FTempTables.isEmpty()) {
        FTempGeneration = generation;
        return;
    }
    QHash<QString, bool> tables;
    for (const QVariantList& r : QueryP(QStringLiteral("SELECT O.OWNER, O.OBJECT_NAME, P.DURATION FROM \"KS$OBJECTS\" O LEFT JOIN \"KS$PHYSICAL\" P"
                                                       " ON P.OWNER = O.OWNER AND P.NAME = O.OBJECT_NAME AND P.KIND = 'TABLE'"
                                                       " WHERE O.OBJECT_TYPE = 'TABLE' AND O.TEMPORARY = 'Y'")))
        tables.insert(PhysicalName(r[0].toString(), r[1].toString()), r[2].toString() == QLatin1String("SYS$SESSION"));
    if (tables.isEmpty() && FTempTables.isEmpty()) {   // none, and no copies to remove: the common case
        FTempGeneration = generation;
        return;
    }

    // What the temp schema should hold: the tables with their indexes and triggers, then the views
    // that read them (or read such views), each as the file has it.
    struct TObject {
        QString Type, Name, Sql;
    };
    std::vector<TObject> wanted;
    if (!tables.isEmpty()) {
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('table', 'index', 'trigger')"
                                                           " AND sql IS NOT NULL ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END")))
            if (tables.contains(r[2].toString())) wanted.push_back({r[0].toString(), r[1].toString(), r[3].toString()});
        QStringList read;
        for (auto it = tables.cbegin(); it != tables.cend(); ++it) read << Quote(it.key());
        std::vector<TObject> views;
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'view'")))
            views.push_back({QStringLiteral("view"), r[0].toString(), r[1].toString()});
        for (bool more = true; more;) {
            more = false;
            for (auto v = views.begin(); v != views.end();) {
                const bool reads = std::any_of(read.cbegin(), read.cend(), [&](const QString& q) { return v->Sql.contains(q); });
                if (!reads) { ++v; continue; }
                read << Quote(v->Name);
                wanted.push_back(std::move(*v));
                v = views.erase(v);
                more = true;
            }
        }
    }
    QHash<QString, QString> have;   // "type\nname" -> sql
    for (const QVariantList& r : QueryP(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_temp_master WHERE sql IS NOT NULL")))
        if (!IsPlanTable(r[2].toString())) have.insert(r[0].toString() + u'\n' + r[1].toString(), r[3].toString());
    QHash<QString, QString> want;
    for (const TObject& o : wanted) want.insert(o.Type + u'\n' + o.Name, o.Sql);

    // Copies no longer wanted, or made from another definition, go (a table with its indexes and
    // triggers): nobody is bound to a table whose definition changed, so no row is lost.
    for (const char* type : {"view", "trigger", "index", "table"}) {
        for (auto it = have.cbegin(); it != have.cend(); ++it) {
            if (it.key().section(u'\n', 0, 0) != QLatin1String(type) || want.value(it.key()) == it.value()) continue;
            Exec(QStringLiteral("DROP %1 IF EXISTS temp.%2").arg(QString::fromLatin1(type).toUpper(), Quote(it.key().section(u'\n', 1))));
        }
    }
    QSet<QString> present;
    for (const QVariantList& r : QueryP(QStringLiteral("SELECT type, name FROM sqlite_temp_master")))
        present.insert(r[0].toString() + u'\n' + r[1].toString());
    for (const TObject& o : wanted)
        if (!present.contains(o.Type + u'\n' + o.Name)) Exec(CopySql(o.Type, o.Sql));
    FTempTables = tables;
    for (auto it = FTempBound.begin(); it != FTempBound.end();)
        it = tables.contains(*it) ? std::next(it) : FTempBound.erase(it);
    FTempGeneration = generation;
}

void TStandinSession::NoteTemporaryChange(sqlite3* db, int op, const char* table, qint64 key1, qint64 key2)
{
    const QString name = QString::fromUtf8(table);
    if (!FTempTables.contains(name)) return;
    if (op == SQLITE_INSERT && FId != 0 && !FTempBound.contains(name)) {
        FTempBound.insert(name);
        FServer->BindTemporaryTable(name, FId);
    }
    if (op == SQLITE_INSERT) {
        FTempUndo.push_back({name, key2, false, {}});
        return;
    }
    FTempUndo.push_back({name, key1, true, PreupdateImage(db)});
    if (op == SQLITE_UPDATE && key2 != key1) FTempUndo.push_back({name, key2, false, {}});
}

void TStandinSession::RollbackTemporaryTo(size_t mark)
{
    if (FTempUndo.size() <= mark) return;
    const bool trackOff = FTrackOff;
    FTrackOff = true;
    int on = 0;
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on);
    QHash<QString, QStringList> columns;
    // The latest first, so that each row ends as its first image after the mark says.
    for (size_t i = FTempUndo.size(); i-- > mark;) {
        const TTempChange& c = FTempUndo[i];
        auto cols = columns.find(c.Table);
        if (cols == columns.end()) {
            // A copy SQLite's rollback took away is gone with its rows (the file's table is never written).
            const bool copy = !QueryP(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?1"), {c.Table}).isEmpty();
            cols = columns.insert(c.Table, copy ? PhysicalColumns(FDb, c.Table) : QStringList());
        }
        if (cols->isEmpty()) continue;
        PutRowImage(FDb, c.Table, *cols, c.Rid, c.Existed ? &c.Image : nullptr);
    }
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &on);
    FTrackOff = trackOff;
    FTempUndo.resize(mark);
}

void TStandinSession::EndTemporaryTransaction(bool commit)
{
    if (!commit) {
        RollbackTemporaryTo(0);
        if (!FTempTables.isEmpty()) FTempGeneration = -1;   // copies made in the transaction are gone with it
    }
    FTempUndo.clear();
    FTempSavepoints.clear();
    // ON COMMIT DELETE ROWS: the rows last the transaction, and so does the binding.
    for (auto it = FTempBound.begin(); it != FTempBound.end();) {
        if (FTempTables.value(*it)) { ++it; continue; }
        const bool trackOff = FTrackOff;
        FTrackOff = true;
        const QByteArray sql = QStringLiteral("DELETE FROM temp.%1").arg(Quote(*it)).toUtf8();
        sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, nullptr);   // the transaction has ended: nothing to fail
        FTrackOff = trackOff;
        FServer->UnbindTemporaryTable(*it, FId);
        it = FTempBound.erase(it);
    }
}

void TStandinSession::PrepareTemporaryDdl(const QString& physical, TStmtKind kind)
{
    if (!FTempTables.contains(physical)) return;
    if (kind == TStmtKind::Truncate) {
        // TRUNCATE empties the session's rows, and ends its binding.
        FServer->UnbindTemporaryTable(physical, FId);
        FTempBound.remove(physical);
        return;
    }
    if (FServer->TemporaryTableInUse(physical)) {
        if (kind == TStmtKind::AlterTable) Ora(QStringLiteral("ORA-14450: attempt to access a transactional temp table already in use"));
        Ora(QStringLiteral("ORA-14452: attempt to create, alter or drop an index on temporary table already in use"));
    }
    Exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(Quote(physical)));
    FTempGeneration = -1;
}

void TStandinSession::DropTemporaryViews()
{
    if (FTempTables.isEmpty()) return;
    for (const QVariantList& r : QueryP(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'view'")))
        Exec(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(Quote(r[0].toString())));
    FTempGeneration = -1;
}

} // namespace dac::standin
