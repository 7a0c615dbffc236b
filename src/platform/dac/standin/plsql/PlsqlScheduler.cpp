// DBMS_SCHEDULER: chains with their steps and rules, programs with their arguments, jobs with
// their argument values, job classes, named schedules, and SYS's windows and window groups, kept
// in the KS$SCHED_ tables (the ALL_, DBA_ and USER_SCHEDULER_ views) with their ALL_OBJECTS rows,
// so that grants on them are recorded. Nothing is ever run. Each call commits, as Oracle's do.
// Credentials and rule sets of one's own are not made here: the calls that need them are
// ORA-03001.

#include <QRegularExpression>

#include "platform/dac/standin/plsql/PlsqlRun.h"
#include "platform/dac/standin/StandinSql.h"

namespace dac::standin::plsql {

namespace {

[[noreturn]] void Fail(int code, const QString& message)
{
    TPlError e;
    e.Code = code;
    e.Message = message;
    throw e;
}

QString Quoted(const QString& owner, const QString& name)
{
    return QStringLiteral("\"%1\".\"%2\"").arg(owner, name);
}

QString Flag(bool on)
{
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The kinds of scheduler objects: table, name column and object type.
struct TKind {
    const char* Table;
    const char* NameColumn;
    const char* ObjectType;
};
const TKind kChain{"KS$SCHED_CHAINS", "CHAIN_NAME", "CHAIN"};
const TKind kProgram{"KS$SCHED_PROGRAMS", "PROGRAM_NAME", "PROGRAM"};
const TKind kJob{"KS$SCHED_JOBS", "JOB_NAME", "JOB"};
const TKind kSchedule{"KS$SCHED_SCHEDULES", "SCHEDULE_NAME", "SCHEDULE"};

// A window's duration as its view writes it, INTERVAL DAY(3) TO SECOND(0): "+000 02:00:00".
QVariant DurationText(const QVariant& value)
{
    static const QRegularExpression ds(QStringLiteral("^\\s*([+-]?)0*(\\d+) (\\d\\d:\\d\\d:\\d\\d)"));
    if (value.isNull()) return value;
    const auto m = ds.match(value.toString());
    if (!m.hasMatch()) return value;
    return QStringLiteral("%1%2 %3").arg(m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(m.captured(2).toInt(), 3, 10, QLatin1Char('0'))
        .arg(m.captured(3));
}

// A calendar string names its frequency.
bool IsCalendar(const QString& text)
{
    static const QRegularExpression freq(QStringLiteral("(^|;)\\s*FREQ\\s*="), QRegularExpression::CaseInsensitiveOption);
    return text.contains(freq);
}

// DROP_JOB, DROP_PROGRAM and DROP_JOB_CLASS: a list of names separated by commas, dropped in
// turn. Each call commits first, as the scheduler's calls do. On a name that fails, the drops
// before it are kept (STOP_ON_FIRST_ERROR) or none is made (TRANSACTIONAL); ABSORB_ERRORS would
// go on and list the failures in SCHEDULER_BATCH_ERRORS, which is not kept here.
template <class TArg, class TFlag>
void DropJobsProgramsOrClasses(IHost& host, const QString& proc, const TArg& arg, const TFlag& flag)
{
    const QString schema = host.Schema();
    const bool dropJob = proc == QLatin1String("DROP_JOB");
    const bool dropClass = proc == QLatin1String("DROP_JOB_CLASS");
    const bool force = flag("FORCE");
    const bool defer = dropJob && flag("DEFER");
    QString semantics = QStringLiteral("STOP_ON_FIRST_ERROR");
    if (dropJob && !arg("COMMIT_SEMANTICS").IsNull()) semantics = ValueText(arg("COMMIT_SEMANTICS").V).trimmed().toUpper();
    const bool transactional = semantics == QLatin1String("TRANSACTIONAL");
    const bool absorb = semantics == QLatin1String("ABSORB_ERRORS");
    if ((force && defer) || (transactional && force) || (!transactional && !absorb && semantics != QLatin1String("STOP_ON_FIRST_ERROR")))
        Fail(27361, QStringLiteral("ORA-27361: scheduler API invoked with illegal or inconsistent arguments"));
    const char* formal = dropJob ? "JOB_NAME" : dropClass ? "JOB_CLASS_NAME" : "PROGRAM_NAME";
    const auto missing = [](const QString& owner, const QString& name) {
        Fail(27476, QStringLiteral("ORA-27476: %1 does not exist").arg(Quoted(owner, name)));
    };
    const auto dependants = [](const QString& owner, const QString& name) {
        Fail(27479, QStringLiteral("ORA-27479: Cannot drop %1 because other objects depend on it").arg(Quoted(owner, name)));
    };
    const auto dropObject = [&](const QString& owner, const QString& name, const char* type) {
        host.Exec(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
                  {owner, name, QLatin1String(type)});
        host.Exec(QStringLiteral("DELETE FROM \"KS$TAB_PRIVS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name});
    };
    const auto dropJobRow = [&](const QString& owner, const QString& name) {
        host.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_JOB_ARGS\" WHERE OWNER = ?1 AND JOB_NAME = ?2"), {owner, name});
        host.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_JOBS\" WHERE OWNER = ?1 AND JOB_NAME = ?2"), {owner, name});
        dropObject(owner, name, "JOB");
    };
    const auto isClass = [&](const QString& name) {
        return !host.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_JOB_CLASSES\" WHERE JOB_CLASS_NAME = ?1"), {name}).isEmpty();
    };
    // One name of the list: its checks, then (apply) its drop. The checks come before any change,
    // so a list can be checked whole first.
    const auto dropOne = [&](const QString& given, bool apply) {
        if (dropJob) {
            const auto [owner, name] = SplitSchemaName(given, schema);
            if (!host.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_JOBS\" WHERE OWNER = ?1 AND JOB_NAME = ?2"), {owner, name}).isEmpty()) {
                if (apply) dropJobRow(owner, name);
                return;
            }
            // A job class (SYS's) names all its jobs; the class itself stays.
            if (owner != QLatin1String("SYS") || !isClass(name)) missing(owner, name);
            if (!apply) return;
            for (const QVariantList& job : host.Query(QStringLiteral("SELECT OWNER, JOB_NAME FROM \"KS$SCHED_JOBS\" WHERE JOB_CLASS = ?1"), {name}))
                dropJobRow(job.value(0).toString(), job.value(1).toString());
            return;
        }
        if (dropClass) {
            const auto [owner, name] = SplitSchemaName(given, QStringLiteral("SYS"));
            if (owner != QLatin1String("SYS") || !isClass(name)) missing(owner, name);
            if (name == QLatin1String("DEFAULT_JOB_CLASS")) NotSupported(QStringLiteral("DBMS_SCHEDULER.DROP_JOB_CLASS of DEFAULT_JOB_CLASS"));
            const bool used = !host.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_JOBS\" WHERE JOB_CLASS = ?1"), {name}).isEmpty();
            if (used && !force) dependants(owner, name);
            if (!apply) return;
            // Its jobs are disabled and go to the default class.
            host.Exec(QStringLiteral("UPDATE \"KS$SCHED_JOBS\" SET ENABLED = 'FALSE', JOB_CLASS = 'DEFAULT_JOB_CLASS' WHERE JOB_CLASS = ?1"), {name});
            host.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_JOB_CLASSES\" WHERE JOB_CLASS_NAME = ?1"), {name});
            dropObject(owner, name, "JOB CLASS");
            return;
        }
        const auto [owner, name] = SplitSchemaName(given, schema);
        if (host.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_PROGRAMS\" WHERE OWNER = ?1 AND PROGRAM_NAME = ?2"), {owner, name}).isEmpty())
            missing(owner, name);
        const bool used = !host.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_JOBS\" WHERE PROGRAM_OWNER = ?1 AND PROGRAM_NAME = ?2"), {owner, name}).isEmpty();
        if (used && !force) dependants(owner, name);
        if (!apply) return;
        // Its jobs are disabled; they still name it.
        host.Exec(QStringLiteral("UPDATE \"KS$SCHED_JOBS\" SET ENABLED = 'FALSE' WHERE PROGRAM_OWNER = ?1 AND PROGRAM_NAME = ?2"), {owner, name});
        host.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_PROGRAM_ARGS\" WHERE OWNER = ?1 AND PROGRAM_NAME = ?2"), {owner, name});
        host.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_PROGRAMS\" WHERE OWNER = ?1 AND PROGRAM_NAME = ?2"), {owner, name});
        dropObject(owner, name, "PROGRAM");
    };
    if (arg(formal).IsNull()) missing(schema, QString());
    QStringList names = ValueText(arg(formal).V).split(u',');
    for (QString& n : names) n = n.trimmed();
    host.EndTransaction(true);
    if (transactional) {
        // All or nothing: the first failing name's error, before anything is dropped.
        for (const QString& n : names) dropOne(n, false);
    } else if (absorb) {
        bool failed = false;
        for (const QString& n : names) {
            try {
                dropOne(n, false);
            } catch (...) {
                failed = true;
            }
        }
        if (failed) NotSupported(QStringLiteral("DBMS_SCHEDULER.DROP_JOB with ABSORB_ERRORS over a name that fails"));
    }
    // STOP_ON_FIRST_ERROR keeps the drops before a failing name.
    for (const QString& n : names) {
        try {
            dropOne(n, true);
        } catch (...) {
            host.EndTransaction(true);
            throw;
        }
    }
    host.EndTransaction(true);
}

} // namespace

