// The test window's debugger: 1,000 Step Over commands in a unit's loop with the call stack
// shown (each a continue on the debug worker, the stop's page, marker and call stack), against
// gdb's 1,000 "next" over a C loop in batch mode; the same with 100 watches, 5 of them
// collections of 1,000 elements read again at each stop, against gdb with 100 "display"s.

#include <QFile>
#include <QProcess>

#include <map>

#include "Bench.h"
#include "BenchTestWindow.h"
#include "core/UDM.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "plsql/UFrmTestWindow.h"

namespace {

constexpr int kSteps = 1000;

TFrmTestWindow* Window()
{
    static TFrmTestWindow* w = [] {
        TFrmTestWindow* win = bench::NewConnectedTestWindow();
        DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace function bench_looper(n number) return number is\n"
                                                   "  s number := 0;\n"
                                                   "begin\n"
                                                   "  for i in 1 .. n loop\n"
                                                   "    s := s + i;\n"
                                                   "  end loop;\n"
                                                   "  return s;\n"
                                                   "end;"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("alter function bench_looper compile debug"));
        return win;
    }();
    return w;
}

// The C loop and gdb's commands (with `displays` display commands), made once per count.
QStringList GdbArgs(int displays = 0)
{
    static std::map<int, QStringList> made;
    QStringList& args = made[displays];
    if (args.isEmpty()) args = [displays] {
        const QString source = bench::TempPath("debug_loop.c");
        const QString program = bench::TempPath("debug_loop");
        const QString commands = bench::TempPath("debug_loop.gdb");
        QFile c(source);
        c.open(QIODevice::WriteOnly);
        c.write("int main(void)\n{\n  volatile long s = 0;\n  for (long i = 0; i < 100000; ++i) {\n    s += i;\n  }\n  return 0;\n}\n");
        c.close();
        QProcess::execute(QStringLiteral("cc"), {QStringLiteral("-g"), QStringLiteral("-O0"), source, QStringLiteral("-o"), program});
        QFile g(commands + QString::number(displays));
        g.open(QIODevice::WriteOnly);
        QByteArray text = "break main\nrun\n";
        for (int i = 0; i < displays; ++i) text += "display s + " + QByteArray::number(i) + "\n";
        for (int i = 0; i < kSteps; ++i) text += "next\n";
        text += "kill\n";
        g.write(text);
        return QStringList{QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-x"), commands + QString::number(displays),
                           program};
    }();
    return args;
}

// A unit with 95 numbers and 5 nested tables of 1,000 elements (filled by a package without
// debug information, so the run does not step through the filling), watched whole.
constexpr int kScalars = 95, kCollections = 5, kElements = 1000;

void MakeWatchedUnit()
{
    static const bool made = [] {
        DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package bench_fill is\n"
                                                   "  type num_tab is table of number;\n"
                                                   "  function make(n number) return num_tab;\n"
                                                   "end;"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package body bench_fill is\n"
                                                   "  function make(n number) return num_tab is\n"
                                                   "    t num_tab := num_tab();\n"
                                                   "  begin\n"
                                                   "    t.extend(n);\n"
                                                   "    for i in 1 .. n loop\n"
                                                   "      t(i) := i;\n"
                                                   "    end loop;\n"
                                                   "    return t;\n"
                                                   "  end;\n"
                                                   "end;"));
        QString unit = QStringLiteral("create or replace function bench_watched(n number) return number is\n  s number := 0;\n");
        for (int i = 1; i <= kScalars; ++i) unit += QStringLiteral("  v%1 number := %1;\n").arg(i);
        for (int i = 1; i <= kCollections; ++i) unit += QStringLiteral("  c%1 bench_fill.num_tab := bench_fill.make(%2);\n").arg(i).arg(kElements);
        unit += QStringLiteral("begin\n  for i in 1 .. n loop\n    s := s + i;\n  end loop;\n  return s;\nend;");
        DM->OraSessionMain->ExecSQL(unit);
        DM->OraSessionMain->ExecSQL(QStringLiteral("alter function bench_watched compile debug"));
        return true;
    }();
    bench::Keep(made);
}

// The watches, added while paused (each read once as it is posted).
void AddWatches(TFrmTestWindow* w)
{
    db::TMemTableEh* t = w->MT_WatchList;
    const auto watch = [t](const QString& name, const QString& settings) {
        t->Append();
        t->FieldByName(QStringLiteral("VarName"))->SetAsString(name);
        if (!settings.isEmpty()) t->FieldByName(QStringLiteral("ExtVarSettings"))->SetAsString(settings);
        t->Post();
    };
    for (int i = 1; i <= kScalars; ++i) watch(QStringLiteral("v%1").arg(i), QString());
    for (int i = 1; i <= kCollections; ++i) watch(QStringLiteral("c%1").arg(i), QStringLiteral("Type=Collection\nCollectionItemsType=0"));
}

// The value calls the server took since the last look.
int ValueCalls()
{
    const auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
    if (!server) return -1;
    int n = 0;
    for (const auto& e : server->Log())
        if (e.Kind == QLatin1String("execute")
            && (e.Text.contains(QLatin1String("dbms_debug.get_value")) || e.Text.contains(QLatin1String("dbms_debug.get_indexes"))))
            ++n;
    server->ClearLog();
    return n;
}

const bench::TRegister rSteps(
    "test window debugger: 1,000 Step Over in a unit's loop, call stack shown (vs gdb's 1,000 next over a C loop, batch)",
    [] {
        TFrmTestWindow* w = Window();
        for (int i = 0; i < kSteps && w->Debugging(); ++i) w->actStepOver->trigger();
        bench::Keep(w->CurrDebugLine);
    },
    [] { bench::RunPeer(QStringLiteral("gdb"), GdbArgs()); },
    [] {
        // Untimed: the run starts and steps into the unit.
        TFrmTestWindow* w = Window();
        w->SMSQLWin->SetText(QStringLiteral("begin\n  :res := bench_looper(100000);\nend;"));
        w->actStartDebugger->trigger();
        w->actStepInto->trigger();
    },
    [] { Window()->BreakSQL(); });

const bench::TRegister rWatched(
    "test window watches: 1,000 Step Over with 100 watches, 5 collections of 1,000 elements (vs gdb's 1,000 next with 100 displays, batch)",
    [] {
        TFrmTestWindow* w = Window();
        ValueCalls();
        w->actStepOver->trigger();
        const int calls = ValueCalls();
        for (int i = 1; i < kSteps && w->Debugging(); ++i) w->actStepOver->trigger();
        bench::ReportNote(QStringLiteral("value calls in one refresh: %1 (goal: 1 batch + %2 index lists)").arg(calls).arg(kCollections));
        bench::Keep(w->CurrDebugLine);
    },
    [] { bench::RunPeer(QStringLiteral("gdb"), GdbArgs(100)); },
    [] {
        // Untimed: the watches, the run started and stepped into the unit's loop.
        TFrmTestWindow* w = Window();
        MakeWatchedUnit();
        w->SMSQLWin->SetText(QStringLiteral("begin\n  :res := bench_watched(100000);\nend;"));
        w->actStartDebugger->trigger();
        w->actStepInto->trigger();
        AddWatches(w);
    },
    [] {
        TFrmTestWindow* w = Window();
        w->BreakSQL();
        w->MT_WatchList->EmptyTable();
    });

} // namespace
