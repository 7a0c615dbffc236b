/*
 * Maps object types to the factories of their editor windows and opens the right window for a
 * database object. Editors are registered by type first; OpenObjectEditor then reuses a window
 * already open for the object or makes, fills, loads and shows a new one. GlobOpenObjectEditor
 * sits above it: it turns a part of a table, such as a column or an index, into its table plus a
 * page to go to, and chooses between object and script editor. RegisterRoutes hands these
 * functions to UObjectsOperations, which can then call them through its route table.
 */
#include "editors/UObjectEditors.h"

#include <QHash>
#include <QSet>

#include "core/UDM.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"

#include <QMainWindow>
#include "core/UObjectsOperations.h"
#include "editors/UFrmTemplateObjectEditor.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"

namespace UObjectEditors {

namespace {
// The registries are statics inside functions, made at first use, so registering works even during
// static initialisation.
QHash<int, TEditorFactory>& Classes()
{
    static QHash<int, TEditorFactory> classes;
    return classes;
}
QHash<int, TEditorReadAheadStart>& ReadAheads()
{
    static QHash<int, TEditorReadAheadStart> starts;
    return starts;
}
QSet<int>& NoDDLClasses()
{
    static QSet<int> kinds;
    return kinds;
}
} // namespace

void RegisterNoDDLClass(TObjectTypeIg Kind)
{
    NoDDLClasses().insert(Kind);
}

bool EditorGivesDDL(TObjectTypeIg Kind)
{
    // The mark only takes DDL away; a type without a registered editor gives none either way.
    return HasEditorClass(Kind) && !NoDDLClasses().contains(Kind);
}

void RegisterEditorClass(TObjectTypeIg Kind, TEditorFactory Factory, TEditorReadAheadStart ReadAhead)
{
    Classes().insert(Kind, std::move(Factory));
    // Registering a type again without a read-ahead removes the former one, so it is not left
    // paired with the new factory.
    if (ReadAhead) ReadAheads().insert(Kind, std::move(ReadAhead));
    else ReadAheads().remove(Kind);
}

void UnregisterEditorClass(TObjectTypeIg Kind)
{
    Classes().remove(Kind);
    ReadAheads().remove(Kind);
}

bool HasEditorClass(TObjectTypeIg Kind)
{
    return Classes().contains(Kind);
}

TFrmTemplateObjectEditor* GetObjectEditorFrm(TObjectTypeIg Kind, const QString& Caption, QWidget* Owner)
{
    // An unregistered type yields an empty factory, which becomes the exception below.
    const TEditorFactory factory = Classes().value(Kind);
    if (!factory)
        throw rtl::Exception(QStringLiteral("At now moment we don't have editor for ") + UObjectTypes::GetObjectTypeAsTextLower(Kind));
    return factory(Owner, Caption);
}

TFrmTemplateObjectEditor* OpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                                           const QString& DBLink, bool NewObject, bool ReadOnly, const QString& Page)
{
    // A window found here is kept as it is: it is not loaded again, and NewObject and ReadOnly
    // have no effect on it.
    auto* editor = qobject_cast<TFrmTemplateObjectEditor*>(UObjectsOperations::FindSameObjectWindow(Owner, Name, DBLink, Kind));
    if (!editor) {
        const QString caption = UObjectsOperations::ObjectEditorCaption(Kind, Owner, Name, DBLink, NewObject, ReadOnly);
        // An existing object's first reading starts before its window is made.
        std::shared_ptr<TEditorReadAhead> ahead;
        // A new object has nothing to read yet, and a type without a read-ahead leaves the pointer
        // empty.
        if (!NewObject)
            if (const TEditorReadAheadStart start = ReadAheads().value(Kind)) ahead = start(Owner, Name, DBLink);
        editor = GetObjectEditorFrm(Kind, caption, UMainWindow::Form());
        // The read-ahead and the object's identity are set before LoadData, which runs on this
        // editor and can rely on them.
        editor->ReadAhead = std::move(ahead);
        editor->SetPanelCaption(caption, false);
        editor->ObjectOwner = Owner;
        editor->ObjectName = Name;
        editor->ObjectDBLink = DBLink;
        editor->ft = Kind;
        editor->bNewObject = NewObject;
        editor->bReanOnly = ReadOnly;
        editor->LoadData(true);
        // If ft is igUnknown after loading, the window is not shown, though the pointer is still
        // returned.
        if (editor->ft != igUnknown) {
            editor->SetReadOnlyProps();
            editor->show();
        }
    }
    // Runs for a reused window too, so choosing another column of an open table moves to it.
    if (Kind == igTable && !Page.isEmpty()) editor->LocateOpenObject(Page);
    return editor;
}

