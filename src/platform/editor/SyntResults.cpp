#include "platform/editor/SyntResults.h"

#include "platform/editor/TextRoom.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace editor {

namespace {

// Block analysis stores its state every this many tokens, so an edit restarts
// it near the edit rather than at the top.
constexpr int kCheckpointEvery = 2048;
// Conditions and checks read a few tokens either side of the one they fire at
// (a dotted type name after a variable); an edit restarts this far before it.
constexpr int kLookBack = 64;
// An edit re-lexes at once at most this far past its start (a long inserted text
// too: Replace All over 50 MB); the rest is lexed again in the background.
constexpr int kSyncRelex = 1 << 18;
constexpr int kChunk = 4096;
// FoldLevel sums the depth changes from the depth kept at every this many lines.
constexpr int kFoldEvery = 64;
// An end rule, and a search for the range at a place, look at most this many ranges outward:
// the text's depth never makes their work grow.
constexpr int kReach = 256;

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsNameChar(QChar c, const QString& extra)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') return true;
    if (u < 0x80) return extra.contains(c);
    return c.isLetterOrNumber();
}

int DigitsEnd(const QString& s, int p)
{
    const int n = int(s.size());
    while (p < n && IsDigit(s[p])) ++p;
    return p;
}

// \d+\.?\d+e[+-]?\d+ (tried first) or \d+\.\d+; -1 when neither matches at p.
int FloatEnd(const QString& s, int p)
{
    const int n = int(s.size());
    const int run = DigitsEnd(s, p);
    if (run == p) return -1;
    auto exponent = [&](int q) -> int {
        if (q >= n || (s[q] != u'e' && s[q] != u'E')) return -1;
        ++q;
        if (q < n && (s[q] == u'+' || s[q] == u'-')) ++q;
        const int e = DigitsEnd(s, q);
        return e > q ? e : -1;
    };
    if (run < n && s[run] == u'.') {
        const int run2 = DigitsEnd(s, run + 1);
        if (run2 > run + 1) {
            const int e = exponent(run2);
            return e >= 0 ? e : run2;
        }
        return -1;
    }
    if (run - p >= 2) return exponent(run);
    return -1;
}

// Within the string's own block (TextRoom.h): typing near either end moves little.
void ReplaceInPlace(QString& s, int pos, int removed, const QString& inserted)
{
    std::copy(inserted.cbegin(), inserted.cend(), MakeRoom(s, pos, removed, inserted.size()));
}

uint8_t RawType(uint8_t type)
{
    return type == ttKeyword || type == ttDataType ? uint8_t(ttIdentifier) : type;
}

bool SameRaw(const TSyntToken& a, const TSyntToken& b)
{
    return a.Start == b.Start && a.Length == b.Length && RawType(a.Type) == RawType(b.Type) && a.Word == b.Word;
}

} // namespace

TSyntResults::TSyntResults(TSyntAnalyzer* analyzer, QObject* owner) : QObject(owner), FAnalyzer(analyzer), FAnalyzerGuard(analyzer)
{
    FLineStarts.push_back(0);
    FFoldDiff.assign(2, 0);
}

TSyntResults::~TSyntResults() = default;

void TSyntResults::CheckAnalyzer()
{
    if (!FAnalyzerGuard) return;
    if (!FAnalyzer->Prepared()) FAnalyzer->Prepare();
    if (FAnalyzerRevision != FAnalyzer->Revision()) {
        FAnalyzerRevision = FAnalyzer->Revision();
        Reset();
    }
}

void TSyntResults::Reset()
{
    FTokens.Clear();
    // Scripts hold about one token in four characters: the tokens of a long text
    // are not copied over and over while they grow.
    FTokens.Reserve(int(FText.size() / 4));
    FLexedTo = 0;
    FLexComplete = FText.isEmpty();
    FRanges.Clear();
    // And about one range in thirty characters.
    FRanges.Reserve(int(FText.size() / 32));
    for (auto& s : FStacks) s.clear();
    FSeparators.clear();
    FCheckpoints.clear();
    FBlockTo = 0;
    FBlockComplete = false;
    FOld.reset();
    FStepsSinceEdit = 0;
    FLexMarks.clear();
    FMarkedTo = 0;
    std::fill(FFoldDiff.begin(), FFoldDiff.end(), 0);
    FFoldLevelsValid = false;
}

void TSyntResults::RebuildLines()
{
    FLineStarts.clear();
    FLineStarts.push_back(0);
    const QChar* s = FText.constData();
    const int n = int(FText.size());
    // Room for lines of 32 characters on average; longer texts of short lines grow it.
    FLineStarts.reserve(size_t(n / 32 + 1));
    for (int k = 0; k < n; ++k) {
        const char16_t c = s[k].unicode();
        if (c > u'\r') continue;   // most characters: one comparison
        if (c == u'\n' || (c == u'\r' && (k + 1 == n || s[k + 1] != u'\n'))) FLineStarts.push_back(k + 1);
    }
    // Longer lines than guessed: the room left over goes (kept: an eighth for typing).
    if (FLineStarts.capacity() > FLineStarts.size() + FLineStarts.size() / 4 + 4096) {
        std::vector<int> exact;
        exact.reserve(FLineStarts.size() + FLineStarts.size() / 8);
        exact.assign(FLineStarts.begin(), FLineStarts.end());
        FLineStarts.swap(exact);
    }
    FFoldDiff.assign(FLineStarts.size() + 1, 0);
    FFoldLevelsValid = false;
}

void TSyntResults::SetText(const QString& text)
{
    FText = text;
    ++FGeneration;
    FAnalysisMs = 0;
    RebuildLines();
    FAnalyzerRevision = -1;
    CheckAnalyzer();
    Reset();
    if (FAnalyzerGuard && FText.size() <= FAnalyzer->FullRefreshSize) AnalyzeToCompletion();
    ScheduleWork();
}

namespace {
int GBackgroundHolds = 0;   // the GUI thread's, as the timers are
}

TSyntResults::THoldBackground::THoldBackground() { ++GBackgroundHolds; }
TSyntResults::THoldBackground::~THoldBackground() { --GBackgroundHolds; }

