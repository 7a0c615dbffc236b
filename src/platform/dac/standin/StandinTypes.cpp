// The Oracle types of a query's select items, read from what the statement
// says (literals, casts, functions and the columns they take) rather than from
// the values SQLite happens to return; and, by the same reading, the implicit
// conversions Oracle makes where a comparison meets a number or a date with a
// text (SQLite would compare them by storage class or by a column's affinity).

#include "platform/dac/standin/StandinCompared.h"

#include "platform/rtl/SysUtils.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <deque>

namespace dac::standin {

namespace {

// The end of the group opened at i ("(" or CASE), or i + 1 for other tokens.
int Skip(const TToks& t, int i)
{
    if (IsSym(t, i, "(")) { const int c = MatchParen(t, i); return c < 0 ? static_cast<int>(t.size()) : c + 1; }
    if (IsWordAt(t, i, "CASE")) { const int c = MatchCase(t, i); return c < 0 ? static_cast<int>(t.size()) : c + 1; }
    return i + 1;
}

// [from, to) split at commas of depth 0.
std::vector<std::pair<int, int>> Split(const TToks& t, int from, int to, const char* sep = ",")
{
    std::vector<std::pair<int, int>> out;
    int start = from;
    for (int i = from; i < to;) {
        if (IsSym(t, i, sep)) { out.push_back({start, i}); start = ++i; continue; }
        i = Skip(t, i);
    }
    out.push_back({start, to});
    return out;
}

int FindWord(const TToks& t, int from, int to, std::initializer_list<const char*> words)
{
    for (int i = from; i < to;) {
        for (const char* w : words)
            if (IsWordAt(t, i, w)) return i;
        i = Skip(t, i);
    }
    return -1;
}

const QSet<QString>& TextFunctions()
{
    static const QSet<QString> s = {
        QStringLiteral("TO_CHAR"), QStringLiteral("TO_NCHAR"), QStringLiteral("CHR"), QStringLiteral("LPAD"), QStringLiteral("RPAD"),
        QStringLiteral("SUBSTR"), QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("INITCAP"), QStringLiteral("TRIM"),
        QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("REPLACE"), QStringLiteral("TRANSLATE"), QStringLiteral("CONCAT"),
        QStringLiteral("RAWTOHEX"), QStringLiteral("USERENV"), QStringLiteral("SYS_CONTEXT"), QStringLiteral("REGEXP_SUBSTR"),
        QStringLiteral("REGEXP_REPLACE"), QStringLiteral("NLS_UPPER"), QStringLiteral("NLS_LOWER"), QStringLiteral("ROWIDTOCHAR"),
        QStringLiteral("SOUNDEX"), QStringLiteral("DUMP"), QStringLiteral("LISTAGG")};
    return s;
}

const QSet<QString>& NumberFunctions()
{
    static const QSet<QString> s = {
        QStringLiteral("TO_NUMBER"), QStringLiteral("LENGTH"), QStringLiteral("LENGTHB"), QStringLiteral("INSTR"), QStringLiteral("MOD"), QStringLiteral("ABS"),
        QStringLiteral("CEIL"), QStringLiteral("FLOOR"), QStringLiteral("POWER"), QStringLiteral("SQRT"), QStringLiteral("SIGN"),
        QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("STDDEV"), QStringLiteral("VARIANCE"),
        QStringLiteral("MEDIAN"), QStringLiteral("MONTHS_BETWEEN"), QStringLiteral("BITAND"), QStringLiteral("ROW_NUMBER"),
        QStringLiteral("RANK"), QStringLiteral("DENSE_RANK"), QStringLiteral("NTILE"), QStringLiteral("ASCII"), QStringLiteral("REGEXP_INSTR"),
        QStringLiteral("REGEXP_COUNT"), QStringLiteral("EXTRACT"), QStringLiteral("CUME_DIST"), QStringLiteral("PERCENT_RANK"),
        QStringLiteral("LN"), QStringLiteral("EXP"), QStringLiteral("LOG"), QStringLiteral("UID"), QStringLiteral("ROWNUM"),
        QStringLiteral("LEVEL"), QStringLiteral("VSIZE"), QStringLiteral("UNISTR_LENGTH")};
    return s;
}

// Functions whose type is that of one argument (its index).
int ArgumentTypeOf(const QString& fn)
{
    static const QHash<QString, int> h = {
        {QStringLiteral("NVL"), 0}, {QStringLiteral("COALESCE"), 0}, {QStringLiteral("GREATEST"), 0}, {QStringLiteral("LEAST"), 0},
        {QStringLiteral("MAX"), 0}, {QStringLiteral("MIN"), 0}, {QStringLiteral("FIRST_VALUE"), 0}, {QStringLiteral("LAST_VALUE"), 0},
        {QStringLiteral("LAG"), 0}, {QStringLiteral("LEAD"), 0}, {QStringLiteral("NULLIF"), 0}, {QStringLiteral("ANY_VALUE"), 0},
        {QStringLiteral("TRUNC"), 0}, {QStringLiteral("ROUND"), 0}, {QStringLiteral("NVL2"), 1}, {QStringLiteral("DECODE"), 2},
        {QStringLiteral("NTH_VALUE"), 0}};
    return h.value(fn, -1);
}

class TTyper {
public:
    TTyper(const TToks& t, const TNameResolver& r) : T(t), R(r) {}

    // The type of [a, b) with the columns of `tables` in reach.
    QString TypeIn(int a, int b, const QList<QPair<QString, QString>>& tables)
    {
        Tables = tables;
        return Expr(a, b);
    }

    // A select item: its value's tokens [A, B) (without its alias) and its type.
    struct TItem {
        int A, B;
        QString Type;
    };

