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
        TShapeCase{"select distinct e.name from emp e", "emp", {"NAME"}, {"NAME"}},
        TShapeCase{"select id, name from emp union all select id, name from emp", "emp", {"ID", "NAME"}, {"", ""}},
        TShapeCase{"select id from emp minus select id from emp where id > 1", "emp", {"ID"}, {""}}));

struct TRowIdCase {
    const char* sql;
    QStringList results;
    int expected;   // the result column that is the ROWID of EMP, or -1
};

class SelectRowIdTest : public ::testing::TestWithParam<TRowIdCase> {};

TEST_P(SelectRowIdTest, OnlyTheUpdatedTablesRowIdNamesItsRows)
{
    const TRowIdCase& c = GetParam();
    TSelectShape shape;
    ASSERT_TRUE(ParseSelectShape(QString::fromUtf8(c.sql), shape)) << c.sql;
    std::vector<QString> names(c.results.begin(), c.results.end());
    int rowId = -2;
    WriteColumnsOfSelect(shape, QStringLiteral("emp"), names, [] { return QStringList{"ID", "NAME"}; }, &rowId);
    EXPECT_EQ(rowId, c.expected) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectRowIdTest,
    ::testing::Values(TRowIdCase{"select t.rowid, t.* from emp t", {"ROWID", "ID", "NAME"}, 0},
                      TRowIdCase{"select name, rowid r from emp", {"NAME", "R"}, 1},
                      TRowIdCase{"select d.rowid, e.name from emp e, dept d", {"ROWID", "NAME"}, -1},
                      TRowIdCase{"select e.name, e.rowid from emp e, dept d", {"NAME", "ROWID"}, 1},
                      TRowIdCase{"select rowid, name from emp e, dept d", {"ROWID", "NAME"}, -1},
                      TRowIdCase{"select rowid from emp union select rowid from emp", {"ROWID"}, -1}));

// ---- which rows name exactly one row of their table

struct TIdentityCase {
    const char* sql;
    TOraRowIdentity::TBy by;
    const char* keyFields;
    const char* reason;   // a part of the reason when the rows cannot be edited
};

class RowIdentityTest : public standintest::TOraStandinSessionTest,
                        public ::testing::WithParamInterface<TIdentityCase> {
protected:
    void CreateSchema() override
    {
        // A NUMBER key without precision, a table without key, a unique key of a DATE and a text.
        session.ExecSQL(QStringLiteral("create table emp (id number primary key, name varchar2(30))"));
        session.ExecSQL(QStringLiteral("create table dept (id number(9), name varchar2(30))"));
        session.ExecSQL(QStringLiteral("create table shift (day date not null, code varchar2(5) not null, "
                                       "note varchar2(20), constraint shift_uk unique (day, code))"));
        session.ExecSQL(QStringLiteral("insert into emp values (1, 'N1')"));
        session.ExecSQL(QStringLiteral("insert into dept values (1, 'D1')"));
        session.ExecSQL(QStringLiteral("insert into shift values (date '2024-01-02', 'A', 'n')"));
    }
};

