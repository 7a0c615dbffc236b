#include "platform/dac/standin/plsql/PlsqlDebug.h"
#include "platform/dac/standin/StandinServer.h"


#include "platform/dac/standin/StandinAccounts.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/data/DB.h"
#include "platform/rtl/SysUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin {

// ---------------------------------------------------------------------------
// Answers and calls

TStandinAnswer TStandinAnswer::Query(std::vector<TStandinCol> columns, QList<QVariantList> rows)
{
    TStandinAnswer a;
    a.Columns = std::move(columns);
    a.Rows = std::move(rows);
    return a;
}

TStandinAnswer TStandinAnswer::Done(qint64 rowsProcessed, QVariantMap outValues)
{
    TStandinAnswer a;
    a.RowsProcessed = rowsProcessed;
    a.OutValues = std::move(outValues);
    return a;
}

TStandinAnswer TStandinAnswer::Warning(int code, const QString& text, qint64 rowsProcessed)
{
    TStandinAnswer a;
    a.WarningCode = code;
    a.WarningText = text;
    a.RowsProcessed = rowsProcessed;
    return a;
}

TStandinAnswer TStandinAnswer::Error(int code, const QString& text)
{
    TStandinAnswer a;
    a.ErrorCode = code;
    a.ErrorText = text;
    return a;
}

// Takes the name with or without its colon and in either case. A null bind and a missing one both
// give an invalid QVariant, so the caller cannot tell them apart.
QVariant TStandinCall::Bind(const QString& name) const
{
    if (!Binds) return {};
    const QString n = name.startsWith(u':') ? name.mid(1) : name;
    for (const TOraBind& b : *Binds)
        if (b.Name.compare(n, Qt::CaseInsensitive) == 0)
            return b.IsNull ? QVariant() : b.Value;
    return {};
}

// ---------------------------------------------------------------------------
// Latches

bool TStandinLatch::WaitUntilBlocked(int timeoutMs)
{
    // The condition is tested before waiting, so a call that was blocked earlier gives true at
    // once. False means the time ran out.
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return Blocked; });
}

void TStandinLatch::Release()
{
    {
        // The lock is let go before the notification, so a woken thread does not run straight into
        // a mutex still held here.
        std::lock_guard<std::mutex> lock(Lock);
        Released = true;
    }
    Changed.notify_all();
}

bool TStandinLatch::IsBlocked() const
{
    std::lock_guard<std::mutex> lock(Lock);
    // A break ends the hold only while the latch is breakable; a broken but unbreakable latch
    // still counts as blocked until it is released.
    return Blocked && !Released && (!Broken || !Breakable);
}

bool TStandinLatch::WasBroken() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Broken;
}

void TStandinLatch::SetBreakable(bool value)
{
    {
        std::lock_guard<std::mutex> lock(Lock);
        Breakable = value;
    }
    // Whether a break counts depends on this flag too, so waiting threads are woken to test their
    // condition again.
    Changed.notify_all();
}

bool TStandinLatch::TimedOut() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Expired;
}

// ---------------------------------------------------------------------------
// The registry of servers

namespace {

// The file when the program module set none.
QString BuiltInDatabaseFile()
{
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return QDir(base).filePath(QStringLiteral("Kestrin/standin.db"));
}

// Lock guards all the fields. The registry shares ownership: a server taken out of it lives on
// while someone else still holds its pointer.
struct TServers {
    std::mutex Lock;
    std::map<QString, std::shared_ptr<TStandinServer>> Named;   // lower-case name
    std::shared_ptr<TStandinServer> File;
    QString DefaultFile;
};

TServers& Servers()
{
    // A local static is made on first use, and C++ guarantees that threads arriving together make
    // it once.
    static TServers s;
    return s;
}

[[noreturn]] void Unresolved()
{
    throw rtl::EOraError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
}

// A new temporary server's database as the dictionary's set-up leaves it, kept for the process:
// the servers after the first start from a copy of it, as a new database starts from a seed.
struct TSeed {
    std::mutex Lock;
    // The directory is deleted with this object when the process ends, which is why it is kept
    // next to the file's path.
    std::unique_ptr<QTemporaryDir> Dir;
    QString File;   // empty until the first temporary server has made its dictionary
};

TSeed& Seed()
{
    static TSeed seed;
    return seed;
}

} // namespace

bool TStandinServer::IsStandinConnectString(const QString& connectString)
{
    // Accepts "standin" and "standin:name" in either case, but not a longer word such as
    // "standins".
    const QString s = connectString.trimmed().toLower();
    return s == QLatin1String("standin") || s.startsWith(QLatin1String("standin:"));
}

std::shared_ptr<TStandinServer> TStandinServer::Create(const QString& name)
{
    RegisterStandinDriver();
    std::shared_ptr<TStandinServer> server(new TStandinServer(name, QString(), true));
    // The server is opened before the registry is locked, so a slow set-up holds up nobody else,
    // and one that fails to open is never registered. An earlier server of the same name is
    // replaced.
    server->Open();
    auto& s = Servers();
    std::lock_guard<std::mutex> lock(s.Lock);
    s.Named[name.trimmed().toLower()] = server;
    return server;
}

void TStandinServer::Destroy(const QString& name)
{
    // Declared before the locks so that it is destroyed after them. If this is the last reference,
    // the destructor runs then; it takes the server's FLock itself, which must no longer be held.
    std::shared_ptr<TStandinServer> gone;
    auto& s = Servers();
    std::lock_guard<std::mutex> lock(s.Lock);
    auto it = s.Named.find(name.trimmed().toLower());
    if (it == s.Named.end()) return;
    gone = it->second;
    s.Named.erase(it);
    // Held calls must not wait for a test that has finished.
    std::lock_guard<std::mutex> l2(gone->FLock);
    for (auto& latch : gone->FLatches) latch->Release();
    gone->FLatches.clear();
}

std::shared_ptr<TStandinServer> TStandinServer::Find(const QString& name)
{
    auto& s = Servers();
    std::lock_guard<std::mutex> lock(s.Lock);
    auto it = s.Named.find(name.trimmed().toLower());
    return it == s.Named.end() ? nullptr : it->second;
}

std::shared_ptr<TStandinServer> TStandinServer::ForConnectString(const QString& connectString)
{
    const QString s = connectString.trimmed();
    if (s.compare(QLatin1String("standin"), Qt::CaseInsensitive) == 0) {
        auto& r = Servers();
        // The lock is kept through Open, so two threads making the first connection cannot both
        // open the file.
        std::lock_guard<std::mutex> lock(r.Lock);
        if (!r.File) {
            // The default file is looked at only when no file server is open. A change made later
            // takes effect after CloseFileServer.
            const QString file = r.DefaultFile.isEmpty() ? BuiltInDatabaseFile() : r.DefaultFile;
            std::shared_ptr<TStandinServer> server(new TStandinServer(QStringLiteral("standin"), file, false));
            // The program's own server runs for long: its log keeps the latest calls only.
            server->FLogCapacity = kProgramLogCapacity;
            server->Open();
            // Registered only once Open has succeeded; after a failure the next connection tries
            // afresh.
            r.File = server;
        }
        return r.File;
    }
    if (!s.startsWith(QLatin1String("standin:"), Qt::CaseInsensitive)) Unresolved();
    // Skips the eight characters of "standin:", so "standin:T1" looks for the server "t1". Named
    // servers are only found here, not created.
    auto server = Find(s.mid(8));
    if (!server) Unresolved();
    return server;
}

void TStandinServer::SetDefaultDatabaseFile(const QString& fileName)
{
    auto& s = Servers();
    std::lock_guard<std::mutex> lock(s.Lock);
    s.DefaultFile = fileName;
}

QString TStandinServer::DefaultDatabaseFile()
{
    {
        auto& s = Servers();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (!s.DefaultFile.isEmpty()) return s.DefaultFile;
    }
    return BuiltInDatabaseFile();
}

void TStandinServer::CloseFileServer()
{
    auto& s = Servers();
    std::lock_guard<std::mutex> lock(s.Lock);
    // Lets go of the registry's reference only. Whoever still holds the server goes on with it,
    // and the next plain "standin" connection opens a new one.
    s.File.reset();
}

