// Opening and querying the objects of the browser's nodes, the double click and Enter on a node,
// the recent objects, and the query of an object's rows in a SQL window.

#include "browser/UFrmObjects.h"

#include <QHash>
#include <QKeyEvent>
#include <QTreeView>

#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/vcl/Forms.h"

namespace {

// The kind of new object a node's kind creates, and whether it opens in a program window.
struct TNewObjectKind {
    // The kind handed to the editor, which is the object's kind even when the node is the folder
    // of such objects.
    TObjectTypeIg Kind;
    bool ProgramWindow;
};

// Built once, at the first call, and only read after that. A folder and an object inside it lead
// to the same entry: igTables and igTable both give igTable. A kind without an entry makes
// OpenObjectFromNode go on to its ordinary opening, even when a new object was asked for.
const QHash<int, TNewObjectKind>& NewObjectKinds()
{
    static const QHash<int, TNewObjectKind> kinds = [] {
        QHash<int, TNewObjectKind> k;
        const auto add = [&k](std::initializer_list<TObjectTypeIg> nodes, TObjectTypeIg kind, bool program) {
            for (TObjectTypeIg n : nodes) k.insert(n, {kind, program});
        };
        add({igDatabase_Links, igDatabase_Link}, igDatabase_Link, false);
        add({igChains, igChain}, igChain, false);
        add({igJobs, igJob}, igJob, false);
        add({igJob_Classes, igJob_Class}, igJob_Class, false);
        add({igPrograms, igProgram}, igProgram, false);
        add({igSchedules, igSchedule}, igSchedule, false);
        add({igWindows, igWindow}, igWindow, false);
        add({igWindows_Groups, igWindows_Group}, igWindows_Group, false);
        add({igDBMS_Jobs, igDBMS_Job}, igDBMS_Job, false);
        add({igDirectories, igDirectory}, igDirectory, false);
        // True goes with the kinds that open through OpenScriptEditor; a false entry opens through
        // OpenObjectEditor. A new kind has to be put on the right side here, as nothing later
        // checks it.
        add({igFunctions, igFunction}, igFunction, true);
        add({igJava_Sources, igJava_Source}, igJava_Source, true);
        add({igLibraries, igLibrary}, igLibrary, false);
        add({igMaterialized_Views, igMaterialized_View}, igMaterialized_View, false);
        add({igMaterialized_Views_Logs, igMaterialized_View_Log}, igMaterialized_View_Log, false);
        add({igPackages, igPackage}, igPackage, true);
        add({igPackages_Headers, igPackage_Header}, igPackage_Header, true);
        add({igPackages_Bodies, igPackage_Body}, igPackage_Body, true);
        add({igProcedures, igProcedure}, igProcedure, true);
        add({igProfiles, igProfile}, igProfile, false);
        add({igQueue_Tables, igQueue_Table}, igQueue_Table, false);
        add({igQueues, igQueue}, igQueue, false);
        add({igRoles, igRole}, igRole, false);
        add({igSequences, igSequence}, igSequence, false);
        add({igSynonyms, igSynonym}, igSynonym, false);
        add({igTables, igTable}, igTable, false);
        add({igTriggers, igTrigger}, igTrigger, true);
        add({igTypes, igType}, igType, true);
        add({igType_Bodies, igType_Body}, igType_Body, true);
        add({igUsers, igUser}, igUser, false);
        add({igViews, igView}, igView, false);
        return k;
    }();
    return kinds;
}

// The folders whose double click only toggles them (the tree does that itself).
bool DoubleClickTogglesOnly(TObjectTypeIg Kind)
{
    switch (Kind) {
    case igClusters: case igConstraints: case igDatabase_Links: case igDBMS_Scheduler: case igJobs: case igJob_Classes:
    case igPrograms: case igSchedules: case igWindows: case igWindows_Groups: case igDBMS_Jobs: case igDirectories:
    case igFunctions: case igIndexes: case igJava_Classes: case igJava_Sources: case igLibraries: case igMaterialized_Views:
    case igPackages: case igPackages_Headers: case igPackages_Bodies: case igProcedures: case igProfiles: case igQueue_Tables:
    case igQueues: case igRecent_Objects: case igRecycle_Bin: case igRoles: case igSequences: case igSynonyms: case igTables:
    case igTablespaces: case igTriggers: case igTypes: case igType_Bodies: case igUsers: case igViews:
        return true;
    // A kind missing from the list is not lost: the double click passes it to OpenObjectFromNode,
    // which toggles as well when the kind has no known editor.
    default:
        return false;
    }
}

} // namespace

// With several rows selected, the current one wins as long as it is selected itself. The current
// row can lie outside the selection, for example after Ctrl+click has deselected it; then the
// first selected row is taken. The result is null without a tree or a selection, so callers have
// to test it.
TObjNode* TFrmObjects::FirstSelectedNode() const
{
    if (!TVObjects || !TVObjects->selectionModel()) return nullptr;
    const QModelIndexList selected = TVObjects->selectionModel()->selectedRows();
    if (selected.isEmpty()) return nullptr;
    const QModelIndex current = TVObjects->currentIndex();
    return Model->Node(selected.contains(current) ? current : selected.first());
}

void TFrmObjects::ToggleNode(TObjNode* node)
{
    // The root is the model's invisible top and has no row to expand.
    if (!TVObjects || !node || node == Model->Root()) return;
    const QModelIndex index = Model->Index(node);
    TVObjects->setExpanded(index, !TVObjects->isExpanded(index));
}

