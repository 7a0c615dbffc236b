/*
 * Shows one Oracle scheduler job in a read-only property grid beside tabs for its arguments,
 * grants, e-mail notifications and two logs. The constructor builds tables, grids and queries
 * without a session; LoadData then fills the pick lists on the calling thread and reads the job
 * and its arguments through a background load, which hands over to LoadCompleted. Those rows are
 * copied into memory tables, where derived fields can be added before the grids show them. The
 * other tabs wait for PCJobChange, which treats an open query as a tab already read. The log tabs
 * differ in that their grids sit directly on the query, so it has to stay open while its rows are
 * shown.
 */
#include "editors/UFrmEditorDBMS_Scheduler_Job.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerFrame.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraParams.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

using namespace USchedulerFrame;

namespace {

// Rows read a round trip in the run details and the log.
constexpr int kLogPage = 100;

// Replaces the &logid macro in LogSQL. It starts with " and" because it follows a finished where
// clause, and it brings its own :logid bind, which exists in the statement only while the filter
// is set.
const QString kLogFilter = QStringLiteral(" and log_id >= :logid");

// Both log queries share this text, so they take the same binds and the same macro.
// LogSQL("all_scheduler_job_log") reads from sys.all_scheduler_job_log. The &logid macro stands on
// a line of its own: left empty it adds nothing, and filled with kLogFilter it narrows the rows.
// The newest entries come first, so the first page fetched holds the latest runs.
QString LogSQL(const char* view)
{
    return QStringLiteral("select *\nfrom sys.%1\nwhere owner = :o and job_name = :n\n&logid\norder by log_date desc").arg(QLatin1String(view));
}

// Walks an open query from its first row to its end and leaves it there, so a caller that needs
// the rows again must call First(). A blank value still adds an entry, which keeps list positions
// equal to row positions; LoadData relies on that to match program names with their types and
// actions.
QStringList FirstColumn(dac::TOraQuery* q)
{
    QStringList lines;
    for (q->First(); !q->Eof(); q->Next()) {
        // Trailing blanks are cut so that names compare equal later: "HR.LOAD  " becomes
        // "HR.LOAD". Leading blanks stay.
        QString v = q->Fields().Fields(0)->AsString();
        while (!v.isEmpty() && v.back().isSpace()) v.chop(1);
        lines << v;
    }
    return lines;
}

} // namespace

