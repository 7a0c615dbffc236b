// DDL of the stand-in session: each statement runs in a transaction of its own
// (after committing the session's work, as Oracle does), changes SQLite's
// schema and keeps the dictionary tables in step.

#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include <sqlite3.h>

namespace dac::standin {

namespace {

[[noreturn]] void Ora(const QString& message) { throw rtl::EOraError(message); }

// A reading position in the tokens of one statement.
struct TCur {
    const TToks& T;
    int I = 0;

    bool End() const { return I >= static_cast<int>(T.size()); }
    const TTok& Cur() const { static const TTok none; return End() ? none : T[I]; }
    bool At(const char* w, int ahead = 0) const
    {
        const int k = I + ahead;
        return k < static_cast<int>(T.size()) && T[k].Kind == TTokKind::Word && T[k].Upper == QLatin1String(w);
    }
    bool Sym(const char* s, int ahead = 0) const
    {
        const int k = I + ahead;
        return k < static_cast<int>(T.size()) && T[k].Kind == TTokKind::Symbol && T[k].Text == QLatin1String(s);
    }
    bool Eat(const char* w) { if (At(w)) { ++I; return true; } return false; }
    bool EatSym(const char* s) { if (Sym(s)) { ++I; return true; } return false; }
    void Expect(const char* w, const QString& error) { if (!Eat(w)) Ora(error); }
    void ExpectSym(const char* s, const QString& error) { if (!EatSym(s)) Ora(error); }
    QString Name(const QString& error = QStringLiteral("ORA-00903: invalid table name"))
    {
        if (End() || !T[I].IsName()) Ora(error);
        return T[I++].Name();
    }
    // [owner.]name
    void Qualified(QString& owner, QString& name, const QString& defaultOwner, const QString& error = QStringLiteral("ORA-00903: invalid table name"))
    {
        name = Name(error);
        owner = defaultOwner;
        if (Sym(".") && I + 1 < static_cast<int>(T.size()) && T[I + 1].IsName()) {
            owner = name;
            ++I;
            name = Name(error);
        }
    }
    // Index of the parenthesis closing the one at I.
    int Close() const { return MatchParen(T, I); }
    // Adds the names between the parenthesis at I and the one at close, and moves past close.
    void NamesUpTo(int close, QStringList& names)
    {
        for (int j = I + 1; j < close; ++j) if (T[j].IsName()) names << T[j].Name();
        I = close + 1;
    }
};

// The SQLite type that keeps values of an Oracle type as the stand-in holds them.
QString PhysicalType(const TOraColumn& c)
{
    switch (c.TypeCode) {
    case OraType::NUMBER: case OraType::INTEGER: return QStringLiteral("NUMERIC");
    case OraType::BINARY_DOUBLE: case OraType::BINARY_FLOAT: return QStringLiteral("REAL");
    case OraType::RAW: case OraType::LONG_RAW: case OraType::BLOB: case OraType::BFILE: return QStringLiteral("BLOB");
    default: return QStringLiteral("TEXT");
    }
}

QString Quote(const QString& name) { return QLatin1Char('"') + QString(name).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"'); }

QString Original(const QString& text, const TToks& t, int from, int to)
{
    if (from >= to || from < 0 || to > static_cast<int>(t.size()) || t[from].Pos < 0 || t[to - 1].End < 0) return JoinTokens(t, from, to);
    return text.mid(t[from].Pos, t[to - 1].End - t[from].Pos);
}

// One column of CREATE TABLE or ALTER TABLE ADD, read and rendered for SQLite.
struct TColumnDef {
    QString Name;
    QString TypeText;     // Oracle type as declared
    TOraColumn Type;
    QString DefaultText;  // as written
    QString DefaultSql;   // rewritten for SQLite
    bool NotNull = false;
    QString Sql;          // the column definition for SQLite
};

struct TConstraintDef {
    QString Name;
    QString Type;         // P U R C
    QStringList Columns;
    QString RefOwner, RefTable;
    QStringList RefColumns;
    QString DeleteRule;
    QString Condition;    // CHECK, as written
    bool Generated = false;
};

const QSet<QString>& ConstraintStarts()
{
    static const QSet<QString> s = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                    QStringLiteral("FOREIGN"), QStringLiteral("CHECK"), QStringLiteral("REFERENCES"),
                                    QStringLiteral("NOT"), QStringLiteral("NULL")};
    return s;
}

// Reads an Oracle type at the cursor: "VARCHAR2(30 CHAR)", "NUMBER(7,2)", "TIMESTAMP(6) WITH TIME ZONE", ...
QString ReadType(TCur& c)
{
    if (c.End() || !c.Cur().IsName()) Ora(QStringLiteral("ORA-00902: invalid datatype"));
    QString base = c.Cur().Name();
    ++c.I;
    if (base == QLatin1String("SYS") && c.Sym(".")) { ++c.I; base = c.Name(QStringLiteral("ORA-00902: invalid datatype")); }
    if (base == QLatin1String("LONG") && c.Eat("RAW")) base = QStringLiteral("LONG RAW");
    else if (base == QLatin1String("DOUBLE") && c.Eat("PRECISION")) base = QStringLiteral("DOUBLE PRECISION");
    else if ((base == QLatin1String("CHARACTER") || base == QLatin1String("CHAR")) && c.Eat("VARYING")) base = QStringLiteral("VARCHAR2");
    auto args = [&]() -> QString {
        if (!c.Sym("(")) return {};
        const int close = c.Close();
        if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        QStringList parts;
        QString cur;
        for (int k = c.I + 1; k < close; ++k) {
            if (c.T[k].Kind == TTokKind::Symbol && c.T[k].Text == QLatin1String(",")) { parts << cur; cur.clear(); continue; }
            if (!cur.isEmpty()) cur += u' ';
            cur += c.T[k].Kind == TTokKind::Word ? c.T[k].Upper : c.T[k].Text;
        }
        parts << cur;
        c.I = close + 1;
        return QLatin1Char('(') + parts.join(u',') + QLatin1Char(')');
    };
    if (base == QLatin1String("INTERVAL")) {
        if (c.Eat("YEAR")) {
            const QString p = args();
            c.Expect("TO", QStringLiteral("ORA-00902: invalid datatype"));
            c.Expect("MONTH", QStringLiteral("ORA-00902: invalid datatype"));
            return QStringLiteral("INTERVAL YEAR%1 TO MONTH").arg(p.isEmpty() ? QStringLiteral("(2)") : p);
        }
        c.Expect("DAY", QStringLiteral("ORA-00902: invalid datatype"));
        const QString p = args();
        c.Expect("TO", QStringLiteral("ORA-00902: invalid datatype"));
        c.Expect("SECOND", QStringLiteral("ORA-00902: invalid datatype"));
        const QString s = args();
        return QStringLiteral("INTERVAL DAY%1 TO SECOND%2").arg(p.isEmpty() ? QStringLiteral("(2)") : p, s.isEmpty() ? QStringLiteral("(6)") : s);
    }
    QString type = base + args();
    if (base == QLatin1String("TIMESTAMP")) {
        if (!type.contains(u'(')) type += QStringLiteral("(6)");
        if (c.At("WITH")) {
            ++c.I;
            if (c.Eat("LOCAL")) type += QStringLiteral(" WITH LOCAL TIME ZONE");
            else type += QStringLiteral(" WITH TIME ZONE");
            c.Eat("TIME");
            c.Eat("ZONE");
        }
    }
    return type;
}

// The DATA_TYPE, DATA_LENGTH ... of a declared type, as the dictionary shows them.
struct TDictType {
    QString DataType;
    QVariant Length, Precision, Scale, CharLength, CharUsed;
};

TDictType DictType(const QString& declared, const TOraColumn& t)
{
    TDictType d;
    d.DataType = t.TypeName;
    if (t.TypeCode == OraType::TIMESTAMP || t.TypeCode == OraType::TIMESTAMP_TZ || t.TypeCode == OraType::TIMESTAMP_LTZ) {
        d.DataType = QStringLiteral("TIMESTAMP(%1)").arg(t.Scale) + t.TypeName.mid(9);
        d.Scale = t.Scale;
    } else if (t.TypeCode == OraType::INTERVAL_YM || t.TypeCode == OraType::INTERVAL_DS) {
        d.DataType = declared;
    }
    d.Length = t.Size;
    if (t.TypeCode == OraType::VARCHAR2 || t.TypeCode == OraType::CHAR) {
        d.CharLength = t.CharLength;
        d.CharUsed = t.CharUsed ? QStringLiteral("C") : QStringLiteral("B");
        if (t.CharUsed) d.Length = t.CharLength * 4;
        if (t.National) d.Length = t.CharLength * 2;
    } else if (t.TypeCode == OraType::NUMBER) {
        if (t.TypeName == QLatin1String("FLOAT")) d.Precision = t.Precision;
        else if (t.Precision > 0) { d.Precision = t.Precision; d.Scale = t.Scale; }
        else if (declared.toUpper().startsWith(QLatin1String("INT")) || declared.toUpper().startsWith(QLatin1String("SMALLINT"))) d.Scale = 0;
        else if (t.Scale != -127) d.Scale = t.Scale;
    } else if (t.TypeCode == OraType::LONG || t.TypeCode == OraType::LONG_RAW) {
        d.Length = 0;
    }
    return d;
}

} // namespace

// ---------------------------------------------------------------------------

sqlite3_stmt* TStandinSession::PrepareP(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(FDb, u.constData(), u.size(), &st, nullptr);
    if (rc != SQLITE_OK) RaiseSqlite(rc, sql, TStmtKind::Other);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        if (!v.isValid() || v.isNull()) sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, v.toDouble());
        else {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
    }
    return st;
}

void TStandinSession::ExecP(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = PrepareP(sql, params);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) RaiseSqlite(rc, sql, TStmtKind::Other);
}

QList<QVariantList> TStandinSession::QueryP(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = PrepareP(sql, params);
    int rc;
    QList<QVariantList> rows;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: row << QVariant::fromValue<qint64>(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: row << sqlite3_column_double(st, i); break;
            case SQLITE_NULL: row << QVariant(); break;
            default: row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
            }
        }
        rows << row;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) RaiseSqlite(rc, sql, TStmtKind::Other);
    return rows;
}

