// The rewriting of Oracle statements into SQL that SQLite runs: names of
// schema objects, Oracle-only literals, pseudo columns and spellings, outer
// joins written with (+), ROWNUM limits, NULL ordering and the operators whose
// NULL and date rules differ.

#include "platform/dac/standin/StandinCompared.h"
#include "platform/dac/standin/StandinNumbers.h"
#include "platform/dac/standin/StandinSql.h"

#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include <QSet>

#include <algorithm>

namespace dac::standin {

// ---------------------------------------------------------------------------
// Rewriting

namespace {


// Words after which a table name in a FROM list ends and a new clause begins.
const QSet<QString>& ClauseWords()
{
    // Built once, on the first call, and shared by reference afterwards. The words are upper case
    // because callers look them up with TTok::Upper; a word in another case would not be found.
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char* w : {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "UNION", "INTERSECT", "EXCEPT", "MINUS",
                              "WINDOW", "FETCH", "OFFSET", "LIMIT", "FOR", "RETURNING", "SET", "VALUES", "WHEN", "MODEL",
                              "PIVOT", "UNPIVOT", "SELECT"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

// Words that may follow a table name without being its alias.
const QSet<QString>& NotAliasWords()
{
    // Starts from the clause words, so that in "from t where ..." WHERE is not read as an alias of
    // t. A word added to ClauseWords is thereby refused as an alias too.
    static const QSet<QString> k = [] {
        QSet<QString> s = ClauseWords();
        for (const char* w : {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "ON", "USING", "AS", "PARTITION",
                              "SAMPLE", "LOG", "NOWAIT", "OUTER"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}




} // namespace

// Expects the name already upper-cased. Literals turns these five names into KS_ORA_EVENT calls,
// and PseudoColumns lists the same five, so a name added here belongs there as well or it would be
// checked as a column.
bool IsOraEventName(const QString& upper)
{
    return upper == QLatin1String("ORA_SYSEVENT") || upper == QLatin1String("ORA_DICT_OBJ_TYPE")
           || upper == QLatin1String("ORA_DICT_OBJ_OWNER") || upper == QLatin1String("ORA_DICT_OBJ_NAME")
           || upper == QLatin1String("ORA_LOGIN_USER");
}

// The comparison is exact, so the caller must pass the word in upper case.
bool IsSystemEventWord(const QString& upper)
{
    static const QSet<QString> words = {
        QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP"), QStringLiteral("TRUNCATE"),
        QStringLiteral("COMMENT"), QStringLiteral("GRANT"), QStringLiteral("REVOKE"), QStringLiteral("RENAME"),
        QStringLiteral("ANALYZE"), QStringLiteral("LOGON"), QStringLiteral("LOGOFF"), QStringLiteral("STARTUP"),
        QStringLiteral("SHUTDOWN"), QStringLiteral("SERVERERROR")};
    return words.contains(upper);
}

// A compact heading for a select item, as Oracle names unaliased expressions.
QString Heading(const TToks& toks, int from, int to)
{
    // A copy of the tokens [from, to); the heading is made from their texts and the statement's
    // own tokens stay untouched.
    TToks part(toks.begin() + from, toks.begin() + to);
    QString h;
    for (int i = 0; i < static_cast<int>(part.size()); ++i) {
        const TTok& t = part[i];
        QString r;
        // A string token's text comes without its quotes and a bind's without its colon, so both
        // are put back here.
        if (t.Kind == TTokKind::String) r = QLatin1Char('\'') + t.Text + QLatin1Char('\'');
        else if (t.Kind == TTokKind::QuotedIdent) r = t.Text;
        else if (t.Kind == TTokKind::Bind) r = QLatin1Char(':') + t.Text;
        else r = t.Upper;
        // A space goes only between two neighbours that are both word-like; all else is run
        // together. "count( * )" is headed COUNT(*), while in "case when" the two words stay
        // apart.
        if (i > 0 && IsWordish(part[i - 1]) && IsWordish(t)) h += u' ';
        h += r;
    }
    // The upper-casing also covers the texts of strings and quoted names, so 'x' || "a" is headed
    // 'X'||A. What goes past 128 characters is cut off.
    return h.toUpper().left(128);
}

namespace {

// Words that stand where a column could but are none. NeedsHeading gives them a heading, since
// their rewritten form would be named otherwise, and CheckNameCase leaves them out of its
// comparison with real columns.
const QSet<QString>& PseudoColumns()
{
    static const QSet<QString> s = {QStringLiteral("SYSDATE"), QStringLiteral("SYSTIMESTAMP"), QStringLiteral("USER"),
                                    QStringLiteral("UID"), QStringLiteral("ROWNUM"), QStringLiteral("CURRENT_DATE"),
                                    QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP"), QStringLiteral("LEVEL"),
                                    QStringLiteral("SESSIONTIMEZONE"), QStringLiteral("DBTIMEZONE"),
                                    QStringLiteral("ORA_SYSEVENT"), QStringLiteral("ORA_DICT_OBJ_TYPE"),
                                    QStringLiteral("ORA_DICT_OBJ_OWNER"), QStringLiteral("ORA_DICT_OBJ_NAME"),
                                    QStringLiteral("ORA_LOGIN_USER")};
    return s;
}

// Translates one statement or one expression by running passes over a single token list, each pass
// editing it in place for the next. An object serves one translation: the bind names and flags it
// gathers are never reset. Positions found by one pass mean nothing to the next, so each pass
// searches the list afresh.
class TDmlTranslator {
public:
    // The tokens are taken over, but the resolver is only referred to and must outlive the
    // translator.
    TDmlTranslator(TToks toks, const TNameResolver& resolver) : T(std::move(toks)), R(resolver) {}

    // The order of the passes is part of the result, as many look for words that a later pass
    // replaces or for tokens that an earlier one puts in. Forms that cannot be translated leave by
    // an exception, so a returned result is complete.
    TTranslated Run()
    {
        // First, so that the passes which cut or append at the end of the list meet the end of the
        // statement and not a terminator.
        StripTrailingSemicolon();
        SelectInto();
        TToks hierarchical;   // the statement as written, when it had a hierarchical query or grouping sets
        bool rewritten = RewriteHierarchical(T, R, &hierarchical);
        // When the first rewrite has already filled the copy, this one gets no place to write to,
        // so the copy stays the statement before both. The call stands left of the "||" because it
        // must run even when the first rewrite did something.
        rewritten = RewriteGroupingForms(T, rewritten ? nullptr : &hierarchical) || rewritten;
        // Placed after the hierarchical and grouping rewrites, so that a CONNECT BY or START WITH
        // still present is one they did not take, and before CollectionTables, since its tests
        // need TABLE(...) as it was written.
        CheckUnsupported();
        RewriteJsonTables(T);   // before the types: its columns are casts
        RewriteXplanDisplay(T, R);
        RewriteAwrReport(T);
        CollectionTables();
        TTranslated out;
        if (ClassifyStatement(T).Kind == TStmtKind::Select) {
            // Types and order keys are read here, while names, literals and calls are still
            // Oracle's. After a hierarchical or grouping rewrite the copy is asked instead,
            // because the select list and tables of T are then no longer those of the statement.
            out.ItemTypes = QueryItemTypes(rewritten ? hierarchical : T, R, &out.FromTables);
            out.OrderKeys = QueryOrderKeys(rewritten ? hierarchical : T);
        }
        // DEFERRABLE is a word of SQLite's grammar; in a query it can only name a column
        // (ALL_CONSTRAINTS has one).
        if (ClassifyStatement(T).Kind == TStmtKind::Select)
            for (TTok& t : T)
                if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("DEFERRABLE")) t = NameTok(t.Upper);
        // Must come before Binds, which overwrites the names this pass collects with ?n. The
        // targets are also gone from the list by then, so they take no parameter number.
        ReturningInto();
        ExpandCompoundStars(T, R);
        NativeOrderKeys(T, R);
        // Headings are taken before Syntax, Literals and Functions change the expressions: "select
        // sysdate from dual" must be headed SYSDATE and not KS_SYSDATE().
        AddHeadings();
        ConvertComparedValues(T, R);
        RewriteRowids(T, R);
        // Must run before TableRefs, which would read the FROM inside EXTRACT(YEAR FROM d) or
        // TRIM('0' FROM s) as the start of a table list.
        Syntax();
        Literals();
        T = RewriteCasts(T);
        // From here on parameters carry their number, so a later pass may move an expression, as
        // Rownum does with its limit, without changing which value it gets.
        Binds();
        Sequences();
        Functions();
        // Gives unaliased tables their written name as an alias, which OuterJoins then needs to
        // find the table that a mark such as dept.id(+) belongs to.
        TableRefs();
        OuterJoins();
        UpdateTargets();
        // Must run before Rownum. That pass appends its LIMIT at the end of the block, and
        // ForUpdate cuts everything from FOR to the end, so in the other order the limit would be
        // lost.
        ForUpdate();
        Rownum();
        NullOrdering();
        // Runs over the finished clauses, with the range given as the whole list.
        T = RewriteIsJson(RewriteOperators(T, 0, static_cast<int>(T.size())));
        T = RewriteExactNumbers(T);
        std::vector<int> textBinds;
        ConvertNumberTargets(T, R, &textBinds);
        // The numbers count from 1 like the parameters ?1, ?2, while BindNames counts from 0; a
        // number outside the list is passed over.
        for (const int k : textBinds)
            if (k >= 1 && k <= BindNames.size()) out.TextBinds << BindNames[k - 1];
        // Last of the rewrites: it puts whole subqueries in as single tokens of SQL text, which no
        // token pass could look into, and it depends on the ReadRef marks set by TableRefs.
        CommittedTables();
        out.Sql = JoinTokens(T);
        out.BindNames = BindNames;
        out.ForUpdate = HasForUpdate;
        out.NoWait = HasNoWait;
        out.ReturningInto = Returning;
        return out;
    }

    // Translates an expression that stands on its own. The passes for table lists, headings,
    // ordering and row limits are left out, so table names in it are not resolved and ROWNUM is
    // not rewritten. bindNames may be null when the caller does not need the names.
    QString Expression(QStringList* bindNames)
    {
        ConvertComparedValues(T, R, false);
        Syntax();
        Literals();
        T = RewriteCasts(T);
        Binds();
        Sequences();
        Functions();
        T = RewriteIsJson(RewriteOperators(T, 0, static_cast<int>(T.size())));
        T = RewriteExactNumbers(T);
        if (bindNames) *bindNames = BindNames;
        return JoinTokens(T);
    }

    // The statement in its current state. Every insert or erase shifts the positions behind it and
    // may move the storage, so loops correct their index and drop references to tokens after an
    // edit.
    TToks T;
    // Answers questions about the schema. Some of its functions may be unset; the passes test for
    // that and fall back or skip their work.
    const TNameResolver& R;
    // The distinct bind names in order of first use; the name at index k is the parameter ?k+1.
    QStringList BindNames;
    // The bind names of RETURNING ... INTO, in the order of the returned values they receive.
    QStringList Returning;
    // Set by ForUpdate for NOWAIT and for WAIT 0, which ask for the same thing.
    bool HasNoWait = false;

private:
    // Signed on purpose: the passes look at i - 1, count downwards and use -1 for "not found",
    // which an unsigned size would turn into a huge value.
    int Size() const { return static_cast<int>(T.size()); }

    // Loops, so that a statement ending in ";" followed by "/" loses both. A list made of
    // terminators alone ends up empty.
    void StripTrailingSemicolon()
    {
        while (!T.empty() && (IsSym(T, Size() - 1, ";") || IsSym(T, Size() - 1, "/"))) T.pop_back();
    }

    // "returning <exprs> into :a, :b": SQLite returns the values as a row; the
    // binds are filled from it.
    void ReturningInto()
    {
        // The depth keeps a RETURNING or RETURN inside parentheses from being taken for the
        // statement's own clause. For "returning id, name into :a, :b" the list keeps "returning
        // id, name" and Returning holds A and B.
        int depth = 0;
        for (int i = 0; i < Size(); ++i) {
            if (IsSym(T, i, "(")) ++depth;
            else if (IsSym(T, i, ")")) --depth;
            else if (depth == 0 && (IsWordAt(T, i, "RETURNING") || IsWordAt(T, i, "RETURN"))) {
                // INTO is sought at the clause's own depth, counted from the word RETURNING, so
                // one inside a returned expression's parentheses does not count.
                int into = -1, d = 0;
                for (int k = i + 1; k < Size(); ++k) {
                    if (IsSym(T, k, "(")) ++d;
                    else if (IsSym(T, k, ")")) --d;
                    else if (d == 0 && IsWordAt(T, k, "INTO")) { into = k; break; }
                }
                // Without INTO there are no targets to collect, and the clause stays as it was
                // written.
                if (into < 0) return;
                for (int k = into + 1; k < Size(); ++k) {
                    // Only binds and the commas between them are accepted. Anything else is
                    // refused, since there would be no bind name under which to hand back the
                    // value.
                    if (T[k].Kind == TTokKind::Bind) Returning << T[k].Upper;
                    else if (!IsSym(T, k, ",")) NotSupported(QStringLiteral("RETURNING ... INTO other than bind variables"));
                }
                // INTO and its targets run to the end of the statement, so the rest of the list
                // goes.
                T.erase(T.begin() + into, T.end());
                // Oracle also accepts RETURN here, SQLite does not. The position i lies before the
                // erased tokens and is still right.
                T[i] = WordTok(QStringLiteral("RETURNING"));
                return;
            }
        }
    }

    // SELECT ... INTO belongs to PL/SQL (which takes the targets out before it gets here): in SQL,
    // Oracle misses its FROM there.
    void SelectInto()
    {
        // Other statements may hold INTO at the top, as "insert into t" does, and must not be
        // refused.
        if (ClassifyStatement(T).Kind != TStmtKind::Select) return;
        int depth = 0;
        for (int i = 0; i < Size(); ++i) {
            if (IsSym(T, i, "(")) ++depth;
            else if (IsSym(T, i, ")")) --depth;
            else if (depth == 0 && IsWordAt(T, i, "INTO")) throw rtl::EOraError(905, QStringLiteral("ORA-00905: missing keyword"));
        }
    }

    // The bind of TABLE(:b) or TABLE(CAST(:b AS type)) at i when :b is a PL/SQL variable (the
    // interpreter binds a collection as the JSON array of its elements' values), and the
    // TABLE's closing parenthesis; -1 when it is another form.
    int CollectionTableEnd(int i, int* bind = nullptr) const
    {
        // Counts on the token tests answering false beyond the end of the list, so only direct
        // accesses to T[b] need a bounds check.
        if (!IsWordAt(T, i, "TABLE") || !IsSym(T, i + 1, "(")) return -1;
        int b = i + 2;
        const bool cast = IsWordAt(T, b, "CAST") && IsSym(T, b + 1, "(");
        if (cast) b += 2;
        // The prefix tells a PL/SQL variable from a client's own bind. For the latter the answer
        // is -1, and CheckUnsupported then refuses the form.
        if (b >= Size() || T[b].Kind != TTokKind::Bind || !T[b].Upper.startsWith(QLatin1String("KS$P"))) return -1;
        int close = b + 1;
        if (cast) {
            if (!IsWordAt(T, close, "AS")) return -1;
            // In TABLE ( CAST ( :b AS t ) ) the bind is at i + 4 and the CAST's parenthesis right
            // before it, at b - 1. Its partner is sought from there, so a type with its own
            // parentheses or an owner is stepped over.
            close = MatchParen(T, b - 1);
            if (close < 0) return -1;
            ++close;
        }
        // The TABLE must close directly after the bind or the CAST; with anything more in between,
        // such as TABLE(:b || x), the form is not this one.
        if (!IsSym(T, close, ")")) return -1;
        // The optional output is written only on success and keeps the caller's value otherwise.
        if (bind) *bind = b;
        return close;
    }

    // TABLE(collection) in a FROM list: a subquery of its elements, COLUMN_VALUE each, in order.
    void CollectionTables()
    {
        for (int i = 0; i < Size(); ++i) {
            int b = -1;
            const int close = CollectionTableEnd(i, &b);
            if (close < 0) continue;
            // Copied, not referenced, as the erase below removes the token from the list.
            const TTok bind = T[b];
            // TABLE(:b) becomes (SELECT KS$ELEMENTS.value AS COLUMN_VALUE FROM JSON_EACH(:b)
            // KS$ELEMENTS ORDER BY KS$ELEMENTS.key). The columns value and key are those of
            // SQLite's json_each; for an array the key is the element's index, which is what keeps
            // the order.
            const TToks rows = {SymTok(QStringLiteral("(")), WordTok(QStringLiteral("SELECT")), NameTok(QStringLiteral("KS$ELEMENTS")),
                                SymTok(QStringLiteral(".")), NameTok(QStringLiteral("value")), WordTok(QStringLiteral("AS")),
                                NameTok(QStringLiteral("COLUMN_VALUE")), WordTok(QStringLiteral("FROM")), WordTok(QStringLiteral("JSON_EACH")),
                                SymTok(QStringLiteral("(")), bind, SymTok(QStringLiteral(")")), NameTok(QStringLiteral("KS$ELEMENTS")),
                                WordTok(QStringLiteral("ORDER")), WordTok(QStringLiteral("BY")), NameTok(QStringLiteral("KS$ELEMENTS")),
                                SymTok(QStringLiteral(".")), NameTok(QStringLiteral("key")), SymTok(QStringLiteral(")"))};
            T.erase(T.begin() + i, T.begin() + close + 1);
            T.insert(T.begin() + i, rows.begin(), rows.end());
            // Continues at the last token put in, so the new subquery is not searched again.
            i += static_cast<int>(rows.size()) - 1;
        }
    }

    // Refuses forms that have no translation, so that the caller gets a clear message and not a
    // syntax error of SQLite or, worse, a result with another meaning. Only the token sequence is
    // looked at; nothing is changed.
    void CheckUnsupported()
    {
        for (int i = 0; i < Size(); ++i) {
            if (IsWordAt(T, i, "CONNECT") && IsWordAt(T, i + 1, "BY")) NotSupported(QStringLiteral("hierarchical queries (CONNECT BY)"));
            if (IsWordAt(T, i, "START") && IsWordAt(T, i + 1, "WITH")) NotSupported(QStringLiteral("hierarchical queries (START WITH)"));
            if (IsWordAt(T, i, "PIVOT") || IsWordAt(T, i, "UNPIVOT")) NotSupported(QStringLiteral("PIVOT and UNPIVOT"));
            if (IsSym(T, i, "@")) NotSupported(QStringLiteral("database links"));
            if (IsWordAt(T, i, "WITHIN") && IsWordAt(T, i + 1, "GROUP")) NotSupported(QStringLiteral("ordered aggregates (WITHIN GROUP)"));
            // The parenthesis is required, so a column that is merely named KEEP passes.
            if (IsWordAt(T, i, "KEEP") && IsSym(T, i + 1, "(")) NotSupported(QStringLiteral("KEEP (DENSE_RANK ...)"));
            if (IsWordAt(T, i, "MODEL") && i > 0) NotSupported(QStringLiteral("the MODEL clause"));
            if (IsWordAt(T, i, "MATCH_RECOGNIZE")) NotSupported(QStringLiteral("MATCH_RECOGNIZE"));
            // Cursor and collection values come from handlers only (a scripted answer's columns).
            if (IsWordAt(T, i, "CURSOR") && IsSym(T, i + 1, "(")) NotSupported(QStringLiteral("CURSOR expressions"));
            if (IsWordAt(T, i, "MULTISET")) NotSupported(QStringLiteral("MULTISET expressions"));
            // TABLE() of a function's rows (DBMS_XPLAN.DISPLAY) is rewritten, and so is that of a
            // PL/SQL collection variable (CollectionTables); of a client's bind it is not.
            if (IsWordAt(T, i, "TABLE") && IsSym(T, i + 1, "(") && i + 2 < Size() && (T[i + 2].Kind == TTokKind::Bind || IsWordAt(T, i + 2, "CAST"))
                && CollectionTableEnd(i) < 0)
                NotSupported(QStringLiteral("TABLE() of a collection in a query"));
            // A name after TABLE( is a function or constructor. SYS and the two packages are let
            // through because RewriteXplanDisplay and RewriteAwrReport run later and still need to
            // find them.
            if (IsWordAt(T, i, "TABLE") && IsSym(T, i + 1, "(") && i + 2 < Size() && T[i + 2].IsName() && !IsWordAt(T, i + 2, "SYS")
                && !IsWordAt(T, i + 2, "DBMS_XPLAN") && !IsWordAt(T, i + 2, "DBMS_WORKLOAD_REPOSITORY") && !IsWordAt(T, i + 2, "CAST"))
                NotSupported(QStringLiteral("TABLE() of a function's or constructor's collection in a query"));
            if ((IsWordAt(T, i, "COLLECT") || T[i].Upper.startsWith(QLatin1String("ODCI"))) && IsSym(T, i + 1, "("))
                NotSupported(QStringLiteral("collection values (%1)").arg(T[i].Upper));
            if (IsWordAt(T, i, "AS") && IsWordAt(T, i + 1, "OF") && (IsWordAt(T, i + 2, "TIMESTAMP") || IsWordAt(T, i + 2, "SCN")))
                NotSupported(QStringLiteral("flashback queries (AS OF)"));
            // What follows concerns plain function calls: a word right before a parenthesis and
            // not after a dot. A package's own function such as pkg.format(x) is therefore not
            // mistaken for SQLite's FORMAT.
            if (T[i].Kind != TTokKind::Word || !IsSym(T, i + 1, "(") || IsSym(T, i - 1, ".")) continue;
            const QString& w = T[i].Upper;
            // Oracle functions SQLite lacks, or has with another meaning.
            if ((w.startsWith(QLatin1String("JSON")) && w != QLatin1String("JSON_TABLE")) || w.startsWith(QLatin1String("XML")))
                NotSupported(QStringLiteral("the function %1").arg(w));
            // SQLite's own functions, which Oracle does not know.
            static const QSet<QString> sqliteOnly = {
                QStringLiteral("IFNULL"), QStringLiteral("IIF"), QStringLiteral("TYPEOF"), QStringLiteral("PRINTF"), QStringLiteral("GROUP_CONCAT"),
                QStringLiteral("TOTAL"), QStringLiteral("RANDOM"), QStringLiteral("RANDOMBLOB"), QStringLiteral("ZEROBLOB"), QStringLiteral("UNHEX"),
                QStringLiteral("QUOTE"), QStringLiteral("LIKELIHOOD"), QStringLiteral("LIKELY"), QStringLiteral("UNLIKELY"),
                QStringLiteral("SQLITE_VERSION"), QStringLiteral("CHANGES"), QStringLiteral("TOTAL_CHANGES"), QStringLiteral("LAST_INSERT_ROWID"),
                QStringLiteral("JULIANDAY"), QStringLiteral("STRFTIME"), QStringLiteral("DATETIME"), QStringLiteral("UNIXEPOCH"),
                QStringLiteral("GLOB"), QStringLiteral("UNICODE"), QStringLiteral("SQLITE_SOURCE_ID"), QStringLiteral("SOUNDEX_SQLITE"),
                QStringLiteral("FORMAT"), QStringLiteral("HEX"), QStringLiteral("LOAD_EXTENSION"), QStringLiteral("SQLITE_OFFSET"),
                QStringLiteral("SQLITE_COMPILEOPTION_GET"), QStringLiteral("SQLITE_COMPILEOPTION_USED")};
            // SQLite would run the call without complaint, so the error that Oracle gives for an
            // unknown function has to be raised here.
            if (sqliteOnly.contains(w)) throw rtl::EOraError(904, QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(w));
        }
    }

    // Whether the parentheses opening at `open` hold a top-level comma (a row value).
    bool HoldsRow(int open) const
    {
        // The opening parenthesis is not counted, so depth 0 is its direct content: "(a, b)" is a
        // row, "(f(a, b))" is not, as its comma lies one level deeper. Without a closing partner
        // the loop does not run and the answer is false.
        const int close = MatchParen(T, open);
        int depth = 0;
        for (int k = open + 1; k < close; ++k) {
            if (IsSym(T, k, "(")) ++depth;
            else if (IsSym(T, k, ")")) --depth;
            else if (depth == 0 && IsSym(T, k, ",")) return true;
        }
        return false;
    }

    // "(a, b) in ((1, 2), (3, 4))": SQLite takes a row value's list only as a query, so the
    // list becomes "(values (1, 2), (3, 4))". Oracle takes at most 1,000 items in a list.
    void RowValueInLists()
    {
        // Starts at 1 because a left side must stand before IN, and needs two opening parentheses
        // after it: the list's and the first item's.
        for (int i = 1; i + 2 < Size(); ++i) {
            if (!IsWordAt(T, i, "IN") || !IsSym(T, i + 1, "(") || !IsSym(T, i + 2, "(")) continue;
            // For "(a, b) not in (...)" the left side ends one token further back.
            int left = IsWordAt(T, i - 1, "NOT") ? i - 2 : i - 1;
            if (left < 0 || !IsSym(T, left, ")")) continue;
            // Walks back from the closing parenthesis of the left side. That one raises the depth
            // to 1, so the depth returns to 0 exactly at its partner.
            int open = left;
            for (int depth = 0; open >= 0; --open) {
                if (IsSym(T, open, ")")) ++depth;
                else if (IsSym(T, open, "(") && --depth == 0) break;
            }
            // Both sides must be rows. "(a) in ((1), (2))" holds single values, which SQLite takes
            // as a list, and is left alone.
            if (open < 0 || !HoldsRow(open) || !HoldsRow(i + 2)) continue;
            const int close = MatchParen(T, i + 1);
            // The items are the commas at the list's own depth plus one: ((1, 2), (3, 4)) has one
            // such comma and so two items. Exactly 1,000 items still pass.
            int items = 1, depth = 0;
            for (int k = i + 2; k < close; ++k) {
                if (IsSym(T, k, "(")) ++depth;
                else if (IsSym(T, k, ")")) --depth;
                else if (depth == 0 && IsSym(T, k, ",")) ++items;
            }
            if (items > 1000) throw rtl::EOraError(1795, QStringLiteral("ORA-01795: maximum number of expressions in a list is 1000"));
            // One word before the first item is enough; the items and the closing parenthesis stay
            // where they are.
            T.insert(T.begin() + i + 2, WordTok(QStringLiteral("VALUES")));
        }
    }

    // Oracle spellings SQLite reads otherwise: "^=", EXTRACT(x FROM d), TRIM(LEADING c FROM s),
    // "FETCH FIRST n ROWS ONLY" and "OFFSET n ROWS".
    void Syntax()
    {
        RowValueInLists();
        for (int i = 0; i < Size(); ++i) {
            // The operator may reach this pass as two symbols or, in the test below, as one; both
            // end as a single "<>". Of the two symbols the second must go.
            if (IsSym(T, i, "^") && IsSym(T, i + 1, "=")) {
                T[i] = SymTok(QStringLiteral("<>"));
                T.erase(T.begin() + i + 1);
                continue;
            }
            if (T[i].Kind == TTokKind::Symbol && T[i].Text == QLatin1String("^=")) { T[i] = SymTok(QStringLiteral("<>")); continue; }
            // EXTRACT(YEAR FROM d) becomes KS_EXTRACT('YEAR', d). The unit turns into a string
            // argument and FROM into a comma, token for token, so no position moves and the
            // closing parenthesis serves as before.
            if (IsWordAt(T, i, "EXTRACT") && IsSym(T, i + 1, "(") && i + 3 < Size() && T[i + 2].IsWord() && IsWordAt(T, i + 3, "FROM")) {
                const QString part = T[i + 2].Upper;
                T[i] = WordTok(QStringLiteral("KS_EXTRACT"));
                T[i + 2] = StrTok(part);
                T[i + 3] = SymTok(QStringLiteral(","));
                continue;
            }
            if (IsWordAt(T, i, "TRIM") && IsSym(T, i + 1, "(")) {
                const int close = MatchParen(T, i + 1);
                // Only a FROM at the call's own depth separates the characters from the source.
                // TRIM(s) has none and is left as it is.
                int from = -1, depth = 0;
                for (int k = i + 2; k < close; ++k) {
                    if (IsSym(T, k, "(")) ++depth;
                    else if (IsSym(T, k, ")")) --depth;
                    else if (depth == 0 && IsWordAt(T, k, "FROM")) { from = k; break; }
                }
                if (close < 0 || from < 0) continue;
                // TRIM(LEADING '0' FROM s) becomes LTRIM(s, '0'), TRAILING gives RTRIM, and BOTH
                // or no word keeps TRIM. SQLite takes the source first, so the two parts change
                // places.
                int k = i + 2;
                QString fn = QStringLiteral("TRIM");
                if (IsWordAt(T, k, "LEADING")) { fn = QStringLiteral("LTRIM"); ++k; }
                else if (IsWordAt(T, k, "TRAILING")) { fn = QStringLiteral("RTRIM"); ++k; }
                else if (IsWordAt(T, k, "BOTH")) ++k;
                // Both parts are copied before the erase. The first is empty for TRIM(BOTH FROM
                // s), and the call then gets no second argument and trims blanks.
                TToks set(T.begin() + k, T.begin() + from);
                TToks src(T.begin() + from + 1, T.begin() + close);
                TToks repl = {WordTok(fn), SymTok(QStringLiteral("("))};
                repl.insert(repl.end(), src.begin(), src.end());
                if (!set.empty()) {
                    repl.push_back(SymTok(QStringLiteral(",")));
                    repl.insert(repl.end(), set.begin(), set.end());
                }
                repl.push_back(SymTok(QStringLiteral(")")));
                T.erase(T.begin() + i, T.begin() + close + 1);
                T.insert(T.begin() + i, repl.begin(), repl.end());
                // The index stays at the new function's name, so the loop goes on into its
                // arguments and finds a TRIM nested there.
                continue;
            }
        }
        // [OFFSET m ROWS] FETCH {FIRST|NEXT} n {ROW|ROWS} ONLY at the end of a query block.
        for (int i = 0; i < Size(); ++i) {
            // OFFSET 5 ROWS FETCH NEXT 10 ROWS ONLY becomes LIMIT 10 OFFSET 5. SQLite wants the
            // count before the offset, so the whole clause is put together anew.
            if (!(IsWordAt(T, i, "FETCH") && (IsWordAt(T, i + 1, "FIRST") || IsWordAt(T, i + 1, "NEXT")))) continue;
            int k = i + 2;
            TToks count;
            while (k < Size() && !IsWordAt(T, k, "ROW") && !IsWordAt(T, k, "ROWS")) count.push_back(T[k++]);
            // ROW or ROWS must be followed by ONLY. WITH TIES is refused here, as LIMIT cannot
            // express it.
            if (k + 1 >= Size() || !IsWordAt(T, k + 1, "ONLY")) NotSupported(QStringLiteral("this FETCH clause"));
            // FETCH FIRST ROW ONLY has no number and means one row.
            if (count.empty()) count.push_back(NumTok(QStringLiteral("1")));
            TToks offset;
            int start = i;
            // an OFFSET clause right before it
            for (int j = i - 1; j >= 1; --j) {
                // The loop ends after its first step, so only the token directly before FETCH is
                // looked at. If it is ROW or ROWS, the OFFSET that opens the clause is sought from
                // there and the replaced range starts with it.
                if (IsWordAt(T, j, "ROW") || IsWordAt(T, j, "ROWS")) {
                    int o = j - 1;
                    while (o >= 0 && !IsWordAt(T, o, "OFFSET")) --o;
                    if (o >= 0) { offset.assign(T.begin() + o + 1, T.begin() + j); start = o; }
                }
                break;
            }
            TToks repl = {WordTok(QStringLiteral("LIMIT"))};
            repl.insert(repl.end(), count.begin(), count.end());
            if (!offset.empty()) {
                repl.push_back(WordTok(QStringLiteral("OFFSET")));
                repl.insert(repl.end(), offset.begin(), offset.end());
            }
            // k is at ROW or ROWS and k + 1 at ONLY, so k + 2 is the first token to keep.
            T.erase(T.begin() + start, T.begin() + k + 2);
            T.insert(T.begin() + start, repl.begin(), repl.end());
        }
    }

    // Each SELECT list item that is not a plain column gets Oracle's heading as its alias.
    void AddHeadings()
    {
        // Where each heading goes (before the token after its item) and what it says; the
        // tokens are written again once at the end.
        std::vector<std::pair<int, QString>> headings;
        // Every SELECT is visited, those of subqueries included, because an outer query may refer
        // to the headings of an inner one.
        for (int i = 0; i < Size(); ++i) {
            if (!IsWordAt(T, i, "SELECT")) continue;
            int k = i + 1;
            // The word belongs to the query and not to its first item; left in, it would become
            // part of the heading.
            if (IsWordAt(T, k, "DISTINCT") || IsWordAt(T, k, "UNIQUE") || IsWordAt(T, k, "ALL")) ++k;
            // Items up to FROM (or INTO) at this depth.
            int depth = 0;
            int start = k;
            std::vector<std::pair<int, int>> items;
            int j = k;
            for (; j < Size(); ++j) {
                // A closing parenthesis at depth 0 ends a subquery that has no FROM, such as
                // "(select 1)".
                if (IsSym(T, j, "(")) ++depth;
                else if (IsSym(T, j, ")")) { if (depth == 0) break; --depth; }
                else if (depth == 0 && T[j].Kind == TTokKind::Word && (T[j].Upper == QLatin1String("FROM") || T[j].Upper == QLatin1String("INTO")
                                                                      || T[j].Upper == QLatin1String("UNION") || T[j].Upper == QLatin1String("MINUS")
                                                                      || T[j].Upper == QLatin1String("INTERSECT") || T[j].Upper == QLatin1String("EXCEPT")))
                    break;
                else if (depth == 0 && IsSym(T, j, ",")) { items.push_back({start, j}); start = j + 1; }
            }
            // The last item has no comma after it and ends where the scan stopped: at FROM, at
            // another stop word, at the parenthesis or at the end of the statement.
            items.push_back({start, j});
            for (const auto& [a, b] : items) {
                if (b <= a) continue;
                if (!NeedsHeading(a, b)) continue;
                // A pseudo column keeps its own name ("t.rowid" is "ROWID").
                const bool chain = (b - a) % 2 == 1 && T[b - 1].IsName() && (b - a == 1 || IsSym(T, b - 2, "."));
                // The alias goes before the token at b. For "s.nextval" the heading is NEXTVAL,
                // the last name of the chain, and not the text of the whole chain.
                headings.push_back({b, chain ? T[b - 1].Name() : Heading(T, a, b)});
            }
        }
        if (headings.empty()) return;
        // An outer SELECT records its items before an inner one does, though they may end further
        // on. The single run below meets the positions from left to right and needs them sorted.
        std::stable_sort(headings.begin(), headings.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        TToks out;
        out.reserve(T.size() + 2 * headings.size());
        size_t h = 0;
        // Runs one step past the last token, so that the item ending the statement, as in "select
        // 1+1", gets its heading too.
        for (int k = 0; k <= Size(); ++k) {
            for (; h < headings.size() && headings[h].first == k; ++h) {
                out.push_back(WordTok(QStringLiteral("AS")));
                out.push_back(NameTok(headings[h].second));
            }
            // The tokens are moved out, which leaves T unusable until the new list replaces it
            // below.
            if (k < Size()) out.push_back(std::move(T[k]));
        }
        T = std::move(out);
    }

    // Decides for the item [a, b), which must not be empty. The tests go from the surest form to
    // the most general: star, existing alias, plain column, and what is left is an expression.
    bool NeedsHeading(int a, int b) const
    {
        // "*", "t.*"
        if (IsSym(T, b - 1, "*") && (b - a == 1 || IsSym(T, b - 2, "."))) return false;
        // Already aliased: "expr alias", "expr AS alias"
        if (b - a >= 2 && T[b - 1].IsName() && !(T[b - 1].Kind == TTokKind::Word && Keywords().contains(T[b - 1].Upper))) {
            // A name after a complete value or after AS is an alias. In "a + b" the token before b
            // is an operator, and in "t.b" it is a dot, so neither counts as aliased.
            const TTok& p = T[b - 2];
            if (!IsSym(T, b - 2, ".") && (IsValueEnd(p) || p.Is("AS"))) return false;
        }
        // A plain column "c", "t.c", "o.t.c": SQLite names it alike, unless it is a pseudo column.
        bool plain = true;
        // A column is names and dots in turn: "c" has one token, "t.c" three, "o.t.c" five. The
        // odd count demanded below rules out a chain that ends in a dot.
        for (int k = a; k < b; ++k) {
            const bool expectName = (k - a) % 2 == 0;
            if (expectName ? !T[k].IsName() : !IsSym(T, k, ".")) { plain = false; break; }
        }
        if (plain && (b - a) % 2 == 1) {
            const TTok& last = T[b - 1];
            // Only unquoted words count here. A quoted "LEVEL" is a real column and keeps the name
            // that SQLite gives it.
            if (last.Kind == TTokKind::Word && (PseudoColumns().contains(last.Upper) || last.Upper == QLatin1String("NEXTVAL")
                                                || last.Upper == QLatin1String("CURRVAL") || last.Upper == QLatin1String("LOCAL_TRANSACTION_ID")
                                                || last.Upper == QLatin1String("ROWID")))
                return true;
            return false;
        }
        // Expressions such as a+1 or count(*): the name SQLite would report for them need not be
        // the one Oracle gives.
        return true;
    }

    // One run over the tokens, with one branch for each kind of literal or pseudo column. A branch
    // that edits the list ends with continue, because the reference t may point to moved storage
    // afterwards.
    void Literals()
    {
        for (int i = 0; i < Size(); ++i) {
            TTok& t = T[i];
            if (t.Kind == TTokKind::Word && (t.Upper == QLatin1String("DATE") || t.Upper == QLatin1String("TIMESTAMP"))
                && i + 1 < Size() && T[i + 1].Kind == TTokKind::String) {
                // Requires a string right after the word, so DATE as the type in a cast or as a
                // column's name is left alone. An empty answer means that the text does not read
                // as such a literal, which is reported as Oracle reports it.
                const QString v = TypedLiteralStorageText(t.Upper == QLatin1String("DATE"), T[i + 1].Text);
                if (v.isEmpty()) throw rtl::EOraError(QStringLiteral("ORA-01861: literal does not match format string"));
                // The keyword goes and the string moves to its place, where it is overwritten with
                // the stored form.
                T.erase(T.begin() + i);
                T[i] = StrTok(v);
                continue;
            }
            // For INTERVAL '3' DAY(2) the text is at i + 1, the unit at i + 2 and the precision
            // from i + 3 to i + 5, so end becomes i + 6. The precision is stepped over and not
            // used.
            if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("INTERVAL") && i + 2 < Size() && T[i + 1].Kind == TTokKind::String
                && T[i + 2].Kind == TTokKind::Word) {
                // INTERVAL 'text' unit[(p)] [TO unit[(s)]]: days to seconds become the interval's text.
                auto afterPrecision = [&](int k) {
                    // Without a precision the position comes back unchanged, so the caller can go
                    // on from it either way.
                    if (!IsSym(T, k, "(")) return k;
                    const int close = MatchParen(T, k);
                    if (close < 0) throw rtl::EOraError(QStringLiteral("ORA-00907: missing right parenthesis"));
                    return close + 1;
                };
                const QString unit = T[i + 2].Upper;
                int end = afterPrecision(i + 3);
                QString to;
                if (IsWordAt(T, end, "TO") && end + 1 < Size()) {
                    to = T[end + 1].Upper;
                    end = afterPrecision(end + 2);
                }
                if (unit == QLatin1String("YEAR") || unit == QLatin1String("MONTH")) NotSupported(QStringLiteral("INTERVAL YEAR TO MONTH literals"));
                // Of the forms with TO only DAY TO SECOND is understood; a single unit leaves "to"
                // empty and passes.
                if (!to.isEmpty() && !(unit == QLatin1String("DAY") && to == QLatin1String("SECOND")))
                    NotSupported(QStringLiteral("INTERVAL %1 TO %2 literals").arg(unit, to));
                TDaySpan span;
                if (!IntervalLiteralSpan(T[i + 1].Text, unit, to, span)) throw rtl::EOraError(QStringLiteral("ORA-01867: the interval is invalid"));
                // Everything after the word INTERVAL is removed first; the word itself is then
                // overwritten, so one token remains.
                T.erase(T.begin() + i + 1, T.begin() + end);
                T[i] = StrTok(IntervalDayText(span));
                continue;
            }
            // In Oracle the empty string is NULL, while SQLite keeps the two apart. Written as
            // NULL, a comparison with '' is unknown here too.
            if (t.Kind == TTokKind::String && t.Text.isEmpty()) { T[i] = WordTok(QStringLiteral("NULL")); continue; }
            if (t.Kind == TTokKind::Number) {
                // A number SQLite would round travels as its digits.
                QString exact = ExactNumberText(t.Text);
                // A number that survives SQLite's own representation, or one whose exact text
                // cannot be had, keeps its ordinary token.
                if (exact.isEmpty() || !NeedsExactDigits(exact)) continue;
                // A minus is a sign only when no value stands before it: in "(-5" it is one, in "a
                // - 5" it subtracts. With i < 2 the minus opens the list and must be a sign.
                const bool negative = IsSym(T, i - 1, "-") && (i < 2 || !IsValueEnd(T[i - 2]));
                if (negative) exact.prepend(u'-');
                // The digits are written as a blob of their characters: 12 would be X'3132' and
                // -12 would be X'2D3132'. The token keeps the kind Number, so later passes still
                // see a number in this place.
                T[i] = NumTok(QStringLiteral("X'%1'").arg(QString::fromLatin1(exact.toLatin1().toHex())));
                // The sign is now among the digits, so the separate minus goes and the literal
                // moves one place forward.
                if (negative) { T.erase(T.begin() + i - 1); --i; }
                continue;
            }
            // A dot on either side makes the word part of a qualified name, as in t.user, and a
            // parenthesis after it makes it a call. Neither is the pseudo column.
            if (t.Kind == TTokKind::Word && !IsSym(T, i - 1, ".") && !IsSym(T, i + 1, "(") && !IsSym(T, i + 1, ".")) {
                QString fn;
                if (t.Upper == QLatin1String("SYSDATE") || t.Upper == QLatin1String("CURRENT_DATE")) fn = QStringLiteral("KS_SYSDATE");
                else if (t.Upper == QLatin1String("SYSTIMESTAMP") || t.Upper == QLatin1String("CURRENT_TIMESTAMP")
                         || t.Upper == QLatin1String("LOCALTIMESTAMP")) fn = QStringLiteral("KS_SYSTIMESTAMP");
                else if (t.Upper == QLatin1String("USER")) fn = QStringLiteral("KS_USER");
                else if (t.Upper == QLatin1String("UID")) fn = QStringLiteral("KS_UID");
                else if (IsOraEventName(t.Upper)) {
                    // ORA_SYSEVENT -> KS_ORA_EVENT('SYSEVENT')
                    if (IsWordAt(T, i - 1, "AS")) continue;
                    // Drops the leading "ORA_", so the function receives the bare name of the
                    // attribute.
                    const QString what = t.Upper.mid(4);
                    T[i] = WordTok(QStringLiteral("KS_ORA_EVENT"));
                    T.insert(T.begin() + i + 1, {SymTok(QStringLiteral("(")), StrTok(what), SymTok(QStringLiteral(")"))});
                    // Three tokens were added after the name; the loop goes on behind the closing
                    // parenthesis.
                    i += 3;
                    continue;
                }
                if (!fn.isEmpty()) {
                    // Not a column of a table being created or a name after AS.
                    if (IsWordAt(T, i - 1, "AS")) continue;
                    T[i] = WordTok(fn);
                    T.insert(T.begin() + i + 1, {SymTok(QStringLiteral("(")), SymTok(QStringLiteral(")"))});
                    // The name was followed by two new tokens, so the index moves to the closing
                    // parenthesis.
                    i += 2;
                    continue;   // t referred to the token list the insert may have moved
                }
            }
            // NullOrdering ends a sort list at EXCEPT but does not know MINUS, so the change has
            // to be made before it runs.
            if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("MINUS")) T[i] = WordTok(QStringLiteral("EXCEPT"));
        }
    }

    // A name used again shares its number: ":a + :b + :a" becomes "?1 + ?2 + ?1" with the names A
    // and B. Names are compared upper-cased, so :a and :A are one bind. The token's name is
    // overwritten, and only BindNames knows it afterwards.
    void Binds()
    {
        for (auto& t : T) {
            if (t.Kind != TTokKind::Bind) continue;
            const QString name = t.Upper;
            int idx = BindNames.indexOf(name);
            if (idx < 0) { BindNames << name; idx = BindNames.size() - 1; }
            t.Text = t.Upper = QLatin1Char('?') + QString::number(idx + 1);
        }
    }

    void Functions() { RewriteStoredCalls(T, R); }

    // Dotted names that are calls: sequence.NEXTVAL / CURRVAL, DBMS_TRANSACTION.LOCAL_TRANSACTION_ID,
    // UTL_RAW.CAST_TO_RAW, DBMS_LOB's functions.
    void Sequences()
    {
        // Each NEXTVAL of the statement is numbered, so that the references of one row take one
        // value; not where a condition may leave some out of a row (its next row would not be
        // told apart): each reference draws then.
        int nextRefs = 0;
        bool numbered = true;
        // One such word anywhere in the statement switches the numbering off for all its sequence
        // references, even when the NEXTVAL stands outside that expression.
        for (const TTok& t : T)
            if (t.Kind == TTokKind::Word
                && (t.Upper == QLatin1String("CASE") || t.Upper == QLatin1String("DECODE") || t.Upper == QLatin1String("NVL")
                    || t.Upper == QLatin1String("NVL2") || t.Upper == QLatin1String("COALESCE") || t.Upper == QLatin1String("NULLIF")
                    || t.Upper == QLatin1String("IIF") || t.Upper == QLatin1String("IFNULL")))
                numbered = false;
        for (int i = 0; i < Size(); ++i) {
            if (!(T[i].Kind == TTokKind::Word && (T[i].Upper == QLatin1String("NEXTVAL") || T[i].Upper == QLatin1String("CURRVAL"))))
                continue;
            // Needs a name and a dot before the word. A column simply called NEXTVAL is not a
            // sequence reference.
            if (!IsSym(T, i - 1, ".") || i < 2 || !T[i - 2].IsName()) continue;
            // first is where the replaced text begins; it moves back two more tokens when an owner
            // is written, as in owner.seq.nextval.
            int first = i - 2;
            QString owner, name = T[i - 2].Name();
            if (first >= 2 && IsSym(T, first - 1, ".") && T[first - 2].IsName()) {
                owner = T[first - 2].Name();
                first -= 2;
            }
            // dbms_transaction.local_transaction_id is handled below; anything else must be a sequence.
            QString seqOwner;
            // The resolver decides whether the sequence exists and fills in its owner. Without a
            // resolver for sequences none exists, and the statement fails with Oracle's error.
            if (!R.Sequence || !R.Sequence(owner, name, seqOwner))
                throw rtl::EOraError(QStringLiteral("ORA-02289: sequence does not exist"));
            const bool next = T[i].Upper == QLatin1String("NEXTVAL");
            TToks repl = {WordTok(next ? QStringLiteral("KS_NEXTVAL") : QStringLiteral("KS_CURRVAL")), SymTok(QStringLiteral("(")), StrTok(seqOwner),
                          SymTok(QStringLiteral(",")), StrTok(name)};
            // Two references to s.nextval become KS_NEXTVAL(owner, 'S', 1) and KS_NEXTVAL(owner,
            // 'S', 2). CURRVAL draws nothing and gets no number.
            if (next && numbered) repl.insert(repl.end(), {SymTok(QStringLiteral(",")), NumTok(QString::number(++nextRefs))});
            repl.push_back(SymTok(QStringLiteral(")")));
            T.erase(T.begin() + first, T.begin() + i + 1);
            T.insert(T.begin() + first, repl.begin(), repl.end());
            // Set to the closing parenthesis of the new call, as the replaced text may have been
            // shorter or longer.
            i = first + static_cast<int>(repl.size()) - 1;
        }
        for (int i = 0; i < Size(); ++i) {
            if (!(T[i].Kind == TTokKind::Word && T[i].Upper == QLatin1String("LOCAL_TRANSACTION_ID") && IsSym(T, i - 1, ".")
                  && IsWordAt(T, i - 2, "DBMS_TRANSACTION")))
                continue;
            int first = i - 2;
            // The package may be written with or without its owner SYS; both spellings are
            // replaced as a whole.
            if (IsSym(T, first - 1, ".") && IsWordAt(T, first - 2, "SYS")) first -= 2;
            int last = i;
            // The function may be called with or without parentheses. What stands between them is
            // dropped, since the replacement takes no argument.
            if (IsSym(T, i + 1, "(")) {
                const int close = MatchParen(T, i + 1);
                if (close > 0) last = close;
            }
            TToks repl = {WordTok(QStringLiteral("KS_LOCAL_TRANSACTION_ID")), SymTok(QStringLiteral("(")), SymTok(QStringLiteral(")"))};
            T.erase(T.begin() + first, T.begin() + last + 1);
            T.insert(T.begin() + first, repl.begin(), repl.end());
            // The replacement has three tokens, so first + 2 is its closing parenthesis.
            i = first + 2;
        }
        // UTL_RAW: CAST_TO_RAW is a function of the stand-in; the package's other members are not.
        for (int i = 0; i + 2 < Size(); ++i) {
            if (!(IsWordAt(T, i, "UTL_RAW") && IsSym(T, i + 1, ".") && T[i + 2].IsWord())) continue;
            int first = i;
            if (IsSym(T, i - 1, ".")) {
                // A package of that name belonging to another owner is not Oracle's and is left
                // alone.
                if (!IsWordAt(T, i - 2, "SYS")) continue;
                first = i - 2;
            }
            if (!IsWordAt(T, i + 2, "CAST_TO_RAW")) NotSupported(QStringLiteral("UTL_RAW.%1").arg(T[i + 2].Upper));
            // Only the package, the dot and the function's name are replaced; the argument list
            // behind them stays and serves the new call.
            T.erase(T.begin() + first, T.begin() + i + 3);
            T.insert(T.begin() + first, WordTok(QStringLiteral("KS_CAST_TO_RAW")));
            i = first;
        }
        // DBMS_LOB: the functions SQL may call run as the stand-in's KS_LOB_* (one code with PL/SQL's calls).
        for (int i = 0; i + 2 < Size(); ++i) {
            if (!(IsWordAt(T, i, "DBMS_LOB") && IsSym(T, i + 1, ".") && T[i + 2].IsWord())) continue;
            int first = i;
            if (IsSym(T, i - 1, ".")) {
                if (!IsWordAt(T, i - 2, "SYS")) continue;
                first = i - 2;
            }
            // The four functions named here go through, any other member of the package is refused
            // by name.
            const QString member = T[i + 2].Upper;
            if (member != QLatin1String("GETLENGTH") && member != QLatin1String("SUBSTR") && member != QLatin1String("INSTR")
                && member != QLatin1String("COMPARE"))
                NotSupported(QStringLiteral("DBMS_LOB.%1 in SQL").arg(member));
            T.erase(T.begin() + first, T.begin() + i + 3);
            // DBMS_LOB.GETLENGTH(c) becomes KS_LOB_GETLENGTH(c): the member's name is kept as the
            // end of the new one, so a function let through above needs its KS_LOB_ counterpart.
            T.insert(T.begin() + first, WordTok(QStringLiteral("KS_LOB_") + member));
            i = first;
        }
    }

    // Gathers the names defined by the WITH clauses of the statement, at whatever depth, into one
    // set. TableRefs must not resolve these as tables of the schema.
    QSet<QString> CteNames() const
    {
        QSet<QString> names;
        for (int i = 0; i < Size(); ++i) {
            if (!IsWordAt(T, i, "WITH")) continue;
            int k = i + 1;
            // Reads "name [(columns)] AS (query)" repeatedly as long as a comma follows. A WITH
            // that begins something else does not fit this form and ends the loop without adding a
            // name.
            for (;;) {
                if (k >= Size() || !T[k].IsName()) break;
                const QString name = T[k].Name();
                int a = k + 1;
                // Steps over an optional column list, as in "with q(a, b) as (...)".
                if (IsSym(T, a, "(")) { a = MatchParen(T, a); if (a < 0) break; ++a; }
                if (!IsWordAt(T, a, "AS") || !IsSym(T, a + 1, "(")) break;
                names.insert(name);
                const int close = MatchParen(T, a + 1);
                if (close < 0) break;
                if (!IsSym(T, close + 1, ",")) break;
                // close + 1 is the comma, so the next definition starts two tokens after the
                // closing parenthesis.
                k = close + 2;
            }
        }
        return names;
    }

    // Whether the FROM of the query whose select list has "*" at `star` holds the table at `table` alone.
    bool OnlyTableOfSelect(int star, int table) const
    {
        // Finds the FROM that belongs to the star: the first one at its depth. A closing
        // parenthesis met before that ends the query, which then has no FROM.
        int depth = 0, from = -1;
        for (int m = star + 1; m < Size(); ++m) {
            if (IsSym(T, m, "(")) ++depth;
            else if (IsSym(T, m, ")")) {
                if (depth == 0) return false;
                --depth;
            } else if (depth == 0 && T[m].Is("FROM")) {
                from = m;
                break;
            }
        }
        // The table has to be the first item, so one that stands further on in the list is not
        // alone.
        if (from < 0 || from + 1 != table) return false;
        // Steps over AS and an alias to reach the token after the item. "from t x where ..." stops
        // at WHERE and the table is alone, "from t x, u" stops at the comma and it is not.
        int m = table + 1;
        if (IsWordAt(T, m, "AS")) ++m;
        if (m < Size() && T[m].IsName() && !T[m].Is("WHERE") && !T[m].Is("GROUP") && !T[m].Is("ORDER") && !T[m].Is("CONNECT")
            && !T[m].Is("START") && !T[m].Is("UNION") && !T[m].Is("INTERSECT") && !T[m].Is("MINUS") && !T[m].Is("FOR")
            && !T[m].Is("HAVING") && !T[m].Is("FETCH") && !T[m].Is("OFFSET") && !T[m].Is("JOIN") && !T[m].Is("NATURAL")
            && !T[m].Is("INNER") && !T[m].Is("LEFT") && !T[m].Is("RIGHT") && !T[m].Is("FULL") && !T[m].Is("CROSS"))
            ++m;
        if (m >= Size()) return true;
        return !IsSym(T, m, ",") && !T[m].Is("JOIN") && !T[m].Is("NATURAL") && !T[m].Is("INNER") && !T[m].Is("LEFT")
               && !T[m].Is("RIGHT") && !T[m].Is("FULL") && !T[m].Is("CROSS");
    }

    // What "*" at `star` stands for over a join: each item of its query's FROM list as "name.*", or
    // column by column where a NATURAL or USING join merges columns (a merged column once, where
    // the first of its tables has it); empty when that cannot be told (the columns of an item a
    // merge needs are unknown). A subquery without a name is given one, and a NATURAL join becomes
    // a join USING its common columns: the committed rows' "_ROWID_" column must not join them.
    // Tokens put in before `at` move it on.
    TToks QualifiedStars(int star, int& at)
    {
        int depth = 0, from = -1;
        for (int m = star + 1; m < Size() && from < 0; ++m) {
            if (IsSym(T, m, "(")) ++depth;
            else if (IsSym(T, m, ")")) {
                // The depth is tested before it is lowered: 0 means that this parenthesis closes
                // the query itself, which has no FROM to take items from.
                if (depth-- == 0) return {};
            } else if (depth == 0 && T[m].Is("FROM")) from = m;
        }
        if (from < 0) return {};
        // One item of the FROM list. Name is the token by which its columns are qualified: the
        // alias, or the table's name when it has none.
        struct TItem {
            TTok Name;
            QStringList Columns;   // empty: not known
            QStringList Merged;    // its columns a join merged into an earlier item's
        };
        std::vector<TItem> items;
        // The alias after an item ending at `last`, or -1.
        const auto aliasAfter = [&](int last) {
            // Gives the alias's position so that the caller can go on behind it. A word that
            // begins a join or a clause is no alias, while a quoted name in this place can be
            // nothing else.
            int a = last + 1;
            if (IsWordAt(T, a, "AS")) ++a;
            if (a >= Size()) return -1;
            if (T[a].Kind == TTokKind::QuotedIdent) return a;
            if (T[a].Kind == TTokKind::Word && !NotAliasWords().contains(T[a].Upper) && !Keywords().contains(T[a].Upper)) return a;
            return -1;
        };
        // Replaces tokens at pos and moves on the two positions that must stay right: the caller's
        // table and the scan's own place. Each moves only when it lies at or behind pos. Changes
        // to the list in this scan must go through here.
        const auto edit = [&](int pos, int erase, const TToks& put, int& m) {
            T.erase(T.begin() + pos, T.begin() + pos + erase);
            T.insert(T.begin() + pos, put.begin(), put.end());
            const int moved = static_cast<int>(put.size()) - erase;
            if (pos <= at) at += moved;
            if (pos <= m) m += moved;
        };
        // True where an item may begin: after FROM, a comma or JOIN. It tells a table's name from
        // the other names in a join condition.
        bool expect = true;
        int natural = -1;   // the NATURAL word of the join whose item comes next
        depth = 0;
        int subqueries = 0;
        for (int m = from + 1; m < Size(); ++m) {
            if (IsSym(T, m, "(")) {
                // A parenthesis where no item is expected belongs to a join condition or a call
                // and is only counted. Where one is expected, it opens a subquery.
                if (depth > 0 || !expect) { ++depth; continue; }
                const int close = MatchParen(T, m);
                if (close < 0) return {};
                int a = aliasAfter(close);
                // A subquery needs a name before "name.*" can be written for it; the first unnamed
                // one becomes KS$Q1, the next KS$Q2. The name goes right behind the closing
                // parenthesis.
                if (a < 0) {
                    int end = close;
                    edit(close + 1, 0, {NameTok(QStringLiteral("KS$Q%1").arg(++subqueries))}, end);
                    a = close + 1;
                }
                if (natural >= 0) return {};   // its columns are not known here
                items.push_back({T[a], {}, {}});
                expect = false;
                m = a;
                continue;
            }
            if (IsSym(T, m, ")")) {
                if (depth == 0) break;   // the end of the subquery this query is
                --depth;
                continue;
            }
            if (depth > 0) continue;
            if (IsSym(T, m, ",") || T[m].Is("JOIN")) { expect = true; continue; }
            if (T[m].Is("NATURAL")) { natural = m; continue; }
            if (T[m].Is("USING")) {
                // The columns it names merge into those of the items before.
                const int close = IsSym(T, m + 1, "(") ? MatchParen(T, m + 1) : -1;
                if (close < 0 || items.empty()) return {};
                for (int c = m + 2; c < close; ++c)
                    if (T[c].IsName()) items.back().Merged << T[c].Name().toUpper();
                // A table whose columns a join merges has to be listed column by column, which
                // needs them to be known.
                if (items.back().Columns.isEmpty()) return {};
                m = close;
                continue;
            }
            if (T[m].Kind == TTokKind::Word && ClauseWords().contains(T[m].Upper)) break;
            // The tokens of a join condition and words such as LEFT or ON stand where no item is
            // expected.
            if (!expect) continue;
            if (!T[m].IsName() || T[m].Is("LATERAL") || T[m].Is("TABLE") || T[m].Is("ONLY")) return {};
            // An item is either a name or owner.name; last is its final token.
            const int last = IsSym(T, m + 1, ".") && m + 2 < Size() && T[m + 2].IsName() ? m + 2 : m;
            const int a = aliasAfter(last);
            // A name in two parts without an alias gives no single token to qualify the star with.
            if (a < 0 && last != m) return {};
            // Columns are looked up only for tables marked by TableRefs, whose token text is the
            // physical name. For others the list stays empty, which means unknown.
            TItem item{T[a < 0 ? m : a], T[m].ReadRef && R.Columns ? R.Columns(T[m].Text) : QStringList(), {}};
            expect = false;
            m = a < 0 ? m : a;
            if (natural >= 0) {
                // NATURAL: the columns it shares with the items before, named.
                if (item.Columns.isEmpty()) return {};
                QSet<QString> before;
                for (const TItem& it : items) {
                    // Which columns are common can be told only when the columns of all the items
                    // before are known.
                    if (it.Columns.isEmpty()) return {};
                    for (const QString& c : it.Columns) before.insert(c.toUpper());
                }
                TToks using_;
                for (const QString& c : std::as_const(item.Columns)) {
                    if (!before.contains(c.toUpper())) continue;
                    item.Merged << c.toUpper();
                    // For the common columns ID and CODE the first step adds USING, the
                    // parenthesis (as the size is then 1) and ID; the second adds a comma and
                    // CODE. With no common column the list stays empty.
                    using_.push_back(using_.empty() ? WordTok(QStringLiteral("USING")) : SymTok(QStringLiteral(",")));
                    if (using_.size() == 1) using_.push_back(SymTok(QStringLiteral("(")));
                    using_.push_back(NameTok(c));
                }
                if (!using_.empty()) using_.push_back(SymTok(QStringLiteral(")")));
                // The list goes behind the item, so m is not moved by the insert and is set behind
                // it by hand. Removing the word NATURAL after that shifts m back by one. When
                // there is no common column a plain join remains, which is what a natural join
                // means then.
                edit(m + 1, 0, using_, m);
                m += static_cast<int>(using_.size());
                edit(natural, 1, {}, m);
                natural = -1;
            }
            items.push_back(item);
        }
        TToks list;
        const auto comma = [&] {
            if (!list.empty()) list.push_back(SymTok(QStringLiteral(",")));
        };
        // The merged columns of all items together. A column in this set is written without a
        // qualifier, whichever item lists it first.
        QSet<QString> merged;
        for (const TItem& it : items)
            for (const QString& c : it.Merged) merged.insert(c);
        // For EMP(ID, NAME) natural join DEPT(ID, CITY) the list is ID, EMP.NAME, DEPT.CITY: ID
        // appears once, where EMP has it. When nothing is merged the shorter "name.*" does, and
        // the caller expands it for its table.
        for (const TItem& it : items) {
            if (it.Columns.isEmpty() || merged.isEmpty()) {
                comma();
                list.insert(list.end(), {it.Name, SymTok(QStringLiteral(".")), SymTok(QStringLiteral("*"))});
                continue;
            }
            for (const QString& c : it.Columns) {
                if (it.Merged.contains(c.toUpper())) continue;   // shown with the item it merged into
                comma();
                // A merged column, unqualified, is the join's one (either table's for an outer join).
                if (!merged.contains(c.toUpper())) list.insert(list.end(), {it.Name, SymTok(QStringLiteral("."))});
                list.push_back(NameTok(c));
            }
        }
        return list;
    }

    // Tables in which other transactions have rows become subqueries of their committed rows.
    void CommittedTables()
    {
        // Without this function there is nothing to tell committed rows from others, and tables
        // are read directly.
        if (!R.Visible) return;
        // Whether the statement uses "_ROWID_". The subquery then has to supply that column too,
        // and stars over it need the treatment below.
        bool rowid = false;
        for (const TTok& t : T)
            if (t.Kind == TTokKind::Word && t.Upper == QLatin1String("_ROWID_")) rowid = true;
        for (int i = 0; i < Size(); ++i) {
            if (!T[i].ReadRef) continue;
            // The answer is the SQL text of a subquery, or empty when the table can be read as it
            // is.
            const QString rows = R.Visible(T[i].Text, rowid);
            if (rows.isEmpty()) continue;
            if (rowid) {
                // The subquery's "_ROWID_" column must not show among the columns "*" stands for.
                const int a = IsWordAt(T, i + 1, "AS") ? i + 2 : i + 1;
                // The name under which the statement knows the table; empty when there is none.
                const QString alias = a < Size() && T[a].IsName() ? T[a].Name() : QString();
                for (int k = 0; k < Size(); ++k) {
                    if (!IsSym(T, k, "*") || k == 0) continue;
                    // "e.*" with e being this table's alias is replaced by e.A, e.B and so on,
                    // which leaves the extra column out.
                    if (IsSym(T, k - 1, ".") && k >= 2 && T[k - 2].IsName() && T[k - 2].Name() == alias) {
                        TToks list;
                        const QStringList columns = R.Columns ? R.Columns(T[i].Text) : QStringList();
                        for (const QString& c : columns) {
                            if (!list.empty()) list.push_back(SymTok(QStringLiteral(",")));
                            list.insert(list.end(), {NameTok(alias), SymTok(QStringLiteral(".")), NameTok(c)});
                        }
                        if (list.empty()) continue;
                        // Three tokens go: the alias, the dot and the star. Five columns bring 19
                        // tokens (15 and 4 commas), so a table further on moves by 16.
                        T.erase(T.begin() + k - 2, T.begin() + k + 1);
                        T.insert(T.begin() + k - 2, list.begin(), list.end());
                        if (k - 2 < i) i += static_cast<int>(list.size()) - 3;
                        k += static_cast<int>(list.size()) - 3;
                    } else if (IsWordAt(T, k - 1, "SELECT") || IsWordAt(T, k - 1, "DISTINCT") || IsWordAt(T, k - 1, "ALL")) {
                        // Reached only for a star right after SELECT, DISTINCT or ALL. The star in
                        // count(*) or in a product has another token before it and is left alone.
                        if (!OnlyTableOfSelect(k, i)) {
                            // Over a join: each item's "name.*", this table's then named column by column.
                            const TToks stars = QualifiedStars(k, i);
                            // An empty answer means that the columns of the star cannot be told;
                            // the query is refused, as it would otherwise show the extra column.
                            if (stars.empty())
                                NotSupported(QStringLiteral("SELECT * with ROWID over a NATURAL or USING join or an unnamed subquery while another session has uncommitted changes in %1").arg(T[i].Text));
                            // QualifiedStars has already moved i for the tokens it put in; here
                            // only the exchange of the star for the list is left to account for.
                            T.erase(T.begin() + k);
                            T.insert(T.begin() + k, stars.begin(), stars.end());
                            if (k < i) i += static_cast<int>(stars.size()) - 1;
                            --k;   // the names put in are looked at in turn
                            continue;
                        }
                        // A bare "*" over this table alone stands for its columns.
                        TToks list;
                        // With a single table the names need no qualifier, and only the star
                        // itself is replaced.
                        const QStringList columns = R.Columns ? R.Columns(T[i].Text) : QStringList();
                        for (const QString& c : columns) {
                            if (!list.empty()) list.push_back(SymTok(QStringLiteral(",")));
                            list.push_back(NameTok(c));
                        }
                        if (list.empty()) continue;
                        T.erase(T.begin() + k);
                        T.insert(T.begin() + k, list.begin(), list.end());
                        if (k < i) i += static_cast<int>(list.size()) - 1;
                        k += static_cast<int>(list.size()) - 1;
                    }
                }
            }
            // The SQL text goes in as a symbol, so that it is written out as it is and not quoted
            // like a name. The alias behind it stays and now names the subquery.
            TTok sub = SymTok(rows);
            T[i] = sub;
        }
    }

    // Replaces each table's name by its physical name, walking the statement once and tracking
    // where a table may stand. It also marks the tables that are read, for CommittedTables, and
    // supplies the AS and the aliases SQLite needs.
    void TableRefs()
    {
        const QSet<QString> ctes = CteNames();
        // One flag for each open parenthesis, telling whether a comma at that level separates
        // tables. In "from a, (select x, y from b), c" the commas around the subquery do, the one
        // between x and y does not.
        std::vector<bool> inFrom = {false};
        // Set when the next token should be a table, and taken back by whatever comes next, so
        // that it holds for one token only.
        bool expect = false;
        bool intoTarget = false;   // INSERT INTO t (columns): the parenthesis is no function call
        // Set by the statement's first word alone; subqueries inside an UPDATE or INSERT do not
        // change it.
        enum class TCtx { Query, Insert, Update, Delete, Merge } ctx = TCtx::Query;
        for (int i = 0; i < Size(); ++i) {
            const TTok& t = T[i];
            if (IsSym(T, i, "(")) { inFrom.push_back(false); expect = false; continue; }
            // The outermost flag is never removed, so back() stays valid even with a parenthesis
            // too many.
            if (IsSym(T, i, ")")) { if (inFrom.size() > 1) inFrom.pop_back(); expect = false; continue; }
            if (t.Kind == TTokKind::Word) {
                const QString& u = t.Upper;
                if (u == QLatin1String("FROM")) { inFrom.back() = true; expect = true; continue; }
                if (u == QLatin1String("JOIN")) { expect = true; continue; }
                // INTO names a table only in an INSERT or MERGE.
                if (u == QLatin1String("INTO") && (ctx == TCtx::Insert || ctx == TCtx::Merge)) { expect = true; intoTarget = true; continue; }
                if (i == 0 && u == QLatin1String("INSERT")) { ctx = TCtx::Insert; continue; }
                if (i == 0 && u == QLatin1String("MERGE")) { ctx = TCtx::Merge; continue; }
                if (i == 0 && u == QLatin1String("UPDATE")) { ctx = TCtx::Update; expect = true; continue; }
                if (i == 0 && u == QLatin1String("DELETE")) {
                    ctx = TCtx::Delete;
                    if (!IsWordAt(T, i + 1, "FROM")) {
                        // Oracle allows "DELETE t"; SQLite needs FROM.
                        T.insert(T.begin() + i + 1, WordTok(QStringLiteral("FROM")));
                    }
                    continue;
                }
                // In a MERGE the source follows USING. A parenthesis there opens a subquery, whose
                // own FROM is found in the normal way; in other statements USING lists a join's
                // columns.
                if (u == QLatin1String("USING") && ctx == TCtx::Merge && !IsSym(T, i + 1, "(")) { expect = true; continue; }
                // A clause word ends the table list at its level. While a table is expected the
                // word is taken for a name instead.
                if (ClauseWords().contains(u) && !expect) { inFrom.back() = false; continue; }
            }
            if (IsSym(T, i, ",") && inFrom.back()) { expect = true; continue; }
            if (!expect) continue;
            expect = false;
            const bool target = intoTarget;
            intoTarget = false;
            if (!t.IsName()) continue;
            if (t.Kind == TTokKind::Word && (t.Upper == QLatin1String("LATERAL") || t.Upper == QLatin1String("TABLE") || t.Upper == QLatin1String("ONLY")))
                continue;
            int last = i;
            QString owner, name = t.Name();
            if (IsSym(T, i + 1, ".") && i + 2 < Size() && T[i + 2].IsName()) {
                owner = name;
                name = T[i + 2].Name();
                last = i + 2;
            }
            // For the target of an INSERT the parenthesis opens its column list, so the name is
            // still a table.
            if (IsSym(T, last + 1, "(") && !target) continue;   // a function in the FROM list
            // Only a name without an owner can mean a WITH query; owner.name is a table of the
            // schema even when the names agree.
            if (owner.isEmpty() && ctes.contains(name)) continue;
            const QString physical = R.Table ? R.Table(owner, name) : PhysicalName(owner, name);
            TToks repl = {NameTok(physical)};
            // The table an UPDATE or DELETE changes, or an INSERT or MERGE fills, is read as it is.
            repl[0].ReadRef = !target && !((ctx == TCtx::Update || ctx == TCtx::Delete) && i <= 3);
            const int after = last + 1;
            bool hasAlias = false;
            // Looks for an alias behind the name. The column list of an INSERT is no alias, and
            // neither are the words of joins and clauses.
            if (after < Size() && !(target && IsSym(T, after, "("))) {
                const TTok& n = T[after];
                if (n.Kind == TTokKind::QuotedIdent) hasAlias = true;
                else if (n.Kind == TTokKind::Word && !NotAliasWords().contains(n.Upper) && !Keywords().contains(n.Upper)) hasAlias = true;
                else if (n.Kind == TTokKind::Word && n.Upper == QLatin1String("AS")) hasAlias = true;
            }
            if (hasAlias) {
                // SQLite accepts an alias for the table of an UPDATE or DELETE only after AS:
                // "update emp e" needs "update ... as e". The small index limits this to the
                // statement's own table, leaving those of subqueries out.
                if ((ctx == TCtx::Update || ctx == TCtx::Delete) && !IsWordAt(T, after, "AS") && i <= 3)
                    repl.push_back(WordTok(QStringLiteral("AS")));
            } else if (ctx != TCtx::Insert || i > 2) {
                if (!(ctx == TCtx::Insert && IsWordAt(T, i - 1, "INTO"))) {
                    // A column written as emp.sal must still resolve after the physical name has
                    // replaced emp, so the written name becomes the alias. The table of INSERT
                    // INTO is left without one.
                    repl.push_back(WordTok(QStringLiteral("AS")));
                    repl.push_back(NameTok(name));
                }
            }
            T.erase(T.begin() + i, T.begin() + last + 1);
            T.insert(T.begin() + i, repl.begin(), repl.end());
            // Moves to the last token put in, so the new name and alias are not read as tables
            // again.
            i += static_cast<int>(repl.size()) - 1;
        }
    }

    // The mark arrives as three separate tokens: the parenthesis, the plus and the closing
    // parenthesis.
    static bool IsOuterMark(const TToks& t, int i) { return IsSym(t, i, "(") && IsSym(t, i + 1, "+") && IsSym(t, i + 2, ")"); }

    // Oracle's outer join marks: "where a.x = b.y(+)" becomes "from a left join b on (a.x = b.y)".
    void OuterJoins()
    {
        // One round rewrites the whole block of the first mark left, with all its marks, so the
        // rounds count query blocks. The limit ends the loop in any case.
        for (int guard = 0; guard < 50; ++guard) {
            int mark = -1;
            for (int i = 0; i < Size(); ++i)
                if (IsOuterMark(T, i)) { mark = i; break; }
            if (mark < 0) return;
            if (!RewriteOuterJoinBlock(mark)) NotSupported(QStringLiteral("this outer join written with (+)"));
        }
    }

    // "from a, b, c where a.x = b.y(+) and a.z > 5" becomes "from a, c left join b on (a.x = b.y)
    // where a.z > 5". Returns false for forms it does not handle. The list is changed only in the
    // last two steps, so false leaves it as it was.
    bool RewriteOuterJoinBlock(int mark)
    {
        // The query block the mark stands in: its WHERE at the block's depth.
        int start = -1;
        {
            // Going backwards, an opening parenthesis at depth 0 is not counted, so a mark inside
            // a parenthesized condition still finds the WHERE around it.
            int depth = 0;
            for (int i = mark - 1; i >= 0; --i) {
                if (IsSym(T, i, ")")) ++depth;
                else if (IsSym(T, i, "(")) { if (depth > 0) --depth; }
                else if (depth == 0 && IsWordAt(T, i, "WHERE")) {
                    // the SELECT of this WHERE: the nearest one at the same depth before it
                    int d2 = 0;
                    // Here an opening parenthesis at depth 0 is the start of the enclosing
                    // subquery, and the search stops. An UPDATE or DELETE has no SELECT before its
                    // WHERE and is thereby refused.
                    for (int k = i - 1; k >= 0; --k) {
                        if (IsSym(T, k, ")")) ++d2;
                        else if (IsSym(T, k, "(")) { if (d2 == 0) break; --d2; }
                        else if (d2 == 0 && IsWordAt(T, k, "SELECT")) { start = k; break; }
                    }
                    break;
                }
            }
        }
        if (start < 0) return false;
        int blockEnd = Size();
        {
            int depth = 0;
            for (int i = start; i < Size(); ++i) {
                if (IsSym(T, i, "(")) ++depth;
                else if (IsSym(T, i, ")")) { if (depth == 0) { blockEnd = i; break; } --depth; }
            }
        }
        const int from = DepthZeroWord(start, blockEnd, "FROM");
        const int where = DepthZeroWord(start, blockEnd, "WHERE");
        if (from < 0 || where < 0 || where < from) return false;
        const int condEnd = ConditionEnd(where, blockEnd, {"GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "EXCEPT", "MINUS", "CONNECT", "START"});
        // FROM items.
        struct TItem { int A, B; QString Alias; std::vector<TToks> On; };
        std::vector<TItem> items;
        {
            // Runs up to and including the WHERE, which closes the last item as a comma closes the
            // others.
            int depth = 0, a = from + 1;
            for (int i = from + 1; i <= where; ++i) {
                if (i < where && IsSym(T, i, "(")) { ++depth; continue; }
                if (i < where && IsSym(T, i, ")")) { --depth; continue; }
                // Marks mixed with written joins are not handled.
                if (i < where && depth == 0 && IsWordAt(T, i, "JOIN")) return false;
                if (i == where || (depth == 0 && IsSym(T, i, ","))) {
                    TItem it{a, i, QString(), {}};
                    // An item of two or more tokens ends in its alias; a single token is its own
                    // name. TableRefs has usually added the alias by now.
                    if (i - a >= 2 && T[i - 1].IsName()) it.Alias = T[i - 1].Name();
                    else if (i - a == 1 && T[a].IsName()) it.Alias = T[a].Name();
                    items.push_back(it);
                    a = i + 1;
                }
            }
        }
        // Terms of the condition joined by AND at depth 0.
        std::vector<std::pair<int, int>> terms;
        // An OR is allowed here and stays inside its term, as the terms are only moved and not
        // interpreted.
        AndTerms(where + 1, condEnd, false, terms);
        std::vector<TToks> keep;
        bool any = false;
        for (const auto& [a, b] : terms) {
            QString alias;
            bool marked = false;
            TToks term;
            for (int i = a; i < b; ++i) {
                if (IsWordAt(T, i, "SELECT")) return false;   // a mark inside a subquery of the condition
                if (IsOuterMark(T, i)) {
                    // In "b.y(+)" the alias is three tokens before the mark, the dot two and the
                    // column one. A column without its table's alias gives no way to tell which
                    // table is optional.
                    marked = true;
                    // the column before it: alias.column
                    if (i < 3 || !IsSym(T, i - 2, ".") || !T[i - 3].IsName()) return false;
                    const QString q = T[i - 3].Name();
                    // The marks of one term must all be on the same table: "a.x(+) = b.y(+)" is
                    // refused.
                    if (!alias.isEmpty() && alias != q) return false;
                    alias = q;
                    i += 2;
                    continue;
                }
                term.push_back(T[i]);
            }
            // A term without a mark stays a condition of the WHERE. Moved into an ON, it would no
            // longer remove rows.
            if (!marked) { keep.push_back(TToks(T.begin() + a, T.begin() + b)); continue; }
            auto it = std::find_if(items.begin(), items.end(), [&](const TItem& x) { return x.Alias == alias; });
            if (it == items.end()) return false;
            // The term has been copied without its marks and becomes part of the join condition of
            // the marked table.
            it->On.push_back(term);
            any = true;
        }
        if (!any) return false;
        TToks out;
        bool first = true;
        // The tables without marks come first, separated by commas, and the optional ones follow
        // as joins in the order of the FROM list, so the unmarked tables stand to the left of each
        // ON that refers to them.
        for (const TItem& it : items) {
            if (!it.On.empty()) continue;
            if (!first) out.push_back(SymTok(QStringLiteral(",")));
            out.insert(out.end(), T.begin() + it.A, T.begin() + it.B);
            first = false;
        }
        if (first) return false;   // every table optional
        for (const TItem& it : items) {
            if (it.On.empty()) continue;
            out.push_back(WordTok(QStringLiteral("LEFT")));
            out.push_back(WordTok(QStringLiteral("JOIN")));
            out.insert(out.end(), T.begin() + it.A, T.begin() + it.B);
            out.push_back(WordTok(QStringLiteral("ON")));
            for (size_t k = 0; k < it.On.size(); ++k) {
                if (k > 0) out.push_back(WordTok(QStringLiteral("AND")));
                // Each term gets parentheses, so that an OR inside it is not torn apart by the AND
                // between the terms.
                out.push_back(SymTok(QStringLiteral("(")));
                out.insert(out.end(), it.On[k].begin(), it.On[k].end());
                out.push_back(SymTok(QStringLiteral(")")));
            }
        }
        if (!keep.empty()) {
            out.push_back(WordTok(QStringLiteral("WHERE")));
            for (size_t k = 0; k < keep.size(); ++k) {
                if (k > 0) out.push_back(WordTok(QStringLiteral("AND")));
                out.insert(out.end(), keep[k].begin(), keep[k].end());
            }
        }
        // Replaces everything from behind FROM to the end of the condition. GROUP BY, ORDER BY and
        // what else follows is kept.
        T.erase(T.begin() + from + 1, T.begin() + condEnd);
        T.insert(T.begin() + from + 1, out.begin(), out.end());
        return true;
    }

    // Oracle lets SET name its columns with the table's alias; SQLite does not.
    void UpdateTargets()
    {
        // "update emp e set e.sal = e.sal * 2" becomes "... set sal = e.sal * 2": only the name
        // being assigned loses its qualifier, the value keeps it.
        if (!IsWordAt(T, 0, "UPDATE")) return;
        int set = -1, depth = 0;
        for (int i = 1; i < Size(); ++i) {
            if (IsSym(T, i, "(")) ++depth;
            else if (IsSym(T, i, ")")) --depth;
            else if (depth == 0 && IsWordAt(T, i, "SET")) { set = i; break; }
        }
        if (set < 0) return;
        // True only for the first token of an assignment, which is what tells the target from a
        // name in the value.
        bool itemStart = true;
        depth = 0;
        for (int i = set + 1; i < Size(); ++i) {
            // A parenthesis starts no single target; commas inside it are passed over by the depth
            // test below.
            if (IsSym(T, i, "(")) { ++depth; itemStart = false; continue; }
            if (IsSym(T, i, ")")) { --depth; continue; }
            if (depth != 0) continue;
            if (IsWordAt(T, i, "WHERE") || IsWordAt(T, i, "FROM") || IsWordAt(T, i, "RETURNING")) break;
            if (IsSym(T, i, ",")) { itemStart = true; continue; }
            // The "=" after the name is required, so only an assignment of the form alias.column =
            // value is touched.
            if (itemStart && T[i].IsName() && IsSym(T, i + 1, ".") && i + 2 < Size() && T[i + 2].IsName() && IsSym(T, i + 3, "=")) {
                T.erase(T.begin() + i, T.begin() + i + 2);
            }
            itemStart = false;
        }
    }

    // "FOR UPDATE [OF ...] [NOWAIT | WAIT n | SKIP LOCKED]" ends a query; the
    // session takes its write lock instead.
    void ForUpdate()
    {
        // Finds the clause at the outermost level, cuts it off and records it in HasForUpdate and
        // HasNoWait for the session.
        for (int i = 0; i + 1 < Size(); ++i) {
            if (IsWordAt(T, i, "FOR") && IsWordAt(T, i + 1, "UPDATE")) {
                // The depth is counted from the start of the statement. A FOR UPDATE inside
                // parentheses is not the statement's own and is passed over.
                int depth = 0;
                for (int k = 0; k < i; ++k) {
                    if (IsSym(T, k, "(")) ++depth;
                    else if (IsSym(T, k, ")")) --depth;
                }
                if (depth != 0) continue;
                // Read before the cut, since the words go with it. A WAIT with a time other than 0
                // sets no flag.
                for (int k = i; k < Size(); ++k)
                    if (IsWordAt(T, k, "NOWAIT") || (IsWordAt(T, k, "WAIT") && k + 1 < Size() && T[k + 1].Text == QLatin1String("0")))
                        HasNoWait = true;
                T.erase(T.begin() + i, T.end());
                HasForUpdate = true;
                return;
            }
        }
    }

public:
    // Set by ForUpdate when it has removed the clause, which leaves no other trace in the SQL.
    bool HasForUpdate = false;

private:
    // Where ROWNUM limits a query block ("where rownum <= n" and the like) the
    // block gets a LIMIT; ROWNUM in a select list counts the rows.
    void Rownum()
    {
        // Each round removes one ROWNUM, so the limit bounds how many a statement can have. The
        // search starts anew each time because the positions have changed.
        for (int guard = 0; guard < 100; ++guard) {
            int pos = -1;
            for (int i = 0; i < Size(); ++i)
                if (IsWordAt(T, i, "ROWNUM") && !IsSym(T, i - 1, ".")) { pos = i; break; }
            if (pos < 0) return;
            if (!RewriteRownumAt(pos))
                NotSupported(QStringLiteral("this use of ROWNUM"));
        }
    }

    // Depth-0 range of the query block around position pos: [start, end).
    void BlockAround(int pos, int& start, int& end) const
    {
        // Walks outwards from pos to the parentheses around it; without any, the block is the
        // whole list. A parenthesis that only groups a condition also counts as a border, so
        // "(rownum < 5)" gives a block without SELECT or WHERE.
        int depth = 0;
        start = 0;
        for (int i = pos - 1; i >= 0; --i) {
            if (IsSym(T, i, ")")) ++depth;
            else if (IsSym(T, i, "(")) {
                if (depth == 0) { start = i + 1; break; }
                --depth;
            }
        }
        depth = 0;
        end = Size();
        for (int i = pos; i < Size(); ++i) {
            if (IsSym(T, i, "(")) ++depth;
            else if (IsSym(T, i, ")")) {
                if (depth == 0) { end = i; break; }
                --depth;
            }
        }
    }

    int DepthZeroWord(int from, int to, const char* word) const
    {
        // The depth is counted from the start of the range, so "depth 0" is relative to it. Gives
        // the first hit, or -1.
        int depth = 0;
        for (int i = from; i < to; ++i) {
            if (IsSym(T, i, "(")) ++depth;
            else if (IsSym(T, i, ")")) --depth;
            else if (depth == 0 && IsWordAt(T, i, word)) return i;
        }
        return -1;
    }

    // Where the condition that follows `where` ends: at the first of the
    // given words at depth 0, or at `end`.
    int ConditionEnd(int where, int end, std::initializer_list<const char*> stops) const
    {
        // The stop words may come in any order; the smallest of their first positions wins.
        int condEnd = end;
        for (const char* w : stops) {
            const int k = DepthZeroWord(where + 1, end, w);
            if (k >= 0 && k < condEnd) condEnd = k;
        }
        return condEnd;
    }

    // The terms of [from, to) joined by AND at depth 0 ("between x and y"
    // keeps its AND). With refuseOr, false when an OR stands at depth 0.
    bool AndTerms(int from, int to, bool refuseOr, std::vector<std::pair<int, int>>& terms) const
    {
        // ts is the start of the current term. Terms are pushed as half-open ranges that do not
        // contain the AND between them.
        int depth = 0, ts = from;
        for (int i = from; i < to; ++i) {
            if (IsSym(T, i, "(")) ++depth;
            else if (IsSym(T, i, ")")) --depth;
            else if (refuseOr && depth == 0 && IsWordAt(T, i, "OR")) return false;
            else if (depth == 0 && IsWordAt(T, i, "AND")) {
                // In "a between 1 and 5 and b = 2" the term has one BETWEEN and no AND at the
                // first AND, so that one belongs to the BETWEEN. At the second the counts are
                // equal, and the term ends.
                int betweens = 0, ands = 0;
                for (int k = ts; k < i; ++k) {
                    if (IsWordAt(T, k, "BETWEEN")) ++betweens;
                    else if (IsWordAt(T, k, "AND")) ++ands;
                }
                if (betweens > ands) continue;
                terms.push_back({ts, i});
                ts = i + 1;
            }
        }
        // The last term has no AND behind it and ends at the range's end.
        terms.push_back({ts, to});
        return true;
    }

    // Returns false for a use it cannot express, with the list unchanged; the caller then refuses
    // the statement. Only a place directly in the select list or a whole term of the WHERE is
    // understood.
    bool RewriteRownumAt(int pos)
    {
        int start, end;
        BlockAround(pos, start, end);
        const int sel = DepthZeroWord(start, end, "SELECT");
        const int from = DepthZeroWord(start, end, "FROM");
        if (sel >= 0 && from > pos && pos > sel) {
            // In the select list: count the rows.
            TToks repl = {WordTok(QStringLiteral("ROW_NUMBER")), SymTok(QStringLiteral("(")), SymTok(QStringLiteral(")")),
                          WordTok(QStringLiteral("OVER")), SymTok(QStringLiteral("(")), SymTok(QStringLiteral(")"))};
            // One token is replaced by six: ROW_NUMBER ( ) OVER ( ). The empty window numbers the
            // rows of the block from 1.
            T.erase(T.begin() + pos);
            T.insert(T.begin() + pos, repl.begin(), repl.end());
            return true;
        }
        const int where = DepthZeroWord(start, end, "WHERE");
        // Also the way out for a ROWNUM inside parentheses, as the block around it then has no
        // WHERE of its own.
        if (where < 0 || pos < where) return false;
        // The condition's extent and its terms joined by AND at depth 0.
        const int condEnd = ConditionEnd(where, end, {"GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "EXCEPT", "MINUS", "FETCH", "LIMIT", "FOR"});
        std::vector<std::pair<int, int>> terms;
        // With an OR beside it the limit would not hold for every row, so no LIMIT could stand for
        // it.
        if (!AndTerms(where + 1, condEnd, true, terms)) return false;
        for (size_t k = 0; k < terms.size(); ++k) {
            const auto [a, b] = terms[k];
            if (pos < a || pos >= b) continue;
            // rownum OP value | value OP rownum
            QString op;
            TToks limitExpr;
            // ROWNUM must be the whole left side: the token after it is the operator and the rest
            // is the limit. In "rownum + 1 <= 5" the operator read is "+", which is refused
            // further down.
            if (b - a >= 3 && pos == a && T[a + 1].Kind == TTokKind::Symbol) {
                op = T[a + 1].Text;
                limitExpr.assign(T.begin() + a + 2, T.begin() + b);
            } else if (b - a >= 3 && pos == b - 1 && T[b - 2].Kind == TTokKind::Symbol) {
                // Here the value stands first, so the comparison is turned round: "10 >= rownum"
                // becomes rownum <= 10. A lower bound for ROWNUM has no LIMIT to stand for it and
                // is refused.
                op = T[b - 2].Text;
                if (op == QLatin1String(">=")) op = QStringLiteral("<=");
                else if (op == QLatin1String(">")) op = QStringLiteral("<");
                else if (op == QLatin1String("<=") || op == QLatin1String("<")) return false;
                limitExpr.assign(T.begin() + a, T.begin() + b - 2);
            } else {
                return false;
            }
            TToks limit;
            if (op == QLatin1String("<=")) {
                limit = limitExpr;
            } else if (op == QLatin1String("<")) {
                // "rownum < 10" gives LIMIT (10) - 1, which is 9 rows. The parentheses keep an
                // expression such as a conditional one whole before 1 is taken off.
                limit.push_back(SymTok(QStringLiteral("(")));
                limit.insert(limit.end(), limitExpr.begin(), limitExpr.end());
                limit.push_back(SymTok(QStringLiteral(")")));
                limit.push_back(SymTok(QStringLiteral("-")));
                limit.push_back(NumTok(QStringLiteral("1")));
            } else if (op == QLatin1String("=")) {
                // "rownum = 1" is the first row. Any other value, and any expression, is refused.
                if (!(limitExpr.size() == 1 && limitExpr[0].Kind == TTokKind::Number && limitExpr[0].Text == QLatin1String("1")))
                    return false;
                limit = limitExpr;
            } else {
                return false;
            }
            // Remove the term with its AND; drop WHERE when nothing is left.
            int ra = a, rb = b;
            // When the term is the only one, the range starts at WHERE itself, so that no empty
            // clause is left.
            if (terms.size() == 1) { ra = where; }
            else if (k + 1 < terms.size()) rb = terms[k + 1].first;   // the AND after it
            else ra = terms[k - 1].second;                              // the AND before it
            T.erase(T.begin() + ra, T.begin() + rb);
            const int removed = rb - ra;
            // The block has become shorter by the removed tokens, and its end moves back with it.
            // LIMIT goes there because SQLite wants it behind the other clauses.
            int blockEnd = end - removed;
            TToks lim = {WordTok(QStringLiteral("LIMIT"))};
            lim.insert(lim.end(), limit.begin(), limit.end());
            T.insert(T.begin() + blockEnd, lim.begin(), lim.end());
            return true;
        }
        return false;
    }

    // Oracle sorts NULLs after other values in ascending order and before them in descending order.
    void NullOrdering()
    {
        // SQLite treats NULL as smaller than any other value, so each sort item gets its rule
        // written out: "order by a desc, b" becomes "order by a desc nulls first, b nulls last".
        // The ORDER BY of a window is covered too.
        for (int i = 0; i + 1 < Size(); ++i) {
            if (!(IsWordAt(T, i, "ORDER") && IsWordAt(T, i + 1, "BY"))) continue;
            int depth = 0;
            int itemStart = i + 2;
            // Two lists side by side: where to insert and whether that item is descending. Nothing
            // is inserted during the scan, so its positions stay valid.
            std::vector<int> inserts;   // positions after items and the word to add
            std::vector<bool> desc;
            int j = i + 2;
            auto closeItem = [&](int endPos) {
                // An empty item is skipped, and one that already says NULLS FIRST or LAST keeps
                // what was asked for.
                if (endPos <= itemStart) return;
                bool hasNulls = false;
                for (int k = itemStart; k < endPos; ++k) if (IsWordAt(T, k, "NULLS")) hasNulls = true;
                if (hasNulls) return;
                inserts.push_back(endPos);
                desc.push_back(IsWordAt(T, endPos - 1, "DESC"));
            };
            for (; j < Size(); ++j) {
                if (IsSym(T, j, "(")) { ++depth; continue; }
                // The closing parenthesis of the subquery or window ends the sort list.
                if (IsSym(T, j, ")")) { if (depth == 0) break; --depth; continue; }
                if (depth != 0) continue;
                if (IsSym(T, j, ",")) { closeItem(j); itemStart = j + 1; continue; }
                // The words that may follow a sort list, including ROWS and RANGE, which begin the
                // frame of a window. The last item ends before them.
                if (T[j].Kind == TTokKind::Word && (T[j].Upper == QLatin1String("LIMIT") || T[j].Upper == QLatin1String("OFFSET")
                                                    || T[j].Upper == QLatin1String("FETCH") || T[j].Upper == QLatin1String("FOR")
                                                    || T[j].Upper == QLatin1String("UNION") || T[j].Upper == QLatin1String("EXCEPT")
                                                    || T[j].Upper == QLatin1String("INTERSECT") || T[j].Upper == QLatin1String("ROWS")
                                                    || T[j].Upper == QLatin1String("RANGE")))
                    break;
            }
            closeItem(j);
            // From the back to the front, so that an insert does not shift the positions still to
            // come.
            for (int k = static_cast<int>(inserts.size()) - 1; k >= 0; --k) {
                TToks add = {WordTok(QStringLiteral("NULLS")), WordTok(desc[k] ? QStringLiteral("FIRST") : QStringLiteral("LAST"))};
                T.insert(T.begin() + inserts[k], add.begin(), add.end());
            }
        }
    }
};

} // namespace

namespace {

// SQLite finds a name whatever its case; Oracle finds a quoted name only as it is spelled and an
// unquoted one only upper-cased. A name of the statement that matches a column of the tables it
// reads only in another case is an invalid identifier, as in Oracle. Aliases the statement gives
// ("expr alias", "AS alias") are its own names and are not checked.
void CheckNameCase(const TToks& T, const QSet<QString>& tables, const TNameResolver& R)
{
    // Without the columns of the tables there is nothing to compare with.
    if (!R.Columns) return;
    // exact holds the column names as stored, folded the same names in upper case. A name found in
    // folded but not in exact is right except for its case.
    QSet<QString> exact, folded, tableNames;
    bool otherCase = false;
    for (const QString& physical : tables) {
        // A physical name is the owner, a dot and the table: HR.EMP gives HR and EMP. Both may
        // stand in the statement as qualifiers and are not columns.
        tableNames.insert(physical.section(u'.', 0, 0));
        tableNames.insert(physical.section(u'.', 1));
        // The dictionary's views name their columns in upper case.
        if (physical.startsWith(QLatin1String("SYS."))) continue;
        for (const QString& c : R.Columns(physical)) {
            exact.insert(c);
            folded.insert(c.toUpper());
            otherCase = otherCase || c != c.toUpper();
        }
    }
    // No known columns, so no name can be found wanting.
    if (folded.isEmpty()) return;
    const int n = static_cast<int>(T.size());
    // The common case ends here: when all columns are in upper case and no quoted name has other
    // letters, no name can differ by case alone.
    if (!otherCase) {
        bool quotedOther = false;
        for (const TTok& t : T) quotedOther = quotedOther || (t.Kind == TTokKind::QuotedIdent && t.Text != t.Text.toUpper());
        if (!quotedOther) return;
    }
    // A name that may be a column: quoted, or a word that is neither a keyword nor a pseudo
    // column.
    auto plainName = [&](int i) {
        const TTok& t = T[i];
        if (t.Kind == TTokKind::QuotedIdent) return true;
        return t.Kind == TTokKind::Word && !Keywords().contains(t.Upper) && !PseudoColumns().contains(t.Upper);
    };
    // Whether the token can end a value. A name directly after one has no operator before it and
    // is therefore an alias.
    auto endsOperand = [&](int i) {
        if (i < 0) return false;
        const TTok& t = T[i];
        return plainName(i) || t.Kind == TTokKind::String || t.Kind == TTokKind::Number || IsSym(T, i, ")");
    };
    // Gathered in a run of its own, because an alias may be used before the place where it is
    // given is reached.
    QSet<QString> aliases;
    for (int i = 0; i < n; ++i)
        if (plainName(i) && !IsSym(T, i + 1, "(") && !IsSym(T, i + 1, ".") && !IsSym(T, i - 1, ".")
            && (IsWordAt(T, i - 1, "AS") || endsOperand(i - 1)))
            aliases.insert(T[i].Name());
    for (int i = 0; i < n; ++i) {
        // A name before a parenthesis is a function and one before a dot is a qualifier; neither
        // is a column.
        if (!plainName(i) || IsSym(T, i + 1, "(") || IsSym(T, i + 1, ".") || T[i].Kind == TTokKind::String) continue;
        // A word before a text is the kind of a literal (DATE '...', INTERVAL '...').
        if (T[i].Kind == TTokKind::Word && i + 1 < n && T[i + 1].Kind == TTokKind::String) continue;
        const QString name = T[i].Name();
        // With a column stored as "Id", exact has Id and folded has ID. The unquoted id reads as
        // ID, is missing from exact but found in folded, and is refused. A name unknown in any
        // case is not judged here.
        if (exact.contains(name) || aliases.contains(name) || tableNames.contains(name) || !folded.contains(name.toUpper())) continue;
        // Named as Oracle names it: with its qualifier, "Q"."ID".
        const QString qualifier = IsSym(T, i - 1, ".") && i >= 2 && T[i - 2].IsName() ? QStringLiteral("\"%1\".").arg(T[i - 2].Name()) : QString();
        throw rtl::EOraError(QStringLiteral("ORA-00904: %1\"%2\": invalid identifier").arg(qualifier, name));
    }
}

} // namespace

// The checks read the statement as it was written, so they work on the given tokens and not on the
// translator's changed copy.
TTranslated TranslateDml(const TToks& toks, const TNameResolver& resolver)
{
    CheckInLists(toks);
    CheckNoDbLinks(toks);
    QSet<QString> tables;
    // A copy of the resolver whose table lookup also notes each physical name it gives out. The
    // lambda refers to locals of this call, so the copy must not be kept beyond it.
    TNameResolver reading = resolver;
    // Without a table lookup the function stays unset, TableRefs falls back to PhysicalName, and
    // the set of tables remains empty.
    if (resolver.Table)
        reading.Table = [&](const QString& owner, const QString& name) {
            QString physical = resolver.Table(owner, name);
            tables.insert(physical);
            return physical;
        };
    TDmlTranslator t(toks, reading);
    TTranslated out = t.Run();
    // Must follow Run, since only the lookups made there fill the set of tables. Errors found in
    // the translation are therefore reported before a name in the wrong case.
    CheckNameCase(toks, tables, resolver);
    return out;
}

void CheckColumnNameCase(const TToks& toks, const QString& physical, const TNameResolver& resolver)
{
    // The same check for a caller that already knows the one table whose columns the tokens may
    // name.
    CheckNameCase(toks, {physical}, resolver);
}

// Leaves out the checks that TranslateDml makes on lists, links and the case of names; a caller
// that needs the last can use CheckColumnNameCase.
QString TranslateExpression(const TToks& toks, const TNameResolver& resolver, QStringList* bindNames)
{
    TDmlTranslator t(toks, resolver);
    return t.Expression(bindNames);
}

} // namespace dac::standin
