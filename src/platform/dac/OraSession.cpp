#include "platform/dac/OraSession.h"

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/data/DB.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

#include <condition_variable>

namespace dac {

namespace {

TOraConnectMode DriverMode(TConnectMode m)
{
    switch (m) {
    case cmSysDBA: return TOraConnectMode::SysDBA;
    case cmSysOper: return TOraConnectMode::SysOper;
    case cmSysASM: return TOraConnectMode::SysASM;
    case cmSysBackup: return TOraConnectMode::SysBackup;
    case cmSysDG: return TOraConnectMode::SysDG;
    case cmSysKM: return TOraConnectMode::SysKM;
    default: return TOraConnectMode::Normal;
    }
}

// "A[B]": A logs on and the session runs as B. The opening bracket must follow the first
// character and the closing one end the name.
void SplitProxy(const QString& user, QString& logon, QString& client)
{
    const int open = user.indexOf(u'[');
    if (open >= 1 && user.endsWith(u']') && user.indexOf(u']') == user.size() - 1) {
        logon = user.left(open);
        client = user.mid(open + 1, user.size() - open - 2);
    } else {
        logon = user;
        client.clear();
    }
}

QString QuoteLiteral(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Tells the monitor that a traced statement failed.
void TraceFailed(TOraSQLTrace& t, const rtl::Exception& e, qint64 elapsedMs)
{
    t.Finished = true;
    t.ElapsedMs = elapsedMs;
    t.Failed = true;
    t.ErrorMessage = e.Message();
    OraSQLTrace::Notify(t);
}

[[noreturn]] void RaiseCancelled()
{
    throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
}

} // namespace

// A call on another thread waiting for the session's own thread to connect.
struct TOraSession::TReconnectWait {
    QObject* Component = nullptr;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Finished = false;
    bool Cancelled = false;
    std::exception_ptr Error;
};

TOraSession::TOraSession(QObject* owner) : QObject(owner) {}

TOraSession::~TOraSession()
{
    try {
        DoDisconnect(true);
    } catch (...) {
    }
    for (TOraDataSet* ds : DataSets()) ds->DetachSession(this);
    QMutexLocker lock(&FDataSetsLock);
    FDataSets.clear();
}

#define PARAM_ACCESSORS(Type, Name, Field)                                   \
    Type TOraSession::Name() const { QMutexLocker l(&FParamsLock); return Field; } \
    void TOraSession::Set##Name(const Type& v) { QMutexLocker l(&FParamsLock); Field = v; }

PARAM_ACCESSORS(QString, Username, FUsername)
PARAM_ACCESSORS(QString, Password, FPassword)
PARAM_ACCESSORS(QString, Server, FServer)
PARAM_ACCESSORS(QString, HomeName, FHomeName)
#undef PARAM_ACCESSORS

bool TOraSession::Direct() const { QMutexLocker l(&FParamsLock); return FDirect; }
void TOraSession::SetDirect(bool v) { QMutexLocker l(&FParamsLock); FDirect = v; }
TConnectMode TOraSession::ConnectMode() const { QMutexLocker l(&FParamsLock); return FConnectMode; }
void TOraSession::SetConnectMode(TConnectMode v) { QMutexLocker l(&FParamsLock); FConnectMode = v; }
QString TOraSession::DateFormat() const { QMutexLocker l(&FParamsLock); return FDateFormat; }

QString TOraSession::Module() const { QMutexLocker l(&FParamsLock); return FClientInfo.Module; }
QString TOraSession::Action() const { QMutexLocker l(&FParamsLock); return FClientInfo.Action; }
QString TOraSession::ClientIdentifier() const { QMutexLocker l(&FParamsLock); return FClientInfo.ClientIdentifier; }
int TOraSession::CallTimeout() const { QMutexLocker l(&FParamsLock); return FCallTimeout; }
TOraWarning TOraSession::LastWarning() const { QMutexLocker l(&FParamsLock); return FLastWarning; }

void TOraSession::SetModule(const QString& v) { QMutexLocker l(&FParamsLock); FClientInfo.Module = v; FClientInfoChanged = true; }
void TOraSession::SetAction(const QString& v) { QMutexLocker l(&FParamsLock); FClientInfo.Action = v; FClientInfoChanged = true; }
void TOraSession::SetClientIdentifier(const QString& v) { QMutexLocker l(&FParamsLock); FClientInfo.ClientIdentifier = v; FClientInfoChanged = true; }
void TOraSession::SetCallTimeout(int milliseconds) { QMutexLocker l(&FParamsLock); FCallTimeout = qMax(0, milliseconds); FClientInfoChanged = true; }

// The identification and the call timeout reach the connection just before its next call.
void TOraSession::ApplyClientInfo(IOraConnection* conn)
{
    TOraClientInfo info;
    int timeout;
    {
        QMutexLocker l(&FParamsLock);
        if (!FClientInfoChanged) return;
        FClientInfoChanged = false;
        info = FClientInfo;
        timeout = FCallTimeout;
    }
    conn->SetClientInfo(info);
    conn->SetCallTimeout(timeout);
}

void TOraSession::TakeWarning(IOraConnection* conn)
{
    const TOraWarning w = conn ? conn->LastWarning() : TOraWarning();
    QMutexLocker l(&FParamsLock);
    FLastWarning = w;
}

QString TOraSession::ServerVersion() const { QMutexLocker l(&FParamsLock); return FServerVersion; }
QString TOraSession::ServerVersionFull() const { QMutexLocker l(&FParamsLock); return FServerVersionFull; }

QString TOraSession::DisplayName() const
{
    QMutexLocker l(&FParamsLock);
    return FUsername + u'@' + FServer;
}

void TOraSession::SetDateFormat(const QString& v)
{
    if (!Connected()) {
        QMutexLocker l(&FParamsLock);
        FDateFormat = v;
        return;
    }
    // Applied at once; a format the server refuses raises and leaves the option as it was.
    QString old;
    {
        QMutexLocker l(&FParamsLock);
        old = FDateFormat;
        FDateFormat = v;
    }
    try {
        TCallLock lock(this, false);
        ApplyDateFormat();
    } catch (...) {
        QMutexLocker l(&FParamsLock);
        FDateFormat = old;
        throw;
    }
}

void TOraSession::ApplyDateFormat()
{
    const QString format = DateFormat();
    if (format.isEmpty() || !FConn) return;
    const QString sql = QStringLiteral("alter session set nls_date_format = ") + QuoteLiteral(format);
    TOraBinds none;
    TExecResult r;
    Execute(r, nullptr, tfStmt, clExecute, sql, none, false);
}

void TOraSession::Trace(unsigned flag, const QString& text)
{
    if (OraSQLTrace::Active()) TraceStart(nullptr, flag, text);
}

TOraSQLTrace TOraSession::TraceStart(QObject* component, unsigned flag, const QString& text, const TOraBinds& binds)
{
    TOraSQLTrace t;
    t.Session = this;
    t.SessionName = DisplayName();
    t.Component = component;
    t.Flag = flag;
    t.Text = text;
    t.Binds = binds;
    t.StartTime = QDateTime::currentDateTime();
    OraSQLTrace::Notify(t);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Connecting

void TOraSession::DoConnect(const QString* newPassword)
{
    QString user, password, server, home;
    bool direct;
    TConnectMode mode;
    {
        QMutexLocker l(&FParamsLock);
        user = FUsername; password = FPassword; server = FServer; home = FHomeName;
        direct = FDirect; mode = FConnectMode;
    }
    Trace(tfConnect, QStringLiteral("Connect: %1@%2").arg(user, server));

    std::shared_ptr<IOraDriver> driver = OraDriverFor(server, home);
    QString connectString = server.trimmed();
    if (direct && driver->Name() == QLatin1String("oci"))
        connectString = TOraServerEnumerator::DirectServerToConnectString(connectString);

    TOraLogon logon;
    SplitProxy(user, logon.UserName, logon.ProxyClient);
    logon.Password = password;
    logon.Mode = DriverMode(mode);

    std::shared_ptr<IOraConnection> conn = driver->Attach(connectString);
    {
        QMutexLocker l(&FParamsLock);
        FClientInfoChanged = true;   // a new connection knows nothing yet
    }
    ApplyClientInfo(conn.get());
    if (newPassword) conn->ChangePassword(logon, *newPassword);
    else conn->BeginSession(logon);
    const TOraWarning logonWarning = conn->LastWarning();

    const QString banner = conn->ServerVersion();
    const QString release = conn->ServerRelease();
    {
        QMutexLocker l(&FConnLock);
        FConn = conn;
    }
    ++FGeneration;
    {
        QMutexLocker l(&FParamsLock);
        FServerVersionFull = banner;
        FServerVersion = release;
        if (newPassword) FPassword = *newPassword;
    }
    FConnected = true;
    try {
        ApplyDateFormat();
    } catch (...) {
        DropConnection(false);
        throw;
    }
    // The logon's warning (a password in its grace period) outlives the set-up calls.
    QMutexLocker l(&FParamsLock);
    if (!FLastWarning.IsSet()) FLastWarning = logonWarning;
}

void TOraSession::Connect()
{
    if (Connected()) return;
    if (BeforeConnect) BeforeConnect(this);
    {
        std::unique_lock<QRecursiveMutex> call(FCallMutex);
        TDepth depth(this);
        if (Connected()) return;
        DoConnect(nullptr);
    }
    if (AfterConnect) AfterConnect(this);
}

void TOraSession::ChangePassword(const QString& newPassword)
{
    if (Connected()) {
        TOraLogon logon;
        SplitProxy(Username(), logon.UserName, logon.ProxyClient);
        logon.Password = Password();
        {
            TCallLock lock(this, false);
            lock.Connection()->ChangePassword(logon, newPassword);
        }
        QMutexLocker l(&FParamsLock);
        FPassword = newPassword;
        return;
    }
    if (BeforeConnect) BeforeConnect(this);
    {
        std::unique_lock<QRecursiveMutex> call(FCallMutex);
        TDepth depth(this);
        DoConnect(&newPassword);
    }
    if (AfterConnect) AfterConnect(this);
}

void TOraSession::DropConnection(bool lost)
{
    std::shared_ptr<IOraConnection> conn;
    {
        QMutexLocker l(&FConnLock);
        conn = std::move(FConn);
        FConn.reset();
    }
    FConnected = false;
    {
        QMutexLocker l(&FParamsLock);
        FServerVersion.clear();
        FServerVersionFull.clear();
    }
    {
        QMutexLocker l(&FConnLock);
        FBreakSent = false;
    }
    if (conn && !lost) {
        try {
            conn->Detach();
        } catch (const rtl::Exception&) {
            // the connection is going away in any case
        }
    }
}

void TOraSession::Disconnect()
{
    DoDisconnect(false);
}

void TOraSession::DoDisconnect(bool silent)
{
    // A call waiting for a reconnect is not reconnected behind the disconnect.
    CancelReconnects(nullptr);
    if (!Connected()) return;
    if (!silent && BeforeDisconnect) BeforeDisconnect(this);
    {
        // A call running on another thread is broken rather than waited for.
        std::unique_lock<QRecursiveMutex> lock(FCallMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            BreakExec();
            lock.lock();
        }
        TDepth depth(this);
        if (!Connected()) return;
        DropConnection(false);
    }
    // The monitor's hook and the datasets' close (with their grid and user events) run with the
    // lock free, so they never hold up another thread's call; the connection is gone already.
    std::exception_ptr hookError;
    if (!silent) {
        try {
            Trace(tfConnect, QStringLiteral("Disconnect: %1").arg(DisplayName()));
        } catch (...) {
            hookError = std::current_exception();
        }
    }
    for (TOraDataSet* ds : DataSets()) {
        if (silent) {
            ds->DetachSession(this);
            continue;
        }
        try {
            ds->Close();
        } catch (const rtl::Exception&) {
        }
    }
    if (hookError) std::rethrow_exception(hookError);
    if (!silent && AfterDisconnect) AfterDisconnect(this);
}

bool TOraSession::IsConnectionLostCode(int code)
{
    switch (code) {
    case 28: case 1012: case 1041: case 1092: case 2396: case 3113: case 3114: case 3135:
    case 12152: case 12153: case 12537: case 12547: case 12570: case 12571: case 12583:
        return true;
    default:
        return false;
    }
}

void TOraSession::FireLostDisconnect()
{
    // A connection is often found lost by a worker's call, while the handlers of AfterDisconnect
    // update windows: they run on the session's own thread.
    if (QThread::currentThread() == thread()) {
        if (AfterDisconnect) AfterDisconnect(this);
        return;
    }
    QMetaObject::invokeMethod(this, [this] {
        if (AfterDisconnect && !Connected()) AfterDisconnect(this);
    }, Qt::QueuedConnection);
}

void TOraSession::LostUnderLock()
{
    DropConnection(true);
}

bool TOraSession::Recover(QObject* component, TConnLostCause cause, bool wasInTransaction)
{
    TRetryMode mode = rmRaise;
    if (FLocalFailover && OnConnectionLost) OnConnectionLost(this, component, cause, mode);
    if (mode != rmRaise) {
        bool connected = false;
        try {
            connected = ConnectOnOwnerThread(component);
        } catch (const rtl::EOraError& e) {
            if (e.Code() == 1013) throw;   // broken while it waited: the call ends so
        } catch (const rtl::Exception&) {
        }
        if (connected) return mode == rmReconnectExecute && !wasInTransaction;
    }
    FireLostDisconnect();
    return false;
}

bool TOraSession::HeldByThisThread() const
{
    return FHolder.load() == QThread::currentThreadId();
}

bool TOraSession::ConnectOnOwnerThread(QObject* component)
{
    if (QThread::currentThread() == thread()) {
        Connect();
        return Connected();
    }
    auto wait = std::make_shared<TReconnectWait>();
    wait->Component = component;
    {
        QMutexLocker l(&FConnLock);
        FReconnectWaits.push_back(wait);
    }
    auto forget = qScopeGuard([&] {
        QMutexLocker l(&FConnLock);
        std::erase(FReconnectWaits, wait);
    });
    // Dropped unheard when the session goes first; its destructor cancels the wait.
    QMetaObject::invokeMethod(this, [this, wait] {
        {
            std::lock_guard<std::mutex> l(wait->Lock);
            if (wait->Cancelled) return;
        }
        std::exception_ptr error;
        try {
            Connect();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> l(wait->Lock);
        wait->Error = error;
        wait->Finished = true;
        wait->Changed.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> l(wait->Lock);
    wait->Changed.wait(l, [&] { return wait->Finished || wait->Cancelled; });
    if (!wait->Finished) RaiseCancelled();
    if (wait->Error) std::rethrow_exception(wait->Error);
    return Connected();
}

void TOraSession::CancelReconnects(QObject* component)
{
    QMutexLocker l(&FConnLock);
    for (const auto& wait : FReconnectWaits) {
        if (component && wait->Component != component) continue;
        std::lock_guard<std::mutex> w(wait->Lock);
        wait->Cancelled = true;
        wait->Changed.notify_all();
    }
}

// ---------------------------------------------------------------------------------------------
// Calls

TOraSession::TCallLock::TCallLock(TOraSession* session, bool connect, const TCallOwner* owner, QObject* component)
    : FSession(session), FLock(session->FCallMutex, std::defer_lock)
{
    FNested = session->HeldByThisThread();
    // An implicit connect is made where the session's connections are made, before the lock.
    if (connect && !FNested && session->FAllowImplicitConnect && !session->Connected())
        session->ConnectOnOwnerThread(component);
    if (!owner) {
        FLock.lock();
    } else {
        // Waits in short steps so that a withdrawn call ends at once, not when the call that
        // holds the session ends.
        while (!FLock.try_lock_for(std::chrono::milliseconds(10)))
            if (owner->Withdrawn())
                throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    }
    FDepth.emplace(session);
    if (session->Connected()) return;
    if (!connect || !session->FAllowImplicitConnect)
        throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
    // Only under an outer hold of this thread, which no other thread can connect through.
    if (FNested) session->Connect();
    if (!session->Connected())
        throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
}

TOraSession::TCallLock::~TCallLock()
{
    FDepth.reset();
    if (!FLock.owns_lock()) return;
    FLock.unlock();
    // A handle queued while the lock was given up is freed now rather than at the next call.
    bool queued;
    {
        QMutexLocker q(&FSession->FQueueLock);
        queued = !FSession->FQueued.empty();
    }
    if (!queued) return;
    std::unique_lock<QRecursiveMutex> again(FSession->FCallMutex, std::try_to_lock);
    if (!again.owns_lock()) return;   // the holder frees it when it lets go
    TDepth depth(FSession);
}

TOraSession::TDepth::TDepth(TOraSession* session) : FSession(session)
{
    // Counted from here: a break that arrives before the call reaches the server is kept.
    if (session->FCallDepth++ == 0) session->FHolder = QThread::currentThreadId();
}

TOraSession::TDepth::~TDepth()
{
    if (FSession->FCallDepth.load() == 1) FSession->FHolder = nullptr;
    if (--FSession->FCallDepth != 0) return;
    // A break meant for this call that it never met must not end the next one.
    FSession->ResetAfterBreak(false, false);
    FSession->FreeQueued();
}

void TOraSession::FreeQueued()
{
    std::vector<std::shared_ptr<void>> handles;
    {
        QMutexLocker q(&FQueueLock);
        handles.swap(FQueued);
    }
    handles.clear();   // freed here, under the call lock
}

void TOraSession::CheckGeneration(quint64 generation) const
{
    if (generation != 0 && generation != Generation())
        throw db::EDatabaseError(QStringLiteral(
            "The query was opened on an earlier connection to the server; run it again"));
}

void TOraSession::ResetAfterBreak(bool always, bool raise)
{
    std::shared_ptr<IOraConnection> conn;
    {
        QMutexLocker l(&FConnLock);
        if (!always && !FBreakSent) return;
        FBreakSent = false;
        conn = FConn;
    }
    if (!conn) return;
    try {
        conn->Reset();
    } catch (const rtl::Exception& e) {
        // A connection that cannot be brought back after a break is unusable: it is lost.
        const auto* ora = dynamic_cast<const rtl::EOraError*>(&e);
        const int code = ora && ora->Code() ? ora->Code() : 3113;
        const QString text = e.Message()
            + QStringLiteral("\nThe connection could not be reset after the break and was closed.");
        DropConnection(true);
        FireLostDisconnect();
        if (raise) throw rtl::EOraError(code, text);
        try {
            Trace(tfMisc, text);
        } catch (...) {
        }
    }
}

IOraConnection* TOraSession::TCallLock::Connection() const
{
    IOraConnection* c = FSession->FConn.get();
    if (!c) throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
    FSession->ApplyClientInfo(c);
    return c;
}

void TOraSession::Locked(const std::function<void()>& fn)
{
    TCallLock lock(this);
    fn();
}

void TOraSession::Execute(TExecResult& result, QObject* component, unsigned traceFlag,
                          TConnLostCause cause, const QString& sql, TOraBinds& binds,
                          bool autoCommit, int iterations, const TOraExecOptions& options)
{
    const TOraBinds inputs = binds;
    Call(component, cause, [&](IOraConnection* conn) {
        binds = inputs;   // a second attempt starts from the same values
        result = TExecResult();
        const bool tracing = OraSQLTrace::Active();
        TOraSQLTrace t = tracing ? TraceStart(component, traceFlag, sql, binds) : TOraSQLTrace();
        QElapsedTimer timer;
        timer.start();
        try {
            result.Generation = Generation();
            result.Statement = conn->Prepare(sql);
            result.SqlCode = result.Statement->SqlFunctionCode();
            TOraExecOptions o = options;
            o.CommitOnSuccess = autoCommit && FAutoCommit && result.SqlCode != SqlCode::Select;
            result.Statement->SetOptions(o);
            if (iterations > 0) {
                result.RowsProcessed = result.Statement->ExecuteArray(binds, iterations);
                result.BatchErrors = result.Statement->BatchErrors();
            } else {
                result.Statement->Execute(binds);
                result.RowsProcessed = result.Statement->RowsProcessed();
                while (TOraCursorRef c = result.Statement->NextImplicitResult())
                    result.ImplicitResults.push_back(std::move(c));
            }
            result.SqlCode = result.Statement->SqlFunctionCode();
            result.Warning = result.Statement->LastWarning();
            StampCursors(result, binds);
            TakeWarning(conn);
        } catch (const rtl::Exception& e) {
            TakeWarning(conn);
            if (result.Statement) result.ErrorOffset = result.Statement->ParseErrorOffset();
            if (tracing) TraceFailed(t, e, timer.elapsed());
            throw;
        }
        if (tracing) {
            t.Finished = true;
            t.ElapsedMs = timer.elapsed();
            t.Binds = binds;
            t.RowsProcessed = result.RowsProcessed;
            OraSQLTrace::Notify(t);
        }
    });
}

std::vector<TOraColumn> TOraSession::Describe(TExecResult& result, QObject* component, const QString& sql)
{
    return Call(component, clOpen, [&](IOraConnection* conn) {
        result = TExecResult();
        const bool tracing = OraSQLTrace::Active();
        TOraSQLTrace t = tracing ? TraceStart(component, tfQPrepare, sql) : TOraSQLTrace();
        try {
            result.Generation = Generation();
            result.Statement = conn->Prepare(sql);
            std::vector<TOraColumn> cols = result.Statement->Describe();
            result.SqlCode = result.Statement->SqlFunctionCode();
            if (tracing) {
                t.Finished = true;
                OraSQLTrace::Notify(t);
            }
            return cols;
        } catch (const rtl::Exception& e) {
            if (result.Statement) result.ErrorOffset = result.Statement->ParseErrorOffset();
            if (tracing) TraceFailed(t, e, 0);
            throw;
        }
    });
}

int TOraSession::Fetch(IOraStatement* statement, int maxRows, std::vector<TOraRow>& rows, quint64 generation,
                       QObject* component)
{
    return FetchWith(component, generation, [&] { return statement->Fetch(maxRows, rows); });
}

int TOraSession::FetchInto(IOraStatement* statement, int maxRows, IOraRowSink& sink, quint64 generation,
                           QObject* component)
{
    return FetchWith(component, generation, [&] { return statement->FetchInto(maxRows, sink); });
}

int TOraSession::FetchWith(QObject* component, quint64 generation, const std::function<int()>& fetch)
{
    return Call(component, clUnknown, [&](IOraConnection*) {
        // Checked before the driver is called: a stale statement's error is not a lost connection.
        CheckGeneration(generation);
        const int n = fetch();
        if (OraSQLTrace::Active()) {
            TOraSQLTrace t;
            t.Session = this;
            t.SessionName = DisplayName();
            t.Flag = tfQFetch;
            t.Text = QStringLiteral("Fetch %1 rows").arg(n);
            t.Finished = true;
            t.RowsProcessed = n;
            OraSQLTrace::Notify(t);
        }
        return n;
    });
}

QVariant TOraSession::ReadLob(const TOraLobRef& lob, quint64 generation)
{
    if (!lob) return QVariant();
    return Call(nullptr, clUnknown, [&](IOraConnection*) -> QVariant {
        CheckGeneration(generation);
        const bool file = lob->Kind() == TOraLobKind::BFile && !lob->IsOpen();
        if (file) lob->Open(true);
        auto close = qScopeGuard([&] {
            if (file) {
                try {
                    lob->Close();
                } catch (const rtl::Exception&) {
                }
            }
        });
        const qint64 length = lob->Length();
        const qint64 chunk = qMax(1, lob->ChunkSize());
        if (lob->IsCharacter()) {
            QString text;
            text.reserve(length);
            for (qint64 at = 0; at < length;) {
                const QString piece = lob->ReadText(at, qMin(chunk, length - at));
                if (piece.isEmpty()) break;
                text += piece;
                at += piece.size();
            }
            return text;
        }
        QByteArray bytes;
        bytes.reserve(length);
        for (qint64 at = 0; at < length;) {
            const QByteArray piece = lob->ReadBytes(at, qMin(chunk, length - at));
            if (piece.isEmpty()) break;
            bytes += piece;
            at += piece.size();
        }
        return bytes;
    });
}

void TOraSession::WriteLob(const TOraLobRef& lob, const QVariant& content)
{
    if (!lob) return;
    Call(nullptr, clUnknown, [&](IOraConnection*) {
        lob->Trim(0);
        const qint64 chunk = qMax(1, lob->ChunkSize());
        if (lob->IsCharacter()) {
            const QString text = content.toString();
            for (qint64 at = 0; at < text.size(); at += chunk) lob->WriteText(at, text.mid(at, chunk));
        } else {
            const QByteArray bytes = content.toByteArray();
            for (qint64 at = 0; at < bytes.size(); at += chunk) lob->WriteBytes(at, bytes.mid(at, chunk));
        }
    });
}

// ---------------------------------------------------------------------------------------------

void TOraSession::Commit()
{
    Call(nullptr, clTransStart, [&](IOraConnection* conn) {
        Trace(tfTransact, QStringLiteral("Commit"));
        conn->Commit();
    });
}

void TOraSession::Rollback()
{
    Call(nullptr, clTransStart, [&](IOraConnection* conn) {
        Trace(tfTransact, QStringLiteral("Rollback"));
        conn->Rollback();
    });
}

bool TOraSession::InTransaction()
{
    if (!Connected()) return false;
    TCallLock lock(this, false);
    return lock.Connection()->InTransaction();
}

void TOraSession::Ping()
{
    Call(nullptr, clUnknown, [&](IOraConnection* conn) { conn->Ping(); });
}

void TOraSession::BreakExec()
{
    CancelReconnects(nullptr);
    {
        QMutexLocker l(&FConnLock);
        // Only a call of the session is broken: a break with none running would stay pending
        // in the driver and end a later, unrelated call; runs under way keep it for their next.
        if (!FConn || FCallDepth.load() == 0) {
            for (auto it = FRuns.cbegin(); it != FRuns.cend(); ++it) FWithdrawn.insert(it.key());
            for (auto it = FWaiting.cbegin(); it != FWaiting.cend(); ++it) FWithdrawn.insert(it.key());
            return;
        }
        FBreakSent = true;
        FConn->Break();
    }
    Trace(tfMisc, QStringLiteral("Break"));
}

void TOraSession::BreakExec(QObject* component)
{
    if (!component) return;
    {
        QMutexLocker l(&FConnLock);
        const bool reconnecting = std::any_of(FReconnectWaits.begin(), FReconnectWaits.end(),
                                              [&](const auto& w) { return w->Component == component; });
        if (FCallOwner == component && FConn && FCallDepth.load() > 0) {
            FBreakSent = true;
            FConn->Break();
        } else if (reconnecting) {
            l.unlock();
            CancelReconnects(component);
            return;
        } else if (FWaiting.contains(component) || FRuns.contains(component)) {
            FWithdrawn.insert(component);
            return;
        } else {
            return;
        }
    }
    Trace(tfMisc, QStringLiteral("Break"));
}

TOraSession::TRun::TRun(TOraSession* session, QObject* component) : FSession(session), FComponent(component)
{
    if (!session || !component) return;
    QMutexLocker l(&session->FConnLock);
    ++session->FRuns[component];
}

TOraSession::TRun::~TRun()
{
    TOraSession* session = FSession;
    if (!session || !FComponent) return;
    QMutexLocker l(&session->FConnLock);
    if (--session->FRuns[FComponent] > 0) return;
    session->FRuns.remove(FComponent);
    // A break the run never met is forgotten with it.
    if (!session->FWaiting.contains(FComponent)) session->FWithdrawn.remove(FComponent);
}

bool TOraSession::CallWaiting(QObject* component) const
{
    QMutexLocker l(&FConnLock);
    return FWaiting.contains(component);
}

TOraSession::TCallOwner::TCallOwner(TOraSession* session, QObject* component)
    : FSession(session), FComponent(component)
{
    if (!component) return;
    QMutexLocker l(&session->FConnLock);
    ++session->FWaiting[component];
    FWaiting = true;
}

void TOraSession::TCallOwner::Started()
{
    if (!FComponent) return;
    QMutexLocker l(&FSession->FConnLock);
    if (--FSession->FWaiting[FComponent] == 0) FSession->FWaiting.remove(FComponent);
    FWaiting = false;
    if (FSession->FWithdrawn.remove(FComponent))
        throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    FPrevious = FSession->FCallOwner;
    FSession->FCallOwner = FComponent;
    FStarted = true;
}

bool TOraSession::TCallOwner::Withdrawn() const
{
    if (!FComponent) return false;
    QMutexLocker l(&FSession->FConnLock);
    return FSession->FWithdrawn.contains(FComponent);
}

TOraSession::TCallOwner::~TCallOwner()
{
    if (!FComponent) return;
    QMutexLocker l(&FSession->FConnLock);
    if (FWaiting) {
        if (--FSession->FWaiting[FComponent] == 0) FSession->FWaiting.remove(FComponent);
        // A withdrawal that ended the wait is used up with it.
        if (!FSession->FWaiting.contains(FComponent)) FSession->FWithdrawn.remove(FComponent);
    }
    if (FStarted) FSession->FCallOwner = FPrevious;
}

qint64 TOraSession::ExecSQL(const QString& sql)
{
    TOraBinds none;
    TExecResult r;
    Execute(r, nullptr, tfQExecute, clExecute, sql, none, true);
    return r.RowsProcessed;
}

void TOraSession::Release(std::unique_ptr<IOraStatement>& statement)
{
    if (statement) ReleaseHandle(std::shared_ptr<IOraStatement>(std::move(statement)));
}

void TOraSession::Release(TOraCursorRef& cursor)
{
    if (cursor) ReleaseHandle(std::exchange(cursor, nullptr));
}

void TOraSession::Release(TOraLobRef& lob)
{
    if (lob) ReleaseHandle(std::exchange(lob, nullptr));
}

void TOraSession::ReleaseHandle(std::shared_ptr<void> handle)
{
    std::unique_lock<QRecursiveMutex> lock(FCallMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Another thread's call holds the session: freeing waits for it there, not here.
        QMutexLocker q(&FQueueLock);
        FQueued.push_back(std::move(handle));
        return;
    }
    TDepth depth(this);
    handle.reset();
}

void TOraSession::StampCursors(TExecResult& result, const TOraBinds& binds)
{
    for (const TOraBind& b : binds) {
        if (b.TypeCode != OraType::CURSOR || b.Direction == TOraBindDirection::Input) continue;
        if (b.Value.metaType() != QMetaType::fromType<TOraCursorRef>()) continue;
        if (const TOraCursorRef c = b.Value.value<TOraCursorRef>()) c->SetLayerGeneration(result.Generation);
    }
    for (const TOraCursorRef& c : result.ImplicitResults)
        if (c) c->SetLayerGeneration(result.Generation);
}

QList<TOraDataSet*> TOraSession::DataSets() const
{
    QMutexLocker l(&FDataSetsLock);
    return FDataSets;
}

void TOraSession::RegisterDataSet(TOraDataSet* dataSet)
{
    QMutexLocker l(&FDataSetsLock);
    if (!FDataSets.contains(dataSet)) FDataSets.append(dataSet);
}

void TOraSession::UnregisterDataSet(TOraDataSet* dataSet)
{
    QMutexLocker l(&FDataSetsLock);
    FDataSets.removeAll(dataSet);
}

// ---------------------------------------------------------------------------------------------

void ExecuteRecorded(TOraSession& session, QObject* component, const QString& sql, TOraBinds& binds,
                     bool autoCommit, int iterations, int fallbackCode, TOraRunOutcome& outcome,
                     const std::function<void()>& onFailure, const TOraExecOptions& options)
{
    TOraSession::TExecResult r;
    try {
        session.Execute(r, component, tfQExecute, clExecute, sql, binds, autoCommit, iterations, options);
    } catch (...) {
        outcome.Failed(r, fallbackCode);
        session.Release(r.Statement);
        if (onFailure) onFailure();
        throw;
    }
    session.Release(r.Statement);
    outcome.Succeeded(r);
}

} // namespace dac
