// A result page's columns: the dictionary condition of the query's tables, the column's
// description in the status bar of both grids (also before the rows arrived), titles that
// sort by type, and tags.

#include <QAction>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/ColumnTagEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinServer;

namespace {

TEST(ResultPageColumnsCondition, OwnersAndTablesAsTheDictionarySpellsThem)
{
    struct TCase { const char* Sql; const char* User; const char* Expected; };
    const TCase cases[] = {
        {"select * from scott.emp e, dept d", "hr", "(t.owner,t.table_name)in(('SCOTT','EMP'),('HR','DEPT'))"},
        {"select * from \"Mixed\" m join hr.\"T\" t on 1=1", "scott", "(t.owner,t.table_name)in(('SCOTT','Mixed'),('HR','T'))"},
        {"select * from dual", "scott", ""},
        {"select * from DUAL, emp", "scott", "(t.owner,t.table_name)in(('SCOTT','EMP'))"},
        {"select * from emp, scott.emp x, EMP y", "scott", "(t.owner,t.table_name)in(('SCOTT','EMP'))"},
        {"select * from emp", "a[b]", "(t.owner,t.table_name)in(('B','EMP'))"},
        {"select * from (select 1 from emp)", "scott", ""},
    };
    for (const TCase& c : cases) {
        dac::TOraQuery q;
        q.SetSQL(QString::fromUtf8(c.Sql));
        EXPECT_EQ(TFrmQuerySelectResult::QueryColumnsInfoCondition(q.TablesInfo(), QString::fromUtf8(c.User)),
                  QString::fromUtf8(c.Expected))
            << c.Sql;
    }
}

class ResultPageColumns : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("rpcols"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        Prefs().Set(Pref::RBMultiSession, true);
        FrmMain->show();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        for (const char* sql : {"create table emp (empno number(4) not null, ename varchar2(4000), sal number(10,2),"
                                " notes clob, pic blob, memo long)",
                                "comment on column emp.sal is 'salary'",
                                "insert into emp (empno, ename, sal) values (1, 'KING', 5000)",
                                "create table dept (deptno number(2), dname varchar2(14))",
                                "insert into dept values (10, 'ACCOUNTING')"})
            DM->OraSessionMain->ExecSQL(QLatin1String(sql));
        DM->OraSessionMain->Commit();
        W = testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction);
        ASSERT_NE(W, nullptr);
    }
    void TearDown() override { testsupport::DestroyShellForms(Name); }

    TFrmQuerySelectResult* Run(const QString& sql)
    {
        W->SMSQLWin->SetText(sql);
        FrmMain->actExecute->trigger();
        return W->FrmQuerySelectResult;
    }
    static bool WaitForInfo(TFrmQuerySelectResult* page)
    {
        return testsupport::WaitUntil([page] { return !page->QueryColumnsInfoReading(); });
    }
    void EnterColumn(TFrmQuerySelectResult* page, const QString& field)
    {
        page->DBGridSelectResult->SetSelectedColumn(page->DBGridSelectResult->Columns()[0]);
        page->DBGridSelectResult->SetSelectedColumn(page->DBGridSelectResult->FindFieldColumn(field));
    }
    int DictionaryQueries() const
    {
        return int(Server->Statements().filter(QStringLiteral("all_col_comments")).size());
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<TStandinServer> Server;
    TFrmSQLWindow* W = nullptr;
};

