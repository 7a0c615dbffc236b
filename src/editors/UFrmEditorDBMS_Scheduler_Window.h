#pragma once
// The editor of a scheduler window (SYS's): its name, Enabled, resource plan, comment, priority,
// duration, its named schedule or its own dates and repeat interval, the window groups it is
// ticked into and its history. A changed window gives its enable or disable, set_attribute and
// group-member calls; a new or unchanged one the create_window block (also its DDL).

#include "editors/UFrmTemplateObjectEditor.h"

#include <QDateTime>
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

class TFrmEditorDBMS_Scheduler_Window : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDBMS_Scheduler_Window(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorDBMS_Scheduler_Window() override;

    static void Register();

    QWidget* PanelDBMS_Scheduler_Window;
    grid::TDBVertGridEh* DBVertGridWindow;
    vcl::TPageControl* PCWindow;
    vcl::TTabSheet *TSMemberOfWindowGroup, *TSDetails;
    grid::TDBGridEh *DBGridEhMemberWindows, *DBGridEhDetails;
    db::TMemTableEh *MT_Window, *MT_MemberWindows;
    dac::TOraQuery *QWindow, *QDetails, *QMemberWindows;

    void LoadPreferences() override;
    void LoadData(bool bFirst) override;
    void GenerateSQL() override;
    // Reads the history when its tab is first shown.
    void PCWindowChange();

private:
    void LoadCompleted();
    void SetIntervalAsText(bool asText);
    QString RepeatInterval() const;
    // The loaded values the change calls compare with.
    struct TLoaded {
        QString Enabled, Comments, Plan, Priority, Duration, Schedule, Interval;
        QDateTime Start, End;
        QStringList Rows, Ticks;
    } FLoaded;
    bool FIntervalAsText = false;
};
