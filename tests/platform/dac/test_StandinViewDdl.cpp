// Views on the stand-in as Oracle keeps them: declared constraints (ALTER VIEW ... ADD, MODIFY,
// DROP; DISABLE NOVALIDATE only) in ALL_CONSTRAINTS and ALL_CONS_COLUMNS; WITH CHECK OPTION and
// WITH READ ONLY as the constraints V and O, in the view's text and enforced; DML through a view
// over one table written to the table, its condition added and its check option held; CREATE OR REPLACE
// dropping the view's INSTEAD OF triggers and keeping its grants; CREATE FORCE VIEW over a query
// that does not compile making the view INVALID with its error in ALL_ERRORS and ORA-24344.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinViewDdl : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Run({"create table dept (deptno number primary key, dname varchar2(20))",
             "create table emp (empno number primary key, ename varchar2(20), deptno number)",
             "create view emp_v as select empno, ename, deptno from emp", "create view dept_v as select deptno, dname from dept"});
    }
    QString Rows(const QString& sql)
    {
        QStringList out;
        for (const auto& r : Query(*Conn, sql).Rows) {
            QStringList cells;
            for (const auto& v : r) cells << v.toString();
            out << cells.join(u'|');
        }
        return out.join(u'\n');
    }
};

TEST_F(StandinViewDdl, ConstraintsAreListedAsOracleListsThem)
{
    Run({"alter view dept_v add constraint dept_v_pk primary key (deptno) rely disable novalidate",
         "alter view emp_v add constraint emp_v_pk primary key (empno) disable",
         "alter view emp_v add constraint emp_v_uk unique (ename, deptno) norely disable novalidate",
         "alter view emp_v add constraint emp_v_fk foreign key (deptno) references dept_v (deptno) rely disable novalidate"});
    EXPECT_EQ(Rows(QStringLiteral("select constraint_name, constraint_type, table_name, r_owner, r_constraint_name, status, validated, rely,"
                                  " view_related, generated, index_name from user_constraints where table_name in ('EMP_V', 'DEPT_V')"
                                  " order by constraint_name"))
                  .toStdString(),
              "DEPT_V_PK|P|DEPT_V|||DISABLED|NOT VALIDATED|RELY|DEPEND ON VIEW|USER NAME|\n"
              "EMP_V_FK|R|EMP_V|SCOTT|DEPT_V_PK|DISABLED|NOT VALIDATED|RELY|DEPEND ON VIEW|USER NAME|\n"
              "EMP_V_PK|P|EMP_V|||DISABLED|NOT VALIDATED||DEPEND ON VIEW|USER NAME|\n"
              "EMP_V_UK|U|EMP_V|||DISABLED|NOT VALIDATED||DEPEND ON VIEW|USER NAME|");
    EXPECT_EQ(Rows(QStringLiteral("select constraint_name, table_name, column_name, position from all_cons_columns"
                                  " where owner = 'SCOTT' and table_name = 'EMP_V' order by constraint_name, position"))
                  .toStdString(),
              "EMP_V_FK|EMP_V|DEPTNO|1\nEMP_V_PK|EMP_V|EMPNO|1\nEMP_V_UK|EMP_V|ENAME|1\nEMP_V_UK|EMP_V|DEPTNO|2");
    // The table's own keys stay as they were: enabled, no view relation.
    EXPECT_EQ(Rows(QStringLiteral("select status, rely, view_related from user_constraints where table_name = 'EMP'")).toStdString(), "ENABLED||");
    // Nothing is enforced: a duplicate through the view's base table goes in.
    Run({"insert into emp values (1, 'A', 99)", "insert into emp values (2, 'A', 99)"});

    // RELY and NORELY change; a referenced key stays until its foreign key goes.
    Run({"alter view emp_v modify constraint emp_v_pk rely"});
    EXPECT_EQ(Value(QStringLiteral("select rely from user_constraints where constraint_name = 'EMP_V_PK'")).toString(), QStringLiteral("RELY"));
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("alter view dept_v drop constraint dept_v_pk"), &message), 2273) << message.toStdString();
    EXPECT_EQ(CodeOf(QStringLiteral("drop view dept_v"), &message), 2449) << message.toStdString();
    Run({"alter view emp_v drop constraint emp_v_fk", "alter view emp_v drop unique (deptno, ename)", "alter view emp_v drop primary key",
         "alter view dept_v drop constraint dept_v_pk"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_constraints where view_related is not null")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_cons_columns where table_name in ('EMP_V', 'DEPT_V')")).toInt(), 0);

    // DROP VIEW ... CASCADE CONSTRAINTS takes the other view's foreign key with it.
    Run({"alter view dept_v add constraint dept_v_pk primary key (deptno) disable novalidate",
         "alter view emp_v add constraint emp_v_fk foreign key (deptno) references dept_v disable novalidate",
         "drop view dept_v cascade constraints"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_constraints where constraint_name in ('EMP_V_FK', 'DEPT_V_PK')")).toInt(), 0);
}

TEST_F(StandinViewDdl, ConstraintFormsOracleRefusesAreRefused)
{
    Run({"alter view dept_v add constraint dept_v_pk primary key (deptno) disable novalidate"});
    const struct {
        const char* Sql;
        int Code;
        const char* Text;
    } cases[] = {
        {"alter view emp_v add constraint c1 unique (ename)", 3001, "DISABLE NOVALIDATE"},
        {"alter view emp_v add constraint c1 unique (ename) enable novalidate", 3001, "DISABLE NOVALIDATE"},
        {"alter view emp_v add constraint c1 unique (ename) disable validate", 3001, "DISABLE NOVALIDATE"},
        {"alter view emp_v add constraint c1 check (empno > 0) disable novalidate", 3001, "CHECK"},
        {"alter view emp_v add constraint c1 unique (ename) deferrable disable novalidate", 3001, "DEFERRABLE"},
        {"alter view emp_v add constraint c1 foreign key (deptno) references dept_v on delete cascade disable novalidate", 3001, "ON DELETE"},
        {"alter view emp_v add constraint c1 unique (nope) disable novalidate", 904, "NOPE"},
        {"alter view emp_v add constraint c1 foreign key (ename) references dept_v (dname) disable novalidate", 2270, "no matching"},
        {"alter view emp_v add constraint c1 foreign key (deptno) references dept (deptno) rely disable novalidate", 25158, "NORELY"},
        {"alter view emp_v add constraint dept_v_pk unique (ename) disable novalidate", 2264, "name already used"},
        {"alter view dept_v add constraint c2 unique (deptno) disable novalidate", 2261, "already exists"},
        {"alter view emp_v drop constraint nope", 2443, "nonexistent"},
        {"alter view emp_v drop primary key", 2441, "nonexistent primary key"},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.Sql), &message), c.Code) << c.Sql << "\n" << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Text))) << c.Sql << "\n" << message.toStdString();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_constraints where table_name = 'EMP_V'")).toInt(), 0);
    // A foreign key to a table's key without RELY is taken.
    Run({"alter view emp_v add constraint c1 foreign key (deptno) references dept (deptno) disable novalidate"});
}

