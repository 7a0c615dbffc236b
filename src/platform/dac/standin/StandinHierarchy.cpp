// Hierarchical queries: a query block with START WITH / CONNECT BY becomes a recursive WITH that
// SQLite runs, before any other rewrite reads the statement.
//
//   SELECT items FROM src a WHERE w START WITH s CONNECT BY [NOCYCLE] c  [GROUP ...] [ORDER ...]
// becomes
//   WITH "KS$Hn" AS (SELECT a.*, 1 AS "KS$LVL", ... FROM src a WHERE s
//                    UNION ALL
//                    SELECT a.*, "KS$P"."KS$LVL" + 1, ... FROM "KS$Hn" "KS$P" JOIN src a ON c'
//                    ORDER BY "KS$LVL" DESC [, sibling keys])
//   SELECT items' FROM "KS$Hn" a WHERE w' [GROUP ...] [ORDER ...]
//
// where c' reads PRIOR operands from the parent row "KS$P". The queue's order (deepest first,
// then the sibling keys) gives Oracle's depth-first order, and WHERE filters after the
// hierarchy is built, as Oracle applies it. LEVEL, CONNECT_BY_ROOT, SYS_CONNECT_BY_PATH, PRIOR in
// the select list, CONNECT_BY_ISLEAF and CONNECT_BY_ISCYCLE are columns the recursion carries.
// A row whose PRIOR values repeat an ancestor's is a loop: ORA-01436, or under NOCYCLE the row
// is not followed (KS_HPATH / KS_HSEEN keep each branch's values as one text). A condition
// without PRIOR ("connect by level <= n") checks nothing, as Oracle does. A join in the FROM
// list, ROWID and FOR UPDATE in a hierarchical block are ORA-03001.

#include "platform/dac/standin/StandinFunctionArgs.h"
#include "platform/dac/standin/StandinSql.h"

