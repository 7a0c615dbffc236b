/*
 * Shows database objects as a dockable tree whose folders are read when they are first opened.
 * DrawObjectsTree makes the top folders from the preferences table, and opening one runs
 * RefreshNodeRecords, which reloads its children through DispatchLoader. The owner box feeds the
 * loaders' SQL condition through GetUsersString, and changing it marks the nodes as unread. The
 * model exists from construction but the view only from the first showing, so the methods must
 * work without TVObjects. Other windows reach the browser through the routes set in
 * RegisterRoutes.
 */
#include "browser/UFrmObjects.h"

#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "browser/UMenuOperationForObjectType.h"
#include "browser/UObjectsOperations_Drop.h"
#include "browser/UObjectsOperations_DDL.h"
#include "browser/UObjectsOperations_Query.h"
#include "browser/UObjectsOperations_Commands.h"
#include "browser/UObjectsOperations_Words.h"
#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Forms.h"

// The routes at the end of the file test this pointer at each call, and the destructor clears it,
// so they do nothing once the browser is gone.
TFrmObjects* FrmObjects = nullptr;

namespace {

// The two fixed entries are recognised by their text wherever the owner box is read, so the list
// and the comparisons must share these constants.
const QString kCurrentUser = QStringLiteral("<CURRENT USER>");
const QString kAllUsers = QStringLiteral("<ALL USERS>");

bool MainConnected() { return DM && DM->OraSessionMain && DM->OraSessionMain->Connected(); }

// Suspends a tree's repainting for a scope (nested scopes repaint once, at the outermost end);
// nothing before the view is made.
struct TTreeUpdate {
    QTreeView* Tree;
    // The state found on entry. An inner scope finds updates already off and leaves them off; the
    // outermost one found them on and turns them on again.
    bool Was;
    explicit TTreeUpdate(QTreeView* t) : Tree(t), Was(t && t->updatesEnabled())
    {
        if (Tree) Tree->setUpdatesEnabled(false);
    }
    ~TTreeUpdate()
    {
        if (Tree) Tree->setUpdatesEnabled(Was);
    }
};

} // namespace

// Owner and name go through GetEngName separately, so the dot between them stays outside whatever
// that call does to each part.
QString GePVirtualNodeObjName(const QString& AOwner, const QString& AName)
{
    if (UObjectsOperations::NeedAddOwner(AOwner)) return UFunc::GetEngName(AOwner) + QLatin1Char('.') + UFunc::GetEngName(AName);
    return UFunc::GetEngName(AName);
}

