// Find Database Objects: the conditions the search sends, the hit test, the steps on the
// stand-in's dictionary run on the window's worker, Break, errors, the history and the settings
// file, the hits' menu, and the detail panel of a hit's matched lines.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include "browser/ObjectBrowserFixture.h"
#include "browser/UFindExecThread.h"
#include "browser/UFrmFindDBObjExpndPanel.h"
#include "browser/UFrmFindDatabaseObjects.h"
#include "browser/UFrmPanelFindDbObj.h"
#include "core/TextsStore.h"
#include "core/UObjectsOperations.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_RowDetail.h"
#include "platform/rtl/IniFiles.h"
#include "support/Waiting.h"

using namespace UFindDbObjects;
using dac::standin::TStandinAnswer;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Every key of SettingsKeys gets an entry, false first and then true for the ticked ones, so a
// condition function finds a value for each box. Status and SchedulerText keep their defaults; a
// test that needs them sets them itself. The user is fixed to SCOTT, which is what the
// current-user cases expect to see quoted in the SQL.
TFindParams Params(const char* text, std::initializer_list<const char*> ticked = {}, const char* owner = "<ALL USERS>")
{
    TFindParams p;
    p.Text = Q(text);
    for (const QString& key : SettingsKeys()) p.Boxes[key] = false;
    for (const char* t : ticked) p.Boxes[Q(t)] = true;
    p.Owner = Q(owner);
    p.User = QStringLiteral("SCOTT");
    return p;
}

// ---------------------------------------------------------------------------------------------
// Conditions

TEST(FindDbObjectsConditions, TextAndLikeClause)
{
    // The rows pin down how the escape clause is chosen. Only an underscore brings it in, and then
    // backslashes must be doubled too, because the backslash has become the escape character:
    // a\b_c turns into a\\b\_c. Without an underscore, as in a\b, the backslash stays single and
    // no escape clause is added. A percent sign is passed on as a wildcard.
    struct {
        const char* Text;
        bool CaseSensitive;
        const char* Prefix;
        const char* Find;
        const char* Like;
    } cases[] = {
        {"emp", false, "and upper(object_name) like '%", "EMP", "and upper(object_name) like '%EMP%'"},
        {"Emp", true, "and object_name like '%", "Emp", "and object_name like '%Emp%'"},
        {"o'k", false, "and upper(text) like '%", "O''K", "and upper(text) like '%O''K%'"},
        {"a%b", false, "and upper(text) like '%", "A%B", "and upper(text) like '%A%B%'"},
        {"a_b", false, "and upper(text) like '%", "A_B", "and upper(text) like '%A\\_B%' escape '\\'"},
        {"a\\b_c", true, "and text like '%", "a\\b_c", "and text like '%a\\\\b\\_c%' escape '\\'"},
        {"a\\b", true, "and text like '%", "a\\b", "and text like '%a\\b%'"},
    };
    for (const auto& c : cases) {
        TFindParams p = Params(c.Text, {});
        p.Boxes[QStringLiteral("CBCaseSensitive")] = c.CaseSensitive;
        // GetTextForFind changes case and doubles quotes but leaves LIKE characters alone, so a_b
        // gives A_B here; the escaping belongs to LikeClause, which gives A\_B for the same
        // parameters.
        EXPECT_EQ(GetTextForFind(p), Q(c.Find)) << c.Text;
        EXPECT_EQ(LikeClause(p, Q(c.Prefix)), Q(c.Like)) << c.Text;
    }
}

TEST(FindDbObjectsConditions, OwnerAndStatus)
{
    // The two markers are recognised whatever their case and surrounding blanks, as " <all users>
    // " shows. Other text is taken as an owner name: upper-cased, with quotes doubled, so that hr
    // matches the dictionary's HR.
    EXPECT_EQ(GetUserCondition(Q("<CURRENT USER>")), Q("t.OWNER = USER"));
    EXPECT_EQ(GetUserCondition(Q(" <all users> ")), Q("t.OWNER like '%'"));
    EXPECT_EQ(GetUserCondition(Q("hr")), Q("t.OWNER = 'HR'"));
    EXPECT_EQ(GetUserCondition(Q("O'NEIL")), Q("t.OWNER = 'O''NEIL'"));

    // An empty status must add nothing at all: no condition, no extra table and no join. With a
    // status, the condition refers to the joined objects view, so table and connection have to
    // appear together. The current-user variant joins without the owner, since user_objects has no
    // such column.
    struct {
        const char* Owner;
        const char* Status;
        bool User;
        const char* Condition, *Table, *Connection;
    } cases[] = {
        {"<ALL USERS>", "", false, "", "", ""},
        {"<CURRENT USER>", "", true, "", "", ""},
        {"<ALL USERS>", "VALID", false, "and STATUS = 'VALID'", ", sys.all_objects o ",
         "and o.owner = t.owner and o.object_name = t.name and o.object_type = t.type"},
        {"<CURRENT USER>", "INVALID", true, "and STATUS = 'INVALID'", ", sys.user_objects o ",
         "and o.object_name = t.name and o.object_type = t.type"},
    };
    for (const auto& c : cases) {
        TFindParams p = Params("x", {}, c.Owner);
        p.Status = Q(c.Status);
        EXPECT_EQ(FuncUseUserView(p), c.User) << c.Owner;
        EXPECT_EQ(GetStatusCondition(p), Q(c.Condition));
        EXPECT_EQ(GetStatusTable(p), Q(c.Table));
        EXPECT_EQ(GetStatusConnection(p), Q(c.Connection));
    }
    TFindParams p = Params("x", {}, "<CURRENT USER>");
    p.User = Q("O'NEIL");
    // The result includes the surrounding quotes, so callers can put it straight into the SQL as a
    // literal.
    EXPECT_EQ(QuotedUser(p), Q("'O''NEIL'"));
}

TEST(FindDbObjectsConditions, KindLists)
{
    // The lists come out in a fixed order, not in the order of ticking: package bodies, functions
    // and type bodies still start with 'FUNCTION', and 'QUEUE' comes before the scheduler types.
    // Java sources count only for the source search, tables and views only for the name search,
    // and the one scheduler box stands for eight object types.
    struct {
        std::initializer_list<const char*> Boxes;
        const char* Source;
        const char* Names;
    } cases[] = {
        {{}, "", ""},
        {{"CBJavaSources"}, "'JAVA SOURCE'", ""},
        {{"CBTables", "CBViews"}, "", "'TABLE','VIEW'"},
        {{"CBPackageBodies", "CBFunctions", "CBTypeBodies"}, "'FUNCTION','PACKAGE BODY','TYPE BODY'",
         "'FUNCTION','PACKAGE BODY','TYPE BODY'"},
        {{"CBSchedulers", "CBQueues"}, "",
         "'QUEUE','CHAIN','JOB','JOB CLASS','PROGRAM','SCHEDULE','SCHEDULER GROUP','WINDOW','WINDOW GROUP'"},
    };
    for (const auto& c : cases) {
        const TFindParams p = Params("x", c.Boxes);
        EXPECT_EQ(GetTypesCondtionForAll_Source(p), Q(c.Source)) << c.Names;
        EXPECT_EQ(GetTypesCondtionForAll_Names(p), Q(c.Names)) << c.Source;
    }
}

