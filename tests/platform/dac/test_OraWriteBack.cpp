// Writing edited rows back and keeping the user's work: which result columns are written, what
// a failed post leaves behind, row locks, one conversion for fetched and re-read rows, and
// queries that outlive their connection.

#include <gtest/gtest.h>

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSelectShape.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "OraStandinSessionFixture.h"

using namespace dac;
using namespace dac::standin;

namespace {

// ---- which result columns are plain columns of the updated table

struct TShapeCase {
    const char* sql;
    const char* table;
    QStringList results;      // result column names as described
    QStringList expected;     // table column per result; "" for read-only
};

class SelectShapeTest : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(SelectShapeTest, OnlyPlainColumnsOfTheUpdatedTableAreWritten)
{
    const TShapeCase& c = GetParam();
    TSelectShape shape;
    ASSERT_TRUE(ParseSelectShape(QString::fromUtf8(c.sql), shape)) << c.sql;
    std::vector<QString> names(c.results.begin(), c.results.end());
    const std::vector<QString> got = WriteColumnsOfSelect(shape, QString::fromUtf8(c.table), names, [] {
        return QStringList{"ID", "NAME", "NOTE", "SALARY", "CREATED"};
    });
    EXPECT_EQ(QStringList(got.begin(), got.end()), c.expected) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectShapeTest,
    ::testing::Values(
        TShapeCase{"select t.rowid, t.* from emp t", "emp", {"ROWID", "ID", "NAME", "NOTE", "SALARY", "CREATED"},
                   {"", "ID", "NAME", "NOTE", "SALARY", "CREATED"}},
        TShapeCase{"select * from emp", "emp", {"ID", "NAME", "NOTE", "SALARY", "CREATED"},
                   {"ID", "NAME", "NOTE", "SALARY", "CREATED"}},
        TShapeCase{"select id, to_char(created, 'yyyy') created, salary * 2 salary from emp", "emp",
                   {"ID", "CREATED", "SALARY"}, {"ID", "", ""}},
        TShapeCase{"select e.rowid, e.id, d.name from emp e join dept d on d.id = e.id", "emp",
                   {"ROWID", "ID", "NAME"}, {"", "ID", ""}},
        TShapeCase{"select e.rowid, id, dname name from emp e, dept d where d.id = e.id", "emp",
                   {"ROWID", "ID", "NAME"}, {"", "ID", ""}},
        TShapeCase{"select note as name, name note from scott.emp", "emp", {"NAME", "NOTE"}, {"NOTE", "NAME"}},
        TShapeCase{"select sysdate, rownum, 1 id, 'x' name, user from emp", "emp",
                   {"SYSDATE", "ROWNUM", "ID", "NAME", "USER"}, {"", "", "", "", ""}},
        TShapeCase{"select d.*, e.id from dept d, emp e", "emp", {"ID", "NAME", "ID"}, {"", "", "ID"}},
        TShapeCase{"select name, name from emp", "emp", {"NAME", "NAME"}, {"NAME", ""}},
        TShapeCase{"select id, name from (select * from emp)", "emp", {"ID", "NAME"}, {"", ""}},
        TShapeCase{"select distinct e.name from emp e", "emp", {"NAME"}, {"NAME"}}));

// ---- against the stand-in

class WriteBackTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        server->SetLockTimeout(100);
        session.ExecSQL(QStringLiteral("create table emp (id number(9) primary key, name varchar2(30), "
                                       "note varchar2(100) default 'new', code char(5), body clob)"));
        session.ExecSQL(QStringLiteral("create table dept (id number(9), name varchar2(30))"));
        for (int i = 1; i <= 10; ++i) {
            session.ExecSQL(QStringLiteral("insert into emp (id, name, code, body) values (%1, 'N%1', 'ab   ', 'text %1')").arg(i));
            session.ExecSQL(QStringLiteral("insert into dept values (%1, 'D%1')").arg(i));
        }
    }
};

TEST_F(WriteBackTest, AColumnOfAnotherTableIsReadOnlyAndNotOverwrittenByTheReRead)
{
    auto query = Query(QStringLiteral("select e.rowid, e.id, e.note, d.name from emp e, dept d where d.id = e.id order by e.id"));
    TOraQuery& q = *query;
    EXPECT_FALSE(q.FieldByName(QStringLiteral("NAME"))->CanModify());
    EXPECT_TRUE(q.FieldByName(QStringLiteral("NOTE"))->CanModify());
    q.Edit();
    q.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("changed"));
    q.Post();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("D1"));
    EXPECT_EQ(Scalar(QStringLiteral("select name from emp where id = 1")), QStringLiteral("N1"));
    EXPECT_EQ(Scalar(QStringLiteral("select note from emp where id = 1")), QStringLiteral("changed"));
}

