// Calls of stored PL/SQL functions in SQL: "[owner.][package.]name(args)" becomes
// "KS_PLCALL(site, args)", the session's PL/SQL engine running the call (TNameResolver::Function
// says which names are such functions and gives their call sites). A function without
// parameters may be called without parentheses: a bare name in an expression that is no column
// of the statement's tables (nor a name the statement gives its items or tables) is such a call.

#include "platform/dac/standin/StandinSql.h"

#include <optional>

namespace dac::standin {

namespace {

// Names a bare word of the statement may stand for other than a function: the columns of the
// tables it names, and the aliases it gives (a name right after a value, or after AS).
QSet<QString> ColumnLikeNames(const TToks& toks, const TNameResolver& resolver)
{
    QSet<QString> names;
    const int n = static_cast<int>(toks.size());
    auto addTable = [&](const QString& physical) {
        if (physical.isEmpty() || !resolver.Columns) return;
        for (const QString& c : resolver.Columns(physical)) names.insert(c);
    };
    for (int i = 0; i < n; ++i) {
        if (IsWordAt(toks, i, "FROM")) {
            for (const auto& [alias, physical] : FromListTables(toks, i, n, resolver)) {
                names.insert(alias);
                addTable(physical);
            }
        } else if (((IsWordAt(toks, i, "UPDATE") && !IsWordAt(toks, i - 1, "FOR")) || IsWordAt(toks, i, "INTO")) && i + 1 < n
                   && toks[i + 1].IsName() && resolver.Table) {
            // FOR UPDATE [OF | NOWAIT | WAIT | SKIP] names no table.
            QString owner, table = toks[i + 1].Name();
            if (IsSym(toks, i + 2, ".") && i + 3 < n && toks[i + 3].IsName()) {
                owner = table;
                table = toks[i + 3].Name();
            }
            addTable(resolver.Table(owner, table));
        }
        if (toks[i].IsName() && i > 0 && (IsWordAt(toks, i - 1, "AS") || (IsValueEnd(toks[i - 1]) && !IsSym(toks, i - 1, "."))))
            names.insert(toks[i].Name());
    }
    return names;
}

// Where a bare name is read as a value: not a part of a dotted name, not a call, not an alias,
// not a table of a FROM list.
bool ValuePlace(const TToks& toks, int i)
{
    const TTok& t = toks[size_t(i)];
    if (t.Kind != TTokKind::Word || Keywords().contains(t.Upper)) return false;
    if (IsSym(toks, i - 1, ".") || IsSym(toks, i + 1, ".") || IsSym(toks, i + 1, "(")) return false;
    if (i == 0) return false;
    const TTok& p = toks[size_t(i - 1)];
    if (IsValueEnd(p)) return false;
    static const QSet<QString> before = {QStringLiteral("SELECT"), QStringLiteral("WHERE"), QStringLiteral("AND"), QStringLiteral("OR"),
                                         QStringLiteral("NOT"), QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("WHEN"),
                                         QStringLiteral("SET"), QStringLiteral("VALUES"), QStringLiteral("BY"), QStringLiteral("HAVING"),
                                         QStringLiteral("DISTINCT"), QStringLiteral("RETURN"), QStringLiteral("IN"), QStringLiteral("BETWEEN"),
                                         QStringLiteral("LIKE"), QStringLiteral("ON")};
    if (p.Kind == TTokKind::Word) return before.contains(p.Upper);
    if (p.Kind != TTokKind::Symbol) return false;
    return p.Text != QLatin1String(".") && p.Text != QLatin1String(":") && p.Text != QLatin1String("@") && p.Text != QLatin1String("%");
}

// After the table an INSERT names at i ([owner.]name): past its list of columns when one follows
// (names and commas in parentheses), else just past the name.
int ColumnListEnd(const TToks& toks, int i)
{
    const int n = static_cast<int>(toks.size());
    int k = i + 1;
    if (IsSym(toks, k, ".") && k + 1 < n && toks[size_t(k + 1)].IsName()) k += 2;
    if (!IsSym(toks, k, "(")) return k;
    for (int m = k + 1; m < n; m += 2) {
        if (!toks[size_t(m)].IsName()) return k;
        if (IsSym(toks, m + 1, ")")) return m + 2;
        if (!IsSym(toks, m + 1, ",")) return k;
    }
    return k;
}

} // namespace

void RewriteStoredCalls(TToks& toks, const TNameResolver& resolver)
{
    if (!resolver.Function) return;
    const auto size = [&] { return static_cast<int>(toks.size()); };
    std::optional<QSet<QString>> columnLike;
    for (int i = 0; i < size(); ++i) {
        if (!toks[i].IsName() || IsSym(toks, i - 1, ".")) continue;
        // INSERT INTO name and MERGE INTO name: a table or view, whatever follows it; an
        // INSERT's list of columns after it holds no call either.
        if (IsWordAt(toks, i - 1, "INTO") && (IsWordAt(toks, i - 2, "INSERT") || IsWordAt(toks, i - 2, "MERGE"))) {
            i = ColumnListEnd(toks, i) - 1;
            continue;
        }
        QStringList name{toks[i].Name()};
        int k = i + 1;
        while (name.size() < 3 && IsSym(toks, k, ".") && k + 1 < size() && toks[k + 1].IsName()) {
            name << toks[k + 1].Name();
            k += 2;
        }
        if (!IsSym(toks, k, "(")) {
            // A parameterless function, called without parentheses.
            if (k != i + 1 || !ValuePlace(toks, i)) continue;
            if (!columnLike) columnLike = ColumnLikeNames(toks, resolver);
            if (columnLike->contains(name[0])) continue;
            const int site = resolver.Function(name, 0);
            if (site < 0) continue;
            const TToks repl = {WordTok(QStringLiteral("KS_PLCALL")), SymTok(QStringLiteral("(")), NumTok(QString::number(site)), SymTok(QStringLiteral(")"))};
            toks.erase(toks.begin() + i);
            toks.insert(toks.begin() + i, repl.begin(), repl.end());
            i += static_cast<int>(repl.size()) - 1;
            continue;
        }
        const int close = MatchParen(toks, k);
        if (close < 0) continue;
        int argc = close > k + 1 ? 1 : 0;
        for (int d = 0, m = k + 1; m < close; ++m) {
            if (IsSym(toks, m, "(")) ++d;
            else if (IsSym(toks, m, ")")) --d;
            else if (d == 0 && IsSym(toks, m, ",")) ++argc;
        }
        const int site = resolver.Function(name, argc);
        if (site < 0) continue;
        TToks repl = {WordTok(QStringLiteral("KS_PLCALL")), SymTok(QStringLiteral("(")), NumTok(QString::number(site))};
        if (argc > 0) repl.push_back(SymTok(QStringLiteral(",")));
        toks.erase(toks.begin() + i, toks.begin() + k + 1);
        toks.insert(toks.begin() + i, repl.begin(), repl.end());
        i += static_cast<int>(repl.size()) - 1;
    }
}

} // namespace dac::standin
