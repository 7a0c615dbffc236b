// Opening and querying the objects of the browser's nodes: the double click by its preference,
// Enter, New on a folder, and the recent objects list.

#include <QTest>
#include <QTreeView>

#include "browser/ObjectBrowserFixture.h"
#include "browser/UObjectsOperations_Query.h"
#include "core/UObjectsOperations.h"

using namespace UObjectsOperations;

namespace {

// Replaces the global routes with lambdas that write each call as one line of text into Calls, so
// a test drives the browser and then compares strings instead of opening real editors. The first
// word tells which route was taken: open, query, editor or program.
class ObjectBrowserOpen : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        // The copy has to be taken before the assignments below, because TearDown puts it back and
        // one test takes a single route from it.
        Saved = Routes();
        // The last field is the read-only flag written as a number, so a writable open of ORDERS
        // reads "open TABLE SCOTT.ORDERS 0".
        Routes().GlobOpenObjectEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&,
                                               const QString&, bool readOnly) {
            Calls << QStringLiteral("open %1 %2.%3 %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name).arg(readOnly);
            return true;
        };
        Routes().QueryObject = [this](TObjectTypeIg kind, const QString& owner, const QString& name, bool readOnly, const QString&,
                                      const QString&) {
            Calls << QStringLiteral("query %1 %2.%3 %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name).arg(readOnly);
        };
        // Here the last field is isNew, not the read-only flag as in the two routes above.
        Routes().OpenObjectEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&, bool isNew,
                                           bool, const QString&) {
            Calls << QStringLiteral("editor %1 [%2.%3] %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name).arg(isNew);
        };
        Routes().OpenScriptEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&,
                                           const QString&, bool isNew, bool, int, bool) {
            Calls << QStringLiteral("program %1 [%2.%3] %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name).arg(isNew);
        };
        ConnectMain();
        // Both names are unquoted, so Oracle stores them in upper case and the tests look for
        // ORDERS and P.
        Run({"create table orders (id number)", "create or replace procedure p is begin null; end;"});
        Frm->UpdateUsersListCB();
        Frm->Tree();
    }
    void TearDown() override
    {
        Routes() = Saved;
        // Tests change these two preferences, so they are set to fixed values here to keep one
        // test from affecting the next.
        Prefs().Set(Pref::CBObjectsDblClickForTablesAndViews, 0);
        Prefs().Set(Pref::SEMaximumRecentObjects, 10);
        TObjectBrowserFixture::TearDown();
    }
    // Selects the node and double-clicks it as the user does.
    void DoubleClick(TObjNode* n)
    {
        QTreeView* tree = Frm->Tree();
        // The click needs a real item rectangle, so the form is shown and given a size first if
        // the test has not done so.
        if (!Frm->isVisible()) {
            Frm->resize(300, 600);
            Frm->show();
        }
        QCoreApplication::processEvents();
        // Scrolling comes before visualRect, since the rectangle is in viewport coordinates and a
        // node scrolled out of view would give a point outside it.
        tree->scrollTo(Frm->Model->Index(n));
        tree->setCurrentIndex(Frm->Model->Index(n));
        const QRect r = tree->visualRect(Frm->Model->Index(n));
        // The press names the item the double click goes to.
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Expands the folder before searching its children. The match is exact and case-sensitive, and
    // the result is null if no caption fits. The folder keeps ownership of the node.
    TObjNode* Child(TObjNode* folder, const QString& caption)
    {
        Expand(folder);
        for (const auto& c : folder->Children)
            if (c->Data.Caption == caption) return c.get();
        return nullptr;
    }

    UObjectsOperations::TRoutes Saved;
    QStringList Calls;
    testsupport::TScriptedUI Ui;
};

} // namespace

