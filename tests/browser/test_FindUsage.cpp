// Find Usage: the objects that use a table (through a synonym too) and the source lines naming
// it, the word test, the DBA fallback, "Not found." and opening a result.

#include <QToolButton>
#include <QTreeWidget>

#include "browser/ObjectBrowserFixture.h"
#include "browser/UFrmFindUsage.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_FindUsage.h"
#include "support/Waiting.h"

using dac::standin::TStandinAnswer;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

TEST(FindUsageWords, FindObjInStr)
{
    struct {
        const char* Name;
        const char* Text;
        bool Found;
    } cases[] = {
        {"CUSTOMERS", "select * from customers", true}, {"CUSTOMERS", "  insert into CUSTOMERS(x)", true},
        {"CUSTOMERS", "x customers,", true},            {"CUSTOMERS", "from scott.customers;", true},
        {"CUSTOMERS", "customers", true},               {"CUSTOMERS", "customers%rowtype", true},
        {"CUSTOMERS", "customers@link", true},          {"CUSTOMERS", "(customers)", true},
        {"CUSTOMERS", "customers_all", false},          {"CUSTOMERS", "my_customers", false},
        {"CUSTOMERS", "xcustomers", false},             {"CUSTOMERS", "customersx", false},
        {"CUSTOMERS", "v customers\n", true},           {"CUSTOMERS", "customers$ x", false},
        {"CUSTOMERS", "", false},                       {"CUSTOMERS", "customer", false},
        // A hit that is no word does not hide a later one, nor does one overlapping it.
        {"CUSTOMERS", "v_customers := customers.id", true}, {"AA", "aaa aa", true},
        {"AA", "aaa", false},                           {"CUSTOMERS", "\u00f6customers", false},
        // Letters that fold to the name's, as a case-blind comparison takes them.
        {"CUSTOMERS", "from cu\u017ftomers", true},
        // A lower-case name, and names of other letters than ASCII ones.
        {"customers", "FROM CUSTOMERS", true},         {"PKG$1", "pkg$1.run;", true},
        {"\u0417\u0410\u041a\u0410\u0417\u042b", "from \u0437\u0430\u043a\u0430\u0437\u044b;", true},
        {"\u0417\u0410\u041a\u0410\u0417\u042b", "from \u0437\u0430\u043a\u0430\u0437\u044b_x", false},
    };
    // The owner is SCOTT throughout, so "scott.customers" covers a qualified name. In "v_customers
    // := customers.id" the hit at 2 fails on the underscore before it and the one at 15 counts. In
    // "aaa aa" the hits at 0 and 1 touch another a, and the one at 4 stands alone.
    for (const auto& c : cases) EXPECT_EQ(FindObjInStr(Q("SCOTT"), Q(c.Name), Q(c.Text)), c.Found) << c.Name << " in " << c.Text;
}

