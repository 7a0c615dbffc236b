/*
 * Edits one scheduler window, its schedule and its membership in window groups, and turns the
 * result into a PL/SQL block. LoadData reads the groups and puts in a blank row at once, then
 * fetches an existing window in the background; LoadCompleted fills the row and completes the
 * FLoaded snapshot. The log on the Details page is queried when that page is first opened.
 * GenerateSQL compares the row and the ticks with the snapshot and writes change calls, or a
 * create call if there are none. Ticks are matched to groups by position, so the order of the
 * group rows must not change between loading and scripting.
 */
#include "editors/UFrmEditorDBMS_Scheduler_Window.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerFrame.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

using namespace USchedulerFrame;

namespace {

// Gives a quoted SQL literal for a text value. The set helper in GenerateSQL adds no quotes, so
// texts must come through here first.
QString Lit(const QString& text)
{
    return dac::SqlStringLiteral(text);
}

// A date as the block writes it: the value itself, whatever the regional separators.
QString DateCall(const QDateTime& when)
{
    // The create call always names both dates when the window has no named schedule, so an empty
    // one needs an expression too. Change calls use set_attribute_null instead.
    if (!when.isValid()) return QStringLiteral("to_date(null)");
    // 31 December 2024, 22:00 becomes to_date('31-12-2024 22:00:00', 'dd-mm-yyyy hh24:mi:ss'). A
    // change to one mask needs the same change to the other.
    return QStringLiteral("to_date('") + when.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) + QStringLiteral("', 'dd-mm-yyyy hh24:mi:ss')");
}

// Null turns into an invalid date, so GenerateSQL can tell a cleared date from a set one with
// isValid().
QDateTime DateOf(db::TDataSet* t, const char* field)
{
    const db::TField* f = t->FieldByName(QLatin1String(field));
    return f->IsNull() ? QDateTime() : f->AsDateTime();
}

// Returns the H values as text in row order, for example "0", "1", "0" for a window in the second
// of three groups. It leaves the cursor on the first row, so a pending edit must be posted before
// the call.
QStringList Ticks(db::TMemTableEh* t)
{
    QStringList ticks;
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next()) ticks << t->FieldByName(QStringLiteral("H"))->AsString();
    t->First();
    t->EnableControls();
    return ticks;
}

} // namespace

