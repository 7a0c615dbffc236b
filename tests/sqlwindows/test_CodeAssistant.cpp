// The code assistant of a SQL window on a stand-in schema: trigger keys, the delayed opening,
// the candidates of every kind of word, what the cache spares, and the statements sent.

#include <QMdiSubWindow>
#include <QTest>

#include "platform/grid/DBGridEh.h"
#include <gtest/gtest.h>

#include "core/UCacheCA.h"
#include "core/UCompletionList.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/PreferenceValues.h"
#include "support/SQLWindowFixture.h"

namespace {

class CodeAssistant : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        for (const char* sql : {
                 "create table emp (empno number(4), ename varchar2(10))",
                 "comment on column emp.ename is 'the name'",
                 "create table dept (deptno number(2))",
                 "create global temporary table tmp (a number)",
                 "create sequence emp_seq",
                 "create or replace package pkg is\n  g_count number := 0;\n  c_max constant number := 10;\n"
                 "  procedure run(p number);\n  function one return number;\nend;",
                 "create or replace type point as object (x number(5,2), label varchar2(20),"
                 " member function dist return number, member procedure move)",
                 "create user hr",
                 "create table hr.jobs (job_id varchar2(10))",
             })
            DM->OraSessionMain->ExecSQL(QString::fromLatin1(sql));
        // The user's objects as the code assistant loads them after a logon.
        testsupport::DescribeUserObjects(true);
        Prefs().Set(Pref::CBCodeAssistantUseCache, true);
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
        E = W->SMSQLWin;
        Server->ClearLog();
    }
    void TearDown() override
    {
        testsupport::DescribeUserObjects(false);
        TSQLWindowFixture::TearDown();
    }

    // Opens the list with the caret at the "|" of the text; the names of the rows it holds.
    QStringList Open(QString text)
    {
        const int at = int(text.indexOf(QLatin1Char('|')));
        text.remove(QLatin1Char('|'));
        E->SetText(text);
        E->SetCaretCharPos(at < 0 ? int(text.size()) : at);
        E->setFocus();
        W->GetAutoCompleteList();
        return Names();
    }
    QStringList Names(const char* field = "Name") const
    {
        QStringList out;
        const db::TField* f = W->MT_PopupData->FieldByName(QString::fromLatin1(field));
        for (int r = 0; r < W->MT_PopupData->ViewRowCount(); ++r) out << W->MT_PopupData->RowText(r, f);
        return out;
    }
    QString Of(const QString& name, const char* field) const
    {
        const QStringList names = Names(), values = Names(field);
        const int i = int(names.indexOf(name));
        return i < 0 ? QStringLiteral("<none>") : values[i];
    }
    int Sent() const { return int(Server->Statements().size()); }

    TFrmSQLWindow* W = nullptr;
    editor::TSyntaxMemo* E = nullptr;
};

TEST_F(CodeAssistant, AliasOfATableListsItsColumnsThenRowid)
{
    EXPECT_EQ(W->PanelDropDownList->DBGridDropDownList, nullptr) << "the list's grid waits for its first popup";
    EXPECT_EQ(Open("select e.| from emp e"), (QStringList{"empno", "ename", "rowid"}));
    EXPECT_TRUE(W->PanelDropDownList->isVisible());
    EXPECT_EQ(Of("empno", "Type"), "number(4)");
    EXPECT_EQ(Of("ename", "Comment"), "the name");
    EXPECT_EQ(Of("rowid", "Comment"), "pseudocolumn returns the address of the row");
    EXPECT_EQ(Open("select d.| from dept d"), (QStringList{"deptno", "rowid"}));
    EXPECT_EQ(Of("rowid", "Comment"), "") << "no column has a comment";
    EXPECT_TRUE(W->PanelDropDownList->DBGridDropDownList->FieldColumns("Type")->Visible());
}