    // The select items of the query block whose SELECT is at sel; end: the block's end.
    std::vector<TItem> BlockItems(int sel, int end, QStringList* fromTables)
    {
        int k = sel + 1;
        if (IsWordAt(T, k, "DISTINCT") || IsWordAt(T, k, "UNIQUE") || IsWordAt(T, k, "ALL")) ++k;
        const int from = FindWord(T, k, end, {"FROM"});
        const int itemsEnd = from < 0 ? end : from;
        // The tables of the FROM list: alias (or name) -> physical table.
        QList<QPair<QString, QString>> saved = Tables;
        Tables = from < 0 ? QList<QPair<QString, QString>>() : FromListTables(T, from, end, R);
        if (fromTables)
            for (const auto& t : Tables)
                if (!t.second.isEmpty()) *fromTables << t.second;
        std::vector<TItem> items;
        for (const auto& [a, b] : Split(T, k, itemsEnd)) items.push_back(Item(a, b));
        Tables = saved;
        return items;
    }

    QStringList Block(int sel, int end, QStringList* fromTables)
    {
        QStringList types;
        for (const TItem& item : BlockItems(sel, end, fromTables)) types << item.Type;
        return types;
    }

private:
    // A select item without its alias.
    TItem Item(int a, int b)
    {
        if (b - a >= 2 && T[b - 1].IsName() && !IsSym(T, b - 2, ".")) {
            const TTok& p = T[b - 2];
            const bool valueEnd = p.Kind == TTokKind::String || p.Kind == TTokKind::Number || p.Kind == TTokKind::Bind
                                  || p.Kind == TTokKind::QuotedIdent || IsSym(T, b - 2, ")") || p.IsWord();
            if (IsWordAt(T, b - 2, "AS")) b -= 2;
            else if (valueEnd && !IsWordAt(T, b - 1, "END")) --b;
        }
        if (IsSym(T, b - 1, "*") && (b - a == 1 || IsSym(T, b - 2, "."))) return {a, b, QStringLiteral("*")};   // all columns of a table
        return {a, b, Expr(a, b)};
    }

    QString ColumnType(const QString& qualifier, const QString& column) const
    {
        if (!R.ColumnType) return {};
        for (const auto& [alias, physical] : Tables) {
            if (physical.isEmpty() || (!qualifier.isEmpty() && alias != qualifier)) continue;
            const QString t = R.ColumnType(physical, column);
            if (!t.isEmpty()) return t;
        }
        return {};
    }

    static bool IsDate(const QString& type) { return type == QLatin1String("DATE"); }
    static bool IsTimestamp(const QString& type) { return type.startsWith(QLatin1String("TIMESTAMP")); }

