// PL/SQL's own arithmetic in an expression SQLite evaluates: "**" is POWER, and "+", "-" and
// "*" of two 32-bit integer operands (PLS_INTEGER, BINARY_INTEGER and their subtypes, integer
// literals that fit 32 bits, results of such operations) are computed as PL/SQL computes them:
// a result beyond 32 bits is ORA-01426, and SIMPLE_INTEGER wraps instead. Everything else stays
// as written for the SQL rewrite (exact NUMBER).

#include "platform/dac/standin/plsql/PlsqlArith.h"

#include "platform/dac/standin/StandinSqlite.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace dac::standin::plsql {

namespace {

// Lit: an integer literal that fits 32 bits (PLS_INTEGER to PL/SQL, SIMPLE_INTEGER beside one).
enum class TKind { Other, Pls, Simple, Lit };

// Recursive-descent rewriter over one token list. Seq copies tokens and hands each operand it
// meets to Sum, which goes down through Product, Unary and Power to Primary; Primary calls Sum or
// Seq again for what stands inside parentheses, CASE and call arguments. Each level returns the
// index after what it read, or -1, and reports in k whether the result is still a 32-bit integer.
// On -1 the levels from Power up leave the caller's list untouched, so Seq can copy the token as
// it stands.
class TArith {
public:
    // Pairs the brackets once up front, so that Primary can jump from an opening token to its end.
    // Parentheses and CASE ... END have separate stacks, and an END with no open CASE is passed
    // over.
    TArith(const TToks& s, const std::vector<TRef>& params) : S(s), P(params), Close(s.size(), -1)
    {
        std::vector<int> parens, cases;
        for (int i = 0; i < N(); ++i) {
            if (IsSym(S, i, "(")) parens.push_back(i);
            else if (IsSym(S, i, ")") && !parens.empty()) { Close[size_t(parens.back())] = i; parens.pop_back(); }
            else if (IsWordAt(S, i, "CASE")) cases.push_back(i);
            else if (IsWordAt(S, i, "END") && !cases.empty()) { Close[size_t(cases.back())] = i; cases.pop_back(); }
        }
    }

    // Copies [a, b), rewriting each arithmetic operand chain in it.
    void Seq(int a, int b, TToks& out)
    {
        // Copying goes on token by token wherever no operand can be read, so keywords, commas and
        // comparison operators reach the output unchanged.
        int i = a;
        // Tells a sign from an operator: after a value "-" is binary, elsewhere it may open an
        // operand, as in "x = -1".
        bool prevValue = false;
        // A comparison of a CHAR variable with a CHAR value (another, or a literal) ignores
        // trailing blanks, as the blank-padded comparison does.
        int lastStart = -1, lastEnd = -1;
        // Which kind of CHAR operand was written last; lastStart and lastEnd bound it in out, so
        // that it can still be wrapped once the right side is known.
        int lastChar = 0;   // 0 none, 1 a literal, 2 a CHAR variable
        bool comparing = false;
        while (i < b) {
            const bool sign = (IsSym(S, i, "-") || IsSym(S, i, "+")) && !prevValue;
            if (sign || StartsPrimary(i)) {
                TKind k;
                const int start = static_cast<int>(out.size());
                const int e = Sum(i, b, out, k);
                if (e > i) {
                    // Only an operand of exactly one token counts, so 'a' || 'b' gives 0 and its
                    // comparison is left without RTRIM.
                    const int thisChar = e == i + 1 ? CharOperand(i) : 0;
                    // Two literals are not wrapped; at least one side has to be a CHAR variable.
                    if (comparing && lastChar && thisChar && (lastChar == 2 || thisChar == 2)) {
                        // The four inserts go from right to left, so the offsets still to be used
                        // stay valid. With out holding v = 'x', lastStart 0, lastEnd 1 and start
                        // 2, the right side becomes RTRIM('x') first, then ")" goes in at 1 and
                        // "RTRIM(" at 0, giving RTRIM(v) = RTRIM('x').
                        out.insert(out.begin() + start, {WordTok(QStringLiteral("RTRIM")), SymTok(QStringLiteral("("))});
                        out.push_back(SymTok(QStringLiteral(")")));
                        out.insert(out.begin() + lastEnd, SymTok(QStringLiteral(")")));
                        out.insert(out.begin() + lastStart, {WordTok(QStringLiteral("RTRIM")), SymTok(QStringLiteral("("))});
                    }
                    lastStart = start;
                    lastEnd = static_cast<int>(out.size());
                    lastChar = thisChar;
                    comparing = false;
                    i = e;
                    prevValue = true;
                    continue;
                }
            }
            // Holds only when the operator directly follows the remembered operand, which is what
            // lastEnd equal to the output's size checks. Other words, such as LIKE or IN, end the
            // pairing.
            comparing = lastChar && lastEnd == static_cast<int>(out.size()) && S[size_t(i)].Kind == TTokKind::Symbol
                        && (S[size_t(i)].Text == QLatin1String("=") || S[size_t(i)].Text == QLatin1String("<>") || S[size_t(i)].Text == QLatin1String("!=")
                            || S[size_t(i)].Text == QLatin1String("^=") || S[size_t(i)].Text == QLatin1String("~=") || S[size_t(i)].Text == QLatin1String("<")
                            || S[size_t(i)].Text == QLatin1String(">") || S[size_t(i)].Text == QLatin1String("<=") || S[size_t(i)].Text == QLatin1String(">="));
            if (!comparing) lastChar = 0;
            out.push_back(S[size_t(i)]);
            prevValue = IsValueEnd(S[size_t(i)]);
            ++i;
        }
    }

private:
    static constexpr int kMaxLevels = 512;   // two per level of parentheses: past SQL's own limit
    const TToks& S;
    const std::vector<TRef>& P;
    // By token index: where the matching ")" or END stands, or -1 for a token that opens nothing
    // or is never closed.
    std::vector<int> Close;
    // Shared by Sum and Power through TLevel, so it counts nesting across parentheses, calls, CASE
    // and exponents together.
    int Depth = 0;

