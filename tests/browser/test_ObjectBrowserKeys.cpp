// The browser's keys, its search box and menu, and the drags of its nodes: Space, Ctrl+C, F5,
// Enter in the search box, the drag data, and drops on the main window and on an ER diagram.

#include "ObjectBrowserFixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "core/UObjectsOperations.h"
#include "platform/vcl/Forms.h"

using namespace UObjectsOperations;

namespace {

// Exercises the object browser by key presses, text typed into its search box and drag events
// built by hand. SetUp connects, creates the demo schema and opens the "Tables" folder; tests then
// look nodes up by caption, select them with Select and send the key or event. Results are read
// from the selected captions, the clipboard, the server's log or Calls, which a replaced editor
// route fills. Routes and clipboard are shared beyond one test, so SetUp saves them and TearDown
// puts them back.
class ObjectBrowserKeys : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        // A copy, taken before the route below is replaced; TearDown assigns it back as a whole.
        Saved = Routes();
        SavedClipboard = QGuiApplication::clipboard()->text();
        // The replacement writes to this fixture's Calls and so must not outlive it. It opens
        // nothing and records the kind, owner and name, as in "open TABLE SCOTT.CUSTOMERS".
        Routes().GlobOpenObjectEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&,
                                               const QString&, bool) {
            Calls << QStringLiteral("open %1 %2.%3").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name);
            return true;
        };
        // A last folder of a caption no other node holds.
        AddFolderRow({-9, QStringLiteral("Zebra"), QString(), true, 99, 0});
        // Draws the tree again so that the added folder row gets its node, which the search test
        // uses as the last one in the tree.
        Frm->DrawObjectsTree();
        ConnectMain();
        RunDemoSchema();
        Run({"create or replace procedure p is begin null; end;"});
        Frm->UpdateUsersListCB();
        Frm->resize(300, 600);
        Frm->show();
        // Table() looks among the children of this folder, so it has to be open before a test
        // starts.
        Expand(Root("Tables"));
    }
    void TearDown() override
    {
        Routes() = Saved;
        QGuiApplication::clipboard()->setText(SavedClipboard);
        TObjectBrowserFixture::TearDown();
    }
    TObjNode* Table(const char* name) { return Child(Root("Tables"), QLatin1String(name)); }
    // Selects the nodes in this order, the first the current one.
    void Select(std::initializer_list<TObjNode*> nodes)
    {
        QItemSelectionModel* s = Frm->Tree()->selectionModel();
        s->clearSelection();
        bool first = true;
        for (TObjNode* n : nodes) {
            // Only the first node goes through setCurrentIndex, which also clears the old
            // selection. The others are added with select, which leaves the current node alone, so
            // the selection keeps the order of the arguments. The copy and drop tests rely on that
            // order.
            const QModelIndex i = Frm->Model->Index(n);
            if (first) s->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            else s->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            first = false;
        }
    }
    QStringList SelectedCaptions() const
    {
        QStringList out;
        for (TObjNode* n : Frm->SelectedNodes()) out << n->Data.Caption;
        return out;
    }

    UObjectsOperations::TRoutes Saved;
    QString SavedClipboard;
    // What the replaced editor route was asked to open, in order of the calls.
    QStringList Calls;
};

