#pragma once
// TOraSession: a connection to an Oracle server (or to the stand-in) through the driver of
// OraDriver.h, and the gate through which every call of the data-access components goes.
//
// Threads: a session serialises its calls: one call at a time, from whichever thread; a second
// thread waits for the first call to end. BreakExec is the exception: it reaches the running
// call from any thread, which then ends with "ORA-01013: user requested cancel of current
// operation". Different sessions run in parallel.
//
// Lost connections: when a call fails because the connection is gone (ORA-03113, ORA-03114,
// ORA-03135, ORA-00028, ORA-01012, ORA-12152, ...) and the option LocalFailover is on, the
// session asks OnConnectionLost how to go on: raise the error (rmRaise), reconnect and raise it
// (rmReconnect), or reconnect and run the call again (rmReconnectExecute). An open transaction
// is never retried: its changes are gone with the connection, so running the statement again on
// a new session would report success for work that was lost; the session then reconnects when
// asked and raises the error. A connection that stays lost fires AfterDisconnect on the
// session's own thread.
// Every connection is made as Connect makes it, with BeforeConnect and AfterConnect (the
// owner's after-connect work), on the session's own thread and with the call lock free: a call
// on another thread that lost the connection gives the lock up and waits for that thread to
// reconnect (a break of the call or a Disconnect ends the wait), and an implicit connect goes
// the same way. A call nested in another hold of the lock on its thread never reconnects.
//
// Generations: every connection the session makes gets a new generation number. A statement,
// cursor or LOB belongs to the generation it came from; used after a reconnect it fails with
// "must be run again" without reaching the server, and never counts as a lost connection
// (the current connection is healthy and keeps its transaction).
//
// Destruction is silent: a session destroyed while connected disconnects without firing
// BeforeDisconnect / AfterDisconnect and closes its datasets without their events, because
// the forms that handle them may already be gone.

#include "platform/dac/OraDriver.h"
#include "platform/dac/OraSQLMonitor.h"

#include <QList>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace dac {

class TOraDataSet;

enum TConnectMode { cmNormal, cmSysDBA, cmSysOper, cmSysASM, cmSysBackup, cmSysDG, cmSysKM };

enum TConnLostCause {
    clUnknown, clExecute, clOpen, clRefresh, clApply, clServiceQuery, clTransStart,
    clConnectionApply, clConnect
};

enum TRetryMode { rmRaise, rmReconnect, rmReconnectExecute };

class TOraSession : public QObject {
    Q_OBJECT
public:
    explicit TOraSession(QObject* owner = nullptr);
    ~TOraSession() override;

    // --- logon parameters (take effect at the next Connect)
    QString Username() const;
    void SetUsername(const QString& v);
    QString Password() const;
    void SetPassword(const QString& v);
    // A TNS alias, a connect descriptor, in direct mode "host:port:sn=NAME" or
    // "host:port:sid=NAME"; "standin" / "standin:NAME" for the stand-in server.
    QString Server() const;
    void SetServer(const QString& v);
    // The Oracle home whose client is used; empty: the default home.
    QString HomeName() const;
    void SetHomeName(const QString& v);
    // Direct mode: Server holds "host:port:sn=..." / "sid=...", turned into a connect string.
    bool Direct() const;
    void SetDirect(bool v);
    TConnectMode ConnectMode() const;
    void SetConnectMode(TConnectMode v);
    bool LoginPrompt() const { return false; }
    void SetLoginPrompt(bool) {}

