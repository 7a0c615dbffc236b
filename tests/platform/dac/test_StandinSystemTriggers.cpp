// Triggers on the events of the database or a schema on the stand-in: kept in the dictionary,
// compiled, fired by DDL and at LOGON and LOGOFF with the event's attribute functions and the
// statement's text (ORA_SQL_TXT); an invalid one fails the events of its scope with ORA-04098;
// STARTUP, SHUTDOWN and SERVERERROR triggers are kept and never fire. The LOBs a trigger builds
// the text with (DBMS_LOB on temporary BLOBs and CLOBs, UTL_RAW).

#include "test_StandinFixture.h"
#include "support/Waiting.h"

using namespace standintest;

namespace {

// Writes each event into ev_log, the statement rebuilt from its pieces as a capture trigger does.
const char* const kLogBody =
    "declare\n"
    "  li ora_name_list_t;\n"
    "  l_n number;\n"
    "  txt raw(1000);\n"
    "  b blob;\n"
    "  v clob;\n"
    "  d integer := 1;\n"
    "  s integer := 1;\n"
    "  lang integer := sys.dbms_lob.default_lang_ctx;\n"
    "  w integer;\n"
    "begin\n"
    "  l_n := ora_sql_txt(li);\n"
    "  sys.dbms_lob.CreateTemporary(b, True);\n"
    "  sys.dbms_lob.Open(b, sys.dbms_lob.Lob_ReadWrite);\n"
    "  for i in 1 .. l_n loop\n"
    "    txt := sys.utl_raw.cast_to_raw(li(i));\n"
    "    sys.dbms_lob.WriteAppend(b, sys.utl_raw.Length(txt), txt);\n"
    "  end loop;\n"
    "  sys.dbms_lob.CreateTemporary(v, True);\n"
    "  sys.dbms_lob.ConvertToClob(v, b, sys.dbms_lob.GetLength(b), d, s, sys.dbms_lob.default_csid, lang, w);\n"
    "  sys.dbms_lob.Close(b);\n"
    "  sys.dbms_lob.FreeTemporary(b);\n"
    "  insert into scott.ev_log values (scott.ev_seq.nextval, ora_sysevent, ora_dict_obj_type, ora_dict_obj_owner,\n"
    "    ora_dict_obj_name, ora_login_user, v, sys_context('userenv', 'os_user'));\n"
    "end;";

class StandinSystemTriggers : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Run({"create table ev_log (id number, ev varchar2(30), otype varchar2(30), oowner varchar2(128), oname varchar2(128),"
             " login varchar2(128), txt clob, osuser varchar2(100))",
             "create sequence ev_seq"});
        // HR exists for the scope cases.
        Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    }

    void Create(const QString& head) { Exec(*Conn, QStringLiteral("create or replace trigger ") + head + u'\n' + QLatin1String(kLogBody)); }

    // The log as "EV OTYPE OOWNER.ONAME LOGIN", oldest first.
    QStringList Log()
    {
        QStringList out;
        for (const QVariantList& r : Query(*Conn, QStringLiteral("select ev, otype, oowner || '.' || oname, login from ev_log order by id")).Rows)
            out << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString()).simplified();
        return out;
    }
    QString Text(int nth) { return Plain(Value(QStringLiteral("select txt from ev_log where id = %1").arg(nth))).toString(); }
};

} // namespace

