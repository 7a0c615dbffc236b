/*
 * Drives the shell's small forms directly: the splash, the close-application dialog, the dialog
 * that plays a macro many times, and the notification. Each test builds real forms, sends them
 * clicks, keys or handler calls, and reads back visibility, texts, plays or the dialog's result.
 * Some state lives outside the forms and has to be set before a form uses it: the parsed command
 * line, the flag saying whether the exit can save, and the global main window pointer. The macro
 * tests share one fixture, whose dialog acts on a memo through a callback that counts its calls.
 */
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/editor/SyntaxMemo.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmCloseApplicationDialog.h"
#include "framework/UFrmRestoreWindows.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmNotification.h"
#include "shell/UFrmPlayMacroMany.h"
#include "shell/UFrmSplash.h"
#include "support/ScriptedUI.h"

TEST(Splash, ShownUnlessNoSplashAndClosedByClickOnlyAsAboutBox)
{
    testsupport::TScriptedUI ui;
    UCommandLine::InitCommandLineParameters({QStringLiteral("nosplash")});
    {
        TFrmSplash splash;
        splash.ShowIfNecessary();
        EXPECT_FALSE(splash.isVisible());
    }
    // Parsing an empty list drops the nosplash switch given above. Without it this second splash
    // would stay hidden too.
    UCommandLine::InitCommandLineParameters({});
    TFrmSplash splash;
    EXPECT_EQ(splash.Label2->text(), QStringLiteral("for Oracle x64"));
    EXPECT_EQ(splash.Label1->text(), QStringLiteral("Kestrin"));
    EXPECT_EQ(splash.Label3->text(), QStringLiteral("Standard edition"));
    splash.ShowIfNecessary();
    EXPECT_TRUE(splash.isVisible());
    // At start-up clicks do nothing.
    for (QWidget* w : {static_cast<QWidget*>(splash.ImgSplash), static_cast<QWidget*>(splash.Label_Version)})
        QTest::mouseClick(w, Qt::LeftButton);
    EXPECT_TRUE(splash.isVisible());
    // The About box closes on a click on the picture or any label, and on Escape.
    splash.bCanCloseOnClick = true;
    QTest::mouseClick(splash.ImgSplash, Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
    // The click before has hidden the form, so it is shown again before each further way of
    // closing. Otherwise the next check would pass on a form that was hidden already.
    splash.show();
    QTest::mouseClick(splash.Label3, Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
    splash.show();
    QTest::keyClick(&splash, Qt::Key_Escape);
    EXPECT_FALSE(splash.isVisible());
}

TEST(CloseApplicationDialog, ButtonsGiveTheirResultsAndEscapeCancels)
{
    const struct {
        const char* Button;
        const char* Caption;
        int Result;
    } cases[] = {
        {"btnCloseImmediately", "Close immediately", 8},
        {"btnCloseWithSaveSession", "Close with save session", 1},
        {"btnSave", "Save scripts", 6},
        {"btnCancel", "Cancel", 2},
    };
    // The saving choices are offered once the exit can save.
    UFrmRestoreWindows::SetExitSavingAvailable(true);
    // Each row gets a dialog of its own, built after the flag is set, so no result carries over
    // from the button before.
    for (const auto& c : cases) {
        TFrmCloseApplicationDialog d;
        auto* b = d.findChild<QPushButton*>(QString::fromLatin1(c.Button));
        ASSERT_NE(b, nullptr) << c.Button;
        EXPECT_EQ(b->text(), QString::fromLatin1(c.Caption));
        d.show();
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(d.result(), c.Result) << c.Button;
    }
    UFrmRestoreWindows::SetExitSavingAvailable(false);
    TFrmCloseApplicationDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Close Application Dialog"));
    EXPECT_EQ(d.btnSave->toolTip(), QStringLiteral("Save every script"));
    d.show();
    // Escape has to give the same 2 as btnCancel, here with saving unavailable.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), 2);
    UFrmRestoreWindows::SetExitSavingAvailable(true);
}

TEST(CloseApplicationDialog, IsAsLargeAsWhatItShows)
{
    // With the saving choices hidden, no empty band stays where they were.
    UFrmRestoreWindows::SetExitSavingAvailable(false);
    TFrmCloseApplicationDialog d;
    d.show();
    ASSERT_FALSE(d.btnSave->isVisible());
    const int margin = d.layout()->contentsMargins().bottom();
    // QRect::bottom() is top + height - 1, so a button that ends right at the margin leaves margin
    // + 1. With a height of 100 and a margin of 9, bottom() is 90 and the difference 10; the limit
    // of 11 allows one pixel more.
    EXPECT_LE(d.height() - d.btnCancel->geometry().bottom(), margin + 2);
    EXPECT_LE(d.width() - d.btnCancel->geometry().right(), d.layout()->contentsMargins().right() + 2);
    EXPECT_FALSE(d.findChild<QLabel*>("LabelQuestion")->text().isEmpty());
    UFrmRestoreWindows::SetExitSavingAvailable(true);
}

namespace {

// Binds a new dialog to a memo of five lines, rows 0 to 4. Macro stays unset, so a test that wants
// plays assigns it. Memo is declared before Dlg and therefore outlives the dialog that points to
// it.
struct MacroFixture : ::testing::Test {
    void SetUp() override
    {
        Memo.SetText(QStringLiteral("a\nb\nc\nd\ne"));
        Dlg.Editor = &Memo;
    }
    testsupport::TScriptedUI Ui;
    editor::TSyntaxMemo Memo;
    TFrmPlayMacroMany Dlg;
    int Plays = 0;
};

} // namespace

TEST_F(MacroFixture, NothingWithoutMacroOrEditor)
{
    QTest::mouseClick(Dlg.bRun, Qt::LeftButton);
    Dlg.Macro = [&](editor::TSyntaxMemo*) { ++Plays; };
    Dlg.Editor = nullptr;
    QTest::mouseClick(Dlg.bRun, Qt::LeftButton);
    EXPECT_EQ(Plays, 0);
    EXPECT_TRUE(Ui.Messages.isEmpty());
    EXPECT_FALSE(Dlg.LUpdateState->isVisible());
}

TEST_F(MacroFixture, TimesWithProgressAndBadValues)
{
    QStringList progress;
    Dlg.Macro = [&](editor::TSyntaxMemo*) {
        ++Plays;
        // The dialog is not shown in this test, so isVisible() would be false for its label;
        // isVisibleTo() asks whether the label itself is hidden. A text is recorded when it
        // differs from the last one, so one that stays for ten plays counts once.
        if (Dlg.LUpdateState->isVisibleTo(&Dlg) && !Dlg.LUpdateState->text().isEmpty()
            && (progress.isEmpty() || progress.last() != Dlg.LUpdateState->text()))
            progress << Dlg.LUpdateState->text();
    };
    Dlg.ETimes->setText(QStringLiteral("25"));
    QTest::mouseClick(Dlg.bRun, Qt::LeftButton);
    EXPECT_EQ(Plays, 25);
    EXPECT_EQ(progress, QStringList({"10 of 25 lines...", "20 of 25 lines..."}));
    EXPECT_FALSE(Dlg.LUpdateState->isVisibleTo(&Dlg));

    Plays = 0;
    // Zero is a valid count that plays nothing and says nothing, while an empty field is reported
    // as an error.
    Dlg.ETimes->setText(QStringLiteral("0"));
    QTest::mouseClick(Dlg.bRun, Qt::LeftButton);
    EXPECT_EQ(Plays, 0);
    EXPECT_TRUE(Ui.Messages.isEmpty());

    Dlg.ETimes->setText(QString());
    QTest::mouseClick(Dlg.bRun, Qt::LeftButton);
    EXPECT_EQ(Plays, 0);
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Ui.Last().Kind, QStringLiteral("errorwindow"));
    EXPECT_EQ(Ui.Last().Text, QStringLiteral("Incorrect Times value"));
}

TEST_F(MacroFixture, UntilTheEndOfFile)
{
    Dlg.RBEndFile->setChecked(true);
    Memo.SetCaretPos({0, 1});
    Dlg.Macro = [&](editor::TSyntaxMemo* m) {
        ++Plays;
        const editor::TPoint p = m->CaretPos();
        m->SetCaretPos({p.X, p.Y + 1});
    };
    QTest::mouseClick(Dlg.bRun, Qt::LeftButton);
    // Lines 1 to 4 remain: three moves down, then a play at the last line moves nothing.
    EXPECT_EQ(Plays, 4);
    EXPECT_EQ(Memo.CaretPos().Y, 4);

    Plays = 0;
    // The caret still stands on row 4, so this run begins at the last line with a macro that moves
    // nothing. One play has to end it.
    Dlg.Macro = [&](editor::TSyntaxMemo*) { ++Plays; };
    QTest::mouseClick(Dlg.bRun, Qt::LeftButton);
    EXPECT_EQ(Plays, 1);

    // A macro that adds a line as it moves down stops after one play per line left.
    Plays = 0;
    Memo.SetCaretPos({0, 2});
    Dlg.Macro = [&](editor::TSyntaxMemo* m) {
        ++Plays;
        // Each insertion also lengthens the text, so the last line moves away as fast as the caret
        // nears it. The run is bounded by the lines left at its start: rows 2, 3 and 4 give three
        // plays.
        m->SetSelText(QStringLiteral("x\n"));
    };
    QTest::mouseClick(Dlg.bRun, Qt::LeftButton);
    EXPECT_EQ(Plays, 3);
}

TEST(Notification, ShowAndClose)
{
    TFrmMain main;
    FrmMain = &main;
    TFrmNotification n;
    EXPECT_EQ(n.Label3->text(), QStringLiteral("Query executed"));
    n.show();
    n.LCloseClick();
    EXPECT_FALSE(n.isVisible());
    // Minimised first, so that LShowClick has a state to undo besides hiding the notification.
    main.showMinimized();
    n.show();
    n.LShowClick();
    EXPECT_FALSE(n.isVisible());
    EXPECT_FALSE(main.windowState() & Qt::WindowMinimized);
}
