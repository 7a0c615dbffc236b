// The editors' object menu PMForText: when it opens, the word at the caret is resolved into a
// database object (UObjectsOperations::GetObjectTypeFromInputWord; a synonym is followed to
// its target) and only the commands that apply to that kind are shown. The predicates, the
// drop and the windows of other kinds come through UObjectsOperations::Routes(); a command
// whose operation this build lacks is shown disabled. The window itself runs drop, truncate,
// analyze, rebuild, "Select query", "Paste from Host Language", the DDL targets and the
// recompile with debug information. Object names in statements follow the identifier rule
// (quoted when needed, no prefix for an empty owner).

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QUrl>

#include "core/UObjectsOperations_FindUsage.h"
#include "core/UCacheCA.h"
#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "core/UFrmDBMS_metadata.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "core/UCopyAsLiteral.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UParse.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

using Sci = QsciScintillaBase;

// Builds the editors' popup menu once, then adapts it at each opening to the word under the caret.
// CreateObjectMenuItems makes the actions and stores them in this struct, and PMForTextPopup runs
// on aboutToShow, resolves the word into the FSelectedObject fields and sets what is visible and
// enabled. The commands read those fields when clicked and do not resolve the word again, so the
// popup must have filled them first. A followed synonym keeps its own name in the fields ending in
// Synonym, while the plain ones then hold its target. FMenuSynMemo ties the editing commands to
// the editor the menu opened on.
struct TFrmMDIChildWithScript::TObjectMenuItems {
    QAction *View = nullptr, *Open = nullptr, *ViewData = nullptr, *QueryData = nullptr, *SelectQuery = nullptr,
            *ExplainPlan = nullptr, *OpenSynonym = nullptr, *FindUsage = nullptr;
    QMenu* Other = nullptr;
    QAction *Links = nullptr, *DeleteAllRecords = nullptr, *Truncate = nullptr, *TruncateCascade = nullptr;
    QMenu *DDL = nullptr, *dbmsmetadata = nullptr;
    QAction *Rename = nullptr, *CreateSynonym = nullptr, *CopyObject = nullptr, *CopyWithData = nullptr,
            *CreatedbmsErrLogTable = nullptr, *RecordCount = nullptr, *Analyze = nullptr, *AnalyzeAdvanced = nullptr,
            *Rebuild = nullptr;
    QAction *Drop = nullptr, *DropWithPurge = nullptr, *DropSynonym = nullptr;
    QAction *Cut = nullptr, *Copy = nullptr, *Paste = nullptr, *PastefromHost = nullptr;
    QMenu *SpecialCopy = nullptr, *Selection = nullptr, *AddDebugInformation2 = nullptr;
    QAction *Test = nullptr, *ShowCodeNavigator = nullptr, *Gutter = nullptr, *AddDebugInformation1 = nullptr;
    QAction *Setvariable = nullptr, *AddvariabletoWatches = nullptr, *RemovevariablefromWatches = nullptr;
    QAction* ResetCache = nullptr;
};

