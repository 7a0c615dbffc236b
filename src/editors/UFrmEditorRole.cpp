/*
 * Edits a database role: its identification and its object, role and system privileges, each kind
 * in a grid of its own. Loading copies the rows into three tables bound to the grids and then into
 * three twins that stay as loaded. The script comes from comparing each table with its twin and
 * the chosen identification with the loaded one. A new role, or one without changes, gets a full
 * create script, a changed one only the alter, grant and revoke statements. The script shows a
 * mask in place of a typed password; the send filter puts the password in when the text is sent.
 */
#include "editors/UFrmEditorRole.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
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
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

using namespace UPrivilegeGrids;

namespace {

void SetStr(db::TDataSet* t, const QString& field, const QString& v)
{
    t->FieldByName(field)->SetAsString(v);
}

} // namespace

// Carries the result of the background task to the completion step, which runs on the form. It
// holds plain strings only, so filling the grids needs no open query.
struct TFrmEditorRole::TLoadedPrivs {
    // Uses the item numbers of RGIdentification: 0 not identified, 1 by password, 2 externally.
    // The default 0 stays when the role's row cannot be read.
    int Identification = 0;
    // PRIVILEGE, OWNER (or the admin option), TABLE_NAME, GRANTABLE (or "S", "R").
    std::vector<std::array<QString, 4>> Rows;
};

const QStringList& TFrmEditorRole::ObjectPrivilegeFields()
{
    return UPrivilegeGrids::ObjectPrivilegeFields();
}

