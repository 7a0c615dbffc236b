// The editor's events that windows handle, and the line states of its gutter.

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/editor/SyntaxMemo.h"

namespace editor {

namespace {

// Markers of the line-state band; markers below 18 and the folding ones stay free.
constexpr int kMarkModified = 18;
constexpr int kMarkSaved = 19;
constexpr unsigned kLineStateMask = (1u << kMarkModified) | (1u << kMarkSaved);

void KeepCharacterIndex(QsciScintillaBase& e, int position, int modificationType, const char* text, int length)
{
    // Scintilla's UTF-16 line index goes wrong when an edit splits a CR LF or joins a CR and an
    // LF (its lines change at a break it does not count again): every character position after
    // it would be off. Only such an edit is checked, on the lines around it, and the index is
    // made again when they disagree with the text.
    using B = QsciScintillaBase;
    if (length <= 0 || !text) return;
    const bool crBefore = position > 0 && char(e.SendScintilla(B::SCI_GETCHARAT, long(position - 1))) == '\r';
    if (!crBefore && text[0] != '\n' && text[length - 1] != '\r') return;
    const long end = position + ((modificationType & B::SC_MOD_INSERTTEXT) ? length : 0);
    const long lines = long(e.SendScintilla(B::SCI_GETLINECOUNT));
    const long first = std::max(0L, long(e.SendScintilla(B::SCI_LINEFROMPOSITION, long(position))) - 1);
    const long last = std::min(lines - 1, long(e.SendScintilla(B::SCI_LINEFROMPOSITION, end)) + 1);
    const auto start = [&](long line) { return line < lines ? long(e.SendScintilla(B::SCI_POSITIONFROMLINE, line)) : long(e.SendScintilla(B::SCI_GETLENGTH)); };
    const auto index = [&](long line) { return long(e.SendScintilla(B::SCI_INDEXPOSITIONFROMLINE, line, long(B::SC_LINECHARACTERINDEX_UTF16))); };
    for (long line = first; line <= last; ++line) {
        if (index(line + 1) - index(line) == long(e.SendScintilla(B::SCI_COUNTCODEUNITS, start(line), start(line + 1)))) continue;
        e.SendScintilla(B::SCI_RELEASELINECHARACTERINDEX, long(B::SC_LINECHARACTERINDEX_UTF16));
        e.SendScintilla(B::SCI_ALLOCATELINECHARACTERINDEX, long(B::SC_LINECHARACTERINDEX_UTF16));
        return;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Line states

void TSyntaxMemo::InitLineStates()
{
    markerDefine(QsciScintilla::FullRectangle, kMarkModified);
    setMarkerBackgroundColor(QColor(0xF0, 0xC8, 0x00), kMarkModified);
    setMarkerForegroundColor(QColor(0xF0, 0xC8, 0x00), kMarkModified);
    markerDefine(QsciScintilla::FullRectangle, kMarkSaved);
    setMarkerBackgroundColor(QColor(0x2E, 0xA0, 0x43), kMarkSaved);
    setMarkerForegroundColor(QColor(0x2E, 0xA0, 0x43), kMarkSaved);
    // The band shows only the two states; the symbol margin shows everything else.
    setMarginType(LineStateMargin, QsciScintilla::SymbolMargin);
    setMarginMarkerMask(LineStateMargin, int(kLineStateMask));
    setMarginWidth(LineStateMargin, 4);
    setMarginMarkerMask(1, marginMarkerMask(1) & ~int(kLineStateMask));
    // Every change of the text comes with its first position and the lines it added (from
    // Scintilla, or from FinishEdit after the event before it): the lines it touched are
    // marked, the rest are left alone, and the marks move with their lines as Scintilla moves
    // markers. Connected before any other handler but QsciScintilla's own, so that an edit
    // announced is finished before the handlers of what comes next.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char* text, int length, int linesAdded, int, int, int,
                   int, int) {
                if (modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE))
                    EditComing(position, modificationType, text, length);
                else if (modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) {
                    KeepCharacterIndex(*this, position, modificationType, text, length);
                    LineStatesModified(position, modificationType, text, length, linesAdded);
                }
                else
                    FinishEdits();
            });
    // Styling, the caret's and a typed character's handlers come after the edit.
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int) { FinishEdits(); });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { FinishEdits(); });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int) { FinishEdits(); });
}

