// Grouping forms of the stand-in's queries, rewritten before the names and operators are:
//
// - LISTAGG([DISTINCT] expr [, delimiter] [ON OVERFLOW ...]) WITHIN GROUP (ORDER BY keys)
//   [OVER (PARTITION BY ...)] becomes the aggregate and window function KS_LISTAGG(expr,
//   delimiter, options, truncation indicator, key1, flags1, ...), which orders the group's values
//   as Oracle orders the keys (numbers exactly, texts by their bytes, NULLS LAST ascending), keeps
//   the first of equal values under DISTINCT and joins their texts; past 4000 bytes it is
//   ORA-01489, or under ON OVERFLOW TRUNCATE the whole values that fit, the indicator and the
//   count of values left out.
// - GROUP BY with ROLLUP, CUBE or GROUPING SETS becomes a UNION ALL of one query block per
//   grouping set, each with a plain GROUP BY of that set: a grouping expression outside the set
//   reads NULL there (outside aggregate arguments), and GROUPING(e) / GROUPING_ID(e, ...) are
//   the set's constants, as GROUP_ID() is (how many sets of the same expressions came before). An ORDER BY of the block orders the union. A block whose select list
//   or HAVING uses GROUPING or GROUPING_ID over a plain GROUP BY is its one set.

#include "platform/dac/standin/StandinFunctionArgs.h"
#include "platform/dac/standin/StandinNumbers.h"
#include "platform/dac/standin/StandinSql.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

