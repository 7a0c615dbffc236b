// The program window's code navigator: per tab a tree of the declarations of its text
// (subprograms, their constants, variables, cursors and types, each level's in a
// "Declaration" folder), built from the ranges the editor's PL/SQL analysis already holds.
// A build also makes a signature of the recognised ranges (index, kind, name); the
// automatic check after an analysis (at most once a second per tab) rebuilds the tree only
// when the signature changed, so typing inside bodies never rebuilds it. The tree follows
// the caret, a click moves the caret to a declaration, a search box filters by name, the
// sort (none, ascending, descending) is kept in ProcWindCodNav.ini, and a double click on
// a subprogram of the specification goes to its definition in the body.

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QActionGroup>
#include <QGuiApplication>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <unordered_map>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectTypes.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "framework/UParse.h"
#include "platform/vcl/Forms.h"
#include "plsql/UFrmProcWindow.h"

namespace {

// A node's record, kept in its item's data.
enum TNodeRole {
    rTypeIg = Qt::UserRole,
    rRange,            // the range's index in the analysis; -1 none
    rRangeStartPos,    // the range's start when the node was made
    rLight,            // hovering highlights the range
    rGotoPos,          // a click moves the caret to the range
    rImageIndex,
};

const QString kDeclaration = QStringLiteral("Declaration");

bool IsFolder(const QTreeWidgetItem* n) { return n && n->text(0) == kDeclaration && n->data(0, rTypeIg).toInt() == igUnknown; }

bool IsSubprogram(const QTreeWidgetItem* n)
{
    const int t = n->data(0, rTypeIg).toInt();
    return t == igFunction || t == igProcedure;
}

// Every node, parents before their children.
void Walk(QTreeWidgetItem* n, const std::function<void(QTreeWidgetItem*)>& f)
{
    f(n);
    for (int i = 0; i < n->childCount(); ++i) Walk(n->child(i), f);
}
void WalkTree(QTreeWidget* t, const std::function<void(QTreeWidgetItem*)>& f)
{
    for (int i = 0; i < t->topLevelItemCount(); ++i) Walk(t->topLevelItem(i), f);
}

QTreeWidgetItem* NewNode(const QString& caption, TObjectTypeIg type, int image, int range, int startPos, bool light)
{
    auto* n = new QTreeWidgetItem;
    n->setText(0, caption);
    n->setData(0, rTypeIg, int(type));
    n->setData(0, rRange, range);
    n->setData(0, rRangeStartPos, startPos);
    n->setData(0, rLight, light);
    n->setData(0, rGotoPos, true);
    n->setData(0, rImageIndex, image);
    if (image >= 0 && DM) n->setIcon(0, DM->ImageList16_Object.Icon(image));
    return n;
}

} // namespace

