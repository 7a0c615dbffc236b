// The cursor result window over a REF CURSOR of the million rows of the big table: Fetch all
// records reads every row into the window's page, which holds them within the result page's
// memory per row. Peer: the sqlite3 shell reading the same rows.

#include "Bench.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "sqlwindows/UFrmCursorResult.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

#include <QElapsedTimer>

#include <memory>

namespace {

const bench::TRegister rCursorWindow(
    "cursor window: Fetch all records of a 1,000,000-row REF CURSOR (memory per row)",
    [] {
        dac::TOraSQL sql;
        sql.SetSession(&bench::BigSession());
        sql.SetSQL(QStringLiteral("begin open :c for select a, b, c, d, e from t; end;"));
        dac::TOraParam* param = sql.ParamByName(QStringLiteral("c"));
        param->SetDataType(db::ftCursor);
        param->SetParamType(db::ptOutput);
        sql.Execute();
        bench::ResetPeakKb();
        const long before = bench::PeakKb();
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TFrmCursorResult> w(UFrmCursorResult::OpenDSCursorViewerForParam(param, &bench::BigSession()));
        w->FrmData->tbFetchAllRecordsClick();
        const double seconds = double(clock.elapsed()) / 1000.0;
        const int rows = w->FrmData->SmartQuery->RecordCount();
        if (rows != bench::kBigRows || !w->FrmData->AFetchedAll()) qFatal("cursor window figure: fetch-all reads every row");
        const double perRow = double(bench::PeakKb() - before) * 1024.0 / rows;
        bench::ReportNote(QStringLiteral("%1 rows per second; memory %2 bytes per fetched row (the result page's "
                                         "figure is its budget)")
                              .arg(qRound(rows / seconds)).arg(qRound(perRow)));
        w->FormClose();
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from t")}); },
    [] { bench::BigSession(); });

} // namespace