// Builds the controls in dependency order: the tables before the grids that show them, and the
// toolbar actions, set by MakePage, before they are connected.
TFrmEditorRole::TFrmEditorRole(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Edit role") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorRole"));
    resize(736, 445 + 40);
    setMinimumSize(580, 190);
    PCRole = new vcl::TPageControl(this);
    PCRole->setObjectName(QStringLiteral("PCRole"));
    // The sheets join the page control in the order of these calls, so that order is also the
    // order of the tabs.
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new vcl::TTabSheet(PCRole);
        p->setObjectName(QLatin1String(name));
        p->SetCaption(caption);
        p->SetPageControl(PCRole);
        return p;
    };
    TSGeneral = page("TSGeneral", QStringLiteral("General"));
    TSObjectPrivileges = page("TSObjectPrivileges", QStringLiteral("Object privileges"));
    TSRolePrivileges = page("TSRolePrivileges", QStringLiteral("Role privileges"));
    TSSystemPrivileges = page("TSSystemPrivileges", QStringLiteral("System privileges"));

    auto* general = new QGridLayout(TSGeneral);
    EName = new QLineEdit(TSGeneral);
    EName->setObjectName(QStringLiteral("EName"));
    EName->setMaxLength(128);
    RGIdentification = new vcl::TRadioGroup(TSGeneral);
    RGIdentification->setObjectName(QStringLiteral("RGIdentification"));
    RGIdentification->setTitle(QStringLiteral("Identification"));
    RGIdentification->SetItems({QStringLiteral("Not identified"), QStringLiteral("Identified by password"), QStringLiteral("Identified externally")});
    EPassword = UPasswordFields::NewPasswordEdit(TSGeneral, "EPassword");
    EPassword->setMaxLength(61);
    UEditorControls::AddRow(general, 0, 0, QStringLiteral("Name"), EName);
    general->addWidget(RGIdentification, 1, 1);
    UEditorControls::AddRow(general, 2, 0, QStringLiteral("Password"), EPassword);
    general->setRowStretch(3, 1);
    general->setColumnStretch(2, 1);

    // One field for the object and one for each privilege. The grid columns below are built from
    // the same ObjectPrivilegeFields list, so table and grid stay in step when the list changes.
    QStringList objFields{QStringLiteral("Object")};
    QList<int> objSizes{100};
    for (const QString& f : ObjectPrivilegeFields()) objFields << f, objSizes << 9;
    const QStringList roleFields{QStringLiteral("Role"), QStringLiteral("Grantable")};
    const QStringList sysFields{QStringLiteral("Privilege"), QStringLiteral("Grantable")};
    // Tables come in pairs with identical fields: the first is bound to a grid and edited, the one
    // ending in 2 keeps the loaded rows for comparison. A field added to one must be added to the
    // other.
    MT_ObjPriv = MakeTable(this, "MT_ObjPriv", objFields, objSizes);
    MT_ObjPriv2 = MakeTable(this, "MT_ObjPriv2", objFields, objSizes);
    MT_RolePriv = MakeTable(this, "MT_RolePriv", roleFields, {100, 9});
    MT_RolePriv2 = MakeTable(this, "MT_RolePriv2", roleFields, {100, 9});
    MT_SystemPriv = MakeTable(this, "MT_SystemPriv", sysFields, {40, 9});
    MT_SystemPriv2 = MakeTable(this, "MT_SystemPriv2", sysFields, {40, 9});

    DBGridObjectPrivileges = MakePage(TSObjectPrivileges, "DBGridObjectPrivileges", MT_ObjPriv, "tbarObjPrivs", tbarObjPrivs,
                                      tbObjPrivAdd, "tbObjPrivAdd", tbObjPrivDel, "tbObjPrivDel");
    DBGridRolePrivileges = MakePage(TSRolePrivileges, "DBGridRolePrivileges", MT_RolePriv, "tbarRolePrivs", tbarRolePrivs,
                                    tbRolePrivAdd, "tbRolePrivAdd", tbRolePrivDel, "tbRolePrivDel");
    DBGridSystemPrivileges = MakePage(TSSystemPrivileges, "DBGridSystemPrivileges", MT_SystemPriv, "tbarSystemPrivs", tbarSystemPrivs,
                                      tbSysPrivAdd, "tbSysPrivAdd", tbSysPrivDel, "tbSysPrivDel");
    grid::TColumnEh* object = AddColumn(DBGridObjectPrivileges, QStringLiteral("Object"), QStringLiteral("Object"), 150);
    object->SetButtonStyle(grid::cbsDropDown);
    object->SetAlwaysShowEditButton(true);
    for (const QString& f : ObjectPrivilegeFields()) {
        grid::TColumnEh* c = AddColumn(DBGridObjectPrivileges, f, f, 70);
        // A role takes no grant option (ORA-01926): granted or not.
        c->SetLookupList({QString(), kYes}, {QString(), QStringLiteral("Yes")});
        c->SetButtonStyle(grid::cbsDropDown);
        c->SetAlwaysShowEditButton(true);
    }
    grid::TColumnEh* role = AddColumn(DBGridRolePrivileges, QStringLiteral("Role"), QStringLiteral("Role"), 150);
    role->SetButtonStyle(grid::cbsDropDown);
    role->SetAlwaysShowEditButton(true);
    // The checkbox stores one of two texts, kYes or NO, in the same column that LoadPrivs fills
    // with the admin option read from the database.
    AddColumn(DBGridRolePrivileges, QStringLiteral("Grantable"), QStringLiteral("Grantable"), 70)->SetCheckboxKeys(kYes, QStringLiteral("NO"));
    grid::TColumnEh* privilege = AddColumn(DBGridSystemPrivileges, QStringLiteral("Privilege"), QStringLiteral("System privilege"), 200);
    privilege->SetButtonStyle(grid::cbsDropDown);
    privilege->SetAlwaysShowEditButton(true);
    AddColumn(DBGridSystemPrivileges, QStringLiteral("Grantable"), QStringLiteral("Grantable"), 70)->SetCheckboxKeys(kYes, QStringLiteral("NO"));
    // A new row starts with NO, so an untouched checkbox still holds one of its two keys. The
    // object table needs no such default, because an empty cell there already means not granted.
    for (db::TMemTableEh* t : {MT_RolePriv, MT_SystemPriv})
        t->OnNewRecord = [](db::TDataSet* d) { SetStr(d, QStringLiteral("Grantable"), QStringLiteral("NO")); };

    // Makes one slot per table; the table pointer is captured by value, since the parameter is
    // gone by the time the action fires. A closed table ignores the click.
    const auto append = [](db::TMemTableEh* t) {
        return [t] {
            if (!t->Active()) return;
            t->Append();
        };
    };
    connect(tbObjPrivAdd, &QAction::triggered, this, append(MT_ObjPriv));
    connect(tbRolePrivAdd, &QAction::triggered, this, append(MT_RolePriv));
    connect(tbSysPrivAdd, &QAction::triggered, this, append(MT_SystemPriv));
    const auto remove = [this](grid::TDBGridEh* g) {
        return [this, g] { vcl::RunHandled(this, [g] { TDBGridEhHelper::DeleteSelectedRecords(g); }); };
    };
    connect(tbObjPrivDel, &QAction::triggered, this, remove(DBGridObjectPrivileges));
    connect(tbRolePrivDel, &QAction::triggered, this, remove(DBGridRolePrivileges));
    connect(tbSysPrivDel, &QAction::triggered, this, remove(DBGridSystemPrivileges));
    // The pick lists of these two grids are filled when the grid first gets the focus, so opening
    // the form costs no query for them. The object grid is left out because LoadData sets its
    // list.
    DBGridRolePrivileges->installEventFilter(this);
    DBGridSystemPrivileges->installEventFilter(this);

    PCRole->SetActivePage(TSGeneral);
    SetUIObjectControl(PCRole);
    FormCreate();
    if (!HasOwner()) UDM::SetMainSessionForAllDS(this);
    // All six tables are opened here because LoadData returns early for a new role and never
    // reaches LoadPrivs. With closed tables the Add actions would do nothing.
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv, MT_ObjPriv2, MT_RolePriv2, MT_SystemPriv2})
        TMemTableEhHelper::CloseAndCreateDataSet(t);
}