namespace {

using UObjectsOperations::Routes;

// The owner prefix of a question or status: "owner." unless the owner is empty.
QString OwnerPrefix(const QString& Owner)
{
    return Owner.isEmpty() ? QString() : Owner + QLatin1Char('.');
}

// An unknown kind and an unset CheckMenuItem route both answer false, so an item whose visibility
// rests on this is hidden when the word names no object.
bool Check(const char* Predicate, TObjectTypeIg Kind)
{
    return Kind != igUnknown && Routes().CheckMenuItem && Routes().CheckMenuItem(QLatin1String(Predicate), Kind);
}

// The character range of the editor's selection ([start, end), equal when none).
std::pair<int, int> SelectionRange(editor::TSyntaxMemo* Editor)
{
    // Scintilla reports positions in bytes, and a non-ASCII character takes more than one byte in
    // UTF-8. Both ends are converted so that they can be compared with the character positions
    // from CharAtPoint.
    return {Editor->ByteToCharPos(Editor->SendScintilla(Sci::SCI_GETSELECTIONSTART)),
            Editor->ByteToCharPos(Editor->SendScintilla(Sci::SCI_GETSELECTIONEND))};
}

// The name resolution follows a synonym to its object. When no part of the word names that
// object, the word may be a synonym of it: as written with its owner, or of the user.
bool SynonymOfWord(const QString& Word, const QString& TargetOwner, const QString& TargetName, QString& SynOwner,
                   QString& SynName)
{
    // Both the route and DM are needed below: the route looks up each candidate, and DM supplies
    // the user name for the last one.
    if (!Routes().GetSynonymObject || !DM) return false;
    QStringList parts = Word.split(QLatin1Char('.'));
    // Brings each part to the form the dictionary stores. Oracle folds unquoted names to upper
    // case, while a quoted name keeps its case, so emp_s becomes EMP_S but a part that starts with
    // a quote is not upper-cased here.
    for (QString& part : parts) {
        part = part.trimmed();
        part = part.startsWith(QLatin1Char('"')) ? UFunc::DeleteKavichki(part) : part.toUpper();
    }
    // A part equal to the target's name means the word names the object directly. For scott.emp
    // resolved to EMP the parts are SCOTT and EMP, so the answer is false and no lookup is made.
    if (parts.size() > 2 || parts.contains(TargetName)) return false;
    QList<std::pair<QString, QString>> candidates;
    // With two parts the first may be an owner or itself a synonym of the user. For ps.run in a
    // session of HR the candidates are PS.RUN and then HR.PS; a single part gives just the user's
    // candidate.
    if (parts.size() == 2) candidates << std::pair{parts[0], parts[1]};
    candidates << std::pair{DM->User, parts[0]};
    for (const auto& [owner, name] : candidates) {
        // The route overwrites its arguments with the object the synonym points to, so it gets
        // copies. The candidate's own owner and name must survive, as they are what is returned on
        // a match.
        QString o = owner, n = name;
        TObjectTypeIg kind = igUnknown;
        // A synonym found under the same name does not suffice: it must lead to the very object
        // the word was resolved to. Without a match SynOwner and SynName are left untouched.
        if (Routes().GetSynonymObject(o, n, kind) && o == TargetOwner && n == TargetName) {
            SynOwner = owner;
            SynName = name;
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Items

void TFrmMDIChildWithScript::CreateObjectMenuItems()
{
    // The window keeps the struct alive for handlers that run long after this method has returned.
    // Such handlers go through FObjectMenu and not through the local reference m, which ends with
    // this call.
    FObjectMenu = std::make_shared<TObjectMenuItems>();
    TObjectMenuItems& m = *FObjectMenu;
    // Without DM there is no image list, so items get an empty icon and the menu can still be
    // built.
    const auto icon = [](int index) { return DM ? DM->ImageList16_Object.Icon(index) : QIcon(); };
    // An item whose handler runs with the program's error handling (a silent abort ends it).
    const auto item = [this, icon](QMenu* menu, const char* name, const QString& caption, int image,
                                   std::function<void()> handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (image >= 0) a->setIcon(icon(image));
        // A null handler leaves the action unconnected. Passing this as the context object makes
        // Qt drop the connection when the window is destroyed, so the captured pointer is not used
        // after that.
        if (handler) connect(a, &QAction::triggered, this, [this, handler] { vcl::RunHandled(this, handler); });
        return a;
    };
    const auto submenu = [icon](QMenu* menu, const char* name, const QString& caption, int image) {
        QMenu* sub = menu->addMenu(caption);
        sub->setObjectName(QLatin1String(name));
        // The menu and the action that opens it are separate objects, and each gets its own name:
        // OtherMDIChild1 for the menu and OtherMDIChild1Item for its entry in the parent menu.
        sub->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
        if (image >= 0) sub->setIcon(icon(image));
        return sub;
    };
    QMenu* p = PMForText;
    // View and Open share this call and differ only in viewOnly. The fields are read through this
    // when the item is clicked, so the lambda uses the object of the latest opening and not values
    // from the time the menu was built.
    const auto open = [this](bool viewOnly) {
        UObjectsOperations::GlobOpenObjectEditor(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName,
                                                 FSelectedObjectProcFunc, FSelectedObjectDBLink, viewOnly);
    };
    m.View = item(p, "ViewMDIChild1", QStringLiteral("View"), 127, [open] { open(true); });
    m.Open = item(p, "OpenMDIChild1", QStringLiteral("Open"), 128, [open] { open(false); });
    m.ViewData = item(p, "ViewDataMDIChild1", QStringLiteral("View data"), 129, [this] {
        UObjectsOperations::QueryObject(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName, true,
                                        FSelectedObjectProcFunc, QString());
    });
    m.QueryData = item(p, "QueryDataMDIChild1", QStringLiteral("Query data"), 130, [this] {
        UObjectsOperations::QueryObject(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName, false,
                                        FSelectedObjectProcFunc, FSelectedObjectDBLink);
    });
    m.SelectQuery = item(p, "SelectQueryMDIChild1", QStringLiteral("Select query"), 143, [this] { SelectQueryMDIChild1Click(); });
    // Operations of windows and dialogs this build lacks stay without a handler and disabled.
    m.ExplainPlan = item(p, "ExplainPlanMDIChild1", QStringLiteral("Explain plan"), 183, [this] {
        UObjectsOperations::ShowExplainPlanForObject(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName,
                                                     FSelectedObjectDBLink);
    });
    m.OpenSynonym = item(p, "OpenSynonymMDIChild1", QStringLiteral("Open synonym"), -1, [this] {
        UObjectsOperations::GlobOpenObjectEditor(igSynonym, FSelectedObjectOwnerSynonym, FSelectedObjectNameSynonym,
                                                 QString(), FSelectedObjectDBLinkSynonym, false);
    });
    p->addSeparator();
    m.FindUsage = item(p, "FindUsageMDIChild1", QStringLiteral("Find usage"), 173, [this] {
        UObjectsOperations::FindUsageObject(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName,
                                            FSelectedObjectProcFunc, MenuSynMemo());
    });
    p->addSeparator();
    m.Other = submenu(p, "OtherMDIChild1", QStringLiteral("Other..."), 188);
    m.Links = item(m.Other, "LinksMDIChild1", QStringLiteral("Links ..."), 102, nullptr);
    m.DeleteAllRecords = item(m.Other, "DeleteAllRecordsMDIChild1", QStringLiteral("Delete all records"), -1, [this] {
        // On the window's session, whose transaction the user commits.
        if (UObjectsOperations::DeleteAllRecordsCmd(FSelectedObjectTypeStr, FSelectedObjectOwner, FSelectedObjectName, false,
                                                    OraSession1))
            SetCanCommitRollback(true);
    });
    m.Truncate = item(m.Other, "TruncateMDIChild1", QStringLiteral("Truncate"), -1, [this] { TruncateSelectedObject(false); });
    m.TruncateCascade = item(m.Other, "TruncateCascadeMDIChild1", QStringLiteral("Truncate cascade"), -1,
                             [this] { TruncateSelectedObject(true); });
    m.DDL = submenu(m.Other, "DDLMDIChild1", QStringLiteral("DDL"), 143);
    // Target is the key that GetAndOpenDDLText compares exactly, while Caption is just what the
    // user sees: "File ..." is shown but "File" is passed. A new row needs a matching branch
    // there, and a check in PMForTextPopup if it depends on a window.
    const struct {
        const char* Name;
        const char* Caption;
        const char* Target;
    } targets[] = {{"DDLClipboardMDIChild1", "Clipboard", "Clipboard"},
                   {"DDLFileMDIChild1", "File ...", "File"},
                   {"DDLCommandWindowMDIChild1", "Command Window", "Command Window"},
                   {"DDLSQLWindowMDIChild1", "SQL Window", "SQL Window"},
                   {"DDLTempFileMDIChild1", "Temp File", "Temp File"}};
    for (const auto& t : targets) {
        const QString target = QString::fromLatin1(t.Target);
        item(m.DDL, t.Name, QString::fromLatin1(t.Caption), -1, [this, target] { GetAndOpenDDLText(target); });
    }
    m.dbmsmetadata = submenu(m.Other, "dbmsmetadataMDIChild1", QStringLiteral("dbms_metadata"), -1);
    item(m.dbmsmetadata, "dbmsmetadataDDLMDIChild1", QStringLiteral("DDL"), -1, [this] {
        UObjectsOperations::NewSQLWindowWithText(
            UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(FSelectedObjectTypeStr, FSelectedObjectOwner, FSelectedObjectName), QString());
    });
    item(m.dbmsmetadata, "dbmsmetadataXMLMDIChild1", QStringLiteral("XML"), -1, [this] {
        UObjectsOperations::NewSQLWindowWithText(
            UFrmDBMS_metadata::Get_DBMS_Metadata_XML(FSelectedObjectTypeStr, FSelectedObjectOwner, FSelectedObjectName), QString());
    });
    m.Rename = item(m.Other, "RenameMDIChild1", QStringLiteral("Rename"), 108, [this] {
        QString newName;
        // The object list is refreshed only when the rename reports success; otherwise nothing has
        // changed that the list would have to show.
        if (UObjectsOperations::RenameObject(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName, newName))
            UObjectsOperations::RefreshObjectType(FSelectedObjectType);
    });
    m.CreateSynonym = item(m.Other, "CreateSynonymMDIChild1", QStringLiteral("Create Synonym"), -1, [this] {
        UObjectsOperations::CreateNewSynonymForObject(FSelectedObjectOwner, FSelectedObjectName);
    });
    m.CopyObject = item(m.Other, "CopyObjectMDIChild1", QStringLiteral("Copy object"), 145, [this] {
        UObjectsOperations::CopyObject(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName, false);
    });
    m.CopyWithData = item(m.Other, "CopyWithDataMDIChild1", QStringLiteral("Copy with data"), 123, [this] {
        UObjectsOperations::CopyObject(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName, true);
    });
    m.CreatedbmsErrLogTable = item(m.Other, "CreatedbmsErrLogTableMDIChild1", QStringLiteral("Create dbms_ErrLog Table"), -1,
                                   [this] { UObjectsOperations::Create_dbms_ErrLog_Table(FSelectedObjectOwner, FSelectedObjectName); });
    m.RecordCount = item(m.Other, "RecordCountMDIChild1", QStringLiteral("Record Count"), 208, [this] {
        UObjectsOperations::ShowFrmRecordCount(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName);
    });
    // The second argument starts with a space because RunObjectCommand appends it directly to the
    // kind's name to form the closing message.
    m.Analyze = item(m.Other, "AnalyzeMDIChild1", QStringLiteral("Analyze"), 185,
                     [this] { RunObjectCommand(QStringLiteral("analyze"), QStringLiteral(" analyzed")); });
    m.AnalyzeAdvanced = item(m.Other, "AnalyzeAdvancedMDIChild1", QStringLiteral("Analyze Advanced ..."), 185, [this] {
        UObjectsOperations::ShowFrmAnalyzeAdvanced(FSelectedObjectTypeStr, FSelectedObjectOwner, FSelectedObjectName);
    });
    m.Rebuild = item(m.Other, "RebuildMDIChild1", QStringLiteral("Rebuild"), 133,
                     [this] { RunObjectCommand(QStringLiteral("alter"), QStringLiteral(" rebuilded")); });
    p->addSeparator();
    m.Drop = item(p, "DropMDIChild1", QStringLiteral("Drop"), 186, [this] { DropSelectedObject(false, false); });
    m.DropWithPurge = item(p, "DropWithPurgeMDIChild1", QStringLiteral("Drop with purge"), 187,
                           [this] { DropSelectedObject(true, false); });
    m.DropSynonym = item(p, "DropSynonymMDIChild1", QStringLiteral("Drop synonym"), -1, [this] { DropSelectedObject(false, true); });
    p->addSeparator();
    ChangeWindowToMDIChild1 = submenu(p, "ChangeWindowToMDIChild1", QStringLiteral("Change Window to"), 202);
    // The handler is attached to the submenu's own aboutToShow, so it runs when this submenu opens
    // and not each time the whole menu does.
    connect(ChangeWindowToMDIChild1, &QMenu::aboutToShow, this, &TFrmMDIChildWithScript::ChangeWindowToMDIChild1Popup);
    p->addSeparator();
    // Evaluated at click time. It prefers the editor the menu opened on and falls back to the
    // current one; the result can be null, which is why each user of it tests the pointer.
    const auto menuEditor = [this] { return FMenuSynMemo ? FMenuSynMemo : FCurrentSynMemo; };
    m.Cut = item(p, "CutMDIChild1", QStringLiteral("Cut"), 124, [menuEditor] {
        if (editor::TSyntaxMemo* e = menuEditor()) e->cut();
    });
    m.Copy = item(p, "CopyMDIChild1", QStringLiteral("Copy"), 123, [menuEditor] {
        if (editor::TSyntaxMemo* e = menuEditor()) e->copy();
    });
    m.SpecialCopy = submenu(p, "SpecialCopyMDIChild1", QStringLiteral("Special Copy"), -1);
    const struct {
        const char* Name;
        const char* Caption;
        QString (*Convert)(const QString&);
    } languages[] = {{"SpecialCopyCSharpMDIChild1", "C#", USpecialCopy::SpecialCopy_CSharp},
                     {"SpecialCopyCPlusPlusMDIChild1", "C++", USpecialCopy::SpecialCopy_CPlusPlus},
                     {"SpecialCopyDelphiMDIChild1", "Delphi", USpecialCopy::SpecialCopy_Delphi},
                     {"SpecialCopyJavaMDIChild1", "Java", USpecialCopy::SpecialCopy_Java},
                     {"SpecialCopyPLSQLMDIChild1", "PL\\SQL", USpecialCopy::SpecialCopy_PLSQL},
                     {"SpecialCopyVisualBasicMDIChild1", "Visual Basic", USpecialCopy::SpecialCopy_VisualBasic}};
    for (const auto& l : languages) {
        // The converter is copied out of the row because the table is local to this method and is
        // gone by the time the action fires.
        const auto convert = l.Convert;
        item(m.SpecialCopy, l.Name, QString::fromLatin1(l.Caption), -1, [this, convert] {
            if (editor::TSyntaxMemo* e = GetActiveSynMemo()) QGuiApplication::clipboard()->setText(convert(e->SelText()));
        });
    }
    m.Paste = item(p, "PasteMDIChild1", QStringLiteral("Paste"), 125, [menuEditor] {
        if (editor::TSyntaxMemo* e = menuEditor()) e->paste();
    });
    m.PastefromHost = item(p, "PastefromHostMDIChild1", QStringLiteral("Paste from Host Language"), 126,
                           [this] { PastefromHostMDIChild1Click(); });
    p->addSeparator();
    m.Test = item(p, "TestMDIChild1", QStringLiteral("Test"), 184, [this] {
        // The word's resolution names a standalone routine's own name as its sub-name: only a
        // package's member is called through it.
        const bool member = FSelectedObjectType == igPackageProcFunc || FSelectedObjectType == igPackageProcFuncResultTable;
        UObjectsOperations::GlobTestButton(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName,
                                           member ? FSelectedObjectProcFunc : QString());
    });
    p->addSeparator();
    m.Selection = submenu(p, "SelectionMDIChild1", QStringLiteral("Selection"), 200);
    // The main window's selection actions (they act on its active editor, the one the menu opened on).
    if (QWidget* main = UMainWindow::Form())
        for (const char* name : {"UppercaseAction", "LowercaseAction", "CamelCaseAction", "IndentAction", "UnindentAction", "ColorMarkAction"})
            if (auto* a = main->findChild<QAction*>(QLatin1String(name))) m.Selection->addAction(a);
    item(m.Selection, "CommentMDIChild1", QStringLiteral("Comment"), 198, [this] { AddComment(); });
    item(m.Selection, "UnCommentMDIChild1", QStringLiteral("UnComment"), 199, [this] { DelComment(); });
    // Qt flips a checkable action before it emits triggered, so isChecked already gives the state
    // the user has just asked for. The same holds for Gutter below.
    m.ShowCodeNavigator = item(p, "NShowCodeNavigatorMDIChild", QStringLiteral("Show Code Navigator"), -1,
                               [this] { SetActiveCodeNavigatorVisible(FObjectMenu->ShowCodeNavigator->isChecked()); });
    m.ShowCodeNavigator->setCheckable(true);
    m.Gutter = item(p, "GutterMDIChild1", QStringLiteral("Gutter"), 203, [this, menuEditor] {
        editor::TSyntaxMemo* e = menuEditor();
        if (!e) return;
        const bool show = FObjectMenu->Gutter->isChecked();
        // A width of zero hides a margin. The popup derives the check mark from margin 0 being
        // wider than zero, so both states written here, 40 and 0, are read back correctly at the
        // next opening.
        e->setMarginWidth(0, show ? 40 : 0);
        e->setMarginWidth(editor::TSyntaxMemo::LineStateMargin, show ? 4 : 0);
        e->update();
    });
    m.Gutter->setCheckable(true);
    // The bookmark and zoom submenus of the editors' navigation come in here.
    p->addSeparator()->setObjectName(QStringLiteral("NavigationSeparatorMDIChild1"));
    // igUnknown means that no single part was chosen: AddDebugInfo then recompiles the selected
    // object, and for a package both specification and body. This plain item and the submenu below
    // share a caption, and the popup decides on each by its own predicate.
    m.AddDebugInformation1 = item(p, "AddDebugInformationMDIChild1", QStringLiteral("Add Debug Information"), -1,
                                  [this] { AddDebugInfo(igUnknown); });
    m.AddDebugInformation2 = submenu(p, "AddDebugInformationMDIChild2", QStringLiteral("Add Debug Information"), -1);
    item(m.AddDebugInformation2, "BodyonlyMDIChild1", QStringLiteral("Body only"), -1, [this] { AddDebugInfo(igPackage_Body); });
    item(m.AddDebugInformation2, "SpecificationonlyMDIChild1", QStringLiteral("Specification only"), -1,
         [this] { AddDebugInfo(igPackage_Header); });
    // The doubled ampersand is shown as a single one; Qt takes a lone ampersand in a menu caption
    // as the mark of a shortcut key.
    item(m.AddDebugInformation2, "SpecBodyMDIChild1", QStringLiteral("Spec && Body"), -1, [this] { AddDebugInfo(igUnknown); });
    p->addSeparator();
    // The debugger's items: shown only where the window says the word at the caret is a variable.
    m.Setvariable = item(p, "Setvariable1", QStringLiteral("Set variable"), -1, [this] { SetVariableFromCursor(); });
    m.AddvariabletoWatches = item(p, "AddvariabletoWatches1", QStringLiteral("Add variable to Watches"), -1,
                                  [this] { AddVariableFromCursor(); });
    m.RemovevariablefromWatches = item(p, "RemovevariablefromWatches1", QStringLiteral("Remove variable from Watches"), -1,
                                       [this] { RemoveVariableFromCursor(); });
    // Hidden from the start, and shown again only when the popup finds that IsVariableFromCursor
    // holds.
    for (QAction* a : {m.Setvariable, m.AddvariabletoWatches, m.RemovevariablefromWatches}) a->setVisible(false);
    p->addSeparator();
    m.ResetCache = item(p, "ResetCacheMDIChild1", QStringLiteral("Reset Code Assistant Cache"), -1,
                        [] { UDM::ClearCasheUserObjects(); });
    // aboutToShow is emitted before the menu is laid out, so the visibility set in the popup
    // applies to the opening in progress. RunHandled gives the popup the same error handling as
    // the item handlers.
    connect(PMForText, &QMenu::aboutToShow, this, [this] { vcl::RunHandled(this, [this] { PMForTextPopup(); }); });
}

// ---------------------------------------------------------------------------------------------
// Opening

bool TFrmMDIChildWithScript::SelectSelected(editor::TSyntaxMemo* Editor) const
{
    // True only when the click fell on a selection that begins as a query. Text selected elsewhere
    // in the editor does not count.
    if (!Editor || !Editor->hasSelectedText()) return false;
    const auto [start, end] = SelectionRange(Editor);
    const int at = Editor->CharAtPoint(FMenuClickPos);
    // The end counts: a click on the right half of the last character is nearest to it.
    if (at < start || at > end) return false;
    // Leading comments are removed first so that they do not hide the first word. Ten characters
    // are enough to hold either keyword and what follows it: "SELECT * FROM dual" is cut to
    // "select * f", whose first word is select.
    const QString head = UFunc::DeleteCommentsLeft(Editor->SelText()).left(10).toLower();
    // Queries that start with a common table expression begin with the word with, hence the second
    // test.
    return UFunc::IsFirstWord(head, QStringLiteral("select")) || UFunc::IsFirstWord(head, QStringLiteral("with"));
}

// The order of the steps matters: the caret is placed before the word is read, the word is
// resolved before a synonym is followed, and the kind must be final before any item is shown by
// it.
void TFrmMDIChildWithScript::PMForTextPopup()
{
    TObjectMenuItems& m = *FObjectMenu;
    // 1. The editor the menu opened on (else the focused one) becomes the current one. A click
    //    beside the selection moves the caret there first, so the word is the one clicked on.
    editor::TSyntaxMemo* e = FMenuSynMemo ? FMenuSynMemo : FocusedSynMemo();
    if (!e) e = FCurrentSynMemo;
    if (!e) return;
    // Remembered so that the handlers, which run after the menu closes, act on the same editor
    // even when it was found here by focus or as the current one.
    FMenuSynMemo = e;
    SetCurrentSynMemo(e);
    const int clicked = e->CharAtPoint(FMenuClickPos);
    // A negative position leaves the caret alone, and the word is then taken from where the caret
    // already stands.
    if (clicked >= 0) {
        const auto [start, end] = SelectionRange(e);
        // A click inside the selection or at its end keeps it, so the commands on selected text
        // remain usable. With characters 10 to 15 selected, a click at 12 or 15 changes nothing,
        // while one at 20 moves the caret to 20.
        if (start == end || clicked < start || clicked > end) e->SetCaretCharPos(clicked);
    }

    // 2. Clipboard items.
    const bool selected = e->hasSelectedText(), writable = !e->ReadOnly();
    m.Copy->setVisible(selected);
    m.SpecialCopy->menuAction()->setVisible(selected);
    m.Cut->setVisible(selected && writable);
    m.Paste->setVisible(writable);
    m.PastefromHost->setVisible(writable);
    m.Selection->menuAction()->setVisible(selected && writable);
    // Asked after the caret has been moved, so the answer concerns the word that was clicked.
    const bool variable = IsVariableFromCursor();
    for (QAction* a : {m.Setvariable, m.AddvariabletoWatches, m.RemovevariablefromWatches}) a->setVisible(variable);

    // 3. The object of the word at the caret (none in a comment or a string literal).
    FSelectedObjectOwner.clear();
    // The fields outlive the menu, so the names of the previous opening must go. Otherwise a word
    // that resolves to nothing would leave the last object's names behind.
    FSelectedObjectName.clear();
    FSelectedObjectProcFunc.clear();
    FSelectedObjectDBLink.clear();
    FSelectedObjectOwnerSynonym.clear();
    FSelectedObjectNameSynonym.clear();
    FSelectedObjectDBLinkSynonym.clear();
    TObjectTypeIg kind = igUnknown;
    // In a comment or string the word is taken as empty, which skips the resolution and leaves the
    // kind at igUnknown. The items that depend on the kind are then hidden.
    const QString word = UFunc::CaretInCommentOrString(e) ? QString() : UParse::GetSyntaxMemoText(e);
    if (!word.trimmed().isEmpty()) {
        // The position passed along must belong to the word: with a selection that is its start,
        // since the caret may stand at either end of it.
        const int at = selected ? SelectionRange(e).first : e->CaretCharPos();
        try {
            kind = UObjectsOperations::GetObjectTypeFromInputWord(word, e->Text(), at, FSelectedObjectOwner, FSelectedObjectName,
                                                                  FSelectedObjectProcFunc, FSelectedObjectDBLink, false, e);
        } catch (const rtl::Exception&) {
            // A word the server could not resolve names nothing; the menu still opens.
            kind = igUnknown;
        }
        // A word with a dot names something inside a schema, so an answer of igUser covers just
        // its prefix. If scott.nothing comes back as a user, it is treated as unknown and the menu
        // does not offer commands for the user SCOTT.
        if (kind == igUser && word.contains(QLatin1Char('.'))) kind = igUnknown;
        // Stored after the correction above and before step 4, so the cache receives what the word
        // itself resolved to and not the target looked up below.
        UCacheCA::SaveCodeAssistentDataToCacheOnlyDescription(word, FSelectedObjectOwner, FSelectedObjectName,
                                                              FSelectedObjectProcFunc, kind);
    }

    // 4. A synonym: its own items, and its target rules the rest of the menu.
    bool synonym = kind == igSynonym;
    // The resolution may already have returned the target, in which case the kind does not reveal
    // that a synonym was written. If HR's word emp_s came back as SCOTT.EMP, SynonymOfWord
    // recovers HR.EMP_S for the synonym items, and the selected object stays as it is. The cheap
    // tests come first, so the lookup is made only for named objects that can be opened.
    if (!synonym && kind != igUser && Check("Open", kind) && !FSelectedObjectName.isEmpty()
        && SynonymOfWord(word, FSelectedObjectOwner, FSelectedObjectName, FSelectedObjectOwnerSynonym, FSelectedObjectNameSynonym)) {
        synonym = true;
    } else if (synonym) {
        // The synonym's own names are saved before the target replaces them; Open synonym and Drop
        // synonym have no other source for them.
        FSelectedObjectOwnerSynonym = FSelectedObjectOwner;
        FSelectedObjectNameSynonym = FSelectedObjectName;
        FSelectedObjectDBLinkSynonym = FSelectedObjectDBLink;
        // The lookup works on copies, so when it fails the selected object still names the synonym
        // and not a half-written target.
        QString owner = FSelectedObjectOwner, name = FSelectedObjectName;
        TObjectTypeIg target = kind;
        bool found = false;
        try {
            found = Routes().GetSynonymObject && Routes().GetSynonymObject(owner, name, target);
        } catch (const rtl::Exception&) {
            found = false;
        }
        if (found) {
            FSelectedObjectOwner = owner;
            FSelectedObjectName = name;
            // Any sub-name belonged to the resolution of the synonym and must not be passed on
            // with its target.
            FSelectedObjectProcFunc.clear();
            kind = target;
        } else {
            // The target is not known, so the kind stays igSynonym and the selected names stay
            // those of the synonym. The ordinary items are then chosen by that kind, and the two
            // special synonym items are hidden.
            synonym = false;
        }
    }
    // Set only now, so that a followed synonym hands its target's kind to the commands. The text
    // form goes into questions and, in lower case, into the statements.
    FSelectedObjectType = kind;
    FSelectedObjectTypeStr = UObjectTypes::GetObjectTypeAsTextUpper(kind);
    m.OpenSynonym->setVisible(synonym);
    m.DropSynonym->setVisible(synonym);

    // 5. Items by kind; enabled where this build has the operation.
    const bool readOnlyItems = Prefs().Get(Pref::CBShowReadOnlyMenuItems);
    // Open and query where this build has the kind's window.
    const bool canOpen = UObjectsOperations::OpensInWindow(kind);
    const bool canQuery = UObjectsOperations::QueriesInWindow(kind);
    const bool canDrop = UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::DropObject);
    // Visibility tells whether the command makes sense for the kind, and the enabled state whether
    // it can run now. Keeping them apart lets the user see a command that exists but is not
    // available.
    const auto show = [](QAction* a, bool visible, bool enabled) {
        a->setVisible(visible);
        a->setEnabled(enabled);
    };
    show(m.Open, Check("Open", kind), canOpen);
    // isVisible on an action returns the flag just set, even though the menu is not on screen yet.
    // Open must therefore be set before View, and likewise Query data before View data, Truncate
    // before its cascade form and Analyze before its advanced one.
    show(m.View, m.Open->isVisible() && readOnlyItems, canOpen);
    show(m.OpenSynonym, synonym, UObjectsOperations::OpensInWindow(igSynonym));
    show(m.QueryData, Check("Query", kind), canQuery);
    show(m.ViewData, m.QueryData->isVisible() && readOnlyItems, canQuery);
    // This item depends on the selected text and the click, not on the object kind, so it can
    // appear for a word that names no object.
    show(m.SelectQuery, SelectSelected(e),
         UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::NewSQLWindowWithTextAndExecute));
    // Two routes are required: one yields the object's DDL and the other opens a plan window with
    // a text. If either is unset, the item is shown but disabled.
    show(m.ExplainPlan, kind == igView || kind == igMaterialized_View,
         UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::GetDDLForObj)
             && UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::NewExplainPlanWindowWithText));
    show(m.Drop, Check("Drop", kind), canDrop);
    show(m.DropWithPurge, Check("DropWithPurge", kind), canDrop);
    show(m.DropSynonym, synonym, canDrop);
    show(m.DeleteAllRecords, Check("DeleteAllRecords", kind),
         ExecuteStatus != etExecuting && UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::DeleteAllRecordsCmd));
    // Truncate runs on the window's session, which a running execution holds.
    show(m.Truncate, Check("Truncate", kind), ExecuteStatus != etExecuting);
    // Oracle accepts the cascade clause of truncate from release 12 on, so version 11 hides the
    // item and version 12 shows it.
    show(m.TruncateCascade, m.Truncate->isVisible() && UDM::GetOracleVersion() > 11, ExecuteStatus != etExecuting);
    // Links was created without a handler, so it stays disabled even for the kinds that show it.
    show(m.Links, Check("Links", kind), false);
    show(m.Analyze, Check("Analyze", kind), true);
    show(m.AnalyzeAdvanced, m.Analyze->isVisible(), UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::ShowFrmAnalyzeAdvanced));
    show(m.Rebuild, kind == igIndex, true);
    show(m.CreateSynonym, Check("CreateSynonym", kind),
         UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::CreateNewSynonymForObject));
    show(m.Rename, Check("Rename", kind), UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::RenameObject));
    show(m.CopyObject, Check("CopyObject", kind), UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::CopyObject));
    // Both copy items call CopyObject and differ only in its last argument, so they need the same
    // route while having separate predicates.
    show(m.CopyWithData, Check("CopyObjectWithData", kind), UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::CopyObject));
    show(m.CreatedbmsErrLogTable, Check("Create_dbms_ErrLog_Table", kind), true);
    show(m.RecordCount, Check("RecordCount", kind), UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::ShowFrmRecordCount));
    m.DDL->menuAction()->setVisible(m.Open->isVisible());
    const bool ddl = UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::GetDDLForObj);
    // Clipboard, File and Temp File need only the DDL itself. The other two also need their
    // window: a registered factory for the Command Window and a route for the SQL Window. The
    // object names compared here must match those in the targets table of CreateObjectMenuItems.
    for (QAction* a : m.DDL->actions()) {
        bool enabled = ddl;
        if (a->objectName() == QLatin1String("DDLCommandWindowMDIChild1"))
            enabled = ddl && static_cast<bool>(UFrmMDIChildWithScript::ScriptWindowFactory(QStringLiteral("TFrmCommandWindow")));
        else if (a->objectName() == QLatin1String("DDLSQLWindowMDIChild1"))
            enabled = ddl && UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::NewSQLWindowWithText);
        a->setEnabled(enabled);
    }
    m.DDL->menuAction()->setEnabled(ddl);
    m.dbmsmetadata->menuAction()->setVisible(m.Open->isVisible());
    // Both dbms_metadata items put their result into a new SQL window, so they depend on that
    // route and not on GetDDLForObj.
    m.dbmsmetadata->menuAction()->setEnabled(UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::NewSQLWindowWithText));
    // The submenu appears as soon as one of these entries is visible. Its other items do not
    // count, so an item added for a kind that shows none of these needs a term of its own here.
    m.Other->menuAction()->setVisible(m.Links->isVisible() || m.DDL->menuAction()->isVisible() || m.DeleteAllRecords->isVisible()
                                      || m.Truncate->isVisible() || m.Analyze->isVisible() || m.Rebuild->isVisible());
    show(m.Test, Check("Test", kind), UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::GlobTestButton));
    show(m.ShowCodeNavigator, WindowClassName() == QLatin1String("TFrmProcWindow"), true);
    m.ShowCodeNavigator->setChecked(GetActiveCodeNavigatorVisible());
    m.Gutter->setVisible(WindowClassName() == QLatin1String("TFrmSQLWindow"));
    // Read from the editor rather than remembered, because the margin belongs to the editor the
    // menu opened on.
    m.Gutter->setChecked(e->marginWidth(0) > 0);
    // The zoom submenu is not built in this file, so it is looked up by name and skipped when it
    // is not there.
    if (QMenu* zoom = PMForText->findChild<QMenu*>(QStringLiteral("ZoomMDIChild1")))
        zoom->menuAction()->setVisible(Prefs().Get(Pref::CBUIEditorScrollText));
    m.ResetCache->setVisible(Prefs().Get(Pref::CBCodeAssistantUseCache));
    // The tests are ordered so that each one guards the next: DM must exist before its dataset is
    // touched, and the dataset must be open before its records are counted.
    m.ResetCache->setEnabled(DM && DM->MT_Cache_Spr->Active() && DM->MT_Cache_Spr->RecordCount() > 0);
    show(m.AddDebugInformation1, Check("AddDebugInformation", kind), true);
    m.AddDebugInformation2->menuAction()->setVisible(Check("AddDebugInformationPackage", kind));
    m.FindUsage->setVisible(Check("FindUsage", kind));
    // Find usage has a route of its own outside the Routes table, so IsRouted is not used for it.
    m.FindUsage->setEnabled(static_cast<bool>(UObjectsOperations::FindUsageRoute()));
}