    QString Expr(int a, int b)
    {
        if (a >= b) return {};
        // Operators at depth 0: concatenation gives text, arithmetic a number or a date.
        bool concat = false, arith = false;
        int firstOp = -1;
        for (int i = a; i < b;) {
            if (IsSym(T, i, "||")) concat = true;
            if ((IsSym(T, i, "+") || IsSym(T, i, "-") || IsSym(T, i, "*") || IsSym(T, i, "/")) && i > a) {
                arith = true;
                if (firstOp < 0) firstOp = i;
            }
            i = Skip(T, i);
        }
        if (concat) return QStringLiteral("VARCHAR2(4000)");
        if (IsSym(T, a, "-") || IsSym(T, a, "+")) return QStringLiteral("NUMBER");
        if (arith) {
            const QString left = Expr(a, firstOp);
            if ((IsDate(left) || IsTimestamp(left)) && (IsSym(T, firstOp, "+") || IsSym(T, firstOp, "-"))) {
                const QString right = Expr(firstOp + 1, b);
                // DATE - DATE counts days; with a timestamp it is an interval to the nanosecond.
                if (IsDate(right) || IsTimestamp(right)) {
                    if (!IsSym(T, firstOp, "-")) return QString();
                    return IsDate(left) && IsDate(right) ? QStringLiteral("NUMBER") : QStringLiteral("INTERVAL DAY(9) TO SECOND(9)");
                }
                if (right.startsWith(QLatin1String("INTERVAL DAY"))) return left;
                return QStringLiteral("DATE");
            }
            return QStringLiteral("NUMBER");
        }
        const TTok& t = T[a];
        if (b - a == 1) {
            if (t.Kind == TTokKind::String) return t.Text.isEmpty() ? QString() : QStringLiteral("CHAR(%1)").arg(t.Text.size());
            if (t.Kind == TTokKind::Number) return QStringLiteral("NUMBER");
            if (t.Kind == TTokKind::Word) {
                if (t.Upper == QLatin1String("SYSDATE") || t.Upper == QLatin1String("CURRENT_DATE")) return QStringLiteral("DATE");
                if (t.Upper == QLatin1String("SYSTIMESTAMP") || t.Upper == QLatin1String("CURRENT_TIMESTAMP") || t.Upper == QLatin1String("LOCALTIMESTAMP"))
                    return QStringLiteral("TIMESTAMP(6)");
                if (t.Upper == QLatin1String("USER")) return QStringLiteral("VARCHAR2(128)");
                if (t.Upper == QLatin1String("ROWID")) return QStringLiteral("ROWID");
                if (NumberFunctions().contains(t.Upper)) return QStringLiteral("NUMBER");   // ROWNUM, LEVEL, UID
            }
            if (t.IsName()) return ColumnType(QString(), t.Name());
            return {};
        }
        if (b - a == 3 && t.IsName() && IsSym(T, a + 1, ".") && T[a + 2].IsName())
            return IsWordAt(T, a + 2, "ROWID") ? QStringLiteral("ROWID") : ColumnType(t.Name(), T[a + 2].Name());
        if (b - a >= 3 && t.Kind == TTokKind::Word && t.Upper == QLatin1String("INTERVAL") && T[a + 1].Kind == TTokKind::String)
            return QStringLiteral("INTERVAL DAY(9) TO SECOND(9)");
        if (b - a == 2 && t.Kind == TTokKind::Word && T[a + 1].Kind == TTokKind::String) {
            if (t.Upper == QLatin1String("DATE")) return QStringLiteral("DATE");
            if (t.Upper == QLatin1String("TIMESTAMP")) return QStringLiteral("TIMESTAMP(9)");
        }
        if (IsSym(T, a, "(") && Skip(T, a) == b) {
            if (IsWordAt(T, a + 1, "SELECT")) {
                const QStringList inner = Block(a + 1, b - 1, nullptr);
                return inner.size() == 1 ? inner[0] : QString();
            }
            return Expr(a + 1, b - 1);
        }
        if (IsWordAt(T, a, "CASE") && Skip(T, a) == b) {
            // The first THEN (or ELSE) result that says its type.
            for (int i = a + 1; i < b - 1;) {
                if (IsWordAt(T, i, "THEN") || IsWordAt(T, i, "ELSE")) {
                    int e = i + 1;
                    while (e < b - 1 && !IsWordAt(T, e, "WHEN") && !IsWordAt(T, e, "ELSE") && !IsWordAt(T, e, "END")) e = Skip(T, e);
                    const QString r = Expr(i + 1, e);
                    if (!r.isEmpty()) return r;
                    i = e;
                    continue;
                }
                i = Skip(T, i);
            }
            return {};
        }
        // [SYS.]DBMS_LOB.member(args): SUBSTR gives a CLOB's text or a BLOB's RAW, the others numbers.
        if (int p = IsWordAt(T, a, "SYS") && IsSym(T, a + 1, ".") ? a + 2 : a;
            IsWordAt(T, p, "DBMS_LOB") && IsSym(T, p + 1, ".") && p + 2 < b && T[p + 2].IsWord() && IsSym(T, p + 3, "(")
            && MatchParen(T, p + 3) == b - 1) {
            if (!IsWordAt(T, p + 2, "SUBSTR")) return QStringLiteral("NUMBER");
            const auto args = Split(T, p + 4, b - 1);
            if (args.empty()) return {};
            const QString lob = Expr(args[0].first, args[0].second);
            return lob == QLatin1String("BLOB") || lob.startsWith(QLatin1String("RAW")) ? QStringLiteral("RAW(2000)") : QStringLiteral("VARCHAR2(4000)");
        }
        // name(args) [OVER (...)] [KEEP ...]
        if (t.Kind == TTokKind::Word && IsSym(T, a + 1, "(")) {
            const int close = MatchParen(T, a + 1);
            if (close < 0) return {};
            const QString& fn = t.Upper;
            if (fn == QLatin1String("CAST")) {
                const int as = FindWord(T, a + 2, close, {"AS"});
                return as < 0 ? QString() : JoinTokens(T, as + 1, close);
            }
            if (TextFunctions().contains(fn)) return QStringLiteral("VARCHAR2(4000)");
            if (NumberFunctions().contains(fn)) return QStringLiteral("NUMBER");
            if (fn == QLatin1String("TO_DATE") || fn == QLatin1String("ADD_MONTHS") || fn == QLatin1String("LAST_DAY") || fn == QLatin1String("NEXT_DAY"))
                return QStringLiteral("DATE");
            if (fn == QLatin1String("TO_TIMESTAMP")) return QStringLiteral("TIMESTAMP(9)");
            if (fn == QLatin1String("TO_TIMESTAMP_TZ")) return QStringLiteral("TIMESTAMP(9) WITH TIME ZONE");
            if (fn == QLatin1String("TO_YMINTERVAL")) return QStringLiteral("INTERVAL YEAR(9) TO MONTH");
            if (fn == QLatin1String("TO_DSINTERVAL")) return QStringLiteral("INTERVAL DAY(9) TO SECOND(9)");
            if (fn == QLatin1String("TO_CLOB") || fn == QLatin1String("EMPTY_CLOB")) return QStringLiteral("CLOB");
            if (fn == QLatin1String("TO_BLOB") || fn == QLatin1String("EMPTY_BLOB")) return QStringLiteral("BLOB");
            if (fn == QLatin1String("HEXTORAW")) return QStringLiteral("RAW(2000)");
            if (fn == QLatin1String("SYS_GUID")) return QStringLiteral("RAW(16)");
            if (fn == QLatin1String("CHARTOROWID")) return QStringLiteral("ROWID");
            const int arg = ArgumentTypeOf(fn);
            if (arg >= 0) {
                const auto args = Split(T, a + 2, close);
                if (arg < static_cast<int>(args.size())) {
                    int from = args[arg].first;
                    if (IsWordAt(T, from, "DISTINCT") || IsWordAt(T, from, "ALL")) ++from;
                    const QString r = Expr(from, args[arg].second);
                    // TRUNC and ROUND of a date are dates; of anything else, numbers.
                    if (fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND"))
                        return IsDate(r) || IsTimestamp(r) ? QStringLiteral("DATE") : QStringLiteral("NUMBER");
                    return r;
                }
            }
        }
        return {};
    }

    const TToks& T;
    const TNameResolver& R;
    QList<QPair<QString, QString>> Tables;
};

// How a compared operand takes part in Oracle's implicit conversion.
enum class TCmp { Other, Number, Text, Date, Timestamp, Bind };

TCmp CmpKind(const QString& type)
{
    if (type.startsWith(QLatin1String("NUMBER")) || type.startsWith(QLatin1String("FLOAT")) || type.startsWith(QLatin1String("BINARY_"))
        || type == QLatin1String("INTEGER"))
        return TCmp::Number;
    if (type.startsWith(QLatin1String("VARCHAR")) || type.startsWith(QLatin1String("NVARCHAR2")) || type.startsWith(QLatin1String("CHAR"))
        || type.startsWith(QLatin1String("NCHAR")))
        return TCmp::Text;
    if (type == QLatin1String("DATE")) return TCmp::Date;
    if (type.startsWith(QLatin1String("TIMESTAMP")) && !type.contains(QLatin1String(" WITH "))) return TCmp::Timestamp;
    return TCmp::Other;
}

// The conversion Oracle applies to an operand of kind `from` compared with one of kind `to`
// (null: none). A bind converts only to a number: TO_NUMBER leaves a number bound as one, and a
// bind's date or timestamp may carry more than a text of NLS_DATE_FORMAT would. A text compared
// with a bind stays SQLite's: which side converts depends on the bound value, and an index of the
// text column serves the usual text bind.
const char* Conversion(TCmp to, TCmp from)
{
    if (to == TCmp::Number && (from == TCmp::Text || from == TCmp::Bind)) return "TO_NUMBER";
    if (from != TCmp::Text) return nullptr;
    if (to == TCmp::Date) return "TO_DATE";
    if (to == TCmp::Timestamp) return "TO_TIMESTAMP";
    return nullptr;
}

// =, <>, !=, ^=, <, <=, >, >=
bool IsComparisonTok(const TTok& t)
{
    return t.Kind == TTokKind::Symbol
           && (t.Text == QLatin1String("=") || t.Text == QLatin1String("<>") || t.Text == QLatin1String("!=") || t.Text == QLatin1String("^=")
               || t.Text == QLatin1String("<") || t.Text == QLatin1String("<=") || t.Text == QLatin1String(">") || t.Text == QLatin1String(">="));
}

// DECODE converts its expression and searches to its first search's type, to a text as well: a
// number by TO_CHAR, a date by the session's format.
const char* DecodeConversion(TCmp to, TCmp from)
{
    if (to == TCmp::Text && (from == TCmp::Number || from == TCmp::Date || from == TCmp::Timestamp)) return "TO_CHAR";
    return Conversion(to, from);
}

const char* CmpTypeName(TCmp k)
{
    switch (k) {
    case TCmp::Number: return "NUMBER";
    case TCmp::Text: return "CHAR";
    case TCmp::Date: return "DATE";
    case TCmp::Timestamp: return "TIMESTAMP";
    default: return "";
    }
}

// A column that stores a DATE or TIMESTAMP given to it as its text (Oracle's implicit TO_CHAR).
bool IsTextTarget(const QString& type)
{
    return CmpKind(type) == TCmp::Text || type == QLatin1String("CLOB") || type == QLatin1String("NCLOB") || type == QLatin1String("LONG");
}

bool IsCalendar(TCmp k) { return k == TCmp::Date || k == TCmp::Timestamp; }

// Finds the comparisons of a statement (=, <>, <, <=, >, >=, [NOT] BETWEEN, [NOT] IN with a list)
// whose operands Oracle would convert, and wraps the converted operand in its conversion: the
// tokens are read once, each operand typed with the columns of its query block and the blocks
// around it in reach (read only when an operand names a column).
class TComparedValues {
public:
    TComparedValues(const TToks& t, const TNameResolver& r, bool statement) : T(t), R(r), Typer(t, r), Statement(statement) {}

