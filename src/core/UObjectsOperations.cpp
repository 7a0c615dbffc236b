/*
 * Builds object names, scripts and window captions, decides which kind of editor suits an object,
 * and passes user requests on to the windows that carry them out. The requests go through the one
 * TRoutes object returned by Routes(), whose handlers have to be set before a request can have an
 * effect. With no handler set, a request does nothing and returns false, igUnknown or an empty
 * string. OpensInWindow and QueriesInWindow let a caller find out beforehand whether a request
 * would be served.
 */
#include "core/UObjectsOperations.h"

#include "platform/editor/SyntaxMemo.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/UMainWindow.h"

#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UPreferences.h"

namespace UObjectsOperations {

// The comparison with the session user ignores case, so for user HR the owner "hr" needs no prefix
// unless the preference asks for one.
bool NeedAddOwner(const QString& Owner)
{
    // Comes before the preference, because a forced prefix with an empty owner would yield a name
    // that starts with a dot.
    if (Owner.isEmpty()) return false;
    if (Prefs().Get(Pref::CBAlwaysAddOwner)) return true;
    // With no data module the user is empty, so any owner that is given counts as foreign and is
    // added.
    const QString user = DM ? DM->User : QString();
    return Owner.compare(user, Qt::CaseInsensitive) != 0;
}

// Only Name has its case adjusted; Owner and Extra go in as they are passed. For owner HR, name
// EMP and extra ID the result is HR.EMP.ID when another user is connected, and EMP.ID for HR
// itself without the preference.
QString GetFullVariantObjName(const QString& Owner, const QString& Name, const QString& Extra)
{
    QString result = UFunc::AnsiUpperCaseForObjName(Name);
    if (NeedAddOwner(Owner)) result = Owner + QLatin1Char('.') + result;
    if (!Extra.isEmpty()) result += QLatin1Char('.') + Extra;
    return result;
}

// Except for Java sources, the object name is taken from Source and the Name argument is not used.
// Source must therefore start with the name, without the type word, which is added here from
// ObjType. Owner HR, type PROCEDURE and source "add_job(p number) is" give "create or replace
// procedure hr.add_job(p number) is"; with ADD_JOB in the source the added words and the owner are
// in upper case.
QString GetFullCreateOrReplaceScript(const QString& ObjType, const QString& Owner,
                                     const QString& Name, const QString& Source)
{
    const bool java = ObjType.compare(QLatin1String("JAVA SOURCE"), Qt::CaseInsensitive) == 0;
    QString head, rest, name;
    // Stays true for Java, whose head is written in lower case, so the owner prefix is lower-cased
    // to match.
    bool lower = true;
    if (java) {
        head = QStringLiteral("create or replace and compile java source named ");
        rest = Source;
        name = UFunc::AnsiLowerCaseForObjName(Name);
    } else {
        head = QStringLiteral("CREATE OR REPLACE ") + ObjType.toUpper() + QLatin1Char(' ');
        // Leading blanks have to go first, because the scan below stops at a blank and would
        // otherwise find an empty name.
        qsizetype start = 0;
        while (start < Source.size() && Source.at(start).isSpace()) ++start;
        rest = Source.mid(start);
        // The name as the source writes it: up to a blank, line break, comment, "/" or "(" outside
        // double quotes (a parameter list may follow the name directly).
        bool quoted = false;
        qsizetype end = 0;
        // A dot does not stop the scan, so an owner written in the source becomes part of name. If
        // nothing stops it, the whole text is the name and rest ends up empty.
        for (; end < rest.size(); ++end) {
            const QChar c = rest.at(end);
            if (c == QLatin1Char('"')) quoted = !quoted;
            else if (!quoted && (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('(') || c == QLatin1Char(';')))
                break;
        }
        name = rest.left(end);
        rest = rest.mid(end);
        // Lower case when the name holds a character lower-casing leaves alone: a lower-case
        // letter, a double quote or a dot.
        lower = false;
        // Digits, #, $ and _ are also unchanged by lower-casing. Without the exclusions an
        // upper-case name such as EMP_2 would be taken for lower case.
        for (const QChar c : name)
            if (c != QLatin1Char('#') && c != QLatin1Char('$') && c != QLatin1Char('_') && !c.isDigit() && c.toLower() == c) lower = true;
    }
    if (lower) head = head.toLower();
    // A source that names its owner already keeps it as written.
    bool qualified = false, quoted = false;
    // A dot inside double quotes belongs to the name itself: "A.B" in quotes is one unqualified
    // name and still gets the owner.
    for (const QChar c : name) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (!quoted && c == QLatin1Char('.')) qualified = true;
    }
    if (!Owner.isEmpty() && !qualified)
        head += (lower ? UFunc::AnsiLowerCaseForObjName(Owner) : UFunc::AnsiUpperCaseForObjName(Owner)) + QLatin1Char('.');
    // For other types rest begins with the very character that ended the name, so nothing has to
    // be put between them. A Java source has no such text and needs the "as" line added.
    return head + name + (java ? QStringLiteral(" as\r\n") : QString()) + rest;
}

