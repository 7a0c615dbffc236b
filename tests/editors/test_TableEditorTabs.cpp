// The table editor's Stats and Data pages, its grids' menus (print, export, rebuild, the
// referenced table of a foreign key) and the name menu's rename and copies, on the stand-in.

#include <algorithm>
#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Strings.h"
#include "core/UObjectsOperations.h"
#include "editors/UFrmEditorTable.h"
#include "editors/UObjectEditors.h"
#include "framework/UResultViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/grid/PrintDBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "support/SQLWindowFixture.h"

namespace {

// Takes UTF-8 bytes, so the `const char*` members of the case tables and lambda arguments below
// can go through the same call as plain literals.
QString L(const char* s)
{
    return QString::fromUtf8(s);
}

// The fixture gives each test a fresh set of tables. HR.EMPLOYEES is the target of a foreign key
// in another schema, DOCS carries two LOB columns, ORDERS has two rows, an extra index and keys,
// and "Mixed Case" needs quoting to be found. A test that changes this data affects no other
// expectation as long as SetUp builds it again.
class TableEditorTabsTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the statements below go through
        // DM->OraSessionMain. The routes are copied before one of them is replaced, otherwise
        // TearDown would put the replacement back.
        TSQLWindowFixture::SetUp();
        Saved = UObjectsOperations::Routes();
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        TFrmEditorTable::Register();
        // The order matters: the user comes before his table, and hr.employees before the foreign
        // key that references it. Unquoted names are stored in upper case, hence ORDERS and DOCS
        // in the tests, while "Mixed Case" keeps its spelling. The closing commit makes the
        // inserted rows visible to the sessions the editors open for themselves.
        for (const char* sql : {"create user hr identified by hr",
                                "create table hr.employees (id number primary key, code varchar2(10))",
                                "create table orders (id number primary key, note varchar2(10), emp number, "
                                "constraint orders_emp foreign key (emp) references hr.employees (id))",
                                "create index orders_note on orders (note)", "create table docs (id number, body clob, pic blob)",
                                "insert into orders (id, note) values (1, 'one')", "insert into orders (id, note) values (2, 'two')",
                                "create table \"Mixed Case\" (id number, txt varchar2(10))",
                                "insert into \"Mixed Case\" values (7, 'seven')", "commit"})
            DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    }
    void TearDown() override
    {
        // Removes whatever class is registered for tables at that moment, so a factory put in by a
        // test that stopped at a failed ASSERT does not reach the next test. The base fixture is
        // torn down last, mirroring SetUp.
        UObjectEditors::UnregisterEditorClass(igTable);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    // Opens an editor for an existing table and returns after its load has ended. A failed cast or
    // a load that does not end is recorded with EXPECT, which does not stop the test, so callers
    // follow with ASSERT_NE on the pointer. Tests that look at the time before the load's end call
    // OpenObjectEditor themselves.
    TFrmEditorTable* Open(const QString& owner, const QString& name)
    {
        auto* e = dynamic_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, owner, name, QString(), false, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) { EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; })); }
        return e;
    }
    // Activates the page and then runs the change handler explicitly. Because of the explicit
    // call, showing a page that is already active runs its handler again; the tests on the grant
    // message and on the dropped table use this to have the page read a second time.
    static void ShowPage(TFrmEditorTable* e, vcl::TTabSheet* page)
    {
        e->PCEditTable->SetActivePage(page);
        vcl::RunHandled(e, [e] { e->PCEditTableChange(); });
    }
    // Reads MTStats, the table holding the statistics, and not a widget, so a value can be checked
    // by field name whatever the grid displays.
    static QString Stat(TFrmEditorTable* e, const char* field) { return e->MTStats->FieldByName(L(field))->AsString(); }
    // Runs on the main session, not on the one an editor opens for itself. It therefore shows an
    // editor's edits after they are committed, which is what the transaction tests depend on. A
    // query without rows gives an empty string, the same as QString() in a comparison.
    static QString One(const QString& sql)
    {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
    }
    // The sizes the page shows for a sum of bytes and extents.
    static QString SizeText(const QString& bytes) { return UFunc::AddSpaceToStrNumbers(UFunc::BytesToStr(bytes.toLongLong())); }
    static QStringList Items(QMenu* m)
    {
        QStringList out;
        // A submenu counts as one entry under its own title, here "Export"; its items are not
        // listed. Disabled items stay in the list, so a difference in it means an action was
        // added, removed, renamed, moved or hidden.
        for (QAction* a : m->actions())
            if (!a->isSeparator() && a->isVisible()) out << a->text();
        return out;
    }
    static QAction* Item(QMenu* m, const QString& path)
    {
        // Depth-first search for an exact text; despite its name, `path` is the text of a single
        // item and is not split. For "CSV file" the search passes the entries before "Export",
        // enters that submenu and returns the item there. With equal texts the first one met wins,
        // and nullptr means none matched.
        for (QAction* a : m->actions()) {
            if (a->text() == path) return a;
            if (a->menu())
                if (QAction* sub = Item(a->menu(), path)) return sub;
        }
        return nullptr;
    }
    // A widget's name, class, state and what it holds.
    static QString Described(QWidget* w, QWidget* page)
    {
        // Visibility is taken relative to the page, so it tells whether the widget would show once
        // the page does, without depending on the window itself being on screen. The text is meant
        // for comparing two windows, so any property added here is compared for every widget of
        // the pages described.
        QString s = w->objectName() + u' ' + QLatin1String(w->metaObject()->className()) + (w->isEnabled() ? L(" on") : L(" off"))
                    + (w->isVisibleTo(page) ? L(" shown") : L(" hidden"));
        // The casts below are separate tests, not a chain: each gives nullptr for a widget of
        // another class and then adds nothing, while a widget that fits more than one gets the
        // text of each.
        if (auto* c = qobject_cast<QComboBox*>(w))
            s += u' ' + c->currentText() + u' ' + QString::number(c->count()) + (c->isEditable() ? L(" editable") : L(""));
        // The base colour is included because a field can differ in its background while its text
        // and read-only state are equal.
        if (auto* l = qobject_cast<QLineEdit*>(w))
            s += u' ' + l->text() + (l->isReadOnly() ? L(" read-only ") : L(" ")) + l->palette().color(QPalette::Base).name();
        if (auto* b = qobject_cast<QCheckBox*>(w)) s += b->isChecked() ? L(" checked") : L(" unchecked");
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) s += u' ' + m->toPlainText() + (m->isReadOnly() ? L(" read-only") : L(""));
        if (auto* g = qobject_cast<grid::TDBGridEh*>(w)) {
            s += u' ' + QString::number(int(g->contextMenuPolicy()));
            for (int i = 0; i < g->Columns().Count(); ++i) {
                // Column state goes in field by field, with the button style and alignment as
                // numbers. Width is among them, so two grids whose columns were sized differently
                // give different texts even when their rows are the same.
                const grid::TColumnEh* c = g->Columns()[i];
                s += u'\n' + c->FieldName() + u' ' + c->Title().Caption() + u' ' + QString::number(c->Width()) + (c->Visible() ? L(" shown") : L(" hidden"))
                     + (c->ReadOnly() ? L(" read-only ") : L(" ")) + QString::number(int(c->ButtonStyle())) + u' ' + c->PickList().join(u',')
                     + QString::number(int(c->Alignment()));
            }
        }
        if (auto* v = qobject_cast<grid::TDBVertGridEh*>(w))
            for (int i = 0; i < v->Rows().Count(); ++i) s += u'\n' + v->Rows()[i]->FieldName() + u' ' + v->Rows()[i]->Title().Caption();
        if (auto* b = qobject_cast<QToolBar*>(w))
            for (QAction* a : b->actions())
                s += u'\n' + a->objectName() + u' ' + a->text() + (a->isEnabled() ? L(" on") : L(" off")) + (a->isVisible() ? L(" shown") : L(" hidden"));
        return s;
    }
    // A copy of the whole route table, so a test may replace further routes, as the one for the
    // referenced table does with two of them, without restoring them itself.
    UObjectsOperations::TRoutes Saved;
};

