#pragma once
// The object operations other subsystems call: the naming rules of objects, and the routing of
// every request that opens a window of another kind (an object editor, a program window, a SQL
// window...) or asks the object browser. The routed entries are filled at start-up by the folders
// that own those windows (each registers its own entries in Routes()), so a unit opens another
// kind's window without including it. An entry nobody has filled is a window kind this build
// lacks: a caller that offers a command for it asks IsRouted and disables the command; calling
// it opens nothing and answers "nothing" (igUnknown, false, an empty text).

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;

#include "core/UObjectTypes.h"

class QWidget;
namespace editor { class TSyntaxMemo; }
namespace dac { class TOraSession; }

namespace UObjectsOperations {

// How a kind opens: not at all, in an object editor, or in a program window.
enum TObjectEditorTypeIg { oetUnknown, oetObjectEditor, oetScriptEditor };
TObjectEditorTypeIg GetObjectEditorType(TObjectTypeIg Kind);

// The object a document window shows, in dictionary spelling (no enclosing quotes).
struct TObjectIdentity {
    TObjectTypeIg Kind = igUnknown;
    QString Owner, Name, DBLink;
};
// A window that may show one database object (the script-window base implements it, so object
// editors and program windows answer alike).
class TObjectWindow {
public:
    virtual ~TObjectWindow() = default;
    // False when the window shows no object.
    virtual bool ShownObject(TObjectIdentity& Identity) const = 0;
};
// The first document window (in the main window's order) showing the object: same kind, link,
// owner and name, the names compared exactly after their enclosing quotes are taken off. It is
// brought to the front. nullptr for an empty name or when none shows it.
QWidget* FindSameObjectWindow(const QString& Owner, const QString& Name, const QString& DBLink, TObjectTypeIg Kind);

// The caption of an object editor or program window: "Create", "View" or "Edit", the kind's
// lower-case text, a blank, then (not for a new object) the name as the kind writes it. A program
// window always ends with the full name and the link.
QString ObjectEditorCaption(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                            bool NewObject, bool ReadOnly);
QString ScriptEditorCaption(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                            bool NewObject, bool ReadOnly);
// Whether the kind opens in a window of this build: a program window once routed, an object
// editor once an editor class is registered for it. The menus enable Open and View by it.
bool OpensInWindow(TObjectTypeIg Kind);
// Whether QueryObject queries the kind in this build (Query data, View data).
bool QueriesInWindow(TObjectTypeIg Kind);
// The browser's recent objects receive the object (nothing while no browser takes the route).
void AddIntoRecentObjects(TObjectTypeIg Kind, const QString& Owner, const QString& Name);

// Whether "owner." is written in front of a name: never for an empty owner,
// always when the preference to add the owner is ticked, otherwise when the
// owner is not the logged-on user (compared without regard to case).
bool NeedAddOwner(const QString& Owner);

// Name in object-name case, "owner." in front when NeedAddOwner, ".extra" after
// when Extra is not empty.
QString GetFullVariantObjName(const QString& Owner, const QString& Name, const QString& Extra);
// The full CREATE OR REPLACE text of a stored unit from its stored source, whose
// leading type word the caller has removed. The head is written in lower case
// when the source writes the unit's name in lower case.
QString GetFullCreateOrReplaceScript(const QString& ObjType, const QString& Owner,
                                     const QString& Name, const QString& Source);

// The routed entries, named and typed as the entry points below that call them.
struct TRoutes {
    std::function<TObjectTypeIg(const QString& Word, const QString& Text, int Position, QString& Owner,
                                QString& Name, QString& SubObject, QString& DBLink, bool Option,
                                editor::TSyntaxMemo* Editor)>
        GetObjectTypeFromInputWord;
    std::function<void(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject,
                       const QString& DBLink, bool NewObject, bool ReadOnly, int Line, bool Option)>
        OpenScriptEditor;
    std::function<void(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                       bool NewObject, bool ReadOnly, const QString& Page)>
        OpenObjectEditor;
    std::function<bool(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject,
                       const QString& DBLink, bool ViewOnly)>
        GlobOpenObjectEditor;
    std::function<QString(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink)>
        GetDDLForObj;
    std::function<void(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly,
                       const QString& SubObject, const QString& DBLink)>
        QueryObject;
    // Whether an editor class is registered for the kind (the object editors fill it).
    std::function<bool(TObjectTypeIg Kind)> HasObjectEditor;
    // Whether QueryObject queries the kind.
    std::function<bool(TObjectTypeIg Kind)> QueriesKind;
    // The browser's recent objects receive an opened or queried object.
    std::function<void(TObjectTypeIg Kind, const QString& Owner, const QString& Name)> AddIntoRecentObjects;
    std::function<void(const QString& FileName)> NewCmdWindowWithFileAndExecute;
    std::function<void(const QString& Text)> NewCmdWindowWithText;
    // The links-for-object window for a table, its search started (owner and table upper-cased).
    std::function<void(const QString& Owner, const QString& Table)> ShowLinksObjectsFor;
    std::function<void(const QString& Text, const QString& Caption)> NewSQLWindowWithText;
    // The Export Tables window listing the owner's tables, moved to the table (the browser's
    // "Export data").
    std::function<void(const QString& Owner, const QString& Table)> ExportTableData;
    std::function<void(const QString& Text, const QString& Caption)> NewSQLWindowWithTextAndExecute;
    // A new explain-plan window holding the text, explained at once; the package owner names
    // the unit the text comes from (for its constants).
    std::function<void(const QString& Text, const QString& FromPackageOwner)> NewExplainPlanWindowWithText;
    // The advanced statistics dialog for an object ("TABLE", "INDEX"...).
    std::function<void(const QString& TypeWord, const QString& Owner, const QString& Name)> ShowFrmAnalyzeAdvanced;
    // The object browser reloads its folders of a kind (after DDL run elsewhere).
    std::function<void(TObjectTypeIg Kind)> RefreshObjectType;
    // The browser shows a compiled unit's new state; false when it could not (a folder reload follows).
    std::function<bool(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool Invalid)> RefreshObjectState;
    // Objects of the object tree were dropped on an editor: the browser's drop menu at
    // that point (global coordinates) inserts text for them.
    std::function<void(editor::TSyntaxMemo* Editor, const QPoint& GlobalPos)> PopupDropMenu;
    // The objects a drag of the object tree carries (its selected nodes, in selection order;
    // none for other data); the browser fills it. Unfilled, a window refuses the tree's drops
    // that need them.
    std::function<QList<TObjectIdentity>(const QMimeData* Data)> DraggedObjects;
    // ---- the editors' object menu, from the object browser's operations
    // Whether the command applies to the kind: Check names the predicate of
    // UMenuOperationForObjectType without "CheckMenuItem_" ("Open", "Drop", ...).
    std::function<bool(const QString& Check, TObjectTypeIg Kind)> CheckMenuItem;
    // A synonym's target (owner, name, kind); false, all untouched, when it has none.
    std::function<bool(QString& Owner, QString& Name, TObjectTypeIg& Kind)> GetSynonymObject;
    // A new test window holding the template (Text is empty at every use).
    std::function<void(const QString& Text)> NewTestWndFromObj;
    // A new test window with a block that calls the subprogram (ProcFunc: a package's member).
    std::function<void(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& ProcFunc)>
        GlobTestButton;
    // ---- the ER diagram and the object browser
    // Objects of the browser's tree dropped on a diagram window (the browser fills it).
    std::function<void(QWidget* Diagram)> DragDropOnERDiagram;
    // The diagram takes the dropped tables, views and materialized views: three lists of equal
    // length, the kind as upper-case text, the owner and the name (the diagram fills it).
    std::function<void(QWidget* Diagram, const QStringList& Types, const QStringList& Owners, const QStringList& Names)>
        InitErDiagramTableData;
    // Drops the object (the caller has asked and checked the drop protection); true when dropped.
    std::function<bool(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& SubObject,
                       bool Purge)>
        DropObject;
    // The object browser's owner list: its item index (0 current user, 1 all users, 2 on a single
    // user) and text; false while there is no browser.
    std::function<bool(int& Index, QString& Text)> BrowserOwnerList;
    // A new synonym editor ("Create") whose target is the object.
    std::function<void(const QString& Owner, const QString& Name)> CreateNewSynonymForObject;
    // ---- the DDL extraction's hidden windows
    // The script a hidden editor of the kind writes for the loaded, unchanged object (the object
    // editors fill it; the kind must have a registered class).
    std::function<QString(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink)>
        HiddenEditorScript;
    // The table's CREATE script as an index-organised table, from a hidden table editor.
    std::function<QString(const QString& Owner, const QString& Name)> TableAsIOTScript;
    // A hidden program window's specification and body texts of the unit (body empty when the
    // unit has none); false when nothing was loaded.
    std::function<bool(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                       QString& Spec, QString& Body)>
        ProgramUnitTexts;
    // ---- object commands of the object browser's operations
    // Asks the new name and renames a table or view; true when renamed, NewName as written.
    std::function<bool(TObjectTypeIg Kind, const QString& Owner, const QString& Name, QString& NewName)> RenameObject;
    // Asks the copy's owner and name and creates it (with the rows when WithData); true when made.
    std::function<bool(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool WithData)> CopyObject;
    // Asks, then deletes every row on the session (the main one when null); TypeText: "TABLE"...
    std::function<bool(const QString& TypeText, const QString& Owner, const QString& Name, bool WithCommit,
                       dac::TOraSession* Session)>
        DeleteAllRecordsCmd;
    // The record count dialog on the object.
    std::function<void(TObjectTypeIg Kind, const QString& Owner, const QString& Name)> ShowFrmRecordCount;
    // A new program window for a unit of the kind that does not exist yet, holding the text.
    std::function<void(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& Text)> OpenNewUnitWithText;
};

// The object commands above; nothing (false) while no browser takes their routes.
bool RenameObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, QString& NewName);
bool CopyObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool WithData);
bool DeleteAllRecordsCmd(const QString& TypeText, const QString& Owner, const QString& Name, bool WithCommit,
                         dac::TOraSession* Session = nullptr);
