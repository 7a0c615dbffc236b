// Constraints of the stand-in session: recording them in the dictionary, the
// indexes that enforce keys (indexes and constraints are separate name
// spaces, and a key uses an index that is already there), enabling,
// disabling and renaming them. A constraint is never dropped without a word.

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/rtl/SysUtils.h"

#include "platform/dac/standin/StandinSqlite.h"

namespace dac::standin {

using namespace ddl;

namespace {

// Sorts its own copy, so two column lists compare without regard to order: (B, A) equals (A, B).
// Repeated names stay in the list and count in the comparison.
QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

// Primary and unique constraints are the two types that need an index. Types "R" and "C" take
// none.
bool IsKey(const QString& type) { return type == QLatin1String("P") || type == QLatin1String("U"); }

// A table's indexes (OWNER, INDEX_NAME, UNIQUENESS): one text for the unique ones a key may use
// and the others it may not, prepared again once by a statement after a schema change.
const QString& TableIndexes()
{
    static const QString sql = QStringLiteral("SELECT OWNER, INDEX_NAME, UNIQUENESS FROM \"KS$INDEXES\" WHERE TABLE_OWNER = ?1 AND TABLE_NAME = ?2");
    return sql;
}

} // namespace

// Builds the text and runs nothing; EnforceKey executes it. The columns stay in the key's declared
// order. The three-argument arg() fills all places in one pass, so a name that contains "%2" is
// not expanded again.
QString TStandinSession::KeyIndexSql(const QString& owner, const QString& index, const QString& table, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& col : columns) quoted << Quote(col);
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(Quote(PhysicalName(owner, index)), Quote(PhysicalName(owner, table)), quoted.join(u','));
}

// Returns the index's name without its owner, or an empty string when no unique index covers
// exactly these columns. Order does not count: a key on (A, B) finds an index on (B, A), while one
// on (A, B, C) does not match.
QString TStandinSession::UniqueIndexOn(const QString& owner, const QString& table, const QStringList& columns)
{
    // A table made later has the indexes of its keys made with it: the dictionary's are its own.
    const bool unmade = !FAddingToUnmade.isEmpty() && PhysicalName(owner, table) == FAddingToUnmade;
    const QStringList want = Sorted(columns);
    for (const auto& r : QueryP(TableIndexes(), {owner, table})) {
        if (r[2].toString() != QLatin1String("UNIQUE")) continue;
        QStringList have;
        for (const auto& c : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {r[0], r[1]}))
            have << c[0].toString();
        // A dictionary row alone is not enough. EnforceKey records a new table's key without
        // creating an index in SQLite, so the catalog must hold one under the physical name. The
        // column test stands first and spares that query for indexes that do not match.
        if (Sorted(have) == want
            && (unmade || !QueryP(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 ORDER BY rowid DESC LIMIT 1"), {PhysicalName(r[0].toString(), r[1].toString())}).isEmpty()))
            return r[1].toString();
    }
    return {};
}

// Takes back what EnforceKey recorded for an index the key owns. IF EXISTS is needed because such
// an index may be in the dictionary alone. The row in KS$CONSTRAINTS is left to the caller, so its
// INDEX_NAME and OWN_INDEX stay as they were.
void TStandinSession::DropKeyIndex(const QString& owner, const QString& index)
{
    Exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Quote(PhysicalName(owner, index))));
    ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {owner, index});
    ExecP(QStringLiteral("DELETE FROM \"KS$INDEXES\" WHERE OWNER = ?1 AND INDEX_NAME = ?2"), {owner, index});
    ExecP(QStringLiteral("DELETE FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'INDEX'"), {owner, index});
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'INDEX'"), {owner, index});
}

