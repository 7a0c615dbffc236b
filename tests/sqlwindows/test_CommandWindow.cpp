// The command window as a window: its pages, status panels and components, the New command,
// the routes and the kinds that open one, session restore, and the SQL window's offer to run
// a script holding SQL*Plus commands in one.

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QFile>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UNativeXmlIg.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UCmdExec.h"
#include "sqlwindows/UFrmCommandWindow.h"
#include "support/SQLWindowFixture.h"
#include "support/Waiting.h"

namespace {

// Drives real command windows through the main window's actions, with dialogs answered through Ui
// and the server's log open to checks. The usual path of a test is to open a window, put text on
// the Editor page's SMSQLWin, trigger actExecute, call WaitForRuns, then read the console, SMCmd.
// Execute returns while the run is still under way, so a check made before WaitForRuns could see a
// half-written console. The windows, the server and the queued answers are shared through the
// fixture, which is why tests clear the log or the messages before the step they measure.
class CommandWindowTest : public testsupport::TSQLWindowFixture {
protected:
    // The newest document window when it is a command window.
    static TFrmCommandWindow* Newest()
    {
        // CreationOrder puts the window made last at the end of the list, whichever one is active.
        // The cast gives nullptr when that last window is of another kind, even if older command
        // windows are open, so callers check the result before using it.
        const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr : qobject_cast<TFrmCommandWindow*>(subs.last()->widget());
    }
    static QList<TFrmCommandWindow*> CommandWindows()
    {
        QList<TFrmCommandWindow*> r;
        for (TFrmMDIChild* w : FrmMain->MDIChildren())
            if (auto* c = qobject_cast<TFrmCommandWindow*>(w)) r << c;
        return r;
    }
    TFrmCommandWindow* OpenCommandWindow()
    {
        auto* w = testsupport::OpenNewWindow<TFrmCommandWindow>(FrmMain->NewCommandWindowAction);
        // A window without a connection is recorded as a failure but still returned. A null window
        // skips the check, as there is no session to look at, and the caller's own ASSERT_NE then
        // ends the test.
        if (w) { EXPECT_TRUE(w->OraSession1->Connected()); }
        return w;
    }
    // Handles events until no command window runs anything (each run's end handled).
    static void WaitForRuns()
    {
        // The list of windows is built anew at each check, because handling events can open or
        // close windows during the wait. With no command window open the loop finds nothing
        // running and the wait is met at once. Running out of time fails the test through
        // EXPECT_TRUE but does not end it.
        EXPECT_TRUE(testsupport::WaitUntil([] {
            for (TFrmCommandWindow* w : CommandWindows())
                if (w->FCmdEngine->bScriptExecuting) return false;
            return true;
        }, 20000));
    }
    static void CloseAll()
    {
        for (TFrmMDIChild* w : FrmMain->MDIChildren()) {
            // The close query is switched off before the close, and it is the surrounding
            // QMdiSubWindow that is closed, not the form inside it.
            w->HasCloseQuery = false;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
        }
        // A widget deleted through deleteLater exists until its DeferredDelete event is handled.
        // Sending those events here, for all receivers, makes the windows really gone on return;
        // the restore test checks for an empty window list right after this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(CommandWindowTest, NewCommandOpensTheWindowWithItsPagesPanelsAndComponents)
{
    ASSERT_TRUE(FrmMain->NewCommandWindowAction->isEnabled());
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    // Just the end of the title is compared, so whatever the window puts before it does not matter
    // here.
    EXPECT_TRUE(w->windowTitle().endsWith(QLatin1String("Command Window"))) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->isVisible());

    // The pages: the console first and shown.
    auto* pages = w->findChild<QTabWidget*>(QStringLiteral("PCCmdWnd"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->widget(0)->objectName(), QStringLiteral("TSCommand"));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Command"));
    EXPECT_EQ(pages->widget(1)->objectName(), QStringLiteral("TSEditor"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Editor"));
    EXPECT_EQ(pages->currentWidget(), w->TSCommand);
    EXPECT_EQ(w->findChild<editor::TSyntaxMemo*>(QStringLiteral("SMCmd"))->parentWidget(), w->TSCommand);
    EXPECT_EQ(w->findChild<editor::TSyntaxMemo*>(QStringLiteral("SMSQLWin"))->parentWidget(), w->TSEditor);
    // The editing commands act on the page shown.
    EXPECT_EQ(w->GetActiveSynMemo(), w->SMCmd);
    // GetActiveSynMemo follows the current page, so it is asked again after a page change. The
    // page is then set back, leaving the window as it opened.
    pages->setCurrentWidget(w->TSEditor);
    EXPECT_EQ(w->GetActiveSynMemo(), w->SMSQLWin);
    pages->setCurrentWidget(w->TSCommand);
    // The console has no gutter; the script has line numbers.
    EXPECT_EQ(w->SMCmd->marginWidth(0), 0);
    EXPECT_GT(w->SMSQLWin->marginWidth(0), 0);
    // The failing runs in later tests are recognised by this style: they read its ranges from the
    // console to find the ORA- lines.
    EXPECT_TRUE(w->SMCmd->HasUserStyle(QStringLiteral("StyleRedLine")));

    // The indicator panels, left to right, on the status bar: black while on, grey while off.
    auto* bar = w->findChild<QStatusBar*>(QStringLiteral("StatusBarSQLWindow"));
    ASSERT_NE(bar, nullptr);
    auto* holder = bar->findChild<QWidget*>(QStringLiteral("PanelCmdControlBtns"));
    ASSERT_NE(holder, nullptr);
    // The colours are compared by exact value; this grey has the same RGB as Qt::gray.
    const QColor black(0, 0, 0), grey(160, 160, 164);
    const struct {
        const char* Name;
        const char* Caption;
        const char* Hint;
        QColor Color;
    } panels[] = {
        {"PanelTiming", "TMG", "Timing", grey},       {"PanelEcho", "ECH", "Ehco", grey},
        {"PanelFeedback", "FDB", "Feedback", black},  {"PanelHeading", "HDG", "Heading", black},
        {"PanelAutoprint", "APR", "Autoprint", black}, {"PanelTermout", "TRM", "Termout", black},
        {"PanelVerify", "VER", "Verify", grey},
    };
    // Starting at -1 lets the first panel stand at x = 0. From then on each panel must lie further
    // right than the one before, so the order of the table is itself the expected order on the
    // bar.
    int left = -1;
    for (const auto& p : panels) {
        auto* l = holder->findChild<QLabel*>(QLatin1String(p.Name));
        ASSERT_NE(l, nullptr) << p.Name;
        EXPECT_EQ(l->text(), QLatin1String(p.Caption));
        EXPECT_EQ(l->toolTip(), QLatin1String(p.Hint));
        EXPECT_EQ(l->palette().color(QPalette::WindowText), p.Color) << p.Name;
        EXPECT_EQ(l->width(), 32) << p.Name;
        EXPECT_GT(l->x(), left) << p.Name;
        left = l->x();
    }
    w->SetStatusBarStatus(QStringLiteral("Script executed"));
    EXPECT_EQ(w->StatusText(), QStringLiteral("Script executed"));

    // The components the interpreter works through, on the window's session.
    auto* query = w->findChild<dac::TOraQuery*>(QStringLiteral("OraQueryCmdWnd"));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->FetchRows(), 15);
    EXPECT_TRUE(query->UniDirectional());
    EXPECT_FALSE(query->AutoCommit());
    // The query and the script below must use the window's one session: work done through either
    // then belongs to the same transaction, and a commit covers both.
    EXPECT_EQ(query->Session(), w->OraSession1);
    auto* script = w->findChild<dac::TOraScript*>(QStringLiteral("OraScript1"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Session(), w->OraSession1);
    ASSERT_NE(w->FCmdEngine, nullptr);
    // These compare pointers, so the engine must work on the window's own console, query, script
    // and session, not on equal-looking objects of its own.
    EXPECT_EQ(w->FCmdEngine->SMCmd, w->SMCmd);
    EXPECT_EQ(w->FCmdEngine->OraQueryCmdWnd, query);
    EXPECT_EQ(w->FCmdEngine->OraScript1, script);
    EXPECT_EQ(w->FCmdEngine->OraSession1, w->OraSession1);
    // Tests that a handler is assigned, without calling it.
    EXPECT_TRUE(static_cast<bool>(query->AfterExecute));
    EXPECT_TRUE(static_cast<bool>(script->AfterExecute));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(CommandWindowTest, ExecuteFromTheEditorPageShowsTheCommandPageAndEndsIdle)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    // The run starts from the Editor page on purpose: on the Command page, which a new window
    // shows, the page check after the run would pass even if Execute changed nothing.
    w->PCCmdWnd->setCurrentWidget(w->TSEditor);
    w->SMSQLWin->SetText(QStringLiteral("select * from t;"));
    FrmMain->actExecute->trigger();
    WaitForRuns();
    EXPECT_EQ(w->PCCmdWnd->currentWidget(), w->TSCommand);
    // Once the run is over the actions are back in their idle state: Execute offered, Break not,
    // and the window's own flag agrees with the Break action.
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    EXPECT_FALSE(w->FCanBreak);
    // The text stays on its page.
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("select * from t;"));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(CommandWindowTest, NewCmdWindowWithTextShowsTheTextOnTheEditorPage)
{
    // Checked first, so that a route nobody has set shows up as such and not as a missing window
    // further down.
    ASSERT_TRUE(UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::NewCmdWindowWithText));
    UObjectsOperations::NewCmdWindowWithText(QStringLiteral("set define off\nselect * from t;"));
    TFrmCommandWindow* w = Newest();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->PCCmdWnd->currentWidget(), w->TSEditor);
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("set define off\nselect * from t;"));
    EXPECT_EQ(w->GetActiveSynMemo(), w->SMSQLWin);
    EXPECT_TRUE(w->windowTitle().endsWith(QLatin1String("Command Window"))) << w->windowTitle().toStdString();
}

TEST_F(CommandWindowTest, WindowsMadeByKindTakeTheirTextOnTheEditorPage)
{
    // What "Change Window to", the Files panel's "Open as" and the DDL target make.
    TFrmMDIChildWithScript* made = UFrmMDIChildWithScript::NewScriptWindow(QStringLiteral("TFrmCommandWindow"), FrmMain);
    auto* w = qobject_cast<TFrmCommandWindow*>(made);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PCCmdWnd->currentWidget(), w->TSEditor);
    EXPECT_EQ(w->GetActiveSynMemo(), w->SMSQLWin);