void ShowFrmRecordCount(TObjectTypeIg Kind, const QString& Owner, const QString& Name);
// The browser's owner list (index and text); false, both untouched, while no browser takes the route.
bool BrowserOwnerList(int& Index, QString& Text);
// A new synonym editor for the object; nothing while no editor takes the route.
void CreateNewSynonymForObject(const QString& Owner, const QString& Name);
// The lines of a new row trigger on the table: "CREATE OR REPLACE TRIGGER NEW_TRIGGER", before
// insert, update or delete, for each row, an empty body; names with their owner only when needed.
QString CreateTriggerTemplate(const QString& AOwner, const QString& ATableName);
// A new program window holding that template; nothing while no window takes the route.
void OpenCreateTriggerWnd(const QString& AOwner, const QString& ATableName);
// Tests a database link on the main session (inside a savepoint rolled back at the end): a report
// of lines "DBLink name : ", "Connection  : " Successful or Failed, "Error       : ", "DB Name     : ",
// "DB Version  : "; empty while not connected. Errors of the savepoint commands are shown and abort.
QString CheckValidDBLink(const QString& DBLinkName);

// ---- the program's own DDL (UObjectsOperations_DDL.cpp), each on DM->QExecSQLCmd, closed after
// The unit's text closed for a script: trailing white space removed, ";" added when the DDL
// terminator is ";" and the text lacks one, then CR LF "/" CR LF CR LF.
QString EndScriptText(const QString& Text);
// "CREATE OR REPLACE VIEW name" with the object type or column list, " AS", the query and the
// terminator, then the table comment when there is one. Text, columns and comment come
// through the link when one is given; an unknown view gives the header alone.
QString GetViewScript(const QString& AObjectOwner, const QString& AObjectName, const QString& AObjectDBLink);
// "create [unique |bitmap ]index ... on ... (...)", the storage lines when the storage
// preference is ticked and the compress clause; empty for an unknown index.
QString GetIndexScript(const QString& AObjectOwner, const QString& AObjectName, const QString& AObjectDBLink);
// The view's columns "(A, B)" (identifier form) when the preference to add them is on and the
// main session is connected; else empty, without a query.
QString GetViewFields(const QString& FObjectOwner, const QString& FObjectName, const QString& FObjectDBLink);