void TSyntResults::SetBackground(bool value)
{
    FBackground = value;
    if (value && !FTimer) {
        FTimer = new QTimer(this);
        FTimer->setSingleShot(true);
        FTimer->setInterval(0);
        connect(FTimer, &QTimer::timeout, this, [this] {
            if (GBackgroundHolds > 0) {
                FTimer->start(50);   // looks again after the hold
                return;
            }
            FTimer->setInterval(0);
            if (!Continue(10)) ScheduleWork();
        });
    }
    ScheduleWork();
}

void TSyntResults::ScheduleWork()
{
    if (FBackground && FTimer && !Complete() && !FTimer->isActive()) FTimer->start();
}

bool TSyntResults::Complete() const
{
    return FLexComplete && FBlockComplete;
}

// ---- Lexing ----

bool TSyntResults::LexOne(int& pos, TSyntToken& t, bool words) const
{
    const QString& s = FText;
    const QChar* d = s.constData();
    const int n = int(s.size());
    const std::vector<TSyntTokenRule>& rules = FAnalyzer->TokenRules;
    const TSyntAnalyzer::TLexTable& table = FAnalyzer->LexTable();
    // Whether rule i continues a name with character e: by the table for ASCII.
    auto nameChar = [&](const TSyntTokenRule& r, uint32_t bit, QChar e) {
        return e.unicode() < 0x80 && table.Valid ? (table.Name[e.unicode()] & bit) != 0 : IsNameChar(e, r.Chars);
    };
    while (pos < n) {
        const QChar c = d[pos];
        const char16_t u = c.unicode();
        if (u <= ' ' || (u >= 0x80 && c.isSpace())) {
            ++pos;
            continue;
        }
        // An ASCII character tries only the rules that may begin there, in their order.
        const bool ascii = u < 0x80 && table.Valid;
        uint32_t candidates = ascii ? table.Start[u] : 0;
        for (size_t i = 0; i < rules.size(); ++i) {
            if (ascii) {
                if (!candidates) break;
                i = size_t(std::countr_zero(candidates));
                candidates &= candidates - 1;
            }
            const uint32_t bit = i < 32 ? uint32_t(1) << i : 0;
            const TSyntTokenRule& r = rules[i];
            const bool scan = ascii ? (table.Scan[u] & bit) != 0
                                    : r.Scanner && (r.ScannerStarts.isEmpty() || r.ScannerStarts.contains(c));
            int end = -1;
            switch (r.Match) {
            case TTokenMatch::Scanner:
                if (scan) end = r.Scanner(s, pos);
                break;
            case TTokenMatch::NameRun:
                if (scan) end = r.Scanner(s, pos);
                // A name does not begin with a digit: that is a number's.
                if (end < 0 && !IsDigit(c) && nameChar(r, bit, c)) {
                    end = pos + 1;
                    while (end < n && nameChar(r, bit, d[end])) ++end;
                }
                break;
            case TTokenMatch::Float:
                end = IsDigit(c) ? FloatEnd(s, pos) : -1;
                break;
            case TTokenMatch::Integer:
                end = IsDigit(c) ? DigitsEnd(s, pos) : -1;
                break;
            case TTokenMatch::OneOf:
                end = ascii || r.Chars.contains(c) ? pos + 1 : -1;
                break;
            }
            if (end <= pos) continue;
            t.Start = pos;
            t.Length = end - pos;
            t.Type = r.TokenType;
            t.Format = int8_t(r.Format);
            t.Word = 0;
            if (words && (r.TokenType == ttIdentifier || r.TokenType == ttSymbol))
                if (const TSyntWordInfo* w = FAnalyzer->Word(d + pos, t.Length)) t.Word = w->Id;
            pos = end;
            return true;
        }
        ++pos;   // a character no rule takes stays plain text
    }
    return false;
}

// Keyword rules turn names of their lists into keywords, unless their check
// cancels it at this place.
void TypeToken(const TSyntResults& results, TSyntTokenStore& tokens, int i, const TSyntAnalyzer& a)
{
    const uint8_t type = tokens.Type(i);
    if (RawType(type) != ttIdentifier) return;
    const uint16_t word = tokens.Word(i);
    if (!word) return;
    const TSyntWordInfo& w = a.WordInfo(word);
    const int8_t format = tokens.Format(i);
    uint8_t newType = ttIdentifier;
    int8_t newFormat = format;
    if (w.KeywordType) {
        const TSyntBlockRule* rule = a.BlockRules[w.KeywordRule];
        bool accept = rule->Enabled;
        if (accept && rule->Check) rule->Check(results, i, accept);
        // A data type that is also a reserved word stays a data type; only the
        // reserved-word list has a check.
        newType = accept ? w.KeywordType : uint8_t(ttIdentifier);
        if (accept && w.Format >= 0) newFormat = int8_t(w.Format);
        else if (!accept) newFormat = int8_t(a.IdentifierFormat());
    }
    if (newType != type || newFormat != format) tokens.SetKind(i, newType, newFormat);
}

void TSyntResults::LexMore(int untilChar, int maxTokens)
{
    if (FLexComplete || !FAnalyzerGuard) return;
    int pos = FLexedTo;
    TSyntToken t;
    int made = 0;
    while (made < maxTokens && pos < untilChar) {
        if (!LexOne(pos, t)) {
            pos = int(FText.size());
            break;
        }
        FTokens.Push(t);
        TypeToken(*this, FTokens, FTokens.Size() - 1, *FAnalyzer);
        ++made;
    }
    FLexedTo = pos;
    if (pos >= FText.size()) FLexComplete = true;
}

void TSyntResults::LexTo(int charPos)
{
    CheckAnalyzer();
    while (!FLexComplete && FLexedTo < charPos) LexMore(charPos, INT_MAX);
    ScheduleWork();
}

// ---- Edits ----

void TSyntResults::ApplyEdit(int charPos, int removed, const QString& inserted)
{
    Edit(charPos, removed, [&](int at, int gone) {
        // A new text (an editor's whole text set at once) is shared, not copied.
        if (gone == FText.size()) FText = inserted;
        else ReplaceInPlace(FText, at, gone, inserted);
        return int(inserted.size());
    });
}

void TSyntResults::ApplyEditUtf8(int charPos, int removed, QByteArrayView inserted)
{
    Edit(charPos, removed, [&](int at, int gone) {
        // Room for a character per byte, the most there can be; what the decoder leaves goes.
        QChar* to = MakeRoom(FText, at, gone, inserted.size());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);   // as QString::fromUtf8
        const qsizetype made = decoder.appendToBuffer(to, inserted) - to;
        if (made < inserted.size()) MakeRoom(FText, at + made, inserted.size() - made, 0);
        return int(made);
    });
}