    // A SQL window changed into a command window: its text on the Editor page.
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_NE(sql, nullptr);
    sql->SMSQLWin->SetText(QStringLiteral("select * from t;"));
    // Calls the menu's popup handler directly, without showing a menu. It comes before the item is
    // looked up, so that the visibility checked below is the one a user would get.
    sql->ChangeWindowToMDIChild1Popup();
    QAction* item = sql->ChangeWindowToMDIChild1->findChild<QAction*>(QStringLiteral("TFrmCommandWindow"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    item->trigger();
    // The SQL window is replaced, and its deletion may still be queued. Without this step the loop
    // at the end could still find it among the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TFrmCommandWindow* changed = Newest();
    ASSERT_NE(changed, nullptr);
    // Two command windows are now open: w, made by kind above, and the one the menu made. Newest
    // goes by creation order, and this line makes sure that it did not simply return w.
    EXPECT_NE(changed, w);
    EXPECT_EQ(changed->PCCmdWnd->currentWidget(), changed->TSEditor);
    EXPECT_EQ(changed->SMSQLWin->Text(), QStringLiteral("select * from t;"));
    // The console may well hold text of its own, such as the connection lines; what it must not
    // hold is the script.
    EXPECT_TRUE(changed->SMCmd->Text().isEmpty() || !changed->SMCmd->Text().contains(QLatin1String("from t")));
    // No SQL window may be left, which shows that the change replaced the window and did not add a
    // second one beside it.
    for (TFrmMDIChild* c : FrmMain->MDIChildren()) EXPECT_EQ(qobject_cast<TFrmSQLWindow*>(c), nullptr);
}

TEST_F(CommandWindowTest, ACommandWindowComesBackFromABackup)
{
    // The start-up's own restore check is not what this test runs.
    FrmMain->TimerStartUp->stop();
    // With both timers stopped, no timed backup or restore can come between the calls below and
    // change the file or the set of windows.
    FrmMain->TimerBackup->stop();
    UFrmRestoreWindows::EndStartupCheck();
    UObjectsOperations::NewCmdWindowWithText(QStringLiteral("set timing on\nselect * from t;"));
    ASSERT_EQ(CommandWindows().size(), 1);
    // An empty one is not kept.
    FrmMain->NewCommandWindowAction->trigger();
    // Two windows are open from here on, one with text and one without. The single node expected
    // in the file below shows that the empty one was left out.
    ASSERT_EQ(CommandWindows().size(), 2);
    UFrmRestoreWindows::SaveBackupWindowsForRestore(false);
    // The saved file is read next, so the backups must be finished first; reading earlier could
    // find a missing or older file.
    UFrmRestoreWindows::WaitForBackups();
    TNativeXmlIg doc;
    doc.LoadFromFile(UFrmRestoreWindows::GetRestoreFileName());
    const TXmlNodeIg* windows = doc.Root()->NodeByName(QStringLiteral("windows"));
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(windows->Nodes.size(), 1);
    // The node stores the kind of window as its caption, not as the class name TFrmCommandWindow
    // that NewScriptWindow takes.
    EXPECT_EQ(windows->Nodes.first()->NodeByName(QStringLiteral("class"))->Value, QStringLiteral("Command Window"));

    // Everything is closed before the restore, so a window found afterwards can only have come
    // from the file.
    CloseAll();
    ASSERT_TRUE(FrmMain->MDIChildren().isEmpty());
    UFrmRestoreWindows::RestoreBackupWindows();
    const QList<TFrmCommandWindow*> back = CommandWindows();
    ASSERT_EQ(back.size(), 1);
    // The text went in with "\n" and comes back with "\r\n", so the expected string differs from
    // the one passed to NewCmdWindowWithText above.
    EXPECT_EQ(back.first()->SMSQLWin->Text(), QStringLiteral("set timing on\r\nselect * from t;"));
    EXPECT_EQ(back.first()->PCCmdWnd->currentWidget(), back.first()->TSEditor);
    EXPECT_EQ(FrmMain->MDIChildren().size(), 1);
}

TEST_F(CommandWindowTest, SqlWindowOffersACommandWindowForSqlPlusCommandsButNotForRemOrPrompt)
{
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_NE(sql, nullptr);
    const QString question = QStringLiteral("The script holds SQL*Plus commands (%1). Run it in a Command Window?");
    // Each row runs in the same SQL window. Line is what the question must name: in the second row
    // that is "@setup.sql", found behind an ordinary insert and a comment. Rows without a question
    // leave Answer at 0, which is not mrYes, so they take the branch that expects the SQL window
    // to run the text.
    const struct {
        const char* Text;
        const char* Line;   // the command the question names; nullptr: nothing is asked
        int Answer;
        QStringList Sent;   // what the SQL window sends
    } cases[] = {
        // Yes: the whole text goes to a new command window; nothing is sent here.
        {"SET DEFINE OFF\ninsert into t values (5, 'a&b');", "SET DEFINE OFF", vcl::mrYes, {}},
        {"insert into t values (6, 'x');\n-- a note\n@setup.sql\nselect * from t;", "@setup.sql", vcl::mrYes, {}},
        // No: the SQL window runs it, skipping the command.
        {"set echo on\ninsert into t values (7, 'y');", "set echo on", vcl::mrNo, {"insert into t values (7, 'y')"}},
        // Remarks and PROMPT change nothing: no question.
        {"REM a note\nPROMPT loading\ninsert into t values (8, 'z');", nullptr, 0, {"insert into t values (8, 'z')"}},
        // Another tool's line is skipped, never offered.
        {"LOAD t t.csv\ninsert into t values (9, 'w');", nullptr, 0, {"insert into t values (9, 'w')"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        // Windows opened by earlier rows stay open, so the count is taken per row. The first two
        // rows go from 0 to 1 and from 1 to 2; the other three start at 2 and must stay there.
        const int before = CommandWindows().size();
        sql->SMSQLWin->SetText(text);
        // A Yes leaves the new command window as the latest one opened, and actExecute works on
        // the active window. Without this step the next row could run in that command window
        // instead of the SQL window.
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(sql->parentWidget()));
        Ui.Messages.clear();
        // An answer is queued before the trigger, because the question comes up during it, and
        // just for rows that expect one. An answer nobody asked for would stay pending and fail
        // the check at the end of the row.
        if (c.Line) Ui.Answer(c.Answer);
        Server->ClearLog();
        FrmMain->actExecute->trigger();
        WaitForRuns();
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
                  c.Line ? QStringList{question.arg(QString::fromUtf8(c.Line))} : QStringList())
            << c.Text;
        // Statements that mention dbms_transaction or dbms_output are left out, so what remains
        // can be compared with the script's own statements. The list is compared in the No and
        // no-question rows alone: after a Yes the command window sends to the same server.
        QStringList sent;
        for (const QString& s : Server->Statements())
            if (!s.contains(QLatin1String("dbms_transaction")) && !s.contains(QLatin1String("dbms_output"))) sent << s;
        if (c.Answer == vcl::mrYes) {
            ASSERT_EQ(CommandWindows().size(), before + 1) << c.Text;
            TFrmCommandWindow* w = Newest();
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->SMSQLWin->Text(), text);
            // Run there at once: the console is shown.
            EXPECT_EQ(w->PCCmdWnd->currentWidget(), w->TSCommand);
            // An empty set of result tabs shows that the SQL window did not also run the text it
            // handed over.
            EXPECT_TRUE(sql->ResultTabs().isEmpty()) << c.Text;
        } else {
            EXPECT_EQ(CommandWindows().size(), before) << c.Text;
            EXPECT_EQ(sent, c.Sent) << c.Text;
        }
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << c.Text;
    }
}

TEST_F(CommandWindowTest, ADotInAScriptCallLineOpensNoCompletion)
{
    const bool automatic = Prefs().Get(Pref::CBCodeAssistantAutomaticallyActivated);
    // The preference is shared by the whole program. The guard puts it back on every way out,
    // including the early return of a failed ASSERT.
    const auto restore = qScopeGuard([automatic] { Prefs().Set(Pref::CBCodeAssistantAutomaticallyActivated, automatic); });
    Prefs().Set(Pref::CBCodeAssistantAutomaticallyActivated, true);
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    w->PCCmdWnd->setCurrentWidget(w->TSEditor);
    // The first row is the counterpart that proves the timer can start at all: "e" is an alias
    // there, so a dot may be followed by a column. In the others the caret stands in a line that
    // calls a script, where a dot belongs to the file name; the last one shows that the caret's
    // line counts, not the first line.
    const struct {
        const char* Text;   // the caret at the end
        bool Starts;
    } cases[] = {
        {"select * from t e where e", true},
        {"@scripts/run", false},
        {"select 1 from dual;\n@@child", false},
    };
    for (const auto& c : cases) {
        w->SMSQLWin->SetText(QString::fromUtf8(c.Text));
        w->SMSQLWin->SetCaretCharPos(w->SMSQLWin->CharCount());
        w->SMSQLWin->setFocus();
        // The first row leaves the timer running. Stopping it before each key makes isActive tell
        // about this dot alone; otherwise the next row would fail on the earlier start.
        w->TimerDropDown->stop();
        QTest::keyClick(w->SMSQLWin, Qt::Key_Period);
        EXPECT_EQ(w->TimerDropDown->isActive(), c.Starts) << c.Text;
    }
    w->TimerDropDown->stop();
}

namespace {

// The console's lines.
QStringList ConsoleLines(const TFrmCommandWindow* w)
{
    // split keeps empty parts, so each console line has one entry and the last entry is the line
    // holding the open prompt. Tests rely on this when they cut the list at a line number taken
    // from SMCmd.
    return w->SMCmd->Text().split(u'\n');
}

} // namespace

TEST_F(CommandWindowTest, TheConsoleStartsWithTheConnectionAndAPrompt)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    const QStringList lines = ConsoleLines(w);
    // An ASSERT, because the lines below are read by index; three lines also keep the closing
    // prompt apart from the two connection lines.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("Connected to "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("Connected as scott"))) << lines[1].toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("SQL> "));
}

TEST_F(CommandWindowTest, ExecuteRunsTheEditorPageWithTimingAndPrintsRowsAndElapsedTime)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    // This insert goes through the main session, while the command window queries on its own.
    // Under Oracle's rules another session sees the row only after the commit on the next line.
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (2, 'b')"));
    DM->OraSessionMain->Commit();
    w->PCCmdWnd->setCurrentWidget(w->TSEditor);
    w->SMSQLWin->SetText(QStringLiteral("set timing on\nselect id, name from t order by id;"));
    // The index of the last console line, which holds the open prompt. The run writes its echo
    // onto that line: with 3 lines before the run, from is 2, and the cut list begins with "SQL>
    // set timing on", leaving out the connection lines.
    const int from = w->SMCmd->lines() - 1;
    FrmMain->activateWindow();
    // F8 is sent as a key here, not through the action. Qt matches window shortcuts against the
    // active window, so the test waits until the main window is active and stops if that never
    // happens.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    w->SMSQLWin->setFocus();
    QTest::keyClick(w->SMSQLWin, Qt::Key_F8);
    WaitForRuns();
    EXPECT_EQ(w->PCCmdWnd->currentWidget(), w->TSCommand);
    const QStringList lines = ConsoleLines(w).mid(from);
    const QString joined = lines.join(u'|');
    ASSERT_GE(lines.size(), 12) << joined.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("SQL> set timing on"));
    EXPECT_EQ(lines[1], QStringLiteral("SQL> select id, name from t order by id"));
    // The heading is searched for because the number of lines between the echo and the table is
    // left open. The spaces after NAME are required, as columns are padded. indexOf gives -1 when
    // nothing matches, so the ASSERT must come before heading is used as an index.
    const qsizetype heading = lines.indexOf(QRegularExpression(QStringLiteral("^ID +NAME +$")));
    ASSERT_GE(heading, 0) << joined.toStdString();
    EXPECT_TRUE(lines[heading + 1].startsWith(QLatin1String("----"))) << joined.toStdString();
    // Row 1 is not inserted by this test; it is already in the table. The query's "order by id"
    // fixes which of the two rows comes first.
    EXPECT_TRUE(lines[heading + 2].startsWith(QLatin1String("1 "))) << joined.toStdString();
    EXPECT_TRUE(lines[heading + 3].startsWith(QLatin1String("2 "))) << joined.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("2 rows selected"))) << joined.toStdString();
    // A missing line gives -1, which is below heading and fails, so this one comparison checks
    // both that the elapsed time is printed and that it comes after the table.
    EXPECT_GE(lines.indexOf(QRegularExpression(QStringLiteral("^Elapsed: \\d\\d:\\d\\d:\\d\\d\\.\\d\\d$"))), heading)
        << joined.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("SQL> "));
    // TMG is lit; the run has ended.
    EXPECT_EQ(w->PanelTiming->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    // No red range means that no command of the run was reported as failed.
    EXPECT_TRUE(w->SMCmd->UserRanges(QStringLiteral("StyleRedLine")).isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // The console's lines carry no change marks (without a band they would paint its lines).
    for (int line = 0; line < w->SMCmd->lines(); ++line) EXPECT_EQ(w->SMCmd->LineState(line), editor::lsNormal) << line;
}

TEST_F(CommandWindowTest, ExecuteRunsOnlyTheSelectionAndAnEmptyEditorGivesAPrompt)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    // Nothing to run: a new prompt only, nothing sent.
    Server->ClearLog();
    int from = w->SMCmd->lines() - 1;
    FrmMain->actExecute->trigger();
    WaitForRuns();
    // Two entries for one new prompt: the first is the prompt that was already open at from, left
    // without a command, and the second is the one the run added.
    EXPECT_EQ(ConsoleLines(w).mid(from), (QStringList{QStringLiteral("SQL> "), QStringLiteral("SQL> ")}));
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("from t")).isEmpty());

    w->PCCmdWnd->setCurrentWidget(w->TSEditor);
    w->SMSQLWin->SetText(QStringLiteral("select name from t;\nselect id from t;"));
    // Lines and columns count from 0, so this is the second line from column 0 to 17: "select id
    // from t" is 16 characters and the semicolon the 17th. The echo expected below comes without
    // the semicolon.
    w->SMSQLWin->setSelection(1, 0, 1, 17);
    from = w->SMCmd->lines() - 1;
    FrmMain->actExecute->trigger();
    WaitForRuns();
    const QStringList lines = ConsoleLines(w).mid(from);
    EXPECT_EQ(lines.first(), QStringLiteral("SQL> select id from t")) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QLatin1String("select name"))) << lines.join(u'|').toStdString();
    // The log was cleared once, at the start of the test, so this covers both runs: the first
    // statement of the script never reached the server.
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("select name from t")).size(), 0);
}