TEST_F(TableEditorTabsTest, StatsShowTheDictionaryRowAndTheSegmentSums)
{
    // DOCS is used for its clob and blob columns: their segments are what the "Include Lobs" box
    // adds to or takes from the sums.
    TFrmEditorTable* e = Open(L("SCOTT"), L("DOCS"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->CBStatsShowTableInfo->text(), L("Show Table Info"));
    EXPECT_EQ(e->CBStatsShowSizeExtents->text(), L("Show Size/Extents"));
    EXPECT_EQ(e->CBStatsIncludeLobs->text(), L("Include Lobs"));
    // The row counts are grouped in threes.
    e->MTTableInfo->Edit();
    // The count is written into MTTableInfo before the page is shown, since the Stats row is
    // filled from it at that point. 1234567 then has to appear as "1 234 567".
    e->MTTableInfo->FieldByName(L("NUM_ROWS"))->SetAsFloat(1234567);
    e->MTTableInfo->Post();
    ShowPage(e, e->TSStats);
    // The expected sizes are summed from the dictionary in two parts, the table's own segment and
    // the LOB segments with their indexes, so that the same numbers serve for the page with LOBs
    // and without.
    const QString table = One(L("select sum(bytes) from user_segments where segment_name = 'DOCS' and segment_type = 'TABLE'"));
    const QString all = One(L("select sum(s.bytes) from user_segments s, user_lobs l where l.table_name = 'DOCS' and "
                              "(s.segment_name = l.segment_name or s.segment_name = l.index_name)"));
    // A sum over no rows is null and comes back as an empty string, which toLongLong() would turn
    // into 0. These checks keep the size comparisons from passing or failing on such a zero.
    ASSERT_FALSE(table.isEmpty());
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(One(L("select count(*) from user_lobs where table_name = 'DOCS'")), L("2"));
    EXPECT_EQ(Stat(e, "NUM_ROWS"), L("1 234 567"));
    EXPECT_EQ(Stat(e, "TABLE_NAME"), L("DOCS"));
    EXPECT_EQ(Stat(e, "Size"), SizeText(QString::number(table.toLongLong() + all.toLongLong())));
    // One extent for the table, and for each of the two LOB columns one for its segment and one
    // for its index: 1 + 2 * 2 = 5.
    EXPECT_EQ(Stat(e, "Number_Extents"), L("5"));
    // The field is named Number_Extents, while the row's title shows a space in place of the
    // underscore.
    EXPECT_EQ(e->DBVertGridStats->Rows().Items(1)->Title().Caption(), L("Number Extents"));
    // Without the LOBs only the table's segment; without sizes or the table's row, empty rows.
    e->CBStatsIncludeLobs->click();
    EXPECT_EQ(Stat(e, "Size"), SizeText(table));
    EXPECT_EQ(Stat(e, "Number_Extents"), L("1"));
    // The clicks build on each other: LOBs are already off when the sizes are switched off here,
    // and the table's row goes last. With sizes off the LOB choice has nothing to act on and is
    // disabled, yet the dictionary values stay until their own box is cleared.
    e->CBStatsShowSizeExtents->click();
    EXPECT_FALSE(e->CBStatsIncludeLobs->isEnabled());
    EXPECT_EQ(Stat(e, "Size"), QString());
    EXPECT_EQ(Stat(e, "TABLE_NAME"), L("DOCS"));
    e->CBStatsShowTableInfo->click();
    EXPECT_EQ(Stat(e, "TABLE_NAME"), QString());
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty()) << Ui.Texts(L("errorwindow")).join(u'\n').toStdString();
    e->close();
}

