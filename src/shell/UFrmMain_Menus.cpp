// The main window's actions and menus: File to Help, the "New" menu behind tbNew and its copies,
// and the document windows listed in the Window menu.

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "browser/UFrmFindDatabaseObjects.h"
#include "browser/UFrmInvalidObjects.h"
#include "browser/UFrmLinksForObject.h"
#include "browser/UFrmObjects.h"
#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmMDIChild.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UFrmWindowList.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "plsql/UFrmProgramUnitTemplateWizard.h"
#include "shell/UCheckForUpdates.h"
#include "shell/UFrmCheckForUpdates.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmCommandWindow.h"
#include "sqlwindows/UFrmExplainPlanWindow.h"
#include "tools/UFrmCompareData.h"
#include "tools/UFrmCompareSchemas.h"
#include "tools/UFrmConfigScripts.h"
#include "tools/UFrmDDLHistory.h"
#include "tools/UFrmExportTables.h"
#include "tools/UFrmImportTableData.h"

#include "tools/UAWRReport.h"

#include "plsql/UFrmTestManager.h"
#include "tools/UFrmLogFinder.h"
#include "tools/UFrmErDiagram.h"
#include "tools/UFrmEventMonitor.h"
#include "tools/UFrmSQLMonitor.h"
#include "tools/UFrmWrapUtility.h"

#include "tools/UFrmSessions.h"

