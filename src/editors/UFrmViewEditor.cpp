/*
 * Edits an Oracle view: its query, column comments, privileges and triggers, and shows its
 * constraints and data. LoadData reads the dictionary on a worker into a shared structure and then
 * fills memory tables on the window's thread; the tables whose names end in 1 keep the state as
 * loaded. For a new view GenerateSQL writes a full CREATE script; for an existing one
 * IsChangedForm compares the form with the loaded state and appends the differing statements to
 * SMSQLWin. FViewScriptOld must be taken at the end of a load, because it decides whether the view
 * is re-created.
 */
#include "editors/UColumnPicker.h"
#include "editors/UFrmViewEditor.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "editors/UTableParts.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"

using UEditorControls::TOwnerComboBox;

namespace UFrmViewEditor {

namespace {
const QString kSection = QStringLiteral("ViewEditor");
const QString kKey = QStringLiteral("ViewEditor_CBAddFieldsListIntoViewScript");
} // namespace

// The preferences file is opened anew at each call, so a load sees what another view editor wrote
// meanwhile. A missing value reads as false.
bool ReadAddFieldsListIntoViewScript()
{
    const rtl::TIniFile ini(UPreferences::FileName());
    return ini.ReadBool(kSection, kKey, false);
}

// Two copies of the file are kept, one as it was read and one with the new value. SaveIniChanges
// gets both, so it can tell this call's change from the values that were there before.
void WriteAddFieldsListIntoViewScript(bool value)
{
    const rtl::TIniFile read(UPreferences::FileName());
    rtl::TIniFile ini = read;
    ini.WriteBool(kSection, kKey, value);
    rtl::SaveIniChanges(read, ini);
}

} // namespace UFrmViewEditor

namespace {

// Each name serves twice: as the field of the privilege tables and, in lower case, as the word in
// GRANT and REVOKE. The order here is the order of the words in a generated grant. The grid makes
// no column for Index, but the scripts do cover it.
const char* const kPrivileges[] = {"Select", "Insert", "Update", "Delete", "References", "Alter", "Index"};
// Names are 128 wide (Oracle 12.2 on).
const std::pair<const char*, int> kKeyFields[] = {
    {"OWNER", 128},      {"CONSTRAINT_NAME", 128}, {"CONSTRAINT_TYPE", 1}, {"COLUMNS", 4000},    {"R_TABLE", 300},
    {"RefColumns", 4000}, {"R_OWNER", 128},        {"R_CONSTRAINT_NAME", 128}, {"DELETE_RULE", 9}, {"STATUS", 8},
    {"DEFERRABLE", 14},  {"DEFERRED", 9},          {"GENERATED", 14},      {"LAST_CHANGE", 30},  {"RELY", 30}};
const std::pair<const char*, int> kErrFields[] = {{"ATTRIBUTE", 9}, {"LINE", 10}, {"POSITION", 10}, {"TEXT", 4000}};

// Makes a memory table whose fields are strings, numbers such as LINE included.
// CloseAndCreateDataSet then opens it empty, so that a grid can be bound and a script can walk it
// before anything is loaded. The QObject owner given frees it.
template <size_t N>
db::TMemTableEh* MakeTable(QObject* owner, const char* name, const std::pair<const char*, int> (&fields)[N])
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    for (const auto& [f, size] : fields) t->CreateField(QLatin1String(f), db::ftString, size);
    TMemTableEhHelper::CloseAndCreateDataSet(t);
    return t;
}

// Reads the current row, so the caller has to place the table first. The script methods below do
// so with First and Next, or with SetRecNo.
QString F(db::TDataSet* t, const char* field)
{
    return t->FieldByName(QLatin1String(field))->AsString();
}

void SetF(db::TDataSet* t, const char* field, const QString& v)
{
    t->FieldByName(QLatin1String(field))->SetAsString(v);
}

// Makes an SQL string literal by doubling the quotes inside: O'Brien becomes 'O''Brien', and an
// empty text becomes ''. Comments typed by the user and names set into the text of a statement go
// through here; without the doubling a quote would end the literal early.
QString Literal(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Cuts white space at the end and leaves the start alone, so the indentation of a statement
// survives. A text of nothing but white space becomes empty, which is how IsChangedForm recognises
// an empty script.
QString RightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// The key under which loaded rows and the form's rows are matched. Both sides of a comparison have
// to pass through it, since it ignores case: Scott and SCOTT give the same key.
QString NameKey(const QString& Name)
{
    return Name.toUpper();
}

// The terminator that ends a generated statement. It comes from the preferences at each call, so a
// changed setting shows in the next script.
QString Term()
{
    return UPreferences::EndDDLChar();
}

// Builds a grid over a memory table with just the columns listed; fields that are not listed stay
// in the table and can still be read by the scripts. The data source and the grid belong to the
// parent widget and go with it.
grid::TDBGridEh* MakeGrid(QWidget* parent, const char* name, db::TMemTableEh* table,
                          std::initializer_list<std::tuple<const char*, const char*, int>> columns)
{
    auto* ds = new db::TDataSource(parent);
    ds->SetDataSet(table);
    auto* g = new grid::TDBGridEh(parent);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(ds);
    g->SetOptions(g->Options() | grid::dgMultiSelect);
    for (const auto& [field, caption, width] : columns) {
        grid::TColumnEh* c = g->Columns().Add();
        c->SetFieldName(QLatin1String(field));
        c->Title().SetCaption(QString::fromUtf8(caption));
        c->SetWidth(width);
    }
    return g;
}

// The page's grid with its tool bar on the right.
void PlaceWithToolBar(QWidget* page, QWidget* grid, QToolBar* bar)
{
    auto* l = new QHBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(grid, 1);
    if (bar) {
        bar->setOrientation(Qt::Vertical);
        l->addWidget(bar);
    }
}

using UColumnPicker::RunOnWorker;

// How many (owner, constraint) pairs LoadData puts into one statement's IN list. 2,300 pairs make
// three statements, of 1,000, 1,000 and 300.
constexpr int kPairsPerStatement = 1000;

} // namespace

