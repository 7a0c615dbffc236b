#include "platform/dac/standin/StandinDriver.h"

#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/rtl/SysUtils.h"

#include <mutex>

namespace dac::standin {

namespace {

[[noreturn]] void NotConnected()
{
    throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
}

class TStandinStatement : public IOraStatement {
public:
    TStandinStatement(std::weak_ptr<TStandinSession> session, QString text)
        : FSession(std::move(session)), FText(std::move(text)), FCode(SqlFunctionCodeOf(FText))
    {
    }

    TStandinStatement(std::weak_ptr<TStandinSession> session, std::shared_ptr<TRowSource> rows)
        : FSession(std::move(session)), FCode(SqlCode::Select), FRows(std::move(rows))
    {
    }

    ~TStandinStatement() override
    {
        // Most statements (a script's INSERTs) leave nothing open to close.
        if (!FRows && FImplicit.empty()) return;
        auto s = FSession.lock();
        if (!s) return;   // the session closed its cursors as it ended
        // Closing the cursor is the session's work: when another thread's call holds the
        // session, it is done as that call ends, not waited for here.
        TStandinSession* session = s.get();
        s->CallLock().Free([session, rows = std::move(FRows), implicit = std::move(FImplicit)]() mutable {
            if (rows) {
                rows->Close();
                session->Server().CountFreedOnDrop();
            }
            rows.reset();
            implicit.clear();
        });
    }

    int SqlFunctionCode() const override { return FCode; }

    QStringList BindNames() override
    {
        auto s = Session();
        std::lock_guard call(s->CallLock());
        return s->BindNames(FText);
    }

    std::vector<TOraColumn> Describe() override
    {
        if (FRows) return FRows->Columns;
        auto s = Session();
        std::lock_guard call(s->CallLock());
        try {
            return s->Describe(FText);
        } catch (const rtl::EOraError&) {
            FParseErrorOffset = s->ParseErrorOffset();
            throw;
        }
    }

    // What the statement's previous execute left: its rows, counts, warning and results.
    void ForgetLastRun()
    {
        if (FRows) {
            FRows->Close();
            FRows.reset();
        }
        FParseErrorOffset = 0;
        FProcessed = 0;
        FWarning = TOraWarning();
        FImplicit.clear();
    }

    void Execute(TOraBinds& binds) override
    {
        auto s = Session();
        std::lock_guard call(s->CallLock());
        if (FText.isEmpty()) throw rtl::EOraError(QStringLiteral("ORA-24333: zero iteration count"));
        ForgetLastRun();
        try {
            TExecResult r = s->Execute(FText, binds);
            if (r.SqlCode) FCode = r.SqlCode;
            FProcessed = r.RowsProcessed;
            FRows = r.Rows;
            FWarning = r.Warning;
            FImplicit.assign(r.ImplicitResults.rbegin(), r.ImplicitResults.rend());
            if (FOptions.CommitOnSuccess) {
                s->Commit();
                s->SetLogonWarning(FWarning);   // the call's warning outlives its commit
            }
        } catch (const rtl::EOraError&) {
            FParseErrorOffset = s->ParseErrorOffset();
            throw;
        }
    }

    qint64 ExecuteArray(TOraBinds& binds, int iterations) override
    {
        FBatchErrors.clear();
        auto s = Session();
        std::lock_guard call(s->CallLock());
        if (FText.isEmpty()) throw rtl::EOraError(QStringLiteral("ORA-24333: zero iteration count"));
        ForgetLastRun();
        try {
            FProcessed = s->ExecuteArray(FText, binds, iterations, FOptions.BatchErrors, FBatchErrors);
            FWarning = s->LastWarning();
            if (FOptions.CommitOnSuccess) {
                s->Commit();
                s->SetLogonWarning(FWarning);   // the call's warning outlives its commit
            }
        } catch (const rtl::EOraError&) {
            FParseErrorOffset = s->ParseErrorOffset();
            throw;
        }
        return FProcessed;
    }

    void SetOptions(const TOraExecOptions& options) override { FOptions = options; }
    TOraExecOptions Options() const override { return FOptions; }
    TOraWarning LastWarning() const override { return FWarning; }
    std::vector<TOraBatchError> BatchErrors() const override { return FBatchErrors; }
    TOraCursorRef NextImplicitResult() override
    {
        if (FImplicit.empty()) return nullptr;
        auto rows = std::move(FImplicit.back());
        FImplicit.pop_back();
        return MakeCursorStatement(FSession, std::move(rows));
    }

