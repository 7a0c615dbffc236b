// The main window's commands on the active document window: which are enabled after it,
// commit and rollback, saving, Close All with its questions, the hot keys, the "New" menu
// copies, tiling, New Instance and the Help items.

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "core/UDM_Pref.h"
#include "core/UPreferences.h"
#include "framework/UFrmWindowList.h"
#include "platform/dac/OraDataSet.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Menus.h"
#include "shell/UFrmSplash.h"
#include "shell/UNotBuiltCommands.h"

using namespace mainwindowtest;

namespace {

// A name the window does not have gives null, so a test that dereferences the result at once
// relies on the object name being spelled as in the form.
QAction* Action(const char* name)
{
    return FrmMain->findChild<QAction*>(QString::fromLatin1(name));
}

// The query runs on the main session while the tests insert through a tool window's own session,
// so the number read here covers committed rows only. It takes the first field of the first row,
// so the statement must return one.
int Count(const char* sql)
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(QString::fromLatin1(sql));
    q.Open();
    return q.Fields().Fields(0)->AsInteger();
}

// Flattens the menu to one list that can be compared in a single step: top-level separators are
// left out, and the items of a submenu follow their parent, indented by two spaces. Only one level
// of submenu is followed.
QStringList Captions(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        out << a->text();
        if (a->menu())
            for (QAction* s : a->menu()->actions()) out << QStringLiteral("  ") + s->text();
    }
    return out;
}

class MainWindowCommands : public TMainWindowFixture {};

} // namespace

TEST_F(MainWindowCommands, CommandStatesFollowTheActiveWindow)
{
    Prefs().Set(Pref::CBLogoffWithOpenTransaction, 2);
    TFrmSQLWindow* sql = nullptr;
    TTestTool* tool = nullptr;
    // The steps build on each other and cannot be reordered: sql and tool are filled by the second
    // and fourth steps, and the later ones use them through the captured references. Each row
    // gives the states expected after its own step on top of those before it.
    const struct {
        const char* Step;
        std::function<void()> Do;
        // Save, Save As, Save All, Close, Close All, Commit, Rollback
        std::array<bool, 7> Enabled;
    } steps[] = {
        {"no window", [] {}, {0, 0, 0, 0, 0, 0, 0}},
        {"SQL window, clean", [&] { sql = OpenWindow(); }, {0, 1, 1, 1, 1, 0, 0}},
        {"SQL window, unsaved", [&] { sql->SetNeedSave(true); }, {1, 1, 1, 1, 1, 0, 0}},
        {"tool window", [&] { tool = new TTestTool(QStringLiteral("Tool")); Activate(tool); }, {0, 0, 0, 1, 1, 0, 0}},
        {"tool window, open transaction", [&] {
             // The insert opens a transaction in the tool's own session, without going through any
             // command of the window. Leaving for the SQL window and coming back gives the tool a
             // fresh activation, after which Commit and Rollback are expected to be on.
             tool->OraSession1->ExecSQL(QStringLiteral("insert into t values (2, 'b')"));
             Activate(sql);
             Activate(tool);
         }, {0, 0, 0, 1, 1, 1, 1}},
        {"last window closed", [&] {
             // The third step left this window marked as unsaved. With its close query off it goes
             // without a question, which the check for an empty message list at the end of the
             // test relies on.
             sql->HasCloseQuery = false;
             qobject_cast<QMdiSubWindow*>(sql->parentWidget())->close();
             qobject_cast<QMdiSubWindow*>(tool->parentWidget())->close();
         }, {0, 0, 0, 0, 0, 0, 0}},
    };
    // Paired by index with the Enabled array, so the order here must be the order named in the
    // comment on that field; a new command needs an entry in both and a larger bound in the loop.
    const char* names[] = {"SaveAction", "SaveAsAction", "SaveAllAction", "CloseAction", "CloseAllAction",
                           "actCommit", "actRollback"};
    for (const auto& s : steps) {
        s.Do();
        // Runs what the step left in the event queue, so that the states are read after the main
        // window has caught up.
        QCoreApplication::processEvents();
        for (int i = 0; i < 7; ++i) EXPECT_EQ(Action(names[i])->isEnabled(), s.Enabled[i]) << s.Step << ' ' << names[i];
    }
    EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
    // F8 without a window does nothing.
    QSignalSpy executed(FrmMain->actExecute, &QAction::triggered);
    FrmMain->activateWindow();
    QTest::keyClick(FrmMain, Qt::Key_F8);
    EXPECT_EQ(executed.count(), 0);
    EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(MainWindowCommands, CommitAndRollbackEndTheActiveWindowsTransactionAndAFailingCommitIsShown)
{
    auto* tool = new TTestTool(QStringLiteral("Tool"));
    Activate(tool);
    // The rounds share one table that starts with a single row. The first inserts 2 and commits,
    // giving two rows; the second inserts 3 and rolls back, leaving two; the third inserts 4, but
    // its commit fails, so the other session still counts two.
    const struct {
        const char* Command;
        bool Fails;
        int Rows;   // of t afterwards, seen from another session
    } cases[] = {{"actCommit", false, 2}, {"actRollback", false, 2}, {"actCommit", true, 2}};
    int n = 2;
    for (const auto& c : cases) {
        tool->OraSession1->ExecSQL(QStringLiteral("insert into t values (%1, 'x')").arg(n++));
        // The insert goes straight to the session, so the window is told by hand that there is
        // something to commit. No activation follows: the assertion below shows that the flag
        // alone enables the command.
        tool->SetCanCommitRollback(true);
        ASSERT_TRUE(Action(c.Command)->isEnabled()) << c.Command;
        // Only the failing round registers an answer for COMMIT; 0 marks the others, so that
        // nothing is removed for them. The handler is taken away right after the trigger,
        // otherwise it could also answer commits made later.
        const int handler = c.Fails ? Server->On(QStringLiteral("COMMIT"), dac::standin::TStandinAnswer::Error(
                                                                                 2091, QStringLiteral("transaction rolled back")))
                                    : 0;
        Action(c.Command)->trigger();
        if (handler) Server->RemoveHandler(handler);
        EXPECT_EQ(Count("select count(*) from t"), c.Rows) << c.Command;
        // The flag stays cleared, also after a failure, and the commands follow the session.
        EXPECT_FALSE(tool->FCanCommitRollback);
        EXPECT_FALSE(FrmMain->actCommit->isEnabled());
        // The whole list is compared, so a round that should succeed must show no error at all.
        // The server's number 2091 appears padded to five digits, as ORA-02091.
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
                  c.Fails ? QStringList{QStringLiteral("ORA-02091: transaction rolled back")} : QStringList())
            << c.Command;
        // Messages add up over the rounds; without this the text of one would be counted against
        // the next.
        Ui.Messages.clear();
    }
}