// ---- object utilities (UObjectsOperations_Utils.cpp)
// A new SQL window "SQL Window - Change N to IOT" with the script that copies the table aside,
// re-creates it index-organised (a hidden table editor's script), copies the rows back and adds
// the referencing keys of other tables again; the copy's drop is left commented out. A table
// without primary key is refused with a message. Nothing is run.
void ChangeToIOT(const QString& AOwner, const QString& AName);
// The conversion script ChangeToIOT shows (empty, after a message, when refused).
QString ChangeToIOTScript(const QString& AOwner, const QString& AName);
// Runs sys.dbms_errlog.create_error_log for the table on the main session and reports it; a
// failure shows the command and the server's message.
void Create_dbms_ErrLog_Table(const QString& AObjectOwner, const QString& AObjectName);
// The view's query (its DDL with the header commented out, without the comment statements
// after it) in a new explain-plan window; nothing for an empty DDL.
void ShowExplainPlanForObject(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                              const QString& AObjectDBLink);

// The drag type of objects dragged from the object tree; editors take drops of it.
inline const char* ObjectTreeDragType() { return "application/x-kestrin-object-tree"; }

// The table the owning folders fill at start-up; a folder sets only its own entries.
TRoutes& Routes();
// Whether an entry is filled, e.g. IsRouted(&TRoutes::OpenScriptEditor).
template <class F>
bool IsRouted(F TRoutes::*Entry)
{
    return static_cast<bool>(Routes().*Entry);
}