TFrmObjects::TFrmObjects(QWidget* owner) : QDockWidget(owner)
{
    setObjectName(QStringLiteral("FrmObjects"));
    setWindowTitle(QStringLiteral("Objects"));
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("PanelObjects"));
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(2, 2, 2, 2);
    CBUsersList = new QComboBox(body);
    CBUsersList->setObjectName(QStringLiteral("CBUsersList"));
    CBUsersList->setAccessibleName(QStringLiteral("Owner"));
    CBUsersList->setMaxVisibleItems(25);
    // The entries go in before currentIndexChanged is connected. The first item added to an empty
    // box becomes current and emits that signal, which would otherwise run CBUsersListChange
    // during construction.
    CBUsersList->addItems({kCurrentUser, kAllUsers});
    CBUsersListEditButton = new QToolButton(body);
    CBUsersListEditButton->setObjectName(QStringLiteral("CBUsersListEditButton"));
    CBUsersListEditButton->setText(QStringLiteral("..."));
    CBUsersListEditButton->setToolTip(QStringLiteral("Users filter"));
    auto* ownerRow = new QHBoxLayout();
    ownerRow->setSpacing(1);
    ownerRow->addWidget(CBUsersList, 1);
    ownerRow->addWidget(CBUsersListEditButton);
    ESearch = new QLineEdit(body);
    ESearch->setObjectName(QStringLiteral("ESearch"));
    ESearch->setPlaceholderText(QStringLiteral(" Search..."));
    ESearch->setAccessibleName(QStringLiteral("Search objects"));
    // The model is made here, without a view, so that the top folders can be filled in before the
    // window is ever shown.
    Model = new TObjectsTreeModel(this);
    if (DM) Model->SetImages(&DM->ImageList16_Object);
    PMObjects = new QMenu(this);
    PMObjects->setObjectName(QStringLiteral("PMObjects"));
    PMObjSearch = new QMenu(this);
    PMObjSearch->setObjectName(QStringLiteral("PMObjSearch"));
    PM_DDsynMemo = new QMenu(this);
    PM_DDsynMemo->setObjectName(QStringLiteral("PM_DDsynMemo"));
    box->addLayout(ownerRow);
    box->addWidget(ESearch);
    setWidget(body);
    setFocusProxy(CBUsersList);
    MakeSearchMenu();
    MakeObjectsMenu();
    MakeDropMenu();
    CBUsersList->installEventFilter(this);

    connect(CBUsersListEditButton, &QToolButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { CBUsersListEditButtons0Click(); }); });
    connect(CBUsersList, &QComboBox::currentIndexChanged, this,
            [this] { vcl::RunHandled(this, [this] { CBUsersListChange(); }); });
    LoadPreferences();
    DrawObjectsTree();
    // Read now, so that a run that never shows the recent folder keeps the stored entries.
    LoadListRecentObjects();
}

TFrmObjects::~TFrmObjects()
{
    // A file that cannot be written loses this run's additions, not the program's end.
    try {
        SaveListRecentObjects();
    } catch (...) {
    }
    // Cleared only when it names this window, so destroying one browser does not cut off another
    // that has taken its place.
    if (FrmObjects == this) FrmObjects = nullptr;
}

// Makes the view on the first call and returns the same one afterwards. Code that must not create
// it tests TVObjects instead of calling this.
QTreeView* TFrmObjects::Tree()
{
    if (TVObjects) return TVObjects;
    QWidget* body = widget();
    auto* tree = new TObjectsTreeView(body);
    tree->setObjectName(QStringLiteral("TVObjects"));
    tree->setHeaderHidden(true);
    tree->setDragEnabled(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The double click decides itself what it does (TVObjectsDblClick).
    tree->setExpandsOnDoubleClick(false);
    // Lets Qt take one row's height for all rows instead of measuring each, which matters in
    // folders with many objects; rows must therefore stay equally high.
    tree->setUniformRowHeights(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setModel(Model);
    static_cast<QVBoxLayout*>(body->layout())->addWidget(tree, 1);
    connect(tree, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { vcl::RunHandled(this, [&] { TVObjectsExpanding(index); }); });
    connect(tree, &QTreeView::doubleClicked, this, [this] { vcl::RunHandled(this, [this] { TVObjectsDblClick(); }); });
    tree->installEventFilter(this);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this, tree](const QPoint& pos) { ShowObjectsMenu(tree->viewport()->mapToGlobal(pos)); });
    // Every drag over the tree is accepted; a drop on it does nothing.
    tree->setAcceptDrops(true);
    // Qt delivers drag and drop events of a scrolling view to its viewport, so the filter on the
    // tree alone would miss them.
    tree->viewport()->installEventFilter(this);
    // Set before LoadPreferences, which does nothing while TVObjects is null.
    TVObjects = tree;
    LoadPreferences();
    return tree;
}

void TFrmObjects::showEvent(QShowEvent* e)
{
    // The view is made before the base class handles the event, so it is already in the layout
    // when the dock appears.
    Tree();
    QDockWidget::showEvent(e);
}

void TFrmObjects::LoadPreferences()
{
    if (TVObjects) UPreferences::LoadTreeViewPreferences(TVObjects);
}

