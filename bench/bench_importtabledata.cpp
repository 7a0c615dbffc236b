// Import Table Data of 1,000,000 CSV rows x 5 columns (number, text, date text, amount, longer text):
// the window's run with array DML, 5,000 rows a batch (the table emptied by its initializing
// script), against the sqlite3 shell's .import of the same file into a table of the same shape;
// and the file parsed into the window's preview against python3's csv module reading it; 100,000
// of those rows imported one statement a row (the memory growth is the figure) against the
// sqlite3 shell's .import of them. Memory is the growth while ours ran.

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSpinBox>
#include <QTimer>
#include <QCheckBox>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UDM.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "tools/UFrmImportTableData.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kStatementRows = 100000;

const QString& CsvFile()
{
    static const QString file = bench::TempPath("import_rows.csv");
    return file;
}

const QString& StatementCsvFile()
{
    static const QString file = bench::TempPath("import_rows_100k.csv");
    return file;
}

void WriteCsv(const QString& name = CsvFile(), qint64 rows = kRows)
{
    if (QFile::exists(name)) return;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray chunk;
    chunk += "a,b,c,d,e\n";
    for (qint64 i = 1; i <= rows; ++i) {
        chunk += QByteArray::number(i) + ",name " + QByteArray::number((i * 7919) % 1000003) + ",2020-"
                 + QByteArray::number(i % 12 + 101).right(2) + '-' + QByteArray::number(i % 28 + 101).right(2) + ','
                 + QByteArray::number(i % 100000) + '.' + QByteArray::number(i % 100 + 100).right(2)
                 + ",a longer description of row number " + QByteArray::number(i) + '\n';
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

// Sleeps between events (a tick wakes it), so the wait takes no core from the run it waits for.
void WaitLong(const std::function<bool()>& condition)
{
    QTimer tick;
    tick.start(10);
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A window with a file parsed and its fields matched to IMP_B, truncating the table first and
// committing at the end.
TFrmImportTableData* MakeWindow(const QString& file, bool arrayDml)
{
    TFrmImportTableData* window = UFrmImportTableData::NewImportTableDataWindow();
    WaitLong([window] { return !window->SessionConnectRunning(); });
    window->ChangeSourceFileName(file);
    window->CBObjectName->setEditText(QStringLiteral("imp_b"));
    window->DoChangeDestinationFields();
    window->CBUseArrayDML->setChecked(arrayDml);
    if (arrayDml) window->SEDMLArraySize->setValue(5000);
    window->CBCommitOnlyOnCompletion->setChecked(true);
    window->CBInitRecords->setCurrentText(QStringLiteral("Truncate"));
    return window;
}

// The window over the 1,000,000-row file with array DML, made once.
TFrmImportTableData* Window()
{
    static TFrmImportTableData* w = [] {
        bench::SharedSQLWindow();
        WriteCsv();
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table imp_b (a number, b varchar2(30), c varchar2(10), d number(10,2), e varchar2(100))"));
        return MakeWindow(CsvFile(), true);
    }();
    return w;
}

void RunImport()
{
    TFrmImportTableData* w = Window();
    w->btnExecuteClick();
    WaitLong([w] { return !w->Running(); });
}

void PeerImport()
{
    const QString db = bench::TempPath("import_peer.db");
    QFile::remove(db);
    bench::RunPeer(QStringLiteral("sqlite3"),
                   {QStringLiteral("-cmd"), QStringLiteral("create table t (a integer, b text, c text, d real, e text)"), db,
                    QStringLiteral(".import --csv --skip 1 ") + CsvFile() + QStringLiteral(" t")});
}

// The shared server is named, and a named server's log keeps every call (for tests): during the
// run it keeps as much as the program's own server does, so the figure measures the program and
// not a test log holding every batch's values.
int SavedLogCapacity = 0;

const bench::TRegister rImport(
    "import table data: 1,000,000 CSV rows x 5 columns by array DML, 5,000 a batch (peer: the sqlite3 shell's .import)",
    RunImport, PeerImport,
    [] {
        Window();
        const auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        SavedLogCapacity = server->LogCapacity();
        server->SetLogCapacity(dac::standin::TStandinServer::kProgramLogCapacity);
    },
    [] { dac::standin::TStandinServer::Find(bench::SQLWindowServerName())->SetLogCapacity(SavedLogCapacity); });

const bench::TRegister rParse(
    "import table data: 1,000,000 CSV rows x 5 columns parsed into the preview (peer: python3's csv module reading them)",
    [] {
        TFrmImportTableData* w = Window();
        w->ChangeSourceFileName(CsvFile());
        bench::Keep(w->MT_Temp->RecordCount());
    },
    [] {
        bench::RunPeer(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QStringLiteral("import csv,sys\nn=sum(1 for _ in csv.reader(open(sys.argv[1],newline='')))"),
                        CsvFile()});
    },
    [] { Window(); });

// A window over the 100,000-row file importing one statement a row, made once.
TFrmImportTableData* StatementWindow()
{
    static TFrmImportTableData* w = [] {
        Window();   // the table and the shared session
        WriteCsv(StatementCsvFile(), kStatementRows);
        return MakeWindow(StatementCsvFile(), false);
    }();
    return w;
}

const bench::TRegister rPerStatement(
    "import table data: 100,000 CSV rows x 5 columns one statement a row (goal: memory growth under 50 MB; peer: the sqlite3 shell's .import)",
    [] {
        TFrmImportTableData* w = StatementWindow();
        w->btnExecuteClick();
        WaitLong([w] { return !w->Running(); });
    },
    [] {
        const QString db = bench::TempPath("import_peer_100k.db");
        QFile::remove(db);
        bench::RunPeer(QStringLiteral("sqlite3"),
                       {QStringLiteral("-cmd"), QStringLiteral("create table t (a integer, b text, c text, d real, e text)"), db,
                        QStringLiteral(".import --csv --skip 1 ") + StatementCsvFile() + QStringLiteral(" t")});
    },
    [] {
        StatementWindow();
        const auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        SavedLogCapacity = server->LogCapacity();
        server->SetLogCapacity(dac::standin::TStandinServer::kProgramLogCapacity);
    },
    [] { dac::standin::TStandinServer::Find(bench::SQLWindowServerName())->SetLogCapacity(SavedLogCapacity); });

} // namespace
