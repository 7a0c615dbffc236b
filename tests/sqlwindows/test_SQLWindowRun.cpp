// A statement's run in the SQL window while the user keeps working: what the window
// offers and refuses while the run owns the page and the session, how a run ends (once,
// for its own run), a fetch that fails part way, and what a new statement starts from.
// Moments inside a run are reached through the stand-in's latch, never by waiting.

#include <QAction>
#include <QLabel>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "core/UColorfulPanelIg.h"
#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "shell/UFrmMain.h"
#include "core/UPreferences.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinLatch;

namespace {

const QString kCancelled = QStringLiteral("Execution was cancelled by user");

// Runs `whileHeld` on the main thread once the latch holds a call (the window's run
// pumps the events that poll it), then releases the call.
class TWhenHeld {
public:
    TWhenHeld(std::shared_ptr<TStandinLatch> latch, std::function<void()> whileHeld)
        : FLatch(std::move(latch)), FWhileHeld(std::move(whileHeld))
    {
        QObject::connect(&FPoll, &QTimer::timeout, [this] {
            if (Done || !FLatch->IsBlocked()) return;
            Done = true;
            FWhileHeld();
            FLatch->Release();
        });
        FPoll.start(1);
    }
    bool Done = false;

private:
    std::shared_ptr<TStandinLatch> FLatch;
    std::function<void()> FWhileHeld;
    QTimer FPoll;
};

class SQLWindowRunTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table t60 (id number, name varchar2(40))"));
        for (int i = 1; i <= 60; ++i)
            DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t60 values (%1, '%2')")
                                            .arg(i)
                                            .arg(i <= 50 ? QStringLiteral("r%1").arg(i) : QString(36, u'W')));
        DM->OraSessionMain->Commit();
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
    }

    void Run(const QString& text)
    {
        W->SMSQLWin->SetText(text);
        FrmMain->actExecute->trigger();
    }

    TFrmQuerySelectResult* Page() const { return W->FrmQuerySelectResult; }

    int Fetches() const
    {
        int n = 0;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("fetch")) ++n;
        return n;
    }

    TFrmSQLWindow* W = nullptr;
};

} // namespace

TEST_F(SQLWindowRunTest, WhileARunOwnsThePageItsCommandsAndTheSessionsWaitForIt)
{
    // An open transaction and a result with more rows to fetch.
    Run(QStringLiteral("insert into t values (2, 'b')"));
    Run(QStringLiteral("select * from t60"));
    ASSERT_TRUE(Page()->tbFetchNextPage->isEnabled());
    ASSERT_TRUE(FrmMain->actCommit->isEnabled());

    TFrmQuerySelectResult* page = Page();
    struct {
        bool NextPage = true, AllRecords = true, Commit = true, Rollback = true, Break = false;
        int FetchesByClicks = -1;
    } held;
    TWhenHeld whileHeld(Server->BlockNextCall(QStringLiteral("^select id from t60")), [&] {
        held.NextPage = page->tbFetchNextPage->isEnabled();
        held.AllRecords = page->tbFetchAllRecords->isEnabled();
        held.Commit = FrmMain->actCommit->isEnabled();
        held.Rollback = FrmMain->actRollback->isEnabled();
        held.Break = FrmMain->actBreak->isEnabled();
        // The handlers refuse too (a click that came before the buttons were disabled).
        const int before = Fetches();
        page->tbFetchNextPageClick();
        page->tbFetchAllRecordsClick();
        QResizeEvent resize(QSize(300, 200), page->size());
        QCoreApplication::sendEvent(page, &resize);
        held.FetchesByClicks = Fetches() - before;
    });
    Run(QStringLiteral("select id from t60 where id <= 30"));
    ASSERT_TRUE(whileHeld.Done);
    EXPECT_FALSE(held.NextPage);
    EXPECT_FALSE(held.AllRecords);
    EXPECT_FALSE(held.Commit);
    EXPECT_FALSE(held.Rollback);
    EXPECT_TRUE(held.Break);
    EXPECT_EQ(held.FetchesByClicks, 0);

    // The run's own result, complete, and the session's commands back.
    EXPECT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    page->tbFetchAllRecordsClick();
    EXPECT_EQ(page->SmartQuery->RecordCount(), 30);
    EXPECT_EQ(W->StatusText(), QStringLiteral("30 rows selected"));
    EXPECT_TRUE(FrmMain->actCommit->isEnabled());
    FrmMain->actRollback->trigger();
    EXPECT_FALSE(FrmMain->actCommit->isEnabled());
}

