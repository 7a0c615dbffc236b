// The test window's "Profiler" page against the stand-in's DBMS_PROFILER: the tables made on
// request (failing drops silent), a run shown first with its lines, times in each unit with the
// bars, lines that never ran, the DBA source view refused, Delete and Rename on the module's own
// session, a refused start, a run refused while debugging, and the open transactions of the main
// and target sessions left open.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UPreferences.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

using dac::standin::TStandinAnswer;

// Compared with the shown question as one exact text in two tests, so a changed wording in the
// dialog has to be changed here as well.
const char* const kQuestion = "The profiler tables do not exist, should Kestrin create them for you?";

// Adds to the shared fixture a procedure to profile, a way to open the window, hand-made profiler
// tables and runs, and readers of the grid, the run list and the server's log. The tests compare
// what the window shows with what the log says was sent, and by which session.
class TestWindowProfiler : public testsupport::TSQLWindowFixture {
protected:
    // The base comes first, as the main session used right after it belongs to what it prepares.
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // The tests quote this source by its line numbers, counted from the procedure's own first
        // line: 2 declares n, 4 is the loop head, 5 the addition that runs three times, 6 the
        // loop's end. Moving a line here changes the expected rows in nearly all the tests below.
        DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace procedure loop3 is\n"
                                                   "  n number := 0;\n"
                                                   "begin\n"
                                                   "  for i in 1 .. 3 loop\n"
                                                   "    n := n + 1;\n"
                                                   "  end loop;\n"
                                                   "end;"));
    }

    // The preferences and the DBA view state are global, so a test that changed them would
    // otherwise pass its units or its refused view on to the next one. They are put back before
    // the base takes its own things down.
    void TearDown() override
    {
        Prefs().Set(Pref::CBProfilerShow0Occurrences, false);
        Prefs().Set(Pref::RGProfilerTimeUnits, 1);
        Prefs().Set(Pref::CBUseDBAViewsIfAvailable, false);
        // Forgets what a test found out about the DBA views, such as the refusal that leaves
        // FDBA_Source_available false.
        UseDBAViews.Reset();
        TSQLWindowFixture::TearDown();
    }

    // Opens a test window through the main form's action, as a user does, and returns it ready for
    // commands. It gives nullptr when no window came or the newest one is of another class, so
    // callers assert the result first.
    TFrmTestWindow* Open()
    {
        FrmMain->NewTestWindowAction->trigger();
        // The MDI area lists its windows in the order of their creation by default, which makes
        // the last one the window just opened.
        const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
        auto* w = subs.isEmpty() ? nullptr : qobject_cast<TFrmTestWindow*>(subs.last()->widget());
        if (!w) return nullptr;
        FrmMain->MdiArea()->setActiveSubWindow(subs.last());
        // The window connects its session after it is made; a command sent before that is done
        // would meet a session that is not there yet. EXPECT is used because a fatal ASSERT cannot
        // stand in a function that returns a value.
        EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
        w->SetNeedSave(false);
        return w;
    }

    // Makes the profiler tables beforehand on the main session, for tests that write their own
    // runs or want no question about missing tables.
    void Install()
    {
        // The order matters: the units table refers to the runs table, which has to exist by then.
        // The sequence starts at 1, so the first profiled run takes number 1.
        for (const char* sql :
             {"create table plsql_profiler_runs (runid number primary key, related_run number, run_owner varchar2(32), run_date date,"
              " run_comment varchar2(2047), run_total_time number, run_system_info varchar2(2047), run_comment1 varchar2(2047), spare1 varchar2(256))",
              "create table plsql_profiler_units (runid number references plsql_profiler_runs, unit_number number, unit_type varchar2(32),"
              " unit_owner varchar2(32), unit_name varchar2(32), unit_timestamp date, total_time number default 0 not null, spare1 number,"
              " spare2 number, primary key (runid, unit_number))",
              "create table plsql_profiler_data (runid number, unit_number number, line# number not null, total_occur number, total_time number,"
              " min_time number, max_time number, spare1 number, spare2 number, spare3 number, spare4 number, primary key (runid, unit_number, line#))",
              "create sequence plsql_profiler_runnumber start with 1 nocache"})
            DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    }

    // A run written by hand: lines of LOOP3 with these times in nanoseconds and occurrences.
    void AddRun(int runid, const QString& comment, const QList<std::tuple<int, qint64, int>>& lines)
    {
        dac::TOraSession* s = DM->OraSessionMain;
        // The run goes in before its unit because of the foreign key. The comment is placed
        // between the quotes as it is, so it must not hold a quote itself.
        s->ExecSQL(QStringLiteral("insert into plsql_profiler_runs (runid, run_comment) values (%1, '%2')").arg(runid).arg(comment));
        s->ExecSQL(QStringLiteral("insert into plsql_profiler_units (runid, unit_number, unit_type, unit_owner, unit_name)"
                                  " values (%1, 1, 'PROCEDURE', 'SCOTT', 'LOOP3')").arg(runid));
        // The tuple gives line, time, occurrences, while the statement wants the occurrences
        // before the time, hence the order of the last two arguments. The one time fills the
        // total, the minimum and the maximum, so {5, 3000000, 3} makes three equal time columns.
        for (const auto& [line, time, occur] : lines)
            s->ExecSQL(QStringLiteral("insert into plsql_profiler_data (runid, unit_number, line#, total_occur, total_time, min_time, max_time)"
                                      " values (%1, 1, %2, %3, %4, %4, %4)").arg(runid).arg(line).arg(occur).arg(time));
        // Committed, so that the window's other sessions can see the run and the main session
        // starts the test without an open transaction.
        s->Commit();
    }

    // "line:occurrences:total:min:max:text" of every row, in the order of the lines.
    static QStringList Rows(TFrmTestWindow* w)
    {
        // Walks the table itself and not the painted grid, so what is hidden or scrolled away is
        // read too.
        QStringList rows;
        db::TMemTableEh* t = w->MT_Profiler;
        for (t->First(); !t->Eof(); t->Next()) {
            // Fixed notation without decimals keeps large times readable as whole numbers: 1500000
            // stays "1500000" and never turns into an exponent.
            const auto n = [t](const char* f) { return QString::number(t->FieldByName(QLatin1String(f))->AsFloat(), 'f', 0); };
            rows << QStringLiteral("%1:%2:%3:%4:%5:%6")
                        .arg(n("Line#"), n("total_occur"), n("total_time"), n("min_time"), n("max_time"),
                             t->FieldByName(QStringLiteral("Text"))->AsString().trimmed());
        }
        // The walk left the table at its end; the tests go on with the first row as the current
        // one.
        t->First();
        std::sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) { return a.section(u':', 0, 0).toInt() < b.section(u':', 0, 0).toInt(); });
        return rows;
    }

    // The texts in the list's own order, which the tests rely on to see that the newest run stands
    // first.
    QStringList Runs(TFrmTestWindow* w) const
    {
        QStringList runs;
        for (int i = 0; i < w->CBProfileTestsList->count(); ++i) runs << w->CBProfileTestsList->itemText(i);
        return runs;
    }

    // Statements of the log sent by a session, by its text.
    QList<dac::standin::TStandinLogEntry> Sent(const QString& part) const
    {
        // Looks through the whole log since it was last cleared, and matches with regard to case.
        // A test that wants to prove that nothing was sent has to clear the log before the action.
        QList<dac::standin::TStandinLogEntry> sent;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.contains(part)) sent << e;
        return sent;
    }

    // Reads the first column of the first row through the given session. Which session is passed
    // decides what is seen: its own open changes, but of the other sessions just what they have
    // committed. The statement must return a row.
    static QVariant Value(dac::TOraSession* session, const QString& sql)
    {
        dac::TOraQuery q;
        q.SetSession(session);
        q.SetSQL(sql);
        q.Open();
        return q.Fields().Fields(0)->Value();
    }

    // A real mouse click, so the button's own wiring is tested along with the command behind it.
    void ClickExecuteWithProfiler(TFrmTestWindow* w) { QTest::mouseClick(w->SBExecuteWithProfiler, Qt::LeftButton); }
    // Finds the action by its object name. The name must exist in the window, as the result is
    // used without a check.
    static void Trigger(TFrmTestWindow* w, const char* action) { w->findChild<QAction*>(QLatin1String(action))->trigger(); }
};