TEST_F(CommandWindowTest, AnInsertLeavesCommitEnabledAndAFailureIsARedLine)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("insert into t values (3, 'c');\ninsert into nosuch values (1);"));
    FrmMain->actExecute->trigger();
    WaitForRuns();
    const QString console = w->SMCmd->Text();
    EXPECT_TRUE(console.contains(QLatin1String("\n1 row inserted\n"))) << console.toStdString();
    // A range gives a start and a length within the console's text, which is why the text is cut
    // with the same numbers below. Exactly one range is expected: the insert that succeeded must
    // not be red.
    const QList<editor::TUserRange> red = w->SMCmd->UserRanges(QStringLiteral("StyleRedLine"));
    ASSERT_EQ(red.size(), 1) << console.toStdString();
    EXPECT_TRUE(console.mid(red[0].Start, red[0].Length).startsWith(QLatin1String("ORA-00942")))
        << console.mid(red[0].Start, red[0].Length).toStdString();
    // A refusal is a line, never a dialog.
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // The failed second insert does not undo the first, so there is still uncommitted work and
    // Commit stays on offer.
    EXPECT_TRUE(w->FCanCommitRollback);
    EXPECT_TRUE(FrmMain->actCommit->isEnabled());
}

TEST_F(CommandWindowTest, ClosingTheWindowStopsSpoolingWithEveryLineInTheFile)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    const QString file = Folder.filePath(QStringLiteral("spool/out.lst"));
    w->SMSQLWin->SetText(QStringLiteral("spool ") + file + QStringLiteral("\nselect name from t;"));
    FrmMain->actExecute->trigger();
    WaitForRuns();
    // The script has no command that ends spooling, so it must still be on at this point.
    // Otherwise the close below would have nothing to stop and the test would prove nothing.
    ASSERT_FALSE(w->FCmdEngine->SpoolFileName.isEmpty());
    w->HasCloseQuery = false;
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    // The window is destroyed here, before the file is opened, so that lines written as late as
    // its destruction are in the file when it is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CommandWindows().isEmpty());
    QFile spooled(file);
    ASSERT_TRUE(spooled.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(spooled.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("select name from t"))) << text.toStdString();
    // The spool holds the output as well as the echoed command: this is the row with the name "a",
    // at the start of a line and padded to its column.
    EXPECT_TRUE(text.contains(QLatin1String("\na "))) << text.toStdString();
}

