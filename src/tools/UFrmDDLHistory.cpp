/*
 * Sets up a record of DDL and system events in an Oracle database and shows what it has gathered.
 * The Options tab turns the chosen level, events and users into a script for one or two triggers,
 * plus the ddl_history table when the owner has none; the Journal tab lists that table for a
 * chosen owner. The script comes from stored templates whose & placeholders GenerateTriggersScript
 * fills in, and it is either shown or run. Handlers that run SQL call ReadySession first, because
 * the window's session connects in the background. Database errors mostly end in UFunc::ShowError,
 * while EAbort is passed on.
 */
#include "tools/UFrmDDLHistory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UPreferenceAppliers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/data/DB.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

// Oracle folds unquoted names to capitals, so these serve as they are in drop statements, while
// lookups in the dictionary views need toUpper. The endings correspond to those
// GenerateTriggersScript puts in for &before_after_name.
const QString TFrmDDLHistory::TriggerBefore = QStringLiteral("trg_ddl_history_before");
const QString TFrmDDLHistory::TriggerAfter = QStringLiteral("trg_ddl_history_after");

namespace {

// RestoreLayout and SaveLayout must use the same section, or a saved layout would not be found
// again.
const QString kSection = QStringLiteral("FrmDDLHistory.PropStorageEhDDLHistory");

// Fetches a template by its name. Its & placeholders are still in the text, and the caller has to
// replace them.
QString Text(const char* name)
{
    return DM->TS->TextsCollection()->GetText(QString::fromLatin1(name));
}

// The SQL-wait cursor until the scope ends.
auto SQLWaitCursor()
{
    // The cursor found here is put back, not a default one, so nested uses unwind properly.
    // Callers must keep the returned guard in a variable, since a discarded one would restore the
    // cursor at once.
    const vcl::TCursor old = vcl::ScreenCursor();
    vcl::SetScreenCursor(vcl::crSQLWait);
    return qScopeGuard([old] { vcl::SetScreenCursor(old); });
}

// Makes an Oracle string literal by doubling the quotes inside: A'B becomes 'A''B'.
QString Quoted(const QString& s)
{
    return u'\'' + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
}

// The comparison is exact and case-sensitive, so the name has to come without quotes and in the
// spelling of the list. Without DM_SPR no name counts as a user.
bool IsUser(const QString& name)
{
    return DM_SPR && DM_SPR->UsersList.contains(name);
}

} // namespace

