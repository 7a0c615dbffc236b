// The SQL window's Monitor tab: the monitoring report, long operations, the timer and a refresh
// while the main session runs another call.

#include <QCheckBox>
#include <QHeaderView>
#include <QToolButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "sqlwindows/UFrameMonitor.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/SQLWindowFixture.h"

namespace {

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;

class MonitorFrameTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
        W->InitSID(W->OraSession1);
        ASSERT_NE(W->CurrentSID, 0);
        W->PageControlSqlWin->setCurrentWidget(W->TSMonitor);
        M = W->frmMonitor;
        ASSERT_NE(M, nullptr);
        ASSERT_EQ(M->MonitorSID, W->CurrentSID);
    }

    // Answers the report call with a text or HTML report numbered by the calls.
    int AnswerReports(int lines = 1)
    {
        return Server->OnMatch(QStringLiteral("dbms_sqltune\\.report_sql_monitor"), [this, lines](const TStandinCall& call) {
            ++Reports;
            Calls << TSeen{call.SessionId, call.Bind(QStringLiteral("s")).toInt()};
            const QString type = call.Bind(QStringLiteral("t")).toString();
            QStringList text;
            for (int i = 0; i < lines; ++i) text << QStringLiteral("%1 report %2 line %3").arg(type).arg(Reports).arg(i);
            const QString o = type == QLatin1String("HTML") ? QStringLiteral("<html><body><p>%1</p></body></html>").arg(text.join(QStringLiteral("<br>")))
                                                            : text.join(u'\n');
            return TStandinAnswer::Done(0, {{QStringLiteral("o"), o}});
        });
    }

    QStringList Errors() const { return Ui.Texts(QStringLiteral("errorwindow")); }

    QStringList Captions() const
    {
        QStringList c;
        for (const auto& col : M->DBGridLongOps->Columns()) c << col->Title().Caption();
        return c;
    }

    TFrmSQLWindow* W = nullptr;
    TFrameMonitor* M = nullptr;
    int Reports = 0;
    struct TSeen { int Session; int Watched; };
    QList<TSeen> Calls;
};

TEST_F(MonitorFrameTest, TheReportShowsAsTextOrHtmlAndSwitchingShowsTheLastOfEach)
{
    AnswerReports();
    EXPECT_FALSE(M->SynMemoMonitorText->isHidden());
    EXPECT_TRUE(M->HtmlViewer1->isHidden());
    M->sbRefresh->click();
    EXPECT_EQ(M->SynMemoMonitorText->Text(), QStringLiteral("TEXT report 1 line 0"));
    M->RBReportSQLMonitorHTML->click();
    EXPECT_FALSE(M->HtmlViewer1->isHidden());
    EXPECT_TRUE(M->SynMemoMonitorText->isHidden());
    M->RefreshInfo();
    EXPECT_EQ(M->HtmlViewer1->toPlainText(), QStringLiteral("HTML report 2 line 0"));
    M->RBReportSQLMonitorTEXT->click();
    EXPECT_FALSE(M->SynMemoMonitorText->isHidden());
    EXPECT_EQ(M->SynMemoMonitorText->Text(), QStringLiteral("TEXT report 1 line 0"));
    EXPECT_EQ(Reports, 2);
    // The session watched is the window's; the call went through the main session.
    ASSERT_EQ(Calls.size(), 2);
    EXPECT_EQ(Calls[1].Watched, W->CurrentSID);
    EXPECT_NE(Calls[1].Session, W->CurrentSID);
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(MonitorFrameTest, ARefreshKeepsTheScrollPositionOfTheView)
{
    AnswerReports(400);
    // The window's tab is shown by itself, so that the views lay out.
    M->setParent(nullptr);
    M->resize(600, 300);
    M->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(M));
    M->RefreshInfo();
    M->SynMemoMonitorText->setFirstVisibleLine(150);
    M->RefreshInfo();
    EXPECT_EQ(M->SynMemoMonitorText->firstVisibleLine(), 150);
    EXPECT_TRUE(M->SynMemoMonitorText->Text().startsWith(QLatin1String("TEXT report 2")));

    M->RBReportSQLMonitorHTML->click();
    M->RefreshInfo();
    QScrollBar* bar = M->HtmlViewer1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    M->RefreshInfo();
    EXPECT_TRUE(M->HtmlViewer1->toPlainText().startsWith(QLatin1String("HTML report 4")));
    EXPECT_EQ(bar->value(), kept);
    M->setParent(W->TSMonitor);
}

