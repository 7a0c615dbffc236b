// The object browser's tree: root folders from the folder table, lazy loading by the server's
// log, counts, owner conditions and captions, the owner list and the refreshes from other windows.

#include "ObjectBrowserFixture.h"

#include <QComboBox>
#include <QTest>

#include "core/UObjectsOperations.h"
#include "editors/UFrmFilterUsers.h"
#include "platform/editor/SyntaxMemo.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using dac::standin::TStandinAnswer;

namespace {

class ObjectBrowserTree : public testsupport::TObjectBrowserFixture {};

TEST_F(ObjectBrowserTree, RootsFollowTheFolderTable)
{
    const auto& roots = Frm->Model->Root()->Children;
    // The count follows the rows of the folder table; the first-show test expects the same number,
    // so a folder added to the table changes both.
    ASSERT_EQ(roots.size(), 29u);
    EXPECT_EQ(roots.front()->Data.Caption, "Recent objects");
    // pNodeRecentObject is a raw pointer to a node its parent owns, so it has to follow every
    // redraw; the null check after hiding the row covers the other case.
    EXPECT_EQ(Frm->pNodeRecentObject, roots.front().get());
    EXPECT_EQ(Root("Tables")->Data.ObjectType, igTables);
    EXPECT_EQ(Root("Mat view Logs")->Data.ObjectType, igMaterialized_Views_Logs);
    EXPECT_EQ(Root("Recycle bin")->Data.ImageIndex, 9);
    for (const auto& r : roots) {
        // A root has a button before anything is read, because only loading can tell whether it is
        // empty.
        EXPECT_TRUE(r->HasButton);
        EXPECT_FALSE(r->Data.bRefreshed);
    }

    // Hidden rows give no folder, a user-defined row a folder of its own kind, an unknown kind an
    // inert folder; a redraw drops what was loaded.
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    // Row 29 is the one behind "Recent objects": once it is hidden, the lookup and
    // pNodeRecentObject both give null.
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 29));
    t->Edit();
    t->FieldByName(QStringLiteral("Visible"))->SetValue(false);
    t->Post();
    // The kind text "Tables" does not decide here: the row becomes igUserDefined and its ID -3 is
    // kept in IDUserDefined. The second row has a positive ID and an unmatched kind, and ends as
    // igUnknown.
    AddFolderRow({-3, QStringLiteral("My tables"), QStringLiteral("Tables"), true, 40, 0});
    AddFolderRow({77, QStringLiteral("Odd"), QStringLiteral("no such kind"), true, 41, 0});
    Frm->DrawObjectsTree();
    EXPECT_EQ(Root("Recent objects"), nullptr);
    EXPECT_EQ(Frm->pNodeRecentObject, nullptr);
    ASSERT_NE(Root("My tables"), nullptr);
    EXPECT_EQ(Root("My tables")->Data.ObjectType, igUserDefined);
    EXPECT_EQ(Root("My tables")->Data.IDUserDefined, -3);
    TObjNode* odd = Root("Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->Data.ObjectType, igUnknown);
    ConnectMain();
    // Connecting may send statements of its own, so the log is emptied before the expansion that
    // must send none.
    Server->ClearLog();
    Expand(odd);
    EXPECT_TRUE(odd->Children.empty());
    EXPECT_FALSE(odd->HasButton);
    EXPECT_TRUE(Queries().isEmpty());
}

