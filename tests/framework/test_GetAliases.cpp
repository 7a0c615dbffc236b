// The table references of the statement at a position, read from the PL/SQL analyzer's
// tokens and ranges: FROM lists, joins, UPDATE, subqueries and WITH entries.

#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "framework/UGetAliases.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

class GetAliases : public ::testing::Test {
protected:
    void SetUp() override
    {
        DM_SPR = new TDM_SPR();
        DM = new TDM();
        Memo.SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    }
    void TearDown() override
    {
        Memo.SetSyntAnalyzer(nullptr);
        delete DM;
        delete DM_SPR;
    }
    // "alias=table" of each entry ("w" after a WITH entry, "found" at the end when the
    // flag is set), for the text with the caret where "|" stands.
    std::string Entries(const QString& text)
    {
        const int caret = int(text.indexOf(u'|'));
        QString t = text;
        t.remove(caret, 1);
        Memo.SetText(t);
        Memo.SyntResults()->AnalyzeToCompletion();
        QList<UGetAliases::TTablesAliases> list;
        bool found = false;
        UGetAliases::GetAliases(Memo.SyntResults(), caret, list, found);
        QStringList seen;
        for (const auto& a : list) seen << a.Alias + u'=' + a.TableName + (a.FromWith ? QStringLiteral(" w") : QString());
        if (found) seen << QStringLiteral("found");
        return seen.join(QStringLiteral("; ")).toStdString();
    }

    editor::TSyntaxMemo Memo;
};

TEST_F(GetAliases, EntriesOfEachStatementShape)
{
    const struct {
        const char* Text;
        const char* Entries;
    } cases[] = {
        {"select * from emp e, dept d where |", "e=emp; d=dept"},
        {"select * from emp where |x = 1", "=emp"},
        {"select * from scott.emp e where |", "e=scott.emp"},
        {"select * from hr.|", "=hr."},
        {"select * from \"My Tab\" t where |", "t=\"My Tab\""},
        {"select | from emp", "=emp"},
        // Joins: the join words end an item, ON and USING clauses are passed over.
        {"select | from emp join dept on emp.d = dept.d", "=emp; =dept"},
        {"select | from emp e left join dept d on e.d = d.d join loc l on l.id = d.l", "e=emp; d=dept; l=loc"},
        {"select | from emp left outer join dept using (d)", "=emp; =dept"},
        {"select | from emp natural join dept x", "=emp; x=dept"},
        {"select | from emp e cross join dept", "e=emp; =dept"},
        {"select | from emp e inner join dept d on 1 = 1 full outer join loc on 1 = 1", "e=emp; d=dept; =loc"},
        // Subqueries in FROM: with an alias one entry, without none; the caret inside: its tables.
        {"select | from (select a from t1) s, t2", "s=(select a from t1); =t2"},
        {"select | from (select a from t1), t2 x", "x=t2"},
        {"select * from (select | from t1 x) s", "x=t1"},
        {"select | from (select a from t1) s join t2 on s.a = t2.a", "s=(select a from t1); =t2"},
        // Every FROM of the statement contributes.
        {"select | from emp e where exists (select 1 from dept d where d.x = e.x)", "e=emp; d=dept"},
        {"update emp e set e.sal = | where e.id = 1", "e=emp"},
        {"update emp set sal = |", "=emp"},
        // A statement still being typed is read to the end of the text.
        {"select * from emp e, dept|", "e=emp; =dept"},
        {"with x as (select a from t) select * from x e where e.|a = 1",
         "x=(with x as (select a from t) select * from x where 1=0) w; e=x; found"},
        // A cursor's query; PL/SQL outside any query.
        {"declare\n  cursor c is select * from emp e where e.|x = 1;\nbegin\n  null;\nend;", "e=emp"},
        {"begin\n  x := |1;\n  select a into x from t;\nend;", ""},
        {"|", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Entries(QString::fromUtf8(c.Text)), c.Entries);
    }
}

TEST_F(GetAliases, DeepNestingIsWalkedWithoutRecursion)
{
    QString text = QStringLiteral("select * from ");
    for (int i = 0; i < 1000; ++i) text += QStringLiteral("(select * from ");
    text += QStringLiteral("t| x");
    for (int i = 0; i < 1000; ++i) text += QStringLiteral(") s");
    EXPECT_EQ(Entries(text), "x=t");
}

} // namespace
