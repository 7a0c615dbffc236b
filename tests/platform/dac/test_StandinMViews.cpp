// Materialized views in the stand-in: built from their query into a container table of
// their name, listed as Oracle lists them, read-only unless made for update, dropped only as
// what they are; their logs kept in the dictionary; the forms it cannot keep (fast refresh,
// refresh at commit or by schedule, reading a log) are refused.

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
        {"create materialized view log on sales purge immediate", 3001, "PURGE"},
        {"drop materialized view log on sales", 12002, "\"SCOTT\".\"SALES\""},
        {"create materialized view m2 refresh fast as select * from sales", 3001, "REFRESH FAST"},
        {"create materialized view m2 refresh on commit as select * from sales", 3001, "REFRESH ON COMMIT"},
        {"create materialized view m2 refresh start with sysdate as select * from sales", 3001, "REFRESH START"},
        {"create materialized view m2 on prebuilt table as select * from sales", 12059, "\"SCOTT\".\"M2\""},
        {"create materialized view m2 refresh using default rollback segment as select * from sales", 3001, "REFRESH USING"},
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

TEST_F(StandinMViews, AViewKeepsHowItIsStoredIndexedAndRefreshed)
{
    Exec(*Conn, QStringLiteral("create materialized view mv1 tablespace users pctfree 5 pctused 50 initrans 3 maxtrans 100 nologging"
                               " compress for query high cache parallel ( degree 4 instances 1 ) build immediate"
                               " using index tablespace users pctfree 20"
                               " refresh complete on demand with rowid using trusted constraints for update enable query rewrite"
                               " as select * from sales"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select tablespace_name, to_char(pct_free), to_char(pct_used), to_char(ini_trans), to_char(max_trans), logging, compression,"
                                          " compress_for, trim(cache), trim(degree), trim(instances), row_movement"
                                          " from user_tables where table_name = 'MV1'")).Rows,
              (QList<QVariantList>{{"USERS", "5", "50", "3", "100", "NO", "ENABLED", "QUERY HIGH", "Y", "4", "1", "DISABLED"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select name, table_name, updatable, refresh_method, type, refresh_mode, prebuilt"
                                          " from all_snapshots where owner = 'SCOTT'")).Rows,
              (QList<QVariantList>{{"MV1", "MV1", "YES", "ROWID", "COMPLETE", "DEMAND", "NO"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select updatable, rewrite_enabled, build_mode, use_no_index from user_mviews")).Rows,
              (QList<QVariantList>{{"Y", "Y", "IMMEDIATE", "N"}}));
    // For update: DML goes in.
    Exec(*Conn, QStringLiteral("insert into mv1 values (9, 'W', 1)"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from mv1")).toString(), "4");
    // Both forms of COMMENT write the view's comment.
    Exec(*Conn, QStringLiteral("comment on materialized view mv1 is 'By region'"));
    EXPECT_EQ(Value(QStringLiteral("select comments from all_mview_comments where owner = 'SCOTT' and mview_name = 'MV1'")).toString(), "By region");
    Exec(*Conn, QStringLiteral("comment on table mv1 is 'It''s new'"));
    EXPECT_EQ(Value(QStringLiteral("select comments from user_mview_comments where mview_name = 'MV1'")).toString(), "It's new");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.all_refresh")).toString(), "0");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.all_object_tables")).toString(), "0");

    // A prebuilt table: registered as it is, and left behind by the drop.
    Exec(*Conn, QStringLiteral("create table pre (region varchar2(10))"));
    Exec(*Conn, QStringLiteral("insert into pre values ('X')"));
    Exec(*Conn, QStringLiteral("create materialized view pre on prebuilt table with reduced precision using no index never refresh"
                               " as select region from sales"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select build_mode, refresh_method, refresh_mode, use_no_index from user_mviews where mview_name = 'PRE'")).Rows,
              (QList<QVariantList>{{"PREBUILT", "NEVER", "NEVER", "Y"}}));
    EXPECT_EQ(Value(QStringLiteral("select prebuilt from all_snapshots where name = 'PRE'")).toString(), "YES");
    EXPECT_EQ(CodeOf(QStringLiteral("insert into pre values ('Y')")), 1732);
    Exec(*Conn, QStringLiteral("drop materialized view pre"));
    EXPECT_EQ(Value(QStringLiteral("select region from pre")).toString(), "X");
    EXPECT_EQ(Query(*Conn, QStringLiteral("select object_type from user_objects where object_name = 'PRE'")).Rows,
              (QList<QVariantList>{{"TABLE"}}));

    Exec(*Conn, QStringLiteral("create table nokey (a number, b varchar2(10))"));
    Exec(*Conn, QStringLiteral("create table one (a number)"));
    const struct {
        const char* Sql;
        int Code;
        const char* Names;
    } errors[] = {
        {"create materialized view m3 refresh complete with primary key as select a from nokey", 12014, "'NOKEY'"},
        {"create materialized view one on prebuilt table as select id, region from sales", 12060, ""},
        {"create materialized view one on prebuilt table pctfree 5 as select id from sales", 922, ""},
        {"create materialized view m3 enable row movement as select a from nokey", 905, ""},
        {"create materialized view m3 tablespace nosuch as select a from nokey", 959, "NOSUCH"},
        {"create materialized view m3 refresh complete next sysdate + 1 as select a from nokey", 3001, "REFRESH NEXT"},
    };
    for (const auto& e : errors) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromLatin1(e.Sql), &message), e.Code) << e.Sql;
        EXPECT_TRUE(message.contains(QLatin1String(e.Names))) << message.toStdString();
    }
    // A primary key view of a table that has its key.
    Exec(*Conn, QStringLiteral("create materialized view m4 refresh with primary key as select region, count(*) n from sales group by region"));
}