TEST_F(CommandWindowTest, TheSqlWindowsYesRunsDefineOffAndAnInsertInACommandWindow)
{
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_NE(sql, nullptr);
    sql->SMSQLWin->SetText(QStringLiteral("SET DEFINE OFF\ninsert into t values (5, 'a&b');"));
    // Queued before Execute is triggered, because the question is asked while the trigger runs.
    Ui.Answer(vcl::mrYes);
    Server->ClearLog();
    FrmMain->actExecute->trigger();
    WaitForRuns();
    TFrmCommandWindow* w = Newest();
    ASSERT_NE(w, nullptr);
    // No substitution was asked for "&b", and the row went in on the command window's session.
    EXPECT_EQ(Ui.Texts(QStringLiteral("question")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("input")).isEmpty());
    const QString console = w->SMCmd->Text();
    EXPECT_TRUE(console.contains(QLatin1String("SQL> SET DEFINE OFF\n"))) << console.toStdString();
    EXPECT_TRUE(console.contains(QLatin1String("\n1 row inserted\n"))) << console.toStdString();
    // Read back through the command window itself. Nothing has committed the insert, so by
    // Oracle's rules only the session that made it can see the row.
    EXPECT_EQ(w->SelectSQLText(QStringLiteral("select name from t where id = 5")), QStringLiteral("a&b"));
    // Sent once, by the command window; the SQL window ran nothing.
    int inserts = 0;
    // The log has entries of several kinds, so just those marked "execute" are counted. A count of
    // 2 would mean that both windows had run the insert.
    for (const dac::standin::TStandinLogEntry& e : Server->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.startsWith(QLatin1String("insert into t"))) ++inserts;
    EXPECT_EQ(inserts, 1);
    EXPECT_TRUE(sql->ResultTabs().isEmpty());
    EXPECT_EQ(sql->FrmQuerySelectResult, nullptr);
}