TFrmEditorDBMS_Scheduler_Window::TFrmEditorDBMS_Scheduler_Window(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Editor DBMS_Scheduler_Window") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDBMS_Scheduler_Window"));
    resize(820, 520);
    PanelDBMS_Scheduler_Window = new QWidget(this);
    PanelDBMS_Scheduler_Window->setObjectName(QStringLiteral("PanelDBMS_Scheduler_Window"));
    auto* layout = new QVBoxLayout(PanelDBMS_Scheduler_Window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, PanelDBMS_Scheduler_Window);
    layout->addWidget(splitter);
    MT_Window = MakeTable(this, "MT_Window",
                          {{"WINDOW_NAME", db::ftString, 128},     {"RESOURCE_PLAN", db::ftString, 128},
                           {"SCHEDULE_OWNER", db::ftString, 128},  {"SCHEDULE_NAME", db::ftString, 128},
                           {"SCHEDULE_TYPE", db::ftString, 8},     {"START_DATE", db::ftDateTime},
                           {"REPEAT_INTERVAL", db::ftString, 4000}, {"END_DATE", db::ftDateTime},
                           {"WINDOW_PRIORITY", db::ftString, 4},   {"DURATION", db::ftString, 30},
                           {"ScheduleOwnName", db::ftString, 257}, {"ENABLED", db::ftString, 5},
                           {"ACTIVE", db::ftString, 5},            {"COMMENTS", db::ftString, 240},
                           {"Frequency", db::ftString, 10},        {"Interval", db::ftInteger},
                           {"ByMonth", db::ftString, 300},         {"ByWeekNumber", db::ftString, 300},
                           {"ByYearDay", db::ftString, 500},       {"ByMonthDay", db::ftString, 500},
                           {"ByWeekDay", db::ftString, 500},       {"ByHour", db::ftString, 300},
                           {"ByMinute", db::ftString, 300},        {"BySecond", db::ftString, 300}});
    // A window is refused without its name.
    MT_Window->FieldByName(QStringLiteral("WINDOW_NAME"))->SetRequired(true);
    // H is the tick, 1 for a member and 0 otherwise, as the nvl2 in QMemberWindows delivers it.
    MT_MemberWindows = MakeTable(this, "MT_MemberWindows", {{"H", db::ftInteger}, {"Window_group_name", db::ftString, 128}});

    DBVertGridWindow = MakeVertGrid(splitter, "DBVertGridWindow", MT_Window);
    DBVertGridWindow->Rows().AddCategory(QStringLiteral("Basic info"));
    AddRow(DBVertGridWindow, "WINDOW_NAME", QStringLiteral("Name"));
    AddFlagRow(DBVertGridWindow, "ENABLED", QStringLiteral("Enabled"));
    AddRow(DBVertGridWindow, "RESOURCE_PLAN", QStringLiteral("Resource plan"));
    AddRow(DBVertGridWindow, "COMMENTS", QStringLiteral("Comments"));
    // Whether it is open now: the server's state, not edited.
    AddFlagRow(DBVertGridWindow, "ACTIVE", QStringLiteral("Active"))->SetReadOnly(true);
    // The field keeps LOW or HIGH, which is also what the script writes; Low and High are only
    // display texts.
    AddRow(DBVertGridWindow, "WINDOW_PRIORITY", QStringLiteral("Priority"))
        ->SetLookupList({QStringLiteral("LOW"), QStringLiteral("HIGH")}, {QStringLiteral("Low"), QStringLiteral("High")});
    AddRow(DBVertGridWindow, "DURATION", QStringLiteral("Duration (days hh:mm:ss)"));
    DBVertGridWindow->Rows().AddCategory(QStringLiteral("Schedule info"));
    AddRow(DBVertGridWindow, "ScheduleOwnName", QStringLiteral("Schedule"));
    AddRow(DBVertGridWindow, "START_DATE", QStringLiteral("Start date"));
    AddRow(DBVertGridWindow, "END_DATE", QStringLiteral("End date"));
    // Hidden until SetIntervalAsText finds it needed. The row must exist all the same, as it is
    // looked up without a check.
    AddRow(DBVertGridWindow, "REPEAT_INTERVAL", QStringLiteral("Repeat interval"))->SetVisible(false);
    AddRepeatIntervalRows(DBVertGridWindow, false);
    splitter->addWidget(DBVertGridWindow);

    PCWindow = new vcl::TPageControl(splitter);
    PCWindow->setObjectName(QStringLiteral("PCWindow"));
    splitter->addWidget(PCWindow);
    splitter->setStretchFactor(1, 1);
    // The page's layout is made here because the grids are added through layout() further down.
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCWindow);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCWindow);
        (new QVBoxLayout(p))->setContentsMargins(0, 0, 0, 0);
        return p;
    };
    TSMemberOfWindowGroup = page("TSMemberOfWindowGroup", QStringLiteral("Member of window group"));
    TSDetails = page("TSDetails", QStringLiteral("Details"));
    // Ticks only: no rows are added or deleted, the names are not edited.
    DBGridEhMemberWindows = MakeGrid(TSMemberOfWindowGroup, "DBGridEhMemberWindows", MT_MemberWindows, {{"H", ""}, {"Window_group_name", ""}}, false);
    // These keys must agree with the 1 and 0 of the query and with the "1" that GenerateSQL tests
    // for.
    DBGridEhMemberWindows->FindFieldColumn(QStringLiteral("H"))->SetCheckboxKeys(QStringLiteral("1"), QStringLiteral("0"));
    DBGridEhMemberWindows->FindFieldColumn(QStringLiteral("Window_group_name"))->SetReadOnly(true);
    DBGridEhMemberWindows->SetOptions(DBGridEhMemberWindows->Options() & ~(grid::dgTitles | grid::dgIndicator));
    TSMemberOfWindowGroup->layout()->addWidget(DBGridEhMemberWindows);

    const auto query = [this](const char* name, const QString& sql) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(sql);
        return q;
    };
    // Windows are looked up by name alone, so there is no owner placeholder here or in the two
    // queries below.
    QWindow = query("QWindow", QStringLiteral("select *\nfrom sys.all_scheduler_windows\nwhere window_name = :n"));
    QDetails = query("QDetails", QStringLiteral("select *\nfrom sys.all_scheduler_window_details\nwhere window_name = :n\norder by log_date desc"));
    QDetails->SetFetchRows(100);
    // The outer join keeps the groups this window is not in: with groups A and B and a window in B
    // only, the rows are A with 0 and B with 1. The (+) on the name condition is essential;
    // without it A would disappear and could not be ticked. Sorting by the group name gives the
    // rows a stable order.
    QMemberWindows = query("QMemberWindows", QStringLiteral("select\n  nvl2(wm.window_name, 1, 0) h,\n  wg.window_group_name\nfrom\n"
                                                            "  sys.all_scheduler_window_groups wg,\n  sys.all_scheduler_wingroup_members wm\nwhere\n"
                                                            "  wm.window_name(+) = :n\n  and wg.window_group_name = wm.window_group_name(+)\norder by 2"));
    DBGridEhDetails = new grid::TDBGridEh(TSDetails);
    DBGridEhDetails->setObjectName(QStringLiteral("DBGridEhDetails"));
    auto* details = new db::TDataSource(TSDetails);
    // This grid reads the query directly, without a table in between, so QDetails has to stay open
    // while its rows are shown.
    details->SetDataSet(QDetails);
    DBGridEhDetails->SetDataSource(details);
    DBGridEhDetails->SetReadOnly(true);
    const std::pair<const char*, const char*> columns[] = {
        {"LOG_ID", "Log ID"}, {"LOG_DATE", "Log date"}, {"REQ_START_DATE", "Requested start date"}, {"ACTUAL_START_DATE", "Actual start date"},
        {"WINDOW_DURATION", "Window duration"}, {"ACTUAL_DURATION", "Actual duration"}, {"INSTANCE_ID", "Instance ID"},
        {"ADDITIONAL_INFO", "Additional info"}};
    for (const auto& [field, caption] : columns) {
        grid::TColumnEh* c = DBGridEhDetails->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QLatin1String(caption));
        c->SetWidth(110);
    }
    TSDetails->layout()->addWidget(DBGridEhDetails);
    PCWindow->SetActivePage(TSMemberOfWindowGroup);
    // Connected after the first page has been made active, so building the form does not run the
    // handler.
    connect(PCWindow, &QTabWidget::currentChanged, this, [this] { vcl::RunHandled(this, [this] { PCWindowChange(); }); });

    SetUIObjectControl(PanelDBMS_Scheduler_Window);
    FormCreate();
}

