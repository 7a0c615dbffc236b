// The stand-in's session statistics (v$statname, v$sesstat, v$mystat) and long operations.

#include <QElapsedTimer>

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinSessionStats : public TStandinFixture {
protected:
    int Sid(IOraConnection& c) { return Query(c, QStringLiteral("select userenv('sid') from dual")).At(0, 0).toInt(); }
    qint64 Stat(int sid, int number)
    {
        // Read from another session, as the program's statistics frame does.
        if (!Other) Other = Logon();
        TOraBinds b{In("sid", sid, OraType::NUMBER), In("n", number, OraType::NUMBER)};
        const TResult r = Query(*Other, QStringLiteral("select value from v$sesstat where sid = :sid and statistic# = :n"), b);
        EXPECT_EQ(r.Rows.size(), 1);
        return r.At(0, 0).toLongLong();
    }
    std::unique_ptr<IOraConnection> Other;
};

TEST_F(StandinSessionStats, NamesCarryStableNumbers)
{
    const TResult r = Query(*Conn, QStringLiteral("select statistic#, name, class from v$statname order by 1"));
    ASSERT_EQ(r.Names(), (QStringList{"STATISTIC#", "NAME", "CLASS"}));
    QStringList names;
    for (const QVariantList& row : r.Rows) names << QStringLiteral("%1 %2").arg(row[0].toInt()).arg(row[1].toString());
    EXPECT_EQ(names, (QStringList{"6 user commits", "7 user rollbacks", "8 user calls", "19 CPU used by this session",
                                  "700 parse count (total)", "704 execute count"}));
}

TEST_F(StandinSessionStats, CallsOfASessionAreCountedForItAlone)
{
    const int sid = Sid(*Conn);
    Run({"create table t (n number)"});
    const qint64 calls = Stat(sid, stat::UserCalls), execs = Stat(sid, stat::ExecuteCount);
    const qint64 parses = Stat(sid, stat::ParseCountTotal), otherCalls = Stat(Sid(*Other), stat::UserCalls);
    Run({"insert into t values (1)", "insert into t values (2)"});
    Conn->Commit();
    Run({"insert into t values (3)", "rollback"});
    // Two inserts, a commit call, an insert and a ROLLBACK statement: five calls, four executes.
    EXPECT_EQ(Stat(sid, stat::UserCalls) - calls, 5);
    EXPECT_EQ(Stat(sid, stat::ExecuteCount) - execs, 4);
    EXPECT_GE(Stat(sid, stat::ParseCountTotal) - parses, 4);
    EXPECT_EQ(Stat(sid, stat::UserCommits), 1);
    EXPECT_EQ(Stat(sid, stat::UserRollbacks), 1);
    // The reading session's own calls are its own (it made two reads of its id and the ones above).
    EXPECT_GT(Stat(Sid(*Other), stat::UserCalls), otherCalls);
    EXPECT_GE(Stat(sid, stat::CpuUsed), 0);
}

TEST_F(StandinSessionStats, AWaitForAnotherTransactionsRowIsNotProcessorTime)
{
    // The thread's processor clock is read sparingly (each read is a system call): a call that
    // waits must still have its wait read off the clock, not counted as time the session ran.
    const int sid = Sid(*Conn);
    Run({"create table t (n number)", "insert into t values (1)"});
    Conn->Commit();
    const auto holder = Logon();
    Exec(*holder, QStringLiteral("update t set n = 2"));
    const qint64 before = Stat(sid, stat::CpuUsed);
    QElapsedTimer call;
    call.start();
    EXPECT_EQ(CodeOf(QStringLiteral("select n from t for update wait 1")), 30006);
    ASSERT_GE(call.elapsed(), 1000);
    // In centiseconds: the wait alone is 100 of them, the call's own work far less.
    EXPECT_LT(Stat(sid, stat::CpuUsed) - before, 50);
}

TEST_F(StandinSessionStats, TestsDefineAndSetStatisticsAndMyStatShowsTheSessionsOwn)
{
    const int sid = Sid(*Conn);
    Server->SessionStats().DefineStatistic(11, QStringLiteral("session logical reads"));
    Server->SessionStats().SetStatistic(sid, 11, 100);
    EXPECT_EQ(Stat(sid, 11), 100);
    EXPECT_EQ(Stat(Sid(*Other), 11), 0);   // every session has every statistic
    const TResult mine = Query(*Conn, QStringLiteral("select sid, value from v$mystat where statistic# = 11"));
    ASSERT_EQ(mine.Rows.size(), 1);
    EXPECT_EQ(mine.At(0, 0).toInt(), sid);
    EXPECT_EQ(mine.At(0, 1).toLongLong(), 100);
    // A number the server does not know has no row.
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select value from v$sesstat where statistic# = 12")).Rows.isEmpty());
}

TEST_F(StandinSessionStats, LongOpsHoldWhatATestAdds)
{
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select * from v$session_longops")).Rows.isEmpty());
    TStandinLongOp op;
    op.Sid = Sid(*Conn);
    op.OpName = QStringLiteral("Table Scan");
    op.SoFar = 30;
    op.TotalWork = 120;
    op.Units = QStringLiteral("Blocks");
    op.TimeRemaining = 9;
    Server->SessionStats().AddLongOp(op);
    TOraBinds b{In("s", op.Sid, OraType::NUMBER)};
    const TResult r = Query(*Conn,
                            QStringLiteral("select * from v$session_longops where sid = :s and time_remaining > 0"
                                           " and serial# in (select serial# from v$session where sid = :s)"
                                           " order by time_remaining desc"),
                            b);
    ASSERT_EQ(r.Rows.size(), 1);
    const QStringList names = r.Names();
    for (const char* c : {"OPNAME", "TARGET", "TARGET_DESC", "SOFAR", "TOTALWORK", "UNITS", "START_TIME", "LAST_UPDATE_TIME",
                          "TIMESTAMP", "TIME_REMAINING", "ELAPSED_SECONDS", "CONTEXT", "MESSAGE", "SQL_ID", "SQL_EXEC_START",
                          "SQL_PLAN_OPERATION", "SQL_PLAN_OPTIONS", "QCSID", "CON_ID"})
        EXPECT_TRUE(names.contains(QLatin1String(c))) << c;
    EXPECT_EQ(r.At(0, names.indexOf("OPNAME")).toString(), QStringLiteral("Table Scan"));
    EXPECT_EQ(r.At(0, names.indexOf("SOFAR")).toInt(), 30);
    EXPECT_TRUE(r.At(0, names.indexOf("TARGET")).isNull());
}

TEST_F(StandinSessionStats, SqlTuneIsRefusedNamingIt)
{
    QString message;
    TOraBinds b{In("s", 1, OraType::NUMBER), Out("o", OraType::CLOB), In("t", QStringLiteral("TEXT"))};
    const int code = Code([&] {
        Exec(*Conn, QStringLiteral("begin :o := dbms_sqltune.report_sql_monitor(session_id => :s, type => :t); end;"), &b);
    }, &message);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(message.contains(QLatin1String("DBMS_SQLTUNE"), Qt::CaseInsensitive)) << message.toStdString();
}

} // namespace
