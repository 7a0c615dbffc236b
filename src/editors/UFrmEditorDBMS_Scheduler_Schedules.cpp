/*
 * Edits one named schedule as a single row of MT_Schedule and turns it into a PL/SQL block.
 * LoadData opens the query in the background; LoadCompleted copies the row, splits the repeat
 * interval into rows where that is possible and keeps a snapshot in FLoaded. GenerateSQL compares
 * the row with that snapshot to choose between change calls and a create call. FIntervalAsText and
 * bNewObject steer both the grid and the script, so they must be set before RepeatInterval is
 * asked for a value.
 */
#include "editors/UFrmEditorDBMS_Scheduler_Schedules.h"

#include <QVBoxLayout>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerFrame.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"

using namespace USchedulerFrame;

namespace {

// LoadData derives its fallback from this text by replacing "sys.dba" with "sys.all", so the view
// must keep that prefix for the fallback to differ.
const QString kScheduleSQL = QStringLiteral("select *\nfrom sys.dba_scheduler_schedules\nwhere owner = :o\n  and schedule_name = :n");

// Names, comments and intervals pass through here before they enter the block; set() expects a
// finished SQL expression and adds no quotes itself.
QString Lit(const QString& text)
{
    return dac::SqlStringLiteral(text);
}

// A date as the block writes it: the value itself, whatever the regional separators.
QString DateCall(const QDateTime& when)
{
    // An empty date still yields an expression, so the argument list keeps its shape.
    if (!when.isValid()) return QStringLiteral("to_date(null)");
    // 5 March 2024, 14:30 becomes to_date('05-03-2024 14:30:00', 'dd-mm-yyyy hh24:mi:ss'). The two
    // masks must describe the same layout: Qt writes the month as MM and minutes as mm, Oracle as
    // mm and mi.
    return QStringLiteral("to_date('") + when.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) + QStringLiteral("', 'dd-mm-yyyy hh24:mi:ss')");
}

// A null field becomes an invalid QDateTime, which is what DateCall tests for and what an empty
// FLoaded holds.
QDateTime DateOf(db::TDataSet* t, const char* field)
{
    const db::TField* f = t->FieldByName(QLatin1String(field));
    return f->IsNull() ? QDateTime() : f->AsDateTime();
}

// Used for comparing intervals only, never for writing them: "FREQ=DAILY; INTERVAL=2" and
// "freq=daily;interval=2" both become the latter and so count as equal.
QString Squeezed(QString text)
{
    text.remove(u' ');
    return text.toLower();
}

} // namespace

TFrmEditorDBMS_Scheduler_Schedules::TFrmEditorDBMS_Scheduler_Schedules(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Editor DBMS_Scheduler_Schedules") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDBMS_Scheduler_Schedules"));
    resize(520, 480);
    PanelDBMS_Scheduler_Schedule = new QWidget(this);
    PanelDBMS_Scheduler_Schedule->setObjectName(QStringLiteral("PanelDBMS_Scheduler_Schedule"));
    auto* layout = new QVBoxLayout(PanelDBMS_Scheduler_Schedule);
    layout->setContentsMargins(0, 0, 0, 0);
    // Names of 128 characters; the owner-and-name text two of them and a point.
    MT_Schedule = MakeTable(this, "MT_Schedule",
                            {{"OWNER", db::ftString, 128},           {"SCHEDULE_NAME", db::ftString, 128},
                             {"SCHEDULE_TYPE", db::ftString, 12},    {"REPEAT_INTERVAL", db::ftString, 4000},
                             {"EVENT_QUEUE_OWNER", db::ftString, 128}, {"EVENT_QUEUE_NAME", db::ftString, 128},
                             {"EVENT_QUEUE_AGENT", db::ftString, 128}, {"EVENT_CONDITION", db::ftString, 4000},
                             {"FILE_WATCHER_OWNER", db::ftString, 257}, {"FILE_WATCHER_NAME", db::ftString, 257},
                             {"COMMENTS", db::ftString, 240},        {"START_DATE", db::ftDateTime},
                             {"END_DATE", db::ftDateTime},           {"ScheduleOwnName", db::ftString, 257},
                             {"ByMonth", db::ftString, 300},         {"ByWeekNumber", db::ftString, 300},
                             {"ByYearDay", db::ftString, 500},       {"ByMonthDay", db::ftString, 500},
                             {"ByWeekDay", db::ftString, 500},       {"ByHour", db::ftString, 300},
                             {"ByMinute", db::ftString, 300},        {"BySecond", db::ftString, 300},
                             {"Frequency", db::ftString, 10},        {"Interval", db::ftInteger}});
    DBVertGridSchedule = MakeVertGrid(PanelDBMS_Scheduler_Schedule, "DBVertGridSchedule", MT_Schedule);
    DBVertGridSchedule->Rows().AddCategory(QStringLiteral("Basic info"));
    AddRow(DBVertGridSchedule, "ScheduleOwnName", QStringLiteral("Name"));
    AddRow(DBVertGridSchedule, "COMMENTS", QStringLiteral("Comments"));
    DBVertGridSchedule->Rows().AddCategory(QStringLiteral("Schedule info"));
    AddRow(DBVertGridSchedule, "START_DATE", QStringLiteral("Start date"));
    AddRow(DBVertGridSchedule, "END_DATE", QStringLiteral("End date"));
    // The raw text row starts hidden; SetIntervalAsText shows it when the interval does not fit
    // the separate rows.
    AddRow(DBVertGridSchedule, "REPEAT_INTERVAL", QStringLiteral("Repeat interval"))->SetVisible(false);
    AddRepeatIntervalRows(DBVertGridSchedule, true);
    layout->addWidget(DBVertGridSchedule);

    QSchedule = new dac::TOraQuery(this);
    QSchedule->setObjectName(QStringLiteral("QSchedule"));
    QSchedule->SetSQL(kScheduleSQL);
    // This comes after the rows are built, because it looks up the name row, the text row and the
    // ten interval rows by field name and uses them unchecked.
    NewScheduleRow();

    SetUIObjectControl(PanelDBMS_Scheduler_Schedule);
    FormCreate();
}

