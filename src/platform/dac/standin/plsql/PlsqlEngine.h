#pragma once
// PL/SQL in the stand-in session: compiling stored units and anonymous blocks into trees
// (PlsqlCompiler), running them (PlsqlRun) with the built-in packages (PlsqlBuiltins). The
// session reaches all of it through TEngine alone, and the engine reaches the session through
// IHost: SQL statements, the transaction, the dictionary.
//
// (standin/plsql, reached only through `plsql::TEngine`, which reaches the session through
// `plsql::IHost`): one pass compiles a unit's tokens into a tree (PlsqlParse, PlsqlStatements:
// declarations and statements, nesting limited by `kMaxPlsqlNesting` and by the native stack left,
// a long unit compiled in steps a break ends; PlsqlNames, PlsqlCalls:
// names bound to frame or package slots, each expression a SQLite "SELECT expr" prepared at
// compile through TranslateExpression with a parameter per reference, PL/SQL functions as
// KS_PLCALL, calls bound to their overload by formal). CREATE and ALTER ... COMPILE [DEBUG]
// [SPECIFICATION | BODY] record the errors in KS$ERRORS at Oracle's line and position (a name
// error also marks its statement "ignored"; a form outside the subset is PLS-00999 naming it),
// status VALID / INVALID and ORA-24344; a test's `SetCompileErrors` replaces the compiler's. A
// block that does not compile is ORA-06550 at its first error (`ParseErrorOffset`), one using a
// form outside the subset ORA-03001. Each session compiles the units it uses once, and again
// after DDL changed a name the unit has or uses or what depends on it (the server keeps the names
// of its last DDL; a DDL not known by names, or one further back, compiles all again:
// PlsqlEngine), and an anonymous block sent again runs as it compiled the first time (kept by
// schema, date format and text, 64 at most, unless it is running); the interpreter (PlsqlRun,
// PlsqlValues, PlsqlInvoke) keeps values as SQLite keeps them (NUMBER exact: integers, short
// decimals, else the blob of its digits, as SQL keeps them; PlsqlArith: "**", PLS_INTEGER's 32-bit
// arithmetic with ORA-01426, SIMPLE_INTEGER's wrap, and expressions of 64-bit integers evaluated
// without SQLite), runs each call of the client on a deep stack of its own (PlsqlStack: recursion
// as deep as memory allows, ORA-06500 where the stack runs out; ORA-00036 only for SQL calling
// PL/SQL that runs SQL again), copies OUT parameters back only
// after a normal return, and on an unhandled error takes back the call's own changes (a savepoint)
// and adds the "ORA-06512: at" lines. Built-in packages are specifications compiled like any other
// with bodies in the engine (STANDARD's RAISE_APPLICATION_ERROR, DBMS_OUTPUT with whole lines,
// DBMS_TRANSACTION; PlsqlBuiltins: DBMS_PROFILER counting and timing each statement per unit and
// line into the user's PLSQL_PROFILER_ tables, DBMS_UTILITY.NAME_RESOLVE over the dictionary and
// synonyms). SQL calls stored functions through KS_PLCALL (StandinStoredCalls: the rewrite asks
// `TNameResolver::Function`). A compile records what the unit uses (KS$DEPENDENCIES:
// ALL_DEPENDENCIES, PUBLIC_DEPENDENCY), its arguments and subprograms (ALL_ARGUMENTS,
// ALL_PROCEDURES) and DEBUGINFO (ALL_PROBE_OBJECTS); DDL marks what depends on its object INVALID,
// and the next use compiles it again (VALID, or PLS-00905 to a caller, ORA-06575 to SQL, ORA-04098
// for a trigger). DML inside PL/SQL on a table without triggers is prepared once while its unit
// stays compiled. `target := f(...)` of a function with OUT or record/collection parameters runs as a call
// (an expression through SQLite passes scalars only).

#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinMessaging.h"
#include "platform/dac/standin/StandinSql.h"
#include "platform/dac/standin/plsql/PlsqlDebug.h"
#include "platform/dac/standin/plsql/PlsqlTree.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <tuple>

struct sqlite3;
struct sqlite3_stmt;

