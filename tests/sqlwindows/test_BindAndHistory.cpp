// The statement history rows a run writes.

#include <gtest/gtest.h>

#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLStatementsHistory.h"

TEST(StatementHistory, RowsAreRecordedNewestFirstAndCompletedAfterTheCall)
{
    TFrmSQLStatementsHistory history;
    db::TMemTableEh* t = history.MT_SQLStatements;
    EXPECT_EQ(history.AddSQLToHistory(QStringLiteral("  \r\n"), QStringLiteral("SCOTT"), QString()), 0);
    const int first = history.AddSQLToHistory(QStringLiteral("select 1 from dual"), QStringLiteral("SCOTT"), QStringLiteral("orcl"));
    const int second = history.AddSQLToHistory(QStringLiteral("update t\r\nset a = 1"), QStringLiteral("SCOTT"), QString());
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_TRUE(bSQLHistoryChanged);
    t->First();
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), second);
    EXPECT_EQ(t->FieldByName(QStringLiteral("Connection"))->AsString(), QStringLiteral("SCOTT"));

    // A failing statement gets its kind and time as a successful one does.
    history.UpdateSQLHistoryStatement(first, 4);
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), first));
    EXPECT_EQ(t->FieldByName(QStringLiteral("SQLType"))->AsInteger(), 4);
    EXPECT_GE(t->FieldByName(QStringLiteral("ExecutionTime"))->AsFloat(), 0.0);
    EXPECT_FALSE(t->FieldByName(QStringLiteral("ExecutionTime"))->IsNull());
    EXPECT_EQ(t->FieldByName(QStringLiteral("Connection"))->AsString(), QStringLiteral("SCOTT@orcl"));
    history.UpdateSQLHistoryStatement(9999, 5);   // unknown: nothing happens

    // Running the same statement again moves it to the top.
    const int again = history.AddSQLToHistory(QStringLiteral("select 1 from dual"), QStringLiteral("SCOTT"), QString());
    EXPECT_EQ(t->RecordCount(), 2);
    t->First();
    EXPECT_EQ(t->FieldByName(QStringLiteral("ID"))->AsInteger(), again);
    EXPECT_FALSE(t->Locate(QStringLiteral("ID"), first));

    // A row that came another way (a loaded history) is found too, in any letter case.
    t->Append();
    t->FieldByName(QStringLiteral("Statement"))->SetAsString(QStringLiteral("select 2 from dual"));
    t->FieldByName(QStringLiteral("StatementForShow"))->SetAsString(QStringLiteral("select 2 from dual"));
    t->Post();
    history.AddSQLToHistory(QStringLiteral("SELECT 2 FROM DUAL"), QStringLiteral("SCOTT"), QString());
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_FALSE(t->Locate(QStringLiteral("Statement"), QStringLiteral("select 2 from dual")));

    EXPECT_EQ(UFrmSQLStatementsHistory::GetMinSQLText(QStringLiteral(" a\r\nb\rc   d\te\n ")), QStringLiteral("a b c d\te"));
    EXPECT_EQ(UFrmSQLStatementsHistory::GetMinSQLText(QString(2500, u'x')).size(), 2000);
}
