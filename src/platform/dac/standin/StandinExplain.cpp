// EXPLAIN PLAN [SET STATEMENT_ID = 'id'] [INTO table] FOR a query, INSERT, UPDATE or DELETE on the
// stand-in. The statement is translated as running it would translate it (so its refusals and an
// ORA-00904 with its place are the same), and SQLite's EXPLAIN QUERY PLAN of that translation
// becomes PLAN_TABLE rows by one fixed table:
//
//   SCAN t                                   TABLE ACCESS FULL t
//   SCAN t USING INDEX i                     TABLE ACCESS BY INDEX ROWID t over INDEX FULL SCAN i
//   SCAN t USING COVERING INDEX i            INDEX FULL SCAN i
//   SEARCH t USING INDEX i (a=? AND ...)     TABLE ACCESS BY INDEX ROWID t over INDEX RANGE SCAN i,
//                                            INDEX UNIQUE SCAN when every column of a unique i is equal
//   SEARCH t USING COVERING INDEX i (...)    the index step alone
//   SEARCH t USING INTEGER PRIMARY KEY       TABLE ACCESS BY USER ROWID t (a ROWID the statement gives)
//   a second table and on                    NESTED LOOPS of what came before and it (OUTER for LEFT-JOIN)
//   USE TEMP B-TREE FOR GROUP BY / DISTINCT / ORDER BY    SORT GROUP BY / UNIQUE / ORDER BY above it
//
// UPDATE and DELETE put their own step over the access, INSERT LOAD TABLE CONVENTIONAL. The
// statement row's OPTIMIZER is the session's optimizer_mode. COST, CARDINALITY, BYTES, TIME, the
// predicates, aliases and query blocks stay null: SQLite gives no figures to put there. Any other
// step (compound queries, subqueries, automatic indexes, a view's own aliases) is ORA-03001 naming it.
//
// PLAN_TABLE is SYS.PLAN_TABLE in the temp schema of each session's SQLite connection, so its rows
// are the session's as those of Oracle's global temporary table are; EXPLAIN PLAN writes them with
// the stand-in's own INSERT, into it or the table INTO names. DBMS_XPLAN.DISPLAY in a FROM list
// becomes json_each over KS_XPLAN, which lays out the plan of the highest PLAN_ID (of the statement
// id, when one is given) as Oracle does, the figures it has none for left empty.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinSessionParts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>

namespace dac::standin {

using ddl::Quote;

namespace {

struct TPlanStep {
    QString Operation, Options, Owner, Name, ObjectType;
    int SearchColumns = -1;
    std::vector<TPlanStep> Children;
};

TPlanStep Step(const QString& operation, const QString& options = {})
{
    TPlanStep s;
    s.Operation = operation;
    s.Options = options;
    return s;
}

// "OWNER.NAME" of a physical table or index to its owner and name.
void SplitPhysical(const QString& physical, QString& owner, QString& name)
{
    const qsizetype dot = physical.indexOf(u'.');
    owner = dot < 0 ? QString() : physical.left(dot);
    name = dot < 0 ? physical : physical.mid(dot + 1);
}

[[noreturn]] void OutsideTable(const QString& step) { NotSupported(QStringLiteral("the plan step %1").arg(step)); }

QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

// Oracle's columns, in the order of its PLAN_TABLE.
const char* const kPlanTableColumns =
    "STATEMENT_ID VARCHAR2(30), PLAN_ID NUMBER, TIMESTAMP DATE, REMARKS VARCHAR2(4000), OPERATION VARCHAR2(30),"
    " OPTIONS VARCHAR2(255), OBJECT_NODE VARCHAR2(128), OBJECT_OWNER VARCHAR2(128), OBJECT_NAME VARCHAR2(128),"
    " OBJECT_ALIAS VARCHAR2(261), OBJECT_INSTANCE NUMBER(38), OBJECT_TYPE VARCHAR2(30), OPTIMIZER VARCHAR2(255),"
    " SEARCH_COLUMNS NUMBER, ID NUMBER(38), PARENT_ID NUMBER(38), DEPTH NUMBER(38), POSITION NUMBER(38), COST NUMBER(38),"
    " CARDINALITY NUMBER(38), BYTES NUMBER(38), OTHER_TAG VARCHAR2(255), PARTITION_START VARCHAR2(255),"
    " PARTITION_STOP VARCHAR2(255), PARTITION_ID NUMBER(38), OTHER LONG, DISTRIBUTION VARCHAR2(30), CPU_COST NUMBER(38),"
    " IO_COST NUMBER(38), TEMP_SPACE NUMBER(38), ACCESS_PREDICATES VARCHAR2(4000), FILTER_PREDICATES VARCHAR2(4000),"
    " PROJECTION VARCHAR2(4000), TIME NUMBER(38), QBLOCK_NAME VARCHAR2(128), OTHER_XML CLOB";

} // namespace

void TStandinSession::CreatePlanTable()
{
    const QByteArray sql = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"SYS.PLAN_TABLE\" (%1)").arg(QLatin1String(kPlanTableColumns)).toUtf8();
    sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, nullptr);
}

