#pragma once
// One session of the stand-in server: its own SQLite connection (so its own
// transaction), its schema, DBMS_OUTPUT buffer and NLS settings, and the
// execution of statements: handlers first, then the emulated PL/SQL calls,
// the dictionary-keeping DDL, and plain SQL rewritten for SQLite.

#include "platform/dac/OraCallLock.h"
#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSql.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dac::standin {

class TStandinSession;
namespace plsql {
class IHost;
class TEngine;
struct TUnit;
} // namespace plsql
namespace ddl {
struct TColumnDef;
struct TPartitioning;
struct TPartLayout;
struct TConstraintDef;
struct TCur;
} // namespace ddl

// Rows of an executed query, fetched a round trip at a time.
class TRowSource {
public:
    virtual ~TRowSource() = default;
    std::vector<TOraColumn> Columns;
    qint64 Fetched = 0;
    virtual int Fetch(int maxRows, std::vector<TOraRow>& rows) = 0;
    // The same, handing the values to sink (IOraStatement::FetchInto); the default hands the
    // rows Fetch gives as QVariants.
    virtual int FetchInto(int maxRows, IOraRowSink& sink);
    // The next row's cells, as PL/SQL holds values of their columns' types (PlsqlValueForColumn
    // of what Fetch gives), written over cell(0), cell(1), ...: a loop reading row after row into
    // one record. Its number of cells; -1, nothing written: no row.
    virtual int FetchOver(const std::function<QVariant&(size_t)>& cell);
    virtual bool Eof() const = 0;
    // Reads what is left into memory, so that the session may end its transaction.
    virtual void Drain() {}
    virtual void Close() = 0;
};

// The rows of a handler's answer, kept as the handler gave them (a shared copy of its list) and
// put into their columns' forms only as a fetch reaches them: an answer of many rows costs its
// execute nothing per row, and a fetch only the rows it returns.
class TAnswerRowSource : public TRowSource {
public:
    QList<QVariantList> Source;
    // One given row in the columns' forms.
    std::function<TOraRow(const QVariantList&)> Convert;
    // One given value of the column at an index in its column's form.
    std::function<QVariant(const QVariant&, size_t)> ConvertCell;
    qsizetype Next = 0;
    int Fetch(int maxRows, std::vector<TOraRow>& rows) override;
    // Hands each row's values as they are converted, without a row list between.
    int FetchInto(int maxRows, IOraRowSink& sink) override;
    bool Eof() const override { return Next >= Source.size(); }
    void Close() override { Source.clear(); Next = 0; }
};

// A LOB value: content held by the stand-in. Selected LOBs are read only (as
// a locator not selected FOR UPDATE); temporary LOBs can be written. LONG and
// LONG RAW values fetched as locators are read only too.
class TStandinLob : public IOraLob {
public:
    TStandinLob(TOraLobKind kind, std::weak_ptr<TStandinSession> session, bool writable, bool temporary = false);
    ~TStandinLob() override;
    int TypeCode() const override;
    TOraLobKind Kind() const override { return FKind; }
    qint64 Length() override;
    int ChunkSize() override;
    QString ReadText(qint64 offset, qint64 amount) override;
    void WriteText(qint64 offset, const QString& text) override;
    QByteArray ReadBytes(qint64 offset, qint64 amount) override;
    void WriteBytes(qint64 offset, const QByteArray& data) override;
    void Trim(qint64 newLength) override;
    void Open(bool readOnly) override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    bool IsTemporary() const override { return FTemporary; }
    void Free() override;

    QString Text;
    QByteArray Bytes;
    // BFILE: a file that does not exist fails to open (ORA-22288).
    bool FileExists = true;

private:
    void Check(bool write);
    TOraLobKind FKind;
    std::weak_ptr<TStandinSession> FSession;
    bool FWritable;
    bool FTemporary;
    bool FOpen = false;
    bool FFreed = false;
};

// The outcome of one execution.
struct TExecResult {
    int SqlCode = 0;
    qint64 RowsProcessed = 0;
    std::shared_ptr<TRowSource> Rows;   // queries
    bool Handled = false;
    TOraWarning Warning;                // success with information
    std::vector<std::shared_ptr<TRowSource>> ImplicitResults;
};

// Converts a scripted answer's column list to described columns.
TOraColumn ColumnOfType(const QString& name, const QString& oracleType);
// A value in the form the column's type travels in.
QVariant ValueForColumn(const QVariant& value, const TOraColumn& column, const std::weak_ptr<TStandinSession>& session);
// A value in that form as PL/SQL holds one of the column's type: a NUMBER column's text (as the
// client receives it) its number, any other value as it is.
QVariant PlsqlValueForColumn(QVariant value, const TOraColumn& column);

// A MERGE statement's parts, as its row-by-row run reads them.
struct TMergeParts {
    TToks Target;           // [owner.]name
    TToks TargetAlias;      // its alias, when it has one
    TToks Source;           // table or (query), with its alias
    TToks Cond;             // the ON condition, with its parentheses
    QStringList Branches;   // "UPDATE", "INSERT" in the order written
    TToks Sets;             // after SET: "col = expr, ..."
    TToks UpdateWhere;
    TToks InsertColumns;    // "(a, b)", or empty for all columns
    TToks Values;           // the VALUES list without its parentheses
    TToks InsertWhere;
};

// The session's current schema set to another while it lives, and put back however the scope
// ends: a view's query is read in its owner's names, whoever reads or compiles it.
class TSchemaAs {
public:
    TSchemaAs(QString& schema, const QString& as) : FSchema(schema), FSaved(schema) { FSchema = as; }
    ~TSchemaAs() { FSchema = FSaved; }
    TSchemaAs(const TSchemaAs&) = delete;
    TSchemaAs& operator=(const TSchemaAs&) = delete;

private:
    QString& FSchema;
    const QString FSaved;
};

class TStandinSession : public std::enable_shared_from_this<TStandinSession> {
public:
    TStandinSession(std::shared_ptr<TStandinServer> server, int id, QString user);
    ~TStandinSession();

    // Opens the SQLite connection; called once right after construction.
    void Open();

    int Id() const { return FId; }
    QString User() const { return FUser; }
    QString Schema() const { return FSchema; }
    TStandinServer& Server() { return *FServer; }
    std::shared_ptr<TStandinServer> ServerRef() { return FServer; }
    sqlite3* Db() { return FDb; }

    // ---- calls of the driver (each checks faults and writes the log)

    // Held by the driver for each call of a statement or the connection (not Break, not End):
    // what a statement or LOB dropped on another thread leaves is freed under it.
    TOraCallLock& CallLock() { return FCallLock; }

