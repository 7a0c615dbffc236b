// What the stand-in session runs beyond plain SQL: MERGE (as an UPDATE ...
// FROM and an INSERT ... SELECT) and the anonymous blocks and CALLs of the
// emulated packages (DBMS_OUTPUT, DBMS_TRANSACTION). Any other PL/SQL needs a
// handler registered by the test.

#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"
#include "platform/rtl/TextEncoding.h"

namespace dac::standin {

namespace {

[[noreturn]] void Ora(const QString& message) { throw rtl::EOraError(message); }

bool Sym(const TToks& t, int i, const char* s)
{
    return i >= 0 && i < static_cast<int>(t.size()) && t[i].Kind == TTokKind::Symbol && t[i].Text == QLatin1String(s);
}

bool Word(const TToks& t, int i, const char* w)
{
    return i >= 0 && i < static_cast<int>(t.size()) && t[i].Kind == TTokKind::Word && t[i].Upper == QLatin1String(w);
}

TToks Slice(const TToks& t, int from, int to) { return TToks(t.begin() + from, t.begin() + to); }

void Append(TToks& out, const TToks& part) { out.insert(out.end(), part.begin(), part.end()); }

// Splits at depth-0 occurrences of a symbol.
std::vector<TToks> SplitAt(const TToks& t, const char* sym)
{
    std::vector<TToks> parts;
    int depth = 0, start = 0;
    for (int i = 0; i < static_cast<int>(t.size()); ++i) {
        if (Sym(t, i, "(")) ++depth;
        else if (Sym(t, i, ")")) --depth;
        else if (depth == 0 && Sym(t, i, sym)) { parts.push_back(Slice(t, start, i)); start = i + 1; }
    }
    parts.push_back(Slice(t, start, static_cast<int>(t.size())));
    return parts;
}


} // namespace

// ---------------------------------------------------------------------------
// MERGE

TExecResult TStandinSession::RunMerge(const TToks& toksIn, TOraBinds& binds)
{
    TToks t = toksIn;
    while (!t.empty() && (Sym(t, static_cast<int>(t.size()) - 1, ";") || Sym(t, static_cast<int>(t.size()) - 1, "/"))) t.pop_back();
    const int n = static_cast<int>(t.size());
    int i = 1;
    if (!Word(t, i, "INTO")) Ora(QStringLiteral("ORA-00925: missing INTO keyword"));
    ++i;
    // Target: [owner.]name [alias]
    const int targetFrom = i;
    if (i >= n || !t[i].IsName()) Ora(QStringLiteral("ORA-00903: invalid table name"));
    ++i;
    if (Sym(t, i, ".")) i += 2;
    const TToks target = Slice(t, targetFrom, i);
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
        i = close + 1;
    } else {
        if (i >= n || !t[i].IsName()) Ora(QStringLiteral("ORA-00903: invalid table name"));
        ++i;
        if (Sym(t, i, ".")) i += 2;
    }
    TToks source = Slice(t, srcFrom, i);
    if (i < n && t[i].IsName() && !Word(t, i, "ON")) { Append(source, Slice(t, i, i + 1)); ++i; }
    if (!Word(t, i, "ON")) Ora(QStringLiteral("ORA-00969: missing ON keyword"));
    ++i;
    if (!Sym(t, i, "(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
    const int condClose = MatchParen(t, i);
    if (condClose < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
    const TToks cond = Slice(t, i, condClose + 1);   // with its parentheses
    i = condClose + 1;

    TToks update, insert;
    while (i < n) {
        if (!Word(t, i, "WHEN")) Ora(QStringLiteral("ORA-00905: missing keyword"));
        const bool notMatched = Word(t, i + 1, "NOT");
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
            for (int m = k + 2; m < end; ++m) {
                if (Sym(t, m, "(")) ++depth;
                else if (Sym(t, m, ")")) --depth;
                else if (depth == 0 && Word(t, m, "DELETE")) NotSupported(QStringLiteral("MERGE ... DELETE WHERE"));
                else if (depth == 0 && Word(t, m, "WHERE") && whereAt < 0) { whereAt = m; setEnd = m; }
            }
            update = {WordTok(QStringLiteral("UPDATE"))};
            Append(update, target);
            if (!targetAliasTok.empty()) Append(update, targetAliasTok);
            Append(update, Slice(t, k + 1, setEnd));
            update.push_back(WordTok(QStringLiteral("FROM")));
            Append(update, source);
            update.push_back(WordTok(QStringLiteral("WHERE")));
            Append(update, cond);
            if (whereAt >= 0) {
                update.push_back(WordTok(QStringLiteral("AND")));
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
            const TToks values = Slice(t, k + 2, vc);
            TToks extra;
            if (Word(t, vc + 1, "WHERE")) extra = Slice(t, vc + 2, end);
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
    // A trigger of either branch refuses the whole statement before any row changes.
    QStringList events;
    if (!update.empty()) events << QStringLiteral("UPDATE");
    if (!insert.empty()) events << QStringLiteral("INSERT");
    CheckNoEnabledTrigger(target.size() == 3 ? target[0].Name() : QString(), target.back().Name(), events);
    // Rows matched before the merge are updated; the others inserted.
    TExecResult r;
    r.SqlCode = SqlCode::Merge;
    TStmtInfo info;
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
// PL/SQL

TExecResult TStandinSession::RunPlSql(const QString& text, const TToks& toksIn, const TStmtInfo& info, TOraBinds& binds)
{
    TToks t = toksIn;
    while (!t.empty() && (Sym(t, static_cast<int>(t.size()) - 1, ";") || Sym(t, static_cast<int>(t.size()) - 1, "/"))) t.pop_back();
    auto unsupported = [&]() {
        NotSupported(QStringLiteral("this PL/SQL (%1); a test answers it with a handler").arg(StatementHead(text, 6)));
    };
    // Every bind of the block needs a value, as with any statement.
    for (const TTok& tok : t)
        if (tok.Kind == TTokKind::Bind) {
            bool found = false;
            for (const TOraBind& b : binds)
                if (b.Name.compare(tok.Upper, Qt::CaseInsensitive) == 0 || b.Name.compare(QLatin1Char(':') + tok.Upper, Qt::CaseInsensitive) == 0) found = true;
            if (!found) Ora(QStringLiteral("ORA-01008: not all variables bound"));
        }
    std::vector<TToks> statements;
    if (info.Kind == TStmtKind::Call) {
        statements.push_back(Slice(t, 1, static_cast<int>(t.size())));
    } else {
        if (!Word(t, 0, "BEGIN")) unsupported();
        // "begin ... end [label]"
        int end = static_cast<int>(t.size()) - 1;
        if (end >= 1 && t[end].IsName() && !Word(t, end, "END")) --end;
        if (!Word(t, end, "END")) Ora(QStringLiteral("ORA-06550: line 1, column %1:\nPLS-00103: Encountered the symbol \"end-of-file\"").arg(text.size()));
        for (TToks& s : SplitAt(Slice(t, 1, end), ";")) {
            if (s.empty()) continue;
            static const char* const blocks[] = {"BEGIN", "DECLARE", "IF", "LOOP", "FOR", "WHILE", "EXCEPTION", "CASE", "RETURN",
                                                 "RAISE", "GOTO", "EXIT", "OPEN", "FETCH", "CLOSE", "SELECT", "FORALL", "PRAGMA"};
            for (const char* w : blocks)
                if (Word(s, 0, w)) unsupported();
            statements.push_back(std::move(s));
        }
    }
    qint64 rows = 0;
    for (const TToks& s : statements) RunPlSqlStatement(s, binds, rows);
    TExecResult r;
    r.SqlCode = info.SqlFunctionCode;
    r.RowsProcessed = rows;
    return r;
}

void TStandinSession::RunPlSqlStatement(const TToks& s, TOraBinds& binds, qint64& rows)
{
    if (s.empty() || (s.size() == 1 && Word(s, 0, "NULL"))) return;
    // :x := expression
    if (s[0].Kind == TTokKind::Bind && Sym(s, 1, ":=")) {
        SetOut(binds, s[0].Upper, Evaluate(Slice(s, 2, static_cast<int>(s.size())), binds));
        return;
    }
    const TStmtInfo info = ClassifyStatement(s);
    switch (info.Kind) {
    case TStmtKind::Insert: case TStmtKind::Update: case TStmtKind::Delete:
        rows += RunDml(s, info, binds).RowsProcessed;
        return;
    case TStmtKind::Merge:
        rows += RunMerge(s, binds).RowsProcessed;
        return;
    case TStmtKind::Commit:
        EndTransaction(true);
        return;
    case TStmtKind::Rollback:
        if (s.size() <= 2) { EndTransaction(false); return; }
        break;
    default: break;
    }
    if (Word(s, 0, "EXECUTE") && Word(s, 1, "IMMEDIATE")) {
        for (const TTok& tok : s)
            if (tok.Is("USING") || tok.Is("INTO")) NotSupported(QStringLiteral("EXECUTE IMMEDIATE with USING or INTO"));
        const QString sql = Evaluate(Slice(s, 2, static_cast<int>(s.size())), binds).toString();
        TOraBinds none;
        rows += Run(sql, none).RowsProcessed;
        return;
    }
    // [sys.]package.procedure[(arguments)]
    int k = 0;
    QStringList name;
    while (k < static_cast<int>(s.size()) && s[k].IsName()) {
        name << s[k].Name();
        ++k;
        if (!Sym(s, k, ".")) break;
        ++k;
    }
    if (!name.isEmpty() && name.first() == QLatin1String("SYS")) name.removeFirst();
    std::vector<TToks> args;
    if (Sym(s, k, "(")) {
        const int close = MatchParen(s, k);
        if (close < 0) Ora(QStringLiteral("ORA-06550: PLS-00103: missing right parenthesis"));
        if (close > k + 1) args = SplitAt(Slice(s, k + 1, close), ",");
        k = close + 1;
    }
    if (k == static_cast<int>(s.size()) && name.size() == 2 && name[0] == QLatin1String("DBMS_OUTPUT")) {
        // Named notation: "line => :l".
        for (TToks& a : args)
            if (a.size() > 2 && a[0].IsName() && Sym(a, 1, "=>")) a.erase(a.begin(), a.begin() + 2);
        DbmsOutput(name[1], args, binds);
        return;
    }
    NotSupported(QStringLiteral("this PL/SQL (%1); a test answers it with a handler").arg(JoinTokens(s).left(60)));
}

QVariant TStandinSession::Evaluate(const TToks& expr, TOraBinds& binds)
{
    if (expr.empty()) Ora(QStringLiteral("ORA-00936: missing expression"));
    QStringList names;
    const QString sql = QStringLiteral("SELECT ") + TranslateExpression(expr, Resolver(), &names);
    sqlite3_stmt* st = Prepare(sql, TStmtKind::Select);
    QVariant v;
    struct TPlSqlLimits {
        bool& PlSql;
        ~TPlSqlLimits() { PlSql = false; }
    } limits{FFn.PlSql};
    FFn.PlSql = true;
    try {
        BindAll(st, names, binds);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER: v = QVariant::fromValue<qint64>(sqlite3_column_int64(st, 0)); break;
            case SQLITE_FLOAT: v = sqlite3_column_double(st, 0); break;
            case SQLITE_BLOB: v = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0)); break;
            case SQLITE_TEXT: v = rtl::Utf8Value(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0)); break;
            default: break;
            }
        } else if (rc != SQLITE_DONE) {
            RaiseSqlite(rc, sql, TStmtKind::Select);
        }
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    sqlite3_finalize(st);
    return v;
}

QStringList TStandinSession::TakeOutputLines(qint64 max)
{
    FOutReadSinceWrite = true;
    QStringList out;
    while (!FOutLines.isEmpty() && out.size() < max) {
        const QString first = FOutLines.takeFirst();
        FOutBytes -= first.toUtf8().size();
        out << first;
    }
    return out;
}

void TStandinSession::DbmsOutput(const QString& proc, const std::vector<TToks>& args, TOraBinds& binds)
{
    auto argCount = [&](int min, int max) {
        if (static_cast<int>(args.size()) < min || static_cast<int>(args.size()) > max)
            Ora(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to '%1'").arg(proc));
    };
    auto bindName = [&](const TToks& a) -> QString {
        if (a.size() != 1 || a[0].Kind != TTokKind::Bind)
            Ora(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00363: expression cannot be used as an assignment target"));
        return a[0].Upper;
    };
    // After a read, lines not read are dropped by the next write.
    auto beforeWrite = [&]() {
        if (FOutReadSinceWrite) {
            FOutLines.clear();
            FOutBytes = 0;
            FOutReadSinceWrite = false;
        }
    };
    auto addLine = [&](const QString& line) {
        if (FOutLimit > 0 && FOutBytes + line.toUtf8().size() > FOutLimit)
            Ora(QStringLiteral("ORA-20000: ORU-10027: buffer overflow, limit of %1 bytes").arg(FOutLimit));
        FOutBytes += line.toUtf8().size();
        FOutLines << line;
    };
    if (proc == QLatin1String("ENABLE")) {
        argCount(0, 1);
        FOutLimit = 20000;
        if (!args.empty()) {
            const QVariant v = Evaluate(args[0], binds);
            if (!v.isValid() || v.isNull()) FOutLimit = 0;   // unlimited
            else FOutLimit = std::clamp<qint64>(v.toLongLong(), 2000, 1000000);
        }
        FOutEnabled = true;
        return;
    }
    if (proc == QLatin1String("DISABLE")) {
        argCount(0, 0);
        FOutEnabled = false;
        FOutLines.clear();
        FOutPartial.clear();
        FOutBytes = 0;
        return;
    }
    if (proc == QLatin1String("PUT") || proc == QLatin1String("PUT_LINE")) {
        argCount(1, 1);
        const QString value = DisplayValue(Evaluate(args[0], binds), FFn.NlsDateFormat);
        if (!FOutEnabled) return;
        beforeWrite();
        if (proc == QLatin1String("PUT")) {
            FOutPartial += value;
        } else {
            const QString line = FOutPartial + value;
            FOutPartial.clear();
            addLine(line);
        }
        return;
    }
    if (proc == QLatin1String("NEW_LINE")) {
        argCount(0, 0);
        if (!FOutEnabled) return;
        beforeWrite();
        const QString line = FOutPartial;
        FOutPartial.clear();
        addLine(line);
        return;
    }
    if (proc == QLatin1String("GET_LINE")) {
        argCount(2, 2);
        const QString line = bindName(args[0]), status = bindName(args[1]);
        FOutReadSinceWrite = true;
        if (FOutLines.isEmpty()) {
            SetOut(binds, line, QVariant());
            SetOut(binds, status, QVariant::fromValue<qint64>(1));
            return;
        }
        const QString first = FOutLines.takeFirst();
        FOutBytes -= first.toUtf8().size();
        SetOut(binds, line, first);
        SetOut(binds, status, QVariant::fromValue<qint64>(0));
        return;
    }
    if (proc == QLatin1String("GET_LINES")) {
        argCount(2, 2);
        const QString lines = bindName(args[0]), count = bindName(args[1]);
        qint64 want = FOutLines.size();
        for (const TOraBind& b : binds)
            if (b.Name.compare(count, Qt::CaseInsensitive) == 0 && !b.IsNull && b.Value.isValid()) want = b.Value.toLongLong();
        QVariantList out;
        for (const QString& line : TakeOutputLines(want)) out << line;
        for (TOraBind& b : binds)
            if (b.Name.compare(lines, Qt::CaseInsensitive) == 0) {
                b.Value = out;
                b.IsNull = false;
            }
        SetOut(binds, count, QVariant::fromValue<qint64>(out.size()));
        return;
    }
    NotSupported(QStringLiteral("DBMS_OUTPUT.%1").arg(proc));
}

} // namespace dac::standin
