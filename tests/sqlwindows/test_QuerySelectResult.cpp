// The result page as the user meets it in a SQL window: rows fetched page by
// page, all at once (stopped by Break, a read error or closing the page),
// placeholder texts for large values, the kinds of the page and its toolbar.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QComboBox>
#include <QRadioButton>
#include <QFont>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <QToolBar>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/DataDriverEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBVertGridEh.h"
#include "shell/UFrmMain.h"
#include <QDialog>

#include "core/UPreferences.h"
#include "platform/grid/ColumnTagEh.h"
#include "sqlwindows/EhLibODAC.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinServer;

namespace {

class ResultPageTest : public ::testing::Test {
protected:
    // CreateShellForms comes first because DM and FrmMain are used right after it.
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("respage"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        Prefs().Set(Pref::RBMultiSession, true);
        // The round trips these tests count are the rows'; the dictionary's are tested apart.
        Prefs().Set(Pref::CBSQLWindowShowDictionaryInfoInResultGrid, false);
        FrmMain->show();
        DM->OraSessionMain->Connect();
        // A failed assertion leaves SetUp here, without the table; gtest then skips the test body
        // but still runs TearDown. Waiting for the background load also keeps its statements from
        // mixing with those a test counts.
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        // Sixty rows against pages of 25 give two full pages and a short one of 10, so three round
        // trips read everything.
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table t60 (id number, name varchar2(20))"));
        // QString::arg fills both %1 markers with the same number, so i = 7 inserts (7, 'row 7').
        // The filter test relies on this pairing of id and name.
        for (int i = 1; i <= 60; ++i)
            DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t60 values (%1, 'row %1')").arg(i));
        // Uncommitted rows would be visible to this session only, while the windows query through
        // their own OraSession1 member.
        DM->OraSessionMain->Commit();
    }

    void TearDown() override { testsupport::DestroyShellForms(Name); }

    // A table of 2^17 rows, made by doubling.
    void MakeBigTable()
    {
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table big (id number, name varchar2(20))"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("insert into big values (1, 'x')"));
        // k is the number of rows before each pass. With k = 1 the pass adds id 2, with k = 2 it
        // adds ids 3 and 4, and so on; 17 passes give 131072 rows with ids that never repeat.
        for (int k = 1; k < (1 << 17); k *= 2)
            DM->OraSessionMain->ExecSQL(QStringLiteral("insert into big select id + %1, name from big").arg(k));
        DM->OraSessionMain->Commit();
    }

    // May give back null, so the tests assert on the result before using it.
    TFrmSQLWindow* OpenWindow() { return testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction); }

    // The page is read straight after the trigger, so the run has to be finished when the action
    // returns. A failed assertion leaves only this helper; the test that called it goes on.
    void Run(TFrmSQLWindow* w, const QString& sql)
    {
        w->SMSQLWin->SetText(sql);
        FrmMain->actExecute->trigger();
        ASSERT_TRUE(w->FrmQuerySelectResult->ErrMsg.isEmpty()) << w->FrmQuerySelectResult->ErrMsg.toStdString();
    }

    // Counts the fetches of the whole server since the last ClearLog, whichever session made them,
    // so a test clears the log just before the step it measures.
    int Fetches() const
    {
        int n = 0;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("fetch")) ++n;
        return n;
    }

    // The two fetch buttons must agree, as both depend on whether rows remain. A mismatch is
    // reported without ending the test, and the state of the next-page button is returned for
    // both.
    static bool Buttons(TFrmQuerySelectResult* page)
    {
        EXPECT_EQ(page->tbFetchNextPage->isEnabled(), page->tbFetchAllRecords->isEnabled());
        return page->tbFetchNextPage->isEnabled();
    }

    // Taken from the grid's model and not from the dataset, so that comparing the two shows that
    // the grid followed a fetch.
    static int GridRows(TFrmQuerySelectResult* page) { return page->DBGridSelectResult->model()->rowCount(); }

    testsupport::TScriptedUI Ui;
    // QTemporaryDir removes the folder in its destructor. That runs after TearDown, when the forms
    // that were given the path are gone.
    QTemporaryDir Folder;
    QString Name;
    // Kept by the fixture so that tests can read the log, plan answers and make the next call
    // fail.
    std::shared_ptr<TStandinServer> Server;
};

} // namespace

