// How SQLite failures become Oracle errors, where in the statement they are, and the constraint names they carry.

#include "platform/dac/standin/StandinSessionParts.h"

#include <QRegularExpression>

namespace dac::standin {

// ---------------------------------------------------------------------------
// Errors

namespace {

// Where the statement's text names what an error is about, as Oracle marks it: the first token of
// the (qualified) name. The names come from SQLite's messages on the rewritten statement, whose
// names are the statement's own (tables as their physical "OWNER.NAME").

bool Spells(const TTok& t, const QString& name)
{
    if (t.Kind == TTokKind::QuotedIdent) return t.Text == name;
    return t.Kind == TTokKind::Word && t.Upper == name.toUpper();
}

// A table or view: the name after FROM, JOIN, INTO, UPDATE or USING first, then after a comma,
// then anywhere.
int TableAt(const TToks& t, const QString& physical)
{
    const QString owner = physical.section(u'.', 0, 0), name = physical.section(u'.', 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < static_cast<int>(t.size()); ++i) {
            if (!t[i].IsName() || t[i].Name() != name || IsSym(t, i + 1, ".") || IsSym(t, i + 1, "(")) continue;
            int first = i;
            if (IsSym(t, i - 1, ".")) {
                if (i < 2 || !t[i - 2].IsName() || t[i - 2].Name() != owner) continue;
                first = i - 2;
            }
            static const QSet<QString> clauses = {QStringLiteral("FROM"), QStringLiteral("JOIN"), QStringLiteral("INTO"),
                                                  QStringLiteral("UPDATE"), QStringLiteral("USING"), QStringLiteral("DELETE")};
            const bool afterClause = first > 0 && t[first - 1].IsWord() && clauses.contains(t[first - 1].Upper);
            if (pass == 0 && !afterClause) continue;
            if (pass == 1 && !afterClause && !IsSym(t, first - 1, ",")) continue;
            return t[first].Pos;
        }
    }
    return -1;
}

// A column as SQLite names it: "X", "A.X" or "O.T.X".
int ColumnAt(const TToks& t, const QStringList& parts)
{
    const int n = static_cast<int>(t.size()), m = static_cast<int>(parts.size());
    for (int i = 0; i < n; ++i) {
        if (IsSym(t, i - 1, ".")) continue;
        bool match = true;
        for (int k = 0; k < m && match; ++k) {
            const int at = i + 2 * k;
            match = at < n && Spells(t[at], parts[k]) && (k == m - 1 || IsSym(t, at + 1, "."));
        }
        const int after = i + 2 * (m - 1) + 1;
        if (match && !IsSym(t, after, ".") && !IsSym(t, after, "(")) return t[i].Pos;
    }
    return -1;
}

int FunctionAt(const TToks& t, const QString& name)
{
    for (int i = 0; i + 1 < static_cast<int>(t.size()); ++i)
        if (t[i].IsWord() && Spells(t[i], name) && IsSym(t, i + 1, "(")) return t[i].Pos;
    return -1;
}

bool SameToken(const TTok& a, const TTok& b) { return a.Kind == b.Kind && a.Upper == b.Upper; }

// The token of the statement where SQLite's syntax error in the rewritten text (byte offset at)
// lies: the same token, counted among its equals, as the rewrite keeps the statement's words.
int SyntaxErrorAt(const TToks& statement, const QString& rewritten, int at)
{
    if (at < 0) return -1;
    TToks r;
    try {
        r = Tokenize(rewritten);
    } catch (const rtl::EOraError&) {
        return -1;
    }
    const int pos = static_cast<int>(QString::fromUtf8(rewritten.toUtf8().left(at)).size());
    int k = 0;
    while (k < static_cast<int>(r.size()) && r[k].End <= pos) ++k;
    if (k >= static_cast<int>(r.size())) return -1;
    int nth = 0;
    for (int j = 0; j < k; ++j) nth += SameToken(r[j], r[k]) ? 1 : 0;
    for (const TTok& t : statement)
        if (SameToken(t, r[k]) && nth-- == 0) return t.Pos;
    return -1;
}

// Whether the token at pos is in the select list of a query's first block (Oracle's ORA-00923).
bool InSelectList(const TToks& t, int pos)
{
    if (t.empty() || !t[0].Is("SELECT")) return false;
    int depth = 0;
    for (int i = 1; i < static_cast<int>(t.size()); ++i) {
        if (t[i].Pos == pos) return depth == 0;
        if (IsSym(t, i, "(")) ++depth;
        else if (IsSym(t, i, ")")) --depth;
        else if (depth == 0 && IsWordAt(t, i, "FROM")) return false;
    }
    return false;
}

} // namespace