TEST_F(StandinSystemTriggers, SchemaDDLReachesTheLogWithItsStatement)
{
    Create(QStringLiteral("trg_ev after create or grant or drop or alter or truncate or comment or rename or analyze on scott.schema"));
    EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'TRG_EV'")).toString(), "VALID");
    const QString create = QStringLiteral("create table cap_t (id number, note varchar2(200) default 'x')") + QString(30, u' ')
                           + QStringLiteral("-- a statement longer than one piece of 64 characters, Zürich");
    Exec(*Conn, create);
    Run({"grant select on cap_t to hr", "comment on column cap_t.note is 'n'", "alter table cap_t add (z number)",
         "truncate table cap_t", "analyze table cap_t compute statistics", "rename cap_t to cap_u", "drop table cap_u"});
    EXPECT_EQ(Log(), QStringList({"CREATE TABLE SCOTT.CAP_T SCOTT", "GRANT OBJECT PRIVILEGE SCOTT.CAP_T SCOTT",
                                  "COMMENT TABLE SCOTT.CAP_T SCOTT", "ALTER TABLE SCOTT.CAP_T SCOTT",
                                  "TRUNCATE TABLE SCOTT.CAP_T SCOTT", "ANALYZE TABLE SCOTT.CAP_T SCOTT",
                                  "RENAME TABLE SCOTT.CAP_T SCOTT", "DROP TABLE SCOTT.CAP_U SCOTT"}));
    EXPECT_EQ(Text(1), create);
    EXPECT_EQ(Text(2), QStringLiteral("grant select on cap_t to hr"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from ev_log where nvl(osuser, '-') = nvl(sys_context('userenv', 'os_user'), '-')")).toInt(), 8);
    // The dictionary keeps it as Oracle shows it.
    const auto row = Query(*Conn, QStringLiteral("select trigger_type, triggering_event, base_object_type, table_owner, table_name, status"
                                                 " from all_triggers where trigger_name = 'TRG_EV'")).Rows;
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toString(), "AFTER EVENT");
    EXPECT_EQ(row[0][1].toString(), "CREATE OR GRANT OR DROP OR ALTER OR TRUNCATE OR COMMENT OR RENAME OR ANALYZE");
    EXPECT_EQ(row[0][2].toString(), "SCHEMA");
    EXPECT_EQ(row[0][3].toString(), "SCOTT");
    EXPECT_TRUE(Plain(row[0][4]).isNull());
    EXPECT_EQ(row[0][5].toString(), "ENABLED");
    EXPECT_TRUE(Value(QStringLiteral("select text from all_source where name = 'TRG_EV' and line = 1")).toString().startsWith(QLatin1String("trigger trg_ev")));
    // Another user's DDL is not SCOTT's schema event; DML fires nothing.
    auto hr = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    Exec(*hr, QStringLiteral("create table hr_t (id number)"));
    Run({"insert into ev_log (id) values (100)", "delete from ev_log where id = 100", "commit"});
    EXPECT_EQ(Log().size(), 8);
}

TEST_F(StandinSystemTriggers, DatabaseTriggersSeeEveryUserAndTheirLogonAndLogoff)
{
    Create(QStringLiteral("trg_db after create or logon on database"));
    Create(QStringLiteral("trg_off before logoff on database"));
    {
        auto hr = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
        Exec(*hr, QStringLiteral("create table hr_t (id number)"));
        hr->EndSession();
    }
    EXPECT_EQ(Log(), QStringList({"CREATE TRIGGER SCOTT.TRG_OFF SCOTT", "LOGON . HR", "CREATE TABLE HR.HR_T HR", "LOGOFF . HR"}));
    EXPECT_EQ(Text(2), QString());
}

TEST_F(StandinSystemTriggers, AnInvalidTriggerFailsTheEventsOfItsScopeUntilDropped)
{
    Exec(*Conn, QStringLiteral("create or replace trigger trg_bad after create on schema\nbegin\n  insert into no_such_table values (1);\nend;"));
    EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'TRG_BAD'")).toString(), "INVALID");
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("create table never_t (id number)"), &message), 4098);
    EXPECT_EQ(message, QStringLiteral("ORA-04098: trigger 'SCOTT.TRG_BAD' is invalid and failed re-validation"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_tables where table_name = 'NEVER_T'")).toInt(), 0);
    // Another user's DDL is outside its scope.
    auto hr = Logon(QStringLiteral("hr"), QStringLiteral("hr"));
    Exec(*hr, QStringLiteral("create table hr_t (id number)"));
    // DDL on the trigger itself still runs.
    Run({"drop trigger trg_bad", "create table never_t (id number)"});
    // An invalid LOGON trigger refuses the logon.
    Exec(*Conn, QStringLiteral("create or replace trigger trg_bad_logon after logon on database\nbegin\n  insert into no_such_table values (1);\nend;"));
    EXPECT_EQ(Code([&] { Logon(QStringLiteral("hr"), QStringLiteral("hr")); }), 4098);
    Run({"drop trigger trg_bad_logon"});
    Logon(QStringLiteral("hr"), QStringLiteral("hr"));
}

TEST_F(StandinSystemTriggers, EventsOutsideTheSubsetAreRefusedAndStartupIsKeptUnfired)
{
    const struct { const char* Sql; int Code; } cases[] = {
        {"create trigger s1 before logon on database begin null; end;", 30500},
        {"create trigger s2 after logoff on database begin null; end;", 30501},
        {"create trigger s3 after startup on scott.schema begin null; end;", 30506},
        {"create trigger s4 after create on nobody.schema begin null; end;", 1435},
        {"create trigger s5 after suspend on database begin null; end;", 3001},
        {"create trigger s6 after startup or servererror on database begin insert into ev_log (id) values (1); end;", 0},
        {"create trigger s7 before shutdown on database begin insert into ev_log (id) values (2); end;", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        QString message;
        EXPECT_EQ(CodeOf(QString::fromLatin1(c.Sql), &message), c.Code) << message.toStdString();
    }
    Run({"create table after_t (id number)"});
    auto other = Logon();
    other->EndSession();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from ev_log")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_triggers where base_object_type = 'DATABASE'")).toInt(), 2);
}