void TFrmEditorRole::Register()
{
    UObjectEditors::RegisterEditorClass(igRole, [](QWidget* owner, const QString& caption) { return new TFrmEditorRole(owner, caption); });
}

// Fills the pick list on focus and then passes the event on, so the grid still handles it. Focus
// comes many times; the fill methods return at once when the list is there.
bool TFrmEditorRole::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == DBGridRolePrivileges) vcl::RunHandled(this, [this] { FillRoleList(); });
        else if (watched == DBGridSystemPrivileges) vcl::RunHandled(this, [this] { FillSystemPrivilegeList(); });
    }
    return TFrmTemplateObjectEditor::eventFilter(watched, event);
}

void TFrmEditorRole::FillRoleList()
{
    grid::TColumnEh* c = DBGridRolePrivileges->Columns()[0];
    // A filled list is kept for the life of the form. An empty one is tried again at the next
    // focus, so a failed load of the roles is not final.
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

// Works like FillRoleList but needs a connected main session, and leaves without a message when
// there is none. The key keeps the dictionary's spelling while the list shows lower case: CREATE
// TABLE is stored, create table is offered.
void TFrmEditorRole::FillSystemPrivilegeList()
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

// Does the form's part at once, then reads the role in a background task whose completion step
// fills the grids. It can run again on the same form, so it resets what an earlier load or the
// user left behind.
void TFrmEditorRole::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    for (QToolBar* b : {tbarObjPrivs, tbarRolePrivs, tbarSystemPrivs}) b->setEnabled(!bReanOnly);
    QStringList objects;
    // Read by row without moving the shared table's cursor.
    if (DM && DM->MT_CurrentUserObjects->Active()) {
        db::TMemTableEh* t = DM->MT_CurrentUserObjects;
        const db::TField* name = t->FieldByName(QStringLiteral("Name"));
        for (int r = 0; r < t->ViewRowCount(); ++r) objects << t->RowText(r, name, false);
    }
    // Set on each load, even to an empty list when the user's objects are not loaded, so it
    // follows the current state of the shared table.
    DBGridObjectPrivileges->Columns()[0]->SetPickList(objects);
    // A new role has nothing to read: the load ends here, and the tables keep the empty state the
    // constructor gave them.
    if (bNewObject) {
        RGIdentification->SetItemIndex(0);
        EndLoadData();
        return;
    }
    EName->setText(ObjectName);
    UEditorControls::SetFixed(EName);
    // A password left over from before a reload would make IsChangedForm report a change, as it
    // takes any text in this field for a new password.
    EPassword->clear();
    dac::TOraQuery* q = OraQueryAsync;
    // Name and query texts are fetched here so the task works on its own copies and does not
    // capture the form.
    const QString name = ObjectNameLD;
    const QString dba = DM->TS->GetMinSQL(QStringLiteral("RolePrivsDBA"));
    const QString all = DM->TS->GetMinSQL(QStringLiteral("RolePrivsALL"));
    // Shared by both closures: the task fills it and the completion step reads it, and it lives as
    // long as either closure does.
    auto loaded = std::make_shared<TLoadedPrivs>();
    StartBackgroundLoad(
        [q, name, dba, all, loaded] {
            q->Close();
            q->SetSQL(QStringLiteral("select authentication_type from sys.dba_roles where role = :n"));
            UDM::SetQueryParams(q, {QStringLiteral("n")}, {name});
            // Without the DBA view the identification shows "Not identified".
            try {
                q->Open();
                const QString type = q->Eof() ? QString() : q->Fields().Fields(0)->AsString();
                // PASSWORD gives 1 and EXTERNAL gives 2; any other type, or no row for the role,
                // gives 0.
                loaded->Identification = type == QLatin1String("PASSWORD") ? 1 : type == QLatin1String("EXTERNAL") ? 2 : 0;
            } catch (const rtl::EAbort&) {
                // An abort must end the whole load. Without this handler before the general one it
                // would be swallowed like an unreadable view, and the task would go on.
                throw;
            } catch (const rtl::Exception&) {
            }
            q->Close();
            q->SetSQL(dba);
            UDM::SetQueryParams(q, {QStringLiteral("n")}, {name});
            try {
                q->Open();
            } catch (const rtl::EAbort&) {
                throw;
            } catch (const rtl::Exception&) {
                // Any failure of the DBA query, not just a missing view, leads to the second
                // query. The parameter is set again because the statement text has changed.
                q->Close();
                q->SetSQL(all);
                UDM::SetQueryParams(q, {QStringLiteral("n")}, {name});
                try {
                    q->Open();
                } catch (const rtl::EAbort&) {
                    throw;
                } catch (const rtl::Exception& e) {
                    // Views the user may not read leave the grids empty without a word.
                    q->Close();
                    // ORA-00942 means the table or view does not exist for this user. Returning
                    // normally still lets the completion step run, with no rows but with the
                    // identification read above; other errors go on to the caller.
                    if (e.Message().contains(QLatin1String("ORA-00942"))) return;
                    throw;
                }
            }
            // All rows are fetched inside the task, so the form's thread does not wait for the
            // server while it fills the grids. The column order must match the one described at
            // TLoadedPrivs.
            for (; !q->Eof(); q->Next())
                loaded->Rows.push_back({q->Fields().Fields(0)->AsString(), q->Fields().Fields(1)->AsString(),
                                        q->Fields().Fields(2)->AsString(), q->Fields().Fields(3)->AsString()});
            q->Close();
        },
        [this, loaded] {
            // Remembers the loaded choice as the baseline; IsChangedForm and the password check
            // compare the current item with it.
            mRGIdentification = loaded->Identification;
            RGIdentification->SetItemIndex(mRGIdentification);
            LoadPrivs(*loaded);
        });
}

