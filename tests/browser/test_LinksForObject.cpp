// The links window: the keys referencing a table and its own keys, index coverage of one- and
// two-column keys, "Extended" as a tree over a chain and a self-referencing table, record
// counts (all, selected, not indexed; a second one refused), enable and disable in both grids,
// and a table without links.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "browser/ObjectBrowserFixture.h"
#include "browser/UFrmLinksForObject.h"
#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "shell/UNotBuiltCommands.h"
#include "support/Waiting.h"

namespace {

// Drives the links window against a small schema, created anew for each test, in which two tables
// hold foreign keys to a third. Open shows a window and waits for its first load, Rows flattens a
// grid into joined text, and whole lists are compared, so row order counts as much as content. The
// window loads, counts and deletes in the background, so a test waits with Idle before it reads
// the result. Messages and answers go through the fixture's Ui, where an answer has to be queued
// before the command that asks for it.
QString Q(const char* s) { return QString::fromUtf8(s); }

class LinksForObject : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        ConnectMain();
        // The two keys into customers differ on purpose. Only orders.cust_id has an index, so one
        // link reads "yes" and the other "no"; orders holds 3 rows and invoices none, so a count
        // of 0 can be told from a count not yet made. The commit lets sessions other than this one
        // see the rows.
        Run({"create table customers (id number primary key, name varchar2(30))",
             "create table orders (id number primary key, cust_id number, "
             "constraint orders_customers_fk foreign key (cust_id) references customers (id))",
             "create index orders_cust_ix on orders (cust_id)",
             "create table invoices (id number primary key, cust_id number, "
             "constraint invoices_customers_fk foreign key (cust_id) references customers (id))",
             "insert into customers values (1, 'A')", "insert into customers values (2, 'B')",
             "insert into orders values (1, 1)", "insert into orders values (2, 1)", "insert into orders values (3, 2)",
             "commit"});
    }
    void TearDown() override
    {
        for (TFrmLinksForObject* w : Windows()) {
            // A window is not deleted while its background work runs. If it is still busy after 10
            // seconds, the assertion leaves TearDown at this point.
            ASSERT_TRUE(testsupport::WaitUntil([w] { return !w->Busy(); }, 10000));
            delete w;
        }
        // An answer still queued here means that a question the test expected was never asked.
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        TObjectBrowserFixture::TearDown();
    }
    // Finds the windows by type among all widgets of the application, so hidden ones count too. Qt
    // gives that list in no promised order, which is why callers test membership or size.
    static QList<TFrmLinksForObject*> Windows()
    {
        QList<TFrmLinksForObject*> out;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* l = qobject_cast<TFrmLinksForObject*>(w)) out << l;
        return out;
    }
    // Opened as the editors and the browser open it, and loaded.
    TFrmLinksForObject* Open(const char* ownerDotName)
    {
        // The new window is recognised as the one missing from this snapshot, so a test may
        // already have others open. If none appears, null is returned and the caller has to assert
        // on it.
        const QList<TFrmLinksForObject*> before = Windows();
        UObjectsOperations::ShowLinksObjectsFor(Q(ownerDotName));
        TFrmLinksForObject* w = nullptr;
        for (TFrmLinksForObject* l : Windows())
            if (!before.contains(l)) w = l;
        // A fatal assertion can't be used in a function that returns a value, so this one only
        // records the failure.
        EXPECT_NE(w, nullptr);
        if (w) { EXPECT_TRUE(Idle(w)); }
        return w;
    }
    // Returns false after 10 seconds of work. It is called straight after a command, so it proves
    // the work done only if Busy() is already true when that command returns.
    static bool Idle(TFrmLinksForObject* w) { return testsupport::WaitUntil([w] { return !w->Busy(); }, 10000); }
    // What the grid shows of each row: table|constraint|columns|indexed|enabled|count.
    static QStringList Rows(db::TMemTableEh* t)
    {
        QStringList out;
        for (t->First(); !t->Eof(); t->Next()) {
            QStringList r;
            // DisplayText gives what the user sees, such as "Query..." in place of a number. A
            // link not counted yet ends in an empty part:
            // "scott.orders|orders_customers_fk|CUST_ID|yes|ENABLED|".
            for (const char* f : {"FullTableName", "Const_name_lower", "Columns", "Indexed", "Status", "RecCount"})
                r << t->FieldByName(Q(f))->DisplayText();
            out << r.join(u'|');
        }
        // Reading has moved the dataset's cursor, and the row that was current is not restored. A
        // command on the current row therefore needs a Locate after any call of Rows.
        t->First();
        return out;
    }
    QString Status(const char* constraint)
    {
        // Asks the data dictionary, not the grid, so a test sees whether the statement took effect
        // on the server. The name must be in upper case, as the dictionary stores unquoted names.
        return UDM::SelectSQLCommandDM(Q("select status from sys.all_constraints where owner = 'SCOTT' and constraint_name = :c"),
                                       {Q("c")}, {Q(constraint)});
    }
};

} // namespace