// The order of construction matters: memory tables come before the grids bound to them, tabs
// before the grids placed in them, and the log queries before logTab wires them to a data source.
// Nothing is read here; a query gets its session when it is opened. Qt parents own the widgets and
// queries, so the destructor has nothing to free.
TFrmEditorDBMS_Scheduler_Job::TFrmEditorDBMS_Scheduler_Job(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Editor DBMS_Scheduler_Job") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDBMS_Scheduler_Job"));
    resize(860, 560);
    PanelDBMS_Scheduler_Job = new QWidget(this);
    PanelDBMS_Scheduler_Job->setObjectName(QStringLiteral("PanelDBMS_Scheduler_Job"));
    auto* layout = new QVBoxLayout(PanelDBMS_Scheduler_Job);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, PanelDBMS_Scheduler_Job);
    layout->addWidget(splitter);

    // Owner-and-name texts hold two names of 128 and a point; dates as the server writes them,
    // with their zone.
    MT_Job = MakeTable(this, "MT_Job",
                       {{"OWNER", db::ftString, 128},           {"JOB_NAME", db::ftString, 128},
                        {"JOB_SUBNAME", db::ftString, 128},     {"JOB_STYLE", db::ftString, 11},
                        {"JOB_CREATOR", db::ftString, 128},     {"CLIENT_ID", db::ftString, 64},
                        {"GLOBAL_UID", db::ftString, 32},       {"PROGRAM_OWNER", db::ftString, 4000},
                        {"PROGRAM_NAME", db::ftString, 4000},   {"ProgramOwnName", db::ftString, 257},
                        {"JOB_TYPE", db::ftString, 16},         {"JOB_ACTION", db::ftMemo},
                        {"NUMBER_OF_ARGUMENTS", db::ftFloat},   {"SCHEDULE_OWNER", db::ftString, 4000},
                        {"SCHEDULE_NAME", db::ftString, 4000},  {"SCHEDULE_TYPE", db::ftString, 12},
                        {"START_DATE", db::ftString, 64},       {"REPEAT_INTERVAL", db::ftString, 4000},
                        {"EVENT_QUEUE_OWNER", db::ftString, 128}, {"EVENT_QUEUE_NAME", db::ftString, 128},
                        {"EVENT_QUEUE_AGENT", db::ftString, 256}, {"EVENT_CONDITION", db::ftString, 4000},
                        {"EVENT_RULE", db::ftString, 257},      {"FILE_WATCHER_OWNER", db::ftString, 257},
                        {"FILE_WATCHER_NAME", db::ftString, 257}, {"END_DATE", db::ftString, 64},
                        {"JOB_CLASS", db::ftString, 128},       {"ENABLED", db::ftString, 5},
                        {"AUTO_DROP", db::ftString, 5},         {"RESTARTABLE", db::ftString, 5},
                        {"STATE", db::ftString, 15},            {"JOB_PRIORITY", db::ftFloat},
                        {"RUN_COUNT", db::ftFloat},             {"MAX_RUNS", db::ftFloat},
                        {"FAILURE_COUNT", db::ftFloat},         {"MAX_FAILURES", db::ftFloat},
                        {"RETRY_COUNT", db::ftFloat},           {"LAST_START_DATE", db::ftString, 64},
                        {"NEXT_RUN_DATE", db::ftString, 64},    {"LOGGING_LEVEL", db::ftString, 11},
                        {"STOP_ON_WINDOW_CLOSE", db::ftString, 5}, {"INSTANCE_STICKINESS", db::ftString, 5},
                        {"RAISE_EVENTS", db::ftString, 4000},   {"SYSTEM", db::ftString, 5},
                        {"JOB_WEIGHT", db::ftFloat},            {"NLS_ENV", db::ftString, 4000},
                        {"SOURCE", db::ftString, 128},          {"NUMBER_OF_DESTINATIONS", db::ftFloat},
                        {"DESTINATION_OWNER", db::ftString, 128}, {"DESTINATION", db::ftString, 128},
                        {"CREDENTIAL_OWNER", db::ftString, 128}, {"CREDENTIAL_NAME", db::ftString, 128},
                        {"INSTANCE_ID", db::ftFloat},           {"DEFERRED_DROP", db::ftString, 5},
                        {"ALLOW_RUNS_IN_RESTRICTED_MODE", db::ftString, 5}, {"COMMENTS", db::ftString, 240},
                        {"ScheduleOwnName", db::ftString, 257}, {"FLAGS", db::ftFloat},
                        {"Frequency", db::ftString, 10},        {"Interval", db::ftInteger},
                        {"ByMonth", db::ftString, 300},         {"ByWeekNumber", db::ftString, 300},
                        {"ByYearDay", db::ftString, 500},       {"ByMonthDay", db::ftString, 500},
                        {"ByWeekDay", db::ftString, 500},       {"ByHour", db::ftString, 300},
                        {"ByMinute", db::ftString, 300},        {"BySecond", db::ftString, 300}});
    // The fields carry the same names as the columns selected by QArguments, whose rows are copied
    // in by LoadCompleted. ARGUMENT_POSITION and OUT_ARGUMENT are held in the table but have no
    // grid column.
    MT_Arguments = MakeTable(this, "MT_Arguments",
                             {{"ARGUMENT_NAME", db::ftString, 128}, {"ARGUMENT_POSITION", db::ftFloat}, {"ARGUMENT_TYPE", db::ftString, 257},
                              {"VALUE", db::ftString, 4000}, {"OUT_ARGUMENT", db::ftString, 5}});
    MT_Privileges = MakePrivilegesTable(this);
    MT_EmailNotif = MakeTable(this, "MT_EmailNotif",
                              {{"RECIPIENT", db::ftString, 4000}, {"SENDER", db::ftString, 4000}, {"SUBJECT", db::ftString, 4000},
                               {"BODY", db::ftString, 4000}, {"FILTER_CONDITION", db::ftString, 4000}, {"EVENT", db::ftString, 19}});

    DBVertGridJob = MakeVertGrid(splitter, "DBVertGridJob", MT_Job);
    grid::TDBVertGridRowsEh& rows = DBVertGridJob->Rows();
    rows.AddCategory(QStringLiteral("Basic info"));
    AddRow(DBVertGridJob, "JOB_NAME", QStringLiteral("Name"));
    AddFlagRow(DBVertGridJob, "ENABLED", QStringLiteral("Enabled"));
    AddRow(DBVertGridJob, "COMMENTS", QStringLiteral("Comments"));
    AddRow(DBVertGridJob, "JOB_CLASS", QStringLiteral("Job class"));
    rows.AddCategory(QStringLiteral("Program info"));
    AddRow(DBVertGridJob, "ProgramOwnName", QStringLiteral("Program"));
    SetProgramTypeList(AddRow(DBVertGridJob, "JOB_TYPE", QStringLiteral("Type")));
    AddRow(DBVertGridJob, "JOB_ACTION", QStringLiteral("Action"));
    rows.AddCategory(QStringLiteral("Schedule info"));
    AddRow(DBVertGridJob, "ScheduleOwnName", QStringLiteral("Schedule"));
    AddRow(DBVertGridJob, "START_DATE", QStringLiteral("Start date"));
    AddRow(DBVertGridJob, "END_DATE", QStringLiteral("End date"));
    AddRepeatIntervalRows(DBVertGridJob, true);
    rows.AddCategory(QString());
    AddFlagRow(DBVertGridJob, "AUTO_DROP", QStringLiteral("Auto drop"));
    // Shown, not written.
    DBVertGridJob->SetReadOnly(true);
    splitter->addWidget(DBVertGridJob);

    PCJob = new vcl::TPageControl(splitter);
    PCJob->setObjectName(QStringLiteral("PCJob"));
    splitter->addWidget(PCJob);
    splitter->setStretchFactor(1, 1);
    // Gives a tab its own layout without margins. The grids and filter bars added further down go
    // through that layout, so a tab made without this helper would have a null layout() there.
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCJob);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCJob);
        (new QVBoxLayout(p))->setContentsMargins(0, 0, 0, 0);
        return p;
    };
    TSArguments = page("TSArguments", QStringLiteral("Arguments"));
    TSPrivileges = page("TSPrivileges", QStringLiteral("Privileges"));
    TSEmailNotif = page("TSEmailNotif", QStringLiteral("Email notifications"));
    TSRunDetails = page("TSRunDetails", QStringLiteral("Run details"));
    TSLog = page("TSLog", QStringLiteral("Log"));
    DBGridEhArguments = MakeGrid(TSArguments, "DBGridEhArguments", MT_Arguments,
                                 {{"ARGUMENT_NAME", "Name"}, {"ARGUMENT_TYPE", "Data type"}, {"VALUE", "Value"}});
    DBGridEhPrivileges = MakePrivilegesGrid(TSPrivileges, MT_Privileges, false, true);
    DBGridEhMailNotif = MakeGrid(TSEmailNotif, "DBGridEhMailNotif", MT_EmailNotif,
                                 {{"RECIPIENT", "Recipient"}, {"SENDER", "Sender"}, {"SUBJECT", "Subject"}, {"BODY", "Body"},
                                  {"FILTER_CONDITION", "Filter"}, {"EVENT", "Event"}});
    // Relies on each grid's parent being the tab passed to MakeGrid or MakePrivilegesGrid, because
    // the layout is reached through the parent.
    for (grid::TDBGridEh* g : {DBGridEhArguments, DBGridEhPrivileges, DBGridEhMailNotif}) g->parentWidget()->layout()->addWidget(g);

    const auto query = [this](const char* name, const QString& sql) {
        auto* q = new dac::TOraQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetSQL(sql);
        return q;
    };
    QJob = query("QJob", QStringLiteral("select *\nfrom sys.all_scheduler_jobs\nwhere owner = :o\n  and job_name = :n"));
    QArguments = query("QArguments", QStringLiteral("select ARGUMENT_NAME, ARGUMENT_POSITION, ARGUMENT_TYPE, VALUE, OUT_ARGUMENT\n"
                                                    "from sys.all_scheduler_job_args\nwhere owner = :o and job_name = :n\n"
                                                    "order by argument_position"));
    QPrivileges = query("QPrivileges", PrivilegesSQL());
    QEmailNotif = query("QEmailNotif", QStringLiteral("select *\nfrom sys.all_scheduler_notifications\nwhere owner = :o\n"
                                                      "  and job_name = :n\norder by recipient"));
    QRunDetails = query("QRunDetails", LogSQL("all_scheduler_job_run_details"));
    QLog = query("QLog", LogSQL("all_scheduler_job_log"));
    // LoadData reads these columns by position: 0 is the joined "owner.name", 1 the type, 2 the
    // action. Reordering the select list would put the wrong text into the job's fields without an
    // error.
    QProgram = query("QProgram", QStringLiteral("select owner || '.' || program_name n, program_type, program_action\n"
                                                "from sys.all_scheduler_programs"));
    QJobClass = query("QJobClass", QStringLiteral("select job_class_name\nfrom sys.all_scheduler_job_classes"));
    // The "sys.dba" in this text is also what LoadData replaces with "sys.all" when the view
    // cannot be read, so the two must be changed together. The first two columns of the view,
    // owner and schedule name, are read by position.
    QSchedule = query("QSchedule", QStringLiteral("select *\nfrom sys.dba_scheduler_schedules"));

    // The log tabs: a filter box of digits and Refresh above a grid showing the query itself.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    // Builds one log tab and hands the panel, button and edit box back through the reference
    // parameters, so the members are set by the call itself. The caller gets the grid as the
    // return value. Both tabs share one validator, which accepts digits or an empty box.
    const auto logTab = [&](vcl::TTabSheet* tab, const char* panelName, const char* buttonName, const char* editName, const char* gridName,
                            dac::TOraQuery* q, std::initializer_list<std::pair<const char*, const char*>> columns, QWidget*& panel,
                            QToolButton*& button, QLineEdit*& edit) {
        panel = new QWidget(tab);
        panel->setObjectName(QLatin1String(panelName));
        auto* bar = new QHBoxLayout(panel);
        bar->setContentsMargins(2, 2, 2, 2);
        button = new QToolButton(panel);
        button->setObjectName(QLatin1String(buttonName));
        button->setText(QStringLiteral("Refresh"));
        edit = new QLineEdit(panel);
        edit->setObjectName(QLatin1String(editName));
        edit->setValidator(digits);
        bar->addWidget(button);
        bar->addWidget(new QLabel(QStringLiteral("Log ID >="), panel));
        bar->addWidget(edit);
        bar->addStretch(1);
        // Sets how many rows come back per round trip. It matters here because the log queries are
        // opened without FetchAll, so a long log is not pulled over whole just to show its newest
        // entries.
        q->SetFetchRows(kLogPage);
        auto* g = new grid::TDBGridEh(tab);
        g->setObjectName(QLatin1String(gridName));
        auto* source = new db::TDataSource(tab);
        // The grid reads the query itself, with no memory table between them. Closing the query
        // takes the rows away from the grid, unlike the privileges and notifications tabs, which
        // show copies.
        source->SetDataSet(q);
        g->SetDataSource(source);
        g->SetReadOnly(true);
        // The field names must match columns of the view behind the query, including odd ones such
        // as ERROR#. The width is a starting value; PCJobChange fits the columns once rows have
        // been read.
        for (const auto& [field, caption] : columns) {
            grid::TColumnEh* c = g->Columns().Add();
            c->SetFieldName(QLatin1String(field));
            c->Title().SetCaption(QString::fromUtf8(caption));
            c->SetWidth(110);
        }
        tab->layout()->addWidget(panel);
        tab->layout()->addWidget(g);
        return g;
    };
    DBGridEhRunDetails = logTab(TSRunDetails, "PanelRDet", "SBRefreshRDet", "ERDetLogId", "DBGridEhRunDetails", QRunDetails,
                                {{"LOG_ID", "Log ID"},
                                 {"LOG_DATE", "Log date"},
                                 {"STATUS", "Status"},
                                 {"ERROR#", "Error"},
                                 {"REQ_START_DATE", "Requested start date"},
                                 {"ACTUAL_START_DATE", "Actual start date"},
                                 {"RUN_DURATION", "Run duration"},
                                 {"INSTANCE_ID", "Instance ID"},
                                 {"SESSION_ID", "Session ID"},
                                 {"SLAVE_PID", "Slave PID"},
                                 {"CPU_USED", "CPU Used"},
                                 {"ADDITIONAL_INFO", "Additional info"}},
                                PanelRDet, SBRefreshRDet, ERDetLogId);
    DBGridEhLog = logTab(TSLog, "PanelLogTab", "sbRefreshLog", "ELogLogID", "DBGridEhLog", QLog,
                         {{"LOG_ID", "Log ID"},
                          {"LOG_DATE", "Log date"},
                          {"JOB_CLASS", "Job class"},
                          {"OPERATION", "Operation"},
                          {"STATUS", "Status"},
                          {"USER_NAME", "User name"},
                          {"CLIENT_ID", "Client ID"},
                          {"GLOBAL_UID", "Global UID"},
                          {"ADDITIONAL_INFO", "Additional Info"}},
                         PanelLogTab, sbRefreshLog, ELogLogID);
    connect(SBRefreshRDet, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { SBRefreshRDetClick(); }); });
    connect(sbRefreshLog, &QToolButton::clicked, this, [this] { vcl::RunHandled(this, [this] { sbRefreshLogClick(); }); });
    // The page is chosen before the signal is connected, so this first selection does not call
    // PCJobChange while the form is still being built. The Arguments tab needs no such call, since
    // its rows arrive with the job.
    PCJob->SetActivePage(TSArguments);
    connect(PCJob, &QTabWidget::currentChanged, this, [this] { vcl::RunHandled(this, [this] { PCJobChange(); }); });

    // These two calls come last because they hand the finished panel to the base class, by which
    // time the member pointers to grids, tables and queries have been set.
    SetUIObjectControl(PanelDBMS_Scheduler_Job);
    FormCreate();
}

