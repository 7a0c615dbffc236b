// Two SQL windows, each on a session of its own, writing at the same time: an uncommitted
// update in the first stops nothing in the second but a change of the same row, which waits
// for the first window's commit and then goes through.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/SQLWindowFixture.h"

namespace {

class TwoWindowsWriteTest : public testsupport::TSQLWindowFixture {
protected:
    // Runs a statement in a window as the user would: that window active, Execute.
    void RunIn(TFrmSQLWindow* w, const QString& text)
    {
        for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList())
            if (sub->widget() == w) FrmMain->MdiArea()->setActiveSubWindow(sub);
        w->SMSQLWin->SetText(text);
        FrmMain->actExecute->trigger();
        for (const auto& m : Ui.Texts(QStringLiteral("errorwindow"))) ADD_FAILURE() << text.toStdString() << ": " << m.toStdString();
    }

    QString Committed(const QString& sql)
    {
        DM->OraSessionMain->Rollback();
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields()[0]->AsString();
    }
};

TEST_F(TwoWindowsWriteTest, OnlyTheSameRowWaitsAndItGoesOnAtTheFirstWindowsCommit)
{
    TFrmSQLWindow* first = OpenWindow();
    TFrmSQLWindow* second = OpenWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    RunIn(first, QStringLiteral("update t set name = 'first' where id = 1"));
    RunIn(second, QStringLiteral("insert into t values (2, 'second')"));
    RunIn(second, QStringLiteral("create table t_second (x number)"));
    RunIn(second, QStringLiteral("insert into t_second values (1)"));
    EXPECT_EQ(Committed(QStringLiteral("select count(*) from t")), QStringLiteral("2"));   // the CREATE committed the insert

    // The same row: the second window's statement runs until the first window commits.
    struct {
        bool Fired = false, StillRunning = false;
    } seen;
    QTimer::singleShot(400, [&] {
        seen.Fired = true;
        seen.StillRunning = FrmMain->actBreak->isEnabled();
        first->OraSession1->Commit();
    });
    RunIn(second, QStringLiteral("update t set name = 'second' where id = 1"));
    EXPECT_TRUE(seen.Fired) << "the update did not wait for the first window's row";
    EXPECT_TRUE(seen.StillRunning);
    EXPECT_EQ(Committed(QStringLiteral("select name from t where id = 1")), QStringLiteral("first"));
    second->OraSession1->Commit();
    EXPECT_EQ(Committed(QStringLiteral("select name from t where id = 1")), QStringLiteral("second"));
    EXPECT_EQ(Committed(QStringLiteral("select count(*) from t_second")), QStringLiteral("1"));
}

} // namespace