TFrmEditorDBMS_Scheduler_Window::~TFrmEditorDBMS_Scheduler_Window() = default;

void TFrmEditorDBMS_Scheduler_Window::Register()
{
    UObjectEditors::RegisterEditorClass(igWindow, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDBMS_Scheduler_Window(owner, caption);
    });
}

void TFrmEditorDBMS_Scheduler_Window::LoadPreferences()
{
    UPreferences::LoadGridPreferences(DBGridEhDetails);
}

// Switches between the raw interval text and the ten separate rows. Only one side can be edited at
// a time, and RepeatInterval reads from the side this flag names.
void TFrmEditorDBMS_Scheduler_Window::SetIntervalAsText(bool asText)
{
    FIntervalAsText = asText;
    DBVertGridWindow->Rows().FindFieldRow(QStringLiteral("REPEAT_INTERVAL"))->SetVisible(asText);
    for (const char* f : {"Frequency", "Interval", "ByMonth", "ByWeekNumber", "ByYearDay", "ByMonthDay", "ByWeekDay", "ByHour", "ByMinute", "BySecond"})
        DBVertGridWindow->Rows().FindFieldRow(QLatin1String(f))->SetReadOnly(asText);
}

// The groups and the blank row are prepared for new and existing windows alike, so both start from
// the same state. An existing window then replaces the blank row when its query has finished.
void TFrmEditorDBMS_Scheduler_Window::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    // Windows are SYS's, whoever opened them.
    ObjectOwner = ObjectOwnerLD = QStringLiteral("SYS");
    dac::TOraSession* session = EditorSession();
    // The groups are read even for a new window, since it can be put into groups before it is
    // created.
    OpenQuery(QMemberWindows, session, QString(), ObjectNameLD);
    TMemTableEhHelper::LoadFromDS(MT_MemberWindows, QMemberWindows);
    QMemberWindows->Close();
    MT_MemberWindows->First();
    TMemTableEhHelper::CloseAndCreateDataSet(MT_Window);
    // The blank row has no name yet, and a required field would refuse it. The rule is lifted for
    // this one append and restored right after it.
    MT_Window->FieldByName(QStringLiteral("WINDOW_NAME"))->SetRequired(false);
    MT_Window->AppendRecord({});
    MT_Window->FieldByName(QStringLiteral("WINDOW_NAME"))->SetRequired(true);
    FLoaded = {};
    // The ticks are remembered here, right after the groups were read; LoadCompleted adds the
    // window's own values and leaves them alone.
    FLoaded.Ticks = Ticks(MT_MemberWindows);
    FLoaded.Rows = RepeatIntervalValues(MT_Window);
    SetIntervalAsText(false);
    // An open log would belong to the window shown before, and PCWindowChange does not query again
    // while it is open.
    QDetails->Close();
    if (bNewObject) {
        EndLoadData();
        return;
    }
    // The name and the query pointer are copied, so the background call does not depend on members
    // that may change meanwhile.
    const QString name = ObjectNameLD;
    dac::TOraQuery* q = QWindow;
    StartBackgroundLoad([=] { OpenQuery(q, session, QString(), name); }, [this] { LoadCompleted(); });
}