TEST_F(CommandWindowTest, TheWindowStaysUsableWhileARunIsHeldAndBreakSaysSo)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    // Must be set before Execute: it holds the next call whose text matches, which keeps the run
    // under way for as long as the test needs. The "prompt after" that follows in the script is
    // there to show whether anything runs once the held statement is broken.
    auto latch = Server->BlockNextCall(QStringLiteral("^select name from t"));
    w->SMSQLWin->SetText(QStringLiteral("select name from t;\nprompt after"));
    FrmMain->actExecute->trigger();
    // The run hands its echo over first: the wait handles events.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return latch->IsBlocked(); }));
    // Execute returned with the run under way: Break is offered, Execute, Commit and Rollback are not.
    EXPECT_TRUE(w->FCmdEngine->bScriptExecuting);
    EXPECT_TRUE(FrmMain->actBreak->isEnabled());
    EXPECT_FALSE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actCommit->isEnabled());
    // The window takes typing meanwhile, and another Execute starts nothing.
    w->PCCmdWnd->setCurrentWidget(w->TSEditor);
    w->SMSQLWin->SetCaretCharPos(w->SMSQLWin->CharCount());
    // Typing arrives while the statement is still held, so the run cannot be occupying the thread
    // that handles the window's events.
    QTest::keyClicks(w->SMSQLWin, QStringLiteral(" -- typed"));
    EXPECT_TRUE(w->SMSQLWin->Text().endsWith(QLatin1String("prompt after -- typed")));
    // Called directly, since triggering the disabled action would do nothing and so would not test
    // the method. That no second run began is seen later, from the statement's single echo in the
    // console.
    w->ExecuteSQL();

    // Break: the status says it is cancelling while it waits, then that it is cancelled.
    QStringList statuses;
    QTimer watch;
    // A timer with interval 0 fires whenever events are handled, so it sees the statuses that come
    // and go inside the Break call. A status is noted only when it differs from the last one
    // noted, which keeps the list short.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (statuses.isEmpty() || statuses.last() != w->StatusText()) statuses << w->StatusText();
    });
    watch.start(0);
    // Returns with the run already ended: the checks below follow without WaitForRuns.
    FrmMain->actBreak->trigger();
    watch.stop();
    EXPECT_TRUE(statuses.contains(QStringLiteral("Script cancelling in process..."))) << statuses.join(u'|').toStdString();
    EXPECT_EQ(w->StatusText(), QStringLiteral("Script cancelled"));
    EXPECT_FALSE(w->FCmdEngine->bScriptExecuting);
    EXPECT_TRUE(latch->WasBroken());
    EXPECT_TRUE(FrmMain->actExecute->isEnabled());
    EXPECT_FALSE(FrmMain->actBreak->isEnabled());
    const QString console = w->SMCmd->Text();
    EXPECT_EQ(console.count(QLatin1String("Execution was cancelled by user")), 1) << console.toStdString();
    // PROMPT prints its text with the leading space, so its output would be the line " after". The
    // search includes the line break because the echo of the command, "prompt after", holds the
    // same word further along a line.
    EXPECT_FALSE(console.contains(QLatin1String("\n after"))) << console.toStdString();
    // The held statement ran once: the second Execute started nothing.
    EXPECT_EQ(console.count(QLatin1String("SQL> select name from t;\n")), 1) << console.toStdString();
    const QList<editor::TUserRange> red = w->SMCmd->UserRanges(QStringLiteral("StyleRedLine"));
    // The cancelled statement leaves one red line, Oracle's error for a cancelled operation, and
    // stays a console line like other failures.
    ASSERT_EQ(red.size(), 1);
    EXPECT_TRUE(console.mid(red[0].Start, red[0].Length).startsWith(QLatin1String("ORA-01013")));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(CommandWindowTest, ClosingDuringARunAsksAndKeepsTheWindow)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    auto latch = Server->BlockNextCall(QStringLiteral("^select name from t"));
    w->SMSQLWin->SetText(QStringLiteral("select name from t;"));
    FrmMain->actExecute->trigger();
    // The run hands its echo over first: the wait handles events.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return latch->IsBlocked(); }));
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    // The order matters: No leaves the run going, so there is still one to ask about in the second
    // row. Yes ends the run but does not close the window, which the check on the window list
    // requires in both rows.
    const struct {
        int Answer;
        bool StillRunning;
    } cases[] = {{vcl::mrNo, true}, {vcl::mrYes, false}};
    for (const auto& c : cases) {
        Ui.Messages.clear();
        Ui.Answer(c.Answer);
        sub->close();
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")),
                  QStringList{QStringLiteral("Script is still executing.\r\nDo you want terminate execution?")});
        EXPECT_EQ(CommandWindows(), QList<TFrmCommandWindow*>{w});
        EXPECT_EQ(w->FCmdEngine->bScriptExecuting.load(), c.StillRunning);
    }
    // The held call ended because it was broken; the test never released it.
    EXPECT_TRUE(latch->WasBroken());
}

