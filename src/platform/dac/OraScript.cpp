#include "platform/dac/OraScript.h"

#include "platform/data/DB.h"

#include <QScopeGuard>

namespace dac {

TOraScript::TOraScript(QObject* owner) : QObject(owner) {}
TOraScript::~TOraScript() = default;

QString TOraScript::SQL() const
{
    return FFile ? FFile->ScriptText() : FSQL;
}

void TOraScript::SetSQL(const QString& text)
{
    FFile.reset();
    FSQL = text;
}

void TOraScript::AddSQL(const QString& line)
{
    const QString sql = SQL();
    SetSQL(sql.isEmpty() ? line : sql + u'\n' + line);
}

void TOraScript::LoadFromFile(const QString& fileName)
{
    TScriptFile file = TOraScriptParser::ParseFile(fileName);
    FSQL.clear();
    FFile = std::move(file);
}

TScriptStatements TOraScript::Statements() const
{
    return FFile ? FFile->Statements() : TOraScriptParser::Parse(FSQL);
}

void TOraScript::BreakExec()
{
    FBreak = true;
    if (TOraSession* s = FSession) s->BreakExec(this);
}

TOraBind* TOraScript::FindParam(const QString& name)
{
    for (TOraBind& b : FParams)
        if (b.Name.compare(name, Qt::CaseInsensitive) == 0) return &b;
    return nullptr;
}

void TOraScript::Execute()
{
    TOraSession* session = FSession;
    if (!session) throw db::EDatabaseError(QStringLiteral("Session is not defined"));
    // A file's statements stay views until each is sent; a text's are slices of it.
    const std::optional<TScriptFile> file = FFile;
    const TScriptStatements statements = file ? TScriptStatements() : TOraScriptParser::Parse(FSQL);
    const qsizetype count = file ? file->size() : statements.size();
    FBreak = false;
    // A break that comes while a statement is on its way is kept by the run and ends that
    // statement with ORA-01013; one between two statements ends the script the same way.
    TOraSession::TRun run(session, this);
    FExecuting = true;
    auto done = qScopeGuard([this] { FExecuting = false; });
    for (qsizetype k = 0; k < count; ++k) {
        if (FBreak)
            throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
        FCurrent = file ? file->Statement(k) : statements[k];
        // A client line (SQL*Plus's settings, notes and commands, another tool's LOAD) is the
        // client's business: no server runs it.
        if (FCurrent.IsSqlPlus) continue;
        QString sql = FCurrent.Text;
        bool omit = false;
        if (BeforeExecute) BeforeExecute(this, sql, omit);
        if (omit) continue;
        TOraSession::TExecResult r;
        try {
            session->Execute(r, this, tfQExecute, clExecute, sql, FParams, FAutoCommit);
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
