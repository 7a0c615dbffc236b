// The operators of Oracle SQL whose rules SQLite does not share: "||", "+"
// and "-" become functions that follow Oracle's (NULL in a concatenation is
// empty; a DATE plus days, exact NUMBER), "*" multiplies exactly and "/"
// divides exactly and fails on zero.
//
// One pass over the tokens: the closing token of every "(" and CASE is found
// once, and each chain of operators is read before it is written, so that the
// calls it becomes open in front of it instead of being wrapped around what
// was written already.

#include "platform/dac/standin/StandinSql.h"

namespace dac::standin {

namespace {

class TOperatorRewriter {
public:
    explicit TOperatorRewriter(const TToks& s) : S(s), Close(s.size(), -1)
    {
        // Parentheses and CASE ... END pair up independently, as MatchParen and MatchCase read them.
        std::vector<int> parens, cases;
        for (int i = 0; i < static_cast<int>(s.size()); ++i) {
            if (IsSym(s, i, "(")) parens.push_back(i);
            else if (IsSym(s, i, ")")) { if (!parens.empty()) { Close[parens.back()] = i; parens.pop_back(); } }
            else if (IsWordAt(s, i, "CASE")) cases.push_back(i);
            else if (IsWordAt(s, i, "END") && !cases.empty()) { Close[cases.back()] = i; cases.pop_back(); }
        }
    }

    void Ops(int from, int to, TToks& out);

private:
    const TToks& S;
    std::vector<int> Close;   // the closing token of a "(" or CASE; -1 for other tokens and unclosed ones
    std::vector<bool> FDivides;   // TermTokens' operators, used up before it recurses

    int Primary(int i, int to) const;
    int Term(int i, int to) const;
    int FactorEnd(int i, int b) const;
    void TermTokens(int a, int b, TToks& out);
    void Inner(int a, int b, TToks& out);
};

// Parses a primary at i; returns the index after it or -1.
int TOperatorRewriter::Primary(int i, int to) const
{
    if (i >= to) return -1;
    const TTok& t = S[i];
    if (IsSym(S, i, "(")) { const int c = Close[i]; return c < 0 || c >= to ? -1 : c + 1; }
    if (t.Kind == TTokKind::String || t.Kind == TTokKind::Number || t.Kind == TTokKind::Bind) return i + 1;
    if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("CASE")) { const int e = Close[i]; return e < 0 || e >= to ? -1 : e + 1; }
    if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("NULL")) return i + 1;
    if (t.IsName() && !(t.Kind == TTokKind::Word && Keywords().contains(t.Upper))) {
        int k = i + 1;
        while (k + 1 < to && IsSym(S, k, ".") && (S[k + 1].IsName() || IsSym(S, k + 1, "*"))) k += 2;
        if (k < to && IsSym(S, k, "(")) {
            const int c = Close[k];
            if (c < 0 || c >= to) return -1;
            k = c + 1;
            // OVER (...) of analytic functions
            if (k + 1 < to && IsWordAt(S, k, "OVER") && IsSym(S, k + 1, "(")) {
                const int c2 = Close[k + 1];
                if (c2 < 0 || c2 >= to) return -1;
                k = c2 + 1;
            }
        }
        return k;
    }
    return -1;
}

// A multiplicative term: [unary]* primary ((* | /) [unary]* primary)*
int TOperatorRewriter::Term(int i, int to) const
{
    int k = i;
    while (k < to && (IsSym(S, k, "-") || IsSym(S, k, "+"))) ++k;
    k = Primary(k, to);
    if (k < 0) return -1;
    while (k < to && (IsSym(S, k, "*") || IsSym(S, k, "/"))) {
        int m = k + 1;
        while (m < to && (IsSym(S, m, "-") || IsSym(S, m, "+"))) ++m;
        const int e = Primary(m, to);
        if (e < 0) return k;
        k = e;
    }
    return k;
}

// The end of a factor ([unary]* primary) at i, or b when none.
int TOperatorRewriter::FactorEnd(int i, int b) const
{
    int k = i;
    while (k < b && (IsSym(S, k, "-") || IsSym(S, k, "+"))) ++k;
    const int e = Primary(k, b);
    return e < 0 ? b : e;
}

