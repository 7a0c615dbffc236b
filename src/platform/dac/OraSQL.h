#pragma once
// TOraSQL: one statement or PL/SQL block with in/out parameters, executed on its session
// (also as array DML: Execute(iterations) with array parameters).

#include "platform/dac/OraParams.h"
#include "platform/dac/OraSession.h"

#include <QObject>
#include <QPointer>

#include <atomic>

namespace dac {

class TOraSQL : public QObject, public TOraSqlText {
    Q_OBJECT
public:
    explicit TOraSQL(QObject* owner = nullptr);
    ~TOraSQL() override;

    TOraSession* Session() const { return FSession; }
    void SetSession(TOraSession* session) { FSession = session; }

    // Takes the parameters and macros of the new text (same-named ones keep their settings).
    void SetSQL(const QString& text);
    void AddSQL(const QString& line);

    // Parses and describes without running; a parse error raises with ErrorOffset set.
    void Prepare();
    void UnPrepare() { FPrepared = false; }
    bool Prepared() const { return FPrepared; }
    // Runs the statement once; output parameters receive their values.
    void Execute();
    // Array DML: runs it iterations times in one round trip, item i of every parameter in run i.
    void Execute(int iterations);
    bool Executing() const { return FExecuting.load(); }
    void BreakExec();

    // Commit after the statement (when the session's AutoCommit is on too). Default on.
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool v) { FAutoCommit = v; }

    int SQLType() const { return FOutcome.SQLType; }
    qint64 RowsProcessed() const { return FOutcome.RowsProcessed; }
    int ErrorOffset() const { return FOutcome.ErrorOffset; }
    // The warning the last run succeeded with (ORA-24344 after CREATE of a unit with
    // compilation errors, ...); none when it had none.
    TOraWarning LastWarning() const { return FOutcome.Warning; }

    // Array DML: failing iterations are listed by BatchErrors and the others done, instead of
    // the run stopping at the first error. Default off.
    bool BatchErrorsMode() const { return FBatchErrors; }
    void SetBatchErrorsMode(bool v) { FBatchErrors = v; }
    const std::vector<TOraBatchError>& BatchErrors() const { return FOutcome.BatchErrors; }

    // The cursors the last run returned implicitly (DBMS_SQL.RETURN_RESULT), in order; a
    // dataset opens one with SetCursor.
    const std::vector<TOraCursorRef>& ImplicitResults() const { return FOutcome.ImplicitResults; }

    std::function<void(TOraSQL* sender, bool result)> AfterExecute;

private:
    void Run(int iterations);

    QPointer<TOraSession> FSession;
    bool FPrepared = false;
    bool FAutoCommit = true;
    bool FBatchErrors = false;
    std::atomic<bool> FExecuting{false};
    TOraRunOutcome FOutcome;
};

} // namespace dac