// ---------------------------------------------------------------------------------------------
// Commands

void TFrmMDIChildWithScript::DropSelectedObject(bool Purge, bool Synonym)
{
    // A drop can concern the synonym or the object behind it. The four values are picked together
    // here so that the question, the call and the status all speak of the same thing.
    const TObjectTypeIg kind = Synonym ? igSynonym : FSelectedObjectType;
    const QString owner = Synonym ? FSelectedObjectOwnerSynonym : FSelectedObjectOwner;
    const QString name = Synonym ? FSelectedObjectNameSynonym : FSelectedObjectName;
    const QString typeText = Synonym ? QStringLiteral("SYNONYM") : FSelectedObjectTypeStr;
    if (kind == igUnknown || !Routes().DropObject) return;
    // The question spells out the type and full name, for instance "Drop TABLE SCOTT.EMP with
    // purge?". After a followed synonym this is where the user sees which object will really go.
    if (!UFunc::UserQ(QStringLiteral("Drop ") + typeText + QLatin1Char(' ') + OwnerPrefix(owner) + name
                      + (Purge ? QStringLiteral(" with purge?") : QStringLiteral("?"))))
        return;
    // Permission is checked after the user has confirmed and before anything is dropped; a refusal
    // leaves without a status or a refresh.
    if (!UMainWindow::DropPermitted()) return;
    // The sub-name belongs to the selected object, so it is left out when the synonym is dropped.
    // If the route returns false, neither the status nor the object list is changed.
    if (!Routes().DropObject(kind, owner, name, Synonym ? QString() : FSelectedObjectProcFunc, Purge)) return;
    SetStatusBarStatus(UObjectTypes::GetObjectTypeAsTextInitCapsCase(kind) + QLatin1Char(' ') + OwnerPrefix(owner) + name
                       + (Purge ? QStringLiteral(" dropped with purge") : QStringLiteral(" dropped")));
    UObjectsOperations::RefreshObjectType(kind);
}