// A term with its products and divisions as KS_MUL and KS_DIV (exact, as Oracle's NUMBER; a
// division by zero fails): "a * b / c" is "KS_DIV(KS_MUL(a, b), c)". The calls open in front
// of the first factor, the last operator's outermost.
void TOperatorRewriter::TermTokens(int a, int b, TToks& out)
{
    FDivides.clear();
    int end = FactorEnd(a, b);
    while (end < b && (IsSym(S, end, "*") || IsSym(S, end, "/"))) {
        FDivides.push_back(IsSym(S, end, "/"));
        end = FactorEnd(end + 1, b);
    }
    for (auto it = FDivides.rbegin(); it != FDivides.rend(); ++it) {
        out.push_back(WordTok(*it ? QStringLiteral("KS_DIV") : QStringLiteral("KS_MUL")));
        out.push_back(SymTok(QStringLiteral("(")));
    }
    int i = a;
    int e = FactorEnd(i, b);
    Inner(i, e, out);
    i = e;
    while (i < b && (IsSym(S, i, "*") || IsSym(S, i, "/"))) {
        const int f = FactorEnd(i + 1, b);
        out.push_back(SymTok(QStringLiteral(",")));
        Inner(i + 1, f, out);
        out.push_back(SymTok(QStringLiteral(")")));
        i = f;
    }
    if (i < b) Inner(i, b, out);
}

// Rewrites the inner parts of one term (parenthesised parts, arguments, CASE bodies).
void TOperatorRewriter::Inner(int a, int b, TToks& out)
{
    int i = a;
    while (i < b) {
        // A parenthesis or CASE ... END is rewritten inside, its delimiters kept.
        const int e = IsSym(S, i, "(") || IsWordAt(S, i, "CASE") ? Close[i] : -1;
        if (e > i && e < b) {
            out.push_back(S[i]);
            Ops(i + 1, e, out);
            out.push_back(S[e]);
            i = e + 1;
            continue;
        }
        out.push_back(S[i]);
        ++i;
    }
}

void TOperatorRewriter::Ops(int from, int to, TToks& out)
{
    int i = from;
    bool prevValue = false;   // the previous output token ends a value
    struct TLink {
        int Op;         // the operator's token
        int End;        // the end of the term after it
        bool Opens;     // the operator opens a call (a run of "||" shares one)
    };
    std::vector<TLink> chain;
    while (i < to) {
        const TTok& t = S[i];
        const bool unaryStart = (IsSym(S, i, "-") || IsSym(S, i, "+")) && !prevValue;
        const bool startsTerm = unaryStart || IsSym(S, i, "(") || t.Kind == TTokKind::String || t.Kind == TTokKind::Number
                                || t.Kind == TTokKind::Bind || IsWordAt(S, i, "CASE") || IsWordAt(S, i, "NULL")
                                || (t.IsName() && !(t.Kind == TTokKind::Word && Keywords().contains(t.Upper)));
        if (startsTerm) {
            const int e = Term(i, to);
            if (e > i) {
                // The chain "t0 op1 t1 op2 t2 ..." is read first: its calls open before t0.
                chain.clear();
                int k = e;
                int run = 0;   // operands of the call a run of "||" is gathering (SQLite takes 127 at most)
                while (k < to && (IsSym(S, k, "||") || IsSym(S, k, "+") || IsSym(S, k, "-"))) {
                    const int e2 = Term(k + 1, to);
                    if (e2 < 0) break;
                    const bool joins = IsSym(S, k, "||") && !chain.empty() && IsSym(S, chain.back().Op, "||") && run < 100;
                    run = joins ? run + 1 : 2;
                    chain.push_back({k, e2, !joins});
                    k = e2;
                }
                for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
                    if (!link->Opens) continue;
                    out.push_back(WordTok(IsSym(S, link->Op, "||") ? QStringLiteral("KS_CONCAT")
                                          : IsSym(S, link->Op, "+") ? QStringLiteral("KS_ADD") : QStringLiteral("KS_SUB")));
                    out.push_back(SymTok(QStringLiteral("(")));
                }
                TermTokens(i, e, out);
                for (size_t n = 0; n < chain.size(); ++n) {
                    out.push_back(SymTok(QStringLiteral(",")));
                    TermTokens(chain[n].Op + 1, chain[n].End, out);
                    if (n + 1 == chain.size() || chain[n + 1].Opens) out.push_back(SymTok(QStringLiteral(")")));
                }
                i = k;
                prevValue = true;
                continue;
            }
        }
        if (IsSym(S, i, "(")) {
            const int c = Close[i];
            if (c > 0 && c < to) {
                out.push_back(S[i]);
                Ops(i + 1, c, out);
                out.push_back(S[c]);
                i = c + 1;
                prevValue = true;
                continue;
            }
        }
        out.push_back(t);
        prevValue = IsValueEnd(t);
        ++i;
    }
}

} // namespace

TToks RewriteOperators(const TToks& s, int from, int to)
{
    TToks out;
    out.reserve(s.size() + s.size() / 4);
    TOperatorRewriter(s).Ops(from, to, out);
    return out;
}

} // namespace dac::standin
