// The window list: panel numbers, the highlight of the active panel, the drag, and the menus of a
// panel and of the free area.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "framework/UFrmWindowList.h"

using namespace mainwindowtest;

namespace {

QStringList PanelNames()
{
    QStringList names;
    for (QFrame* p : FrmWindowList->Panels()) names << p->objectName();
    return names;
}

QColor Colour(QFrame* panel)
{
    return panel->palette().color(QPalette::Window);
}

QAction* ListItem(const char* name)
{
    return FrmWindowList->findChild<QAction*>(QString::fromLatin1(name));
}

class WindowList : public TMainWindowFixture {};

} // namespace

TEST_F(WindowList, PanelNumbersAreNeverReusedAndANewPanelGoesToTheBottom)
{
    auto* a = new TTestTool(QStringLiteral("A"));
    auto* b = new TTestTool(QStringLiteral("B"));
    auto* c = new TTestTool(QStringLiteral("C"));
    Q_UNUSED(a);
    Q_UNUSED(c);
    EXPECT_EQ(PanelNames(), QStringList({"PanelWindow_0", "PanelWindow_1", "PanelWindow_2"}));
    qobject_cast<QMdiSubWindow*>(b->parentWidget())->close();
    auto* d = new TTestTool(QStringLiteral("D"));
    EXPECT_EQ(PanelNames(), QStringList({"PanelWindow_0", "PanelWindow_2", "PanelWindow_3"}));
    EXPECT_EQ(d->pLWindow->text(), QStringLiteral("D - text"));
    EXPECT_EQ(FrmWindowList->PanelWindowCount, 4);
}

