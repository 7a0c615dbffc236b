// Built-in packages whose bodies need more than a line: DBMS_PROFILER (each statement of a
// profiled run counted and timed per unit and line, written to the user's PLSQL_PROFILER_RUNS,
// _UNITS and _DATA tables at FLUSH_DATA and STOP_PROFILER as committed work of its own, which
// other sessions see at once and a rollback of the profiled work keeps) and
// DBMS_UTILITY.NAME_RESOLVE.

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/StandinSession.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>

namespace dac::standin::plsql {

// Runs the built-in package calls that need engine state or several statements, and keeps the
// clock of a profiled run. Builtin dispatches on the package name and ends in NAME_RESOLVE for
// whatever no earlier branch took. START_PROFILER creates FProfiler; from then on Line charges the
// time since its previous call to the line that was current, counts the new line and makes it
// current. The flush step closes the open interval with a null unit before it writes the totals.
// Line dereferences FProfiler unchecked, so it may run only while a run exists.
void TEngine::Line(const TUnit* unit, int line)
{
    TProfiler& p = *FProfiler;
    const auto now = std::chrono::steady_clock::now();
    // The interval belongs to the line entered by the previous call, so a line's time is known
    // only when the next one starts. A negative Min means no interval has been recorded yet, and
    // the first one replaces it.
    if (p.Current) {
        const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - p.Last).count();
        p.Current->Total += ns;
        p.Current->Max = std::max(p.Current->Max, ns);
        p.Current->Min = p.Current->Min < 0 ? ns : std::min(p.Current->Min, ns);
    }
    p.Last = now;
    // Cleared before the early return, so time that passes while the run is paused, or after a
    // null unit, is charged to no line.
    p.Current = nullptr;
    if (p.Paused || !unit) return;
    // Consecutive statements mostly stay in one unit, so this path skips building the key and the
    // lookup. A repeat of the same line, as in a one-line loop, needs only the cached pointer.
    if (unit == p.LastUnit) {
        if (line != p.LastLine) {
            p.LastData = &p.Units[p.LastIndex].Lines[line];
            p.LastLine = line;
        }
        ++p.LastData->Occur;
        p.Current = p.LastData;
        return;
    }
    const bool anonymous = unit->Type.isEmpty();
    const QString type = anonymous ? QStringLiteral("ANONYMOUS BLOCK") : unit->Type;
    const QString owner = anonymous ? QStringLiteral("<anonymous>") : unit->Owner;
    const QString name = anonymous ? QStringLiteral("<anonymous>") : unit->Name;
    // Named units are told apart by type, owner and name. Anonymous blocks share all three, so the
    // unit's address is added to give each block its own entry.
    const QString key = type + u'\n' + owner + u'\n' + name + (anonymous ? QString::number(quintptr(unit)) : QString());
    auto it = p.UnitIndex.find(key);
    if (it == p.UnitIndex.end()) {
        // Growing Units can move its elements. No line pointer is used across this call: Current
        // is null by now and LastData is set again below. The index stored in UnitIndex stays
        // valid because entries are only appended.
        p.Units.push_back({type, owner, name, {}});
        it = p.UnitIndex.emplace(key, p.Units.size() - 1).first;
    }
    TProfiler::TLine& l = p.Units[it->second].Lines[line];
    ++l.Occur;
    p.Current = &l;
    p.LastUnit = unit;
    p.LastIndex = it->second;
    p.LastLine = line;
    p.LastData = &l;
}

namespace {

// Only a string is bound as VARCHAR2. Everything else, an invalid or null value included, goes as
// NUMBER with IsNull set accordingly.
TOraBind Bind(const QString& name, const QVariant& value)
{
    TOraBind b;
    b.Name = name;
    b.Value = value;
    b.IsNull = !value.isValid() || value.isNull();
    b.TypeCode = value.typeId() == QMetaType::QString ? OraType::VARCHAR2 : OraType::NUMBER;
    return b;
}

} // namespace

