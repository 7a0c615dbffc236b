// EXPLAIN PLAN on the stand-in: the plan rows SQLite's query plan of a statement's translation
// gives (no figures), the forms refused, PLAN_TABLE rows per session, DBMS_XPLAN.DISPLAY's text
// and the optimizer goal a session sets.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinExplain : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Run({"create table dept (deptno number(2) constraint dept_pk primary key, dname varchar2(14))",
             "create table emp (empno number(4) constraint emp_pk primary key, ename varchar2(10), deptno number(2), sal number(7,2))",
             "create index emp_dept_ix on emp (deptno)",
             "create table pairs (a number, b number, c varchar2(10), constraint pairs_uk unique (a, b))"});
    }

    // The plan of a statement id, a line a row: DEPTH blanks, OPERATION, OPTIONS, the object
    // and its type; each row's ID, PARENT_ID and POSITION are checked against the tree.
    QStringList Plan(IOraConnection& c, const QString& id)
    {
        const TResult r = Query(c, QStringLiteral("select id, parent_id, depth, position, operation, options, object_owner, object_name,"
                                                  " object_type, optimizer, cost, cardinality, bytes, time, access_predicates,"
                                                  " filter_predicates from plan_table where statement_id = :s order by id"),
                                {In(QStringLiteral("s"), id)});
        QStringList lines;
        std::vector<int> depthOf, children;
        for (int i = 0; i < r.Rows.size(); ++i) {
            const QVariantList& row = r.Rows[i];
            EXPECT_EQ(row[0].toInt(), i);
            const int depth = row[2].toInt();
            depthOf.push_back(depth);
            children.push_back(0);
            if (i == 0) {
                EXPECT_TRUE(row[1].isNull() && row[3].isNull()) << "the statement row has no parent and no cost";
            } else {
                const int parent = row[1].toInt();
                EXPECT_LT(parent, i);
                EXPECT_EQ(depthOf[size_t(parent)] + 1, depth) << i;
                EXPECT_EQ(row[3].toInt(), ++children[size_t(parent)]) << i;
                EXPECT_TRUE(row[9].isNull()) << "only the statement row names the goal";
            }
            for (int figure = 10; figure < 16; ++figure) EXPECT_TRUE(row[figure].isNull()) << "row " << i << " column " << figure;
            QString line = QString(depth, u' ') + row[4].toString();
            if (!row[5].toString().isEmpty()) line += u' ' + row[5].toString();
            if (!row[7].toString().isEmpty()) line += u' ' + row[6].toString() + u'.' + row[7].toString();
            if (!row[8].toString().isEmpty()) line += QStringLiteral(" [") + row[8].toString() + u']';
            if (i == 0) line += QStringLiteral(" GOAL=") + row[9].toString();
            lines << line;
        }
        return lines;
    }
    QStringList Explain(const QString& sql, const QString& id = QStringLiteral("t"))
    {
        Exec(*Conn, QStringLiteral("explain plan set statement_id = '%1' for %2").arg(id, sql));
        return Plan(*Conn, id);
    }
};

struct TPlanCase {
    const char* Sql;
    QStringList Rows;
};

