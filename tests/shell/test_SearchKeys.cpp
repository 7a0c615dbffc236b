// The search window and Go to Line from the document windows: Ctrl+F, Ctrl+R, F3 and Escape
// in an editor, Ctrl+G and Alt+G in script windows, the main window's Goto line button, the
// active editor when the window was opened for none, and the settings kept in PropStorage.ini.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "core/UFrmGoToLine.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/IniFiles.h"
#include "shell/UFrmMain.h"

using namespace mainwindowtest;

namespace {

class SearchKeys : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        ForgetSettings();
    }
    void TearDown() override
    {
        delete FrmSearchAndReplaceText.data();
        ForgetSettings();
        TMainWindowFixture::TearDown();
    }
    static void ForgetSettings()
    {
        rtl::TIniFile ini(FrmMain->IniPropStorageEh.IniFileName);
        ini.EraseSection(TPropStorSRDialog::Section);
        ini.UpdateFile();
    }
    TFrmSQLWindow* Window(const QString& text)
    {
        TFrmSQLWindow* w = OpenWindow();
        w->SMSQLWin->SetText(text);
        w->SMSQLWin->setFocus();
        return w;
    }
    void QueueGo(const char* line)
    {
        Ui.OnDialog([line](QDialog* d) {
            d->findChild<QComboBox*>(QStringLiteral("CBNewLineNumber"))->setCurrentText(QString::fromLatin1(line));
            d->findChild<QPushButton*>(QStringLiteral("btnGoToNewLineNumber"))->click();
        });
    }
};

} // namespace

TEST_F(SearchKeys, CtrlFOpensF3RepeatsEscapeCloses)
{
    TFrmSQLWindow* w = Window(QStringLiteral("select a from t;\nselect b from t;\nselect c from t;\n"));
    editor::TSyntaxMemo* m = w->SMSQLWin;
    QTest::keyClick(m, Qt::Key_F3);   // no window yet: F3 opens it
    ASSERT_TRUE(FrmSearchAndReplaceText);
    EXPECT_TRUE(FrmSearchAndReplaceText->isVisible());
    FrmSearchAndReplaceText->close();
    EXPECT_FALSE(FrmSearchAndReplaceText->isVisible());

    QTest::keyClick(m, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(FrmSearchAndReplaceText->isVisible());
    FrmSearchAndReplaceText->cbSearchText->setCurrentText(QStringLiteral("select"));
    FrmSearchAndReplaceText->bSearchNext->click();
    EXPECT_EQ(m->CaretPos(), (editor::TPoint{6, 0}));
    m->setFocus();
    QTest::keyClick(m, Qt::Key_F3);
    EXPECT_EQ(m->CaretPos(), (editor::TPoint{6, 1}));
    EXPECT_EQ(m->SelText(), QStringLiteral("select"));
    QTest::keyClick(m, Qt::Key_Escape);
    EXPECT_FALSE(FrmSearchAndReplaceText->isVisible());
    // F3 with the window closed still repeats the search.
    QTest::keyClick(m, Qt::Key_F3);
    EXPECT_EQ(m->CaretPos(), (editor::TPoint{6, 2}));
    QTest::keyClick(m, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(FrmSearchAndReplaceText->isVisible());
    // The keys never reached the editor.
    EXPECT_EQ(m->Text(), QStringLiteral("select a from t;\nselect b from t;\nselect c from t;\n"));
}

TEST_F(SearchKeys, WithoutAnEditorOfItsOwnTheWindowSearchesTheActiveOne)
{
    Window(QStringLiteral("x x x"));
    TFrmSQLWindow* second = Window(QStringLiteral("x y x"));
    UFrmSearchAndReplaceText::CreateSearchWindow(FrmMain, nullptr);
    FrmSearchAndReplaceText->cbSearchText->setCurrentText(QStringLiteral("x"));
    FrmSearchAndReplaceText->cbSearchWholeWords->setChecked(true);
    FrmSearchAndReplaceText->bSearchAll->click();
    EXPECT_EQ(FrmSearchAndReplaceText->LabelState->text(), QStringLiteral("2 item(s)\nfound"));
    EXPECT_EQ(FrmMain->GetGlobActiveSynMemo(), second->SMSQLWin);
}

TEST_F(SearchKeys, GoToLineFromKeysAndTheToolbar)
{
    QAction* gotoLine = Item("actGotoLine");
    auto* button = FrmMain->findChild<QToolButton*>(QStringLiteral("tbGotoLine"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(gotoLine->isEnabled());
    TFrmSQLWindow* w = Window(QStringLiteral("1\n2\n3\n4\n5"));
    EXPECT_TRUE(gotoLine->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    QueueGo("4");
    button->click();
    EXPECT_EQ(w->SMSQLWin->CaretPos().Y, 3);
    QueueGo("2");
    QTest::keyClick(w->SMSQLWin, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(w->SMSQLWin->CaretPos().Y, 1);

    // Any script window: the base's keys.
    auto* script = new TTestScript(QStringLiteral("script"), Log);
    auto* memo = new editor::TSyntaxMemo(script);
    script->InitSynMemoEvents(memo, false);
    script->show();
    memo->SetText(QStringLiteral("a\nb\nc"));
    memo->show();
    memo->setFocus();
    QueueGo("3");
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(memo->CaretPos().Y, 2);
    EXPECT_EQ(memo->Text(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
    script->SetNeedSave(false);
    script->close();
}

TEST_F(SearchKeys, SettingsAndHistoriesAreKeptBetweenRuns)
{
    TFrmSQLWindow* w = Window(QStringLiteral("abc"));
    UFrmSearchAndReplaceText::CreateSearchWindow(FrmMain, w->SMSQLWin);
    TFrmSearchAndReplaceText* f = FrmSearchAndReplaceText;
    // A tab and "%" survive the ini file.
    for (const char* text : {"one", "two\t%"}) {
        f->cbSearchText->setCurrentText(QString::fromLatin1(text));
        f->cbReplaceText->setCurrentText(QStringLiteral("r_") + QString::fromLatin1(text));
        f->bReplaceAll->click();
    }
    f->CBCycle->setChecked(false);
    f->cbLoose->setChecked(true);
    f->TrackBarTransparency->setValue(3);
    f->close();
    const rtl::TIniFile ini(FrmMain->IniPropStorageEh.IniFileName);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FrmSearchAndReplaceText"), QStringLiteral("TrackBarTransparency.Position"), 0), 3);

    UFrmSearchAndReplaceText::ReCreateSearchWindow(FrmMain, w->SMSQLWin);
    f = FrmSearchAndReplaceText;
    EXPECT_FALSE(f->CBCycle->isChecked());
    EXPECT_TRUE(f->cbLoose->isChecked());
    EXPECT_EQ(f->TrackBarTransparency->value(), 3);
    EXPECT_EQ(f->cbSearchText->count(), 2);
    EXPECT_EQ(f->cbSearchText->itemText(0), QStringLiteral("two\t%"));
    EXPECT_EQ(f->GetReplaceTextHistory(), QStringLiteral("r_two\t%\r\nr_one"));
}