namespace dac::standin {

namespace {

using fn::Ora;

// ---------------------------------------------------------------------------
// LISTAGG

// Ranges [a, b) of the comma-separated items at depth 0 of tokens [from, to).
std::vector<std::pair<int, int>> SplitItems(const TToks& t, int from, int to)
{
    std::vector<std::pair<int, int>> items;
    int depth = 0, start = from;
    for (int k = from; k < to; ++k) {
        if (IsSym(t, k, "(")) ++depth;
        else if (IsSym(t, k, ")")) --depth;
        else if (depth == 0 && IsSym(t, k, ",")) {
            items.push_back({start, k});
            start = k + 1;
        }
    }
    if (to > start || !items.empty()) items.push_back({start, to});
    return items;
}

constexpr int kDescending = 1, kNullsFirst = 2;                  // a key's flags
constexpr int kDistinct = 1, kTruncate = 2, kWithCount = 4;       // the call's options

void RewriteListaggCalls(TToks& t)
{
    for (int i = 0; i + 1 < int(t.size()); ++i) {
        if (!IsWordAt(t, i, "LISTAGG") || !IsSym(t, i + 1, "(") || IsSym(t, i - 1, ".")) continue;
        const int close = MatchParen(t, i + 1);
        if (close < 0) return;   // SQLite reports the unbalanced text
        int from = i + 2, to = close, options = 0;
        TTok indicator = StrTok(QStringLiteral("..."));
        if (IsWordAt(t, from, "DISTINCT") || IsWordAt(t, from, "UNIQUE")) {
            options |= kDistinct;
            ++from;
        } else if (IsWordAt(t, from, "ALL")) {
            ++from;
        }
        for (int k = from; k + 1 < to; ++k) {
            if (!(IsWordAt(t, k, "ON") && IsWordAt(t, k + 1, "OVERFLOW"))) continue;
            int m = k + 2;
            if (IsWordAt(t, m, "ERROR")) {
                ++m;
            } else if (IsWordAt(t, m, "TRUNCATE")) {
                options |= kTruncate | kWithCount;
                ++m;
                if (m < to && t[m].Kind == TTokKind::String) indicator = t[m++];
                if ((IsWordAt(t, m, "WITH") || IsWordAt(t, m, "WITHOUT")) && IsWordAt(t, m + 1, "COUNT")) {
                    if (IsWordAt(t, m, "WITHOUT")) options &= ~kWithCount;
                    m += 2;
                }
            } else {
                Ora("ORA-00907: missing right parenthesis");
            }
            if (m != to) Ora("ORA-00907: missing right parenthesis");
            to = k;
            break;
        }
        const auto args = SplitItems(t, from, to);
        if (args.empty() || args.size() > 2 || args[0].first == args[0].second)
            Ora("ORA-00909: invalid number of arguments");
        if (!(IsWordAt(t, close + 1, "WITHIN") && IsWordAt(t, close + 2, "GROUP"))) Ora("ORA-02000: missing WITHIN keyword");
        if (!IsSym(t, close + 3, "(")) Ora("ORA-00906: missing left parenthesis");
        const int groupClose = MatchParen(t, close + 3);
        if (groupClose < 0) return;
        if (!(IsWordAt(t, close + 4, "ORDER") && IsWordAt(t, close + 5, "BY"))) Ora("ORA-00924: missing BY keyword");
        // As an analytic function it takes a partition clause only: the whole partition is its group.
        if (IsWordAt(t, groupClose + 1, "OVER") && IsSym(t, groupClose + 2, "(")) {
            const int overClose = MatchParen(t, groupClose + 2);
            for (int k = groupClose + 3; k < overClose; ++k)
                if ((IsWordAt(t, k, "ORDER") && IsWordAt(t, k + 1, "BY")) || IsWordAt(t, k, "ROWS") || IsWordAt(t, k, "RANGE"))
                    Ora("ORA-30487: ORDER BY not allowed here");
        }

        TToks call = {WordTok(QStringLiteral("KS_LISTAGG")), SymTok(QStringLiteral("("))};
        call.insert(call.end(), t.begin() + args[0].first, t.begin() + args[0].second);
        call.push_back(SymTok(QStringLiteral(",")));
        if (args.size() == 2) call.insert(call.end(), t.begin() + args[1].first, t.begin() + args[1].second);
        else call.push_back(WordTok(QStringLiteral("NULL")));
        call.insert(call.end(), {SymTok(QStringLiteral(",")), NumTok(QString::number(options)), SymTok(QStringLiteral(",")), indicator});
        for (const auto& [a, b0] : SplitItems(t, close + 6, groupClose)) {
            int b = b0, flags = 0;
            bool nullsGiven = false;
            if (b - 2 >= a && IsWordAt(t, b - 2, "NULLS") && (IsWordAt(t, b - 1, "FIRST") || IsWordAt(t, b - 1, "LAST"))) {
                if (IsWordAt(t, b - 1, "FIRST")) flags |= kNullsFirst;
                nullsGiven = true;
                b -= 2;
            }
            if (b - 1 >= a && (IsWordAt(t, b - 1, "ASC") || IsWordAt(t, b - 1, "DESC"))) {
                if (IsWordAt(t, b - 1, "DESC")) {
                    flags |= kDescending;
                    if (!nullsGiven) flags |= kNullsFirst;
                }
                --b;
            }
            if (b <= a) Ora("ORA-00936: missing expression");
            call.push_back(SymTok(QStringLiteral(",")));
            call.insert(call.end(), t.begin() + a, t.begin() + b);
            call.push_back(SymTok(QStringLiteral(",")));
            call.push_back(NumTok(QString::number(flags)));
        }
        call.push_back(SymTok(QStringLiteral(")")));
        t.erase(t.begin() + i, t.begin() + groupClose + 1);
        t.insert(t.begin() + i, call.begin(), call.end());
    }
}

// The aggregate behind LISTAGG: the group's values with their keys, ordered at the end. Rows
// stay in the order they came (a NULL value too, as a row left out), so that a window may drop
// its oldest row.
struct TListaggRow {
    QByteArray Text;
    sqlite3_value* Value = nullptr;   // the value itself, for DISTINCT
    std::vector<sqlite3_value*> Keys;
    bool Skipped = false;
};

struct TListagg {
    std::deque<TListaggRow> Rows;
    std::vector<int> Flags;
    QByteArray Delimiter, Indicator;
    int Options = 0;
    bool Read = false;
    static void Free(TListaggRow& r)
    {
        sqlite3_value_free(r.Value);
        for (sqlite3_value* v : r.Keys) sqlite3_value_free(v);
    }
    ~TListagg()
    {
        for (TListaggRow& r : Rows) Free(r);
    }
};

bool IsNumeric(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT || IsLongNumber(v);
}

// Oracle's order of two non-null values of one ORDER BY key.
int CompareKeys(sqlite3_value* x, sqlite3_value* y)
{
    if (IsLongNumber(x) || IsLongNumber(y)) return CompareLongNumber(x, y);
    const int tx = sqlite3_value_type(x), ty = sqlite3_value_type(y);
    if (tx == SQLITE_INTEGER && ty == SQLITE_INTEGER) {
        const qint64 a = sqlite3_value_int64(x), b = sqlite3_value_int64(y);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    if (IsNumeric(x) && IsNumeric(y)) {
        const double a = sqlite3_value_double(x), b = sqlite3_value_double(y);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    // Texts (and dates, kept as sortable text) and RAW by their bytes, as a binary sort does.
    const int nx = sqlite3_value_bytes(x), ny = sqlite3_value_bytes(y);
    const void* px = tx == SQLITE_BLOB ? sqlite3_value_blob(x) : static_cast<const void*>(sqlite3_value_text(x));
    const void* py = ty == SQLITE_BLOB ? sqlite3_value_blob(y) : static_cast<const void*>(sqlite3_value_text(y));
    const int common = std::min(nx, ny);
    const int c = common > 0 ? std::memcmp(px, py, size_t(common)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return nx < ny ? -1 : nx > ny ? 1 : 0;
}

int CompareQuietly(sqlite3_value* x, sqlite3_value* y)
{
    try {
        return CompareKeys(x, y);
    } catch (const rtl::Exception&) {
        return 0;   // a key that does not compare as a number leaves the order as found
    }
}

void ListaggStep(sqlite3_context* c, int argc, sqlite3_value** a)
{
    fn::GFunctionName = "LISTAGG";
    try {
        if (argc < 4 || argc % 2 != 0) Ora("ORA-00909: invalid number of arguments");
        TListagg* state = fn::AggregateState<TListagg>(c);
        if (!state) Ora("ORA-04030: out of process memory");
        if (!state->Read) {
            if (!fn::IsNull(a[1])) state->Delimiter = fn::DisplayText(c, a[1]).toUtf8();
            state->Options = sqlite3_value_int(a[2]);
            state->Indicator = fn::DisplayText(c, a[3]).toUtf8();
            for (int k = 5; k < argc; k += 2) state->Flags.push_back(sqlite3_value_int(a[k]));
            state->Read = true;
        }
        TListaggRow row;
        if (fn::IsNull(a[0])) {
            row.Skipped = true;   // NULL values are left out
        } else {
            row.Text = fn::DisplayText(c, a[0]).toUtf8();
            if (state->Options & kDistinct) row.Value = sqlite3_value_dup(a[0]);
            for (int k = 4; k < argc; k += 2) row.Keys.push_back(sqlite3_value_dup(a[k]));
        }
        state->Rows.push_back(std::move(row));
    } catch (const rtl::Exception& e) {
        const QByteArray m = e.Message().toUtf8();
        sqlite3_result_error(c, m.constData(), m.size());
    }
}

// A window's oldest row leaves it.
void ListaggInverse(sqlite3_context* c, int, sqlite3_value**)
{
    TListagg* state = fn::PeekAggregateState<TListagg>(c);
    if (!state || state->Rows.empty()) return;
    TListagg::Free(state->Rows.front());
    state->Rows.pop_front();
}

void ListaggResult(sqlite3_context* c, const TListagg* state)
{
    std::vector<const TListaggRow*> rows;
    if (state)
        for (const TListaggRow& r : state->Rows)
            if (!r.Skipped) rows.push_back(&r);
    if (rows.empty()) {
        sqlite3_result_null(c);
        return;
    }
    const std::vector<int>& flags = state->Flags;
    std::stable_sort(rows.begin(), rows.end(), [&](const TListaggRow* x, const TListaggRow* y) {
        for (size_t k = 0; k < x->Keys.size(); ++k) {
            const bool nx = sqlite3_value_type(x->Keys[k]) == SQLITE_NULL, ny = sqlite3_value_type(y->Keys[k]) == SQLITE_NULL;
            if (nx || ny) {
                if (nx && ny) continue;
                const bool nullsFirst = flags[k] & kNullsFirst;
                return nx ? nullsFirst : !nullsFirst;
            }
            const int d = CompareQuietly(x->Keys[k], y->Keys[k]);
            if (d != 0) return (flags[k] & kDescending) ? d > 0 : d < 0;
        }
        return false;
    });
    if (state->Options & kDistinct) {
        // The first of equal values, in the list's order, stands for them.
        std::vector<const TListaggRow*> kept;
        for (const TListaggRow* r : rows) {
            bool seen = false;
            for (const TListaggRow* k : kept) seen = seen || CompareQuietly(k->Value, r->Value) == 0;
            if (!seen) kept.push_back(r);
        }
        rows = std::move(kept);
    }
    const qsizetype limit = fn::VarcharLimit(c);
    QByteArray out;
    for (size_t k = 0; k < rows.size(); ++k) {
        const qsizetype grown = out.size() + (k > 0 ? state->Delimiter.size() : 0) + rows[k]->Text.size();
        if (grown <= limit) {
            if (k > 0) out += state->Delimiter;
            out += rows[k]->Text;
            continue;
        }
        if (!(state->Options & kTruncate)) {
            sqlite3_result_error(c, "ORA-01489: result of string concatenation is too long", -1);
            return;
        }
        // ON OVERFLOW TRUNCATE: the most whole values that leave room for the delimiter, the
        // indicator and the count of values left out.
        for (size_t kept = k;; --kept) {
            QByteArray text;
            for (size_t n = 0; n < kept; ++n) text += rows[n]->Text + state->Delimiter;
            text += state->Indicator;
            if (state->Options & kWithCount) text += '(' + QByteArray::number(qulonglong(rows.size() - kept)) + ')';
            if (text.size() <= limit || kept == 0) {
                sqlite3_result_text(c, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                return;
            }
        }
    }
    sqlite3_result_text(c, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void ListaggValue(sqlite3_context* c)
{
    ListaggResult(c, fn::PeekAggregateState<TListagg>(c));
}

void ListaggFinal(sqlite3_context* c)
{
    const std::unique_ptr<TListagg> owned = fn::TakeAggregateState<TListagg>(c);
    ListaggResult(c, owned.get());
}

// ---------------------------------------------------------------------------
// ROLLUP, CUBE and GROUPING SETS

using TExpr = TToks;
using TSet = std::vector<TExpr>;

QString ExprKey(const TToks& t, int a, int b)
{
    QString key;
    for (int k = a; k < b; ++k) {
        if (k > a) key += u' ';
        key += t[k].Kind == TTokKind::String ? u'\'' + t[k].Text + u'\'' : t[k].Kind == TTokKind::QuotedIdent ? u'"' + t[k].Text + u'"' : t[k].Upper;
    }
    return key;
}

constexpr int kMaxGroupingSets = 256;

void Limit(size_t n)
{
    if (n > kMaxGroupingSets) NotSupported(QStringLiteral("more than %1 grouping sets in one query block").arg(kMaxGroupingSets));
}

// The elements of a ROLLUP or CUBE list: each an expression or a parenthesized composite.
std::vector<TSet> Elements(const TToks& t, int from, int to)
{
    std::vector<TSet> out;
    for (const auto& [a, b] : SplitItems(t, from, to)) {
        if (a == b) Ora("ORA-00936: missing expression");
        TSet element;
        if (IsSym(t, a, "(") && MatchParen(t, a) == b - 1) {
            for (const auto& [x, y] : SplitItems(t, a + 1, b - 1)) {
                if (x == y) Ora("ORA-00936: missing expression");
                element.push_back(TExpr(t.begin() + x, t.begin() + y));
            }
        } else {
            element.push_back(TExpr(t.begin() + a, t.begin() + b));
        }
        out.push_back(element);
    }
    return out;
}

TSet Joined(const TSet& x, const TSet& y)
{
    TSet s = x;
    s.insert(s.end(), y.begin(), y.end());
    return s;
}

std::vector<TSet> Rollup(const std::vector<TSet>& elements)
{
    std::vector<TSet> sets;
    for (size_t n = elements.size() + 1; n-- > 0;) {
        TSet s;
        for (size_t k = 0; k < n; ++k) s = Joined(s, elements[k]);
        sets.push_back(s);
    }
    return sets;
}

std::vector<TSet> Cube(const std::vector<TSet>& elements)
{
    if (elements.size() > 8) Limit(size_t(1) << std::min<size_t>(elements.size(), 30));
    std::vector<TSet> sets;
    const size_t n = size_t(1) << elements.size();
    for (size_t mask = n; mask-- > 0;) {
        TSet s;
        for (size_t k = 0; k < elements.size(); ++k)
            if (mask & (size_t(1) << (elements.size() - 1 - k))) s = Joined(s, elements[k]);
        sets.push_back(s);
    }
    return sets;
}

// The grouping sets of one GROUP BY item (or of one element of GROUPING SETS when nested).
std::vector<TSet> ItemSets(const TToks& t, int a, int b, bool inSets)
{
    if (a == b) {
        if (inSets) return {TSet{}};
        Ora("ORA-00936: missing expression");
    }
    const bool call = b - a >= 3 && IsSym(t, a + 1, "(") && MatchParen(t, a + 1) == b - 1;
    if (call && IsWordAt(t, a, "ROLLUP")) return Rollup(Elements(t, a + 2, b - 1));
    if (call && IsWordAt(t, a, "CUBE")) return Cube(Elements(t, a + 2, b - 1));
    if (IsWordAt(t, a, "GROUPING") && IsWordAt(t, a + 1, "SETS") && IsSym(t, a + 2, "(") && MatchParen(t, a + 2) == b - 1) {
        if (inSets) NotSupported(QStringLiteral("GROUPING SETS nested in GROUPING SETS"));
        std::vector<TSet> sets;
        for (const auto& [x, y] : SplitItems(t, a + 3, b - 1)) {
            std::vector<TSet> s;
            if (x < y && IsSym(t, x, "(") && MatchParen(t, x) == y - 1) {
                TSet composite;
                for (const auto& [p, q] : SplitItems(t, x + 1, y - 1)) {
                    if (p == q) Ora("ORA-00936: missing expression");
                    composite.push_back(TExpr(t.begin() + p, t.begin() + q));
                }
                s = {composite};
            } else {
                s = ItemSets(t, x, y, true);
            }
            sets.insert(sets.end(), s.begin(), s.end());
            Limit(sets.size());
        }
        return sets;
    }
    if (IsSym(t, a, "(") && MatchParen(t, a) == b - 1) {
        TSet composite;
        for (const auto& [p, q] : SplitItems(t, a + 1, b - 1)) {
            if (p == q) return {TSet{}};   // "()", the grand total
            composite.push_back(TExpr(t.begin() + p, t.begin() + q));
        }
        return {composite};
    }
    return {TSet{TExpr(t.begin() + a, t.begin() + b)}};
}

bool IsGroupingCall(const TToks& t, int k)
{
    return (IsWordAt(t, k, "GROUPING") || IsWordAt(t, k, "GROUPING_ID")) && IsSym(t, k + 1, "(") && !IsSym(t, k - 1, ".");
}

bool IsGroupIdCall(const TToks& t, int k)
{
    return IsWordAt(t, k, "GROUP_ID") && IsSym(t, k + 1, "(") && !IsSym(t, k - 1, ".");
}

bool IsAggregateCall(const TToks& t, int k)
{
    static const QSet<QString> aggregates = {
        QStringLiteral("AVG"), QStringLiteral("COUNT"), QStringLiteral("MAX"), QStringLiteral("MIN"), QStringLiteral("SUM"),
        QStringLiteral("KS_LISTAGG"), QStringLiteral("STDDEV"), QStringLiteral("VARIANCE"), QStringLiteral("MEDIAN"),
        QStringLiteral("STDDEV_POP"), QStringLiteral("STDDEV_SAMP"), QStringLiteral("VAR_POP"), QStringLiteral("VAR_SAMP"),
        QStringLiteral("CORR"), QStringLiteral("COVAR_POP"), QStringLiteral("COVAR_SAMP")};
    return t[k].Kind == TTokKind::Word && aggregates.contains(t[k].Upper) && IsSym(t, k + 1, "(") && !IsSym(t, k - 1, ".");
}

struct TGroupingBlock {
    std::vector<TExpr> All;            // every grouping expression, longest first
    std::vector<QString> AllKeys;
};

// Tokens [a, b) as they read for one grouping set, the groupId-th of its kind in the block.
TToks ForSet(const TToks& t, int a, int b, const TGroupingBlock& g, const QSet<QString>& set, int groupId)
{
    TToks out;
    for (int k = a; k < b;) {
        if (IsGroupIdCall(t, k)) {
            if (!IsSym(t, k + 2, ")")) Ora("ORA-00909: invalid number of arguments");
            out.push_back(NumTok(QString::number(groupId)));
            k += 3;
            continue;
        }
        if (IsAggregateCall(t, k)) {
            const int close = MatchParen(t, k + 1);
            if (close < 0 || close >= b) break;
            out.insert(out.end(), t.begin() + k, t.begin() + close + 1);
            k = close + 1;
            continue;
        }
        if (IsGroupingCall(t, k)) {
            const int close = MatchParen(t, k + 1);
            if (close < 0 || close >= b) break;
            const auto args = SplitItems(t, k + 2, close);
            if (args.empty() || (IsWordAt(t, k, "GROUPING") && args.size() != 1)) Ora("ORA-00909: invalid number of arguments");
            qint64 bits = 0;
            for (const auto& [x, y] : args) {
                const QString key = ExprKey(t, x, y);
                if (std::find(g.AllKeys.begin(), g.AllKeys.end(), key) == g.AllKeys.end())
                    NotSupported(QStringLiteral("%1 of an expression that is not a GROUP BY expression").arg(t[k].Upper));
                bits = bits * 2 + (set.contains(key) ? 0 : 1);
            }
            out.push_back(NumTok(QString::number(bits)));
            k = close + 1;
            continue;
        }
        bool matched = false;
        if (!IsSym(t, k - 1, ".")) {
            for (size_t e = 0; e < g.All.size() && !matched; ++e) {
                const TExpr& x = g.All[e];
                const int n = int(x.size());
                if (k + n > b || (k + n < int(t.size()) && IsSym(t, k + n, ".")) || (k + n < int(t.size()) && IsSym(t, k + n, "(")))
                    continue;
                if (ExprKey(t, k, k + n) != g.AllKeys[e]) continue;
                matched = true;
                if (set.contains(g.AllKeys[e])) out.insert(out.end(), t.begin() + k, t.begin() + k + n);
                else out.push_back(WordTok(QStringLiteral("NULL")));
                k += n;
            }
        }
        if (!matched) out.push_back(t[k++]);
    }
    return out;
}

// Rewrites the query block whose GROUP BY is at `groupBy`; false when it needs no rewrite.
bool RewriteBlock(TToks& t, int groupBy)
{
    // The block's SELECT, FROM and end, at the GROUP BY's depth.
    int depth = 0, sel = -1;
    for (int k = groupBy - 1; k >= 0 && sel < 0; --k) {
        if (IsSym(t, k, ")")) ++depth;
        else if (IsSym(t, k, "(")) { if (depth-- == 0) break; }
        else if (depth == 0 && IsWordAt(t, k, "SELECT")) sel = k;
    }
    if (sel < 0) return false;
    int from = -1, end = int(t.size()), having = -1, order = -1;
    depth = 0;
    for (int k = sel + 1; k < groupBy && from < 0; ++k) {
        if (IsSym(t, k, "(")) ++depth;
        else if (IsSym(t, k, ")")) --depth;
        else if (depth == 0 && IsWordAt(t, k, "FROM")) from = k;
    }
    if (from < 0) return false;
    depth = 0;
    for (int k = groupBy + 2; k < int(t.size()); ++k) {
        if (IsSym(t, k, "(")) ++depth;
        else if (IsSym(t, k, ")")) {
            if (depth-- == 0) { end = k; break; }
        } else if (depth == 0 && t[k].Kind == TTokKind::Word) {
            const QString& w = t[k].Upper;
            if (w == QLatin1String("HAVING") && having < 0 && order < 0) having = k;
            else if (w == QLatin1String("ORDER") && order < 0) order = k;
            else if (w == QLatin1String("UNION") || w == QLatin1String("INTERSECT") || w == QLatin1String("MINUS")
                     || w == QLatin1String("EXCEPT") || w == QLatin1String("FETCH") || w == QLatin1String("OFFSET")
                     || w == QLatin1String("WITH") || w == QLatin1String("FOR")) {
                end = k;
                break;
            }
        }
    }
    const int listEnd = having >= 0 ? having : order >= 0 ? order : end;
    const int havingEnd = order >= 0 ? order : end;

    // Whether anything here asks for grouping sets.
    bool special = false;
    for (const auto& [a, b] : SplitItems(t, groupBy + 2, listEnd))
        special = special || IsWordAt(t, a, "ROLLUP") || IsWordAt(t, a, "CUBE") || (IsWordAt(t, a, "GROUPING") && IsWordAt(t, a + 1, "SETS"))
                  || (a < b && IsSym(t, a, "(") && MatchParen(t, a) == b - 1);
    for (int k = sel; k < from && !special; ++k) special = IsGroupingCall(t, k) || IsGroupIdCall(t, k);
    for (int k = having; k >= 0 && k < havingEnd && !special; ++k) special = IsGroupingCall(t, k) || IsGroupIdCall(t, k);
    if (!special) return false;

    std::vector<TSet> sets = {TSet{}};
    for (const auto& [a, b] : SplitItems(t, groupBy + 2, listEnd)) {
        const std::vector<TSet> item = ItemSets(t, a, b, false);
        std::vector<TSet> next;
        for (const TSet& s : sets)
            for (const TSet& i : item) {
                next.push_back(Joined(s, i));
                Limit(next.size());
            }
        sets = std::move(next);
    }
    TGroupingBlock g;
    for (const TSet& s : sets)
        for (const TExpr& e : s) {
            const QString key = ExprKey(e, 0, int(e.size()));
            if (std::find(g.AllKeys.begin(), g.AllKeys.end(), key) == g.AllKeys.end()) {
                g.All.push_back(e);
                g.AllKeys.push_back(key);
            }
        }
    std::vector<size_t> byLength(g.All.size());
    for (size_t k = 0; k < byLength.size(); ++k) byLength[k] = k;
    std::stable_sort(byLength.begin(), byLength.end(), [&](size_t x, size_t y) { return g.All[x].size() > g.All[y].size(); });
    TGroupingBlock sorted;
    for (size_t k : byLength) {
        sorted.All.push_back(g.All[k]);
        sorted.AllKeys.push_back(g.AllKeys[k]);
    }

    // The select items, each a plain column given its name so every branch names it alike.
    int itemsFrom = sel + 1;
    if (IsWordAt(t, itemsFrom, "DISTINCT") || IsWordAt(t, itemsFrom, "UNIQUE") || IsWordAt(t, itemsFrom, "ALL")) ++itemsFrom;
    TToks items(t.begin() + sel, t.begin() + itemsFrom);
    TToks list;
    const auto selectItems = SplitItems(t, itemsFrom, from);
    for (size_t n = 0; n < selectItems.size(); ++n) {
        const auto [a, b] = selectItems[n];
        if (n > 0) list.push_back(SymTok(QStringLiteral(",")));
        list.insert(list.end(), t.begin() + a, t.begin() + b);
        bool chain = (b - a) % 2 == 1;
        for (int k = a; k < b && chain; ++k) chain = (k - a) % 2 == 0 ? t[k].IsName() : IsSym(t, k, ".");
        if (chain) list.insert(list.end(), {WordTok(QStringLiteral("AS")), NameTok(t[b - 1].Name())});
    }

    TToks out;
    const bool wrap = sets.size() > 1;
    if (wrap) out = {WordTok(QStringLiteral("SELECT")), SymTok(QStringLiteral("*")), WordTok(QStringLiteral("FROM")), SymTok(QStringLiteral("("))};
    std::vector<QSet<QString>> done;
    bool aggregated = having >= 0;
    for (int k = 0; k < int(list.size()) && !aggregated; ++k) aggregated = IsAggregateCall(list, k);
    for (size_t s = 0; s < sets.size(); ++s) {
        QSet<QString> set;
        for (const TExpr& e : sets[s]) set.insert(ExprKey(e, 0, int(e.size())));
        // GROUP_ID counts the sets of the same expressions before this one.
        const int groupId = int(std::count(done.begin(), done.end(), set));
        done.push_back(set);
        if (s > 0) out.insert(out.end(), {WordTok(QStringLiteral("UNION")), WordTok(QStringLiteral("ALL"))});
        out.insert(out.end(), items.begin(), items.end());
        const TToks l = ForSet(list, 0, int(list.size()), sorted, set, groupId);
        out.insert(out.end(), l.begin(), l.end());
        if (sets[s].empty() && !aggregated) {
            // The grand total is one row even where the block names no aggregate: its items
            // (constants here) read one row that counts the block's rows.
            out.insert(out.end(), {WordTok(QStringLiteral("FROM")), SymTok(QStringLiteral("(")), WordTok(QStringLiteral("SELECT")),
                                   WordTok(QStringLiteral("COUNT")), SymTok(QStringLiteral("(")), SymTok(QStringLiteral("*")),
                                   SymTok(QStringLiteral(")"))});
            out.insert(out.end(), t.begin() + from, t.begin() + groupBy);
            out.push_back(SymTok(QStringLiteral(")")));
        } else {
            out.insert(out.end(), t.begin() + from, t.begin() + groupBy);
        }
        if (!sets[s].empty()) {
            out.insert(out.end(), {WordTok(QStringLiteral("GROUP")), WordTok(QStringLiteral("BY"))});
            for (size_t e = 0; e < sets[s].size(); ++e) {
                if (e > 0) out.push_back(SymTok(QStringLiteral(",")));
                out.insert(out.end(), sets[s][e].begin(), sets[s][e].end());
            }
        }
        if (having >= 0) {
            out.push_back(t[having]);
            const TToks h = ForSet(t, having + 1, havingEnd, sorted, set, groupId);
            out.insert(out.end(), h.begin(), h.end());
        }
    }
    if (wrap) out.push_back(SymTok(QStringLiteral(")")));
    if (order >= 0) out.insert(out.end(), t.begin() + order, t.begin() + end);
    t.erase(t.begin() + sel, t.begin() + end);
    t.insert(t.begin() + sel, out.begin(), out.end());
    return true;
}

} // namespace

bool RewriteGroupingForms(TToks& t, TToks* original)
{
    bool any = false;
    for (const TTok& k : t)
        if (k.Kind == TTokKind::Word
            && (k.Upper == QLatin1String("LISTAGG") || k.Upper == QLatin1String("GROUPING") || k.Upper == QLatin1String("GROUPING_ID")
                || k.Upper == QLatin1String("GROUP_ID")
                || k.Upper == QLatin1String("ROLLUP") || k.Upper == QLatin1String("CUBE"))) {
            any = true;
            break;
        }
    if (!any) return false;
    if (original) *original = t;
    RewriteListaggCalls(t);
    for (int i = 0; i + 1 < int(t.size()); ++i) {
        if (!(IsWordAt(t, i, "GROUP") && IsWordAt(t, i + 1, "BY"))) continue;
        RewriteBlock(t, i);
    }
    // What no block took: GROUPING outside a grouped block, ROLLUP or CUBE elsewhere.
    for (int i = 0; i + 1 < int(t.size()); ++i) {
        if (IsGroupingCall(t, i) || IsGroupIdCall(t, i))
            NotSupported(QStringLiteral("the function %1 outside a GROUP BY query block").arg(t[i].Upper));
        if ((IsWordAt(t, i, "ROLLUP") || IsWordAt(t, i, "CUBE")) && IsSym(t, i + 1, "("))
            NotSupported(QStringLiteral("GROUP BY %1 in this place").arg(t[i].Upper));
        if (IsWordAt(t, i, "GROUPING") && IsWordAt(t, i + 1, "SETS")) NotSupported(QStringLiteral("GROUPING SETS in this place"));
    }
    return true;
}

void RegisterGroupingFunctions(sqlite3* db, TFunctionContext* ctx)
{
    sqlite3_create_window_function(db, "KS_LISTAGG", -1, SQLITE_UTF8 | SQLITE_INNOCUOUS, ctx, ListaggStep, ListaggFinal, ListaggValue,
                                   ListaggInverse, nullptr);
}

} // namespace dac::standin
