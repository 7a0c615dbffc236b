// The DBA monitors: the Sessions window showing 2,000 sessions of 97 columns (a handler's rows),
// timed to its rows on screen, then refreshing itself every second for a minute with the event
// loop's longest stall (peer: the sqlite3 shell writing the same rows as CSV; goal 3); 100,000
// statements sent from a worker while the SQL Monitor logs them (peer: as many with the monitor
// off, sent by the same worker in alternate slices; goal 1.2, no stall over 50 ms), and 200,000, whose log outgrows the room the
// window makes up front (the same goals); 1,000 alerts committed one by one by another
// session, each waited for in the Event Monitor's log (peer: the same commits unheard; goal: on
// average within 100 ms of its commit).

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/resource.h>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "tools/UFrmEventMonitor.h"
#include "tools/UFrmSQLMonitor.h"
#include "tools/UFrmSessions.h"

namespace {

constexpr int kSessions = 2000;
constexpr int kColumns = 97;
constexpr int kStatements = 100000;
// A monitor left open over a long day: the log outgrows the room its window makes up front.
constexpr int kLongStatements = 200000;
constexpr int kAlerts = 1000;

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    bench::SharedSQLWindow();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

QString Cell(int row, int col)
{
    return QStringLiteral("value %1.%2").arg(row).arg(col);
}

int SessionsHandler = 0;

void PrepareSessions()
{
    if (SessionsHandler) return;
    std::vector<dac::standin::TStandinCol> cols;
    cols.push_back({QStringLiteral("SID"), QStringLiteral("NUMBER")});
    for (int c = 1; c < kColumns; ++c) cols.push_back({QStringLiteral("C%1").arg(c), QStringLiteral("VARCHAR2(40)")});
    QList<QVariantList> rows;
    rows.reserve(kSessions);
    for (int r = 0; r < kSessions; ++r) {
        QVariantList row;
        row.reserve(kColumns);
        row << r + 1;
        for (int c = 1; c < kColumns; ++c) row << Cell(r, c);
        rows << row;
    }
    SessionsHandler = Server()->OnMatch(QStringLiteral("from v\\$session where username is not null"),
                                        dac::standin::TStandinAnswer::Query(cols, rows));
    // The peer's copy of the rows.
    const QString db = bench::TempPath("sessions_peer.db");
    QFile::remove(db);
    QStringList defs, values;
    for (int c = 0; c < kColumns; ++c) defs << QStringLiteral("c%1").arg(c);
    QString script = QStringLiteral("create table s(%1);\nbegin;\n").arg(defs.join(u','));
    for (int r = 0; r < kSessions; ++r) {
        QStringList v{QString::number(r + 1)};
        for (int c = 1; c < kColumns; ++c) v << u'\'' + Cell(r, c) + u'\'';
        script += QStringLiteral("insert into s values(%1);\n").arg(v.join(u','));
    }
    script += QStringLiteral("commit;\n");
    const QString file = bench::TempPath("sessions_peer.sql");
    QFile f(file);
    if (f.open(QIODevice::WriteOnly)) f.write(script.toUtf8());
    f.close();
    bench::RunPeer(QStringLiteral("sqlite3"), {db, QStringLiteral(".read ") + file});
}

void ShowSessions()
{
    QElapsedTimer clock;
    clock.start();
    TFrmSessions* w = UFrmSessions::NewSessionsWindow();
    bench::WaitFor([w] { return !w->Busy() && w->MT_Sessions->Active(); });
    w->DBGridSesseions->repaint();
    const double shown = double(clock.nsecsElapsed()) / 1e6;
    const int rows = w->MT_Sessions->RecordCount();
    // A minute of refreshes, one a second.
    w->SESessionsSec->setValue(1);
    w->CBSessionsRefresh->click();
    int refreshes = 0;
    bool wasBusy = false;
    const double stall = bench::LongestStallMs([&] {
        QElapsedTimer minute;
        minute.start();
        while (minute.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (w->Busy() != wasBusy && !(wasBusy = w->Busy())) ++refreshes;
        }
    });
    w->CBSessionsRefresh->click();
    bench::WaitFor([w] { return !w->Busy(); });
    bench::ReportTime(shown, -1);
    bench::ReportNote(QStringLiteral("%1 rows on screen; %2 refreshes in a minute, longest stall %3 ms")
                          .arg(rows)
                          .arg(refreshes)
                          .arg(stall, 0, 'f', 1));
    w->parentWidget()->close();
    QCoreApplication::processEvents();
}

void PeerSessions()
{
    bench::RunPeer(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), bench::TempPath("sessions_peer.db"), QStringLiteral("select * from s")},
                   bench::TempPath("sessions_peer.csv"));
}

