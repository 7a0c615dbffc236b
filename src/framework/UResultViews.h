#pragma once
// The result views of the SQL windows' folder that windows of other folders embed: a query's
// rows in a result page, the session statistics frame, the value editor and the cursor viewer.
// The folder that makes them (sqlwindows) fills Routes() at start-up, as it fills the object
// operations' routes, so a window of a folder of the same rank (the test window in plsql) uses
// them without including that folder. An entry nobody filled offers nothing: NewSelectResult and
// NewStatistics answer nullptr, the editors open nothing.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/data/DB.h"

class TFrmMDIChild;
namespace dac {
class TOraParam;
class TOraQuery;
class TOraSession;
}

// A query's rows in a result page of the select kind, run by the window that shows it.
// The run (BeginRun .. EndRun) owns the page's query: between the two no handler reads it.
class TSelectResultView {
public:
    virtual ~TSelectResultView() = default;
    // The page itself, to be laid out by the window.
    virtual QWidget* Widget() const = 0;
    // The page's query: the window sets its text, session and parameters before BeginRun.
    virtual dac::TOraQuery* Query() const = 0;
    // Main thread: the page is the run's until EndRun.
    virtual void BeginRun() = 0;
    // The run's worker: opens the query and reads its first rows; touches no widget.
    virtual void OpenOnWorker(bool HideRowId) = 0;
    // Main thread, the worker ended: the page is the window's again; when the query opened, its
    // rows are shown with the time the run took (seconds).
    virtual void EndRun(bool Opened, double Seconds) = 0;
};

// The session statistics of the window's runs: a snapshot before and the differences after.
class TStatisticsView {
public:
    virtual ~TStatisticsView() = default;
    virtual QWidget* Widget() const = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool Value) = 0;
    // The session whose statistics are read (the window's execution session).
    virtual void SetExecutionSession(std::function<dac::TOraSession*()> Session) = 0;
    virtual void InitStatistics() = 0;
    virtual void GetStatistics() = 0;
    // The window's grid preferences.
    virtual void LoadPreferences() = 0;
};

namespace UResultViews {

struct TRoutes {
    // A result page of the select kind for Window, parented to Parent, its preferences applied.
    std::function<std::unique_ptr<TSelectResultView>(TFrmMDIChild* Window, QWidget* Parent)> NewSelectResult;
    // The statistics frame, owned by Parent (the view goes with it).
    std::function<std::unique_ptr<TStatisticsView>(QWidget* Parent)> NewStatistics;
    // The value editor on a field of the current row (its text edited in place).
    std::function<void(db::TField* Field)> ShowValueEditorForField;
    // The value editor on a parameter's value, read as DataType.
    std::function<void(dac::TOraParam* Param, db::TFieldType DataType)> ShowValueEditorForParamAndDataType;
    // The rows of a parameter's cursor in a cursor window on the session.
    std::function<void(dac::TOraParam* Param, dac::TOraSession* Session)> OpenDSCursorViewerForParam;
    // Rows given as text in a read-only cursor window of that caption, in two steps so that the
    // window is made while its rows are still being read: NewDatasetViewer makes it hidden with
    // Columns (the caller deletes it if it is never shown); ShowDatasetViewer fills it with
    // Values row by row (a last, short row keeps its other columns empty) and shows it. Values
    // are a collection as a bind carries it: a QVariantList or a dac::TOraTextList.
    std::function<QWidget*(const QString& Caption, const QStringList& Columns)> NewDatasetViewer;
    std::function<void(QWidget* Viewer, const QVariant& Values)> ShowDatasetViewer;
};

TRoutes& Routes();

} // namespace UResultViews