struct TFailedPostCase {
    const char* what;
    bool insert;
};

class FailedPostTest : public WriteBackTest, public ::testing::WithParamInterface<TFailedPostCase> {};

TEST_P(FailedPostTest, AFailedReReadTakesTheWriteBack)
{
    auto query = Query(QStringLiteral("select t.rowid, t.id, t.name from emp t order by id"));
    TOraQuery& q = *query;
    const int handler = server->OnMatch(QStringLiteral("^select \"ID\", \"NAME\" from emp where rowid"),
                                        TStandinAnswer::Error(8177, QStringLiteral("can't serialize access for this transaction")));
    if (GetParam().insert) {
        q.Append();
        q.FieldByName(QStringLiteral("ID"))->SetAsInteger(50);
    } else {
        q.Edit();
    }
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("posted"));
    EXPECT_THROW(q.Post(), rtl::EOraError);
    EXPECT_EQ(q.State(), GetParam().insert ? db::dsInsert : db::dsEdit);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from emp where name = 'posted'")), QStringLiteral("0"));

    server->RemoveHandler(handler);
    q.Post();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from emp where name = 'posted'")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedPostTest,
                         ::testing::Values(TFailedPostCase{"edit", false}, TFailedPostCase{"insert", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(WriteBackTest, OnlyFieldsTheUserSetAreWritten)
{
    auto query = Query(QStringLiteral("select t.rowid, t.id, t.name, t.body from emp t order by id"));
    TOraQuery& q = *query;
    q.Edit();
    EXPECT_EQ(q.FieldByName(QStringLiteral("BODY"))->AsString(), QStringLiteral("text 1"));   // read into the buffer
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("renamed"));
    q.Post();
    const QStringList updates = Sent(QStringLiteral("update emp set"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.first(), QStringLiteral("update emp set \"NAME\" = :P1 where rowid = :OLD_ROWID"));
}

struct TLockCase {
    const char* what;
    TLockMode mode;
    bool editFails;
    bool postFails;
};

class LockModeTest : public WriteBackTest, public ::testing::WithParamInterface<TLockCase> {};

TEST_P(LockModeTest, TheRowIsLockedWhenTheModePromises)
{
    TOraSession other;
    Connect(other);
    other.SetAutoCommit(false);
    other.ExecSQL(QStringLiteral("update emp set note = 'held' where id = 1"));
    auto query = Query(QStringLiteral("select t.rowid, t.id, t.name from emp t where id = 1"), false);
    TOraQuery& q = *query;
    q.SetLockMode(GetParam().mode);
    q.Open();
    auto code = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const rtl::EOraError& e) {
            return e.Code();
        }
        return 0;
    };
    EXPECT_EQ(code([&] { q.Edit(); }), GetParam().editFails ? 54 : 0);
    if (GetParam().editFails) {
        EXPECT_EQ(q.State(), db::dsBrowse);
        return;
    }
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(code([&] { q.Post(); }), GetParam().postFails ? 54 : 0);
    other.Rollback();
}

INSTANTIATE_TEST_SUITE_P(Cases, LockModeTest,
                         ::testing::Values(TLockCase{"immediate", lmLockImmediate, true, false},
                                           TLockCase{"delayed", lmLockDelayed, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(WriteBackTest, ReReadRowsAreConvertedAsFetchedRowsAre)
{
    auto query = Query(QStringLiteral("select t.rowid, t.id, t.code, t.note from emp t where id = 1"), false);
    TOraQuery& q = *query;
    q.Options().FieldsAsString = true;
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("ab"));
    q.Edit();
    q.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("x"));
    q.Post();
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("ab"));
}

TEST_F(WriteBackTest, AQueryOfAnEarlierConnectionNeverDropsTheNewOne)
{
    session.SetLocalFailover(true);
    int lost = 0;
    session.OnConnectionLost = [&](TOraSession*, QObject*, TConnLostCause, TRetryMode& mode) {
        ++lost;
        mode = rmReconnect;
    };
    auto query = Query(QStringLiteral("select id, name from emp order by id"), false);
    TOraQuery& q = *query;
    q.SetFetchRows(2);
    q.Open();
    ASSERT_FALSE(q.IsFetchedAll());
    server->LoseConnectionOnNextCall();
    EXPECT_THROW(session.ExecSQL(QStringLiteral("update emp set name = 'lost' where id = 2")), rtl::EOraError);
    ASSERT_TRUE(session.Connected());
    ASSERT_EQ(lost, 1);
    session.ExecSQL(QStringLiteral("update emp set name = 'new work' where id = 1"));

    try {
        q.Last();
        ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("run it again"))) << e.what();
    }
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("select name from emp where id = 1")), QStringLiteral("new work"));
    EXPECT_EQ(q.RecordCount(), 2);   // the rows read so far stay
}

} // namespace
