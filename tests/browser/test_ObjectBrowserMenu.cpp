// The object browser's context menu on the selected nodes: which items show, drop (also by
// Delete and Shift+Delete), purge and restore, truncate, analyze, rebuild, the state commands and
// the DDL targets.

#include "ObjectBrowserFixture.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/FileBytes.h"

using namespace UObjectsOperations;

namespace {

// Runs the object browser's context menu and its drop menu for editors on nodes made for the
// purpose. Node hangs a node of a given kind and state under a test folder that no loader fills,
// Select marks nodes, and Click prepares the menu for them before triggering an item by name.
// Outcomes are read from Statements, which keeps the logged commands without their queries, and
// from the messages, the clipboard and the nodes themselves. Routes, clipboard and one preference
// are shared state and are put back after each test; answers must be queued before the click that
// needs them.
class ObjectBrowserMenu : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        Saved = Routes();
        SavedClipboard = QGuiApplication::clipboard()->text();
        // Comes after the copy above, so TearDown also undoes this registration.
        UFrmObjects::RegisterRoutes();
        ConnectMain();
        RunDemoSchema();
        Frm->UpdateUsersListCB();
        Frm->resize(300, 600);
        Frm->show();
        // What the owner list's change has queued runs now, not under a command.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // A holder no loader fills: the nodes stay as made.
        Folder = Frm->AddTreeItem(QStringLiteral("Test nodes"), igUnknown, nullptr, nullptr, osigNormal);
        // Marks the folder as already loaded, so opening it doesn't try to fill it from the
        // server.
        Folder->Data.bRefreshed = true;
        Expand(Folder);
        // What setting up has sent must not show up in Statements().
        Server->ClearLog();
    }
    void TearDown() override
    {
        Routes() = Saved;
        QGuiApplication::clipboard()->setText(SavedClipboard);
        // The menu test switches this preference on, and it would otherwise carry over into later
        // tests.
        Prefs().Set(Pref::CBShowReadOnlyMenuItems, false);
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        TObjectBrowserFixture::TearDown();
    }
    // Makes a node from the given data alone; the server need not hold such an object, which lets
    // a test show states and kinds the demo schema lacks. The parent is the table of a constraint.
    // The extra text depends on the kind, for instance the original name of a table in the recycle
    // bin.
    TObjNode* Node(TObjectTypeIg kind, const QString& owner, const QString& name, TObjectStateIg state = osigNormal,
                   const QString& parent = QString(), const QString& extra = QString())
    {
        TtnData d;
        d.ObjectOwner = owner;
        d.ObjectName = name;
        d.ObjectParent = parent;
        d.ObjectDopInf = extra;
        return Frm->AddTreeItem(GePVirtualNodeObjName(owner, name), kind, Folder, &d, state);
    }
    void Select(std::initializer_list<TObjNode*> nodes)
    {
        QItemSelectionModel* s = Frm->Tree()->selectionModel();
        s->clearSelection();
        bool first = true;
        for (TObjNode* n : nodes) {
            const QModelIndex i = Frm->Model->Index(n);
            // The first node becomes the current one and replaces the old selection; the others
            // join it without moving the current node. Several commands work in this order.
            if (first) s->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            else s->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            first = false;
        }
    }
    // The names of the visible items of the menu and its sub-menus, in order.
    QStringList Visible()
    {
        QStringList out;
        // A std::function, because the lambda has to call itself for sub-menus. An item that opens
        // a sub-menu is listed before its contents, and a hidden one is skipped together with
        // them.
        const std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                out << a->objectName();
                if (a->menu()) walk(a->menu());
            }
        };
        walk(Frm->PMObjects);
        return out;
    }
    // Searches by object name through the sub-menus as well, and gives null for an unknown name.
    QAction* Item(const char* name) { return Frm->PMObjects->findChild<QAction*>(QLatin1String(name)); }
    void Click(const char* name)
    {
        QAction* a = Item(name);
        ASSERT_NE(a, nullptr) << name;
        // Prepares the items for the present selection, as a right click would. The fatal checks
        // leave only this helper, not the test that called it.
        ASSERT_TRUE(Frm->PMObjectsPopup());
        a->trigger();
    }
    QStringList Statements() const
    {
        QStringList out;
        // Commands may read the dictionary before they act, so statements starting with "select"
        // or "with" are left out. What remains is in the order of execution.
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && !e.Text.startsWith(QLatin1String("select"), Qt::CaseInsensitive)
                && !e.Text.startsWith(QLatin1String("with"), Qt::CaseInsensitive))
                out << e.Text;
        return out;
    }

    UObjectsOperations::TRoutes Saved;
    QString SavedClipboard;
    // Parent of the nodes Node makes; set in SetUp once the tree exists.
    TObjNode* Folder = nullptr;
};