// Finds or makes the unique index behind a key and ties the constraint to it. The row in
// KS$CONSTRAINTS must exist already, since the index name goes in by an UPDATE. True means the
// table's SQLite definition can stay as it is; false means the key or a NOT NULL column must still
// get into it. SetConstraintState ignores the result because it rebuilds anyway.
bool TStandinSession::EnforceKey(const QString& owner, const QString& table, const QString& cname, const QString& type,
                                 const QStringList& columns, const QString& usingIndex, bool newTable, const QString& newIndex)
{
    // An index on the key's columns that is there already does the work, under its own name.
    QString index = UniqueIndexOn(owner, table, columns);
    // Set when this call creates the index or leaves it to be made with its table. It then answers
    // the question at the end without a look at sqlite_master.
    bool made = false;
    // An index named by the statement must belong to this table and be the one found above. For a
    // key on (A) told to use an index on (A, B), the search finds nothing, the names differ and
    // the statement is refused.
    if (!usingIndex.isEmpty()) {
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$INDEXES\" WHERE OWNER = ?1 AND INDEX_NAME = ?2 AND TABLE_OWNER = ?1 AND TABLE_NAME = ?3"),
                   {owner, usingIndex, table}).isEmpty())
            Ora(QStringLiteral("ORA-01418: specified index does not exist"));
        if (index != usingIndex) NotSupported(QStringLiteral("a key enforced by an index that is not unique on exactly its columns"));
    }
    bool own = false;
    if (index.isEmpty()) {
        // Oracle would let a key use an index that is not unique; SQLite needs a unique one.
        for (const auto& r : QueryP(TableIndexes(), {owner, table})) {
            if (r[2].toString() != QLatin1String("NONUNIQUE")) continue;
            QStringList have;
            for (const auto& c : QueryP(QStringLiteral("SELECT COLUMN_NAME FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {owner, r[1]}))
                have << c[0].toString();
            // Compared without order too: an index on (B, A) that is not unique stops a key on (A,
            // B), rather than a second index being made beside it.
            if (Sorted(have) == Sorted(columns)) NotSupported(QStringLiteral("a key enforced by an index that is not unique"));
        }
        index = newIndex.isEmpty() ? cname : newIndex;
        // The lookup asks for objects of type INDEX, so a table or a constraint of the same name
        // does not get in the way.
        if (MetaExists(owner, index, QStringLiteral("INDEX"))) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
        own = true;
        // For a new table just the dictionary rows are written, and made stays false. An existing
        // table needs the index at once, which also tests the rows it holds.
        if (!newTable) {
            made = true;
            // The message depends on the key's type. Ora throws, so a primary key does not reach
            // the second call.
            const auto refused = [&] {
                if (type == QLatin1String("P")) Ora(QStringLiteral("ORA-02437: cannot validate (%1.%2) - primary key violated").arg(owner, cname));
                Ora(QStringLiteral("ORA-02299: cannot validate (%1.%2) - duplicate keys found").arg(owner, cname));
            };
            const QString indexPhys = PhysicalName(owner, index);
            if (!FAddingToUnmade.isEmpty() && PhysicalName(owner, table) == FAddingToUnmade) {
                // Made with the table; a name SQLite holds already refuses it now as it would be then.
                if (FServer->Unmade(indexPhys) || !QueryP(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1"), {indexPhys}).isEmpty()) refused();
            } else {
                const QByteArray sql = KeyIndexSql(owner, index, table, columns).toUtf8();
                // Run directly on the connection so that SQLite's failure can be turned into
                // Oracle's error. Two rows with the same key values make CREATE UNIQUE INDEX fail
                // here, before any row for the index is written to the dictionary.
                if (sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) refused();
            }
        }
        ExecP(QStringLiteral("INSERT OR REPLACE INTO \"KS$INDEXES\"(OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, UNIQUENESS)"
                             " VALUES (?1, ?2, ?1, ?3, 'UNIQUE')"), {owner, index, table});
        // Column rows left under this index name would mix with the new ones, so they go first.
        // Positions count from 1 in declared order: (B, A) is stored as B = 1, A = 2.
        ExecP(QStringLiteral("DELETE FROM \"KS$IND_COLUMNS\" WHERE INDEX_OWNER = ?1 AND INDEX_NAME = ?2"), {owner, index});
        for (int i = 0; i < columns.size(); ++i)
            ExecP(QStringLiteral("INSERT INTO \"KS$IND_COLUMNS\"(INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, COLUMN_NAME,"
                                 " COLUMN_POSITION, DESCEND) VALUES (?1, ?2, ?1, ?3, ?4, ?5, 'ASC')"), {owner, index, table, columns[i], i + 1});
        AddObject(owner, index, QStringLiteral("INDEX"));
    }
    // OWN_INDEX decides what disabling the key does later: with 'Y' SetConstraintState drops the
    // index, with 'N' an index that was there before the key survives it.
    ExecP(QStringLiteral("UPDATE \"KS$CONSTRAINTS\" SET INDEX_NAME = ?3, OWN_INDEX = ?4 WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"),
          {owner, cname, index, own ? QStringLiteral("Y") : QStringLiteral("N")});
    // The table's SQLite definition leaves out a key whose index SQLite holds under the key's
    // index name (CreateTableSql), and names a column NOT NULL as its dictionary row says.
    bool kept = made || !QueryP(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 ORDER BY rowid DESC LIMIT 1"),
                                {PhysicalName(owner, index)}).isEmpty();
    // A primary key makes its columns NOT NULL, which a unique index does not do in SQLite.
    if (type == QLatin1String("P"))
        for (const QString& col : columns) {
            ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET NULLABLE = 'N' WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"
                                 " AND NULLABLE IS NOT 'N'"), {owner, table, col});
            // The UPDATE skips columns already marked 'N', so a count above zero means a real
            // change. IS NOT also matches a NULL in NULLABLE, which <> would miss. One changed
            // column is enough to return false, even when the index was just made.
            if (sqlite3_changes64(FDb) > 0) kept = false;
        }
    return kept;
}

// Checks the definition, writes it to the dictionary and has an enabled key enforced. The checks
// up to the INSERT write no dictionary rows; a refusal by EnforceKey comes after them. The
// caller's def is filled in on the way: a generated name, and the resolved owner, table and
// columns of a foreign key. The result means the same as EnforceKey's.
bool TStandinSession::RecordConstraint(const QString& owner, const QString& table, TConstraintDef& def, bool newTable)
{
    const bool generated = def.Name.isEmpty();
    // Padded with zeros to seven digits: 42 gives SYS_C0000042. A longer number is written in
    // full.
    if (generated) def.Name = QStringLiteral("SYS_C%1").arg(FServer->NextGeneratedNumber(), 7, 10, QLatin1Char('0'));
    // Constraint names are unique for an owner, not for a table, so the table is not part of the
    // search.
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, def.Name}).isEmpty())
        Ora(QStringLiteral("ORA-02264: name already used by an existing constraint"));
    // The table's columns must be in KS$COLUMNS before its constraints are recorded, for a new
    // table as well.
    for (const QString& col : def.Columns)
        if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, table, col}).isEmpty())
            Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
    // SQLite checks at commit only foreign keys, and keeps the transaction open when that fails.
    if (def.Deferred) NotSupported(QStringLiteral("INITIALLY DEFERRED constraints"));
    // The translation's result is dropped: it runs here so that a faulty condition raises its
    // error now. The dictionary keeps the Oracle text.
    if (def.Type == QLatin1String("C") && !def.NotNull) {
        const TToks condition = Tokenize(def.Condition);
        const TNameResolver resolver = DefinitionResolver();
        CheckColumnNameCase(condition, PhysicalName(owner, table), resolver);
        TranslateExpression(condition, resolver);
    }
    QString rName;
    if (def.Type == QLatin1String("R")) {
        const QString refPhys = ResolveTable(def.RefOwner, def.RefTable);
        // A table that refers to itself passes without the lookup, so the key does not depend on
        // the table being registered already.
        if (refPhys != PhysicalName(owner, table) && !MetaExists(refPhys.section(u'.', 0, 0), refPhys.section(u'.', 1), QStringLiteral("TABLE")))
            Ora(QStringLiteral("ORA-00942: table or view does not exist"));
        def.RefOwner = refPhys.section(u'.', 0, 0);
        // Takes everything after the first dot, so a table name that has a dot itself stays whole.
        def.RefTable = refPhys.section(u'.', 1);
        // A key between a global temporary table and a permanent one would tie a session's rows to everybody's.
        const auto temporary = [&](const QString& o, const QString& t) {
            return !QueryP(QStringLiteral("SELECT 1 FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TABLE'"
                                          " AND TEMPORARY = 'Y'"), {o, t}).isEmpty();
        };
        // Two temporary tables or two permanent ones pass; a mixed pair is refused in either
        // direction.
        if (temporary(owner, table) != temporary(def.RefOwner, def.RefTable))
            Ora(QStringLiteral("ORA-14455: attempt to create referential integrity constraint on temporary table"));
        // The referenced columns are found as spelled, as the key's own.
        for (const QString& col : def.RefColumns)
            if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
                       {def.RefOwner, def.RefTable, col}).isEmpty())
                Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(col));
        // REFERENCES without a column list means the parent's primary key. Its columns are filled
        // in here, so the checks below treat both spellings alike: two columns against a primary
        // key of one give ORA-02256.
        if (def.RefColumns.isEmpty()) {
            const auto pk = QueryP(QStringLiteral("SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"),
                                   {def.RefOwner, def.RefTable});
            if (pk.isEmpty()) Ora(QStringLiteral("ORA-02268: referenced table does not have a primary key"));
            def.RefColumns = ConstraintColumns(def.RefOwner, pk[0][0].toString());
        }
        if (def.RefColumns.size() != def.Columns.size()) Ora(QStringLiteral("ORA-02256: number of referencing columns must match referenced columns"));
        // Only a primary or unique key will do; a unique index alone is none.
        rName = ConstraintName(def.RefOwner, def.RefTable, def.RefColumns, QStringLiteral("PU"), false);
        if (rName.isEmpty()) Ora(QStringLiteral("ORA-02270: no matching unique or primary key for this column-list"));
    }
    // Must come before EnforceKey, which updates this row. Fields that do not apply are stored as
    // NULL: the parent's owner and key, and the delete rule, are set for foreign keys alone.
    ExecP(QStringLiteral("INSERT INTO \"KS$CONSTRAINTS\"(OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, R_OWNER,"
                         " R_CONSTRAINT_NAME, DELETE_RULE, STATUS, GENERATED, DEFERRABLE_STATE, DEFERRED_STATE, VALIDATED)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
          {owner, def.Name, def.Type, table, def.Condition.isEmpty() ? QVariant() : QVariant(def.Condition),
           rName.isEmpty() ? QVariant() : QVariant(def.RefOwner), rName.isEmpty() ? QVariant() : QVariant(rName),
           def.Type == QLatin1String("R") ? QVariant(def.DeleteRule) : QVariant(),
           def.Enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"),
           generated ? QStringLiteral("GENERATED NAME") : QStringLiteral("USER NAME"),
           def.Deferrable ? QStringLiteral("DEFERRABLE") : QStringLiteral("NOT DEFERRABLE"),
           def.Deferred ? QStringLiteral("DEFERRED") : QStringLiteral("IMMEDIATE"),
           def.Validate ? QStringLiteral("VALIDATED") : QStringLiteral("NOT VALIDATED")});
    // Keys and foreign keys number their columns from 1, which pairs a foreign key's columns with
    // the parent's. A check has no order, so its position is NULL.
    for (int i = 0; i < def.Columns.size(); ++i)
        ExecP(QStringLiteral("INSERT INTO \"KS$CONS_COLUMNS\" VALUES (?1, ?2, ?3, ?4, ?5)"),
              {owner, def.Name, table, def.Columns[i], def.Type == QLatin1String("C") ? QVariant() : QVariant(i + 1)});
    if (def.NotNull && def.Enabled && !newTable)
        ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET NULLABLE = 'N' WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"), {owner, table, def.Columns[0]});
    if (IsKey(def.Type) && def.Enabled) return EnforceKey(owner, table, def.Name, def.Type, def.Columns, def.UsingIndex, newTable, def.NewIndex);
    // A disabled constraint is not in SQLite's definition; an enabled check or foreign key is.
    return !def.Enabled;
}