TEST_F(MainWindowCommands, SaveSaveAsAndSaveAllReachTheScriptWindows)
{
    auto* first = new TTestScript(QStringLiteral("First"), Log);
    auto* tool = new TTestTool(QStringLiteral("Tool"));
    auto* second = new TTestScript(QStringLiteral("Second"), Log);
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_TRUE(sql);
    Q_UNUSED(tool);
    // These two activations fix the order the checks depend on: Second ends up active and so takes
    // Save and Save As, while First comes after it in Save All.
    Activate(first);
    Activate(second);
    second->SetNeedSave(true);
    ASSERT_TRUE(FrmMain->SaveAction->isEnabled());
    FrmMain->SaveAction->trigger();
    // Saving has cleared the unsaved mark set above, so Save goes off again. Save As needs no
    // unsaved text and still works on the next line.
    EXPECT_FALSE(FrmMain->SaveAction->isEnabled());
    Action("SaveAsAction")->trigger();
    EXPECT_EQ(Log, QStringList({"save Second", "saveas Second"}));
    Log.clear();
    // Every script window in child order (the active one first); the tool window is passed over.
    Action("SaveAllAction")->trigger();
    // The SQL window is open as well but leaves no entry in Log, so only the two test scripts are
    // listed.
    EXPECT_EQ(Log, QStringList({"save Second", "save First"}));
}