TEST_F(ObjectBrowserMenu, TheItemsShownFollowTheSelectionThePreferenceAndTheServer)
{
    // The full list for one plain table, in menu order. Other cases are cut from it by position: 0
    // is miNew, 2 miQueryData, 3 miOtherItem, 5 miDeleteAllRecords. An item added among the first
    // five shifts those cuts, so the cases have to be changed along with it.
    const QStringList tableItems = {"miNew", "miOpen", "miQueryData", "miOtherItem", "miLinks", "miDeleteAllRecords", "miTruncate1",
                                    "miTruncateCascade1", "miExportdata1", "miDDL1Item", "miDDLClipboard1", "miDDLFile1",
                                    "miDDLCommandWindow1", "miDDLSQLWindow1", "miDDLTempfile1", "miDBMS_metadata1Item", "DDL1", "miXML1",
                                    "miRename1", "miCreateSynonym1", "miCopyObject1", "miCopyWithData1", "miChangeToIOT1",
                                    "miCreatedbmsErrLogTable1", "miRecordCount1", "miAnalyze1", "miAnalyzeAdvanced1", "miDrop",
                                    "miDropWithPurge", "miRefresh", "miCopyTheList", "miCollapseall1"};
    TObjNode* table = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    // Both index-organised tables are ordinary table nodes that differ in their picture alone.
    // That picture has to be enough to hide miChangeToIOT1.
    TObjNode* iot = Frm->AddTreeItem(QStringLiteral("IOT1"), igTable, Folder, nullptr, osigNormal,
                                     UObjectTypes::GetObjectDefImageIndex(igIndOrgTable, osigNormal));
    TObjNode* partIot = Frm->AddTreeItem(QStringLiteral("IOT2"), igTable, Folder, nullptr, osigNormal,
                                         UObjectTypes::GetObjectDefImageIndex(igPartitionedIndOrgTable, osigNormal));
    TObjNode* table2 = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("ORDERS"));
    TObjNode* view = Node(igView, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMER_ORDERS"));
    TObjNode* proc = Node(igProcedure, QStringLiteral("SCOTT"), QStringLiteral("P"));
    TObjNode* invalidPackage = Node(igPackage, QStringLiteral("SCOTT"), QStringLiteral("PK"), osigInvalid);
    TObjNode* disabledTrigger = Node(igTrigger, QStringLiteral("SCOTT"), QStringLiteral("T1"), osigDisable);
    TObjNode* invalidTrigger = Node(igTrigger, QStringLiteral("SCOTT"), QStringLiteral("T2"), osigInvalid);
    TObjNode* constraint = Node(igConstraint, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS_PK"), osigNormal, QStringLiteral("CUSTOMERS"));
    TObjNode* job = Node(igJob, QStringLiteral("SCOTT"), QStringLiteral("J1"));
    TObjNode* index = Node(igIndex, QStringLiteral("SCOTT"), QStringLiteral("ORDERS_CUSTOMER_IX"));
    TObjNode* bin = Frm->AddTreeItem(QStringLiteral("Recycle bin"), igRecycle_Bin, Folder, nullptr, osigNormal);
    TObjNode* binTable = Node(igRecycle_Bin_Table, QStringLiteral("SCOTT"), QStringLiteral("\"BIN$1\""));
    TObjNode* link = Node(igDatabase_Link, QStringLiteral("SCOTT"), QStringLiteral("L1"));
    // Takes the list by value, so tableItems itself stays whole for the cases that follow.
    const auto without = [](QStringList items, const QStringList& gone) {
        for (const QString& g : gone) items.removeAll(g);
        return items;
    };
    const QStringList tree = {"miRefresh", "miCopyTheList", "miCollapseall1"};
    const QStringList ddl = {"miDDL1Item", "miDDLClipboard1", "miDDLFile1", "miDDLCommandWindow1", "miDDLSQLWindow1", "miDDLTempfile1",
                             "miDBMS_metadata1Item", "DDL1", "miXML1"};
    // Worked from the list above: for two tables, mid(0, 5) ends with miLinks, then comes
    // miCompare, and mid(5) goes on from miDeleteAllRecords. For a table with a view,
    // miExplainPlan is put in after miQueryData and mid(3) goes on from miOtherItem. With the
    // read-only preference, miView and miViewData join their counterparts and mid(2) supplies the
    // rest.
    const struct {
        const char* Name;
        std::vector<TObjNode*> Nodes;
        bool ReadOnly;
        // The server version to report. The cases show 19 with every table item, 11.2 without the
        // cascading truncate, and 9.2 without the drop with purge as well.
        const char* Version;
        QStringList Items;
    } cases[] = {
        {"table", {table}, false, "19.0.0.0.0", tableItems},
        {"table on 11", {table}, false, "11.2.0.4.0", without(tableItems, {"miTruncateCascade1"})},
        {"table on 9", {table}, false, "9.2.0.8.0", without(tableItems, {"miTruncateCascade1", "miDropWithPurge"})},
        {"table, read-only items", {table}, true, "19.0.0.0.0",
         QStringList{"miNew", "miView", "miOpen", "miViewData"} + tableItems.mid(2)},
        {"index-organised", {iot}, false, "19.0.0.0.0", without(tableItems, {"miChangeToIOT1"})},
        {"partitioned index-organised", {partIot}, false, "19.0.0.0.0", without(tableItems, {"miChangeToIOT1"})},
        {"two tables", {table, table2}, false, "19.0.0.0.0",
         without(tableItems, {}).mid(0, 5) + QStringList{"miCompare"} + tableItems.mid(5)},
        // A procedure's only "Other" item is "Create synonym".
        {"procedure", {proc}, false, "19.0.0.0.0",
         QStringList{"miNew", "miOpen", "miOtherItem"} + ddl + QStringList{"miCreateSynonym1", "miDrop", "miAddDebugInformation1", "miTest1"} + tree},
        {"invalid package", {invalidPackage}, false, "19.0.0.0.0",
         QStringList{"miNew", "miOpen", "miOtherItem"} + ddl
             + QStringList{"miCreateSynonym1", "miDrop", "miRecompile1", "miAddDebugInformation2Item", "miAddDebugInformationBodyonly1",
                           "miAddDebugInformationSpecificationonly1", "miAddDebugInformationSpecAndBody1"} + tree},
        {"disabled trigger", {disabledTrigger}, false, "19.0.0.0.0",
         QStringList{"miNew", "miOpen", "miDrop", "miAddDebugInformation1", "miEnable"} + tree},
        {"invalid trigger", {invalidTrigger}, false, "19.0.0.0.0",
         QStringList{"miNew", "miOpen", "miDrop", "miRecompile1", "miAddDebugInformation1", "miDisabled"} + tree},
        {"constraint", {constraint}, false, "19.0.0.0.0", QStringList{"miOpen", "miDrop", "miDisabled"} + tree},
        {"job", {job}, false, "19.0.0.0.0", QStringList{"miNew", "miOpen", "miDrop", "miDisabled"} + tree},
        {"index with a table", {index, table}, false, "19.0.0.0.0",
         QStringList{"miOpen", "miOtherItem", "miLinks", "miDDL1Item", "miDDLClipboard1", "miDDLFile1", "miDDLCommandWindow1", "miDDLSQLWindow1",
                     "miDDLTempfile1", "miDBMS_metadata1Item", "DDL1", "miXML1", "miAnalyze1", "miAnalyzeAdvanced1", "miRebuild1",
                     "miDrop"} + tree},
        {"table and view", {table, view}, false, "19.0.0.0.0",
         QStringList{"miNew", "miOpen", "miQueryData", "miExplainPlan"} + tableItems.mid(3)},
        {"recycle bin", {bin}, false, "19.0.0.0.0", QStringList{"miPurge"} + tree},
        {"recycle bin table", {binTable}, false, "19.0.0.0.0", QStringList{"miQueryData", "miRestore", "miPurge"} + tree},
        {"link", {link}, false, "19.0.0.0.0", QStringList{"miNew", "miOpen", "miDrop", "miTestDatabaseLink"} + tree},
    };
    for (const auto& c : cases) {
        Prefs().Set(Pref::CBShowReadOnlyMenuItems, c.ReadOnly);
        // The new version counts only for a new connection, so the session is closed and opened
        // again after it is set.
        Server->SetServerVersion(QLatin1String(c.Version));
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
        QItemSelectionModel* s = Frm->Tree()->selectionModel();
        s->clearSelection();
        bool first = true;
        for (TObjNode* n : c.Nodes) {
            s->select(Frm->Model->Index(n), first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
            // NoUpdate moves the current node without changing the selection just made. The first
            // node of a case is the current one, which matters for mixed selections such as an
            // index with a table.
            if (first) s->setCurrentIndex(Frm->Model->Index(n), QItemSelectionModel::NoUpdate);
            first = false;
        }
        ASSERT_TRUE(Frm->PMObjectsPopup()) << c.Name;
        // Compared as one line of text, so a failure prints both menus side by side.
        EXPECT_EQ(Visible().join(u' ').toStdString(), c.Items.join(u' ').toStdString()) << c.Name;
    }
    // No selection: no menu.
    Frm->Tree()->selectionModel()->clearSelection();
    EXPECT_FALSE(Frm->PMObjectsPopup());
}

TEST_F(ObjectBrowserMenu, DropRemovesTheNodeOrReloadsTheFoldersAndHonoursTheProtection)
{
    Run({"create table t1 (x number)", "create table t2 (x number)", "create table t3 (x number)"});
    Server->ClearLog();
    TObjNode* tables = Root("Tables");
    // Here the real folder is used, not the test folder, because its loading and its count are
    // part of what is checked.
    Expand(tables);
    // Looked up by name at every use, because a drop or a reload changes the folder's children and
    // an old pointer could be stale.
    const auto child = [this, tables](const char* name) { return Child(tables, QLatin1String(name)); };
    ASSERT_NE(child("T1"), nullptr);
    // Kept to show later that the number in the caption follows the drop.
    const QString counted = tables->Data.Caption;
    // The connection's drop protection comes first: level 1 refuses, level 2 asks.
    Select({child("T1")});
    // Level 1 ends in an error message without a question, so no answer is queued.
    FrmMain->ActiveConnectionSettings.ProtDropCmd = 1;
    QTest::keyClick(Frm->Tree(), Qt::Key_Delete);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).join(u' ').contains(QLatin1String("protection level set for Drop")));
    FrmMain->ActiveConnectionSettings.ProtDropCmd = 2;
    // Only one answer is needed: a No to the protection's question stops the command before the
    // ordinary "Drop table" question.
    Ui.Answer(vcl::mrNo);
    QTest::keyClick(Frm->Tree(), Qt::Key_Delete);
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("question")).value(0).endsWith(QLatin1String("Do you really want to execute Drop command?")));
    // Level 0 adds no question of its own, so from here on one answer per command is enough.
    FrmMain->ActiveConnectionSettings.ProtDropCmd = 0;
    EXPECT_NE(child("T1"), nullptr);
    // Covers both attempts: neither the refusal nor the No let a statement through.
    EXPECT_TRUE(Statements().isEmpty());
    Ui.Messages.clear();
    // One node by the menu: the question names it; Yes drops it and it leaves the folder.
    Select({child("T1")});
    Ui.Answer(vcl::mrYes);
    Click("miDrop");
    // The full list is compared, so a second question would fail the test as well.
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{"Drop table SCOTT.T1?"});
    EXPECT_EQ(child("T1"), nullptr);
    EXPECT_NE(tables->Data.Caption, counted);
    // Shift+Delete: with purge; No changes nothing.
    Ui.Messages.clear();
    Server->ClearLog();
    Select({child("T2")});
    Ui.Answer(vcl::mrNo);
    // The modifier alone turns the drop into one with purge, and the question says so.
    QTest::keyClick(Frm->Tree(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{"Drop table SCOTT.T2 with purge?"});
    EXPECT_NE(child("T2"), nullptr);
    EXPECT_TRUE(Statements().isEmpty());
    // Delete with two nodes: one question, both dropped, the folder reloaded.
    Ui.Messages.clear();
    Select({child("T2"), child("T3")});
    // One answer serves both nodes; the question is asked for the selection, not for each object.
    Ui.Answer(vcl::mrYes);
    QTest::keyClick(Frm->Tree(), Qt::Key_Delete);
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{"Drop selected objects?"});
    // The statements follow the order of selection, and neither carries a purge.
    EXPECT_EQ(Statements(), (QStringList{"drop TABLE SCOTT.T2", "drop TABLE SCOTT.T3"}));
    EXPECT_EQ(child("T2"), nullptr);
    EXPECT_EQ(child("T3"), nullptr);
    // The folder was read again and not just emptied: a table that was not selected is still
    // there.
    EXPECT_NE(child("CUSTOMERS"), nullptr);
}