// Sorts the rows into three tables by their fourth field: S is a system privilege, R a granted
// role, and anything else belongs to an object.
void TFrmEditorRole::LoadPrivs(const TLoadedPrivs& Loaded)
{
    const std::vector<grid::TDBGridEh*> grids{DBGridObjectPrivileges, DBGridRolePrivileges, DBGridSystemPrivileges};
    for (grid::TDBGridEh* g : grids) TDBGridEhHelper::StartLoadingEx(g, QString());
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv}) {
        // Recreating the table drops the rows of an earlier load, which would otherwise appear
        // twice after a reload.
        TMemTableEhHelper::CloseAndCreateDataSet(t);
        t->DisableControls();
    }
    // Undoes the loading state in its destructor, so the controls and grids come back even when a
    // row fails to append. Column widths are fitted last, when the rows are in place.
    struct TEnd {
        TFrmEditorRole* E;
        std::vector<grid::TDBGridEh*> Grids;
        ~TEnd()
        {
            for (db::TMemTableEh* t : {E->MT_ObjPriv, E->MT_RolePriv, E->MT_SystemPriv}) t->EnableControls();
            for (grid::TDBGridEh* g : Grids) TDBGridEhHelper::EndLoadingEx(g);
            TDBGridEhHelper::OptimizeColsWidth(E->DBGridObjectPrivileges, {QStringLiteral("Object")}, 20, 300);
            TDBGridEhHelper::OptimizeColsWidth(E->DBGridRolePrivileges, {QStringLiteral("Role")}, 20, 300);
            TDBGridEhHelper::OptimizeColsWidth(E->DBGridSystemPrivileges, {QStringLiteral("Privilege")}, 20, 300);
        }
    } end{this, grids};
    // One row per object, its privileges pivoted into the columns.
    std::vector<std::array<QString, 4>> objects;
    for (const auto& r : Loaded.Rows)
        if (r[3] != QLatin1String("S") && r[3] != QLatin1String("R")) objects.push_back(r);
    // Two loaded rows for the same object with different privileges become one grid row with two
    // cells marked.
    AppendRows(MT_ObjPriv, PivotObjectPrivileges(objects));
    for (const auto& r : Loaded.Rows) {
        // For S and R rows the second field is the admin option and goes to Grantable. A row
        // CREATE TABLE, YES, empty, S becomes CREATE TABLE with Grantable YES in the system table.
        if (r[3] == QLatin1String("S")) MT_SystemPriv->AppendRecord({r[0], r[1]});
        else if (r[3] == QLatin1String("R")) MT_RolePriv->AppendRecord({r[0], r[1]});
    }
    // The twins must be copied after the tables are complete and before the user can edit; a row
    // missing from a twin would later look like a new grant.
    TMemTableEhHelper::LoadFromDS(MT_ObjPriv2, MT_ObjPriv);
    TMemTableEhHelper::LoadFromDS(MT_RolePriv2, MT_RolePriv);
    TMemTableEhHelper::LoadFromDS(MT_SystemPriv2, MT_SystemPriv);
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv}) t->First();
}

