#pragma once
// The command window's interpreter: one engine per command window, made by the window with its
// console and its data components. It recognises the command language's commands (a command
// is either handled here or rewritten into SQL for the run to execute), keeps the options SET
// changes, prints the results of executed statements on the console and spools every line
// written to a file.
//
// The constructor connects the output query's AfterExecute to OraQueryCmdWndAfterExecute and
// the script component's to OraScript1AfterExecute, and turns the output query's own commit
// off (AUTOCOMMIT is the engine's). The window calls RumCmdMain with a text to run it,
// BreakExec for Break and SpoolStop when it closes. Four status panels are found by objectName
// under the owner (PanelTiming, PanelEcho, PanelHeading, PanelTermout): SET draws their
// caption black or medium grey.
//
// A run goes on a worker (TCmdExecThread, UCmdThread.h): RumCmdMain starts it and returns;
// while it runs the window stays usable, Execute is disabled and Break enabled, and Commit and
// Rollback are disabled (the worker holds the session). The statements, the after-execute
// handlers, the rows and the autotrace report run on the worker; commands and every console or
// spool write run on the window's thread, handed over in order (the output routines below post
// them when called on the worker). The run's end is handled once, by OnTerminateCmdExecThread
// on the window's thread. Flags read across the threads are atomics; BreakExec waits in a local
// event loop. The engine must not go while a run is under way: its owner breaks the run first.
//
// UCmdExec.cpp: state, console output, history and the dispatch of commands;
// UCmdExec_Set.cpp: SET and SHOW; UCmdExec_Output.cpp: statement output and spooling;
// UCmdExec_Run.cpp: starting, breaking and ending a run; UCmdThread.cpp: the worker.

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

#include "sqlwindows/UCmdThread.h"

class QEventLoop;
class QFile;
class QObject;
class QTimer;
class TFrmMDIChild;
namespace dac {
class TOraDataSet;
class TOraQuery;
class TOraScript;
class TOraSession;
}
namespace editor { class TSyntaxMemo; }
namespace db { class TMemTableEh; }

// The autotrace switches of SET AUTOTRACE.
struct TCmdAutotrace {
    bool Enabled = false;
    bool TraceOnly = false;
    bool Explain = false;
    bool Statistics = false;
};

class TCmdEngine {
public:
    // Clears the console, writes the connection lines and the first prompt.
    TCmdEngine(TFrmMDIChild* AOwner, editor::TSyntaxMemo* ASMCmd, dac::TOraSession* AOraSession1,
               dac::TOraQuery* AOraQuery1, dac::TOraQuery* AOraQueryCmdWnd, dac::TOraScript* AOraScript1);
    ~TCmdEngine();
    TCmdEngine(const TCmdEngine&) = delete;
    TCmdEngine& operator=(const TCmdEngine&) = delete;

    // ---- the window's parts
    TFrmMDIChild* pOwner;
    editor::TSyntaxMemo* SMCmd;
    dac::TOraSession* OraSession1;
    dac::TOraQuery* OraQuery1;
    dac::TOraQuery* OraQueryCmdWnd;
    dac::TOraScript* OraScript1;

