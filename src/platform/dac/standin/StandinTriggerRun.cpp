// DML on a table whose enabled triggers its event fires runs row by row: the rows it changes are
// read first (their SQLite rowids, old values and, for UPDATE, the new ones), then for each row
// the BEFORE ROW triggers see and may change :NEW, the row is written by its rowid and the AFTER
// ROW triggers follow; the statement triggers come before and after all rows. The statement is
// one unit: a failure anywhere takes back all of it. A row trigger that reads or changes its own
// table meets ORA-04091. DML on other tables stays one SQLite statement.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinSessionParts.h"
#include "platform/dac/standin/plsql/PlsqlEngine.h"

#include <map>

namespace dac::standin {

using namespace ddl;

namespace {

// The range is half-open, so the token at "to" is left out. Both ends must lie within t, because
// nothing here checks them.
TToks Slice(const TToks& t, int from, int to) { return TToks(t.begin() + from, t.begin() + to); }

// Depth counts from the starting token, so a word inside parentheses opened after it is passed
// over. In "SET A = (SELECT X FROM U WHERE Y = 1) WHERE B = 2" a search for WHERE gives the second
// one. Returns -1 when there is none.
int DepthZero(const TToks& t, int from, const char* word)
{
    int depth = 0;
    for (int k = from; k < static_cast<int>(t.size()); ++k) {
        if (IsSym(t, k, "(")) ++depth;
        else if (IsSym(t, k, ")")) --depth;
        else if (depth == 0 && IsWordAt(t, k, word)) return k;
    }
    return -1;
}

// An embedded quote is doubled, so A"B becomes "A""B". A physical name goes in whole: owner, dot
// and table form one SQLite identifier, not a schema and a table.
QString Quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"'); }

} // namespace

// Gives the physical name of the table a DML statement writes, or an empty string when the tokens
// don't start as INSERT INTO, DELETE or UPDATE followed by a name. FROM is optional after DELETE,
// as in Oracle.
QString TStandinSession::DmlTarget(const TToks& toks)
{
    TCur c{toks};
    if (c.Eat("INSERT")) {
        if (!c.Eat("INTO")) return QString();
    } else if (c.Eat("DELETE")) {
        c.Eat("FROM");
    } else if (!c.Eat("UPDATE")) {
        return QString();
    }
    if (c.End() || !c.Cur().IsName()) return QString();
    QString owner, name;
    c.Qualified(owner, name, QString());
    return ResolveTable(owner, name);
}

// Answers from two caches: one flag for the whole database and one entry per table. Both hold
// until the schema generation moves, so a change to KS$TRIGGERS that leaves the generation alone
// is not noticed here.
bool TStandinSession::TableHasTriggers(const QString& physical)
{
    const int generation = FServer->SchemaGeneration();
    if (generation != FTriggersGeneration) {
        FAnyEnabledTrigger = !QueryP(QStringLiteral("SELECT 1 FROM \"KS$TRIGGERS\" WHERE STATUS = 'ENABLED' LIMIT 1"), {}).isEmpty();
        FTriggersGeneration = generation;
        FTableTriggers.clear();
    }
    // With no enabled trigger anywhere, no table costs a query of its own.
    if (!FAnyEnabledTrigger) return false;
    const auto it = FTableTriggers.constFind(physical);
    if (it != FTableTriggers.constEnd()) return it.value();
    const bool has = !QueryP(QStringLiteral("SELECT 1 FROM \"KS$TRIGGERS\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2 AND STATUS = 'ENABLED' LIMIT 1"),
                             {physical.section(u'.', 0, 0), physical.section(u'.', 1)})
                          .isEmpty();
    FTableTriggers.insert(physical, has);
    return has;
}

// Takes a statement's tokens and throws if one of its names resolves to a table in FMutating,
// which RunWithTriggers fills while row triggers run. Outside row triggers the set is empty and
// the scan is skipped.
void TStandinSession::CheckNotMutating(const TToks& toks)
{
    if (FMutating.isEmpty()) return;
    for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
        // A name after a dot was already read as the second part of the pair before it, so it is
        // not tried again on its own.
        if (!toks[size_t(i)].IsName() || IsSym(toks, i - 1, ".")) continue;
        QString owner, name = toks[size_t(i)].Name();
        if (IsSym(toks, i + 1, ".") && i + 2 < static_cast<int>(toks.size()) && toks[size_t(i + 2)].IsName()) {
            owner = name;
            name = toks[size_t(i + 2)].Name();
        }
        // Comparing the bare table name first keeps ResolveTable for the few names that could
        // match. The resolved name then decides, so a table of the same name under another owner
        // passes.
        bool candidate = false;
        for (const QString& m : FMutating)
            if (m.section(u'.', 1) == name) candidate = true;
        if (!candidate) continue;
        const QString phys = ResolveTable(owner, name);
        if (FMutating.contains(phys))
            throw rtl::EOraError(QStringLiteral("ORA-04091: table %1 is mutating, trigger/function may not see it").arg(phys));
    }
}

