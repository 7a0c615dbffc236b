#include "platform/editor/TextRoom.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace editor {

namespace {

constexpr qsizetype kMinRoom = 1024;

void Move(QChar* to, const QChar* from, qsizetype count)
{
    if (count > 0 && to != from) std::memmove(static_cast<void*>(to), from, size_t(count) * sizeof(QChar));
}

// Takes Count characters of the room before the text (Qt's insert at 0 only moves the
// string's start there); their contents are undefined.
void GrowAtFront(QString& s, qsizetype count)
{
    static const QChar kBlank[512] = {};
    for (qsizetype left = count; left > 0;) {
        const qsizetype n = std::min<qsizetype>(left, std::size(kBlank));
        s.insert(0, kBlank, n);
        left -= n;
    }
}

// A copy of S with the edit made (the inserted characters undefined) and Room free at both ends.
QString Copied(const QString& s, qsizetype pos, qsizetype removed, qsizetype inserted, qsizetype room)
{
    const qsizetype size = s.size() - removed + inserted;
    QString fresh(room + size + room, Qt::Uninitialized);
    QChar* d = fresh.data() + room;
    const QChar* from = s.constData();
    Move(d, from, pos);
    Move(d + pos + inserted, from + pos + removed, s.size() - pos - removed);
    // Both cut back without a new block: the end keeps its capacity, and characters taken
    // from the start leave their room before it.
    fresh.truncate(room + size);
    fresh.remove(0, room);
    return fresh;
}

} // namespace

qsizetype RoomAtFront(const QString& s)
{
    return s.isDetached() ? s.data_ptr().freeSpaceAtBegin() : 0;
}

qsizetype RoomAtEnd(const QString& s)
{
    return s.isDetached() ? s.data_ptr().freeSpaceAtEnd() : 0;
}

qsizetype RoomFor(qsizetype size)
{
    return std::max(kMinRoom, size / 16);
}

QChar* MakeRoom(QString& s, qsizetype pos, qsizetype removed, qsizetype inserted)
{
    const qsizetype old = s.size();
    const qsizetype tail = old - pos - removed;
    const qsizetype delta = inserted - removed;
    // The side before the edit moves when it is the shorter one.
    const bool front = pos < tail;
    if (!s.isDetached() || (delta > 0 && (front ? RoomAtFront(s) : RoomAtEnd(s)) < delta)) {
        // Room made within the block where it can be; a long insert (a whole text) is copied
        // in with the rest at once.
        if (delta <= RoomFor(old)) {
            KeepRoom(s, RoomFor(old));
        } else {
            s = Copied(s, pos, removed, inserted, RoomFor(old + delta));
            return s.data() + pos;
        }
    }
    if (front) {
        if (delta > 0) {
            GrowAtFront(s, delta);
            Move(s.data(), s.constData() + delta, pos);
        } else if (delta < 0) {
            Move(s.data() - delta, s.constData(), pos);
            s.remove(0, -delta);
        }
    } else {
        if (delta > 0) s.resize(old + delta);
        QChar* d = s.data();
        Move(d + pos + inserted, d + pos + removed, tail);
        if (delta < 0) s.resize(old + delta);
    }
    return s.data() + pos;
}

void KeepRoom(QString& s, qsizetype room)
{
    if (RoomAtFront(s) >= room && RoomAtEnd(s) >= room) return;
    // A block that starts with the text grows at its end in place (realloc).
    if (s.isDetached() && RoomAtFront(s) == 0 && RoomAtEnd(s) < 2 * room) s.reserve(s.size() + 2 * room);
    const qsizetype before = RoomAtFront(s);
    const qsizetype after = RoomAtEnd(s);
    if (!s.isDetached() || before + after < 2 * room) {
        s = Copied(s, 0, 0, 0, room);
        return;
    }
    // The text moves within its block, towards the end that has room to spare.
    const qsizetype n = s.size();
    if (before < room) {
        const qsizetype k = room - before;
        s.resize(n + k);
        Move(s.data() + k, s.constData(), n);
        s.remove(0, k);
    } else if (after < room) {
        const qsizetype k = room - after;
        GrowAtFront(s, k);
        Move(s.data(), s.constData() + k, n);
        s.truncate(n);
    }
}

} // namespace editor