TEST_F(ObjectBrowserMenu, StateCommandsSendTheirStatementsAndChangeTheNodesPictures)
{
    Run({"create or replace trigger trg before insert on customers for each row begin null; end;",
         "create or replace procedure good is begin null; end;",
         "create or replace procedure bad is begin null; end;"});
    // Makes the server report this error whenever BAD is compiled; GOOD compiles without one.
    Server->SetCompileErrors(QStringLiteral("SCOTT.BAD"), {QStringLiteral("1:25:PLS-00201: identifier 'X' must be declared")});
    TObjNode* trigger = Node(igTrigger, QStringLiteral("SCOTT"), QStringLiteral("TRG"));
    TObjNode* constraint = Node(igConstraint, QStringLiteral("SCOTT"), QStringLiteral("ORDERS_STATUS_CK"), osigNormal, QStringLiteral("ORDERS"));
    // Both procedures start as invalid, so a successful compile shows as a change of state, and
    // the item for recompiling belongs to the menu of invalid objects.
    TObjNode* good = Node(igProcedure, QStringLiteral("SCOTT"), QStringLiteral("GOOD"), osigInvalid);
    TObjNode* bad = Node(igProcedure, QStringLiteral("SCOTT"), QStringLiteral("BAD"), osigInvalid);
    const struct {
        const char* Name;
        std::vector<TObjNode*> Nodes;
        const char* Item;
        QStringList Ran;
        // One state for each node, in the same order as Nodes.
        std::vector<TObjectStateIg> States;
        QStringList Warnings;
        QStringList Infos;
    } cases[] = {
        {"disable trigger", {trigger}, "miDisabled", {"ALTER TRIGGER  SCOTT.TRG DISABLE"}, {osigDisable}, {}, {}},
        {"enable trigger", {trigger}, "miEnable", {"ALTER TRIGGER  SCOTT.TRG ENABLE"}, {osigNormal}, {}, {}},
        {"disable constraint", {constraint}, "miDisabled", {"ALTER TABLE SCOTT.ORDERS DISABLE CONSTRAINT ORDERS_STATUS_CK"}, {osigDisable}, {}, {}},
        {"enable constraint", {constraint}, "miEnable", {"ALTER TABLE SCOTT.ORDERS ENABLE CONSTRAINT ORDERS_STATUS_CK"}, {osigNormal}, {}, {}},
        {"recompile", {good, bad}, "miRecompile1", {"ALTER PROCEDURE GOOD COMPILE", "ALTER PROCEDURE BAD COMPILE"},
         {osigNormal, osigInvalid}, {"BAD compiled with errors."}, {}},
        {"debug information, one fails", {good, bad}, "miAddDebugInformation1",
         {"ALTER PROCEDURE GOOD COMPILE DEBUG", "ALTER PROCEDURE BAD COMPILE DEBUG"}, {osigNormal, osigInvalid},
         {"BAD compiled with errors."}, {}},
        {"debug information", {good}, "miAddDebugInformation1", {"ALTER PROCEDURE GOOD COMPILE DEBUG"}, {osigNormal}, {},
         {"Debug information added."}},
    };
    // The cases run on the same nodes and build on each other: the trigger is disabled by the
    // first and enabled again by the second, and GOOD is already valid when its debug information
    // is added.
    for (const auto& c : cases) {
        Server->ClearLog();
        Ui.Messages.clear();
        QItemSelectionModel* s = Frm->Tree()->selectionModel();
        s->clearSelection();
        for (TObjNode* n : c.Nodes) s->select(Frm->Model->Index(n), QItemSelectionModel::Select);
        s->setCurrentIndex(Frm->Model->Index(c.Nodes.front()), QItemSelectionModel::NoUpdate);
        Click(c.Item);
        // Both sides are turned to upper case, so this check covers the words, blanks and order of
        // the statements but not their case.
        EXPECT_EQ(Statements().join(u'|').toUpper().toStdString(), c.Ran.join(u'|').toUpper().toStdString()) << c.Name;
        for (size_t i = 0; i < c.Nodes.size(); ++i) {
            EXPECT_EQ(c.Nodes[i]->Data.ObjectState, c.States[i]) << c.Name << i;
            // The picture is derived from the kind and the new state, so a node whose state
            // changed without its picture fails here.
            EXPECT_EQ(c.Nodes[i]->Data.ImageIndex, UObjectTypes::GetObjectDefImageIndex(c.Nodes[i]->Data.ObjectType, c.States[i])) << c.Name;
        }
        QStringList warnings = Ui.Texts(QStringLiteral("warning"));
        // Keeps the first line only, "BAD compiled with errors.", and cuts what follows the first
        // line break. The loop variable is a reference, so the list itself is changed.
        for (QString& w : warnings) w = w.section(QStringLiteral("\r\n"), 0, 0);
        EXPECT_EQ(warnings.join(u'|').toStdString(), c.Warnings.join(u'|').toStdString()) << c.Name;
        // The information message appears only when every selected object compiled: GOOD alone
        // gives "Debug information added.", GOOD with BAD gives just the warning.
        EXPECT_EQ(Ui.Texts(QStringLiteral("information")), c.Infos) << c.Name;
    }
    // The trigger's statement keeps its two blanks.
    Server->ClearLog();
    Select({trigger});
    Click("miDisabled");
    // Compared exactly this time, including the case.
    EXPECT_EQ(Statements(), QStringList{"ALTER TRIGGER  SCOTT.TRG DISABLE"});
}