TEST_F(ResultPageTest, SixtyRowsComePageByPageWithTheCountTheTimeAndTheButtons)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // A reference to the window's member, not a copy of it: the member gets its page during the
    // run, and a copied pointer would still hold the value from before.
    TFrmQuerySelectResult*& page = w->FrmQuerySelectResult;   // made by the first run
    // Drops what opening the window sent, so that the counts below start with the run.
    Server->ClearLog();
    Run(w, QStringLiteral("select * from t60 order by id"));
    EXPECT_EQ(Fetches(), 1);
    EXPECT_EQ(w->StatusText(), QStringLiteral("25 rows selected"));
    EXPECT_EQ(GridRows(page), 25);
    EXPECT_TRUE(Buttons(page));
    EXPECT_FALSE(w->TimeText().isEmpty());

    struct TStep { int Rows; int Fetches; bool More; };
    // The second trip brings the rows to 50, the third brings the last 10. The buttons must go off
    // after that short page, without a fourth trip to find the end.
    for (const TStep& step : {TStep{50, 2, true}, TStep{60, 3, false}}) {
        // The time adds up over the pages. The check below allows equality, because a fetch may be
        // too quick to measure.
        const double before = page->TimeOfExecution;
        page->tbFetchNextPage->trigger();
        EXPECT_EQ(w->StatusText(), QStringLiteral("%1 rows selected").arg(step.Rows));
        EXPECT_EQ(GridRows(page), step.Rows);
        EXPECT_EQ(Fetches(), step.Fetches) << "one round trip per page";
        EXPECT_EQ(Buttons(page), step.More);
        EXPECT_GE(page->TimeOfExecution, before);
    }
    // Fetching further pages must not move the current record, which is still the first one after
    // 60 rows are read.
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("row 1"));
    page->SmartQuery->Last();
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("ID"))->AsInteger(), 60);

    // A query without rows.
    Run(w, QStringLiteral("select * from t60 where id < 0"));
    // An empty result has its own wording and does not read "0 rows selected".
    EXPECT_EQ(w->StatusText(), QStringLiteral("no rows selected"));
    EXPECT_EQ(GridRows(page), 0);
    EXPECT_FALSE(Buttons(page));
}

TEST_F(ResultPageTest, ScrollingReadsFurtherPagesThroughTheBookkeeping)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    TFrmQuerySelectResult*& page = w->FrmQuerySelectResult;   // made by the first run
    Run(w, QStringLiteral("select * from t60 order by id"));
    Server->ClearLog();
    // Moving to the 30th record reads the next page, as scrolling down does.
    page->SmartQuery->SetRecNo(30);
    // The grid may read a page more as it scrolls to the record: one round trip each.
    const int read = page->SmartQuery->RecordCount();
    // Only a lower bound can be given, since the grid decides how much further it reads while it
    // scrolls.
    EXPECT_GE(read, 30);
    // Rows beyond the first page divided by 25 and rounded up: 50 rows read give (25 + 24) / 25 =
    // 1 trip, 60 rows give (35 + 24) / 25 = 2.
    EXPECT_EQ(Fetches(), (read - 25 + 24) / 25);
    // The status text is compared with pOraQuery, which reads from the server, while the count
    // above comes from SmartQuery, which holds the rows for the grid.
    EXPECT_EQ(w->StatusText(), QStringLiteral("%1 rows selected").arg(page->pOraQuery->RecordCount()));
    EXPECT_EQ(Buttons(page), read < 60);
    // The last record is known only once everything is read, so this fetches whatever pages
    // remain.
    page->SmartQuery->Last();
    EXPECT_EQ(w->StatusText(), QStringLiteral("60 rows selected"));
    EXPECT_FALSE(Buttons(page));
    // Resizing keeps a button on only while rows remain.
    page->tbFetchNextPage->setEnabled(true);
    // Both buttons are forced on although no rows remain. A resize that left them alone would then
    // be noticed.
    page->tbFetchAllRecords->setEnabled(true);
    page->resize(page->width() + 10, page->height() + 10);
    // The event is sent by hand and handled before sendEvent returns, so the check does not depend
    // on when Qt delivers its own event for the new size. The second argument is the old size.
    QResizeEvent resize(page->size(), page->size() - QSize(10, 10));
    QCoreApplication::sendEvent(page, &resize);
    EXPECT_FALSE(Buttons(page));
    // The query closed by its owner: the page keeps its rows.
    page->pOraQuery->Close();
    // SmartQuery holds its rows itself, so closing the query that read them takes nothing away
    // from the grid.
    EXPECT_EQ(page->SmartQuery->RecordCount(), 60);
    EXPECT_EQ(GridRows(page), 60);
}

