#pragma once
// The result page of one statement: its query, timing, outcome texts and kind.
// For now only what a statement's run needs of it.

#include <QString>
#include <QWidget>

namespace dac { class TOraQuery; }
namespace db { class TDataSet; }

enum TTypeQSelResWnd { tqsrUnknown, tqsrSelect, tqsrOther };

class TFrmQuerySelectResult : public QWidget {
    Q_OBJECT
public:
    explicit TFrmQuerySelectResult(QWidget* owner = nullptr, TTypeQSelResWnd kind = tqsrUnknown);
    ~TFrmQuerySelectResult() override;

    // The page's query: the run executes it and a break is sent to it.
    dac::TOraQuery* ACustomSmartQuery;
    dac::TOraQuery* pOraQuery;
    // What a query's rows are read through; opening it opens the query. Until the
    // page keeps its rows in a table of its own, it is the query itself.
    db::TDataSet* SmartQuery;

    qint64 QueryStartTime = 0;      // monotonic milliseconds when the call started
    double TimeOfExecution = 0;     // seconds, millisecond resolution
    int ScriptOffsetPos = 0;        // character offset of the statement in the editor
    QString ErrMsg;
    QString StatusBarText;
    qint64 RowsProcessed = 0;

    TTypeQSelResWnd TypeQSelResWnd() const { return FTypeQSelResWnd; }
    void SetTypeQSelResWnd(TTypeQSelResWnd kind) { FTypeQSelResWnd = kind; }

    // Prepares the fields of a freshly opened query for display; runs on the
    // worker, so it touches no widget. Nothing to prepare yet.
    void InitVisibleFields();

    // The open query has a ROWID field; the key-field flags are cleared before each run.
    bool bExistROWID = false;
    bool bCheckExistForKeyFields = false;
    bool bExistKeyFields = false;
    // Before a statement runs on a worker: clears the sort order, the key fields and the
    // flags above, and takes the page's views off its data, so that nothing on the main
    // thread reads the table while the worker fills it (UpdateSelectAttrib attaches them
    // again on the main thread).
    void DetachGridsForRun();

private:
    TTypeQSelResWnd FTypeQSelResWnd;
};
