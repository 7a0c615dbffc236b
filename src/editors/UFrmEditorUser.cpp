/*
 * Builds and runs an editor for an Oracle user: account settings on one page, and object
 * privileges, roles, system privileges and quotas in grids on four more. LoadData reads the
 * account and its grants in the background and hands them over as a TLoaded, from which LoadPrivs
 * fills the grid tables and then copies them into twin tables. The SQL is the difference between a
 * grid table and its twin, so the copies must be taken after loading and before editing.
 * GenerateSQL writes either an ALTER script through IsChangedForm or a full CREATE script, with
 * the password masked until SendFilter's function puts it back.
 */
#include "editors/UFrmEditorUser.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <vector>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_UIHelpers.h"
#include "core/UObjectsOperations.h"
#include "core/UPasswordFields.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "editors/UPrivilegeGrids.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

using namespace UPrivilegeGrids;

namespace {

// The text an unticked Grantable or Default box stores, the counterpart of kYes.
const QString kNo = QStringLiteral("NO");

QString Str(db::TDataSet* t, const QString& field)
{
    return t->FieldByName(field)->AsString();
}

void SetStr(db::TDataSet* t, const QString& field, const QString& v)
{
    t->FieldByName(field)->SetAsString(v);
}

// A combo box shows the item equal to the value, or none.
void SelectItem(QComboBox* box, const QString& value)
{
    // MatchFixedString ignores case by itself, so the case flag is needed to tell "Users" from
    // "USERS". A value that isn't listed gives index -1.
    box->setCurrentIndex(box->findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // The box is editable and could still show typed text without a current item, so the text is
    // emptied as well.
    if (box->currentIndex() < 0) box->setEditText(QString());
}

// A quota row as text: tablespace, maximum, unit and "1" when unlimited.
TRows QuotaRows(db::TMemTableEh* t)
{
    // Walks the table from first to last and leaves it on the first row, so the caller's current
    // row is lost. A closed table gives no rows. The order of the four texts matters:
    // CheckChangePrivileges reads them by index and compares everything after the tablespace.
    TRows rows;
    if (!t->Active()) return rows;
    // Keeps the grid from following the cursor through each row of the walk.
    t->DisableControls();
    for (t->First(); !t->Eof(); t->Next())
        rows.push_back({Str(t, QStringLiteral("Tablespace")), Str(t, QStringLiteral("Max")), Str(t, QStringLiteral("Unit")),
                        t->FieldByName(QStringLiteral("Unlimited"))->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0")});
    t->First();
    t->EnableControls();
    return rows;
}

// Quotas get their own table layout because Max is a large integer and Unlimited a boolean, where
// the privilege tables are described by names and text sizes alone. MT_Quotas and MT_Quotas2 both
// come from here, so their rows stay comparable.
db::TMemTableEh* MakeQuotaTable(QObject* owner, const char* name)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QLatin1String(name));
    t->CreateField(QStringLiteral("Tablespace"), db::ftString, 130);
    t->CreateField(QStringLiteral("Max"), db::ftLargeint);
    t->CreateField(QStringLiteral("Unit"), db::ftString, 20);
    t->CreateField(QStringLiteral("Unlimited"), db::ftBoolean);
    return t;
}

} // namespace

// Carries plain values from the background load to the code that fills the form, so that no open
// query has to be passed on. Held by a shared pointer that both lambdas in LoadData own.
struct TFrmEditorUser::TLoaded {
    // AccountRead means the query on the user view ran, even if it gave no row; then NotFound is
    // set too, and it is tested first. HasAuthenticationType tells a missing column from an empty
    // value, since both leave AuthenticationType empty.
    bool AccountRead = false, NotFound = false, HasAuthenticationType = false;
    QString DefaultTablespace, TemporaryTablespace, Profile, AuthenticationType, AccountStatus, LastLogin;
    QStringList Profiles;
    // PRIVILEGE, OWNER (or the admin option, the quota), TABLE_NAME (or the default role),
    // GRANTABLE (or "S", "R", "Q").
    std::vector<std::array<QString, 4>> Rows;
};

// Creates widgets, tables, columns and handlers in dependency order: tables before the grids that
// show them, toolbars before the actions added to them, and FormCreate after the controls exist.
// The data sets are opened near the end, and the quota field handlers are set after that. No user
// is read here; that is LoadData's work.
TFrmEditorUser::TFrmEditorUser(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Edit user") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorUser"));
    resize(736, 485);
    setMinimumSize(580, 340);
    PCUser = new vcl::TPageControl(this);
    PCUser->setObjectName(QStringLiteral("PCUser"));
    const auto page = [](vcl::TPageControl* pc, const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(pc);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(pc);
        return p;
    };
    TSGeneral = page(PCUser, "TSGeneral", QStringLiteral("General"));
    TSObjectPrivileges = page(PCUser, "TSObjectPrivileges", QStringLiteral("Object privileges"));
    TSRolePrivileges = page(PCUser, "TSRolePrivileges", QStringLiteral("Role privileges"));
    TSSystemPrivileges = page(PCUser, "TSSystemPrivileges", QStringLiteral("System privileges"));
    TSQuotas = page(PCUser, "TSQuotas", QStringLiteral("Quotas"));

    auto* general = new QGridLayout(TSGeneral);
    EName = new QLineEdit(TSGeneral);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(128);
    EPassword = UPasswordFields::NewPasswordEdit(TSGeneral, "EPassword");
    EPassword->setMaxLength(128);
    // Both helpers hang their controls on the General page and name them, so they can be used
    // after TSGeneral exists and not before.
    const auto check = [this](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, TSGeneral);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    const auto combo = [this](const char* name) {
        auto* b = new QComboBox(TSGeneral);
        b->setObjectName(QLatin1String(name));
        // Editable, so that a name can be typed when its list could not be read. NoInsert keeps
        // typed text from becoming an item of the list.
        b->setEditable(true);
        b->setInsertPolicy(QComboBox::NoInsert);
        return b;
    };
    CBIdentifiedExternally = check("CBIdentifiedExternally", QStringLiteral("Identified externally"));
    CBDefTablespace = combo("CBDefTablespace");
    CBTemporyTablespace = combo("CBTemporyTablespace");
    CBProfile = combo("CBProfile");
    CBPasswordExpire = check("CBPasswordExpire", QStringLiteral("Password expire"));
    CBAccountLocked = check("CBAccountLocked", QStringLiteral("Account locked"));
    LLastLogin = new QLabel(QStringLiteral("Last login:"), TSGeneral);
    LLastLogin->setObjectName(QStringLiteral("LLastLogin"));
    // Hidden until LoadData finds a last login to show; a user who never logged in, or a server
    // without that column, leaves it hidden.
    LLastLogin->hide();
    UEditorControls::AddRow(general, 0, 0, QStringLiteral("Name"), EName);
    UEditorControls::AddRow(general, 1, 0, QStringLiteral("Password"), EPassword);
    general->addWidget(CBIdentifiedExternally, 2, 1);
    UEditorControls::AddRow(general, 3, 0, QStringLiteral("Default tablespace"), CBDefTablespace);
    UEditorControls::AddRow(general, 4, 0, QStringLiteral("Temporary tablespace"), CBTemporyTablespace);
    UEditorControls::AddRow(general, 5, 0, QStringLiteral("Profile"), CBProfile);
    general->addWidget(CBPasswordExpire, 6, 1);
    general->addWidget(CBAccountLocked, 7, 1);
    general->addWidget(LLastLogin, 8, 1);
    general->setRowStretch(9, 1);
    general->setColumnStretch(2, 1);
    // Also runs when LoadData ticks the box for an external user, so the password field follows
    // the loaded state without further code. Unticking makes the field writable again but does not
    // bring back the text that was cleared.
    connect(CBIdentifiedExternally, &QCheckBox::toggled, this, [this](bool external) {
        // Externally identified: no password to type.
        if (external) EPassword->clear();
        EPassword->setReadOnly(external);
        EPassword->setStyleSheet(external ? QStringLiteral("background-color: #E1E1E1;") : QString());
    });

    // The size of 261 is 130 for a quoted owner, 1 for the dot and 130 for a quoted object.
    QStringList objFields{QStringLiteral("Object")};
    // Names of 128 characters, quoted, and an owner before an object.
    QList<int> objSizes{261};
    // Names and sizes are matched by position, so both lists grow in the same loop step.
    for (const QString& f : ObjectPrivilegeFields()) objFields << f, objSizes << 9;
    const QStringList roleFields{QStringLiteral("Role"), QStringLiteral("Grantable"), QStringLiteral("Default")};
    const QStringList sysFields{QStringLiteral("Privilege"), QStringLiteral("Grantable")};
    // Tables come in pairs with the same fields: the plain name is edited in the grid, the one
    // ending in 2 keeps the rows as loaded. CheckChangePrivileges compares the two, so a field
    // added to one must be added to the other.
    MT_ObjPriv = MakeTable(this, "MT_ObjPriv", objFields, objSizes);
    MT_ObjPriv2 = MakeTable(this, "MT_ObjPriv2", objFields, objSizes);
    MT_RolePriv = MakeTable(this, "MT_RolePriv", roleFields, {130, 9, 7});
    MT_RolePriv2 = MakeTable(this, "MT_RolePriv2", roleFields, {130, 9, 7});
    MT_SystemPriv = MakeTable(this, "MT_SystemPriv", sysFields, {40, 9});
    MT_SystemPriv2 = MakeTable(this, "MT_SystemPriv2", sysFields, {40, 9});
    MT_Quotas = MakeQuotaTable(this, "MT_Quotas");
    MT_Quotas2 = MakeQuotaTable(this, "MT_Quotas2");
    // One table serves the three tabs of the role detail; TYPE tells which tab a row belongs to.
    MTRoleListOfPrivs = MakeTable(this, "MTRoleListOfPrivs",
                                  {QStringLiteral("TYPE"), QStringLiteral("OBJECT"), QStringLiteral("PRIVILEGE"), QStringLiteral("GRANTABLE")},
                                  {10, 200, 1000, 100});

    DBGridObjectPrivileges = MakePage(TSObjectPrivileges, "DBGridObjectPrivileges", MT_ObjPriv, "tbarObjPrivs", tbarObjPrivs, tbObjPrivAdd,
                                      "tbObjPrivAdd", tbObjPrivDel, "tbObjPrivDel");
    // The role page: the grid and, under it, the selected role's own privileges.
    auto* roleColumn = new QWidget(TSRolePrivileges);
    DBGridRolePrivileges = MakePage(TSRolePrivileges, "DBGridRolePrivileges", MT_RolePriv, "tbarRolePrivs", tbarRolePrivs, tbRolePrivAdd,
                                    "tbRolePrivAdd", tbRolePrivDel, "tbRolePrivDel", roleColumn);
    DBGridSystemPrivileges = MakePage(TSSystemPrivileges, "DBGridSystemPrivileges", MT_SystemPriv, "tbarSystemPrivs", tbarSystemPrivs,
                                      tbSysPrivAdd, "tbSysPrivAdd", tbSysPrivDel, "tbSysPrivDel");
    DBGridQuotas = MakePage(TSQuotas, "DBGridQuotas", MT_Quotas, "tbarQuotas", tbarQuotas, tbQuotasAdd, "tbQuotasAdd", tbQuotasDel, "tbQuotasDel");
    tbRolePrivDetail = tbarRolePrivs->addAction(QStringLiteral("Privs"));
    tbRolePrivDetail->setObjectName(QStringLiteral("tbRolePrivDetail"));
    tbRolePrivDetail->setToolTip(QStringLiteral("The role's privileges"));
    // Checkable, because the action's checked state stands for the panel being open; the toggled
    // handler below keeps the two in step.
    tbRolePrivDetail->setCheckable(true);

    PanelRoleDetail = new QWidget(roleColumn);
    PanelRoleDetail->setObjectName(QStringLiteral("PanelRoleDetail"));
    PanelRoleDetail->setFixedHeight(160);
    PanelRoleDetail->hide();
    // The grid takes the stretch and the panel has a fixed height, so opening the panel shrinks
    // the grid by 160 pixels and leaves the page size alone.
    auto* column = new QVBoxLayout(roleColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(DBGridRolePrivileges, 1);
    column->addWidget(PanelRoleDetail);
    PCRolePrivs = new vcl::TPageControl(PanelRoleDetail);
    PCRolePrivs->setObjectName(QStringLiteral("PCRolePrivs"));
    auto* detail = new QVBoxLayout(PanelRoleDetail);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->addWidget(PCRolePrivs);
    // The order of these three pages is the index order that ApplyRoleDetailFilter and the counts
    // in OpenRoleDetail rely on.
    TSRoleObjPrivs = page(PCRolePrivs, "TSRoleObjPrivs", QStringLiteral("Object privileges"));
    TSRoleSysPrivs = page(PCRolePrivs, "TSRoleSysPrivs", QStringLiteral("System privileges"));
    TSRoleRolePrivs = page(PCRolePrivs, "TSRoleRolePrivs", QStringLiteral("Role privileges"));
    DSRoleListOfPrivs = new db::TDataSource(this);
    DSRoleListOfPrivs->setObjectName(QStringLiteral("DSRoleListOfPrivs"));
    DSRoleListOfPrivs->SetDataSet(MTRoleListOfPrivs);
    // The three grids share one data source and therefore show the same rows. What differs between
    // tabs is the table's filter, which must be changed with the page.
    const auto detailGrid = [this](vcl::TTabSheet* p, const char* name) {
        auto* g = new grid::TDBGridEh(p);
        g->setObjectName(QLatin1String(name));
        g->SetDataSource(DSRoleListOfPrivs);
        g->SetReadOnly(true);
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(g);
        return g;
    };
    DBGridRoleObjPrivs = detailGrid(TSRoleObjPrivs, "DBGridRoleObjPrivs");
    DBGridRoleSysPrivs = detailGrid(TSRoleSysPrivs, "DBGridRoleSysPrivs");
    DBGridRoleRolePrivs = detailGrid(TSRoleRolePrivs, "DBGridRoleRolePrivs");
    AddColumn(DBGridRoleObjPrivs, QStringLiteral("OBJECT"), QStringLiteral("Object"), 220);
    AddColumn(DBGridRoleObjPrivs, QStringLiteral("PRIVILEGE"), QStringLiteral("Privilege"), 100);
    AddColumn(DBGridRoleObjPrivs, QStringLiteral("GRANTABLE"), QStringLiteral("Grantable"), 65);
    for (grid::TDBGridEh* g : {DBGridRoleSysPrivs, DBGridRoleRolePrivs}) {
        AddColumn(g, QStringLiteral("PRIVILEGE"), QStringLiteral("Privilege"), 300);
        AddColumn(g, QStringLiteral("GRANTABLE"), QStringLiteral("Admin option"), 87);
    }
    // Connected after the tabs are built, so that building them does not set a filter on a table
    // that has not been opened yet.
    connect(PCRolePrivs, &QTabWidget::currentChanged, this, [this] { vcl::RunHandled(this, [this] { ApplyRoleDetailFilter(); }); });
    connect(tbRolePrivDetail, &QAction::toggled, this, [this](bool shown) {
        vcl::RunHandled(this, [this, shown] {
            if (shown) OpenRoleDetail();
            else PanelRoleDetail->hide();
        });
        // OpenRoleDetail can return without showing the panel, for example with no role row or no
        // connection. The button then has to come up again, or it would claim an open panel.
        // Unchecking re-enters this handler with false, which merely hides a hidden panel.
        if (!PanelRoleDetail->isVisible() && tbRolePrivDetail->isChecked()) tbRolePrivDetail->setChecked(false);
    });
    // While shown, the detail follows the role row.
    connect(DBGridRolePrivileges->DataSource(), &db::TDataSource::OnDataChange, this, [this](db::TDataSource*, db::TField* field) {
        // A non-null field means an edit inside the row, not a move to another one. Rows being
        // typed are skipped too, since their role name may be incomplete.
        if (field || !PanelRoleDetail->isVisible() || MT_RolePriv->State() != db::dsBrowse || MT_RolePriv->RecordCount() == 0) return;
        // Data changes also arrive without a change of role; comparing names saves a query for
        // each of them.
        if (Str(MT_RolePriv, QStringLiteral("Role")) == mDetailRole) return;
        vcl::RunHandled(this, [this] { OpenRoleDetail(); });
    });
    PM_RolePriv = new QMenu(this);
    PM_RolePriv->setObjectName(QStringLiteral("PM_RolePriv"));
    miEUOpenRole1 = PM_RolePriv->addAction(QStringLiteral("Open Role"));
    miEUOpenRole1->setObjectName(QStringLiteral("miEUOpenRole1"));
    // Decided each time the menu opens, since rows come and go while the form is up.
    connect(PM_RolePriv, &QMenu::aboutToShow, this, [this] { miEUOpenRole1->setVisible(MT_RolePriv->Active() && MT_RolePriv->RecordCount() > 0); });
    connect(miEUOpenRole1, &QAction::triggered, this, [this] { vcl::RunHandled(this, [this] { miEUOpenRole1Click(); }); });
    // Qt sends customContextMenuRequested under this policy and not under the default one, so the
    // menu below depends on it.
    DBGridRolePrivileges->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridRolePrivileges, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PM_RolePriv->popup(DBGridRolePrivileges->mapToGlobal(at)); });

    grid::TColumnEh* object = AddColumn(DBGridObjectPrivileges, QStringLiteral("Object"), QStringLiteral("Object"), 200);
    object->SetButtonStyle(grid::cbsDropDown);
    object->SetAlwaysShowEditButton(true);
    for (const QString& f : ObjectPrivilegeFields()) {
        grid::TColumnEh* c = AddColumn(DBGridObjectPrivileges, f, f, 80);
        // The first list holds the stored values, the second the texts shown for them. An empty
        // value means the privilege is not granted.
        c->SetLookupList({QString(), kYes, kGrantable}, {QString(), QStringLiteral("Yes"), QStringLiteral("Grantable")});
        c->SetButtonStyle(grid::cbsDropDown);
        c->SetAlwaysShowEditButton(true);
    }
    grid::TColumnEh* role = AddColumn(DBGridRolePrivileges, QStringLiteral("Role"), QStringLiteral("Role"), 296);
    role->SetButtonStyle(grid::cbsDropDown);
    role->SetAlwaysShowEditButton(true);
    // The cell stores the texts kYes and kNo instead of a boolean. They are compared as text when
    // the script is built, so a third value such as an empty one would count as a change.
    AddColumn(DBGridRolePrivileges, QStringLiteral("Grantable"), QStringLiteral("Grantable"), 70)->SetCheckboxKeys(kYes, kNo);
    AddColumn(DBGridRolePrivileges, QStringLiteral("Default"), QStringLiteral("Default"), 70)->SetCheckboxKeys(kYes, kNo);
    grid::TColumnEh* privilege = AddColumn(DBGridSystemPrivileges, QStringLiteral("Privilege"), QStringLiteral("System privilege"), 207);
    privilege->SetButtonStyle(grid::cbsDropDown);
    privilege->SetAlwaysShowEditButton(true);
    AddColumn(DBGridSystemPrivileges, QStringLiteral("Grantable"), QStringLiteral("Grantable"), 70)->SetCheckboxKeys(kYes, kNo);
    grid::TColumnEh* tablespace = AddColumn(DBGridQuotas, QStringLiteral("Tablespace"), QStringLiteral("Tablespace"), 218);
    tablespace->SetButtonStyle(grid::cbsDropDown);
    tablespace->SetAlwaysShowEditButton(true);
    AddColumn(DBGridQuotas, QStringLiteral("Max"), QStringLiteral("Maximum"), 120);
    grid::TColumnEh* unit = AddColumn(DBGridQuotas, QStringLiteral("Unit"), QStringLiteral("Unit"), 60);
    // The letters are those ResVal2 returns, and the empty entry stands for plain bytes.
    unit->SetPickList({QString(), QStringLiteral("K"), QStringLiteral("M"), QStringLiteral("G"), QStringLiteral("T")});
    unit->SetButtonStyle(grid::cbsDropDown);
    // Unlimited is a real boolean field, so it takes plain checkboxes without key texts.
    AddColumn(DBGridQuotas, QStringLiteral("Unlimited"), QStringLiteral("Unlimited"), 70)->SetCheckboxes(true);

    // A new row starts as Oracle would treat a plain grant: no admin option, and a default role.
    // Without these values the cells would be empty, which is neither kYes nor kNo.
    MT_RolePriv->OnNewRecord = [](db::TDataSet* d) {
        SetStr(d, QStringLiteral("Grantable"), kNo);
        SetStr(d, QStringLiteral("Default"), kYes);
    };
    MT_SystemPriv->OnNewRecord = [](db::TDataSet* d) { SetStr(d, QStringLiteral("Grantable"), kNo); };
    // Gives a new row a definite false, so that it counts as limited from the start.
    MT_Quotas->OnNewRecord = [](db::TDataSet* d) { d->FieldByName(QStringLiteral("Unlimited"))->SetAsBoolean(false); };

    // The returned function captures just the table pointer, and a click while the table is closed
    // does nothing.
    const auto append = [](db::TMemTableEh* t) {
        return [t] {
            if (t->Active()) t->Append();
        };
    };
    connect(tbObjPrivAdd, &QAction::triggered, this, append(MT_ObjPriv));
    connect(tbRolePrivAdd, &QAction::triggered, this, append(MT_RolePriv));
    connect(tbSysPrivAdd, &QAction::triggered, this, append(MT_SystemPriv));
    connect(tbQuotasAdd, &QAction::triggered, this, append(MT_Quotas));
    const auto remove = [this](grid::TDBGridEh* g) {
        return [this, g] { vcl::RunHandled(this, [g] { TDBGridEhHelper::DeleteSelectedRecords(g); }); };
    };
    connect(tbObjPrivDel, &QAction::triggered, this, remove(DBGridObjectPrivileges));
    connect(tbRolePrivDel, &QAction::triggered, this, remove(DBGridRolePrivileges));
    connect(tbSysPrivDel, &QAction::triggered, this, remove(DBGridSystemPrivileges));
    connect(tbQuotasDel, &QAction::triggered, this, remove(DBGridQuotas));
    // These three grids get their pick lists on first focus, in eventFilter. The object grid is
    // left out because LoadData sets its list.
    for (grid::TDBGridEh* g : {DBGridRolePrivileges, DBGridSystemPrivileges, DBGridQuotas}) g->installEventFilter(this);

    PCUser->SetActivePage(TSGeneral);
    SetUIObjectControl(PCUser);
    FormCreate();
    if (!HasOwner()) UDM::SetMainSessionForAllDS(this);
    // The tables are opened empty here, the twins included, so that they can be read and compared
    // before the first load.
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv, MT_Quotas, MT_ObjPriv2, MT_RolePriv2, MT_SystemPriv2, MT_Quotas2,
                               MTRoleListOfPrivs})
        TMemTableEhHelper::CloseAndCreateDataSet(t);
    // A size or unit typed is a limit; ticking Unlimited takes them away.
    auto clearing = std::make_shared<bool>(false);
    // This handler and the one for Unlimited answer each other: typing 100 into Max unticks
    // Unlimited, and ticking Unlimited empties Max and Unit. The flag mutes this one while the
    // other clears the fields. It lives behind a shared pointer because the handlers outlast the
    // constructor, where a local captured by reference would be gone.
    for (const char* f : {"Max", "Unit"})
        MT_Quotas->FieldByName(QLatin1String(f))->OnChange = [clearing](db::TField* field) {
            // An emptied field is not a limit, so deleting the text leaves Unlimited as it is.
            if (*clearing || field->IsNull() || field->AsString().isEmpty()) return;
            db::TField* unlimited = field->DataSet()->FieldByName(QStringLiteral("Unlimited"));
            if (unlimited->AsBoolean()) unlimited->SetAsBoolean(false);
        };
    MT_Quotas->FieldByName(QStringLiteral("Unlimited"))->OnChange = [clearing](db::TField* field) {
        // Unticking has nothing to clear. It also ends the round trip when the handler above sets
        // false after a limit was typed.
        if (!field->AsBoolean()) return;
        *clearing = true;
        field->DataSet()->FieldByName(QStringLiteral("Max"))->Clear();
        field->DataSet()->FieldByName(QStringLiteral("Unit"))->Clear();
        *clearing = false;
    };
}

