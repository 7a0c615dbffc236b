// The stand-in's DBMS_SCHEDULER for chains, programs, jobs and job classes: what the calls were
// given comes back from the dictionary views as Oracle reports it, and the refusals are Oracle's.

#include <gtest/gtest.h>

#include "core/UDM.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "support/SQLWindowFixture.h"

namespace {

class SchedulerObjectsTest : public testsupport::TSQLWindowFixture {
protected:
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    static QString One(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    QString ExecError(const QString& sql)
    {
        try {
            Exec(sql);
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_F(SchedulerObjectsTest, ChainsProgramsJobsAndClassesComeBackAsGiven)
{
    Exec(QStringLiteral(
        "begin\n"
        "  dbms_scheduler.create_program(program_name => 'LOAD_PRG', program_type => 'STORED_PROCEDURE',\n"
        "    program_action => 'loader.run', number_of_arguments => 2, comments => 'Loads');\n"
        "  dbms_scheduler.define_program_argument(program_name => 'LOAD_PRG', argument_position => 1, argument_name => 'src',\n"
        "    argument_type => 'VARCHAR2', default_value => 'inbox');\n"
        "  dbms_scheduler.define_metadata_argument(program_name => 'LOAD_PRG', metadata_attribute => 'job_name', argument_position => 2);\n"
        "  dbms_scheduler.enable('LOAD_PRG');\n"
        "  dbms_scheduler.create_chain(chain_name => 'NIGHTLY', evaluation_interval => '+000 00:05:00', comments => 'Every night');\n"
        "  dbms_scheduler.define_chain_step('NIGHTLY', 'LOAD', 'SCOTT.LOAD_PRG');\n"
        "  dbms_scheduler.define_chain_event_step(chain_name => 'NIGHTLY', step_name => 'WAIT_FILE',\n"
        "    event_condition => 'tab.user_data.kind = ''FILE''', queue_spec => 'SCOTT.EVENTS_Q, LISTENER');\n"
        "  dbms_scheduler.alter_chain('NIGHTLY', 'LOAD', 'SKIP', true);\n"
        "  dbms_scheduler.alter_chain('NIGHTLY', 'WAIT_FILE', 'PAUSE', true);\n"
        "  dbms_scheduler.define_chain_rule('NIGHTLY', 'TRUE', 'START LOAD', 'R_START', 'It''s the start');\n"
        "  dbms_scheduler.define_chain_rule('NIGHTLY', 'LOAD COMPLETED', 'END');\n"
        "  dbms_scheduler.enable('NIGHTLY');\n"
        "  dbms_scheduler.create_job_class(job_class_name => 'BATCH_CLASS', resource_consumer_group => 'BATCH_GROUP',\n"
        "    logging_level => dbms_scheduler.logging_failed_runs, log_history => 30, comments => 'Batches');\n"
        "  dbms_scheduler.create_job(job_name => 'LOAD_JOB', program_name => 'LOAD_PRG', repeat_interval => 'FREQ=DAILY;BYHOUR=2',\n"
        "    job_class => 'BATCH_CLASS', auto_drop => false, comments => 'Nightly load');\n"
        "  dbms_scheduler.set_job_argument_value('LOAD_JOB', 1, 'outbox');\n"
        "  dbms_scheduler.create_job(job_name => 'PURGE_JOB', job_type => 'PLSQL_BLOCK', job_action => 'begin null; end;',\n"
        "    enabled => true);\n"
        "end;"));
    const struct {
        const char* Sql;
        const char* Expected;
    } rows[] = {
        {"select program_type || '/' || program_action || '/' || number_of_arguments || '/' || enabled || '/' || comments "
         "from all_scheduler_programs where program_name = 'LOAD_PRG'",
         "STORED_PROCEDURE/loader.run/2/TRUE/Loads"},
        {"select argument_name || '/' || argument_type || '/' || default_value || '/' || metadata_attribute "
         "from user_scheduler_program_args where program_name = 'LOAD_PRG' and argument_position = 1",
         "SRC/VARCHAR2/inbox/"},
        {"select metadata_attribute from dba_scheduler_program_args where argument_position = 2", "JOB_NAME"},
        {"select rule_set_owner || '/' || number_of_rules || '/' || number_of_steps || '/' || enabled || '/' || evaluation_interval "
         "|| '/' || user_rule_set || '/' || comments from all_scheduler_chains where chain_name = 'NIGHTLY'",
         "SCOTT/2/2/TRUE/+000 00:05:00/FALSE/Every night"},
        {"select step_type || '/' || program_owner || '.' || program_name || '/' || skip || '/' || pause "
         "from all_scheduler_chain_steps where step_name = 'LOAD'",
         "PROGRAM/SCOTT.LOAD_PRG/TRUE/FALSE"},
        {"select step_type || '/' || event_queue_owner || '.' || event_queue_name || '/' || event_queue_agent || '/' || "
         "event_condition || '/' || pause from all_scheduler_chain_steps where step_name = 'WAIT_FILE'",
         "EVENT_QUEUE/SCOTT.EVENTS_Q/LISTENER/tab.user_data.kind = 'FILE'/TRUE"},
        {"select rule_owner || '/' || condition || '/' || action || '/' || comments from all_scheduler_chain_rules "
         "where rule_name = 'R_START'",
         "SCOTT/TRUE/START LOAD/It's the start"},
        {"select count(*) from all_scheduler_chain_rules where rule_name like 'SCHED_RULE$%' and action = 'END'", "1"},
        {"select owner || '/' || resource_consumer_group || '/' || logging_level || '/' || log_history || '/' || comments "
         "from all_scheduler_job_classes where job_class_name = 'BATCH_CLASS'",
         "SYS/BATCH_GROUP/FAILED RUNS/30/Batches"},
        {"select program_owner || '.' || program_name || '/' || job_type || '/' || number_of_arguments || '/' || repeat_interval "
         "|| '/' || job_class || '/' || enabled || '/' || auto_drop || '/' || state || '/' || comments "
         "from all_scheduler_jobs where job_name = 'LOAD_JOB'",
         "SCOTT.LOAD_PRG//2/FREQ=DAILY;BYHOUR=2/BATCH_CLASS/FALSE/FALSE/DISABLED/Nightly load"},
        {"select argument_name || '/' || value from all_scheduler_job_args where job_name = 'LOAD_JOB' and argument_position = 1",
         "SRC/outbox"},
        {"select job_type || '/' || job_action || '/' || job_class || '/' || enabled || '/' || auto_drop || '/' || state "
         "from user_scheduler_jobs where job_name = 'PURGE_JOB'",
         "PLSQL_BLOCK/begin null; end;/DEFAULT_JOB_CLASS/TRUE/TRUE/SCHEDULED"},
        {"select count(*) from all_objects where owner = 'SCOTT' and object_type in ('CHAIN', 'PROGRAM', 'JOB')", "4"},
        {"select owner from all_objects where object_type = 'JOB CLASS' and object_name = 'BATCH_CLASS'", "SYS"},
        {"select count(*) from dba_rsrc_consumer_groups where consumer_group in ('DEFAULT_CONSUMER_GROUP', 'OTHER_GROUPS', "
         "'SYS_GROUP', 'LOW_GROUP', 'BATCH_GROUP', 'INTERACTIVE_GROUP')",
         "6"},
        {"select count(*) from all_scheduler_job_run_details", "0"},
        {"select count(*) from all_scheduler_job_log", "0"},
        {"select count(*) from all_scheduler_notifications", "0"},
    };
    for (const auto& r : rows) EXPECT_EQ(One(QLatin1String(r.Sql)).toStdString(), r.Expected) << r.Sql;

    // Grants on them are recorded as on any object.
    Exec(QStringLiteral("grant execute on load_prg to system"));
    Exec(QStringLiteral("grant alter on load_job to system"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_tab_privs where table_name in ('LOAD_PRG', 'LOAD_JOB')")), QStringLiteral("2"));

    const struct {
        const char* Call;
        const char* Error;
    } refusals[] = {
        {"dbms_scheduler.create_chain('NIGHTLY')", "ORA-27477: \"SCOTT\".\"NIGHTLY\" already exists"},
        {"dbms_scheduler.create_program('NIGHTLY', 'PLSQL_BLOCK', 'null;')", "ORA-27477: \"SCOTT\".\"NIGHTLY\" already exists"},
        {"dbms_scheduler.define_chain_step('NOPE', 'S1', 'LOAD_PRG')", "ORA-27476: \"SCOTT\".\"NOPE\" does not exist"},
        {"dbms_scheduler.alter_chain('NIGHTLY', 'NOPE', 'SKIP', true)", "ORA-27476: \"SCOTT\".\"NIGHTLY\".\"NOPE\" does not exist"},
        {"dbms_scheduler.enable('NOPE')", "ORA-27476: \"SCOTT\".\"NOPE\" does not exist"},
        {"dbms_scheduler.create_job(job_name => 'J2', program_name => 'NOPE_PRG')", "ORA-27476: \"SCOTT\".\"NOPE_PRG\" does not exist"},
        {"dbms_scheduler.create_job(job_name => 'J3', job_type => 'PLSQL_BLOCK', job_action => 'null;', job_class => 'NOPE')",
         "ORA-27476: \"SYS\".\"NOPE\" does not exist"},
        {"dbms_scheduler.create_job_class('BATCH_CLASS')", "ORA-27477: \"SYS\".\"BATCH_CLASS\" already exists"},
        {"dbms_scheduler.create_chain('OWN_RULES', rule_set_name => 'MY_RULES')", "ORA-03001"},
        {"dbms_scheduler.define_program_argument('LOAD_PRG', 3, 'x', 'VARCHAR2')", "ORA-27459"},
    };
    for (const auto& r : refusals) {
        const QString error = ExecError(QStringLiteral("begin %1; end;").arg(QLatin1String(r.Call)));
        EXPECT_TRUE(error.startsWith(QLatin1String(r.Error))) << r.Call << ": " << error.toStdString();
    }

    // A dropped chain takes its steps, rules and object row along.
    Exec(QStringLiteral("begin dbms_scheduler.drop_chain('NIGHTLY'); end;"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_chain_steps")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_chain_rules")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_objects where object_name = 'NIGHTLY'")), QStringLiteral("0"));
}

} // namespace

namespace {

TEST_F(SchedulerObjectsTest, SchedulesAreKeptChangedAndDropped)
{
    Exec(QStringLiteral(
        "begin\n"
        "  sys.dbms_scheduler.create_schedule(schedule_name => 'NIGHTLY', start_date => to_date('15-12-2026 01:30:00', 'dd-mm-yyyy hh24:mi:ss'),\n"
        "    repeat_interval => 'Freq=DAILY;ByHour=1', end_date => to_date(null), comments => 'It''s late');\n"
        "end;"));
    const QString row = QStringLiteral("select schedule_type || '/' || to_char(start_date, 'dd-mm-yyyy hh24:mi:ss') || '/' || repeat_interval"
                                       " || '/' || end_date || '/' || comments from all_scheduler_schedules where schedule_name = 'NIGHTLY'");
    EXPECT_EQ(One(row), QStringLiteral("CALENDAR/15-12-2026 01:30:00/Freq=DAILY;ByHour=1//It's late"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_scheduler_schedules")), QStringLiteral("1"));
    EXPECT_EQ(One(QStringLiteral("select object_type from all_objects where object_name = 'NIGHTLY'")), QStringLiteral("SCHEDULE"));
    Exec(QStringLiteral(
        "begin\n"
        "  sys.dbms_scheduler.set_attribute(name => 'NIGHTLY', attribute => 'start_date', value => to_date('16-12-2026 02:00:00', 'dd-mm-yyyy hh24:mi:ss'));\n"
        "  sys.dbms_scheduler.set_attribute(name => 'NIGHTLY', attribute => 'repeat_interval', value => 'Freq=DAILY;Interval=2');\n"
        "  sys.dbms_scheduler.set_attribute(name => 'SCOTT.NIGHTLY', attribute => 'end_date', value => to_date('31-12-2026 00:00:00', 'dd-mm-yyyy hh24:mi:ss'));\n"
        "  sys.dbms_scheduler.set_attribute_null(name => 'NIGHTLY', attribute => 'comments');\n"
        "end;"));
    EXPECT_EQ(One(QStringLiteral("select to_char(start_date, 'dd-mm-yyyy hh24:mi:ss') || '/' || repeat_interval || '/' ||"
                                 " to_char(end_date, 'dd-mm-yyyy') || '/' || comments from all_scheduler_schedules")),
              QStringLiteral("16-12-2026 02:00:00/Freq=DAILY;Interval=2/31-12-2026/"));
    const struct {
        const char* Call;
        const char* Error;
    } refusals[] = {
        {"dbms_scheduler.create_schedule('NIGHTLY', repeat_interval => 'FREQ=HOURLY')", "ORA-27477: \"SCOTT\".\"NIGHTLY\" already exists"},
        {"dbms_scheduler.create_chain('NIGHTLY')", "ORA-27477"},
        {"dbms_scheduler.create_schedule('S2', repeat_interval => 'BYHOUR=2')", "ORA-27465"},
        {"dbms_scheduler.set_attribute('NIGHTLY', 'repeat_interval', 'BYDAY=MON')", "ORA-27465"},
        {"dbms_scheduler.set_attribute('NOPE', 'comments', 'x')", "ORA-27476: \"SCOTT\".\"NOPE\" does not exist"},
        {"dbms_scheduler.set_attribute('NIGHTLY', 'schedule_type', 'x')", "ORA-03001"},
        {"dbms_scheduler.create_job(job_name => 'J9', program_name => 'P9', schedule_name => 'NOPE')", "ORA-27476: \"SCOTT\".\"NOPE\" does not exist"},
        {"dbms_scheduler.drop_schedule('NOPE')", "ORA-27476"},
    };
    for (const auto& r : refusals) {
        const QString error = ExecError(QStringLiteral("begin %1; end;").arg(QLatin1String(r.Call)));
        EXPECT_TRUE(error.startsWith(QLatin1String(r.Error))) << r.Call << ": " << error.toStdString();
    }
    Exec(QStringLiteral("begin dbms_scheduler.drop_schedule('NIGHTLY'); end;"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_schedules")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_objects where object_name = 'NIGHTLY'")), QStringLiteral("0"));
}

} // namespace

namespace {

TEST_F(SchedulerObjectsTest, WindowsAndGroupsAreSysObjects)
{
    Exec(QStringLiteral(
        "begin\n"
        "  dbms_scheduler.create_schedule('EVERY_NIGHT', repeat_interval => 'FREQ=DAILY;BYHOUR=22');\n"
        "  sys.dbms_scheduler.create_window(window_name => 'NIGHT_W', resource_plan => 'DEFAULT_PLAN', schedule_name => 'SCOTT.EVERY_NIGHT',\n"
        "    duration => to_dsinterval('+000 02:00:00'), window_priority => 'HIGH', comments => 'Nights');\n"
        "  sys.dbms_scheduler.create_window(window_name => 'WEEKEND_W', resource_plan => null,\n"
        "    start_date => to_date('19-12-2026 00:00:00', 'dd-mm-yyyy hh24:mi:ss'), repeat_interval => 'FREQ=WEEKLY;BYDAY=SAT',\n"
        "    end_date => to_date(null), duration => to_dsinterval('+001 00:00:00'));\n"
        "  sys.dbms_scheduler.create_window_group(group_name => 'OFF_HOURS', window_list => 'NIGHT_W', comments => 'Quiet');\n"
        "  sys.dbms_scheduler.add_window_group_member(group_name => 'OFF_HOURS', window_list => 'SYS.WEEKEND_W');\n"
        "  sys.dbms_scheduler.disable(name => 'SYS.WEEKEND_W');\n"
        "end;"));
    const struct {
        const char* Sql;
        const char* Expected;
    } rows[] = {
        {"select owner || '/' || resource_plan || '/' || schedule_owner || '.' || schedule_name || '/' || schedule_type || '/' || duration"
         " || '/' || window_priority || '/' || enabled || '/' || active || '/' || comments from all_scheduler_windows where window_name = 'NIGHT_W'",
         "SYS/DEFAULT_PLAN/SCOTT.EVERY_NIGHT/NAMED/+000 02:00:00/HIGH/TRUE/FALSE/Nights"},
        {"select schedule_type || '/' || to_char(start_date, 'dd-mm-yyyy') || '/' || repeat_interval || '/' || duration || '/' ||"
         " window_priority || '/' || enabled from dba_scheduler_windows where window_name = 'WEEKEND_W'",
         "CALENDAR/19-12-2026/FREQ=WEEKLY;BYDAY=SAT/+001 00:00:00/LOW/FALSE"},
        {"select owner || '/' || enabled || '/' || number_of_windows || '/' || comments from all_scheduler_window_groups", "SYS/TRUE/2/Quiet"},
        {"select count(*) from all_scheduler_wingroup_members where window_group_name = 'OFF_HOURS' and window_owner = 'SYS'", "2"},
        {"select count(*) from all_objects where owner = 'SYS' and object_type in ('WINDOW', 'WINDOW GROUP')", "3"},
        {"select count(*) from all_scheduler_window_details", "0"},
    };
    for (const auto& r : rows) EXPECT_EQ(One(QLatin1String(r.Sql)).toStdString(), r.Expected) << r.Sql;

    Exec(QStringLiteral(
        "begin\n"
        "  sys.dbms_scheduler.remove_window_group_member(group_name => 'OFF_HOURS', window_list => 'NIGHT_W');\n"
        "  sys.dbms_scheduler.set_attribute(name => 'NIGHT_W', attribute => 'duration', value => to_dsinterval('+000 03:30:00'));\n"
        "  sys.dbms_scheduler.set_attribute(name => 'SYS.NIGHT_W', attribute => 'window_priority', value => 'LOW');\n"
        "  sys.dbms_scheduler.set_attribute_null(name => 'NIGHT_W', attribute => 'comments');\n"
        "  sys.dbms_scheduler.set_attribute(name => 'OFF_HOURS', attribute => 'comments', value => 'Calm');\n"
        "  sys.dbms_scheduler.enable(name => 'WEEKEND_W');\n"
        "  sys.dbms_scheduler.disable(name => 'OFF_HOURS');\n"
        "end;"));
    EXPECT_EQ(One(QStringLiteral("select duration || '/' || window_priority || '/' || comments from all_scheduler_windows where window_name = 'NIGHT_W'")),
              QStringLiteral("+000 03:30:00/LOW/"));
    EXPECT_EQ(One(QStringLiteral("select enabled || '/' || number_of_windows || '/' || comments from all_scheduler_window_groups")),
              QStringLiteral("FALSE/1/Calm"));
    EXPECT_EQ(One(QStringLiteral("select enabled from all_scheduler_windows where window_name = 'WEEKEND_W'")), QStringLiteral("TRUE"));
    const struct {
        const char* Call;
        const char* Error;
    } refusals[] = {
        {"dbms_scheduler.create_window_group('NIGHT_W')", "ORA-27477: \"SYS\".\"NIGHT_W\" already exists"},
        {"dbms_scheduler.create_window('OFF_HOURS', null, 'SCOTT.EVERY_NIGHT', to_dsinterval('+000 01:00:00'))", "ORA-27477"},
        {"dbms_scheduler.create_window('W3', null, 'SCOTT.NOPE', to_dsinterval('+000 01:00:00'))", "ORA-27476: \"SCOTT\".\"NOPE\" does not exist"},
        {"dbms_scheduler.create_window('W4', null, repeat_interval => 'BYDAY=MON', duration => to_dsinterval('+000 01:00:00'))", "ORA-27465"},
        {"dbms_scheduler.add_window_group_member('OFF_HOURS', 'NOPE_W')", "ORA-27476: \"SYS\".\"NOPE_W\" does not exist"},
        {"dbms_scheduler.remove_window_group_member('OFF_HOURS', 'NIGHT_W')", "ORA-27481"},
        {"dbms_scheduler.add_window_group_member('NOPE_G', 'NIGHT_W')", "ORA-27476"},
        {"dbms_scheduler.set_attribute('OFF_HOURS', 'window_list', 'NIGHT_W')", "ORA-03001"},
    };
    for (const auto& r : refusals) {
        const QString error = ExecError(QStringLiteral("begin %1; end;").arg(QLatin1String(r.Call)));
        EXPECT_TRUE(error.startsWith(QLatin1String(r.Error))) << r.Call << ": " << error.toStdString();
    }
    Exec(QStringLiteral("begin dbms_scheduler.drop_window_group('OFF_HOURS'); dbms_scheduler.drop_window('NIGHT_W,WEEKEND_W'); end;"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_windows")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_wingroup_members")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_objects where owner = 'SYS' and object_type like 'WINDOW%'")), QStringLiteral("0"));
}

} // namespace

namespace {

TEST_F(SchedulerObjectsTest, JobsProgramsJobClassesAndUsedSchedulesDropAsOraclesDo)
{
    Exec(QStringLiteral(
        "begin\n"
        "  dbms_scheduler.create_program('LOAD_PRG', 'STORED_PROCEDURE', 'loader.run', number_of_arguments => 1);\n"
        "  dbms_scheduler.define_program_argument(program_name => 'LOAD_PRG', argument_position => 1, argument_type => 'VARCHAR2');\n"
        "  dbms_scheduler.create_job_class('BATCH_CLASS');\n"
        "  dbms_scheduler.create_job_class('SWEEP_CLASS');\n"
        "  dbms_scheduler.create_job(job_name => 'LOAD_JOB', program_name => 'LOAD_PRG', job_class => 'BATCH_CLASS', enabled => true);\n"
        "  dbms_scheduler.set_job_argument_value('LOAD_JOB', 1, 'inbox');\n"
        "  dbms_scheduler.create_job('SWEEP_1', 'PLSQL_BLOCK', 'null;', job_class => 'SWEEP_CLASS');\n"
        "  dbms_scheduler.create_job('SWEEP_2', 'PLSQL_BLOCK', 'null;', job_class => 'SWEEP_CLASS');\n"
        "  dbms_scheduler.create_job('ONE_JOB', 'PLSQL_BLOCK', 'null;');\n"
        "  dbms_scheduler.create_job('TWO_JOB', 'PLSQL_BLOCK', 'null;');\n"
        "end;"));
    Exec(QStringLiteral("grant alter on two_job to system"));
    const QString jobs = QStringLiteral("select listagg(job_name, ',') within group (order by job_name) from user_scheduler_jobs");
    // Refusals, and what each leaves (the drops before a failing name are kept unless the call is
    // transactional or absorbs errors).
    const struct {
        const char* Call;
        const char* Error;
        const char* Jobs;
    } cases[] = {
        {"dbms_scheduler.drop_program('LOAD_PRG')", "ORA-27479: Cannot drop \"SCOTT\".\"LOAD_PRG\" because other objects depend on it",
         "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job_class('BATCH_CLASS')", "ORA-27479: Cannot drop \"SYS\".\"BATCH_CLASS\" because other objects depend on it",
         "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job_class('SCOTT.BATCH_CLASS')", "ORA-27476: \"SCOTT\".\"BATCH_CLASS\" does not exist",
         "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job_class('DEFAULT_JOB_CLASS')", "ORA-03001", "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_program('NOPE_PRG', force => true)", "ORA-27476: \"SCOTT\".\"NOPE_PRG\" does not exist",
         "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job('ONE_JOB', force => true, defer => true)", "ORA-27361", "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job('ONE_JOB', force => true, commit_semantics => 'TRANSACTIONAL')", "ORA-27361",
         "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job('ONE_JOB', commit_semantics => 'NO_SUCH')", "ORA-27361", "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job('ONE_JOB, NOPE_JOB', commit_semantics => 'TRANSACTIONAL')", "ORA-27476: \"SCOTT\".\"NOPE_JOB\" does not exist",
         "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job('ONE_JOB, NOPE_JOB', commit_semantics => 'ABSORB_ERRORS')", "ORA-03001",
         "LOAD_JOB,ONE_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job('ONE_JOB, NOPE_JOB')", "ORA-27476: \"SCOTT\".\"NOPE_JOB\" does not exist", "LOAD_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
        {"dbms_scheduler.drop_job('SYS.NOPE_CLASS')", "ORA-27476: \"SYS\".\"NOPE_CLASS\" does not exist", "LOAD_JOB,SWEEP_1,SWEEP_2,TWO_JOB"},
    };
    for (const auto& c : cases) {
        const QString error = ExecError(QStringLiteral("begin %1; end;").arg(QLatin1String(c.Call)));
        EXPECT_TRUE(error.startsWith(QLatin1String(c.Error))) << c.Call << ": " << error.toStdString();
        EXPECT_EQ(One(jobs).toStdString(), c.Jobs) << c.Call;
    }

    // A job goes with its argument values, grants and object row; a job class given to DROP_JOB
    // takes its jobs and stays.
    Exec(QStringLiteral("begin dbms_scheduler.drop_job('TWO_JOB', commit_semantics => 'ABSORB_ERRORS'); dbms_scheduler.drop_job('SYS.SWEEP_CLASS'); end;"));
    EXPECT_EQ(One(jobs), QStringLiteral("LOAD_JOB"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_tab_privs where table_name = 'TWO_JOB'")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_objects where object_name in ('TWO_JOB', 'SWEEP_1', 'SWEEP_2')")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_job_classes where job_class_name = 'SWEEP_CLASS'")), QStringLiteral("1"));

    // Forced, a program's and a class's jobs are disabled: the job still names its program and
    // goes to the default class.
    Exec(QStringLiteral("begin dbms_scheduler.drop_program('LOAD_PRG', force => true); dbms_scheduler.drop_job_class('SYS.BATCH_CLASS, SWEEP_CLASS', true); end;"));
    EXPECT_EQ(One(QStringLiteral("select program_owner || '.' || program_name || '/' || job_class || '/' || enabled from user_scheduler_jobs")),
              QStringLiteral("SCOTT.LOAD_PRG/DEFAULT_JOB_CLASS/FALSE"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_programs")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_program_args")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select listagg(job_class_name, ',') within group (order by 1) from all_scheduler_job_classes")),
              QStringLiteral("DEFAULT_JOB_CLASS"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_objects where object_type in ('PROGRAM', 'JOB CLASS')")), QStringLiteral("0"));
    Exec(QStringLiteral("begin dbms_scheduler.drop_job('LOAD_JOB'); end;"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_job_args")), QStringLiteral("0"));
    EXPECT_EQ(One(jobs), QString());

    // A schedule a window is on stays unless forced; forced, the window is disabled.
    Exec(QStringLiteral("begin\n"
                        "  dbms_scheduler.create_schedule('NIGHTS', repeat_interval => 'FREQ=DAILY;BYHOUR=22');\n"
                        "  sys.dbms_scheduler.create_window(window_name => 'NIGHTS_W', resource_plan => null, schedule_name => 'SCOTT.NIGHTS',\n"
                        "    duration => to_dsinterval('+000 02:00:00'));\n"
                        "end;"));
    const QString error = ExecError(QStringLiteral("begin dbms_scheduler.drop_schedule('NIGHTS'); end;"));
    EXPECT_TRUE(error.startsWith(QLatin1String("ORA-27479: Cannot drop \"SCOTT\".\"NIGHTS\" because other objects depend on it"))) << error.toStdString();
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_schedules")), QStringLiteral("1"));
    Exec(QStringLiteral("begin dbms_scheduler.drop_schedule('NIGHTS', force => true); end;"));
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_schedules")), QStringLiteral("0"));
    EXPECT_EQ(One(QStringLiteral("select enabled from all_scheduler_windows where window_name = 'NIGHTS_W'")), QStringLiteral("FALSE"));
}

} // namespace
