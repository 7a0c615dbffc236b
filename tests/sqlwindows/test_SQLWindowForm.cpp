// The SQL window's form beyond the run: the result tabs' popup, previous and
// next texts, the Output commands, the Statistics and Monitor tabs, the status
// bar click and the window's keys.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/dac/OraScript.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrameMonitor.h"
#include "sqlwindows/UFrameStatistics.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/SQLWindowFixture.h"
#include "support/Waiting.h"

namespace {

// Drives one SQL window through its own actions, clicks and keys, then compares its widgets, and
// the messages collected in Ui, with what is expected. SetUp opens a window for each test, and Run
// puts a script in its editor and executes it through the main form's action. Result tabs are read
// as soon as Run returns, so the tests depend on the execution being finished by then. States that
// last only while a statement or fetch is running are set by hand through the window's flags, and
// must be set back before the test goes on.
class SQLWindowFormTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // a window would be opened on a half-made fixture.
        if (HasFatalFailure()) return;
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
    }

    // Replaces the whole editor text, so nothing of an earlier script runs again. The non-stop
    // action goes on after a failing statement, which is why a script with errors still gets a tab
    // for each statement.
    void Run(const QString& text)
    {
        W->SMSQLWin->SetText(text);
        FrmMain->actExecuteNonStop->trigger();
    }

    // Marks a failed tab by adding "!" to its caption, so filtering on "!" counts the failures.
    QStringList Captions() const
    {
        QStringList captions;
        for (TTabSheetIg* tab : W->ResultTabs()) captions << tab->Caption() + (tab->bErr ? QStringLiteral("!") : QString());
        return captions;
    }

    // Set by SetUp, whose failed assertion keeps the test body from running, so the tests use it
    // without a null check.
    TFrmSQLWindow* W = nullptr;
};

} // namespace

TEST_F(SQLWindowFormTest, TheResultTabsPopupClosesTabsByTheirOutcome)
{
    // Statements 2 and 4 name tables that do not exist, so two of the four tabs fail. Closing
    // either kind leaves 2, closing the others leaves 1 and closing the active one leaves 3.
    const QString twoOfFour = QStringLiteral("select 1 a from dual;\nselect * from nope1;\nselect 2 b from dual;\nselect * from nope2;");
    const QString allFail = QStringLiteral("select * from nope1;\nselect * from nope2;");
    // Left is the number of tabs after the command. AreaShown turns false only when no tab is
    // left, and a refused command (Running) leaves all 4.
    struct Case { QString Script; const char* Item; bool Running; int Left; bool AreaShown; } cases[] = {
        {twoOfFour, "qrClosePagesWithErrors1", false, 2, true},
        {twoOfFour, "ClosePagesWithoutError1", false, 2, true},
        {twoOfFour, "qrCloseAllOtherPages1", false, 1, true},
        {twoOfFour, "qrCloseActivePage1", false, 3, true},
        {twoOfFour, "qrCloseAllPages1", false, 0, false},
        {allFail, "qrClosePagesWithErrors1", false, 0, false},
        {twoOfFour, "qrCloseAllPages1", true, 4, true},
        {twoOfFour, "qrClosePagesWithErrors1", true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Item) + (c.Running ? " running" : ""));
        // The window and Ui serve every case, so old messages must go before this case's are
        // compared.
        Ui.Messages.clear();
        Run(c.Script);
        const QStringList before = Captions();
        ASSERT_EQ(before.size(), c.Script == allFail ? 2 : 4) << before.join(u' ').toStdString();
        if (c.Script == twoOfFour) { EXPECT_EQ(before.filter(QStringLiteral("!")).size(), 2); }
        // Puts the window in the state of a running statement without one. It is lifted right
        // after the command, or the next case could not run its script.
        if (c.Running) W->SetCanExecute(false);
        W->PopupMenuQueryResults->findChild<QAction*>(QString::fromLatin1(c.Item))->trigger();
        if (c.Running) W->SetCanExecute(true);
        EXPECT_EQ(W->ResultTabs().size(), c.Left);
        // isHidden tells whether the panel itself was hidden, whether or not the window is on
        // screen.
        EXPECT_EQ(!W->PanelSingleQuery->isHidden(), c.AreaShown);
        // The count alone would also fit if the wrong two tabs had been closed, so the outcome of
        // those left is checked too.
        if (std::string(c.Item) == "qrClosePagesWithErrors1" && !c.Running) {
            for (TTabSheetIg* tab : W->ResultTabs()) EXPECT_FALSE(tab->bErr); }
        if (std::string(c.Item) == "ClosePagesWithoutError1") {
            for (TTabSheetIg* tab : W->ResultTabs()) EXPECT_TRUE(tab->bErr); }
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
                  c.Running ? QStringList{QStringLiteral("You can't close page in execution statement time")} : QStringList{});
    }
}