namespace {

// The object name is the key by which CreateNewMenu and CreateMenus find most commands again, so a
// name must stay unique among the actions under the main window. The action belongs to owner and
// is deleted with it.
QAction* NewAction(QObject* owner, const char* name, const QString& caption)
{
    // The action is not part of a menu yet; whoever builds the menu has to add it.
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Passing parent gives the menu an owner but no place: the caller still has to call addMenu, or
// the menu never shows up in its parent.
QMenu* NewMenu(QWidget* parent, const char* name, const QString& caption)
{
    auto* m = new QMenu(caption, parent);
    m->setObjectName(QString::fromLatin1(name));
    // The entry that opens the menu is a QAction of its own, so it gets a name derived from the
    // menu's: the menu "File1" has the action "File1Item".
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    return m;
}

} // namespace

// Has to run before CreateMenus, which places these actions through their members or looks them up
// by object name. FMdiArea must exist by then too, as it is the receiver of the cascade command.
void TFrmMain::CreateActions()
{
    // Wires an action to a method of this window, run inside vcl::RunHandled. The method pointer
    // is captured by value because the connection outlives this call.
    const auto handled = [this](QAction* a, void (TFrmMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    // Commands that other code reaches directly are kept in members; the ones created inside a
    // connect call below are reachable only through their object name.
    actExecute = NewAction(this, "actExecute", QStringLiteral("Execute"));
    actExecute->setShortcut(QKeySequence(Qt::Key_F8));
    actExecuteNonStop = NewAction(this, "actExecuteNonStop", QStringLiteral("Execute NonStop"));
    actExecuteCurrentSQL = NewAction(this, "actExecuteCurrentSQL", QStringLiteral("Execute Current SQL"));
    actBreak = NewAction(this, "actBreak", QStringLiteral("Break"));
    actCommit = NewAction(this, "actCommit", QStringLiteral("Commit"));
    actRollback = NewAction(this, "actRollback", QStringLiteral("Rollback"));
    SaveAction = NewAction(this, "SaveAction", QStringLiteral("Save"));
    SaveAsAction = NewAction(this, "SaveAsAction", QStringLiteral("Save As ..."));
    SaveAllAction = NewAction(this, "SaveAllAction", QStringLiteral("Save All"));
    CloseAction = NewAction(this, "CloseAction", QStringLiteral("Close"));
    CloseAllAction = NewAction(this, "CloseAllAction", QStringLiteral("Close All"));
    NewSQLWindowAction = NewAction(this, "NewSQLWindowAction", QStringLiteral("SQL Window"));
    NewCommandWindowAction = NewAction(this, "NewCommandWindowAction", QStringLiteral("Command Window"));
    NewExplainPlanWindowAction = NewAction(this, "NewExplainPlanWindowAction", QStringLiteral("Explain Plan Window"));
    NewTestWindowAction = NewAction(this, "NewTestWindowAction", QStringLiteral("Test Window"));
    NewInstanceAction = NewAction(this, "NewInstanceAction", QStringLiteral("New Instance"));
    // Used both ways: the click is connected through the member, while the Tools menu finds the
    // action by its name.
    CompareFiles1 = NewAction(this, "CompareFiles1", QStringLiteral("Compare Files"));
    // The compare wizards open their windows; their menu items stay hidden.
    connect(NewAction(this, "CompareSchemas1", QStringLiteral("Compare Schemas")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmCompareSchemas::NewCompareSchemasWindow(); }); });
    connect(NewAction(this, "CompareData1", QStringLiteral("Compare Data")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmCompareData::NewCompareDataWindow(); }); });
    // The tables of the owner the object browser shows.
    connect(NewAction(this, "ExportTables1", QStringLiteral("Export Tables")), &QAction::triggered, this, [this] {
        vcl::RunHandled(this, [] {
            // The owner is read at the moment of the click, not when the action is made. While
            // there is no object browser, an empty name is passed.
            UFrmExportTables::NewExportTablesWindow(FrmObjects ? FrmObjects->CBUsersList->currentText() : QString());
        });
    });
    connect(NewAction(this, "ImportTableData1", QStringLiteral("Import Table Data")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmImportTableData::NewImportTableDataWindow(); }); });
    connect(NewAction(this, "LogFinder1", QStringLiteral("Log Finder")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmLogFinder::ShowLogFinder(); }); });
    connect(NewAction(this, "EventMonitor1", QStringLiteral("Event Monitor")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmEventMonitor::NewEventMonitorWindow(); }); });
    connect(NewAction(this, "TestManager1", QStringLiteral("Test Manager")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmTestManager::NewTestManager(); }); });
    connect(NewAction(this, "Linksforobject1", QStringLiteral("Links for object")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmLinksForObject::NewLinksForObjectWindow(); }); });
    connect(NewAction(this, "actInvalidObjects", QStringLiteral("Compile Invalid Objects")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmInvalidObjects::NewInvalidObjectsWindow(); }); });
    // A new window at each use.
    connect(NewAction(this, "FindDatabaseObjects1", QStringLiteral("Find Database Objects")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmFindDatabaseObjects::NewFindDatabaseObjectsWindow(); }); });
    connect(NewAction(this, "actSessions", QStringLiteral("Sessions")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmSessions::NewSessionsWindow(); }); });
    connect(NewAction(this, "SQLMonitor1", QStringLiteral("SQL Monitor")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmSQLMonitor::ShowSQLMonitor(); }); });
    connect(NewAction(this, "AWRReport1", QStringLiteral("AWR Report")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UAWRReport::ShowAWRReportForm(); }); });
    connect(NewAction(this, "Config1", QStringLiteral("Config...")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmConfigScripts::ShowConfigScripts(); }); });
    connect(NewAction(this, "WrapUtility1", QStringLiteral("Wrap Utility")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmWrapUtility::NewWrapUtilityWindow(); }); });
    connect(NewAction(this, "ERDiagram1", QStringLiteral("ER-Diagram")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmErDiagram::NewERDiagramWindow(); }); });
    connect(NewAction(this, "DDLHistory1", QStringLiteral("DDL History")), &QAction::triggered, this,
            [this] { vcl::RunHandled(this, [] { UFrmDDLHistory::NewDDLHistoryWindow(); }); });
    // The ampersand marks the access key of the entry: "&Cascade" answers to C while the Window
    // menu is open.
    WindowCascade1 = NewAction(this, "WindowCascade1", QStringLiteral("&Cascade"));
    WindowTileHorizontal1 = NewAction(this, "WindowTileHorizontal1", QStringLiteral("Tile &Horizontally"));
    WindowTileVertical1 = NewAction(this, "WindowTileVertical1", QStringLiteral("Tile &Vertically"));
    WindowMinimizeAll1 = NewAction(this, "WindowMinimizeAll1", QStringLiteral("&Minimize All"));
    CreateFileCommands();
    NExit = NewAction(this, "NExit", QStringLiteral("Exit"));
    NExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    connect(NExit, &QAction::triggered, this, [this] { NExitClick(); });
    // Without an update server there is nothing to check.
    QAction* checkUpdates = NewAction(this, "CheckOnlineUpdates1", QStringLiteral("Check Online Updates"));
    // Decided once, when the actions are made: an address that appears later does not bring the
    // item back.
    checkUpdates->setVisible(!UCheckForUpdates::UpdateUrl().isEmpty());
    connect(checkUpdates, &QAction::triggered, this, [this] {
        // The form is looked up at the click; if there is none, the click does nothing.
        vcl::RunHandled(this, [] { if (FrmCheckForUpdates) FrmCheckForUpdates->CheckOnlineUpdates(); });
    });
    connect(NewSQLWindowAction, &QAction::triggered, this, [this] {
        vcl::RunHandled(this, [] { UObjectsOperations::NewSQLWindowWithText(QString(), QString()); });
    });
    connect(NewCommandWindowAction, &QAction::triggered, this, [this] {
        vcl::RunHandled(this, [this] { (new TFrmCommandWindow(this))->show(); });
    });
    connect(NewExplainPlanWindowAction, &QAction::triggered, this, [this] {
        vcl::RunHandled(this, [] { UFrmExplainPlanWindow::NewExplainPlanWnd(QString(), -1, QString()); });
    });
    connect(NewTestWindowAction, &QAction::triggered, this, [this] {
        vcl::RunHandled(this, [] { UObjectsOperations::NewTestWndFromObj(QString()); });
    });
    // An empty program window, for a unit that does not exist yet.
    connect(NewAction(this, "NewProgramBlank", QStringLiteral("Blank")), &QAction::triggered, this, [this] {
        vcl::RunHandled(this, [this] {
            // The window class is chosen by its name in text. If no window comes back, the click
            // ends without effect; otherwise the window is shown first and its editor, if it has
            // one, then takes the keyboard focus.
            if (TFrmMDIChildWithScript* w = UFrmMDIChildWithScript::NewScriptWindow(QStringLiteral("TFrmProcWindow"), this)) {
                w->show();
                if (editor::TSyntaxMemo* memo = w->GetActiveSynMemo()) memo->setFocus();
            }
        });
    });
    // An object editor in create mode, for the kinds whose editor is built.
    const struct {
        // CreateNewMenu places the actions by these names, so a new row here also needs its name
        // in that list to appear in a menu. The order of rows does not matter: "NewRole" is the
        // eighth row here but follows "NewUser" in the menu.
        const char* Name;
        const char* Caption;
        TObjectTypeIg Kind;
    } objects[] = {{"NewTable", "Table", igTable},            {"NewSequence", "Sequence", igSequence},   {"NewSynonym", "Synonym", igSynonym},
                   {"NewView", "View", igView},               {"NewLibrary", "Library", igLibrary},      {"NewDirectory", "Directory", igDirectory},
                   {"NewDatabaseLink", "Database Link", igDatabase_Link}, {"NewRole", "Role", igRole},
                   {"NewQueue", "Queue", igQueue},            {"NewQueueTable", "Queue Table", igQueue_Table},
                   {"NewUser", "User", igUser},               {"NewMaterializedView", "Materialized View", igMaterialized_View}};
    for (const auto& o : objects) {
        // Copied out of the row because the table is local to this method and is gone by the time
        // the user clicks; the lambda may not refer to it.
        const TObjectTypeIg kind = o.Kind;
        connect(NewAction(this, o.Name, QString::fromLatin1(o.Caption)), &QAction::triggered, this, [this, kind] {
            vcl::RunHandled(this, [kind] {
                // The check of the main session comes before the editor is opened, so if it
                // throws, no editor appears.
                UDM::CheckMainSessionConn_Abort();
                UObjectsOperations::OpenObjectEditor(kind, QString(), QString(), QString(), true, false, QString());
            });
        });
    }
    // A new job of the job queue in its editor.
    connect(NewAction(this, "NewJob", QStringLiteral("Job")), &QAction::triggered, this, [this] {
        vcl::RunHandled(this, [] {
            UDM::CheckMainSessionConn_Abort();
            // The same call as for the kinds in the table above, with the empty strings standing
            // for an object that has no owner or name yet.
            UObjectsOperations::OpenObjectEditor(igDBMS_Job, QString(), QString(), QString(), true, false, QString());
        });
    });
    // A new unit from its template, after the wizard's questions.
    const struct {
        // As with the object kinds, the name ties the row to its place in CreateNewMenu, here in
        // the "Program Window" submenu.
        const char* Name;
        const char* Caption;
        TObjectTypeIg Kind;
    } units[] = {{"NewFunction", "Function", igFunction},  {"NewProcedure", "Procedure", igProcedure},
                 {"NewPackage", "Package", igPackage},     {"NewTrigger", "Trigger", igTrigger},
                 {"NewType", "Type", igType},              {"NewJavaSource", "Java Source", igJava_Source}};
    for (const auto& u : units) {
        // A copy for the same reason as above: the row does not outlive this method.
        const TObjectTypeIg kind = u.Kind;
        connect(NewAction(this, u.Name, QString::fromLatin1(u.Caption)), &QAction::triggered, this, [this, kind] {
            vcl::RunHandled(this, [kind] { UFrmProgramUnitTemplateWizard::ShowPUTemplateWizard(kind); });
        });
    }
    // The run commands act on the active document window, which is not freed while they run.
    const auto onActive = [this](void (TFrmMDIChild::*op)()) {
        // Builds the slot for one run command. The active window is looked up at each click, so
        // one connection serves whichever window is in front, and without a window the click does
        // nothing.
        return [this, op] {
            // The window, not the main form, is handed to RunHandled, and the command goes through
            // RunCommand as a method pointer.
            if (TFrmMDIChild* child = ActiveMDIChild()) vcl::RunHandled(child, [child, op] { child->RunCommand(op); });
        };
    };
    // These three differ only in the method they name; a further run command needs one more line
    // of this form and a method with the same signature.
    connect(actExecute, &QAction::triggered, this, onActive(&TFrmMDIChild::ExecuteSQL));
    connect(actExecuteNonStop, &QAction::triggered, this, onActive(&TFrmMDIChild::ExecuteNonStop));
    connect(actExecuteCurrentSQL, &QAction::triggered, this, onActive(&TFrmMDIChild::ExecuteCurrentSQL));
    // Break is meant for the time a command is already running in the window, so it calls BreakSQL
    // directly and does not go through RunCommand like the three commands above.
    connect(actBreak, &QAction::triggered, this, [this] {
        if (TFrmMDIChild* child = ActiveMDIChild()) vcl::RunHandled(child, [child] { child->BreakSQL(); });
    });
    handled(actCommit, &TFrmMain::actCommitExecute);
    handled(actRollback, &TFrmMain::actRollbackExecute);
    handled(SaveAction, &TFrmMain::SaveActionExecute);
    handled(SaveAsAction, &TFrmMain::SaveAsActionExecute);
    handled(SaveAllAction, &TFrmMain::SaveAllActionExecute);
    handled(CloseAction, &TFrmMain::CloseActionExecute);
    handled(CloseAllAction, &TFrmMain::CloseAllActionExecute);
    handled(NewInstanceAction, &TFrmMain::NewInstanceActionExecute);
    handled(CompareFiles1, &TFrmMain::CompareFiles1Click);
    handled(WindowTileHorizontal1, &TFrmMain::WindowTileHorizontal1Execute);
    handled(WindowTileVertical1, &TFrmMain::WindowTileVertical1Execute);
    // Cascading needs no code here: the signal goes straight to the slot of QMdiArea.
    connect(WindowCascade1, &QAction::triggered, FMdiArea, &QMdiArea::cascadeSubWindows);
    connect(WindowMinimizeAll1, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* sub : FMdiArea->subWindowList()) sub->showMinimized();
    });
    // The mirrored commands start disabled; the active document window enables them.
    for (QAction* a : {actExecute, actBreak, actCommit, actRollback, actExecuteNonStop, actExecuteCurrentSQL, SaveAction,
                       SaveAsAction, SaveAllAction, CloseAction, CloseAllAction})
        a->setEnabled(false);
    CreateEditActions();
}

