#include "platform/editor/SyntAnalyzer.h"

#include <algorithm>
#include <cstring>

namespace editor {

TSyntAnalyzer::TSyntAnalyzer(const QString& lexerName, QObject* owner) : QObject(owner), LexerName(lexerName) {}

TSyntAnalyzer::~TSyntAnalyzer()
{
    qDeleteAll(BlockRules);
}

TSyntBlockRule* TSyntAnalyzer::AddBlockRule(const QString& name)
{
    auto* rule = new TSyntBlockRule;
    rule->Name = name;
    BlockRules << rule;
    FPrepared = false;
    return rule;
}

TSyntBlockRule* TSyntAnalyzer::BlockRuleByName(const QString& name) const
{
    for (TSyntBlockRule* r : BlockRules)
        if (r->Name.compare(name, Qt::CaseInsensitive) == 0) return r;
    return nullptr;
}

int TSyntAnalyzer::FormatByName(const QString& name) const
{
    for (int i = 0; i < Formats.size(); ++i)
        if (Formats[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TSyntAnalyzer::Changed()
{
    // Compiled again at its next use (the results check before they read the tables), so the
    // preferences applied right after the rules were made cost no second compile.
    FPrepared = false;
    ++FRevision;
    emit Change();
}

uint16_t TSyntAnalyzer::Intern(const QString& lower)
{
    auto it = FWords.find(lower);
    if (it != FWords.end()) return it->Id;
    TSyntWordInfo info;
    info.Id = uint16_t(FWords.size() + 1);
    FWords.insert(lower, info);
    return info.Id;
}

void TSyntAnalyzer::Prepare()
{
    FWords.clear();
    FCompiled.assign(size_t(BlockRules.size()), {});
    // Keyword rules first, in order: a later list (data types) wins over an
    // earlier one for a word in both.
    for (int i = 0; i < BlockRules.size(); ++i) {
        TSyntBlockRule* r = BlockRules[i];
        r->Index = i;
        if (r->Kind != TSyntRuleKind::Keyword) continue;
        for (const QString& k : r->Keywords) {
            const QString lower = k.toLower();
            Intern(lower);
            TSyntWordInfo& info = FWords[lower];
            info.KeywordType = r->KeywordType;
            info.KeywordRule = i;
            info.Format = r->Format;
        }
    }
    for (int i = 0; i < BlockRules.size(); ++i) {
        TSyntBlockRule* r = BlockRules[i];
        for (const TSyntCondition& c : r->Conditions) {
            TCompiledCondition cc{c.Types, {}, {}, c.NotTags, c.TypesOrTags, c.Optional, c.SkipComments};
            for (const QString& t : c.Tags) cc.Tags.push_back(Intern(t.toLower()));
            for (const QString& p : c.Prefixes) cc.Prefixes << p.toLower();
            std::sort(cc.Tags.begin(), cc.Tags.end());
            FCompiled[size_t(i)].push_back(std::move(cc));
        }
        r->ClosesIdx.clear();
        for (const QString& name : r->Closes)
            if (const TSyntBlockRule* s = BlockRuleByName(name)) r->ClosesIdx.push_back(BlockRules.indexOf(s));
        const TSyntBlockRule* parent = r->ParentRule.isEmpty() ? nullptr : BlockRuleByName(r->ParentRule);
        r->ParentIdx = parent ? int(BlockRules.indexOf(parent)) : -1;
    }
    FIdentifierFormat = 0;
    for (const TSyntTokenRule& t : TokenRules)
        if (t.TokenType == ttIdentifier) {
            FIdentifierFormat = t.Format;
            break;
        }
    FAlways = 0;
    std::fill(std::begin(FByType), std::end(FByType), 0);
    FByWord.assign(size_t(FWords.size() + 1), 0);
    for (int i = 0; i < BlockRules.size() && i < 64; ++i) {
        if (BlockRules[i]->Kind == TSyntRuleKind::Keyword || FCompiled[size_t(i)].empty()) continue;
        const TCompiledCondition& last = FCompiled[size_t(i)].back();
        const uint64_t bit = uint64_t(1) << i;
        if (last.NotTags || (last.Types == 0 && last.Tags.empty())) {
            FAlways |= bit;
            continue;
        }
        const bool byType = last.Types != 0;
        if (byType)
            for (int t = 0; t < 9; ++t)
                if (last.Types & (1u << t)) FByType[t] |= bit;
        if (!byType || last.TypesOrTags)
            for (uint16_t w : last.Tags) FByWord[w] |= bit;
    }
    FWordById.assign(size_t(FWords.size() + 1), TSyntWordInfo{});
    for (const TSyntWordInfo& w : std::as_const(FWords)) FWordById[w.Id] = w;
    PrepareLexTable();
    PrepareWordSlots();
    FPrepared = true;
    ++FRevision;
}

void TSyntAnalyzer::PrepareLexTable()
{
    FLexTable = TLexTable{};
    if (TokenRules.size() > 32) return;
    for (size_t i = 0; i < TokenRules.size(); ++i) {
        const TSyntTokenRule& r = TokenRules[i];
        const uint32_t bit = uint32_t(1) << i;
        for (char16_t u = 0; u < 128; ++u) {
            const QChar c(u);
            const bool digit = u >= '0' && u <= '9';
            const bool scan = r.Scanner && (r.ScannerStarts.isEmpty() || r.ScannerStarts.contains(c));
            const bool name = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || digit || u == '_' || r.Chars.contains(c);
            bool start = false;
            switch (r.Match) {
            case TTokenMatch::Scanner: start = scan; break;
            case TTokenMatch::NameRun: start = scan || (name && !digit); break;
            case TTokenMatch::Float:
            case TTokenMatch::Integer: start = digit; break;
            case TTokenMatch::OneOf: start = r.Chars.contains(c); break;
            }
            if (start) FLexTable.Start[u] |= bit;
            if (scan) FLexTable.Scan[u] |= bit;
            if (name) FLexTable.Name[u] |= bit;
        }
    }
    FLexTable.Valid = true;
}

namespace {

// FNV-1a over the UTF-16 units of a lower-case word.
uint32_t WordHash(const char16_t* s, int length)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i) h = (h ^ s[i]) * 16777619u;
    return h;
}

} // namespace

void TSyntAnalyzer::PrepareWordSlots()
{
    FWordKeys.clear();
    FWordKeys.reserve(size_t(FWords.size()));
    size_t count = 16;
    while (count < size_t(FWords.size()) * 2) count *= 2;
    FWordSlots.assign(count, 0);
    for (auto it = FWords.cbegin(); it != FWords.cend(); ++it) {
        const QString& lower = it.key();
        const uint32_t h = WordHash(reinterpret_cast<const char16_t*>(lower.constData()), int(lower.size()));
        FWordKeys.push_back({h, it->Id, lower});
        size_t k = h & (count - 1);
        while (FWordSlots[k]) k = (k + 1) & (count - 1);
        FWordSlots[k] = uint32_t(FWordKeys.size());
    }
}

const TSyntWordInfo* TSyntAnalyzer::Word(const QChar* s, int length) const
{
    // Words longer than any keyword are never looked up; the lower-case copy
    // stays on the stack.
    if (length <= 0 || length > 64 || FWordSlots.empty()) return nullptr;
    char16_t buffer[64];
    uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i) {
        const char16_t c = s[i].unicode();
        buffer[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c < 0x80 ? c : char16_t(QChar(c).toLower().unicode());
        h = (h ^ buffer[i]) * 16777619u;
    }
    const size_t mask = FWordSlots.size() - 1;
    for (size_t k = h & mask;; k = (k + 1) & mask) {
        const uint32_t slot = FWordSlots[k];
        if (!slot) return nullptr;
        const TWordKey& key = FWordKeys[slot - 1];
        if (key.Hash == h && key.Lower.size() == length &&
            std::memcmp(key.Lower.constData(), buffer, size_t(length) * sizeof(char16_t)) == 0)
            return &FWordById[key.Id];
    }
}

uint16_t TSyntAnalyzer::WordId(const QString& word) const
{
    const TSyntWordInfo* w = Word(word.constData(), int(word.size()));
    return w ? w->Id : 0;
}

} // namespace editor
