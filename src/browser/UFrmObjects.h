#pragma once
// The dockable object browser: an owner list and a tree of folders, one root per visible row
// of the folder table DM_Pref.MT_Objects. A folder reads the dictionary only when it is first
// expanded (RefreshNodeRecords dispatches on its kind to its loader); an owner change or a
// RefreshObjectType reloads what is open and marks the rest for reloading at its next expansion.

#include <QDockWidget>
#include <functional>
#include <memory>
#include <QPointer>
#include <QStringList>

#include "browser/UObjectsTreeModel.h"
#include "core/UObjectTypes.h"

class QAction;
class QComboBox;
class QDropEvent;
namespace dac {
class TOraQuery;
}
class QKeyEvent;
class QLineEdit;
class QMenu;
class QMimeData;
class QToolButton;
class QTreeView;
namespace editor { class TSyntaxMemo; }

class TFrmObjects : public QDockWidget {
    Q_OBJECT
public:
    explicit TFrmObjects(QWidget* owner = nullptr);
    ~TFrmObjects() override;

    // The object tree, made now when it was not made yet.
    QTreeView* Tree();

    // The owner whose objects are listed (item 0: the current user) and the search text, which
    // the main window's layout keeps ("LayoutSetup.ini").
    QComboBox* CBUsersList;
    QToolButton* CBUsersListEditButton;
    QLineEdit* ESearch;
    // The object tree, made at the first show (null before; the roots are made at creation): its
    // drags carry UObjectsOperations::ObjectTreeDragType.
    QTreeView* TVObjects = nullptr;
    TObjectsTreeModel* Model;
    QMenu* PMObjects;
    QMenu* PMObjSearch;
    QMenu* PM_DDsynMemo;

    // The owner the folders show: DM.User for "<CURRENT USER>", else the owner list's text.
    QString CurrentUser;
    // The root of the recent-objects folder; null when that folder is hidden.
    TObjNode* pNodeRecentObject = nullptr;
    QStringList FListRecentObjects;

    // Fills the owner list anew for the current logon and reloads what is open.
    void UpdateUsersListCB();
    // Closes the owner drop-down when it is open.
    void CloseUsersDropDown();
    void CBUsersListChange();
    // The ellipsis button of the owner list: the user filter, then the owner list anew.
    void CBUsersListEditButtons0Click();
    // Copies the preferences onto the window's own controls.
    void LoadPreferences();
    // Drops every node and builds the root folders from the folder table.
    void DrawObjectsTree();
    TObjNode* AddTreeItem(const QString& ACaption, TObjectTypeIg ObjectType, TObjNode* AParent,
                          const TtnData* tnData, TObjectStateIg os, int ImgInd = -1);
    // One child of that kind under the node for each row of the query, named by its first column.
    void AddNameRows(dac::TOraQuery* q, TObjectTypeIg Kind, TObjNode* Node);
    // Loads a node's children anew through the loader of its kind.
    void RefreshNodeRecords(TObjNode* node);
    void RefreshNodeCountLabel(TObjNode* node);
    // The owner condition the loaders append (" and owner = ... " or empty).
    QString GetUsersString(const TObjNode* node) const;
    // Whether the loaders read the user_ views for node.
    bool FuncUseUserView(const TObjNode* node) const;
    // Reloads the browser's folders of that object kind (after DDL of other windows).
    virtual void RefreshObjectType(TObjectTypeIg kind);
    // Marks the nodes of that object invalid (AErrState) or valid again after a compile; true
    // when a node of it was found.
    bool RefreshObjectState(TObjectTypeIg ft, const QString& AObjectOwner, const QString& AObjectName, bool AErrState);
    // ---- opening (UFrmObjects_Open.cpp)
    // Opens the node's object (read-only when asked), or with bNewObject a new object of the
    // kind the node stands for; a node of a kind without a window toggles.
    void OpenObjectFromNode(TObjNode* Node, bool bNewObject, bool bReadOnly);
    // A SQL window querying the node's object.
    void QueryObjectFromNode(TObjNode* Node, bool bReadOnly);
    // Double click: tables and views as the preference says, folders toggle, others open.
    void TVObjectsDblClick();
    // Enter opens the first selected node, Space toggles it, Ctrl+C copies the selected nodes'
    // captions (a line each); true when the key was used.
    bool TVObjectsKeyPress(QKeyEvent* Key);
    // F5 anywhere in the window: reloads the first selected node, or the counted folder of a
    // selected object; true when the key was used.
    bool FormKeyDown(QKeyEvent* Key);
    // The selected nodes in the order they were selected.
    std::vector<TObjNode*> SelectedNodes() const;
    // The object joins the recent list (newest first, once, within SEMaximumRecentObjects) and
    // the end of the recent folder when that is expanded.
    void AddIntoRecentObjects(TObjectTypeIg AObjectType, const QString& AOwner, const QString& AName);
    TObjNode* FirstSelectedNode() const;
    // The recent objects file: read when the browser is made (and by the recent folder while
    // the list is empty), written when it ends and the list changed.
    void LoadListRecentObjects();
    void SaveListRecentObjects();
    // Every drag over the tree is accepted; a drop on the tree does nothing.
    void TVObjectsDragOver(QDropEvent* Event);
    void TVObjectsDragDrop(QDropEvent* Event);
    // Objects of the tree dropped on the main window: opens the selected nodes that open.
    virtual void DragDropOnMainForm(const QMimeData* data);
    // Objects of the tree dropped on an ER diagram: the selected tables, views and materialized
    // views go to the diagram (UObjectsOperations route InitErDiagramTableData) as three lists:
    // kind text, owner, name. Nothing without that route or without such a node.
    void DragDropOnERDiagram(QWidget* FrmErDiagram);