void TFrmEditorUser::Register()
{
    // Ties the editor to the object group igUser. The registered function makes a new form for
    // each call, with the given owner as its parent.
    UObjectEditors::RegisterEditorClass(igUser, [](QWidget* owner, const QString& caption) { return new TFrmEditorUser(owner, caption); });
}

void TFrmEditorUser::LoadPreferences()
{
    TFrmTemplateObjectEditor::LoadPreferences();
    // Covers the four editable grids; the read-only grids of the role detail keep the widths set
    // in the constructor. A null grid is skipped.
    for (grid::TDBGridEh* g : {DBGridObjectPrivileges, DBGridRolePrivileges, DBGridSystemPrivileges, DBGridQuotas})
        if (g) UPreferences::LoadGridPreferences(g);
}

// Fills a grid's pick list when the grid gets the focus, so that opening the form does not wait
// for dictionary lists nobody may need. A read-only form skips this. The event always goes on to
// the base class, so focus handling is unchanged.
bool TFrmEditorUser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && !bReanOnly) {
        if (watched == DBGridRolePrivileges) vcl::RunHandled(this, [this] { FillRoleList(); });
        else if (watched == DBGridSystemPrivileges) vcl::RunHandled(this, [this] { FillSystemPrivilegeList(); });
        else if (watched == DBGridQuotas) vcl::RunHandled(this, [this] { FillTablespaceList(); });
    }
    return TFrmTemplateObjectEditor::eventFilter(watched, event);
}

