// Many replacements within their lines as one edit of the editor: Replace All.
//
// Each replacement is one edit of Scintilla's inside one undo action, so no line is deleted or
// inserted and the markers stay on their lines, in the edit, its undo and its redo. What would
// make many edits slow is what hears of each: QScintilla counts the characters from the start
// of the text before every edit it tells (its accessibility events), the highlighter takes each
// as an edit of its text and the line states mark each. So Scintilla's events are held while
// the edits run and the editor hears of the span they covered once. Two container actions of
// the edit's token bracket it in the undo history: undo and redo meet one of them first, which
// holds the events again, and the other last, which tells of the span.

#include <algorithm>
#include <climits>

#include "platform/editor/SyntLexer.h"
#include "platform/editor/SyntaxMemo.h"

namespace editor {

void TSyntaxMemo::InitReplaceRanges()
{
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int modificationType, const char*, int, int, int, int, int, int token, int) {
                if (modificationType & SC_MOD_CONTAINER) RangesMark(token);
            });
}

void TSyntaxMemo::ReplaceRanges(const std::vector<std::pair<long, long>>& Ranges, const QByteArrayList& Texts,
                                const QList<int>& Changed)
{
    if (Ranges.empty() || Texts.isEmpty()) return;
    if (FRangesToken == INT_MAX) FRangesToken = 0;   // Scintilla's event carries the token as an int
    TRangesEdit edit{++FRangesToken, Ranges.front().first, long(SendScintilla(SCI_GETLENGTH)) - Ranges.back().second, Changed};
    const int oldChars = CharCount();
    // The lines stay the same lines: a caret or anchor on them keeps its column as far as its
    // line reaches (Scintilla would put one inside a replaced text at its start).
    const auto lineAndColumn = [this](long pos) {
        const long line = long(SendScintilla(SCI_LINEFROMPOSITION, pos));
        return std::pair<long, long>(line, pos - long(SendScintilla(SCI_POSITIONFROMLINE, line)));
    };
    const auto caret = lineAndColumn(long(SendScintilla(SCI_GETCURRENTPOS)));
    const auto anchor = lineAndColumn(long(SendScintilla(SCI_GETANCHOR)));
    const long mask = long(SendScintilla(SCI_GETMODEVENTMASK));
    // Scintilla tells of leaving the saved state only from an edit that starts at it, and the
    // container action below comes first: the saved state is told here instead.
    const bool wasModified = SendScintilla(SCI_GETMODIFY) != 0;
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    beginUndoAction();
    SendScintilla(SCI_ADDUNDOACTION, edit.Token, 0L);
    long shift = 0;
    for (size_t i = 0; i < Ranges.size(); ++i) {
        const QByteArray& text = Texts.size() == 1 ? Texts.front() : Texts[qsizetype(i)];
        SendScintilla(SCI_SETTARGETRANGE, Ranges[i].first + shift, Ranges[i].second + shift);
        SendScintilla(SCI_REPLACETARGET, long(text.size()), text.constData());
        shift += long(text.size()) - (Ranges[i].second - Ranges[i].first);
    }
    SendScintilla(SCI_ADDUNDOACTION, edit.Token, 0L);
    endUndoAction();
    SendScintilla(SCI_SETMODEVENTMASK, mask);
    if (!wasModified && SendScintilla(SCI_GETMODIFY)) emit SCN_SAVEPOINTLEFT();
    const auto place = [this](const std::pair<long, long>& p) {
        const long start = long(SendScintilla(SCI_POSITIONFROMLINE, p.first));
        const long at = std::min(start + p.second, long(SendScintilla(SCI_GETLINEENDPOSITION, p.first)));
        // Never inside a character's bytes.
        return at == start ? start : long(SendScintilla(SCI_POSITIONAFTER, long(SendScintilla(SCI_POSITIONBEFORE, at))));
    };
    const long anchorPos = place(anchor), caretPos = place(caret);
    if (anchorPos != long(SendScintilla(SCI_GETANCHOR)) || caretPos != long(SendScintilla(SCI_GETCURRENTPOS)))
        SendScintilla(SCI_SETSEL, anchorPos, caretPos);
    RangesReplaced(edit, oldChars);
    // Kept as long as Scintilla's undo history keeps the edit (which holds more than this for
    // each replaced line): an edit undone step by step would tell every replacement on its own.
    FRangesEdits.push_back(std::move(edit));
}

void TSyntaxMemo::RangesMark(long Token)
{
    const auto edit = std::find_if(FRangesEdits.begin(), FRangesEdits.end(), [&](const TRangesEdit& e) { return e.Token == Token; });
    if (edit == FRangesEdits.end()) return;
    if (FHeldToken == 0) {
        // The first mark of an undo or redo: nothing has changed yet.
        FHeldToken = Token;
        FHeldChars = CharCount();
        FHeldMask = long(SendScintilla(SCI_GETMODEVENTMASK));
        SendScintilla(SCI_SETMODEVENTMASK, long(SC_MOD_CONTAINER));
        return;
    }
    if (Token != FHeldToken) return;
    FHeldToken = 0;
    SendScintilla(SCI_SETMODEVENTMASK, FHeldMask);
    RangesReplaced(*edit, FHeldChars);
}

void TSyntaxMemo::RangesReplaced(const TRangesEdit& Edit, int OldChars)
{
    // What lies before and after the span is as it was: the span's old characters are what the
    // text had besides those.
    const long end = long(SendScintilla(SCI_GETLENGTH)) - Edit.Tail;
    const int removed = OldChars - (CharCount() - ByteToCharPos(end)) - ByteToCharPos(Edit.First);
    if (FSyntLexer) FSyntLexer->SpanReplaced(int(Edit.First), int(end), removed);
    MarkChanged(Edit.Changed);
    emit textChanged();
}

} // namespace editor