void TSyntResults::Edit(int charPos, int removed, const std::function<int(int at, int gone)>& place)
{
    CheckAnalyzer();
    const int oldSize = int(FText.size());
    charPos = std::clamp(charPos, 0, oldSize);
    removed = std::clamp(removed, 0, oldSize - charPos);
    // A double quote closes a name opened earlier on its line, and a line joined to the one
    // before may close one there: lexing then starts at the line's first quote.
    bool joinsQuotes = false;
    for (int k = charPos; k < charPos + removed && !joinsQuotes; ++k)
        joinsQuotes = FText[k] == u'\n' || FText[k] == u'\r';
    // Nothing before the text's own update reads it.
    const int insertedSize = place(charPos, removed);
    for (int k = charPos; k < charPos + insertedSize && !joinsQuotes; ++k) joinsQuotes = FText[k] == u'"';
    const int delta = insertedSize - removed;
    ++FGeneration;
    FFoldLevelsValid = false;
    FStepsSinceEdit = 0;
    FEditSpan = {charPos, charPos + insertedSize, false};

    if (!FAnalyzerGuard || oldSize + delta <= FAnalyzer->FullRefreshSize || oldSize <= FAnalyzer->FullRefreshSize) {
        const double spent = FAnalysisMs;
        RebuildLines();
        Reset();
        if (FAnalyzerGuard && FText.size() <= FAnalyzer->FullRefreshSize) AnalyzeToCompletion();
        if (Complete()) FEditSpan = {0, int(FText.size()), true};
        FAnalysisMs += spent;
        ScheduleWork();
        return;
    }

    // The first token the edit can change: the one it touches, and one before
    // it (a number or name may join across the edit).
    int t0 = std::max(0, FirstTokenEndingAfter(charPos - 1) - 1);
    if (joinsQuotes) {
        int quote = -1;
        for (int k = charPos - 1; k >= 0 && FText[k] != u'\n' && FText[k] != u'\r'; --k)
            if (FText[k] == u'"') quote = k;
        if (quote >= 0) t0 = std::min(t0, std::max(0, FirstTokenEndingAfter(quote) - 1));
    }
    const bool touchesTokens = charPos <= FLexedTo;
    RestartBlocks(std::max(0, std::min(touchesTokens ? t0 : TokenCount(), FBlockTo) - kLookBack));
    const int oldLines = LineCount();

    // Lines: starts from charPos to just past the edit are found again.
    {
        // The first line always starts at 0.
        auto first = std::lower_bound(FLineStarts.begin() + 1, FLineStarts.end(), charPos);
        auto last = std::upper_bound(first, FLineStarts.end(), charPos + removed + 1);
        const size_t a = size_t(first - FLineStarts.begin());
        const size_t b = size_t(last - FLineStarts.begin());
        // Fold changes at lost line starts move to the first start after the edit.
        int carried = 0;
        for (size_t k = a; k < b && k < FFoldDiff.size(); ++k) carried += FFoldDiff[k];
        for (auto it = last; it != FLineStarts.end(); ++it) *it += delta;
        std::vector<int> fresh;
        const QChar* s = FText.constData();
        const int n = int(FText.size());
        const int to = std::min(n, charPos + insertedSize + 1);
        for (int k = std::max(0, charPos - 1); k < to; ++k) {
            if (s[k] == u'\n' || (s[k] == u'\r' && (k + 1 == n || s[k + 1] != u'\n')))
                if (k + 1 >= charPos && k + 1 <= charPos + insertedSize + 1) fresh.push_back(k + 1);
        }
        FLineStarts.erase(first, last);
        FLineStarts.insert(FLineStarts.begin() + qsizetype(a), fresh.begin(), fresh.end());
        FFoldDiff.erase(FFoldDiff.begin() + qsizetype(std::min(a, FFoldDiff.size())),
                        FFoldDiff.begin() + qsizetype(std::min(b, FFoldDiff.size())));
        FFoldDiff.insert(FFoldDiff.begin() + qsizetype(std::min(a, FFoldDiff.size())), fresh.size(), 0);
        FFoldDiff.resize(FLineStarts.size() + 1, 0);
        if (a < FFoldDiff.size()) FFoldDiff[a] += carried;
    }

    if (!touchesTokens) {
        MapOldBlocks(false, 0, 0, 0, 0);
        MoveMarks(charPos, delta, -1);
        ScheduleWork();
        return;
    }

    // Re-lex from t0 until a new token meets an old one again.
    const int oldLexedTo = FLexedTo;
    const int editEnd = charPos + insertedSize;   // new coordinates
    const int oldAfter = charPos + removed;                // old coordinates
    // The first old token that starts after the removed text.
    int j = std::max(t0, FTokens.FirstEndingAfter(oldAfter));
    if (j < TokenCount() && FTokens.Start(j) < oldAfter) ++j;
    int pos = t0 < TokenCount() ? std::min(FTokens.Start(t0), charPos) : std::min(FLexedTo, charPos);
    std::vector<TSyntToken> fresh;
    TSyntToken t;
    int resync = -1;
    bool stopped = false;
    const int stopAt = std::max(editEnd, oldLexedTo + delta);
    while (true) {
        if (pos >= stopAt && pos >= editEnd) break;
        if (pos > charPos + kSyncRelex) {
            stopped = true;
            break;
        }
        if (!LexOne(pos, t)) {
            pos = int(FText.size());
            break;
        }
        if (t.Start >= editEnd) {
            while (j < TokenCount() && FTokens.Start(j) + delta < t.Start) ++j;
            if (j < TokenCount()) {
                TSyntToken old = FTokens.Get(j);
                old.Start += delta;
                if (SameRaw(old, t)) {
                    resync = j;
                    break;
                }
            }
        }
        fresh.push_back(t);
    }
    const int oldEnd = resync >= 0 ? resync : TokenCount();
    const int newCount = int(fresh.size());
    // Tokens wholly before the edit that came again as they were are no change.
    int same = 0;
    while (same < newCount && t0 + same < oldEnd && fresh[size_t(same)].End() <= charPos && SameRaw(fresh[size_t(same)], FTokens.Get(t0 + same))) ++same;
    // The token after the new ones may change its kind (a keyword after a dot is a name).
    MapOldBlocks(resync >= 0, t0 + same, std::min(oldEnd + 1, TokenCount()), newCount - (oldEnd - t0), LineCount() - oldLines);
    // The tail moves once at most (not at all when an edit keeps the number of tokens); its
    // starts follow by the store's block starts.
    FTokens.Replace(t0, oldEnd, fresh, delta);
    if (resync >= 0) {
        FLexedTo = oldLexedTo + delta;
    } else {
        FLexedTo = pos;
        FLexComplete = pos >= FText.size() && !stopped;
    }
    MoveMarks(charPos, delta, resync >= 0 && t0 + newCount < TokenCount() ? FTokens.Start(t0 + newCount) : -1);
    const int typedTo = std::min(TokenCount(), t0 + newCount + 1);
    for (int k = t0; k < typedTo; ++k) TypeToken(*this, FTokens, k, *FAnalyzer);
    FEditSpan.From = std::min(charPos, t0 < TokenCount() ? FTokens.Start(t0) : charPos);
    FEditSpan.To = std::max(editEnd, typedTo > t0 ? FTokens.End(typedTo - 1) : editEnd);
    FEditSpan.Kept = resync >= 0;
    ScheduleWork();
}