// The full path from a schema without tables: the question, the creation, the run, the list and
// the lines. Two open transactions, one in the main and one in the target session, are laid out
// first and must still be open at the end; a third session then tells what was really committed.
TEST_F(TestWindowProfiler, MakesTheTablesOnRequestAndShowsTheRunFirstWithItsLines)
{
    TFrmTestWindow* w = Open();
    ASSERT_TRUE(w);
    // The main session's work stays open through it all.
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (2, 'main')"));
    // The insert opens a transaction in the target session, and the call gives the profiler a
    // stored unit to count lines in.
    w->SMSQLWin->SetText(QStringLiteral("begin\n  insert into t values (3, 'target');\n  loop3;\nend;"));
    // Queued before the click, because the question is put and answered while the click is being
    // handled.
    Ui.Answer(vcl::mrYes);
    ClickExecuteWithProfiler(w);
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList({QLatin1String(kQuestion)}));
    // The failing drops of a schema without the tables said nothing.
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList());
    EXPECT_EQ(Ui.Texts(QStringLiteral("error")), QStringList());
    ASSERT_EQ(w->CBProfileTestsList->count(), 1);
    const QString comment = w->CBProfileTestsList->currentText();
    // The time in the middle of the comment changes from run to run, so just its beginning and its
    // end are compared.
    EXPECT_TRUE(comment.startsWith(QLatin1String("Test Script - "))) << comment.toStdString();
    EXPECT_TRUE(comment.endsWith(QStringLiteral(" by ") + UFunc::GetUserFromWindows())) << comment.toStdString();
    const QStringList rows = Rows(w);
    // Three occurrences, as the loop goes from 1 to 3. The times are measured and differ, so the
    // pattern takes whatever digits come. A filter result of exactly one also rules out a line
    // shown twice.
    EXPECT_TRUE(rows.filter(QRegularExpression(QStringLiteral("^5:3:\\d+:\\d+:\\d+:n := n \\+ 1;$"))).size() == 1) << rows.join(u'|').toStdString();
    // The loop head's count is left open on purpose; the test pins down the body's count alone.
    EXPECT_TRUE(rows.filter(QRegularExpression(QStringLiteral("^4:\\d+:.*:for i in 1 \\.\\. 3 loop$"))).size() == 1) << rows.join(u'|').toStdString();
    EXPECT_EQ(w->DBGridProfiler->FindFieldColumn(QStringLiteral("total_time"))->Title().Caption(), QStringLiteral("Total time"));
    EXPECT_FALSE(w->DBGridProfiler->FindFieldColumn(QStringLiteral("Unit_type"))->Visible());
    EXPECT_FALSE(w->tbChartProfilerTest->isVisible());
    EXPECT_EQ(w->StatusText(), QStringLiteral("Executed."));

    // Both open transactions stay open: neither session committed.
    EXPECT_TRUE(DM->OraSessionMain->InTransaction());
    EXPECT_TRUE(w->TARGET_SESSION->Connected());
    EXPECT_TRUE(w->TARGET_SESSION->InTransaction());
    // A session of its own sees committed rows and nothing else, which makes it the witness for
    // the checks that follow.
    auto other = std::make_unique<dac::TOraSession>();
    UDM::CopySessionParams(DM->OraSessionMain, other.get());
    other->Connect();
    // One row is what t held before the test. A commit in the main session would make it two, and
    // one in the target session as well would make it three.
    EXPECT_EQ(Value(other.get(), QStringLiteral("select count(*) from t")).toInt(), 1);
    // The profiler's rows are committed, the tables made on a session of their own.
    EXPECT_EQ(Value(other.get(), QStringLiteral("select count(*) from plsql_profiler_runs")).toInt(), 1);
    // The script that makes the tables also gives them their comments.
    EXPECT_EQ(Value(other.get(), QStringLiteral("select comments from all_tab_comments where table_name = 'PLSQL_PROFILER_DATA'")).toString(),
              QStringLiteral("Accumulated data from all profiler runs"));
    // The run took 1 from the new sequence, so the next number is 2. This shows that the sequence
    // was made and that a single start drew from it.
    EXPECT_EQ(Value(other.get(), QStringLiteral("select plsql_profiler_runnumber.nextval from dual")).toInt(), 2);
    const auto creates = Sent(QStringLiteral("create table plsql_profiler_runs"));
    ASSERT_EQ(creates.size(), 1);
    const auto starts = Sent(QStringLiteral("dbms_profiler.start_profiler"));
    ASSERT_EQ(starts.size(), 1);
    // Oracle commits a session's transaction when it runs a create statement. Made on the session
    // of the run, the tables would have ended the very transaction the user wants to keep.
    EXPECT_NE(creates[0].SessionId, starts[0].SessionId);
    other->Disconnect();
    // Both inserts are taken back, so no open work or locks are left when the fixture is taken
    // down.
    w->TARGET_SESSION->Rollback();
    DM->OraSessionMain->Rollback();
}

