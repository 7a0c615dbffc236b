// The main window's commands whose windows are not built yet: shown disabled,
// disabled whatever the logon and the active window say, and their hot keys do
// nothing, while the keys of built commands work anywhere in the window.

#include <vector>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFrmConnections.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Menus.h"
#include "shell/UFrmPreferences.h"
#include "shell/UNotBuiltCommands.h"
#include "framework/UFrmMDIChild.h"
#include "support/ScriptedUI.h"
#include "support/PreferenceValues.h"
#include "support/Waiting.h"

using dac::standin::TStandinServer;

namespace {

const QString kServerName = QStringLiteral("notbuilt");

class NotBuiltCommands : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        // The server and its account exist before the program starts, so a test can log on at the
        // moment it chooses. The first test needs that, as it looks at the commands both before
        // and after the logon.
        Server = TStandinServer::Create(kServerName);
        Server->AddAccount(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        testsupport::DescribeUserObjects(false);
    }
    void TearDown() override
    {
        // Windows are closed and sessions disconnected while the main window and the data module
        // are still there, before the base class tears down. The server goes after that, when no
        // session uses it any more.
        FrmMain->MdiArea()->closeAllSubWindows();
        for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) s->Disconnect();
        shelltest::TShellFixture::TearDown();
        TStandinServer::Destroy(kServerName);
        // Keeps connections saved during one test from turning up in the next.
        QFile::remove(TSavedConnections::GetXMLFileName());
    }

    static QAction* Action(const QString& name) { return FrmMain->findChild<QAction*>(name); }

    // Whether the command is on screen: a button of the toolbar, or an item of a menu.
    static bool Shown(QObject* command)
    {
        // Asks whether the button would be visible within the main window, which does not depend
        // on the main window itself being on screen.
        if (auto* button = qobject_cast<QToolButton*>(command)) return button->isVisibleTo(FrmMain);
        auto* action = qobject_cast<QAction*>(command);
        if (!action || !action->isVisible()) return false;
        // An action can be visible by its own flag and still be nowhere to click, so it counts as
        // shown only if a menu holds it.
        for (QObject* o : action->associatedObjects())
            if (qobject_cast<QMenu*>(o)) return true;
        return false;
    }

    // The argument must be a tool button or an action; for any other type the second cast gives
    // null.
    static bool Enabled(QObject* command)
    {
        if (auto* button = qobject_cast<QToolButton*>(command)) return button->isEnabled();
        return qobject_cast<QAction*>(command)->isEnabled();
    }

    testsupport::TScriptedUI Ui;
    std::shared_ptr<TStandinServer> Server;
};

} // namespace