// The trigger returns only when the loop has ended, so the results can be checked without waiting.
TEST_F(ResultPageTest, FetchAllReadsEveryRowAndReturnsTheWindowToIdle)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    TFrmQuerySelectResult*& page = w->FrmQuerySelectResult;   // made by the first run
    Run(w, QStringLiteral("select * from t60"));
    page->tbFetchAllRecords->trigger();
    EXPECT_EQ(w->StatusText(), QStringLiteral("60 rows selected"));
    EXPECT_EQ(GridRows(page), 60);
    EXPECT_FALSE(Buttons(page));
    // Both flags must be down and the two actions back in their idle state, or the window would go
    // on behaving as if a fetch were under way.
    EXPECT_FALSE(w->FetchAllRecordsStarted);
    EXPECT_FALSE(w->FetchAllRecordsContinue);
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
}

TEST_F(ResultPageTest, BreakStopsFetchAllKeepingTheRowsAndTheButtons)
{
    MakeBigTable();
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    TFrmQuerySelectResult*& page = w->FrmQuerySelectResult;   // made by the first run
    // Set before the run, as the page takes its size when it is made. At 5 rows a trip the table
    // needs 26215 trips, which leaves ample room for the break to arrive before the end.
    Prefs().Set(Pref::SERecordsPerPage, 5);   // the page the run makes fetches 5 a time
    Run(w, QStringLiteral("select * from big"));
    bool breakWasEnabled = false;
    // Runs at the loop's first look at the window's messages.
    QTimer::singleShot(0, w, [&] {
        breakWasEnabled = FrmMain->actBreak->isEnabled();
        FrmMain->actBreak->trigger();
    });
    // The timer is already queued, but it can fire only when the fetch loop processes events,
    // which is inside this call. The lambda's references to local variables are therefore still
    // valid when it runs.
    page->tbFetchAllRecords->trigger();
    EXPECT_TRUE(breakWasEnabled);
    const int rows = page->SmartQuery->RecordCount();
    // More than one page and less than the table: the loop had started, and the break ended it.
    EXPECT_GT(rows, 5);
    EXPECT_LT(rows, 1 << 17);
    EXPECT_EQ(GridRows(page), rows);
    EXPECT_EQ(w->StatusText(), QStringLiteral("%1 rows selected").arg(rows));
    EXPECT_TRUE(Buttons(page)) << "not every row was fetched";
    EXPECT_FALSE(w->FetchAllRecordsStarted);
    EXPECT_FALSE(w->FetchAllRecordsContinue);
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
}

TEST_F(ResultPageTest, AReadErrorEndsFetchAllShownWithTheRowsKeptAndTheWindowIdle)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    TFrmQuerySelectResult*& page = w->FrmQuerySelectResult;   // made by the first run
    Run(w, QStringLiteral("select * from t60"));
    // Armed after the first page has arrived, so the next call to the server is the loop's own
    // fetch.
    Server->LoseConnectionOnNextCall(3113);
    // The slot is called directly, so that the exception reaches EXPECT_THROW without passing
    // through Qt's signal delivery. EAbort is the silent kind: the error has already been shown in
    // its window, which the next check counts.
    EXPECT_THROW(page->tbFetchAllRecordsClick(), rtl::EAbort);
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).first().contains(QLatin1String("ORA-03113")));
    // The page fetched before the failure stays, in the dataset as well as in the grid.
    EXPECT_EQ(page->SmartQuery->RecordCount(), 25);
    EXPECT_EQ(GridRows(page), 25);
    EXPECT_FALSE(w->FetchAllRecordsStarted);
    EXPECT_FALSE(w->FetchAllRecordsContinue);
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    // The expected state is not fixed: the buttons have to agree with what the page itself says
    // about having read everything.
    EXPECT_EQ(Buttons(page), !page->AFetchedAll());
}