void TEngine::DbmsScheduler(const QString& proc, const QStringList& formals, std::vector<TValue>& args)
{
    const QString schema = FHost.Schema();
    static const TValue none;
    const auto arg = [&](const char* formal) -> const TValue& {
        const qsizetype at = formals.indexOf(QLatin1String(formal));
        return at < 0 ? none : args[size_t(at)];
    };
    const auto has = [&](const char* formal) { return formals.contains(QLatin1String(formal)); };
    const auto text = [&](const char* formal) { return arg(formal).IsNull() ? QVariant() : QVariant(ValueText(arg(formal).V)); };
    const auto flag = [&](const char* formal) { return !arg(formal).IsNull() && arg(formal).V.toBool(); };
    const auto exists = [&](const TKind& k, const QString& owner, const QString& name) {
        return !FHost.Query(QStringLiteral("SELECT 1 FROM \"%1\" WHERE OWNER = ?1 AND %2 = ?2").arg(QLatin1String(k.Table), QLatin1String(k.NameColumn)),
                            {owner, name})
                    .isEmpty();
    };
    // The object a name gives, which must exist.
    const auto existing = [&](const TKind& k, const char* formal) {
        const auto [owner, name] = SplitSchemaName(ValueText(arg(formal).V), schema);
        if (arg(formal).IsNull() || !exists(k, owner, name)) Fail(27476, QStringLiteral("ORA-27476: %1 does not exist").arg(Quoted(owner, name)));
        return std::pair{owner, name};
    };
    // The object a name gives, which must not exist yet.
    const auto fresh = [&](const TKind& k, const char* formal) {
        const auto [owner, name] = SplitSchemaName(ValueText(arg(formal).V), schema);
        if (arg(formal).IsNull() || name.isEmpty()) Fail(27452, QStringLiteral("ORA-27452: %1 is an invalid name for a database object.").arg(ValueText(arg(formal).V)));
        // One namespace for the scheduler's objects of a schema.
        for (const TKind* other : {&kChain, &kProgram, &kJob, &kSchedule})
            if (exists(*other, owner, name)) Fail(27477, QStringLiteral("ORA-27477: %1 already exists").arg(Quoted(owner, name)));
        return std::pair{owner, name};
    };
    const auto addObject = [&](const QString& owner, const QString& name, const char* type) {
        FHost.Exec(QStringLiteral("INSERT OR REPLACE INTO \"KS$OBJECTS\"(OWNER, OBJECT_NAME, OBJECT_TYPE, CREATED, LAST_DDL_TIME, STATUS, TEMPORARY,"
                                  " GENERATED) VALUES (?1, ?2, ?3, KS_SYSDATE(), KS_SYSDATE(), 'VALID', 'N', 'N')"),
                   {owner, name, QLatin1String(type)});
    };
    const auto dropObject = [&](const QString& owner, const QString& name, const char* type) {
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = ?3"),
                   {owner, name, QLatin1String(type)});
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$TAB_PRIVS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2"), {owner, name});
    };
    // "owner.name" of another object, as the views keep it in two columns.
    const auto ownerAndName = [&](const char* formal) {
        return SplitSchemaName(ValueText(arg(formal).V), schema);
    };
    const auto commit = [&] { FHost.EndTransaction(true); };

    if (proc == QLatin1String("CREATE_CHAIN")) {
        const auto [owner, name] = fresh(kChain, "CHAIN_NAME");
        if (!arg("RULE_SET_NAME").IsNull()) NotSupported(QStringLiteral("DBMS_SCHEDULER.CREATE_CHAIN with a rule set of one's own"));
        // The chain's own rule set, as Oracle names the ones it makes.
        const qint64 n = FHost.Query(QStringLiteral("SELECT COUNT(*) + 1 FROM \"KS$SCHED_CHAINS\"")).value(0).value(0).toLongLong();
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_CHAINS\"(OWNER, CHAIN_NAME, RULE_SET_OWNER, RULE_SET_NAME, ENABLED, EVALUATION_INTERVAL,"
                                  " USER_RULE_SET, COMMENTS) VALUES (?1, ?2, ?1, ?3, 'FALSE', ?4, 'FALSE', ?5)"),
                   {owner, name, QStringLiteral("SCHED_RULESET$%1").arg(n), text("EVALUATION_INTERVAL"), text("COMMENTS")});
        addObject(owner, name, kChain.ObjectType);
        commit();
        return;
    }
    if (proc == QLatin1String("DEFINE_CHAIN_STEP") || proc == QLatin1String("DEFINE_CHAIN_EVENT_STEP")) {
        const auto [owner, chain] = existing(kChain, "CHAIN_NAME");
        const QString step = SplitSchemaName(ValueText(arg("STEP_NAME").V), QString()).second;
        QVariantList row{owner, chain, step, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                         QString(), text("TIMEOUT")};
        if (proc == QLatin1String("DEFINE_CHAIN_STEP")) {
            const auto [programOwner, program] = ownerAndName("PROGRAM_NAME");
            row[3] = programOwner;
            row[4] = program;
            row[11] = QStringLiteral("PROGRAM");
        } else if (has("EVENT_SCHEDULE_NAME")) {
            const auto [scheduleOwner, scheduleName] = ownerAndName("EVENT_SCHEDULE_NAME");
            row[5] = scheduleOwner;
            row[6] = scheduleName;
            row[11] = QStringLiteral("EVENT_SCHEDULE");
        } else {
            // "[owner.]queue[, agent]"
            const QString spec = ValueText(arg("QUEUE_SPEC").V);
            const auto [queueOwner, queue] = SplitSchemaName(spec.section(u',', 0, 0).trimmed(), schema);
            row[7] = queueOwner;
            row[8] = queue;
            row[9] = spec.contains(u',') ? QVariant(spec.section(u',', 1).trimmed()) : QVariant();
            row[10] = text("EVENT_CONDITION");
            row[11] = QStringLiteral("EVENT_QUEUE");
        }
        // A step defined again is replaced; its flags stay.
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_CHAIN_STEPS\"(OWNER, CHAIN_NAME, STEP_NAME, PROGRAM_OWNER, PROGRAM_NAME,"
                                  " EVENT_SCHEDULE_OWNER, EVENT_SCHEDULE_NAME, EVENT_QUEUE_OWNER, EVENT_QUEUE_NAME, EVENT_QUEUE_AGENT,"
                                  " EVENT_CONDITION, STEP_TYPE, TIMEOUT, SKIP, PAUSE, PAUSE_BEFORE, RESTART_ON_RECOVERY, RESTART_ON_FAILURE)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 'FALSE', 'FALSE', 'FALSE', 'FALSE', 'FALSE')"
                                  " ON CONFLICT(OWNER, CHAIN_NAME, STEP_NAME) DO UPDATE SET PROGRAM_OWNER = excluded.PROGRAM_OWNER,"
                                  " PROGRAM_NAME = excluded.PROGRAM_NAME, EVENT_SCHEDULE_OWNER = excluded.EVENT_SCHEDULE_OWNER,"
                                  " EVENT_SCHEDULE_NAME = excluded.EVENT_SCHEDULE_NAME, EVENT_QUEUE_OWNER = excluded.EVENT_QUEUE_OWNER,"
                                  " EVENT_QUEUE_NAME = excluded.EVENT_QUEUE_NAME, EVENT_QUEUE_AGENT = excluded.EVENT_QUEUE_AGENT,"
                                  " EVENT_CONDITION = excluded.EVENT_CONDITION, STEP_TYPE = excluded.STEP_TYPE, TIMEOUT = excluded.TIMEOUT"),
                   row);
        commit();
        return;
    }
    if (proc == QLatin1String("DEFINE_CHAIN_RULE")) {
        const auto [owner, chain] = existing(kChain, "CHAIN_NAME");
        QString rule;
        if (arg("RULE_NAME").IsNull()) {
            const qint64 n = FHost.Query(QStringLiteral("SELECT COUNT(*) + 1 FROM \"KS$SCHED_CHAIN_RULES\"")).value(0).value(0).toLongLong();
            rule = QStringLiteral("SCHED_RULE$%1").arg(n);
        } else {
            rule = SplitSchemaName(ValueText(arg("RULE_NAME").V), QString()).second;
        }
        // A rule defined again is replaced.
        FHost.Exec(QStringLiteral("INSERT OR REPLACE INTO \"KS$SCHED_CHAIN_RULES\"(OWNER, CHAIN_NAME, RULE_OWNER, RULE_NAME, CONDITION, ACTION,"
                                  " COMMENTS) VALUES (?1, ?2, ?1, ?3, ?4, ?5, ?6)"),
                   {owner, chain, rule, text("CONDITION"), text("ACTION"), text("COMMENTS")});
        commit();
        return;
    }
    if (proc == QLatin1String("ALTER_CHAIN")) {
        const auto [owner, chain] = existing(kChain, "CHAIN_NAME");
        const QString attribute = ValueText(arg("ATTRIBUTE").V).trimmed().toUpper();
        static const QStringList flags{QStringLiteral("SKIP"), QStringLiteral("PAUSE"), QStringLiteral("PAUSE_BEFORE"),
                                       QStringLiteral("RESTART_ON_RECOVERY"), QStringLiteral("RESTART_ON_FAILURE")};
        if (!flags.contains(attribute)) NotSupported(QStringLiteral("DBMS_SCHEDULER.ALTER_CHAIN of the attribute %1").arg(attribute));
        // A list of steps, separated by commas.
        for (const QString& given : ValueText(arg("STEP_NAME").V).split(u',')) {
            const QString step = SplitSchemaName(given.trimmed(), QString()).second;
            if (FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_CHAIN_STEPS\" WHERE OWNER = ?1 AND CHAIN_NAME = ?2 AND STEP_NAME = ?3"),
                            {owner, chain, step})
                    .isEmpty())
                Fail(27476, QStringLiteral("ORA-27476: %1 does not exist").arg(Quoted(owner, chain) + QStringLiteral(".\"%1\"").arg(step)));
            FHost.Exec(QStringLiteral("UPDATE \"KS$SCHED_CHAIN_STEPS\" SET %1 = ?4 WHERE OWNER = ?1 AND CHAIN_NAME = ?2 AND STEP_NAME = ?3").arg(attribute),
                       {owner, chain, step, Flag(flag("VALUE"))});
        }
        commit();
        return;
    }
    if (proc == QLatin1String("DROP_CHAIN")) {
        const auto [owner, chain] = existing(kChain, "CHAIN_NAME");
        for (const char* table : {"KS$SCHED_CHAIN_STEPS", "KS$SCHED_CHAIN_RULES", "KS$SCHED_CHAINS"})
            FHost.Exec(QStringLiteral("DELETE FROM \"%1\" WHERE OWNER = ?1 AND CHAIN_NAME = ?2").arg(QLatin1String(table)), {owner, chain});
        dropObject(owner, chain, kChain.ObjectType);
        commit();
        return;
    }
    if (proc == QLatin1String("DROP_JOB") || proc == QLatin1String("DROP_PROGRAM") || proc == QLatin1String("DROP_JOB_CLASS")) {
        DropJobsProgramsOrClasses(FHost, proc, arg, flag);
        return;
    }
    if (proc == QLatin1String("ENABLE") || proc == QLatin1String("DISABLE")) {
        // A list of chains, programs and jobs, separated by commas.
        const QString to = Flag(proc == QLatin1String("ENABLE"));
        for (const QString& given : ValueText(arg("NAME").V).split(u',')) {
            const auto [owner, name] = SplitSchemaName(given.trimmed(), schema);
            const TKind* kind = nullptr;
            for (const TKind* k : {&kChain, &kProgram, &kJob})
                if (exists(*k, owner, name)) kind = k;
            // Windows and window groups are SYS's, named with or without the owner.
            const auto [sysOwner, sysObject] = SplitSchemaName(given.trimmed(), QStringLiteral("SYS"));
            if (!kind && sysOwner == QLatin1String("SYS")) {
                const char* const tables[][2] = {{"KS$SCHED_WINDOWS", "WINDOW_NAME"}, {"KS$SCHED_WINDOW_GROUPS", "WINDOW_GROUP_NAME"}};
                bool found = false;
                for (const auto& t : tables) {
                    if (FHost.Query(QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 = ?1").arg(QLatin1String(t[0]), QLatin1String(t[1])), {sysObject}).isEmpty())
                        continue;
                    FHost.Exec(QStringLiteral("UPDATE \"%1\" SET ENABLED = ?2 WHERE %2 = ?1").arg(QLatin1String(t[0]), QLatin1String(t[1])), {sysObject, to});
                    found = true;
                }
                if (found) continue;
            }
            if (!kind) Fail(27476, QStringLiteral("ORA-27476: %1 does not exist").arg(Quoted(owner, name)));
            FHost.Exec(QStringLiteral("UPDATE \"%1\" SET ENABLED = ?3 WHERE OWNER = ?1 AND %2 = ?2").arg(QLatin1String(kind->Table), QLatin1String(kind->NameColumn)),
                       {owner, name, to});
        }
        commit();
        return;
    }
    if (proc == QLatin1String("CREATE_PROGRAM")) {
        const auto [owner, name] = fresh(kProgram, "PROGRAM_NAME");
        const QString type = ValueText(arg("PROGRAM_TYPE").V).trimmed().toUpper();
        if (type != QLatin1String("PLSQL_BLOCK") && type != QLatin1String("STORED_PROCEDURE") && type != QLatin1String("EXECUTABLE"))
            Fail(27452, QStringLiteral("ORA-27452: %1 is an invalid name for a database object.").arg(ValueText(arg("PROGRAM_TYPE").V)));
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_PROGRAMS\"(OWNER, PROGRAM_NAME, PROGRAM_TYPE, PROGRAM_ACTION, NUMBER_OF_ARGUMENTS,"
                                  " ENABLED, COMMENTS) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
                   {owner, name, type, text("PROGRAM_ACTION"), arg("NUMBER_OF_ARGUMENTS").IsNull() ? qint64(0) : arg("NUMBER_OF_ARGUMENTS").V.toLongLong(),
                    Flag(flag("ENABLED")), text("COMMENTS")});
        addObject(owner, name, kProgram.ObjectType);
        commit();
        return;
    }
    if (proc == QLatin1String("DEFINE_PROGRAM_ARGUMENT") || proc == QLatin1String("DEFINE_METADATA_ARGUMENT")) {
        const auto [owner, name] = existing(kProgram, "PROGRAM_NAME");
        const qint64 position = arg("ARGUMENT_POSITION").V.toLongLong();
        const qint64 count = FHost.Query(QStringLiteral("SELECT NUMBER_OF_ARGUMENTS FROM \"KS$SCHED_PROGRAMS\" WHERE OWNER = ?1 AND PROGRAM_NAME = ?2"),
                                         {owner, name})
                                 .value(0)
                                 .value(0)
                                 .toLongLong();
        if (arg("ARGUMENT_POSITION").IsNull() || position < 1 || position > count)
            Fail(27459, QStringLiteral("ORA-27459: A program argument position was out of range."));
        const bool metadata = proc == QLatin1String("DEFINE_METADATA_ARGUMENT");
        FHost.Exec(QStringLiteral("INSERT OR REPLACE INTO \"KS$SCHED_PROGRAM_ARGS\"(OWNER, PROGRAM_NAME, ARGUMENT_NAME, ARGUMENT_POSITION,"
                                  " METADATA_ATTRIBUTE, ARGUMENT_TYPE, DEFAULT_VALUE, OUT_ARGUMENT) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
                   {owner, name, arg("ARGUMENT_NAME").IsNull() ? QVariant() : QVariant(ValueText(arg("ARGUMENT_NAME").V).toUpper()), position,
                    metadata ? QVariant(ValueText(arg("METADATA_ATTRIBUTE").V).toUpper()) : QVariant(),
                    metadata ? QVariant() : QVariant(ValueText(arg("ARGUMENT_TYPE").V).toUpper()), metadata ? QVariant() : text("DEFAULT_VALUE"),
                    Flag(!metadata && flag("OUT_ARGUMENT"))});
        commit();
        return;
    }
    if (proc == QLatin1String("CREATE_JOB")) {
        const auto [owner, name] = fresh(kJob, "JOB_NAME");
        // On a named schedule, which must exist.
        QVariant scheduleOwner, scheduleName;
        if (has("SCHEDULE_NAME")) {
            const auto [sOwner, sName] = ownerAndName("SCHEDULE_NAME");
            if (arg("SCHEDULE_NAME").IsNull() || !exists(kSchedule, sOwner, sName))
                Fail(27476, QStringLiteral("ORA-27476: %1 does not exist").arg(Quoted(sOwner, sName)));
            scheduleOwner = sOwner;
            scheduleName = sName;
        }
        const QString jobClass = arg("JOB_CLASS").IsNull() ? QStringLiteral("DEFAULT_JOB_CLASS") : ValueText(arg("JOB_CLASS").V).trimmed().toUpper();
        if (FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_JOB_CLASSES\" WHERE JOB_CLASS_NAME = ?1"), {jobClass}).isEmpty())
            Fail(27476, QStringLiteral("ORA-27476: \"SYS\".\"%1\" does not exist").arg(jobClass));
        QVariant programOwner, program, type = text("JOB_TYPE"), action = text("JOB_ACTION");
        qint64 arguments = arg("NUMBER_OF_ARGUMENTS").IsNull() ? 0 : arg("NUMBER_OF_ARGUMENTS").V.toLongLong();
        if (has("PROGRAM_NAME")) {
            const auto [pOwner, pName] = ownerAndName("PROGRAM_NAME");
            const auto row = FHost.Query(QStringLiteral("SELECT NUMBER_OF_ARGUMENTS FROM \"KS$SCHED_PROGRAMS\" WHERE OWNER = ?1 AND PROGRAM_NAME = ?2"),
                                         {pOwner, pName});
            if (row.isEmpty()) Fail(27476, QStringLiteral("ORA-27476: %1 does not exist").arg(Quoted(pOwner, pName)));
            programOwner = pOwner;
            program = pName;
            type = QVariant();
            action = QVariant();
            arguments = row.value(0).value(0).toLongLong();
        } else {
            const QString t = type.toString().trimmed().toUpper();
            if (t != QLatin1String("PLSQL_BLOCK") && t != QLatin1String("STORED_PROCEDURE") && t != QLatin1String("EXECUTABLE"))
                NotSupported(QStringLiteral("DBMS_SCHEDULER.CREATE_JOB of the type %1").arg(t));
            type = t;
        }
        // A job without a repeat interval and dates runs once, at once.
        const bool calendar = !arg("REPEAT_INTERVAL").IsNull();
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_JOBS\"(OWNER, JOB_NAME, JOB_CREATOR, PROGRAM_OWNER, PROGRAM_NAME, JOB_TYPE, JOB_ACTION,"
                                  " NUMBER_OF_ARGUMENTS, SCHEDULE_TYPE, START_DATE, REPEAT_INTERVAL, END_DATE, JOB_CLASS, ENABLED, AUTO_DROP,"
                                  " NLS_ENV, COMMENTS, SCHEDULE_OWNER, SCHEDULE_NAME)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)"),
                   {owner, name, FHost.Query(QStringLiteral("SELECT KS_USER()")).value(0).value(0), programOwner, program, type, action, arguments,
                    scheduleName.isValid() ? QStringLiteral("NAMED") : calendar ? QStringLiteral("CALENDAR") : QStringLiteral("ONCE"),
                    text("START_DATE"), text("REPEAT_INTERVAL"), text("END_DATE"),
                    jobClass, Flag(flag("ENABLED")), Flag(arg("AUTO_DROP").IsNull() || flag("AUTO_DROP")),
                    QStringLiteral("NLS_LANGUAGE='AMERICAN' NLS_TERRITORY='AMERICA' NLS_DATE_FORMAT='%1'").arg(FHost.NlsDateFormat()),
                    text("COMMENTS"), scheduleOwner, scheduleName});
        // The program's arguments, without values yet.
        if (program.isValid())
            FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_JOB_ARGS\"(OWNER, JOB_NAME, ARGUMENT_NAME, ARGUMENT_POSITION, ARGUMENT_TYPE, VALUE,"
                                      " OUT_ARGUMENT) SELECT ?1, ?2, ARGUMENT_NAME, ARGUMENT_POSITION, ARGUMENT_TYPE, NULL, OUT_ARGUMENT"
                                      " FROM \"KS$SCHED_PROGRAM_ARGS\" WHERE OWNER = ?3 AND PROGRAM_NAME = ?4 AND METADATA_ATTRIBUTE IS NULL"),
                       {owner, name, programOwner, program});
        addObject(owner, name, kJob.ObjectType);
        commit();
        return;
    }
    if (proc == QLatin1String("SET_JOB_ARGUMENT_VALUE")) {
        const auto [owner, name] = existing(kJob, "JOB_NAME");
        const qint64 count = FHost.Query(QStringLiteral("SELECT NUMBER_OF_ARGUMENTS FROM \"KS$SCHED_JOBS\" WHERE OWNER = ?1 AND JOB_NAME = ?2"),
                                         {owner, name})
                                 .value(0)
                                 .value(0)
                                 .toLongLong();
        qint64 position = 0;
        QVariant argumentName;
        if (has("ARGUMENT_POSITION")) {
            position = arg("ARGUMENT_POSITION").V.toLongLong();
            argumentName = FHost.Query(QStringLiteral("SELECT ARGUMENT_NAME FROM \"KS$SCHED_JOB_ARGS\" WHERE OWNER = ?1 AND JOB_NAME = ?2"
                                                      " AND ARGUMENT_POSITION = ?3"),
                                       {owner, name, position})
                               .value(0)
                               .value(0);
        } else {
            // By name: only a program's arguments have names.
            argumentName = ValueText(arg("ARGUMENT_NAME").V).trimmed().toUpper();
            position = FHost.Query(QStringLiteral("SELECT ARGUMENT_POSITION FROM \"KS$SCHED_JOB_ARGS\" WHERE OWNER = ?1 AND JOB_NAME = ?2"
                                                  " AND ARGUMENT_NAME = ?3"),
                                   {owner, name, argumentName})
                           .value(0)
                           .value(0)
                           .toLongLong();
        }
        if (position < 1 || position > count) Fail(27473, QStringLiteral("ORA-27473: argument %1 does not exist").arg(
                                                              has("ARGUMENT_POSITION") ? QString::number(position) : argumentName.toString()));
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_JOB_ARGS\"(OWNER, JOB_NAME, ARGUMENT_NAME, ARGUMENT_POSITION, ARGUMENT_TYPE, VALUE,"
                                  " OUT_ARGUMENT) VALUES (?1, ?2, ?3, ?4, 'VARCHAR2', ?5, 'FALSE') ON CONFLICT(OWNER, JOB_NAME, ARGUMENT_POSITION)"
                                  " DO UPDATE SET VALUE = excluded.VALUE"),
                   {owner, name, argumentName, position, text("ARGUMENT_VALUE")});
        commit();
        return;
    }
    if (proc == QLatin1String("CREATE_JOB_CLASS")) {
        const QString name = SplitSchemaName(ValueText(arg("JOB_CLASS_NAME").V), QStringLiteral("SYS")).second;
        if (!FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_JOB_CLASSES\" WHERE JOB_CLASS_NAME = ?1"), {name}).isEmpty())
            Fail(27477, QStringLiteral("ORA-27477: \"SYS\".\"%1\" already exists").arg(name));
        const qint64 level = arg("LOGGING_LEVEL").IsNull() ? 64 : arg("LOGGING_LEVEL").V.toLongLong();
        const QString levelText = level == 32 ? QStringLiteral("OFF") : level == 64 ? QStringLiteral("RUNS")
                                  : level == 128 ? QStringLiteral("FAILED RUNS") : level == 256 ? QStringLiteral("FULL") : QString();
        if (levelText.isEmpty()) NotSupported(QStringLiteral("DBMS_SCHEDULER.CREATE_JOB_CLASS with LOGGING_LEVEL %1").arg(level));
        QVariant group;
        if (!arg("RESOURCE_CONSUMER_GROUP").IsNull()) {
            group = ValueText(arg("RESOURCE_CONSUMER_GROUP").V).trimmed().toUpper();
            if (FHost.Query(QStringLiteral("SELECT 1 FROM \"SYS.DBA_RSRC_CONSUMER_GROUPS\" WHERE CONSUMER_GROUP = ?1"), {group}).isEmpty())
                Fail(27476, QStringLiteral("ORA-27476: \"SYS\".\"%1\" does not exist").arg(group.toString()));
        }
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_JOB_CLASSES\"(JOB_CLASS_NAME, RESOURCE_CONSUMER_GROUP, SERVICE, LOGGING_LEVEL, LOG_HISTORY,"
                                  " COMMENTS) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                   {name, group, text("SERVICE"), levelText,
                    arg("LOG_HISTORY").IsNull() ? QVariant() : QVariant(arg("LOG_HISTORY").V.toLongLong()), text("COMMENTS")});
        addObject(QStringLiteral("SYS"), name, "JOB CLASS");
        commit();
        return;
    }
    const auto calendar = [&](const QVariant& value) {
        if (value.isNull() || !IsCalendar(value.toString()))
            Fail(27465, QStringLiteral("ORA-27465: invalid value %1 for attribute REPEAT_INTERVAL").arg(value.toString()));
    };
    // Windows and window groups: SYS's, one namespace, named with or without "SYS.".
    const auto sysName = [&](const QString& given) {
        const auto [owner, name] = SplitSchemaName(given.trimmed(), QStringLiteral("SYS"));
        return std::pair{owner, name};
    };
    const auto isWindow = [&](const QString& name) {
        return !FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_WINDOWS\" WHERE WINDOW_NAME = ?1"), {name}).isEmpty();
    };
    const auto isGroup = [&](const QString& name) {
        return !FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_WINDOW_GROUPS\" WHERE WINDOW_GROUP_NAME = ?1"), {name}).isEmpty();
    };
    const auto missing = [&](const QString& owner, const QString& name) {
        Fail(27476, QStringLiteral("ORA-27476: %1 does not exist").arg(Quoted(owner, name)));
    };
    const auto freshWindowName = [&](const char* formal) {
        const auto [owner, name] = sysName(ValueText(arg(formal).V));
        if (arg(formal).IsNull() || name.isEmpty())
            Fail(27452, QStringLiteral("ORA-27452: %1 is an invalid name for a database object.").arg(ValueText(arg(formal).V)));
        if (owner != QLatin1String("SYS")) NotSupported(QStringLiteral("DBMS_SCHEDULER.%1 outside the SYS schema").arg(proc));
        if (isWindow(name) || isGroup(name)) Fail(27477, QStringLiteral("ORA-27477: %1 already exists").arg(Quoted(owner, name)));
        return name;
    };
    const auto windowList = [&](const char* formal) {
        QStringList names;
        for (const QString& given : ValueText(arg(formal).V).split(u',', Qt::SkipEmptyParts)) {
            const auto [owner, name] = sysName(given);
            if (owner != QLatin1String("SYS") || !isWindow(name)) missing(owner, name);
            names << name;
        }
        return names;
    };
    const auto existingGroup = [&]() {
        const auto [owner, name] = sysName(ValueText(arg("GROUP_NAME").V));
        if (owner != QLatin1String("SYS") || !isGroup(name)) missing(owner, name);
        return name;
    };
    if (proc == QLatin1String("CREATE_WINDOW")) {
        const QString name = freshWindowName("WINDOW_NAME");
        QVariant scheduleOwner, scheduleName;
        if (has("SCHEDULE_NAME")) {
            const auto [o, n] = ownerAndName("SCHEDULE_NAME");
            if (!exists(kSchedule, o, n)) missing(o, n);
            scheduleOwner = o;
            scheduleName = n;
        } else if (!arg("REPEAT_INTERVAL").IsNull()) {
            calendar(text("REPEAT_INTERVAL"));
        }
        const QString priority = arg("WINDOW_PRIORITY").IsNull() ? QStringLiteral("LOW") : ValueText(arg("WINDOW_PRIORITY").V).trimmed().toUpper();
        if (priority != QLatin1String("LOW") && priority != QLatin1String("HIGH"))
            Fail(27465, QStringLiteral("ORA-27465: invalid value %1 for attribute WINDOW_PRIORITY").arg(priority));
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_WINDOWS\"(WINDOW_NAME, RESOURCE_PLAN, SCHEDULE_OWNER, SCHEDULE_NAME, START_DATE,"
                                  " REPEAT_INTERVAL, END_DATE, DURATION, WINDOW_PRIORITY, ENABLED, COMMENTS)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'TRUE', ?10)"),
                   {name, text("RESOURCE_PLAN"), scheduleOwner, scheduleName, text("START_DATE"), text("REPEAT_INTERVAL"), text("END_DATE"),
                    DurationText(text("DURATION")), priority, text("COMMENTS")});
        addObject(QStringLiteral("SYS"), name, "WINDOW");
        commit();
        return;
    }
    if (proc == QLatin1String("CREATE_WINDOW_GROUP")) {
        const QString name = freshWindowName("GROUP_NAME");
        const QStringList windows = arg("WINDOW_LIST").IsNull() ? QStringList() : windowList("WINDOW_LIST");
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_WINDOW_GROUPS\"(WINDOW_GROUP_NAME, ENABLED, COMMENTS) VALUES (?1, 'TRUE', ?2)"),
                   {name, text("COMMENTS")});
        for (const QString& w : windows)
            FHost.Exec(QStringLiteral("INSERT OR IGNORE INTO \"KS$SCHED_WINGROUP_MEMBERS\"(WINDOW_GROUP_NAME, WINDOW_NAME) VALUES (?1, ?2)"), {name, w});
        addObject(QStringLiteral("SYS"), name, "WINDOW GROUP");
        commit();
        return;
    }
    if (proc == QLatin1String("ADD_WINDOW_GROUP_MEMBER") || proc == QLatin1String("REMOVE_WINDOW_GROUP_MEMBER")) {
        const QString group = existingGroup();
        const bool add = proc == QLatin1String("ADD_WINDOW_GROUP_MEMBER");
        for (const QString& w : windowList("WINDOW_LIST")) {
            if (!add && FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_WINGROUP_MEMBERS\" WHERE WINDOW_GROUP_NAME = ?1 AND WINDOW_NAME = ?2"),
                                    {group, w})
                            .isEmpty())
                Fail(27481, QStringLiteral("ORA-27481: \"SYS\".\"%1\" does not contain \"SYS\".\"%2\"").arg(group, w));
            FHost.Exec(add ? QStringLiteral("INSERT OR IGNORE INTO \"KS$SCHED_WINGROUP_MEMBERS\"(WINDOW_GROUP_NAME, WINDOW_NAME) VALUES (?1, ?2)")
                           : QStringLiteral("DELETE FROM \"KS$SCHED_WINGROUP_MEMBERS\" WHERE WINDOW_GROUP_NAME = ?1 AND WINDOW_NAME = ?2"),
                       {group, w});
        }
        commit();
        return;
    }
    if (proc == QLatin1String("DROP_WINDOW")) {
        for (const QString& w : windowList("WINDOW_NAME")) {
            FHost.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_WINGROUP_MEMBERS\" WHERE WINDOW_NAME = ?1"), {w});
            FHost.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_WINDOWS\" WHERE WINDOW_NAME = ?1"), {w});
            dropObject(QStringLiteral("SYS"), w, "WINDOW");
        }
        commit();
        return;
    }
    if (proc == QLatin1String("DROP_WINDOW_GROUP")) {
        const QString group = existingGroup();
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_WINGROUP_MEMBERS\" WHERE WINDOW_GROUP_NAME = ?1"), {group});
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_WINDOW_GROUPS\" WHERE WINDOW_GROUP_NAME = ?1"), {group});
        dropObject(QStringLiteral("SYS"), group, "WINDOW GROUP");
        commit();
        return;
    }
    if (proc == QLatin1String("SET_ATTRIBUTE") || proc == QLatin1String("SET_ATTRIBUTE_NULL")) {
        const auto [owner, name] = sysName(ValueText(arg("NAME").V));
        const QString attribute = ValueText(arg("ATTRIBUTE").V).trimmed().toUpper();
        const QVariant value = proc == QLatin1String("SET_ATTRIBUTE") ? text("VALUE") : QVariant();
        if (owner == QLatin1String("SYS") && isWindow(name)) {
            static const QStringList attributes{QStringLiteral("RESOURCE_PLAN"), QStringLiteral("WINDOW_PRIORITY"), QStringLiteral("DURATION"),
                                                QStringLiteral("SCHEDULE_NAME"), QStringLiteral("START_DATE"), QStringLiteral("END_DATE"),
                                                QStringLiteral("REPEAT_INTERVAL"), QStringLiteral("COMMENTS")};
            if (!attributes.contains(attribute)) NotSupported(QStringLiteral("DBMS_SCHEDULER.%1 of the window attribute %2").arg(proc, attribute));
            if (attribute == QLatin1String("SCHEDULE_NAME")) {
                // A named schedule in place of the window's own dates and interval, or none.
                QVariant o, n;
                if (!value.isNull()) {
                    const auto [so, sn] = SplitSchemaName(value.toString(), schema);
                    if (!exists(kSchedule, so, sn)) missing(so, sn);
                    o = so;
                    n = sn;
                }
                FHost.Exec(QStringLiteral("UPDATE \"KS$SCHED_WINDOWS\" SET SCHEDULE_OWNER = ?2, SCHEDULE_NAME = ?3 WHERE WINDOW_NAME = ?1"), {name, o, n});
            } else {
                if (attribute == QLatin1String("REPEAT_INTERVAL") && !value.isNull()) calendar(value);
                QVariant v = attribute == QLatin1String("DURATION") ? DurationText(value) : value;
                if (attribute == QLatin1String("WINDOW_PRIORITY")) {
                    v = value.toString().trimmed().toUpper();
                    if (v != QLatin1String("LOW") && v != QLatin1String("HIGH"))
                        Fail(27465, QStringLiteral("ORA-27465: invalid value %1 for attribute WINDOW_PRIORITY").arg(value.toString()));
                }
                FHost.Exec(QStringLiteral("UPDATE \"KS$SCHED_WINDOWS\" SET %1 = ?2 WHERE WINDOW_NAME = ?1").arg(attribute), {name, v});
                // Dates and an interval of its own replace a named schedule.
                if (!value.isNull() && (attribute == QLatin1String("START_DATE") || attribute == QLatin1String("REPEAT_INTERVAL")))
                    FHost.Exec(QStringLiteral("UPDATE \"KS$SCHED_WINDOWS\" SET SCHEDULE_OWNER = NULL, SCHEDULE_NAME = NULL WHERE WINDOW_NAME = ?1"), {name});
            }
            commit();
            return;
        }
        if (owner == QLatin1String("SYS") && isGroup(name)) {
            if (attribute != QLatin1String("COMMENTS")) NotSupported(QStringLiteral("DBMS_SCHEDULER.%1 of the window group attribute %2").arg(proc, attribute));
            FHost.Exec(QStringLiteral("UPDATE \"KS$SCHED_WINDOW_GROUPS\" SET COMMENTS = ?2 WHERE WINDOW_GROUP_NAME = ?1"), {name, value});
            commit();
            return;
        }
    }
    if (proc == QLatin1String("CREATE_SCHEDULE")) {
        const auto [owner, name] = fresh(kSchedule, "SCHEDULE_NAME");
        calendar(text("REPEAT_INTERVAL"));
        FHost.Exec(QStringLiteral("INSERT INTO \"KS$SCHED_SCHEDULES\"(OWNER, SCHEDULE_NAME, START_DATE, REPEAT_INTERVAL, END_DATE, COMMENTS)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                   {owner, name, text("START_DATE"), text("REPEAT_INTERVAL"), text("END_DATE"), text("COMMENTS")});
        addObject(owner, name, kSchedule.ObjectType);
        commit();
        return;
    }
    if (proc == QLatin1String("DROP_SCHEDULE")) {
        const auto [owner, name] = existing(kSchedule, "SCHEDULE_NAME");
        // Jobs and windows on it keep it unless forced; forced, they are disabled.
        const bool used = !FHost.Query(QStringLiteral("SELECT 1 FROM \"KS$SCHED_JOBS\" WHERE SCHEDULE_OWNER = ?1 AND SCHEDULE_NAME = ?2"
                                                      " UNION ALL SELECT 1 FROM \"KS$SCHED_WINDOWS\" WHERE SCHEDULE_OWNER = ?1 AND SCHEDULE_NAME = ?2"),
                                       {owner, name})
                               .isEmpty();
        if (used && !flag("FORCE"))
            Fail(27479, QStringLiteral("ORA-27479: Cannot drop %1 because other objects depend on it").arg(Quoted(owner, name)));
        for (const char* table : {"KS$SCHED_JOBS", "KS$SCHED_WINDOWS"})
            FHost.Exec(QStringLiteral("UPDATE \"%1\" SET ENABLED = 'FALSE' WHERE SCHEDULE_OWNER = ?1 AND SCHEDULE_NAME = ?2").arg(QLatin1String(table)),
                       {owner, name});
        FHost.Exec(QStringLiteral("DELETE FROM \"KS$SCHED_SCHEDULES\" WHERE OWNER = ?1 AND SCHEDULE_NAME = ?2"), {owner, name});
        dropObject(owner, name, kSchedule.ObjectType);
        commit();
        return;
    }
    if (proc == QLatin1String("SET_ATTRIBUTE") || proc == QLatin1String("SET_ATTRIBUTE_NULL")) {
        // Only a schedule's attributes are changed here.
        const auto [owner, name] = SplitSchemaName(ValueText(arg("NAME").V), schema);
        const QString attribute = ValueText(arg("ATTRIBUTE").V).trimmed().toUpper();
        if (!exists(kSchedule, owner, name)) {
            for (const TKind* k : {&kChain, &kProgram, &kJob})
                if (exists(*k, owner, name)) NotSupported(QStringLiteral("DBMS_SCHEDULER.%1 of a %2").arg(proc, QString::fromLatin1(k->ObjectType)));
            Fail(27476, QStringLiteral("ORA-27476: %1 does not exist").arg(Quoted(owner, name)));
        }
        static const QStringList attributes{QStringLiteral("START_DATE"), QStringLiteral("END_DATE"), QStringLiteral("REPEAT_INTERVAL"),
                                            QStringLiteral("COMMENTS")};
        if (!attributes.contains(attribute)) NotSupported(QStringLiteral("DBMS_SCHEDULER.%1 of the schedule attribute %2").arg(proc, attribute));
        const QVariant value = proc == QLatin1String("SET_ATTRIBUTE") ? text("VALUE") : QVariant();
        if (attribute == QLatin1String("REPEAT_INTERVAL")) calendar(value);
        FHost.Exec(QStringLiteral("UPDATE \"KS$SCHED_SCHEDULES\" SET %1 = ?3 WHERE OWNER = ?1 AND SCHEDULE_NAME = ?2").arg(attribute),
                   {owner, name, value});
        commit();
        return;
    }
    NotSupported(QStringLiteral("DBMS_SCHEDULER.") + proc);
}

} // namespace dac::standin::plsql
