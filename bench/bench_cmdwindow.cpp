// The command window's output of a query: 100,000 rows of five columns formatted into fixed-width
// lines, printed into the console, and printed while spooling. Peer of the first two: the sqlite3
// shell in column mode writing the same rows to /dev/null; peer of the third: the same print
// without spooling (the ratio is spooling's cost).
//
// Runs on the worker, timed to the run's end handled: a script file of 10,000 statements (peer:
// the sqlite3 shell reading the same file into an in-memory table; the client's time per
// statement, the stand-in's own work included, is noted) and the same 100,000 rows fetched and
// printed through the batched console writes. A statement held 10 s: the longest stall of the
// event loop meanwhile, and how long Break takes from its call to the run's end.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UCmdExec.h"

namespace {

constexpr int kRows = 100000;
constexpr int kScriptStatements = 10000;

struct TCmdBench {
    editor::TSyntaxMemo* Console = nullptr;
    dac::TOraQuery* Rows = nullptr;
    dac::TOraQuery* Scratch = nullptr;
    dac::TOraScript* Script = nullptr;
    std::unique_ptr<TCmdEngine> Engine;
};

TCmdBench& Cmd()
{
    static TCmdBench b = [] {
        TCmdBench c;
        TFrmSQLWindow* owner = bench::SharedSQLWindow();
        c.Console = new editor::TSyntaxMemo();
        c.Console->resize(900, 600);
        c.Console->show();
        c.Rows = new dac::TOraQuery();
        c.Rows->SetSession(&bench::BigSession());
        c.Scratch = new dac::TOraQuery();
        c.Scratch->SetSession(&bench::BigSession());
        c.Script = new dac::TOraScript();
        c.Script->SetSession(&bench::BigSession());
        c.Engine = std::make_unique<TCmdEngine>(owner, c.Console, &bench::BigSession(), c.Scratch, c.Rows, c.Script);
        return c;
    }();
    return b;
}

// The rows fetched before the figure, so that it times the output alone.
void OpenRows()
{
    TCmdBench& c = Cmd();
    c.Console->clear();
    c.Rows->Close();
    c.Rows->SetSQL(QStringLiteral("select a, b, c, d, e from t where a <= %1").arg(kRows));
    c.Rows->SetFetchRows(500);
    c.Rows->Open();
    c.Rows->FetchAll();
    c.Rows->First();
}

// What the engine does after the statement: rows, feedback; then the console is painted once.
void Print()
{
    Cmd().Engine->OraScript1AfterExecute(Cmd().Script, QString());
    QCoreApplication::processEvents();
    bench::Keep(Cmd().Console->lines());
}

void PeerColumns()
{
    bench::RunPeer(QStringLiteral("sqlite3"), {QStringLiteral("-column"), QStringLiteral("-header"),
                                                bench::PeerDatabase("cmd100k.db", kRows), QStringLiteral("select * from t")});
}

const bench::TRegister rFormat(
    "command window: format 100,000 rows x 5 columns (console off)",
    [] {
        TCmdBench& c = Cmd();
        c.Engine->FTermOut = false;
        c.Engine->FCmdExecFromFile = true;
        Print();
        c.Engine->FTermOut = true;
        c.Engine->FCmdExecFromFile = false;
    },
    PeerColumns, OpenRows);

const bench::TRegister rPrint("command window: print 100,000 rows x 5 columns into the console", Print, PeerColumns,
                              OpenRows, [] { Cmd().Console->clear(); });

// Both runs timed here, each on rows fetched before it, three times in turn (the machine is
// shared): the figure's times are the best of each.
const bench::TRegister rSpool(
    "command window: print 100,000 rows x 5 columns while spooling (peer: the same without spooling)",
    [] {
        double plain = 1e12, spooled = 1e12;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            OpenRows();
            t.start();
            Print();
            plain = std::min(plain, double(t.nsecsElapsed()) / 1e6);
            OpenRows();
            t.start();
            Cmd().Engine->SpoolStart(bench::TempPath("cmd.lst"));
            Print();
            Cmd().Engine->SpoolStop();
            spooled = std::min(spooled, double(t.nsecsElapsed()) / 1e6);
        }
        bench::ReportTime(spooled, plain);
        bench::ReportNote(QStringLiteral("spool file %1 MB").arg(double(QFile(bench::TempPath("cmd.lst")).size()) / 1048576.0, 0, 'f', 1));
    },
    [] {}, [] { Cmd(); }, [] { Cmd().Console->clear(); });