// DBMS_STATS: GATHER_TABLE_STATS and GATHER_SCHEMA_STATS count the rows of the tables (and, unless
// CASCADE is FALSE, of their indexes) into NUM_ROWS and LAST_ANALYZED, as ANALYZE ... COMPUTE
// STATISTICS does here, committing as Oracle does. Statistics tables, partitions and the options
// other than GATHER are not modelled (ORA-03001).
TValue TEngine::DbmsStats(const QString& name, std::vector<TValue>& args)
{
    // A name as DBMS_STATS reads it: in upper case unless in double quotes.
    const auto objectName = [](const TValue& v) {
        // For example emp gives EMP and "Emp" gives Emp. The size test keeps a lone quote
        // character from counting as both the opening and the closing quote.
        const QString t = ValueText(v.V).trimmed();
        return t.size() > 1 && t.startsWith(u'"') && t.endsWith(u'"') ? t.mid(1, t.size() - 2) : t.toUpper();
    };
    const auto fail = [](const QString& message) {
        TPlError e;
        e.Code = 20000;
        e.Message = message;
        throw e;
    };
    const bool schema = name == QLatin1String("GATHER_SCHEMA_STATS");
    const QString owner = args[0].IsNull() ? FHost.Schema() : objectName(args[0]);
    // Zero-based positions in args. The table form has the table's name and the partition at 1 and
    // 2, which the schema form lacks, so the later arguments sit at other places: CASCADE is 8 for
    // a table and 6 for a schema. The caller must supply the full list, with null for what was
    // omitted.
    const int stattab = schema ? 7 : 9, statown = schema ? 10 : 11, cascade = schema ? 6 : 8;
    if (!args[size_t(stattab)].IsNull() || !args[size_t(statown)].IsNull())
        NotSupported(QStringLiteral("DBMS_STATS.%1 into a statistics table (STATTAB)").arg(name));
    if (!schema && !args[2].IsNull()) NotSupported(QStringLiteral("DBMS_STATS.GATHER_TABLE_STATS of a partition (PARTNAME)"));
    if (schema && !args[9].IsNull() && ValueText(args[9].V).trimmed().toUpper() != QLatin1String("GATHER"))
        NotSupported(QStringLiteral("DBMS_STATS.GATHER_SCHEMA_STATS with OPTIONS '%1'").arg(ValueText(args[9].V)));
    // A null CASCADE counts as true; only an explicit FALSE leaves the indexes out.
    const bool tablesOnly = !args[size_t(cascade)].IsNull() && !args[size_t(cascade)].V.toBool();
    QStringList tables;
    if (schema) {
        // Checked on its own because a schema without tables is valid and yields an empty list,
        // while an unknown user must raise an error.
        if (FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1"), {owner}).isEmpty())
            fail(QStringLiteral("ORA-20000: Schema \"%1\" does not exist or insufficient privileges").arg(owner));
        // A null TEMPORARY is read as 'N', so only tables marked otherwise are left out.
        for (const QVariantList& r : FHost.Query(QStringLiteral("SELECT OBJECT_NAME FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_TYPE = 'TABLE'"
                                                                " AND COALESCE(TEMPORARY, 'N') = 'N' ORDER BY OBJECT_NAME"),
                                                 {owner}))
            tables << r[0].toString();
    } else {
        const QString table = objectName(args[1]);
        if (FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TABLE'"),
                        {owner, table})
                .isEmpty())
            fail(QStringLiteral("ORA-20000: Unable to analyze TABLE \"%1\".\"%2\", insufficient privileges or does not exist").arg(owner, table));
        tables << table;
    }
    for (const QString& table : tables) {
        TOraBinds none;
        // Quotes inside a name are doubled so that it remains one quoted identifier. The tables
        // are analysed one by one, and an error ends the loop with the earlier tables already
        // done.
        FHost.RunStatement(QStringLiteral("ANALYZE TABLE \"%1\".\"%2\" COMPUTE STATISTICS%3")
                               .arg(QString(owner).replace(u'"', QLatin1String("\"\"")), QString(table).replace(u'"', QLatin1String("\"\"")),
                                    tablesOnly ? QStringLiteral(" FOR TABLE") : QString()),
                           none, nullptr);
    }
    return {};
}