TEST_F(TableEditorTabsTest, StatsOfAnotherOwnerAndOfIndexOrganisedTablesInTwoSchemas)
{
    // Both schemas get a table of the same name, and HR's alone is filled with 2000 rows. A lookup
    // that left out the owner would meet the other schema's table as well, and the two sizes give
    // it a chance to show.
    for (const char* sql : {"create table iot_t (id number primary key, v varchar2(10)) organization index",
                            "create table hr.iot_t (id number primary key, v varchar2(10)) organization index",
                            "insert into hr.iot_t select level, 'x' from dual connect by level <= 2000", "commit"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    // Each case brings its own query for the expected bytes. A heap table is found by its name and
    // the TABLE segment type; an index-organised one keeps its rows in its primary key index, so
    // the query goes through the index of type 'IOT - TOP' to reach the segment.
    const struct {
        const char *Owner, *Table, *Sum;
    } cases[] = {
        {"HR", "EMPLOYEES", "select sum(bytes) from dba_segments where owner = 'HR' and segment_name = 'EMPLOYEES' and segment_type = 'TABLE'"},
        {"SCOTT", "IOT_T", "select sum(s.bytes) from user_segments s, user_indexes i where i.table_name = 'IOT_T' and "
                           "i.index_type = 'IOT - TOP' and s.segment_name = i.index_name and s.segment_type = 'INDEX'"},
        {"HR", "IOT_T", "select sum(s.bytes) from dba_segments s, dba_indexes i where i.owner = 'HR' and i.table_name = 'IOT_T' and "
                        "i.index_type = 'IOT - TOP' and s.owner = 'HR' and s.segment_name = i.index_name and s.segment_type = 'INDEX'"},
    };
    // Confirms the premise of the IOT cases: no segment carries the table's name, so a size for
    // them can come from the index segment but not from a search by table name.
    EXPECT_EQ(One(L("select count(*) from dba_segments where segment_name = 'IOT_T'")), L("0"));
    for (const auto& c : cases) {
        const QString bytes = One(L(c.Sum));
        ASSERT_FALSE(bytes.isEmpty()) << c.Owner << "." << c.Table;
        TFrmEditorTable* e = Open(L(c.Owner), L(c.Table));
        ASSERT_NE(e, nullptr);
        ShowPage(e, e->TSStats);
        EXPECT_EQ(Stat(e, "Size"), SizeText(bytes)) << c.Owner << "." << c.Table;
        EXPECT_EQ(Stat(e, "Number_Extents"), L("1")) << c.Owner << "." << c.Table;
        EXPECT_EQ(Stat(e, "OWNER"), L(c.Owner));
        e->close();
    }
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty()) << Ui.Texts(L("errorwindow")).join(u'\n').toStdString();
}

TEST_F(TableEditorTabsTest, StatsShowTheGrantMessageOnlyForAViewNotRead)
{
    // HR's table is opened while SCOTT is connected, so the sizes concern another user's segment.
    TFrmEditorTable* e = Open(L("HR"), L("EMPLOYEES"));
    ASSERT_NE(e, nullptr);
    // A view the server does not have stands for one the user may not read.
    e->QStats->SetSQL(e->QStats->SQL().replace(L("sys.user_segments"), L("sys.no_such_segments")));
    ShowPage(e, e->TSStats);
    // Both size cells carry the message, while the dictionary values beside them are still filled:
    // a failure of the segment query does not take the rest of the row with it.
    EXPECT_EQ(Stat(e, "Size"), L("You need a grant to select sys.dba_segments"));
    EXPECT_EQ(Stat(e, "Number_Extents"), L("You need a grant to select sys.dba_segments"));
    EXPECT_EQ(Stat(e, "TABLE_NAME"), L("EMPLOYEES"));
    // Any other error says itself.
    e->QStats->SetSQL(L("select sum(bytes), sum(extents) from sys.dba_segments where segment_name in (&sn) and segment_type in (&st) "
                        "&own and 1/0 = 1"));
    // The page is already active, so it is the handler call in ShowPage that runs the changed
    // query. Its &sn, &st and &own macros are kept because the editor fills them in. The view
    // exists this time and the division by zero fails instead.
    ShowPage(e, e->TSStats);
    EXPECT_TRUE(Stat(e, "Size").startsWith(L("ORA-"))) << Stat(e, "Size").toStdString();
    // The grant message would send the user to an administrator for an error that no grant can
    // cure, so other errors must appear with their own ORA- text.
    EXPECT_NE(Stat(e, "Size"), L("You need a grant to select sys.dba_segments"));
    e->close();
}

TEST_F(TableEditorTabsTest, TheDataPageEditsTheRowsCommittedWhenTheUserSays)
{
    TFrmEditorTable* e = Open(L("SCOTT"), L("ORDERS"));
    ASSERT_NE(e, nullptr);
    ShowPage(e, e->TSData);
    ASSERT_NE(e->FrmData, nullptr);
    // The button panel gives way to the grid while the Data page is shown and comes back on the
    // Columns page, checked further down.
    EXPECT_FALSE(e->PanelButtons->isVisible());
    dac::TOraQuery* q = e->FrmData->Query();
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(q->RecordCount(), 2);
    ASSERT_TRUE(q->Locate(L("ID"), 2));
    // Post sends the change on the editor's session and leaves the transaction open. One() reads
    // on another session and so still finds "two" until the question is answered.
    q->Edit();
    q->FieldByName(L("NOTE"))->SetAsString(L("edited"));
    q->Post();
    // Another session sees nothing before the commit.
    EXPECT_EQ(One(L("select note from orders where id = 2")), L("two"));
    // The answer is queued before the call that asks for it; the same pattern is used for
    // messages, dialogs and files throughout these tests. Yes commits, so the other session then
    // sees "edited".
    Ui.Answer(vcl::mrYes);
    EXPECT_TRUE(e->ResolveOpenTransaction());
    EXPECT_EQ(One(L("select note from orders where id = 2")), L("edited"));
    ShowPage(e, e->TSColumns);
    EXPECT_TRUE(e->PanelButtons->isVisibleTo(e));
    e->close();

    // A mixed-case name is queried as written; a table that is gone shows the error.
    TFrmEditorTable* m = Open(L("SCOTT"), L("\"Mixed Case\""));
    // The name was passed with its quotes. Without them it would fold to upper case, and the space
    // would break the query in two.
    ASSERT_NE(m, nullptr);
    ShowPage(m, m->TSData);
    ASSERT_TRUE(m->FrmData->Query()->Active());
    EXPECT_EQ(m->FrmData->Query()->FieldByName(L("TXT"))->AsString(), L("seven"));
    m->close();
}

// The window shows without waiting for its own session's logon, which runs in the background;
// the Data page opened before the logon has ended waits for it and shows the rows on that
// session. A hidden editor (the DDL's) connects nothing.
// A page's columns are sized to its rows when it is first shown, not while the table loads:
// the grantee column fits a long name once the Privileges page shows.
TEST_F(TableEditorTabsTest, AHiddenPagesColumnsAreSizedToTheirRowsWhenItIsFirstShown)
{
    for (const char* sql : {"create user a_grantee_with_a_rather_long_name identified by x",
                            "grant select on orders to a_grantee_with_a_rather_long_name"})
        DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    TFrmEditorTable* e = Open(L("SCOTT"), L("ORDERS"));
    ASSERT_NE(e, nullptr);
    // The row is loaded before the Privileges page has been shown, so what is left for the first
    // showing is the sizing of the columns.
    ASSERT_EQ(e->MT_Privileges->RecordCount(), 1);
    grid::TColumnEh* grantee = e->DBGridPrivileges->FieldColumns(L("GRANTEE"));
    ASSERT_NE(grantee, nullptr);
    ShowPage(e, e->TSPrivileges);
    // The expected width is the widest content plus a margin of 20, cut off at 300: content of 200
    // gives 220, content of 290 gives 300 and not 310.
    const int fitted = std::min(grantee->ContentWidth(0) + 20, 300);
    // Requires the name to be wide enough that the equality below says something; with a short
    // name a column left at some ordinary width could match by chance.
    EXPECT_GT(fitted, 150);
    EXPECT_EQ(grantee->Width(), fitted);
    e->close();
}

TEST_F(TableEditorTabsTest, TheWindowsSessionLogsOnInTheBackgroundAndTheDataPageWaitsForIt)
{
    // The Open helper is avoided because it waits for the load's end; this test needs the window
    // right after it is made, before its session can have logged on.
    auto* e = dynamic_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, L("SCOTT"), L("ORDERS"), QString(), false,
                                                                              false, QString()));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ConnectOnCreateForm(), cftInSecondThread);
    ShowPage(e, e->TSData);
    // By the time ShowPage returns the logon must be over: no connect is running, and the session
    // is the window's own and connected. The query has to run on that session, since edits made on
    // the main one would share its transaction.
    EXPECT_FALSE(e->SessionConnectRunning());
    ASSERT_NE(e->OraSession1, nullptr);
    EXPECT_NE(e->OraSession1, DM->OraSessionMain);
    EXPECT_TRUE(e->OraSession1->Connected());
    ASSERT_NE(e->FrmData, nullptr);
    ASSERT_TRUE(e->FrmData->Query()->Active());
    EXPECT_EQ(e->FrmData->Query()->Session(), e->OraSession1);
    EXPECT_EQ(e->FrmData->Query()->RecordCount(), 2);
    // Opening the Data page early must not disturb the load, which still has to end and deliver
    // the three columns ID, NOTE and EMP.
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->MT_Columns->RecordCount(), 3);
    e->close();

    // A directly constructed editor that is never shown. It lives on the stack and is destroyed
    // when the test body ends, before TearDown.
    TFrmEditorTable hidden(nullptr, QString());
    EXPECT_EQ(hidden.ConnectOnCreateForm(), cftNone);
}

// The window's logon waits for the load: a new connection's logon beside the load's worker would
// compete with it. Once the load has ended the session logs on in the background.
TEST_F(TableEditorTabsTest, TheWindowsSessionLogsOnOnceTheLoadHasEnded)
{
    auto* e = dynamic_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, L("SCOTT"), L("ORDERS"), QString(), false,
                                                                              false, QString()));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->OraSession1, DM->OraSessionMain);
    // These checks must come straight after opening, with no event processing between: the load
    // has not ended, and therefore no logon has been started either.
    EXPECT_FALSE(e->bLoadDataComplete);
    EXPECT_FALSE(e->SessionConnectRunning());
    EXPECT_FALSE(e->OraSession1->Connected());
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->MT_Columns->RecordCount(), 3);
    // Both conditions are waited for, since the session may report itself connected while the
    // background connect is still finishing. EditorSession() is compared only after that.
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->OraSession1->Connected() && !e->SessionConnectRunning(); }));
    EXPECT_EQ(e->EditorSession(), e->OraSession1);
    e->close();
}

// The editor's session, its transaction left open by the Data page, sees a table another
// session has dropped as gone (ORA-00942), as Oracle does.
TEST_F(TableEditorTabsTest, ATableDroppedMeanwhileShowsItsErrorOnTheDataPage)
{
    TFrmEditorTable* m = Open(L("SCOTT"), L("\"Mixed Case\""));
    ASSERT_NE(m, nullptr);
    ShowPage(m, m->TSData);
    ASSERT_TRUE(m->FrmData->Query()->Active());
    // The drop runs on the main session, behind the editor's back. Showing the page again makes it
    // query the table once more, and the query must end inactive with a single error window.
    DM->OraSessionMain->ExecSQL(L("drop table \"Mixed Case\""));
    ShowPage(m, m->TSData);
    EXPECT_FALSE(m->FrmData->Query()->Active());
    const QStringList errors = Ui.Texts(L("errorwindow"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(L("ORA-00942"))) << errors[0].toStdString();
    Ui.Messages.clear();
    m->close();
}

TEST_F(TableEditorTabsTest, RebuildSendsOneStatementAnIndexAndStopsAtTheFirstFailure)
{
    // Together with ORDERS_NOTE from SetUp this makes three indexes to select, the smallest number
    // with which a failure in the middle leaves one before it and one after it.
    for (const char* sql : {"create index orders_emp_ix on orders (emp)", "create index orders_both_ix on orders (emp, note)"})
        DM->OraSessionMain->ExecSQL(L(sql));
    TFrmEditorTable* e = Open(L("SCOTT"), L("ORDERS"));
    ASSERT_NE(e, nullptr);
    // Takes the rebuild statements from the server's log in the order they were sent. Entries of
    // other kinds and other statements are skipped, so queries the editor runs alongside do not
    // count.
    const auto rebuilds = [this] {
        QStringList out;
        for (const auto& entry : Server->Log())
            if (entry.Kind == QLatin1String("execute") && entry.Text.contains(L("rebuild"), Qt::CaseInsensitive)) out << entry.Text.trimmed();
        return out;
    };
    // Each pass moves the current row and adds it to the selection; the selection accumulates and
    // stays in place for the second rebuild below.
    for (const char* name : {"ORDERS_NOTE", "ORDERS_EMP_IX", "ORDERS_BOTH_IX"}) {
        ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L(name)));
        e->DBGridIndexes->SelectedRows().SetCurrentRowSelected(true);
    }
    Server->ClearLog();
    e->mtableEditorRebuildIndex->trigger();
    // The order is read from the log and not assumed, because the grid decides in which order the
    // selected rows are sent. The failure is then attached to whichever statement came second.
    const QStringList order = rebuilds();
    ASSERT_EQ(order.size(), 3) << order.join(u'\n').toStdString();
    EXPECT_EQ(Ui.Texts(L("information")), QStringList({L("Indexes rebuilded")}));
    // The second failing ends the run: the first stays rebuilt, the third is not sent, no message.
    const int failing = Server->OnMatch(QRegularExpression::escape(order[1]),
                                        dac::standin::TStandinAnswer::Error(1418, L("ORA-01418: specified index does not exist")));
    Server->ClearLog();
    Ui.Messages.clear();
    e->mtableEditorRebuildIndex->trigger();
    // The failing statement is logged as well, so with A, B and C sent the first time and B
    // failing now, the log holds A and B. That C is absent shows the run stopped there.
    EXPECT_EQ(rebuilds(), order.mid(0, 2));
    EXPECT_TRUE(Ui.Texts(L("information")).isEmpty());
    ASSERT_EQ(Ui.Texts(L("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).first().contains(L("ORA-01418")));
    // The handler must go before the next rebuild, or a statement for the index it matches would
    // still be answered with the error.
    Server->RemoveHandler(failing);
    // Nothing selected: the current index alone.
    e->DBGridIndexes->SelectedRows().Clear();
    ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L("ORDERS_NOTE")));
    Server->ClearLog();
    Ui.Messages.clear();
    e->mtableEditorRebuildIndex->trigger();
    ASSERT_EQ(rebuilds().size(), 1);
    EXPECT_TRUE(rebuilds().first().contains(L("ORDERS_NOTE")));
    // One index gives the singular message, several gave "Indexes rebuilded". The texts are
    // compared as the program spells them.
    EXPECT_EQ(Ui.Texts(L("information")), QStringList({L("Index rebuilded")}));
    Ui.Messages.clear();
    e->close();
}

