// The AWR report dialog: a report of 100,000 OUTPUT rows (a handler's) fetched on the worker and
// written by the dialog, timed to "AWR Report ready!" (peer: the sqlite3 shell writing the same
// rows to a file); the snapshot list of 10,000 snapshots, timed to its rows on screen, and a key
// in its search panel, with the event loop's longest stall meanwhile.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UFunc_Files.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "tools/UAWRReport.h"
#include "tools/UFrmAWRSnapshotList.h"

namespace {

constexpr int kReportRows = 100000;
constexpr int kSnapshots = 10000;

QString Line(int i)
{
    return QStringLiteral("%1 SQL ordered by Elapsed Time row with its figures and text").arg(i, 8);
}

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    bench::SharedSQLWindow();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

void PrepareReport()
{
    static int handler = 0;
    auto server = Server();
    if (handler) return;
    QList<QVariantList> rows;
    rows.reserve(kReportRows);
    for (int i = 0; i < kReportRows; ++i) rows << QVariantList{Line(i)};
    handler = server->OnMatch(QStringLiteral("AWR_REPORT_TEXT"),
                              dac::standin::TStandinAnswer::Query({{QStringLiteral("OUTPUT"), QStringLiteral("VARCHAR2(80)")}}, rows));
}

void Report()
{
    auto dlg = std::make_unique<TFrmAWRReport>();
    dlg->show();
    bench::WaitFor([&] { return !dlg->Running(); });
    dlg->EDBID->setText(QStringLiteral("1"));
    dlg->EInstNum->setText(QStringLiteral("1"));
    dlg->EBeginSnap->setText(QStringLiteral("1"));
    dlg->EEndSnap->setText(QStringLiteral("2"));
    dlg->RBTXT->setChecked(true);
    dlg->CBOpenReport->setChecked(false);
    const double stall = bench::LongestStallMs([&] {
        dlg->SBRunReport->click();
        bench::WaitFor([&] { return !dlg->Running(); });
    });
    bench::ReportNote(QStringLiteral("%1; %2 bytes; longest stall %3 ms")
                          .arg(dlg->LabelPleaseWait->text())
                          .arg(QFileInfo(dlg->FLastReportFile).size())
                          .arg(stall, 0, 'f', 1));
    QFile::remove(dlg->FLastReportFile);
}

void PeerReport()
{
    bench::RunPeer(QStringLiteral("sqlite3"),
                   {QStringLiteral(":memory:"),
                    QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %1)"
                                   " SELECT printf('%8d', i) || ' SQL ordered by Elapsed Time row with its figures and text' FROM c")
                        .arg(kReportRows - 1)},
                   bench::TempPath("awr_report_peer.txt"));
}

void PrepareSnapshots()
{
    auto server = Server();
    if (server->Workload().Snapshots().size() >= size_t(kSnapshots)) return;
    server->Workload().ClearSnapshots();
    for (int i = 0; i < kSnapshots; ++i)
        server->Workload().CreateSnapshot(db::TCalendarValue::FromTimestamp(QDate(2026, 1, 1).addDays(i / 24), i % 24, 0, 0, 0));
}

void SnapshotList()
{
    auto list = std::make_unique<TFrmAWRSnapshotList>();
    list->SetIds(1, 1);
    QElapsedTimer shown;
    double key = 0;
    int listed = 0;
    const double stall = bench::LongestStallMs([&] {
        shown.start();
        list->show();
        bench::WaitFor([&] { return !list->TimerSnapLoad->isActive() && !list->Loading(); });
        QCoreApplication::processEvents();
        listed = list->DBGridEhSnapshots->model()->rowCount();
        QElapsedTimer k;
        k.start();
        list->DBGridEhSnapshots->SearchPanel().Edit()->insert(QStringLiteral("7"));
        QCoreApplication::processEvents();
        key = k.nsecsElapsed() / 1e6;
    });
    bench::ReportNote(QStringLiteral("%1 rows, %2 left by a key in the search panel in %3 ms; longest stall %4 ms"
                                     " (the list reads 300 ms after its paint)")
                          .arg(listed)
                          .arg(list->DBGridEhSnapshots->model()->rowCount())
                          .arg(key, 0, 'f', 1)
                          .arg(stall, 0, 'f', 1));
}

void PeerSnapshots()
{
    bench::RunPeer(QStringLiteral("sqlite3"),
                   {QStringLiteral(":memory:"),
                    QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1)"
                                   " SELECT i, '2026-01-01 00:00:00.000', datetime('2026-01-01', '+' || (i - 1) || ' hours'),"
                                   " datetime('2026-01-01', '+' || i || ' hours') FROM c ORDER BY i DESC")
                        .arg(kSnapshots)});
}

const bench::TRegister rReport("AWR report: 100,000 OUTPUT rows fetched on the worker and written (peer: sqlite3 writing the rows to a file)",
                               Report, PeerReport, PrepareReport);
const bench::TRegister rSnapshots("AWR snapshot list: 10,000 snapshots read after the paint and listed, a key in the search panel"
                                  " (peer: sqlite3 listing the rows)",
                                  SnapshotList, PeerSnapshots, PrepareSnapshots);

} // namespace