TFrmEditorDBMS_Scheduler_Schedules::~TFrmEditorDBMS_Scheduler_Schedules() = default;

void TFrmEditorDBMS_Scheduler_Schedules::Register()
{
    UObjectEditors::RegisterEditorClass(igSchedule, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDBMS_Scheduler_Schedules(owner, caption);
    });
}

// Brings the form to the state of a blank schedule. Besides the table it resets the snapshot, the
// interval mode and the name row's lock, all of which an earlier loaded schedule may have left
// behind.
void TFrmEditorDBMS_Scheduler_Schedules::NewScheduleRow()
{
    TMemTableEhHelper::CloseAndCreateDataSet(MT_Schedule);
    MT_Schedule->AppendRecord({});
    FLoaded = {};
    SetIntervalAsText(false);
    DBVertGridSchedule->Rows().FindFieldRow(QStringLiteral("ScheduleOwnName"))->SetReadOnly(false);
}

// In text mode the ten rows stay visible but locked, so that the interval has one editable source
// at a time. RepeatInterval reads the same flag.
void TFrmEditorDBMS_Scheduler_Schedules::SetIntervalAsText(bool asText)
{
    FIntervalAsText = asText;
    DBVertGridSchedule->Rows().FindFieldRow(QStringLiteral("REPEAT_INTERVAL"))->SetVisible(asText);
    for (const char* f : {"Frequency", "Interval", "ByMonth", "ByWeekNumber", "ByYearDay", "ByMonthDay", "ByWeekDay", "ByHour", "ByMinute", "BySecond"})
        DBVertGridSchedule->Rows().FindFieldRow(QLatin1String(f))->SetReadOnly(asText);
}

void TFrmEditorDBMS_Scheduler_Schedules::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    if (bNewObject) {
        NewScheduleRow();
        EndLoadData();
        return;
    }
    dac::TOraSession* session = EditorSession();
    const QString owner = ObjectOwnerLD, name = ObjectNameLD;
    dac::TOraQuery* q = QSchedule;
    StartBackgroundLoad(
        [=] {
            // The SQL is set again on each load, since an earlier one may have left the fallback
            // text in the query.
            q->SetSQL(kScheduleSQL);
            try {
                OpenQuery(q, session, owner, name);
            } catch (const rtl::EAbort&) {
                // An abort must leave before the general handler below, which would otherwise
                // answer it with a second query.
                throw;
            } catch (const rtl::Exception&) {
                // A user who may not read the DBA view sees the schedules he may.
                q->SetSQL(QString(kScheduleSQL).replace(QStringLiteral("sys.dba"), QStringLiteral("sys.all")));
                // An error from this second attempt is not caught here and goes on to the loader.
                OpenQuery(q, session, owner, name);
            }
        },
        [this] { LoadCompleted(); });
}

