/*
 * Finds, counts and replaces text in a Scintilla editor along one of two paths that the
 * constructor picks. Plain text is matched in the document's UTF-8 bytes and confirmed by
 * Scintilla while a scope object holds the search flags. An expression runs over a decoded view in
 * which each line break is one "\n", and its matches are mapped back to the editor's characters
 * and bytes. Both paths hand matches in ascending order to a callback that may stop the walk.
 * Edits start only after the walk has ended, since the view and the byte pointer refer to text
 * that an edit would change.
 */
#include "platform/editor/TextSearch.h"

#include <QStringView>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"

namespace editor {

namespace {

using Sci = QsciScintillaBase;

bool HasLineBreak(QStringView s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// Whether an expression names a line break itself (a break character, \n, \r, \R or \v): it
// then matches over the lines; otherwise within each line.
bool NamesLineBreak(QStringView pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\n' || c == u'\r') return true;
        if (c != u'\\' || i + 1 >= pattern.size()) continue;
        // Stepping over the escaped character keeps pairs together: in a backslash, a backslash
        // and "n", the first two are a literal backslash and the "n" is an ordinary letter, so no
        // break is named.
        const QChar e = pattern[++i];
        if (e == u'n' || e == u'r' || e == u'R' || e == u'v') return true;
    }
    return false;
}

// Past an empty match at Pos: the next character (a surrogate pair whole).
qsizetype NextChar(QStringView s, qsizetype pos)
{
    return pos + 1 < s.size() && s[pos].isHighSurrogate() && s[pos + 1].isLowSurrogate() ? pos + 2 : pos + 1;
}

// Scintilla's search settings of a plain search for the time of one call: the flags, and
// "$" and "#" among the word characters for whole words. The editor's own come back after.
class TSearchScope {
public:
    // The flags are saved before they are overwritten. FindBytes relies on what is set here, so a
    // scope must be alive around each plain search.
    TSearchScope(TSyntaxMemo* memo, const TSearchOptions& o) : FMemo(memo)
    {
        FFlags = FMemo->SendScintilla(Sci::SCI_GETSEARCHFLAGS);
        FMemo->SendScintilla(Sci::SCI_SETSEARCHFLAGS, (o.CaseSensitive ? Sci::SCFIND_MATCHCASE : 0)
                                                          | (o.WholeWords ? Sci::SCFIND_WHOLEWORD : 0));
        if (!o.WholeWords) return;
        // Asked with a null buffer, Scintilla answers only the number of word characters; the
        // second call fills an array of that size.
        const long n = FMemo->SendScintilla(Sci::SCI_GETWORDCHARS, 0UL, static_cast<void*>(nullptr));
        FWordChars = QByteArray(qsizetype(n), '\0');
        FMemo->SendScintilla(Sci::SCI_GETWORDCHARS, 0UL, static_cast<void*>(FWordChars.data()));
        // The additions go into a copy, so FWordChars keeps the editor's own set for the
        // destructor.
        QByteArray chars = FWordChars;
        for (char c : {'_', '$', '#'})
            if (!chars.contains(c)) chars.append(c);
        FMemo->SendScintilla(Sci::SCI_SETWORDCHARS, 0UL, chars.constData());
        FWordCharsSet = true;
    }
    ~TSearchScope()
    {
        // Without whole words the set was never read, and FWordChars is empty; putting that in
        // would wipe the editor's word characters.
        if (FWordCharsSet) FMemo->SendScintilla(Sci::SCI_SETWORDCHARS, 0UL, FWordChars.constData());
        FMemo->SendScintilla(Sci::SCI_SETSEARCHFLAGS, FFlags);
    }
    // A copy would restore the settings a second time, possibly in the middle of another search.
    TSearchScope(const TSearchScope&) = delete;
    TSearchScope& operator=(const TSearchScope&) = delete;

private:
    TSyntaxMemo* FMemo;
    long FFlags = 0;
    QByteArray FWordChars;
    bool FWordCharsSet = false;
};

} // namespace

// Chooses the path for all later calls. With a null editor or an empty text FValid stays false,
// and the public methods return before they use FMemo.
TTextSearch::TTextSearch(TSyntaxMemo* Memo, const TSearchOptions& Options) : FMemo(Memo), FOptions(Options)
{
    if (!FMemo || FOptions.Text.isEmpty()) return;
    // Taken before a plain text may be turned into an expression below, so that a replacement for
    // such a text keeps its "\1" as typed.
    FGroups = FOptions.RegularExpression;
    // Scintilla folds the case of ASCII letters only: a text with others goes through the
    // expression engine, taken literally.
    bool otherLetters = false;
    // Only characters with two cases count: "é" sends the text to the expression engine, while a
    // Chinese character has no case and can stay on the byte path.
    for (QChar c : FOptions.Text) otherLetters = otherLetters || (c.unicode() >= 0x80 && c.toLower() != c.toUpper());
    if (!FOptions.CaseSensitive && otherLetters && !FOptions.RegularExpression) {
        FOptions.Text = QRegularExpression::escape(FOptions.Text);
        FOptions.RegularExpression = true;
    }
    if (!FOptions.RegularExpression) {
        FUtf8 = FOptions.Text.toUtf8();
        FValid = true;
        return;
    }
    QString pattern = FOptions.Text;
    // Word characters of an identifier besides \w.
    if (FOptions.WholeWords) pattern = QStringLiteral("(?<![\\w$#])(?:%1)(?![\\w$#])").arg(pattern);
    FAcrossLines = NamesLineBreak(FOptions.Text);
    FRegExp.setPattern(pattern);
    // Multiline lets "^" and "$" match at each "\n" of the view, not just at the ends of the text.
    FRegExp.setPatternOptions(QRegularExpression::MultilineOption
                              | (FOptions.CaseSensitive ? QRegularExpression::NoPatternOption
                                                        : QRegularExpression::CaseInsensitiveOption));
    FValid = FRegExp.isValid();
    if (!FValid)
        FError = QStringLiteral("%1 at offset %2").arg(FRegExp.errorString()).arg(FRegExp.patternErrorOffset());
}

long TTextSearch::LineStartOf(long pos) const
{
    return FMemo->SendScintilla(Sci::SCI_POSITIONFROMLINE, FMemo->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos));
}

