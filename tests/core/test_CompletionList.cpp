// The completion list widget offscreen: trigger keys, the filter, column visibility, size and
// placement, the keys of the open list and the insertion with templates.

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSizeGrip>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/UCompletionList.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"

namespace {

struct Row {
    const char* Name;
    const char* Type = "";
    const char* Comment = "";
    const char* Template = "";
};

class CompletionList : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form.resize(700, 500);
        Memo = new editor::TSyntaxMemo(&Form);
        Memo->setGeometry(0, 0, 700, 500);
        Data = new db::TMemTableEh(&Form);
        for (const char* f : {"Name", "Type", "Comment", "Template"})
            Data->FieldDefs().Add(QString::fromLatin1(f), db::ftString, 100);
        Data->FieldDefs().Add(QStringLiteral("ImgInd"), db::ftInteger);
        Data->SetFiltered(true);
        Data->CreateDataSet();
        Source = new db::TDataSource(&Form);
        Source->SetDataSet(Data);
        List = new TCompletionList(&Form, Data, Source);
        List->SetEditor(Memo);
        Form.show();
        Memo->setFocus();
        QApplication::processEvents();
    }

    void Fill(std::initializer_list<Row> rows)
    {
        Data->EmptyTable();
        for (const Row& r : rows)
            Data->AppendRecord({QString::fromUtf8(r.Name), QString::fromUtf8(r.Type), QString::fromUtf8(r.Comment),
                                QString::fromUtf8(r.Template), 0});
        List->RefreshVisibleColumns();
    }
    bool Open(std::initializer_list<Row> rows)
    {
        return List->Popup([&] { Fill(rows); });
    }
    QStringList Visible() const
    {
        QStringList out;
        const db::TField* f = Data->FieldByName(QStringLiteral("Name"));
        for (int r = 0; r < Data->ViewRowCount(); ++r) out << Data->RowText(r, f);
        return out;
    }
    void Text(const QString& text, int line, int col)
    {
        Memo->SetText(text);
        Memo->SetCaretPos({col, line});
    }

    QWidget Form;
    editor::TSyntaxMemo* Memo = nullptr;
    db::TMemTableEh* Data = nullptr;
    db::TDataSource* Source = nullptr;
    TCompletionList* List = nullptr;
};

TEST_F(CompletionList, TriggerKeysByTheTypedCharacter)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
        bool percent;
        bool triggers;
    } cases[] = {
        {Qt::Key_Period, Qt::NoModifier, ".", false, true},
        {Qt::Key_Comma, Qt::KeypadModifier, ",", false, true},     // the pad's decimal key, any layout
        {Qt::Key_Period, Qt::KeypadModifier, ".", false, true},
        {Qt::Key_2, Qt::ShiftModifier, "@", false, true},
        {Qt::Key_Q, Qt::AltModifier, "@", false, true},            // "@" from another layout
        {Qt::Key_5, Qt::ShiftModifier, "%", true, true},
        {Qt::Key_5, Qt::ShiftModifier, "%", false, false},
        {Qt::Key_Period, Qt::ShiftModifier, ">", false, false},    // the full-stop key typing no "."
        {Qt::Key_Comma, Qt::NoModifier, ",", false, false},
        {Qt::Key_2, Qt::ShiftModifier, "\"", false, false},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, QString::fromUtf8(c.text));
        EXPECT_EQ(TCompletionList::IsTriggerKey(&e, c.percent), c.triggers) << c.text << " " << int(c.mods);
    }
}

