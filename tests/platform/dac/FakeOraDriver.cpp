#include "FakeOraDriver.h"

#include <QThread>

using namespace dac;

namespace fake {

namespace {

std::map<QString, std::weak_ptr<TFakeServer>>& Servers()
{
    static std::map<QString, std::weak_ptr<TFakeServer>> s;
    return s;
}

QMutex& ServersLock()
{
    static QMutex m;
    return m;
}

class TConn;

class TStmt : public IOraStatement {
public:
    TStmt(std::shared_ptr<TFakeServer> server, TConn* conn, const QString& sql)
        : FServer(std::move(server)), FConn(conn), FSql(sql), FCode(SqlFunctionCodeOf(sql)) {}
    ~TStmt() override { FServer->Log(QStringLiteral("free ") + FSql); }
    int SqlFunctionCode() const override { return FCode; }
    QStringList BindNames() override { return {}; }
    std::vector<TOraColumn> Describe() override;
    void Execute(TOraBinds& binds) override;
    qint64 RowsProcessed() const override { return FRows; }
    int ParseErrorOffset() const override { return FOffset; }
    std::vector<TOraColumn> Columns() override { return FAnswer.Columns; }
    int Fetch(int maxRows, std::vector<TOraRow>& rows) override
    {
        FServer->Log(QStringLiteral("fetch %1").arg(maxRows));
        int n = 0;
        while (n < maxRows && FPos < FAnswer.Rows.size()) {
            rows.push_back(FAnswer.Rows[FPos++]);
            ++n;
        }
        FRows += n;
        return n;
    }
    bool Eof() const override { return FPos >= FAnswer.Rows.size(); }
    void CloseCursor() override {}
    void SetOptions(const TOraExecOptions& options) override { FOptions = options; }
    TOraExecOptions Options() const override { return FOptions; }
    TOraWarning LastWarning() const override { return {}; }
    qint64 ExecuteArray(TOraBinds& binds, int iterations) override;
    std::vector<TOraBatchError> BatchErrors() const override { return FBatchErrors; }
    TOraCursorRef NextImplicitResult() override { return nullptr; }
    void CommitOnSuccess();

    TOraExecOptions FOptions;
    std::vector<TOraBatchError> FBatchErrors;

    std::shared_ptr<TFakeServer> FServer;
    TConn* FConn;
    QString FSql;
    int FCode;
    TAnswer FAnswer;
    size_t FPos = 0;
    qint64 FRows = 0;
    int FOffset = 0;
};

class TConn : public IOraConnection {
public:
    explicit TConn(std::shared_ptr<TFakeServer> s) : FServer(std::move(s)) {}
    void BeginSession(const TOraLogon& logon) override
    {
        FServer->Log(QStringLiteral("logon %1").arg(logon.UserName));
        FServer->LastLogon = logon;
        if (FServer->LogonError)
            throw rtl::EOraError(QStringLiteral("ORA-%1: logon refused").arg(FServer->LogonError, 5, 10, QChar(u'0')));
        FBegun = true;
    }
    void ChangePassword(const TOraLogon& logon, const QString& newPassword) override
    {
        FServer->Log(QStringLiteral("password %1 %2").arg(logon.UserName, newPassword));
        FBegun = true;
    }
    void EndSession() override { FBegun = false; }
    void Detach() override { FServer->Log(QStringLiteral("detach")); FBegun = false; }
    bool SessionBegun() const override { return FBegun; }
    QString ServerVersion() override { return QStringLiteral("Fake Database Release 19.3.0.0.0 - Test"); }
    int ServerVersionNumber() override { return 190300; }
    void Ping() override
    {
        CheckAlive();
        FServer->Log(QStringLiteral("ping"));
    }
    std::unique_ptr<IOraStatement> Prepare(const QString& sql) override
    {
        CheckAlive();
        return std::make_unique<TStmt>(FServer, this, sql);
    }
    void Commit() override { CheckAlive(); FServer->Log(QStringLiteral("commit")); FTrans = false; }
    void Rollback() override { CheckAlive(); FServer->Log(QStringLiteral("rollback")); FTrans = false; }
    bool InTransaction() override { return FTrans; }
    TOraLobRef CreateTemporaryLob(TOraLobKind) override { return nullptr; }
    TOraWarning LastWarning() const override { return {}; }
    void SetClientInfo(const TOraClientInfo&) override {}
    void SetCallTimeout(int) override {}
    void Break() override
    {
        QMutexLocker l(&FServer->Lock);
        FBroken = true;
        FServer->Wake.wakeAll();
    }
    void Reset() override
    {
        FServer->Log(QStringLiteral("reset"));
        if (const int code = FServer->ResetError) {
            FDead = true;
            throw rtl::EOraError(QStringLiteral("ORA-%1: reset failed").arg(code, 5, 10, QChar(u'0')));
        }
        QMutexLocker l(&FServer->Lock);
        FBroken = false;
    }
    void CheckAlive()
    {
        if (FDead) throw rtl::EOraError(QStringLiteral("ORA-03114: not connected to ORACLE"));
    }