// Resolves a (possibly dotted, quoted or "@link") name taken from Text at the
// 1-based Position. The four outputs are emptied first; igUnknown when nothing matches.
TObjectTypeIg GetObjectTypeFromInputWord(const QString& Word, const QString& Text, int Position,
                                         QString& Owner, QString& Name, QString& SubObject,
                                         QString& DBLink, bool Option, editor::TSyntaxMemo* Editor);
// Opens (or activates) the program window of a stored unit; Line -1 leaves the caret alone.
void OpenScriptEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                      const QString& SubObject, const QString& DBLink, bool NewObject,
                      bool ReadOnly, int Line, bool Option);
// Opens an object editor; Page names the page to show (empty: the first).
void OpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                      bool NewObject, bool ReadOnly, const QString& Page);
// Opens the object in the editor window of its kind; false when nothing opened (always for igUnknown).
bool GlobOpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                          const QString& SubObject, const QString& DBLink, bool ViewOnly);
// The object's DDL text (the browser fills the route: the program's own scripts, else the
// server's DBMS_METADATA; see UObjectsOperations_DDL.cpp).
QString GetDDLForObj(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink);
// A new SQL window that queries the object's rows.
void QueryObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly,
                 const QString& SubObject, const QString& DBLink);
// A new command window that runs the file.
void NewCmdWindowWithFileAndExecute(const QString& FileName);
// A new command window holding the text on its Editor page, shown; nothing runs.
void NewCmdWindowWithText(const QString& Text);
// The links window for "owner.table" or "table" (owner DM's user): split at the first ".",
// both upper-cased. Nothing while no window takes the route (IsRouted(&TRoutes::ShowLinksObjectsFor)).
void ShowLinksObjectsFor(const QString& OwnerDotName);
// The Export Tables window on one table; nothing while no window takes the route.
void ExportTableData(const QString& Owner, const QString& Table);
// Opens a new SQL window holding the text; a caption names its list panel.
void NewSQLWindowWithText(const QString& Text, const QString& Caption);
// The same, and executes the text at once.
void NewSQLWindowWithTextAndExecute(const QString& Text, const QString& Caption);
// The object browser reloads its folders of that kind.
void RefreshObjectType(TObjectTypeIg Kind);
// The browser shows the unit's state after a compile; false when it did not (nothing routed).
bool RefreshObjectState(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool Invalid);
// A new explain-plan window explaining the text: nothing when none of the words "select",
// "merge", "insert", "update", "delete", "index" occurs in it; else its INTO clause is put in a
// comment (UFunc::CommentInto) and the window opens and explains it at once.
void NewExplainPlanWndFromStr(const QString& Text, const QString& FromPackageOwner = QString());
// The same for the editor's selection, or its whole text when nothing is selected.
void NewExplainPlanWndFromSynMemo(editor::TSyntaxMemo* Editor, const QString& FromPackageOwner = QString());
// The advanced statistics dialog; nothing while no window takes the route.
void ShowFrmAnalyzeAdvanced(const QString& TypeWord, const QString& Owner, const QString& Name);
// A new test window holding the template.
void NewTestWndFromObj(const QString& ObjText);
// A new test window with a block that calls the stored subprogram.
void GlobTestButton(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                    const QString& AObjectProcFunc);

