// The operators of Oracle SQL whose rules SQLite does not share: "||", "+"
// and "-" become functions that follow Oracle's (NULL in a concatenation is
// empty; a DATE plus days, exact NUMBER), "*" multiplies exactly and "/"
// divides exactly and fails on zero.

#include "platform/dac/standin/StandinSql.h"

namespace dac::standin {

namespace {

TToks Inner(const TToks& s, int a, int b);
TToks Ops(const TToks& s, int from, int to);

// Parses a primary at i; returns the index after it or -1.
int Primary(const TToks& s, int i, int to)
{
    if (i >= to) return -1;
    const TTok& t = s[i];
    if (IsSym(s, i, "(")) { const int c = MatchParen(s, i); return c < 0 || c >= to ? -1 : c + 1; }
    if (t.Kind == TTokKind::String || t.Kind == TTokKind::Number || t.Kind == TTokKind::Bind) return i + 1;
    if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("CASE")) { const int e = MatchCase(s, i); return e < 0 || e >= to ? -1 : e + 1; }
    if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("NULL")) return i + 1;
    if (t.IsName() && !(t.Kind == TTokKind::Word && Keywords().contains(t.Upper))) {
        int k = i + 1;
        while (k + 1 < to && IsSym(s, k, ".") && (s[k + 1].IsName() || IsSym(s, k + 1, "*"))) k += 2;
        if (k < to && IsSym(s, k, "(")) {
            const int c = MatchParen(s, k);
            if (c < 0 || c >= to) return -1;
            k = c + 1;
            // OVER (...) of analytic functions
            if (k + 1 < to && IsWordAt(s, k, "OVER") && IsSym(s, k + 1, "(")) {
                const int c2 = MatchParen(s, k + 1);
                if (c2 < 0 || c2 >= to) return -1;
                k = c2 + 1;
            }
        }
        return k;
    }
    return -1;
}

// A multiplicative term: [unary]* primary ((* | /) [unary]* primary)*
int Term(const TToks& s, int i, int to)
{
    int k = i;
    while (k < to && (IsSym(s, k, "-") || IsSym(s, k, "+"))) ++k;
    k = Primary(s, k, to);
    if (k < 0) return -1;
    while (k < to && (IsSym(s, k, "*") || IsSym(s, k, "/"))) {
        int m = k + 1;
        while (m < to && (IsSym(s, m, "-") || IsSym(s, m, "+"))) ++m;
        const int e = Primary(s, m, to);
        if (e < 0) return k;
        k = e;
    }
    return k;
}

// A term with its products and divisions as KS_MUL and KS_DIV (exact, as Oracle's NUMBER; a
// division by zero fails).
TToks TermTokens(const TToks& s, int a, int b)
{
    // Factors: [unary]* primary, separated by * and /.
    auto factorEnd = [&](int i) {
        int k = i;
        while (k < b && (IsSym(s, k, "-") || IsSym(s, k, "+"))) ++k;
        const int e = Primary(s, k, b);
        return e < 0 ? b : e;
    };
    int i = a;
    int e = factorEnd(i);
    TToks acc = Inner(s, i, e);
    i = e;
    while (i < b && (IsSym(s, i, "*") || IsSym(s, i, "/"))) {
        const bool div = IsSym(s, i, "/");
        const int f = factorEnd(i + 1);
        TToks rhs = Inner(s, i + 1, f);
        TToks call = {WordTok(div ? QStringLiteral("KS_DIV") : QStringLiteral("KS_MUL")), SymTok(QStringLiteral("("))};
        call.insert(call.end(), acc.begin(), acc.end());
        call.push_back(SymTok(QStringLiteral(",")));
        call.insert(call.end(), rhs.begin(), rhs.end());
        call.push_back(SymTok(QStringLiteral(")")));
        acc = std::move(call);
        i = f;
    }
    if (i < b) {
        TToks rest = Inner(s, i, b);
        acc.insert(acc.end(), rest.begin(), rest.end());
    }
    return acc;
}

// Rewrites the inner parts of one term (parenthesised parts, arguments, CASE bodies).
TToks Inner(const TToks& s, int a, int b)
{
    TToks out;
    int i = a;
    while (i < b) {
        // A parenthesis or CASE ... END is rewritten inside, its delimiters kept.
        const int e = IsSym(s, i, "(") ? MatchParen(s, i) : IsWordAt(s, i, "CASE") ? MatchCase(s, i) : -1;
        if (e > i && e < b) {
            out.push_back(s[i]);
            TToks in = Ops(s, i + 1, e);
            out.insert(out.end(), in.begin(), in.end());
            out.push_back(s[e]);
            i = e + 1;
            continue;
        }
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

TToks Ops(const TToks& s, int from, int to)
{
    TToks out;
    int i = from;
    bool prevValue = false;   // the previous output token ends a value
    while (i < to) {
        const TTok& t = s[i];
        const bool unaryStart = (IsSym(s, i, "-") || IsSym(s, i, "+")) && !prevValue;
        const bool startsTerm = unaryStart || IsSym(s, i, "(") || t.Kind == TTokKind::String || t.Kind == TTokKind::Number
                                || t.Kind == TTokKind::Bind || IsWordAt(s, i, "CASE") || IsWordAt(s, i, "NULL")
                                || (t.IsName() && !(t.Kind == TTokKind::Word && Keywords().contains(t.Upper)));
        if (startsTerm) {
            const int e = Term(s, i, to);
            if (e > i) {
                TToks acc = TermTokens(s, i, e);
                int k = e;
                while (k < to && (IsSym(s, k, "||") || IsSym(s, k, "+") || IsSym(s, k, "-"))) {
                    const int e2 = Term(s, k + 1, to);
                    if (e2 < 0) break;
                    const QString fn = IsSym(s, k, "||") ? QStringLiteral("KS_CONCAT")
                                       : IsSym(s, k, "+") ? QStringLiteral("KS_ADD") : QStringLiteral("KS_SUB");
                    TToks rhs = TermTokens(s, k + 1, e2);
                    TToks call = {WordTok(fn), SymTok(QStringLiteral("("))};
                    call.insert(call.end(), acc.begin(), acc.end());
                    call.push_back(SymTok(QStringLiteral(",")));
                    call.insert(call.end(), rhs.begin(), rhs.end());
                    call.push_back(SymTok(QStringLiteral(")")));
                    acc = std::move(call);
                    k = e2;
                }
                out.insert(out.end(), acc.begin(), acc.end());
                i = k;
                prevValue = true;
                continue;
            }
        }
        if (IsSym(s, i, "(")) {
            const int c = MatchParen(s, i);
            if (c > 0 && c < to) {
                out.push_back(s[i]);
                TToks in = Ops(s, i + 1, c);
                out.insert(out.end(), in.begin(), in.end());
                out.push_back(s[c]);
                i = c + 1;
                prevValue = true;
                continue;
            }
        }
        out.push_back(t);
        prevValue = IsValueEnd(t);
        ++i;
    }
    return out;
}

} // namespace

TToks RewriteOperators(const TToks& s, int from, int to)
{
    return Ops(s, from, to);
}

} // namespace dac::standin