    std::shared_ptr<TFakeServer> FServer;
    bool FBegun = false;
    bool FTrans = false;
    bool FDead = false;
    bool FBroken = false;
};

std::vector<TOraColumn> TStmt::Describe()
{
    FServer->Log(QStringLiteral("describe ") + FSql);
    const TAnswer a = FServer->AnswerFor(FSql);
    if (!a.Error.isEmpty()) {
        FOffset = a.ErrorOffset;
        throw rtl::EOraError(a.Error);
    }
    return a.Columns;
}

void TStmt::CommitOnSuccess()
{
    if (FOptions.CommitOnSuccess) FConn->Commit();
}

qint64 TStmt::ExecuteArray(TOraBinds& binds, int iterations)
{
    FBatchErrors.clear();
    const bool commit = FOptions.CommitOnSuccess;
    FOptions.CommitOnSuccess = false;
    qint64 n;
    try {
        n = ExecuteIterations(binds, iterations, FOptions.BatchErrors, FBatchErrors, [this](TOraBinds& one) {
            Execute(one);
            return RowsProcessed();
        });
    } catch (...) {
        FOptions.CommitOnSuccess = commit;
        throw;
    }
    FOptions.CommitOnSuccess = commit;
    CommitOnSuccess();
    return n;
}

void TStmt::Execute(TOraBinds& binds)
{
    FConn->CheckAlive();
    QStringList b;
    for (const auto& bind : binds)
        b << QStringLiteral("%1=%2").arg(bind.Name, bind.IsNull ? QStringLiteral("null") : bind.Value.toString());
    FServer->Log(QStringLiteral("execute ") + FSql + (b.isEmpty() ? QString() : u' ' + b.join(u',')));
    FServer->Enter();
    struct TLeave { TFakeServer* s; ~TLeave() { s->Leave(); } } leave{FServer.get()};
    if (FServer->TakeLose()) {
        FConn->FDead = true;
        throw rtl::EOraError(QStringLiteral("ORA-03113: end-of-file on communication channel"));
    }
    FAnswer = FServer->AnswerFor(FSql);
    if (FAnswer.SleepMs) QThread::msleep(FAnswer.SleepMs);
    if (FAnswer.Block) {
        // A break that came before the call reached this point is honoured, not forgotten.
        QMutexLocker l(&FServer->Lock);
        const int released = FServer->Released;
        while (!FConn->FBroken && FServer->Released == released) FServer->Wake.wait(&FServer->Lock);
        if (FConn->FBroken) {
            FConn->FBroken = false;
            throw rtl::EOraError(QStringLiteral("ORA-01013: user requested cancel of current operation"));
        }
    }
    if (!FAnswer.Error.isEmpty()) {
        FOffset = FAnswer.ErrorOffset;
        throw rtl::EOraError(FAnswer.Error);
    }
    if (FAnswer.ChangesData) FConn->FTrans = true;
    FRows = FAnswer.Columns.empty() ? FAnswer.RowsProcessed : 0;
    for (auto& bind : binds) {
        if (bind.Direction == TOraBindDirection::Input) continue;
        auto it = FAnswer.Out.find(bind.Name.toUpper());
        bind.Value = it == FAnswer.Out.end() ? QVariant() : it->second;
        bind.IsNull = !bind.Value.isValid();
    }
    CommitOnSuccess();
}

class TDriver : public IOraDriver {
public:
    QString Name() const override { return QStringLiteral("fake"); }
    QString ClientVersion() override { return QStringLiteral("1.0"); }
    std::unique_ptr<IOraConnection> Attach(const QString& connectString) override
    {
        std::shared_ptr<TFakeServer> server;
        {
            QMutexLocker l(&ServersLock());
            auto it = Servers().find(connectString.section(u':', 1).toLower());
            if (it != Servers().end()) server = it->second.lock();
        }
        if (!server)
            throw rtl::EOraError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
        server->LastConnectString = connectString;
        server->Log(QStringLiteral("attach ") + connectString);
        return std::make_unique<TConn>(server);
    }
};

} // namespace

std::shared_ptr<TFakeServer> TFakeServer::Create(const QString& name)
{
    if (!IsOraDriverRegistered(QStringLiteral("fake"))) {
        auto driver = std::make_shared<TDriver>();
        RegisterOraDriver(QStringLiteral("fake"), [driver](const QString&) { return driver; });
    }
    auto server = std::make_shared<TFakeServer>();
    QMutexLocker l(&ServersLock());
    Servers()[name.toLower()] = server;
    return server;
}

void TFakeServer::On(const QString& sql, TAnswer answer)
{
    QMutexLocker l(&Lock);
    FAnswers[sql] = std::move(answer);
}

TAnswer TFakeServer::Query(const QStringList& columns, const QList<QStringList>& rows)
{
    TAnswer a;
    for (const auto& c : columns) {
        TOraColumn col;
        col.Name = c;
        col.TypeCode = OraType::VARCHAR2;
        col.TypeName = QStringLiteral("VARCHAR2");
        col.Size = col.CharLength = 100;
        a.Columns.push_back(col);
    }
    for (const auto& r : rows) {
        TOraRow row;
        for (const auto& v : r) row.push_back(v.isNull() ? QVariant() : QVariant(v));
        a.Rows.push_back(row);
    }
    return a;
}

TAnswer TFakeServer::AnswerFor(const QString& sql)
{
    QMutexLocker l(&Lock);
    auto it = FAnswers.find(sql);
    if (it != FAnswers.end()) return it->second;
    TAnswer a;
    a.RowsProcessed = 1;
    a.ChangesData = SqlFunctionCodeOf(sql) != SqlCode::Select;
    return a;
}

void TFakeServer::Log(const QString& call)
{
    QMutexLocker l(&Lock);
    FCalls << call;
}

QStringList TFakeServer::Calls() const
{
    QMutexLocker l(&Lock);
    return FCalls;
}

void TFakeServer::ClearCalls()
{
    QMutexLocker l(&Lock);
    FCalls.clear();
}

int TFakeServer::Count(const QString& prefix) const
{
    int n = 0;
    for (const auto& c : Calls()) if (c.startsWith(prefix)) ++n;
    return n;
}

void TFakeServer::LoseConnectionOnNextExecute()
{
    QMutexLocker l(&Lock);
    FLose = true;
}

bool TFakeServer::TakeLose()
{
    QMutexLocker l(&Lock);
    const bool lose = FLose;
    FLose = false;
    return lose;
}

void TFakeServer::ReleaseBlocked()
{
    QMutexLocker l(&Lock);
    ++Released;
    Wake.wakeAll();
}

void TFakeServer::Enter()
{
    QMutexLocker l(&Lock);
    FMaxRunning = std::max(FMaxRunning, ++FRunning);
}

void TFakeServer::Leave()
{
    QMutexLocker l(&Lock);
    --FRunning;
}

} // namespace fake