    int N() const { return static_cast<int>(S.size()); }

    // A word in Keywords() opens no operand, except CASE and NULL, which are values. Signs are not
    // accepted here; the callers test for them separately.
    bool StartsPrimary(int i) const
    {
        const TTok& t = S[size_t(i)];
        return IsSym(S, i, "(") || t.Kind == TTokKind::Number || t.Kind == TTokKind::String || t.Kind == TTokKind::Bind
               || (t.IsName() && !(t.Kind == TTokKind::Word && Keywords().contains(t.Upper) && t.Upper != QLatin1String("CASE")
                                   && t.Upper != QLatin1String("NULL")));
    }

    // 1: a string literal; 2: a CHAR variable; 0: anything else.
    int CharOperand(int i) const
    {
        const TTok& t = S[size_t(i)];
        if (t.Kind == TTokKind::String) return 1;
        if (t.Kind != TTokKind::Bind || !t.Upper.startsWith(QLatin1String("KS$P"))) return 0;
        // The digits after KS$P are the index into the parameter list, so KS$P3 is P[3]. An index
        // out of range or a parameter without a type counts as no CHAR operand.
        const int n = t.Upper.mid(4).toInt();
        if (n < 0 || n >= static_cast<int>(P.size()) || !P[size_t(n)].Type) return 0;
        return P[size_t(n)].Type->Kind == TType::K::Char ? 2 : 0;
    }

    // The kind of an operation from its two operands. Other wins over everything, then Pls; Simple
    // survives beside Simple or a literal. Two literals give Pls, so 2147483647 + 1 is computed
    // with the overflow check and does not wrap.
    static TKind Join(TKind a, TKind b)
    {
        if (a == TKind::Other || b == TKind::Other) return TKind::Other;
        if (a == TKind::Pls || b == TKind::Pls) return TKind::Pls;
        if (a == TKind::Simple || b == TKind::Simple) return TKind::Simple;
        return TKind::Pls;
    }

    static TKind KindOfType(const TTypeRef& t)
    {
        // A type named INTEGER shares the Integer kind but is left out here, so its arithmetic
        // stays as written. A missing type is Other too.
        if (!t || t->Kind != TType::K::Integer || t->Name == QLatin1String("INTEGER")) return TKind::Other;
        return t->Name == QLatin1String("SIMPLE_INTEGER") ? TKind::Simple : TKind::Pls;
    }