// ---------------------------------------------------------------------------
// Opening

TStandinServer::TStandinServer(QString name, QString file, bool temporary)
    : FName(std::move(name)), FFile(std::move(file)), FTemporary(temporary), FDebugHub(std::make_shared<plsql::TDebugHub>()),
      FWorkload(FSessionStats, [this] { return ServerVersion(); })
{
    // No clock can be set yet at this point, so the start-up time is the real time.
    FWorkload.SetStartupTime(Now());
}

TStandinServer::~TStandinServer()
{
    // The order matters: the sequences are written while the owner connection is still open, the
    // connections are closed next, and the directory with the database goes last.
    PersistSequences();
    for (sqlite3* db : FParked) sqlite3_close_v2(db);
    FParked.clear();
    // Removing the function also lets go of the statements kept for it. sqlite3_close_v2 puts off
    // the real close while prepared statements remain.
    if (FOwner) sqlite3_create_function_v2(FOwner, "KS_INSERTED", -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (FOwner) sqlite3_close_v2(FOwner);
    // Open switched off the directory's automatic removal, so it is deleted here by hand.
    if (FTemporary && !FTempDir.isEmpty()) QDir(FTempDir).removeRecursively();
}

namespace {

// How many ended sessions' connections are kept for later logons.
constexpr size_t kParkedConnections = 8;

// Empties a connection of what its session made its own: the temp schema (the plan table, the
// global temporary tables' copies with their rows), the hooks and the function that point at the
// session or its engine. False when it cannot be reused (a transaction, or a statement reading,
// still open). Statements left prepared (the engine's, finalized as it goes) hold nothing.
bool ResetForParking(sqlite3* db)
{
    // Autocommit being off shows an open transaction; the transaction state also shows a statement
    // that is still reading outside of one.
    if (!sqlite3_get_autocommit(db) || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE) return false;
    sqlite3_preupdate_hook(db, nullptr, nullptr);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    // SQLite refuses to remove a function while statements are running, and then the connection is
    // not reused.
    if (sqlite3_create_function_v2(db, "KS_PLCALL", -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    std::vector<std::pair<QByteArray, QByteArray>> objects;
    sqlite3_stmt* list = nullptr;
    // The names are collected first and the list is finalized before the drops, because a
    // statement still reading the schema would block them. Views and triggers go before the tables
    // they depend on.
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM temp.sqlite_master WHERE type IN ('view', 'trigger', 'table') "
                               "ORDER BY CASE type WHEN 'view' THEN 1 WHEN 'trigger' THEN 2 ELSE 3 END",
                           -1, &list, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(list) == SQLITE_ROW)
        objects.emplace_back(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))),
                             QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(list, 1))));
    sqlite3_finalize(list);
    for (const auto& object : objects) {
        QByteArray name = object.second;
        // A quote inside a name is doubled, so a table called a"b is dropped as "a""b".
        name.replace('"', "\"\"");
        const QByteArray drop = "DROP " + object.first.toUpper() + " IF EXISTS temp.\"" + name + '"';
        if (sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    }
    // Asked again after the drops, so that only a connection with nothing left open is kept.
    return sqlite3_get_autocommit(db) && sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE;
}

} // namespace

// Hands out the connection parked last and gives it up to the caller. Null means that none is
// waiting and the caller needs one of its own.
sqlite3* TStandinServer::TakeParkedConnection()
{
    std::lock_guard<std::mutex> lock(FParkedLock);
    if (FParked.empty()) return nullptr;
    sqlite3* db = FParked.back();
    FParked.pop_back();
    return db;
}