QString TFrmEditorUser::ResVal(qint64 Bytes)
{
    if (Bytes == 0) return QStringLiteral("0");
    for (int shift : {40, 30, 20, 10})
        if (Bytes % (qint64(1) << shift) == 0) return QString::number(Bytes / (qint64(1) << shift));
    return QString::number(Bytes);
}

// The unit that belongs to ResVal's number. Both must test the same shifts in the same order, or
// number and unit would no longer make up the original size. An empty result means plain bytes.
QString TFrmEditorUser::ResVal2(qint64 Bytes)
{
    // Zero is a multiple of every unit and would otherwise come out as "T".
    if (Bytes == 0) return QString();
    static const char units[] = "TGMK";
    int i = 0;
    // i runs alongside the shifts: 40 goes with T, 30 with G, 20 with M and 10 with K.
    for (int shift : {40, 30, 20, 10}) {
        if (Bytes % (qint64(1) << shift) == 0) return QString(QLatin1Char(units[i]));
        ++i;
    }
    return QString();
}

// Runs on each focus of the role grid but does its work once, since a filled pick list ends it at
// the top. If the shared list cannot be loaded, the pick list stays empty and the next focus tries
// again.
void TFrmEditorUser::FillRoleList()
{
    grid::TColumnEh* c = DBGridRolePrivileges->Columns()[0];
    if (!c->PickList().isEmpty() || !DM_SPR) return;
    if (!DM_SPR->QRolesList->Active()) DM_SPR->LoadRolesList();
    if (!DM_SPR->QRolesList->Active()) return;
    QStringList keys;
    for (DM_SPR->QRolesList->First(); !DM_SPR->QRolesList->Eof(); DM_SPR->QRolesList->Next())
        keys << DM_SPR->QRolesList->Fields().Fields(0)->AsString();
    // Stored as the dictionary spells them; offered in lower case, mixed case in its quotes.
    QStringList names;
    for (const QString& k : keys) names << UFunc::AnsiLowerCaseForObjName(k);
    c->SetPickList(keys);
    c->SetLookupList(keys, names);
}