// The position before the line's break characters, so a replacement up to here leaves the break in
// place.
long TTextSearch::LineEndOf(long pos) const
{
    return FMemo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, FMemo->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos));
}

// Goes through the highlighter's line index, so only the column within one line has to be counted
// out. If the line starts at character 20 and byte 30, character 25 is five UTF-16 units on from
// byte 30. Without an index, or with an empty one, the editor's general conversion is used.
long TTextSearch::ByteOf(int charPos) const
{
    if (TSyntResults* r = FMemo->SyntResults(); r && r->LineCount() > 0) {
        const int line = r->LineOf(charPos);
        const long lineByte = FMemo->SendScintilla(Sci::SCI_POSITIONFROMLINE, long(line));
        const int column = charPos - r->LineStart(line);
        return column <= 0 ? lineByte : FMemo->SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS, lineByte, long(column));
    }
    return FMemo->CharToBytePos(charPos);
}

// In "a\r\nb" the CR is at 1. Position 3 (the "b") looks for entries below 2, finds one and
// becomes 2; position 1 stays 1. Position 2, between CR and LF, also becomes 2, just past the
// view's "\n".
int TTextSearch::TView::ToView(int charPos) const
{
    // Less the LF of every CR LF that ends before the position.
    const auto n = std::lower_bound(CrLf.begin(), CrLf.end(), charPos - 1) - CrLf.begin();
    return charPos - int(n);
}

int TTextSearch::TView::ToText(int viewPos) const
{
    // The k-th CR LF's "\n" stands at CrLf[k] - k; one past it lies past its LF.
    int lo = 0, hi = int(CrLf.size());
    // CR LF pairs lie at least two characters apart, so CrLf[k] - k rises with k and can be
    // searched by halves. In "a\r\nb", view position 2 is past 1 - 0, so one LF is added back and
    // the answer is 3.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CrLf[size_t(mid)] - mid < viewPos) lo = mid + 1;
        else hi = mid;
    }
    return viewPos + lo;
}