    // ---- dbms_metadata (UFrmObjects_Metadata.cpp)
    // The server's "DDL" or "XML" of every selected node (kind text, owner, name), each followed
    // by a line break, in one new SQL window; the target is always that window. A refused object
    // ends the command with its error and opens nothing.
    void CreateDDLFromDBMS_Metadata(const QString& AKind, const QString& ATarget);
    void DDL1Click();
    void miXML1Click();
    // ---- the context menu and its commands (UFrmObjects_Commands.cpp)
    // Shows the menu's items for the selection; false (no menu) without a selected node.
    bool PMObjectsPopup();
    void ShowObjectsMenu(const QPoint& GlobalPos);
    // Delete drops the selected nodes, Shift+Delete with purge; true when the key was used.
    bool DeleteKey(QKeyEvent* Key);
    // After the drop protection and a question: one node is dropped and leaves its folder;
    // several are dropped one by one and the folders of the first one's kind reload.
    void DropCommand(bool bPurge);
    // The first node of the tree (in tree order) whose folder name is FolderName, any case.
    TObjNode* SearchTreeNode(const QString& FolderName) const;
    void miPurgeClick();
    void miRestoreClick();
    void TruncateCommand(bool Cascade);
    void miAnalyze1Click();
    // Index nodes only.
    void miRebuild1Click();
    // Invalid nodes; a unit compiled with errors (ORA-24344) or refused stays invalid and is named.
    void miRecompile1Click();
    // AType: igUnknown (the unit, a package with its body), igPackage_Header or igPackage_Body.
    void AddDebugInfo(TObjectTypeIg AType);
    // Constraints, scheduler jobs and triggers in the state the command changes.
    void EnableCommand(bool Enable);
    void miTestDatabaseLinkClick();
    void miCompareClick();
    void miRename1Click();
    // ATarget: "Clipboard", "File", "Command Window", "SQL Window" or "Temp File".
    void GetAndOpenDDLText(const QString& ATarget);
    void miRefreshClick();
    void miCopyTheListClick();

    // ---- objects dropped on an editor (UFrmObjects_DragText.cpp)
    // Shows PM_DDsynMemo for the selected nodes; its items insert at Editor's caret.
    void PopupDropMenu(editor::TSyntaxMemo* Editor, const QPoint& GlobalPos);
    void PM_DDsynMemoPopup();
    void ObjDDName1Click();
    void ObjDDDDLClick();
    // SelectDDType: 1 select, 2 select into, 3 cursor loop, 4 insert, 5 update, 6 delete,
    // 7 nextval, 8 currval, 41 insert and 51 update logging errors.
    void SetDDTextFromSelObj(int SelectDDType);

    // ---- the search box (UFrmObjects_Search.cpp)
    // Enter in the box: selects the next visible node (after the selection, then from the top)
    // whose caption holds the text, or beeps.
    void ESearchKeyPress();
    void ESearchChange();
    void PMObjSearchPopup();
    QAction* mObjSearchCut;
    QAction* mObjSearchCopy;
    QAction* mObjSearchPaste;
    QAction* mObjSearchPasteClear;
    QAction* mObjSearchCaseSensitive;
    QAction* mObjSearchShowclearbuttonisnotisempty;
    QAction* mObjSearchFilter;
    void mObjSearchCaseSensitiveClick();

    // The loaders of the schema object folders: each fills the given folder node.
    void LoadObjects(TObjectTypeIg ft, TObjNode* Node);
    void Load_Functions(TObjNode* Node);
    void Load_Tables(TObjNode* Node);
    void Load_Indexes(TObjNode* Node);
    void Load_Constraints(TObjNode* Node);
    void Load_Materialized_View_Logs(TObjNode* Node);
    void Load_Database_Links(TObjNode* Node);
    void Load_Directories(TObjNode* Node);
    void Load_Queue_Tables(TObjNode* Node);

