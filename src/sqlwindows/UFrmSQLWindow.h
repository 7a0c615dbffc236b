#pragma once
// The SQL window's statement worker: one statement's database call runs on a
// thread of its own so that the window stays usable and the call can be broken.
// A statement's run and what happens when it finishes are in UFrmSQLWindow.cpp
// (`TFrmSQLWindow::ExecuteCommand` and `StatementFinished`).
//
// The worker opens a query without its terminator and executes anything else; any
// failure becomes its error text and offset (the query's error offset plus the
// statement's place in the editor). It ends by setting bFinish; the thread's
// finished signal only quits the waiting loop. WaitWhileProcessingMessages then
// joins the thread, takes the lock the thread's end released (a hand-over a
// thread checker sees, which it cannot through Qt's own) and delivers what the
// call queued for the window (a lost connection's report) before the completion.
//
// StatementFinished is the only completion of a run, so a finished run's end can
// never reach the next run: it hands the page back (EndRun), decides the page's
// TRunEnd once, with the ORA-24344 rule (a unit created with compilation errors:
// not a success, its message shown as the status, no error dialog, the script
// tab not marked failed), marks the error in the editor (not for a Break), and
// sets the history row, status and commit flag (CheckCommand). What happens when
// a statement finishes is changed there; the script and the single page read
// TRunEnd, never the message.
//
// BreakExecScript breaks only the page's own call (TOraDataSet::BreakExec);
// BreakSQL waits in a local event loop for the worker to end and leaves the
// completion to its run. The worker's run of its query (TOraSession::TRun)
// begins before it reads its interruption request, so a break that comes before
// the statement's call has taken the session ends it unsent with ORA-01013.

#include "platform/vcl/WorkerThread.h"
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <mutex>

class TFrmQuerySelectResult;

// What the worker needs from the window's controls, read on the main thread when the run starts.
struct TSQLRunSettings {
    bool HideRowId = false;   // the preference CBHideROWIDColumn
};

class TSQLExecThread : public vcl::TWorkerThread {
public:
    // Created not yet started; the window starts it, waits for it and frees it.
    // ExecOK is the window's success flag, which the worker sets.
    TSQLExecThread(TFrmQuerySelectResult* page, QObject* owner, std::atomic<bool>& ExecOK,
                   TSQLRunSettings settings = {});
    ~TSQLExecThread() override;

    // Set by the worker as its last step, after everything else it writes.
    std::atomic<bool> bFinish{false};
    // The call succeeded with ORA-24344 (a unit created with compilation errors).
    std::atomic<bool> bCompiledWithErrors{false};
    // A query was opened (its rows wait in the page).
    std::atomic<bool> bOpened{false};
    // Editor character position of the error (the query's error offset plus the
    // statement's offset in the editor); -1 while there is none.
    std::atomic<int> ErrorOffset{-1};
    TFrmQuerySelectResult* const FrmQSResult;
    QObject* const owner;

    // Main thread: asks the data-access layer to break the page's running call;
    // a failure of the break is kept as the error text, never raised.
    void BreakExecScript();

    // Main thread: runs a local event loop until the worker has finished (its
    // finish signal, or bFinish set already), so painting, Break and other
    // windows go on meanwhile; then waits for the thread to end. The caller
    // handles the completion after it: nothing else does.
    void WaitWhileProcessingMessages();

protected:
    void run() override;

private:
    const TSQLRunSettings FSettings;
    std::atomic<bool>& FExecOK;
};