void TFrmMDIChildWithScript::TruncateSelectedObject(bool Cascade)
{
    // The execution state is tested again although the menu disables the item, because the state
    // was read when the menu opened and may have changed since.
    if (FSelectedObjectType == igUnknown || ExecuteStatus == etExecuting) return;
    const QString question = QStringLiteral("Truncate ") + FSelectedObjectTypeStr + QLatin1Char(' ')
                             + UObjectsOperations::GetFullVariantObjName(FSelectedObjectOwner, FSelectedObjectName, QString());
    if (!UFunc::UserQ(question + (Cascade ? QStringLiteral(" CASCADE ?") : QStringLiteral("?")))) return;
    // Question and statement build the name differently: the question uses a readable form, the
    // statement the identifier form. For a table SCOTT.EMP with Cascade the statement is "truncate
    // table SCOTT.EMP cascade".
    const QString sql = QStringLiteral("truncate ") + FSelectedObjectTypeStr.toLower() + QLatin1Char(' ')
                        + UFunc::GetEngName2(FSelectedObjectOwner, FSelectedObjectName) + (Cascade ? QStringLiteral(" cascade") : QString());
    try {
        ExecuteSQLCommand(sql);
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
}

// "analyze <kind> <name> compute statistics" or "alter <kind> <name> rebuild" on the main session.
void TFrmMDIChildWithScript::RunObjectCommand(const QString& Verb, const QString& Done)
{
    if (FSelectedObjectType == igUnknown) return;
    const QString kind = FSelectedObjectTypeStr.toLower();
    const QString name = UFunc::GetEngName2(FSelectedObjectOwner, FSelectedObjectName);
    // Only the exact verb "analyze" selects the statistics clause; any other verb gets the rebuild
    // clause. With "alter" and the index SCOTT.EMP_PK the statement becomes "alter index
    // SCOTT.EMP_PK rebuild".
    const bool analyze = Verb == QLatin1String("analyze");
    UDM::ExecuteSQLCommandDM_Safe(Verb + QLatin1Char(' ') + kind + QLatin1Char(' ') + name
                                  + (analyze ? QStringLiteral(" compute statistics") : QStringLiteral(" rebuild")));
    UFunc::ShowInfoMsg(UFunc::AnsiInitCapsCase(kind) + Done);
}

// The selected text passes through CommentInto on its way to the new window, where it is executed.
// The editor's own text is not changed.
void TFrmMDIChildWithScript::SelectQueryMDIChild1Click()
{
    editor::TSyntaxMemo* e = FMenuSynMemo ? FMenuSynMemo : FCurrentSynMemo;
    if (!e || !e->hasSelectedText()) return;
    UObjectsOperations::NewSQLWindowWithTextAndExecute(UFunc::CommentInto(e->SelText()), QString());
}

// Extracts the SQL from host-language source on the clipboard and puts it in place of the
// selection, or at the caret when nothing is selected. The clipboard itself is only read.
void TFrmMDIChildWithScript::PastefromHostMDIChild1Click()
{
    editor::TSyntaxMemo* e = FMenuSynMemo ? FMenuSynMemo : FCurrentSynMemo;
    const QString clip = QGuiApplication::clipboard()->text();
    if (!e || e->ReadOnly() || clip.isEmpty()) return;
    const QString sql = UParse::GetOnlySQLText(clip.trimmed());
    // When no SQL is found the editor is left alone; inserting an empty text would delete the
    // current selection.
    if (!sql.isEmpty()) e->SetSelText(sql);
}

void TFrmMDIChildWithScript::GetAndOpenDDLText(const QString& Target)
{
    // The connection is checked before the cursor changes, so an abort raised here leaves no
    // hourglass behind.
    UDM::CheckMainSessionConn_Abort();
    vcl::SetScreenCursor(vcl::crHourGlass);
    // Lets the closed menu and the new cursor be painted before the DDL is fetched. User input is
    // excluded so that no second command can start in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The destructor puts the cursor back on each way out, including an exception, so the branches
    // below need no cleanup of their own.
    struct TRestore {
        ~TRestore() { vcl::SetScreenCursor(vcl::crDefault); }
    } restore;
    QString text;
    try {
        text = UObjectsOperations::GetDDLForObj(FSelectedObjectType, FSelectedObjectOwner, FSelectedObjectName,
                                                FSelectedObjectDBLink);
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(QStringLiteral("The DDL of ") + UObjectsOperations::GetFullVariantObjName(FSelectedObjectOwner, FSelectedObjectName, QString())
                         + QStringLiteral(" could not be made:\r\n") + e.Message());
    }
    // Shared by the File and Temp File targets. A write failure is reported with the path, which
    // matters most for the temporary file, whose name the user did not choose.
    const auto save = [](const QString& file, const QString& text) {
        try {
            rtl::SaveTextFile(file, text, rtl::TTextEncoding::Utf8);
        } catch (const rtl::Exception& e) {
            UFunc::ShowError(QStringLiteral("Cannot write the file ") + QDir::toNativeSeparators(file) + QStringLiteral(":\r\n") + e.Message());
        }
    };
    if (Target == QLatin1String("Clipboard")) {
        QGuiApplication::clipboard()->setText(text);
    } else if (Target == QLatin1String("File")) {
        // The shared save dialog (a plain one while the dialogs' module is not made).
        vcl::TSaveDialog plain;
        // The dialog may be shared with other commands, so the extension, name and filter left by
        // an earlier use are cleared before it is shown. A cancelled dialog writes nothing.
        vcl::TSaveDialog* d = DM_Dlg ? DM_Dlg->SaveDialog1 : &plain;
        d->DefaultExt.clear();
        d->FileName.clear();
        d->Filter.clear();
        if (d->Execute()) save(d->FileName, text);
    } else if (Target == QLatin1String("Command Window")) {
        TFrmMDIChildWithScript* w = UFrmMDIChildWithScript::NewScriptWindow(QStringLiteral("TFrmCommandWindow"), UMainWindow::Form());
        // The window is shown only after its editor has received the text. No window, or one
        // without an active editor, gives a null memo, and the branch does nothing.
        if (editor::TSyntaxMemo* memo = w ? w->GetActiveSynMemo() : nullptr) {
            memo->SetText(text);
            w->show();
        }
    } else if (Target == QLatin1String("SQL Window")) {
        UObjectsOperations::NewSQLWindowWithText(text, QString());
    } else if (Target == QLatin1String("Temp File")) {
        // Each call puts a new identifier into the name, so a file that another program still has
        // open from an earlier call is not overwritten.
        const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("temp_") + UFunc::GetNewGUID_OnlySymbol() + QStringLiteral(".txt"));
        save(file, text);
        if (!vcl::UI().OpenUrl(QUrl::fromLocalFile(file)))
            UFunc::ShowErrorMsg(QStringLiteral("No program opened the file ") + QDir::toNativeSeparators(file) + QLatin1Char('.'));
    }
}