// ---- the file compare program (UObjectsOperations_Compare.cpp)
// The program that compares two files: the preference "File compare program" (a
// path, or a name on PATH), else meld, else kdiff3 on PATH. Empty, with Error set to
// what the user is told, when there is none.
QString FindFileCompareProgram(QString* Error = nullptr);
// The program's arguments for two titled files: meld's and kdiff3's title options,
// any other program only the two files.
QStringList FileCompareArguments(const QString& Program, const QString& File1, const QString& Caption1,
                                 const QString& File2, const QString& Caption2);
// Shows Text1 (titled Caption1) against the file File2, or against Text2 when File2 is
// empty (titled Caption2), in the file compare program, started without waiting. The
// texts go to temporary files (UTF-8, readable by the owner alone) that stay. False,
// after a message in the error window, when no program is found or it cannot start.
bool ShowMergeWindow2(const QString& Caption1, const QString& Caption2, const QString& Text1, const QString& Text2,
                      const QString& File2);

// ---- the overloads of a stored subprogram (UObjectsOperations_FuncsVariants.cpp)
// Appends one signature per overload ("function name(arg in type, ...)", pProcName the name
// written) of the standalone subprogram Owner.Name, or for igPackageProcFunc of the member
// ProcFunc of package Owner.Name, from DM->QProcParams, whose filter then stays on the first
// overload number without rows. Nothing when its session is not connected; a failing query
// is shown (UFunc::ShowError) and aborts.
void GetFuncsVariants(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                      const QString& AObjectProcFunc, const QString& pProcName, QStringList& sl);

// The named-notation parameter list "(a => :a,<line break and ALen + name blanks>b => :b)" of the
// subprogram (the overload the user picks when there are several; cancelled: empty), pProcName the
// name to call, ResultType the local result variable's type of a function whose result a bind
// cannot hold (empty otherwise), IsFunction. DM->QProcParams keeps the chosen overload's filter.
// Cancelled, when given, tells whether the user cancelled the overload choice.
QString GetFuncParams(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                      const QString& AObjectProcFunc, int ALen, QString& pProcName, QString& ResultType,
                      bool& IsFunction, bool* Cancelled = nullptr);
// Asks to recompile with debug information the units among the object and what it depends on that
// lack it, and does so on Yes (a package body as its package, once).
void CheckDebugInformationInProc(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName);

// Prints the editor's text (its font, tabs kept) through the UI service
// (UObjectsOperations_Print.cpp).
void PrintSyntaxMemo(editor::TSyntaxMemo* Editor);

// The key column lists of the table's unique indexes (DM.OraQuery2's session, the text
// "GetUniqueIndexes"): one line an index in index-name order, its columns in position order
// joined by ", ", lines joined by line breaks; empty when not connected or none.
QString GetUniqueIndexesColumns(const QString& Owner, const QString& Table);

} // namespace UObjectsOperations
