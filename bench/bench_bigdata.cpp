// Big results: fetching, sorting and filtering a million rows, the memory-table
// file of 100,000 rows and the splitting of a 50 MB script, each against the
// sqlite3 shell (GNU sort for the sorts, Python for the splitter) doing the same
// work on the same rows. Five columns as a typical query shows them: NUMBER, VARCHAR2(30), DATE,
// NUMBER(10,2), VARCHAR2(100).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "Bench.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

namespace bench {

QString TempPath(const char* name)
{
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

void RunPeer(const QString& program, const QStringList& args, const QString& outFile)
{
    QProcess p;
    p.setStandardOutputFile(outFile.isEmpty() ? QStringLiteral("/dev/null") : outFile);
    p.start(program, args);
    p.waitForFinished(-1);
    bench::Keep(p.exitCode());
}

QString PeerDatabase(const char* name, int n)
{
    const QString file = TempPath(name);
    if (!QFile::exists(file))
        RunPeer(QStringLiteral("sqlite3"),
                {file, QStringLiteral("create table t(a number, b varchar(30), c date, d number(10,2), e varchar(100));"
                                      "with recursive r(n) as (select 1 union all select n + 1 from r where n < %1) "
                                      "insert into t select n, 'name ' || (n * 7919 % 1000003), date('2020-01-01', '+' || (n % 3000) || ' days'), "
                                      "(n % 100000) / 100.0, 'a longer description of row number ' || n from r;")
                           .arg(n)});
    return file;
}

void MakeBigTable(dac::TOraSession& s, const QString& table)
{
    s.ExecSQL(QStringLiteral("create table %1 (a number, b varchar2(30), c date, d number(10,2), e varchar2(100))").arg(table));
    s.ExecSQL(QStringLiteral("insert into %1 values (1, 'name 7919', date '2020-01-02', 0.01, 'a longer description of row number 1')")
                  .arg(table));
    // Doubling: 2^20 rows, then the ones past the million go.
    for (int k = 1; k < (1 << 20); k *= 2)
        s.ExecSQL(QStringLiteral("insert into %2 select a + %1, 'name ' || mod((a + %1) * 7919, 1000003), c + mod(a + %1, 3000) - mod(a, 3000), "
                                 "mod(a + %1, 100000) / 100, 'a longer description of row number ' || (a + %1) from %2")
                      .arg(k)
                      .arg(table));
    s.ExecSQL(QStringLiteral("delete from %1 where a > %2").arg(table).arg(kBigRows));
    s.Commit();
}

dac::TOraSession& BigSession()
{
    static dac::TOraSession* session = [] {
        dac::standin::TStandinServer::Create(QStringLiteral("bench"));
        auto* s = new dac::TOraSession;
        s->SetUsername(QStringLiteral("scott"));
        s->SetPassword(QStringLiteral("tiger"));
        s->SetServer(QStringLiteral("standin:bench"));
        s->Connect();
        MakeBigTable(*s, QStringLiteral("t"));
        s->ExecSQL(QStringLiteral("create table t10k as select * from t where a <= 10000"));
        s->Commit();
        return s;
    }();
    return *session;
}

} // namespace bench

namespace {

constexpr int kFileRows = 100000;
using bench::BigSession;
using bench::kBigRows;
using bench::PeerDatabase;
using bench::RunPeer;
using bench::TempPath;

std::unique_ptr<dac::TOraQuery> FetchAll()
{
    auto q = std::make_unique<dac::TOraQuery>();
    q->SetSession(&BigSession());
    q->SetSQL(QStringLiteral("select a, b, c, d, e from t"));
    q->SetFetchRows(500);
    q->Open();
    q->FetchAll();
    return q;
}

const bench::TRegister rFetch("fetch 1,000,000 rows x 5 columns through TOraQuery (memory: all rows held)",
                              [] { bench::Keep(FetchAll()->RecordCount()); },
                              [] { RunPeer(QStringLiteral("sqlite3"), {PeerDatabase("big.db", kBigRows), QStringLiteral("select * from t")}); },
                              [] { BigSession(); });

const bench::TRegister rFetch10k("fetch 10,000 rows x 5 columns through TOraQuery (linearity)",
                                 [] {
                                     dac::TOraQuery q;
                                     q.SetSession(&BigSession());
                                     q.SetSQL(QStringLiteral("select a, b, c, d, e from t10k"));
                                     q.SetFetchRows(500);
                                     q.Open();
                                     q.FetchAll();
                                     bench::Keep(q.RecordCount());
                                 },
                                 [] { RunPeer(QStringLiteral("sqlite3"), {PeerDatabase("big.db", kBigRows), QStringLiteral("select * from t limit 10000")}); },
                                 [] { BigSession(); });

dac::TOraQuery& Fetched()
{
    static std::unique_ptr<dac::TOraQuery> q = FetchAll();
    return *q;
}

// The peer of the sorts: GNU sort in the C locale over the column's values, one a line, in a
// file written (untimed) from the fetched rows themselves.
QString ColumnFile(const char* name, const char* field)
{
    const QString file = TempPath(name);
    if (QFile::exists(file)) return file;
    dac::TOraQuery& q = Fetched();
    const db::TField* f = q.FieldByName(QString::fromLatin1(field));
    QByteArray text;
    for (int row = 0; row < q.ViewRowCount(); ++row) {
        text += q.RowText(row, f, false).toUtf8();
        text += '\n';
    }
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) out.write(text);
    return file;
}

void SortPeer(const char* name, const char* field, bool numeric)
{
    QStringList args{QStringLiteral("LC_ALL=C"), QStringLiteral("sort")};
    if (numeric) args << QStringLiteral("-n");
    RunPeer(QStringLiteral("env"), args << ColumnFile(name, field));
}

void SortFetched(const char* order)
{
    Fetched().SetIndexFieldNames(QString::fromLatin1(order));
    bench::Keep(Fetched().ViewRowCount());
    Fetched().SetIndexFieldNames(QString());
}

const bench::TRegister rSort("sort 1,000,000 fetched rows by a text column (peer: GNU sort, LC_ALL=C)",
                             [] { SortFetched("B"); },
                             [] { SortPeer("sort_b.txt", "B", false); },
                             [] { ColumnFile("sort_b.txt", "B"); });

const bench::TRegister rSortNumber("sort 1,000,000 fetched rows by a NUMBER column (peer: GNU sort -n, LC_ALL=C)",
                                   [] { SortFetched("D"); },
                                   [] { SortPeer("sort_d.txt", "D", true); },
                                   [] { ColumnFile("sort_d.txt", "D"); });

// The same sort from a grid's title: past the worker threshold it runs on a worker while the
// main thread goes on with its events; a 1 ms timer measures the longest time it went without.
const bench::TRegister rSortStall("grid title sort of 1,000,000 fetched rows by a text column, worker (peer: GNU sort)",
                                  [] {
                                      db::TDataSource source;
                                      source.SetDataSet(&Fetched());
                                      grid::TDBGridEh grid;
                                      grid.resize(800, 600);
                                      grid.SetSortLocal(true);
                                      grid.SetDataSource(&source);
                                      grid.show();
                                      QCoreApplication::processEvents();
                                      QElapsedTimer gap;
                                      qint64 longest = 0;
                                      QTimer tick;
                                      tick.setTimerType(Qt::PreciseTimer);
                                      tick.setInterval(1);
                                      QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
                                      tick.start();
                                      gap.start();
                                      grid.FieldColumns(QStringLiteral("B"))->Title().SetSortMarker(grid::smDownEh);
                                      grid.ApplySorting();
                                      longest = std::max(longest, gap.elapsed());
                                      tick.stop();
                                      bench::Keep(Fetched().ViewRowCount());
                                      bench::ReportNote(QStringLiteral("longest stall of the main thread %1 ms").arg(longest));
                                      grid.ClearSortMarks();
                                      grid.ApplySorting();
                                      grid.SetDataSource(nullptr);
                                  },
                                  [] { SortPeer("sort_b.txt", "B", false); },
                                  [] { ColumnFile("sort_b.txt", "B"); });

const bench::TRegister rLike("LIKE filter over 1,000,000 fetched rows",
                             [] {
                                 Fetched().SetFilter(QStringLiteral("B LIKE 'name 12%'"));
                                 Fetched().SetFiltered(true);
                                 bench::Keep(Fetched().ViewRowCount());
                                 Fetched().SetFiltered(false);
                             },
                             [] { RunPeer(QStringLiteral("sqlite3"), {PeerDatabase("big.db", kBigRows), QStringLiteral("select * from t where b like 'name 12%'")}); },
                             [] { Fetched(); });

void FileTable(db::TMemTableEh& t)
{
    t.FieldDefs().Add(QStringLiteral("A"), db::ftBCD);
    t.FieldDefs().Add(QStringLiteral("B"), db::ftString, 30);
    t.FieldDefs().Add(QStringLiteral("C"), db::ftDateTime);
    t.FieldDefs().Add(QStringLiteral("D"), db::ftBCD);
    t.FieldDefs().Add(QStringLiteral("E"), db::ftString, 100);
    t.CreateDataSet();
}

db::TMemTableEh& FileRows()
{
    static db::TMemTableEh* t = [] {
        auto* table = new db::TMemTableEh;
        FileTable(*table);
        dac::TOraQuery q;
        q.SetSession(&BigSession());
        q.SetSQL(QStringLiteral("select a, b, c, d, e from t where a <= %1").arg(kFileRows));
        q.Open();
        TMemTableEhHelper::LoadFromDS(table, &q);
        return table;
    }();
    return *t;
}

const QString kXmlFile = TempPath("rows.xml");
const QString kCsvFile = TempPath("rows.csv");

const bench::TRegister rSave("memory-table file: save 100,000 rows (peer: CSV export)",
                             [] { TMemTableEhHelper::SaveToXMLFile(&FileRows(), kXmlFile); },
                             [] {
                                 RunPeer(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), PeerDatabase("file.db", kFileRows), QStringLiteral("select * from t")},
                                         kCsvFile);
                             },
                             [] { FileRows(); });