// Two runs written by hand are read in milliseconds, microseconds and seconds, so the expected
// numbers can be worked out from the nanoseconds stored. The order of the changes matters, as each
// refresh shows the state the preferences have by then.
TEST_F(TestWindowProfiler, ShowsTimesInEachUnitWithBarsAndLinesThatNeverRanByChoice)
{
    Install();
    AddRun(1, QStringLiteral("older"), {{4, 500000000, 1}});
    AddRun(2, QStringLiteral("timed"), {{2, 1500000000, 1}, {4, 2500000, 4}, {5, 3500000, 3}, {6, 7000, 0}});
    TFrmTestWindow* w = Open();
    ASSERT_TRUE(w);
    // Turning to the page is what loads the list here; no refresh is triggered.
    w->PCTestScript->setCurrentWidget(w->TSProfiler);
    EXPECT_EQ(Runs(w), QStringList({QStringLiteral("timed"), QStringLiteral("older")}));
    // Milliseconds, halves to the even neighbour; the line that never ran is left out.
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("2:1:1500:1500:1500:n number := 0;"), QStringLiteral("4:4:2:2:2:for i in 1 .. 3 loop"),
                                    QStringLiteral("5:3:4:4:4:n := n + 1;")}));
    // The largest total in the unit shown, 1500 ms, multiplied by 10000, which gives 15000000.
    EXPECT_EQ(w->ProfilerMaxValue, 1500 * 10000);
    // Microseconds keep 2500 and 3500 whole, where milliseconds had to round them. In seconds 1.5
    // goes to 2, the even neighbour, and the lines of a few milliseconds go to 0.
    const struct {
        int Unit;
        bool ShowZero;
        QStringList Rows;
        QList<std::pair<double, double>> Bars;   // value, range per row in the grid's order
    } cases[] = {
        {2, false,
         {QStringLiteral("2:1:1500000:1500000:1500000:n number := 0;"), QStringLiteral("4:4:2500:2500:2500:for i in 1 .. 3 loop"),
          QStringLiteral("5:3:3500:3500:3500:n := n + 1;")},
         {}},
        {0, true,
         {QStringLiteral("2:1:2:2:2:n number := 0;"), QStringLiteral("4:4:0:0:0:for i in 1 .. 3 loop"), QStringLiteral("5:3:0:0:0:n := n + 1;"),
          QStringLiteral("6:0:0:0:0:end loop;")},
         {}},
        {0, false, {}, {}},
    };
    // A changed preference does not touch the rows already shown; the refresh reads it.
    Prefs().Set(Pref::RGProfilerTimeUnits, 2);
    Trigger(w, "tbRefreshProfilerTest");
    EXPECT_EQ(Rows(w), cases[0].Rows);
    Prefs().Set(Pref::RGProfilerTimeUnits, 0);
    Prefs().Set(Pref::CBProfilerShow0Occurrences, true);
    Trigger(w, "tbRefreshProfilerTest");
    EXPECT_EQ(Rows(w), cases[1].Rows);
    // Seconds: a line under half a second shows 0 and an empty bar; the largest fills its cell.
    for (int row = 0; row < w->MT_Profiler->ViewRowCount(); ++row) {
        const TFrmTestWindow::TProfilerBar bar = w->ProfilerBar(row);
        if (bar.Value == 0) {
            // The greatest 32-bit integer as the range keeps a value of 0 from filling any part of
            // the cell.
            EXPECT_EQ(bar.Max, 2147483647.0);
            EXPECT_EQ(bar.Text, QStringLiteral("0"));
        } else {
            EXPECT_EQ(bar.Value, 2.0);
            EXPECT_EQ(bar.Max, 2.0);
            EXPECT_EQ(bar.Text, QStringLiteral("2"));
        }
    }
    // The older run, chosen in the list.
    w->CBProfileTestsList->setCurrentIndex(1);
    // The unit is still seconds: 500000000 ns is exactly half a second, and the even neighbour of
    // 0.5 is 0.
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("4:1:0:0:0:for i in 1 .. 3 loop")}));
    w->grab();   // the bars paint
}