// Builds the one original of the "New" menu. CreateMenus calls it first, because tbNew opens this
// menu itself and CopyNEWMenuItems later fills the File menu's "New" from it.
void TFrmMain::CreateNewMenu()
{
    // Owned by the main window but not added to the menu bar; it opens from the tool button.
    PMtbarMainNew = NewMenu(this, "PMtbarMainNew", QStringLiteral("New"));
    QMenu* program = NewMenu(PMtbarMainNew, "ProgramWindow1", QStringLiteral("Program Window"));
    // NewMenu only made PMtbarMainNew the owner; this call is what makes the submenu an entry in
    // it.
    PMtbarMainNew->addMenu(program);
    for (const char* name : {"NewProgramBlank", "NewFunction", "NewProcedure", "NewPackage", "NewTrigger", "NewType",
                             "NewJavaSource"})
        program->addAction(findChild<QAction*>(QString::fromLatin1(name)));
    QMenu* object = NewMenu(PMtbarMainNew, "ObjectWindow1", QStringLiteral("Object Window"));
    PMtbarMainNew->addMenu(object);
    for (const char* name : {"NewTable", "NewSequence", "NewSynonym", "NewView", "NewLibrary", "NewDirectory", "NewJob",
                             "NewQueue", "NewQueueTable", "NewUser", "NewRole", "NewProfile", "NewDatabaseLink",
                             "NewMaterializedView"})
        object->addAction(findChild<QAction*>(QString::fromLatin1(name)));
    // Kept out of the user's way as the original menu keeps them.
    findChild<QAction*>(QStringLiteral("NewJob"))->setVisible(false);
    // A hidden entry keeps its place in this menu but is left out of the copies, because
    // CopyNEWMenuItems takes visible entries only.
    findChild<QAction*>(QStringLiteral("NewProfile"))->setVisible(false);
    // The plain windows come after the two submenus, and the copies keep that order.
    PMtbarMainNew->addActions({NewSQLWindowAction, NewCommandWindowAction, NewExplainPlanWindowAction, NewTestWindowAction});
}