namespace dac::standin {
class TRowSource;
struct TFunctionContext;
} // namespace dac::standin

namespace dac::standin::plsql {

// What the engine needs of its session.
class IHost {
public:
    virtual ~IHost() = default;
    virtual sqlite3* Db() = 0;
    // A connection with the session's functions and no tables, for expressions that name none:
    // statements prepared on it stay prepared through DDL, which expires every statement of the
    // connection it runs on. Null: none to be had (Db serves).
    virtual sqlite3* ExpressionDb() = 0;
    virtual QString Schema() = 0;
    virtual TFunctionContext& Functions() = 0;
    virtual TNameResolver Resolver() = 0;
    // A query's rows, the binds by name.
    virtual std::shared_ptr<TRowSource> OpenQuery(const TToks& toks, TOraBinds& binds) = 0;
    // INSERT, UPDATE, DELETE or MERGE: the rows processed; RETURNING INTO fills its binds.
    virtual qint64 RunDml(const TToks& toks, TOraBinds& binds) = 0;
    // INSERT, UPDATE or DELETE prepared once (their binds' names and target table): null when it
    // must run the long way (triggers on its table, RETURNING, a subquery).
    virtual sqlite3_stmt* PrepareDml(const TToks& toks, QStringList& bindNames, QString& table) = 0;
    // An INSERT, UPDATE or DELETE the compiler prepared to check it: PrepareDml takes it for the
    // same SQL while the schema stays as it was, rather than preparing it again.
    virtual void KeepChecked(sqlite3_stmt* st) = 0;
    virtual qint64 RunPreparedDml(sqlite3_stmt* st, const QStringList& bindNames, TOraBinds& binds, const QString& table) = 0;
    // Whether an INSERT of one row of literals and binds has a shape the session keeps prepared
    // (the first of its shape is kept now): it needs no statement of its own to be checked, and
    // RunDml runs it from that shape, its literals bound as values.
    virtual bool KeepsInsertShape(const TToks& toks) = 0;
    // Any statement, as the client sends it (EXECUTE IMMEDIATE).
    virtual qint64 RunStatement(const QString& text, TOraBinds& binds, std::shared_ptr<TRowSource>* rows) = 0;
    virtual void EndTransaction(bool commit) = 0;
    // Work that commits on its own (an autonomous transaction): its statements go through run;
    // an error rolls it back and is raised.
    using TRunStatement = std::function<qint64(const QString& text, TOraBinds& binds)>;
    virtual void Autonomous(const std::function<void(const TRunStatement& run)>& work) = 0;
    virtual void Savepoint(const QString& name) = 0;
    virtual void RollbackTo(const QString& name) = 0;
    virtual bool InTransaction() = 0;
    virtual int TransactionNumber() = 0;
    // Dictionary rows.
    virtual QList<QVariantList> Query(const QString& sql, const QVariantList& params = {}) = 0;
    virtual void Exec(const QString& sql, const QVariantList& params = {}) = 0;
    // A break or the call timeout ends the running call: raises ORA-01013 / ORA-03156.
    virtual void CheckBreak() = 0;
    // A cursor value for an output bind.
    virtual TOraCursorRef CursorFor(std::shared_ptr<TRowSource> rows) = 0;
    // Values in the forms the client's binds carry.
    virtual void SetOut(TOraBinds& binds, const QString& name, const QVariant& value) = 0;
    // A bind's value in the form SQLite keeps it (numbers, texts, calendar texts, blobs).
    virtual QVariant NaturalOf(const TOraBind& bind) = 0;
    virtual qint64 NowStamp() = 0;
    // Changes with every DDL: compiled units that name what it changed are compiled again after it.
    virtual int Generation() = 0;
    // Changes each time the unit is compiled (package state lives as long as it stays).
    virtual qint64 UnitStamp(const QString& owner, const QString& name, const QString& type) = 0;
    // db: the connection the statement ran on (null: Db).
    [[noreturn]] virtual void RaiseSqlite(int rc, const QString& sql, sqlite3* db = nullptr) = 0;
    virtual QString NlsDateFormat() = 0;
    // DBMS_DEBUG: the server's targets, this session's number, and whether units compiled now get
    // debug information (PLSQL_DEBUG).
    virtual TDebugHub& DebugHub() = 0;
    virtual int SessionId() = 0;
    virtual bool PlsqlDebug() = 0;
    // DBMS_ALERT and DBMS_PIPE: the server's alerts and pipes.
    virtual TStandinMessaging& Messaging() = 0;
    // The names DDL changed after generation `since` up to `upTo` (and what depends on them);
    // false when that is not known by names.
    virtual bool ChangedSince(int since, int upTo, QSet<QString>& names) = 0;
    // A stored unit is being compiled at its use (counted for tests).
    virtual void CountCompile() = 0;
};

// An error raised in PL/SQL: its code and message, and the "ORA-06512: at" lines so far.
struct TPlError {
    int Code = 0;
    QString Message;                       // "ORA-20001: text"
    const TExceptionDecl* Exception = nullptr;   // user exceptions
    QStringList Stack;                     // "ORA-06512: at ..." lines
    bool DebugSeen = false;                // a debugged call stopped at it once
};

// Whether a unit's source (from its kind word on) is the wrap program's text.
bool IsWrappedSource(const QString& source);

// "[owner.]name" as the administration packages read a name: unquoted parts in upper case,
// quoted ones as written; the schema when no owner is given.
std::pair<QString, QString> SplitSchemaName(const QString& given, const QString& schema);

// A value bound to a SQLite parameter in the form the interpreter keeps it.
void BindNatural(sqlite3_stmt* st, int idx, const QVariant& v);

class TEngine {
public:
    explicit TEngine(IHost& host);
    ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // An anonymous block or CALL: runs it with the client's binds; raises EOraError.
    qint64 RunBlock(const QString& text, const std::shared_ptr<const TToks>& toks, TOraBinds& binds, bool isCall);
    // CREATE of a unit (the source from its kind word on): compiles it and records its errors;
    // true when it has errors. external: errors a test set for it (they replace the compiler's).
    bool CompileUnit(const QString& owner, const QString& name, const QString& type, bool debug, const QStringList& external);
    // The unit as compiled last in this session (compiled on first use); null when there is none
    // or it has errors.
    TUnit* Unit(const QString& owner, const QString& name, const QString& type);
    // Whether a name is a stored function the session can call from SQL.
    bool IsFunction(const QString& owner, const QString& name);
    void Forget(const QString& owner, const QString& name);
    // Whether the unit exists but does not compile (its callers: PLS-00905).
    bool IsInvalid(const QString& owner, const QString& name, const QString& type);
    // Whether the session's user may run a unit only its owner runs unless granted EXECUTE.
    bool MayExecute(const QString& owner, const QString& name);
    // Records the arguments and subprograms of the SYS packages DBMS_OUTPUT, DBMS_UTILITY and
    // DBMS_TRANSACTION in the dictionary (ALL_ARGUMENTS, ALL_PROCEDURES).
    void RecordBuiltinArguments();
    // The enabled triggers a table's event fires at a timing ("BEFORE" / "AFTER"), row or
    // statement level, in the order they were made; ORA-04098 for one that does not compile.
    std::vector<TUnit*> Triggers(const QString& tableOwner, const QString& table, const QString& event, const QString& timing, bool rowLevel,
                                 const QStringList& setColumns);
    // Runs a trigger (its WHEN first) for the statement or a row; :NEW changes go to newRow.
    void Fire(TUnit* trigger, const QString& event, std::vector<QVariant>* newRow, std::vector<QVariant>* oldRow, const QStringList& changed);