    // A primary at i; -1 when none starts there.
    int Primary(int i, int b, TToks& out, TKind& k)
    {
        // Other is the default, so strings, NULL, CASE, names and calls stop the integer rewriting
        // of the chain they stand in.
        k = TKind::Other;
        if (i >= b) return -1;
        const TTok& t = S[size_t(i)];
        if (t.Kind == TTokKind::Number) {
            bool ok = false;
            // The conversion fails for a text such as 1.5, which leaves the literal Other.
            // 2147483648 is Other as well, even behind a minus sign, because Unary reads the sign
            // apart from the literal.
            const qint64 n = t.Text.toLongLong(&ok);
            // An integer literal that fits 32 bits is a PLS_INTEGER to PL/SQL.
            if (ok && n <= std::numeric_limits<qint32>::max()) k = TKind::Lit;
            out.push_back(t);
            return i + 1;
        }
        if (t.Kind == TTokKind::Bind) {
            if (t.Upper.startsWith(QLatin1String("KS$P"))) {
                const int n = t.Upper.mid(4).toInt();
                if (n >= 0 && n < static_cast<int>(P.size())) k = KindOfType(P[size_t(n)].Type);
            }
            out.push_back(t);
            return i + 1;
        }
        if (t.Kind == TTokKind::String) {
            out.push_back(t);
            return i + 1;
        }
        if (IsSym(S, i, "(")) {
            const int c = Close[size_t(i)];
            // The closing token must lie inside the range being read; otherwise the operand would
            // run past the end its caller set.
            if (c < 0 || c >= b) return -1;
            out.push_back(S[size_t(i)]);
            // A parenthesis holding one arithmetic operand keeps its kind.
            TToks inner;
            TKind ik;
            // Sum writes to a list of its own because it may stop early. In (a + 1) it reaches the
            // ")" and the kind is kept, so (a + 1) * 2 with a PLS_INTEGER a becomes
            // KS_PLS_MUL((KS_PLS_ADD(a,1,1)),2,1). In (a = 1) it stops at "=", inner is dropped
            // and Seq copies the contents from their start.
            const int e = StartsPrimary(i + 1) || IsSym(S, i + 1, "-") || IsSym(S, i + 1, "+") ? Sum(i + 1, c, inner, ik) : -1;
            if (e == c) {
                k = ik;
                out.insert(out.end(), inner.begin(), inner.end());
            } else {
                Seq(i + 1, c, out);
            }
            out.push_back(S[size_t(c)]);
            return c + 1;
        }
        if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("CASE")) {
            const int e = Close[size_t(i)];
            if (e < 0 || e >= b) return -1;
            out.push_back(t);
            // The branches go through Seq, so arithmetic inside them is rewritten, but the CASE as
            // a whole keeps the kind Other.
            Seq(i + 1, e, out);
            out.push_back(S[size_t(e)]);
            return e + 1;
        }
        if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("NULL")) {
            out.push_back(t);
            return i + 1;
        }
        if (!StartsPrimary(i)) return -1;
        int m = i + 1;
        out.push_back(t);
        // Takes a dotted name as one operand, so that a.b.c(x) is copied whole and its argument
        // list is found after the last part.
        while (m + 1 < b && IsSym(S, m, ".") && S[size_t(m + 1)].IsName()) {
            out.push_back(S[size_t(m)]);
            out.push_back(S[size_t(m + 1)]);
            m += 2;
        }
        if (m < b && IsSym(S, m, "(")) {
            const int c = Close[size_t(m)];
            if (c < 0 || c >= b) return -1;
            out.push_back(S[size_t(m)]);
            // Arguments are rewritten as a sequence of their own, commas included. The call's
            // result stays Other, since nothing here tells its type.
            Seq(m + 1, c, out);
            out.push_back(S[size_t(c)]);
            m = c + 1;
        }
        return m;
    }

    struct TLevel {
        int& D;
        explicit TLevel(int& d) : D(d)
        {
            // When this throws, the destructor does not run and D stays raised. That does no harm,
            // as the TArith lives for a single rewrite and ends with the exception.
            if (++D > kMaxLevels) throw rtl::EOraError(QStringLiteral("ORA-03095: expression level is too deep, maximum %1").arg(kMaxLevels));
        }
        ~TLevel() { --D; }
    };

    // primary ["**" unary]
    int Power(int i, int b, TToks& out, TKind& k)
    {
        TLevel level(Depth);
        // The base is gathered apart from out because "POWER(" has to go in front of it once a
        // "**" turns up.
        TToks base;
        int e = Primary(i, b, base, k);
        if (e < 0) return -1;
        while (e < b && IsSym(S, e, "**")) {
            TToks exponent;
            TKind ek;
            // Unary leads back to Power, so the exponent takes in any further "**" first: a ** b
            // ** c becomes POWER(a,POWER(b,c)). A signed exponent works too, 2 ** -1 giving
            // POWER(2,-1).
            const int e2 = Unary(e + 1, b, exponent, ek);
            // With no readable exponent the "**" is not consumed; the index returned points at it
            // and Seq copies it.
            if (e2 < 0) break;
            TToks call{WordTok(QStringLiteral("POWER")), SymTok(QStringLiteral("("))};
            call.insert(call.end(), base.begin(), base.end());
            call.push_back(SymTok(QStringLiteral(",")));
            call.insert(call.end(), exponent.begin(), exponent.end());
            call.push_back(SymTok(QStringLiteral(")")));
            base = std::move(call);
            k = TKind::Other;
            e = e2;
        }
        out.insert(out.end(), base.begin(), base.end());
        return e;
    }

    // ["-" | "+"]* power: a sign keeps an integer an integer.
    int Unary(int i, int b, TToks& out, TKind& k)
    {
        // Signs are taken before the power, so -a ** 2 becomes -POWER(a,2). They are written only
        // after the operand has been read, to keep out unchanged on failure.
        int m = i;
        while (m < b && (IsSym(S, m, "-") || IsSym(S, m, "+"))) ++m;
        TToks body;
        const int e = Power(m, b, body, k);
        if (e < 0) return -1;
        for (int s = i; s < m; ++s) out.push_back(S[size_t(s)]);
        out.insert(out.end(), body.begin(), body.end());
        return e;
    }

    // A chain "t0 op1 t1 op2 t2 ...": its leading integer operations become nested calls opened
    // in front of t0 (read first, written once: linear in the chain's length); from the first
    // operation that is not an integer one on, the chain stays as written.
    struct TLink {
        TTok Op;
        const char* Fn;   // the integer function of the operator; null for none
        TToks Operand;
        TKind Kind;
    };
    // For PLS_INTEGER a and b, a + b - 1.5 has one leading integer operation and becomes
    // KS_PLS_ADD(a,b,1) - 1.5, while a + b - 3 becomes KS_PLS_SUB(KS_PLS_ADD(a,b,1),3,1). On entry
    // k is the kind of first; on return it is that of the whole chain.
    void Chain(TToks& first, TKind& k, std::vector<TLink>& links, TToks& out)
    {
        size_t calls = 0;
        std::vector<TKind> kinds;
        // Each integer operation nests a call: a chain longer than SQL nests is refused here.
        if (links.size() > size_t(kMaxLevels))
            throw rtl::EOraError(QStringLiteral("ORA-03095: expression level is too deep, maximum %1").arg(kMaxLevels));
        for (const TLink& l : links) {
            // k carries the kind of everything to the left. An operator without a function, "/" or
            // "||", ends the run just as an operand of kind Other does.
            const TKind j = l.Fn && calls == kinds.size() ? Join(k, l.Kind) : TKind::Other;
            if (j == TKind::Other) break;
            kinds.push_back(j);
            k = j;
            ++calls;
        }
        // Names go out last operation first, because the last integer operation is the outermost
        // call.
        for (size_t n = calls; n-- > 0;) {
            out.push_back(WordTok(QString::fromLatin1(links[n].Fn)));
            out.push_back(SymTok(QStringLiteral("(")));
        }
        out.insert(out.end(), first.begin(), first.end());
        for (size_t n = 0; n < links.size(); ++n) {
            if (n < calls) {
                out.push_back(SymTok(QStringLiteral(",")));
                out.insert(out.end(), links[n].Operand.begin(), links[n].Operand.end());
                out.push_back(SymTok(QStringLiteral(",")));
                // The flag is set per operation: 0 wraps, 1 checks. With a SIMPLE_INTEGER s and a
                // PLS_INTEGER p, s + 1 + p becomes KS_PLS_ADD(KS_PLS_ADD(s,1,0),p,1).
                out.push_back(NumTok(kinds[n] == TKind::Simple ? QStringLiteral("0") : QStringLiteral("1")));
                out.push_back(SymTok(QStringLiteral(")")));
            } else {
                out.push_back(links[n].Op);
                out.insert(out.end(), links[n].Operand.begin(), links[n].Operand.end());
            }
        }
        // A chain with any part left as written is no integer to the level above, even if it began
        // with integer calls.
        if (calls < links.size()) k = TKind::Other;
    }

    int Product(int i, int b, TToks& out, TKind& k)
    {
        TToks first;
        int e = Unary(i, b, first, k);
        if (e < 0) return -1;
        std::vector<TLink> links;
        while (e < b && (IsSym(S, e, "*") || IsSym(S, e, "/"))) {
            // Division has no integer function, so 7 / 2 * 2 stays entirely as written, and in a *
            // b / 2 only the product becomes a call.
            TLink l{S[size_t(e)], IsSym(S, e, "*") ? "KS_PLS_MUL" : nullptr, {}, TKind::Other};
            const int e2 = Unary(e + 1, b, l.Operand, l.Kind);
            // The operator was not consumed, so e still points at it and the chain ends in front
            // of it.
            if (e2 < 0) break;
            links.push_back(std::move(l));
            e = e2;
        }
        Chain(first, k, links, out);
        return e;
    }

    int Sum(int i, int b, TToks& out, TKind& k)
    {
        // Each level of parentheses and calls passes here: deeper than SQL allows ends the
        // compile before the recursion goes further.
        TLevel level(Depth);
        TToks first;
        int e = Product(i, b, first, k);
        if (e < 0) return -1;
        std::vector<TLink> links;
        while (e < b && (IsSym(S, e, "+") || IsSym(S, e, "-") || IsSym(S, e, "||"))) {
            // "||" is read at the same level as "+" and "-": a + 1 || 'x' becomes
            // KS_PLS_ADD(a,1,1) || 'x', but in 'x' || a + 1 the string comes first and the chain
            // stays as written.
            TLink l{S[size_t(e)], IsSym(S, e, "+") ? "KS_PLS_ADD" : IsSym(S, e, "-") ? "KS_PLS_SUB" : nullptr, {}, TKind::Other};
            const int e2 = Product(e + 1, b, l.Operand, l.Kind);
            if (e2 < 0) break;
            links.push_back(std::move(l));
            e = e2;
        }
        Chain(first, k, links, out);
        return e;
    }
};

