/*
 * Lists the server's sessions in a grid with a tab of details for the current one, and lets the
 * user kill or trace sessions. Statements run through UAWRQueryWorker and come back by callback,
 * so FRefreshing, FKilling, FTracing, FDetailLoading and FAsking keep a second use of a query, or
 * a refresh at the wrong moment, from starting. A refresh fills the spare of two queries, which
 * RefreshEnded swaps with the one on screen. Moving in the list goes through
 * MT_SessionsAfterScroll, which reads the visible detail tab or closes the details when there is
 * no session.
 */
#include "tools/UFrmSessions.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <QMainWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "framework/UFrmFindColumn.h"
#include "framework/UFrmVisibleColumns.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/DB.h"
#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/PrintDBGridEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tools/UAWRQueryWorker.h"

namespace {

// The height (or width) of the detail tabs while "Hide" is active: the tab row alone.
constexpr int kHiddenDetail = 26;

// The window's section of the form-state file.
const QString kSection = QStringLiteral("FrmSessions.PropStorageEhSessions");

QToolButton* NewButton(QToolBar* bar, const char* name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

// The source has no dataset at this point, so the grid stays empty until the callback in
// LoadDetail attaches a query that has finished.
grid::TDBGridEh* NewDetailGrid(QWidget* page, const char* name, db::TDataSource* source)
{
    auto* g = new grid::TDBGridEh(page);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(source);
    g->SetReadOnly(true);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(g);
    return g;
}

// A value of the list as the statements take it: a whole number as its digits, never in the
// grouped display format.
QString StatementText(db::TField* field)
{
    // A value that does not convert to an integer, such as the user name SCOTT, leaves the flag
    // false and goes on as the field's own text. A SID of 1234 becomes "1234" with no group
    // separator, which would break the kill statement or add an argument to the trace call.
    const QVariant v = field->Value();
    bool whole = false;
    const qlonglong n = v.toLongLong(&whole);
    return whole ? QString::number(n) : field->AsString();
}

// The list's columns in their order: the first 24 shown, the rest until the user shows them.
const char* const kShownColumns[] = {
    "SID", "SERIAL#", "USERNAME", "SECONDS_IN_WAIT", "COMMAND", "STATUS", "OSUSER", "MACHINE", "PROGRAM", "MODULE", "ACTION",
    "LOGON_TIME", "TERMINAL", "CLIENT_INFO", "SQL_ID", "PREV_SQL_ID", "EVENT", "USER#", "LOCKWAIT", "SERVER", "SCHEMA#",
    "SCHEMANAME", "PROCESS", "TYPE"};
const char* const kHiddenColumns[] = {
    "AUDSID", "OWNERID", "TADDR", "MODULE_HASH", "ACTION_HASH", "FIXED_TABLE_SEQUENCE", "ROW_WAIT_OBJ#", "ROW_WAIT_FILE#",
    "ROW_WAIT_BLOCK#", "ROW_WAIT_ROW#", "LAST_CALL_ET", "PDML_ENABLED", "FAILOVER_TYPE", "FAILOVER_METHOD", "FAILED_OVER",
    "RESOURCE_CONSUMER_GROUP", "PDML_STATUS", "PDDL_STATUS", "PQ_STATUS", "SADDR", "PADDR", "PORT", "SQL_HASH_VALUE",
    "SQL_ADDRESS", "SQL_CHILD_NUMBER", "SQL_EXEC_START", "SQL_EXEC_ID", "PREV_SQL_ADDR", "PREV_HASH_VALUE",
    "PREV_CHILD_NUMBER", "PREV_EXEC_START", "PREV_EXEC_ID", "PLSQL_ENTRY_OBJECT_ID", "PLSQL_ENTRY_SUBPROGRAM_ID",
    "PLSQL_OBJECT_ID", "PLSQL_SUBPROGRAM_ID", "TOP_LEVEL_CALL#", "CURRENT_QUEUE_DURATION", "CLIENT_IDENTIFIER",
    "BLOCKING_SESSION_STATUS", "BLOCKING_INSTANCE", "BLOCKING_SESSION", "FINAL_BLOCKING_SESSION_STATUS",
    "FINAL_BLOCKING_INSTANCE", "FINAL_BLOCKING_SESSION", "SEQ#", "EVENT#", "P1TEXT", "P1", "P1RAW", "P2TEXT", "P2", "P2RAW",
    "P3TEXT", "P3", "P3RAW", "WAIT_CLASS_ID", "WAIT_CLASS#", "WAIT_CLASS", "WAIT_TIME", "STATE", "WAIT_TIME_MICRO",
    "TIME_REMAINING_MICRO", "TIME_SINCE_LAST_WAIT_MICRO", "SERVICE_NAME", "SQL_TRACE", "SQL_TRACE_WAITS", "SQL_TRACE_BINDS",
    "SQL_TRACE_PLAN_STATS", "SESSION_EDITION_ID", "CREATOR_ADDR", "CREATOR_SERIAL#", "ECID"};

} // namespace

// Builds the widgets, then the queries, then the connections, and restores the saved layout last:
// the restored values act through signals and handlers that must already be in place. Nothing is
// read from the server here; the first read comes from tbRefreshClick.
TFrmSessions::TFrmSessions(QWidget* owner) : TFrmMDIChild(owner, QStringLiteral("Sessions"))
{
    setObjectName(QStringLiteral("FrmSessions"));
    setWindowTitle(QStringLiteral("Sessions"));
    resize(900, 560);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    tbarSessions = new QToolBar(this);
    tbarSessions->setObjectName(QStringLiteral("tbarSessions"));
    tbRefresh = NewButton(tbarSessions, "tbRefresh", QStringLiteral("Refresh (F5)"));
    tbKill = NewButton(tbarSessions, "tbKill", QStringLiteral("Kill Sessions"));
    tbVisibleColumns = NewButton(tbarSessions, "tbVisibleColumns", QStringLiteral("Visible Columns"));
    tbGroupBy = NewButton(tbarSessions, "tbGroupBy", QStringLiteral("Group by"));
    PMGroupBy = new QMenu(this);
    PMGroupBy->setObjectName(QStringLiteral("PMGroupBy"));
    // The action group is exclusive, so picking one grouping takes the tick off the one before.
    auto* groups = new QActionGroup(PMGroupBy);
    const std::pair<const char*, const char*> groupings[] = {
        {"(none)", nullptr}, {"Program", "PROGRAM"}, {"User", "USER#"}, {"Status", "STATUS"}, {"Server", "SERVER"},
        {"Type", "TYPE"}, {"Terminal", "TERMINAL"}, {"OS User", "OSUSER"}, {"Machine", "MACHINE"}};
    for (const auto& [caption, field] : groupings) {
        QAction* a = PMGroupBy->addAction(QLatin1String(caption));
        a->setCheckable(true);
        groups->addAction(a);
        // An empty name stands for "(none)", whose handler turns grouping off instead of adding a
        // level.
        const QString name = field ? QLatin1String(field) : QString();
        connect(a, &QAction::triggered, this, [this, name] {
            vcl::RunHandled(this, [this, name] {
                if (!name.isEmpty()) {
                    GroupByField(name);
                    return;
                }
                DBGridSesseions->DataGrouping().SetActive(false);
                DBGridSesseions->DataGrouping().ClearGroupLevels();
            });
        });
    }
    // Ticking from code does not emit triggered, so this marks "(none)" without running its
    // handler.
    PMGroupBy->actions().first()->setChecked(true);
    // The menu drops down as the button is pressed.
    tbGroupBy->setMenu(PMGroupBy);
    tbGroupBy->setPopupMode(QToolButton::InstantPopup);
    tbTurn = NewButton(tbarSessions, "tbTurn", QStringLiteral("Turn"));
    tbColumnSearch = NewButton(tbarSessions, "tbColumnSearch", QStringLiteral("Col Search"));
    tbColumnSearch->setToolTip(QStringLiteral("Column search"));
    PanelRefresh = new QWidget(tbarSessions);
    PanelRefresh->setObjectName(QStringLiteral("PanelRefresh"));
    auto* panel = new QHBoxLayout(PanelRefresh);
    panel->setContentsMargins(6, 0, 2, 0);
    auto* secLabel = new QLabel(QStringLiteral("Refresh (sec)"), PanelRefresh);
    SESessionsSec = new QSpinBox(PanelRefresh);
    SESessionsSec->setObjectName(QStringLiteral("SESessionsSec"));
    // The lower bound of 1 keeps the timer's interval above zero, where it would fire without
    // pause. The upper bound gives 99999 * 1000 = 99,999,000 ms, which still fits an int.
    SESessionsSec->setRange(1, 99999);
    SESessionsSec->setSingleStep(5);
    SESessionsSec->setValue(120);
    secLabel->setBuddy(SESessionsSec);
    CBSessionsRefresh = new QCheckBox(QStringLiteral("Refresh"), PanelRefresh);
    CBSessionsRefresh->setObjectName(QStringLiteral("CBSessionsRefresh"));
    panel->addWidget(secLabel);
    panel->addWidget(SESessionsSec);
    panel->addWidget(CBSessionsRefresh);
    tbarSessions->addWidget(PanelRefresh);
    main->addWidget(tbarSessions);
    // Set up but not started: it runs once CBSessionsRefreshClick finds the box ticked, either by
    // the user or by RestoreLayout.
    TimerRefresh = new QTimer(this);
    TimerRefresh->setObjectName(QStringLiteral("TimerRefresh"));
    TimerRefresh->setInterval(SESessionsSec->value() * 1000);

    PM_Sessions = new QMenu(this);
    PM_Sessions->setObjectName(QStringLiteral("PM_Sessions"));
    Refresh1 = PM_Sessions->addAction(QStringLiteral("Refresh"));
    Refresh1->setObjectName(QStringLiteral("Refresh1"));
    PM_Sessions->addSeparator();
    Kill1 = PM_Sessions->addAction(QStringLiteral("Kill"));
    Kill1->setObjectName(QStringLiteral("Kill1"));
    PM_Sessions->addSeparator();
    TraceOn = PM_Sessions->addMenu(QStringLiteral("Trace On"));
    TraceOn->setObjectName(QStringLiteral("TraceOn"));
    const std::pair<int, const char*> levels[] = {{1, "1 - Standard SQL_TRACE functionality"},
                                                  {4, "4 - As level 1 plus tracing of bind variables"},
                                                  {8, "8 - As level 1 plus wait events"},
                                                  {12, "12 - As level 1 plus bind variables and wait events"}};
    for (const auto& [level, caption] : levels) {
        QAction* a = TraceOn->addAction(QLatin1String(caption));
        // The level is copied into the closure, as the loop's variable is gone by the time the
        // action is picked. The same SetTraceLvl serves "Trace Off" with level 0.
        connect(a, &QAction::triggered, this, [this, lvl = level] { vcl::RunHandled(this, [this, lvl] { SetTraceLvl(lvl); }); });
    }
    TraceOff = PM_Sessions->addAction(QStringLiteral("Trace Off"));
    TraceOff->setObjectName(QStringLiteral("TraceOff"));
    connect(TraceOff, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { SetTraceLvl(0); }); });

    MT_Sessions = new db::TMemTableEh(this);
    MT_Sessions->setObjectName(QStringLiteral("MT_Sessions"));
    DS_Sessions = new db::TDataSource(this);
    DS_Sessions->SetDataSet(MT_Sessions);
    SplitterSessions = new QSplitter(Qt::Vertical, this);
    SplitterSessions->setObjectName(QStringLiteral("SplitterSessions"));
    // A pane cannot be dragged shut, but it can shrink to its minimum size. That is why the tab
    // widget below gets a minimum of 1 by 1: its natural minimum could be more than the 26 pixels
    // of the "Hide" state.
    SplitterSessions->setChildrenCollapsible(false);
    DBGridSesseions = new grid::TDBGridEh(SplitterSessions);
    DBGridSesseions->setObjectName(QStringLiteral("DBGridSesseions"));
    DBGridSesseions->SetDataSource(DS_Sessions);
    DBGridSesseions->SetReadOnly(true);
    // Several rows can be chosen for one kill. Editing is taken out of the options as well, since
    // the list shows the server's state.
    DBGridSesseions->SetOptions((DBGridSesseions->Options() | grid::dgMultiSelect) & ~grid::dgEditing);
    // Bound by field name: a column whose field the server's v$session lacks stays empty.
    grid::TDBGridColumnsEh& cols = DBGridSesseions->Columns();
    cols.BeginUpdate();
    cols.Clear();
    const auto add = [&cols](const char* name, bool shown) {
        grid::TColumnEh* c = cols.Add();
        c->SetFieldName(QLatin1String(name));
        // The caption is the field name itself. tbColumnSearchClick relies on this: it offers
        // captions to the user and looks the answer up as a field name.
        c->Title().SetCaption(QLatin1String(name));
        c->SetVisible(shown);
    };
    for (const char* name : kShownColumns) add(name, true);
    for (const char* name : kHiddenColumns) add(name, false);
    cols.EndUpdate();

    PCSessionInfo = new QTabWidget(SplitterSessions);
    PCSessionInfo->setObjectName(QStringLiteral("PCSessionInfo"));
    // Only its tab row shows while "Hide" is active.
    PCSessionInfo->setMinimumSize(1, 1);
    // "Hide" has to stay the first tab: PCSessionInfoChange recognises it by index 0, while
    // LayoutDetails compares the page itself.
    TSHide = new QWidget;
    TSHide->setObjectName(QStringLiteral("TSHide"));
    PCSessionInfo->addTab(TSHide, QStringLiteral("Hide"));
    // Makes one detail tab: its page, grid, source and query. The last three parameters are
    // references to the window's members, filled here so that other methods can name the tab's
    // parts, while FDetails keeps the same parts together for CurrentDetail, LoadDetail and
    // CloseDetails.
    const auto detail = [this](const char* page, const QString& caption, const char* grid, const char* query, const QString& sql,
                               QWidget*& pageOut, grid::TDBGridEh*& gridOut, dac::TOraQuery*& queryOut) {
        pageOut = new QWidget;
        pageOut->setObjectName(QLatin1String(page));
        PCSessionInfo->addTab(pageOut, caption);
        // The query is held by a shared pointer because a worker may still be using it when the
        // window goes. The source is a plain child of the window, used on the window's own thread.
        TDetail d{pageOut, std::make_shared<dac::TOraQuery>(), new db::TDataSource(this)};
        d.Query->setObjectName(QLatin1String(query));
        d.Query->SetSQL(sql);
        d.Query->SetFetchAll(true);
        d.Query->Options().RawAsString = true;
        gridOut = NewDetailGrid(pageOut, grid, d.Source);
        queryOut = d.Query.get();
        FDetails.push_back(std::move(d));
    };
    detail("TSCursors", QStringLiteral("Cursors"), "DBGridCursors", "QCursors",
           QStringLiteral("select * from v$open_cursor where sid = :sid"), TSCursors, DBGridCursors, QCursors);
    detail("TSSQLText", QStringLiteral("SQL Text"), "DBGridSQLText", "QSQLText",
           QStringLiteral("select sql_text from v$sqltext_with_newlines\n"
                          "where address = hextoraw(:sql_address)\n"
                          "and hash_value = :sql_hash_value\n"
                          "order by piece"),
           TSSQLText, DBGridSQLText, QSQLText);
    // Both parameters of this query are given a type by hand, to match the SetAsString calls in
    // LoadDetail. The other four detail queries take the session's number as a float, set in the
    // loop further down.
    QSQLText->ParamByName(QStringLiteral("sql_address"))->SetDataType(db::ftString);
    QSQLText->ParamByName(QStringLiteral("sql_hash_value"))->SetDataType(db::ftString);
    detail("TSStatistics", QStringLiteral("Statistics"), "DBGridStatistics", "QStatistics",
           QStringLiteral("select names.name, stats.statistic#, stats.value\n"
                          "from v$sesstat stats, v$statname names\n"
                          "where stats.sid = :sid\n"
                          "and names.Statistic# = stats.Statistic#\n"
                          "order by stats.statistic#"),
           TSStatistics, DBGridStatistics, QStatistics);
    detail("TSLocks", QStringLiteral("Locks"), "DBGridLocks", "QLocks",
           QStringLiteral("select l.*, o.owner object_owner, o.object_Name\n"
                          "from  sys.all_objects o, v$lock l\n"
                          "where l.sid = :sid and l.type = 'TM' and o.object_id = l.id1"),
           TSLocks, DBGridLocks, QLocks);
    detail("TSSesLongOps", QStringLiteral("LongOps"), "DBGridSesLongOps", "QSesLongOps",
           QStringLiteral("select * from v$session_longops where sid = :sid order by time_remaining desc"), TSSesLongOps,
           DBGridSesLongOps, QSesLongOps);
    for (dac::TOraQuery* q : {QCursors, QStatistics, QLocks, QSesLongOps}) q->ParamByName(QStringLiteral("sid"))->SetDataType(db::ftFloat);
    main->addWidget(SplitterSessions, 1);

    // Two queries of the same make take turns: one feeds the list on screen while the other is
    // refilled by the worker. Their options must stay alike, as either can be the one shown.
    for (auto* q : {&FSessions, &FNextSessions}) {
        *q = std::make_shared<dac::TOraQuery>();
        (*q)->setObjectName(QStringLiteral("QSessions"));
        (*q)->Options().RawAsString = true;
        (*q)->SetFetchAll(true);
    }
    // QSessions is a plain pointer to whichever query is on screen, so it must be set again at
    // each swap, as RefreshEnded does.
    QSessions = FSessions.get();
    // The list reads the rows where the worker's fetch put them: a refresh copies no value on
    // this thread, and its columns are the query's as they come (one the server lacks is absent).
    FSessionsDriver = new db::TDataSetDriverEh(this);
    FSessionsDriver->setObjectName(QStringLiteral("DD_Sessions"));
    FSessionsDriver->SetProviderDataSet(QSessions);
    MT_Sessions->SetDataDriver(FSessionsDriver);
    MT_Sessions->SetFetchAllOnOpen(true);
    // Kill and trace have a query of their own each, so neither statement disturbs the list's
    // queries or the other one while it runs.
    FKill = std::make_shared<dac::TOraQuery>();
    FTrace = std::make_shared<dac::TOraQuery>();

    const auto click = [this](QToolButton* b, void (TFrmSessions::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    click(tbRefresh, &TFrmSessions::tbRefreshClick);
    click(tbKill, &TFrmSessions::tbKillClick);
    click(tbTurn, &TFrmSessions::tbTurnClick);
    click(tbVisibleColumns, &TFrmSessions::tbVisibleColumnsClick);
    click(tbColumnSearch, &TFrmSessions::tbColumnSearchClick);
    connect(Refresh1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { tbRefreshClick(); }); });
    connect(Kill1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { tbKillClick(); }); });
    DBGridSesseions->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridSesseions, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu's items are brought up to date before it opens, since what they allow depends
        // on the rows selected at that moment. The position arrives in the viewport's coordinates,
        // as for any Qt scroll area, so it is the viewport that maps it to the screen.
        PM_SessionsPopup();
        PM_Sessions->popup(DBGridSesseions->viewport()->mapToGlobal(at));
    });
    // Connected before RestoreLayout runs, so a restored number of seconds reaches the timer
    // through this signal.
    connect(SESessionsSec, &QSpinBox::valueChanged, this, [this] { SESessionsSecChange(); });
    connect(CBSessionsRefresh, &QCheckBox::clicked, this, [this] { CBSessionsRefreshClick(); });
    connect(TimerRefresh, &QTimer::timeout, this, [this] { vcl::RunHandled(this, [this] { TimerRefreshTimer(); }); });
    connect(PCSessionInfo, &QTabWidget::currentChanged, this,
            [this](int index) { vcl::RunHandled(this, [this, index] { PCSessionInfoChange(index); }); });
    // The list's refresh waits for the background connect of the window's session.
    connect(this, &TFrmMDIChild::SessionConnectEnded, this, [this] {
        // The flag is set by tbRefreshClick when it was called too early. Without it, a connect
        // that nobody waited for would start a read of its own.
        if (!FRefreshAfterConnect) return;
        FRefreshAfterConnect = false;
        // A failed connect is shown by the window itself; there is nothing to read.
        if (!OraSession1 || !OraSession1->Connected()) return;
        vcl::RunHandled(this, [this] { Refresh(); });
    });
    // RefreshEnded and tbKillClick take this handler away while they move through the list and
    // must put the same one back; otherwise the details would stop following the current row.
    MT_Sessions->AfterScroll = [this](db::TDataSet*) { MT_SessionsAfterScroll(); };

    sWindowCaptionFull = QStringLiteral("Sessions - ");
    sWindowCaptionShort = QStringLiteral("SS - ");
    FormCreate();
    SetCanExecute(false);
    PCSessionInfo->setCurrentWidget(TSHide);
    // "Hide" is already current as the first tab added, so selecting it emits no currentChanged
    // and the layout has to be asked for here.
    LayoutDetails(false);
    LoadPreferences();
    RestoreLayout();
}

