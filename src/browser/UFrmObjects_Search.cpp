// The browser's keys (Space, Ctrl+C, F5), the search box above the tree with its menu, and the
// drops of the tree's nodes on the main window and on an ER diagram.

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStringMatcher>
#include <QTreeView>
#include <QValidator>

#include "browser/UFrmObjects.h"
#include "browser/UMenuOperationForObjectType.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UObjectsOperations.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

// Typed and pasted text in upper case (the search box while it is not case-sensitive).
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The text comes by reference, so what is written back is what the box takes over. Acceptable
    // in every case means that no input is refused, only changed.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// The screen cursor for a scope.
struct TScreenCursor {
    // Set before the constructor's body runs, so it holds the cursor from before the change. The
    // destructor puts it back on an early return or an exception too.
    vcl::TCursor Was = vcl::ScreenCursor();
    explicit TScreenCursor(vcl::TCursor c) { vcl::SetScreenCursor(c); }
    ~TScreenCursor() { vcl::SetScreenCursor(Was); }
};

} // namespace

// The pointers belong to the model and hold only until their nodes are deleted, as a refresh may
// do. Their order is that of the selection model, which need not be the order on the screen.
std::vector<TObjNode*> TFrmObjects::SelectedNodes() const
{
    std::vector<TObjNode*> out;
    if (!TVObjects || !TVObjects->selectionModel()) return out;
    for (const QModelIndex& i : TVObjects->selectionModel()->selectedRows()) out.push_back(Model->Node(i));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TFrmObjects::TVObjectsKeyPress(QKeyEvent* Key)
{
    // True tells the caller that the key has been used. Without a selected node no key is, not
    // even Ctrl+C.
    TObjNode* node = FirstSelectedNode();
    if (!node) return false;
    if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
        // Enter goes straight to the editor: the preference for double clicks on tables and views
        // is not asked here.
        OpenObjectFromNode(node, false, false);
        return true;
    }
    if (Key->key() == Qt::Key_Space && Key->modifiers() == Qt::NoModifier) {
        ToggleNode(node);
        return true;
    }
    if (Key->matches(QKeySequence::Copy)) {
        QString text;
        for (TObjNode* n : SelectedNodes()) text += n->Data.Caption + QStringLiteral("\r\n");
        // Each caption brings its own line break, and trimming removes the last one: two nodes A
        // and B give "A", a break and "B". Blanks at the outer ends of the text go with it.
        QGuiApplication::clipboard()->setText(text.trimmed());
        return true;
    }
    return false;
}

