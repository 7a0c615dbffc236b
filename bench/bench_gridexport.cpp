// Grid exports of 1,000,000 rows x 5 columns (fetched before the figure, untimed) to files,
// against the sqlite3 shell writing the same rows as CSV and as ".mode insert"; memory is the
// growth while ours ran (the exports stream; none holds a copy of its output). DBF and XLSX
// have no peer writing their format: their figures also say rows per second.

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <functional>
#include <memory>

#include "Bench.h"
#include "core/DBGridEhExportAsDBF.h"
#include "core/DBGridEhExportAsSQL.h"
#include "platform/dac/OraAccess.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExportXlsx.h"

namespace {

using bench::kBigRows;
using bench::PeerDatabase;
using bench::RunPeer;

struct TExportGrid {
    std::unique_ptr<dac::TOraQuery> Query;
    db::TDataSource Source;
    std::unique_ptr<grid::TDBGridEh> Grid;
};

// The fetched rows under a grid; kept for the program's life (a widget outlives no application).
grid::TDBGridEh* Rows()
{
    static TExportGrid* g = [] {
        auto* r = new TExportGrid;
        r->Query = std::make_unique<dac::TOraQuery>();
        r->Query->SetSession(&bench::BigSession());
        r->Query->SetSQL(QStringLiteral("select a, b, c, d, e from t"));
        r->Query->SetFetchRows(500);
        r->Query->Open();
        r->Query->FetchAll();
        r->Source.SetDataSet(r->Query.get());
        r->Grid = std::make_unique<grid::TDBGridEh>();
        r->Grid->SetDataSource(&r->Source);
        return r;
    }();
    return g->Grid.get();
}

void PeerCsv()
{
    RunPeer(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), PeerDatabase("big.db", kBigRows), QStringLiteral("select * from t")},
            bench::TempPath("peer.csv"));
}

void PeerInsert()
{
    RunPeer(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".mode insert t"), PeerDatabase("big.db", kBigRows), QStringLiteral("select * from t")},
            bench::TempPath("peer.sql"));
}

// After a figure: its files go (a million rows are hundreds of megabytes).
std::function<void()> Tidy(const char* ours, const char* peer)
{
    return [ours, peer] {
        QFile::remove(bench::TempPath(ours));
        QFile::remove(bench::TempPath(peer));
    };
}

void RowsPerSecond(const QElapsedTimer& t)
{
    bench::ReportNote(QStringLiteral("%1 rows per second").arg(qint64(kBigRows * 1000.0 / std::max<qint64>(1, t.elapsed()))));
}

const bench::TRegister rCsv(
    "grid export: CSV of 1,000,000 rows x 5 columns to a file (peer: the sqlite3 shell's -csv)",
    [] {
        grid::TDBGridEhExportAsCSV e(Rows());
        e.ExportToFile(bench::TempPath("export.csv"), true);
    },
    PeerCsv, [] { Rows(); }, Tidy("export.csv", "peer.csv"));

const bench::TRegister rInsert(
    "grid export: INSERT script of 1,000,000 rows x 5 columns to a file (peer: the shell's .mode insert)",
    [] {
        TDBGridEhExportAsSQL e(Rows());
        e.TableName = QStringLiteral("T");
        e.Terminator = QStringLiteral(";");
        e.ExportToFile(bench::TempPath("export.sql"), true);
    },
    PeerInsert, [] { Rows(); }, Tidy("export.sql", "peer.sql"));

const bench::TRegister rDeleteInsert(
    "grid export: DELETE then INSERT of 1,000,000 keys (peer: the shell's .mode insert)",
    [] {
        TDBGridEhExportAsSQL e(Rows());
        e.ExportType = etSQL_InsertDeleteIg;
        e.TableName = QStringLiteral("T");
        e.Terminator = QStringLiteral(";");
        e.KeyColumns = {QStringLiteral("A")};
        const QString file = bench::TempPath("export_del.sql");
        e.ExportToFile(file, true);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) qFatal("grid export: the DELETE script is missing");
        int deletes = 0;
        while (!f.atEnd())
            if (f.readLine().startsWith("delete from")) ++deletes;
        bench::ReportNote(QStringLiteral("%1 DELETE statements").arg(deletes));
    },
    PeerInsert, [] { Rows(); }, Tidy("export_del.sql", "peer.sql"));

const bench::TRegister rDbf(
    "grid export: DBF table of 1,000,000 rows x 5 columns (peer: the shell's -csv)",
    [] {
        QElapsedTimer t;
        t.start();
        TDBGridEhExportAsDBF e(Rows());
        e.ExportToFile(bench::TempPath("export.dbf"), true);
        RowsPerSecond(t);
    },
    PeerCsv, [] { Rows(); },
    [] {
        Tidy("export.dbf", "peer.csv")();
        QFile::remove(bench::TempPath("export.cpg"));
    });

const bench::TRegister rXlsx(
    "grid export: XLSX workbook of 1,000,000 rows x 5 columns, constant memory (peer: the shell's -csv)",
    [] {
        QElapsedTimer t;
        t.start();
        grid::TDBGridEhExportAsXlsx e(Rows());
        e.ExportToFile(bench::TempPath("export.xlsx"), true);
        RowsPerSecond(t);
    },
    PeerCsv, [] { Rows(); }, Tidy("export.xlsx", "peer.csv"));

} // namespace