void TSyntaxMemo::LineStatesModified(int position, int modificationType, const char* text, int length, int linesAdded)
{
    if (FLineStatesOff || FLineStatesNever || !(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    const long first = long(SendScintilla(SCI_LINEFROMPOSITION, long(position)));
    long last = first + std::max(0, linesAdded);
    // Whole lines added or removed at a line start leave the line after them as it was
    // (Scintilla moves its marks with it).
    const bool wholeLines = length > 0 && text && (text[length - 1] == '\n' || text[length - 1] == '\r')
        && long(SendScintilla(SCI_POSITIONFROMLINE, first)) == position;
    if (wholeLines) {
        if (modificationType & SC_MOD_DELETETEXT) return;
        --last;
    }
    for (long line = first; line <= last; ++line) {
        const unsigned marks = unsigned(SendScintilla(SCI_MARKERGET, line));
        if (marks & (1u << kMarkModified)) continue;
        if (marks & (1u << kMarkSaved)) SendScintilla(SCI_MARKERDELETE, line, long(kMarkSaved));
        SendScintilla(SCI_MARKERADD, line, long(kMarkModified));
    }
}

void TSyntaxMemo::SetTracksLineStates(bool value)
{
    if (value == !FLineStatesNever) return;
    FLineStatesNever = !value;
    setMarginWidth(LineStateMargin, value ? 4 : 0);
    if (!value) ResetLineStates();
}

TLineState TSyntaxMemo::LineState(int line) const
{
    if (line < 0 || line >= lines()) return lsNormal;
    const unsigned marks = unsigned(SendScintilla(SCI_MARKERGET, long(line)));
    if (marks & (1u << kMarkModified)) return lsModified;
    if (marks & (1u << kMarkSaved)) return lsSaved;
    return lsNormal;
}

void TSyntaxMemo::ResetLineStates()
{
    SendScintilla(SCI_MARKERDELETEALL, long(kMarkModified));
    SendScintilla(SCI_MARKERDELETEALL, long(kMarkSaved));
}

void TSyntaxMemo::MarkLinesSaved()
{
    // Walks the marked lines only (Scintilla jumps from one to the next).
    long line = long(SendScintilla(SCI_MARKERNEXT, 0L, long(1u << kMarkModified)));
    while (line >= 0) {
        SendScintilla(SCI_MARKERDELETE, line, long(kMarkModified));
        SendScintilla(SCI_MARKERADD, line, long(kMarkSaved));
        line = long(SendScintilla(SCI_MARKERNEXT, line + 1, long(1u << kMarkModified)));
    }
}

void TSyntaxMemo::ReplaceLines(int FirstLine, int LastLine, const QByteArray& Text, const QList<int>& Changed)
{
    const long from = long(SendScintilla(SCI_POSITIONFROMLINE, long(FirstLine)));
    const long to = long(SendScintilla(SCI_GETLINEENDPOSITION, long(LastLine)));
    // Only lines that carry a marker are visited (SCI_MARKERNEXT), so a large range of
    // unmarked lines costs nothing here.
    std::vector<std::pair<int, unsigned>> marks;
    std::vector<int> held;   // lines with markers other than the line states (bookmarks...)
    for (long line = SendScintilla(SCI_MARKERNEXT, long(FirstLine), -1L); line >= 0 && line <= LastLine;
         line = SendScintilla(SCI_MARKERNEXT, line + 1, -1L)) {
        const unsigned was = unsigned(SendScintilla(SCI_MARKERGET, line));
        marks.emplace_back(int(line), was);
        if (was & ~kLineStateMask) held.push_back(int(line));
    }
    // Where each of the range's lines begins in Text and where its text ends (before its line end).
    std::vector<qsizetype> starts{0};
    for (qsizetype i = Text.indexOf('\n'); i >= 0; i = Text.indexOf('\n', i + 1)) starts.push_back(i + 1);
    const bool sameLines = qsizetype(starts.size()) == qsizetype(LastLine) - FirstLine + 1;
    const auto textEnd = [&](int index) {
        if (size_t(index) + 1 >= starts.size()) return Text.size();
        const qsizetype next = starts[size_t(index) + 1];
        return next - 1 - (next >= 2 && Text[next - 2] == '\r' ? 1 : 0);
    };
    // The lines stay the same lines: a caret or anchor among them stays on its line, at its column
    // as far as the new line reaches (Scintilla would put it at the start of the replaced text).
    const auto lineAndColumn = [this](long pos) {
        const long line = long(SendScintilla(SCI_LINEFROMPOSITION, pos));
        return std::pair<long, long>(line, pos - long(SendScintilla(SCI_POSITIONFROMLINE, line)));
    };
    const auto caret = lineAndColumn(long(SendScintilla(SCI_GETCURRENTPOS)));
    const auto anchor = lineAndColumn(long(SendScintilla(SCI_GETANCHOR)));
    // Scintilla gathers the markers of removed lines on the line before them and gives inserted
    // lines none, in the edit and in its undo. So a marked line is never part of a multi-line
    // edit: it changes in place, and the unmarked lines between marked ones change as one edit
    // each. The markers stay the same markers (their handles too) through the edit, its undo and
    // redo; the edits are few, as marked lines are.
    const bool inPlace = sameLines && !held.empty();
    const auto put = [&](int a, int b) {
        const long start = long(SendScintilla(SCI_POSITIONFROMLINE, long(a)));
        const long end = long(SendScintilla(SCI_GETLINEENDPOSITION, long(b)));
        const qsizetype textStart = starts[size_t(a - FirstLine)];
        const qsizetype length = textEnd(b - FirstLine) - textStart;
        const auto* old = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, start, end - start));
        if (end - start == length && old && std::equal(old, old + length, Text.constData() + textStart)) return;
        SendScintilla(SCI_SETTARGETRANGE, start, end);
        SendScintilla(SCI_REPLACETARGET, long(length), Text.constData() + textStart);
    };
    FLineStatesOff = true;
    beginUndoAction();
    if (inPlace) {
        int next = FirstLine;
        for (int line : held) {
            if (line > next) put(next, line - 1);
            put(line, line);
            next = line + 1;
        }
        if (next <= LastLine) put(next, LastLine);
    } else {
        SendScintilla(SCI_SETTARGETRANGE, from, to);
        SendScintilla(SCI_REPLACETARGET, long(Text.size()), Text.constData());
    }
    endUndoAction();
    FLineStatesOff = false;
    const auto inRange = [&](const std::pair<long, long>& p) { return p.first >= FirstLine && p.first <= LastLine; };
    if (inRange(caret) || inRange(anchor)) {
        const auto place = [this](const std::pair<long, long>& p) {
            const long start = long(SendScintilla(SCI_POSITIONFROMLINE, p.first));
            const long end = long(SendScintilla(SCI_GETLINEENDPOSITION, p.first));
            const long at = std::min(start + p.second, end);
            if (at == start) return start;
            // Never inside a character's bytes.
            return long(SendScintilla(SCI_POSITIONAFTER, long(SendScintilla(SCI_POSITIONBEFORE, at))));
        };
        const long caretPos = inRange(caret) ? place(caret) : long(SendScintilla(SCI_GETCURRENTPOS));
        const long anchorPos = inRange(anchor) ? place(anchor) : long(SendScintilla(SCI_GETANCHOR));
        SendScintilla(SCI_SETSEL, anchorPos, caretPos);
    }
    if (inPlace) {
        // Only the line states moved: they go back to their lines.
        for (long line = SendScintilla(SCI_MARKERNEXT, long(FirstLine), long(kLineStateMask)); line >= 0 && line <= LastLine;
             line = SendScintilla(SCI_MARKERNEXT, line + 1, long(kLineStateMask))) {
            SendScintilla(SCI_MARKERDELETE, line, long(kMarkModified));
            SendScintilla(SCI_MARKERDELETE, line, long(kMarkSaved));
        }
        for (const auto& [line, was] : marks)
            if (was & kLineStateMask) SendScintilla(SCI_MARKERADDSET, long(line), long(was & kLineStateMask));
    } else {
        const unsigned firstWas = !marks.empty() && marks.front().first == FirstLine ? marks.front().second : 0;
        if (unsigned(SendScintilla(SCI_MARKERGET, long(FirstLine))) != firstWas) {
            SendScintilla(SCI_MARKERDELETE, long(FirstLine), -1L);
            if (firstWas) SendScintilla(SCI_MARKERADDSET, long(FirstLine), long(firstWas));
        }
        for (const auto& [line, was] : marks)
            if (line != FirstLine) SendScintilla(SCI_MARKERADDSET, long(line), long(was));
    }
    MarkChanged(Changed);
}

