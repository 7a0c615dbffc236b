// The main window's layout: the tool windows docked left (object browser and files panel as
// tabs, the window list below), Save Layout and the next start, a damaged layout file, the View
// items and their ticks, full screen, the notification of a finished execution and the modal
// dialog brought back on top. A restart is fresh shared forms on the same settings folder.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "browser/UFrmObjects.h"
#include "core/UFrmConnList.h"
#include "core/UPreferences.h"
#include "core/UFunc_Files.h"
#include "framework/UFrmWindowList.h"
#include "platform/rtl/IniFiles.h"
#include "shell/UFrmFiles.h"
#include "shell/UFrmNotification.h"
#include "sqlwindows/UFrmSQLStatementsHistory.h"
#include "support/ScriptedUI.h"

namespace {

QString Settings(const QString& name)
{
    // Joined without a separator, so the folder has to come with its trailing slash.
    return UFunc::GetProgramSettingsDir() + name;
}

// The layout files and every copy kept of a damaged one.
void RemoveLayoutFiles()
{
    QDir dir(UFunc::GetProgramSettingsDir());
    for (const QString& f : dir.entryList({QStringLiteral("DefaultLayout.ini*"), QStringLiteral("LayoutSetup.ini*")}, QDir::Files))
        dir.remove(f);
}

// Replaces the whole file; empty bytes leave a file of 0 bytes. The QFile closes at the end of the
// function, so the content is on disk before the next start reads it.
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(Settings(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QAction* Item(const char* name)
{
    return FrmMain->findChild<QAction*>(QString::fromLatin1(name));
}

// The text of the tab in front among the tabs that hold this title.
QString FrontTab(const QString& title)
{
    // The main window can have several tab bars, so the search covers the visible ones and returns
    // the current tab of the bar that holds the title. With Objects in front of Files, asking for
    // "Files" gives "Objects". An empty string means that no visible bar has such a tab.
    for (QTabBar* bar : FrmMain->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && bar->tabText(i) == title) return bar->tabText(bar->currentIndex());
    return QString();
}

// Each test starts the program itself, since SetUp does no more than clear the layout files and
// set one preference. This lets a test put a layout file in place before the start that should
// read it.
class MainLayout : public shelltest::TShellFixture {
protected:
    void SetUp() override
    {
        RemoveLayoutFiles();
        Prefs().Set(Pref::CBStartWindow, 0);
    }
    void TearDown() override
    {
        if (FrmMain) {
            // The children are closed while the main window still exists, and HasCloseQuery is
            // cleared on each of them before that.
            for (TFrmMDIChild* w : FrmMain->MDIChildren()) w->HasCloseQuery = false;
            FrmMain->MdiArea()->closeAllSubWindows();
        }
        shelltest::TShellFixture::TearDown();
        // Removed once more after the shared forms are down, so that a layout saved by this test
        // can't reach the next one.
        RemoveLayoutFiles();
    }
    // Returns once the main window is exposed, because the tests read visibility and geometry. The
    // start-up continuation is not awaited here; tests that depend on it call Continue next.
    void StartQuiet()
    {
        Start({QStringLiteral("nosplash"), QStringLiteral("nologon")});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmMain));
    }
    // Ends the start-up: its continuation reports the damaged files.
    void Continue()
    {
        QSignalSpy spy(FrmMain->TimerStartUp, &QTimer::timeout);
        // The spy counts timeouts from its creation on, and wait() runs the event loop until one
        // arrives or 5 seconds have passed, which fails the test.
        ASSERT_TRUE(!spy.isEmpty() || spy.wait(5000));
    }
    // Leaves the layout files alone, so the new start reads what the old one saved. Pointers to
    // actions or panels taken before this call are dead afterwards; go through the globals or
    // Item() again.
    void Restart()
    {
        FrmMain->MdiArea()->closeAllSubWindows();
        UProgram::FreeSharedForms();
        StartQuiet();
    }
    // Uses EXPECT throughout, so one run reports every difference, and the trace names the case
    // that was being checked.
    void ExpectDefaultLayout(const char* when)
    {
        SCOPED_TRACE(when);
        for (QDockWidget* d : std::initializer_list<QDockWidget*>{FrmObjects, FrmFiles, FrmWindowList}) {
            EXPECT_EQ(FrmMain->dockWidgetArea(d), Qt::LeftDockWidgetArea) << d->objectName().toStdString();
            // This holds for the files panel too, although it lies behind the Objects tab: Qt
            // moves such a dock out of sight without hiding it.
            EXPECT_TRUE(d->isVisible()) << d->objectName().toStdString();
            EXPECT_FALSE(d->isFloating()) << d->objectName().toStdString();
        }
        // Qt leaves the dock asked about out of this list, so a list of FrmFiles alone means a
        // group of exactly two tabs.
        EXPECT_EQ(FrmMain->tabifiedDockWidgets(FrmObjects), QList<QDockWidget*>{FrmFiles});
        EXPECT_EQ(FrontTab(QStringLiteral("Objects")), QStringLiteral("Objects"));
        EXPECT_GE(FrmWindowList->geometry().top(), FrmObjects->geometry().bottom());
        EXPECT_FALSE(FrmConnList->isVisible());
        EXPECT_FALSE(FrmSQLStatementsHistory->isVisible());
        // The history has its place on the right even while hidden, so showing it later opens it
        // there.
        EXPECT_EQ(FrmMain->dockWidgetArea(FrmSQLStatementsHistory), Qt::RightDockWidgetArea);
        const std::pair<const char*, bool> ticks[] = {{"Objects1", true},  {"Files1", true},
                                                      {"NWindowList", true}, {"NConnections", false},
                                                      {"actSQLStatementsHistory", false}, {"Toolbar1", true}};
        for (const auto& [name, ticked] : ticks) EXPECT_EQ(Item(name)->isChecked(), ticked) << name;
    }

    testsupport::TScriptedUI Ui;
};

} // namespace