    // --- options
    // Commit after each statement of a component whose own AutoCommit is also on. Default on.
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool v) { FAutoCommit = v; }
    // Whether opening a dataset on a disconnected session connects it. Default on.
    bool AllowImplicitConnect() const { return FAllowImplicitConnect; }
    void SetAllowImplicitConnect(bool v) { FAllowImplicitConnect = v; }
    // Whether a lost connection goes through OnConnectionLost. Default off.
    bool LocalFailover() const { return FLocalFailover; }
    void SetLocalFailover(bool v) { FLocalFailover = v; }
    // The session's NLS_DATE_FORMAT; applied at connect and at once when set while connected.
    // Empty: the server's default.
    QString DateFormat() const;
    void SetDateFormat(const QString& v);
    // Module, action and client identifier the server shows for the session (v$session);
    // applied at connect and with the next call when set while connected.
    QString Module() const;
    void SetModule(const QString& v);
    QString Action() const;
    void SetAction(const QString& v);
    QString ClientIdentifier() const;
    void SetClientIdentifier(const QString& v);
    // The longest a single call may take (milliseconds) before it ends with "ORA-03156: OCI call
    // timed out"; 0: no limit (default).
    int CallTimeout() const;
    void SetCallTimeout(int milliseconds);

    // --- connection
    void Connect();
    void Disconnect();
    // Takes over the connection of `source`, a session that logged on by itself, so that a
    // logon that fails never costs this session the connection it has: this session
    // disconnects as Disconnect does, then holds source's connection under source's logon
    // parameters (user, password, server, home, direct, mode), applies its own date format and
    // client identification, and runs AfterConnect as Connect does. `source` is left
    // disconnected without a logoff and without its events. Raises when `source` is not
    // connected; this session is then left as it was.
    void AdoptConnection(TOraSession& source);
    // The number of the current connection (0 before the first); see Generations above.
    quint64 Generation() const { return FGeneration.load(); }
    bool Connected() const { return FConnected.load(); }
    void SetConnected(bool v) { v ? Connect() : Disconnect(); }
    // Changes the password of the user (also for an expired account, where Connect fails with
    // ORA-28001) and connects with it; Password becomes the new one.
    void ChangePassword(const QString& newPassword);
    // A round trip to the server; raises EOraError when the connection is lost.
    void Ping();
    // The warning the last call succeeded with (ORA-28002 at logon in the grace period, ORA-24344
    // after CREATE of a unit with compilation errors, ...); none when the last call had none.
    TOraWarning LastWarning() const;
    // The warning the current connection's logon succeeded with (ORA-28002, ORA-28011 in the
    // password's grace period), kept while it is connected; none when it had none.
    TOraWarning LogonWarning() const;
    // The server release ("19.0.0.0.0") and banner; empty while disconnected.
    QString ServerVersion() const;
    QString ServerVersionFull() const;

    // --- transactions
    void Commit();
    void Rollback();
    bool InTransaction();
    // The same without waiting: nothing (no answer) while another thread's call holds the session.
    std::optional<bool> InTransactionIfIdle();

    // Ends the call running on the session, from any thread (ORA-01013 in the call); a break
    // that arrives while the session is held for a call that has not reached the server yet
    // ends that call as it starts, and one that finds no call running ends the next call of
    // every run under way (TRun). The session stays usable.
    void BreakExec();
    // Ends only the component's own call: the one running for it (ORA-01013 in that call), or
    // the one it is waiting to start while another call holds the session, or, between the
    // calls of a run of the component (TRun), its next call; these end with ORA-01013 without
    // reaching the server. Calls of other components sharing the session are left alone;
    // nothing is kept when the component has neither a call nor a run.
    void BreakExec(QObject* component);
    // Whether a call of the component waits for the session while another call holds it.
    bool CallWaiting(QObject* component) const;

    // Runs a statement without parameters; returns the rows processed.
    qint64 ExecSQL(const QString& sql);

    // The datasets bound to the session.
    QList<TOraDataSet*> DataSets() const;

    // --- events
    std::function<void(TOraSession* sender)> BeforeConnect;
    std::function<void(TOraSession* sender)> AfterConnect;
    std::function<void(TOraSession* sender)> BeforeDisconnect;
    std::function<void(TOraSession* sender)> AfterDisconnect;
    std::function<void(TOraSession* sender, QObject* component, TConnLostCause cause,
                       TRetryMode& retryMode)> OnConnectionLost;

    // "user@server" as the monitor shows it.
    QString DisplayName() const;

    // A run of a component: from construction to destruction its calls are one piece of work
    // (a query's open and fetches, a script's statements, a window worker's statement), so a
    // BreakExec of the component that comes between two of them, or before the first has taken
    // the session, is kept for its next call. Made on the thread that runs the calls; runs of
    // one component nest. A null session or component makes an empty run.
    class TRun {
    public:
        TRun(TOraSession* session, QObject* component);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;
    private:
        QPointer<TOraSession> FSession;
        QObject* FComponent;
    };