TFrmEditorDBMS_Scheduler_Job::~TFrmEditorDBMS_Scheduler_Job() = default;

// Registers a factory for igJob, so a form is created when the factory is called and not at
// registration. The same kind is also entered as a class without DDL.
void TFrmEditorDBMS_Scheduler_Job::Register()
{
    UObjectEditors::RegisterNoDDLClass(igJob);
    UObjectEditors::RegisterEditorClass(igJob, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDBMS_Scheduler_Job(owner, caption);
    });
}

void TFrmEditorDBMS_Scheduler_Job::LoadPreferences()
{
    for (grid::TDBGridEh* g : {DBGridEhArguments, DBGridEhRunDetails, DBGridEhLog}) UPreferences::LoadGridPreferences(g);
}

// Takes the first match in FProgramNames and uses its index in the two parallel lists. With names
// HR.LOAD and HR.PURGE, "hr.purge" gives i = 1, so FProgramTypes[1] and FProgramActions[1] are
// written to the job's row. It opens and posts its own edit, so MT_Job needs a current row and the
// caller should have posted its changes first.
void TFrmEditorDBMS_Scheduler_Job::UpdateProgramParam(const QString& ProgramName)
{
    qsizetype i = -1;
    for (qsizetype k = 0; k < FProgramNames.size() && i < 0; ++k)
        if (FProgramNames[k].compare(ProgramName, Qt::CaseInsensitive) == 0) i = k;
    // Returning before Edit() leaves the row untouched, so a job that holds its own type and
    // action instead of naming a listed program keeps the values read from the server.
    if (i < 0) return;
    MT_Job->Edit();
    SetStr(MT_Job, "JOB_TYPE", FProgramTypes[i]);
    SetStr(MT_Job, "JOB_ACTION", FProgramActions[i]);
    MT_Job->Post();
}