// Needs the actions from CreateActions. The menus stand in the bar in the order they are added
// here, so moving a block moves its menu. Edit, Session and the "Alter System" part of DBA are
// filled by their own methods, each called only after the member holding its menu is set.
void TFrmMain::CreateMenus()
{
    // Looks up an action by object name and throws when there is none. A misspelled name thus
    // stops the building of the menus with a text such as "No action Print1" instead of passing a
    // null pointer on to addAction.
    const auto action = [this](const char* name) {
        QAction* a = findChild<QAction*>(QString::fromLatin1(name));
        if (!a) throw rtl::Exception(QStringLiteral("No action %1").arg(QLatin1String(name)));
        return a;
    };
    // For the top level only: makes the menu and adds it to the bar in one step. Submenus use
    // NewMenu and are added to their parent by hand.
    const auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = NewMenu(this, name, caption);
        menuBar()->addMenu(m);
        return m;
    };
    CreateNewMenu();
    tbNew->setMenu(PMtbarMainNew);
    // With InstantPopup a press opens the menu at once; the button has no action of its own to
    // run.
    tbNew->setPopupMode(QToolButton::InstantPopup);

    File1 = menu("File1", QStringLiteral("&File"));
    // Left empty here. File1Click fills it when the File menu is opened for the first time.
    New1 = NewMenu(File1, "New1", QStringLiteral("New"));
    File1->addMenu(New1);
    File1->addAction(OpenAction);
    File1->addMenu(Reopen1);
    File1->addAction(RecentlyClosedWindows1);
    ConnectReopenButton();
    File1->addSeparator();
    File1->addActions({SaveAction, SaveAsAction, SaveAllAction});
    File1->addSeparator();
    NewEmailAction = action("NewEmailAction");
    File1->addAction(NewEmailAction);
    File1->addSeparator();
    File1->addActions({CloseAction, CloseAllAction});
    File1->addSeparator();
    File1->addAction(action("Print1"));
    File1->addSeparator();
    File1->addAction(NewInstanceAction);
    File1->addSeparator();
    File1->addAction(NExit);
    // The refresh hangs on aboutToShow, so entries and states are brought up to date just before
    // the user sees them.
    connect(File1, &QMenu::aboutToShow, this, [this] { vcl::RunHandled(this, [this] { File1Click(); }); });

    Edit1 = menu("Edit1", QStringLiteral("&Edit"));
    CreateEditMenu();

    View1 = menu("View1", QStringLiteral("&View"));
    View1->addAction(action("Objects1"));
    // Made by the menu itself, so it belongs to View1 and its object name has to be set
    // separately.
    NWindowList = View1->addAction(QStringLiteral("Window List"));
    NWindowList->setObjectName(QStringLiteral("NWindowList"));
    View1->addAction(action("Files1"));
    View1->addAction(action("Toolbar1"));
    View1->addAction(action("actSQLStatementsHistory"));
    NConnections = View1->addAction(QStringLiteral("Connections"));
    NConnections->setObjectName(QStringLiteral("NConnections"));
    for (QAction* a : {NWindowList, NConnections}) {
        a->setCheckable(true);
        // Enabled once its panel is docked (LoadUISetup).
        a->setEnabled(false);
    }
    connect(NConnections, &QAction::triggered, this, [this] { NConnectionsClick(); });
    connect(NWindowList, &QAction::triggered, this, [this] { NWindowListClick(); });

    Tools1 = menu("Tools1", QStringLiteral("&Tools"));
    Preferences1 = Tools1->addAction(QStringLiteral("Preferences"));
    Preferences1->setObjectName(QStringLiteral("Preferences1"));
    // The entry clicks the toolbar button, so both ways run the same code. A disabled button
    // ignores the click, and then the menu entry does nothing either.
    connect(Preferences1, &QAction::triggered, tbPreferences, &QToolButton::click);
    Tools1->addSeparator();
    for (const char* name : {"FindDatabaseObjects1", "actInvalidObjects", "actSessions", "ExportTables1",
                             "ImportTableData1", "Linksforobject1"})
        Tools1->addAction(action(name));
    QMenu* compare = NewMenu(Tools1, "Compare1", QStringLiteral("Compare"));
    Tools1->addMenu(compare);
    // The three share a submenu, but two of them are hidden right below, which leaves "Compare
    // Files" as its visible entry.
    compare->addActions({action("CompareFiles1"), action("CompareSchemas1"), action("CompareData1")});
    action("CompareSchemas1")->setVisible(false);
    action("CompareData1")->setVisible(false);
    for (const char* name : {"LogFinder1", "TestManager1", "ERDiagram1", "EventMonitor1", "WrapUtility1", "SQLMonitor1"})
        Tools1->addAction(action(name));

    Session1 = menu("Session1", QStringLiteral("&Session"));
    CreateSessionMenu();

    // The DBA scripts go in before the first separator (UFrmConfigScripts::UpdateDBAMenu).
    DBA1 = menu("DBA1", QStringLiteral("&DBA"));
    // This has to stay the first separator of the menu: it marks where the scripts are inserted,
    // so a separator added above it would move them.
    DBA1->addSeparator();
    DBA1->addAction(action("Config1"));
    DBA1->addSeparator();
    DBA1->addAction(action("DDLHistory1"));
    DBA1->addSeparator();
    QAction* awrMonitor = action("PerformanceMonitoringAWR1");
    // Hidden but still placed, so its position before the AWR report is kept.
    awrMonitor->setVisible(false);
    DBA1->addActions({awrMonitor, action("AWRReport1")});
    // Appends its submenu to DBA1, which puts "Alter System" at the end of that menu.
    CreateAlterSystemMenu();

    Windows1 = menu("Windows1", QStringLiteral("&Window"));
    Windows1->addActions({WindowTileVertical1, WindowTileHorizontal1, WindowMinimizeAll1});
    Windows1->addSeparator();
    Windows1->addAction(action("SaveLayout1"));
    Windows1->addSeparator();
    QAction* fullScreen = NewAction(this, "FullScreen1", QStringLiteral("Full Screen"));
    // Adding the action to a menu is also what puts its shortcut to work; being a child of the
    // main window is not enough for Qt to react to the key.
    Windows1->addAction(fullScreen);
    fullScreen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
    connect(fullScreen, &QAction::triggered, this, [this] { vcl::RunHandled(this, [] { UFunc::ChangeAppFullScreenMode(); }); });
    // The list of document windows is rebuilt at each opening, so no code has to keep it in step
    // when windows open, close or change their title.
    connect(Windows1, &QMenu::aboutToShow, this, [this] { UpdateWindowMenu(); });

    Help1 = menu("Help1", QStringLiteral("&Help"));
    Help1->addAction(action("CheckOnlineUpdates1"));
    Help1->addSeparator();
    mGiveUsYourIdeas = Help1->addAction(QStringLiteral("Give Us Your Ideas!"));
    mGiveUsYourIdeas->setObjectName(QStringLiteral("mGiveUsYourIdeas"));
    // The entry is shown only when there is an address to write to, as found when the menus are
    // built.
    mGiveUsYourIdeas->setVisible(!FeedbackAddress.isEmpty());
    connect(mGiveUsYourIdeas, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { mGiveUsYourIdeasClick(); }); });
    NAbout = Help1->addAction(QStringLiteral("About"));
    NAbout->setObjectName(QStringLiteral("NAbout"));
    connect(NAbout, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { NAboutClick(); }); });

    // A popup menu made with NewMenu and not with the helper above, which keeps it off the menu
    // bar.
    PMtbarMain = NewMenu(this, "PMtbarMain", QString());
    QAction* customize = PMtbarMain->addAction(QStringLiteral("Customize"));
    customize->setObjectName(QStringLiteral("NPMtabrMainCustomize"));
    connect(customize, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { NPMtabrMainCustomizeClick(); }); });
}