// KS_PLS_ADD / SUB / MUL(a, b, checked): 32-bit integer arithmetic; checked 0 wraps
// (SIMPLE_INTEGER), 1 raises ORA-01426 beyond 32 bits.
template <int Op>
void IntegerOp(sqlite3_context* c, int, sqlite3_value** v)
{
    // A NULL operand gives NULL before either value is converted, so no overflow is raised for it.
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL) {
        sqlite3_result_null(c);
        return;
    }
    // Reads an operand as a whole number. A REAL is rounded with halves away from zero, 2.5 to 3
    // and -2.5 to -3; text and blobs are refused, which the caller reports as ORA-01426.
    const auto whole = [](sqlite3_value* x, qint64& n) {
        if (sqlite3_value_type(x) == SQLITE_INTEGER) {
            n = sqlite3_value_int64(x);
            return true;
        }
        if (sqlite3_value_type(x) != SQLITE_FLOAT) return false;
        const double d = sqlite3_value_double(x);
        // Keeps the value inside the 64-bit range, where llround is defined. Written as a negated
        // test so that a NaN is refused too.
        if (!(d > -9.2e18 && d < 9.2e18)) return false;
        n = std::llround(d);
        return true;
    };
    qint64 a = 0, b = 0;
    if (!whole(v[0], a) || !whole(v[1], b)) {
        sqlite3_result_error(c, "ORA-01426: numeric overflow", -1);
        return;
    }
    const qint64 r = Op == 0 ? a + b : Op == 1 ? a - b : a * b;   // operands are 32-bit: no 64-bit overflow
    if (sqlite3_value_int(v[2]) == 0) {
        // Keeps the low 32 bits and reads them as signed: 2147483647 + 1 is 2147483648 in 64 bits
        // and comes out as -2147483648.
        sqlite3_result_int64(c, qint64(qint32(quint32(quint64(r)))));
        return;
    }
    if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max()) {
        sqlite3_result_error(c, "ORA-01426: numeric overflow", -1);
        return;
    }
    sqlite3_result_int64(c, r);
}

