#include "platform/dac/OraSelectShape.h"

#include "platform/dac/OraScriptParser.h"

#include <QScopeGuard>
#include <QSet>

namespace dac {

namespace {

// A word of SQL text: a name (quoted or not), a quoted string (Text "'") or one symbol.
struct TSqlWord {
    QString Text;
    bool Quoted = false;
    bool Symbol = false;
    int Pos = 0;   // where the word starts in the text
    int End = 0;   // where it ends
};

QList<TSqlWord> SqlWords(const QString& sql)
{
    QList<TSqlWord> words;
    const int n = sql.size();
    int i = 0;
    auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) { ++i; continue; }
        if (const int end = TOraScriptParser::CommentEnd(sql, i); end >= 0) {
            i = end;
            continue;
        }
        if (c == u'"') {
            const int end = TOraScriptParser::QuotedEnd(sql, i);
            words << TSqlWord{sql.mid(i + 1, end - i - 2), true, false, i, end};
            i = end;
            continue;
        }
        if (c == u'\'' || ((c == u'q' || c == u'Q' || c == u'n' || c == u'N')
                           && TOraScriptParser::QuotedEnd(sql, i) > i)) {
            const int start = i;
            i = TOraScriptParser::QuotedEnd(sql, i);
            words << TSqlWord{QStringLiteral("'"), false, true, start, i};
            continue;
        }
        if (nameChar(c)) {
            const int start = i;
            while (i < n && nameChar(sql[i])) ++i;
            words << TSqlWord{sql.mid(start, i - start), false, false, start, i};
            continue;
        }
        words << TSqlWord{QString(c), false, true, i, i + 1};
        ++i;
    }
    return words;
}

bool IsWord(const TSqlWord& w, const char* word)
{
    return !w.Quoted && !w.Symbol && w.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool IsSymbol(const TSqlWord& w, char c)
{
    return w.Symbol && w.Text.size() == 1 && w.Text[0] == QLatin1Char(c);
}

// A name as the server knows it: unquoted upper-cased, quoted as written. Literals and
// numbers are no names.
bool IsName(const TSqlWord& w)
{
    return !w.Symbol && (w.Quoted || (!w.Text.isEmpty() && !w.Text[0].isDigit()));
}

QString ServerName(const TSqlWord& w)
{
    return w.Quoted ? w.Text : w.Text.toUpper();
}

QString WordText(const TSqlWord& w)
{
    if (!w.Quoted) return w.Text;
    QString n = w.Text;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

bool IsAnyWord(const TSqlWord& w, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (IsWord(w, word)) return true;
    return false;
}

// Words that end the FROM clause at its level.
bool EndsFrom(const TSqlWord& w)
{
    return IsSymbol(w, ';') || IsSymbol(w, ')')
           || IsAnyWord(w, {"where", "group", "order", "connect", "start", "having", "union", "intersect",
                            "minus", "except", "for", "model", "fetch", "offset", "window"});
}

// Words that start the next table of a join.
bool StartsJoin(const TSqlWord& w)
{
    return IsAnyWord(w, {"join", "inner", "left", "right", "full", "cross", "natural", "outer"});
}

// Words after a table that are no alias.
bool IsTableKeyword(const TSqlWord& w)
{
    return EndsFrom(w) || StartsJoin(w)
           || IsAnyWord(w, {"on", "using", "partition", "sample", "pivot", "unpivot", "as", "apply", "lateral"});
}

// Index of the first top-level FROM, or -1.
int TopFrom(const QList<TSqlWord>& w)
{
    int depth = 0;
    for (int i = 0; i < w.size(); ++i) {
        if (IsSymbol(w[i], '(')) { ++depth; continue; }
        if (IsSymbol(w[i], ')')) { --depth; continue; }
        if (depth == 0 && IsWord(w[i], "from")) return i;
    }
    return -1;
}

// Pseudo-columns and functions that look like column names.
bool IsPseudoColumn(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("ROWID"), QStringLiteral("ROWNUM"), QStringLiteral("LEVEL"), QStringLiteral("SYSDATE"),
        QStringLiteral("SYSTIMESTAMP"), QStringLiteral("USER"), QStringLiteral("UID"),
        QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP"),
        QStringLiteral("DBTIMEZONE"), QStringLiteral("SESSIONTIMEZONE"), QStringLiteral("ORA_ROWSCN"),
        QStringLiteral("NULL"), QStringLiteral("TRUE"), QStringLiteral("FALSE"),
        QStringLiteral("CONNECT_BY_ISLEAF"), QStringLiteral("CONNECT_BY_ISCYCLE"),
        QStringLiteral("OBJECT_VALUE"), QStringLiteral("COLUMN_VALUE"), QStringLiteral("OBJECT_ID")};
    return names.contains(name);
}

TSelectItem ReadItem(const QList<TSqlWord>& w)
{
    TSelectItem item;
    int k = 0;
    QStringList parts;
    // name ( . name )*  or ( name . )* *
    while (k < w.size()) {
        if (IsSymbol(w[k], '*')) {
            if (k + 1 != w.size()) return item;
            item.Kind = TSelectItem::Star;
            item.Qualifier = parts;
            return item;
        }
        if (!IsName(w[k])) return item;
        parts << ServerName(w[k]);
        ++k;
        if (k < w.size() && IsSymbol(w[k], '.')) { ++k; continue; }
        break;
    }
    if (parts.isEmpty() || parts.size() > 3) return item;
    // [AS] alias, and nothing after it.
    if (k < w.size() && IsWord(w[k], "as")) ++k;
    if (k < w.size() && IsName(w[k])) ++k;
    if (k != w.size()) return item;
    item.Kind = TSelectItem::ColumnRef;
    item.Column = parts.takeLast();
    item.Qualifier = parts;
    return item;
}

bool SameTable(const QStringList& a, const QStringList& b)
{
    if (a.isEmpty() || b.isEmpty()) return false;
    if (a.size() == b.size()) return a == b;
    return a.last() == b.last();   // one of them without its owner
}

} // namespace

