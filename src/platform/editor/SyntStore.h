#pragma once
// The packed stores behind TSyntResults: a 50 MB script holds about twelve
// million tokens and two million ranges, which as plain records took four times
// the text. A token is one 32-bit word: the gap from the previous token's end
// (8 bits), its length (10 bits) and its kind (14 bits: an index into the
// store's own table of type, format and word). Starts are the sum of gaps and
// lengths from the start kept for every 16th token, so inserting or removing
// tokens moves the words and fixes those starts only. A token that does not fit
// (a long comment, a long run of blanks, a kind past the table) keeps its
// values in a side list ordered by index. Ranges only grow at the end or are cut
// back, so their rare wide values (a parent far back, a deep level) sit in side
// lists in index order.

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <vector>

namespace editor {

struct TSyntToken {
    int Start = 0;         // character position in the text
    int Length = 0;
    uint8_t Type = 0;      // TSyntTokenType
    int8_t Format = 0;     // index into the analyzer's formats
    uint16_t Word = 0;     // the word's id in the analyzer's lists; 0 when none
    int End() const { return Start + Length; }
};

struct TSyntRange {
    int16_t Rule = -1;     // index into the analyzer's block rules
    int16_t Level = 0;     // number of ancestors
    int First = 0;         // token indexes
    int Last = -1;         // -1 while open
    int Parent = -1;       // range index
    bool Closed() const { return Last >= 0; }
};

class TSyntTokenStore {
public:
    int Size() const { return int(FRec.size()); }
    TSyntToken Get(int i) const;
    int Start(int i) const
    {
        int s = FBase[size_t(i >> kBlockBits)];
        const uint32_t* r = FRec.data();
        int j = i & ~(kBlock - 1);
        if (FWide.empty())
            for (; j < i; ++j) s += LengthOf(r[j]) + GapOf(r[j + 1]);
        else
            for (; j < i; ++j) s += Step(j + 1);
        return s;
    }
    int Length(int i) const
    {
        const uint32_t r = FRec[size_t(i)];
        return IsWide(r) ? WideAt(i).Length : LengthOf(r);
    }
    int End(int i) const { return Start(i) + Length(i); }
    uint8_t Type(int i) const
    {
        const uint32_t r = FRec[size_t(i)];
        return IsWide(r) ? WideAt(i).Type : FKinds[r >> 18].Type;
    }
    uint16_t Word(int i) const
    {
        const uint32_t r = FRec[size_t(i)];
        return IsWide(r) ? WideAt(i).Word : FKinds[r >> 18].Word;
    }
    int8_t Format(int i) const
    {
        const uint32_t r = FRec[size_t(i)];
        return IsWide(r) ? WideAt(i).Format : FKinds[r >> 18].Format;
    }

    void Push(const TSyntToken& t);
    // A keyword check's verdict: the token's type and format (start, length, word stay).
    void SetKind(int i, uint8_t type, int8_t format);
    // Tokens [from, to) become fresh (their starts already in the new coordinates); the
    // tokens after them move by delta characters.
    void Replace(int from, int to, const std::vector<TSyntToken>& fresh, int delta);
    void Clear();
    void Reserve(int tokens);
    int Capacity() const { return int(FRec.capacity()); }
    void Swap(TSyntTokenStore& other) noexcept;
    // The first token whose end is past charPos (Size() when none).
    int FirstEndingAfter(int charPos) const;
    qint64 Bytes() const;

private:
    static constexpr int kBlockBits = 4;
    static constexpr int kBlock = 1 << kBlockBits;
    static constexpr uint32_t kGapMax = 0xFF;
    static constexpr uint32_t kLengthMax = 0x3FF;
    static constexpr uint32_t kKindMax = 0x3FFF;

    struct TWide {
        int Index;
        int Gap;
        int Length;
        uint8_t Type;
        int8_t Format;
        uint16_t Word;
    };
    struct TKind {
        uint8_t Type;
        int8_t Format;
        uint16_t Word;
    };

