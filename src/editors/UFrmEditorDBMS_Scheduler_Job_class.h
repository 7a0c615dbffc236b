#pragma once
// The viewer of a scheduler job class (SYS's): its resource consumer group, service, logging
// level, log history and comment, and the grants on it. It writes nothing: Apply runs only what
// the user typed in SQL mode, then reloads; its DDL is the server's.

#include "editors/UFrmTemplateObjectEditor.h"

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

class TFrmEditorDBMS_Scheduler_Job_class : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDBMS_Scheduler_Job_class(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorDBMS_Scheduler_Job_class() override;

    static void Register();

    QWidget* PanelDBMS_Scheduler_JobClass;
    grid::TDBVertGridEh* DBVertGridJobClass;
    vcl::TPageControl* PCJob;
    vcl::TTabSheet* TSPrivileges;
    grid::TDBGridEh* DBGridEhPrivileges;
    db::TMemTableEh *MT_JobClass, *MT_Privileges;
    dac::TOraQuery *QJobClass, *QPrivileges, *Qrsrc_consumer_groups;

    void LoadPreferences() override;
    void LoadData(bool bFirst) override;
    // Writes nothing: a job class is shown, not scripted.
    void GenerateSQL() override {}

private:
    void LoadCompleted();
};
