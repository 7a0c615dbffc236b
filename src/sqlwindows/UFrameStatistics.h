#pragma once
// The session statistics frame of the SQL and test windows: for the statistics chosen in
// FrmSelectParamsForStatistics it shows what one execution of the owner window cost its
// session ("Last") and the session's total ("Total").
//
// The owner calls InitStatistics before and GetStatistics after an execution (both do
// nothing while "Enabled" is unticked). Each is one round trip of QStatistics on the
// program's main session (never the observed one): "select statistic#, value from v$sesstat
// where sid = :sid and statistic# in (&s)", rows found by number through one table of
// bookmarks. InitStatistics lays out the rows of the saved choice (a number the server does
// not know keeps empty values); GetStatistics only updates them, so a choice changed between
// the calls shows the snapshot's statistics. A read that fails (no privilege on v$sesstat) is
// shown in the error window and the run goes on; the rows keep what they had.
//
// The owner is the nearest TFrmMDIChild above the frame: the frame reads its CurrentSID and
// fills it (InitSID) on ExecutionSession, the owner's session unless the owner says otherwise
// (the test window's execution session). The menu: "Clear", "Export" (CSV, and XLS / HTML /
// TXT once their grid exporters exist) and "Preferences..." (the chooser's ShowPreferences).

#include <QWidget>
#include <functional>

class QCheckBox;
class QMenu;
class QToolButton;
class QAction;
class TFrmMDIChild;
namespace grid { class TDBGridEh; }
namespace db {
class TMemTableEh;
class TDataSource;
}
namespace dac {
class TOraQuery;
class TOraSession;
}

class TFrameStatistics : public QWidget {
    Q_OBJECT
public:
    explicit TFrameStatistics(QWidget* owner = nullptr);
    ~TFrameStatistics() override;

    QCheckBox* CBStatisticsEnabled;
    QToolButton* btnStatisticsMenu;
    QMenu* PMStatistics;
    QAction* miClear;
    QAction* miExportXLS;
    QAction* miExportCSV;
    QAction* miExportHTML;
    QAction* miExportTXT;
    QAction* miPreferences;
    grid::TDBGridEh* DBGridStatistics;
    // ID (the statistic's number), Parameter (its name), Last, Total.
    db::TMemTableEh* MT_Statistics;
    db::TDataSource* DS_Statistics;
    dac::TOraQuery* QStatistics;

    // The session the owner executes on; empty: the owner's own session.
    std::function<dac::TOraSession*()> ExecutionSession;

    // The snapshot taken before an execution.
    void InitStatistics();
    // The statistics read after it.
    void GetStatistics();

    void ClearClick();
    void PreferencesClick();
    // Writes the grid's rows to a file the save dialog names; format is "csv" (the others are
    // disabled until their exporters exist).
    void ExportClick(const QString& format);

private:
    TFrmMDIChild* OwnerWindow() const;
    // The saved choice's numbers, comma-separated; empty when nothing is chosen.
    QString ChosenList() const;
    // Opens QStatistics for the owner's session; false when the read failed (shown).
    bool OpenStatistics(const QString& list);
    // Puts the open reading into the rows (a snapshot sets Total only) and closes it.
    void ApplyReading(bool snapshot);
};