    TExecResult Execute(const QString& text, TOraBinds& binds);
    // Array DML as one call (StandinArrayDml.cpp): the statement runs for item i of every bind's
    // list, i from 0 to iterations - 1, under one check, one lock and one log entry. A failing
    // iteration is taken back alone; with collect it is added to errors and the rest run, else
    // its error ends the call (the iterations before it stay done). Returns the rows processed.
    qint64 ExecuteArray(const QString& text, const TOraBinds& binds, int iterations, bool collect, std::vector<TOraBatchError>& errors);
    std::vector<TOraColumn> Describe(const QString& text);
    QStringList BindNames(const QString& text);
    int Fetch(const QString& text, TRowSource& rows, int maxRows, std::vector<TOraRow>& out);
    int FetchInto(const QString& text, TRowSource& rows, int maxRows, IOraRowSink& sink);
    void Commit();
    void Rollback();
    bool InTransaction() const { return FInTxn; }
    void Ping();
    // Breaks the running call; with none running the next call ends with ORA-01013 as it starts.
    void Break();
    void Reset();       // also clears a pending break
    // The warning the last call succeeded with (the logon's until the first call).
    TOraWarning LastWarning() const { return FWarning; }
    void SetLogonWarning(const TOraWarning& warning) { FWarning = warning; }
    // Module, action and client identifier (v$session, SYS_CONTEXT('USERENV', ...)).
    void SetClientInfo(const TOraClientInfo& info);
    // The longest a call may be held (the test latch) before ORA-03156; 0: no limit.
    void SetCallTimeout(int milliseconds) { FCallTimeoutMs = milliseconds; }
    void End();            // rolls back and closes
    // Killed by another session: its transaction is rolled back now when no call of it runs
    // (true), else its call is broken (false); either way its next call fails with ORA-00028
    // and the later ones with ORA-03114, as a lost one.
    bool Kill();
    // LOGON and LOGOFF of the session's user: the system triggers of the event run (LOGON right
    // after the logon, whose failure ends the session; LOGOFF before End, whose failure is ignored).
    void FireLogon();
    void FireLogoff();
    bool IsDead() const { return FDeadCode != 0 || FEnded; }
    int ParseErrorOffset() const { return FParseErrorOffset; }

    // The raw call behind Execute, without log and faults (PL/SQL blocks run their statements through it).
    TExecResult Run(const QString& text, TOraBinds& binds);

    // Cursors that must be read into memory before the transaction ends.
    void Track(const std::shared_ptr<TRowSource>& rows);
    // As a call begins: DDL another session committed is seen by its statements (StandinSession.cpp).
    void SeeSchemaChanges();
    // Ends a call made under FCallMx: the probe reset, and the writer given up when another
    // session waits to write.
    struct TCallEnd {
        TStandinSession* S;
        ~TCallEnd();
    };

    // Work that commits on its own, as an autonomous transaction does: it runs on a connection of
    // its own, and this session's open transaction neither sees it first nor takes it back. The
    // writer is given up first so that it can write while this session's call waits for it. An
    // error rolls the work back and is raised.
    void Autonomous(const std::function<void(TStandinSession& other)>& work);

    // ---- DBMS_OUTPUT
    QStringList OutputLines() const;
    // Takes up to max buffered DBMS_OUTPUT lines, as dbms_output.get_lines does.
    QStringList TakeOutputLines(qint64 max);

private:
    friend class TSqliteRowSource;
    void CheckCall(const QString& kind, const QString& text);
    // Counts a call as running, or ends it with ORA-01013 when a break is pending.
    void EnterCall(const QString& kind, const QString& text);
    int RunFetch(const QString& text, const std::function<int()>& fetch);
    // Holds the call at a test latch until it is released, broken, or timed out.
    void HoldAt(TStandinLatch& latch, const QString& kind, const QString& text, const TOraBinds* binds);
    // Waits at a latch: 0 released, 1013 broken, 3156 the call timeout, -1 nobody released it in time.
    int WaitAtLatch(TStandinLatch& latch);
    // SQLite's progress handler: ends the running statement on a break, holds it at a test latch.
    static int Progress(void* self);
    // Compiles a unit as CREATE or ALTER ... COMPILE stored it: its errors (or the ones the server
    // was told it has) go to USER_ERRORS and the call succeeds with ORA-24344. Whether it has errors.
    bool RecordCompileErrors(const QString& owner, const QString& name, const QString& type, bool debug = false);
    // iterations: the rows of values binds hold (an array call's).
    void Log(const QString& kind, const QString& text, const TOraBinds* binds, const QString& outcome, qint64 rows, bool handled,
             int iterations = 1);
    // db: the connection the statement ran on (null: the session's).
    [[noreturn]] void RaiseSqlite(int rc, const QString& sql, TStmtKind kind, sqlite3* db = nullptr);
    // The PL/SQL engine's connection for expressions (plsql::IHost::ExpressionDb), opened as first asked.
    sqlite3* ExpressionDb();
    // What a connection of the session needs to evaluate its SQL: Oracle's quoting, LIKE and
    // limits, the functions, breaks.
    void ConfigureConnection(sqlite3* db);
    void Exec(const QString& sql);                                  // internal statements
    void DrainCursors();
    // Opens the transaction (if none) and takes the server's writer (StandinLocks.cpp).
    void BeginWrite(bool nowait = false);
    // ---- writing beside other sessions (StandinLocks.cpp, whose head tells the design)
    QString TxnKey() const;   // the transaction's name in KS$UNDO and the row locks; empty outside one
    static void RowChanging(void* self, sqlite3* db, int op, const char* dbName, const char* table, long long key1, long long key2);
    // Marks the statement (FConflict) when a row it wrote since `mark` of FChanged is held by another transaction.
    void NoteConflicts(size_t mark);
    // A unique key the statement's rows (FChanged from `mark`) now have that another transaction's
    // row had as committed and no longer has: Oracle's unique index keeps it for that transaction
    // (FConflict names it), and its rollback needs it back.
    void NoteKeyConflicts(size_t mark);
    bool TransactionAlive(const QString& txn);   // of this server, still open
    // Lock of the server's TStandinLocks held: waits for the writer or takes it from a session between calls.
    // keysOff: for DDL, which SQLite must run without its foreign keys (a rebuild drops a parent).
    void TakeWriter(std::unique_lock<std::mutex>& lock, bool keysOff, bool breakable = true);
    void GiveUpWriter(std::unique_lock<std::mutex>& lock);
    void GiveUpWriterIfWanted();   // as a call ends
    [[noreturn]] void WaitLimitReached();
    // Waits for a transaction to end: waitMs -1 up to the server's limit, 0 NOWAIT, else WAIT n.
    void WaitForTransaction(const QString& txn, int waitMs);
    QString UniqueHolder();   // another transaction holding rows of the table the failed statement wrote
    // For an INSERT ... VALUES, INSERT ... query or UPDATE that met a unique key: whether a row it
    // met is another transaction's (FKeyHolder) or committed; unknown for other forms.
    void FindKeyHolder(const TToks& toks, TOraBinds& binds);
    // Runs one DML statement under a savepoint, again after waiting when it met another transaction's row.
    TExecResult Locking(const std::function<TExecResult()>& body);
    // Locks the rows a SELECT ... FOR UPDATE reads, waiting for their holders; with SKIP LOCKED it
    // gives back a condition that leaves out the rows others hold (empty when none).
    TToks LockRowsForUpdate(const TToks& toks, TOraBinds& binds);
    // The ROWIDs of a query's first `columns` columns, read as the statement reads (committed rows).
    std::vector<std::vector<qint64>> QueryRowids(const TToks& query, TOraBinds& binds, int columns);
    // The other transaction holding a row an UPDATE or DELETE matches in its committed version.
    QString CommittedMatchHolder(const TToks& toks, TOraBinds& binds);
    void LockTable(const TToks& toks);
    void CheckTableFree(const QString& physical);   // ORA-00054 for DDL on a table with others' rows
    void CheckDdlTargetFree(const TToks& toks, const TStmtInfo& info);
    void ReleaseRows(const QString& mine);
    // callScoped: a PL/SQL call's own savepoint, gone when the call ends.
    void SetSavepoint(const QString& name, bool callScoped = false);
    void ReleaseSavepoint(const QString& name);
    void RollbackToSavepoint(const QString& name);
    // Savepoints between statements kept as SQLite's while the writer is kept (StandinLocks.cpp).
    void NoteKeptChange(sqlite3* db, int table, qint64 rid, bool existed);
    void RollbackToKept(qint64 part);
    void ForgetKept();
    void ResetProbe();
    void ProbeOthersRows();
    QString CommittedRows(const QString& physical, bool rowid);
    // A view over a table other transactions hold rows in: its query read as the statement reads
    // (committed rows, through nested views too); empty to read the view itself.
    QString CommittedView(const QString& physical);
    // Runs the handler of the client's commit or rollback call, if any; its error fails the call.
    void FailEndByHandler(const QString& text);
    // A handler's call on this session, and the error its answer gives.
    TStandinCall CallOf(const QString& text, TOraBinds& binds);
    static rtl::EOraError AnswerError(const TStandinAnswer& a);
    void EndTransaction(bool commit);
    void BeginDdl();
    // changed: the names the DDL made, changed or dropped (null: not known by names).
    void EndDdl(bool ok, const QSet<QString>* changed = nullptr);
    // What a DDL changes of the server beside SQLite (cached sequences, accounts): done at once, or once
    // the DDL has committed while an AFTER trigger of its event may still take it back.
    void OnDdlCommit(std::function<void()> work);
    // A DDL's change of a user's account (kept beside SQLite, TStandinServer::SetStoredPassword):
    // once the DDL commits, as other sessions' logons are to see it.
    void SetAccount(const QString& user, const QString& stored, bool newPassword);