TEST_F(ObjectBrowserTree, FolderLoadsOnceAtItsFirstExpansion)
{
    ConnectMain();
    Run({"create table orders (id number)", "create table customers (id number)"});
    Frm->UpdateUsersListCB();
    // Filling the owner list must not load folders that were never opened, or connecting would
    // cost a dictionary query for each of them.
    EXPECT_TRUE(Queries().filter(QStringLiteral("_tables")).isEmpty()) << Queries().join('\n').toStdString();
    Server->ClearLog();

    TObjNode* tables = Root("Tables");
    Expand(tables);
    EXPECT_EQ(tables->Data.Caption, "Tables [2]");
    // ORDERS was created first, so this order shows the list sorted by name.
    EXPECT_EQ(Captions(tables), QStringList({"CUSTOMERS", "ORDERS"}));
    EXPECT_TRUE(tables->Data.bRefreshed);
    EXPECT_TRUE(Expanded(tables));
    ASSERT_EQ(Queries().size(), 1) << Queries().join('\n').toStdString();
    // With the combo on the current user the query reads the user_ view, yet each node still gets
    // its owner, SCOTT, which lookups such as RefreshObjectState take along with kind and name.
    EXPECT_TRUE(Queries()[0].contains(QStringLiteral("sys.user_tables"))) << Queries()[0].toStdString();
    EXPECT_EQ(tables->Children[0]->Data.ObjectOwner, "SCOTT");
    EXPECT_EQ(tables->Children[0]->Data.ObjectType, igTable);

    Collapse(tables);
    Expand(tables);
    // The log was not cleared in between, so a total of one means the second expansion sent
    // nothing.
    EXPECT_EQ(Queries().size(), 1);
}

