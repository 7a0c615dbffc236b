#pragma once
// The result page: the rows of one query in a grid, fetched page by page, as the
// grid scrolls or all at once, with the toolbar of the result commands; or, as
// its second kind, the statement log of a run of non-query statements.
//
// The rows are read from the page's query (ACustomSmartQuery, the provider)
// into a memory table (SmartQuery) by a data driver (DataSetDriverEh1), which
// leaves large values (LOB, LONG, cursor, XML) in the query and puts a
// placeholder text in the table; UpdateSelectAttrib makes those columns show
// their type's text (UFunc::GetBlobDisplayText). The statement-log kind shows
// MTDMLSQL in DBGridDML.
//
// The page's side of a run: BeginRun (main thread, before the worker starts)
// makes the page the run's (RunOwnsPage): it closes both datasets, clears the
// sort, local filter, server condition (FilterSQL, OrderSQL), filter row, key
// fields and the fetch failure, disables the fetch commands and detaches the
// views. EndRun (main thread, after the worker ended) gives it back and starts the
// read-record hook's bookkeeping (time, count, fetch buttons) when the run left a
// query open.
//
// A failed fetch leaves the cursor failed, not finished (FetchError): the rows
// read stay, the status shows the error, the fetch buttons stay enabled and
// repeat the error, and no count claims a complete result until the next
// statement. Fetch-all runs on the main thread (on a worker with FetchOnWorker, below),
// processes messages after every 10 ms, widens the columns whose values are wider than the first page's at its
// end, and on every way out clears its window's two flags and returns it to idle;
// closing the page (FormClose, also from the destructor) makes a running loop
// leave without touching the page. Column widths are fitted from a bounded sample
// (TDBGridEh::SampleRows: the rows shown and 500 more spread over the result),
// never from every row. Editing, write-back, cell editors and drop-down lists: the
// block of declarations so marked below.

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/data/MemTableEh.h"

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QTimer;
class TFrmMDIChild;

namespace dac {
class TOraQuery;
struct TOraTableInfo;
}
namespace grid {
class TColumnEh;
class TDBGridEh;
class TDBVertGridEh;
class TFieldRowEh;
}

enum TTypeQSelResWnd { tqsrUnknown, tqsrSelect, tqsrOther };

// How a statement's run on a page ended. The run decides it once, when the call
// returns (UFrmSQLWindow.cpp); everything after reads it instead of the message.
enum class TRunEnd {
    None,                 // no statement ran on the page yet
    Succeeded,
    CompiledWithErrors,   // ORA-24344: the unit was created, with compilation errors
    Failed,
    Broken,               // the user's Break ended the call (ORA-01013)
};

class TFrmQuerySelectResult : public QWidget {
    Q_OBJECT
public:
    explicit TFrmQuerySelectResult(QWidget* owner = nullptr, TTypeQSelResWnd kind = tqsrUnknown);
    ~TFrmQuerySelectResult() override;

    // ---- components
    grid::TDBGridEh* DBGridSelectResult;
    // The same rows as one record per page ("Row as List"); hidden at first.
    grid::TDBVertGridEh* DBVertGridSelectResult;
    db::TDataSource* OraDataSource;
    // The rows the grids show, read on demand from the provider query.
    db::TMemTableEh* SmartQuery;
    db::TDataSetDriverEh* DataSetDriverEh1;
    // The page's own provider query: the run executes it and a break is sent to it.
    dac::TOraQuery* ACustomSmartQuery;
    // The provider query in use (ACustomSmartQuery unless an owner gave its own).
    dac::TOraQuery* pOraQuery;
    // The statement log of the script kind (ID, Picture, Status, SQL, Time,
    // RowsProcessed, ScriptStartLine, ScriptEndLine, HaveError) and its grid.
    db::TMemTableEh* MTDMLSQL = nullptr;
    grid::TDBGridEh* DBGridDML = nullptr;
    QToolBar* tbarSelectButtons;
    QTimer* TimerRefresh;
    QMenu* PopupMenuToolBar;
    QAction* miClose;
    // Toolbar commands, left to right.
    QAction* tbEditData;
    QAction* tbRefresh;
    QAction* tbInsert;
    QAction* tbDelete;
    QAction* tbPost;
    QAction* tbCancel;
    QAction* tbCopyRow;
    QAction* tbFetchNextPage;
    QAction* tbFetchAllRecords;
    QAction* tbTranspose;
    QAction* tbFindColumn;
    QAction* tbPreviousRecord;
    QAction* tbNextRecord;
    QAction* tbExport;
    QAction* tbLinks;
    QAction* tbChart;
    QAction* tbSelectDropdownLists;
    QAction* tbSortByTitleCaption;