TEST_F(CodeAssistant, KindsOfWords)
{
    EXPECT_EQ(Open("select emp_seq.|"), (QStringList{"nextval", "currval"}));
    EXPECT_EQ(Open("begin pkg.| end;"), (QStringList{"g_count", "c_max", "run", "one"}));
    EXPECT_EQ(Of("g_count", "Type"), "variable");
    EXPECT_EQ(Of("c_max", "Type"), "constant");
    EXPECT_EQ(Of("run", "Type"), "procedure");
    EXPECT_EQ(Of("run", "Comment"), "") << "a specification declaration holds no \"is\"";
    EXPECT_EQ(Open("select point.|"), (QStringList{"label", "x", "dist", "move"}));
    EXPECT_EQ(Of("dist", "Type"), "function");
    EXPECT_EQ(Of("move", "Type"), "procedure");
    EXPECT_EQ(Of("x", "Type"), "number(5,2)");
    EXPECT_EQ(Open("select * from hr.|"), QStringList{"jobs"});
    EXPECT_EQ(Of("jobs", "Type"), "table");
}

TEST_F(CodeAssistant, PercentKinds)
{
    EXPECT_EQ(Open("v_row emp%"), (QStringList{"type", "rowtype"}));
    EXPECT_EQ(Open("  SQL%"), (QStringList{"notfound", "found", "rowcount", "isopen"}));
    EXPECT_EQ(Open("x scott.emp.ename%"), QStringList{"type"});
    EXPECT_EQ(Sent(), 0);
}

TEST_F(CodeAssistant, UserObjectsByTheTickedKinds)
{
    Prefs().Set(Pref::CBCodeAssistantDescribeUsers, false);
    EXPECT_TRUE(Open("select * from hr.|").isEmpty());
    Prefs().Set(Pref::CBCodeAssistantDescribeUsers, true);
    testsupport::DescribeUserObjects(false);
    Prefs().Set(Pref::CBCodeAssistantDescribeUsers, true);
    EXPECT_TRUE(Open("select * from hr.|").isEmpty()) << "no kind ticked";
    EXPECT_EQ(UCacheCA::CheckCodeAssistentDataInCache("HR", "HR", "", igUser), 0) << "nothing kept";
}

TEST_F(CodeAssistant, StatementColumnsAndTheirCache)
{
    const QStringList first = Open("select | from emp, dept");
    ASSERT_GE(first.size(), 3);
    EXPECT_EQ(first.mid(0, 3), (QStringList{"deptno", "empno", "ename"}));
    EXPECT_EQ(Of("empno", "Comment"), "(emp)   ");
    EXPECT_TRUE(first.contains("emp_seq")) << "the user's objects follow";
    const QStringList statements = Server->Statements();
    ASSERT_FALSE(statements.isEmpty());
    EXPECT_TRUE(statements.last().contains("user_tab_columns")) << statements.last().toStdString();

    // The same FROM list again, in another window: no statement.
    TFrmSQLWindow* first_window = W;
    W = OpenWindow();
    E = W->SMSQLWin;
    Server->ClearLog();
    EXPECT_EQ(Open("select | from emp, dept").mid(0, 3), (QStringList{"deptno", "empno", "ename"}));
    EXPECT_EQ(Sent(), 0);
    W = first_window;
    E = W->SMSQLWin;

    // Another owner's table: owner/table pairs, the owner in the comment.
    Server->ClearLog();
    Open("select | from emp, hr.jobs");
    EXPECT_EQ(Of("job_id", "Comment"), "(hr.jobs)   ");
    EXPECT_TRUE(Server->Statements().last().contains("all_tab_columns"));
}

TEST_F(CodeAssistant, AWordAskedAgainSendsNothing)
{
    EXPECT_EQ(Open("select e.| from emp e"), (QStringList{"empno", "ename", "rowid"}));
    Server->ClearLog();
    EXPECT_EQ(Open("select x.| from emp x"), (QStringList{"empno", "ename", "rowid"}));
    EXPECT_EQ(Sent(), 0);
    EXPECT_EQ(Open("select emp_seq.|"), (QStringList{"nextval", "currval"}));
    Server->ClearLog();
    EXPECT_EQ(Open("select emp_seq.|"), (QStringList{"nextval", "currval"}));
    EXPECT_EQ(Sent(), 0);
}

TEST_F(CodeAssistant, CursorColumnsWithVariablesMadeBinds)
{
    const QStringList rows = Open("declare\n  v_no number;\n  cursor c is select empno, ename from emp where empno = v_no"
                                  " and ename <> 'v_no';\nbegin\n  for r in c loop null; end loop;\n  c.|\nend;");
    EXPECT_EQ(rows.mid(0, 2), (QStringList{"empno", "ename"}));
}

