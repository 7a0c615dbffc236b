// A query's table information: the outer FROM tables in order, names as written, and the
// view flag asked of the dictionary once per text.

#include <gtest/gtest.h>

#include "OraStandinSessionFixture.h"
#include "platform/dac/OraSQLText.h"

namespace {

QStringList Written(const std::vector<dac::TOraTableInfo>& tables)
{
    QStringList names;
    for (const auto& t : tables) names << t.TableName;
    return names;
}

TEST(OraTablesInfo, OuterFromTablesInOrderAsWrittenEachOnce)
{
    struct TCase { const char* Sql; QStringList Expected; };
    const TCase cases[] = {
        {"select * from scott.emp e, dept d where e.deptno = d.deptno", {"scott.emp", "dept"}},
        {"select * from emp join \"Mixed\" m on m.id = emp.id left join hr.\"T\" on 1=1", {"emp", "\"Mixed\"", "hr.\"T\""}},
        {"select * from (select * from inner_t) x, outer_t", {"outer_t"}},
        {"select (select max(a) from sub) from dual", {"dual"}},
        {"select * from emp, EMP e2, scott.emp", {"emp", "scott.emp"}},
        {"select * from emp@remote, dept", {"dept"}},
        {"select * from table(f(1)) t, dept", {"dept"}},
        {"begin null; end;", {}},
    };
    for (const TCase& c : cases) {
        dac::TOraQuery q;
        q.SetSQL(QString::fromUtf8(c.Sql));
        EXPECT_EQ(Written(q.TablesInfo()), c.Expected) << c.Sql;
    }
}

TEST(OraTablesInfo, SqlStringLiteralDoublesApostrophes)
{
    EXPECT_EQ(dac::SqlStringLiteral(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(dac::SqlStringLiteral(QString()), QStringLiteral("''"));
}

class OraTablesInfoViews : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        session.ExecSQL(QStringLiteral("create table t1 (id number)"));
        session.ExecSQL(QStringLiteral("create view v1 as select id from t1"));
    }
};

TEST_F(OraTablesInfoViews, TheViewFlagIsAskedOnceForTheText)
{
    dac::TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select * from v1, scott.t1, SCOTT.V1 x"));
    const int before = int(server->Statements().size());
    auto tables = q.TablesInfoWithViews();
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].TableName, QStringLiteral("v1"));
    EXPECT_TRUE(tables[0].IsView);
    EXPECT_FALSE(tables[1].IsView);
    EXPECT_TRUE(tables[2].IsView);
    const int after = int(server->Statements().size());
    EXPECT_EQ(after - before, 1);
    q.TablesInfoWithViews();
    EXPECT_EQ(int(server->Statements().size()), after);
}

} // namespace
