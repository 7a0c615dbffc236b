// ALTER SYSTEM KILL SESSION on the stand-in: the killed session's transaction is taken back and
// its rows freed at once, its next call fails with ORA-00028 and the later ones with ORA-03114; a
// session in a call is broken and marked (ORA-00031 unless IMMEDIATE); the caller's own session,
// a pair nobody has and the other ALTER SYSTEM forms are refused.

#include "test_StandinFixture.h"
#include "support/Waiting.h"

using namespace standintest;

namespace {

class StandinKillSession : public TStandinFixture {
protected:
    static QString Sid(IOraConnection& c) { return Query(c, QStringLiteral("select sys_context('userenv', 'sid') from dual")).At(0, 0).toString(); }
    int Kill(const QString& sid, const QString& serial = QStringLiteral("1"), const QString& tail = QString())
    {
        return CodeOf(QStringLiteral("alter system kill session '%1,%2'%3").arg(sid, serial, tail));
    }
};

TEST_F(StandinKillSession, EndsAnotherSessionAndFreesItsRows)
{
    Server->SetLockWaitLimit(5000);
    Run({"create table t (id number primary key, v number)", "insert into t values (1, 1)", "commit"});
    auto other = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    Exec(*other, QStringLiteral("update scott.t set v = 2 where id = 1"));
    // The caller's own transaction goes on through the kill.
    Exec(*Conn, QStringLiteral("insert into t values (2, 2)"));
    EXPECT_EQ(Kill(Sid(*other)), 0);
    EXPECT_EQ(Exec(*Conn, QStringLiteral("update t set v = 3 where id = 1")), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")).toInt(), 2);
    Exec(*Conn, QStringLiteral("commit"));
    EXPECT_EQ(Value(QStringLiteral("select v from t where id = 1")).toInt(), 3);

    QString message;
    EXPECT_EQ(Code([&] { Query(*other, QStringLiteral("select 1 from dual")); }, &message), 28);
    EXPECT_EQ(message, "ORA-00028: your session has been killed");
    EXPECT_EQ(Code([&] { Query(*other, QStringLiteral("select 1 from dual")); }, &message), 3114);
}

TEST_F(StandinKillSession, RefusesWhatItCannotKill)
{
    auto other = Logon();
    const QString sid = Sid(*other);
    const struct {
        QString Statement;
        int Code;
    } cases[] = {
        {QStringLiteral("alter system kill session '%1,1'").arg(Sid(*Conn)), 27},
        {QStringLiteral("alter system kill session '99999,1'"), 30},
        {QStringLiteral("alter system kill session '%1,2'").arg(sid), 30},
        {QStringLiteral("alter system kill session 'abc'"), 26},
        {QStringLiteral("alter system kill session"), 26},
        {QStringLiteral("alter system kill process '1'"), 2065},
        {QStringLiteral("alter system flush shared_pool"), 3001},
        {QStringLiteral("alter system kill session '%1,1' postransaction").arg(sid), 3001},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeOf(c.Statement), c.Code) << c.Statement.toStdString();
    // Nothing refused touched the other session.
    EXPECT_EQ(Query(*other, QStringLiteral("select 1 from dual")).Rows.size(), 1);
}

TEST_F(StandinKillSession, ASessionInACallIsBrokenAndEndsAtItsNextCall)
{
    for (const bool immediate : {false, true}) {
        auto other = Logon();
        const QString sid = Sid(*other);
        Exec(*other, QStringLiteral("begin dbms_alert.register('never'); end;"));
        // Held inside its wait, so the kill finds it in a call.
        auto latch = Server->BlockNextCallWhileRunning(QStringLiteral("waitany"));
        int code = -1;
        testsupport::TWorker waiter([&] {
            code = Code([&] { Exec(*other, QStringLiteral("declare n varchar2(30); m varchar2(100); s integer; begin dbms_alert.waitany(n, m, s, 600); end;")); });
        });
        ASSERT_TRUE(latch->WaitUntilBlocked());
        EXPECT_EQ(Kill(sid, QStringLiteral("1"), immediate ? QStringLiteral(" immediate") : QString()), immediate ? 0 : 31);
        waiter.Join();
        EXPECT_EQ(code, 1013);
        EXPECT_TRUE(latch->WasBroken());
        EXPECT_EQ(Code([&] { Query(*other, QStringLiteral("select 1 from dual")); }), 28);
    }
}

} // namespace