TExecResult TStandinSession::RunExplain(const TToks& toks, const TStmtInfo& info)
{
    const int n = static_cast<int>(toks.size());
    int k = 1;
    if (!IsWordAt(toks, k, "PLAN")) Ora(QStringLiteral("ORA-00905: missing keyword"));
    ++k;
    QVariant statementId;
    if (IsWordAt(toks, k, "SET")) {
        ++k;
        if (!IsWordAt(toks, k, "STATEMENT_ID")) Ora(QStringLiteral("ORA-00905: missing keyword"));
        ++k;
        if (!IsSym(toks, k, "=")) Ora(QStringLiteral("ORA-00927: missing equal sign"));
        ++k;
        if (k >= n || toks[k].Kind != TTokKind::String) Ora(QStringLiteral("ORA-01780: string literal required"));
        if (!toks[k].Text.isEmpty()) statementId = toks[k].Text;   // '' is NULL
        ++k;
    }
    TToks target{WordTok(QStringLiteral("PLAN_TABLE"))};
    if (IsWordAt(toks, k, "INTO")) {
        const int from = ++k;
        while (k < n && !IsWordAt(toks, k, "FOR")) ++k;
        if (k == from) Ora(QStringLiteral("ORA-00903: invalid table name"));
        target.assign(toks.begin() + from, toks.begin() + k);
    }
    if (!IsWordAt(toks, k, "FOR")) Ora(QStringLiteral("ORA-00905: missing keyword"));
    ++k;
    const TToks stmt(toks.begin() + k, toks.end());
    if (stmt.empty()) Ora(QStringLiteral("ORA-00900: invalid SQL statement"));

    const TStmtKind kind = ClassifyStatement(stmt).Kind;
    if (kind != TStmtKind::Select && kind != TStmtKind::Insert && kind != TStmtKind::Update && kind != TStmtKind::Delete)
        NotSupported(QStringLiteral("EXPLAIN PLAN FOR %1").arg(stmt[0].IsWord() ? stmt[0].Upper : stmt[0].Text));
    if (IsInsertAllOrFirst(stmt)) NotSupported(QStringLiteral("EXPLAIN PLAN FOR INSERT %1").arg(stmt[1].Upper));
    if (kind != TStmtKind::Select) {
        CheckNotMaterializedView(stmt);
        if (kind == TStmtKind::Insert) CheckIdentityInsert(stmt);
    }
    TNameResolver resolver = Resolver();
    // The plan is the statement's own: not the committed-rows subquery that reading beside another
    // transaction's rows puts in its place.
    resolver.Visible = nullptr;
    const TTranslated tr = TranslateDml(stmt, resolver);
    if (tr.ForUpdate) OutsideTable(QStringLiteral("FOR UPDATE"));

    struct TEqpRow {
        int Parent;
        QString Detail;
    };
    std::vector<TEqpRow> eqp;
    {
        sqlite3_stmt* st = Prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + tr.Sql, kind);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            eqp.push_back({sqlite3_column_int(st, 1), Utf8(sqlite3_column_text(st, 3), sqlite3_column_bytes(st, 3))});
        if (rc != SQLITE_DONE) {
            try {
                RaiseSqlite(rc, tr.Sql, kind);
            } catch (...) {
                sqlite3_finalize(st);
                throw;
            }
        }
        sqlite3_finalize(st);
    }

    // The names the plan gives tables by: the physical names and the aliases the translation writes.
    QHash<QString, QString> tables;
    QSet<QString> ambiguous;
    try {
        const TToks sq = Tokenize(tr.Sql);
        const int m = static_cast<int>(sq.size());
        for (int i = 0; i < m; ++i) {
            if (sq[i].Kind != TTokKind::QuotedIdent || IsSym(sq, i + 1, ".") || IsSym(sq, i - 1, ".") || !ObjectExists(sq[i].Text)) continue;
            tables.insert(sq[i].Text, sq[i].Text);
            int a = i + 1;
            if (IsWordAt(sq, a, "AS")) ++a;
            if (a >= m || !sq[a].IsName() || (sq[a].IsWord() && Keywords().contains(sq[a].Upper)) || IsSym(sq, a + 1, "(")) continue;
            const auto it = tables.constFind(sq[a].Text);
            if (it != tables.constEnd() && *it != sq[i].Text) ambiguous.insert(sq[a].Text);
            tables.insert(sq[a].Text, sq[i].Text);
        }
    } catch (const rtl::EOraError&) {
        tables.clear();
    }
    const auto physicalOf = [&](const QString& name, const QString& step) {
        if (ambiguous.contains(name)) OutsideTable(step);
        const auto it = tables.constFind(name);
        if (it != tables.constEnd()) return *it;
        if (!ObjectExists(name)) OutsideTable(step);
        return name;
    };

    struct TIndex {
        QString Owner, Name;
        bool Unique = false;
        QStringList Columns;
    };
    const auto indexOf = [&](const QString& physical, const QString& sqliteIndex, const QString& step) {
        TIndex ix;
        for (const auto& r : QueryP(QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"), {sqliteIndex})) ix.Columns << r[0].toString();
        for (const auto& r : QueryP(QStringLiteral("SELECT \"unique\" FROM pragma_index_list(?1) WHERE name = ?2"), {physical, sqliteIndex}))
            ix.Unique = r[0].toInt() != 0;
        if (!sqliteIndex.startsWith(QLatin1String("sqlite_autoindex_"))) {
            SplitPhysical(sqliteIndex, ix.Owner, ix.Name);
            return ix;
        }
        // A key declared with its table: SQLite's index is the one the dictionary records for the key.
        QString owner, table;
        SplitPhysical(physical, owner, table);
        for (const auto& r : QueryP(QStringLiteral("SELECT OWNER, INDEX_NAME FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"
                                                   " AND UNIQUENESS = 'UNIQUE'"), {owner, table})) {
            QStringList have;
            for (const auto& c : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {r[0], r[1]}))
                have << c[0].toString();
            if (Sorted(have) == Sorted(ix.Columns)) {
                ix.Owner = r[0].toString();
                ix.Name = r[1].toString();
                return ix;
            }
        }
        OutsideTable(step);
    };

    // One SCAN or SEARCH step.
    const auto access = [&](const QString& detail, bool& outer) {
        const bool search = detail.startsWith(QLatin1String("SEARCH "));
        QString rest = detail.mid(search ? 7 : 5);
        outer = rest.endsWith(QLatin1String(" LEFT-JOIN"));
        if (outer) rest.chop(10);
        QString terms;
        if (rest.endsWith(u')')) {
            const qsizetype open = rest.lastIndexOf(QLatin1String(" ("));
            if (open < 0) OutsideTable(detail);
            terms = rest.mid(open + 2, rest.size() - open - 3);
            rest = rest.left(open);
        }
        QString name = rest, how;
        if (const qsizetype at = rest.indexOf(QLatin1String(" USING ")); at >= 0) {
            name = rest.left(at);
            how = rest.mid(at + 7);
        }
        const QString physical = physicalOf(name, detail);
        TPlanStep table = Step(QStringLiteral("TABLE ACCESS"));
        SplitPhysical(physical, table.Owner, table.Name);
        table.ObjectType = QStringLiteral("TABLE");
        if (how.isEmpty()) {
            if (search || !terms.isEmpty()) OutsideTable(detail);
            table.Options = QStringLiteral("FULL");
            return table;
        }
        if (how == QLatin1String("INTEGER PRIMARY KEY") && search) {
            table.Options = QStringLiteral("BY USER ROWID");
            return table;
        }
        const bool covering = how.startsWith(QLatin1String("COVERING INDEX "));
        if (!covering && !how.startsWith(QLatin1String("INDEX "))) OutsideTable(detail);
        const TIndex ix = indexOf(physical, how.mid(covering ? 15 : 6), detail);
        TPlanStep index = Step(QStringLiteral("INDEX"));
        index.Owner = ix.Owner;
        index.Name = ix.Name;
        index.ObjectType = ix.Unique ? QStringLiteral("INDEX (UNIQUE)") : QStringLiteral("INDEX");
        if (!search) {
            if (!terms.isEmpty()) OutsideTable(detail);
            index.Options = QStringLiteral("FULL SCAN");
        } else {
            static const QRegularExpression term(QStringLiteral("^([^=<>!() ]+)(=|>|<|>=|<=)\\?$"));
            QSet<QString> columns, equal;
            for (const QString& t : terms.split(QStringLiteral(" AND "))) {
                const QRegularExpressionMatch m = term.match(t);
                if (!m.hasMatch()) OutsideTable(detail);
                columns.insert(m.captured(1));
                if (m.captured(2) == QLatin1String("=")) equal.insert(m.captured(1));
            }
            bool unique = ix.Unique && !ix.Columns.isEmpty();
            for (const QString& c : ix.Columns) unique = unique && equal.contains(c);
            index.Options = unique ? QStringLiteral("UNIQUE SCAN") : QStringLiteral("RANGE SCAN");
            index.SearchColumns = static_cast<int>(columns.size());
        }
        if (covering) return index;
        table.Options = QStringLiteral("BY INDEX ROWID");
        table.Children.push_back(std::move(index));
        return table;
    };

    std::vector<TPlanStep> body;   // at most one: the row source built so far
    for (const TEqpRow& e : eqp) {
        if (e.Parent != 0) OutsideTable(e.Detail);
        if (e.Detail.startsWith(QLatin1String("SCAN ")) || e.Detail.startsWith(QLatin1String("SEARCH "))) {
            bool outer = false;
            TPlanStep next = access(e.Detail, outer);
            if (body.empty()) {
                if (outer) OutsideTable(e.Detail);
                body.push_back(std::move(next));
                continue;
            }
            TPlanStep join = Step(QStringLiteral("NESTED LOOPS"), outer ? QStringLiteral("OUTER") : QString());
            join.Children = {std::move(body.front()), std::move(next)};
            body = {std::move(join)};
            continue;
        }
        QString sort;
        if (e.Detail == QLatin1String("USE TEMP B-TREE FOR ORDER BY")) sort = QStringLiteral("ORDER BY");
        else if (e.Detail == QLatin1String("USE TEMP B-TREE FOR GROUP BY")) sort = QStringLiteral("GROUP BY");
        else if (e.Detail == QLatin1String("USE TEMP B-TREE FOR DISTINCT")) sort = QStringLiteral("UNIQUE");
        if (sort.isEmpty() || body.empty()) OutsideTable(e.Detail);
        TPlanStep s = Step(QStringLiteral("SORT"), sort);
        s.Children = {std::move(body.front())};
        body = {std::move(s)};
    }

    TPlanStep top;
    switch (kind) {
    case TStmtKind::Insert: top = Step(QStringLiteral("INSERT STATEMENT")); break;
    case TStmtKind::Update: top = Step(QStringLiteral("UPDATE STATEMENT")); break;
    case TStmtKind::Delete: top = Step(QStringLiteral("DELETE STATEMENT")); break;
    default: top = Step(QStringLiteral("SELECT STATEMENT")); break;
    }
    if (kind == TStmtKind::Select) {
        top.Children = std::move(body);
    } else {
        TPlanStep write = kind == TStmtKind::Insert ? Step(QStringLiteral("LOAD TABLE"), QStringLiteral("CONVENTIONAL"))
                                                    : Step(kind == TStmtKind::Update ? QStringLiteral("UPDATE") : QStringLiteral("DELETE"));
        SplitPhysical(DmlTarget(stmt), write.Owner, write.Name);
        write.Children = std::move(body);
        top.Children = {std::move(write)};
    }

    // The rows, numbered in the tree's order; POSITION of the statement row is its cost (none).
    const QString insert = QStringLiteral(
        "insert into %1 (statement_id, plan_id, timestamp, operation, options, object_owner, object_name, object_type, optimizer,"
        " search_columns, id, parent_id, depth, position) values (:sid, :pid, sysdate, :op, :opt, :own, :nam, :typ, :opm, :sc, :id,"
        " :par, :dep, :pos)").arg(JoinTokens(target));
    const qint64 planId = FServer->NextPlanId();
    const auto bind = [](const char* name, const QVariant& value, int type) {
        TOraBind b;
        b.Name = QString::fromLatin1(name);
        b.TypeCode = type;
        b.Value = value;
        b.IsNull = !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
        return b;
    };
    int nextId = 0;
    std::function<void(const TPlanStep&, const QVariant&, int, const QVariant&)> write =
        [&](const TPlanStep& s, const QVariant& parent, int depth, const QVariant& position) {
            const int id = nextId++;
            TOraBinds binds{bind("SID", statementId, OraType::VARCHAR2),
                            bind("PID", planId, OraType::NUMBER),
                            bind("OP", s.Operation, OraType::VARCHAR2),
                            bind("OPT", s.Options, OraType::VARCHAR2),
                            bind("OWN", s.Owner, OraType::VARCHAR2),
                            bind("NAM", s.Name, OraType::VARCHAR2),
                            bind("TYP", s.ObjectType, OraType::VARCHAR2),
                            bind("OPM", id == 0 ? FFn.OptimizerMode : QString(), OraType::VARCHAR2),
                            bind("SC", s.SearchColumns < 0 ? QVariant() : QVariant(s.SearchColumns), OraType::NUMBER),
                            bind("ID", id, OraType::NUMBER),
                            bind("PAR", parent, OraType::NUMBER),
                            bind("DEP", depth, OraType::NUMBER),
                            bind("POS", position, OraType::NUMBER)};
            Run(insert, binds);
            int pos = 0;
            for (const TPlanStep& c : s.Children) write(c, id, depth + 1, ++pos);
        };
    write(top, QVariant(), 0, QVariant());

    TExecResult r;
    r.SqlCode = info.SqlFunctionCode;
    return r;
}

