// Physical attributes and options of tables and indexes: what CREATE TABLE and CREATE INDEX write
// after their columns is read before anything is made, a form the stand-in does not run is refused
// with ORA-03001 naming it, and what was given is kept in KS$PHYSICAL for ALL_TABLES and
// ALL_INDEXES (a value not given reads as Oracle's default there).

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinSession.h"

namespace dac::standin {

using namespace ddl;

// The list is built on the first call and then shared, so callers get a reference that stays good
// for the life of the program. ReadPhysical takes a TABLESPACE name only if it is one of these
// four.
const QStringList& ddl::Tablespaces()
{
    static const QStringList names = {QStringLiteral("SYSTEM"), QStringLiteral("SYSAUX"), QStringLiteral("USERS"), QStringLiteral("TEMP")};
    return names;
}

// Reads the integer at the cursor and leaves the cursor after it and after its unit letter, if one
// was taken. With units allowed, 64K gives 64 * 1024 = 65536. End of input, a token that is no
// number, and a number toLongLong cannot hold as an integer are all refused with ORA-02017.
qint64 ddl::ReadSize(TCur& c, bool withUnit)
{
    if (c.End() || c.Cur().Kind != TTokKind::Number) Ora(QStringLiteral("ORA-02017: integer value required"));
    bool ok = false;
    qint64 n = c.Cur().Text.toLongLong(&ok);
    if (!ok) Ora(QStringLiteral("ORA-02017: integer value required"));
    // The number token is copied before the cursor moves on, because its end position is needed to
    // tell whether the next word touches it.
    const TTok number = c.Cur();
    ++c.I;
    // The unit must follow with no gap: 64K is a size, while in 64 K the K is left for the caller
    // to read as its next option.
    if (withUnit && !c.End() && c.Cur().Kind == TTokKind::Word && c.Cur().Pos == number.End) {
        static const QString units = QStringLiteral("KMGT");
        // The length is tested first because indexOf looks for a substring: KM would otherwise be
        // found at 0 and pass as K.
        const int k = c.Cur().Upper.size() == 1 ? int(units.indexOf(c.Cur().Upper)) : -1;
        if (k < 0) Ora(QStringLiteral("ORA-02017: integer value required"));
        // The letter's place in KMGT gives the number of multiplications less one: K is 0 and
        // multiplies once, M is 1 and multiplies twice, so 2M becomes 2097152.
        for (int i = 0; i <= k; ++i) n *= 1024;
        ++c.I;
    }
    return n;
}

namespace {

// This is bound while the program starts. It works whatever the order of start-up between source
// files, because Tablespaces builds its list inside the function when first called.
const QStringList& kTablespaces = Tablespaces();

qint64 Size(TCur& c, bool withUnit)
{
    return ReadSize(c, withUnit);
}

// Takes one of the given words at the cursor, steps past it and returns it as spelled in the list.
// If none is there it raises the caller's error; nothing is returned after that, so it relies on
// Ora not coming back.
QString Choice(TCur& c, const QStringList& words, const QString& error)
{
    for (const QString& w : words)
        if (c.At(w.toLatin1().constData())) {
            ++c.I;
            return w;
        }
    Ora(error);
}

} // namespace

// Walks the options from token index from to the end, in whatever order they come, and gives back
// a map whose keys are column names of KS$PHYSICAL. AlterPhysical and RecordPhysical put those
// keys straight into their SQL, so a new key here needs a column of the same name there. An option
// given twice keeps its later value, and one not given has no key. The partitioning argument may
// be null, and then PARTITION BY is refused.
QVariantMap TStandinSession::ReadPhysical(const TToks& toks, int from, const QString& kind, bool temporary, TPartitioning* partitioning)
{
    const bool alter = kind == QLatin1String("ALTER");
    // ALTER counts as a table too, so the table options below serve both statements; what only
    // CREATE TABLE may say is turned away separately.
    const bool table = kind == QLatin1String("TABLE") || alter;
    QVariantMap a;
    TCur c{toks};
    c.I = from;
    const QString invalidOption = table ? QStringLiteral("ORA-00922: missing or invalid option") : QStringLiteral("ORA-02158: invalid CREATE INDEX option");
    while (!c.End()) {
        // This test has to come before the others: TABLESPACE, ORGANIZATION and the rest have
        // branches further down that would accept them for an ALTER as well.
        if (alter && (c.At("TABLESPACE") || c.At("ROWDEPENDENCIES") || c.At("NOROWDEPENDENCIES") || c.At("ORGANIZATION") || (c.At("ON") && c.At("COMMIT", 1)))) {
            Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
        } else if (c.Eat("TABLESPACE")) {
            const QString name = c.Name(QStringLiteral("ORA-02216: tablespace name expected"));
            if (!kTablespaces.contains(name)) Ora(QStringLiteral("ORA-00959: tablespace '%1' does not exist").arg(name));
            a[QStringLiteral("TABLESPACE_NAME")] = name;
        } else if (c.Eat("PCTFREE")) {
            a[QStringLiteral("PCT_FREE")] = Size(c, false);
        } else if (table && c.Eat("PCTUSED")) {
            a[QStringLiteral("PCT_USED")] = Size(c, false);
        } else if (c.Eat("INITRANS")) {
            a[QStringLiteral("INI_TRANS")] = Size(c, false);
        } else if (c.Eat("MAXTRANS")) {
            a[QStringLiteral("MAX_TRANS")] = Size(c, false);
        } else if (c.Eat("STORAGE")) {
            c.ExpectSym("(", QStringLiteral("ORA-00906: missing left parenthesis"));
            // The closing parenthesis is tried before the end of input, so a list cut short
            // reaches the error instead of looping for good. Empty parentheses are accepted and
            // add nothing.
            while (!c.EatSym(")")) {
                if (c.End()) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                if (alter && (c.At("INITIAL") || c.At("MINEXTENTS"))) Ora(QStringLiteral("ORA-02203: INITIAL storage options not allowed"));
                // Only INITIAL and NEXT take a unit letter, as they are sizes; the others are
                // plain counts. MAXEXTENTS UNLIMITED is kept as the number 2147483645, so that the
                // column holds a number in both cases.
                if (c.Eat("INITIAL")) a[QStringLiteral("INITIAL_EXTENT")] = Size(c, true);
                else if (c.Eat("NEXT")) a[QStringLiteral("NEXT_EXTENT")] = Size(c, true);
                else if (c.Eat("MINEXTENTS")) a[QStringLiteral("MIN_EXTENTS")] = Size(c, false);
                else if (c.Eat("MAXEXTENTS")) a[QStringLiteral("MAX_EXTENTS")] = c.Eat("UNLIMITED") ? qint64(2147483645) : Size(c, false);
                else if (c.Eat("PCTINCREASE")) a[QStringLiteral("PCT_INCREASE")] = Size(c, false);
                else if (c.Eat("BUFFER_POOL"))
                    a[QStringLiteral("BUFFER_POOL")] = Choice(c, {QStringLiteral("DEFAULT"), QStringLiteral("KEEP"), QStringLiteral("RECYCLE")},
                                                              QStringLiteral("ORA-02143: invalid STORAGE option"));
                else if (c.Eat("FLASH_CACHE"))
                    a[QStringLiteral("FLASH_CACHE")] = Choice(c, {QStringLiteral("DEFAULT"), QStringLiteral("KEEP"), QStringLiteral("NONE")},
                                                              QStringLiteral("ORA-02143: invalid STORAGE option"));
                else if (c.Eat("CELL_FLASH_CACHE"))
                    a[QStringLiteral("CELL_FLASH_CACHE")] = Choice(c, {QStringLiteral("DEFAULT"), QStringLiteral("KEEP"), QStringLiteral("NONE")},
                                                                   QStringLiteral("ORA-02143: invalid STORAGE option"));
                else if (c.At("FREELISTS") || c.At("FREELIST") || c.At("MAXSIZE") || c.At("OPTIMAL") || c.At("ENCRYPT"))
                    NotSupported(QStringLiteral("STORAGE (%1)").arg(c.Cur().Upper));
                else Ora(QStringLiteral("ORA-02143: invalid STORAGE option"));
            }
        } else if (c.Eat("LOGGING")) {
            a[QStringLiteral("LOGGING")] = QStringLiteral("YES");
        } else if (c.Eat("NOLOGGING")) {
            a[QStringLiteral("LOGGING")] = QStringLiteral("NO");
        } else if (c.Eat("NOCOMPRESS")) {
            a[QStringLiteral("COMPRESSION")] = QStringLiteral("DISABLED");
        } else if (c.Eat("COMPRESS")) {
            a[QStringLiteral("COMPRESSION")] = QStringLiteral("ENABLED");
            // For an index the number after COMPRESS is optional: COMPRESS 2 keeps a PREFIX_LENGTH
            // of 2, and COMPRESS alone keeps no PREFIX_LENGTH. For a table a number there is not
            // taken and is refused as the next option.
            if (!table) {
                if (!c.End() && c.Cur().Kind == TTokKind::Number) a[QStringLiteral("PREFIX_LENGTH")] = Size(c, false);
            } else if (c.Eat("BASIC")) {
                a[QStringLiteral("COMPRESS_FOR")] = QStringLiteral("BASIC");
            } else if (c.Eat("FOR")) {
                // OLTP is kept under the name ADVANCED, not under the word that was written.
                if (c.Eat("OLTP")) a[QStringLiteral("COMPRESS_FOR")] = QStringLiteral("ADVANCED");
                else if (c.Eat("ALL") || c.Eat("DIRECT_LOAD")) NotSupported(QStringLiteral("COMPRESS FOR ALL OPERATIONS"));
                else {
                    const QString what = Choice(c, {QStringLiteral("QUERY"), QStringLiteral("ARCHIVE")}, QStringLiteral("ORA-00922: missing or invalid option"));
                    const QString level = Choice(c, {QStringLiteral("LOW"), QStringLiteral("HIGH")}, QStringLiteral("ORA-00922: missing or invalid option"));
                    // The two words are joined by one space, so FOR QUERY LOW is kept as QUERY
                    // LOW.
                    a[QStringLiteral("COMPRESS_FOR")] = what + u' ' + level;
                }
            } else {
                a[QStringLiteral("COMPRESS_FOR")] = QStringLiteral("BASIC");
            }
        } else if (table && (c.At("CACHE") || c.At("NOCACHE"))) {
            // The value is taken from the word at the cursor, so the cursor may move on only
            // afterwards.
            a[QStringLiteral("CACHE")] = c.At("CACHE") ? QStringLiteral("Y") : QStringLiteral("N");
            ++c.I;
        } else if (table && c.Eat("RESULT_CACHE")) {
            c.ExpectSym("(", QStringLiteral("ORA-00906: missing left parenthesis"));
            c.Expect("MODE", QStringLiteral("ORA-00922: missing or invalid option"));
            a[QStringLiteral("RESULT_CACHE")] = Choice(c, {QStringLiteral("DEFAULT"), QStringLiteral("FORCE"), QStringLiteral("MANUAL")},
                                                        QStringLiteral("ORA-00922: missing or invalid option"));
            c.ExpectSym(")", QStringLiteral("ORA-00907: missing right parenthesis"));
        } else if (table && c.Eat("NOPARALLEL")) {
            a[QStringLiteral("DEGREE")] = QStringLiteral("1");
            a[QStringLiteral("INSTANCES")] = QStringLiteral("1");
        } else if (table && c.Eat("PARALLEL")) {
            // These stand when PARALLEL comes alone. PARALLEL 4 changes only the degree, giving 4
            // and 1. Both are kept as text because either may be the word DEFAULT.
            QString degree = QStringLiteral("DEFAULT"), instances = QStringLiteral("1");
            if (!c.End() && c.Cur().Kind == TTokKind::Number) {
                degree = QString::number(Size(c, false));
            } else if (c.EatSym("(")) {
                // DEGREE and INSTANCES may come in either order and either may be left out:
                // (INSTANCES 2) gives a degree of DEFAULT and 2 instances.
                while (!c.EatSym(")")) {
                    if (c.End()) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                    const bool isDegree = c.Eat("DEGREE");
                    if (!isDegree) c.Expect("INSTANCES", QStringLiteral("ORA-00922: missing or invalid option"));
                    const QString v = c.Eat("DEFAULT") ? QStringLiteral("DEFAULT") : QString::number(Size(c, false));
                    (isDegree ? degree : instances) = v;
                }
            }
            a[QStringLiteral("DEGREE")] = degree;
            a[QStringLiteral("INSTANCES")] = instances;
        } else if (table && (c.At("ROWDEPENDENCIES") || c.At("NOROWDEPENDENCIES"))) {
            a[QStringLiteral("DEPENDENCIES")] = c.At("ROWDEPENDENCIES") ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED");
            ++c.I;
        } else if (table && (c.At("ENABLE") || c.At("DISABLE")) && c.At("ROW", 1) && c.At("MOVEMENT", 2)) {
            a[QStringLiteral("ROW_MOVEMENT")] = c.At("ENABLE") ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED");
            c.I += 3;
        } else if (table && (c.At("MONITORING") || c.At("NOMONITORING"))) {
            ++c.I;   // Oracle has monitored every table since release 10; the keywords are kept for compatibility.
        } else if (table && c.At("READ") && (c.At("ONLY", 1) || c.At("WRITE", 1))) {
            // CREATE TABLE may say READ ONLY or READ WRITE only when the server's version number
            // is 180000 or more; ALTER TABLE takes it at any version.
            if (!alter && FServer->ServerVersionNumber() < 180000) Ora(invalidOption);
            a[QStringLiteral("READ_ONLY")] = c.At("ONLY", 1) ? QStringLiteral("YES") : QStringLiteral("NO");
            c.I += 2;
        } else if (table && c.At("ORGANIZATION")) {
            // HEAP is accepted but leaves no key, as it is how a table is kept anyway.
            if (c.At("HEAP", 1)) {
                c.I += 2;
            } else if (c.At("INDEX", 1)) {
                // Rows kept as a heap table's, found through the key as an index-organised table's.
                a[QStringLiteral("IOT_TYPE")] = QStringLiteral("IOT");
                c.I += 2;
            } else {
                // When ORGANIZATION is the last token there is no next word to name, so the length
                // is checked before that token is read.
                NotSupported(QStringLiteral("ORGANIZATION %1").arg(c.I + 1 < int(toks.size()) ? toks[c.I + 1].Upper : QString()));
            }
        } else if (table && (c.At("OVERFLOW") || c.At("PCTTHRESHOLD") || c.At("INCLUDING") || c.At("MAPPING"))) {
            NotSupported(QStringLiteral("ORGANIZATION INDEX ... %1").arg(c.Cur().Upper));
        } else if (table && c.At("ON") && c.At("COMMIT", 1)) {
            // How long a global temporary table's rows last (StandinTemporaryTables.cpp).
            if (!temporary) Ora(QStringLiteral("ORA-14451: unsupported feature with temporary table"));
            c.I += 2;
            const bool preserve = c.Eat("PRESERVE");
            if (!preserve) c.Expect("DELETE", invalidOption);
            c.Expect("ROWS", invalidOption);
            // PRESERVE ROWS gives SYS$SESSION and DELETE ROWS gives SYS$TRANSACTION. Without the
            // clause no DURATION is kept.
            a[QStringLiteral("DURATION")] = preserve ? QStringLiteral("SYS$SESSION") : QStringLiteral("SYS$TRANSACTION");
        } else if (partitioning && c.At("PARTITION") && c.At("BY", 1) && partitioning->Type.isEmpty()) {
            if (temporary) Ora(QStringLiteral("ORA-14451: unsupported feature with temporary table"));
            // ReadPartitioning fills the caller's structure and gives the index at which reading
            // goes on, so the loop resumes after the whole clause.
            c.I = ReadPartitioning(toks, c.I, *partitioning);
        } else if (c.At("PARTITION") || c.At("SUBPARTITION")) {
            NotSupported(QStringLiteral("%1 BY").arg(c.Cur().Upper));
        } else if (!table && kind == QLatin1String("INDEX") && c.At("LOCAL") && !c.Sym("(", 1)) {
            // Partitioned as its table, partition for partition.
            a[QStringLiteral("PARTITIONED")] = QStringLiteral("YES");
            ++c.I;
        } else if (!table && (c.At("LOCAL") || c.At("GLOBAL") || c.At("INDEXTYPE") || c.At("REVERSE") || c.At("ONLINE") || c.At("PARALLEL")
                              || c.At("NOPARALLEL") || c.At("INVISIBLE") || c.At("VISIBLE"))) {
            NotSupported(QStringLiteral("CREATE INDEX ... %1").arg(c.Cur().Upper));
        } else if (c.Cur().Kind == TTokKind::Word) {
            NotSupported(QStringLiteral("%1 ... %2").arg(alter ? QStringLiteral("ALTER TABLE") : QStringLiteral("CREATE ") + kind, c.Cur().Upper));
        } else {
            Ora(invalidOption);
        }
    }
    return a;
}

// Changes only the columns the statement names and leaves the rest of the row alone, where
// RecordPhysical replaces the whole row. All checks come before the first write, and the triggers
// are made anew after the last one.
void TStandinSession::AlterPhysical(const QString& owner, const QString& table, const TToks& toks, int from)
{
    const QVariantMap changes = ReadPhysical(toks, from, QStringLiteral("ALTER"), false);
    if (changes.isEmpty()) Ora(QStringLiteral("ORA-01735: invalid ALTER TABLE option"));
    const QVariantList key{owner, table};
    if (changes.contains(QStringLiteral("READ_ONLY"))) {
        // A table without a row here counts as read/write, so READ WRITE on it is refused with
        // ORA-14140 as on a table whose flag is NO.
        const bool readOnly = !QueryP(QStringLiteral("SELECT 1 FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'TABLE'"
                                                     " AND READ_ONLY = 'YES'"), key).isEmpty();
        if (readOnly && changes.value(QStringLiteral("READ_ONLY")) == QLatin1String("YES")) Ora(QStringLiteral("ORA-14139: table is already read-only"));
        if (!readOnly && changes.value(QStringLiteral("READ_ONLY")) == QLatin1String("NO")) Ora(QStringLiteral("ORA-14140: table is already read/write"));
    }
    // RecordPhysical writes no row for a table made without options, and the updates below would
    // then change nothing. This makes sure there is one to update.
    ExecP(QStringLiteral("INSERT OR IGNORE INTO \"KS$PHYSICAL\"(OWNER, NAME, KIND) VALUES (?1, ?2, 'TABLE')"), key);
    // A column name cannot be bound as a value, so it is put into the text. The keys come only
    // from the literals in ReadPhysical, not from what the user wrote.
    for (auto i = changes.begin(); i != changes.end(); ++i)
        ExecP(QStringLiteral("UPDATE \"KS$PHYSICAL\" SET %1 = ?3 WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'TABLE'").arg(i.key()),
              {owner, table, i.value()});
    // ReadOnlyTriggerSql reads the flag back from KS$PHYSICAL, so it has to be called after the
    // updates.
    if (changes.contains(QStringLiteral("READ_ONLY")))
        for (const QString& sql : ReadOnlyTriggerSql(owner, table)) Exec(sql);
    if (changes.contains(QStringLiteral("ROW_MOVEMENT")))
        for (const QString& sql : RowMovementTriggerSql(owner, table)) Exec(sql);
}

// Gives back the statements that bring a table's three blocking triggers in line with its
// READ_ONLY flag; the caller runs them. A table that is read/write gets only the drops. With fresh
// set the drops are left out, so it suits only a table that has no such triggers yet.
QStringList TStandinSession::ReadOnlyTriggerSql(const QString& owner, const QString& table, bool fresh)
{
    QStringList out;
    const QString phys = PhysicalName(owner, table);
    const bool readOnly = !QueryP(QStringLiteral("SELECT 1 FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'TABLE' AND READ_ONLY = 'YES'"),
                                  {owner, table}).isEmpty();
    // The message becomes a quoted literal inside the trigger, so each single quote in a name is
    // doubled; otherwise it would end the literal early.
    const QString message = QStringLiteral("ORA-12081: update operation not allowed on table \"%1\".\"%2\"").arg(owner, table).replace(u'\'', QStringLiteral("''"));
    // A SQLite trigger answers to one event, so there is one for each, told apart by the ending of
    // its name, such as $READONLY$INSERT.
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        const QString trigger = Quote(phys + QStringLiteral("$READONLY$") + QLatin1String(event));
        if (!fresh) out << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger);
        // The four parts are filled in by a single arg call, so a name that itself contains %2 is
        // not taken for a place to fill.
        if (readOnly)
            out << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW BEGIN SELECT RAISE(ABORT, '%4'); END")
                       .arg(trigger, QLatin1String(event), Quote(phys), message);
    }
    return out;
}

