// The Statistics and Monitor tabs: a snapshot and reading of 500 chosen statistics around a
// run (round trips and the client's part), the chooser over 2,000 statistics (first showing,
// a key in the search box), a 2 MB HTML and a 100,000-line text report shown, the same HTML
// report refreshed unchanged, and auto refresh every second during a 60-second run (the event
// loop's longest stall). The reports' peer is Qt's rich-text view and the text editor.

#include <QApplication>
#include <QDeadlineTimer>
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <thread>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UFrameMonitor.h"
#include "sqlwindows/UFrameStatistics.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"

namespace {

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;

constexpr int kChosen = 500;
constexpr int kNames = 2000;
constexpr int kFirst = 10000;   // numbers of the statistics the figures define

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    bench::SharedSQLWindow();
    if (!FrmSelectParamsForStatistics) FrmSelectParamsForStatistics = new TFrmSelectParamsForStatistics();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

void DefineNames()
{
    static bool done = false;
    if (done) return;
    done = true;
    auto s = Server();
    for (int i = 0; i < kNames; ++i)
        s->SessionStats().DefineStatistic(kFirst + i, QStringLiteral("bench statistic %1").arg(i, 4, 10, QLatin1Char('0')));
}

TFrameStatistics* StatisticsFrame()
{
    TFrmSQLWindow* w = bench::SharedSQLWindow();
    w->PageControlSqlWin->setCurrentWidget(w->TSStatistics);
    w->frmStatistics->CBStatisticsEnabled->setChecked(true);
    return w->frmStatistics;
}

// ---- the snapshot: 500 statistics before and after a run
QElapsedTimer SnapshotClock;

void PrepareSnapshot()
{
    Server();
    DefineNames();
    db::TMemTableEh* saved = FrmSelectParamsForStatistics->MT_StatisticsParamsSaved;
    saved->EmptyTable();
    for (int i = 0; i < kChosen; ++i) saved->AppendRecord({kFirst + i, QStringLiteral("bench statistic %1").arg(i)});
    StatisticsFrame();
}

void Snapshot()
{
    TFrameStatistics* f = StatisticsFrame();
    auto s = Server();
    s->ClearLog();
    QElapsedTimer t;
    t.start();
    f->InitStatistics();
    f->GetStatistics();
    const double totalMs = double(t.nsecsElapsed()) / 1e6;
    int trips = 0;
    for (const auto& e : s->Log())
        if (e.Text.contains(QLatin1String("v$sesstat")) && (e.Kind == QLatin1String("execute") || e.Kind == QLatin1String("fetch")))
            ++trips;
    // The client's part: the same two readings with the server's work answered at once.
    const int handler = s->OnMatch(QStringLiteral("v\\$sesstat"), [](const TStandinCall&) {
        QList<QVariantList> rows;
        rows.reserve(kChosen);
        for (int i = 0; i < kChosen; ++i) rows << QVariantList{kFirst + i, 1000 + i};
        return TStandinAnswer::Query({{QStringLiteral("STATISTIC#"), QStringLiteral("NUMBER")},
                                      {QStringLiteral("VALUE"), QStringLiteral("NUMBER")}},
                                     rows);
    });
    t.restart();
    f->InitStatistics();
    f->GetStatistics();
    const double clientMs = double(t.nsecsElapsed()) / 1e6;
    s->RemoveHandler(handler);
    bench::ReportNote(QStringLiteral("round trips for both readings %1 (goal 2 + 2 fetches: one statement each); "
                                     "with the server answering at once %2 ms for both (goal < 5 ms each); %3 ms with the stand-in's work")
                          .arg(trips)
                          .arg(clientMs, 0, 'f', 2)
                          .arg(totalMs, 0, 'f', 2));
}

// The peer: the same two readings straight through the session, rows into a vector.
void SnapshotPeer()
{
    QString list;
    for (int i = 0; i < kChosen; ++i) list += QString::number(kFirst + i) + u',';
    list.chop(1);
    for (int k = 0; k < 2; ++k) {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(QStringLiteral("select statistic#, value from v$sesstat where sid = %1 and statistic# in (%2)")
                     .arg(bench::SharedSQLWindow()->CurrentSID)
                     .arg(list));
        q.SetFetchAll(true);
        q.Open();
        std::vector<std::pair<qint64, double>> rows;
        for (; !q.Eof(); q.Next()) rows.emplace_back(q.Fields().Fields(0)->AsLargeInt(), q.Fields().Fields(1)->AsFloat());
        bench::Keep(qsizetype(rows.size()));
    }
}

const bench::TRegister snapshot("statistics: snapshot and reading of 500 chosen statistics", Snapshot, SnapshotPeer,
                                PrepareSnapshot);

// ---- the chooser: 2,000 statistics
void ChooserFirstShow()
{
    DefineNames();
    TFrmSelectParamsForStatistics* c = FrmSelectParamsForStatistics;
    c->MT_StatisticsParams->EmptyTable();
    QElapsedTimer t;
    t.start();
    c->FormShow();
    const double showMs = double(t.nsecsElapsed()) / 1e6;
    c->show();
    QCoreApplication::processEvents();
    double worstKeyMs = 0;
    const QString typed = QStringLiteral("statistic 12");
    for (int i = 1; i <= typed.size(); ++i) {
        t.restart();
        c->EditSearch->setText(typed.left(i));
        QCoreApplication::processEvents();
        worstKeyMs = std::max(worstKeyMs, double(t.nsecsElapsed()) / 1e6);
    }
    c->EditSearch->clear();
    c->hide();
    bench::ReportNote(QStringLiteral("%1 statistics: first showing %2 ms (goal < 200), slowest key of the search %3 ms (goal < 30)")
                          .arg(c->MT_StatisticsParams->RecordCount())
                          .arg(showMs, 0, 'f', 1)
                          .arg(worstKeyMs, 0, 'f', 1));
}

void ChooserPeer()
{
    // The list read into a vector and filtered by the same texts.
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(QStringLiteral("select statistic#, name from v$statname order by 2"));
    q.SetFetchAll(true);
    q.Open();
    std::vector<std::pair<qint64, QString>> rows;
    for (; !q.Eof(); q.Next()) rows.emplace_back(q.Fields().Fields(0)->AsLargeInt(), q.Fields().Fields(1)->AsString());
    const QString typed = QStringLiteral("statistic 12");
    qsizetype hits = 0;
    for (int i = 1; i <= typed.size(); ++i)
        for (const auto& r : rows) hits += r.second.contains(typed.left(i), Qt::CaseInsensitive);
    bench::Keep(hits);
}

const bench::TRegister chooser("statistics chooser: 2,000 statistics, first showing and search keys", ChooserFirstShow, ChooserPeer);

// ---- the monitor's reports
TFrameMonitor* MonitorFrame()
{
    TFrmSQLWindow* w = bench::SharedSQLWindow();
    w->PageControlSqlWin->setCurrentWidget(w->TSMonitor);
    w->frmMonitor->MonitorSID = w->CurrentSID != 0 ? w->CurrentSID : 1;
    return w->frmMonitor;
}

QString HtmlReport()
{
    QString html = QStringLiteral("<html><body><table>");
    while (html.size() < 2 * 1024 * 1024)
        html += QStringLiteral("<tr><td>SELECT STATEMENT</td><td>1234</td><td>5678</td><td>sql plan line text</td></tr>");
    return html + QStringLiteral("</table></body></html>");
}

// The same size with a value of its own in most cells (each text is measured once).
QString VariedHtmlReport()
{
    QString html = QStringLiteral("<html><body><table>");
    for (int i = 0; html.size() < 2 * 1024 * 1024; ++i)
        html += QStringLiteral("<tr><td>%1</td><td>SELECT STATEMENT %2</td><td>%3</td><td>sql plan line text %4</td></tr>")
                    .arg(i)
                    .arg(i * 7)
                    .arg(i * 13 % 100000)
                    .arg(i % 97);
    return html + QStringLiteral("</table></body></html>");
}

QString TextReport()
{
    QStringList lines;
    lines.reserve(100000);
    for (int i = 0; i < 100000; ++i) lines << QStringLiteral("| %1 | TABLE ACCESS FULL | T | 1000 | 10 |").arg(i, 6);
    return lines.join(u'\n');
}

void Reports()
{
    static const QString html = HtmlReport(), text = TextReport(), varied = VariedHtmlReport();
    auto s = Server();
    TFrameMonitor* m = MonitorFrame();
    // The big reports first; the auto refresh then shows a report of a hundred lines.
    static const QString small = TextReport().left(6000);
    static bool big = true, distinct = false;
    big = true;
    distinct = false;
    const int handler = s->OnMatch(QStringLiteral("dbms_sqltune\\.report_sql_monitor"), [](const TStandinCall& call) {
        const bool isHtml = call.Bind(QStringLiteral("t")).toString() == QLatin1String("HTML");
        return TStandinAnswer::Done(0, {{QStringLiteral("o"), !big ? small : !isHtml ? text : distinct ? varied : html}});
    });
    QElapsedTimer t;
    m->RBReportSQLMonitorHTML->click();
    t.start();
    m->RefreshInfo();
    QCoreApplication::processEvents();
    const double htmlMs = double(t.nsecsElapsed()) / 1e6;
    // An auto refresh that brings the same report.
    t.restart();
    m->RefreshInfo();
    QCoreApplication::processEvents();
    const double sameMs = double(t.nsecsElapsed()) / 1e6;
    const int lines = m->HtmlViewer1->lineCount();
    distinct = true;
    t.restart();
    m->RefreshInfo();
    QCoreApplication::processEvents();
    const double variedMs = double(t.nsecsElapsed()) / 1e6;
    m->RBReportSQLMonitorTEXT->click();
    t.restart();
    m->RefreshInfo();
    QCoreApplication::processEvents();
    const double textMs = double(t.nsecsElapsed()) / 1e6;
    // Auto refresh every second while a 60-second run holds the main session.
    big = false;
    m->SESessionsSec->setValue(1);
    m->CBSessionsRefresh->click();
    auto latch = s->BlockNextCall(QStringLiteral("begin null; end;"), 70000);
    std::thread run([] {
        try {
            DM->OraSessionMain->ExecSQL(QStringLiteral("begin null; end;"));
        } catch (...) {
        }
    });
    latch->WaitUntilBlocked();
    QTimer::singleShot(60000, [latch] { latch->Release(); });
    // Through the whole run (bench::WaitFor gives up after 30 s, and the join below would then
    // hold this thread until the latch's own guard).
    const double stall = bench::LongestStallMs([&] {
        QDeadlineTimer limit(65000);
        while ((latch->IsBlocked() || m->RefreshPending()) && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    run.join();
    m->CBSessionsRefresh->click();
    s->RemoveHandler(handler);
    bench::ReportNote(QStringLiteral("2 MB HTML report (%5 lines) %1 ms, the same report refreshed unchanged %4 ms, "
                                     "2 MB HTML report of distinct values %6 ms, 100,000-line text report %2 ms (goal < 1,000 each); "
                                     "auto refresh every second (a 100-line text report) through a 60-second run: longest stall %3 ms (goal < 50)")
                          .arg(htmlMs, 0, 'f', 1)
                          .arg(textMs, 0, 'f', 1)
                          .arg(stall, 0, 'f', 1)
                          .arg(sameMs, 0, 'f', 1)
                          .arg(lines)
                          .arg(variedMs, 0, 'f', 1));
}

void ReportsPeer()
{
    // The same texts in Qt's rich-text view and the text editor, without the call.
    static const QString html = HtmlReport(), text = TextReport();
    QTextBrowser viewer;
    viewer.setHtml(html);
    viewer.document()->size();
    editor::TSyntaxMemo memo;
    memo.SetText(text);
    QCoreApplication::processEvents();
}

const bench::TRegister reports("monitor: 2 MB HTML and 100,000-line text reports, auto refresh through a 60-second run",
                               Reports, ReportsPeer);

} // namespace