// Without a CR the view may point straight into the highlighter's text, so it must be used up
// before the document is edited.
void TTextSearch::MakeView(TView& View) const
{
    QString decoded;
    const QString* text = &decoded;
    if (TSyntResults* r = FMemo->SyntResults()) text = &r->Text();
    else decoded = FMemo->Text();
    // The local string dies with this call, so it moves into Hold before Text points at it.
    if (!text->contains(u'\r')) {
        // Breaks of one character already: the text itself.
        if (text == &decoded) View.Hold = std::move(decoded), text = &View.Hold;
        View.Text = *text;
        return;
    }
    const QChar* s = text->constData();
    const qsizetype n = text->size();
    // The view is never longer than the text, so this size is enough for the unchecked writes
    // below.
    QString lines(n, Qt::Uninitialized);
    QChar* out = lines.data();
    qsizetype o = 0;
    for (qsizetype k = 0; k < n; ++k) {
        if (s[k] != u'\r') {
            out[o++] = s[k];
            continue;
        }
        // Notes the CR and skips its LF. A lone CR also becomes "\n" but needs no entry, as it
        // does not shift later positions.
        if (k + 1 < n && s[k + 1] == u'\n') View.CrLf.push_back(int(k++));
        out[o++] = u'\n';
    }
    lines.truncate(o);
    View.Hold = std::move(lines);
    View.Text = View.Hold;
}

// The text is cut at To, so no match can pass it, and the expression sees the end of the range as
// the end of the text. From is only an offset: a look-behind still sees what stands before it. In
// "a  \n\nb", "\s+$" first gives 1 to 4, over a break; sought again in its line it gives 1 to 3,
// the two blanks.
template <typename F>
void TTextSearch::ForEachMatch(const TView& View, int From, int To, F&& Found) const
{
    const QStringView text = View.Text.left(View.ToView(To));
    qsizetype pos = View.ToView(From);
    // Equality is let in because an empty match may stand at the very end.
    while (pos <= text.size()) {
        // Set when a match was sought again in its line. The running iterator has then already
        // gone past that line's end, so a new one is started from pos.
        bool again = false;
        for (QRegularExpressionMatchIterator it = FRegExp.globalMatch(text, pos); it.hasNext();) {
            QRegularExpressionMatch m = it.next();
            qsizetype start = m.capturedStart(), end = m.capturedEnd();
            if (!FAcrossLines && text.mid(start, end - start).contains(u'\n')) {
                // Across a break: sought again in its line alone, as the line reads.
                const qsizetype lineStart = start > 0 ? text.lastIndexOf(u'\n', start - 1) + 1 : 0;
                qsizetype lineEnd = text.indexOf(u'\n', start);
                if (lineEnd < 0) lineEnd = text.size();
                // The whole line is passed with an offset, so look-behinds and "^" see its real
                // start. The match's own offsets then count from the line start, so callers must
                // use the start and end handed to them, not those of the match.
                m = FRegExp.match(text.mid(lineStart, lineEnd - lineStart), start - lineStart);
                again = true;
                if (!m.hasMatch()) {
                    // Nothing more matches in this line. At the last line this is one past the
                    // size, which ends the outer loop.
                    pos = lineEnd + 1;
                    break;
                }
                start = lineStart + m.capturedStart();
                end = lineStart + m.capturedEnd();
                // An empty match must still move on, or the same place would be found forever.
                pos = end > start ? end : NextChar(text, end);
            }
            if (!Found(start, end, m)) return;
            if (again) break;
        }
        if (!again) return;
    }
}

// Each CR LF, CR or LF of the replacement becomes one break of the text's own: "x\r\ny\n" put into
// a text with LF breaks gives "x\ny\n".
QString TTextSearch::WithTextBreaks(const QString& Replacement) const
{
    if (!HasLineBreak(Replacement)) return Replacement;
    // The text's own break: the one its first line ends with.
    QString eol;
    if (FMemo->SendScintilla(Sci::SCI_GETLINECOUNT) > 1) {
        // The bytes between the end of the first line and the start of the second are exactly its
        // break.
        const long end = FMemo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, 0L);
        const long next = FMemo->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1L);
        const auto* doc = static_cast<const char*>(FMemo->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
        eol = QString::fromLatin1(doc + end, next - end);
    } else {
        eol = FMemo->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
            : FMemo->eolMode() == QsciScintilla::EolMac     ? QStringLiteral("\r")
                                                            : QStringLiteral("\n");
    }
    QString out;
    out.reserve(Replacement.size());
    for (qsizetype i = 0; i < Replacement.size(); ++i) {
        const QChar c = Replacement[i];
        if (c != u'\r' && c != u'\n') {
            out += c;
            continue;
        }
        if (c == u'\r' && i + 1 < Replacement.size() && Replacement[i + 1] == u'\n') ++i;
        out += eol;
    }
    return out;
}

