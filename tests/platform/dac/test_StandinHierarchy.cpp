// Hierarchical queries on the stand-in: START WITH / CONNECT BY over an employees hierarchy
// like the published sample schema's, in Oracle's depth-first order with its pseudo columns,
// loops refused or skipped (NOCYCLE), the row generator over DUAL, and the forms the stand-in
// cannot give Oracle's meaning refused with ORA-03001 naming them.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinHierarchy : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Run({"create table employees (employee_id number(6) primary key, last_name varchar2(25), manager_id number(6),"
             " department_id number(4), hire_date date)",
             "insert into employees values (100, 'King', null, 90, date '2003-06-17')",
             "insert into employees values (101, 'Kochhar', 100, 90, date '2005-09-21')",
             "insert into employees values (102, 'De Haan', 100, 90, date '2001-01-13')",
             "insert into employees values (108, 'Greenberg', 101, 100, date '2002-08-17')",
             "insert into employees values (109, 'Faviet', 108, 100, date '2002-08-16')",
             "insert into employees values (103, 'Hunold', 102, 60, date '2006-01-03')",
             "insert into employees values (104, 'Ernst', 103, 60, date '2007-05-21')",
             "insert into employees values (200, 'Whalen', 101, 10, null)"});
    }

    // The rows, each as its values joined with "|", rows with " ; ".
    QString Rows(const QString& sql)
    {
        QStringList rows;
        for (const QVariantList& r : Query(*Conn, sql).Rows) {
            QStringList v;
            for (const QVariant& x : r) v << Plain(x).toString();
            rows << v.join(u'|');
        }
        return rows.join(QStringLiteral(" ; "));
    }
};

