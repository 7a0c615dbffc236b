// The cursor result window over a REF CURSOR of the million rows of the big table: Fetch all
// records reads every row into the window's page, which holds them within the memory per row of
// a bare result page reading the same cursor (the second figure). Peer: the sqlite3 shell reading
// the same rows.

#include "Bench.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "sqlwindows/UFrmCursorResult.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QElapsedTimer>

#include <memory>

namespace {

// A REF CURSOR over the big table's rows, as a PL/SQL block of the stand-in opens it.
std::unique_ptr<dac::TOraSQL> OpenBigCursor()
{
    auto sql = std::make_unique<dac::TOraSQL>();
    sql->SetSession(&bench::BigSession());
    sql->SetSQL(QStringLiteral("begin open :c for select a, b, c, d, e from t; end;"));
    dac::TOraParam* param = sql->ParamByName(QStringLiteral("c"));
    param->SetDataType(db::ftCursor);
    param->SetParamType(db::ptOutput);
    sql->Execute();
    return sql;
}

void Check(bool ok, const char* what)
{
    if (!ok) qFatal("cursor window figure: %s", what);
}

void Report(int rows, double seconds, long beforeKb)
{
    const double perRow = double(bench::PeakKb() - beforeKb) * 1024.0 / rows;
    bench::ReportNote(QStringLiteral("%1 rows per second; memory %2 bytes per fetched row")
                          .arg(qRound(rows / seconds)).arg(qRound(perRow)));
}

const bench::TRegister rCursorWindow(
    "cursor window: Fetch all records of a 1,000,000-row REF CURSOR",
    [] {
        auto sql = OpenBigCursor();
        bench::ResetPeakKb();
        const long before = bench::PeakKb();
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TFrmCursorResult> w(
            UFrmCursorResult::OpenDSCursorViewerForParam(sql->ParamByName(QStringLiteral("c")), &bench::BigSession()));
        w->FrmData->tbFetchAllRecordsClick();
        const int rows = w->FrmData->SmartQuery->RecordCount();
        Check(rows == bench::kBigRows && w->FrmData->AFetchedAll(), "fetch-all reads every row");
        Report(rows, double(clock.elapsed()) / 1000.0, before);
        w->FormClose();
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from t")}); },
    [] { bench::BigSession(); });

// The same cursor read by a bare result page: the budget the window is held to.
const bench::TRegister rCursorPage(
    "cursor window's budget: a result page reading the same REF CURSOR to its end",
    [] {
        auto sql = OpenBigCursor();
        bench::ResetPeakKb();
        const long before = bench::PeakKb();
        QElapsedTimer clock;
        clock.start();
        auto page = std::make_unique<TFrmQuerySelectResult>(nullptr, tqsrSelect);
        page->pOraQuery->SetSession(&bench::BigSession());
        page->pOraQuery->SetCursor(sql->ParamByName(QStringLiteral("c"))->AsCursor());
        page->SmartQuery->Open();
        page->EndRun(true);
        page->UpdateSelectAttrib();
        // Shown at the window's size, as the window shows it.
        page->resize(688, 360);
        page->show();
        page->tbFetchAllRecordsClick();
        const int rows = page->SmartQuery->RecordCount();
        Check(rows == bench::kBigRows, "the page reads every row");
        Report(rows, double(clock.elapsed()) / 1000.0, before);
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from t")}); },
    [] { bench::BigSession(); });

} // namespace
