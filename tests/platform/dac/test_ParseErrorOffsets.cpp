// Where a statement that does not parse fails, as the driver contract gives it: the character
// (QString index) of the missing table's or unknown column's name and of the unexpected word,
// from the stand-in as from Oracle, through execute and describe alike.

#include "OraStandinSessionFixture.h"
#include "platform/dac/OraSQL.h"
#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class ParseErrorOffsets : public TStandinFixture {};

struct TOffsetCase {
    const char* Sql;
    int Code;
    const char* At;   // the text the offset points at (its first occurrence after Skip characters)
    int Skip;
};

TEST_F(ParseErrorOffsets, PointAtTheNameOrWordOracleMarks)
{
    Exec(*Conn, QStringLiteral("create table emp (empno number, ename varchar2(20))"));
    Exec(*Conn, QStringLiteral("create table q (\"Id\" number)"));
    const TOffsetCase cases[] = {
        {"select \"Id\" from q where Id = 1", 904, "Id", 10},
        {"select empno from emp, q where q.id = 1", 904, "q.id", 0},
        {"select * from nosuch", 942, "nosuch", 0},
        {"select e.empno\n  from emp e, scott.nosuch n", 942, "scott.nosuch", 0},
        {"select 'Größe' g from nosuch", 942, "nosuch", 0},
        {"select nosuch from emp, nosuch", 942, "nosuch", 20},
        {"insert into nosuch values (1)", 942, "nosuch", 0},
        {"update emp set ename = 'x' where foo = 1", 904, "foo", 0},
        {"select e.empno, e.foo from emp e", 904, "e.foo", 0},
        {"select empno from emp where scott.emp.nope = 1", 904, "scott.emp.nope", 0},
        {"select 'ä', nofunc(empno) from emp", 904, "nofunc", 0},
        {"select empno from emp e x", 933, "x", 0},
        {"select 'é' a from emp where empno = 1 1", 933, "1", 37},
        {"select empno ename x from emp", 923, "x", 0},
        {"select (empno) ename x from emp", 923, "x", 0},
        {"select * emp", 923, "emp", 0},
        // The stand-in's own DDL finds a table missing: Oracle marks its name too.
        {"alter table nosuch add (x number)", 942, "nosuch", 0},
        {"drop table scott.nosuch", 942, "scott.nosuch", 0},
        {"truncate table nosuch", 942, "nosuch", 0},
        {"comment on table nosuch is 'x'", 942, "nosuch", 0},
        {"comment on column nosuch.x is 'x'", 942, "nosuch", 0},
        {"create index nosuch_ix on nosuch (x)", 942, "nosuch", 20},
        // An explained statement is marked where running it would be, in the whole text.
        {"explain plan for select nosuch from emp", 904, "nosuch", 0},
        {"explain plan set statement_id = 'v_empno' for\r\nselect * from emp where empno = v_empno", 904, "v_empno", 40},
        {"explain plan for\nselect * from nosuch", 942, "nosuch", 0},
        {"drop view nosuch", 942, "nosuch", 0},
        {"create trigger nosuch_trg before insert on nosuch begin null; end;", 942, "nosuch", 20},
    };
    for (const TOffsetCase& c : cases) {
        const QString sql = QString::fromUtf8(c.Sql);
        const int expected = int(sql.indexOf(QString::fromUtf8(c.At), c.Skip));
        ASSERT_GT(expected, 0) << c.Sql;
        for (const bool describe : {false, true}) {
            auto st = Conn->Prepare(sql);
            QString message;
            const int code = Code([&] {
                if (describe) st->Describe();
                else {
                    TOraBinds none;
                    st->Execute(none);
                }
            }, &message);
            if (describe && !sql.startsWith(QLatin1String("select"))) continue;
            EXPECT_EQ(code, c.Code) << c.Sql << (describe ? " (describe)" : "") << "\n" << message.toStdString();
            EXPECT_EQ(st->ParseErrorOffset(), expected) << c.Sql << (describe ? " (describe)" : "");
        }
    }
    // A statement that runs, and one that fails when it runs rather than when it parses, have none.
    auto ok = Conn->Prepare(QStringLiteral("select empno from emp"));
    TOraBinds none;
    ok->Execute(none);
    EXPECT_EQ(ok->ParseErrorOffset(), 0);
    auto late = Conn->Prepare(QStringLiteral("select to_number('x') from emp"));
    Exec(*Conn, QStringLiteral("insert into emp values (1, 'a')"));
    EXPECT_EQ(Code([&] { late->Execute(none); while (!late->Eof()) { std::vector<TOraRow> rows; late->Fetch(10, rows); } }), 1722);
    EXPECT_EQ(late->ParseErrorOffset(), 0);
}

class ParseErrorOffsetsInSession : public TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        dac::TOraSQL sql;
        sql.SetSession(&session);
        sql.SetSQL(QStringLiteral("create table emp (empno number)"));
        sql.Execute();
    }
};

TEST_F(ParseErrorOffsetsInSession, ReachTheQueryAndTheStatementThatRanThem)
{
    auto q = Query(QStringLiteral("select * from nosuch"), false);
    EXPECT_THROW(q->Open(), rtl::EOraError);
    EXPECT_EQ(q->ErrorOffset(), 14);

    dac::TOraSQL sql;
    sql.SetSession(&session);
    sql.SetSQL(QStringLiteral("update emp set nosuch = 1"));
    EXPECT_THROW(sql.Execute(), rtl::EOraError);
    EXPECT_EQ(sql.ErrorOffset(), 15);
    sql.SetSQL(QStringLiteral("update emp set empno = 1"));
    sql.Execute();
    EXPECT_EQ(sql.ErrorOffset(), 0);
}

} // namespace
