// Export Tables of 1,000,000 rows x 5 columns (NUMBER, VARCHAR2(30), DATE, NUMBER(10,2),
// VARCHAR2(100)) through the window's own exports, each reading the table from the server: CSV
// (its worker, while the window's event loop runs) against the sqlite3 shell's -csv over the
// same rows; XML and DBF (the window's thread) against our CSV. Memory is the growth while ours
// ran; the CSV figure also notes the longest stall of the window's event loop. The SQL script
// (its worker, INSERT per row, a commit every 5,000) against the sqlite3 shell's ".mode insert".

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UBatFile.h"
#include "core/UDM.h"
#include "platform/dac/OraAccess.h"
#include "tools/UExpWrapper.h"
#include "tools/UFrmExportTables.h"

namespace {

using bench::kBigRows;

// The window on EXP_T, the rows made once on the shared forms' server.
TFrmExportTables* Window()
{
    static TFrmExportTables* w = [] {
        bench::SharedSQLWindow();
        dac::TOraSession* s = DM->OraSessionMain;
        s->ExecSQL(QStringLiteral("create table exp_t (a number, b varchar2(30), c date, d number(10,2), e varchar2(100))"));
        s->ExecSQL(QStringLiteral("insert into exp_t values (1, 'name 7919', date '2020-01-02', 0.01, 'a longer description of row number 1')"));
        for (int k = 1; k < (1 << 20); k *= 2)
            s->ExecSQL(QStringLiteral("insert into exp_t select a + %1, 'name ' || mod((a + %1) * 7919, 1000003), c + mod(a + %1, 3000) - mod(a, 3000), "
                                      "mod(a + %1, 100000) / 100, 'a longer description of row number ' || (a + %1) from exp_t")
                           .arg(k));
        s->ExecSQL(QStringLiteral("delete from exp_t where a > %1").arg(kBigRows));
        s->Commit();
        TFrmExportTables* window = UFrmExportTables::NewExportTablesWindow(QStringLiteral("SCOTT"));
        bench::WaitFor([window] { return window->bStartListTried && !window->SessionConnectRunning(); });
        window->LocateTable(QStringLiteral("EXP_T"));
        for (QCheckBox* c : {window->CBCSVCompress, window->CBXMLCompress, window->CBDBFCompress}) c->setChecked(false);
        return window;
    }();
    return w;
}

// Our CSV export; the figure of its own notes the longest stall.
void RunCsv(bool note)
{
    TFrmExportTables* w = Window();
    TCSVExportThread worker(w, w->QCursor);
    worker.AFileName = bench::TempPath("exp_tables.csv");
    worker.ATableName = QStringLiteral("EXP_T");
    worker.sDelimiter = QStringLiteral(",");
    worker.sQuote = QString();
    QFile::remove(worker.AFileName);
    const double stall = bench::LongestStallMs([&worker] {
        worker.start();
        worker.WaitForEnd();
    });
    if (!worker.ErrorMsg().isEmpty() || worker.RCount != kBigRows) qFatal("export tables: the CSV export failed");
    if (note) bench::ReportNote(QStringLiteral("longest stall of the window's event loop %1 ms").arg(stall, 0, 'f', 1));
}

void PeerCsv()
{
    bench::RunPeer(QStringLiteral("sqlite3"),
                   {QStringLiteral("-csv"), bench::PeerDatabase("big.db", kBigRows), QStringLiteral("select * from t")},
                   bench::TempPath("exp_tables_peer.csv"));
}

void RunSql()
{
    TFrmExportTables* w = Window();
    TSQLExportThread worker(w, w->QCursor, w->OraQuery1);
    worker.AFileName = bench::TempPath("exp_tables.sql");
    worker.Tables.push_back({QStringLiteral("SCOTT"), QStringLiteral("EXP_T"), QStringLiteral("EXP_T")});
    worker.Formats = TExportDateFormats::FromPreferences();
    QFile::remove(worker.AFileName);
    const double stall = bench::LongestStallMs([&worker] {
        worker.start();
        worker.WaitForEnd();
    });
    if (!worker.ErrorMsg().isEmpty() || worker.RCount != kBigRows) qFatal("export tables: the SQL export failed");
    bench::ReportNote(QStringLiteral("longest stall of the window's event loop %1 ms").arg(stall, 0, 'f', 1));
}

void PeerSql()
{
    bench::RunPeer(QStringLiteral("sqlite3"),
                   {QStringLiteral("-cmd"), QStringLiteral(".mode insert t"), bench::PeerDatabase("big.db", kBigRows),
                    QStringLiteral("select * from t")},
                   bench::TempPath("exp_tables_peer.sql"));
}

void Tidy()
{
    for (const char* f : {"exp_tables.csv", "exp_tables_peer.csv", "exp_tables.xml", "exp_tables.dbf", "exp_tables.cpg",
                          "exp_tables.sql", "exp_tables_peer.sql"})
        QFile::remove(bench::TempPath(f));
}

const bench::TRegister rCsv("export tables: CSV of 1,000,000 rows x 5 columns from the server (peer: the sqlite3 shell's -csv)",
                            [] { RunCsv(true); }, PeerCsv, [] { Window(); }, Tidy);

const bench::TRegister rSql("export tables: SQL script of 1,000,000 rows x 5 columns from the server (peer: the sqlite3 "
                            "shell's .mode insert)",
                            RunSql, PeerSql, [] { Window(); }, Tidy);

const bench::TRegister rXml(
    "export tables: XML of 1,000,000 rows x 5 columns (peer: our CSV export of the same rows)",
    [] {
        Window()->CBXMLReadable->setChecked(true);
        Window()->ExportXML(bench::TempPath("exp_tables.xml"), false);
    },
    [] { RunCsv(false); }, [] { Window(); }, Tidy);

const bench::TRegister rDbf(
    "export tables: DBF of 1,000,000 rows x 5 columns (peer: our CSV export of the same rows)",
    [] {
        TFrmExportTables* w = Window();
        QString warnings;
        w->ExportDBF(bench::TempPath("exp_tables.dbf"), w->CheckDBFFields(&warnings));
    },
    [] { RunCsv(false); },
    [] {
        TFrmExportTables* w = Window();
        w->btnDBFRefreshFieldsClick();
    },
    Tidy);

} // namespace