    std::vector<uint32_t> FRec;
    std::vector<int> FBase;        // start of every kBlock-th token
    std::vector<TWide> FWide;      // tokens whose values do not fit their word, by index
    int FEnd = 0;                  // end of the last token
    std::vector<TKind> FKinds;
    std::vector<uint32_t> FKindSlots;   // open addressing: kind + 1, 0 when free

    static int GapOf(uint32_t r) { return int(r & kGapMax); }
    static int LengthOf(uint32_t r) { return int((r >> 8) & kLengthMax); }
    static bool IsWide(uint32_t r) { return LengthOf(r) == 0; }
    const TWide& WideAt(int i) const;
    TWide* FindWide(int i);
    int GapAt(int i) const;
    // kKindMax when the table is full.
    uint32_t Intern(uint8_t type, int8_t format, uint16_t word);
    // The word for token i (whose gap is known), adding to wide the values that do not fit.
    uint32_t Encode(int i, int gap, const TSyntToken& t, std::vector<TWide>& wide);
    void SetGap(int i, int gap);
    // Start(i) - Start(i - 1).
    int Step(int i) const;
    void FixBases(int from, int tailFrom, int countDelta, int charDelta, const std::vector<TSyntToken>& fresh, int tailStart);
};

class TSyntRangeStore {
public:
    int Size() const { return FOffset + int(FRec.size()); }
    TSyntRange Get(int i) const;
    int Rule(int i) const { return Rec(i).Rule & kRuleMask; }
    int First(int i) const { return Rec(i).First; }
    int Last(int i) const { return Rec(i).Last; }
    bool Closed(int i) const { return Rec(i).Last >= 0; }
    int Parent(int i) const;
    int Level(int i) const;
    // Whether the range raised the fold depth of its lines.
    bool Folded(int i) const { return (Rec(i).Rule & kFolded) != 0; }

    void Push(int rule, int level, int first, int parent);
    void SetLast(int i, int last) { FRec[size_t(i - FOffset)].Last = last; }
    void SetFolded(int i, bool value);
    void Truncate(int n);
    void Clear() { Truncate(0); }
    void Reserve(int ranges) { FRec.reserve(size_t(ranges)); }
    qint64 Bytes() const;

    // The ranges from n on move to Tail, which answers for them by their indexes here (and for
    // no others); this store keeps the first n. Copies the smaller part of the two.
    void CutTail(int n, TSyntRangeStore& Tail);
    // Appends Old's ranges [From, To): their tokens moved by TokenDelta, a parent at or after
    // From by where From lands here, one before it by MapParent.
    void AppendFrom(const TSyntRangeStore& Old, int From, int To, int TokenDelta, const std::function<int(int)>& MapParent);
    // The same with all of Old's ranges from From on; Old is used up. A tail CutTail left as
    // the whole store takes it back in place: this store's ranges go over its first ones and the
    // rest are moved, not pushed one by one.
    void JoinTail(TSyntRangeStore&& Old, int From, int TokenDelta, const std::function<int(int)>& MapParent);

private:
    static constexpr uint8_t kRuleMask = 0x7F;
    static constexpr uint8_t kFolded = 0x80;
    static constexpr uint16_t kParentWide = 0xFFFF;
    static constexpr uint8_t kLevelWide = 0xFF;
    struct TRec {
        int First;
        int Last;
        uint16_t ParentBack;   // index minus parent; 0: none
        uint8_t Level;
        uint8_t Rule;          // rule, and kFolded
    };
    std::vector<TRec> FRec;
    std::vector<std::pair<int, int>> FWideParents;   // by index
    std::vector<std::pair<int, int>> FWideLevels;
    int FOffset = 0;   // the index of FRec's first range (a cut tail's; 0 otherwise)
    const TRec& Rec(int i) const { return FRec[size_t(i - FOffset)]; }
};

} // namespace editor