    // ---- state and options
    bool bDocumentMode = false;
    // The run did not start from a typed command: EXIT then ends only the run.
    bool bScriptPasteFromClipboard = false;
    int FArraySize = 25;
    // The last text executed as SQL (RUN, EDIT).
    QString FSQLBuffer;
    // -1 off; 0 (or 1) commit after every statement; n after every n statements.
    qint64 FAutoCommit = -1;
    qint64 FAutoCommitCounter = 0;
    QString FColsep = QStringLiteral(" ");
    QString FDefine = QStringLiteral("&");
    QString FNullStr;
    bool FServerOutput = false;
    // -1 unlimited.
    int FServerOutputSize = 1000000;
    QString FSuffix = QStringLiteral("sql");
    QString FUnderline = QStringLiteral("-");
    QString FBlockTerminator = QStringLiteral(".");
    // -1 when COLSEP was set directly.
    int FSpaceCount = -1;
    TCmdAutotrace AutotraceCmd;
    // The file being spooled to; empty when not spooling.
    QString SpoolFileName;
    // The open spool file: each line is appended as it is written.
    std::unique_ptr<QFile> SpoolFile;
    std::atomic<bool> bScriptExecuting{false};
    std::atomic<bool> bBreakExec{false};
    std::atomic<bool> bBreakScript{false};
    std::atomic<bool> bBreakMarkered{false};
    QString ConnectionStringLocal;
    // The folder "@@" names are resolved against: that of the last script file started.
    QString CurrentSobakaFolder;
    QString OracleVersion;
    // Command history, oldest first, at most 50.
    QStringList CommandsBufferList;
    int CommandsBufferCurrentIndex = -1;
    // The current run's worker; null while idle.
    TCmdExecThread* FCmdExecThread = nullptr;
    // Milliseconds of the last statement.
    int TimeOfExecution = 0;
    std::atomic<bool> FCloseWindow{false};
    // The switches the status panels toggle while a run may read them.
    std::atomic<bool> FEcho{false};
    std::atomic<bool> FTiming{false};
    // -1 off; else the row count from which "n rows selected" is printed.
    std::atomic<int> FFeedBack{2};
    std::atomic<bool> FAutoPrint{false};
    std::atomic<bool> FVerify{false};
    std::atomic<bool> FHeading{true};
    std::atomic<bool> FTermOut{true};
    std::atomic<bool> FCmdExecFromFile{false};
    // Number of the last ORA- error.
    int ShowLastErr = 0;

    // Script files started inside one another stop at this depth.
    static constexpr int MaxScriptNesting = 20;

    // ---- commands
    // True: handled; false: ACmd (perhaps rewritten) is to be executed as SQL.
    bool ExecSqlPlusCmdWrap(QString& ACmd);
    bool ExecSqlPlusCmd(QString& ACmd, const QStringList& AParams);

    // ---- history
    void AddCmdToBuffer(const QString& ACmd);
    QString GetCommandFromBuffer(bool AIncCommand);
    QString GetClearCommandFromBuffer(const QString& AText) const;

    // ---- console
    void CmdClear();
    void ShowConnectInfo();
    void AddSQLLineConst();
    void AddDocLineConst();
    void AddSQLLineWithNumber(int N);
    bool CanOutputToScreen() const;
    // Marks the console's last Length(AText) characters red.
    void DrawError(const QString& AText);
    // Writes AText as a line and marks it red.
    void DrawAndPrintError(const QString& AText);

    // ---- output and spooling
    // A console line (when CanOutputToScreen) and a spool line (when spooling).
    void ToSpool(const QString& AText);
    // The same, replacing the console's last line.
    void ToSpool2(const QString& AText);
    void SpoolStart(const QString& AFileName);
    void SpoolStop();

    // ---- the data components' events
    void OraQueryCmdWndAfterExecute(dac::TOraDataSet* Sender, bool Result);
    void OraScript1AfterExecute(dac::TOraScript* Sender, const QString& SQL);

    // ---- runs
    // Starts a run of a text on a worker and returns: AManualEnterRun for a command typed at
    // the prompt (not echoed, EXIT closes the window). Nothing starts while a run is under way.
    void RumCmdMain(const QString& AScript, bool AManualEnterRun);
    // Breaks the run: its running call ends with the server's cancel error, the run stops after
    // it. Returns when the run has ended, having handled events meanwhile.
    void BreakExec();
    bool IsBreakExecution() const;
    // The cancel message (once per run); clears both break flags.
    void BreakScriptInternal();
    void CancelBreakExecution();
    // The end of a run, on the window's thread: the worker is freed, the prompt written and
    // the window made idle (or closed after EXIT typed).
    void OnTerminateCmdExecThread();

