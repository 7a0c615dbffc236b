// TSyntResults: lexing a window far ahead of the tokens, and the marks it starts from.
#include "platform/editor/SyntResults.h"

#include <algorithm>
#include <bit>

namespace editor {

namespace {

// The quick pass leaves a mark every this many characters.
constexpr int kMarkEvery = 1 << 14;
// Tokens lexed before a window's first one: a keyword's check reads back no further.
constexpr int kWindowLead = 64;

} // namespace

// SyntResults.cpp: a keyword rule's word typed at its place.
void TypeToken(const TSyntResults& results, TSyntTokenStore& tokens, int i, const TSyntAnalyzer& a);

void TSyntResults::MarkTo(int charPos)
{
    if (!FAnalyzerGuard) return;
    // Where the tokens end the lexer is between tokens too.
    if (FLexedTo > FMarkedTo) {
        FMarkedTo = FLexedTo;
        FLexMarks.push_back(FLexedTo);
    }
    const QChar* d = FText.constData();
    const int n = int(FText.size());
    charPos = std::min(charPos, n);
    const TSyntAnalyzer::TLexTable& table = FAnalyzer->LexTable();
    const std::vector<TSyntTokenRule>& rules = FAnalyzer->TokenRules;
    int pos = FMarkedTo;
    int nextMark = (FLexMarks.empty() ? 0 : FLexMarks.back()) + kMarkEvery;
    TSyntToken t;
    while (pos < charPos) {
        if (pos >= nextMark) {
            FLexMarks.push_back(pos);
            nextMark = pos + kMarkEvery;
        }
        const char16_t u = d[pos].unicode();
        if (u <= ' ') {
            ++pos;
            continue;
        }
        // Most of a script is names: a name that no scanner may begin is passed over by the
        // table, as the lexer would take it (its first candidate rule is the name run).
        if (table.Valid && u < 0x80 && !table.Scan[u] && table.Start[u] && !(u >= '0' && u <= '9')) {
            const int ri = std::countr_zero(table.Start[u]);
            // A symbol: the lexer takes the one character.
            if (rules[size_t(ri)].Match == TTokenMatch::OneOf) {
                ++pos;
                continue;
            }
            if (rules[size_t(ri)].Match == TTokenMatch::NameRun) {
                const uint32_t bit = uint32_t(1) << ri;
                if (table.Name[u] & bit) {
                    int end = pos + 1;
                    while (end < n && d[end].unicode() < 0x80 && (table.Name[d[end].unicode()] & bit)) ++end;
                    if (end == n || d[end].unicode() < 0x80) {
                        pos = end;
                        continue;
                    }
                }
            }
        }
        if (!LexOne(pos, t, false)) pos = n;
    }
    FMarkedTo = std::max(FMarkedTo, pos);
}

void TSyntResults::MoveMarks(int charPos, int delta, int syncedFrom)
{
    // A token that ends just before the edit may have read past its end (a number's exponent,
    // a quoted name looking for its quote on the line): marks from the line before it go.
    const int line = LineOf(std::max(0, charPos - 1));
    const int keepBelow = line > 0 ? LineStart(line - 1) : 0;
    auto firstGone = std::lower_bound(FLexMarks.begin(), FLexMarks.end(), keepBelow);
    auto firstKept = FLexMarks.end();
    if (syncedFrom >= 0) {
        // Old marks at or after the place where the lexer met its old tokens again hold.
        firstKept = std::lower_bound(firstGone, FLexMarks.end(), syncedFrom - delta);
        for (auto it = firstKept; it != FLexMarks.end(); ++it) *it += delta;
    }
    if (firstKept == FLexMarks.end()) {
        FLexMarks.erase(firstGone, FLexMarks.end());
        FMarkedTo = FLexMarks.empty() ? 0 : FLexMarks.back();
    } else {
        FLexMarks.erase(firstGone, firstKept);
        if (FMarkedTo >= syncedFrom - delta) FMarkedTo += delta;
    }
}

void TSyntResults::LexWindow(int charFrom, int charTo, std::vector<TSyntToken>& out)
{
    out.clear();
    CheckAnalyzer();
    if (!FAnalyzerGuard) return;
    charFrom = std::clamp(charFrom, 0, int(FText.size()));
    MarkTo(charFrom);
    auto mark = std::upper_bound(FLexMarks.begin(), FLexMarks.end(), charFrom);
    // The checks that type keywords read the tokens before: the window is lexed into the
    // token list's place, so they read the window's.
    TSyntTokenStore window;
    FTokens.Swap(window);
    while (true) {
        const int from = mark == FLexMarks.begin() ? 0 : *(mark - 1);
        FTokens.Clear();
        int pos = from;
        int before = 0;
        TSyntToken t;
        while (LexOne(pos, t)) {
            if (t.Start >= charTo) break;
            FTokens.Push(t);
            TypeToken(*this, FTokens, FTokens.Size() - 1, *FAnalyzer);
            if (t.End() <= charFrom) ++before;
        }
        if (before >= kWindowLead || from == 0) {
            // Only the tokens that reach into the window are kept.
            out.reserve(size_t(FTokens.Size() - before));
            for (int k = before; k < FTokens.Size(); ++k) out.push_back(FTokens.Get(k));
            break;
        }
        --mark;
    }
    FTokens.Swap(window);
}

} // namespace editor
