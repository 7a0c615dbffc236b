#include <QTest>
#include <gtest/gtest.h>

#include "platform/editor/SyntaxMemo.h"

using editor::TPoint;
using editor::TSyntaxMemo;

TEST(SyntaxMemo, LinesCountAsAStringListCountsThem)
{
    struct TCase { const char* Text; int Count; };
    const TCase cases[] = {
        {"", 0},
        {"select", 1},
        {"select\r\n", 1},
        {"select\r\nfrom dual", 2},
        {"a\r\n\r\nb\r\n", 3},
        {"a\nb\nc", 3},
    };
    TSyntaxMemo memo;
    for (const TCase& c : cases) {
        memo.SetText(QString::fromUtf8(c.Text));
        EXPECT_EQ(memo.LinesCount(), c.Count) << c.Text;
    }
}

TEST(SyntaxMemo, CaretCountsCharactersNotBytes)
{
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("-- Größe\r\nselect 'äöü' from dual"));
    memo.SetCaretPos({12, 1});
    EXPECT_EQ(memo.CaretPos(), (TPoint{12, 1}));
    // Typing at the caret lands where the column says.
    memo.SetSelText(QStringLiteral("X"));
    EXPECT_EQ(memo.LineText(1), QStringLiteral("select 'äöü'X from dual"));
    EXPECT_EQ(memo.CaretPos(), (TPoint{13, 1}));
    memo.SetCaretPos({8, 0});
    EXPECT_EQ(memo.CaretPos(), (TPoint{8, 0}));
}

TEST(SyntaxMemo, CaretOutsideTheTextIsClamped)
{
    struct TCase { TPoint Wanted; TPoint Got; };
    const TCase cases[] = {
        {{99, 0}, {3, 0}},      // past the line's end
        {{1, 99}, {1, 2}},      // past the last line
        {{-4, -1}, {0, 0}},
        {{5, 1}, {0, 1}},       // an empty line
    };
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("abc\r\n\r\nxyz"));
    for (const TCase& c : cases) {
        memo.SetCaretPos(c.Wanted);
        EXPECT_EQ(memo.CaretPos(), c.Got) << c.Wanted.X << "," << c.Wanted.Y;
    }
}

TEST(SyntaxMemo, SelectionAndReadOnly)
{
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("select *\r\nfrom dual"));
    EXPECT_TRUE(memo.SelText().isEmpty());
    memo.SelectAll();
    EXPECT_EQ(memo.SelText(), QStringLiteral("select *\r\nfrom dual"));

    memo.SetReadOnly(true);
    memo.SetCaretPos({0, 0});
    QTest::keyClicks(&memo, QStringLiteral("xy"));
    EXPECT_EQ(memo.Text(), QStringLiteral("select *\r\nfrom dual"));

    memo.SetReadOnly(false);
    QTest::keyClicks(&memo, QStringLiteral("xy"));
    EXPECT_EQ(memo.LineText(0), QStringLiteral("xyselect *"));
    EXPECT_EQ(memo.CaretPos(), (TPoint{2, 0}));
}

TEST(SyntaxMemo, FontIsFixedPitchAndSettable)
{
    TSyntaxMemo memo;
    EXPECT_TRUE(QFontInfo(memo.Font()).fixedPitch());
    QFont f = memo.Font();
    f.setPointSize(14);
    memo.SetFont(f);
    EXPECT_EQ(memo.Font().pointSize(), 14);
}