// ---- Block analysis ----

bool TSyntResults::FoldLines(int range, int& from, int& to) const
{
    const int l1 = LineOf(FTokens.Start(FRanges.First(range)));
    const TSyntToken b = FTokens.Get(FRanges.Last(range));
    const int l2 = LineOf(std::max(b.Start, b.End() - 1));
    from = l1 + 1;
    to = l2 + 1;
    return l2 > l1;
}

void TSyntResults::FoldAdd(int range)
{
    if (!FRanges.Closed(range)) return;
    if (FAnalyzer->BlockRules[FRanges.Rule(range)]->NotFoldable) return;
    int from, to;
    if (!FoldLines(range, from, to)) return;
    FFoldDiff[size_t(from)] += 1;
    FFoldDiff[size_t(to)] -= 1;
    FRanges.SetFolded(range, true);
    FFoldLevelsValid = false;
}

// Takes back what FoldAdd gave; the range's tokens and lines are still those it saw.
void TSyntResults::FoldRemove(int range)
{
    if (!FRanges.Folded(range)) return;
    int from, to;
    FoldLines(range, from, to);
    FFoldDiff[size_t(from)] -= 1;
    FFoldDiff[size_t(to)] += 1;
    FRanges.SetFolded(range, false);
    FFoldLevelsValid = false;
}

void TSyntResults::RestartBlocks(int token)
{
    // The last checkpoint at or before the token.
    auto it = std::upper_bound(FCheckpoints.begin(), FCheckpoints.end(), token,
                               [](int t, const TCheckpoint& c) { return t < c.Token; });
    const TCheckpoint start{};
    const TCheckpoint& cp = it == FCheckpoints.begin() ? start : *(it - 1);
    // Old results kept from an edit before stay while the restart is not before them; a complete
    // analysis is kept aside from here on.
    if (FOld && cp.Token < FOld->BaseToken) FOld.reset();
    const bool keep = !FOld && Complete();
    if (keep) KeepOldBlocks(cp);
    FBlockComplete = false;
    FFoldLevelsValid = false;
    if (it == FCheckpoints.begin()) {
        std::fill(FFoldDiff.begin(), FFoldDiff.end(), 0);
        if (!keep) FRanges.Clear();
        for (auto& s : FStacks) s.clear();
        FSeparators.clear();
        FCheckpoints.clear();
        FBlockTo = 0;
        return;
    }
    // Ranges open at the checkpoint are open again.
    for (int s = 0; s < 3; ++s) {
        FStacks[s] = cp.Stacks[s];
        for (int r : FStacks[s]) {
            FoldRemove(r);
            FRanges.SetLast(r, -1);
        }
    }
    // The ranges kept otherwise end before the checkpoint's token, so they changed depths up to
    // the line after its line; those that go began at it or later and changed depths from that
    // line on. So the depths past it are cleared and that line's loses what began on its line.
    const int line = LineOf(FTokens.Start(cp.Token));
    const int lineEnd = line + 1 < LineCount() ? LineStart(line + 1) : INT_MAX;
    const size_t next = size_t(line + 1);
    const TSyntRangeStore& gone = keep ? FOld->Ranges : FRanges;
    for (int k = cp.RangeCount; k < gone.Size() && FTokens.Start(gone.First(k)) < lineEnd; ++k)
        if (gone.Folded(k)) FFoldDiff[next] -= 1;
    if (next + 1 < FFoldDiff.size()) std::fill(FFoldDiff.begin() + qsizetype(next + 1), FFoldDiff.end(), 0);
    if (!keep) FRanges.Truncate(cp.RangeCount);
    FSeparators.resize(size_t(cp.SeparatorCount));
    FBlockTo = cp.Token;
    FCheckpoints.erase(it, FCheckpoints.end());
}

void TSyntResults::KeepOldBlocks(const TCheckpoint& cp)
{
    auto old = std::make_unique<TOldBlocks>();
    old->BaseToken = cp.Token;
    old->BaseRanges = cp.RangeCount;
    old->BaseSeparators = cp.SeparatorCount;
    for (const auto& stack : cp.Stacks)
        for (int r : stack) old->BaseLasts.emplace_back(r, FRanges.Last(r));
    std::sort(old->BaseLasts.begin(), old->BaseLasts.end());
    old->Separators.assign(FSeparators.begin() + std::min<qsizetype>(cp.SeparatorCount, qsizetype(FSeparators.size())), FSeparators.end());
    auto after = std::upper_bound(FCheckpoints.begin(), FCheckpoints.end(), cp.Token, [](int t, const TCheckpoint& c) { return t < c.Token; });
    old->Checkpoints.assign(std::make_move_iterator(after), std::make_move_iterator(FCheckpoints.end()));
    for (int s = 0; s < 3; ++s) old->Stacks[s] = FStacks[s];
    old->FoldDiff = FFoldDiff;
    FRanges.CutTail(cp.RangeCount, old->Ranges);
    FOld = std::move(old);
}