TEST_F(WindowList, TheActivePanelIsLoweredAndWhiteAColouredOneKeepsItsColourWithAThickFrame)
{
    auto* a = new TTestTool(QStringLiteral("A"));
    auto* b = new TTestTool(QStringLiteral("B"));
    const QColor face = vcl::ColorToQColor(vcl::clBtnFace);
    Activate(a);
    EXPECT_EQ(Colour(a->pPanelWindow), QColor(Qt::white));
    EXPECT_EQ(a->pPanelWindow->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(Colour(b->pPanelWindow), face);
    EXPECT_EQ(b->pPanelWindow->frameShadow(), QFrame::Raised);
    // "Active" is offered on the other panel only.
    FrmWindowList->PopupMenuPanelWindowPopup(a->pPanelWindow);
    EXPECT_FALSE(FrmWindowList->NActivePanelWindow->isVisible());
    FrmWindowList->PopupMenuPanelWindowPopup(b->pPanelWindow);
    EXPECT_TRUE(FrmWindowList->NActivePanelWindow->isVisible());
    // b turns Yellow; the highlight follows at the next activation.
    ListItem("ColorYellow1")->trigger();
    EXPECT_EQ(b->FPanelColor, 0x99FFFF);
    FrmWindowList->NActivePanelWindow->trigger();
    EXPECT_EQ(FrmMain->ActiveMDIChild(), b);
    EXPECT_EQ(Colour(b->pPanelWindow), QColor(0xFF, 0xFF, 0x99));
    EXPECT_EQ(b->pPanelWindow->lineWidth(), 3);
    EXPECT_EQ(Colour(a->pPanelWindow), face);
    EXPECT_EQ(a->pPanelWindow->frameShadow(), QFrame::Raised);
    EXPECT_EQ(a->pPanelWindow->lineWidth(), 1);
}

TEST_F(WindowList, TheColourMenuChecksTheKeptColourAndCustomAsksTheChooser)
{
    auto* w = new TTestTool(QStringLiteral("W"));
    FrmWindowList->PopupMenuPanelWindowPopup(w->pPanelWindow);
    const auto checked = [] {
        FrmWindowList->Color1Click();
        for (QAction* a : FrmWindowList->ColorItems)
            if (a->isChecked()) return a->objectName();
        return QString();
    };
    const struct {
        const char* Item;
        std::function<void()> Answer;   // of the chooser, for "Custom ..."
        vcl::TColor Kept;
        const char* Checked;
    } cases[] = {
        {nullptr, {}, -1, "ColorDefault1"},
        {"ColorYellow1", {}, 0x99FFFF, "ColorYellow1"},
        {"ColorCustom1", [this] { Ui.AnswerColor(0x123456); }, 0x123456, "ColorCustom1"},
        {"ColorCustom1", [this] { Ui.AnswerColor(0xCCFFCC); }, 0xCCFFCC, "ColorGreen1"},
        {"ColorCustom1", [this] { Ui.CancelColor(); }, 0xCCFFCC, "ColorGreen1"},
        {"ColorDefault1", {}, vcl::clBtnFace, "ColorDefault1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Checked);
        if (c.Answer) c.Answer();
        if (c.Item) ListItem(c.Item)->trigger();
        EXPECT_EQ(w->FPanelColor, c.Kept);
        EXPECT_EQ(checked(), QString::fromLatin1(c.Checked));
    }
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(WindowList, TheFreeAreaMenuOffersCloseAndMinimizeOnlyWithWindows)
{
    FrmWindowList->PopupMenuFrmWindowListPopup();
    EXPECT_FALSE(FrmWindowList->New2->actions().isEmpty());
    EXPECT_FALSE(FrmWindowList->NCloseAll->isVisible());
    EXPECT_FALSE(FrmWindowList->NMinimaizeAll->isVisible());
    auto* w = new TTestTool(QStringLiteral("W"));
    FrmWindowList->PopupMenuFrmWindowListPopup();
    EXPECT_TRUE(FrmWindowList->NCloseAll->isVisible());
    EXPECT_TRUE(FrmWindowList->NMinimaizeAll->isVisible());
    FrmWindowList->NMinimaizeAll->trigger();
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->isMinimized());
    // A click on its panel brings it back.
    QTest::mouseClick(w->pLWindow, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->isMinimized());
    FrmWindowList->NCloseAll->trigger();
    EXPECT_TRUE(FrmMain->MDIChildren().isEmpty());
}

TEST_F(WindowList, ADragReleasedAbovePutsThePanelHigherAndTheWindowsFollowThatOrder)
{
    QList<TTestTool*> windows;
    for (const char* name : {"A", "B", "C"}) windows << new TTestTool(QString::fromLatin1(name));
    QFrame* c = windows[2]->pPanelWindow;
    EXPECT_EQ(c->y(), 44);
    // Released 5 pixels above its top: 27 up (5 and its height), so between A and B.
    QTest::mousePress(windows[2]->pLWindow, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(windows[2]->pLWindow, Qt::LeftButton, {}, QPoint(2, -5 - windows[2]->pLWindow->y()));
    EXPECT_EQ(PanelNames(), QStringList({"PanelWindow_0", "PanelWindow_2", "PanelWindow_1"}));
    EXPECT_EQ(windows[2]->GetPanelIndex(), 22);
    EXPECT_EQ(windows[1]->GetPanelIndex(), 44);
    // The rule itself: edges included.
    EXPECT_TRUE(UFrmWindowList::PointIntoRect(0, 22, 0, 0, 10, 22));
    EXPECT_FALSE(UFrmWindowList::PointIntoRect(0, 23, 0, 0, 10, 22));
}

TEST_F(WindowList, APanelsMenuActsOnItsWindow)
{
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_TRUE(sql && sql->CurrentSID > 0);
    auto* none = new TNoSessionWindow(QStringLiteral("Program"));
    auto* script = new TTestScript(QStringLiteral("Script"), Log);

    // What shows: Execute while the window can execute, Break while it runs, the file only
    // for a script window with a file.
    FrmWindowList->PopupMenuPanelWindowPopup(sql->pPanelWindow);
    EXPECT_TRUE(FrmWindowList->NExecutePanelWindow->isVisible());
    EXPECT_FALSE(FrmWindowList->NBreakPanelWindow->isVisible());
    EXPECT_FALSE(FrmWindowList->NShowfileinexplorer1->isVisible());
    emit FrmWindowList->Session1->aboutToShow();
    EXPECT_EQ(FrmWindowList->SID1->text(), QStringLiteral("SID: %1").arg(sql->CurrentSID));
    FrmWindowList->SID1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::number(sql->CurrentSID));
    script->FileName = QStringLiteral("/tmp/a.sql");
    FrmWindowList->PopupMenuPanelWindowPopup(script->pPanelWindow);
    EXPECT_TRUE(FrmWindowList->NShowfileinexplorer1->isVisible());

    // Without a session the SID is 0.
    FrmWindowList->PopupMenuPanelWindowPopup(none->pPanelWindow);
    FrmWindowList->SID1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("0"));

    // Rename: a cancelled box changes nothing.
    Ui.CancelInput();
    FrmWindowList->NRenamePanelWindow->trigger();
    EXPECT_EQ(none->pLWindow->text(), QStringLiteral("Program - text"));
    Ui.AnswerInput(QStringLiteral("Mine"));
    FrmWindowList->NRenamePanelWindow->trigger();
    EXPECT_EQ(none->pLWindow->text(), QStringLiteral("Mine"));
    EXPECT_EQ(none->windowTitle(), QStringLiteral("Mine"));

    // Short Text rewrites every label.
    FrmWindowList->ShortText1->trigger();
    EXPECT_EQ(script->pLWindow->text(), QStringLiteral("S - text"));
    FrmWindowList->ShortText1->trigger();
    EXPECT_EQ(script->pLWindow->text(), QStringLiteral("Script - text"));

    // A menu opened on a window that closed meanwhile does nothing.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    FrmWindowList->PopupMenuPanelWindowPopup(none->pPanelWindow);
    qobject_cast<QMdiSubWindow*>(none->parentWidget())->close();
    FrmWindowList->SID1->trigger();
    FrmWindowList->NCloseWindowPanelWindow->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(FrmMain->MDIChildren().size(), 2);
    // Only the two rename boxes were shown.
    EXPECT_EQ(Ui.Texts(), QStringList(2, QStringLiteral("New window name")));
}

TEST_F(WindowList, SessionQueriesRunForTheWindowsSidInANewSQLWindow)
{
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_TRUE(sql && sql->CurrentSID > 0);
    const QString sid = QString::number(sql->CurrentSID);
    const struct {
        const char* Item;
        const char* Seen;   // in the statement sent
    } cases[] = {
        {"LongOps1", "v$session_longops"},
        {"Waits1", "dba_hist_active_sess_history"},
        {"Waitssessionwaits1", "v$session_wait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        Server->ClearLog();
        const int before = FrmMain->MDIChildren().size();
        FrmWindowList->PopupMenuPanelWindowPopup(sql->pPanelWindow);
        ListItem(c.Item)->trigger();
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            for (const QString& s : Server->Statements())
                if (s.contains(QLatin1String(c.Seen))) return true;
            return false;
        }));
        EXPECT_EQ(FrmMain->MDIChildren().size(), before + 1);
        QString sent;
        for (const QString& s : Server->Statements())
            if (s.contains(QLatin1String(c.Seen))) sent = s;
        EXPECT_FALSE(sent.contains(QLatin1String("&sid"))) << sent.toStdString();
        EXPECT_TRUE(sent.contains(QStringLiteral("sid = ") + sid) || sent.contains(QStringLiteral("session_id = ") + sid))
            << sent.toStdString();
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << Ui.Texts(QStringLiteral("errorwindow")).join(u'|').toStdString();
        // The new window's caption is the SQL window's own.
        EXPECT_TRUE(FrmMain->MDIChildren().first()->windowTitle().contains(QLatin1String("SQL Window")));
    }
}