// Runs each time the File menu is about to open. The states are set from the active window, which
// may be null, then "New" is filled if it is still empty, and the list of recently closed windows
// is loaded.
void TFrmMain::File1Click()
{
    UpdateMainActionsState(ActiveMDIChild());
    CopyNEWMenuItems(New1);
    LoadRecentlyClosedWindowsList();
}

// Fills a menu with what PMtbarMainNew shows. The commands are shared, not cloned, so caption,
// enabled state and click handler stay the same in both places; only the submenus are new objects.
// Of the fourteen names CreateNewMenu lists under "Object Window", two are hidden there, so at
// most twelve reach the copy.
void TFrmMain::CopyNEWMenuItems(QMenu* ANewMenuItem)
{
    // A menu is filled once. Without this test each opening of the File menu would add the
    // submenus again, and an entry made visible later does not reach a menu that is already
    // filled.
    if (!ANewMenuItem->actions().isEmpty()) return;
    for (QAction* item : PMtbarMainNew->actions()) {
        if (!item->isVisible()) continue;
        QMenu* sub = item->menu();
        // No submenu means a plain command, which goes in as it is.
        if (!sub) {
            ANewMenuItem->addAction(item);
            continue;
        }
        QMenu* copy = ANewMenuItem->addMenu(item->icon(), item->text());
        // The copy carries the same object name as its original, so a search by that name from the
        // main window can find either; use PMtbarMainNew to reach the original.
        copy->setObjectName(sub->objectName());
        for (QAction* subItem : sub->actions())
            if (subItem->isVisible()) copy->addAction(subItem);
    }
}

