#pragma once
// The in-process stand-in Oracle server: a SQLite database that runs plain SQL
// for real, with Oracle's dictionary views, DBMS_OUTPUT and the common
// functions emulated, plus what tests need to script it: accounts and logon
// failures, handlers that answer statements SQLite cannot run, injected faults
// and a log of every call.
//
// Sessions reach it through the "standin" driver (RegisterStandinDriver):
// "standin" opens the database file in the settings folder (created with a
// small demo schema on first use); "standin:NAME" reaches the named server a
// test created with TStandinServer::Create.
//
// - Triggers: DML on a table whose enabled BEFORE / AFTER triggers its event fires runs row by row
// (StandinTriggerRun.cpp): the rows are read first by SQLite rowid, statement triggers fire around
// them, row triggers (WHEN, UPDATE OF, :NEW / :OLD, INSERTING / UPDATING / DELETING) around each
// row's own write; a failure takes back the whole statement, an error leaving a trigger ends with
// ORA-04088 naming it, a trigger that does not compile is ORA-04098, and a row trigger's SQL on
// its own table ORA-04091. DML on other tables stays one SQLite statement. MERGE fires the
// triggers of its branches, row by row in the join's order (StandinMergeTriggers.cpp). INSTEAD OF
// and compound triggers are ORA-03001 naming the trigger before any row changes (StandinTriggers.cpp).
//
// - Driver contract on the stand-in: logons in the grace period (`SetLogonError` 28002 / 28011)
// succeed with the warning, which a password change ends; `SetCompileErrors` makes CREATE of a
// named unit succeed with ORA-24344, status INVALID and its USER_ERRORS instead of the compiler's;
// handlers answer with warnings and implicit results; a handler on "COMMIT" or "ROLLBACK" also
// answers the client's commit or rollback call (an error fails it and rolls back); `v$session`
// lists the server's sessions with module, action and client identifier, `v$session_wait` what
// each waits for, `v$statname` / `v$sesstat` / `v$mystat` the statistics the stand-in counts and
// `v$session_longops` the rows a test adds (StandinSessionStats.h), `dba_hist_active_sess_history`
// is empty, `dba_hist_snapshot` and DBMS_WORKLOAD_REPOSITORY keep and report snapshots
// (StandinWorkload.h); names holding
// "#" (SERIAL#) are passed to SQLite quoted; a held call ends with ORA-03156 after the session's
// call timeout (SQLite work itself is not timed). Dates and times in the stand-in are
// `db::TCalendarValue` readings stored as calendar texts, compared and converted as Oracle does
// (StandinValues.h); NLS_TIMESTAMP_TZ_FORMAT is Oracle's default.
//
// Sources: StandinSql (tokens and what their words are, statement kinds, one statement per call),
// StandinRewrite (Oracle SQL to SQLite SQL, the forms refused), StandinHierarchy (START WITH /
// CONNECT BY as a recursive WITH), StandinOperators ("||", "+", "-",
// "*", "/" as functions with Oracle's rules), StandinNumbers and StandinNumberRewrite (exact
// NUMBER: its functions and the statement side), StandinCasts (CAST, storing a TIMESTAMP(p)
// column's values, the calendar collation), StandinTypes (the types of select items), StandinDdl
// (DDL other than tables), StandinExplain (EXPLAIN PLAN, PLAN_TABLE, DBMS_XPLAN.DISPLAY), StandinDdlParse (reading columns, types and constraint clauses),
// StandinTables (CREATE/ALTER TABLE, the rebuild), StandinPendingRebuilds (a run of constraints
// added to an empty table made in one rebuild), StandinConstraints (keys, their indexes,
// constraint states), StandinTriggers, StandinTriggerRun and StandinMergeTriggers (triggers kept,
// run, fired by MERGE), StandinFunctions
// (the SQL functions), StandinFunctionArgs (how they read arguments and give results: implicit
// conversions, VARCHAR2 and CLOB limits, errors), StandinJson (IS JSON, JSON_TABLE), StandinGrouping
// (LISTAGG, ROLLUP / CUBE / GROUPING SETS), StandinDimensions (CREATE / DROP DIMENSION), StandinFormats (date and
// number format models), StandinValues (how values are kept), StandinSession (the session, its
// calls, transactions, names and running a statement), StandinDescribe (prepare, bind, describe),
// StandinRows (row sources, column types and the values they travel in), StandinRowids (ROWID
// texts, the pseudo column), StandinLobs (also DBMS_LOB's functions), StandinTemporaryTables (each
// session's rows of a global temporary table), StandinErrors (SQLite failures to ORA errors, constraint
// names).

