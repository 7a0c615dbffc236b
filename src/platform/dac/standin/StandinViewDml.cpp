// DML through a view, written to the view's table as Oracle writes it: for a view over one table
// whose select list names that table's columns as they are (no expressions, no renaming, no
// DISTINCT, grouping, hierarchy, join or set operator), the statement runs on the table with the
// view's condition added to its own. WITH CHECK OPTION: the rows that meet the condition are
// counted before and after; an insert that adds fewer of them than it inserted, or an update
// that leaves fewer, is taken back (ORA-01402). Any other view still takes no DML (ORA-03001
// naming it, StandinErrors.cpp).

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinSql.h"
#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin {

using namespace ddl;

namespace {

// What a view writes through to: its table, the columns it shows, its condition.
struct TViewTable {
    QString Owner, Table, Alias;
    QStringList Columns;   // empty: all of the table's
    TToks Condition;
    bool Checked = false;
};

bool IsClauseEnd(const TTok& t)
{
    static const QSet<QString> words = {QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("CONNECT"), QStringLiteral("START"),
                                        QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("MINUS"), QStringLiteral("ORDER"),
                                        QStringLiteral("FETCH"), QStringLiteral("OFFSET"), QStringLiteral("MODEL")};
    return t.IsWord() && words.contains(t.Upper);
}

// The view's text read as one table's rows, or false.
bool ReadViewTable(const QString& text, const QString& owner, TViewTable& v)
{
    const TToks toks = Tokenize(text);
    const int end = ViewRestrictionAt(toks, 0);
    v.Checked = end + 1 < static_cast<int>(toks.size()) && toks[end + 1].Is("CHECK");
    for (int k = 0; k < end; ++k)
        if (toks[k].Is("ROWNUM") || toks[k].Is("LEVEL") || toks[k].Is("PRIOR")) return false;
    TCur c{toks};
    if (!c.Eat("SELECT") || c.At("DISTINCT") || c.At("UNIQUE")) return false;
    bool star = false;
    for (;;) {
        QString column;
        for (;;) {
            if (c.EatSym("*")) { star = true; column.clear(); break; }
            if (c.End() || !c.Cur().IsName() || c.At("FROM")) return false;
            column = c.Name();
            if (!c.EatSym(".")) break;
        }
        if (!column.isEmpty()) {
            QString alias = column;
            if (c.Eat("AS")) alias = c.Name();
            else if (!c.End() && c.Cur().IsName() && !c.At("FROM")) alias = c.Name();
            if (alias != column) return false;
            v.Columns << column;
        }
        if (!c.EatSym(",")) break;
    }
    if (star) v.Columns.clear();
    if (!c.Eat("FROM") || c.End() || !c.Cur().IsName()) return false;
    c.Qualified(v.Owner, v.Table, owner);
    if (c.I < end && c.Cur().IsName() && !c.At("WHERE")) v.Alias = c.Name();
    if (c.I < end) {
        if (!c.Eat("WHERE")) return false;
        int depth = 0;
        for (int k = c.I; k < end; ++k) {
            if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String("(")) ++depth;
            else if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(")")) --depth;
            else if (depth == 0 && IsClauseEnd(toks[k])) return false;
        }
        v.Condition.assign(toks.begin() + c.I, toks.begin() + end);
    }
    return true;
}

// Names qualified by from (the view's alias, its table, or the view) qualified by to instead.
void Requalify(TToks& toks, int from, int to, const QStringList& names, const QString& qualifier)
{
    for (int k = from; k + 1 < to; ++k)
        if (toks[k].IsName() && names.contains(toks[k].Name()) && IsSym(toks, k + 1, ".") && !(k > 0 && IsSym(toks, k - 1, ".")))
            toks[k] = NameTok(qualifier);
}

} // namespace

bool TStandinSession::IsWrittenThroughView(const QString& physical)
{
    // Most DML writes a table: the views are read once per change of the schema.
    const int generation = FServer->SchemaGeneration();
    if (generation != FViewsGeneration) {
        FViews.clear();
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT OWNER, VIEW_NAME FROM \"KS$VIEWS\" WHERE COLUMN_ALIASES IS NULL")))
            FViews.insert(PhysicalName(r[0].toString(), r[1].toString()));
        FViewsGeneration = generation;
    }
    return !FViews.isEmpty() && !physical.isEmpty() && FViews.contains(physical);
}