TEST(FindDbObjectsConditions, HitTest)
{
    // In the start mode the text may begin the value or follow a dot, so X.EMP_HIST is a hit and
    // TEMP is not. In the whole-words mode dots, blanks and the ends of the value are boundaries,
    // while letters, "$" and "_" next to the text continue the word. The anywhere mode accepts
    // whatever value it gets, even ANYTHING for emp: the LIKE clause has already done that test on
    // the server.
    struct {
        TFindMode Mode;
        bool CaseSensitive;
        const char* Value;
        const char* Text;
        bool Hit;
    } cases[] = {
        {fmAnywhere, false, "ANYTHING", "emp", true},
        {fmStartWith, false, "EMP_HIST", "emp", true},
        {fmStartWith, false, "X.EMP_HIST", "emp", true},
        {fmStartWith, false, "TEMP", "emp", false},
        {fmStartWith, true, "EMP_HIST", "emp", false},
        {fmWholeWords, false, "EMP", "emp", true},
        {fmWholeWords, false, "EMPLOYEES", "EMP", false},
        {fmWholeWords, false, "EMP.ID", "EMP", true},
        {fmWholeWords, false, "X EMP", "EMP", true},
        {fmWholeWords, false, "EMP$", "EMP", false},
        {fmWholeWords, false, "MY_EMP", "EMP", false},
        {fmWholeWords, true, "x emp", "EMP", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsHit(c.Mode, c.CaseSensitive, Q(c.Value), Q(c.Text)), c.Hit) << c.Value << " " << c.Text;
}

TEST(FindDbObjectsConditions, SchedulerQuery)
{
    TFindParams p = Params("run", {"CBSchedulers", "CBSchedulersComments"}, "<ALL USERS>");
    // This is a cut-down query with the same shape the search needs: the placeholders &owner and
    // &usl at the end, and p1, p2 and COMMENTS as the columns the text is looked for in. Windows
    // have no owner and carry '~' instead.
    p.SchedulerText = TTextsStoreEh::MinimizeSQL(Q("select * from ( SELECT 'JOB' T, owner, job_name n, COMMENTS, JOB_ACTION p1, "
                                                   "EVENT_CONDITION p2 FROM sys.ALL_SCHEDULER_JOBS UNION ALL SELECT 'WINDOW', '~', "
                                                   "window_name, COMMENTS, '', '' FROM sys.ALL_SCHEDULER_WINDOWS UNION ALL SELECT "
                                                   "'DBMS_JOB', SCHEMA_USER, to_char(JOB), '', WHAT, '' FROM ALL_JOBS ) t where &owner &usl"));
    const QString all = SchedulerSQL(p);
    // The extra comparison with '~' lets the ownerless windows through the owner condition; a
    // plain owner test on a named schema would drop them.
    EXPECT_TRUE(all.contains(Q("(t.OWNER like '%' or  t.owner = '~')"))) << all.toStdString();
    EXPECT_TRUE(all.contains(Q("and (upper(COMMENTS) like '%RUN%' or upper(p1) like '%RUN%' or upper(p2) like '%RUN%')")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(Q("sys.ALL_SCHEDULER_JOBS")));

    // For the current user the same template is turned into one on the USER_ views. These have no
    // owner column, so the literal 'SCOTT' takes its place and the owner condition shrinks to 1=1.
    // Scheduler windows stay on the ALL_ view.
    p.Owner = Q("<CURRENT USER>");
    p.Boxes[Q("CBSchedulersComments")] = false;
    p.Text = Q("a_b");
    const QString user = SchedulerSQL(p);
    // The view names and column list are expected in upper case while the conditions on p1 and p2
    // stay in lower case. The comparison is case-sensitive, so a change in when the template is
    // upper-cased shows up here.
    for (const char* part : {"'SCOTT' OWNER,JOB_NAME", "SYS.USER_SCHEDULER_JOBS", "SYS.ALL_SCHEDULER_WINDOWS", "FROM USER_JOBS",
                             "WHERE 1=1", "and (upper(p1) like '%A\\_B%' escape '\\' or upper(p2) like '%A\\_B%' escape '\\')"})
        EXPECT_TRUE(user.contains(Q(part))) << part << "\n" << user.toStdString();
    EXPECT_FALSE(user.contains(Q("SYS.ALL_SCHEDULER_JOBS")));
    // With the comments box off, COMMENTS may still be selected but must not be searched; the
    // fragment tests for the condition and not for the column name alone.
    EXPECT_FALSE(user.contains(Q("COMMENTS) like")));
}

// ---------------------------------------------------------------------------------------------
// The window over the stand-in

class FindDatabaseObjects : public testsupport::TObjectBrowserFixture {
protected:
    // The routes through which the window opens editors are replaced by lambdas that write one
    // line each to Calls, so a test can compare a whole sequence of actions. The lambdas capture
    // this fixture, which is why TearDown has to put the earlier routes back before the fixture
    // goes away.
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        // The copy must be taken before the first assignment below; otherwise TearDown would
        // restore the recording lambdas.
        Saved = UObjectsOperations::Routes();
        using namespace UObjectsOperations;
        Routes().GlobOpenObjectEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString& sub,
                                               const QString&, bool readOnly) {
            // The flag is written as 0 or 1, giving for example "open TABLE SCOTT.ORDERS [] 0".
            // The brackets make an empty sub name visible.
            Calls << QStringLiteral("open %1 %2.%3 [%4] %5").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name, sub).arg(readOnly);
            return true;
        };
        Routes().OpenObjectEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&, bool, bool,
                                           const QString&) {
            Calls << QStringLiteral("editor %1 %2.%3").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name);
        };
        Routes().OpenScriptEditor = [this](TObjectTypeIg kind, const QString& owner, const QString& name, const QString&,
                                           const QString&, bool, bool, int line, bool) {
            Calls << QStringLiteral("program %1 %2.%3 line %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name).arg(line);
        };
        Routes().QueryObject = [this](TObjectTypeIg kind, const QString& owner, const QString& name, bool readOnly, const QString&,
                                      const QString&) {
            Calls << QStringLiteral("query %1 %2.%3 %4").arg(UObjectTypes::GetObjectTypeAsTextUpper(kind), owner, name).arg(readOnly);
        };
        // This route returns text built from owner and name alone and leaves no entry in Calls.
        // The DDL and compare tests can therefore predict the exact text, and they see it through
        // the window or program that receives it.
        Routes().GetDDLForObj = [](TObjectTypeIg, const QString& owner, const QString& name, const QString&) {
            return QStringLiteral("-- ddl of %1.%2\n").arg(owner, name);
        };
        Routes().NewCmdWindowWithText = [this](const QString& text) { Calls << QStringLiteral("cmd ") + text; };
        ConnectMain();
        // Both preferences are set to known values because panel heights, line ranges and menu
        // visibility depend on them, and some tests change them. TearDown sets them again so that
        // a change does not reach the next test.
        Prefs().Set(Pref::SECountLinesSrcCode, 5);
        Prefs().Set(Pref::CBShowReadOnlyMenuItems, false);
    }
    // The window goes first, while the routes and the server it uses are still in place. Tests
    // that delete it themselves set W to nullptr, which makes this delete harmless.
    void TearDown() override
    {
        delete W;
        W = nullptr;
        UObjectsOperations::Routes() = Saved;
        Prefs().Set(Pref::SECountLinesSrcCode, 5);
        Prefs().Set(Pref::CBShowReadOnlyMenuItems, false);
        Server->ClearHandlers();
        // A dialog answer that was queued but not used means an expected question did not appear,
        // so the test fails here even if its other checks passed.
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        TObjectBrowserFixture::TearDown();
    }

    // The demo units: a package whose spec and body name ORDERS, a procedure found by name and
    // on lines 3 and 17, a view and a materialized view.
    void MakeUnits()
    {
        // The demo schema has to come first: the procedure, the package and the comments refer to
        // its tables.
        RunDemoSchema();
        Run({"create or replace package orders_api is\n  procedure add_order(p_id number);\nend;",
             "create or replace package body orders_api is\n  procedure add_order(p_id number) is\n  begin\n    null;\n  end;\nend;",
             "create or replace procedure p_orders is\n  n number;\nbegin\n  select count(*) into n from orders;\n  n := n + 1;\n"
             "  n := n + 2;\n  n := n + 3;\n  n := n + 4;\n  n := n + 5;\n  n := n + 6;\n  n := n + 7;\n  n := n + 8;\n"
             "  n := n + 9;\n  n := n + 10;\n  n := n + 11;\n  n := n + 12;\n  delete from orders where 1 = 0;\n  null;\nend;",
             "comment on table customers is 'the buyers of our orders'",
             "comment on column orders.amount is 'total of the orders lines'"});
    }

    // The session is opened in the background, so the helper waits for FSessionConnected before a
    // test may search. A failed assertion here only leaves the helper; the calling test continues.
    void Open()
    {
        W = new TFrmFindDatabaseObjects(FrmMain);
        W->show();
        ASSERT_TRUE(testsupport::WaitUntil([this] { return W->FSessionConnected; }));
    }
    // All boxes are cleared before the listed ones are ticked, so the result does not depend on
    // the form's defaults or on an earlier call. setChecked does not send the clicked signal, so
    // handlers tied to a click do not run.
    void SetBoxes(std::initializer_list<const char*> ticked)
    {
        for (const QString& key : SettingsKeys()) W->Box(key)->setChecked(false);
        for (const char* t : ticked) W->Box(Q(t))->setChecked(true);
    }
    // The button that starts a search also breaks a running one, so the window must be idle when
    // this is called. The wait ends when FExecuted is false again; for an empty text nothing is
    // started and it ends at once.
    void Search(const QString& text)
    {
        W->CBSearch->setEditText(text);
        QTest::mouseClick(W->btnSearch, Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->FExecuted; }, 10000));
    }
    // Type|Owner|Name|Parent|Lines|Cnt of each row, in order.
    QStringList Rows() const
    {
        // The walk moves the data set's own cursor, so rows are read by position and not from a
        // copy. Empty fields leave empty places between the bars: a table found by name gives
        // TABLE|SCOTT|ORDERS||| with Parent, Lines and Cnt blank.
        QStringList out;
        db::TMemTableEh* t = W->MT_FindDbObj;
        for (t->First(); !t->Eof(); t->Next()) {
            QStringList r;
            for (const char* f : {"Type", "Owner", "Name", "Parent", "Lines", "Cnt"})
                r << t->FieldByName(Q(f))->AsString();
            out << r.join(u'|');
        }
        // The cursor ends on the first row whatever row was current before. A test that acts on a
        // certain row therefore has to call GotoRow after Rows, not before.
        t->First();
        return out;
    }
    QString Status() const { return W->StatusPanelStatus->text(); }
    // Used after actions that hand work to the worker and return at once, such as recompiling or
    // reading more lines. Results read before it returns may still be those of the earlier state.
    void WaitIdle() { ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->FExecuted; }, 10000)); }
    // The cursor is left on the first row that fits, and that is the row the menu actions then
    // work on. When nothing fits, the cursor has run to the end and there is no useful current
    // row.
    bool GotoRow(const QString& type, const QString& name)
    {
        db::TMemTableEh* t = W->MT_FindDbObj;
        for (t->First(); !t->Eof(); t->Next())
            if (t->FieldByName(Q("Type"))->AsString() == type && t->FieldByName(Q("Name"))->AsString() == name) return true;
        return false;
    }

    UObjectsOperations::TRoutes Saved;
    QStringList Calls;
    TFrmFindDatabaseObjects* W = nullptr;
};