TEST_F(ObjectBrowserMenu, PurgeRestoreTruncateAnalyzeAndRebuildSendTheirStatements)
{
    // The customer goes in first because the order refers to it. The order row is there so that
    // the count of 0 at the end means something.
    Run({"insert into customers (customer_id, name) values (1, 'A')",
         "insert into orders (order_id, customer_id, order_date) values (1, 1, sysdate)", "commit"});
    Server->ClearLog();
    TObjNode* orders = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("ORDERS"));
    TObjNode* bin = Frm->AddTreeItem(QStringLiteral("Recycle bin"), igRecycle_Bin, Folder, nullptr, osigNormal);
    TObjNode* customers = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    TObjNode* index = Node(igIndex, QStringLiteral("SCOTT"), QStringLiteral("ORDERS_CUSTOMER_IX"));
    // Purge of the bin: the user's, else the DBA's.
    Select({bin});
    // The answers are used in the order they are queued: No to the user's bin leads to the second
    // question, and Yes to that one purges the DBA's.
    Ui.Answer(vcl::mrNo);
    Ui.Answer(vcl::mrYes);
    Click("miPurge");
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), (QStringList{"Purge recycle bin connected user?", "Purge recycle bin DBA?"}));
    EXPECT_EQ(Statements(), QStringList{"purge dba_recyclebin"});
    // A bin table the server no longer holds: its refusal is shown with the statement.
    TObjNode* binTable = Node(igRecycle_Bin_Table, QStringLiteral("SCOTT"), QStringLiteral("\"BIN$ab==$0\""), osigNormal, QString(), QStringLiteral("OLD"));
    // The log still holds the purge of the bin, which would otherwise count here.
    Server->ClearLog();
    Ui.Messages.clear();
    Select({binTable});
    Ui.Answer(vcl::mrYes);
    Click("miPurge");
    // The question shows the node's caption, while the statement is built from the owner and the
    // quoted name.
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{"Purge table " + binTable->Data.Caption + " ?"});
    EXPECT_EQ(Statements(), QStringList{"purge table SCOTT.\"BIN$ab==$0\""});
    // Fatal, because the next line reads the first message.
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].contains(QLatin1String("ORA-38307")));
    // Restore: the offered name unchanged, then a new one; an empty one is refused.
    const struct {
        const char* Typed;
        // A null pointer here or in Error stands for nothing sent or nothing shown, which is
        // checked just as strictly as a text.
        const char* Statement;   // nullptr: none
        const char* Error;
    } restores[] = {
        {"OLD", "flashback table SCOTT.\"BIN$ab==$0\" to before drop", nullptr},
        {"new_name", "flashback table SCOTT.\"BIN$ab==$0\" to before drop rename to NEW_NAME", nullptr},
        {"  ", nullptr, "Name must be specified"},
    };
    // The test server holds no such table in its bin, so it is told to accept the statement. What
    // counts in these cases is its text.
    Server->OnMatch(QStringLiteral("^flashback table"), dac::standin::TStandinAnswer::Done());
    for (const auto& r : restores) {
        // A new node for each case, so that a restore which removes its node doesn't spoil the
        // next.
        TObjNode* n = Node(igRecycle_Bin_Table, QStringLiteral("SCOTT"), QStringLiteral("\"BIN$ab==$0\""), osigNormal, QString(), QStringLiteral("OLD"));
        Server->ClearLog();
        Ui.Messages.clear();
        Select({n});
        // Typing back the offered "OLD" sends no rename part, "new_name" is sent as NEW_NAME, and
        // two blanks count as an empty name, so nothing is sent.
        Ui.AnswerInput(QLatin1String(r.Typed));
        Click("miRestore");
        // The name offered to the user is the original one, kept in the node's extra text, not the
        // BIN$ name.
        EXPECT_EQ(Ui.InputValues.last(), QStringLiteral("OLD"));
        EXPECT_EQ(Statements(), r.Statement ? QStringList{QLatin1String(r.Statement)} : QStringList()) << r.Typed;
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), r.Error ? QStringList{QLatin1String(r.Error)} : QStringList());
    }
    // Truncate, Analyze and Rebuild.
    const struct {
        std::vector<TObjNode*> Nodes;
        const char* Item;
        // 0 means that the command asks nothing.
        int Answer;
        QStringList Ran;
        QStringList Infos;
    } commands[] = {
        {{orders}, "miTruncate1", vcl::mrYes, {"truncate table SCOTT.ORDERS"}, {}},
        {{customers}, "miAnalyze1", 0, {"analyze table SCOTT.CUSTOMERS compute statistics"}, {"Table analyzed"}},
        {{customers, index}, "miAnalyze1", 0,
         {"analyze table SCOTT.CUSTOMERS compute statistics", "analyze index SCOTT.ORDERS_CUSTOMER_IX compute statistics"},
         {"Objects analyzed"}},
        {{index, customers}, "miRebuild1", 0, {"alter index SCOTT.ORDERS_CUSTOMER_IX rebuild"}, {"Index rebuilded"}},
    };
    for (const auto& c : commands) {
        Server->ClearLog();
        Ui.Messages.clear();
        QItemSelectionModel* s = Frm->Tree()->selectionModel();
        s->clearSelection();
        // The order of Nodes is the order of the statements: the table is analyzed first, then the
        // index.
        for (TObjNode* n : c.Nodes) s->select(Frm->Model->Index(n), QItemSelectionModel::Select);
        s->setCurrentIndex(Frm->Model->Index(c.Nodes.front()), QItemSelectionModel::NoUpdate);
        // An answer is queued only where a question is due, since one left over would fail
        // TearDown.
        if (c.Answer) Ui.Answer(c.Answer);
        Click(c.Item);
        // For the rebuild the selection also holds a table, which gets no statement: only the
        // index is rebuilt. One object is reported by its kind, as in "Table analyzed", several as
        // "Objects analyzed".
        EXPECT_EQ(Statements(), c.Ran) << c.Item;
        EXPECT_EQ(Ui.Texts(QStringLiteral("information")), c.Infos) << c.Item;
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << c.Item;
    }
    // The logged text alone would not show that the truncate took effect; the row inserted at the
    // start is gone.
    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select count(*) from orders"), {}, {}), QStringLiteral("0"));
}

