#include "platform/editor/SyntResults.h"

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

// Replaces within the string's own buffer: the room kept at its end takes the
// growth (QString::replace near the start would allocate a new buffer).
// Makes room for Inserted characters in place of Removed ones at Pos; answers where they go.
QChar* MakeRoom(QString& s, int pos, int removed, qsizetype inserted)
{
    const qsizetype old = s.size();
    const qsizetype tail = old - pos - removed;
    const qsizetype delta = inserted - removed;
    if (delta > 0) s.resize(old + delta);
    QChar* d = s.data();
    if (delta != 0) std::memmove(d + pos + inserted, d + pos + removed, size_t(tail) * sizeof(QChar));
    if (delta < 0) s.resize(old + delta);
    return s.data() + pos;
}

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
    FTokens.clear();
    // Scripts hold about one token in four characters: the tokens of a long text
    // are not copied over and over while they grow.
    FTokens.reserve(size_t(FText.size() / 4));
    FLexedTo = 0;
    FLexComplete = FText.isEmpty();
    FRanges.clear();
    for (auto& s : FStacks) s.clear();
    FSeparators.clear();
    FCheckpoints.clear();
    FBlockTo = 0;
    FBlockComplete = false;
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
void TypeToken(const TSyntResults& results, std::vector<TSyntToken>& tokens, int i, const TSyntAnalyzer& a)
{
    TSyntToken& t = tokens[size_t(i)];
    if (RawType(t.Type) != ttIdentifier || !t.Word) return;
    const TSyntWordInfo& w = a.WordInfo(t.Word);
    if (!w.KeywordType) {
        t.Type = ttIdentifier;
        return;
    }
    const TSyntBlockRule* rule = a.BlockRules[w.KeywordRule];
    bool accept = rule->Enabled;
    if (accept && rule->Check) rule->Check(results, i, accept);
    // A data type that is also a reserved word stays a data type; only the
    // reserved-word list has a check.
    t.Type = accept ? w.KeywordType : uint8_t(ttIdentifier);
    if (accept && w.Format >= 0) t.Format = int8_t(w.Format);
    else if (!accept) t.Format = int8_t(a.IdentifierFormat());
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
        FTokens.push_back(t);
        TypeToken(*this, FTokens, int(FTokens.size()) - 1, *FAnalyzer);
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
        if (made < inserted.size()) FText.remove(at + made, inserted.size() - made);
        return int(made);
    });
}

void TSyntResults::Edit(int charPos, int removed, const std::function<int(int at, int gone)>& place)
{
    CheckAnalyzer();
    const int oldSize = int(FText.size());
    charPos = std::clamp(charPos, 0, oldSize);
    removed = std::clamp(removed, 0, oldSize - charPos);
    // Nothing before the text's own update reads it.
    const int insertedSize = place(charPos, removed);
    const int delta = insertedSize - removed;
    ++FGeneration;
    FFoldLevelsValid = false;

    if (!FAnalyzerGuard || oldSize + delta <= FAnalyzer->FullRefreshSize || oldSize <= FAnalyzer->FullRefreshSize) {
        const double spent = FAnalysisMs;
        RebuildLines();
        Reset();
        if (FAnalyzerGuard && FText.size() <= FAnalyzer->FullRefreshSize) AnalyzeToCompletion();
        FAnalysisMs += spent;
        ScheduleWork();
        return;
    }

    // The first token the edit can change: the one it touches, and one before
    // it (a number or name may join across the edit).
    int t0 = std::max(0, FirstTokenEndingAfter(charPos - 1) - 1);
    const bool touchesTokens = charPos <= FLexedTo;
    RestartBlocks(std::max(0, std::min(touchesTokens ? t0 : TokenCount(), FBlockTo) - kLookBack));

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
        MoveMarks(charPos, delta, -1);
        ScheduleWork();
        return;
    }

    // Re-lex from t0 until a new token meets an old one again.
    const int oldLexedTo = FLexedTo;
    const int editEnd = charPos + insertedSize;   // new coordinates
    const int oldAfter = charPos + removed;                // old coordinates
    int j = t0;
    while (j < TokenCount() && FTokens[size_t(j)].Start < oldAfter) ++j;
    int pos = t0 < TokenCount() ? std::min(FTokens[size_t(t0)].Start, charPos) : std::min(FLexedTo, charPos);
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
            while (j < TokenCount() && FTokens[size_t(j)].Start + delta < t.Start) ++j;
            if (j < TokenCount()) {
                TSyntToken old = FTokens[size_t(j)];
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
    // The common part is overwritten in place, so the tail moves once at most
    // (not at all when an edit keeps the number of tokens).
    const int oldCount = oldEnd - t0;
    const int common = std::min(oldCount, newCount);
    std::copy(fresh.begin(), fresh.begin() + common, FTokens.begin() + t0);
    if (newCount > oldCount) FTokens.insert(FTokens.begin() + t0 + common, fresh.begin() + common, fresh.end());
    else FTokens.erase(FTokens.begin() + t0 + common, FTokens.begin() + oldEnd);
    if (resync >= 0) {
        for (size_t k = size_t(t0 + newCount); k < FTokens.size(); ++k) FTokens[k].Start += delta;
        FLexedTo = oldLexedTo + delta;
    } else {
        FLexedTo = pos;
        FLexComplete = pos >= FText.size() && !stopped;
    }
    MoveMarks(charPos, delta, resync >= 0 && t0 + newCount < TokenCount() ? FTokens[size_t(t0 + newCount)].Start : -1);
    const int typedTo = std::min(TokenCount(), t0 + newCount + 1);
    for (int k = t0; k < typedTo; ++k) TypeToken(*this, FTokens, k, *FAnalyzer);
    ScheduleWork();
}