TEST_F(TableEditorTabsTest, RebuildAndApplySettleTheDataPagesTransactionFirst)
{
    DM->OraSessionMain->ExecSQL(L("create index orders_emp_ix on orders (emp)"));
    TFrmEditorTable* e = Open(L("SCOTT"), L("ORDERS"));
    ASSERT_NE(e, nullptr);
    ShowPage(e, e->TSData);
    dac::TOraQuery* q = e->FrmData->Query();
    // Changes the note of order 1 and posts it, leaving the transaction open. The ASSERT inside
    // ends the lambda alone, not the test that called it.
    const auto edit = [q](const char* note) {
        ASSERT_TRUE(q->Locate(L("ID"), 1));
        q->Edit();
        q->FieldByName(L("NOTE"))->SetAsString(L(note));
        q->Post();
    };
    // Cancel sends nothing and keeps the change open.
    edit("cancel");
    Server->ClearLog();
    Ui.Answer(vcl::mrCancel);
    e->mtableEditorRebuildIndex->trigger();
    EXPECT_TRUE(Ui.Texts(L("information")).isEmpty());
    // The other session would see "one" for an open change too; together with the absent message
    // this shows that Cancel has not committed it.
    EXPECT_EQ(One(L("select note from orders where id = 1")), L("one"));
    // No rolls back, then rebuilds; the rows selected go one statement each, one message.
    Ui.Answer(vcl::mrNo);
    // The change posted as "cancel" is still open here, and it is the one that No rolls back. The
    // answer given above is used by the trigger below, not by the row selection.
    ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L("ORDERS_NOTE")));
    e->DBGridIndexes->SelectedRows().SetCurrentRowSelected(true);
    ASSERT_TRUE(e->MT_Indexes->Locate(L("INDEX_NAME"), L("ORDERS_EMP_IX")));
    e->DBGridIndexes->SelectedRows().SetCurrentRowSelected(true);
    e->mtableEditorRebuildIndex->trigger();
    EXPECT_EQ(Ui.Texts(L("information")), QStringList({L("Indexes rebuilded")}));
    EXPECT_EQ(One(L("select note from orders where id = 1")), L("one"));
    // Yes commits first.
    q->Refresh();
    // The grid's query was refreshed after the rollback, so the new edit starts from the row as
    // the server now has it and not from the discarded value.
    edit("yes");
    Ui.Answer(vcl::mrYes);
    e->DBGridIndexes->SelectedRows().Clear();
    e->mtableEditorRebuildIndex->trigger();
    // The messages were not cleared since the rebuild of two indexes, so the list still begins
    // with the plural text and the new one is the last.
    EXPECT_EQ(Ui.Texts(L("information")).last(), L("Index rebuilded"));
    EXPECT_EQ(One(L("select note from orders where id = 1")), L("yes"));
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty()) << Ui.Texts(L("errorwindow")).join(u'\n').toStdString();
    // Apply asks the same; Cancel applies nothing.
    q->Refresh();
    edit("apply");
    // Two changes are now pending in different places: the note in the Data page's transaction and
    // the comment in the editor's form. Cancel must leave the comment unapplied, and Yes must
    // bring both to the server, as the last two queries check.
    e->ETableComment->setText(L("changed"));
    Ui.Answer(vcl::mrCancel);
    e->bApply->click();
    EXPECT_EQ(One(L("select comments from user_tab_comments where table_name = 'ORDERS'")), QString());
    Ui.Answer(vcl::mrYes);
    e->bApply->click();
    EXPECT_EQ(One(L("select comments from user_tab_comments where table_name = 'ORDERS'")), L("changed"));
    EXPECT_EQ(One(L("select note from orders where id = 1")), L("apply"));
    Ui.Messages.clear();
    e->close();
}

TEST_F(TableEditorTabsTest, EachGridsMenuClicksItsButtonsAndPrintsAndExportsThatGrid)
{
    // The shared save dialog and printer, as the program makes them.
    std::unique_ptr<TDM_Dlg> dlg(DM_Dlg ? nullptr : (DM_Dlg = new TDM_Dlg()));
    // The dialog module is made before the editor and, if this test made it, is owned by the local
    // pointer; an existing one is used as it is.
    TFrmEditorTable* e = Open(L("SCOTT"), L("ORDERS"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Items(e->PM_Columns), QStringList({"New Column", "Drop Column", "Print", "Export"}));
    EXPECT_EQ(Items(e->PM_Checks), QStringList({"New Check", "Open Check Condition", "Drop Check", "Print", "Export"}));
    EXPECT_EQ(Items(e->PM_Indexes), QStringList({"New Index", "Drop Index", "Analyze Index", "Rebuild Index", "Print", "Export"}));
    EXPECT_EQ(Items(e->PM_Privileges), QStringList({"New", "Delete", "Print", "Export"}));
    EXPECT_EQ(Items(e->PM_Part), QStringList({"New Partition", "Drop Partition", "Print", "Export"}));
    EXPECT_EQ(Items(e->PM_Subpart), QStringList({"New Subpartition", "Drop Subpartition", "Print", "Export"}));
    EXPECT_EQ(Items(e->PM_Triggers), QStringList({"New Trigger", "Open Trigger", "Drop Trigger", "Print", "Export"}));
    EXPECT_EQ(Items(Item(e->PM_Keys, L("Export"))->menu()), QStringList({"TXT file", "CSV file", "HTML file"}));
    // A menu item is its button's click.
    int added = 0;
    // Counts the toolbar action's own signal, so the test proves that the menu entry goes through
    // the button, exactly once, and does not repeat its work beside it.
    QObject::connect(e->tbEditTableAddPrivilege, &QAction::triggered, e, [&added] { ++added; });
    Item(e->PM_Privileges, L("New"))->trigger();
    EXPECT_EQ(added, 1);
    // Export writes the grid the menu was opened on.
    QTemporaryDir dir;
    const QString csv = dir.filePath(L("keys.csv"));
    // Opening the menu on a grid is what sets the target for Print and Export. The menu is then
    // closed, and its item triggered from code still acts on that grid.
    e->PopupGridMenu(e->DBGridKeys, e->PM_Keys, QPoint(1, 1));
    e->PM_Keys->close();
    Ui.AnswerFile(csv);
    Item(e->PM_Keys, L("CSV file"))->trigger();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The foreign key ORDERS_EMP belongs to the keys grid and the index ORDERS_NOTE to the indexes
    // grid. Finding one and not the other shows that the right grid was written.
    EXPECT_TRUE(text.contains(L("ORDERS_EMP"))) << text.toStdString();
    EXPECT_FALSE(text.contains(L("ORDERS_NOTE")));
    const QString html = dir.filePath(L("indexes.html"));
    e->PopupGridMenu(e->DBGridIndexes, e->PM_Indexes, QPoint(1, 1));
    e->PM_Indexes->close();
    Ui.AnswerFile(html);
    Item(e->PM_Indexes, L("HTML file"))->trigger();
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(h.readAll()).contains(L("ORDERS_NOTE")));
    // Print prints that grid.
    const QString pdf = dir.filePath(L("indexes.pdf"));
    // A file name ending in .pdf makes the printer write a PDF instead of using a device. The name
    // is cleared after the print because the printer is shared by later users of DM_Dlg.
    DM_Dlg->PrintDBGridEh1->Printer().setOutputFileName(pdf);
    // The menu is not opened again: the indexes grid, set by the last PopupGridMenu call, is still
    // the target, which the check of DBGridEh confirms.
    Item(e->PM_Indexes, L("Print"))->trigger();
    DM_Dlg->PrintDBGridEh1->Printer().setOutputFileName(QString());
    EXPECT_EQ(DM_Dlg->PrintDBGridEh1->DBGridEh, e->DBGridIndexes);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty()) << Ui.Texts(L("errorwindow")).join(u'\n').toStdString();
    e->close();
}