// Returns true when it has run the statement, and false when the statement should run as one
// SQLite statement instead. Each false return comes before BeginWrite, so nothing has been changed
// or fired by then; keep that order when adding a case. Errors are thrown, after the statement's
// work has been undone if it had begun.
bool TStandinSession::RunWithTriggers(const TToks& allToks, const TStmtInfo& info, TOraBinds& binds, TExecResult& result)
{
    const TToks* statement = &allToks;
    // Most databases have no enabled trigger: asked once per change of the schema.
    TableHasTriggers(QString());
    // The call above is made for its side effect of refreshing this flag; its own result is not
    // used.
    if (!FAnyEnabledTrigger) return false;
    TCur c{allToks};
    const QString event = EatDmlVerb(c);
    if (event.isEmpty()) return false;
    if (c.End() || !c.Cur().IsName()) return false;
    // targetFrom and targetTo enclose the table name without any alias. The alias, if present,
    // lies between targetTo and SET or WHERE.
    const int targetFrom = c.I;
    QString owner, name;
    c.Qualified(owner, name, QString());
    const int targetTo = c.I;
    const QString phys = ResolveTable(owner, name);
    if (!TableHasTriggers(phys)) return false;
    // "RETURNING exprs INTO :a, :b": the statement runs without it; the first row written gives
    // the binds its values, read back by its rowid as the row was stored.
    TToks trimmed, returnExprs;
    QStringList returnInto;
    // The search starts after the target and skips parentheses, so only a clause of the statement
    // itself is taken. INSERT's own INTO lies before targetTo and can't be mistaken for the one
    // sought below.
    int returningAt = DepthZero(allToks, targetTo, "RETURNING");
    if (returningAt < 0) returningAt = DepthZero(allToks, targetTo, "RETURN");
    if (returningAt >= 0) {
        const int intoAt = DepthZero(allToks, returningAt + 1, "INTO");
        if (intoAt < 0) throw rtl::EOraError(QStringLiteral("ORA-00925: missing INTO keyword"));
        returnExprs = Slice(allToks, returningAt + 1, intoAt);
        for (int k = intoAt + 1; k < static_cast<int>(allToks.size()); ++k) {
            if (allToks[size_t(k)].Kind == TTokKind::Bind) returnInto << allToks[size_t(k)].Upper;
            else if (!IsSym(allToks, k, ",")) NotSupported(QStringLiteral("RETURNING ... INTO other than bind variables"));
        }
        trimmed = Slice(allToks, 0, returningAt);
        statement = &trimmed;
    }
    // Only the tail is ever cut off, so token positions found in allToks, such as targetFrom and
    // targetTo, hold for toks too.
    const TToks& toks = *statement;
    const QString tableOwner = phys.section(u'.', 0, 0), table = phys.section(u'.', 1);
    // This order is the layout of oldRow and newRow and of the old values in the query below;
    // positions in one are used directly in the others.
    const QStringList columns = Resolver().Columns(phys);
    // UPDATE's SET list: the columns and their expressions.
    QStringList setColumns;
    std::vector<std::pair<int, int>> setExprs;
    int whereAt = DepthZero(toks, targetTo, "WHERE");
    if (event == QLatin1String("UPDATE")) {
        const int setAt = DepthZero(toks, targetTo, "SET");
        if (setAt < 0) return false;
        const int end = whereAt < 0 ? static_cast<int>(toks.size()) : whereAt;
        int k = setAt + 1;
        // Splits the list at commas outside parentheses. "SET A = F(1, 2), B = 3" gives the
        // columns A and B, and the token ranges of "F(1, 2)" and "3", each with its end left out.
        while (k < end) {
            if (!toks[size_t(k)].IsName() || !IsSym(toks, k + 1, "=")) {
                if (IsSym(toks, k, "(")) NotSupported(QStringLiteral("UPDATE ... SET (columns) = (query) on a table with triggers"));
                return false;
            }
            setColumns << toks[size_t(k)].Name();
            int e = k + 2, depth = 0;
            for (; e < end; ++e) {
                if (IsSym(toks, e, "(")) ++depth;
                else if (IsSym(toks, e, ")")) --depth;
                else if (depth == 0 && IsSym(toks, e, ",")) break;
            }
            setExprs.emplace_back(k + 2, e);
            k = e + 1;
        }
    }
    plsql::TEngine& engine = Plsql();
    const auto beforeStatement = engine.Triggers(tableOwner, table, event, QStringLiteral("BEFORE"), false, setColumns);
    const auto beforeRow = engine.Triggers(tableOwner, table, event, QStringLiteral("BEFORE"), true, setColumns);
    const auto afterRow = engine.Triggers(tableOwner, table, event, QStringLiteral("AFTER"), true, setColumns);
    const auto afterStatement = engine.Triggers(tableOwner, table, event, QStringLiteral("AFTER"), false, setColumns);
    // TableHasTriggers only knows that the table has some enabled trigger. None may apply to this
    // event, and then the statement needs no row-by-row run.
    if (beforeStatement.empty() && beforeRow.empty() && afterRow.empty() && afterStatement.empty()) return false;

    // The rows: a query over the same table and conditions, read whole before any row changes.
    TToks query;
    // Without a column list the values match the table's columns in order; a list found below
    // replaces this.
    QStringList given = columns;   // INSERT: the columns the statement gives
    if (event == QLatin1String("INSERT")) {
        int k = targetTo;
        if (k < static_cast<int>(toks.size()) && toks[size_t(k)].IsName() && !toks[size_t(k)].Is("VALUES") && !toks[size_t(k)].Is("SELECT")
            && !toks[size_t(k)].Is("WITH"))
            ++k;   // an alias
        // A parenthesis that opens a query is the source of the rows, not a column list.
        if (IsSym(toks, k, "(") && !IsWordAt(toks, k + 1, "SELECT") && !IsWordAt(toks, k + 1, "WITH")) {
            const int close = MatchParen(toks, k);
            given.clear();
            for (int m = k + 1; m < close; ++m)
                if (toks[size_t(m)].IsName()) given << toks[size_t(m)].Name();
            k = close + 1;
        }
        // VALUES becomes a query of one row, so both forms of INSERT are read the same way:
        // "VALUES (1, :B)" turns into "SELECT 1, :B FROM DUAL".
        if (IsWordAt(toks, k, "VALUES")) {
            const int close = MatchParen(toks, k + 1);
            if (close < 0) return false;
            query = {WordTok(QStringLiteral("SELECT"))};
            const TToks values = Slice(toks, k + 2, close);
            query.insert(query.end(), values.begin(), values.end());
            query.push_back(WordTok(QStringLiteral("FROM")));
            query.push_back(WordTok(QStringLiteral("DUAL")));
        } else {
            query = Slice(toks, k, static_cast<int>(toks.size()));
        }
    } else {
        // Each row comes back as the rowid, then the n old values, then one value per SET
        // expression. For columns ID and SAL with "SET SAL = SAL + 10" the query selects _ROWID_,
        // ID, SAL, (SAL + 10): row[0] is the rowid, row[1] and row[2] the old values, row[3] the
        // new SAL.
        query = {WordTok(QStringLiteral("SELECT")), WordTok(QStringLiteral("_ROWID_"))};
        for (const QString& col : columns) {
            query.push_back(SymTok(QStringLiteral(",")));
            query.push_back(NameTok(col));
        }
        for (const auto& [from, to] : setExprs) {
            query.push_back(SymTok(QStringLiteral(",")));
            query.push_back(SymTok(QStringLiteral("(")));
            const TToks e = Slice(toks, from, to);
            query.insert(query.end(), e.begin(), e.end());
            query.push_back(SymTok(QStringLiteral(")")));
        }
        query.push_back(WordTok(QStringLiteral("FROM")));
        int fromEnd = targetTo;
        const int stop = event == QLatin1String("UPDATE") ? DepthZero(toks, targetTo, "SET") : (whereAt < 0 ? static_cast<int>(toks.size()) : whereAt);
        fromEnd = stop;
        // The slice runs up to SET or WHERE, so it carries the alias that the expressions and
        // conditions may use.
        const TToks target = Slice(toks, targetFrom, fromEnd);
        query.insert(query.end(), target.begin(), target.end());
        if (whereAt >= 0) {
            const TToks where = Slice(toks, whereAt, static_cast<int>(toks.size()));
            query.insert(query.end(), where.begin(), where.end());
        }
    }
    // Must be read before BeginWrite. It tells the undo whether the transaction holds nothing but
    // this statement or also earlier work that has to stay.
    const bool started = !FInTxn;
    BeginWrite();
    const QString savepoint = QStringLiteral("KS$DML");
    // A trigger's own DML may come through here again and set a savepoint of the same name. SQLite
    // takes the most recent one of that name for ROLLBACK TO and RELEASE, so each level undoes or
    // releases its own.
    Exec(QStringLiteral("SAVEPOINT \"%1\"").arg(savepoint));
    qint64 count = 0;
    try {
        // These fire before the rows are read, so the query sees what they changed. They are also
        // fired without the mutating guard, which is for row triggers, so they may use the table
        // itself.
        for (plsql::TUnit* t : beforeStatement) engine.Fire(t, event, nullptr, nullptr, setColumns);
        const std::vector<std::vector<QVariant>> rows = ReadAllRows(query, binds);
        const int n = static_cast<int>(columns.size());
        // Declared inside the try block so that its prepared statements are finalized before the
        // RELEASE below, and on an exception before the catch block starts the undo.
        TRowWrites writes(this, info.Kind);
        auto write = [&](const QString& sql, const std::vector<QVariant>& values) { writes.Write(sql, values); };
        // The RETURNING values: the first row's, as stored, read back by its rowid.
        bool returned = returnInto.isEmpty();
        // Runs the RETURNING expressions as a SELECT on the target with the rowid as its
        // condition. The moment of the call matters: INSERT and UPDATE call it after the write,
        // DELETE before it, while the row still exists.
        auto readReturning = [&](qint64 rowid) {
            if (returned) return;
            returned = true;
            const int targetEnd = event == QLatin1String("UPDATE")   ? DepthZero(toks, targetTo, "SET")
                                  : event == QLatin1String("DELETE") ? (whereAt < 0 ? static_cast<int>(toks.size()) : whereAt)
                                                                     : targetTo;
            TToks q{WordTok(QStringLiteral("SELECT"))};
            q.insert(q.end(), returnExprs.begin(), returnExprs.end());
            q.push_back(WordTok(QStringLiteral("FROM")));
            const TToks target = Slice(toks, targetFrom, targetEnd);
            q.insert(q.end(), target.begin(), target.end());
            TTok rid;
            rid.Kind = TTokKind::Bind;
            rid.Text = rid.Upper = QStringLiteral("KS$RID");
            q.insert(q.end(), {WordTok(QStringLiteral("WHERE")), WordTok(QStringLiteral("_ROWID_")), SymTok(QStringLiteral("=")), rid});
            // The rowid bind is added to a copy, so the caller's list doesn't gain a KS$RID entry.
            TOraBinds withRow = binds;
            TOraBind b;
            b.Name = rid.Text;
            b.TypeCode = OraType::NUMBER;
            b.Value = rowid;
            withRow.push_back(b);
            const TTranslated tr = TranslateDml(q, Resolver());
            sqlite3_stmt* st = Prepare(tr.Sql, TStmtKind::Select);
            try {
                BindAll(st, tr.BindNames, withRow);
                // A rowid compares with an integer (a NUMBER bind goes in as exact digits).
                sqlite3_bind_int64(st, static_cast<int>(tr.BindNames.lastIndexOf(rid.Text)) + 1, rowid);
                const int rc = sqlite3_step(st);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) RaiseSqlite(rc, tr.Sql, TStmtKind::Select);
                for (int i = 0; i < returnInto.size(); ++i) {
                    // A row that is no longer there, or a bind beyond the selected columns, gives
                    // null instead of an error.
                    QVariant v = rc == SQLITE_ROW && i < sqlite3_column_count(st) ? NaturalValue(st, i) : QVariant();
                    if (rc == SQLITE_ROW && QString::fromUtf8(sqlite3_column_name(st, i)).compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0 && v.isValid())
                        v = v.toString();
                    SetOut(binds, returnInto[i], v);
                }
            } catch (...) {
                sqlite3_finalize(st);
                throw;
            }
            sqlite3_finalize(st);
        };
        auto fireRow = [&](const std::vector<plsql::TUnit*>& list, std::vector<QVariant>* newRow, std::vector<QVariant>* oldRow) {
            if (list.empty()) return;
            // The guard lives until this lambda is left, by return or by exception, so the table
            // counts as mutating only while its row triggers run. CheckNotMutating reads the same
            // set.
            const TMutatingGuard mutating(FMutating, phys);
            for (plsql::TUnit* t : list) engine.Fire(t, event, newRow, oldRow, setColumns);
        };
        for (const auto& row : rows) {
            std::vector<QVariant> oldRow(static_cast<size_t>(n)), newRow(static_cast<size_t>(n));
            if (event == QLatin1String("INSERT")) {
                for (int g = 0; g < given.size() && g < static_cast<int>(row.size()); ++g) {
                    const int idx = columns.indexOf(given[g]);
                    if (idx < 0) throw rtl::EOraError(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(given[g]));
                    // Values go by column name, not by position: with columns ID, NAME, CITY and
                    // the list (CITY, ID), row[0] lands in newRow[2] and row[1] in newRow[0]. NAME
                    // stays null.
                    newRow[size_t(idx)] = row[size_t(g)];
                }
                                // The triggers change newRow in place, so the column list has to
                                // be built after this call. oldRow stays all null for an INSERT.
                                fireRow(beforeRow, &newRow, &oldRow);
                QStringList cols;
                std::vector<QVariant> values;
                // A column the statement gave is written even when null, so an explicit NULL isn't
                // replaced by the default. One it didn't give is written only if a trigger filled
                // it; left out, it gets the table's default.
                for (int i = 0; i < n; ++i)
                    if (given.contains(columns[i]) || !(newRow[size_t(i)].isNull() || !newRow[size_t(i)].isValid())) {
                        cols << Quoted(columns[i]);
                        values.push_back(newRow[size_t(i)]);
                    }
                QStringList marks;
                for (int i = 1; i <= cols.size(); ++i) marks << QStringLiteral("?%1").arg(i);
                write(cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(phys))
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Quoted(phys), cols.join(u','), marks.join(u',')),
                      values);
                // Asked right after the write, because an insert made by an AFTER ROW trigger
                // would move last_insert_rowid.
                if (!returned) readReturning(QueryP(QStringLiteral("SELECT last_insert_rowid()")).value(0).value(0).toLongLong());
                if (!afterRow.empty()) {
                    // What was stored, defaults included.
                    QStringList all;
                    for (const QString& col : columns) all << Quoted(col);
                    const auto stored = QueryP(QStringLiteral("SELECT %1 FROM %2 WHERE _ROWID_ = last_insert_rowid()").arg(all.join(u','), Quoted(phys)));
                    if (!stored.isEmpty())
                        for (int i = 0; i < n; ++i) newRow[size_t(i)] = stored[0].value(i);
                    fireRow(afterRow, &newRow, &oldRow);
                }
            } else {
                const QVariant rowid = row[0];
                // The shift by one steps over the rowid at the front of the row.
                for (int i = 0; i < n; ++i) oldRow[size_t(i)] = row[size_t(i + 1)];
                if (event == QLatin1String("UPDATE")) {
                    // Columns outside the SET list keep their old values here, so the triggers see
                    // a complete new row.
                    newRow = oldRow;
                    for (int s = 0; s < setColumns.size(); ++s) {
                        const int idx = columns.indexOf(setColumns[s]);
                        if (idx < 0) throw rtl::EOraError(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(setColumns[s]));
                        newRow[size_t(idx)] = row[size_t(1 + n + s)];
                    }
                    // Kept from before the triggers to show which columns they changed. With "SET
                    // SAL = 5" and a trigger that also changes NOTE, the write becomes SAL = ?1,
                    // NOTE = ?2 WHERE _ROWID_ = ?3. Columns in the SET list are written in any
                    // case.
                    const std::vector<QVariant> planned = newRow;
                    fireRow(beforeRow, &newRow, &oldRow);
                    QStringList sets;
                    std::vector<QVariant> values;
                    for (int i = 0; i < n; ++i)
                        if (setColumns.contains(columns[i]) || newRow[size_t(i)] != planned[size_t(i)]) {
                            values.push_back(newRow[size_t(i)]);
                            // The value is pushed first, so the list's size is already its
                            // parameter number, counted from 1. The rowid is added last and takes
                            // the next number.
                            sets << QStringLiteral("%1 = ?%2").arg(Quoted(columns[i])).arg(values.size());
                        }
                    values.push_back(rowid);
                    write(QStringLiteral("UPDATE %1 SET %2 WHERE _ROWID_ = ?%3").arg(Quoted(phys), sets.join(u','), QString::number(values.size())), values);
                    readReturning(rowid.toLongLong());
                    fireRow(afterRow, &newRow, &oldRow);
                } else {
                    newRow.assign(size_t(n), QVariant());
                    fireRow(beforeRow, &newRow, &oldRow);
                    // The row is gone after the next line, so its values have to be fetched now.
                    readReturning(rowid.toLongLong());
                    write(QStringLiteral("DELETE FROM %1 WHERE _ROWID_ = ?1").arg(Quoted(phys)), {rowid});
                    fireRow(afterRow, &newRow, &oldRow);
                }
            }
            ++count;
        }
        // The statement triggers fire once even when no row matched.
        for (plsql::TUnit* t : afterStatement) engine.Fire(t, event, nullptr, nullptr, setColumns);
        // No row was written, so the binds are set to null and don't keep the values they came in
        // with.
        if (!returned)
            for (const QString& bind : returnInto) SetOut(binds, bind, QVariant());
    } catch (...) {
        // The row writes' prepared statements are already finalized here, since leaving the try
        // block destroyed them.
        UndoRowByRowStatement(started);
        throw;
    }
    // The savepoint goes with its transaction, so if the transaction has ended meanwhile there is
    // nothing to release, and SQLite would report an error for the missing name.
    if (FInTxn) Exec(QStringLiteral("RELEASE \"%1\"").arg(savepoint));
    result.SqlCode = info.SqlFunctionCode;
    result.RowsProcessed = count;
    return true;
}