// ---- Block analysis ----

void TSyntResults::FoldAdd(TSyntRange& range)
{
    if (!range.Closed()) return;
    const TSyntBlockRule* rule = FAnalyzer->BlockRules[range.Rule];
    if (rule->NotFoldable) return;
    const TSyntToken& a = FTokens[size_t(range.First)];
    const TSyntToken& b = FTokens[size_t(range.Last)];
    const int l1 = LineOf(a.Start);
    const int l2 = LineOf(std::max(b.Start, b.End() - 1));
    if (l2 <= l1) return;
    FFoldDiff[size_t(l1 + 1)] += 1;
    FFoldDiff[size_t(l2 + 1)] -= 1;
    range.FoldFrom = l1 + 1;
    range.FoldTo = l2 + 1;
    FFoldLevelsValid = false;
}

// Takes back what FoldAdd gave: by the lines it kept, so no line is looked up.
void TSyntResults::FoldRemove(TSyntRange& range)
{
    if (range.FoldFrom < 0) return;
    FFoldDiff[size_t(range.FoldFrom)] -= 1;
    FFoldDiff[size_t(range.FoldTo)] += 1;
    range.FoldFrom = range.FoldTo = -1;
    FFoldLevelsValid = false;
}

void TSyntResults::RestartBlocks(int token)
{
    // The last checkpoint at or before the token.
    auto it = std::upper_bound(FCheckpoints.begin(), FCheckpoints.end(), token,
                               [](int t, const TCheckpoint& c) { return t < c.Token; });
    FBlockComplete = false;
    FFoldLevelsValid = false;
    if (it == FCheckpoints.begin()) {
        std::fill(FFoldDiff.begin(), FFoldDiff.end(), 0);
        FRanges.clear();
        for (auto& s : FStacks) s.clear();
        FSeparators.clear();
        FCheckpoints.clear();
        FBlockTo = 0;
        return;
    }
    const TCheckpoint& cp = *(it - 1);
    for (size_t k = size_t(cp.RangeCount); k < FRanges.size(); ++k) FoldRemove(FRanges[k]);
    FRanges.resize(size_t(cp.RangeCount));
    for (int s = 0; s < 3; ++s) {
        FStacks[s] = cp.Stacks[s];
        for (int r : FStacks[s]) {
            FoldRemove(FRanges[size_t(r)]);
            FRanges[size_t(r)].Last = -1;
        }
    }
    FSeparators.resize(size_t(cp.SeparatorCount));
    FBlockTo = cp.Token;
    FCheckpoints.erase(it, FCheckpoints.end());
}

bool TSyntResults::MatchCondition(const TSyntAnalyzer::TCompiledCondition& c, int token) const
{
    const TSyntToken& t = FTokens[size_t(token)];
    const bool inTags = !c.Tags.empty() && t.Word && std::binary_search(c.Tags.begin(), c.Tags.end(), t.Word);
    const bool inTypes = (c.Types >> t.Type) & 1u;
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
            while (j >= 0 && FTokens[size_t(j)].Type == ttComment) --j;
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
        if (!FAnalyzer->BlockRules[FRanges[size_t(*it)].Rule]->NotParent) {
            parent = *it;
            break;
        }
    TSyntRange range;
    range.Rule = int16_t(r.Index);
    range.First = first;
    range.Parent = parent;
    range.Level = int16_t(parent >= 0 ? std::min(FRanges[size_t(parent)].Level + 1, 32000) : 0);
    FStacks[std::clamp(r.Stack, 0, 2)].push_back(int(FRanges.size()));
    FRanges.push_back(range);
}

