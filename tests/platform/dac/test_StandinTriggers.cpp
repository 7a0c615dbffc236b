// Triggers on the stand-in: BEFORE and AFTER, row and statement triggers run around DML on their
// table, row by row, seeing and changing :NEW; ENABLE and DISABLE decide whether they fire; an
// error in one fails the statement with ORA-04088 and changes nothing. The kind the stand-in does
// not run (INSTEAD OF) is refused with ORA-03001 naming the trigger instead of running without it.
// (MERGE on a table with triggers: test_StandinMergeTriggers.cpp.)

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

// The tests share one small schema, rebuilt for each test: tables t and u, a view and a synonym
// over t, and three triggers. The triggers chain: updating v in u inserts the old row into t,
// where trg_t upper-cases it. So a lower-case letter stored in t shows that trg_t did not run, and
// a row of u turning up in t shows that trg_u did.
class StandinTriggers : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Exec(*Conn, QStringLiteral("create table t (id number, v varchar2(10))"));
        Exec(*Conn, QStringLiteral("create table u (id number, v varchar2(10))"));
        // The view and the synonym need t to exist, and each trigger needs its table or view, so
        // the order of these statements matters.
        Exec(*Conn, QStringLiteral("create view tv as select id from t"));
        Exec(*Conn, QStringLiteral("create synonym ts for t"));
        Exec(*Conn, QStringLiteral("create trigger trg_t before insert or update or delete on t for each row\n"
                                   "begin\n  :new.v := upper(:new.v);\nend;"));
        // It writes the :old values, so t receives what u held before the update. A row (6, 'x')
        // updated to 'y' leaves 6X in t, upper-cased by trg_t on the way in.
        Exec(*Conn, QStringLiteral("create trigger trg_u after update of v on u for each row\n"
                                   "begin\n  insert into t values (:old.id, :old.v);\nend;"));
        Exec(*Conn, QStringLiteral("create trigger trg_tv instead of insert on tv begin null; end;"));
    }

    // 0, or the error's code; a refusal must name the trigger.
    int Run(const QString& sql, const char* trigger = nullptr, QString* text = nullptr)
    {
        QString message;
        const int code = Code([&] { Exec(*Conn, sql); }, &message);
        // The name is looked for only with code 3001 and when the caller passed one; any other
        // code is just returned for the caller to compare.
        if (code == 3001 && trigger) { EXPECT_TRUE(message.contains(QString::fromLatin1(trigger))) << message.toStdString(); }
        if (text) *text = message;
        return code;
    }

    // The table name is pasted into the statement, since a bind cannot stand for a table, and the
    // count comes back as text to compare with a string.
    QString Rows(const QString& table) { return Query(*Conn, QStringLiteral("select count(*) from %1").arg(table)).At(0, 0).toString(); }
    QString Values(const QString& table)
    {
        QStringList out;
        // Each row becomes its id and v run together, so (1, 'A') and (2, 'SYN') give "1A 2SYN",
        // and an empty table gives an empty string. Ordering by the numeric id puts 9 before 11
        // and keeps the result independent of the order of insertion.
        for (const QVariantList& r : Query(*Conn, QStringLiteral("select id || v from %1 order by id, v").arg(table)).Rows) out << r[0].toString();
        return out.join(u' ');
    }
};