// Takes over the connection: it ends up either in the pool or closed, so the caller must not use
// it afterwards.
void TStandinServer::ParkConnection(sqlite3* db)
{
    if (!db) return;
    // The statements the tables' insert work keeps go with its function (a session that takes
    // the connection registers it again); left prepared, they would keep a closed one open.
    sqlite3_create_function_v2(db, "KS_INSERTED", -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The clean-up runs before the pool is locked, so dropping many temporary objects does not
    // hold up other logons. A connection that cannot be reset, or finds eight already parked,
    // falls through to the close.
    if (ResetForParking(db)) {
        std::lock_guard<std::mutex> lock(FParkedLock);
        if (FParked.size() < kParkedConnections) {
            FParked.push_back(db);
            return;
        }
    }
    sqlite3_close_v2(db);
}

// Settles the file first, then opens the owner connection and registers its functions, and only
// then builds the dictionary, whose views call them. Accounts and pending rebuilds are read last,
// since they need the finished database. A failure on the way throws.
void TStandinServer::Open()
{
    bool fresh = false;
    bool seeded = false;   // the dictionary copied from the seed
    if (FTemporary) {
        // A private file rather than a shared-cache memory database: WAL gives
        // each session a consistent view while another one writes, as Oracle does.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kestrin-standin-XXXXXX"));
        // The local object would otherwise delete the directory at the end of this block. FTempDir
        // passes that duty to the destructor.
        dir.setAutoRemove(false);
        if (!dir.isValid()) throw rtl::EOraError(QStringLiteral("ORA-01034: ORACLE not available (the stand-in cannot create its database)"));
        FTempDir = dir.path();
        FFile = dir.filePath(QStringLiteral("standin.db"));
        fresh = true;
        TSeed& seed = Seed();
        // Held while copying, so the copy cannot overlap with another server that is just making
        // the seed.
        std::lock_guard<std::mutex> lock(seed.Lock);
        // If the copy fails, seeded stays false and the dictionary is built from scratch further
        // down.
        seeded = !seed.File.isEmpty() && QFile::copy(seed.File, FFile);
    } else {
        const QFileInfo fi(FFile);
        // Has to be asked before the connection is opened, since opening creates a missing file.
        // An empty file counts as new as well.
        fresh = !fi.exists() || fi.size() == 0;
        // The file holds the accounts: for its owner's eyes only.
        if (!RestrictToOwner(FFile))
            throw rtl::EOraError(QStringLiteral("ORA-01034: ORACLE not available (the stand-in cannot make %1 private to its owner)").arg(FFile));
    }
    const QByteArray path = FFile.toUtf8();
    // The owner connection serves calls from several sessions' threads, so it is opened in
    // SQLite's serialized mode.
    if (sqlite3_open_v2(path.constData(), &FOwner, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        const QString msg = FOwner ? QString::fromUtf8(sqlite3_errmsg(FOwner)) : QString();
        // SQLite usually returns a handle even when the open fails. It carries the message and
        // still has to be closed, after the text has been copied.
        if (FOwner) sqlite3_close_v2(FOwner);
        FOwner = nullptr;
        throw rtl::EOraError(QStringLiteral("ORA-01034: ORACLE not available (the stand-in cannot open %1: %2)").arg(FFile, msg));
    }
    sqlite3_busy_timeout(FOwner, 5000);
    ExecOwner(QStringLiteral("PRAGMA journal_mode=WAL"));
    ExecOwner(QString::fromLatin1(SynchronousPragma()));
    // Lets views and triggers call application functions that are not marked as innocuous.
    ExecOwner(QStringLiteral("PRAGMA trusted_schema=ON"));
    // The owner connection creates views that call the session functions.
    static TFunctionContext ownerCtx = [] {
        TFunctionContext c;
        c.User = c.Schema = [] { return QStringLiteral("SYS"); };
        c.Now = [] { return CalendarNow(); };
        c.ServerVersion = c.ServerBanner = [] { return QString(); };
        c.LocalTransactionId = [] { return QString(); };
        // The owner connection belongs to no session, so a sequence reached through it is reported
        // as missing.
        c.Sequence = [](const QString&, const QString&, bool) -> qint64 { throw rtl::EOraError(QStringLiteral("ORA-02289: sequence does not exist")); };
        return c;
    }();
    // The context is passed by address and shared by all servers; being static, it outlives their
    // connections.
    RegisterFunctions(FOwner, &ownerCtx);
    // A database file that already exists goes through this too; only a copy of the seed skips it.
    if (!seeded) InitDictionary();
    {
        // Which of the rare objects the database holds as it opens.
        const std::pair<TRareObject, const char*> probes[] = {
            {TRareObject::TemporaryTable, "SELECT 1 FROM \"KS$OBJECTS\" WHERE TEMPORARY = 'Y' LIMIT 1"},
            {TRareObject::MViewLog, "SELECT 1 FROM \"KS$MVIEW_LOGS\" LIMIT 1"},
            {TRareObject::PartitionedTable, "SELECT 1 FROM \"KS$PART_TABLES\" LIMIT 1"},
        };
        unsigned held = 0;
        for (const auto& [kind, sql] : probes) {
            sqlite3_stmt* st = nullptr;
            // Only a query that ran and found nothing counts as none. A query that fails leaves
            // the bit set, so the objects are taken to exist.
            const bool none = sqlite3_prepare_v2(FOwner, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_finalize(st);
            // The enum's value is the bit's position, so a kind with value 2 sets the bit worth 4.
            if (!none) held |= 1u << unsigned(kind);
        }
        FRareObjects.store(held);
    }
    if (FTemporary && !seeded) {
        // The first temporary server's dictionary, whole in its file, becomes the seed.
        TSeed& seed = Seed();
        std::lock_guard<std::mutex> lock(seed.Lock);
        // Tested again under the lock, as two servers may have built their dictionaries at the
        // same time. The checkpoint moves the write-ahead log into the main file, so copying that
        // one file is enough.
        if (seed.File.isEmpty() && sqlite3_exec(FOwner, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK) {
            auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrin-standin-seed-XXXXXX"));
            const QString file = dir->isValid() ? dir->filePath(QStringLiteral("seed.db")) : QString();
            if (!file.isEmpty() && QFile::copy(FFile, file)) {
                // Both fields are set only after a successful copy; otherwise File stays empty and
                // the next temporary server tries again.
                seed.Dir = std::move(dir);
                seed.File = file;
            }
        }
    }
    // The demo schema belongs to a user, so it waits for the first logon, which takes this flag.
    if (fresh && !FTemporary) FDemoPending = true;
    if (!FTemporary) LoadAccounts();
    LoadPendingRebuilds();
}

// The file server keeps its accounts, so the password of a user's first logon
// is the one later logons are checked against.
void TStandinServer::LoadAccounts()
{
    ExecOwner(QStringLiteral("CREATE TABLE IF NOT EXISTS \"KS$ACCOUNTS\"(USERNAME VARCHAR2(128) PRIMARY KEY, PASSWORD VARCHAR2(128))"));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FOwner, "SELECT USERNAME, PASSWORD FROM \"KS$ACCOUNTS\"", -1, &st, nullptr);
    // The accounts are gathered and hashed in a local map, and FLock is taken only for handing the
    // finished map over.
    std::map<QString, QString> accounts;
    while (st && sqlite3_step(st) == SQLITE_ROW)
        accounts[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))] =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    // A password an older version kept as text becomes its hash; the text is overwritten, not just freed.
    bool migrated = false;
    for (auto& [user, stored] : accounts) {
        if (IsPasswordHash(stored)) continue;
        // Switched on before the first rewrite, so that SQLite overwrites the old text with zeros
        // when it replaces the row.
        if (!migrated) ExecOwner(QStringLiteral("PRAGMA secure_delete=ON"));
        migrated = true;
        stored = PasswordHash(stored);
        StoreAccount(user, stored);
    }
    // The checkpoint brings the rewritten pages into the database file at once and empties the
    // log. Until then the file itself would still hold the old text.
    if (migrated) ExecOwner(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::lock_guard<std::mutex> lock(FLock);
    FAccounts = std::move(accounts);
}

// Called with FLock held.
void TStandinServer::StoreAccount(const QString& user, const QString& password)
{
    // A temporary server keeps its accounts in memory only.
    if (FTemporary || !FOwner) return;
    sqlite3_stmt* st = nullptr;
    // USERNAME is the primary key, so a new password replaces the user's row and does not add a
    // second one.
    sqlite3_prepare_v2(FOwner, "INSERT OR REPLACE INTO \"KS$ACCOUNTS\"(USERNAME, PASSWORD) VALUES (?1, ?2)", -1, &st, nullptr);
    const QByteArray u = user.toUtf8(), p = password.toUtf8();
    sqlite3_bind_text(st, 1, u.constData(), u.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, p.constData(), p.size(), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

// Called with FLock held.
void TStandinServer::EndExpiry(const QString& user)
{
    if (!FOwner) return;
    // With FLock held this must not wait for another connection. If the database is busy, the
    // status stays as it was.
    sqlite3_busy_timeout(FOwner, 0);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FOwner,
                       "UPDATE \"KS$USERS\" SET ACCOUNT_STATUS = CASE ACCOUNT_STATUS WHEN 'EXPIRED' THEN 'OPEN'"
                       " WHEN 'EXPIRED & LOCKED' THEN 'LOCKED' ELSE ACCOUNT_STATUS END WHERE USERNAME = ?1",
                       -1, &st, nullptr);
    const QByteArray u = user.toUtf8();
    sqlite3_bind_text(st, 1, u.constData(), u.size(), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_busy_timeout(FOwner, 5000);
}

void TStandinServer::ExecOwner(const QString& sql)
{
    char* err = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_exec(FOwner, u.constData(), nullptr, nullptr, &err);
    // The message comes from SQLite's allocator, so it is copied before it is freed. The low byte
    // of the result is the primary code, which makes the extended busy codes count as busy too.
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        // Only another program's connection to the file keeps the server's own one waiting.
        if ((rc & 0xff) == SQLITE_BUSY)
            throw rtl::EOraError(QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired "
                                                "(another program holds the write lock of the stand-in file %1)").arg(FFile));
        throw rtl::EOraError(QStringLiteral("ORA-00600: internal error code, arguments: [stand-in], [%1]").arg(msg));
    }
}

// ---------------------------------------------------------------------------
// Logon

void TStandinServer::AddAccount(const QString& user, const QString& password)
{
    // A file server gets the hash, made before the lock because it is slow; a temporary one keeps
    // the text as given. The entry goes into memory only, not into the accounts table.
    const QString stored = FTemporary ? password : PasswordHash(password);
    std::lock_guard<std::mutex> lock(FLock);
    FAccounts[user.trimmed().toUpper()] = stored;
}

void TStandinServer::AddEdition(const QString& name)
{
    QString quoted = name.toUpper();
    // The name is put into the SQL text directly, so quotes in it are doubled.
    quoted.replace(u'\'', QLatin1String("''"));
    // The parent is the edition with the highest ROWID, normally the one added last, so adding E1
    // and then E2 makes E1 the parent of E2. A name already present is ignored.
    ExecOwner(QStringLiteral("INSERT OR IGNORE INTO \"KS$EDITIONS\"(EDITION_NAME, PARENT_EDITION_NAME)"
                             " SELECT '%1', (SELECT EDITION_NAME FROM \"KS$EDITIONS\" WHERE ROWID = (SELECT MAX(ROWID)"
                             " FROM \"KS$EDITIONS\"))").arg(quoted));
}

void TStandinServer::RemoveAccount(const QString& user)
{
    std::lock_guard<std::mutex> lock(FLock);
    FAccounts.erase(user.trimmed().toUpper());
}

void TStandinServer::SetAllowAnyLogon(bool allow)
{
    std::lock_guard<std::mutex> lock(FLock);
    FAllowAnyLogon = allow;
}

void TStandinServer::SetLogonError(const QString& user, int code)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Code 0 takes the error away. An empty user name sets an error for everyone, which Logon uses
    // when the user has none of their own.
    if (code == 0) FLogonErrors.erase(user.trimmed().toUpper());
    else FLogonErrors[user.trimmed().toUpper()] = code;
}

// Returns the password in its stored form, a hash on the file server and text on a temporary one.
// An unknown user gives an empty string.
QString TStandinServer::Password(const QString& user) const
{
    std::lock_guard<std::mutex> lock(FLock);
    auto it = FAccounts.find(user.trimmed().toUpper());
    return it == FAccounts.end() ? QString() : it->second;
}

// Expects the password already in the form NewPassword returns and does no hashing. An empty value
// removes the account.
void TStandinServer::SetStoredPassword(const QString& user, const QString& stored, bool newPassword)
{
    const QString u = user.trimmed().toUpper();
    std::lock_guard<std::mutex> lock(FLock);
    if (stored.isEmpty()) FAccounts.erase(u);
    else FAccounts[u] = stored;
    if (!newPassword) return;
    auto err = FLogonErrors.find(u);
    // A new password settles the errors about expiry, but others, such as a locked account
    // (28000), stay set.
    if (err != FLogonErrors.end() && (err->second == 28001 || err->second == 28002 || err->second == 28011)) FLogonErrors.erase(err);
}

namespace {

QString LogonMessage(int code)
{
    switch (code) {
    case 1017: return QStringLiteral("ORA-01017: invalid username/password; logon denied");
    case 1005: return QStringLiteral("ORA-01005: null password given; logon denied");
    case 1045: return QStringLiteral("ORA-01045: user lacks CREATE SESSION privilege; logon denied");
    case 1031: return QStringLiteral("ORA-01031: insufficient privileges");
    case 28000: return QStringLiteral("ORA-28000: the account is locked");
    case 28001: return QStringLiteral("ORA-28001: the password has expired");
    case 28002: return QStringLiteral("ORA-28002: the password will expire within 7 days");
    case 28011: return QStringLiteral("ORA-28011: the account will expire soon; change your password now");
    // Pads the number to five digits, so code 942 reads ORA-00942.
    default: return QStringLiteral("ORA-%1: logon denied").arg(code, 5, 10, QLatin1Char('0'));
    }
}

// A user name as Oracle keeps it: unquoted names in upper case.
QString UserName(const QString& user)
{
    const QString u = user.trimmed();
    // A quoted name keeps its case: "Bob" stays Bob, while scott becomes SCOTT. The length test
    // keeps a single quote character from counting as both ends.
    if (u.size() >= 2 && u.startsWith(u'"') && u.endsWith(u'"')) return u.mid(1, u.size() - 2);
    return u.toUpper();
}

} // namespace

// Checks the password in memory first, then opens the session, and reads the user's status in the
// dictionary through it. The session is listed for the others only when all of that has passed.
// Each refusal is logged and thrown as an EOraError, while a password in its grace period is
// reported through warning.
std::shared_ptr<TStandinSession> TStandinServer::Logon(const QString& user, const QString& password, const QString& proxyClient,
                                                       TOraWarning* warning)
{
    int warningCode = 0;
    const QString u = UserName(user);
    int id = 0;
    auto fail = [&](int code) {
        TStandinLogEntry e;
        e.User = u;
        e.Kind = QStringLiteral("logon");
        e.Outcome = LogonMessage(code);
        // AddLog takes FLock itself, so this helper must only be called when the lock is free.
        AddLog(e);
        throw rtl::EOraError(code, LogonMessage(code));
    };
    // A hash takes long to check or make: both are done before the lock is taken.
    QString stored;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (auto acc = FAccounts.find(u); acc != FAccounts.end()) { stored = acc->second; known = true; }
    }
    // Worked out from a copy of the stored password; the locked part below accepts it only if the
    // account still holds that same value.
    const bool matches = known && !password.isEmpty() && PasswordMatches(stored, password);
    // The file server keeps a new account's hash (an older file's plain entries were hashed at open).
    const QString hash = !FTemporary && !u.isEmpty() && !password.isEmpty() && !known && FAllowAnyLogon
                             ? PasswordHash(password) : QString();
    {
        std::unique_lock<std::mutex> lock(FLock);
        int code = 0;
        // An error set for this user goes before the one set for everyone.
        if (auto it = FLogonErrors.find(u); it != FLogonErrors.end()) code = it->second;
        else if (auto all = FLogonErrors.find(QString()); all != FLogonErrors.end()) code = all->second;
        // On a temporary server that allows any logon, an unknown user gets in with any non-empty
        // password, and no account is made.
        if (code == 0) {
            if (u.isEmpty()) code = 1017;
            else if (password.isEmpty()) code = 1005;
            else if (auto acc = FAccounts.find(u); acc != FAccounts.end()) {
                // Changed since it was read: checked against another password.
                if (!matches || acc->second != stored) code = 1017;
            }
            else if (!FAllowAnyLogon) code = 1017;
            else if (!FTemporary) {
                // The first logon of a user to the file server creates the account.
                if (hash.isEmpty()) code = 1017;
                else {
                    FAccounts[u] = hash;
                    StoreAccount(u, hash);
                }
            }
        }
        // A password in its grace period (or about to expire) still logs on, with a warning.
        if (code == 28002 || code == 28011) {
            warningCode = code;
            code = 0;
        }
        if (code != 0) {
            // Unlocked first, because fail writes to the log and FLock cannot be taken twice by
            // one thread.
            lock.unlock();
            fail(code);
        }
        // Numbers only count up and are not given back when the logon fails later. The session is
        // counted before it opens, and the catch block below takes the count back.
        id = FNextSessionId++;
        ++FSessions;
    }
    // With a proxy client the password checked is that of the connecting user, but the session and
    // the dictionary status below are those of the client.
    const QString runAs = proxyClient.trimmed().isEmpty() ? u : UserName(proxyClient);
    auto session = std::make_shared<TStandinSession>(shared_from_this(), id, runAs);
    try {
        session->Open();
        // The user becomes known to the dictionary (when the database is free; else at
        // a later logon); a new "standin" file gets its demo data.
        const QByteArray now = CalendarStorageText(Now().WithKind(db::TCalendarValue::ckDate)).toUtf8();
        const QByteArray stamp = CalendarStorageText(Now().WithKind(db::TCalendarValue::ckTimestamp)).toUtf8();
        bool locked = false, expired = false;
        {
            // On the new session's own connection, which has just read the schema: the server's
            // connection would read it again after DDL while holding the server's lock, and every
            // other session's next statement would wait for that.
            sqlite3* db = session->Db();
            // No waiting here: if another session is writing, the writes below are simply not made
            // and the logon goes on.
            sqlite3_busy_timeout(db, 0);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT ACCOUNT_STATUS FROM \"KS$USERS\" WHERE USERNAME = ?1", -1, &st, nullptr);
            const QByteArray nu = runAs.toUtf8();
            sqlite3_bind_text(st, 1, nu.constData(), nu.size(), SQLITE_TRANSIENT);
            const bool known = sqlite3_step(st) == SQLITE_ROW;
            // A status that is null or a user without a row gives an empty text, which counts as
            // neither locked nor expired.
            const QString status = known && sqlite3_column_type(st, 0) == SQLITE_TEXT
                                       ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) : QString();
            // Searched for as parts of the text, because "EXPIRED & LOCKED" has to set both flags.
            locked = status.contains(QLatin1String("LOCKED"));
            expired = status.contains(QLatin1String("EXPIRED"));
            sqlite3_finalize(st);
            if (!known) {
                // Another logon of the same user may have added the row since the query, and
                // IGNORE lets that pass.
                sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO \"KS$USERS\"(USERNAME, CREATED, ACCOUNT_STATUS) VALUES (?1, ?2, 'OPEN')", -1, &st, nullptr);
                sqlite3_bind_text(st, 1, nu.constData(), nu.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, now.constData(), now.size(), SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_finalize(st);
            }
            if (!locked && !expired) {
                // The last logon, when the database is free (a busy one keeps the one before).
                sqlite3_prepare_v2(db, "UPDATE \"KS$USERS\" SET LAST_LOGIN = ?2 WHERE USERNAME = ?1", -1, &st, nullptr);
                sqlite3_bind_text(st, 1, nu.constData(), nu.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, stamp.constData(), stamp.size(), SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_finalize(st);
            }
            // The session goes on to use this connection, so its normal waiting time is put back.
            sqlite3_busy_timeout(db, LockTimeout());
        }
        // A locked account first; an expired one logs on only with a new password.
        if (locked) fail(28000);
        if (expired) fail(28001);
    } catch (...) {
        // The refusals thrown by fail inside the block come through here too. Only the count needs
        // undoing, as the session is not yet in FSessionInfo or FLive.
        std::lock_guard<std::mutex> lock(FLock);
        --FSessions;
        throw;
    }
    bool demo = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Read and cleared under one lock, so of several simultaneous first logons only one
        // creates the demo schema.
        demo = FDemoPending;
        FDemoPending = false;
    }
    if (demo) {
        // A courtesy to newcomers: a logon does not fail for it.
        try {
            CreateDemoSchema(runAs);
        } catch (const rtl::Exception& e) {
            TStandinLogEntry d;
            d.SessionId = id;
            d.User = runAs;
            d.Kind = QStringLiteral("demo");
            d.Outcome = e.Message();
            AddLog(d);
        }
    }
    {
        std::lock_guard<std::mutex> lock(FLock);
        TStandinSessionInfo info;
        info.Id = id;
        info.User = runAs;
        info.LogonTime = FClock.IsValid() ? FClock : CalendarNow();
        FSessionInfo[id] = info;
        // FLive holds a weak pointer, so being listed here does not keep a session alive.
        FLive[id] = session;
    }
    TStandinLogEntry e;
    e.SessionId = id;
    e.User = runAs;
    e.Kind = QStringLiteral("logon");
    e.Outcome = warningCode ? LogonMessage(warningCode) : QStringLiteral("OK");
    AddLog(e);
    // Also overwritten when there is nothing to report, so a warning from an earlier logon does
    // not linger in the caller's variable.
    if (warning) *warning = warningCode ? TOraWarning{warningCode, LogonMessage(warningCode)} : TOraWarning();
    return session;
}

