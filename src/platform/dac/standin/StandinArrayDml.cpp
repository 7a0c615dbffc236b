// Array DML (OCIStmtExecute with iters > 1) as Oracle runs it: one call of the client, the
// statement run once per iteration with that iteration's bind values.
//
// The call is checked, locked and logged once (one "execute" entry, its binds the lists). Each
// iteration is a statement of its own for the transaction: a failing one is taken back alone
// (SQLite's statement rollback, or the row-lock savepoint when others hold rows) and reported
// with its index. A plain INSERT ... VALUES into a table no trigger fires on is read, checked,
// translated and prepared once, then stepped once per iteration with its binds; every other
// statement runs each iteration as a call's statement would (Run).

#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinSessionParts.h"
#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin {

using ddl::EatDmlVerb;
using ddl::TCur;

namespace {

// A break or a lost connection ends the whole run, batch errors or not.
bool EndsTheRun(int code) { return code == 1013 || code == 3113 || code == 3114 || code == 3135 || code == 3156; }

// A prepared statement finalized as the run leaves.
struct TFinalize {
    sqlite3_stmt* St = nullptr;
    ~TFinalize() { sqlite3_finalize(St); }
};

} // namespace

qint64 TStandinSession::ExecuteArray(const QString& text, const TOraBinds& binds, int iterations, bool collect,
                                     std::vector<TOraBatchError>& errors)
{
    FParseErrorOffset = 0;
    CheckCall(QStringLiteral("execute"), text);
    if (auto latch = FServer->TakeLatch(text, FId)) HoldAt(*latch, QStringLiteral("execute"), text, &binds);
    EnterCall(QStringLiteral("execute"), text);
    FCurrentText = text;
    FServer->NoteStatement(FId, text);
    try {
        qint64 rows = 0;
        {
            std::lock_guard<std::mutex> call(FCallMx);
            TCallEnd end{this};
            SeeSchemaChanges();
            rows = RunArray(text, binds, iterations, collect, errors);
        }
        --FRunning;
        Log(QStringLiteral("execute"), text, &binds, FWarning.IsSet() ? FWarning.Message : QStringLiteral("OK"), rows, false, iterations);
        return rows;
    } catch (const rtl::EOraError& e) {
        --FRunning;
        MarkInvalidIdentifier(e);
        Log(QStringLiteral("execute"), text, &binds, e.Message(), 0, false, iterations);
        throw;
    } catch (...) {
        --FRunning;
        throw;
    }
}

qint64 TStandinSession::RunArray(const QString& text, const TOraBinds& binds, int iterations, bool collect,
                                 std::vector<TOraBatchError>& errors)
{
    const TRebuildKeep keep(this);
    CatchUpDue();
    SyncTemporaryTables();
    // One iteration's binds, made once: each iteration puts its items in place (the lists are
    // shared, never copied per row).
    TOraBinds one = binds;
    std::vector<QVariantList> items(binds.size());
    for (size_t k = 0; k < binds.size(); ++k) items[k] = binds[k].Value.toList();
    const auto item = [&](size_t k, int i) -> const QVariant& {
        static const QVariant none;
        return i < items[k].size() ? items[k].at(i) : none;
    };
    const auto take = [&](int i) {
        for (size_t k = 0; k < one.size(); ++k) {
            one[k].Value = item(k, i);
            one[k].IsNull = !one[k].Value.isValid() || one[k].Value.isNull();
        }
    };
    qint64 total = 0;
    // placed: the body binds the iteration's items itself (one is filled only when asked).
    const auto iterate = [&](const std::function<qint64(int)>& body, bool placed) {
        for (int i = 0; i < iterations; ++i) {
            if (FBreak) Ora(QStringLiteral("ORA-01013: user requested cancel of current operation"));
            if (!placed) take(i);
            try {
                total += body(i);
            } catch (const rtl::EOraError& e) {
                if (!collect || EndsTheRun(e.Code())) throw;
                errors.push_back({i, e.Code(), e.Message()});
            }
        }
        return total;
    };
    const auto each = [&] { return iterate([&](int) { return Run(text, one).RowsProcessed; }, false); };

    TStandinHandlerFn fn;
    if (FServer->FindHandler(text, fn) || FLockDepth > 0) return each();
    const TToks toks = Tokenize(text);
    const TStmtInfo info = ClassifyStatement(toks);
    if (info.Kind != TStmtKind::Insert || IsInsertAllOrFirst(toks)) return each();
    // A table a trigger fires on runs its rows through the triggers, iteration by iteration.
    {
        TCur c{toks};
        if (EatDmlVerb(c).isEmpty() || c.End() || !c.Cur().IsName()) return each();
        QString owner, name;
        c.Qualified(owner, name, QString());
        TableHasTriggers(QString());
        const QString target = ResolveTable(owner, name);
        if (FAnyEnabledTrigger && TableHasTriggers(target)) return each();
        // A view's rows go to its table through the statement's own path.
        if (IsWrittenThroughView(target)) return each();
    }
    // VALUES of binds, literals and expressions: a query (INSERT ... SELECT, a subquery among
    // the values) reads tables whose visible rows the translation depends on, and keeps the
    // statement's own path, as RETURNING does.
    bool values = false;
    for (const TTok& t : toks) {
        if (t.Is("SELECT") || t.Is("WITH") || t.Is("RETURNING") || t.Is("RETURN")) return each();
        if (t.Is("VALUES")) values = true;
    }
    if (!values) return each();
    const TTranslated tr = TranslateDml(toks, Resolver());
    if (!tr.ReturningInto.isEmpty()) return each();
    // What holds for every iteration alike is checked once, as Oracle does as it parses.
    CheckOneStatement(toks, info);
    CheckIdentityInsert(toks);
    CheckNotMaterializedView(toks);
    CheckNotReadOnlyTable(toks);
    CheckNoEnabledTrigger(toks);
    FLastTarget = DmlTarget(toks);
    // The statement's binds found once: a name no bind has fails each iteration as a call's would.
    std::vector<size_t> at;
    std::vector<char> asText;   // the bind is a text column's whole value (TTranslated::TextBinds)
    for (const QString& name : tr.BindNames) {
        const TOraBind* b = FindBind(name, binds);
        if (!b) return each();
        at.push_back(size_t(b - binds.data()));
        asText.push_back(!tr.TextBinds.isEmpty() && tr.TextBinds.contains(name));
    }
    // The texts of one iteration, read in place by SQLite until the next one binds.
    std::vector<QByteArray> texts(at.size());
    TFinalize st{Prepare(tr.Sql, info.Kind)};
    return iterate([&](int i) {
        return Locking([&] {
            try {
                sqlite3_reset(st.St);
                for (size_t n = 0; n < at.size(); ++n)
                    BindValue(st.St, int(n) + 1, binds[at[n]], item(at[n], i), &texts[n], asText[n]);
                int rc;
                while ((rc = sqlite3_step(st.St)) == SQLITE_ROW) {
                }
                if (rc != SQLITE_DONE) RaiseSqlite(rc, tr.Sql, info.Kind);
            } catch (const rtl::EOraError& e) {
                sqlite3_reset(st.St);
                // The key met: another transaction's row (wait for it) or a committed one (fail now).
                if (e.Code() == 1) {
                    take(i);
                    FindKeyHolder(toks, one);
                }
                throw;
            }
            TExecResult r;
            r.SqlCode = info.SqlFunctionCode;
            r.RowsProcessed = sqlite3_changes64(FDb);
            sqlite3_reset(st.St);
            return r;
        }).RowsProcessed;
    }, true);
}

} // namespace dac::standin