bool TSyntResults::CloseRange(const TSyntBlockRule& r, int last, int nameToken)
{
    if (r.ClosesIdx.empty()) return false;
    std::vector<int>& stack = FStacks[std::clamp(FAnalyzer->BlockRules[r.ClosesIdx.front()]->Stack, 0, 2)];
    // An end looks no further out than this: the text's depth never makes a
    // token's work grow.
    constexpr int kMaxReach = 256;
    for (int k = int(stack.size()) - 1, reach = 0; k >= 0 && reach < kMaxReach; --k, ++reach) {
        const TSyntRange& open = FRanges[size_t(stack[size_t(k)])];
        const TSyntBlockRule* rule = FAnalyzer->BlockRules[open.Rule];
        bool closes = std::find(r.ClosesIdx.begin(), r.ClosesIdx.end(), int(open.Rule)) != r.ClosesIdx.end();
        if (closes && r.MatchName) {
            const int nameAt = open.First + 1;
            closes = nameAt < TokenCount() && TokenView(nameAt).compare(TokenView(nameToken), Qt::CaseInsensitive) == 0;
        }
        if (closes) {
            while (int(stack.size()) > k) {
                TSyntRange& rg = FRanges[size_t(stack.back())];
                rg.Last = std::max(last, rg.First);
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
        cp.RangeCount = int(FRanges.size());
        cp.SeparatorCount = int(FSeparators.size());
        for (int s = 0; s < 3; ++s) cp.Stacks[s] = FStacks[s];
        FCheckpoints.push_back(std::move(cp));
    }
    const TSyntToken& t = FTokens[size_t(i)];
    uint64_t mask = FAnalyzer->CandidateRules(t.Type, t.Word);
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
            if (r.ParentIdx >= 0 && (FStacks[0].empty() || FRanges[size_t(FStacks[0].back())].Rule != r.ParentIdx)) continue;
            const std::vector<int>& own = FStacks[std::clamp(r.Stack, 0, 2)];
            if (!r.SameRuleNests && !own.empty() && FRanges[size_t(own.back())].Rule == r.Index) continue;
            break;
        }
        case TSyntRuleKind::LineSeparator: {
            // Inside: the innermost range opened before this token.
            if (r.ParentIdx < 0) break;
            int inner = -1;
            for (auto it = FStacks[0].rbegin(); it != FStacks[0].rend(); ++it)
                if (FRanges[size_t(*it)].First < i) {
                    inner = *it;
                    break;
                }
            if (inner < 0 || FRanges[size_t(inner)].Rule != r.ParentIdx) continue;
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
            TSyntRange& rg = FRanges[size_t(stack[size_t(k)])];
            if (!FAnalyzer->BlockRules[rg.Rule]->CloseAtEnd) continue;
            rg.Last = std::max(last, rg.First);
            FoldAdd(rg);
            stack.erase(stack.begin() + k);
        }
    }
    FBlockComplete = true;
    // Room for typing, made now rather than in the keystroke that would need it.
    constexpr qsizetype kSlack = 1 << 16;
    if (FText.capacity() - FText.size() < kSlack) FText.reserve(FText.size() + kSlack * 4);
    if (FTokens.capacity() - FTokens.size() < size_t(kSlack)) FTokens.reserve(FTokens.size() + size_t(kSlack) * 4);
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
        for (int k = 0; k < kChunk && FBlockTo < limit; ++k) BlockStep(FBlockTo++);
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
    const TSyntToken& t = FTokens[size_t(index)];
    return QStringView(FText).mid(t.Start, t.Length);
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
    auto it = std::lower_bound(FTokens.begin(), FTokens.end(), charPos, [](const TSyntToken& t, int p) { return t.End() <= p; });
    return int(it - FTokens.begin());
}

int TSyntResults::FirstTokenEndingAfter(int charPos) const
{
    return TokenAtOrAfter(charPos);
}

int TSyntResults::TokenAt(int charPos) const
{
    const int k = TokenAtOrAfter(charPos);
    if (k < TokenCount() && FTokens[size_t(k)].Start <= charPos) return k;
    return -1;
}

const TSyntBlockRule* TSyntResults::RangeRule(int index) const
{
    return FAnalyzer->BlockRules[FRanges[size_t(index)].Rule];
}

int TSyntResults::RangeStartPos(int index) const
{
    return FTokens[size_t(FRanges[size_t(index)].First)].Start;
}