// First the tables exist but hold no run, then one run is read while the DBA source view answers
// with an error. In both cases the user must not be bothered with a message.
TEST_F(TestWindowProfiler, ARefusedDbaSourceFallsBackSilentlyAndAnEmptyListSelectsNothing)
{
    Install();
    TFrmTestWindow* w = Open();
    ASSERT_TRUE(w);
    w->Refresh_ProfilerTestsList(true);
    EXPECT_EQ(w->CBProfileTestsList->currentIndex(), -1);
    EXPECT_EQ(w->MT_Profiler->RecordCount(), 0);
    // Cleared so that the check below sees what Delete and Rename send, and not the reading of the
    // list before them.
    Server->ClearLog();
    Trigger(w, "tbDeleteProfilerTest");
    Trigger(w, "tbRenameProfilerTest");
    EXPECT_EQ(Ui.PendingAnswers(), 0);
    EXPECT_TRUE(Sent(QStringLiteral("plsql_profiler")).isEmpty());

    AddRun(1, QStringLiteral("one"), {{5, 3000000, 3}});
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, true);
    // Reset after the preference is set, so that the view counts as untried and the refresh really
    // asks for it.
    UseDBAViews.Reset();
    // The answer Oracle gives to an account that may not see the view. From here on it meets
    // statements whose text matches the pattern.
    Server->OnMatch(QStringLiteral("dba_source"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Trigger(w, "tbRefreshProfilerTest");
    // The line's text is there although the DBA view was refused, so the source was read another
    // way. 3000000 ns are the 3 ms shown.
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("5:3:3:3:3:n := n + 1;")}));
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // The refusal is remembered in the global state, which is why the fixture resets it
    // afterwards.
    EXPECT_FALSE(UseDBAViews.FDBA_Source_available);
}