// Works like FillRoleList, with the query opened here if needed. The privileges are words such as
// CREATE SESSION and not object names, so plain lower case is enough for display and no quotes
// come into it.
void TFrmEditorUser::FillSystemPrivilegeList()
{
    grid::TColumnEh* c = DBGridSystemPrivileges->Columns()[0];
    if (!c->PickList().isEmpty() || !DM_SPR || !DM || !DM->OraSessionMain->Connected()) return;
    dac::TOraQuery* q = DM_SPR->Qsystem_privilege_map;
    if (!q->Active()) TOraDataSetHelper::OpenSafe(q);
    QStringList keys, names;
    for (q->First(); !q->Eof(); q->Next()) {
        keys << q->Fields().Fields(0)->AsString();
        names << keys.back().toLower();
    }
    c->SetPickList(keys);
    c->SetLookupList(keys, names);
}

// Fills the quota grid's first column once, when it is first focused. The names are in the form
// LoadPrivs uses for loaded quotas, so a picked tablespace and a loaded one look alike.
void TFrmEditorUser::FillTablespaceList()
{
    grid::TColumnEh* c = DBGridQuotas->Columns()[0];
    if (!c->PickList().isEmpty() || !DM_SPR || !DM || !DM->OraSessionMain->Connected()) return;
    dac::TOraQuery* q = DM_SPR->QTablespaces;
    if (!q->Active()) TOraDataSetHelper::OpenSafe(q);
    // Stored as shown: in lower case, mixed case in its quotes.
    QStringList names;
    // The query is shared with LoadData and other users of DM_SPR, so its position is noted and
    // put back after the walk, provided the bookmark is still valid.
    const db::TBookmark at = q->GetBookmark();
    for (q->First(); !q->Eof(); q->Next()) names << UFunc::AnsiLowerCaseForObjName(q->Fields().Fields(0)->AsString());
    if (q->BookmarkValid(at)) q->GotoBookmark(at);
    c->SetPickList(names);
}

