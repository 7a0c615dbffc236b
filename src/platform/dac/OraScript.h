#pragma once
// TOraScript: runs a script statement by statement on its session. The script is split on the
// client (OraScriptParser.h): ";" ends a SQL statement, a line holding only "/" ends a PL/SQL
// block. Each statement is sent without its terminator; before and after it the events fire, and
// a failing statement asks OnError whether to fail (raise the error, the default), abort (stop
// quietly) or continue with the next statement.

#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraSession.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <optional>

namespace dac {

enum TErrorAction { eaAbort, eaFail, eaException, eaContinue };

class TOraScript : public QObject {
    Q_OBJECT
public:
    explicit TOraScript(QObject* owner = nullptr);
    ~TOraScript() override;

    TOraSession* Session() const { return FSession; }
    void SetSession(TOraSession* session) { FSession = session; }

    QString SQL() const;
    void SetSQL(const QString& text);
    void AddSQL(const QString& line);
    // Reads the script from a file (by its byte-order mark, else UTF-8, else Windows-1252),
    // split where its bytes lie: a statement's text is made as it is sent.
    void LoadFromFile(const QString& fileName);
    // The statements of the script, as they will be sent.
    TScriptStatements Statements() const;

    // Runs all statements in order; client lines (SQL*Plus's, LOAD) are never sent.
    void Execute();
    bool Executing() const { return FExecuting.load(); }
    // Stops the script: the running statement, or the next one when the break comes between
    // two, ends with ORA-01013 and no further one starts.
    void BreakExec();

    // Commit after each statement (when the session's AutoCommit is on too). Default on.
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool v) { FAutoCommit = v; }

    // The statement being run (or the last one run): text, offsets and lines in SQL.
    const TScriptStatement& CurrentStatement() const { return FCurrent; }
    int StartPos() const { return FCurrent.StartPos; }
    int EndPos() const { return FCurrent.EndPos; }
    int StartLine() const { return FCurrent.StartLine; }
    int EndLine() const { return FCurrent.EndLine; }
    // Kind code and rows processed of the last statement run.
    int SQLType() const { return FOutcome.SQLType; }
    qint64 RowsProcessed() const { return FOutcome.RowsProcessed; }
    // Offset of the last parse error within its statement; 0 when none.
    int ErrorOffset() const { return FOutcome.ErrorOffset; }

    // Parameters bound by name in each statement that names them (the others ignore them);
    // output parameters hold what the last statement naming them returned.
    TOraBinds& Params() { return FParams; }
    // The parameter of that name (without colon, any case); null when there is none.
    TOraBind* FindParam(const QString& name);

    // sql may be changed; omit skips the statement.
    std::function<void(TOraScript* sender, QString& sql, bool& omit)> BeforeExecute;
    std::function<void(TOraScript* sender, const QString& sql)> AfterExecute;
    // action starts as eaFail.
    std::function<void(TOraScript* sender, const rtl::Exception& e, const QString& sql,
                       TErrorAction& action)> OnError;

private:
    QPointer<TOraSession> FSession;
    QString FSQL;
    std::optional<TScriptFile> FFile;   // the script loaded from a file, in place of FSQL
    bool FAutoCommit = true;
    std::atomic<bool> FExecuting{false};
    std::atomic<bool> FBreak{false};
    TScriptStatement FCurrent;
    TOraRunOutcome FOutcome;
    TOraBinds FParams;
};

} // namespace dac