private:
    // The lock held and counted: the first hold of a thread notes the thread, the last one
    // resets a break the calls never met and frees what Release queued meanwhile.
    struct TDepth {
        explicit TDepth(TOraSession* session);
        ~TDepth();
        TOraSession* FSession;
    };

public:
    // ===== For the components of the layer =====

    // Holds the session for one call: waits for other calls to end, connects implicitly
    // (AllowImplicitConnect) or raises "ORA-03114: not connected to ORACLE".
    class TCallOwner;
    class TCallLock {
    public:
        // With an owner, waiting for the lock ends with ORA-01013 as soon as the owner's call
        // is withdrawn (BreakExec(component)). An implicit connect happens before the lock is taken, on the session's own thread
        // (component: whose break ends waiting for it).
        explicit TCallLock(TOraSession* session, bool connect = true, TCallOwner* owner = nullptr,
                           QObject* component = nullptr);
        ~TCallLock();
        TCallLock(const TCallLock&) = delete;
        TCallLock& operator=(const TCallLock&) = delete;
        IOraConnection* Connection() const;
        // Whether the calling thread held the session before this lock (an outer hold).
        bool Nested() const { return FNested; }
    private:
        TOraSession* FSession;
        TCallOwner* FOwner;   // its call ends before the lock is let go
        std::unique_lock<QRecursiveMutex> FLock;
        std::optional<TDepth> FDepth;   // counted once the lock is held; released before it
        bool FNested = false;
    };

    // Marks the component of a call: waiting for the session's lock from construction, the
    // owner of the running call from Started() until its lock is let go. Started() raises
    // ORA-01013 when the component's call was withdrawn while it waited.
    class TCallOwner {
    public:
        TCallOwner(TOraSession* session, QObject* component);
        ~TCallOwner();
        TCallOwner(const TCallOwner&) = delete;
        TCallOwner& operator=(const TCallOwner&) = delete;
        void Started();
        // Hands the running call's mark back while the lock is still held: the next holder
        // marks its own call, and a break for it must find that mark, not this one's.
        void Ended();
        // The call was withdrawn while it waited for the lock.
        bool Withdrawn() const;
    private:
        TOraSession* FSession;
        QObject* FComponent;
        QObject* FPrevious = nullptr;
        bool FWaiting = false;
        bool FStarted = false;
    };

    // Runs fn (which talks to the connection) under the session's lock, reporting a lost
    // connection as described above; fn may run twice when the handler asks to execute again.
    template <typename Fn>
    auto Call(QObject* component, TConnLostCause cause, Fn fn) -> decltype(fn(std::declval<IOraConnection*>()));
    // A fetch call under the lock, checked against the statement's generation and traced.
    int FetchWith(QObject* component, quint64 generation, const std::function<int()>& fetch);

    // Runs one statement for a component: prepares, executes with binds (writing outputs back),
    // reports to the monitor, commits when autoCommit (and the session's AutoCommit) and the
    // statement changed data. iterations > 0: array DML. Queries stay open on the returned
    // statement for fetching.
    // On failure result keeps the kind code and the parse-error offset.
    // The commit of autoCommit goes with the statement's own call (commit on success).
    // options: batch errors, prefetch, deferred LONGs (CommitOnSuccess is set from autoCommit).
    struct TExecResult {
        std::unique_ptr<IOraStatement> Statement;
        int SqlCode = 0;
        qint64 RowsProcessed = 0;
        int ErrorOffset = 0;
        TOraWarning Warning;
        std::vector<TOraBatchError> BatchErrors;
        std::vector<TOraCursorRef> ImplicitResults;   // DBMS_SQL.RETURN_RESULT, in order
        quint64 Generation = 0;     // the connection the statement belongs to
    };
    void Execute(TExecResult& result, QObject* component, unsigned traceFlag, TConnLostCause cause,
                 const QString& sql, TOraBinds& binds, bool autoCommit, int iterations = 0,
                 const TOraExecOptions& options = TOraExecOptions());

    // Prepares and describes a statement without executing it; result.Statement stays prepared.
    std::vector<TOraColumn> Describe(TExecResult& result, QObject* component, const QString& sql);

    // Fetches through a statement of this session under its lock; generation is the one the
    // statement came from (0: the current one).
    int Fetch(IOraStatement* statement, int maxRows, std::vector<TOraRow>& rows, quint64 generation = 0,
              QObject* component = nullptr);
    // The same, handing the rows to sink (IOraStatement::FetchInto).
    int FetchInto(IOraStatement* statement, int maxRows, IOraRowSink& sink, quint64 generation = 0,
                  QObject* component = nullptr);
    // The whole content of a LOB (QString for character LOBs, QByteArray otherwise), read in
    // chunks up to its length; a BFILE is opened for the read and closed after it. generation as
    // for Fetch.
    QVariant ReadLob(const TOraLobRef& lob, quint64 generation = 0);
    // Replaces the content of a LOB (QString for character LOBs, QByteArray otherwise), written
    // in chunks.
    void WriteLob(const TOraLobRef& lob, const QVariant& content);
    // Runs fn under the session's lock (for LOB writes and other direct driver use).
    void Locked(const std::function<void()>& fn);

    // Frees a statement under the session's lock (freeing talks to the server); also when the
    // session is disconnected. While another thread's call holds the lock the handle is queued
    // instead of waited for, and freed as soon as the lock is free.
    void Release(std::unique_ptr<IOraStatement>& statement);
    void Release(TOraCursorRef& cursor);
    void Release(TOraLobRef& lob);

    void RegisterDataSet(TOraDataSet* dataSet);
    void UnregisterDataSet(TOraDataSet* dataSet);

    // Codes that mean the connection is gone.
    static bool IsConnectionLostCode(int code);

    // Raises the "run again" error when generation (not 0) is not the current one.
    void CheckGeneration(quint64 generation) const;

