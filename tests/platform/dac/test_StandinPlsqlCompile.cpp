// Compiling PL/SQL on the stand-in: CREATE and ALTER ... COMPILE record each unit's errors at
// Oracle's line and position, mark it VALID or INVALID and answer ORA-24344; a block that does not
// compile fails with ORA-06550 at its first error; a form outside what the stand-in runs is named.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinPlsqlCompile : public TStandinFixture {
protected:
    // "line/position text" rows of user_errors, in sequence.
    QStringList Errors(const QString& name, const QString& type)
    {
        QStringList rows;
        for (const QVariantList& r : Query(*Conn, QStringLiteral("select line, position, text from user_errors where name = :n and type = :t order by sequence"),
                                           {In("n", name), In("t", type)})
                                         .Rows)
            rows << QStringLiteral("%1/%2 %3").arg(r[0].toString(), r[1].toString(), r[2].toString().section(u'\n', 0, 0));
        return rows;
    }
    QString Status(const QString& name, const QString& type)
    {
        return Query(*Conn, QStringLiteral("select status from user_objects where object_name = :n and object_type = :t"), {In("n", name), In("t", type)})
            .At(0, 0)
            .toString();
    }
    // The warning CREATE succeeded with (0: none).
    int Create(const QString& sql)
    {
        auto st = Conn->Prepare(sql);
        TOraBinds none;
        st->Execute(none);
        return st->LastWarning().Code;
    }
};