TEST_F(TableEditorTabsTest, OpenAndQueryDataOnlyOnAFilledReferencedTable)
{
    TFrmEditorTable* e = Open(L("SCOTT"), L("ORDERS"));
    ASSERT_NE(e, nullptr);
    // The two routes are replaced by recorders, so no second editor or query window opens and the
    // owner and name handed over can be compared. They hold references to these local lists, and
    // TearDown takes them out again.
    QStringList opened, queried;
    UObjectsOperations::Routes().OpenObjectEditor = [&](TObjectTypeIg, const QString& owner, const QString& name, const QString&, bool, bool,
                                                        const QString&) { opened << owner + u'.' + name; };
    UObjectsOperations::Routes().QueryObject = [&](TObjectTypeIg, const QString& owner, const QString& name, bool, const QString&,
                                                   const QString&) { queried << owner + u'.' + name; };
    // Moves to the given key and column, emits aboutToShow so the menu adjusts itself as it would
    // for a click, and then looks for both entries. True needs both, so one entry appearing alone
    // counts as not shown.
    const auto shown = [e](const char* key, const char* column) {
        EXPECT_TRUE(e->MT_Keys->Locate(L("CONSTRAINT_NAME"), L(key)));
        e->DBGridKeys->SetSelectedColumn(e->DBGridKeys->FindFieldColumn(L(column)));
        emit e->PM_Keys->aboutToShow();
        return Items(e->PM_Keys).contains(L("Open")) && Items(e->PM_Keys).contains(L("Query data"));
    };
    // Same key, two columns: the entries depend on the column the user stands on and not just on
    // the key having a referenced table.
    EXPECT_TRUE(shown("ORDERS_EMP", "R_TABLE"));
    EXPECT_FALSE(shown("ORDERS_EMP", "CONSTRAINT_NAME"));
    // The primary key was declared without a name, so the server chose one and it is looked up by
    // its type. This key references nothing, which gives an empty R_TABLE cell on the right
    // column.
    const QString primary = e->MT_Keys->Locate(L("CONSTRAINT_TYPE"), L("P")) ? e->MT_Keys->FieldByName(L("CONSTRAINT_NAME"))->AsString() : QString();
    EXPECT_FALSE(shown(primary.toUtf8().constData(), "R_TABLE"));
    // Repeated on purpose: the check before it left the menu on the primary key, and the two
    // actions below work on the current row.
    ASSERT_TRUE(shown("ORDERS_EMP", "R_TABLE"));
    e->mtableEditorKeysOpen1->trigger();
    e->mtableEditorKeysQuerydata1->trigger();
    // Without an owner the connected user's table.
    e->MT_Keys->Edit();
    // The name is given in lower case and without an owner. The route must receive
    // SCOTT.CUSTOMERS, thus with the connected user filled in and the name in upper case, where
    // the stored HR.EMPLOYEES was passed on as it stood.
    e->MT_Keys->FieldByName(L("R_TABLE"))->SetAsString(L("customers"));
    e->MT_Keys->Post();
    e->mtableEditorKeysOpen1->trigger();
    EXPECT_EQ(opened, QStringList({"HR.EMPLOYEES", "SCOTT.CUSTOMERS"}));
    // Query data was triggered before the row was changed and not after it, hence a single entry
    // here against two for Open.
    EXPECT_EQ(queried, QStringList({"HR.EMPLOYEES"}));
    // The key row was edited above, so the form has unsaved changes; the answer is there for the
    // question on closing and discards them.
    Ui.Answer(vcl::mrNo);
    e->close();
    Ui.Messages.clear();
}

TEST_F(TableEditorTabsTest, TheNameMenuRenamesAndCopiesAndTheEditorFollowsTheRename)
{
    TFrmEditorTable* e = Open(L("SCOTT"), L("\"Mixed Case\""));
    ASSERT_NE(e, nullptr);
    // The copy items depend on a routed CopyObject, so this is settled first; otherwise a disabled
    // item would point at the menu and not at the missing route.
    ASSERT_TRUE(UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::CopyObject));
    emit e->PM_TableName->aboutToShow();
    EXPECT_TRUE(e->tnRename1->isEnabled());
    EXPECT_TRUE(e->tnCopyObject1->isEnabled());
    EXPECT_TRUE(e->tnCopyWithData1->isEnabled());
    // Prepares the reply to the next copy dialog. A null owner leaves the dialog's own choice. The
    // name is deleted and typed with key events, as a user would, so the handlers of the field run
    // before OK is pressed.
    const auto answer = [this](const char* owner, const char* name) {
        Ui.OnDialog([owner, name](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), L("New Table Name"));
            if (owner) d->findChild<QComboBox*>(QStringLiteral("CBOwner"))->setCurrentText(L(owner));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("ENewTableName"));
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, L(name));
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
    };
    DM_SPR->UsersList = {QStringLiteral("HR"), QStringLiteral("SCOTT")};
    // A mixed-case source ticks "case sensitive": the names are typed as the dictionary spells them.
    answer("HR", "MIXED_COPY");
    e->tnCopyWithData1->trigger();
    // No owner is given, and the copy is then found without a schema prefix: it has gone to the
    // connected user. This one copies the structure alone, hence 0 rows against 1 in the copy with
    // data.
    answer(nullptr, "EMPTY_COPY");
    e->tnCopyObject1->trigger();
    EXPECT_EQ(Ui.Texts(L("information")), QStringList({"Object was copied!", "Object was copied!"}));
    EXPECT_EQ(One(L("select count(*) from hr.mixed_copy")), L("1"));
    EXPECT_EQ(One(L("select txt from hr.mixed_copy")), L("seven"));
    EXPECT_EQ(One(L("select count(*) from empty_copy")), L("0"));
    // The copy loads equal but for its name.
    TFrmEditorTable* c = Open(L("HR"), L("MIXED_COPY"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->MT_Columns->RecordCount(), e->MT_Columns->RecordCount());
    c->close();
    // Escape copies nothing.
    Ui.AnswerDialog(vcl::mrCancel);
    e->tnCopyObject1->trigger();
    // Still the two messages from the copies above; a third would mean that the cancelled dialog
    // had copied something.
    EXPECT_EQ(Ui.Texts(L("information")).size(), 2);
    // Rename: the editor shows and loads the new name.
    Ui.OnDialog([](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("EName"));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, L("RENAMED"));
        d->findChild<QPushButton*>(QStringLiteral("bOK"))->click();
    });
    e->tnRename1->trigger();
    // The name as the rename dialog wrote it for the statement.
    EXPECT_EQ(e->ETableName->text(), L("\"RENAMED\""));
    // Unquoted, the name folds to RENAMED, which is what the quoted "RENAMED" stored. The one row
    // shows that the table was renamed with its content.
    EXPECT_EQ(One(L("select count(*) from renamed")), L("1"));
    // The refresh must load under the new name, as the old one no longer exists. The dictionary
    // value carries no quotes, unlike the text in ETableName.
    e->bRefresh->click();
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->MT_Columns->RecordCount(), 2);
    EXPECT_EQ(e->MTTableInfo->FieldByName(L("TABLE_NAME"))->AsString(), L("RENAMED"));
    EXPECT_TRUE(Ui.Texts(L("errorwindow")).isEmpty()) << Ui.Texts(L("errorwindow")).join(u'\n').toStdString();
    e->close();
}

} // namespace

