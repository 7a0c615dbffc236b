// A statement's run in the SQL window while the user keeps working: what the window
// offers and refuses while the run owns the page and the session, how a run ends (once,
// for its own run), a fetch that fails part way, and what a new statement starts from.
// Moments inside a run are reached through the stand-in's latch, never by waiting.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "core/DBGridEhExportAsSQL.h"
#include "core/UColorfulPanelIg.h"
#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "shell/UFrmMain.h"
#include "core/UPreferences.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/EhLibODAC.h"
#include "sqlwindows/UFrmGridExportSettings.h"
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
            if (s.Mode == mode) { EXPECT_TRUE(text.contains(QLatin1String(s.Says))) << text.toStdString(); }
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

TEST_F(SQLWindowRunTest, TheSessionCommandsOfEarlierTabsWaitForTheRunningStatementWithoutHoldingTheWindow)
{
    Prefs().Set(Pref::SERecordsPerPage, 10);
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table tl (id number, c clob)"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into tl values (1, 'the clob text')"));
    DM->OraSessionMain->Commit();
    const QString first = QStringLiteral("select rowid, t60.* from t60");
    const QString script = first + QStringLiteral(";\nselect id, c from tl;\nupdate t set name = 'y';");
    const auto statementsLike = [this](const QString& start) {
        int n = 0;
        for (const QString& s : Server->Statements())
            if (s.startsWith(start, Qt::CaseInsensitive)) ++n;
        return n;
    };
    // The commands that reach the session, on every earlier page.
    QAction* TFrmQuerySelectResult::*const sessionCommands[] = {
        &TFrmQuerySelectResult::tbRefresh,       &TFrmQuerySelectResult::tbInsert,
        &TFrmQuerySelectResult::tbDelete,        &TFrmQuerySelectResult::tbPost,
        &TFrmQuerySelectResult::tbCopyRow,       &TFrmQuerySelectResult::tbFetchNextPage,
        &TFrmQuerySelectResult::tbFetchAllRecords, &TFrmQuerySelectResult::tbLinks,
        &TFrmQuerySelectResult::tbSelectDropdownLists,
    };
    bool valueShown = false;
    // Each command on an earlier tab (0: the rows of t60, read a page of 10 at a time; 1: the
    // clob), while the script's last statement is held on the server: whether it waits in the
    // page for the session, and what it did once the run has ended (`before`: the rows held).
    const struct {
        const char* Command;
        int Tab;
        bool Waits;
        std::function<void(TFrmQuerySelectResult*)> Click;
        std::function<void(TFrmQuerySelectResult*, int before)> After;
    } cases[] = {
        {"Refresh", 0, true, [](TFrmQuerySelectResult* p) { p->tbRefreshClick(); },
         [&](TFrmQuerySelectResult* p, int before) {
             EXPECT_EQ(statementsLike(first), 2);
             EXPECT_EQ(p->SmartQuery->RecordCount(), before);
         }},
        {"Fetch next page", 0, true, [](TFrmQuerySelectResult* p) { p->tbFetchNextPageClick(); },
         [](TFrmQuerySelectResult* p, int before) {
             EXPECT_EQ(p->SmartQuery->RecordCount(), before + 10);
             EXPECT_TRUE(p->tbFetchNextPage->isEnabled());
         }},
        {"Fetch all records", 0, true, [](TFrmQuerySelectResult* p) { p->tbFetchAllRecordsClick(); },
         [](TFrmQuerySelectResult* p, int) {
             EXPECT_EQ(p->SmartQuery->RecordCount(), 60);
             EXPECT_FALSE(p->tbFetchNextPage->isEnabled());
         }},
        // The grid scrolled to its end reads no row it would have to fetch, and the rows are
        // not taken for complete: the fetch commands and the grid read on afterwards.
        {"Scroll to the last row", 0, false, [](TFrmQuerySelectResult* p) { p->SmartQuery->Last(); },
         [](TFrmQuerySelectResult* p, int before) {
             EXPECT_EQ(p->SmartQuery->RecordCount(), before);
             EXPECT_TRUE(p->tbFetchNextPage->isEnabled());
             EXPECT_TRUE(p->tbFetchAllRecords->isEnabled());
             p->tbFetchNextPageClick();
             EXPECT_EQ(p->SmartQuery->RecordCount(), before + 10);
             p->SmartQuery->Last();
             EXPECT_EQ(p->SmartQuery->RecordCount(), 60);
         }},
        // A change starts with the row's lock: refused where it starts, and possible again after.
        {"Edit and Post", 0, false,
         [this](TFrmQuerySelectResult* p) {
             p->SmartQuery->First();
             EXPECT_THROW(p->SmartQuery->Edit(), rtl::EAbort);
             EXPECT_EQ(p->SmartQuery->State(), db::dsBrowse);
             EXPECT_TRUE(W->StatusText().contains(QLatin1String("executing a statement")))
                 << W->StatusText().toStdString();
             p->tbPostClick();
         },
         [](TFrmQuerySelectResult* p, int) {
             p->SmartQuery->First();
             p->SmartQuery->Edit();
             EXPECT_EQ(p->SmartQuery->State(), db::dsEdit);
             p->SmartQuery->Cancel();
         }},
        {"Read value", 1, true,
         [](TFrmQuerySelectResult* p) {
             grid::TColumnEh* c = p->DBGridSelectResult->FindFieldColumn(QStringLiteral("C"));
             ASSERT_NE(c, nullptr);
             p->DBGridSelectResultCellClick(c->Field(), c->Tag.toInt(), true);
             p->DBGridSelectResultCellClick(c->Field(), c->Tag.toInt(), true);
         },
         [&](TFrmQuerySelectResult*, int) { EXPECT_TRUE(valueShown); }},
        {"Auto refresh", 0, false,
         [](TFrmQuerySelectResult* p) {
             p->mStartStopAutoRefresh1Click();
             p->TimerRefreshTimer();
             EXPECT_TRUE(p->AutoRefreshRunning());
         },
         [&](TFrmQuerySelectResult* p, int) {
             EXPECT_EQ(statementsLike(first), 1);
             p->StopTimerRefreshDS();
         }},
        {"Export all", 0, false,
         [this](TFrmQuerySelectResult* p) {
             Ui.OnDialog([](QDialog* d) {
                 auto* s = qobject_cast<TFrmGridExportSettings*>(d);
                 ASSERT_NE(s, nullptr);
                 s->RBToBuffer->setChecked(true);
                 s->RBExportAll->setChecked(true);
                 s->btnOK->click();
             });
             p->SaveSelectedInGridInto(etCSVIg);
             // Nothing half written: the rows not read yet need the session.
             const QStringList said = Ui.Texts(QStringLiteral("error")) + Ui.Texts(QStringLiteral("errorwindow"));
             ASSERT_EQ(said.size(), 1);
             EXPECT_TRUE(said[0].contains(QLatin1String("not written"))) << said[0].toStdString();
             EXPECT_TRUE(said[0].contains(QLatin1String("executing a statement"))) << said[0].toStdString();
         },
         [](TFrmQuerySelectResult* p, int before) { EXPECT_EQ(p->SmartQuery->RecordCount(), before); }},
        // The filter row on the server runs the page's query again with the condition.
        {"Filter on the server", 0, true,
         [](TFrmQuerySelectResult* p) {
             EhLibODAC::Initialize();   // as the program's start-up does
             p->QSGridFilterOnServerwithsql1Click();
             p->DBGridSelectResult->STFilter().SetExpressionText(QStringLiteral("NAME"), QStringLiteral("r7"));
             p->DBGridSelectResult->ApplyFilter();
         },
         [&](TFrmQuerySelectResult* p, int) {
             int filtered = 0;
             for (const QString& s : Server->Statements()) filtered += s.contains(QLatin1String("'r7'")) ? 1 : 0;
             EXPECT_EQ(filtered, 1);
             EXPECT_EQ(p->SmartQuery->RecordCount(), 1);
             p->QSGridFilterNone1Click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        Ui.Messages.clear();
        Server->ClearLog();
        valueShown = false;
        struct {
            bool Done = false, StillHeld = false, BreakEnabled = false;
            int Calls = -1, Before = -1;
            QStringList Enabled, Waiting;
        } held;
        auto latch = Server->BlockNextCall(QStringLiteral("^update t set name = 'y'"));
        TFrmQuerySelectResult* page = nullptr;
        TWhenHeld whileHeld(latch, [&] {
            page = W->ResultTabs().value(c.Tab)->Tag;
            held.Before = page->SmartQuery->RecordCount();
            for (int tab : {0, 1})
                for (auto command : sessionCommands)
                    if ((W->ResultTabs().value(tab)->Tag->*command)->isEnabled())
                        held.Enabled << QStringLiteral("%1 of tab %2").arg((W->ResultTabs().value(tab)->Tag->*command)->text()).arg(tab);
            const int before = Server->Log().size();
            c.Click(page);
            // The click returned with the statement still held: it waited on nothing (a wait for
            // the session's lock could only have ended with the latch's release).
            held.StillHeld = latch->IsBlocked();
            held.Calls = Server->Log().size() - before;
            held.Waiting = page->CommandsWaitingForSession();
            held.BreakEnabled = FrmMain->actBreak->isEnabled();
            if (c.Tab == 1) Ui.OnDialog([&](QDialog*) { valueShown = true; });
            FrmMain->actBreak->trigger();
            held.Done = true;
        });
        W->SMSQLWin->SetText(script);
        FrmMain->actExecute->trigger();
        ASSERT_TRUE(whileHeld.Done);
        ASSERT_NE(page, nullptr);
        EXPECT_LT(held.Before, 50) << "the rows must not be complete for the fetch cases";
        EXPECT_TRUE(held.Enabled.isEmpty()) << held.Enabled.join(u',').toStdString();
        EXPECT_TRUE(held.StillHeld);
        EXPECT_FALSE(latch->TimedOut());
        EXPECT_EQ(held.Calls, 0);
        EXPECT_TRUE(held.BreakEnabled);
        EXPECT_EQ(W->ResultTabs().value(2)->Tag->RunEnd, TRunEnd::Broken);
        // The command that came waits for the session and runs once it is free, from the event loop.
        EXPECT_EQ(held.Waiting.size(), c.Waits ? 1 : 0) << held.Waiting.join(u',').toStdString();
        EXPECT_TRUE(page->tbRefresh->isEnabled());
        QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
        EXPECT_TRUE(page->CommandsWaitingForSession().isEmpty());
        c.After(page, held.Before);
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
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