#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinLocks.h"
#include "platform/dac/standin/StandinMessaging.h"
#include "platform/dac/standin/StandinSessionStats.h"
#include "platform/dac/standin/StandinWorkload.h"

#include "platform/data/CalendarValue.h"
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

struct sqlite3;

namespace dac::standin {

class TStandinSession;
namespace plsql {
class TDebugHub;
} // namespace plsql

// Registers the driver for the server strings "standin" and "standin:NAME";
// safe to call more than once.
void RegisterStandinDriver();

// A column of a scripted answer: a name and an Oracle type ("VARCHAR2",
// "NUMBER", "DATE", "CLOB", "VARCHAR2(30)", "NUMBER(10,2)", ...).
struct TStandinCol {
    QString Name;
    QString Type = QStringLiteral("VARCHAR2");
};

// What a handler answers. Values are given in natural forms (QString, int,
// double, QDateTime, QByteArray, or an invalid QVariant for NULL) and travel
// to the caller as the column's or bind's type asks.
struct TStandinAnswer {
    std::vector<TStandinCol> Columns;     // a query's select list; empty for other statements
    QList<QVariantList> Rows;             // a query's rows
    qint64 RowsProcessed = -1;            // other statements; -1: 0
    QVariantMap OutValues;                // output binds by name (without colon, any case)
    // Output binds that receive a ref cursor: name -> the cursor's rows.
    std::map<QString, std::shared_ptr<TStandinAnswer>> OutCursors;
    QStringList Output;                   // lines the call writes to the session's DBMS_OUTPUT
    int ErrorCode = 0;                    // non-zero: the call fails with "ORA-<code>: <ErrorText>"
    QString ErrorText;
    int WarningCode = 0;                  // non-zero: the call succeeds with "ORA-<code>: <WarningText>"
    QString WarningText;
    // Cursors the call returns implicitly (DBMS_SQL.RETURN_RESULT), in order.
    std::vector<std::shared_ptr<TStandinAnswer>> ImplicitResults;