TEST_F(ResultPageColumns, EnteringAColumnDescribesItInBothGrids)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select e.*, d.dname from emp e, dept d"));
    ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    ASSERT_TRUE(WaitForInfo(page));
    EXPECT_EQ(page->FLastQueryColumnsInfoStr, QStringLiteral("(t.owner,t.table_name)in(('SCOTT','EMP'),('SCOTT','DEPT'))"));
    EnterColumn(page, QStringLiteral("SAL"));
    EXPECT_EQ(W->StatusText(), QStringLiteral("sal, number(10,2), optional, salary"));
    EnterColumn(page, QStringLiteral("EMPNO"));
    EXPECT_EQ(W->StatusText(), QStringLiteral("empno, number(4), mandatory"));
    // The one-record grid: its own label.
    page->tbTranspose->trigger();
    grid::TDBVertGridEh* vert = page->DBVertGridSelectResult;
    vert->SetSelectedRow(vert->Rows().FindFieldRow(QStringLiteral("ENAME")));
    EXPECT_EQ(W->StatusText(), QStringLiteral("ename, varchar2(4000), optional"));
    vert->SetSelectedRow(vert->Rows().FindFieldRow(QStringLiteral("SAL")));
    EXPECT_EQ(W->StatusText(), QStringLiteral("sal, number(10,2), optional, salary"));
    // The same tables again read nothing; other tables read once.
    const int before = DictionaryQueries();
    page = Run(QStringLiteral("select * from emp e, dept d where 1=1"));
    ASSERT_TRUE(WaitForInfo(page));
    EXPECT_EQ(DictionaryQueries(), before);
    page = Run(QStringLiteral("select * from dept"));
    ASSERT_TRUE(WaitForInfo(page));
    EXPECT_EQ(DictionaryQueries(), before + 1);
    // dual alone reads nothing.
    page = Run(QStringLiteral("select 1 x from dual"));
    ASSERT_TRUE(WaitForInfo(page));
    EXPECT_EQ(DictionaryQueries(), before + 1);
}

TEST_F(ResultPageColumns, BeforeItsRowsArriveAColumnShowsJustItsName)
{
    auto latch = Server->BlockNextCall(QStringLiteral("all_col_comments"));
    TFrmQuerySelectResult* page = Run(QStringLiteral("select * from emp"));
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_TRUE(page->QueryColumnsInfoReading());
    EnterColumn(page, QStringLiteral("SAL"));
    EXPECT_EQ(W->StatusText(), QStringLiteral("sal"));
    latch->Release();
    ASSERT_TRUE(WaitForInfo(page));
    EnterColumn(page, QStringLiteral("SAL"));
    EXPECT_EQ(W->StatusText(), QStringLiteral("sal, number(10,2), optional, salary"));
}

TEST_F(ResultPageColumns, TitlesSortByTypeAndPlaceholdersKeepTheirTypeInTheTag)
{
    Prefs().Set(Pref::CBSQLWindowShowDictionaryInfoInResultGrid, false);
    TFrmQuerySelectResult* page = Run(QStringLiteral("select * from emp"));
    ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    EXPECT_FALSE(page->QueryColumnsInfoReading());
    grid::TDBGridEh* g = page->DBGridSelectResult;
    struct TCase { const char* Field; bool Sorts; int Tag; };
    const TCase cases[] = {
        {"EMPNO", true, 0}, {"ENAME", true, 0}, {"NOTES", false, db::ftOraClob}, {"PIC", false, db::ftOraBlob},
        {"MEMO", true, db::ftOraLong},
    };
    for (const TCase& c : cases) {
        grid::TColumnEh* column = g->FindFieldColumn(QLatin1String(c.Field));
        ASSERT_NE(column, nullptr) << c.Field;
        EXPECT_EQ(column->Title().TitleButton(), c.Sorts) << c.Field;
        EXPECT_EQ(column->Tag.toInt(), c.Tag) << c.Field;
        grid::TFieldRowEh* row = page->DBVertGridSelectResult->Rows().FindFieldRow(QLatin1String(c.Field));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Tag.toInt(), c.Tag) << c.Field;
    }
    // With the editing's handler a long string and a CLOB get a button; a read-only long string none.
    ASSERT_TRUE(page->OnColumnEditButtonClick);
    page->UpdateSelectAttrib();
    EXPECT_EQ(g->FindFieldColumn(QStringLiteral("ENAME"))->ButtonStyle(), grid::cbsEllipsis);
    EXPECT_EQ(g->FindFieldColumn(QStringLiteral("NOTES"))->ButtonStyle(), grid::cbsEllipsis);
    EXPECT_EQ(g->FindFieldColumn(QStringLiteral("EMPNO"))->ButtonStyle(), grid::cbsNone);
    page->SmartQuery->FieldByName(QStringLiteral("ENAME"))->SetReadOnly(true);
    page->SmartQuery->FieldByName(QStringLiteral("NOTES"))->SetReadOnly(true);
    page->UpdateSelectAttrib();
    EXPECT_EQ(g->FindFieldColumn(QStringLiteral("ENAME"))->ButtonStyle(), grid::cbsNone);
    EXPECT_EQ(g->FindFieldColumn(QStringLiteral("NOTES"))->ButtonStyle(), grid::cbsEllipsis);
}

} // namespace