TEST_F(LinksForObject, LinksToAndFromTheTableWithTheirColumnsAndIndexes)
{
    TFrmLinksForObject* w = Open("scott.customers");
    ASSERT_NE(w, nullptr);
    // The name was passed in lower case; the boxes hold it as the dictionary spells it.
    EXPECT_EQ(w->CBOwner->currentText(), Q("SCOTT"));
    EXPECT_EQ(w->CBObjectName->currentText(), Q("CUSTOMERS"));
    EXPECT_TRUE(w->windowTitle().contains(Q("customers"), Qt::CaseInsensitive)) << w->windowTitle().toStdString();
    EXPECT_EQ(w->PaneLinksToObjectHead->text(), Q("  Links to table - 2"));
    EXPECT_EQ(w->PanelLinksFromObjectHead->text(), Q("  Links from table - 0"));
    EXPECT_EQ(Rows(w->MT_RefToObj), (QStringList{Q("scott.invoices|invoices_customers_fk|CUST_ID|no|ENABLED|"),
                                                 Q("scott.orders|orders_customers_fk|CUST_ID|yes|ENABLED|")}));
    EXPECT_TRUE(w->MT_RefFromObj->IsEmpty());

    // The other way round, from the referencing table, through the owner and table boxes.
    w->CBObjectName->setEditText(Q("orders"));
    // The key goes to the window itself and reloads from the box's text. "orders" in lower case
    // must still find ORDERS.
    QTest::keyClick(w, Qt::Key_F5);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(w->PaneLinksToObjectHead->text(), Q("  Links to table - 0"));
    EXPECT_EQ(w->PanelLinksFromObjectHead->text(), Q("  Links from table - 1"));
    // In the lower grid the table is the referenced one, while the constraint belongs to the
    // window's own table. Columns and index coverage stay blank there.
    EXPECT_EQ(Rows(w->MT_RefFromObj), QStringList{Q("scott.customers|orders_customers_fk|||ENABLED|")});
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty()) << Ui.Texts(Q("errorwindow")).join(u'\n').toStdString();
}

TEST_F(LinksForObject, TwoColumnKeyCoveredInAnyOrderOrNotAtAll)
{
    // An index covers a key when its leading columns are the key's columns in some order. For the
    // key (a, b), the index (b, a, x) starts with b and a, so it covers; (a, x, b) starts with a
    // and x, so it does not, although it contains both.
    Run({"create table parts (a number, b number, constraint parts_pk primary key (a, b))",
         "create table covered (x number, a number, b number, "
         "constraint covered_fk foreign key (a, b) references parts (a, b))",
         "create index covered_ix on covered (b, a, x)",
         "create table uncovered (x number, a number, b number, "
         "constraint uncovered_fk foreign key (a, b) references parts (a, b))",
         // Only one of the key's columns leads this index: not a cover.
         "create index uncovered_ix on uncovered (a, x, b)"});
    TFrmLinksForObject* w = Open("parts");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Rows(w->MT_RefToObj), (QStringList{Q("scott.covered|covered_fk|A, B|yes|ENABLED|"),
                                                 Q("scott.uncovered|uncovered_fk|A, B|no|ENABLED|")}));
}