// Kinds in neither list, including igUnknown and the folder kinds, give oetUnknown, which
// OpensInWindow treats as not openable.
TObjectEditorTypeIg GetObjectEditorType(TObjectTypeIg Kind)
{
    switch (Kind) {
    case igColumn: case igConstraint: case igDatabase_Link: case igChain: case igJob: case igJob_Class:
    case igProgram: case igSchedule: case igWindow: case igWindows_Group: case igDBMS_Job: case igDirectory:
    case igIndex: case igLibrary: case igMaterialized_View: case igMaterialized_View_Log: case igProfile:
    case igQueue_Table: case igQueue: case igRole: case igSequence: case igSynonym: case igTable: case igUser:
    case igView:
        return oetObjectEditor;
    case igFunction: case igJava_Source: case igPackage: case igPackageProcFunc: case igPackageProcFuncResultTable:
    case igPackage_Header: case igPackage_Body: case igProcedure: case igTrigger: case igType: case igType_Body:
        return oetScriptEditor;
    default:
        return oetUnknown;
    }
}

// Looks for an open window that already shows the object and, if there is one, brings it to the
// front before returning its widget. The call is thus more than a query. The kind, name, owner and
// link must all be equal, including their case; Owner and Name go through DeleteKavichki first,
// while DBLink is compared as given.
QWidget* FindSameObjectWindow(const QString& Owner, const QString& Name, const QString& DBLink, TObjectTypeIg Kind)
{
    if (Name.isEmpty()) return nullptr;
    TMainWindow* main = UMainWindow::Get();
    if (!main || !main->MdiArea()) return nullptr;
    const QString owner = UFunc::DeleteKavichki(Owner), name = UFunc::DeleteKavichki(Name);
    TObjectIdentity shown;
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList()) {
        // The cast gives null for windows of other types and for a subwindow without a widget;
        // both are skipped. The contents of shown count only after ShownObject has returned true,
        // since the variable is reused from window to window.
        const auto* w = dynamic_cast<const TObjectWindow*>(sub->widget());
        if (!w || !w->ShownObject(shown)) continue;
        if (shown.Kind != Kind || shown.Name != name || shown.Owner != owner || shown.DBLink != DBLink) continue;
        main->MdiArea()->setActiveSubWindow(sub);
        sub->show();
        return sub->widget();
    }
    return nullptr;
}

// NewObject takes precedence over ReadOnly. An existing table EMP of another owner HR gives "Edit
// table HR.EMP", while a new one gives "Create table " and no name, even if one was passed.
QString ObjectEditorCaption(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                            bool NewObject, bool ReadOnly)
{
    QString caption = NewObject ? QStringLiteral("Create") : ReadOnly ? QStringLiteral("View") : QStringLiteral("Edit");
    caption += QLatin1Char(' ') + UObjectTypes::GetObjectTypeAsTextLower(Kind) + QLatin1Char(' ');
    if (NewObject) return caption;
    switch (Kind) {
    // These kinds are shown by name alone, without owner or link.
    case igDatabase_Link: case igJob_Class: case igWindow: case igWindows_Group: case igDirectory: case igLibrary:
    case igRole: case igSynonym: case igUser: case igDBMS_Job:
        return caption + Name;
    // DBLink is appended with nothing in between, so any separator has to be part of the value.
    case igChain: case igJob: case igProgram: case igSchedule: case igMaterialized_View:
    case igQueue_Table: case igQueue: case igSequence: case igTable:
        return caption + GetFullVariantObjName(Owner, Name, QString()) + DBLink;
    // The remaining kinds, igView among them, get only the verb and the type word.
    default:
        return caption;
    }
}

// Starts like ObjectEditorCaption but adds the full name for every existing object, whatever its
// kind. A package specification reads "package", because the lower-case text leaves out the word
// specification.
QString ScriptEditorCaption(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                            bool NewObject, bool ReadOnly)
{
    QString caption = NewObject ? QStringLiteral("Create") : ReadOnly ? QStringLiteral("View") : QStringLiteral("Edit");
    caption += QLatin1Char(' ') + UObjectTypes::GetObjectTypeAsTextLower(Kind) + QLatin1Char(' ');
    if (NewObject) return caption;
    return caption + GetFullVariantObjName(Owner, Name, QString()) + DBLink;
}

