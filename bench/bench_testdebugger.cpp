// The test window's debugger: 1,000 Step Over commands in a unit's loop with the call stack
// shown (each a continue on the debug worker, the stop's page, marker and call stack), against
// gdb's 1,000 "next" over a C loop in batch mode.

#include <QFile>
#include <QProcess>

#include "Bench.h"
#include "BenchTestWindow.h"
#include "core/UDM.h"
#include "platform/dac/OraSession.h"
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

// The C loop and gdb's commands, made once.
QStringList GdbArgs()
{
    static const QStringList args = [] {
        const QString source = bench::TempPath("debug_loop.c");
        const QString program = bench::TempPath("debug_loop");
        const QString commands = bench::TempPath("debug_loop.gdb");
        QFile c(source);
        c.open(QIODevice::WriteOnly);
        c.write("int main(void)\n{\n  volatile long s = 0;\n  for (long i = 0; i < 100000; ++i) {\n    s += i;\n  }\n  return 0;\n}\n");
        c.close();
        QProcess::execute(QStringLiteral("cc"), {QStringLiteral("-g"), QStringLiteral("-O0"), source, QStringLiteral("-o"), program});
        QFile g(commands);
        g.open(QIODevice::WriteOnly);
        QByteArray text = "break main\nrun\n";
        for (int i = 0; i < kSteps; ++i) text += "next\n";
        text += "kill\n";
        g.write(text);
        return QStringList{QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-x"), commands, program};
    }();
    return args;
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

} // namespace