    // The schema generation for the prepared statements of a unit: the one it was compiled in
    // while it stays compiled (DDL since named nothing it names), else the current one.
    int StatementGeneration(const TUnit* unit);

    // Where the last block's compile error is (characters into its text); 0 for none.
    int ErrorOffset() const { return FErrorOffset; }

    // DBMS_OUTPUT
    QStringList OutputLines() const { return FOutLines; }
    QStringList TakeOutputLines(qint64 max);
    bool OutputEnabled() const { return FOutEnabled; }
    void AddOutputLine(const QString& line);

    // Used by the compiler and the interpreter.
    IHost& Host() { return FHost; }
    // Where expressions are prepared first: the host's ExpressionDb with the engine's own
    // functions, or Db when it has none.
    sqlite3* ExpressionDb();
    int RegisterExpr(TExpr* e);
    int RegisterSite(const std::shared_ptr<TCallSite>& s);
    // A call site for SQL calling a stored function (KS_PLCALL); -1 when the name is none.
    int SqlSite(const QStringList& name, int argc);
    sqlite3_stmt* Statement(const TExpr& e, bool& borrowed);
    void Release(sqlite3_stmt* st, bool borrowed);
    std::shared_ptr<TCallSite> Site(int id) { return id >= 0 && id < static_cast<int>(FSites.size()) ? FSites[size_t(id)].lock() : nullptr; }
    void SetRunning(class TRun* r, bool) { FRun = r; }
    std::atomic<int>& Depth() { return FDepth; }
    class TRun* Running() { return FRun; }
    void SetRunning(class TRun* r) { FRun = r; }
    // Package state of this session.
    std::vector<TValue>* PackageState(TUnit* package);
    bool SqlFunctionExists(const QString& name);
    // DBMS_PROFILER and DBMS_UTILITY (PlsqlBuiltins.cpp).
    TValue Builtin(const QString& package, const QString& name, std::vector<TValue>& args);
    TValue DbmsStats(const QString& name, std::vector<TValue>& args);
    // DBMS_METADATA and DBMS_ERRLOG (PlsqlMetadata.cpp).
    TValue DbmsMetadata(const QString& name, std::vector<TValue>& args);
    TValue DbmsErrlog(std::vector<TValue>& args);
    // A statement of a unit is about to run: the profiler counts it.
    void Line(const TUnit* unit, int line);
    bool Profiling() const { return FProfiler != nullptr; }
    // DBMS_DEBUG (PlsqlDebug.cpp, PlsqlDebugValues.cpp): the package's bodies; the interpreter's
    // hooks while a debugged call runs (a frame begins and ends, a statement is next, an error is
    // raised).
    TValue DbmsDebug(const TSubprogram& sp, std::vector<TValue>& args);
    TValue DbmsDebugValues(const TSubprogram& sp, std::vector<TValue>& args);
    // GET_VALUE's answer: its code, and the value's text in shown when the code is 0. The
    // arguments as the call passes them (frame ignored with a PROGRAM_INFO handle).
    int DebugGetValue(const QVariant& variable, const QVariant& frame, const TValue* handle, const TTypeRef& handleType,
                      const QVariant& format, struct TDebugShown& shown);
    // A variable of the stopped target (this engine): of frame# (0 the current one), or of the
    // package a PROGRAM_INFO handle names; DBMS_DEBUG's code when it is not there.
    // remember: the reads' own lookups, under the target's lock, keep what they found in the frames.
    int DebugLocate(TDebugRun& d, const QString& text, int frame, const TValue* handle, const TTypeRef& handleType, TPlace& p,
                    bool remember = false);
    TDebugRun* Debugged() const { return FDbg; }
    void DebugEnter(TFrame& f);
    void DebugLeave();
    void DebugLine(TFrame& f, int line);
    void DebugError(TFrame& f, TPlError& e);
    // DBMS_JOB (PlsqlJobs.cpp): the job queue's rows, kept and never run; the arguments in their
    // formal types.
    TValue DbmsJob(const QString& proc, std::vector<TValue>& args);
    // DBMS_AQADM (PlsqlQueues.cpp): queue tables and queues in the dictionary, the queue table as
    // a table of Oracle's columns; the arguments in their formal types.
    void DbmsAqadm(const QString& proc, std::vector<TValue>& args);
    // DBMS_SCHEDULER (PlsqlScheduler.cpp): chains, programs, jobs and job classes kept, never run;
    // the overload told apart by its formals' names, the arguments in their formal types.
    void DbmsScheduler(const QString& proc, const QStringList& formals, std::vector<TValue>& args);
    // Compiles an anonymous block without running it: ORA-06550 with its errors.
    void CompileBlockOnly(const QString& text);
    // DBMS_ALERT and DBMS_PIPE (PlsqlMessaging.cpp); the arguments in their formal types.
    TValue DbmsMessaging(const TSubprogram& sp, std::vector<TValue>& args);
    // Output of DBMS_OUTPUT's procedures.
    void DbmsOutput(const QString& proc, std::vector<TValue>& args, std::vector<TTypeRef>* types = nullptr);

private:
    std::shared_ptr<TUnit> Load(const QString& owner, const QString& name, const QString& type);
    // read: the source's tokens when the caller has them already.
    std::vector<TCompileError> CompileSource(TUnit& u, std::shared_ptr<const TToks> read = nullptr);
    void CheckGeneration();
    // Retires the compiled units, blocks and SQL call sites that name any of `names`, and in turn
    // those that name a retired unit.
    void RetireNaming(QSet<QString> names);
    void RecordErrors(const QString& owner, const QString& name, const QString& type, const std::vector<TCompileError>& errors);
    // Its dependencies, arguments and subprograms (PlsqlDictionary.cpp).
    void RecordUnit(const TUnit& u);