// ---------------------------------------------------------------------------
// DBMS_XPLAN.DISPLAY

void RewriteXplanDisplay(TToks& t, const TNameResolver& resolver)
{
    for (int i = 0; i + 1 < static_cast<int>(t.size()); ++i) {
        if (!IsWordAt(t, i, "TABLE") || !IsSym(t, i + 1, "(")) continue;
        int k = i + 2;
        if (IsWordAt(t, k, "SYS") && IsSym(t, k + 1, ".")) k += 2;
        if (!IsWordAt(t, k, "DBMS_XPLAN") || !IsSym(t, k + 1, ".")) continue;
        const int close = MatchParen(t, i + 1);
        if (close < 0) return;
        if (!IsWordAt(t, k + 2, "DISPLAY")) NotSupported(QStringLiteral("DBMS_XPLAN.%1").arg(k + 2 < close ? t[k + 2].Text.toUpper() : QString()));
        // table_name, statement_id, format, filter_preds: by position, then by name.
        TToks args[4];
        bool given[4] = {};
        const int open = k + 3;
        if (open < close) {
            if (!IsSym(t, open, "(") || MatchParen(t, open) != close - 1) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            int start = open + 1, depth = 0, position = 0;
            bool named = false;
            for (int j = open + 1; j < close; ++j) {
                if (j < close - 1 && IsSym(t, j, "(")) ++depth;
                else if (j < close - 1 && IsSym(t, j, ")")) --depth;
                if (j < close - 1 && !(depth == 0 && IsSym(t, j, ","))) continue;
                TToks arg(t.begin() + start, t.begin() + j);
                start = j + 1;
                if (arg.empty()) {
                    if (j == open + 1) break;   // DISPLAY()
                    Ora(QStringLiteral("ORA-00936: missing expression"));
                }
                int slot = position++;
                if (arg.size() > 2 && arg[0].IsName() && IsSym(arg, 1, "=>")) {
                    static const QStringList names = {QStringLiteral("TABLE_NAME"), QStringLiteral("STATEMENT_ID"), QStringLiteral("FORMAT"),
                                                      QStringLiteral("FILTER_PREDS")};
                    slot = static_cast<int>(names.indexOf(arg[0].Name()));
                    arg.erase(arg.begin(), arg.begin() + 2);
                    named = true;
                } else if (named) {
                    Ora(QStringLiteral("ORA-06550: line 1, column 1:\nPLS-00312: a positional parameter association may not follow a named association"));
                }
                if (slot < 0 || slot > 3 || given[slot])
                    Ora(QStringLiteral("ORA-06550: line 1, column 1:\nPLS-00306: wrong number or types of arguments in call to 'DISPLAY'"));
                given[slot] = true;
                args[slot] = arg;
            }
        }
        const auto isNull = [](const TToks& a) { return a.size() == 1 && IsWordAt(a, 0, "NULL"); };
        if (given[3] && !isNull(args[3])) NotSupported(QStringLiteral("DBMS_XPLAN.DISPLAY with filter_preds"));
        // The table is named by a text, read as a name in the statement (unquoted: upper case).
        QString table = QStringLiteral("PLAN_TABLE");
        if (given[0] && !isNull(args[0])) {
            if (args[0].size() != 1 || args[0][0].Kind != TTokKind::String) NotSupported(QStringLiteral("DBMS_XPLAN.DISPLAY of a table named by an expression"));
            table = args[0][0].Text.trimmed().toUpper();
        }
        QString owner, name;
        SplitPhysical(table, owner, name);
        const QString physical = resolver.Table ? resolver.Table(owner, name) : PhysicalName(owner, name);
        TToks call = {SymTok(QStringLiteral("(")), WordTok(QStringLiteral("SELECT")), NameTok(QStringLiteral("KS$XPLAN")), SymTok(QStringLiteral(".")),
                      NameTok(QStringLiteral("value")), WordTok(QStringLiteral("AS")), NameTok(QStringLiteral("PLAN_TABLE_OUTPUT")),
                      WordTok(QStringLiteral("FROM")), WordTok(QStringLiteral("JSON_EACH")), SymTok(QStringLiteral("(")),
                      WordTok(QStringLiteral("KS_XPLAN")), SymTok(QStringLiteral("(")), StrTok(physical), SymTok(QStringLiteral(",")), StrTok(table)};
        for (int slot = 1; slot <= 2; ++slot) {
            call.push_back(SymTok(QStringLiteral(",")));
            if (given[slot]) call.insert(call.end(), args[slot].begin(), args[slot].end());
            else call.push_back(WordTok(QStringLiteral("NULL")));
        }
        call.insert(call.end(), {SymTok(QStringLiteral(")")), SymTok(QStringLiteral(")")), NameTok(QStringLiteral("KS$XPLAN")), SymTok(QStringLiteral(")"))});
        t.erase(t.begin() + i, t.begin() + close + 1);
        t.insert(t.begin() + i, call.begin(), call.end());
        i += static_cast<int>(call.size()) - 1;
    }
}