// Translates the query, runs it to its end and keeps the values in memory. The SQLite statement is
// finalized before the return, so no read of the table is still open when the caller starts to
// write. No matching row gives an empty list.
std::vector<std::vector<QVariant>> TStandinSession::ReadAllRows(const TToks& query, TOraBinds& binds)
{
    std::vector<std::vector<QVariant>> rows;
    const TTranslated tr = TranslateDml(query, Resolver());
    sqlite3_stmt* st = Prepare(tr.Sql, TStmtKind::Select);
    try {
        BindAll(st, tr.BindNames, binds);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<QVariant> row;
            const int n = sqlite3_column_count(st);
            row.reserve(size_t(n));
            for (int i = 0; i < n; ++i) row.push_back(NaturalValue(st, i));
            rows.push_back(std::move(row));
        }
        // The loop also stops on an error. Without this test a read that broke off halfway would
        // pass for a complete one, and the DML would change only part of its rows.
        if (rc != SQLITE_DONE) RaiseSqlite(rc, tr.Sql, TStmtKind::Select);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    sqlite3_finalize(st);
    return rows;
}

// Takes back what RunWithTriggers did after BeginWrite; "started" is true if that statement opened
// the transaction.
void TStandinSession::UndoRowByRowStatement(bool started)
{
    if (!FInTxn) return;
    if (started) {
        // The transaction began with this statement, so ending it without a commit loses no
        // earlier work.
        EndTransaction(false);
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint in place, so it is released as
        // well. Earlier work in the transaction stays.
        sqlite3_exec(FDb, "ROLLBACK TO \"KS$DML\"; RELEASE \"KS$DML\"", nullptr, nullptr, nullptr);
    }
}