TValue TEngine::Builtin(const QString& package, const QString& name, std::vector<TValue>& args)
{
    if (package == QLatin1String("DBMS_STATS")) return DbmsStats(name, args);
    if (package == QLatin1String("DBMS_SYSTEM")) {
        // SET_EV: every argument but the name is needed.
        for (size_t i = 0; i < 4; ++i)
            if (args[i].IsNull()) {
                TPlError e;
                e.Code = 6502;
                e.Message = QStringLiteral("ORA-06502: PL/SQL: numeric or value error");
                throw e;
            }
        // The host may leave this callback unset, which has to be tested before the call below.
        if (!FHost.Functions().SetEvent) NotSupported(QStringLiteral("DBMS_SYSTEM.SET_EV"));
        FHost.Functions().SetEvent(args[0].V.toLongLong(), args[1].V.toLongLong(), args[2].V.toLongLong(), args[3].V.toLongLong());
        return TValue();
    }
    if (package == QLatin1String("DBMS_METADATA")) return DbmsMetadata(name, args);
    if (package == QLatin1String("DBMS_ERRLOG")) return DbmsErrlog(args);
    if (package == QLatin1String("DBMS_WORKLOAD_REPOSITORY")) {
        // CREATE_SNAPSHOT: the procedure and the function record the same snapshot.
        const QString level = args[0].IsNull() ? QString() : ValueText(args[0].V).trimmed().toUpper();
        // A null level has become empty text by now and is refused in the same way as an unknown
        // one.
        if (level != QLatin1String("BESTEFFORT") && level != QLatin1String("TYPICAL") && level != QLatin1String("ALL"))
            NotSupported(QStringLiteral("DBMS_WORKLOAD_REPOSITORY.CREATE_SNAPSHOT with FLUSH_LEVEL '%1'").arg(level));
        TValue r;
        if (!FHost.Functions().CreateWorkloadSnapshot) NotSupported(QStringLiteral("DBMS_WORKLOAD_REPOSITORY.CREATE_SNAPSHOT"));
        r.V = FHost.Functions().CreateWorkloadSnapshot();
        return r;
    }
    if (package == QLatin1String("DBMS_PROFILER")) {
        // Return codes: 0 success, 1 a wrong parameter, 2 the profiler's tables cannot be written.
        auto flush = [&]() -> int {
            // Flushing or stopping without a run counts as success and writes nothing.
            if (!FProfiler) return 0;
            // Adds the time of the statement still open to its line, then leaves no line current,
            // so the time spent writing the tables is not charged to any.
            Line(nullptr, 0);
            TProfiler& p = *FProfiler;
            try {
                FHost.Autonomous([&](const IHost::TRunStatement& run) {
                    // Takes the binds by value so that the callers below can pass a braced list,
                    // while run still gets a variable it can refer to.
                    auto sql = [&](const QString& text, TOraBinds binds) { run(text, binds); };
                    // A unit's number is its index plus one. Units only grows during a run, so
                    // every flush gives a unit the same number and finds its earlier rows.
                    for (size_t u = 0; u < p.Units.size(); ++u) {
                        const auto& unit = p.Units[u];
                        TOraBinds binds{Bind(QStringLiteral("r"), p.RunId), Bind(QStringLiteral("n"), qint64(u + 1)), Bind(QStringLiteral("t"), unit.Type),
                                        Bind(QStringLiteral("o"), unit.Owner), Bind(QStringLiteral("m"), unit.Name)};
                        // The counters run from the start of the run and a flush does not reset
                        // them, so old rows are replaced, not added to. A line that ran 3 times by
                        // the first flush and 5 times by the second ends with one row saying 5,
                        // not 8.
                        sql(QStringLiteral("delete from plsql_profiler_data where runid = :r and unit_number = :n"), {binds[0], binds[1]});
                        sql(QStringLiteral("delete from plsql_profiler_units where runid = :r and unit_number = :n"), {binds[0], binds[1]});
                        sql(QStringLiteral("insert into plsql_profiler_units (runid, unit_number, unit_type, unit_owner, unit_name, unit_timestamp, total_time)"
                                           " values (:r, :n, :t, :o, :m, sysdate, 0)"),
                            binds);
                        // The minimum is raised to 0 for a line that was counted but has no
                        // interval yet, since its Min is still negative.
                        for (const auto& [line, l] : unit.Lines)
                            sql(QStringLiteral("insert into plsql_profiler_data (runid, unit_number, line#, total_occur, total_time, min_time, max_time)"
                                               " values (:r, :n, :l, :c, :t, :mi, :ma)"),
                                {Bind(QStringLiteral("r"), p.RunId), Bind(QStringLiteral("n"), qint64(u + 1)), Bind(QStringLiteral("l"), qint64(line)),
                                 Bind(QStringLiteral("c"), l.Occur), Bind(QStringLiteral("t"), l.Total), Bind(QStringLiteral("mi"), std::max<qint64>(l.Min, 0)),
                                 Bind(QStringLiteral("ma"), l.Max)});
                    }
                    // Wall-clock time since START_PROFILER, pauses included, so it can exceed the
                    // sum of the lines' times.
                    const qint64 total = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - p.Started).count();
                    sql(QStringLiteral("update plsql_profiler_runs set run_total_time = :t where runid = :r"),
                        {Bind(QStringLiteral("t"), total), Bind(QStringLiteral("r"), p.RunId)});
                });
            } catch (const rtl::EOraError&) {
                // Only database errors become a return code; any other exception goes on to the
                // caller.
                return 2;
            }
            return 0;
        };
        if (name == QLatin1String("START_PROFILER")) {
            // A second start leaves the running profile as it is, and its comments are not used.
            if (FProfiler) return TValue::Integer(0);
            auto p = std::make_unique<TProfiler>();
            try {
                // The sequence is optional. Without it the number is one above the highest stored
                // run: 8 after run 7, or 1 when the table is empty.
                const auto next = FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$SEQUENCES\" WHERE SEQUENCE_OWNER = ?1 AND SEQUENCE_NAME = 'PLSQL_PROFILER_RUNNUMBER'"),
                                              {FHost.Schema()});
                std::shared_ptr<TRowSource> rows;
                TOraBinds none;
                // The run's number from the profiler's sequence, as Oracle's own package takes it.
                const QString numberSql = next.isEmpty() ? QStringLiteral("select nvl(max(runid), 0) + 1 from plsql_profiler_runs")
                                                         : QStringLiteral("select plsql_profiler_runnumber.nextval from dual");
                FHost.RunStatement(numberSql, none, &rows);
                std::vector<TOraRow> got;
                if (rows) rows->Fetch(1, got);
                p->RunId = got.empty() ? 1 : got[0][0].toLongLong();
                // The run's row is written before FProfiler is set. If that fails the caller gets
                // 2 and no profiling begins.
                FHost.Autonomous([&](const IHost::TRunStatement& run) {
                    TOraBinds binds{Bind(QStringLiteral("r"), p->RunId), Bind(QStringLiteral("c"), args[0].V), Bind(QStringLiteral("c1"), args[1].V)};
                    run(QStringLiteral("insert into plsql_profiler_runs (runid, run_owner, run_date, run_comment, run_comment1, run_total_time)"
                                       " values (:r, user, sysdate, :c, :c1, 0)"),
                        binds);
                });
            } catch (const rtl::EOraError&) {
                return TValue::Integer(2);
            }
            // The clock starts only after the setup statements, so they are not part of the run's
            // time.
            p->Started = p->Last = std::chrono::steady_clock::now();
            FProfiler = std::move(p);
            return TValue::Integer(0);
        }
        if (name == QLatin1String("STOP_PROFILER")) {
            // The run ends whatever flush returns, so the totals in memory are gone even after a
            // 2.
            const int rc = flush();
            FProfiler.reset();
            return TValue::Integer(rc);
        }
        if (name == QLatin1String("FLUSH_DATA")) return TValue::Integer(flush());
        if (name == QLatin1String("PAUSE_PROFILER") || name == QLatin1String("RESUME_PROFILER")) {
            // The line that calls PAUSE_PROFILER still gets its time at the next call of Line,
            // because Line closes the open interval before it looks at Paused. Without a run both
            // names do nothing and return 0.
            if (FProfiler) FProfiler->Paused = name == QLatin1String("PAUSE_PROFILER");
            return TValue::Integer(0);
        }
        return TValue::Integer(1);
    }
    // DBMS_UTILITY.NAME_RESOLVE(name, context, schema, part1, part2, dblink, part1_type, object_number)
    const QString text = ValueText(args[0].V).trimmed();
    const int context = int(args[1].V.toLongLong());
    QStringList parts;
    for (const QString& part : text.split(u'.')) {
        const QString t = part.trimmed();
        // Unquoted parts are folded to upper case and quoted ones keep their case, so scott."Emp"
        // gives SCOTT and Emp.
        parts << (t.startsWith(u'"') && t.endsWith(u'"') && t.size() > 1 ? t.mid(1, t.size() - 2) : t.toUpper());
    }
    auto notFound = [&]() -> TValue {
        TPlError e;
        e.Code = 6564;
        e.Message = QStringLiteral("ORA-06564: object %1 does not exist").arg(text.toUpper());
        throw e;
    };
    // An empty name splits into one empty part, and a doubled dot as in A..B leaves an empty part
    // in the middle; both are refused here, as are more than three parts.
    if (parts.isEmpty() || parts.size() > 3 || parts.contains(QString())) notFound();
    // Context 2 is SQL's name space (tables and views as well as sequences); 4, 5, 6 and 8
    // are Java's, of which the stand-in keeps nothing.
    static const struct { int Context; const char* Types; } kinds[] = {
        {0, "TABLE VIEW"}, {1, "PROCEDURE FUNCTION PACKAGE"}, {2, "TABLE VIEW SEQUENCE"}, {3, "TRIGGER"}, {4, ""}, {5, ""},
        {6, ""}, {7, "TYPE"}, {8, ""}, {9, "INDEX"},
    };
    QStringList types;
    // Tells a valid context with no object types from an invalid number. Context 4 is known, finds
    // nothing and ends in ORA-06564; context 10 ends in ORA-20005.
    bool known = false;
    for (const auto& k : kinds)
        if (k.Context == context) known = true, types = QString::fromLatin1(k.Types).split(u' ', Qt::SkipEmptyParts);
    if (!known) {
        TPlError e;
        e.Code = 20005;
        e.Message = QStringLiteral("ORA-20005: ORU-10034: context argument must be 0 or 1 or 2 or 3 or 4 or 5 or 6 or 7 or 8 or 9");
        throw e;
    }
    auto code = [](const QString& type) {
        static const QHash<QString, int> codes = {{QStringLiteral("INDEX"), 1}, {QStringLiteral("TABLE"), 2}, {QStringLiteral("VIEW"), 4},
                                                   {QStringLiteral("SYNONYM"), 5}, {QStringLiteral("SEQUENCE"), 6}, {QStringLiteral("PROCEDURE"), 7},
                                                   {QStringLiteral("FUNCTION"), 8}, {QStringLiteral("PACKAGE"), 9}, {QStringLiteral("TRIGGER"), 12},
                                                   {QStringLiteral("TYPE"), 13}};
        return codes.value(type, 0);
    };
    // The object of that owner and name of one of the context's types, following synonyms
    // (the owner's own, then public ones).
    auto find = [&](QString owner, QString object, QString& type, qint64& id) {
        // The limit on hops ends the search when synonyms lead back to one another; the result is
        // then empty, as for a name not found.
        for (int hop = 0; hop < 8; ++hop) {
            // One owner and name can have several objects, such as a table and a trigger, so each
            // row is tested against the context's types. The type and id are set only on a match.
            for (const QVariantList& r : FHost.Query(QStringLiteral("SELECT OBJECT_TYPE, OBJECT_ID FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2"),
                                                     {owner, object}))
                if (types.contains(r[0].toString())) {
                    type = r[0].toString();
                    id = r[1].toLongLong();
                    return std::make_pair(owner, object);
                }
            auto syn = FHost.Query(QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME FROM \"KS$SYNONYMS\" WHERE OWNER = ?1 AND SYNONYM_NAME = ?2"), {owner, object});
            // The public synonyms are tried only for the name as given. Once a synonym has been
            // followed, a target that is neither an object nor a synonym of its owner ends the
            // search.
            if (syn.isEmpty() && hop == 0)
                syn = FHost.Query(QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME FROM \"KS$SYNONYMS\" WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = ?1"), {object});
            if (syn.isEmpty()) break;
            owner = syn[0][0].toString();
            object = syn[0][1].toString();
        }
        return std::make_pair(QString(), QString());
    };
    QString type, schema, part1, part2;
    qint64 id = 0;
    const QString me = FHost.Schema();
    if (parts.size() == 1) {
        std::tie(schema, part1) = find(me, parts[0], type, id);
    } else if (parts.size() == 2) {
        // package.member of the user, else owner.object
        std::tie(schema, part1) = context == 1 ? find(me, parts[0], type, id) : std::make_pair(QString(), QString());
        // With context 1 the first part may be a package of the current user, and the second part
        // is then its member, returned without being looked up. Any other outcome is dropped and
        // the name is read again as owner.object.
        if (!schema.isEmpty() && type == QLatin1String("PACKAGE")) part2 = parts[1];
        else std::tie(schema, part1) = find(parts[0], parts[1], type, id);
    } else {
        std::tie(schema, part1) = find(parts[0], parts[1], type, id);
        // Three parts can only mean owner.package.member, so another kind of object counts as not
        // found.
        if (type != QLatin1String("PACKAGE")) schema.clear();
        part2 = parts[2];
    }
    if (schema.isEmpty()) notFound();
    // A top-level procedure or function comes back as part2, with part1 empty.
    if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION")) {
        part2 = part1;
        part1.clear();
    }
    // The OUT arguments are set only after every check has passed, so a failed call leaves them as
    // they were. The list must hold all eight arguments.
    args[2] = TValue::Text(schema);
    args[3] = TValue::Text(part1);
    args[4] = TValue::Text(part2);
    args[5] = TValue();
    args[6] = TValue::Integer(code(type));
    args[7] = TValue::Integer(id);
    return {};
}

} // namespace dac::standin::plsql