TEST_F(MainWindowCommands, CloseAllStopsAtACancelAndLeavesTheRestOpen)
{
    auto* first = new TTestScript(QStringLiteral("First"), Log);
    auto* second = new TTestScript(QStringLiteral("Second"), Log);
    auto* third = new TTestScript(QStringLiteral("Third"), Log);
    Q_UNUSED(first);
    // The windows are closed from the active one back: Third closes, Second refuses, and First is
    // never asked, which is why Log has two entries and not three.
    second->CancelClose = true;
    Action("CloseAllAction")->trigger();
    EXPECT_EQ(Log, QStringList({"close Third", "close Second"}));
    QStringList open;
    for (TFrmMDIChild* w : FrmMain->MDIChildren()) open << w->objectName();
    EXPECT_EQ(open, QStringList({"Second", "First"}));
    Q_UNUSED(third);
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // With the refusal lifted, a second run takes the two windows that stayed open, so the
    // cancelled run has left nothing behind that blocks a later one.
    second->CancelClose = false;
    Action("CloseAllAction")->trigger();
    EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
    // Each window has a panel in the window list, and the panels must go together with the
    // windows.
    EXPECT_EQ(FrmWindowList->Panels().size(), 0);
}

TEST_F(MainWindowCommands, CloseAllAsksAboutAnExecutingWindowNoKeepsEverythingYesBreaksAndGoesOn)
{
    auto* script = new TTestScript(QStringLiteral("Script"), Log);
    Q_UNUSED(script);
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_TRUE(sql);
    sql->SMSQLWin->SetText(QStringLiteral("update t set name = 'z'"));
    // Holds the server inside the update, so the window stays in its executing state for as long
    // as the checks need it. The latch must be set before Execute is triggered.
    auto latch = Server->BlockNextCall(QStringLiteral("^update t set name = 'z'"));
    QStringList afterNo;
    bool asked = false;
    // Execute below does not return until the run is over, but it lets events through meanwhile.
    // The timer uses that: its handler is where Close All is tried while the statement is still
    // held at the server.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Ticks that come before the call has reached the server are passed over. The flag is set
        // and the timer stopped before Close All is triggered, since its questions may process
        // events and would otherwise let the handler enter itself again.
        if (asked || !latch->IsBlocked()) return;
        asked = true;
        poll.stop();
        // The answer is queued first because the question is asked, and answered, inside the
        // trigger call. After No both windows must still be there and the call still held, so the
        // run was not touched.
        Ui.Answer(vcl::IDNO);
        FrmMain->CloseAllAction->trigger();
        for (TFrmMDIChild* w : FrmMain->MDIChildren()) afterNo << w->WindowClassName();
        EXPECT_TRUE(latch->IsBlocked());
        // Yes breaks the run; the window closes once the run has returned, then the others.
        Ui.Answer(vcl::IDYES);
        Ui.Answer(vcl::IDNO);   // "Save changes?" of the typed text: closed unsaved
        FrmMain->CloseAllAction->trigger();
        // The break has already reached the server when Close All returns. The window itself
        // cannot close yet, because its run is still on the stack below this handler; the wait at
        // the end of the test allows for that.
        EXPECT_TRUE(latch->WasBroken());
    });
    poll.start(1);
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(asked);
    // The SQL window comes first because it was opened last and is active.
    EXPECT_EQ(afterNo, QStringList({"TFrmSQLWindow", "TFrmMDIChildWithScript"}));
    EXPECT_TRUE(testsupport::WaitUntil([] { return FrmMain->MDIChildren().isEmpty(); }));
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
              QStringList(2, QStringLiteral("Script is still executing.\r\nDo you want terminate execution?"))
                  << QStringLiteral("Save changes?"));
    // One entry for two Close All commands: No ended the first before it got to the script window,
    // and only the second closed it.
    EXPECT_EQ(Log, QStringList({"close Script"}));
}