// Renames and deletes a run while the main session holds an uncommitted row. If either command
// wrote on the main session and committed there, that row would become permanent, and the last
// count would show it.
TEST_F(TestWindowProfiler, DeletesAndRenamesRunsOnTheModulesOwnSession)
{
    Install();
    AddRun(1, QStringLiteral("first"), {{5, 3000000, 3}});
    AddRun(2, QStringLiteral("second"), {{5, 4000000, 3}});
    TFrmTestWindow* w = Open();
    ASSERT_TRUE(w);
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (2, 'main')"));
    w->Refresh_ProfilerTestsList(true);
    ASSERT_EQ(Runs(w), QStringList({QStringLiteral("second"), QStringLiteral("first")}));

    // Renaming to the same name sends nothing; a new name with a quote is bound as it is.
    Server->ClearLog();
    // Sent for its log entry alone, which carries the main session's number. The statements below
    // are told apart by comparing with it.
    DM->OraSessionMain->ExecSQL(QStringLiteral("update t set name = name where id = 0"));
    const int mainId = Sent(QStringLiteral("update t set name = name")).value(0).SessionId;
    Ui.AnswerInput(QStringLiteral("second"));
    Trigger(w, "tbRenameProfilerTest");
    EXPECT_TRUE(Sent(QStringLiteral("update plsql_profiler_runs")).isEmpty());
    Ui.AnswerInput(QStringLiteral("it's mine"));
    Trigger(w, "tbRenameProfilerTest");
    // Both input boxes offered "second" as the value to start with, since the first answer changed
    // nothing.
    EXPECT_EQ(Ui.InputValues, QStringList({QStringLiteral("second"), QStringLiteral("second")}));
    EXPECT_EQ(Ui.Texts(QStringLiteral("input")).value(0), QStringLiteral("Enter new name for Test Script:"));
    EXPECT_EQ(Runs(w), QStringList({QStringLiteral("it's mine"), QStringLiteral("first")}));
    EXPECT_EQ(w->CBProfileTestsList->currentText(), QStringLiteral("it's mine"));
    // The renamed run is still the selected one after the list is read again: 4000000 ns show as
    // 4, where the other run would show 3.
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("5:3:4:4:4:n := n + 1;")}));
    const auto renames = Sent(QStringLiteral("update plsql_profiler_runs"));
    ASSERT_EQ(renames.size(), 1);
    // The new name must not stand in the statement's text. It goes as a bound value, so its quote
    // needs no doubling.
    EXPECT_FALSE(renames[0].Text.contains(QLatin1String("mine")));
    // The list is read on the main session, the rename written on the module's own.
    EXPECT_EQ(Sent(QStringLiteral("from plsql_profiler_runs order by 1 desc")).value(0).SessionId, mainId);
    EXPECT_NE(renames[0].SessionId, mainId);
    EXPECT_TRUE(renames[0].Text.contains(QLatin1String(":c"))) << renames[0].Text.toStdString();

    // Delete asks first; No keeps the run.
    Ui.Answer(vcl::mrNo);
    Trigger(w, "tbDeleteProfilerTest");
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")).value(0), QStringLiteral("Delete \"it's mine\"?"));
    EXPECT_EQ(Runs(w).size(), 2);
    Ui.Answer(vcl::mrYes);
    Trigger(w, "tbDeleteProfilerTest");
    // The run that is left moves up and becomes the selected one, and its lines are shown without
    // a further click.
    EXPECT_EQ(Runs(w), QStringList({QStringLiteral("first")}));
    EXPECT_EQ(Rows(w), QStringList({QStringLiteral("5:3:3:3:3:n := n + 1;")}));
    // The main session's transaction is still open, its row unseen by others.
    EXPECT_TRUE(DM->OraSessionMain->InTransaction());
    // Asked on the main session, which can see the deletion just because it was committed on the
    // other one. The run's lines are gone, not its entry in the list alone.
    EXPECT_EQ(Value(DM->OraSessionMain, QStringLiteral("select count(*) from plsql_profiler_data where runid = 2")).toInt(), 0);
    DM->OraSessionMain->Rollback();
    // The rollback removes the row inserted above and leaves the one t had, so nothing was
    // committed on this session meanwhile.
    EXPECT_EQ(Value(DM->OraSessionMain, QStringLiteral("select count(*) from t")).toInt(), 1);
}