const bench::TRegister rLoad("memory-table file: load 100,000 rows (peer: CSV import)",
                             [] {
                                 db::TMemTableEh t;
                                 FileTable(t);
                                 TMemTableEhHelper::LoadFromXMLFile(&t, kXmlFile);
                                 bench::Keep(t.RecordCount());
                             },
                             [] {
                                 if (!QFile::exists(kCsvFile))
                                     RunPeer(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), PeerDatabase("file.db", kFileRows), QStringLiteral("select * from t")},
                                             kCsvFile);
                                 const QString db = TempPath("import.db");
                                 QFile::remove(db);
                                 RunPeer(QStringLiteral("sqlite3"), {db, QStringLiteral(".import --csv %1 t").arg(kCsvFile)});
                             },
                             [] { if (!QFile::exists(kXmlFile)) TMemTableEhHelper::SaveToXMLFile(&FileRows(), kXmlFile); });

// A 50 MB script of INSERT statements with a PL/SQL block every 20 statements.
QString ScriptFile()
{
    const QString file = TempPath("script.sql");
    if (QFile::exists(file)) return file;
    QByteArray unit;
    for (int i = 0; i < 20; ++i)
        unit += "insert into t (a, b, c) values (" + QByteArray::number(i) + ", 'it''s; text', date '2020-01-01'); -- note\n";
    unit += "create or replace procedure p is\nbegin\n  insert into t values (1, 'x', null);\n  /* ; */ null;\nend;\n/\n";
    QFile f(file);
    if (f.open(QIODevice::WriteOnly)) f.write(unit.repeated(50 * (1 << 20) / unit.size()));
    return file;
}