// ---------------------------------------------------------------------------------------------
// The SQL window: an editor for SQL text above the result area, an Output tab and
// a status bar with the execution indicator, the elapsed time and the status.
// The form is built in UFrmSQLWindow_Form.cpp: the editor SMSQLWin above the
// hidden result area (PanelSingleQuery with the single page, PCQueryResults);
// the indicator is the status bar's first widget, beside the caret text. The time
// and status panels are labels in holders without a layout: their text changes
// with every statement of a script, and a label in the status bar's layout had
// the whole window, up to its MDI frame, laid out again after each one (a long
// error text is cut at the panel instead of widening the window). The caret panel
// follows the caret and selection of both editors.
//
// ExecuteCommand runs one statement on a page: page reset, the preferences
// CBAutoCommitSQL, CBFieldsAsString and CBSQLWindowTrimFixedChar put on the
// page's query, bind values (a variable left without value calls BreakSQL and
// ends the run with the silent abort before anything is recorded or sent), the
// history row, the page's BeginRun, the worker, StatementFinished. CheckCommand
// turns a success into the status text by kind, the refresh list and the
// commit/rollback flag (blocks and other kinds follow the server's
// local-transaction answer, asked with one block and an output bind: one round
// trip). RefreshObjectForRefreshAfterScript hands each kind a CREATE or DROP
// named, once, to the browser's RefreshObjectType route. BreakSQL breaks only
// the window's own call and waits in a local event loop, under the hourglass,
// until the worker has ended. While a call of the window runs, Commit and
// Rollback are disabled and refused with a status text: the running call holds
// the session's lock, and the main thread never waits on it.
//
// The run of a text (UFrmSQLWindow_Script.cpp): ExecuteSQL takes the statement
// under the caret (Execute current), the selection or the whole text, splits it
// with TOraScriptParser, asks the protection level once when any statement that
// would be sent is no query (CheckSQLTestWndExecPermission), switches
// DBMS_OUTPUT and runs one statement on the reused single page, or several with a
// TTabSheetIg per query and one "Script" tab per run of other statements, whose
// page shows the statement log (SetTypeQSelResWnd(tqsrOther)). A text holding a
// SQL*Plus command other than REM and PROMPT first asks whether a new command window
// should run it (Yes: it runs there, nothing here). A SQL*Plus line is
// never sent: in a script it gets a log row "SQL*Plus command skipped: <line>"
// and the run goes on; REM[ARK] lines are comments and get none; run alone it
// only says so in the status (REM lines alone: "No command for execute"), and it
// never counts for the protection level. A guard returns the window to idle
// (flags, CanBreak, CanExecute, browser refresh) at every end after the run
// started. While a script runs the window is painted at most every 100 ms
// (TPaintThrottle; dialogs unlock it), a log row is updated in place (a missing
// one is an internal error), a Break ends the script at the next statement
// without asking, and the running statement's lines are a background marker
// cleared line by line, so a run of 100,000 statements stays linear.

#include "framework/UFrmMDIChildWithScript.h"
#include "platform/vcl/ComCtrls.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

class QCheckBox;
class QSplitter;
class QStatusBar;
class QTabWidget;
class TFrameStatistics;
class TFrameMonitor;
class QToolBar;
class QToolButton;
class QPushButton;
class QMenu;
class QAction;
class QKeyEvent;
namespace dac { class TOraScript; }

// A result tab of the SQL window: its page (Tag), whether its statement failed,
// and the statement's lines relative to the executed text.
class TTabSheetIg : public vcl::TTabSheet {
    Q_OBJECT
public:
    explicit TTabSheetIg(QWidget* parent = nullptr) : vcl::TTabSheet(parent) {}
    bool bErr = false;
    int StartScriptLine = 0;
    int EndScriptLine = 0;
    // The tab's picture in the shared object image list.
    int ImageIndex = -1;
    void SetImageIndex(int index);
    TFrmQuerySelectResult* Tag = nullptr;
};

class TFrmSQLWindow : public TFrmMDIChildWithScript {
    Q_OBJECT
public:
    explicit TFrmSQLWindow(QWidget* owner = nullptr);
    ~TFrmSQLWindow() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmSQLWindow"); }
    // The SQL editor, also while the Output has the focus.
    editor::TSyntaxMemo* GetActiveSynMemo() override { return SMSQLWin; }