    // Whether the statement changed.
    bool Run(TToks& out)
    {
        const int n = static_cast<int>(T.size());
        const bool insert = IsWordAt(T, 0, "INSERT") && IsWordAt(T, 1, "INTO"), update = IsWordAt(T, 0, "UPDATE");
        // Most statements the rewrite sees have no comparison (an INSERT's values).
        const bool compares = std::any_of(T.begin(), T.end(), [](const TTok& t) {
            return IsComparisonTok(t) || t.Is("BETWEEN") || t.Is("IN") || t.Is("CASE") || t.Is("DECODE");
        });
        if (!compares && !insert && !update) return false;
        Scopes.push_back({});
        TScope* top = &Scopes.back();
        // UPDATE's and DELETE's table is the statement's own block; an UPDATE's FROM list (a
        // MERGE's source, as the stand-in runs it) is in reach beside it.
        if (update) {
            top->From = 0;
            top->End = FindWord(T, 1, n, {"SET"});
            if (top->End < 0) top->From = -1;
            else if (const int from = FindWord(T, top->End, n, {"FROM"}); from > 0) {
                TScope source;
                source.From = from;
                source.End = n;
                Scopes.push_back(source);
                top->Outer = &Scopes.back();
            }
        } else if (IsWordAt(T, 0, "DELETE")) {
            top->From = IsWordAt(T, 1, "FROM") ? 1 : 0;
            top->End = n;
        }
        if (insert) StoredByInsert(top);
        else if (update && top->From == 0) StoredByUpdate(top);
        if (compares) Scan(0, n, top);
        if (Wraps.empty()) return false;
        std::sort(Wraps.begin(), Wraps.end(), [](const TWrap& x, const TWrap& y) { return x.A != y.A ? x.A < y.A : x.B > y.B; });
        std::vector<int> closes(size_t(n) + 1, 0);
        for (const TWrap& w : Wraps) ++closes[size_t(w.B)];
        out.clear();
        out.reserve(T.size() + 3 * Wraps.size());
        size_t w = 0;
        for (int i = 0; i <= n; ++i) {
            for (int k = 0; k < closes[size_t(i)]; ++k) out.push_back(SymTok(QStringLiteral(")")));
            for (; w < Wraps.size() && Wraps[w].A == i; ++w) {
                out.push_back(WordTok(QString::fromLatin1(Wraps[w].Fn)));
                out.push_back(SymTok(QStringLiteral("(")));
            }
            if (i < n) out.push_back(T[size_t(i)]);
        }
        return true;
    }

private:
    struct TScope {
        int From = -1;   // the token before the block's table references (FROM, UPDATE, DELETE); -1 for none
        int End = 0;
        TScope* Outer = nullptr;
        bool Read = false;
        QList<QPair<QString, QString>> Tables;   // its own, then those of the blocks around it
    };
    struct TWrap {
        int A, B;
        const char* Fn;
    };