TEST_F(ResultPageTest, ClosingThePageDuringFetchAllEndsTheLoopWithoutTouchingIt)
{
    MakeBigTable();
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // A page of its own, opened the way an owner does it, and freed while it fetches.
    auto* page = new TFrmQuerySelectResult(nullptr, tqsrSelect);
    // The page is wired up by hand here because no run makes it: window, session, statement and
    // page size have to be set before the query opens, and the calls after Open finish the page as
    // a run would.
    page->FrmSQLWindow = w;
    page->pOraQuery->SetSession(w->OraSession1);
    page->pOraQuery->SetSQL(QStringLiteral("select * from big"));
    page->pOraQuery->SetFetchRows(5);
    page->SmartQuery->Open();
    page->InitVisibleFields(false);
    page->EndRun(true);
    page->UpdateSelectAttrib();
    // The page has no parent, so this delete is the only one. It runs from the event processing
    // inside the fetch loop, while a method of the page is still on the call stack.
    QTimer::singleShot(0, w, [page] { delete page; });
    // The pointer is dangling once this returns, so the checks below look only at the window and
    // the main form.
    page->tbFetchAllRecordsClick();
    EXPECT_FALSE(w->FetchAllRecordsStarted);
    EXPECT_FALSE(w->FetchAllRecordsContinue);
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
}

TEST_F(ResultPageTest, LargeValuesShowTheirPlaceholdersAndAreNeverRead)
{
    // A planned answer supplies the column types directly, without a table. Its large values have
    // real contents, such as "text" for the CLOB, so a page that read them would show something
    // other than the placeholder.
    TStandinAnswer answer = TStandinAnswer::Query(
        {{QStringLiteral("ID"), QStringLiteral("NUMBER")}, {QStringLiteral("C"), QStringLiteral("CLOB")},
         {QStringLiteral("B"), QStringLiteral("BLOB")}, {QStringLiteral("L"), QStringLiteral("LONG")},
         {QStringLiteral("X"), QStringLiteral("XMLTYPE")}, {QStringLiteral("R"), QStringLiteral("LONG RAW")}},
        {{1, QStringLiteral("text"), QByteArray("bytes"), QStringLiteral("long"), QStringLiteral("<a/>"), QByteArray("raw")},
         {2, QStringLiteral("more"), QByteArray("more"), QStringLiteral("more"), QStringLiteral("<b/>"), QByteArray("more")}});
    Server->On(QStringLiteral("select * from lobs"), answer);
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    TFrmQuerySelectResult*& page = w->FrmQuerySelectResult;   // made by the first run
    // Cleared once and checked at the very end, so the count covers the grid, the one-record view
    // and the switches between them.
    Server->ClearLobReads();
    Run(w, QStringLiteral("select * from lobs"));
    EXPECT_EQ(w->StatusText(), QStringLiteral("2 rows selected"));
    QAbstractItemModel* m = page->DBGridSelectResult->model();
    // LONG RAW shares the placeholder of BLOB, so six columns show only four different texts
    // besides the number.
    const QStringList expected = {QStringLiteral("1"), QStringLiteral("(CLOB)"), QStringLiteral("(BLOB)"),
                                  QStringLiteral("(Long)"), QStringLiteral("(XML)"), QStringLiteral("(BLOB)")};
    ASSERT_EQ(m->columnCount(), expected.size());
    // The column's Tag carries the field type for a large value and ColumnTagNone for a plain one.
    EXPECT_EQ(page->DBGridSelectResult->FindFieldColumn(QStringLiteral("C"))->Tag.toInt(), int(db::ftOraClob));
    EXPECT_EQ(page->DBGridSelectResult->FindFieldColumn(QStringLiteral("ID"))->Tag.toInt(), grid::ColumnTagNone);
    for (int c = 0; c < expected.size(); ++c) {
        EXPECT_EQ(m->data(m->index(0, c)).toString(), expected[c]) << c;
        // In the second row only the number differs; the placeholders depend on the column's type
        // and not on the value.
        EXPECT_EQ(m->data(m->index(1, c)).toString(), c == 0 ? QStringLiteral("2") : expected[c]) << c;
    }
    // The one-record view shows the same texts.
    page->tbTranspose->trigger();
    // isVisibleTo asks whether the grid would show if the page were shown, so the result does not
    // depend on the page's own visibility on screen.
    EXPECT_TRUE(page->DBVertGridSelectResult->isVisibleTo(page));
    EXPECT_FALSE(page->DBGridSelectResult->isVisibleTo(page));
    QAbstractItemModel* v = page->DBVertGridSelectResult->model();
    QStringList shown;
    // The one-record view has a model row for each field, with the value in the last column. Read
    // downwards, it must give the same texts in the same order as the grid's first row.
    for (int r = 0; r < v->rowCount(); ++r) shown << v->data(v->index(r, v->columnCount() - 1)).toString();
    EXPECT_EQ(shown, expected);
    page->tbTranspose->trigger();
    EXPECT_TRUE(page->DBGridSelectResult->isVisibleTo(page));
    EXPECT_EQ(Server->LobReads(), 0);
}