    // What a statement reads: its tables, the rows other transactions hold read as committed.
    TNameResolver Resolver();
    // What a definition SQLite keeps names (a view's query, a default, a check, an index's
    // expression): its tables as they are, whoever holds rows in them now, so that each reader
    // sees through it what it sees of them. No rows are read, so other transactions' are not asked.
    TNameResolver DefinitionResolver();
    // The definitions' resolver that also notes in reads the physical name of every table or view resolved.
    TNameResolver RecordingResolver(QSet<QString>& reads);
    // The target of a synonym visible to owner (private first, then public); false when none.
    bool LookupSynonym(const QString& owner, const QString& name, QString& targetOwner, QString& targetName);
    QString ResolveTable(const QString& owner, const QString& name);
    bool ObjectExists(const QString& physical) const;
    // The data object number of a physical table; -1 for a view, -2 for no such object.
    qint64 DataObjectId(const QString& physical);
    qint64 ReadDataObjectId(const QString& physical);
    bool MetaExists(const QString& owner, const QString& name, const QString& type);
    QString ObjectType(const QString& owner, const QString& name);

    TExecResult RunHandler(const TStandinHandlerFn& fn, const QString& text, TOraBinds& binds, const TStmtInfo& info);
    TExecResult RunQuery(const TToks& toks, const TStmtInfo& info, TOraBinds& binds);
    TExecResult RunDml(const TToks& toks, const TStmtInfo& info, TOraBinds& binds);
    TExecResult RunMerge(const TToks& toks, TOraBinds& binds);
    // MERGE on a table whose triggers its branches fire, row by row (StandinMergeTriggers.cpp);
    // false when it fires none.
    bool RunMergeWithTriggers(const TMergeParts& merge, TOraBinds& binds, TExecResult& result);

    TExecResult RunInsertAll(const TToks& toks, TOraBinds& binds);   // StandinInsertAll.cpp
    // The iterations of ExecuteArray; a plain INSERT ... VALUES is prepared and checked once.
    qint64 RunArray(const QString& text, const TOraBinds& binds, int iterations, bool collect, std::vector<TOraBatchError>& errors);
    static bool IsInsertAllOrFirst(const TToks& toks);
    TExecResult RunDdl(const QString& text, const TToks& toks, const TStmtInfo& info);
    TExecResult RunPlSql(const QString& text, const std::shared_ptr<const TToks>& toks, const TStmtInfo& info, TOraBinds& binds);
    TExecResult RunAlterSession(const TToks& toks);
    // EXPLAIN PLAN (StandinExplain.cpp, whose head tells the plan's rows).
    TExecResult RunExplain(const TToks& toks, const TStmtInfo& info);
    // The session's own PLAN_TABLE, made as the connection opens.
    void CreatePlanTable();

    // INSERTs of literal values (LiteralInsertShape). The first statement of a shape runs as any
    // other and leaves its shape's translation and prepared statement here; a later one takes them
    // (marked busy while it runs: a trigger's statement that meets the same shape runs the long
    // way) and binds its literals. Kept per schema generation, outside DDL.
    struct TShapedInsert {
        QString Key;
        TTranslated Tr;
        sqlite3_stmt* St = nullptr;
        int Generation = -1;
        bool Busy = false;
        bool Dropped = false;   // left the cache while busy: finalized as it is put back
        // The statement's target and its checks (identity columns, materialized view, read-only
        // table, triggers, a view written through) passed once: within the generation they
        // answer the same for every statement of the shape.
        bool Checked = false;
        QString Target;
    };
    bool TakeShapedInsert(const TToks& toks, TLiteralShape& shape, std::shared_ptr<TShapedInsert>& taken);
    void PutBackShapedInsert(std::shared_ptr<TShapedInsert>& shaped);
    // Whether an INSERT has a shape the session keeps prepared (the first of its shape is kept
    // now): such a statement needs no preparing of its own to be checked, and runs from the shape.
    bool KeepsInsertShape(const TToks& toks);
    void BindLifted(sqlite3_stmt* st, const TLiteralShape& shape);
    // A number's text read by SQLite's CAST, which reads it as the parser reads the literal.
    double SqliteRealOfText(const QString& text);
    // Whether the loaded SQLite reads plain decimals as DecimalLiteralValue does (asked once a process).
    bool ReadsDecimalsAsSqlite();
    void ClearShapedInserts();