void FinishSessions()
{
    Server()->RemoveHandler(SessionsHandler);
    SessionsHandler = 0;
}

// What the sender spent of a processor and how often it gave one up (waiting) while sending.
struct TSenderUse {
    double CpuMs = 0;
    long Waits = 0, Preempted = 0;
};
TSenderUse ThreadUse()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    TSenderUse r;
    r.CpuMs = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    r.Waits = u.ru_nvcsw;
    r.Preempted = u.ru_nivcsw;
    return r;
}

std::unique_ptr<dac::TOraSession> SenderSession()
{
    Server();
    auto s = std::make_unique<dac::TOraSession>();
    s->SetServer(QStringLiteral("standin:") + bench::SQLWindowServerName());
    s->SetUsername(QStringLiteral("scott"));
    s->SetPassword(QStringLiteral("tiger"));
    s->Connect();
    return s;
}

// The sender's time with the monitor on and with it off, measured by one worker in alternate
// slices (off-on, then on-off, ...): the machine's speed for one thread drifts by as much as a
// third between runs a few seconds apart, which two runs one after the other would count as the
// monitor's.
constexpr int kSlices = 10;
struct TSides {
    double OnMs = 0, OffMs = 0;
    TSenderUse On, Off;
    double WindowCpuMs = 0;   // the window's thread while the worker sent
    double StallMs = 0;       // the window's longest
};