TEST_F(ObjectBrowserMenu, TheDdlGoesToItsTarget)
{
    QStringList asked, windows;
    // Replaces the DDL extraction with a fixed text, so the test is about the targets only. The
    // "ü" is there for the files: it takes two bytes in UTF-8, so another encoding would be
    // noticed.
    Routes().GetDDLForObj = [&asked](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&) {
        asked << owner + u'.' + name;
        return QStringLiteral("create %1 %2.%3 (ü)").arg(UObjectTypes::GetObjectTypeAsTextLower(kind), owner, name);
    };
    Routes().NewSQLWindowWithText = [&windows](const QString& text, const QString&) { windows << text; };
    TObjNode* a = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    TObjNode* b = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("ORDERS"));
    // Each object's text is followed by a line break, the last one's too, in the order of
    // selection.
    const QString both = QStringLiteral("create table SCOTT.CUSTOMERS (ü)\r\ncreate table SCOTT.ORDERS (ü)\r\n");
    Select({a, b});
    Click("miDDLClipboard1");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), both);
    Click("miDDLSQLWindow1");
    EXPECT_EQ(windows, QStringList{both});
    // A file: no name proposed for two nodes; an existing file asks first; UTF-8 bytes.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.sql"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // The file name is asked for first, then the replacement, and both replies have to be waiting.
    Ui.AnswerFile(file);
    Ui.Answer(vcl::mrNo);
    Click("miDDLFile1");
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{"The file " + file + " already exists.\r\nReplace the existing file?"});
    // After a No the old bytes are untouched, so the file isn't opened for writing before the
    // question is answered.
    EXPECT_EQ(testsupport::ReadBytes(file), QByteArray("old"));
    Ui.AnswerFile(file);
    Ui.Answer(vcl::mrYes);
    Click("miDDLFile1");
    // Compared byte by byte: the old content is replaced, not added to, and no byte order mark
    // stands in front.
    EXPECT_EQ(testsupport::ReadBytes(file), both.toUtf8());
    // The module with the dialogs may not have been created. If it has been, its save dialog holds
    // the chosen name.
    EXPECT_TRUE(DM_Dlg == nullptr || DM_Dlg->SaveDialog1->FileName == file);
    // One node: its name is proposed.
    Select({a});
    Ui.CancelFile();
    Click("miDDLFile1");
    // The temporary file is opened by the system.
    Ui.OpenedUrls.clear();
    Click("miDDLTempfile1");
    // Fatal, because the path is taken from the first entry.
    ASSERT_EQ(Ui.OpenedUrls.size(), 1);
    const QString temp = Ui.OpenedUrls[0].toLocalFile();
    EXPECT_TRUE(temp.startsWith(QDir::tempPath()));
    EXPECT_EQ(testsupport::ReadBytes(temp), QStringLiteral("create table SCOTT.CUSTOMERS (ü)\r\n").toUtf8());
    // The command leaves the file for the program that opens it, so the test removes it.
    QFile::remove(temp);
    // Without a connection: nothing but the message.
    DM->OraSessionMain->Disconnect();
    Ui.Messages.clear();
    // Emptied so that the last check shows the DDL was not even asked for without a connection.
    asked.clear();
    Click("miDDLClipboard1");
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{"You haven't connected to database"});
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ObjectBrowserMenu, CopyTheListAndRenameKeepTheNodeInPlace)
{
    TObjNode* a = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    TObjNode* col = Frm->AddTreeItem(QStringLiteral("NAME VARCHAR2(100)"), igColumn, a, nullptr, osigNormal);
    // The caption also holds the column's type, so the two fields differ and the copied text shows
    // which of them is used.
    col->Data.ObjectName = QStringLiteral("NAME");
    Select({a, col});
    Click("miCopyTheList");
    // The list takes object names, "NAME" and not "NAME VARCHAR2(100)". A comma and a line break
    // stand between two names, nothing after the last.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("CUSTOMERS,\r\nNAME"));
    // Rename through the dialog: the node takes the new name where it stands.
    Select({a});
    // Set before the click, because the dialog is shown from inside the command. The callback
    // fills it in and presses OK, which lets the command go on.
    Ui.OnDialog([](QDialog* d) {
        auto* e = d->findChild<QLineEdit*>(QStringLiteral("EName"));
        e->setText(QStringLiteral("CLIENTS"));
        d->findChild<QPushButton*>(QStringLiteral("bOK"))->click();
    });
    Click("miRename1");
    // The same pointer is read after the command, so the node was renamed and not replaced by a
    // new one.
    EXPECT_EQ(a->Data.ObjectName, QStringLiteral("CLIENTS"));
    EXPECT_EQ(a->Data.Caption, QStringLiteral("CLIENTS"));
    EXPECT_EQ(Statements().value(0), QStringLiteral("alter table SCOTT.CUSTOMERS rename to CLIENTS"));
}