TEST_F(StandinHierarchy, QueriesReturnOraclesRowsInDepthFirstOrder)
{
    const struct { const char* Sql; const char* Rows; } cases[] = {
        // The sample schema's org chart: each manager before the people under them.
        {"select last_name, level from employees start with manager_id is null connect by prior employee_id = manager_id"
         " order siblings by last_name",
         "King|1 ; De Haan|2 ; Hunold|3 ; Ernst|4 ; Kochhar|2 ; Greenberg|3 ; Faviet|4 ; Whalen|3"},
        {"select e.last_name from employees e start with e.employee_id = 101 connect by prior e.employee_id = e.manager_id"
         " order siblings by e.last_name desc",
         "Kochhar ; Whalen ; Greenberg ; Faviet"},
        // START WITH after CONNECT BY, the parent on the right, PRIOR on either side.
        {"select employee_id from employees connect by manager_id = prior employee_id start with employee_id = 102"
         " order siblings by employee_id",
         "102 ; 103 ; 104"},
        // Upwards: from a row to the root.
        {"select last_name from employees start with employee_id = 104 connect by prior manager_id = employee_id",
         "Ernst ; Hunold ; De Haan ; King"},
        {"select lpad(' ', 2 * (level - 1)) || last_name from employees where department_id <> 90"
         " start with employee_id = 100 connect by prior employee_id = manager_id order siblings by last_name",
         "    Hunold ;       Ernst ;     Greenberg ;       Faviet ;     Whalen"},
        {"select last_name, sys_connect_by_path(last_name, '/'), connect_by_root last_name, connect_by_isleaf from employees"
         " start with employee_id = 101 connect by prior employee_id = manager_id order siblings by last_name",
         "Kochhar|/Kochhar|Kochhar|0 ; Greenberg|/Kochhar/Greenberg|Kochhar|0 ; Faviet|/Kochhar/Greenberg/Faviet|Kochhar|1 ; "
         "Whalen|/Kochhar/Whalen|Kochhar|1"},
        {"select last_name, prior last_name from employees start with employee_id = 102 connect by prior employee_id = manager_id",
         "De Haan| ; Hunold|De Haan ; Ernst|Hunold"},
        // A condition on LEVEL stops the walk; CONNECT_BY_ISLEAF follows it.
        {"select last_name, connect_by_isleaf from employees start with employee_id = 100"
         " connect by prior employee_id = manager_id and level <= 2 order siblings by last_name",
         "King|0 ; De Haan|1 ; Kochhar|1"},
        // WHERE filters after the walk; ORDER BY orders the result; aggregates over levels.
        {"select level, count(*) from employees start with manager_id is null connect by prior employee_id = manager_id"
         " group by level order by level",
         "1|1 ; 2|2 ; 3|3 ; 4|2"},
        {"select * from employees where employee_id = 104 start with employee_id = 103 connect by prior employee_id = manager_id",
         "104|Ernst|103|60|2007-05-21 00:00:00"},
        // Roots in sibling order with NULL keys last, as Oracle orders them.
        {"select last_name from employees start with department_id = 100 or hire_date is null"
         " connect by prior employee_id = manager_id and 1 = 0 order siblings by hire_date",
         "Faviet ; Greenberg ; Whalen"},
        // The row generator.
        {"select level from dual connect by level <= 4", "1 ; 2 ; 3 ; 4"},
        {"select count(*) from (select level n from dual connect by level <= 100)", "100"},
        {"select rownum r, level l from dual connect by level < 3", "1|1 ; 2|2"},
        // In a subquery, and twice in one statement.
        {"select count(*) from employees where employee_id in (select employee_id from employees start with employee_id = 101"
         " connect by prior employee_id = manager_id)",
         "4"},
        {"select (select count(*) from dual connect by level <= 3) * 10 + (select max(level) from employees"
         " start with employee_id = 104 connect by prior manager_id = employee_id) from dual",
         "34"},
        {"select level from dual connect by level <= 2 union all select 9 from dual", "1 ; 2 ; 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        QString got;
        QString message;
        const int code = Code([&] { got = Rows(QString::fromLatin1(c.Sql)); }, &message);
        EXPECT_EQ(code, 0) << message.toStdString();
        EXPECT_EQ(got, QString::fromLatin1(c.Rows));
    }
}

TEST_F(StandinHierarchy, HeadingsAndTypesAreOracles)
{
    const TResult r = Query(*Conn, QStringLiteral("select level, last_name, hire_date, sys_connect_by_path(last_name, '/') path,"
                                                  " connect_by_isleaf from employees start with employee_id = 100"
                                                  " connect by prior employee_id = manager_id"));
    EXPECT_EQ(r.Names(), (QStringList{"LEVEL", "LAST_NAME", "HIRE_DATE", "PATH", "CONNECT_BY_ISLEAF"}));
    EXPECT_EQ(r.Columns[2].TypeCode, OraType::DATE);
    EXPECT_EQ(r.Rows.size(), 8);
}

TEST_F(StandinHierarchy, LoopsFailUnlessNoCycle)
{
    Run({"update employees set manager_id = 104 where employee_id = 100"});
    const struct { const char* Sql; int Code; const char* Rows; } cases[] = {
        {"select last_name from employees start with employee_id = 103 connect by prior employee_id = manager_id", 1436, ""},
        {"select last_name from employees start with employee_id = 104 connect by nocycle prior employee_id = manager_id"
         " and level <= 3 order siblings by last_name",
         0, "Ernst ; King ; De Haan ; Kochhar"},
        {"select level, connect_by_iscycle from employees start with employee_id = 102"
         " connect by nocycle prior employee_id = manager_id order siblings by employee_id",
         0, "1|0 ; 2|0 ; 3|0 ; 4|1 ; 5|0 ; 6|0 ; 7|0 ; 6|0"},
        {"select dummy from dual connect by prior dummy = dummy", 1436, ""},
        {"select level from dual connect by nocycle prior dummy = dummy", 0, "1"},
        {"select connect_by_iscycle from dual connect by level < 2", 30930, ""},
        {"select sys_connect_by_path(last_name, 'a') from employees start with employee_id = 100"
         " connect by prior employee_id = manager_id",
         30004, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        QString got, message;
        EXPECT_EQ(Code([&] { got = Rows(QString::fromLatin1(c.Sql)); }, &message), c.Code) << message.toStdString();
        if (c.Code == 0) {
            EXPECT_EQ(got, QString::fromLatin1(c.Rows));
        }
    }
}

TEST_F(StandinHierarchy, FormsWithoutOraclesMeaningAreRefused)
{
    for (const char* sql : {"select e.last_name from employees e, employees m where m.employee_id = e.manager_id"
                            " connect by prior e.employee_id = e.manager_id",
                            "select rowid from employees connect by prior employee_id = manager_id",
                            "select * from (select 1 a from dual) connect by level < 3",
                            "select level from dual connect by level < 3 order siblings by 1"}) {
        SCOPED_TRACE(sql);
        QString message;
        EXPECT_EQ(CodeOf(QString::fromLatin1(sql), &message), 3001) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("stand-in server does not support"))) << message.toStdString();
    }
}

TEST_F(StandinHierarchy, PlSqlCursorsWalkTheTree)
{
    TOraBinds b{Out(QStringLiteral("o"))};
    Exec(*Conn, QStringLiteral("declare s varchar2(200); begin for r in (select last_name from employees start with employee_id = 102"
                               " connect by prior employee_id = manager_id) loop s := s || r.last_name || ','; end loop; :o := s; end;"),
         &b);
    EXPECT_EQ(b[0].Value.toString(), QStringLiteral("De Haan,Hunold,Ernst,"));
}

} // namespace
