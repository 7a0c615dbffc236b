// The object editors as DDL generators: an editor made without owner is never shown; it loads
// the object on the main session and its SQL mode writes the script of the unchanged object,
// which the DDL extraction takes (GetDDLForObj, ChangeToIOT).

#include "editors/UObjectEditors.h"

#include <memory>

#include <QLineEdit>
#include <QRadioButton>

#include "core/UObjectsOperations.h"
#include "editors/UFrmEditorTable.h"
#include "editors/UFrmTemplateObjectEditor.h"
#include "platform/editor/SyntaxMemo.h"

namespace UObjectEditors {

namespace {

std::unique_ptr<TFrmTemplateObjectEditor> LoadHidden(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                                     const QString& DBLink)
{
    std::unique_ptr<TFrmTemplateObjectEditor> e(GetObjectEditorFrm(Kind, QString(), nullptr));
    e->ObjectOwner = Owner;
    e->ObjectName = Name;
    e->ObjectDBLink = DBLink;
    e->ft = Kind;
    e->bNewObject = false;
    e->bReanOnly = false;
    e->LoadData(true);
    // An object that is not there turns the editor into a new one: it has no DDL.
    if (!e->WaitForLoadData() || e->bNewObject) return nullptr;
    return e;
}

} // namespace

QString HiddenEditorScript(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink)
{
    std::unique_ptr<TFrmTemplateObjectEditor> e = LoadHidden(Kind, Owner, Name, DBLink);
    if (!e) return QString();
    e->bSQLModeClick();
    return e->SMSQLWin->Text();
}

QString TableAsIOTScript(const QString& Owner, const QString& Name)
{
    std::unique_ptr<TFrmTemplateObjectEditor> e = LoadHidden(igTable, Owner, Name, QString());
    auto* table = dynamic_cast<TFrmEditorTable*>(e.get());
    if (!table) return QString();
    // The CREATE script of the form with its organisation turned to index, whatever the
    // ALTER script would make of that change.
    table->PostMemTables();
    table->RBOrganizationIndex->setChecked(true);
    // An index-organised table takes no PCTUSED (ORA-25192).
    table->EPctUsed->clear();
    table->SMSQLWin->SetText(QString());
    table->DisableFormControls();
    table->CreateTableScript();
    table->EnableFormControls();
    return table->SMSQLWin->Text();
}

void RegisterDDLRoutes()
{
    UObjectsOperations::TRoutes& r = UObjectsOperations::Routes();
    r.HiddenEditorScript = HiddenEditorScript;
    r.TableAsIOTScript = TableAsIOTScript;
}

} // namespace UObjectEditors