// Removes the window entries of the last opening and adds one for each document window there is
// now. The fixed commands at the top of the menu are left untouched.
void TFrmMain::UpdateWindowMenu()
{
    // The property marks the entries this method made, the separator included. It is the only
    // thing that tells them from the fixed commands, so each entry added below has to set it.
    static const char* const kWindowItem = "kestrinWindowItem";
    // actions() returns a list of its own, so removing entries from the menu does not disturb the
    // loop.
    for (QAction* a : Windows1->actions())
        if (a->property(kWindowItem).toBool()) {
            Windows1->removeAction(a);
            delete a;
        }
    const QList<QMdiSubWindow*> subs = FMdiArea->subWindowList();
    // Leaves before the separator is added, so the menu does not end in a bare line when no window
    // is open.
    if (subs.isEmpty()) return;
    QAction* separator = Windows1->addSeparator();
    separator->setProperty(kWindowItem, true);
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        // The title is put in last, so a "%1" inside it is not taken for a placeholder. The second
        // window, titled "Orders", becomes "&2 Orders" and answers to the key 2; from the tenth on
        // the key is 1 again, as in "&10 Orders".
        const QString caption = QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle());
        QAction* item = Windows1->addAction(caption);
        item->setProperty(kWindowItem, true);
        item->setCheckable(true);
        // The check mark shows the active window as it is when the menu opens.
        item->setChecked(sub == FMdiArea->activeSubWindow());
        // The window can be closed between building the menu and the click. QPointer turns null
        // then, where a plain pointer would dangle.
        const QPointer<QMdiSubWindow> target(sub);
        connect(item, &QAction::triggered, this, [this, target] {
            if (!target) return;
            // Activating alone would leave a minimized window minimized, so it is restored first.
            if (target->isMinimized()) target->showNormal();
            FMdiArea->setActiveSubWindow(target);
        });
    }
}

void TFrmMain::NWindowListClick()
{
    if (!FrmWindowList || !NWindowList) return;
    // A checkable action changes its state before triggered is sent, so isChecked() already tells
    // what the user wants: checked shows the panel, unchecked hides it.
    FrmWindowList->setVisible(NWindowList->isChecked());
}