// Integer expressions: comparison of sums of products of signs of primaries.
class TNativeBuilder {
public:
    // Keeps references to the tokens, the parameters and the expression it fills, so they must
    // outlive it. Each parsing method takes the token index, moves it past what it read and
    // returns a node's index or -1; a -1 makes the whole build fail.
    TNativeBuilder(const TToks& s, const std::vector<TRef>& params, TExpr& e) : S(s), P(params), E(e) {}

    bool Build()
    {
        int i = 0;
        const int root = Or(i);
        // Leftover tokens mean failure: a / 2 is read up to "/", which no method here takes, so
        // the expression is not built.
        return root >= 0 && i == static_cast<int>(S.size());
    }

private:
    using K = TExpr::TNode::K;
    const TToks& S;
    const std::vector<TRef>& P;
    TExpr& E;
    int Depth = 0;

    // Each node after the nodes it reads, in the order the expression is read: the interpreter
    // evaluates them in turn (TRun::Native).
    int Add(K k, int a = -1, int b = -1, qint64 v = 0)
    {
        TExpr::TNode n;
        n.Kind = k;
        n.A = a;
        n.B = b;
        n.Value = v;
        E.Native.push_back(n);
        return static_cast<int>(E.Native.size()) - 1;
    }

    bool IsWord(int i, const char* w) const { return IsWordAt(S, i, w); }

