// MERGE on a table with triggers on the stand-in: statement triggers of each branch the MERGE
// names, row triggers of the branch each row takes with :NEW, :OLD and WHEN, from the client and
// from PL/SQL; a failure anywhere changes nothing. The employees table keeps a job history as the
// published sample schema's trigger does.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinMergeTriggers : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Run({"create table employees (employee_id number(6) primary key, last_name varchar2(25), job_id varchar2(10),"
             " salary number(8,2), department_id number(4), hire_date date, updated_by varchar2(10))",
             "create table job_history (employee_id number(6), start_date date, end_date date, job_id varchar2(10), department_id number(4))",
             "create table trigger_log (n number, what varchar2(30))",
             "create sequence log_seq",
             "insert into employees values (100, 'King', 'AD_PRES', 24000, 90, date '2003-06-17', null)",
             "insert into employees values (101, 'Kochhar', 'AD_VP', 17000, 90, date '2005-09-21', null)",
             "insert into employees values (102, 'De Haan', 'AD_VP', 17000, 90, date '2001-01-13', null)",
             "create trigger update_job_history after update of job_id, department_id on employees for each row\n"
             "  when (new.job_id <> old.job_id or new.department_id <> old.department_id)\n"
             "begin\n  insert into job_history values (:old.employee_id, :old.hire_date, date '2024-01-01', :old.job_id, :old.department_id);\nend;",
             "create trigger emp_row before insert or update on employees for each row\n"
             "begin\n  if inserting then\n    :new.hire_date := nvl(:new.hire_date, to_date('2024-01-01', 'yyyy-mm-dd'));\n"
             "    insert into trigger_log values (log_seq.nextval, 'row insert ' || :new.employee_id);\n  else\n"
             "    insert into trigger_log values (log_seq.nextval, 'row update ' || :old.employee_id);\n  end if;\nend;",
             "create trigger emp_salary before update of salary on employees for each row when (new.salary > old.salary)\n"
             "begin\n  :new.updated_by := 'RAISE';\nend;",
             "create trigger emp_before before insert or update on employees\n"
             "begin\n  if inserting then insert into trigger_log values (log_seq.nextval, 'before insert'); end if;\n"
             "  if updating then insert into trigger_log values (log_seq.nextval, 'before update'); end if;\nend;",
             "create trigger emp_after after insert or update on employees\n"
             "begin\n  if inserting then insert into trigger_log values (log_seq.nextval, 'after insert'); end if;\n"
             "  if updating then insert into trigger_log values (log_seq.nextval, 'after update'); end if;\nend;",
             "create trigger emp_one_president before insert on employees for each row when (new.job_id = 'AD_PRES')\n"
             "begin\n  raise_application_error(-20001, 'one president only');\nend;"});
    }

    QString Joined(const QString& sql)
    {
        QStringList out;
        for (const QVariantList& r : Query(*Conn, sql).Rows) {
            QStringList v;
            for (const QVariant& x : r) v << x.toString();
            out << v.join(u'|');
        }
        return out.join(QStringLiteral(" ; "));
    }
    QString Log() { return Joined(QStringLiteral("select what from trigger_log order by n")); }
    QString Employees() { return Joined(QStringLiteral("select employee_id, job_id, department_id, salary, updated_by from employees order by 1")); }
};

const char* const kBothBranches =
    "merge into employees e\n"
    "using (select 101 id, 'Kochhar' name, 'AC_MGR' job, 110 dept from dual\n"
    "       union all select 102, 'De Haan', 'AD_VP', 90 from dual\n"
    "       union all select 206, 'Gietz', 'AC_ACCOUNT', 110 from dual) s\n"
    "on (e.employee_id = s.id)\n"
    "when matched then update set e.job_id = s.job, e.department_id = s.dept\n"
    "when not matched then insert (employee_id, last_name, job_id, department_id) values (s.id, s.name, s.job, s.dept)";

TEST_F(StandinMergeTriggers, BothBranchesFireTheirTriggersRowByRow)
{
    EXPECT_EQ(Exec(*Conn, QString::fromLatin1(kBothBranches)), 3);
    // Statement triggers of both branches, each row's triggers of the branch it took.
    EXPECT_EQ(Log(), "before update ; before insert ; row update 101 ; row update 102 ; row insert 206 ; after update ; after insert");
    // The history row for the job that changed only (the trigger's WHEN), with the old values.
    EXPECT_EQ(Joined(QStringLiteral("select employee_id, job_id, department_id, to_char(start_date, 'yyyy-mm-dd') from job_history")),
              "101|AD_VP|90|2005-09-21");
    EXPECT_EQ(Employees(), "100|AD_PRES|90|24000| ; 101|AC_MGR|110|17000| ; 102|AD_VP|90|17000| ; 206|AC_ACCOUNT|110||");
    // The BEFORE ROW trigger's :NEW is what was stored.
    EXPECT_EQ(Value(QStringLiteral("select to_char(hire_date, 'yyyy-mm-dd') from employees where employee_id = 206")).toString(), "2024-01-01");
}