// Resets the form, fills what comes from shared lists, then starts the background load. The first
// lambda queries the dictionary into a TLoaded, the second moves the result into the controls.
// State from an earlier load is cleared first, so that a failed or partial load is not compared
// with another account's values.
void TFrmEditorUser::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    EPassword->clear();
    for (QComboBox* b : {CBDefTablespace, CBTemporyTablespace, CBProfile}) b->clear();
    for (QToolBar* b : {tbarObjPrivs, tbarRolePrivs, tbarSystemPrivs, tbarQuotas}) b->setEnabled(!bReanOnly);
    // These hold the account as read and are what IsChangedForm compares with. Left over from an
    // earlier load, they would hide changes or invent them.
    AUTHENTICATION_TYPE.clear();
    ACCOUNT_STATUS.clear();
    mAccountRead = false;
    LLastLogin->hide();
    QStringList objects;
    // Read by row without moving the shared table's cursor.
    if (DM && DM->MT_CurrentUserObjects->Active()) {
        db::TMemTableEh* t = DM->MT_CurrentUserObjects;
        const db::TField* name = t->FieldByName(QStringLiteral("Name"));
        // Reads the field by row number, so whatever else shows this table keeps its current row.
        for (int r = 0; r < t->ViewRowCount(); ++r) objects << t->RowText(r, name, false);
    }
    DBGridObjectPrivileges->Columns()[0]->SetPickList(objects);
    // The shared tablespace list is opened here, on this thread.
    if (DM_SPR && DM && DM->OraSessionMain->Connected()) {
        dac::TOraQuery* list = DM_SPR->QTablespaces;
        if (!list->Active()) TOraDataSetHelper::OpenSafe(list);
        QStringList names;
        const db::TBookmark at = list->GetBookmark();
        // Kept in the dictionary's spelling, unlike the quota grid's names, because SelectItem
        // looks up the account's tablespaces with regard to case.
        for (list->First(); !list->Eof(); list->Next()) names << list->Fields().Fields(0)->AsString();
        if (list->BookmarkValid(at)) list->GotoBookmark(at);
        CBDefTablespace->addItems(names);
        CBTemporyTablespace->addItems(names);
    }
    // Adding items to an empty combo box selects the first one. Without this reset a new user
    // would get that tablespace in the CREATE statement without anyone choosing it.
    for (QComboBox* b : {CBDefTablespace, CBTemporyTablespace, CBProfile}) b->setCurrentIndex(-1);
    if (!bNewObject) {
        EName->setText(ObjectName);
        // The name of an existing user identifies the account to alter, so it is shown but not
        // edited.
        UEditorControls::SetFixed(EName);
    }
    // Copied for the background lambda, which then needs no access to the form. The member can
    // also change later, when the user turns out not to exist.
    const bool isNew = bNewObject;
    // "PUBLIC" has no account and is granted nothing here.
    const bool isPublic = ObjectNameLD.toUpper() == QLatin1String("PUBLIC");
    dac::TOraQuery* q = OraQueryAsync;
    const QString name = ObjectNameLD;
    const QString dba = DM->TS->GetMinSQL(QStringLiteral("UserPrivsDBA"));
    const QString all = DM->TS->GetMinSQL(QStringLiteral("UserPrivsALL"));
    auto loaded = std::make_shared<TLoaded>();
    // The first lambda captures values and the query but not the form, so nothing in it can touch
    // a widget. Changes to the controls belong in the second one.
    StartBackgroundLoad(
        [q, name, isNew, isPublic, dba, all, loaded] {
            // Reuses one query for each statement; it must be closed before it gets new SQL. An
            // empty parameter name means the statement has nothing to bind.
            const auto open = [q, name](const QString& sql, const QString& param) {
                q->Close();
                q->SetSQL(sql);
                if (!param.isEmpty()) UDM::SetQueryParams(q, {param}, {name});
                q->Open();
            };
            if (!isNew && !isPublic) {
                try {
                    // All columns are selected because the view differs between Oracle versions.
                    // Naming a column the server lacks would fail the whole query.
                    open(QStringLiteral("select * from sys.dba_users where username=:u"), QStringLiteral("u"));
                    loaded->AccountRead = true;
                    loaded->NotFound = q->Eof();
                    if (!q->Eof()) {
                        const auto value = [q](const char* field) {
                            // A column the view doesn't have gives an empty string instead of an
                            // error.
                            const db::TField* f = q->FindField(QLatin1String(field));
                            return f ? f->AsString() : QString();
                        };
                        loaded->DefaultTablespace = value("DEFAULT_TABLESPACE");
                        loaded->TemporaryTablespace = value("TEMPORARY_TABLESPACE");
                        loaded->Profile = value("PROFILE");
                        loaded->AccountStatus = value("ACCOUNT_STATUS");
                        loaded->HasAuthenticationType = q->FindField(QStringLiteral("AUTHENTICATION_TYPE")) != nullptr;
                        loaded->AuthenticationType = value("AUTHENTICATION_TYPE");
                        loaded->LastLogin = value("LAST_LOGIN");
                    }
                } catch (const rtl::EAbort&) {
                    throw;
                } catch (const rtl::Exception& e) {
                    // The user view not readable: the account shows nothing.
                    if (!e.Message().contains(QLatin1String("ORA-00942"))) throw;
                }
                q->Close();
            }
            try {
                // Read before the early return below, so that a new user gets a profile list too.
                open(QStringLiteral("select distinct profile from sys.dba_profiles order by 1"), QString());
                for (; !q->Eof(); q->Next()) loaded->Profiles << q->Fields().Fields(0)->AsString();
            } catch (const rtl::EAbort&) {
                // An abort must end the load. The next handler ignores its exception and would let
                // the load carry on.
                throw;
            } catch (const rtl::Exception&) {
                // Without profiles the list stays empty.
            }
            q->Close();
            // Nothing to read for a user that does not exist yet. Rows stays empty, and LoadPrivs
            // then simply empties the grids.
            if (isNew || isPublic || loaded->NotFound) return;
            try {
                // The DBA form of the query is tried first, and if it fails for whatever reason
                // the ALL form takes its place. Errors of the second one count, except for views
                // the user cannot see.
                open(dba, QStringLiteral("n"));
            } catch (const rtl::EAbort&) {
                throw;
            } catch (const rtl::Exception&) {
                try {
                    open(all, QStringLiteral("n"));
                } catch (const rtl::EAbort&) {
                    throw;
                } catch (const rtl::Exception& e) {
                    // Views the user may not read leave the grids empty without a word.
                    q->Close();
                    if (e.Message().contains(QLatin1String("ORA-00942"))) return;
                    throw;
                }
            }
            // Both queries must return the same four columns in the same order, as the rows are
            // taken by position and LoadPrivs tells their kind by the fourth.
            for (; !q->Eof(); q->Next())
                loaded->Rows.push_back({q->Fields().Fields(0)->AsString(), q->Fields().Fields(1)->AsString(),
                                        q->Fields().Fields(2)->AsString(), q->Fields().Fields(3)->AsString()});
            q->Close();
        },
        [this, loaded] {
            CBProfile->addItems(loaded->Profiles);
            // The same reset as for the tablespaces: adding the profiles has selected the first
            // one.
            CBProfile->setCurrentIndex(-1);
            if (loaded->NotFound) {
                // From here the form is treated as one for a new user, so GenerateSQL writes
                // CREATE USER and a password is required unless the user is external.
                bNewObject = true;
                UFunc::ShowInfoMsg(QStringLiteral("User ") + ObjectName + QStringLiteral(" not found in database"));
            } else if (loaded->AccountRead) {
                mAccountRead = true;
                SelectItem(CBDefTablespace, loaded->DefaultTablespace);
                SelectItem(CBTemporyTablespace, loaded->TemporaryTablespace);
                SelectItem(CBProfile, loaded->Profile);
                // The values to compare with are read back from the boxes, not taken from the
                // loaded row. If a tablespace is missing from the list, box and stored value are
                // both empty and no change is reported.
                mDefTablespace = CBDefTablespace->currentText();
                mTemporyTablespace = CBTemporyTablespace->currentText();
                mProfile = CBProfile->currentText();
                // Without the column the kind of authentication is unknown, so the box is disabled
                // and unticked; IsChangedForm checks for that.
                CBIdentifiedExternally->setEnabled(loaded->HasAuthenticationType);
                CBIdentifiedExternally->setChecked(loaded->HasAuthenticationType && loaded->AuthenticationType == QLatin1String("EXTERNAL"));
                if (loaded->HasAuthenticationType) AUTHENTICATION_TYPE = loaded->AuthenticationType;
                ACCOUNT_STATUS = loaded->AccountStatus;
                // Oracle joins states in one text: "EXPIRED & LOCKED" ticks both boxes, so each
                // word is searched for instead of comparing the whole status.
                CBPasswordExpire->setChecked(ACCOUNT_STATUS.contains(QLatin1String("EXPIRED")));
                CBAccountLocked->setChecked(ACCOUNT_STATUS.contains(QLatin1String("LOCKED")));
                if (!loaded->LastLogin.isEmpty()) {
                    LLastLogin->setText(QStringLiteral("Last login: ") + loaded->LastLogin);
                    LLastLogin->show();
                }
            }
            // Called in each case, also for a new or missing user, because it empties the grids
            // and their twins.
            LoadPrivs(*loaded);
        });
}