    // SQLite statements with Oracle binds.
    sqlite3_stmt* Prepare(const QString& sql, TStmtKind kind);
    // textBinds: the names that are the whole value stored into a text column (TTranslated::TextBinds).
    void BindAll(sqlite3_stmt* st, const QStringList& names, const TOraBinds& binds, const QStringList& textBinds = {});
    // Whether a bind holds a date or timestamp (its type or its value says so).
    static bool BindsDate(const TOraBind& b);
    // The bind a statement's name takes (":name" or "name", without regard to case); null: none.
    static const TOraBind* FindBind(const QString& name, const TOraBinds& binds);
    // Binds v as b's type at idx. text: a buffer a text value is put in, read in place by
    // SQLite until idx is bound again; null: SQLite takes a copy. dateAsText: a date or timestamp
    // is bound as its text by the session's format (it is stored into a text column).
    void BindValue(sqlite3_stmt* st, int idx, const TOraBind& b, const QVariant& v, QByteArray* text = nullptr, bool dateAsText = false);
    std::vector<TOraColumn> DescribeStatement(sqlite3_stmt* st);
    // The columns SQLite could not trace to a table column get the type the statement says, else the type the
    // table or view of that name records, else NUMBER, RAW or VARCHAR2 by the kind of value (never a date from a text).
    void RefineColumns(sqlite3_stmt* st, std::vector<TOraColumn>& columns, const TTranslated& tr);
    // Raises Oracle's error for an ORDER BY item that names a column of a type it cannot order.
    static void CheckOrderKeys(const std::vector<TOraColumn>& columns, const QStringList& keys);
    // The columns of a translated query, described from its first row (when it has one).
    std::vector<TOraColumn> DescribeQuery(const TTranslated& tr);
    const TOraColumn* MetaColumn(const QString& physicalTable, const QString& column);
    TSortColumn SortColumn(const QString& physical, const QString& column);

    // Internal statements with positional parameters ("?1", ...).
    void ExecP(const QString& sql, const QVariantList& params = {});
    QList<QVariantList> QueryP(const QString& sql, const QVariantList& params = {});
    // Prepared and bound; raises on failure. The statement is the session's own, kept for the next
    // call of the same text (SQLite prepares it again itself after a schema change): hand it back
    // with ReleaseP, never finalize it.
    sqlite3_stmt* PrepareP(const QString& sql, const QVariantList& params);
    void ReleaseP(const QString& sql, sqlite3_stmt* st);
    void ClearPreparedP();

