// What the stand-in session runs beyond plain SQL: MERGE (as an UPDATE ...
// FROM and an INSERT ... SELECT), and PL/SQL through its engine (plsql/).

#include "platform/dac/standin/StandinSessionParts.h"
#include "platform/dac/standin/StandinDriver.h"
#include "platform/dac/standin/plsql/PlsqlEngine.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"
#include "platform/rtl/TextEncoding.h"

#include <QHash>
#include <unordered_map>

namespace dac::standin {

namespace {

// An index before the start or past the end answers false, so callers can look ahead or behind a
// token without checking the bounds themselves.
bool Sym(const TToks& t, int i, const char* s)
{
    return i >= 0 && i < static_cast<int>(t.size()) && t[i].Kind == TTokKind::Symbol && t[i].Text == QLatin1String(s);
}

// The same bounds rule as Sym, but compared with the token's upper-case form, so w must be given
// in capitals.
bool Word(const TToks& t, int i, const char* w)
{
    return i >= 0 && i < static_cast<int>(t.size()) && t[i].Kind == TTokKind::Word && t[i].Upper == QLatin1String(w);
}

// Copies the tokens from index from up to, but not including, index to. Nothing is checked here:
// both must lie within the list and in order.
TToks Slice(const TToks& t, int from, int to) { return TToks(t.begin() + from, t.begin() + to); }

// ORA-38104 for a SET column the ON condition reads from the target (qualified by its alias or
// name, or unqualified): updating it would change which rows match.
void CheckMergeSets(const TToks& sets, const TToks& cond, const QString& target)
{
    int depth = 0;
    for (int k = 0; k < static_cast<int>(sets.size()); ++k) {
        if (Sym(sets, k, "(")) ++depth;
        else if (Sym(sets, k, ")")) --depth;
        // A column being set is a name right before an equals sign outside parentheses. In t.sal =
        // s.sal that is the first sal: the t before it is followed by a dot, and the second sal by
        // no equals sign.
        if (depth != 0 || !Sym(sets, k + 1, "=") || !sets[size_t(k)].IsName()) continue;
        const QString column = sets[size_t(k)].Name();
        for (int c = 0; c < static_cast<int>(cond.size()); ++c) {
            // A name followed by a parenthesis is a function, and one followed by a dot only
            // qualifies the next name; neither is a column the condition reads.
            if (!cond[size_t(c)].IsName() || cond[size_t(c)].Name() != column || Sym(cond, c + 1, "(") || Sym(cond, c + 1, ".")) continue;
            const bool qualified = Sym(cond, c - 1, ".");
            // With target e and SET id = 5, the condition e.id = s.id is refused because of e.id,
            // while s.id alone would pass as the source's column. An unqualified id is taken as
            // the target's.
            if (qualified && !(c >= 2 && cond[size_t(c - 2)].IsName() && cond[size_t(c - 2)].Name() == target)) continue;
            throw rtl::EOraError(QStringLiteral("ORA-38104: Columns referenced in the ON Clause cannot be updated: \"%1\".\"%2\"").arg(target, column));
        }
    }
}

void Append(TToks& out, const TToks& part) { out.insert(out.end(), part.begin(), part.end()); }

} // namespace

// ---------------------------------------------------------------------------
// MERGE

TExecResult TStandinSession::RunMerge(const TToks& toksIn, TOraBinds& binds)
{
    // The statement runs under the session's lock. The inner call gets past this line only because
    // FLockDepth is no longer 0 inside Locking.
    if (FLockDepth == 0) return Locking([&] { return RunMerge(toksIn, binds); });
    // A copy is taken because closing semicolons and slashes are cut off; left in, they would end
    // up inside the statements built below.
    TToks t = toksIn;
    while (!t.empty() && (Sym(t, static_cast<int>(t.size()) - 1, ";") || Sym(t, static_cast<int>(t.size()) - 1, "/"))) t.pop_back();
    const int n = static_cast<int>(t.size());
    // Token 0 is taken to be MERGE itself, so reading starts at the word after it.
    int i = 1;
    if (!Word(t, i, "INTO")) Ora(QStringLiteral("ORA-00925: missing INTO keyword"));
    ++i;
    // Target: [owner.]name [alias]
    const int targetFrom = i;
    if (i >= n || !t[i].IsName()) Ora(QStringLiteral("ORA-00903: invalid table name"));
    ++i;
    // Steps over the dot and the name after it. A target with an owner is thus three tokens long,
    // which the trigger check further down relies on to find the owner.
    if (Sym(t, i, ".")) i += 2;
    const TToks target = Slice(t, targetFrom, i);
    // Without an alias the table's own name stands in, because the ON condition may qualify its
    // columns with it. The alias token stays empty in that case, so the UPDATE is written without
    // one.
    QString targetAlias = target.back().Name();
    TToks targetAliasTok;
    if (i < n && t[i].IsName() && !Word(t, i, "USING")) { targetAlias = t[i].Name(); targetAliasTok = Slice(t, i, i + 1); ++i; }
    if (!Word(t, i, "USING")) Ora(QStringLiteral("ORA-00969: missing ON keyword"));
    ++i;
    // Source: (query) [alias] | [owner.]name [alias]
    const int srcFrom = i;
    if (Sym(t, i, "(")) {
        const int close = MatchParen(t, i);
        if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        // The query keeps its parentheses, so it can be put into a FROM clause as it is.
        i = close + 1;
    } else {
        if (i >= n || !t[i].IsName()) Ora(QStringLiteral("ORA-00903: invalid table name"));
        ++i;
        if (Sym(t, i, ".")) i += 2;
    }
    TToks source = Slice(t, srcFrom, i);
    // The alias becomes part of the source, as both built statements name the source in their FROM
    // and the condition refers to it by that alias.
    if (i < n && t[i].IsName() && !Word(t, i, "ON")) { Append(source, Slice(t, i, i + 1)); ++i; }
    if (!Word(t, i, "ON")) Ora(QStringLiteral("ORA-00969: missing ON keyword"));
    ++i;
    if (!Sym(t, i, "(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
    const int condClose = MatchParen(t, i);
    if (condClose < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
    const TToks cond = Slice(t, i, condClose + 1);   // with its parentheses
    i = condClose + 1;

    TToks update, insert;
    // The same pieces are kept twice: here for RunMergeWithTriggers, which may run the merge by
    // itself, and as the two finished statements in update and insert.
    TMergeParts parts;
    parts.Target = target;
    parts.TargetAlias = targetAliasTok;
    parts.Source = source;
    parts.Cond = cond;
    while (i < n) {
        if (!Word(t, i, "WHEN")) Ora(QStringLiteral("ORA-00905: missing keyword"));
        const bool notMatched = Word(t, i + 1, "NOT");
        // Moves past WHEN MATCHED or WHEN NOT MATCHED, so that the checks that follow are the same
        // for both branches.
        int k = i + (notMatched ? 2 : 1);
        if (!Word(t, k, "MATCHED") || !Word(t, k + 1, "THEN")) Ora(QStringLiteral("ORA-00905: missing keyword"));
        k += 2;
        int end = k, depth = 0;
        for (; end < n; ++end) {
            if (Sym(t, end, "(")) ++depth;
            else if (Sym(t, end, ")")) --depth;
            else if (depth == 0 && Word(t, end, "WHEN")) break;
        }
        if (!notMatched) {
            if (!Word(t, k, "UPDATE") || !Word(t, k + 1, "SET")) Ora(QStringLiteral("ORA-00905: missing keyword"));
            int setEnd = end;
            int whereAt = -1;
            depth = 0;
            // Only words outside parentheses count, so a WHERE inside a subquery of the SET list
            // does not end that list.
            for (int m = k + 2; m < end; ++m) {
                if (Sym(t, m, "(")) ++depth;
                else if (Sym(t, m, ")")) --depth;
                else if (depth == 0 && Word(t, m, "DELETE")) NotSupported(QStringLiteral("MERGE ... DELETE WHERE"));
                else if (depth == 0 && Word(t, m, "WHERE") && whereAt < 0) { whereAt = m; setEnd = m; }
            }
            parts.Branches << QStringLiteral("UPDATE");
            parts.Sets = Slice(t, k + 2, setEnd);
            CheckMergeSets(parts.Sets, cond, targetAlias);
            if (whereAt >= 0) parts.UpdateWhere = Slice(t, whereAt + 1, end);
            // Builds the plain form of the branch. MERGE INTO t USING s ON (t.id = s.id) with
            // UPDATE SET v = s.v becomes UPDATE t SET v = s.v FROM s WHERE (t.id = s.id).
            update = {WordTok(QStringLiteral("UPDATE"))};
            Append(update, target);
            if (!targetAliasTok.empty()) Append(update, targetAliasTok);
            // Starts at the word SET, whereas parts.Sets starts one token later and holds the
            // assignments alone.
            Append(update, Slice(t, k + 1, setEnd));
            update.push_back(WordTok(QStringLiteral("FROM")));
            Append(update, source);
            update.push_back(WordTok(QStringLiteral("WHERE")));
            Append(update, cond);
            if (whereAt >= 0) {
                update.push_back(WordTok(QStringLiteral("AND")));
                // The parentheses keep an OR in the branch's own condition together. Without them,
                // x OR y behind the AND would let rows through that do not match the ON condition.
                update.push_back(SymTok(QStringLiteral("(")));
                Append(update, Slice(t, whereAt + 1, end));
                update.push_back(SymTok(QStringLiteral(")")));
            }
        } else {
            if (!Word(t, k, "INSERT")) Ora(QStringLiteral("ORA-00905: missing keyword"));
            ++k;
            TToks cols;
            if (Sym(t, k, "(")) {
                const int c = MatchParen(t, k);
                cols = Slice(t, k, c + 1);
                k = c + 1;
            }
            if (!Word(t, k, "VALUES") || !Sym(t, k + 1, "(")) Ora(QStringLiteral("ORA-00926: missing VALUES keyword"));
            const int vc = MatchParen(t, k + 1);
            // Taken without the parentheses, because the values become the select list of the
            // INSERT.
            const TToks values = Slice(t, k + 2, vc);
            TToks extra;
            if (Word(t, vc + 1, "WHERE")) extra = Slice(t, vc + 2, end);
            parts.Branches << QStringLiteral("INSERT");
            parts.InsertColumns = cols;
            parts.Values = values;
            parts.InsertWhere = extra;
            // Builds INSERT INTO t (columns) SELECT values FROM s WHERE NOT EXISTS (SELECT 1 FROM
            // t t WHERE (condition)). Each source row without a match in the target thus gives one
            // new row, and the branch's own WHERE is added with AND.
            insert = {WordTok(QStringLiteral("INSERT")), WordTok(QStringLiteral("INTO"))};
            Append(insert, target);
            Append(insert, cols);
            insert.push_back(WordTok(QStringLiteral("SELECT")));
            Append(insert, values);
            insert.push_back(WordTok(QStringLiteral("FROM")));
            Append(insert, source);
            insert.push_back(WordTok(QStringLiteral("WHERE")));
            insert.push_back(WordTok(QStringLiteral("NOT")));
            insert.push_back(WordTok(QStringLiteral("EXISTS")));
            insert.push_back(SymTok(QStringLiteral("(")));
            insert.push_back(WordTok(QStringLiteral("SELECT")));
            insert.push_back(NumTok(QStringLiteral("1")));
            insert.push_back(WordTok(QStringLiteral("FROM")));
            Append(insert, target);
            // The name is written even when it equals the table's, so names qualified with it in
            // the condition mean the target inside this subquery.
            insert.push_back(NameTok(targetAlias));
            insert.push_back(WordTok(QStringLiteral("WHERE")));
            Append(insert, cond);
            insert.push_back(SymTok(QStringLiteral(")")));
            if (!extra.empty()) {
                insert.push_back(WordTok(QStringLiteral("AND")));
                insert.push_back(SymTok(QStringLiteral("(")));
                Append(insert, extra);
                insert.push_back(SymTok(QStringLiteral(")")));
            }
        }
        i = end;
    }
    if (update.empty() && insert.empty()) Ora(QStringLiteral("ORA-00905: missing keyword"));
    // Looked for over the whole statement before anything runs, so a refused merge has changed no
    // row.
    for (int k = 0, depth = 0; k < n; ++k) {
        if (Sym(t, k, "(")) ++depth;
        else if (Sym(t, k, ")")) --depth;
        else if (depth == 0 && (Word(t, k, "RETURNING") || Word(t, k, "RETURN"))) NotSupported(QStringLiteral("MERGE ... RETURNING"));
    }
    // A trigger of a kind the stand-in does not run refuses the whole statement before any row
    // changes; others fire row by row (StandinMergeTriggers.cpp).
    CheckNoEnabledTrigger(target.size() == 3 ? target[0].Name() : QString(), target.back().Name(), parts.Branches);
    TExecResult r;
    r.SqlCode = SqlCode::Merge;
    // True means the merge has been carried out with its triggers and r holds the result;
    // otherwise the two built statements do the work.
    if (RunMergeWithTriggers(parts, binds, r)) return r;
    // Rows matched before the merge are updated; the others inserted.
    TStmtInfo info;
    // The order matters. Were the INSERT first, the rows it adds would meet the ON condition and
    // be updated as well. The UPDATE in turn cannot unmatch a row by changing a target column the
    // condition reads, as CheckMergeSets has refused that. Both counts are added: 3 updated and 2
    // inserted give 5.
    if (!update.empty()) {
        info.Kind = TStmtKind::Update;
        r.RowsProcessed += RunDml(update, info, binds).RowsProcessed;
    }
    if (!insert.empty()) {
        info.Kind = TStmtKind::Insert;
        r.RowsProcessed += RunDml(insert, info, binds).RowsProcessed;
    }
    return r;
}

// ---------------------------------------------------------------------------
// PL/SQL: the session's one entry to the engine (plsql/PlsqlEngine.h), and what the engine
// reaches of the session.

class TPlsqlHost : public plsql::IHost {
public:
    // Only a reference is kept, so the session has to outlive this object.
    explicit TPlsqlHost(TStandinSession& s) : S(s) {}
    // The statements still kept belong to this object alone, and SQLite wants them finalized
    // before their connection is closed.
    ~TPlsqlHost() override { DropChecked(); }
    // A test's latch on the statements PL/SQL runs.
    void HoldEmbedded(const TToks& toks)
    {
        // This is passed for each embedded query or DML that comes through OpenQuery or RunDml, so
        // the text is put together only when some latch is set.
        if (S.FServer->ArmedLatches() == 0) return;
        QStringList words;
        for (const TTok& t : toks) words << t.Upper;
        // The latch is matched against the upper-case tokens with one space between them, however
        // the statement was spaced: select a from t reads SELECT A FROM T.
        const QString text = words.join(u' ');
        if (auto latch = S.FServer->TakeLatch(text, S.FId, TStandinLatch::TAt::Embedded)) S.HoldAt(*latch, QStringLiteral("execute"), text, nullptr);
    }
    sqlite3* Db() override { return S.FDb; }
    sqlite3* ExpressionDb() override { return S.ExpressionDb(); }
    QString Schema() override { return S.FSchema; }
    TFunctionContext& Functions() override { return S.FFn; }
    TNameResolver Resolver() override { return S.Resolver(); }
    std::shared_ptr<TRowSource> OpenQuery(const TToks& toks, TOraBinds& binds) override
    {
        HoldEmbedded(toks);
        TStmtInfo info;
        info.Kind = TStmtKind::Select;
        info.SqlFunctionCode = SqlCode::Select;
        // Checked before the query is opened, so a trigger that reads the table it fires on is
        // stopped before the first row.
        S.CheckNotMutating(toks);
        return S.RunQuery(toks, info, binds).Rows;
    }
    qint64 RunDml(const TToks& toks, TOraBinds& binds) override
    {
        HoldEmbedded(toks);
        const TStmtInfo info = ClassifyStatement(toks);
        S.CheckNotMutating(toks);
        // KeysChecked is given the work as a function that returns the row count. MERGE goes its
        // own way inside it, so both forms get the same key check.
        return S.KeysChecked(info.Kind, [&] {
            if (info.Kind == TStmtKind::Merge) return S.RunMerge(toks, binds).RowsProcessed;
            return S.RunDml(toks, info, binds).RowsProcessed;
        });
    }
    // Prepares a statement that can be run many times with new values through RunPreparedDml. Null
    // is no error: it means the statement does not suit this, and the caller has to run it another
    // way. That holds for anything but INSERT, UPDATE and DELETE, for one that contains SELECT or
    // has a RETURNING INTO, and for a target that is unknown or has triggers. bindNames is filled
    // only on success, while table may be set even when null comes back.
    sqlite3_stmt* PrepareDml(const TToks& toks, QStringList& bindNames, QString& table) override
    {
        const TStmtInfo info = ClassifyStatement(toks);
        if (info.Kind != TStmtKind::Insert && info.Kind != TStmtKind::Update && info.Kind != TStmtKind::Delete) return nullptr;
        for (const TTok& t : toks)
            if (t.Is("SELECT")) return nullptr;
        const TTranslated tr = TranslateDml(toks, S.Resolver());
        if (!tr.ReturningInto.isEmpty()) return nullptr;
        if (info.Kind == TStmtKind::Insert) S.CheckIdentityInsert(toks);
        table = S.DmlTarget(toks);
        if (table.isEmpty() || S.TableHasTriggers(table)) return nullptr;
        bindNames = tr.BindNames;
        // A statement the compiler has already checked is taken over if its SQL is the same, which
        // saves preparing it again.
        sqlite3_stmt* st = TakeChecked(tr.Sql);
        if (!st) st = S.Prepare(tr.Sql, info.Kind);
        FPreparedToks[st] = toks;
        // SQLite may hand out the address of a statement finalized earlier, so an old entry has to
        // be removed or its text binds would be applied to this one.
        if (tr.TextBinds.isEmpty()) FPreparedTextBinds.erase(st);
        else FPreparedTextBinds[st] = tr.TextBinds;
        return st;
    }
    // Takes over the statement: from here on it is finalized by this object unless TakeChecked
    // hands it out again.
    void KeepChecked(sqlite3_stmt* st) override
    {
        // A few blocks' statements; past that many, or after DDL, they are prepared again as they run.
        constexpr int kMaxChecked = 64;
        const int generation = Generation();
        if (FCheckedGeneration != generation || FChecked.size() >= kMaxChecked) DropChecked();
        FCheckedGeneration = generation;
        // The key is the SQL text SQLite holds for the statement, so PrepareDml finds it only by
        // exactly the same text. A statement already kept under that text is finalized and gives
        // way to the new one.
        sqlite3_stmt*& kept = FChecked[QString::fromUtf8(sqlite3_sql(st))];
        if (kept) sqlite3_finalize(kept);
        kept = st;
    }
    // Hands out a kept statement and removes it from the store, so it has one holder at a time and
    // the caller now owns it. Null means there is none to use.
    sqlite3_stmt* TakeChecked(const QString& sql)
    {
        if (FChecked.isEmpty()) return nullptr;
        // After a change of the schema none of the kept statements is handed out, as they were
        // made against the earlier one.
        if (FCheckedGeneration != Generation()) {
            DropChecked();
            return nullptr;
        }
        sqlite3_stmt* st = FChecked.take(sql);
        // Made on a connection the session has since left: not this one's.
        if (st && sqlite3_db_handle(st) != S.FDb) {
            sqlite3_finalize(st);
            return nullptr;
        }
        return st;
    }
    void DropChecked()
    {
        for (sqlite3_stmt* st : std::as_const(FChecked)) sqlite3_finalize(st);
        // Cleared right after finalizing, so no pointer is left that a later call could finalize a
        // second time.
        FChecked.clear();
    }
    bool KeepsInsertShape(const TToks& toks) override { return S.KeepsInsertShape(toks); }
    qint64 RunPreparedDml(sqlite3_stmt* st, const QStringList& bindNames, TOraBinds& binds, const QString& table) override
    {
        // PrepareDml does not look at this, and the set of tables being changed can differ from
        // one run to the next, so it is asked on each run.
        if (S.FMutating.contains(table)) Ora(QStringLiteral("ORA-04091: table %1 is mutating, trigger/function may not see it").arg(table));
        const auto toks = FPreparedToks.find(st);
        const TStmtKind kind = toks != FPreparedToks.end() ? ClassifyStatement(toks->second).Kind : TStmtKind::Update;
        TExecResult r = S.Locking([&] {
            TExecResult one;
            try {
                one.RowsProcessed = S.KeysChecked(kind, [&] { return RunPrepared(st, bindNames, binds, table); });
            } catch (const rtl::EOraError& e) {
                // The key met: another transaction's row (wait for it) or a committed one (fail now).
                if (e.Code() == 1 && toks != FPreparedToks.end()) S.FindKeyHolder(toks->second, binds);
                throw;
            }
            return one;
        });
        return r.RowsProcessed;
    }
    // Binds the values, runs the statement to its end and returns the number of rows changed. The
    // statement is left reset but not finalized, ready for the next run.
    qint64 RunPrepared(sqlite3_stmt* st, const QStringList& bindNames, TOraBinds& binds, const QString& table)
    {
        S.FLastTarget = table;
        // SQLite refuses to bind values to a statement that has been stepped and not yet reset.
        sqlite3_reset(st);
        int rc = SQLITE_DONE;
        try {
            const auto textBinds = FPreparedTextBinds.find(st);
            S.BindAll(st, bindNames, binds, textBinds == FPreparedTextBinds.end() ? QStringList() : textBinds->second);
            // Rows the statement may give are passed over; what counts is that it is stepped until
            // it is done or fails.
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE) S.RaiseSqlite(rc, QString::fromUtf8(sqlite3_sql(st)), TStmtKind::Insert);
        } catch (...) {
            // Also reset on failure, as a statement left halfway would stay active on the
            // connection.
            sqlite3_reset(st);
            throw;
        }
        sqlite3_reset(st);
        // SQLite counts here the rows changed directly by the last finished INSERT, UPDATE or
        // DELETE on this connection, so it has to be read before another one runs.
        return sqlite3_changes64(S.FDb);
    }
    qint64 RunStatement(const QString& text, TOraBinds& binds, std::shared_ptr<TRowSource>* rows) override
    {
        TExecResult r;
        const TStmtKind kind = S.FDdlTriggers ? ClassifyStatement(text).Kind : TStmtKind::Other;
        if (kind == TStmtKind::Insert || kind == TStmtKind::Update || kind == TStmtKind::Delete || kind == TStmtKind::Merge)
            S.KeysChecked(kind, [&] {
                r = S.Run(text, binds);
                return r.RowsProcessed;
            });
        else
            r = S.Run(text, binds);
        // The caller passes null for rows when it wants only the count.
        if (rows) *rows = r.Rows;
        return r.RowsProcessed;
    }
    void EndTransaction(bool commit) override
    {
        S.EndTransaction(commit);
        // Sequences are stored only for a commit, and only after EndTransaction has returned; if
        // that throws, they are not stored.
        if (commit) S.FServer->PersistSequences(S.FDb);
    }
    // The work is given a function that runs statements in the other session, so they do not
    // become part of this session's transaction. That function refers to the other session by
    // reference and must not be kept after the work has ended.
    void Autonomous(const std::function<void(const TRunStatement& run)>& work) override
    {
        S.Autonomous([&](TStandinSession& other) {
            work([&other](const QString& text, TOraBinds& binds) { return other.Run(text, binds).RowsProcessed; });
        });
    }
    void Savepoint(const QString& name) override { S.SetSavepoint(name, true); }
    void RollbackTo(const QString& name) override { S.RollbackToSavepoint(name); }
    bool InTransaction() override { return S.FInTxn; }
    int TransactionNumber() override { return S.FTxnCounter; }
    QList<QVariantList> Query(const QString& sql, const QVariantList& params) override { return S.QueryP(sql, params); }
    void Exec(const QString& sql, const QVariantList& params) override
    {
        // A call's savepoint may be kept by the session rather than by SQLite (StandinLocks.cpp).
        static const QRegularExpression release(QStringLiteral("^RELEASE \"([^\"]+)\"$"));
        // Only the exact form RELEASE "name" without parameters goes to the session; any other
        // statement is passed to ExecP unchanged.
        if (const auto m = release.match(sql); m.hasMatch() && params.isEmpty()) {
            S.ReleaseSavepoint(m.captured(1));
            return;
        }
        S.ExecP(sql, params);
    }
    void CheckBreak() override
    {
        // Loops the interpreter runs without SQLite are held by a test's latch here, as SQLite's
        // progress handler holds the statements it runs.
        TStandinSession::Progress(&S);
        if (S.FBreak) {
            // The flag is cleared before the error is thrown, so one request to cancel stops one
            // call and not the next as well.
            S.FBreak = false;
            throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
        }
        // The time is measured from the start of the call, so it covers all the statements and
        // loops of a block together. A value of 0 or less sets no limit.
        const int timeout = S.FCallTimeoutMs.load();
        if (timeout > 0 && std::chrono::steady_clock::now() - S.FCallStart > std::chrono::milliseconds(timeout))
            throw rtl::EOraError(3156, QStringLiteral("ORA-03156: OCI call timed out"));
    }
    // The cursor is given a weak reference to the session, which by itself does not keep the
    // session alive.
    TOraCursorRef CursorFor(std::shared_ptr<TRowSource> rows) override { return MakeCursorStatement(S.weak_from_this(), std::move(rows)); }
    void SetOut(TOraBinds& binds, const QString& name, const QVariant& value) override { S.SetOut(binds, name, value); }
    // Sends the value through SQLite and reads it back, so the interpreter sees it just as a query
    // on this connection would.
    QVariant NaturalOf(const TOraBind& bind) override
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(S.FDb, "SELECT ?1", -1, &st, nullptr);
        QVariant v;
        try {
            TOraBind b = bind;
            // The name is set on a copy, so that it agrees with the one name given to BindAll and
            // the caller's bind keeps its own.
            b.Name = QStringLiteral("V");
            S.BindAll(st, {QStringLiteral("V")}, {b});
            if (sqlite3_step(st) == SQLITE_ROW) v = NaturalValue(st, 0);
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
        sqlite3_finalize(st);
        return v;
    }
    qint64 NowStamp() override { return QDateTime::currentMSecsSinceEpoch(); }
    int Generation() override { return S.FServer->SchemaGeneration(); }
    bool ChangedSince(int since, int upTo, QSet<QString>& names) override { return S.FServer->SchemaChangedNames(since, upTo, names); }
    void CountCompile() override { S.FServer->CountUnitCompile(); }
    qint64 UnitStamp(const QString& owner, const QString& name, const QString& type) override
    {
        // The line breaks keep the three parts apart: without them, AB with C and A with BC would
        // give the same key. RecordCompileErrors builds its key the same way, and the two must
        // stay alike.
        return S.FServer->UnitStamp(owner + u'\n' + name + u'\n' + type);
    }
    [[noreturn]] void RaiseSqlite(int rc, const QString& sql, sqlite3* db) override { S.RaiseSqlite(rc, sql, TStmtKind::Select, db); }
    QString NlsDateFormat() override { return S.FFn.NlsDateFormat; }
    plsql::TDebugHub& DebugHub() override { return S.FServer->DebugHub(); }
    TStandinMessaging& Messaging() override { return S.FServer->Messaging(); }
    int SessionId() override { return S.FId; }
    bool PlsqlDebug() override { return S.FPlsqlDebug; }

private:
    TStandinSession& S;
    // The statement each prepared DML came from, to find the row a key collision met (a
    // statement SQLite gives the same address again is entered anew as it is prepared).
    std::unordered_map<sqlite3_stmt*, TToks> FPreparedToks;
    std::unordered_map<sqlite3_stmt*, QStringList> FPreparedTextBinds;   // TTranslated::TextBinds of each
    // Statements the compiler checked, by their SQL, for the schema generation they were made in.
    QHash<QString, sqlite3_stmt*> FChecked;
    // KeepChecked sets this before it stores a statement, and TakeChecked leaves early while the
    // store is empty, so the starting value is not compared for a kept statement.
    int FCheckedGeneration = -1;
};

// The engine is made at first need, so a session that runs no PL/SQL has none. The host comes
// first, because the engine is built on a reference to it and must not outlive it.
plsql::TEngine& TStandinSession::Plsql()
{
    if (!FPlsql) {
        FPlsqlHost = std::make_unique<TPlsqlHost>(*this);
        FPlsql = std::make_unique<plsql::TEngine>(*FPlsqlHost);
    }
    return *FPlsql;
}

// Runs one block or CALL in the engine and returns the rows it processed. The last argument tells
// the engine which of the two it is.
TExecResult TStandinSession::RunPlSql(const QString& text, const std::shared_ptr<const TToks>& toks, const TStmtInfo& info, TOraBinds& binds)
{
    TExecResult r;
    r.SqlCode = info.SqlFunctionCode;
    try {
        r.RowsProcessed = Plsql().RunBlock(text, toks, binds, info.Kind == TStmtKind::Call);
    } catch (const rtl::EOraError&) {
        // The position of the error is copied into the session before the error goes on, so it can
        // still be asked for afterwards.
        FParseErrorOffset = Plsql().ErrorOffset();
        throw;
    }
    return r;
}

// Compiles a stored unit and returns true if it has errors. They do not throw: they go into the
// server's list for that owner and name, and the session gets the ORA-24344 warning.
bool TStandinSession::RecordCompileErrors(const QString& owner, const QString& name, const QString& type, bool debug)
{
    // Reported before the compile and whatever its outcome, so a unit with errors is marked as
    // compiled too.
    FServer->UnitCompiled(owner + u'\n' + name + u'\n' + type);
    const bool errors = Plsql().CompileUnit(owner, name, type, debug, FServer->CompileErrors(owner, name));
    if (errors) FWarning = {24344, QStringLiteral("ORA-24344: success with compilation error")};
    return errors;
}

// Reading the lines must not create the engine: without one nothing can have been written, so the
// list is empty.
QStringList TStandinSession::OutputLines() const { return FPlsql ? FPlsql->OutputLines() : QStringList(); }

// Unlike OutputLines, this goes through Plsql and so makes the engine if there is none yet.
QStringList TStandinSession::TakeOutputLines(qint64 max) { return Plsql().TakeOutputLines(max); }

} // namespace dac::standin