// Sorts the loaded rows into the four grid tables by their fourth value, then copies each table
// into its twin. Grids and controls are switched off meanwhile, and TEnd switches them back on.
void TFrmEditorUser::LoadPrivs(const TLoaded& Loaded)
{
    const std::vector<grid::TDBGridEh*> grids{DBGridObjectPrivileges, DBGridRolePrivileges, DBGridSystemPrivileges, DBGridQuotas};
    for (grid::TDBGridEh* g : grids) TDBGridEhHelper::StartLoadingEx(g, QString());
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv, MT_Quotas}) {
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->DisableControls();
    }
    // The destructor does the closing work, so the controls come back even if filling throws. Its
    // order matters: the tables are connected again and the loading state ended before the column
    // widths are fitted to the content.
    struct TEnd {
        TFrmEditorUser* E;
        std::vector<grid::TDBGridEh*> Grids;
        ~TEnd()
        {
            for (db::TMemTableEh* t : {E->MT_ObjPriv, E->MT_RolePriv, E->MT_SystemPriv, E->MT_Quotas}) t->EnableControls();
            for (grid::TDBGridEh* g : Grids) TDBGridEhHelper::EndLoadingEx(g);
            TDBGridEhHelper::OptimizeColsWidth(E->DBGridObjectPrivileges, {QStringLiteral("Object")}, 20, 300);
            TDBGridEhHelper::OptimizeColsWidth(E->DBGridSystemPrivileges, {QStringLiteral("Privilege")}, 20, 300);
            TDBGridEhHelper::OptimizeColsWidth(E->DBGridQuotas, {QStringLiteral("Tablespace")}, 20, 300);
        }
    } end{this, grids};
    const auto kind = [](const std::array<QString, 4>& r) { return r[3]; };
    std::vector<std::array<QString, 4>> objects;
    // Object privileges have no letter of their own: their fourth value is the grant option, so
    // they are whatever is not S, R or Q.
    for (const auto& r : Loaded.Rows)
        if (kind(r) != QLatin1String("S") && kind(r) != QLatin1String("R") && kind(r) != QLatin1String("Q")) objects.push_back(r);
    // One loaded row per privilege becomes one grid row per object, with the privileges as
    // columns.
    AppendRows(MT_ObjPriv, PivotObjectPrivileges(objects));
    for (const auto& r : Loaded.Rows) {
        if (kind(r) == QLatin1String("S")) {
            MT_SystemPriv->AppendRecord({r[0], r[1]});
        } else if (kind(r) == QLatin1String("R")) {
            MT_RolePriv->AppendRecord({r[0], r[1], r[2]});
        } else if (kind(r) == QLatin1String("Q")) {
            // The text must be a number of bytes; anything else converts to 0 and would show as a
            // zero quota.
            const qint64 bytes = r[1].toLongLong();
            const QString tablespace = UFunc::AnsiLowerCaseForObjName(r[0]);
            // -1 is no limit; a zero quota shows as 0 without unit.
            if (bytes < 0) MT_Quotas->AppendRecord({tablespace, QVariant(), QVariant(), true});
            else
                MT_Quotas->AppendRecord({tablespace, ResVal(bytes).toLongLong(), ResVal2(bytes).isEmpty() ? QVariant() : QVariant(ResVal2(bytes)), false});
        }
    }
    // Taken after the last row is in and before any editing. A row added to the grid table later
    // than this would be written as a new grant.
    TMemTableEhHelper::LoadFromDS(MT_ObjPriv2, MT_ObjPriv);
    TMemTableEhHelper::LoadFromDS(MT_RolePriv2, MT_RolePriv);
    TMemTableEhHelper::LoadFromDS(MT_SystemPriv2, MT_SystemPriv);
    TMemTableEhHelper::LoadFromDS(MT_Quotas2, MT_Quotas);
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv, MT_Quotas}) t->First();
}

int TFrmEditorUser::GetRecordCountPrivTypes(const QString& AType) const
{
    // Counted over every row, whatever the tab's filter shows.
    db::TMemTableEh* t = MTRoleListOfPrivs;
    // The filter is put back only if it was on, so the method leaves the table as it found it and
    // can be called in either state.
    const bool filtered = t->Filtered();
    if (filtered) t->SetFiltered(false);
    int n = 0;
    const db::TField* type = t->FieldByName(QStringLiteral("TYPE"));
    for (int r = 0; r < t->ViewRowCount(); ++r)
        if (t->RowText(r, type, false) == AType) ++n;
    if (filtered) t->SetFiltered(true);
    return n;
}

// Limits the shared detail table to the rows of the current tab. It has to run after each change
// of page and after each load, since the three grids have no filter of their own.
void TFrmEditorUser::ApplyRoleDetailFilter()
{
    // The index is the tab index, so this order must match the order in which the pages were
    // created.
    static const char* const types[] = {"TAB", "SYS", "ROLE"};
    // With no current page the index is -1, which is taken as the first tab.
    const int page = qBound(0, PCRolePrivs->currentIndex(), 2);
    MTRoleListOfPrivs->SetFilter(QStringLiteral("TYPE = '%1'").arg(QLatin1String(types[page])));
    MTRoleListOfPrivs->SetFiltered(true);
}