// Three refusals on one window, in the order the command meets them: a run under way, missing
// tables, and a start that returns an error code. In none of them may the script reach the server.
TEST_F(TestWindowProfiler, RefusedWhileDebuggingAndWithoutTablesAndByTheStartCode)
{
    TFrmTestWindow* w = Open();
    ASSERT_TRUE(w);
    w->SMSQLWin->SetText(QStringLiteral("begin\n  loop3;\nend;"));
    // A debug run under way.
    w->FDebugSessionAttached = true;
    ClickExecuteWithProfiler(w);
    // Taken back at once; left on, it would refuse the next two clicks before they come to the
    // point they are to test.
    w->FDebugSessionAttached = false;
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList({QStringLiteral("You can not execute a script with profiler because the script is already running.")}));
    // No tables, and No to making them: nothing runs.
    Ui.Messages.clear();
    Server->ClearLog();
    Ui.Answer(vcl::mrNo);
    ClickExecuteWithProfiler(w);
    // The question is shown again although the window was refused before; nothing of the first
    // click is remembered.
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList({QLatin1String(kQuestion)}));
    EXPECT_TRUE(Sent(QStringLiteral("loop3")).isEmpty());
    EXPECT_TRUE(Sent(QStringLiteral("create table")).isEmpty());
    // Tables the profiler cannot write: its code by name, and the script is not sent.
    DM->OraSessionMain->ExecSQL(QStringLiteral("create table plsql_profiler_runs (runid number)"));
    // The runs table just made has a single column and no companions. That is enough for the click
    // to get as far as the profiler's start, which then fails on it.
    Ui.Messages.clear();
    Server->ClearLog();
    ClickExecuteWithProfiler(w);
    EXPECT_TRUE(Sent(QStringLiteral("loop3")).isEmpty());
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList({QStringLiteral("DBMS_PROFILER.start_profiler returned 2 (error_io: the profiler tables cannot be written).")}));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

