// Materialized views of the stand-in: a container table of the view's name holding the
// query's rows as of the last build, both in KS$OBJECTS (TABLE and MATERIALIZED VIEW, as
// Oracle lists them) and the view's settings in KS$MVIEWS behind USER_/ALL_/DBA_MVIEWS and
// ALL_SNAPSHOTS; the container's physical attributes in KS$PHYSICAL as a table's. ON PREBUILT
// TABLE registers an existing table, which outlives the view. Refreshed on demand and completely
// only: fast refresh, refresh at commit and refresh jobs are refused.
//
// Materialized view logs are kept as what was asked for (KS$MVIEW_LOGS, the filter columns, the
// log table in KS$OBJECTS and KS$COLUMNS) but log nothing: their table has no rows to read, and
// reading it is refused rather than shown empty.

#include <QHash>

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinValues.h"

namespace dac::standin {

using namespace ddl;

namespace {

// Builds the "OWNER"."NAME" form that the DROP refusals show in their messages; it is text for
// errors, not an identifier for SQL.
QString QuotedOwnerName(const QString& owner, const QString& name)
{
    // Both names go in with one arg call, which fills the places in a single pass. With two
    // chained calls, a name that itself contains %2 would be taken for a place to fill.
    return QStringLiteral("\"%1\".\"%2\"").arg(owner, name);
}

} // namespace

namespace {

// Words that end a run of physical attributes in CREATE MATERIALIZED VIEW [LOG].
bool EndsPhysical(const TCur& c, int k)
{
    const TTok& t = c.T[k];
    // Only Word tokens count, so a token of another kind that happens to read like a clause word
    // does not cut a run short.
    if (t.Kind != TTokKind::Word) return false;
    static const QStringList words = {QStringLiteral("BUILD"), QStringLiteral("NEVER"), QStringLiteral("REFRESH"),
                                      QStringLiteral("ENABLE"), QStringLiteral("DISABLE"), QStringLiteral("USING"),
                                      QStringLiteral("AS"), QStringLiteral("WITH"), QStringLiteral("INCLUDING"),
                                      QStringLiteral("EXCLUDING"), QStringLiteral("PURGE")};
    if (words.contains(t.Upper)) return true;
    // Looks one token ahead and answers false at the end of the statement. FOR and ON alone are
    // not enough to end a run: they do so only as FOR UPDATE and ON PREBUILT.
    const auto next = [&](const char* w) { return k + 1 < int(c.T.size()) && c.T[k + 1].Is(w); };
    return (t.Upper == QLatin1String("FOR") && next("UPDATE")) || (t.Upper == QLatin1String("ON") && next("PREBUILT"));
}

// The physical attributes from the cursor up to the next clause of the statement (kind TABLE or
// INDEX, as ReadPhysical reads them); the cursor moves past them.
TToks PhysicalRun(TCur& c)
{
    // The depth count keeps words inside parentheses from ending the run. In TABLESPACE TS STORAGE
    // (INITIAL 64K) BUILD IMMEDIATE the run goes through the closing parenthesis and the cursor is
    // left on BUILD. When no clause word follows, the run takes the rest of the statement.
    int j = c.I, depth = 0;
    for (; j < int(c.T.size()); ++j) {
        if (c.T[j].Kind == TTokKind::Symbol && c.T[j].Text == QLatin1String("(")) ++depth;
        else if (c.T[j].Kind == TTokKind::Symbol && c.T[j].Text == QLatin1String(")")) --depth;
        else if (depth == 0 && j > c.I && EndsPhysical(c, j)) break;
    }
    TToks run(c.T.begin() + c.I, c.T.begin() + j);
    c.I = j;
    return run;
}

// Tells by the current token alone whether a clause loop should hand over to PhysicalRun. A word
// missing from this list is refused when it opens a run, though it passes in the middle of one,
// since PhysicalRun stops only at the words of EndsPhysical.
bool StartsPhysical(const TCur& c)
{
    static const char* const words[] = {"TABLESPACE", "PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "STORAGE", "LOGGING",
                                        "NOLOGGING", "COMPRESS", "NOCOMPRESS", "CACHE", "NOCACHE", "PARALLEL", "NOPARALLEL"};
    for (const char* w : words)
        if (c.At(w)) return true;
    return false;
}

} // namespace

// Works in three stages: the clause loop gathers settings into locals, the checks compare them
// with the query and the catalog, and only then are the container and the catalog rows written. A
// new check belongs before the first Exec, so that a refused statement leaves nothing behind.
void TStandinSession::CreateMaterializedView(const QString& text, const TToks& toks)
{
    TCur c{toks};
    c.Expect("CREATE", QStringLiteral("ORA-00901: invalid CREATE command"));
    c.Expect("MATERIALIZED", QStringLiteral("ORA-00901: invalid CREATE command"));
    c.Expect("VIEW", QStringLiteral("ORA-00901: invalid CREATE command"));
    if (c.At("LOG")) {
        // The whole token list is passed on, not the cursor; the log's method sets its own cursor
        // past these four words.
        CreateMaterializedViewLog(toks);
        return;
    }
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    QStringList aliases;
    if (c.Sym("(")) {
        const int e = c.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        c.NamesUpTo(e, aliases);
    }
    // The clauses before AS: how it is built, stored, indexed and refreshed.
    QString build = QStringLiteral("IMMEDIATE"), method = QStringLiteral("FORCE"), mode = QStringLiteral("DEMAND");
    QString rewrite = QStringLiteral("N"), with = QStringLiteral("PRIMARY KEY"), updatable = QStringLiteral("N"), noIndex = QStringLiteral("N");
    bool prebuilt = false, withGiven = false, storageGiven = false;
    QVariantMap physical;
    // Clauses may come in any order and may repeat, the last one winning. Each branch must either
    // move the cursor or raise an error, or the loop would not end.
    while (!c.End() && !c.At("AS")) {
        if (StartsPhysical(c)) {
            const QVariantMap a = ReadPhysical(PhysicalRun(c), 0, QStringLiteral("TABLE"), false);
            // Physical attributes may stand in several runs with other clauses between them, so
            // each run is merged into one map; a key given again replaces the earlier value.
            for (auto i = a.begin(); i != a.end(); ++i) physical.insert(i.key(), i.value());
            storageGiven = true;
        } else if (c.Eat("BUILD")) {
            if (c.Eat("IMMEDIATE")) build = QStringLiteral("IMMEDIATE");
            else if (c.Eat("DEFERRED")) build = QStringLiteral("DEFERRED");
            else Ora(QStringLiteral("ORA-00905: missing keyword"));
            // BUILD counts as storage, just as the physical attributes do. The flag is weighed
            // against ON PREBUILT TABLE only after the loop, so the pair is refused whichever of
            // the two is written first.
            storageGiven = true;
        } else if (c.At("ON") && c.At("PREBUILT", 1)) {
            c.I += 2;
            c.Expect("TABLE", QStringLiteral("ORA-00905: missing keyword"));
            if (c.Eat("WITH") || c.Eat("WITHOUT")) {
                c.Expect("REDUCED", QStringLiteral("ORA-00905: missing keyword"));
                c.Expect("PRECISION", QStringLiteral("ORA-00905: missing keyword"));
            }
            prebuilt = true;
        } else if (c.Eat("NEVER")) {
            c.Expect("REFRESH", QStringLiteral("ORA-00905: missing keyword"));
            // NEVER is recorded both as the method and as the mode, replacing the defaults FORCE
            // and DEMAND.
            method = mode = QStringLiteral("NEVER");
        } else if (c.Eat("REFRESH")) {
            // Its parts in any order, as Oracle takes them.
            for (;;) {
                // The refusals are tested anew on each turn, before the accepted parts, so that a
                // refused part is caught wherever it stands: REFRESH COMPLETE ON COMMIT takes
                // COMPLETE on the first turn and is refused on the second.
                if (c.At("FAST")) NotSupported(QStringLiteral("fast refresh of materialized views (REFRESH FAST: no materialized view logs)"));
                if (c.At("ON") && c.At("COMMIT", 1)) NotSupported(QStringLiteral("refresh of materialized views at commit (REFRESH ON COMMIT)"));
                if (c.At("START") || c.At("NEXT"))
                    NotSupported(QStringLiteral("scheduled refresh of materialized views (REFRESH %1)").arg(c.Cur().Upper));
                if (c.Eat("COMPLETE")) method = QStringLiteral("COMPLETE");
                else if (c.Eat("FORCE")) method = QStringLiteral("FORCE");
                else if (c.At("ON") && c.At("DEMAND", 1)) c.I += 2;
                else if (c.Eat("WITH")) {
                    if (c.Eat("ROWID")) with = QStringLiteral("ROWID");
                    else if (c.Eat("PRIMARY")) {
                        c.Expect("KEY", QStringLiteral("ORA-00905: missing keyword"));
                        with = QStringLiteral("PRIMARY KEY");
                    } else Ora(QStringLiteral("ORA-00905: missing keyword"));
                    // The variable with starts out as PRIMARY KEY, so its value cannot tell a
                    // written clause from the default. This flag can, and the test for the
                    // master's key is made only when the clause was written.
                    withGiven = true;
                } else if (c.At("USING") && (c.At("TRUSTED", 1) || c.At("ENFORCED", 1))) {
                    // Which constraints a refresh may trust: a complete refresh runs the query either way.
                    c.I += 2;
                    c.Expect("CONSTRAINTS", QStringLiteral("ORA-00905: missing keyword"));
                } else if (c.At("USING") && !c.At("INDEX", 1) && !c.At("NO", 1)) {
                    NotSupported(QStringLiteral("REFRESH USING %1").arg(c.I + 1 < int(toks.size()) ? toks[c.I + 1].Upper : QString()));
                } else break;
            }
        } else if (c.At("USING") && c.At("NO", 1) && c.At("INDEX", 2)) {
            c.I += 3;
            noIndex = QStringLiteral("Y");
        } else if (c.At("USING") && c.At("INDEX", 1)) {
            // The index Oracle makes with the view: the stand-in's container has none, but what
            // the clause says is read as Oracle reads it.
            c.I += 2;
            ReadPhysical(PhysicalRun(c), 0, QStringLiteral("INDEX"), false);
        } else if (c.At("FOR") && c.At("UPDATE", 1)) {
            c.I += 2;
            updatable = QStringLiteral("Y");
        } else if ((c.At("ENABLE") || c.At("DISABLE")) && c.At("QUERY", 1)) {
            // The choice is read before the cursor moves on, because At looks at the current
            // token. The branch after this one takes ENABLE or DISABLE without QUERY, so it has to
            // stay behind this one.
            rewrite = c.At("ENABLE") ? QStringLiteral("Y") : QStringLiteral("N");
            c.I += 2;
            c.Expect("REWRITE", QStringLiteral("ORA-00905: missing keyword"));
        } else if (c.At("ENABLE") || c.At("DISABLE")) {
            Ora(QStringLiteral("ORA-00905: missing keyword"));
        } else {
            NotSupported(QStringLiteral("this materialized view clause (%1)").arg(c.Cur().Kind == TTokKind::Word ? c.Cur().Upper : c.Cur().Text));
        }
    }
    // A prebuilt table has its own storage: the grammar gives it no physical or build clause.
    if (prebuilt && storageGiven) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
    c.Expect("AS", QStringLiteral("ORA-00905: missing keyword"));
    if (c.End()) Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    // From here on c.I marks the first token of the query and must not move: the QUERY text kept
    // in KS$MVIEWS is cut from the statement between c.I and its end.
    const TToks query(toks.begin() + c.I, toks.end());
    if (ClassifyStatement(query).Kind != TStmtKind::Select) Ora(QStringLiteral("ORA-00928: missing SELECT keyword"));
    const TTranslated tr = TranslateDml(query, Resolver());
    // The query is stored and run with the definition itself, where no values could be supplied
    // for binds.
    if (!tr.BindNames.isEmpty()) Ora(QStringLiteral("ORA-01027: bind variables not allowed for data definition operations"));
    // ObjectType gives the types held under a name, separated by line breaks, since a view and its
    // container share one name. The view is tested for first: otherwise creating it a second time
    // would report ORA-00955 instead of ORA-12006.
    const QStringList existing = ObjectType(owner, name).split(u'\n', Qt::SkipEmptyParts);
    if (existing.contains(QStringLiteral("MATERIALIZED VIEW")))
        Ora(QStringLiteral("ORA-12006: a materialized view with the same user.name already exists"));
    if (prebuilt) {
        if (!existing.contains(QStringLiteral("TABLE")))
            Ora(QStringLiteral("ORA-12059: prebuilt table \"%1\".\"%2\" does not exist").arg(owner, name));
    } else if (!existing.isEmpty()) {
        Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));
    }
    // A primary key view of one table needs that table's key.
    if (withGiven && with == QLatin1String("PRIMARY KEY") && tr.FromTables.size() == 1) {
        // The master comes as OWNER.NAME and is split at the first dot, so HR.EMP gives HR and
        // EMP. What the catalog does not list as a TABLE, such as a view, is not asked for a key,
        // and a query over two or more tables never gets here.
        const QString master = tr.FromTables.first();
        const QString mOwner = master.section(u'.', 0, 0), mName = master.section(u'.', 1);
        if (MetaExists(mOwner, mName, QStringLiteral("TABLE"))
            && QueryP(QStringLiteral("SELECT 1 FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2 AND CONSTRAINT_TYPE = 'P'"),
                      {mOwner, mName}).isEmpty())
            Ora(QStringLiteral("ORA-12014: table '%1' does not contain a primary key constraint").arg(mName));
    }

    std::vector<TOraColumn> cols = DescribeQuery(tr);
    if (!aliases.isEmpty()) {
        // The names in the parentheses replace the query's own by position, so both lists must be
        // equally long: (A, B) over a query of three columns is refused.
        if (aliases.size() != int(cols.size())) Ora(QStringLiteral("ORA-01730: invalid number of column names specified"));
        for (size_t i = 0; i < cols.size(); ++i) cols[i].Name = aliases[int(i)];
    }
    // True only when the container is filled here. For BUILD DEFERRED and for a prebuilt table it
    // is false, and the row in KS$MVIEWS then says NA with a null date as its last refresh.
    const bool built = !prebuilt && build == QLatin1String("IMMEDIATE");
    if (prebuilt) {
        // The count of recorded columns is the test of shape: a query of three columns over a
        // table with two is refused. An empty result is tested first, as count[0][0] would
        // otherwise read past the end.
        const auto count = QueryP(QStringLiteral("SELECT COUNT(*) FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name});
        if (count.isEmpty() || count[0][0].toLongLong() != qint64(cols.size()))
            Ora(QStringLiteral("ORA-12060: shape of prebuilt table does not match definition query"));
        build = QStringLiteral("PREBUILT");
    } else {
        QStringList defs;
        // The definitions follow the order of the query's columns, which the INSERT depends on: it
        // names no columns, so SQLite matches the values to them by position.
        for (const TOraColumn& col : cols) defs << Quote(col.Name) + u' ' + PhysicalType(col);
        const QString phys = Quote(PhysicalName(owner, name));
        Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(phys, defs.join(QStringLiteral(", "))));
        if (built) Exec(QStringLiteral("INSERT INTO %1 %2").arg(phys, tr.Sql));
        AddObject(owner, name, QStringLiteral("TABLE"));
        RecordColumns(owner, name, cols);
        RecordPhysical(owner, name, QStringLiteral("TABLE"), physical);
    }
    // The view gets an entry of its own beside the container's TABLE entry. That is what lets DROP
    // ... PRESERVE TABLE remove the view alone and leave an ordinary table.
    AddObject(owner, name, QStringLiteral("MATERIALIZED VIEW"));
    ExecP(QStringLiteral("INSERT INTO \"KS$MVIEWS\"(OWNER, MVIEW_NAME, QUERY, REWRITE_ENABLED, REFRESH_MODE, REFRESH_METHOD, BUILD_MODE,"
                         " LAST_REFRESH_TYPE, LAST_REFRESH_DATE, UPDATABLE, REFRESH_WITH, USE_NO_INDEX, PREBUILT)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
          {owner, name, Original(text, toks, c.I, int(toks.size())), rewrite, mode, method, build,
           built ? QStringLiteral("COMPLETE") : QStringLiteral("NA"),
           built ? QVariant(CalendarStorageText(FServer->Now().WithKind(db::TCalendarValue::ckDate))) : QVariant(), updatable, with,
           noIndex, prebuilt ? QStringLiteral("YES") : QStringLiteral("NO")});
}

// Returns true when the statement was a DROP of a materialized view or its log and has been
// carried out, false when the caller still has to deal with it. For DROP TABLE it only objects to
// containers and log tables and otherwise returns false, so it must run before the table is
// dropped.
bool TStandinSession::DropMaterializedView(const TToks& toks)
{
    TCur c{toks};
    // Token 0 is DROP, which the caller has already recognised.
    c.I = 1;
    if (c.Eat("TABLE")) {
        // The container goes only with its view.
        if (c.End() || !c.Cur().IsName()) return false;
        QString owner, name;
        c.Qualified(owner, name, FSchema);
        if (ObjectType(owner, name).split(u'\n').contains(QStringLiteral("MATERIALIZED VIEW")))
            Ora(QStringLiteral("ORA-12083: must use DROP MATERIALIZED VIEW to drop %1").arg(QuotedOwnerName(owner, name)));
        if (IsMViewLogTable(owner, name))
            Ora(QStringLiteral("ORA-32417: must use DROP MATERIALIZED VIEW LOG to drop %1").arg(QuotedOwnerName(owner, name)));
        return false;
    }
    if (!c.Eat("MATERIALIZED")) return false;
    c.Expect("VIEW", QStringLiteral("ORA-00950: invalid DROP option"));
    if (c.At("LOG")) {
        DropMaterializedViewLog(toks);
        return true;
    }
    QString owner, name;
    c.Qualified(owner, name, FSchema);
    bool preserve = false;
    if (c.Eat("PRESERVE")) {
        c.Expect("TABLE", QStringLiteral("ORA-00905: missing keyword"));
        preserve = true;
    }
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    if (!ObjectType(owner, name).split(u'\n').contains(QStringLiteral("MATERIALIZED VIEW")))
        Ora(QStringLiteral("ORA-12003: materialized view %1 does not exist").arg(QuotedOwnerName(owner, name)));
    // A prebuilt table was there before the view and stays after it.
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$MVIEWS\" WHERE OWNER = ?1 AND MVIEW_NAME = ?2 AND PREBUILT = 'YES'"), {owner, name}).isEmpty())
        preserve = true;
    // The view's settings and its MATERIALIZED VIEW entry go in both cases. With the container
    // preserved, its TABLE entry, columns and physical attributes remain, and a later DROP TABLE
    // on it is no longer refused here.
    ExecP(QStringLiteral("DELETE FROM \"KS$MVIEWS\" WHERE OWNER = ?1 AND MVIEW_NAME = ?2"), {owner, name});
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'MATERIALIZED VIEW'"), {owner, name});
    if (preserve) return true;   // the container stays, a table of its own
    Exec(QStringLiteral("DROP TABLE %1").arg(Quote(PhysicalName(owner, name))));
    DropTableMeta(owner, name);
    return true;
}