TEST_F(ObjectBrowserMenu, ObjectsDroppedOnAnEditorBecomeTheTextOfTheChosenItem)
{
    // Each object brings out one case: lines has a key of two columns, nokey has none, "Low" and
    // "id" need quotes, and nums returns a collection.
    Run({"create table lines (order_id number, line_no number, qty number, constraint lines_pk primary key (order_id, line_no))",
         "create table nokey (x number)", "create sequence seq1", "create table \"Low\" (\"id\" number, name varchar2(10))",
         "create or replace type num_tab as table of number",
         "create or replace function nums(p_from number, p_to number) return num_tab is begin return num_tab(p_from, p_to); end;"});
    TObjNode* customers = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    TObjNode* lines = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("LINES"));
    TObjNode* nokey = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("NOKEY"));
    TObjNode* seq = Node(igSequence, QStringLiteral("SCOTT"), QStringLiteral("SEQ1"));
    TObjNode* low = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("Low"));
    // The extra text marks the function as one to be queried as a table. This is what leads to the
    // form "from table(...)", with a named parameter for each argument.
    TObjNode* nums = Node(igFunction, QStringLiteral("SCOTT"), QStringLiteral("NUMS"), osigNormal, QString(), QStringLiteral("PIPLINED=YES"));
    // The key decides the where clause: lines compares order_id and line_no joined by "and", while
    // nokey leaves it empty for the user to fill in. Names that need quotes keep them in the
    // statement but lose them in variables, so "id" is read into v_id.
    const struct {
        const char* Name;
        TObjNode* Node;
        const char* Item;
        // The line decides the layout. An empty one takes the statement as it is; "x := 1;" stays
        // and the statement starts on the next line; four blanks are put before every line of the
        // statement, and a line break ends it.
        const char* Line;   // the caret's line before the drop
        const char* Text;   // the editor's text after it (line breaks as \n)
    } cases[] = {
        {"select", customers, "ObjDDSelect1", "", "select customer_id, name, city, created\nfrom customers;"},
        {"select into", customers, "ObjDDSelectInto1", "", "select customer_id, name, city, created\ninto v_customer_id, v_name, v_city, v_created\nfrom customers;"},
        {"loop", customers, "ObjDDSelectLoop1", "", "for c in (select customer_id, name, city, created from customers)\nloop\n\nend loop;"},
        {"insert", customers, "ObjDDInsert1", "", "insert into customers (customer_id, name, city, created)\nvalues (v_customer_id, v_name, v_city, v_created);"},
        {"insert logging errors", nokey, "InsertLogError1", "", "insert into nokey (x)\nvalues (v_x)\nlog errors reject limit unlimited;"},
        {"update, composite key", lines, "ObjDDUpdate1", "",
         "update lines\nset\n  order_id = v_order_id,\n  line_no = v_line_no,\n  qty = v_qty\nwhere\n  order_id = v_order_id\n  and line_no = v_line_no;"},
        {"update logging errors", customers, "UpdateLogError1", "",
         "update customers\nset\n  customer_id = v_customer_id,\n  name = v_name,\n  city = v_city,\n  created = v_created\nwhere\n  customer_id = v_customer_id\nlog errors reject limit unlimited;"},
        {"delete without a key", nokey, "ObjDDDelete1", "", "delete from nokey\nwhere \n;"},
        {"nextval", seq, "ObjDDSelectNextval1", "", "select seq1.nextval\ninto v_seq1\nfrom dual;"},
        {"currval after text", seq, "ObjDDSelectCurrval1", "x := 1;", "x := 1;\nselect seq1.currval\ninto v_seq1\nfrom dual;"},
        {"four blanks", seq, "ObjDDSelectNextval1", "    ", "    select seq1.nextval\n    into v_seq1\n    from dual;\n"},
        {"a lower-case column", low, "ObjDDSelectInto1", "", "select \"id\", name\ninto v_id, v_name\nfrom \"Low\";"},
        {"pipelined function", nums, "ObjDDSelect1", "", "select *\nfrom table(nums(p_from => :p_from,\n                p_to => :p_to));"},
        {"name", low, "ObjDDName1", "", "\"Low\""},
    };
    for (const auto& c : cases) {
        // A new editor for each case, so no text is left over from the one before.
        editor::TSyntaxMemo editor;
        editor.SetText(QLatin1String(c.Line));
        // The caret goes to the end of the line. The length in bytes can serve as the column
        // because these lines are plain ASCII.
        editor.SetCaretPos({int(strlen(c.Line)), 0});
        Select({c.Node});
        Frm->PopupDropMenu(&editor, QPoint(10, 10));
        // The menu is opened only to be prepared for the selection and this editor. It is closed
        // again and the item triggered directly, without a user's choice.
        Frm->PM_DDsynMemo->hide();
        QAction* a = Frm->PM_DDsynMemo->findChild<QAction*>(QLatin1String(c.Item));
        ASSERT_NE(a, nullptr) << c.Item;
        EXPECT_TRUE(a->isVisible()) << c.Name;
        a->trigger();
        // Line breaks are brought to one form first, so the expected texts can be written with \n.
        EXPECT_EQ(editor.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), QLatin1String(c.Text)) << c.Name;
    }
    // None of the cases showed a message, not even those for objects without a key.
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(ObjectBrowserMenu, TheDropMenuShowsWhatTheSelectionAllowsAndReadsTwoQueriesForManyTables)
{
    TObjNode* customers = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    TObjNode* orders = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("ORDERS"));
    TObjNode* view = Node(igView, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMER_ORDERS"));
    TObjNode* proc = Node(igProcedure, QStringLiteral("SCOTT"), QStringLiteral("P"));
    // Lists the top level only, without separators, in menu order.
    const auto shown = [this] {
        QStringList out;
        for (QAction* a : Frm->PM_DDsynMemo->actions())
            if (!a->isSeparator() && a->isVisible()) out << a->objectName();
        return out;
    };
    editor::TSyntaxMemo editor;
    Select({proc});
    Frm->PopupDropMenu(&editor, QPoint(10, 10));
    Frm->PM_DDsynMemo->hide();
    // A procedure offers no query or change, so only its name and its DDL remain.
    EXPECT_EQ(shown(), (QStringList{"ObjDDName1", "ObjDDDDL"}));
    Select({view, customers});
    Frm->PopupDropMenu(&editor, QPoint(10, 10));
    Frm->PM_DDsynMemo->hide();
    // A view next to a table doesn't take away the items for changing data.
    EXPECT_EQ(shown(), (QStringList{"ObjDDName1", "ObjDDSelect1", "ObjDDInsert1", "ObjDDUpdate1", "ObjDDDelete1", "InsertLogError1",
                                    "UpdateLogError1", "ObjDDSelectInto1", "ObjDDSelectLoop1", "ObjDDDDL"}));
    // Two tables, one update each from two queries in all.
    Select({customers, orders});
    Server->ClearLog();
    // The menu isn't opened again. The item works on the selection at the moment of the click and
    // writes to the editor given last.
    Frm->PM_DDsynMemo->findChild<QAction*>(QStringLiteral("ObjDDUpdate1"))->trigger();
    // Counts every executed statement, queries included, unlike Statements(). Reading each table
    // by itself with two queries would give 4.
    int queries = 0;
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("execute")) ++queries;
    EXPECT_EQ(queries, 2);
    EXPECT_TRUE(editor.Text().contains(QLatin1String("update customers")));
    EXPECT_TRUE(editor.Text().contains(QLatin1String("update orders")));
    // The where clause of the second statement: each table must get its own key, though both were
    // read together.
    EXPECT_TRUE(editor.Text().contains(QLatin1String("  order_id = v_order_id;")));
    // Without a connection statements say so; Name still works.
    DM->OraSessionMain->Disconnect();
    Ui.Messages.clear();
    // Emptied, so the text at the end comes from the Name item alone.
    editor.SetText(QString());
    Frm->PM_DDsynMemo->findChild<QAction*>(QStringLiteral("ObjDDSelect1"))->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{"You haven't connected to database"});
    Frm->PM_DDsynMemo->findChild<QAction*>(QStringLiteral("ObjDDName1"))->trigger();
    // The names come from the nodes, so no connection is needed. They are joined by a comma and a
    // line break.
    EXPECT_EQ(editor.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), QStringLiteral("CUSTOMERS,\nORDERS"));
}