namespace dac::standin {

namespace {

int Count(const TToks& t) { return static_cast<int>(t.size()); }

TToks Slice(const TToks& t, int from, int to) { return TToks(t.begin() + from, t.begin() + to); }

void Append(TToks& out, const TToks& part) { out.insert(out.end(), part.begin(), part.end()); }

bool ClauseAt(const TToks& t, int k)
{
    return (IsWordAt(t, k, "START") && IsWordAt(t, k + 1, "WITH")) || (IsWordAt(t, k, "CONNECT") && IsWordAt(t, k + 1, "BY"))
           || (IsWordAt(t, k, "GROUP") && IsWordAt(t, k + 1, "BY")) || IsWordAt(t, k, "HAVING") || IsWordAt(t, k, "WHERE")
           || (IsWordAt(t, k, "ORDER") && (IsWordAt(t, k + 1, "BY") || IsWordAt(t, k + 1, "SIBLINGS"))) || IsWordAt(t, k, "FETCH")
           || IsWordAt(t, k, "OFFSET") || IsWordAt(t, k, "MODEL") || IsWordAt(t, k, "WINDOW");
}

// The end of the clause that starts at `from` (the next clause word at depth 0, or `end`).
int ClauseEnd(const TToks& t, int from, int end)
{
    int depth = 0;
    for (int k = from; k < end; ++k) {
        if (IsSym(t, k, "(")) ++depth;
        else if (IsSym(t, k, ")")) --depth;
        else if (depth == 0 && k > from && ClauseAt(t, k)) return k;
    }
    return end;
}

// The end of the operand that starts at k: "(...)", a name chain with an optional call, or one token.
int OperandEnd(const TToks& t, int k)
{
    if (IsSym(t, k, "(")) {
        const int close = MatchParen(t, k);
        if (close < 0) throw rtl::EOraError(QStringLiteral("ORA-00907: missing right parenthesis"));
        return close + 1;
    }
    if (k >= Count(t)) throw rtl::EOraError(QStringLiteral("ORA-00936: missing expression"));
    if (!t[size_t(k)].IsName()) return k + 1;
    int e = k + 1;
    while (IsSym(t, e, ".") && e + 1 < Count(t) && t[size_t(e + 1)].IsName()) e += 2;
    if (IsSym(t, e, "(")) {
        const int close = MatchParen(t, e);
        if (close < 0) throw rtl::EOraError(QStringLiteral("ORA-00907: missing right parenthesis"));
        e = close + 1;
    }
    return e;
}

bool IsPseudo(const TTok& w)
{
    static const QSet<QString> s = {QStringLiteral("LEVEL"), QStringLiteral("ROWNUM"), QStringLiteral("SYSDATE"), QStringLiteral("SYSTIMESTAMP"),
                                    QStringLiteral("USER"), QStringLiteral("UID"), QStringLiteral("NULL"), QStringLiteral("TRUE"),
                                    QStringLiteral("FALSE"), QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIMESTAMP"),
                                    QStringLiteral("LOCALTIMESTAMP"), QStringLiteral("DATE"), QStringLiteral("TIMESTAMP"),
                                    QStringLiteral("INTERVAL"), QStringLiteral("CONNECT_BY_ISLEAF"), QStringLiteral("CONNECT_BY_ISCYCLE")};
    return w.Kind == TTokKind::Word && (s.contains(w.Upper) || Keywords().contains(w.Upper));
}

// The tokens with their column references read from `to`: "alias.col" and a bare "col" become
// "to.col". Subqueries keep their own names.
TToks Requalify(const TToks& t, const TTok& alias, const TTok& to)
{
    TToks out;
    out.reserve(t.size() + 8);
    for (int k = 0; k < Count(t); ++k) {
        const TTok& x = t[size_t(k)];
        if (IsSym(t, k, "(") && IsWordAt(t, k + 1, "SELECT")) {
            const int close = MatchParen(t, k);
            const int e = close < 0 ? Count(t) : close + 1;
            out.insert(out.end(), t.begin() + k, t.begin() + e);
            k = e - 1;
            continue;
        }
        if (!x.IsName() || IsSym(t, k - 1, ".") || IsSym(t, k + 1, "(") || IsPseudo(x)
            || (k + 1 < Count(t) && t[size_t(k + 1)].Kind == TTokKind::String)) {
            out.push_back(x);
            continue;
        }
        if (IsSym(t, k + 1, ".")) {
            out.push_back(x.Name() == alias.Name() ? to : x);
            continue;
        }
        out.insert(out.end(), {to, SymTok(QStringLiteral(".")), x});
    }
    return out;
}

TToks Paren(const TToks& e)
{
    TToks out{SymTok(QStringLiteral("("))};
    Append(out, e);
    out.push_back(SymTok(QStringLiteral(")")));
    return out;
}

TToks Column(const TTok& table, const QString& column) { return {table, SymTok(QStringLiteral(".")), NameTok(column)}; }

// "LEVEL" in a condition, as `level`.
TToks WithLevel(const TToks& t, const TToks& level)
{
    TToks out;
    for (int k = 0; k < Count(t); ++k) {
        if (IsWordAt(t, k, "LEVEL") && !IsSym(t, k - 1, ".") && !IsSym(t, k + 1, "(")) Append(out, Paren(level));
        else out.push_back(t[size_t(k)]);
    }
    return out;
}

struct TBlock {
    int Start = 0, End = 0;   // the block's tokens [Start, End)
    TToks Items;              // the select list, with DISTINCT and the like
    TToks Source;             // "[owner.]name" or "(subquery)", without its alias
    TTok Alias;
    bool SourceIsTable = false;
    QString Physical;
    TToks Where, StartWith, Connect, Rest, Siblings;
    bool NoCycle = false;
};

class THierarchy {
public:
    THierarchy(TToks& t, const TNameResolver& r, int number) : T(t), R(r), N(number) {}

    void Rewrite(int at)
    {
        Find(at);
        Parse();
        Build();
    }

private:
    TToks& T;
    const TNameResolver& R;
    const int N;
    TBlock B;
    const TTok P = NameTok(QStringLiteral("KS$P"));
    const TTok C = NameTok(QStringLiteral("KS$C"));

    // What the recursion carries besides the rows: per kind, the operand tokens (on the row).
    std::vector<TToks> Roots, Priors;
    std::vector<std::pair<TToks, TToks>> Paths;   // expression, separator
    std::vector<TToks> Keys;                      // the PRIOR operands of the condition
    bool Leaf = false, Cycle = false;

