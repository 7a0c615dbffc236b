// SET AUTOTRACE in the command window: the plan after a query (the server's formatter or the
// plan table's rows laid out here) and the differences of ten session statistics. The stand-in
// explains real queries itself; handlers give plans with figures (which it never makes up) and
// the failures.

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "CmdEngineFixture.h"
#include "core/UDM.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"

using cmdtest::TCmdEngineFixture;
using dac::standin::TStandinAnswer;
using dac::standin::TStandinCall;

namespace {

const char* const StatNames[] = {"recursive calls", "db block gets", "consistent gets", "physical reads", "redo size",
                                 "bytes sent via SQL*Net to client", "bytes received via SQL*Net from client",
                                 "SQL*Net roundtrips to/from client", "sorts (memory)", "sorts (disk)"};
constexpr int FirstStat = 9001;

class CmdEngineAutotrace : public TCmdEngineFixture {
protected:
    void SetUp() override
    {
        TCmdEngineFixture::SetUp();
        if (HasFatalFailure()) return;
        auto& stats = Server->SessionStats();
        for (int k = 0; k < 10; ++k) stats.DefineStatistic(FirstStat + k, QString::fromLatin1(StatNames[k]));
        // The query under trace: each execute adds k + 1 to the k-th statistic of its session.
        Server->On(QStringLiteral("select n from traced"), [this](const TStandinCall& call) {
            auto& s = Server->SessionStats();
            if (call.GetOutputLines)
                for (int k = 0; k < 10; ++k)
                    s.SetStatistic(call.SessionId, FirstStat + k, s.Statistic(call.SessionId, FirstStat + k) + k + 1);
            return TStandinAnswer::Query({{QStringLiteral("N"), QStringLiteral("NUMBER")}}, {{1}, {2}, {3}});
        });
        PlanHandlers = {
            Server->OnMatch(QStringLiteral("dbms_xplan\\.display"), [this](const TStandinCall&) {
                QList<QVariantList> rows;
                for (const QString& line : Formatted) rows << QVariantList{line};
                return TStandinAnswer::Query({{QStringLiteral("PLAN_TABLE_OUTPUT")}}, rows);
            }),
            Server->OnMatch(QStringLiteral("^explain plan set statement_id = '[^']+' for \\n"), TStandinAnswer::Done()),
            Server->OnMatch(QStringLiteral("^delete plan_table where statement_id = '"), TStandinAnswer::Done()),
            Server->OnMatch(QStringLiteral("^select \\* from plan_table where statement_id = '"),
                            [this](const TStandinCall&) { return PlanAnswer(); })};
    }

    // The plan statements go to the stand-in itself.
    void ExplainOnTheStandin()
    {
        for (const int id : PlanHandlers) Server->RemoveHandler(id);
    }
    int PlanRowsLeft() const
    {
        return UDM::SelectSQLCommandDM(QStringLiteral("select count(*) from plan_table"), {}, {}, W->OraSession1).toInt();
    }

    TStandinAnswer PlanAnswer() const
    {
        std::vector<dac::standin::TStandinCol> columns;
        for (const char* c : {"ID", "PARENT_ID", "DEPTH", "COST", "CARDINALITY", "BYTES", "TIME"})
            columns.push_back({QString::fromLatin1(c), QStringLiteral("NUMBER")});
        for (const char* c : {"OPERATION", "OPTIONS", "OBJECT_NAME", "OPTIMIZER"})
            columns.push_back({QString::fromLatin1(c)});
        return TStandinAnswer::Query(columns, Plan);
    }

    // A plan of n rows: a statement row and n - 1 full scans of one level below.
    void MakePlan(int n)
    {
        Plan.clear();
        Plan << QVariantList{0, QVariant(), 0, 3, 3, 39, 1, QStringLiteral("SELECT STATEMENT"), QVariant(), QVariant(),
                             QStringLiteral("ALL_ROWS")};
        for (int i = 1; i < n; ++i)
            Plan << QVariantList{i, 0, 1, 2, 3, 39, 1, QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"),
                                 QStringLiteral("TRACED"), QVariant()};
    }

    int Sid() const { return W->CurrentSID; }