TEST_F(LinksForObject, ExtendedShowsEveryLevelAsATree)
{
    // The chain is c to b to a, so c reaches a only through b. Table s stands apart, with a key to
    // itself.
    Run({"create table a (id number primary key)",
         "create table b (id number primary key, a_id number, constraint b_a_fk foreign key (a_id) references a (id))",
         "create table c (id number primary key, b_id number, constraint c_b_fk foreign key (b_id) references b (id))",
         "create table s (id number primary key, parent number, constraint s_s_fk foreign key (parent) references s (id))"});
    TFrmLinksForObject* w = Open("scott.a");
    ASSERT_NE(w, nullptr);
    // Without "Extended" only the direct link shows; c is missing.
    EXPECT_EQ(Rows(w->MT_RefToObj), QStringList{Q("scott.b|b_a_fk|A_ID|no|ENABLED|")});
    w->cbLinksToTableExtended->setChecked(true);
    w->sbRefresh->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_TRUE(w->MT_RefToObj->TreeList().Active());
    // Fatal, because the levels below are read by row number and need both rows.
    ASSERT_EQ(Rows(w->MT_RefToObj), (QStringList{Q("scott.b|b_a_fk|A_ID|no|ENABLED|"), Q("scott.c|c_b_fk|B_ID|no|ENABLED|")}));
    // Levels count from 1: b references a directly, c one step further away.
    EXPECT_EQ(w->MT_RefToObj->TreeList().Level(0), 1);
    EXPECT_EQ(w->MT_RefToObj->TreeList().Level(1), 2);
    EXPECT_EQ(w->PaneLinksToObjectHead->text(), Q("  Links to table - 2"));

    // A table referencing itself ends its own walk.
    w->CBObjectName->setEditText(Q("S"));
    w->sbRefresh->click();
    // "Extended" is still checked here. A walk that followed s to itself for ever would keep the
    // window busy until this wait failed.
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Rows(w->MT_RefToObj), QStringList{Q("scott.s|s_s_fk|PARENT|no|ENABLED|")});
    EXPECT_EQ(Rows(w->MT_RefFromObj), QStringList{Q("scott.s|s_s_fk|||ENABLED|")});
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty()) << Ui.Texts(Q("errorwindow")).join(u'\n').toStdString();
}