    IHost& FHost;
    sqlite3* FExpressionDb = nullptr;
    bool FExpressionDbAsked = false;
    std::vector<sqlite3_stmt*> FStatements;
    std::vector<TExpr*> FExprs;
    std::vector<std::weak_ptr<TCallSite>> FSites;
    std::map<QString, std::pair<std::shared_ptr<TCallSite>, int>> FSqlSites;   // by name and count
    std::map<QString, std::shared_ptr<TUnit>> FUnits;          // "OWNER\nNAME\nTYPE"
    std::vector<std::shared_ptr<TUnit>> FRetired;
    // Anonymous blocks by schema, date format and text: the text is held, not copied into a joined
    // key (a block loading rows is hundreds of kilobytes).
    std::map<std::tuple<QString, QString, QString>, std::shared_ptr<TUnit>> FBlocks;
    qint64 RunCompiled(const std::shared_ptr<TUnit>& u, TOraBinds& binds);
    // RunBlock and CompileUnit on the deep stack (PlsqlStack.h).
    qint64 RunBlockHere(const QString& text, const std::shared_ptr<const TToks>& toks, TOraBinds& binds, bool isCall);
    bool CompileUnitHere(const QString& owner, const QString& name, const QString& type, bool debug, const QStringList& external);
    std::vector<std::shared_ptr<TCallSite>> FRetiredSites;   // dropped while a call may still run them
    int FGeneration = -1;
    int FErrorOffset = 0;
    std::map<QString, std::pair<qint64, std::vector<TValue>>> FPackages;   // by OWNER.NAME
    QSet<QString> FSqlFunctions;
    std::atomic<int> FDepth{0};
    class TRun* FRun = nullptr;
    // DBMS_DEBUG: this session as a target (after INITIALIZE) and as a debugger (after ATTACH_SESSION)
    std::shared_ptr<TDebugTarget> FDebugTarget;
    std::shared_ptr<TDebugTarget> FAttached;
    TDebugRun* FDbg = nullptr;   // the debugged call running; null while none or while serving a request
    friend class TClientCallDebug;
    void DebugStop(TFrame* f, int line, int reason, int breakpoint);
    void DebugCallEnded();
    int DebugTimeout();
    // Runs fn on the stopped target's thread; false when it is not stopped or did not answer in time.
    bool DebugRequest(const TDebugRequest& fn);
    // A read of the stopped target's frames on the debugger's own thread, under the target's
    // lock, which keeps the target stopped: no hand-over per value. False when not stopped.
    bool DebugRead(TDebugReader fn);
    // DBMS_METADATA's session transform: statements end with their terminator.
    bool FMetaTerminator = false;
    // DBMS_PROFILER: the run being profiled
    std::unique_ptr<struct TProfiler> FProfiler;
    // DBMS_OUTPUT
    bool FOutEnabled = false;
    qint64 FOutLimit = 20000;
    qint64 FOutBytes = 0;
    QStringList FOutLines;
    QString FOutPartial;
    bool FOutReadSinceWrite = false;
    // DBMS_PIPE: the message being packed and the one received, read from FPipeInAt on.
    TPipeMessage FPipeOut;
    TPipeMessage FPipeIn;
    size_t FPipeInAt = 0;
};

} // namespace dac::standin::plsql