TEST_F(MainWindowCommands, HotKeysComeFromTheTable)
{
    db::TMemTableEh* t = DM_Pref->MT_HotKeys;
    // Changes the stored row only; the actions keep their old keys until InitHotKeys runs. An
    // unknown ID fails the assertion, but that leaves just this lambda and the test goes on.
    const auto setKeys = [t](int id, const QKeySequence& keys) {
        ASSERT_TRUE(t->Locate(QStringLiteral("ID"), id)) << id;
        t->Edit();
        t->FieldByName(QStringLiteral("Keys"))->SetAsInteger(vcl::KeySequenceToShortCut(keys));
        t->Post();
    };
    // Id finds the row in the hot-key table, while the position in this array chooses the test
    // key, so entries can be moved freely. The two key ranges cover 52 rows; there are 33 here.
    const struct {
        int Id;
        const char* Action;   // nullptr: no main-window action
    } rows[] = {
        {1, "NewSQLWindowAction"}, {2, "NewCommandWindowAction"}, {3, "NewTestWindowAction"},
        {4, "NewExplainPlanWindowAction"}, {29, "OpenAction"}, {5, "SaveAction"}, {6, "SaveAsAction"},
        {7, "SaveAllAction"}, {8, "NewEmailAction"}, {9, "CloseAction"}, {10, "CloseAllAction"},
        {11, "NewInstanceAction"}, {18, "IndentAction"}, {19, "UnindentAction"}, {20, "UppercaseAction"},
        {21, "LowercaseAction"}, {27, "SelectionCommentAction"}, {28, "SelectionUnCommentAction"},
        {32, "DBMSOutputAction"}, {12, "LogOnSessionAction"}, {13, "LogOffSessionAction"}, {14, "actExecute"},
        {15, "actBreak"}, {16, "actCommit"}, {17, "actRollback"}, {30, "actExecuteNonStop"},
        {31, "actExecuteCurrentSQL"}, {33, nullptr}, {22, nullptr}, {23, nullptr}, {24, nullptr}, {25, nullptr},
        {26, nullptr},
    };
    // A key of its own for every row: Ctrl+Alt+A, B, ..., then Ctrl+Alt+Shift+A, ...
    const auto keyOf = [](int i) {
        // Index 0 gives Ctrl+Alt+A and 25 gives Ctrl+Alt+Z; 26 starts again with Ctrl+Alt+Shift+A,
        // and the last row, 32, gets Ctrl+Alt+Shift+G.
        return i < 26 ? QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_A + i))
                      : QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key(Qt::Key_A + i - 26));
    };
    // All rows are written before the one InitHotKeys call. As no two share a key, an action that
    // took the key of another row fails the comparison below.
    for (int i = 0; i < int(std::size(rows)); ++i) setKeys(rows[i].Id, keyOf(i));
    FrmMain->InitHotKeys();
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].Id);
        if (rows[i].Action) {
            EXPECT_EQ(Action(rows[i].Action)->shortcut(), keyOf(i));
        } else {
            // Such a row must not lend its key to some other action by mistake, so every action of
            // the window is looked through, whatever its name.
            for (QAction* a : FrmMain->findChildren<QAction*>()) EXPECT_NE(a->shortcut(), keyOf(i)) << a->objectName().toStdString();
        }
    }

    // A code that names no key leaves the action without one, and says nothing.
    ASSERT_TRUE(t->Locate(QStringLiteral("ID"), 15));
    t->Edit();
    t->FieldByName(QStringLiteral("Keys"))->SetAsInteger(vcl::scCtrl | 0xFF);
    t->Post();
    FrmMain->InitHotKeys();
    EXPECT_TRUE(FrmMain->actBreak->shortcut().isEmpty());

    // Keys 0 for Execute: F8 does nothing, also with a window that can execute.
    setKeys(14, QKeySequence());
    FrmMain->InitHotKeys();
    EXPECT_TRUE(FrmMain->actExecute->shortcut().isEmpty());
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_TRUE(sql && FrmMain->actExecute->isEnabled());
    QSignalSpy executed(FrmMain->actExecute, &QAction::triggered);
    FrmMain->activateWindow();
    // Qt delivers shortcuts in the active window only. Without this wait a count of 0 could simply
    // mean that the key never arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    QTest::keyClick(sql->SMSQLWin, Qt::Key_F8);
    EXPECT_EQ(executed.count(), 0);

    // One key on two rows runs the first enabled one of the table's order.
    const struct {
        int First, Second;
        const char* Runs;
        const char* Idle;
    } shared[] = {
        {9, 10, "CloseAction", "CloseAllAction"},    // both enabled: the first
        {16, 5, "SaveAction", "actCommit"},   // the first cannot run (nothing to commit): the second
    };
    // Enables Save for the second pair. Without it neither Commit nor Save could run, and the
    // shared key would have nothing to choose.
    sql->SetNeedSave(true);
    for (const auto& c : shared) {
        const QKeySequence keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F9);
        setKeys(c.First, keys);
        setKeys(c.Second, keys);
        FrmMain->InitHotKeys();
        // The spies have connections of their own, so they go on counting when the main window's
        // handler is cut off below. Cutting it keeps the SQL window open in the first round, and
        // the second round needs it.
        QSignalSpy runs(Action(c.Runs), &QAction::triggered), idle(Action(c.Idle), &QAction::triggered);
        // Close asks nothing of the window here: its text is not saved and the test only counts.
        QObject::disconnect(Action(c.Runs), &QAction::triggered, FrmMain, nullptr);
        QTest::keyClick(sql->SMSQLWin, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(runs.count(), 1) << c.Runs;
        EXPECT_EQ(idle.count(), 0) << c.Idle;
        // Both rows give the key back before the next pair takes it. Otherwise Close, still
        // enabled, would hold the same key as Commit and Save in the second round.
        setKeys(c.First, QKeySequence());
        setKeys(c.Second, QKeySequence());
    }
}

