#pragma once
// The test window: one PL/SQL block or SQL statement, the test script, run with bind variables
// on the window's own session (TARGET_SESSION), the values of its variables read back and
// highlighted, a query's rows shown beside them.
//
// Form: the page control PCTestScript with "Test script" (the debug tool bar with tbRun, the
// page control PCDebug whose "Script" page holds the editor SMSQLWin, below a splitter the panel
// PanelParamsAndResult with PCVariables, pages "Params" (DBGridParams over MT_Params), "Watch
// list" and "Breakpoints", and right of it the hidden splitter SplitterSelectResult beside which a
// query's rows show), "DBMS Output" (SMOutput), "HTP Output", "Profiler" and "Statistics". The
// status bar StatusBarSQLWindow holds the execution indicator, the caret text, the elapsed time
// and the status text.
//
// Variables (UFrmTestWindow_Variables.cpp): one MT_Params row per bind variable (CheckedParam,
// Variable, Type, InOut, Value, OLDValue). A scan adds the script's new names as strings and
// clears CheckedParam of names it no longer has; the Test command fills the rows from the
// routine's arguments. Before a run the rows are bound: substitution rows are put into the text
// at word boundaries (a value is never searched again), the rest bound by direction (exactly "IN"
// or "OUT", any other text both ways), type and value as Unicode text, an empty value as null;
// Integer and Float bind an exact NUMBER and come back as the server's text. After it the output
// values of the scalar types are written back, a changed value painted yellow.
//
// The run (UFrmTestWindow_Run.cpp) follows the SQL window's: ExecuteSQL checks the protection
// level (not for a query), binds on the main thread, and a worker (TTestScriptExecThread) only
// makes the call (opens the query on its result page, or executes the block) and, with "AutoCommit
// after Execute", commits after a success; the window waits in a local event loop and handles the
// one completion once: the error with the caret at it, the statistics, the status, the rows. Break
// (BreakSQL) breaks the window's own call and waits in a local event loop for the worker; the run
// handles its end. The end of a run (Debug_off) reads the output, sets the commit state and
// disconnects TARGET_SESSION only when the server reports no open transaction and no query,
// DML or cursor output needs it; the next run connects it again in the background.
//
// The profiler (UFrmTestWindow_Profiler.cpp): "Execute with profiler" runs the script between
// DBMS_PROFILER's start and stop on the run's worker; the page lists the runs and a run's lines
// read on the main session; what commits (the tables, Delete, Rename) runs on the shared module's
// own session (plsql/UDMTestWGeneral.h).
//
// The debugger (UFrmTestWindow_Debug.cpp): Start Debugger runs the script on a TTargetThread in
// TARGET_SESSION put into debug mode; every DEBUG_SESSION call goes through the window's
// TDebugCallWorker in order while the window waits in a local event loop (only Break acts then).
// A stop in a stored unit shows its source on a TDebugTabSheetIg page; Debug_off ends every run
// and never leaves the target stopped or in debug mode. At each stop the watch list is read
// again (UFrmTestWindow_Watches.cpp): values, collections' elements, resolved index expressions;
// values are assigned and shown as hints, and SQL runs in the debugged session
// (UFrmTestWindow_DebugSQL.cpp), all through the same worker.
//
// The result page and the statistics frame are the SQL windows' folder's, reached through the
// result-view routes (framework/UResultViews.h).

#include "platform/vcl/WorkerThread.h"
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/UMyDictionary.h"
#include "core/UObjectTypes.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/data/DB.h"

class QAction;
class QCheckBox;
class QComboBox;
class QEventLoop;
class QPushButton;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QToolButton;
class TSelectResultView;
class TStatisticsView;
namespace dac {
class TOraQuery;
class TOraSQL;
class TOraSession;
}
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace grid { class TDBGridEh; }

// The worker of a test-script run: makes the one call it is given and keeps its failure; reads no
// widget. It ends by setting bFinish; the window then joins it and reads what it wrote.
class TTestScriptExecThread : public vcl::TWorkerThread {
public:
    // Call runs on the worker under the session's run of Component (a break reaches it).
    TTestScriptExecThread(dac::TOraSession* Session, QObject* Component, std::function<void()> Call);
    ~TTestScriptExecThread() override;

