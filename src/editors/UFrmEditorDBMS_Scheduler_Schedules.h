#pragma once
// The editor of a named scheduler schedule: its name, comment, start and end date and the repeat
// interval as ten rows. A changed schedule gives one set_attribute call per changed attribute; a
// new or unchanged one the create_schedule block (also its DDL). An untouched interval is written
// as it was loaded; one with clauses the rows cannot show is shown and edited as its text.

#include "editors/UFrmTemplateObjectEditor.h"

#include <QDateTime>
#include <QStringList>

namespace db { class TMemTableEh; }
namespace dac { class TOraQuery; }
namespace grid { class TDBVertGridEh; }

class TFrmEditorDBMS_Scheduler_Schedules : public TFrmTemplateObjectEditor {
    Q_OBJECT
public:
    explicit TFrmEditorDBMS_Scheduler_Schedules(QWidget* owner = nullptr, const QString& ACaption = QString());
    ~TFrmEditorDBMS_Scheduler_Schedules() override;

    static void Register();

    QWidget* PanelDBMS_Scheduler_Schedule;
    grid::TDBVertGridEh* DBVertGridSchedule;
    db::TMemTableEh* MT_Schedule;
    dac::TOraQuery* QSchedule;

    void LoadPreferences() override {}
    void LoadData(bool bFirst) override;
    void GenerateSQL() override;

    // The interval the block writes: the loaded text while no row changed, the rows' otherwise
    // (the text itself when the rows cannot show it).
    QString RepeatInterval() const;

private:
    void LoadCompleted();
    void NewScheduleRow();
    // Whether the interval is edited as text (clauses the rows cannot show).
    void SetIntervalAsText(bool asText);
    // The loaded values the change calls compare with.
    struct TLoaded {
        QDateTime Start, End;
        QString Interval, Comments;
        QStringList Rows;
    } FLoaded;
    bool FIntervalAsText = false;
};
