#include "platform/dac/OraSQL.h"

#include "platform/dac/OraSQLText.h"

#include <QScopeGuard>

namespace dac {

TOraSQL::TOraSQL(QObject* owner) : QObject(owner) {}
TOraSQL::~TOraSQL() = default;

void TOraSQL::SetSQL(const QString& text)
{
    KeepSQL(text, true);
    FPrepared = false;
}

void TOraSQL::AddSQL(const QString& line)
{
    SetSQL(SQL().isEmpty() ? line : SQL() + u'\n' + line);
}

void TOraSQL::BreakExec()
{
    if (TOraSession* s = FSession) s->BreakExec(this);
}

void TOraSQL::Prepare()
{
    TOraSession* session = FSession;
    if (!session) throw db::EDatabaseError(QStringLiteral("Session is not defined"));
    const QString sql = FinalSQL();
    TOraSession::TExecResult r;
    try {
        session->Describe(r, this, sql);
    } catch (...) {
        FOutcome.ErrorOffset = r.ErrorOffset;
        session->Release(r.Statement);
        throw;
    }
    session->Release(r.Statement);
    FOutcome.ErrorOffset = 0;
    FOutcome.SQLType = r.SqlCode;
    FPrepared = true;
}

void TOraSQL::Execute()
{
    Run(0);
}

void TOraSQL::Execute(int iterations)
{
    if (iterations < 1) throw db::EDatabaseError(QStringLiteral("Invalid number of iterations: %1").arg(iterations));
    Run(iterations);
}

void TOraSQL::Run(int iterations)
{
    TOraSession* session = FSession;
    if (!session) throw db::EDatabaseError(QStringLiteral("Session is not defined"));
    const QString sql = FinalSQL();
    const int code = SqlFunctionCodeOf(sql);
    const bool plsql = code == SqlCode::PlSqlBlock || code == SqlCode::Call;
    TOraBinds binds = BindParams(sql, plsql);
    if (iterations > 0) {
        // A plain parameter of an array run repeats its value.
        for (TOraBind& b : binds) {
            if (FindParam(b.Name)->Length() != 1) continue;
            QVariantList items;
            for (int i = 0; i < iterations; ++i) items << b.Value;
            b.Value = items;
        }
    }
    TOraSession::TRun run(session, this);
    FExecuting = true;
    auto done = qScopeGuard([this] { FExecuting = false; });
    TOraExecOptions options;
    options.BatchErrors = FBatchErrors;
    ExecuteRecorded(*session, this, sql, binds, FAutoCommit, iterations, code, FOutcome,
                    [this] { if (AfterExecute) AfterExecute(this, false); }, options);
    TakeOutputParams(binds, [session](const TOraLobRef& lob) { return session->ReadLob(lob); });
    if (AfterExecute) AfterExecute(this, true);
}

} // namespace dac