TEST_F(ResultPageTest, TheKindSwitchReappliesThePreferencesOnlyWhenComingBackFromTheLog)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    TFrmQuerySelectResult*& page = w->FrmQuerySelectResult;   // made by the first run
    Run(w, QStringLiteral("select * from t60"));   // makes the page, of the row kind
    const QFont preferred = page->DBGridSelectResult->font();
    QFont odd = preferred;
    // The odd size works as a marker: it survives as long as nothing applies the preferences
    // again.
    odd.setPointSize(preferred.pointSize() + 7);

    page->DBGridSelectResult->setFont(odd);
    page->SetTypeQSelResWnd(tqsrOther);
    ASSERT_NE(page->DBGridDML, nullptr);
    EXPECT_TRUE(page->DBGridDML->isVisibleTo(page));
    EXPECT_FALSE(page->DBGridSelectResult->isVisibleTo(page));
    EXPECT_FALSE(page->tbarSelectButtons->isVisibleTo(page));
    // Both grids are fed through one data source, so switching the kind also has to point it at
    // the other dataset.
    EXPECT_EQ(page->OraDataSource->DataSet(), page->MTDMLSQL);
    EXPECT_TRUE(page->MTDMLSQL->Active());
    // The order matters as well as the names, because records are appended to the log by position.
    EXPECT_EQ(page->MTDMLSQL->FieldNames(),
              QStringList({"ID", "Picture", "Status", "SQL", "Time", "RowsProcessed", "ScriptStartLine", "ScriptEndLine",
                           "HaveError"}));

    page->SetTypeQSelResWnd(tqsrSelect);
    EXPECT_FALSE(page->DBGridDML->isVisibleTo(page));
    EXPECT_TRUE(page->DBGridSelectResult->isVisibleTo(page));
    EXPECT_TRUE(page->tbarSelectButtons->isVisibleTo(page));
    EXPECT_EQ(page->DBGridSelectResult->font(), preferred) << "the preferences were applied again";

    page->DBGridSelectResult->setFont(odd);
    // A second call with the current kind must leave early; applying the preferences here would
    // wipe out the odd font.
    page->SetTypeQSelResWnd(tqsrSelect);
    EXPECT_EQ(page->DBGridSelectResult->font(), odd) << "the same kind again does nothing";

    // A run after the log shows its rows in the row grid again.
    page->SetTypeQSelResWnd(tqsrOther);
    Run(w, QStringLiteral("select * from t60"));
    // The run itself has to switch the page back from the log, as no call in the test does it.
    EXPECT_EQ(page->OraDataSource->DataSet(), page->SmartQuery);
    EXPECT_EQ(GridRows(page), 25);
}