    static TStandinAnswer Query(std::vector<TStandinCol> columns, QList<QVariantList> rows);
    static TStandinAnswer Done(qint64 rowsProcessed = 0, QVariantMap outValues = {});
    static TStandinAnswer Error(int code, const QString& text);
    static TStandinAnswer Warning(int code, const QString& text, qint64 rowsProcessed = 0);
};

// What a handler sees of the call it answers.
struct TStandinCall {
    int SessionId = 0;
    QString User;
    QString Text;
    const TOraBinds* Binds = nullptr;
    // The value of an input bind (name without colon, any case); invalid when absent or null.
    QVariant Bind(const QString& name) const;
    // Takes up to max lines of the session's DBMS_OUTPUT buffer, as
    // dbms_output.get_lines does (set for executed statements only).
    std::function<QStringList(int max)> GetOutputLines;
};

using TStandinHandlerFn = std::function<TStandinAnswer(const TStandinCall&)>;

// One logged call.
struct TStandinLogEntry {
    int SessionId = 0;
    QString User;
    QString Kind;        // "logon", "logoff", "execute", "describe", "fetch", "commit", "rollback",
                         // "ping", "break", "password", "demo" (the demo schema could not be made),
                         // "recovery" (rows of a transaction whose process died, put back at open)
    QString Text;        // the statement text (execute, describe, fetch), else empty
    QVariantMap Binds;   // input bind values by upper-case name (execute)
    QString Outcome;     // "OK" or the error message
    qint64 Rows = 0;     // rows processed (execute) or rows this fetch returned (fetch)
    bool HandledBy = false;   // a handler answered
    int Iterations = 1;  // the rows of values Binds hold: an array call's iterations, else 1
};

// A latch that holds the next matching call until the test releases it (or a
// break ends it with ORA-01013, or the session's call timeout with ORA-03156).
// A latch nobody releases within its limit fails the held call with an error
// that names the latch, so a test that forgot it fails instead of going on.
class TStandinLatch : public std::enable_shared_from_this<TStandinLatch> {
public:
    // Waits until a call is held; false after the timeout.
    bool WaitUntilBlocked(int timeoutMs = 5000);
    // Lets the held call (or the next one) go on.
    void Release();
    // A call is held (a latch that is not breakable holds through a break).
    bool IsBlocked() const;
    bool WasBroken() const;
    // The limit passed with nobody releasing the latch.
    bool TimedOut() const;
    // A latch that is not breakable holds its call through a break (a server deaf to the
    // cancel); the break still ends the call once the latch is released.
    void SetBreakable(bool value);
    // Where the latch holds: before an execute or describe, before a fetch round trip, or
    // once SQLite runs the statement, or before a SQL statement that PL/SQL runs.
    enum class TAt { Call, Fetch, Running, Embedded };

private:
    friend class TStandinServer;
    friend class TStandinSession;
    QRegularExpression Pattern;
    bool HasPattern = false;
    TAt At = TAt::Call;
    bool Breakable = true;
    int LimitMs = 10000;
    mutable std::mutex Lock;
    std::condition_variable Changed;
    bool Blocked = false;
    bool Released = false;
    bool Broken = false;
    bool Expired = false;
    int SessionId = 0;
};

// A session as v$session shows it.
struct TStandinSessionInfo {
    int Id = 0;
    QString User;
    QString Module;
    QString Action;
    QString ClientIdentifier;
    db::TCalendarValue LogonTime;
    // The text of the session's current (or last) statement and of the one before it.
    QString SqlText, PrevSqlText;
    // The statements it parsed, the latest first, as its cursor cache keeps them (v$open_cursor).
    QStringList Cursors;
    std::vector<size_t> CursorHashes;   // their StatementTextHash, in that order
    // Its open transaction (v$lock): the key, when it began (seconds since the epoch), the tables
    // it changed (physical names); the transaction whose row it waits for, and since when.
    QString TxnKey;
    qint64 TxnStart = 0;
    QStringList TxnTables;
    QString WaitsFor;
    qint64 WaitStart = 0;
    // SQL trace (event 10046) level: 0 off, 1, 4 (binds), 8 (waits) or 12 (both).
    int TraceLevel = 0;
};


class TStandinServer : public std::enable_shared_from_this<TStandinServer> {
public:
    // ---- reaching servers

    // Creates a named server reachable as "standin:NAME" (replacing one of the
    // same name) and registers the driver.
    static std::shared_ptr<TStandinServer> Create(const QString& name);
    // Removes a named server; sessions on it keep it until they end, new logons fail.
    static void Destroy(const QString& name);
    static std::shared_ptr<TStandinServer> Find(const QString& name);
    // The server of a connect string ("standin", "standin:NAME"); raises ORA-12154 when unknown.
    static std::shared_ptr<TStandinServer> ForConnectString(const QString& connectString);
    static bool IsStandinConnectString(const QString& connectString);

    // The file of the "standin" server; the program module sets it to the
    // settings folder at start. Default: $XDG_CONFIG_HOME/Kestrin/standin.db
    // (or ~/.config/Kestrin/standin.db).
    static void SetDefaultDatabaseFile(const QString& fileName);
    static QString DefaultDatabaseFile();
    // Closes the "standin" file server (its sessions keep it until they end).
    static void CloseFileServer();

    ~TStandinServer();