// Builds the form in one pass: header, pages, memory tables, grids, then the connections. The
// tables have to exist before the grids bound to them, and the form has to be handed over with
// SetUIObjectControl before FormCreate, which binds and connects the finished window.
TFrmViewEditor::TFrmViewEditor(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Edit view") : ACaption)
{
    setObjectName(QStringLiteral("FrmViewEditor"));
    resize(760, 560);
    PanelView = new QWidget(this);
    PanelView->setObjectName(QStringLiteral("PanelView"));
    auto* main = new QVBoxLayout(PanelView);
    PanelHeader = new QWidget(PanelView);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    auto* header = new QGridLayout(PanelHeader);
    CBOwner = new TOwnerComboBox(PanelHeader);
    CBOwner->setObjectName(QStringLiteral("CBOwner"));
    EViewName = new QLineEdit(PanelHeader);
    EViewName->setObjectName(QStringLiteral("EViewName"));
    EViewName->setMaxLength(128);
    PM_TableName = new QMenu(this);
    PM_TableName->setObjectName(QStringLiteral("PM_TableName"));
    const auto item = [this](const char* name, const QString& caption) {
        QAction* a = PM_TableName->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    tnQuery1 = item("tnQuery1", QStringLiteral("Query Data"));
    tnRename1 = item("tnRename1", QStringLiteral("Rename"));
    tnCreateSynonym1 = item("tnCreateSynonym1", QStringLiteral("Create synonym"));
    PM_TableName->addSeparator();
    tnDrop1 = item("tnDrop1", QStringLiteral("Drop"));
    auto* nameButton = new QPushButton(QStringLiteral("..."), PanelHeader);
    nameButton->setObjectName(QStringLiteral("bViewName"));
    nameButton->setFixedWidth(28);
    nameButton->setMenu(PM_TableName);
    EViewComment = new QLineEdit(PanelHeader);
    EViewComment->setObjectName(QStringLiteral("EViewComment"));
    UEditorControls::AddRow(header, 0, 0, QStringLiteral("Owner:"), CBOwner);
    UEditorControls::AddRow(header, 1, 0, QStringLiteral("View name:"), EViewName);
    header->addWidget(nameButton, 1, 2);
    UEditorControls::AddRow(header, 2, 0, QStringLiteral("Comment"), EViewComment);
    header->setColumnStretch(1, 1);
    main->addWidget(PanelHeader);

    PCEditView = new vcl::TPageControl(PanelView);
    PCEditView->setObjectName(QStringLiteral("PCEditView"));
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCEditView);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCEditView);
        return p;
    };
    TSQuery = page("TSQuery", QStringLiteral("Query"));
    TSColumns = page("TSColumns", QStringLiteral("Columns"));
    TSKeys = page("TSKeys", QStringLiteral("Keys"));
    TSPrivileges = page("TSPrivileges", QStringLiteral("Privileges"));
    TSTriggers = page("TSTriggers", QStringLiteral("Triggers"));
    TSData = page("TSData", QStringLiteral("Data"));
    main->addWidget(PCEditView, 1);

    // Query page: the two boxes, the header and the query.
    auto* queryLayout = new QVBoxLayout(TSQuery);
    queryLayout->setContentsMargins(0, 0, 0, 0);
    PanelViewHead = new QWidget(TSQuery);
    PanelViewHead->setObjectName(QStringLiteral("PanelViewHead"));
    auto* heads = new QHBoxLayout(PanelViewHead);
    CBAddFieldsListIntoViewScript = new QCheckBox(QStringLiteral(" Add fields list into View script"), PanelViewHead);
    CBAddFieldsListIntoViewScript->setObjectName(QStringLiteral("CBAddFieldsListIntoViewScript"));
    CBForce = new QCheckBox(QStringLiteral(" Force"), PanelViewHead);
    CBForce->setObjectName(QStringLiteral("CBForce"));
    heads->addWidget(CBAddFieldsListIntoViewScript);
    heads->addWidget(CBForce);
    heads->addStretch(1);
    queryLayout->addWidget(PanelViewHead);
    auto* split = new QSplitter(Qt::Vertical, TSQuery);
    SMQueryHead = new editor::TSyntaxMemo(split);
    SMQueryHead->setObjectName(QStringLiteral("SMQueryHead"));
    SMQuery = new editor::TSyntaxMemo(split);
    SMQuery->setObjectName(QStringLiteral("SMQuery"));
    SMQuery->setMinimumHeight(50);
    split->addWidget(SMQueryHead);
    split->addWidget(SMQuery);
    split->setStretchFactor(1, 1);
    queryLayout->addWidget(split, 1);

    // Three of the tables come in pairs. The grid edits the first, and the one ending in 1 gets a
    // copy at load and is compared with it when the script is made. Keys have no second table
    // because they cannot be edited.
    MT_Columns = UTableParts::MakeColumnsTable(this, "MT_Columns");
    MT_Columns1 = UTableParts::MakeColumnsTable(this, "MT_Columns1");
    MT_Keys = MakeTable(this, "MT_Keys", kKeyFields);
    MT_Privileges = UTableParts::MakePrivilegesTable(this, "MT_Privileges");
    MT_Privileges1 = UTableParts::MakePrivilegesTable(this, "MT_Privileges1");
    MT_Triggers = UTableParts::MakeTriggersTable(this, "MT_Triggers");
    MT_Triggers1 = UTableParts::MakeTriggersTable(this, "MT_Triggers1");
    MT_Err = MakeTable(this, "MT_Err", kErrFields);

    DBGridColumns = MakeGrid(TSColumns, "DBGridColumns", MT_Columns,
                             {{"COLUMN_NAME", "Name", 150}, {"Type", "Type", 120}, {"NULLABLE", "Nullable", 60}, {"COMMENTS", "Comments", 250}});
    // This leaves COMMENTS as the one column open for typing, which matches the script side:
    // Columns_Add_Modify_Comments writes comments and nothing else about a column.
    for (const char* f : {"COLUMN_NAME", "Type", "NULLABLE"}) DBGridColumns->FindFieldColumn(QLatin1String(f))->SetReadOnly(true);
    grid::TColumnEh* nullable = DBGridColumns->FindFieldColumn(QStringLiteral("NULLABLE"));
    nullable->SetCheckboxes(true);
    nullable->SetCheckboxKeys(QStringLiteral("Y"), QStringLiteral("N"));
    PlaceWithToolBar(TSColumns, DBGridColumns, nullptr);

    DBGridKeys = MakeGrid(TSKeys, "DBGridKeys", MT_Keys,
                          {{"CONSTRAINT_NAME", "Name", 150}, {"CONSTRAINT_TYPE", "Type", 70}, {"COLUMNS", "Columns", 150},
                           {"STATUS", "Enabled", 60}, {"RELY", "RELY", 60}, {"R_TABLE", "Referencing table", 150},
                           {"RefColumns", "Referencing columns", 150}, {"DELETE_RULE", "On delete", 80}, {"DEFERRABLE", "DEFERRABLE", 90},
                           {"DEFERRED", "DEFERRED", 80}, {"GENERATED", "GENERATED", 90}, {"LAST_CHANGE", "Last change", 120}});
    // The lookup list changes what the cell shows, not what the table holds: the field keeps P, R
    // or U, and CreateViewScript compares with those letters.
    DBGridKeys->FindFieldColumn(QStringLiteral("CONSTRAINT_TYPE"))
        ->SetLookupList({QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("U")},
                        {QStringLiteral("Primary"), QStringLiteral("Foreign"), QStringLiteral("Unique")});
    DBGridKeys->FindFieldColumn(QStringLiteral("DELETE_RULE"))
        ->SetLookupList({QStringLiteral("NO ACTION"), QStringLiteral("CASCADE"), QStringLiteral("SET NULL")},
                        {QStringLiteral("No action"), QStringLiteral("Cascade"), QStringLiteral("Set null")});
    grid::TColumnEh* enabled = DBGridKeys->FindFieldColumn(QStringLiteral("STATUS"));
    enabled->SetCheckboxes(true);
    enabled->SetCheckboxKeys(QStringLiteral("ENABLED"), QStringLiteral("DISABLED"));
    // Hidden from the grid, but the fields are still needed: CreateViewScript reads R_TABLE,
    // RefColumns and DELETE_RULE from the table to write a foreign key.
    for (const char* f : {"R_TABLE", "RefColumns", "DELETE_RULE", "DEFERRABLE", "DEFERRED", "GENERATED", "LAST_CHANGE"})
        DBGridKeys->FindFieldColumn(QLatin1String(f))->SetVisible(false);
    // A view's constraints have no ALTER here: shown only.
    DBGridKeys->SetReadOnly(true);
    PlaceWithToolBar(TSKeys, DBGridKeys, nullptr);

    DBGridPrivileges = MakeGrid(TSPrivileges, "DBGridPrivileges", MT_Privileges, {{"GRANTEE", "Grantee", 150}});
    for (const char* p : kPrivileges) {
        if (qstrcmp(p, "Index") == 0) continue;
        grid::TColumnEh* c = DBGridPrivileges->Columns().Add();
        c->SetFieldName(QLatin1String(p));
        c->Title().SetCaption(QLatin1String(p));
        c->SetWidth(80);
        // The three values the privilege scripts work with: empty is not granted, YES is granted,
        // GRANTABLE is granted with the grant option. Add_Modify_Drop_Privileges and
        // CreateViewScript compare with these exact strings, so a new spelling here has to be made
        // there too.
        c->SetLookupList({QString(), QStringLiteral("YES"), QStringLiteral("GRANTABLE")},
                         {QString(), QStringLiteral("Yes"), QStringLiteral("Grantable")});
    }
    tBarPrivileges = new QToolBar(TSPrivileges);
    tBarPrivileges->setObjectName(QStringLiteral("tBarPrivileges"));
    tbEditTableAddPrivilege = tBarPrivileges->addAction(QStringLiteral("Add Privilege"));
    tbEditTableAddPrivilege->setObjectName(QStringLiteral("tbEditTableAddPrivilege"));
    tbEditTableDelPrivilege = tBarPrivileges->addAction(QStringLiteral("Drop Privilege"));
    tbEditTableDelPrivilege->setObjectName(QStringLiteral("tbEditTableDelPrivilege"));
    PlaceWithToolBar(TSPrivileges, DBGridPrivileges, tBarPrivileges);

    DBGridTriggers = MakeGrid(TSTriggers, "DBGridTriggers", MT_Triggers,
                              {{"OWNER", "Owner", 100}, {"TRIGGER_NAME", "Name", 150}, {"STATUS", "Enabled", 60},
                               {"TRIGGER_TYPE", "Type", 120}, {"TRIGGERING_EVENT", "Event", 150}});
    // STATUS stays editable as a check box that stores ENABLED or DISABLED. ModifyTriggers derives
    // the ALTER TRIGGER word from that stored text.
    for (const char* f : {"OWNER", "TRIGGER_NAME", "TRIGGER_TYPE", "TRIGGERING_EVENT"})
        DBGridTriggers->FindFieldColumn(QLatin1String(f))->SetReadOnly(true);
    grid::TColumnEh* status = DBGridTriggers->FindFieldColumn(QStringLiteral("STATUS"));
    status->SetCheckboxes(true);
    status->SetCheckboxKeys(QStringLiteral("ENABLED"), QStringLiteral("DISABLED"));
    DBGridTriggers->DataGrouping().AddGroupLevel(QStringLiteral("TRIGGER_TYPE"));
    DBGridTriggers->DataGrouping().SetActive(true);
    tbTriggers = new QToolBar(TSTriggers);
    tbTriggers->setObjectName(QStringLiteral("tbTriggers"));
    tbEditTableAddTrigger = tbTriggers->addAction(QStringLiteral("Add Trigger"));
    tbEditTableAddTrigger->setObjectName(QStringLiteral("tbEditTableAddTrigger"));
    tbEditTableDelTrigger = tbTriggers->addAction(QStringLiteral("Drop Trigger"));
    tbEditTableDelTrigger->setObjectName(QStringLiteral("tbEditTableDelTrigger"));
    tbEditTableOpenTrigger = tbTriggers->addAction(QStringLiteral("Open Trigger"));
    tbEditTableOpenTrigger->setObjectName(QStringLiteral("tbEditTableOpenTrigger"));
    PlaceWithToolBar(TSTriggers, DBGridTriggers, tbTriggers);

    // Lies below the page control and not on a page, so compile errors stay in sight when the user
    // changes pages. ShowError1 decides when it is visible.
    DBGridErr1 = MakeGrid(PanelView, "DBGridErr1", MT_Err,
                          {{"ATTRIBUTE", "Attribute", 70}, {"LINE", "Line", 50}, {"POSITION", "Position", 60}, {"TEXT", "Text", 400}});
    DBGridErr1->SetReadOnly(true);
    DBGridErr1->setVisible(false);
    DBGridErr1->setMaximumHeight(120);
    main->addWidget(DBGridErr1);

    // textChanged also fires when code sets the text. A rename relies on this to rewrite the
    // header, while LoadData blocks the signal because the columns and the type text are not
    // loaded yet at that point.
    connect(EViewName, &QLineEdit::textChanged, this, [this] { LoadViewHead(); });
    connect(CBForce, &QCheckBox::clicked, this, [this] { LoadViewHead(); });
    connect(CBAddFieldsListIntoViewScript, &QCheckBox::clicked, this, [this] { CBAddFieldsListIntoViewScriptClick(); });
    connect(tnQuery1, &QAction::triggered, this, [this] { tnQuery1Click(); });
    connect(tnRename1, &QAction::triggered, this, [this] { tnRename1Click(); });
    connect(tnCreateSynonym1, &QAction::triggered, this, [this] { tnCreateSynonym1Click(); });
    connect(tnDrop1, &QAction::triggered, this, [this] { tnDrop1Click(); });
    connect(tbEditTableAddPrivilege, &QAction::triggered, this, [this] { tbEditTableAddPrivilegeClick(); });
    connect(tbEditTableDelPrivilege, &QAction::triggered, this, [this] { tbEditTableDelPrivilegeClick(); });
    connect(tbEditTableAddTrigger, &QAction::triggered, this, [this] { tbEditTableAddTriggerClick(); });
    connect(tbEditTableDelTrigger, &QAction::triggered, this, [this] { tbEditTableDelTriggerClick(); });
    connect(tbEditTableOpenTrigger, &QAction::triggered, this, [this] { tbEditTableOpenTriggerClick(); });
    PCEditView->OnChange = [this](QObject*) { PCEditViewChange(); };
    PCEditView->SetActivePage(TSQuery);
    SetUIObjectControl(PanelView);
    FormCreate();
    InitSynMemoEvents(SMQueryHead, true);
    InitSynMemoEvents(SMQuery, true);
    UPreferences::LoadSynMemoPreferences(SMQuery);
    UDM::SetMainSessionForAllDS(this);
}