void TFrmObjects::DrawObjectsTree()
{
    TTreeUpdate update(TVObjects);
    Model->Clear();
    // The node this pointed to belonged to the tree just cleared; the loop sets it again if the
    // recent folder is visible.
    pNodeRecentObject = nullptr;
    if (!DM_Pref) return;
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    t->DisableControls();
    // One record serves every row: the user-defined ID stays from row to row as it was set.
    TtnData data;
    for (t->First(); !t->Eof(); t->Next()) {
        if (!t->FieldByName(QStringLiteral("Visible"))->AsBoolean()) continue;
        const int id = t->FieldByName(QStringLiteral("ID"))->AsInteger();
        TObjectTypeIg kind;
        // An ID of zero or below marks a folder defined by the user. After a row with ID -3, a row
        // with ID 5 still passes -3 in IDUserDefined, so that field means something only for a
        // node of kind igUserDefined.
        if (id <= 0) {
            kind = igUserDefined;
            data.IDUserDefined = id;
        } else {
            kind = UObjectTypes::GetObjectTypeFromText(t->FieldByName(QStringLiteral("OriginalName"))->AsString());
        }
        TObjNode* node = AddTreeItem(t->FieldByName(QStringLiteral("Name"))->AsString(), kind, nullptr, &data, osigNormal,
                                     t->FieldByName(QStringLiteral("ImgInd"))->AsInteger());
        if (kind == igRecent_Objects) pNodeRecentObject = node;
    }
    t->First();
    t->EnableControls();
}

// Adds a node under AParent, or at the top when it is null. The fields of tnData are taken first
// and then overwritten by the arguments, so its caption, kind, state and image do not reach the
// node.
TObjNode* TFrmObjects::AddTreeItem(const QString& ACaption, TObjectTypeIg ObjectType, TObjNode* AParent,
                                   const TtnData* tnData, TObjectStateIg os, int ImgInd)
{
    TObjNode* node = Model->Add(AParent);
    TtnData& d = node->Data;
    if (tnData) d.Assign(*tnData);
    d.Caption = ACaption;
    d.bRefreshed = false;
    d.ObjectType = ObjectType;
    d.ObjectState = os;
    // Kept apart from Caption, which may gain a count; the label is always rebuilt from this plain
    // name.
    d.FolderName = ACaption;
    // -1 asks for the default image of the kind and state; any other value is used as given.
    d.ImageIndex = ImgInd == -1 ? UObjectTypes::GetObjectDefImageIndex(ObjectType, os) : ImgInd;
    // A node without a database link of its own takes its parent's, so a link set on a folder
    // passes down level by level as children are added.
    if (AParent && d.ObjectDBLink.isEmpty()) d.ObjectDBLink = AParent->Data.ObjectDBLink;
    // Anything but a column gets an expand button before its children are known;
    // RefreshNodeRecords takes it away when the load finds none.
    node->HasButton = ObjectType != igColumn;
    return node;
}

bool TFrmObjects::IsExpanded(TObjNode* node) const { return TVObjects && TVObjects->isExpanded(Model->Index(node)); }

void TFrmObjects::SetExpanded(TObjNode* node, bool expanded)
{
    // Before the view is made nothing is expanded, and nothing can be.
    if (!TVObjects) return;
    // Expanding from code emits the same signal as a click, and the guard keeps TVObjectsExpanding
    // from loading the node for it. The earlier value is restored, not false, so that nested calls
    // stay guarded.
    const bool was = std::exchange(FExpandGuard, true);
    TVObjects->setExpanded(Model->Index(node), expanded);
    FExpandGuard = was;
}

void TFrmObjects::TVObjectsExpanding(const QModelIndex& index)
{
    if (FExpandGuard) return;
    TObjNode* node = Model->Node(index);
    // A node already loaded opens with the children it has, so the database is read on the first
    // opening and again only after bRefreshed has been reset.
    if (node == Model->Root() || node->Data.bRefreshed) return;
    TTreeUpdate update(TVObjects);
    RefreshNodeRecords(node);
}