TEST_F(SQLWindowFormTest, PreviousAndNextWalkTheRunTextsAndReachTheUnsavedTextAgain)
{
    for (const char* text : {"select 1 from dual", "select 2 from dual", "select 3 from dual"}) {
        W->SMSQLWin->SetText(QString::fromLatin1(text));
        FrmMain->actExecute->trigger();
    }
    EXPECT_TRUE(W->tbPrevieousSQL->isEnabled());
    EXPECT_FALSE(W->tbNextSQL->isEnabled());
    // Text that was never run takes its own place after the three run texts. Previous therefore
    // goes to "select 3" first, and three Next steps from "select 1" come back to this text.
    W->SMSQLWin->SetText(QStringLiteral("select 4 -- not run"));
    W->tbPrevieousSQL->trigger();
    EXPECT_EQ(W->SMSQLWin->Text(), QStringLiteral("select 3 from dual"));
    W->tbPrevieousSQL->trigger();
    W->tbPrevieousSQL->trigger();
    EXPECT_EQ(W->SMSQLWin->Text(), QStringLiteral("select 1 from dual"));
    EXPECT_FALSE(W->tbPrevieousSQL->isEnabled());
    EXPECT_TRUE(W->tbNextSQL->isEnabled());
    for (int i = 0; i < 3; ++i) W->tbNextSQL->trigger();
    EXPECT_EQ(W->SMSQLWin->Text(), QStringLiteral("select 4 -- not run"));
    EXPECT_FALSE(W->tbNextSQL->isEnabled());
    EXPECT_TRUE(W->tbPrevieousSQL->isEnabled());

    // 50 entries at most are kept before the editor's text joins them.
    for (int i = 0; i < 60; ++i) W->FQuerysHistory << QStringLiteral("select %1 from dual").arg(i + 10);
    // Appending to the list directly does not move the position, so it is set to the last entry,
    // as after a run.
    W->FQuerysHistoryInd = int(W->FQuerysHistory.size()) - 1;
    W->SMSQLWin->SetText(QStringLiteral("unsaved"));
    W->tbPrevieousSQL->trigger();
    EXPECT_EQ(W->FQuerysHistory.size(), 51);
    EXPECT_EQ(W->FQuerysHistory.last(), QStringLiteral("unsaved"));
    EXPECT_EQ(W->FQuerysHistory.first(), QStringLiteral("select 20 from dual"));
    W->SetNeedSave(false);
}

TEST_F(SQLWindowFormTest, OutputIsClearedAndSavedAndAFailedSaveKeepsTheText)
{
    // The letters outside ASCII show that the file is written as UTF-8. It is read back in binary,
    // so a changed line end would show as well.
    W->SMOutput->SetText(QStringLiteral("line 1\nłódź"));
    const QString file = Folder.filePath(QStringLiteral("out.txt"));
    Ui.AnswerFile(file);
    W->SBSaveOutput->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("line 1\nłódź"));
    Ui.AnswerFile(Folder.filePath(QStringLiteral("no/such/dir/out.txt")));
    W->SBSaveOutput->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_EQ(W->SMOutput->Text(), QStringLiteral("line 1\nłódź"));
    W->btnOutputClear->click();
    EXPECT_EQ(W->SMOutput->Text(), QString());
}