TEST_F(StandinMViews, ALogIsKeptInTheDictionaryAndItsTableIsNeverRead)
{
    Exec(*Conn, QStringLiteral("create materialized view log on sales tablespace users cache logging parallel ( degree 2 instances 1 )"
                               " with rowid, sequence(region, amount) including new values"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select log_owner, master, log_table, rowids, primary_key, object_id, filter_columns, sequence,"
                                          " include_new_values from all_mview_logs")).Rows,
              (QList<QVariantList>{{"SCOTT", "SALES", "MLOG$_SALES", "YES", "NO", "NO", "YES", "YES", "YES"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select logging, trim(cache), trim(degree), trim(instances), row_movement"
                                          " from all_tables where table_name = 'MLOG$_SALES'")).Rows,
              (QList<QVariantList>{{"YES", "Y", "2", "1", "DISABLED"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select column_name from sys.dba_mview_log_filter_cols where owner = 'SCOTT' and name = 'SALES'")).Rows,
              (QList<QVariantList>{{"REGION"}, {"AMOUNT"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select column_name from user_tab_columns where table_name = 'MLOG$_SALES' order by column_id")).Rows,
              (QList<QVariantList>{{"REGION"}, {"AMOUNT"}, {"M_ROW$$"}, {"SEQUENCE$$"}, {"SNAPTIME$$"}, {"DMLTYPE$$"}, {"OLD_NEW$$"},
                                   {"CHANGE_VECTOR$$"}, {"XID$$"}}));
    Exec(*Conn, QStringLiteral("create table nokey (a number)"));
    const struct {
        const char* Sql;
        int Code;
        const char* Names;
    } errors[] = {
        {"create materialized view log on sales with rowid", 12000, "'SALES'"},
        {"select * from mlog$_sales", 3001, "materialized view log"},
        {"insert into mlog$_sales (dmltype$$) values ('I')", 3001, "materialized view log"},
        {"drop table mlog$_sales", 32417, "\"SCOTT\".\"MLOG$_SALES\""},
        {"create materialized view log on nokey", 12014, "'NOKEY'"},
        {"create materialized view log on nokey with rowid enable row movement", 922, ""},
        {"create materialized view log on nosuch with rowid", 942, ""},
        {"create materialized view log on nokey with rowid (b)", 904, "\"B\""},
    };
    for (const auto& e : errors) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromLatin1(e.Sql), &message), e.Code) << e.Sql;
        EXPECT_TRUE(message.contains(QLatin1String(e.Names))) << message.toStdString();
    }
    Exec(*Conn, QStringLiteral("drop materialized view log on sales"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_mview_logs")).toString(), "0");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_tables where table_name = 'MLOG$_SALES'")).toString(), "0");
    // A primary key log (the default) goes with its master.
    Exec(*Conn, QStringLiteral("create materialized view log on sales with (region) excluding new values"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select rowids, primary_key, filter_columns, include_new_values from user_mview_logs")).Rows,
              (QList<QVariantList>{{"NO", "YES", "YES", "NO"}}));
    Exec(*Conn, QStringLiteral("drop table sales"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_mview_logs")).toString(), "0");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.dba_mview_log_filter_cols")).toString(), "0");
}

} // namespace