TEST_F(SQLWindowRunTest, AFailedFetchLeavesTheResultFailedNotCompleteAndFetchesRepeatTheError)
{
    Prefs().Set(Pref::SERecordsPerPage, 25);
    Run(QStringLiteral("select id, to_number(case when id = 55 then 'x' else to_char(id) end) n from t60"));
    TFrmQuerySelectResult* page = Page();
    ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    page->tbFetchNextPageClick();
    ASSERT_EQ(page->SmartQuery->RecordCount(), 50);
    EXPECT_THROW(page->tbFetchNextPageClick(), rtl::EAbort);
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].contains(QLatin1String("ORA-01722")));
    EXPECT_EQ(page->SmartQuery->RecordCount(), 50);

    const struct {
        const char* Command;
        std::function<void()> Click;
    } commands[] = {
        {"Fetch all records", [page] { page->tbFetchAllRecordsClick(); }},
        {"Fetch next page", [page] { page->tbFetchNextPageClick(); }},
    };
    for (const auto& c : commands) {
        Ui.Messages.clear();
        const int fetches = Fetches();
        c.Click();
        ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size() + Ui.Texts(QStringLiteral("error")).size(), 1)
            << c.Command;
        EXPECT_TRUE(Ui.Messages.last().Text.contains(QLatin1String("ORA-01722"))) << c.Command;
        EXPECT_EQ(Fetches(), fetches) << c.Command;
        EXPECT_EQ(page->SmartQuery->RecordCount(), 50) << c.Command;
        EXPECT_TRUE(W->StatusText().contains(QLatin1String("ORA-01722"))) << W->StatusText().toStdString();
        EXPECT_FALSE(W->StatusText().contains(QLatin1String("rows selected"))) << c.Command;
        EXPECT_TRUE(page->tbFetchNextPage->isEnabled()) << c.Command;
        EXPECT_TRUE(page->tbFetchAllRecords->isEnabled()) << c.Command;
        EXPECT_TRUE(FrmMain->actExecute->isEnabled()) << c.Command;
    }

    // The next statement starts with a sound cursor.
    Ui.Messages.clear();
    Run(QStringLiteral("select * from t60"));
    page->tbFetchAllRecordsClick();
    EXPECT_EQ(page->SmartQuery->RecordCount(), 60);
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(SQLWindowRunTest, EachRunHandlesItsOwnEndOnceAndBreakReachesTheNextStatement)
{
    // Quick statements, each followed by one held on the server and broken: the end of a
    // quick one never reaches the held one's run (the window would wait on that worker).
    for (int round = 0; round < 20; ++round) {
        Run(QStringLiteral("select * from t"));
        ASSERT_EQ(Page()->RunEnd, TRunEnd::Succeeded) << round;
        testsupport::TBreakWhenHeld breaker(Server->BlockNextCall(QStringLiteral("^update t set")));
        Run(QStringLiteral("update t set name = 'x'"));
        ASSERT_TRUE(breaker.Broke) << round;
        ASSERT_TRUE(breaker.BreakEnabled) << round;
        ASSERT_EQ(Page()->RunEnd, TRunEnd::Broken) << round;
        ASSERT_EQ(W->StatusText(), kCancelled) << round;
        // A Break is no mistake in the text: nothing is marked.
        ASSERT_TRUE(W->SMSQLWin->UserRanges(QStringLiteral("StyleSQLTextError")).isEmpty()) << round;
    }
}