    void Find(int at)
    {
        // The block's SELECT: back to the nearest one at this depth.
        int depth = 0, k = at - 1;
        for (; k >= 0; --k) {
            if (IsSym(T, k, ")")) ++depth;
            else if (IsSym(T, k, "(")) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && IsWordAt(T, k, "SELECT")) break;
        }
        if (k < 0 || !IsWordAt(T, k, "SELECT")) throw rtl::EOraError(QStringLiteral("ORA-00928: missing SELECT keyword"));
        B.Start = k;
        // A member of a compound query ends before the compound's ORDER BY.
        bool member = false;
        depth = 0;
        for (int m = k - 1; m >= 0; --m) {
            if (IsSym(T, m, ")")) ++depth;
            else if (IsSym(T, m, "(")) { if (depth == 0) break; --depth; }
            else if (depth == 0 && (IsWordAt(T, m, "UNION") || IsWordAt(T, m, "INTERSECT") || IsWordAt(T, m, "MINUS") || IsWordAt(T, m, "EXCEPT")))
                member = true;
        }
        depth = 0;
        int e = k + 1;
        for (; e < Count(T); ++e) {
            if (IsSym(T, e, "(")) ++depth;
            else if (IsSym(T, e, ")")) { if (depth == 0) break; --depth; }
            else if (depth == 0 && (IsWordAt(T, e, "UNION") || IsWordAt(T, e, "INTERSECT") || IsWordAt(T, e, "MINUS") || IsWordAt(T, e, "EXCEPT")))
                break;
            else if (depth == 0 && member && IsWordAt(T, e, "ORDER") && IsWordAt(T, e + 1, "BY")) break;
        }
        B.End = e;
    }

    void Parse()
    {
        int k = B.Start + 1;
        int depth = 0, from = -1;
        for (int m = k; m < B.End; ++m) {
            if (IsSym(T, m, "(")) ++depth;
            else if (IsSym(T, m, ")")) --depth;
            else if (depth == 0 && IsWordAt(T, m, "FROM")) { from = m; break; }
        }
        if (from < 0) throw rtl::EOraError(QStringLiteral("ORA-00923: FROM keyword not found where expected"));
        B.Items = Slice(T, k, from);
        // The FROM list: one table, view or subquery.
        const int listEnd = ClauseEnd(T, from + 1, B.End);
        int s = from + 1;
        if (IsSym(T, s, "(")) {
            const int close = MatchParen(T, s);
            if (close < 0 || close >= listEnd) throw rtl::EOraError(QStringLiteral("ORA-00907: missing right parenthesis"));
            B.Source = Slice(T, s, close + 1);
            s = close + 1;
        } else {
            if (s >= listEnd || !T[size_t(s)].IsName()) throw rtl::EOraError(QStringLiteral("ORA-00903: invalid table name"));
            int e = s + 1;
            QString owner, name = T[size_t(s)].Name();
            if (IsSym(T, e, ".") && e + 1 < listEnd && T[size_t(e + 1)].IsName()) { owner = name; name = T[size_t(e + 1)].Name(); e += 2; }
            B.Source = Slice(T, s, e);
            B.Alias = T[size_t(e - 1)];
            B.SourceIsTable = true;
            B.Physical = R.Table ? R.Table(owner, name) : QString();
            s = e;
        }
        if (IsWordAt(T, s, "AS")) ++s;
        if (s < listEnd && T[size_t(s)].IsName() && !Keywords().contains(T[size_t(s)].Upper)) B.Alias = T[size_t(s++)];
        else if (!B.SourceIsTable) B.Alias = NameTok(QStringLiteral("KS$S"));
        if (s != listEnd) NotSupported(QStringLiteral("hierarchical queries over a join (CONNECT BY)"));
        // The clauses, in any order.
        k = listEnd;
        TToks rest;
        while (k < B.End) {
            const int e = ClauseEnd(T, k, B.End);
            if (IsWordAt(T, k, "WHERE")) B.Where = Slice(T, k + 1, e);
            else if (IsWordAt(T, k, "START")) B.StartWith = Slice(T, k + 2, e);
            else if (IsWordAt(T, k, "CONNECT")) {
                int c = k + 2;
                if (IsWordAt(T, c, "NOCYCLE")) { B.NoCycle = true; ++c; }
                B.Connect = Slice(T, c, e);
            } else if (IsWordAt(T, k, "ORDER") && IsWordAt(T, k + 1, "SIBLINGS")) {
                if (!IsWordAt(T, k + 2, "BY")) throw rtl::EOraError(QStringLiteral("ORA-00924: missing BY keyword"));
                B.Siblings = Slice(T, k + 3, e);
            } else {
                Append(B.Rest, Slice(T, k, e));
            }
            k = e;
        }
        if (B.Connect.empty()) throw rtl::EOraError(QStringLiteral("ORA-01788: CONNECT BY clause required in this query block"));
        for (int m = B.Start; m < B.End; ++m) {
            if (IsWordAt(T, m, "ROWID") || IsWordAt(T, m, "ROWIDTOCHAR")) NotSupported(QStringLiteral("ROWID in a hierarchical query"));
            if (IsWordAt(T, m, "FOR") && IsWordAt(T, m + 1, "UPDATE")) NotSupported(QStringLiteral("FOR UPDATE of a hierarchical query"));
        }
    }