    const TToks& T;
    const TNameResolver& R;
    TTyper Typer;
    const bool Statement;   // a SQL statement, not a PL/SQL expression
    std::deque<TScope> Scopes;   // stable addresses for the Outer links
    std::vector<TWrap> Wraps;

    const QList<QPair<QString, QString>>& TablesOf(TScope* s)
    {
        if (!s->Read) {
            s->Read = true;
            if (s->From >= 0) s->Tables = FromListTables(T, s->From, s->End, R);
            if (s->Outer) s->Tables += TablesOf(s->Outer);
        }
        return s->Tables;
    }

    // Where the operand ends that starts at i.
    int OperandEnd(int i, int to) const
    {
        while (i < to && !Ends(i)) i = Skip(T, i);
        return i;
    }

    // Whether the token at i ends an operand (an operand is within operators that bind tighter).
    bool Ends(int i) const
    {
        const TTok& t = T[size_t(i)];
        if (t.Kind == TTokKind::Symbol) return t.Text == QLatin1String(",") || t.Text == QLatin1String(";") || IsComparisonTok(t);
        return t.Kind == TTokKind::Word && Keywords().contains(t.Upper) && t.Upper != QLatin1String("OVER") && t.Upper != QLatin1String("CASE");
    }

    TCmp Kind(int a, int b, TScope* scope)
    {
        if (b - a == 1 && T[size_t(a)].Kind == TTokKind::Bind) {
            const QString declared = R.BindType ? R.BindType(T[size_t(a)].Upper) : QString();
            return declared.isEmpty() ? TCmp::Bind : CmpKind(declared);
        }
        // A literal or a call says its type without the tables.
        for (int i = a; i < b; ++i)
            if (T[size_t(i)].IsName() && !IsSym(T, i + 1, "(") && !Keywords().contains(T[size_t(i)].Upper))
                return CmpKind(Typer.TypeIn(a, b, TablesOf(scope)));
        return CmpKind(Typer.TypeIn(a, b, {}));
    }

    bool IsBind(int a, int b) const { return b - a == 1 && T[size_t(a)].Kind == TTokKind::Bind; }
    // [owner.][table.]column
    bool IsColumn(int a, int b) const
    {
        if ((b - a) % 2 == 0 || b - a > 5) return false;
        for (int i = a; i < b; ++i)
            if (((i - a) % 2 == 0) != (T[size_t(i)].IsName() && !Keywords().contains(T[size_t(i)].Upper)) && !((i - a) % 2 == 1 && IsSym(T, i, ".")))
                return false;
        return true;
    }

    void Wrap(int a, int b, const char* fn)
    {
        for (const TWrap& w : Wraps)
            if (w.A == a && w.B == b) return;
        Wraps.push_back({a, b, fn});
    }

    // Oracle's conversion between two operands; ROWNUM limits keep the forms their rewrite reads.
    void Compare(int la, int lb, int ra, int rb, TScope* scope)
    {
        if (la >= lb || ra >= rb) return;
        if ((lb - la == 1 && IsWordAt(T, la, "ROWNUM")) || (rb - ra == 1 && IsWordAt(T, ra, "ROWNUM"))) return;
        // A column against a bind, the lookup a statement runs most often, stays SQLite's without
        // reading the tables: a NUMBER column's affinity converts a text bound to it.
        if ((IsBind(la, lb) && IsColumn(ra, rb)) || (IsColumn(la, lb) && IsBind(ra, rb))) return;
        const TCmp l = Kind(la, lb, scope);
        if (l == TCmp::Other) return;
        const TCmp r = Kind(ra, rb, scope);
        if (const char* fn = Conversion(l, r)) Wrap(ra, rb, fn);
        else if (const char* fn = Conversion(r, l)) Wrap(la, lb, fn);
    }

    // The physical table of [owner.]name at i; i moves past it. Empty when there is none.
    QString TargetAt(int& i) const
    {
        if (i >= static_cast<int>(T.size()) || !T[size_t(i)].IsName()) return {};
        QString owner, name = T[size_t(i)].Name();
        ++i;
        if (IsSym(T, i, ".") && i + 1 < static_cast<int>(T.size()) && T[size_t(i) + 1].IsName()) {
            owner = name;
            name = T[size_t(i) + 1].Name();
            i += 2;
        }
        return R.Table ? R.Table(owner, name) : PhysicalName(owner, name);
    }

    // A DATE or TIMESTAMP value stored into a text column becomes TO_CHAR(value): Oracle's
    // implicit conversion by the session's format. Decided by the value's type as the statement
    // says it, never by what the value looks like (a text may have a date's shape).
    void StoreAsText(const QString& physical, const QString& column, int a, int b)
    {
        if (!physical.isEmpty() && !column.isEmpty() && R.ColumnType && IsTextTarget(R.ColumnType(physical, column))) Wrap(a, b, "TO_CHAR");
    }

    // A lone literal or bind is no DATE or TIMESTAMP (a bound one is converted as it is bound):
    // most values an INSERT stores are told without typing.
    bool MayBeCalendar(int a, int b) const { return b - a != 1 || T[size_t(a)].IsName(); }

