// The main window's macro buttons on the active editor, the blinking record
// button, the macro repeater fed by the recorder, and Tools, Preferences.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_Files.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/editor/MacroRecorder.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPlayMacroMany.h"
#include "shell/UFrmPreferences.h"
#include "support/ScriptedUI.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A child window with an editor and nothing else, so that the tests reach the editor directly
// through Memo instead of searching for it.
class TScriptWindow : public TFrmMDIChildWithScript {
public:
    TScriptWindow() : Memo(new editor::TSyntaxMemo(this)) {}
    editor::TSyntaxMemo* Memo;
};

class MainEditorCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder has to be the program folder before the two shared forms are
        // constructed; TearDown takes the setting back because the folder is deleted with the
        // fixture.
        UFunc::SetProgramDir(Program.path());
        FrmMain = new TFrmMain();
        DM_Pref = new TDM_Pref();
        FrmMain->show();
    }
    void TearDown() override
    {
        // The main window goes first, and its script windows with it, while DM_Pref and its macro
        // recorder still exist.
        delete FrmMain;
        delete DM_Pref;
        UFunc::SetProgramDir(QString());
    }
    // Puts an editor with the text into the MDI area and makes it the active one. Activating the
    // subwindow and focusing the memo both matter, because the macro buttons work on whatever
    // editor is active. The window belongs to the MDI area afterwards, so callers don't delete it.
    TScriptWindow* OpenScriptWindow(const QString& text)
    {
        auto* w = new TScriptWindow();
        w->Memo->SetText(text);
        QMdiSubWindow* sub = FrmMain->MdiArea()->addSubWindow(w);
        sub->show();
        FrmMain->MdiArea()->setActiveSubWindow(sub);
        w->Memo->setFocus();
        return w;
    }
    static QToolButton* Button(const char* name)
    {
        auto* b = FrmMain->findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_TRUE(b) << name;
        return b;
    }
    // A button without the property would give 0, so a match with 15, 16 or 17 also shows that the
    // image was set.
    static int Image(QToolButton* b) { return b->property("ImageIndex").toInt(); }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Program;
};

} // namespace

TEST_F(MainEditorCommands, RecordBlinksAndPlaybackRepeatsOnTheActiveEditor)
{
    QToolButton* rec = Button("tbMacrosRec");
    QToolButton* play = Button("tbMacrosPlay");
    QToolButton* many = Button("tbMacrosPlayMany");
    auto* timer = FrmMain->findChild<QTimer*>(QStringLiteral("TimerRec"));
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), 700);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(many->isEnabled());
    EXPECT_EQ(Image(rec), 15);
    EXPECT_EQ(rec->toolTip(), QStringLiteral("Start recording"));

    TScriptWindow* w = OpenScriptWindow(QStringLiteral("one\ntwo\nthree\n"));
    ASSERT_EQ(FrmMain->GetGlobActiveSynMemo(), w->Memo);

    QTest::mouseClick(rec, Qt::LeftButton);
    EXPECT_TRUE(rec->isChecked());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(rec->toolTip(), QStringLiteral("Stop recording"));
    EXPECT_EQ(Image(rec), 16);
    // The blink alternates the two recording images.
    FrmMain->TimerRecTimer();
    // The handler is called directly instead of waiting 700 ms for the timer: 16 turns to 17, and
    // the next call turns it back.
    EXPECT_EQ(Image(rec), 17);
    FrmMain->TimerRecTimer();
    EXPECT_EQ(Image(rec), 16);

    // The macro is Home, "> " and Down. Typing it changes the first line to "> one" and leaves the
    // caret on the second line at column 2.
    QTest::keyClick(w->Memo, Qt::Key_Home);
    QTest::keyClicks(w->Memo, QStringLiteral("> "));
    QTest::keyClick(w->Memo, Qt::Key_Down);
    QTest::mouseClick(rec, Qt::LeftButton);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Image(rec), 15);
    EXPECT_EQ(rec->toolTip(), QStringLiteral("Start recording"));
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(many->isEnabled());
    EXPECT_EQ(DM_Pref->ecMacroRecorder1->Count(), 1);

    QTest::mouseClick(play, Qt::LeftButton);
    // Played from column 2 of "two", the macro goes Home, inserts "> " and moves down, which
    // leaves the caret at column 2 of "three".
    EXPECT_EQ(w->Memo->LineText(1), QStringLiteral("> two"));

    // A second recording replaces the first; Playback plays the last one.
    QTest::mouseClick(rec, Qt::LeftButton);
    // This "#" is typed into the text as well as recorded, giving "th#ree"; playback then adds the
    // second one behind it.
    QTest::keyClicks(w->Memo, QStringLiteral("#"));
    QTest::mouseClick(rec, Qt::LeftButton);
    EXPECT_EQ(DM_Pref->ecMacroRecorder1->Count(), 1);
    QTest::mouseClick(play, Qt::LeftButton);
    // The caret stood after "th" of the third line.
    EXPECT_EQ(w->Memo->LineText(2), QStringLiteral("th##ree"));
}