TEST_F(StandinPlsqlCompile, FaultyUnitsGetOraclesErrorRows)
{
    Exec(*Conn, QStringLiteral("create table t (id number, v varchar2(10))"));
    const struct {
        const char* Sql;
        const char* Name;
        const char* Type;
        QStringList Rows;
    } cases[] = {
        {"create or replace procedure p1 is\nbegin\n  x := 1;\nend;", "P1", "PROCEDURE",
         {"3/3 PL/SQL: Statement ignored", "3/3 PLS-00201: identifier 'X' must be declared"}},
        {"create or replace procedure p2 is\nbegin\n  null\nend;", "P2", "PROCEDURE",
         {"4/1 PLS-00103: Encountered the symbol \"END\" when expecting one of the following:"}},
        {"create or replace procedure p3 is\n  n number;\nbegin\n  select count(*) into n from nosuch;\nend;", "P3", "PROCEDURE",
         {"4/3 PL/SQL: SQL Statement ignored", "4/31 PL/SQL: ORA-00942: table or view does not exist"}},
        {"create or replace procedure p4 is\nbegin\n  dbms_output.put_line(1, 2);\nend;", "P4", "PROCEDURE",
         {"3/3 PL/SQL: Statement ignored", "3/3 PLS-00306: wrong number or types of arguments in call to 'PUT_LINE'"}},
        {"create or replace procedure p5 is\nbegin\n  dbms_output.put_lin('x');\nend;", "P5", "PROCEDURE",
         {"3/3 PL/SQL: Statement ignored", "3/15 PLS-00302: component 'PUT_LIN' must be declared"}},
        {"create or replace function f6(n number) return number is\nbegin\n  return n + nosuch(n);\nend;", "F6", "FUNCTION",
         {"3/14 PLS-00201: identifier 'NOSUCH' must be declared"}},
        {"create or replace procedure p7 is\nbegin\n  goto done;\nend;", "P7", "PROCEDURE",
         {"3/3 PLS-00999: implementation restriction (may be temporary) GOTO"}},
        {"create or replace procedure p8 is\n  v t.nosuch%type;\nbegin\n  null;\nend;", "P8", "PROCEDURE",
         {"2/5 PLS-00302: component 'NOSUCH' must be declared"}},
        {"create or replace procedure p9 is\nbegin\n  update t set nosuch = 1;\nend;", "P9", "PROCEDURE",
         {"3/3 PL/SQL: SQL Statement ignored", "3/16 PL/SQL: ORA-00904: \"NOSUCH\": invalid identifier"}},
        {"create or replace package k10 is\n  procedure a;\n  procedure b;\nend;", "K10", "PACKAGE", {}},
        {"create or replace package body k10 is\n  procedure a is begin null; end;\nend;", "K10", "PACKAGE BODY",
         {"3/13 PLS-00323: subprogram or cursor 'B' is declared in a package specification and must be defined in the package body"}},
        {"create or replace procedure p11(n in number) is\nbegin\n  n := 2;\nend;", "P11", "PROCEDURE",
         {"3/3 PL/SQL: Statement ignored", "3/3 PLS-00363: expression 'N' cannot be used as an assignment target"}},
        {"create or replace trigger tr12 before insert on t for each row\nbegin\n  :new.nosuch := 1;\nend;", "TR12", "TRIGGER",
         {"2/3 PL/SQL: Statement ignored", "2/3 PLS-00049: bad bind variable 'NEW.NOSUCH'"}},
        {"create or replace procedure p13 is\n  v t%rowtype;\nbegin\n  select * into v from t where id = 1;\n  v.v := 'x';\nend;", "P13", "PROCEDURE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        const int warning = Create(QString::fromLatin1(c.Sql));
        const QStringList rows = Errors(QString::fromLatin1(c.Name), QString::fromLatin1(c.Type));
        // The PLS-00323 row sits at the specification's declaration.
        EXPECT_EQ(rows, c.Rows);
        EXPECT_EQ(warning, c.Rows.isEmpty() ? 0 : 24344);
        EXPECT_EQ(Status(QString::fromLatin1(c.Name), QString::fromLatin1(c.Type)), c.Rows.isEmpty() ? "VALID" : "INVALID");
    }
}

TEST_F(StandinPlsqlCompile, AlterCompileRecompilesFromTheSource)
{
    Exec(*Conn, QStringLiteral("create table t (id number)"));
    EXPECT_EQ(Create(QStringLiteral("create or replace procedure p is\nbegin\n  insert into t values (1);\nend;")), 0);
    Exec(*Conn, QStringLiteral("drop table t"));
    Exec(*Conn, QStringLiteral("alter procedure p compile"));
    EXPECT_EQ(Status(QStringLiteral("P"), QStringLiteral("PROCEDURE")), "INVALID");
    EXPECT_EQ(Errors(QStringLiteral("P"), QStringLiteral("PROCEDURE")),
              (QStringList{"3/3 PL/SQL: SQL Statement ignored", "3/15 PL/SQL: ORA-00942: table or view does not exist"}));
    Exec(*Conn, QStringLiteral("create table t (id number)"));
    Exec(*Conn, QStringLiteral("alter procedure scott.p compile debug"));
    EXPECT_EQ(Status(QStringLiteral("P"), QStringLiteral("PROCEDURE")), "VALID");
    EXPECT_TRUE(Errors(QStringLiteral("P"), QStringLiteral("PROCEDURE")).isEmpty());
    // A package's specification and body, each or both.
    Exec(*Conn, QStringLiteral("create or replace package k is procedure a; end;"));
    Create(QStringLiteral("create or replace package body k is procedure a is begin null; end; end;"));
    for (const char* sql : {"alter package k compile", "alter package k compile debug specification", "alter package k compile body",
                            "alter package k compile debug body"}) {
        SCOPED_TRACE(sql);
        Exec(*Conn, QString::fromLatin1(sql));
        EXPECT_EQ(Status(QStringLiteral("K"), QStringLiteral("PACKAGE")), "VALID");
        EXPECT_EQ(Status(QStringLiteral("K"), QStringLiteral("PACKAGE BODY")), "VALID");
    }
}

TEST_F(StandinPlsqlCompile, ABlockThatDoesNotCompileFailsAtItsFirstError)
{
    const struct {
        const char* Sql;
        int Code;
        const char* Message;
        int Offset;
    } cases[] = {
        {"begin\n  x := 1;\nend;", 6550, "ORA-06550: line 2, column 3:\nPL/SQL: Statement ignored\nORA-06550: line 2, column 3:\nPLS-00201: identifier 'X' must be declared", 8},
        {"declare\n  n number;\nbegin\n  n := ;\nend;", 6550, "ORA-06550: line 4, column 8:\nPLS-00103: Encountered the symbol \";\"", 33},
        {"begin\n  forall i in 1 .. 2 delete from dual;\nend;", 3001, "FORALL", 0},
        {"declare\n  pragma autonomous_transaction;\nbegin\n  null;\nend;", 3001, "autonomous transactions", 0},
        {"begin\n  for r in (select * from nosuch) loop null; end loop;\nend;", 6550, "PL/SQL: ORA-00942: table or view does not exist", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        auto st = Conn->Prepare(QString::fromLatin1(c.Sql));
        TOraBinds none;
        QString message;
        EXPECT_EQ(Code([&] { st->Execute(none); }, &message), c.Code);
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.Message))) << message.toStdString();
        if (c.Code == 6550) EXPECT_EQ(st->ParseErrorOffset(), c.Offset);
    }
}

TEST_F(StandinPlsqlCompile, NestingPastTheLimitDoesNotCompile)
{
    QString deep = QStringLiteral("begin\n");
    for (int i = 0; i < 300; ++i) deep += QStringLiteral("begin\n");
    deep += QStringLiteral("null;\n");
    for (int i = 0; i < 300; ++i) deep += QStringLiteral("end;\n");
    deep += QStringLiteral("end;");
    QString message;
    EXPECT_EQ(CodeOf(deep, &message), 6550);
    EXPECT_TRUE(message.contains(QLatin1String("PLS-00123"))) << message.toStdString();
}

} // namespace
