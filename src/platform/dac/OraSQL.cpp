#include "platform/dac/OraSQL.h"

#include "platform/dac/OraSQLText.h"

#include <QScopeGuard>

namespace dac {

TOraSQL::TOraSQL(QObject* owner) : QObject(owner) {}
TOraSQL::~TOraSQL() = default;

void TOraSQL::SetSQL(const QString& text)
{
    FSQL = text;
    FPrepared = false;
    if (FParamCheck) FParams.SetNames(SqlParamNames(text));
    QStringList macros;
    for (const auto& m : FindSqlMacros(text)) macros << m.Name;
    FMacros.SetNames(macros);
}

void TOraSQL::AddSQL(const QString& line)
{
    SetSQL(FSQL.isEmpty() ? line : FSQL + u'\n' + line);
}

void TOraSQL::BreakExec()
{
    if (TOraSession* s = FSession) s->BreakExec();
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
        FErrorOffset = r.ErrorOffset;
        session->Release(r.Statement);
        throw;
    }
    session->Release(r.Statement);
    FErrorOffset = 0;
    FSQLType = r.SqlCode;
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
    TOraBinds binds;
    for (const QString& name : SqlParamNames(sql)) {
        if (const TOraParam* p = FParams.FindParam(name)) {
            TOraBind b = p->MakeBind(plsql);
            b.Name = name;
            if (iterations > 0 && p->Length() == 1) {
                // A plain parameter of an array run repeats its value.
                QVariantList items;
                for (int i = 0; i < iterations; ++i) items << b.Value;
                b.Value = items;
            }
            binds.push_back(std::move(b));
        }
    }
    FExecuting = true;
    auto done = qScopeGuard([this] { FExecuting = false; });
    TOraSession::TExecResult r;
    try {
        session->Execute(r, this, tfQExecute, clExecute, sql, binds, FAutoCommit, iterations);
    } catch (...) {
        FErrorOffset = r.ErrorOffset;
        FSQLType = r.SqlCode ? r.SqlCode : code;
        FRowsProcessed = 0;
        session->Release(r.Statement);
        if (AfterExecute) AfterExecute(this, false);
        throw;
    }
    session->Release(r.Statement);
    FErrorOffset = 0;
    FSQLType = r.SqlCode;
    FRowsProcessed = r.RowsProcessed;
    for (const auto& b : binds) {
        if (b.Direction == TOraBindDirection::Input) continue;
        if (TOraParam* p = FParams.FindParam(b.Name))
            p->TakeOutput(b, [session](const TOraLobRef& lob) { return session->ReadLob(lob); });
    }
    if (AfterExecute) AfterExecute(this, true);
}

} // namespace dac