// Refuses DML whose target is a materialized view not created FOR UPDATE. The set of such views is
// kept between calls and read again only when the server's schema generation differs, so whatever
// changes KS$MVIEWS must also lead to a new generation, or this check works from an old set.
void TStandinSession::CheckNotMaterializedView(const TToks& toks)
{
    // Most databases have none: read once per change of the schema.
    const int generation = FServer->SchemaGeneration();
    if (generation != FMViewsGeneration) {
        FMViews.clear();
        // FOR UPDATE views take DML.
        for (const QVariantList& r : QueryP(QStringLiteral("SELECT OWNER, MVIEW_NAME FROM \"KS$MVIEWS\" WHERE COALESCE(UPDATABLE, 'N') <> 'Y'")))
            FMViews.insert(PhysicalName(r[0].toString(), r[1].toString()));
        // Stored only after the set is filled: if the query throws, the old number remains and the
        // next call reads again. The number was taken before the query, so a change made meanwhile
        // shows up as a new generation next time.
        FMViewsGeneration = generation;
    }
    // With no such views the statement's tokens are not searched for a target at all, which keeps
    // the check cheap for ordinary DML.
    if (FMViews.isEmpty()) return;
    const QString target = DmlTarget(toks);
    // The set holds physical names, so DmlTarget has to give the target in the same form as
    // PhysicalName; an empty target means there is nothing to compare.
    if (!target.isEmpty() && FMViews.contains(target))
        Ora(QStringLiteral("ORA-01732: data manipulation operation not legal on this view"));
}

