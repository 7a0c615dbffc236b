// Materialized views in the stand-in: built from their query into a container table of
// their name, listed as Oracle lists them, read-only, dropped only as what they are;
// the forms it cannot keep (logs, fast refresh, refresh at commit) are refused.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinMViews : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Exec(*Conn, QStringLiteral("create table sales (id number primary key, region varchar2(10), amount number(10,2))"));
        Exec(*Conn, QStringLiteral("insert into sales values (1, 'N', 10)"));
        Exec(*Conn, QStringLiteral("insert into sales values (2, 'N', 5)"));
        Exec(*Conn, QStringLiteral("insert into sales values (3, 'S', 7)"));
        Exec(*Conn, QStringLiteral("commit"));
    }
};

TEST_F(StandinMViews, AViewIsBuiltListedAndDroppedAsOracleKeepsIt)
{
    Exec(*Conn, QStringLiteral("create materialized view sales_mv build immediate refresh complete on demand enable query rewrite as\n"
                               "select region, sum(amount) total from sales group by region"));
    Exec(*Conn, QStringLiteral("create materialized view scott.later_mv (r) build deferred as select region from sales"));
    // The rows as of the build; a deferred one is empty.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select region, to_char(total) from sales_mv order by region")).Rows,
              (QList<QVariantList>{{"N", "15"}, {"S", "7"}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from later_mv")).toString(), "0");
    EXPECT_EQ(Query(*Conn, QStringLiteral("select object_type from user_objects where object_name = 'SALES_MV' order by 1")).Rows,
              (QList<QVariantList>{{"MATERIALIZED VIEW"}, {"TABLE"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select column_name from user_tab_columns where table_name = 'LATER_MV'")).Rows,
              (QList<QVariantList>{{"R"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select owner, mview_name, container_name, rewrite_enabled, refresh_mode, refresh_method,"
                                          " build_mode, last_refresh_type, nvl2(last_refresh_date, 'Y', 'N'), query"
                                          " from sys.all_mviews order by 2")).Rows,
              (QList<QVariantList>{{"SCOTT", "LATER_MV", "LATER_MV", "N", "DEMAND", "FORCE", "DEFERRED", "NA", "N", "select region from sales"},
                                   {"SCOTT", "SALES_MV", "SALES_MV", "Y", "DEMAND", "COMPLETE", "IMMEDIATE", "COMPLETE", "Y",
                                    "select region, sum(amount) total from sales group by region"}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from dba_mviews")).toString(), "2");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_mviews where mview_name = 'SALES_MV'")).toString(), "1");

    const struct {
        const char* Sql;
        int Code;
        const char* Names;   // in the message
    } errors[] = {
        {"insert into sales_mv values ('W', 1)", 1732, ""},
        {"update sales_mv set total = 0", 1732, ""},
        {"delete from scott.sales_mv", 1732, ""},
        {"drop table sales_mv", 12083, "\"SCOTT\".\"SALES_MV\""},
        {"drop view sales_mv", 942, ""},
        {"create materialized view sales_mv as select * from sales", 12006, ""},
        {"create materialized view sales as select * from sales", 955, ""},
        {"create materialized view m2 (a, b) as select region from sales", 1730, ""},
        {"create materialized view m2 as insert into sales values (9, 'x', 1)", 928, ""},
        {"create materialized view m2 as select * from sales where id = :id", 1027, ""},
        {"drop materialized view nosuch_mv", 12003, "\"SCOTT\".\"NOSUCH_MV\""},
        {"create materialized view log on sales", 3001, "materialized view logs"},
        {"drop materialized view log on sales", 3001, "materialized view logs"},
        {"create materialized view m2 refresh fast as select * from sales", 3001, "REFRESH FAST"},
        {"create materialized view m2 refresh on commit as select * from sales", 3001, "REFRESH ON COMMIT"},
        {"create materialized view m2 refresh start with sysdate as select * from sales", 3001, "REFRESH START"},
        {"create materialized view m2 on prebuilt table as select * from sales", 3001, "clause (ON)"},
        {"create materialized view m2 for update as select * from sales", 3001, "clause (FOR)"},
    };
    for (const auto& e : errors) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromLatin1(e.Sql), &message), e.Code) << e.Sql;
        EXPECT_TRUE(message.contains(QLatin1String(e.Names))) << message.toStdString();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_objects where object_name = 'M2'")).toString(), "0");

    // Dropped: both objects, the container and its columns; PRESERVE TABLE keeps the table.
    Exec(*Conn, QStringLiteral("drop materialized view sales_mv"));
    Exec(*Conn, QStringLiteral("drop materialized view later_mv preserve table"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select object_name, object_type from user_objects where object_name like '%MV' order by 1")).Rows,
              (QList<QVariantList>{{"LATER_MV", "TABLE"}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_mviews")).toString(), "0");
    EXPECT_EQ(CodeOf(QStringLiteral("select * from sales_mv")), 942);
    Exec(*Conn, QStringLiteral("insert into later_mv values ('E')"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_tab_columns where table_name = 'SALES_MV'")).toString(), "0");
}

TEST_F(StandinMViews, AMaterializedViewResolvesAsATableAndGoesWithItsUser)
{
    Exec(*Conn, QStringLiteral("create materialized view sales_mv as select region from sales"));
    // The server's name resolution reports its container, a table.
    TOraBinds binds{Out(QStringLiteral("o")), Out(QStringLiteral("p")), Out(QStringLiteral("t"), OraType::NUMBER)};
    Exec(*Conn, QStringLiteral("declare p2 varchar2(128); l varchar2(128); n number;"
                               " begin sys.dbms_utility.name_resolve('SALES_MV', 0, :o, :p, p2, l, :t, n); end;"),
         &binds);
    EXPECT_EQ(binds[1].Value.toString(), "SALES_MV");
    EXPECT_EQ(binds[2].Value.toInt(), 2);
    Exec(*Conn, QStringLiteral("create user ann identified by x"));
    auto ann = Logon(QStringLiteral("ann"), QStringLiteral("x"));
    Exec(*ann, QStringLiteral("create table t (a number)"));
    Exec(*ann, QStringLiteral("create materialized view t_mv as select a from t"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_mviews")).toString(), "2");
    Exec(*Conn, QStringLiteral("drop user ann cascade"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select owner, mview_name from all_mviews")).Rows, (QList<QVariantList>{{"SCOTT", "SALES_MV"}}));
}

} // namespace
