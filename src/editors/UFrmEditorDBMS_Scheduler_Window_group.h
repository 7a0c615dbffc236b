#pragma once
// The editor of a scheduler window group (SYS's): its name, Enabled, comment and the windows
// ticked as its members. A changed group gives its enable or disable, comment and member calls;
// a new or unchanged one the create_window_group block (also its DDL).

#include "editors/UFrmTemplateObjectEditor.h"

#include <QStringList>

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

class TFrmEditorDBMS_Scheduler_Window_group : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDBMS_Scheduler_Window_group(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorDBMS_Scheduler_Window_group() override;

    static void Register();

    QWidget* PanelDBMS_Scheduler_Window_Group;
    grid::TDBVertGridEh* DBVertGridWindowGroup;
    vcl::TPageControl* PCWindowGroup;
    vcl::TTabSheet* TSMemberWindows;
    grid::TDBGridEh* DBGridEhMemberWindows;
    db::TMemTableEh *MT_WindowGroup, *MT_MemberWindows;
    dac::TOraQuery *QWindowGroup, *QMemberWindows;

    void LoadPreferences() override {}
    void LoadData(bool bFirst) override;
    void GenerateSQL() override;

private:
    void LoadCompleted();
    // The loaded values the change calls compare with: Enabled, comment, the ticks in row order.
    QString FLoadedEnabled, FLoadedComments;
    QStringList FLoadedTicks;
};