    // INSERT INTO target [alias] [(columns)] VALUES (...) | query of one block.
    void StoredByInsert(TScope* top)
    {
        const int n = static_cast<int>(T.size());
        int i = 2;
        const int target = i;
        if (i >= n || !T[size_t(i)].IsName()) return;
        i += IsSym(T, i + 1, ".") ? 3 : 1;
        if (i < n && T[size_t(i)].IsName() && !IsWordAt(T, i, "VALUES") && !IsWordAt(T, i, "SELECT") && !IsWordAt(T, i, "WITH")) ++i;
        QStringList columns;
        bool listed = false;
        if (IsSym(T, i, "(") && !IsWordAt(T, i + 1, "SELECT") && !IsWordAt(T, i + 1, "WITH")) {
            const int close = MatchParen(T, i);
            if (close < 0) return;
            for (const auto& [a, b] : Split(T, i + 1, close)) columns << (b > a && T[size_t(b) - 1].IsName() ? T[size_t(b) - 1].Name() : QString());
            listed = true;
            i = close + 1;
        }
        // The values of a calendar type, by their place.
        std::vector<std::pair<int, std::pair<int, int>>> dates;
        if (IsWordAt(T, i, "VALUES") && IsSym(T, i + 1, "(")) {
            const int close = MatchParen(T, i + 1);
            if (close < 0) return;
            int place = 0;
            for (const auto& [a, b] : Split(T, i + 2, close)) {
                if (MayBeCalendar(a, b) && IsCalendar(Kind(a, b, top))) dates.push_back({place, {a, b}});
                ++place;
            }
        } else if (IsWordAt(T, i, "SELECT") || IsWordAt(T, i, "WITH")) {
            // The outer block; a compound query's type is its branches' together, left as it is.
            int sel = -1;
            for (int k = i; k < n; k = Skip(T, k)) {
                if (IsWordAt(T, k, "UNION") || IsWordAt(T, k, "INTERSECT") || IsWordAt(T, k, "MINUS") || IsWordAt(T, k, "EXCEPT")) return;
                if (sel < 0 && IsWordAt(T, k, "SELECT")) sel = k;
            }
            if (sel < 0) return;
            int place = 0;
            for (const auto& item : Typer.BlockItems(sel, n, nullptr)) {
                if (item.Type == QLatin1String("*")) return;
                if (IsCalendar(CmpKind(item.Type))) dates.push_back({place, {item.A, item.B}});
                ++place;
            }
        }
        if (dates.empty()) return;
        int at = target;
        const QString physical = TargetAt(at);
        if (!listed && R.Columns) columns = R.Columns(physical);
        for (const auto& [place, range] : dates)
            if (place < columns.size()) StoreAsText(physical, columns[place], range.first, range.second);
    }

    // UPDATE target [alias] SET column = value, alias.column = value, ... [FROM ...] [WHERE ...]
    void StoredByUpdate(TScope* top)
    {
        const int n = static_cast<int>(T.size());
        const int set = top->End;
        int end = FindWord(T, set + 1, n, {"WHERE", "FROM", "RETURNING", "RETURN"});
        if (end < 0) end = n;
        QString physical;
        bool resolved = false;
        for (const auto& [a, b] : Split(T, set + 1, end)) {
            int value = -1;
            if (b - a >= 3 && T[size_t(a)].IsName() && IsSym(T, a + 1, "=")) value = a + 2;
            else if (b - a >= 5 && T[size_t(a)].IsName() && IsSym(T, a + 1, ".") && T[size_t(a) + 2].IsName() && IsSym(T, a + 3, "=")) value = a + 4;
            if (value < 0 || !MayBeCalendar(value, b) || !IsCalendar(Kind(value, b, top))) continue;
            if (!resolved) {
                int at = 1;
                physical = TargetAt(at);
                resolved = true;
            }
            StoreAsText(physical, T[size_t(value) - 2].Name(), value, b);
        }
    }

    // DECODE(expr, search, result, ...): expr and every search become the first search's type.
    void Decode(int open, TScope* scope)
    {
        const int close = MatchParen(T, open);
        if (close < 0) return;
        const auto args = Split(T, open + 1, close);
        if (args.size() < 3) return;
        const TCmp first = Kind(args[1].first, args[1].second, scope);
        if (first == TCmp::Other || first == TCmp::Bind) return;
        const auto convert = [&](const std::pair<int, int>& arg) {
            if (const char* fn = DecodeConversion(first, Kind(arg.first, arg.second, scope))) Wrap(arg.first, arg.second, fn);
        };
        convert(args[0]);
        for (size_t k = 3; k + 1 < args.size(); k += 2) convert(args[k]);
    }

    // CASE expr WHEN value ...: Oracle converts nothing here, and refuses a number or a date
    // beside a text (SQLite would compare them by storage class).
    void SimpleCase(int at, int end, TScope* scope)
    {
        const int when = FindWord(T, at + 1, end, {"WHEN"});
        if (when <= at + 1) return;
        const TCmp x = Kind(at + 1, when, scope);
        if (x == TCmp::Other || x == TCmp::Bind) return;
        for (int w = when; w >= 0 && w < end; w = FindWord(T, w + 1, end, {"WHEN"})) {
            const int then = FindWord(T, w + 1, end, {"THEN"});
            if (then < 0) return;
            const TCmp v = Kind(w + 1, then, scope);
            if (v != TCmp::Other && v != TCmp::Bind && (x == TCmp::Text) != (v == TCmp::Text))
                throw rtl::EOraError(QStringLiteral("ORA-00932: inconsistent datatypes: expected %1 got %2")
                                         .arg(QLatin1String(CmpTypeName(x)), QLatin1String(CmpTypeName(v))));
        }
    }

