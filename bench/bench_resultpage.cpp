// The result page over the million rows of the big table: the open reads one
// page in one round trip, scrolling to row 10,000 reads only the pages up to
// it, "Fetch next page" is one round trip, and fetch-all of every row keeps the
// window responsive and stops soon after Break. Peers: the sqlite3 shell
// reading the same number of rows.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "Bench.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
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
        page->tbFetchAllRecordsClick();
        const double seconds = double(clock.elapsed()) / 1000.0;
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
                                         "(the query and the page's table each hold the rows)")
                              .arg(qRound(rows / seconds)).arg(longest).arg(longestAfter).arg(overGoal).arg(ticks)
                              .arg(qRound(perRow)));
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

} // namespace
