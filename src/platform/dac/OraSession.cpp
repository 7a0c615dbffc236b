#include "platform/dac/OraSession.h"

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/data/DB.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <utility>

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

// The session's name in a report, "user@server". A sending thread keeps the last one it made:
// a monitored worker reports thousands of statements a second, each would otherwise cost a new
// string.
QString TraceName(const TOraSession& session)
{
    thread_local struct {
        QString User, Server, Name;
    } last;
    const QString user = session.Username(), server = session.Server();
    if (user != last.User || server != last.Server || last.Name.isEmpty()) {
        last.User = user;
        last.Server = server;
        last.Name = user + u'@' + server;
    }
    return last.Name;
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

} // namespace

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
TOraWarning TOraSession::LogonWarning() const { QMutexLocker l(&FParamsLock); return FLogonWarning; }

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
    t.SessionName = TraceName(*this);
    t.Component = component;
    t.Flag = flag;
    t.Text = text;
    t.Binds = binds;
    // In UTC: the local time would look at the zone file on every statement.
    t.StartTime = QDateTime::currentDateTimeUtc();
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
        QMutexLocker l(&FParamsLock);
        FServerVersionFull = banner;
        FServerVersion = release;
        if (newPassword) FPassword = *newPassword;
    }
    InstallConnection(std::move(conn), logonWarning);
}

void TOraSession::InstallConnection(std::shared_ptr<IOraConnection> conn, const TOraWarning& logonWarning)
{
    {
        QMutexLocker l(&FConnLock);
        FConn = std::move(conn);
        FBreakSent = false;
    }
    ++FGeneration;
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
    FLogonWarning = logonWarning;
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

void TOraSession::AdoptConnection(TOraSession& source)
{
    if (&source == this || !source.Connected())
        throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
    Disconnect();
    Trace(tfConnect, QStringLiteral("Connect: %1").arg(source.DisplayName()));
    std::shared_ptr<IOraConnection> conn;
    QString user, password, server, home;
    bool direct;
    TConnectMode mode;
    QString banner, release;
    TOraWarning warning;
    {
        std::unique_lock<QRecursiveMutex> call(source.FCallMutex);
        TDepth depth(&source);
        source.CancelReconnects(nullptr);
        {
            QMutexLocker l(&source.FConnLock);
            conn = std::move(source.FConn);
            source.FConn.reset();
        }
        if (!conn) throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
        source.FConnected = false;
        QMutexLocker l(&source.FParamsLock);
        user = source.FUsername; password = source.FPassword; server = source.FServer;
        home = source.FHomeName; direct = source.FDirect; mode = source.FConnectMode;
        banner = std::exchange(source.FServerVersionFull, QString());
        release = std::exchange(source.FServerVersion, QString());
        warning = std::exchange(source.FLogonWarning, TOraWarning());
    }
    {
        std::unique_lock<QRecursiveMutex> call(FCallMutex);
        TDepth depth(this);
        {
            QMutexLocker l(&FParamsLock);
            FUsername = user; FPassword = password; FServer = server; FHomeName = home;
            FDirect = direct; FConnectMode = mode;
            FServerVersionFull = banner;
            FServerVersion = release;
            FClientInfoChanged = true;   // the connection knows nothing of this session's yet
        }
        InstallConnection(std::move(conn), warning);   // the logon's warning comes with it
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
        FLogonWarning = TOraWarning();   // the new password is out of its grace period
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
        FLogonWarning = TOraWarning();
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

// ---------------------------------------------------------------------------------------------
// Calls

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

namespace {
// The most characters or bytes one LOB read call asks for.
constexpr qint64 kLobReadAmount = 64 * 1024 * 1024;
} // namespace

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
        // Whole chunks, as many as fit in kLobReadAmount: a value up to that size is one call.
        const qint64 chunk = qMax(1, lob->ChunkSize());
        const qint64 amount = qMax(chunk, kLobReadAmount / chunk * chunk);
        if (lob->IsCharacter()) {
            QString text;
            for (qint64 at = 0; at < length;) {
                QString piece = lob->ReadText(at, qMin(amount, length - at));
                if (piece.isEmpty()) break;
                // A value read in one call is taken as it comes, not copied into a second buffer.
                if (at == 0 && piece.size() >= length) return piece;
                if (at == 0) text.reserve(length);
                text += piece;
                at += piece.size();
            }
            return text;
        }
        QByteArray bytes;
        for (qint64 at = 0; at < length;) {
            QByteArray piece = lob->ReadBytes(at, qMin(amount, length - at));
            if (piece.isEmpty()) break;
            if (at == 0 && piece.size() >= length) return piece;
            if (at == 0) bytes.reserve(length);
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

qint64 TOraSession::ExecSQL(const QString& sql)
{
    TOraBinds none;
    TExecResult r;
    Execute(r, nullptr, tfQExecute, clExecute, sql, none, true);
    return r.RowsProcessed;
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