TFrmSessions::~TFrmSessions()
{
    // Taken off first, so that nothing the table does while the window is being destroyed can call
    // back into it.
    MT_Sessions->AfterScroll = nullptr;
    // A statement still running on its worker is broken; the worker keeps its query until then.
    TimerRefresh->stop();
    // A query gets its session just before its first run, so one that was never used has none and
    // nothing to break.
    for (const auto& q : {FSessions, FNextSessions, FKill, FTrace})
        if (q->Session()) q->Session()->BreakExec(q.get());
    for (const TDetail& d : FDetails)
        if (d.Query->Session()) d.Query->Session()->BreakExec(d.Query.get());
}

void TFrmSessions::LoadPreferences()
{
    UPreferences::LoadGridPreferences(DBGridSesseions);
    UPreferences::LoadGridPreferences(DBGridCursors);
    UPreferences::LoadGridPreferences(DBGridSQLText);
    UPreferences::LoadGridPreferences(DBGridStatistics);
    UPreferences::LoadGridPreferences(DBGridLocks);
}

// Prints the session list whichever detail tab is open. Without the dialogs' module it does
// nothing.
void TFrmSessions::PrintPage()
{
    if (!DM_Dlg) return;
    DM_Dlg->PrintDBGridEh1->DBGridEh = DBGridSesseions;
    DM_Dlg->PrintDBGridEh1->Print();
}