TFrmViewEditor::~TFrmViewEditor() = default;

void TFrmViewEditor::Register()
{
    UObjectEditors::RegisterEditorClass(igView, [](QWidget* owner, const QString& caption) { return new TFrmViewEditor(owner, caption); });
}

// A new view still needs its name, so the cursor starts there. The base handles the event first.
void TFrmViewEditor::showEvent(QShowEvent* e)
{
    TFrmTemplateObjectEditor::showEvent(e);
    if (bNewObject) EViewName->setFocus();
}

// The header memo is not returned here: on the Query page the active memo is the query, and in SQL
// mode or on another page it is the script memo.
editor::TSyntaxMemo* TFrmViewEditor::GetActiveSynMemo()
{
    if (bSQLCodeMode || PCEditView->ActivePage() != TSQuery) return SMSQLWin;
    return SMQuery;
}

// ---------------------------------------------------------------- loading

void TFrmViewEditor::SetNewView()
{
    // A name given (as the browser's Create does) is the header's at once.
    if (EViewName->text().isEmpty()) SMQueryHead->SetText(QStringLiteral("CREATE OR REPLACE VIEW NewViewName AS"));
    else LoadViewHead();
    SMQuery->SetText(QStringLiteral("select\r\n  *\r\nfrom\r\n  "));
}

// The text by which a change of the view is recognised. FORCE is taken out, so "CREATE OR REPLACE
// FORCE VIEW V" and "CREATE OR REPLACE VIEW V" compare equal and ticking Force alone does not
// re-create the view. A field list in the header does count, as it stays in the text. Both
// FViewScriptOld and IsChangedForm must use this same form.
QString TFrmViewEditor::NormalisedViewScript() const
{
    static const QRegularExpression force(QStringLiteral(" FORCE "), QRegularExpression::CaseInsensitiveOption);
    QString head = SMQueryHead->Text();
    head.replace(force, QStringLiteral(" "));
    return head + QStringLiteral("\r\n") + SMQuery->Text();
}

