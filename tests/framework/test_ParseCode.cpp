// UParse through the editor's analyzer: aliases and tables of the statement at the
// caret, local procedures and the declarations visible at the caret.

#include <gtest/gtest.h>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "framework/UGetAliases.h"
#include "framework/UParse.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

using namespace UParse;

namespace {

class ParseCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        DM_SPR = new TDM_SPR();
        DM = new TDM();
        DM->User = QStringLiteral("SCOTT");
        Memo.SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
    }
    void TearDown() override
    {
        Memo.SetSyntAnalyzer(nullptr);
        delete DM;
        delete DM_SPR;
    }
    // The text with the caret where "|" stands (the bar is taken out).
    void Load(const QString& text)
    {
        const int caret = text.indexOf(u'|');
        QString t = text;
        if (caret >= 0) t.remove(caret, 1);
        Memo.SetText(t);
        Memo.SyntResults()->AnalyzeToCompletion();
        Memo.SetCaretCharPos(caret >= 0 ? caret : int(t.size()));
    }
    int Caret() const { return Memo.CaretCharPos(); }

    editor::TSyntaxMemo Memo;
};

const char* const kBody =
    "create or replace package body app.pkg is\n"
    "  g_count number := 0;\n"
    "  c_max constant number := 10;\n"
    "  cursor c_emp is select empno, ename from emp where deptno = 10;\n"
    "  type t_rec is record (f1 number, f2 varchar2(10));\n"
    "  procedure p1(a in number, b out varchar2) is\n"
    "    l_rec t_rec;\n"
    "    l_row c_emp%rowtype;\n"
    "    l_emp emp%rowtype;\n"
    "    l_dept scott.dept%rowtype;\n"
    "    l_name emp.ename%type;\n"
    "    l_obj pkg2.t_obj;\n"
    "    l_num varchar2(30) := 'x';\n"
    "  begin\n"
    "    |null;\n"
    "  end;\n"
    "  function f1 return number is\n"
    "  begin\n"
    "    return 1;\n"
    "  end;\n"
    "end pkg;\n";

TEST_F(ParseCode, AllUpVariablesAreTheDeclarationsVisibleAtTheCaret)
{
    Load(QString::fromLatin1(kBody));
    TDeclarations d;
    GetAllUpVariables(&Memo, d);
    // Variables and constants go in front (the last read first: the unit's own, then the
    // procedure's from the last); cursors, types and subprograms after them as read.
    EXPECT_EQ(d.Names.join(u' ').toStdString(), "g_count c_max l_num l_obj l_name l_dept l_emp l_row l_rec b a p1 t_rec c_emp");
    const int f2 = d.IndexOf(QStringLiteral("f2"));
    EXPECT_EQ(f2, -1) << "a field of a local record type is no declaration";
    const int num = d.IndexOf(QStringLiteral("l_num"));
    ASSERT_GE(num, 0);
    EXPECT_EQ(d.Kinds[num], QStringLiteral("variable"));
    EXPECT_EQ(d.Texts[num].toStdString(), "varchar2(30)");
    const int max = d.IndexOf(QStringLiteral("c_max"));
    EXPECT_EQ(d.Kinds[max], QStringLiteral("constant"));
    EXPECT_EQ(d.Texts[max].toStdString(), "number := 10");
    const int p1 = d.IndexOf(QStringLiteral("p1"));
    EXPECT_EQ(d.Kinds[p1], QStringLiteral("procedure"));
    EXPECT_EQ(d.Texts[p1].toStdString(), "(a in number, b out varchar2)");
    EXPECT_EQ(d.Kinds[d.IndexOf(QStringLiteral("t_rec"))], QStringLiteral("local type"));
    EXPECT_EQ(d.Kinds[d.IndexOf(QStringLiteral("c_emp"))], QStringLiteral("cursor"));
}

