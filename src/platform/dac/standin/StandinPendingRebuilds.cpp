// Constraints a session adds to an empty table one ALTER TABLE after another (a schema script
// adds a table's key, checks and foreign keys so) made into SQLite in one rebuild instead of one
// per statement.
//
// The ALTER that would make an empty table again commits its dictionary rows and a row of
// KS$PENDING_REBUILDS instead, and the server holds the table as pending. The rebuild is put off
// only while the same session goes on adding constraints alone to the same table: before any
// other statement of any session (a query, DML, PL/SQL, other DDL), and before anything takes the
// writer (every write of the file does, whatever its way in), the pending tables are made again
// in a transaction of their own that also deletes their rows. A pending table is empty (the rows
// of open transactions are in the file too) and stays so until it is made again, since nothing
// writes it first; its rows and what reads show of it are the same either way, and the
// dictionary is already committed. A file opened after a crash reads the rows back as pending;
// on a file another program may have open, a writer also reads them as it takes the write lock.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"

#include "platform/dac/standin/StandinSqlite.h"

#include <algorithm>

namespace dac::standin {

void TStandinServer::AddPendingRebuild(int session, const QString& owner, const QString& table)
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    const auto at = std::find_if(FPending.begin(), FPending.end(), [&](const TPendingRebuild& p) { return p.Owner == owner && p.Table == table; });
    if (at != FPending.end()) at->Session = session;
    else FPending.push_back({session, owner, table});
    FRebuildsPending.store(true, std::memory_order_release);
}

std::vector<TStandinServer::TPendingRebuild> TStandinServer::DueRebuilds(int session, const QString& keepOwner, const QString& keepTable) const
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    std::vector<TPendingRebuild> due;
    for (const TPendingRebuild& p : FPending)
        if (!(p.Session == session && p.Owner == keepOwner && p.Table == keepTable && !keepTable.isEmpty())) due.push_back(p);
    return due;
}

bool TStandinServer::PendsRebuild(int session, const QString& owner, const QString& table) const
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    return std::any_of(FPending.begin(), FPending.end(),
                       [&](const TPendingRebuild& p) { return p.Session == session && p.Owner == owner && p.Table == table; });
}

void TStandinServer::RebuildsDone(const std::vector<TPendingRebuild>& done)
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    for (const TPendingRebuild& d : done)
        FPending.erase(std::remove_if(FPending.begin(), FPending.end(), [&](const TPendingRebuild& p) { return p.Owner == d.Owner && p.Table == d.Table; }),
                       FPending.end());
    FRebuildsPending.store(!FPending.empty(), std::memory_order_release);
}

bool TStandinServer::AdoptPendingRebuilds(const QList<QVariantList>& rows)
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    bool added = false;
    for (const QVariantList& r : rows) {
        const QString owner = r[0].toString(), table = r[1].toString();
        if (std::any_of(FPending.begin(), FPending.end(), [&](const TPendingRebuild& p) { return p.Owner == owner && p.Table == table; })) continue;
        FPending.push_back({0, owner, table});
        added = true;
    }
    if (added) FRebuildsPending.store(true, std::memory_order_release);
    return added;
}

void TStandinServer::LoadPendingRebuilds()
{
    sqlite3_stmt* st = nullptr;
    std::lock_guard<std::mutex> lock(FPendingLock);
    FPending.clear();
    if (sqlite3_prepare_v2(FOwner, "SELECT OWNER, TABLE_NAME FROM \"KS$PENDING_REBUILDS\"", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            FPending.push_back({0, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))});
    sqlite3_finalize(st);
    FRebuildsPending.store(!FPending.empty(), std::memory_order_release);
}

// ---------------------------------------------------------------------------

TStandinSession::TRebuildKeep::~TRebuildKeep()
{
    S->FKeepOwner = std::move(Owner);
    S->FKeepTable = std::move(Table);
}

