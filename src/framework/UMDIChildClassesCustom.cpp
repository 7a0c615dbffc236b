#include "framework/UMDIChildClassesCustom.h"

#include <QByteArrayView>
#include <cstring>
#include <utility>

#include "core/UPreferences.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntaxMemo.h"

namespace UMDIChildClassesCustom {

namespace {

using Sci = QsciScintillaBase;

// Both escapes keep the length and every mark holds a '*': "<before>*" becomes "<newBefore>*"
// and "*<after>" becomes "*<newAfter>", in place, left to right, so a mark that an earlier one
// ended is never read again. The marks are ASCII, so the document's UTF-8 bytes are worked on
// as they are.
void ReplaceMarks(char* p, qsizetype n, char before, char newBefore, char after, char newAfter)
{
    qsizetype free = 0;   // the first byte that no replaced mark holds
    const auto nextStar = [p, n](qsizetype from) {
        return from < n ? static_cast<char*>(std::memchr(p + from, '*', size_t(n - from))) : nullptr;
    };
    for (char* star = nextStar(0); star;) {
        const qsizetype k = star - p;
        qsizetype next = k + 1;
        if (k > free && p[k - 1] == before) {
            p[k - 1] = newBefore;
            free = k + 1;
        } else if (k + 1 < n && p[k + 1] == after) {
            p[k + 1] = newAfter;
            free = next = k + 2;
        }
        star = nextStar(next);
    }
}

// Whether a '*' of Text has Before just before it or After just after it (-1: none). A
// search for the stars alone: QByteArrayView::contains walks two-byte needles a byte at a time.
bool HasMark(QByteArrayView Text, int Before, int After)
{
    const char* p = Text.data();
    const qsizetype n = Text.size();
    for (const char* star = n ? static_cast<const char*>(std::memchr(p, '*', size_t(n))) : nullptr; star;) {
        const qsizetype k = star - p;
        if ((k > 0 && uchar(p[k - 1]) == Before) || (After >= 0 && k + 1 < n && uchar(p[k + 1]) == After)) return true;
        star = k + 1 < n ? static_cast<const char*>(std::memchr(star + 1, '*', size_t(n - k - 1))) : nullptr;
    }
    return false;
}

// The length of the blank character (as QChar::isSpace tells) that begins at p[i] and ends by
// p[end], or 0.
qsizetype BlankAt(const char* p, qsizetype i, qsizetype end)
{
    const auto c = uchar(p[i]);
    if (c < 0x80) return QChar::isSpace(char32_t(c)) ? 1 : 0;
    const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (!length || i + length > end) return 0;
    const QString ch = QString::fromUtf8(p + i, length);
    return ch.size() == 1 && ch[0].isSpace() ? length : 0;
}

// The selection without its surrounding blanks, as QString::trimmed would leave it: [first, end).
std::pair<qsizetype, qsizetype> TrimmedRange(QByteArrayView Text)
{
    const char* p = Text.data();
    qsizetype i = 0, j = Text.size();
    while (i < j) {
        const qsizetype length = BlankAt(p, i, j);
        if (!length) break;
        i += length;
    }
    while (j > i) {
        qsizetype s = j - 1;
        while (s > i && j - s < 4 && (uchar(p[s]) & 0xC0) == 0x80) --s;
        if (BlankAt(p, s, j) != j - s) break;
        j = s;
    }
    return {i, j};
}

// The selection's UTF-8 bytes: the document's own for one plain selection (valid until the
// next edit), else Scintilla's joined text of the selections, kept in Held.
QByteArrayView SelectionBytes(editor::TSyntaxMemo* Editor, QByteArray& Held)
{
    if (Editor->SendScintilla(Sci::SCI_GETSELECTIONS) == 1 && !Editor->SendScintilla(Sci::SCI_SELECTIONISRECTANGLE)) {
        const long start = Editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
        const long length = Editor->SendScintilla(Sci::SCI_GETSELECTIONEND) - start;
        return {reinterpret_cast<const char*>(Editor->SendScintilla(Sci::SCI_GETRANGEPOINTER, start, length)), qsizetype(length)};
    }
    Held = Editor->SelText().toUtf8();
    return Held;
}

// Replaces the selection as one undo step and selects the new text.
void ReplaceSelection(editor::TSyntaxMemo* Editor, const QByteArray& bytes, bool selectIt)
{
    const long start = Editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    Editor->beginUndoAction();
    if (Editor->SendScintilla(Sci::SCI_GETSELECTIONS) == 1 && !Editor->SendScintilla(Sci::SCI_SELECTIONISRECTANGLE)) {
        // As a target: the caret stays at the start meanwhile. Replacing the selection would
        // put it after the new text, and the caret's handlers would analyse the text up to
        // there (all of a selected 8 MB script) before the selection comes back.
        Editor->SendScintilla(Sci::SCI_TARGETFROMSELECTION);
        Editor->SendScintilla(Sci::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
    } else {
        Editor->SendScintilla(Sci::SCI_REPLACESEL, bytes.constData());
    }
    Editor->endUndoAction();
    const long end = start + long(bytes.size());
    if (selectIt) Editor->SendScintilla(Sci::SCI_SETSEL, start, end);
    else Editor->SendScintilla(Sci::SCI_GOTOPOS, end);
}

bool Writable(editor::TSyntaxMemo* Editor)
{
    return Editor && !Editor->ReadOnly();
}

} // namespace

void AddMultiLinesCommentCustom(editor::TSyntaxMemo* Editor)
{
    if (!Writable(Editor) || !Editor->hasSelectedText()) return;
    // The new text is made from the document's bytes in one buffer: no UTF-16 copies of a
    // selection that may hold megabytes.
    QByteArray held;
    const QByteArrayView sel = SelectionBytes(Editor, held);
    const auto [first, end] = TrimmedRange(sel);
    if (first == end) return;
    const QByteArrayView trimmed = sel.sliced(first, end - first);
    if (trimmed.startsWith("/*") && trimmed.endsWith("*/")) return;
    // Escapes of its own would be taken for escaped marks when uncommented.
    if (HasMark(sel, '\\', '\\')) {
        AddSingleLinesCommentCustom(Editor);
        return;
    }
    const qsizetype n = sel.size();
    QByteArray text(n + 4, Qt::Uninitialized);
    char* p = text.data();
    std::memcpy(p, "/*", 2);
    std::memcpy(p + 2, sel.data(), size_t(n));
    std::memcpy(p + 2 + n, "*/", 2);
    ReplaceMarks(p + 2, n, '/', '\\', '/', '\\');
    ReplaceSelection(Editor, text, true);
}

bool DelMultiLinesCommentCustom(editor::TSyntaxMemo* Editor)
{
    if (!Writable(Editor)) return false;
    bool aroundCaret = false;
    if (!Editor->hasSelectedText()) {
        // The comment around the caret: the nearest opening mark before it, and the
        // first closing mark after that one, which the caret must not lie beyond.
        const long length = Editor->SendScintilla(Sci::SCI_GETLENGTH);
        const auto* bytes = static_cast<const char*>(Editor->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
        const QByteArrayView all(bytes, length);
        const long caret = Editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
        if (caret < 1) return false;
        const qsizetype open = all.lastIndexOf(QByteArrayView("/*"), caret - 1);
        if (open < 0) return false;
        const qsizetype close = all.indexOf(QByteArrayView("*/"), open + 2);
        if (close < 0 || caret > close + 2) return false;
        Editor->SendScintilla(Sci::SCI_SETSEL, long(open), long(close + 2));
        aroundCaret = true;
    }
    QByteArray held;
    const QByteArrayView sel = SelectionBytes(Editor, held);
    const auto [first, end] = TrimmedRange(sel);
    const QByteArrayView trimmed = sel.sliced(first, end - first);
    const bool oneComment = trimmed.size() >= 4 && trimmed.startsWith("/*") && trimmed.endsWith("*/")
        && !HasMark(trimmed.sliced(2, trimmed.size() - 4), '/', -1);
    if (!oneComment) {
        // Two comments with text between them, or no comment: not ours to take apart.
        if (aroundCaret) Editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, Editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
        return false;
    }
    // The blanks around the comment stay, its marks go and its escapes turn back.
    const qsizetype inner = trimmed.size() - 4;
    QByteArray text(sel.size() - 4, Qt::Uninitialized);
    char* p = text.data();
    std::memcpy(p, sel.data(), size_t(first));
    std::memcpy(p + first, sel.data() + first + 2, size_t(inner));
    std::memcpy(p + first + inner, sel.data() + end, size_t(sel.size() - end));
    ReplaceMarks(p + first, inner, '\\', '/', '\\', '/');
    ReplaceSelection(Editor, text, !aroundCaret);
    return true;
}

void SyntaxMemoLineComments(editor::TSyntaxMemo* Editor, bool Add, bool CommentBlankLines)
{
    if (!Writable(Editor)) return;
    const editor::TSyntAnalyzer* analyzer = Editor->SyntAnalyzer();
    if (!analyzer || analyzer->LineComment.isEmpty()) return;
    const QByteArray mark = analyzer->LineComment.toUtf8();
    const long markLength = long(mark.size());

    const long selStart = Editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long selEnd = Editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    const bool selected = selEnd > selStart;
    const long first = Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, selStart);
    long last = Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, selEnd);
    // A selection that ends at the start of a line does not take that line.
    if (selected && last > first && selEnd == Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, last)) --last;
    const long caret = Editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long caretLine = Editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
    long caretColumn = caret - Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, caretLine);

    // The new text of the lines, made from the document's own buffer and put in place
    // in one edit.
    const long from = Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, first);
    const long to = Editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, last);
    const auto* doc = static_cast<const char*>(Editor->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    QByteArray text;
    text.reserve(qsizetype(to - from) + (Add ? qsizetype(last - first + 1) * markLength : 0));
    QList<int> changed;
    for (long line = first; line <= last; ++line) {
        const long start = Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const long end = Editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        const long next = line < last ? Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line + 1) : end;
        long indent = start;
        while (indent < end && (doc[indent] == ' ' || doc[indent] == '\t')) ++indent;
        const QByteArrayView body(doc + start, end - start);
        const QByteArrayView rest(doc + end, next - end);   // the line break
        if (Add) {
            if (indent == end && !CommentBlankLines) {
                text += body;
            } else {
                text += mark;
                text += body;
                if (line == caretLine) caretColumn += markLength;
                changed << int(line);
            }
        } else if (QByteArrayView(doc + indent, end - indent).startsWith(mark)) {
            text += QByteArrayView(doc + start, indent - start);
            text += QByteArrayView(doc + indent + markLength, end - indent - markLength);
            if (line == caretLine && caretColumn > indent - start)
                caretColumn -= std::min(markLength, caretColumn - (indent - start));
            changed << int(line);
        } else {
            text += body;
        }
        text += rest;
    }
    if (!changed.isEmpty()) Editor->ReplaceLines(int(first), int(last), text, changed);

    if (selected) {
        // The lines stay selected, so the same key can take the comments away again.
        Editor->SendScintilla(Sci::SCI_SETSEL, Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, first),
                              Editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, last));
    } else {
        Editor->SendScintilla(Sci::SCI_GOTOPOS, Editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, caretLine) + caretColumn);
    }
}

void AddSingleLinesCommentCustom(editor::TSyntaxMemo* Editor)
{
    SyntaxMemoLineComments(Editor, true, Prefs().Get(Pref::CBCommentBlankLines));
}

void DelSingleLinesCommentCustom(editor::TSyntaxMemo* Editor)
{
    SyntaxMemoLineComments(Editor, false, false);
}

} // namespace UMDIChildClassesCustom