void TStandinSession::AddObject(const QString& owner, const QString& name, const QString& type, const QString& status, bool temporary)
{
    const QString now = DateText(FServer->Now());
    ExecP(QStringLiteral("INSERT INTO \"KS$OBJECTS\"(OWNER, OBJECT_NAME, OBJECT_TYPE, CREATED, LAST_DDL_TIME, STATUS, TEMPORARY, GENERATED)"
                         " VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, 'N') ON CONFLICT(OWNER, OBJECT_NAME, OBJECT_TYPE)"
                         " DO UPDATE SET LAST_DDL_TIME = excluded.LAST_DDL_TIME, STATUS = excluded.STATUS"),
          {owner, name, type, now, status, temporary ? QStringLiteral("Y") : QStringLiteral("N")});
}

void TStandinSession::TouchObject(const QString& owner, const QString& name, const QString& type)
{
    ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET LAST_DDL_TIME = ?4, STATUS = 'VALID' WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
          {owner, name, type, DateText(FServer->Now())});
}

TExecResult TStandinSession::RunDdl(const QString& text, const TToks& toksIn, const TStmtInfo& info)
{
    TToks toks = toksIn;
    if (info.Kind != TStmtKind::CreateUnit)
        while (!toks.empty() && toks.back().Kind == TTokKind::Symbol && (toks.back().Text == QLatin1String(";") || toks.back().Text == QLatin1String("/")))
            toks.pop_back();
    BeginDdl();
    try {
        switch (info.Kind) {
        case TStmtKind::CreateTable: CreateTable(text, toks); break;
        case TStmtKind::CreateView: CreateView(text, toks); break;
        case TStmtKind::CreateIndex: CreateIndex(toks); break;
        case TStmtKind::CreateSequence: CreateSequence(toks); break;
        case TStmtKind::CreateSynonym: CreateSynonym(toks); break;
        case TStmtKind::CreateUnit: CreateUnit(text, toks); break;
        case TStmtKind::CreateUser: CreateUser(toks); break;
        case TStmtKind::Drop: DropObject(toks); break;
        case TStmtKind::AlterTable: AlterTable(toks); break;
        case TStmtKind::AlterOther: AlterOther(toks); break;
        case TStmtKind::Rename: RenameObject(toks); break;
        case TStmtKind::Truncate: TruncateTable(toks); break;
        case TStmtKind::Comment: CommentOn(toks); break;
        case TStmtKind::Grant: case TStmtKind::Revoke:
            break;   // every user may use every object here: nothing to record
        default: NotSupported(QStringLiteral("this statement (%1)").arg(StatementHead(text)));
        }
        EndDdl(true);
    } catch (...) {
        EndDdl(false);
        throw;
    }
    TExecResult r;
    r.SqlCode = SqlFunctionCodeOf(text);
    if (r.SqlCode == 0) r.SqlCode = info.SqlFunctionCode;
    return r;
}

// ---------------------------------------------------------------------------
// CREATE TABLE