void TFrmProcWindow::BuildCodeNavigatorPanel(QWidget* Panel, int Index)
{
    const QString n = Index == 1 ? QString() : QString::number(Index);
    auto* layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* head = new QWidget(Panel);
    head->setObjectName(QStringLiteral("PanelCodeNavigatorHead") + n);
    head->setFixedHeight(28);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(2, 2, 2, 2);
    auto* search = new QLineEdit(head);
    search->setObjectName(QStringLiteral("ECodeNavigatorSearch") + n);
    search->setPlaceholderText(QStringLiteral("Search..."));
    search->setClearButtonEnabled(true);
    headLayout->addWidget(search, 1);
    auto* button = new QToolButton(head);
    button->setObjectName(QStringLiteral("btnGetCodeNavigatorPopupMenu") + n);
    button->setText(QStringLiteral("..."));
    headLayout->addWidget(button);
    layout->addWidget(head);
    auto* tree = new QTreeWidget(Panel);
    tree->setObjectName(QStringLiteral("TVCodeNavigator") + n);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setMouseTracking(true);
    tree->setExpandsOnDoubleClick(false);
    // The node menu opens from the press on a node (CodeNavigatorClick), over empty space none.
    tree->setContextMenuPolicy(Qt::PreventContextMenu);
    tree->setIconSize(QSize(16, 16));
    layout->addWidget(tree, 1);
    (Index == 1 ? TVCodeNavigator : TVCodeNavigator2) = tree;
    (Index == 1 ? ECodeNavigatorSearch : ECodeNavigatorSearch2) = search;
    (Index == 1 ? btnGetCodeNavigatorPopupMenu : btnGetCodeNavigatorPopupMenu2) = button;
    QWidget* tab = Panel->parentWidget() ? Panel->parentWidget()->parentWidget() : nullptr;

    // The quote characters would only break the search; they are not typed.
    connect(search, &QLineEdit::textChanged, this, [this, search, tab](const QString& text) {
        if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\''))) {
            const int at = search->cursorPosition();
            QString t = text;
            t.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
            search->setText(t);
            search->setCursorPosition(std::min<int>(at - 1, t.size()));
            return;
        }
        ApplyNavigatorFilter(tab);
    });
    connect(button, &QToolButton::clicked, this, [this, button] { PMCodeNav->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    connect(tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) {
        vcl::RunHandled(this, [&] { CodeNavigatorClick(item, QGuiApplication::mouseButtons()); });
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        vcl::RunHandled(this, [this] { CodeNavigatorDblClick(); });
    });
    connect(tree, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item, int) { CodeNavigatorHover(item); });
    connect(tree, &QTreeWidget::viewportEntered, this, [this] { CodeNavigatorHover(nullptr); });
    // Leaving the tree, or its losing the focus, ends the highlight.
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
}