void TFrmEditorDBMS_Scheduler_Window::LoadCompleted()
{
    // The blank row from LoadData is still in place, so a window that is not found needs no
    // clearing here, only the switch to a new object.
    if (!QWindow->Active() || QWindow->IsEmpty()) {
        QWindow->Close();
        bNewObject = true;
        UFunc::ShowInfoMsg(QStringLiteral("DBMS_Scheduler.Window ") + ObjectName + QStringLiteral(" not found in database"));
        return;
    }
    MT_Window->DisableControls();
    TMemTableEhHelper::LoadFromDS(MT_Window, QWindow);
    QWindow->Close();
    MT_Window->First();
    MT_Window->Edit();
    // The schedule's owner and name are joined for the one Schedule row. GenerateSQL passes that
    // text on as schedule_name, and when it is empty uses the window's own dates and interval.
    SetStr(MT_Window, "ScheduleOwnName", OwnName(Str(MT_Window, "SCHEDULE_OWNER"), Str(MT_Window, "SCHEDULE_NAME")));
    MT_Window->Post();
    const QString interval = Str(MT_Window, "REPEAT_INTERVAL");
    // An interval with clauses the rows cannot show is left unparsed and edited as text, so none
    // of its clauses is dropped.
    const bool asText = HasClausesBeyondRows(interval);
    if (!asText) ParseRepeatInterval(MT_Window);
    MT_Window->EnableControls();
    SetIntervalAsText(asText);
    // The snapshot holds the values exactly as the row now has them. Each field that GenerateSQL
    // compares needs its copy here; one left out would appear changed on every run.
    FLoaded.Enabled = Str(MT_Window, "ENABLED");
    FLoaded.Comments = Str(MT_Window, "COMMENTS");
    FLoaded.Plan = Str(MT_Window, "RESOURCE_PLAN");
    FLoaded.Priority = Str(MT_Window, "WINDOW_PRIORITY");
    FLoaded.Duration = Str(MT_Window, "DURATION");
    FLoaded.Schedule = Str(MT_Window, "ScheduleOwnName");
    FLoaded.Interval = interval;
    FLoaded.Start = DateOf(MT_Window, "START_DATE");
    FLoaded.End = DateOf(MT_Window, "END_DATE");
    // Taken after parsing, so that untouched rows compare equal in RepeatInterval.
    FLoaded.Rows = RepeatIntervalValues(MT_Window);
}