// Runs a text on the engine's worker and handles events until its end has been handled.
void RunOnWorker(const QString& text, bool typed)
{
    TCmdBench& c = Cmd();
    c.Engine->RumCmdMain(text, typed);
    bench::WaitFor([&c] { return !c.Engine->bScriptExecuting; });
    bench::Keep(c.Console->lines());
}

const QString& ScriptFile()
{
    static const QString file = [] {
        const QString name = bench::TempPath("cmd10k.sql");
        QFile f(name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const QByteArray pad(40, 'x');
        for (int i = 0; i < kScriptStatements; ++i)
            f.write(QByteArrayLiteral("insert into cmd_log (id, name) values (") + QByteArray::number(i) + ", '" + pad
                    + "');\n");
        return name;
    }();
    return file;
}

const bench::TRegister rScript(
    "command window: a script file of 10,000 inserts run on the worker (peer: sqlite3 reading the file)",
    [] {
        QElapsedTimer t;
        t.start();
        RunOnWorker(QStringLiteral("@") + ScriptFile(), false);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        bench::ReportNote(QStringLiteral("%1 ms a statement, the stand-in's own work included")
                              .arg(ms / kScriptStatements, 0, 'f', 3));
    },
    [] {
        bench::RunPeer(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"),
                                                   QStringLiteral("create table cmd_log (id number, name varchar(60));"),
                                                   QStringLiteral(":memory:"), QStringLiteral(".read ") + ScriptFile()});
    },
    [] {
        TCmdBench& c = Cmd();
        static bool made = false;
        if (!made) bench::BigSession().ExecSQL(QStringLiteral("create table cmd_log (id number, name varchar2(60))"));
        made = true;
        ScriptFile();
        c.Console->clear();
    },
    [] {
        bench::BigSession().Rollback();
        Cmd().Console->clear();
    });

const bench::TRegister rRunRows(
    "command window: 100,000 rows x 5 columns fetched and printed by a run on the worker",
    [] { RunOnWorker(QStringLiteral("select a, b, c, d, e from t where a <= %1;").arg(kRows), true); }, PeerColumns,
    [] { Cmd().Console->clear(); }, [] { Cmd().Console->clear(); });

const bench::TRegister rHeld(
    "command window: longest stall while a statement is held 10 s on the worker (peer: the 50 ms goal)",
    [] {
        TCmdBench& c = Cmd();
        auto server = dac::standin::TStandinServer::Find(QStringLiteral("bench"));
        auto latch = server->BlockNextCall(QStringLiteral("^select count\\(\\*\\) from t10k"), 15000);
        const double stall = bench::LongestStallMs([&] {
            c.Engine->RumCmdMain(QStringLiteral("select count(*) from t10k;"), true);
            bench::WaitFor([&] { return latch->IsBlocked(); });
            QElapsedTimer held;
            held.start();
            bench::WaitFor([&held] { return held.elapsed() >= 10000; });
            latch->Release();
            bench::WaitFor([&c] { return !c.Engine->bScriptExecuting; });
        });
        auto again = server->BlockNextCall(QStringLiteral("^select count\\(\\*\\) from t10k"), 15000);
        c.Engine->RumCmdMain(QStringLiteral("select count(*) from t10k;"), true);
        bench::WaitFor([&] { return again->IsBlocked(); });
        QElapsedTimer t;
        t.start();
        c.Engine->BreakExec();
        const double breakMs = double(t.nsecsElapsed()) / 1e6;
        bench::ReportTime(stall, 50);
        bench::ReportNote(QStringLiteral("Break to the run's end %1 ms (goal 100)").arg(breakMs, 0, 'f', 1));
    },
    [] {}, [] { Cmd().Console->clear(); }, [] { Cmd().Console->clear(); });

} // namespace