void TStandinSession::MarkInvalidIdentifier(const rtl::EOraError& e)
{
    // The rewrite's own ORA-00904 (a name in the wrong case) carries no place: it is where the
    // statement first spells the name.
    if (FParseErrorOffset != 0 || e.Code() != 904) return;
    static const QRegularExpression named(QStringLiteral("^ORA-00904: \"(.+)\": invalid identifier$"));
    const QRegularExpressionMatch m = named.match(e.Message());
    if (!m.hasMatch()) return;
    try {
        const int at = ColumnAt(Tokenize(FCurrentText), m.captured(1).split(QStringLiteral("\".\"")));
        if (at >= 0) FParseErrorOffset = at;
    } catch (const rtl::EOraError&) {
    }
}

void TStandinSession::RaiseSqlite(int rc, const QString& sql, TStmtKind kind, sqlite3* db)
{
    if (!db) db = FDb;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    const int primary = rc & 0xff;
    if (msg.startsWith(QLatin1String("ORA-"))) Ora(msg);
    if (primary == SQLITE_INTERRUPT || FBreak) {
        FBreak = false;
        throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    }
    // The sessions of this program share one writer and never meet SQLite's lock: busy is
    // another program's connection to the same file holding its write lock.
    if (primary == SQLITE_BUSY)
        Ora(QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired (another program holds "
                           "the write lock of the stand-in file %1)").arg(FServer->DatabaseFile()));
    if (primary == SQLITE_LOCKED)
        Ora(QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    static const QRegularExpression noTable(QStringLiteral("^no such (?:table|view): (.+)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
    static const QRegularExpression noFunction(QStringLiteral("^no such function: (.+)$"));
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: (.+)$"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: (.+)$"));
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed: (.+)$"));
    static const QRegularExpression exists(QStringLiteral("^(?:table|index|view|trigger) (.+) already exists$"));
    static const QRegularExpression values(QStringLiteral("(\\d+) values for (\\d+) columns|has (\\d+) columns but (\\d+) values were supplied"));
    QRegularExpressionMatch m;
    // Parse errors carry where the statement's text has the name or word they are about.
    TToks statement;
    const bool located = (noTable.match(msg).hasMatch() || noColumn.match(msg).hasMatch() || noFunction.match(msg).hasMatch()
                          || msg.contains(QLatin1String("syntax error")));
    if (located) {
        try {
            statement = Tokenize(FCurrentText);
        } catch (const rtl::EOraError&) {
        }
    }
    auto markAt = [&](int at) { if (at >= 0) FParseErrorOffset = at; };
    if ((m = noTable.match(msg)).hasMatch()) {
        markAt(TableAt(statement, m.captured(1)));
        Ora(QStringLiteral("ORA-00942: table or view does not exist"));
    }
    if ((m = noColumn.match(msg)).hasMatch()) {
        QString name = m.captured(1);
        const int at = ColumnAt(statement, name.split(u'.'));
        markAt(at);
        QStringList parts = name.split(u'.');
        // The message names an identifier as the database knows it: unquoted ones upper-cased.
        for (int i = 0; at >= 0 && i < static_cast<int>(statement.size()); ++i) {
            if (statement[i].Pos != at) continue;
            for (int k = 0; k < parts.size() && i + 2 * k < static_cast<int>(statement.size()); ++k)
                if (statement[i + 2 * k].IsWord()) parts[k] = parts[k].toUpper();
            break;
        }
        name = parts.join(u'.');
        if (parts.size() >= 2 && parts.size() <= 3) {
            // "ALIAS.COL" -> "ALIAS"."COL"; a physical "OWNER.TABLE.COL" names the table.
            if (parts.size() == 3) parts.removeFirst();
            name = QLatin1Char('"') + parts.join(QStringLiteral("\".\"")) + QLatin1Char('"');
        } else {
            name = QLatin1Char('"') + name + QLatin1Char('"');
        }
        Ora(QStringLiteral("ORA-00904: %1: invalid identifier").arg(name));
    }
    if ((m = noFunction.match(msg)).hasMatch()) {
        // A type's constructor: SQL here makes no object or collection values.
        if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$OBJECTS\" WHERE OBJECT_NAME = ?1 AND OBJECT_TYPE = 'TYPE' AND OWNER IN (?2, 'SYS')"),
                    {m.captured(1).toUpper(), Schema()})
                 .isEmpty())
            NotSupported(QStringLiteral("constructors of object and collection types in SQL (%1)").arg(m.captured(1).toUpper()));
        markAt(FunctionAt(statement, m.captured(1)));
        Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(m.captured(1).toUpper()));
    }
    // A view the stand-in does not write through to its table (StandinViewDml.cpp): SQLite's
    // views take no DML.
    static const QRegularExpression viewDml(QStringLiteral("^cannot modify (.+) because it is a view$"));
    if ((m = viewDml.match(msg)).hasMatch()) NotSupported(QStringLiteral("DML through the view %1").arg(m.captured(1)));
    // A view whose query reads, through other views, the view itself.
    if (msg.startsWith(QLatin1String("view ")) && msg.endsWith(QLatin1String(" is circularly defined")))
        Ora(QStringLiteral("ORA-01731: circular view definition encountered"));
    if (msg.startsWith(QLatin1String("wrong number of arguments to function"))) Ora(QStringLiteral("ORA-00909: invalid number of arguments"));
    if (msg.startsWith(QLatin1String("ambiguous column name"))) Ora(QStringLiteral("ORA-00918: column ambiguously defined"));
    // Equal names are refused before SQLite sees them; these differ in case only, which Oracle
    // keeps apart and SQLite's names do not.
    if (const qsizetype at = msg.indexOf(QLatin1String("duplicate column name: ")); at >= 0)
        NotSupported(QStringLiteral("columns of one table whose names differ only in case (\"%1\")").arg(msg.mid(at + 23)));
    if ((m = unique.match(msg)).hasMatch()) {
        const QStringList cols = m.captured(1).split(QStringLiteral(", "));
        QString table, owner;
        QStringList names;
        for (const QString& c : cols) {
            const int lastDot = c.lastIndexOf(u'.');
            table = c.left(lastDot);
            names << c.mid(lastDot + 1);
        }
        owner = table.section(u'.', 0, 0);
        const QString tname = table.section(u'.', 1);
        FUniqueColumns = names;   // which row it met is asked when another session holds rows
        QString cname = ConstraintName(owner, tname, names, QStringLiteral("PU"));
        if (cname.isEmpty()) cname = QStringLiteral("SYS_C00%1").arg(names.join(u'_'));
        Ora(QStringLiteral("ORA-00001: unique constraint (%1.%2) violated").arg(owner, cname));
    }
    if ((m = notNull.match(msg)).hasMatch()) {
        const QString c = m.captured(1);
        const int lastDot = c.lastIndexOf(u'.');
        const QString table = c.left(lastDot), col = c.mid(lastDot + 1);
        const QString where = QStringLiteral("(\"%1\".\"%2\".\"%3\")").arg(table.section(u'.', 0, 0), table.section(u'.', 1), col);
        if (kind == TStmtKind::Update) Ora(QStringLiteral("ORA-01407: cannot update %1 to NULL").arg(where));
        Ora(QStringLiteral("ORA-01400: cannot insert NULL into %1").arg(where));
    }
    if ((m = check.match(msg)).hasMatch()) {
        QString name = m.captured(1);
        if (name.startsWith(u'"')) name = name.mid(1, name.size() - 2);
        // A partitioned table's rows must map to a partition (StandinPartitions.cpp).
        if (name == QLatin1String("KS$PARTITION")) Ora(QStringLiteral("ORA-14400: inserted partition key does not map to any partition"));
        if (name == QLatin1String("KS$INTERVAL")) NotSupported(QStringLiteral("a row above the last partition of an interval-partitioned table"));
        Ora(QStringLiteral("ORA-02290: check constraint (%1.%2) violated").arg(FSchema, name));
    }
    if (msg.startsWith(QLatin1String("FOREIGN KEY constraint failed"))) {
        if (kind == TStmtKind::Delete) Ora(QStringLiteral("ORA-02292: integrity constraint violated - child record found"));
        if (kind == TStmtKind::Drop) Ora(QStringLiteral("ORA-02449: unique/primary keys in table referenced by foreign keys"));
        Ora(QStringLiteral("ORA-02291: integrity constraint violated - parent key not found"));
    }
    if (exists.match(msg).hasMatch()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    if ((m = values.match(msg)).hasMatch()) {
        const int v = !m.captured(1).isEmpty() ? m.captured(1).toInt() : m.captured(4).toInt();
        const int c = !m.captured(2).isEmpty() ? m.captured(2).toInt() : m.captured(3).toInt();
        Ora(v > c ? QStringLiteral("ORA-00913: too many values") : QStringLiteral("ORA-00947: not enough values"));
    }
    if (msg.contains(QLatin1String("do not have the same number of result columns")))
        Ora(QStringLiteral("ORA-01789: query block has incorrect number of result columns"));
    if (msg.startsWith(QLatin1String("no such savepoint")))
        Ora(QStringLiteral("ORA-01086: savepoint '%1' never established in this session or is invalid").arg(msg.section(u':', 1).trimmed()));
    if (msg.startsWith(QLatin1String("no such index"))) Ora(QStringLiteral("ORA-01418: specified index does not exist"));
    if (msg.startsWith(QLatin1String("datatype mismatch"))) Ora(QStringLiteral("ORA-00932: inconsistent datatypes"));
    if (msg.startsWith(QLatin1String("misuse of aggregate")) || msg.contains(QLatin1String("GROUP BY")))
        Ora(QStringLiteral("ORA-00979: not a GROUP BY expression"));
    if (msg.startsWith(QLatin1String("incomplete input"))) Ora(QStringLiteral("ORA-00921: unexpected end of SQL command"));
    // Oracle's limit on columns is SQLite's here (sqlite3_limit); its limits on nesting and arguments are higher.
    if (msg.startsWith(QLatin1String("too many columns")))
        Ora(QStringLiteral("ORA-01792: maximum number of columns in a table or view is 1000"));
    if (msg == QLatin1String("parser stack overflow") || msg.startsWith(QLatin1String("Expression tree is too large")))
        NotSupported(QStringLiteral("expressions nested this deep (SQLite's parser takes less than Oracle)"));
    if (msg.startsWith(QLatin1String("too many arguments on function")))
        NotSupported(QStringLiteral("a call with this many arguments (%1)").arg(msg.section(u' ', -1).toUpper()));
    if (primary == SQLITE_TOOBIG) NotSupported(QStringLiteral("values this long"));
    if (msg.contains(QLatin1String("syntax error"))) {
        // Where the unexpected word begins; in a query's select list Oracle misses its FROM.
        const int at = db ? SyntaxErrorAt(statement, sql, sqlite3_error_offset(db)) : -1;
        markAt(at);
        if (kind == TStmtKind::Unknown) Ora(QStringLiteral("ORA-00900: invalid SQL statement"));
        if (kind == TStmtKind::Select && at >= 0 && InSelectList(statement, at))
            Ora(QStringLiteral("ORA-00923: FROM keyword not found where expected"));
        Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    }
    if (primary == SQLITE_READONLY) Ora(QStringLiteral("ORA-16000: database or pluggable database open for read-only access"));
    if (primary == SQLITE_FULL) Ora(QStringLiteral("ORA-01653: unable to extend table"));
    Ora(QStringLiteral("ORA-00600: internal error code, arguments: [stand-in], [%1]").arg(msg));
}

