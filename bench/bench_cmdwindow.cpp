// The command window's output of a query: 100,000 rows of five columns formatted into fixed-width
// lines, printed into the console, and printed while spooling. Peer of the first two: the sqlite3
// shell in column mode writing the same rows to /dev/null; peer of the third: the same print
// without spooling (the ratio is spooling's cost).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UCmdExec.h"

namespace {

constexpr int kRows = 100000;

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

} // namespace
