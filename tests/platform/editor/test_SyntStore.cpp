// The packed token and range stores against plain vectors: random replacements
// (counts changing by less and more than a block, at block borders), tokens
// whose gap, length or kind does not fit the packed word, keyword verdicts, and
// ranges with far parents and deep levels cut back.

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "platform/editor/SyntStore.h"

using editor::TSyntRange;
using editor::TSyntRangeStore;
using editor::TSyntToken;
using editor::TSyntTokenStore;

namespace {

// A token after `end`: mostly short, now and then a long gap, a long token or an odd kind.
TSyntToken MakeToken(QRandomGenerator& rng, int end, int words)
{
    TSyntToken t;
    const int pick = int(rng.bounded(40));
    t.Start = end + (pick == 0 ? 256 + int(rng.bounded(70000)) : int(rng.bounded(4)));
    t.Length = pick == 1 ? 1024 + int(rng.bounded(100000)) : 1 + int(rng.bounded(12));
    t.Type = uint8_t(rng.bounded(9));
    t.Format = int8_t(rng.bounded(12));
    t.Word = uint16_t(rng.bounded(words));
    return t;
}

std::string Differences(const TSyntTokenStore& store, const std::vector<TSyntToken>& ref)
{
    if (store.Size() != int(ref.size())) return "size " + std::to_string(store.Size()) + " != " + std::to_string(ref.size());
    for (int i = 0; i < store.Size(); ++i) {
        const TSyntToken a = store.Get(i);
        const TSyntToken& b = ref[size_t(i)];
        if (a.Start != b.Start || a.Length != b.Length || a.Type != b.Type || a.Format != b.Format || a.Word != b.Word ||
            store.Type(i) != b.Type || store.Word(i) != b.Word || store.End(i) != b.End())
            return "token " + std::to_string(i) + ": " + std::to_string(a.Start) + "+" + std::to_string(a.Length) + " != " +
                   std::to_string(b.Start) + "+" + std::to_string(b.Length);
    }
    return {};
}

} // namespace

TEST(SyntStore, TokensFollowReplacementsAsPlainRecords)
{
    // 20,000 word ids: more kinds than the packed word holds, so some live on the side.
    for (const int words : {50, 20000}) {
        QRandomGenerator rng(20261214 + words);
        TSyntTokenStore store;
        std::vector<TSyntToken> ref;
        int end = 0;
        for (int k = 0; k < 3000; ++k) {
            ref.push_back(MakeToken(rng, end, words));
            end = ref.back().End();
            store.Push(ref.back());
        }
        ASSERT_EQ(Differences(store, ref), "");
        for (int step = 0; step < 600; ++step) {
            const int n = int(ref.size());
            // Counts change by a few, by about a block, and by many; borders of blocks often.
            const int span = int(rng.bounded(4)) == 0 ? int(rng.bounded(60)) : int(rng.bounded(20));
            int from = int(rng.bounded(n + 1));
            if (rng.bounded(3) == 0) from = from / 16 * 16;
            const int to = std::min(n, from + span);
            const int newCount = int(rng.bounded(4)) == 0 ? int(rng.bounded(60)) : int(rng.bounded(20));
            std::vector<TSyntToken> fresh;
            int at = from > 0 ? ref[size_t(from - 1)].End() : int(rng.bounded(3));
            for (int k = 0; k < newCount; ++k) {
                fresh.push_back(MakeToken(rng, at, words));
                at = fresh.back().End();
            }
            // The tail starts where it pleases after the fresh tokens.
            int delta = 0;
            if (to < n) delta = MakeToken(rng, at, words).Start - ref[size_t(to)].Start;
            store.Replace(from, to, fresh, delta);
            for (size_t k = size_t(to); k < ref.size(); ++k) ref[k].Start += delta;
            ref.erase(ref.begin() + from, ref.begin() + to);
            ref.insert(ref.begin() + from, fresh.begin(), fresh.end());
            // A keyword verdict now and then.
            if (!ref.empty() && rng.bounded(2) == 0) {
                const int i = int(rng.bounded(int(ref.size())));
                ref[size_t(i)].Type = uint8_t(rng.bounded(9));
                ref[size_t(i)].Format = int8_t(rng.bounded(12));
                store.SetKind(i, ref[size_t(i)].Type, ref[size_t(i)].Format);
            }
            ASSERT_EQ(Differences(store, ref), "") << "step " << step << " replacing " << from << ".." << to << " by " << newCount;
            // Appending goes on where the tail ends.
            if (rng.bounded(8) == 0) {
                ref.push_back(MakeToken(rng, ref.empty() ? 0 : ref.back().End(), words));
                store.Push(ref.back());
            }
        }
        // The token at a character position, as a search over the plain records finds it.
        const int last = ref.empty() ? 0 : ref.back().End();
        for (int k = 0; k < 2000; ++k) {
            const int pos = int(rng.bounded(last + 2)) - 1;
            const auto it = std::lower_bound(ref.begin(), ref.end(), pos, [](const TSyntToken& t, int p) { return t.End() <= p; });
            ASSERT_EQ(store.FirstEndingAfter(pos), int(it - ref.begin())) << pos;
        }
    }
}

TEST(SyntStore, RangesKeepFarParentsAndDeepLevels)
{
    TSyntRangeStore store;
    std::vector<TSyntRange> ref;
    auto push = [&](int rule, int level, int first, int parent) {
        store.Push(rule, level, first, parent);
        TSyntRange r;
        r.Rule = int16_t(rule);
        r.Level = int16_t(level);
        r.First = first;
        r.Parent = parent;
        ref.push_back(r);
    };
    // A chain 300 deep, then siblings whose parent lies 70,000 ranges back.
    for (int k = 0; k < 300; ++k) push(k % 64, k, k, k - 1);
    for (int k = 300; k < 71000; ++k) push(5, 1, k, k % 2 ? 0 : k - 1);
    store.SetLast(10, 70999);
    ref[10].Last = 70999;
    store.SetFolded(10, true);
    EXPECT_TRUE(store.Folded(10));
    EXPECT_EQ(store.Rule(10), 10);
    store.SetFolded(10, false);
    EXPECT_FALSE(store.Folded(10));
    auto same = [&] {
        if (store.Size() != int(ref.size())) return false;
        for (int i = 0; i < store.Size(); ++i) {
            const TSyntRange a = store.Get(i);
            const TSyntRange& b = ref[size_t(i)];
            if (a.Rule != b.Rule || a.Level != b.Level || a.First != b.First || a.Last != b.Last || a.Parent != b.Parent) return false;
        }
        return true;
    };
    EXPECT_TRUE(same());
    // Cut back and grown again: the side lists hold no values of the ranges that went.
    for (const int keep : {70000, 200, 0}) {
        store.Truncate(keep);
        ref.resize(size_t(keep));
        push(3, 400, keep, keep > 0 ? 0 : -1);
        EXPECT_TRUE(same()) << keep;
    }
}