TEST_F(LinksForObject, RecordCountsAllSelectedAndNotIndexedOneAtATime)
{
    TFrmLinksForObject* w = Open("scott.customers");
    ASSERT_NE(w, nullptr);
    // The count holds the server: the rows say "Query..." and a second count is refused.
    auto latch = Server->BlockNextCall(Q("(?i)count\\(\\*\\)"));
    QTest::mouseClick(w->tbRecordCountLinksToTable, Qt::LeftButton);
    // From here the count is known to be inside the server, so the placeholder text and the
    // refusal don't depend on timing. The latch had to be set before the click that starts the
    // count.
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_EQ(Rows(w->MT_RefToObj), (QStringList{Q("scott.invoices|invoices_customers_fk|CUST_ID|no|ENABLED|Query..."),
                                                 Q("scott.orders|orders_customers_fk|CUST_ID|yes|ENABLED|Query...")}));
    w->CalcAllRecordsInTablesForDataSet(w->MT_RefToObj, rcstAll);
    EXPECT_EQ(Ui.Texts(Q("errorwindow")), QStringList{Q("The window have backgrounded query already, please wait.")});
    // Must come before the wait: the window can't become idle while its query is held.
    latch->Release();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Rows(w->MT_RefToObj), (QStringList{Q("scott.invoices|invoices_customers_fk|CUST_ID|no|ENABLED|0"),
                                                 Q("scott.orders|orders_customers_fk|CUST_ID|yes|ENABLED|3")}));

    // The links without an index only, from the upper drop-down.
    w->sbRefresh->click();
    ASSERT_TRUE(Idle(w));
    // The menu item is triggered without opening its drop-down button, so the number of the bar it
    // acts for is set by hand. It still holds for the next command.
    w->nActBar = 1;
    w->NoIndexedLinks1->trigger();
    ASSERT_TRUE(Idle(w));
    // The reload has cleared the earlier counts: orders is blank again, and only the link without
    // an index gets a number.
    EXPECT_EQ(Rows(w->MT_RefToObj), (QStringList{Q("scott.invoices|invoices_customers_fk|CUST_ID|no|ENABLED|0"),
                                                 Q("scott.orders|orders_customers_fk|CUST_ID|yes|ENABLED|")}));
    // The current row when none is selected.
    w->MT_RefToObj->Locate(Q("Table_name"), Q("ORDERS"));
    w->SelectedTables1->trigger();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Rows(w->MT_RefToObj), (QStringList{Q("scott.invoices|invoices_customers_fk|CUST_ID|no|ENABLED|0"),
                                                 Q("scott.orders|orders_customers_fk|CUST_ID|yes|ENABLED|3")}));
    // Still the one refusal from above; the later counts added no message.
    EXPECT_EQ(Ui.Texts(Q("errorwindow")).size(), 1);

    // An empty grid has nothing to count.
    w->CalcAllRecordsInTablesForDataSet(w->MT_RefFromObj, rcstAll);
    EXPECT_EQ(Ui.Texts(Q("errorwindow")).last(), Q("Dataset is empty."));
}

TEST_F(LinksForObject, EnableAndDisableInBothGrids)
{
    TFrmLinksForObject* w = Open("scott.customers");
    ASSERT_NE(w, nullptr);
    // Above: the referencing table's key.
    w->DBGridRefToObject->setFocus();
    w->MT_RefToObj->Locate(Q("Table_name"), Q("ORDERS"));
    // The menu is never opened, so the signal that prepares its items is sent by hand.
    w->PMTOFromLinksObj->aboutToShow();
    w->Disable1->trigger();
    EXPECT_EQ(Status("ORDERS_CUSTOMERS_FK"), Q("DISABLED"));
    // The grid's row has changed too, without a reload.
    EXPECT_EQ(w->MT_RefToObj->FieldByName(Q("Status"))->AsString(), Q("DISABLED"));
    w->Enable1->trigger();
    EXPECT_EQ(Status("ORDERS_CUSTOMERS_FK"), Q("ENABLED"));

    // Below: the window's table's own key.
    w->CBObjectName->setEditText(Q("INVOICES"));
    w->sbRefresh->click();
    ASSERT_TRUE(Idle(w));
    w->DBGridRefFromObject->setFocus();
    // The same menu item now acts on the lower grid, because that one has the focus. The row names
    // customers, but the key altered is the one on INVOICES.
    w->Disable1->trigger();
    EXPECT_EQ(Status("INVOICES_CUSTOMERS_FK"), Q("DISABLED"));
    EXPECT_EQ(Rows(w->MT_RefFromObj), QStringList{Q("scott.customers|invoices_customers_fk|||DISABLED|")});
    w->Enable1->trigger();
    EXPECT_EQ(Status("INVOICES_CUSTOMERS_FK"), Q("ENABLED"));
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty()) << Ui.Texts(Q("errorwindow")).join(u'\n').toStdString();
}

TEST_F(LinksForObject, TableWithoutLinksShowsNoneEitherWay)
{
    Run({"create table lonely (id number)"});
    // No owner is given, and the window has to fill in the connected user's.
    TFrmLinksForObject* w = Open("lonely");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CBOwner->currentText(), Q("SCOTT"));
    EXPECT_EQ(w->PaneLinksToObjectHead->text(), Q("  Links to table - 0"));
    EXPECT_EQ(w->PanelLinksFromObjectHead->text(), Q("  Links from table - 0"));
    EXPECT_TRUE(w->MT_RefToObj->IsEmpty());
    EXPECT_TRUE(w->MT_RefFromObj->IsEmpty());
}