TEST_F(MainWindowCommands, InAnEditorTheKeyMapHoldsItsKeysAndOtherMainWindowKeysGoFirst)
{
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_TRUE(sql);
    editor::TSyntaxMemo* memo = sql->SMSQLWin;
    // Puts the key map in front of this editor, so each key typed there is offered to the map
    // before the main window's shortcuts.
    auto* keys = new editor::TKeyDispatcher(memo, DM_Pref->SyntKeyMapping1);
    FrmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    memo->setFocus();
    // Text tells where a key ended up: a tab shows that the map ran its own command, and an empty
    // text after a letter as second stroke shows that the map took the letter instead of letting
    // it be typed.
    const struct {
        const char* Action;
        QKeySequence Keys;
        bool Enabled;
        bool Fires;
        QString Text;   // of the editor afterwards
        Qt::Key Second = Qt::Key_unknown;   // the second stroke of the map's key
    } cases[] = {
        // Ctrl+I is the map's "Insert Tab Char", enabled Indent or not.
        {"IndentAction", QKeySequence(Qt::CTRL | Qt::Key_I), false, false, QStringLiteral("\t")},
        {"IndentAction", QKeySequence(Qt::CTRL | Qt::Key_I), true, false, QStringLiteral("\t")},
        // Ctrl+E starts the map's incremental search, which takes the "x" typed next.
        {"actSQLStatementsHistory", QKeySequence(Qt::CTRL | Qt::Key_E), true, false, QString(), Qt::Key_X},
        // Ctrl+O begins the map's selection-mode keys.
        {"OpenAction", QKeySequence(Qt::CTRL | Qt::Key_O), true, false, QString(), Qt::Key_K},
        // A key the map does not hold goes to the main window.
        {"UnindentAction", QKeySequence(Qt::CTRL | Qt::Key_U), true, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        memo->SetText(QString());
        QAction* action = Action(c.Action);
        // The editing commands come later: here the command is enabled by hand.
        if (c.Enabled && action->actionGroup()) action->actionGroup()->removeAction(action);
        // Set only after the action has left its group, because a disabled action group in Qt
        // keeps its members disabled.
        action->setEnabled(c.Enabled);
        // The keys pressed are the default ones, so this catches a changed default before it can
        // make the case meaningless.
        ASSERT_EQ(action->shortcut(), c.Keys);
        QSignalSpy fired(action, &QAction::triggered);
        QTest::keyClick(memo, c.Keys[0].key(), c.Keys[0].keyboardModifiers());
        if (c.Second != Qt::Key_unknown) QTest::keyClick(memo, c.Second);
        EXPECT_EQ(fired.count(), c.Fires ? 1 : 0);
        EXPECT_EQ(memo->Text(), c.Text);
        // No key sequence may be left half done, or the first key of the next case would be read
        // as its continuation.
        EXPECT_FALSE(keys->Pending());
        // The incremental search stays open after the "x"; Escape ends it so that it does not
        // swallow the next case's key.
        if (keys->Searching()) QTest::keyClick(memo, Qt::Key_Escape);
    }
}

TEST_F(MainWindowCommands, FileNewIsFilledOnceWithoutTheHiddenItemsAndTheWindowListGetsTheSame)
{
    QMenu* file = FrmMain->File1;
    // The submenu is filled when the File menu is about to open, so the signal is emitted by hand.
    // The second emission below must not append the items again.
    emit file->aboutToShow();
    const QStringList once = Captions(FrmMain->New1);
    emit file->aboutToShow();
    EXPECT_EQ(Captions(FrmMain->New1), once);
    EXPECT_EQ(once, QStringList({"Program Window", "  Blank", "  Function", "  Procedure", "  Package", "  Trigger",
                                 "  Type", "  Java Source", "Object Window", "  Table", "  Sequence", "  Synonym",
                                 "  View", "  Library", "  Directory", "  Queue", "  Queue Table", "  User", "  Role",
                                 "  Database Link", "  Materialized View", "SQL Window", "Command Window",
                                 "Explain Plan Window", "Test Window"}));
    // "SQL Window", "Command Window" and "Test Window" of the copy open one.
    for (QAction* a : FrmMain->New1->actions()) {
        if (a->text() == QLatin1String("SQL Window")) { EXPECT_TRUE(a->isEnabled()); }
        if (a->text() == QLatin1String("Command Window")) { EXPECT_TRUE(a->isEnabled()); }
        if (a->text() == QLatin1String("Test Window")) { EXPECT_TRUE(a->isEnabled()); }
    }
    auto* w = new TTestTool(QStringLiteral("Tool"));
    // Called twice for the same reason as above: a second opening of the popup must leave the list
    // as it was. The two popups have a copy each, New1 for a panel and New2 for the list itself.
    FrmWindowList->PopupMenuPanelWindowPopup(w->pPanelWindow);
    FrmWindowList->PopupMenuPanelWindowPopup(w->pPanelWindow);
    EXPECT_EQ(Captions(FrmWindowList->New1), once);
    FrmWindowList->PopupMenuFrmWindowListPopup();
    EXPECT_EQ(Captions(FrmWindowList->New2), once);
}

TEST_F(MainWindowCommands, TilingMakesRowsAndColumns)
{
    QList<QWidget*> windows;
    for (const char* name : {"A", "B", "C"}) windows << new TTestTool(QString::fromLatin1(name));
    // Tiling works in the viewport, not in the whole MDI area, so the expected sizes are taken
    // from there.
    const QSize area = FrmMain->MdiArea()->viewport()->size();
    FrmMain->WindowTileHorizontal1->trigger();
    // Qt lists the subwindows in creation order by default, so index i is the same window in both
    // loops, however the stacking changes.
    QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->geometry().left(), 0);
        EXPECT_EQ(subs[i]->width(), area.width());
        // The division drops the remainder: with a height of 700 the rows start at 0, 233 and 466.
        // The columns below follow the same rule with the width.
        EXPECT_EQ(subs[i]->geometry().top(), i * (area.height() / 3));
    }
    FrmMain->WindowTileVertical1->trigger();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->geometry().top(), 0);
        EXPECT_EQ(subs[i]->height(), area.height());
        EXPECT_EQ(subs[i]->geometry().left(), i * (area.width() / 3));
    }
}