void TFrmProcWindow::CreateCodeNavigatorMenus()
{
    const auto icon = [](QAction* a, int image) {
        if (DM && image >= 0) a->setIcon(DM->ImageList16_Object.Icon(image));
        return a;
    };
    const auto item = [this](QMenu* m, const char* name, const QString& text, std::function<void()> f) {
        QAction* a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, f] { vcl::RunHandled(this, f); });
        return a;
    };
    const auto sortMenu = [&](QMenu* parent, const char* name, QAction** actions) {
        QMenu* sort = parent->addMenu(QStringLiteral("Sort"));
        sort->setObjectName(QLatin1String(name));
        sort->menuAction()->setIcon(DM ? DM->ImageList16_Object.Icon(97) : QIcon());
        auto* group = new QActionGroup(sort);
        const char* texts[] = {"None", "Asc", "Desc"};
        for (int i = 0; i < 3; ++i) {
            actions[i] = item(sort, (QByteArray(name) + texts[i]).constData(), QLatin1String(texts[i]),
                              [this, i] { SetCodeNavigatorSort(TCodeNavigatorSort(i)); });
            actions[i]->setCheckable(true);
            group->addAction(actions[i]);
        }
        actions[0]->setChecked(true);
    };
    PMCodeNavigator = new QMenu(this);
    PMCodeNavigator->setObjectName(QStringLiteral("PMCodeNavigator"));
    item(PMCodeNavigator, "miCNSelect", QStringLiteral("Select"), [this] { CodeNavigatorSelect(); });
    icon(item(PMCodeNavigator, "miCNCut", QStringLiteral("Cut"), [this] { if (CodeNavigatorSelect()) GetActiveSynMemo()->cut(); }), 124);
    icon(item(PMCodeNavigator, "miCNCopy", QStringLiteral("Copy"), [this] { if (CodeNavigatorSelect()) GetActiveSynMemo()->copy(); }), 123);
    icon(item(PMCodeNavigator, "miCNPaste", QStringLiteral("Paste"), [this] { if (CodeNavigatorSelect()) GetActiveSynMemo()->paste(); }), 125);
    item(PMCodeNavigator, "miCNComment", QStringLiteral("Comment"), [this] { if (CodeNavigatorSelect()) AddComment(); });
    sortMenu(PMCodeNavigator, "miCNSort", FSortItems[0]);
    item(PMCodeNavigator, "miCNExpandAll", QStringLiteral("Expand All"), [this] { GetActiveCodeNavigator()->expandAll(); });
    // A test window for the selected member (of a package) or the unit.
    QAction* test = icon(item(PMCodeNavigator, "miCNTest", QStringLiteral("Test"), [this] {
        QTreeWidgetItem* n = GetActiveCodeNavigator()->currentItem();
        if (!n || !n->isSelected()) return;
        const TOraObjectIg o = UParse::GetOraObjectIgFromScript(GetActiveSynMemo()->Text(), false);
        FObjectOwner = o.ObjectOwner.isEmpty() ? FObjectOwner : o.ObjectOwner;
        FObjectName = o.ObjectName.isEmpty() ? FObjectName : o.ObjectName;
        const bool package = o.ObjectType == igPackage || o.ObjectType == igPackage_Header || o.ObjectType == igPackage_Body;
        UObjectsOperations::GlobTestButton(package ? igPackageProcFunc : o.ObjectType, FObjectOwner, FObjectName,
                                           package ? UFunc::AnsiUpperCaseForObjNameCharByChar(n->text(0)) : QString());
    }), 184);
    test->setEnabled(UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::GlobTestButton));
    QMenu* other = PMCodeNavigator->addMenu(QStringLiteral("Other..."));
    other->setObjectName(QStringLiteral("miCNOther"));
    icon(item(other, "miCNRefresh", QStringLiteral("Refresh"), [this] { RefreshCodeNavigator(PageControl1->currentWidget(), true); }), 98);
    icon(item(other, "miCNSettings", QStringLiteral("Settings..."), [] {}), 99)->setVisible(false);
    icon(item(other, "miCNHide", QStringLiteral("Hide Code Navigator"), [this] { SetActiveCodeNavigatorVisible(false); }), 96);

    PMCodeNav = new QMenu(this);
    PMCodeNav->setObjectName(QStringLiteral("PMCodeNav"));
    sortMenu(PMCodeNav, "miCNSort2", FSortItems[1]);
    icon(item(PMCodeNav, "miCNRefresh2", QStringLiteral("Refresh"), [this] { RefreshCodeNavigator(PageControl1->currentWidget(), true); }), 98);
    QMenu* changeCase = PMCodeNav->addMenu(QStringLiteral("Change Case"));
    for (const char* t : {"Original", "Uppercase", "Lowercase"}) changeCase->addAction(QLatin1String(t));
    changeCase->menuAction()->setVisible(false);
    item(PMCodeNav, "miCNExpandAll2", QStringLiteral("Expand All"), [this] { GetActiveCodeNavigator()->expandAll(); });
    icon(item(PMCodeNav, "miCNSettings2", QStringLiteral("Settings..."), [] {}), 99)->setVisible(false);
    icon(item(PMCodeNav, "miCNHide2", QStringLiteral("Hide Code Navigator"), [this] { SetActiveCodeNavigatorVisible(false); }), 96);

    TimerCompliteAnalyzeTab2 = new QTimer(this);
    TimerCompliteAnalyzeTab2->setSingleShot(true);
    TimerCompliteAnalyzeTab2->setInterval(1500);
    connect(TimerCompliteAnalyzeTab2, &QTimer::timeout, this, [this] {
        if (editor::TSyntResults* r = SynMemo2->SyntResults()) r->SetBackground(true);
    });
    TimerSetSynMemoFocus = new QTimer(this);
    TimerSetSynMemoFocus->setSingleShot(true);
    TimerSetSynMemoFocus->setInterval(50);
    connect(TimerSetSynMemoFocus, &QTimer::timeout, this, [this] {
        if (pSynMemoForFocus) pSynMemoForFocus->setFocus();
    });
    // A finished analysis checks the tab's tree, at most once a second.
    for (editor::TSyntaxMemo* memo : {SynMemo1, SynMemo2}) ConnectAnalysis(memo);
}