TEST_F(MonitorFrameTest, AnUnchangedReportLeavesTheViewAsItIs)
{
    // The server answers the same report until it changes: the view keeps its selection.
    QString body = QStringLiteral("first");
    Server->OnMatch(QStringLiteral("dbms_sqltune\\.report_sql_monitor"), [&body](const TStandinCall& call) {
        const bool html = call.Bind(QStringLiteral("t")).toString() == QLatin1String("HTML");
        return TStandinAnswer::Done(0, {{QStringLiteral("o"), html ? QStringLiteral("<p>%1</p>").arg(body) : body}});
    });
    for (QRadioButton* type : {M->RBReportSQLMonitorTEXT, M->RBReportSQLMonitorHTML}) {
        const bool html = type == M->RBReportSQLMonitorHTML;
        auto selected = [&] { return html ? M->HtmlViewer1->hasSelection() : M->SynMemoMonitorText->hasSelectedText(); };
        auto shown = [&] { return html ? M->HtmlViewer1->toPlainText() : M->SynMemoMonitorText->Text(); };
        body = QStringLiteral("first");
        type->click();
        M->RefreshInfo();
        ASSERT_EQ(shown(), body) << html;
        if (html) M->HtmlViewer1->selectAll();
        else M->SynMemoMonitorText->SelectAll();
        M->RefreshInfo();
        EXPECT_TRUE(selected()) << html;
        body = QStringLiteral("second");
        M->RefreshInfo();
        EXPECT_EQ(shown(), body) << html;
        EXPECT_FALSE(selected()) << html;
    }
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(MonitorFrameTest, FailuresAreShownAndLeaveThePreviousContents)
{
    const int handler = AnswerReports();
    M->RefreshInfo();
    Server->RemoveHandler(handler);
    Ui.Messages.clear();
    // The stand-in has no DBMS_SQLTUNE.
    M->RefreshInfo();
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith(TFrameMonitor::ReportSQL + QStringLiteral("\r\n"))) << Errors()[0].toStdString();
    EXPECT_TRUE(Errors()[0].contains(QLatin1String("DBMS_SQLTUNE"), Qt::CaseInsensitive));
    EXPECT_EQ(M->SynMemoMonitorText->Text(), QStringLiteral("TEXT report 1 line 0"));

    M->PCMonitor->setCurrentWidget(M->TSLongOps);
    EXPECT_TRUE(M->PanelReport_SQL_Monitor_Type->isHidden());
    Server->OnMatch(QStringLiteral("v\\$session_longops"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Ui.Messages.clear();
    M->RefreshInfo();
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("ORA-00942: table or view does not exist\r\n") + TFrameMonitor::LongOpsPrivilegeText});

    struct Case { int Sid; bool Connected; QString Text; } cases[] = {
        {0, true, QStringLiteral("SID not init.")},
        {W->CurrentSID, false, QStringLiteral("You haven't connected to database")},
    };
    for (const Case& c : cases) {
        M->MonitorSID = c.Sid;
        if (!c.Connected) DM->OraSessionMain->Disconnect();
        Ui.Messages.clear();
        M->RefreshInfo();
        EXPECT_EQ(Errors(), QStringList{c.Text});
    }
}