    // ---- components
    QTabWidget* PageControlSqlWin;
    QWidget* TSSQL;
    QWidget* TSOutput;
    QWidget* PanelForMemo;
    editor::TSyntaxMemo* SMSQLWin;
    QSplitter* SplitterSQLWin;
    QWidget* PanelSingleQuery;
    vcl::TPageControl* PCQueryResults;
    QCheckBox* CBOutputEnabled;
    editor::TSyntaxMemo* SMOutput;
    QStatusBar* StatusBarSQLWindow;
    // The single result page of a one-statement run.
    TFrmQuerySelectResult* FrmQuerySelectResult;
    // Splits the executed text into the run's statements; bound to the window's session.
    dac::TOraScript* OraScript1;

    // ---- run state
    std::atomic<bool> bExecOK{false};
    TSQLExecThread* SQLExecThread = nullptr;
    // Upper-case object kinds whose browser folders are refreshed after the run.
    QStringList FObjectForRefreshAfterScript;

    // ---- running a script (UFrmSQLWindow_Script.cpp)
    // Runs the statement under the caret (Execute current), the selection, else the
    // whole text: one statement on the single page, several statement by statement
    // with a tab per query and a "Script" tab per run of other statements.
    void ExecuteSQL() override;
    void ExecuteNonStop() override;
    void ExecuteCurrentSQL() override;
    // Shows the result area sized to the text, or hides it and reports the single
    // page's error.
    void DoPanelSingleQueryVisible(bool show);
    void HidePCQueryResults();
    // Frees every result tab (last first) with the window's redrawing locked.
    void DestroyPCQueryResults();
    // Selects the active result's statement lines in the editor; a page's log
    // double click calls it too.
    void LocateSQLRec(QObject* Sender = nullptr);
    // Closes the active result tab, or hides the single page.
    void CloseCurrentResultTab(QObject* Sender = nullptr);
    // The result tabs in order.
    QList<TTabSheetIg*> ResultTabs() const;
    // Whether a run of the window holds or may take its session, from its start to its end
    // (between a script's statements too): every result page's session commands wait for it
    // (TFrmQuerySelectResult::SetSessionBusy), so no click on an earlier tab waits on the lock.
    bool SessionBusy() const { return FSessionBusy; }
    // Before a run replaces the result pages: a record left unposted in one is posted (Yes) or
    // dropped (No) as the user answers; false when the user cancels the run or the post is refused
    // (the record stays as it was).
    bool ResolveUnpostedRecords();
    // The single page and every tab's page.
    QList<TFrmQuerySelectResult*> ResultPages() const;

private:
    void SetSessionBusy(bool busy);
    bool FSessionBusy = false;
public:
    bool FExecuteNonStop = false;
    bool FExecuteCurrentSQL = false;
    // Set by every change of the editor text: the lines of the last run are stale.
    bool bModifiedForPaintScript = false;
    int AScriptStartLine = -1;
    int AScriptEndLine = -1;
    bool Last_DBMS_Output_Checked = false;
    QStringList FQuerysHistory;
    int FQuerysHistoryInd = -1;
    TFrameStatistics* frmStatistics = nullptr;

