#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/UFunc_UIRoutines.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/IniFiles.h"
#include "shell/UFrmMain.h"

using namespace UFunc;

TEST(UIRoutines, ControlIsVisibleLooksAtEveryParent)
{
    QWidget top;
    auto* middle = new QWidget(&top);
    auto* edit = new QLineEdit(middle);
    EXPECT_FALSE(ControlIsVisible(nullptr));
    EXPECT_FALSE(ControlIsVisible(edit));   // not shown yet
    top.show();
    EXPECT_TRUE(ControlIsVisible(edit));
    middle->setEnabled(false);
    EXPECT_FALSE(ControlIsVisible(edit));
    middle->setEnabled(true);
    middle->hide();
    EXPECT_FALSE(ControlIsVisible(edit));
    InvalidateAllControlForWinControl(nullptr);
    InvalidateAllControlForWinControl(&top);
}

TEST(UIRoutines, OneRedrawLockForAllWindows)
{
    QWidget first, second;
    LockWindow(&first);
    LockWindow(&second);   // the counter only goes up: the second keeps drawing
    EXPECT_FALSE(first.updatesEnabled());
    EXPECT_TRUE(second.updatesEnabled());
    UnLockWindow(&second);
    EXPECT_FALSE(first.updatesEnabled());   // still locked until the last unlock
    UnLockWindow(&first);
    EXPECT_TRUE(first.updatesEnabled());
    // An unlock without a lock does not leave the counter below zero.
    UnLockWindow(&first);
    LockWindow(&first);
    EXPECT_FALSE(first.updatesEnabled());
    UnLockWindow(&first);
    EXPECT_TRUE(first.updatesEnabled());
}

TEST(UIRoutines, ControlKeys)
{
    const struct { int Code; bool Copy; bool Paste; bool Edit; bool All; } cases[] = {
        {1, false, false, true, true}, {2, false, false, false, false}, {3, true, false, true, false},
        {22, false, true, true, false}, {24, false, false, true, false}, {26, false, false, true, false},
        {'c', false, false, false, false},
    };
    for (const auto& c : cases) {
        const QChar key(c.Code);
        EXPECT_EQ(CtrlDownCopy(key), c.Copy) << c.Code;
        EXPECT_EQ(CtrlDownPaste(key), c.Paste) << c.Code;
        EXPECT_EQ(CtrlDownCopyPaste(key), c.Edit) << c.Code;
        EXPECT_EQ(CtrlA(key), c.All) << c.Code;
    }
}

TEST(UIRoutines, ActionMaskRestoresExactlyTheEnabledOnes)
{
    QList<QAction*> actions;
    QObject owner;
    for (int i = 0; i < 4; ++i) actions.append(new QAction(&owner));
    actions[1]->setEnabled(false);
    actions[3]->setEnabled(false);
    quint64 mask = 99;
    ActionsStateSaveAndDisable(actions, mask);
    EXPECT_EQ(mask, 5u);
    for (QAction* a : actions) EXPECT_FALSE(a->isEnabled());
    actions[3]->setEnabled(true);   // changed meanwhile: left as it is
    ActionsStateLoadAndEnable(actions, mask);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[3]->isEnabled());
}

TEST(UIRoutines, SetReadOnlyWalksTheForm)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* panel = new QWidget(&form);
    auto* nested = new QLineEdit(panel);
    auto* memo = new editor::TSyntaxMemo(panel);
    auto* plain = new QPlainTextEdit(&form);
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    auto* check = new QCheckBox(&form);
    for (bool on : {true, false}) {
        SetReadOnly(&form, on);
        EXPECT_EQ(edit->isReadOnly(), on);
        EXPECT_EQ(nested->isReadOnly(), on);
        EXPECT_EQ(memo->ReadOnly(), on);
        EXPECT_EQ(plain->isReadOnly(), on);
        EXPECT_EQ(combo->isEnabled(), !on);
        EXPECT_FALSE(combo->lineEdit()->isReadOnly());   // not descended into
        EXPECT_EQ(check->isEnabled(), !on);
    }
}