// Tries three ways in turn: a new object by the table of kinds, a toggle for a kind without a
// known editor, and the editor of the existing object. A new object starts with empty names, and
// bReadOnly plays no part in it.
void TFrmObjects::OpenObjectFromNode(TObjNode* Node, bool bNewObject, bool bReadOnly)
{
    if (!Node) return;
    const TtnData& d = Node->Data;
    if (bNewObject) {
        // Looked up by the node's own kind, so the command works on a folder as well as on an
        // object in it.
        const auto found = NewObjectKinds().constFind(d.ObjectType);
        if (found != NewObjectKinds().constEnd()) {
            if (found->ProgramWindow)
                UObjectsOperations::OpenScriptEditor(found->Kind, QString(), QString(), QString(), QString(), true, false, -1, false);
            else
                UObjectsOperations::OpenObjectEditor(found->Kind, QString(), QString(), QString(), true, false, QString());
            return;
        }
    }
    // The selected node goes before Node here; Node itself is toggled only when nothing is
    // selected.
    if (UObjectsOperations::GetObjectEditorType(d.ObjectType) == UObjectsOperations::oetUnknown) {
        ToggleNode(FirstSelectedNode() ? FirstSelectedNode() : Node);
        return;
    }
    UObjectsOperations::GlobOpenObjectEditor(d.ObjectType, d.ObjectOwner, d.ObjectName, d.ObjectDopInf, d.ObjectDBLink, bReadOnly);
}

void TFrmObjects::QueryObjectFromNode(TObjNode* Node, bool bReadOnly)
{
    if (!Node) return;
    const TtnData& d = Node->Data;
    UObjectsOperations::QueryObject(d.ObjectType, d.ObjectOwner, d.ObjectName, bReadOnly, QString(), d.ObjectDBLink);
}

// Tables, views and their relatives follow the user's preference, listed folders toggle, and the
// rest goes to OpenObjectFromNode.
void TFrmObjects::TVObjectsDblClick()
{
    TObjNode* node = FirstSelectedNode();
    if (!node) return;
    switch (node->Data.ObjectType) {
    case igMaterialized_View: case igTable: case igIndOrgTable: case igPartitionedTable: case igPartitionedIndOrgTable:
    case igExternalTable: case igView:
        // 1 queries the rows, 2 opens the object read-only, 3 queries the rows read-only. Any
        // other value, such as 0, opens the object for editing.
        switch (Prefs().Get(Pref::CBObjectsDblClickForTablesAndViews)) {
        case 1: QueryObjectFromNode(node, false); break;
        case 2: OpenObjectFromNode(node, false, true); break;
        case 3: QueryObjectFromNode(node, true); break;
        default: OpenObjectFromNode(node, false, false); break;
        }
        return;
    default:
        break;
    }
    if (DoubleClickTogglesOnly(node->Data.ObjectType)) {
        ToggleNode(node);
        return;
    }
    OpenObjectFromNode(node, false, false);
}

void TFrmObjects::AddIntoRecentObjects(TObjectTypeIg AObjectType, const QString& AOwner, const QString& AName)
{
    // 1, 2. The list: newest first, each once, within its limit.
    const QString entry = UObjectTypes::GetObjectTypeAsTextUpper(AObjectType) + QLatin1Char(';') + AOwner + QLatin1Char(';') + AName;
    // The old entry goes before the limit is applied, so opening a listed object again moves it to
    // the front and pushes no other out.
    FListRecentObjects.removeAll(entry);
    // The loop below leaves room for the entry still to come: with a limit of 3 and three entries,
    // 3 + 1 > 3 drops the oldest, and the new one makes three again. With a limit of 0 the list is
    // emptied, yet the new entry is still added.
    const int limit = Prefs().Get(Pref::SEMaximumRecentObjects);
    while (!FListRecentObjects.isEmpty() && FListRecentObjects.size() + 1 > limit) FListRecentObjects.removeLast();
    FListRecentObjects.prepend(entry);
    // 3. The recent folder, when it shows.
    TObjNode* folder = pNodeRecentObject;
    // Without a remembered folder the top level is searched for it; the one found serves this call
    // only.
    if (!folder)
        for (const auto& root : Model->Root()->Children)
            if (root->Data.ObjectType == igRecent_Objects) {
                folder = root.get();
                break;
            }
    // The stored list is already up to date at this point; a folder that is missing or collapsed
    // gets no node.
    if (!folder || !IsExpanded(folder)) return;
    // 4. The same object leaves its place; the folder keeps its limit.
    for (const auto& child : folder->Children)
        if (child->Data.ObjectType == AObjectType && child->Data.ObjectOwner == AOwner && child->Data.ObjectName == AName) {
            // Deleting changes the very list being walked, so the loop has to end right here.
            Model->Delete(child.get());
            break;
        }
    // With a limit of 3 and three children, 3 < 4 holds and one node makes room. The test for
    // empty matters with a limit of 0, where back() would otherwise be called on an empty folder.
    if (limit < int(folder->Children.size()) + 1 && !folder->Children.empty()) Model->Delete(folder->Children.back().get());
    // 5. The object at the end.
    TtnData data;
    data.ObjectOwner = AOwner;
    data.ObjectName = AName;
    AddTreeItem(UObjectsOperations::GetFullVariantObjName(AOwner, AName, QString()), AObjectType, folder, &data, osigNormal);
    // The label follows the deletions and the addition, so that it counts the final children.
    RefreshNodeCountLabel(folder);
    TVObjects->viewport()->update();
}