TEST_F(FindDatabaseObjects, NamesAndSourcesGiveOneRowPerUnit)
{
    MakeUnits();
    Open();
    // Both the name and the source search are on, so P_ORDERS is found twice: once by its name and
    // once through its text. The checks below require the two findings to be merged into one row.
    SetBoxes({"CBFindInNames", "CBFindInSourceCodes", "CBProcedures", "CBPackageSpecifications", "CBPackageBodies", "CBTables"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("orders"));
    EXPECT_EQ(Status(), Q("The search is finished."));
    const QStringList rows = Rows();
    // The procedure's name row carries its matched lines.
    EXPECT_TRUE(rows.contains(Q("PROCEDURE|SCOTT|P_ORDERS||;1;4;17;|3"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(Q("TABLE|SCOTT|ORDERS|||"))) << rows.join(u'\n').toStdString();
    // A contains check alone would also pass if the source step had added a second row for the
    // procedure; counting the rows with this prefix rules that out.
    EXPECT_EQ(rows.filter(Q("PROCEDURE|SCOTT|P_ORDERS|")).size(), 1);
    EXPECT_EQ(W->windowTitle().endsWith(Q("Find DB Objects - orders")), true) << W->windowTitle().toStdString();
    // The count column shows once a source search found rows.
    EXPECT_TRUE(W->DBGridFindDatabaseObjects->FindFieldColumn(Q("Cnt"))->Visible());
    // By name alone a package is listed once although its specification and body match.
    SetBoxes({"CBFindInNames", "CBPackageSpecifications", "CBPackageBodies"});
    Search(Q("orders"));
    EXPECT_EQ(Rows(), QStringList{Q("PACKAGE|SCOTT|ORDERS_API|||")});
}

TEST_F(FindDatabaseObjects, ViewAndMaterializedViewLines)
{
    MakeUnits();
    // The line break is deliberate: "amount" falls on the second line of the query, which tells a
    // correct line number apart from a constant 1.
    Run({"create materialized view mv_orders as select order_id,\n amount from orders"});
    Open();
    // The name search is off, so these rows can only come from the texts of the views.
    SetBoxes({"CBFindInSourceCodes", "CBViews", "CBMaterializedViews"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("amount"));
    const QStringList rows = Rows();
    // A view's first text line is line 2, a materialized view's query line 1.
    EXPECT_TRUE(rows.contains(Q("MATERIALIZED VIEW|SCOTT|MV_ORDERS||;2;|1"))) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.filter(Q("VIEW|SCOTT|CUSTOMER_ORDERS||;2;|1")).size(), 1) << rows.join(u'\n').toStdString();
    ASSERT_TRUE(GotoRow(Q("VIEW"), Q("CUSTOMER_ORDERS")));
    // Src keeps the source text that goes with the hit, so the matched text can be read from the
    // row.
    EXPECT_TRUE(W->MT_FindDbObj->FieldByName(Q("Src"))->AsString().contains(Q("total_amount")));
}

TEST_F(FindDatabaseObjects, ColumnsCommentsKeysAndIndexesIgnoreTheStatus)
{
    MakeUnits();
    Open();
    SetBoxes({"CBFindInNames", "CBColumns", "CBConstraints", "CBComments", "CBIndexes", "CBColComments"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    // INVALID would exclude the valid objects of the demo schema if it were applied. Constraints,
    // indexes, columns and comments carry no such state, so their rows are still expected.
    W->CBStateCondition->setCurrentText(Q("INVALID"));
    Search(Q("orders"));
    const QStringList rows = Rows();
    // Parent tells where a hit belongs: owner and table for a constraint, an index or a table
    // comment, and the column as well for a column comment, as in SCOTT.ORDERS.AMOUNT. For
    // comments the Name field holds the comment's text. ORDERS_PK is expected twice, once as
    // constraint and once as index.
    for (const char* r : {"CONSTRAINT|SCOTT|ORDERS_PK|SCOTT.ORDERS||", "CONSTRAINT|SCOTT|ORDERS_CUSTOMERS_FK|SCOTT.ORDERS||",
                          "INDEX|SCOTT|ORDERS_PK|SCOTT.ORDERS||", "TABLE COMMENT|SCOTT|the buyers of our orders|SCOTT.CUSTOMERS||",
                          "COLUMN COMMENT|SCOTT|total of the orders lines|SCOTT.ORDERS.AMOUNT||", "INDEX|SCOTT|ORDERS_CUSTOMER_IX|SCOTT.ORDERS||"})
        EXPECT_TRUE(rows.contains(Q(r))) << r << "\n" << rows.join(u'\n').toStdString();
}

TEST_F(FindDatabaseObjects, CurrentUserReadsTheUserViews)
{
    MakeUnits();
    Open();
    SetBoxes({"CBFindInNames", "CBFindInSourceCodes", "CBProcedures", "CBColumns"});
    W->CBUsersList->setEditText(Q("<CURRENT USER>"));
    // The log is cleared after the window has connected, so only the statements of the search
    // itself are examined.
    Server->ClearLog();
    Search(Q("order_id"));
    const QStringList rows = Rows();
    EXPECT_TRUE(rows.contains(Q("COLUMN|SCOTT|ORDER_ID|SCOTT.ORDERS||"))) << rows.join(u'\n').toStdString();
    const QString sent = Queries().join(u'\n');
    // The user views have no owner column, so the rows get their owner from the literal 'SCOTT' in
    // the select list.
    for (const char* v : {"sys.user_objects", "sys.user_source", "sys.user_tab_columns", "'SCOTT' owner"})
        EXPECT_TRUE(sent.contains(Q(v))) << v;
    EXPECT_FALSE(sent.contains(Q("all_source")));
}

TEST_F(FindDatabaseObjects, DbaSourceFallsBackToAllSource)
{
    MakeUnits();
    // The DBA view is chosen when the preference allows it and the flag says it is available, so
    // the test sets both before it makes the view fail.
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, true);
    UseDBAViews.FDBA_Source_available = true;
    // The pattern is a regular expression, hence the escaped dot. Only statements naming the DBA
    // view get the error; the same search on all_source is answered normally.
    Server->OnMatch(Q("sys\\.dba_source"), TStandinAnswer::Error(942, Q("table or view does not exist")));
    Open();
    SetBoxes({"CBFindInSourceCodes", "CBProcedures"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("delete from orders"));
    EXPECT_EQ(Rows(), QStringList{Q("PROCEDURE|SCOTT|P_ORDERS||;17;|1")});
    // The flag is cleared by the failure, so later searches can go to all_source directly. The
    // user sees neither an error window nor an error in the status.
    EXPECT_FALSE(UseDBAViews.FDBA_Source_available);
    EXPECT_EQ(Status(), Q("The search is finished."));
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty());
}

TEST_F(FindDatabaseObjects, BadInput)
{
    MakeUnits();
    Open();
    SetBoxes({"CBFindInNames", "CBTables", "CBComments"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Server->ClearLog();
    Search(QString());
    EXPECT_EQ(Ui.Texts(Q("information")), QStringList{Q("Please, enter text for search.")});
    // The check for an empty text comes before any statement is sent; the message alone would not
    // prove that.
    EXPECT_TRUE(Queries().isEmpty());
    // A quote is literal, "%" a wildcard, "_" literal.
    Run({"comment on table orders is 'it''s ours'", "create table ab_x (x number)", "create table abyx (x number)"});
    // The quote has to be doubled in the SQL literal; otherwise the statement would be invalid
    // instead of finding the comment.
    Search(Q("it's"));
    EXPECT_EQ(Rows(), QStringList{Q("TABLE COMMENT|SCOTT|it's ours|SCOTT.ORDERS||")});
    // As a LIKE wildcard the underscore would also match the Y of ABYX. One row means it was
    // escaped.
    Search(Q("ab_"));
    EXPECT_EQ(Rows(), QStringList{Q("TABLE|SCOTT|AB_X|||")});
    // Here both new tables fit, since "%" may stand for "B_" as well as for "BY".
    Search(Q("a%x"));
    EXPECT_EQ(Rows().size(), 2) << Rows().join(u'\n').toStdString();
    // Enter in the text box searches.
    W->CBSearch->setEditText(Q("abyx"));
    // The key goes to the combo box's line edit because that is the widget that has the keyboard
    // input in an editable combo box.
    QTest::keyClick(W->CBSearch->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->FExecuted; }, 10000));
    EXPECT_EQ(Rows(), QStringList{Q("TABLE|SCOTT|ABYX|||")});
}

TEST_F(FindDatabaseObjects, KindButtonsAndCollapse)
{
    Open();
    SetBoxes({"CBFindInNames", "CBTables"});
    // Invert works from the one ticked kind box, so it has to clear CBTables and set the others;
    // CBViews is taken as the example.
    QTest::mouseClick(W->btnInvert, Qt::LeftButton);
    EXPECT_FALSE(W->Box(Q("CBTables"))->isChecked());
    EXPECT_TRUE(W->Box(Q("CBViews"))->isChecked());
    // The upper boxes are not the kind panel's.
    EXPECT_TRUE(W->Box(Q("CBFindInNames"))->isChecked());
    QTest::mouseClick(W->btnNone, Qt::LeftButton);
    for (const QString& k : KindBoxes()) EXPECT_FALSE(W->Box(k)->isChecked()) << k.toStdString();
    QTest::mouseClick(W->btnAll, Qt::LeftButton);
    for (const QString& k : KindBoxes()) EXPECT_TRUE(W->Box(k)->isChecked()) << k.toStdString();
    EXPECT_EQ(KindBoxes().size(), 22);
    // The add-row button shows with "Find in source codes".
    W->Box(Q("CBFindInSourceCodes"))->setChecked(true);
    W->Box(Q("CBFindInSourceCodes"))->click();
    // isHidden reports the button's own flag, while isVisible would also depend on its parents
    // being shown.
    EXPECT_TRUE(W->SBAddTextToFind->isHidden());
    W->Box(Q("CBFindInSourceCodes"))->click();
    EXPECT_FALSE(W->SBAddTextToFind->isHidden());
    // Two clicks collapse and expand the panel again. The height must return to 202 exactly; in
    // the collapsed state it is 30.
    QTest::mouseClick(W->SBCollapse, Qt::LeftButton);
    QTest::mouseClick(W->SBCollapse, Qt::LeftButton);
    EXPECT_EQ(W->SBCollapse->text(), Q("Collapse"));
    EXPECT_EQ(W->PanelFindDBObjParams->height(), 202);
}

TEST_F(FindDatabaseObjects, FailingStepKeepsEarlierRows)
{
    MakeUnits();
    // Only the column step fails. Table names are searched before it and indexes after it, so the
    // test can tell what is kept and what is skipped.
    Server->OnMatch(Q("sys\\.all_tab_columns"), TStandinAnswer::Error(1031, Q("insufficient privileges")));
    Open();
    SetBoxes({"CBFindInNames", "CBTables", "CBColumns", "CBIndexes"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("orders"));
    EXPECT_TRUE(Rows().contains(Q("TABLE|SCOTT|ORDERS|||")));
    // No index row may appear although ORDERS_PK would match: the steps after a failed one are not
    // run.
    EXPECT_TRUE(Rows().filter(Q("INDEX|")).isEmpty());
    // Only the beginning is compared, because the status may have more text behind it after an
    // error.
    EXPECT_TRUE(Status().startsWith(Q("The search is finished.")));
    ASSERT_EQ(Ui.Texts(Q("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).first().contains(Q("ORA-01031")));
}

TEST_F(FindDatabaseObjects, BreakEndsTheHeldStep)
{
    MakeUnits();
    Open();
    SetBoxes({"CBFindInNames", "CBTables", "CBColumns"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    // The latch has to be set before the click, or the worker could already be past the column
    // step. The table step is finished by the time the latch holds, which is why its row can be
    // expected later.
    auto latch = Server->BlockNextCall(Q("all_tab_columns"));
    W->CBSearch->setEditText(Q("orders"));
    QTest::mouseClick(W->btnSearch, Qt::LeftButton);
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_EQ(W->btnSearch->text(), Q("Break"));
    EXPECT_EQ(Status(), Q("Executing..."));
    // The window stays usable while the step is held.
    QTest::mouseClick(W->SBCollapse, Qt::LeftButton);
    EXPECT_EQ(W->SBCollapse->text(), Q("Expand"));
    EXPECT_EQ(W->PanelFindDBObjParams->height(), 30);
    // The same button now means Break. The window becomes idle before the test releases the latch,
    // so the break must not wait for the test to let the held call go on.
    QTest::mouseClick(W->btnSearch, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !W->FExecuted; }, 10000));
    latch->Release();
    EXPECT_EQ(Status(), Q("Execution was cancelled by user"));
    EXPECT_EQ(W->btnSearch->text(), Q("Search"));
    // A break keeps the rows of the finished steps and is not treated as an error.
    EXPECT_TRUE(Rows().contains(Q("TABLE|SCOTT|ORDERS|||")));
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty());
    // A second search runs from an empty table.
    Search(Q("customers"));
    EXPECT_EQ(Status(), Q("The search is finished."));
    // ORDERS does not contain "customers", so its row could only be left over from the search that
    // was broken off.
    EXPECT_FALSE(Rows().contains(Q("TABLE|SCOTT|ORDERS|||")));
}

TEST_F(FindDatabaseObjects, IncludeAndExcludeRows)
{
    MakeUnits();
    Open();
    SetBoxes({"CBFindInNames", "CBFindInSourceCodes", "CBTables", "CBColumns", "CBProcedures"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    QTest::mouseClick(W->SBAddTextToFind, Qt::LeftButton);
    QTest::mouseClick(W->SBAddTextToFind, Qt::LeftButton);
    ASSERT_EQ(W->FListOfPanelFind.size(), 2);
    // The first row stays at its default choice and acts as a further condition, the second is
    // switched to Exclude. Of the hits for "order", only ORDER_ID also contains "id" and does not
    // contain "customer".
    W->FListOfPanelFind[0]->CBSearch->setEditText(Q("id"));
    W->FListOfPanelFind[1]->CBIncExc->setCurrentText(Q("Exclude"));
    W->FListOfPanelFind[1]->CBSearch->setEditText(Q("customer"));
    Search(Q("order"));
    EXPECT_EQ(Rows(), QStringList{Q("COLUMN|SCOTT|ORDER_ID|SCOTT.ORDERS||")}) << Rows().join(u'\n').toStdString();
    // An empty row does nothing; a row hidden is gone.
    W->FListOfPanelFind[0]->CBSearch->setEditText(QString());
    // Hiding a row takes it out of the list, so the panel behind index 1 must not be used after
    // this click.
    QTest::mouseClick(W->FListOfPanelFind[1]->SBHideSearchField, Qt::LeftButton);
    EXPECT_EQ(W->FListOfPanelFind.size(), 1);
    Search(Q("order"));
    EXPECT_TRUE(Rows().contains(Q("TABLE|SCOTT|ORDERS|||"))) << Rows().join(u'\n').toStdString();
}

TEST_F(FindDatabaseObjects, HistoryAndSettingsFile)
{
    Open();
    SetBoxes({"CBFindInNames", "CBTables"});
    // The history belongs to the main form, not to the window, so it outlives the window deleted
    // below and is filled here without going through the window.
    QStringList& history = FrmMain->FFindStringList;
    // The fifty entries and the first search reach the limit of 51. The next search puts "more" in
    // front and pushes out text49, so text48 is last.
    for (int i = 0; i < 50; ++i) history << QStringLiteral("text%1").arg(i);
    Search(Q("new"));
    EXPECT_EQ(history.size(), 51);
    EXPECT_EQ(history.first(), Q("new"));
    Search(Q("more"));
    EXPECT_EQ(history.size(), 51);
    EXPECT_EQ(history.last(), Q("text48"));
    // Found again without regard to case: moved to the top, kept once.
    Search(Q("TEXT3"));
    EXPECT_EQ(history.size(), 51);
    EXPECT_EQ(history.first(), Q("TEXT3"));
    EXPECT_FALSE(history.contains(Q("text3")));
    EXPECT_EQ(W->CBSearch->itemText(0), Q("TEXT3"));
    // The file is read only after the close query has agreed and the window has been destroyed, so
    // the settings must have been written by then.
    EXPECT_TRUE(W->FormCloseQuery());
    delete W;
    W = nullptr;
    const QString file = TFrmFindDatabaseObjects::GetSettingsFileName();
    {
        rtl::TIniFile ini(file);
        EXPECT_EQ(ini.ReadString(Q("CheckBoxes"), Q("CBTables"), QString()), Q("1"));
        EXPECT_EQ(ini.ReadString(Q("CheckBoxes"), Q("CBViews"), QString()), Q("0"));
    }
    // Missing keys keep the form's defaults; an unreadable value counts as ticked.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each check below covers another case: CBViews=0 is read as off, "yes" is not a number and
    // counts as ticked, and the keys for CBTables and CBSchedulers are missing, so these take
    // their different form defaults.
    f.write("[CheckBoxes]\nCBViews=0\nCBCaseSensitive=yes\n");
    f.close();
    Open();
    EXPECT_FALSE(W->Box(Q("CBViews"))->isChecked());
    EXPECT_TRUE(W->Box(Q("CBCaseSensitive"))->isChecked());
    EXPECT_TRUE(W->Box(Q("CBTables"))->isChecked());
    EXPECT_FALSE(W->Box(Q("CBSchedulers"))->isChecked());
    // The new window fills its list from the main form's history, which the replaced settings file
    // does not touch.
    EXPECT_EQ(W->CBSearch->itemText(0), Q("TEXT3"));
    // Clearing the main form's list stops this test's entries from turning up in a later search
    // window.
    history.clear();
}

TEST_F(FindDatabaseObjects, SchedulerHits)
{
    // The query runs on the stand-in's views under both owner choices (it keeps no scheduler objects).
    Open();
    SetBoxes({"CBSchedulers", "CBSchedulersComments"});
    // With no rows to expect, the useful check is that neither form of the query brings up an
    // error window.
    for (const char* owner : {"<CURRENT USER>", "<ALL USERS>"}) {
        W->CBUsersList->setEditText(Q(owner));
        Search(Q("orders"));
        EXPECT_TRUE(Rows().isEmpty()) << owner;
        EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty()) << Ui.Texts(Q("errorwindow")).join(u'\n').toStdString();
    }
    delete W;
    W = nullptr;
    // The rows test two things. NIGHTLY comes twice with a different P1 and must give one row in
    // the grid, and the owner '~' must appear there as an empty owner.
    Server->OnMatch(Q("ALL_SCHEDULER_JOBS"), TStandinAnswer::Query({{QStringLiteral("T")}, {QStringLiteral("OWNER")}, {QStringLiteral("N")},
                                                             {QStringLiteral("COMMENTS")}, {QStringLiteral("P1")}, {QStringLiteral("P2")}},
                                                            {{Q("JOB"), Q("SCOTT"), Q("NIGHTLY"), Q("runs the orders"), Q("begin null; end;"), QVariant()},
                                                             {Q("JOB"), Q("SCOTT"), Q("NIGHTLY"), Q("runs the orders"), Q("x"), QVariant()},
                                                             {Q("WINDOW"), Q("~"), Q("NIGHT_WINDOW"), Q("orders at night"), QVariant(), QVariant()}}));
    Open();
    SetBoxes({"CBSchedulersComments"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("orders"));
    EXPECT_EQ(Rows(), (QStringList{Q("JOB|SCOTT|NIGHTLY|||"), Q("WINDOW||NIGHT_WINDOW|||")})) << Rows().join(u'\n').toStdString();
    // Without the comments box only the actions are tested.
    SetBoxes({"CBSchedulers"});
    // The prepared answer returns its rows whatever condition is sent, and IsHit lets everything
    // pass in the anywhere mode. Another mode is chosen so that the window tests the values
    // itself. "orders" occurs only in the comments, which are not tested with that box off.
    W->CBAnywhere->setCurrentIndex(2);
    Search(Q("orders"));
    EXPECT_TRUE(Rows().isEmpty()) << Rows().join(u'\n').toStdString();
}

TEST_F(FindDatabaseObjects, MenuVisibility)
{
    MakeUnits();
    Open();
    SetBoxes({"CBFindInNames", "CBTables", "CBProcedures", "CBColumns"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    // The menu stays shut on an empty grid.
    emit W->DBGridFindDatabaseObjects->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(W->PMFindDatabaseObjects->isVisible());
    Search(Q("orders"));
    // The two kinds differ where it matters: a table can be queried but not recompiled, a
    // procedure the other way round, and both can be opened and dropped.
    struct {
        const char* Type;
        const char* Name;
        bool Open, Query, Drop, Recompile;
    } cases[] = {
        {"TABLE", "ORDERS", true, true, true, false},
        {"PROCEDURE", "P_ORDERS", true, false, true, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(GotoRow(Q(c.Type), Q(c.Name))) << c.Name;
        // The popup handler is called without opening the menu. It sets the actions' visibility
        // for the current row, so GotoRow has to come first in each round.
        W->PMFindDatabaseObjectsPopup();
        EXPECT_EQ(W->OpenFDbObj1->isVisible(), c.Open) << c.Name;
        EXPECT_EQ(W->QueryDataFDbObj1->isVisible(), c.Query) << c.Name;
        EXPECT_EQ(W->DropFDbObj1->isVisible(), c.Drop) << c.Name;
        EXPECT_EQ(W->RecompileFDbObj1->isVisible(), c.Recompile) << c.Name;
        EXPECT_FALSE(W->ViewFDbObj1->isVisible());
        EXPECT_FALSE(W->CompareFDbObj1->isVisible());
        EXPECT_TRUE(W->Hidefromset1->isVisible());
    }
    // The window is already open when the preference changes. The handler must read it at each
    // popup for the two read-only items to appear.
    Prefs().Set(Pref::CBShowReadOnlyMenuItems, true);
    ASSERT_TRUE(GotoRow(Q("TABLE"), Q("ORDERS")));
    W->PMFindDatabaseObjectsPopup();
    EXPECT_TRUE(W->ViewFDbObj1->isVisible());
    EXPECT_TRUE(W->ViewDataFDbObj1->isVisible());
}

TEST_F(FindDatabaseObjects, OpenQueryHideAndDrop)
{
    MakeUnits();
    Open();
    SetBoxes({"CBFindInNames", "CBFindInSourceCodes", "CBTables", "CBProcedures", "CBColumns", "CBConstraints"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("orders"));
    // Each action works on the current row, so GotoRow stands before every change of object. The
    // order of the triggers is the order of the expected Calls entries.
    ASSERT_TRUE(GotoRow(Q("PROCEDURE"), Q("P_ORDERS")));
    W->OpenFDbObj1->trigger();
    ASSERT_TRUE(GotoRow(Q("TABLE"), Q("ORDERS")));
    W->OpenFDbObj1->trigger();
    W->QueryDataFDbObj1->trigger();
    ASSERT_TRUE(GotoRow(Q("CONSTRAINT"), Q("ORDERS_PK")));
    W->OpenFDbObj1->trigger();
    W->DDLFDbObj1->trigger();
    // The procedure goes to the script editor at its first matched line, which is 1 in ;1;4;17;.
    // The table and the constraint go to the object editor, the constraint with X_ORDERS as its
    // sub name. DDL takes the text of the GetDDLForObj route to the command window.
    EXPECT_EQ(Calls, (QStringList{Q("program PROCEDURE SCOTT.P_ORDERS line 1"), Q("open TABLE SCOTT.ORDERS [] 0"),
                                  Q("query TABLE SCOTT.ORDERS 0"), Q("open CONSTRAINT SCOTT.ORDERS_PK [X_ORDERS] 0"),
                                  Q("cmd -- ddl of SCOTT.ORDERS_PK\n")}));
    // Hide from set leaves the database alone.
    const int before = W->MT_FindDbObj->RecordCount();
    ASSERT_TRUE(GotoRow(Q("TABLE"), Q("ORDERS")));
    W->Hidefromset1->trigger();
    EXPECT_EQ(W->MT_FindDbObj->RecordCount(), before - 1);
    EXPECT_FALSE(Rows().contains(Q("TABLE|SCOTT|ORDERS|||")));
    // Drop asks, drops and takes the row away; No keeps it. The browser shown reloads its folder.
    Frm->UpdateUsersListCB();
    Frm->show();
    TObjNode* procedures = Root(Q("Procedures"));
    ASSERT_TRUE(procedures);
    Expand(procedures);
    ASSERT_TRUE(Captions(procedures).contains(Q("P_ORDERS")));
    ASSERT_TRUE(GotoRow(Q("PROCEDURE"), Q("P_ORDERS")));
    // The answer is queued before the trigger because the question is asked while the action runs.
    Ui.Answer(vcl::IDNO);
    W->DropFDbObj1->trigger();
    EXPECT_EQ(Ui.Last().Text, Q("Drop procedure SCOTT.P_ORDERS?"));
    // Besides showing that No keeps the row, this call puts the cursor back on it for the second
    // drop.
    EXPECT_TRUE(GotoRow(Q("PROCEDURE"), Q("P_ORDERS")));
    Ui.Answer(vcl::IDYES);
    W->DropFDbObj1->trigger();
    EXPECT_FALSE(Rows().join(u'\n').contains(Q("P_ORDERS")));
    EXPECT_FALSE(Executed().filter(Q("drop procedure"), Qt::CaseInsensitive).isEmpty());
    // The row is gone from the grid and the name from the browser's folder, although the drop was
    // started in the search window and not in the browser.
    EXPECT_FALSE(Captions(procedures).contains(Q("P_ORDERS"))) << Captions(procedures).join(u' ').toStdString();
}

TEST_F(FindDatabaseObjects, RecompileNamesAFailure)
{
    MakeUnits();
    Run({"create or replace procedure p_broken_orders is begin null; end;"});
    // The error is attached to the existing procedure after it was created, so the failure first
    // shows when the window recompiles it.
    Server->SetCompileErrors(Q("SCOTT.P_BROKEN_ORDERS"), {Q("1:27:PLS-00201: identifier 'ORDERS_NOTHING' must be declared")});
    Open();
    SetBoxes({"CBFindInNames", "CBProcedures"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("orders"));
    W->DBGridFindDatabaseObjects->SelectedRows().SelectAll();
    ASSERT_EQ(W->DBGridFindDatabaseObjects->SelectedRows().Count(), 2);
    Server->ClearLog();
    W->RecompileFDbObj1->trigger();
    WaitIdle();
    // Both units must be compiled: the failure of one does not stop the run over the selected
    // rows.
    EXPECT_EQ(Executed().filter(Q("alter procedure"), Qt::CaseInsensitive).size(), 2) << Executed().join(u'\n').toStdString();
    EXPECT_TRUE(Status().contains(Q("SCOTT.P_BROKEN_ORDERS"))) << Status().toStdString();
    // ORA-24344 is the database's code for a unit that was stored with compilation errors. The
    // status names only the failing unit and not P_ORDERS.
    EXPECT_TRUE(Status().contains(Q("ORA-24344"))) << Status().toStdString();
    EXPECT_FALSE(Status().contains(Q("SCOTT.P_ORDERS:"))) << Status().toStdString();
}

TEST_F(FindDatabaseObjects, GridColumnsAndTheirFilterCells)
{
    Open();
    // The index into this table is also the position in the grid, so the order of the columns is
    // checked along with their titles. The picture and count columns have no filter cell.
    struct {
        const char* Field;
        const char* Title;
        bool FilterCell;
    } cases[] = {
        {"Img", " ", false},     {"Cnt", "Count", false},   {"Type", "Type", true},         {"Owner", "Owner", true},
        {"Name", "Name", true},  {"Parent", "Parent", true}, {"Compiled", "Compiled", true},
    };
    grid::TDBGridColumnsEh& cols = W->DBGridFindDatabaseObjects->Columns();
    ASSERT_EQ(cols.Count(), int(std::size(cases)));
    for (int i = 0; i < cols.Count(); ++i) {
        EXPECT_EQ(cols[i]->FieldName(), Q(cases[i].Field)) << i;
        EXPECT_EQ(cols[i]->Title().Caption(), Q(cases[i].Title)) << cases[i].Field;
        EXPECT_EQ(cols[i]->STFilterVisible(), cases[i].FilterCell) << cases[i].Field;
    }
}

TEST_F(FindDatabaseObjects, DbmsMetadataOfTheRowsInAnSqlWindow)
{
    MakeUnits();
    // This route is not replaced in SetUp, so the test adds it. TearDown puts back the whole set
    // of routes and removes it again.
    UObjectsOperations::Routes().NewSQLWindowWithText = [this](const QString& text, const QString&) { Calls << QStringLiteral("sql ") + text; };
    Open();
    SetBoxes({"CBFindInNames", "CBTables", "CBProcedures"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("orders"));
    ASSERT_TRUE(GotoRow(Q("TABLE"), Q("ORDERS")));
    W->PMFindDatabaseObjectsPopup();
    EXPECT_TRUE(W->dbmsmetadata1->menuAction()->isEnabled());
    EXPECT_TRUE(W->dbmsmetadata1->menuAction()->isVisible());
    // One row: its DDL alone.
    W->DDL1->trigger();
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_TRUE(Calls[0].startsWith(Q("sql \n  CREATE TABLE \"SCOTT\".\"ORDERS\""))) << Calls[0].toStdString();
    EXPECT_FALSE(Calls[0].endsWith(Q("\r\n")));
    // Selected rows: each text followed by a line end.
    Calls.clear();
    // The answer hands its text back in the out parameter x, and the same text serves every row.
    // The expected result is then simply that text with its line end, repeated once for each
    // selected row.
    Server->OnMatch(Q("get_xml"), TStandinAnswer::Done(0, {{Q("x"), Q("<ROWSET/>")}}));
    W->DBGridFindDatabaseObjects->SelectedRows().SelectAll();
    const int n = W->DBGridFindDatabaseObjects->SelectedRows().Count();
    ASSERT_GE(n, 2);
    W->XML1->trigger();
    EXPECT_EQ(Calls, QStringList{Q("sql ") + Q("<ROWSET/>\r\n").repeated(n)});
}

TEST_F(FindDatabaseObjects, CompareTwoRowsAndHideSelectedRows)
{
    MakeUnits();
    Run({"create or replace procedure p_more_orders is begin null; end;", "create table orders_archive (id number)"});
    Open();
    SetBoxes({"CBFindInNames", "CBTables", "CBViews", "CBProcedures"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("orders"));
    grid::TBMListEh& selected = W->DBGridFindDatabaseObjects->SelectedRows();
    // The selection is rebuilt from nothing: each named row is made current and then marked, which
    // is how the grid keeps its selected rows. The selected reference stays tied to the grid, so
    // later checks see its present state.
    const auto select = [this, &selected](std::initializer_list<std::pair<const char*, const char*>> rows) {
        selected.Clear();
        for (const auto& [type, name] : rows) {
            ASSERT_TRUE(GotoRow(Q(type), Q(name))) << name;
            selected.SetCurrentRowSelected(true);
        }
    };
    // Compare needs exactly two rows of the same type. One row, three rows, or a table with a view
    // must leave the action hidden.
    struct {
        std::initializer_list<std::pair<const char*, const char*>> Rows;
        bool Compare;
    } cases[] = {
        {{{"PROCEDURE", "P_ORDERS"}, {"PROCEDURE", "P_MORE_ORDERS"}}, true},
        {{{"TABLE", "ORDERS"}, {"TABLE", "ORDERS_ARCHIVE"}}, true},
        {{{"TABLE", "ORDERS"}, {"VIEW", "CUSTOMER_ORDERS"}}, false},
        {{{"PROCEDURE", "P_ORDERS"}}, false},
        {{{"PROCEDURE", "P_ORDERS"}, {"PROCEDURE", "P_MORE_ORDERS"}, {"TABLE", "ORDERS"}}, false},
    };
    for (const auto& c : cases) {
        select(c.Rows);
        W->PMFindDatabaseObjectsPopup();
        EXPECT_EQ(W->CompareFDbObj1->isVisible(), c.Compare) << c.Rows.begin()->second << " and " << c.Rows.size() - 1 << " more";
    }
    // The first row's DDL beside the second's in the compare program.
    QTemporaryDir dir;
    const QString log = dir.filePath(Q("files.txt")), program = dir.filePath(Q("compare.sh"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script appends the contents of each argument to the log, so the log shows both what
        // the two files held and which was passed first.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do cat \"$a\" >> '%1'; done\n").arg(log).toUtf8());
        f.close();
        // The file is closed before it is made executable and run, since Linux refuses to start a
        // program that is still open for writing.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString savedProgram = Prefs().Get(Pref::EFileCompareProgram);
    Prefs().Set(Pref::EFileCompareProgram, program);
    select({{"PROCEDURE", "P_ORDERS"}, {"PROCEDURE", "P_MORE_ORDERS"}});
    W->CompareFDbObj1->trigger();
    // The preference is restored before the next assertion, which could leave the test early and
    // would otherwise keep the script's path set.
    Prefs().Set(Pref::EFileCompareProgram, savedProgram);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The log is read straight after the trigger, so the action must not return before the compare
    // program has finished.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), Q("-- ddl of SCOTT.P_ORDERS\n-- ddl of SCOTT.P_MORE_ORDERS\n"));
    // Hide from set takes exactly the three selected rows away and leaves the database alone.
    const int before = W->MT_FindDbObj->RecordCount();
    select({{"PROCEDURE", "P_ORDERS"}, {"TABLE", "ORDERS_ARCHIVE"}, {"VIEW", "CUSTOMER_ORDERS"}});
    // The log is cleared after the rows are selected, so anything found in it later was sent by
    // hiding them.
    Server->ClearLog();
    W->Hidefromset1->trigger();
    EXPECT_EQ(W->MT_FindDbObj->RecordCount(), before - 3);
    EXPECT_EQ(selected.Count(), 0);
    const QString rows = Rows().join(u'\n');
    // The bars on both sides make the names exact: without them P_ORDERS or ORDERS could be found
    // inside another name.
    for (const char* gone : {"|P_ORDERS|", "|ORDERS_ARCHIVE|", "|CUSTOMER_ORDERS|"}) EXPECT_FALSE(rows.contains(Q(gone))) << gone;
    for (const char* kept : {"|P_MORE_ORDERS|", "TABLE|SCOTT|ORDERS|"}) EXPECT_TRUE(rows.contains(Q(kept))) << kept;
    EXPECT_TRUE(Executed().isEmpty()) << Executed().join(u'\n').toStdString();
}

TEST_F(FindDatabaseObjects, RecompileRunsOnTheWorkerAndBreakStopsIt)
{
    MakeUnits();
    Run({"create or replace procedure p_more_orders is begin null; end;"});
    Open();
    SetBoxes({"CBFindInNames", "CBProcedures"});
    W->CBUsersList->setEditText(Q("<ALL USERS>"));
    Search(Q("orders"));
    W->DBGridFindDatabaseObjects->SelectedRows().SelectAll();
    ASSERT_EQ(W->DBGridFindDatabaseObjects->SelectedRows().Count(), 2);
    Server->ClearLog();
    // The first of the two compilations is held, which leaves the second still to come when the
    // break is pressed.
    auto latch = Server->BlockNextCall(Q("alter procedure"));
    W->RecompileFDbObj1->trigger();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    // The window's thread goes on while the worker compiles; the window is busy meanwhile.
    EXPECT_EQ(W->btnSearch->text(), Q("Break"));
    EXPECT_EQ(Status(), Q("Executing..."));
    // The grid has rows here, unlike in the empty-grid case, so it is the running work that keeps
    // the menu shut.
    emit W->DBGridFindDatabaseObjects->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(W->PMFindDatabaseObjects->isVisible());
    QTest::mouseClick(W->btnSearch, Qt::LeftButton);
    WaitIdle();
    latch->Release();
    EXPECT_EQ(Status(), Q("Execution was cancelled by user"));
    EXPECT_EQ(W->btnSearch->text(), Q("Search"));
    // The second unit is not compiled after the break.
    EXPECT_LE(Executed().filter(Q("alter procedure"), Qt::CaseInsensitive).size(), 1) << Executed().join(u'\n').toStdString();
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The detail panel

class FindDatabaseObjectsDetail : public FindDatabaseObjects {
protected:
    // Opens the window and searches sources only, so each row has matched lines to show. It has
    // the same name as the fixture's Expand for browser nodes and hides it in this class.
    void Expand(const char* text)
    {
        Open();
        SetBoxes({"CBFindInSourceCodes", "CBProcedures", "CBViews"});
        W->CBUsersList->setEditText(Q("<ALL USERS>"));
        Search(Q(text));
    }
    // A unit's lines come from the worker: the panel opens once they are read.
    QList<TFrmFindDBObjExpndPanel*> ExpandRow(int row)
    {
        // The first request usually only starts the reading, and its return value is not used. The
        // wait needs both conditions, because the window is also idle when the reading failed and
        // no row was expanded.
        W->DBGridFindDatabaseObjects->RowDetail().Expand(row);
        EXPECT_TRUE(testsupport::WaitUntil(
            [this, row] { return !W->FExecuted && W->DBGridFindDatabaseObjects->RowDetail().ExpandedRow() == row; }, 10000));
        return W->DetailPanels();
    }
};

TEST_F(FindDatabaseObjectsDetail, TwoMatchedLinesTwoEditors)
{
    Run({"create or replace procedure p_two is\n  a number;\n  b number;\nbegin\n  a := 1; -- mark\n  b := 2;\n  a := 3; -- mark\n"
         "  b := 4;\n  a := 5;\n  null;\nend;"});
    Expand("-- mark");
    ASSERT_EQ(Rows(), QStringList{Q("PROCEDURE|SCOTT|P_TWO||;5;7;|2")});
    EXPECT_TRUE(W->DBGridFindDatabaseObjects->RowDetail().HasDetail(0));
    const QList<TFrmFindDBObjExpndPanel*> p = ExpandRow(0);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0]->LineNumbers(), (QStringList{Q("3"), Q("4"), Q("5"), Q("6"), Q("7")}));
    EXPECT_EQ(p[1]->LineNumbers(), (QStringList{Q("5"), Q("6"), Q("7"), Q("8"), Q("9")}));
    EXPECT_EQ(p[0]->SMSrcText->LineText(2), Q("  a := 1; -- mark"));
    EXPECT_EQ(p[1]->LabelNo->text(), Q("2"));
    // Five lines make 95, which is 19 for each line. Two panels and 2 more give the height of the
    // whole detail area, 192.
    EXPECT_EQ(p[0]->height(), 95);
    EXPECT_EQ(W->DBGridFindDatabaseObjects->RowDetail().Height(), 2 * 95 + 2);
    // More lines above (from 3 to 1: two lines added, then nothing) and below.
    QTest::mouseClick(p[0]->SBPlusLinesTop, Qt::LeftButton);
    WaitIdle();
    EXPECT_EQ(p[0]->GoLineTop, 1);
    EXPECT_EQ(p[0]->LineNumbers().first(), Q("1"));
    // The stored source starts with the word "procedure", without "create or replace", so the
    // numbering begins there too.
    EXPECT_EQ(p[0]->SMSrcText->LineText(0), Q("procedure p_two is"));
    QTest::mouseClick(p[1]->SBPlusLinesBottom, Qt::LeftButton);
    WaitIdle();
    EXPECT_EQ(p[1]->GoLineBottom, 12);
    EXPECT_EQ(p[1]->LineNumbers().last(), Q("11"));
    EXPECT_EQ(p[1]->SMSrcText->LineText(p[1]->SMSrcText->LinesCount() - 1), Q("end;"));
    // Go opens the unit at the matched line.
    QTest::mouseClick(p[1]->SBGo, Qt::LeftButton);
    EXPECT_EQ(Calls, QStringList{Q("program PROCEDURE SCOTT.P_TWO line 7")});
    // Without the window's session more lines are refused, and nothing changes.
    W->OraSession1->Disconnect();
    QTest::mouseClick(p[1]->SBPlusLinesBottom, Qt::LeftButton);
    EXPECT_FALSE(W->FExecuted);
    EXPECT_EQ(Ui.Texts(Q("errorwindow")), QStringList{Q("You haven't connected to database")});
    EXPECT_EQ(p[1]->GoLineBottom, 12);
}

TEST_F(FindDatabaseObjectsDetail, HeightsByPreferenceAndCount)
{
    Run({"create or replace procedure p_six is\nbegin\n  null; -- s\n  null; -- s\n  null; -- s\n  null; -- s\n  null; -- s\n"
         "  null; -- s\nend;",
         "create or replace procedure p_first is begin null; -- f\nend;"});
    // Four lines give a height of 76, again 19 for each. The preference is set before the window
    // is opened.
    Prefs().Set(Pref::SECountLinesSrcCode, 4);
    Expand("-- f");
    ASSERT_EQ(Rows(), QStringList{Q("PROCEDURE|SCOTT|P_FIRST||;1;|1")});
    QList<TFrmFindDBObjExpndPanel*> p = ExpandRow(0);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->height(), 76);
    // A match on line 1 shows lines from 1.
    EXPECT_EQ(p[0]->LineNumbers(), (QStringList{Q("1"), Q("2")}));
    // The bound is 1 + 2 = 3 while the unit has only two lines, so it is larger than the last
    // number shown.
    EXPECT_EQ(p[0]->GoLineBottom, 3);
    delete W;
    W = nullptr;
    Prefs().Set(Pref::SECountLinesSrcCode, 5);
    Expand("-- s");
    p = ExpandRow(0);
    ASSERT_EQ(p.size(), 6);
    // Six panels of 95 would need at least 570. The detail area stops at 482 so that a unit with
    // many matches does not fill the grid.
    EXPECT_EQ(W->DBGridFindDatabaseObjects->RowDetail().Height(), 482);
}

TEST_F(FindDatabaseObjectsDetail, ChangedUnitAndViewLines)
{
    Run({"create or replace procedure p_gone is\nbegin\n  null;\n  null;\n  null; -- g\n  null;\nend;"});
    RunDemoSchema();
    Expand("-- g");
    ASSERT_EQ(Rows().size(), 1);
    Run({"create or replace procedure p_gone is begin null; end;"});
    EXPECT_FALSE(W->DBGridFindDatabaseObjects->RowDetail().Expand(0));
    WaitIdle();
    // Nothing is expanded when no lines come back; the user gets a message asking for a new search
    // instead of an empty panel.
    EXPECT_EQ(W->DBGridFindDatabaseObjects->RowDetail().ExpandedRow(), -1);
    EXPECT_EQ(Ui.Texts(Q("errorwindow")), QStringList{Q("Error: Rows didn't find.\r\nPlease repeat search.")});
    delete W;
    W = nullptr;
    Expand("total_amount");
    ASSERT_EQ(Rows(), QStringList{Q("VIEW|SCOTT|CUSTOMER_ORDERS||;2;|1")});
    const QList<TFrmFindDBObjExpndPanel*> p = ExpandRow(0);
    ASSERT_EQ(p.size(), 1);
    // The view's text is numbered from 2 and the match is on that first line, so there is nothing
    // above it to show.
    EXPECT_EQ(p[0]->LineNumbers().first(), Q("2"));
    EXPECT_TRUE(p[0]->SMSrcText->Text().contains(Q("total_amount")));
    QTest::mouseClick(p[0]->SBGo, Qt::LeftButton);
    // A view goes to the object editor route, which takes no line number, unlike the script editor
    // used for procedures.
    EXPECT_EQ(Calls, QStringList{Q("editor VIEW SCOTT.CUSTOMER_ORDERS")});
}

TEST_F(FindDatabaseObjectsDetail, LinesAreReadOnTheWorkerAndBreakEndsThem)
{
    Run({"create or replace procedure p_held is\nbegin\n  null; -- h\nend;"});
    Expand("-- h");
    ASSERT_EQ(Rows().size(), 1);
    auto latch = Server->BlockNextCall(Q("line between"));
    // The result is false because the lines are still to be read. The latch holds that very
    // statement, so the state in between can be checked.
    EXPECT_FALSE(W->DBGridFindDatabaseObjects->RowDetail().Expand(0));
    ASSERT_TRUE(latch->WaitUntilBlocked());
    // The window's thread goes on; the window is busy as during a search.
    EXPECT_EQ(W->btnSearch->text(), Q("Break"));
    EXPECT_EQ(Status(), Q("Executing..."));
    // A disabled grid keeps the user from expanding another row or changing the rows while the
    // worker reads for this one.
    EXPECT_FALSE(W->DBGridFindDatabaseObjects->isEnabled());
    QTest::mouseClick(W->btnSearch, Qt::LeftButton);
    WaitIdle();
    latch->Release();
    EXPECT_EQ(Status(), Q("Execution was cancelled by user"));
    EXPECT_EQ(W->DBGridFindDatabaseObjects->RowDetail().ExpandedRow(), -1);
    EXPECT_TRUE(W->DBGridFindDatabaseObjects->isEnabled());
    EXPECT_TRUE(Ui.Texts(Q("errorwindow")).isEmpty());
    // Asked again, the panel opens with the lines.
    const QList<TFrmFindDBObjExpndPanel*> p = ExpandRow(0);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->LineNumbers(), (QStringList{Q("1"), Q("2"), Q("3"), Q("4")}));
}

} // namespace
