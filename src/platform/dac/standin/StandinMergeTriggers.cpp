// MERGE on a table whose enabled triggers its branches fire, run row by row as Oracle fires them:
// the statement triggers of each event the MERGE names (UPDATE, INSERT, in the order it names
// them) fire before and after it whether or not a row takes that branch (a trigger on both events
// fires once for each, INSERTING or UPDATING telling which); the source rows, joined to the target
// once before any row changes, take their branch in the join's order, each between its BEFORE
// ROW and AFTER ROW triggers of that event, which see and may change :NEW and see :OLD. A target
// row that two source rows match is ORA-30926. The statement is one unit: a failure anywhere
// takes back all of it.

#include "platform/dac/standin/StandinSessionParts.h"
#include "platform/dac/standin/plsql/PlsqlEngine.h"

#include <map>

namespace dac::standin {

namespace {

void Append(TToks& out, const TToks& part) { out.insert(out.end(), part.begin(), part.end()); }

QString Quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"'); }

TToks Paren(const TToks& e)
{
    TToks out{SymTok(QStringLiteral("("))};
    Append(out, e);
    out.push_back(SymTok(QStringLiteral(")")));
    return out;
}

// CASE WHEN <target row found (or not)> [AND (cond)] THEN (e) END
TToks When(const TTok& target, bool matched, const TToks& cond, const TToks& e)
{
    TToks out{WordTok(QStringLiteral("CASE")), WordTok(QStringLiteral("WHEN")), target, SymTok(QStringLiteral(".")),
              WordTok(QStringLiteral("_ROWID_")), WordTok(QStringLiteral("IS"))};
    if (matched) out.push_back(WordTok(QStringLiteral("NOT")));
    out.push_back(WordTok(QStringLiteral("NULL")));
    if (!cond.empty()) {
        out.push_back(WordTok(QStringLiteral("AND")));
        Append(out, Paren(cond));
    }
    out.push_back(WordTok(QStringLiteral("THEN")));
    Append(out, Paren(e));
    out.push_back(WordTok(QStringLiteral("END")));
    return out;
}

} // namespace

bool TStandinSession::RunMergeWithTriggers(const TMergeParts& m, TOraBinds& binds, TExecResult& result)
{
    TableHasTriggers(QString());
    if (!FAnyEnabledTrigger) return false;
    const QString phys = ResolveTable(m.Target.size() == 3 ? m.Target[0].Name() : QString(), m.Target.back().Name());
    if (!TableHasTriggers(phys)) return false;
    const bool updates = m.Branches.contains(QStringLiteral("UPDATE")), inserts = m.Branches.contains(QStringLiteral("INSERT"));
    const QString tableOwner = phys.section(u'.', 0, 0), table = phys.section(u'.', 1);
    const QStringList columns = Resolver().Columns(phys);
    const int n = static_cast<int>(columns.size());
    // SET col = expr, ...: the columns (a qualified name counts by its last part) and expressions.
    QStringList setColumns;
    std::vector<TToks> setExprs;
    for (int k = 0; k < static_cast<int>(m.Sets.size());) {
        int c = k;
        while (IsSym(m.Sets, c + 1, ".")) c += 2;
        if (!m.Sets[size_t(c)].IsName() || !IsSym(m.Sets, c + 1, "=")) {
            if (IsSym(m.Sets, k, "(")) NotSupported(QStringLiteral("MERGE ... SET (columns) = (query) on a table with triggers"));
            Ora(QStringLiteral("ORA-00927: missing equal sign"));
        }
        setColumns << m.Sets[size_t(c)].Name();
        int e = c + 2, depth = 0;
        for (; e < static_cast<int>(m.Sets.size()); ++e) {
            if (IsSym(m.Sets, e, "(")) ++depth;
            else if (IsSym(m.Sets, e, ")")) --depth;
            else if (depth == 0 && IsSym(m.Sets, e, ",")) break;
        }
        setExprs.emplace_back(m.Sets.begin() + c + 2, m.Sets.begin() + e);
        k = e + 1;
    }
    for (const QString& col : setColumns)
        if (!columns.contains(col)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
    QStringList given = columns;   // the columns the INSERT branch gives
    if (!m.InsertColumns.empty()) {
        given.clear();
        for (const TTok& t : m.InsertColumns)
            if (t.IsName()) given << t.Name();
        for (const QString& col : given)
            if (!columns.contains(col)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
    }

    plsql::TEngine& engine = Plsql();
    struct TEventTriggers {
        QString Event;
        std::vector<plsql::TUnit*> BeforeStatement, BeforeRow, AfterRow, AfterStatement;
    };
    std::vector<TEventTriggers> events;
    bool any = false;
    auto changedBy = [&](const QString& event) { return event == QLatin1String("UPDATE") ? setColumns : QStringList(); };
    for (const QString& event : m.Branches) {
        const QStringList changed = changedBy(event);
        TEventTriggers e{event,
                         engine.Triggers(tableOwner, table, event, QStringLiteral("BEFORE"), false, changed),
                         engine.Triggers(tableOwner, table, event, QStringLiteral("BEFORE"), true, changed),
                         engine.Triggers(tableOwner, table, event, QStringLiteral("AFTER"), true, changed),
                         engine.Triggers(tableOwner, table, event, QStringLiteral("AFTER"), false, changed)};
        any = any || !e.BeforeStatement.empty() || !e.BeforeRow.empty() || !e.AfterRow.empty() || !e.AfterStatement.empty();
        events.push_back(std::move(e));
    }
    if (!any) return false;
    auto of = [&](const QString& event) -> const TEventTriggers& {
        for (const TEventTriggers& e : events)
            if (e.Event == event) return e;
        static const TEventTriggers none;
        return none;
    };

    // The plan: each source row with its target row (when one matches), the values the UPDATE
    // branch would give that row and the INSERT branch a new one, and whether each branch's WHERE
    // holds; read whole before any row changes.
    const TTok target = m.TargetAlias.empty() ? m.Target.back() : m.TargetAlias[0];
    TToks plan{WordTok(QStringLiteral("SELECT")), target, SymTok(QStringLiteral(".")), WordTok(QStringLiteral("_ROWID_"))};
    for (const QString& col : columns) plan.insert(plan.end(), {SymTok(QStringLiteral(",")), target, SymTok(QStringLiteral(".")), NameTok(col)});
    for (const TToks& e : setExprs) {
        plan.push_back(SymTok(QStringLiteral(",")));
        Append(plan, When(target, true, {}, e));
    }
    const TToks yes{NumTok(QStringLiteral("1"))};
    plan.push_back(SymTok(QStringLiteral(",")));
    Append(plan, When(target, true, m.UpdateWhere, yes));
    // The VALUES list's expressions.
    std::vector<TToks> values;
    {
        int depth = 0;
        TToks cur;
        for (int k = 0; k <= static_cast<int>(m.Values.size()); ++k) {
            if (k == static_cast<int>(m.Values.size()) || (depth == 0 && IsSym(m.Values, k, ","))) {
                values.push_back(std::move(cur));
                cur.clear();
                continue;
            }
            if (IsSym(m.Values, k, "(")) ++depth;
            else if (IsSym(m.Values, k, ")")) --depth;
            cur.push_back(m.Values[size_t(k)]);
        }
    }
    if (inserts && values.size() != size_t(given.size()))
        Ora(values.size() > size_t(given.size()) ? QStringLiteral("ORA-00913: too many values") : QStringLiteral("ORA-00947: not enough values"));
    if (inserts)
        for (const TToks& v : values) {
            plan.push_back(SymTok(QStringLiteral(",")));
            Append(plan, When(target, false, {}, v));
        }
    plan.push_back(SymTok(QStringLiteral(",")));
    Append(plan, When(target, false, m.InsertWhere, yes));
    plan.push_back(WordTok(QStringLiteral("FROM")));
    Append(plan, m.Source);
    plan.insert(plan.end(), {WordTok(QStringLiteral("LEFT")), WordTok(QStringLiteral("JOIN"))});
    Append(plan, m.Target);
    plan.push_back(target);
    plan.push_back(WordTok(QStringLiteral("ON")));
    Append(plan, m.Cond);

    const bool started = !FInTxn;
    BeginWrite();
    Exec(QStringLiteral("SAVEPOINT \"KS$DML\""));
    qint64 count = 0;
    try {
        for (const TEventTriggers& e : events)
            for (plsql::TUnit* t : e.BeforeStatement) engine.Fire(t, e.Event, nullptr, nullptr, changedBy(e.Event));
        const std::vector<std::vector<QVariant>> rows = ReadAllRows(plan, binds);
        TRowWrites writes(this, TStmtKind::Merge);
        auto write = [&](const QString& sql, const std::vector<QVariant>& params) { writes.Write(sql, params); };
        auto fireRow = [&](const std::vector<plsql::TUnit*>& list, const QString& event, std::vector<QVariant>* newRow, std::vector<QVariant>* oldRow) {
            if (list.empty()) return;
            const TMutatingGuard mutating(FMutating, phys);
            for (plsql::TUnit* t : list) engine.Fire(t, event, newRow, oldRow, changedBy(event));
        };
        const int setAt = 1 + n, updateOk = setAt + int(setExprs.size()), valuesAt = updateOk + 1;
        const int insertOk = valuesAt + (inserts ? int(values.size()) : 0);
        QSet<qint64> updated;
        const TEventTriggers& up = of(QStringLiteral("UPDATE"));
        const TEventTriggers& in = of(QStringLiteral("INSERT"));
        for (const auto& row : rows) {
            std::vector<QVariant> oldRow(static_cast<size_t>(n)), newRow(static_cast<size_t>(n));
            const QVariant rowid = row[0];
            if (!rowid.isNull() && rowid.isValid()) {
                if (!updates || row[size_t(updateOk)].toInt() != 1) continue;
                if (updated.contains(rowid.toLongLong())) Ora(QStringLiteral("ORA-30926: unable to get a stable set of rows in the source tables"));
                updated.insert(rowid.toLongLong());
                for (int i = 0; i < n; ++i) oldRow[size_t(i)] = row[size_t(1 + i)];
                newRow = oldRow;
                for (int s = 0; s < setColumns.size(); ++s) newRow[size_t(columns.indexOf(setColumns[s]))] = row[size_t(setAt + s)];
                const std::vector<QVariant> planned = newRow;
                fireRow(up.BeforeRow, up.Event, &newRow, &oldRow);
                QStringList sets;
                std::vector<QVariant> params;
                for (int i = 0; i < n; ++i)
                    if (setColumns.contains(columns[i]) || newRow[size_t(i)] != planned[size_t(i)]) {
                        params.push_back(newRow[size_t(i)]);
                        sets << QStringLiteral("%1 = ?%2").arg(Quoted(columns[i])).arg(params.size());
                    }
                params.push_back(rowid);
                write(QStringLiteral("UPDATE %1 SET %2 WHERE _ROWID_ = ?%3").arg(Quoted(phys), sets.join(u','), QString::number(params.size())), params);
                fireRow(up.AfterRow, up.Event, &newRow, &oldRow);
            } else {
                if (!inserts || row[size_t(insertOk)].toInt() != 1) continue;
                for (int g = 0; g < given.size(); ++g) newRow[size_t(columns.indexOf(given[g]))] = row[size_t(valuesAt + g)];
                fireRow(in.BeforeRow, in.Event, &newRow, &oldRow);
                QStringList cols, marks;
                std::vector<QVariant> params;
                for (int i = 0; i < n; ++i)
                    if (given.contains(columns[i]) || !(newRow[size_t(i)].isNull() || !newRow[size_t(i)].isValid())) {
                        cols << Quoted(columns[i]);
                        params.push_back(newRow[size_t(i)]);
                        marks << QStringLiteral("?%1").arg(params.size());
                    }
                write(cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(phys))
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Quoted(phys), cols.join(u','), marks.join(u',')),
                      params);
                if (!in.AfterRow.empty()) {
                    // What was stored, defaults included.
                    QStringList all;
                    for (const QString& col : columns) all << Quoted(col);
                    const auto stored = QueryP(QStringLiteral("SELECT %1 FROM %2 WHERE _ROWID_ = last_insert_rowid()").arg(all.join(u','), Quoted(phys)));
                    if (!stored.isEmpty())
                        for (int i = 0; i < n; ++i) newRow[size_t(i)] = stored[0].value(i);
                    fireRow(in.AfterRow, in.Event, &newRow, &oldRow);
                }
            }
            ++count;
        }
        for (const TEventTriggers& e : events)
            for (plsql::TUnit* t : e.AfterStatement) engine.Fire(t, e.Event, nullptr, nullptr, changedBy(e.Event));
    } catch (...) {
        UndoRowByRowStatement(started);
        throw;
    }
    if (FInTxn) Exec(QStringLiteral("RELEASE \"KS$DML\""));
    result.RowsProcessed = count;
    return true;
}

} // namespace dac::standin