void TFrmSessions::FormClose()
{
    SaveLayout();
    TFrmMDIChild::FormClose();
}

// Reads back what SaveLayout wrote; the key names and the value alRight must be the same in both.
// With no main window or no file name the window keeps its defaults.
void TFrmSessions::RestoreLayout()
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    try {
        const rtl::TIniFile ini(main->IniPropStorageEh.IniFileName);
        DBGridSesseions->RestoreColumnsLayoutIni(ini, kSection);
        // Any other value, a missing key included, leaves the details below the list. After the
        // turn the layout is computed again, because the 26 pixels kept for the tabs are now a
        // width and the tabs move to the left side.
        if (ini.ReadString(kSection, QStringLiteral("PCSessionInfo.Align"), QString()) == QLatin1String("alRight")) {
            SplitterSessions->setOrientation(Qt::Horizontal);
            LayoutDetails(false);
        }
        // A missing key gives the box's present value back, 120 in a new window. The spin box
        // forces a stored number into its range, so a stored 0 becomes 1.
        SESessionsSec->setValue(ini.ReadInteger(kSection, QStringLiteral("SESessionsSec.Value"), SESessionsSec->value()));
        if (ini.ReadBool(kSection, QStringLiteral("CBSessionsRefresh.Checked"), false)) {
            CBSessionsRefresh->setChecked(true);
            // setChecked does not emit clicked, so the handler is called by hand; otherwise the
            // box would show a tick while the timer stood still.
            CBSessionsRefreshClick();
        }
    } catch (const rtl::Exception&) {
        // An unreadable layout file leaves the window as made.
    }
}