TEST_F(SQLWindowFormTest, StatisticsAndMonitorAreMadeOnceAndF5AndCtrlGAct)
{
    // Must come before the tab is first chosen: the frame is made at that moment and takes its
    // check box from this preference.
    Prefs().Set(Pref::CBOracleStatisticsEnabled, true);
    EXPECT_EQ(W->frmStatistics, nullptr);
    W->PageControlSqlWin->setCurrentWidget(W->TSStatistics);
    ASSERT_NE(W->frmStatistics, nullptr);
    EXPECT_TRUE(W->frmStatistics->CBStatisticsEnabled->isChecked());
    TFrameStatistics* made = W->frmStatistics;
    // Now differs from the preference, so a frame made anew would show up by its checked box.
    made->CBStatisticsEnabled->setChecked(false);
    W->PageControlSqlWin->setCurrentWidget(W->TSSQL);
    W->PageControlSqlWin->setCurrentWidget(W->TSStatistics);
    EXPECT_EQ(W->frmStatistics, made);
    EXPECT_FALSE(made->CBStatisticsEnabled->isChecked());

    QStringList plans;
    // Records the text in place of opening a plan window. F5 in the monitor must add nothing here,
    // while F5 in the editor adds the whole text.
    UObjectsOperations::Routes().NewExplainPlanWindowWithText = [&](const QString& text, const QString&) { plans << text; };
    W->PageControlSqlWin->setCurrentWidget(W->TSMonitor);
    ASSERT_NE(W->frmMonitor, nullptr);
    EXPECT_EQ(W->frmMonitor->MonitorSID, W->CurrentSID);
    QTest::keyClick(W->frmMonitor, Qt::Key_F5);
    EXPECT_EQ(W->frmMonitor->RefreshCount, 1);
    EXPECT_TRUE(plans.isEmpty());

    W->PageControlSqlWin->setCurrentWidget(W->TSSQL);
    W->SMSQLWin->SetText(QStringLiteral("select 1 from dual\nselect 2 from dual\nselect 3 from dual"));
    W->SMSQLWin->setFocus();
    QTest::keyClick(W->SMSQLWin, Qt::Key_F5);
    EXPECT_EQ(plans, QStringList{W->SMSQLWin->Text()});
    // Set before the key is sent, because the dialog is answered while it is open.
    Ui.OnDialog([](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("CBNewLineNumber"))->setCurrentText(QStringLiteral("3"));
        d->findChild<QPushButton*>(QStringLiteral("btnGoToNewLineNumber"))->click();
    });
    QTest::keyClick(W->SMSQLWin, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(W->SMSQLWin->CaretPos().Y, 2);
    // The route's lambda refers to the local list, so it must be removed before that list goes out
    // of scope.
    UObjectsOperations::Routes().NewExplainPlanWindowWithText = nullptr;
}

TEST_F(SQLWindowFormTest, AClickOnAnOracleMessageInTheStatusBarShowsIt)
{
    // A status without an Oracle error must show nothing when clicked.
    W->SetStatusBarStatus(QStringLiteral("Done"));
    QTest::mouseClick(W->StatusBarSQLWindow, Qt::LeftButton);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    W->SetStatusBarStatus(QStringLiteral("ORA-00942: table or view does not exist"));
    QTest::mouseClick(W->StatusBarSQLWindow, Qt::LeftButton);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("ORA-00942: table or view does not exist")});
}

