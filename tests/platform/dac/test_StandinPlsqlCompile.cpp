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
        // Callers pass names and types in upper case, as the views hold them, for example P1 and
        // PACKAGE BODY. Only the first line of each text is kept, since a message such as
        // PLS-00103 goes on with its list of expected symbols. The order by sequence matters,
        // because the tests compare whole lists in order.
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
        // A unit with errors is still created, so Execute returns normally and the 24344 is found
        // on the statement afterwards. That is why the statement is prepared here and held until
        // the warning has been read.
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
    // The ALTER itself goes through although P no longer compiles; the failure shows in the status
    // and the error rows. Column 15 is where T stands in the third line, after two blanks, INSERT
    // and INTO.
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
    // Offsets count from 0 in the block's text. In the first case BEGIN and its line break take 6
    // characters and two blanks follow, so X is at 8; in the second the three lines before take
    // 26, and the semicolon in column 8 is at 33. The last case gives 18, the start of the SELECT
    // and not the place of NOSUCH. Unlike the rows of user_errors, a block's message puts the
    // fault first and the ignored statement after it.
    const struct {
        const char* Sql;
        int Code;
        const char* Message;
        int Offset;
    } cases[] = {
        {"begin\n  x := 1;\nend;", 6550, "ORA-06550: line 2, column 3:\nPLS-00201: identifier 'X' must be declared\nORA-06550: line 2, column 3:\nPL/SQL: Statement ignored", 8},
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
        if (c.Code == 6550) { EXPECT_EQ(st->ParseErrorOffset(), c.Offset); }
    }
}

TEST_F(StandinPlsqlCompile, NestingPastTheLimitDoesNotCompile)
{
    // The text is well formed, with 301 BEGINs, one NULL and 301 ENDs, so its depth is the one
    // thing left to refuse.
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

namespace {

TEST_F(StandinPlsqlCompile, DependentsGoInvalidAndCompileAgainAtTheirNextUse)
{
    // Q names P and not T, which makes it the indirect dependent. P lists its column, so it still
    // compiles after T gets a second one; the trigger gives no column list and fits T just while
    // it has one column.
    Run({"create table t (id number)", "create table u (id number)",
         "create or replace procedure p is begin insert into t (id) values (1); end;",
         "create or replace procedure q is begin p; end;",
         "create or replace function f return number is n number; begin select count(*) into n from t; return n; end;",
         "create or replace trigger u_t after insert on u for each row begin insert into t values (:new.id); end;"});
    // Direct references only: Q has a row for P and none for T, while U_T has two, for the table
    // it is on and the table it writes to.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select name, referenced_name, referenced_type from user_dependencies"
                                          " where referenced_owner = 'SCOTT' order by 1, 2")).Rows,
              (QList<QVariantList>{{"F", "T", "TABLE"}, {"P", "T", "TABLE"}, {"Q", "P", "PROCEDURE"}, {"U_T", "T", "TABLE"}, {"U_T", "U", "TABLE"}}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from public_dependency")).toString(), "5");
    // A change of the table: everything that uses it, directly or not, is invalid until used.
    Exec(*Conn, QStringLiteral("alter table t add (v varchar2(10))"));
    for (const char* unit : {"P", "Q", "F"}) EXPECT_EQ(Status(QString::fromLatin1(unit), unit[0] == 'F' ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE")), "INVALID") << unit;
    Exec(*Conn, QStringLiteral("begin q; end;"));
    EXPECT_EQ(Status(QStringLiteral("P"), QStringLiteral("PROCEDURE")), "VALID");
    EXPECT_EQ(Status(QStringLiteral("Q"), QStringLiteral("PROCEDURE")), "VALID");
    // Gone: a block calling it, SQL calling a function on it, a trigger on it say so.
    Exec(*Conn, QStringLiteral("drop table t"));
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("begin p; end;"), &message), 6550);
    EXPECT_EQ(message, "ORA-06550: line 1, column 7:\nPLS-00905: object SCOTT.P is invalid\nORA-06550: line 1, column 7:\nPL/SQL: Statement ignored");
    EXPECT_EQ(CodeOf(QStringLiteral("select f() from dual"), &message), 6575);
    EXPECT_EQ(CodeOf(QStringLiteral("insert into u values (1)"), &message), 4098);
    EXPECT_EQ(message, "ORA-04098: trigger 'SCOTT.U_T' is invalid and failed re-validation");
    // On the first line positions count from the word PROCEDURE and not from CREATE: PROCEDURE P
    // IS BEGIN and its blanks take 21 characters, so INSERT is at 22 and T at 34.
    EXPECT_EQ(Errors(QStringLiteral("P"), QStringLiteral("PROCEDURE")),
              (QStringList{"1/22 PL/SQL: SQL Statement ignored", "1/34 PL/SQL: ORA-00942: table or view does not exist"}));
    // A statement SQLite refuses is worded as Oracle words it.
    EXPECT_EQ(Create(QStringLiteral("create or replace procedure p2 is begin insert into u values (1, 2); end;")), 24344);
    EXPECT_EQ(Errors(QStringLiteral("P2"), QStringLiteral("PROCEDURE")),
              (QStringList{"1/23 PL/SQL: SQL Statement ignored", "1/23 PL/SQL: ORA-00913: too many values"}));
    // Back again, they all run.
    Exec(*Conn, QStringLiteral("create table t (id number)"));
    // The new T is empty. This insert fires U_T, which adds the first row; Q adds the second
    // through P; so F counts 2.
    Exec(*Conn, QStringLiteral("insert into u values (2)"));
    Exec(*Conn, QStringLiteral("begin q; end;"));
    EXPECT_EQ(Value(QStringLiteral("select f() from dual")).toString(), "2");
}

TEST_F(StandinPlsqlCompile, ATriggerCreatedWithErrorsIsInvalidAndRefusesTheStatement)
{
    Run({"create table w (id number)"});
    // NOSUCH keeps the body from compiling, yet the trigger exists and stays attached to W. An
    // insert then has to fail with 4098 and leave W empty, instead of going in without the
    // trigger.
    EXPECT_EQ(Create(QStringLiteral("create or replace trigger w_t before insert on w for each row begin :new.id := nosuch; end;")), 24344);
    EXPECT_EQ(Status(QStringLiteral("W_T"), QStringLiteral("TRIGGER")), "INVALID");
    EXPECT_FALSE(Errors(QStringLiteral("W_T"), QStringLiteral("TRIGGER")).isEmpty());
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("insert into w values (1)"), &message), 4098);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from w")).toString(), "0");
}