    QString Name() const { return FName; }
    QString DatabaseFile() const { return FFile; }
    // How every connection to the file syncs its commits: in WAL mode NORMAL syncs at checkpoints
    // only (a crash of the program loses nothing); a temporary server never syncs.
    const char* SynchronousPragma() const { return FTemporary ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL"; }

    // ---- logon

    // Defines an account: that user then needs this password (else ORA-01017).
    void AddAccount(const QString& user, const QString& password);
    void RemoveAccount(const QString& user);
    // Whether users without an account may log on with any password (default true).
    void SetAllowAnyLogon(bool allow);
    // Makes logons of a user (empty: of everyone) fail with an ORA error:
    // 1017, 1005, 28000, 28001, ... 0 removes it. 28002 (password in its grace
    // period) and 28011 (about to expire) let the logon succeed with that warning;
    // a change of the password removes 28001, 28002 and 28011.
    void SetLogonError(const QString& user, int code);
    // The password as kept: the text given on a named server, its salted hash on the file server.
    QString Password(const QString& user) const;
    // Sets a user's account as Password reads it (empty: no account); newPassword: as a change
    // of the password, which ends an expired one's logon errors.
    void SetStoredPassword(const QString& user, const QString& stored, bool newPassword);
    // A new password of a user as it is to be kept, the old one checked first with checkOld
    // (ORA-28008); nothing changes yet.
    QString NewPassword(const QString& user, const QString& oldPassword, const QString& newPassword, bool checkOld) const;

    void SetServerVersion(const QString& release);   // "19.0.0.0.0"
    QString ServerVersion() const;                   // the release
    QString Banner() const;                          // "Oracle Database 19c Enterprise Edition Release ..."
    int ServerVersionNumber() const;                 // 190000

    // Adds an edition (the child of the last one) that ALL_EDITIONS lists and ALTER SESSION SET
    // EDITION accepts; ORA$BASE is always there.
    void AddEdition(const QString& name);

    // ---- handlers (checked before SQLite; the one registered last wins)

    // A handler on "COMMIT" or "ROLLBACK" also answers the client's commit or rollback call; an
    // error it answers fails that call and rolls the transaction back.
    // Answers a statement whose text equals `text` (surrounding blanks ignored).
    int On(const QString& text, const TStandinAnswer& answer);
    int On(const QString& text, TStandinHandlerFn fn);
    // Answers statements that a regular expression matches anywhere in the text.
    int OnMatch(const QString& pattern, const TStandinAnswer& answer);
    int OnMatch(const QString& pattern, TStandinHandlerFn fn);
    void RemoveHandler(int id);
    void ClearHandlers();
    // How often a handler answered.
    int HandlerHits(int id) const;

    // ---- faults

    // Pings fail with this ORA code (3113 by default); 0 makes them succeed again.
    void SetPingFails(int code = 3113);
    // The next call (of the given session, 0: of any) fails with ORA-03113 or
    // ORA-03135 and its session is gone (ORA-03114) until it logs on again.
    void LoseConnectionOnNextCall(int code = 3113, int sessionId = 0);
    // The next execute (of a statement the pattern matches, when given) waits
    // until the latch is released or the session is broken; after limitMs
    // without either the held call fails (TimedOut).
    std::shared_ptr<TStandinLatch> BlockNextCall(const QString& pattern = QString(), int limitMs = 10000);
    // The same for the next execute, describe or fetch, held while SQLite runs its statement
    // (from SQLite's progress handler, so only a statement that runs long enough is held).
    std::shared_ptr<TStandinLatch> BlockNextCallWhileRunning(const QString& pattern = QString(), int limitMs = 10000);
    // The same for the next fetch round trip (of a statement the pattern matches, when given).
    std::shared_ptr<TStandinLatch> BlockNextFetch(const QString& pattern = QString(), int limitMs = 10000);
    // The same for the next query or DML statement that a PL/SQL call runs; the pattern is
    // matched against its words in upper case, one blank apart ("SELECT COUNT ( * ) FROM T").
    std::shared_ptr<TStandinLatch> BlockNextEmbeddedStatement(const QString& pattern = QString(), int limitMs = 10000);
    // CREATE of this program unit ("OWNER.NAME", or "NAME" in any schema)
    // succeeds with ORA-24344 and leaves the unit INVALID with these errors in
    // USER_ERRORS (one "line:position:text" entry each); no errors removes it.
    // They replace the errors the stand-in's compiler finds.
    void SetCompileErrors(const QString& unit, const QStringList& errors);
    QStringList CompileErrors(const QString& owner, const QString& name) const;
    // A number that changes each time a PL/SQL unit ("OWNER\nNAME\nTYPE") is compiled, so that
    // a session sees its package state is gone.
    qint64 UnitStamp(const QString& unit) const;
    void UnitCompiled(const QString& unit);
    // How long a session waits for another process's write lock on the file before ORA-00054.
    void SetLockTimeout(int ms);
    // The longest a session waits for another session's row (or for the writer) where Oracle
    // would wait for ever: ORA-30006 naming it. Default 10 minutes.
    void SetLockWaitLimit(int ms) { FRowLocks.WaitLimitMs = ms; }
    int LockWaitLimit() const { return FRowLocks.WaitLimitMs.load(); }
    // The writer and the rows open transactions hold (StandinLocks.cpp).
    TStandinLocks& RowLocks() { return FRowLocks; }
    // The server's own connection, which reads the rows as committed.
    sqlite3* OwnerDb() { return FOwner; }
    std::mutex& OwnerLock() { return FOwnerLock; }
    int LockTimeout() const { return FLockTimeoutMs; }
    // Connections ended sessions left, their schema already read: a logon takes one (nullptr when
    // none is kept) and configures it as a new one; a logoff hands its connection back, which is
    // kept emptied of the session's own state, or closed when it still holds any.
    ::sqlite3* TakeParkedConnection();
    void ParkConnection(::sqlite3* db);

    // The clock SYSDATE and SYSTIMESTAMP read (to the nanosecond); an invalid value returns to
    // the real clock.
    void SetClock(const db::TCalendarValue& now);
    db::TCalendarValue Now() const;

    // ---- the log (a ring: the oldest entries go once they hold more than LogCapacity rows of
    // values, an array call counting its iterations, any other call one; the latest entry always
    // stays; unbounded for named servers unless set, bounded for the "standin" file)

    // The capacity of the program's own server: a long run keeps its latest calls only.
    static constexpr int kProgramLogCapacity = 5000;

    QList<TStandinLogEntry> Log() const;
    void SetLogCapacity(int entries);   // 0: unbounded
    int LogCapacity() const;
    // The texts of the statements executed (kind "execute"), in order.
    QStringList Statements() const;
    void ClearLog();
    // LOB content reads (of any LOB, LONG or BFILE locator) since the server
    // began or the counter was cleared.
    // Stored units compiled at their use (after DDL made them stale), so that tests can show
    // which DDL keeps them.
    int UnitCompiles() const { return FUnitCompiles.load(); }
    void CountUnitCompile() { ++FUnitCompiles; }
    int LobReads() const { return FLobReads.load(); }
    void ClearLobReads() { FLobReads = 0; }
    void CountLobRead() { ++FLobReads; }
    // Cursors closed and temporary LOBs freed by their session because the last reference to
    // their statement or locator dropped (done under the session's call lock, so after the
    // call another thread runs).
    int FreedOnDrop() const { return FFreedOnDrop.load(); }
    void CountFreedOnDrop() { ++FFreedOnDrop; }
    int SessionCount() const;
    // ALTER SYSTEM KILL SESSION 'sid, serial#' run by session `by`: the session's transaction is
    // rolled back and its next call fails with ORA-00028. ORA-00027 for the caller's own session,
    // ORA-00030 for a pair no session has; a session in a call is broken and marked, and the
    // caller gets ORA-00031 unless it said IMMEDIATE.
    void KillSession(int by, int sid, qint64 serial, bool immediate);
    // The sessions logged on, as v$session lists them.
    std::vector<TStandinSessionInfo> Sessions() const;
    void SetSessionInfo(int sessionId, const TOraClientInfo& info);
    // A session was sent a statement: it becomes the session's current one (v$session) and
    // enters the statement cache as a parse puts it there.
    void NoteStatement(int sessionId, const QString& text);
    // A session's transaction began (its key) or ended (empty): what v$lock lists of it.
    void NoteTransaction(int sessionId, const QString& txnKey);
    // The session's transaction changed a row of a table for the first time.
    void NoteTransactionTable(int sessionId, const QString& physicalTable);
    // The session waits for the row of another transaction (its key), or no longer (empty).
    void NoteWait(int sessionId, const QString& holderKey);
    // DBMS_SYSTEM.SET_EV of event 10046 for session 'sid, serial#' (ORA-00030 when none has it);
    // ALTER SESSION SET SQL_TRACE sets the session's own.
    void SetTraceLevel(int sid, qint64 serial, int level);

    // ---- demo data

    // Creates the demo tables and view in a schema (done by itself on the first
    // logon to a freshly created "standin" file).
    void CreateDemoSchema(const QString& owner);

    // ---- used by the driver

    // Begins a session; raises the logon errors; a logon that succeeds with a
    // warning (ORA-28002) reports it in warning.
    std::shared_ptr<TStandinSession> Logon(const QString& user, const QString& password, const QString& proxyClient = QString(),
                                           TOraWarning* warning = nullptr);
    // Without checkOld (ALTER USER ... IDENTIFIED BY without REPLACE) the old password is not asked for;
    // without store the file server's file is left to the caller (a statement writes it in its transaction).
    void ChangePassword(const QString& user, const QString& oldPassword, const QString& newPassword, bool checkOld = true,
                        bool store = true);

    struct THandler {
        int Id = 0;
        QString Text;
        QRegularExpression Pattern;
        bool IsPattern = false;
        TStandinHandlerFn Fn;
        int Hits = 0;
    };
    // The handler for a statement text, if any (a hit counted unless only described).
    bool FindHandler(const QString& text, TStandinHandlerFn& fn, bool countHit = true);
    int ArmedLatches() const { return FArmedLatches.load(); }
    // The latch armed for a statement text (taken off the list), if any.
    std::shared_ptr<TStandinLatch> TakeLatch(const QString& text, int sessionId, TStandinLatch::TAt at = TStandinLatch::TAt::Call);
    // Consumes a pending connection loss meant for this session; 0 when none.
    int TakeConnectionLoss(int sessionId);
    int PingFailure() const;
    void AddLog(TStandinLogEntry entry);
    void SessionEnded(int sessionId);
    // The global temporary tables (physical names) each session is bound to: from its first row
    // until its transaction ends (ON COMMIT DELETE ROWS) or until a TRUNCATE or its end (PRESERVE
    // ROWS). DDL on a table in use is refused (StandinTemporaryTables.cpp).
    void BindTemporaryTable(const QString& physical, int sessionId);
    void UnbindTemporaryTable(const QString& physical, int sessionId);
    bool TemporaryTableInUse(const QString& physical) const;

    // Sequences (shared by the sessions, not transactional).
    // persist: whether to try writing the new high-water mark now (a session that holds the
    // writer could not: its commit writes it).
    qint64 SequenceValue(const QString& owner, const QString& name, bool next, int sessionId, bool persist = true);
    void ForgetSequence(const QString& owner, const QString& name);
    // ALTER SEQUENCE: the value the sequence hands out next (its cached one when it has been
    // used), as the dictionary's LAST_NUMBER must hold it before the altered row is written.
    QString SequenceNext(const QString& owner, const QString& name, const QString& stored);
    // The altered row is read again at the next NEXTVAL; each session's CURRVAL stays.
    void SequenceAltered(const QString& owner, const QString& name);

    // A counter for generated names ("SYS_C000123").
    int NextGeneratedNumber();
    // Raised after every DDL, so that sessions refresh what they cache of the dictionary. The
    // last changes keep the names each DDL made, changed or dropped (with what depends on them),
    // so that compiled PL/SQL that names none of them can be kept; changed: null when a DDL's
    // reach is not known by names.
    int SchemaGeneration() const { return FSchemaGeneration.load(); }
    void SchemaChanged(const QSet<QString>* changed = nullptr);
    // Raised after each DDL statement on a trigger or a user (whose triggers go with it), the
    // only ones that change which system triggers exist, are enabled or fire in which order.
    int TriggerGeneration() const { return FTriggerGeneration.load(); }
    void TriggersChanged() { ++FTriggerGeneration; }
    // Objects most databases never hold, looked for by every DDL statement: false while the
    // database has held none since it was opened (a session then skips the lookup; a DDL that
    // makes one says so before it commits).
    enum class TRareObject { TemporaryTable, MViewLog, PartitionedTable };
    bool MayHold(TRareObject kind) const { return FRareObjects.load() & (1u << unsigned(kind)); }
    void Holds(TRareObject kind) { FRareObjects.fetch_or(1u << unsigned(kind)); }
    // The names changed after generation `since` up to `upTo`; false when a change there is not
    // known by names or is no longer kept.
    bool SchemaChangedNames(int since, int upTo, QSet<QString>& names) const;
    // The PLAN_ID of the next EXPLAIN PLAN (Oracle takes it from a sequence of its own).
    qint64 NextPlanId() { return ++FPlanIds; }

    // Tables whose SQLite definition lags their dictionary rows: constraints added by ALTER TABLE
    // to an empty table whose rebuild is put off while the same session goes on adding to the
    // same table, so that a run of additions costs one rebuild (StandinPendingRebuilds.cpp). Each
    // is also a row of KS$PENDING_REBUILDS, committed with the ALTER, so a file opened after a
    // crash knows them. Changed only by the session holding the writer.
    // A table CREATE TABLE made in the dictionary only (Unmade) is pending the same way: SQLite's
    // table is made once, with the constraints added after it, when something first needs it.
    struct TPendingRebuild {
        int Session = 0;   // the session that may go on adding (0: none, as after a reopen)
        QString Owner, Table;
        bool Unmade = false;   // SQLite has no table yet (known to the session that made it)
    };
    using TTableKeys = std::vector<std::pair<QString, QString>>;   // (owner, table)
    bool RebuildsPending() const { return FRebuildsPending.load(std::memory_order_acquire); }
    void AddPendingRebuild(int session, const QString& owner, const QString& table, bool unmade = false);
    // The pending tables but those the session keeps.
    std::vector<TPendingRebuild> DueRebuilds(int session, const TTableKeys& keep) const;
    // The session's own pending tables.
    std::vector<TPendingRebuild> PendingOf(int session) const;
    // True when `session` has (owner, table) pending.
    bool PendsRebuild(int session, const QString& owner, const QString& table) const;
    // True when the table of that physical name is known only to the dictionary as yet.
    bool Unmade(const QString& physical) const;
    void RebuildsDone(const std::vector<TPendingRebuild>& done);
    // Another program (or server) on the same file may have left tables pending: they are known
    // from the file's rows, read under the write lock. A temporary server's file is its own.
    bool FileShared() const { return !FTemporary; }
    // Takes in the rows' tables not known yet; true when there was one.
    bool AdoptPendingRebuilds(const QList<QVariantList>& rows);

    // DBMS_DEBUG's meeting point of target and debugger sessions.
    plsql::TDebugHub& DebugHub() { return *FDebugHub; }
    // Session statistics and long operations (v$sesstat, v$session_longops; tests set them here).
    TStandinSessionStats& SessionStats() { return FSessionStats; }
    // DBMS_ALERT's alerts and DBMS_PIPE's pipes between the sessions (StandinMessaging.h).
    TStandinMessaging& Messaging() { return FMessaging; }
    // The workload repository: the statement cache and the snapshots (StandinWorkload.h).
    TStandinWorkload& Workload() { return FWorkload; }

    // Runs statements on the server's own connection (set-up, demo data).
    void ExecOwner(const QString& sql);
    // Writes the sequences' high-water marks when the database is free. A session that has just
    // committed passes its own connection: the server's own would read the whole schema again
    // after every DDL of another connection, which made a run of DDL quadratic.
    void PersistSequences(sqlite3* via = nullptr);

private:
    TStandinServer(QString name, QString file, bool temporary);
    void Open();
    void InitDictionary();
    void LoadAccounts();
    void StoreAccount(const QString& user, const QString& password);
    // A new password ends the account's expiry (KS$USERS.ACCOUNT_STATUS), when the database is free.
    void EndExpiry(const QString& user);

    QString FName;
    QString FFile;
    bool FTemporary = false;
    QString FTempDir;
    ::sqlite3* FOwner = nullptr;
    std::mutex FOwnerLock;
    std::mutex FParkedLock;
    std::vector<::sqlite3*> FParked;
    TStandinLocks FRowLocks;
    void RecoverUndo();
    bool FDemoPending = false;

    mutable std::mutex FLock;
    std::map<QString, QString> FAccounts;          // upper user -> password as kept (see Password)
    std::map<QString, int> FLogonErrors;           // upper user ("" everyone) -> code
    bool FAllowAnyLogon = true;
    QString FVersion = QStringLiteral("19.0.0.0.0");
    std::atomic<int> FLobReads{0};
    std::atomic<int> FFreedOnDrop{0};
    std::vector<THandler> FHandlers;
    int FNextHandlerId = 1;
    int FPingFails = 0;
    int FLossCode = 0;
    int FLossSession = 0;
    std::vector<std::shared_ptr<TStandinLatch>> FLatches;
    std::atomic<int> FArmedLatches{0};   // latches on FLatches, read without the lock
    std::shared_ptr<TStandinLatch> AddLatch(const QString& pattern, int limitMs, TStandinLatch::TAt at);
    int FLockTimeoutMs = 1000;
    db::TCalendarValue FClock;
    std::deque<TStandinLogEntry> FLog;
    void TrimLog();
    int FLogCapacity = 0;
    qint64 FLogRows = 0;   // the Iterations of the entries held
    std::map<int, TStandinSessionInfo> FSessionInfo;
    std::map<int, std::weak_ptr<TStandinSession>> FLive;   // the sessions logged on, for a kill
    mutable std::mutex FTemporaryLock;   // a leaf: taken inside SQLite's pre-update hook
    std::map<QString, std::set<int>> FTemporaryUsers;   // physical table -> sessions bound to it
    std::map<QString, QStringList> FCompileErrors;   // "OWNER.NAME" or "NAME"
    std::map<QString, qint64> FUnitStamps;
    qint64 FNextUnitStamp = 0;
    int FNextSessionId = 1;
    int FSessions = 0;
    struct TSequence {
        qint64 Last = 0;          // last value handed out
        bool Started = false;
        qint64 Increment = 1, Min = 1, Max = 0;
        bool Cycle = false;
        bool Stale = false;              // altered: the row is read again
        std::map<int, qint64> Current;   // session -> CURRVAL
    };
    std::map<QString, TSequence> FSequences;   // "OWNER.NAME"
    std::atomic<int> FSchemaGeneration{0};
    std::atomic<int> FTriggerGeneration{0};
    std::atomic<unsigned> FRareObjects{~0u};
    std::atomic<qint64> FPlanIds{0};
    mutable std::mutex FPendingLock;
    std::vector<TPendingRebuild> FPending;
    std::atomic<bool> FRebuildsPending{false};
    void LoadPendingRebuilds();
    std::shared_ptr<plsql::TDebugHub> FDebugHub;
    int FGenerated = 0;
    TStandinSessionStats FSessionStats;
    TStandinMessaging FMessaging;
    TStandinWorkload FWorkload;
    // The names of the last DDL (SchemaChanged) and the units compiled at their use.
    mutable std::mutex FSchemaLogLock;
    std::deque<std::pair<int, std::optional<QSet<QString>>>> FSchemaLog;   // generation, names (none: everything)
    std::atomic<int> FUnitCompiles{0};
};

} // namespace dac::standin