void TStandinSession::CreateTable(const QString& text, const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool temporary = false;
    if (c.Eat("GLOBAL")) temporary = true;
    if (c.Eat("PRIVATE")) temporary = true;
    if (c.Eat("TEMPORARY")) temporary = true;
    c.Expect("TABLE", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    const QString phys = PhysicalName(owner, name);
    if (ObjectExists(phys) || !ObjectType(owner, name).isEmpty())
        Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    const TNameResolver resolver = Resolver();

    if (c.At("AS")) {
        // CREATE TABLE ... AS SELECT: SQLite copies the rows; the types come from the query.
        ++c.I;
        TToks query(toks.begin() + c.I, toks.end());
        const TTranslated tr = TranslateDml(query, resolver);
        if (!tr.BindNames.isEmpty()) Ora(QStringLiteral("ORA-01027: bind variables not allowed for data definition operations"));
        const std::vector<TOraColumn> cols = DescribeQuery(tr.Sql);
        QStringList defs;
        for (const TOraColumn& col : cols) defs << Quote(col.Name) + u' ' + PhysicalType(col);
        Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(phys), defs.join(QStringLiteral(", "))));
        Exec(QStringLiteral("INSERT INTO %1 %2").arg(Quote(phys), tr.Sql));
        AddObject(owner, name, QStringLiteral("TABLE"), QStringLiteral("VALID"), temporary);
        RecordColumns(owner, name, cols);
        return;
    }

    c.ExpectSym("(", QStringLiteral("ORA-00906: missing left parenthesis"));
    const int close = MatchParen(toks, c.I - 1);
    if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));

    std::vector<TColumnDef> columns;
    std::vector<TConstraintDef> constraints;
    QStringList tableSql;

    // The columns of a key: a list in parentheses, else the column the clause stands with; returns
    // them quoted for the SQLite text.
    auto readKeyColumns = [&](TCur& k, const QString& column, TConstraintDef& def) {
        if (k.Sym("(")) k.NamesUpTo(k.Close(), def.Columns);
        else def.Columns << column;
        QStringList q;
        for (const QString& n : def.Columns) q << Quote(n);
        return q.join(u',');
    };

    // Reads constraint clauses at the cursor, for a column (column set) or the table.
    auto readConstraint = [&](TCur& k, const QString& column, TColumnDef* col) -> bool {
        TConstraintDef def;
        if (k.Eat("CONSTRAINT")) def.Name = k.Name(QStringLiteral("ORA-02438: Column check constraint cannot reference other columns"));
        QString sql;
        if (k.At("NOT") && k.At("NULL", 1)) {
            k.I += 2;
            if (!col) Ora(QStringLiteral("ORA-00904: invalid identifier"));
            col->NotNull = true;
            def.Type = QStringLiteral("C");
            def.Condition = QStringLiteral("\"%1\" IS NOT NULL").arg(column);
            def.Columns << column;
            sql = QStringLiteral("NOT NULL");
        } else if (k.At("NULL")) {
            ++k.I;
            return true;
        } else if (k.At("PRIMARY") && k.At("KEY", 1)) {
            k.I += 2;
            def.Type = QStringLiteral("P");
            const QString keyList = readKeyColumns(k, column, def);
            if (col) col->NotNull = true;
            for (auto& cd : columns) if (def.Columns.contains(cd.Name)) cd.NotNull = true;
            sql = col ? QStringLiteral("PRIMARY KEY") : QStringLiteral("PRIMARY KEY (%1)").arg(keyList);
        } else if (k.At("UNIQUE")) {
            ++k.I;
            def.Type = QStringLiteral("U");
            const QString keyList = readKeyColumns(k, column, def);
            sql = col ? QStringLiteral("UNIQUE") : QStringLiteral("UNIQUE (%1)").arg(keyList);
        } else if (k.At("FOREIGN") || k.At("REFERENCES")) {
            def.Type = QStringLiteral("R");
            if (k.Eat("FOREIGN")) {
                k.Expect("KEY", QStringLiteral("ORA-00905: missing keyword"));
                const int e = k.Close();
                if (e < 0) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
                k.NamesUpTo(e, def.Columns);
            } else {
                def.Columns << column;
            }
            k.Expect("REFERENCES", QStringLiteral("ORA-00905: missing keyword"));
            k.Qualified(def.RefOwner, def.RefTable, QString());
            if (k.Sym("(")) k.NamesUpTo(k.Close(), def.RefColumns);
            if (k.At("ON") && k.At("DELETE", 1)) {
                k.I += 2;
                if (k.Eat("CASCADE")) def.DeleteRule = QStringLiteral("CASCADE");
                else if (k.Eat("SET")) { k.Eat("NULL"); def.DeleteRule = QStringLiteral("SET NULL"); }
            }
            const QString refPhys = ResolveTable(def.RefOwner, def.RefTable);
            if (refPhys == phys) { def.RefOwner = owner; def.RefTable = name; }
            else if (!ObjectExists(refPhys)) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
            else { def.RefOwner = refPhys.section(u'.', 0, 0); def.RefTable = refPhys.section(u'.', 1); }
            if (def.RefColumns.isEmpty()) {
                if (refPhys == phys) {
                    for (const auto& k2 : constraints) if (k2.Type == QLatin1String("P")) def.RefColumns = k2.Columns;
                } else {
                    const auto rows = QueryP(QStringLiteral("SELECT C.COLUMN_NAME FROM \"KS$CONSTRAINTS\" K JOIN \"KS$CONS_COLUMNS\" C"
                                                            " ON C.OWNER = K.OWNER AND C.CONSTRAINT_NAME = K.CONSTRAINT_NAME"
                                                            " WHERE K.OWNER = ?1 AND K.TABLE_NAME = ?2 AND K.CONSTRAINT_TYPE = 'P' ORDER BY C.POSITION"),
                                             {def.RefOwner, def.RefTable});
                    for (const auto& r : rows) def.RefColumns << r[0].toString();
                }
                if (def.RefColumns.isEmpty()) Ora(QStringLiteral("ORA-02268: referenced table does not have a primary key"));
            }
            QStringList q, rq;
            for (const QString& n : def.Columns) q << Quote(n);
            for (const QString& n : def.RefColumns) rq << Quote(n);
            sql = (col ? QString() : QStringLiteral("FOREIGN KEY (%1) ").arg(q.join(u',')))
                  + QStringLiteral("REFERENCES %1 (%2)").arg(Quote(PhysicalName(def.RefOwner, def.RefTable)), rq.join(u','));
            if (def.DeleteRule == QLatin1String("CASCADE")) sql += QStringLiteral(" ON DELETE CASCADE");
            else if (def.DeleteRule == QLatin1String("SET NULL")) sql += QStringLiteral(" ON DELETE SET NULL");
            if (def.DeleteRule.isEmpty()) def.DeleteRule = QStringLiteral("NO ACTION");
        } else if (k.At("CHECK")) {
            ++k.I;
            if (!k.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
            const int e = k.Close();
            if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            def.Type = QStringLiteral("C");
            def.Condition = Original(text, toks, k.I + 1, e);
            TToks cond(toks.begin() + k.I + 1, toks.begin() + e);
            sql = QStringLiteral("CHECK (%1)").arg(TranslateExpression(cond, resolver));
            if (!column.isEmpty()) def.Columns << column;
            k.I = e + 1;
        } else {
            return false;
        }
        // Constraint states and index clauses mean nothing here.
        for (;;) {
            if (k.Eat("ENABLE") || k.Eat("DISABLE") || k.Eat("VALIDATE") || k.Eat("NOVALIDATE") || k.Eat("RELY") || k.Eat("NORELY")
                || k.Eat("DEFERRABLE") || k.Eat("IMMEDIATE") || k.Eat("DEFERRED"))
                continue;
            if (k.At("NOT") && k.At("DEFERRABLE", 1)) { k.I += 2; continue; }
            if (k.Eat("INITIALLY")) continue;
            if (k.At("USING") && k.At("INDEX", 1)) {
                k.I += 2;
                if (k.Sym("(")) { const int e = k.Close(); k.I = e < 0 ? k.I + 1 : e + 1; }
                while (!k.End() && !k.Sym(",") && !k.Sym(")") && !(k.Cur().IsWord() && ConstraintStarts().contains(k.Cur().Upper))) {
                    if (k.Sym("(")) { const int e = k.Close(); k.I = e < 0 ? k.I + 1 : e + 1; }
                    else ++k.I;
                }
                continue;
            }
            break;
        }
        if (def.Name.isEmpty()) {
            def.Name = QStringLiteral("SYS_C%1").arg(FServer->NextGeneratedNumber(), 7, 10, QLatin1Char('0'));
            def.Generated = true;
        }
        if (col) col->Sql += QStringLiteral(" CONSTRAINT %1 %2").arg(Quote(def.Name), sql);
        else tableSql << QStringLiteral("CONSTRAINT %1 %2").arg(Quote(def.Name), sql);
        constraints.push_back(def);
        return true;
    };

    // Elements split at commas of depth 0.
    std::vector<std::pair<int, int>> elements;
    {
        int depth = 0, start = c.I;
        for (int k = c.I; k < close; ++k) {
            if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String("(")) ++depth;
            else if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(")")) --depth;
            else if (depth == 0 && toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(",")) { elements.push_back({start, k}); start = k + 1; }
        }
        elements.push_back({start, close});
    }
    for (const auto& [from, to] : elements) {
        TToks part(toks.begin(), toks.begin() + to);
        TCur k{part, from};
        if (k.End()) Ora(QStringLiteral("ORA-00904: invalid identifier"));
        if (k.Cur().IsWord() && (k.At("CONSTRAINT") || k.At("PRIMARY") || k.At("UNIQUE") || k.At("FOREIGN") || k.At("CHECK"))) {
            if (!readConstraint(k, QString(), nullptr) || !k.End()) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            continue;
        }
        TColumnDef col;
        col.Name = k.Name(QStringLiteral("ORA-00904: invalid identifier"));
        for (const auto& other : columns)
            if (other.Name == col.Name) Ora(QStringLiteral("ORA-00957: duplicate column name"));
        col.TypeText = ReadType(k);
        col.Type = ColumnOfType(col.Name, col.TypeText);
        col.Sql = Quote(col.Name) + u' ' + PhysicalType(col.Type);
        while (!k.End()) {
            if (k.Eat("DEFAULT")) {
                if (k.At("ON") && k.At("NULL", 1)) k.I += 2;
                const int start = k.I;
                int depth = 0;
                while (!k.End()) {
                    if (k.Sym("(")) ++depth;
                    else if (k.Sym(")")) --depth;
                    else if (depth == 0 && k.Cur().IsWord() && k.I > start
                             && (ConstraintStarts().contains(k.Cur().Upper) || k.Cur().Upper == QLatin1String("ENABLE")))
                        break;
                    ++k.I;
                }
                col.DefaultText = Original(text, toks, start, k.I);
                TToks expr(toks.begin() + start, toks.begin() + k.I);
                col.DefaultSql = TranslateExpression(expr, resolver);
                col.Sql += QStringLiteral(" DEFAULT (%1)").arg(col.DefaultSql);
                continue;
            }
            if (k.At("GENERATED")) NotSupported(QStringLiteral("identity and virtual columns"));
            if (k.Eat("SORT") || k.Eat("VISIBLE") || k.Eat("INVISIBLE") || k.Eat("ENABLE") || k.Eat("DISABLE")) continue;
            if (k.At("ENCRYPT")) NotSupported(QStringLiteral("encrypted columns"));
            if (k.At("COLLATE")) { k.I += 2; continue; }
            if (readConstraint(k, col.Name, &col)) continue;
            Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        }
        columns.push_back(col);
    }
    if (columns.empty()) Ora(QStringLiteral("ORA-00904: invalid identifier"));
    // Everything after the closing parenthesis (storage, tablespace, ON COMMIT ...) has no meaning here.

    QStringList defs;
    for (const auto& col : columns) defs << col.Sql;
    defs += tableSql;
    Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(phys), defs.join(QStringLiteral(", "))));

    AddObject(owner, name, QStringLiteral("TABLE"), QStringLiteral("VALID"), temporary);
    int id = 1;
    for (const auto& col : columns) {
        const TDictType d = DictType(col.TypeText, col.Type);
        ExecP(QStringLiteral("INSERT INTO \"KS$COLUMNS\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
              {owner, name, col.Name, id++, d.DataType, d.Length, d.Precision, d.Scale, col.NotNull ? QStringLiteral("N") : QStringLiteral("Y"),
               col.DefaultText.isEmpty() ? QVariant() : QVariant(col.DefaultText), d.CharLength, d.CharUsed});
    }
    for (const auto& def : constraints) {
        QString rName;
        if (def.Type == QLatin1String("R")) rName = ConstraintName(def.RefOwner, def.RefTable, def.RefColumns, QStringLiteral("PU"));
        if (def.Type == QLatin1String("R") && rName.isEmpty() && !(def.RefOwner == owner && def.RefTable == name))
            Ora(QStringLiteral("ORA-02270: no matching unique or primary key for this column-list"));
        if (def.Type == QLatin1String("R") && rName.isEmpty()) {
            QStringList want = def.RefColumns;
            want.sort();
            for (const auto& k2 : constraints) {
                QStringList have = k2.Columns;
                have.sort();
                if ((k2.Type == QLatin1String("P") || k2.Type == QLatin1String("U")) && have == want) rName = k2.Name;
            }
        }
        ExecP(QStringLiteral("INSERT INTO \"KS$CONSTRAINTS\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'ENABLED', ?9)"),
              {owner, def.Name, def.Type, name, def.Condition.isEmpty() ? QVariant() : QVariant(def.Condition),
               def.Type == QLatin1String("R") ? QVariant(def.RefOwner) : QVariant(), rName.isEmpty() ? QVariant() : QVariant(rName),
               def.Type == QLatin1String("R") ? QVariant(def.DeleteRule) : QVariant(),
               def.Generated ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME")});
        int pos = 1;
        for (const QString& colName : def.Columns)
            ExecP(QStringLiteral("INSERT INTO \"KS$CONS_COLUMNS\" VALUES (?1, ?2, ?3, ?4, ?5)"),
                  {owner, def.Name, name, colName, def.Type == QLatin1String("C") ? QVariant() : QVariant(pos++)});
        if (def.Type == QLatin1String("P") || def.Type == QLatin1String("U")) {
            // Oracle makes an index of the constraint's name.
            ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$INDEXES\" VALUES (?1, ?2, ?1, ?3, 'UNIQUE')"), {owner, def.Name, name});
            int p = 1;
            for (const QString& colName : def.Columns)
                ExecP(QStringLiteral("INSERT INTO \"KS$IND_COLUMNS\" VALUES (?1, ?2, ?1, ?3, ?4, ?5, 'ASC')"), {owner, def.Name, name, colName, p++});
            AddObject(owner, def.Name, QStringLiteral("INDEX"));
        }
    }
}

// ---------------------------------------------------------------------------
// Views, indexes, sequences, synonyms, units, users

void TStandinSession::RecordViewColumns(const QString& owner, const QString& name)
{
    ExecP(QStringLiteral("DELETE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name});
    RecordColumns(owner, name, DescribeQuery(QStringLiteral("SELECT * FROM %1").arg(Quote(PhysicalName(owner, name)))));
}

// The dictionary rows of described columns (no defaults), numbered from 1.
void TStandinSession::RecordColumns(const QString& owner, const QString& name, const std::vector<TOraColumn>& cols)
{
    int id = 1;
    for (const TOraColumn& col : cols) {
        QString declared = col.TypeName;
        if (col.TypeCode == OraType::VARCHAR2 || col.TypeCode == OraType::CHAR) declared += QStringLiteral("(%1)").arg(col.Size);
        const TDictType d = DictType(declared, col);
        ExecP(QStringLiteral("INSERT INTO \"KS$COLUMNS\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL, ?10, ?11)"),
              {owner, name, col.Name, id++, d.DataType, d.Length, d.Precision, d.Scale, col.Nullable ? QStringLiteral("Y") : QStringLiteral("N"),
               d.CharLength, d.CharUsed});
    }
}

void TStandinSession::CreateView(const QString& text, const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool replace = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    while (c.Eat("FORCE") || c.Eat("NOFORCE") || c.Eat("EDITIONING") || c.Eat("EDITIONABLE") || c.Eat("NONEDITIONABLE")
           || (c.At("NO") && c.At("FORCE", 1) && (c.I += 2)))
        ;
    c.Expect("VIEW", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    QStringList aliases;
    if (c.Sym("(")) {
        const int e = c.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        for (int k = c.I + 1; k < e; ++k) if (toks[k].IsName()) aliases << Quote(toks[k].Name());
        c.I = e + 1;
    }
    c.Expect("AS", QStringLiteral("ORA-00905: missing keyword"));
    int end = static_cast<int>(toks.size());
    {
        int depth = 0;
        for (int k = c.I; k < end; ++k) {
            if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String("(")) ++depth;
            else if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(")")) --depth;
            else if (depth == 0 && toks[k].Is("WITH") && k + 1 < end && (toks[k + 1].Is("READ") || toks[k + 1].Is("CHECK"))) { end = k; break; }
        }
    }
    if (c.I >= end) Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    const QString queryText = Original(text, toks, c.I, end);
    TToks query(toks.begin() + c.I, toks.begin() + end);
    if (ClassifyStatement(query).Kind != TStmtKind::Select) Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    const TTranslated tr = TranslateDml(query, Resolver());
    if (!tr.BindNames.isEmpty()) Ora(QStringLiteral("ORA-01027: bind variables not allowed for data definition operations"));
    const QString phys = PhysicalName(owner, name);
    const QString existing = ObjectType(owner, name);
    if (!existing.isEmpty()) {
        if (existing != QLatin1String("VIEW") || !replace) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
        Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(Quote(phys)));
    }
    Exec(QStringLiteral("CREATE VIEW %1%2 AS %3").arg(Quote(phys), aliases.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(aliases.join(u',')), tr.Sql));
    AddObject(owner, name, QStringLiteral("VIEW"));
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$VIEWS\" VALUES (?1, ?2, ?3)"), {owner, name, queryText});
    RecordViewColumns(owner, name);
}