// Runs in three steps: reset the form and its tables here, read the dictionary on a worker, then
// fill the form in the completion on this thread. A new object ends after the first step. The base
// call has to come first, as it normalises the names and marks the load as running.
void TFrmViewEditor::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    if (DM_SPR) {
        const QString text = CBOwner->currentText();
        CBOwner->clear();
        static const QRegularExpression lines(QStringLiteral("[\r\n]+"));
        CBOwner->addItems(DM_SPR->UsersListWithPublic().split(lines, Qt::SkipEmptyParts));
        CBOwner->setEditText(text);
    }
    CBOwner->setEditText(!ObjectOwner.isEmpty() ? ObjectOwner : UEditorControls::DefaultOwner());
    {
        const QSignalBlocker quiet(EViewName);
        EViewName->setText(ObjectName);
    }
    {
        const QSignalBlocker quiet(CBAddFieldsListIntoViewScript);
        CBAddFieldsListIntoViewScript->setChecked(UFrmViewEditor::ReadAddFieldsListIntoViewScript());
    }
    // Emptied and reopened before each load, so that a Refresh does not mix old rows with new ones
    // and a view that is not found leaves empty tables behind, not those of the previous load.
    for (db::TMemTableEh* t : {MT_Columns, MT_Columns1, MT_Keys, MT_Privileges, MT_Privileges1, MT_Triggers, MT_Triggers1, MT_Err})
        TMemTableEhHelper::CloseAndCreateDataSet(t);
    FViewComment.clear();
    Fview_type_text.clear();
    Fview_oid_text.clear();
    FTriggerTexts.clear();
    DBGridErr1->setVisible(false);
    if (bNewObject) {
        SetNewView();
        EViewComment->clear();
        // Has to follow SetNewView, which writes the two memos it reads, and precede EndLoadData,
        // after which waiting commands may go on.
        FViewScriptOld = NormalisedViewScript();
        EndLoadData();
        return;
    }
    // Every statement names the view loaded.
    UEditorControls::SetFixed(CBOwner);
    UEditorControls::SetFixed(EViewName);
    // The loading state begun here is ended by the guard at the top of the completion. A grid
    // added to one list has to be added to the other.
    for (grid::TDBGridEh* g : {DBGridColumns, DBGridKeys, DBGridPrivileges, DBGridTriggers}) TDBGridEhHelper::StartLoadingEx(g, QString());
    dac::TOraSession* session = EditorSession();
    // Copies for the worker, which must not touch the window. The lambda captures by value, so
    // these stay as they were when the load began.
    const QString owner = ObjectOwnerLD, name = ObjectNameLD, link = ObjectDBLink;
    const bool withTriggers = HasOwner();
    const QString user = DM ? DM->User : QString();
    // What the worker hands to the completion. Both lambdas hold it through a shared pointer, so
    // the opened queries live until the later of the two is gone. The worker writes it and the
    // completion reads it afterwards, not at the same time.
    struct TRead {
        dac::TOraQuery View, Columns, Keys, Privileges, Triggers;
        QString Comment;
        // (owner, constraint) -> (table, columns in position order)
        QHash<QPair<QString, QString>, QPair<QString, QStringList>> ConsColumns;
        QHash<QString, QString> TriggerTexts;
    };
    auto read = std::make_shared<TRead>();
    StartBackgroundLoad(
        [=] {
            // Opens a query with the view's owner and name bound as :o and :n, and fetches it to
            // the end here, so that the window's thread does not wait for rows later. The link
            // takes the place of &DBLink right behind the dictionary view's name, so it has to
            // bring its own @; an empty link leaves the local name.
            const auto open = [&](dac::TOraQuery* q, const QString& sql) {
                q->SetSession(session);
                q->SetSQL(QString(sql).replace(QStringLiteral("&DBLink"), link));
                UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {owner, name});
                q->Open();
                q->FetchAll();
            };
            open(&read->View, QStringLiteral("select * from sys.all_views&DBLink where owner = :o and view_name = :n"));
            // Nothing more is read for a view that does not exist. The completion makes the same
            // test and returns before it looks at the other queries, which were not opened.
            if (read->View.IsEmpty()) return;
            open(&read->Columns, UTableParts::ColumnsSQL());
            dac::TOraQuery c;
            open(&c, QStringLiteral("select comments from sys.all_tab_comments&DBLink where owner=:o and table_name=:n"));
            // No row leaves Comment empty, which later compares as equal to an empty comment box.
            if (!c.Eof()) read->Comment = c.Fields().Fields(0)->AsString();
            c.Close();
            open(&read->Keys, QStringLiteral("select owner, constraint_name, constraint_type, search_condition, r_owner, r_constraint_name,"
                                             " delete_rule, status, deferrable, deferred, generated, last_change, rely"
                                             " from sys.all_constraints&DBLink where owner = :o and table_name = :n"
                                             " and constraint_type in ('P', 'U', 'R')"
                                             " order by decode(constraint_type, 'P', 1, 'U', 2, 'R', 3, 4), 1"));
            // The key columns: (owner, name) pairs as literals, 1,000 a statement, read once.
            QStringList pairs;
            QSet<QString> seen;
            // Collects each constraint once. A foreign key needs two entries, its own and the one
            // it refers to: EMP_FK of HR pointing at DEPT_PK gives ('HR','EMP_FK') and
            // ('HR','DEPT_PK'). Two foreign keys to the same key share the second entry. The names
            // go into the statement as text, hence Literal.
            const auto pair = [&](const QString& o, const QString& n) {
                const QString p = u'(' + Literal(o) + u',' + Literal(n) + u')';
                if (!seen.contains(p)) seen.insert(p), pairs << p;
            };
            for (read->Keys.First(); !read->Keys.Eof(); read->Keys.Next()) {
                pair(owner, read->Keys.FieldByName(QStringLiteral("CONSTRAINT_NAME"))->AsString());
                const QString ro = read->Keys.FieldByName(QStringLiteral("R_OWNER"))->AsString(),
                              rc = read->Keys.FieldByName(QStringLiteral("R_CONSTRAINT_NAME"))->AsString();
                if (!ro.isEmpty() && !rc.isEmpty()) pair(ro, rc);
            }
            for (int from = 0; from < pairs.size(); from += kPairsPerStatement) {
                dac::TOraQuery q;
                q.SetSession(session);
                q.SetSQL(QStringLiteral("select owner, constraint_name, table_name, column_name from sys.all_cons_columns") + link
                         + QStringLiteral(" where (owner, constraint_name) in (") + pairs.mid(from, kPairsPerStatement).join(u',')
                         + QStringLiteral(") order by 1, 2, position"));
                q.Open();
                for (; !q.Eof(); q.Next()) {
                    // The first row of a constraint creates its entry and the later ones add their
                    // columns. The ORDER BY on position makes the list follow the order in the
                    // key, which matters for a key of several columns.
                    auto& entry = read->ConsColumns[{q.Fields().Fields(0)->AsString(), q.Fields().Fields(1)->AsString()}];
                    entry.first = q.Fields().Fields(2)->AsString();
                    entry.second << q.Fields().Fields(3)->AsString();
                }
            }
            // EAbort is passed on, so that an aborted load does not go on with a second query.
            // Another database error, such as no right to the DBA view, leads to the ALL view
            // instead.
            try {
                open(&read->Privileges, UTableParts::PrivilegesDbaSQL());
            } catch (const rtl::EAbort&) {
                throw;
            } catch (const rtl::Exception&) {
                // Without the DBA view the grants come from what this user sees.
                open(&read->Privileges, UTableParts::PrivilegesAllSQL());
            }
            // Triggers are read when the view has an owner to work for; otherwise the query stays
            // closed. The completion tests the same captured flag.
            if (!withTriggers) return;
            open(&read->Triggers, UTableParts::TriggersSQL());
            // Their texts: what follows the view when it is re-created.
            for (read->Triggers.First(); !read->Triggers.Eof(); read->Triggers.Next()) {
                const QString to = read->Triggers.FieldByName(QStringLiteral("OWNER"))->AsString(),
                              tn = read->Triggers.FieldByName(QStringLiteral("TRIGGER_NAME"))->AsString();
                dac::TOraQuery t;
                t.SetSession(session);
                t.SetSQL(QStringLiteral("select description, when_clause, trigger_body from sys.all_triggers") + link
                         + QStringLiteral(" where owner = :o and trigger_name = :n"));
                UDM::SetQueryParams(&t, {QStringLiteral("o"), QStringLiteral("n")}, {to, tn});
                t.Open();
                if (!t.Eof()) {
                    const QString when = t.FieldByName(QStringLiteral("WHEN_CLAUSE"))->AsString();
                    // The key has to come out as IsChangedForm builds it from the grid's rows,
                    // OWNER.NAME in upper case; when they differ, the text is not found. The text
                    // itself joins DESCRIPTION, which holds the name, timing and event, then the
                    // condition as when(...), left out if empty, and then the body.
                    read->TriggerTexts.insert(NameKey(UFunc::GetEngName(to)) + u'.' + NameKey(UFunc::GetEngName(tn)),
                                              QStringLiteral("CREATE OR REPLACE TRIGGER ") + t.FieldByName(QStringLiteral("DESCRIPTION"))->AsString()
                                                  + (when.isEmpty() ? QString() : QStringLiteral("when(") + when + QStringLiteral(")\r\n"))
                                                  + t.FieldByName(QStringLiteral("TRIGGER_BODY"))->AsString());
                }
                t.Close();
            }
        },
        [this, read, owner, user, withTriggers] {
            // Runs on each way out of the completion, the early return and an exception included.
            // FViewScriptOld is taken here because the header and the query have been written by
            // then; taken earlier, an untouched view would look changed and be re-created.
            auto end = qScopeGuard([this] {
                for (grid::TDBGridEh* g : {DBGridColumns, DBGridKeys, DBGridPrivileges, DBGridTriggers}) TDBGridEhHelper::EndLoadingEx(g);
                FViewScriptOld = NormalisedViewScript();
            });
            if (read->View.IsEmpty()) {
                UFunc::ShowInfoMsg(QStringLiteral("View ") + ObjectName + QStringLiteral(" not found in database"));
                // From here the window works as an editor for a new view: GenerateSQL writes the
                // full CREATE script and IsChangedForm answers false.
                bNewObject = true;
                SetNewView();
                return;
            }
            // Columns: hidden and system-generated ones stay out.
            MT_Columns->DisableControls();
            {
                // A guard and not a plain call at the end, so that the grid is enabled again even
                // if a step in this block raises.
                auto enable = qScopeGuard([this] { MT_Columns->EnableControls(); });
                TMemTableEhHelper::LoadFromDS(MT_Columns, &read->Columns);
                // The rows are shaped before they are copied into MT_Columns1. Both tables then
                // hold the same rows, and the comment comparison starts without differences.
                UTableParts::ShapeColumnRows(MT_Columns);
                TMemTableEhHelper::LoadFromDS(MT_Columns1, MT_Columns);
                MT_Columns->First();
            }
            TDBGridEhHelper::OptimizeColsWidth(DBGridColumns, {QStringLiteral("COLUMN_NAME"), QStringLiteral("Type")}, 20, 300);
            SMQuery->SetText(read->View.FieldByName(QStringLiteral("TEXT"))->AsString());
            // FindField is used, with a test for null, because a server's ALL_VIEWS may lack the
            // column; the text then stays empty and the view is treated as an ordinary one.
            if (db::TField* f = read->View.FindField(QStringLiteral("TYPE_TEXT"))) Fview_type_text = f->AsString();
            if (db::TField* f = read->View.FindField(QStringLiteral("OID_TEXT"))) Fview_oid_text = f->AsString();
            // Must come after the columns and the type text, since the header is built from both.
            // Before them it would lack the field list or the OF clause.
            LoadViewHead();
            FViewComment = read->Comment;
            EViewComment->setText(FViewComment);
            // Keys with their columns and referenced table.
            MT_Keys->DisableControls();
            {
                auto enable = qScopeGuard([this] { MT_Keys->EnableControls(); });
                TMemTableEhHelper::LoadFromDS(MT_Keys, &read->Keys);
                for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next()) {
                    // Fills the columns the constraint query does not have. For a user SCOTT, a
                    // foreign key to DEPT of HR shows HR.DEPT, while one to a table of his own
                    // shows DEPT. A constraint whose columns were not found gets empty texts, as
                    // value() returns an empty entry.
                    const auto own = read->ConsColumns.value({owner, F(MT_Keys, "CONSTRAINT_NAME")});
                    const QString ro = F(MT_Keys, "R_OWNER"), rc = F(MT_Keys, "R_CONSTRAINT_NAME");
                    const auto ref = ro.isEmpty() || rc.isEmpty() ? QPair<QString, QStringList>() : read->ConsColumns.value({ro, rc});
                    MT_Keys->Edit();
                    SetF(MT_Keys, "COLUMNS", own.second.join(QStringLiteral(", ")));
                    SetF(MT_Keys, "RefColumns", ref.second.join(QStringLiteral(", ")));
                    QString table = ref.first.isEmpty() ? QString() : UFunc::GetEngName(ref.first);
                    if (!table.isEmpty() && ro != user) table = UFunc::GetEngName(ro) + u'.' + table;
                    SetF(MT_Keys, "R_TABLE", table);
                    MT_Keys->Post();
                }
                MT_Keys->First();
            }
            TDBGridEhHelper::OptimizeColsWidth(DBGridKeys, {QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("COLUMNS"), QStringLiteral("R_TABLE"),
                                                            QStringLiteral("RefColumns")},
                                               20, 300);
            if (read->Privileges.Active()) {
                UTableParts::FillPrivileges(&read->Privileges, MT_Privileges);
                // The copy is the loaded state that Add_Modify_Drop_Privileges compares with, so
                // it is taken right after the filling, before the user can edit.
                TMemTableEhHelper::LoadFromDS(MT_Privileges1, MT_Privileges);
                MT_Privileges->First();
                TDBGridEhHelper::OptimizeColsWidth(DBGridPrivileges, {QStringLiteral("GRANTEE")}, 20, 300);
            }
            if (withTriggers && read->Triggers.Active() && !read->Triggers.IsEmpty()) {
                UTableParts::FillTriggers(&read->Triggers, MT_Triggers);
                TMemTableEhHelper::LoadFromDS(MT_Triggers1, MT_Triggers);
                MT_Triggers->First();
                TDBGridEhHelper::OptimizeAllColsWidthPlus(DBGridTriggers, 450);
            }
            FTriggerTexts = read->TriggerTexts;
            ShowError1();
        });
}