TEST_F(LinksForObject, DeleteAllRecordsRunsOnTheWindowsOwnSessionOffTheWindowsThread)
{
    TFrmLinksForObject* w = Open("scott.customers");
    ASSERT_NE(w, nullptr);
    for (grid::TDBGridEh* g : {w->DBGridRefToObject, w->DBGridRefFromObject}) EXPECT_TRUE(g->SearchPanel().Visible());
    // The window's own session connects separately from the load that Open waits for.
    ASSERT_TRUE(testsupport::WaitUntil([w] { return w->FSessionConnected; }));
    // Everything below rests on two different sessions; with one, neither the free query nor the
    // uncommitted delete could be told apart.
    ASSERT_NE(w->OraSession1, DM->OraSessionMain);
    w->DBGridRefToObject->setFocus();
    ASSERT_TRUE(w->MT_RefToObj->Locate(Q("Table_name"), Q("ORDERS")));
    auto latch = Server->BlockNextCall(Q("(?i)^delete from"));
    // Queued before the trigger, since the question comes up while the command starts.
    Ui.Answer(vcl::mrYes);
    w->DeleteAllRecords1->trigger();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_TRUE(w->Busy());
    // The main session is free meanwhile; a second delete is refused.
    EXPECT_EQ(UDM::SelectSQLCommandDM(Q("select count(*) from orders"), {}, {}), Q("3"));
    // The only queued answer has been used, so the refusal has to come before any second
    // confirmation.
    w->DeleteAllRecords();
    EXPECT_EQ(Ui.Texts(Q("errorwindow")), QStringList{Q("The window have backgrounded query already, please wait.")});
    latch->Release();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(Ui.Texts(Q("information")).value(0), Q("All records from table SCOTT.ORDERS deleted.\r\n3 records processed."));
    // Uncommitted in the window's session: the main one still sees the rows, until the window commits.
    EXPECT_TRUE(w->FCanCommitRollback);
    EXPECT_EQ(UDM::SelectSQLCommandDM(Q("select count(*) from orders"), {}, {}), Q("3"));
    w->OraSession1->Commit();
    EXPECT_EQ(UDM::SelectSQLCommandDM(Q("select count(*) from orders"), {}, {}), Q("0"));
}

TEST_F(LinksForObject, TheToolsCommandOpensAnEmptyWindow)
{
    QAction* command = FrmMain->findChild<QAction*>(Q("Linksforobject1"));
    ASSERT_NE(command, nullptr);
    // The command must have left the list of commands not built, both by the action and by its
    // name.
    EXPECT_FALSE(UNotBuiltCommands::IsNotBuilt(command));
    EXPECT_FALSE(UNotBuiltCommands::Names().contains(Q("Linksforobject1")));
    command->trigger();
    const QList<TFrmLinksForObject*> windows = Windows();
    ASSERT_EQ(windows.size(), 1);
    TFrmLinksForObject* w = windows.first();
    EXPECT_EQ(w->windowTitle(), Q("New"));
    EXPECT_TRUE(w->MT_RefToObj->IsEmpty());
    // With nothing loaded the heading carries no count, unlike the " - 0" of a loaded table
    // without links.
    EXPECT_EQ(w->PaneLinksToObjectHead->text(), Q("  Links to table"));
    // The table box lists the owner's tables once it is entered.
    w->CBOwner->setEditText(Q("SCOTT"));
    // Called directly in place of moving the focus. The list is read in the background, hence the
    // wait.
    w->CBObjectNameEnter();
    ASSERT_TRUE(Idle(w));
    EXPECT_NE(w->CBObjectName->findText(Q("ORDERS")), -1);
}
