/*
 * Collects the tables and aliases of the SQL statement around a text position, working on the
 * highlighter's tokens and ranges. GetAliases finds the enclosing SELECT range and hands its first
 * and last token to a TWalk, which moves forward once and appends an entry per table. The walk's
 * helpers share the cursor From: each leaves it on the token after what it read, or sets Stop when
 * the tokens run out, which ends the others too. A subquery counts as one table unless the
 * position lies inside it; then its own tables are read.
 */
#include "framework/UGetAliases.h"

#include "core/UDM.h"
#include "platform/editor/SyntResults.h"

namespace UGetAliases {

// Words that cannot be an alias and so end a FROM item. They must be lower case, as the lookup
// lowers the token first.
const QStringList s_ex = {QStringLiteral(";"), QStringLiteral("connect"), QStringLiteral("for"), QStringLiteral("group"),
                          QStringLiteral("having"), QStringLiteral("intersect"), QStringLiteral("into"), QStringLiteral("limit"),
                          QStringLiteral("lock"), QStringLiteral("minus"), QStringLiteral("order"), QStringLiteral("procedure"),
                          QStringLiteral("set"), QStringLiteral("start"), QStringLiteral("union"), QStringLiteral("where")};

namespace {

// Most names are matched by their first word with its trailing space, the last three as a whole. A
// null rule is no block, so the climb in GetAliases goes on past it.
bool IsEndBlock(const editor::TSyntBlockRule* rule)
{
    if (!rule) return false;
    const QString n = rule->Name.toLower();
    for (const char* p : {"function ", "cursor ", "if ", "case ", "dml ", "ddl ", "for_while ", "loop "})
        if (n.startsWith(QLatin1String(p))) return true;
    return n == QLatin1String("begin") || n == QLatin1String("end") || n == QLatin1String("variable");
}

// One walk over the tokens of a statement; Stop is set when it runs past To.
struct TWalk {
    editor::TSyntResults* R;
    // From and To are token indexes, both inclusive, while Position is a character offset in the
    // text.
    int From;
    int To;
    int Position;
    // A reference, so a nested walk adds to the same list as the outer one.
    QList<TTablesAliases>& List;
    bool Stop = false;
    bool FoundWith = false;

    bool Comment(int i) const { return R->Token(i).Type == editor::ttComment; }
    void SkipComments()
    {
        while (From <= To && Comment(From)) ++From;
        if (From > To) Stop = true;
    }
    void Inc()
    {
        ++From;
        SkipComments();
    }
    // False once the walk has stopped or passed To, so callers can test a word without checking
    // bounds.
    bool Is(const char* lower) const { return !Stop && From <= To && R->TokenIs(From, lower); }
    QString Text() const { return Stop || From > To ? QString() : R->TokenText(From); }

    bool IsWordEndFrom(const QString& w) const { return s_ex.contains(w.toLower()); }
    // The words of a join end an item as s_ex does: taken as an alias, "emp left join"
    // would name emp "left" and "emp join dept on" would lose dept's end.
    static bool IsJoinWord(const QString& w)
    {
        static const QStringList words = {QStringLiteral("join"),  QStringLiteral("inner"), QStringLiteral("left"),
                                          QStringLiteral("right"), QStringLiteral("full"),  QStringLiteral("outer"),
                                          QStringLiteral("cross"), QStringLiteral("natural"), QStringLiteral("on"),
                                          QStringLiteral("using")};
        return words.contains(w.toLower());
    }
    bool EndsItem(const QString& w) const { return w == QLatin1String(",") || w == QLatin1String(")") || IsWordEndFrom(w) || IsJoinWord(w); }

    // The range that starts at token i (a parenthesis); -1 when none.
    int RangeStartingAt(int i) const
    {
        // Several ranges can start at the same token, so those after the first are tried until one
        // has the parenthesis rule.
        for (int r = R->FirstRangeFrom(i); r >= 0 && r < R->RangeCount() && R->Range(r).First == i; ++r)
            if (R->RangeRule(r) == UDM::rGlobLeftScb) return r;
        return -1;
    }

    void Add(const QString& table, const QString& alias, int start)
    {
        TTablesAliases a;
        a.TableName = table;
        a.Alias = alias;
        a.StartPosition = start;
        List.append(a);
    }

    void TableFromFrom()
    {
        if (Stop) return;
        if (Is("(")) {
            const int r = RangeStartingAt(From);
            // A parenthesis still unclosed, as while typing, is taken to run to the end of the
            // walk.
            const int e = r >= 0 && R->Range(r).Closed() ? R->Range(r).Last : To;
            const int start = R->Token(From).Start;
            // Both ends are exclusive: with the parenthesis at offset 14, position 14 is outside
            // and 15 inside. The walk then halts on the inner "from", which AvailableNextTable
            // accepts as the next start.
            if (Position > start && Position < R->Token(std::min(e, R->TokenCount() - 1)).End()) {
                // Inside the subquery: its own tables are read.
                while (!Stop && !Is("from")) Inc();
                return;
            }
            const QString table = R->Text().mid(start, R->Token(std::min(e, R->TokenCount() - 1)).End() - start).trimmed();
            From = e;
            Inc();
            // A subquery without an alias gets no entry, as no name could refer to its columns.
            if (Stop || Is(",")) return;
            const QString alias = Text();
            if (EndsItem(alias)) return;
            Add(table, alias, start);
            Inc();
            return;
        }
        QString table = Text();
        // A quoted name may be split into tokens, such as "My and Table"; they are joined from the
        // source text up to the closing quote, which keeps the inner spaces.
        if (table.startsWith(u'"') && (table.size() == 1 || !table.endsWith(u'"'))) {
            const int first = From;
            while (From < To && !R->TokenText(From).endsWith(u'"')) ++From;
            table = R->Text().mid(R->Token(first).Start, R->Token(From).End() - R->Token(first).Start).trimmed();
        }
        if (From >= To) {
            Add(table, QString(), R->Token(From).Start);
            Stop = true;
            return;
        }
        Inc();
        // A schema prefix is joined to the name: "hr.emp e" gives table "hr.emp" and alias "e".
        if (Is(".")) {
            Inc();
            table += u'.' + Text();
            if (From >= To) {
                // "hr." ending the text: no token follows the dot.
                Add(table, QString(), From < R->TokenCount() ? R->Token(From).Start : int(R->Text().size()));
                Stop = true;
                return;
            }
            Inc();
        }
        if (Stop) {
            // Only comments were left after the name, so there is no following token to take a
            // start from and 0 is stored.
            Add(table, QString(), 0);
            return;
        }
        const QString word = Text();
        if (EndsItem(word)) {
            // The start stored is that of the token after the name, not of the name itself; with
            // an alias it is the alias's start.
            Add(table, QString(), R->Token(From).Start);
            return;
        }
        Add(table, word, R->Token(From).Start);
        Inc();
    }