// Writes the list's columns, the side of the details, the seconds and the refresh tick. The size
// of the detail pane is not stored, as LayoutDetails works it out anew.
void TFrmSessions::SaveLayout()
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    try {
        // Another running copy's saves to the same file stay.
        const rtl::TIniFile read(main->IniPropStorageEh.IniFileName);
        // The file as read is kept beside the changed copy, and both go to SaveIniChanges: the
        // first is what this window's changes are measured against.
        rtl::TIniFile ini = read;
        DBGridSesseions->SaveColumnsLayoutIni(ini, kSection);
        ini.WriteString(kSection, QStringLiteral("PCSessionInfo.Align"),
                        SplitterSessions->orientation() == Qt::Horizontal ? QStringLiteral("alRight") : QStringLiteral("alBottom"));
        ini.WriteInteger(kSection, QStringLiteral("SESessionsSec.Value"), SESessionsSec->value());
        ini.WriteBool(kSection, QStringLiteral("CBSessionsRefresh.Checked"), CBSessionsRefresh->isChecked());
        rtl::SaveIniChanges(read, ini);
    } catch (const rtl::Exception&) {
        // A layout that cannot be written leaves the next window as made.
    }
}

void TFrmSessions::keyPressEvent(QKeyEvent* e)
{
    // F5 with Shift, Ctrl or another modifier is not taken here and goes on to the base window,
    // like other keys.
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        vcl::RunHandled(this, [this] { tbRefreshClick(); });
        return;
    }
    TFrmMDIChild::keyPressEvent(e);
}