// CREATE MATERIALIZED VIEW LOG ON [schema.]table [physical attributes, CACHE, PARALLEL]
//   [WITH {OBJECT ID | PRIMARY KEY | ROWID | SEQUENCE}[, ...] [(column, ...)]]
//   [{INCLUDING | EXCLUDING} NEW VALUES]
void TStandinSession::CreateMaterializedViewLog(const TToks& toks)
{
    TCur c{toks};
    // Skips CREATE MATERIALIZED VIEW LOG, tokens 0 to 3, which CreateMaterializedView has already
    // checked.
    c.I = 4;
    c.Expect("ON", QStringLiteral("ORA-00905: missing keyword"));
    QString owner, master;
    // Remembers where the name starts, since Qualified moves the cursor past it and NoSuchTable
    // takes the token's position.
    const int nameAt = c.I;
    c.Qualified(owner, master, FSchema);
    if (!MetaExists(owner, master, QStringLiteral("TABLE"))) NoSuchTable(toks, nameAt);
    QVariantMap physical;
    bool rowids = false, primaryKey = false, objectId = false, sequence = false;
    QStringList filter;
    QString newValues = QStringLiteral("NO");
    while (!c.End()) {
        if (StartsPhysical(c)) {
            const TToks run = PhysicalRun(c);
            // The log table's options: no row movement, compression or read-only state of its own.
            for (const TTok& t : run)
                if (t.Is("MOVEMENT") || t.Is("COMPRESS") || t.Is("ORGANIZATION")) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
            const QVariantMap a = ReadPhysical(run, 0, QStringLiteral("TABLE"), false);
            for (auto i = a.begin(); i != a.end(); ++i) physical.insert(i.key(), i.value());
        } else if (c.Eat("WITH")) {
            bool item = true;
            // Each turn reads one item, and a comma or an opening parenthesis asks for another.
            // WITH ROWID, SEQUENCE (SAL, DEPTNO) takes ROWID, goes on at the comma, takes
            // SEQUENCE, and goes on at the parenthesis to read the two names. The column list ends
            // the clause, and a comma left without an item after it is refused.
            while (item) {
                if (c.Eat("ROWID")) rowids = true;
                else if (c.Eat("SEQUENCE")) sequence = true;
                else if (c.At("PRIMARY")) { c.I++; c.Expect("KEY", QStringLiteral("ORA-00905: missing keyword")); primaryKey = true; }
                else if (c.At("OBJECT")) { c.I++; c.Expect("ID", QStringLiteral("ORA-00905: missing keyword")); objectId = true; }
                else if (c.At("COMMIT")) NotSupported(QStringLiteral("materialized view logs WITH COMMIT SCN"));
                else if (c.Sym("(")) {
                    const int e = c.Close();
                    if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                    c.NamesUpTo(e, filter);
                    break;
                } else Ora(QStringLiteral("ORA-00905: missing keyword"));
                item = c.EatSym(",");
                if (!item && c.Sym("(")) item = true;   // the column list follows the last item directly
            }
        } else if (c.At("INCLUDING") || c.At("EXCLUDING")) {
            newValues = c.At("INCLUDING") ? QStringLiteral("YES") : QStringLiteral("NO");
            ++c.I;
            c.Expect("NEW", QStringLiteral("ORA-00905: missing keyword"));
            c.Expect("VALUES", QStringLiteral("ORA-00905: missing keyword"));
        } else if (c.At("PURGE") || c.At("PARTITION") || c.At("FOR")) {
            NotSupported(QStringLiteral("CREATE MATERIALIZED VIEW LOG ... %1").arg(c.Cur().Upper));
        } else {
            Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        }
    }
    // A log names its rows by the primary key unless it records rowids or object ids, as Oracle's does.
    if (!rowids && !objectId) primaryKey = true;
    if (!QueryP(QStringLiteral("SELECT 1 FROM \"KS$MVIEW_LOGS\" WHERE LOG_OWNER = ?1 AND MASTER = ?2"), {owner, master}).isEmpty())
        Ora(QStringLiteral("ORA-12000: a materialized view log already exists on table '%1'").arg(master));
    QStringList keyColumns;
    // Ordered by position so that a key of several columns appears in the log table in the key's
    // own order.
    for (const QVariantList& r : QueryP(QStringLiteral("SELECT CC.COLUMN_NAME FROM \"KS$CONSTRAINTS\" K JOIN \"KS$CONS_COLUMNS\" CC"
                                                       " ON CC.OWNER = K.OWNER AND CC.CONSTRAINT_NAME = K.CONSTRAINT_NAME"
                                                       " WHERE K.OWNER = ?1 AND K.TABLE_NAME = ?2 AND K.CONSTRAINT_TYPE = 'P' ORDER BY CC.POSITION"),
                                        {owner, master}))
        keyColumns << r[0].toString();
    if (primaryKey && keyColumns.isEmpty()) Ora(QStringLiteral("ORA-12014: table '%1' does not contain a primary key constraint").arg(master));
    // The master's columns, in its order, for the log table's columns.
    QHash<QString, QVariantList> masterColumns;
    // The order of this SELECT is fixed by masterColumn below, which reads the type and its
    // lengths as r[1] to r[6]. The rows are kept in a hash and are only looked up by name, so
    // their order does not matter.
    for (const QVariantList& r : QueryP(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, CHAR_LENGTH, CHAR_USED"
                                                       " FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, master}))
        masterColumns.insert(r[0].toString(), r);
    for (const QString& f : filter)
        if (!masterColumns.contains(f)) Ora(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(f));
    // Oracle leaves the key's columns out of the filter list: the key is logged anyway.
    QStringList filterOnly;
    // With EMPNO as the logged key, the list (EMPNO, SAL, SAL) leaves SAL alone. If the log
    // records only rowids, EMPNO stays in the list, as nothing else would then bring it into the
    // log table.
    for (const QString& f : filter)
        if (!(primaryKey && keyColumns.contains(f)) && !filterOnly.contains(f)) filterOnly << f;
    // The prefix takes 6 of the 128 characters, so a master's name is kept whole up to 122 and cut
    // beyond that. Two masters of one owner that agree in their first 122 characters lead to the
    // same log name, and the second log is refused by the next check.
    const QString logTable = (QStringLiteral("MLOG$_") + master).left(128);
    if (!ObjectType(owner, logTable).isEmpty()) Ora(QStringLiteral("ORA-00955: name is already used by an existing object"));

    // The first write of this method; the refusals above all come before it. The log table exists
    // in the catalog only: no CREATE TABLE is run for it, which is why dropping the log needs no
    // DROP TABLE either.
    AddObject(owner, logTable, QStringLiteral("TABLE"));
    RecordPhysical(owner, logTable, QStringLiteral("TABLE"), physical);
    // Each call of column takes the next number, so the order of the calls below is the order of
    // the log table's columns: the key, the filter columns, then the log's own.
    int id = 1;
    const auto column = [&](const QString& n, const QString& type, const QVariant& length, const QVariant& precision = {},
                            const QVariant& scale = {}, const QVariant& charLength = {}, const QVariant& charUsed = {}) {
        ExecP(QStringLiteral("INSERT INTO \"KS$COLUMNS\"(OWNER, TABLE_NAME, COLUMN_NAME, COLUMN_ID, DATA_TYPE, DATA_LENGTH, DATA_PRECISION,"
                             " DATA_SCALE, NULLABLE, CHAR_LENGTH, CHAR_USED) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'Y', ?9, ?10)"),
              {owner, logTable, n, id++, type, length, precision, scale, charLength, charUsed});
    };
    const auto masterColumn = [&](const QString& n) {
        // The name must be one that masterColumns holds: for an unknown one, [] would insert an
        // empty list and r[1] would read past its end. Filter names were checked against the hash
        // above.
        const QVariantList& r = masterColumns[n];
        column(n, r[1].toString(), r[2], r[3], r[4], r[5], r[6]);
    };
    if (primaryKey)
        for (const QString& k : keyColumns) masterColumn(k);
    for (const QString& f : filterOnly) masterColumn(f);
    if (objectId) column(QStringLiteral("SYS_NC_OID$"), QStringLiteral("RAW"), 16);
    if (rowids) column(QStringLiteral("M_ROW$$"), QStringLiteral("VARCHAR2"), 255, {}, {}, 255, QStringLiteral("B"));
    if (sequence) column(QStringLiteral("SEQUENCE$$"), QStringLiteral("NUMBER"), 22);
    column(QStringLiteral("SNAPTIME$$"), QStringLiteral("DATE"), 7);
    column(QStringLiteral("DMLTYPE$$"), QStringLiteral("VARCHAR2"), 1, {}, {}, 1, QStringLiteral("B"));
    column(QStringLiteral("OLD_NEW$$"), QStringLiteral("VARCHAR2"), 1, {}, {}, 1, QStringLiteral("B"));
    column(QStringLiteral("CHANGE_VECTOR$$"), QStringLiteral("RAW"), 255);
    column(QStringLiteral("XID$$"), QStringLiteral("NUMBER"), 22);
    const auto yes = [](bool b) { return b ? QStringLiteral("YES") : QStringLiteral("NO"); };
    // Must be said before the log is relied on: IsMViewLogTable asks MayHold first and answers
    // false without a query when the server knows of no log.
    FServer->Holds(TStandinServer::TRareObject::MViewLog);
    // FILTER_COLUMNS reflects the reduced list, not the one written: WITH PRIMARY KEY (EMPNO) on a
    // table keyed by EMPNO records NO.
    ExecP(QStringLiteral("INSERT INTO \"KS$MVIEW_LOGS\"(LOG_OWNER, MASTER, LOG_TABLE, ROWIDS, PRIMARY_KEY, OBJECT_ID, FILTER_COLUMNS,"
                         " SEQUENCE, INCLUDE_NEW_VALUES) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
          {owner, master, logTable, yes(rowids), yes(primaryKey), yes(objectId), yes(!filterOnly.isEmpty()), yes(sequence), newValues});
    int position = 1;
    for (const QString& f : filterOnly)
        ExecP(QStringLiteral("INSERT INTO \"KS$MVIEW_LOG_FILTER_COLS\"(OWNER, NAME, COLUMN_NAME, POSITION) VALUES (?1, ?2, ?3, ?4)"),
              {owner, master, f, position++});
}

// DROP MATERIALIZED VIEW LOG ON [schema.]table
void TStandinSession::DropMaterializedViewLog(const TToks& toks)
{
    TCur c{toks};
    c.I = 4;
    c.Expect("ON", QStringLiteral("ORA-00905: missing keyword"));
    QString owner, master;
    const int nameAt = c.I;
    c.Qualified(owner, master, FSchema);
    if (!c.End()) Ora(QStringLiteral("ORA-00933: SQL command not properly ended"));
    if (!MetaExists(owner, master, QStringLiteral("TABLE"))) NoSuchTable(toks, nameAt);
    // A missing log is an error for the statement, whereas DropMViewLogsOf passes over it in
    // silence, so the test has to be made here.
    if (QueryP(QStringLiteral("SELECT 1 FROM \"KS$MVIEW_LOGS\" WHERE LOG_OWNER = ?1 AND MASTER = ?2"), {owner, master}).isEmpty())
        Ora(QStringLiteral("ORA-12002: there is no materialized view log on table \"%1\".\"%2\"").arg(owner, master));
    DropMViewLogsOf(owner, master);
}

// Removes what CreateMaterializedViewLog recorded for a master. It does nothing when the master
// has no log, so it can be called without asking first.
void TStandinSession::DropMViewLogsOf(const QString& owner, const QString& master)
{
    const auto log = QueryP(QStringLiteral("SELECT LOG_TABLE FROM \"KS$MVIEW_LOGS\" WHERE LOG_OWNER = ?1 AND MASTER = ?2"), {owner, master});
    if (log.isEmpty()) return;
    // The log table's name is read from KS$MVIEW_LOGS rather than built again from the master's,
    // and it has to be read before that row is deleted.
    const QVariantList t{owner, log[0][0].toString()};
    ExecP(QStringLiteral("DELETE FROM \"KS$COLUMNS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), t);
    ExecP(QStringLiteral("DELETE FROM \"KS$PHYSICAL\" WHERE OWNER = ?1 AND NAME = ?2 AND KIND = 'TABLE'"), t);
    ExecP(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TABLE'"), t);
    // These last two tables are keyed by the master's name, not by the log table's, so they take
    // other values than the three deletes above.
    ExecP(QStringLiteral("DELETE FROM \"KS$MVIEW_LOG_FILTER_COLS\" WHERE OWNER = ?1 AND NAME = ?2"), {owner, master});
    ExecP(QStringLiteral("DELETE FROM \"KS$MVIEW_LOGS\" WHERE LOG_OWNER = ?1 AND MASTER = ?2"), {owner, master});
}

bool TStandinSession::IsMViewLogTable(const QString& owner, const QString& name)
{
    // MayHold only says that a log is possible: false settles the answer without a query, while
    // true still needs the lookup by log table name.
    if (!FServer->MayHold(TStandinServer::TRareObject::MViewLog)) return false;
    return !QueryP(QStringLiteral("SELECT 1 FROM \"KS$MVIEW_LOGS\" WHERE LOG_OWNER = ?1 AND LOG_TABLE = ?2"), {owner, name}).isEmpty();
}

} // namespace dac::standin