    bool AvailableNextTable()
    {
        SkipComments();
        if (Stop) return false;
        // A comma counts only directly after an item. Further on it may belong to a condition or a
        // function call, as in "on a.x = nvl(b.x, 0)", so the loop below looks only for "join" and
        // "from".
        if (Is(",") || Is("join") || Is("from")) return true;
        while (!Stop) {
            Inc();
            if (Is("join") || Is("from")) return true;
        }
        return false;
    }

    // One named subquery of a WITH clause, as an entry standing for a query that yields its
    // columns (the clause up to it, then "select * from name where 1=0").
    void TableFromWith(int with)
    {
        SkipComments();
        if (Stop) return;
        const QString name = Text();
        Inc();
        if (Is("as")) Inc();
        if (Stop || !Is("(")) return;
        const int r = RangeStartingAt(From);
        if (r < 0) return;
        const int e = R->Range(r).Closed() ? R->Range(r).Last : To;
        const int start = R->Token(From).Start;
        const int end = R->Token(std::min(e, R->TokenCount() - 1)).End();
        // The text starts at WITH itself, so earlier named subqueries are included and a later one
        // may refer to them.
        QString clause = R->Text().mid(R->Token(with).Start, end - R->Token(with).Start).trimmed();
        if (!clause.endsWith(u')')) clause.chop(1);
        if (Position > start && Position < end) {
            // Inside the subquery: its own tables first.
            TWalk inner{R, From, e, Position, List};
            inner.TablesFromString();
        }
        From = e;
        Inc();
        // Nothing follows the subquery, so no query can use its name yet and no entry is made.
        if (Stop) return;
        TTablesAliases a;
        a.TableName = QStringLiteral("(%1 select * from %2 where 1=0)").arg(clause, name);
        a.Alias = name;
        a.StartPosition = start;
        a.FromWith = true;
        List.append(a);
        FoundWith = true;
    }

    void TablesFromString()
    {
        SkipComments();
        if (Stop) return;
        if (Is("with")) {
            const int with = From;
            Inc();
            TableFromWith(with);
            while (!Stop && Is(",")) {
                Inc();
                TableFromWith(with);
            }
        }
        // The tables of an update follow the word directly, without "from".
        if (Is("update")) {
            Inc();
            TableFromFrom();
            while (!Stop && Is(",")) {
                Inc();
                TableFromFrom();
            }
        }
        while (!Stop && From < To) {
            if (!Is("from")) {
                Inc();
                continue;
            }
            Inc();
            TableFromFrom();
            // This loop goes on through joins, later FROM words and nested queries, and ends only
            // when the walk has stopped, so the outer loop finds just the first FROM.
            while (!Stop && AvailableNextTable()) {
                Inc();
                TableFromFrom();
            }
        }
    }
};

} // namespace

void GetAliases(editor::TSyntResults* Results, int Position, QList<TTablesAliases>& List, bool& FoundWith)
{
    FoundWith = false;
    // Entries are appended and the list is not cleared, so an early return leaves it as the caller
    // passed it.
    if (!Results || !UDM::rGlobSelect) return;
    if (!Results->Complete()) Results->AnalyzeToCompletion();
    if (Results->TokenCount() == 0) return;
    int t = Results->TokenAtOrAfter(Position);
    // With the position in a gap or past the last token, the token before it is used, so a caret
    // just after the statement's text still finds it.
    if (t >= Results->TokenCount() || Results->Token(t).Start > Position) --t;
    int r = -1;
    // Steps back token by token until one lies in a range.
    for (; t >= 0 && r < 0; --t) r = Results->RangeAt(Results->Token(t).Start);
    if (r < 0) return;
    // A cursor's SELECT comes after the cursor's own range in the range order, so it is sought
    // forward, not among the parents.
    if (Results->RangeRule(r) == UDM::rGlobCursor) {
        while (r < Results->RangeCount() && Results->RangeRule(r) != UDM::rGlobSelect) ++r;
        if (r >= Results->RangeCount()) return;
    }
    // The statement: the nearest SELECT range among the ancestors short of a block's start.
    while (r >= 0 && Results->RangeRule(r) != UDM::rGlobSelect) {
        if (IsEndBlock(Results->RangeRule(r))) return;
        r = Results->Range(r).Parent;
    }
    if (r < 0) return;
    const editor::TSyntRange& s = Results->Range(r);
    // An unclosed statement is read to the last token of the text.
    TWalk walk{Results, s.First, s.Closed() ? s.Last : Results->TokenCount() - 1, Position, List};
    walk.TablesFromString();
    FoundWith = walk.FoundWith;
}

} // namespace UGetAliases
