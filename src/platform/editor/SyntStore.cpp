#include "platform/editor/SyntStore.h"

#include <algorithm>
#include <climits>

namespace editor {

namespace {

template <typename T>
auto ByIndex(std::vector<T>& v, int i)
{
    return std::lower_bound(v.begin(), v.end(), i, [](const T& w, int k) { return w.Index < k; });
}

template <typename T>
auto ByIndex(const std::vector<T>& v, int i)
{
    return std::lower_bound(v.begin(), v.end(), i, [](const T& w, int k) { return w.Index < k; });
}

} // namespace

// ---- Tokens ----

const TSyntTokenStore::TWide& TSyntTokenStore::WideAt(int i) const
{
    return *ByIndex(FWide, i);
}

TSyntTokenStore::TWide* TSyntTokenStore::FindWide(int i)
{
    return &*ByIndex(FWide, i);
}

int TSyntTokenStore::GapAt(int i) const
{
    const uint32_t r = FRec[size_t(i)];
    return IsWide(r) ? WideAt(i).Gap : GapOf(r);
}

TSyntToken TSyntTokenStore::Get(int i) const
{
    TSyntToken t;
    t.Start = Start(i);
    const uint32_t r = FRec[size_t(i)];
    if (IsWide(r)) {
        const TWide& w = WideAt(i);
        t.Length = w.Length;
        t.Type = w.Type;
        t.Format = w.Format;
        t.Word = w.Word;
    } else {
        const TKind& k = FKinds[r >> 18];
        t.Length = LengthOf(r);
        t.Type = k.Type;
        t.Format = k.Format;
        t.Word = k.Word;
    }
    return t;
}

uint32_t TSyntTokenStore::Intern(uint8_t type, int8_t format, uint16_t word)
{
    if (FKindSlots.empty()) FKindSlots.assign(256, 0);
    auto slotOf = [](uint32_t key, size_t mask) { return size_t((key * 0x9E3779B1u) >> 16) & mask; };
    const uint32_t key = uint32_t(word) << 16 | uint32_t(type) << 8 | uint8_t(format);
    size_t mask = FKindSlots.size() - 1;
    size_t h = slotOf(key, mask);
    for (; FKindSlots[h]; h = (h + 1) & mask) {
        const uint32_t k = FKindSlots[h] - 1;
        const TKind& kind = FKinds[k];
        if (kind.Type == type && kind.Format == format && kind.Word == word) return k;
    }
    if (FKinds.size() > kKindMax) return UINT32_MAX;
    FKinds.push_back({type, format, word});
    FKindSlots[h] = uint32_t(FKinds.size());
    if (FKinds.size() * 2 > FKindSlots.size()) {
        FKindSlots.assign(FKindSlots.size() * 2, 0);
        mask = FKindSlots.size() - 1;
        for (size_t k = 0; k < FKinds.size(); ++k) {
            const TKind& kind = FKinds[k];
            size_t s = slotOf(uint32_t(kind.Word) << 16 | uint32_t(kind.Type) << 8 | uint8_t(kind.Format), mask);
            while (FKindSlots[s]) s = (s + 1) & mask;
            FKindSlots[s] = uint32_t(k + 1);
        }
    }
    return uint32_t(FKinds.size() - 1);
}

uint32_t TSyntTokenStore::Encode(int i, int gap, const TSyntToken& t, std::vector<TWide>& wide)
{
    const uint32_t kind = Intern(t.Type, t.Format, t.Word);
    if (gap >= 0 && uint32_t(gap) <= kGapMax && t.Length >= 1 && uint32_t(t.Length) <= kLengthMax && kind <= kKindMax)
        return uint32_t(gap) | uint32_t(t.Length) << 8 | kind << 18;
    wide.push_back({i, gap, t.Length, t.Type, t.Format, t.Word});
    return 0;
}

void TSyntTokenStore::Push(const TSyntToken& t)
{
    const int i = Size();
    // The first token's gap is never read: its start is its block's.
    FRec.push_back(Encode(i, i == 0 ? 0 : t.Start - FEnd, t, FWide));
    if ((i & (kBlock - 1)) == 0) FBase.push_back(t.Start);
    FEnd = t.End();
}

void TSyntTokenStore::SetKind(int i, uint8_t type, int8_t format)
{
    uint32_t& r = FRec[size_t(i)];
    if (IsWide(r)) {
        TWide* w = FindWide(i);
        w->Type = type;
        w->Format = format;
        return;
    }
    const uint16_t word = FKinds[r >> 18].Word;
    const uint32_t kind = Intern(type, format, word);
    if (kind <= kKindMax) {
        r = (r & 0x3FFFFu) | kind << 18;
        return;
    }
    FWide.insert(ByIndex(FWide, i), TWide{i, GapOf(r), LengthOf(r), type, format, word});
    r = 0;
}

void TSyntTokenStore::SetGap(int i, int gap)
{
    uint32_t& r = FRec[size_t(i)];
    if (IsWide(r)) {
        FindWide(i)->Gap = gap;
        return;
    }
    if (gap >= 0 && uint32_t(gap) <= kGapMax) {
        r = (r & ~kGapMax) | uint32_t(gap);
        return;
    }
    const TKind& k = FKinds[r >> 18];
    FWide.insert(ByIndex(FWide, i), TWide{i, gap, LengthOf(r), k.Type, k.Format, k.Word});
    r = 0;
}

void TSyntTokenStore::Replace(int from, int to, const std::vector<TSyntToken>& fresh, int delta)
{
    const int n = Size();
    const int newCount = int(fresh.size());
    const int countDelta = newCount - (to - from);
    const bool tail = to < n;
    const int tailStart = tail ? Start(to) + delta : 0;
    const int prevEnd = from > 0 ? End(from - 1) : 0;

    auto lo = FWide.erase(ByIndex(FWide, from), ByIndex(FWide, to));
    for (auto it = lo; it != FWide.end(); ++it) it->Index += countDelta;
    const size_t wideAt = size_t(lo - FWide.begin());

    if (countDelta > 0) FRec.insert(FRec.begin() + to, size_t(countDelta), 0u);
    else if (countDelta < 0) FRec.erase(FRec.begin() + from + newCount, FRec.begin() + to);
    std::vector<TWide> wide;
    int end = prevEnd;
    for (int k = 0; k < newCount; ++k) {
        const TSyntToken& t = fresh[size_t(k)];
        FRec[size_t(from + k)] = Encode(from + k, from + k == 0 ? 0 : t.Start - end, t, wide);
        end = t.End();
    }
    FWide.insert(FWide.begin() + qsizetype(wideAt), wide.begin(), wide.end());
    const int tailFrom = from + newCount;
    if (tail) SetGap(tailFrom, tailFrom == 0 ? 0 : tailStart - end);
    FEnd = tail ? FEnd + delta : end;
    FixBases(from, tailFrom, countDelta, delta, fresh, tailStart);
}

int TSyntTokenStore::Step(int i) const
{
    const uint32_t a = FRec[size_t(i - 1)], b = FRec[size_t(i)];
    return IsWide(a) || IsWide(b) ? Length(i - 1) + GapAt(i) : LengthOf(a) + GapOf(b);
}

// Block starts from the first block at or after `from`: fresh ones from the fresh tokens; a
// tail block's from its old start by the few tokens that crossed its border when the count
// changed by less than a block, else from the block before it.
void TSyntTokenStore::FixBases(int from, int tailFrom, int countDelta, int charDelta, const std::vector<TSyntToken>& fresh,
                               int tailStart)
{
    const int n = Size();
    const int oldBlocks = int(FBase.size());
    const int newBlocks = (n + kBlock - 1) >> kBlockBits;
    if (newBlocks > oldBlocks) FBase.resize(size_t(newBlocks));
    const bool small = countDelta > -kBlock && countDelta < kBlock;
    for (int b = (from + kBlock - 1) >> kBlockBits; b < newBlocks; ++b) {
        const int first = b << kBlockBits;
        int& base = FBase[size_t(b)];
        if (first < tailFrom) {
            base = fresh[size_t(first - from)].Start;
        } else if (first == tailFrom) {
            base = tailStart;
        } else if (small && b < oldBlocks && countDelta >= 0) {
            if (countDelta == 0 && charDelta == 0) break;   // nothing after moved
            for (int i = first + 1; i <= first + countDelta; ++i) base -= Step(i);
            base += charDelta;
        } else if (small && b < oldBlocks && first >= tailFrom - countDelta) {
            for (int i = first + 1 + countDelta; i <= first; ++i) base += Step(i);
            base += charDelta;
        } else {
            // A count changed by a block or more (a comment opened at the top swallows the
            // tokens after it) sums every tail block again: plain words in one tight pass over
            // their bit fields, a block with a wide token among them step by step.
            base = FBase[size_t(b - 1)];
            const uint32_t* r = FRec.data() + (first - kBlock);
            int lengths = 0;
            int gaps = 0;
            bool wide = false;
            for (int k = 0; k < kBlock; ++k) {
                lengths += LengthOf(r[k]);
                gaps += GapOf(r[k + 1]);
                wide |= IsWide(r[k]) | IsWide(r[k + 1]);
            }
            if (!wide) base += lengths + gaps;
            else
                for (int i = first - kBlock + 1; i <= first; ++i) base += Step(i);
        }
    }
    FBase.resize(size_t(newBlocks));
}

void TSyntTokenStore::Clear()
{
    FRec.clear();
    FBase.clear();
    FWide.clear();
    FEnd = 0;
}

void TSyntTokenStore::Reserve(int tokens)
{
    FRec.reserve(size_t(tokens));
    FBase.reserve(size_t(tokens / kBlock + 1));
}

void TSyntTokenStore::Swap(TSyntTokenStore& other) noexcept
{
    FRec.swap(other.FRec);
    FBase.swap(other.FBase);
    FWide.swap(other.FWide);
    std::swap(FEnd, other.FEnd);
    FKinds.swap(other.FKinds);
    FKindSlots.swap(other.FKindSlots);
}

int TSyntTokenStore::FirstEndingAfter(int charPos) const
{
    const int n = Size();
    // The last block whose first token starts at or before charPos.
    const auto it = std::upper_bound(FBase.begin(), FBase.end(), charPos);
    if (it == FBase.begin()) return 0;
    int i = int(it - FBase.begin() - 1) << kBlockBits;
    const int stop = std::min(n, i + kBlock);
    for (int s = *(it - 1);;) {
        const int e = s + Length(i);
        if (e > charPos || ++i >= stop) return i;
        s = e + GapAt(i);
    }
}

qint64 TSyntTokenStore::Bytes() const
{
    return qint64(FRec.capacity() * sizeof(uint32_t) + FBase.capacity() * sizeof(int) + FWide.capacity() * sizeof(TWide) +
                  FKinds.capacity() * sizeof(TKind) + FKindSlots.capacity() * sizeof(uint32_t));
}

// ---- Ranges ----

namespace {

int WideValue(const std::vector<std::pair<int, int>>& v, int i)
{
    return std::lower_bound(v.begin(), v.end(), std::pair<int, int>(i, INT_MIN))->second;
}

} // namespace

int TSyntRangeStore::Parent(int i) const
{
    const uint16_t back = Rec(i).ParentBack;
    if (back == 0) return -1;
    return back == kParentWide ? WideValue(FWideParents, i) : i - back;
}

int TSyntRangeStore::Level(int i) const
{
    const uint8_t level = Rec(i).Level;
    return level == kLevelWide ? WideValue(FWideLevels, i) : level;
}

TSyntRange TSyntRangeStore::Get(int i) const
{
    TSyntRange r;
    r.Rule = int16_t(Rule(i));
    r.Level = int16_t(Level(i));
    r.First = First(i);
    r.Last = Last(i);
    r.Parent = Parent(i);
    return r;
}

void TSyntRangeStore::Push(int rule, int level, int first, int parent)
{
    const int i = Size();
    TRec r{first, -1, 0, 0, uint8_t(rule & kRuleMask)};
    if (parent >= 0) {
        if (i - parent < kParentWide) {
            r.ParentBack = uint16_t(i - parent);
        } else {
            r.ParentBack = kParentWide;
            FWideParents.emplace_back(i, parent);
        }
    }
    if (level < kLevelWide) {
        r.Level = uint8_t(level);
    } else {
        r.Level = kLevelWide;
        FWideLevels.emplace_back(i, level);
    }
    // Grown by a quarter: the ranges of a long text are a fifth of its memory.
    if (FRec.size() == FRec.capacity()) FRec.reserve(FRec.size() + FRec.size() / 4 + 256);
    FRec.push_back(r);
}

void TSyntRangeStore::SetFolded(int i, bool value)
{
    uint8_t& rule = FRec[size_t(i - FOffset)].Rule;
    rule = value ? uint8_t(rule | kFolded) : uint8_t(rule & kRuleMask);
}

void TSyntRangeStore::Truncate(int n)
{
    FRec.resize(size_t(n - FOffset));
    for (auto* v : {&FWideParents, &FWideLevels})
        v->erase(std::lower_bound(v->begin(), v->end(), std::pair<int, int>(n, INT_MIN)), v->end());
}

void TSyntRangeStore::CutTail(int n, TSyntRangeStore& Tail)
{
    Tail = TSyntRangeStore();
    n = std::clamp(n, 0, Size());
    auto from = [n](std::vector<std::pair<int, int>>& v) { return std::lower_bound(v.begin(), v.end(), std::pair<int, int>(n, INT_MIN)); };
    if (Size() - n <= n) {
        Tail.FOffset = n;
        Tail.FRec.assign(FRec.begin() + n, FRec.end());
        Tail.FWideParents.assign(from(FWideParents), FWideParents.end());
        Tail.FWideLevels.assign(from(FWideLevels), FWideLevels.end());
        Truncate(n);
        return;
    }
    // The tail is the larger part: the whole store goes, the head is copied back.
    std::swap(FRec, Tail.FRec);
    std::swap(FWideParents, Tail.FWideParents);
    std::swap(FWideLevels, Tail.FWideLevels);
    FRec.assign(Tail.FRec.begin(), Tail.FRec.begin() + n);
    FWideParents.assign(Tail.FWideParents.begin(), from(Tail.FWideParents));
    FWideLevels.assign(Tail.FWideLevels.begin(), from(Tail.FWideLevels));
}

void TSyntRangeStore::AppendFrom(const TSyntRangeStore& Old, int From, int To, int TokenDelta, const std::function<int(int)>& MapParent)
{
    const int shift = Size() - From;
    if (FRec.capacity() < FRec.size() + size_t(std::max(0, To - From))) FRec.reserve(FRec.size() + size_t(To - From) + FRec.size() / 4);
    for (int k = From; k < To; ++k) {
        const TRec& r = Old.Rec(k);
        const int parent = Old.Parent(k);
        Push(r.Rule & kRuleMask, Old.Level(k), r.First + TokenDelta, parent < 0 ? -1 : parent >= From ? parent + shift : MapParent(parent));
        FRec.back().Last = r.Last >= 0 ? r.Last + TokenDelta : -1;
        FRec.back().Rule = r.Rule;   // and whether it folded
    }
}

void TSyntRangeStore::JoinTail(TSyntRangeStore&& Old, int From, int TokenDelta, const std::function<int(int)>& MapParent)
{
    if (Old.FOffset != 0 || From > int(Old.FRec.size())) {
        AppendFrom(Old, From, Old.Size(), TokenDelta, MapParent);
        Old = TSyntRangeStore();
        return;
    }
    const int n = Size();
    const int shift = n - From;
    std::vector<TRec> rec = std::move(Old.FRec);
    // This store's ranges in place of the old ones before From.
    if (shift > 0) rec.insert(rec.begin() + From, size_t(shift), TRec{});
    else if (shift < 0) rec.erase(rec.begin() + n, rec.begin() + From);
    std::copy(FRec.begin(), FRec.end(), rec.begin());
    // Old indexes of the wide values: a parent is looked for by the old index.
    auto oldWide = [&](int k) { return WideValue(Old.FWideParents, k); };
    std::vector<std::pair<int, int>> parents(FWideParents.begin(), FWideParents.end());
    std::vector<std::pair<int, int>> levels(FWideLevels.begin(), FWideLevels.end());
    for (auto it = std::lower_bound(Old.FWideLevels.begin(), Old.FWideLevels.end(), std::pair<int, int>(From, INT_MIN));
         it != Old.FWideLevels.end(); ++it)
        levels.emplace_back(it->first + shift, it->second);
    for (int k = n; k < int(rec.size()); ++k) {
        TRec& r = rec[size_t(k)];
        r.First += TokenDelta;
        if (r.Last >= 0) r.Last += TokenDelta;
        if (r.ParentBack == 0) continue;
        const int was = k - shift;
        const int parent = r.ParentBack == kParentWide ? oldWide(was) : was - r.ParentBack;
        if (parent >= From && r.ParentBack != kParentWide) continue;   // both moved alike
        const int now = parent >= From ? parent + shift : MapParent(parent);
        if (now < 0) r.ParentBack = 0;
        else if (k - now < kParentWide) r.ParentBack = uint16_t(k - now);
        else {
            r.ParentBack = kParentWide;
            parents.emplace_back(k, now);
        }
    }
    FRec = std::move(rec);
    FWideParents = std::move(parents);
    FWideLevels = std::move(levels);
    Old = TSyntRangeStore();
}

qint64 TSyntRangeStore::Bytes() const
{
    return qint64(FRec.capacity() * sizeof(TRec) + (FWideParents.capacity() + FWideLevels.capacity()) * sizeof(std::pair<int, int>));
}

} // namespace editor