TEST_F(StandinViewDdl, CheckOptionAndReadOnlyAreTheViewsConstraintsVAndO)
{
    Run({"create view emp10_v as select empno, ename, deptno from emp where deptno = 10 with check option",
         "create or replace force view emp_ro (id, name) as select empno, ename from emp with read only constraint emp_ro_c",
         "alter view emp10_v add constraint emp10_v_pk primary key (empno) disable novalidate",
         "insert into emp values (1, 'A', 10)"});
    EXPECT_EQ(Rows(QStringLiteral("select table_name, constraint_type, case when constraint_name like 'SYS\\_C%' escape '\\' then 'SYS_C' else"
                                  " constraint_name end, status, generated, deferrable, validated, view_related, search_condition"
                                  " from user_constraints where table_name in ('EMP10_V', 'EMP_RO') order by 1, 2"))
                  .toStdString(),
              "EMP10_V|P|EMP10_V_PK|DISABLED|USER NAME|NOT DEFERRABLE|NOT VALIDATED|DEPEND ON VIEW|\n"
              "EMP10_V|V|SYS_C|ENABLED|GENERATED NAME|NOT DEFERRABLE|NOT VALIDATED||\n"
              "EMP_RO|O|EMP_RO_C|ENABLED|USER NAME|NOT DEFERRABLE|NOT VALIDATED||");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_cons_columns where constraint_name = 'EMP_RO_C'")).toInt(), 0);
    // The dictionary's text keeps the clause as written, and the view reads as its query.
    EXPECT_EQ(Value(QStringLiteral("select text from user_views where view_name = 'EMP_RO'")).toString(),
              QStringLiteral("select empno, ename from emp with read only constraint emp_ro_c"));
    EXPECT_EQ(Rows(QStringLiteral("select view_name, read_only from user_views where view_name in ('EMP10_V', 'EMP_RO') order by 1")).toStdString(),
              "EMP10_V|N\nEMP_RO|Y");
    EXPECT_EQ(Rows(QStringLiteral("select id, name from emp_ro")).toStdString(), "1|A");
    EXPECT_EQ(Rows(QStringLiteral("select empno from emp10_v")).toStdString(), "1");
    {
        TOraBinds binds{In(QStringLiteral("n"), QStringLiteral("EMP10_V")), Out(QStringLiteral("r"), OraType::CLOB)};
        Exec(*Conn, QStringLiteral("begin :r := dbms_metadata.get_ddl('VIEW', :n); end;"), &binds);
        const QString ddl = Plain(binds[1].Value).toString();
        EXPECT_TRUE(ddl.contains(QStringLiteral("where deptno = 10 with check option"))) << ddl.toStdString();
    }
    // DML through a read-only view is refused as Oracle refuses it, rows or none.
    const struct {
        const char* Sql;
        int Code;
        const char* Text;
    } dml[] = {
        {"insert into emp_ro values (2, 'B')", 42399, "read-only view"},
        {"update emp_ro set name = 'B'", 42399, "read-only view"},
        {"delete from emp_ro where id < 0", 42399, "read-only view"},
        // The clause's own errors.
        {"create view v2 as select empno from emp with check option constraint", 2250, "constraint name"},
        {"create view v2 as select empno from emp with read", 933, "not properly ended"},
        {"create view v2 as select empno from emp with check option emp", 933, "not properly ended"},
        {"create view v2 as select empno from emp with read only constraint emp10_v_pk", 2264, "name already used"},
        {"alter view emp_ro drop constraint emp_ro_c", 3001, "EMP_RO_C"},
    };
    for (const auto& c : dml) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.Sql), &message), c.Code) << c.Sql << "\n" << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Text))) << c.Sql << "\n" << message.toStdString();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_objects where object_name = 'V2'")).toInt(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select empno, ename, deptno from emp")).toStdString(), "1|A|10");
    // Renamed, the view keeps its restriction; re-created, it has the new text's only, its key stays.
    Run({"rename emp_ro to emp_ro2"});
    EXPECT_EQ(Value(QStringLiteral("select table_name from user_constraints where constraint_name = 'EMP_RO_C'")).toString(), QStringLiteral("EMP_RO2"));
    EXPECT_EQ(CodeOf(QStringLiteral("delete from emp_ro2")), 42399);
    Run({"create or replace view emp10_v as select empno, ename, deptno from emp where deptno = 10 with read only"});
    EXPECT_EQ(Rows(QStringLiteral("select constraint_type from user_constraints where table_name = 'EMP10_V' order by 1")).toStdString(), "O\nP");
    Run({"create or replace view emp10_v as select empno, ename, deptno from emp"});
    EXPECT_EQ(Rows(QStringLiteral("select constraint_type from user_constraints where table_name = 'EMP10_V' order by 1")).toStdString(), "P");
    Run({"drop view emp_ro2"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_constraints where constraint_name = 'EMP_RO_C'")).toInt(), 0);
}

TEST_F(StandinViewDdl, DmlThroughAViewWritesItsTableAndHoldsItsCheckOption)
{
    Run({"create view emp10_v as select empno, ename, deptno from emp where deptno = 10 with check option",
         "create view emp20_v as select e.empno, e.deptno from emp e where e.deptno = 20",
         "create view all_v as select * from emp",
         "create view named_v (id, name) as select empno, ename from emp",
         "create view count_v as select deptno, count(*) n from emp group by deptno",
         "insert into emp values (1, 'A', 10)", "insert into emp values (2, 'B', 20)", "insert into emp values (3, 'C', 30)", "commit"});
    auto rows = [this] { return Rows(QStringLiteral("select empno, ename, deptno from emp order by empno")).toStdString(); };
    const struct {
        const char* Sql;
        int Code;           // 0: done
        long long Rows;     // rows processed when done
        const char* Table;  // the table after it
    } cases[] = {
        // Through the check option: rows that stay in the view go; rows that would leave it are taken back.
        {"insert into emp10_v values (4, 'D', 10)", 0, 1, "1|A|10\n2|B|20\n3|C|30\n4|D|10"},
        {"insert into emp10_v (empno, deptno) values (5, 20)", 1402, 0, "1|A|10\n2|B|20\n3|C|30\n4|D|10"},
        {"insert into emp10_v select empno + 10, ename, deptno from emp where deptno in (10, 20)", 1402, 0, "1|A|10\n2|B|20\n3|C|30\n4|D|10"},
        {"update emp10_v set deptno = 20 where empno = 4", 1402, 0, "1|A|10\n2|B|20\n3|C|30\n4|D|10"},
        {"update emp10_v set ename = 'X'", 0, 2, "1|X|10\n2|B|20\n3|C|30\n4|X|10"},
        // The view's condition bounds what a statement reaches.
        {"delete from emp10_v where empno > 1", 0, 1, "1|X|10\n2|B|20\n3|C|30"},
        {"update emp20_v x set x.deptno = 30", 0, 1, "1|X|10\n2|B|30\n3|C|30"},
        {"update emp20_v set emp20_v.deptno = 40", 0, 0, "1|X|10\n2|B|30\n3|C|30"},
        {"delete from all_v where empno = 3", 0, 1, "1|X|10\n2|B|30"},
        // A column of the table the view does not show is none of the view's.
        {"update emp20_v set ename = 'Y'", 904, 0, "1|X|10\n2|B|30"},
        // Views the stand-in does not trace to one table's rows are refused by name.
        {"delete from named_v", 3001, 0, "1|X|10\n2|B|30"},
        {"delete from count_v", 3001, 0, "1|X|10\n2|B|30"},
    };
    for (const auto& c : cases) {
        QString message;
        long long processed = 0;
        const int code = Code([&] { processed = Exec(*Conn, QString::fromUtf8(c.Sql)); }, &message);
        EXPECT_EQ(code, c.Code) << c.Sql << "\n" << message.toStdString();
        if (code == 0) { EXPECT_EQ(processed, c.Rows) << c.Sql; }
        EXPECT_EQ(rows(), c.Table) << c.Sql;
    }
    // Array DML through the view: each row as the statement would write it; one leaving the view
    // fails the call.
    auto insert = Conn->Prepare(QStringLiteral("insert into emp10_v (empno, deptno) values (:e, :d)"));
    TOraBinds array(2);
    array[0].Name = QStringLiteral("E");
    array[1].Name = QStringLiteral("D");
    for (TOraBind& b : array) {
        b.TypeCode = OraType::NUMBER;
        b.IsNull = false;
    }
    array[0].Value = QVariantList{7, 8};
    array[1].Value = QVariantList{10, 10};
    EXPECT_EQ(insert->ExecuteArray(array, 2), 2);
    array[0].Value = QVariantList{9, 11};
    array[1].Value = QVariantList{10, 20};
    QString message;
    EXPECT_EQ(Code([&] { insert->ExecuteArray(array, 2); }, &message), 1402) << message.toStdString();
    EXPECT_EQ(rows(), "1|X|10\n2|B|30\n7||10\n8||10\n9||10");
    // A refused statement takes back only itself.
    Run({"rollback"});
    EXPECT_EQ(rows(), "1|A|10\n2|B|20\n3|C|30");
}

TEST_F(StandinViewDdl, ReplacingAViewDropsItsTriggersAndKeepsItsGrantsAndKeys)
{
    Run({"create trigger emp_v_io instead of insert on emp_v for each row begin null; end;", "grant select on emp_v to public",
         "alter view emp_v add constraint emp_v_pk primary key (empno) disable novalidate"});
    // An INSTEAD OF trigger compiles (it never fires here: DML on the view is refused by name).
    EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'EMP_V_IO'")).toString(), QStringLiteral("VALID"));
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("insert into emp_v values (1, 'A', 10)"), &message), 3001) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("EMP_V_IO"))) << message.toStdString();
    Run({"create or replace view emp_v as select empno, ename, deptno from emp where empno > 0"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_triggers where table_name = 'EMP_V'")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_objects where object_name = 'EMP_V_IO'")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_tab_privs where table_name = 'EMP_V' and grantee = 'PUBLIC'")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_constraints where table_name = 'EMP_V'")).toInt(), 1);
    // A trigger on another view stays.
    Run({"create trigger dept_v_io instead of insert on dept_v for each row begin null; end;",
         "create or replace view emp_v as select empno, ename, deptno from emp"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_triggers where table_name = 'DEPT_V'")).toInt(), 1);
}

TEST_F(StandinViewDdl, ForceViewOverAFailingQueryIsMadeInvalid)
{
    // Without FORCE the statement fails and nothing is made.
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("create view late_v as select id from late"), &message), 942) << message.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_objects where object_name = 'LATE_V'")).toInt(), 0);
    // With FORCE: made INVALID, its error listed, the statement succeeds with ORA-24344.
    Exec(*Conn, QStringLiteral("create or replace force view late_v as select id from late"));
    EXPECT_EQ(Conn->LastWarning().Code, 24344);
    EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'LATE_V'")).toString(), QStringLiteral("INVALID"));
    EXPECT_EQ(Rows(QStringLiteral("select name, type, line, position, text, attribute, message_number from user_errors where name = 'LATE_V'"))
                  .toStdString(),
              "LATE_V|VIEW|0|0|ORA-00942: table or view does not exist|ERROR|942");
    EXPECT_EQ(Value(QStringLiteral("select text from user_views where view_name = 'LATE_V'")).toString(), QStringLiteral("select id from late"));
    EXPECT_EQ(CodeOf(QStringLiteral("select * from late_v"), &message), 4063) << message.toStdString();
    // A syntax error fails even with FORCE.
    EXPECT_EQ(CodeOf(QStringLiteral("create force view bad_v as select id frm late"), &message), 933) << message.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_objects where object_name = 'BAD_V'")).toInt(), 0);
    // Once what it reads exists, a compile makes it valid and clears its errors.
    Run({"create table late (id number)", "alter view late_v compile"});
    EXPECT_EQ(Conn->LastWarning().Code, 0);
    EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'LATE_V'")).toString(), QStringLiteral("VALID"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_errors where name = 'LATE_V'")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from late_v")).toInt(), 0);
    // A missing column found by FORCE as well; dropped, the view takes its errors with it.
    Exec(*Conn, QStringLiteral("create or replace force view late_v as select nope from late"));
    EXPECT_EQ(Conn->LastWarning().Code, 24344);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_errors where name = 'LATE_V'")).toInt(), 1);
    Run({"drop view late_v"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_errors where name = 'LATE_V'")).toInt(), 0);
}

// A view is compiled in its owner's schema, whoever makes it, and records what it reads (through a
// synonym too); one whose query reads itself is refused and the view before it stays.
TEST_F(StandinViewDdl, AViewIsCompiledInItsOwnersSchemaAndKnowsWhatItReads)
{
    {
        auto hr = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
        Exec(*hr, QStringLiteral("create table t (h number)"));
    }
    Run({"create table t (s number)", "create synonym s_emp for emp"});
    const struct {
        const char* Ddl;
        const char* Owner;
        const char* View;
        const char* Columns;
        const char* Reads;
    } cases[] = {
        {"create view hr.v1 as select * from t", "HR", "V1", "H", "HR.T TABLE"},
        {"create view v2 as select empno, ename from emp", "SCOTT", "V2", "EMPNO,ENAME", "SCOTT.EMP TABLE"},
        {"create or replace view v2 as select ename from emp", "SCOTT", "V2", "ENAME", "SCOTT.EMP TABLE"},
        {"create view v3 as select e.ename, d.dname from s_emp e join dept_v d on d.deptno = e.deptno", "SCOTT", "V3", "ENAME,DNAME",
         "SCOTT.DEPT_V VIEW,SCOTT.EMP TABLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ddl);
        QString message;
        ASSERT_EQ(CodeOf(QString::fromLatin1(c.Ddl), &message), 0) << message.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("select listagg(column_name, ',') within group (order by column_id) from all_tab_columns"
                                      " where owner = '%1' and table_name = '%2'").arg(QLatin1String(c.Owner), QLatin1String(c.View))).toStdString(),
                  c.Columns);
        EXPECT_EQ(Rows(QStringLiteral("select listagg(referenced_owner || '.' || referenced_name || ' ' || referenced_type, ',')"
                                      " within group (order by referenced_owner, referenced_name) from all_dependencies"
                                      " where owner = '%1' and name = '%2'").arg(QLatin1String(c.Owner), QLatin1String(c.View))).toStdString(),
                  c.Reads);
        EXPECT_EQ(Value(QStringLiteral("select status from all_objects where owner = '%1' and object_name = '%2'")
                            .arg(QLatin1String(c.Owner), QLatin1String(c.View))).toString(), QStringLiteral("VALID"));
    }
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("create or replace view v2 as select ename from v2"), &message), 1731) << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select text from user_views where view_name = 'V2'")).toStdString(), "select ename from emp");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from v2")).toInt(), 0);
}

