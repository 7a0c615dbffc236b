// PL/SQL on the stand-in against its peers: a loop of a million passes against Python running
// the same loop.

#include "Bench.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"

namespace {

dac::TOraSession& Session()
{
    static std::shared_ptr<dac::standin::TStandinServer> server;
    static dac::TOraSession session;
    if (!session.Connected()) {
        server = dac::standin::TStandinServer::Create(QStringLiteral("bench_plsql"));
        session.SetUsername(QStringLiteral("scott"));
        session.SetPassword(QStringLiteral("tiger"));
        session.SetServer(QStringLiteral("standin:bench_plsql"));
        session.Connect();
    }
    return session;
}

const bench::TRegister loop(
    "PL/SQL loop, 1,000,000 passes of an assignment and an IF on MOD (vs python3)",
    [] {
        Session().ExecSQL(QStringLiteral("declare n number := 0;\nbegin\n  for i in 1 .. 1000000 loop\n    n := n + 1;\n"
                                         "    if mod(i, 7) = 0 then n := n - 1; end if;\n  end loop;\nend;"));
    },
    [] {
        bench::RunPeer(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QStringLiteral("n = 0\nfor i in range(1, 1000001):\n    n = n + 1\n"
                                                             "    if i % 7 == 0:\n        n = n - 1\n")});
    });

} // namespace