void TStandinSession::CreateIndex(const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool unique = false;
    if (c.Eat("UNIQUE")) unique = true;
    c.Eat("BITMAP");
    c.Expect("INDEX", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name, towner, table;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-00953: missing or invalid index name"));
    c.Expect("ON", QStringLiteral("ORA-00969: missing ON keyword"));
    c.Qualified(towner, table, QString());
    const QString tphys = ResolveTable(towner, table);
    if (!ObjectExists(tphys)) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
    towner = tphys.section(u'.', 0, 0);
    table = tphys.section(u'.', 1);
    if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
    const int e = c.Close();
    if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
    if (!ObjectType(owner, name).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    QStringList items, columns, descend;
    {
        int depth = 0, start = c.I + 1;
        auto addItem = [&](int a, int b) {
            if (b <= a) return;
            bool desc = false;
            if (toks[b - 1].Is("DESC")) { desc = true; --b; }
            else if (toks[b - 1].Is("ASC")) --b;
            TToks expr(toks.begin() + a, toks.begin() + b);
            items << TranslateExpression(expr, Resolver()) + (desc ? QStringLiteral(" DESC") : QString());
            columns << (b - a == 1 && toks[a].IsName() ? toks[a].Name() : JoinTokens(toks, a, b));
            descend << (desc ? QStringLiteral("DESC") : QStringLiteral("ASC"));
        };
        for (int k = c.I + 1; k < e; ++k) {
            if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String("(")) ++depth;
            else if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(")")) --depth;
            else if (depth == 0 && toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(",")) { addItem(start, k); start = k + 1; }
        }
        addItem(start, e);
    }
    Exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)").arg(unique ? QStringLiteral("UNIQUE ") : QString(), Quote(PhysicalName(owner, name)),
                                                           Quote(tphys), items.join(QStringLiteral(", "))));
    AddObject(owner, name, QStringLiteral("INDEX"));
    ExecP(QStringLiteral("INSERT INTO \"KS$INDEXES\" VALUES (?1, ?2, ?3, ?4, ?5)"),
          {owner, name, towner, table, unique ? QStringLiteral("UNIQUE") : QStringLiteral("NONUNIQUE")});
    for (int i = 0; i < columns.size(); ++i)
        ExecP(QStringLiteral("INSERT INTO \"KS$IND_COLUMNS\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"), {owner, name, towner, table, columns[i], i + 1, descend[i]});
}

void TStandinSession::CreateSequence(const TToks& toks)
{
    TCur c{toks};
    c.I = 2;
    QString owner, name;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-02277: invalid sequence name"));
    if (!ObjectType(owner, name).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    auto number = [&]() -> qint64 {
        bool neg = false;
        if (c.EatSym("-")) neg = true;
        else c.EatSym("+");
        if (c.End() || c.Cur().Kind != TTokKind::Number) Ora(QStringLiteral("ORA-01722: invalid number"));
        const double v = c.Cur().Text.toDouble();
        ++c.I;
        const double s = neg ? -v : v;
        if (s > 9.2e18) return std::numeric_limits<qint64>::max();
        if (s < -9.2e18) return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(s);
    };
    qint64 increment = 1, start = 0, minv = 0, maxv = 0, cache = 20;
    bool hasStart = false, hasMin = false, hasMax = false, cycle = false, order = false;
    while (!c.End()) {
        if (c.Eat("INCREMENT")) { c.Expect("BY", QStringLiteral("ORA-00905: missing keyword")); increment = number(); }
        else if (c.Eat("START")) { c.Expect("WITH", QStringLiteral("ORA-00905: missing keyword")); start = number(); hasStart = true; }
        else if (c.Eat("MINVALUE")) { minv = number(); hasMin = true; }
        else if (c.Eat("MAXVALUE")) { maxv = number(); hasMax = true; }
        else if (c.Eat("NOMINVALUE") || c.Eat("NOMAXVALUE") || c.Eat("NOCACHE") || c.Eat("NOORDER") || c.Eat("NOCYCLE")
                 || c.Eat("NOKEEP") || c.Eat("KEEP") || c.Eat("NOSCALE") || c.Eat("GLOBAL") || c.Eat("SESSION")) {}
        else if (c.Eat("CYCLE")) cycle = true;
        else if (c.Eat("ORDER")) order = true;
        else if (c.Eat("CACHE")) cache = number();
        else Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    }
    if (increment == 0) Ora(QStringLiteral("ORA-04002: INCREMENT must be a non-zero integer"));
    if (!hasMin) minv = increment > 0 ? 1 : std::numeric_limits<qint64>::min() + 1;
    if (!hasMax) maxv = increment > 0 ? std::numeric_limits<qint64>::max() : -1;
    if (!hasStart) start = increment > 0 ? minv : maxv;
    if (minv >= maxv) Ora(QStringLiteral("ORA-04004: MINVALUE must be less than MAXVALUE"));
    if (start < minv) Ora(QStringLiteral("ORA-04006: START WITH cannot be less than MINVALUE"));
    if (start > maxv) Ora(QStringLiteral("ORA-04008: START WITH cannot be more than MAXVALUE"));
    ExecP(QStringLiteral("INSERT INTO \"KS$SEQUENCES\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
          {owner, name, minv, maxv, increment, cycle ? QStringLiteral("Y") : QStringLiteral("N"), order ? QStringLiteral("Y") : QStringLiteral("N"),
           cache, start});
    AddObject(owner, name, QStringLiteral("SEQUENCE"));
    FServer->ForgetSequence(owner, name);
}

void TStandinSession::CreateSynonym(const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool replace = false, isPublic = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    c.Eat("EDITIONABLE");
    c.Eat("NONEDITIONABLE");
    if (c.Eat("PUBLIC")) isPublic = true;
    c.Expect("SYNONYM", QStringLiteral("ORA-00901: invalid CREATE command"));
    QString owner, name, towner, target, link;
    c.Qualified(owner, name, isPublic ? QStringLiteral("PUBLIC") : FSchema, QStringLiteral("ORA-01701: a cluster is not appropriate here"));
    c.Expect("FOR", QStringLiteral("ORA-00905: missing keyword"));
    c.Qualified(towner, target, FSchema, QStringLiteral("ORA-01702: a view is not appropriate here"));
    if (c.EatSym("@")) {
        QStringList parts;
        while (!c.End()) parts << (c.Cur().IsName() ? c.Cur().Name() : c.Cur().Text), ++c.I;
        link = parts.join(QString());
    }
    const QString existing = ObjectType(owner, name);
    if (!existing.isEmpty() && !(replace && existing == QLatin1String("SYNONYM")))
        Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$SYNONYMS\" VALUES (?1, ?2, ?3, ?4, ?5)"),
          {owner, name, towner, target, link.isEmpty() ? QVariant() : QVariant(link)});
    AddObject(owner, name, QStringLiteral("SYNONYM"));
}

void TStandinSession::CreateUnit(const QString& text, const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    bool replace = false;
    if (c.Eat("OR")) { c.Expect("REPLACE", QStringLiteral("ORA-00922: missing or invalid option")); replace = true; }
    while (c.Eat("EDITIONABLE") || c.Eat("NONEDITIONABLE") || c.Eat("EDITIONING")) {}
    const int kindAt = c.I;
    QString kind = c.Name(QStringLiteral("ORA-00901: invalid CREATE command"));
    if ((kind == QLatin1String("PACKAGE") || kind == QLatin1String("TYPE")) && c.Eat("BODY")) kind += QStringLiteral(" BODY");
    if (kind == QLatin1String("JAVA")) NotSupported(QStringLiteral("Java sources"));
    QString owner, name;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-04050: invalid or missing procedure, function, or package name"));
    const QStringList existing = ObjectType(owner, name).split(u'\n', Qt::SkipEmptyParts);
    if (existing.contains(kind) && !replace) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    for (const QString& other : existing) {
        const bool related = (kind == QLatin1String("PACKAGE BODY") && other == QLatin1String("PACKAGE"))
                             || (kind == QLatin1String("PACKAGE") && other == QLatin1String("PACKAGE BODY"))
                             || (kind == QLatin1String("TYPE BODY") && other == QLatin1String("TYPE"))
                             || (kind == QLatin1String("TYPE") && other == QLatin1String("TYPE BODY"));
        if (other != kind && !related) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    }
    // The source is kept as written, from the unit's kind word on.
    QString source = text.mid(toks[kindAt].Pos);
    while (!source.isEmpty() && source.back().isSpace()) source.chop(1);
    if (source.endsWith(u'/')) {
        const int nl = source.lastIndexOf(u'\n');
        if (nl >= 0 && source.mid(nl + 1).trimmed() == QLatin1String("/")) source = source.left(nl);
        while (!source.isEmpty() && source.back().isSpace()) source.chop(1);
    }
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = source.split(u'\n');
    ExecP(QStringLiteral("DELETE FROM \"KS$SOURCE\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3"), {owner, name, kind});
    for (int i = 0; i < lines.size(); ++i)
        ExecP(QStringLiteral("INSERT INTO \"KS$SOURCE\" VALUES (?1, ?2, ?3, ?4, ?5)"),
              {owner, name, kind, i + 1, i + 1 < lines.size() ? lines[i] + u'\n' : lines[i]});
    AddObject(owner, name, kind);
}