TEST_F(SQLWindowFormTest, NoOtherResultTabIsChosenWhileOneFetchesAllItsRows)
{
    Run(QStringLiteral("select 1 a from dual;\nselect 2 b from dual;"));
    ASSERT_EQ(W->ResultTabs().size(), 2);
    W->PCQueryResults->setCurrentIndex(0);
    QTabBar* tabs = W->PCQueryResults->tabBar();
    W->FetchAllRecordsStarted = true;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(W->PCQueryResults->currentIndex(), 0);
    W->FetchAllRecordsStarted = false;
    // The same click now changes the tab, which shows that the flag stopped the first one and not
    // a missed position.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(W->PCQueryResults->currentIndex(), 1);
}

TEST_F(SQLWindowFormTest, TheScriptComponentSplitsTheRunOnTheWindowsSession)
{
    auto* script = W->findChild<dac::TOraScript*>(QStringLiteral("OraScript1"));
    ASSERT_EQ(script, W->OraScript1);
    EXPECT_EQ(script->Session(), W->OraSession1);
    Run(QStringLiteral("select 1 a from dual;\nselect 2 b from dual;"));
    EXPECT_EQ(script->SQL(), W->SMSQLWin->Text());
    EXPECT_EQ(W->ResultTabs().size(), 2);
    // Execute current gives it the statement under the caret alone.
    W->SMSQLWin->SetCaretPos({1, 1});
    FrmMain->actExecuteCurrentSQL->trigger();
    EXPECT_EQ(script->SQL(), QStringLiteral("select 2 b from dual"));
    W->SetNeedSave(false);
}

TEST_F(SQLWindowFormTest, ClosingClosesTheDatasetsIgnoringTheirErrorsAndFreesTheResultPages)
{
    Run(QStringLiteral("select 1 a from dual;\nselect 2 b from dual;"));
    ASSERT_EQ(W->ResultTabs().size(), 2);
    // QPointer turns null when its page is deleted, so the checks below can tell freed pages from
    // closed ones.
    const QPointer<TFrmQuerySelectResult> tabPage = W->ResultTabs().first()->Tag;
    Run(QStringLiteral("select 1 a from dual"));
    // A single statement shows its result in the window's own page, not in a tab, so this page is
    // followed separately.
    const QPointer<TFrmQuerySelectResult> single = W->FrmQuerySelectResult;
    ASSERT_TRUE(single && single->SmartQuery->Active());
    Run(QStringLiteral("select 1 a from dual;\nselect 2 b from dual;"));
    W->PageControlSqlWin->setCurrentWidget(W->TSMonitor);
    ASSERT_NE(W->frmMonitor, nullptr);
    // Tables of the window and of the frame whose close fails.
    const auto failing = [](QObject* owner) {
        auto* t = new db::TMemTableEh(owner);
        t->FieldDefs().Add("ID", db::ftInteger);
        t->CreateDataSet();
        // Throws each time the table is closed, so the window's close has to get past it.
        t->BeforeClose = [](db::TDataSet*) { throw rtl::Exception(QStringLiteral("close failed")); };
        return t;
    };
    const QPointer<db::TMemTableEh> inWindow = failing(W), inFrame = failing(W->frmMonitor);
    // A sound table made after the failing one in the same frame: it must still be closed although
    // the earlier close threw.
    const QPointer<db::TMemTableEh> other = new db::TMemTableEh(W->frmMonitor);
    other->FieldDefs().Add("ID", db::ftInteger);
    other->CreateDataSet();
    const QPointer<TFrmQuerySelectResult> tab = W->ResultTabs().first()->Tag;
    EXPECT_FALSE(tabPage) << "the earlier run's tabs are gone already";
    // Clears the mark of unsaved text, since the close below is expected to bring no message at
    // all.
    W->SetNeedSave(false);

    W->parentWidget()->close();
    // Tables that are still there lose the hook, so that destroying them later cannot throw.
    for (db::TMemTableEh* t : {inWindow.data(), inFrame.data()})
        if (t) t->BeforeClose = nullptr;
    EXPECT_FALSE(tab) << "freed by the close, not at the window's end";
    EXPECT_FALSE(single);
    // The table must still exist here, so that being inactive means it was closed and not just
    // deleted.
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->Active());
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}