// Throws away the node's children and loads them anew, keeping the scroll position. Pointers and
// indexes to anything below the node are invalid afterwards; the node itself remains.
void TFrmObjects::RefreshNodeRecords(TObjNode* node)
{
    if (!node || node == Model->Root()) return;
    const int scroll = ScrollPos();
    // Expansion and button are noted before the children go, because removing them and loading
    // again can change both.
    const bool wasExpanded = IsExpanded(node);
    const bool hadButton = node->HasButton;
    TTreeUpdate update(TVObjects);
    Model->DeleteChildren(node);
    // Each BeginLoad needs its EndLoad, so the failure path calls it too before passing the error
    // on.
    Model->BeginLoad(node);
    try {
        DispatchLoader(node);
    } catch (...) {
        // What was added before the failure stays; the node is loaded again next time.
        Model->EndLoad();
        SetScrollPos(scroll);
        throw;
    }
    Model->EndLoad();
    const bool hasChildren = !node->Children.empty();
    // An open node stays open and a collapsed one stays collapsed, except that a node which had no
    // button, having been empty, opens when the load brings it children.
    SetExpanded(node, wasExpanded || (!hadButton && hasChildren));
    RefreshNodeCountLabel(node);
    if (!hasChildren) node->HasButton = false;
    node->Data.bRefreshed = true;
    Model->Changed(node);
    SetScrollPos(scroll);
}

int TFrmObjects::ScrollPos() const { return TVObjects ? TVObjects->verticalScrollBar()->value() : 0; }

void TFrmObjects::SetScrollPos(int pos)
{
    if (TVObjects) TVObjects->verticalScrollBar()->setValue(pos);
}

// Puts the number of loaded children behind the folder's name. With 12 children Tables becomes
// Tables [12]; with none it is Tables [0] or plain Tables, by the show-zero preference. Without a
// connection the count is left out.
void TFrmObjects::RefreshNodeCountLabel(TObjNode* node)
{
    if (!node || node == Model->Root()) return;
    if (!Prefs().Get(Pref::CBShowObjectsCountInTheTree)) return;
    if (!UMenuOperationForObjectType::CheckMenuItem_ShowCountInObjectsTree(node->Data.ObjectType)) return;
    TtnData& d = node->Data;
    const size_t n = node->Children.size();
    if (n == 0 && !Prefs().Get(Pref::CBShowObjectsCountInTheTreeShowZero))
        d.Caption = d.FolderName;
    else if (MainConnected())
        d.Caption = d.FolderName + QStringLiteral(" [") + QString::number(n) + QLatin1Char(']');
    else
        d.Caption = d.FolderName;
    Model->Changed(node);
}