void TStandinSession::CreateUser(const TToks& toks)
{
    TCur c{toks};
    c.I = 2;
    const QString user = c.Name(QStringLiteral("ORA-01935: missing user or role name"));
    QString password;
    if (c.Eat("IDENTIFIED")) {
        c.Expect("BY", QStringLiteral("ORA-00924: missing BY keyword"));
        if (c.End()) Ora(QStringLiteral("ORA-00988: missing or invalid password(s)"));
        password = c.Cur().Text;
        ++c.I;
    }
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1"), {user}).isEmpty())
        Ora(QStringLiteral("ORA-01920: user name '%1' conflicts with another user or role name").arg(user));
    ExecP(QStringLiteral("INSERT INTO \"KS$USERS\"(USERNAME, CREATED, ACCOUNT_STATUS) VALUES (?1, ?2, 'OPEN')"), {user, DateText(FServer->Now())});
    if (!password.isEmpty()) FServer->AddAccount(user, password);
}

// ---------------------------------------------------------------------------
// Rebuilding a table

QStringList TStandinSession::ReferencingTables(const QString& owner, const QString& table)
{
    QStringList out;
    const auto rows = QueryP(QStringLiteral("SELECT DISTINCT K.OWNER || '.' || K.TABLE_NAME FROM \"KS$CONSTRAINTS\" K WHERE K.CONSTRAINT_TYPE = 'R'"
                                            " AND K.R_OWNER = ?1 AND NOT (K.OWNER = ?1 AND K.TABLE_NAME = ?2) AND K.R_CONSTRAINT_NAME IN"
                                            " (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2)"),
                             {owner, table});
    for (const auto& r : rows) out << r[0].toString();
    return out;
}

QString TStandinSession::CreateTableSql(const QString& owner, const QString& table, const QString& physical)
{
    const TNameResolver resolver = Resolver();
    QStringList defs;
    const auto cols = QueryP(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, NULLABLE, DATA_DEFAULT FROM \"KS$COLUMNS\""
                                            " WHERE OWNER = ?1 AND TABLE_NAME = ?2 ORDER BY COLUMN_ID"), {owner, table});
    for (const auto& c : cols) {
        QString def = Quote(c[0].toString()) + u' ' + PhysicalType(ColumnOfType(c[0].toString(), c[1].toString()));
        if (!c[3].toString().trimmed().isEmpty())
            def += QStringLiteral(" DEFAULT (%1)").arg(TranslateExpression(Tokenize(c[3].toString()), resolver));
        if (c[2].toString() == QLatin1String("N")) def += QStringLiteral(" NOT NULL");
        defs << def;
    }
    const auto cons = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE,"
                                            " GENERATED FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, table});
    auto columnsOf = [&](const QString& o, const QString& name) {
        QStringList q;
        for (const auto& r : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$CONS_COLUMNS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 ORDER BY POSITION"), {o, name}))
            q << Quote(r[0].toString());
        return q.join(u',');
    };
    for (const auto& k : cons) {
        const QString name = k[0].toString(), type = k[1].toString();
        // Unique keys added later are unique indexes, which the rebuild keeps.
        if ((type == QLatin1String("P") || type == QLatin1String("U"))
            && !QueryP(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"), {PhysicalName(owner, name)}).isEmpty())
            continue;
        if (type == QLatin1String("P")) defs << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(Quote(name), columnsOf(owner, name));
        else if (type == QLatin1String("U")) defs << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)").arg(Quote(name), columnsOf(owner, name));
        else if (type == QLatin1String("R")) {
            const QString rOwner = k[3].toString(), rName = k[4].toString();
            const auto parent = QueryP(QStringLiteral("SELECT TABLE_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {rOwner, rName});
            if (parent.isEmpty()) continue;
            QString def = QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                              .arg(Quote(name), columnsOf(owner, name), Quote(PhysicalName(rOwner, parent[0][0].toString())), columnsOf(rOwner, rName));
            if (k[5].toString() == QLatin1String("CASCADE")) def += QStringLiteral(" ON DELETE CASCADE");
            else if (k[5].toString() == QLatin1String("SET NULL")) def += QStringLiteral(" ON DELETE SET NULL");
            defs << def;
        } else if (type == QLatin1String("C")) {
            const QString cond = k[2].toString();
            if (k[6].toString() == QLatin1String("GENERATED NAME") && cond.endsWith(QLatin1String(" IS NOT NULL"))) continue;
            defs << QStringLiteral("CONSTRAINT %1 CHECK (%2)").arg(Quote(name), TranslateExpression(Tokenize(cond), resolver));
        }
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(physical), defs.join(QStringLiteral(", ")));
}

void TStandinSession::Rebuild(const QString& owner, const QString& table)
{
    const QString phys = PhysicalName(owner, table);
    const QString fresh = phys + QStringLiteral("$REBUILD");
    const auto indexes = QueryP(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL"), {phys});
    QStringList oldColumns;
    for (const auto& r : QueryP(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {phys})) oldColumns << r[0].toString();
    Exec(CreateTableSql(owner, table, fresh));
    QStringList common;
    for (const auto& r : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 ORDER BY COLUMN_ID"), {owner, table}))
        if (oldColumns.contains(r[0].toString())) common << Quote(r[0].toString());
    const QString copy = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(Quote(fresh), common.join(u','), Quote(phys));
    const QByteArray u = copy.toUtf8();
    if (sqlite3_exec(FDb, u.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(FDb));
        if (msg.startsWith(QLatin1String("NOT NULL"))) Ora(QStringLiteral("ORA-02296: cannot enable (%1.) - null values found").arg(owner));
        if (msg.startsWith(QLatin1String("CHECK"))) Ora(QStringLiteral("ORA-02293: cannot validate (%1.%2) - check constraint violated").arg(owner, msg.section(u':', 1).trimmed()));
        if (msg.startsWith(QLatin1String("UNIQUE"))) Ora(QStringLiteral("ORA-02437: cannot validate (%1.) - primary key violated").arg(owner));
        RaiseSqlite(SQLITE_ERROR, copy, TStmtKind::AlterTable);
    }
    Exec(QStringLiteral("DROP TABLE %1").arg(Quote(phys)));
    // The legacy rename leaves views and other tables' references alone: they name the table, which is back at once.
    sqlite3_exec(FDb, "PRAGMA legacy_alter_table=ON", nullptr, nullptr, nullptr);
    try {
        Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quote(fresh), Quote(phys)));
    } catch (...) {
        sqlite3_exec(FDb, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(FDb, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
    for (const auto& r : indexes) {
        const QByteArray sql = r[0].toString().toUtf8();
        if (sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            NotSupported(QStringLiteral("this change to a column an index uses"));
    }
    FCheckKeys = true;
}

// ---------------------------------------------------------------------------
// DROP

void TStandinSession::DropTableMeta(const QString& owner, const QString& name)
{
    const QVariantList p = {owner, name};
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_TYPE = 'INDEX' AND OBJECT_NAME IN"
                         " (SELECT INDEX_NAME FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2)"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$COMMENTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$VIEWS\" WHERE OWNER = ?1 AND VIEW_NAME = ?2"), p);
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE IN ('TABLE', 'VIEW')"), p);
}

void TStandinSession::DropObject(const TToks& toks)
{
    TCur c{toks};
    c.Expect("DROP", QStringLiteral("ORA-00950: invalid DROP option"));
    const bool isPublic = c.Eat("PUBLIC");
    QString kind = c.Name(QStringLiteral("ORA-00950: invalid DROP option"));
    if ((kind == QLatin1String("PACKAGE") || kind == QLatin1String("TYPE")) && c.Eat("BODY")) kind += QStringLiteral(" BODY");
    if (kind == QLatin1String("MATERIALIZED")) NotSupported(QStringLiteral("materialized views"));
    QString owner, name;
    if (kind == QLatin1String("USER")) {
        name = c.Name(QStringLiteral("ORA-01935: missing user or role name"));
        const bool cascade = c.Eat("CASCADE");
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1"), {name}).isEmpty())
            Ora(QStringLiteral("ORA-01918: user '%1' does not exist").arg(name));
        const auto objects = QueryP(QStringLiteral("SELECT OBJECT_NAME, OBJECT_TYPE FROM \"KS$OBJECTS\" WHERE OWNER = ?1"), {name});
        if (!objects.isEmpty() && !cascade) Ora(QStringLiteral("ORA-01922: CASCADE must be specified to drop '%1'").arg(name));
        for (const auto& o : objects) {
            const QString type = o[1].toString();
            const QString phys = Quote(PhysicalName(name, o[0].toString()));
            if (type == QLatin1String("VIEW")) Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(phys));
        }
        for (const auto& o : objects)
            if (o[1].toString() == QLatin1String("TABLE")) Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Quote(PhysicalName(name, o[0].toString()))));
        for (const char* table : {"KS$OBJECTS", "KS$COLUMNS", "KS$SOURCE", "KS$COMMENTS", "KS$SYNONYMS", "KS$VIEWS", "KS$CONSTRAINTS",
                                  "KS$CONS_COLUMNS", "KS$INDEXES", "KS$ERRORS"})
            ExecP(QStringLiteral("DELETE FROM \"%1\" WHERE OWNER = ?1").arg(QString::fromLatin1(table)), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1"), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$SEQUENCES\" WHERE SEQUENCE_OWNER = ?1"), {name});
        ExecP(QStringLiteral("DELETE FROM \"KS$USERS\" WHERE USERNAME = ?1"), {name});
        FServer->RemoveAccount(name);
        return;
    }
    c.Qualified(owner, name, isPublic ? QStringLiteral("PUBLIC") : FSchema, QStringLiteral("ORA-00903: invalid table name"));
    const QStringList types = ObjectType(owner, name).split(u'\n', Qt::SkipEmptyParts);
    if (kind == QLatin1String("TABLE")) {
        if (!types.contains(QStringLiteral("TABLE"))) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
        const bool cascade = c.Eat("CASCADE");
        const QStringList children = ReferencingTables(owner, name);
        if (!children.isEmpty() && !cascade) Ora(QStringLiteral("ORA-02449: unique/primary keys in table referenced by foreign keys"));
        Exec(QStringLiteral("DROP TABLE %1").arg(Quote(PhysicalName(owner, name))));
        // CASCADE CONSTRAINTS: the other tables lose their foreign keys to it.
        ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE (OWNER, CONSTRAINT_NAME) IN (SELECT OWNER, CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\""
                             " WHERE CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1 AND R_CONSTRAINT_NAME IN"
                             " (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2))"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1 AND R_CONSTRAINT_NAME IN"
                             " (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2)"), {owner, name});
        DropTableMeta(owner, name);
        for (const QString& child : children) Rebuild(child.section(u'.', 0, 0), child.section(u'.', 1));
        return;
    }
    if (kind == QLatin1String("VIEW")) {        DropTableMeta(owner, name);
        return;
    }
    if (kind == QLatin1String("VIEW")) {
        if (!types.contains(QStringLiteral("VIEW"))) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
        Exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(Quote(PhysicalName(owner, name))));
        DropTableMeta(owner, name);
        return;
    }
    if (kind == QLatin1String("INDEX")) {
        if (!types.contains(QStringLiteral("INDEX"))) Ora(QStringLiteral("ORA-01418: specified index does not exist"));
        if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 AND CONSTRAINT_TYPE IN ('P','U')"),
                    {owner, name}).isEmpty())
            Ora(QStringLiteral("ORA-02429: cannot drop index used for enforcement of unique/primary key"));
        Exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Quote(PhysicalName(owner, name))));
        ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$INDEXES\" WHERE OWNER = ?1 AND INDEX_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'INDEX'"), {owner, name});
        return;
    }
    if (kind == QLatin1String("SEQUENCE")) {
        if (!types.contains(QStringLiteral("SEQUENCE"))) Ora(QStringLiteral("ORA-02289: sequence does not exist"));
        ExecP(QStringLiteral("DELETE FROM \"KS$SEQUENCES\" WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'SEQUENCE'"), {owner, name});
        FServer->ForgetSequence(owner, name);
        return;
    }
    if (kind == QLatin1String("SYNONYM")) {
        if (!types.contains(QStringLiteral("SYNONYM")))
            Ora(isPublic ? QStringLiteral("ORA-01432: public synonym to be dropped does not exist")
                         : QStringLiteral("ORA-01434: private synonym to be dropped does not exist"));
        ExecP(QStringLiteral("DELETE FROM \"KS$SYNONYMS\" WHERE OWNER = ?1 AND SYNONYM_NAME = ?2"), {owner, name});
        ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'SYNONYM'"), {owner, name});
        return;
    }
    static const QStringList units = {QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"), QStringLiteral("PACKAGE"),
                                      QStringLiteral("PACKAGE BODY"), QStringLiteral("TRIGGER"), QStringLiteral("TYPE"),
                                      QStringLiteral("TYPE BODY"), QStringLiteral("LIBRARY")};
    if (units.contains(kind)) {
        if (!types.contains(kind)) {
            if (kind == QLatin1String("TRIGGER")) Ora(QStringLiteral("ORA-04080: trigger '%1' does not exist").arg(name));
            Ora(QStringLiteral("ORA-04043: object %1 does not exist").arg(name));
        }
        QStringList gone = {kind};
        if (kind == QLatin1String("PACKAGE")) gone << QStringLiteral("PACKAGE BODY");
        if (kind == QLatin1String("TYPE")) gone << QStringLiteral("TYPE BODY");
        for (const QString& k : gone) {
            ExecP(QStringLiteral("DELETE FROM \"KS$SOURCE\" WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3"), {owner, name, k});
            ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"), {owner, name, k});
        }
        return;
    }
    NotSupported(QStringLiteral("DROP %1").arg(kind));
}