// Checks the change and returns the password in the form to be stored, but changes nothing itself.
// ChangePassword does the storing, or a caller can pass the result to SetStoredPassword.
QString TStandinServer::NewPassword(const QString& user, const QString& oldPassword, const QString& newPassword, bool checkOld) const
{
    if (newPassword.isEmpty()) throw rtl::EOraError(QStringLiteral("ORA-00988: missing or invalid password(s)"));
    // The hashes are checked and made without the lock.
    if (checkOld) {
        QString stored;
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(FLock);
            if (auto acc = FAccounts.find(UserName(user)); acc != FAccounts.end()) { stored = acc->second; known = true; }
        }
        // An unknown user has no old password to compare with, so this check passes for one.
        if (known && !PasswordMatches(stored, oldPassword)) throw rtl::EOraError(QStringLiteral("ORA-28008: invalid old password"));
    }
    return FTemporary ? newPassword : PasswordHash(newPassword);
}

void TStandinServer::ChangePassword(const QString& user, const QString& oldPassword, const QString& newPassword, bool checkOld, bool store)
{
    const QString u = UserName(user);
    QString stored;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (auto acc = FAccounts.find(u); acc != FAccounts.end()) { stored = acc->second; known = true; }
    }
    // The slow hashing happens between the two locked parts, so the account can change in the
    // meantime; the second part compares it with the copy taken above.
    const QString fresh = NewPassword(u, oldPassword, newPassword, checkOld);
    std::lock_guard<std::mutex> lock(FLock);
    // With checkOld the account must be as it was first read: one that has vanished, appeared or
    // got another password since is refused with ORA-28008.
    auto acc = FAccounts.find(u);
    // Changed since it was read: checked against another password.
    if (checkOld && (acc == FAccounts.end() ? known : !known || acc->second != stored))
        throw rtl::EOraError(QStringLiteral("ORA-28008: invalid old password"));
    FAccounts[u] = fresh;
    // Without store only the account in memory changes; the accounts table and the user's expired
    // status are left alone.
    if (store) {
        StoreAccount(u, fresh);
        EndExpiry(u);
    }
    auto err = FLogonErrors.find(u);
    if (err != FLogonErrors.end() && (err->second == 28001 || err->second == 28002 || err->second == 28011))
        FLogonErrors.erase(err);
}