TEST_F(StandinSystemTriggers, TemporaryLobsAndRawLengthsInABlock)
{
    TOraBinds b{Out(QStringLiteral("n")), Out(QStringLiteral("c")), Out(QStringLiteral("l")), Out(QStringLiteral("w"))};
    Exec(*Conn, QStringLiteral("declare\n  b blob;\n  c clob;\n  r raw(100);\n  d integer := 1;\n  s integer := 1;\n"
                               "  lang integer := dbms_lob.default_lang_ctx;\n  w integer;\nbegin\n"
                               "  r := utl_raw.cast_to_raw('Grüße');\n  :n := utl_raw.length(r);\n"
                               "  dbms_lob.createtemporary(b, true);\n  dbms_lob.writeappend(b, utl_raw.length(r), r);\n"
                               "  dbms_lob.writeappend(b, 2, utl_raw.cast_to_raw('!?'));\n"
                               "  dbms_lob.createtemporary(c, true);\n"
                               "  dbms_lob.converttoclob(c, b, dbms_lob.getlength(b), d, s, dbms_lob.default_csid, lang, w);\n"
                               "  :c := c;\n  :l := dbms_lob.getlength(b) || '/' || dbms_lob.getlength(c) || '/' || d || '/' || s;\n  :w := w;\n"
                               "  dbms_lob.freetemporary(b);\nend;"),
         &b);
    EXPECT_EQ(b[0].Value.toString(), "7");
    EXPECT_EQ(b[1].Value.toString(), QStringLiteral("Grüße!?"));
    EXPECT_EQ(b[2].Value.toString(), "9/7/8/10");
    EXPECT_EQ(b[3].Value.toString(), "0");
    // Outside a system trigger the event functions are NULL and the text has no pieces.
    EXPECT_TRUE(Plain(Value(QStringLiteral("select ora_sysevent from dual"))).isNull());
    EXPECT_EQ(Value(QStringLiteral("select ora_login_user from dual")).toString(), "SCOTT");
    TOraBinds n{Out(QStringLiteral("n"))};
    Exec(*Conn, QStringLiteral("declare li ora_name_list_t; begin :n := ora_sql_txt(li); end;"), &n);
    EXPECT_EQ(n[0].Value.toString(), "0");
}

TEST_F(StandinSystemTriggers, AWrappedUnitIsKeptValidAndACallOfItIsRefused)
{
    const QString wrapped = QStringLiteral("create or replace procedure wr_p wrapped \na000000\n1\nabcd\nabcd\n7\n2f 6d\nAbCdEf0123+/==\n\n/");
    Exec(*Conn, wrapped);
    EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'WR_P'")).toString(), "VALID");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_errors where name = 'WR_P'")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select text from user_source where name = 'WR_P' and line = 1")).toString(),
              QStringLiteral("procedure wr_p wrapped \n"));
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("begin wr_p; end;"), &message), 3001) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("SCOTT.WR_P"))) << message.toStdString();
    // The unwrapped text replaces it as usual.
    Run({"create or replace procedure wr_p is begin null; end;", "begin wr_p; end;"});
}