TEST_F(CommandWindowTest, ExitTypedClosesTheWindowExitInTheEditorDoesNot)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("exit\nprompt never"));
    FrmMain->actExecute->trigger();
    WaitForRuns();
    // If exit had closed the window, its deletion could still be waiting. Handling it first makes
    // the next check meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(CommandWindows(), QList<TFrmCommandWindow*>{w});
    EXPECT_TRUE(w->SMCmd->Text().contains(QLatin1String("Execution was cancelled by user")));
    // The leading space picks out PROMPT's output rather than a mere mention of the word, showing
    // that exit also ended the rest of the script.
    EXPECT_FALSE(w->SMCmd->Text().contains(QLatin1String(" never")));

    // What the console runs as typed: the window closes without asking to save.
    w->SetNeedSave(true);
    // A QPointer turns null when its object is destroyed, so the test can watch for the end of the
    // window without touching a dead pointer.
    QPointer<TFrmCommandWindow> typed(w);
    w->FCmdEngine->RumCmdMain(QStringLiteral("exit"), true);
    // The window goes away some time after the call, so each check first sends the pending
    // deletions and then looks at the pointer.
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return typed.isNull();
    }));
    EXPECT_TRUE(CommandWindows().isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(CommandWindowTest, CommandFileOnTheCommandLineRunsItInACommandWindow)
{
    const QString file = Folder.filePath(QStringLiteral("run.sql"));
    {
        // The inner block closes the file when f goes out of scope, so its content is written out
        // before the command window reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("prompt from the file\nselect name from t;\n");
    }
    ASSERT_TRUE(CmdLineTargets.CommandFile);
    UCommandLine::InitCommandLineParameters({QStringLiteral("commandfile=") + file});
    // The parsed parameters are global. Parsing an empty list at the end keeps this commandfile
    // request from reaching later tests.
    const auto reset = qScopeGuard([] { UCommandLine::InitCommandLineParameters({}); });
    EXPECT_TRUE(CmdLineParams.UnbuiltRequests().isEmpty());
    CmdLineParams.ExecuteParams2();
    TFrmCommandWindow* w = Newest();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The Editor page gets the call of the file, "@" and its path, not the file's content. The
    // output checked below therefore comes from the script call reading the file.
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("@") + file);
    WaitForRuns();
    EXPECT_EQ(w->PCCmdWnd->currentWidget(), w->TSCommand);
    const QString console = w->SMCmd->Text();
    EXPECT_TRUE(console.contains(QLatin1String("\n from the file\n"))) << console.toStdString();
    EXPECT_TRUE(console.contains(QLatin1String("\na "))) << console.toStdString();
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(CommandWindowTest, ExecuteRulesAsATable)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    const struct {
        bool EditorPage;
        const char* Text;
        int SelectedLine;       // -1: nothing selected
        QStringList Added;      // the console lines the run adds after its first prompt line
    } cases[] = {
        // Nothing to run: a new prompt only.
        {false, "", -1, {"SQL> ", "SQL> "}},
        {false, "  \n ", -1, {"SQL> ", "SQL> "}},
        // The Editor page's text runs from the Command page too.
        {false, "prompt one", -1, {"SQL> prompt one", " one", "SQL> "}},
        // From the Editor page: the Command page comes up; a selection runs alone.
        {true, "prompt one\nprompt two", 1, {"SQL> prompt two", " two", "SQL> "}},
        {true, "prompt one\nprompt two", -1, {"SQL> prompt one", " one", "SQL> prompt two", " two", "SQL> "}},
    };
    for (const auto& c : cases) {
        w->PCCmdWnd->setCurrentWidget(c.EditorPage ? w->TSEditor : w->TSCommand);
        w->SMSQLWin->SetText(QString::fromLatin1(c.Text));
        // text(line) gives the line's own length. For the row with SelectedLine 1 this selects
        // "prompt two", columns 0 to 10; rows with -1 keep no selection and run the whole text.
        if (c.SelectedLine >= 0)
            w->SMSQLWin->setSelection(c.SelectedLine, 0, c.SelectedLine, w->SMSQLWin->text(c.SelectedLine).size());
        // Counts from the open prompt line, as Added does. For "prompt one" that line becomes
        // "SQL> prompt one", then come " one" and a new "SQL> ", which makes the three entries of
        // the row.
        const int from = w->SMCmd->lines() - 1;
        FrmMain->actExecute->trigger();
        WaitForRuns();
        EXPECT_EQ(w->PCCmdWnd->currentWidget(), w->TSCommand) << c.Text;
        EXPECT_EQ(ConsoleLines(w).mid(from), c.Added) << c.Text;
    }
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(CommandWindowTest, StatusPanelsSwitchTheirOptionOnADoubleClick)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    TCmdEngine* e = w->FCmdEngine;
    const QColor black(0, 0, 0), grey(160, 160, 164);
    // Feedback is not in this table because the engine keeps it as a number, not as an on/off
    // flag; it is tested by itself below.
    const struct {
        QLabel* Panel;
        std::function<bool()> On;
    } cases[] = {
        {w->PanelTiming, [e] { return e->FTiming.load(); }},
        {w->PanelEcho, [e] { return e->FEcho.load(); }},
        {w->PanelHeading, [e] { return e->FHeading.load(); }},
        {w->PanelAutoprint, [e] { return e->FAutoPrint.load(); }},
        {w->PanelTermout, [e] { return e->FTermOut.load(); }},
        {w->PanelVerify, [e] { return e->FVerify.load(); }},
    };
    for (const auto& c : cases) {
        // Two double clicks take the option there and back, so both directions are tested whatever
        // the default is, and each option ends as it began. The state is read anew before each
        // one.
        for (int click = 0; click < 2; ++click) {
            const bool before = c.On();
            QTest::mouseDClick(c.Panel, Qt::LeftButton);
            EXPECT_EQ(c.On(), !before) << c.Panel->objectName().toStdString();
            EXPECT_EQ(c.Panel->palette().color(QPalette::WindowText), c.On() ? black : grey)
                << c.Panel->objectName().toStdString();
        }
    }
    // FDB after SET FEEDBACK 5: off (grey), then 2 (black).
    w->SMSQLWin->SetText(QStringLiteral("set feedback 5"));
    FrmMain->actExecute->trigger();
    WaitForRuns();
    // A value other than the one a double click sets, so that the checks below can tell the two
    // apart.
    ASSERT_EQ(e->FFeedBack.load(), 5);
    QTest::mouseDClick(w->PanelFeedback, Qt::LeftButton);
    // Off is stored as -1. The earlier 5 is not remembered: switching on again gives 2.
    EXPECT_EQ(e->FFeedBack.load(), -1);
    EXPECT_EQ(w->PanelFeedback->palette().color(QPalette::WindowText), grey);
    QTest::mouseDClick(w->PanelFeedback, Qt::LeftButton);
    EXPECT_EQ(e->FFeedBack.load(), 2);
    EXPECT_EQ(w->PanelFeedback->palette().color(QPalette::WindowText), black);
}