void TStandinServer::SessionEnded(int sessionId)
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        --FSessions;
        FSessionInfo.erase(sessionId);
        FLive.erase(sessionId);
        // CURRVAL belongs to the session, so its values go with it, while the sequences' counters
        // stay.
        for (auto& [key, seq] : FSequences) seq.Current.erase(sessionId);
    }
    {
        // Its temporary tables' rows went with its connection.
        std::lock_guard<std::mutex> lock(FTemporaryLock);
        // Erasing returns the following entry, so the loop moves on safely. A table that no
        // session uses any more loses its entry as well.
        for (auto it = FTemporaryUsers.begin(); it != FTemporaryUsers.end();) {
            it->second.erase(sessionId);
            it = it->second.empty() ? FTemporaryUsers.erase(it) : std::next(it);
        }
    }
    FSessionStats.SessionEnded(sessionId);
    FMessaging.SessionEnded(sessionId);
    // Takes FLock itself, so it comes after the locked block. Values that could not be written
    // earlier get another chance here.
    PersistSequences();
}

int TStandinServer::SessionCount() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FSessions;
}

// ---------------------------------------------------------------------------
// Version

void TStandinServer::SetServerVersion(const QString& release)
{
    std::lock_guard<std::mutex> lock(FLock);
    FVersion = release.trimmed();
}

QString TStandinServer::ServerVersion() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FVersion;
}

int TStandinServer::ServerVersionNumber() const
{
    // Missing parts count as 0: "19.3" gives 190300 and "12" gives 120000. Parts after the third
    // are ignored.
    const QStringList parts = ServerVersion().split(u'.');
    auto at = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    return at(0) * 10000 + at(1) * 100 + at(2);
}

QString TStandinServer::Banner() const
{
    const QString release = ServerVersion();
    const int major = release.section(u'.', 0, 0).toInt();
    // The letter follows the major release, so 11.2.0.4.0 is announced as 11g and 19.3 as 19c.
    const QString name = major >= 12 ? QStringLiteral("%1c").arg(major) : QStringLiteral("%1g").arg(major);
    return QStringLiteral("Oracle Database %1 Enterprise Edition Release %2 - Production").arg(name, release);
}

// ---------------------------------------------------------------------------
// Handlers

int TStandinServer::On(const QString& text, const TStandinAnswer& answer)
{
    return On(text, [answer](const TStandinCall&) { return answer; });
}

int TStandinServer::On(const QString& text, TStandinHandlerFn fn)
{
    std::lock_guard<std::mutex> lock(FLock);
    THandler h;
    h.Id = FNextHandlerId++;
    // Trimmed here because FindHandler trims the statement as well. The rest must match exactly,
    // including its case.
    h.Text = text.trimmed();
    h.Fn = std::move(fn);
    FHandlers.push_back(std::move(h));
    return FHandlers.back().Id;
}

int TStandinServer::OnMatch(const QString& pattern, const TStandinAnswer& answer)
{
    return OnMatch(pattern, [answer](const TStandinCall&) { return answer; });
}

int TStandinServer::OnMatch(const QString& pattern, TStandinHandlerFn fn)
{
    // Compiled before registration, so a bad pattern fails here and not at some later call.
    QRegularExpression re(pattern);
    if (!re.isValid()) throw rtl::Exception(QStringLiteral("Invalid handler pattern: %1").arg(re.errorString()));
    std::lock_guard<std::mutex> lock(FLock);
    THandler h;
    h.Id = FNextHandlerId++;
    h.Pattern = re;
    h.IsPattern = true;
    h.Fn = std::move(fn);
    FHandlers.push_back(std::move(h));
    return FHandlers.back().Id;
}

void TStandinServer::RemoveHandler(int id)
{
    std::lock_guard<std::mutex> lock(FLock);
    FHandlers.erase(std::remove_if(FHandlers.begin(), FHandlers.end(), [id](const THandler& h) { return h.Id == id; }), FHandlers.end());
}

void TStandinServer::ClearHandlers()
{
    std::lock_guard<std::mutex> lock(FLock);
    FHandlers.clear();
}

int TStandinServer::HandlerHits(int id) const
{
    std::lock_guard<std::mutex> lock(FLock);
    for (const THandler& h : FHandlers)
        if (h.Id == id) return h.Hits;
    return 0;
}