// Part limits the work for packages: igPackage_Header or igPackage_Body recompiles just that half,
// and igUnknown leaves the choice to the selected kind.
void TFrmMDIChildWithScript::AddDebugInfo(TObjectTypeIg Part)
{
    if (!DM || FSelectedObjectType == igUnknown) return;
    vcl::SetScreenCursor(vcl::crHourGlass);
    // Returns true only for a clean compile. The failures are folded into a single result, so the
    // user gets one message however many statements were run.
    const auto run = [](const QString& sql) {
        try {
            UDM::ExecuteSQLCommandDM(sql);
            // Compiled with errors is a success with information.
            return DM->OraSessionMain->LastWarning().Code != 24344;
        } catch (const rtl::Exception&) {
            // Errors are summed up below rather than shown one by one.
            return false;
        }
    };
    bool ok;
    const TObjectTypeIg k = FSelectedObjectType;
    // Members of a package count as the package itself, because Oracle compiles the package as a
    // whole and not a single routine in it.
    if ((k == igPackage || k == igPackageProcFunc || k == igPackageProcFuncResultTable || k == igPackage_Body) && Part == igUnknown) {
        ok = run(UFunc::GetReCompileObjectScript(QStringLiteral("PACKAGE"), FSelectedObjectOwner, FSelectedObjectName, true));
        // The call stands before "&& ok" on purpose: the body is compiled even if the
        // specification failed, and the result is true only if both succeeded. With ok in front, a
        // failed specification would skip the body.
        ok = run(UFunc::GetReCompileObjectScript(QStringLiteral("PACKAGE BODY"), FSelectedObjectOwner, FSelectedObjectName, true)) && ok;
    } else {
        // An explicit part decides the type text. Otherwise the selected object's own type is
        // used, such as PROCEDURE for a standalone procedure.
        const QString type = Part == igPackage_Header ? QStringLiteral("PACKAGE")
                             : Part == igPackage_Body ? QStringLiteral("PACKAGE BODY")
                                                      : FSelectedObjectTypeStr;
        ok = run(UFunc::GetReCompileObjectScript(type, FSelectedObjectOwner, FSelectedObjectName, true));
    }
    // The normal cursor is restored before the message opens, so the dialog does not appear under
    // an hourglass.
    vcl::SetScreenCursor(vcl::crDefault);
    if (ok) UFunc::ShowInfoMsg(QStringLiteral("Debug information added."));
    else
        UFunc::ShowWarningMsg(UObjectsOperations::GetFullVariantObjName(FSelectedObjectOwner, FSelectedObjectName, QString())
                              + QStringLiteral(" compiled with errors."));
}