// Loads the privileges of the role in the current row, puts the counts in the tab titles and shows
// the panel. Called by the button and again whenever the row moves to another role. With no row or
// an empty role name it returns and leaves the panel as it was.
void TFrmEditorUser::OpenRoleDetail()
{
    if (!MT_RolePriv->Active() || MT_RolePriv->RecordCount() == 0) return;
    QString role = Str(MT_RolePriv, QStringLiteral("Role"));
    if (role.isEmpty()) return;
    // Set before the connection is checked, so a lost connection is reported once per role and not
    // at every data change of the same row. It keeps the quotes, as the row handler compares it
    // with the unchanged cell text.
    mDetailRole = role;
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return;
    }
    // Bound as the dictionary spells it.
    if (role.size() >= 2 && role.startsWith(u'"') && role.endsWith(u'"')) role = role.mid(1, role.size() - 2);
    dac::TOraQuery* q = DM->OraQuery2;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetRoleListOfPrivs")));
    UDM::SetQueryParams(q, {QStringLiteral("n")}, {role});
    TOraDataSetHelper::OpenSafe(q);
    // The filter of the previous role is taken off for the load and set again by
    // ApplyRoleDetailFilter once the tabs are counted.
    MTRoleListOfPrivs->SetFiltered(false);
    TMemTableEhHelper::LoadFromDS(MTRoleListOfPrivs, q);
    // The query is shared; its rows are in the memory table by now, so it is free for others.
    q->Close();
    PCRolePrivs->setTabText(0, QStringLiteral("Object privileges (%1)").arg(GetRecordCountPrivTypes(QStringLiteral("TAB"))));
    PCRolePrivs->setTabText(1, QStringLiteral("System privileges (%1)").arg(GetRecordCountPrivTypes(QStringLiteral("SYS"))));
    PCRolePrivs->setTabText(2, QStringLiteral("Role privileges (%1)").arg(GetRecordCountPrivTypes(QStringLiteral("ROLE"))));
    ApplyRoleDetailFilter();
    PanelRoleDetail->show();
}

// Opens the editor for the role in the current row, with the quotes taken off as in
// OpenRoleDetail.
void TFrmEditorUser::miEUOpenRole1Click()
{
    if (!MT_RolePriv->Active() || MT_RolePriv->RecordCount() == 0) return;
    QString role = Str(MT_RolePriv, QStringLiteral("Role"));
    if (role.size() >= 2 && role.startsWith(u'"') && role.endsWith(u'"')) role = role.mid(1, role.size() - 2);
    // Tested after the quotes are removed, so a name of two quotes and nothing between them is
    // caught as well.
    if (role.isEmpty()) return;
    UObjectsOperations::GlobOpenObjectEditor(igRole, QString(), role, QString(), QString(), false);
}

// Takes over what is still being typed: the name goes into ObjectName, and a grid row in edit is
// posted so that it is part of the table from here on.
void TFrmEditorUser::DisableFormControls()
{
    TFrmTemplateObjectEditor::DisableFormControls();
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EName->text());
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv, MT_Quotas}) TMemTableEhHelper::PostIfEdit(t);
}

// Posts rows still in edit and then looks for input from which no valid script can be made. For
// the password and the nameless object it first turns to the page in question, so the message
// appears next to its cause.
void TFrmEditorUser::CheckBeforeGenerateSQL()
{
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv, MT_Quotas}) TMemTableEhHelper::PostIfEdit(t);
    if (EPassword->text().contains(u'"')) UFunc::ShowError(QStringLiteral("A password cannot hold a double quote"));
    // A user identified by password is written only with the password to set.
    const bool external = CBIdentifiedExternally->isChecked();
    // An empty password is fine for an existing password user, as it means no change. It is
    // required for a new user and for one that is being switched from external to password, where
    // the statement would lack its identification.
    if (!external && EPassword->text().isEmpty()
        && (bNewObject || (CBIdentifiedExternally->isEnabled() && AUTHENTICATION_TYPE == QLatin1String("EXTERNAL")))) {
        PCUser->SetActivePage(TSGeneral);
        UFunc::ShowError(QStringLiteral("Enter the password"));
    }
    // Zero means that no such row was found; otherwise it is the row number used in the message.
    if (const int row = RowWithoutObject(Rows(MT_ObjPriv))) {
        PCUser->SetActivePage(TSObjectPrivileges);
        UFunc::ShowError(QStringLiteral("Object privileges, row %1: a privilege is ticked but no object is named").arg(row));
    }
}

// Builds the statements for grants, default roles and quotas by comparing each grid table with its
// twin. With Create set, the loaded rows count for nothing: default roles and quotas are written
// in full. The result is empty when nothing differs, and IsChangedForm relies on that. AUser is
// put into the statements as it is, so it must already be in the form SQL needs.
QString TFrmEditorUser::CheckChangePrivileges(const QString& AUser, bool Create)
{
    const QString ddl = UPreferences::EndDDLChar();
    QString script;
    AppendBlock(script, ObjectPrivilegeStatements(Rows(MT_ObjPriv), Rows(MT_ObjPriv2), AUser, Create, ddl), "-- Grant/Revoke object privileges");

    // Roles, and whether the set of default roles changed. A new grant is a default role in
    // Oracle: a new row writes the list, so that an unticked Default holds too.
    TRows roles = Rows(MT_RolePriv);
    const TRows roles2 = Rows(MT_RolePriv2);
    AppendBlock(script, AdminOptionStatements(roles, roles2, AUser, Create, true, ddl), "-- Grant/Revoke role privileges");
    // Rows added but never given a name are dropped here, so that they do not end up as an empty
    // name in the list of default roles.
    std::erase_if(roles, [](const QStringList& r) { return r.value(0).trimmed().isEmpty(); });
    bool defaultsChanged = false;
    // Maps a name to its row index in roles2. Lookups use upper case, so a change of case alone
    // does not make a role new.
    const QHash<QString, int> before = RowsByKey(roles2);
    QStringList defaults;
    // One pass does two things: it collects the complete list of default roles and notes whether a
    // row is new or has a different Default. The list must be complete because DEFAULT ROLE
    // replaces the earlier setting.
    for (const QStringList& r : roles) {
        const auto found = before.constFind(r[0].toUpper());
        if (Create || found == before.constEnd() || roles2[size_t(*found)].value(2) != r.value(2)) defaultsChanged = true;
        if (r.value(2) == kYes) defaults << UFunc::GetEngName(r[0]);
    }
    // Example: A was loaded as a default role and B is added with Default unticked. B is new, so
    // the statement is written with A alone. If none is ticked it says none. Taking roles away
    // without other changes writes nothing here.
    if (defaultsChanged && !roles.empty())
        AppendBlock(script,
                    {QStringLiteral("alter user ") + AUser,
                     QStringLiteral("  default role ") + (defaults.isEmpty() ? QStringLiteral("none") : defaults.join(QStringLiteral(", "))) + ddl},
                    "-- Set the user's default roles");

    AppendBlock(script, AdminOptionStatements(Rows(MT_SystemPriv), Rows(MT_SystemPriv2), AUser, Create, false, ddl),
                "-- Grant/Revoke system privileges");

    // Quotas: clauses of one ALTER USER.
    TRows quotas = QuotaRows(MT_Quotas);
    const TRows quotas2 = QuotaRows(MT_Quotas2);
    // Rows without a tablespace are dropped before the index is made, since they have nothing to
    // put after ON.
    std::erase_if(quotas, [](const QStringList& r) { return r.value(0).trimmed().isEmpty(); });
    const QHash<QString, int> nowQuotas = RowsByKey(quotas), beforeQuotas = RowsByKey(quotas2);
    QStringList clauses;
    // A quota cannot be revoked, so a row that was removed is written as quota 0. A new user has
    // no earlier quotas to take back.
    if (!Create)
        for (const QStringList& r : quotas2)
            if (!r[0].isEmpty() && !nowQuotas.contains(r[0].toUpper())) clauses << QStringLiteral("  quota 0 on ") + r[0];
    for (const QStringList& r : quotas) {
        const auto found = beforeQuotas.constFind(r[0].toUpper());
        // Everything after the tablespace is compared as text: maximum, unit and the unlimited
        // mark. 1024 M and 1 G are equal in size but still count as a change.
        if (!Create && found != beforeQuotas.constEnd() && quotas2[size_t(*found)].mid(1) == r.mid(1)) continue;
        // A row with 100 and M becomes "quota 100M on users". Unlimited comes first, whatever the
        // other cells hold, and an empty maximum is written as 0.
        if (r[3] == QLatin1String("1")) clauses << QStringLiteral("  quota unlimited on ") + r[0];
        else clauses << QStringLiteral("  quota ") + (r[1].isEmpty() ? QStringLiteral("0") : r[1]) + r[2] + QStringLiteral(" on ") + r[0];
    }
    // The end mark goes on the last clause and the ALTER USER line in front, so this must wait
    // until the clauses are complete.
    if (!clauses.isEmpty()) {
        clauses.last() += ddl;
        clauses.prepend(QStringLiteral("alter user ") + AUser);
        AppendBlock(script, clauses, "-- Modify the user");
    }
    // For an existing user, blank edges go so that the emptiness test in IsChangedForm and the
    // joining there work on the statements alone. On creation GenerateSQL trims the end of the
    // whole text.
    if (!Create) script = script.trimmed();
    return script;
}