void TSyntResults::MapOldBlocks(bool kept, int dirtyFrom, int dirtyTo, int tokenDelta, int lineDelta)
{
    if (!FOld) return;
    TOldBlocks& o = *FOld;
    if (!kept) {
        FOld.reset();
        return;
    }
    if (!o.Kept) {
        o.DirtyFrom = dirtyFrom;
        o.DirtyTo = dirtyTo;
        o.TokenDelta = tokenDelta;
        o.LineDelta = lineDelta;
        o.Kept = true;
    } else {
        // Another edit before the old results were joined: the changed tokens, in old numbers,
        // now run from the first of both to the last of both.
        const int nowTo = o.DirtyTo + o.TokenDelta;
        const int oldTo = dirtyTo < o.DirtyFrom ? dirtyTo : dirtyTo >= nowTo ? dirtyTo - o.TokenDelta : o.DirtyTo;
        o.DirtyFrom = std::min(o.DirtyFrom, dirtyFrom);
        o.DirtyTo = std::max(o.DirtyTo, oldTo);
        o.TokenDelta += tokenDelta;
        o.LineDelta += lineDelta;
    }
    // The checks read up to kLookBack tokens around theirs: the first old checkpoint to compare
    // with stands that far past the changed tokens.
    o.Next = size_t(std::lower_bound(o.Checkpoints.begin(), o.Checkpoints.end(), o.DirtyTo + kLookBack,
                                     [](const TCheckpoint& c, int t) { return c.Token < t; }) -
                    o.Checkpoints.begin());
    if (o.Next >= o.Checkpoints.size()) FOld.reset();
}

int TSyntResults::MapOldToken(int t) const
{
    if (t < FOld->DirtyFrom) return t;
    if (t >= FOld->DirtyTo) return t + FOld->TokenDelta;
    return -1;
}

int TSyntResults::OldSyncToken() const
{
    if (!FOld || !FOld->Kept || FOld->Next >= FOld->Checkpoints.size()) return INT_MAX;
    return FOld->Checkpoints[FOld->Next].Token + FOld->TokenDelta;
}

bool TSyntResults::JoinOldBlocks()
{
    TOldBlocks& o = *FOld;
    while (o.Next < o.Checkpoints.size() && o.Checkpoints[o.Next].Token + o.TokenDelta < FBlockTo) ++o.Next;
    if (o.Next >= o.Checkpoints.size()) {
        FOld.reset();
        return false;
    }
    TCheckpoint& c = o.Checkpoints[o.Next];
    if (c.Token + o.TokenDelta != FBlockTo) return false;
    const int i = FBlockTo;

    // The open ranges must be the same ones: kept ranges by index, the others by rule, depth,
    // first token and parent, their first two tokens unchanged by the edit (an end may compare
    // the name after the first).
    auto lastOf = [&](int r) {
        if (r >= o.BaseRanges) return o.Ranges.Last(r);
        auto at = std::lower_bound(o.BaseLasts.begin(), o.BaseLasts.end(), std::pair<int, int>(r, INT_MIN));
        return at != o.BaseLasts.end() && at->first == r ? at->second : -1;
    };
    auto sameRange = [&](int oe, int ne) {
        if (oe < o.BaseRanges || ne < o.BaseRanges) return oe == ne;
        if (o.Ranges.Rule(oe) != FRanges.Rule(ne) || o.Ranges.Level(oe) != FRanges.Level(ne)) return false;
        const int first = MapOldToken(o.Ranges.First(oe));
        return first >= 0 && first == FRanges.First(ne) && MapOldToken(o.Ranges.First(oe) + 1) >= 0;
    };
    bool same = true;
    for (int s = 0; s < 3 && same; ++s) {
        const std::vector<int>& was = c.Stacks[s];
        const std::vector<int>& now = FStacks[s];
        if (was.size() != now.size()) same = false;
        for (size_t p = 0; p < was.size() && same; ++p) {
            const int oe = was[p], ne = now[p];
            // Where it ends must be a token that is still there.
            const int last = lastOf(oe);
            if (last >= 0 && (MapOldToken(last) < 0 || MapOldToken(last) >= TokenCount())) same = false;
            else if (oe < o.BaseRanges) same = oe == ne;
            else if (!sameRange(oe, ne)) same = false;
            else {
                const int op = o.Ranges.Parent(oe), np = FRanges.Parent(ne);
                if (op < 0 || np < 0) same = op == np;
                else if (op < o.BaseRanges) same = op == np;
                else same = np >= o.BaseRanges && o.Ranges.Rule(op) == FRanges.Rule(np) && MapOldToken(o.Ranges.First(op)) == FRanges.First(np);
            }
        }
    }
    if (!same) {
        ++o.Next;
        if (o.Next >= o.Checkpoints.size()) FOld.reset();
        return false;
    }

    // Joined: the old ranges past the checkpoint follow the new ones.
    const int oldRanges = c.RangeCount, newRanges = RangeCount(), rangeShift = newRanges - oldRanges;
    const int oldSeps = c.SeparatorCount, newSeps = int(FSeparators.size());
    std::vector<std::pair<int, int>> open;   // old and new index of the open ranges past the base
    for (int s = 0; s < 3; ++s)
        for (size_t p = 0; p < c.Stacks[s].size(); ++p)
            if (c.Stacks[s][p] >= o.BaseRanges) open.emplace_back(c.Stacks[s][p], FStacks[s][p]);
    std::sort(open.begin(), open.end());
    auto mapRange = [&](int r) {
        if (r < o.BaseRanges) return r;
        if (r >= oldRanges) return r + rangeShift;
        auto at = std::lower_bound(open.begin(), open.end(), std::pair<int, int>(r, INT_MIN));
        return at != open.end() && at->first == r ? at->second : -1;
    };
    bool moved = rangeShift != 0;
    for (const auto& p : open) moved = moved || p.first != p.second;
    auto mapStack = [&](std::vector<int>& stack) {
        if (!moved) return;
        for (auto e = std::lower_bound(stack.begin(), stack.end(), o.BaseRanges); e != stack.end(); ++e) *e = mapRange(*e);
    };

    // Fold depths: a range closed before the checkpoint's token changed them up to the line after
    // its line (L + 1); the old ones from L + 2 on are those of the ranges closed past it, which
    // are the same ones. Up to L + 1 the ranges closed past it add theirs here.
    const int L = LineOf(FTokens.Start(i));
    auto addFold = [&](int range) {
        int from, to;
        if (!FoldLines(range, from, to)) return;
        FRanges.SetFolded(range, true);
        if (from <= L + 1) FFoldDiff[size_t(from)] += 1;
        if (to <= L + 1) FFoldDiff[size_t(to)] -= 1;
    };
    for (int s = 0; s < 3; ++s)
        for (size_t p = 0; p < c.Stacks[s].size(); ++p) {
            const int last = lastOf(c.Stacks[s][p]);
            if (last < 0) continue;
            const int ne = FStacks[s][p];
            FRanges.SetLast(ne, std::max(MapOldToken(last), FRanges.First(ne)));
            if (!FAnalyzer->BlockRules[FRanges.Rule(ne)]->NotFoldable) addFold(ne);
        }
    FRanges.JoinTail(std::move(o.Ranges), oldRanges, o.TokenDelta, mapRange);
    const int nextLine = L + 1 < LineCount() ? LineStart(L + 1) : INT_MAX;
    const int stopToken = nextLine == INT_MAX ? INT_MAX : TokenAtOrAfter(nextLine) + kLookBack;
    for (int k = newRanges; k < RangeCount() && FRanges.First(k) < stopToken; ++k) {
        if (!FRanges.Folded(k) || FRanges.Last(k) >= TokenCount()) continue;
        int from, to;
        FoldLines(k, from, to);
        if (from <= L + 1) FFoldDiff[size_t(from)] += 1;
        if (to <= L + 1) FFoldDiff[size_t(to)] -= 1;
    }
    for (size_t l = size_t(L + 2); l < FFoldDiff.size(); ++l) {
        const qsizetype was = qsizetype(l) - o.LineDelta;
        FFoldDiff[l] = was >= 0 && was < qsizetype(o.FoldDiff.size()) ? o.FoldDiff[size_t(was)] : 0;
    }
    for (size_t k = size_t(std::max(0, oldSeps - o.BaseSeparators)); k < o.Separators.size(); ++k)
        FSeparators.push_back(o.Separators[k] + o.TokenDelta);
    for (size_t k = o.Next; k < o.Checkpoints.size(); ++k) {
        TCheckpoint& cp = o.Checkpoints[k];
        cp.Token += o.TokenDelta;
        cp.RangeCount += rangeShift;
        cp.SeparatorCount += newSeps - oldSeps;
        for (auto& stack : cp.Stacks) mapStack(stack);
        FCheckpoints.push_back(std::move(cp));
    }
    for (int s = 0; s < 3; ++s) {
        FStacks[s] = std::move(o.Stacks[s]);
        mapStack(FStacks[s]);
    }
    FBlockTo = TokenCount();
    FBlockComplete = true;
    FFoldLevelsValid = false;
    FOld.reset();
    FinishRoom();
    return true;
}

