#pragma once
// The result page: the rows of one query in a grid, fetched page by page, as the
// grid scrolls or all at once, with the toolbar of the result commands; or, as
// its second kind, the statement log of a run of non-query statements.
//
// The rows are read from the page's query (ACustomSmartQuery, the provider)
// into a memory table (SmartQuery) by a data driver (DataSetDriverEh1), which
// leaves large values (LOB, LONG, cursor, XML) in the query and puts a
// placeholder text in the table.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/data/MemTableEh.h"

class QAction;
class QMenu;
class QToolBar;
class QTimer;
class TFrmMDIChild;

namespace dac { class TOraQuery; }
namespace grid {
class TDBGridEh;
class TDBVertGridEh;
}

enum TTypeQSelResWnd { tqsrUnknown, tqsrSelect, tqsrOther };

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
    bool bExistKeyFields = false;
    // False until the first InitVisibleFields: the first open (maybe on a
    // worker) does no bookkeeping and touches no control.
    bool bCanFetchRecordsOnScroll = false;
    qint64 QueryStartTime = 0;      // monotonic milliseconds when the open or fetch started
    double TimeOfExecution = 0;     // seconds of the open and every fetch since
    int ScriptOffsetPos = 0;        // character offset of the statement in the editor
    int ScriptOffsetCaretY = 0;     // its line
    QString ErrMsg;
    QString StatusBarText;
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
    // After the table opened (maybe on a worker: touches no widget): shows
    // hidden fields read-only unless ROWID is to be hidden, makes ROWID the
    // driver's key, and starts the fetch bookkeeping.
    void InitVisibleFields();
    // Binds the grids to the rows and sets up the columns (main thread).
    void UpdateSelectAttrib();
    // Reads the dictionary's description of the query's columns (not yet: the
    // page shows no column information).
    void InitQueryColumnsInfo();
    // Before a statement runs on a worker: clears the sort order, the key fields and the
    // ROWID and key-field flags, and takes the page's views off its rows, so that nothing
    // on the main thread reads the table while the worker fills it (UpdateSelectAttrib
    // attaches them again on the main thread).
    void DetachGridsForRun();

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

    // Whether the driver has read every row of the provider.
    bool AFetchedAll() const;
    // The placeholder field types: their values stay in the query.
    static bool IsPlaceholderType(int fieldType);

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
    static qint64 TickCount();

    TTypeQSelResWnd FTypeQSelResWnd = tqsrUnknown;
    int FShownTimeMs = -1;
    // Set by closing: a fetch-all loop of this page leaves at once.
    std::shared_ptr<bool> FAlive;
};