// Tells whether an open request for this kind has somewhere to go. For igIndex the editor type is
// oetObjectEditor, and the question put to HasObjectEditor is then about igTable.
bool OpensInWindow(TObjectTypeIg Kind)
{
    switch (GetObjectEditorType(Kind)) {
    case oetScriptEditor: return IsRouted(&TRoutes::OpenScriptEditor);
    case oetObjectEditor: {
        // Columns, constraints and indexes open their table.
        const bool part = Kind == igColumn || Kind == igConstraint || Kind == igIndex;
        return Routes().HasObjectEditor && Routes().HasObjectEditor(part ? igTable : Kind);
    }
    default: return false;
    }
}

// Needs both the handler that runs the query and the one that knows the supported kinds; with
// either unset the answer is false.
bool QueriesInWindow(TObjectTypeIg Kind)
{
    return IsRouted(&TRoutes::QueryObject) && Routes().QueriesKind && Routes().QueriesKind(Kind);
}

void AddIntoRecentObjects(TObjectTypeIg Kind, const QString& Owner, const QString& Name)
{
    if (Routes().AddIntoRecentObjects) Routes().AddIntoRecentObjects(Kind, Owner, Name);
}

// The object is created on the first call and shared by all callers. The reference is writable,
// which is how handlers are set, so replacing one changes the behaviour for the whole program.
TRoutes& Routes()
{
    static TRoutes routes;
    return routes;
}

TObjectTypeIg GetObjectTypeFromInputWord(const QString& Word, const QString& Text, int Position,
                                         QString& Owner, QString& Name, QString& SubObject,
                                         QString& DBLink, bool Option, editor::TSyntaxMemo* Editor)
{
    // The results are cleared even if no handler is set, so a caller that reuses its variables
    // does not see values from an earlier word. Word and Text must not be the same variables as
    // the results, because they would be emptied here before being read.
    Owner.clear();
    Name.clear();
    SubObject.clear();
    DBLink.clear();
    if (!Routes().GetObjectTypeFromInputWord) return igUnknown;
    return Routes().GetObjectTypeFromInputWord(Word, Text, Position, Owner, Name, SubObject, DBLink, Option,
                                               Editor);
}

// Gives no sign when no handler is set; a caller that needs to know asks OpensInWindow first.
void OpenScriptEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                      const QString& SubObject, const QString& DBLink, bool NewObject,
                      bool ReadOnly, int Line, bool Option)
{
    if (Routes().OpenScriptEditor)
        Routes().OpenScriptEditor(Kind, Owner, Name, SubObject, DBLink, NewObject, ReadOnly, Line, Option);
}

// Kind is passed on unchanged. OpensInWindow asks about igTable for a column, constraint or index,
// but here the handler receives the original kind.
void OpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink,
                      bool NewObject, bool ReadOnly, const QString& Page)
{
    if (Routes().OpenObjectEditor) Routes().OpenObjectEditor(Kind, Owner, Name, DBLink, NewObject, ReadOnly, Page);
}

// False can mean an unknown kind, an unset handler or a refusal by the handler itself.
bool GlobOpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                          const QString& SubObject, const QString& DBLink, bool ViewOnly)
{
    if (Kind == igUnknown || !Routes().GlobOpenObjectEditor) return false;
    return Routes().GlobOpenObjectEditor(Kind, Owner, Name, SubObject, DBLink, ViewOnly);
}

// An empty result may simply mean that no handler is set.
QString GetDDLForObj(TObjectTypeIg Kind, const QString& Owner, const QString& Name, const QString& DBLink)
{
    return Routes().GetDDLForObj ? Routes().GetDDLForObj(Kind, Owner, Name, DBLink) : QString();
}

void QueryObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly,
                 const QString& SubObject, const QString& DBLink)
{
    if (Routes().QueryObject) Routes().QueryObject(Kind, Owner, Name, ReadOnly, SubObject, DBLink);
}

void NewCmdWindowWithFileAndExecute(const QString& FileName)
{
    if (Routes().NewCmdWindowWithFileAndExecute) Routes().NewCmdWindowWithFileAndExecute(FileName);
}

void NewCmdWindowWithText(const QString& Text)
{
    if (Routes().NewCmdWindowWithText) Routes().NewCmdWindowWithText(Text);
}