TStandinSession::TRowWrites::~TRowWrites()
{
    // An entry whose prepare failed holds a null pointer, which sqlite3_finalize accepts and
    // ignores.
    for (sqlite3_stmt* st : std::as_const(FPrepared)) sqlite3_finalize(st);
}

// Runs one row's write, preparing each distinct SQL text once. The text depends on which columns
// are written, so a thousand rows that change the same columns share one statement, and a row
// where a trigger changed one more column gets a second.
void TStandinSession::TRowWrites::Write(const QString& sql, const std::vector<QVariant>& params)
{
    sqlite3_stmt*& st = FPrepared[sql];
    if (!st) {
        const QByteArray u = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(FSession->FDb, u.constData(), int(u.size()), &st, nullptr);
        if (rc != SQLITE_OK) FSession->RaiseSqlite(rc, sql, FKind);
    }
    // SQLite refuses new values for a statement that has been stepped and not reset. Old bindings
    // survive a reset, but the text fixes the number of parameters and the caller passes a value
    // for each.
    sqlite3_reset(st);
    for (size_t i = 0; i < params.size(); ++i) plsql::BindNatural(st, static_cast<int>(i) + 1, params[i]);
    const int rc = sqlite3_step(st);
    // Resetting at once leaves no write statement active while the triggers that follow run. The
    // result was saved in rc first, so the check below still sees it.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) FSession->RaiseSqlite(rc, sql, FKind);
}

} // namespace dac::standin
