#pragma once
// A long text edited in place, as the highlighter keeps its copy: the string keeps free room
// at both of its ends (Qt's strings can hold some before their first character), and an edit
// moves the shorter side of the text into it. Typing at the top of 50 MB moves the few
// characters before the caret, not the 100 MB after it; a text that runs out of room on that
// side is copied once into a block with room at both ends again.

#include <QString>

namespace editor {

// Free characters before the first one and after the last one (none while shared).
qsizetype RoomAtFront(const QString& s);
qsizetype RoomAtEnd(const QString& s);
// The room a text of Size characters is given at each end when it is copied.
qsizetype RoomFor(qsizetype size);
// Makes room for Inserted characters in place of Removed ones at Pos; answers where they go
// (their contents are undefined).
QChar* MakeRoom(QString& s, qsizetype pos, qsizetype removed, qsizetype inserted);
// Leaves at least Room free characters at both ends: within the string's own block when that
// is large enough or can grow at its end without a copy, so no fresh page is written.
void KeepRoom(QString& s, qsizetype room);

} // namespace editor