TEST_F(ParseCode, CodeVariablesTellTheKindOfADeclaredName)
{
    Load(QString::fromLatin1(kBody));
    const struct {
        const char* Word;
        TObjectTypeIg Kind;
        const char* Owner;
        const char* Name;
        const char* Dop;   // "*" for the declaration's position
    } cases[] = {
        {"c_emp", igVarCursor, "", "c_emp", "select empno, ename from emp where deptno = 10"},
        {"l_row", igVarCursor, "", "c_emp", "select empno, ename from emp where deptno = 10"},
        {"c_max", igVarConstant, "APP", "PKG", "c_max"},
        {"l_name", igVarSimpleVariable, "APP", "PKG", "*"},
        {"l_num", igVarSimpleVariable, "APP", "PKG", "*"},
        {"l_emp", igVarRowTypeVariable, "APP", "EMP", ""},
        {"l_dept", igVarRowTypeVariable, "SCOTT", "DEPT", ""},
        {"l_obj", igVarTypeVariable, "APP", "PKG2", "T_OBJ"},
        {"l_rec", igVarTypeVariable, "APP", "T_REC", ""},
        {"t_rec", igVarLocalType, "", "t_rec", "*"},
        {"p1", igUnknown, "", "", ""},
        {"nothing", igUnknown, "", "", ""},
        {"", igUnknown, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        QString owner, name, dop;
        EXPECT_EQ(CheckInCodeVariables(&Memo, QString::fromLatin1(c.Word), owner, name, dop, false), c.Kind);
        EXPECT_EQ(owner.toStdString(), c.Owner);
        EXPECT_EQ(name.toStdString(), c.Name);
        if (QLatin1String(c.Dop) == QLatin1String("*")) {
            EXPECT_GT(dop.toInt(), 0);
        } else {
            EXPECT_EQ(dop.toStdString(), c.Dop);
        }
    }
    // The code assistant passes the word with the member it completes.
    QString owner, name, dop;
    EXPECT_EQ(CheckInCodeVariables(&Memo, QStringLiteral("l_emp.ena"), owner, name, dop, true), igVarRowTypeVariable);
    EXPECT_EQ(name, QStringLiteral("EMP"));
}

TEST_F(ParseCode, SyntaxMemoTextIsTheDottedNameAtTheCaret)
{
    const struct {
        const char* Text;
        const char* Word;
    } cases[] = {{"x := owner.pk|g.proc(1);", "owner.pkg.proc"}, {"select |emp.ename from emp", "emp.ename"},
                 {"select emp.ename| from emp", "emp.ename"}, {"a := | b", ""}, {"|", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Load(QString::fromLatin1(c.Text));
        EXPECT_EQ(GetSyntaxMemoText(&Memo).toStdString(), c.Word);
    }
}

TEST_F(ParseCode, RangeTextForVarStopsAfterIsAndSkipsComments)
{
    Load(QStringLiteral("declare\n  v number /* c */ (5) ;\nbegin null; end;"));
    const editor::TSyntResults* r = Memo.SyntResults();
    int first = -1;
    for (int i = 0; i < r->TokenCount() && first < 0; ++i)
        if (r->TokenIs(i, "number")) first = i;
    ASSERT_GE(first, 0);
    EXPECT_EQ(GetRangeTextForVar(r, first, first + 5, false).toStdString(), "number (5)");
    Load(QStringLiteral("procedure x(a number) is begin null; end;"));
    EXPECT_EQ(GetRangeTextForVar(Memo.SyntResults(), 1, 20, true).toStdString(), "x(a number) is");
    EXPECT_EQ(GetRangeTextForVar(Memo.SyntResults(), 5, 2, true).toStdString(), "");
}

TEST_F(ParseCode, LocalProceduresInRangeOrder)
{
    Load(QString::fromLatin1(kBody));
    QStringList procedures, kinds, positions;
    GetLocalProcedures(&Memo, procedures, kinds, positions);
    EXPECT_EQ(procedures, (QStringList{QStringLiteral("p1"), QStringLiteral("f1")}));
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("procedure"), QStringLiteral("function")}));
    EXPECT_EQ(positions.value(0).toInt(), QString::fromLatin1(kBody).indexOf(QLatin1String("procedure p1")));
    QString kind;
    int position = 0;
    EXPECT_TRUE(IsLocalProcedure(&Memo, QStringLiteral("F1"), QString(), kind, position));
    EXPECT_EQ(kind, QStringLiteral("function"));
    EXPECT_FALSE(IsLocalProcedure(&Memo, QString(), QString(), kind, position));
    EXPECT_FALSE(IsLocalProcedure(&Memo, QStringLiteral("p9"), QString(), kind, position));
}

