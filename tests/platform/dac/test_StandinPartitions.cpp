// Partitioned tables on the stand-in server: rows map to partitions (ORA-14400 for a row that
// maps to none), the partition views show what CREATE TABLE and ALTER TABLE made, and each
// partition form has Oracle's effect on the rows, or its error.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinPartitions : public TStandinFixture {};

const char* const kRange = "create table t (id number, k varchar2(5)) partition by range (id)"
                           " (partition p10 values less than (10), partition p20 values less than (20), partition p30 values less than (30))";
const char* const kList = "create table t (id number, k varchar2(5)) partition by list (k)"
                          " (partition pa values ('A', 'B'), partition pc values ('C'))";
const char* const kHashList = "create table t (id number, k varchar2(5)) partition by hash (id) subpartition by list (k)"
                               " subpartition template (subpartition a values ('A'), subpartition b values ('B')) (partition h1, partition h2)";
const char* const kTwoColumnList = "create table t (id number, a varchar2(1), b varchar2(1)) partition by list (a, b)"
                                   " (partition p1 values (('A', 'x'), ('B', 'y')), partition p2 values ('C', 'z'), partition p3 values (('D', null)))";
const char* const kComposite = "create table t (id number, k varchar2(5)) partition by range (id) subpartition by list (k)"
                               " subpartition template (subpartition a values ('A'), subpartition b values ('B'))"
                               " (partition p10 values less than (10), partition p20 values less than (20))";

struct TPartCase {
    const char* Title;
    std::vector<const char*> Setup;
    const char* Proof;   // fails with Code, or (Code 0) runs: a "select 1 / ..." proves a count by not dividing by zero
    int Code;
};

class StandinPartitionForms : public StandinPartitions, public ::testing::WithParamInterface<TPartCase> {};

TEST_P(StandinPartitionForms, HaveOracleEffectOrError)
{
    const TPartCase& c = GetParam();
    for (const char* sql : c.Setup) {
        QString message;
        ASSERT_EQ(CodeOf(QString::fromUtf8(sql), &message), 0) << c.Title << ": " << sql << "\n" << message.toStdString();
    }
    QString message;
    const int code = Code([&] { Query(*Conn, QString::fromUtf8(c.Proof)); }, &message);
    EXPECT_EQ(code, c.Code) << c.Title << "\n" << message.toStdString();
}

