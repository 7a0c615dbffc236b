// The statement side of exact NUMBER (see StandinNumbers.h): comparisons,
// BETWEEN, ORDER BY keys and aggregates rewritten to the functions that read
// long numbers by value. Runs after the operators became functions, so an
// operand is one primary (a name, a literal, a bind, a call, a parenthesis).

#include "platform/dac/standin/StandinNumbers.h"

#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

namespace dac::standin {

namespace {

int Count(const TToks& t) { return static_cast<int>(t.size()); }

// Calls whose value is text or a date: comparisons with them stay SQLite's.
bool IsTextOrDateCall(const QString& upper)
{
    static const QSet<QString> s = {
        QStringLiteral("TO_DATE"), QStringLiteral("TO_TIMESTAMP"), QStringLiteral("TO_TIMESTAMP_TZ"), QStringLiteral("TO_YMINTERVAL"), QStringLiteral("TO_DSINTERVAL"), QStringLiteral("TO_CHAR"), QStringLiteral("KS_SYSDATE"),
        QStringLiteral("KS_SYSTIMESTAMP"), QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("SUBSTR"),
        QStringLiteral("KS_CONCAT"), QStringLiteral("ADD_MONTHS"), QStringLiteral("LAST_DAY"), QStringLiteral("TRIM"),
        QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("KS_USER"), QStringLiteral("NEXT_DAY")};
    return s.contains(upper);
}

// Operands that must not be evaluated twice, or stand for something else there.
bool Repeatable(const TToks& t, int a, int b)
{
    for (int i = a; i < b; ++i)
        if (t[i].Kind == TTokKind::Word
            && (t[i].Upper == QLatin1String("SELECT") || t[i].Upper == QLatin1String("KS_NEXTVAL") || t[i].Upper == QLatin1String("NEXTVAL")
                || t[i].Upper == QLatin1String("SYS_GUID") || t[i].Upper == QLatin1String("ROWNUM") || t[i].Upper == QLatin1String("LEVEL")
                || t[i].Upper == QLatin1String("PRIOR") || t[i].Upper.startsWith(QLatin1String("DBMS_RANDOM"))))
            return false;
    return true;
}

// Whether [a, b) is text or a date by its looks (a string literal, a text or date call).
bool LooksTextual(const TToks& t, int a, int b)
{
    if (b - a == 1 && t[a].Kind == TTokKind::String) return true;
    return t[a].Kind == TTokKind::Word && IsTextOrDateCall(t[a].Upper) && IsSym(t, a + 1, "(");
}

int OpenOf(const TToks& t, int close)
{
    int depth = 0;
    for (int i = close; i >= 0; --i) {
        if (IsSym(t, i, ")")) ++depth;
        else if (IsSym(t, i, "(") && --depth == 0) return i;
    }
    return -1;
}

// The operand ending before `end`; -1 when it is none this pass reads.
int OperandStart(const TToks& t, int end)
{
    int i = end - 1;
    if (i < 0) return -1;
    if (IsSym(t, i, ")")) {
        i = OpenOf(t, i);
        if (i < 0) return -1;
        if (i > 0 && t[i - 1].IsName() && !(t[i - 1].Kind == TTokKind::Word && Keywords().contains(t[i - 1].Upper))) --i;
        else return i;
    } else if (t[i].Kind == TTokKind::Number || t[i].Kind == TTokKind::String || t[i].Kind == TTokKind::Bind) {
        // a literal or a bind
    } else if (!(t[i].IsName() && !(t[i].Kind == TTokKind::Word && Keywords().contains(t[i].Upper)))) {
        return -1;
    }
    while (i >= 2 && IsSym(t, i - 1, ".") && t[i - 2].IsName()) i -= 2;
    // A sign of its own (after an operator or an opening).
    if (i >= 1 && (IsSym(t, i - 1, "-") || IsSym(t, i - 1, "+")) && (i < 2 || !IsValueEnd(t[i - 2]))) --i;
    return i;
}

// The end of the operand starting at `start`; -1 when it is none this pass reads.
int OperandEnd(const TToks& t, int start)
{
    int i = start;
    if (IsSym(t, i, "-") || IsSym(t, i, "+")) ++i;
    if (i >= Count(t)) return -1;
    if (IsSym(t, i, "(")) {
        const int c = MatchParen(t, i);
        return c < 0 ? -1 : c + 1;
    }
    if (t[i].Kind == TTokKind::Number || t[i].Kind == TTokKind::String || t[i].Kind == TTokKind::Bind) return i + 1;
    if (!t[i].IsName() || (t[i].Kind == TTokKind::Word && Keywords().contains(t[i].Upper))) return -1;
    ++i;
    while (i + 1 < Count(t) && IsSym(t, i, ".") && t[i + 1].IsName()) i += 2;
    if (IsSym(t, i, "(")) {
        const int c = MatchParen(t, i);
        if (c < 0) return -1;
        i = c + 1;
        if (IsWordAt(t, i, "OVER") || IsWordAt(t, i, "KEEP") || IsWordAt(t, i, "WITHIN")) return -1;
    }
    return i;
}

void Append(TToks& out, const TToks& t, int a, int b) { out.insert(out.end(), t.begin() + a, t.begin() + b); }

// KS_CMP(l, r, (l op r), code)
void AppendCompare(TToks& out, const TToks& t, int la, int lb, const TToks& r, const char* op, int code)
{
    out.push_back(WordTok(QStringLiteral("KS_CMP")));
    out.push_back(SymTok(QStringLiteral("(")));
    Append(out, t, la, lb);
    out.push_back(SymTok(QStringLiteral(",")));
    out.insert(out.end(), r.begin(), r.end());
    out.push_back(SymTok(QStringLiteral(",")));
    out.push_back(SymTok(QStringLiteral("(")));
    Append(out, t, la, lb);
    out.push_back(SymTok(QString::fromLatin1(op)));
    out.insert(out.end(), r.begin(), r.end());
    out.push_back(SymTok(QStringLiteral(")")));
    out.push_back(SymTok(QStringLiteral(",")));
    out.push_back(NumTok(QString::number(code)));
    out.push_back(SymTok(QStringLiteral(")")));
}

// An operand this pass may copy: found, repeatable, and not text or a date by its looks.
bool Copyable(const TToks& t, int a, int b)
{
    return a >= 0 && b > a && Repeatable(t, a, b) && !LooksTextual(t, a, b);
}

// A string literal Oracle would convert to a number SQLite cannot keep exactly.
bool IsLongNumberText(const TTok& t)
{
    if (t.Kind != TTokKind::String) return false;
    const QString exact = ExactNumberText(t.Text);
    return !exact.isEmpty() && NeedsExactDigits(exact);
}

// Whether the "=" at i assigns (UPDATE's and MERGE's SET) rather than compares.
bool Assigns(const TToks& t, int i)
{
    int depth = 0;
    for (int k = i - 1; k >= 0; --k) {
        if (IsSym(t, k, ")")) ++depth;
        else if (IsSym(t, k, "(")) { if (depth-- == 0) return false; }
        else if (depth == 0 && t[k].Kind == TTokKind::Word) {
            if (t[k].Upper == QLatin1String("SET")) return true;
            if (Keywords().contains(t[k].Upper)) return false;
        }
    }
    return false;
}

// "<", "<=", ">", ">=" and [NOT] BETWEEN. Operands are copied as they are; comparisons inside a
// right operand are read by the recursion.
TToks Comparisons(const TToks& t)
{
    static const char* const ops[] = {"<", "<=", ">", ">="};
    TToks out;
    int i = 0;
    while (i < Count(t)) {
        int code = 0;
        for (int k = 0; k < 4; ++k)
            if (IsSym(t, i, ops[k]) && !IsWordAt(t, i + 1, "ANY") && !IsWordAt(t, i + 1, "ALL") && !IsWordAt(t, i + 1, "SOME")) code = k + 1;
        const bool between = IsWordAt(t, i, "BETWEEN");
        // "=" and "<>" with a text of a long number: Oracle compares it as that number, SQLite
        // as a double. Other equalities stay SQLite's (and keep their indexes).
        const bool equal = IsSym(t, i, "=");
        if (equal || IsSym(t, i, "<>") || IsSym(t, i, "!=") || IsSym(t, i, "^=")) {
            const int la = OperandStart(out, Count(out)), re = OperandEnd(t, i + 1);
            const bool leftText = la >= 0 && la + 1 == Count(out) && IsLongNumberText(out[la]);
            const bool rightText = re == i + 2 && IsLongNumberText(t[i + 1]);
            if (leftText != rightText && la >= 0 && re > i + 1 && Repeatable(out, la, Count(out)) && Repeatable(t, i + 1, re)
                && !Assigns(t, i)) {
                const TToks r = Comparisons(TToks(t.begin() + i + 1, t.begin() + re));
                const TToks left(out.begin() + la, out.end());
                out.resize(la);
                AppendCompare(out, left, 0, Count(left), r, equal ? "=" : "<>", equal ? 5 : 6);
                i = re;
                continue;
            }
        }
        if (!code && !between) {
            // A sign before anything but a literal: SQLite would negate a long number through a double.
            const bool sign = IsSym(t, i, "-") && (out.empty() || !IsValueEnd(out.back())) && i + 1 < Count(t)
                              && t[i + 1].Kind != TTokKind::Number;
            const int e = sign ? OperandEnd(t, i + 1) : -1;
            if (e < 0 || !Repeatable(t, i + 1, e)) { out.push_back(t[i++]); continue; }
            const TToks operand = Comparisons(TToks(t.begin() + i + 1, t.begin() + e));
            out.push_back(WordTok(QStringLiteral("KS_SUB")));
            out.push_back(SymTok(QStringLiteral("(")));
            out.push_back(NumTok(QStringLiteral("0")));
            out.push_back(SymTok(QStringLiteral(",")));
            out.insert(out.end(), operand.begin(), operand.end());
            out.push_back(SymTok(QStringLiteral(")")));
            i = e;
            continue;
        }
        const bool negated = between && IsWordAt(out, Count(out) - 1, "NOT");
        // The left operand as already written out.
        const int lEnd = Count(out) - (negated ? 1 : 0);
        const int la = OperandStart(out, lEnd);
        if (code) {
            const int re = OperandEnd(t, i + 1);
            if (!Copyable(out, la, lEnd) || !Copyable(t, i + 1, re)) { out.push_back(t[i++]); continue; }
            const TToks r = Comparisons(TToks(t.begin() + i + 1, t.begin() + re));
            const TToks left(out.begin() + la, out.end());
            out.resize(la);
            AppendCompare(out, left, 0, Count(left), r, ops[code - 1], code);
            i = re;
            continue;
        }
        const int lowEnd = OperandEnd(t, i + 1);
        const int highEnd = lowEnd > 0 && IsWordAt(t, lowEnd, "AND") ? OperandEnd(t, lowEnd + 1) : -1;
        if (highEnd < 0 || !Copyable(out, la, lEnd) || !Copyable(t, i + 1, lowEnd) || !Copyable(t, lowEnd + 1, highEnd)) {
            out.push_back(t[i++]);
            continue;
        }
        const TToks low = Comparisons(TToks(t.begin() + i + 1, t.begin() + lowEnd));
        const TToks high = Comparisons(TToks(t.begin() + lowEnd + 1, t.begin() + highEnd));
        const TToks left(out.begin() + la, out.begin() + lEnd);
        out.resize(la);
        if (negated) out.push_back(WordTok(QStringLiteral("NOT")));
        out.push_back(SymTok(QStringLiteral("(")));
        AppendCompare(out, left, 0, Count(left), low, ">=", 4);
        out.push_back(WordTok(QStringLiteral("AND")));
        AppendCompare(out, left, 0, Count(left), high, "<=", 2);
        out.push_back(SymTok(QStringLiteral(")")));
        i = highEnd;
    }
    return out;
}

// SUM, AVG, MIN, MAX as the exact aggregates; analytic ones refuse long numbers instead.
void Aggregates(TToks& t)
{
    for (int i = 0; i + 1 < Count(t); ++i) {
        if (t[i].Kind != TTokKind::Word || !IsSym(t, i + 1, "(") || IsSym(t, i - 1, ".")) continue;
        const QString& w = t[i].Upper;
        if (w != QLatin1String("SUM") && w != QLatin1String("AVG") && w != QLatin1String("MIN") && w != QLatin1String("MAX")) continue;
        const int close = MatchParen(t, i + 1);
        if (close < 0) continue;
        if (!IsWordAt(t, close + 1, "OVER") && !IsWordAt(t, close + 1, "KEEP")) {
            t[i] = WordTok(QStringLiteral("KS_") + w);
            continue;
        }
        const int argStart = IsWordAt(t, i + 2, "DISTINCT") || IsWordAt(t, i + 2, "ALL") ? i + 3 : i + 2;
        const TToks tail = {SymTok(QStringLiteral(",")), StrTok(w), SymTok(QStringLiteral(")"))};
        t.insert(t.begin() + close, tail.begin(), tail.end());
        const TToks head = {WordTok(QStringLiteral("KS_SHORT")), SymTok(QStringLiteral("("))};
        t.insert(t.begin() + argStart, head.begin(), head.end());
    }
}

struct TSelectItem {
    int A, B;        // the expression
    QString Alias;   // its alias, empty when none
};

// The select list of the query block whose ORDER BY is at `order`; empty when it has none this
// pass reads.
std::vector<TSelectItem> SelectItems(const TToks& t, int order)
{
    int depth = 0, sel = -1;
    for (int k = order - 1; k >= 0 && sel < 0; --k) {
        if (IsSym(t, k, ")")) ++depth;
        else if (IsSym(t, k, "(")) { if (depth-- == 0) break; }
        else if (depth == 0 && IsWordAt(t, k, "SELECT")) sel = k;
    }
    std::vector<TSelectItem> items;
    if (sel < 0) return items;
    int k = sel + 1;
    if (IsWordAt(t, k, "DISTINCT") || IsWordAt(t, k, "UNIQUE") || IsWordAt(t, k, "ALL")) ++k;
    int start = k;
    depth = 0;
    for (; k < order; ++k) {
        const bool end = depth == 0 && (IsWordAt(t, k, "FROM") || IsWordAt(t, k, "INTO"));
        if (end || (depth == 0 && IsSym(t, k, ","))) {
            TSelectItem item{start, k, {}};
            if (k - start >= 2 && t[k - 1].IsName() && !IsSym(t, k - 2, ".")
                && (IsWordAt(t, k - 2, "AS") || IsValueEnd(t[k - 2]))) {
                item.Alias = t[k - 1].Name();
                item.B = IsWordAt(t, k - 2, "AS") ? k - 2 : k - 1;
            }
            items.push_back(item);
            if (end) return items;
            start = k + 1;
        } else if (IsSym(t, k, "(")) ++depth;
        else if (IsSym(t, k, ")")) --depth;
    }
    return {};
}

bool IsCompoundWord(const TTok& t)
{
    return t.Kind == TTokKind::Word
           && (t.Upper == QLatin1String("UNION") || t.Upper == QLatin1String("INTERSECT") || t.Upper == QLatin1String("EXCEPT")
               || t.Upper == QLatin1String("MINUS"));
}

// The compound query whose ORDER BY is at `order`: where its block starts, its first SELECT and
// that branch's FROM. False for a plain query, and for a compound whose first branch is in
// parentheses (only a WITH list may stand before it).
struct TCompound {
    int Start, First, From;
};

bool CompoundAt(const TToks& t, int order, TCompound& c)
{
    int depth = 0;
    c = {0, -1, -1};
    bool compound = false;
    for (int k = order - 1; k >= 0; --k) {
        if (IsSym(t, k, ")")) ++depth;
        else if (IsSym(t, k, "(")) {
            if (depth == 0) { c.Start = k + 1; break; }
            --depth;
        } else if (depth == 0 && IsCompoundWord(t[k])) compound = true;
        else if (depth == 0 && IsWordAt(t, k, "SELECT")) c.First = k;
    }
    if (!compound || c.First < 0) return false;
    depth = 0;
    for (int k = c.Start; k < c.First; ++k) {
        if (IsSym(t, k, "(")) {
            if (depth == 0 && !IsWordAt(t, k - 1, "AS")) return false;
            ++depth;
        } else if (IsSym(t, k, ")")) --depth;
    }
    depth = 0;
    for (int k = c.First + 1; k < order && c.From < 0; ++k) {
        if (IsSym(t, k, "(")) ++depth;
        else if (IsSym(t, k, ")")) --depth;
        else if (depth == 0 && IsWordAt(t, k, "FROM")) c.From = k;
    }
    return c.From >= 0;
}

// The name SQLite gives a select item of [a, b): its alias, a plain column's name; empty for
// what it names otherwise ("*", an expression without a heading).
QString ColumnName(const TToks& t, const TSelectItem& item)
{
    if (!item.Alias.isEmpty()) return item.Alias;
    const int a = item.A, b = item.B;
    if ((b - a) % 2 == 0 || !t[b - 1].IsName()) return {};
    for (int k = a; k < b; ++k)
        if ((k - a) % 2 == 0 ? !t[k].IsName() : !IsSym(t, k, ".")) return {};
    return t[b - 1].Name();
}

TTok WrapColumn(int place) { return NameTok(QStringLiteral("KS$%1").arg(place + 1)); }

// A compound query's ORDER BY can only name its columns, which SQLite sorts by kind first:
// "<compound> ORDER BY k" becomes "WITH KS$C(KS$1, ...) AS (<compound>) SELECT KS$1 AS name, ...
// FROM KS$C ORDER BY KS$n", whose keys the query's own ORDER BY pass makes exact; the columns
// are named by place, so two of one name stay apart. Where the first branch's columns have no
// names ("*" of a subquery) it is refused; a key that is neither a place nor a name stays
// SQLite's.
void WrapCompoundOrders(TToks& t)
{
    for (int i = 0; i + 1 < Count(t); ++i) {
        if (!(IsWordAt(t, i, "ORDER") && IsWordAt(t, i + 1, "BY"))) continue;
        TCompound c;
        if (!CompoundAt(t, i, c)) continue;
        QStringList names;
        for (const TSelectItem& item : SelectItems(t, c.From + 1)) names << ColumnName(t, item);
        if (names.isEmpty()) continue;
        if (names.contains(QString())) NotSupported(QStringLiteral("ORDER BY of a compound query over * of a subquery"));
        // The keys: places and names become the columns' places.
        TToks keys;
        int j = i + 2, itemStart = j, depth = 0;
        bool ok = true;
        for (; j <= Count(t) && ok; ++j) {
            const bool end = j == Count(t) || (depth == 0 && (IsSym(t, j, ")") || IsWordAt(t, j, "LIMIT") || IsWordAt(t, j, "OFFSET")
                                                                || IsWordAt(t, j, "FETCH") || IsWordAt(t, j, "FOR")));
            if (end || (depth == 0 && IsSym(t, j, ","))) {
                const TTok& key = t[itemStart];
                int place = -1;
                if (key.Kind == TTokKind::Number) place = key.Text.toInt() - 1;
                else if (key.IsName()) {
                    place = int(names.indexOf(key.Name()));
                    if (place >= 0 && names.indexOf(key.Name(), place + 1) >= 0)
                        throw rtl::EOraError(QStringLiteral("ORA-00960: ambiguous column naming in select list"));
                }
                ok = itemStart < j && place >= 0 && place < names.size();
                for (int k = itemStart + 1; k < j && ok; ++k)
                    ok = IsWordAt(t, k, "ASC") || IsWordAt(t, k, "DESC") || IsWordAt(t, k, "NULLS") || IsWordAt(t, k, "FIRST")
                         || IsWordAt(t, k, "LAST");
                if (!ok) break;
                if (!keys.empty()) keys.push_back(SymTok(QStringLiteral(",")));
                keys.push_back(WrapColumn(place));
                keys.insert(keys.end(), t.begin() + itemStart + 1, t.begin() + j);
                if (end) break;
                itemStart = j + 1;
            } else if (IsSym(t, j, "(")) ++depth;
            else if (IsSym(t, j, ")")) --depth;
        }
        if (!ok) continue;
        t.erase(t.begin() + i + 2, t.begin() + j);
        t.insert(t.begin() + i + 2, keys.begin(), keys.end());
        TToks select = {SymTok(QStringLiteral(")")), WordTok(QStringLiteral("SELECT"))};
        TToks head = {NameTok(QStringLiteral("KS$C")), SymTok(QStringLiteral("("))};
        for (int m = 0; m < names.size(); ++m) {
            if (m > 0) {
                select.push_back(SymTok(QStringLiteral(",")));
                head.push_back(SymTok(QStringLiteral(",")));
            }
            select.insert(select.end(), {WrapColumn(m), WordTok(QStringLiteral("AS")), NameTok(names[m])});
            head.push_back(WrapColumn(m));
        }
        select.insert(select.end(), {WordTok(QStringLiteral("FROM")), NameTok(QStringLiteral("KS$C"))});
        head.insert(head.end(), {SymTok(QStringLiteral(")")), WordTok(QStringLiteral("AS")), SymTok(QStringLiteral("("))});
        // After a WITH list of the query's own, one more; else a WITH of its own.
        bool withList = false;
        for (int k = c.Start; k < c.First && !withList; ++k) withList = IsWordAt(t, k, "WITH");
        head.insert(head.begin(), withList ? SymTok(QStringLiteral(",")) : WordTok(QStringLiteral("WITH")));
        t.insert(t.begin() + i, select.begin(), select.end());
        t.insert(t.begin() + c.First, head.begin(), head.end());
        i += Count(select) + Count(head) + 1;
    }
}

// A query block's ORDER BY keys, each as the three keys that order NUMBER exactly and the
// value itself.
void OrderKeys(TToks& t)
{
    for (int i = 0; i + 1 < Count(t); ++i) {
        if (!(IsWordAt(t, i, "ORDER") && IsWordAt(t, i + 1, "BY"))) continue;
        // A query's or a window's: not WITHIN GROUP's, nor a compound query's, whose keys must
        // name its columns.
        int depth = 0;
        bool plain = true;
        for (int k = i - 1; k >= 0 && plain; --k) {
            if (IsSym(t, k, ")")) ++depth;
            else if (IsSym(t, k, "(")) {
                if (depth == 0) {
                    plain = IsWordAt(t, k + 1, "SELECT") || IsWordAt(t, k + 1, "WITH") || IsWordAt(t, k - 1, "OVER");
                    break;
                }
                --depth;
            } else if (depth == 0 && t[k].Kind == TTokKind::Word
                       && (t[k].Upper == QLatin1String("UNION") || t[k].Upper == QLatin1String("INTERSECT")
                           || t[k].Upper == QLatin1String("EXCEPT")))
                plain = false;
        }
        if (!plain) continue;
        std::vector<std::pair<int, int>> items;   // expression ranges
        std::vector<int> ends;                     // after each item's ASC/DESC/NULLS words
        int start = i + 2, j = start;
        depth = 0;
        auto close = [&](int end) {
            int e = end;
            while (e > start && (IsWordAt(t, e - 1, "ASC") || IsWordAt(t, e - 1, "DESC") || IsWordAt(t, e - 1, "NULLS")
                                 || IsWordAt(t, e - 1, "FIRST") || IsWordAt(t, e - 1, "LAST")))
                --e;
            items.push_back({start, e});
            ends.push_back(end);
        };
        for (; j < Count(t); ++j) {
            if (IsSym(t, j, "(")) { ++depth; continue; }
            if (IsSym(t, j, ")")) { if (depth == 0) break; --depth; continue; }
            if (depth != 0) continue;
            if (IsSym(t, j, ",")) { close(j); start = j + 1; continue; }
            if (t[j].Kind == TTokKind::Word && (t[j].Upper == QLatin1String("LIMIT") || t[j].Upper == QLatin1String("OFFSET")
                                                || t[j].Upper == QLatin1String("FETCH") || t[j].Upper == QLatin1String("FOR")))
                break;
        }
        close(j);
        const std::vector<TSelectItem> selected = SelectItems(t, i);
        for (int k = static_cast<int>(items.size()) - 1; k >= 0; --k) {
            auto [a, b] = items[k];
            const int end = ends[k];
            // A column that sorts as it is (NativeOrderKeys).
            if (b - a >= 3 && IsWordAt(t, b - 2, "COLLATE") && t[b - 2].Pos < 0) continue;
            if (b - a == 1) {
                // A place in the select list or an alias: the item's expression, which is what
                // Oracle sorts by (SQLite would read a name inside a call as a column first).
                const TTok& key = t[a];
                int place = -1;
                if (key.Kind == TTokKind::Number) place = key.Text.toInt() - 1;
                else if (key.IsName())
                    for (int m = 0; m < static_cast<int>(selected.size()); ++m)
                        if (selected[m].Alias == key.Name()) place = m;
                if (place >= 0 && place < static_cast<int>(selected.size())) {
                    a = selected[place].A;
                    b = selected[place].B;
                } else if (key.Kind == TTokKind::Number) continue;
            }
            // A number item sorts nothing; as a key alone SQLite would read it as a place.
            if (b - a == 1 && t[a].Kind == TTokKind::Number) continue;
            // Text and dates, and what may not run thrice, stay as written; so does "*".
            if (b <= a || LooksTextual(t, a, b) || !Repeatable(t, a, b) || IsSym(t, b - 1, "*")) continue;
            const TToks expr(t.begin() + a, t.begin() + b);
            const TToks direction(t.begin() + items[k].second, t.begin() + end);
            TToks keys;
            for (const char* fn : {"KS_NK1", "KS_NK2", "KS_NK3"}) {
                const bool first = keys.empty();
                if (!first) keys.push_back(SymTok(QStringLiteral(",")));
                keys.push_back(WordTok(QString::fromLatin1(fn)));
                keys.push_back(SymTok(QStringLiteral("(")));
                keys.insert(keys.end(), expr.begin(), expr.end());
                keys.push_back(SymTok(QStringLiteral(")")));
                // The first key keeps NULLS FIRST/LAST; the others only the direction.
                for (const TTok& d : direction)
                    if (first || d.Upper == QLatin1String("ASC") || d.Upper == QLatin1String("DESC")) keys.push_back(d);
            }
            // Texts have no number keys (all three tie): the value itself orders them last, with
            // its own collation (a ROWID's), which a function's result would lose.
            keys.push_back(SymTok(QStringLiteral(",")));
            keys.insert(keys.end(), expr.begin(), expr.end());
            keys.insert(keys.end(), direction.begin(), direction.end());
            t.erase(t.begin() + items[k].first, t.begin() + end);
            t.insert(t.begin() + items[k].first, keys.begin(), keys.end());
        }
    }
}

// The values of [a, b) split at its top-level commas.
std::vector<std::pair<int, int>> Split(const TToks& t, int a, int b)
{
    std::vector<std::pair<int, int>> parts;
    int depth = 0, start = a;
    for (int k = a; k < b; ++k) {
        if (IsSym(t, k, "(")) ++depth;
        else if (IsSym(t, k, ")")) --depth;
        else if (depth == 0 && IsSym(t, k, ",")) { parts.push_back({start, k}); start = k + 1; }
    }
    parts.push_back({start, b});
    return parts;
}

// The function a value written to the column goes through: KS_NUMBER for a NUMBER column, KS_RAW
// (a text is hexadecimal) for a RAW one, KS_TEXT for a text one (a number becomes Oracle's text of
// it, ".5", where TEXT affinity would write "0.5"); empty for any other.
QString TargetConversion(const TNameResolver& r, const QString& physical, const QString& column)
{
    const QString type = r.ColumnType(physical, column);
    if (type.startsWith(QLatin1String("NUMBER")) || type.startsWith(QLatin1String("FLOAT"))) return QStringLiteral("KS_NUMBER");
    if (type.startsWith(QLatin1String("RAW("))) return QStringLiteral("KS_RAW");
    static const QStringList kText = {QStringLiteral("VARCHAR2("), QStringLiteral("NVARCHAR2("), QStringLiteral("VARCHAR("),
                                      QStringLiteral("CHAR("), QStringLiteral("NCHAR(")};
    for (const QString& prefix : kText)
        if (type.startsWith(prefix)) return QStringLiteral("KS_TEXT");
    if (type == QLatin1String("CLOB") || type == QLatin1String("NCLOB") || type == QLatin1String("LONG")) return QStringLiteral("KS_TEXT");
    return {};
}

// A value that needs no conversion: a numeric literal, NULL, DEFAULT.
bool PlainValue(const TToks& t, int a, int b)
{
    if (b - a == 1 && (IsWordAt(t, a, "NULL") || IsWordAt(t, a, "DEFAULT"))) return true;
    if (b - a == 2 && (IsSym(t, a, "-") || IsSym(t, a, "+"))) ++a;
    return b - a == 1 && t[a].Kind == TTokKind::Number;
}

// Each value of [a, b) whose column converts what it is given (TargetConversion), as FUNCTION(value), from the last on.
void WrapValues(TToks& t, const std::vector<std::pair<int, int>>& values, const std::vector<QString>& wrap, std::vector<int>* textBinds)
{
    for (int k = std::min(int(values.size()), int(wrap.size())) - 1; k >= 0; --k) {
        const auto [a, b] = values[k];
        if (wrap[k].isEmpty() || b <= a) continue;
        if (textBinds && b - a == 1 && t[a].Kind == TTokKind::Bind && wrap[k] == QLatin1String("KS_TEXT") && t[a].Text.startsWith(u'?'))
            textBinds->push_back(QStringView(t[a].Text).mid(1).toInt());
        if (b - a == 1 && (IsWordAt(t, a, "NULL") || IsWordAt(t, a, "DEFAULT"))) continue;
        if (wrap[k] == QLatin1String("KS_NUMBER") && PlainValue(t, a, b)) continue;
        if (wrap[k] == QLatin1String("KS_TEXT") && b - a == 1 && t[a].Kind == TTokKind::String) continue;
        t.insert(t.begin() + b, SymTok(QStringLiteral(")")));
        t.insert(t.begin() + a, {WordTok(wrap[k]), SymTok(QStringLiteral("("))});
    }
}

} // namespace

void ExpandCompoundStars(TToks& t, const TNameResolver& resolver)
{
    if (!resolver.Columns) return;
    for (int i = 0; i + 1 < Count(t); ++i) {
        if (!(IsWordAt(t, i, "ORDER") && IsWordAt(t, i + 1, "BY"))) continue;
        TCompound c;
        if (!CompoundAt(t, i, c)) continue;
        const std::vector<TSelectItem> items = SelectItems(t, c.From + 1);
        QList<QPair<QString, QString>> tables;
        bool read = false;
        for (int k = int(items.size()) - 1; k >= 0; --k) {
            const int a = items[k].A, b = items[k].B;
            // "*", "t.*", "o.t.*"
            if (!IsSym(t, b - 1, "*") || !(b - a == 1 || ((b - a == 3 || b - a == 5) && IsSym(t, b - 2, ".")))) continue;
            if (!read) {
                tables = FromListTables(t, c.From, i, resolver);
                read = true;
            }
            const QString qualifier = b - a == 1 ? QString() : t[b - 3].Name();
            TToks columns;
            bool known = true;
            for (const auto& [alias, physical] : tables) {
                if (!qualifier.isEmpty() && alias != qualifier) continue;
                const QStringList names = physical.isEmpty() ? QStringList() : resolver.Columns(physical);
                known = !names.isEmpty();
                if (!known) break;
                for (const QString& name : names) {
                    if (!columns.empty()) columns.push_back(SymTok(QStringLiteral(",")));
                    columns.insert(columns.end(), {NameTok(alias), SymTok(QStringLiteral(".")), NameTok(name)});
                }
            }
            // What stays "*" the wrap refuses.
            if (!known || columns.empty()) continue;
            t.erase(t.begin() + a, t.begin() + b);
            t.insert(t.begin() + a, columns.begin(), columns.end());
            i += Count(columns) - (b - a);
        }
    }
}

void NativeOrderKeys(TToks& t, const TNameResolver& resolver)
{
    if (!resolver.SortColumn || !resolver.Columns) return;
    for (int i = 0; i + 1 < Count(t); ++i) {
        if (!(IsWordAt(t, i, "ORDER") && IsWordAt(t, i + 1, "BY"))) continue;
        // A query block's own: its FROM and SELECT before it, no compound, not a window's.
        int depth = 0, from = -1, select = -1;
        bool plain = true;
        for (int k = i - 1; k >= 0 && plain && select < 0; --k) {
            if (IsSym(t, k, ")")) ++depth;
            else if (IsSym(t, k, "(")) {
                if (depth-- == 0) plain = false;
            } else if (depth == 0 && IsCompoundWord(t[k])) plain = false;
            else if (depth == 0 && from < 0 && IsWordAt(t, k, "FROM")) from = k;
            else if (depth == 0 && IsWordAt(t, k, "SELECT")) select = k;
        }
        if (!plain || from < 0 || select < 0) continue;
        // An outer join, a (+) or a grouping by sets may bring NULLs into a NOT NULL column.
        bool nulls = false;
        for (int k = from + 1; k < i && !nulls; ++k)
            nulls = IsWordAt(t, k, "LEFT") || IsWordAt(t, k, "RIGHT") || IsWordAt(t, k, "FULL") || IsWordAt(t, k, "OUTER")
                    || IsWordAt(t, k, "ROLLUP") || IsWordAt(t, k, "CUBE") || IsWordAt(t, k, "GROUPING")
                    || (IsSym(t, k, "(") && IsSym(t, k + 1, "+") && IsSym(t, k + 2, ")"));
        const QList<QPair<QString, QString>> tables = FromListTables(t, from, i, resolver);
        const std::vector<TSelectItem> selected = SelectItems(t, i);
        // The items, from the last on.
        std::vector<std::pair<int, int>> items;
        int start = i + 2, j = start;
        depth = 0;
        for (; j < Count(t); ++j) {
            if (IsSym(t, j, "(")) ++depth;
            else if (IsSym(t, j, ")")) { if (depth-- == 0) break; }
            else if (depth == 0 && IsSym(t, j, ",")) { items.push_back({start, j}); start = j + 1; }
            else if (depth == 0 && (IsWordAt(t, j, "LIMIT") || IsWordAt(t, j, "OFFSET") || IsWordAt(t, j, "FETCH") || IsWordAt(t, j, "FOR")))
                break;
        }
        items.push_back({start, j});
        for (int m = int(items.size()) - 1; m >= 0; --m) {
            const auto [s, e] = items[m];
            int b = e;
            bool desc = false, hasNulls = false;
            while (b > s && (IsWordAt(t, b - 1, "ASC") || IsWordAt(t, b - 1, "DESC") || IsWordAt(t, b - 1, "NULLS")
                             || IsWordAt(t, b - 1, "FIRST") || IsWordAt(t, b - 1, "LAST"))) {
                desc = desc || IsWordAt(t, b - 1, "DESC");
                hasNulls = hasNulls || IsWordAt(t, b - 1, "NULLS");
                --b;
            }
            // The column: a name, qualifier.name, or a place in the select list that is one.
            int a = s, ca = s, cb = b;
            if (b - a == 1 && t[a].Kind == TTokKind::Number) {
                const int place = t[a].Text.toInt() - 1;
                if (place < 0 || place >= int(selected.size())) continue;
                ca = selected[size_t(place)].A;
                cb = selected[size_t(place)].B;
            } else if (b - a == 1 && t[a].IsName()) {
                // A select item's alias is what Oracle sorts by.
                bool alias = false;
                for (const TSelectItem& item : selected) alias = alias || item.Alias == t[a].Name();
                if (alias) continue;
            }
            QString qualifier, column;
            if (cb - ca == 1 && t[ca].IsName() && !(t[ca].IsWord() && Keywords().contains(t[ca].Upper))) column = t[ca].Name();
            else if (cb - ca == 3 && t[ca].IsName() && IsSym(t, ca + 1, ".") && t[ca + 2].IsName()) {
                qualifier = t[ca].Name();
                column = t[ca + 2].Name();
            } else continue;
            // The one table of the FROM list that has it (a subquery's columns are not known).
            QString physical;
            int found = 0;
            for (const auto& [name, phys] : tables) {
                if (!qualifier.isEmpty() && name != qualifier) continue;
                if (phys.isEmpty()) { found = 2; break; }
                if (resolver.Columns(phys).contains(column)) { physical = phys; ++found; }
            }
            if (found != 1) continue;
            const TSortColumn sort = resolver.SortColumn(physical, column);
            if (!sort.Plain) continue;
            // "column COLLATE c": SQLite's own order, which an index of the column gives; for a
            // NOT NULL column the NULLs' place is left as SQLite's, which the index has too.
            TToks add = {WordTok(QStringLiteral("COLLATE")), WordTok(sort.Collation)};
            if (sort.NotNull && !nulls && !hasNulls)
                t.insert(t.begin() + e, {WordTok(QStringLiteral("NULLS")), WordTok(desc ? QStringLiteral("LAST") : QStringLiteral("FIRST"))});
            t.insert(t.begin() + b, add.begin(), add.end());
        }
    }
}

void ConvertNumberTargets(TToks& t, const TNameResolver& resolver, std::vector<int>* textBinds)
{
    if (!resolver.Columns || !resolver.ColumnType) return;
    const bool insert = IsWordAt(t, 0, "INSERT") && IsWordAt(t, 1, "INTO");
    if (!insert && !IsWordAt(t, 0, "UPDATE")) return;
    int i = insert ? 2 : 1;
    if (i >= Count(t) || !t[i].IsName()) return;
    const QString physical = t[i].Name();
    if (!insert) {
        // SET column = value, (column, ...) = (SELECT value, ... FROM ...), ...
        int set = i + 1, depth = 0;
        while (set < Count(t) && !IsWordAt(t, set, "SET")) ++set;
        int end = set + 1;
        for (; end < Count(t); ++end) {
            if (IsSym(t, end, "(")) ++depth;
            else if (IsSym(t, end, ")")) --depth;
            else if (depth == 0 && (IsWordAt(t, end, "WHERE") || IsWordAt(t, end, "FROM") || IsWordAt(t, end, "RETURNING"))) break;
        }
        if (set >= Count(t)) return;
        std::vector<std::pair<int, int>> values;
        std::vector<QString> number;
        for (const auto& [a, b] : Split(t, set + 1, end)) {
            if (b - a >= 3 && t[a].IsName() && IsSym(t, a + 1, "=")) {
                values.push_back({a + 2, b});
                number.push_back(TargetConversion(resolver, physical, t[a].Name()));
                continue;
            }
            const int close = IsSym(t, a, "(") ? MatchParen(t, a) : -1;
            if (close < 0 || !IsSym(t, close + 1, "=") || !IsSym(t, close + 2, "(") || !IsWordAt(t, close + 3, "SELECT")) continue;
            // The query's items, when it is one block whose items are the values (not "*", not a compound).
            const int queryEnd = MatchParen(t, close + 2);
            int from = -1, depth = 0;
            bool plain = queryEnd > 0;
            for (int k = close + 4; k < queryEnd && plain; ++k) {
                if (IsSym(t, k, "(")) ++depth;
                else if (IsSym(t, k, ")")) --depth;
                else if (depth == 0 && IsCompoundWord(t[k])) plain = false;
                else if (depth == 0 && from < 0 && IsWordAt(t, k, "FROM")) from = k;
            }
            const auto targets = Split(t, a + 1, close);
            const std::vector<TSelectItem> items = plain && from > 0 ? SelectItems(t, from + 1) : std::vector<TSelectItem>();
            if (items.size() != targets.size()) continue;
            for (size_t m = 0; m < items.size(); ++m) {
                const auto [ca, cb] = targets[m];
                values.push_back({items[m].A, items[m].B});
                number.push_back(cb - ca == 1 && t[ca].IsName() && !IsSym(t, items[m].B - 1, "*")
                                     ? TargetConversion(resolver, physical, t[ca].Name()) : QString());
            }
        }
        WrapValues(t, values, number, textBinds);
        return;
    }
    // INSERT INTO target [alias] [(columns)] VALUES (...) | query
    ++i;
    if (i < Count(t) && t[i].IsName() && !IsWordAt(t, i, "VALUES") && !IsWordAt(t, i, "SELECT") && !IsWordAt(t, i, "WITH")) ++i;
    QStringList columns;
    if (IsSym(t, i, "(") && !IsWordAt(t, i + 1, "SELECT") && !IsWordAt(t, i + 1, "WITH")) {
        const int close = MatchParen(t, i);
        if (close < 0) return;
        for (const auto& [a, b] : Split(t, i + 1, close))
            columns << (b > a && t[b - 1].IsName() ? t[b - 1].Name() : QString());
        i = close + 1;
    } else columns = resolver.Columns(physical);
    std::vector<QString> number;
    bool any = false;
    for (const QString& c : columns) {
        number.push_back(c.isEmpty() ? QString() : TargetConversion(resolver, physical, c));
        any = any || !number.back().isEmpty();
    }
    if (!any) return;
    if (IsWordAt(t, i, "VALUES") && IsSym(t, i + 1, "(")) {
        const int close = MatchParen(t, i + 1);
        if (close > 0) WrapValues(t, Split(t, i + 2, close), number, textBinds);
        return;
    }
    if (!IsWordAt(t, i, "SELECT") && !IsWordAt(t, i, "WITH")) return;
    // A query: WITH KS$V(KS$1, ...) AS (query) SELECT KS$1, KS_NUMBER(KS$2), ... FROM KS$V; a
    // query of another width fails there as it would in the insert (ORA-00913, ORA-00947).
    TToks head = {WordTok(QStringLiteral("WITH")), NameTok(QStringLiteral("KS$V")), SymTok(QStringLiteral("("))};
    TToks select = {SymTok(QStringLiteral(")")), WordTok(QStringLiteral("SELECT"))};
    std::vector<std::pair<int, int>> values;
    for (int m = 0; m < columns.size(); ++m) {
        if (m > 0) {
            head.push_back(SymTok(QStringLiteral(",")));
            select.push_back(SymTok(QStringLiteral(",")));
        }
        head.push_back(WrapColumn(m));
        values.push_back({Count(select), Count(select) + 1});
        select.push_back(WrapColumn(m));
    }
    WrapValues(select, values, number, nullptr);
    select.insert(select.end(), {WordTok(QStringLiteral("FROM")), NameTok(QStringLiteral("KS$V"))});
    head.insert(head.end(), {SymTok(QStringLiteral(")")), WordTok(QStringLiteral("AS")), SymTok(QStringLiteral("("))});
    t.insert(t.end(), select.begin(), select.end());
    t.insert(t.begin() + i, head.begin(), head.end());
}

TToks RewriteExactNumbers(const TToks& s)
{
    TToks t = Comparisons(s);
    Aggregates(t);
    WrapCompoundOrders(t);
    OrderKeys(t);
    return t;
}

} // namespace dac::standin