const bench::TRegister rSplit("script: split a 50 MB script (peer: Python re.split; beside it wc -l, one pass over the file)",
                              [] {
                                  // The rate, file read included: what the user waits for.
                                  QElapsedTimer t;
                                  t.start();
                                  const qsizetype statements = dac::TOraScriptParser::ParseFile(ScriptFile()).size();
                                  const double seconds = double(t.nsecsElapsed()) / 1e9;
                                  bench::Keep(statements);
                                  // The floor: wc -l reads the same file once and counts its line ends.
                                  t.restart();
                                  RunPeer(QStringLiteral("wc"), {QStringLiteral("-l"), ScriptFile()});
                                  const double wcSeconds = double(t.nsecsElapsed()) / 1e9;
                                  const double mb = double(QFileInfo(ScriptFile()).size()) / 1e6;
                                  bench::ReportNote(QStringLiteral("%1 statements, %2 MB/s; wc -l %3 MB/s")
                                                        .arg(statements)
                                                        .arg(mb / seconds, 0, 'f', 0)
                                                        .arg(mb / wcSeconds, 0, 'f', 0));
                              },
                              [] {
                                  RunPeer(QStringLiteral("python3"),
                                          {QStringLiteral("-c"),
                                           QStringLiteral("import re,sys; print(len(re.split(r\";\\n|\\n/\\n\", open(sys.argv[1], encoding='utf-8').read())))"),
                                           ScriptFile()});
                              },
                              [] { ScriptFile(); });

} // namespace