    void Scan(int from, int to, TScope* scope)
    {
        TScope* const around = scope;
        int start = from;    // where the operand before i starts
        bool assigns = false;   // in a SET list, "=" assigns
        for (int i = from; i < to;) {
            const TTok& t = T[size_t(i)];
            if (IsSym(T, i, "(")) {
                const int c = MatchParen(T, i);
                if (c < 0) return;
                Scan(i + 1, c, scope);
                i = c + 1;
                continue;
            }
            if (IsWordAt(T, i, "CASE")) {
                const int e = MatchCase(T, i);
                if (e < 0) return;
                if (Statement) SimpleCase(i, e, scope);
                Scan(i + 1, e, scope);
                i = e + 1;
                continue;
            }
            if (IsWordAt(T, i, "SELECT")) {
                // A query block: its tables, then those around it, are in reach up to its end.
                TScope block;
                block.From = FindWord(T, i + 1, to, {"FROM"});
                block.End = to;
                block.Outer = around;   // a compound query's branches sit side by side
                Scopes.push_back(block);
                scope = &Scopes.back();
            }
            if (IsWordAt(T, i, "SET")) assigns = true;
            else if (IsWordAt(T, i, "WHERE")) assigns = false;
            if (IsComparisonTok(t)) {
                const bool quantified = IsWordAt(T, i + 1, "ANY") || IsWordAt(T, i + 1, "ALL") || IsWordAt(T, i + 1, "SOME");
                if (!quantified && !(assigns && t.Text == QLatin1String("=")))
                    Compare(start, i, i + 1, OperandEnd(i + 1, to), scope);
                start = ++i;
                continue;
            }
            const bool negated = IsWordAt(T, i, "NOT") && (IsWordAt(T, i + 1, "BETWEEN") || IsWordAt(T, i + 1, "IN"));
            if (negated) { ++i; continue; }
            if (IsWordAt(T, i, "BETWEEN") || IsWordAt(T, i, "IN")) {
                const int lb = IsWordAt(T, i - 1, "NOT") ? i - 1 : i;
                if (IsWordAt(T, i, "BETWEEN")) {
                    const int low = OperandEnd(i + 1, to);
                    if (IsWordAt(T, low, "AND")) {
                        Compare(start, lb, i + 1, low, scope);
                        Compare(start, lb, low + 1, OperandEnd(low + 1, to), scope);
                    }
                } else if (IsSym(T, i + 1, "(") && !IsWordAt(T, i + 2, "SELECT") && !IsWordAt(T, i + 2, "WITH")) {
                    const int c = MatchParen(T, i + 1);
                    if (c > 0)
                        for (const auto& [a, b] : Split(T, i + 2, c)) Compare(start, lb, a, b, scope);
                }
                start = ++i;
                continue;
            }
            if (IsWordAt(T, i, "DECODE") && IsSym(T, i + 1, "(")) Decode(i + 1, scope);
            if (Ends(i)) start = i + 1;
            i = Skip(T, i);
        }
    }
};

// Where the operand before the comparison at i starts (i when it cannot be told).
int OperandStart(const TToks& t, int i)
{
    int start = i, depth = 0;
    while (start > 0) {
        const TTok& p = t[size_t(start) - 1];
        if (IsSym(t, start - 1, ")")) ++depth;
        else if (IsSym(t, start - 1, "(")) {
            if (depth == 0) break;
            --depth;
        } else if (depth == 0 && (IsSym(t, start - 1, ",") || IsSym(t, start - 1, ";") || IsComparisonTok(p)
                                  || (p.Kind == TTokKind::Word && Keywords().contains(p.Upper))))
            break;
        --start;
    }
    return start;
}

// SQLite compares with no quantifier: "x op ANY (a, b)" becomes "(x op a OR x op b)", "x op ALL
// (a, b)" "(x op a AND x op b)", as Oracle defines them; "= ANY (query)" is "IN (query)" and
// "<> ALL (query)" "NOT IN (query)". Another comparison with a query's rows is refused by name.
void ExpandQuantified(TToks& t)
{
    for (int i = 1; i + 2 < static_cast<int>(t.size()); ++i) {
        if (!IsComparisonTok(t[size_t(i)]) || !(IsWordAt(t, i + 1, "ANY") || IsWordAt(t, i + 1, "SOME") || IsWordAt(t, i + 1, "ALL"))
            || !IsSym(t, i + 2, "("))
            continue;
        const int close = MatchParen(t, i + 2);
        if (close < 0) return;
        const bool all = IsWordAt(t, i + 1, "ALL");
        const QString op = t[size_t(i)].Text;
        const bool equal = op == QLatin1String("="), unequal = op == QLatin1String("<>") || op == QLatin1String("!=") || op == QLatin1String("^=");
        if (IsWordAt(t, i + 3, "SELECT") || IsWordAt(t, i + 3, "WITH")) {
            if (!all && equal) {
                t.erase(t.begin() + i, t.begin() + i + 2);
                t.insert(t.begin() + i, WordTok(QStringLiteral("IN")));
            } else if (all && unequal) {
                t.erase(t.begin() + i, t.begin() + i + 2);
                t.insert(t.begin() + i, {WordTok(QStringLiteral("NOT")), WordTok(QStringLiteral("IN"))});
            } else {
                NotSupported(QStringLiteral("%1 %2 with a subquery").arg(op, t[size_t(i) + 1].Upper));
            }
            continue;
        }
        const int start = OperandStart(t, i);
        if (start == i) continue;
        const TToks left(t.begin() + start, t.begin() + i);
        TToks out = {SymTok(QStringLiteral("("))};
        bool first = true;
        for (const auto& [a, b] : Split(t, i + 3, close)) {
            if (!first) out.push_back(WordTok(all ? QStringLiteral("AND") : QStringLiteral("OR")));
            first = false;
            out.insert(out.end(), left.begin(), left.end());
            out.push_back(t[size_t(i)]);
            out.insert(out.end(), t.begin() + a, t.begin() + b);
        }
        out.push_back(SymTok(QStringLiteral(")")));
        t.erase(t.begin() + start, t.begin() + close + 1);
        t.insert(t.begin() + start, out.begin(), out.end());
        i = start + static_cast<int>(out.size()) - 1;
    }
}

} // namespace

QList<QPair<QString, QString>> FromListTables(const TToks& toks, int from, int end, const TNameResolver& resolver)
{
    QList<QPair<QString, QString>> tables;
    int fromEnd = FindWord(toks, from + 1, end, {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "UNION", "INTERSECT",
                                                "MINUS", "EXCEPT", "FETCH", "OFFSET", "FOR", "WINDOW", "MODEL"});
    if (fromEnd < 0) fromEnd = end;
    int i = from + 1;
    while (i < fromEnd) {
        // One table reference: [owner.]name [alias] | (subquery) [alias]
        while (i < fromEnd && (IsSym(toks, i, ",") || IsWordAt(toks, i, "JOIN") || IsWordAt(toks, i, "LEFT") || IsWordAt(toks, i, "RIGHT") || IsWordAt(toks, i, "FULL")
                               || IsWordAt(toks, i, "INNER") || IsWordAt(toks, i, "OUTER") || IsWordAt(toks, i, "CROSS") || IsWordAt(toks, i, "NATURAL")))
            ++i;
        if (i >= fromEnd) break;
        QString physical, alias;
        if (IsSym(toks, i, "(")) {
            i = Skip(toks, i);
        } else if (toks[i].IsName()) {
            QString owner, name = toks[i].Name();
            ++i;
            if (IsSym(toks, i, ".") && i + 1 < fromEnd && toks[i + 1].IsName()) { owner = name; name = toks[i + 1].Name(); i += 2; }
            physical = resolver.Table ? resolver.Table(owner, name) : PhysicalName(owner, name);
            alias = name;
        } else {
            ++i;
            continue;
        }
        if (IsWordAt(toks, i, "AS")) ++i;
        if (i < fromEnd && toks[i].IsName() && !(toks[i].IsWord() && (toks[i].Upper == QLatin1String("JOIN") || toks[i].Upper == QLatin1String("LEFT")
                                                                      || toks[i].Upper == QLatin1String("RIGHT") || toks[i].Upper == QLatin1String("FULL")
                                                                      || toks[i].Upper == QLatin1String("INNER") || toks[i].Upper == QLatin1String("CROSS")
                                                                      || toks[i].Upper == QLatin1String("NATURAL") || toks[i].Upper == QLatin1String("ON")
                                                                      || toks[i].Upper == QLatin1String("USING")))) {
            alias = toks[i].Name();
            ++i;
        }
        tables << qMakePair(alias, physical);
        // ON condition / USING (...) up to the next reference.
        if (IsWordAt(toks, i, "ON") || IsWordAt(toks, i, "USING")) {
            while (i < fromEnd && !IsSym(toks, i, ",") && !IsWordAt(toks, i, "JOIN") && !IsWordAt(toks, i, "LEFT") && !IsWordAt(toks, i, "RIGHT")
                   && !IsWordAt(toks, i, "FULL") && !IsWordAt(toks, i, "INNER") && !IsWordAt(toks, i, "CROSS") && !IsWordAt(toks, i, "NATURAL"))
                i = Skip(toks, i);
        }
    }
    return tables;
}

QStringList QueryItemTypes(const TToks& toks, const TNameResolver& resolver, QStringList* fromTables)
{
    // The outer query block: the first SELECT at depth 0 after any WITH list.
    int depth = 0, sel = -1;
    for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
        if (IsSym(toks, i, "(")) ++depth;
        else if (IsSym(toks, i, ")")) --depth;
        else if (depth == 0 && IsWordAt(toks, i, "SELECT")) { sel = i; break; }
    }
    if (sel < 0) return {};
    TTyper typer(toks, resolver);
    return typer.Block(sel, static_cast<int>(toks.size()), fromTables);
}

void ConvertComparedValues(TToks& toks, const TNameResolver& resolver, bool statement)
{
    ExpandQuantified(toks);
    TToks out;
    if (TComparedValues(toks, resolver, statement).Run(out)) toks = std::move(out);
}

QStringList QueryOrderKeys(const TToks& toks)
{
    QStringList keys;
    const int n = static_cast<int>(toks.size());
    int depth = 0, i = 0;
    for (; i + 1 < n; ++i) {
        if (IsSym(toks, i, "(")) ++depth;
        else if (IsSym(toks, i, ")")) --depth;
        else if (depth == 0 && IsWordAt(toks, i, "ORDER") && IsWordAt(toks, i + 1, "BY")) break;
    }
    if (i + 1 >= n) return keys;
    int start = i + 2;
    depth = 0;
    auto close = [&](int end) {
        // One name or number, then ASC / DESC / NULLS FIRST / NULLS LAST only.
        int last = start + 1;
        while (last < end && (IsWordAt(toks, last, "ASC") || IsWordAt(toks, last, "DESC") || IsWordAt(toks, last, "NULLS")
                              || IsWordAt(toks, last, "FIRST") || IsWordAt(toks, last, "LAST")))
            ++last;
        QString key;
        if (start < end && last == end) {
            if (toks[start].Kind == TTokKind::Number) key = u'#' + toks[start].Text;
            else if (toks[start].IsName()) key = toks[start].Name();
        }
        keys << key;
    };
    for (int j = start; j <= n; ++j) {
        const bool atEnd = j == n || (depth == 0 && (IsSym(toks, j, ";") || IsWordAt(toks, j, "FOR") || IsWordAt(toks, j, "OFFSET")
                                                     || IsWordAt(toks, j, "FETCH") || IsSym(toks, j, ")")));
        if (atEnd || (depth == 0 && IsSym(toks, j, ","))) {
            close(j);
            if (atEnd) break;
            start = j + 1;
            continue;
        }
        if (IsSym(toks, j, "(")) ++depth;
        else if (IsSym(toks, j, ")")) --depth;
    }
    return keys;
}

} // namespace dac::standin