TEST_F(MainWindowCommands, NewInstanceStartsTheProgramAgainAndTheHelpItemsShowWhatTheyHave)
{
    QStringList started;
    const auto keep = UFrmMain::StartDetachedProcess;
    // The replacement records the call and starts nothing. It refers to the local list, so the
    // kept function has to be put back before the test ends.
    UFrmMain::StartDetachedProcess = [&](const QString& program, const QStringList& args) {
        started << program << args;
        return true;
    };
    FrmMain->NewInstanceAction->trigger();
    UFrmMain::StartDetachedProcess = keep;
    // Program and arguments go into the same list, so a single entry also proves that no arguments
    // were passed.
    EXPECT_EQ(started, QStringList({QCoreApplication::applicationFilePath()}));
    // The feedback address is empty in this build: the item is not shown.
    EXPECT_FALSE(FrmMain->mGiveUsYourIdeas->isVisible());
    // About is the splash, closed by a click.
    FrmSplash = new TFrmSplash();
    // Queued before the trigger, because the dialog is shown and answered inside it.
    Ui.AnswerDialog(vcl::mrOk);
    FrmMain->NAbout->trigger();
    EXPECT_TRUE(FrmSplash->bCanCloseOnClick);
    EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")).size(), 1);
    delete FrmSplash;
    // The pointer is global; cleared, it does not leave later code with a deleted form.
    FrmSplash = nullptr;
}