TEST_F(SQLWindowRunTest, FetchAllWidensColumnsWhoseLaterValuesAreWider)
{
    Prefs().Set(Pref::SERecordsPerPage, 25);
    Run(QStringLiteral("select id, name from t60 order by id"));
    TFrmQuerySelectResult* page = Page();
    grid::TColumnEh* name = page->DBGridSelectResult->FindFieldColumn(QStringLiteral("NAME"));
    ASSERT_NE(name, nullptr);
    const int firstPage = name->Width();
    const int needed = name->ContentWidth();   // every row: the rows after 50 are wide
    page->tbFetchAllRecordsClick();
    ASSERT_EQ(page->SmartQuery->RecordCount(), 60);
    EXPECT_GT(name->Width(), firstPage);
    EXPECT_GE(name->Width(), std::min(name->ContentWidth(), 300));
    EXPECT_LT(needed, name->ContentWidth());
}

TEST_F(SQLWindowRunTest, ANewStatementStartsWithoutTheFiltersAndSortOfTheLastOne)
{
    Run(QStringLiteral("select * from t60"));
    TFrmQuerySelectResult* page = Page();
    // A local filter on a column the next statement does not have, a sort, and a server condition.
    page->SmartQuery->SetFilter(QStringLiteral("NAME = 'r1'"));
    page->SmartQuery->SetFiltered(true);
    page->SmartQuery->SetIndexFieldNames(QStringLiteral("ID DESC"));
    page->pOraQuery->SetFilterSQL(QStringLiteral("id <= 10"));
    ASSERT_TRUE(page->ErrMsg.isEmpty());

    Server->ClearLog();
    Run(QStringLiteral("select id from t60 where id > 50"));
    EXPECT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    EXPECT_TRUE(Server->Statements().contains(QStringLiteral("select id from t60 where id > 50")))
        << Server->Statements().join(u'|').toStdString();
    page->tbFetchAllRecordsClick();
    EXPECT_EQ(page->SmartQuery->RecordCount(), 10);
    EXPECT_FALSE(page->SmartQuery->Filtered());
    page->SmartQuery->First();
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("ID"))->AsInteger(), 51);
    EXPECT_TRUE(page->pOraQuery->FilterSQL().isEmpty());

    // The query's own text change drops its condition too.
    page->pOraQuery->SetFilterSQL(QStringLiteral("id = 51"));
    page->pOraQuery->SetSQL(QStringLiteral("select id from t60"));
    EXPECT_TRUE(page->pOraQuery->FilterSQL().isEmpty());
}

TEST_F(SQLWindowRunTest, AMissingLogRowIsAnInternalErrorNotASilentSkip)
{
    // The user's log rows are gone while the second statement runs.
    TWhenHeld emptyLog(Server->BlockNextCall(QStringLiteral("^update t set name = 'y'")), [this] {
        db::TMemTableEh* log = W->ResultTabs().value(0)->Tag->MTDMLSQL;
        log->EmptyTable();
    });
    W->SMSQLWin->SetText(QStringLiteral("update t set name = 'x';\nupdate t set name = 'y';"));
    FrmMain->actExecuteNonStop->trigger();
    ASSERT_TRUE(emptyLog.Done);
    const QStringList shown = Ui.Texts(QStringLiteral("error")) + Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(QLatin1String("Internal error"))) << shown[0].toStdString();
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
}

TEST_F(SQLWindowRunTest, ALostConnectionIsReportedAsWhatHappened)
{
    // The data module's rule decides what happens; the report says it, in the past, since it
    // may reach the window after the call has ended.
    const struct {
        dac::TRetryMode Mode;
        const char* Says;
    } said[] = {
        {dac::rmReconnectExecute, "reconnected and the read was run again"},
        {dac::rmReconnect, "reconnected, the statement was not run again"},
        {dac::rmRaise, "connection was lost"},
    };
    for (const dac::TConnLostCause cause : {dac::clOpen, dac::clExecute}) {
        dac::TRetryMode mode = dac::rmReconnectExecute;
        W->SetStatusBarStatus(QString());
        W->OraSessionMdiChildConnectionLost(W->OraSession1, nullptr, cause, mode);
        QCoreApplication::sendPostedEvents(W, QEvent::MetaCall);
        const QString text = W->StatusText();
        EXPECT_FALSE(text.contains(QLatin1String("executing..."))) << text.toStdString();
        for (const auto& s : said)
            if (s.Mode == mode) EXPECT_TRUE(text.contains(QLatin1String(s.Says))) << text.toStdString();
    }
    // A statement whose connection was lost ends with its own outcome in the status.
    Server->LoseConnectionOnNextCall(3113);
    Run(QStringLiteral("select * from t"));
    EXPECT_FALSE(W->StatusText().contains(QLatin1String("executing..."))) << W->StatusText().toStdString();
}