TEST_F(StandinExplain, StatementsBecomePlanRowsByTheFixedTable)
{
    const TPlanCase cases[] = {
        {"select * from emp", {"SELECT STATEMENT GOAL=ALL_ROWS", " TABLE ACCESS FULL SCOTT.EMP [TABLE]"}},
        {"select * from emp where deptno = 10",
         {"SELECT STATEMENT GOAL=ALL_ROWS", " TABLE ACCESS BY INDEX ROWID SCOTT.EMP [TABLE]", "  INDEX RANGE SCAN SCOTT.EMP_DEPT_IX [INDEX]"}},
        {"select * from emp where empno = 7839",
         {"SELECT STATEMENT GOAL=ALL_ROWS", " TABLE ACCESS BY INDEX ROWID SCOTT.EMP [TABLE]", "  INDEX UNIQUE SCAN SCOTT.EMP_PK [INDEX (UNIQUE)]"}},
        // A unique index with one of its two columns given is ranged over.
        {"select * from pairs where a = 1",
         {"SELECT STATEMENT GOAL=ALL_ROWS", " TABLE ACCESS BY INDEX ROWID SCOTT.PAIRS [TABLE]", "  INDEX RANGE SCAN SCOTT.PAIRS_UK [INDEX (UNIQUE)]"}},
        {"select * from pairs where a = 1 and b = 2",
         {"SELECT STATEMENT GOAL=ALL_ROWS", " TABLE ACCESS BY INDEX ROWID SCOTT.PAIRS [TABLE]", "  INDEX UNIQUE SCAN SCOTT.PAIRS_UK [INDEX (UNIQUE)]"}},
        // The index holds all the statement reads: no table access.
        {"select deptno from emp where deptno = 10", {"SELECT STATEMENT GOAL=ALL_ROWS", " INDEX RANGE SCAN SCOTT.EMP_DEPT_IX [INDEX]"}},
        {"select e.ename, d.dname from emp e join dept d on d.deptno = e.deptno",
         {"SELECT STATEMENT GOAL=ALL_ROWS", " NESTED LOOPS", "  TABLE ACCESS FULL SCOTT.EMP [TABLE]",
          "  TABLE ACCESS BY INDEX ROWID SCOTT.DEPT [TABLE]", "   INDEX UNIQUE SCAN SCOTT.DEPT_PK [INDEX (UNIQUE)]"}},
        {"select e.ename, d.dname from emp e left join dept d on d.deptno = e.deptno",
         {"SELECT STATEMENT GOAL=ALL_ROWS", " NESTED LOOPS OUTER", "  TABLE ACCESS FULL SCOTT.EMP [TABLE]",
          "  TABLE ACCESS BY INDEX ROWID SCOTT.DEPT [TABLE]", "   INDEX UNIQUE SCAN SCOTT.DEPT_PK [INDEX (UNIQUE)]"}},
        {"select * from emp order by ename", {"SELECT STATEMENT GOAL=ALL_ROWS", " SORT ORDER BY", "  TABLE ACCESS FULL SCOTT.EMP [TABLE]"}},
        {"select ename, count(*) from emp group by ename",
         {"SELECT STATEMENT GOAL=ALL_ROWS", " SORT GROUP BY", "  TABLE ACCESS FULL SCOTT.EMP [TABLE]"}},
        {"select ename, count(*) from emp group by ename order by 2",
         {"SELECT STATEMENT GOAL=ALL_ROWS", " SORT ORDER BY", "  SORT GROUP BY", "   TABLE ACCESS FULL SCOTT.EMP [TABLE]"}},
        {"select distinct ename from emp", {"SELECT STATEMENT GOAL=ALL_ROWS", " SORT UNIQUE", "  TABLE ACCESS FULL SCOTT.EMP [TABLE]"}},
        {"update emp set sal = sal + 1 where empno = 7839",
         {"UPDATE STATEMENT GOAL=ALL_ROWS", " UPDATE SCOTT.EMP", "  TABLE ACCESS BY INDEX ROWID SCOTT.EMP [TABLE]",
          "   INDEX UNIQUE SCAN SCOTT.EMP_PK [INDEX (UNIQUE)]"}},
        {"delete from emp where ename = 'KING'", {"DELETE STATEMENT GOAL=ALL_ROWS", " DELETE SCOTT.EMP", "  TABLE ACCESS FULL SCOTT.EMP [TABLE]"}},
        {"insert into dept values (50, 'X')", {"INSERT STATEMENT GOAL=ALL_ROWS", " LOAD TABLE CONVENTIONAL SCOTT.DEPT"}},
        {"insert into dept select deptno + 1, ename from emp",
         {"INSERT STATEMENT GOAL=ALL_ROWS", " LOAD TABLE CONVENTIONAL SCOTT.DEPT", "  TABLE ACCESS FULL SCOTT.EMP [TABLE]"}},
    };
    int n = 0;
    for (const TPlanCase& c : cases) {
        const QString id = QStringLiteral("case%1").arg(++n);
        EXPECT_EQ(Explain(QString::fromUtf8(c.Sql), id), c.Rows) << c.Sql;
    }
    // Explaining runs nothing.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from dept")).toInt(), 0);
}