    // ---- object children (UFrmObjects_Children.cpp)
    // Whether a kind's object node holds sub-folders.
    static bool HasObjectChildren(TObjectTypeIg Kind);
    // The fixed sub-folders of the node's kind ("Columns", "Indexes", ...; a package's "Head"
    // and "Body" are copies of the package of their own kinds).
    void Load_ObjectChildrens(TObjNode* Node);
    // The root folders read through the link (not those whose queries take no link).
    void Load_DBLinkChildrens(TObjNode* Node);
    void Load_ColumnsForObject(TObjNode* Node);
    // KeysType: "P", "U", "R" or "C".
    void Load_KeysForObject(TObjNode* Node, const QString& KeysType);
    void Load_IndexesForObject(TObjNode* Node);
    void Load_TriggersForObject(TObjNode* Node);
    void Load_SynonymsForObject(TObjNode* Node);
    // GrantedTo: "GrantedToUsers" or "GrantedToRoles".
    void Load_GrantedToUsersRolesForObject(TObjNode* Node, const QString& GrantedTo);
    void Load_ForeignKeyReferences(TObjNode* Node);
    void Load_References(TObjNode* Node);
    void Load_ReferencedBy(TObjNode* Node);
    void Load_ObjectsForTablespace(TObjNode* Node, TObjectTypeIg igObjType);

    // ---- special folders (UFrmObjects_FixedFolders.cpp)
    void Load_Recent_Objects(TObjNode* Node);
    void Load_Recycle_Bin(TObjNode* Node);
    void Load_Users(TObjNode* Node);
    // A user's schema folders, of those the folder table shows.
    void Load_User(TObjNode* Node);
    void Load_Roles(TObjNode* Node);
    void Load_Profiles(TObjNode* Node);
    void Load_Tablespaces(TObjNode* Node);
    void Load_Dbms_Jobs(TObjNode* Node);
    // The scheduler's seven folders; Load_SchedulerObjects fills each of them.
    void Load_DBMS_Scheduler(TObjNode* Node);
    void Load_SchedulerObjects(TObjNode* Node);
    void Load_UserDefined(TObjNode* Node);

protected:
    void showEvent(QShowEvent* e) override;

private:
    int ScrollPos() const;
    void SetScrollPos(int pos);
    void TVObjectsExpanding(const QModelIndex& index);
    // Calls the loader of the node's kind; false for a kind without one.
    bool DispatchLoader(TObjNode* node);
    void ResetNodesForOwner(TObjNode* node);
    void SetExpanded(TObjNode* node, bool expanded);
    bool IsExpanded(TObjNode* node) const;
    void ToggleNode(TObjNode* node);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void AddDependencyRows(TObjNode* Node, dac::TOraQuery* q, const TtnData* Skip);
    void MakeSearchMenu();
    // Enter and Ctrl+V in the search box; true when the key was used.
    bool SearchBoxKey(QKeyEvent* Key);
    // The visible nodes in tree order, until visit answers true; true when it did.
    template <class F>
    bool ForVisibleNodes(F&& visit) const;
    // The recent list as last read or written.
    QStringList FRecentSaved;
    // Set while the browser itself expands or collapses: the expanding hook then loads nothing.
    bool FExpandGuard = false;
    struct TObjectsMenu;
    std::shared_ptr<TObjectsMenu> FMenu;
    void MakeObjectsMenu();
    void MakeDropMenu();
    // The text at the drop editor's caret: indented like a line of blanks, on a new line after text.
    void InsertDropText(QString Text);
    QPointer<editor::TSyntaxMemo> FDropEditor;
};

extern TFrmObjects* FrmObjects;

// The full name of the recent objects file: the settings folder and "ListRecentObjects.dat".
QString GetIniFileListRecentObjects();

// The caption of an object node: the name, with the owner in front when UObjectsOperations
// NeedAddOwner says so.
QString GePVirtualNodeObjName(const QString& AOwner, const QString& AName);

namespace UFrmObjects {

// Fills the object browser's entries of the object operations' routes (RefreshObjectType goes
// to FrmObjects while it exists).
void RegisterRoutes();

// The user filter dialog (of the object editors), as the program hands it to the browser.
struct TUsersFilterHooks {
    std::function<QString()> DefaultUsers;
    std::function<void()> DoChangeUsersFilterForDataSet;
    // Shows the dialog modally; true when the user applied it.
    std::function<bool()> ShowModal;
};
TUsersFilterHooks& UsersFilter();

} // namespace UFrmObjects