    // DDL pieces (StandinDdl.cpp).
    void CreateTable(const QString& text, const TToks& toks);
    void CreateView(const QString& text, const TToks& toks);
    // Makes the SQLite view of a view from its recorded query (in its owner's schema) and
    // records what it reads; false, with the view INVALID and no SQLite view, when it does not compile.
    // translated, reads: the query as CREATE VIEW has just translated it in the owner's schema,
    // reading neither the view itself nor anything the statement changed since.
    bool CompileView(const QString& owner, const QString& name, bool raise = false, const TTranslated* translated = nullptr,
                     const QSet<QString>* reads = nullptr);
    // ALTER VIEW ... ADD | MODIFY CONSTRAINT | DROP: the view's declared keys (StandinViewConstraints.cpp).
    void AlterViewConstraint(const QString& owner, const QString& view, ddl::TCur& c);
    // DML through a view written to its table (StandinViewDml.cpp): false when the target is no
    // view, or one whose rows the stand-in does not trace to its table's.
    bool RunThroughView(const TToks& toks, const TStmtInfo& info, TOraBinds& binds, TExecResult& result);
    bool IsWrittenThroughView(const QString& physical);
    // Sets where the statement names the identifier of an ORA-00904 that has no place yet.
    void MarkInvalidIdentifier(const rtl::EOraError& e);
    void CreateIndex(const TToks& toks);
    // CREATE and ALTER SEQUENCE (StandinSequences.cpp).
    // The physical attributes and options after the columns of a CREATE TABLE ("TABLE") or
    // CREATE INDEX ("INDEX"), from token `from` to the end (StandinPhysical.cpp): read first,
    // refusing with ORA-03001 a form not run here, then kept for the dictionary views.
    // partitioning: where CREATE TABLE's PARTITION BY clause is read into (refused without it).
    QVariantMap ReadPhysical(const TToks& toks, int from, const QString& kind, bool temporary, ddl::TPartitioning* partitioning = nullptr);
    // Partitioned tables (StandinPartitions.cpp): the PARTITION BY clause at from, read (the index
    // after it returned); kept in the dictionary for a table just recorded; ALTER TABLE's partition
    // forms at c (false when c is at none of them); the check that maps every row to a partition
    // (empty for a table that is not partitioned); the dictionary rows of a dropped or renamed table.
    int ReadPartitioning(const TToks& toks, int from, ddl::TPartitioning& out);
    void RecordPartitioning(const QString& owner, const QString& table, ddl::TPartitioning& p);
    bool AlterPartitions(const QString& owner, const QString& table, const QString& text, const TToks& toks, ddl::TCur& c);
    ddl::TPartLayout PartitionLayout(const QString& owner, const QString& table);
    // The SQLite condition of the rows of a partition (and subpartition, when not negative).
    QString PartitionRows(const ddl::TPartLayout& layout, int partition, int subpartition);
    void InsertPartition(const QString& owner, const QString& table, const QString& partition, const QString& subpartition, int position,
                         const QString& high, const QVariantMap& physical);
    QString PartitionCheck(const QString& owner, const QString& table);
    // The statements that make or drop the trigger refusing an update that moves a row to another
    // partition while the table does not enable row movement (ORA-14402), as the table now is;
    // for a table just made (`fresh`) there is nothing to drop.
    QStringList RowMovementTriggerSql(const QString& owner, const QString& table, bool fresh = false);
    void DropPartitionMeta(const QString& owner, const QString& table);
    // External tables (StandinExternalTables.cpp): the ORGANIZATION EXTERNAL clause of a table just
    // recorded, kept (the index after it returned); whether a physical table is one; its rows in
    // the dictionary gone with it.
    int RecordExternal(const QString& owner, const QString& table, const QString& text, const TToks& toks, int from);
    // ALTER TABLE's external forms from token `from` (DEFAULT DIRECTORY, ACCESS PARAMETERS,
    // LOCATION, REJECT LIMIT, PROJECT COLUMN), applied to the kept definition; false when the
    // table is not external.
    bool AlterExternal(const QString& owner, const QString& table, const QString& text, const TToks& toks, int from);
    // ORA-06564 for a directory the server does not have.
    void KnownDirectory(const QString& name);
    // An external table's files in their order; a file without a directory is in `directory`.
    void WriteLocations(const QString& owner, const QString& table, const QList<std::pair<QString, QString>>& locations, const QString& directory);
    bool IsExternalTable(const QString& physical);
    void DropExternalMeta(const QString& owner, const QString& table);
    void RenamePartitionMeta(const QString& owner, const QString& table, const QString& to);
    void RecordPhysical(const QString& owner, const QString& name, const QString& kind, const QVariantMap& attributes);
    // ALTER TABLE's attribute, storage and option clauses from token `from` (ORA-14139 and
    // ORA-14140 for READ ONLY and READ WRITE when already so).
    void AlterPhysical(const QString& owner, const QString& table, const TToks& toks, int from);
    // The statements that make or drop the triggers refusing a read-only table's row changes, as
    // it now is; for a table just made (`fresh`) there is nothing to drop.
    QStringList ReadOnlyTriggerSql(const QString& owner, const QString& table, bool fresh = false);
    void CreateSequence(const TToks& toks);
    void AlterSequence(const TToks& toks);
    void CreateSynonym(const TToks& toks);
    void CreateUnit(const QString& text, const TToks& toks);
    // An object type's attributes and methods from its CREATE TYPE tokens after the name
    // (StandinTypeMembers.cpp).
    void RecordTypeMembers(const TToks& toks, int from, const QString& owner, const QString& name);
    // Marks INVALID what depends on the object a DDL statement made, changed or dropped.
    void InvalidateDependents(const TToks& toks, const TStmtInfo& info);
    // The names whose compiled users a DDL statement may change: its object's (and the names it
    // gives or refers to), with what depends on them; none when its reach is not known by names
    // (triggers, users, roles, system privileges, ...).
    std::optional<QSet<QString>> DdlChangedNames(const TToks& toks, const TStmtInfo& info, const TSystemEvent& event);
    // Triggers (StandinTriggers.cpp): kept with their table and status, never run.
    void RecordTrigger(ddl::TCur& c, const QString& owner, const QString& name, const QString& text, int nameAt);
    void RecordSystemTrigger(ddl::TCur& c, const QString& owner, const QString& name, const QString& text, int nameAt,
                             const QString& timing);
    // System triggers (StandinSystemTriggers.cpp): the enabled ones of the session's scope that an
    // event fires at a timing ("BEFORE" / "AFTER"), none on the object the DDL is about when that
    // is one of them; an invalid one is ORA-04098. Fire runs them for the event.
    std::vector<plsql::TUnit*> SystemTriggers(const QString& timing, const TSystemEvent& event);
    // One of them compiled, or ORA-04098.
    plsql::TUnit* SystemTrigger(const QString& owner, const QString& name);
    using TTriggerNames = std::vector<std::pair<QString, QString>>;   // owner, name
    void FireSystemTriggers(const std::vector<plsql::TUnit*>& triggers, const TSystemEvent& event);
    // The AFTER triggers of a DDL's event, run inside the DDL's own transaction before it commits,
    // so that their failure takes the DDL back with what they wrote; changed as EndDdl takes it.
    // names: the AFTER triggers of the event found before the DDL ran.
    void FireAfterDdl(const TSystemEvent& event, const QSet<QString>* changed, const TTriggerNames& names);
    // A DML statement of kind such a trigger runs: SQLite's foreign keys are off in the DDL's
    // transaction, so the rows it wrote are checked here as Oracle checks them, and the statement
    // is undone when they break a key (ORA-02291, ORA-02292). Elsewhere it just runs.
    qint64 KeysChecked(TStmtKind kind, const std::function<qint64()>& run);
    // The event a DDL statement is (CREATE, ALTER, ..., with its object); an empty Sysevent for none.
    TSystemEvent DdlEvent(const QString& text, const TToks& toks, const TStmtInfo& info);
    void SetTriggerStatus(const QString& owner, const QString& name, bool enable);
    void SetTableTriggersStatus(const QString& owner, const QString& table, bool enable);
    void DropTableTriggers(const QString& owner, const QString& table);
    // ORA-03001 for INSERT, UPDATE, DELETE or MERGE on a table or view that has an enabled trigger
    // of a kind the stand-in does not run for one of the events.
    void CheckNoEnabledTrigger(const TToks& toks);
    void CheckNoEnabledTrigger(const QString& owner, const QString& name, const QStringList& events);
    // DML that fires triggers, row by row (StandinTriggerRun.cpp); false when it fires none.
    bool RunWithTriggers(const TToks& toks, const TStmtInfo& info, TOraBinds& binds, TExecResult& result);
    // Row by row DML (triggers, MERGE): the rows its query gives, read whole before any changes,
    // and each form of a row's write prepared once for the statement and finalized with it.
    std::vector<std::vector<QVariant>> ReadAllRows(const TToks& query, TOraBinds& binds);
    // A row-by-row statement that failed changes nothing: back to its savepoint "KS$DML", or the
    // transaction it began (started) rolled back.
    void UndoRowByRowStatement(bool started);
    // A table counts as mutating (ORA-04091) while its row triggers run, until this goes.
    class TMutatingGuard {
    public:
        TMutatingGuard(QSet<QString>& set, const QString& name) : FSet(set), FName(name), FAdded(!set.contains(name))
        {
            set.insert(name);
        }
        ~TMutatingGuard()
        {
            if (FAdded) FSet.remove(FName);
        }
        TMutatingGuard(const TMutatingGuard&) = delete;
        TMutatingGuard& operator=(const TMutatingGuard&) = delete;

    private:
        QSet<QString>& FSet;
        QString FName;
        bool FAdded;
    };
    class TRowWrites {
    public:
        TRowWrites(TStandinSession* session, TStmtKind kind) : FSession(session), FKind(kind) {}
        ~TRowWrites();
        TRowWrites(const TRowWrites&) = delete;
        TRowWrites& operator=(const TRowWrites&) = delete;
        void Write(const QString& sql, const std::vector<QVariant>& params);