TEST_F(MonitorFrameTest, LongOperationsShowInTheirColumnsWithABar)
{
    const int sid = W->CurrentSID;
    dac::standin::TStandinLongOp scan;
    scan.Sid = sid;
    scan.OpName = QStringLiteral("Table Scan");
    scan.SoFar = 30;
    scan.TotalWork = 120;
    scan.TimeRemaining = 10;
    dac::standin::TStandinLongOp sort = scan;
    sort.OpName = QStringLiteral("Sort Output");
    sort.TotalWork = 0;
    sort.TimeRemaining = 20;
    dac::standin::TStandinLongOp done = scan;
    done.OpName = QStringLiteral("Finished");
    done.TimeRemaining = 0;
    dac::standin::TStandinLongOp other = scan;
    other.Sid = sid + 1000;
    for (const auto& op : {scan, sort, done, other}) Server->SessionStats().AddLongOp(op);
    M->PCMonitor->setCurrentWidget(M->TSLongOps);
    M->RefreshInfo();
    EXPECT_TRUE(Errors().isEmpty());
    EXPECT_EQ(Captions(), (QStringList{"PERCENT", "OPNAME", "TARGET", "TARGET_DESC", "SOFAR", "TOTALWORK", "UNITS",
                                       "START_TIME", "LAST_UPDATE_TIME", "TIMESTAMP", "TIME_REMAINING", "ELAPSED_SECONDS",
                                       "CONTEXT", "MESSAGE", "SQL_ID", "SQL_EXEC_START", "SQL_PLAN_OPERATION",
                                       "SQL_PLAN_OPTIONS", "QCSID", "CON_ID"}));
    db::TDataSet* ds = M->DBGridLongOps->DataSet();
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->ViewRowCount(), 2);
    EXPECT_EQ(ds->RowValue(0, ds->FieldByName(QStringLiteral("OPNAME"))).toString(), QStringLiteral("Sort Output"));
    EXPECT_EQ(ds->RowValue(1, ds->FieldByName(QStringLiteral("OPNAME"))).toString(), QStringLiteral("Table Scan"));
    // The PERCENT column is the grid's first, with no field, and paints.
    const int percent = M->DBGridLongOps->ModelColumnOf(M->DBGridLongOps->Columns()[0]);
    EXPECT_GE(percent, 0);
    EXPECT_EQ(M->DBGridLongOps->horizontalHeader()->visualIndex(percent), 0);
    M->DBGridLongOps->grab();
    for (int c = 1; c < M->DBGridLongOps->Columns().Count(); ++c)
        EXPECT_LE(M->DBGridLongOps->Columns()[c]->Width(), 450);

    struct Case { QVariant SoFar, Total; qint64 Max, Position; } bars[] = {
        {30, 120, 120, 30}, {30, 0, 2147483647, 30}, {200, 100, 100, 100}, {QVariant(), 100, 1, 0}, {30, QVariant(), 1, 0},
    };
    for (const Case& b : bars) {
        const TFrameMonitor::TBar bar = TFrameMonitor::PercentBar(b.SoFar, b.Total);
        EXPECT_EQ(bar.Max, b.Max);
        EXPECT_EQ(bar.Position, b.Position);
    }
}

TEST_F(MonitorFrameTest, TheTimerRepeatsThroughErrorsAndStopsWithoutASession)
{
    EXPECT_FALSE(M->TimerMonitorRefresh->isActive());
    M->CBSessionsRefresh->click();
    EXPECT_TRUE(M->TimerMonitorRefresh->isActive());
    EXPECT_EQ(M->TimerMonitorRefresh->interval(), 60000);
    // Typed values stay within 1 to 99999.
    struct Typed { const char* Text; int Value; } typed[] = {{"0", 1}, {"150000", 15000}, {"99999", 99999}};
    for (const Typed& t : typed) {
        M->SESessionsSec->setFocus();
        M->SESessionsSec->selectAll();
        QTest::keyClicks(M->SESessionsSec, QLatin1String(t.Text));
        QTest::keyClick(M->SESessionsSec, Qt::Key_Return);
        EXPECT_EQ(M->SESessionsSec->value(), t.Value) << t.Text;
        EXPECT_EQ(M->TimerMonitorRefresh->interval(), t.Value * 1000) << t.Text;
    }
    // A tick whose refresh fails (no DBMS_SQLTUNE here) goes on.
    Ui.Messages.clear();
    M->TimerMonitorRefreshTimer();
    EXPECT_EQ(Errors().size(), 1);
    EXPECT_TRUE(M->TimerMonitorRefresh->isActive());
    M->MonitorSID = 0;
    Ui.Messages.clear();
    M->TimerMonitorRefreshTimer();
    EXPECT_FALSE(M->TimerMonitorRefresh->isActive());
    EXPECT_TRUE(Errors().isEmpty());
    M->CBSessionsRefresh->click();   // ticked off
    EXPECT_FALSE(M->TimerMonitorRefresh->isActive());
}

TEST_F(MonitorFrameTest, ARefreshWhileTheMainSessionRunsAnotherCallNeverWaits)
{
    AnswerReports();
    auto latch = Server->BlockNextCall(QStringLiteral("begin null; end;"));
    testsupport::TWorker worker([] { DM->OraSessionMain->ExecSQL(QStringLiteral("begin null; end;")); });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    M->RefreshInfo();
    EXPECT_TRUE(M->RefreshPending());
    M->RefreshInfo();   // one is pending: nothing more
    EXPECT_EQ(M->RefreshCount, 2);
    EXPECT_EQ(Reports, 0);
    EXPECT_TRUE(M->SynMemoMonitorText->Text().isEmpty());
    latch->Release();
    worker.Join();
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !M->RefreshPending(); }));
    EXPECT_EQ(Reports, 1);
    EXPECT_EQ(M->SynMemoMonitorText->Text(), QStringLiteral("TEXT report 1 line 0"));
    EXPECT_TRUE(Errors().isEmpty());
}

} // namespace