// Works in three stages: the base class first, then the pick lists, then either a blank row for a
// new job or a background read of an existing one. The pick lists come first because LoadCompleted
// calls UpdateProgramParam, which searches the program lists filled here.
void TFrmEditorDBMS_Scheduler_Job::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    dac::TOraSession* session = EditorSession();
    // The pick lists, on this thread: programs (with their types and actions), job classes, schedules.
    const auto open = [session](dac::TOraQuery* q) {
        // These queries are used again on every load, so the old result is closed before the
        // session is set. FetchAll brings in the remaining rows at once, as the callers walk the
        // whole result.
        q->Close();
        q->SetSession(session);
        q->Open();
        q->FetchAll();
    };
    open(QProgram);
    // FirstColumn leaves the query at its end, which is why the loop below starts again with
    // First(). Both passes see the same rows in the same order, so index k means the same program
    // in all three lists.
    FProgramNames = FirstColumn(QProgram);
    FProgramTypes.clear();
    FProgramActions.clear();
    for (QProgram->First(); !QProgram->Eof(); QProgram->Next()) {
        FProgramTypes << QProgram->Fields().Fields(1)->AsString();
        FProgramActions << QProgram->Fields().Fields(2)->AsString();
    }
    QProgram->Close();
    // A copy is sorted for the pick list, while FProgramNames keeps the server's order. Sorting
    // the member itself would break its pairing with the types and actions: if B.X and A.Y were
    // swapped, each would show the other's action.
    QStringList programs = FProgramNames;
    programs.sort();
    DBVertGridJob->Rows().FindFieldRow(QStringLiteral("ProgramOwnName"))->SetPickList(programs);
    open(QJobClass);
    QStringList classes = FirstColumn(QJobClass);
    classes.sort();
    QJobClass->Close();
    DBVertGridJob->Rows().FindFieldRow(QStringLiteral("JOB_CLASS"))->SetPickList(classes);
    // A user who may not read the DBA view gets the schedules he may see.
    try {
        open(QSchedule);
    } catch (const rtl::EAbort&) {
        // An abort is passed on before the general handler can see it, so a cancelled load is not
        // taken for a missing right and tried again with another view.
        throw;
    } catch (const rtl::Exception&) {
        // The changed text stays in the query, so later loads of this form go straight to the ALL
        // view. If that fails too, the second open is outside the try block and its exception
        // leaves LoadData.
        QSchedule->SetSQL(QSchedule->SQL().replace(QStringLiteral("sys.dba"), QStringLiteral("sys.all")));
        open(QSchedule);
    }
    QStringList schedules;
    for (QSchedule->First(); !QSchedule->Eof(); QSchedule->Next())
        schedules << QSchedule->Fields().Fields(0)->AsString() + u'.' + QSchedule->Fields().Fields(1)->AsString();
    schedules.sort();
    QSchedule->Close();
    DBVertGridJob->Rows().FindFieldRow(QStringLiteral("ScheduleOwnName"))->SetPickList(schedules);

    // A new job has nothing to read, so the tables are created empty and one row is added for the
    // grid to show, with ENABLED preset to TRUE. This path calls EndLoadData itself, since it
    // returns without starting a background load.
    if (bNewObject) {
        for (db::TMemTableEh* t : {MT_Job, MT_Arguments}) TMemTableEhHelper::CloseAndCreateDataSet(t);
        MT_Job->Append();
        SetStr(MT_Job, "ENABLED", QStringLiteral("TRUE"));
        MT_Job->Post();
        EndLoadData();
        return;
    }
    // Opens the loading state on the arguments grid; the scope guard in LoadCompleted closes it.
    // The two calls must stay paired.
    TDBGridEhHelper::StartLoadingEx(DBGridEhArguments, QString());
    // The background step works on local copies of the names and query pointers, captured by
    // value, so it does not read the form's members while the form's own thread may be using them.
    const QString owner = ObjectOwnerLD, name = ObjectNameLD;
    dac::TOraQuery *job = QJob, *arguments = QArguments;
    StartBackgroundLoad(
        [=] {
            for (dac::TOraQuery* q : {job, arguments}) OpenQuery(q, session, owner, name);
        },
        [this] { LoadCompleted(); });
}