bool TSyntResults::MatchCondition(const TSyntAnalyzer::TCompiledCondition& c, int token) const
{
    const uint8_t type = FTokens.Type(token);
    const uint16_t word = c.Tags.empty() ? 0 : FTokens.Word(token);
    const bool inTags = word && std::binary_search(c.Tags.begin(), c.Tags.end(), word);
    const bool inTypes = (c.Types >> type) & 1u;
    if (c.TypesOrTags) return inTypes || inTags;
    if (c.Types && !inTypes) return false;
    if (!c.Tags.empty() && inTags == c.NotTags) return false;
    if (!c.Prefixes.isEmpty()) {
        const QStringView text = TokenView(token);
        bool any = false;
        for (const QString& p : c.Prefixes) any = any || text.startsWith(p, Qt::CaseInsensitive);
        if (!any) return false;
    }
    return true;
}

bool TSyntResults::MatchRule(const TSyntBlockRule& r, int i, int& refIdx, std::vector<int>& at) const
{
    const auto& conds = FAnalyzer->Compiled(r.Index);
    const int n = int(conds.size());
    at.assign(size_t(n), -1);
    int j = i;
    for (int c = n - 1; c >= 0; --c) {
        const auto& cond = conds[size_t(c)];
        if (c < n - 1 && conds[size_t(c + 1)].SkipComments)
            while (j >= 0 && FTokens.Type(j) == ttComment) --j;
        bool ok;
        if (j >= 0) ok = MatchCondition(cond, j);
        else ok = !cond.TypesOrTags && cond.Types == 0 && cond.Prefixes.isEmpty() && (cond.Tags.empty() || cond.NotTags);
        if (ok) {
            at[size_t(c)] = j;
            if (j >= 0) --j;
        } else if (!cond.Optional || c == n - 1) {
            return false;
        }
    }
    refIdx = i;
    for (int c = 0; c < n; ++c)
        if (at[size_t(c)] >= 0) {
            refIdx = at[size_t(c)];
            break;
        }
    return true;
}

void TSyntResults::OpenRange(const TSyntBlockRule& r, int first)
{
    int parent = -1;
    const std::vector<int>& main = FStacks[0];
    for (auto it = main.rbegin(); it != main.rend(); ++it)
        if (!FAnalyzer->BlockRules[FRanges.Rule(*it)]->NotParent) {
            parent = *it;
            break;
        }
    FStacks[std::clamp(r.Stack, 0, 2)].push_back(RangeCount());
    FRanges.Push(r.Index, parent >= 0 ? std::min(FRanges.Level(parent) + 1, 32000) : 0, first, parent);
}

bool TSyntResults::CloseRange(const TSyntBlockRule& r, int last, int nameToken)
{
    if (r.ClosesIdx.empty()) return false;
    std::vector<int>& stack = FStacks[std::clamp(FAnalyzer->BlockRules[r.ClosesIdx.front()]->Stack, 0, 2)];
    // An end looks no further out than kReach: the text's depth never makes a token's work grow.
    for (int k = int(stack.size()) - 1, reach = 0; k >= 0 && reach < kReach; --k, ++reach) {
        const int open = stack[size_t(k)];
        const int openRule = FRanges.Rule(open);
        const TSyntBlockRule* rule = FAnalyzer->BlockRules[openRule];
        bool closes = std::find(r.ClosesIdx.begin(), r.ClosesIdx.end(), openRule) != r.ClosesIdx.end();
        if (closes && r.MatchName) {
            const int nameAt = FRanges.First(open) + 1;
            closes = nameAt < TokenCount() && TokenView(nameAt).compare(TokenView(nameToken), Qt::CaseInsensitive) == 0;
        }
        if (closes) {
            while (int(stack.size()) > k) {
                const int rg = stack.back();
                FRanges.SetLast(rg, std::max(last, FRanges.First(rg)));
                FoldAdd(rg);
                stack.pop_back();
            }
            return true;
        }
        if (r.InnermostOnly) return false;
        if (rule->Strong && !r.PassStrong) return false;
    }
    return false;
}