// A view whose query comes back to the view, itself or through other views or a synonym, is
// refused with ORA-01731 and the view before it stays; with FORCE it is made INVALID with that
// error, and the views that read it fail until it is mended.
TEST_F(StandinViewDdl, ACircularViewIsRefusedOrMadeInvalidWithForce)
{
    Run({"create view c1 as select empno from emp", "create view c2 as select empno from c1", "create view c3 as select empno from c2",
         "create synonym c1_syn for c1"});
    const char* const queries[] = {"select empno from c1", "select empno from c1_syn", "select empno from c2", "select empno from c3",
                                   "select a.empno from emp a join c3 b on b.empno = a.empno"};
    for (const char* q : queries) {
        SCOPED_TRACE(q);
        QString message;
        EXPECT_EQ(CodeOf(QStringLiteral("create or replace view c1 as %1").arg(QLatin1String(q)), &message), 1731) << message.toStdString();
        EXPECT_EQ(message.toStdString(), "ORA-01731: circular view definition encountered");
        EXPECT_EQ(Value(QStringLiteral("select text from user_views where view_name = 'C1'")).toString(), QStringLiteral("select empno from emp"));
        EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'C1'")).toString(), QStringLiteral("VALID"));
        Run({"insert into emp values (7, 'A', null)"});
        EXPECT_EQ(Value(QStringLiteral("select count(*) from c3")).toInt(), 1);
        Run({"rollback"});
    }
    for (const char* q : queries) {
        SCOPED_TRACE(q);
        Exec(*Conn, QStringLiteral("create or replace force view c1 as %1").arg(QLatin1String(q)));
        EXPECT_EQ(Conn->LastWarning().Code, 24344);
        EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'C1'")).toString(), QStringLiteral("INVALID"));
        EXPECT_EQ(Rows(QStringLiteral("select text, message_number from user_errors where name = 'C1'")).toStdString(),
                  "ORA-01731: circular view definition encountered|1731");
        QString message;
        EXPECT_EQ(CodeOf(QStringLiteral("select * from c1"), &message), 4063) << message.toStdString();
        EXPECT_NE(CodeOf(QStringLiteral("select * from c3"), &message), 0);
        EXPECT_FALSE(message.startsWith(QLatin1String("ORA-00600"))) << message.toStdString();
        // Mended, it compiles again and so do the views over it.
        Run({"create or replace view c1 as select empno from emp", "alter view c2 compile", "alter view c3 compile"});
        EXPECT_EQ(Value(QStringLiteral("select count(*) from c3")).toInt(), 0);
    }
}

} // namespace