bool TStandinServer::FindHandler(const QString& text, TStandinHandlerFn& fn, bool countHit)
{
    const QString t = text.trimmed();
    std::lock_guard<std::mutex> lock(FLock);
    // Searches from the newest handler back, so a later one overrides an earlier one for the same
    // text and removing it brings the earlier one back.
    for (auto it = FHandlers.rbegin(); it != FHandlers.rend(); ++it) {
        const bool match = it->IsPattern ? it->Pattern.match(t).hasMatch() : it->Text == t;
        if (!match) continue;
        // With countHit false a caller can look for a handler without HandlerHits showing it.
        if (countHit) ++it->Hits;
        // The function is copied out, so the caller can run it without FLock, and a handler may
        // then call the server itself.
        fn = it->Fn;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Faults

void TStandinServer::SetPingFails(int code)
{
    std::lock_guard<std::mutex> lock(FLock);
    FPingFails = code;
}

int TStandinServer::PingFailure() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FPingFails;
}

void TStandinServer::LoseConnectionOnNextCall(int code, int sessionId)
{
    std::lock_guard<std::mutex> lock(FLock);
    FLossCode = code;
    // Session 0 means that whichever session calls next loses its connection.
    FLossSession = sessionId;
}

int TStandinServer::TakeConnectionLoss(int sessionId)
{
    std::lock_guard<std::mutex> lock(FLock);
    // A loss meant for another session stays set. Once taken, it is cleared, so it strikes a
    // single call.
    if (FLossCode == 0 || (FLossSession != 0 && FLossSession != sessionId)) return 0;
    const int code = FLossCode;
    FLossCode = 0;
    FLossSession = 0;
    return code;
}

std::shared_ptr<TStandinLatch> TStandinServer::BlockNextCallWhileRunning(const QString& pattern, int limitMs)
{
    return AddLatch(pattern, limitMs, TStandinLatch::TAt::Running);
}

std::shared_ptr<TStandinLatch> TStandinServer::BlockNextCall(const QString& pattern, int limitMs)
{
    return AddLatch(pattern, limitMs, TStandinLatch::TAt::Call);
}

std::shared_ptr<TStandinLatch> TStandinServer::AddLatch(const QString& pattern, int limitMs, TStandinLatch::TAt at)
{
    auto latch = std::make_shared<TStandinLatch>();
    // A limit of zero or less becomes 10 seconds, so a latch always has a finite limit.
    latch->LimitMs = limitMs > 0 ? limitMs : 10000;
    latch->At = at;
    if (!pattern.isEmpty()) {
        // Latch patterns ignore case, while those given to OnMatch follow their own options.
        latch->Pattern = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
        latch->HasPattern = true;
    }
    std::lock_guard<std::mutex> lock(FLock);
    FLatches.push_back(latch);
    // Counts the entries of FLatches in an atomic, which lets TakeLatch see that there are none
    // without locking.
    ++FArmedLatches;
    return latch;
}

std::shared_ptr<TStandinLatch> TStandinServer::BlockNextFetch(const QString& pattern, int limitMs)
{
    return AddLatch(pattern, limitMs, TStandinLatch::TAt::Fetch);
}

std::shared_ptr<TStandinLatch> TStandinServer::BlockNextEmbeddedStatement(const QString& pattern, int limitMs)
{
    return AddLatch(pattern, limitMs, TStandinLatch::TAt::Embedded);
}

std::shared_ptr<TStandinLatch> TStandinServer::TakeLatch(const QString& text, int sessionId, TStandinLatch::TAt at)
{
    // Every call and fetch round trip asks: without an armed latch it takes no lock.
    if (FArmedLatches.load() == 0) return nullptr;
    std::lock_guard<std::mutex> lock(FLock);
    // The latch armed first is tried first, so two latches with the same pattern hold two
    // successive calls in that order.
    for (auto it = FLatches.begin(); it != FLatches.end(); ++it) {
        if ((*it)->At != at) continue;
        if ((*it)->HasPattern && !(*it)->Pattern.match(text).hasMatch()) continue;
        auto latch = *it;
        // Taken off the list as it is handed out, so one latch holds one call only.
        FLatches.erase(it);
        --FArmedLatches;
        latch->SessionId = sessionId;
        return latch;
    }
    return nullptr;
}

void TStandinServer::SetLockTimeout(int ms)
{
    std::lock_guard<std::mutex> lock(FLock);
    FLockTimeoutMs = ms;
}

void TStandinServer::SetClock(const db::TCalendarValue& now)
{
    std::lock_guard<std::mutex> lock(FLock);
    // An invalid value brings back the real time, since Now uses FClock only when it is valid.
    FClock = now;
}

db::TCalendarValue TStandinServer::Now() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FClock.IsValid() ? FClock.WithKind(db::TCalendarValue::ckTimestamp, 9) : CalendarNow();
}

// ---------------------------------------------------------------------------
// Log

void TStandinServer::AddLog(TStandinLogEntry entry)
{
    std::lock_guard<std::mutex> lock(FLock);
    // An entry weighs as much as its iterations, but at least 1, so a single array call with many
    // rows can fill the log by itself.
    FLogRows += qMax(1, entry.Iterations);
    FLog.push_back(std::move(entry));
    TrimLog();
}

void TStandinServer::TrimLog()
{
    // Called with FLock held.
    if (FLogCapacity <= 0) return;
    // The newest entry stays even if it exceeds the capacity alone. With a capacity of 100 and
    // entries of 60 and 50 iterations, the total of 110 drops the first and leaves 50.
    while (FLog.size() > 1 && FLogRows > FLogCapacity) {
        FLogRows -= qMax(1, FLog.front().Iterations);
        FLog.pop_front();
    }
}

QList<TStandinLogEntry> TStandinServer::Log() const
{
    std::lock_guard<std::mutex> lock(FLock);
    // Returns a copy, so the caller can go through it while other sessions keep logging.
    return QList<TStandinLogEntry>(FLog.begin(), FLog.end());
}

void TStandinServer::SetLogCapacity(int entries)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Zero means no limit, and negative values are treated as zero.
    FLogCapacity = qMax(0, entries);
    TrimLog();
}

int TStandinServer::LogCapacity() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FLogCapacity;
}

std::vector<TStandinSessionInfo> TStandinServer::Sessions() const
{
    std::lock_guard<std::mutex> lock(FLock);
    std::vector<TStandinSessionInfo> out;
    for (const auto& [id, info] : FSessionInfo) out.push_back(info);
    return out;
}

void TStandinServer::KillSession(int by, int sid, qint64 serial, bool immediate)
{
    if (sid == by) throw rtl::EOraError(27, QStringLiteral("ORA-00027: cannot kill current session"));
    // A strong pointer keeps the session alive after FLock is released, so Kill can run without
    // holding up the server.
    std::shared_ptr<TStandinSession> target;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Session numbers are never used twice here, so every logon's serial number is 1 (v$session).
        if (const auto it = FLive.find(sid); it != FLive.end() && serial == 1) target = it->second.lock();
    }
    if (!target || target->IsDead()) throw rtl::EOraError(30, QStringLiteral("ORA-00030: User session ID does not exist."));
    // When Kill returns false the caller gets ORA-00031, unless the kill was immediate.
    if (!target->Kill() && !immediate) throw rtl::EOraError(31, QStringLiteral("ORA-00031: session marked for kill"));
}

void TStandinServer::SetSessionInfo(int sessionId, const TOraClientInfo& info)
{
    std::lock_guard<std::mutex> lock(FLock);
    auto it = FSessionInfo.find(sessionId);
    if (it == FSessionInfo.end()) return;
    // Oracle keeps these to their lengths in bytes.
    it->second.Module = QString::fromUtf8(info.Module.toUtf8().left(48));
    it->second.Action = QString::fromUtf8(info.Action.toUtf8().left(32));
    it->second.ClientIdentifier = QString::fromUtf8(info.ClientIdentifier.toUtf8().left(64));
}

namespace {

// Statements of a script differ in their values, mostly near their ends, after a long shared
// start: compared from the end.
bool SameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && std::equal(a.crbegin(), a.crend(), b.crbegin());
}

} // namespace

