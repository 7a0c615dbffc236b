// The completion list of a SQL window after FROM and JOIN: the user's tables, views and
// synonyms come before the other objects, the statement's columns, the functions and the
// keywords that share their first letters.

#include <QTest>
#include <gtest/gtest.h>

#include "core/UCompletionList.h"
#include "core/UDM.h"
#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "support/PreferenceValues.h"
#include "support/SQLWindowFixture.h"

namespace {

class CandidatesAfterFrom : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // Objects whose names share "emp" with the tables: a sequence and a function sort
        // between them, and the second table's column is named like them.
        for (const char* sql : {
                 "create table employees (id number, name varchar2(20))",
                 "create view emp_details_view as select * from employees",
                 "create synonym emps for employees",
                 "create sequence emp_seq",
                 "create or replace function emp_count return number is begin return 0; end;",
                 "create table staff (emp_no number)",
             })
            DM->OraSessionMain->ExecSQL(QString::fromLatin1(sql));
        // The user's objects as the code assistant loads them after a logon.
        testsupport::DescribeUserObjects(true);
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
        FrmMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    }
    void TearDown() override
    {
        testsupport::DescribeUserObjects(false);
        TSQLWindowFixture::TearDown();
    }
    // The names the list shows, top down, in lower case.
    QStringList Shown() const
    {
        QStringList out;
        const db::TField* f = W->MT_PopupData->FieldByName(QStringLiteral("Name"));
        for (int r = 0; r < W->MT_PopupData->ViewRowCount(); ++r) out << W->MT_PopupData->RowText(r, f).toLower();
        return out;
    }
    TFrmSQLWindow* W = nullptr;
};

TEST_F(CandidatesAfterFrom, TablesViewsAndSynonymsComeFirst)
{
    editor::TSyntaxMemo* m = W->SMSQLWin;
    const QSet<QString> tables{"employees", "emp_details_view", "emps"};
    const char* cases[] = {
        "select * from emp",
        "SELECT *\nFROM\n  emp",
        "select * from /* the people */ emp",
        "select * from staff join emp",
        "select * from staff left outer join emp",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        m->SetText(QString::fromLatin1(text));
        m->SetCaretCharPos(m->CharCount());
        m->setFocus();
        QTest::keyClick(m, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(W->PanelDropDownList->isVisible());
        const QStringList shown = Shown();
        ASSERT_GE(shown.size(), 3);
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.begin() + 3), tables) << shown.join(u',').toStdString();
        for (const char* other : {"emp_seq", "emp_count", "empty_blob"})
            EXPECT_TRUE(shown.contains(QLatin1String(other))) << other << " follows";
        // Enter on the list as it opened puts its first entry in.
        QTest::keyClick(m, Qt::Key_Return);
        EXPECT_FALSE(W->PanelDropDownList->isVisible());
        EXPECT_EQ(m->Text(), QString::fromLatin1(text).chopped(3) + shown.first());
    }
    // Elsewhere the order stays as it was: the statement's own columns first.
    m->SetText(QStringLiteral("select em from staff"));
    m->SetCaretPos({9, 0});
    QTest::keyClick(m, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(W->PanelDropDownList->isVisible());
    EXPECT_EQ(Shown().value(0), "emp_no");
    QTest::keyClick(m, Qt::Key_Escape);
}

} // namespace