TEST_F(ParseCode, TablesAndAliasesOfTheStatementAtTheCaret)
{
    Load(QStringLiteral("select e.| from emp e, scott.dept d, all_users, emp join \"My Tab\" m on m.id = d.id\n"
                        " where d.deptno = e.deptno"));
    TTablesList tables;
    ASSERT_TRUE(GetTablesListFromCurrPos(&Memo, Caret(), tables));
    QStringList seen;
    for (const TTablesItem& t : tables) seen << t.TableOwner + u'.' + t.TableName;
    EXPECT_EQ(seen.join(u' ').toStdString(), "SCOTT.EMP SCOTT.DEPT SYS.ALL_USERS SCOTT.ALL_USERS SCOTT.My Tab");
    QString table;
    int start = 0;
    EXPECT_TRUE(IsAlias(&Memo, Caret(), QStringLiteral("E"), table, start));
    EXPECT_EQ(table, QStringLiteral("EMP"));
    EXPECT_TRUE(CheckInputWordForAlias(&Memo, QStringLiteral("d.deptno"), Caret(), table));
    EXPECT_EQ(table, QStringLiteral("SCOTT.DEPT"));
    EXPECT_FALSE(CheckInputWordForAlias(&Memo, QStringLiteral("x.deptno"), Caret(), table));
    EXPECT_FALSE(CheckInputWordForAlias(&Memo, QStringLiteral("deptno"), Caret(), table));
    // A subquery with an alias is one entry; with the caret inside, its own tables.
    Load(QStringLiteral("select * from (select a from t1) s, t2 where |s.a = t2.a"));
    EXPECT_TRUE(IsAlias(&Memo, Caret(), QStringLiteral("s"), table, start));
    EXPECT_EQ(table.toStdString(), "(SELECT A FROM T1)");
    Load(QStringLiteral("select * from (select | from t1 x) s, t2"));
    tables.clear();
    ASSERT_TRUE(GetTablesListFromCurrPos(&Memo, Caret(), tables));
    EXPECT_EQ(tables.value(0).TableName, QStringLiteral("T1"));
    // Inside a block but in no statement: nothing.
    Load(QStringLiteral("begin\n  x := |1;\nend;"));
    tables.clear();
    EXPECT_FALSE(GetTablesListFromCurrPos(&Memo, Caret(), tables));
}

TEST_F(ParseCode, NamedSubqueriesOfAWithClauseAreEntries)
{
    // "alias=table", " w" after an entry of the WITH clause; then whether one was found.
    const struct {
        const char* Text;
        const char* Entries;
    } cases[] = {
        {"with x as (select a from t) select x.| from x",
         "x=(with x as (select a from t) select * from x where 1=0) w; =x; found"},
        {"with x as (select a from t),\n y as (select b from u y0) select | from x, y",
         "x=(with x as (select a from t) select * from x where 1=0) w;"
         " y=(with x as (select a from t),\n y as (select b from u y0) select * from y where 1=0) w; =x; =y; found"},
        // The caret inside a named subquery: its own tables first.
        {"with x as (select | from t1 a) select * from x",
         "a=t1; x=(with x as (select  from t1 a) select * from x where 1=0) w; =x; found"},
        {"with x as (select a from t) select * from x e where e.|a = 1",
         "x=(with x as (select a from t) select * from x where 1=0) w; e=x; found"},
        // Still being typed: no entry for an unfinished subquery.
        {"with x as (select a from t|", ""},
        {"select * from emp e|", "e=emp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Load(QString::fromUtf8(c.Text));
        QList<UGetAliases::TTablesAliases> list;
        bool found = false;
        UGetAliases::GetAliases(Memo.SyntResults(), Caret(), list, found);
        QStringList seen;
        for (const auto& a : list) seen << a.Alias + u'=' + a.TableName + (a.FromWith ? QStringLiteral(" w") : QString());
        if (found) seen << QStringLiteral("found");
        EXPECT_EQ(seen.join(QStringLiteral("; ")).toStdString(), c.Entries);
    }
    // An alias of a WITH name stands for the named subquery's query.
    Load(QStringLiteral("with x as (select a from t) select e.| from x e"));
    QString table;
    int start = 0;
    EXPECT_TRUE(IsAlias(&Memo, Caret(), QStringLiteral("e"), table, start));
    EXPECT_EQ(table.toStdString(), "(WITH X AS (SELECT A FROM T) SELECT * FROM X WHERE 1=0)");
    EXPECT_EQ(start, QStringLiteral("with x as (select a from t) select e. from x ").size());
}

} // namespace