TEST_F(StandinTriggers, RowTriggersSeeAndChangeTheirRows)
{
    // The steps build on each other: T and U are the full contents of both tables after the step,
    // so adding or moving one changes the expectations of all that follow. The INSERT ... SELECT
    // reads only the rows present when it starts, 1 and 2, and so adds just 11 and 12. The refused
    // insert into tv must leave both tables as the step before did.
    const struct { const char* Sql; int Code; const char* T; const char* U; } steps[] = {
        {"insert into t values (1, 'a')", 0, "1A", ""},
        {"update t set v = 'b' where id = 1", 0, "1B", ""},
        {"insert into ts (id, v) values (2, 'syn')", 0, "1B 2SYN", ""},
        {"begin insert into t values (3, 'p'); end;", 0, "1B 2SYN 3P", ""},
        {"delete from scott.t where id > 2", 0, "1B 2SYN", ""},
        {"insert into t select id + 10, 'q' from t", 0, "1B 2SYN 11Q 12Q", ""},
        // An UPDATE OF v trigger: an update of another column leaves it be; its insert fires trg_t.
        {"insert into u values (5, 'x')", 0, "1B 2SYN 11Q 12Q", "5x"},
        {"update u set id = 6", 0, "1B 2SYN 11Q 12Q", "6x"},
        {"update u set v = 'y'", 0, "1B 2SYN 6X 11Q 12Q", "6y"},
        {"merge into t d using dual on (1 = 0) when not matched then insert values (9, 'm')", 0, "1B 2SYN 6X 9M 11Q 12Q", "6y"},
        {"insert into tv values (1)", 3001, "1B 2SYN 6X 9M 11Q 12Q", "6y"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Sql);
        QString message;
        EXPECT_EQ(Run(QString::fromLatin1(s.Sql), nullptr, &message), s.Code) << message.toStdString();
        // A substring is enough here: the view's own trigger, SCOTT.TRG_TV, begins with this text.
        if (s.Code == 3001) { EXPECT_TRUE(message.contains(QLatin1String("SCOTT.TRG_T"))) << message.toStdString(); }
        EXPECT_EQ(Values(QStringLiteral("t")), QString::fromLatin1(s.T));
        EXPECT_EQ(Values(QStringLiteral("u")), QString::fromLatin1(s.U));
    }
    // Rows processed count the rows, as one statement would.
    EXPECT_EQ(Exec(*Conn, QStringLiteral("update t set v = 'z' where id > 10")), 2);
}

TEST_F(StandinTriggers, ReturningGivesTheRowAsTheTriggersLeftIt)
{
    // The client's binds: the first row's values after its BEFORE ROW trigger changed them.
    TOraBinds b{Out(QStringLiteral("v")), Out(QStringLiteral("rid"))};
    Exec(*Conn, QStringLiteral("insert into t values (1, 'a') returning v, rowid into :v, :rid"), &b);
    EXPECT_EQ(b[0].Value.toString(), QStringLiteral("A"));
    // The returned rowid is bound back in to fetch the row, which shows that it identifies the
    // stored row and is not merely some non-empty value.
    TOraBinds byRowid{In(QStringLiteral("rid"), b[1].Value)};
    EXPECT_EQ(Query(*Conn, QStringLiteral("select id from t where rowid = :rid"), byRowid).At(0, 0).toString(), QStringLiteral("1"));
    // These steps also run in order on the single row with id 1. The first stores B, the second
    // matches no row and so must leave its bind null, and the delete gives back the B that the row
    // held before it went.
    const struct { const char* Sql; const char* Value; bool Null; } steps[] = {
        {"update t set v = 'b' where id = 1 returning v || id into :v", "B1", false},
        {"update t set v = 'c' where id = 99 returning v into :v", "", true},
        {"delete from t where id = 1 returning v into :v", "B", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Sql);
        // Fresh binds for each step keep a value returned by one statement from being taken for
        // the result of the next.
        TOraBinds o{Out(QStringLiteral("v"))};
        Exec(*Conn, QString::fromLatin1(s.Sql), &o);
        EXPECT_EQ(o[0].IsNull, s.Null);
        if (!s.Null) { EXPECT_EQ(o[0].Value.toString(), QString::fromLatin1(s.Value)); }
    }
    // The delete above removed the only row, and the update of id 99 must not have added one.
    EXPECT_EQ(Rows(QStringLiteral("t")), QStringLiteral("0"));
    // PL/SQL's RETURNING INTO variables, and the AFTER UPDATE trigger of u still fires.
    Exec(*Conn, QStringLiteral("insert into u values (7, 'x')"));
    TOraBinds p{Out(QStringLiteral("r"))};
    // The variable receives a lower-case y because u has no trigger that changes :new. The old row
    // (7, 'x') still reaches t through trg_u, as 7X.
    Exec(*Conn, QStringLiteral("declare w varchar2(10);\nbegin\n  update u set v = 'y' where id = 7 returning v into w;\n  :r := w;\nend;"), &p);
    EXPECT_EQ(p[0].Value.toString(), QStringLiteral("y"));
    EXPECT_EQ(Values(QStringLiteral("t")), QStringLiteral("7X"));
    // RETURNING without INTO is a syntax error, ORA-00925, so this row is not stored.
    EXPECT_EQ(Run(QStringLiteral("insert into t values (2, 'a') returning v")), 925);
}