void TStandinServer::NoteStatement(int sessionId, const QString& text)
{
    // Hashed before the lock, so that long texts do not hold up other sessions.
    const size_t hash = StatementTextHash(text);
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (auto it = FSessionInfo.find(sessionId); it != FSessionInfo.end()) {
            TStandinSessionInfo& info = it->second;
            // Running the same statement again leaves the previous one in place, so PrevSqlText is
            // the last text that differed.
            if (!SameText(info.SqlText, text)) info.PrevSqlText = info.SqlText;
            info.SqlText = text;
            // The session's cursor cache: the latest first, as many as Oracle's default keeps.
            constexpr int kCachedCursors = 50;
            // Cursors and CursorHashes run in parallel, one hash for each text, and must be
            // changed together. The hash is compared first, and the text only when the hashes
            // agree.
            const auto same = [&](size_t i) { return info.CursorHashes[i] == hash && SameText(info.Cursors.at(qsizetype(i)), text); };
            // A statement repeated at once is already in front, so nothing has to move. Otherwise
            // an older copy is removed and the text is put in front, which keeps each text in the
            // list once.
            if (info.Cursors.isEmpty() || !same(0)) {
                for (size_t i = 1; i < info.CursorHashes.size(); ++i)
                    if (same(i)) {
                        info.Cursors.removeAt(qsizetype(i));
                        info.CursorHashes.erase(info.CursorHashes.begin() + std::ptrdiff_t(i));
                        break;
                    }
                info.Cursors.prepend(text);
                info.CursorHashes.insert(info.CursorHashes.begin(), hash);
                if (info.Cursors.size() > kCachedCursors) {
                    info.Cursors.removeLast();
                    info.CursorHashes.pop_back();
                }
            }
        }
    }
    // Comes after the lock is released: the version callback given to FWorkload in the constructor
    // takes FLock itself.
    FWorkload.CountStatement(text, hash, false, 0, 0, 0);
}

void TStandinServer::NoteTransaction(int sessionId, const QString& txnKey)
{
    std::lock_guard<std::mutex> lock(FLock);
    const auto it = FSessionInfo.find(sessionId);
    if (it == FSessionInfo.end()) return;
    TStandinSessionInfo& info = it->second;
    // An empty key marks the end of the transaction: its start time, its tables and a wait still
    // noted are cleared with it.
    info.TxnKey = txnKey;
    info.TxnStart = txnKey.isEmpty() ? 0 : QDateTime::currentSecsSinceEpoch();
    info.TxnTables.clear();
    if (txnKey.isEmpty()) info.WaitsFor.clear();
}

void TStandinServer::NoteTransactionTable(int sessionId, const QString& physicalTable)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (const auto it = FSessionInfo.find(sessionId); it != FSessionInfo.end() && !it->second.TxnTables.contains(physicalTable))
        it->second.TxnTables << physicalTable;
}

void TStandinServer::NoteWait(int sessionId, const QString& holderKey)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (const auto it = FSessionInfo.find(sessionId); it != FSessionInfo.end()) {
        // An empty key ends the wait and sets its start back to 0.
        it->second.WaitsFor = holderKey;
        it->second.WaitStart = holderKey.isEmpty() ? 0 : QDateTime::currentSecsSinceEpoch();
    }
}

void TStandinServer::SetTraceLevel(int sid, qint64 serial, int level)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Every logon's serial number is 1 here (see KillSession).
    const auto it = FSessionInfo.find(sid);
    if (it == FSessionInfo.end() || serial != 1) throw rtl::EOraError(30, QStringLiteral("ORA-00030: User session ID does not exist."));
    it->second.TraceLevel = level;
}

void TStandinServer::SetCompileErrors(const QString& unit, const QStringList& errors)
{
    std::lock_guard<std::mutex> lock(FLock);
    // The key is either a bare name or OWNER.NAME, in upper case; CompileErrors looks for both
    // forms.
    const QString key = unit.trimmed().toUpper();
    if (errors.isEmpty()) FCompileErrors.erase(key);
    else FCompileErrors[key] = errors;
}

QStringList TStandinServer::CompileErrors(const QString& owner, const QString& name) const
{
    std::lock_guard<std::mutex> lock(FLock);
    // Errors set for the owner's unit go before those set for the bare name, which apply to every
    // owner.
    auto it = FCompileErrors.find(owner + u'.' + name);
    if (it == FCompileErrors.end()) it = FCompileErrors.find(name);
    return it == FCompileErrors.end() ? QStringList() : it->second;
}

qint64 TStandinServer::UnitStamp(const QString& unit) const
{
    std::lock_guard<std::mutex> lock(FLock);
    const auto it = FUnitStamps.find(unit);
    // Zero means that the unit has not been compiled on this server; real stamps begin at 1.
    return it == FUnitStamps.end() ? 0 : it->second;
}

void TStandinServer::UnitCompiled(const QString& unit)
{
    std::lock_guard<std::mutex> lock(FLock);
    // All units draw on one counter, so no stamp is given out twice and each new compilation gets
    // a higher one.
    FUnitStamps[unit] = ++FNextUnitStamp;
}

QStringList TStandinServer::Statements() const
{
    std::lock_guard<std::mutex> lock(FLock);
    QStringList out;
    // Sees only what the log still holds; statements trimmed by the capacity are gone.
    for (const auto& e : FLog)
        if (e.Kind == QLatin1String("execute")) out << e.Text;
    return out;
}

void TStandinServer::ClearLog()
{
    std::lock_guard<std::mutex> lock(FLock);
    FLog.clear();
    // The row total has to go back with the entries, or TrimLog would drop new entries too early.
    FLogRows = 0;
}

// ---------------------------------------------------------------------------
// Sequences

int TStandinServer::NextGeneratedNumber()
{
    std::lock_guard<std::mutex> lock(FLock);
    // Zero means the dictionary has not been read yet. Later calls just count up in memory.
    if (FGenerated == 0) {
        // Continue after the highest generated name the dictionary holds.
        sqlite3_stmt* st = nullptr;
        // The number starts at the sixth character, so SYS_C7012 gives 7012 and the next number is
        // 7013.
        sqlite3_prepare_v2(FOwner, "SELECT MAX(CAST(SUBSTR(CONSTRAINT_NAME, 6) AS INTEGER)) FROM \"KS$CONSTRAINTS\" "
                                   "WHERE CONSTRAINT_NAME GLOB 'SYS_C[0-9]*'", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) FGenerated = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        // Sets the floor: without higher names in the dictionary the first number handed out is
        // 7001.
        if (FGenerated < 7000) FGenerated = 7000;
    }
    return ++FGenerated;
}