// The way in for the button, the menu, F5 and a new window. It refreshes at once, drops the
// request while something else is under way, or leaves it for the end of the connect. A timer
// paused by a failure is started again even when the request itself is then dropped.
void TFrmSessions::tbRefreshClick()
{
    // A refresh by hand lets the ticks go on after a failed one.
    if (std::exchange(FTimerPaused, false) && CBSessionsRefresh->isChecked()) TimerRefresh->start();
    // A refresh under way, a kill going on or its question open: this one is not needed.
    if (FRefreshing || FKilling || FAsking) return;
    if (!FSessionConnected) {
        // The request is remembered, not queued: however often the user asks before the connect
        // ends, one refresh follows.
        FRefreshAfterConnect = true;
        return;
    }
    Refresh();
}

// Starts a read of the list on a worker and returns at once; RefreshEnded takes the result.
// Callers must make sure no refresh is running, because FNextSessions is closed and given a new
// statement here and may not be touched while a worker has it.
void TFrmSessions::Refresh()
{
    UDM::CheckMainSessionConn_Abort();
    // The list on screen stays; the other query is the worker's until it comes back.
    FNextSessions->Close();
    FNextSessions->SetSession(OraSession1);
    FNextSessions->SetSQL(QStringLiteral("select * from v$session where username is not null order by username, sid"));
    // Set before the worker starts and cleared first thing in RefreshEnded. In between, further
    // refreshes by hand or timer are skipped, and so is a kill.
    FRefreshing = true;
    // Only an empty window says it is loading: a list kept on screen would flicker under it.
    FLoadingShown = !MT_Sessions->Active();
    if (FLoadingShown) DBGridSesseions->StartLoadingStatus();
    UAWRQueryWorker::Open(this, FNextSessions, {}, [this](const QString& error) {
        vcl::RunHandled(this, [this, error] { RefreshEnded(error); });
    });
}