bool ParseSelectShape(const QString& sql, TSelectShape& shape)
{
    shape = TSelectShape();
    const QList<TSqlWord> w = SqlWords(sql);
    const int from = TopFrom(w);
    if (from < 0) return false;
    // The select list: from the last top-level SELECT before the FROM.
    int select = -1, depth = 0;
    for (int i = 0; i < from; ++i) {
        if (IsSymbol(w[i], '(')) ++depth;
        else if (IsSymbol(w[i], ')')) --depth;
        else if (depth == 0 && IsWord(w[i], "select")) select = i;
    }
    if (select < 0) return false;
    int i = select + 1;
    if (i < from && IsAnyWord(w[i], {"distinct", "unique", "all"})) ++i;
    QList<TSqlWord> current;
    depth = 0;
    for (; i <= from; ++i) {
        if (i == from || (depth == 0 && IsSymbol(w[i], ','))) {
            shape.Items.push_back(ReadItem(current));
            current.clear();
            continue;
        }
        if (IsSymbol(w[i], '(')) ++depth;
        else if (IsSymbol(w[i], ')')) --depth;
        current << w[i];
    }
    for (int k = from + 1, d = 0; k < w.size(); ++k) {
        if (IsSymbol(w[k], '(')) ++d;
        else if (IsSymbol(w[k], ')')) --d;
        else if (d == 0 && IsAnyWord(w[k], {"union", "intersect", "minus", "except"})) shape.Compound = true;
    }
    // The FROM list.
    i = from + 1;
    while (i < w.size() && !EndsFrom(w[i])) {
        while (i < w.size() && StartsJoin(w[i])) ++i;
        if (i >= w.size()) break;
        TFromItem item;
        if (IsSymbol(w[i], '(')) {
            int d = 0;
            for (; i < w.size(); ++i) {
                if (IsSymbol(w[i], '(')) ++d;
                else if (IsSymbol(w[i], ')') && --d == 0) { ++i; break; }
            }
        } else if (IsName(w[i])) {
            const int start = w[i].Pos;
            item.Name << ServerName(w[i++]);
            while (i + 1 < w.size() && IsSymbol(w[i], '.') && IsName(w[i + 1])) {
                item.Name << ServerName(w[i + 1]);
                i += 2;
            }
            item.Written = sql.mid(start, w[i - 1].End - start);
            if (i < w.size() && IsSymbol(w[i], '(')) {   // a table function: TABLE(...), XMLTABLE(...)
                item.Name.clear();
                item.Written.clear();
                int d = 0;
                for (; i < w.size(); ++i) {
                    if (IsSymbol(w[i], '(')) ++d;
                    else if (IsSymbol(w[i], ')') && --d == 0) { ++i; break; }
                }
            }
            if (i + 1 < w.size() && IsSymbol(w[i], '@')) {   // a database link is no table of ours
                item.Name.clear();
                item.Written.clear();
                i += 2;
                while (i + 1 < w.size() && IsSymbol(w[i], '.') && IsName(w[i + 1])) i += 2;
            }
        } else {
            return false;
        }
        if (i < w.size() && IsWord(w[i], "as")) ++i;
        if (i < w.size() && IsName(w[i]) && !IsTableKeyword(w[i])) item.Alias = ServerName(w[i++]);
        shape.From.push_back(item);
        // Skip join conditions and the like up to the next table.
        int d = 0;
        for (; i < w.size(); ++i) {
            if (IsSymbol(w[i], '(')) { ++d; continue; }
            if (IsSymbol(w[i], ')')) { if (d == 0) break; --d; continue; }
            if (d > 0) continue;
            if (EndsFrom(w[i]) || StartsJoin(w[i])) break;
            if (IsSymbol(w[i], ',')) { ++i; break; }
        }
    }
    return !shape.From.empty();
}