class FindUsage : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        // Both routes are copied before RegisterRoutes and the assignments below can change them.
        Saved = UObjectsOperations::Routes();
        SavedFindUsage = UObjectsOperations::FindUsageRoute();
        UFrmFindUsage::RegisterRoutes();
        using namespace UObjectsOperations;
        // The recorders capture this fixture, so they must not stay in the routes after the test
        // has ended.
        Routes().OpenObjectEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&, bool, bool,
                                           const QString&) {
            Calls << QStringLiteral("editor %1 %2.%3").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name);
        };
        // The line number goes into the record, so a test can tell which source row was opened.
        Routes().OpenScriptEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&,
                                           const QString&, bool, bool, int line, bool) {
            Calls << QStringLiteral("program %1 %2.%3 line %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name).arg(line);
        };
        ConnectMain();
    }
    void TearDown() override
    {
        UObjectsOperations::Routes() = Saved;
        UObjectsOperations::FindUsageRoute() = SavedFindUsage;
        // Drops the answers a test has registered before the base class takes its own parts down.
        Server->ClearHandlers();
        TObjectBrowserFixture::TearDown();
    }
    void MakeUsers()
    {
        RunDemoSchema();
        Run({"create or replace view v_cities as select distinct city from customers",
             "create or replace package order_api is\n  procedure add;\nend;",
             "create or replace package body order_api is\n  procedure add is\n    n number;\n  begin\n"
             "    select count(*) into n from customers;\n    n := n + 1; -- not the customers_all table\n"
             "    select count(*) into n from Customers where 1 = 0;\n  end;\nend;"});
    }
    // The search runs on after FindUsageObject returns, so the captions are read once Searching is
    // false. Without a form the list is empty, which differs from the "Not found." row and so
    // fails the callers' checks. A timeout is reported, but the captions so far are still
    // returned.
    QStringList Find(TObjectTypeIg kind, const char* owner, const char* name)
    {
        UObjectsOperations::FindUsageObject(kind, Q(owner), Q(name), QString(), nullptr);
        TFrmFindUsage* f = UFrmFindUsage::Form();
        if (!f) return QStringList();
        EXPECT_TRUE(testsupport::WaitUntil([f] { return !f->Searching(); }));
        return f->Captions();
    }
    UObjectsOperations::TRoutes Saved;
    UObjectsOperations::TFindUsageObject SavedFindUsage;
    QStringList Calls;
};

TEST_F(FindUsage, ViewsAndPackageBodyWithLines)
{
    MakeUsers();
    const QStringList c = Find(igTable, "SCOTT", "CUSTOMERS");
    EXPECT_TRUE(c.contains(Q("(View) CUSTOMER_ORDERS"))) << c.join(u'\n').toStdString();
    EXPECT_TRUE(c.contains(Q("(View) V_CITIES"))) << c.join(u'\n').toStdString();
    const int body = c.indexOf(Q("(Package body) ORDER_API"));
    ASSERT_GE(body, 0) << c.join(u'\n').toStdString();
    // Guards the two reads after the body's row, since an index past the end of the list would
    // abort the run.
    ASSERT_GT(c.size(), body + 2);
    EXPECT_TRUE(c[body + 1].startsWith(Q("  [5] "))) << c[body + 1].toStdString();
    EXPECT_TRUE(c[body + 2].startsWith(Q("  [7] "))) << c[body + 2].toStdString();
    EXPECT_EQ(c.filter(Q("[6]")).size(), 0);
    // A double click opens the unit at the line, or the view's editor.
    QTreeWidget* tree = UFrmFindUsage::Form()->VSTFindUsage;
    // The value(0) call gives null for an empty result, which the next line catches before the
    // node is used.
    QTreeWidgetItem* bodyNode = tree->findItems(Q("(Package body) ORDER_API"), Qt::MatchExactly).value(0);
    ASSERT_NE(bodyNode, nullptr);
    tree->setCurrentItem(bodyNode->child(1));
    UFrmFindUsage::Form()->VSTFindUsageDblClick();
    tree->setCurrentItem(tree->findItems(Q("(View) V_CITIES"), Qt::MatchExactly).value(0));
    UFrmFindUsage::Form()->VSTFindUsageDblClick();
    EXPECT_EQ(Calls, (QStringList{Q("program PACKAGE BODY SCOTT.ORDER_API line 7"), Q("editor VIEW SCOTT.V_CITIES")}));
    // The three queries at most, the IN lists in one statement each.
    EXPECT_FALSE(UFrmFindUsage::Form()->Q_Sources->Active());
}

TEST_F(FindUsage, NotFound)
{
    MakeUsers();
    // A simple variable has no dependents to look up, and the search still has to end with a row.
    EXPECT_EQ(Find(igVarSimpleVariable, "", "N"), QStringList{Q("Not found.")});
    EXPECT_EQ(Find(igTable, "SCOTT", "NOBODY_USES_ME"), QStringList{Q("Not found.")});
    // CUSTOMERS has users, as the first test shows, so here the lost connection alone gives the
    // empty result.
    DM->OraSessionMain->Disconnect();
    EXPECT_EQ(Find(igTable, "SCOTT", "CUSTOMERS"), QStringList{Q("Not found.")});
}