bool GlobOpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& FuncName,
                          const QString& DBLink, bool ReadOnly)
{
    // DM is tested first because it may still be null.
    if (!DM || !DM->OraSessionMain->Connected()) {
        UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
        return false;
    }
    TObjectTypeIg kind = Kind;
    QString owner = Owner, name = Name, page;
    // A table's parts open the table; FuncName says where it is.
    const int dot = FuncName.indexOf(QLatin1Char('.'));
    switch (Kind) {
    case igColumn: case igIndex: case igTableComment:
        // For column ENAME with FuncName SCOTT.EMP the owner is SCOTT, the name EMP and the page
        // COLUMN_ENAME. The page uses the parameter Name, as the local name now holds the table.
        owner = FuncName.left(dot);
        name = FuncName.mid(dot + 1);
        page = (Kind == igColumn ? QStringLiteral("COLUMN_") : Kind == igIndex ? QStringLiteral("INDEX_") : QStringLiteral("TABLE_"))
               + Name;
        kind = igTable;
        break;
    case igColumnComment: {
        // SCOTT.EMP.ENAME has dots at 5 and 9, so the table is the 3 characters from 6 and the
        // page is COLUMN_ENAME. Without a second dot the table name runs to the end and the page
        // is just COLUMN_.
        const int next = FuncName.indexOf(QLatin1Char('.'), dot + 2);
        owner = FuncName.left(dot);
        name = FuncName.mid(dot + 1, next < 0 ? -1 : next - dot - 1);
        page = QStringLiteral("COLUMN_") + (next < 0 ? QString() : FuncName.mid(next + 1));
        kind = igTable;
        break;
    }
    case igConstraint:
        // The table name starts at the third character of FuncName here; the owner stays as
        // passed.
        name = FuncName.mid(2);
        page = QStringLiteral("CONSTRAINT_") + Name;
        kind = igTable;
        break;
    default:
        break;
    }
    // Asks about the mapped kind, so a column or constraint opens in whatever editor its table
    // uses. Only the object editor receives the page.
    switch (UObjectsOperations::GetObjectEditorType(kind)) {
    case UObjectsOperations::oetObjectEditor:
        OpenObjectEditor(kind, owner, name, DBLink, false, ReadOnly, page);
        break;
    case UObjectsOperations::oetScriptEditor:
        UObjectsOperations::OpenScriptEditor(kind, owner, name, FuncName, DBLink, false, ReadOnly, -1, false);
        break;
    default:
        return false;
    }
    // Records what was opened: for a part of a table this is the table itself. An exception while
    // opening skips it.
    UObjectsOperations::AddIntoRecentObjects(kind, owner, name);
    return true;
}

void RegisterRoutes()
{
    UObjectsOperations::TRoutes& r = UObjectsOperations::Routes();
    // The lambda drops the editor pointer that OpenObjectEditor returns.
    r.OpenObjectEditor = [](TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                            bool NewObject, bool ReadOnly, const QString& Page) {
        OpenObjectEditor(Kind, Owner, Name, DBLink, NewObject, ReadOnly, Page);
    };
    r.GlobOpenObjectEditor = GlobOpenObjectEditor;
    r.HasObjectEditor = HasEditorClass;
    RegisterDDLRoutes();
}

} // namespace UObjectEditors