private:
    // Whether the calling thread holds the call lock.
    bool HeldByThisThread() const;
    // Connects as Connect does, on the session's own thread: directly there, else by asking it
    // and waiting (component's break or a Disconnect ends the wait). False when not connected
    // afterwards; raises ORA-01013 when the wait was broken.
    bool ConnectOnOwnerThread(QObject* component);
    struct TReconnectWait;
    void CancelReconnects(QObject* component);
    // The connection failed under the lock: it is dropped as lost.
    void LostUnderLock();
    // After the lock is given up: asks OnConnectionLost, reconnects; true to run the call again.
    bool Recover(QObject* component, TConnLostCause cause, bool wasInTransaction);
    // Frees what Release queued while another call held the lock (under the lock).
    void FreeQueued();
    void ReleaseHandle(std::shared_ptr<void> handle);
    void DoConnect(const QString* newPassword);
    // Makes conn this session's connection (a new generation), applies the date format (a
    // refusal drops it again) and keeps the logon's warning.
    void InstallConnection(std::shared_ptr<IOraConnection> conn, const TOraWarning& logonWarning);
    void DoDisconnect(bool silent);

    void DropConnection(bool lost);
    void ApplyDateFormat();
    void ApplyClientInfo(IOraConnection* conn);
    void TakeWarning(IOraConnection* conn);
    // A broken call leaves the connection to be reset before the next one. A reset that fails
    // closes the connection as lost and is raised (raise), else reported to the monitor.
    void ResetAfterBreak(bool always = true, bool raise = true);
    void Trace(unsigned flag, const QString& text);
    // Tells the monitor a statement starts; the trace is then finished by the caller.
    TOraSQLTrace TraceStart(QObject* component, unsigned flag, const QString& text, const TOraBinds& binds = {});
    void FireLostDisconnect();
    // Stamps the cursors a statement handed out with the statement's connection.
    static void StampCursors(TExecResult& result, const TOraBinds& binds);

    mutable QMutex FParamsLock;         // logon parameters and version texts
    QString FUsername, FPassword, FServer, FHomeName, FDateFormat;
    TOraClientInfo FClientInfo;
    bool FClientInfoChanged = false;
    int FCallTimeout = 0;
    TOraWarning FLastWarning;
    TOraWarning FLogonWarning;
    bool FDirect = false;
    TConnectMode FConnectMode = cmNormal;
    bool FAutoCommit = true;
    bool FAllowImplicitConnect = true;
    bool FLocalFailover = false;
    QString FServerVersion, FServerVersionFull;

    QRecursiveMutex FCallMutex;         // one call at a time
    std::atomic<int> FCallDepth{0};
    std::atomic<Qt::HANDLE> FHolder{nullptr};   // the thread holding the call lock
    std::atomic<quint64> FGeneration{0};
    mutable QMutex FConnLock;           // guards FConn for BreakExec
    std::shared_ptr<IOraConnection> FConn;
    std::atomic<bool> FConnected{false};
    bool FBreakSent = false;            // under FConnLock: a break reached the connection
    QObject* FCallOwner = nullptr;      // under FConnLock: the component of the running call
    QHash<QObject*, int> FWaiting;      // under FConnLock: components waiting for the lock
    QSet<QObject*> FWithdrawn;          // under FConnLock: calls broken before they ran
    QHash<QObject*, int> FRuns;         // under FConnLock: components with a run under way
    std::vector<std::shared_ptr<TReconnectWait>> FReconnectWaits;   // under FConnLock
    bool FInEvent = false;

    QMutex FQueueLock;
    std::vector<std::shared_ptr<void>> FQueued;   // handles to free once the call lock is free

    mutable QMutex FDataSetsLock;
    QList<TOraDataSet*> FDataSets;
};