void TFrmProcWindow::ConnectAnalysis(editor::TSyntaxMemo* Memo)
{
    // The analysis is made again when the editor's analyzer changes: each one is connected once.
    editor::TSyntResults* r = Memo->SyntResults();
    if (!r || r->property("CodeNavigatorConnected").toBool()) return;
    r->setProperty("CodeNavigatorConnected", true);
    connect(r, &editor::TSyntResults::Completed, this, [this, Memo] { AnalysisCompleted(Memo); });
}

void TFrmProcWindow::AnalysisCompleted(editor::TSyntaxMemo* Memo)
{
    const bool second = Memo == SynMemo2;
    QWidget* panel = second ? PanelCodeNavigator2 : PanelCodeNavigator;
    if (!FCodeNavigatorUsed || !panel->isVisibleTo(this)) return;
    qint64& last = second ? pLastAnalyzeUpdate2 : pLastAnalyzeUpdate1;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - last <= 1000) return;
    last = now;
    RefreshCodeNavigator(second ? TabSheet2 : TabSheet1, false);
}

void TFrmProcWindow::RefreshCodeNavigator(QWidget* Tab, bool Force)
{
    const bool second = Tab == TabSheet2;
    editor::TSyntaxMemo* memo = second ? SynMemo2 : SynMemo1;
    QTreeWidget* tree = second ? TVCodeNavigator2 : TVCodeNavigator;
    QString& stored = second ? sCodeNavigatorString2 : sCodeNavigatorString1;
    ConnectAnalysis(memo);
    editor::TSyntResults* a = memo->SyntResults();
    if (!a || !UDM::rGlobFuncProc) return;
    QString signature;
    if (Force) {
        tree->setUpdatesEnabled(false);
        tree->clear();
    }
    QTreeWidgetItem* unitFolder = nullptr;
    std::unordered_map<int, QTreeWidgetItem*> nodeOfRange, folderOfRange;
    // The "Declaration" folder of a range: its subprogram's, else the unit level's.
    const auto folderOf = [&](int range) {
        const int p = a->Range(range).Parent;
        if (p >= 0 && a->RangeRule(p) == UDM::rGlobFuncProc) {
            if (auto f = folderOfRange.find(p); f != folderOfRange.end()) return f->second;
            QTreeWidgetItem* f = NewNode(kDeclaration, igUnknown, 0, p, a->RangeStartPos(p), false);
            auto owner = nodeOfRange.find(p);
            if (owner != nodeOfRange.end() && IsSubprogram(owner->second)) owner->second->addChild(f);
            else tree->addTopLevelItem(f);
            folderOfRange[p] = f;
            return f;
        }
        if (!unitFolder) {
            unitFolder = NewNode(kDeclaration, igUnknown, 0, p, p >= 0 ? a->RangeStartPos(p) : 0, false);
            tree->addTopLevelItem(unitFolder);
        }
        return unitFolder;
    };
    const int tokens = a->TokenCount();
    const auto token = [&](int i) { return i >= 0 && i < tokens ? a->TokenText(i) : QString(); };
    for (int k = 0; k < a->RangeCount(); ++k) {
        const editor::TSyntBlockRule* rule = a->RangeRule(k);
        const editor::TSyntRange& r = a->Range(k);
        int kind = 0;
        QString name;
        if (rule == UDM::rGlobConst
            || (rule == UDM::rGlobVariable && !(r.Parent >= 0 && a->RangeRule(r.Parent) == UDM::rGlobLeftScb))) {
            kind = 1;
            name = token(r.First);
            if (Force) {
                QString hint;
                const int last = r.Closed() ? std::min(r.Last, tokens - 1) : r.First;
                for (int t = r.First; t <= last; ++t) {
                    const QString s = a->TokenText(t);
                    if (t > r.First && s != QLatin1String(";")) hint += QLatin1Char(' ');
                    hint += s;
                }
                QTreeWidgetItem* n = NewNode(name, igUnknown, rule == UDM::rGlobConst ? 14 : 16, k, a->RangeStartPos(k), true);
                n->setToolTip(0, hint);
                folderOf(k)->addChild(n);
                nodeOfRange[k] = n;
            }
        } else if (rule == UDM::rGlobFuncProc) {
            kind = 2;
            name = tokens > r.First + 3 && token(r.First + 2) == QLatin1String(".") ? token(r.First + 3) : token(r.First + 1);
            if (Force) {
                QString head = a->RangeFoldedText(k).trimmed();
                if (head.isEmpty()) head = token(r.First);
                const TObjectTypeIg type = head.startsWith(QLatin1String("procedure"), Qt::CaseInsensitive) ? igProcedure
                                           : head.startsWith(QLatin1String("function"), Qt::CaseInsensitive) ? igFunction
                                                                                                               : igUnknown;
                QTreeWidgetItem* n = NewNode(name, type, type == igUnknown ? -1 : UObjectTypes::GetObjectDefImageIndex(type, osigNormal),
                                             k, a->RangeStartPos(k), true);
                tree->addTopLevelItem(n);
                nodeOfRange[k] = n;
            }
        } else if (rule == UDM::rGlobType) {
            kind = 3;
            name = token(r.First + 1);
            if (Force) {
                QTreeWidgetItem* n = NewNode(name, igType, UObjectTypes::GetObjectDefImageIndex(igType, osigNormal), k,
                                             a->RangeStartPos(k), true);
                auto owner = r.Parent >= 0 ? nodeOfRange.find(r.Parent) : nodeOfRange.end();
                if (owner != nodeOfRange.end() && IsSubprogram(owner->second)) owner->second->addChild(n);
                else tree->addTopLevelItem(n);
                nodeOfRange[k] = n;
            }
        } else if (rule == UDM::rGlobCursor) {
            kind = 4;
            name = token(r.First + 1);
            if (Force) {
                QTreeWidgetItem* n = NewNode(name, igCursor, -1, k, a->RangeStartPos(k), true);
                folderOf(k)->addChild(n);
                nodeOfRange[k] = n;
            }
        } else {
            continue;
        }
        signature += QLatin1Char(';') + QString::number(k) + QLatin1Char(';') + QString::number(kind) + QLatin1Char(';') + name;
    }
    if (!Force) {
        if (signature != stored) RefreshCodeNavigator(Tab, true);
        return;
    }
    stored = signature;
    UpdateDeclarePosition(tree);
    if (FCodeNavigatorSort != cnsNone)
        tree->sortItems(0, FCodeNavigatorSort == cnsAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
    ApplyNavigatorFilter(Tab);
    if (PageControl1->currentWidget() == Tab) {
        SetCodeNavigatorSelectedItemsFromTextPos(tree, memo->CaretCharPos());
        if (tree->currentItem()) tree->scrollToItem(tree->currentItem(), QAbstractItemView::PositionAtCenter);
    }
    tree->setUpdatesEnabled(true);
}

void TFrmProcWindow::UpdateDeclarePosition(QTreeWidget* Tree)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        if (IsFolder(Tree->topLevelItem(i))) {
            if (i > 0) Tree->insertTopLevelItem(0, Tree->takeTopLevelItem(i));
            return;
        }
}