namespace {

QString ValueText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) return {};
    return Utf8(sqlite3_value_text(v), sqlite3_value_bytes(v));
}

// A row count or byte figure in the five places Oracle gives it: past them in thousands (K),
// millions (M), ...
QString Figure(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    qint64 n = v.toLongLong();
    static const char* const units[] = {"", "K", "M", "G", "T", "P", "E"};
    int u = 0;
    while (n >= 100000 && u < 6) {
        n = (n + 500) / 1000;
        ++u;
    }
    return QString::number(n) + QLatin1String(units[u]);
}

// What KS_XPLAN answers: the lines, or an error's message.
struct TXplan {
    QJsonArray Lines;
    QString Error;
};

TXplan XplanLines(sqlite3* db, const QString& physical, const QString& tableName, const QString& statementId, bool hasId, const QString& format)
{
    TXplan out;
    // The format: a level, then keywords that add (+) or take away (-) parts.
    bool figures = true;
    bool rows = true, bytes = true, cost = true;
    const QStringList words = format.toUpper().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    static const QStringList levels = {QStringLiteral("BASIC"), QStringLiteral("TYPICAL"), QStringLiteral("SERIAL"), QStringLiteral("ALL"),
                                       QStringLiteral("ADVANCED")};
    // Parts the stand-in's plans never fill: asking for them or not changes nothing.
    static const QStringList parts = {QStringLiteral("PREDICATE"), QStringLiteral("PROJECTION"), QStringLiteral("ALIAS"), QStringLiteral("NOTE"),
                                      QStringLiteral("OUTLINE"), QStringLiteral("PARALLEL"), QStringLiteral("PARTITION"), QStringLiteral("REMOTE"),
                                      QStringLiteral("PEEKED_BINDS")};
    for (int w = 0; w < words.size(); ++w) {
        QString word = words[w];
        if (w == 0 && levels.contains(word)) {
            if (word == QLatin1String("BASIC")) figures = rows = bytes = cost = false;
            continue;
        }
        bool on = true;
        if (word.startsWith(u'+') || word.startsWith(u'-')) {
            on = word[0] == u'+';
            word = word.mid(1);
        }
        if (word == QLatin1String("ROWS")) rows = on;
        else if (word == QLatin1String("BYTES")) bytes = on;
        else if (word == QLatin1String("COST")) cost = on;
        else if (!parts.contains(word)) {
            out.Error = QStringLiteral("ORA-03001: unimplemented feature: the stand-in server does not support the DBMS_XPLAN format %1").arg(words[w]);
            return out;
        }
    }

    const QString table = Quote(physical);
    const auto query = [&](const QString& sql, const QVariant& param, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            out.Error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            return false;
        }
        if (param.isValid()) {
            const QByteArray p = param.toString().toUtf8();
            sqlite3_bind_text(st, 1, p.constData(), p.size(), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
        if (rc != SQLITE_DONE) out.Error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    };
    QVariant planId;
    const bool found = query(hasId ? QStringLiteral("SELECT MAX(PLAN_ID) FROM %1 WHERE STATEMENT_ID = ?1").arg(table)
                                   : QStringLiteral("SELECT MAX(PLAN_ID) FROM %1").arg(table),
                             hasId ? QVariant(statementId) : QVariant(), [&](sqlite3_stmt* st) {
                                 if (sqlite3_column_type(st, 0) != SQLITE_NULL) planId = sqlite3_column_int64(st, 0);
                             });
    if (!found) return out;
    struct TLine {
        qint64 Id;
        QString Operation, Name;
        QVariant Rows, Bytes, Cost, IoCost, Time;
    };
    std::vector<TLine> plan;
    if (planId.isValid()) {
        const auto variant = [](sqlite3_stmt* st, int i) {
            return sqlite3_column_type(st, i) == SQLITE_NULL ? QVariant() : QVariant(sqlite3_column_int64(st, i));
        };
        if (!query(QStringLiteral("SELECT ID, DEPTH, OPERATION, OPTIONS, OBJECT_NAME, CARDINALITY, BYTES, COST, IO_COST, TIME FROM %1"
                                  " WHERE PLAN_ID = ?1 ORDER BY ID").arg(table),
                   planId, [&](sqlite3_stmt* st) {
                       TLine l;
                       l.Id = sqlite3_column_int64(st, 0);
                       const int depth = sqlite3_column_int(st, 1);
                       const QString options = Utf8(sqlite3_column_text(st, 3), sqlite3_column_bytes(st, 3));
                       l.Operation = QString(depth + 1, u' ') + Utf8(sqlite3_column_text(st, 2), sqlite3_column_bytes(st, 2))
                                     + (options.isEmpty() ? QString() : u' ' + options);
                       l.Name = Utf8(sqlite3_column_text(st, 4), sqlite3_column_bytes(st, 4));
                       l.Rows = variant(st, 5);
                       l.Bytes = variant(st, 6);
                       l.Cost = variant(st, 7);
                       l.IoCost = variant(st, 8);
                       l.Time = variant(st, 9);
                       plan.push_back(l);
                   }))
            return out;
    }
    if (plan.empty()) {
        out.Lines.append(hasId ? QStringLiteral("Error: cannot fetch plan for statement_id '%1'").arg(statementId)
                               : QStringLiteral("Error: cannot fetch last explain plan from %1").arg(tableName));
        return out;
    }

    // The plan hash value: of the plan's shape (ids, operations and names), FNV-1a.
    quint32 hash = 2166136261u;
    qint64 maxId = 0;
    int wOperation = 10, wName = 6;   // " Operation", " Name "
    for (const TLine& l : plan) {
        const QByteArray part = (QString::number(l.Id) + u'|' + l.Operation + u'|' + l.Name + u'\n').toUtf8();
        for (const char c : part) hash = (hash ^ quint8(c)) * 16777619u;
        maxId = std::max(maxId, l.Id);
        wOperation = std::max(wOperation, static_cast<int>(l.Operation.size()));
        wName = std::max(wName, static_cast<int>(l.Name.size()) + 2);
    }
    const int wId = std::max(3, static_cast<int>(QString::number(maxId).size()));
    const auto cell = [](const QString& text, int width, bool right) { return right ? text.rightJustified(width) : text.leftJustified(width); };
    QString heading = u'|' + cell(QStringLiteral(" Id"), wId + 2, false) + u'|' + cell(QStringLiteral(" Operation"), wOperation, false) + u'|'
                      + cell(QStringLiteral(" Name"), wName, false) + u'|';
    if (figures && rows) heading += QStringLiteral(" Rows  |");
    if (figures && bytes) heading += QStringLiteral(" Bytes |");
    if (figures && cost) heading += QStringLiteral(" Cost (%CPU)|");
    if (figures) heading += QStringLiteral(" Time     |");
    const QString dashes(heading.size(), u'-');
    out.Lines.append(QStringLiteral("Plan hash value: %1").arg(hash));
    out.Lines.append(QJsonValue());
    out.Lines.append(dashes);
    out.Lines.append(heading);
    out.Lines.append(dashes);
    for (const TLine& l : plan) {
        QString line = QStringLiteral("| ") + cell(QString::number(l.Id), wId, true) + QStringLiteral(" |") + cell(l.Operation, wOperation, false) + u'|'
                       + cell(u' ' + l.Name, wName, false) + u'|';
        if (figures && rows) line += u' ' + cell(Figure(l.Rows), 5, true) + QStringLiteral(" |");
        if (figures && bytes) line += u' ' + cell(Figure(l.Bytes), 5, true) + QStringLiteral(" |");
        if (figures && cost) {
            QString c;
            if (l.Cost.isValid()) {
                const qint64 total = l.Cost.toLongLong();
                const qint64 cpu = l.IoCost.isValid() && total > 0 ? ((total - l.IoCost.toLongLong()) * 100 + total / 2) / total : 0;
                c = cell(QString::number(total), 6, true) + cell(QStringLiteral("(%1)").arg(cpu), 6, true);
            }
            line += cell(c, 12, true) + u'|';
        }
        if (figures) {
            QString time;
            if (l.Time.isValid()) {
                const qint64 s = l.Time.toLongLong();
                time = QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
            }
            line += u' ' + cell(time, 8, false) + QStringLiteral(" |");
        }
        out.Lines.append(line);
    }
    out.Lines.append(dashes);
    return out;
}

// KS_XPLAN(physical table, table name as given, statement id, format): the lines as a JSON array.
void FnXplan(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* db = static_cast<sqlite3*>(sqlite3_user_data(c));
    const bool hasId = sqlite3_value_type(a[2]) != SQLITE_NULL && !ValueText(a[2]).isEmpty();
    const QString format = sqlite3_value_type(a[3]) == SQLITE_NULL ? QStringLiteral("TYPICAL") : ValueText(a[3]);
    const TXplan x = XplanLines(db, ValueText(a[0]), ValueText(a[1]), ValueText(a[2]), hasId, format);
    if (!x.Error.isEmpty()) {
        const QByteArray e = x.Error.toUtf8();
        sqlite3_result_error(c, e.constData(), e.size());
        return;
    }
    const QByteArray json = QJsonDocument(x.Lines).toJson(QJsonDocument::Compact);
    sqlite3_result_text(c, json.constData(), json.size(), SQLITE_TRANSIENT);
}

void FnOptimizerMode(sqlite3_context* c, int, sqlite3_value**)
{
    const QByteArray mode = static_cast<TFunctionContext*>(sqlite3_user_data(c))->OptimizerMode.toUtf8();
    sqlite3_result_text(c, mode.constData(), mode.size(), SQLITE_TRANSIENT);
}

} // namespace

void RegisterExplainFunctions(sqlite3* db, TFunctionContext* ctx)
{
    sqlite3_create_function_v2(db, "KS_XPLAN", 4, SQLITE_UTF8, db, FnXplan, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_OPTIMIZER_MODE", 0, SQLITE_UTF8, ctx, FnOptimizerMode, nullptr, nullptr, nullptr);
}

} // namespace dac::standin