TEST_F(ObjectBrowserTree, EmptyAndFailingFolders)
{
    ConnectMain();
    TObjNode* sequences = Root("Sequences");
    Expand(sequences);
    // By default an empty folder shows no count. It still ends as loaded, which sets it apart from
    // a failed one: bRefreshed is true and only the button goes.
    EXPECT_EQ(sequences->Data.Caption, "Sequences");
    EXPECT_FALSE(sequences->HasButton);
    EXPECT_TRUE(sequences->Data.bRefreshed);
    EXPECT_FALSE(Frm->Model->hasChildren(Frm->Model->Index(sequences)));

    Prefs().Set(Pref::CBShowObjectsCountInTheTreeShowZero, true);
    // The folder is already loaded and has no button, so an explicit reload is used to rebuild the
    // caption under the new setting.
    Frm->RefreshNodeRecords(sequences);
    EXPECT_EQ(sequences->Data.Caption, "Sequences [0]");

    // A failing loader leaves the folder unloaded; the next expansion tries again.
    const int failing = Server->OnMatch(QStringLiteral("user_tables"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    TObjNode* tables = Root("Tables");
    Expand(tables);
    EXPECT_FALSE(tables->Data.bRefreshed);
    ASSERT_FALSE(Ui.Messages.isEmpty());
    Server->RemoveHandler(failing);
    Run({"create table t1 (id number)"});
    Collapse(tables);
    Expand(tables);
    EXPECT_TRUE(tables->Data.bRefreshed);
    EXPECT_EQ(Captions(tables), QStringList({"T1"}));
}

// A folder opened too early has no button left for the user to press. The owner change after login
// therefore has to reload it, or it would stay empty for the whole session.
TEST_F(ObjectBrowserTree, WithoutConnectionAFolderLosesItsButtonUntilTheOwnerChanges)
{
    TObjNode* tables = Root("Tables");
    Expand(tables);
    EXPECT_FALSE(tables->HasButton);
    EXPECT_TRUE(tables->Children.empty());
    ConnectMain();
    Run({"create table t1 (id number)"});
    Frm->UpdateUsersListCB();
    // A node without a button is reloaded by the owner change and expanded when it has children.
    EXPECT_EQ(Captions(tables), QStringList({"T1"}));
    EXPECT_TRUE(Expanded(tables));
}

TEST_F(ObjectBrowserTree, OwnerChangeReloadsWhatIsOpen)
{
    ConnectMain();
    // The owner list comes through the user filter, whose default hides the sample schemas (HR).
    Run({"create user kim", "create table kim.employees (id number)", "create table emp (id number)",
         "create sequence s1"});
    Frm->UpdateUsersListCB();
    // The lambda is called on the spot, so the list is a snapshot of the combo before the owner
    // changes below.
    const QStringList items = [this] {
        QStringList out;
        for (int i = 0; i < Frm->CBUsersList->count(); ++i) out << Frm->CBUsersList->itemText(i);
        return out;
    }();
    EXPECT_EQ(items.mid(0, 2), QStringList({"<CURRENT USER>", "<ALL USERS>"}));
    EXPECT_TRUE(items.contains("KIM")) << items.join(',').toStdString();
    EXPECT_EQ(items.last(), "PUBLIC");
    EXPECT_EQ(Frm->CBUsersList->currentIndex(), 0);
    // CurrentUser holds the resolved login name, not the entry's text, while "<ALL USERS>" is
    // stored as it stands.
    EXPECT_EQ(Frm->CurrentUser, "SCOTT");

    TObjNode* tables = Root("Tables");
    TObjNode* sequences = Root("Sequences");
    Expand(tables);
    Expand(sequences);
    // This sets up the two cases to compare: Tables is loaded and open, Sequences is loaded but
    // closed.
    Collapse(sequences);
    EXPECT_EQ(sequences->Data.Caption, "Sequences [1]");
    Server->ClearLog();
    Frm->CBUsersList->setCurrentText(QStringLiteral("<ALL USERS>"));
    EXPECT_EQ(Frm->CurrentUser, "<ALL USERS>");
    EXPECT_TRUE(Expanded(tables));
    EXPECT_TRUE(Captions(tables).contains("EMP"));
    // Only objects outside the login schema carry their owner in the caption, so EMP stays bare
    // beside KIM.EMPLOYEES.
    EXPECT_TRUE(Captions(tables).contains("KIM.EMPLOYEES"));
    // The collapsed folder is reloaded at its next expansion only; its stale count is gone.
    EXPECT_EQ(sequences->Data.Caption, "Sequences");
    EXPECT_FALSE(sequences->Data.bRefreshed);
    // One query for two loaded folders: the open one was read again, the closed one only lost its
    // loaded mark.
    EXPECT_EQ(Queries().size(), 1);

    Frm->CBUsersList->setCurrentText(QStringLiteral("KIM"));
    // The prefix stays although KIM is the selected owner, since the caption is compared with the
    // login user and not with the combo.
    EXPECT_EQ(Captions(tables), QStringList({"KIM.EMPLOYEES"}));
}

TEST_F(ObjectBrowserTree, UserFilterDefaultsAndErrors)
{
    // The setup file goes before the form is created, so settings saved by an earlier run cannot
    // replace the defaults.
    QFile::remove(TFrmFilterUsers::SetupFileName());
    FrmFilterUsers = new TFrmFilterUsers();
    // The guard also runs when an ASSERT leaves the test early, so neither the form nor its file
    // reaches the next test.
    const auto dropFilter = qScopeGuard([] {
        delete FrmFilterUsers;
        QFile::remove(TFrmFilterUsers::SetupFileName());
    });
    ConnectMain();
    Run({"create user bob", "create user ann"});
    // The first default user the list holds is selected; the default filter hides the system and sample schemas.
    FrmFilterUsers->EDefualtUser->setText(QStringLiteral(" NOBODY ; BOB ;ANN"));
    // A closed query holds no rows, so nothing read before BOB and ANN existed can reach the list.
    DM_SPR->QUsers->Close();
    Frm->UpdateUsersListCB();
    EXPECT_EQ(Frm->CBUsersList->currentText(), "BOB");
    EXPECT_EQ(Frm->CurrentUser, "BOB");
    QStringList items;
    for (int i = 0; i < Frm->CBUsersList->count(); ++i) items << Frm->CBUsersList->itemText(i);
    EXPECT_EQ(items, QStringList({"<CURRENT USER>", "<ALL USERS>", "ANN", "BOB", "SCOTT", "PUBLIC"}));

    // The filter button: applied, the users query is rebuilt and the list filled anew.
    Ui.OnDialog([](QDialog* d) {
        d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SMWhereClause"))->SetText(QStringLiteral("username like 'A%'"));
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    Frm->CBUsersListEditButton->click();
    items.clear();
    for (int i = 0; i < Frm->CBUsersList->count(); ++i) items << Frm->CBUsersList->itemText(i);
    // SCOTT is filtered out although it is the login user; the two fixed entries and PUBLIC do not
    // depend on the filter.
    EXPECT_EQ(items, QStringList({"<CURRENT USER>", "<ALL USERS>", "ANN", "PUBLIC"}));
    // The default list is walked again: NOBODY and now BOB are missing, so ANN is taken.
    EXPECT_EQ(Frm->CBUsersList->currentText(), "ANN");

    // A failing filter shows the server's error and leaves the two fixed entries.
    FrmFilterUsers->SMWhereClause->SetText(QStringLiteral("no_such_column = 1"));
    FrmFilterUsers->DoChangeUsersFilterForDataSet();
    // Messages are cleared after the filter is set, so the single one counted below comes from
    // filling the list.
    Ui.Messages.clear();
    Frm->UpdateUsersListCB();
    // PUBLIC is missing too: it joins the list only when the users could be read.
    EXPECT_EQ(Frm->CBUsersList->count(), 2);
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Frm->CBUsersList->currentIndex(), 0);
}

TEST_F(ObjectBrowserTree, TreeViewIsMadeAtTheFirstShow)
{
    // The roots are there at creation, the view is not; an owner change without it loads nothing.
    EXPECT_EQ(Frm->TVObjects, nullptr);
    EXPECT_EQ(Frm->findChild<QTreeView*>(QStringLiteral("TVObjects")), nullptr);
    EXPECT_EQ(Frm->Model->Root()->Children.size(), 29u);
    ConnectMain();
    Server->ClearLog();
    Frm->UpdateUsersListCB();
    EXPECT_FALSE(Root("Tables")->Data.bRefreshed);
    for (const QString& q : Queries()) EXPECT_FALSE(q.contains("_tables")) << q.toStdString();
    Frm->show();
    ASSERT_NE(Frm->TVObjects, nullptr);
    EXPECT_EQ(Frm->findChild<QTreeView*>(QStringLiteral("TVObjects")), Frm->TVObjects);
    // The view is attached to the model that already existed, so the roots drawn earlier are kept.
    EXPECT_EQ(Frm->TVObjects->model(), Frm->Model);
    EXPECT_FALSE(Frm->TVObjects->isExpanded(Frm->Model->Index(Root("Tables"))));
    Run({"create table dept (id number)"});
    Expand(Root("Tables"));
    EXPECT_EQ(Captions(Root("Tables")), QStringList({"DEPT"}));
}

TEST_F(ObjectBrowserTree, OwnerConditionsAndCaptions)
{
    ConnectMain();
    Frm->UpdateUsersListCB();
    TObjNode* tables = Root("Tables");
    // A user node with a folder below it.
    TtnData user;
    user.ObjectName = QStringLiteral("O'HARA");
    // A null parent puts the node at the root. The quote in the name is there to test escaping in
    // the SQL text.
    TObjNode* userNode = Frm->AddTreeItem(QStringLiteral("O'HARA"), igUser, nullptr, &user, osigNormal);
    TObjNode* below = Frm->AddTreeItem(QStringLiteral("Tables"), igTables, userNode, nullptr, osigNormal);

    // Each row gives the combo text, the node, the expected condition and whether the user_ views
    // may serve. SCOTT named outright yields both a condition and true, being the login user. A
    // folder below a user node takes that user whatever the combo says, with the quote doubled:
    // O'HARA becomes 'O''HARA'. Conditions start with " and " so that they can be appended to a
    // where clause.
    const struct {
        const char* Combo;
        TObjNode* Node;
        const char* Condition;
        bool UserView;
    } cases[] = {
        {"<CURRENT USER>", tables, " and owner = user ", true},
        {"<ALL USERS>", tables, "", false},
        {"SCOTT", tables, " and owner = 'SCOTT' ", true},
        {"HR", tables, " and owner = 'HR' ", false},
        {"<CURRENT USER>", below, " and owner = 'O''HARA' ", false},
        {"<ALL USERS>", below, " and owner = 'O''HARA' ", false},
    };
    for (const auto& c : cases) {
        // With signals blocked, changing the text starts no owner change and no reload; only the
        // two functions are tested.
        const QSignalBlocker block(Frm->CBUsersList);
        // An editable combo accepts text that is not among its items, such as HR, which the
        // default filter hides.
        Frm->CBUsersList->setEditable(true);
        Frm->CBUsersList->setEditText(QString::fromLatin1(c.Combo));
        EXPECT_EQ(Frm->GetUsersString(c.Node), QString::fromLatin1(c.Condition)) << c.Combo;
        EXPECT_EQ(Frm->FuncUseUserView(c.Node), c.UserView) << c.Combo;
    }

    // The login owner is matched without regard to case, so "scott" adds no prefix. An empty owner
    // gives no dot even when the owner is always wanted. Owner and name are quoted separately,
    // each only if it is no plain identifier.
    const struct {
        const char* Owner;
        const char* Name;
        bool Always;
        const char* Caption;
    } captions[] = {
        {"SCOTT", "EMP", false, "EMP"},        {"scott", "EMP", false, "EMP"},
        {"SCOTT", "EMP", true, "SCOTT.EMP"},   {"HR", "EMP", false, "HR.EMP"},
        {"", "EMP", true, "EMP"},              {"HR", "My Table", false, "HR.\"My Table\""},
        {"O'HARA", "T", false, "\"O'HARA\".T"},
    };
    for (const auto& c : captions) {
        Prefs().Set(Pref::CBAlwaysAddOwner, c.Always);
        EXPECT_EQ(GePVirtualNodeObjName(QString::fromLatin1(c.Owner), QString::fromLatin1(c.Name)), QString::fromLatin1(c.Caption));
    }
}

TEST_F(ObjectBrowserTree, NodeDataAndLinks)
{
    TtnData link;
    link.ObjectName = QStringLiteral("REMOTE");
    link.ObjectDBLink = QStringLiteral("@REMOTE");
    // Caption and image in the passed data are bait: the caption comes from the first argument,
    // the image from kind and state.
    link.Caption = QStringLiteral("not taken");
    link.ImageIndex = 99;
    TObjNode* l = Frm->AddTreeItem(QStringLiteral("REMOTE"), igDatabase_Link, nullptr, &link, osigNormal);
    EXPECT_EQ(l->Data.Caption, "REMOTE");
    EXPECT_EQ(l->Data.ImageIndex, UObjectTypes::GetObjectDefImageIndex(igDatabase_Link, osigNormal));
    TObjNode* folder = Frm->AddTreeItem(QStringLiteral("Tables"), igTables, l, nullptr, osigNormal);
    // A node created without data takes the link of its parent, so whatever is listed below a link
    // knows where to read; a link in the node's own data wins.
    EXPECT_EQ(folder->Data.ObjectDBLink, "@REMOTE");
    TtnData own;
    own.ObjectDBLink = QStringLiteral("@OTHER");
    EXPECT_EQ(Frm->AddTreeItem(QStringLiteral("x"), igTables, l, &own, osigNormal)->Data.ObjectDBLink, "@OTHER");
    // A column is a leaf, so it gets no button even before any load.
    EXPECT_FALSE(Frm->AddTreeItem(QStringLiteral("c"), igColumn, folder, nullptr, osigNormal)->HasButton);
    EXPECT_EQ(folder->Data.GetObjectTypeStr(), "tables");
}

TEST_F(ObjectBrowserTree, RefreshesFromOtherWindows)
{
    ConnectMain();
    Run({"create table emp (id number)",
         "create or replace procedure p1 is begin null; end;"});
    Frm->UpdateUsersListCB();
    Frm->show();
    TObjNode* tables = Root("Tables");
    TObjNode* views = Root("Views");
    Expand(tables);
    Expand(views);
    // Views is loaded but closed, so the single query counted below also shows that refreshing
    // tables leaves other folders alone.
    Collapse(views);
    Run({"create table dept (id number)"});
    Server->ClearLog();
    // The route a SQL window takes after a CREATE TABLE.
    UObjectsOperations::RefreshObjectType(igTable);
    EXPECT_EQ(Captions(tables), QStringList({"DEPT", "EMP"}));
    EXPECT_EQ(tables->Data.Caption, "Tables [2]");
    EXPECT_EQ(Queries().size(), 1);

    // One object shown twice: both nodes follow the compile.
    TObjNode* procedures = Root("Procedures");
    Expand(procedures);
    TtnData again;
    again.ObjectOwner = QStringLiteral("SCOTT");
    again.ObjectName = QStringLiteral("P1");
    // The second P1 sits under the recent objects, so an update that stopped at the first match
    // would leave one node stale.
    TObjNode* recent = Frm->AddTreeItem(QStringLiteral("P1"), igProcedure, Frm->pNodeRecentObject, &again, osigNormal);
    // Owner and name match without regard to case. The last argument marks the object invalid, and
    // the result says whether a node was found.
    EXPECT_TRUE(Frm->RefreshObjectState(igProcedure, QStringLiteral("scott"), QStringLiteral("p1"), true));
    EXPECT_EQ(recent->Data.ObjectState, osigInvalid);
    EXPECT_EQ(procedures->Children.at(0)->Data.ObjectState, osigInvalid);
    EXPECT_EQ(recent->Data.ImageIndex, UObjectTypes::GetObjectDefImageIndex(igProcedure, osigInvalid));
    EXPECT_TRUE(Frm->RefreshObjectState(igProcedure, QStringLiteral("SCOTT"), QStringLiteral("P1"), false));
    EXPECT_EQ(recent->Data.ObjectState, osigNormal);
    // Kind is part of the match: P1 is shown, but as a procedure, so the call reports false.
    EXPECT_FALSE(Frm->RefreshObjectState(igFunction, QStringLiteral("SCOTT"), QStringLiteral("P1"), true));

    // A hidden browser refreshes nothing.
    Frm->hide();
    Run({"create table bonus (id number)"});
    Frm->RefreshObjectType(igTable);
    // BONUS exists on the server, yet the folder keeps its two children, DEPT and EMP.
    EXPECT_EQ(tables->Children.size(), 2u);
}

} // namespace

namespace {

TEST_F(ObjectBrowserTree, TypeAheadOverVisibleCaptions)
{
    QTreeView* tree = Frm->Tree();
    tree->setCurrentIndex(Frm->Model->Index(Root("Clusters")));
    tree->keyboardSearch(QStringLiteral("t"));
    EXPECT_EQ(tree->currentIndex().data().toString(), "Tables");
    // Typed soon after the "t", this letter extends the prefix to "ty", which passes over Tables.
    tree->keyboardSearch(QStringLiteral("y"));
    EXPECT_EQ(tree->currentIndex().data().toString(), "Type bodies");
    // A pause starts a new prefix; the same letter again steps to the next match.
    QTest::qWait(550);
    tree->keyboardSearch(QStringLiteral("p"));
    EXPECT_EQ(tree->currentIndex().data().toString(), "Packages");
    // A repeated letter is not searched as "pp"; it moves on from Packages to the next caption
    // with "p".
    tree->keyboardSearch(QStringLiteral("p"));
    EXPECT_EQ(tree->currentIndex().data().toString(), "Procedures");
}

} // namespace