void TFrmEditorRole::DisableFormControls()
{
    TFrmTemplateObjectEditor::DisableFormControls();
    // The typed name is brought to its dictionary form here, and the generated statements use
    // ObjectName, not the edit field.
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EName->text());
    // Posts a row still being edited, so that its last cell counts when the rows are compared.
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv}) TMemTableEhHelper::PostIfEdit(t);
}

// Stops input that cannot become a valid script, and shows the page concerned before the message.
// An empty password passes for an existing role that already has password identification, because
// keeping it needs no statement.
void TFrmEditorRole::CheckBeforeGenerateSQL()
{
    for (db::TMemTableEh* t : {MT_ObjPriv, MT_RolePriv, MT_SystemPriv}) TMemTableEhHelper::PostIfEdit(t);
    // Oracle has no way to write a double quote inside a quoted password. The test applies
    // whichever identification is chosen.
    if (EPassword->text().contains(u'"')) UFunc::ShowError(QStringLiteral("A password cannot hold a double quote"));
    // A password identification is written only with the password to set.
    if (RGIdentification->ItemIndex() == 1 && EPassword->text().isEmpty() && (bNewObject || mRGIdentification != 1)) {
        PCRole->SetActivePage(TSGeneral);
        UFunc::ShowError(QStringLiteral("Enter the password"));
    }
    // Zero means no such row; any other value is the row number and goes into the message
    // unchanged.
    if (const int row = RowWithoutObject(Rows(MT_ObjPriv))) {
        PCRole->SetActivePage(TSObjectPrivileges);
        UFunc::ShowError(QStringLiteral("Object privileges, row %1: a privilege is ticked but no object is named").arg(row));
    }
}

