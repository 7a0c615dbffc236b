// PL/SQL on the stand-in against its peers: a loop of a million passes against Python running
// the same loop.

#include <QFile>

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

// Ten million passes of the loops whose arithmetic stays in 64-bit integers (exact NUMBER's fast
// path, PLS_INTEGER's 32-bit checks), each against python3 running the same loop.
const bench::TRegister forSum(
    "PL/SQL FOR loop, 10,000,000 passes of s := s + i (vs python3)",
    [] { Session().ExecSQL(QStringLiteral("declare s number := 0;\nbegin\n  for i in 1 .. 10000000 loop\n    s := s + i;\n  end loop;\nend;")); },
    [] {
        bench::RunPeer(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("s = 0\nfor i in range(1, 10000001):\n    s = s + i\n")});
    });

const bench::TRegister forMod(
    "PL/SQL FOR loop, 10,000,000 passes of if mod(i, 2) = 0 then s := s + i (vs python3)",
    [] {
        Session().ExecSQL(QStringLiteral("declare s number := 0;\nbegin\n  for i in 1 .. 10000000 loop\n"
                                         "    if mod(i, 2) = 0 then s := s + i; end if;\n  end loop;\nend;"));
    },
    [] {
        bench::RunPeer(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QStringLiteral("s = 0\nfor i in range(1, 10000001):\n    if i % 2 == 0:\n        s = s + i\n")});
    });

const bench::TRegister whileLoop(
    "PL/SQL WHILE loop on PLS_INTEGER counters, 10,000,000 passes (vs python3)",
    [] {
        Session().ExecSQL(QStringLiteral("declare i pls_integer := 0; k pls_integer := 0;\nbegin\n  while i < 10000000 loop\n"
                                         "    i := i + 1;\n    k := k + 2;\n    if k > 1000 then k := 0; end if;\n  end loop;\nend;"));
    },
    [] {
        bench::RunPeer(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QStringLiteral("i = 0\nk = 0\nwhile i < 10000000:\n    i = i + 1\n    k = k + 2\n"
                                                             "    if k > 1000:\n        k = 0\n")});
    });

const bench::TRegister recursion(
    "PL/SQL function recursing 10,000 levels (vs python3 recursing as deep)",
    [] { Session().ExecSQL(QStringLiteral("declare n number; begin n := bench_sumto(10000); end;")); },
    [] {
        bench::RunPeer(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QStringLiteral("import sys\nsys.setrecursionlimit(20000)\n"
                                                             "def sumto(n):\n    return 0 if n == 0 else n + sumto(n - 1)\nsumto(10000)\n")});
    },
    [] {
        Session().ExecSQL(QStringLiteral("create or replace function bench_sumto(n number) return number is\n"
                                         "begin\n  if n = 0 then return 0; end if;\n  return n + bench_sumto(n - 1);\nend;"));
    });

} // namespace

namespace {

constexpr int kTriggerRows = 10000;

// The peer's database: the same table, rows and history trigger in SQLite's own form.
QString TriggerPeerDatabase()
{
    const QString db = bench::TempPath("trigger.db");
    QFile::remove(db);
    bench::RunPeer(QStringLiteral("sqlite3"),
                   {db, QStringLiteral("create table t (id integer primary key, v integer);"
                                       "create table h (id integer, old_v integer, new_v integer);"
                                       "with recursive r(n) as (select 1 union all select n + 1 from r where n < %1) insert into t select n, n from r;"
                                       "create trigger t_h after update of v on t for each row begin"
                                       " insert into h values (old.id, old.v, new.v); end;")
                            .arg(kTriggerRows)});
    return db;
}

const bench::TRegister trigger(
    "UPDATE of 10,000 rows firing a row trigger that inserts a history row (vs the sqlite3 shell's trigger)",
    [] {
        Session().ExecSQL(QStringLiteral("update tt set v = v + 1"));
        Session().Rollback();
    },
    [] {
        static const QString db = TriggerPeerDatabase();
        bench::RunPeer(QStringLiteral("sqlite3"), {db, QStringLiteral("begin; update t set v = v + 1; rollback;")});
    },
    [] {
        dac::TOraSession& s = Session();
        s.ExecSQL(QStringLiteral("create table tt (id number primary key, v number)"));
        s.ExecSQL(QStringLiteral("create table th (id number, old_v number, new_v number)"));
        s.ExecSQL(QStringLiteral("begin for i in 1 .. %1 loop insert into tt values (i, i); end loop; end;").arg(kTriggerRows));
        s.ExecSQL(QStringLiteral("create trigger tt_h after update of v on tt for each row\n"
                                 "begin\n  insert into th values (:old.id, :old.v, :new.v);\nend;"));
        s.Commit();
    });

} // namespace