TEST_F(ObjectBrowserKeys, EnterInTheSearchBoxSelectsTheNextVisibleMatchOrBeeps)
{
    TObjNode* tables = Root("Tables");
    // The two ends of the top level. Searching from the first for the last one's caption crosses
    // the whole visible tree.
    TObjNode* first = Frm->Model->Root()->Children.front().get();
    TObjNode* last = Frm->Model->Root()->Children.back().get();
    const struct {
        TObjNode* Selected;
        QString Text;
        bool CaseSensitive;
        TObjNode* Expected;   // null: a beep, the selection kept
    } cases[] = {
        {tables, QStringLiteral("ORD"), false, Table("ORDERS")},                 // after the selection
        {Table("ORDERS"), QStringLiteral("cust"), false, Table("CUSTOMERS")},    // wrapped to the top
        {Table("ORDERS"), QStringLiteral("ORDERS"), false, nullptr},             // the only visible match is the current
        {Table("CUSTOMERS"), QStringLiteral("orders"), true, nullptr},           // case-sensitive
        {Table("CUSTOMERS"), QStringLiteral("ORDERS"), true, Table("ORDERS")},
        {first, last->Data.Caption, false, last},                                // the last node of the tree
        {tables, QString(), false, nullptr},                                     // nothing to look for
        {tables, QStringLiteral("CUSTOMER_ORDERS"), false, nullptr},             // inside a collapsed folder
    };
    // Every case sets its own selection, mode and text, so none depends on the case before it.
    for (const auto& c : cases) {
        Select({c.Selected});
        Frm->mObjSearchCaseSensitive->setChecked(c.CaseSensitive);
        // setChecked doesn't emit the signal a click does, so the handler is called by hand to
        // apply the mode.
        Frm->mObjSearchCaseSensitiveClick();
        Frm->ESearch->setText(c.Text);
        const int beeps = Ui.Beeps;
        QTest::keyClick(Frm->ESearch, Qt::Key_Return);
        // A search that fails must leave the starting node selected and beep once. For "orders",
        // case-sensitive, from CUSTOMERS, the selection stays on CUSTOMERS and the counter rises
        // by 1; a hit leaves the counter unchanged.
        TObjNode* expected = c.Expected ? c.Expected : c.Selected;
        EXPECT_EQ(SelectedCaptions(), QStringList{expected->Data.Caption}) << c.Text.toStdString();
        EXPECT_EQ(Ui.Beeps, beeps + (c.Expected ? 0 : 1)) << c.Text.toStdString();
    }
    // Once its folder is open the view is found.
    Expand(Root("Views"));
    // The same text and starting node as in the last case, which beeped; only the open folder
    // differs.
    Select({tables});
    Frm->ESearch->setText(QStringLiteral("CUSTOMER_ORDERS"));
    QTest::keyClick(Frm->ESearch, Qt::Key_Return);
    EXPECT_EQ(SelectedCaptions(), QStringList{"CUSTOMER_ORDERS"});
}

TEST_F(ObjectBrowserKeys, TheSearchBoxTypesUpperCaseUnlessCaseSensitiveAndItsMenu)
{
    Frm->ESearch->clear();
    Frm->ESearch->setFocus();
    QTest::keyClicks(Frm->ESearch, QStringLiteral("ord"));
    EXPECT_EQ(Frm->ESearch->text(), "ORD");
    // Unlike setChecked, trigger acts as a click and runs the item's handler.
    Frm->mObjSearchCaseSensitive->trigger();
    EXPECT_TRUE(Frm->mObjSearchCaseSensitive->isChecked());
    QTest::keyClicks(Frm->ESearch, QStringLiteral("er"));
    // Only the new letters keep their case; the text typed earlier stays as it was.
    EXPECT_EQ(Frm->ESearch->text(), "ORDer");
    Frm->mObjSearchCaseSensitive->trigger();
    // Leaving the case-sensitive mode also turns the text already in the box to upper case.
    EXPECT_EQ(Frm->ESearch->text(), "ORDER");

    // The clear button shows with text while its mark is set.
    EXPECT_TRUE(Frm->ESearch->isClearButtonEnabled());
    Frm->mObjSearchShowclearbuttonisnotisempty->trigger();
    EXPECT_FALSE(Frm->ESearch->isClearButtonEnabled());
    Frm->mObjSearchShowclearbuttonisnotisempty->trigger();
    EXPECT_TRUE(Frm->ESearch->isClearButtonEnabled());

    // The menu: Cut and Copy with a selection, Paste with clipboard text (its first line).
    QGuiApplication::clipboard()->setText(QStringLiteral("first\r\nsecond"));
    Frm->ESearch->deselect();
    // The signal is sent by hand, so the items are updated for the present selection and clipboard
    // without a menu opening.
    emit Frm->PMObjSearch->aboutToShow();
    EXPECT_FALSE(Frm->mObjSearchCut->isEnabled());
    EXPECT_FALSE(Frm->mObjSearchCopy->isEnabled());
    EXPECT_TRUE(Frm->mObjSearchPaste->isEnabled());
    EXPECT_FALSE(Frm->mObjSearchFilter->isVisible());
    Frm->ESearch->selectAll();
    emit Frm->PMObjSearch->aboutToShow();
    EXPECT_TRUE(Frm->mObjSearchCopy->isEnabled());
    Frm->mObjSearchPaste->trigger();
    // The whole text was selected, so the paste replaces "ORDER". Of "first\r\nsecond" only the
    // first line is taken, in upper case.
    EXPECT_EQ(Frm->ESearch->text(), "FIRST");
    Frm->mObjSearchPasteClear->trigger();
    EXPECT_TRUE(Frm->ESearch->text().isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("cust\nomers"));
    // The key follows the same rule as the menu item. A lone line feed ends the line too:
    // "cust\nomers" gives "CUST", not the two parts joined.
    QTest::keyClick(Frm->ESearch, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Frm->ESearch->text(), "CUST");
}