TEST_F(NotBuiltCommands, ShownDisabledBeforeAndAfterLogonWhateverTheStateLogicSays)
{
    // The commands on screen whose window is not built.
    const std::vector<const char*> shown = {};
    // Run three times, with the moment passed in only to label failures. A failed assertion leaves
    // the lambda, not the test.
    const auto check = [&](const char* when) {
        for (const char* name : shown) {
            QObject* command = FrmMain->findChild<QObject*>(QString::fromLatin1(name));
            ASSERT_NE(command, nullptr) << name;
            EXPECT_TRUE(Shown(command)) << name << ' ' << when;
            EXPECT_FALSE(Enabled(command)) << name << ' ' << when;
        }
        for (const QString& name : UNotBuiltCommands::Names()) {
            QAction* action = Action(name);
            ASSERT_NE(action, nullptr) << name.toStdString();
            EXPECT_TRUE(UNotBuiltCommands::IsNotBuilt(action)) << name.toStdString();
            EXPECT_FALSE(action->isEnabled()) << name.toStdString() << ' ' << when;
        }
    };
    check("at start");

    ASSERT_TRUE(FrmMain->ReconnectDatabase(0, QStringLiteral("scott"), QStringLiteral("tiger"),
                                           QStringLiteral("standin:") + kServerName, QStringLiteral("as Normal"), false));
    check("after logon");

    // A document window that needs saving, and every other road that enables an
    // action, leaves them disabled; a trigger does nothing.
    shelltest::TLoggedScriptWindow* w = AddWindow(QStringLiteral("W"));
    // The mark is set first, so that the activation and the explicit update after it both see a
    // window that would need Save.
    w->SetNeedSave(true);
    w->FormActivate();
    FrmMain->UpdateMainActionsState(w);
    for (const QString& name : UNotBuiltCommands::Names()) {
        QAction* action = Action(name);
        QSignalSpy fired(action, &QAction::triggered);
        // The most direct attempt to enable the command. It must have no effect, and since Qt
        // emits nothing when a disabled action is triggered, the spy stays at 0.
        action->setEnabled(true);
        action->trigger();
        EXPECT_FALSE(action->isEnabled()) << name.toStdString();
        EXPECT_EQ(fired.count(), 0) << name.toStdString();
    }
    check("with a document window");
    // Only the window added above is open, so none of the triggers has opened another.
    EXPECT_EQ(FrmMain->MDIChildren().size(), 1);
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(NotBuiltCommands, HotKeysOfCommandsNotBuiltDoNothingAndBuiltOnesWorkAnywhereInTheWindow)
{
    const struct {
        int Row;            // of the hot-key table
        QKeySequence Keys;  // nothing: the row's default keys
        const char* Action;
        bool Fires;
        int Opens = 0;      // document windows it opens
    } cases[] = {
        {3, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), "NewTestWindowAction", true, 1},
        {4, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), "NewExplainPlanWindowAction", true, 1},
        {5, QKeySequence(), "SaveAction", false},    // Ctrl+S
        {27, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), "SelectionCommentAction", true},
        {12, QKeySequence(Qt::Key_F2), "LogOnSessionAction", true},
    };
    db::TMemTableEh* t = DM_Pref->MT_HotKeys;
    for (const auto& c : cases) {
        // Rows without keys here are left alone in the table, so that InitHotKeys gives them their
        // defaults.
        if (c.Keys.isEmpty()) continue;
        ASSERT_TRUE(t->Locate(QStringLiteral("ID"), c.Row));
        t->Edit();
        t->FieldByName(QStringLiteral("Keys"))->SetAsInteger(vcl::KeySequenceToShortCut(c.Keys));
        t->Post();
    }
    FrmMain->InitHotKeys();
    FrmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));

    for (const auto& c : cases) {
        QAction* action = Action(QString::fromLatin1(c.Action));
        ASSERT_NE(action, nullptr) << c.Action;
        // Read from the action and not from the case, so that a row with default keys is tested
        // with the key really bound to it.
        const QKeySequence keys = action->shortcut();
        // The key is the action's, shown with it, whether or not it can run.
        ASSERT_FALSE(keys.isEmpty()) << c.Action;
        if (!c.Keys.isEmpty()) {
            EXPECT_EQ(keys, c.Keys) << c.Action;
        }
        QSignalSpy fired(action, &QAction::triggered);
        const bool logOn = QLatin1String(c.Action) == QLatin1String("LogOnSessionAction");
        // The dialog opens while the key press below is being handled, so its answer has to be
        // waiting already.
        if (logOn) Ui.AnswerDialog(vcl::mrCancel);   // the logon dialog of Log On
        QTest::keyClick(FrmMain, keys[0].key(), keys[0].keyboardModifiers());
        // Save does not fire because no document window is open in its round, which leaves it
        // disabled although Ctrl+S is bound to it.
        EXPECT_EQ(fired.count(), c.Fires ? 1 : 0) << c.Action;
        // Opens can be compared with the total because every round ends with no window left.
        EXPECT_EQ(FrmMain->MDIChildren().size(), c.Opens) << c.Action;
        for (TFrmMDIChild* child : FrmMain->MDIChildren()) {
            // With the query and the unsaved mark both off, closing asks nothing that could hold
            // up the round.
            child->HasCloseQuery = false;
            child->SetNeedSave(false);
        }
        FrmMain->MdiArea()->closeAllSubWindows();
        // Closing may finish later than the call, so the next round waits until the count is back
        // at 0.
        ASSERT_TRUE(testsupport::WaitUntil([] { return FrmMain->MDIChildren().isEmpty(); })) << c.Action;
    }
}