// What a component keeps of the last statement it ran.
struct TOraRunOutcome {
    int SQLType = 0;            // kind code (3 INSERT, 4 SELECT, ...)
    qint64 RowsProcessed = 0;
    int ErrorOffset = 0;        // offset of the last parse error; 0 when none
    TOraWarning Warning;        // what the statement succeeded with
    std::vector<TOraBatchError> BatchErrors;
    std::vector<TOraCursorRef> ImplicitResults;

    void Succeeded(TOraSession::TExecResult& r)
    {
        ErrorOffset = 0;
        SQLType = r.SqlCode;
        RowsProcessed = r.RowsProcessed;
        Warning = r.Warning;
        BatchErrors = std::move(r.BatchErrors);
        ImplicitResults = std::move(r.ImplicitResults);
    }
    // fallbackCode stands for the kind when the failure left none.
    void Failed(const TOraSession::TExecResult& r, int fallbackCode)
    {
        ErrorOffset = r.ErrorOffset;
        SQLType = r.SqlCode ? r.SqlCode : fallbackCode;
        RowsProcessed = 0;
        Warning = TOraWarning();
        BatchErrors.clear();
        ImplicitResults.clear();
    }
};

// Executes sql as a component's own statement (traced as tfQExecute) and records the outcome;
// the statement is released either way. On failure onFailure runs after the outcome is
// recorded, and the error goes on.
void ExecuteRecorded(TOraSession& session, QObject* component, const QString& sql, TOraBinds& binds,
                     bool autoCommit, int iterations, int fallbackCode, TOraRunOutcome& outcome,
                     const std::function<void()>& onFailure,
                     const TOraExecOptions& options = TOraExecOptions());

// ---------------------------------------------------------------------------------------------

template <typename Fn>
auto TOraSession::Call(QObject* component, TConnLostCause cause, Fn fn)
    -> decltype(fn(std::declval<IOraConnection*>()))
{
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr lost;
        bool inTransaction = true;   // when unknown, never run the call again
        {
            TCallOwner owner(this, component);
            TCallLock lock(this, true, &owner, component);
            owner.Started();
            try {
                inTransaction = lock.Connection()->InTransaction();
                return fn(lock.Connection());
            } catch (const rtl::EOraError& e) {
                if (e.Code() == 1013) {
                    ResetAfterBreak();
                    throw;
                }
                if (!IsConnectionLostCode(e.Code())) throw;
                LostUnderLock();
                if (attempt > 0 || lock.Nested()) {
                    FireLostDisconnect();
                    throw;
                }
                lost = std::current_exception();
            }
        }
        // The lock is given up before anything is asked or connected.
        if (!Recover(component, cause, inTransaction)) std::rethrow_exception(lost);
    }
}

} // namespace dac