namespace {

TEST_F(TableEditorTabsTest, TheOrganisationButtonsSetTemporaryAndStorage)
{
    // No owner and no name, and true where the other tests pass false: a window for a table that
    // is yet to be created, so the organisation can still be chosen.
    auto* e = dynamic_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, QString(), QString(), QString(), true, false, QString()));
    ASSERT_NE(e, nullptr);
    // Both boxes are ticked first, so that the switch to External has something to clear. Checking
    // them unticked from the start would prove nothing.
    e->CBTemporary->setChecked(true);
    e->CBPreserveRowsOnCommit->setChecked(true);
    e->RBOrganizationExternal->click();
    EXPECT_FALSE(e->CBTemporary->isChecked());
    EXPECT_FALSE(e->CBTemporary->isEnabled());
    EXPECT_FALSE(e->CBPreserveRowsOnCommit->isChecked());
    EXPECT_FALSE(e->CBPreserveRowsOnCommit->isEnabled());
    EXPECT_FALSE(e->GBStorage->isEnabled());
    // Index organisation brings the storage group back but leaves Temporary disabled, which
    // separates the two rules: External blocks both, Index one, Heap neither.
    e->RBOrganizationIndex->click();
    EXPECT_FALSE(e->CBTemporary->isEnabled());
    EXPECT_TRUE(e->GBStorage->isEnabled());
    // Heap enables the boxes again without restoring the ticks that External removed, so a passing
    // visit to another organisation costs the user that choice.
    e->RBOrganizationHeap->click();
    EXPECT_TRUE(e->CBTemporary->isEnabled());
    EXPECT_TRUE(e->CBPreserveRowsOnCommit->isEnabled());
    EXPECT_FALSE(e->CBTemporary->isChecked());
    EXPECT_TRUE(e->GBStorage->isEnabled());
    Ui.Answer(vcl::mrNo);
    e->close();
}

TEST_F(TableEditorTabsTest, AScriptTakesTheRowsAGridsSearchHidesAndLeavesTheUserOnHisRows)
{
    TFrmEditorTable* e = Open(L("SCOTT"), L("ORDERS"));
    ASSERT_NE(e, nullptr);
    // The columns grid searches "note" with filtering on: one row shows.
    grid::TGridSearchPanelEh& search = e->DBGridColumns->SearchPanel();
    search.SetVisible(true);
    search.SetFilterOnTyping(true);
    search.SetSearchText(L("note"));
    // Confirms that the filter is in force before the edit; with three rows in view the script
    // test below would not exercise hidden rows at all.
    ASSERT_EQ(e->MT_Columns->ViewRowCount(), 1);
    e->MT_Columns->Edit();
    e->MT_Columns->FieldByName(L("Type"))->SetAsString(L("VARCHAR2(20)"));
    e->MT_Columns->Post();
    // The script compares the columns with the loaded table. Walking the filtered view, it would
    // miss ID and EMP and take them for dropped, so it has to clear the search first, which the
    // last two checks of this part see as an empty text and three rows.
    e->GenerateSQL2();
    const QString script = e->SMSQLWin->Text();
    EXPECT_TRUE(script.contains(L("VARCHAR2(20)"), Qt::CaseInsensitive)) << script.toStdString();
    // The hidden columns are no dropped columns.
    EXPECT_FALSE(script.contains(L("drop"), Qt::CaseInsensitive)) << script.toStdString();
    EXPECT_TRUE(search.SearchText().isEmpty());
    EXPECT_EQ(e->MT_Columns->ViewRowCount(), 3);
    // The rows the user stood on are current again after a script.
    e->MT_Columns->MoveToRow(1);
    e->MT_Keys->MoveToRow(0);
    e->MT_Indexes->MoveToRow(0);
    e->GenerateSQL2();
    EXPECT_EQ(e->MT_Columns->CurrentRow(), 1);
    EXPECT_EQ(e->MT_Keys->CurrentRow(), 0);
    EXPECT_EQ(e->MT_Indexes->CurrentRow(), 0);
    // Lets the window close without asking about the unsaved type change.
    e->HasCloseQuery = false;
    e->close();
}

} // namespace