TEST_F(ResultPageTest, AnAppliedGridFontReachesEveryOpenResultGridAndSizesItsRows)
{
    // One window with its single page, one with a tab per query of a script.
    TFrmSQLWindow* single = OpenWindow();
    ASSERT_NE(single, nullptr);
    Run(single, QStringLiteral("select * from t60"));
    // The execute action takes no window, so the first window is run before the second one is
    // opened.
    TFrmSQLWindow* script = OpenWindow();
    ASSERT_NE(script, nullptr);
    script->SMSQLWin->SetText(QStringLiteral("select * from t60;\nselect id from t60;"));
    FrmMain->actExecute->trigger();
    ASSERT_EQ(script->ResultTabs().size(), 2);

    // Each page brings its row grid and its one-record grid, so the three pages give six views to
    // check.
    QList<QAbstractItemView*> grids;
    auto addPage = [&](TFrmQuerySelectResult* page) {
        grids << page->DBGridSelectResult << page->DBVertGridSelectResult;
    };
    addPage(single->FrmQuerySelectResult);
    // A tab's Tag points to the result page on it.
    for (TTabSheetIg* tab : script->ResultTabs()) addPage(tab->Tag);
    QList<int> before;
    // The heights are noted before the font changes, for the comparison after it.
    for (QAbstractItemView* g : grids) before << static_cast<QTableView*>(g)->verticalHeader()->defaultSectionSize();

    // Font returns a copy here, so the change takes effect only through SetFont and the
    // notification after it. Twelve points more make the growth in row height certain to show.
    vcl::TFont font = Prefs().Font(pfDBGridDemo);
    font.Size += 12;
    Prefs().SetFont(pfDBGridDemo, font);
    Prefs().NotifyChanged();   // what Apply does after saving

    for (int i = 0; i < grids.size(); ++i) {
        auto* g = static_cast<QTableView*>(grids[i]);
        const int line = QFontMetrics(g->font()).height();
        EXPECT_EQ(g->font().pointSize(), font.Size) << i;
        EXPECT_GT(g->verticalHeader()->defaultSectionSize(), before[i]) << i;
        EXPECT_GE(g->verticalHeader()->defaultSectionSize(), line) << i;
        // The default size covers rows still to come; a row that exists is measured too. An empty
        // model has no row 0 to measure.
        if (g->model()->rowCount() > 0) { EXPECT_GE(g->rowHeight(0), line) << i; }
    }
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList());
}