// The dump's zip: 200 MB of dump-like text (rows of names, numbers and dates) packed by the
// Export Dump tab's zip step, on its worker while the window's event loop runs; the peer is
// gzip -6 over the same file.
namespace {

QString DumpFile() { return bench::TempPath("exp_dump.dmp"); }

void MakeDump()
{
    if (QFileInfo(DumpFile()).size() >= 200LL << 20) return;
    QFile f(DumpFile());
    if (!f.open(QIODevice::WriteOnly)) qFatal("export dump: cannot write the dump");
    QByteArray block;
    quint32 x = 7919;
    for (qint64 written = 0; written < (200LL << 20); written += block.size()) {
        block.clear();
        for (int i = 0; i < 10000; ++i) {
            x = x * 1103515245u + 12345u;
            block += "INSERT INTO EMP VALUES (" + QByteArray::number(x % 100000) + ",'NAME " + QByteArray::number(x % 7919)
                     + "',TO_DATE('2020-01-" + QByteArray::number(1 + x % 28) + "'),"
                     + QByteArray::number(double(x % 1000000) / 100, 'f', 2) + ")\n";
        }
        f.write(block);
    }
}

const bench::TRegister rDumpZip(
    "export tables: zip of a 200 MB dump (peer: gzip -6 of the same file)",
    [] {
        TExpWrapper w;
        w.FDumpFileName = DumpFile();
        QFile::remove(w.ZipFileName());
        const double stall = bench::LongestStallMs([&w] { w.ZipOutputFile(); });
        bench::ReportNote(QStringLiteral("longest stall of the window's event loop %1 ms").arg(stall, 0, 'f', 1));
    },
    [] { bench::RunPeer(QStringLiteral("gzip"), {QStringLiteral("-6"), QStringLiteral("-c"), DumpFile()}); }, MakeDump,
    [] {
        QFile::remove(DumpFile() + QStringLiteral(".zip"));
    });

} // namespace

// The console during a 10-second export that prints 100,000 lines (1,000 every 0.1 s): the
// longest stall of the window's event loop while the console shows them; the peer runs the
// same program with its output to /dev/null.
namespace {

const QString kChatty = QStringLiteral("i=0; while [ $i -lt 100 ]; do seq 1000; sleep 0.1; i=$((i+1)); done");

const bench::TRegister rDumpConsole(
    "export tables: the console of an export printing 100,000 lines in 10 s (peer: the same program to /dev/null)",
    [] {
        TBatFile bat;
        bat.SetFileName(bench::TempPath("exp_console.bat"));
        bat << QStringLiteral("sh -c \"") + kChatty + u'"';
        const double stall = bench::LongestStallMs([&bat] {
            if (bat.Run().ExitCodes != QList<int>{0}) qFatal("export console: the program failed");
        });
        bench::ReportNote(QStringLiteral("longest stall of the window's event loop %1 ms").arg(stall, 0, 'f', 1));
    },
    [] { bench::RunPeer(QStringLiteral("sh"), {QStringLiteral("-c"), kChatty}); });

} // namespace