TSides SendAlternately(int count)
{
    std::unique_ptr<dac::TOraSession> s = SenderSession();
    TSides r;
    const auto work = [&] {
        const TSenderUse window = ThreadUse();
        QEventLoop loop;
        std::thread sender([&] {
            for (int slice = 0; slice < 2 * kSlices; ++slice) {
                const bool on = (slice % 2 == 1) != (slice / 2 % 2 == 1);
                // What was logged stays logged: the log is complete before the monitor goes off.
                QMetaObject::invokeMethod(qApp, [on] {
                    FrmSQLMonitor->FlushPending();
                    if (FrmSQLMonitor->CBSQLMonitorActive->isChecked() != on) FrmSQLMonitor->CBSQLMonitorActive->click();
                }, Qt::BlockingQueuedConnection);
                QElapsedTimer clock;
                const TSenderUse before = ThreadUse();
                clock.start();
                for (int i = 0; i < count / kSlices; ++i) s->ExecSQL(QStringLiteral("begin null; end;"));
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                const TSenderUse after = ThreadUse();
                (on ? r.OnMs : r.OffMs) += ms;
                TSenderUse& use = on ? r.On : r.Off;
                use.CpuMs += after.CpuMs - before.CpuMs;
                use.Waits += after.Waits - before.Waits;
                use.Preempted += after.Preempted - before.Preempted;
            }
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        // The window's thread waits as the program's loop does: asleep between events, not
        // polling (a polling thread takes a processor the whole time, beside the sender's).
        loop.exec();
        sender.join();
        r.WindowCpuMs = ThreadUse().CpuMs - window.CpuMs;
    };
    r.StallMs = bench::LongestStallMs(work);
    s->Disconnect();
    return r;
}

void MonitorStatements(int count)
{
    UFrmSQLMonitor::ShowSQLMonitor();
    FrmSQLMonitor->TBClearClick();
    const TSides r = SendAlternately(count);
    bench::WaitFor([] { return !FrmSQLMonitor->HasPending(); });
    FrmSQLMonitor->FlushPending();
    const qsizetype logged = FrmSQLMonitor->SMSQLWin->Text().count(QStringLiteral("begin null; end;"));
    bench::ReportTime(r.OnMs, r.OffMs);
    bench::ReportNote(QStringLiteral("%1 of %2 logged; longest stall %3 ms; sender's processor time %4 ms"
                                     " (%5 off), waits %6 (%7 off), preempted %8 (%9 off); the window's"
                                     " thread's processor time %10 ms; on and off in %11 alternate slices each")
                          .arg(logged).arg(count).arg(r.StallMs, 0, 'f', 1)
                          .arg(r.On.CpuMs, 0, 'f', 1).arg(r.Off.CpuMs, 0, 'f', 1)
                          .arg(r.On.Waits).arg(r.Off.Waits)
                          .arg(r.On.Preempted).arg(r.Off.Preempted)
                          .arg(r.WindowCpuMs, 0, 'f', 1).arg(kSlices));
}

// A warm-up only: the figure's own run times both sides.
void UnmonitoredStatements(int count)
{
    if (FrmSQLMonitor) FrmSQLMonitor->hide();
    std::unique_ptr<dac::TOraSession> s = SenderSession();
    for (int i = 0; i < count; ++i) s->ExecSQL(QStringLiteral("begin null; end;"));
    s->Disconnect();
}

void FinishMonitor()
{
    FrmSQLMonitor->TBClearClick();
    // The slices leave "Active" as the last one had it.
    if (!FrmSQLMonitor->CBSQLMonitorActive->isChecked()) FrmSQLMonitor->CBSQLMonitorActive->click();
    FrmSQLMonitor->hide();
}

// Another user commits an alert, then waits until `heard` says it was logged (or not, for the peer).
struct TAlertSender {
    std::mutex Lock;
    std::condition_variable Changed;
    int Committed = 0, Heard = 0;
    std::vector<qint64> CommitNs;
};

double CommitAlerts(TFrmEventMonitor* monitor)
{
    Server();
    dac::TOraSession s;
    s.SetServer(QStringLiteral("standin:") + bench::SQLWindowServerName());
    s.SetUsername(QStringLiteral("hr"));
    s.SetPassword(QStringLiteral("hr"));
    s.SetAutoCommit(false);
    s.Connect();
    TAlertSender a;
    a.CommitNs.resize(kAlerts);
    QElapsedTimer clock;
    clock.start();
    std::thread sender([&] {
        for (int i = 0; i < kAlerts; ++i) {
            s.ExecSQL(QStringLiteral("begin dbms_alert.signal('BENCH_ALERT', 'message %1'); end;").arg(i));
            // Timed from the commit's start: the alert may be heard before the call returns.
            const qint64 committing = clock.nsecsElapsed();
            s.Commit();
            std::unique_lock<std::mutex> l(a.Lock);
            a.CommitNs[size_t(i)] = committing;
            a.Committed = i + 1;
            a.Changed.notify_all();
            if (monitor) a.Changed.wait(l, [&] { return a.Heard > i; });
        }
    });
    double latency = 0;
    if (monitor) {
        int heard = 0;
        while (heard < kAlerts) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            const int now = int(monitor->SMOutput->Text().count(QStringLiteral("Event on BENCH_ALERT ")));
            if (now == heard) continue;
            std::lock_guard<std::mutex> l(a.Lock);
            const qint64 at = clock.nsecsElapsed();
            // An alert heard before its sender noted the commit is counted once it has.
            const int upTo = std::min(now, a.Committed);
            for (int i = heard; i < upTo; ++i) latency += double(at - a.CommitNs[size_t(i)]) / 1e6;
            heard = a.Heard = upTo;
            a.Changed.notify_all();
        }
    }
    sender.join();
    s.Disconnect();
    return latency / kAlerts;
}

TFrmEventMonitor* Monitor = nullptr;

void PrepareAlerts()
{
    if (Monitor) return;
    Server();
    Monitor = UFrmEventMonitor::NewEventMonitorWindow();
    Monitor->CBEventType->setCurrentText(QStringLiteral("Alert"));
    Monitor->CBEventNames->setEditText(QStringLiteral("BENCH_ALERT"));
    Monitor->bStartStop->click();
    bench::WaitFor([] { return Monitor->SMOutput->Text().contains(QLatin1String("Started...")); });
}

void HeardAlerts()
{
    const double average = CommitAlerts(Monitor);
    bench::ReportNote(QStringLiteral("%1 alerts logged, on average %2 ms after the commit").arg(kAlerts).arg(average, 0, 'f', 2));
}

void FinishAlerts()
{
    Monitor->bStartStop->click();
    Monitor->parentWidget()->close();
    QCoreApplication::processEvents();
    Monitor = nullptr;
}

const bench::TRegister rSessions("Sessions: 2,000 sessions of 97 columns on screen, then a minute of refreshes every second (peer: sqlite3 -csv of the rows)",
                                 ShowSessions, PeerSessions, PrepareSessions, FinishSessions);
const bench::TRegister rMonitor("SQL Monitor: 100,000 statements from a worker, all logged (peer: the same with the monitor off)",
                                [] { MonitorStatements(kStatements); }, [] { UnmonitoredStatements(kStatements / kSlices); },
                                {}, FinishMonitor);
const bench::TRegister rLongMonitor("SQL Monitor: 200,000 statements from a worker, the log past the room made up front (peer: the same with the monitor off)",
                                    [] { MonitorStatements(kLongStatements); }, [] { UnmonitoredStatements(kLongStatements / kSlices); },
                                    {}, FinishMonitor);
const bench::TRegister rAlerts("Event Monitor: 1,000 alerts committed one by one, each waited for in the log (peer: the same commits unheard)",
                               HeardAlerts, [] { CommitAlerts(nullptr); }, PrepareAlerts, FinishAlerts);

} // namespace