void ExportTableData(const QString& Owner, const QString& Table)
{
    if (Routes().ExportTableData) Routes().ExportTableData(Owner, Table);
}

// Splits at the first dot and upper-cases both parts: "hr.emp" gives HR and EMP. Without a dot the
// session user is taken as owner, or an empty owner if there is no data module.
void ShowLinksObjectsFor(const QString& OwnerDotName)
{
    if (!Routes().ShowLinksObjectsFor) return;
    const int dot = OwnerDotName.indexOf(u'.');
    const QString owner = dot < 0 ? (DM ? DM->User : QString()) : OwnerDotName.left(dot);
    const QString table = dot < 0 ? OwnerDotName : OwnerDotName.mid(dot + 1);
    Routes().ShowLinksObjectsFor(owner.toUpper(), table.toUpper());
}

void NewSQLWindowWithText(const QString& Text, const QString& Caption)
{
    if (Routes().NewSQLWindowWithText) Routes().NewSQLWindowWithText(Text, Caption);
}

void NewSQLWindowWithTextAndExecute(const QString& Text, const QString& Caption)
{
    if (Routes().NewSQLWindowWithTextAndExecute) Routes().NewSQLWindowWithTextAndExecute(Text, Caption);
}

// Opens a window only if one of the listed words occurs somewhere in the text, in any case; "begin
// null; end;" is dropped without a message. The lower-case copy serves this test alone, and
// CommentInto receives the text as written.
void NewExplainPlanWndFromStr(const QString& Text, const QString& FromPackageOwner)
{
    if (!Routes().NewExplainPlanWindowWithText) return;
    const QString lower = Text.toLower();
    bool statement = false;
    for (const char* word : {"select", "merge", "insert", "update", "delete", "index"})
        statement = statement || lower.contains(QLatin1String(word));
    if (!statement) return;
    Routes().NewExplainPlanWindowWithText(UFunc::CommentInto(Text), FromPackageOwner);
}

void NewExplainPlanWndFromSynMemo(editor::TSyntaxMemo* Editor, const QString& FromPackageOwner)
{
    if (!Editor) return;
    const QString selected = Editor->SelText();
    // A selection takes precedence, so one statement out of a longer script can be explained; with
    // nothing selected the whole text is used.
    NewExplainPlanWndFromStr(selected.isEmpty() ? Editor->Text() : selected, FromPackageOwner);
}

void ShowFrmAnalyzeAdvanced(const QString& TypeWord, const QString& Owner, const QString& Name)
{
    if (Routes().ShowFrmAnalyzeAdvanced) Routes().ShowFrmAnalyzeAdvanced(TypeWord, Owner, Name);
}

void NewTestWndFromObj(const QString& ObjText)
{
    if (Routes().NewTestWndFromObj) Routes().NewTestWndFromObj(ObjText);
}

void GlobTestButton(TObjectTypeIg AObjectType, const QString& AObjectOwner, const QString& AObjectName,
                    const QString& AObjectProcFunc)
{
    if (Routes().GlobTestButton) Routes().GlobTestButton(AObjectType, AObjectOwner, AObjectName, AObjectProcFunc);
}

bool RenameObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, QString& NewName)
{
    // Set before the handler runs, so NewName holds the current name as a starting value and still
    // does if no handler is set.
    NewName = Name;
    return Routes().RenameObject && Routes().RenameObject(Kind, Owner, Name, NewName);
}

bool CopyObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool WithData)
{
    return Routes().CopyObject && Routes().CopyObject(Kind, Owner, Name, WithData);
}

// As with RenameObject and CopyObject, false covers both an unset handler and a handler that
// reported false.
bool DeleteAllRecordsCmd(const QString& TypeText, const QString& Owner, const QString& Name, bool WithCommit,
                         dac::TOraSession* Session)
{
    return Routes().DeleteAllRecordsCmd && Routes().DeleteAllRecordsCmd(TypeText, Owner, Name, WithCommit, Session);
}

void ShowFrmRecordCount(TObjectTypeIg Kind, const QString& Owner, const QString& Name)
{
    if (Routes().ShowFrmRecordCount) Routes().ShowFrmRecordCount(Kind, Owner, Name);
}

void RefreshObjectType(TObjectTypeIg Kind)
{
    if (Routes().RefreshObjectType) Routes().RefreshObjectType(Kind);
}

// Unlike RefreshObjectType, this reports back, and the result is true only if a handler is set and
// returned true.
bool RefreshObjectState(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool Invalid)
{
    return Routes().RefreshObjectState && Routes().RefreshObjectState(Kind, Owner, Name, Invalid);
}

} // namespace UObjectsOperations