    QStringList Formatted;
    QList<QVariantList> Plan;
    std::vector<int> PlanHandlers;
};

struct TPlanWidthCase {
    int Rows;
    const char* Heading;
    const char* FirstRow;
    const char* LastRow;
};

TEST_F(CmdEngineAutotrace, PlanIdWidthFollowsTheNumberOfRows)
{
    const TPlanWidthCase cases[] = {
        {12, "| Id | Operation                         | Name   | Cardinality | Bytes | Cost | Time     |",
         "|  0 | SELECT STATEMENT, GOAL = ALL_ROWS |        |           3 |    39 |    3 | 00:00:01 |",
         "| 11 |   TABLE ACCESS FULL               | TRACED |           3 |    39 |    2 | 00:00:01 |"},
        {100, "| Id  | Operation                         | Name   | Cardinality | Bytes | Cost | Time     |",
         "|   0 | SELECT STATEMENT, GOAL = ALL_ROWS |        |           3 |    39 |    3 | 00:00:01 |",
         "|  99 |   TABLE ACCESS FULL               | TRACED |           3 |    39 |    2 | 00:00:01 |"},
    };
    Run(QStringLiteral("set autotrace traceonly explain"));
    for (const TPlanWidthCase& c : cases) {
        MakePlan(c.Rows);
        const QStringList lines = Run(QStringLiteral("select n from traced;"));
        const int at = int(lines.indexOf(QStringLiteral("Execution Plan")));
        ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
        const QString heading = QString::fromLatin1(c.Heading);
        EXPECT_EQ(lines.value(at + 1), QString(heading.size(), u'-'));
        EXPECT_EQ(lines.value(at + 2), heading) << c.Rows;
        EXPECT_EQ(lines.value(at + 3), lines.value(at + 1));
        EXPECT_EQ(lines.value(at + 4), QString::fromLatin1(c.FirstRow)) << c.Rows;
        EXPECT_EQ(lines.value(at + 3 + c.Rows), QString::fromLatin1(c.LastRow)) << c.Rows;
        EXPECT_EQ(lines.value(at + 4 + c.Rows), lines.value(at + 1));
        // Traceonly: the rows are not printed.
        EXPECT_FALSE(lines.contains(QStringLiteral("3 rows selected")));
    }
}

TEST_F(CmdEngineAutotrace, PlanTimeIsWrittenAsHoursMinutesSeconds)
{
    Plan = {{0, QVariant(), 0, 1, 1, 13, 3725, QStringLiteral("SELECT STATEMENT"), QVariant(), QVariant(), QVariant()},
            {1, 0, 1, 1, 1, 13, QVariant(), QStringLiteral("FILTER"), QVariant(), QVariant(), QVariant()}};
    Run(QStringLiteral("set autotrace on explain"));
    const QStringList lines = Run(QStringLiteral("select n from traced;"));
    const int at = int(lines.indexOf(QStringLiteral("Execution Plan")));
    ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
    // Without an optimizer the statement row is "OPERATION OPTIONS"; a null time is 0.
    EXPECT_EQ(lines.value(at + 4),
              QStringLiteral("|  0 | SELECT STATEMENT  |      |           1 |    13 |    1 | 01:02:05 |"));
    EXPECT_EQ(lines.value(at + 5),
              QStringLiteral("|  1 |   FILTER          |      |           1 |    13 |    1 | 00:00:00 |"));
    // The rows came before the report.
    EXPECT_TRUE(lines.contains(QStringLiteral("3 rows selected")));
}

TEST_F(CmdEngineAutotrace, StatisticsShowEachQuerysDifferences)
{
    Run(QStringLiteral("set autotrace on statistics"));
    const QStringList lines = Run(QStringLiteral("select n from traced;\nselect n from traced;"));
    QStringList expected{QString(), QStringLiteral("Statistics"), QString(70, u'-')};
    for (int k = 0; k < 10; ++k)
        expected << QStringLiteral("%1  %2").arg(k + 1, 11).arg(QString::fromLatin1(StatNames[k]));
    // (The empty line after the block carries the next statement's echo.)
    expected << QStringLiteral("          3  rows processed");
    // Two queries of one run: the second shows its own differences, not those since the start.
    int found = 0;
    for (qsizetype at = lines.indexOf(QStringLiteral("Statistics")); at >= 0;
         at = lines.indexOf(QStringLiteral("Statistics"), at + 1)) {
        EXPECT_EQ(lines.mid(at - 1, expected.size()), expected) << lines.join(u'\n').toStdString();
        ++found;
    }
    EXPECT_EQ(found, 2);
    EXPECT_FALSE(lines.contains(QStringLiteral("Execution Plan")));
}

TEST_F(CmdEngineAutotrace, TraceOnlyStatisticsPrintsNoRowsNoPlanAndNoRowsProcessed)
{
    Server->ClearLog();
    Run(QStringLiteral("set autotrace traceonly statistics"));
    const QStringList lines = Run(QStringLiteral("select n from traced;"));
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Statistics"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("          1  recursive calls"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("rows processed")));
    EXPECT_FALSE(all.contains(QLatin1String("rows selected")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Execution Plan")));
    for (const auto& e : Server->Log())
        EXPECT_FALSE(e.Text.contains(QLatin1String("plan"), Qt::CaseInsensitive)) << e.Text.toStdString();
}

TEST_F(CmdEngineAutotrace, StatisticsSetInsideTheRunAreMeasuredFromThere)
{
    const QStringList lines = Run(QStringLiteral("set autotrace traceonly statistics\nselect n from traced;"));
    EXPECT_TRUE(lines.contains(QStringLiteral("         10  sorts (disk)"))) << lines.join(u'\n').toStdString();
}

TEST_F(CmdEngineAutotrace, RefusedStatisticsQueryShowsTheNotAvailableLine)
{
    Server->OnMatch(QStringLiteral("from v\\$sesstat s, V\\$STATNAME n"),
                    TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Run(QStringLiteral("set autotrace on statistics"));
    const QStringList lines = Run(QStringLiteral("select n from traced;"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Statistics views v$statname and v$sesstat are not available")))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Statistics")));
    EXPECT_TRUE(lines.contains(QStringLiteral("3 rows selected")));
}

TEST_F(CmdEngineAutotrace, TheOwnPlanOfAQueryComesFromTheStandinWithoutFigures)
{
    ExplainOnTheStandin();
    Run(QStringLiteral("set autotrace traceonly explain"));
    const QStringList lines = Run(QStringLiteral("select name from t;"));
    const int at = int(lines.indexOf(QStringLiteral("Execution Plan")));
    ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(at + 4, 2),
              QStringList({"|  0 | SELECT STATEMENT, GOAL = ALL_ROWS |      |             |       |      | 00:00:00 |",
                           "|  1 |   TABLE ACCESS FULL               | T    |             |       |      | 00:00:00 |"}))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(at + 6), lines.value(at + 1));
    EXPECT_EQ(PlanRowsLeft(), 0) << "the report deletes the rows it explained";
    // The goal the session set is the statement row's.
    Run(QStringLiteral("alter session set optimizer_mode = first_rows_10;"));
    EXPECT_TRUE(Run(QStringLiteral("select name from t;")).filter(QStringLiteral("SELECT STATEMENT, GOAL = FIRST_ROWS_10")).size() == 1);
}

TEST_F(CmdEngineAutotrace, TheServersFormatterIsPrintedInsteadOfTheOwnPlan)
{
    ExplainOnTheStandin();
    // A plan the session explained before is the formatter's.
    W->OraSession1->ExecSQL(QStringLiteral("explain plan for select id from t"));
    Server->ClearLog();
    Run(QStringLiteral("set autotrace traceonly explain"));
    const QStringList lines = Run(QStringLiteral("select n from traced;"));
    const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("^Plan hash value: \\d+$")));
    ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("|   1 |  TABLE ACCESS FULL| T    |       |       |            |          |")))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Execution Plan")));
    for (const auto& e : Server->Log())
        EXPECT_FALSE(e.Text.startsWith(QLatin1String("explain plan"))) << e.Text.toStdString();
}

