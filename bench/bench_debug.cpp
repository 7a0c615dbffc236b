// DBMS_DEBUG on the stand-in: what debug mode costs a loop that never stops, and what one
// step-over continue costs against as many plain round trips.

#include "Bench.h"
#include "platform/dac/OraDriver.h"
#include "platform/dac/standin/StandinServer.h"

#include <map>
#include <thread>

namespace {

using namespace dac;

const QString kConnect = QStringLiteral("standin:bench_debug");

std::unique_ptr<IOraConnection> Logon()
{
    static std::shared_ptr<standin::TStandinServer> server = standin::TStandinServer::Create(QStringLiteral("bench_debug"));
    auto c = OraDriverFor(kConnect)->Attach(kConnect);
    TOraLogon l;
    l.UserName = QStringLiteral("scott");
    l.Password = QStringLiteral("tiger");
    c->BeginSession(l);
    return c;
}

void Exec(IOraConnection& c, const QString& sql, TOraBinds* binds = nullptr)
{
    TOraBinds none;
    c.Prepare(sql)->Execute(binds ? *binds : none);
}

TOraBind Bind(const char* name, const QVariant& value = QVariant(), int type = OraType::NUMBER)
{
    TOraBind b;
    b.Name = QString::fromLatin1(name);
    b.TypeCode = type;
    b.Value = value;
    b.IsNull = !value.isValid();
    b.Direction = TOraBindDirection::InputOutput;
    return b;
}

// The test window's continue block: one call per step.
const char* const kContinue =
    "declare\n  r sys.dbms_debug.runtime_info;\nbegin\n  sys.dbms_debug.default_timeout := 1;\n  r.line# := :line;\n"
    "  :cont_result := sys.dbms_debug.continue(run_info => r, breakflags => :breakflags, info_requested => sys.dbms_debug.info_getStackDepth"
    " + sys.dbms_debug.info_getLineInfo + sys.dbms_debug.info_getBreakpoint);\n"
    "  :line := r.line#;\n  :terminated := r.terminated;\n  sys.dbms_debug.default_timeout := 3600;\nend;";

// A target session in debug mode and its debugger, made before the figure runs (untimed).
struct TPair {
    std::unique_ptr<IOraConnection> Target, Debug;
    QString Id;
};

TPair& Pair(const char* figure)
{
    static std::map<QString, TPair> pairs;
    TPair& p = pairs[QString::fromLatin1(figure)];
    if (!p.Target) {
        p.Target = Logon();
        p.Debug = Logon();
        TOraBinds on{Bind("id", QVariant(), OraType::VARCHAR2)};
        Exec(*p.Target, QStringLiteral("begin :id := sys.dbms_debug.initialize; sys.dbms_debug.debug_on; end;"), &on);
        Exec(*p.Target, QStringLiteral("alter session set plsql_debug=true"));
        p.Id = on[0].Value.toString();
    }
    return p;
}

// The target runs the script on a thread of its own; the debugger attaches and drives it with
// continues of these break flags, the first `steps` times, then runs it out.
void Debugged(TPair& p, const QString& script, int flags, int steps)
{
    std::thread worker([&] { Exec(*p.Target, script); });
    TOraBinds attach{Bind("id", p.Id, OraType::VARCHAR2), Bind("r")};
    Exec(*p.Debug, QStringLiteral("declare r sys.dbms_debug.runtime_info; begin sys.dbms_debug.attach_session(:id);"
                                  " :r := sys.dbms_debug.synchronize(r); end;"),
         &attach);
    TOraBinds c{Bind("line"), Bind("breakflags", 12), Bind("cont_result"), Bind("terminated", 0)};
    Exec(*p.Debug, QString::fromLatin1(kContinue), &c);
    c[1].Value = flags;
    for (int i = 0; i < steps; ++i) Exec(*p.Debug, QString::fromLatin1(kContinue), &c);
    c[1].Value = 0;
    while (c[3].Value.toInt() != 1) Exec(*p.Debug, QString::fromLatin1(kContinue), &c);
    worker.join();
}

const QString kLoop = QStringLiteral("declare n number := 0;\nbegin\n  for i in 1 .. 1000000 loop\n    n := n + 1;\n"
                                     "    if mod(i, 7) = 0 then n := n - 1; end if;\n  end loop;\nend;");

const bench::TRegister debugMode(
    "PL/SQL loop of 1,000,000 passes in debug mode with no breakpoint (vs the same loop not debugged)", [] { Debugged(Pair("loop"), kLoop, 0, 0); },
    [] {
        static auto plain = Logon();
        Exec(*plain, kLoop);
    },
    [] { Pair("loop"); });

const bench::TRegister stepOver(
    "1,000 step-over continues of a debugged loop (vs 1,000 select 1 from dual calls)",
    [] { Debugged(Pair("steps"), QStringLiteral("declare n number := 0;\nbegin\n  for i in 1 .. 2000 loop\n    n := n + 1;\n  end loop;\nend;"), 32, 1000); },
    [] {
        static auto plain = Logon();
        for (int i = 0; i < 1000; ++i) {
            auto st = plain->Prepare(QStringLiteral("select 1 from dual"));
            TOraBinds none;
            st->Execute(none);
            std::vector<TOraRow> rows;
            st->Fetch(1, rows);
            bench::Keep(rows.size());
        }
    },
    [] { Pair("steps"); });

} // namespace