    std::atomic<bool> bFinish{false};
    std::atomic<bool> bOK{false};
    // Set the moment the worker begins.
    std::atomic<bool> bStarted{false};
    // Seconds the call took, failed or not.
    std::atomic<double> Seconds{0};
    // Main thread: breaks the call (ORA-01013); one not yet started ends unsent.
    void BreakExec();
    // Main thread: a local event loop until the worker ended, then joins it.
    void WaitWhileProcessingMessages();

protected:
    void run() override;

private:
    dac::TOraSession* FSession;
    QObject* FComponent;
    std::function<void()> FCall;
};

// The debugged run of the script: the call made on TARGET_SESSION, which the server holds at each
// stop until DEBUG_SESSION continues it. Its end reaches the window as a queued completion.
class TTargetThread : public TTestScriptExecThread {
public:
    using TTestScriptExecThread::TTestScriptExecThread;
    // The script's error offset, read by the window after the end; 0 when none.
    int pErrorOffset = 0;
};

// The one thread that makes a window's DEBUG_SESSION calls, in the order they are posted; the
// window waits for each in a local event loop (TFrmTestWindow::DebugCall), so painting, Break and
// other windows go on meanwhile. A call that ends at once (a step, a value read) is waited for a
// few milliseconds without the loop: nothing repaints between a command and its stop.
class TDebugCallWorker : public QThread {
public:
    struct TJob {
        std::function<void()> Fn;
        QString Error;
        int Code = 0;
        std::atomic<bool> Done{false};
        // Window's thread only: the loop waiting for the job.
        QEventLoop* Loop = nullptr;
        // The end as the worker signals it, for the short wait without the loop.
        std::mutex M;
        std::condition_variable Ended;
        bool WaitFor(int Ms);
    };
    // Notify: an object of the window's thread that the end of each job is queued to.
    explicit TDebugCallWorker(QObject* Notify);
    ~TDebugCallWorker() override;
    void Post(const std::shared_ptr<TJob>& Job);
    // Ends the thread after the jobs posted so far.
    void Finish();

protected:
    void run() override;

private:
    QObject* FNotify;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::shared_ptr<TJob>> FJobs;
    bool FEnd = false;
};

// The value statements of one user of DEBUG_SESSION (the window's reads, or its hints').
struct TDebugValueStatements {
    dac::TOraSQL* GetValues = nullptr;
    dac::TOraSQL* GetValues2 = nullptr;
    dac::TOraSQL* GetIndexes = nullptr;
    dac::TOraSQL* GetIndexes2 = nullptr;
    dac::TOraSQL* GetValue = nullptr;
    dac::TOraSQL* GetValue2 = nullptr;
    dac::TOraSQL* SetValue = nullptr;
};

// A page of PCDebug that shows a stored unit's source during debugging.
class TDebugTabSheetIg : public QWidget {
public:
    using QWidget::QWidget;
    // The shown source may be stale: fetched again when the page is next activated.
    bool bSrcOld = false;
    TObjectTypeIg ObjType = igUnknown;
    QString ObjTypeStr;
    QString ObjOwner, ObjName;
    // The DBMS_DEBUG namespace the server reported the unit in.
    int Namespace = 0;
    editor::TSyntaxMemo* pSyntaxMemo = nullptr;
    // Lines to add to a server line to reach the editor's (a trigger's header lines).
    int LineOffset = 0;
};

// One breakpoint of a test window, set in the gutter of the script or of a source page.
struct TBreakPointIg {
    // Not yet sent to the server in this debug session.
    bool bNew = true;
    // To be deleted at the next command.
    bool bForDel = false;
    bool bActive = true;
    // The server did not accept it; never cleared.
    bool bErrPlace = false;
    // Editor line, 0-based.
    int Line = 0;
    // A trigger page's header lines: the server counts the trigger's lines from its block.
    int LineOffset = 0;
    // The unit of the page; on the script page "<ANONYMOUS>", no owner, igUnknown.
    QString ObjOwner, ObjName;
    TObjectTypeIg ObjType = igUnknown;
    // The server's number; 0 until sent.
    int BreakPointNumber = 0;
    // The editor it belongs to (it identifies the page).
    editor::TSyntaxMemo* pSyntaxMemo = nullptr;
    int ServerLine() const { return Line + 1 - LineOffset; }
    // Counts as a breakpoint: active, not for deletion, not refused.
    bool Effective() const { return bActive && !bForDel && !bErrPlace; }
};

