#pragma once
// TOraSQL: one statement or PL/SQL block with in/out parameters, executed on its session
// (also as array DML: Execute(iterations) with array parameters).

#include "platform/dac/OraParams.h"
#include "platform/dac/OraSession.h"

#include <QObject>
#include <QPointer>

#include <atomic>

namespace dac {

class TOraSQL : public QObject {
    Q_OBJECT
public:
    explicit TOraSQL(QObject* owner = nullptr);
    ~TOraSQL() override;

    TOraSession* Session() const { return FSession; }
    void SetSession(TOraSession* session) { FSession = session; }

    QString SQL() const { return FSQL; }
    // Takes the parameters and macros of the new text (same-named ones keep their settings).
    void SetSQL(const QString& text);
    void AddSQL(const QString& line);
    QString FinalSQL() const { return FMacros.Expand(FSQL); }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool v) { FParamCheck = v; }
    TOraParams& Params() { return FParams; }
    int ParamCount() const { return FParams.Count(); }
    TOraParam* ParamByName(const QString& name) const { return FParams.ParamByName(name); }
    TOraParam* FindParam(const QString& name) const { return FParams.FindParam(name); }
    TMacros& Macros() { return FMacros; }
    TMacro* MacroByName(const QString& name) const { return FMacros.MacroByName(name); }
    TMacro* FindMacro(const QString& name) const { return FMacros.FindMacro(name); }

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

    int SQLType() const { return FSQLType; }
    qint64 RowsProcessed() const { return FRowsProcessed; }
    int ErrorOffset() const { return FErrorOffset; }

    std::function<void(TOraSQL* sender, bool result)> AfterExecute;

private:
    void Run(int iterations);

    QPointer<TOraSession> FSession;
    QString FSQL;
    bool FParamCheck = true;
    TOraParams FParams;
    TMacros FMacros;
    bool FPrepared = false;
    bool FAutoCommit = true;
    std::atomic<bool> FExecuting{false};
    int FSQLType = 0;
    qint64 FRowsProcessed = 0;
    int FErrorOffset = 0;
};

} // namespace dac