void TStandinSession::CheckForeignKeys(const QString& owner, const QString& table, const std::vector<TConstraintDef>& added)
{
    // Rows that break a foreign key just enabled: Oracle names the key. The table's other keys
    // held for its rows already (a rebuild's copy is checked as the statement ends).
    QString name;
    bool novalidate = false;
    for (const auto& def : added)
        if (def.Type == QLatin1String("R") && def.Enabled) { name = def.Name; novalidate = !def.Validate; }
    if (name.isEmpty()) return;
    if (QueryP(QStringLiteral("SELECT 1 FROM pragma_foreign_key_check(?1) LIMIT 1"), {PhysicalName(owner, table)}).isEmpty()) return;
    if (novalidate) NotSupported(QStringLiteral("ENABLE NOVALIDATE of a foreign key that existing rows break"));
    Ora(QStringLiteral("ORA-02298: cannot validate (%1.%2) - parent keys not found").arg(owner, name));
}

// Changes the dictionary first, then rebuilds the SQLite tables from SetConstraintState's list,
// and checks a foreign key's rows last. Enabling and disabling share this path, as does a change
// of VALIDATE on a constraint that is enabled already.
void TStandinSession::SetConstraintState(const QString& owner, const QString& table, const QString& cname, bool enable, bool validate, bool cascade)
{
    // Missing values have a meaning: a NULL status counts as enabled, a NULL index name as the
    // constraint's own name, and a NULL OWN_INDEX as 'Y'. RenameConstraint relies on the same
    // defaults.
    const auto k = QueryP(QStringLiteral("SELECT CONSTRAINT_TYPE, COALESCE(STATUS, 'ENABLED'), COALESCE(INDEX_NAME, CONSTRAINT_NAME), COALESCE(OWN_INDEX, 'Y')"
                                         " FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 AND TABLE_NAME = ?3"), {owner, cname, table});
    if (k.isEmpty()) {
        if (enable) Ora(QStringLiteral("ORA-02430: cannot enable constraint (%1) - no such constraint").arg(cname));
        Ora(QStringLiteral("ORA-02431: cannot disable constraint (%1) - no such constraint").arg(cname));
    }
    const QString type = k[0][0].toString();
    const bool wasEnabled = k[0][1].toString() == QLatin1String("ENABLED");
    const QStringList columns = ConstraintColumns(owner, cname);
    QStringList rebuild = {PhysicalName(owner, table)};
    if (!enable && wasEnabled && IsKey(type)) {
        // Foreign keys that rely on the key must go first (CASCADE disables them).
        for (const auto& r : QueryP(QStringLiteral("SELECT OWNER, TABLE_NAME, CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE CONSTRAINT_TYPE = 'R'"
                                                   " AND R_OWNER = ?1 AND R_CONSTRAINT_NAME = ?2 AND COALESCE(STATUS, 'ENABLED') = 'ENABLED'"),
                                    {owner, cname})) {
            // Raised at the first dependent key, before anything has been changed.
            if (!cascade) Ora(QStringLiteral("ORA-02297: cannot disable constraint (%1.%2) - dependencies exist").arg(owner, cname));
            ExecP(QStringLiteral("UPDATE \"KS$CONSTRAINTS\" SET STATUS = 'DISABLED', VALIDATED = 'NOT VALIDATED' WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"),
                  {r[0], r[2]});
            const QString child = PhysicalName(r[0].toString(), r[1].toString());
            // A child with two foreign keys to this key is rebuilt once, and so is a table that
            // refers to itself.
            if (!rebuild.contains(child)) rebuild << child;
        }
        if (k[0][3].toString() == QLatin1String("Y")) DropKeyIndex(owner, k[0][2].toString());
    }
    if (type == QLatin1String("R") && enable) {
        // The parent key must be enabled for the foreign key to be.
        const auto parent = QueryP(QStringLiteral("SELECT COALESCE(P.STATUS, 'ENABLED') FROM \"KS$CONSTRAINTS\" K JOIN \"KS$CONSTRAINTS\" P"
                                                  " ON P.OWNER = K.R_OWNER AND P.CONSTRAINT_NAME = K.R_CONSTRAINT_NAME WHERE K.OWNER = ?1 AND K.CONSTRAINT_NAME = ?2"),
                                   {owner, cname});
        // After a disable with CASCADE the parent key has to be enabled first, then each foreign
        // key by its own statement; enabling the parent does not bring them back.
        if (parent.isEmpty() || parent[0][0].toString() != QLatin1String("ENABLED"))
            Ora(QStringLiteral("ORA-02270: no matching unique or primary key for this column-list"));
    }
    // ENABLE NOVALIDATE stores ENABLED with NOT VALIDATED. Disabling stores NOT VALIDATED whatever
    // validate says.
    ExecP(QStringLiteral("UPDATE \"KS$CONSTRAINTS\" SET STATUS = ?3, VALIDATED = ?4 WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"),
          {owner, cname, enable ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"),
           enable && validate ? QStringLiteral("VALIDATED") : QStringLiteral("NOT VALIDATED")});
    // A key that was enabled already keeps its index. The call stands outside the try below, so
    // duplicate rows raise ORA-02437 or ORA-02299 under NOVALIDATE too.
    if (enable && !wasEnabled && IsKey(type)) EnforceKey(owner, table, cname, type, columns, QString(), false);
    // A NOT NULL constraint is known by its stored text: "ID" IS NOT NULL on the single column ID
    // changes NULLABLE, while a check such as "ID" > 0 leaves it alone.
    if (type == QLatin1String("C") && columns.size() == 1 && ConstraintCondition(owner, cname) == QStringLiteral("\"%1\" IS NOT NULL").arg(columns[0]))
        ExecP(QStringLiteral("UPDATE \"KS$COLUMNS\" SET NULLABLE = ?4 WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND COLUMN_NAME = ?3"),
              {owner, table, columns[0], enable ? QStringLiteral("N") : QStringLiteral("Y")});
    try {
        for (const QString& phys : rebuild) Rebuild(phys.section(u'.', 0, 0), phys.section(u'.', 1));
        // Needs the rebuild above: until then SQLite's table does not have the foreign key, and
        // the check would find nothing to report.
        if (enable && type == QLatin1String("R")) {
            TConstraintDef def;
            def.Name = cname;
            def.Type = type;
            def.Validate = validate;
            CheckForeignKeys(owner, table, {def});
        }
    } catch (const rtl::EOraError& e) {
        // Rows that break the constraint: Oracle keeps them under NOVALIDATE, which a SQLite check cannot.
        if (enable && !validate && e.Code() != 3001) NotSupported(QStringLiteral("ENABLE NOVALIDATE of a constraint that existing rows break"));
        // Errors from disabling or from a validating enable pass on unchanged, as does code 3001,
        // which keeps its own message.
        throw;
    }
}