    // ---- state
    int v_RefreshDelaySec = 45;
    bool bExistROWID = false;
    bool bCheckExistForKeyFields = false;
    // The rows are named by the columns of a key of their table (not by its ROWID).
    bool bExistKeyFields = false;
    // False from BeginRun until EndRun of a run that left a query open: the worker's
    // open does no bookkeeping and touches no control. Written on the main thread only.
    bool bCanFetchRecordsOnScroll = false;
    qint64 QueryStartTime = 0;      // monotonic milliseconds when the open or fetch started
    double TimeOfExecution = 0;     // seconds of the open and every fetch since
    int ScriptOffsetPos = 0;        // character offset of the statement in the editor
    int ScriptOffsetCaretY = 0;     // its line
    QString ErrMsg;
    QString StatusBarText;
    TRunEnd RunEnd = TRunEnd::None;
    qint64 RowsProcessed = 0;
    // The document window showing the page's status and owning the fetch-all flags.
    QPointer<TFrmMDIChild> FrmSQLWindow;
    // A double click in the statement log; the toolbar popup's "Close".
    std::function<void(QObject* Sender)> pProcLocateDMLRec;
    std::function<void(QObject* Sender)> pProcClosePage;

    TTypeQSelResWnd TypeQSelResWnd() const { return FTypeQSelResWnd; }
    void SetTypeQSelResWnd(TTypeQSelResWnd kind);

    // Applies the grid preferences and, while the query is closed, the fetch ones.
    void LoadPreferences();
    // After the table opened (on the run's worker: touches no widget and reads no
    // preference, the run hands it hideRowId): shows hidden fields read-only unless
    // ROWID is to be hidden, and tells how the rows name rows of their table: the driver's
    // key is the table's ROWID or the result fields of one of its keys; otherwise the rows
    // cannot be edited (NotEditableReason).
    void InitVisibleFields(bool hideRowId);
    // Why the rows cannot be edited and what to add to the select list; empty while they can.
    QString NotEditableReason() const { return FNotEditableReason; }
    // Binds the grids to the rows and sets up the columns (main thread).
    void UpdateSelectAttrib();
    // Reads the dictionary's description of the query's tables' columns on a worker (on the
    // provider's session, no view attached); the rows reach QColumnsInfo on the main thread.
    // Returns at once. Skipped when the preference is off, the query closed or its session
    // not connected, and when the tables are those of the rows held or being read.
    void InitQueryColumnsInfo();
    // ---- a statement's run (UFrmSQLWindow.cpp runs it)
    // Before a statement runs on a worker: the page belongs to the run until EndRun.
    // Closes its datasets; clears the sort order, the local filter, the server condition,
    // the filter row, the key fields, the fetch failure and the flags; disables the fetch
    // commands and takes the views off the rows. Until EndRun no handler of the page
    // reads or changes its query or table (UpdateSelectAttrib attaches the views again).
    void BeginRun();
    // On the main thread once the worker has ended: the page is the window's again, and
    // rows read later (scrolling, fetch commands) keep the time, count and buttons when
    // the run left a query open.
    void EndRun(bool opened);
    // Whether a run owns the page's query and table now.
    bool RunOwnsPage() const { return FRunOwned; }
    // The message of a failed fetch: the cursor is failed, not finished, until the next
    // statement; fetch commands repeat it.
    QString FetchError() const { return FFetchError; }