TEST_F(StandinExplain, StepsOutsideTheTableAndBadFormsAreRefused)
{
    const struct {
        const char* Sql;
        int Code;
        const char* Holds;
    } cases[] = {
        {"explain plan for select * from emp union all select * from emp", 3001, "the plan step COMPOUND QUERY"},
        {"explain plan for select * from emp where deptno in (select deptno from dept)", 3001, "the plan step"},
        {"explain plan for select * from emp for update", 3001, "the plan step FOR UPDATE"},
        {"explain plan for merge into dept d using emp e on (d.deptno = e.deptno) when matched then update set d.dname = e.ename", 3001,
         "EXPLAIN PLAN FOR MERGE"},
        {"explain plan for create table t (a number)", 3001, "EXPLAIN PLAN FOR CREATE"},
        {"explain plan for select nosuch from emp", 904, "NOSUCH"},
        // What a PL/SQL statement explained as it is written meets.
        {"explain plan for select * from emp where empno = r.empno", 904, "\"R\".\"EMPNO\": invalid identifier"},
        {"explain plan for select ename into v_name from emp", 905, "missing keyword"},
        {"explain plan for select * from nosuch", 942, "table or view does not exist"},
        // The stand-in's own refusals of the statement stay.
        {"explain plan for select * from emp@remote", 3001, "database links"},
        {"explain plan select * from emp", 905, "missing keyword"},
        {"explain plan set statement_id = :x for select * from emp", 1780, "string literal required"},
        {"explain plan set statement_id 'x' for select * from emp", 927, "missing equal sign"},
        {"explain plan into nosuch for select * from emp", 942, "table or view does not exist"},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.Sql), &message), c.Code) << c.Sql << "\n" << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Holds))) << c.Sql << "\n" << message.toStdString();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from plan_table")).toInt(), 0) << "a refused explain writes no row";
}