void TStandinSession::CatchUpBefore(const TToks& toks, const TStmtInfo& info)
{
    FKeepOwner.clear();
    FKeepTable.clear();
    if (!FServer->RebuildsPending()) return;
    // ALTER TABLE name ADD <constraint> with no other ADD clause: the one statement that leaves
    // its session's pending table pending.
    if (info.Kind == TStmtKind::AlterTable && toks.size() > 4 && toks[1].Is("TABLE")) {
        ddl::TCur c{toks};
        c.I = 2;
        QString owner, name;
        try {
            c.Qualified(owner, name, FSchema);
        } catch (const rtl::EOraError&) {
            name.clear();
        }
        const auto constraintStart = [&](int k) {
            return k < static_cast<int>(toks.size())
                   && (toks[k].Is("CONSTRAINT") || toks[k].Is("PRIMARY") || toks[k].Is("UNIQUE") || toks[k].Is("CHECK") || toks[k].Is("FOREIGN"));
        };
        if (!name.isEmpty() && c.At("ADD") && constraintStart(c.I + 1)) {
            int depth = 0, adds = 0;
            for (int k = c.I; k < static_cast<int>(toks.size()); ++k) {
                if (toks[k].Is("(")) ++depth;
                else if (toks[k].Is(")")) --depth;
                else if (depth == 0 && toks[k].Is("ADD")) ++adds;
            }
            if (adds == 1 && FServer->PendsRebuild(FId, owner, name)) {
                FKeepOwner = owner;
                FKeepTable = name;
            }
        }
    }
    TStandinLocks& locks = FServer->RowLocks();
    std::unique_lock<std::mutex> lock(locks.Lock);
    // A writer held by another session took it after the tables were brought up to date, or is
    // the session adding to its pending table: reads see the same rows either way, and the next
    // writer brings them up to date.
    if (!locks.Writer) CatchUpRebuilds(lock);
}

bool TStandinSession::CatchUpRebuilds(std::unique_lock<std::mutex>& lock)
{
    const std::vector<TStandinServer::TPendingRebuild> due = FServer->DueRebuilds(FId, FKeepOwner, FKeepTable);
    if (due.empty()) return false;
    TStandinLocks& locks = FServer->RowLocks();
    locks.Writer = this;
    FWriter = true;
    FWriterSince = std::chrono::steady_clock::now();
    lock.unlock();
    std::exception_ptr failure;
    const bool trackOff = FTrackOff;
    QList<std::pair<QString, QString>> checkKeys;
    checkKeys.swap(FCheckKeys);
    try {
        // A table is dropped with no statement of this connection reading.
        DrainCursors();
        ResetProbe();
        if (!FKeysOff) {
            sqlite3_exec(FDb, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
            FKeysOff = true;
        }
        const int rc = sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) RaiseSqlite(rc, QStringLiteral("BEGIN IMMEDIATE"), TStmtKind::Other);
        FTrackOff = true;
        try {
            for (const auto& p : due) {
                if (MetaExists(p.Owner, p.Table, QStringLiteral("TABLE"))) Rebuild(p.Owner, p.Table, true);
                ExecP(QStringLiteral("DELETE FROM \"KS$PENDING_REBUILDS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {p.Owner, p.Table});
            }
            Exec(QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        FServer->RebuildsDone(due);
        // Sessions reading in a snapshot from before see the change at their next statement.
        const QSet<QString> none;
        FServer->SchemaChanged(&none);
    } catch (...) {
        failure = std::current_exception();
    }
    FTrackOff = trackOff;
    FCheckKeys.swap(checkKeys);
    lock.lock();
    FWriter = false;
    locks.Writer = nullptr;
    locks.Changed.notify_all();
    if (failure) std::rethrow_exception(failure);
    return true;
}

bool TStandinSession::PutOffRebuild(const QString& owner, const QString& table)
{
    // An AFTER trigger of the ALTER may run statements before it ends; a temporary table's copies
    // in each session are made from the file's definition.
    if (FDdlTakeBack) return false;
    if (FServer->MayHold(TStandinServer::TRareObject::TemporaryTable)
        && !QueryP(QStringLiteral("SELECT 1 FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TABLE' AND TEMPORARY = 'Y'"),
                   {owner, table})
                .isEmpty())
        return false;
    // Rows must be checked against the constraint by this statement.
    if (!QueryP(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(ddl::Quote(PhysicalName(owner, table)))).isEmpty()) return false;
    ExecP(QStringLiteral("INSERT OR IGNORE INTO \"KS$PENDING_REBUILDS\" (OWNER, TABLE_NAME) VALUES (?1, ?2)"), {owner, table});
    FServer->AddPendingRebuild(FId, owner, table);
    return true;
}

} // namespace dac::standin