TEST_F(StandinTriggers, StatusFollowsEnableAndDisable)
{
    const auto status = [&] {
        return Query(*Conn, QStringLiteral("select status from user_triggers where trigger_name = 'TRG_T'")).At(0, 0).toString();
    };
    // Each step inserts a lower-case 'a': stored as 'A' it shows that trg_t fired, stored as 'a'
    // that it did not. The last step replaces the trigger with one created disabled, whose body
    // would store 'never' if it ran.
    const struct { const char* Statement; const char* Status; const char* Stored; } steps[] = {
        {"alter trigger trg_t disable", "DISABLED", "a"},
        {"alter trigger trg_t enable", "ENABLED", "A"},
        {"alter table t disable all triggers", "DISABLED", "a"},
        {"alter table t enable all triggers", "ENABLED", "A"},
        {"create or replace trigger trg_t before insert on t for each row disable begin :new.v := 'never'; end;", "DISABLED", "a"},
    };
    int id = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Statement);
        Exec(*Conn, QString::fromLatin1(s.Statement));
        EXPECT_EQ(status(), QString::fromLatin1(s.Status));
        // A new id for each step lets the query below find exactly the row this step inserted.
        ++id;
        EXPECT_EQ(Run(QStringLiteral("insert into t values (%1, 'a')").arg(id)), 0);
        EXPECT_EQ(Value(QStringLiteral("select v from t where id = %1").arg(id)).toString(), QString::fromLatin1(s.Stored));
    }
    // TRG_T shows only INSERT and DISABLED because the last step above replaced the version from
    // SetUp, which also covered update and delete. The other two keep their status, as ALTER TABLE
    // t touches only the triggers of t.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select trigger_name, trigger_type, triggering_event, base_object_type, table_name, status"
                                          " from user_triggers order by 1")).Rows,
              (QList<QVariantList>{{"TRG_T", "BEFORE EACH ROW", "INSERT", "TABLE", "T", "DISABLED"},
                                   {"TRG_TV", "INSTEAD OF", "INSERT", "VIEW", "TV", "ENABLED"},
                                   {"TRG_U", "AFTER EACH ROW", "UPDATE", "TABLE", "U", "ENABLED"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select status from user_objects where object_name = 'TRG_U'")).At(0, 0).toString(), "VALID");
    // The source is kept line by line: the header, begin, the insert and end make four.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_source where name = 'TRG_U'")).At(0, 0).toString(), "4");
}

TEST_F(StandinTriggers, TheDictionaryGivesBackTheTriggerText)
{
    // Header, WHEN condition and body as written, so that the trigger can be written out again.
    Exec(*Conn, QStringLiteral("create or replace trigger scott.trg_w\r\n  before update of v on t\r\n"
                               "  referencing old as o new as n\r\n  for each row\r\n"
                               "  when (n.v <> o.v and (n.id > 0))\r\ndeclare\r\n  x number;\r\nbegin\r\n  x := 1;\r\nend;\r\n/\r\n"));
    // The expected texts differ from the statement in set ways: CRLF becomes LF, the words up to
    // TRIGGER and the closing slash are dropped, and WHEN loses its outer parentheses but keeps
    // the inner pair. REFERENCING lists NEW before OLD whatever order was written, and gives the
    // default names when the clause is absent, as for TRG_U, whose WHEN is null.
    const struct {
        const char* Name;
        QVariantList Row;
    } cases[] = {
        {"TRG_W",
         {"scott.trg_w\n  before update of v on t\n  referencing old as o new as n\n  for each row\n", "n.v <> o.v and (n.id > 0)",
          "declare\n  x number;\nbegin\n  x := 1;\nend;\n", "REFERENCING NEW AS N OLD AS O", "PL/SQL"}},
        {"TRG_U",
         {"trg_u after update of v on u for each row\n", QVariant(), "begin\n  insert into t values (:old.id, :old.v);\nend;\n",
          "REFERENCING NEW AS NEW OLD AS OLD", "PL/SQL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto rows = Query(*Conn, QStringLiteral("select description, when_clause, trigger_body, referencing_names, action_type"
                                                      " from all_triggers where owner = 'SCOTT' and trigger_name = '%1'")
                                           .arg(QLatin1String(c.Name)))
                              .Rows;
        // An assertion that stops the test, because the next line indexes the first row.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], c.Row);
    }
}

TEST_F(StandinTriggers, TriggersGoWithTheirTableAndFollowItsName)
{
    // An insert does not fire trg_u, so t is still empty when the table is renamed.
    Exec(*Conn, QStringLiteral("insert into u values (1, 'a')"));
    Exec(*Conn, QStringLiteral("alter table u rename to u2"));
    // The trigger must have followed the table to its new name: the old row (1, 'a') arrives in t
    // as 1A. After DROP TRIGGER the same kind of update leaves t unchanged.
    EXPECT_EQ(Run(QStringLiteral("update u2 set v = 'x'")), 0);
    EXPECT_EQ(Values(QStringLiteral("t")), "1A");
    Exec(*Conn, QStringLiteral("drop trigger trg_u"));
    EXPECT_EQ(Run(QStringLiteral("update u2 set v = 'y'")), 0);
    EXPECT_EQ(Values(QStringLiteral("t")), "1A");

    // Neither trg_tv nor trg_t is dropped by name; each must go with its view or table. As trg_u
    // was dropped above, the dictionary should then hold no trigger at all, nor any source lines
    // of these two.
    Exec(*Conn, QStringLiteral("drop view tv"));
    Exec(*Conn, QStringLiteral("drop table t"));
    const auto left = [&](const char* view) {
        return Query(*Conn, QStringLiteral("select count(*) from %1 where name in ('TRG_T', 'TRG_TV')").arg(QLatin1String(view))).At(0, 0).toString();
    };
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_objects where object_type = 'TRIGGER'")).At(0, 0).toString(), "0");
    EXPECT_EQ(left("user_source"), "0");
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_triggers")).At(0, 0).toString(), "0");
    // A new table of the old name has no trigger.
    Exec(*Conn, QStringLiteral("create table t (id number, v varchar2(10))"));
    // The value stays lower-case, which shows that trg_t did not attach itself to the new table.
    EXPECT_EQ(Run(QStringLiteral("insert into t values (1, 'a')")), 0);
    EXPECT_EQ(Values(QStringLiteral("t")), "1a");
}

TEST_F(StandinTriggers, CreateRefusesWhatOracleRefusesAndEventsOutsideTheSubset)
{
    const struct { const char* Sql; int Code; } cases[] = {
        {"create trigger a before insert on nosuch begin null; end;", 942},
        {"create trigger b before insert on tv begin null; end;", 25001},
        {"create trigger c instead of insert on t begin null; end;", 25002},
        {"create trigger d before ddl on schema begin null; end;", 3001},
        {"create trigger e after suspend on database begin null; end;", 3001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(Run(QString::fromLatin1(c.Sql)), c.Code);
    }
    // Only the three triggers from SetUp remain, so a refused CREATE leaves no entry behind.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_objects where object_type = 'TRIGGER'")).At(0, 0).toString(), "3");
}

TEST_F(StandinTriggers, ErrorsInTriggersFailTheStatementAndChangeNothing)
{
    Exec(*Conn, QStringLiteral("insert into u values (1, 'a')"));
    Exec(*Conn, QStringLiteral("insert into u values (2, 'b')"));
    // Office hours, as the published sample schema's statement trigger keeps them.
    Exec(*Conn, QStringLiteral("create or replace procedure secure_dml is\nbegin\n"
                               "  if to_char(sysdate, 'HH24:MI') not between '08:00' and '18:00' or to_char(sysdate, 'DY') in ('SAT', 'SUN') then\n"
                               "    raise_application_error(-20205, 'You may only make changes during normal office hours');\n"
                               "  end if;\nend secure_dml;"));
    // Without FOR EACH ROW this runs once, before any row is touched, so its error stops the
    // update before trg_u can copy anything into t.
    Exec(*Conn, QStringLiteral("create or replace trigger secure_u before insert or update or delete on u\nbegin\n  secure_dml;\nend;"));
    // Ten o'clock lies within the permitted hours, so it is the weekday alone that makes the
    // procedure raise. The fixed clock keeps the result independent of the day the test runs.
    Server->SetClock(db::TCalendarValue::FromDate(QDate(2024, 3, 3), 10, 0, 0));   // a Sunday
    QString message;
    EXPECT_EQ(Run(QStringLiteral("update u set v = 'x'"), nullptr, &message), 20205);
    EXPECT_EQ(message, "ORA-20205: You may only make changes during normal office hours\nORA-06512: at \"SCOTT.SECURE_DML\", line 4\n"
                       "ORA-06512: at \"SCOTT.SECURE_U\", line 2\nORA-04088: error during execution of trigger 'SCOTT.SECURE_U'");
    EXPECT_EQ(Values(QStringLiteral("u")), "1a 2b");
    EXPECT_EQ(Values(QStringLiteral("t")), "");
    Exec(*Conn, QStringLiteral("alter trigger secure_u disable"));
    // The day is still Sunday, so only disabling the trigger lets this update through.
    EXPECT_EQ(Run(QStringLiteral("update u set v = 'x'")), 0);
    EXPECT_EQ(Values(QStringLiteral("u")), "1x 2x");
    Server->SetClock(db::TCalendarValue::FromDate(QDate(2024, 3, 5), 10, 0, 0));   // a Tuesday
    Exec(*Conn, QStringLiteral("alter trigger secure_u enable"));
    EXPECT_EQ(Run(QStringLiteral("update u set v = 'w' where id = 1")), 0);

    // A row trigger that reads its own table; one that does not compile; WHEN and the event predicates.
    Exec(*Conn, QStringLiteral("create table w (id number, note varchar2(30))"));
    // Reading w while an insert into w is under way raises ORA-04091, which must come first in the
    // message, with the trigger's ORA-04088 last.
    Exec(*Conn, QStringLiteral("create trigger w_count after insert on w for each row declare n number; begin select count(*) into n from w; end;"));
    EXPECT_EQ(Run(QStringLiteral("insert into w values (1, null)"), nullptr, &message), 4091);
    EXPECT_TRUE(message.startsWith(QLatin1String("ORA-04091: table SCOTT.W is mutating, trigger/function may not see it"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QLatin1String("ORA-04088: error during execution of trigger 'SCOTT.W_COUNT'"))) << message.toStdString();
    // Each trigger on w is dropped before the next is created, so that every error below can come
    // from one trigger only.
    Exec(*Conn, QStringLiteral("drop trigger w_count"));
    // The unknown name does not stop the trigger from being created; the failure appears as
    // ORA-04098 when an insert would fire it.
    Exec(*Conn, QStringLiteral("create trigger w_bad before insert on w for each row begin nosuch; end;"));
    EXPECT_EQ(Run(QStringLiteral("insert into w values (1, null)"), nullptr, &message), 4098);
    EXPECT_EQ(message, "ORA-04098: trigger 'SCOTT.W_BAD' is invalid and failed re-validation");
    Exec(*Conn, QStringLiteral("drop trigger w_bad"));
    // Inserting id 1 fails the WHEN condition and leaves note null; inserting id 2 stores 'ins 2'.
    // The update then turns the ids into 2 and 3, both above 1, so updating('ID') sets both notes
    // to 'upd'. Finding just these two rows also shows that the failed inserts stored nothing.
    Exec(*Conn, QStringLiteral("create trigger w_note before insert or update on w for each row when (new.id > 1)\n"
                               "begin\n  if inserting then :new.note := 'ins ' || :new.id; elsif updating('ID') then :new.note := 'upd'; end if;\nend;"));
    Exec(*Conn, QStringLiteral("insert into w values (1, null)"));
    Exec(*Conn, QStringLiteral("insert into w values (2, null)"));
    Exec(*Conn, QStringLiteral("update w set id = id + 1"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select id || ':' || note from w order by id")).Rows,
              (QList<QVariantList>{{"2:upd"}, {"3:upd"}}));
}

} // namespace