namespace {

// A sequence's number column as a 64-bit integer. Bounds past 64 bits (NOMAXVALUE is 28 nines)
// are clamped, which no value handed out here can reach; a next value or an increment past 64
// bits is refused.
qint64 SequenceColumn(sqlite3_stmt* st, int column, bool bound)
{
    // SQLite returns numbers that fit as integers directly; other values go through the decimal
    // text.
    if (sqlite3_column_type(st, column) == SQLITE_INTEGER) return sqlite3_column_int64(st, column);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
    QString canonical;
    qint64 v = 0;
    if (db::Decimal::Normalize(text, canonical) && db::Decimal::ToInt64(canonical, v)) return v;
    if (!bound) throw rtl::EOraError(3001, QStringLiteral("ORA-03001: unimplemented feature: the stand-in server does not support "
                                                          "sequence values past 64 bits (%1)").arg(text));
    // A NOMAXVALUE bound thus becomes the largest 64-bit integer, and a huge negative bound the
    // smallest.
    return canonical.startsWith(u'-') ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

} // namespace

// Gives NEXTVAL when next is set and otherwise the session's CURRVAL. The row is read on first use
// or after ALTER SEQUENCE; from then on the counter in FSequences leads and the row follows. FLock
// is held throughout, so two sessions cannot get the same number from one step.
qint64 TStandinServer::SequenceValue(const QString& owner, const QString& name, bool next, int sessionId, bool persist)
{
    const QString key = owner + u'.' + name;
    std::lock_guard<std::mutex> lock(FLock);
    auto it = FSequences.find(key);
    if (it == FSequences.end() || it->second.Stale) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(FOwner, "SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, LAST_NUMBER FROM \"KS$SEQUENCES\" "
                                   "WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2", -1, &st, nullptr);
        const QByteArray o = owner.toUtf8(), n = name.toUtf8();
        sqlite3_bind_text(st, 1, o.constData(), o.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, n.constData(), n.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_ROW) {
            sqlite3_finalize(st);
            throw rtl::EOraError(QStringLiteral("ORA-02289: sequence does not exist"));
        }
        TSequence s;
        // SequenceColumn throws for values past 64 bits, and the statement must be finalized
        // before the error goes on.
        try {
            s.Min = SequenceColumn(st, 0, true);
            s.Max = SequenceColumn(st, 1, true);
            s.Increment = SequenceColumn(st, 2, false);
            s.Cycle = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) == QLatin1String("Y");
            s.Last = SequenceColumn(st, 4, false);   // the next value to hand out
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
        sqlite3_finalize(st);
        // A reload after ALTER takes over each session's CURRVAL, which the row does not hold.
        if (it != FSequences.end()) s.Current = std::move(it->second.Current);
        FSequences[key] = s;
        it = FSequences.find(key);
    }
    TSequence& s = it->second;
    if (!next) {
        auto c = s.Current.find(sessionId);
        if (c == s.Current.end())
            throw rtl::EOraError(QStringLiteral("ORA-08002: sequence %1.CURRVAL is not yet defined in this session").arg(name));
        return c->second;
    }
    // Last is the value to hand out now, not the one given before, so the bounds are tested on it
    // before it moves on.
    qint64 v = s.Last;
    const bool up = s.Increment > 0;
    if ((up && v > s.Max) || (!up && v < s.Min)) {
        if (!s.Cycle)
            throw rtl::EOraError(QStringLiteral("ORA-08004: sequence %1.NEXTVAL %2 %3 and cannot be instantiated")
                                     .arg(name, up ? QStringLiteral("exceeds MAXVALUE") : QStringLiteral("goes below MINVALUE"))
                                     .arg(up ? s.Max : s.Min));
        // A cycling sequence goes on at the opposite bound, not at its start value. With bounds 1
        // to 3 and step 1, the value after 3 would be 4, so 1 is returned and Last becomes 2.
        v = up ? s.Min : s.Max;
    }
    if (__builtin_add_overflow(v, s.Increment, &s.Last))
        throw rtl::EOraError(3001, QStringLiteral("ORA-03001: unimplemented feature: the stand-in server does not support "
                                                  "sequence values past 64 bits"));
    // Marks the counter as ahead of its row, which is what PersistSequences looks for.
    s.Started = true;
    s.Current[sessionId] = v;
    // Keep the high-water mark on disk when the database is free; otherwise later.
    if (!persist) return v;
    // FLock is held here, so waiting for a busy database would stop every session that needs it.
    sqlite3_busy_timeout(FOwner, 0);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FOwner, "UPDATE \"KS$SEQUENCES\" SET LAST_NUMBER = ?1 WHERE SEQUENCE_OWNER = ?2 AND SEQUENCE_NAME = ?3", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, s.Last);
    const QByteArray o = owner.toUtf8(), n = name.toUtf8();
    sqlite3_bind_text(st, 2, o.constData(), o.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, n.constData(), n.size(), SQLITE_TRANSIENT);
    // If the write did not go through, Started stays set and PersistSequences tries again later.
    if (sqlite3_step(st) == SQLITE_DONE) s.Started = false;   // persisted
    sqlite3_finalize(st);
    sqlite3_busy_timeout(FOwner, 5000);
    return v;
}

QString TStandinServer::SequenceNext(const QString& owner, const QString& name, const QString& stored)
{
    std::lock_guard<std::mutex> lock(FLock);
    const auto it = FSequences.find(owner + u'.' + name);
    // A stale counter is passed over because its row has been altered since; the caller's stored
    // value is then the right one.
    if (it == FSequences.end() || it->second.Stale) return stored;
    return QString::number(it->second.Last);
}

void TStandinServer::SequenceAltered(const QString& owner, const QString& name)
{
    std::lock_guard<std::mutex> lock(FLock);
    const auto it = FSequences.find(owner + u'.' + name);
    if (it == FSequences.end()) return;
    // Only marked, not erased, so that SequenceValue can carry the sessions' CURRVAL over when it
    // reads the row again.
    it->second.Stale = true;
    // What it had not yet written is in the altered row now.
    it->second.Started = false;
}

void TStandinServer::ForgetSequence(const QString& owner, const QString& name)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Unlike SequenceAltered, this drops the sessions' CURRVAL too, so a sequence created under
    // the same name starts clean.
    FSequences.erase(owner + u'.' + name);
}

void TStandinServer::SchemaChanged(const QSet<QString>* changed)
{
    // A session that last looked further back than the log reaches compiles all again.
    constexpr size_t kKept = 256;
    std::lock_guard<std::mutex> lock(FSchemaLogLock);
    const int generation = FSchemaGeneration.load() + 1;
    // A null pointer is logged as an entry without names, meaning that anything may have changed.
    FSchemaLog.emplace_back(generation, changed ? std::optional<QSet<QString>>(*changed) : std::nullopt);
    if (FSchemaLog.size() > kKept) FSchemaLog.pop_front();
    // Stored after the entry has been added, so a reader that sees the new generation also finds
    // it in the log.
    FSchemaGeneration.store(generation);
}

bool TStandinServer::SchemaChangedNames(int since, int upTo, QSet<QString>& names) const
{
    std::lock_guard<std::mutex> lock(FSchemaLogLock);
    // The log must still hold generation since + 1. If its oldest entry is 10, a caller at 9 can
    // be answered but one at 8 cannot, unless nothing happened between since and upTo.
    if (FSchemaLog.empty() || FSchemaLog.front().first > since + 1) return since == upTo;
    for (const auto& [generation, changed] : FSchemaLog) {
        if (generation <= since || generation > upTo) continue;
        // One entry without names in the range makes the answer unknown. The names collected up to
        // then are not the full set, so the caller must not rely on them.
        if (!changed) return false;
        names.unite(*changed);
    }
    return true;
}

// Writes the counters that are ahead of their rows, through the given connection or else the
// owner's. It works in three steps: copy the pending marks, write them, then clear the flags of
// those that were written.
void TStandinServer::PersistSequences(sqlite3* via)
{
    std::unique_lock<std::mutex> lock(FLock);
    if (!FOwner) return;
    sqlite3* db = via ? via : FOwner;
    // The value to put back afterwards; it is read here while FLock is certainly held.
    const int timeout = via ? FLockTimeoutMs : 5000;
    std::vector<std::pair<QString, qint64>> marks;
    for (const auto& [key, s] : FSequences)
        if (s.Started) marks.emplace_back(key, s.Last);
    // A session's connection is written without the server's lock: its row hooks take this
    // lock while SQLite holds the connection, so holding them the other way round could
    // deadlock. The session's own calls are one at a time, so nothing else uses it meanwhile.
    if (via) lock.unlock();
    sqlite3_busy_timeout(db, 0);
    std::vector<bool> written(marks.size(), false);
    for (size_t i = 0; i < marks.size(); ++i) {
        sqlite3_stmt* st = nullptr;
        // Owner and name are joined the same way as the key in FSequences, so the key can be
        // compared as it is.
        sqlite3_prepare_v2(db, "UPDATE \"KS$SEQUENCES\" SET LAST_NUMBER = ?1 WHERE SEQUENCE_OWNER || '.' || SEQUENCE_NAME = ?2", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, marks[i].second);
        const QByteArray k = marks[i].first.toUtf8();
        sqlite3_bind_text(st, 2, k.constData(), k.size(), SQLITE_TRANSIENT);
        // A busy database leaves this false, and the sequence keeps its Started flag for the next
        // attempt.
        written[i] = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
    }
    sqlite3_busy_timeout(db, timeout);
    if (via) lock.lock();
    // A mark another session moved on meanwhile stays to be written by the next commit.
    for (size_t i = 0; i < marks.size(); ++i) {
        if (!written[i]) continue;
        const auto it = FSequences.find(marks[i].first);
        // If 21 was written while another session moved Last on to 22, the values differ and the
        // flag stays set. The sequence may also have been forgotten in the meantime, hence the
        // search.
        if (it != FSequences.end() && it->second.Last == marks[i].second) it->second.Started = false;
    }
}

} // namespace dac::standin