// Runs on the window's side when the worker has finished. On failure it empties the list and its
// details and pauses the timer. On success it swaps the two queries, points the table at the new
// rows, finds the user's place again and reads the detail for it.
void TFrmSessions::RefreshEnded(const QString& error)
{
    FRefreshing = false;
    if (std::exchange(FLoadingShown, false)) DBGridSesseions->FinishLoadingStatus();
    // Taken and reset in one step, so the row number left by a kill serves this refresh alone,
    // whether it succeeded or not.
    const int recNo = std::exchange(FRecNoAfterRefresh, -1);
    if (!error.isEmpty()) {
        FNextSessions->Close();
        // The list of before is no longer the server's: it goes rather than stay as if current.
        MT_Sessions->Close();
        // The table is closed now, so this call takes the branch that closes the details; they
        // would otherwise show data of a session no longer listed.
        MT_SessionsAfterScroll();
        if (error.startsWith(QLatin1String("ORA-00942")))
            UFunc::ShowErrorMsg(QStringLiteral("To view session information you must have access to the v$session view."));
        // With the timer left running, a lasting failure would bring up the same message at each
        // tick. The box stays ticked, and FTimerPaused records that the timer was stopped by the
        // failure: a refresh by hand or a click on the box sets it going again.
        if (TimerRefresh->isActive()) {
            TimerRefresh->stop();
            FTimerPaused = true;
        }
        UFunc::ShowErrorMsg(error);
        return;
    }
    // The session current now is looked for in the new list, as the user may have moved.
    FRememberedSid = MT_Sessions->Active() && !MT_Sessions->IsEmpty() ? MT_Sessions->FieldByName(QStringLiteral("SID"))->Value()
                                                                       : QVariant(-10000);
    // Opening the table and moving to the first row and then to the remembered one would each ask
    // for a detail. The handler is off meanwhile, and one call at the end reads the detail of the
    // row finally reached.
    MT_Sessions->AfterScroll = nullptr;
    // The rows chosen before are other records now.
    DBGridSesseions->SelectedRows().Clear();
    // Must be matched by EnableControls on both ways out, the normal one and the catch block, or
    // the grid would stay frozen.
    MT_Sessions->DisableControls();
    // The closed list's rows go once the table reads the new ones.
    const auto freeOld = qScopeGuard([this] { FNextSessions->Close(); });
    try {
        // Every row at once, shared with the query that fetched them; the grid is told once,
        // when the controls come back.
        MT_Sessions->Close();
        // After the swap FNextSessions holds the old rows, which the scope guard above then
        // closes. The table is already closed here, so it is not reading from either query while
        // they change places.
        std::swap(FSessions, FNextSessions);
        QSessions = FSessions.get();
        FSessionsDriver->SetProviderDataSet(QSessions);
        MT_Sessions->Open();
        MT_Sessions->First();
        // After a kill the session itself may be gone, so the row number is used: a kill from row
        // 5 lands on row 5 of the new list. If the new list has just 3 rows, or no kill came
        // before (-1), the remembered SID is looked for instead.
        if (recNo > 0 && recNo <= MT_Sessions->RecordCount()) MT_Sessions->SetRecNo(recNo);
        else MT_Sessions->Locate(QStringLiteral("SID"), FRememberedSid);
    } catch (...) {
        // The handler and the controls are put back before the error goes on, so the window still
        // follows the list after a failed open.
        MT_Sessions->AfterScroll = [this](db::TDataSet*) { MT_SessionsAfterScroll(); };
        MT_Sessions->EnableControls();
        throw;
    }
    MT_Sessions->AfterScroll = [this](db::TDataSet*) { MT_SessionsAfterScroll(); };
    MT_Sessions->EnableControls();
    // The first list fits the columns to their values, none wider than 450 pixels.
    if (!std::exchange(FFitted, true)) TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridSesseions, 450);
    MT_SessionsAfterScroll();
}

// The one place that decides between reading a detail and closing them. It is called directly as
// well as by the table, after a refresh, a change of tab and a detail read that was overtaken.
void TFrmSessions::MT_SessionsAfterScroll()
{
    if (!MT_Sessions->Active() || MT_Sessions->IsEmpty()) {
        CloseDetails();
        return;
    }
    LoadDetail();
}

// Finds the detail by its page, not by the tab's index, which counts "Hide" too. On "Hide" no page
// matches and the result is null.
TFrmSessions::TDetail* TFrmSessions::CurrentDetail()
{
    for (TDetail& d : FDetails)
        if (d.Page == PCSessionInfo->currentWidget()) return &d;
    return nullptr;
}

void TFrmSessions::CloseDetails()
{
    // A query a worker holds is closed when it comes back with nothing to show.
    if (FDetailLoading) {
        // The flag makes the callback in LoadDetail go through MT_SessionsAfterScroll again, which
        // comes back here if the list is still empty.
        FDetailAgain = true;
        return;
    }
    for (TDetail& d : FDetails) {
        // The source lets go of the query before it is closed, so the grid is not attached to a
        // dataset that is shutting down.
        d.Source->SetDataSet(nullptr);
        d.Query->Close();
    }
}

// Reads the visible tab's query for the current session on a worker. One read runs at a time over
// all the tabs. Changes made meanwhile set a flag instead of queuing, so only the latest position
// counts. The caller must have checked that the list has a current row.
void TFrmSessions::LoadDetail()
{
    // The query belongs to the worker until it comes back; the detail is read again then.
    if (FDetailLoading) {
        FDetailAgain = true;
        return;
    }
    TDetail* d = CurrentDetail();
    if (!d) return;   // "Hide" reads nothing
    d->Source->SetDataSet(nullptr);
    d->Query->Close();
    dac::TOraQuery* q = d->Query.get();
    if (q == QSQLText) {
        db::TField* address = MT_Sessions->FindField(QStringLiteral("SQL_ADDRESS"));
        db::TField* hash = MT_Sessions->FindField(QStringLiteral("SQL_HASH_VALUE"));
        // The address is passed as plain text and not through StatementText: one made of digits
        // alone, such as 0000000070123450, would be taken for a number and lose its leading zeros
        // before hextoraw sees it.
        q->ParamByName(QStringLiteral("sql_address"))->SetAsString(address ? address->AsString() : QString());
        q->ParamByName(QStringLiteral("sql_hash_value"))->SetAsString(hash ? StatementText(hash) : QString());
    } else {
        q->ParamByName(QStringLiteral("sid"))->SetAsFloat(MT_Sessions->FieldByName(QStringLiteral("SID"))->AsFloat());
    }
    q->SetSession(OraSession1);
    FDetailLoading = true;
    // The closure keeps a pointer into FDetails, which holds because the constructor fills that
    // list once and it does not grow afterwards. The source is attached here and not earlier, so
    // the grid never reads a query the worker still has.
    UAWRQueryWorker::Open(this, d->Query, {}, [this, d](const QString& error) {
        // Cleared before anything else: the reload below goes through LoadDetail, which would
        // otherwise see a read under way and merely set the flag again.
        FDetailLoading = false;
        // Example: the user moves from SID 12 to 15 and then 19 while the read for 12 runs. Both
        // moves set the flag, the rows of 12 are not shown when they arrive, and the next read is
        // for 19; 15 is never read. An error of the overtaken read is dropped with it.
        if (std::exchange(FDetailAgain, false)) {
            vcl::RunHandled(this, [this] { MT_SessionsAfterScroll(); });
            return;
        }
        if (!error.isEmpty()) {
            vcl::RunHandled(this, [d, error] { UFunc::ShowErrorMsg(error + QStringLiteral("\n\n") + d->Query->SQL()); });
            return;
        }
        d->Source->SetDataSet(d->Query.get());
    });
}