TEST_F(ResultPageTest, TheToolbarShowsItsCommandsAndItsPopupClosesThePageThroughTheOwner)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // A page of its own, as the window makes it.
    std::unique_ptr<TFrmQuerySelectResult> own = std::make_unique<TFrmQuerySelectResult>(nullptr, tqsrSelect);
    TFrmQuerySelectResult* page = own.get();
    page->FrmSQLWindow = w;
    // Expected values for one button. The table below is in toolbar order, which is checked as
    // well.
    struct TButton { const char* Name; const char* Hint; int Image; bool Visible; bool Checkable; };
    const TButton buttons[] = {
        {"tbEditData", "Edit data", 10, false, false},
        {"tbRefresh", "Refresh", 98, true, false},
        {"tbInsert", "Insert", 86, true, false},
        {"tbDelete", "Delete", 87, true, false},
        {"tbPost", "Post", 94, true, false},
        {"tbCancel", "Cancel", 95, true, false},
        {"tbCopyRow", "Copy Row", 204, true, false},
        {"tbFetchNextPage", "Fetch next page", 92, true, false},
        {"tbFetchAllRecords", "Fetch all records", 93, true, false},
        {"tbTranspose", "Row as List", 205, true, true},
        {"tbFindColumn", "Find Column", 215, true, false},
        {"tbPreviousRecord", "Previous record", 105, true, false},
        {"tbNextRecord", "Next record", 106, true, false},
        {"tbExport", "Export Query Result", 107, true, false},
        {"tbLinks", "Links", 102, true, false},
        {"tbChart", "Chart", 103, false, false},
        {"tbSelectDropdownLists", "Select Dropdown Lists", 104, true, false},
        {"tbSortByTitleCaption", "Sort by title caption", 97, false, true},
    };
    QStringList order;
    // Separators are left out, so the comparison covers the order of the commands and not their
    // grouping.
    for (QAction* a : page->tbarSelectButtons->actions())
        if (!a->isSeparator()) order << a->objectName();
    QStringList names;
    for (const TButton& b : buttons) {
        names << QLatin1String(b.Name);
        // Looked up by object name, and asserted before use because the checks below go through
        // the pointer.
        auto* a = page->findChild<QAction*>(QLatin1String(b.Name));
        ASSERT_NE(a, nullptr) << b.Name;
        EXPECT_EQ(a->toolTip(), QLatin1String(b.Hint)) << b.Name;
        EXPECT_EQ(a->property("ImageIndex").toInt(), b.Image) << b.Name;
        EXPECT_EQ(a->isVisible(), b.Visible) << b.Name;
        EXPECT_EQ(a->isCheckable(), b.Checkable) << b.Name;
    }
    EXPECT_EQ(order, names);
    EXPECT_EQ(page->tbExport->text(), QStringLiteral("Export"));
    EXPECT_EQ(page->tbSortByTitleCaption->text(), QStringLiteral("Sort"));
    EXPECT_TRUE(page->tbInsert->isEnabled());
    EXPECT_FALSE(page->tbPost->isEnabled()) << "Post follows the rows' edit state";
    EXPECT_EQ(page->tbRefresh->menu()->objectName(), QStringLiteral("PopupMenuRefresh"));
    EXPECT_EQ(page->tbExport->menu()->objectName(), QStringLiteral("PMExport"));
    EXPECT_EQ(page->tbLinks->menu()->objectName(), QStringLiteral("PMLinks"));

    // "Close" shows only when the owner gave a close event.
    emit page->PopupMenuToolBar->aboutToShow();
    // Emitting aboutToShow by hand runs the popup's preparation without opening a menu, which
    // would wait for the user.
    EXPECT_FALSE(page->miClose->isVisible());
    QObject* sender = nullptr;
    // The handler only notes its argument and leaves the page alive, so the item can still be
    // inspected afterwards.
    page->pProcClosePage = [&](QObject* s) { sender = s; };
    emit page->PopupMenuToolBar->aboutToShow();
    EXPECT_TRUE(page->miClose->isVisible());
    page->miClose->trigger();
    EXPECT_EQ(sender, page->miClose);
    EXPECT_EQ(page->miClose->text(), QStringLiteral("Close"));
}

TEST_F(ResultPageTest, TheStatementLogOpensItsTextsAndLocatesTheStatement)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // A page of its own, as the window makes it.
    std::unique_ptr<TFrmQuerySelectResult> own = std::make_unique<TFrmQuerySelectResult>(nullptr, tqsrSelect);
    TFrmQuerySelectResult* page = own.get();
    page->FrmSQLWindow = w;
    // The page is made as a row page and has to change kind before its log can be filled.
    page->SetTypeQSelResWnd(tqsrOther);
    db::TMemTableEh* log = page->MTDMLSQL;
    // Values go by position into ID, Picture, Status, SQL, Time, RowsProcessed, the two script
    // lines and HaveError. This record has HaveError false, the next one true, and the status
    // button depends on that difference.
    log->AppendRecord({1, 0, QStringLiteral("ok"), QStringLiteral("update t60 set id = id"), QStringLiteral("0.01"),
                       QStringLiteral("60 rows updated"), 0, 0, false});
    log->AppendRecord({2, 0, QStringLiteral("ORA-00942: table or view does not exist"),
                       QStringLiteral("delete from nothing"), QStringLiteral("0.01"), QString(), 1, 1, true});

    QStringList opened;
    // Prepares the answer to one dialog, so it is called before each click that should open one.
    // The handler notes the text shown and checks that it cannot be edited.
    auto open = [&] {
        Ui.OnDialog([&](QDialog* d) {
            opened << d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->Text();
            EXPECT_TRUE(d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->isReadOnly());
        });
    };
    log->First();
    page->DBGridDMLStatusEditButtonClick();   // a row without error: nothing opens
    open();
    page->DBGridDMLSQLEditButtonClick();
    log->Last();
    open();
    page->DBGridDMLStatusEditButtonClick();
    // Exactly two texts in this order: the statement of the first record, then the error of the
    // second. A dialog for the record without error would add a third.
    EXPECT_EQ(opened, QStringList({QStringLiteral("update t60 set id = id"),
                                   QStringLiteral("ORA-00942: table or view does not exist")}));

    int located = 0;
    page->DBGridDMLDblClick();   // no event: nothing happens
    page->pProcLocateDMLRec = [&](QObject*) { ++located; };
    page->DBGridDMLDblClick();
    EXPECT_EQ(located, 1);
}