// Runs after the background step and moves its results into the memory tables. QJob and QArguments
// serve as carriers here: their rows are copied and the queries closed again, whichever way the
// method ends.
void TFrmEditorDBMS_Scheduler_Job::LoadCompleted()
{
    // Runs on the early return and on an exception as well, so the grid does not stay in its
    // loading state and neither query is left open.
    auto end = qScopeGuard([this] {
        QJob->Close();
        QArguments->Close();
        TDBGridEhHelper::EndLoadingEx(DBGridEhArguments);
    });
    for (db::TMemTableEh* t : {MT_Job, MT_Arguments}) TMemTableEhHelper::CloseAndCreateDataSet(t);
    // A query that did not open and one without rows are treated alike: the job counts as not
    // found. The tables were emptied just above, so no rows of an earlier load remain, and with
    // bNewObject set the form stands as an editor for a job that does not exist yet.
    if (!QJob->Active() || QJob->IsEmpty()) {
        bNewObject = true;
        UFunc::ShowInfoMsg(QStringLiteral("DBMS_Scheduler.Job ") + ObjectName + QStringLiteral(" not found in database"));
        return;
    }
    // Keeps the bound grid from following each of the steps below, so the user sees the finished
    // row and not its half-filled stages. EnableControls must follow once the derived fields are
    // in place.
    MT_Job->DisableControls();
    TMemTableEhHelper::LoadFromDS(MT_Job, QJob);
    MT_Job->First();
    MT_Job->Edit();
    // The view has owner and name in separate columns while the grid shows them as one value. The
    // joined form must match the "owner.name" built by QProgram, because the next step looks the
    // program up by it.
    SetStr(MT_Job, "ProgramOwnName", OwnName(Str(MT_Job, "PROGRAM_OWNER"), Str(MT_Job, "PROGRAM_NAME")));
    SetStr(MT_Job, "ScheduleOwnName", OwnName(Str(MT_Job, "SCHEDULE_OWNER"), Str(MT_Job, "SCHEDULE_NAME")));
    MT_Job->Post();
    // Comes after Post(), since the method starts an edit of its own on the same row.
    UpdateProgramParam(Str(MT_Job, "ProgramOwnName"));
    ParseRepeatInterval(MT_Job);
    MT_Job->EnableControls();
    TMemTableEhHelper::LoadFromDS(MT_Arguments, QArguments);
    MT_Arguments->First();
    if (!MT_Arguments->IsEmpty()) TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridEhArguments, 450);
}

