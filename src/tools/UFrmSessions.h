#pragma once
// "Sessions": the user sessions of the connected instance, the current one's cursors, SQL text,
// statistics, locks and long operations, killing the sessions chosen and tracing one. Every statement runs on a worker over the window's session, so a
// session another call holds never holds the window; what a run owns is left alone until it
// comes back.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "framework/UFrmMDIChild.h"

class QAction;
class QCheckBox;
class QMenu;
class QSpinBox;
class QSplitter;
class QTimer;
class QTabWidget;
class QToolBar;
class QToolButton;
namespace dac { class TOraQuery; }
namespace db { class TDataSetDriverEh; class TDataSource; class TMemTableEh; }
namespace grid { class TDBGridEh; }

class TFrmSessions : public TFrmMDIChild {
    Q_OBJECT
public:
    explicit TFrmSessions(QWidget* owner = nullptr);
    ~TFrmSessions() override;

    QString WindowClassName() const override { return QStringLiteral("TFrmSessions"); }
    void LoadPreferences() override;

    QToolBar* tbarSessions;
    QToolButton* tbRefresh;
    QToolButton* tbKill;
    QToolButton* tbVisibleColumns;
    QToolButton* tbGroupBy;
    QToolButton* tbTurn;
    QToolButton* tbColumnSearch;
    QMenu* PMGroupBy;
    QWidget* PanelRefresh;
    QSpinBox* SESessionsSec;
    QCheckBox* CBSessionsRefresh;
    QTimer* TimerRefresh;
    QMenu* PM_Sessions;
    QAction* Refresh1;
    QAction* Kill1;
    QMenu* TraceOn;
    QAction* TraceOff;
    grid::TDBGridEh* DBGridSesseions;
    db::TMemTableEh* MT_Sessions;
    QSplitter* SplitterSessions;
    QTabWidget* PCSessionInfo;
    QWidget* TSHide;
    QWidget* TSCursors;
    QWidget* TSSQLText;
    QWidget* TSStatistics;
    QWidget* TSLocks;
    QWidget* TSSesLongOps;
    grid::TDBGridEh* DBGridCursors;
    grid::TDBGridEh* DBGridSQLText;
    grid::TDBGridEh* DBGridStatistics;
    grid::TDBGridEh* DBGridLocks;
    grid::TDBGridEh* DBGridSesLongOps;
    dac::TOraQuery* QSessions;   // the list's query; MT_Sessions reads its rows where they lie
    // A refresh reads into the other query while the list stays on screen, then the two change
    // places: the grid is laid out anew once, at the end, and never shows an empty list.
    // The detail queries, each shown once the worker has handed it back.
    dac::TOraQuery* QCursors;
    dac::TOraQuery* QSQLText;
    dac::TOraQuery* QStatistics;
    dac::TOraQuery* QLocks;
    dac::TOraQuery* QSesLongOps;

    // Reads the list again; the current SID stays current when it is still there.
    void tbRefreshClick();
    void tbKillClick();
    void MT_SessionsAfterScroll();
    // Groups the list on the column of a field (one level).
    void GroupByField(const QString& FieldName);
    // Moves the detail tabs between the bottom and the right.
    void tbTurnClick();
    void tbVisibleColumnsClick();
    // Asks for a column by name among the visible ones and makes it the grid's selected column.
    void tbColumnSearchClick();
    // Switches SQL trace (event 10046) of the current session to a level, 0 for off, on the
    // main session.
    void SetTraceLvl(int Level);
    // Kill is offered only while the list has rows; tracing while fewer than two are selected.
    void PM_SessionsPopup();
    void PrintPage() override;
    void SESessionsSecChange();
    void CBSessionsRefreshClick();
    // A tick refreshes unless a refresh, a kill or a question is under way; after a failed
    // refresh the ticks wait for a refresh by hand, so error boxes never pile up.
    void TimerRefreshTimer();
    // Whether a statement of the window is running on its worker.
    bool Busy() const { return FRefreshing || FRefreshAfterConnect || FDetailLoading || FKilling || FTracing; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void FormClose() override;

private:
    struct TKillTarget {
        QString Sid, Serial;
    };
    // A detail tab: its page, its query (the worker's while it runs) and the source of its grid.
    struct TDetail {
        QWidget* Page;
        std::shared_ptr<dac::TOraQuery> Query;
        db::TDataSource* Source;
    };
    TDetail* CurrentDetail();
    void CloseDetails();
    void Refresh();
    void RefreshEnded(const QString& error);
    void PCSessionInfoChange(int index);
    // The detail tabs' size and tab side for where they stand and whether "Hide" is active.
    void LayoutDetails(bool enlarge);
    void LoadDetail();
    void KillNext();
    // The list's columns, the details' side, the splitter and the auto refresh, kept in the
    // main window's form-state file (PropStorageEhSessions).
    void RestoreLayout();
    void SaveLayout();

    std::shared_ptr<dac::TOraQuery> FSessions;
    std::shared_ptr<dac::TOraQuery> FNextSessions;   // the worker's during a refresh
    db::TDataSetDriverEh* FSessionsDriver;
    std::vector<TDetail> FDetails;
    std::shared_ptr<dac::TOraQuery> FKill;
    std::shared_ptr<dac::TOraQuery> FTrace;
    db::TDataSource* DS_Sessions;
    bool FRefreshing = false;
    bool FLoadingShown = false;
    bool FRefreshAfterConnect = false;
    bool FDetailLoading = false;
    bool FDetailAgain = false;
    bool FKilling = false;
    bool FTracing = false;
    bool FAsking = false;
    bool FTimerPaused = false;
    bool FFitted = false;
    int FPreviousTab = 0;
    QVariant FRememberedSid;
    int FRecNoAfterRefresh = -1;
    std::vector<TKillTarget> FKillTargets;
    size_t FKillAt = 0;
};

namespace UFrmSessions {
// Opens a new "Sessions" window and reads its list.
TFrmSessions* NewSessionsWindow();
}
