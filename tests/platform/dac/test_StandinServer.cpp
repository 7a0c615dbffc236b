// What tests script on the stand-in server: logons, handlers, faults and the
// log; and what sessions share: transactions, DBMS_OUTPUT, LOBs.

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <thread>

#include "test_StandinFixture.h"
#include "support/Waiting.h"

using namespace standintest;

namespace {

class StandinServer : public TStandinFixture {};

TEST_F(StandinServer, LogonsFollowAccountsAndScriptedFailures)
{
    Server->AddAccount(QStringLiteral("guard"), QStringLiteral("Secret1"));
    Server->SetLogonError(QStringLiteral("locked"), 28000);
    Server->SetLogonError(QStringLiteral("old"), 28001);
    struct Case { const char* user; const char* password; int code; };
    const Case cases[] = {
        {"anyone", "anything", 0},
        {"guard", "Secret1", 0},
        {"guard", "secret1", 1017},
        {"anyone", "", 1005},
        {"", "x", 1017},
        {"locked", "x", 28000},
        {"old", "x", 28001},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(Code([&] { Logon(QString::fromLatin1(c.user), QString::fromLatin1(c.password)); }, &message), c.code) << c.user;
        if (c.code == 1017) {
            EXPECT_EQ(message, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
        }
    }
    // An expired password is changed at logon, and the new one holds.
    auto conn = Attach();
    TOraLogon old;
    old.UserName = QStringLiteral("old");
    old.Password = QStringLiteral("x");
    conn->ChangePassword(old, QStringLiteral("y"));
    EXPECT_TRUE(conn->SessionBegun());
    EXPECT_EQ(Code([&] { Logon(QStringLiteral("old"), QStringLiteral("x")); }), 1017);
    EXPECT_EQ(Code([&] { Logon(QStringLiteral("old"), QStringLiteral("y")); }), 0);
    // Only defined accounts, when the test says so.
    Server->SetAllowAnyLogon(false);
    EXPECT_EQ(Code([&] { Logon(QStringLiteral("anyone"), QStringLiteral("x")); }), 1017);
    // A proxy logon runs as the client user.
    auto proxy = Attach();
    TOraLogon p;
    p.UserName = QStringLiteral("guard");
    p.Password = QStringLiteral("Secret1");
    p.ProxyClient = QStringLiteral("scott");
    proxy->BeginSession(p);
    EXPECT_EQ(Query(*proxy, QStringLiteral("select user from dual")).At(0, 0), QVariant(QStringLiteral("SCOTT")));
}

TEST_F(StandinServer, UnknownAndDestroyedServersCannotBeReached)
{
    EXPECT_EQ(Code([&] { OraDriverFor(QStringLiteral("standin:nope"))->Attach(QStringLiteral("standin:nope")); }), 12154);
    auto stmt = Conn->Prepare(QStringLiteral("select 1 from dual"));
    TStandinServer::Destroy(Name);
    EXPECT_EQ(Code([&] { Attach(); }), 12154);
    // The session that was on it goes on until it ends; a statement outliving it says so.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select 1 from dual")).Rows.size(), 1);
    Conn->EndSession();
    TOraBinds none;
    EXPECT_EQ(Code([&] { stmt->Execute(none); }), 3114);
}

TEST_F(StandinServer, HandlersAnswerBeforeSqlite)
{
    const int q = Server->On(QStringLiteral("select name, total from report"),
                             TStandinAnswer::Query({{"NAME", "VARCHAR2(30)"}, {"TOTAL", "NUMBER(10,2)"}, {"AT", "DATE"}},
                                                   {{"a", 1.5, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}, {"b", QVariant(), QVariant()}}));
    const TResult r = Query(*Conn, QStringLiteral("  select name, total from report  "));
    EXPECT_EQ(r.Names(), QStringList({"NAME", "TOTAL", "AT"}));
    EXPECT_EQ(r.Columns[1].TypeCode, OraType::NUMBER);
    EXPECT_EQ(r.Columns[1].Scale, 2);
    EXPECT_EQ(r.Rows[0], (QVariantList{"a", "1.5", QVariant::fromValue(db::TCalendarValue::FromDate(QDate(2024, 1, 2), 3, 4, 5))}));
    EXPECT_EQ(r.Rows[1], (QVariantList{"b", QVariant(), QVariant()}));
    EXPECT_EQ(Server->HandlerHits(q), 1);

    // A pattern answers PL/SQL with output binds; it sees the input binds.
    Server->OnMatch(QStringLiteral("(?i)^begin\\s+:RESULT\\s*:=\\s*scott\\.calc\\("), [](const TStandinCall& call) {
        return TStandinAnswer::Done(0, {{"RESULT", call.Bind(QStringLiteral("n")).toInt() * 2}, {"msg", QStringLiteral("ok")}});
    });
    TOraBinds b = {Out("RESULT", OraType::NUMBER), In("N", 21, OraType::NUMBER), Out("MSG")};
    Exec(*Conn, QStringLiteral("begin :RESULT := scott.calc(n => :N, m => :MSG); end;"), &b);
    EXPECT_EQ(b[0].Value, QVariant(QStringLiteral("42")));
    EXPECT_EQ(b[2].Value, QVariant(QStringLiteral("ok")));

    // Errors, row counts and precedence: the one registered last wins, also over SQLite.
    Server->On(QStringLiteral("select * from dual"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select * from dual")); }), 942);
    Server->On(QStringLiteral("select * from dual"), TStandinAnswer::Query({{"DUMMY", "VARCHAR2(1)"}}, {{"Y"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select * from dual")).At(0, 0), QVariant(QStringLiteral("Y")));
    Server->OnMatch(QStringLiteral("^update big"), TStandinAnswer::Done(17));
    EXPECT_EQ(Exec(*Conn, QStringLiteral("update big set x = 1")), 17);
    Server->ClearHandlers();
    EXPECT_EQ(Query(*Conn, QStringLiteral("select * from dual")).At(0, 0), QVariant(QStringLiteral("X")));
}

TEST_F(StandinServer, HandlersGiveRefCursorsAndOutput)
{
    auto cursor = std::make_shared<TStandinAnswer>(TStandinAnswer::Query({{"ID", "NUMBER"}}, {{1}, {2}, {3}}));
    TStandinAnswer a = TStandinAnswer::Done();
    a.OutCursors[QStringLiteral("C")] = cursor;
    a.Output = QStringList({"printed by the block"});
    Server->On(QStringLiteral("begin open :c for select id from t; end;"), a);
    Exec(*Conn, QStringLiteral("begin dbms_output.enable; end;"));
    TOraBinds b = {Out("c", OraType::CURSOR)};
    Exec(*Conn, QStringLiteral("begin open :c for select id from t; end;"), &b);
    auto ref = b[0].Value.value<TOraCursorRef>();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->Columns().size(), 1u);
    std::vector<TOraRow> rows;
    EXPECT_EQ(ref->Fetch(2, rows), 2);
    EXPECT_EQ(ref->Fetch(2, rows), 1);
    EXPECT_TRUE(ref->Eof());
    EXPECT_EQ(rows[2][0], QVariant(QStringLiteral("3")));
    TOraBinds line = {Out("l"), Out("s", OraType::NUMBER)};
    Exec(*Conn, QStringLiteral("begin dbms_output.get_line(:l, :s); end;"), &line);
    EXPECT_EQ(line[0].Value, QVariant(QStringLiteral("printed by the block")));
}

TEST_F(StandinServer, DbmsOutputPerSession)
{
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("x"));
    Exec(*Conn, QStringLiteral("begin dbms_output.put_line('not enabled'); end;"));
    Exec(*Conn, QStringLiteral("begin dbms_output.enable(1000000); end;"));
    Exec(*Conn, QStringLiteral("begin dbms_output.put_line('one'); dbms_output.put('t'); dbms_output.put('w' || 'o'); dbms_output.new_line; "
                               "sys.dbms_output.put_line(:v); end;"), {In("v", 3, OraType::NUMBER)});
    Exec(*Conn, QStringLiteral("call dbms_output.put_line(null)"));
    Exec(*other, QStringLiteral("begin dbms_output.enable(null); dbms_output.put_line('other'); end;"));

    QStringList lines;
    for (;;) {
        TOraBinds b = {Out("line"), Out("status", OraType::NUMBER)};
        Exec(*Conn, QStringLiteral("begin dbms_output.get_line(:line, :status); end;"), &b);
        if (b[1].Value.toString() != QLatin1String("0")) {
            EXPECT_TRUE(b[0].IsNull);
            break;
        }
        lines << b[0].Value.toString();
    }
    EXPECT_EQ(lines, QStringList({"one", "two", "3", ""}));

    TOraBinds many = {Out("lines"), In("n", 10, OraType::NUMBER)};
    many[1].Direction = TOraBindDirection::InputOutput;
    Exec(*other, QStringLiteral("begin dbms_output.get_lines(:lines, :n); end;"), &many);
    EXPECT_EQ(many[0].Value.toList(), (QVariantList{"other"}));
    EXPECT_EQ(many[1].Value, QVariant(QStringLiteral("1")));

    // Disable drops what is buffered; a small buffer overflows with Oracle's error.
    Exec(*Conn, QStringLiteral("begin dbms_output.put_line('gone'); dbms_output.disable; end;"));
    TOraBinds b = {Out("line"), Out("status", OraType::NUMBER)};
    Exec(*Conn, QStringLiteral("begin dbms_output.get_line(:line, :status); end;"), &b);
    EXPECT_EQ(b[1].Value, QVariant(QStringLiteral("1")));
    Exec(*Conn, QStringLiteral("begin dbms_output.enable(2000); end;"));
    QString message;
    EXPECT_EQ(Code([&] {
        for (int i = 0; i < 100; ++i) Exec(*Conn, QStringLiteral("begin dbms_output.put_line(rpad('x', 100, 'x')); end;"));
    }, &message), 20000);
    EXPECT_TRUE(message.contains(QLatin1String("ORU-10027")));
}

TEST_F(StandinServer, TwoSessionsEachWithItsOwnTransaction)
{
    Exec(*Conn, QStringLiteral("create table acc (id number primary key, amount number)"));
    Exec(*Conn, QStringLiteral("insert into acc values (1, 100)"));
    Conn->Commit();
    auto other = Logon();
    Server->SetLockTimeout(50);

    auto txId = [](IOraConnection& c) {
        TOraBinds b = {Out("x")};
        Exec(c, QStringLiteral("begin :x := dbms_transaction.local_transaction_id; end;"), &b);
        return b[0].IsNull ? QString() : b[0].Value.toString();
    };
    EXPECT_TRUE(txId(*Conn).isEmpty());
    Exec(*Conn, QStringLiteral("update acc set amount = 50 where id = 1"));
    const QString tx = txId(*Conn);
    EXPECT_FALSE(tx.isEmpty());
    EXPECT_EQ(Query(*Conn, QStringLiteral("select dbms_transaction.local_transaction_id from dual")).At(0, 0).toString(), tx);
    EXPECT_TRUE(Conn->InTransaction());

    // The other session reads the committed row, and writes other rows while the first one holds its changes.
    EXPECT_EQ(Query(*other, QStringLiteral("select amount from acc")).At(0, 0), QVariant(QStringLiteral("100")));
    Exec(*other, QStringLiteral("insert into acc values (2, 1)"));
    EXPECT_TRUE(other->InTransaction());
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from acc")).At(0, 0), QVariant(QStringLiteral("1")));
    Conn->Commit();
    EXPECT_TRUE(txId(*Conn).isEmpty());
    EXPECT_EQ(Query(*other, QStringLiteral("select amount from acc where id = 1")).At(0, 0), QVariant(QStringLiteral("50")));
    other->Rollback();
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from acc")).At(0, 0), QVariant(QStringLiteral("1")));

    // An open cursor keeps its rows across the session's own rollback.
    Exec(*Conn, QStringLiteral("insert into acc values (3, 3)"));
    Exec(*Conn, QStringLiteral("insert into acc values (4, 4)"));
    auto st = Conn->Prepare(QStringLiteral("select id from acc order by id"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    st->Fetch(1, rows);
    Conn->Rollback();
    while (!st->Eof()) st->Fetch(10, rows);
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(StandinServer, FaultsPingLostConnectionAndBlockedCalls)
{
    Conn->Ping();
    Server->SetPingFails(3113);
    EXPECT_EQ(Code([&] { Conn->Ping(); }), 3113);
    Server->SetPingFails(0);
    Conn->Ping();

    Exec(*Conn, QStringLiteral("create table t (x number)"));
    Exec(*Conn, QStringLiteral("insert into t values (1)"));
    Server->LoseConnectionOnNextCall(3135);
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select * from t")); }), 3135);
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select * from t")); }), 3114);
    EXPECT_EQ(Code([&] { Conn->Ping(); }), 3114);
    Conn = Logon();
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select * from t")).Rows.isEmpty());   // the lost transaction was rolled back

    // A held call ends with ORA-01013 when the session is broken.
    auto latch = Server->BlockNextCall(QStringLiteral("^select count"));
    int code = -1;
    testsupport::TWorker worker([&] { code = Code([&] { Query(*Conn, QStringLiteral("select count(*) from t")); }); });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    Exec(*Logon(), QStringLiteral("select 1 from dual"));   // other sessions are not held
    Conn->Break();
    worker.Join();
    EXPECT_EQ(code, 1013);
    EXPECT_TRUE(latch->WasBroken());
    // Released, the call goes on.
    latch = Server->BlockNextCall();
    QVariant value;
    testsupport::TWorker worker2([&] { value = Query(*Conn, QStringLiteral("select 5 from dual")).At(0, 0); });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    latch->Release();
    worker2.Join();
    EXPECT_EQ(value, QVariant(QStringLiteral("5")));

    // A statement SQLite is busy with is interrupted by a break as well.
    code = -1;
    std::atomic<int> code3{-1};
    testsupport::TWorker worker3([&] {
        code3 = Code([&] { Query(*Conn, QStringLiteral("with c (x) as (select 1 from dual union all select x + 1 from c) select count(*) from c")); });
    });
    // The statement may not have reached SQLite yet: break until it ends.
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        Conn->Break();
        QThread::msleep(5);   // pace the breaks; the end of the call is what is waited for
        return code3 != -1;
    }));
    worker3.Join();
    code = code3;
    EXPECT_EQ(code, 1013);
    // A break that came after the call ended stays pending until the connection is reset.
    Conn->Reset();
    EXPECT_EQ(Query(*Conn, QStringLiteral("select 1 from dual")).Rows.size(), 1);
}

TEST_F(StandinServer, TheLogHoldsEveryCall)
{
    Server->ClearLog();
    Exec(*Conn, QStringLiteral("create table t (x number)"));
    Exec(*Conn, QStringLiteral("insert into t values (:x)"), {In("x", 7, OraType::NUMBER)});
    Code([&] { Exec(*Conn, QStringLiteral("insert into nowhere values (1)")); });
    Conn->Commit();
    const QList<TStandinLogEntry> log = Server->Log();
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log[1].Kind, QStringLiteral("execute"));
    EXPECT_EQ(log[1].Text, QStringLiteral("insert into t values (:x)"));
    EXPECT_EQ(log[1].Binds.value(QStringLiteral("X")), QVariant(7));
    EXPECT_EQ(log[1].Outcome, QStringLiteral("OK"));
    EXPECT_EQ(log[1].Rows, 1);
    EXPECT_EQ(log[1].User, QStringLiteral("SCOTT"));
    EXPECT_EQ(log[2].Outcome, QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(log[3].Kind, QStringLiteral("commit"));
    EXPECT_EQ(Server->Statements(), QStringList({"create table t (x number)", "insert into t values (:x)", "insert into nowhere values (1)"}));
}

TEST_F(StandinServer, LobsAreReadOnlyUnlessTemporary)
{
    Exec(*Conn, QStringLiteral("create table doc (id number, body clob, data blob)"));
    auto lob = Conn->CreateTemporaryLob(TOraLobKind::Clob);
    lob->WriteText(0, QStringLiteral("Hello"));
    lob->WriteText(5, QStringLiteral(", world"));
    Exec(*Conn, QStringLiteral("insert into doc (id, body, data) values (1, :b, :d)"),
         {In("b", QVariant::fromValue(lob), OraType::CLOB), In("d", QByteArray("\0\1\2", 3), OraType::BLOB)});
    auto st = Conn->Prepare(QStringLiteral("select body, data from doc"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    st->Fetch(1, rows);
    auto body = rows[0][0].value<TOraLobRef>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->Length(), 12);
    EXPECT_EQ(body->ReadText(7, 5), QStringLiteral("world"));
    EXPECT_EQ(rows[0][1].value<TOraLobRef>()->ReadBytes(0, 10), QByteArray("\0\1\2", 3));
    EXPECT_EQ(Code([&] { body->WriteText(0, QStringLiteral("x")); }), 22920);
    Conn->EndSession();
    EXPECT_EQ(Code([&] { body->Length(); }), 3114);
}

// Dropping the last reference to a statement with an open cursor or to a temporary LOB while
// another thread's fetch holds the session (held inside SQLite) returns at once; the cursor is
// closed and the LOB freed as that fetch ends.
TEST_F(StandinServer, DroppingAStatementOrLobDuringAnotherThreadsFetchDoesNotWaitForIt)
{
    const QString counting = QStringLiteral(
        "with r (n) as (select 1 from dual union all select n + 1 from r where n < 100000) select n from r");
    TOraBinds none;
    auto fetching = Conn->Prepare(counting);
    fetching->Execute(none);
    auto dropped = Conn->Prepare(counting);
    dropped->Execute(none);
    auto lob = Conn->CreateTemporaryLob(TOraLobKind::Clob);
    lob->WriteText(0, QStringLiteral("text"));
    const int freedBefore = Server->FreedOnDrop();

    auto latch = Server->BlockNextCallWhileRunning(QStringLiteral("^with r"));
    std::atomic<int> fetched{-1};
    std::atomic<int> code{-1};
    testsupport::TWorker worker([&] {
        code = Code([&] {
            std::vector<TOraRow> rows;
            fetched = fetching->Fetch(5000, rows);
        });
    });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    dropped.reset();
    lob.reset();
    EXPECT_TRUE(latch->IsBlocked());
    EXPECT_EQ(Server->FreedOnDrop(), freedBefore);

    latch->Release();
    worker.Join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fetched, 5000);
    EXPECT_EQ(Server->FreedOnDrop(), freedBefore + 2);
    // Freed once: the session's own drop frees now, and ending the session frees nothing again.
    fetching.reset();
    EXPECT_EQ(Server->FreedOnDrop(), freedBefore + 3);
    Conn->EndSession();
    EXPECT_EQ(Server->FreedOnDrop(), freedBefore + 3);
}

// Temporary tables, materialized view logs and partitioned tables, which most databases never
// hold, are known from the file as it opens: before any DDL names them, each session's temporary
// rows are its own, a log's table is refused as such and a partitioned table made again keeps
// its partitions.
class StandinReopenedFile : public TStandinFixture {};

TEST_F(StandinReopenedFile, RareObjectsAreKnownAsItOpens)
{
    QTemporaryDir dir;
    TStandinServer::SetDefaultDatabaseFile(QDir(dir.path()).filePath(QStringLiteral("standin.db")));
    struct TRestore {
        ~TRestore()
        {
            TStandinServer::CloseFileServer();
            TStandinServer::SetDefaultDatabaseFile(QString());
        }
    } restore;
    RegisterStandinDriver();
    auto logon = [] {
        auto c = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
        TOraLogon l;
        l.UserName = QStringLiteral("scott");
        l.Password = QStringLiteral("tiger");
        c->BeginSession(l);
        return c;
    };
    {
        auto c = logon();
        for (const char* sql : {"create global temporary table g (id number, v varchar2(10)) on commit preserve rows",
                                "create table m (id number primary key)", "create materialized view log on m",
                                "create table pt (id number) partition by range (id) (partition p1 values less than (10))"})
            Exec(*c, QString::fromLatin1(sql));
        c->EndSession();
    }
    TStandinServer::CloseFileServer();
    auto first = logon();
    auto second = logon();
    Exec(*first, QStringLiteral("insert into g values (1, 'a')"));
    first->Commit();
    EXPECT_EQ(Query(*second, QStringLiteral("select count(*) from g")).At(0, 0).toString(), QStringLiteral("0"));
    const struct {
        const char* Sql;
        int Code;
    } refused[] = {{"select * from mlog$_m", 3001}, {"drop table mlog$_m", 32417},
                   // the table made again from the dictionary keeps its partitions' bounds
                   {"alter table pt add constraint pt_c check (id > 0)", 0}, {"insert into pt values (20)", 14400}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Sql);
        EXPECT_EQ(Code([&] { Exec(*second, QString::fromLatin1(r.Sql)); }), r.Code);
    }
    first->EndSession();
    second->EndSession();
}

} // namespace