TEST_F(MainEditorCommands, WithoutAnEditorTheButtonsDoNothing)
{
    QToolButton* rec = Button("tbMacrosRec");
    EXPECT_EQ(FrmMain->GetGlobActiveSynMemo(), nullptr);
    QTest::mouseClick(rec, Qt::LeftButton);
    // The record button does not stay down when nothing can be recorded.
    EXPECT_FALSE(rec->isChecked());
    EXPECT_FALSE(FrmMain->TimerRec->isActive());
    EXPECT_FALSE(DM_Pref->ecMacroRecorder1->IsRecording());
    // Called directly, since the play button is disabled while nothing is recorded and a mouse
    // click would not get through.
    FrmMain->tbMacrosPlayClick();
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(MainEditorCommands, TheRepeaterPlaysTheRecordedMacroOnTheActiveEditor)
{
    TScriptWindow* w = OpenScriptWindow(QStringLiteral("a\nb\nc\nd\n"));
    QToolButton* rec = Button("tbMacrosRec");
    QTest::mouseClick(rec, Qt::LeftButton);
    // Recording already changes "a" to "xa" and ends on the second line, so the repeater has b, c
    // and d left to do.
    QTest::keyClick(w->Memo, Qt::Key_Home);
    QTest::keyClicks(w->Memo, QStringLiteral("x"));
    QTest::keyClick(w->Memo, Qt::Key_Down);
    QTest::mouseClick(rec, Qt::LeftButton);

    QTest::mouseClick(Button("tbMacrosPlayMany"), Qt::LeftButton);
    ASSERT_TRUE(FrmPlayMacroMany);
    EXPECT_TRUE(FrmPlayMacroMany->isVisible());
    TFrmPlayMacroMany* first = FrmPlayMacroMany;
    FrmPlayMacroMany->RBEndFile->setChecked(true);
    QTest::mouseClick(FrmPlayMacroMany->bRun, Qt::LeftButton);
    // The empty line after the last line break gets no "x", so the run stops at the end of the
    // text without one round too many.
    EXPECT_EQ(w->Memo->Text(), QStringLiteral("xa\nxb\nxc\nxd\n"));
    // The one repeater is shown again, not made anew.
    FrmPlayMacroMany->close();
    FrmMain->tbMacrosPlayManyClick();
    EXPECT_EQ(FrmPlayMacroMany, first);
}

TEST_F(MainEditorCommands, ToolsPreferencesShowsTheDialogModally)
{
    DM_Dlg = new TDM_Dlg();
    // The dialog is made at its first show.
    ASSERT_EQ(FrmPreferences, nullptr);
    bool shown = false;
    // Scripted before the trigger, because the modal dialog holds trigger() until it is closed.
    // The handler must therefore click tbClose itself, and it can write to the local variable by
    // reference.
    Ui.OnDialog([&](QDialog* d) {
        shown = d == FrmPreferences && FrmPreferences->isModal();
        EXPECT_EQ(FrmPreferences->PCPreferences->currentWidget()->objectName(), QStringLiteral("TSOracleConnection"));
        QTest::mouseClick(FrmPreferences->tbClose, Qt::LeftButton);
    });
    FrmMain->Preferences1->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(FrmMain->Tools1->actions().first(), FrmMain->Preferences1);
    EXPECT_EQ(Ui.PendingAnswers(), 0);
    // TearDown deletes neither of these two, so the test does it, the dialog first.
    delete FrmPreferences;
    delete DM_Dlg;
}