// Picks the query and grid that belong to the active tab, opens the query for the current job and,
// for privileges and notifications, copies the rows into a memory table. These queries are left
// open afterwards, because being open is what marks the tab as read.
void TFrmEditorDBMS_Scheduler_Job::PCJobChange()
{
    vcl::TTabSheet* tab = PCJob->ActivePage();
    // Without a stored name there is no job on the server to ask about, so the tabs of a new job
    // stay empty.
    if (ObjectNameLD.isEmpty()) return;
    // The Arguments tab gets no query, since LoadCompleted already filled it. In that case the
    // grid chosen below falls through to DBGridEhLog, but the null check returns before it is
    // used.
    dac::TOraQuery* q = tab == TSPrivileges ? QPrivileges : tab == TSEmailNotif ? QEmailNotif : tab == TSRunDetails ? QRunDetails
                                                                                           : tab == TSLog      ? QLog
                                                                                                               : nullptr;
    grid::TDBGridEh* g = tab == TSPrivileges ? DBGridEhPrivileges : tab == TSEmailNotif ? DBGridEhMailNotif : tab == TSRunDetails ? DBGridEhRunDetails
                                                                                                          : DBGridEhLog;
    // Each tab is read once; Refresh reads the log tabs again.
    if (!q || q->Active()) return;
    TDBGridEhHelper::StartLoadingEx(g, QString());
    auto end = qScopeGuard([g] { TDBGridEhHelper::EndLoadingEx(g); });
    // Lets waiting paint events run, so the loading state can appear before the open blocks this
    // thread.
    QCoreApplication::processEvents();
    q->Close();
    q->SetSession(EditorSession());
    UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {ObjectOwnerLD, ObjectNameLD});
    if (q == QRunDetails || q == QLog) {
        // The filter, if any, stays as the tab's Refresh set it.
        q->Open();
        TDBGridEhHelper::OptimizeAllColsWidthPlus(g, 450);
        return;
    }
    q->Open();
    // All rows must be in before the copy, as the memory table is filled once and the tab is not
    // read again on a later visit.
    q->FetchAll();
    if (q == QPrivileges) {
        TMemTableEhHelper::LoadFromDS(MT_Privileges, q);
        TDBGridEhHelper::OptimizeAllColsWidthPlus(g, 450);
    } else {
        TMemTableEhHelper::LoadFromDS(MT_EmailNotif, q);
    }
}