// Writes the ALTER script for the differences into the SQL window and tells whether there are any.
// The text is thus both answer and result: the window is overwritten on each call, with nothing if
// nothing changed. The base class is called for its effects; what it returns is not used.
bool TFrmEditorUser::IsChangedForm()
{
    TFrmTemplateObjectEditor::IsChangedForm();
    QStringList lines;
    // The external box counts only while enabled, that is, when the kind of authentication could
    // be read. An unchanged external user gets no line, and a typed password is written as the
    // mask.
    if (CBIdentifiedExternally->isEnabled() && CBIdentifiedExternally->isChecked()) {
        if (AUTHENTICATION_TYPE != QLatin1String("EXTERNAL")) lines << QStringLiteral("  identified externally");
    } else if (!EPassword->text().isEmpty()) {
        lines << QStringLiteral("  ") + UEditorControls::kMaskedPassword;
    }
    // Tablespaces and profile compare with the account row read.
    if (mAccountRead) {
        // An empty box means no statement about this setting and not a wish to clear it. If the
        // account could not be read there is nothing to compare with, so these three are left out
        // altogether.
        if (!CBDefTablespace->currentText().isEmpty() && CBDefTablespace->currentText() != mDefTablespace)
            lines << QStringLiteral("  default tablespace ") + CBDefTablespace->currentText();
        if (!CBTemporyTablespace->currentText().isEmpty() && CBTemporyTablespace->currentText() != mTemporyTablespace)
            lines << QStringLiteral("  temporary tablespace ") + CBTemporyTablespace->currentText();
        if (!CBProfile->currentText().isEmpty() && CBProfile->currentText() != mProfile)
            lines << QStringLiteral("  profile ") + CBProfile->currentText();
    }
    // An account that could not be read has an empty status and counts as open, so ticking the box
    // still writes a lock.
    const bool locked = ACCOUNT_STATUS.contains(QLatin1String("LOCKED"));
    if (CBAccountLocked->isChecked() && !locked) lines << QStringLiteral("  account lock");
    else if (!CBAccountLocked->isChecked() && locked) lines << QStringLiteral("  account unlock");
    // Works in one direction only: Oracle has no clause to lift an expiry, which ends when a new
    // password is set. Unticking the box therefore writes nothing.
    if (CBPasswordExpire->isChecked() && !ACCOUNT_STATUS.contains(QLatin1String("EXPIRED"))) lines << QStringLiteral("  password expire");
    QString text;
    if (!lines.isEmpty()) {
        // The clauses form one statement, so the end mark belongs to the last line, whichever it
        // is.
        lines.last() += UPreferences::EndDDLChar();
        text = QStringLiteral("-- Modify the user\nalter user ") + ObjectName + u'\n' + lines.join(u'\n');
    }
    // Grants follow as statements of their own after the ALTER USER, and can also make up the
    // whole script.
    const QString privileges = CheckChangePrivileges(ObjectName, false);
    if (!privileges.isEmpty()) {
        if (!text.isEmpty()) text += u'\n';
        text += privileges;
    }
    SMSQLWin->SetText(text);
    return !text.isEmpty();
}

// An existing user with changes gets the ALTER script that IsChangedForm has already put in the
// window. A new user, and an existing one without changes, gets the full CREATE script.
void TFrmEditorUser::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    // Taken again from the field because the name goes into each statement, and IsChangedForm
    // below uses the member.
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EName->text());
    if (!bNewObject && IsChangedForm()) return;
    QStringList lines{QStringLiteral("create user ") + ObjectName};
    // Clauses are added just for what is filled in or ticked, so an empty box leaves the choice to
    // the database. The password goes in as the mask, since this text is shown.
    if (CBIdentifiedExternally->isChecked()) lines << QStringLiteral("  identified externally");
    else if (!EPassword->text().isEmpty()) lines << QStringLiteral("  ") + UEditorControls::kMaskedPassword;
    if (!CBDefTablespace->currentText().isEmpty()) lines << QStringLiteral("  default tablespace ") + CBDefTablespace->currentText();
    if (!CBTemporyTablespace->currentText().isEmpty())
        lines << QStringLiteral("  temporary tablespace ") + CBTemporyTablespace->currentText();
    if (!CBProfile->currentText().isEmpty()) lines << QStringLiteral("  profile ") + CBProfile->currentText();
    if (CBPasswordExpire->isChecked()) lines << QStringLiteral("  password expire");
    if (CBAccountLocked->isChecked()) lines << QStringLiteral("  account lock");
    QString text = QStringLiteral("-- Create the user\n") + lines.join(u'\n') + UPreferences::EndDDLChar();
    // Create is true, so grants, default roles and quotas describe the grids as they stand,
    // without regard to the twins. They come after CREATE USER because they need the user to
    // exist.
    const QString privileges = CheckChangePrivileges(ObjectName, true);
    if (!privileges.isEmpty()) text += u'\n' + privileges;
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    SMSQLWin->SetText(text);
}

// Returns a function that turns the shown script into the one to send, by putting the password
// where the mask stands. With no password typed there is no mask to replace, and an empty function
// is returned.
TFrmTemplateObjectEditor::TSendFilter TFrmEditorUser::SendFilter()
{
    if (EPassword->text().isEmpty()) return {};
    // Copied into the lambda, so the function still works if the field is cleared or the form goes
    // away before the script is sent.
    const QStringList passwords{EPassword->text()};
    return [passwords](const QString& shown) { return UEditorControls::UnmaskPasswords(shown, passwords); };
}