TEST(UIRoutines, FormSizeAndPositionInAnIniFile)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("forms.ini"));
    {
        rtl::TIniFile other(ini);
        other.WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("1, 2"));
        other.UpdateFile();
    }
    QWidget form;
    form.setObjectName(QStringLiteral("FrmSample"));
    form.resize(300, 200);
    form.move(40, 50);
    SaveFormSizeAndPosition(&form, ini);
    const rtl::TIniFile saved(ini);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("FrmSample"), QStringLiteral("Top"), 0), 50);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("FrmSample"), QStringLiteral("Left"), 0), 40);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("FrmSample"), QStringLiteral("Width"), 0), 300);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("FrmSample"), QStringLiteral("Height"), 0), 200);
    EXPECT_EQ(saved.ReadString(QStringLiteral("Other"), QStringLiteral("Key"), QString()), QStringLiteral("1, 2"));

    form.resize(10, 10);
    form.move(0, 0);
    LoadFormSizeAndPosition(&form, ini);
    EXPECT_EQ(form.geometry().size(), QSize(300, 200));
    EXPECT_EQ(form.pos(), QPoint(40, 50));

    // Without its section the form is centred over the main window.
    auto main = std::make_unique<TFrmMain>();
    FrmMain = main.get();
    main->resize(1000, 800);
    main->move(100, 60);
    form.setObjectName(QStringLiteral("FrmNew"));
    form.resize(200, 100);
    LoadFormSizeAndPosition(&form, ini);
    EXPECT_EQ(form.pos(), QPoint(100 + 500 - 100, 60 + 400 - 50));
}

TEST(UIRoutines, FullScreenAndBack)
{
    auto main = std::make_unique<TFrmMain>();
    FrmMain = main.get();
    main->showNormal();
    ChangeAppFullScreenMode();
    EXPECT_TRUE(AppFullScreenMode());
    EXPECT_TRUE(main->isFullScreen());
    ChangeAppFullScreenMode();
    EXPECT_FALSE(AppFullScreenMode());
    EXPECT_FALSE(main->isFullScreen());
    EXPECT_FALSE(main->isMaximized());
    main->showMaximized();
    ChangeAppFullScreenMode();
    ChangeAppFullScreenMode();
    EXPECT_TRUE(main->isMaximized());
}

TEST(UIRoutines, StatusTextShortensStepByStep)
{
    const struct { int Lines; int FromLine; int FromCol; int ToLine; int ToCol; const char* Text; } cases[] = {
        {340, 11, 4, 11, 4, "Ln : 12(340)  Col : 5  Sel : 0 | 0"},
        {12000, 100, 0, 299, 10, "Ln:300(12000)  Col:11  Sel:2199 | 200"},
        {12000, 0, 0, 11999, 10, "Ln:12000(12000) Col:11 Sel:131999 | 12000"},
        {100000, 0, 0, 99999, 10, "Ln:100000(100000) Col:11 Sel:1099999|All"},
        {100000, 1, 0, 99999, 10, "Ln:100000(100000) Col:11 Sel:1099988|99999"},
        {5, 2, 1, 2, 4, "Ln : 3(5)  Col : 5  Sel : 3 | 0"},
    };
    editor::TSyntaxMemo memo;
    for (const auto& c : cases) {
        QString text;
        text.reserve(c.Lines * 11);
        for (int i = 0; i < c.Lines; ++i) text += i ? QStringLiteral("\nabcdefghij") : QStringLiteral("abcdefghij");
        memo.SetText(text);
        if (c.FromLine == c.ToLine && c.FromCol == c.ToCol)
            memo.setCursorPosition(c.FromLine, c.FromCol);
        else
            memo.setSelection(c.FromLine, c.FromCol, c.ToLine, c.ToCol);
        EXPECT_EQ(GetUsefulTextInfo(&memo), QString::fromLatin1(c.Text));
    }
}

TEST(UIRoutines, PasteBufferKeepsTheFirstLine)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const struct { const char* In; const char* Out; } cases[] = {
        {"one line", "one line"}, {"first\r\nsecond", "first"}, {"a\nb\rc", "a"}, {"\nx", ""},
    };
    for (const auto& c : cases) {
        clipboard->setText(QString::fromLatin1(c.In));
        UpdatePasteBufferOnlyOneLine();
        EXPECT_EQ(clipboard->text(), QString::fromLatin1(c.Out)) << c.In;
    }
}
