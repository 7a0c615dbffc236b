// ANALYZE ... COMPUTE STATISTICS, ALTER INDEX ... REBUILD and TRUNCATE (with CASCADE from
// release 12) on the stand-in: each form has Oracle's effect in the dictionary or the data,
// and the forms it does not run are refused with ORA-03001 naming them. (ESTIMATE, DELETE
// STATISTICS and VALIDATE STRUCTURE are tried by the browser's tests.)

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

// Exercises statistics, index rebuilds and truncation against one small schema that is built
// afresh for each test. The tests run SQL through the fixture, then read the result back either
// from the dictionary views or by counting rows. Two tests drive tables of cases, comparing error
// texts by their beginning. In the truncation test the cases share their data, so their order
// matters.
class StandinStatistics : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        // The data is picked for its edges: p has three rows but only two non-null names, c holds
        // one row under a cascading key, and g has a plain key to p and no rows.
        Run({"create table p (id number primary key, name varchar2(10))", "create index p_name on p (name)",
             "insert into p values (1, 'a')", "insert into p values (2, null)", "insert into p values (3, 'c')",
             "create table c (id number references p on delete cascade)", "insert into c values (1)",
             "create table g (id number references p)", "create view pv as select * from p", "commit"});
    }
    QString Stats(const char* view, const char* column, const char* name)
    {
        // Folds both columns into one string, so a single comparison covers them: "-:n" when
        // nothing is recorded, "4:y" for four rows with an analysis time. The name must be given
        // in upper case, as the dictionary stores unquoted names.
        return Value(QStringLiteral("select nvl(to_char(num_rows), '-') || ':' || nvl2(last_analyzed, 'y', 'n') from %1 where %2 = '%3'")
                         .arg(QLatin1String(view), QLatin1String(column), QLatin1String(name)))
            .toString();
    }
    // Returned as text so that two counts can be joined into a pair such as "3 1".
    QString Count(const char* table) { return Value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toString(); }
};

TEST_F(StandinStatistics, AnalyzeAndRebuildRecordRowsAndTime)
{
    EXPECT_EQ(Stats("user_tables", "table_name", "P"), QStringLiteral("-:n"));
    EXPECT_EQ(Stats("user_indexes", "index_name", "P_NAME"), QStringLiteral("-:n"));
    Run({"analyze index p_name compute statistics"});
    EXPECT_EQ(Stats("user_tables", "table_name", "P"), QStringLiteral("-:n")) << "an index alone";
    // Of the keys 'a', null and 'c', only two are entered in the index, although the table has
    // three rows.
    EXPECT_EQ(Stats("user_indexes", "index_name", "P_NAME"), QStringLiteral("2:y")) << "no entry for a null key";
    Run({"insert into p values (4, 'd')", "analyze table scott.p compute statistics"});
    EXPECT_EQ(Stats("user_tables", "table_name", "P"), QStringLiteral("4:y"));
    // The table now has four rows, the index three entries: 'a', 'c' and 'd'.
    EXPECT_EQ(Stats("all_indexes", "index_name", "P_NAME"), QStringLiteral("3:y")) << "with its table's indexes";
    Run({"insert into p values (5, 'e')", "alter index p_name rebuild online"});
    // The rebuild alone moves the count from 3 to 4 by taking in 'e'; no ANALYZE runs after that
    // insert.
    EXPECT_EQ(Stats("dba_indexes", "index_name", "P_NAME"), QStringLiteral("4:y"));
    // A table made again under the name starts without statistics.
    Run({"drop table c", "drop table g", "drop table p", "create table p (id number)"});
    // c and g are dropped before p because their foreign keys refer to it. The new p must not show
    // the 4 rows recorded for the old one.
    EXPECT_EQ(Stats("user_tables", "table_name", "P"), QStringLiteral("-:n"));
}