TFrmDDLHistory::TFrmDDLHistory(QWidget* owner) : TFrmMDIChild(owner, QStringLiteral("DDL History"))
{
    setObjectName(QStringLiteral("FrmDDLHistory"));
    setWindowTitle(QStringLiteral("DDL History"));
    setMinimumSize(590, 430);
    resize(720, 560);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    PCDDLHistory = new QTabWidget(this);
    PCDDLHistory->setObjectName(QStringLiteral("PCDDLHistory"));
    main->addWidget(PCDDLHistory);
    TSOptions = new QWidget;
    TSOptions->setObjectName(QStringLiteral("TSOptions"));
    TSJournal = new QWidget;
    TSJournal->setObjectName(QStringLiteral("TSJournal"));
    PCDDLHistory->addTab(TSOptions, QStringLiteral("Options"));
    PCDDLHistory->addTab(TSJournal, QStringLiteral("Journal"));

    const auto button = [](QWidget* parent, const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    const auto check = [](QWidget* parent, const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    const auto combo = [](QWidget* parent, const char* name) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        // Editable, so that an owner can be typed when the user list is missing; NoInsert keeps
        // typed names from being added to the list.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(200);
        return c;
    };

    // ---- Options
    auto* opt = new QVBoxLayout(TSOptions);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(new QLabel(QStringLiteral("Level:"), TSOptions));
    RBLevelDatabase = new QRadioButton(QStringLiteral("Database"), TSOptions);
    RBLevelDatabase->setObjectName(QStringLiteral("RBLevelDatabase"));
    RBLevelSchema = new QRadioButton(QStringLiteral("Schema"), TSOptions);
    RBLevelSchema->setObjectName(QStringLiteral("RBLevelSchema"));
    RBLevelDatabase->setChecked(true);
    CBLevelSchemaUsersList = combo(TSOptions, "CBLevelSchemaUsersList");
    bShowExistingTriggers = button(TSOptions, "bShowExistingTriggers", QStringLiteral("Show existing triggers"));
    levelRow->addWidget(RBLevelDatabase);
    levelRow->addWidget(RBLevelSchema);
    levelRow->addWidget(CBLevelSchemaUsersList);
    levelRow->addStretch(1);
    levelRow->addWidget(bShowExistingTriggers);
    opt->addLayout(levelRow);

    PanelEvents = new QWidget(TSOptions);
    PanelEvents->setObjectName(QStringLiteral("PanelEvents"));
    auto* events = new QGridLayout(PanelEvents);
    events->addWidget(new QLabel(QStringLiteral("Events:"), PanelEvents), 0, 0);
    CBAlter = check(PanelEvents, "CBAlter", QStringLiteral("Alter"));
    CBCreate = check(PanelEvents, "CBCreate", QStringLiteral("Create"));
    CBDrop = check(PanelEvents, "CBDrop", QStringLiteral("Drop"));
    CBGrant = check(PanelEvents, "CBGrant", QStringLiteral("Grant"));
    CBRevoke = check(PanelEvents, "CBRevoke", QStringLiteral("Revoke"));
    CBLogOn = check(PanelEvents, "CBLogOn", QStringLiteral("LogOn"));
    CBLogOff = check(PanelEvents, "CBLogOff", QStringLiteral("LogOff"));
    CBAnalyze = check(PanelEvents, "CBAnalyze", QStringLiteral("Analyze"));
    CBComment = check(PanelEvents, "CBComment", QStringLiteral("Comment"));
    CBRename = check(PanelEvents, "CBRename", QStringLiteral("Rename"));
    CBTruncate = check(PanelEvents, "CBTruncate", QStringLiteral("Truncate"));
    CBServerError = check(PanelEvents, "CBServerError", QStringLiteral("Server Error"));
    CBStartup = check(PanelEvents, "CBStartup", QStringLiteral("Startup"));
    CBShutdown = check(PanelEvents, "CBShutdown", QStringLiteral("Shutdown"));
    int i = 0;
    // Five boxes go in a row, starting at grid row 1 below the label: index 7 lands in row 1 + 7 /
    // 5 = 2, column 7 % 5 = 2. The 14 boxes fill rows 1 to 3, clear of rows 5 and 6 used below.
    // EventBoxes returns the member pointers, so the boxes must all be created before this loop.
    for (QCheckBox* c : EventBoxes()) {
        events->addWidget(c, 1 + i / 5, i % 5);
        ++i;
    }
    btnAll = button(PanelEvents, "btnAll", QStringLiteral("All"));
    btnNone = button(PanelEvents, "btnNone", QStringLiteral("None"));
    btnInvert = button(PanelEvents, "btnInvert", QStringLiteral("Invert"));
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(btnAll);
    allRow->addWidget(btnNone);
    allRow->addWidget(btnInvert);
    allRow->addStretch(1);
    events->addLayout(allRow, 5, 0, 1, 5);
    auto* ignoreRow = new QHBoxLayout;
    CBIgnoreSystemAndTemporaryOperations =
        check(PanelEvents, "CBIgnoreSystemAndTemporaryOperations", QStringLiteral("Ignore system and temporary operations"));
    CBIgnoreSystemAndTemporaryOperations->setChecked(true);
    bIgnoreSystemAndTemporaryOperations = new QToolButton(PanelEvents);
    bIgnoreSystemAndTemporaryOperations->setObjectName(QStringLiteral("bIgnoreSystemAndTemporaryOperations"));
    bIgnoreSystemAndTemporaryOperations->setText(QStringLiteral("?"));
    ignoreRow->addWidget(CBIgnoreSystemAndTemporaryOperations);
    ignoreRow->addWidget(bIgnoreSystemAndTemporaryOperations);
    ignoreRow->addStretch(1);
    events->addLayout(ignoreRow, 6, 0, 1, 5);
    opt->addWidget(PanelEvents);

    PanelUsersForMonitoring = new QWidget(TSOptions);
    PanelUsersForMonitoring->setObjectName(QStringLiteral("PanelUsersForMonitoring"));
    auto* usersBox = new QVBoxLayout(PanelUsersForMonitoring);
    usersBox->setContentsMargins(0, 0, 0, 0);
    usersBox->addWidget(new QLabel(QStringLiteral("Users for monitoring:"), PanelUsersForMonitoring));
    CheckListBoxUsersForMonitoring = new QListWidget(PanelUsersForMonitoring);
    CheckListBoxUsersForMonitoring->setObjectName(QStringLiteral("CheckListBoxUsersForMonitoring"));
    usersBox->addWidget(CheckListBoxUsersForMonitoring);
    opt->addWidget(PanelUsersForMonitoring, 1);

    PanelSaveHistoryIntoTableOwnedBy = new QWidget(TSOptions);
    PanelSaveHistoryIntoTableOwnedBy->setObjectName(QStringLiteral("PanelSaveHistoryIntoTableOwnedBy"));
    auto* tableOwner = new QHBoxLayout(PanelSaveHistoryIntoTableOwnedBy);
    tableOwner->addWidget(new QLabel(QStringLiteral("Save history into table owned by:"), PanelSaveHistoryIntoTableOwnedBy));
    CBDDLHistoryTableOwner = combo(PanelSaveHistoryIntoTableOwnedBy, "CBDDLHistoryTableOwner");
    tableOwner->addWidget(CBDDLHistoryTableOwner);
    PanelSaveHistoryIntoTableOwnedBy->setVisible(false);
    opt->addWidget(PanelSaveHistoryIntoTableOwnedBy);

    auto* buttons = new QHBoxLayout;
    // The link target is a dummy; the click is taken from linkActivated.
    LabelShowSQL = new QLabel(QStringLiteral("<a href=\"#\">Show SQL</a>"), TSOptions);
    LabelShowSQL->setObjectName(QStringLiteral("LabelShowSQL"));
    // Qt shows a doubled ampersand as one, while a single one would mark a shortcut key.
    bCreateTrigger = button(TSOptions, "bCreateTrigger", QStringLiteral("Create Trigger && ddl_history Table"));
    bDropTrigger = button(TSOptions, "bDropTrigger", QStringLiteral("Drop Trigger"));
    bDropDDLHistoryTable = button(TSOptions, "bDropDDLHistoryTable", QStringLiteral("Drop ddl_history Table"));
    buttons->addWidget(LabelShowSQL);
    buttons->addStretch(1);
    buttons->addWidget(bCreateTrigger);
    buttons->addWidget(bDropTrigger);
    buttons->addWidget(bDropDDLHistoryTable);
    opt->addLayout(buttons);

    // ---- Journal
    auto* jl = new QVBoxLayout(TSJournal);
    auto* jrow = new QHBoxLayout;
    jrow->addWidget(new QLabel(QStringLiteral("Owner ddl_history table"), TSJournal));
    CBDDLJournalOwner = combo(TSJournal, "CBDDLJournalOwner");
    jrow->addWidget(CBDDLJournalOwner);
    bRefresh = new QToolButton(TSJournal);
    bRefresh->setObjectName(QStringLiteral("bRefresh"));
    bRefresh->setText(QStringLiteral("Refresh"));
    bRefresh->setToolTip(QStringLiteral("Refresh"));
    jrow->addWidget(bRefresh);
    jrow->addStretch(1);
    Button1 = button(TSJournal, "Button1", QStringLiteral("Truncate table"));
    jrow->addWidget(Button1);
    jl->addLayout(jrow);

    Q_DDLHistory = new dac::TOraQuery(this);
    Q_DDLHistory->setObjectName(QStringLiteral("Q_DDLHistory"));
    // &owner is a macro that ShowDDLHistory replaces in the text before opening, because Oracle
    // takes no bind variable for a schema name.
    Q_DDLHistory->SetSQL(QStringLiteral("select * from &owner.ddl_history"));
    Q_DDLHistory->SetReadOnly(true);
    Q_DDLHistory->SetAutoCommit(false);
    Q_DDLHistory->Options().RequiredFields = false;
    DS_DDLHistory = new db::TDataSource(this);
    DS_DDLHistory->setObjectName(QStringLiteral("DS_DDLHistory"));
    DS_DDLHistory->SetDataSet(Q_DDLHistory);
    DBGridDDLHistory = new grid::TDBGridEh(TSJournal);
    DBGridDDLHistory->setObjectName(QStringLiteral("DBGridDDLHistory"));
    DBGridDDLHistory->SetDataSource(DS_DDLHistory);
    DBGridDDLHistory->SetReadOnly(true);
    DBGridDDLHistory->SetOptions(DBGridDDLHistory->Options() | grid::dgMultiSelect);
    DBGridDDLHistory->SetOptionsEh(DBGridDDLHistory->OptionsEh() | grid::dghAutoSortMarking | grid::dghMultiSortMarking);
    // Sorting and filtering work on the rows already loaded, without a new query.
    DBGridDDLHistory->SetSortLocal(true);
    DBGridDDLHistory->STFilter().SetLocal(true);
    DBGridDDLHistory->STFilter().SetVisible(true);
    DBGridDDLHistory->Columns().BeginUpdate();
    const auto column = [this](const char* field, const QString& title) {
        grid::TColumnEh* c = DBGridDDLHistory->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(title);
        c->Title().SetTitleButton(true);
        return c;
    };
    column("ID", QStringLiteral("ID"));
    column("OBJECT_TYPE", QStringLiteral("Object type"));
    column("OWNER", QStringLiteral("Owner"));
    column("OBJECT_NAME", QStringLiteral("Object name"));
    column("DDL_TYPE", QStringLiteral("DDL Type"));
    column("DDL_DATE", QStringLiteral("DDL Date"));
    grid::TColumnEh* script = column("DDL_SCRIPT", QStringLiteral("DDL Script"));
    script->SetButtonStyle(grid::cbsEllipsis);
    // Its text is read by the button; the cell would filter a CLOB.
    script->SetSTFilterVisible(false);
    script->OnEditButtonClick = [this](grid::TColumnEh*) { vcl::RunHandled(this, [this] { DDLScriptEditButtonClick(); }); };
    column("USER_NAME", QStringLiteral("User name"));
    column("OSUSER", QStringLiteral("OSUser"));
    column("PROGRAM", QStringLiteral("Program"));
    column("COMP_NAME", QStringLiteral("Computer name"));
    column("COMP_IP", QStringLiteral("Computer IP"));
    DBGridDDLHistory->Columns().EndUpdate();
    jl->addWidget(DBGridDDLHistory, 1);

    // ---- handlers
    const auto on = [this](auto* sender, auto signal, void (TFrmDDLHistory::*handler)()) {
        connect(sender, signal, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    on(RBLevelDatabase, &QRadioButton::clicked, &TFrmDDLHistory::RBLevelDatabaseSchemaClick);
    on(RBLevelSchema, &QRadioButton::clicked, &TFrmDDLHistory::RBLevelDatabaseSchemaClick);
    // These three change check boxes and nothing else, so they are connected without
    // vcl::RunHandled.
    connect(btnAll, &QPushButton::clicked, this, [this] { SetEventsCheckeds(true); });
    connect(btnNone, &QPushButton::clicked, this, [this] { SetEventsCheckeds(false); });
    connect(btnInvert, &QPushButton::clicked, this, [this] { InvertEvents(); });
    on(bIgnoreSystemAndTemporaryOperations, &QToolButton::clicked, &TFrmDDLHistory::bIgnoreSystemAndTemporaryOperationsClick);
    connect(LabelShowSQL, &QLabel::linkActivated, this, [this] { vcl::RunHandled(this, [this] { LabelShowSQLClick(); }); });
    on(bCreateTrigger, &QPushButton::clicked, &TFrmDDLHistory::bCreateTriggerClick);
    on(bDropTrigger, &QPushButton::clicked, &TFrmDDLHistory::bDropTriggerClick);
    on(bDropDDLHistoryTable, &QPushButton::clicked, &TFrmDDLHistory::bDropDDLHistoryTableClick);
    on(bShowExistingTriggers, &QPushButton::clicked, &TFrmDDLHistory::bShowExistingTriggersClick);
    on(bRefresh, &QToolButton::clicked, &TFrmDDLHistory::ShowDDLHistory);
    on(Button1, &QPushButton::clicked, &TFrmDDLHistory::Button1Click);
    // The journal is first queried when its tab is opened. Coming back to the tab keeps the rows
    // as long as the query is active, and Refresh reads them anew. After a failed open the query
    // is not active, so the next visit tries again.
    connect(PCDDLHistory, &QTabWidget::currentChanged, this, [this](int index) {
        if (PCDDLHistory->widget(index) == TSJournal && !Q_DDLHistory->Active())
            vcl::RunHandled(this, [this] { ShowDDLHistory(); });
    });

    // ---- FormCreate
    FormCreate();
    // The journal runs on the window's own session, which may still be connecting at this point.
    // That is why ShowDDLHistory waits in ReadySession before it opens the query.
    Q_DDLHistory->SetSession(OraSession1);
    PCDDLHistory->setCurrentWidget(TSOptions);
    // setChecked does not emit clicked, so the parts that depend on the preset Database level are
    // shown or hidden by a direct call.
    RBLevelDatabaseSchemaClick();
    // The users are read at their first use in this logon.
    if (DM_SPR && DM && DM->OraSessionMain->Connected() && !DM_SPR->QUsers->Active()) {
        try {
            // The list is read through the main session, which was just found connected, whereas
            // the window's own session may not be ready yet.
            DM_SPR->QUsers->SetSession(DM->OraSessionMain);
            DM_SPR->QUsers->Open();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            // Without the list the boxes still take a typed name.
        }
    }
    const QStringList users = DM_SPR ? DM_SPR->UsersList : QStringList();
    const QString me = DM ? DM->User : QString();
    for (QComboBox* c : {CBLevelSchemaUsersList, CBDDLHistoryTableOwner, CBDDLJournalOwner}) {
        c->addItems(users);
        // Filling an empty combo box selects its first entry. The selection is cleared so that no
        // schema looks chosen before the user has picked one.
        c->setCurrentIndex(-1);
    }
    for (const QString& u : users) {
        auto* item = new QListWidgetItem(u, CheckListBoxUsersForMonitoring);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state, so setting Unchecked is
        // what makes the box appear.
        item->setCheckState(Qt::Unchecked);
    }
    // indexOf gives -1 for a user who is not in the list, which leaves the box without a
    // selection.
    CBDDLHistoryTableOwner->setCurrentIndex(users.indexOf(me));
    CBDDLJournalOwner->setCurrentIndex(users.indexOf(me));
    // Comes after the boxes are filled and preset, so that the stored journal owner is not
    // overwritten by the current user.
    RestoreLayout();
    LoadPreferences();
}

TFrmDDLHistory::~TFrmDDLHistory() = default;

// Makes a handler wait until the window's background connect has ended. The local event loop keeps
// the program responsive meanwhile, so the user can change the options or close the window.
// Handlers therefore call this before they read any option.
void TFrmDDLHistory::ReadySession()
{
    UDM::CheckMainSessionConn_Abort();
    // The window's session connects in the background after it opened.
    if (!SessionConnectRunning()) return;
    // The window can be deleted while the loop runs. The pointer is null then, and the EAbort
    // below takes the caller out before it touches a member of the deleted object.
    QPointer<TFrmDDLHistory> self(this);
    QEventLoop loop;
    connect(this, &TFrmMDIChild::SessionConnectEnded, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Asked again after the signals are connected: if the connect had ended before that, its
    // signal would have been missed and the loop would wait for nothing.
    if (SessionConnectRunning()) loop.exec();
    if (!self) throw rtl::EAbort();
}

// The order decides where the boxes stand on the panel, and the list sets what All, None and
// Invert reach. A box added here also needs a place in NeedTriggerAfter or NeedTriggerBefore and
// in the matching word list of GenerateTriggersScript.
QList<QCheckBox*> TFrmDDLHistory::EventBoxes() const
{
    return {CBAlter, CBCreate, CBDrop, CBGrant, CBRevoke, CBLogOn, CBLogOff,
            CBAnalyze, CBComment, CBRename, CBTruncate, CBServerError, CBStartup, CBShutdown};
}

// Must name the same boxes as the list behind afterEvents in GenerateTriggersScript. A box missing
// here could leave its event out of the script; one missing there could give a trigger without any
// event.
bool TFrmDDLHistory::NeedTriggerAfter() const
{
    for (QCheckBox* c : {CBAlter, CBCreate, CBDrop, CBLogOn, CBServerError, CBStartup, CBGrant, CBRevoke, CBAnalyze,
                         CBComment, CBRename, CBTruncate})
        if (c->isChecked()) return true;
    return false;
}

// Oracle accepts LOGOFF and SHUTDOWN in BEFORE triggers only, while events such as LOGON and
// STARTUP need AFTER. That is why one choice of events can need two triggers.
bool TFrmDDLHistory::NeedTriggerBefore() const
{
    return CBLogOff->isChecked() || CBShutdown->isChecked();
}

void TFrmDDLHistory::SetEventsCheckeds(bool Value)
{
    for (QCheckBox* c : EventBoxes()) c->setChecked(Value);
}

void TFrmDDLHistory::InvertEvents()
{
    for (QCheckBox* c : EventBoxes()) c->setChecked(!c->isChecked());
}

// Startup and shutdown concern the database as a whole, so their boxes go at schema level. The
// list of monitored users goes too, as GenerateTriggersScript reads it at database level alone.
void TFrmDDLHistory::RBLevelDatabaseSchemaClick()
{
    const bool database = RBLevelDatabase->isChecked();
    CBLevelSchemaUsersList->setVisible(!database);
    CBStartup->setVisible(database);
    CBShutdown->setVisible(database);
    // The panel's place in the layout is directly below the events.
    PanelUsersForMonitoring->setVisible(database);
}

// Gives the schema that holds the triggers and the table: the logged-on user at database level,
// the chosen one at schema level. The result is meant for SQL text and may carry double quotes;
// GetTriggersOwnerName strips them for lookups by name.
QString TFrmDDLHistory::GetTriggersOwner() const
{
    if (RBLevelDatabase->isChecked()) return UFunc::AnsiUpperCaseForObjNameIgnoreCase(DM->User);
    const QString typed = CBLevelSchemaUsersList->currentText().trimmed();
    // The code counts on ShowError not returning. Otherwise the lines below would go on with a
    // name that was never entered.
    if (typed.isEmpty()) UFunc::ShowError(QStringLiteral("Please choose the schema."));
    const QString owner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(typed);
    if (!IsUser(UFunc::DeleteKavichki(owner)))
        UFunc::ShowError(QStringLiteral("The schema \"%1\" is not a user of the database.").arg(typed));
    return owner;
}

QString TFrmDDLHistory::GetTriggersOwnerName() const
{
    return UFunc::DeleteKavichki(GetTriggersOwner());
}

// A blank box means the logged-on user. Only a name in quotes has to be in the user list, so a
// plain typed name still works when that list could not be read.
QString TFrmDDLHistory::GetJournalOwner() const
{
    const QString typed = CBDDLJournalOwner->currentText().trimmed();
    if (typed.isEmpty()) return UFunc::AnsiUpperCaseForObjNameIgnoreCase(DM->User);
    const QString owner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(typed);
    if (owner.startsWith(u'"') && !IsUser(UFunc::DeleteKavichki(owner)))
        UFunc::ShowError(QStringLiteral("The owner \"%1\" is not a user of the database.").arg(typed));
    return owner;
}

// Builds the text that Show SQL displays and Create runs. Both triggers start from one template
// and differ in timing, events, name ending and exclusions. With Create and LogOff checked for
// schema APP, one gets "before logoff", the other "after create", and both "on APP.schema".
QString TFrmDDLHistory::GenerateTriggersScript()
{
    if (!NeedTriggerBefore() && !NeedTriggerAfter()) UFunc::ShowError(QStringLiteral("Please choose events for trigger."));
    const QString owner = GetTriggersOwner();
    const bool database = RBLevelDatabase->isChecked();
    QString before = Text("Create_trigger_ddl_history");
    QString after = before;

    // Lists the words of the checked boxes as Oracle expects them: Alter and Drop give "alter or
    // drop".
    const auto join = [](const QList<QPair<QCheckBox*, const char*>>& boxes) {
        QStringList words;
        for (const auto& [box, word] : boxes)
            if (box->isChecked()) words << QString::fromLatin1(word);
        return words.join(QLatin1String(" or "));
    };
    const QString afterEvents = join({{CBAlter, "alter"}, {CBCreate, "create"}, {CBDrop, "drop"}, {CBLogOn, "logon"},
                                      {CBServerError, "servererror"}, {CBStartup, "startup"}, {CBGrant, "grant"},
                                      {CBRevoke, "revoke"}, {CBAnalyze, "analyze"}, {CBComment, "comment"},
                                      {CBRename, "rename"}, {CBTruncate, "truncate"}});
    const QString beforeEvents = join({{CBLogOff, "logoff"}, {CBShutdown, "shutdown"}});
    before.replace(QLatin1String("&before_after_ddl"), QStringLiteral("before ") + beforeEvents);
    after.replace(QLatin1String("&before_after_ddl"), QStringLiteral("after ") + afterEvents);
    const QString scope = QStringLiteral("on ") + (database ? QStringLiteral("database") : owner + QStringLiteral(".schema"));
    // With users A and B checked the trigger gets: if ora_dict_obj_owner not in ('A', 'B') then
    // return; end if; so it leaves early for objects of other owners. With nobody checked the
    // placeholder is simply removed and no owner is filtered out.
    QString monitored;
    if (database) {
        QStringList names;
        for (int r = 0; r < CheckListBoxUsersForMonitoring->count(); ++r) {
            const QListWidgetItem* item = CheckListBoxUsersForMonitoring->item(r);
            if (item->checkState() == Qt::Checked) names << Quoted(item->text());
        }
        if (!names.isEmpty())
            monitored = QStringLiteral("if ora_dict_obj_owner not in (") + names.join(QLatin1String(", "))
                        + QStringLiteral(") then return; end if;");
    }
    for (QString* t : {&before, &after}) {
        t->replace(QLatin1String("&on_database_schema"), scope);
        t->replace(QLatin1String("&before_after_name"), t == &before ? QStringLiteral("_before") : QStringLiteral("_after"));
        t->replace(QLatin1String("&trigger_owner"), owner);
        // Swallows errors raised in the trigger body, so that a failure to record does not fail
        // the statement that fired the trigger.
        t->replace(QLatin1String("&exceptions"), QStringLiteral("exception when others then null;"));
        t->replace(QLatin1String("&schemas_for_monitoring"), monitored);
    }
    // The exclusions belong to the after trigger. Here the placeholder still has to be removed,
    // because left in the text it would not be valid PL/SQL.
    before.replace(QLatin1String("&except_actions"), QString());
    after.replace(QLatin1String("&except_actions"),
                  CBIgnoreSystemAndTemporaryOperations->isChecked() ? Text("ddl_history_trigger_except_actions") : QString());

    QString script;
    if (NeedTriggerBefore()) script = before;
    if (NeedTriggerAfter()) {
        // A slash alone on its line ends a PL/SQL block in an Oracle script. Without it the two
        // triggers would be taken for one statement.
        if (!script.isEmpty()) script += QStringLiteral("\r\n/\r\n\r\n");
        script += after;
    }
    // The table goes with the triggers, into their owner's schema.
    QString exists;
    try {
        // The dictionary stores unquoted names in capitals, hence DDL_HISTORY. The owner is bound
        // as a value and therefore goes in without its quotes.
        exists = SelectSQLText(QStringLiteral("select 1 from sys.all_tables where owner = :o and table_name = 'DDL_HISTORY'"),
                               {QStringLiteral("o")}, {UFunc::DeleteKavichki(owner)});
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    // An existing table is left alone, so making the triggers anew keeps the history recorded so
    // far.
    if (exists != QLatin1String("1")) {
        QString table = Text("create_table_ddl_history");
        table.replace(QLatin1String("&owner"), owner);
        table.replace(QLatin1String("&trigger_owner"), owner);
        // The table goes before the triggers, because a trigger that refers to a missing table
        // compiles with errors, and DropInvalidTriggers would then remove it.
        script = table + QStringLiteral("\r\n\r\n") + script;
    }
    return script;
}

void TFrmDDLHistory::LabelShowSQLClick()
{
    // Even showing the script needs the connection, since GenerateTriggersScript asks the database
    // whether the table exists.
    ReadySession();
    QString script = GenerateTriggersScript();
    UFrmSQLTextEditor::ShowSQLTextEditor(script, true, steUnknown, nullptr, QString());
}

void TFrmDDLHistory::bIgnoreSystemAndTemporaryOperationsClick()
{
    QString text = Text("ddl_history_trigger_except_actions");
    UFrmSQLTextEditor::ShowSQLTextEditor(text, true, steUnknown, nullptr, QString());
}

// Returns those of the two triggers that the owner has, in capitals as the dictionary holds them,
// or an empty list. OwnerName must be the bare name, because it is compared as a value. The
// parameter names and the values are matched by position, so both lists have to keep the same
// order.
QStringList TFrmDDLHistory::ExistingTriggers(const QString& OwnerName)
{
    const QString text = SelectSQLTextFull(
        QStringLiteral("select trigger_name from sys.all_triggers where owner = :o and trigger_name in (:b, :a) order by trigger_name"),
        {QStringLiteral("o"), QStringLiteral("b"), QStringLiteral("a")},
        {OwnerName, TriggerBefore.toUpper(), TriggerAfter.toUpper()}, QStringLiteral("\n"));
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// Oracle creates a trigger even when its body does not compile, and such a trigger makes the
// statements that fire it fail. This removes the ones left in that state and returns a report with
// their compile errors. The report is empty when there were none, which the caller takes as
// success. Owner goes into the SQL text, OwnerName into the comparisons.
QString TFrmDDLHistory::DropInvalidTriggers(const QString& Owner, const QString& OwnerName)
{
    const QString invalid = SelectSQLTextFull(
        QStringLiteral("select object_name from sys.all_objects where owner = :o and object_type = 'TRIGGER'"
                       " and object_name in (:b, :a) and status <> 'VALID' order by object_name"),
        {QStringLiteral("o"), QStringLiteral("b"), QStringLiteral("a")},
        {OwnerName, TriggerBefore.toUpper(), TriggerAfter.toUpper()}, QStringLiteral("\n"));
    QString report;
    for (const QString& name : invalid.split(u'\n', Qt::SkipEmptyParts)) {
        // Read before the drop, because the entries in all_errors disappear together with the
        // trigger.
        const QString errors = SelectSQLTextFull(
            QStringLiteral("select 'Line ' || line || ', column ' || position || ': ' || text from sys.all_errors"
                           " where owner = :o and name = :n and type = 'TRIGGER' order by sequence"),
            {QStringLiteral("o"), QStringLiteral("n")}, {OwnerName, name}, QStringLiteral("\n"));
        ExecuteSQLCommand(QStringLiteral("drop trigger ") + Owner + u'.' + UFunc::AnsiUpperCaseForObjNameIgnoreCase(name));
        report += QStringLiteral("%1.%2 was dropped: it compiled with errors and would make every statement it fires on fail.\n%3\n")
                      .arg(OwnerName, name, errors);
    }
    return report.trimmed();
}

// Replaces the triggers in a fixed order: build the script, drop the old pair, run the script,
// then remove whatever did not compile. Oracle commits each DDL statement by itself, so an error
// half way does not bring the dropped triggers back.
void TFrmDDLHistory::bCreateTriggerClick()
{
    ReadySession();
    QString script;
    QString owner, ownerName;
    {
        const auto cursor = SQLWaitCursor();
        // Lets pending repaints through before the database calls below block the window.
        QCoreApplication::processEvents();
        // Built before anything is dropped, so that a missing event or an unknown schema stops the
        // work while the old triggers are still in place.
        script = GenerateTriggersScript();
        owner = GetTriggersOwner();
        ownerName = UFunc::DeleteKavichki(owner);
        // Both names are dropped, whatever is chosen now. If LogOff was checked last time and is
        // not any more, the old before trigger would otherwise go on firing next to the new after
        // trigger.
        for (const QString& t : {TriggerBefore, TriggerAfter}) {
            try {
                ExecuteSQLCommand(QStringLiteral("drop trigger ") + owner + u'.' + t);
            } catch (const rtl::EAbort&) {
                // EAbort has to be caught ahead of the general handler, which would take it for a
                // missing trigger and carry on. The other handlers rethrow it so that it is not
                // reported as a database error.
                throw;
            } catch (const rtl::Exception&) {
                // Not there yet: nothing to replace.
            }
        }
        OraScriptMDIChild->SetSession(OraSession1);
        OraScriptMDIChild->SetSQL(script);
        try {
            OraScriptMDIChild->Execute();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            UFunc::ShowError(e.Message());
        }
        // Compile errors need not make Execute fail, so the dictionary is asked for the state of
        // the new triggers.
        const QString dropped = DropInvalidTriggers(owner, ownerName);
        if (!dropped.isEmpty()) UFunc::ShowError(dropped);
    }
    // Outside the block above, so the wait cursor is already gone when the message appears.
    UFunc::ShowInfoMsg(NeedTriggerBefore() && NeedTriggerAfter() ? QStringLiteral("Triggers created")
                                                                  : QStringLiteral("Trigger created"));
}

// Looks up which of the two triggers exist and drops those alone, which lets the closing message
// tell none, one and two apart.
void TFrmDDLHistory::bDropTriggerClick()
{
    ReadySession();
    if (!UFunc::UserQ(QStringLiteral("Drop triggers %1 and %2?").arg(TriggerBefore, TriggerAfter))) return;
    const QString owner = GetTriggersOwner();
    QStringList found;
    {
        const auto cursor = SQLWaitCursor();
        QCoreApplication::processEvents();
        try {
            found = ExistingTriggers(UFunc::DeleteKavichki(owner));
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception& e) {
            UFunc::ShowError(e.Message());
        }
        // The names come from the dictionary without quotes, so they are put into SQL form again
        // before they go into the statement.
        for (const QString& name : std::as_const(found))
            UDM::ExecuteSQLCommandDM_Safe(QStringLiteral("drop trigger ") + owner + u'.' + UFunc::AnsiUpperCaseForObjNameIgnoreCase(name));
    }
    if (found.isEmpty()) UFunc::ShowInfoMsg(QStringLiteral("Triggers not found"));
    else UFunc::ShowInfoMsg(found.size() == 1 ? QStringLiteral("Trigger dropped") : QStringLiteral("Triggers dropped"));
}

// Removes the triggers, the table and the sequence, in that order. The first error ends the run
// and earlier drops stay done, so with the triggers gone first a failure later on leaves no
// trigger writing to a table that is not there.
void TFrmDDLHistory::bDropDDLHistoryTableClick()
{
    ReadySession();
    const QString owner = GetTriggersOwner();
    if (!UFunc::UserQ(QStringLiteral("Drop table %1.ddl_history?\nThe triggers %2 and %3 of %1 are dropped first: "
                                     "they would fail every statement they fire on without their table.")
                          .arg(owner, TriggerBefore, TriggerAfter)))
        return;
    const auto cursor = SQLWaitCursor();
    try {
        for (const QString& name : ExistingTriggers(UFunc::DeleteKavichki(owner)))
            ExecuteSQLCommand(QStringLiteral("drop trigger ") + owner + u'.' + UFunc::AnsiUpperCaseForObjNameIgnoreCase(name));
        ExecuteSQLCommand(QStringLiteral("drop table ") + owner + QStringLiteral(".ddl_history"));
        ExecuteSQLCommand(QStringLiteral("drop sequence ") + owner + QStringLiteral(".seq_ddl_history"));
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
}

// Puts the source of the triggers that exist into one script. Each text is closed by a slash line,
// so the two stay separate statements when the script is run.
void TFrmDDLHistory::bShowExistingTriggersClick()
{
    ReadySession();
    const QString ownerName = GetTriggersOwnerName();
    QString text;
    for (const QString& name : {TriggerBefore, TriggerAfter}) {
        QString one;
        try {
            // The name goes in as the dictionary holds it, in capitals, and the owner without
            // quotes.
            one = GetObjectScriptText(QStringLiteral("TRIGGER"), ownerName, name.toUpper(), QString());
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            // A trigger that cannot be read is shown as missing.
        }
        if (one.isEmpty()) continue;
        text += one + QStringLiteral("\r\n/\r\n\r\n");
    }
    if (text.isEmpty()) {
        UFunc::ShowInfoMsg(QStringLiteral("Triggers not found"));
        return;
    }
    UFrmSQLTextEditor::ShowSQLTextEditor(text, true, steUnknown, nullptr, QString());
}

// Reads the journal for the chosen owner; Refresh, the first visit to the tab and a truncate all
// come here.
void TFrmDDLHistory::ShowDDLHistory()
{
    ReadySession();
    const QString owner = GetJournalOwner();
    const auto cursor = SQLWaitCursor();
    // Closed before the macro changes, and so that a failed open does not leave another owner's
    // rows in the grid.
    Q_DDLHistory->Close();
    TDBGridEhHelper::StartLoadingEx(DBGridDDLHistory, QStringLiteral("Loading..."));
    // The guard ends the loading display on every way out, including the errors raised below.
    const auto end = qScopeGuard([this] { TDBGridEhHelper::EndLoadingEx(DBGridDDLHistory); });
    QCoreApplication::processEvents();
    // The value becomes part of the SQL text, which is why GetJournalOwner returns the name in SQL
    // form, with quotes where it has them.
    Q_DDLHistory->MacroByName(QStringLiteral("owner"))->SetValue(owner);
    try {
        Q_DDLHistory->Open();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        // The final statement is added so that the user can see which owner's table was asked for.
        UFunc::ShowError(e.Message() + u'\n' + Q_DDLHistory->FinalSQL());
    }
    TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridDDLHistory, 450);
}

void TFrmDDLHistory::Button1Click()
{
    ReadySession();
    const QString owner = GetJournalOwner();
    const QString table = owner + QStringLiteral(".ddl_history");
    // Asked twice, because Oracle cannot roll back a truncate and the recorded history would be
    // gone.
    if (!UFunc::UserQ(QStringLiteral("Truncate table %1?").arg(table))) return;
    if (!UFunc::UserQ(QStringLiteral("Do you really want to truncate the table %1?").arg(table))) return;
    try {
        ExecuteSQLCommand(QStringLiteral("truncate table ") + table);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(e.Message());
    }
    // Reads the table again, so that the grid stops showing the rows just removed.
    ShowDDLHistory();
    UFunc::ShowInfoMsg(QStringLiteral("Table truncated"));
}

void TFrmDDLHistory::DDLScriptEditButtonClick()
{
    // The button can be clicked while the query is closed or has no rows. The field is looked up
    // as well, because select * does not fix the columns and the table may lack this one.
    if (!Q_DDLHistory->Active() || Q_DDLHistory->IsEmpty()) return;
    db::TField* f = Q_DDLHistory->FindField(QStringLiteral("DDL_SCRIPT"));
    if (!f) return;
    // The editor gets a local copy, and nothing is written back to the journal.
    QString text = f->AsString();
    UFrmSQLTextEditor::ShowSQLTextEditor(text, true, steUnknown, nullptr, QString());
}

void TFrmDDLHistory::LoadPreferences()
{
    TFrmMDIChild::LoadPreferences();
    UPreferences::LoadGridPreferences(DBGridDDLHistory);
}

void TFrmDDLHistory::RestoreLayout()
{
    TMainWindow* main = UMainWindow::Get();
    // Without a main window or a file name there is nowhere to read from, and the window keeps the
    // layout made by the constructor.
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    try {
        const rtl::TIniFile ini(main->IniPropStorageEh.IniFileName);
        DBGridDDLHistory->RestoreColumnsLayoutIni(ini, kSection);
        // The owner chosen last time wins over the current user.
        const QString owner = ini.ReadString(kSection, QStringLiteral("CBDDLJournalOwner.Text"), QString());
        if (!owner.isEmpty()) CBDDLJournalOwner->setCurrentText(owner);
    } catch (const rtl::Exception&) {
        // An unreadable layout file leaves the window as made.
    }
}

void TFrmDDLHistory::SaveLayout()
{
    TMainWindow* main = UMainWindow::Get();
    if (!main || main->IniPropStorageEh.IniFileName.isEmpty()) return;
    try {
        // Another running copy's saves to the same file stay.
        const rtl::TIniFile read(main->IniPropStorageEh.IniFileName);
        // ini takes the new values while read stays as it was loaded, so SaveIniChanges can
        // compare the two and find what this window changed.
        rtl::TIniFile ini = read;
        DBGridDDLHistory->SaveColumnsLayoutIni(ini, kSection);
        ini.WriteString(kSection, QStringLiteral("CBDDLJournalOwner.Text"), CBDDLJournalOwner->currentText());
        rtl::SaveIniChanges(read, ini);
    } catch (const rtl::Exception&) {
        // A layout that cannot be written leaves the next window with the window as made.
    }
}

// The layout is saved first, while the grid and the owner box it is read from are sure to exist.
void TFrmDDLHistory::FormClose()
{
    SaveLayout();
    TFrmMDIChild::FormClose();
}

namespace UFrmDDLHistory {

// The window gets the main form as its owner. The returned pointer is good only while the window
// is open, as the user may close it at any time.
TFrmDDLHistory* NewDDLHistoryWindow()
{
    auto* w = new TFrmDDLHistory(UMainWindow::Form());
    w->show();
    return w;
}

} // namespace UFrmDDLHistory