TEST_F(ObjectBrowserKeys, SpaceTogglesAndCtrlCCopiesTheCaptions)
{
    TObjNode* views = Root("Views");
    Select({views});
    QTest::keyClick(Frm->Tree(), Qt::Key_Space);
    EXPECT_TRUE(Expanded(views));
    QTest::keyClick(Frm->Tree(), Qt::Key_Space);
    EXPECT_FALSE(Expanded(views));

    Select({Table("ORDERS"), Root("Tables"), Table("CUSTOMERS")});
    QTest::keyClick(Frm->Tree(), Qt::Key_C, Qt::ControlModifier);
    // The captions come in the order of selection, not of the tree, with the folder's count
    // included and no line break after the last.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ORDERS\r\nTables [2]\r\nCUSTOMERS");
}

TEST_F(ObjectBrowserKeys, F5ReloadsTheCountedFolderOfAnObjectOrTheNodeItself)
{
    TObjNode* orders = Table("ORDERS");
    Select({orders});
    // Created behind the browser's back, so T9 can appear only through the reload.
    Run({"create table t9 (id number)"});
    QTest::keyClick(Frm->Tree(), Qt::Key_F5);
    EXPECT_EQ(Captions(Root("Tables")), QStringList({"CUSTOMERS", "ORDERS", "T9"}));
    EXPECT_EQ(Root("Tables")->Data.Caption, "Tables [3]");

    // Looked up again: the folder has been reloaded, and the earlier pointer is not relied on.
    orders = Table("ORDERS");
    Expand(orders);
    TObjNode* columns = Child(orders, QStringLiteral("Columns"));
    Expand(columns);
    EXPECT_EQ(columns->Children.size(), 5u);
    Run({"alter table orders add (note varchar2(5))"});
    Select({columns});
    // Cleared after the alter statement, so the log holds only what F5 sends.
    Server->ClearLog();
    // The key goes to the search box this time, yet it must reload the node selected in the tree.
    QTest::keyClick(Frm->ESearch, Qt::Key_F5);
    EXPECT_EQ(columns->Children.size(), 6u);
    // One query means that only the selected folder was read again, not the table or the folders
    // above it.
    EXPECT_EQ(Queries().size(), 1);
    EXPECT_TRUE(Child(columns, QStringLiteral("NOTE   varchar2(5)")));
}