// Tools, Compare, "Compare Files" starts the file compare program with no files (it asks for
// them); without one, the message says where to name one, and nothing starts.
TEST_F(MainWindowCommands, CompareFilesStartsTheFileCompareProgramWithNoFiles)
{
    QStringList started;
    const auto keep = UFrmMain::StartDetachedProcess;
    UFrmMain::StartDetachedProcess = [&](const QString& program, const QStringList& args) {
        started << program << args;
        return true;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("mycompare"));
    {
        // An existing file with the execute bit stands for the compare program. It is never run,
        // because the starter was replaced above.
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const QAction* compare = Action("CompareFiles1");
    ASSERT_TRUE(compare);
    EXPECT_TRUE(compare->isEnabled());
    Prefs().Set(Pref::EFileCompareProgram, program);
    FrmMain->CompareFiles1->trigger();
    EXPECT_EQ(started, QStringList{program});
    started.clear();
    // A path in the same folder that was never created, so the lookup fails while the preference
    // itself is filled in.
    Prefs().Set(Pref::EFileCompareProgram, dir.filePath(QStringLiteral("missing")));
    FrmMain->CompareFiles1->trigger();
    UFrmMain::StartDetachedProcess = keep;
    // Takes the path out of the preference, since the folder it points into is deleted together
    // with dir.
    Prefs().Set(Pref::EFileCompareProgram, QString());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{QStringLiteral("File \"%1\" not found.").arg(dir.filePath(QStringLiteral("missing")))});
}

TEST_F(MainWindowCommands, EveryToolbarHasOneButtonWithItsTag)
{
    const QWidget* panel = FrmMain->findChild<QWidget*>(QStringLiteral("PanelMainMenu"));
    ASSERT_TRUE(panel);
    // Only direct children of the panel count, so a toolbar nested deeper would not change the
    // total below.
    const QList<QWidget*> bars = panel->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^ToolBar")),
                                                               Qt::FindDirectChildrenOnly);
    EXPECT_EQ(bars.size(), 41);
    QStringList order;
    for (QWidget* bar : bars) {
        const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
        QList<QToolButton*> own;
        // Buttons without a Tag property are passed over, so the number checked is that of tagged
        // buttons: three in ToolBarMacro, one in every other bar.
        for (QToolButton* b : buttons)
            if (b->property("Tag").isValid()) own << b;
        EXPECT_EQ(own.size(), bar->objectName() == QLatin1String("ToolBarMacro") ? 3 : 1) << bar->objectName().toStdString();
        for (QToolButton* b : own) {
            // Joining name and tag lets one comparison check both the order of the bars and the
            // values. The two need not agree: tbPrint with 5 stands before tbSave with 4.
            order << b->objectName() + QLatin1Char('=') + b->property("Tag").toString();
        }
    }
    EXPECT_EQ(order.mid(0, 6), QStringList({"tbNew=1", "tbLogOn=2", "tbPrint=5", "tbSave=4", "tbLogOff=3", "tbExecute=6"}));
    EXPECT_EQ(order.last(), QStringLiteral("ToolButton1=6"));
    EXPECT_TRUE(order.contains(QStringLiteral("tbSeparator=-22")));
    // Never a click that does nothing: buttons without a command, or whose command is still to
    // come, are disabled.
    for (const char* name : {"tbPageSetup", "tbPrintSetup", "tbSeparator", "tbPrint", "tbCodeAssistant", "tbGotoLine"})
        EXPECT_FALSE(FrmMain->findChild<QToolButton*>(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char* name : {"tbReopen", "tbSessions"})
        EXPECT_TRUE(FrmMain->findChild<QToolButton*>(QString::fromLatin1(name))->isEnabled()) << name;
}