const TPartCase PartCases[] = {
    {"a row inside a range partition", {kRange}, "insert into t values (15, 'A')", 0},
    {"a row above the last range bound", {kRange}, "insert into t values (30, 'A')", 14400},
    {"a date bound compares as a date",
     {"create table t (d date) partition by range (d) (partition p values less than (to_date('2020-01-02', 'YYYY-MM-DD')))"},
     "insert into t values (date '2020-01-02')", 14400},
    {"a time of the day before a date bound",
     {"create table t (d date) partition by range (d) (partition p values less than (to_date('2020-01-02', 'YYYY-MM-DD')))"},
     "insert into t values (to_date('2020-01-01 23:59', 'YYYY-MM-DD HH24:MI'))", 0},
    {"a NULL key above a range without MAXVALUE", {kRange}, "insert into t (k) values ('A')", 14400},
    {"MAXVALUE takes every row", {"create table t (id number) partition by range (id) (partition p1 values less than (1), partition pm values less than (maxvalue))"},
     "insert into t values (1e9)", 0},
    {"a multi-column range compares column by column",
     {"create table t (a number, b number) partition by range (a, b) (partition p1 values less than (1, 5), partition p2 values less than (2, 0))"},
     "insert into t values (1, 9)", 0},
    {"a multi-column range refuses past its last bound",
     {"create table t (a number, b number) partition by range (a, b) (partition p1 values less than (1, 5), partition p2 values less than (2, 0))"},
     "insert into t values (2, 0)", 14400},
    {"an update moving a row past the last bound", {kRange, "insert into t values (1, 'A')"}, "update t set id = 99", 14400},
    {"a value a list names", {kList}, "insert into t values (1, 'C')", 0},
    {"a value no list names", {kList}, "insert into t values (1, 'Z')", 14400},
    {"a DEFAULT list partition takes the rest",
     {"create table t (k varchar2(5)) partition by list (k) (partition pa values ('A'), partition pd values (default))"}, "insert into t values ('Z')", 0},
    {"a hash table takes every row", {"create table t (id number) partition by hash (id) partitions 4"}, "insert into t values (7)", 0},
    {"a subpartition's list is kept", {kComposite}, "insert into t values (5, 'C')", 14400},
    {"a row of a subpartition", {kComposite}, "insert into t values (15, 'B')", 0},
    {"interval partitions are not made here",
     {"create table t (id number) partition by range (id) interval (10) (partition p0 values less than (10))"}, "insert into t values (25)", 3001},
    {"below an interval table's transition", {"create table t (id number) partition by range (id) interval (10) (partition p0 values less than (10))"},
     "insert into t values (5)", 0},
    {"range bounds must ascend", {}, "create table t (id number) partition by range (id) (partition a values less than (5), partition b values less than (5))",
     14037},
    {"a range bound with too many values", {}, "create table t (id number) partition by range (id) (partition a values less than (5, 6))", 14017},
    {"a list value in two partitions", {}, "create table t (k varchar2(1)) partition by list (k) (partition a values ('A'), partition b values ('A'))", 14312},
    {"an unknown key column", {}, "create table t (id number) partition by range (x) (partition a values less than (5))", 904},
    {"a reference partitioning", {}, "create table t (id number) partition by reference (fk)", 3001},
    {"a partition form of a table that is not partitioned", {"create table t (id number)"}, "alter table t drop partition p1", 14501},
    {"DROP PARTITION deletes its rows only",
     {kRange, "insert into t values (5, 'A')", "insert into t values (15, 'A')", "insert into t values (25, 'A')", "alter table t drop partition p20"},
     "select 1 / case when count(*) = 2 and sum(id) = 30 then 1 else 0 end from t", 0},
    {"the next range partition takes a dropped one's keys", {kRange, "alter table t drop partition p20"}, "insert into t values (15, 'A')", 0},
    {"DROP of the only partition", {"create table t (id number) partition by range (id) (partition p values less than (10))"},
     "alter table t drop partition p", 14083},
    {"DROP PARTITION of a hash table", {"create table t (id number) partition by hash (id) (partition h1, partition h2)"}, "alter table t drop partition h1", 14255},
    {"DROP of an unknown partition", {kRange}, "alter table t drop partition nope", 2149},
    {"TRUNCATE PARTITION empties it only",
     {kRange, "insert into t values (5, 'A')", "insert into t values (15, 'A')", "alter table t truncate partition p10 drop storage update indexes"},
     "select 1 / case when count(*) = 1 and max(id) = 15 then 1 else 0 end from t", 0},
    {"TRUNCATE PARTITION of a hash table", {"create table t (id number) partition by hash (id) (partition h1, partition h2)"},
     "alter table t truncate partition h1", 3001},
    {"DROP SUBPARTITION deletes its rows",
     {kComposite, "insert into t values (5, 'A')", "insert into t values (5, 'B')", "alter table t drop subpartition p10_a"},
     "select 1 / case when count(*) = 1 and max(k) = 'B' then 1 else 0 end from t", 0},
    {"a dropped subpartition's values map nowhere", {kComposite, "alter table t drop subpartition p10_a"}, "insert into t values (5, 'A')", 14400},
    {"ADD PARTITION above the last", {kRange, "alter table t add partition p40 values less than (40) tablespace sysaux"},
     "insert into t values (35, 'A')", 0},
    {"ADD PARTITION below the last", {kRange}, "alter table t add partition p5 values less than (5)", 14074},
    {"ADD PARTITION with a list value another holds", {kList}, "alter table t add partition px values ('C')", 14312},
    {"ADD PARTITION beside a DEFAULT one",
     {"create table t (k varchar2(5)) partition by list (k) (partition pa values ('A'), partition pd values (default))"},
     "alter table t add partition pb values ('B')", 14323},
    {"ADD PARTITION of an interval table", {"create table t (id number) partition by range (id) interval (10) (partition p0 values less than (10))"},
     "alter table t add partition p1 values less than (20)", 14760},
    {"ADD PARTITION to a hash table keeps the rows",
     {"create table t (id number) partition by hash (id) partitions 2", "insert into t values (1)", "alter table t add partition h3"},
     "select 1 / count(*) from t", 0},
    {"an added partition takes the template's subpartitions",
     {kComposite, "alter table t add partition p30 values less than (30)"}, "insert into t values (25, 'C')", 14400},
    {"MODIFY PARTITION ADD SUBPARTITION", {kComposite, "alter table t modify partition p10 add subpartition p10_c values ('C')"},
     "insert into t values (5, 'C')", 0},
    {"RENAME PARTITION", {kRange, "alter table t rename partition p10 to first"},
     "select 1 / count(*) from user_tab_partitions where table_name = 'T' and partition_name = 'FIRST' and partition_position = 1", 0},
    {"RENAME PARTITION to a name taken", {kRange}, "alter table t rename partition p10 to p20", 14082},
    {"SPLIT PARTITION keeps every row",
     {kRange, "insert into t values (12, 'A')", "insert into t values (18, 'A')", "alter table t split partition p20 at (15) into (partition p15, partition p20)"},
     "select 1 / case when count(*) = 2 then 1 else 0 end from t", 0},
    {"SPLIT PARTITION makes the new bound",
     {kRange, "alter table t split partition p20 at (15) into (partition p15, partition p20) update indexes"},
     "select 1 / count(*) from user_tab_partitions where table_name = 'T' and partition_name = 'P15' and high_value = '15'"
     " and partition_position = 2", 0},
    {"SPLIT PARTITION outside its bounds", {kRange}, "alter table t split partition p20 at (25) into (partition a, partition b)", 14080},
    {"SPLIT of a list partition",
     {kList, "insert into t values (1, 'A')", "insert into t values (2, 'B')", "alter table t split partition pa values ('A') into (partition pa1, partition pa2)"},
     "select 1 / count(*) from user_tab_partitions where table_name = 'T' and partition_name = 'PA2' and high_value = '''B'''", 0},
    {"MERGE PARTITIONS keeps every row",
     {kRange, "insert into t values (5, 'A')", "insert into t values (15, 'A')", "alter table t merge partitions p10, p20 into partition p20"},
     "select 1 / case when count(*) = 2 then 1 else 0 end from t", 0},
    {"MERGE PARTITIONS that are not adjacent", {kRange}, "alter table t merge partitions p10, p30 into partition p30", 14274},
    {"MERGE into the lower partition's name", {kRange}, "alter table t merge partitions p10, p20 into partition p10", 14275},
    {"MODIFY PARTITION ADD VALUES", {kList, "alter table t modify partition pc add values ('D')"}, "insert into t values (1, 'D')", 0},
    {"MODIFY PARTITION ADD VALUES another holds", {kList}, "alter table t modify partition pc add values ('A')", 14312},
    {"MODIFY PARTITION DROP VALUES of rows", {kList, "insert into t values (1, 'B')"}, "alter table t modify partition pa drop values ('B')", 14518},
    {"MODIFY PARTITION DROP VALUES", {kList, "alter table t modify partition pa drop values ('B')"}, "insert into t values (1, 'B')", 14400},
    {"MOVE PARTITION to a tablespace", {kRange, "alter table t move partition p10 tablespace sysaux update indexes"},
     "select 1 / count(*) from user_tab_partitions where partition_name = 'P10' and tablespace_name = 'SYSAUX'", 0},
    {"MOVE PARTITION to an unknown tablespace", {kRange}, "alter table t move partition p10 tablespace nowhere", 959},
    {"MODIFY PARTITION's storage", {kRange, "alter table t modify partition p10 pctfree 30 storage (next 2M)"},
     "select 1 / count(*) from user_tab_partitions where partition_name = 'P10' and pct_free = 30 and next_extent = 2097152", 0},
    {"a partitioning column cannot be dropped", {kRange}, "alter table t drop column id", 12984},
    {"a renamed partitioning column still maps rows", {kRange, "alter table t rename column id to n"}, "insert into t values (99, 'A')", 14400},
    {"a dropped table's partitions go with it", {kRange, "drop table t purge"},
     "select 1 / case when count(*) = 0 then 1 else 0 end from user_tab_partitions", 0},
    {"EXCHANGE PARTITION is refused", {kRange, "create table x (id number, k varchar2(5))"},
     "alter table t exchange partition p10 with table x", 3001},
    {"a LOCAL index is partitioned as its table", {kRange, "create index t_k on t (k) local"},
     "select 1 / count(*) from user_indexes i, user_part_indexes p where i.index_name = 'T_K' and i.partitioned = 'YES'"
     " and p.index_name = 'T_K' and p.locality = 'LOCAL' and p.partitioning_type = 'RANGE' and p.partition_count = 3", 0},
    {"a LOCAL unique index keeps its key", {kRange, "create unique index t_u on t (id) local", "insert into t values (1, 'A')"},
     "insert into t values (1, 'B')", 1},
    {"an update within its partition", {kRange, "insert into t values (1, 'A')"}, "update t set id = 9", 0},
    {"an update moving a row to another partition", {kRange, "insert into t values (1, 'A')"}, "update t set id = 15", 14402},
    {"a refused move leaves the row where it was",
     {kRange, "insert into t values (1, 'A')", "begin update t set id = 15; exception when others then null; end;"},
     "select 1 / count(*) from t where id = 1", 0},
    {"ENABLE ROW MOVEMENT lets a row move",
     {kRange, "alter table t enable row movement", "insert into t values (1, 'A')", "update t set id = 15"},
     "select 1 / count(*) from user_tables u, t where u.table_name = 'T' and u.row_movement = 'ENABLED' and t.id = 15", 0},
    {"CREATE ... ENABLE ROW MOVEMENT lets a row move",
     {"create table t (k varchar2(5)) partition by list (k) (partition pa values ('A'), partition pb values ('B')) enable row movement",
      "insert into t values ('A')"},
     "update t set k = 'B'", 0},
    {"DISABLE ROW MOVEMENT refuses a move again",
     {kRange, "alter table t enable row movement", "insert into t values (1, 'A')", "alter table t disable row movement"},
     "update t set id = 15", 14402},
    {"a list value of another partition", {kList, "insert into t values (1, 'A')"}, "update t set k = 'C'", 14402},
    {"a list value of the same partition", {kList, "insert into t values (1, 'A')"}, "update t set k = 'B'", 0},
    {"an update moving a row to another subpartition", {kComposite, "insert into t values (5, 'A')"}, "update t set k = 'B'", 14402},
    {"a table rebuilt still refuses a move",
     {kRange, "insert into t values (1, 'A')", "alter table t split partition p20 at (15) into (partition p15, partition p20)"},
     "update t set id = 12", 14402},
    {"a hash key changed without row movement is not judged",
     {"create table t (id number) partition by hash (id) partitions 4", "insert into t values (1)"}, "update t set id = 2", 3001},
    {"a hash key changed with row movement",
     {"create table t (id number) partition by hash (id) partitions 4 enable row movement", "insert into t values (1)"}, "update t set id = 2", 0},
    {"hash partitions check their list subpartitions", {kHashList}, "insert into t values (7, 'C')", 14400},
    {"a row of a hash partition's list subpartition", {kHashList}, "insert into t values (7, 'B')", 0},
    {"hash partitions with hash subpartitions take every row",
     {"create table t (id number, k number) partition by hash (id) subpartition by hash (k) subpartitions 2 partitions 3"},
     "select 1 / case when count(*) = 6 then 1 else 0 end from user_tab_subpartitions where table_name = 'T'", 0},
    {"hash partitions whose list subpartitions differ are refused", {},
     "create table t (id number, k varchar2(5)) partition by hash (id) subpartition by list (k)"
     " (partition h1 (subpartition h1_a values ('A')), partition h2 (subpartition h2_a values ('B')))", 3001},
    {"a subpartition added to one hash partition is refused", {kHashList},
     "alter table t modify partition h1 add subpartition h1_c values ('C')", 3001},
    {"a hash partition's list subpartition is renamed", {kHashList, "alter table t rename subpartition h1_a to h1_x"},
     "select 1 / count(*) from user_tab_subpartitions where subpartition_name = 'H1_X' and high_value = '''A'''", 0},
    {"an update moving a row to another list subpartition of a hash partition", {kHashList, "insert into t values (7, 'A')"},
     "update t set k = 'B'", 14402},
    {"a tuple of a list on two columns", {kTwoColumnList}, "insert into t values (1, 'B', 'y')", 0},
    {"a tuple written without its parentheses", {kTwoColumnList}, "insert into t values (1, 'C', 'z')", 0},
    {"values of a list on two columns that no tuple holds together", {kTwoColumnList}, "insert into t values (1, 'A', 'y')", 14400},
    {"a NULL of a tuple", {kTwoColumnList}, "insert into t values (1, 'D', null)", 0},
    {"a DEFAULT partition takes the other tuples",
     {"create table t (a varchar2(1), b varchar2(1)) partition by list (a, b) (partition p1 values ('A', 'x'), partition pd values (default))"},
     "insert into t values ('A', 'y')", 0},
    {"a tuple in two partitions", {},
     "create table t (a varchar2(1), b varchar2(1)) partition by list (a, b) (partition p1 values (('A', 'x')), partition p2 values (('B', 'x'), ('A', 'x')))",
     14312},
    {"a tuple of too few values", {}, "create table t (a varchar2(1), b varchar2(1)) partition by list (a, b) (partition p1 values (('A', 'x'), ('B')))",
     14018},
    {"the tuples as Oracle shows them", {kTwoColumnList},
     "select 1 / count(*) from user_tab_partitions p, user_part_tables t where p.partition_name = 'P1'"
     " and p.high_value = '( ''A'', ''x'' ), ( ''B'', ''y'' )' and t.partitioning_type = 'LIST' and t.partitioning_key_count = 2", 0},
    {"an update moving a tuple to another partition", {kTwoColumnList, "insert into t values (1, 'A', 'x')"}, "update t set b = 'z', a = 'C'", 14402},
    {"DROP PARTITION of a list on two columns deletes its rows",
     {kTwoColumnList, "insert into t values (1, 'A', 'x')", "insert into t values (2, 'C', 'z')", "alter table t drop partition p1"},
     "select 1 / case when count(*) = 1 and max(id) = 2 then 1 else 0 end from t", 0},
    {"ADD PARTITION to a list on two columns is refused", {kTwoColumnList}, "alter table t add partition p3 values (('E', 'e'))", 3001},
    {"a temporary table is never partitioned", {}, "create global temporary table t (id number) partition by hash (id) partitions 2", 14451},
};