QString TStandinSession::ConstraintName(const QString& owner, const QString& table, const QStringList& columns, const QString& type, bool withIndexes)
{
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT K.CONSTRAINT_NAME, GROUP_CONCAT(C.COLUMN_NAME, ',') FROM \"KS$CONSTRAINTS\" K"
        " JOIN \"KS$CONS_COLUMNS\" C ON C.OWNER = K.OWNER AND C.CONSTRAINT_NAME = K.CONSTRAINT_NAME"
        " WHERE K.OWNER = ?1 AND K.TABLE_NAME = ?2 AND INSTR(?3, K.CONSTRAINT_TYPE) > 0 AND COALESCE(K.STATUS, 'ENABLED') = 'ENABLED'"
        " GROUP BY K.CONSTRAINT_NAME";
    if (sqlite3_prepare_v2(FDb, sql, -1, &st, nullptr) != SQLITE_OK) return {};
    const QByteArray o = owner.toUtf8(), t = table.toUtf8(), ty = type.toUtf8();
    sqlite3_bind_text(st, 1, o.constData(), o.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, ty.constData(), ty.size(), SQLITE_TRANSIENT);
    QStringList want = columns;
    want.sort();
    QString found;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cols = Utf8(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1)).split(u',');
        cols.sort();
        if (cols == want) { found = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0)); break; }
    }
    sqlite3_finalize(st);
    if (found.isEmpty() && withIndexes) {
        // A unique index made by CREATE UNIQUE INDEX.
        sqlite3_prepare_v2(FDb, "SELECT INDEX_NAME FROM \"KS$INDEXES\" I WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2 AND UNIQUENESS = 'UNIQUE'"
                                " AND (SELECT GROUP_CONCAT(COLUMN_NAME, ',') FROM \"KS$IND_COLUMNS\" C WHERE C.INDEX_OWNER = I.OWNER"
                                " AND C.INDEX_NAME = I.INDEX_NAME) = ?3", -1, &st, nullptr);
        const QByteArray cl = columns.join(u',').toUtf8();
        sqlite3_bind_text(st, 1, o.constData(), o.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, cl.constData(), cl.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) found = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    }
    return found;
}

} // namespace dac::standin