    // The outer parts with the pseudo columns and operators read from the recursion's columns.
    TToks Outer(const TToks& t, bool items)
    {
        TToks out;
        for (int k = 0; k < Count(t); ++k) {
            const TTok& x = t[size_t(k)];
            const bool word = x.Kind == TTokKind::Word && !IsSym(t, k - 1, ".");
            if (word && x.Upper == QLatin1String("LEVEL") && !IsSym(t, k + 1, "(")) { out.push_back(NameTok(QStringLiteral("KS$LVL"))); continue; }
            if (word && x.Upper == QLatin1String("CONNECT_BY_ISLEAF")) { Leaf = true; out.push_back(NameTok(QStringLiteral("KS$LEAF"))); continue; }
            if (word && x.Upper == QLatin1String("CONNECT_BY_ISCYCLE")) {
                if (!B.NoCycle) throw rtl::EOraError(QStringLiteral("ORA-30930: NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudocolumn"));
                Cycle = true;
                out.push_back(NameTok(QStringLiteral("KS$CYC")));
                continue;
            }
            if (word && (x.Upper == QLatin1String("CONNECT_BY_ROOT") || x.Upper == QLatin1String("PRIOR"))) {
                const int e = OperandEnd(t, k + 1);
                auto& list = x.Upper == QLatin1String("PRIOR") ? Priors : Roots;
                list.push_back(Slice(t, k + 1, e));
                out.push_back(NameTok(QStringLiteral("KS$%1%2").arg(x.Upper == QLatin1String("PRIOR") ? QStringLiteral("Q") : QStringLiteral("R")).arg(list.size())));
                k = e - 1;
                continue;
            }
            if (word && x.Upper == QLatin1String("SYS_CONNECT_BY_PATH") && IsSym(t, k + 1, "(")) {
                const int close = MatchParen(t, k + 1);
                if (close < 0) throw rtl::EOraError(QStringLiteral("ORA-00907: missing right parenthesis"));
                int comma = -1, depth = 0;
                for (int m = k + 2; m < close; ++m) {
                    if (IsSym(t, m, "(")) ++depth;
                    else if (IsSym(t, m, ")")) --depth;
                    else if (depth == 0 && IsSym(t, m, ",")) { comma = m; break; }
                }
                if (comma < 0) throw rtl::EOraError(QStringLiteral("ORA-00909: invalid number of arguments"));
                Paths.push_back({Slice(t, k + 2, comma), Slice(t, comma + 1, close)});
                out.push_back(NameTok(QStringLiteral("KS$C%1").arg(Paths.size())));
                k = close;
                continue;
            }
            out.push_back(x);
        }
        if (!items) return out;
        // "*" and "a.*": the source's own columns, not the recursion's.
        TToks expanded;
        int depth = 0;
        for (int k = 0; k < Count(out); ++k) {
            if (IsSym(out, k, "(")) ++depth;
            else if (IsSym(out, k, ")")) --depth;
            const bool star = depth == 0 && IsSym(out, k, "*") && (k == 0 || IsSym(out, k - 1, ",") || IsSym(out, k - 1, ".")
                                                                  || IsWordAt(out, k - 1, "DISTINCT") || IsWordAt(out, k - 1, "UNIQUE") || IsWordAt(out, k - 1, "ALL"));
            if (!star) { expanded.push_back(out[size_t(k)]); continue; }
            if (IsSym(out, k, "*") && IsSym(out, k - 1, ".")) { expanded.pop_back(); expanded.pop_back(); }
            const QStringList columns = B.SourceIsTable && R.Columns ? R.Columns(B.Physical) : QStringList();
            if (columns.isEmpty()) NotSupported(QStringLiteral("* in a hierarchical query over a subquery"));
            for (int c = 0; c < columns.size(); ++c) {
                if (c > 0) expanded.push_back(SymTok(QStringLiteral(",")));
                Append(expanded, Column(B.Alias, columns[c]));
            }
        }
        return expanded;
    }