// Serves both Refresh buttons. It closes the query, sets or clears the filter macro, gives the
// session and the job's owner and name again, binds the number if there is one, and reopens. With
// 1500 in the box the statement gains "and log_id >= :logid" bound to 1500; with an empty box the
// macro is blank and the whole log is listed.
void TFrmEditorDBMS_Scheduler_Job::RefreshLogQuery(dac::TOraQuery* Query, QLineEdit* LogId)
{
    if (ObjectNameLD.isEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Job not created."));
        return;
    }
    const QString text = LogId->text().trimmed();
    Query->Close();
    // Set before the parameters, because it changes the statement text: the :logid bind looked up
    // below belongs to the filter and is absent without it.
    Query->MacroByName(QStringLiteral("logid"))->SetAsString(text.isEmpty() ? QString() : kLogFilter);
    Query->SetSession(EditorSession());
    UDM::SetQueryParams(Query, {QStringLiteral("o"), QStringLiteral("n")}, {ObjectOwnerLD, ObjectNameLD});
    if (!text.isEmpty()) {
        // The number is bound, never written into the text.
        dac::TOraParam* p = Query->FindParam(QStringLiteral("logid"));
        // Covers the case where the expanded macro did not produce a parameter by itself. The
        // 64-bit type matches the toLongLong conversion below, so large log numbers fit.
        if (!p) p = static_cast<dac::TOraParam*>(Query->Params().CreateParam(db::ftLargeint, QStringLiteral("logid"), db::ptInput));
        p->SetValue(text.toLongLong());
    }
    // Once open, the query counts as read for PCJobChange, so the filtered rows remain when the
    // user leaves the tab and comes back.
    TOraDataSetHelper::OpenRefresh(Query);
}

void TFrmEditorDBMS_Scheduler_Job::sbRefreshLogClick()
{
    RefreshLogQuery(QLog, ELogLogID);
}

void TFrmEditorDBMS_Scheduler_Job::SBRefreshRDetClick()
{
    RefreshLogQuery(QRunDetails, ERDetLogId);
}
