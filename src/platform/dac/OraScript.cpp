#include "platform/dac/OraScript.h"

#include "platform/data/DB.h"

#include <QScopeGuard>

namespace dac {

TOraScript::TOraScript(QObject* owner) : QObject(owner) {}
TOraScript::~TOraScript() = default;

void TOraScript::SetSQL(const QString& text)
{
    FSQL = text;
}

void TOraScript::AddSQL(const QString& line)
{
    FSQL = FSQL.isEmpty() ? line : FSQL + u'\n' + line;
}

void TOraScript::LoadFromFile(const QString& fileName)
{
    SetSQL(TOraScriptParser::LoadScriptFile(fileName));
}

void TOraScript::BreakExec()
{
    FBreak = true;
    if (TOraSession* s = FSession) s->BreakExec(this);
}

void TOraScript::Execute()
{
    TOraSession* session = FSession;
    if (!session) throw db::EDatabaseError(QStringLiteral("Session is not defined"));
    const TScriptStatements statements = Statements();
    FBreak = false;
    // A break that comes while a statement is on its way is kept by the run and ends that
    // statement with ORA-01013; one between two statements ends the script the same way.
    TOraSession::TRun run(session, this);
    FExecuting = true;
    auto done = qScopeGuard([this] { FExecuting = false; });
    for (const TScriptStatement& st : statements) {
        if (FBreak)
            throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
        FCurrent = st;
        QString sql = st.Text;
        bool omit = false;
        if (BeforeExecute) BeforeExecute(this, sql, omit);
        if (omit) continue;
        TOraBinds none;
        TOraSession::TExecResult r;
        try {
            session->Execute(r, this, tfQExecute, clExecute, sql, none, FAutoCommit);
            session->Release(r.Statement);
            FOutcome.Succeeded(r);
        } catch (const rtl::Exception& e) {
            session->Release(r.Statement);
            FOutcome.Failed(r, SqlFunctionCodeOf(sql));
            TErrorAction action = eaFail;
            if (OnError) OnError(this, e, sql, action);
            if (action == eaContinue && !FBreak) continue;
            if (action == eaAbort) return;
            throw;
        }
        if (AfterExecute) AfterExecute(this, sql);
    }
}

} // namespace dac