// Needs a live TSearchScope, as the flags in force decide what matches.
TTextSearch::TBytes TTextSearch::FindBytes(long From, long To, bool Backward) const
{
    // A target whose start lies after its end makes Scintilla search backward.
    if (Backward) FMemo->SendScintilla(Sci::SCI_SETTARGETRANGE, To, From);
    else FMemo->SendScintilla(Sci::SCI_SETTARGETRANGE, From, To);
    const long pos = FMemo->SendScintilla(Sci::SCI_SEARCHINTARGET, uintptr_t(FUtf8.size()), FUtf8.constData());
    if (pos < 0) return {-1, -1};
    // A successful search moves the target onto the match, so its end can be read from there.
    return {pos, FMemo->SendScintilla(Sci::SCI_GETTARGETEND)};
}

// The walk holds a raw pointer into the document, so Found must not edit it. Occurrences do not
// overlap: "aa" in "aaaa" is reported at 0 and 2.
template <typename F>
void TTextSearch::ForEachBytes(long From, long To, F&& Found) const
{
    // Candidates are found in the document's bytes (memmem, or a folded compare without case),
    // and each is then asked of Scintilla's search in its own narrow target, which decides
    // with its case and word rules: the scan runs at memory speed, Scintilla says what counts.
    const auto* doc = static_cast<const char*>(FMemo->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    const long n = long(FUtf8.size());
    const char* needle = FUtf8.constData();
    unsigned char fold[256];
    // Bytes of 0x80 and above map to themselves and so must be equal. That is enough here, since
    // the constructor sent caseless searches for other cased letters to the expression path.
    for (int c = 0; c < 256; ++c) fold[c] = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : static_cast<unsigned char>(c);
    const auto at = [&](const char* p) {
        for (long k = 0; k < n; ++k)
            if (fold[static_cast<unsigned char>(p[k])] != fold[static_cast<unsigned char>(needle[k])]) return false;
        return true;
    };
    // Comparing the first byte before the rest rejects most places cheaply. The needle is never
    // empty, as an empty text is not valid.
    const unsigned char first = fold[static_cast<unsigned char>(needle[0])];
    long pos = From;
    while (pos + n <= To) {
        const char* hit;
        if (FOptions.CaseSensitive) {
            hit = static_cast<const char*>(memmem(doc + pos, size_t(To - pos), needle, size_t(n)));
        } else {
            hit = nullptr;
            for (const char* p = doc + pos, *end = doc + To - n; p <= end; ++p)
                if (fold[static_cast<unsigned char>(*p)] == first && at(p)) {
                    hit = p;
                    break;
                }
        }
        if (!hit) return;
        const long cand = long(hit - doc);
        const TBytes b = FindBytes(cand, cand + n, false);
        if (b.Start == cand) {
            if (!Found(b)) return;
            pos = std::max(b.End, cand + 1);
        } else {
            // Scintilla refused the candidate, for instance "cat" within "concat" for whole words.
            // One byte on may fall inside a character, but the needle starts with a lead byte,
            // which never equals a continuation byte.
            pos = cand + 1;
        }
    }
}

// An empty or reversed range finds nothing, even for an expression that could match the empty
// text.
TFoundText TTextSearch::Find(int From, int To, bool Backward) const
{
    if (!FValid || To <= From) return {};
    if (!FOptions.RegularExpression) {
        TSearchScope scope(FMemo, FOptions);
        TBytes b{-1, -1};
        if (Backward) {
            // One reversed search by Scintilla gives the last occurrence, without a walk over the
            // earlier ones.
            b = FindBytes(FMemo->CharToBytePos(From), FMemo->CharToBytePos(To), true);
        } else {
            ForEachBytes(FMemo->CharToBytePos(From), FMemo->CharToBytePos(To), [&](const TBytes& m) {
                b = m;
                return false;
            });
        }
        if (b.Start < 0) return {};
        const int start = FMemo->ByteToCharPos(b.Start);
        return {start, FMemo->ByteToCharPos(b.End) - start};
    }
    TView view;
    MakeView(view);
    TFoundText found;
    ForEachMatch(view, From, To, [&](qsizetype start, qsizetype end, const QRegularExpressionMatch&) {
        const int from = view.ToText(int(start));
        found = {from, view.ToText(int(end)) - from};
        // Forward, this stops at the first match. Backward, the walk runs to the end and each
        // match overwrites the one before, so the last remains.
        return Backward;
    });
    return found;
}

int TTextSearch::Count(int From, int To) const
{
    if (!FValid || To <= From) return 0;
    int n = 0;
    if (!FOptions.RegularExpression) {
        TSearchScope scope(FMemo, FOptions);
        // The count is positive once raised, so the callback answers true and the walk goes on to
        // the end.
        ForEachBytes(FMemo->CharToBytePos(From), FMemo->CharToBytePos(To), [&](const TBytes&) { return ++n > 0; });
        return n;
    }
    TView view;
    MakeView(view);
    ForEachMatch(view, From, To, [&](qsizetype, qsizetype, const QRegularExpressionMatch&) { return ++n > 0; });
    return n;
}

// Reads one digit after a backslash, so "\12" is group 1 followed by "2". A group that does not
// exist or took no part adds nothing. A backslash before another character, or at the end, stays
// as it is.
QString TTextSearch::Expand(const QRegularExpressionMatch& m, const QString& Replacement) const
{
    QString out;
    out.reserve(Replacement.size());
    for (qsizetype i = 0; i < Replacement.size(); ++i) {
        const QChar c = Replacement[i];
        if (c == u'\\' && i + 1 < Replacement.size()) {
            const QChar next = Replacement[i + 1];
            if (next.isDigit()) {
                out += m.captured(next.digitValue());
                ++i;
                continue;
            }
            if (next == u'\\') {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Checks the occurrence against the current text first, since the document may have changed after
// the search that gave it.
int TTextSearch::Replace(const TFoundText& Found, const QString& Replacement) const
{
    if (!FValid || !Found.Found() || FMemo->ReadOnly()) return -1;
    QString with = Replacement;
    if (FOptions.RegularExpression) {
        // Still the occurrence: the first match from its start, of its length.
        TView view;
        MakeView(view);
        bool same = false;
        // Searches on to the end of the text, not just to the occurrence's end, so that
        // look-aheads see what follows. Only the first match is looked at.
        ForEachMatch(view, Found.Start, FMemo->CharCount(), [&](qsizetype start, qsizetype end, const QRegularExpressionMatch& m) {
            same = view.ToText(int(start)) == Found.Start && view.ToText(int(end)) == Found.End();
            if (same && FGroups) with = Expand(m, Replacement);
            return false;
        });
        if (!same) return -1;
    } else if (Find(Found.Start, Found.End()).Start != Found.Start) {
        return -1;
    }
    // Must come after the groups are expanded: captured text comes from the view, where each break
    // is "\n", and gets the text's own breaks here.
    with = WithTextBreaks(with);
    const QByteArray bytes = with.toUtf8();
    FMemo->beginUndoAction();
    FMemo->SendScintilla(Sci::SCI_SETTARGETRANGE, FMemo->CharToBytePos(Found.Start), FMemo->CharToBytePos(Found.End()));
    FMemo->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(bytes.size()), bytes.constData());
    FMemo->endUndoAction();
    // Counted in UTF-16 units after the breaks were converted, so it can differ from the length of
    // the replacement passed in.
    return int(with.size());
}

// From and To only pick the lines. Text must hold those lines whole, from the start of the first
// to the end of the last, without the last one's break.
void TTextSearch::PutLines(long From, long To, const QByteArray& Text) const
{
    // Line breaks come or go: one edit of the lines, whose marks the edit itself sets.
    const long firstLine = long(FMemo->SendScintilla(Sci::SCI_LINEFROMPOSITION, From));
    const long lastLine = long(FMemo->SendScintilla(Sci::SCI_LINEFROMPOSITION, To));
    FMemo->beginUndoAction();
    FMemo->SendScintilla(Sci::SCI_SETTARGETRANGE, FMemo->SendScintilla(Sci::SCI_POSITIONFROMLINE, firstLine),
                         FMemo->SendScintilla(Sci::SCI_GETLINEENDPOSITION, lastLine));
    FMemo->SendScintilla(Sci::SCI_REPLACETARGET, uintptr_t(Text.size()), Text.constData());
    FMemo->endUndoAction();
}

int TTextSearch::ReplaceAll(int From, int To, const QString& Replacement) const
{
    if (!FValid || To <= From || FMemo->ReadOnly()) return 0;
    // Occurrences and their replacements within their lines go in one by one (ReplaceRanges);
    // when a line break comes or goes, the lines from the first occurrence to the last are
    // built anew and put in as one edit.
    std::vector<std::pair<long, long>> ranges;
    // Holds either one text for all the ranges or one for each range, in the same order.
    QByteArrayList texts;
    QList<int> changed;
    bool sameLines = !HasLineBreak(Replacement);
    const auto noteLine = [&](long byte) {
        const int line = int(FMemo->SendScintilla(Sci::SCI_LINEFROMPOSITION, byte));
        // Occurrences come in ascending order, so comparing with the last noted line is enough to
        // list each line once.
        if (changed.isEmpty() || changed.last() != line) changed.append(line);
    };

    if (!FOptions.RegularExpression) {
        {
            // The inner block ends the scope before any edit, so the editor has its own search
            // settings back by then.
            TSearchScope scope(FMemo, FOptions);
            ForEachBytes(FMemo->CharToBytePos(From), FMemo->CharToBytePos(To), [&](const TBytes& b) {
                ranges.emplace_back(b.Start, b.End);
                return true;
            });
        }
        if (ranges.empty()) return 0;
        texts.append(WithTextBreaks(Replacement).toUtf8());
        sameLines = sameLines && !HasLineBreak(FOptions.Text);
        for (const auto& r : ranges) noteLine(r.first);
    } else {
        TView view;
        MakeView(view);
        // Without a backslash there is nothing to expand, and one converted text serves all
        // matches.
        const bool groups = FGroups && Replacement.contains(u'\\');
        if (!groups) texts.append(WithTextBreaks(Replacement).toUtf8());
        ForEachMatch(view, From, To, [&](qsizetype start, qsizetype end, const QRegularExpressionMatch& m) {
            if (groups) {
                const QString with = WithTextBreaks(Expand(m, Replacement));
                sameLines = sameLines && !HasLineBreak(with);
                texts.append(with.toUtf8());
            }
            // A "\n" of the view covers its whole break.
            sameLines = sameLines && !view.Text.mid(start, end - start).contains(u'\n');
            // Turned into bytes during the walk, while the view and the line index still describe
            // the unedited text.
            ranges.emplace_back(ByteOf(view.ToText(int(start))), ByteOf(view.ToText(int(end))));
            noteLine(ranges.back().first);
            return true;
        });
        if (ranges.empty()) return 0;
    }
    if (sameLines) {
        FMemo->ReplaceRanges(ranges, texts, changed);
        return int(ranges.size());
    }
    // The new text of the lines from the first occurrence to the last.
    const auto* doc = static_cast<const char*>(FMemo->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    // The ranges are ascending and do not overlap, so the outer ends of the first and last bound
    // them all.
    const long first = ranges.front().first, last = ranges.back().second;
    const long lineFrom = LineStartOf(first), lineTo = LineEndOf(last);
    QByteArray lines;
    long prev = lineFrom;
    // Copies the stretch before each range, then its replacement. With lines from 10 to 25 and
    // ranges 12-14 and 20-21, it takes bytes 10-12, a text, 14-20, a text, and the tail 21-25
    // after the loop.
    for (size_t i = 0; i < ranges.size(); ++i) {
        lines.append(doc + prev, ranges[i].first - prev);
        lines.append(texts.size() == 1 ? texts.front() : texts[qsizetype(i)]);
        prev = ranges[i].second;
    }
    lines.append(doc + prev, lineTo - prev);
    PutLines(first, last, lines);
    return int(ranges.size());
}

} // namespace editor