    // ---- the window's session busy. While a run of the owner window holds or may take the
    // session every page reads on (a script's later statement while this page shows an earlier
    // one), the page's session commands (Refresh, Insert, Delete, Post, Copy Row, the fetch
    // commands, the links and drop-down lists) are disabled, the auto-refresh skips its tick, a
    // change is refused where it starts, the grid scrolls over the rows held without reading
    // more, and Export "All" refuses. A command that came anyway (a click queued before the
    // run, a LOB cell opened) waits in the page, one of each kind, and runs from the event loop
    // once the session is free: the GUI thread never waits on the session.
    void SetSessionBusy(bool busy);
    bool SessionBusy() const { return FSessionBusy; }
    // The names of the commands waiting for the session, in order.
    QStringList CommandsWaitingForSession() const;
    // True while the session is busy: `command` then waits for it (once per name).
    bool WaitForSession(const QString& name, std::function<void()> command);

    // ---- commands
    void tbFetchNextPageClick();
    void tbFetchAllRecordsClick();
    // "Row as List": the one-record grid in place of the row grid, or back.
    void tbTransposeClick();
    // Statement log: the record's status text (failed rows only), its
    // statement text, and locating the statement in the owner's editor.
    void DBGridDMLStatusEditButtonClick();
    void DBGridDMLSQLEditButtonClick();
    void DBGridDMLDblClick();
    // Closes the page's datasets; a running fetch-all of the page ends.
    void FormClose();

    // ---- rows read on a worker (UFrmQuerySelectResult_FetchWorker.cpp). A page reading on a
    // session another window runs statements on (the cursor window) sets FetchOnWorker: the
    // round trips of its fetch commands and of the rows the grid asks for go to a worker, which
    // has the provider query to itself (RunOwnsPage) for one slice at a time; between slices
    // the main thread takes the provider's new rows into the memory table (which the worker
    // never touches) and shows them. The commands return when the fetch has ended, the window
    // answering meanwhile, so the GUI thread never waits for the session.
    bool FetchOnWorker = false;
    bool FetchWorkerRunning() const { return FFetchJob != nullptr; }
    // Break: no further round trip starts; one waiting for the session ends at once.
    void BreakFetchWorker();
    // Ends a fetch on a worker (its call broken off) and waits for the worker.
    void StopFetchWorker();
    // Opens the page's tables with the provider's first round trip on a worker, the window
    // answering meanwhile; the error of a failed open (empty when it opened). Between BeginRun
    // and EndRun.
    QString OpenThroughWorker();

    // ---- columns and dictionary information (UFrmQuerySelectResult_Columns.cpp)
    // The dictionary rows of the last read (column_name, data_type, data_precision, data_scale,
    // data_length, char_col_decl_length, char_used, char_length, nullable, comments); null
    // until the first read ended. Column entry filters it by column name.
    dac::TOraQuery* QColumnsInfo = nullptr;
    // The condition of the last read: (t.owner,t.table_name)in(('SCOTT','EMP'),...).
    QString FLastQueryColumnsInfoStr;
    // The condition for a query's tables run by userName: owners and tables as the
    // dictionary spells them, "dual" left out, each pair once; empty when none is left.
    static QString QueryColumnsInfoCondition(const std::vector<dac::TOraTableInfo>& tables,
                                             const QString& userName);
    // Whether a read of the dictionary is under way.
    bool QueryColumnsInfoReading() const { return FColumnsInfoReading; }
    // Called with the page when a read of the dictionary has ended (tests, the status).
    std::function<void(TFrmQuerySelectResult* Sender)> OnQueryColumnsInfoRead;
    // Column entry: "sal, number(10,2), optional, salary" in the owner's status bar.
    void DBGridSelectResultColEnter();
    void DBVertGridSelectResultRowEnter();
    // The edit-button handlers that UpdateSelectAttrib installs (the editing sets them);
    // while unset no column shows an edit button.
    std::function<void(grid::TColumnEh* Column)> OnColumnEditButtonClick;
    std::function<void(grid::TFieldRowEh* Row)> OnRowEditButtonClick;