    private:
        TStandinSession* FSession;
        TStmtKind FKind;
        QHash<QString, sqlite3_stmt*> FPrepared;
    };
    // The physical table INSERT INTO / UPDATE / DELETE [FROM] writes; empty for other statements.
    QString DmlTarget(const TToks& toks);
    // Whether a physical table has an enabled trigger (asked once per schema generation).
    bool TableHasTriggers(const QString& physical);
    // ORA-04091 for SQL of a row trigger that names the table its statement is changing.
    void CheckNotMutating(const TToks& toks);
    // ORA-00942 marked at the name that starts at token `at`, as Oracle marks it.
    [[noreturn]] void NoSuchTable(const TToks& toks, int at);
    void CreateUser(const TToks& toks);
    void AlterUser(const TToks& toks);
    void ForgetPassword(const QString& user);
    void StoreAccount(const QString& user, const QString& stored);
    // Roles, their grants, database links and directories (StandinDdlAccess.cpp).
    void CreateRole(const TToks& toks);
    // ALTER ROLE name {NOT IDENTIFIED | IDENTIFIED BY password | IDENTIFIED EXTERNALLY}.
    void AlterRole(const TToks& toks);
    void CreateDbLink(const TToks& toks);
    void CreateDirectory(const TToks& toks);
    // CREATE [OR REPLACE] LIBRARY name {IS | AS} 'file' (the agent clause is refused).
    void CreateLibrary(const TToks& toks);
    // GRANT / REVOKE of roles and system privileges; false for object privileges (ON object).
    bool GrantRoles(const TToks& toks, bool revoke);
    // The grantees after TO (FROM for a revoke), each an existing user or role, or PUBLIC.
    QStringList ReadGrantees(ddl::TCur& c, bool revoke);
    // GRANT and REVOKE of object privileges (ON object); false for system privileges.
    bool GrantObjectPrivileges(const TToks& toks, bool revoke);
    // DROP ROLE, DATABASE LINK, DIRECTORY; false for other kinds.
    bool DropAccessObject(const TToks& toks);
    // Materialized views (StandinMViews.cpp): CREATE, DROP (false for other drops; DROP TABLE of
    // one's container is ORA-12083), and ORA-01732 for DML on one.
    void CreateMaterializedView(const QString& text, const TToks& toks);
    bool DropMaterializedView(const TToks& toks);
    void CheckNotMaterializedView(const TToks& toks);
    // Materialized view logs: CREATE (kept in the dictionary only: nothing is logged), DROP, the
    // logs of a dropped master, and whether a name is a log's table (which no statement reads).
    void CreateMaterializedViewLog(const TToks& toks);
    void DropMaterializedViewLog(const TToks& toks);
    void DropMViewLogsOf(const QString& owner, const QString& master);
    bool IsMViewLogTable(const QString& owner, const QString& name);
    // ORA-12081 for DML on a read-only table, rows or none; ORA-42399 on a view WITH READ ONLY (StandinPhysical.cpp).
    void CheckNotReadOnlyTable(const TToks& toks);
    // Dimensions (StandinDimensions.cpp): CREATE, and DROP (false for other drops).
    void CreateDimension(const QString& text, const TToks& toks);
    bool DropDimension(const TToks& toks);
    void DropObject(const TToks& toks);
    void AlterTable(const QString& text, const TToks& toks);
    void AlterOther(const TToks& toks);
    void RenameObject(const TToks& toks);
    // ANALYZE, ALTER INDEX ... REBUILD and TRUNCATE (StandinStatistics.cpp).
    void TruncateTable(const TToks& toks);
    void Analyze(const TToks& toks);
    void RebuildIndex(const QString& owner, const QString& name, ddl::TCur& c);
    void RenameIndex(const QString& owner, const QString& name, const QString& to);
    void GatherIndexStatistics(const QString& owner, const QString& index);
    void StoreStatistics(const QString& owner, const QString& name, const QString& type, qint64 rows);
    // Forgets the statistics of one object (ANALYZE ... DELETE STATISTICS).
    void DeleteStatistics(const QString& owner, const QString& name, const QString& type);
    void CommentOn(const TToks& toks);
    void AddObject(const QString& owner, const QString& name, const QString& type, const QString& status = QStringLiteral("VALID"), bool temporary = false);
    void TouchObject(const QString& owner, const QString& name, const QString& type);
    void RecordViewColumns(const QString& owner, const QString& name, const QStringList& itemTypes = {});
    void RecordColumns(const QString& owner, const QString& name, const std::vector<TOraColumn>& columns);
    void DropTableMeta(const QString& owner, const QString& name);
    // The constraint of a type ("PU": either) on exactly these columns; withIndexes: else a unique index on them.
    QString ConstraintName(const QString& owner, const QString& table, const QStringList& columns, const QString& type, bool withIndexes = true);
    QStringList ConstraintColumns(const QString& owner, const QString& name);
    QString ConstraintCondition(const QString& owner, const QString& name);
    // Tables and their constraints (StandinTables.cpp, StandinConstraints.cpp).
    void RecordColumn(const QString& owner, const QString& table, ddl::TColumnDef& column, int id);
    // Both true when the table's SQLite definition (CreateTableSql) comes out as before: a key
    // SQLite holds the index of, whose columns were NOT NULL already, or a disabled constraint.
    bool RecordConstraint(const QString& owner, const QString& table, ddl::TConstraintDef& def, bool newTable);
    // usingIndex: an existing index named by USING INDEX; newIndex: the name USING INDEX (CREATE INDEX ...) gives a new one.
    bool EnforceKey(const QString& owner, const QString& table, const QString& name, const QString& type, const QStringList& columns,
                    const QString& usingIndex, bool newTable, const QString& newIndex = QString());
    QString UniqueIndexOn(const QString& owner, const QString& table, const QStringList& columns);
    void DropKeyIndex(const QString& owner, const QString& index);
    void CheckForeignKeys(const QString& owner, const QString& table, const std::vector<ddl::TConstraintDef>& added);
    void SetConstraintState(const QString& owner, const QString& table, const QString& name, bool enable, bool validate, bool cascade);
    void RenameConstraint(const QString& owner, const QString& table, const QString& from, const QString& to);
    // The statements of the triggers that give identity and DEFAULT ON NULL columns, rounded
    // columns, read-only and partitioned tables their behaviour. They are all made from the
    // dictionary before any of them runs: a dictionary query after a change of SQLite's schema
    // is prepared again.
    QStringList TableTriggerSql(const QString& owner, const QString& table);
    // Where a trigger of TableTriggerSql's comes in its order, by its name after the table's.
    static int TableTriggerRank(const QString& suffix);
    // columns: the table's columns as TableTriggerSql reads them once, in the order of their names.
    QStringList RoundingTriggerSql(const QString& owner, const QString& table, const QList<QVariantList>& columns,
                                   QList<QPair<QString, QString>>& inserted);
    // ORA-32795 for an INSERT that gives a GENERATED ALWAYS identity column a value.
    void CheckIdentityInsert(const TToks& toks);
    // ALTER TABLE ... MODIFY column GENERATED ... AS IDENTITY [(options)], c at GENERATED; true when
    // the table must be rebuilt (the generation changed).
    bool ModifyIdentity(const QString& owner, const QString& table, const QString& column, ddl::TCur& c);
    // Makes the SQLite table again from the dictionary (SQLite alters little in place). With
    // constraintsOnly (only its constraints changed, never its columns or attributes) a table
    // whose definition comes out the same is left as it is: a key added with a unique index of
    // its own changes nothing else.
    void Rebuild(const QString& owner, const QString& table, bool constraintsOnly = false);
    // A run of constraints added to an empty table made in one rebuild (StandinPendingRebuilds.cpp,
    // whose head tells the rules). PutOffRebuild: instead of Rebuild(owner, table, true) at the end of
    // an ALTER TABLE ... ADD; false when the table must be made again now.
    bool PutOffRebuild(const QString& owner, const QString& table);
    // The table the statement before kept pending, put back as a statement ends (statements nest).
    // It also counts how deep statements nest (a table is made later only by a statement of the
    // client's own, not one run inside another).
    struct TRebuildKeep {
        explicit TRebuildKeep(TStandinSession* s) : S(s), Keep(std::move(s->FKeep)) { s->FKeep.clear(); ++s->FRunDepth; }
        TRebuildKeep(const TRebuildKeep&) = delete;
        TRebuildKeep& operator=(const TRebuildKeep&) = delete;
        ~TRebuildKeep();
        TStandinSession* S;
        TStandinServer::TTableKeys Keep;
    };
    // Before a statement (a TRebuildKeep made first): notes what it keeps pending and brings the
    // other pending tables up to date.
    void CatchUpBefore(const TToks& toks, const TStmtInfo& info);
    // Brings every pending table but the kept ones up to date; a table made later by another
    // session's running DDL is waited for.
    void CatchUpDue();
    // With the writer free (locks.Lock held by lock): makes the pending tables but the kept ones
    // again, in a transaction of their own; false when none was due.
    bool CatchUpRebuilds(std::unique_lock<std::mutex>& lock);
    // CREATE TABLE of a plain table by the client's own statement: true when its SQLite table is
    // left to be made once its constraints settle (the dictionary rows are written).
    bool MakeTableLater(const QString& owner, const QString& table);
    // keysApart: every enabled key is left out, its index made beside the table (KeyIndexSql).
    QString CreateTableSql(const QString& owner, const QString& table, const QString& physical, bool keysApart = false);
    // The unique index that enforces a key added to a table SQLite holds.
    static QString KeyIndexSql(const QString& owner, const QString& index, const QString& table, const QStringList& columns);
    // Tables whose foreign keys refer to a table (other than itself).
    QStringList ReferencingTables(const QString& owner, const QString& table);