QString FirstTableOfSelect(const QString& sql)
{
    const QList<TSqlWord> w = SqlWords(sql);
    const int from = TopFrom(w);
    if (from < 0) return QString();
    int k = from + 1;
    if (k >= w.size() || w[k].Symbol) return QString();
    QString name = WordText(w[k]);
    ++k;
    while (k + 1 < w.size() && (IsSymbol(w[k], '.') || IsSymbol(w[k], '@')) && !w[k + 1].Symbol) {
        name += w[k].Text + WordText(w[k + 1]);
        k += 2;
    }
    return name;
}

QString SelectOrderedBy(const QString& sql, const QString& orderBy)
{
    if (orderBy.trimmed().isEmpty()) return sql;
    const QList<TSqlWord> w = SqlWords(sql);
    int last = int(w.size());   // words of the statement, without a trailing terminator
    while (last > 0 && IsSymbol(w[last - 1], ';')) --last;
    if (last == 0) return sql;
    int order = -1;       // the top-level ORDER of ORDER [SIBLINGS] BY
    int forUpdate = -1;   // the top-level FOR of FOR UPDATE
    bool offset = false, limited = false;
    int depth = 0;
    for (int i = 0; i < last && forUpdate < 0; ++i) {
        if (IsSymbol(w[i], '(')) { ++depth; continue; }
        if (IsSymbol(w[i], ')')) { --depth; continue; }
        if (depth != 0) continue;
        const bool next = i + 1 < last;
        if (IsWord(w[i], "order") && next
            && (IsWord(w[i + 1], "by") || (IsWord(w[i + 1], "siblings") && i + 2 < last && IsWord(w[i + 2], "by")))) {
            if (order < 0) order = i;
        } else if (IsWord(w[i], "for") && next && IsWord(w[i + 1], "update")) {
            forUpdate = i;
        } else if (IsWord(w[i], "fetch") && next && IsAnyWord(w[i + 1], {"first", "next"})) {
            limited = true;
        } else if (IsWord(w[i], "offset")) {
            offset = true;
        } else if (offset && IsAnyWord(w[i], {"row", "rows"})) {
            limited = true;
        }
    }
    const QString clause = QStringLiteral("order by ") + orderBy;
    const int end = w[last - 1].End;
    if (limited) {
        // The rows picked stay those of the query's own order; only their order changes.
        return QStringLiteral("select * from (\n") + sql.left(end) + QStringLiteral("\n)\n") + clause + sql.mid(end);
    }
    if (order >= 0) {
        const int clauseEnd = forUpdate >= 0 ? w[forUpdate - 1].End : end;
        return sql.left(w[order].Pos) + clause + sql.mid(clauseEnd);
    }
    // The order comes before a lock clause.
    if (forUpdate >= 0) return sql.left(w[forUpdate].Pos) + clause + u'\n' + sql.mid(w[forUpdate].Pos);
    return sql.left(end) + u'\n' + clause + sql.mid(end);
}