// The window's breakpoints; owns its items.
class TBreakPointsListIg {
public:
    // A new breakpoint; on a source page pTab, with that page's unit.
    TBreakPointIg* AddBreakPt(int ALine, editor::TSyntaxMemo* ASyntaxMemo, QWidget* pTab);
    // The first breakpoint of that line and editor; nullptr when none (or no editor).
    TBreakPointIg* FindBreakPt(int ALine, const editor::TSyntaxMemo* ASyntaxMemo) const;
    bool IsBreakPt(int ALine, const editor::TSyntaxMemo* ASyntaxMemo) const;
    // Removes and frees bp; nullptr: nothing.
    void DelBreakPt(TBreakPointIg* bp);
    // Removes the breakpoints of that editor.
    void ClearSyntaxMemo(const editor::TSyntaxMemo* ASyntaxMemo);
    int Count() const { return int(FItems.size()); }
    TBreakPointIg* Items(int i) const { return FItems.at(size_t(i)).get(); }

private:
    std::vector<std::unique_ptr<TBreakPointIg>> FItems;
};

class TFrmTestWindow : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmTestWindow(QWidget* owner = nullptr);
    ~TFrmTestWindow() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmTestWindow"); }

    // ---- components
    QStatusBar* StatusBarSQLWindow;
    QTabWidget* PCTestScript;
    QWidget* TSTestScript;
    QToolBar* ToolBarDebugScript;
    QAction* tbRun;
    QTabWidget* PCDebug;
    QWidget* TS_Script;
    editor::TSyntaxMemo* SMSQLWin;
    QSplitter* SplitterScript;
    QSplitter* SplitterSelectResult;
    QWidget* PanelParamsAndResult;
    QTabWidget* PCVariables;
    QWidget* TSParams;
    grid::TDBGridEh* DBGridParams;
    QMenu* PMParams;
    QAction* ScanVariables1;
    QAction* Insert1;
    QAction* Delete1;
    QWidget* TSWatchList;
    grid::TDBGridEh* DBGridWatchList;
    grid::TDBGridEh* DBGridCallStack;
    QWidget* TSBreakpoints;
    grid::TDBGridEh* DBGridBreakpoints;
    // The output pages (UFrmTestWindow_Output.cpp).
    QWidget* TSDBMS_Output;
    QWidget* PanelDBMSOutput;
    QCheckBox* CBDBMSOutputEnabled;
    QToolButton* btnOutputClear;
    QToolButton* SBSaveOutput;
    editor::TSyntaxMemo* SMOutput;
    QWidget* TSHTPOutput;
    QWidget* PanelHTPOutput;
    QCheckBox* CBHtpOutputEnabled;
    QToolBar* ToolBarHtpOutput;
    QAction* tbClear;
    QAction* tbOpen;
    QAction* tbSave;
    QAction* tbPrint;
    QAction* tbHtpOutputRefresh;
    QComboBox* CBHTPOutputFormat;
    QSplitter* SplitterHtpOutput;
    editor::TSyntaxMemo* SynMemoHtpOutput;
    // The rendered page: Qt's rich-text subset, no scripts.
    QTextBrowser* HtmlViewer1;
    QWidget* TSProfiler;
    QPushButton* SBExecuteWithProfiler;
    QComboBox* CBProfileTestsList;
    QToolBar* ToolBar2;
    QAction* tbRefreshProfilerTest;
    QAction* tbDeleteProfilerTest;
    QAction* tbRenameProfilerTest;
    QAction* tbChartProfilerTest;
    QAction* tbPreferences;
    grid::TDBGridEh* DBGridProfiler;
    QWidget* TSStatistics;
    QWidget* PanelSetVariable;
    QLineEdit* ENewValue;

    // The session that runs the script (the window's own, whatever the session mode) and the
    // debugger's, connected only while debugging.
    dac::TOraSession* TARGET_SESSION;
    dac::TOraSession* DEBUG_SESSION;
    // The test script; its parameters are the bind variables.
    dac::TOraSQL* OraTestScript;
    // Auxiliary statements of the run (the output set-up).
    dac::TOraQuery* QTarget;
    // Reads the page the script wrote through HTP into its output bind :o.
    dac::TOraSQL* OraSQL_Htp;
    static const QString HtpReadBlock;
    // The window's own profiler statements, made from the shared module's: start and stop on
    // TARGET_SESSION, the runs list and a run's lines on the main session.
    dac::TOraSQL* OraSQL_ProfilerOn;
    dac::TOraSQL* OraSQL_ProfilerOff;
    dac::TOraQuery* QProfilerTestsList;
    dac::TOraQuery* QProfiler;

    // The debug actions: disabled until the debugger; shortcuts from the hot-key rows 22 to 26,
    // acting only while the window is the active one.
    QAction* actStartDebugger;
    QAction* actStepInto;
    QAction* actStepOver;
    QAction* actStepOut;
    QAction* actGotoNextException;
    QAction* actExecuteSQLInDebugSession;
    QList<QAction*> DebugActions() const;

    db::TMemTableEh* MT_Params;
    db::TDataSource* DS_Params;
    db::TMemTableEh* MT_WatchList;
    db::TMemTableEh* MT_CallStack;
    db::TMemTableEh* MT_Breakpoints;
    db::TMemTableEh* MT_Profiler;

    // ---- state
    QString ExcMsg;
    bool bResultHighlight = false;
    bool Last_DBMS_Output_Checked = false;
    bool bRunWithProfiler = false;
    bool bExecDebug_Off = false;
    bool FDebugSessionAttached = false;
    bool FDebugTreadExecuting = false;
    int FCurrentLine = -1;
    int LastFrmQuerySelectResultWidth = -1;
    std::unique_ptr<TSelectResultView> FrmQuerySelectResult;
    std::unique_ptr<TStatisticsView> frmStatistics;
    // The worker of the run under way; nullptr while idle.
    TTestScriptExecThread* TestExecThread = nullptr;

    // ---- window operations
    void ExecuteSQL() override;
    void BreakSQL() override;
    void LoadPreferences() override;
    void SetStatusBarStatus(const QString& text) override;
    void SetStatusBarTimer(double seconds) override;
    int GetSaveTextToFileFormatID() override { return 10; }
    // The test-script file (UFrmTestWindow_Files.cpp): the script, its variables and its watch
    // list; with "Save test scripts as plain SQL" the script alone.
    bool SaveTextToFile(bool SaveAs) override;
    void LoadFromFile(const QString& FileName) override;
    QList<editor::TSyntaxMemo*> SavedSynMemos() override { return {SMSQLWin}; }
    editor::TSyntaxMemo* GetActiveSynMemo() override;
    QString WatchedEditorText(int FormSynMemoIndex) const override;
    dac::TOraSession* GetSessionLincWithConnectionsModeParam() override { return OraSessionMdiChild; }
    // Binds the window's own data components to TARGET_SESSION; the background query and
    // DEBUG_SESSION's keep theirs.
    void SetSession() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    // Gives each debug action the key of its hot-key row.
    void InitHotKeys();

    // ---- classifiers
    static bool cmdIsSelectOrDML(const QString& Text);
    bool IsSelectCommand() const;
    bool IsDMLCommand() const;
    bool IsSelectOrDMLCommand() const { return IsSelectCommand() || IsDMLCommand(); }

    // ---- the run (UFrmTestWindow_Run.cpp)
    void InternalExecuteTestWindow();
    // The end of a run: outputs, commit state, the session, the values written back, idle.
    void Debug_off();
    void EnableDebugBtn(bool Debugging);
    void ShowSelectResult(double Seconds);
    void HideSelectResult();
    // The output channels (UFrmTestWindow_Output.cpp): a failing set-up statement is shown and
    // aborts the run before the script is sent.
    void Start_DBMS_Output();
    void Extract_DBMS_Output();
    void Start_HTP_Output();
    void Extract_HTP_Output();
    // The output pages' commands.
    void btnOutputClearClick();
    void SBSaveOutputClick();
    void tbClearClick();
    void tbOpenClick();
    void tbSaveClick();
    void tbPrintClick();
    void tbHtpOutputRefreshClick();
    void CBHTPOutputFormatChange();
    // Status texts as the user sees them.
    QString StatusText() const;
    QString TimeText() const;

    // ---- the debugger (UFrmTestWindow_Debug.cpp)
    // Line of the current stop as the server reports it (1-based in the unit); -1 while no run,
    // 0 when the server reported no line.
    int CurrDebugLine = -1;
    // The page that shows the execution point; TS_Script as a run starts, nullptr after it.
    QWidget* CurrentDebugPage = nullptr;
    TTargetThread* TargetThread = nullptr;
    dac::TOraSQL* OraSQL_debug_on;
    dac::TOraSQL* OraSQL_Debug;
    dac::TOraSQL* OraSQL_attach_session;
    dac::TOraSQL* OraSQL_synch_continue;
    // The window's own wait for a stop after a continue that timed out (31).
    dac::TOraSQL* OraSQL_synchronize;
    dac::TOraSQL* OraSQL_detach_session;
    dac::TOraSQL* OraSQL_CallStack;
    QMenu* PMTestTabPage;
    QAction* mCloseTestTabPage;
    QAction* Closeallotherpages1;
    // The debug commands (menus, keys, tool bar).
    void actStartDebuggerExecute();
    void tbRunClick();
    void actStepIntoExecute();
    void actStepOverExecute();
    void actStepOutExecute();
    void actGotoNextExceptionExecute();
    // After a continue: the run ends when the server reports the target terminated; true then.
    bool CheckForTeminatedInsideServer();
    void OnTerminateTargetThread();
    // One "last" continue while the run ends; errors are swallowed.
    void LastDebugCommand(int n);
    bool TargetSessionCanDisconnect();
    // ---- watches, values and assignments while paused (UFrmTestWindow_Watches.cpp)
    QToolBar* ToolBar1;
    QAction* tbAddVariable;
    QAction* tbDelVariable;
    QMenu* PMWatchList;
    QAction* Insert2;
    QAction* DeleteVariable1;
    QAction* DeleteAllVaribales1;
    QAction* SetValue1;
    QAction* miWatchListFormat1;
    QLabel* LNewValue;
    // The text of a GET_VALUE code (any other code: Value itself).
    static QString GetValueOrMsgForVariable(int Code, const QString& Value);
    // A whole number's text read as QString::toInt reads it (0 and false when it is none).
    static bool WholeNumberOf(QStringView Text, int& Out);
    // No code of a batch's result text is 0, 1 or 32.
    static bool AllResultsIsBad(const QString& Results);
    // The name's first parentheses hold something other than a whole number.
    static bool IsCollectionVariableWithExpr(const QString& Name);
    // The same; when true, the index's identifiers are added to Idents as request entries, and
    // the name to Exprs when there was one.
    static bool IsCollectionVariableWithExpr2(const QString& Name, QStringList& Idents, QStringList& Exprs);
    // The batch fetch: Values holds each request entry's name to its text.
    void _GetVariablesValuesFromDB(const QStringList& Request, TMyDictionary& Values);
    // Reads every watch again and expands the collections; after each stop, with the preference.
    void RefreshVariablesValues();
    // One value as the debugger reads it.
    QString GetVariableValueFromScript(const QString& Name, const QString& Format);
    // Assigns in the paused program; "Illegal value." when refused.
    void SetVariableNewValue(const QString& Name, const QString& Value);
    // The "New value" box for Name at a point of the window.
    void ShowPanelSetVariable(const QString& Name, int Left, int Top);
    void ENewValueKeyPress();
    void HidePanelSetVariable();
    void tbAddVariableClick();
    void tbDelVariableClick();
    void Insert2Click();
    void DeleteVariable1Click();
    void DeleteAllVaribales1Click();
    // At: where the menu opened, in the window's coordinates.
    void SetValue1Click(const QPoint& At);
    void miWatchListFormat1Click();
    void DBGridWatchListColumns2EditButtonClick();
    void MT_WatchListBeforePost();
    void PostWatchEdit();
    // A drop of an editor's one-line selection appends a watch of that name.
    void AddWatchFromDrop(const QString& Text);
    bool IsVariableFromCursor() override;
    void AddVariableFromCursor() override;
    void RemoveVariableFromCursor() override;
    void SetVariableFromCursor() override;
    // Starts reading the value on the debug worker and shows it as a tooltip when it arrives.
    QString SMSQLWinGetTokenHint(editor::TSyntaxMemo* Editor, int TokenIndex) override;
    // The expression a hint over that token reads (an indexed name whole).
    static QString HintExpression(editor::TSyntaxMemo* Editor, int TokenIndex);
    // The last hint shown; the hint request under way.
    QString LastTokenHint;
    bool TokenHintPending() const { return FHintPending; }
    // "Execute SQL in Debug Session..." (UFrmTestWindow_DebugSQL.cpp).
    void actExecuteSQLInDebugSessionExecute();
    // ---- breakpoints (UFrmTestWindow_Breakpoints.cpp)
    TBreakPointsListIg FBreakPoints;
    dac::TOraSQL* OraSQL_AddBreakPoint;
    dac::TOraSQL* OraSQL_DelBreakPoint;
    dac::TOraSQL* OraSQL_AllBreakPoints;
    dac::TOraSQL* OraSQL_EnDisBreakpoint;
    QToolBar* ToolBarBreakpoints;
    QAction* tbDeleteSelectedBreakpoint;
    QAction* tbDeleteAllBreakpoints;
    QAction* tbEnableAllBreakpoints;
    QAction* tbDisableAllBreakpoints;
    // The DBMS_DEBUG namespace of a unit kind.
    static int GetOraNamespace(TObjectTypeIg Type);
    // A marker click: flips the deletion mark of the line's breakpoint, or adds one.
    void ToggleBreakpoint(int ALine, editor::TSyntaxMemo* ASyntaxMemo);
    // Before a command: new and removed breakpoints, and the program windows', to the server.
    void UpdateBreakPointsOnServer();
    // After a stop: the server's breakpoints on the page; refused ones become error places.
    void UpdateBreakpointsWindow();
    // The page showing a unit: 0 for the script, -1 when none.
    int FindPage2(const QString& ObjTypeStr, const QString& ObjOwner, const QString& ObjName) const;
    // The page of the breakpoints row; nullptr on an empty page.
    QWidget* FindPageForCurrentBreakpoint();
    void tbDeleteSelectedBreakpointClick();
    void tbDeleteAllBreakpointsClick();
    void tbEnableAllBreakpointsClick();
    void tbDisableAllBreakpointsClick();
    void DBGridBreakpointsDblClick();
    void MT_BreakpointsStatusChChange();
    // The breakpoint markers of an editor, drawn again.
    void PaintBreakpoints(editor::TSyntaxMemo* Memo);
    // Source pages and the call stack.
    void ActivatePage(int Namespace, const QString& Owner, const QString& Name);
    int FindPage(int Namespace, const QString& Owner, const QString& Name) const;
    void CreateNewPage(int Namespace, const QString& Owner, const QString& Name);
    QString GetObjText(int Namespace, const QString& Owner, const QString& Name, QString& TypeText, int& LineOffset);
    void GotoCursor(int Line);
    void ScrollToCursor(int Line, bool Focus);
    // The caret at Line's start and the line shown unscrolled: ScrollToCursor leaves the editor be.
    static bool CaretRestsOnShownLine(editor::TSyntaxMemo* Memo, int Line, int First, int Shown);
    void Show_CallStack();
    void DBGridCallStackDblClick();
    void PCDebugContextPopup(const QPoint& At);
    void mCloseTestTabPageClick();
    void Closeallotherpages1Click();
    TDebugTabSheetIg* SourcePage(int Index) const;
    // A debug run is under way (from Start Debugger to its end).
    bool Debugging() const { return FDebugging; }
    // A debug command (or the start) waits for the server.
    bool DebugCommandRunning() const { return FCommandRunning; }
    // The markers of an editor's band: code lines and the execution line.
    static constexpr int kMarkerCodeLine = 22;
    static constexpr int kMarkerExecLine = 23;
    static constexpr int kMarkerBand = 1;
    // Breakpoints: on the execution line, effective, refused, disabled.
    static constexpr int kMarkerBreakExec = 12;
    static constexpr int kMarkerBreak = 13;
    static constexpr int kMarkerBreakErr = 14;
    static constexpr int kMarkerBreakOff = 15;
    void UpdateExecutionMarker();
    // The debug actions' states only (EnableDebugBtn also sets the grid and the page).
    void UpdateDebugActions(bool Value);

    // ---- the profiler (UFrmTestWindow_Profiler.cpp)
    // The largest total time of the shown run, times 10000.
    qint64 ProfilerMaxValue = 0;
    void SBExecuteWithProfilerClick();
    // The profiler's tables exist, or were made on request.
    bool Check_ProfilerSchema();
    // Reloads the runs list and selects the newest run; Load: and shows its lines.
    void Refresh_ProfilerTestsList(bool Load);
    // Shows the lines of the selected run.
    void CBProfileTestsListChange();
    void tbRefreshProfilerTestClick();
    void tbDeleteProfilerTestClick();
    void tbRenameProfilerTestClick();
    // The runid of the selected run; 0 when none.
    qint64 SelectedProfilerRun() const;
    // The bar of a total-time cell: its value, the range it fills, the text written in it.
    struct TProfilerBar {
        double Value = 0;
        double Max = 0;
        QString Text;
    };
    TProfilerBar ProfilerBar(int Row) const;
    // The message of a DBMS_PROFILER return code other than 0; Start: of start_profiler.
    static QString ProfilerCodeText(int Code, bool Start);
    // Opens the preferences at the test-window page; set by the shell.
    static std::function<void()> ShowPreferences;

    // ---- variables (UFrmTestWindow_Variables.cpp)
    void ScanTestScriptVariables();
    void ScanTestScriptVariablesFromQParams();
    void SetTestScriptVariables();
    void ShowResultParams();
    // The data type a parameter type code binds as; ftUnknown for none (Boolean, no type) and
    // SubstitutionDataType for a substitution.
    static db::TFieldType GetDataTypeFromParamCode(int Code);
    static constexpr db::TFieldType SubstitutionDataType = db::TFieldType(250);
    // The type code of a field type.
    static int GetLocParamType(db::TFieldType Type);
    // Puts the value of each name of Values (upper-case keys) into Text for ":name" standing
    // alone, compared without regard to case; inserted text is not searched again.
    static QString SubstituteVariables(const QString& Text, const QHash<QString, QString>& Values);
    // Whether the value cell of the view row is painted as changed.
    bool ValueChanged(int Row) const;
    void DBGridParamsColumns3EditButtonClick();
    void Delete1Click();
    void Insert1Click();
    // A drop of an editor's one-line selection appends a row of that name.
    bool AcceptsVariableDrop(const QString& Text) const;
    void AddVariableFromDrop(const QString& Text);

    // The status bar panels.
    QLabel* PanelCaret;
    QLabel* PanelTime;
    QLabel* PanelStatus;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateForm();
    void CreateOutputPages();
    // The HTP channel was prepared for the run under way: only then is its page read.
    bool FHtpStarted = false;
    void CreateProfilerPage();
    void SelectProfilerRun(qint64 RunId);
    // The profiler grid's columns (order and visibility) in the main window's form-state file.
    void SaveProfilerGridLayout() const;
    void RestoreProfilerGridLayout();
    void CreateTables();
    void PostParamsEdit();
    void CaretChanged(editor::TSyntaxMemo* Memo);
    bool FBreakRequested = false;
    bool FRunning = false;
    // The debugger's run state (UFrmTestWindow_Debug.cpp).
    bool FDebugging = false;
    bool FCommandRunning = false;
    // Break was pressed while a command or the start waited: it ends the run when the wait returns.
    bool FDebugBreak = false;
    // The target's call ended while a command waited.
    bool FTargetEnded = false;
    TDebugCallWorker* FDebugWorker = nullptr;
    // The target session was put into debug mode in this run (debug_on returned).
    bool FTargetInDebugMode = false;
    QString FDebugSessionId;
    // Runs Fn on the debug worker and waits for it, a few milliseconds without events, then in a
    // local event loop (OnLongWait first); its error is raised here. Meanwhile runs on the
    // window's thread once Fn is posted (work that does not need Fn's result); its error is
    // raised after the wait, before Fn's.
    void DebugCall(const std::function<void()>& Fn, const std::function<void()>& OnLongWait = {},
                   const std::function<void()>& Meanwhile = {});
    // Posts Fn to the debug worker without waiting.
    void DebugPost(const std::function<void()>& Fn);
    // The kinds of continue: Run, Step Into, Step Over, Step Out, Goto Next Exception.
    enum class TDebugCmd { Run, StepInto, StepOver, StepOut, NextException };
    void DebugCommand(TDebugCmd Cmd);
    // Sends the continue as bound and, after a timeout (31), synchronizes until a stop, the end,
    // Break or the target's end; false when the run must end without a stop. ThenStack: a stop
    // found by the continue itself has its call stack read in the same job (FCallStackRead).
    bool ContinueAndWait(bool ThenStack = false);
    bool FCallStackRead = false;
    // Runs a stop's reads (values, call stack, breakpoints) as part of the command.
    void ReadStop(const std::function<void()>& Read);
    // A step's calls and its stop's reads: DebugCall waits for them briefly without events first.
    bool FQuietCalls = false;
    void ProcessStop();
    void CreateDebugComponents();
    void InitDebugEditor(editor::TSyntaxMemo* Memo);
    void MarkCodeLines(editor::TSyntaxMemo* Memo, int First, int Last);
    void ClosePage(QWidget* Page);
    void CreateBreakpointComponents();
    // The editor of PCDebug's page.
    editor::TSyntaxMemo* PageEditor(QWidget* Page) const;
    // The markers of one line by the breakpoint, the execution line and code lines.
    void PaintLine(editor::TSyntaxMemo* Memo, int Line);
    // The program windows' breakpoints sent in this debug session, by their values: the server's numbers.
    QHash<QString, int> FGlobSent;
    // The window's breakpoint of the breakpoints row; Page: the row's page.
    TBreakPointIg* RowBreakpoint(QWidget* Page);
    // Enable All (true) or Disable All (false).
    void EnableAllBreakpoints(bool Enable);
    // Enables or disables bp on the server.
    void SendEnabled(TBreakPointIg* bp, bool Enable);
    void EndDebugRun();
    // The query's rows are shown beside the variables.
    bool FSelectResultShown = false;
    // The value statements: the window's own, and the hints' (used on the debug worker only).
    std::unique_ptr<TDebugValueStatements> FValueSQL, FHintSQL;
    bool FHintPending = false;
    bool FWatchPosting = false;
    void CreateWatchComponents();
    // The program level of a stop on a source page: owner, name, namespace (0 none).
    void ProgramLevel(QString& Owner, QString& Name, int& Namespace) const;
};

namespace UFrmTestWindow {
// A new test window holding the template: its first line names today's date and the user.
TFrmTestWindow* NewTestWndFromObj(const QString& ObjText);
// The block that tests the subprogram, in a new test window with its variables from the
// arguments; with the preference on, the units lacking debug information may be recompiled.
void GlobTestButton(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                    const QString& AObjectProcFunc);
// The routes, the window kind of the "Change Window to" menu and of session restore.
void RegisterRoutes();
} // namespace UFrmTestWindow