TEST_F(CompletionList, FilterByPrefixOrAnywhereLiterally)
{
    Text(QStringLiteral("select na"), 0, 9);
    ASSERT_TRUE(Open({{"name"}, {"ename"}, {"NAMES"}, {"other"}}));
    EXPECT_EQ(Visible(), (QStringList{"name", "NAMES"}));
    QTest::mouseClick(List->btnContextSearch, Qt::LeftButton);
    EXPECT_TRUE(List->btnContextSearch->isChecked());
    EXPECT_EQ(List->btnContextSearch->toolTip(), "Search in the context - ON");
    EXPECT_EQ(Visible(), (QStringList{"name", "ename", "NAMES"}));
    QTest::mouseClick(List->btnContextSearch, Qt::LeftButton);
    EXPECT_EQ(List->btnContextSearch->toolTip(), "Search in the context - OFF");

    // "_" and "%" are no wildcards; the word stops at a full stop.
    Text(QStringLiteral("t.a_"), 0, 4);
    ASSERT_TRUE(Open({{"a_b"}, {"axb"}, {"a%"}}));
    EXPECT_EQ(Visible(), QStringList{"a_b"});
    Text(QStringLiteral("t.zz"), 0, 4);
    EXPECT_FALSE(Open({{"a_b"}})) << "nothing passes: the list stays hidden";
    EXPECT_FALSE(List->isVisible());
}

TEST_F(CompletionList, ColumnsAndHeight)
{
    Text(QStringLiteral("x"), 0, 0);
    ASSERT_TRUE(Open({{"a"}, {"b"}}));
    EXPECT_FALSE(List->DBGridDropDownList->FieldColumns("Type")->Visible());
    EXPECT_FALSE(List->DBGridDropDownList->FieldColumns("Comment")->Visible());
    EXPECT_EQ(List->height(), 210);
    ASSERT_TRUE(Open({{"a", "t"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}, {"i"}, {"j"}, {"k"}}));
    EXPECT_TRUE(List->DBGridDropDownList->FieldColumns("Type")->Visible());
    EXPECT_FALSE(List->DBGridDropDownList->FieldColumns("Comment")->Visible());
    EXPECT_EQ(List->height(), 400);
    ASSERT_TRUE(Open({{"a", "", "a comment"}}));
    EXPECT_TRUE(List->DBGridDropDownList->FieldColumns("Comment")->Visible());
    EXPECT_GE(List->DBGridDropDownList->FieldColumns("Comment")->Width(), 150);
    EXPECT_GE(List->width(), List->DBGridDropDownList->FieldColumns("Name")->Width() + 250 + 28);
}

TEST_F(CompletionList, PlacedBelowTheCaretAndFittedIntoTheWindow)
{
    Text(QStringLiteral("select "), 0, 7);
    ASSERT_TRUE(Open({{"a"}}));
    const long b = Memo->CharToBytePos(Memo->CaretCharPos());
    const int x = int(Memo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, b));
    const int y = int(Memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, b));
    const int h = int(Memo->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    const QPoint at = Memo->viewport()->mapTo(&Form, QPoint(x, y + h));
    EXPECT_EQ(List->pos(), QPoint(at.x(), at.y() + 1));
    EXPECT_TRUE(List->isVisible());
    EXPECT_TRUE(Memo->hasFocus()) << "the editor keeps the focus";

    // At the right edge the list moves left into the window.
    Text(QString(90, QLatin1Char(' ')), 0, 90);
    ASSERT_TRUE(Open({{"yy"}}));
    EXPECT_EQ(List->x() + List->width(), Form.width() - 3);

    // Near the bottom the list goes above the caret line.
    QString lines;
    for (int i = 0; i < 60; ++i) lines += QStringLiteral("line\n");
    Memo->SetText(lines);
    const int visible = int(Memo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    Memo->SetCaretPos({0, visible - 2});
    Memo->setFirstVisibleLine(0);
    ASSERT_TRUE(Open({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}, {"i"}, {"j"}, {"k"}}));
    const long b2 = Memo->CharToBytePos(Memo->CaretCharPos());
    const int lineTop = Memo->viewport()->mapTo(&Form, QPoint(0, int(Memo->SendScintilla(
        QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, b2)))).y();
    EXPECT_LE(List->y() + List->height(), lineTop + 1);
    EXPECT_GE(List->y(), 0);
}

