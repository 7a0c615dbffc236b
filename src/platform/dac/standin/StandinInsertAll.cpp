// The unconditional multi-table insert: INSERT ALL INTO ... [VALUES (...)] ... subquery.
// Each INTO clause inserts one row per row of the subquery, its values read against that
// row: it runs as INSERT INTO target [(columns)] SELECT values FROM (subquery), all of them
// inside one savepoint, so the statement changes every table or none; each row's sequence
// values are those its first INTO clause drew (TStandinSession::DrawSequencesAgain). The conditional
// forms (WHEN ... THEN, INSERT FIRST) are refused with ORA-03001 naming them.

#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinSessionParts.h"
#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin {

bool TStandinSession::IsInsertAllOrFirst(const TToks& t)
{
    return t.size() > 2 && t[0].Is("INSERT") && (t[1].Is("ALL") || t[1].Is("FIRST"));
}

TExecResult TStandinSession::RunInsertAll(const TToks& toksIn, TOraBinds& binds)
{
    if (FLockDepth == 0) return Locking([&] { return RunInsertAll(toksIn, binds); });
    TToks t = toksIn;
    while (!t.empty() && (t.back().Is(";") || t.back().Is("/"))) t.pop_back();
    const int n = int(t.size());
    if (t[1].Is("FIRST")) Ora(QStringLiteral("ORA-03001: unimplemented feature: INSERT FIRST"));
    struct TInto {
        TToks Target, Columns, Values;
    };
    std::vector<TInto> intos;
    int i = 2;
    while (i < n && t[i].Is("INTO")) {
        TInto into;
        const int from = ++i;
        if (i >= n || !t[i].IsName()) Ora(QStringLiteral("ORA-00903: invalid table name"));
        ++i;
        if (i + 1 < n && t[i].Is(".")) i += 2;
        into.Target.assign(t.begin() + from, t.begin() + i);
        if (i < n && t[i].IsName() && !t[i].Is("VALUES") && !t[i].Is("INTO") && !t[i].Is("SELECT") && !t[i].Is("WITH"))
            ++i;   // an alias
        if (i < n && t[i].Is("(")) {
            const int close = MatchParen(t, i);
            if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            into.Columns.assign(t.begin() + i, t.begin() + close + 1);
            i = close + 1;
        }
        if (i < n && t[i].Is("VALUES")) {
            ++i;
            if (i >= n || !t[i].Is("(")) Ora(QStringLiteral("ORA-00917: missing comma"));
            const int close = MatchParen(t, i);
            if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            into.Values.assign(t.begin() + i + 1, t.begin() + close);
            i = close + 1;
        }
        intos.push_back(std::move(into));
    }
    if (i < n && t[i].Is("WHEN")) Ora(QStringLiteral("ORA-03001: unimplemented feature: INSERT ALL WHEN"));
    if (intos.empty()) Ora(QStringLiteral("ORA-00925: missing INTO keyword"));
    if (i >= n || !(t[i].Is("SELECT") || t[i].Is("WITH") || t[i].Is("(")))
        Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    const TToks query(t.begin() + i, t.end());

    BeginWrite();
    auto exec = [this](const char* sql) { sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr); };
    exec("SAVEPOINT ks_insert_all");
    TExecResult r;
    r.SqlCode = SqlCode::Insert;
    try {
        for (const TInto& into : intos) {
            // NEXTVAL is drawn once per row of the query, whichever INTO clauses name it.
            DrawSequencesAgain();
            TToks ins{WordTok(QStringLiteral("INSERT")), WordTok(QStringLiteral("INTO"))};
            ins.insert(ins.end(), into.Target.begin(), into.Target.end());
            ins.insert(ins.end(), into.Columns.begin(), into.Columns.end());
            if (into.Values.empty()) {
                ins.insert(ins.end(), query.begin(), query.end());
            } else {
                ins.push_back(WordTok(QStringLiteral("SELECT")));
                ins.insert(ins.end(), into.Values.begin(), into.Values.end());
                ins.push_back(WordTok(QStringLiteral("FROM")));
                ins.push_back(SymTok(QStringLiteral("(")));
                ins.insert(ins.end(), query.begin(), query.end());
                ins.push_back(SymTok(QStringLiteral(")")));
            }
            TStmtInfo info;
            info.Kind = TStmtKind::Insert;
            info.SqlFunctionCode = SqlCode::Insert;
            r.RowsProcessed += RunDml(ins, info, binds).RowsProcessed;
        }
    } catch (...) {
        exec("ROLLBACK TO ks_insert_all");
        exec("RELEASE ks_insert_all");
        throw;
    }
    exec("RELEASE ks_insert_all");
    return r;
}

} // namespace dac::standin