void TSyntaxMemo::MarkChanged(const QList<int>& Lines)
{
    for (int line : Lines) {
        const unsigned now = unsigned(SendScintilla(SCI_MARKERGET, long(line)));
        if (now & (1u << kMarkModified)) continue;
        if (now & (1u << kMarkSaved)) SendScintilla(SCI_MARKERDELETE, long(line), long(kMarkSaved));
        SendScintilla(SCI_MARKERADD, long(line), long(kMarkModified));
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void TSyntaxMemo::focusInEvent(QFocusEvent* e)
{
    QsciScintilla::focusInEvent(e);
    emit Enter();
}

void TSyntaxMemo::mousePressEvent(QMouseEvent* e)
{
    FMouseDownAborted = false;
    emit MouseDown(e);
    if (FMouseDownAborted) {
        FMouseDownAborted = false;
        return;
    }
    QsciScintilla::mousePressEvent(e);
}

void TSyntaxMemo::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMove(e);
    QsciScintilla::mouseMoveEvent(e);
    if (FMouseCursor) viewport()->setCursor(*FMouseCursor);
}

void TSyntaxMemo::SetMouseCursor(std::optional<Qt::CursorShape> Shape)
{
    if (Shape == FMouseCursor) return;
    FMouseCursor = Shape;
    if (Shape) viewport()->setCursor(*Shape);
    else viewport()->setCursor(Qt::IBeamCursor);
}

void TSyntaxMemo::enterEvent(QEnterEvent* e)
{
    QsciScintilla::enterEvent(e);
    emit MouseEnter();
}

void TSyntaxMemo::leaveEvent(QEvent* e)
{
    QsciScintilla::leaveEvent(e);
    emit MouseLeave();
}

void TSyntaxMemo::wheelEvent(QWheelEvent* e)
{
    bool handled = false;
    emit MouseWheel(e, handled);
    if (handled) {
        e->accept();
        return;
    }
    QsciScintilla::wheelEvent(e);
}

void TSyntaxMemo::dragEnterEvent(QDragEnterEvent* e)
{
    bool accept = false;
    emit DragOver(e, accept);
    FDragTaken = accept;
    if (accept) {
        e->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(e);
}

void TSyntaxMemo::dragMoveEvent(QDragMoveEvent* e)
{
    if (FDragTaken) {
        bool accept = false;
        emit DragOver(e, accept);
        if (accept) e->acceptProposedAction();
        else e->ignore();
        return;
    }
    QsciScintilla::dragMoveEvent(e);
}

void TSyntaxMemo::dropEvent(QDropEvent* e)
{
    if (FDragTaken) {
        FDragTaken = false;
        bool handled = false;
        emit DragDrop(e, handled);
        if (handled) e->acceptProposedAction();
        else e->ignore();
        return;
    }
    QsciScintilla::dropEvent(e);
}

} // namespace editor
