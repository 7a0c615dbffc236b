#include "framework/UMDIChildClassesCustom.h"

#include <QByteArrayView>

#include "core/UPreferences.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntaxMemo.h"

namespace UMDIChildClassesCustom {

namespace {

using Sci = QsciScintillaBase;

// Both escapes keep the length: one pass over a copy, left to right, so a mark that
// an earlier replacement ended is never read again.
QString ReplacePairs(const QString& Text, QChar a1, QChar a2, QChar b1, QChar b2, QChar c1, QChar c2, QChar d1, QChar d2)
{
    QString r = Text;
    QChar* p = r.data();
    const qsizetype n = r.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (p[i] == a1 && p[i + 1] == a2) {
            p[i] = b1;
            p[i + 1] = b2;
            ++i;
        } else if (p[i] == c1 && p[i + 1] == c2) {
            p[i] = d1;
            p[i + 1] = d2;
            ++i;
        }
    }
    return r;
}

// Replaces the selection as one undo step and selects the new text.
void ReplaceSelection(editor::TSyntaxMemo* Editor, const QString& Text, bool selectIt)
{
    const long start = Editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const QByteArray bytes = Text.toUtf8();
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

QString EscapeCommentMarks(const QString& Text)
{
    return ReplacePairs(Text, u'/', u'*', u'\\', u'*', u'*', u'/', u'*', u'\\');
}

QString UnescapeCommentMarks(const QString& Text)
{
    return ReplacePairs(Text, u'\\', u'*', u'/', u'*', u'*', u'\\', u'*', u'/');
}

void AddMultiLinesCommentCustom(editor::TSyntaxMemo* Editor)
{
    if (!Writable(Editor) || !Editor->hasSelectedText()) return;
    const QString sel = Editor->SelText();
    const QString trimmed = sel.trimmed();
    if (trimmed.isEmpty()) return;
    if (trimmed.startsWith(QLatin1String("/*")) && trimmed.endsWith(QLatin1String("*/"))) return;
    // Escapes of its own would be taken for escaped marks when uncommented.
    if (sel.contains(QLatin1String("\\*")) || sel.contains(QLatin1String("*\\"))) {
        AddSingleLinesCommentCustom(Editor);
        return;
    }
    ReplaceSelection(Editor, QStringLiteral("/*") + EscapeCommentMarks(sel) + QStringLiteral("*/"), true);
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
    const QString sel = Editor->SelText();
    qsizetype i = 0, j = sel.size() - 1;
    while (i <= j && sel[i].isSpace()) ++i;
    while (j >= i && sel[j].isSpace()) --j;
    const QString trimmed = sel.mid(i, j - i + 1);
    const bool oneComment = trimmed.size() >= 4 && trimmed.startsWith(QLatin1String("/*"))
        && trimmed.endsWith(QLatin1String("*/")) && !trimmed.mid(2, trimmed.size() - 4).contains(QLatin1String("/*"));
    if (!oneComment) {
        // Two comments with text between them, or no comment: not ours to take apart.
        if (aroundCaret) Editor->SendScintilla(Sci::SCI_SETEMPTYSELECTION, Editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
        return false;
    }
    ReplaceSelection(Editor, sel.left(i) + UnescapeCommentMarks(trimmed.mid(2, trimmed.size() - 4)) + sel.mid(j + 1),
                     !aroundCaret);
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
