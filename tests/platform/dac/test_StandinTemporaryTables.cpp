// Global temporary tables on the stand-in: the definition is shared, the rows are each session's
// own (never seen by another, even committed), ON COMMIT DELETE ROWS empties them as the transaction
// ends, PRESERVE ROWS keeps them until the session ends, and DDL on a table in use is refused.
// Each case is a script of two sessions of one server, run in order from one thread (a session
// writing after the other takes the writer from it, as the windows' sessions do).

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

struct TStep {
    int Session;          // 1 or 2
    const char* Sql;
    const char* Expected;  // a query's first value as text ("~text": holds it); "ORA-nnnnn" for a failure; "" otherwise
};

// Name becomes the last part of the GoogleTest name, so it must be unique in the table and hold
// nothing but letters, digits and underscores.
struct TScript {
    const char* Name;
    std::vector<TStep> Steps;
};

// These are macros rather than constants so that the literals can stand in the brace lists of
// steps as well as in calls of Run. Both create the same table g and differ in the ON COMMIT
// clause alone, which lets scripts be compared side by side.
#define DELETE_ROWS "create global temporary table g (id number primary key, v varchar2(10)) on commit delete rows"
#define PRESERVE_ROWS "create global temporary table g (id number primary key, v varchar2(10)) on commit preserve rows"