// ---------------------------------------------------------------- scripts

void TFrmViewEditor::LoadViewHead()
{
    const QString name = EViewName->text().isEmpty() ? QStringLiteral("NewViewName") : EViewName->text();
    QString text = (CBForce->isChecked() ? QStringLiteral("CREATE OR REPLACE FORCE VIEW") : QStringLiteral("CREATE OR REPLACE VIEW")) + u' ';
    // Named with its owner as every other statement names it: another user's view stays his.
    const QString owner = UFunc::GetEngNameIgnoreCase(CBOwner->currentText().trimmed());
    if (!owner.isEmpty() && UObjectsOperations::NeedAddOwner(owner)) text += UFunc::AnsiUpperCaseForObjNameIgnoreCase(owner) + u'.';
    text += EViewName->text().isEmpty() ? name : UFunc::AnsiUpperCaseForObjNameIgnoreCase(name);
    // An object view is declared by its type and object identifier, and this takes precedence over
    // the field list: with a type text the check box has no effect on the header.
    if (!Fview_type_text.isEmpty()) {
        text += QStringLiteral("\r\n  OF ") + Fview_type_text.trimmed() + QStringLiteral(" WITH OBJECT OID (") + Fview_oid_text.trimmed() + u')';
    } else if (CBAddFieldsListIntoViewScript->isChecked() && MT_Columns->Active() && !MT_Columns->IsEmpty()) {
        QStringList names;
        // The loop walks the table the grid shows. The bookmark puts the user's row back, and the
        // disabled controls keep the grid from scrolling along.
        const db::TBookmark at = MT_Columns->GetBookmark();
        MT_Columns->DisableControls();
        for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next()) names << UFunc::AnsiUpperCaseForObjName(F(MT_Columns, "COLUMN_NAME"));
        MT_Columns->GotoBookmark(at);
        MT_Columns->EnableControls();
        text += QStringLiteral("\r\n  (") + names.join(QStringLiteral(", ")) + u')';
    }
    SMQueryHead->SetText(text.trimmed() + QStringLiteral("\r\n  AS"));
}

// Adds a block to the script memo. A line break is put in between only if the text does not
// already end with one, and none is added after the block. Callers steer the spacing with empty
// strings: a last one makes "a" and "" into "a\n", so the next block starts on a new line, and a
// first one gives a blank line above.
void TFrmViewEditor::AppendLines(const QStringList& Lines)
{
    if (Lines.isEmpty()) return;
    const QString before = SMSQLWin->Text();
    SMSQLWin->SetText(before + (before.isEmpty() || before.endsWith(u'\n') ? QString() : QStringLiteral("\n")) + Lines.join(u'\n'));
}