    // Lowest precedence. Operands group to the left, so x OR y OR z is Or(Or(x,y),z).
    int Or(int& i)
    {
        int a = And(i);
        while (a >= 0 && IsWord(i, "OR")) {
            ++i;
            const int b = And(i);
            a = b < 0 ? -1 : Add(K::Or, a, b);
        }
        return a;
    }

    int And(int& i)
    {
        int a = Not(i);
        while (a >= 0 && IsWord(i, "AND")) {
            ++i;
            const int b = Not(i);
            a = b < 0 ? -1 : Add(K::And, a, b);
        }
        return a;
    }

    int Not(int& i)
    {
        // NOT binds looser than a comparison: NOT a = b negates the result of a = b. A repeated
        // NOT adds one node for each.
        if (!IsWord(i, "NOT")) return Predicate(i);
        ++i;
        const int a = Not(i);
        return a < 0 ? -1 : Add(K::Not, a);
    }

    // A plain variable's token at i, as a node of kind k reading it; -1 when it is none.
    int PlainRef(int i, K k)
    {
        if (i >= static_cast<int>(S.size()) || S[size_t(i)].Kind != TTokKind::Bind || !S[size_t(i)].Upper.startsWith(QLatin1String("KS$P")))
            return -1;
        const int n = S[size_t(i)].Upper.mid(4).toInt();
        if (n < 0 || n >= static_cast<int>(P.size())) return -1;
        const TRef& r = P[size_t(n)];
        if ((r.Kind != TRef::K::Local && r.Kind != TRef::K::Package) || r.Index || !r.Method.isEmpty()) return -1;
        E.NativeRefs.push_back(r);
        const int node = Add(k);
        E.Native[size_t(node)].Ref = static_cast<int>(E.NativeRefs.size()) - 1;
        return node;
    }

    // reference IS [NOT] NULL, a comparison, a [NOT] IN list of sums.
    int Predicate(int& i)
    {
        // Looks one token ahead, so only a single variable can stand before IS. For a + b IS NULL
        // the test misses, IS is left unread and the build fails.
        if (IsWord(i + 1, "IS")) {
            const bool negate = IsWord(i + 2, "NOT");
            // The index after NULL: x IS NULL takes three tokens, x IS NOT NULL four.
            const int end = i + (negate ? 4 : 3);
            if (!IsWord(end - 1, "NULL")) return -1;
            const int node = PlainRef(i, K::IsNull);
            if (node < 0) return -1;
            // Value 1 marks IS NOT NULL, so no separate Not node is needed.
            E.Native[size_t(node)].Value = negate ? 1 : 0;
            i = end;
            return node;
        }
        const int a = Cmp(i);
        const bool negate = IsWord(i, "NOT") && IsWord(i + 1, "IN");
        if (a < 0 || (!negate && !IsWord(i, "IN"))) return a;
        i += negate ? 2 : 1;
        if (!IsSym(S, i, "(")) return -1;
        int any = -1;
        do {
            ++i;
            const int b = Sum(i);
            if (b < 0) return -1;
            // The left side is one node that every Eq refers to. x IN (1, 2) becomes 0 x, 1 the
            // literal 1, 2 Eq(0,1), 3 the literal 2, 4 Eq(0,3), 5 Or(2,4); NOT IN adds Not(5). An
            // empty list fails, as Sum finds no operand.
            const int eq = Add(K::Eq, a, b);
            any = any < 0 ? eq : Add(K::Or, any, eq);
        } while (IsSym(S, i, ","));
        if (!IsSym(S, i, ")")) return -1;
        ++i;
        return negate ? Add(K::Not, any) : any;
    }