    // The select list with Oracle's headings for the items the rewrite changes.
    TToks OuterItems()
    {
        TToks out;
        int depth = 0, start = 0;
        const TToks& t = B.Items;
        int first = 0;
        if (IsWordAt(t, 0, "DISTINCT") || IsWordAt(t, 0, "UNIQUE") || IsWordAt(t, 0, "ALL")) { out.push_back(t[0]); first = start = 1; }
        for (int k = first; k <= Count(t); ++k) {
            if (k < Count(t) && IsSym(t, k, "(")) { ++depth; continue; }
            if (k < Count(t) && IsSym(t, k, ")")) { --depth; continue; }
            if (k < Count(t) && !(depth == 0 && IsSym(t, k, ","))) continue;
            const TToks item = Slice(t, start, k);
            TToks rewritten = Outer(item, true);
            const int n = Count(item);
            const bool aliased = n >= 2 && item[size_t(n - 1)].IsName() && !Keywords().contains(item[size_t(n - 1)].Upper)
                                 && !IsSym(item, n - 2, ".") && (item[size_t(n - 2)].Is("AS") || IsValueEnd(item[size_t(n - 2)]));
            const bool changed = JoinTokens(rewritten) != JoinTokens(item);
            if (changed && !aliased && !(n > 0 && IsSym(item, n - 1, "*"))) {
                rewritten.push_back(WordTok(QStringLiteral("AS")));
                rewritten.push_back(NameTok(n == 1 && item[0].Kind == TTokKind::Word ? item[0].Upper : Heading(item, 0, n)));
            }
            if (start > first) out.push_back(SymTok(QStringLiteral(",")));
            Append(out, rewritten);
            start = k + 1;
        }
        return out;
    }

    // The source in FROM, named as `alias`.
    TToks From(const TTok& alias) const
    {
        TToks out = B.Source;
        out.push_back(alias);
        return out;
    }

    // The condition with PRIOR operands read from `parent` and the other names from `child`.
    TToks Condition(const TTok& parent, const TTok& child, const TToks& level)
    {
        TToks out;
        const TToks& c = B.Connect;
        for (int k = 0; k < Count(c); ++k) {
            if (IsWordAt(c, k, "PRIOR")) {
                const int e = OperandEnd(c, k + 1);
                Append(out, Paren(Requalify(Slice(c, k + 1, e), B.Alias, parent)));
                k = e - 1;
                continue;
            }
            if (IsWordAt(c, k, "CONNECT_BY_ROOT") || IsWordAt(c, k, "SYS_CONNECT_BY_PATH"))
                throw rtl::EOraError(QStringLiteral("ORA-30002: SYS_CONNECT_BY_PATH function is not allowed here"));
            int e = k + 1;
            while (e < Count(c) && !IsWordAt(c, e, "PRIOR")) ++e;
            Append(out, Requalify(Slice(c, k, e), B.Alias, child));
            k = e - 1;
        }
        return WithLevel(out, level);
    }

    // The key of a row: its values of the condition's PRIOR operands, read from `row`.
    TToks KeyArgs(const TTok& row) const
    {
        TToks out;
        for (const TToks& k : Keys) {
            out.push_back(SymTok(QStringLiteral(",")));
            Append(out, Paren(Requalify(k, B.Alias, row)));
        }
        return out;
    }