TEST_F(FindUsage, DbaDependenciesFallBack)
{
    MakeUsers();
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, true);
    // The preference and this flag together make the search try the DBA view first. The flag is
    // set by hand, so the refusal below is what clears it.
    UseDBAViews.FDBA_Dependencies_available = true;
    Server->OnMatch(Q("sys\\.dba_dependencies"), TStandinAnswer::Error(942, Q("table or view does not exist")));
    const QStringList c = Find(igTable, "SCOTT", "ORDERS");
    EXPECT_TRUE(c.contains(Q("(View) CUSTOMER_ORDERS"))) << c.join(u'\n').toStdString();
    EXPECT_FALSE(UseDBAViews.FDBA_Dependencies_available);
    // The refused view is handled by the fallback and must not reach the user as an error.
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty());
}

TEST_F(FindUsage, ThroughAPublicSynonym)
{
    MakeUsers();
    Run({"create public synonym cust_all for scott.customers",
         "create or replace procedure p_count is\n  n number;\nbegin\n  select count(*) into n from cust_all;\n"
         "  select count(*) into n from customers;\nend;"});
    const QStringList c = Find(igTable, "SCOTT", "CUSTOMERS");
    const int syn = c.indexOf(Q("(Synonym) PUBLIC.CUST_ALL"));
    ASSERT_GE(syn, 0) << c.join(u'\n').toStdString();
    ASSERT_GT(c.size(), syn + 2);
    EXPECT_EQ(c[syn + 1], Q("  (Procedure) P_COUNT"));
    EXPECT_TRUE(c[syn + 2].startsWith(Q("    [5] "))) << c[syn + 2].toStdString();
}

TEST_F(FindUsage, RunsOnItsOwnSessionShowsRowsAsTheyComeAndBreaks)
{
    MakeUsers();
    // The latch has to be set before the search starts, or the source query could run through
    // before it is held.
    auto latch = Server->BlockNextCall(Q("all_source"));
    UObjectsOperations::FindUsageObject(igTable, Q("SCOTT"), Q("CUSTOMERS"), QString(), nullptr);
    TFrmFindUsage* f = UFrmFindUsage::Form();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(latch->WaitUntilBlocked());
    // The dependents show while the sources are still read.
    EXPECT_TRUE(testsupport::WaitUntil([f] { return f->Captions().contains(Q("(View) V_CITIES")); })) << f->Captions().join(u'\n').toStdString();
    EXPECT_TRUE(f->Searching());
    EXPECT_TRUE(f->tbBreak->isEnabled());
    // The main session is free meanwhile, and a second search is not started.
    Run({"create table t_free (x number)"});
    UObjectsOperations::FindUsageObject(igTable, Q("SCOTT"), Q("ORDERS"), QString(), nullptr);
    // The rows of the first search are still there, so the refused second one has not cleared the
    // tree.
    EXPECT_TRUE(f->Captions().contains(Q("(View) V_CITIES")));
    f->tbBreak->click();
    EXPECT_TRUE(testsupport::WaitUntil([f] { return !f->Searching(); }));
    // Shows that the held call itself was broken off and did not simply finish.
    EXPECT_TRUE(latch->WasBroken());
    const QStringList c = f->Captions();
    // What was read before the break stays in the tree, but no source line has come in.
    EXPECT_TRUE(c.contains(Q("(Package body) ORDER_API"))) << c.join(u'\n').toStdString();
    EXPECT_EQ(c.filter(Q("[5]")).size(), 0) << c.join(u'\n').toStdString();
    EXPECT_FALSE(f->tbBreak->isEnabled());
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty());
    // The break ends the call and not the session, which the next search can use.
    EXPECT_TRUE(f->OraSessionFindUsage->Connected());
    // The next search runs whole again.
    EXPECT_TRUE(Find(igTable, "SCOTT", "CUSTOMERS").filter(Q("[5]")).size() == 1);
}

} // namespace