// Writes the complete script from the form: view, comments, constraints, grants. The view comes
// first because the other statements name it. It appends, so the memo has to be empty beforehand;
// GenerateSQL sees to that on both ways here.
void TFrmViewEditor::CreateViewScript()
{
    const QString term = Term(), full = FullObjectName();
    // The header gets no terminator: it and the query are one statement, which ends after the
    // query.
    QStringList s{SMQueryHead->Text(), SMQuery->Text() + term};
    if (!EViewComment->text().trimmed().isEmpty())
        s << QString() << QStringLiteral("-- Add comments to the view") << QStringLiteral("comment on table ") + full
          << QStringLiteral("  is ") + Literal(EViewComment->text()) + term;
    QStringList comments;
    for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next())
        if (!F(MT_Columns, "COMMENTS").isEmpty())
            comments << QStringLiteral("comment on column ") + full + u'.' + UFunc::AnsiLowerCaseForObjNameIgnoreCase(F(MT_Columns, "COLUMN_NAME"))
                     << QStringLiteral("  is ") + Literal(F(MT_Columns, "COMMENTS")) + term;
    if (!comments.isEmpty()) s << QString() << QStringLiteral("-- Add comments to the columns") << comments;
    QStringList keys;
    for (MT_Keys->First(); !MT_Keys->Eof(); MT_Keys->Next()) {
        const QString type = F(MT_Keys, "CONSTRAINT_TYPE"), rely = F(MT_Keys, "RELY");
        const QString kind = type == QLatin1String("P") ? QStringLiteral("primary key") : type == QLatin1String("U") ? QStringLiteral("unique") : QStringLiteral("foreign key");
        QStringList k{QStringLiteral("alter view ") + full};
        QString add = QStringLiteral("  add constraint ") + UFunc::AnsiLowerCaseForObjNameIgnoreCase(F(MT_Keys, "CONSTRAINT_NAME")) + u' ' + kind + QStringLiteral(" (")
                      + UFunc::AnsiUpperCaseForObjNameWithDelimiter(F(MT_Keys, "COLUMNS"), u',', true) + u')';
        // RELY goes behind the column list for a primary or unique key. A foreign key has its
        // REFERENCES clause in between, so its RELY is added further down, after that clause.
        if (type != QLatin1String("R") && !rely.isEmpty()) add += u' ' + rely;
        k << add;
        if (type == QLatin1String("R")) {
            QStringList parts;
            // R_TABLE was filled as TABLE or OWNER.TABLE at load. It is split at the dot so that
            // owner and table are each spelled as a name, then joined again.
            for (const QString& p : F(MT_Keys, "R_TABLE").split(u'.')) parts << UFunc::AnsiUpperCaseForObjNameIgnoreCase(p);
            QString ref = QStringLiteral("  references ") + parts.join(u'.') + QStringLiteral(" (")
                          + UFunc::AnsiUpperCaseForObjNameWithDelimiter(F(MT_Keys, "RefColumns"), u',', true) + u')';
            const QString rule = F(MT_Keys, "DELETE_RULE");
            if (!rule.isEmpty() && rule != QLatin1String("NO ACTION")) ref += QStringLiteral(" on delete ") + rule.toLower();
            if (!rely.isEmpty()) ref += u' ' + rely;
            k << ref;
        }
        if (F(MT_Keys, "STATUS") == QLatin1String("DISABLED")) k << QStringLiteral("  disable");
        keys << RightTrimmed(k.join(u'\n')) + term;
    }
    if (!keys.isEmpty()) s << QString() << QStringLiteral("-- Add view constraints") << keys;
    QStringList grants;
    for (MT_Privileges->First(); !MT_Privileges->Eof(); MT_Privileges->Next()) {
        // One statement for each of the two kinds of grant, since WITH GRANT OPTION applies to a
        // whole statement. Select and Insert at YES with Delete at GRANTABLE give "grant select,
        // insert on ..." and "grant delete on ... with grant option". A kind without privileges is
        // skipped.
        for (const QString& value : {QStringLiteral("YES"), QStringLiteral("GRANTABLE")}) {
            QString list;
            for (const char* p : kPrivileges)
                if (F(MT_Privileges, p) == value) list += QString::fromLatin1(p).toLower() + QStringLiteral(", ");
            if (list.isEmpty()) continue;
            // Removes the ", " left after the last privilege.
            list.chop(2);
            grants << QStringLiteral("grant ") + list + QStringLiteral(" on ") + full + QStringLiteral(" to ") + UFunc::GetEngName(F(MT_Privileges, "GRANTEE"))
                          + (value == QLatin1String("GRANTABLE") ? QStringLiteral(" with grant option") : QString()) + term;
        }
    }
    if (!grants.isEmpty()) s << QString() << QStringLiteral("-- Privileges") << grants;
    AppendLines(s);
}

// Triggers that were loaded but are no longer in the grid become DROP TRIGGER statements: deleting
// a row there changes nothing on the server until Apply. The names come from MT_Triggers1, as the
// edited table no longer has them.
void TFrmViewEditor::DropTriggers()
{
    QSet<QString> kept;
    for (MT_Triggers->First(); !MT_Triggers->Eof(); MT_Triggers->Next()) kept.insert(NameKey(F(MT_Triggers, "TRIGGER_NAME")));
    QStringList drops;
    for (MT_Triggers1->First(); !MT_Triggers1->Eof(); MT_Triggers1->Next())
        if (!kept.contains(NameKey(F(MT_Triggers1, "TRIGGER_NAME"))))
            drops << QStringLiteral("drop trigger ") + UFunc::GetEngOwnNameIgnoreCase(F(MT_Triggers1, "OWNER"), F(MT_Triggers1, "TRIGGER_NAME")) + Term();
    if (drops.isEmpty()) return;
    AppendLines(QStringList{QStringLiteral("-- Drop triggers")} << drops << QString());
}

// Writes ALTER TRIGGER for rows whose check box differs from the loaded status. Rows that were not
// loaded or have no status are passed over.
void TFrmViewEditor::ModifyTriggers()
{
    QHash<QString, QString> loaded;
    for (MT_Triggers1->First(); !MT_Triggers1->Eof(); MT_Triggers1->Next())
        loaded.insert(NameKey(F(MT_Triggers1, "OWNER")) + u'.' + NameKey(F(MT_Triggers1, "TRIGGER_NAME")), F(MT_Triggers1, "STATUS"));
    QStringList changes;
    for (MT_Triggers->First(); !MT_Triggers->Eof(); MT_Triggers->Next()) {
        const QString key = NameKey(F(MT_Triggers, "OWNER")) + u'.' + NameKey(F(MT_Triggers, "TRIGGER_NAME")), status = F(MT_Triggers, "STATUS");
        if (!loaded.contains(key) || loaded.value(key) == status || status.isEmpty()) continue;
        // The stored status becomes the command by losing its last letter: ENABLED gives enable,
        // DISABLED gives disable.
        changes << QStringLiteral("alter trigger ") + UObjectsOperations::GetFullVariantObjName(F(MT_Triggers, "OWNER"), F(MT_Triggers, "TRIGGER_NAME"), QString())
                       + u' ' + status.left(status.size() - 1).toLower() + Term();
    }
    if (changes.isEmpty()) return;
    AppendLines(QStringList{QStringLiteral("-- Modify triggers")} << changes << QString());
}

