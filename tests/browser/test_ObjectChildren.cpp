// What an object node of the browser holds: the sub-folders of each kind, a database link's
// folders, and the lists those sub-folders read from the dictionary on the demo shop's schema.

#include "ObjectBrowserFixture.h"

#include <QComboBox>

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCol;

namespace {

// Checks what an object node of the browser holds once it is loaded, without opening the root
// folder that would normally list it. Object plants a node at the root, Sub loads it and then one
// of its sub-folders, and the tests compare captions and node data. Loading has two steps:
// refreshing the object adds a fixed set of sub-folders with no query, and refreshing a sub-folder
// reads the dictionary. Where the demo schema cannot produce a state, a server handler supplies
// the rows. Tests that read the dictionary need ConnectMain first.
class ObjectChildren : public testsupport::TObjectBrowserFixture {
protected:
    // An object node at the root, as a folder loader adds it.
    TObjNode* Object(TObjectTypeIg kind, const char* owner, const char* name, const QString& link = QString())
    {
        TtnData d;
        d.ObjectOwner = QString::fromLatin1(owner);
        d.ObjectName = QString::fromLatin1(name);
        d.ObjectDBLink = link;
        // The tree owns the node; the returned pointer is good only as long as the tree is not
        // redrawn.
        return Frm->AddTreeItem(QString::fromLatin1(name), kind, nullptr, &d, osigNormal);
    }
    // The object's sub-folder of that caption, loaded.
    TObjNode* Sub(TObjNode* object, const char* caption)
    {
        // The object is loaded only if it has no children yet, so sub-folders found earlier stay
        // in place. The sub-folder itself is read again on each call, which lets a test see
        // changes on the server.
        if (object->Children.empty()) Frm->RefreshNodeRecords(object);
        TObjNode* sub = Child(object, QString::fromLatin1(caption));
        // An unknown caption gives null instead of a failure here, so a caller that may miss has
        // to check the result.
        if (sub) Frm->RefreshNodeRecords(sub);
        return sub;
    }
    // Only the name is set; the other members of the column keep their defaults.
    static TStandinCol C(const char* name) { return {QString::fromLatin1(name)}; }
};

TEST_F(ObjectChildren, EachKindHoldsItsSubFoldersInOrder)
{
    // The captions are joined in display order, so a sub-folder that is moved fails as well as one
    // that is missing. An empty string stands for a kind that holds nothing, as a package header
    // or a column.
    const struct {
        TObjectTypeIg Kind;
        const char* Folders;
    } cases[] = {
        {igTable, "Columns,Primary key,Unique key,Foreign key,Check constraints,Indexes,Triggers,Synonyms,"
                  "Foreign key references,Referenced by,Granted to users,Granted to roles"},
        {igView, "Columns,Synonyms,Triggers,References,Referenced by,Granted to users,Granted to roles"},
        {igPackage, "Head,Body,Synonyms,References,Referenced by"},
        {igSequence, "Synonyms,Referenced by,Granted to users,Granted to roles"},
        {igFunction, "Synonyms,References,Referenced by,Granted to users,Granted to roles"},
        {igProcedure, "Synonyms,References,Referenced by,Granted to users,Granted to roles"},
        {igTrigger, "References"},
        {igType, "References,Referenced by,Synonyms,Granted to users,Granted to roles"},
        {igType_Body, "References"},
        {igTablespace, "Tables,Indexes,Clusters"},
        {igDirectory, "Granted to users,Granted to roles"},
        {igPackage_Header, ""},
        {igColumn, ""},
    };
    // No query: the sub-folders come without a connection too.
    for (const auto& c : cases) {
        // X need not exist, because the sub-folders depend on the kind alone.
        TObjNode* n = Object(c.Kind, "SCOTT", "X");
        Frm->RefreshNodeRecords(n);
        EXPECT_EQ(Captions(n).join(','), QLatin1String(c.Folders)) << UObjectTypes::GetObjectTypeAsText(c.Kind).toStdString();
    }
    TObjNode* table = Object(igTable, "SCOTT", "X");
    Frm->RefreshNodeRecords(table);
    // These kinds run parallel to the captions of igTable above. Most differ from the root folder
    // kinds, so a loader can tell the triggers of one table from the folder of all triggers.
    const TObjectTypeIg kinds[] = {igColumns, igPrimaryKeyForObject, igUniqueKeysForObject, igForeignKeysForObject,
                                   igChecksForObject, igIndexesForObject, igTriggersForObject, igSynonymsForObject,
                                   igForeignKeyReferences, igReferencedBy, igGrantedToUsers, igGrantedToRoles};
    // The loop indexes by position, so a wrong size has to end the test before it reads past the
    // end.
    ASSERT_EQ(table->Children.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(table->Children[i]->Data.ObjectType, kinds[i]) << i;
        // The button is there before the list is read, as with a root folder.
        EXPECT_TRUE(table->Children[i]->HasButton) << i;
    }

    // The head and the body are the package as objects of their own kinds, and hold nothing.
    TObjNode* package = Object(igPackage, "HR", "PK", QStringLiteral("@FAR"));
    Frm->RefreshNodeRecords(package);
    TObjNode* head = package->Children[0].get();
    TObjNode* body = package->Children[1].get();
    EXPECT_EQ(head->Data.ObjectType, igPackage_Header);
    EXPECT_EQ(body->Data.ObjectType, igPackage_Body);
    for (TObjNode* part : {head, body}) {
        EXPECT_EQ(part->Data.ObjectOwner, "HR");
        EXPECT_EQ(part->Data.ObjectName, "PK");
        EXPECT_EQ(part->Data.ObjectDBLink, "@FAR");
    }
    // The plain sub-folders get the link too, not just the head and the body.
    EXPECT_EQ(package->Children[2]->Data.ObjectDBLink, "@FAR");
}

TEST_F(ObjectChildren, ADatabaseLinkHoldsTheRootFoldersThatReadThroughIt)
{
    // The kind text is empty here; the row still becomes a user-defined folder, known by its ID
    // -4.
    AddFolderRow({-4, QStringLiteral("My tables"), QString(), true, 40, 0});
    Frm->DrawObjectsTree();
    // The captions are taken before the link node is added, because Object puts it at the root as
    // well and it would otherwise count as a folder.
    QStringList roots;
    for (const auto& r : Frm->Model->Root()->Children) roots << r->Data.Caption;
    TObjNode* link = Object(igDatabase_Link, "SCOTT", "REMOTE");
    Frm->RefreshNodeRecords(link);
    QStringList expected = roots;
    for (const char* gone : {"Recent objects", "Recycle bin", "DBMS_Scheduler", "Roles", "Tablespaces", "DBMS_Jobs"}) {
        // Requiring exactly one removal proves that each excluded folder really is a root. If one
        // were renamed, the test would fail here rather than quietly check nothing.
        EXPECT_TRUE(expected.removeAll(QLatin1String(gone)) == 1) << gone;
    }
    // What remains keeps the order of the roots, the user-defined folder included.
    EXPECT_EQ(Captions(link), expected);
    // The link node was given no ObjectDBLink; its folders build "@REMOTE" from its name.
    for (const auto& c : link->Children) EXPECT_EQ(c->Data.ObjectDBLink, "@REMOTE") << c->Data.Caption.toStdString();
    TObjNode* mine = Child(link, QStringLiteral("My tables"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Data.ObjectType, igUserDefined);
    EXPECT_EQ(mine->Data.IDUserDefined, -4);
    // An ordinary folder has IDUserDefined 0, so the ID tells it apart from a user-defined one.
    EXPECT_EQ(Child(link, QStringLiteral("Tables"))->Data.IDUserDefined, 0);
}

TEST_F(ObjectChildren, ColumnsKeysIndexesAndTriggersOfTheDemoShop)
{
    ConnectMain();
    RunDemoSchema();
    // One check constraint and one trigger are disabled before anything is read, so their states
    // have to come from the dictionary.
    Run({"alter table orders disable constraint orders_status_ck",
         "create or replace trigger customers_on before insert on customers begin null; end;",
         "create or replace trigger customers_off before insert on customers begin null; end;",
         "alter trigger customers_off disable"});
    Frm->UpdateUsersListCB();
    TObjNode* customers = Object(igTable, "SCOTT", "CUSTOMERS");
    TObjNode* orders = Object(igTable, "SCOTT", "ORDERS");

    TObjNode* columns = Sub(customers, "Columns");
    EXPECT_EQ(columns->Data.Caption, "Columns [4]");
    // A caption is the name, three spaces and the type in lower case, with a length or precision
    // where there is one. The list is sorted by name.
    EXPECT_EQ(Captions(columns), QStringList({"CITY   varchar2(60)", "CREATED   date", "CUSTOMER_ID   number(6)",
                                              "NAME   varchar2(100)"}));
    EXPECT_EQ(columns->Children[0]->Data.ObjectType, igColumn);
    // ObjectName holds the bare column name; code that builds SQL must use it and not the caption,
    // which includes the type.
    EXPECT_EQ(columns->Children[0]->Data.ObjectName, "CITY");
    // For a column the extra field names its table as owner.table.
    EXPECT_EQ(columns->Children[0]->Data.ObjectDopInf, "SCOTT.CUSTOMERS");
    EXPECT_FALSE(columns->Children[0]->HasButton);

    TObjNode* pk = Sub(customers, "Primary key");
    ASSERT_EQ(Captions(pk), QStringList({"CUSTOMERS_PK"}));
    EXPECT_EQ(pk->Children[0]->Data.ObjectParent, "SCOTT.CUSTOMERS");
    // For a constraint the extra field is built differently: Oracle's constraint type letter, an
    // underscore and the table. P gives P_CUSTOMERS here, and C gives C_ORDERS for the check
    // below. The table with its owner is in ObjectParent.
    EXPECT_EQ(pk->Children[0]->Data.ObjectDopInf, "P_CUSTOMERS");
    EXPECT_EQ(Captions(Sub(orders, "Foreign key")), QStringList({"ORDERS_CUSTOMERS_FK"}));
    // A folder without matching rows is loaded and simply stays empty.
    EXPECT_TRUE(Sub(orders, "Unique key")->Children.empty());
    TObjNode* checks = Sub(orders, "Check constraints");
    // The check is looked up by name because the list may hold others; the assert stops the test
    // before a null node is read.
    TObjNode* statusCheck = Child(checks, QStringLiteral("ORDERS_STATUS_CK"));
    ASSERT_NE(statusCheck, nullptr) << Captions(checks).join(',').toStdString();
    EXPECT_EQ(statusCheck->Data.ObjectState, osigDisable);
    EXPECT_EQ(statusCheck->Data.ObjectDopInf, "C_ORDERS");

    TObjNode* indexes = Sub(orders, "Indexes");
    EXPECT_TRUE(Captions(indexes).contains(QStringLiteral("ORDERS_CUSTOMER_IX"))) << Captions(indexes).join(',').toStdString();
    // An index follows the columns' form, owner.table, and not that of the constraints.
    EXPECT_EQ(Child(indexes, QStringLiteral("ORDERS_CUSTOMER_IX"))->Data.ObjectDopInf, "SCOTT.ORDERS");

    TObjNode* triggers = Sub(customers, "Triggers");
    // CUSTOMERS_ON was created first, so the order again comes from the name.
    ASSERT_EQ(Captions(triggers), QStringList({"CUSTOMERS_OFF", "CUSTOMERS_ON"}));
    EXPECT_EQ(triggers->Children[0]->Data.ObjectState, osigDisable);
    EXPECT_EQ(triggers->Children[1]->Data.ObjectState, osigNormal);
    // A trigger that does not compile (the stand-in keeps none invalid): disabled and invalid.
    Server->OnMatch(QStringLiteral("from sys\\.all_triggers t"),
                    TStandinAnswer::Query({C("OWNER"), C("TRIGGER_NAME"), C("STATUS"), C("E")},
                                          {{"SCOTT", "CUSTOMERS_BAD", "DISABLED", "INVALID"},
                                           {"SCOTT", "CUSTOMERS_ON", "ENABLED", "INVALID"}}));
    triggers = Sub(Object(igTable, "SCOTT", "CUSTOMERS"), "Triggers");
    ASSERT_EQ(Captions(triggers), QStringList({"CUSTOMERS_BAD", "CUSTOMERS_ON"}));
    // Status and validity are separate columns folded into one state: DISABLED with INVALID gives
    // osigDisableAndInvalid, ENABLED with INVALID gives osigInvalid.
    EXPECT_EQ(triggers->Children[0]->Data.ObjectState, osigDisableAndInvalid);
    EXPECT_EQ(triggers->Children[0]->Data.ImageIndex, UObjectTypes::GetObjectDefImageIndex(igTrigger, osigDisableAndInvalid));
    EXPECT_EQ(triggers->Children[1]->Data.ObjectState, osigInvalid);
}

TEST_F(ObjectChildren, SynonymsGrantsAndForeignKeyReferences)
{
    ConnectMain();
    RunDemoSchema();
    // The grants go to a user, to PUBLIC and to a role, so that the split between the two grant
    // folders can be seen from one table.
    Run({"create user hr", "create role shop_reader", "create synonym cust for customers",
         "create synonym hr.scott_customers for scott.customers", "grant select on customers to hr",
         "grant select on customers to public", "grant select on customers to shop_reader"});
    Frm->UpdateUsersListCB();
    TObjNode* customers = Object(igTable, "SCOTT", "CUSTOMERS");
    // The user's own synonyms first.
    EXPECT_EQ(Captions(Sub(customers, "Synonyms")), QStringList({"CUST", "HR.SCOTT_CUSTOMERS"}));
    // PUBLIC is listed with the users although it is no user account; SHOP_READER must not appear
    // here.
    EXPECT_EQ(Captions(Sub(customers, "Granted to users")), QStringList({"HR", "PUBLIC"}));
    TObjNode* roles = Sub(customers, "Granted to roles");
    EXPECT_EQ(Captions(roles), QStringList({"SHOP_READER"}));
    EXPECT_EQ(roles->Children[0]->Data.ObjectType, igGrant);
    // A role belongs to no schema, so the owner stays empty.
    EXPECT_EQ(roles->Children[0]->Data.ObjectOwner, QString());

    TObjNode* references = Sub(customers, "Foreign key references");
    // The caption reads [constraint] - table, where the table is the one holding the key that
    // points at CUSTOMERS.
    ASSERT_EQ(Captions(references), QStringList({"[ORDERS_CUSTOMERS_FK] - ORDERS"}));
    // This refers into the child node, so it must be read before anything reloads the folder and
    // drops that child.
    const TtnData& fk = references->Children[0]->Data;
    EXPECT_EQ(fk.ObjectType, igConstraint);
    EXPECT_EQ(fk.ObjectOwner, "SCOTT");
    // The parent is the bare table name here, unlike under "Primary key", where it includes the
    // owner.
    EXPECT_EQ(fk.ObjectParent, "ORDERS");
    EXPECT_EQ(fk.ObjectDopInf, "R_ORDERS");
    EXPECT_EQ(fk.ObjectState, osigNormal);
    // Another owner shown: the key's owner inside the brackets; a disabled key drawn disabled.
    Run({"alter table orders disable constraint orders_customers_fk"});
    Frm->CBUsersList->setCurrentText(QStringLiteral("<ALL USERS>"));
    references = Sub(Object(igTable, "SCOTT", "CUSTOMERS"), "Foreign key references");
    // The owner appears although SCOTT is the login user, so this caption follows the combo's
    // choice, unlike the captions of tables.
    ASSERT_EQ(Captions(references), QStringList({"[SCOTT.ORDERS_CUSTOMERS_FK] - ORDERS"}));
    EXPECT_EQ(references->Children[0]->Data.ObjectState, osigDisable);
}

TEST_F(ObjectChildren, ReferencesAndReferencedBy)
{
    ConnectMain();
    RunDemoSchema();
    // The body selects from customers, which gives the package a dependency on a table besides the
    // one on its own head.
    Run({"create or replace package pk is function n return number; end;",
         "create or replace package body pk is function n return number is c number; begin select count(*) into c from "
         "customers; return c; end; end;"});
    Frm->UpdateUsersListCB();
    TObjNode* view = Object(igView, "SCOTT", "CUSTOMER_ORDERS");
    TObjNode* references = Sub(view, "References");
    EXPECT_EQ(Captions(references), QStringList({"CUSTOMERS", "ORDERS"}));
    // The kind of each child comes from the dependency row, so a single list can mix tables, views
    // and packages.
    EXPECT_EQ(references->Children[0]->Data.ObjectType, igTable);
    EXPECT_EQ(references->Children[0]->Data.ObjectState, osigNormal);

    TObjNode* referencedBy = Sub(Object(igTable, "SCOTT", "CUSTOMERS"), "Referenced by");
    // The test asks whether the view is contained, not for an equal list, since the package body
    // created above depends on the table too.
    EXPECT_TRUE(Captions(referencedBy).contains(QStringLiteral("CUSTOMER_ORDERS"))) << Captions(referencedBy).join(',').toStdString();
    EXPECT_EQ(Child(referencedBy, QStringLiteral("CUSTOMER_ORDERS"))->Data.ObjectType, igView);

    // The body's dependency on its own head is no reference of the package.
    Server->ClearLog();
    TObjNode* packageReferences = Sub(Object(igPackage, "SCOTT", "PK"), "References");
    EXPECT_FALSE(Captions(packageReferences).contains(QStringLiteral("PK"))) << Captions(packageReferences).join(',').toStdString();
    // Adding the package's sub-folders sends nothing, so the one query is that of the references.
    ASSERT_EQ(Queries().size(), 1);
    // Head and body are asked for in one statement; that brings in the body's row for PK itself,
    // which has to be left out.
    EXPECT_TRUE(Queries()[0].contains(QStringLiteral("d.type in('PACKAGE','PACKAGE BODY')"))) << Queries()[0].toStdString();

    // Dependent objects drawn invalid when they are.
    Server->OnMatch(QStringLiteral("referenced_owner=:o"),
                    TStandinAnswer::Query({C("OWNER"), C("NAME"), C("TYPE"), C("STATUS")},
                                          {{"SCOTT", "CUSTOMER_ORDERS", "VIEW", "INVALID"}, {"SCOTT", "PK", "PACKAGE BODY", "VALID"}}));
    referencedBy = Sub(Object(igTable, "SCOTT", "CUSTOMERS"), "Referenced by");
    ASSERT_EQ(Captions(referencedBy), QStringList({"CUSTOMER_ORDERS", "PK"}));
    EXPECT_EQ(referencedBy->Children[0]->Data.ObjectState, osigInvalid);
    // The type text "PACKAGE BODY" becomes a kind of its own, so the node stands for the body and
    // not for the whole package.
    EXPECT_EQ(referencedBy->Children[1]->Data.ObjectType, igPackage_Body);
}

TEST_F(ObjectChildren, TablespaceListsAndTheLinkInEveryQuery)
{
    ConnectMain();
    RunDemoSchema();
    Frm->UpdateUsersListCB();
    // A tablespace has no owner, so the name alone has to select its contents.
    TObjNode* users = Object(igTablespace, "", "USERS");
    TObjNode* tables = Sub(users, "Tables");
    EXPECT_EQ(Captions(tables), QStringList({"CUSTOMERS", "ORDERS"}));
    EXPECT_EQ(tables->Children[0]->Data.ObjectType, igTable);
    EXPECT_TRUE(Captions(Sub(users, "Indexes")).contains(QStringLiteral("ORDERS_CUSTOMER_IX")));
    EXPECT_TRUE(Sub(users, "Clusters")->Children.empty());

    // Below a link every list reads through it.
    Server->OnMatch(QStringLiteral("@REMOTE"), TStandinAnswer::Query({C("A"), C("B"), C("C"), C("D")}, {}));
    TObjNode* remoteTable = Object(igTable, "SCOTT", "T", QStringLiteral("@REMOTE"));
    TObjNode* remoteView = Object(igView, "SCOTT", "V", QStringLiteral("@REMOTE"));
    TObjNode* remoteSpace = Object(igTablespace, "", "USERS", QStringLiteral("@REMOTE"));
    Server->ClearLog();
    for (TObjNode* n : {remoteTable, remoteView, remoteSpace}) {
        Frm->RefreshNodeRecords(n);
        // Refreshing a sub-folder changes that folder's children and not the list being walked, so
        // the loop stays valid.
        for (const auto& sub : n->Children) Frm->RefreshNodeRecords(sub.get());
    }
    const QStringList sent = Queries();
    // One query for each sub-folder: twelve for the table, seven for the view, three for the
    // tablespace, 22 in all. The objects themselves add none.
    EXPECT_EQ(sent.size(), 12 + 7 + 3) << sent.join('\n').toStdString();
    // A statement without the link would read the local dictionary and show local objects as
    // remote ones.
    for (const QString& s : sent) EXPECT_TRUE(s.contains(QStringLiteral("@REMOTE"))) << s.toStdString();
}

TEST_F(ObjectChildren, AFailingListStaysUnloadedAndWithoutConnectionAddsNothing)
{
    TObjNode* table = Object(igTable, "SCOTT", "CUSTOMERS");
    // There is no connection yet; the sub-folder is found all the same, since only its contents
    // need the server.
    TObjNode* columns = Sub(table, "Columns");
    EXPECT_TRUE(columns->Children.empty());
    ConnectMain();
    RunDemoSchema();
    Frm->UpdateUsersListCB();
    // Code 1013 is Oracle's answer to a cancelled statement, so this stands for a user who stops a
    // slow list.
    const int failing = Server->OnMatch(QStringLiteral("all_tab_columns"), TStandinAnswer::Error(1013, QStringLiteral("user requested cancel of current operation")));
    table = Object(igTable, "SCOTT", "CUSTOMERS");
    Frm->RefreshNodeRecords(table);
    // Child is used in place of Sub because Sub would load the folder at once, while the load
    // wanted here is the one caused by the expansion.
    columns = Child(table, QStringLiteral("Columns"));
    Expand(table);
    Expand(columns);
    // If the mark were set after an error, the folder would look empty for good and the expansion
    // below would not read it again.
    EXPECT_FALSE(columns->Data.bRefreshed);
    EXPECT_TRUE(columns->Children.empty());
    Server->RemoveHandler(failing);
    Collapse(columns);
    Expand(columns);
    EXPECT_TRUE(columns->Data.bRefreshed);
    // The four columns of CUSTOMERS arrive on the retry, with no new node and no explicit refresh.
    EXPECT_EQ(columns->Children.size(), 4u);
}

} // namespace