TEST_F(CompletionList, KeysOfTheOpenList)
{
    Text(QStringLiteral("select "), 0, 7);
    ASSERT_TRUE(Open({{"alpha"}, {"beta"}}));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(List->EditorKeyDown(&down));
    EXPECT_TRUE(List->DBGridDropDownList->hasFocus());
    QTest::keyClick(List->DBGridDropDownList, Qt::Key_Down);
    QTest::keyClick(List->DBGridDropDownList, Qt::Key_Return);
    EXPECT_EQ(Memo->Text(), "select beta");
    EXPECT_FALSE(List->isVisible());
    EXPECT_TRUE(Memo->hasFocus());

    ASSERT_TRUE(Open({{"alpha"}, {"beta"}}));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(List->EditorKeyDown(&esc));
    EXPECT_FALSE(List->isVisible());

    ASSERT_TRUE(Open({{"alpha"}, {"beta"}}));
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    EXPECT_FALSE(List->EditorKeyDown(&f5)) << "a function key goes on";
    EXPECT_FALSE(List->isVisible());

    ASSERT_TRUE(Open({{"alpha"}, {"beta"}}));
    QTest::mouseClick(List->btnAutocompliteClose, Qt::LeftButton);
    EXPECT_FALSE(List->isVisible());
    EXPECT_EQ(List->PaintBoxSizeGrip->objectName(), "PaintBoxSizeGrip");
}

// Enter, the keypad's Enter and Tab put the highlighted entry in at once, as the list shows it:
// no arrow key has to take the list first.
TEST_F(CompletionList, EnterAndTabInsertTheHighlightedEntry)
{
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Tab, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Key);
        Text(QStringLiteral("select E from t"), 0, 8);
        ASSERT_TRUE(Open({{"alpha"}, {"emp_details_view"}, {"employees"}}));
        ASSERT_EQ(Visible(), QStringList({"emp_details_view", "employees"}));
        QKeyEvent press(QEvent::KeyPress, k.Key, k.Modifiers);
        EXPECT_TRUE(List->EditorKeyDown(&press));
        EXPECT_EQ(Memo->Text(), "select emp_details_view from t");
        EXPECT_EQ(Memo->CaretPos(), (editor::TPoint{23, 0}));
        EXPECT_FALSE(List->isVisible());
    }
}

TEST_F(CompletionList, InsertionReplacesTheWholeWord)
{
    Text(QStringLiteral("select emplo from t"), 0, 10);   // caret between "emp" and "lo"
    ASSERT_TRUE(List->Popup([&] { Fill({{"employee_id"}, {"ename"}}); }));
    List->InsertCurrent();
    EXPECT_EQ(Memo->Text(), "select employee_id from t");
    EXPECT_EQ(Memo->CaretPos(), (editor::TPoint{18, 0}));

    Text(QStringLiteral("e."), 0, 2);
    ASSERT_TRUE(Open({{"empno"}}));
    List->InsertCurrent();
    EXPECT_EQ(Memo->Text(), "e.empno");
}

TEST_F(CompletionList, Templates)
{
    int caret = -2;
    EXPECT_EQ(TCompletionList::GetFormatTemplate(QStringLiteral("if [#] then\r\n  null;\r\nend if;"), 4, caret),
              "if  then\n      null;\n    end if;\n");
    EXPECT_EQ(caret, 3);
    EXPECT_EQ(TCompletionList::GetFormatTemplate(QStringLiteral("[#]x\n[#]y"), 0, caret), "x\ny\n");
    EXPECT_EQ(caret, 0);
    EXPECT_EQ(TCompletionList::GetFormatTemplate(QStringLiteral("loop"), 2, caret), "loop\n");
    EXPECT_EQ(caret, -1);

    Text(QStringLiteral("    if"), 0, 6);
    ASSERT_TRUE(Open({{"if", "template", "", "if [#] then\n  null;\nend if;"}}));
    List->InsertCurrent();
    EXPECT_EQ(Memo->Text(), "    if  then\n      null;\n    end if;\n");
    EXPECT_EQ(Memo->CaretPos(), (editor::TPoint{7, 0}));
}

} // namespace