    // ---- refresh and view commands (UFrmQuerySelectResult_View.cpp)
    // Refresh: the rows read again (as many as were held, the current row kept by its key);
    // a closed query is opened. A failure keeps the rows shown.
    void tbRefreshClick();
    // Auto refresh: "Start" / "Stop" in the refresh button's drop-down; a tick refreshes and
    // starts the timer again (a tick while a row is being edited only starts it again).
    void mStartStopAutoRefresh1Click();
    void TimerRefreshTimer();
    void StopTimerRefreshDS();
    void PopupMenuRefreshPopup();
    void mRefreshDelayClick(QAction* item);
    void mConfigRefresh1Click();
    bool AutoRefreshRunning() const;
    // The titles' popup and its commands, for the column under the popup's point.
    QMenu* PopupMenuTitle = nullptr;
    QMenu* PopupMenuQGrid = nullptr;
    QMenu* PopupMenuQVGrid = nullptr;
    grid::TColumnEh* PopupColumn = nullptr;
    void PopupMenuTitlePopup();
    void miTitleGridSortNone1Click();
    void miTitleGridSortAsc1Click();
    void miTitleGridSortDesc1Click();
    void ClearSortMarkets();
    void miTitleGridHideThisColumns1Click();
    // Hide columns where all values are null (sameValues false) or the same (true).
    void HideColumnsWhereAllValues(bool sameValues);
    void miTitleGridShowColumn1Click(const QString& fieldName);
    void miTitleGridGroupByThisColumn1Click();
    void miTitleGridResetGrouping1Click();
    void QSGridGroupPanel1Click(bool checked);
    void QSGridFilterNone1Click();
    void QSGridFilterOnServerwithsql1Click();
    void QSGridFilterLocal1Click();
    void tbSortByTitleCaptionClick();
    void tbPreviousRecordClick();
    void tbNextRecordClick();
    void ShowFindColumnWnd();
    void PMLinksPopup();

    // The grid popup's "Columns": "Frozen columns" (Clear; "at left" and "at right", each with
    // Clear, Up to selected, 1 to 4) and "ExtHorzScrollBar" (UFrmQuerySelectResult_Frozen.cpp).
    void QSGridFrozenColumnsPopup();
    void QSGridFrozenSidePopup(int side);
    void QSGridFrozenClearClick();
    void QSGridFrozenSideClearClick(int side);
    void QSGridFrozenUpToSelectedClick(int side);
    void QSGridFrozenCountClick(int side, QAction* item);
    void QSGridExtHorzScrollBar1Click(bool checked);
    // "Print" of the one-record grid's popup: a print preview of its rows (UFrmQuerySelectResult_Print.cpp).
    void mPrintVertGrid1Click();

    // Whether the driver has read every row of the provider.
    bool AFetchedAll() const;
    // The placeholder field types: their values stay in the query.
    static bool IsPlaceholderType(int fieldType);

    // ---- editing, write-back, cell editors and drop-down lists (UFrmQuerySelectResult_Edit.cpp,
    // UFrmQuerySelectResult_CellEditors.cpp). Cell edits stay in the memory table's edit or
    // insert state until Post (or leaving the row); each post or delete is written through the
    // driver to the record's own provider row (ROWID, else a key of its table), which takes
    // the database's values back; a refused change keeps the user's values in the grid.
    dac::TOraQuery* QDropdownColumnInfo = nullptr;
    dac::TOraQuery* QCursorDD = nullptr;   // "QCursor": the parent rows of one drop-down list
    void tbInsertClick();
    void tbDeleteClick();
    void tbPostClick();
    void tbCancelClick();
    void tbCopyRowClick();
    void tbSelectDropdownListsClick();
    // The cell click of both grids (a second click on the same cell within 400 ms opens its
    // editor) and the edit button of a column or one-record row.
    void DBGridSelectResultCellClick(db::TField* field, int tag, bool editButtonWithHandler);
    void DBGridEh1Columns0EditButtonClick(QObject* sender);
    // A variant array as text (nested arrays the same way; other elements as character codes).
    static QString VarArrayToStr(const QVariant& value);
    // The threshold of two clicks on one cell making a double click, in milliseconds.
    static constexpr qint64 CellDblClickMs = 400;

