#pragma once
// The viewer of a scheduler job: its program (a named program's type and action shown), its
// schedule, dates and repeat interval, Auto drop, its argument values, and the tabs of its
// grants, e-mail notifications, run details and log, each read when first shown (run details and
// log a hundred rows a round trip, filtered by "Log ID >=" and re-read by Refresh). It writes
// nothing: Apply runs only what the user typed in SQL mode, then reloads; its DDL is the server's.

#include "editors/UFrmTemplateObjectEditor.h"

class QLineEdit;
class QToolButton;
namespace db { class TMemTableEh; }
namespace dac { class TOraQuery; }
namespace grid {
class TDBGridEh;
class TDBVertGridEh;
}
namespace vcl {
class TPageControl;
class TTabSheet;
}

class TFrmEditorDBMS_Scheduler_Job : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDBMS_Scheduler_Job(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorDBMS_Scheduler_Job() override;

    static void Register();

    QWidget* PanelDBMS_Scheduler_Job;
    grid::TDBVertGridEh* DBVertGridJob;
    vcl::TPageControl* PCJob;
    vcl::TTabSheet *TSArguments, *TSPrivileges, *TSEmailNotif, *TSRunDetails, *TSLog;
    grid::TDBGridEh *DBGridEhArguments, *DBGridEhPrivileges, *DBGridEhMailNotif, *DBGridEhRunDetails, *DBGridEhLog;
    QWidget *PanelRDet, *PanelLogTab;
    QToolButton *SBRefreshRDet, *sbRefreshLog;
    QLineEdit *ERDetLogId, *ELogLogID;
    db::TMemTableEh *MT_Job, *MT_Arguments, *MT_Privileges, *MT_EmailNotif;
    dac::TOraQuery *QJob, *QArguments, *QPrivileges, *QEmailNotif, *QRunDetails, *QLog;
    // The pick lists' sources.
    dac::TOraQuery *QProgram, *QJobClass, *QSchedule;

    void LoadPreferences() override;
    void LoadData(bool bFirst) override;
    // Writes nothing: a job is shown, not scripted.
    void GenerateSQL() override {}

    // Shows the type and action of the listed program of that name ("owner.name", any case);
    // nothing changes for a name not listed.
    void UpdateProgramParam(const QString& ProgramName);
    // Loads the tab shown when it is first shown.
    void PCJobChange();
    void sbRefreshLogClick();
    void SBRefreshRDetClick();

private:
    void LoadCompleted();
    // Re-reads the run details or the log with the box's filter.
    void RefreshLogQuery(dac::TOraQuery* Query, QLineEdit* LogId);
    QStringList FProgramNames, FProgramTypes, FProgramActions;
};