    // Global temporary tables (StandinTemporaryTables.cpp, whose head tells how their rows are kept).
    // Makes the connection's copies agree with the file's definitions, once per schema generation.
    void SyncTemporaryTables();
    // From the pre-update hook: a row of a copy changes (op: SQLITE_INSERT, ...).
    void NoteTemporaryChange(sqlite3* db, int op, const char* table, qint64 key1, qint64 key2);
    // The transaction ends: its changes are taken back (rollback), ON COMMIT DELETE ROWS tables emptied.
    void EndTemporaryTransaction(bool commit);
    // Puts the copies' rows back as they were when FTempUndo had `mark` entries.
    void RollbackTemporaryTo(size_t mark);
    // Before DDL on a table: ORA-14452 / ORA-14450 for one in use, else the session's empty copy goes
    // so that the DDL meets the file's table (TRUNCATE empties the session's rows only).
    void PrepareTemporaryDdl(const QString& physical, TStmtKind kind);
    // Before any DDL: the copies of views go (DROP VIEW and CREATE OR REPLACE must meet the file's).
    void DropTemporaryViews();

    // PL/SQL pieces.
    friend class TPlsqlHost;
    plsql::TEngine& Plsql();
    void SetOut(TOraBinds& binds, const QString& name, const QVariant& value);