void TFrmEditorDBMS_Scheduler_Schedules::LoadCompleted()
{
    if (!QSchedule->Active() || QSchedule->IsEmpty()) {
        QSchedule->Close();
        // From here on the form counts as new, so GenerateSQL takes the name from the now editable
        // Name row and writes a create call.
        bNewObject = true;
        NewScheduleRow();
        UFunc::ShowInfoMsg(QStringLiteral("DBMS_Scheduler.Schedule ") + ObjectName + QStringLiteral(" not found in database"));
        return;
    }
    MT_Schedule->DisableControls();
    TMemTableEhHelper::LoadFromDS(MT_Schedule, QSchedule);
    QSchedule->Close();
    MT_Schedule->First();
    MT_Schedule->Edit();
    SetStr(MT_Schedule, "ScheduleOwnName", OwnName(Str(MT_Schedule, "OWNER"), Str(MT_Schedule, "SCHEDULE_NAME")));
    MT_Schedule->Post();
    const QString interval = Str(MT_Schedule, "REPEAT_INTERVAL");
    // The rows are filled only if they can hold the whole interval; otherwise a clause would be
    // lost when the text is rebuilt from them.
    const bool asText = HasClausesBeyondRows(interval);
    if (!asText) ParseRepeatInterval(MT_Schedule);
    MT_Schedule->EnableControls();
    // The values follow the field order of TLoaded. The snapshot is taken after parsing, because
    // the rows must be remembered as the user first sees them; taken earlier, an untouched
    // interval would look changed.
    FLoaded = {DateOf(MT_Schedule, "START_DATE"), DateOf(MT_Schedule, "END_DATE"), interval, Str(MT_Schedule, "COMMENTS"),
               RepeatIntervalValues(MT_Schedule)};
    SetIntervalAsText(asText);
    // A loaded schedule keeps its name.
    DBVertGridSchedule->Rows().FindFieldRow(QStringLiteral("ScheduleOwnName"))->SetReadOnly(true);
}

QString TFrmEditorDBMS_Scheduler_Schedules::RepeatInterval() const
{
    if (FIntervalAsText) return Str(MT_Schedule, "REPEAT_INTERVAL");
    const QStringList rows = RepeatIntervalValues(MT_Schedule);
    // Unchanged rows give back the loaded text itself, so rebuilding cannot alter its spelling or
    // clause order and produce a change call nobody asked for.
    if (!bNewObject && rows == FLoaded.Rows) return FLoaded.Interval;
    return UFunc::GetRepeatIntervalString(MT_Schedule);
}

void TFrmEditorDBMS_Scheduler_Schedules::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    TMemTableEhHelper::PostIfEdit(MT_Schedule);
    if (bNewObject) {
        // The "Name" row gives the owner and the name.
        QString owner, name;
        // OWNER and SCHEDULE_NAME are written back to the row, so the code below reads them the
        // same way for new and loaded schedules.
        UFunc::GetObjOwnAndName(Str(MT_Schedule, "ScheduleOwnName").trimmed(), owner, name);
        MT_Schedule->Edit();
        SetStr(MT_Schedule, "OWNER", owner);
        SetStr(MT_Schedule, "SCHEDULE_NAME", name);
        MT_Schedule->Post();
    }
    ObjectOwner = Str(MT_Schedule, "OWNER");
    ObjectName = Str(MT_Schedule, "SCHEDULE_NAME");
    // The full name is rebuilt after owner and name are set, since the next line puts it into the
    // calls.
    InitFullObjectName();
    const QString full = Lit(FullObjectName());
    const QString interval = RepeatInterval();
    const QDateTime start = DateOf(MT_Schedule, "START_DATE"), end = DateOf(MT_Schedule, "END_DATE");
    const QString comments = Str(MT_Schedule, "COMMENTS");

    QStringList lines;
    if (!bNewObject) {
        const auto set = [&](const char* attribute, const QString& value) {
            lines << QStringLiteral("  sys.dbms_scheduler.set_attribute(name => ") + full + QStringLiteral(", attribute => '") + QLatin1String(attribute)
                         + QStringLiteral("', value => ") + value + QStringLiteral(");");
        };
        if (start != FLoaded.Start) set("start_date", DateCall(start));
        // The comparison ignores spaces and case, but the call writes the interval as it stands.
        if (Squeezed(interval) != Squeezed(FLoaded.Interval)) set("repeat_interval", Lit(interval));
        if (end != FLoaded.End) set("end_date", DateCall(end));
        if (comments != FLoaded.Comments) set("comments", Lit(comments));
    }
    // The list is empty for a new schedule and also for a loaded one without changes; both get the
    // full create call.
    if (lines.isEmpty()) {
        // 37 is the length of "  sys.dbms_scheduler.create_schedule(", so the further arguments
        // line up under the first.
        const QString pad(37, u' ');
        lines << QStringLiteral("  -- Create schedule");
        lines << QStringLiteral("  sys.dbms_scheduler.create_schedule(schedule_name   => ") + full + u',';
        lines << pad + QStringLiteral("start_date      => ") + DateCall(start) + u',';
        lines << pad + QStringLiteral("repeat_interval => ") + Lit(interval) + u',';
        lines << pad + QStringLiteral("end_date        => ") + DateCall(end) + u',';
        lines << pad + QStringLiteral("comments        => ") + Lit(comments) + QStringLiteral(");");
    }
    // The frame is added last because the emptiness test above must see only the calls.
    lines.prepend(QStringLiteral("begin"));
    lines << QStringLiteral("end;") << QStringLiteral("/");
    SMSQLWin->SetText(lines.join(u'\n'));
}
