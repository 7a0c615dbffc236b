#include <QAccessible>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/SysUtils.h"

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

namespace {

const QString kError = QStringLiteral("StyleSQLTextError");
const QString kOther = QStringLiteral("StyleOther");

void DefineStyles(TSyntaxMemo& memo)
{
    memo.DefineUserStyle({kError, QsciScintilla::FullBoxIndicator, Qt::red, true});
    memo.DefineUserStyle({kOther, QsciScintilla::SquiggleIndicator, Qt::blue, false});
}

} // namespace

TEST(SyntaxMemo, UserRangesCountCharactersNotBytes)
{
    TSyntaxMemo memo;
    DefineStyles(memo);
    // Characters outside ASCII and outside the basic plane (two code units) before the ranges.
    const QString text = QStringLiteral("-- Größe \U0001F600\r\nselect 'äöü' from dual");
    memo.SetText(text);
    EXPECT_EQ(memo.CharCount(), text.size());
    const int quote = int(text.indexOf(u'\''));
    memo.AddUserRange(quote, 5, kError);
    memo.AddUserRange(int(text.indexOf(QStringLiteral("dual"))), 4, kOther);
    EXPECT_EQ(memo.UserRanges(kError), (QList<editor::TUserRange>{{quote, 5}}));
    EXPECT_EQ(memo.UserRanges(kOther), (QList<editor::TUserRange>{{int(text.size()) - 4, 4}}));

    // The conversion is its own inverse on every character boundary.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i].isLowSurrogate()) continue;
        EXPECT_EQ(memo.ByteToCharPos(memo.CharToBytePos(i)), i) << i;
    }
    EXPECT_EQ(memo.CharToBytePos(-3), 0);
    EXPECT_EQ(memo.CharToBytePos(int(text.size()) + 10), long(text.toUtf8().size()));
}

TEST(SyntaxMemo, UserRangesClampMoveWithEditsAndClearByStyle)
{
    TSyntaxMemo memo;
    DefineStyles(memo);
    memo.SetText(QStringLiteral("select x from t"));
    memo.AddUserRange(7, 1, kError);
    memo.AddUserRange(14, 10, kError);   // past the end: clamped
    memo.AddUserRange(40, 1, kError);    // wholly past the end: nothing
    memo.AddUserRange(3, 0, kError);     // empty: nothing
    memo.AddUserRange(0, 6, kOther);
    EXPECT_EQ(memo.UserRanges(kError), (QList<editor::TUserRange>{{7, 1}, {14, 1}}));

    memo.SetCaretPos({0, 0});
    memo.SetSelText(QStringLiteral("-- \r\n"));   // the ranges move with the text
    EXPECT_EQ(memo.UserRanges(kError), (QList<editor::TUserRange>{{12, 1}, {19, 1}}));

    memo.ClearUserRanges(kError);
    EXPECT_TRUE(memo.UserRanges(kError).isEmpty());
    EXPECT_EQ(memo.UserRanges(kOther), (QList<editor::TUserRange>{{5, 6}}));
    EXPECT_THROW(memo.AddUserRange(0, 1, QStringLiteral("NoSuchStyle")), rtl::Exception);
    memo.ClearUserRanges(QStringLiteral("NoSuchStyle"));   // nothing to clear
    EXPECT_TRUE(memo.HasUserStyle(QStringLiteral("stylesqltexterror")));
}

TEST(SyntaxMemo, CaretByCharacterPositionAndCentredLine)
{
    TSyntaxMemo memo;
    memo.resize(400, 200);
    QString text;
    for (int i = 0; i < 200; ++i) text += QStringLiteral("line ä %1\r\n").arg(i);
    memo.SetText(text);
    const int pos = int(text.indexOf(QStringLiteral("line ä 150"))) + 5;
    memo.SetCaretCharPos(pos);
    EXPECT_EQ(memo.CaretCharPos(), pos);
    EXPECT_EQ(memo.CaretPos(), (TPoint{5, 150}));
    memo.CenterCaretLine();
    const int first = memo.firstVisibleLine();
    const int onScreen = int(memo.SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    EXPECT_GT(onScreen, 2);
    EXPECT_EQ(first, 150 - onScreen / 2);
}

// Without an assistive tool the editor offers no text interface (whose caret offset
// costs a count from the start of the text at every caret move); once a tool listens,
// the editor offers its text again.
TEST(SyntaxMemo, AccessibleTextOnlyWhileAnAssistiveToolListens)
{
    ASSERT_FALSE(QAccessible::isActive());
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("select 1\r\nfrom dual"));
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&memo);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->role(), QAccessible::EditableText);
    EXPECT_EQ(plain->textInterface(), nullptr);

    QAccessible::setActive(true);
    const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
    QAccessibleInterface* full = QAccessible::queryAccessibleInterface(&memo);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->textInterface(), nullptr);
    EXPECT_EQ(full->textInterface()->text(0, 8), QStringLiteral("select 1"));
}

// A whole UTF-8 text goes in as one change: announced once, not undoable, its lines counted.
TEST(SyntaxMemo, WholeUtf8TextIsOneAnnouncedChangeWithoutUndo)
{
    TSyntaxMemo memo;
    memo.SetText(QStringLiteral("before"));
    int changes = 0, lineChanges = 0;
    QObject::connect(&memo, &QsciScintilla::textChanged, [&] { ++changes; });
    QObject::connect(&memo, &QsciScintilla::linesChanged, [&] { ++lineChanges; });
    memo.SetTextUtf8(QByteArrayLiteral("select 1\nfrom dual\n\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lineChanges, 1);
    EXPECT_EQ(memo.Text(), QStringLiteral("select 1\nfrom dual\n\u00e9t\u00e9"));
    EXPECT_EQ(memo.LinesCount(), 3);
    EXPECT_FALSE(memo.isUndoAvailable());
    // Edits after it are undone as ever.
    memo.insertAt(QStringLiteral("x"), 0, 0);
    ASSERT_TRUE(memo.isUndoAvailable());
    memo.undo();
    EXPECT_EQ(memo.Text(), QStringLiteral("select 1\nfrom dual\n\u00e9t\u00e9"));
}
