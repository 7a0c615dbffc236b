#pragma once
// The fixture of the SQL-window tests: the shared forms on a stand-in server of
// the test's own, logged on as scott with the table t (id, name) holding one row,
// each window on a session of its own.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "sqlwindows/UFrmSQLWindow.h"
#include "support/DBMSOutputAnswer.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

namespace testsupport {

// Presses the main window's Break once the latch holds a call (polling every
// millisecond while the test's run pumps events); Broke tells whether it did.
class TBreakWhenHeld {
public:
    explicit TBreakWhenHeld(std::shared_ptr<dac::standin::TStandinLatch> latch) : FLatch(std::move(latch))
    {
        QObject::connect(&FPoll, &QTimer::timeout, [this] {
            if (Broke || !FLatch->IsBlocked()) return;
            Broke = true;
            BreakEnabled = FrmMain->actBreak->isEnabled();
            FrmMain->actBreak->trigger();
        });
        FPoll.start(1);
    }
    bool Broke = false;
    bool BreakEnabled = false;   // Break was enabled when pressed

private:
    std::shared_ptr<dac::standin::TStandinLatch> FLatch;
    QTimer FPoll;
};

class TSQLWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = UniqueServerName(QStringLiteral("sqlwin"));
        Server = CreateShellForms(Name, Folder.path());
        Prefs().Set(Pref::RBMultiSession, true);
        FrmMain->show();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table t (id number, name varchar2(20))"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (1, 'a')"));
        DM->OraSessionMain->Commit();
    }

    void TearDown() override { DestroyShellForms(Name); }

    // Opens a SQL window with the main window's command and waits for its session;
    // nothing may have been said on the way.
    TFrmSQLWindow* OpenWindow()
    {
        FrmMain->NewSQLWindowAction->trigger();
        QMdiSubWindow* sub = FrmMain->MdiArea()->subWindowList().value(FrmMain->MdiArea()->subWindowList().size() - 1);
        auto* w = sub ? qobject_cast<TFrmSQLWindow*>(sub->widget()) : nullptr;
        if (!w) return nullptr;
        FrmMain->MdiArea()->setActiveSubWindow(sub);
        EXPECT_TRUE(WaitUntil([w] { return !w->SessionConnectRunning(); }));
        EXPECT_TRUE(w->OraSession1->Connected());
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Text.toStdString();
        for (const auto& m : Ui.Texts(QStringLiteral("errorwindow"))) ADD_FAILURE() << m.toStdString();
        return w;
    }

    TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
};

} // namespace testsupport