TEST_F(MainLayout, FirstStartAndAnEmptyLayoutFileGiveTheDefaultLayoutWithoutAWord)
{
    StartQuiet();
    Continue();
    ExpectDefaultLayout("no layout files");
    EXPECT_TRUE(FrmObjects->ESearch->text().isEmpty());

    UProgram::FreeSharedForms();
    // Written after the first run's forms are gone and before the second start, which is the one
    // that has to read it.
    WriteFile(QStringLiteral("DefaultLayout.ini"), QByteArray());
    StartQuiet();
    Continue();
    ExpectDefaultLayout("a layout file of 0 bytes");
    // An empty file counts as no layout and stays where it is, unlike a damaged one, which is
    // moved aside with a warning.
    EXPECT_TRUE(QFile::exists(Settings(QStringLiteral("DefaultLayout.ini"))));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(MainLayout, TheFilesPanelBehindTheObjectsTabIsMadeWhenItsTabIsChosen)
{
    StartQuiet();
    Continue();
    ASSERT_EQ(FrontTab(QStringLiteral("Files")), QStringLiteral("Objects"));
    // The tree is made on demand, so a null pointer is the right state as long as the tab has not
    // come to the front.
    EXPECT_EQ(FrmFiles->TVFiles, nullptr) << "made at start behind its tab";
    QTabBar* tabs = nullptr;
    for (QTabBar* bar : FrmMain->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && bar->tabText(i) == QStringLiteral("Files")) tabs = bar;
    ASSERT_NE(tabs, nullptr);
    // Choosing the tab through its bar does what a click would do; the events processed next let
    // the panel notice that it has come to the front and build its tree.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Files")) tabs->setCurrentIndex(i);
    QApplication::processEvents();
    ASSERT_NE(FrmFiles->TVFiles, nullptr);
    EXPECT_TRUE(FrmFiles->TVFiles->isVisible());
    // A dock behind its tab is placed at negative coordinates, so a right edge of 0 or more shows
    // that this one was really brought into view.
    EXPECT_GE(FrmFiles->geometry().right(), 0);
    // Back behind and in front again: the same tree, not made twice.
    QTreeWidget* tree = FrmFiles->TVFiles;
    FrmObjects->raise();
    QApplication::processEvents();
    FrmFiles->raise();
    QApplication::processEvents();
    // Comparing the pointer with the one kept earlier catches a panel that builds its tree each
    // time it comes to the front.
    EXPECT_EQ(FrmFiles->TVFiles, tree);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(MainLayout, TheStatementHistoryShowsOnTheRight250WideWithItsTickFollowingIt)
{
    StartQuiet();
    Continue();
    QAction* item = Item("actSQLStatementsHistory");
    item->trigger();
    ASSERT_TRUE(FrmSQLStatementsHistory->isVisible());
    EXPECT_EQ(FrmMain->dockWidgetArea(FrmSQLStatementsHistory), Qt::RightDockWidgetArea);
    // The minimum width is printed on failure because a content minimum above 250 would force the
    // dock wider.
    EXPECT_EQ(FrmSQLStatementsHistory->width(), 250) << FrmSQLStatementsHistory->minimumSizeHint().width();
    EXPECT_GT(FrmSQLStatementsHistory->geometry().left(), FrmMain->MdiArea()->geometry().right());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(FrmMain->dockWidgetArea(FrmWindowList), Qt::LeftDockWidgetArea) << "the left side keeps its panels";
    EXPECT_TRUE(FrmWindowList->isVisible());
    FrmSQLStatementsHistory->close();
    // The panel was closed directly and not through the item, so the tick has to come from the
    // panel's own visibility.
    EXPECT_FALSE(item->isChecked());
}

TEST_F(MainLayout, SaveLayoutKeepsTheArrangementAndTheSearchTextForTheNextStart)
{
    StartQuiet();
    // Every change from here to the save departs from the default layout. A restart that fell back
    // to the default would therefore fail the checks below.
    FrmMain->addDockWidget(Qt::RightDockWidgetArea, FrmWindowList);
    Item("actSQLStatementsHistory")->trigger();
    FrmFiles->close();
    FrmObjects->ESearch->setText(QStringLiteral("EMP%"));
    FrmObjects->mObjSearchCaseSensitive->trigger();
    FrmMain->SaveLayout1->trigger();
    const rtl::TIniFile setup(Settings(QStringLiteral("LayoutSetup.ini")));
    EXPECT_EQ(setup.ReadString(QStringLiteral("ObjectsWindow"), QStringLiteral("ESearch"), QString()), QStringLiteral("EMP%"));
    EXPECT_TRUE(setup.ValueExists(QStringLiteral("MainWindow"), QStringLiteral("WindowStateMaximized")));
    // The size matters because a file of 0 bytes would be taken for no layout at the next start.
    EXPECT_GT(UFunc::GetFileSize(Settings(QStringLiteral("DefaultLayout.ini"))), 0);

    Restart();
    Continue();
    // All checks from here read the new forms through the globals, since Restart has freed the
    // earlier ones.
    EXPECT_EQ(FrmMain->dockWidgetArea(FrmWindowList), Qt::RightDockWidgetArea);
    EXPECT_TRUE(FrmWindowList->isVisible());
    EXPECT_TRUE(FrmSQLStatementsHistory->isVisible());
    EXPECT_TRUE(Item("actSQLStatementsHistory")->isChecked());
    EXPECT_FALSE(FrmFiles->isVisible());
    EXPECT_FALSE(Item("Files1")->isChecked());
    EXPECT_TRUE(FrmObjects->isVisible());
    EXPECT_EQ(FrmObjects->ESearch->text(), QStringLiteral("EMP%"));
    // The case-sensitive mark is kept, and the box takes lower case from the start.
    EXPECT_TRUE(FrmObjects->mObjSearchCaseSensitive->isChecked());
    QTest::keyClicks(FrmObjects->ESearch, QStringLiteral("x"));
    EXPECT_EQ(FrmObjects->ESearch->text(), QStringLiteral("EMP%x"));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

namespace {

// A layout file whose state holds the left dock area with one column of the named panels, as the
// main window writes it; count is the column's count of panels.
QByteArray LayoutFile(const QStringList& panels, qint32 count)
{
    // Builds the state field by field. Each cast fixes how many bytes are written, so changing one
    // type shifts everything behind it. The count goes out as given, without being compared with
    // the list: one name with a count of 40000 yields a state that promises far more panels than
    // follow.
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // Pins the encoding of the strings and numbers, which would otherwise follow the Qt version
    // the test is built with.
    out.setVersion(QDataStream::Qt_5_0);
    out << qint32(0xff) << qint32(1) << quint8(0xfd) << qint32(1) << qint32(0) << qint32(250) << qint32(600)
        << quint8(0xfc) << quint8(Qt::Vertical) << count;
    for (const QString& p : panels)
        out << quint8(0xfb) << p << quint8(1) << qint32(0) << qint32(100) << qint32(10) << qint32(10);
    out << qint32(500) << qint32(600);
    // The state ends with a dock area for each of the four window corners, the top area twice and
    // then the bottom area twice.
    for (int c : {Qt::TopDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea, Qt::BottomDockWidgetArea})
        out << qint32(c);
    return "[DockLayout]\r\nVersion=1\r\nState=" + state.toBase64() + "\r\n";
}

} // namespace

TEST_F(MainLayout, ALayoutFileThatCannotBeRestoredGivesTheDefaultLayoutAndOneMessageNamingIt)
{
    // Proper base64 of a text that is no dock state, so decoding succeeds and the failure comes at
    // the restore itself.
    const QByteArray refused = QByteArray("no dock state at all").toBase64();
    // The junk is passed with its length because the literal contains a zero byte, where a plain
    // conversion would stop. The 11 bytes are five escapes, five characters of " junk" and the
    // closing zero.
    const struct {
        const char* What;
        QByteArray Bytes;
    } cases[] = {
        {"binary junk", QByteArray("\x01\x02\x00\xff\xfe junk", 11)},
        {"another version", "[DockLayout]\r\nVersion=7\r\nState=" + refused + "\r\n"},
        {"no base64", "[DockLayout]\r\nVersion=1\r\nState=***\r\n"},
        {"a state the docks refuse", "[DockLayout]\r\nVersion=1\r\nState=" + refused + "\r\n"},
        // Checked before the main window reads them.
        {"a panel the program lacks", LayoutFile({"FrmObjects", "FrmNope"}, 2)},
        {"a column of no panel", LayoutFile({}, 0)},
        {"a count beyond the panels", LayoutFile({"FrmObjects"}, 40000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each round begins without files and messages. Otherwise the copy kept from the round
        // before would spoil the count of one below.
        RemoveLayoutFiles();
        Ui.Messages.clear();
        WriteFile(QStringLiteral("DefaultLayout.ini"), c.Bytes);
        StartQuiet();
        Continue();
        ExpectDefaultLayout(c.What);
        // Has to be an ASSERT, because Last() needs a message to return.
        ASSERT_EQ(Ui.Messages.size(), 1);
        EXPECT_EQ(Ui.Last().Kind, QStringLiteral("warning"));
        EXPECT_TRUE(Ui.Last().Text.contains(Settings(QStringLiteral("DefaultLayout.ini")))) << Ui.Last().Text.toStdString();
        // Kept aside, never written over: the copy holds what the file held.
        EXPECT_FALSE(QFile::exists(Settings(QStringLiteral("DefaultLayout.ini"))));
        // The pattern leaves the end of the name open, so the test depends on the ".damaged" part
        // and on there being a single copy.
        const QStringList kept = QDir(UFunc::GetProgramSettingsDir()).entryList({QStringLiteral("DefaultLayout.ini.damaged*")});
        ASSERT_EQ(kept.size(), 1);
        QFile copy(Settings(kept.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.Bytes);
        // The next round, or the start after the loop, needs the old forms gone before it creates
        // new ones.
        UProgram::FreeSharedForms();
    }
    // The next Save Layout writes a layout the next start restores without a word.
    Ui.Messages.clear();
    // The last round moved its damaged file aside, so this start finds no DefaultLayout.ini and
    // the save below writes a default arrangement.
    StartQuiet();
    FrmMain->SaveLayout1->trigger();
    Restart();
    Continue();
    ExpectDefaultLayout("saved anew");
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(MainLayout, EveryViewItemShowsAndHidesItsPanelAndItsTickFollowsThePanel)
{
    StartQuiet();
    QToolBar* toolbar = FrmMain->findChild<QToolBar*>(QStringLiteral("ToolBarMain"));
    // Filled after StartQuiet, because the panel pointers are copied into the table and exist only
    // once the program has started.
    const struct {
        const char* Item;
        QWidget* Panel;
        bool Shown;   // at start
    } cases[] = {
        {"Objects1", FrmObjects, true},
        {"Files1", FrmFiles, true},
        {"NWindowList", FrmWindowList, true},
        {"NConnections", FrmConnList, false},
        {"actSQLStatementsHistory", FrmSQLStatementsHistory, false},
        {"Toolbar1", toolbar, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        QAction* item = Item(c.Item);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        // Goes to the opposite of the starting state and back. For Objects1 that is hidden, then
        // shown; for NConnections shown, then hidden.
        for (bool shown : {!c.Shown, c.Shown}) {
            item->trigger();
            EXPECT_EQ(c.Panel->isVisible(), shown);
            EXPECT_EQ(item->isChecked(), shown);
        }
        // Closed by its own close button (or, for the toolbar, by the docks' menu): unticked.
        if (!c.Panel->isVisible()) item->trigger();
        // The line above has reopened the panels that start hidden, so there is something to close
        // in every case. The toolbar is no dock widget and is hidden instead.
        if (auto* dock = qobject_cast<QDockWidget*>(c.Panel)) dock->close();
        else c.Panel->hide();
        EXPECT_FALSE(item->isChecked());
        // One trigger must bring the panel back. An item that still believed its panel open would
        // need two.
        item->trigger();
        EXPECT_TRUE(c.Panel->isVisible());
        EXPECT_TRUE(item->isChecked());
    }
    // A panel shown again comes in front of its tabs.
    Item("Files1")->trigger();
    // The loop leaves every panel shown, so the first trigger hides Files and this one shows it
    // again, which must put it in front of Objects.
    Item("Files1")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(FrontTab(QStringLiteral("Files")), QStringLiteral("Files"));
    EXPECT_EQ(Item("actSQLStatementsHistory")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
}

TEST_F(MainLayout, FullScreenSwitchesOnAndBack)
{
    StartQuiet();
    QAction* fullScreen = Item("FullScreen1");
    EXPECT_EQ(fullScreen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F11));
    fullScreen->trigger();
    EXPECT_TRUE(FrmMain->isFullScreen());
    fullScreen->trigger();
    EXPECT_FALSE(FrmMain->isFullScreen());
}

TEST_F(MainLayout, AFinishedExecutionIsToldAtTheBottomRightOnlyWhileAnotherProgramIsActive)
{
    StartQuiet();
    auto* button = FrmMain->findChild<QToolButton*>(QStringLiteral("tbNotification"));
    // The button is on and the main window active, so a missing notification here is due to the
    // active window alone.
    button->setChecked(true);
    FrmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    FrmMain->NotificationQueryExecutionFinish();
    EXPECT_EQ(FrmMain->FrmNotification, nullptr);

    // Another program: another top-level window made active.
    QWidget other;
    // Without a parent this is a window of its own, and making it active takes the activation away
    // from the main window.
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Now the other condition by itself: the main window is inactive but the button is up, so
    // again nothing may appear. Only with both met does the call after this one create the window.
    button->setChecked(false);
    FrmMain->NotificationQueryExecutionFinish();
    EXPECT_EQ(FrmMain->FrmNotification, nullptr);
    button->setChecked(true);
    FrmMain->NotificationQueryExecutionFinish();
    TFrmNotification* shown = FrmMain->FrmNotification;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), QStringLiteral(" Not logged on"));
    const QRect work = FrmMain->screen()->availableGeometry();
    const QRect at = shown->frameGeometry();
    // Three pixels in from the edge of the work area, which leaves out the task bar. On a work
    // area 1920 wide starting at 0, right() is 1919 and the frame must end at 1916.
    EXPECT_EQ(at.right(), work.right() - 3);
    EXPECT_EQ(at.bottom(), work.bottom() - 3);
    // Reused: closed and told again, the same window.
    shown->close();
    // Closing the notification can hand the activation to the main window, which would suppress
    // the second one, so the other window is made active again first.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    FrmMain->NotificationQueryExecutionFinish();
    EXPECT_EQ(FrmMain->FrmNotification, shown);
    EXPECT_TRUE(shown->isVisible());
    shown->close();
}

TEST_F(MainLayout, TheMainWindowMadeActiveBringsTheOpenModalDialogBackOnTop)
{
    StartQuiet();
    QDialog dialog(FrmMain);
    dialog.setObjectName(QStringLiteral("ModalTest"));
    // Set before show(), since Qt ignores a change of modality while the window is visible. Using
    // show() rather than exec() lets the test carry on with the dialog open.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // As a click on the main window's task-bar button does.
    FrmMain->activateWindow();
    // The change of activation arrives as events, so the event loop gets 50 ms to deliver them and
    // let the dialog come back before the check.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    dialog.close();
}