// The Keys, Checks, Indexes, Privileges and Triggers pages are each made when first reached: the
// load fills their tables, and a grid takes its rows, sizing, loading and editing states and
// current row when made. Each path that reaches them is taken in a window that made
// them with itself and in one that made them then: the five pages in sight are the same.
TEST_F(TableEditorTabsTest, ListPagesMadeWhenFirstReachedAreThePagesMadeWithTheWindow)
{
    // A table with rows in every list, new for each window.
    int table = 0;
    // Gives every window a table of its own with the same structure, created and named from a
    // running number: LISTS_101 for the first window, LISTS_117 for the last, as eight paths open
    // two windows each and the read-only one follows.
    const auto listTable = [&table] {
        // Names of one length: the grids size their columns to them.
        const QString n = L("LISTS_") + QString::number(100 + ++table);
        // arg() replaces each occurrence of %1, so one name also forms the constraint and index
        // names, such as LISTS_101_uk and LISTS_101_qc. The paths that locate an object build the
        // same names from ETableName, so the suffixes must stay in step with them.
        for (const QString& sql :
             {L("create table %1 (id number primary key, code varchar2(10) constraint %1_uk unique, emp number constraint %1_fk "
                "references hr.employees (id), qty number constraint %1_qty check (qty > 0), a_rather_long_column_name_for_sizing number)"),
              L("create index %1_qc on %1 (qty, code)"), L("create index %1_long_index_name_to_size_its_column on %1 (emp, qty)"),
              L("grant select, insert on %1 to hr"), L("grant update on %1 to public"), L("grant references on %1 to hr with grant option"),
              L("create trigger %1_bi before insert on %1 for each row begin null; end;")})
            DM->OraSessionMain->ExecSQL(sql.arg(n));
        return n;
    };
    const auto grids = [](TFrmEditorTable* e) {
        return QList<std::pair<vcl::TTabSheet*, grid::TDBGridEh*>>{
            {e->TSKeys, e->DBGridKeys}, {e->TSChecks, e->DBGridChecks}, {e->TSIndexes, e->DBGridIndexes},
            {e->TSPrivileges, e->DBGridPrivileges}, {e->TSTriggers, e->DBGridTriggers}};
    };
    // The five pages in sight: every widget, each grid's rows as shown, its current row and
    // selection, its loading state, and the grids' menus.
    const auto shown = [&grids](TFrmEditorTable* e) {
        // Collects the state as plain text instead of asserting single values: whatever the pages
        // of the first window show is the expectation for the second.
        QStringList out;
        for (const auto& [page, g] : grids(e)) {
            ShowPage(e, page);
            // Lets queued layout and paint work finish, so widths and visibility are read after
            // they have settled.
            QCoreApplication::processEvents();
            for (QWidget* w : page->findChildren<QWidget*>()) {
                // A grid's search panel is made, hidden, when first asked for (a script asks a
                // made grid): hidden, it shows nothing.
                const bool search = w->objectName() == L("SearchPanel") || w->parentWidget()->objectName() == L("SearchPanel");
                if (!(search && !w->isVisibleTo(page))) out << Described(w, page);
            }
            // The current row is taken from the view and from the dataset, because a grid made
            // after the load could show its rows correctly and still mark another row than the one
            // its table stands on.
            out << g->objectName() + L(" current ") + QString::number(g->currentIndex().row()) + L(" of the table's ")
                       + QString::number(g->DataSet()->CurrentRow()) + L(" selected ")
                       + QString::number(g->SelectedRows().Count()) + (g->LoadingStatusActive() ? L(" loading") : L(" loaded"));
            QAbstractItemModel* m = g->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
                out << cells.join(u'|');
            }
        }
        for (QMenu* m : {e->PM_Keys.Get(), e->PM_Checks.Get(), e->PM_Indexes.Get(), e->PM_Privileges.Get(), e->PM_Triggers.Get()})
            out << m->objectName() + u' ' + Items(m).join(u',');
        // Returns to the same page every time, so describing a window leaves it on the Columns
        // page whichever path was taken.
        ShowPage(e, e->TSColumns);
        // Each window has a table of its own: its name and the server's names of its keys aside.
        return out.join(u'\n').replace(e->ETableName->text(), L("<table>")).replace(QRegularExpression(L("SYS_C\\d+")), L("SYS_C")).toStdString();
    };
    // Which of the five pages are made: K, C, I, P, T, or - for each.
    const auto madeOnes = [](TFrmEditorTable* e) {
        std::string out;
        // Picks the letter by position, so the string must follow the order of FListPage and have
        // a letter for each of the lgCount pages. With just the Checks page made the result is
        // "-C---".
        for (int g = 0; g < TFrmEditorTable::lgCount; ++g) out += e->FListPage[g].Made() ? "KCIPT"[g] : '-';
        return out;
    };
    // Rows other than the first made current by the user before the pages are reached.
    const auto stood = [](TFrmEditorTable* e) {
        // The rows differ from the initial 0 on purpose: a grid made later has to take the
        // position over from its table, and with row 0 a forgotten position would go unnoticed.
        e->MT_Keys->MoveToRow(2);
        e->MT_Indexes->MoveToRow(1);
        e->MT_Privileges->MoveToRow(1);
    };
    const struct {
        const char* Path;
        // Before the load has ended (the page's loading state handed over).
        bool WhileLoading;
        // The pages the path makes.
        const char* Makes;
        std::function<void(TFrmEditorTable*)> Reach;
    } paths[] = {
        {"a page shown by the user", false, "-C---",
         [](TFrmEditorTable* e) {
             // The page is left again at once, so the comparison also covers a page that was made,
             // sized and then hidden before it is described.
             ShowPage(e, e->TSChecks);
             ShowPage(e, e->TSColumns);
         }},
        {"a page shown by the program", false, "----T", [](TFrmEditorTable* e) { e->PCEditTable->SetActivePage(e->TSTriggers); }},
        {"the object menu's locate of an index", false, "--I--",
         [](TFrmEditorTable* e) { e->LocateOpenObject(L("INDEX_") + e->ETableName->text() + L("_QC")); }},
        {"the object menu's locate of a key", false, "K----",
         [](TFrmEditorTable* e) { e->LocateOpenObject(L("CONSTRAINT_") + e->ETableName->text() + L("_UK")); }},
        {"a bar's action", false, "K----", [](TFrmEditorTable* e) { EXPECT_TRUE(e->tbEditTableAddKey->isEnabled()); }},
        {"the grid's cell aid", false, "---P-", [](TFrmEditorTable* e) { e->DBGridPrivilegesEnter(); }},
        {"a script, then a page shown", false, "---P-",
         [&madeOnes](TFrmEditorTable* e) {
             // A script walks the tables without making the pages.
             const std::string made = madeOnes(e);
             // The string of made pages is taken before and after, so the check holds in both
             // windows: none made in the late one, all five in the reference.
             e->GenerateSQL2();
             EXPECT_EQ(madeOnes(e), made);
             ShowPage(e, e->TSPrivileges);
         }},
        {"a page shown while the load reads", true, nullptr,
         [](TFrmEditorTable* e) {
             ShowPage(e, e->TSIndexes);
             // The triggers' grid shows its loading until the load's end.
             if (!e->bLoadDataComplete) {
                 // Checked under a condition, since the load may have ended by the time the
                 // Indexes page is shown; then there is no loading state left to hand over.
                 EXPECT_TRUE(e->DBGridTriggers->LoadingStatusActive());
                 EXPECT_FALSE(e->DBGridTriggers->isEnabled());
             }
         }},
    };
    // `wait` is false for the path that must reach its page during the load; the walk then waits
    // for the load's end after reaching it.
    const auto open = [this](const QString& name, bool wait) {
        auto* e = dynamic_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, L("SCOTT"), name, QString(), false, false, QString()));
        if (e && wait) EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        return e;
    };
    // Takes one window through one path and returns the description of its pages. `late` is true
    // for the window under test; the reference has all five pages from the start, so what the path
    // makes is not compared there. The loading path has no such expectation, as its Makes is null.
    const auto walk = [&](TFrmEditorTable* e, const auto& p, bool late) {
        if (p.WhileLoading) {
            p.Reach(e);
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        } else {
            stood(e);
            p.Reach(e);
            if (late) EXPECT_EQ(madeOnes(e), p.Makes) << p.Path;
        }
        return shown(e);
    };
    for (const auto& p : paths) {
        // The reference: the pages made as soon as the window is, before its other pages and load.
        UObjectEditors::RegisterEditorClass(igTable, [](QWidget* owner, const QString& caption) {
            // A temporary factory that reaches every list page right after construction. The
            // editor class is registered anew below, before the second window, otherwise both
            // windows would be made alike and the comparison would say nothing.
            auto* e = new TFrmEditorTable(owner, caption);
            for (TLatePage& page : e->FListPage) page.Reach();
            return e;
        });
        TFrmEditorTable* early = open(listTable(), !p.WhileLoading);
        ASSERT_NE(early, nullptr) << p.Path;
        const std::string made = walk(early, p, false);
        early->HasCloseQuery = false;
        early->close();
        TFrmEditorTable::Register();
        TFrmEditorTable* e = open(listTable(), !p.WhileLoading);
        ASSERT_NE(e, nullptr) << p.Path;
        if (!p.WhileLoading) {
            // Loading alone makes none of the pages. The grid is looked up with findChild, because
            // using the editor's own member for it could itself make the page, while the record
            // counts prove that the tables are filled without their grids.
            EXPECT_EQ(madeOnes(e), "-----") << p.Path;
            EXPECT_EQ(e->findChild<QWidget*>(L("DBGridKeys")), nullptr) << p.Path;
            EXPECT_EQ(e->MT_Keys->RecordCount(), 3) << p.Path;
            EXPECT_GE(e->MT_Indexes->RecordCount(), 2) << p.Path;
        }
        const std::string late = walk(e, p, true);
        // After the walk all five pages exist, since describing them showed each one; the text
        // comparison that follows is therefore between two complete sets of pages.
        EXPECT_EQ(madeOnes(e), "KCIPT") << p.Path;
        EXPECT_EQ(late, made) << p.Path;
        e->HasCloseQuery = false;
        e->close();
    }
    // A read-only window makes the pages with its others: it is made read-only whole then.
    auto* readOnly = dynamic_cast<TFrmEditorTable*>(
        UObjectEditors::OpenObjectEditor(igTable, L("SCOTT"), listTable(), QString(), false, true, QString()));
    ASSERT_NE(readOnly, nullptr);
    EXPECT_TRUE(testsupport::WaitUntil([readOnly] { return readOnly->bLoadDataComplete; }));
    EXPECT_EQ(madeOnes(readOnly), "KCIPT");
    // A page made after the window was set read-only would come out editable, which is why all
    // five letters are expected without any path having been taken.
    for (const auto& [page, g] : grids(readOnly)) EXPECT_TRUE(g->ReadOnly()) << g->objectName().toStdString();
    readOnly->HasCloseQuery = false;
    readOnly->close();
}