TEST_F(CodeAssistant, AWordEndingInADotThatNamesNothing)
{
    const int kept = DM->MT_Cache_Spr->RecordCount();
    const QStringList rows = Open("declare v_a number; begin nothing_here.| end;");
    EXPECT_FALSE(rows.contains("emp")) << "no general lists";
    EXPECT_EQ(DM->MT_Cache_Spr->RecordCount(), kept) << "nothing kept";
}

TEST_F(CodeAssistant, TriggerKeys)
{
    struct Case {
        const char* text;   // the caret at "|"
        bool automatic;
        bool starts;
    } cases[] = {
        {"select e| from emp e", true, true},
        {"select 'e| ' from emp e", true, false},
        {"select e from emp e -- e|", true, false},
        {"select e| from emp e", false, false},
    };
    for (const Case& c : cases) {
        Prefs().Set(Pref::CBCodeAssistantAutomaticallyActivated, c.automatic);
        QString text = QString::fromLatin1(c.text);
        const int at = int(text.indexOf(QLatin1Char('|')));
        text.remove(QLatin1Char('|'));
        E->SetText(text);
        E->SetCaretCharPos(at);
        E->setFocus();
        W->TimerDropDown->stop();
        QTest::keyClick(E, Qt::Key_Period, Qt::NoModifier);
        EXPECT_EQ(W->TimerDropDown->isActive(), c.starts) << c.text;
        if (c.starts) { EXPECT_EQ(W->FCodeAssistentCallPosition, at + 1); }
    }
    Prefs().Set(Pref::CBCodeAssistantAutomaticallyActivated, true);

    // The delay ends with the caret where the key left it: the list opens.
    W->TimerDropDown->stop();
    W->TimerDropDownTimer();
    EXPECT_TRUE(W->PanelDropDownList->isVisible());
    QTest::keyClick(E, Qt::Key_Escape);
    EXPECT_FALSE(W->PanelDropDownList->isVisible());
    // A second key within the delay restarts it; a caret that moved since opens nothing.
    E->SetText(QStringLiteral("select  from emp e"));
    E->SetCaretCharPos(7);
    QTest::keyClick(E, Qt::Key_E);
    QTest::keyClick(E, Qt::Key_Period);
    QTest::keyClick(E, Qt::Key_Left);
    W->TimerDropDownTimer();
    EXPECT_FALSE(W->PanelDropDownList->isVisible());
    // Ctrl+Space opens at once.
    QTest::keyClick(E, Qt::Key_Right);
    QTest::keyClick(E, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(W->PanelDropDownList->isVisible());
    EXPECT_EQ(Names(), (QStringList{"empno", "ename", "rowid"}));
    // Typing narrows the list; Enter in the grid replaces the word.
    QTest::keyClick(E, Qt::Key_E);
    EXPECT_EQ(Names(), (QStringList{"empno", "ename"}));
    QTest::keyClick(E, Qt::Key_N);
    EXPECT_EQ(Names(), QStringList{"ename"});
    QTest::keyClick(E, Qt::Key_Down);
    QTest::keyClick(W->PanelDropDownList->DBGridDropDownList, Qt::Key_Return);
    EXPECT_EQ(E->Text(), "select e.ename from emp e");
}

TEST_F(CodeAssistant, BadWordsGetTheGeneralListsAndTheToolbarOpensTheList)
{
    EXPECT_TRUE(Open("select ...|").contains("emp"));
    EXPECT_TRUE(Open(QStringLiteral("select ") + QString(121, QLatin1Char('x')) + u'|').isEmpty());
    EXPECT_FALSE(W->PanelDropDownList->isVisible()) << "no row begins with the long word";
    E->SetText(QStringLiteral("select e. from emp e"));
    E->SetCaretCharPos(9);
    FrmMain->findChild<QAction*>(QStringLiteral("actCodeAssistant"))->trigger();
    EXPECT_TRUE(W->PanelDropDownList->isVisible());
    EXPECT_EQ(Names(), (QStringList{"empno", "ename", "rowid"}));
}

TEST_F(CodeAssistant, ClosingTheWindowWithTheListOpen)
{
    Open("select e.| from emp e");
    ASSERT_TRUE(W->PanelDropDownList->isVisible());
    QPointer<TCompletionList> list = W->PanelDropDownList;
    W->HasCloseQuery = false;
    delete W->parentWidget();
    EXPECT_TRUE(list.isNull());
}

} // namespace
