// Tables of the stand-in session: CREATE TABLE and ALTER TABLE, and the
// rebuilding of a SQLite table from the dictionary (SQLite alters little in
// place), with the triggers that give identity and DEFAULT ON NULL columns
// their Oracle behaviour.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"

#include <algorithm>

namespace dac::standin {

using namespace ddl;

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

    // A temporary table's ON COMMIT comes before AS. Its rows would be the creating session's; with
    // ON COMMIT DELETE ROWS the DDL's commit ends them at once, so none are copied.
    if (temporary && c.At("ON") && c.At("COMMIT", 1) && (c.At("DELETE", 2) || c.At("PRESERVE", 2)) && c.At("ROWS", 3) && c.At("AS", 4)) {
        if (c.At("PRESERVE", 2)) NotSupported(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ... ON COMMIT PRESERVE ROWS AS query"));
        c.I += 4;
    }
    if (c.At("AS")) {
        // CREATE TABLE ... AS SELECT: SQLite copies the rows; the types come from the query.
        ++c.I;
        TToks query(toks.begin() + c.I, toks.end());
        const TTranslated tr = TranslateDml(query, Resolver());
        if (!tr.BindNames.isEmpty()) Ora(QStringLiteral("ORA-01027: bind variables not allowed for data definition operations"));
        const std::vector<TOraColumn> cols = DescribeQuery(tr);
        QStringList defs;
        for (const TOraColumn& col : cols) defs << Quote(col.Name) + u' ' + PhysicalType(col);
        Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(phys), defs.join(QStringLiteral(", "))));
        if (!temporary) Exec(QStringLiteral("INSERT INTO %1 %2").arg(Quote(phys), tr.Sql));
        AddObject(owner, name, QStringLiteral("TABLE"), QStringLiteral("VALID"), temporary);
        RecordColumns(owner, name, cols);
        return;
    }

    c.ExpectSym("(", QStringLiteral("ORA-00906: missing left parenthesis"));
    const int close = MatchParen(toks, c.I - 1);
    if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));

    std::vector<TColumnDef> columns;
    std::vector<TConstraintDef> constraints;
    ReadColumnsAndConstraints(toks, c.I, close, text, columns, constraints);
    for (size_t i = 0; i < columns.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (columns[i].Name == columns[j].Name) Ora(QStringLiteral("ORA-00957: duplicate column name"));
    if (columns.empty()) Ora(QStringLiteral("ORA-00904: invalid identifier"));
    // ORGANIZATION EXTERNAL (...) [REJECT LIMIT n] comes first, and is kept once the table is made.
    int physicalFrom = close + 1;
    const bool external = c.At("ORGANIZATION", close + 1 - c.I) && c.At("EXTERNAL", close + 2 - c.I);
    if (external) {
        if (temporary) Ora(QStringLiteral("ORA-14451: unsupported feature with temporary table"));
        physicalFrom = close + 3 < int(toks.size()) ? MatchParen(toks, close + 3) + 1 : int(toks.size());
        if (physicalFrom <= 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        if (physicalFrom + 2 < int(toks.size()) && toks[physicalFrom].Is("REJECT") && toks[physicalFrom + 1].Is("LIMIT")) physicalFrom += 3;
    }
    TPartitioning partitioning;
    partitioning.Text = text;
    const QVariantMap physical = ReadPhysical(toks, physicalFrom, QStringLiteral("TABLE"), temporary, &partitioning);
    // An external table has no segment: Oracle takes no segment attributes after its clause.
    if (external)
        for (auto i = physical.constBegin(); i != physical.constEnd(); ++i)
            if (i.key() != QLatin1String("DEGREE") && i.key() != QLatin1String("INSTANCES")) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
    if (external && !partitioning.Type.isEmpty()) NotSupported(QStringLiteral("ORGANIZATION EXTERNAL ... PARTITION BY"));
    if (!partitioning.Type.isEmpty() && physical.contains(QStringLiteral("IOT_TYPE")))
        NotSupported(QStringLiteral("ORGANIZATION INDEX ... PARTITION BY"));

    // The dictionary first; the SQLite table is made from it, as a rebuild makes it.
    AddObject(owner, name, QStringLiteral("TABLE"), QStringLiteral("VALID"), temporary);
    int id = 1;
    for (auto& col : columns) {
        for (const auto& k : constraints)
            if (k.Type == QLatin1String("P") && k.Enabled && k.Columns.contains(col.Name)) col.NotNull = true;
        RecordColumn(owner, name, col, id++);
    }
    // Keys first, so that a foreign key of the table to itself finds its key whatever the order written.
    std::stable_partition(constraints.begin(), constraints.end(), [](const TConstraintDef& d) { return d.Type != QLatin1String("R"); });
    for (auto& def : constraints) RecordConstraint(owner, name, def, true);
    RecordPhysical(owner, name, QStringLiteral("TABLE"), physical);
    if (!partitioning.Type.isEmpty()) RecordPartitioning(owner, name, partitioning);
    if (physical.contains(QStringLiteral("IOT_TYPE"))) {
        // An index-organised table lives in its primary key's index, which holds its storage.
        const auto key = QueryP(QStringLiteral("SELECT COALESCE(INDEX_NAME, CONSTRAINT_NAME) FROM \"KS$CONSTRAINTS\""
                                               " WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"), {owner, name});
        if (key.isEmpty()) Ora(QStringLiteral("ORA-25175: no PRIMARY KEY constraint found"));
        const QString index = key[0][0].toString();
        ExecP(QStringLiteral("UPDATE \"KS$INDEXES\" SET INDEX_TYPE = 'IOT - TOP' WHERE OWNER = ?1 AND INDEX_NAME = ?2"), {owner, index});
        QVariantMap indexAttributes;
        for (const char* f : {"TABLESPACE_NAME", "PCT_FREE", "INI_TRANS", "MAX_TRANS", "INITIAL_EXTENT", "NEXT_EXTENT", "MIN_EXTENTS",
                              "MAX_EXTENTS", "PCT_INCREASE", "BUFFER_POOL", "FLASH_CACHE", "CELL_FLASH_CACHE", "LOGGING"})
            if (physical.contains(QLatin1String(f))) indexAttributes[QLatin1String(f)] = physical.value(QLatin1String(f));
        RecordPhysical(owner, index, QStringLiteral("INDEX"), indexAttributes);
    }
    // Everything read from the dictionary before SQLite's schema changes (see TableTriggerSql).
    const QString definition = CreateTableSql(owner, name, phys);
    // A plain table whose keys a script adds next: SQLite's table is made once they settle. What
    // SQLite refuses as it reads the definition (names that differ only in case, say) is made
    // now, and refused.
    const bool keyed = std::any_of(constraints.begin(), constraints.end(), [](const TConstraintDef& d) { return d.Type != QLatin1String("C"); });
    // Objects made over an earlier table of the name (an invalid view) are compiled again over
    // SQLite's table as the statement ends. The text is the dependents' lookup's own (StandinDdl).
    if (!temporary && !external && !keyed && partitioning.Type.isEmpty() && !physical.contains(QStringLiteral("IOT_TYPE"))
        && QueryP(QStringLiteral("SELECT DISTINCT REFERENCED_OWNER, OWNER, NAME, TYPE FROM \"KS$DEPENDENCIES\" WHERE REFERENCED_NAME = ?1"), {name}).isEmpty()) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = definition.toUtf8();
        const bool accepted = sqlite3_prepare_v2(FDb, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        if (accepted && MakeTableLater(owner, name)) return;
    }
    const QStringList triggers = TableTriggerSql(owner, name);
    Exec(definition);
    for (const QString& sql : triggers) Exec(sql);
    if (external) RecordExternal(owner, name, text, toks, close + 1);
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

QString TStandinSession::CreateTableSql(const QString& owner, const QString& table, const QString& physical, bool keysApart)
{
    const TNameResolver resolver = DefinitionResolver();
    QStringList defs;
    const auto cols = QueryP(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, NULLABLE, DATA_DEFAULT, DEFAULT_ON_NULL, DATA_PRECISION, DATA_SCALE,"
                                            " DATA_LENGTH, CHAR_LENGTH, CHAR_USED"
                                            " FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 ORDER BY COLUMN_ID"), {owner, table});
    auto literal = [](const QString& s) { return QLatin1Char('\'') + QString(s).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\''); };
    for (const auto& c : cols) {
        const TOraColumn column = ColumnOfType(c[0].toString(), c[1].toString());
        QString def = Quote(c[0].toString()) + u' ' + PhysicalType(column);
        // A NUMBER's default converts as an assigned value does: a text keeps every digit.
        if (!c[3].toString().trimmed().isEmpty())
            def += QString::fromLatin1(column.TypeCode == OraType::NUMBER ? " DEFAULT (KS_NUMBER(%1))" : " DEFAULT (%1)")
                       .arg(TranslateExpression(Tokenize(c[3].toString()), resolver));
        // A DEFAULT ON NULL column is filled by a trigger after the insert, so SQLite must let the NULL in first.
        if (c[2].toString() == QLatin1String("N") && c[4].toString() != QLatin1String("YES")) def += QStringLiteral(" NOT NULL");
        // NUMBER(p, s) refuses values with more integer digits than it holds (ORA-01438).
        if (c[1].toString() == QLatin1String("NUMBER") && c[5].isValid() && !c[5].isNull())
            def += QStringLiteral(" CHECK (KS_FITS(%1, %2, %3))").arg(Quote(c[0].toString())).arg(c[5].toInt()).arg(c[6].toInt());
        // A text or RAW longer than the column is ORA-12899 naming the column (a rename rebuilds the table).
        const QString type = c[1].toString();
        const bool chars = c[9].toString() == QLatin1String("C");
        const bool raw = type == QLatin1String("RAW");
        if (raw || type == QLatin1String("VARCHAR2") || type == QLatin1String("CHAR") || type == QLatin1String("NVARCHAR2") || type == QLatin1String("NCHAR")) {
            const qint64 maximum = chars ? c[8].toLongLong() : c[7].toLongLong();
            if (maximum > 0)
                def += QStringLiteral(" CHECK (KS_FITS_LENGTH(%1, %2, '%3', %4, %5, %6))")
                           .arg(Quote(c[0].toString())).arg(maximum).arg(QLatin1Char(raw ? 'R' : chars ? 'C' : 'B'))
                           .arg(literal(owner), literal(table), literal(c[0].toString()));
        }
        defs << def;
    }
    const auto cons = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE,"
                                            " COALESCE(INDEX_NAME, CONSTRAINT_NAME) FROM \"KS$CONSTRAINTS\""
                                            " WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COALESCE(STATUS, 'ENABLED') = 'ENABLED'"), {owner, table});
    for (const auto& k : cons) {
        const QString name = k[0].toString(), type = k[1].toString();
        const QStringList columns = ConstraintColumns(owner, name);
        QStringList quoted;
        for (const QString& col : columns) quoted << Quote(col);
        if (type == QLatin1String("P") || type == QLatin1String("U")) {
            // A key whose index exists in SQLite (added later, or an index of its own) is enforced by it; the rebuild keeps it.
            if (keysApart
                || !QueryP(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 ORDER BY rowid DESC LIMIT 1"), {PhysicalName(owner, k[6].toString())}).isEmpty())
                continue;
            defs << QStringLiteral("CONSTRAINT %1 %2 (%3)").arg(Quote(name), type == QLatin1String("P") ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE"),
                                                              quoted.join(u','));
        } else if (type == QLatin1String("R")) {
            const QString rOwner = k[3].toString(), rName = k[4].toString();
            const auto parent = QueryP(QStringLiteral("SELECT TABLE_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {rOwner, rName});
            // A foreign key is never dropped without a word.
            if (parent.isEmpty())
                Ora(QStringLiteral("ORA-02270: no matching unique or primary key for this column-list (%1.%2)").arg(owner, name));
            QStringList rq;
            for (const QString& col : ConstraintColumns(rOwner, rName)) rq << Quote(col);
            QString def = QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                              .arg(Quote(name), quoted.join(u','), Quote(PhysicalName(rOwner, parent[0][0].toString())), rq.join(u','));
            if (k[5].toString() == QLatin1String("CASCADE")) def += QStringLiteral(" ON DELETE CASCADE");
            else if (k[5].toString() == QLatin1String("SET NULL")) def += QStringLiteral(" ON DELETE SET NULL");
            defs << def;
        } else if (type == QLatin1String("C")) {
            const QString cond = k[2].toString();
            // NOT NULL is the column's own (ORA-01400), not a check.
            if (columns.size() == 1 && cond == QStringLiteral("\"%1\" IS NOT NULL").arg(columns[0])) continue;
            defs << QStringLiteral("CONSTRAINT %1 CHECK (%2)").arg(Quote(name), TranslateExpression(Tokenize(cond), resolver));
        }
    }
    // A partitioned table's rows map to its partitions.
    if (const QString partitions = PartitionCheck(owner, table); !partitions.isEmpty()) defs << partitions;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(physical), defs.join(QStringLiteral(", ")));
}

QStringList TStandinSession::ConstraintColumns(const QString& owner, const QString& name)
{
    QStringList out;
    for (const auto& r : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$CONS_COLUMNS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 ORDER BY POSITION"), {owner, name}))
        out << r[0].toString();
    return out;
}

void TStandinSession::RecordColumn(const QString& owner, const QString& table, TColumnDef& col, int id)
{
    // A column of a type made by CREATE TYPE would hold values SQL here cannot make or read.
    {
        const QStringList name = col.TypeText.trimmed().toUpper().split(u'.');
        if (name.size() <= 2 && !name.last().contains(u'(') && MetaExists(name.size() == 2 ? name[0] : owner, name.last(), QStringLiteral("TYPE")))
            NotSupported(QStringLiteral("columns of object or collection types (%1 %2)").arg(col.Name, col.TypeText.trimmed().toUpper()));
        if (name.size() == 2) Ora(QStringLiteral("ORA-00902: invalid datatype"));
    }
    QString sequence;
    if (!col.Identity.isEmpty()) {
        // An identity column draws from a sequence of its own, as Oracle's ISEQ$$ ones.
        sequence = QStringLiteral("ISEQ$$_%1").arg(FServer->NextGeneratedNumber());
        CreateSequence(Tokenize(QStringLiteral("create sequence %1.%2 %3").arg(Quote(owner), Quote(sequence), col.IdentityOptions)));
        col.DefaultText = QStringLiteral("\"%1\".\"%2\".nextval").arg(owner, sequence);
    }
    if (!col.DefaultText.isEmpty()) TranslateExpression(Tokenize(col.DefaultText), DefinitionResolver());   // fails now, not at the first insert
    const TDictType d = DictType(col.TypeText, col.Type);
    ExecP(QStringLiteral("INSERT INTO \"KS$COLUMNS\"(OWNER, TABLE_NAME, COLUMN_NAME, COLUMN_ID, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE,"
                         " NULLABLE, DATA_DEFAULT, CHAR_LENGTH, CHAR_USED, DEFAULT_ON_NULL, IDENTITY_GENERATION, IDENTITY_SEQUENCE)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)"),
          {owner, table, col.Name, id, d.DataType, d.Length, d.Precision, d.Scale, col.NotNull ? QStringLiteral("N") : QStringLiteral("Y"),
           col.DefaultText.isEmpty() ? QVariant() : QVariant(col.DefaultText), d.CharLength, d.CharUsed,
           col.DefaultOnNull ? QStringLiteral("YES") : QStringLiteral("NO"), col.Identity.isEmpty() ? QVariant() : QVariant(col.Identity),
           sequence.isEmpty() ? QVariant() : QVariant(sequence)});
}

int TStandinSession::TableTriggerRank(const QString& suffix)
{
    // TableTriggerSql's order: the update fits, the read-only and row-movement refusals, each
    // column's identity and NOT NULL refusals, the insert's work.
    static const char* const kinds[] = {"$NFITU$", "$FITU$", "$READONLY$", "$ROWMOVEMENT", "$ALWAYS$", "$NOTNULL$", "$INSERTED$"};
    static const int ranks[] = {0, 1, 2, 3, 4, 4, 5};
    for (int i = 0; i < 7; ++i)
        if (suffix.startsWith(QLatin1String(kinds[i]))) return ranks[i];
    return 6;
}

namespace {

// The fields of TableTriggerSql's one reading of a table's columns, in the order of their names.
enum TTriggerColumn { tcName, tcType, tcScale, tcDefault, tcDefaultOnNull, tcIdentity };

} // namespace

QStringList TStandinSession::TableTriggerSql(const QString& owner, const QString& table)
{
    // The table's columns read once for every kind of trigger (one dictionary text for SQLite
    // to prepare again after a schema change, not one a kind).
    const auto columns = QueryP(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, DATA_SCALE, DATA_DEFAULT, DEFAULT_ON_NULL, IDENTITY_GENERATION"
                                               " FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 ORDER BY COLUMN_NAME"),
                                {owner, table});
    // What a new row may need after its insert, as (condition on NEW, statement on the stored row
    // ?1), in the order it is done.
    QList<QPair<QString, QString>> inserted;
    QStringList out = RoundingTriggerSql(owner, table, columns, inserted);
    const QString phys = PhysicalName(owner, table);
    // A read-only table refuses every change of its rows. The table is new (made, or made again
    // after its drop took its triggers), so no trigger of its is there to drop first.
    out << ReadOnlyTriggerSql(owner, table, true) << RowMovementTriggerSql(owner, table, true);
    for (const auto& c : columns) {
        const bool always = c[tcIdentity].toString() == QLatin1String("ALWAYS"), onNull = c[tcDefaultOnNull].toString() == QLatin1String("YES");
        if (!always && !onNull) continue;
        const QString col = c[tcName].toString();
        if (always)
            out << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR EACH ROW WHEN NEW.%2 IS NOT OLD.%2 BEGIN"
                                  " SELECT RAISE(ABORT, 'ORA-32796: cannot update a generated always identity column'); END")
                       .arg(Quote(phys + QStringLiteral("$ALWAYS$") + col), Quote(col), Quote(phys));
        if (onNull) {
            const QString value = TranslateExpression(Tokenize(c[tcDefault].toString()), DefinitionResolver());
            // Each column's default before the fits, the last column's first.
            inserted.prepend({QStringLiteral("NEW.%1 IS NULL").arg(Quote(col)),
                              QStringLiteral("UPDATE %1 SET %2 = (%3) WHERE rowid = ?1 AND %2 IS NULL").arg(Quote(phys), Quote(col), value)});
            const QString message = QStringLiteral("ORA-01407: cannot update (\"%1\".\"%2\".\"%3\") to NULL").arg(owner, table, col).replace(u'\'', QStringLiteral("''"));
            out << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR EACH ROW WHEN NEW.%2 IS NULL BEGIN SELECT RAISE(ABORT, '%4'); END")
                       .arg(Quote(phys + QStringLiteral("$NOTNULL$") + col), Quote(col), Quote(phys), message);
        }
    }
    // One trigger for all of it: SQLite runs a trigger's program (a frame allocated and cleared)
    // for every row, whatever its condition then says, so a row costs one program rather than one
    // for each column default and fit. Its statements each keep their own condition and run in
    // the order separate triggers would fire (SQLite fires the one made last first). They are
    // KS_INSERTED's, not the body's: a body holding them made that frame several times larger.
    // Each reads the stored row, which differs from NEW only in a column an earlier one filled
    // (an identity, whose number fits as NULL did).
    if (!inserted.isEmpty()) {
        QStringList when, work;
        for (const auto& step : std::as_const(inserted)) {
            when << QLatin1Char('(') + step.first + QLatin1Char(')');
            work << QLatin1Char('\'') + QString(step.second).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
        }
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 FOR EACH ROW WHEN %3 BEGIN SELECT KS_INSERTED(NEW.rowid, %4); END")
                   .arg(Quote(phys + QStringLiteral("$INSERTED$")), Quote(phys), when.join(QStringLiteral(" OR ")), work.join(QStringLiteral(", ")));
    }
    return out;
}

// A TIMESTAMP column keeps a value at its fractional precision, rounded, and a DATE as a
// timestamp; a NUMBER column of a scale keeps it rounded to that scale: SQLite keeps what it is
// given, so triggers store it again as the column would. What an insert needs is added to
// `inserted` (the table's one AFTER INSERT trigger, see TableTriggerSql), the latest made first.
QStringList TStandinSession::RoundingTriggerSql(const QString& owner, const QString& table, const QList<QVariantList>& columns,
                                                QList<QPair<QString, QString>>& inserted)
{
    QStringList out;
    const QString phys = PhysicalName(owner, table);
    // A NUMBER(p, s) column keeps a value rounded to s places; NUMBER(p) and INTEGER to whole ones.
    // One statement for each kind of change of the table's rows, whatever their number of columns.
    QStringList changed, newValues, stored, sets, numbers;
    for (const auto& c : columns) {
        const QVariant& scale = c[tcScale];
        if (c[tcType].toString() != QLatin1String("NUMBER") || !scale.isValid() || scale.isNull() || scale.toDouble() < 0) continue;
        const QString col = Quote(c[tcName].toString());
        changed << QStringLiteral("KS_NUMBER_FIT(NEW.%1, %2, 1)").arg(col).arg(scale.toInt());
        newValues << QStringLiteral("NEW.%1, %2").arg(col).arg(scale.toInt());
        stored << QStringLiteral("%1, %2").arg(col).arg(scale.toInt());
        sets << QStringLiteral("%1 = KS_NUMBER_FIT(%1, %2, 0)").arg(col).arg(scale.toInt());
        numbers << col;
    }
    if (!numbers.isEmpty()) {
        const QString when = changed.join(QStringLiteral(" OR ")), set = sets.join(QStringLiteral(", "));
        // Every inserted row is asked: one call for all its columns.
        inserted.prepend({QStringLiteral("KS_NUMBERS_UNFIT(%1)").arg(newValues.join(QStringLiteral(", "))),
                          QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?1 AND KS_NUMBERS_UNFIT(%3)").arg(Quote(phys), set, stored.join(QStringLiteral(", ")))});
        out << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %5 ON %2 FOR EACH ROW WHEN %3 BEGIN UPDATE %2 SET %4 WHERE rowid = NEW.rowid; END")
                   .arg(Quote(phys + QStringLiteral("$NFITU$")), Quote(phys), when, set, numbers.join(QStringLiteral(", ")));
    }
    for (const auto& c : columns) {
        const QString type = c[tcType].toString();
        if (!type.startsWith(QLatin1String("TIMESTAMP("), Qt::CaseInsensitive)) continue;
        const QString col = Quote(c[tcName].toString());
        const int zoned = type.endsWith(QLatin1String("WITH TIME ZONE"), Qt::CaseInsensitive) ? 1 : 0;
        auto fit = [&](const QString& value, int check) {
            return QStringLiteral("KS_TS_FIT(%1, %2, %3, %4)").arg(value).arg(c[tcScale].toInt()).arg(zoned).arg(check);
        };
        const QString when = fit(QStringLiteral("NEW.") + col, 1), set = fit(col, 0);
        inserted.prepend({when, QStringLiteral("UPDATE %1 SET %2 = %3 WHERE rowid = ?1 AND %4").arg(Quote(phys), col, set, fit(col, 1))});
        out << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %4 ON %2 FOR EACH ROW WHEN %3 BEGIN UPDATE %2 SET %4 = %5 WHERE rowid = NEW.rowid; END")
                   .arg(Quote(phys + QStringLiteral("$FITU$") + c[0].toString()), Quote(phys), when, col, set);
    }
    return out;
}

void TStandinSession::CheckIdentityInsert(const TToks& toks)
{
    // INSERT INTO [owner.]table [alias] [(columns)] ...: a value for a GENERATED ALWAYS column is refused.
    TCur c{toks};
    if (!c.Eat("INSERT") || !c.Eat("INTO")) return;
    QString owner, name;
    c.Qualified(owner, name, QString());
    const QString phys = ResolveTable(owner, name);
    if (FIdentityGeneration != FServer->SchemaGeneration() || FTrackOff) {
        FIdentityGeneration = FServer->SchemaGeneration();
        FIdentityAlways.clear();
    }
    auto it = FIdentityAlways.constFind(phys);
    if (it == FIdentityAlways.constEnd()) {
        QStringList columns;
        for (const auto& r : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"
                                                   " AND IDENTITY_GENERATION = 'ALWAYS'"),
                                    {phys.section(u'.', 0, 0), phys.section(u'.', 1)}))
            columns << r[0].toString();
        it = FIdentityAlways.insert(phys, columns);
    }
    const QStringList always = *it;
    if (always.isEmpty()) return;
    if (!c.End() && c.Cur().IsName() && !c.At("VALUES") && !c.At("SELECT") && !c.At("WITH")) ++c.I;   // alias
    if (!c.Sym("(")) Ora(QStringLiteral("ORA-32795: cannot insert into a generated always identity column"));
    QStringList listed;
    const int e = c.Close();
    if (e < 0) return;
    c.NamesUpTo(e, listed);
    for (const QString& column : always)
        if (listed.contains(column)) Ora(QStringLiteral("ORA-32795: cannot insert into a generated always identity column"));
}

bool TStandinSession::ModifyIdentity(const QString& owner, const QString& table, const QString& column, TCur& c)
{
    c.Expect("GENERATED", QStringLiteral("ORA-00905: missing keyword"));
    QString generation = QStringLiteral("ALWAYS");
    bool onNull = false;
    if (c.Eat("BY")) {
        c.Expect("DEFAULT", QStringLiteral("ORA-00905: missing keyword"));
        generation = QStringLiteral("BY DEFAULT");
        if (c.At("ON") && c.At("NULL", 1)) { c.I += 2; onNull = true; }
    } else {
        c.Eat("ALWAYS");
    }
    if (c.At("AS") && c.Sym("(", 1)) NotSupported(QStringLiteral("virtual columns (GENERATED ALWAYS AS (expression))"));
    c.Expect("AS", QStringLiteral("ORA-00905: missing keyword"));
    c.Expect("IDENTITY", QStringLiteral("ORA-00905: missing keyword"));
    const auto current = QueryP(QStringLiteral("SELECT IDENTITY_SEQUENCE, IDENTITY_GENERATION, DEFAULT_ON_NULL FROM \"KS$COLUMNS\""
                                               " WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, table, column});
    if (current.isEmpty() || current[0][0].toString().isEmpty()) Ora(QStringLiteral("ORA-30673: column to be modified is not an identity column"));
    const QString sequence = current[0][0].toString();
    const auto seq = QueryP(QStringLiteral("SELECT INCREMENT_BY, MIN_VALUE, MAX_VALUE FROM \"KS$SEQUENCES\" WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"),
                            {owner, sequence});
    if (seq.isEmpty()) Ora(QStringLiteral("ORA-02289: sequence does not exist"));
    // A bound past 64 bits (NOMAXVALUE is 28 nines, kept as its digits) is clamped: no 64-bit start passes it.
    const auto bound = [](const QVariant& v) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (ok) return n;
        return v.toString().startsWith(u'-') ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    };
    const qint64 increment = seq[0][0].toLongLong(), minValue = bound(seq[0][1]), maxValue = bound(seq[0][2]);

    // Options: START WITH n and START WITH LIMIT VALUE set the next value; the others are not run here.
    bool limitValue = false, hasStart = false;
    qint64 start = 0;
    if (c.EatSym("(")) {
        while (!c.End() && !c.Sym(")")) {
            if (c.At("START") && c.At("WITH", 1)) {
                c.I += 2;
                if (c.At("LIMIT") && c.At("VALUE", 1)) { c.I += 2; limitValue = true; hasStart = false; continue; }
                const bool negative = c.EatSym("-");
                if (c.End() || c.Cur().Kind != TTokKind::Number) Ora(QStringLiteral("ORA-01722: invalid number"));
                bool ok = false;
                start = c.Cur().Text.toLongLong(&ok);
                if (!ok) NotSupported(QStringLiteral("START WITH %1 for an identity column").arg(c.Cur().Text));
                if (negative) start = -start;
                ++c.I;
                hasStart = true;
                limitValue = false;
                continue;
            }
            NotSupported(QStringLiteral("ALTER TABLE ... MODIFY ... AS IDENTITY with %1").arg(c.Cur().IsWord() ? c.Cur().Upper : c.Cur().Text));
        }
        c.ExpectSym(")", QStringLiteral("ORA-00907: missing right parenthesis"));
    }
    if (limitValue) {
        // The highest value the column holds (the lowest for a descending sequence) is the high-water mark;
        // the next value is one step past it.
        const auto limit = QueryP(QStringLiteral("SELECT %1(%2) FROM %3").arg(increment > 0 ? QStringLiteral("MAX") : QStringLiteral("MIN"),
                                                                             Quote(column), Quote(PhysicalName(owner, table))));
        const QVariant mark = limit.isEmpty() ? QVariant() : limit[0][0];
        if (!mark.isValid() || mark.isNull()) NotSupported(QStringLiteral("START WITH LIMIT VALUE on a column without values"));
        if (mark.typeId() != QMetaType::LongLong && mark.typeId() != QMetaType::Int)
            NotSupported(QStringLiteral("START WITH LIMIT VALUE on a column holding a value other than a 64-bit integer"));
        if (__builtin_add_overflow(mark.toLongLong(), increment, &start))
            Ora(increment > 0 ? QStringLiteral("ORA-04008: START WITH cannot be more than MAXVALUE")
                              : QStringLiteral("ORA-04006: START WITH cannot be less than MINVALUE"));
        hasStart = true;
    }
    if (hasStart) {
        if (start < minValue) Ora(QStringLiteral("ORA-04006: START WITH cannot be less than MINVALUE"));
        if (start > maxValue) Ora(QStringLiteral("ORA-04008: START WITH cannot be more than MAXVALUE"));
        ExecP(QStringLiteral("UPDATE \"KS$SEQUENCES\" SET LAST_NUMBER = ?3 WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = ?2"), {owner, sequence, start});
        OnDdlCommit([server = FServer, owner, name = sequence] { server->ForgetSequence(owner, name); });
    }
    const bool changed = current[0][1].toString() != generation || (current[0][2].toString() == QLatin1String("YES")) != onNull;
    if (changed)
        ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET IDENTITY_GENERATION = ?4, DEFAULT_ON_NULL = ?5 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
              {owner, table, column, generation, onNull ? QStringLiteral("YES") : QStringLiteral("NO")});
    return changed;
}

void TStandinSession::Rebuild(const QString& owner, const QString& table, bool constraintsOnly)
{
    const QString phys = PhysicalName(owner, table);
    const QString fresh = phys + QStringLiteral("$REBUILD");
    // The table, its indexes and its triggers as SQLite holds them, in one reading of its schema
    // (which has no index on names): none when SQLite's schema, which this DDL's transaction has
    // read, holds no table of the name in any case, as for a table made later.
    const bool held = sqlite3_table_column_metadata(FDb, "main", phys.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
    const auto stored = held ? QueryP(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL ORDER BY rowid"), {phys})
                             : QList<QVariantList>();
    if (std::none_of(stored.begin(), stored.end(), [&](const QVariantList& r) { return r[0].toString() == QLatin1String("table") && r[1].toString() == phys; })) {
        // A table made in the dictionary only (MakeTableLater): made now with the constraints
        // added since, each key's index beside it as ALTER TABLE makes it on a table SQLite
        // holds, in the order they were made. Everything is read before SQLite's schema changes.
        const QString definition = CreateTableSql(owner, table, phys, true);
        QStringList indexes;
        for (const auto& i : QueryP(QStringLiteral("SELECT INDEX_NAME FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2 AND OWNER = ?1"
                                                   " ORDER BY rowid"), {owner, table})) {
            QStringList columns;
            for (const auto& c : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"
                                                       " ORDER BY COLUMN_POSITION"), {owner, i[0]}))
                columns << c[0].toString();
            indexes << KeyIndexSql(owner, i[0].toString(), table, columns);
        }
        const QStringList triggers = TableTriggerSql(owner, table);
        Exec(definition);
        for (const QString& sql : std::as_const(indexes)) Exec(sql);
        for (const QString& sql : triggers) Exec(sql);
        return;
    }
    // The definition as the dictionary now gives it, while the table's indexes are there: a key
    // whose index exists is left to it, whether the table is copied or made again empty.
    const QString definition = CreateTableSql(owner, table, phys);
    // SQLite's table as it was: its rows and keys, and so the rows that reference it, unchanged.
    if (constraintsOnly)
        for (const auto& r : stored)
            if (r[0].toString() == QLatin1String("table") && r[1].toString() == phys && r[2].toString() == definition) return;
    // The table's indexes; its triggers too when only constraints changed: what they are made of
    // (columns, identities, defaults, read-only, partitions) is as it was, and making them again
    // from the dictionary is most of a rebuild's own queries.
    QStringList indexes, triggers;
    for (const auto& r : stored)
        if (r[0].toString() == QLatin1String("index")) indexes << r[2].toString();
    if (constraintsOnly) {
        // In the order TableTriggerSql makes them (SQLite fires the one made last first), a kind's
        // own in the order they were made.
        std::vector<std::pair<int, QString>> kept;
        for (const auto& r : stored)
            if (r[0].toString() == QLatin1String("trigger")) kept.emplace_back(TableTriggerRank(r[1].toString().mid(phys.size())), r[2].toString());
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& t : kept) triggers << t.second;
    } else {
        // The triggers' statements are made before SQLite's schema changes: the dictionary's
        // queries then run as prepared, not prepared again after each change.
        triggers = TableTriggerSql(owner, table);
    }
    const bool empty = QueryP(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(Quote(phys))).isEmpty();
    // The table's indexes and triggers come back on the new table, whichever way it was made.
    const auto finish = [&] {
        for (const QString& index : std::as_const(indexes)) {
            const QByteArray sql = index.toUtf8();
            if (sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                NotSupported(QStringLiteral("this change to a column an index uses"));
        }
        for (const QString& sql : triggers) Exec(sql);
        // An empty table has no row to break a key, and no row can reference it.
        if (!empty && !FCheckKeys.contains(std::pair(owner, table))) FCheckKeys.append({owner, table});
    };
    // An empty table (a script adding its keys before its rows) is made again in place: no
    // copy, and no rename, which has SQLite read every view of the schema again.
    if (empty) {
        Exec(QStringLiteral("DROP TABLE %1").arg(Quote(phys)));
        Exec(definition);
        finish();
        return;
    }
    QStringList oldColumns;
    for (const auto& r : QueryP(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {phys})) oldColumns << r[0].toString();
    const QString head = QStringLiteral("CREATE TABLE %1 ").arg(Quote(phys));
    Exec(QStringLiteral("CREATE TABLE %1 ").arg(Quote(fresh)) + definition.mid(head.size()));
    QStringList common;
    for (const auto& r : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 ORDER BY COLUMN_ID"), {owner, table}))
        if (oldColumns.contains(r[0].toString())) common << Quote(r[0].toString());
    // Rows keep their SQLite rowids, which their ROWIDs are made of.
    common.prepend(QStringLiteral("_ROWID_"));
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
    finish();
}

// ---------------------------------------------------------------------------


void TStandinSession::AlterTable(const QString& text, const TToks& toks)
{
    FDependentsKept = false;
    TCur c{toks};
    c.I = 2;
    QString owner, name;
    const int nameAt = c.I;
    c.Qualified(owner, name, FSchema);
    if (!ObjectType(owner, name).split(u'\n').contains(QStringLiteral("TABLE"))) NoSuchTable(toks, nameAt);
    if (AlterPartitions(owner, name, text, toks, c)) return;
    if (AlterExternal(owner, name, text, toks, c.I)) {
        TouchObject(owner, name, QStringLiteral("TABLE"));
        return;
    }
    for (const char* word : {"SPLIT", "MERGE", "EXCHANGE", "COALESCE"})
        if (c.At(word)) NotSupported(QStringLiteral("ALTER TABLE ... %1").arg(c.Cur().Upper));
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
    if (c.At("ADD")) {
        std::vector<TColumnDef> columns;
        std::vector<TConstraintDef> constraints;
        // ADD clause [ADD clause ...]; a clause in parentheses may hold several columns and constraints.
        while (c.Eat("ADD")) {
            int from = c.I, to = static_cast<int>(toks.size());
            if (c.Sym("(")) {
                const int e = c.Close();
                if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                from = c.I + 1;
                to = e;
                c.I = e + 1;
            } else {
                int depth = 0;
                for (int k = from; k < to; ++k) {
                    if (toks[k].Is("(")) ++depth;
                    else if (toks[k].Is(")")) --depth;
                    else if (depth == 0 && toks[k].Is("ADD")) { to = k; break; }
                }
                c.I = to;
            }
            ReadColumnsAndConstraints(toks, from, to, text, columns, constraints);
        }
        if (!c.End()) Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
        // Where new columns go and whether rows must get their values (constraints alone need neither).
        int nextId = 1;
        bool empty = true;
        if (!columns.empty()) {
            const auto maxId = QueryP(QStringLiteral("SELECT MAX(COLUMN_ID) FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), key);
            if (!maxId.isEmpty()) nextId = maxId[0][0].toInt() + 1;
            empty = QueryP(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(phys)).isEmpty();
        }
        for (auto& col : columns) {
            if (columnExists(col.Name)) Ora(QStringLiteral("ORA-01430: column being added already exists in table"));
            for (const auto& other : columns)
                if (&other != &col && other.Name == col.Name) Ora(QStringLiteral("ORA-00957: duplicate column name"));
            for (const auto& k : constraints)
                if (k.Type == QLatin1String("P") && k.Enabled && k.Columns.contains(col.Name)) col.NotNull = true;
            // Oracle fills existing rows with the default (or the identity's values); without one they stay NULL.
            // The sequence is not visible to the server before the statement ends, so the rows cannot be numbered yet.
            if (!col.Identity.isEmpty() && !empty) NotSupported(QStringLiteral("adding an identity column to a table that has rows"));
            if (col.NotNull && col.DefaultText.isEmpty() && !empty)
                Ora(QStringLiteral("ORA-01758: table must be empty to add mandatory (NOT NULL) column"));
            RecordColumn(owner, name, col, nextId++);
        }
        std::stable_partition(constraints.begin(), constraints.end(), [](const TConstraintDef& d) { return d.Type != QLatin1String("R"); });
        // A table made later (kept so by this statement, CatchUpBefore) is made with them; it has no
        // rows to check.
        if (columns.empty() && std::find(FKeep.begin(), FKeep.end(), std::pair(owner, name)) != FKeep.end()
            && FServer->Unmade(PhysicalName(owner, name))) {
            struct TAdding {
                QString& Phys;
                ~TAdding() { Phys.clear(); }
            } adding{FAddingToUnmade};
            FAddingToUnmade = PhysicalName(owner, name);
            for (auto& def : constraints) RecordConstraint(owner, name, def, false);
            TouchObject(owner, name, QStringLiteral("TABLE"));
            return;
        }
        // Keys SQLite holds the indexes of change nothing of the table SQLite has: it stays as it is.
        bool kept = columns.empty();
        for (auto& def : constraints) kept = RecordConstraint(owner, name, def, false) && kept;
        if (!kept && !(columns.empty() && PutOffRebuild(owner, name))) Rebuild(owner, name, columns.empty());
        CheckForeignKeys(owner, name, constraints);
        TouchObject(owner, name, QStringLiteral("TABLE"));
        return;
    }
    // ENABLE | DISABLE [VALIDATE | NOVALIDATE] CONSTRAINT c | PRIMARY KEY | UNIQUE (columns) [CASCADE] [KEEP | DROP INDEX];
    // MODIFY CONSTRAINT c | PRIMARY KEY | UNIQUE (columns) state ...
    if (((c.At("ENABLE") || c.At("DISABLE")) && !c.At("ROW", 1))
        || (c.At("MODIFY") && (c.At("CONSTRAINT", 1) || (c.At("PRIMARY", 1) && c.At("KEY", 2)) || c.At("UNIQUE", 1)))) {
        const bool modify = c.Eat("MODIFY");
        bool enable = true, validate = true, validateGiven = false;
        auto readState = [&]() {
            for (;;) {
                if (c.Eat("ENABLE")) enable = true;
                else if (c.Eat("DISABLE")) enable = false;
                else if (c.Eat("VALIDATE")) { validate = true; validateGiven = true; }
                else if (c.Eat("NOVALIDATE")) { validate = false; validateGiven = true; }
                else if (c.Eat("RELY") || c.Eat("NORELY")) {}
                else break;
            }
        };
        if (!modify) readState();
        QString cname;
        if (c.Eat("CONSTRAINT")) cname = c.Name(QStringLiteral("ORA-02250: missing or invalid constraint name"));
        else if (c.At("PRIMARY") && c.At("KEY", 1)) {
            c.I += 2;
            const auto pk = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"), key);
            if (pk.isEmpty()) Ora(QStringLiteral("ORA-02432: cannot enable primary key - primary key not defined for table"));
            cname = pk[0][0].toString();
        } else if (c.Eat("UNIQUE")) {
            cname = ConstraintName(owner, name, nameList(c), QStringLiteral("U"), false);
            if (cname.isEmpty()) Ora(QStringLiteral("ORA-02433: cannot enable unique(%1) - unique key not defined for table").arg(name));
        } else if (c.At("ALL") && c.At("TRIGGERS", 1) && c.I + 2 == static_cast<int>(toks.size())) {
            SetTableTriggersStatus(owner, name, enable);
            return;
        } else {
            Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
        }
        if (modify) readState();
        if (!validateGiven) validate = enable;
        bool cascade = false;
        for (;;) {
            if (c.Eat("CASCADE")) cascade = true;
            else if ((c.At("KEEP") || c.At("DROP")) && c.At("INDEX", 1)) NotSupported(QStringLiteral("KEEP INDEX and DROP INDEX"));
            else break;
        }
        if (!c.End()) Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
        SetConstraintState(owner, name, cname, enable, validate, cascade);
        TouchObject(owner, name, QStringLiteral("TABLE"));
        return;
    }
    if (c.At("RENAME") && c.At("CONSTRAINT", 1)) {
        c.I += 2;
        const QString from = c.Name(QStringLiteral("ORA-02250: missing or invalid constraint name"));
        c.Expect("TO", QStringLiteral("ORA-00946: missing TO keyword"));
        const QString to = c.Name(QStringLiteral("ORA-02250: missing or invalid constraint name"));
        if (!c.End()) Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
        RenameConstraint(owner, name, from, to);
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
            ExecP(QStringLiteral("UPDATE \"KS$PART_KEYS\" SET COLUMN_NAME = ?4 WHERE OWNER = ?1 AND NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, from, to});
            // An index expression names the column quoted, as Oracle keeps it.
            ExecP(QStringLiteral("UPDATE \"KS$IND_COLUMNS\" SET COLUMN_EXPRESSION = REPLACE(COLUMN_EXPRESSION, ?3, ?4)"
                                 " WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_EXPRESSION IS NOT NULL"),
                  {owner, name, QLatin1Char('"') + from + QLatin1Char('"'), QLatin1Char('"') + to + QLatin1Char('"')});
            Rebuild(owner, name);   // its checks name the column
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
        ExecP(QStringLiteral("UPDATE \"KS$PHYSICAL\" SET NAME = ?3 WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'TABLE'"), {owner, name, to});
        RenamePartitionMeta(owner, name, to);
        for (const char* t : {"KS$EXTERNAL_TABLES", "KS$EXTERNAL_LOCATIONS"})
            ExecP(QStringLiteral("UPDATE \"%1\" SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2").arg(QString::fromLatin1(t)), {owner, name, to});
        ExecP(QStringLiteral("UPDATE \"KS$IND_COLUMNS\" SET TABLE_NAME = ?3 WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name, to});
        ExecP(QStringLiteral("UPDATE \"KS$TRIGGERS\" SET TABLE_NAME = ?3 WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name, to});
        ExecP(QStringLiteral("UPDATE \"KS$OBJECTS\" SET OBJECT_NAME = ?3, LAST_DDL_TIME = ?4 WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TABLE'"),
              {owner, name, to, CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate))});
        Rebuild(owner, to);   // its checks name the table
        return;
    }
    if (c.Eat("DROP")) {
        auto dropConstraint = [&](const QString& cname, bool cascade) {
            const auto k = QueryP(QStringLiteral("SELECT CONSTRAINT_TYPE, COALESCE(INDEX_NAME, CONSTRAINT_NAME), COALESCE(OWN_INDEX, 'Y')"
                                                 " FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 AND TABLE_NAME = ?3"),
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
            // The key's index goes with it when the key made it; an index that was there before stays.
            if ((type == QLatin1String("P") || type == QLatin1String("U")) && k[0][2].toString() == QLatin1String("Y"))
                DropKeyIndex(owner, k[0][1].toString());
            Rebuild(owner, name);
            for (const QString& child : children) Rebuild(child.section(u'.', 0, 0), child.section(u'.', 1));
        };
        // KEEP INDEX, DROP INDEX, ONLINE: forms not run here.
        auto checkEnd = [&](const QString& what) {
            if (!c.End()) NotSupported(QStringLiteral("%1 with %2").arg(what, c.Cur().IsWord() ? c.Cur().Upper : c.Cur().Text));
        };
        if (c.Eat("CONSTRAINT")) {
            const QString cname = c.Name();
            const bool cascade = c.Eat("CASCADE");
            checkEnd(QStringLiteral("ALTER TABLE ... DROP CONSTRAINT"));
            dropConstraint(cname, cascade);
            TouchObject(owner, name, QStringLiteral("TABLE"));
            return;
        }
        if (c.At("PRIMARY") && c.At("KEY", 1)) {
            c.I += 2;
            const auto pk = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"), key);
            if (pk.isEmpty()) Ora(QStringLiteral("ORA-02441: Cannot drop nonexistent primary key"));
            const bool cascade = c.Eat("CASCADE");
            checkEnd(QStringLiteral("ALTER TABLE ... DROP PRIMARY KEY"));
            dropConstraint(pk[0][0].toString(), cascade);
            TouchObject(owner, name, QStringLiteral("TABLE"));
            return;
        }
        QStringList cols;
        if (c.Eat("COLUMN")) cols << c.Name(QStringLiteral("ORA-00904: invalid identifier"));
        else if (c.Sym("(")) cols = nameList(c);
        else NotSupported(QStringLiteral("this ALTER TABLE ... DROP"));
        checkEnd(QStringLiteral("ALTER TABLE ... DROP COLUMN"));
        for (const QString& col : cols) {
            if (!columnExists(col)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
            if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$PART_KEYS\" WHERE OWNER = ?1 AND NAME = ?2 AND COLUMN_NAME = ?3"), {owner, name, col}).isEmpty())
                Ora(QStringLiteral("ORA-12984: cannot drop partitioning column"));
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
                ExecP(QStringLiteral("DELETE FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'INDEX'"), {ix[0], ix[1]});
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
        bool rebuild = false, identityOnly = true;
        while (!c.End() && !c.Sym(")")) {
            const QString col = c.Name(QStringLiteral("ORA-00904: invalid identifier"));
            const auto old = QueryP(QStringLiteral("SELECT DATA_TYPE, NULLABLE, DATA_LENGTH, CHAR_LENGTH, CHAR_USED, DATA_PRECISION, DATA_SCALE"
                                                   " FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                                    {owner, name, col});
            if (old.isEmpty()) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
            if (c.At("GENERATED")) rebuild = ModifyIdentity(owner, name, col, c) || rebuild;
            else if (c.At("DROP") && c.At("IDENTITY", 1)) NotSupported(QStringLiteral("ALTER TABLE ... MODIFY ... DROP IDENTITY"));
            if (!c.End() && !c.Sym(",") && !c.Sym(")")) identityOnly = false;
            if (!c.End() && c.Cur().IsWord() && !ConstraintStarts().contains(c.Cur().Upper) && !c.At("DEFAULT")) {
                const QString typeText = ReadType(c);
                const TOraColumn type = ColumnOfType(col, typeText);
                if (PhysicalType(type) != PhysicalType(ColumnOfType(col, old[0][0].toString()))) {
                    // Oracle changes the kind of a column only while it holds no values.
                    if (!QueryP(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL LIMIT 1").arg(phys, Quote(col))).isEmpty())
                        Ora(QStringLiteral("ORA-01439: column to be modified must be empty to change datatype"));
                    rebuild = true;
                }
                const TDictType d = DictType(typeText, type);
                const QString oldType = old[0][0].toString();
                if (d.DataType == oldType) {
                    const auto number = [](const QVariant& v, qint64 none) { return v.isNull() || !v.isValid() ? none : v.toLongLong(); };
                    const bool hasValues = !QueryP(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL LIMIT 1").arg(phys, Quote(col))).isEmpty();
                    if (oldType == QLatin1String("NUMBER")) {
                        // Oracle decreases a number's precision or scale only while the column is empty.
                        const qint64 oldPrecision = number(old[0][5], 38), newPrecision = number(d.Precision, 38);
                        const qint64 oldScale = number(old[0][6], 127), newScale = number(d.Scale, 127);
                        if ((newPrecision < oldPrecision || newScale < oldScale) && hasValues)
                            Ora(QStringLiteral("ORA-01440: column to be modified must be empty to decrease precision or scale"));
                        if (newPrecision != oldPrecision || newScale != oldScale) rebuild = true;
                    } else if (QStringList{QStringLiteral("VARCHAR2"), QStringLiteral("CHAR"), QStringLiteral("NVARCHAR2"), QStringLiteral("NCHAR"),
                                           QStringLiteral("RAW")}.contains(oldType)) {
                        // A shorter text or RAW is refused while a value is longer than it.
                        const bool chars = d.CharUsed.toString() == QLatin1String("C");
                        const qint64 limit = chars ? number(d.CharLength, 0) : number(d.Length, 0);
                        const QString measure = chars ? QStringLiteral("LENGTH(%1)") : QStringLiteral("LENGTH(CAST(%1 AS BLOB))");
                        if (limit > 0 && !QueryP(QStringLiteral("SELECT 1 FROM %1 WHERE %2 > ?1 LIMIT 1").arg(phys, measure.arg(Quote(col))), {limit}).isEmpty())
                            Ora(QStringLiteral("ORA-01441: cannot decrease column length because some value is too big"));
                        if (number(old[0][2], 0) != number(d.Length, 0) || number(old[0][3], 0) != number(d.CharLength, 0)
                            || old[0][4].toString() != d.CharUsed.toString())
                            rebuild = true;   // the new length is checked from now on
                    }
                }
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
            // Anything else (a key, a check, a state) would be success with another meaning.
            if (!c.End() && !c.Sym(",") && !c.Sym(")"))
                NotSupported(QStringLiteral("ALTER TABLE ... MODIFY with %1").arg(c.Cur().IsWord() ? c.Cur().Upper : c.Cur().Text));
            if (!c.EatSym(",")) break;
        }
        if (paren) c.EatSym(")");
        if (!c.End()) Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
        if (rebuild) Rebuild(owner, name);
        FDependentsKept = identityOnly && !rebuild;
        TouchObject(owner, name, QStringLiteral("TABLE"));
        return;
    }
    // Attributes, storage and options.
    AlterPhysical(owner, name, toks, c.I);
    TouchObject(owner, name, QStringLiteral("TABLE"));
}
} // namespace dac::standin