    int Cmp(int& i)
    {
        const int a = Sum(i);
        // A sum with no comparison after it is returned as it is, which lets a bare arithmetic
        // expression be built too.
        if (a < 0 || i >= static_cast<int>(S.size())) return a;
        static const struct { const char* Op; K Kind; } ops[] = {{"=", K::Eq}, {"<>", K::Ne}, {"!=", K::Ne}, {"^=", K::Ne}, {"~=", K::Ne},
                                                                 {"<", K::Lt}, {"<=", K::Le}, {">", K::Gt}, {">=", K::Ge}};
        for (const auto& o : ops)
            if (IsSym(S, i, o.Op)) {
                ++i;
                const int b = Sum(i);
                // Takes one comparison only; in a < b < c the second "<" is left over and Build
                // returns false.
                return b < 0 ? -1 : Add(o.Kind, a, b);
            }
        return a;
    }

    int Sum(int& i)
    {
        // Deeper than this stays SQLite's (which refuses it).
        if (++Depth > 255) return -1;
        struct TLeave {
            int& D;
            ~TLeave() { --D; }
        } leave{Depth};
        int a = Product(i);
        while (a >= 0 && (IsSym(S, i, "+") || IsSym(S, i, "-"))) {
            const K k = IsSym(S, i, "+") ? K::Add : K::Sub;
            ++i;
            const int b = Product(i);
            a = b < 0 ? -1 : Add(k, a, b);
        }
        return a;
    }

    int Product(int& i)
    {
        int a = Unary(i);
        while (a >= 0 && IsSym(S, i, "*")) {
            ++i;
            const int b = Unary(i);
            a = b < 0 ? -1 : Add(K::Mul, a, b);
        }
        return a;
    }

    int Unary(int& i)
    {
        bool negate = false;
        // Signs are folded as they are read: - - a adds no node, - - - a adds a single Neg.
        for (; IsSym(S, i, "+") || IsSym(S, i, "-"); ++i)
            if (IsSym(S, i, "-")) negate = !negate;
        const int a = Primary(i);
        return a < 0 || !negate ? a : Add(K::Neg, a);
    }

    // name ( a , b [, n] )
    bool Call2(int& i, int& a, int& b, qint64* flag)
    {
        if (!IsSym(S, i + 1, "(")) return false;
        i += 2;
        a = Sum(i);
        if (a < 0 || !IsSym(S, i, ",")) return false;
        ++i;
        b = Sum(i);
        if (b < 0) return false;
        if (flag) {
            if (!IsSym(S, i, ",") || i + 1 >= static_cast<int>(S.size()) || S[size_t(i + 1)].Kind != TTokKind::Number) return false;
            *flag = S[size_t(i + 1)].Text.toLongLong();
            i += 2;
        }
        if (!IsSym(S, i, ")")) return false;
        ++i;
        return true;
    }