// ---------------------------------------------------------------------------
// ALTER, RENAME, TRUNCATE, COMMENT

void TStandinSession::AlterTable(const TToks& toks)
{
    TCur c{toks};
    c.I = 2;
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    if (!ObjectType(owner, name).split(u'\n').contains(QStringLiteral("TABLE"))) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
    const QString phys = Quote(PhysicalName(owner, name));
    const QVariantList key = {owner, name};
    auto columnExists = [&](const QString& col) {
        return !QueryP(QStringLiteral("SELECT 1 FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, col}).isEmpty();
    };
    auto nameList = [&](TCur& k) {
        QStringList cols;
        if (!k.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = k.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        k.NamesUpTo(e, cols);
        return cols;
    };
    auto newConstraintName = [&](QString& cname) {
        bool generated = false;
        if (cname.isEmpty()) { cname = QStringLiteral("SYS_C%1").arg(FServer->NextGeneratedNumber(), 7, 10, QLatin1Char('0')); generated = true; }
        if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, cname}).isEmpty())
            Ora(QStringLiteral("ORA-02264: name already used by an existing constraint"));
        return generated ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME");
    };
    auto addConsColumns = [&](const QString& cname, const QStringList& cols, bool positions) {
        for (int i = 0; i < cols.size(); ++i)
            ExecP(QStringLiteral("INSERT INTO \"KS$CONS_COLUMNS\" VALUES (?1, ?2, ?3, ?4, ?5)"),
                  {owner, cname, name, cols[i], positions ? QVariant(i + 1) : QVariant()});
    };

    if (c.Eat("ADD")) {
        const bool paren = c.Sym("(");
        if (c.At("CONSTRAINT") || c.At("PRIMARY") || c.At("UNIQUE") || c.At("FOREIGN") || c.At("CHECK")
            || (paren && (c.At("CONSTRAINT", 1) || c.At("PRIMARY", 1) || c.At("UNIQUE", 1) || c.At("FOREIGN", 1) || c.At("CHECK", 1)))) {
            if (paren) ++c.I;
            QString cname;
            if (c.Eat("CONSTRAINT")) cname = c.Name();
            if (c.At("PRIMARY") || c.At("UNIQUE")) {
                // A unique index enforces it at once, without rebuilding the table.
                const bool primary = c.At("PRIMARY");
                c.I += primary ? 2 : 1;
                const QStringList cols = nameList(c);
                for (const QString& col : cols) if (!columnExists(col)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
                const QString gen = newConstraintName(cname);
                if (!ObjectType(owner, cname).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
                QStringList quoted;
                for (const QString& col : cols) quoted << Quote(col);
                const QString sql = QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(Quote(PhysicalName(owner, cname)), phys, quoted.join(u','));
                const QByteArray u = sql.toUtf8();
                if (sqlite3_exec(FDb, u.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    Ora(QStringLiteral("ORA-02437: cannot validate (%1.%2) - primary key violated").arg(owner, cname));
                ExecP(QStringLiteral("INSERT INTO \"KS$CONSTRAINTS\" VALUES (?1, ?2, ?3, ?4, NULL, NULL, NULL, NULL, 'ENABLED', ?5)"),
                      {owner, cname, primary ? QStringLiteral("P") : QStringLiteral("U"), name, gen});
                ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$INDEXES\" VALUES (?1, ?2, ?1, ?3, 'UNIQUE')"), {owner, cname, name});
                addConsColumns(cname, cols, true);
                for (int i = 0; i < cols.size(); ++i) {
                    ExecP(QStringLiteral("INSERT INTO \"KS$IND_COLUMNS\" VALUES (?1, ?2, ?1, ?3, ?4, ?5, 'ASC')"), {owner, cname, name, cols[i], i + 1});
                    if (primary) ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET NULLABLE = 'N' WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, cols[i]});
                }
                AddObject(owner, cname, QStringLiteral("INDEX"));
                if (primary) Rebuild(owner, name);
                return;
            }
            if (c.Eat("CHECK")) {
                if (!c.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
                const int e = c.Close();
                if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                const QString cond = JoinTokens(toks, c.I + 1, e);
                const QString gen = newConstraintName(cname);
                ExecP(QStringLiteral("INSERT INTO \"KS$CONSTRAINTS\" VALUES (?1, ?2, 'C', ?3, ?4, NULL, NULL, NULL, 'ENABLED', ?5)"), {owner, cname, name, cond, gen});
                Rebuild(owner, name);
                return;
            }
            c.Expect("FOREIGN", QStringLiteral("ORA-00902: invalid datatype"));
            c.Expect("KEY", QStringLiteral("ORA-00905: missing keyword"));
            const QStringList cols = nameList(c);
            for (const QString& col : cols) if (!columnExists(col)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
            c.Expect("REFERENCES", QStringLiteral("ORA-00905: missing keyword"));
            QString rOwner, rTable;
            c.Qualified(rOwner, rTable, QString());
            const QString rPhys = ResolveTable(rOwner, rTable);
            if (!ObjectExists(rPhys)) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
            rOwner = rPhys.section(u'.', 0, 0);
            rTable = rPhys.section(u'.', 1);
            QStringList rCols;
            if (c.Sym("(")) rCols = nameList(c);
            QString rule = QStringLiteral("NO ACTION");
            if (c.At("ON") && c.At("DELETE", 1)) {
                c.I += 2;
                if (c.Eat("CASCADE")) rule = QStringLiteral("CASCADE");
                else if (c.Eat("SET")) { c.Eat("NULL"); rule = QStringLiteral("SET NULL"); }
            }
            const QString rName = ConstraintName(rOwner, rTable, rCols, rCols.isEmpty() ? QStringLiteral("P") : QStringLiteral("PU"));
            QString found = rName;
            if (rCols.isEmpty()) {
                const auto pk = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"),
                                       {rOwner, rTable});
                if (pk.isEmpty()) Ora(QStringLiteral("ORA-02268: referenced table does not have a primary key"));
                found = pk[0][0].toString();
            }
            if (found.isEmpty()) Ora(QStringLiteral("ORA-02270: no matching unique or primary key for this column-list"));
            const QString gen = newConstraintName(cname);
            ExecP(QStringLiteral("INSERT INTO \"KS$CONSTRAINTS\" VALUES (?1, ?2, 'R', ?3, NULL, ?4, ?5, ?6, 'ENABLED', ?7)"),
                  {owner, cname, name, rOwner, found, rule, gen});
            addConsColumns(cname, cols, true);
            Rebuild(owner, name);
            return;
        }
        // ADD col type ... | ADD (col type ..., col type ...)
        int from = c.I, to = static_cast<int>(toks.size());
        if (paren) {
            const int e = c.Close();
            if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            from = c.I + 1;
            to = e;
        }
        std::vector<std::pair<int, int>> parts;
        int depth = 0, start = from;
        for (int k = from; k < to; ++k) {
            if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String("(")) ++depth;
            else if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(")")) --depth;
            else if (depth == 0 && toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(",")) { parts.push_back({start, k}); start = k + 1; }
        }
        parts.push_back({start, to});
        int nextId = 1;
        const auto maxId = QueryP(QStringLiteral("SELECT MAX(COLUMN_ID) FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key);
        if (!maxId.isEmpty()) nextId = maxId[0][0].toInt() + 1;
        const bool empty = QueryP(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(phys)).isEmpty();
        bool rebuild = false;
        for (const auto& [a, b] : parts) {
            TToks part(toks.begin(), toks.begin() + b);
            TCur k{part, a};
            const QString col = k.Name(QStringLiteral("ORA-00904: invalid identifier"));
            const QString typeText = ReadType(k);
            const TOraColumn type = ColumnOfType(col, typeText);
            QString sql = Quote(col) + u' ' + PhysicalType(type);
            QString defText;
            bool notNull = false;
            while (!k.End()) {
                if (k.Eat("DEFAULT")) {
                    const int s0 = k.I;
                    while (!k.End() && !(k.Cur().IsWord() && k.I > s0 && ConstraintStarts().contains(k.Cur().Upper))) ++k.I;
                    defText = JoinTokens(part, s0, k.I);
                    TToks expr(part.begin() + s0, part.begin() + k.I);
                    sql += QStringLiteral(" DEFAULT (%1)").arg(TranslateExpression(expr, Resolver()));
                } else if (k.At("NOT") && k.At("NULL", 1)) {
                    k.I += 2;
                    notNull = true;
                    sql += QStringLiteral(" NOT NULL");
                } else if (k.Eat("NULL")) {
                } else {
                    NotSupported(QStringLiteral("constraints on a column added to an existing table"));
                }
            }
            if (columnExists(col)) Ora(QStringLiteral("ORA-01430: column being added already exists in table"));
            if (notNull && defText.isEmpty() && !empty) Ora(QStringLiteral("ORA-01758: table must be empty to add mandatory (NOT NULL) column"));
            const TDictType d = DictType(typeText, type);
            ExecP(QStringLiteral("INSERT INTO \"KS$COLUMNS\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
                  {owner, name, col, nextId++, d.DataType, d.Length, d.Precision, d.Scale, notNull ? QStringLiteral("N") : QStringLiteral("Y"),
                   defText.isEmpty() ? QVariant() : QVariant(defText), d.CharLength, d.CharUsed});
            if (rebuild) continue;
            // SQLite adds a column in place only with a constant default.
            const QByteArray u = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(phys, sql).toUtf8();
            if (sqlite3_exec(FDb, u.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) rebuild = true;
        }
        if (rebuild) Rebuild(owner, name);
        TouchObject(owner, name, QStringLiteral("TABLE"));
        return;
    }
    if (c.Eat("RENAME")) {
        if (c.Eat("COLUMN")) {
            const QString from = c.Name(QStringLiteral("ORA-00904: invalid identifier"));
            c.Expect("TO", QStringLiteral("ORA-00946: missing TO keyword"));
            const QString to = c.Name(QStringLiteral("ORA-00904: invalid identifier"));
            if (!columnExists(from)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(from));
            if (columnExists(to)) Ora(QStringLiteral("ORA-00957: duplicate column name"));
            Exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(phys, Quote(from), Quote(to)));
            for (const char* t : {"KS$COLUMNS", "KS$COMMENTS", "KS$CONS_COLUMNS"})
                ExecP(QStringLiteral("UPDATE \"%1\" SET COLUMN_NAME = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3").arg(QString::fromLatin1(t)),
                      {owner, name, from, to});
            ExecP(QStringLiteral("UPDATE \"KS$IND_COLUMNS\" SET COLUMN_NAME = ?4 WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, from, to});
            TouchObject(owner, name, QStringLiteral("TABLE"));
            return;
        }
        c.Expect("TO", QStringLiteral("ORA-00946: missing TO keyword"));
        const QString to = c.Name();
        if (!ObjectType(owner, to).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
        Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(phys, Quote(PhysicalName(owner, to))));
        for (const char* t : {"KS$COLUMNS", "KS$COMMENTS", "KS$CONS_COLUMNS", "KS$CONSTRAINTS"})
            ExecP(QStringLiteral("UPDATE \"%1\" SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2").arg(QString::fromLatin1(t)), {owner, name, to});
        ExecP(QStringLiteral("UPDATE \"KS$INDEXES\" SET TABLE_NAME = ?3 WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name, to});
        ExecP(QStringLiteral("UPDATE \"KS$IND_COLUMNS\" SET TABLE_NAME = ?3 WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name, to});
        ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET OBJECT_NAME = ?3, LAST_DDL_TIME = ?4 WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TABLE'"),
              {owner, name, to, DateText(FServer->Now())});
        return;
    }
    if (c.Eat("DROP")) {
        auto dropConstraint = [&](const QString& cname, bool cascade) {
            const auto k = QueryP(QStringLiteral("SELECT CONSTRAINT_TYPE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 AND TABLE_NAME = ?3"),
                                  {owner, cname, name});
            if (k.isEmpty()) Ora(QStringLiteral("ORA-02443: Cannot drop constraint  - nonexistent constraint"));
            const QString type = k[0][0].toString();
            QStringList children;
            if (type == QLatin1String("P") || type == QLatin1String("U")) {
                for (const auto& r : QueryP(QStringLiteral("SELECT OWNER, TABLE_NAME, CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE CONSTRAINT_TYPE = 'R'"
                                                           " AND R_OWNER = ?1 AND R_CONSTRAINT_NAME = ?2"), {owner, cname})) {
                    if (!cascade) Ora(QStringLiteral("ORA-02273: this unique/primary key is referenced by some foreign keys"));
                    ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {r[0], r[2]});
                    ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {r[0], r[2]});
                    if (!(r[0].toString() == owner && r[1].toString() == name)) children << r[0].toString() + u'.' + r[1].toString();
                }
            }
            ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, cname});
            ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, cname});
            if (type == QLatin1String("P") || type == QLatin1String("U")) {
                Exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Quote(PhysicalName(owner, cname))));
                ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {owner, cname});
                ExecP(QStringLiteral("DELETE FROM \"KS$INDEXES\" WHERE OWNER = ?1 AND INDEX_NAME = ?2"), {owner, cname});
                ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'INDEX'"), {owner, cname});
            }
            Rebuild(owner, name);
            for (const QString& child : children) Rebuild(child.section(u'.', 0, 0), child.section(u'.', 1));
        };
        if (c.Eat("CONSTRAINT")) {
            const QString cname = c.Name();
            dropConstraint(cname, c.Eat("CASCADE"));
            TouchObject(owner, name, QStringLiteral("TABLE"));
            return;
        }
        if (c.At("PRIMARY") && c.At("KEY", 1)) {
            c.I += 2;
            const auto pk = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"), key);
            if (pk.isEmpty()) Ora(QStringLiteral("ORA-02441: Cannot drop nonexistent primary key"));
            dropConstraint(pk[0][0].toString(), c.Eat("CASCADE"));
            TouchObject(owner, name, QStringLiteral("TABLE"));
            return;
        }
        QStringList cols;
        if (c.Eat("COLUMN")) cols << c.Name(QStringLiteral("ORA-00904: invalid identifier"));
        else if (c.Sym("(")) cols = nameList(c);
        else NotSupported(QStringLiteral("this ALTER TABLE ... DROP"));
        for (const QString& col : cols) {
            if (!columnExists(col)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
            // Constraints on the column alone go with it; a key over several columns keeps it.
            for (const auto& k : QueryP(QStringLiteral("SELECT K.CONSTRAINT_NAME, (SELECT COUNT(*) FROM \"KS$CONS_COLUMNS\" X WHERE X.OWNER = K.OWNER"
                                                       " AND X.CONSTRAINT_NAME = K.CONSTRAINT_NAME) FROM \"KS$CONS_COLUMNS\" K WHERE K.OWNER = ?1"
                                                       " AND K.TABLE_NAME = ?2 AND K.COLUMN_NAME = ?3"), {owner, name, col})) {
                if (k[1].toInt() > 1) Ora(QStringLiteral("ORA-12991: column is referenced in a multi-column constraint"));
                if (!ReferencingTables(owner, name).isEmpty()
                    && !QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE R_OWNER = ?1 AND R_CONSTRAINT_NAME = ?2"), {owner, k[0]}).isEmpty())
                    Ora(QStringLiteral("ORA-12992: cannot drop parent key column"));
                ExecP(QStringLiteral("DELETE FROM \"KS$CONS_COLUMNS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, k[0]});
                ExecP(QStringLiteral("DELETE FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, k[0]});
                Exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Quote(PhysicalName(owner, k[0].toString()))));
            }
            for (const auto& ix : QueryP(QStringLiteral("SELECT INDEX_OWNER, INDEX_NAME FROM \"KS$IND_COLUMNS\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"
                                                        " AND COLUMN_NAME = ?3"), {owner, name, col})) {
                Exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Quote(PhysicalName(ix[0].toString(), ix[1].toString()))));
                ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {ix[0], ix[1]});
                ExecP(QStringLiteral("DELETE FROM \"KS$INDEXES\" WHERE OWNER = ?1 AND INDEX_NAME = ?2"), {ix[0], ix[1]});
                ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'INDEX'"), {ix[0], ix[1]});
            }
            const auto id = QueryP(QStringLiteral("SELECT COLUMN_ID FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, col});
            ExecP(QStringLiteral("DELETE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, col});
            ExecP(QStringLiteral("DELETE FROM \"KS$COMMENTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, col});
            ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET COLUMN_ID = COLUMN_ID - 1 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_ID > ?3"),
                  {owner, name, id[0][0]});
        }
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key).isEmpty())
            Ora(QStringLiteral("ORA-12983: cannot drop all columns in a table"));
        Rebuild(owner, name);
        TouchObject(owner, name, QStringLiteral("TABLE"));
        return;
    }
    if (c.Eat("MODIFY")) {
        const bool paren = c.EatSym("(");
        bool rebuild = false;
        while (!c.End() && !c.Sym(")")) {
            const QString col = c.Name(QStringLiteral("ORA-00904: invalid identifier"));
            const auto old = QueryP(QStringLiteral("SELECT DATA_TYPE, NULLABLE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                                    {owner, name, col});
            if (old.isEmpty()) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
            if (!c.End() && c.Cur().IsWord() && !c.At("NOT") && !c.At("NULL") && !c.At("DEFAULT") && !c.At("CONSTRAINT")) {
                const QString typeText = ReadType(c);
                const TOraColumn type = ColumnOfType(col, typeText);
                if (PhysicalType(type) != PhysicalType(ColumnOfType(col, old[0][0].toString()))) {
                    // Oracle changes the kind of a column only while it holds no values.
                    if (!QueryP(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL LIMIT 1").arg(phys, Quote(col))).isEmpty())
                        Ora(QStringLiteral("ORA-01439: column to be modified must be empty to change datatype"));
                    rebuild = true;
                }
                const TDictType d = DictType(typeText, type);
                ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET DATA_TYPE = ?4, DATA_LENGTH = ?5, DATA_PRECISION = ?6, DATA_SCALE = ?7,"
                                     " CHAR_LENGTH = ?8, CHAR_USED = ?9 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                      {owner, name, col, d.DataType, d.Length, d.Precision, d.Scale, d.CharLength, d.CharUsed});
            }
            if (c.Eat("DEFAULT")) {
                const int s0 = c.I;
                int depth = 0;
                while (!c.End() && !(depth == 0 && (c.Sym(",") || c.Sym(")") || (c.I > s0 && (c.At("NOT") || c.At("NULL") || c.At("CONSTRAINT")))))) {
                    if (c.Sym("(")) ++depth;
                    else if (c.Sym(")")) --depth;
                    ++c.I;
                }
                ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET DATA_DEFAULT = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                      {owner, name, col, JoinTokens(toks, s0, c.I)});
                rebuild = true;
            }
            if (c.Eat("CONSTRAINT")) c.Name();
            if (c.At("NOT") && c.At("NULL", 1)) {
                c.I += 2;
                if (old[0][1].toString() == QLatin1String("N")) Ora(QStringLiteral("ORA-01442: column to be modified to NOT NULL is already NOT NULL"));
                ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET NULLABLE = 'N' WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, col});
                rebuild = true;
            } else if (c.Eat("NULL")) {
                if (old[0][1].toString() == QLatin1String("Y")) Ora(QStringLiteral("ORA-01451: column to be modified to NULL cannot be modified to NULL"));
                ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET NULLABLE = 'Y' WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, col});
                rebuild = true;
            }
            if (!c.EatSym(",")) break;
        }
        if (paren) c.EatSym(")");
        if (rebuild) Rebuild(owner, name);
        TouchObject(owner, name, QStringLiteral("TABLE"));
        return;
    }
    NotSupported(QStringLiteral("this ALTER TABLE"));
}

void TStandinSession::AlterOther(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    QString kind = c.Name(QStringLiteral("ORA-00940: invalid ALTER command"));
    if (kind == QLatin1String("USER")) {
        const QString user = c.Name(QStringLiteral("ORA-01935: missing user or role name"));
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1"), {user}).isEmpty())
            Ora(QStringLiteral("ORA-01918: user '%1' does not exist").arg(user));
        if (c.Eat("IDENTIFIED")) {
            c.Expect("BY", QStringLiteral("ORA-00924: missing BY keyword"));
            if (c.End()) Ora(QStringLiteral("ORA-00988: missing or invalid password(s)"));
            const QString password = c.Cur().Text;
            ++c.I;
            QString old = FServer->Password(user);
            if (c.Eat("REPLACE")) {
                const QString given = c.End() ? QString() : c.Cur().Text;
                if (!old.isEmpty() && given != old) Ora(QStringLiteral("ORA-28008: invalid old password"));
                old = given;
            }
            FServer->ChangePassword(user, old, password);
        }
        return;
    }
    const QStringList units = {QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"), QStringLiteral("PACKAGE"), QStringLiteral("TRIGGER"),
                               QStringLiteral("TYPE"), QStringLiteral("VIEW"), QStringLiteral("INDEX"), QStringLiteral("LIBRARY")};
    if (!units.contains(kind)) NotSupported(QStringLiteral("ALTER %1").arg(kind));
    QString owner, name;
    c.Qualified(owner, name, FSchema, QStringLiteral("ORA-04043: object does not exist"));
    const QStringList types = ObjectType(owner, name).split(u'\n', Qt::SkipEmptyParts);
    if (!types.contains(kind)) {
        if (kind == QLatin1String("INDEX")) Ora(QStringLiteral("ORA-01418: specified index does not exist"));
        Ora(QStringLiteral("ORA-04043: object %1 does not exist").arg(name));
    }
    // COMPILE, ENABLE, DISABLE, REBUILD ...: everything here is valid already.
    QString what = kind;
    if (c.Eat("COMPILE") && c.Eat("BODY")) what += QStringLiteral(" BODY");
    if (types.contains(what)) TouchObject(owner, name, what);
}

void TStandinSession::RenameObject(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    const QString from = c.Name();
    c.Expect("TO", QStringLiteral("ORA-00946: missing TO keyword"));
    const QString to = c.Name();
    const QString type = ObjectType(FSchema, from);
    if (type.isEmpty()) Ora(QStringLiteral("ORA-04043: object %1 does not exist").arg(from));
    if (!ObjectType(FSchema, to).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    if (type == QLatin1String("TABLE")) {
        TToks alter = Tokenize(QStringLiteral("alter table %1 rename to %2").arg(Quote(from), Quote(to)));
        AlterTable(alter);
        return;
    }
    if (type == QLatin1String("VIEW")) {
        const auto text = QueryP(QStringLiteral("SELECT TEXT FROM \"KS$VIEWS\" WHERE OWNER = ?1 AND VIEW_NAME = ?2"), {FSchema, from});
        const auto sql = QueryP(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?1"), {PhysicalName(FSchema, from)});
        if (sql.isEmpty()) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
        QString def = sql[0][0].toString();
        const int as = def.indexOf(QLatin1String(" AS "), 0, Qt::CaseInsensitive);
        Exec(QStringLiteral("DROP VIEW %1").arg(Quote(PhysicalName(FSchema, from))));
        Exec(QStringLiteral("CREATE VIEW %1%2").arg(Quote(PhysicalName(FSchema, to)), def.mid(as)));
        for (const char* t : {"KS$COLUMNS", "KS$COMMENTS"})
            ExecP(QStringLiteral("UPDATE \"%1\" SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2").arg(QString::fromLatin1(t)), {FSchema, from, to});
        ExecP(QStringLiteral("UPDATE \"KS$VIEWS\" SET VIEW_NAME = ?3 WHERE OWNER = ?1 AND VIEW_NAME = ?2"), {FSchema, from, to});
    } else if (type == QLatin1String("SEQUENCE")) {
        ExecP(QStringLiteral("UPDATE \"KS$SEQUENCES\" SET SEQUENCE_NAME = ?3 WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"), {FSchema, from, to});
        FServer->ForgetSequence(FSchema, from);
    } else if (type == QLatin1String("SYNONYM")) {
        ExecP(QStringLiteral("UPDATE \"KS$SYNONYMS\" SET SYNONYM_NAME = ?3 WHERE OWNER = ?1 AND SYNONYM_NAME = ?2"), {FSchema, from, to});
    } else {
        NotSupported(QStringLiteral("RENAME of a %1").arg(type.toLower()));
    }
    ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET OBJECT_NAME = ?3, LAST_DDL_TIME = ?4 WHERE OWNER = ?1 AND OBJECT_NAME = ?2"),
          {FSchema, from, to, DateText(FServer->Now())});
}

void TStandinSession::TruncateTable(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    c.Expect("TABLE", QStringLiteral("ORA-03290: Invalid truncate command - missing CLUSTER or TABLE keyword"));
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    if (!ObjectType(owner, name).split(u'\n').contains(QStringLiteral("TABLE"))) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
    if (!ReferencingTables(owner, name).isEmpty()) Ora(QStringLiteral("ORA-02266: unique/primary keys in table referenced by enabled foreign keys"));
    Exec(QStringLiteral("DELETE FROM %1").arg(Quote(PhysicalName(owner, name))));
}

void TStandinSession::CommentOn(const TToks& toks)
{
    TCur c{toks};
    c.I = 1;
    c.Expect("ON", QStringLiteral("ORA-00905: missing keyword"));
    QString owner, table, column;
    if (c.Eat("COLUMN")) {
        // [owner.]table.column
        QStringList parts;
        parts << c.Name(QStringLiteral("ORA-00904: invalid identifier"));
        while (c.EatSym(".")) parts << c.Name(QStringLiteral("ORA-00904: invalid identifier"));
        if (parts.size() < 2 || parts.size() > 3) Ora(QStringLiteral("ORA-01748: only simple column names allowed here"));
        column = parts.takeLast();
        table = parts.takeLast();
        owner = parts.isEmpty() ? QString() : parts.first();
    } else {
        if (c.Eat("MATERIALIZED")) c.Expect("VIEW", QStringLiteral("ORA-00905: missing keyword"));
        else if (!c.Eat("TABLE")) NotSupported(QStringLiteral("this COMMENT"));
        c.Qualified(owner, table, QString());
    }
    const QString phys = ResolveTable(owner, table);
    if (!ObjectExists(phys)) Ora(QStringLiteral("ORA-00942: table or view does not exist"));
    owner = phys.section(u'.', 0, 0);
    table = phys.section(u'.', 1);
    if (!column.isEmpty()
        && QueryP(QStringLiteral("SELECT 1 FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, table, column}).isEmpty())
        Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(column));
    c.Expect("IS", QStringLiteral("ORA-00905: missing keyword"));
    if (c.End() || c.Cur().Kind != TTokKind::String) Ora(QStringLiteral("ORA-01780: string literal required"));
    const QString comment = c.Cur().Text;
    ExecP(QStringLiteral("DELETE FROM \"KS$COMMENTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, table, column});
    if (!comment.isEmpty())
        ExecP(QStringLiteral("INSERT INTO \"KS$COMMENTS\" VALUES (?1, ?2, ?3, ?4)"), {owner, table, column, comment});
}

} // namespace dac::standin