TEST_F(ResultPageTest, AReadErrorOfTheFirstOpenGoesToTheCallerWithoutAWindow)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // The first open may run on the SQL window's worker: its failure is the run's
    // error, not a window shown from there.
    TFrmQuerySelectResult page(nullptr, tqsrSelect);
    page.FrmSQLWindow = w;
    page.pOraQuery->SetSession(w->OraSession1);
    page.pOraQuery->SetSQL(QStringLiteral("select * from t60"));
    // The query is opened before the failure is armed, so the lost connection hits the reading of
    // rows through SmartQuery and not the execution of the statement.
    page.pOraQuery->Open();
    page.SmartQuery->SetFetchAllOnOpen(true);
    Server->LoseConnectionOnNextCall(3113);
    // The real database error is expected here, unlike the EAbort of a failed fetch-all, because
    // nothing has been shown yet and the caller still has to report it.
    EXPECT_THROW(page.SmartQuery->Open(), rtl::EOraError);
    EXPECT_FALSE(page.SmartQuery->Active());
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
}

TEST_F(ResultPageTest, TitleClicksSortTheFetchedRowsAndAServerFilterReloadsTheFirstPage)
{
    EhLibODAC::Initialize();   // as the program's start-up does
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    Run(w, QStringLiteral("select * from t60 order by id"));
    TFrmQuerySelectResult* page = w->FrmQuerySelectResult;
    grid::TDBGridEh* g = page->DBGridSelectResult;
    g->show();
    QHeaderView* titles = g->horizontalHeader();
    auto clickTitle = [&](const QString& field) {
        // A click needs the header's own section number, so the field is translated through its
        // grid column to the model column. The point is the middle of that section, away from the
        // edges where a drag would resize it.
        const int logical = g->ModelColumnOf(g->FindFieldColumn(field));
        const QPoint at(titles->sectionViewportPosition(logical) + titles->sectionSize(logical) / 2, titles->height() / 2);
        // A header is a scroll area, so mouse events have to go to its viewport.
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    auto firstId = [&] {
        page->SmartQuery->First();
        return page->SmartQuery->FieldByName(QStringLiteral("ID"))->AsInteger();
    };

    // The markers order the rows fetched so far; nothing goes to the server.
    Server->ClearLog();
    // The first click sorts ascending and sets smDownEh, the second descending and sets smUpEh.
    for (const grid::TSortMarkerEh marker : {grid::smDownEh, grid::smUpEh}) {
        clickTitle(QStringLiteral("ID"));
        EXPECT_EQ(g->FindFieldColumn(QStringLiteral("ID"))->Title().SortMarker(), marker);
        // smUpEh is descending; the rows read so far (the grid may read more as it shows them).
        EXPECT_EQ(firstId(), marker == grid::smUpEh ? GridRows(page) : 1);
    }
    EXPECT_TRUE(Server->Statements().isEmpty());

    // Server mode: the condition runs the query again and the first page comes back.
    g->ClearSortMarks();
    // From here the filter goes to the server; a local filter would only search the rows already
    // fetched.
    g->STFilter().SetLocal(false);
    Server->ClearLog();
    g->STFilter().SetExpressionText(QStringLiteral("NAME"), QStringLiteral("row 7"));
    g->ApplyFilter();
    const QStringList sent = Server->Statements().filter(QRegularExpression(QStringLiteral("^select")));
    ASSERT_EQ(sent.size(), 1);
    // The statement that was run ends in "order by id", yet the one sent ends in the condition, so
    // the condition is applied around the original query and not simply put into it.
    EXPECT_TRUE(sent[0].endsWith(QStringLiteral(R"(where "NAME" = 'row 7')"))) << sent[0].toStdString();
    EXPECT_EQ(Fetches(), 1);
    EXPECT_EQ(GridRows(page), 1);
    EXPECT_EQ(firstId(), 7);
}