// Compares the grants by grantee and then by privilege. A grantee whose row is gone loses each
// privilege he had; the other rows are compared cell by cell. From empty to YES gives a grant,
// from YES to GRANTABLE a grant with the option, from GRANTABLE to YES a revoke followed by a
// grant, and from a value to empty a revoke.
void TFrmViewEditor::Add_Modify_Drop_Privileges()
{
    const QString Q = ObjectOwner + u'.' + ObjectName, term = Term();
    const auto grant = [&](const QString& what, const QString& grantee, const QString& value) {
        return QStringLiteral("grant ") + what + QStringLiteral(" on ") + Q + QStringLiteral(" to ") + grantee
               + (value == QLatin1String("GRANTABLE") ? QStringLiteral(" with grant option") : QString()) + term;
    };
    const auto revoke = [&](const QString& what, const QString& grantee) {
        return QStringLiteral("revoke ") + what + QStringLiteral(" on ") + Q + QStringLiteral(" from ") + grantee + term;
    };
    // The hashes map a grantee to his record number. The number in loaded is used to go straight
    // to his old row; from kept it is just the presence that counts.
    QHash<QString, int> loaded, kept;
    for (MT_Privileges1->First(); !MT_Privileges1->Eof(); MT_Privileges1->Next()) loaded.insert(NameKey(F(MT_Privileges1, "GRANTEE")), MT_Privileges1->RecNo());
    for (MT_Privileges->First(); !MT_Privileges->Eof(); MT_Privileges->Next()) kept.insert(NameKey(F(MT_Privileges, "GRANTEE")), MT_Privileges->RecNo());
    QStringList statements;
    for (MT_Privileges1->First(); !MT_Privileges1->Eof(); MT_Privileges1->Next())
        if (!kept.contains(NameKey(F(MT_Privileges1, "GRANTEE"))))
            for (const char* p : kPrivileges)
                if (!F(MT_Privileges1, p).isEmpty()) statements << revoke(QString::fromLatin1(p).toLower(), UFunc::GetEngName(F(MT_Privileges1, "GRANTEE")));
    for (MT_Privileges->First(); !MT_Privileges->Eof(); MT_Privileges->Next()) {
        const auto at = loaded.constFind(NameKey(F(MT_Privileges, "GRANTEE")));
        const bool existed = at != loaded.constEnd();
        // Places MT_Privileges1 on the grantee's loaded row, from which the loop below reads the
        // old values. A new grantee has no such row, and his old values count as empty.
        if (existed) MT_Privileges1->SetRecNo(at.value());
        const QString grantee = UFunc::GetEngName(F(MT_Privileges, "GRANTEE"));
        for (const char* p : kPrivileges) {
            const QString now = F(MT_Privileges, p), before = existed ? F(MT_Privileges1, p) : QString();
            if (now == before) continue;
            const QString what = QString::fromLatin1(p).toLower();
            if (now.isEmpty()) {
                statements << revoke(what, grantee);
            } else if (before == QLatin1String("GRANTABLE")) {
                // Oracle takes no grant option back alone: revoked and granted again.
                statements << QStringLiteral("-- The revoke also takes back what ") + grantee + QStringLiteral(" granted of ") + what
                                  + QStringLiteral(" with the grant option")
                           << revoke(what, grantee) << grant(what, grantee, now);
            } else {
                statements << grant(what, grantee, now);
            }
        }
    }
    if (statements.isEmpty()) return;
    AppendLines(QStringList{QString(), QStringLiteral("-- Grant/Revoke object privileges")} << statements);
}

// The columns are matched by OLD_NAME. A column that was loaded gets a statement when its comment
// differs; one that was not gets it when its comment is not empty. An erased comment is written as
// is '', which is how Oracle removes one.
void TFrmViewEditor::Columns_Add_Modify_Comments()
{
    QHash<QString, QString> loaded;
    for (MT_Columns1->First(); !MT_Columns1->Eof(); MT_Columns1->Next()) loaded.insert(NameKey(F(MT_Columns1, "OLD_NAME")), F(MT_Columns1, "COMMENTS"));
    QStringList s;
    for (MT_Columns->First(); !MT_Columns->Eof(); MT_Columns->Next()) {
        const QString comment = F(MT_Columns, "COMMENTS");
        const auto at = loaded.constFind(NameKey(F(MT_Columns, "OLD_NAME")));
        if (at != loaded.constEnd() ? at.value() == comment : comment.isEmpty()) continue;
        s << QStringLiteral("comment on column ") + FullObjectName() + u'.' + F(MT_Columns, "COLUMN_NAME") << QStringLiteral("  is ") + Literal(comment) + Term();
    }
    if (s.isEmpty()) return;
    AppendLines(QStringList{QStringLiteral("-- Add comments to the columns")} << s << QString());
}

// The comment is compared as typed, so a change in spaces counts too. An emptied box writes '' and
// so removes the comment.
void TFrmViewEditor::ModifyViewComment()
{
    if (EViewComment->text() == FViewComment) return;
    AppendLines({QString(), QStringLiteral("-- Modify view comment"),
                 QStringLiteral("comment on table ") + ObjectOwner + u'.' + ObjectName + QStringLiteral(" is ") + Literal(EViewComment->text()) + Term(), QString()});
}

// Leaves the script of the differences in SMSQLWin and answers whether there is any. The base call
// clears the memo first, so that a repeated call does not append to the previous result. The order
// of the parts counts: triggers to drop, the view, its triggers again, then privileges and
// comments on the view that now exists.
bool TFrmViewEditor::IsChangedForm()
{
    TFrmTemplateObjectEditor::IsChangedForm();
    if (bNewObject) return false;
    const bool recreate = NormalisedViewScript() != FViewScriptOld;
    if (HasOwner()) {
        // Dropping and modifying walk the table to its end, so the row is remembered and set again
        // if it still lies within the table.
        const int row = MT_Triggers->RecNo();
        // Comes before the view's own statement: re-creating the view takes its triggers along,
        // and a DROP TRIGGER after that would name one that is gone.
        DropTriggers();
        // Status changes are left out when the view is re-created, because the block below then
        // sets the status of the triggers it brings back.
        if (!recreate) ModifyTriggers();
        if (row > 0 && row <= MT_Triggers->RecordCount()) MT_Triggers->SetRecNo(row);
    }
    if (recreate) {
        AppendLines({SMQueryHead->Text() + QStringLiteral("\r\n") + SMQuery->Text() + Term()});
        // Oracle drops a view's triggers with it: those kept come back as they were read.
        if (HasOwner()) {
            QStringList triggers;
            for (MT_Triggers->First(); !MT_Triggers->Eof(); MT_Triggers->Next()) {
                const QString text = FTriggerTexts.value(NameKey(F(MT_Triggers, "OWNER")) + u'.' + NameKey(F(MT_Triggers, "TRIGGER_NAME")));
                if (text.isEmpty()) continue;
                // A trigger body has semicolons of its own, so the statement is ended by a slash
                // on a line by itself. Trimming the end first keeps blank lines from standing
                // before it.
                triggers << RightTrimmed(text) + QStringLiteral("\r\n/");
                // A trigger is enabled once it has been created, so a disabled one needs a second
                // statement. The status is the one in the grid, which brings in a change the user
                // made there.
                if (F(MT_Triggers, "STATUS") == QLatin1String("DISABLED"))
                    triggers << QStringLiteral("alter trigger ")
                                    + UObjectsOperations::GetFullVariantObjName(F(MT_Triggers, "OWNER"), F(MT_Triggers, "TRIGGER_NAME"), QString())
                                    + QStringLiteral(" disable") + Term();
            }
            if (!triggers.isEmpty()) AppendLines(QStringList{QString(), QStringLiteral("-- Triggers of the re-created view")} << triggers << QString());
        }
    }
    Add_Modify_Drop_Privileges();
    Columns_Add_Modify_Comments();
    ModifyViewComment();
    // The script itself is the answer: the parts append nothing when they find no difference, so
    // text in the memo means a change.
    return !RightTrimmed(SMSQLWin->Text()).isEmpty();
}

// Takes the names over from the boxes. CreateViewScript uses FullObjectName, and the privilege and
// view comment statements use ObjectOwner and ObjectName, so they see a typed name only after this
// has run. InitFullObjectName has to follow the two assignments.
void TFrmViewEditor::DisableFormControls()
{
    ObjectOwner = UFunc::GetEngNameIgnoreCase(CBOwner->currentText().trimmed());
    ObjectName = UFunc::GetEngNameIgnoreCase(EViewName->text().trimmed());
    InitFullObjectName();
}

