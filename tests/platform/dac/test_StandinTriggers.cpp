// Triggers on the stand-in, which runs no PL/SQL: a trigger is kept with its source, table and
// status, and the DML it would see is refused with ORA-03001 naming it instead of running
// without it; a disabled trigger lets DML through, as in Oracle.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinTriggers : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Exec(*Conn, QStringLiteral("create table t (id number, v varchar2(10))"));
        Exec(*Conn, QStringLiteral("create table u (id number, v varchar2(10))"));
        Exec(*Conn, QStringLiteral("create view tv as select id from t"));
        Exec(*Conn, QStringLiteral("create synonym ts for t"));
        Exec(*Conn, QStringLiteral("create trigger trg_t before insert or update or delete on t for each row\n"
                                   "begin\n  :new.v := upper(:new.v);\nend;"));
        Exec(*Conn, QStringLiteral("create trigger trg_u after update of v on u for each row\n"
                                   "begin\n  insert into t values (:old.id, :old.v);\nend;"));
        Exec(*Conn, QStringLiteral("create trigger trg_tv instead of insert on tv begin null; end;"));
    }

    // 0, or the error's code; a refusal must name the trigger.
    int Run(const QString& sql, const char* trigger = nullptr)
    {
        QString message;
        const int code = Code([&] { Exec(*Conn, sql); }, &message);
        if (code == 3001 && trigger) EXPECT_TRUE(message.contains(QString::fromLatin1(trigger))) << message.toStdString();
        return code;
    }

    QString Rows(const QString& table) { return Query(*Conn, QStringLiteral("select count(*) from %1").arg(table)).At(0, 0).toString(); }
};

TEST_F(StandinTriggers, DmlATriggerWouldSeeIsRefusedBeforeAnyRowChanges)
{
    const struct { const char* Sql; int Code; const char* Trigger; } cases[] = {
        {"insert into t values (1, 'a')", 3001, "SCOTT.TRG_T"},
        {"update t set v = 'b' where 1 = 0", 3001, "SCOTT.TRG_T"},   // a statement the trigger sees, rows or none
        {"delete from scott.t", 3001, "SCOTT.TRG_T"},
        {"insert into ts values (1, 'a')", 3001, "SCOTT.TRG_T"},
        {"merge into t d using dual on (1 = 0) when not matched then insert values (2, 'm')", 3001, "SCOTT.TRG_T"},
        {"begin insert into t values (3, 'p'); end;", 3001, "SCOTT.TRG_T"},
        {"insert into tv values (1)", 3001, "SCOTT.TRG_TV"},
        // A trigger fires on the events it names only.
        {"insert into u values (1, 'a')", 0, nullptr},
        {"update u set v = 'b'", 3001, "SCOTT.TRG_U"},
        {"merge into u d using (select 1 id from dual) s on (d.id = s.id) when matched then update set v = 'c'", 3001, "SCOTT.TRG_U"},
        {"merge into u d using (select 2 id from dual) s on (d.id = s.id) when not matched then insert values (s.id, 'm')", 0, nullptr},
        {"delete from u where id = 2", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(Run(QString::fromLatin1(c.Sql), c.Trigger), c.Code);
    }
    EXPECT_EQ(Rows(QStringLiteral("t")), "0");
    EXPECT_EQ(Query(*Conn, QStringLiteral("select id || v from u")).Rows, (QList<QVariantList>{{"1a"}}));
}

TEST_F(StandinTriggers, StatusFollowsEnableAndDisable)
{
    const auto status = [&] {
        return Query(*Conn, QStringLiteral("select status from user_triggers where trigger_name = 'TRG_T'")).At(0, 0).toString();
    };
    const struct { const char* Statement; const char* Status; int InsertCode; } steps[] = {
        {"alter trigger trg_t disable", "DISABLED", 0},
        {"alter trigger trg_t enable", "ENABLED", 3001},
        {"alter table t disable all triggers", "DISABLED", 0},
        {"alter table t enable all triggers", "ENABLED", 3001},
        {"create or replace trigger trg_t before insert on t disable begin null; end;", "DISABLED", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Statement);
        Exec(*Conn, QString::fromLatin1(s.Statement));
        EXPECT_EQ(status(), QString::fromLatin1(s.Status));
        EXPECT_EQ(Run(QStringLiteral("insert into t values (1, 'a')")), s.InsertCode);
    }
    EXPECT_EQ(Rows(QStringLiteral("t")), "3");
    EXPECT_EQ(Query(*Conn, QStringLiteral("select trigger_name, trigger_type, triggering_event, base_object_type, table_name, status"
                                          " from user_triggers order by 1")).Rows,
              (QList<QVariantList>{{"TRG_T", "BEFORE STATEMENT", "INSERT", "TABLE", "T", "DISABLED"},
                                   {"TRG_TV", "INSTEAD OF", "INSERT", "VIEW", "TV", "ENABLED"},
                                   {"TRG_U", "AFTER EACH ROW", "UPDATE", "TABLE", "U", "ENABLED"}}));
    // The source stays what was written, and the object is valid as before.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select status from user_objects where object_name = 'TRG_U'")).At(0, 0).toString(), "VALID");
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_source where name = 'TRG_U'")).At(0, 0).toString(), "4");
}

TEST_F(StandinTriggers, TriggersGoWithTheirTableAndFollowItsName)
{
    Exec(*Conn, QStringLiteral("alter table u rename to u2"));
    EXPECT_EQ(Run(QStringLiteral("update u2 set v = 'x'"), "SCOTT.TRG_U"), 3001);
    Exec(*Conn, QStringLiteral("drop trigger trg_u"));
    EXPECT_EQ(Run(QStringLiteral("update u2 set v = 'x'")), 0);

    Exec(*Conn, QStringLiteral("drop view tv"));
    Exec(*Conn, QStringLiteral("drop table t"));
    const auto left = [&](const char* view) {
        return Query(*Conn, QStringLiteral("select count(*) from %1 where name in ('TRG_T', 'TRG_TV')").arg(QLatin1String(view))).At(0, 0).toString();
    };
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_objects where object_type = 'TRIGGER'")).At(0, 0).toString(), "0");
    EXPECT_EQ(left("user_source"), "0");
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_triggers")).At(0, 0).toString(), "0");
    // A new table of the old name has no trigger.
    Exec(*Conn, QStringLiteral("create table t (id number)"));
    EXPECT_EQ(Run(QStringLiteral("insert into t values (1)")), 0);
}

TEST_F(StandinTriggers, CreateRefusesWhatOracleRefusesAndEventTriggers)
{
    const struct { const char* Sql; int Code; } cases[] = {
        {"create trigger a before insert on nosuch begin null; end;", 942},
        {"create trigger b before insert on tv begin null; end;", 25001},
        {"create trigger c instead of insert on t begin null; end;", 25002},
        {"create trigger d before ddl on schema begin null; end;", 3001},
        {"create trigger e after logon on database begin null; end;", 3001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(Run(QString::fromLatin1(c.Sql)), c.Code);
    }
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_objects where object_type = 'TRIGGER'")).At(0, 0).toString(), "3");
}

} // namespace