TEST_F(ObjectBrowserOpen, ADoubleClickOnATableFollowsThePreference)
{
    Frm->show();
    TObjNode* orders = Child(Root("Tables"), QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    // Indexed by the preference value: 0 opens, 1 queries, 2 opens read-only, 3 queries read-only.
    const char* expected[] = {"open TABLE SCOTT.ORDERS 0", "query TABLE SCOTT.ORDERS 0", "open TABLE SCOTT.ORDERS 1",
                              "query TABLE SCOTT.ORDERS 1"};
    for (int choice = 0; choice < 4; ++choice) {
        Prefs().Set(Pref::CBObjectsDblClickForTablesAndViews, choice);
        Calls.clear();
        DoubleClick(orders);
        // Comparing the whole list also proves that the single press and release before the double
        // click add no call of their own.
        EXPECT_EQ(Calls, QStringList{QLatin1String(expected[choice])}) << choice;
    }
    // A procedure opens whatever the preference; a folder only toggles.
    Calls.clear();
    // The preference is still 3 from the loop, which would give a read-only query for a table, yet
    // a plain open is expected.
    DoubleClick(Child(Root("Procedures"), QStringLiteral("P")));
    EXPECT_EQ(Calls, QStringList{QStringLiteral("open PROCEDURE SCOTT.P 0")});
    Calls.clear();
    TObjNode* tables = Root("Tables");
    // Child has already expanded this folder, so the first double click collapses it and the
    // second expands it again.
    DoubleClick(tables);
    EXPECT_FALSE(Expanded(tables));
    DoubleClick(tables);
    EXPECT_TRUE(Expanded(tables));
    EXPECT_TRUE(Calls.isEmpty());
}

TEST_F(ObjectBrowserOpen, EnterOpensANodeAndTogglesAFolder)
{
    Frm->show();
    TObjNode* orders = Child(Root("Tables"), QStringLiteral("ORDERS"));
    Frm->Tree()->setCurrentIndex(Frm->Model->Index(orders));
    QTest::keyClick(Frm->Tree(), Qt::Key_Return);
    EXPECT_EQ(Calls, QStringList{QStringLiteral("open TABLE SCOTT.ORDERS 0")});
    TObjNode* views = Root("Views");
    Frm->Tree()->setCurrentIndex(Frm->Model->Index(views));
    // The state is read first, so the check holds whether the folder starts open or closed.
    const bool was = Expanded(views);
    QTest::keyClick(Frm->Tree(), Qt::Key_Return);
    EXPECT_NE(Expanded(views), was);
    // Calls was not cleared, so the one entry is still the open of ORDERS and the folder added
    // nothing.
    EXPECT_EQ(Calls.size(), 1);
}

TEST_F(ObjectBrowserOpen, NewOnAFolderOrAnObjectOpensANewObjectOfItsKind)
{
    Frm->OpenObjectFromNode(Root("Tables"), true, false);
    Frm->OpenObjectFromNode(Child(Root("Tables"), QStringLiteral("ORDERS")), true, false);
    Frm->OpenObjectFromNode(Root("Procedures"), true, false);
    // The empty "[.]" shows that no owner or name is passed, even when New starts from ORDERS: the
    // node supplies only its kind. Tables go to the object editor, procedures to the script
    // editor.
    EXPECT_EQ(Calls, (QStringList{"editor TABLE [.] 1", "editor TABLE [.] 1", "program PROCEDURE [.] 1"}));
}

TEST_F(ObjectBrowserOpen, TheRecentListKeepsTheNewestFirstWithinItsLimit)
{
    Prefs().Set(Pref::SEMaximumRecentObjects, 3);
    for (const char* name : {"A", "B", "C", "D"}) Frm->AddIntoRecentObjects(igTable, QStringLiteral("SCOTT"), QLatin1String(name));
    // With a limit of 3, adding D as the fourth entry pushes out A, the oldest.
    EXPECT_EQ(Frm->FListRecentObjects, (QStringList{"TABLE;SCOTT;D", "TABLE;SCOTT;C", "TABLE;SCOTT;B"}));
    // Adding B again moves it to the front instead of duplicating it, so D, C, B becomes B, D, C.
    Frm->AddIntoRecentObjects(igTable, QStringLiteral("SCOTT"), QStringLiteral("B"));
    EXPECT_EQ(Frm->FListRecentObjects, (QStringList{"TABLE;SCOTT;B", "TABLE;SCOTT;D", "TABLE;SCOTT;C"}));
    // The route the openers call reaches the browser.
    Routes().AddIntoRecentObjects = Saved.AddIntoRecentObjects;
    AddIntoRecentObjects(igView, QStringLiteral("SCOTT"), QStringLiteral("V"));
    EXPECT_EQ(Frm->FListRecentObjects.first(), QStringLiteral("VIEW;SCOTT;V"));
}

TEST_F(ObjectBrowserOpen, QueryDataSelectsTheRowsOfTablesAndViews)
{
    // The rowid column is expected only for a table that is not read-only; the view goes without
    // it even when writable. The owner prefix appears for HR but not for SCOTT, and a sequence
    // yields empty text.
    const struct { TObjectTypeIg Kind; const char* Owner; bool ReadOnly; const char* Text; } cases[] = {
        {igTable, "SCOTT", false, "select t.*, t.rowid\r\n  from ORDERS t"},
        {igTable, "SCOTT", true, "select t.*\r\n  from ORDERS t"},
        {igView, "HR", false, "select t.*\r\n  from HR.ORDERS t"},
        {igSequence, "SCOTT", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryObjectText(c.Kind, QLatin1String(c.Owner), QStringLiteral("ORDERS"), c.ReadOnly, {}), QLatin1String(c.Text)) << c.Text;
    // ORDERS has the single column id, so "t.*" becomes "t.id", while the rowid is still added.
    Prefs().Set(Pref::CBQueryDataGenScrWithColNames, true);
    EXPECT_EQ(QueryObjectText(igTable, QStringLiteral("SCOTT"), QStringLiteral("ORDERS"), false, {}),
              QStringLiteral("select t.id, t.rowid\r\n  from ORDERS t"));
    // TearDown does not reset this preference, so it is switched off here. A failed EXPECT_EQ does
    // not end the test, so this line still runs after one.
    Prefs().Set(Pref::CBQueryDataGenScrWithColNames, false);
}
