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
//
// A plain table the client's own CREATE TABLE makes goes further (MakeTableLater): only its
// dictionary rows are written, and SQLite's table is made, with the keys, checks and foreign keys
// added since, when something first needs it. The session's next CREATE TABLE and ALTER TABLE ...
// ADD <constraint> leave it so unless they name it; anything else makes it first, and another
// session's statement that finds the maker's DDL running waits for it to end.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"

#include "platform/dac/standin/StandinSqlite.h"

#include <algorithm>

namespace dac::standin {

void TStandinServer::AddPendingRebuild(int session, const QString& owner, const QString& table, bool unmade)
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    const auto at = std::find_if(FPending.begin(), FPending.end(), [&](const TPendingRebuild& p) { return p.Owner == owner && p.Table == table; });
    if (at != FPending.end()) at->Session = session;
    else FPending.push_back({session, owner, table, unmade});
    FRebuildsPending.store(true, std::memory_order_release);
}

std::vector<TStandinServer::TPendingRebuild> TStandinServer::DueRebuilds(int session, const TTableKeys& keep) const
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    std::vector<TPendingRebuild> due;
    for (const TPendingRebuild& p : FPending)
        if (p.Session != session || std::find(keep.begin(), keep.end(), std::pair(p.Owner, p.Table)) == keep.end()) due.push_back(p);
    return due;
}

std::vector<TStandinServer::TPendingRebuild> TStandinServer::PendingOf(int session) const
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    std::vector<TPendingRebuild> mine;
    for (const TPendingRebuild& p : FPending)
        if (p.Session == session) mine.push_back(p);
    return mine;
}

bool TStandinServer::PendsRebuild(int session, const QString& owner, const QString& table) const
{
    std::lock_guard<std::mutex> lock(FPendingLock);
    return std::any_of(FPending.begin(), FPending.end(),
                       [&](const TPendingRebuild& p) { return p.Session == session && p.Owner == owner && p.Table == table; });
}

bool TStandinServer::Unmade(const QString& physical) const
{
    if (!RebuildsPending()) return false;
    std::lock_guard<std::mutex> lock(FPendingLock);
    return std::any_of(FPending.begin(), FPending.end(), [&](const TPendingRebuild& p) { return p.Unmade && PhysicalName(p.Owner, p.Table) == physical; });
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
    S->FKeep = std::move(Keep);
    --S->FRunDepth;
}

void TStandinSession::CatchUpBefore(const TToks& toks, const TStmtInfo& info)
{
    FKeep.clear();
    if (!FServer->RebuildsPending()) return;
    const std::vector<TStandinServer::TPendingRebuild> mine = FServer->PendingOf(FId);
    if (!mine.empty()) {
        const int n = static_cast<int>(toks.size());
        // ALTER TABLE name ADD <constraint> with no other ADD clause leaves its session's pending
        // table pending; so does it, and a CREATE TABLE that reads no table, for the tables the
        // session made later and the statement does not name.
        bool keeps = false;
        QString owner, name;
        int nameFrom = -1, nameTo = -1;
        if (info.Kind == TStmtKind::AlterTable && n > 4 && toks[1].Is("TABLE")) {
            ddl::TCur c{toks};
            c.I = 2;
            try {
                c.Qualified(owner, name, FSchema);
            } catch (const rtl::EOraError&) {
                name.clear();
            }
            const auto constraintStart = [&](int k) {
                return k < n && (toks[k].Is("CONSTRAINT") || toks[k].Is("PRIMARY") || toks[k].Is("UNIQUE") || toks[k].Is("CHECK") || toks[k].Is("FOREIGN"));
            };
            if (!name.isEmpty() && c.At("ADD") && constraintStart(c.I + 1)) {
                int depth = 0, adds = 0;
                for (int k = c.I; k < n; ++k) {
                    if (toks[k].Is("(")) ++depth;
                    else if (toks[k].Is(")")) --depth;
                    else if (depth == 0 && toks[k].Is("ADD")) ++adds;
                }
                keeps = adds == 1;
                nameFrom = 2;
                nameTo = c.I;
            }
        } else if (info.Kind == TStmtKind::CreateTable) {
            keeps = std::none_of(toks.begin(), toks.end(), [](const TTok& t) { return t.Is("SELECT"); });
        }
        if (keeps) {
            // The names the statement uses; a parent key on anything but a table known by its
            // name (a synonym, say) could be one made later under another name.
            QSet<QString> named;
            bool plainParents = true;
            for (int k = 0; k < n; ++k) {
                if (k >= nameFrom && k < nameTo) continue;
                if (toks[k].IsName()) named.insert(toks[k].Name());
                if (toks[k].Is("REFERENCES") && plainParents) {
                    QString parentOwner, parent;
                    if (k + 1 < n && toks[k + 1].IsName()) parent = toks[k + 1].Name();
                    if (k + 3 < n && toks[k + 2].Is(".") && toks[k + 3].IsName()) {
                        parentOwner = parent;
                        parent = toks[k + 3].Name();
                    }
                    plainParents = !parent.isEmpty() && MetaExists(parentOwner.isEmpty() ? FSchema : parentOwner, parent, QStringLiteral("TABLE"));
                }
            }
            for (const auto& p : mine) {
                const bool altered = p.Owner == owner && p.Table == name;
                const bool unnamed = !named.contains(p.Table) && (altered || p.Table != name);
                if (p.Unmade ? plainParents && unnamed : altered) FKeep.emplace_back(p.Owner, p.Table);
            }
        }
    }
    CatchUpDue();
}

void TStandinSession::CatchUpDue()
{
    if (!FServer->RebuildsPending()) return;
    TStandinLocks& locks = FServer->RowLocks();
    std::unique_lock<std::mutex> lock(locks.Lock);
    // A table another session's running DDL made later has no SQLite table for this statement to
    // read: it waits for that DDL (which holds the writer only while it runs) to end.
    const auto unmadeDue = [&] {
        const auto due = FServer->DueRebuilds(FId, FKeep);
        return std::any_of(due.begin(), due.end(), [](const TStandinServer::TPendingRebuild& p) { return p.Unmade; });
    };
    if (locks.Writer && locks.Writer != this && unmadeDue()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(locks.WaitLimitMs.load());
        while (locks.Writer && locks.Writer != this)
            if (locks.Changed.wait_until(lock, deadline) == std::cv_status::timeout && locks.Writer && locks.Writer != this) WaitLimitReached();
    }
    // A writer held by another session took it after the tables were brought up to date, or is
    // the session adding to its pending table: reads see the same rows either way, and the next
    // writer brings them up to date.
    if (!locks.Writer) CatchUpRebuilds(lock);
}

bool TStandinSession::CatchUpRebuilds(std::unique_lock<std::mutex>& lock)
{
    const std::vector<TStandinServer::TPendingRebuild> due = FServer->DueRebuilds(FId, FKeep);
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

bool TStandinSession::MakeTableLater(const QString& owner, const QString& table)
{
    // Only a statement of the client's own: a statement run inside it (a trigger's, a block's)
    // could read the table before the next one brings it up to date. A file another program may
    // read would show that program the dictionary's table without SQLite's.
    if (FRunDepth != 1 || FId == 0 || FDdlTakeBack || FServer->FileShared()) return false;
    ExecP(QStringLiteral("INSERT OR IGNORE INTO \"KS$PENDING_REBUILDS\" (OWNER, TABLE_NAME) VALUES (?1, ?2)"), {owner, table});
    FMadeLater.emplace_back(owner, table);
    return true;
}

} // namespace dac::standin