TEST_P(RowIdentityTest, RowsAreNamedByTheTablesRowIdOrAllColumnsOfAKey)
{
    const TIdentityCase& c = GetParam();
    auto query = Query(QString::fromUtf8(c.sql));
    const TOraRowIdentity id = query->IdentifyRows();
    EXPECT_EQ(id.By, c.by) << c.sql << " " << id.Reason.toStdString();
    EXPECT_EQ(id.KeyFields, QString::fromUtf8(c.keyFields)) << c.sql;
    if (*c.reason) {
        EXPECT_TRUE(id.Reason.contains(QString::fromUtf8(c.reason))) << c.sql << ": " << id.Reason.toStdString();
    } else {
        EXPECT_TRUE(id.Reason.isEmpty()) << c.sql << ": " << id.Reason.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowIdentityTest,
    ::testing::Values(
        TIdentityCase{"select rowid, name from emp", TOraRowIdentity::RowId, "ROWID", ""},
        TIdentityCase{"select e.name, e.rowid rid from emp e", TOraRowIdentity::RowId, "RID", ""},
        TIdentityCase{"select id, name from emp", TOraRowIdentity::Key, "ID", ""},
        TIdentityCase{"select name, id as k from emp", TOraRowIdentity::Key, "K", ""},
        TIdentityCase{"select note, code, day from shift", TOraRowIdentity::Key, "DAY;CODE", ""},
        TIdentityCase{"select note, code from shift", TOraRowIdentity::None, "",
                      "Add the ROWID of SHIFT or all columns of its key (DAY, CODE)"},
        TIdentityCase{"select name from emp", TOraRowIdentity::None, "", "Add the ROWID of EMP or all columns of its key (ID)"},
        TIdentityCase{"select e.name, d.name from emp e, dept d where d.id = e.id", TOraRowIdentity::None, "",
                      "rows of EMP"},
        TIdentityCase{"select d.rowid, e.name from emp e, dept d where d.id = e.id", TOraRowIdentity::None, "",
                      "rows of EMP"},
        TIdentityCase{"select id, name from dept", TOraRowIdentity::None, "", "Add the ROWID of DEPT to the select list"},
        TIdentityCase{"select count(*) from emp", TOraRowIdentity::None, "", "not rows of one table"},
        TIdentityCase{"select id, name from emp union all select id, name from emp", TOraRowIdentity::None, "",
                      "not rows of one table"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- a post by key fields reads its row back only when the new key names exactly one

class KeyedReReadTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        // A unique key allows several rows whose key is NULL.
        session.ExecSQL(QStringLiteral("create table tag (code varchar2(5) unique, name varchar2(10))"));
        session.ExecSQL(QStringLiteral("insert into tag values ('A', 'first')"));
        session.ExecSQL(QStringLiteral("insert into tag values (null, 'other')"));
        session.ExecSQL(QStringLiteral("create table item (id number primary key, made date, name varchar2(10))"));
        session.ExecSQL(QStringLiteral("insert into item values (1, date '2024-01-02', 'one')"));
        session.ExecSQL(QStringLiteral("insert into item values (2, date '2024-01-03', 'two')"));
        session.ExecSQL(QStringLiteral("create table shift (day date primary key, note varchar2(20))"));
        session.ExecSQL(QStringLiteral("insert into shift values (to_date('2024-01-02 08:30:00', 'YYYY-MM-DD HH24:MI:SS'), 'a')"));
        session.ExecSQL(QStringLiteral("insert into shift values (date '2024-01-03', 'b')"));
    }
};

TEST_F(KeyedReReadTest, ANewKeyMatchingTwoRowsKeepsThePostedValuesAndSaysWhy)
{
    auto query = Query(QStringLiteral("select name, code from tag where code = 'A'"));
    TOraQuery& q = *query;
    const TOraRowIdentity id = q.IdentifyRows();
    ASSERT_EQ(id.By, TOraRowIdentity::Key) << id.Reason.toStdString();
    q.SetKeyFields(id.KeyFields);
    q.Edit();
    q.FieldByName(QStringLiteral("CODE"))->Clear();
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("posted"));
    q.Post();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("posted")) << "not the other row's";
    EXPECT_TRUE(q.FieldByName(QStringLiteral("CODE"))->IsNull());
    EXPECT_TRUE(q.ReReadNote().contains(QStringLiteral("more than one row"))) << q.ReReadNote().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tag where code is null and name = 'posted'")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tag where name = 'other'")), QStringLiteral("1"));
}

TEST_F(KeyedReReadTest, ANumberKeyWithoutPrecisionNamesTheRowAndItIsReadBack)
{
    auto query = Query(QStringLiteral("select id, name from item order by id"));
    TOraQuery& q = *query;
    const TOraRowIdentity id = q.IdentifyRows();
    ASSERT_EQ(id.By, TOraRowIdentity::Key) << id.Reason.toStdString();
    q.SetKeyFields(id.KeyFields);
    q.Next();
    q.Edit();
    q.FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("20"));
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("moved"));
    q.Post();
    EXPECT_TRUE(q.ReReadNote().isEmpty()) << q.ReReadNote().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select name from item where id = 20")), QStringLiteral("moved"));
    EXPECT_EQ(Scalar(QStringLiteral("select name from item where id = 1")), QStringLiteral("one"));
}

TEST_F(KeyedReReadTest, ADateKeyNamesTheRow)
{
    auto query = Query(QStringLiteral("select day, note from shift order by day"));
    TOraQuery& q = *query;
    const TOraRowIdentity id = q.IdentifyRows();
    ASSERT_EQ(id.By, TOraRowIdentity::Key) << id.Reason.toStdString();
    q.SetKeyFields(id.KeyFields);
    q.Edit();
    q.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("changed"));
    q.Post();
    EXPECT_TRUE(q.ReReadNote().isEmpty()) << q.ReReadNote().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select note from shift where day < date '2024-01-03'")), QStringLiteral("changed"));
    EXPECT_EQ(Scalar(QStringLiteral("select note from shift where day = date '2024-01-03'")), QStringLiteral("b"));
}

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