TEST_F(ObjectBrowserMenu, TheLinkTestReportsEachSelectedLinkInTheTextEditor)
{
    // The stand-in names no server by a link: each test fails with the server's message.
    TObjNode* a = Node(igDatabase_Link, QStringLiteral("SCOTT"), QStringLiteral("L1"));
    TObjNode* b = Node(igDatabase_Link, QStringLiteral("SCOTT"), QStringLiteral("L2"));
    // Stands between the two links in the selection and must be passed over without a report.
    TObjNode* table = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    QString shown;
    // The report is shown in a dialog that holds up the command, so the callback copies the text
    // and closes it.
    Ui.OnDialog([&shown](QDialog* d) {
        shown = d->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        d->reject();
    });
    QItemSelectionModel* s = Frm->Tree()->selectionModel();
    s->clearSelection();
    for (TObjNode* n : {a, table, b}) s->select(Frm->Model->Index(n), QItemSelectionModel::Select);
    s->setCurrentIndex(Frm->Model->Index(a), QItemSelectionModel::NoUpdate);
    Click("miTestDatabaseLink");
    // A row of 30 "#" separates the reports but doesn't follow the last, so two links give exactly
    // two parts.
    const QStringList reports = shown.split(QString(30, u'#'));
    ASSERT_EQ(reports.size(), 2) << shown.toStdString();
    EXPECT_TRUE(reports[0].startsWith(QLatin1String("DBLink name : L1"))) << reports[0].toStdString();
    // Trimmed, because the second part starts with the line break that follows the separator.
    EXPECT_TRUE(reports[1].trimmed().startsWith(QLatin1String("DBLink name : L2"))) << reports[1].toStdString();
    for (const QString& r : reports) EXPECT_TRUE(r.contains(QLatin1String("Connection  : Failed"))) << r.toStdString();
    // The savepoint is taken and rolled back around each test.
    EXPECT_EQ(Statements().filter(QStringLiteral("savepoint")).size(), 4);
}