// Gives an empty string both for an unknown constraint and for one without a condition, so callers
// cannot tell the two apart.
QString TStandinSession::ConstraintCondition(const QString& owner, const QString& name)
{
    const auto r = QueryP(QStringLiteral("SELECT SEARCH_CONDITION FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, name});
    return r.isEmpty() ? QString() : r[0][0].toString();
}

// Renames the constraint wherever the dictionary refers to it by name. The first UPDATE reads the
// old values on its right-hand sides, so a key PK_A with no INDEX_NAME that becomes PK_B gets
// INDEX_NAME PK_A and still finds its index.
void TStandinSession::RenameConstraint(const QString& owner, const QString& table, const QString& from, const QString& to)
{
    if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 AND TABLE_NAME = ?3"), {owner, from, table}).isEmpty())
        Ora(QStringLiteral("ORA-23292: The constraint does not exist"));
    // Searches all of the owner's constraints, so renaming one to its present name is refused too.
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, to}).isEmpty())
        Ora(QStringLiteral("ORA-02264: name already used by an existing constraint"));
    // The key's index keeps its name.
    ExecP(QStringLiteral("UPDATE \"KS$CONSTRAINTS\" SET INDEX_NAME = COALESCE(INDEX_NAME, CONSTRAINT_NAME), OWN_INDEX = COALESCE(OWN_INDEX, 'Y'),"
                         " CONSTRAINT_NAME = ?3, GENERATED = 'USER NAME' WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, from, to});
    // The UPDATE above fills INDEX_NAME for every type; checks and foreign keys have no index, so
    // it is cleared again. The row is found by its new name by now.
    ExecP(QStringLiteral("UPDATE \"KS$CONSTRAINTS\" SET INDEX_NAME = NULL WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2 AND CONSTRAINT_TYPE NOT IN ('P','U')"),
          {owner, to});
    ExecP(QStringLiteral("UPDATE \"KS$CONS_COLUMNS\" SET CONSTRAINT_NAME = ?3 WHERE OWNER = ?1 AND CONSTRAINT_NAME = ?2"), {owner, from, to});
    // Foreign keys in any schema point to their parent key by name. Left with the old one, they
    // would find no parent when SetConstraintState enables them.
    ExecP(QStringLiteral("UPDATE \"KS$CONSTRAINTS\" SET R_CONSTRAINT_NAME = ?3 WHERE R_OWNER = ?1 AND R_CONSTRAINT_NAME = ?2"), {owner, from, to});
    Rebuild(owner, table);
}

} // namespace dac::standin