TEST_F(ObjectBrowserKeys, DragDataAndDrops)
{
    TObjNode* customers = Table("CUSTOMERS");
    Expand(customers);
    TObjNode* columns = Child(customers, QStringLiteral("Columns"));
    Expand(columns);
    TObjNode* city = columns->Children.front().get();
    Expand(Root("Procedures"));
    TObjNode* p = Child(Root("Procedures"), QStringLiteral("P"));
    Expand(Root("Views"));
    TObjNode* view = Child(Root("Views"), QStringLiteral("CUSTOMER_ORDERS"));

    // mimeData hands its result over to the caller, so the pointer owns it. The indexes are given
    // out of tree order to show that the dragged list keeps the order given.
    std::unique_ptr<QMimeData> data(Frm->Model->mimeData({Frm->Model->Index(p), Frm->Model->Index(city), Frm->Model->Index(customers)}));
    ASSERT_TRUE(data->hasFormat(QString::fromLatin1(ObjectTreeDragType())));
    const std::vector<TtnData> dragged = TObjectsTreeModel::DraggedObjects(data.get());
    ASSERT_EQ(dragged.size(), 3u);
    EXPECT_EQ(dragged[0].ObjectType, igProcedure);
    EXPECT_EQ(dragged[0].ObjectName, "P");
    EXPECT_EQ(dragged[1].ObjectType, igColumn);
    EXPECT_EQ(dragged[1].ObjectName, "CITY");
    // A column carries its table as "owner.table" in this field, since its own name doesn't say
    // where it belongs.
    EXPECT_EQ(dragged[1].ObjectDopInf, "SCOTT.CUSTOMERS");
    EXPECT_EQ(dragged[2].ObjectType, igTable);
    EXPECT_EQ(dragged[2].ObjectOwner, "SCOTT");
    EXPECT_TRUE(TObjectsTreeModel::DraggedObjects(nullptr).empty());

    // Over the tree every drag is taken; dropped there it does nothing (no row is made of it).
    QDragMoveEvent over(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The accepted flag is cleared first, so that only the handler can have set it.
    over.ignore();
    Frm->TVObjectsDragOver(&over);
    EXPECT_TRUE(over.isAccepted());
    const QStringList before = Captions(Frm->Model->Root());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    Frm->TVObjectsDragDrop(&drop);
    // IgnoreAction tells Qt that nothing was moved, so no node is removed or inserted.
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    EXPECT_EQ(Captions(Frm->Model->Root()), before);

    // On the main window the selected nodes that open are opened, in selection order.
    Select({p, columns, customers, city});
    Frm->DragDropOnMainForm(data.get());
    // Three of the four selected nodes open; the "Columns" folder is passed over without a gap in
    // the order.
    EXPECT_EQ(Calls, (QStringList{"open PROCEDURE SCOTT.P", "open TABLE SCOTT.CUSTOMERS", "open COLUMN SCOTT.CITY"}));

    // On an ER diagram: the tables and views go to the diagram as three lists.
    QStringList types, owners, names;
    int calls = 0;
    // The replacement refers to this test's local variables and is set to null before they go.
    Routes().InitErDiagramTableData = [&](QWidget*, const QStringList& t, const QStringList& o, const QStringList& n) {
        ++calls;
        types = t;
        owners = o;
        names = n;
    };
    Select({view, p, customers});
    // Called through the route, as other windows reach it. The procedure in the selection is left
    // out of all three lists.
    Routes().DragDropOnERDiagram(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(types, (QStringList{"VIEW", "TABLE"}));
    EXPECT_EQ(owners, (QStringList{"SCOTT", "SCOTT"}));
    EXPECT_EQ(names, (QStringList{"CUSTOMER_ORDERS", "CUSTOMERS"}));
    // No wait cursor may be left behind once the drop is done.
    EXPECT_EQ(vcl::ScreenCursor(), vcl::crDefault);
    Select({p, columns});
    Routes().DragDropOnERDiagram(nullptr);
    // A selection with no table or view doesn't call the diagram at all, not even with empty
    // lists.
    EXPECT_EQ(calls, 1);
    // Without a diagram taking them nothing happens.
    Routes().InitErDiagramTableData = nullptr;
    Select({customers});
    // An unset route has to be noticed before it is called.
    Frm->DragDropOnERDiagram(nullptr);
    EXPECT_EQ(calls, 1);
}

} // namespace