bool TStandinSession::RunThroughView(const TToks& toks, const TStmtInfo& info, TOraBinds& binds, TExecResult& result)
{
    const QString target = FLastTarget;
    if (!IsWrittenThroughView(target)) return false;
    const QString owner = target.section(u'.', 0, 0), view = target.section(u'.', 1);
    const auto text = QueryP(QStringLiteral("SELECT TEXT FROM \"KS$VIEWS\" WHERE OWNER = ?1 AND VIEW_NAME = ?2"), {owner, view});
    TViewTable v;
    if (text.isEmpty() || !ReadViewTable(text[0][0].toString(), owner, v)) return false;
    if (!ObjectExists(ResolveTable(v.Owner, v.Table))) return false;
    QStringList shown = v.Columns;
    if (shown.isEmpty())
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 ORDER BY COLUMN_ID"),
                                            {owner, view}))
            shown << r[0].toString();

    // The statement's target and its alias.
    TCur c{toks};
    EatDmlVerb(c);
    const int nameAt = c.I;
    QString o, n;
    c.Qualified(o, n, QString());
    static const QSet<QString> notAlias = {QStringLiteral("SET"), QStringLiteral("WHERE"), QStringLiteral("RETURNING"), QStringLiteral("RETURN"),
                                           QStringLiteral("LOG"), QStringLiteral("VALUES"), QStringLiteral("SELECT"), QStringLiteral("WITH")};
    QString alias;
    if (!c.End() && c.Cur().IsName() && !(c.Cur().IsWord() && notAlias.contains(c.Cur().Upper))) alias = c.Name();
    const int restAt = c.I;
    // The one qualifier of the table in the statement written: the statement's alias, else the view's.
    const QString qualifier = !alias.isEmpty() ? alias : !v.Alias.isEmpty() ? v.Alias : QString();
    const QString reference = qualifier.isEmpty() ? v.Table : qualifier;

    TToks out(toks.begin(), toks.begin() + nameAt);
    out.push_back(NameTok(v.Owner));
    out.push_back(SymTok(QStringLiteral(".")));
    out.push_back(NameTok(v.Table));
    if (!qualifier.isEmpty()) out.push_back(NameTok(qualifier));
    TToks rest(toks.begin() + restAt, toks.end());
    // A column of the table the view does not show is no column of the view (ORA-00904).
    if (!v.Columns.isEmpty()) {
        for (int k = 0; k < static_cast<int>(rest.size()); ++k) {
            const TTok& t = rest[k];
            if (!t.IsName() || (k > 0 && IsSym(rest, k - 1, ".")) || IsSym(rest, k + 1, "(") || IsSym(rest, k + 1, ".")) continue;
            if (shown.contains(t.Name()) || !MetaColumn(ResolveTable(v.Owner, v.Table), t.Name())) continue;
            Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(t.Name()));
        }
    }
    Requalify(rest, 0, static_cast<int>(rest.size()), {view}, reference);
    TToks condition = v.Condition;
    if (!qualifier.isEmpty())
        Requalify(condition, 0, static_cast<int>(condition.size()), v.Alias.isEmpty() ? QStringList{v.Table} : QStringList{v.Alias, v.Table}, qualifier);
    if (info.Kind == TStmtKind::Insert) {
        // The view's columns named, unless the statement names its own.
        if (!(IsSym(rest, 0, "(") && !IsWordAt(rest, 1, "SELECT") && !IsWordAt(rest, 1, "WITH"))) {
            out.push_back(SymTok(QStringLiteral("(")));
            for (int i = 0; i < shown.size(); ++i) {
                if (i) out.push_back(SymTok(QStringLiteral(",")));
                out.push_back(NameTok(shown[i]));
            }
            out.push_back(SymTok(QStringLiteral(")")));
        }
        out.insert(out.end(), rest.begin(), rest.end());
    } else {
        // WHERE (its own) AND (the view's), before RETURNING or LOG ERRORS.
        int where = -1, tail = static_cast<int>(rest.size()), depth = 0;
        for (int k = 0; k < static_cast<int>(rest.size()); ++k) {
            if (IsSym(rest, k, "(")) ++depth;
            else if (IsSym(rest, k, ")")) --depth;
            else if (depth == 0 && rest[k].Is("WHERE") && where < 0) where = k;
            else if (depth == 0 && (rest[k].Is("RETURNING") || rest[k].Is("RETURN") || rest[k].Is("LOG"))) { tail = k; break; }
        }
        if (condition.empty()) {
            out.insert(out.end(), rest.begin(), rest.end());
        } else {
            out.insert(out.end(), rest.begin(), rest.begin() + (where >= 0 ? where : tail));
            out.push_back(WordTok(QStringLiteral("WHERE")));
            out.push_back(SymTok(QStringLiteral("(")));
            if (where >= 0) {
                out.insert(out.end(), rest.begin() + where + 1, rest.begin() + tail);
                out.push_back(SymTok(QStringLiteral(")")));
                out.push_back(WordTok(QStringLiteral("AND")));
                out.push_back(SymTok(QStringLiteral("(")));
            }
            out.insert(out.end(), condition.begin(), condition.end());
            out.push_back(SymTok(QStringLiteral(")")));
            out.insert(out.end(), rest.begin() + tail, rest.end());
        }
    }
    const bool check = v.Checked && !condition.empty() && info.Kind != TStmtKind::Delete;
    if (!check) {
        result = RunDml(out, info, binds);
        return true;
    }
    // The rows that meet the view's condition, counted as this transaction sees them.
    TToks count = Tokenize(QStringLiteral("select count(*) from"));
    count.push_back(NameTok(v.Owner));
    count.push_back(SymTok(QStringLiteral(".")));
    count.push_back(NameTok(v.Table));
    if (!qualifier.isEmpty()) count.push_back(NameTok(qualifier));
    count.push_back(WordTok(QStringLiteral("WHERE")));
    count.insert(count.end(), condition.begin(), condition.end());
    const QString countSql = TranslateDml(count, Resolver()).Sql;
    auto meeting = [&] { return QueryP(countSql).value(0).value(0).toLongLong(); };
    BeginWrite();
    auto exec = [this](const char* sql) { sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr); };
    exec("SAVEPOINT ks_view_dml");
    try {
        const qint64 before = meeting();
        result = RunDml(out, info, binds);
        if (FConflict.isEmpty()) {
            const qint64 after = meeting();
            const bool left = info.Kind == TStmtKind::Insert ? after - before < result.RowsProcessed : after < before;
            if (left) Ora(QStringLiteral("ORA-01402: view WITH CHECK OPTION where-clause violation"));
        }
    } catch (...) {
        exec("ROLLBACK TO ks_view_dml");
        exec("RELEASE ks_view_dml");
        throw;
    }
    exec("RELEASE ks_view_dml");
    return true;
}

} // namespace dac::standin