// Gives the owner condition for a loader's query. It begins with "and", so the query must already
// have a condition before it. An empty result means no restriction on the owner.
QString TFrmObjects::GetUsersString(const TObjNode* node) const
{
    // A quote inside a name is doubled so that the literal stays one literal.
    auto literal = [](QString name) { return QLatin1Char('\'') + name.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    // The nearest user node, starting with the node itself, outranks the owner box, because what
    // lies below it belongs to that user. The walk ends at the root, which has no parent. A user
    // named A'B gives owner = 'A''B'.
    for (const TObjNode* n = node; n && n->Parent; n = n->Parent)
        if (n->Data.ObjectType == igUser) return QStringLiteral(" and owner = ") + literal(n->Data.ObjectName) + QLatin1Char(' ');
    const QString text = CBUsersList->currentText();
    if (text == kCurrentUser) return QStringLiteral(" and owner = user ");
    if (text == kAllUsers || text.isEmpty()) return QString();
    return QStringLiteral(" and owner = ") + literal(text) + QLatin1Char(' ');
}

// True when the node shows the connected user's own objects: the box holds the current-user entry
// or that user's name, and no user node stands at or above the node.
bool TFrmObjects::FuncUseUserView(const TObjNode* node) const
{
    const QString text = CBUsersList->currentText();
    if (text != kCurrentUser && !(DM && text == DM->User)) return false;
    for (const TObjNode* n = node; n && n->Parent; n = n->Parent)
        if (n->Data.ObjectType == igUser) return false;
    return true;
}

void TFrmObjects::UpdateUsersListCB()
{
    {
        // Clearing, filling and selecting would each report a change and reload the tree. Signals
        // are blocked for this scope, and CBUsersListChange is called once after it.
        const QSignalBlocker block(CBUsersList);
        CBUsersList->hidePopup();
        CBUsersList->clear();
        QStringList items{kCurrentUser, kAllUsers};
        if (MainConnected() && DM_SPR) {
            // A failing user filter shows the server's error; the two fixed entries stay.
            vcl::RunHandled(this, [&] {
                const UFrmObjects::TUsersFilterHooks& filter = UFrmObjects::UsersFilter();
                // The filter is applied here only when the users query is not open yet;
                // CBUsersListEditButtons0Click applies a changed filter itself before it calls
                // this method.
                if (!DM_SPR->QUsers->Active() && filter.DoChangeUsersFilterForDataSet) filter.DoChangeUsersFilterForDataSet();
                TOraDataSetHelper::OpenRefresh(DM_SPR->QUsers);
                for (const QString& line : DM_SPR->UsersListWithPublic().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    if (!line.trimmed().isEmpty()) items << line.trimmed();
            });
        }
        CBUsersList->addItems(items);
        int selected = -1;
        const QString defaults = UFrmObjects::UsersFilter().DefaultUsers ? UFrmObjects::UsersFilter().DefaultUsers() : QString();
        if (!defaults.trimmed().isEmpty())
            for (const QString& part : defaults.split(QLatin1Char(';'))) {
                // The defaults are tried in order and the first one in the list wins. With A;B and
                // no A among the users, B is selected; if none is found, the current-user entry at
                // index 0 is.
                selected = CBUsersList->findText(part.trimmed(), Qt::MatchExactly);
                if (selected >= 0) break;
            }
        CBUsersList->setCurrentIndex(selected >= 0 ? selected : 0);
    }
    CBUsersListChange();
}

void TFrmObjects::CBUsersListEditButtons0Click()
{
    CBUsersList->hidePopup();
    const UFrmObjects::TUsersFilterHooks& filter = UFrmObjects::UsersFilter();
    // Leaves the list as it is when no filter dialog has been registered or the dialog was not
    // confirmed.
    if (!filter.ShowModal || !filter.ShowModal()) return;
    if (filter.DoChangeUsersFilterForDataSet) filter.DoChangeUsersFilterForDataSet();
    UpdateUsersListCB();
}

void TFrmObjects::CloseUsersDropDown() { CBUsersList->hidePopup(); }

void TFrmObjects::CBUsersListChange()
{
    const QString text = CBUsersList->currentText();
    // The current-user entry is replaced by the real login name, while the all-users entry is
    // stored as its own text, so CurrentUser is not always a user's name.
    CurrentUser = text == kCurrentUser ? (DM ? DM->User : QString()) : text;
    TTreeUpdate update(TVObjects);
    for (const auto& root : Model->Root()->Children) ResetNodesForOwner(root.get());
}

// Makes a node and everything under it follow a new owner. Open nodes are read at once; collapsed
// ones are only marked, so the change costs no query for folders nobody is looking at.
void TFrmObjects::ResetNodesForOwner(TObjNode* node)
{
    node->Data.bRefreshed = false;
    // A node without a button was found empty for the old owner and cannot be opened by hand, so
    // it is read again now in case the new owner has something there.
    if (IsExpanded(node) || !node->HasButton) {
        RefreshNodeRecords(node);
        SetExpanded(node, !node->Children.empty());
    } else {
        node->HasButton = node->Data.ObjectType != igColumn;
        // Drops the count, which belonged to the previous owner.
        node->Data.Caption = node->Data.FolderName;
        Model->Changed(node);
    }
    for (size_t i = 0; i < node->Children.size(); ++i) ResetNodesForOwner(node->Children[i].get());
}

void TFrmObjects::RefreshObjectType(TObjectTypeIg kind)
{
    // A hidden browser keeps its folders until the next owner change reloads them.
    if (!isVisible() || !TVObjects) return;
    const int scroll = ScrollPos();
    QString selected;
    const QModelIndex current = TVObjects->currentIndex();
    // The selection is remembered by caption because reloading destroys the nodes, and an index
    // kept from before would no longer be valid.
    if (current.isValid() && TVObjects->selectionModel()->isSelected(current)) selected = Model->Node(current)->Data.Caption;
    TTreeUpdate update(TVObjects);
    // Tree order; a reloaded node's new children are collapsed with their buttons, so skipped.
    std::vector<TObjNode*> stack;
    auto pushChildren = [&stack](TObjNode* n) {
        // Children are pushed last to first, so the stack hands them back in the order the tree
        // shows them.
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(it->get());
    };
    pushChildren(Model->Root());
    while (!stack.empty()) {
        TObjNode* n = stack.back();
        stack.pop_back();
        // A collapsed node is passed over with everything below it. One without a button is still
        // examined, since an empty folder may just have received its first object.
        if (!IsExpanded(n) && n->HasButton) continue;
        // A filled folder is judged by the kind of its first child, an empty one by the kind its
        // own type is meant to hold.
        const bool reload = n->Children.empty() ? UObjectTypes::GetIgObjectChildrens(n->Data.ObjectType) == kind
                                                : n->Children.front()->Data.ObjectType == kind;
        if (reload) RefreshNodeRecords(n);
        // Pushed after the reload, because pointers taken before it would lead to deleted
        // children.
        pushChildren(n);
    }
    if (!selected.isEmpty()) {
        stack.clear();
        pushChildren(Model->Root());
        while (!stack.empty()) {
            TObjNode* n = stack.back();
            stack.pop_back();
            // The first node in tree order with the same caption is taken, which may be another
            // node when captions repeat.
            if (n->Data.Caption == selected) {
                TVObjects->setCurrentIndex(Model->Index(n));
                break;
            }
            pushChildren(n);
        }
    }
    // Done last, since setting the current index may scroll the view to it.
    SetScrollPos(scroll);
}

// Updates the valid or invalid mark of an object in every place the tree holds it, collapsed
// folders included. The result tells whether such a node was found, even if its state needed no
// change.
bool TFrmObjects::RefreshObjectState(TObjectTypeIg ft, const QString& AObjectOwner, const QString& AObjectName, bool AErrState)
{
    TTreeUpdate update(TVObjects);
    bool found = false;
    std::vector<TObjNode*> stack{Model->Root()};
    while (!stack.empty()) {
        TObjNode* n = stack.back();
        stack.pop_back();
        // Children are queued before the tests, so that the continue below skips this node and not
        // its subtree.
        for (const auto& c : n->Children) stack.push_back(c.get());
        TtnData& d = n->Data;
        if (n == Model->Root() || d.ObjectType != ft || d.ObjectOwner.compare(AObjectOwner, Qt::CaseInsensitive) != 0 ||
            d.ObjectName.compare(AObjectName, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        // Only normal and invalid change into each other. A node in another state keeps it, and
        // one already in the right state is not redrawn.
        if (d.ObjectState == osigNormal && AErrState)
            d.ObjectState = osigInvalid;
        else if (d.ObjectState == osigInvalid && !AErrState)
            d.ObjectState = osigNormal;
        else
            continue;
        d.ImageIndex = UObjectTypes::GetObjectDefImageIndex(ft, d.ObjectState);
        Model->Changed(n);
    }
    return found;
}

bool TFrmObjects::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Declared outside the handled call, so if a key handler fails before reporting the key as
        // used, the event goes on to the default handling.
        bool used = false;
        vcl::RunHandled(this, [&] {
            used = FormKeyDown(key);
            if (used) return;
            // The window-wide keys have been tried by now. In the tree, DeleteKey comes next, and
            // TVObjectsKeyPress sees the key only if that did not use it.
            if (watched == TVObjects) used = DeleteKey(key) || TVObjectsKeyPress(key);
            else if (watched == ESearch) used = SearchBoxKey(key);
        });
        if (used) return true;
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (TVObjects && (watched == TVObjects || watched == TVObjects->viewport())) {
            // Qt's drag-enter and drag-move events both derive from QDropEvent, so one cast and
            // one handler serve the two. Returning true keeps the view's own drag handling out.
            TVObjectsDragOver(static_cast<QDropEvent*>(event));
            return true;
        }
        break;
    case QEvent::Drop:
        if (TVObjects && (watched == TVObjects || watched == TVObjects->viewport())) {
            TVObjectsDragDrop(static_cast<QDropEvent*>(event));
            return true;
        }
        break;
    default:
        break;
    }
    return QDockWidget::eventFilter(watched, event);
}

UFrmObjects::TUsersFilterHooks& UFrmObjects::UsersFilter()
{
    // Made on the first call, so hooks can be registered before any browser exists. They start
    // empty, and callers must test each one before using it.
    static TUsersFilterHooks hooks;
    return hooks;
}

// Connects the browser to the shared routes. The callbacks look up FrmObjects when they run
// instead of holding a window, so they can be registered before the browser is made and stay valid
// after it is destroyed.
void UFrmObjects::RegisterRoutes()
{
    UObjectsOperations::Routes().GetObjectTypeFromInputWord = UObjectsOperations::ResolveInputWord;
    UObjectsOperations::RegisterObjectMenuRoutes();
    UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg kind) {
        if (FrmObjects) FrmObjects->RefreshObjectType(kind);
    };
    UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg kind, const QString& owner, const QString& name) {
        if (FrmObjects) FrmObjects->AddIntoRecentObjects(kind, owner, name);
    };
    UObjectsOperations::RegisterQueryObjectRoutes();
    UObjectsOperations::RegisterDDLRoutes();
    UObjectsOperations::RegisterCommandRoutes();
    UObjectsOperations::Routes().DraggedObjects = [](const QMimeData* data) {
        QList<UObjectsOperations::TObjectIdentity> objects;
        // Only kind, owner, name and link are passed on, so receivers of a drag need not know the
        // tree's node data.
        for (const TtnData& node : TObjectsTreeModel::DraggedObjects(data))
            objects.append({node.ObjectType, node.ObjectOwner, node.ObjectName, node.ObjectDBLink});
        return objects;
    };
    UObjectsOperations::Routes().DragDropOnERDiagram = [](QWidget* diagram) {
        if (FrmObjects) FrmObjects->DragDropOnERDiagram(diagram);
    };
    UObjectsOperations::Routes().RefreshObjectState = [](TObjectTypeIg kind, const QString& owner, const QString& name,
                                                         bool invalid) {
        // False means either that there is no browser or that it holds no node for the object.
        return FrmObjects && FrmObjects->RefreshObjectState(kind, owner, name, invalid);
    };
    UObjectsOperations::Routes().PopupDropMenu = [](editor::TSyntaxMemo* editor, const QPoint& pos) {
        if (FrmObjects) FrmObjects->PopupDropMenu(editor, pos);
    };
    UObjectsOperations::Routes().BrowserOwnerList = [](int& index, QString& text) {
        // With no browser, index and text are left as the caller set them.
        if (!FrmObjects) return false;
        index = FrmObjects->CBUsersList->currentIndex();
        text = FrmObjects->CBUsersList->currentText();
        return true;
    };
}