// The script itself goes through and the error comes when the profiler is stopped. The message
// must be shown, but the run still counts as executed.
TEST_F(TestWindowProfiler, AFailingStopIsToldAfterTheRun)
{
    Install();
    TFrmTestWindow* w = Open();
    ASSERT_TRUE(w);
    w->SMSQLWin->SetText(QStringLiteral("begin\n  loop3;\nend;"));
    // The pattern is a regular expression, hence the escaped dot. It meets the stop call alone, so
    // the start and the script get their normal answers.
    Server->OnMatch(QStringLiteral("dbms_profiler\\.stop_profiler"), TStandinAnswer::Error(6502, QStringLiteral("PL/SQL: numeric or value error")));
    ClickExecuteWithProfiler(w);
    // Sent once: the failing stop does not make the window run the script again.
    EXPECT_EQ(Sent(QStringLiteral("begin\n  loop3;")).size(), 1);
    const QStringList shown = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QLatin1String("ORA-06502"))) << shown[0].toStdString();
    EXPECT_EQ(w->StatusText(), QStringLiteral("Executed."));
    // The run started is listed all the same.
    EXPECT_EQ(w->CBProfileTestsList->count(), 1);
}

// Changes two columns, closes the window and opens another, which must come up with the same
// columns. The layout travels through the main form's settings file.
TEST_F(TestWindowProfiler, TheGridsColumnsAreKeptForTheNextWindow)
{
    const QString file = FrmMain->IniPropStorageEh.IniFileName;
    ASSERT_FALSE(file.isEmpty());
    // Removes the file on each way out, a failed ASSERT included, so the changed columns do not
    // turn up in other tests.
    const auto remove = qScopeGuard([file] { QFile::remove(file); });
    TFrmTestWindow* w = Open();
    ASSERT_TRUE(w);
    grid::TColumnEh* type = w->DBGridProfiler->FindFieldColumn(QStringLiteral("Unit_type"));
    EXPECT_FALSE(type->Visible());
    // One hidden column is shown and one shown column hidden, so both directions are tested; a
    // window that simply fell back to its defaults would fail on both.
    type->SetVisible(true);
    w->DBGridProfiler->FindFieldColumn(QStringLiteral("min_time"))->SetVisible(false);
    // Closing is what stores the layout. The old window and its column are not used after this.
    FrmMain->MdiArea()->activeSubWindow()->close();
    EXPECT_TRUE(FrmMain->MdiArea()->subWindowList().isEmpty());
    TFrmTestWindow* next = Open();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->DBGridProfiler->FindFieldColumn(QStringLiteral("Unit_type"))->Visible());
    EXPECT_FALSE(next->DBGridProfiler->FindFieldColumn(QStringLiteral("min_time"))->Visible());
}

// The window does not know the preferences dialog; it calls a function the shell has put in place.
// The test swaps that function for a counter.
TEST_F(TestWindowProfiler, PreferencesOpenAtTheTestWindowPage)
{
    TFrmTestWindow* w = Open();
    ASSERT_TRUE(w);
    // An empty function here would mean that the main form never set it.
    ASSERT_TRUE(TFrmTestWindow::ShowPreferences);
    const std::function<void()> shell = TFrmTestWindow::ShowPreferences;
    // The function is static and shared by all test windows. The counter refers to a local
    // variable, so it must not stay in place after the test.
    const auto restore = qScopeGuard([shell] { TFrmTestWindow::ShowPreferences = shell; });
    int shown = 0;
    TFrmTestWindow::ShowPreferences = [&shown] { ++shown; };
    Trigger(w, "tbPreferences");
    EXPECT_EQ(shown, 1);
}

} // namespace