int TSyntResults::RangeEndPos(int index) const
{
    const TSyntRange& r = FRanges[size_t(index)];
    return r.Closed() ? FTokens[size_t(r.Last)].End() : int(FText.size());
}

int TSyntResults::RangeAt(int charPos, const std::vector<const TSyntBlockRule*>& rules) const
{
    if (FRanges.empty()) return -1;
    const int tok = TokenAtOrAfter(charPos);
    // The last range opened at or before the token, then up through its parents.
    auto it = std::upper_bound(FRanges.begin(), FRanges.end(), tok, [](int t, const TSyntRange& r) { return t < r.First; });
    for (int k = int(it - FRanges.begin()) - 1, tries = 0; k >= 0 && tries < 64; --k, ++tries) {
        for (int r = k; r >= 0; r = FRanges[size_t(r)].Parent) {
            const TSyntRange& rg = FRanges[size_t(r)];
            const bool inside = RangeStartPos(r) <= charPos && (!rg.Closed() || RangeEndPos(r) >= charPos);
            if (!inside) continue;
            if (rules.empty() || std::find(rules.begin(), rules.end(), RangeRule(r)) != rules.end()) return r;
        }
        if (FRanges[size_t(k)].Parent < 0 && FRanges[size_t(k)].Closed() && RangeEndPos(k) < charPos) {
            // Ranges further back end earlier than this top-level one or hold it.
            continue;
        }
    }
    return -1;
}

int TSyntResults::FirstRangeFrom(int token) const
{
    auto it = std::lower_bound(FRanges.begin(), FRanges.end(), token, [](const TSyntRange& r, int t) { return r.First < t; });
    return int(it - FRanges.begin());
}

int TSyntResults::LineOf(int charPos) const
{
    auto it = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), charPos);
    return std::max(0, int(it - FLineStarts.begin()) - 1);
}

int TSyntResults::FoldLevel(int line) const
{
    if (!FFoldLevelsValid) {
        FFoldLevels.resize(FLineStarts.size());
        int level = 0;
        for (size_t k = 0; k < FLineStarts.size(); ++k) {
            level += FFoldDiff[k];
            FFoldLevels[k] = std::max(0, level);
        }
        FFoldLevelsValid = true;
    }
    return line >= 0 && line < int(FFoldLevels.size()) ? FFoldLevels[size_t(line)] : 0;
}

int TSyntResults::FoldRangeAtLine(int line) const
{
    if (line < 0 || line >= LineCount()) return -1;
    const int from = LineStart(line);
    const int to = line + 1 < LineCount() ? LineStart(line + 1) : int(FText.size()) + 1;
    const int tok = TokenAtOrAfter(from);
    auto it = std::lower_bound(FRanges.begin(), FRanges.end(), tok, [](const TSyntRange& r, int t) { return r.First < t; });
    for (; it != FRanges.end() && FTokens[size_t(it->First)].Start < to; ++it) {
        const int k = int(it - FRanges.begin());
        if (!it->Closed() || RangeRule(k)->NotFoldable) continue;
        if (LineOf(RangeStartPos(k)) != line) continue;
        if (LineOf(std::max(RangeStartPos(k), RangeEndPos(k) - 1)) > line) return k;
    }
    return -1;
}

qint64 TSyntResults::MemoryUsed() const
{
    qint64 bytes = qint64(FTokens.capacity() * sizeof(TSyntToken) + FRanges.capacity() * sizeof(TSyntRange) +
                          FLineStarts.capacity() * sizeof(int) + FFoldDiff.capacity() * sizeof(int) +
                          FFoldLevels.capacity() * sizeof(int) + FSeparators.capacity() * sizeof(int));
    for (const TCheckpoint& c : FCheckpoints)
        bytes += qint64(sizeof(TCheckpoint) + (c.Stacks[0].capacity() + c.Stacks[1].capacity() + c.Stacks[2].capacity()) * sizeof(int));
    return bytes;
}

QString TSyntResults::FormatRange(int index, const QString& fmt) const
{
    const TSyntRange& rg = FRanges[size_t(index)];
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
                const int from = FTokens[size_t(t)].Start;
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
            const int from = FTokens[size_t(rg.First)].End();
            const int line = LineOf(from);
            int to = line + 1 < LineCount() ? LineStart(line + 1) : int(FText.size());
            for (int t = rg.First + 1; t <= last && t < TokenCount() && FTokens[size_t(t)].Start < to; ++t)
                if (TokenView(t).compare(word, Qt::CaseInsensitive) == 0) {
                    to = FTokens[size_t(t)].Start;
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