namespace {

// A DDL whose AFTER trigger fails, and queries whose answers (a value or the error's code) tell
// what the DDL would have changed.
struct TTakenBack {
    const char* Ddl;
    std::vector<const char*> State;
};

const TTakenBack kTakenBack[] = {
    {"create table made (id number)", {"select count(*) from made", "select count(*) from user_objects where object_name = 'MADE'"}},
    {"drop table stay", {"select count(*) || ':' || max(note) from stay", "select count(*) from user_tab_columns where table_name = 'STAY'"}},
    {"alter table stay add (extra number)", {"select count(extra) from stay", "select count(*) from user_tab_columns where table_name = 'STAY'"}},
    {"grant select on stay to hr", {"select count(*) from user_tab_privs where table_name = 'STAY'"}},
    {"create sequence made_seq", {"select made_seq.nextval from dual", "select count(*) from user_sequences where sequence_name = 'MADE_SEQ'"}},
    {"comment on table stay is 'after'", {"select comments from user_tab_comments where table_name = 'STAY'"}},
    {"drop sequence kept_seq", {"select count(*) from user_sequences where sequence_name = 'KEPT_SEQ'"}},
};

} // namespace

// An AFTER trigger that fails takes its DDL back with what the triggers wrote (the log row of the
// trigger that ran before it), and the statement fails with the trigger's error; the session's
// earlier work was committed as the DDL began. A failing BEFORE trigger stops the DDL before it runs.
TEST_F(StandinSystemTriggers, AFailingAfterTriggerTakesItsDdlBack)
{
    Run({"create table stay (id number, note varchar2(10))", "insert into stay values (1, 'one')", "comment on table stay is 'before'",
         "create sequence kept_seq", "select kept_seq.nextval from dual", "create table work_t (id number)"});
    Create(QStringLiteral("trg_log after create or drop or alter or grant or comment on schema"));
    Run({"create or replace trigger trg_fail after create or drop or alter or grant or comment on schema\n"
         "begin\n  raise_application_error(-20001, 'no DDL today');\nend;"});
    const auto state = [this](const std::vector<const char*>& queries) {
        QStringList answers;
        for (const char* q : queries) {
            QString value;
            const int code = Code([&] { value = Plain(Value(QString::fromUtf8(q))).toString(); });
            answers << (code ? QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0')) : value);
        }
        return answers;
    };
    auto other = Logon();
    int n = 0;
    for (const TTakenBack& c : kTakenBack) {
        SCOPED_TRACE(c.Ddl);
        const QStringList before = state(c.State);
        const int logged = Log().size();
        Exec(*Conn, QStringLiteral("insert into work_t values (%1)").arg(++n));
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.Ddl), &message), 20001);
        EXPECT_TRUE(message.startsWith(QLatin1String("ORA-20001: no DDL today"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("ORA-04088: error during execution of trigger 'SCOTT.TRG_FAIL'"))) << message.toStdString();
        EXPECT_EQ(state(c.State), before);
        EXPECT_EQ(Log().size(), logged);
        // The insert before the DDL was committed as it began.
        EXPECT_EQ(Query(*other, QStringLiteral("select count(*) from work_t")).At(0, 0).toInt(), n);
    }
    // The sequence goes on from where it was.
    EXPECT_EQ(Value(QStringLiteral("select kept_seq.nextval from dual")).toInt(), 2);
    // Inside the DDL's triggers nothing may end its transaction: a COMMIT, DDL (which commits), nor
    // a wait for another transaction's row (which gives the writer up).
    Exec(*other, QStringLiteral("update stay set note = 'held' where id = 1"));
    const struct {
        const char* Body;
        int Code;
    } inside[] = {{"commit;", 4092}, {"execute immediate 'create table inner_t (id number)';", 4092},
                  {"update stay set note = 'mine' where id = 1;", 54}};
    QString message;
    for (const auto& c : inside) {
        SCOPED_TRACE(c.Body);
        Exec(*Conn, QStringLiteral("create or replace trigger trg_fail after create on schema\nbegin\n  %1\nend;").arg(QString::fromUtf8(c.Body)));
        EXPECT_EQ(CodeOf(QStringLiteral("create table made (id number)"), &message), c.Code) << message.toStdString();
        EXPECT_EQ(state({"select count(*) from made", "select count(*) from inner_t"}), QStringList({"ORA-00942", "ORA-00942"}));
    }
    other->Rollback();
    EXPECT_EQ(Value(QStringLiteral("select note from stay where id = 1")).toString(), QStringLiteral("one"));
    // A BEFORE trigger that fails stops the DDL before it runs.
    Run({"drop trigger trg_fail",
         "create or replace trigger trg_stop before create on schema\nbegin\n  raise_application_error(-20002, 'stop');\nend;"});
    const int logged = Log().size();
    EXPECT_EQ(CodeOf(QStringLiteral("create table made (id number)"), &message), 20002);
    EXPECT_TRUE(message.contains(QLatin1String("ORA-04088: error during execution of trigger 'SCOTT.TRG_STOP'"))) << message.toStdString();
    EXPECT_EQ(state({"select count(*) from made"}), QStringList{QStringLiteral("ORA-00942")});
    EXPECT_EQ(Log().size(), logged);
    // Without them the DDL is done and logged.
    Run({"drop trigger trg_stop", "create table made (id number)"});
    EXPECT_EQ(Log().last(), QStringLiteral("CREATE TABLE SCOTT.MADE SCOTT"));
}