    // ---- copy and export (UFrmQuerySelectResult_Export.cpp)
    // Fills the toolbar's Export menu and adds the export and copy items to the grids' popups
    // (PopupMenuQGrid, PopupMenuQVGrid); made after the view commands' popups.
    void InitExportCommands();
    // Export in a kind (a TigExportType value): asks the export settings, then writes a temp
    // file (opened), a chosen file or the clipboard.
    void SaveSelectedInGridInto(int exportType);
    void CopyForINClause();
    void CopyColumnsNamesToClipboard(bool selectedOnly, bool withComma, bool inColumn);
    void CopySelectedColumnsHeadings();
    void ExportVertGrid();
    // "Copy", "Cut", "Paste" of the grid popup and of the one-record grid popup
    // (UFrmQuerySelectResult_Clipboard.cpp).
    void InitClipboardCommands();
    void InitVertClipboardCommands();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolbar();
    void CreateDMLLog();
    void DataSetDriverEh1ReadRecord(db::TDataSetDriverEh* driver, db::TMemTableEh* table);
    void DataSetDriverEh1AssignFieldValue(const db::TField* memField, const db::TField* providerField,
                                          QVariant& value, bool& processed);
    void SetFetchButtons(bool enabled);
    void ShowRowCount(int count);
    void ShowTime();
    void AddElapsed();
    bool CanFetchMore() const;
    // A fetch command on a failed cursor: the error again, in the status and a message.
    void RepeatFetchError();
    // After Fetch all records: columns whose values are wider than their width widen.
    void WidenColumnsAfterFetchAll();
    static qint64 TickCount();
    // Editing (UFrmQuerySelectResult_Edit.cpp): made by the constructor; the columns' update
    // check and editors installed by UpdateSelectAttrib.
    void SetupEditing();
    void SetupCellEditors();
    void AttachColumnEditing();
    // The guards of the editing commands; false when the command is to do nothing.
    bool EditGuards(bool needRows);
    void MyDefaultUpdateRecord(db::TMemTableEh* table, db::TDriverUpdateEh& update);
    void FollowEditState();
    void OpenFieldEditor(db::TField* field, int tag);
    // Puts the provider on the row of the memory table's current record.
    void SyncPosMTAndDS();
    // A REF CURSOR or collection value in a cursor window.
    void OpenCursorWindow(db::TField* providerField);

    void RunCommandsWaitingForSession();
    bool FSessionBusy = false;
    // A read of the rows waited for the session: the table's rows were ended for now.
    bool FReadsPutOff = false;
    QActionGroup* FSessionCommands = nullptr;
    std::vector<std::pair<QString, std::function<void()>>> FWaitingCommands;

    // Fetching on a worker.
    struct TFetchJob;
    std::shared_ptr<TFetchJob> FFetchJob;
    bool FTakingWorkerRows = false;   // the main thread takes the rows a slice read
    bool FAskedWorker = false;        // a page for the grid is asked of the worker
    bool ProviderRowsWaiting() const;
    void TakeWorkerRows();
    // Slices until one page (all false) or every row, Break or goOn false; false when the page
    // was closed meanwhile (nothing of it may be touched then).
    bool FetchThroughWorker(bool all, const std::function<bool()>& goOn);
    void WaitForWorker(const std::shared_ptr<TFetchJob>& job);
    void FetchNextPageOnWorker();
    void FetchAllOnWorker();
    void AskWorkerForRows();

    TTypeQSelResWnd FTypeQSelResWnd = tqsrUnknown;
    int FShownTimeMs = -1;
    // Set by closing: a fetch-all loop of this page leaves at once.
    std::shared_ptr<bool> FAlive;
    bool FRunOwned = false;
    QString FFetchError;
    QString FNotEditableReason;
    // Whether the rows' identity was read for this result (at its first change).
    bool FRowIdentityKnown = false;
    void KnowRowIdentity();
    // Refuses a change of rows that cannot be edited, saying why in the status bar.
    bool RowsEditable();
    bool FColumnsInfoReading = false;
    int FColumnsInfoGeneration = 0;   // a read's rows are taken only while it is the last one
    QFuture<void> FColumnsInfoFuture;
    dac::TOraQuery* FColumnsInfoQuery = nullptr;   // the worker's query while it reads
    void StopQueryColumnsInfo();
    void CreateViewCommands();
    void CreateColumnsCommands();
    void TakeQueryColumnsInfo(int generation, dac::TOraQuery* rows);
    void ShowColumnInfo(const QString& fieldName, bool fullTypeLabel);
};