editor::TSyntaxMemo* TFrmProcWindow::NavigatorMemo(const QTreeWidgetItem* Node) const
{
    return Node && Node->treeWidget() == TVCodeNavigator2 ? SynMemo2 : SynMemo1;
}

int TFrmProcWindow::GetSelStartFromNode(const QTreeWidgetItem* Node) const
{
    if (!Node) return -1;
    const editor::TSyntResults* a = NavigatorMemo(Node)->SyntResults();
    const int range = Node->data(0, rRange).toInt();
    if (!a || range < 0 || range >= a->RangeCount()) return -1;
    return a->RangeStartPos(range);
}

int TFrmProcWindow::GetSelEndFromNode(const QTreeWidgetItem* Node) const
{
    if (!Node) return -1;
    const editor::TSyntResults* a = NavigatorMemo(Node)->SyntResults();
    const int range = Node->data(0, rRange).toInt();
    if (!a || range < 0 || range >= a->RangeCount()) return -1;
    const editor::TSyntRange& r = a->Range(range);
    if (r.Last < 0) return a->RangeStartPos(range);
    if (r.Last >= a->TokenCount()) return 2147483647;
    return a->Token(r.Last).End();
}

void TFrmProcWindow::SetCodeNavigatorSelectedItemsFromTextPos(QTreeWidget* Tree, int TextPos)
{
    if (bMoveFromCodeNavigator) return;
    QTreeWidgetItem* selected = Tree->currentItem();
    if (selected && selected->isSelected() && !IsFolder(selected) && GetSelStartFromNode(selected) <= TextPos
        && TextPos <= GetSelEndFromNode(selected))
        return;
    QTreeWidgetItem* found = nullptr;
    WalkTree(Tree, [&](QTreeWidgetItem* n) {
        if (!found && !IsFolder(n) && GetSelStartFromNode(n) >= 0 && GetSelStartFromNode(n) <= TextPos
            && TextPos <= GetSelEndFromNode(n))
            found = n;
    });
    if (!found) return;
    for (QTreeWidgetItem* p = found->parent(); p; p = p->parent())
        if (!p->isExpanded() && p->childCount() > 0) {
            Tree->clearSelection();
            return;
        }
    if (Tree->currentItem() != found || !found->isSelected()) Tree->setCurrentItem(found);
}