// An existing view that has changes is finished after IsChangedForm, which has already left the
// script in the memo. The base call empties the memo for the new view's script.
void TFrmViewEditor::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    if (bNewObject) {
        CreateViewScript();
        return;
    }
    if (IsChangedForm()) return;
    // An unchanged view: Apply sends nothing, SQL mode shows its CREATE script.
    SMSQLWin->SetText(QString());
    if (bSQLCodeMode) CreateViewScript();
}

// A view created with FORCE or changed by Apply may hold compile errors, so the error list is read
// again after a failure and shown under the pages.
void TFrmViewEditor::ErrorApplyScenario()
{
    TFrmTemplateObjectEditor::ErrorApplyScenario();
    ShowError1();
}

// Reads the view's errors into MT_Err and shows the grid only if there are any, so a corrected
// view makes it disappear. Without a name there is nothing to look up. For a view that was not
// loaded ObjectOwnerLD may be empty, and the owner then comes from ObjectOwner without its quotes.
void TFrmViewEditor::ShowError1()
{
    if (ObjectName.isEmpty()) return;
    GetErrors(MT_Err, nullptr, QStringLiteral("VIEW"), ObjectOwnerLD.isEmpty() ? UFunc::DeleteKavichki(ObjectOwner) : ObjectOwnerLD,
              UFunc::DeleteKavichki(ObjectName), EditorSession());
    const bool any = MT_Err->Active() && !MT_Err->IsEmpty();
    DBGridErr1->setVisible(any);
    if (any) TDBGridEhHelper::OptimizeColsWidth(DBGridErr1, {QStringLiteral("ATTRIBUTE")}, 3, 300);
}

// ---------------------------------------------------------------- commands

void TFrmViewEditor::CBAddFieldsListIntoViewScriptClick()
{
    UFrmViewEditor::WriteAddFieldsListIntoViewScript(CBAddFieldsListIntoViewScript->isChecked());
    LoadViewHead();
}

void TFrmViewEditor::tnQuery1Click()
{
    UObjectsOperations::QueryObject(igView, CBOwner->currentText(), EViewName->text(), false, QString(), QString());
}

// Setting the new name fires textChanged, which rewrites the header through LoadViewHead. A
// refused or failed rename leaves the box as it was.
void TFrmViewEditor::tnRename1Click()
{
    QString newName;
    if (UObjectsOperations::RenameObject(igView, CBOwner->currentText(), EViewName->text(), newName)) EViewName->setText(newName);
}

void TFrmViewEditor::tnCreateSynonym1Click()
{
    UObjectsOperations::CreateNewSynonymForObject(CBOwner->currentText(), EViewName->text());
}

// The user's answer, the permission and the presence of a drop route are tested in turn, and each
// can end the command with nothing sent. The browser's folder is refreshed only after a drop that
// succeeded.
void TFrmViewEditor::tnDrop1Click()
{
    const QString full = UObjectsOperations::GetFullVariantObjName(CBOwner->currentText(), EViewName->text(), QString());
    if (!UFunc::UserQ(QStringLiteral("Drop view ") + full + QStringLiteral("?"))) return;
    if (!UMainWindow::DropPermitted()) return;
    if (!UObjectsOperations::Routes().DropObject) return;
    if (UObjectsOperations::Routes().DropObject(igView, CBOwner->currentText(), EViewName->text(), QString(), false))
        UObjectsOperations::RefreshObjectType(igView);
}

// A row still being edited is posted first, so that its values are kept when the new row is
// opened.
void TFrmViewEditor::tbEditTableAddPrivilegeClick()
{
    TMemTableEhHelper::PostIfEdit(MT_Privileges);
    MT_Privileges->Append();
}

void TFrmViewEditor::tbEditTableDelPrivilegeClick()
{
    if (MT_Privileges->IsEmpty()) return;
    TDBGridEhHelper::DeleteSelectedRecords(DBGridPrivileges);
}

void TFrmViewEditor::tbEditTableAddTriggerClick()
{
    if (!UObjectsOperations::Routes().OpenNewUnitWithText) return;
    const QString owner = CBOwner->currentText().trimmed();
    // Oracle refuses BEFORE and AFTER row triggers on a view: the table's template made INSTEAD OF.
    QString text = UObjectsOperations::CreateTriggerTemplate(owner, EViewName->text().trimmed());
    // Depends on the template's exact spelling, a new line with two spaces before "before insert".
    // If the template's layout changes, nothing is replaced and the trigger stays a BEFORE
    // trigger.
    text.replace(QStringLiteral("\n  before insert"), QStringLiteral("\n  instead of insert"));
    UObjectsOperations::Routes().OpenNewUnitWithText(igTrigger, owner, QStringLiteral("NEW_TRIGGER"), text);
}

void TFrmViewEditor::tbEditTableDelTriggerClick()
{
    if (MT_Triggers->IsEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Trigger is not selected"));
        return;
    }
    TDBGridEhHelper::DeleteSelectedRecords(DBGridTriggers);
}

void TFrmViewEditor::tbEditTableOpenTriggerClick()
{
    if (MT_Triggers->IsEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Trigger is not selected"));
        return;
    }
    UObjectsOperations::OpenScriptEditor(igTrigger, UFunc::DeleteKavichki(F(MT_Triggers, "OWNER")), UFunc::DeleteKavichki(F(MT_Triggers, "TRIGGER_NAME")),
                                         QString(), QString(), false, false, -1, false);
}

// Entering the Data page runs the query as it stands in the editor, edits not yet applied
// included, and does so at each entry. The button bar is hidden there and comes back on the other
// pages.
void TFrmViewEditor::PCEditViewChange()
{
    if (PCEditView->ActivePage() == TSQuery) SMQuery->setFocus();
    const bool data = PCEditView->ActivePage() == TSData;
    PanelButtons->setVisible(!data);
    if (!data) return;
    // The result view and its layout are made at the first visit and kept for the later ones.
    // Without a route that can make one, the page stays empty.
    if (!FrmData) {
        if (!UResultViews::Routes().NewSelectResult) return;
        FrmData = UResultViews::Routes().NewSelectResult(this, TSData);
        auto* l = new QVBoxLayout(TSData);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(FrmData->Widget());
    }
    // Only a query is run: the server runs DDL as it parses it. A view's WITH CHECK OPTION or
    // WITH READ ONLY ends its text but is no part of a query of its own.
    static const QRegularExpression restriction(QStringLiteral("\\s+with\\s+(read\\s+only|check\\s+option)(\\s+constraint\\s+(\"[^\"]+\"|[\\w$#]+))?\\s*;?\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString text = SMQuery->Text();
    // For example, "select * from emp with check option constraint emp_ck;" becomes "select * from
    // emp". The pattern is tied to the end of the text, so the same words further up stay. The
    // text is a copy: the memo keeps the clause for Apply.
    text.remove(restriction);
    if (!UColumnPicker::IsQueryText(text)) {
        UFunc::ShowErrorMsg(QStringLiteral("Only a query beginning with SELECT or WITH is run."));
        return;
    }
    dac::TOraQuery* q = FrmData->Query();
    // The previous run's cursor is closed before the query gets its session and new text.
    q->Close();
    q->SetSession(EditorSession());
    q->SetSQL(text);
    // Read here, on the window's thread, and handed to the worker as a value.
    const bool hideRowId = Prefs().Get(Pref::CBHideROWIDColumn);
    TSelectResultView* view = FrmData.get();
    // BeginRun and EndRun enclose the run. RunOnWorker gives a failure back as text, empty meaning
    // success, so EndRun is reached after a failed query as well. The clock counts milliseconds,
    // and 1,500 of them are passed on as 1.5 seconds.
    view->BeginRun();
    QElapsedTimer clock;
    clock.start();
    const QString error = RunOnWorker([view, hideRowId] { view->OpenOnWorker(hideRowId); });
    view->EndRun(error.isEmpty(), clock.elapsed() / 1000.0);
    if (!error.isEmpty()) UFunc::ShowErrorMsg(error);
}