void TFrmSessions::PCSessionInfoChange(int index)
{
    // Leaving "Hide" opens the details to half the window.
    const bool fromHide = FPreviousTab == 0 && index != 0;
    FPreviousTab = index;
    LayoutDetails(fromHide);
    MT_SessionsAfterScroll();
}

// Shares out the splitter between list and details. On "Hide" the details get 26 pixels whatever
// the argument says; otherwise the sizes change only when enlarge is set.
void TFrmSessions::LayoutDetails(bool enlarge)
{
    const bool right = SplitterSessions->orientation() == Qt::Horizontal;
    const bool hidden = PCSessionInfo->currentWidget() == TSHide;
    // Beside the list the hidden pane is a strip 26 pixels wide, so the tabs stand along its left
    // edge; a row on top would not fit into it.
    PCSessionInfo->setTabPosition(hidden && right ? QTabWidget::West : QTabWidget::North);
    const int total = right ? SplitterSessions->width() : SplitterSessions->height();
    const int half = right ? width() / 2 : height() / 2;
    // With a splitter 500 high, "Hide" gives the list 474 and the details 26. Enlarging in a
    // window 560 high gives the details 280 and the list 220. The max keeps the list's share from
    // going below zero while the splitter is still smaller than the part asked for.
    if (hidden) SplitterSessions->setSizes({std::max(0, total - kHiddenDetail), kHiddenDetail});
    else if (enlarge) SplitterSessions->setSizes({std::max(0, total - half), half});
}

