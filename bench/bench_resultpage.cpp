// The result page over the million rows of the big table: the open reads one
// page in one round trip, scrolling to row 10,000 reads only the pages up to
// it, "Fetch next page" is one round trip, and fetch-all of every row keeps the
// window responsive and stops soon after Break. Peers: the sqlite3 shell
// reading the same number of rows. Then the view commands: Refresh of 100,000
// fetched rows against their first fetch, "Hide columns where all values are
// null" over a million rows, and the dictionary read of a 30-table join.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <ctime>
#include <malloc.h>

#include "Bench.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/grid/DBGridEh.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

namespace {

const char* const kSelect = "select a, b, c, d, e from t";

int RoundTrips()
{
    int n = 0;
    for (const auto& e : dac::standin::TStandinServer::Find(QStringLiteral("bench"))->Log())
        if (e.Kind == QLatin1String("fetch")) ++n;
    return n;
}

void ClearLog()
{
    dac::standin::TStandinServer::Find(QStringLiteral("bench"))->ClearLog();
}

// A page opened the way the SQL window does it (on the calling thread here).
std::unique_ptr<TFrmQuerySelectResult> OpenPage(TFrmMDIChild* owner, int fetchRows = 25, const char* sql = kSelect)
{
    auto page = std::make_unique<TFrmQuerySelectResult>(nullptr, tqsrSelect);
    page->FrmSQLWindow = owner;
    page->pOraQuery->SetSession(&bench::BigSession());
    page->pOraQuery->SetSQL(QString::fromLatin1(sql));
    page->pOraQuery->SetFetchRows(fetchRows);
    page->SmartQuery->Open();
    page->InitVisibleFields(false);
    page->EndRun(true);
    page->UpdateSelectAttrib();
    return page;
}

void Check(bool ok, const char* what)
{
    if (!ok) qFatal("result page figure: %s", what);
}

// This thread's processor time so far.
qint64 ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

const bench::TRegister rOpen(
    "result page: open the 1,000,000-row query, then Fetch next page (one round trip each)",
    [] {
        ClearLog();
        auto page = OpenPage(nullptr);
        Check(RoundTrips() == 1 && page->SmartQuery->RecordCount() == 25, "the open reads one page in one round trip");
        page->tbFetchNextPageClick();
        Check(RoundTrips() == 2 && page->SmartQuery->RecordCount() == 50, "a next page is one round trip");
        bench::ReportNote(QStringLiteral("round trips: open 1, next page 1 (checked)"));
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from t limit 50")}); },
    [] { bench::BigSession(); });

const bench::TRegister rScroll(
    "result page: scroll to row 10,000 of the 1,000,000 (pages up to it only)",
    [] {
        auto page = OpenPage(nullptr);
        ClearLog();
        page->SmartQuery->SetRecNo(10000);
        const int read = page->SmartQuery->RecordCount();
        // The dataset looks one page ahead to know whether the row is the last.
        Check(read <= 10025 && RoundTrips() == read / 25 - 1, "scrolling reads only the pages up to the row");
        bench::ReportNote(QStringLiteral("rows read: %1 in %2 round trips").arg(read).arg(RoundTrips()));
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from t limit 10000")}); },
    [] { bench::BigSession(); });

const bench::TRegister rFetchAll(
    "result page: Fetch all records of the 1,000,000 rows (25 per round trip), widths fitted after",
    [] {
        TFrmMDIChild owner(nullptr);
        bench::ResetPeakKb();
        const long before = bench::PeakKb();
        auto page = OpenPage(&owner);
        // Shown, so that painting the grid and fitting its widths count.
        page->resize(900, 600);
        page->show();
        QCoreApplication::processEvents();
        // The window's responsiveness: the longest gap between two ticks of a 1 ms timer,
        // during the command and in the 500 ms after it (the grid's layout and painting).
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0, longestAfter = 0, fetchEnd = -1;
        int overGoal = 0, ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed(), gap = now - last;
            qint64& worst = fetchEnd < 0 ? longest : longestAfter;
            worst = std::max(worst, gap);
            overGoal += gap > 50 ? 1 : 0;
            ++ticks;
            last = now;
        });
        tick.start(1);
        // The grid's cell paints and this thread's processor time during the command: on a
        // loaded machine the time a process gets varies more than the work it does.
        bench::TPaintCounter paints(page->DBGridSelectResult->viewport());
        const qint64 cpuBefore = ThreadCpuMs();
        page->tbFetchAllRecordsClick();
        const double seconds = double(clock.elapsed()) / 1000.0;
        const qint64 cpuMs = ThreadCpuMs() - cpuBefore;
        const int cellPaints = paints.Paints;
        // The gap that ends after the command is the command's own last stretch.
        fetchEnd = clock.elapsed();
        longest = std::max(longest, fetchEnd - last);
        last = fetchEnd;
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tick.stop();
        const int rows = page->SmartQuery->RecordCount();
        Check(rows == bench::kBigRows && page->AFetchedAll(), "fetch-all reads every row");
        const double perRow = double(bench::PeakKb() - before) * 1024.0 / rows;
        bench::ReportNote(QStringLiteral("%1 rows per second; longest stall %2 ms during, %3 ms in the 500 ms after "
                                         "(%4 of %5 gaps above 50 ms); memory %6 bytes per fetched row "
                                         "(the query and the page's table each hold the rows); processor %7 ms; "
                                         "grid cell paints %8")
                              .arg(qRound(rows / seconds)).arg(longest).arg(longestAfter).arg(overGoal).arg(ticks)
                              .arg(qRound(perRow)).arg(cpuMs).arg(cellPaints));
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from t")}); },
    [] { bench::BigSession(); });

const bench::TRegister rBreak(
    "result page: Break during Fetch all records, until the loop has ended",
    [] {
        TFrmMDIChild owner(nullptr);
        auto page = OpenPage(&owner);
        QElapsedTimer sinceBreak;
        // Break as the window's Break command does, once the loop runs.
        QTimer::singleShot(300, [&] {
            owner.FetchAllRecordsStarted = false;
            sinceBreak.start();
        });
        page->tbFetchAllRecordsClick();
        Check(sinceBreak.isValid() && !page->AFetchedAll(), "Break stops fetch-all before the end");
        bench::ReportNote(QStringLiteral("stopped %1 ms after Break with %2 rows").arg(sinceBreak.elapsed()).arg(page->SmartQuery->RecordCount()));
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from t limit 25")}); },
    [] { bench::BigSession(); });

// ---------------------------------------------------------------------------------------------
// View commands

// Resident memory now (not the peak), after the heap freed was given back.
long ResidentKb()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

double MsOf(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The first 100,000 rows of the big table, a table of their own (the refresh reads them again).
void Make100K()
{
    static bool made = false;
    if (made) return;
    made = true;
    bench::BigSession().ExecSQL(QStringLiteral("create table t100k as select * from t where a <= 100000"));
    bench::BigSession().Commit();
}

// Refresh reads as many rows as the page held: 100,000 rows again, against the first fetch of
// them by the same page (goal: at most 1.2 times); then 100 refreshes, and the resident memory
// after them against before them (goal: as it was).
const bench::TRegister rRefresh(
    "result page: Refresh of 100,000 fetched rows (peer: their first fetch; goal ratio <= 1.2), then 100 refreshes",
    [] {
        std::unique_ptr<TFrmQuerySelectResult> page;
        const double first = MsOf([&] {
            page = OpenPage(nullptr, 500, "select a, b, c, d, e from t100k");
            page->SmartQuery->FetchAll();
        });
        Check(page->SmartQuery->RecordCount() == 100000, "the first fetch reads every row");
        page->SmartQuery->SetRecNo(5000);
        // Warm: the first refresh's allocations are the ones later ones reuse.
        page->SmartQuery->Refresh();
        const double refresh = MsOf([&] { page->SmartQuery->Refresh(); });
        Check(page->SmartQuery->RecordCount() == 100000, "the refresh reads as many rows as were held");
        const long before = ResidentKb();
        QElapsedTimer all;
        all.start();
        for (int i = 0; i < 100; ++i) page->SmartQuery->Refresh();
        const double hundred = double(all.elapsed());
        const long after = ResidentKb();
        Check(page->SmartQuery->RecordCount() == 100000 && page->SmartQuery->RecNo() == 5000, "the rows and the current row stay");
        bench::ReportTime(refresh, first);
        bench::ReportNote(QStringLiteral("refresh %1 ms, first fetch %2 ms (ratio %3, goal <= 1.2); 100 refreshes %4 ms, "
                                         "resident memory %5 MB before them, %6 MB after (%7 MB)")
                              .arg(refresh, 0, 'f', 1).arg(first, 0, 'f', 1).arg(refresh / first, 0, 'f', 2)
                              .arg(hundred, 0, 'f', 0).arg(double(before) / 1024, 0, 'f', 1)
                              .arg(double(after) / 1024, 0, 'f', 1).arg(double(after - before) / 1024, 0, 'f', 1));
    },
    [] {},
    [] { Make100K(); });

// A million rows of 20 null columns and one column that holds a value: the hide command scans
// every row for the 20 (goal under 2 s), and stops at the first row once no candidate is left.
struct TNullPage {
    std::unique_ptr<TFrmQuerySelectResult> Page;
    TNullPage()
    {
        QString sql = QStringLiteral("select a");
        for (int i = 1; i <= 20; ++i) sql += QStringLiteral(", cast(null as varchar2(10)) n%1").arg(i);
        sql += QStringLiteral(" from t");
        Page = OpenPage(nullptr, 500, sql.toLatin1().constData());
        Page->SmartQuery->FetchAll();
        Page->UpdateSelectAttrib();
        Check(Page->SmartQuery->RecordCount() == bench::kBigRows, "every row fetched");
    }
    int Visible() const
    {
        int n = 0;
        for (const auto& c : Page->DBGridSelectResult->Columns()) n += c->Visible() ? 1 : 0;
        return n;
    }
    void ShowAll()
    {
        for (const auto& c : Page->DBGridSelectResult->Columns()) c->SetVisible(true);
    }
};

TNullPage*& NullPage()
{
    static TNullPage* page = nullptr;
    return page;
}

const bench::TRegister rHideNull(
    "result page: Hide columns where all values are null, 1,000,000 rows of 20 null columns (goal < 2 s)",
    [] {
        TNullPage& p = *NullPage();
        p.ShowAll();
        p.Page->HideColumnsWhereAllValues(false);
        Check(p.Visible() == 1, "the 20 null columns are hidden, the other stays");
        // Only the column with values is a candidate: the scan ends at the first row.
        p.ShowAll();
        for (const auto& c : p.Page->DBGridSelectResult->Columns())
            if (c->FieldName() != QLatin1String("A")) c->SetVisible(false);
        const double none = MsOf([&] { p.Page->HideColumnsWhereAllValues(false); });
        Check(p.Visible() == 1, "a column with values stays");
        bench::ReportNote(QStringLiteral("with no null candidate: %1 ms").arg(none, 0, 'f', 2));
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select count(b) from t")}); },
    [] { if (!NullPage()) NullPage() = new TNullPage; },
    [] {
        delete NullPage();
        NullPage() = nullptr;
    });

// A join of 30 tables: the page reads their columns' dictionary information in one query;
// the same tables again read none.
int DictionaryQueries()
{
    int n = 0;
    for (const auto& e : dac::standin::TStandinServer::Find(QStringLiteral("bench"))->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("all_col_comments"), Qt::CaseInsensitive)) ++n;
    return n;
}

QByteArray JoinOf30()
{
    static bool made = false;
    if (!made) {
        made = true;
        for (int i = 1; i <= 30; ++i) {
            bench::BigSession().ExecSQL(QStringLiteral("create table j%1 (id%1 number(9) not null, v%1 varchar2(20))").arg(i));
            bench::BigSession().ExecSQL(QStringLiteral("comment on column j%1.v%1 is 'value %1'").arg(i));
            bench::BigSession().ExecSQL(QStringLiteral("insert into j%1 values (1, 'x')").arg(i));
        }
        bench::BigSession().Commit();
    }
    QStringList tables;
    for (int i = 1; i <= 30; ++i) tables << QStringLiteral("j%1").arg(i);
    return ("select * from " + tables.join(QStringLiteral(", "))).toLatin1();
}

const bench::TRegister rJoinInfo(
    "result page: dictionary information of a 30-table join (one query; the same tables again, none)",
    [] {
        const QByteArray sql = JoinOf30();
        auto page = OpenPage(nullptr, 25, sql.constData());
        ClearLog();
        const auto read = [&] {
            page->InitQueryColumnsInfo();
            while (page->QueryColumnsInfoReading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        };
        read();
        const int first = DictionaryQueries();
        Check(first == 1 && page->QColumnsInfo && page->QColumnsInfo->RecordCount() == 60, "one query reads the 60 columns");
        // The statement again on the same page.
        page->SmartQuery->Close();
        page->pOraQuery->Close();
        page->SmartQuery->Open();
        page->EndRun(true);
        read();
        const int second = DictionaryQueries() - first;
        Check(second == 0, "the same tables again read nothing");
        bench::ReportNote(QStringLiteral("dictionary queries: %1, the same tables again: %2 (checked)").arg(first).arg(second));
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from sqlite_master")}); },
    [] { JoinOf30(); });

} // namespace