TEST_F(CmdEngineAutotrace, AFailingExplainShowsTheErrorWindowAndTheRunGoesOn)
{
    Server->OnMatch(QStringLiteral("^explain plan"), TStandinAnswer::Error(2402, QStringLiteral("PLAN_TABLE not found")));
    Run(QStringLiteral("set autotrace on"));
    Server->ClearLog();
    const QStringList lines = Run(QStringLiteral("select n from traced;\nselect 7 x from dual;"));
    const QStringList shown = Ui.Texts(QStringLiteral("errorwindow"));
    Ui.Messages.clear();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(QLatin1String("ORA-02402"))) << shown[0].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("3 rows selected")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Statistics")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Execution Plan")));
    // The second statement ran.
    EXPECT_GE(lines.indexOf(QRegularExpression(QStringLiteral("^7 +$"))), 0) << lines.join(u'\n').toStdString();
    int cleanups = 0;
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("delete plan_table"))) ++cleanups;
    // Before and after each of the two explains.
    EXPECT_EQ(cleanups, 4);
}

TEST_F(CmdEngineAutotrace, StatementsWithoutRowsGetNoReport)
{
    ExplainOnTheStandin();
    Run(QStringLiteral("set autotrace on"));
    const QStringList lines = Run(QStringLiteral("update t set name = 'x';\ncreate table t2 (a number);"));
    const QString all = lines.join(u'\n');
    EXPECT_FALSE(all.contains(QLatin1String("Execution Plan"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("Statistics\n"))) << all.toStdString();
}

TEST_F(CmdEngineAutotrace, TheReportNeverEndsTheUsersTransaction)
{
    ExplainOnTheStandin();
    Run(QStringLiteral("set autotrace on"));
    Run(QStringLiteral("insert into t (id, name) values (42, 'open');"));
    Server->ClearLog();
    const QStringList lines = Run(QStringLiteral("select name from t;"));
    ASSERT_TRUE(lines.contains(QStringLiteral("Execution Plan"))) << lines.join(u'\n').toStdString();
    ASSERT_TRUE(lines.contains(QStringLiteral("Statistics")));
    bool deleted = false;
    for (const auto& e : Server->Log()) {
        EXPECT_NE(e.Kind, QStringLiteral("commit"));
        EXPECT_FALSE(e.Text.contains(QLatin1String("commit"), Qt::CaseInsensitive)) << e.Text.toStdString();
        deleted = deleted || e.Text.startsWith(QLatin1String("delete plan_table"));
    }
    EXPECT_TRUE(deleted);
    // The insert is still the user's to undo.
    W->OraSession1->Rollback();
    EXPECT_EQ(DM->OraSessionMain->ExecSQL(QStringLiteral("delete t where id = 42")), 0);
}

} // namespace