    int Primary(int& i)
    {
        if (i >= static_cast<int>(S.size())) return -1;
        const TTok& t = S[size_t(i)];
        if (t.Kind == TTokKind::Number) {
            bool ok = false;
            const qint64 n = t.Text.toLongLong(&ok);
            // A number that is not a whole 64-bit value, such as 1.5, fails the build: a node's
            // value is an integer.
            if (!ok) return -1;
            ++i;
            return Add(K::Literal, -1, -1, n);
        }
        if (Depth > 255) return -1;
        if (t.Kind == TTokKind::Bind && t.Upper.startsWith(QLatin1String("KS$P"))) {
            const int n = t.Upper.mid(4).toInt();
            if (n < 0 || n >= static_cast<int>(P.size())) return -1;
            const TRef& r = P[size_t(n)];
            // Plain variables and parameters only (no collection element, no attribute).
            if ((r.Kind != TRef::K::Local && r.Kind != TRef::K::Package) || r.Index || !r.Method.isEmpty()) return -1;
            ++i;
            // Each use of a variable gets its own entry, so x * x adds two references.
            E.NativeRefs.push_back(r);
            const int node = Add(K::Ref);
            E.Native[size_t(node)].Ref = static_cast<int>(E.NativeRefs.size()) - 1;
            return node;
        }
        if (IsSym(S, i, "(")) {
            ++i;
            // Starts again from Or, so parentheses may hold a whole condition as well as
            // arithmetic.
            const int a = Or(i);
            if (a < 0 || !IsSym(S, i, ")")) return -1;
            ++i;
            return a;
        }
        if (t.Kind == TTokKind::Word) {
            int a = -1, b = -1;
            qint64 flag = 0;
            if (t.Upper == QLatin1String("MOD")) return Call2(i, a, b, nullptr) ? Add(K::Mod, a, b) : -1;
            // Matches exactly LENGTH ( variable ), four tokens. A longer argument gives no node,
            // and the build fails.
            if (t.Upper == QLatin1String("LENGTH") && IsSym(S, i + 1, "(") && IsSym(S, i + 3, ")")) {
                const int node = PlainRef(i + 2, K::Length);
                if (node >= 0) i += 4;
                return node;
            }
            // Reads back the calls that RewritePlsqlArithmetic writes; their third argument goes
            // into the node's Value as the wrap or check flag.
            if (t.Upper == QLatin1String("KS_PLS_ADD")) return Call2(i, a, b, &flag) ? Add(K::IntAdd, a, b, flag) : -1;
            if (t.Upper == QLatin1String("KS_PLS_SUB")) return Call2(i, a, b, &flag) ? Add(K::IntSub, a, b, flag) : -1;
            if (t.Upper == QLatin1String("KS_PLS_MUL")) return Call2(i, a, b, &flag) ? Add(K::IntMul, a, b, flag) : -1;
        }
        return -1;
    }
};

} // namespace

// Fills e with a node list for the expression, all or nothing: on false both lists are empty
// again, including nodes added before the failure.
bool BuildNative(const TToks& toks, const std::vector<TRef>& params, TExpr& e)
{
    e.Native.clear();
    e.NativeRefs.clear();
    e.NativeShape = TExpr::TNativeShape::Walk;
    if (!TNativeBuilder(toks, params, e).Build()) {
        e.Native.clear();
        e.NativeRefs.clear();
        return false;
    }
    const std::vector<TExpr::TNode>& nodes = e.Native;
    // Marks the two smallest forms. A lone variable can be a Leaf; x = 1 gives two leaves and an
    // Eq(0,1) over them, a Pair. Anything else stays Walk.
    if (nodes.size() == 1 && nodes[0].Leaf()) e.NativeShape = TExpr::TNativeShape::Leaf;
    else if (nodes.size() == 3 && nodes[0].Leaf() && nodes[1].Leaf() && nodes[2].A == 0 && nodes[2].B == 1) e.NativeShape = TExpr::TNativeShape::Pair;
    // Copies what is needed to find a variable into its node. Plain is set only for a local with
    // an empty path, so package variables and longer paths are not marked.
    for (TExpr::TNode& n : e.Native) {
        if (n.Ref < 0) continue;
        const TRef& r = e.NativeRefs[size_t(n.Ref)];
        n.Plain = r.Kind == TRef::K::Local && r.Path.empty();
        n.Up = r.Up;
        n.Slot = r.Slot;
    }
    return true;
}

// Returns a new list and leaves toks as it was. The temporary TArith refers to both arguments,
// which is sound because it ends within this statement.
TToks RewritePlsqlArithmetic(const TToks& toks, const std::vector<TRef>& params)
{
    TToks out;
    out.reserve(toks.size());
    TArith(toks, params).Seq(0, static_cast<int>(toks.size()), out);
    return out;
}

// Has to be called on a connection before it runs SQL holding the rewritten calls. The functions
// depend on their arguments alone, which SQLITE_DETERMINISTIC requires.
void RegisterPlsqlArithmetic(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "KS_PLS_ADD", 3, flags, nullptr, &IntegerOp<0>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_PLS_SUB", 3, flags, nullptr, &IntegerOp<1>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_PLS_MUL", 3, flags, nullptr, &IntegerOp<2>, nullptr, nullptr, nullptr);
}

} // namespace dac::standin::plsql
