#pragma once
// The SQL window's Monitor tab: what the server reports about the window's session
// (MonitorSID), read through the program's main session, never the observed one.
//
// RefreshInfo (the button, F5 on the tab, the timer) refreshes the active tab: the report tab
// runs DBMS_SQLTUNE.REPORT_SQL_MONITOR (OraSQLReportSqLMonitor) as text or HTML and shows it
// keeping the view's scroll position; the "LongOps" tab re-reads v$session_longops of the
// session (OraQ_LongOps) into a grid whose first column, PERCENT, has no field and draws a
// progress bar of SOFAR within TOTALWORK. Failures go to the error window without abort and
// leave the previous contents.
//
// The frame never waits for the main session on the user-interface thread: while another
// thread's call holds it (single-session mode, the window's own statement running), the
// refresh runs on a worker with call objects of its own, the results are shown when they
// arrive, and a refresh asked for meanwhile does nothing. Each long-operations read opens a
// query of its own and the grid takes it over once it is read, so the grid never shows a
// dataset a worker holds. The HTML view (UFrameMonitor_HtmlView.h) runs no scripts and loads
// no resources or links. A report equal to the one shown leaves its view as it is (selection,
// scroll position), so an auto refresh of an unchanged report lays nothing out again.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "sqlwindows/UFrameMonitor_HtmlView.h"

class QCheckBox;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
namespace grid { class TDBGridEh; }
namespace editor { class TSyntaxMemo; }
namespace db { class TDataSource; }
namespace dac {
class TOraQuery;
class TOraSQL;
}

class TFrameMonitor : public QWidget {
    Q_OBJECT
public:
    explicit TFrameMonitor(QWidget* owner = nullptr);
    ~TFrameMonitor() override;

    QToolButton* sbRefresh;
    QCheckBox* CBSessionsRefresh;
    QSpinBox* SESessionsSec;
    QWidget* PanelReport_SQL_Monitor_Type;
    QRadioButton* RBReportSQLMonitorHTML;
    QRadioButton* RBReportSQLMonitorTEXT;
    QTabWidget* PCMonitor;
    QWidget* TSDBMS_SQLTUNE;
    QWidget* TSLongOps;
    editor::TSyntaxMemo* SynMemoMonitorText;
    TMonitorHtmlViewer* HtmlViewer1;
    grid::TDBGridEh* DBGridLongOps;
    db::TDataSource* DS_LongOps;
    QTimer* TimerMonitorRefresh;
    // The call objects of the last refresh that reached the server (null before the first).
    dac::TOraSQL* OraSQLReportSqLMonitor = nullptr;
    dac::TOraQuery* OraQ_LongOps = nullptr;

    // The session shown.
    int MonitorSID = 0;
    // How many times the frame was asked to refresh.
    int RefreshCount = 0;
    // Whether a refresh waits on a worker for the main session.
    bool RefreshPending() const { return FPending; }

    static const QString ReportSQL;
    static const QString LongOpsSQL;
    static const QString LongOpsPrivilegeText;

    // The bar of a PERCENT cell: its range is 0 to Max and it is filled to Position.
    struct TBar {
        qint64 Max = 1;
        qint64 Position = 0;
    };
    static TBar PercentBar(const QVariant& soFar, const QVariant& totalWork);

    void InitFrame();
    void RefreshInfo();

    void CBSessionsRefreshClick();
    void SESessionsSecExit();
    void TimerMonitorRefreshTimer();
    void PCMonitorChange();
    void RBReportSQLMonitorHTMLClick();
    void RBReportSQLMonitorTEXTClick();

private:
    struct TCall;
    // Runs the call's statements (on whichever thread it is given).
    static void RunCall(TCall& call);
    void ShowCall(TCall& call);
    void DrawPercentCell(QPainter* painter, const QRect& rect, int row) const;

    bool FPending = false;
    QString FShownText;   // the text report in SynMemoMonitorText
};
