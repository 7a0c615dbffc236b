// The editor's key map: the command table and the dispatcher with its
// two-stroke keys and before-command hook.

#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/editor/KeyMapping.h"
#include "platform/editor/SyntaxMemo.h"

using namespace editor;

// The sets find repeats: a command number used twice would leave fewer than 167 in numbers, and a
// key bound to two commands fails at its second insert. A two-stroke key is compared as a whole,
// so two keys may share their first stroke.
TEST(KeyMapping, HoldsEveryCommandInItsCategory)
{
    const TKeyMapping map;
    // Rows that would need an argument (a position, a text), printing from the editor,
    // character pickers and the search window's long tail are not in the map: every row works.
    EXPECT_EQ(map.Commands().size(), 167);
    EXPECT_EQ(map.Categories().size(), 18);
    QSet<int> numbers;
    QSet<QKeySequence> keys;
    for (const TKeyCommand& c : map.Commands()) {
        numbers.insert(c.Command);
        for (const QKeySequence& k : c.Keys) {
            EXPECT_FALSE(keys.contains(k)) << "bound twice: " << k.toString().toStdString();
            keys.insert(k);
        }
    }
    EXPECT_EQ(numbers.size(), 167);
    struct { const char* Keys; const char* Command; } bound[] = {
        {"Ctrl+O, K", "Normal Selection"}, {"Ctrl+K, N", "Selection Upper Case"},
        {"Ctrl+Ins", "Copy"}, {"Shift+Alt+End", "Col Sel Last Char"}, {"Alt+G", "Go to Line Number"},
        {"Ctrl+Shift+Space", "Code Parameters"}, {"Ctrl+[", "Jump to Matching Bracket"},
        {"Ctrl+Shift+5", "Toggle Bookmark 5"}, {"Shift+Tab", "Unindent"},
    };
    for (const auto& b : bound)
        EXPECT_EQ(map.CommandOfKeys(QKeySequence::fromString(QString::fromLatin1(b.Keys))),
                  map.FindCommand(QString::fromLatin1(b.Command))->Command)
            << b.Keys;
    // A command without a key is still in the map and is found by name.
    EXPECT_TRUE(map.FindCommand(QStringLiteral("Col Sel First Char"))->Keys.isEmpty());
    EXPECT_TRUE(map.FindCommand(QStringLiteral("Play Macro"))->Keys.isEmpty());
}

class KeyDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Memo.SetText(QStringLiteral("first line\nsecond line\n"));
        Memo.show();
        Memo.setFocus();
    }
    // The dispatcher is given the addresses of the memo and the map, so it is declared after both:
    // members are built in this order and destroyed in reverse.
    TKeyMapping Map;
    TSyntaxMemo Memo;
    TKeyDispatcher Dispatcher{&Memo, &Map};
};

TEST_F(KeyDispatch, TwoStrokeKeyRunsItsCommand)
{
    Memo.setSelection(0, 0, 0, 5);
    QTest::keyClick(&Memo, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(Dispatcher.Pending());
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("first line"));
    // The second stroke has no modifier. It completes Ctrl+K, N and is not typed, so the selected
    // word only changes case.
    QTest::keyClick(&Memo, Qt::Key_N);
    EXPECT_FALSE(Dispatcher.Pending());
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("FIRST line"));
}

TEST_F(KeyDispatch, UnfinishedTwoStrokeKeyTypesNothing)
{
    Memo.SetCaretPos({0, 0});
    QTest::keyClick(&Memo, Qt::Key_O, Qt::ControlModifier);
    // The stroke that fails to complete the key is swallowed and also ends the wait, so the X
    // after it is typed as usual.
    QTest::keyClick(&Memo, Qt::Key_Z);   // completes no key
    EXPECT_FALSE(Dispatcher.Pending());
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("first line"));
    QTest::keyClick(&Memo, Qt::Key_X);   // typing works again
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("xfirst line"));
}

TEST_F(KeyDispatch, SingleStrokeCommandsActOnTheEditor)
{
    Memo.SetCaretPos({3, 0});
    QTest::keyClick(&Memo, Qt::Key_Y, Qt::ControlModifier);   // delete line
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("second line"));
    QTest::keyClick(&Memo, Qt::Key_End);
    EXPECT_EQ(Memo.CaretPos(), (TPoint{11, 0}));
    QTest::keyClick(&Memo, Qt::Key_Backspace);
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("second lin"));
}

TEST_F(KeyDispatch, LineBreakBreaksTheLineAndLeavesTheCaret)
{
    Memo.SetCaretPos({5, 0});
    QTest::keyClick(&Memo, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("first"));
    EXPECT_EQ(Memo.LineText(1), QStringLiteral(" line"));
    EXPECT_EQ(Memo.CaretPos(), (TPoint{5, 0}));
    // A selection gives way to the break; one undo takes both back.
    Memo.setSelection(2, 0, 2, 7);   // "second "
    QTest::keyClick(&Memo, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Memo.LineText(2), QString());
    EXPECT_EQ(Memo.LineText(3), QStringLiteral("line"));
    EXPECT_EQ(Memo.CaretPos(), (TPoint{0, 2}));
    Memo.undo();
    EXPECT_EQ(Memo.LineText(2), QStringLiteral("second line"));
}

TEST_F(KeyDispatch, HookSeesEveryCommandAndMaySwallowIt)
{
    QList<int> seen;
    Dispatcher.OnBeforeCommand = [&](int command, bool& handled) {
        seen << command;
        // Set for each command: true swallows Delete Line, false lets Go to Line Number run. Both
        // are recorded in seen, since the hook is called before the command is carried out.
        handled = command == Map.FindCommand(QStringLiteral("Delete Line"))->Command;
    };
    QTest::keyClick(&Memo, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&Memo, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(Memo.LineText(0), QStringLiteral("first line"));   // swallowed
    // Stops the test here on a wrong count, as seen[1] below needs two entries.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1], Map.FindCommand(QStringLiteral("Go to Line Number"))->Command);
}