void TFrmProcWindow::ApplyNavigatorFilter(QWidget* Tab)
{
    const bool second = Tab == TabSheet2;
    QTreeWidget* tree = second ? TVCodeNavigator2 : TVCodeNavigator;
    bool& hidden = second ? bHaveInvisbleNodesTab2 : bHaveInvisbleNodesTab1;
    const QString f = (second ? ECodeNavigatorSearch2 : ECodeNavigatorSearch)->text().toUpper();
    if (f.isEmpty()) {
        if (!hidden) return;
        WalkTree(tree, [](QTreeWidgetItem* n) { n->setHidden(false); });
        tree->collapseAll();
        hidden = false;
        return;
    }
    const bool updates = tree->updatesEnabled();
    tree->setUpdatesEnabled(false);
    WalkTree(tree, [&](QTreeWidgetItem* n) {
        if (n->text(0).toUpper().contains(f)) {
            n->setHidden(false);
            for (QTreeWidgetItem* p = n->parent(); p && p->isHidden(); p = p->parent()) p->setHidden(false);
        } else {
            n->setHidden(true);
            hidden = true;
        }
    });
    tree->expandAll();
    tree->scrollToTop();
    tree->setUpdatesEnabled(updates);
}

void TFrmProcWindow::SetCodeNavigatorSort(TCodeNavigatorSort Value)
{
    if (Value == FCodeNavigatorSort) return;
    FCodeNavigatorSort = Value;
    RefreshCodeNavigatorSort();
    QSettings ini(GetIniFileProcWindCodNav(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("CodeNavigator/CodeNavigatorSort"), int(Value));
}

void TFrmProcWindow::RefreshCodeNavigatorSort()
{
    for (auto& items : FSortItems)
        if (items[FCodeNavigatorSort]) items[FCodeNavigatorSort]->setChecked(true);
    if (FCodeNavigatorSort == cnsNone) {
        if (!FCodeNavigatorUsed) return;
        RefreshCodeNavigator(TabSheet1, true);
        if (PageControl1->isTabVisible(1)) RefreshCodeNavigator(TabSheet2, true);
        return;
    }
    for (QTreeWidget* t : {TVCodeNavigator, TVCodeNavigator2})
        t->sortItems(0, FCodeNavigatorSort == cnsAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int TFrmProcWindow::ReadCodeNavigatorSort()
{
    QSettings ini(GetIniFileProcWindCodNav(), QSettings::IniFormat);
    const int v = ini.value(QStringLiteral("CodeNavigator/CodeNavigatorSort"), 0).toInt();
    return v >= cnsNone && v <= cnsDesc ? v : cnsNone;
}

QString TFrmProcWindow::GetIniFileProcWindCodNav()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("ProcWindCodNav.ini");
}

QTreeWidget* TFrmProcWindow::GetActiveCodeNavigator() const
{
    return PageControl1->currentWidget() == TabSheet2 ? TVCodeNavigator2 : TVCodeNavigator;
}

bool TFrmProcWindow::GetActiveCodeNavigatorVisible() const
{
    return (PageControl1->currentWidget() == TabSheet2 ? PanelCodeNavigator2 : PanelCodeNavigator)->isVisibleTo(this);
}

void TFrmProcWindow::SetActiveCodeNavigatorVisible(bool Value)
{
    if (Value == GetActiveCodeNavigatorVisible()) return;
    QWidget* tab = PageControl1->currentWidget();
    (tab == TabSheet2 ? PanelCodeNavigator2 : PanelCodeNavigator)->setVisible(Value);
    if (Value) {
        FCodeNavigatorUsed = true;
        QTreeWidget* tree = tab == TabSheet2 ? TVCodeNavigator2 : TVCodeNavigator;
        if (tree->topLevelItemCount() == 0) RefreshCodeNavigator(tab, true);
    }
}

void TFrmProcWindow::ShowCodeNavigators(bool Value)
{
    FCodeNavigatorUsed = Value;
    PanelCodeNavigator->setVisible(Value);
    PanelCodeNavigator2->setVisible(Value);
    if (!Value) return;
    RefreshCodeNavigator(TabSheet1, true);
    if (PageControl1->currentWidget() == TabSheet2) RefreshCodeNavigator(TabSheet2, true);
}

void TFrmProcWindow::CodeNavigatorCaretMoved(editor::TSyntaxMemo* Memo)
{
    const bool second = Memo == SynMemo2;
    if (!(second ? PanelCodeNavigator2 : PanelCodeNavigator)->isVisibleTo(this)) return;
    int& old = second ? pOldLine2 : pOldLine1;
    const int line = Memo->CaretPos().Y;
    if (line == old) return;
    old = line;
    SetCodeNavigatorSelectedItemsFromTextPos(second ? TVCodeNavigator2 : TVCodeNavigator, Memo->CaretCharPos());
}

void TFrmProcWindow::CodeNavigatorTabChanged()
{
    if (PageControl1->currentWidget() != TabSheet2 || !FCodeNavigatorUsed || TVCodeNavigator2->topLevelItemCount() > 0)
        return;
    RefreshCodeNavigator(TabSheet2, true);
    TimerCompliteAnalyzeTab2->start();
}

void TFrmProcWindow::CodeNavigatorHover(QTreeWidgetItem* Node)
{
    // The declaration under the mouse is shown selected in its editor's text.
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    memo->ClearUserRanges(QStringLiteral("StyleCodeNavigatorLight"));
    FHltTokenPoint = QPoint(-1, -1);
    if (!Node || !Node->data(0, rLight).toBool() || !memo->HasUserStyle(QStringLiteral("StyleCodeNavigatorLight"))) return;
    SetCurrentSynMemo(memo);
    const int start = GetSelStartFromNode(Node), end = std::min(GetSelEndFromNode(Node), memo->CharCount());
    if (start < 0 || end <= start) return;
    FHltTokenPoint = QPoint(start, end);
    memo->AddUserRange(start, end - start, QStringLiteral("StyleCodeNavigatorLight"));
}

void TFrmProcWindow::CodeNavigatorClick(QTreeWidgetItem* Node, Qt::MouseButtons Buttons)
{
    if (!Node || !Node->data(0, rGotoPos).toBool()) return;
    QTreeWidget* tree = Node->treeWidget();
    if (GetSelStartFromNode(Node) >= 0 && GetSelStartFromNode(Node) != Node->data(0, rRangeStartPos).toInt()) {
        // The text moved since the tree was made: made again, the node under the mouse is looked up anew.
        const QPoint at = tree->visualItemRect(Node).center();
        RefreshCodeNavigator(tree == TVCodeNavigator2 ? TabSheet2 : TabSheet1, true);
        Node = tree->itemAt(at);
        if (!Node || !Node->data(0, rGotoPos).toBool()) return;
    }
    editor::TSyntaxMemo* memo = NavigatorMemo(Node);
    bMoveFromCodeNavigator = true;
    const auto done = qScopeGuard([this] { bMoveFromCodeNavigator = false; });
    SetCurrentSynMemo(memo);
    const int start = GetSelStartFromNode(Node);
    if (start >= 0) {
        memo->SetCaretCharPos(start);
        memo->CenterCaretLine();
    }
    pSynMemoForFocus = memo;
    TimerSetSynMemoFocus->start();
    if (Buttons & Qt::RightButton) PMCodeNavigator->popup(QCursor::pos());
}

bool TFrmProcWindow::CodeNavigatorDblClick()
{
    QTreeWidgetItem* spec = TVCodeNavigator->currentItem();
    if (!PageControl1->isTabVisible(1) || !spec || !spec->isSelected() || !IsSubprogram(spec)) return false;
    int pos = -1;
    if (TVCodeNavigator2->topLevelItemCount() > 0) {
        WalkTree(TVCodeNavigator2, [&](QTreeWidgetItem* n) {
            if (pos < 0 && n->data(0, rTypeIg) == spec->data(0, rTypeIg)
                && n->text(0).compare(spec->text(0), Qt::CaseInsensitive) == 0)
                pos = GetSelStartFromNode(n);
        });
    } else {
        const QString word = spec->data(0, rTypeIg).toInt() == igFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE");
        const int found = UFunc::FindText(SynMemo2->Text(), word + QLatin1Char(' ') + spec->text(0), false, false);
        pos = found > 0 ? found - 1 : -1;
    }
    if (pos <= 0) return false;
    TVCodeNavigator2->clearSelection();
    PageControl1->setCurrentWidget(TabSheet2);
    SynMemo2->setFocus();
    SetCurrentSynMemo(SynMemo2);
    SynMemo2->SetCaretCharPos(pos);
    SynMemo2->CenterCaretLine();
    return true;
}

bool TFrmProcWindow::CodeNavigatorSelect()
{
    QTreeWidgetItem* n = GetActiveCodeNavigator()->currentItem();
    if (!n || !n->isSelected()) return false;
    editor::TSyntaxMemo* memo = GetActiveSynMemo();
    const int start = GetSelStartFromNode(n), end = std::min(GetSelEndFromNode(n), memo->CharCount());
    if (start < 0) return false;
    memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, memo->CharToBytePos(start), memo->CharToBytePos(std::max(start, end)));
    memo->setFocus();
    return true;
}

bool TFrmProcWindow::eventFilter(QObject* Watched, QEvent* Event)
{
    if (ExplainPlanKey(Watched, Event)) return true;
    if ((Event->type() == QEvent::Leave || Event->type() == QEvent::FocusOut)
        && (Watched == TVCodeNavigator || Watched == TVCodeNavigator2
            || (TVCodeNavigator && Watched == TVCodeNavigator->viewport())
            || (TVCodeNavigator2 && Watched == TVCodeNavigator2->viewport())))
        CodeNavigatorHover(nullptr);
    return TFrmMDIChildWithScript::eventFilter(Watched, Event);
}