INSTANTIATE_TEST_SUITE_P(Cases, StandinPartitionForms, ::testing::ValuesIn(PartCases));

TEST_F(StandinPartitions, TheViewsShowARangeListTableAsCreated)
{
    Run({"create table t (id number, d date, k varchar2(5)) tablespace users pctfree 5"
         " partition by range (id, d) subpartition by list (k)"
         " subpartition template (subpartition a values ('A', 'B') tablespace sysaux, subpartition z values (default))"
         " (partition p1 values less than (10, to_date('2020-01-01', 'YYYY-MM-DD')) tablespace sysaux pctfree 20 storage (initial 1M next 2M),"
         "  partition p2 values less than (maxvalue, maxvalue) (subpartition p2_x values ('X'), subpartition p2_y values (default)))"});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select partitioned, tablespace_name, pct_free from user_tables where table_name = 'T'")).Rows,
              (QList<QVariantList>{{"YES", QVariant(), QVariant()}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select partitioning_type, subpartitioning_type, partition_count, def_subpartition_count,"
                                          " partitioning_key_count, subpartitioning_key_count, def_tablespace_name, def_pct_free, interval"
                                          " from user_part_tables where table_name = 'T'")).Rows,
              (QList<QVariantList>{{"RANGE", "LIST", "2", "2", "2", "1", "USERS", "5", QVariant()}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select partition_name, high_value, partition_position, subpartition_count, composite, tablespace_name,"
                                          " pct_free, initial_extent, next_extent from user_tab_partitions where table_name = 'T'"
                                          " order by partition_position")).Rows,
              (QList<QVariantList>{{"P1", "10, TO_DATE(' 2020-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')", "1", "2", "YES", "SYSAUX", "20", "1048576", "2097152"},
                                   {"P2", "MAXVALUE, MAXVALUE", "2", "2", "YES", "USERS", "5", "8388608", "1048576"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select partition_name, subpartition_name, high_value, subpartition_position, tablespace_name"
                                          " from user_tab_subpartitions where table_name = 'T' order by partition_position, subpartition_position")).Rows,
              (QList<QVariantList>{{"P1", "P1_A", "'A', 'B'", "1", "SYSAUX"},
                                   {"P1", "P1_Z", "DEFAULT", "2", "SYSAUX"},
                                   {"P2", "P2_X", "'X'", "1", "USERS"},
                                   {"P2", "P2_Y", "DEFAULT", "2", "USERS"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select 1, column_name, column_position from sys.all_part_key_columns where owner = user and name = 'T'"
                                          " and trim(object_type) = 'TABLE' union all select 2, column_name, column_position"
                                          " from sys.all_subpart_key_columns where owner = user and name = 'T' order by 1, 3")).Rows,
              (QList<QVariantList>{{"1", "ID", "1"}, {"1", "D", "2"}, {"2", "K", "1"}}));
}

TEST_F(StandinPartitions, HashPartitionsAreNamedByTheServerAndCounted)
{
    Run({"create table t (id number) partition by hash (id) partitions 3"});
    const TResult parts = Query(*Conn, QStringLiteral("select partition_name, high_value, partition_position from user_tab_partitions order by 3"));
    ASSERT_EQ(parts.Rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(parts.At(i, 0).toString().startsWith(QLatin1String("SYS_P"))) << parts.At(i, 0).toString().toStdString();
        EXPECT_EQ(parts.At(i, 1), QVariant());
        EXPECT_EQ(parts.At(i, 2).toString(), QString::number(i + 1));
    }
    EXPECT_EQ(Value(QStringLiteral("select partitioning_type || ' ' || subpartitioning_type || ' ' || partition_count from user_part_tables")).toString(),
              QStringLiteral("HASH NONE 3"));
}

TEST_F(StandinPartitions, AnIntervalTableShowsItsInterval)
{
    Run({"create table t (id number) partition by range (id) interval (100) (partition p0 values less than (100))"});
    EXPECT_EQ(Value(QStringLiteral("select interval from user_part_tables where table_name = 'T'")).toString(), QStringLiteral("100"));
    EXPECT_EQ(Value(QStringLiteral("select interval from user_tab_partitions where table_name = 'T'")).toString(), QStringLiteral("NO"));
}

TEST_F(StandinPartitions, SplitAndMergeKeepPositionsAndSubpartitions)
{
    Run({kComposite, "insert into t values (5, 'A')", "insert into t values (15, 'B')",
         "alter table t split partition p20 at (12) into (partition p12, partition p20)",
         "alter table t merge partitions p10, p12 into partition p12"});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select partition_name, high_value, partition_position, subpartition_count from user_tab_partitions"
                                          " order by partition_position")).Rows,
              (QList<QVariantList>{{"P12", "12", "1", "2"}, {"P20", "20", "2", "2"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select subpartition_name from user_tab_subpartitions where partition_name = 'P20' order by subpartition_position")).Rows,
              (QList<QVariantList>{{"P20_A"}, {"P20_B"}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")).toString(), QStringLiteral("2"));
    EXPECT_EQ(CodeOf(QStringLiteral("insert into t values (11, 'C')")), 14400);
}

// List partitioning on several columns came with release 12.2.
TEST_F(StandinPartitions, BeforeRelease12_2AListTakesOneColumn)
{
    Server->SetServerVersion(QStringLiteral("12.1.0.2.0"));
    auto old = Logon();
    EXPECT_EQ(Code([&] { Exec(*old, QString::fromLatin1(kTwoColumnList)); }), 14304);
}

// DBMS_METADATA writes the partition clause: its text makes the same partitions again.
TEST_F(StandinPartitions, GetDdlWritesThePartitionsItMakesAgain)
{
    const struct {
        const char* Ddl;
        std::vector<const char*> Written;
        int Subpartitions;
    } cases[] = {
        {"create table t (id number, d date, k varchar2(5)) partition by range (d) subpartition by list (k)"
         " (partition p1 values less than (to_date('2020-01-01', 'YYYY-MM-DD')) tablespace sysaux"
         "   (subpartition p1_a values ('A', 'B'), subpartition p1_z values (default) tablespace sysaux),"
         "  partition p2 values less than (maxvalue) pctfree 30 (subpartition p2_a values ('A')))",
         {"PARTITION BY RANGE (\"D\")", "SUBPARTITION BY LIST (\"K\")"}, 3},
        {"create table t (id number, d date, k varchar2(5)) partition by hash (id) subpartition by list (k)"
         " (partition h1 tablespace sysaux (subpartition h1_a values ('A', 'B'), subpartition h1_z values (default)),"
         "  partition h2 (subpartition h2_a values ('A', 'B') tablespace sysaux, subpartition h2_z values (default)))",
         {"PARTITION BY HASH (\"ID\")", "SUBPARTITION BY LIST (\"K\")"}, 4},
        {"create table t (id number, d date, k varchar2(5)) partition by hash (id) subpartition by hash (k, d)"
         " (partition h1 (subpartition h1_a, subpartition h1_b), partition h2 (subpartition h2_a))",
         {"PARTITION BY HASH (\"ID\")", "SUBPARTITION BY HASH (\"K\", \"D\")"}, 3},
        {"create table t (id number, d date, k varchar2(5)) partition by list (k, id)"
         " (partition l1 values (('A', 1), ('B', null)) tablespace sysaux, partition l2 values ('C', 3), partition l3 values (default))",
         {"PARTITION BY LIST (\"K\", \"ID\")", "VALUES (( 'A', 1 ), ( 'B', null ))"}, 0},
    };
    const QString views = QStringLiteral("select p.partition_name, p.high_value, p.partition_position, p.tablespace_name, p.pct_free,"
                                         " s.subpartition_name, s.high_value, s.tablespace_name from user_tab_partitions p, user_tab_subpartitions s"
                                         " where s.partition_name = p.partition_name order by p.partition_position, s.subpartition_position");
    const QString levels = QStringLiteral("select partitioning_type, subpartitioning_type, partition_count from user_part_tables");
    const QString parts = QStringLiteral("select partition_name, high_value, partition_position, tablespace_name from user_tab_partitions"
                                         " order by partition_position");
    for (const auto& c : cases) {
        Run({c.Ddl});
        const TResult before = Query(*Conn, views), kinds = Query(*Conn, levels), partitions = Query(*Conn, parts);
        ASSERT_EQ(before.Rows.size(), c.Subpartitions) << c.Ddl;
        TOraBinds binds{In(QStringLiteral("n"), QStringLiteral("T")), Out(QStringLiteral("r"), OraType::CLOB)};
        Exec(*Conn, QStringLiteral("begin :r := dbms_metadata.get_ddl('TABLE', :n); end;"), &binds);
        const QString ddl = Plain(binds[1].Value).toString();
        for (const char* w : c.Written) EXPECT_TRUE(ddl.contains(QLatin1String(w))) << w << "\n" << ddl.toStdString();
        Run({"drop table t purge"});
        ASSERT_EQ(CodeOf(ddl), 0) << ddl.toStdString();
        EXPECT_EQ(Query(*Conn, views).Rows, before.Rows) << c.Ddl;
        EXPECT_EQ(Query(*Conn, levels).Rows, kinds.Rows) << c.Ddl;
        EXPECT_EQ(Query(*Conn, parts).Rows, partitions.Rows) << c.Ddl;
        Run({"drop table t purge"});
    }
}

} // namespace