TEST_F(StandinExplain, PlanRowsBelongToTheirSession)
{
    auto other = Logon();
    Exec(*Conn, QStringLiteral("explain plan set statement_id = 'mine' for select * from emp"));
    EXPECT_EQ(Query(*other, QStringLiteral("select count(*) from plan_table")).At(0, 0).toInt(), 0);
    Exec(*other, QStringLiteral("explain plan set statement_id = 'mine' for select * from dept where deptno = 10"));
    EXPECT_EQ(Plan(*Conn, QStringLiteral("mine")).size(), 2);
    EXPECT_EQ(Plan(*other, QStringLiteral("mine")).size(), 3);
    // A second explain of the same id adds a plan of its own PLAN_ID.
    Exec(*Conn, QStringLiteral("explain plan set statement_id = 'mine' for select * from dept"));
    EXPECT_EQ(Value(QStringLiteral("select count(distinct plan_id) from plan_table where statement_id = 'mine'")).toInt(), 2);
    // Deleting by statement id, as the plan windows clean up, in a block with its commit and without.
    EXPECT_EQ(Exec(*Conn, QStringLiteral("delete plan_table where statement_id = 'mine'")), 4);
    Exec(*other, QStringLiteral("begin delete plan_table where statement_id = :s; commit; end;"), {In(QStringLiteral("s"), QStringLiteral("mine"))});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from plan_table")).toInt(), 0);
    EXPECT_EQ(Query(*other, QStringLiteral("select count(*) from plan_table")).At(0, 0).toInt(), 0);
    // A plan explained without an id has none; the rows read back as the columns' types.
    Exec(*Conn, QStringLiteral("explain plan for select * from emp"));
    const TResult all = Query(*Conn, QStringLiteral("select * from plan_table"));
    EXPECT_EQ(all.Names(), QStringList({"STATEMENT_ID", "PLAN_ID", "TIMESTAMP", "REMARKS", "OPERATION", "OPTIONS", "OBJECT_NODE", "OBJECT_OWNER",
                                        "OBJECT_NAME", "OBJECT_ALIAS", "OBJECT_INSTANCE", "OBJECT_TYPE", "OPTIMIZER", "SEARCH_COLUMNS", "ID",
                                        "PARENT_ID", "DEPTH", "POSITION", "COST", "CARDINALITY", "BYTES", "OTHER_TAG", "PARTITION_START",
                                        "PARTITION_STOP", "PARTITION_ID", "OTHER", "DISTRIBUTION", "CPU_COST", "IO_COST", "TEMP_SPACE",
                                        "ACCESS_PREDICATES", "FILTER_PREDICATES", "PROJECTION", "TIME", "QBLOCK_NAME", "OTHER_XML"}));
    ASSERT_EQ(all.Rows.size(), 2);
    EXPECT_TRUE(all.At(0, 0).isNull());
    EXPECT_EQ(all.Columns[2].TypeCode, OraType::DATE);
    EXPECT_FALSE(all.At(0, 2).isNull()) << "the time of the explain";
    // A rollback takes back what the transaction explained.
    Run({"rollback"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from plan_table")).toInt(), 0);
}

TEST_F(StandinExplain, IntoATableOfTheUser)
{
    Run({"create table my_plan (statement_id varchar2(30), plan_id number, timestamp date, remarks varchar2(4000), operation varchar2(30),"
         " options varchar2(255), object_node varchar2(128), object_owner varchar2(30), object_name varchar2(30), object_type varchar2(30),"
         " optimizer varchar2(255), search_columns number, id number, parent_id number, depth number, position number, cost number,"
         " cardinality number, bytes number, io_cost number, time number)",
         "explain plan set statement_id = 'x' into scott.my_plan for select * from emp"});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select operation, options, object_name from my_plan order by id")).Rows,
              QList<QVariantList>({{"SELECT STATEMENT", QVariant(), QVariant()}, {"TABLE ACCESS", "FULL", "EMP"}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from plan_table")).toInt(), 0);
    // DBMS_XPLAN reads it when named.
    const TResult text = Query(*Conn, QStringLiteral("select * from table(dbms_xplan.display('MY_PLAN', 'x', 'BASIC'))"));
    ASSERT_GE(text.Rows.size(), 6);
    EXPECT_EQ(text.At(5, 0).toString(), QStringLiteral("|   0 | SELECT STATEMENT  |      |"));
}

TEST_F(StandinExplain, DbmsXplanDisplayLaysThePlanOut)
{
    Exec(*Conn, QStringLiteral("explain plan set statement_id = 'x1' for select e.ename, d.dname from emp e join dept d on d.deptno = e.deptno"));
    const auto lines = [this](const QString& sql, TOraBinds binds = {}) {
        QStringList out;
        const TResult r = Query(*Conn, sql, binds);
        EXPECT_EQ(r.Names(), QStringList({"PLAN_TABLE_OUTPUT"})) << sql.toStdString();
        for (const QVariantList& row : r.Rows) out << row.value(0).toString();
        return out;
    };
    const QStringList typical = lines(QStringLiteral("select * from table(dbms_xplan.display('PLAN_TABLE', 'x1'))"));
    ASSERT_EQ(typical.size(), 11) << typical.join(u'\n').toStdString();
    EXPECT_TRUE(typical[0].startsWith(QLatin1String("Plan hash value: "))) << typical[0].toStdString();
    EXPECT_EQ(typical.mid(1), QStringList({
        "",
        "----------------------------------------------------------------------------------------",
        "| Id  | Operation                    | Name    | Rows  | Bytes | Cost (%CPU)| Time     |",
        "----------------------------------------------------------------------------------------",
        "|   0 | SELECT STATEMENT             |         |       |       |            |          |",
        "|   1 |  NESTED LOOPS                |         |       |       |            |          |",
        "|   2 |   TABLE ACCESS FULL          | EMP     |       |       |            |          |",
        "|   3 |   TABLE ACCESS BY INDEX ROWID| DEPT    |       |       |            |          |",
        "|   4 |    INDEX UNIQUE SCAN         | DEPT_PK |       |       |            |          |",
        "----------------------------------------------------------------------------------------",
    })) << typical.join(u'\n').toStdString();
    // The same plan, the same hash; the window's form with binds and its format.
    TOraBinds binds{In(QStringLiteral("s"), QStringLiteral("x1")), In(QStringLiteral("f"), QStringLiteral("BASIC"))};
    const QStringList basic = lines(QStringLiteral("select * from table(dbms_xplan.display(statement_id => :s, format => :f))"), binds);
    ASSERT_EQ(basic.size(), 11);
    EXPECT_EQ(basic[0], typical[0]);
    EXPECT_EQ(basic[3], QStringLiteral("| Id  | Operation                    | Name    |"));
    EXPECT_EQ(basic[7], QStringLiteral("|   2 |   TABLE ACCESS FULL          | EMP     |"));
    // Without an id: the plan explained last; a different plan hashes differently.
    Exec(*Conn, QStringLiteral("explain plan for select * from dept"));
    const QStringList last = lines(QStringLiteral("select plan_table_output from table(sys.dbms_xplan.display)"));
    ASSERT_EQ(last.size(), 8) << last.join(u'\n').toStdString();
    EXPECT_NE(last[0], typical[0]);
    EXPECT_EQ(last[6], QStringLiteral("|   1 |  TABLE ACCESS FULL| DEPT |       |       |            |          |"));
    for (const char* format : {"ALL", "ADVANCED", "SERIAL", "TYPICAL -PREDICATE +NOTE", "OUTLINE"})
        EXPECT_EQ(lines(QStringLiteral("select * from table(dbms_xplan.display(null, null, '%1'))").arg(QLatin1String(format))), last) << format;
    EXPECT_EQ(lines(QStringLiteral("select * from table(dbms_xplan.display('plan_table', 'none'))")),
              QStringList({"Error: cannot fetch plan for statement_id 'none'"}));
    Run({"delete plan_table"});
    EXPECT_EQ(lines(QStringLiteral("select * from table(dbms_xplan.display)")), QStringList({"Error: cannot fetch last explain plan from PLAN_TABLE"}));

    const struct {
        const char* Sql;
        int Code;
    } refused[] = {
        {"select * from table(dbms_xplan.display_cursor)", 3001},
        {"select * from table(dbms_xplan.display(format => 'FANCY'))", 3001},
        {"select * from table(dbms_xplan.display(filter_preds => 'id = 1'))", 3001},
        {"select * from table(dbms_xplan.display(statement_id => 'a', 'b'))", 6550},
        {"select * from table(dbms_xplan.display('NOSUCH'))", 942},
    };
    for (const auto& r : refused) EXPECT_EQ(CodeOf(QString::fromUtf8(r.Sql)), r.Code) << r.Sql;
}

TEST_F(StandinExplain, OptimizerModeIsTheSessionsAndV$ParameterFollowsIt)
{
    const QString mode = QStringLiteral("select value from v$parameter where name = 'optimizer_mode'");
    EXPECT_EQ(Value(mode).toString(), "ALL_ROWS");
    auto other = Logon();
    const struct {
        const char* Set;
        const char* Shown;
    } modes[] = {{"first_rows_10", "FIRST_ROWS_10"}, {"'first_rows_1000'", "FIRST_ROWS_1000"}, {"FIRST_ROWS", "FIRST_ROWS"},
                 {"choose", "CHOOSE"}, {"rule", "RULE"}, {"all_rows", "ALL_ROWS"}, {"first_rows_1", "FIRST_ROWS_1"}};
    for (const auto& m : modes) {
        Run({QStringLiteral("alter session set optimizer_mode = %1").arg(QLatin1String(m.Set)).toUtf8().constData()});
        EXPECT_EQ(Value(mode).toString(), QLatin1String(m.Shown)) << m.Set;
        EXPECT_EQ(Explain(QStringLiteral("select * from dept"), QString::fromLatin1(m.Shown)).value(0),
                  QStringLiteral("SELECT STATEMENT GOAL=%1").arg(QLatin1String(m.Shown)));
    }
    EXPECT_EQ(Query(*other, mode).At(0, 0).toString(), "ALL_ROWS");
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("alter session set optimizer_mode = fastest"), &message), 96);
    EXPECT_EQ(message, QStringLiteral("ORA-00096: invalid value FASTEST for parameter optimizer_mode, must be from among first_rows_1000,"
                                      " first_rows_100, first_rows_10, first_rows_1, first_rows, all_rows, choose, rule"));
    EXPECT_EQ(Value(mode).toString(), "FIRST_ROWS_1");
}

} // namespace