// An account, kept beside the dictionary, goes back with the DDL a failing AFTER trigger takes
// back, and changes with it when the trigger passes.
TEST_F(StandinSystemTriggers, AnAccountChangeGoesBackWithItsDdl)
{
    Run({"create user acct identified by pw",
         "create or replace trigger trg_db after create or alter or drop on database\nbegin\n"
         "  if ora_dict_obj_name <> 'PASSES' then raise_application_error(-20001, 'no'); end if;\nend;"});
    const auto accounts = [this] {
        return QStringList{Server->Password(QStringLiteral("ACCT")), Server->Password(QStringLiteral("NEWBIE")),
                           QString::number(Query(*Conn, QStringLiteral("select count(*) from all_users where username in ('ACCT', 'NEWBIE')")).At(0, 0).toInt())};
    };
    const QStringList before = accounts();
    EXPECT_EQ(before, QStringList({QStringLiteral("pw"), QString(), QStringLiteral("1")}));
    for (const char* sql : {"create user newbie identified by pw", "alter user acct identified by other", "alter user acct identified externally",
                            "drop user acct"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(CodeOf(QString::fromUtf8(sql)), 20001);
        EXPECT_EQ(accounts(), before);
    }
    Run({"create or replace trigger trg_db after create or alter or drop on database\nbegin\n  null;\nend;",
         "create user newbie identified by pw", "alter user acct identified by other"});
    EXPECT_EQ(accounts(), QStringList({QStringLiteral("other"), QStringLiteral("pw"), QStringLiteral("2")}));
    Run({"drop user newbie"});
    EXPECT_EQ(accounts(), QStringList({QStringLiteral("other"), QString(), QStringLiteral("1")}));
}

// The rows an AFTER trigger of a DDL writes meet the foreign keys as any statement's do: the
// statement that breaks one fails inside the trigger (a handler there may take it), undone,
// and a trigger that fails with it takes the DDL back.
TEST_F(StandinSystemTriggers, RowsAnAfterDdlTriggerWritesMeetForeignKeys)
{
    Run({"create table par (id number primary key)", "create table kid (id number, par_id number references par)",
         "create table kid_c (id number, par_id number references par on delete cascade)", "insert into par values (1)",
         "insert into par values (2)", "insert into kid values (1, 1)", "insert into kid_c values (1, 2)", "commit"});
    const struct {
        const char* Body;
        int Code;   // of the DDL; 0: done
        const char* Error;
    } cases[] = {
        {"insert into kid values (2, 99);", 2291, "ORA-02291: integrity constraint violated - parent key not found"},
        {"execute immediate 'insert into kid values (2, 98)';", 2291, "ORA-02291: integrity constraint violated - parent key not found"},
        {"update kid set par_id = 97 where id = 1;", 2291, "ORA-02291: integrity constraint violated - parent key not found"},
        {"delete from par where id = 1;", 2292, "ORA-02292: integrity constraint violated - child record found"},
        {"update par set id = 5 where id = 1;", 2292, "ORA-02292: integrity constraint violated - child record found"},
        {"delete from par where id = 2;", 3001, "ORA-03001"},
        {"begin\n    insert into kid values (3, 96);\n  exception when dup_val_on_index then null;\n  end;", 2291,
         "ORA-02291: integrity constraint violated - parent key not found"},
        // Taken by the trigger's handler: the DDL is done, the row is not there.
        {"insert into kid values (4, 95);\nexception when others then\n  if sqlcode = -2291 then insert into kid values (4, 1); end if;", 0, ""},
        {"insert into kid values (5, 1);", 0, ""},
    };
    const auto rows = [this] {
        QStringList out;
        for (const char* q : {"select id || ':' || par_id from kid order by id", "select id from par order by id",
                              "select id || ':' || par_id from kid_c order by id"})
            for (const QVariantList& r : Query(*Conn, QString::fromUtf8(q)).Rows) out << r[0].toString();
        return out;
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        Exec(*Conn, QStringLiteral("create or replace trigger trg_keys after create on schema\nbegin\n  %1\nend;").arg(QString::fromUtf8(c.Body)));
        const QStringList before = rows();
        const QString ddl = QStringLiteral("create table made_%1 (id number)").arg(++n);
        QString message;
        EXPECT_EQ(CodeOf(ddl, &message), c.Code) << message.toStdString();
        if (c.Code == 0) continue;
        EXPECT_TRUE(message.startsWith(QLatin1String(c.Error))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("ORA-04088: error during execution of trigger 'SCOTT.TRG_KEYS'"))) << message.toStdString();
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(Code([&] { Value(QStringLiteral("select count(*) from made_%1").arg(n)); }), 942);
    }
    EXPECT_EQ(rows(), QStringList({"1:1", "4:1", "5:1", "1", "2", "1:2"}));
}