// Loads the log on demand. It does nothing on the other page, when the log is already open, or for
// a window that has no name or is not yet in the database.
void TFrmEditorDBMS_Scheduler_Window::PCWindowChange()
{
    if (PCWindow->ActivePage() != TSDetails || QDetails->Active() || ObjectNameLD.isEmpty() || bNewObject) return;
    TDBGridEhHelper::StartLoadingEx(DBGridEhDetails, QString());
    OpenQuery(QDetails, EditorSession(), QString(), ObjectNameLD);
    TDBGridEhHelper::EndLoadingEx(DBGridEhDetails);
    TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridEhDetails, 450);
}

QString TFrmEditorDBMS_Scheduler_Window::RepeatInterval() const
{
    if (FIntervalAsText) return Str(MT_Window, "REPEAT_INTERVAL");
    // While the rows are as loaded, the original text is returned, so a rebuilt string with
    // another spelling does not count as a change.
    if (!bNewObject && RepeatIntervalValues(MT_Window) == FLoaded.Rows) return FLoaded.Interval;
    return UFunc::GetRepeatIntervalString(MT_Window);
}

void TFrmEditorDBMS_Scheduler_Window::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    // Edits are posted before anything is read: a tick or text still in its cell would be missed,
    // and the loops below move the cursor of the group table.
    for (db::TMemTableEh* t : {MT_Window, MT_MemberWindows}) TMemTableEhHelper::PostIfEdit(t);
    const QString name = Str(MT_Window, "WINDOW_NAME").trimmed();
    ObjectName = name;
    // Depends on ObjectName, set just above, and on the owner SYS that LoadData put in place. The
    // change calls use the full name built here.
    InitFullObjectName();
    const QString full = Lit(FullObjectName());
    const QString call = QStringLiteral("  sys.dbms_scheduler.");
    // The value must already be a complete SQL expression, such as a literal, to_date(...) or
    // to_dsinterval(...).
    const auto set = [&](const char* attribute, const QString& value) {
        return call + QStringLiteral("set_attribute(name => ") + full + QStringLiteral(", attribute => '") + QLatin1String(attribute)
               + QStringLiteral("', value => ") + value + QStringLiteral(");");
    };
    // Clears an attribute. It is a separate procedure of the package, and the comparisons below
    // choose it when a comment, plan, schedule or date has been emptied.
    const auto setNull = [&](const char* attribute) {
        return call + QStringLiteral("set_attribute_null(name => ") + full + QStringLiteral(", attribute => '") + QLatin1String(attribute)
               + QStringLiteral("');");
    };
    const QString enabled = Str(MT_Window, "ENABLED"), comments = Str(MT_Window, "COMMENTS"), plan = Str(MT_Window, "RESOURCE_PLAN");
    const QString priority = Str(MT_Window, "WINDOW_PRIORITY"), duration = Str(MT_Window, "DURATION").trimmed();
    const QString schedule = Str(MT_Window, "ScheduleOwnName").trimmed(), interval = RepeatInterval();
    const QDateTime start = DateOf(MT_Window, "START_DATE"), end = DateOf(MT_Window, "END_DATE");
    const QStringList ticks = Ticks(MT_MemberWindows);
    QStringList groups;
    MT_MemberWindows->DisableControls();
    // Collected in the same row order as the ticks, so groups[i] is the group that ticks[i]
    // belongs to.
    for (MT_MemberWindows->First(); !MT_MemberWindows->Eof(); MT_MemberWindows->Next()) groups << Str(MT_MemberWindows, "Window_group_name");
    MT_MemberWindows->First();
    MT_MemberWindows->EnableControls();
    // One call per group, with this window as the only entry of window_list. Here the group is the
    // varying name and the window the fixed one.
    const auto member = [&](bool add, const QString& group) {
        return call + (add ? QStringLiteral("add_window_group_member(group_name => ") : QStringLiteral("remove_window_group_member(group_name => "))
               + Lit(group) + QStringLiteral(", window_list => ") + full + QStringLiteral(");");
    };

    QStringList lines;
    if (!bNewObject) {
        // Enabling is a call of its own and not an attribute. Going from TRUE to FALSE writes
        // disable, the reverse writes enable.
        if (enabled != FLoaded.Enabled)
            lines << call + (enabled == QLatin1String("TRUE") ? QStringLiteral("enable(name => ") : QStringLiteral("disable(name => ")) + full
                         + QStringLiteral(");");
        if (comments != FLoaded.Comments) lines << (comments.isEmpty() ? setNull("comments") : set("comments", Lit(comments)));
        if (plan != FLoaded.Plan) lines << (plan.isEmpty() ? setNull("resource_plan") : set("resource_plan", Lit(plan)));
        if (priority != FLoaded.Priority) lines << set("window_priority", Lit(priority));
        // Text such as "0 08:00:00", days and then the time, is wrapped as to_dsinterval('0
        // 08:00:00'), because the attribute is an interval and not a string.
        if (duration != FLoaded.Duration) lines << set("duration", QStringLiteral("to_dsinterval(") + Lit(duration) + u')');
        if (schedule != FLoaded.Schedule) lines << (schedule.isEmpty() ? setNull("schedule_name") : set("schedule_name", Lit(schedule)));
        // A window on its own dates and interval.
        if (schedule.isEmpty()) {
            if (start != FLoaded.Start) lines << (start.isValid() ? set("start_date", DateCall(start)) : setNull("start_date"));
            // simplified() first turns tabs and line breaks into spaces, so removing spaces then
            // drops all white space. "FREQ=DAILY; BYHOUR=6" and "freq=daily;byhour=6" count as
            // equal, and no call is written.
            if (interval.simplified().remove(u' ').compare(FLoaded.Interval.simplified().remove(u' '), Qt::CaseInsensitive) != 0)
                lines << set("repeat_interval", Lit(interval));
            if (end != FLoaded.End) lines << (end.isValid() ? set("end_date", DateCall(end)) : setNull("end_date"));
        }
        // Only ticks that differ are written: loaded 0, 1, 0 and now 1, 1, 0 gives one add call
        // for the first group. The double bound keeps the index inside both lists.
        for (int i = 0; i < ticks.size() && i < FLoaded.Ticks.size(); ++i)
            if (ticks[i] != FLoaded.Ticks[i]) lines << member(ticks[i] == QLatin1String("1"), groups[i]);
    }
    // Reached with an empty list by a new window and by a loaded one without changes; the latter
    // thus shows the block that would create it.
    if (lines.isEmpty()) {
        // 35 is the length of "  sys.dbms_scheduler.create_window(", which lines the arguments up
        // under the first one.
        const QString pad(35, u' ');
        lines << QStringLiteral("  -- Create window");
        // The bare name is passed here, while the calls that follow creation use the full one.
        lines << call + QStringLiteral("create_window(window_name     => ") + Lit(name) + u',';
        lines << pad + QStringLiteral("resource_plan   => ") + Lit(plan) + u',';
        // A named schedule, else the window's own dates and interval: one form of the call or the other.
        if (!schedule.isEmpty()) {
            lines << pad + QStringLiteral("schedule_name   => ") + Lit(schedule) + u',';
        } else {
            lines << pad + QStringLiteral("start_date      => ") + DateCall(start) + u',';
            lines << pad + QStringLiteral("repeat_interval => ") + Lit(interval) + u',';
            lines << pad + QStringLiteral("end_date        => ") + DateCall(end) + u',';
        }
        lines << pad + QStringLiteral("duration        => to_dsinterval(") + Lit(duration) + QStringLiteral("),");
        lines << pad + QStringLiteral("window_priority => ") + Lit(priority) + u',';
        lines << pad + QStringLiteral("comments        => ") + Lit(comments) + QStringLiteral(");");
        // create_window leaves the window enabled, so only FALSE needs a further call, and it must
        // come after the creation.
        if (enabled == QLatin1String("FALSE")) lines << call + QStringLiteral("disable(name => ") + full + QStringLiteral(");");
        // The window has to exist before it can join a group, so these calls close the block. A
        // new window is in no group yet, hence no remove calls.
        for (int i = 0; i < ticks.size(); ++i)
            if (ticks[i] == QLatin1String("1")) lines << member(true, groups[i]);
    }
    // Added after the test for an empty list, which would otherwise never be true.
    lines.prepend(QStringLiteral("begin"));
    lines << QStringLiteral("end;") << QStringLiteral("/");
    SMSQLWin->SetText(lines.join(u'\n'));
}