bool TFrmObjects::FormKeyDown(QKeyEvent* Key)
{
    // F5 with a modifier is left alone. A plain F5 counts as used even when no node is selected
    // and nothing is read.
    if (Key->key() != Qt::Key_F5 || Key->modifiers() != Qt::NoModifier) return false;
    TObjNode* node = FirstSelectedNode();
    if (!node) return true;
    // An object inside a counted folder: the folder is read again (its count with it).
    TObjNode* parent = node->Parent;
    // For a table inside a counted folder the folder is refreshed. A folder that has a count
    // itself, a node at the top level, or one whose parent has no count is refreshed on its own.
    if (parent && parent != Model->Root() &&
        !UMenuOperationForObjectType::CheckMenuItem_ShowCountInObjectsTree(node->Data.ObjectType) &&
        UMenuOperationForObjectType::CheckMenuItem_ShowCountInObjectsTree(parent->Data.ObjectType))
        RefreshNodeRecords(parent);
    else
        RefreshNodeRecords(node);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The search box

template <class F>
bool TFrmObjects::ForVisibleNodes(F&& visit) const
{
    // Each level's node and the place of its next child.
    std::vector<std::pair<const TObjNode*, size_t>> stack{{Model->Root(), 0}};
    // Walks the tree from top to bottom as it appears on the screen, a node before its children.
    // It stops as soon as visit returns true and reports that with true; false means that all
    // visible nodes were visited.
    while (!stack.empty()) {
        // These references point into the stack, and emplace_back below may move its elements.
        // Neither may be used after that call, which is why the place is advanced before it.
        auto& [node, next] = stack.back();
        if (next >= node->Children.size()) {
            stack.pop_back();
            continue;
        }
        TObjNode* child = node->Children[next++].get();
        if (visit(child)) return true;
        // Only expanded nodes are entered, so the search neither finds nor loads anything beneath
        // a collapsed one.
        if (!child->Children.empty() && IsExpanded(child)) stack.emplace_back(child, 0);
    }
    return false;
}

void TFrmObjects::ESearchKeyPress()
{
    QTreeView* tree = Tree();
    TObjNode* root = Model->Root();
    // The calls of front() below need at least one node.
    if (root->Children.empty()) {
        vcl::UI().Beep();
        return;
    }
    const bool caseSensitive = mObjSearchCaseSensitive->isChecked();
    const QString text = caseSensitive ? ESearch->text() : ESearch->text().toUpper();
    // The search starts behind the selected node, so pressing Enter again leads from one hit to
    // the next. Without a selection the first node is the starting point.
    TObjNode* current = FirstSelectedNode();
    if (!current) current = root->Children.front().get();
    TObjNode* first = root->Children.front().get();
    const QStringMatcher matcher(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // A caption shorter than the text cannot hold it (its characters are not even read).
    auto matches = [&](const TObjNode* n) {
        // An empty text matches nothing and therefore ends in the beep.
        return !text.isEmpty() && n->Data.Caption.size() >= text.size() && matcher.indexIn(n->Data.Caption) >= 0;
    };
    // The visible nodes after the current one to the last, then from the first to the one before it.
    TObjNode* found = nullptr;
    bool after = false;
    ForVisibleNodes([&](TObjNode* n) {
        // Tested before the flag is set, so the current node is not a hit of its own search. With
        // A, B, C and D visible and C current, D is tried first, then A and B.
        if (after && matches(n)) {
            found = n;
            return true;
        }
        if (n == current) after = true;
        return false;
    });
    // If the current node lies beneath a collapsed one, the first walk never meets it and finds
    // nothing; this second walk then covers all visible nodes. When the current node is the first,
    // nothing precedes it and the walk is spared.
    if (!found && current != first)
        ForVisibleNodes([&](TObjNode* n) {
            if (n == current) return true;
            if (matches(n)) found = n;
            return found != nullptr;
        });
    if (!found) {
        vcl::UI().Beep();
        return;
    }
    const QModelIndex index = Model->Index(found);
    tree->selectionModel()->clearSelection();
    tree->setCurrentIndex(index);
    // The hit becomes the only selected row as well as the current one, which makes it the
    // starting point that FirstSelectedNode gives to the next search.
    tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TFrmObjects::ESearchChange()
{
    // The clear button's picture comes from the icon theme, whose first lookup is costly: it is
    // asked for only once there is text.
    const bool show = mObjSearchShowclearbuttonisnotisempty->isChecked() && !ESearch->text().isEmpty();
    // The button is touched only when its state really changes, not at each typed character.
    if (show != ESearch->isClearButtonEnabled()) ESearch->setClearButtonEnabled(show);
}

// Runs each time the menu is about to show, since selection and clipboard may have changed since
// the last time.
void TFrmObjects::PMObjSearchPopup()
{
    mObjSearchCut->setEnabled(ESearch->hasSelectedText());
    mObjSearchCopy->setEnabled(ESearch->hasSelectedText());
    mObjSearchPaste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
}

void TFrmObjects::mObjSearchCaseSensitiveClick()
{
    // Case-sensitive: the text as typed; otherwise in upper case.
    if (mObjSearchCaseSensitive->isChecked()) {
        const QValidator* upper = ESearch->validator();
        // The box lets go of the validator before it is deleted, so it never points to a freed
        // one. The text stays as it is: letters already turned to upper case do not come back.
        ESearch->setValidator(nullptr);
        delete upper;
    } else if (!ESearch->validator()) {
        ESearch->setValidator(new TUpperCaseValidator(ESearch));
        // The validator works on input, so the text that is already in the box is converted here.
        ESearch->setText(ESearch->text().toUpper());
    }
}

// Needs PMObjSearch and ESearch to exist already. Case sensitivity starts unchecked, which is why
// the upper-case validator is installed at the end without a call of the click handler.
void TFrmObjects::MakeSearchMenu()
{
    auto add = [this](const char* name, const QString& text) {
        auto* a = PMObjSearch->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mObjSearchCut = add("mObjSearchCut", QStringLiteral("Cut"));
    mObjSearchCopy = add("mObjSearchCopy", QStringLiteral("Copy"));
    mObjSearchPaste = add("mObjSearchPaste", QStringLiteral("Paste"));
    mObjSearchPasteClear = add("mObjSearchPasteClear", QStringLiteral("Clear"));
    PMObjSearch->addSeparator();
    mObjSearchCaseSensitive = add("mObjSearchCaseSensitive", QStringLiteral("Case Sensitive"));
    mObjSearchCaseSensitive->setCheckable(true);
    mObjSearchShowclearbuttonisnotisempty =
        add("mObjSearchShowclearbuttonisnotisempty", QStringLiteral("Show clear button if not is empty"));
    mObjSearchShowclearbuttonisnotisempty->setCheckable(true);
    mObjSearchShowclearbuttonisnotisempty->setChecked(true);
    mObjSearchFilter = add("mObjSearchFilter", QStringLiteral("Filter"));
    mObjSearchFilter->setCheckable(true);
    mObjSearchFilter->setVisible(false);

    connect(mObjSearchCut, &QAction::triggered, ESearch, &QLineEdit::cut);
    connect(mObjSearchCopy, &QAction::triggered, ESearch, &QLineEdit::copy);
    connect(mObjSearchPaste, &QAction::triggered, ESearch, [this] {
        // The clipboard has to be prepared first, as paste() reads it at once.
        UFunc::UpdatePasteBufferOnlyOneLine();
        ESearch->paste();
    });
    connect(mObjSearchPasteClear, &QAction::triggered, ESearch, &QLineEdit::clear);
    connect(mObjSearchCaseSensitive, &QAction::triggered, this, [this] { mObjSearchCaseSensitiveClick(); });
    connect(mObjSearchShowclearbuttonisnotisempty, &QAction::triggered, this, [this] { ESearchChange(); });
    connect(PMObjSearch, &QMenu::aboutToShow, this, [this] { PMObjSearchPopup(); });
    connect(ESearch, &QLineEdit::textChanged, this, [this] { ESearchChange(); });
    // This policy replaces the box's built-in menu and makes it send the signal connected next.
    ESearch->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ESearch, &QLineEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { PMObjSearch->popup(ESearch->mapToGlobal(at)); });
    ESearch->setValidator(new TUpperCaseValidator(ESearch));
    ESearch->installEventFilter(this);
}

bool TFrmObjects::SearchBoxKey(QKeyEvent* Key)
{
    if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
        ESearchKeyPress();
        return true;
    }
    // A pasted text is one line.
    if (Key->matches(QKeySequence::Paste)) UFunc::UpdatePasteBufferOnlyOneLine();
    // False leaves the key to the box, which then does the paste itself with the clipboard as
    // prepared above.
    return false;
}

// ---------------------------------------------------------------------------------------------
// Drops

void TFrmObjects::TVObjectsDragOver(QDropEvent* Event) { Event->acceptProposedAction(); }

void TFrmObjects::TVObjectsDragDrop(QDropEvent* Event)
{
    // The model would take the nodes' data for rows of its own: the drop is taken and ignored.
    Event->setDropAction(Qt::IgnoreAction);
    // Accepting ends the event here, while the ignored action tells the drag's source that nothing
    // was moved, so it removes no rows.
    Event->accept();
}

void TFrmObjects::DragDropOnMainForm(const QMimeData*)
{
    // The dropped nodes are read from the tree's selection, not from the mime data. Selected nodes
    // that have no Open command are passed over.
    for (TObjNode* n : SelectedNodes())
        if (UMenuOperationForObjectType::CheckMenuItem_Open(n->Data.ObjectType)) OpenObjectFromNode(n, false, false);
}

void TFrmObjects::DragDropOnERDiagram(QWidget* FrmErDiagram)
{
    const TScreenCursor wait(vcl::crSQLWait);
    QStringList types, owners, names;
    for (TObjNode* n : SelectedNodes()) {
        const TtnData& d = n->Data;
        // The three lists are filled together and must stay equally long: the same position in
        // each describes one object. A selected node of another kind is left out of all three.
        if (d.ObjectType != igMaterialized_View && d.ObjectType != igTable && d.ObjectType != igView) continue;
        types << UObjectTypes::GetObjectTypeAsTextUpper(d.ObjectType);
        owners << d.ObjectOwner;
        names << d.ObjectName;
    }
    // The diagram is reached through a route set elsewhere, so the call is made only when that
    // route exists and there is something to hand over.
    if (types.isEmpty() || !UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::InitErDiagramTableData)) return;
    UObjectsOperations::Routes().InitErDiagramTableData(FrmErDiagram, types, owners, names);
}