TEST_F(StandinMergeTriggers, BranchesAndTheirConditionsDecideWhatFires)
{
    const struct { const char* Sql; qint64 Rows; const char* Log; const char* Employees; } cases[] = {
        // Only the UPDATE branch: its WHERE leaves De Haan; the salary trigger's WHEN marks the raise.
        {"merge into employees e using (select employee_id id, 20000 sal from employees) s on (e.employee_id = s.id)"
         " when matched then update set e.salary = s.sal where e.salary < 19000",
         2, "before update ; row update 101 ; row update 102 ; after update",
         "100|AD_PRES|90|24000| ; 101|AD_VP|90|20000|RAISE ; 102|AD_VP|90|20000|RAISE"},
        // Only the INSERT branch, with its WHERE; no row matched: the statement triggers still fire.
        {"merge into employees e using (select 300 id from dual union all select 301 from dual) s on (e.employee_id = s.id)"
         " when not matched then insert (employee_id, job_id) values (s.id, 'IT_PROG') where s.id > 300",
         1, "before insert ; row insert 301 ; after insert",
         "100|AD_PRES|90|24000| ; 101|AD_VP|90|17000| ; 102|AD_VP|90|17000| ; 301|IT_PROG|||"},
        {"merge into employees e using (select 999 id from dual) s on (e.employee_id = s.id)"
         " when matched then update set e.salary = 1",
         0, "before update ; after update", "100|AD_PRES|90|24000| ; 101|AD_VP|90|17000| ; 102|AD_VP|90|17000|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        Run({"delete from trigger_log", "savepoint s"});
        EXPECT_EQ(Exec(*Conn, QString::fromLatin1(c.Sql)), c.Rows);
        EXPECT_EQ(Log(), QString::fromLatin1(c.Log));
        EXPECT_EQ(Employees(), QString::fromLatin1(c.Employees));
        Run({"rollback to savepoint s"});
    }
}

TEST_F(StandinMergeTriggers, PlSqlMergesFireTheTriggersAndCountTheRows)
{
    TOraBinds b{Out(QStringLiteral("n"), OraType::NUMBER)};
    Exec(*Conn, QStringLiteral("begin\n  %1;\n  :n := sql%rowcount;\nend;").arg(QString::fromLatin1(kBothBranches)), &b);
    EXPECT_EQ(b[0].Value.toInt(), 3);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from job_history")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from trigger_log")).toInt(), 7);
}

TEST_F(StandinMergeTriggers, AFailureChangesNothing)
{
    const struct { const char* Sql; int Code; const char* Says; } cases[] = {
        // The INSERT branch's trigger refuses the third row after two rows were updated.
        {"merge into employees e using (select 101 id, 'AC_MGR' job from dual union all select 102, 'AC_MGR' from dual"
         " union all select 400, 'AD_PRES' from dual) s on (e.employee_id = s.id)"
         " when matched then update set e.job_id = s.job when not matched then insert (employee_id, job_id) values (s.id, s.job)",
         20001, "ORA-04088: error during execution of trigger"},
        // Two source rows for one target row.
        {"merge into employees e using (select 101 id from dual union all select 101 from dual) s on (e.employee_id = s.id)"
         " when matched then update set e.job_id = 'X'",
         30926, ""},
        {"merge into employees e using dual on (e.employee_id = 100) when matched then update set e.salary = 1"
         " returning salary into :s",
         3001, "MERGE ... RETURNING"},
        // Updating a column the ON condition reads would change which rows match.
        {"merge into employees e using (select 101 id from dual) s on (e.employee_id = s.id)"
         " when matched then update set e.employee_id = 500",
         38104, "\"E\".\"EMPLOYEE_ID\""},
    };
    const QString before = Employees();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        QString message;
        EXPECT_EQ(CodeOf(QString::fromLatin1(c.Sql), &message), c.Code) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.Says))) << message.toStdString();
        EXPECT_EQ(Employees(), before);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from job_history")).toInt(), 0);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from trigger_log")).toInt(), 0);
    }
}

TEST_F(StandinMergeTriggers, DisabledTriggersDoNotFire)
{
    Run({"alter table employees disable all triggers"});
    EXPECT_EQ(Exec(*Conn, QString::fromLatin1(kBothBranches)), 3);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from job_history")).toInt(), 0);
    EXPECT_TRUE(Value(QStringLiteral("select hire_date from employees where employee_id = 206")).isNull());
}

} // namespace