    // ---- describe and autotrace output
    void PaintDescribeObject(const QString& AOwner, const QString& AName);
    void PaintExplain();
    void PaintStatistics();

    // ---- autotrace's components (the engine owns them)
    // The ten statistics autotrace reports, for a session id; on the main session.
    std::unique_ptr<dac::TOraQuery> QCmdStatistics;
    // value, name: the snapshot of a run's start, then each query's differences.
    std::unique_ptr<db::TMemTableEh> MT_CmdStatistics;
    // The plan-table rows of the last query, with the calculated Description.
    std::unique_ptr<db::TMemTableEh> MT_Expl_plan;

    // Draws a status panel's caption black (on) or medium grey (off); nothing when the owner
    // has no child of that name.
    void SetPanelState(const QString& APanelName, bool AOn);

private:
    friend class TCmdExecThread;
    friend class TCmdRunContext;
    // Whether the caller is the run's worker (its writes are posted, not made).
    bool OnRunThread() const;
    // Applies the worker's writes in order; the console paints at most every 50 ms meanwhile.
    void ApplyConsoleOps(const std::vector<TCmdConsoleOp>& AOps);
    // The error window, shown on the window's thread in its place among the console writes.
    void ShowErrorWindow(const QString& AText);
    // Lets the console paint again at once (its painting is held between a run's batches).
    void PaintConsoleNow();
    // Appends lines to the console (no spooling).
    void ConsoleAppend(const QString& AText);
    void ConsoleAppendUtf8(const QByteArray& ALine);
    void ConsoleReplaceLast(const QString& AText);
    // Appends a line to the spool file; a failure is a red line and ends spooling.
    void SpoolWrite(const QByteArray& ALine);
    bool ExecSetCmd(QString& ACmd, const QStringList& AParams);
    bool ExecShowCmd(QString& ACmd, const QStringList& AParams);
    void RunScriptFile(const QString& ACmd, const QStringList& AParams);
    void DescribeCmd(const QString& ARest);
    void GetCmd(const QString& ARest, const QStringList& AParams);
    void HostCmd(const QString& ARest, const QStringList& AParams);
    // Returns the number of rows printed.
    qint64 PrintRows(dac::TOraDataSet* DataSet);

    // Autotrace (UCmdExec_Autotrace.cpp).
    void CreateAutotraceComponents();
    // At the start of a run with autotrace on: the session id and the statistics snapshot.
    void AutotraceRunStart();
    // The report after a query: plan and statistics, as SET AUTOTRACE asks.
    void AutotraceAfterQuery(const QString& ASQL);
    // Runs one statement on the window's session without committing.
    void ExecPlanStatement(const QString& ASQL);

    // Executes a text that is no handled command: each statement through the output query,
    // then the script's after-execute handler. Returns the error that ended it; empty when none.
    QString ExecuteSql(const QString& AText);
    // Writes an echo line in place of an empty last line or prompt, else after it.
    void Echo(const QString& AText);

    int FScriptNesting = 0;
    // A script file START, @ or @@ read for the run's worker to run next.
    bool FStartedScript = false;
    QString FStartedScriptText;
    // Lives on the window's thread: the worker's hand-overs and its end are delivered to it.
    std::unique_ptr<TCmdRunContext> FContext;
    // The local event loops waiting for the run's end (BreakExec).
    std::vector<QEventLoop*> FRunEndWaiters;
    // The console's last paint during a run, and the timer that lets it paint again.
    static constexpr qint64 ConsolePaintMs = 50;
    QElapsedTimer FPaintClock;
    std::unique_ptr<QTimer> FPaintTimer;
    QElapsedTimer FStatementTimer;
    // Bytes the console's buffer was last given room for.
    long FConsoleRoom = 0;
    // Rows the last query printed (for "rows processed").
    qint64 FLastRows = 0;
    // The statistics values each query's differences are taken from, by name: the run's
    // snapshot, then the values read after the previous query.
    QHash<QString, double> FStatBaseline;
};
