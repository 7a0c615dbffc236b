// A text edited in place with room at both ends against QString::replace: edits near the
// start and the end, in the middle, whole texts put in and taken out, room running out on
// one side, shared strings (a copy someone keeps stays as it was), and random edits.

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "platform/editor/TextRoom.h"

using editor::KeepRoom;
using editor::MakeRoom;
using editor::RoomAtEnd;
using editor::RoomAtFront;
using editor::RoomFor;

namespace {

void Replace(QString& s, qsizetype pos, qsizetype removed, const QString& inserted)
{
    QChar* to = MakeRoom(s, pos, removed, inserted.size());
    std::copy(inserted.cbegin(), inserted.cend(), to);
}

QString Numbered(int n)
{
    QString s;
    for (int i = 0; s.size() < n; ++i) s += QString::number(i) + u' ';
    s.truncate(n);
    return s;
}

} // namespace

TEST(TextRoom, EditsEqualReplace)
{
    const struct {
        const char* Name;
        int Size;
        int Pos;
        bool FromEnd;  // Pos counts back from the end
        int Removed;   // -1: to the end
        int Inserted;
    } cases[] = {
        {"a key at the start", 100000, 0, false, 0, 1},
        {"a key near the start", 100000, 7, false, 0, 1},
        {"a backspace near the start", 100000, 7, false, 1, 0},
        {"a key at the end", 100000, 0, true, 0, 1},
        {"a key near the end", 100000, 5, true, 0, 1},
        {"a deletion near the end", 100000, 5, true, 3, 0},
        {"in the middle", 100000, 50000, false, 4, 9},
        {"a replacement that shrinks near the start", 100000, 10, false, 40, 3},
        {"a replacement that grows near the end", 100000, 10, true, 3, 40},
        {"a paste past the room at the start", 100000, 3, false, 0, 300000},
        {"a paste past the room at the end", 100000, 3, true, 0, 300000},
        {"all of it taken out", 100000, 0, false, -1, 0},
        {"all of it replaced", 100000, 0, false, -1, 5000},
        {"into an empty text", 0, 0, false, 0, 70000},
        {"nothing into an empty text", 0, 0, false, 0, 0},
        {"one character", 1, 0, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString text;
        // Given room the way the analysis gets it: a whole text put into an empty one.
        Replace(text, 0, 0, Numbered(c.Size));
        const qsizetype pos = c.FromEnd ? text.size() - c.Pos : c.Pos;
        const qsizetype removed = c.Removed < 0 ? text.size() - pos : c.Removed;
        const QString inserted = QString(c.Inserted, u'#');
        QString expected = Numbered(c.Size);
        expected.replace(pos, removed, inserted);
        Replace(text, pos, removed, inserted);
        EXPECT_EQ(text, expected);
        // And a second edit at the same place finds room.
        Replace(text, pos, 0, QStringLiteral("ab"));
        expected.insert(pos, QStringLiteral("ab"));
        EXPECT_EQ(text, expected);
    }
}

TEST(TextRoom, TypingNearTheStartMovesOnlyWhatIsBeforeIt)
{
    QString text;
    Replace(text, 0, 0, Numbered(1 << 20));
    ASSERT_GE(RoomAtFront(text), RoomFor(1 << 20));
    ASSERT_GE(RoomAtEnd(text), RoomFor(1 << 20));
    const QChar* last = text.constData() + text.size() - 1;
    QString expected = Numbered(1 << 20);
    for (int i = 0; i < 100; ++i) {
        Replace(text, i, 0, QStringLiteral("x"));
        expected.insert(i, u'x');
    }
    // The characters after the typing stayed where they were.
    EXPECT_EQ(text.constData() + text.size() - 1, last);
    EXPECT_EQ(text, expected);
}

TEST(TextRoom, SharedTextIsLeftAsItWas)
{
    QString text;
    Replace(text, 0, 0, Numbered(50000));
    const QString kept = text;
    Replace(text, 3, 2, QStringLiteral("xyz"));
    Replace(text, text.size() - 3, 2, QString());
    EXPECT_EQ(kept, Numbered(50000));
    QString expected = Numbered(50000);
    expected.replace(3, 2, QStringLiteral("xyz"));
    expected.remove(expected.size() - 3, 2);
    EXPECT_EQ(text, expected);
}

TEST(TextRoom, KeepRoomMovesWithinTheBlock)
{
    // A text without room (as a string given whole) gets it at both ends.
    QString text = Numbered(200000);
    KeepRoom(text, 5000);
    EXPECT_GE(RoomAtFront(text), 5000);
    EXPECT_GE(RoomAtEnd(text), 5000);
    EXPECT_EQ(text, Numbered(200000));
    // Room used up at the start comes back from the end's without a new block.
    QString expected = Numbered(200000);
    for (int i = 0; i < 6; ++i) {
        Replace(text, 0, 0, QString(1000, u'-'));
        expected.prepend(QString(1000, u'-'));
    }
    const QChar* block = text.constData() - RoomAtFront(text);
    KeepRoom(text, 3000);
    EXPECT_GE(RoomAtFront(text), 3000);
    EXPECT_GE(RoomAtEnd(text), 3000);
    EXPECT_EQ(text.constData() - RoomAtFront(text), block);
    EXPECT_EQ(text, expected);
}

TEST(TextRoom, RandomEditsEqualReplace)
{
    QRandomGenerator rng(20261214);
    QString text;
    QString expected;
    for (int step = 0; step < 3000; ++step) {
        const qsizetype size = expected.size();
        const int pick = int(rng.bounded(8));
        const qsizetype pos = pick == 0 ? 0 : pick == 1 ? size : pick == 2 ? std::min<qsizetype>(size, rng.bounded(20)) : qsizetype(rng.bounded(int(size) + 1));
        const qsizetype removed = rng.bounded(3) == 0 ? qsizetype(rng.bounded(int(std::min<qsizetype>(size - pos, 3000)) + 1)) : 0;
        const QString inserted = rng.bounded(50) == 0 ? Numbered(int(rng.bounded(20000))) : QString(int(rng.bounded(4)), QChar(u'a' + step % 26));
        expected.replace(pos, removed, inserted);
        Replace(text, pos, removed, inserted);
        if (rng.bounded(100) == 0) KeepRoom(text, RoomFor(text.size()));
        ASSERT_EQ(text, expected) << "step " << step << " at " << pos << " -" << removed << " +" << inserted.size();
    }
}