// A password a DDL sets is the account's once the DDL commits: while its AFTER trigger runs a
// logon still needs the old one, and the one the trigger takes back never served.
TEST_F(StandinSystemTriggers, ALogonWhileTheDdlsTriggerRunsNeedsTheOldPassword)
{
    Run({"create user acct identified by pw", "grant create session to acct", "create table probe (id number)",
         "create or replace trigger trg_db after alter on database\ndeclare\n  n number;\nbegin\n"
         "  select count(*) into n from scott.probe;\n  raise_application_error(-20001, 'no');\nend;"});
    const auto logon = [this](const char* password) { return Code([&] { Logon(QStringLiteral("acct"), QString::fromUtf8(password)); }); };
    auto latch = Server->BlockNextEmbeddedStatement(QStringLiteral("PROBE"));
    std::atomic<int> code{-1};
    testsupport::TWorker worker([&] { code = CodeOf(QStringLiteral("alter user acct identified by other")); });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    EXPECT_EQ(logon("other"), 1017);
    EXPECT_EQ(logon("pw"), 0);
    latch->Release();
    worker.Join();
    EXPECT_EQ(code, 20001);
    EXPECT_EQ(logon("other"), 1017);
    EXPECT_EQ(logon("pw"), 0);
}

// Which system triggers fire is looked up for every DDL statement; another session's DDL on a
// trigger or a user changes it for this session's next statement.
TEST_F(StandinSystemTriggers, AnotherSessionsTriggerChangesReachTheNextDdl)
{
    auto other = Logon();
    const QString body = u'\n' + QLatin1String(kLogBody);
    struct TStep {
        bool Other;   // run by the other session
        const char* Sql;
    };
    const TStep steps[] = {
        {false, "create table a1 (id number)"},
        {true, "create trigger trg_other after create on database"},
        {false, "create table a2 (id number)"},
        {true, "alter trigger trg_other disable"},
        {false, "create table a3 (id number)"},
        {true, "alter trigger trg_other enable"},
        {false, "create table a4 (id number)"},
        {true, "drop trigger trg_other"},
        {false, "create table a5 (id number)"},
        {true, "create user trig_owner identified by pw"},
        {true, "create trigger trig_owner.trg_owned after create on database"},
        {false, "create table a6 (id number)"},
        {true, "drop user trig_owner cascade"},
        {false, "create table a7 (id number)"},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Sql);
        QString sql = QString::fromLatin1(s.Sql);
        if (sql.startsWith(QLatin1String("create trigger"))) sql += body;
        EXPECT_NO_THROW(Exec(s.Other ? *other : *Conn, sql));
    }
    EXPECT_EQ(Log(), QStringList({"CREATE TABLE SCOTT.A2 SCOTT", "CREATE TABLE SCOTT.A4 SCOTT", "CREATE TABLE SCOTT.A6 SCOTT"}));
}