void TSyntResults::BlockStep(int i)
{
    if (i % kCheckpointEvery == 0 && (FCheckpoints.empty() || FCheckpoints.back().Token < i)) {
        TCheckpoint cp;
        cp.Token = i;
        cp.RangeCount = RangeCount();
        cp.SeparatorCount = int(FSeparators.size());
        for (int s = 0; s < 3; ++s) cp.Stacks[s] = FStacks[s];
        FCheckpoints.push_back(std::move(cp));
    }
    uint64_t mask = FAnalyzer->CandidateRules(FTokens.Type(i), FTokens.Word(i));
    static thread_local std::vector<int> at;
    while (mask) {
        const int ri = __builtin_ctzll(mask);
        mask &= mask - 1;
        const TSyntBlockRule& r = *FAnalyzer->BlockRules[ri];
        if (!r.Enabled) continue;
        int refIdx = i;
        if (!MatchRule(r, i, refIdx, at)) continue;
        switch (r.Kind) {
        case TSyntRuleKind::RangeStart: {
            if (r.ParentIdx >= 0 && (FStacks[0].empty() || FRanges.Rule(FStacks[0].back()) != r.ParentIdx)) continue;
            const std::vector<int>& own = FStacks[std::clamp(r.Stack, 0, 2)];
            if (!r.SameRuleNests && !own.empty() && FRanges.Rule(own.back()) == r.Index) continue;
            break;
        }
        case TSyntRuleKind::LineSeparator: {
            // Inside: the innermost range opened before this token.
            if (r.ParentIdx < 0) break;
            int inner = -1;
            for (auto it = FStacks[0].rbegin(); it != FStacks[0].rend(); ++it)
                if (FRanges.First(*it) < i) {
                    inner = *it;
                    break;
                }
            if (inner < 0 || FRanges.Rule(inner) != r.ParentIdx) continue;
            break;
        }
        default:
            break;
        }
        if (r.Check) {
            bool accept = true;
            r.Check(*this, refIdx, accept);
            if (!accept) continue;
        }
        bool fired = true;
        switch (r.Kind) {
        case TSyntRuleKind::RangeStart: {
            const int first = at[size_t(std::clamp(r.StartAt, 0, int(at.size()) - 1))];
            OpenRange(r, first >= 0 ? first : i);
            break;
        }
        case TSyntRuleKind::RangeEnd: {
            int last = r.EndAt >= 0 && r.EndAt < int(at.size()) ? at[size_t(r.EndAt)] : i;
            if (last < 0) last = i;
            if (r.EndBefore) last = std::max(0, last - 1);
            fired = CloseRange(r, last, i);
            break;
        }
        case TSyntRuleKind::LineSeparator:
            FSeparators.push_back(i);
            break;
        case TSyntRuleKind::Keyword:
            break;
        }
        if (fired && r.NoNext) break;
    }
}

void TSyntResults::Finish()
{
    // Ranges that end with the text.
    const int last = TokenCount() - 1;
    for (auto& stack : FStacks) {
        for (int k = int(stack.size()) - 1; k >= 0 && last >= 0; --k) {
            const int rg = stack[size_t(k)];
            if (!FAnalyzer->BlockRules[FRanges.Rule(rg)]->CloseAtEnd) continue;
            FRanges.SetLast(rg, std::max(last, FRanges.First(rg)));
            FoldAdd(rg);
            stack.erase(stack.begin() + k);
        }
    }
    FBlockComplete = true;
    FOld.reset();
    FinishRoom();
}

void TSyntResults::FinishRoom()
{
    // Room for typing at both ends, made now rather than in the keystroke that would need it.
    KeepRoom(FText, RoomFor(FText.size()) / 2);
    // Tokens: room for a sixteenth more (typing adds a few; a paste may grow them once).
    const int tokenSlack = std::max(4096, TokenCount() / 16);
    if (FTokens.Capacity() - TokenCount() < tokenSlack / 2) FTokens.Reserve(TokenCount() + tokenSlack);
}

bool TSyntResults::Continue(int budgetMs)
{
    CheckAnalyzer();
    if (!FAnalyzerGuard) return true;
    if (Complete()) return true;
    QElapsedTimer clock;
    clock.start();
    while (!Complete()) {
        if (!FLexComplete) LexMore(INT_MAX, kChunk);
        const int limit = FLexComplete ? TokenCount() : TokenCount() - kLookBack;
        for (int k = 0; k < kChunk && FBlockTo < limit; ++k) {
            if (FBlockTo >= OldSyncToken() && JoinOldBlocks()) break;
            BlockStep(FBlockTo++);
            ++FStepsSinceEdit;
        }
        if (FLexComplete && FBlockTo >= TokenCount() && !FBlockComplete) Finish();
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs) break;
    }
    FAnalysisMs += double(clock.nsecsElapsed()) / 1e6;
    if (Complete()) {
        emit Completed();
        return true;
    }
    return false;
}

// ---- Queries ----

QStringView TSyntResults::TokenView(int index) const
{
    if (index < 0 || index >= TokenCount()) return {};
    return QStringView(FText).mid(FTokens.Start(index), FTokens.Length(index));
}

QString TSyntResults::TokenText(int index) const
{
    return TokenView(index).toString();
}

bool TSyntResults::TokenIs(int index, const char* lowerWord) const
{
    if (index < 0 || index >= TokenCount()) return false;
    return TokenView(index).compare(QLatin1StringView(lowerWord), Qt::CaseInsensitive) == 0;
}

int TSyntResults::TokenAtOrAfter(int charPos) const
{
    return FTokens.FirstEndingAfter(charPos);
}

int TSyntResults::FirstTokenEndingAfter(int charPos) const
{
    return TokenAtOrAfter(charPos);
}

int TSyntResults::TokenAt(int charPos) const
{
    const int k = TokenAtOrAfter(charPos);
    if (k < TokenCount() && FTokens.Start(k) <= charPos) return k;
    return -1;
}

const TSyntBlockRule* TSyntResults::RangeRule(int index) const
{
    return FAnalyzer->BlockRules[FRanges.Rule(index)];
}

int TSyntResults::RangeStartPos(int index) const
{
    return FTokens.Start(FRanges.First(index));
}

int TSyntResults::RangeEndPos(int index) const
{
    return FRanges.Closed(index) ? FTokens.End(FRanges.Last(index)) : int(FText.size());
}