// The External, Partitions and Stats pages are made when first reached (an external or partitioned
// table's load reaches its page): a heap table's window never makes them unless something reaches
// them, and then each is the page a window that made it with its other pages shows.
TEST_F(TableEditorTabsTest, APageMadeWhenFirstReachedIsThePageMadeWithTheWindow)
{
    const auto widget = [](QWidget* w, QWidget* page) { return Described(w, page); };
    // What a page shows, in sight, and does.
    const auto shown = [widget](TFrmEditorTable* e, vcl::TTabSheet* page) {
        // Runs first in each of the three descriptions below, so the untouched state of the page
        // is recorded before their clicks change it.
        ShowPage(e, page);
        QCoreApplication::processEvents();
        QStringList out;
        for (QWidget* w : page->findChildren<QWidget*>()) out << widget(w, page);
        return out;
    };
    const auto external = [shown](TFrmEditorTable* e) {
        QStringList out = shown(e, e->TSExternal);
        // Exercises how the limit and the "unlimited" box act on each other. The results are not
        // checked against fixed values; they go into the text, so both windows have to react
        // alike, which shows that the handlers of a late page are connected too.
        e->EExternalRejectLimit->setText(L("5"));
        e->CBExternalRejectLimitUnlimited->click();
        out << e->EExternalRejectLimit->text() + (e->CBExternalRejectLimitUnlimited->isChecked() ? L(" unlimited") : L(""));
        e->EExternalRejectLimit->setText(L("7"));
        out << e->EExternalRejectLimit->text() + (e->CBExternalRejectLimitUnlimited->isChecked() ? L(" unlimited") : L(""));
        return out.join(u'\n').toStdString();
    };
    const auto partitions = [shown](TFrmEditorTable* e) {
        QStringList out = shown(e, e->TSPartitions);
        for (QMenu* m : {e->PM_Part.Get(), e->PM_Subpart.Get()}) out << m->objectName() + u' ' + Items(m).join(u',');
        // The interval shows for the interval kind; the subpartitions panel for the range kind.
        e->CBPartitionsType->setCurrentIndex(3);
        // isHidden() reads the widget's own flag and not whether it is on screen, so the result
        // does not depend on its parents being visible.
        out << (e->CBPartitionInterval->isHidden() ? L("interval hidden") : L("interval shown"))
                   + (e->PanelSubpartitions->isHidden() ? L(", subpartitions hidden") : L(", subpartitions shown"));
        return out.join(u'\n').toStdString();
    };
    const auto stats = [shown](TFrmEditorTable* e) {
        QStringList out = shown(e, e->TSStats);
        // The click tests the connection from the sizes box to the LOB box on a page made late,
        // beyond its looks.
        e->CBStatsShowSizeExtents->click();
        out << (e->CBStatsIncludeLobs->isEnabled() ? L("lobs on") : L("lobs off"));
        return out.join(u'\n').toStdString();
    };
    const struct {
        const char* Page;
        // A pointer to a member of the editor, so one loop can reach and query three different
        // pages. `Widget` names a child that exists once the page is made, and each entry of
        // `Reach` is a separate way to it.
        TLatePage TFrmEditorTable::*Late;
        const char* Widget;
        std::function<std::string(TFrmEditorTable*)> Shows;
        std::function<void(TFrmEditorTable*)> Reach[4];
    } pages[] = {
        {"External", &TFrmEditorTable::FExternalPage, "CBExternalType", external,
         {[](TFrmEditorTable* e) { EXPECT_EQ(e->CBExternalType->currentText(), L("ORACLE_LOADER")); },
          [](TFrmEditorTable* e) { EXPECT_TRUE(e->tbEditTableExternalLocationsAdd->isEnabled()); },
          [](TFrmEditorTable* e) { ShowPage(e, e->TSExternal); },
          [](TFrmEditorTable* e) {
              // The CREATE script of an external organisation.
              e->RBOrganizationExternal->setChecked(true);
              // No page is shown and no widget of it is read here: the script needs the page's
              // values and must make it by itself.
              e->CreateTableScript();
          }}},
        {"Partitions", &TFrmEditorTable::FPartitionsPage, "CBPartitionsType", partitions,
         {[](TFrmEditorTable* e) { EXPECT_FALSE(e->CBPartitionsType->isEnabled()); },
          [](TFrmEditorTable* e) { EXPECT_FALSE(e->tbEditTableMergePartition->isVisible()); },
          [](TFrmEditorTable* e) { ShowPage(e, e->TSPartitions); },
          [](TFrmEditorTable* e) {
              // The table's SQL, its CREATE script while it is unchanged.
              e->GenerateSQL2();
          }}},
        {"Stats", &TFrmEditorTable::FStatsPage, "CBStatsIncludeLobs", stats,
         {[](TFrmEditorTable* e) { EXPECT_TRUE(e->CBStatsIncludeLobs->isChecked()); },
          [](TFrmEditorTable* e) { EXPECT_TRUE(e->QStats->SQL().contains(L("user_segments"))); },
          [](TFrmEditorTable* e) { ShowPage(e, e->TSStats); },
          [](TFrmEditorTable* e) { e->OpenStatsTab(); }}},
    };
    // A heap table each, not yet open.
    int table = 0;
    // A new table for each window: one reference and four paths for each of three pages, and the
    // read-only window, which comes to 16, LATE_1 to LATE_16.
    const auto heapTable = [&table] {
        const QString name = L("LATE_") + QString::number(++table);
        DM->OraSessionMain->ExecSQL(L("create table ") + name + L(" (id number, code varchar2(10))"));
        return name;
    };
    for (const auto& p : pages) {
        // The reference: a window whose page is reached as soon as it is made, before its other
        // pages and its load.
        UObjectEditors::RegisterEditorClass(igTable, [late = p.Late](QWidget* owner, const QString& caption) {
            auto* e = new TFrmEditorTable(owner, caption);
            (e->*late).Reach();
            return e;
        });
        TFrmEditorTable* early = Open(L("SCOTT"), heapTable());
        ASSERT_NE(early, nullptr) << p.Page;
        // Taken from the window whose page existed before the load, then compared with the result
        // of each of the four paths.
        const std::string made = p.Shows(early);
        // The checks changed the form.
        early->HasCloseQuery = false;
        early->close();
        TFrmEditorTable::Register();
        int path = 0;
        for (const auto& reach : p.Reach) {
            ++path;
            TFrmEditorTable* e = Open(L("SCOTT"), heapTable());
            ASSERT_NE(e, nullptr) << p.Page << ' ' << path;
            // Opening and loading a heap table must not have made the page. These two checks come
            // before reach(), otherwise a page made by the load would pass for one made by the
            // path.
            EXPECT_FALSE((e->*p.Late).Made()) << p.Page << ' ' << path;
            EXPECT_EQ(e->findChild<QWidget*>(QLatin1String(p.Widget)), nullptr) << p.Page << ' ' << path;
            reach(e);
            EXPECT_TRUE((e->*p.Late).Made()) << p.Page << ' ' << path;
            EXPECT_NE(e->findChild<QWidget*>(QLatin1String(p.Widget)), nullptr) << p.Page << ' ' << path;
            // The description clicks boxes and changes fields, so it comes after the checks on the
            // page's making, and the window is closed without its question.
            EXPECT_EQ(p.Shows(e), made) << p.Page << ' ' << path;
            e->HasCloseQuery = false;
            e->close();
        }
    }
    // A read-only window makes both pages with its others: it is made read-only whole then.
    auto* readOnly = dynamic_cast<TFrmEditorTable*>(
        UObjectEditors::OpenObjectEditor(igTable, L("SCOTT"), heapTable(), QString(), false, true, QString()));
    ASSERT_NE(readOnly, nullptr);
    EXPECT_TRUE(testsupport::WaitUntil([readOnly] { return readOnly->bLoadDataComplete; }));
    // Nothing has reached these pages, so they must have been made along with the window; the
    // checks below then cover a box, the grids and the text fields, each with its own way of
    // refusing input.
    EXPECT_TRUE(readOnly->FPartitionsPage.Made());
    EXPECT_TRUE(readOnly->FExternalPage.Made());
    EXPECT_TRUE(readOnly->FStatsPage.Made());
    EXPECT_FALSE(readOnly->CBStatsIncludeLobs->isEnabled());
    for (grid::TDBGridEh* g : {readOnly->DBGridPartitions.Get(), readOnly->DBGridSubpartitions.Get(), readOnly->DBGridExternalLoc.Get()})
        EXPECT_TRUE(g->ReadOnly()) << g->objectName().toStdString();
    EXPECT_TRUE(readOnly->ESubpartitionsColumns->isReadOnly());
    EXPECT_TRUE(readOnly->EExternalRejectLimit->isReadOnly());
    readOnly->HasCloseQuery = false;
    readOnly->close();
}