std::vector<QString> WriteColumnsOfSelect(const TSelectShape& shape, const QString& table,
                                          const std::vector<QString>& resultNames,
                                          const std::function<QStringList()>& tableColumns,
                                          int* rowIdColumn)
{
    std::vector<QString> out(resultNames.size());
    int rowIdAt = -1;
    const auto done = qScopeGuard([&] { if (rowIdColumn) *rowIdColumn = rowIdAt; });
    if (shape.Compound) return out;
    // The updated table among the FROM items: the first of that name.
    QStringList target;
    for (const TSqlWord& w : SqlWords(table)) {
        if (IsSymbol(w, '@')) return out;
        if (IsName(w)) target << ServerName(w);
    }
    int t = -1;
    for (size_t k = 0; k < shape.From.size(); ++k)
        if (SameTable(shape.From[k].Name, target)) { t = int(k); break; }
    if (t < 0) return out;
    const TFromItem& updated = shape.From[size_t(t)];
    const bool single = shape.From.size() == 1;

    bool asked = false, known = false;
    QStringList columns;
    auto tableCols = [&]() -> const QStringList* {
        if (!asked) {
            asked = true;
            try {
                columns = tableColumns();
                known = true;
            } catch (...) {
                known = false;
            }
        }
        return known ? &columns : nullptr;
    };
    // Whether a qualifier names the updated table (an aliased table answers to its alias only).
    auto ofUpdated = [&](const QStringList& q) {
        if (!updated.Alias.isEmpty()) return q.size() == 1 && q.first() == updated.Alias;
        return q == updated.Name || (q.size() == 1 && q.first() == updated.Name.last());
    };

    // Result columns of items of known width: everything but stars.
    int stars = 0;
    for (const auto& item : shape.Items) if (item.Kind == TSelectItem::Star) ++stars;
    const int otherWidth = int(shape.Items.size()) - stars;
    QSet<QString> used;
    auto give = [&](size_t pos, const QString& column) {
        if (pos >= out.size() || column.isEmpty() || used.contains(column)) return;
        used.insert(column);
        out[pos] = column;
    };

    size_t pos = 0;
    for (const auto& item : shape.Items) {
        if (pos >= out.size()) {
            rowIdAt = -1;
            return std::vector<QString>(resultNames.size());
        }
        if (item.Kind == TSelectItem::Other) { ++pos; continue; }
        if (item.Kind == TSelectItem::ColumnRef) {
            if (item.Column == QLatin1String("ROWID") && rowIdAt < 0
                && (item.Qualifier.isEmpty() ? single : ofUpdated(item.Qualifier)))
                rowIdAt = int(pos);
            const bool mine = item.Qualifier.isEmpty()
                                  ? (single ? !IsPseudoColumn(item.Column)
                                            : (tableCols() && tableCols()->contains(item.Column)))
                                  : (ofUpdated(item.Qualifier) && item.Column != QLatin1String("ROWID")
                                     && item.Column != QLatin1String("ORA_ROWSCN"));
            if (mine) give(pos, item.Column);
            ++pos;
            continue;
        }
        // A star: its width from the result when it is the only one, else from the table.
        const bool mine = item.Qualifier.isEmpty() ? t == 0 : ofUpdated(item.Qualifier);
        int width = -1;
        if (stars == 1 && (item.Qualifier.isEmpty() ? single : true))
            width = int(resultNames.size()) - otherWidth;
        else if (mine && tableCols())
            width = int(tableCols()->size());
        if (width < 0) return out;   // the columns after it cannot be placed
        if (pos + size_t(width) > out.size()) {
            rowIdAt = -1;
            return std::vector<QString>(resultNames.size());
        }
        if (mine)
            for (int k = 0; k < width; ++k) give(pos + size_t(k), resultNames[pos + size_t(k)]);
        pos += size_t(width);
        if (!mine || !(item.Qualifier.isEmpty() && !single)) continue;
        return out;   // "*" over several tables: the other tables' columns follow
    }
    // A list that does not add up to the result was not understood: nothing is written.
    if (pos != out.size()) {
        rowIdAt = -1;
        return std::vector<QString>(resultNames.size());
    }
    return out;
}

} // namespace dac