int TSyntResults::RangeAt(int charPos, const std::vector<const TSyntBlockRule*>& rules) const
{
    if (RangeCount() == 0) return -1;
    const int tok = TokenAtOrAfter(charPos);
    // The last range opened at or before the token, then up through its parents, as far out as
    // an end rule looks (kReach): the text's depth never makes the walk grow.
    for (int k = FirstRangeFrom(tok + 1) - 1, tries = 0; k >= 0 && tries < 64; --k, ++tries) {
        for (int r = k, reach = 0; r >= 0 && reach < kReach; r = FRanges.Parent(r), ++reach) {
            const bool inside = RangeStartPos(r) <= charPos && (!FRanges.Closed(r) || RangeEndPos(r) >= charPos);
            if (!inside) continue;
            if (rules.empty() || std::find(rules.begin(), rules.end(), RangeRule(r)) != rules.end()) return r;
        }
        if (FRanges.Parent(k) < 0 && FRanges.Closed(k) && RangeEndPos(k) < charPos) {
            // Ranges further back end earlier than this top-level one or hold it.
            continue;
        }
    }
    return -1;
}

int TSyntResults::FirstRangeFrom(int token) const
{
    int lo = 0, hi = RangeCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (FRanges.First(mid) < token) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

int TSyntResults::LineOf(int charPos) const
{
    auto it = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), charPos);
    return std::max(0, int(it - FLineStarts.begin()) - 1);
}

int TSyntResults::FoldLevel(int line) const
{
    if (line < 0 || line >= LineCount()) return 0;
    if (!FFoldLevelsValid) {
        FFoldSums.resize(FLineStarts.size() / kFoldEvery + 1);
        int level = 0;
        for (size_t k = 0; k < FLineStarts.size(); ++k) {
            level += FFoldDiff[k];
            if (k % kFoldEvery == 0) FFoldSums[k / kFoldEvery] = level;
        }
        FFoldLevelsValid = true;
    }
    int level = FFoldSums[size_t(line / kFoldEvery)];
    for (int k = line / kFoldEvery * kFoldEvery + 1; k <= line; ++k) level += FFoldDiff[size_t(k)];
    return std::max(0, level);
}

int TSyntResults::FoldRangeAtLine(int line) const
{
    if (line < 0 || line >= LineCount()) return -1;
    const int from = LineStart(line);
    const int to = line + 1 < LineCount() ? LineStart(line + 1) : int(FText.size()) + 1;
    for (int k = FirstRangeFrom(TokenAtOrAfter(from)); k < RangeCount() && RangeStartPos(k) < to; ++k) {
        if (!FRanges.Closed(k) || RangeRule(k)->NotFoldable) continue;
        if (LineOf(RangeStartPos(k)) != line) continue;
        if (LineOf(std::max(RangeStartPos(k), RangeEndPos(k) - 1)) > line) return k;
    }
    return -1;
}

qint64 TSyntResults::MemoryUsed() const
{
    qint64 bytes = FTokens.Bytes() + FRanges.Bytes() +
                   qint64(FLineStarts.capacity() * sizeof(int) + FFoldDiff.capacity() * sizeof(int) +
                          FFoldSums.capacity() * sizeof(int) + FSeparators.capacity() * sizeof(int));
    for (const TCheckpoint& c : FCheckpoints)
        bytes += qint64(sizeof(TCheckpoint) + (c.Stacks[0].capacity() + c.Stacks[1].capacity() + c.Stacks[2].capacity()) * sizeof(int));
    return bytes;
}

QString TSyntResults::FormatRange(int index, const QString& fmt) const
{
    const TSyntRange rg = FRanges.Get(index);
    const int last = rg.Closed() ? rg.Last : TokenCount() - 1;
    auto tokenAt = [&](int n) { return n >= 0 ? rg.First + n : last + 1 + n; };
    auto readNumber = [&](int& k) {
        int sign = 1, v = 0;
        if (k < fmt.size() && fmt[k] == u'-') {
            sign = -1;
            ++k;
        }
        while (k < fmt.size() && IsDigit(fmt[k])) v = v * 10 + (fmt[k++].unicode() - '0');
        return sign * v;
    };
    QString out;
    for (int k = 0; k < fmt.size();) {
        if (fmt.mid(k, 3) == QLatin1String("%sz")) {
            k += 3;
            const int t = tokenAt(readNumber(k));
            if (t >= rg.First && t <= last && t < TokenCount()) {
                const int from = FTokens.Start(t);
                const int line = LineOf(from);
                int to = line + 1 < LineCount() ? LineStart(line + 1) : int(FText.size());
                out += QStringView(FText).mid(from, to - from).trimmed();
            }
        } else if (fmt.mid(k, 2) == QLatin1String("%s")) {
            k += 2;
            const int t = tokenAt(readNumber(k));
            if (t >= rg.First && t <= last && t < TokenCount()) out += TokenView(t);
        } else if (fmt.mid(k, 3) == QLatin1String("~s[")) {
            const int close = int(fmt.indexOf(u']', k + 3));
            const QString word = fmt.mid(k + 3, close < 0 ? -1 : close - k - 3);
            k = close < 0 ? int(fmt.size()) : close + 1;
            // From after the range's first token up to the word (or the line's end).
            const int from = FTokens.End(rg.First);
            const int line = LineOf(from);
            int to = line + 1 < LineCount() ? LineStart(line + 1) : int(FText.size());
            for (int t = rg.First + 1; t <= last && t < TokenCount() && FTokens.Start(t) < to; ++t)
                if (TokenView(t).compare(word, Qt::CaseInsensitive) == 0) {
                    to = FTokens.Start(t);
                    break;
                }
            out += QStringView(FText).mid(from, to - from).trimmed().toString().prepend(u' ');
        } else {
            out += fmt[k++];
        }
    }
    return out.simplified();
}

QString TSyntResults::RangeName(int index) const
{
    const TSyntBlockRule* r = RangeRule(index);
    return FormatRange(index, r->NameFmt.isEmpty() ? QStringLiteral("%s0") : r->NameFmt);
}

QString TSyntResults::RangeFoldedText(int index) const
{
    const TSyntBlockRule* r = RangeRule(index);
    return FormatRange(index, r->FoldFmt.isEmpty() ? QStringLiteral("%sz0 ...") : r->FoldFmt);
}

} // namespace editor