TEST_F(StandinStatistics, TruncateEmptiesAndCascadeFollowsDeleteCascadeKeys)
{
    // With g empty, the refusals below come from its foreign key existing, not from child rows.
    Run({"delete from g", "commit"});
    const struct {
        const char* Version;
        const char* Sql;
        const char* Error;   // empty: runs
        const char* Counts;  // rows of p, c
    } cases[] = {
        {"19.0.0.0.0", "truncate table p", "ORA-02266", "3 1"},
        {"19.0.0.0.0", "truncate table p cascade", "ORA-14705: unique or primary keys referenced by enabled foreign keys in table \"SCOTT\".\"G\"", "3 1"},
        {"11.2.0.4.0", "truncate table c cascade", "ORA-03291", "3 1"},
        {"19.0.0.0.0", "truncate table c reuse storage", "", "3 0"},
        {"19.0.0.0.0", "truncate table p whatever", "ORA-03291", "3 0"},
        {"19.0.0.0.0", "truncate table nosuch", "ORA-00942", "3 0"},
    };
    // The cases run in order on the same tables: once the fourth has emptied c, the later ones
    // expect "3 0".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        Server->SetServerVersion(QString::fromLatin1(c.Version));
        QString message;
        const int code = CodeOf(QString::fromLatin1(c.Sql), &message);
        // An expected error is matched as a prefix, so an entry may give just the code or the
        // wording as well.
        if (*c.Error) EXPECT_TRUE(message.startsWith(QLatin1String(c.Error))) << message.toStdString();
        else EXPECT_EQ(code, 0) << message.toStdString();
        // Checked after refusals too, which must leave both tables as they were.
        EXPECT_EQ(Count("p") + u' ' + Count("c"), QString::fromLatin1(c.Counts));
    }
    // The version stays set on the server between statements, and CASCADE needs 12 or later, so it
    // is stated here instead of relying on the last case.
    Server->SetServerVersion(QStringLiteral("19.0.0.0.0"));
    // The new row of c needs parent 2, still there because each truncate of p so far was refused.
    // Dropping g removes the non-cascading key behind ORA-14705, leaving only c's, which CASCADE
    // can follow.
    Run({"insert into c values (2)", "drop table g", "truncate table p drop storage cascade"});
    EXPECT_EQ(Count("p") + u' ' + Count("c"), QStringLiteral("0 0"));
}

TEST_F(StandinStatistics, OtherFormsAreRefusedByName)
{
    // The table p, index p_name and view pv exist, so cases on them fail for the form or the kind
    // of object; the nosuch cases cover missing names.
    const struct {
        const char* Sql;
        const char* Message;
    } cases[] = {
        {"analyze table p list chained rows", "ORA-03001: unimplemented feature: the stand-in server does not support ANALYZE ... LIST"},
        {"analyze table p compute statistics for columns name", "ORA-03001: unimplemented feature: the stand-in server does not support ANALYZE ... FOR COLUMNS"},
        {"analyze table p validate structure cascade online", "ORA-03001: unimplemented feature: the stand-in server does not support ANALYZE ... VALIDATE STRUCTURE ONLINE"},
        {"analyze index p_name validate structure cascade", "ORA-01490"},
        {"analyze table p estimate statistics sample 200 percent", "ORA-01493"},
        {"purge table p", "ORA-38307"},
        {"flashback table p to before drop", "ORA-38305"},
        {"flashback table p to scn 5", "ORA-03001: unimplemented feature: the stand-in server does not support FLASHBACK TABLE ... TO"},
        {"analyze cluster k compute statistics", "ORA-03001: unimplemented feature: the stand-in server does not support ANALYZE CLUSTER"},
        {"alter index p_name unusable", "ORA-03001: unimplemented feature: the stand-in server does not support ALTER INDEX ... UNUSABLE"},
        {"alter index p_name rebuild partition p1", "ORA-03001: unimplemented feature: the stand-in server does not support ALTER INDEX ... REBUILD PARTITION"},
        {"analyze table nosuch compute statistics", "ORA-00942"},
        {"analyze table pv compute statistics", "ORA-01702"},
        {"analyze index nosuch compute statistics", "ORA-01418"},
        {"drop table p purge now", "ORA-00933"},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_NE(CodeOf(QString::fromLatin1(c.Sql), &message), 0) << c.Sql;
        // Where the entry spells out the ORA-03001 text, the prefix also pins which form the
        // server names.
        EXPECT_TRUE(message.startsWith(QLatin1String(c.Message))) << c.Sql << "\n" << message.toStdString();
    }
}

} // namespace