    // One branch of the recursion: the anchor (recursive false) or the step.
    TToks Branch(bool recursive)
    {
        const TTok& a = B.Alias;
        const TToks level = recursive ? TToks{P, SymTok(QStringLiteral(".")), NameTok(QStringLiteral("KS$LVL")), SymTok(QStringLiteral("+")), NumTok(QStringLiteral("1"))}
                                      : TToks{NumTok(QStringLiteral("1"))};
        const TToks childLevel = recursive ? TToks{P, SymTok(QStringLiteral(".")), NameTok(QStringLiteral("KS$LVL")), SymTok(QStringLiteral("+")), NumTok(QStringLiteral("2"))}
                                           : TToks{NumTok(QStringLiteral("2"))};
        auto on = [&](const TToks& e) { return Paren(recursive ? Requalify(e, a, a) : e); };
        auto named = [](TToks& out, const TToks& e, const QString& name) {
            out.push_back(SymTok(QStringLiteral(",")));
            Append(out, e);
            out.insert(out.end(), {WordTok(QStringLiteral("AS")), NameTok(name)});
        };
        auto parentColumn = [&](const QString& name) { return Column(P, name); };
        TToks out{WordTok(QStringLiteral("SELECT")), a, SymTok(QStringLiteral(".")), SymTok(QStringLiteral("*"))};
        named(out, level, QStringLiteral("KS$LVL"));
        for (size_t i = 0; i < Roots.size(); ++i)
            named(out, recursive ? parentColumn(QStringLiteral("KS$R%1").arg(i + 1)) : on(Roots[i]), QStringLiteral("KS$R%1").arg(i + 1));
        for (size_t i = 0; i < Priors.size(); ++i)
            named(out, recursive ? Paren(Requalify(Priors[i], a, P)) : TToks{WordTok(QStringLiteral("NULL"))}, QStringLiteral("KS$Q%1").arg(i + 1));
        for (size_t i = 0; i < Paths.size(); ++i) {
            TToks call{WordTok(QStringLiteral("KS_CBPATH")), SymTok(QStringLiteral("("))};
            Append(call, recursive ? parentColumn(QStringLiteral("KS$C%1").arg(i + 1)) : TToks{WordTok(QStringLiteral("NULL"))});
            call.push_back(SymTok(QStringLiteral(",")));
            Append(call, Paren(Paths[i].second));
            call.push_back(SymTok(QStringLiteral(",")));
            Append(call, on(Paths[i].first));
            call.push_back(SymTok(QStringLiteral(")")));
            named(out, call, QStringLiteral("KS$C%1").arg(i + 1));
        }
        // This row's branch: its ancestors' keys and its own.
        TToks path;
        if (!Keys.empty()) {
            path = {WordTok(QStringLiteral("KS_HPATH")), SymTok(QStringLiteral("("))};
            Append(path, recursive ? parentColumn(QStringLiteral("KS$K")) : TToks{WordTok(QStringLiteral("NULL"))});
            Append(path, KeyArgs(a));
            path.push_back(SymTok(QStringLiteral(")")));
            named(out, path, QStringLiteral("KS$K"));
        }
        if (Leaf || Cycle) {
            // Whether a row of the source is this row's child (under NOCYCLE: one already on the branch).
            auto child = [&](bool looping) {
                TToks e{WordTok(QStringLiteral("CASE")), WordTok(QStringLiteral("WHEN")), WordTok(QStringLiteral("EXISTS")), SymTok(QStringLiteral("(")),
                        WordTok(QStringLiteral("SELECT")), NumTok(QStringLiteral("1")), WordTok(QStringLiteral("FROM"))};
                Append(e, From(C));
                e.push_back(WordTok(QStringLiteral("WHERE")));
                Append(e, Paren(Condition(a, C, childLevel)));
                if (looping) {
                    e.insert(e.end(), {WordTok(QStringLiteral("AND")), WordTok(QStringLiteral("KS_HSEEN")), SymTok(QStringLiteral("("))});
                    Append(e, path);
                    Append(e, KeyArgs(C));
                    e.insert(e.end(), {SymTok(QStringLiteral(")")), SymTok(QStringLiteral("=")), NumTok(QStringLiteral("1"))});
                }
                e.insert(e.end(), {SymTok(QStringLiteral(")")), WordTok(QStringLiteral("THEN")), NumTok(looping ? QStringLiteral("1") : QStringLiteral("0")),
                                   WordTok(QStringLiteral("ELSE")), NumTok(looping ? QStringLiteral("0") : QStringLiteral("1")), WordTok(QStringLiteral("END"))});
                return e;
            };
            if (Leaf) named(out, child(false), QStringLiteral("KS$LEAF"));
            if (Cycle) named(out, Keys.empty() ? TToks{NumTok(QStringLiteral("0"))} : child(true), QStringLiteral("KS$CYC"));
        }
        for (size_t i = 0; i < SiblingKeys.size(); ++i) {
            named(out, on(SiblingKeys[i]), QStringLiteral("KS$S%1").arg(i + 1));
            TToks isNull = on(SiblingKeys[i]);
            isNull.insert(isNull.end(), {WordTok(QStringLiteral("IS")), WordTok(QStringLiteral("NULL"))});
            named(out, isNull, QStringLiteral("KS$N%1").arg(i + 1));
        }
        out.push_back(WordTok(QStringLiteral("FROM")));
        if (!recursive) {
            Append(out, From(a));
            if (!B.StartWith.empty()) {
                out.push_back(WordTok(QStringLiteral("WHERE")));
                Append(out, Paren(WithLevel(B.StartWith, {NumTok(QStringLiteral("1"))})));
            }
            return out;
        }
        out.insert(out.end(), {NameTok(QStringLiteral("KS$H%1").arg(N)), P, WordTok(QStringLiteral("JOIN"))});
        Append(out, From(a));
        out.push_back(WordTok(QStringLiteral("ON")));
        Append(out, Paren(Condition(P, a, level)));
        if (B.NoCycle && !Keys.empty()) {
            out.insert(out.end(), {WordTok(QStringLiteral("AND")), WordTok(QStringLiteral("KS_HSEEN")), SymTok(QStringLiteral("("))});
            Append(out, parentColumn(QStringLiteral("KS$K")));
            Append(out, KeyArgs(a));
            out.insert(out.end(), {SymTok(QStringLiteral(")")), SymTok(QStringLiteral("=")), NumTok(QStringLiteral("0"))});
        }
        return out;
    }