TEST_F(StandinPlsqlCompile, ArgumentsAndProceduresComeFromTheCompiledUnits)
{
    Run({"create or replace package k is\n  function show(n number) return varchar2;\n  function show(s varchar2, d date default null) return varchar2;\n"
         "  procedure go(x in out number, y out varchar2);\nend;",
         "create or replace procedure solo is begin null; end;"});
    // Position 0 without a name is a function's return value, shown as OUT. SHOW is declared twice
    // and gets overload numbers 1 and 2; GO is declared once and has none. Of the parameters, D
    // alone has a default and reads Y.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select object_name, overload, position, argument_name, data_type, in_out, defaulted from user_arguments"
                                          " where package_name = 'K' order by subprogram_id, sequence")).Rows,
              (QList<QVariantList>{{"SHOW", "1", "0", QVariant(), "VARCHAR2", "OUT", "N"},
                                   {"SHOW", "1", "1", "N", "NUMBER", "IN", "N"},
                                   {"SHOW", "2", "0", QVariant(), "VARCHAR2", "OUT", "N"},
                                   {"SHOW", "2", "1", "S", "VARCHAR2", "IN", "N"},
                                   {"SHOW", "2", "2", "D", "DATE", "IN", "Y"},
                                   {"GO", QVariant(), "1", "X", "NUMBER", "IN/OUT", "N"},
                                   {"GO", QVariant(), "2", "Y", "VARCHAR2", "OUT", "N"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select object_name, procedure_name, overload, object_type from user_procedures order by object_name, subprogram_id")).Rows,
              (QList<QVariantList>{{"K", QVariant(), QVariant(), "PACKAGE"}, {"K", "SHOW", "1", "PACKAGE"}, {"K", "SHOW", "2", "PACKAGE"},
                                   {"K", "GO", QVariant(), "PACKAGE"}, {"SOLO", QVariant(), QVariant(), "PROCEDURE"}}));
    EXPECT_EQ(Value(QStringLiteral("select debuginfo from all_probe_objects where object_name = 'SOLO'")).toString(), "F");
    Exec(*Conn, QStringLiteral("alter procedure solo compile debug"));
    EXPECT_EQ(Value(QStringLiteral("select debuginfo from all_probe_objects where object_name = 'SOLO'")).toString(), "T");
    Exec(*Conn, QStringLiteral("drop package k"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_arguments where package_name = 'K'")).toString(), "0");
}

} // namespace

namespace {

// A session keeps its compiled units through DDL of another session on objects they do not
// name, and compiles again those that name what the DDL changed (or what depends on it).
class StandinPlsqlKeptUnits : public StandinPlsqlCompile {
protected:
    void SetUp() override
    {
        StandinPlsqlCompile::SetUp();
        // F reads U through the public synonym ZZ, and U holds one committed row, so F answers 1
        // until ZZ comes to mean something else. X and LOG are named by none of the units.
        Run({"create table t (id number)", "create table u (id number)", "create table x (id number)", "create table log (id number)",
             "insert into u values (1)", "commit", "create public synonym zz for u",
             "create or replace procedure p is begin insert into t (id) values (1); end;",
             "create or replace procedure q is begin p; end;",
             "create or replace function f return number is n number; begin select count(*) into n from zz; return n; end;"});
        Other = Logon();
        // Using the units here compiles them in the first session. Without it they would be
        // compiled at the first use after the DDL in any event, and a test could not tell a kept
        // unit from a new one.
        Use();
    }
    void TearDown() override
    {
        Other.reset();
        StandinPlsqlCompile::TearDown();
    }
    // Runs Q (so P) and F, committed; F's answer.
    QString Use()
    {
        // Each run adds a row to T. The commit ends the transaction, so no change of this session
        // is pending when the other one runs its DDL on T or U.
        Exec(*Conn, QStringLiteral("begin q; end;"));
        const QString n = Value(QStringLiteral("select f() from dual")).toString();
        Conn->Commit();
        return n;
    }
    std::unique_ptr<IOraConnection> Other;
};

TEST_F(StandinPlsqlKeptUnits, DdlElsewhereKeepsThemAndDdlOnWhatTheyNameCompilesThemAgain)
{
    // The changes pile up from case to case: P can be replaced with a version that writes V
    // because the case before added that column to T. In the last case SCOTT's own ZZ hides the
    // synonym; the new table is empty, so F drops from 1 to 0.
    const struct {
        const char* Ddl;
        bool Compiled;   // some unit compiled again at its next use
        const char* F;   // F's answer then
    } cases[] = {
        {"create table y (id number)", false, "1"},
        {"create or replace view v as select id from x", false, "1"},
        {"create sequence s", false, "1"},
        {"alter table x add (v number)", false, "1"},
        {"comment on table x is 'x'", false, "1"},
        {"create or replace procedure r is begin null; end;", false, "1"},
        {"drop table y", false, "1"},
        {"alter table t add (v varchar2(10))", true, "1"},
        {"create or replace procedure p is begin insert into t (id, v) values (2, 'b'); end;", true, "1"},
        {"alter table u add (w number)", true, "1"},
        // A table of the unit's own schema now takes the name the public synonym gave it.
        {"create table zz (id number)", true, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ddl);
        Exec(*Other, QString::fromLatin1(c.Ddl));
        // Read after the DDL, so that a compile done by the DDL itself does not count as one
        // caused by the use.
        const int before = Server->UnitCompiles();
        EXPECT_EQ(Use(), c.F);
        EXPECT_EQ(Server->UnitCompiles() > before, c.Compiled);
    }
    // The replaced P ran in its own case and in the two after it, hence three rows.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t where v = 'b'")).toString(), "3");
    // Gone: its users are invalid and say so.
    Exec(*Other, QStringLiteral("drop table t"));
    EXPECT_EQ(Status(QStringLiteral("P"), QStringLiteral("PROCEDURE")), "INVALID");
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("begin p; end;"), &message), 6550);
    EXPECT_TRUE(message.contains(QLatin1String("PLS-00905: object SCOTT.P is invalid"))) << message.toStdString();
}

TEST_F(StandinPlsqlKeptUnits, ATriggerMadeOrDisabledElsewhereChangesWhatAKeptInsertFires)
{
    // The row that SetUp's own use put into T came before the trigger, so LOG starts empty. P is
    // not named in any of these statements, yet its insert has to fire the trigger while it is
    // enabled: the count is 1, still 1 when disabled, then 2.
    Exec(*Other, QStringLiteral("create or replace trigger t_log after insert on t for each row begin insert into log values (:new.id); end;"));
    Use();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from log")).toString(), "1");
    Exec(*Other, QStringLiteral("alter trigger t_log disable"));
    Use();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from log")).toString(), "1");
    Exec(*Other, QStringLiteral("alter table t enable all triggers"));
    Use();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from log")).toString(), "2");
}

TEST_F(StandinPlsqlKeptUnits, ASessionBehindMoreDdlThanTheServerKeepsCompilesAllAgain)
{
    // ZZ is created first and then 300 DDL statements on X follow, which none of the units name.
    // By then the change that matters is among those the server no longer keeps, and a session
    // looking at the rest would find nothing against its F. The answer 0 shows that F was compiled
    // again and now reads SCOTT's ZZ.
    Exec(*Other, QStringLiteral("create table zz (id number)"));
    for (int i = 0; i < 300; ++i) Exec(*Other, QStringLiteral("comment on table x is '%1'").arg(i));
    EXPECT_EQ(Use(), "0");
}

} // namespace