    qint64 RowsProcessed() const override { return FRows ? FRows->Fetched : FProcessed; }

    int ParseErrorOffset() const override { return FParseErrorOffset; }

    std::vector<TOraColumn> Columns() override
    {
        if (FRows) return FRows->Columns;
        return {};
    }

    int Fetch(int maxRows, std::vector<TOraRow>& rows) override
    {
        auto s = Session();
        if (!FRows) throw rtl::EOraError(QStringLiteral("ORA-24338: statement handle not executed"));
        if (maxRows <= 0) return 0;
        std::lock_guard call(s->CallLock());
        const size_t first = rows.size();
        const int n = s->Fetch(FText, *FRows, maxRows, rows);
        if (FOptions.DeferLongs) DeferLongs(rows, first);
        return n;
    }

    int FetchInto(int maxRows, IOraRowSink& sink) override
    {
        auto s = Session();
        if (!FRows) throw rtl::EOraError(QStringLiteral("ORA-24338: statement handle not executed"));
        if (maxRows <= 0) return 0;
        // LONG values deferred as locators are made by Fetch.
        if (FOptions.DeferLongs)
            for (const TOraColumn& c : FRows->Columns)
                if (c.TypeCode == OraType::LONG || c.TypeCode == OraType::LONG_RAW) return IOraStatement::FetchInto(maxRows, sink);
        std::lock_guard call(s->CallLock());
        return s->FetchInto(FText, *FRows, maxRows, sink);
    }

    bool Eof() const override { return !FRows || FRows->Eof(); }

    void CloseCursor() override
    {
        if (!FRows) return;
        auto s = FSession.lock();
        if (!s) return FRows->Close();
        std::lock_guard call(s->CallLock());
        FRows->Close();
    }

private:
    std::shared_ptr<TStandinSession> Session() const
    {
        auto s = FSession.lock();
        if (!s || s->IsDead()) NotConnected();
        return s;
    }

    // LONG and LONG RAW values become locators, read when asked.
    void DeferLongs(std::vector<TOraRow>& rows, size_t first)
    {
        const auto& columns = FRows->Columns;
        for (size_t c = 0; c < columns.size(); ++c) {
            const int type = columns[c].TypeCode;
            if (type != OraType::LONG && type != OraType::LONG_RAW) continue;
            for (size_t r = first; r < rows.size(); ++r) {
                QVariant& v = rows[r][c];
                if (!v.isValid() || v.isNull()) continue;
                auto lob = std::make_shared<TStandinLob>(type == OraType::LONG ? TOraLobKind::Long : TOraLobKind::LongRaw,
                                                         FSession, false);
                if (type == OraType::LONG) lob->Text = v.toString();
                else lob->Bytes = v.toByteArray();
                v = QVariant::fromValue<TOraLobRef>(lob);
            }
        }
    }

    std::weak_ptr<TStandinSession> FSession;
    QString FText;
    int FCode = 0;
    qint64 FProcessed = 0;
    int FParseErrorOffset = 0;
    std::shared_ptr<TRowSource> FRows;
    TOraExecOptions FOptions;
    TOraWarning FWarning;
    std::vector<TOraBatchError> FBatchErrors;
    // The implicit results not taken yet, the next last (a deque would allocate for every statement).
    std::vector<std::shared_ptr<TRowSource>> FImplicit;
};

class TStandinConnection : public IOraConnection {
public:
    explicit TStandinConnection(std::shared_ptr<TStandinServer> server) : FServer(std::move(server)) {}
    ~TStandinConnection() override { Detach(); }

    void BeginSession(const TOraLogon& logon) override
    {
        Attached();
        EndSession();
        TOraWarning warning;
        auto s = FServer->Logon(logon.UserName, logon.Password, logon.ProxyClient, &warning);
        s->SetLogonWarning(warning);
        s->SetClientInfo(FClientInfo);
        s->SetCallTimeout(FCallTimeout);
        // A LOGON trigger that fails refuses the logon.
        try {
            s->FireLogon();
        } catch (...) {
            s->End();
            throw;
        }
        std::lock_guard<std::mutex> lock(FSessionLock);
        FSession = std::move(s);
    }