    std::vector<TToks> SiblingKeys;
    QStringList SiblingOrder;   // the queue's ORDER BY after the level

    void Siblings()
    {
        const TToks& s = B.Siblings;
        if (s.empty()) return;
        int depth = 0, start = 0;
        for (int k = 0; k <= Count(s); ++k) {
            if (k < Count(s) && IsSym(s, k, "(")) { ++depth; continue; }
            if (k < Count(s) && IsSym(s, k, ")")) { --depth; continue; }
            if (k < Count(s) && !(depth == 0 && IsSym(s, k, ","))) continue;
            int e = k;
            bool desc = false;
            int nulls = 0;   // 1 first, 2 last
            if (IsWordAt(s, e - 2, "NULLS")) { nulls = IsWordAt(s, e - 1, "FIRST") ? 1 : 2; e -= 2; }
            if (IsWordAt(s, e - 1, "DESC")) { desc = true; --e; }
            else if (IsWordAt(s, e - 1, "ASC")) --e;
            if (e <= start) throw rtl::EOraError(QStringLiteral("ORA-00936: missing expression"));
            if (e - start == 1 && s[size_t(start)].Kind == TTokKind::Number) NotSupported(QStringLiteral("ORDER SIBLINGS BY a position"));
            SiblingKeys.push_back(Outer(Slice(s, start, e), false));
            const int n = static_cast<int>(SiblingKeys.size());
            const bool nullsFirst = nulls == 1 || (nulls == 0 && desc);
            SiblingOrder << QStringLiteral("\"KS$N%1\"%2").arg(n).arg(nullsFirst ? QStringLiteral(" DESC") : QString())
                         << QStringLiteral("\"KS$S%1\"%2").arg(n).arg(desc ? QStringLiteral(" DESC") : QString());
            start = k + 1;
        }
    }