TEST_F(ObjectBrowserMenu, ItemsOfOtherWindowsCallTheirRoutesWithTheFirstNodeOrShowDisabled)
{
    QStringList calls;
    // Each replaced route writes one line to calls, so the joined list shows which routes ran,
    // with what arguments and in what order.
    Routes().ExportTableData = [&calls](const QString& owner, const QString& table) { calls << "export " + owner + u'.' + table; };
    Routes().CreateNewSynonymForObject = [&calls](const QString& owner, const QString& name) { calls << "synonym " + owner + u'.' + name; };
    Routes().ShowFrmRecordCount = [&calls](TObjectTypeIg, const QString& owner, const QString& name) { calls << "count " + owner + u'.' + name; };
    Routes().ShowFrmAnalyzeAdvanced = [&calls](const QString& type, const QString& owner, const QString& name) {
        calls << "analyze " + type + u' ' + owner + u'.' + name;
    };
    Routes().CopyObject = [&calls](TObjectTypeIg, const QString& owner, const QString& name, bool data) {
        calls << QStringLiteral("copy %1.%2 %3").arg(owner, name).arg(data);
        return false;
    };
    Routes().DeleteAllRecordsCmd = [&calls](const QString& type, const QString& owner, const QString& name, bool commit,
                                            dac::TOraSession* session) {
        // The two numbers at the end are the commit flag and whether the main session was passed.
        // "1 1" means that the delete commits by itself and runs on the browser's main connection.
        calls << QStringLiteral("delete %1 %2.%3 %4 %5").arg(type, owner, name).arg(commit).arg(session == DM->OraSessionMain);
        return true;
    };
    Routes().GlobTestButton = [&calls](TObjectTypeIg, const QString& owner, const QString& name, const QString&) {
        calls << "test " + owner + u'.' + name;
    };
    // Emptied on purpose: an item whose route is not set stays in the menu but is disabled.
    Routes().ShowLinksObjectsFor = {};
    // A name in mixed case shows which routes get it ready for a statement, with quotes, and which
    // get it as stored.
    TObjNode* mixed = Node(igTable, QStringLiteral("SCOTT"), QStringLiteral("Mixed"));
    TObjNode* proc = Node(igProcedure, QStringLiteral("SCOTT"), QStringLiteral("P"));
    Select({mixed});
    ASSERT_TRUE(Frm->PMObjectsPopup());
    EXPECT_FALSE(Item("miLinks")->isEnabled());
    // The DDL extraction's utilities are the program's own, always there (a table has no
    // "Explain plan": that item shows for views).
    for (const char* name : {"miChangeToIOT1", "miCreatedbmsErrLogTable1", "DDL1", "miXML1"})
        EXPECT_TRUE(Item(name)->isEnabled()) << name;
    // The order of this list is the order expected in calls below.
    for (const char* name : {"miExportdata1", "miCreateSynonym1", "miRecordCount1", "miAnalyzeAdvanced1", "miCopyObject1", "miCopyWithData1",
                             "miDeleteAllRecords"})
        Click(name);
    Select({proc});
    Click("miTest1");
    // The export route alone gets the bare name Mixed; the others get it in quotes. P is in upper
    // case and needs none.
    EXPECT_EQ(calls.join(u'|').toStdString(),
              QStringList({"export SCOTT.Mixed", "synonym SCOTT.\"Mixed\"", "count SCOTT.\"Mixed\"", "analyze TABLE SCOTT.\"Mixed\"",
                           "copy SCOTT.\"Mixed\" 0", "copy SCOTT.\"Mixed\" 1", "delete TABLE SCOTT.\"Mixed\" 1 1", "test SCOTT.P"})
                  .join(u'|')
                  .toStdString());
}

} // namespace