void TFrmSessions::tbTurnClick()
{
    SplitterSessions->setOrientation(SplitterSessions->orientation() == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
    // The old sizes were measured along the other axis, so half the window is given to the details
    // again. On "Hide" they stay at the tab strip.
    LayoutDetails(true);
}

void TFrmSessions::tbVisibleColumnsClick()
{
    UFrmVisibleColumns::ShowSelectVisibleColumnsDlg(DBGridSesseions);
}

// Offers the captions of the visible columns and moves the grid to the one chosen. A name that
// matches no column, matches a hidden one or cannot be selected ends in the same message.
void TFrmSessions::tbColumnSearchClick()
{
    TFrmFindColumn frm(nullptr);
    frm.CreateColumns();
    for (const auto& c : DBGridSesseions->Columns())
        if (c->Visible()) frm.AddColumn(c->Title().Caption());
    if (vcl::UI().ExecDialog(&frm) != vcl::mrOk) return;
    const QString name = frm.CBColumns->currentText();
    grid::TColumnEh* column = DBGridSesseions->FindFieldColumn(name);
    if (column && column->Visible() && DBGridSesseions->SetSelectedColumn(column)) {
        DBGridSesseions->setFocus();
        return;
    }
    UFunc::ShowErrorMsg(QStringLiteral("Column \"%1\" not found.").arg(name));
}

// Clearing the levels first means a new choice replaces the grouping before it rather than nesting
// under it. Grouping is off while the levels change.
void TFrmSessions::GroupByField(const QString& FieldName)
{
    grid::TGridDataGroupingEh& g = DBGridSesseions->DataGrouping();
    g.SetActive(false);
    g.ClearGroupLevels();
    g.AddGroupLevel(FieldName);
    g.SetActive(true);
}

// Collects the sessions to kill, asks once for them together, then hands the list to KillNext.
// With no row selected the current row is the target.
void TFrmSessions::tbKillClick()
{
    if (FKilling || FAsking || FRefreshing || !MT_Sessions->Active() || MT_Sessions->IsEmpty()) return;
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    // The pairs are read before the question, so what is asked about is what is killed.
    std::vector<TKillTarget> targets;
    QStringList lines;
    // Reads the record the table stands on, so the table must be moved before each call. A field
    // the server does not have gives an empty text.
    const auto take = [&] {
        const auto text = [this](const char* name) {
            db::TField* f = MT_Sessions->FindField(QLatin1String(name));
            return f ? StatementText(f) : QString();
        };
        targets.push_back({text("SID"), text("SERIAL#")});
        lines << QStringLiteral("SID %1, SERIAL# %2, USERNAME %3, MACHINE %4")
                     .arg(text("SID"), text("SERIAL#"), text("USERNAME"), text("MACHINE"));
    };
    const grid::TBMListEh& selected = DBGridSesseions->SelectedRows();
    // Noted before the loop below moves the table; RefreshEnded uses it to come back to the same
    // place in the list after the kill.
    const int recNo = MT_Sessions->RecNo();
    if (selected.Count() > 0) {
        const db::TBookmark current = MT_Sessions->GetBookmark();
        // Walking over the selected rows must neither read a detail for each nor redraw the grid.
        // The position, the controls and the handler are put back afterwards, the handler last so
        // that the return to the old row does not start a read either.
        MT_Sessions->AfterScroll = nullptr;
        MT_Sessions->DisableControls();
        // The list's order, not the order of selecting.
        std::vector<std::pair<int, db::TBookmark>> rows;
        // A first pass finds the row number of each bookmark so they can be sorted; the second
        // reads the values in that order. Rows selected as 7, 2, 5 are thus asked about and killed
        // as 2, 5, 7.
        for (int i = 0; i < selected.Count(); ++i) {
            MT_Sessions->GotoBookmark(selected[i]);
            rows.emplace_back(MT_Sessions->RecNo(), selected[i]);
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [no, bookmark] : rows) {
            MT_Sessions->GotoBookmark(bookmark);
            take();
        }
        MT_Sessions->GotoBookmark(current);
        MT_Sessions->EnableControls();
        MT_Sessions->AfterScroll = [this](db::TDataSet*) { MT_SessionsAfterScroll(); };
    } else {
        take();
    }
    // The question has an event loop of its own, so the timer can tick while it is open. The flag
    // makes such a tick, and a second kill, do nothing until there is an answer.
    FAsking = true;
    const bool yes = UFunc::UserQ(QStringLiteral("Do you really want to kill selected session") + (selected.Count() > 1 ? QStringLiteral("s") : QString())
                                  + QStringLiteral("?\n\n") + lines.join(QLatin1Char('\n')));
    FAsking = false;
    if (!yes) return;
    FKillTargets = std::move(targets);
    FKillAt = 0;
    FRecNoAfterRefresh = recNo;
    // Stays set from here until KillNext has run out of targets or the user cancels, so no refresh
    // comes between two kills.
    FKilling = true;
    KillNext();
}

// Kills one session per call and is called again from its own callback, so the statements run one
// after another on the single FKill query. With two targets the first two calls run a statement
// each, and the third finds FKillAt at 2, ends the run and refreshes the list.
void TFrmSessions::KillNext()
{
    if (FKillAt >= FKillTargets.size()) {
        FKilling = false;
        Refresh();
        return;
    }
    // The index moves on before the statement runs, so a failed target is not tried again when the
    // user chooses to go on. For SID 145 and serial number 2031 the statement reads alter system
    // kill session '145, 2031'.
    const TKillTarget& t = FKillTargets[FKillAt++];
    const QString statement = QStringLiteral("alter system kill session '") + t.Sid + QStringLiteral(", ") + t.Serial + u'\'';
    FKill->SetSession(OraSession1);
    FKill->SetSQL(statement);
    UAWRQueryWorker::Execute(this, FKill, [this, statement](const QString& error) {
        vcl::RunHandled(this, [this, statement, error] {
            if (!error.isEmpty()) {
                FAsking = true;
                const int answer = vcl::UI().MessageBox(statement + QStringLiteral("\n\n") + error, QStringLiteral("Error"),
                                                        vcl::MB_OKCANCEL | vcl::MB_ICONSTOP);
                FAsking = false;
                // OK skips the failed session and goes on with the next. Cancel leaves the
                // remaining ones alone, starts no refresh, and drops the stored row number so that
                // a later refresh looks for the session by its SID.
                if (answer != vcl::IDOK) {
                    FKilling = false;
                    FRecNoAfterRefresh = -1;
                    return;
                }
            }
            KillNext();
        });
    });
}

void TFrmSessions::PM_SessionsPopup()
{
    Kill1->setEnabled(MT_Sessions->Active() && !MT_Sessions->IsEmpty());
    // SetTraceLvl works on the current row alone, so the trace items are hidden once two or more
    // rows are selected.
    const bool one = DBGridSesseions->SelectedRows().Count() < 2;
    TraceOn->menuAction()->setVisible(one);
    TraceOff->setVisible(one);
}

// Switches the trace of the current session to the given level, 0 meaning off, and reports the
// outcome. A second call while one is running is ignored, since both would use FTrace.
void TFrmSessions::SetTraceLvl(int Level)
{
    if (FTracing || !MT_Sessions->Active() || MT_Sessions->IsEmpty()) return;
    UDM::CheckMainSessionConn_Abort();
    // The pair is read now: a refresh while the block runs changes nothing of it.
    const auto text = [this](const char* name) {
        db::TField* f = MT_Sessions->FindField(QLatin1String(name));
        return f ? StatementText(f) : QString();
    };
    FTrace->SetSession(DM->OraSessionMain);
    // The values are written into the block as text: SID 145, serial number 2031 and level 12 give
    // begin DBMS_System.Set_Ev(145, 2031, 10046, 12, ''); end;
    FTrace->SetSQL(QStringLiteral("begin DBMS_System.Set_Ev(") + text("SID") + QStringLiteral(", ") + text("SERIAL#")
                   + QStringLiteral(", 10046, ") + QString::number(Level) + QStringLiteral(", ''); end;"));
    FTracing = true;
    UAWRQueryWorker::Execute(this, FTrace, [this, Level](const QString& error) {
        // Cleared before the message is shown, so a failure does not block the next attempt.
        FTracing = false;
        vcl::RunHandled(this, [this, Level, error] {
            // No tick refreshes the list under the message.
            FAsking = true;
            // The guard clears the flag on every way out, an exception from a message included;
            // left set, it would stop further refreshes and kills.
            const auto answered = qScopeGuard([this] { FAsking = false; });
            if (error.isEmpty())
                UFunc::ShowInfoMsg(Level == 0 ? QStringLiteral("The trace is successfully OFF!")
                                              : QStringLiteral("The %1 level of trace is successfully ON!").arg(Level));
            else if (error.contains(QLatin1String("ORA-06550")) && error.contains(QLatin1String("PLS-00201")))
                UFunc::ShowErrorMsg(error + QStringLiteral("\n\nYou need to grant execute on dbms_system to this user when connected as SYSDBA."));
            else
                UFunc::ShowErrorMsg(error);
        });
    });
}

void TFrmSessions::SESessionsSecChange()
{
    // On a running QTimer this starts the wait afresh with the new length; a stopped one just
    // keeps it for its next start.
    TimerRefresh->setInterval(SESessionsSec->value() * 1000);
}

void TFrmSessions::CBSessionsRefreshClick()
{
    TimerRefresh->setInterval(SESessionsSec->value() * 1000);
    // A click on the box is a fresh decision by the user, so a pause left by an earlier failure no
    // longer counts.
    FTimerPaused = false;
    if (CBSessionsRefresh->isChecked()) TimerRefresh->start();
    else TimerRefresh->stop();
}

void TFrmSessions::TimerRefreshTimer()
{
    // A tick that comes at a bad moment is lost, not made up for; the timer keeps running and the
    // next one tries again.
    if (FTimerPaused || FRefreshing || FKilling || FAsking || !FSessionConnected) return;
    Refresh();
}

namespace UFrmSessions {

TFrmSessions* NewSessionsWindow()
{
    auto* w = new TFrmSessions(UMainWindow::Form());
    w->show();
    // Lets the new window be drawn before the first read is asked for. If its session is still
    // connecting after that, tbRefreshClick leaves the read to SessionConnectEnded.
    QCoreApplication::processEvents();
    w->tbRefreshClick();
    return w;
}

} // namespace UFrmSessions