    std::shared_ptr<TStandinServer> FServer;
    int FId;
    QString FUser;
    QString FSchema;
    sqlite3* FDb = nullptr;
    sqlite3* FExpressionDb = nullptr;
    TFunctionContext FFn;
    bool FInTxn = false;
    // Writing beside other sessions (StandinLocks.cpp).
    bool FWriter = false;          // the server's writer: this connection's SQLite write transaction is open
    std::chrono::steady_clock::time_point FWriterSince;   // when it took the writer
    quint64 FWriterTurn = 0;       // counts the times it took the writer
    quint64 FProbedTurn = 0;       // the turn whose writer FDirty was last read under (0: none)
    bool FHasUndo = false;         // rows of the transaction are in the file, their images in KS$UNDO
    qint64 FEpoch = 0;             // times the transaction gave the writer up
    std::vector<std::pair<int, qint64>> FChanged;   // rows written since the writer was taken (table index, rowid)
    // The sequence values a statement drew ("OWNER.NAME" -> in order, and how many this run took
    // again) while it may run again (after a wait, or to find a key's holder): a later run takes
    // the same values rather than drawing new ones.
    struct TStatementDraws {
        std::vector<qint64> Values;
        size_t Used = 0;
    };
    std::map<QString, TStatementDraws> FStatementDraws;
    bool FKeepDraws = false;
    // The statement's next run (or its next INTO clause, drawing once per row of its query) takes
    // the values drawn so far again, in order.
    void DrawSequencesAgain()
    {
        for (auto& entry : FStatementDraws) entry.second.Used = 0;
        FFn.RowDraws.clear();
    }
    QStringList FChangedTables;
    // Which of FChangedTables the open transaction changed (v$lock's table locks).
    std::vector<bool> FTxnTableSeen;
    QByteArray FLastTableName;
    int FLastTableIndex = -1;
    QString FTxnKey;
    QString FConflict;             // the transaction holding a row the running statement wrote
    QString FWaitingFor;
    QString FLastTarget;           // the table the last DML wrote
    int FLockDepth = 0;
    bool FTrackOff = false;        // DDL and put-back images are not row changes
    std::mutex FCallMx;            // held through an Execute: the writer is taken from a session only between calls
    // name -> epoch and 0; or -1 (SQLite's only, inside a statement or call) and FChanged's mark;
    // or -2 (kept: SQLite's until the writer is given up) and its part of the SQLite transaction.
    std::map<QString, std::pair<qint64, size_t>> FSavepoints;
    // The parts of the SQLite transaction that kept savepoints divide: each part's first index
    // in FChanged and its number (0, before the first, has none); the rows written since the
    // first kept savepoint with the first and the last part that wrote them; and the image each
    // row had as a part began, for a row written again in a later part (what ROLLBACK TO puts
    // back once the writer is given up).
    struct TKeptImage {
        qint64 Part;
        int Table;
        qint64 Rid;
        bool Exists;
        QByteArray Image;
    };
    struct TRowKeyHash {
        size_t operator()(const std::pair<int, qint64>& k) const noexcept
        {
            return std::hash<qint64>()(k.second) ^ (size_t(k.first) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::vector<std::pair<size_t, qint64>> FKeptParts;
    qint64 FKeptCount = 0;
    std::unordered_map<std::pair<int, qint64>, std::pair<qint64, qint64>, TRowKeyHash> FKeptRows;
    std::vector<TKeptImage> FKeptImages;
    sqlite3_stmt* FProbe = nullptr;
    QSet<QString> FDirty;          // tables with other transactions' rows, in the snapshot of the coming statement
    QString FTxnId;
    int FTxnCounter = 0;
    int FDeadCode = 0;
    bool FEnded = false;
    std::atomic<bool> FKilled{false};
    std::atomic<int> FRunning{0};
    std::atomic<bool> FBreak{false};
    std::atomic<bool> FBreakPending{false};
    std::atomic<int> FCallTimeoutMs{0};
    std::chrono::steady_clock::time_point FCallStart;   // of the running call (the interpreter's timeout)
    qint64 FCallCpuStart = -1;   // the thread's CPU time as the running call began (its statistic)
    bool FCallOnSteadyClock = false;   // the running call's statistic is its time since FCallStart
    TOraWarning FWarning;     // of the call running
    std::shared_ptr<TStandinLatch> FHeld;
    std::shared_ptr<TStandinLatch> FRunLatch;   // to hold the running call at (its own thread only)
    std::mutex FHeldLock;
    std::mutex FDbLock;   // Break (any thread) against End
    int FParseErrorOffset = 0;
    QStringList FUniqueColumns;   // of the last ORA-00001
    enum class TKeyMet { Unknown, Committed, Held } FKeyMet = TKeyMet::Unknown;
    QString FKeyHolder;
    bool FPlsqlDebug = false;   // ALTER SESSION SET PLSQL_DEBUG: units compiled now get debug information
    // Tables this DDL statement rebuilt (owner, name): their foreign keys and their children's are
    // checked as it ends.
    QList<std::pair<QString, QString>> FCheckKeys;
    // The connection's foreign keys are off: DDL turned them off, and the next writer that is not
    // DDL turns them on (see TakeWriter).
    bool FKeysOff = false;
    TStandinServer::TTableKeys FKeep;   // the pending tables this statement leaves pending (CatchUpBefore)
    int FRunDepth = 0;   // statements running, the client's and those inside it (TRebuildKeep)
    // Tables this CREATE TABLE made in the dictionary only: pending once it commits (EndDdl).
    TStandinServer::TTableKeys FMadeLater;
    // The table made later that the running ALTER TABLE adds constraints to (physical name).
    QString FAddingToUnmade;
    // The last ALTER TABLE changed only an identity's generator, which nothing that reads the
    // table sees: what depends on it stays as it is.
    bool FDependentsKept = false;
    // The running DDL fires AFTER triggers before it commits: their failure takes it back.
    bool FDdlTakeBack = false;
    // Its AFTER triggers run inside it: they may not end its transaction nor give its writer up.
    bool FDdlTriggers = false;
    std::vector<std::function<void()>> FOnDdlCommit;
    QString FCurrentText;
    std::vector<std::weak_ptr<TRowSource>> FCursors;
    // PL/SQL (StandinPlSql.cpp): the engine and what it reaches of this session
    std::unique_ptr<plsql::IHost> FPlsqlHost;
    std::unique_ptr<plsql::TEngine> FPlsql;
    // The schema generation no later than the start of the connection's SQLite read snapshot.
    int FSnapshotGeneration = -1;
    // what this session caches of the dictionary
    int FMetaGeneration = -1;
    // Outside DDL, per schema generation: physical tables and views found to exist, and the
    // GENERATED ALWAYS identity columns of each table (read by every statement that names one).
    mutable QHash<QString, bool> FObjectExists;
    mutable int FObjectExistsGeneration = -1;
    mutable sqlite3_stmt* FObjectExistsSt[2] = {nullptr, nullptr};   // ObjectExists's statements (main's schema, temp's), kept
    // Inside DDL, while a stretch of the statement changes no schema (CREATE VIEW's translation
    // of its query): ObjectExists's answers in it, found or not. Null outside such a stretch.
    mutable QHash<QString, bool>* FExistsInDdl = nullptr;
    QHash<QString, qint64> FDataObjectIds;   // DataObjectId's answers of this schema generation
    int FDataObjectIdsGeneration = -1;
    QHash<QString, QStringList> FIdentityAlways;
    int FIdentityGeneration = -1;
    QHash<QString, TOraColumn> FMetaColumns;   // "PHYS\nCOL"
    QSet<QString> FMetaTables;                 // physical tables whose columns are cached
    QHash<QString, QStringList> FMetaOrder;    // their names, in column order
    QHash<QString, TSortColumn> FSortColumns;  // "PHYS\nCOL"
    int FTriggersGeneration = -1;               // when FAnyEnabledTrigger was read
    bool FAnyEnabledTrigger = false;
    QSet<QString> FMutating;                    // tables whose row triggers run
    QHash<QString, bool> FTableTriggers;        // TableHasTriggers, for FTriggersGeneration
    int FMViewsGeneration = -1;                 // when FMViews was read
    QSet<QString> FMViews;                      // physical containers of materialized views
    int FReadOnlyGeneration = -1;               // when FReadOnlyTables was read
    QSet<QString> FReadOnlyTables;              // physical names of read-only tables
    QSet<QString> FReadOnlyViews;               // physical names of views WITH READ ONLY
    int FViewsGeneration = -1;                  // when FViews was read
    QSet<QString> FViews;                       // physical names of views without column aliases
    int FExternalGeneration = -1;               // when FExternalTables was read
    QSet<QString> FExternalTables;              // physical names of external tables
    QHash<QString, std::shared_ptr<TShapedInsert>> FShapedInserts;   // by shape and current schema
    QString FLastShapeKey;   // the key of the INSERT shape met last (the next statement's is likely the same)
    QHash<QString, sqlite3_stmt*> FPreparedP;       // PrepareP's statements by their text
    // Global temporary tables: the generation FTempTables was read at; physical name -> whether the
    // rows last the session (PRESERVE ROWS); those this session is bound to; the images of the rows
    // the transaction changed in order, and where each savepoint began among them.
    struct TTempChange {
        QString Table;
        qint64 Rid = 0;
        bool Existed = false;
        QByteArray Image;
    };
    int FTempGeneration = -1;
    QHash<QString, bool> FTempTables;
    QSet<QString> FTempBound;
    std::vector<TTempChange> FTempUndo;
    std::map<QString, size_t> FTempSavepoints;
    // The system triggers' rows by timing, read outside a transaction while the server's trigger
    // generation is FSystemTriggersGeneration: every DDL statement looks them up before and after.
    QHash<QString, QList<QVariantList>> FSystemTriggerRows;
    int FSystemTriggersGeneration = -1;
    // The tokens of the statement run last: an array DML runs one text for every row.
    QString FLastRunText;
    std::shared_ptr<const TToks> FLastRunToks;
    sqlite3_stmt* FRealOfText = nullptr;            // a number's text read as SQLite reads the literal
    // Last, so that what is still queued is freed while the rest of the session is there.
    TOraCallLock FCallLock;
};

} // namespace dac::standin