// Watch for DDL inside a script: it commits first. In DeleteRowsEndWithDdl the create of x
// therefore empties g, and the closing drop succeeds although a row was just inserted, because
// that row goes with the drop's own commit. With PRESERVE ROWS the same commit keeps the row, so
// DropWithTheSessionsOwnPreservedRows expects ORA-14452. In the rollback scripts session 2 writes
// before session 1 rolls back: session 1 must still return to its own state (row 1 as 'a', row 2
// gone) while session 2's row stays.
const TScript Scripts[] = {
    {"DeleteRowsEndWithTheCommit",
     {{1, DELETE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {1, "select count(*) from g", "1"},
      {2, "select count(*) from g", "0"}, {1, "commit", ""}, {1, "select count(*) from g", "0"},
      {1, "insert into g values (2, 'b')", ""}, {1, "rollback", ""}, {1, "select count(*) from g", "0"}}},
    {"DeleteRowsEndWithDdl",
     {{1, DELETE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {1, "create table x (a number)", ""},
      {1, "select count(*) from g", "0"}, {1, "insert into g values (1, 'a')", ""}, {1, "drop table g", ""}}},
    {"PreserveRowsOutliveTheCommitAndAreNotShared",
     {{1, PRESERVE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {1, "insert into g values (2, 'b')", ""}, {1, "commit", ""},
      {2, "select count(*) from g", "0"}, {2, "insert into g values (1, 'c')", ""}, {2, "commit", ""},
      {1, "select listagg(v, ',') within group (order by id) from g", "a,b"}, {2, "select v from g", "c"},
      {1, "create global temporary table t (a number)", ""},
      {1, "select temporary || ' ' || duration from user_tables where table_name = 'G'", "Y SYS$SESSION"},
      {2, "select temporary || ' ' || duration from all_tables where table_name = 'T'", "Y SYS$TRANSACTION"},
      {1, "select temporary from user_objects where object_name = 'G'", "Y"}}},
    {"KeysArePerSession",
     {{1, PRESERVE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {1, "insert into g values (1, 'b')", "ORA-00001"},
      {2, "insert into g values (1, 'b')", ""}, {2, "select v from g where id = 1", "b"}}},
    {"RollbackAfterAnotherSessionTookTheWriter",
     {{1, PRESERVE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {1, "commit", ""}, {1, "insert into g values (2, 'b')", ""},
      {1, "update g set v = 'z' where id = 1", ""}, {2, "insert into g values (5, 'e')", ""}, {1, "rollback", ""},
      {1, "select listagg(id || v, ',') within group (order by id) from g", "1a"}, {2, "select count(*) from g", "1"}}},
    {"RollbackToSavepointAfterAnotherSessionTookTheWriter",
     {{1, DELETE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {1, "savepoint s", ""}, {1, "insert into g values (2, 'b')", ""},
      {1, "delete from g where id = 1", ""}, {2, "insert into g values (9, 'i')", ""}, {1, "rollback to s", ""},
      {1, "select listagg(id, ',') within group (order by id) from g", "1"}, {1, "commit", ""}, {1, "select count(*) from g", "0"}}},
    {"TruncateEmptiesTheSessionsRowsOnly",
     {{1, PRESERVE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {1, "commit", ""}, {2, "insert into g values (2, 'b')", ""},
      {2, "commit", ""}, {1, "truncate table g", ""}, {1, "select count(*) from g", "0"}, {2, "select count(*) from g", "1"}}},
    {"DropWhileAnotherSessionHasRows",
     {{1, PRESERVE_ROWS, ""}, {2, "insert into g values (1, 'a')", ""}, {2, "commit", ""}, {1, "drop table g", "ORA-14452"},
      {2, "select count(*) from g", "1"}, {2, "truncate table g", ""}, {1, "drop table g", ""},
      {1, "select count(*) from user_tables where table_name = 'G'", "0"}}},
    {"DropWhileAnotherTransactionHasRows",
     {{1, DELETE_ROWS, ""}, {2, "insert into g values (1, 'a')", ""}, {1, "drop table g", "ORA-14452"}, {2, "commit", ""},
      {1, "drop table g", ""}}},
    {"DropWithTheSessionsOwnPreservedRows",
     {{1, PRESERVE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {1, "commit", ""}, {1, "drop table g", "ORA-14452"},
      {1, "create index gi on g (v)", "ORA-14452"}, {1, "alter table g add (w number)", "ORA-14450"}, {1, "select count(*) from g", "1"}}},
    {"IndexesViewsAndJoinsReadTheSessionsRows",
     {{1, PRESERVE_ROWS, ""}, {1, "create index gv on g (v)", ""}, {1, "create view w as select id, v from g", ""},
      {1, "create table p (id number, n varchar2(5))", ""}, {1, "insert into p values (1, 'one')", ""}, {1, "insert into p values (2, 'two')", ""},
      {1, "commit", ""}, {1, "insert into g values (1, 'a')", ""}, {2, "insert into g values (2, 'b')", ""},
      {1, "select count(*) from w", "1"}, {1, "select n from g join p on p.id = g.id where g.v = 'a'", "one"},
      {2, "select n from w join p on p.id = w.id", "two"}, {2, "select count(*) from g where v = 'a'", "0"},
      {1, "explain plan for select v from g where v = 'a'", ""}, {1, "select count(*) from plan_table where object_name = 'GV'", "1"}}},
    {"RowsLockedForUpdateAreNobodyElses",
     {{1, PRESERVE_ROWS, ""}, {1, "insert into g values (1, 'a')", ""}, {2, "insert into g values (1, 'b')", ""},
      {1, "select v from g where id = 1 for update", "a"}, {2, "select v from g where id = 1 for update nowait", "b"},
      {2, "update g set v = 'c' where id = 1", ""}, {1, "select v from g", "a"}}},
    {"TriggersFireOnTheSessionsRows",
     {{1, PRESERVE_ROWS, ""},
      {1, "create trigger gt before insert on g for each row begin :new.v := upper(:new.v); end;", ""},
      {1, "insert into g values (1, 'a')", ""}, {1, "select v from g", "A"}, {2, "insert into g values (1, 'b')", ""},
      {2, "select v from g", "B"}}},
    {"IdentityColumnsPerSession",
     {{1, "create global temporary table g (id number generated always as identity, v varchar2(5)) on commit preserve rows", ""},
      {1, "insert into g (v) values ('a')", ""}, {1, "select count(*) from g where id is not null", "1"}, {2, "select count(*) from g", "0"}}},
    {"ForeignKeysOnlyBetweenTemporaryTables",
     {{1, "create table p (id number primary key)", ""},
      {1, "create global temporary table g (id number references p) on commit preserve rows", "ORA-14455"},
      {1, "create global temporary table g (id number primary key) on commit preserve rows", ""},
      {1, "create table c (id number references g)", "ORA-14455"},
      {1, "create global temporary table c (id number references g) on commit preserve rows", ""},
      {1, "insert into g values (1)", ""}, {1, "insert into c values (1)", ""}, {1, "insert into c values (2)", "ORA-02291"},
      {2, "insert into c values (1)", "ORA-02291"}}},
    {"CreateAsSelectKeepsNoRowsPastItsCommit",
     {{1, "create table p (id number)", ""}, {1, "insert into p values (1)", ""}, {1, "commit", ""},
      {1, "create global temporary table g on commit delete rows as select id from p", ""}, {1, "select count(*) from g", "0"},
      {1, "insert into g values (3)", ""}, {1, "select count(*) from g", "1"}, {2, "select count(*) from g", "0"},
      {1, "create global temporary table h on commit preserve rows as select id from p", "ORA-03001"},
      {1, "select count(*) from user_tables where table_name = 'H'", "0"}}},
};

// WithParamInterface adds GetParam() to the ordinary fixture, so scripts run on the same base as
// the plain tests further down.
class StandinTemporaryTables : public TStandinFixture, public ::testing::WithParamInterface<TScript> {};

TEST_P(StandinTemporaryTables, RowsAreEachSessionsOwn)
{
    // Session 2 is logged on before the first step, so both sessions exist for the whole script,
    // even where the table is created later by session 1.
    std::unique_ptr<IOraConnection> other = Logon();
    // Plain pointers for lookup; the fixture's Conn and the local owner keep the connections alive
    // until the test body ends.
    IOraConnection* sessions[] = {Conn.get(), other.get()};
    int n = 0;
    for (const TStep& step : GetParam().Steps) {
        ++n;
        // Steps count sessions from 1, the array from 0. Nothing checks the range, so a Session
        // other than 1 or 2 would read outside the array.
        IOraConnection& c = *sessions[step.Session - 1];
        const QString sql = QString::fromUtf8(step.Sql);
        QString answer, message;
        // The statement runs inside a callable so that an Oracle failure comes back as a number,
        // with its text in message, and the script can go on to the next step. Zero stands for
        // success.
        const int code = Code(
            [&] {
                // The choice is made on the lower-case prefix: a query written "SELECT" or
                // starting with "with" would be executed without its value being read. "explain
                // plan for select" rightly takes the other branch. A null first value turns into
                // the empty text.
                if (sql.startsWith(QLatin1String("select"))) answer = Query(c, sql).At(0, 0).toString();
                else Exec(c, sql);
            },
            &message);
        // Pads the code to five digits, so 1 becomes "ORA-00001" and 14452 "ORA-14452". A failure
        // replaces the answer, hence a step that expects "" also proves that its statement
        // succeeded.
        if (code != 0) answer = QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0'));
        const QString expected = QString::fromUtf8(step.Expected);
        // The step number, session and SQL go into the failure text because all steps share the
        // same two check lines.
        const std::string where = "step " + std::to_string(n) + " (session " + std::to_string(step.Session) + "): " + step.Sql + "\n" + message.toStdString();
        // These checks do not stop the script. After one mismatch later steps may fail as a
        // consequence, so read the first reported step first.
        if (expected.startsWith(u'~')) EXPECT_TRUE(answer.contains(expected.mid(1))) << where << "\n" << answer.toStdString();
        else EXPECT_EQ(answer, expected) << where;
    }
}

// The generator uses the script's name instead of an index, so a single case can be picked by
// filter, as in Scripts/StandinTemporaryTables.RowsAreEachSessionsOwn/KeysArePerSession.
INSTANTIATE_TEST_SUITE_P(Scripts, StandinTemporaryTables, ::testing::ValuesIn(Scripts),
                         [](const ::testing::TestParamInfo<TScript>& i) { return std::string(i.param.Name); });

// A fixture without a parameter, for tests that log sessions on and end them in the middle, which
// a script's steps cannot express.
class StandinTemporaryTableSessions : public TStandinFixture {};

// PRESERVE ROWS last until the session ends: then they are gone and the table is free.
TEST_F(StandinTemporaryTableSessions, RowsGoWithTheSession)
{
    Run({PRESERVE_ROWS});
    {
        std::unique_ptr<IOraConnection> other = Logon();
        Exec(*other, QStringLiteral("insert into g values (1, 'a')"));
        // The commit closes the transaction but keeps the row, so the refused drop below is due to
        // preserved rows and not to an open transaction.
        other->Commit();
        EXPECT_EQ(CodeOf(QStringLiteral("drop table g")), 14452);
        // Ending the session is the step that frees the table; the connection object itself goes
        // right after, at the closing brace.
        other->EndSession();
    }
    // This session stays logged on during the last drop, which shows that a session without rows
    // in g does not block it.
    std::unique_ptr<IOraConnection> later = Logon();
    EXPECT_EQ(Query(*later, QStringLiteral("select count(*) from g")).At(0, 0).toString(), QStringLiteral("0"));
    EXPECT_EQ(CodeOf(QStringLiteral("drop table g")), 0);
}

// A logon after others ended meets nothing of theirs: not their temporary rows, plan rows or
// uncommitted changes, and its own calls of stored functions work (the server may hand it an
// ended session's connection).
TEST_F(StandinTemporaryTableSessions, LaterLogonsMeetNothingOfEndedSessions)
{
    Run({PRESERVE_ROWS, "create table p (id number)", "create function f (a number) return number is begin return a + 1; end;"});
    // Each round checks first and writes afterwards, so rounds 1 and 2 look for what the round
    // before left: a committed temporary row, plan rows and an uncommitted row in p.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<IOraConnection> s = Logon();
        EXPECT_EQ(Query(*s, QStringLiteral("select count(*) from g")).At(0, 0).toString(), QStringLiteral("0"));
        EXPECT_EQ(Query(*s, QStringLiteral("select count(*) from plan_table")).At(0, 0).toString(), QStringLiteral("0"));
        // p is an ordinary table whose rows are shared once committed. Zero here means the
        // previous round's insert was undone when its session ended.
        EXPECT_EQ(Query(*s, QStringLiteral("select count(*) from p")).At(0, 0).toString(), QStringLiteral("0"));
        // The argument changes with the round (0 gives 1, 1 gives 2, 2 gives 3), so an answer
        // carried over from an earlier session would not match.
        EXPECT_EQ(Query(*s, QStringLiteral("select f(%1) from dual").arg(round)).At(0, 0).toString(), QString::number(round + 1));
        // The same key is used in each round; a row left in g would also make this insert fail on
        // the primary key.
        Exec(*s, QStringLiteral("insert into g values (1, 'a')"));
        // Commit before the insert into p, never after it: that insert has to be still open when
        // the session ends.
        s->Commit();
        Exec(*s, QStringLiteral("explain plan for select v from g"));
        Exec(*s, QStringLiteral("insert into p values (1)"));
        s->EndSession();
    }
    EXPECT_EQ(CodeOf(QStringLiteral("drop table g")), 0);
}

// DBMS_METADATA writes a global temporary table as one, with how long its rows last.
TEST_F(StandinTemporaryTableSessions, GetDdlWritesGlobalTemporaryAndOnCommit)
{
    // t is created without an ON COMMIT clause, so its DDL must spell out the default, DELETE
    // ROWS.
    Run({PRESERVE_ROWS, "create global temporary table t (a number)"});
    // Names are upper case because unquoted identifiers are stored so. The clause starts with the
    // closing bracket to pin it directly behind the column list.
    const std::pair<const char*, const char*> tables[] = {{"G", ") ON COMMIT PRESERVE ROWS"}, {"T", ") ON COMMIT DELETE ROWS"}};
    for (const auto& [name, clause] : tables) {
        // The position matters: the result is read back as binds[1] after the call.
        TOraBinds binds{In(QStringLiteral("n"), QString::fromLatin1(name)), Out(QStringLiteral("r"), OraType::CLOB)};
        Exec(*Conn, QStringLiteral("begin :r := dbms_metadata.get_ddl('TABLE', :n); end;"), &binds);
        const QString ddl = Plain(binds[1].Value).toString();
        EXPECT_TRUE(ddl.contains(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE \"SCOTT\".\"%1\"").arg(QLatin1String(name)))) << ddl.toStdString();
        EXPECT_TRUE(ddl.contains(QLatin1String(clause))) << ddl.toStdString();
    }
}

} // namespace