TEST_F(SQLWindowRunTest, TheExecutionIndicatorSitsBesideTheStatusTexts)
{
    W->show();
    W->resize(800, 400);
    QCoreApplication::processEvents();
    auto* indicator = W->StatusBarSQLWindow->findChild<TColorfulPanelIg*>();
    QLabel* caret = W->StatusBarSQLWindow->findChild<QLabel*>(QStringLiteral("StatusPanelCaret"));
    ASSERT_NE(indicator, nullptr);
    ASSERT_NE(caret, nullptr);
    const QRect box(indicator->mapTo(W->StatusBarSQLWindow, QPoint(0, 0)), indicator->size());
    const QRect text(caret->mapTo(W->StatusBarSQLWindow, QPoint(0, 0)), caret->size());
    EXPECT_FALSE(box.intersects(text)) << box.x() << "," << box.width() << " / " << text.x();
    EXPECT_TRUE(W->StatusBarSQLWindow->rect().contains(box));
}

TEST_F(SQLWindowRunTest, NoResultCommandLetsOtherEventsRunInsideIt)
{
    Run(QStringLiteral("select * from t60"));
    TFrmQuerySelectResult* page = Page();
    const struct {
        const char* Command;
        std::function<void()> Click;
    } commands[] = {
        {"Refresh", [page] { page->tbRefreshClick(); }},
        {"Hide columns where all values are null",
         [this, page] {
             Ui.Answer(vcl::mrYes);   // "Fetch all data?"
             page->HideColumnsWhereAllValues(false);
         }},
    };
    for (const auto& c : commands) {
        bool ranInside = false;
        bool ran = false;
        bool inCommand = true;
        QMetaObject::invokeMethod(
            page, [&] { ran = true; ranInside = inCommand; }, Qt::QueuedConnection);
        c.Click();
        inCommand = false;
        QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
        EXPECT_TRUE(ran) << c.Command;
        EXPECT_FALSE(ranInside) << c.Command;
    }
}

TEST_F(SQLWindowRunTest, ExecuteAsksFirstAboutARecordLeftUnposted)
{
    const struct {
        int Answer;
        bool Runs;
        const char* NameAfter;   // the row's name as the window's session sees it next
    } cases[] = {
        {vcl::mrYes, true, "edited"},
        {vcl::mrNo, true, "a"},
        {vcl::mrCancel, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        // Its ROWID makes each row editable.
        Run(QStringLiteral("select rowid, t.* from t"));
        TFrmQuerySelectResult* page = Page();
        page->SmartQuery->Edit();
        page->SmartQuery->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("edited"));
        Ui.Messages.clear();
        Server->ClearLog();
        Ui.Answer(c.Answer);
        Run(QStringLiteral("select name from t where id = 1"));
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        ASSERT_EQ(Ui.Texts(QStringLiteral("question")).size(), 1);
        EXPECT_TRUE(Ui.Texts(QStringLiteral("question"))[0].contains(QLatin1String("not posted")));
        EXPECT_EQ(Server->Statements().contains(QStringLiteral("select name from t where id = 1")), c.Runs);
        if (c.Runs) {
            EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QLatin1String(c.NameAfter));
        } else {
            // Nothing ran and nothing was lost: the record is still being edited.
            EXPECT_EQ(page->SmartQuery->State(), db::dsEdit);
            EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("edited"));
            EXPECT_TRUE(FrmMain->actExecute->isEnabled());
            page->SmartQuery->Cancel();
        }
        Run(QStringLiteral("rollback"));
    }
}