void TStandinSession::CheckNotReadOnlyTable(const TToks& toks)
{
    // Most databases have none: read once per change of the schema.
    const int generation = FServer->SchemaGeneration();
    // The names are read again only when the schema generation moves. A change to KS$PHYSICAL or
    // KS$CONSTRAINTS that leaves the generation as it was is not seen here.
    if (generation != FReadOnlyGeneration) {
        FReadOnlyTables.clear();
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT OWNER, NAME FROM \"KS$PHYSICAL\" WHERE KIND = 'TABLE' AND READ_ONLY = 'YES'")))
            FReadOnlyTables.insert(PhysicalName(r[0].toString(), r[1].toString()));
        FReadOnlyViews.clear();
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT OWNER, TABLE_NAME FROM \"KS$CONSTRAINTS\" WHERE CONSTRAINT_TYPE = 'O'")))
            FReadOnlyViews.insert(PhysicalName(r[0].toString(), r[1].toString()));
        // Set last: if one of the queries throws, the old number stays and the next statement
        // reads the lists again.
        FReadOnlyGeneration = generation;
    }
    // With nothing read-only, the statement's target need not be worked out at all.
    if (FReadOnlyTables.isEmpty() && FReadOnlyViews.isEmpty()) return;
    const QString target = DmlTarget(toks);
    if (!target.isEmpty() && FReadOnlyViews.contains(target)) Ora(QStringLiteral("ORA-42399: cannot perform a DML operation on a read-only view"));
    // This refuses the statement by its target, even if it would touch no row; the triggers from
    // ReadOnlyTriggerSql fire only for rows. The name is split at its first dot, so any later dot
    // stays with the table.
    if (!target.isEmpty() && FReadOnlyTables.contains(target))
        Ora(QStringLiteral("ORA-12081: update operation not allowed on table \"%1\".\"%2\"").arg(target.section(u'.', 0, 0), target.section(u'.', 1)));
}

// Replaces what is kept for one object. The old row goes first, so nothing of an earlier object
// with the same name and kind lives on, and with no attributes no row is written.
void TStandinSession::RecordPhysical(const QString& owner, const QString& name, const QString& kind, const QVariantMap& attributes)
{
    ExecP(QStringLiteral("DELETE FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND NAME = ?2 AND KIND = ?3"), {owner, name, kind});
    if (attributes.isEmpty()) return;
    QStringList columns{QStringLiteral("OWNER"), QStringLiteral("NAME"), QStringLiteral("KIND")};
    QStringList marks{QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3")};
    QVariantList values{owner, name, kind};
    for (auto i = attributes.begin(); i != attributes.end(); ++i) {
        columns << i.key();
        values << i.value();
        // The mark is numbered after its value is added: three values are there already, so the
        // first attribute becomes ?4.
        marks << QStringLiteral("?%1").arg(values.size());
    }
    ExecP(QStringLiteral("INSERT INTO \"KS$PHYSICAL\"(%1) VALUES (%2)").arg(columns.join(u','), marks.join(u',')), values);
}

} // namespace dac::standin