// Gives the second line of both create role and alter role, with the statement end. For a password
// it writes the mask constant instead of the typed text, so the password does not show in the
// script.
QString TFrmEditorRole::AddChenges() const
{
    const QString ddl = UPreferences::EndDDLChar();
    switch (RGIdentification->ItemIndex()) {
    case 0: return QStringLiteral("  not identified") + ddl;
    case 1: return QStringLiteral("  ") + UEditorControls::kMaskedPassword + ddl;
    case 2: return QStringLiteral("  identified externally") + ddl;
    default: return QString();
    }
}

// Compares each table with its loaded twin and joins the statements under one heading per kind.
// Create tells the helpers that the role is new; the fifth argument of AdminOptionStatements
// separates roles (true) from system privileges (false).
QString TFrmEditorRole::CheckChangePrivileges(const QString& Role, bool Create)
{
    const QString ddl = UPreferences::EndDDLChar();
    QString script;
    AppendBlock(script, ObjectPrivilegeStatements(Rows(MT_ObjPriv), Rows(MT_ObjPriv2), Role, Create, ddl), "-- Grant/Revoke object privileges");
    AppendBlock(script, AdminOptionStatements(Rows(MT_RolePriv), Rows(MT_RolePriv2), Role, Create, true, ddl), "-- Grant/Revoke role privileges");
    AppendBlock(script, AdminOptionStatements(Rows(MT_SystemPriv), Rows(MT_SystemPriv2), Role, Create, false, ddl),
                "-- Grant/Revoke system privileges");
    // For an existing role the caller tests the result for emptiness, so blank space alone must
    // not count as a change. For a new role GenerateSQL trims the end itself.
    if (!Create) script = script.trimmed();
    return script;
}

// Besides answering whether anything changed, it writes the change script into SMSQLWin, and
// clears that text when there is none. GenerateSQL relies on this.
bool TFrmEditorRole::IsChangedForm()
{
    TFrmTemplateObjectEditor::IsChangedForm();
    QString text;
    const int item = RGIdentification->ItemIndex();
    // The stored password cannot be read back, so any typed text counts as a change. With item 1
    // loaded and still chosen, typing a password gives an alter role; leaving the field empty
    // gives none.
    if (item != mRGIdentification || !EPassword->text().isEmpty())
        text = QStringLiteral("-- Modify the role\nalter role ") + ObjectName + u'\n' + AddChenges();
    const QString privileges = CheckChangePrivileges(ObjectName, false);
    if (!privileges.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += privileges;
    }
    SMSQLWin->SetText(text);
    return !text.isEmpty();
}

void TFrmEditorRole::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    // For a changed role the script is already in SMSQLWin after this call. An unchanged role goes
    // on and shows the create script for its present state.
    if (!bNewObject && IsChangedForm()) return;
    QString text = QStringLiteral("-- Create the role\ncreate role ") + ObjectName + u'\n' + AddChenges();
    const QString privileges = CheckChangePrivileges(ObjectName, true);
    if (!privileges.isEmpty()) text += u'\n' + privileges;
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    SMSQLWin->SetText(text);
}

// Connects the masked script with the real password. The filter holds its own copy of the text, so
// it does not depend on the edit field when it runs; with no password typed there is nothing to
// replace and no filter.
TFrmTemplateObjectEditor::TSendFilter TFrmEditorRole::SendFilter()
{
    if (EPassword->text().isEmpty()) return {};
    const QStringList passwords{EPassword->text()};
    return [passwords](const QString& shown) { return UEditorControls::UnmaskPasswords(shown, passwords); };
}