    // ---- the form's other pieces (UFrmSQLWindow_Tabs.cpp)
    QWidget* TSStatistics;
    QWidget* TSMonitor;
    QToolBar* tbarPrevNextSQL;
    QAction* tbPrevieousSQL;
    QAction* tbNextSQL;
    QPushButton* btnOutputClear;
    QToolButton* SBSaveOutput;
    QMenu* PopupMenuQueryResults;
    QAction* qrCloseActivePage1;
    QAction* qrCloseAllPages1;
    QAction* qrCloseAllOtherPages1;
    QAction* qrClosePagesWithErrors1;
    QAction* ClosePagesWithoutError1;
    TFrameMonitor* frmMonitor = nullptr;
    // The earlier and later texts of the window's runs (the 50-entry history);
    // stepping back first keeps the editor's unsaved text as the newest entry.
    void tbPrevieousSQLClick();
    void tbNextSQLClick();
    void btnOutputClearClick();
    // Writes the Output text (UTF-8) to a file the user names; a failure is shown, the text stays.
    void SBSaveOutputClick();
    // The Statistics and Monitor frames are made at their tab's first showing.
    void PageControlSqlWinChange();
    // The result tabs' popup; refused while the window executes.
    void CloseAllPages();
    void CloseAllOtherPages();
    void ClosePagesByError(bool withError);
    // Shows the status text in the error window when it holds an Oracle message code.
    void StatusBarSQLWindowClick();
    // F5 (explain plan, or the monitor's refresh on its tab), Ctrl+G and Alt+G (go to line).
    bool SQLWindowKeyDown(QKeyEvent* key);
    // Whether the editor paints the line as one of the running statement's.
    bool ScriptLineMarked(int line) const;
private:
    // At creation: the Output state of the first run, the line marker, the editor's change.
    void InitScriptRun();
    void InitFormPieces();
    TFrmQuerySelectResult* NewResultPage(TTypeQSelResWnd kind, QWidget* parent);
    void AppendLogRow(TFrmQuerySelectResult* page, int id, const QString& sql, int picture, const QString& status);
    // Finds the row by its ID without walking the log when it is the last one.
    void UpdateLogRow(TFrmQuerySelectResult* page, int id, int picture, const QString& status, bool failed);
    // Caret to column 0 of the statement's lines, which are painted.
    void MoveCaretToScriptLines();
    void PaintScriptLines();
    void ClearScriptLines();
    int FPaintedFrom = -1, FPaintedTo = -1;   // the lines painted as the running statement's
    void AddToQuerysHistory(const QString& text);
public:
    // ---- end of the script run
    // Cancels the window's own running call and returns the window to idle.
    void BreakSQL() override;
    void SetStatusBarStatus(const QString& text) override;
    void SetStatusBarTimer(double seconds) override;
    // After Apply: the editors' look and every result page open, the single one and each tab's.
    void LoadPreferences() override;

    // Marks the failing character in the editor and centres the caret on it.
    void PaintErrorPosition(int position);
    // Removes the error marks (other styled ranges stay).
    void ClearUserRangesErrorSQL();

    // The status, time and caret panels' texts.
    QString StatusText() const;
    QString TimeText() const;
    QString CaretText() const;
    // Shows the caret line, column and selection of the editor in the caret panel.
    void ChangeSMSQLWinCaretPosition(editor::TSyntaxMemo* memo);

    // ---- the window's file
    // Loads a script file into SMSQLWin (coding by the editor's loader) and binds the window to it.
    void LoadFromFile(const QString& FileName) override;
    QString WatchedEditorText(int FormSynMemoIndex) const override;
    // Asks to save first (Cancel keeps the window), then the base window's questions.
    bool FormCloseQuery() override;
    // Closes the open datasets of the window and of its frames (their errors ignored) and frees
    // the result pages (left to the window's end while a run is on the stack), then the base close.
    void FormClose() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // ---- a statement's run and its end (UFrmSQLWindow.cpp)
    // Runs one statement on the page's query through the worker and waits for it in a
    // local event loop; then StatementFinished, the one completion of the run.
    void ExecuteCommand(TFrmQuerySelectResult* page, const QString& text);
    // What happens when a statement has finished, whatever ended it: the page's
    // outcome (TRunEnd), error text and mark, status text, history row, flags.
    void StatementFinished(TFrmQuerySelectResult* page, int historyID);
    // Turns a successful statement into its status text, refresh entry and flag.
    void CheckCommand(TFrmQuerySelectResult* page);
    void RefreshObjectForRefreshAfterScript();
    bool FBreakRequested = false;   // the running call was broken by the user
};

namespace UFrmSQLWindow {

// Fills the SQL window's entries of the object operations' routes (new SQL windows with a text).
void RegisterRoutes();

} // namespace UFrmSQLWindow