namespace {

// With the save dialog and the program's file kinds.
class CommandWindowFiles : public CommandWindowTest {
protected:
    void SetUp() override
    {
        // The base sets up its part first and the two modules are made after it. TearDown runs the
        // base first as well, so both modules still exist while it works, and then deletes them in
        // the reverse order of their making.
        CommandWindowTest::SetUp();
        DM_Dlg = new TDM_Dlg();
        DM_Pref = new TDM_Pref();
    }
    void TearDown() override
    {
        CommandWindowTest::TearDown();
        // exchange sets the global to nullptr before the object is destroyed, so code that runs
        // during the delete finds no pointer to a dying object.
        delete std::exchange(DM_Pref, nullptr);
        delete std::exchange(DM_Dlg, nullptr);
    }
};

} // namespace

TEST_F(CommandWindowFiles, SavingTheCommandPageWritesTheConsoleAsACommandFile)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("prompt saved line"));
    FrmMain->actExecute->trigger();
    WaitForRuns();
    const QString file = Folder.filePath(QStringLiteral("session.pdc"));
    const struct {
        int Replace;          // the answer to the question before replacing
        bool Written;
    } cases[] = {{vcl::mrNo, false}, {vcl::mrYes, true}};
    for (const auto& c : cases) {
        {
            // The file is written afresh for each row, so there is something to replace and the
            // outcome of one row cannot pass for that of the next. The block closes it before the
            // save.
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old text");
        }
        Ui.Messages.clear();
        w->PCCmdWnd->setCurrentWidget(w->TSCommand);
        Ui.AnswerFile(file);
        // Two answers are queued in the order they are needed: the file name for the save dialog,
        // then the reply to the question about replacing it.
        Ui.Answer(c.Replace);
        // Save As of the main window and Ctrl+Shift+S call this on the active window.
        EXPECT_EQ(w->SaveTextToFile(true), c.Written);
        ASSERT_EQ(Ui.Texts(QStringLiteral("question")),
                  QStringList{QStringLiteral("The file ") + file + QStringLiteral(" already exists.\r\nReplace the existing file?")});
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        if (c.Written) {
            // The file must equal the whole console text, prompts and echoes included. After a No
            // it must still hold the old text.
            EXPECT_EQ(text, w->SMCmd->Text());
            EXPECT_TRUE(text.contains(QLatin1String("\n saved line\n"))) << text.toStdString();
        } else {
            EXPECT_EQ(text, QStringLiteral("old text"));
        }
    }
    // The dialog offered command files.
    const QList<testsupport::TShownMessage> files = [&] {
        QList<testsupport::TShownMessage> r;
        for (const auto& m : Ui.Messages)
            if (m.Kind == QLatin1String("file")) r << m;
        return r;
    }();
    // The messages are cleared at the start of each row, so this is the one dialog of the last
    // row.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].Text.contains(QLatin1String("*.pdc"))) << files[0].Text.toStdString();
    // The Editor page still saves its script.
    EXPECT_EQ(w->SMSQLWin->Text(), QStringLiteral("prompt saved line"));
}