    void Build()
    {
        // The condition's PRIOR operands are the rows' keys.
        for (int k = 0; k < Count(B.Connect); ++k)
            if (IsWordAt(B.Connect, k, "PRIOR")) {
                const int e = OperandEnd(B.Connect, k + 1);
                Keys.push_back(Slice(B.Connect, k + 1, e));
                k = e - 1;
            }
        const TToks items = OuterItems();
        const TToks where = Outer(B.Where, false);
        const TToks rest = Outer(B.Rest, false);
        Siblings();
        const QString cte = QStringLiteral("KS$H%1").arg(N);
        TToks block{WordTok(QStringLiteral("WITH")), NameTok(cte), WordTok(QStringLiteral("AS")), SymTok(QStringLiteral("("))};
        Append(block, Branch(false));
        block.insert(block.end(), {WordTok(QStringLiteral("UNION")), WordTok(QStringLiteral("ALL"))});
        Append(block, Branch(true));
        // The queue's order, written after every other rewrite has read the statement (they would
        // take it for a compound query's ORDER BY): one token that only SQLite reads.
        QString order = QStringLiteral(" ORDER BY \"KS$LVL\" DESC");
        for (const QString& o : SiblingOrder) order += QStringLiteral(", ") + o;
        block.push_back(SymTok(order));
        block.push_back(SymTok(QStringLiteral(")")));
        block.push_back(WordTok(QStringLiteral("SELECT")));
        Append(block, items);
        block.insert(block.end(), {WordTok(QStringLiteral("FROM")), NameTok(cte), B.Alias});
        if (!where.empty()) {
            block.push_back(WordTok(QStringLiteral("WHERE")));
            Append(block, where);
        }
        Append(block, rest);
        // In place when the block is the statement or a parenthesized query; else a query of its own.
        const bool alone = (B.Start == 0 && B.End == Count(T)) || (IsSym(T, B.Start - 1, "(") && IsSym(T, B.End, ")"));
        if (!alone) {
            TToks wrapped{WordTok(QStringLiteral("SELECT")), SymTok(QStringLiteral("*")), WordTok(QStringLiteral("FROM")), SymTok(QStringLiteral("("))};
            Append(wrapped, block);
            wrapped.push_back(SymTok(QStringLiteral(")")));
            block = std::move(wrapped);
        }
        T.erase(T.begin() + B.Start, T.begin() + B.End);
        T.insert(T.begin() + B.Start, block.begin(), block.end());
    }
};

// The text that stands for a row's key values: hexadecimal digits inside the delimiters, so a
// key found in a branch's text is found at a key's start.
void AppendKey(QByteArray& out, int argc, sqlite3_value** argv)
{
    out += '{';
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: out += 'N'; break;
        case SQLITE_INTEGER: out += 'I' + QByteArray::number(sqlite3_value_int64(v)); break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            if (d == static_cast<double>(static_cast<qint64>(d))) out += 'I' + QByteArray::number(static_cast<qint64>(d));
            else out += 'R' + QByteArray::number(d, 'g', 17);
            break;
        }
        case SQLITE_BLOB:
            out += 'B' + QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).toHex();
            break;
        default:
            out += 'T' + QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).toHex();
            break;
        }
        out += ';';
    }
    out += '}';
}

QByteArray Branch(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) return {};
    return QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// KS_HPATH(branch, v1, ...): the branch with this row's key added; ORA-01436 when an ancestor has it.
void FnPath(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    QByteArray branch = Branch(argv[0]);
    QByteArray key;
    AppendKey(key, argc - 1, argv + 1);
    if (branch.contains(key)) fn::Ora("ORA-01436: CONNECT BY loop in user data");
    branch += key;
    sqlite3_result_text(c, branch.constData(), int(branch.size()), SQLITE_TRANSIENT);
}

// KS_HSEEN(branch, v1, ...): 1 when the branch holds this key.
void FnSeen(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    QByteArray key;
    AppendKey(key, argc - 1, argv + 1);
    sqlite3_result_int(c, Branch(argv[0]).contains(key) ? 1 : 0);
}

// KS_CBPATH(path, separator, value): SYS_CONNECT_BY_PATH one level down.
void FnConnectByPath(sqlite3_context* c, int, sqlite3_value** argv)
{
    const QString sep = fn::IsNull(argv[1]) ? QString() : fn::Text(argv[1]);
    const QString value = fn::IsNull(argv[2]) ? QString() : fn::Text(argv[2]);
    if (!sep.isEmpty() && value.contains(sep))
        fn::Ora("ORA-30004: when using SYS_CONNECT_BY_PATH function, cannot have seperator as part of column value");
    const QString out = (fn::IsNull(argv[0]) ? QString() : fn::Text(argv[0])) + sep + value;
    if (fn::Utf8Length(out) > 4000) fn::Ora("ORA-01489: result of string concatenation is too long");
    if (out.isEmpty()) sqlite3_result_null(c);
    else fn::ResultText(c, out);
}

} // namespace

bool RewriteHierarchical(TToks& toks, const TNameResolver& resolver, TToks* original)
{
    int number = 0;
    for (;;) {
        int at = -1;
        for (int i = 0; i + 1 < Count(toks) && at < 0; ++i)
            if (!IsSym(toks, i - 1, ".") && ((IsWordAt(toks, i, "CONNECT") && IsWordAt(toks, i + 1, "BY")) || (IsWordAt(toks, i, "START") && IsWordAt(toks, i + 1, "WITH"))))
                at = i;
        if (at < 0) return number > 0;
        if (number == 0 && original) *original = toks;
        THierarchy(toks, resolver, ++number).Rewrite(at);
    }
}

void RegisterHierarchyFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "KS_HPATH", -1, flags, nullptr, fn::Safe<FnPath>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_HSEEN", -1, flags, nullptr, fn::Safe<FnSeen>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_CBPATH", 3, flags, nullptr, fn::Safe<FnConnectByPath>, nullptr, nullptr, nullptr);
}

} // namespace dac::standin