    void ChangePassword(const TOraLogon& logon, const QString& newPassword) override
    {
        Attached();
        FServer->ChangePassword(logon.UserName, logon.Password, newPassword);
        TStandinLogEntry e;
        e.SessionId = FSession ? FSession->Id() : 0;
        e.User = logon.UserName.toUpper();
        e.Kind = QStringLiteral("password");
        e.Outcome = QStringLiteral("OK");
        FServer->AddLog(e);
        if (!FSession) {
            TOraLogon again = logon;
            again.Password = newPassword;
            BeginSession(again);
        }
    }

    void EndSession() override
    {
        std::shared_ptr<TStandinSession> s;
        {
            std::lock_guard<std::mutex> lock(FSessionLock);
            s = std::move(FSession);
            FSession.reset();
        }
        if (s) s->End();
    }

    void Detach() override
    {
        EndSession();
        FDetached = true;
    }

    bool SessionBegun() const override { return FSession != nullptr; }

    QString ServerVersion() override
    {
        Attached();
        return FServer->Banner();
    }

    int ServerVersionNumber() override
    {
        Attached();
        return FServer->ServerVersionNumber();
    }

    QString ServerRelease() override
    {
        Attached();
        return FServer->ServerVersion();
    }

    void Ping() override { Call(&TStandinSession::Ping); }

    std::unique_ptr<IOraStatement> Prepare(const QString& sqlText) override
    {
        return std::make_unique<TStandinStatement>(Session(), sqlText);
    }

    void Commit() override { Call(&TStandinSession::Commit); }
    void Rollback() override { Call(&TStandinSession::Rollback); }
    bool InTransaction() override { return FSession && !FSession->IsDead() && FSession->InTransaction(); }

    TOraLobRef CreateTemporaryLob(TOraLobKind kind) override
    {
        auto s = Session();
        if (kind != TOraLobKind::Clob && kind != TOraLobKind::NClob && kind != TOraLobKind::Blob)
            throw rtl::EOraError(QStringLiteral("ORA-22275: invalid LOB locator specified"));
        return std::make_shared<TStandinLob>(kind, s, true, true);
    }

    TOraWarning LastWarning() const override
    {
        auto s = FSession;
        return s && !s->IsDead() ? s->LastWarning() : TOraWarning();
    }

    void SetClientInfo(const TOraClientInfo& info) override
    {
        FClientInfo = info;
        if (FSession && !FSession->IsDead()) FSession->SetClientInfo(info);
    }

    void SetCallTimeout(int milliseconds) override
    {
        FCallTimeout = milliseconds;
        if (FSession) FSession->SetCallTimeout(milliseconds);
    }

    void Break() override
    {
        std::shared_ptr<TStandinSession> s;
        {
            std::lock_guard<std::mutex> lock(FSessionLock);
            s = FSession;
        }
        if (s) s->Break();
    }

    void Reset() override
    {
        if (FSession) FSession->Reset();
    }

private:
    void Attached() const
    {
        if (FDetached) NotConnected();
    }

    std::shared_ptr<TStandinSession> Session() const
    {
        Attached();
        if (!FSession) NotConnected();
        return FSession;
    }

    void Call(void (TStandinSession::*call)())
    {
        auto s = Session();
        std::lock_guard lock(s->CallLock());
        ((*s).*call)();
    }

    std::shared_ptr<TStandinServer> FServer;
    std::shared_ptr<TStandinSession> FSession;
    std::mutex FSessionLock;   // Break comes from other threads
    bool FDetached = false;
    TOraClientInfo FClientInfo;
    int FCallTimeout = 0;
};

class TStandinDriver : public IOraDriver {
public:
    QString Name() const override { return QStringLiteral("standin"); }
    QString ClientVersion() override { return QStringLiteral("1.0.0.0.0"); }
    std::unique_ptr<IOraConnection> Attach(const QString& connectString) override
    {
        return std::make_unique<TStandinConnection>(TStandinServer::ForConnectString(connectString));
    }
};

} // namespace

TOraCursorRef MakeCursorStatement(std::weak_ptr<TStandinSession> session, std::shared_ptr<TRowSource> rows)
{
    return std::make_shared<TStandinStatement>(std::move(session), std::move(rows));
}

void RegisterStandinDriver()
{
    if (IsOraDriverRegistered(QStringLiteral("standin"))) return;
    RegisterOraDriver(QStringLiteral("standin"), [](const QString&) { return std::make_shared<TStandinDriver>(); });
}

} // namespace dac::standin