TEST_F(CommandWindowTest, F5HandsTheCommandOrTheEditorTextToTheExplainPlanRoute)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    // The whole set of routes is copied and put back by the guard. This matters beyond tidiness:
    // the route set below captures a local list by reference and must not outlive this test.
    const UObjectsOperations::TRoutes saved = UObjectsOperations::Routes();
    const auto restore = qScopeGuard([&] { UObjectsOperations::Routes() = saved; });
    // Without an explain-plan window F5 does nothing.
    UObjectsOperations::Routes().NewExplainPlanWindowWithText = nullptr;
    QTest::keyClick(w->SMCmd, Qt::Key_F5);
    QStringList explained;
    UObjectsOperations::Routes().NewExplainPlanWindowWithText = [&](const QString& text, const QString&) {
        explained << text;
    };
    // The command being typed at the console, then the console's selection.
    QTest::keyClicks(w->SMCmd, QStringLiteral("select id from t"));
    QTest::keyClick(w->SMCmd, Qt::Key_F5);
    const int last = w->SMCmd->lines() - 1;
    // The prompt "SQL> " fills columns 0 to 4, so the command starts at 5; "select id" is 9
    // characters and ends at 14. The F5 before this one, without a selection, hands over the typed
    // command without its prompt.
    w->SMCmd->setSelection(last, 5, last, 14);
    QTest::keyClick(w->SMCmd, Qt::Key_F5);
    // The Editor page's text.
    w->PCCmdWnd->setCurrentWidget(w->TSEditor);
    w->SMSQLWin->SetText(QStringLiteral("select * from t"));
    QTest::keyClick(w->SMSQLWin, Qt::Key_F5);
    EXPECT_EQ(explained, (QStringList{QStringLiteral("select id from t"), QStringLiteral("select id"),
                                      QStringLiteral("select * from t")}));
}

TEST_F(CommandWindowTest, CtrlGAndAltGGoToALineOfThePagesEditor)
{
    TFrmCommandWindow* w = OpenCommandWindow();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(QStringLiteral("prompt 1\nprompt 2\nprompt 3"));
    const struct {
        bool EditorPage;
        Qt::KeyboardModifier Modifier;
        const char* Line;   // 1-based, as typed in the dialog
        int CaretLine;      // 0-based
    } cases[] = {
        {true, Qt::ControlModifier, "3", 2},
        {true, Qt::AltModifier, "2", 1},
        {false, Qt::ControlModifier, "2", 1},
    };
    for (const auto& c : cases) {
        w->PCCmdWnd->setCurrentWidget(c.EditorPage ? w->TSEditor : w->TSCommand);
        editor::TSyntaxMemo* memo = c.EditorPage ? w->SMSQLWin : w->SMCmd;
        // Set before the key press, because the dialog runs inside it and the test would get no
        // further until the dialog closes. The handler fills in the number and presses the button
        // as a user would.
        Ui.OnDialog([&c](QDialog* d) {
            d->findChild<QComboBox*>(QStringLiteral("CBNewLineNumber"))->setCurrentText(QString::fromLatin1(c.Line));
            d->findChild<QPushButton*>(QStringLiteral("btnGoToNewLineNumber"))->click();
        });
        QTest::keyClick(memo, Qt::Key_G, c.Modifier);
        EXPECT_EQ(memo->CaretPos().Y, c.CaretLine) << c.Line;
        // Shows that the handler was used up, that is, that the key really opened a dialog.
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
}
