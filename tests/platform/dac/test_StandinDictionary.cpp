// The stand-in's data dictionary: DDL keeps the Oracle views in step, program
// units keep their source, and the program's own dictionary queries run.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <thread>

#include "test_StandinFixture.h"

#include "platform/dac/standin/StandinSqlite.h"

using namespace standintest;

namespace {

// Gives the dictionary tests a type of their own over TStandinFixture, so GoogleTest groups them
// under one name and makes a new fixture object for each test. They work through the inherited
// Conn, whose user is SCOTT, and open sessions of other users with Logon. Query hands numbers back
// as text, which is why counts are compared with strings. Code gives the Oracle error number that
// a lambda raised, or 0 when it raised none. The file server tests further down use plain TEST and
// manage the server themselves.
class StandinDictionary : public TStandinFixture {};

TEST_F(StandinDictionary, ProfilesTablespacesAndTheViewsOfWhatItHasNone)
{
    // Every user has the DEFAULT profile with Oracle's default limits.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select distinct profile from sys.dba_profiles order by 1")).Rows,
              (QList<QVariantList>{{"DEFAULT"}}));
    // LIMIT is a keyword in SQLite's grammar, so the double quotes make sure it is read as a
    // column name.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select resource_type, \"LIMIT\" from dba_profiles where resource_name = 'FAILED_LOGIN_ATTEMPTS'")).Rows,
              (QList<QVariantList>{{"PASSWORD", "10"}}));
    const TResult spaces = Query(*Conn, QStringLiteral("select tablespace_name, initial_extent, next_extent, min_extents, max_extents, "
                                                        "pct_increase from sys.user_tablespaces order by 1"));
    // ASSERT rather than EXPECT, because the next line indexes Rows[3] and must not run on a
    // shorter list.
    ASSERT_EQ(spaces.Rows.size(), 4);
    // Sorted by name, USERS is the last of the four. The two invalid QVariants are SQL nulls:
    // next_extent and pct_increase have no value for this tablespace.
    EXPECT_EQ(spaces.Rows[3], (QVariantList{"USERS", "65536", QVariant(), "1", "2147483645", QVariant()}));
    // No recycle bin (a drop removes at once), clusters, partitions, jobs or scheduler objects
    // but Oracle's default job class: the views answer with their columns and no rows.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select job_class_name from sys.all_scheduler_job_classes")).Rows,
              (QList<QVariantList>{{"DEFAULT_JOB_CLASS"}}));
    // Some names carry the sys prefix and some do not, so both ways of reaching a view are tried.
    // The loop shares one expectation, and the streamed text tells which query failed.
    for (const char* sql : {"select original_name, object_name, owner from sys.dba_recyclebin where type = 'TABLE'",
                            "select original_name, object_name from sys.user_recyclebin where type = 'TABLE'",
                            "select owner, cluster_name from sys.all_clusters where tablespace_name = 'USERS'",
                            "select table_owner, table_name from sys.all_tab_partitions where tablespace_name = 'USERS'",
                            "select schema_user, job, what from sys.dba_jobs where 1=1 and schema_user = user",
                            "select schema_user, job, what from all_jobs order by 1",
                            "select owner, chain_name from sys.all_scheduler_chains",
                            "select owner, job_name, enabled from sys.all_scheduler_jobs",
                            "select owner, program_name from sys.all_scheduler_programs",
                            "select owner, schedule_name from sys.all_scheduler_schedules",
                            "select window_name from sys.all_scheduler_windows",
                            "select owner, group_name from sys.all_scheduler_groups"})
        EXPECT_TRUE(Query(*Conn, QString::fromLatin1(sql)).Rows.isEmpty()) << sql;
}

// Follows one table and one view through the object, column, comment, view text and constraint
// views, then drops both and expects the views to be empty again. Unquoted names are stored in
// upper case, so dept has to be looked up as DEPT.
TEST_F(StandinDictionary, TablesViewsAndTheirColumnsAppearInTheViews)
{
    Exec(*Conn, QStringLiteral("create table dept (deptno number(2) primary key, dname varchar2(14) default 'NEW' not null)"));
    Exec(*Conn, QStringLiteral("create or replace view dept_v as select deptno, dname || '!' label from dept"));
    Exec(*Conn, QStringLiteral("comment on table dept is 'Departments'"));
    Exec(*Conn, QStringLiteral("comment on column dept.dname is 'Name'"));

    const TResult objects = Query(*Conn, QStringLiteral("select object_name, object_type, status from user_objects"
                                                         " where object_type in ('TABLE', 'VIEW') order by object_name"));
    EXPECT_EQ(objects.Rows, (QList<QVariantList>{{"DEPT", "TABLE", "VALID"}, {"DEPT_V", "VIEW", "VALID"}}));
    const TResult all = Query(*Conn, QStringLiteral("select owner, object_name, object_id, created from sys.all_objects where object_name = 'DEPT'"));
    ASSERT_EQ(all.Rows.size(), 1);
    EXPECT_EQ(all.At(0, 0), QVariant(QStringLiteral("SCOTT")));
    EXPECT_EQ(all.Columns[3].TypeCode, OraType::DATE);
    EXPECT_TRUE(all.At(0, 3).toDateTime().isValid());

    const TResult cols = Query(*Conn, QStringLiteral(
        "select table_name, column_name, data_type, data_length, data_precision, data_scale, nullable, column_id, data_default"
        " from all_tab_columns where owner = :o order by table_name, column_id"), {In("o", QStringLiteral("SCOTT"))});
    // Two columns of DEPT come first, then two of DEPT_V. The lines below index up to Rows[3], so
    // a wrong count must end the test here.
    ASSERT_EQ(cols.Rows.size(), 4);
    // number(2) gives precision 2 and scale 0, while data_length is the 22 bytes Oracle reports
    // for a NUMBER whatever its precision. Nullable is N through the primary key, as the column
    // has no NOT NULL of its own.
    EXPECT_EQ(cols.Rows[0], (QVariantList{"DEPT", "DEPTNO", "NUMBER", "22", "2", "0", "N", "1", QVariant()}));
    // The default is kept as the source text of the expression, quotes included, and not as its
    // value. Precision and scale are null for a text column.
    EXPECT_EQ(cols.Rows[1], (QVariantList{"DEPT", "DNAME", "VARCHAR2", "14", QVariant(), QVariant(), "N", "2", "'NEW'"}));
    // LABEL is an expression and has no declared length to take over, so it is reported with 4000.
    // The remaining fields are left out of the comparison by mid(0, 4).
    EXPECT_EQ(cols.Rows[3].mid(0, 4), (QVariantList{"DEPT_V", "LABEL", "VARCHAR2", "4000"}));

    EXPECT_EQ(Query(*Conn, QStringLiteral("select comments from user_tab_comments where table_name = 'DEPT'")).At(0, 0),
              QVariant(QStringLiteral("Departments")));
    // The view was given no comment, and that has to arrive as a null, not as an empty text.
    EXPECT_FALSE(Query(*Conn, QStringLiteral("select comments from user_tab_comments where table_name = 'DEPT_V'")).At(0, 0).isValid());
    EXPECT_EQ(Query(*Conn, QStringLiteral("select comments from all_col_comments where column_name = 'DNAME'")).At(0, 0),
              QVariant(QStringLiteral("Name")));
    // The view's text is the query after AS, with the case and spacing it was written in; the
    // create statement around it is not part of it.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select text from user_views where view_name = 'DEPT_V'")).At(0, 0),
              QVariant(QStringLiteral("select deptno, dname || '!' label from dept")));
    // The NOT NULL on dname counts as a check constraint, type C, beside the primary key's P. The
    // primary key makes deptno not null too, but adds no second C row.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select constraint_type from user_constraints where table_name = 'DEPT' order by 1")).Rows,
              (QList<QVariantList>{{"C"}, {"P"}}));

    // Dropping takes the table out of every view.
    Exec(*Conn, QStringLiteral("drop view dept_v"));
    Exec(*Conn, QStringLiteral("drop table dept"));
    // There is no where clause, so the index behind the primary key must be gone as well: indexes
    // are listed in user_objects too, as the demo schema's test below shows.
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select * from user_objects")).Rows.isEmpty());
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select * from all_tab_columns where owner = 'SCOTT'")).Rows.isEmpty());
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select * from user_tab_comments")).Rows.isEmpty());
}

// Stores a package, its body, a function and a trigger, then checks how their source is split into
// lines, what replacing and dropping do to it, and which names count as taken.
TEST_F(StandinDictionary, ProgramUnitsKeepTheirSource)
{
    const QString body = QStringLiteral("create or replace package body pkg is\n"
                                        "  function f return number is begin return 1; end;\n"
                                        "end pkg;");
    Exec(*Conn, QStringLiteral("create or replace package pkg is\n  function f return number;\nend pkg;"));
    Exec(*Conn, body);
    Exec(*Conn, QStringLiteral("create function twice(n number) return number is begin return n * 2; end;"));
    // The trigger in the next statement is defined on this table, so the table has to exist first.
    Exec(*Conn, QStringLiteral("create table x (id number)"));
    Exec(*Conn, QStringLiteral("create or replace trigger trg before insert on x for each row begin :new.id := 1; end;"));

    const TResult src = Query(*Conn, QStringLiteral("select line, text from sys.user_source where name = :n and type = :t order by line"),
                              {In("n", QStringLiteral("PKG")), In("t", QStringLiteral("PACKAGE BODY"))});
    ASSERT_EQ(src.Rows.size(), 3);
    // The stored source begins at the object type: "create or replace" is cut off. Each line keeps
    // its own line break, so only the last one, "end pkg;", ends without it.
    EXPECT_EQ(src.Rows[0], (QVariantList{"1", "package body pkg is\n"}));
    EXPECT_EQ(src.Rows[2], (QVariantList{"3", "end pkg;"}));
    // The package and its body are two objects of different types under one name, so PKG accounts
    // for two of these five rows.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select object_type, status from all_objects where owner = 'SCOTT' order by 1")).Rows,
              (QList<QVariantList>{{"FUNCTION", "VALID"}, {"PACKAGE", "VALID"}, {"PACKAGE BODY", "VALID"}, {"TABLE", "VALID"}, {"TRIGGER", "VALID"}}));

    // Replacing keeps one copy; without OR REPLACE the name is taken.
    Exec(*Conn, QStringLiteral("create or replace function twice(n number) return number is\nbegin\n  return n + n;\nend;"));
    // The new text has three line breaks and so four lines, where the old one had a single line. 4
    // means the source was replaced; 5 would mean that both copies were kept.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from all_source where name = 'TWICE'")).At(0, 0), QVariant(QStringLiteral("4")));
    // ORA-00955 says that the name is already used by an existing object. The view in the next
    // line gets the same error, since functions and views share one set of names within a schema.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("create function twice return number is begin return 0; end;")); }), 955);
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("create view twice as select 1 x from dual")); }), 955);

    Exec(*Conn, QStringLiteral("drop package pkg"));
    // Dropping the package takes its body along: the count has no condition on the type, so a line
    // left from either part would show.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from user_source where name = 'PKG'")).At(0, 0), QVariant(QStringLiteral("0")));
    // ORA-04043 says that the object does not exist. Dropping a missing program unit is an error
    // and not silently accepted.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("drop procedure nothing_here")); }), 4043);
}

// Checks where a name leads for different users: through a public synonym, through a private one
// that stays with its owner, and through the session's current schema.
TEST_F(StandinDictionary, SynonymsUsersAndOtherSchemas)
{
    Exec(*Conn, QStringLiteral("create table items (id number)"));
    // No commit is written here, yet HR's session sees the row further down. The create synonym
    // that follows is DDL and commits the open transaction.
    Exec(*Conn, QStringLiteral("insert into items values (1)"));
    Exec(*Conn, QStringLiteral("create public synonym pub_items for scott.items"));
    Exec(*Conn, QStringLiteral("create synonym my_items for items"));
    auto hr = Logon(QStringLiteral("hr"), QStringLiteral("pw"));
    EXPECT_EQ(Query(*hr, QStringLiteral("select count(*) from pub_items")).At(0, 0), QVariant(QStringLiteral("1")));
    // The private synonym belongs to SCOTT. HR has no object of that name and there is no public
    // synonym for it, so the lookup ends in ORA-00942.
    EXPECT_EQ(Code([&] { Query(*hr, QStringLiteral("select * from my_items")); }), 942);
    // The public synonym is missing here because its owner is PUBLIC, not SCOTT. The private one
    // was created for a bare "items", and the owner was filled in from the creating user.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select table_owner, table_name from user_synonyms")).Rows,
              (QList<QVariantList>{{"SCOTT", "ITEMS"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select owner, synonym_name from all_synonyms order by 1")).Rows,
              (QList<QVariantList>{{"PUBLIC", "PUB_ITEMS"}, {"SCOTT", "MY_ITEMS"}}));
    const TResult users = Query(*Conn, QStringLiteral("select username from all_users order by username"));
    // HR is listed because of its logon above; without such a logon the same view has three users,
    // as TheProgramsDictionaryQueriesRun expects.
    EXPECT_EQ(users.Rows, (QList<QVariantList>{{"HR"}, {"SCOTT"}, {"SYS"}, {"SYSTEM"}}));
    // The current schema decides where unqualified names lead.
    Exec(*hr, QStringLiteral("alter session set current_schema = scott"));
    // HR owns no table called items, so the count of 1 can only come from SCOTT's table through
    // the changed schema.
    EXPECT_EQ(Query(*hr, QStringLiteral("select count(*) from items")).At(0, 0), QVariant(QStringLiteral("1")));
    // ORA-01435 says that the user does not exist: the schema's name is checked when it is set,
    // not at the next query.
    EXPECT_EQ(Code([&] { Exec(*hr, QStringLiteral("alter session set current_schema = nobody")); }), 1435);
}

// SCOTT and HR own a sequence and a table of the same names but with different contents, so the
// value read tells which owner a synonym led to. The public synonyms point to HR and the private
// ones of APP to SCOTT.
TEST_F(StandinDictionary, APrivateSynonymWinsOverAPublicOne)
{
    auto hr = Logon(QStringLiteral("hr"), QStringLiteral("pw"));
    Exec(*Conn, QStringLiteral("create sequence ids start with 1"));
    Exec(*hr, QStringLiteral("create sequence ids start with 100"));
    Exec(*Conn, QStringLiteral("create table nums (n number)"));
    Exec(*hr, QStringLiteral("create table nums (n number)"));
    Exec(*hr, QStringLiteral("insert into nums values (100)"));
    // Without the commit, APP could not see HR's row. Both tables would then look empty to it, and
    // the count of 0 at the end would not tell them apart.
    Exec(*hr, QStringLiteral("commit"));
    Exec(*Conn, QStringLiteral("create public synonym ids for hr.ids"));
    Exec(*Conn, QStringLiteral("create public synonym nums for hr.nums"));
    // A third user is needed because it owns neither name. SCOTT and HR would find their own
    // objects before any synonym.
    auto app = Logon(QStringLiteral("app"), QStringLiteral("pw"));
    Exec(*app, QStringLiteral("create synonym ids for scott.ids"));
    Exec(*app, QStringLiteral("create synonym nums for scott.nums"));
    // SCOTT's sequence starts at 1 and HR's at 100, so 1 shows that the private synonym was
    // followed. In the same way, 0 rows in nums is SCOTT's table, where HR's would give 1.
    EXPECT_EQ(Query(*app, QStringLiteral("select ids.nextval from dual")).At(0, 0), QVariant(QStringLiteral("1")));
    EXPECT_EQ(Query(*app, QStringLiteral("select count(*) from nums")).At(0, 0), QVariant(QStringLiteral("0")));
}

// Oracle's (+) mark has no counterpart in SQLite, so these queries have to be rewritten into outer
// joins before they run. The test covers one form that is rewritten and one that is refused.
TEST_F(StandinDictionary, TheProgramsOuterJoinQueriesRun)
{
    Exec(*Conn, QStringLiteral("create table a_tab (x number)"));
    Exec(*Conn, QStringLiteral("create table b_tab (x number)"));
    Exec(*Conn, QStringLiteral("create view c_view as select * from a_tab"));
    Exec(*Conn, QStringLiteral("comment on table b_tab is 'Bees'"));
    Exec(*Conn, QStringLiteral("create sequence s_seq"));
    // The current user's objects with their table comments, as the program reads them after logon.
    const QString sql = QStringLiteral(
        "select o.object_name,o.object_type,c.comments from sys.user_objects o,user_tab_comments c"
        " where o.object_type in('TABLE','VIEW','SEQUENCE') and o.object_name not like 'BIN$%'"
        " and(o.object_name not like 'SYS\\_%' escape '\\') and o.object_name=c.table_name(+)"
        " and o.object_type=c.table_type(+) order by 1");
    // Only B_TAB was given a comment, and the others must keep their row with a null. With a plain
    // join S_SEQ would drop out, as user_tab_comments is about tables and views and has nothing
    // for a sequence.
    EXPECT_EQ(Query(*Conn, sql).Rows, (QList<QVariantList>{{"A_TAB", "TABLE", QVariant()}, {"B_TAB", "TABLE", "Bees"},
                                                           {"C_VIEW", "VIEW", QVariant()}, {"S_SEQ", "SEQUENCE", QVariant()}}));
    // A mark that joins two optional tables to different ones is beyond the rewrite.
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select * from a_tab a, b_tab b where a.x(+) = b.x(+)")); }), 3001);
}

// The arguments of the SYS packages are recorded on the server at logon. The fixture's own server
// gives the right count, and a new server with two logons at once must end up with the same one.
TEST_F(StandinDictionary, TheSysPackagesArgumentsAreRecordedOnceWhenTwoLogOnAtATime)
{
    const QString sql = QStringLiteral("select count(*) from sys.all_arguments where owner = 'SYS' and package_name = 'DBMS_OUTPUT'");
    const int recorded = Query(*Conn, sql).At(0, 0).toInt();
    // With a count of 0 the comparisons below could pass although nothing had been recorded.
    ASSERT_GT(recorded, 0);
    // A new server's first two logons at once record the arguments once between them.
    const QString name = Name + QStringLiteral("b"), connect = QStringLiteral("standin:") + name;
    auto server = TStandinServer::Create(name);
    std::unique_ptr<IOraConnection> first, second;
    QString firstError, secondError;
    // Runs on a thread, so exceptions are caught inside: one that left a thread's function would
    // end the whole process. The message goes out through error, and the expectations are made
    // after the joins.
    const auto logon = [&connect](std::unique_ptr<IOraConnection>& c, QString& error) {
        try {
            c = OraDriverFor(connect)->Attach(connect);
            TOraLogon l;
            l.UserName = QStringLiteral("scott");
            l.Password = QStringLiteral("tiger");
            c->BeginSession(l);
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
    };
    // Each thread gets a connection and a string of its own, so no lock is needed. They are read
    // after both joins, when neither thread can still be writing.
    std::thread a([&] { logon(first, firstError); }), b([&] { logon(second, secondError); });
    a.join();
    b.join();
    EXPECT_EQ(firstError, QString());
    EXPECT_EQ(secondError, QString());
    // After a failed logon there is no usable session to query, and the failure has already been
    // reported above.
    if (firstError.isEmpty() && secondError.isEmpty()) {
        // If each logon had recorded the arguments for itself, the count would be twice the
        // expected one.
        EXPECT_EQ(Query(*first, sql).At(0, 0).toInt(), recorded);
        EXPECT_EQ(Query(*second, sql).At(0, 0).toInt(), recorded);
    }
    // The connections go before the server is destroyed, so neither is still attached to it at
    // that moment.
    first.reset();
    second.reset();
    TStandinServer::Destroy(name);
}

TEST_F(StandinDictionary, TheProgramsDictionaryQueriesRun)
{
    Exec(*Conn, QStringLiteral("create or replace procedure p1(a number) is begin null; end;"));
    struct Case { const char* sql; int rows; };
    // The counts hold for a schema with nothing but P1 in it. P1 has one argument and one line of
    // source and compiles without errors, hence 1, 1 and 0; the three users are SCOTT, SYS and
    // SYSTEM.
    const Case cases[] = {
        {"select argument_name, position, in_out, data_type, data_length, data_precision, data_scale, char_used, char_length, overload,"
         " type_owner, type_name, type_subname from sys.all_arguments where owner = 'SCOTT' and object_name = 'P1' and package_name is null"
         " and data_level = 0 and (argument_name is not null or position = 0) order by position", 1},
        {"select attribute,line,position,text from sys.user_errors where name='P1' and type='PROCEDURE' order by sequence", 0},
        {"select text from sys.all_source where type = 'PROCEDURE' and owner = 'SCOTT' and name = 'P1' order by line", 1},
        {"select username from sys.all_users", 3},
        {"select name from sys.system_privilege_map order by 1", 85},
        {"select db_link from sys.all_db_links", 0},
        {"select owner, db_link from sys.all_db_links where 1=1 order by 1, 2", 0},
        {"select directory_name from sys.all_directories order by 1", 0},
        {"select granted_role role from sys.user_role_privs order by 1", 0},
        {"select tablespace_name from sys.dba_tablespaces order by 1", 4},
        {"select * from user_synonyms", 0},
        {"select owner, table_name from sys.all_tables where iot_name is null and secondary = 'N' and temporary = 'N'", 0},
        {"select sys_context('userenv','current_user') \"Current User\", sys_context('userenv','isdba') \"IsDBA\","
         " sys_context('userenv','nls_date_format') \"NLS_DATE_FORMAT\" from dual", 1},
    };
    for (const auto& c : cases) {
        QString message;
        // Starts at a value no row count can have, so a query that raises also fails the second
        // check, even where 0 rows are expected.
        int rows = -1;
        // Code fills message before the expectation is judged, so the text streamed on a failure
        // is that of the error just raised.
        EXPECT_EQ(Code([&] { rows = Query(*Conn, QString::fromLatin1(c.sql)).Rows.size(); }, &message), 0) << c.sql << ": " << message.toStdString();
        EXPECT_EQ(rows, c.rows) << c.sql;
    }
    // The roles are there (none yet); a test that needs a DBA view refused does so with a handler.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select role from sys.dba_roles order by 1")).Rows.size(), 0);
}

// One table goes through a chain of changes, and later steps depend on the rows and columns that
// earlier ones left. A step put in between can therefore change what the expectations after it
// see.
TEST_F(StandinDictionary, AlterRenameTruncateAndIndexes)
{
    Exec(*Conn, QStringLiteral("create table t (a number, b varchar2(5))"));
    Exec(*Conn, QStringLiteral("insert into t values (1, 'x')"));
    // The row already there gets the current date in c from the default. d has no default and
    // stays null in that row, which the NOT NULL steps below depend on.
    Exec(*Conn, QStringLiteral("alter table t add (c date default sysdate, d number(3))"));
    Exec(*Conn, QStringLiteral("alter table t rename column b to bb"));
    Exec(*Conn, QStringLiteral("alter table t modify (bb varchar2(20))"));
    Exec(*Conn, QStringLiteral("create unique index t_a_ux on t (a)"));
    // The row inserted at the start has a = 1, so the new unique index refuses a second one with
    // ORA-00001.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("insert into t (a) values (1)")); }), 1);
    // The renamed column shows its new name together with its later length, 20. DATE has its fixed
    // length of 7 bytes, and number(3) is reported with 22 like any other NUMBER.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select column_name, data_type, data_length from user_tab_columns where table_name = 'T' order by column_id")).Rows,
              (QList<QVariantList>{{"A", "NUMBER", "22"}, {"BB", "VARCHAR2", "20"}, {"C", "DATE", "7"}, {"D", "NUMBER", "22"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select index_name, uniqueness from user_indexes")).Rows, (QList<QVariantList>{{"T_A_UX", "UNIQUE"}}));
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select c from t")).At(0, 0).toDateTime().isValid());
    // A change SQLite cannot make in place rebuilds the table; the rows stay.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("alter table t modify (d default 7 not null)")); }), 2296);
    Exec(*Conn, QStringLiteral("update t set d = 5"));
    Exec(*Conn, QStringLiteral("alter table t modify (d default 7 not null)"));
    Exec(*Conn, QStringLiteral("alter table t modify (c not null)"));   // filled by the default when it was added
    Exec(*Conn, QStringLiteral("insert into t (a, bb) values (2, 'y')"));
    // The first row keeps the 5 from the update, and the row inserted without d gets the new
    // default 7. Both the old data and the new column definition have come through the rebuild.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select a, bb, d from t order by a")).Rows, (QList<QVariantList>{{"1", "x", "5"}, {"2", "y", "7"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select nullable from user_tab_columns where column_name = 'D'")).At(0, 0), QVariant(QStringLiteral("N")));
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("insert into t (a, bb) values (1, 'z')")); }), 1);   // the index survived
    // ORA-01439 says that a column must be empty before its data type can change. Table t holds
    // two rows with values in a.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("alter table t modify (a varchar2(10))")); }), 1439);
    Exec(*Conn, QStringLiteral("alter table t drop column d"));
    Exec(*Conn, QStringLiteral("rename t to t2"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from t2")).At(0, 0), QVariant(QStringLiteral("2")));
    Exec(*Conn, QStringLiteral("truncate table t2"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from t2")).At(0, 0), QVariant(QStringLiteral("0")));
    // Exactly one row: the table must be listed under its new name and no longer under T.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select object_name from user_objects where object_type = 'TABLE'")).Rows, (QList<QVariantList>{{"T2"}}));
    Exec(*Conn, QStringLiteral("alter table t2 add constraint t2_bb_ck check (bb <> 'bad')"));
    // ORA-02290 is a violated check constraint. It was added to an existing table, so this shows
    // that it takes effect there and is not merely noted in the dictionary.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("insert into t2 (a, bb, c) values (3, 'bad', sysdate)")); }), 2290);
}

// Checks the errors around a parent and a child table, and that DDL ends the open transaction as
// in Oracle. The order matters: the failing drop is what commits the rows the later counts expect.
TEST_F(StandinDictionary, ForeignKeysAndDdlCommitLikeOracle)
{
    Exec(*Conn, QStringLiteral("create table p (id number primary key)"));
    // The reference names no column of p and therefore means its primary key, id.
    Exec(*Conn, QStringLiteral("create table c (id number, p_id number references p on delete cascade)"));
    Exec(*Conn, QStringLiteral("insert into p values (1)"));
    // There is no parent with id 2, so the insert fails with ORA-02291. The failed statement
    // leaves the earlier, uncommitted row in p alone, and the next insert relies on it.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("insert into c values (1, 2)")); }), 2291);
    Exec(*Conn, QStringLiteral("insert into c values (1, 1)"));
    EXPECT_TRUE(Conn->InTransaction());
    // DDL commits the open transaction even when it fails: a rollback after it keeps the row.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("drop table p")); }), 2449);
    EXPECT_FALSE(Conn->InTransaction());
    Conn->Rollback();
    // ORA-02266: a truncate is refused while an enabled foreign key references the table, even
    // though this key is declared with on delete cascade.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("truncate table p")); }), 2266);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from c")).At(0, 0), QVariant(QStringLiteral("1")));
    // The count returned is for p alone. The child row that the cascade removes is not added to
    // it; the next query shows that it has gone.
    EXPECT_EQ(Exec(*Conn, QStringLiteral("delete from p")), 1);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from c")).At(0, 0), QVariant(QStringLiteral("0")));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select delete_rule from user_constraints where constraint_type = 'R'")).At(0, 0),
              QVariant(QStringLiteral("CASCADE")));
    // Adding a foreign key checks the rows already there.
    Exec(*Conn, QStringLiteral("create table d (p_id number)"));
    Exec(*Conn, QStringLiteral("insert into d values (5)"));
    // The delete above left p empty, so the 5 in d has no parent and the new key cannot be
    // validated: ORA-02298.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("alter table d add constraint d_fk foreign key (p_id) references p")); }), 2298);
    Exec(*Conn, QStringLiteral("drop table p cascade constraints"));
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select * from user_constraints where constraint_type = 'R'")).Rows.isEmpty());
    Exec(*Conn, QStringLiteral("insert into c values (2, 42)"));   // no parent to check any more
}
TEST_F(StandinDictionary, ServerInformation)
{
    // Conn is already logged on at this point, so the version must be looked up when asked for and
    // not kept from the logon.
    Server->SetServerVersion(QStringLiteral("11.2.0.4.0"));
    EXPECT_EQ(Conn->ServerRelease(), QStringLiteral("11.2.0.4.0"));
    // 11 * 10000 + 2 * 100 = 110200; the 4 in the fourth place of the release does not enter into
    // the number.
    EXPECT_EQ(Conn->ServerVersionNumber(), 110200);
    EXPECT_TRUE(Conn->ServerVersion().startsWith(QLatin1String("Oracle Database 11g")));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select banner from v$version where rownum < 2")).At(0, 0).toString(), Conn->ServerVersion());
    Exec(*Conn, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'")).At(0, 0),
              QVariant(QStringLiteral("DD.MM.YYYY")));
    // Neither call names a format, so both use the session's. 05.03.2024 has to be read as
    // DD.MM.YYYY and then written back in the same form.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select to_char(to_date('05.03.2024')) from dual")).At(0, 0), QVariant(QStringLiteral("05.03.2024")));
}

// The instance parameters can be read under several names and follow the session's settings, while
// v$sga is refused with an error.
TEST_F(StandinDictionary, InstanceParametersAreReadableAndTheSgaIsNot)
{
    for (const char* view : {"v$parameter", "sys.v_$parameter", "V$PARAMETER"}) {
        // QString::arg replaces %1 and leaves the doubled percent signs as they are. In a LIKE
        // pattern two wildcards in a row match the same as one, so this finds names that contain
        // "optimizer".
        const TResult r = Query(*Conn, QStringLiteral("select name, type, value from %1 where name like '%%optimizer%%'")
                                           .arg(QString::fromLatin1(view)));
        EXPECT_EQ(r.Rows, (QList<QVariantList>{{"optimizer_mode", "2", "ALL_ROWS"}})) << view;
    }
    Exec(*Conn, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select value from v$parameter where name = 'nls_date_format'")).At(0, 0),
              QVariant(QStringLiteral("DD.MM.YYYY")));
    EXPECT_GE(Query(*Conn, QStringLiteral("select name from sys.v_$parameter order by 1")).Rows.size(), 10);
    // The query has to fail. ADD_FAILURE reports the case where it answers after all, and the
    // handler then checks that the error is ORA-00942, as for a view that does not exist.
    try {
        Query(*Conn, QStringLiteral("select * from v$sga"));
        ADD_FAILURE() << "v$sga answered";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 942) << e.Message().toStdString();
    }
}

// Opens a database file that does not exist yet, adds a row to the demo schema, closes the server
// and opens the file again. The second round tells a kept database from one that was filled anew.
TEST(StandinFileServer, ANewDatabaseHoldsTheDemoSchemaAndKeepsData)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("standin.db"));
    // This setting is static and applies to the whole process. It has to be made before the first
    // Attach, and the last line of the test changes it again so that later tests do not get this
    // folder's file.
    TStandinServer::SetDefaultDatabaseFile(file);
    RegisterStandinDriver();
    auto logon = [] {
        auto c = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
        TOraLogon l;
        l.UserName = QStringLiteral("demo");
        l.Password = QStringLiteral("demo");
        c->BeginSession(l);
        return c;
    };
    {
        // The inner scope ends the connection and its statements before CloseFileServer is called
        // below.
        auto c = logon();
        auto st = c->Prepare(QStringLiteral("select object_type, count(*) from user_objects group by object_type order by 1"));
        TOraBinds none;
        st->Execute(none);
        std::vector<TOraRow> rows;
        // Asks for up to 10 rows where 3 are expected, so a surplus object type would show in the
        // size check.
        st->Fetch(10, rows);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("INDEX")));
        EXPECT_EQ(rows[1][0], QVariant(QStringLiteral("TABLE")));
        EXPECT_EQ(rows[1][1], QVariant(QStringLiteral("2")));
        EXPECT_EQ(rows[2][0], QVariant(QStringLiteral("VIEW")));
        auto q = c->Prepare(QStringLiteral("select name, order_count from customer_orders order by customer_id"));
        q->Execute(none);
        // The vector is used a second time, so it is emptied to keep the first query's rows out of
        // the next size check.
        rows.clear();
        q->Fetch(10, rows);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][1], QVariant(QStringLiteral("2")));
        // The demo has three customers, so 4 is a free id and the count after the restart must be
        // 3 + 1 = 4.
        auto ins = c->Prepare(QStringLiteral("insert into customers (customer_id, name) values (4, 'Kept')"));
        ins->Execute(none);
        // The row has to be committed before this session ends, as the second session is to find
        // it in the file.
        c->Commit();
    }
    TStandinServer::CloseFileServer();
    {
        auto c = logon();
        auto st = c->Prepare(QStringLiteral("select count(*) from customers"));
        TOraBinds none;
        st->Execute(none);
        std::vector<TOraRow> rows;
        st->Fetch(1, rows);
        EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("4")));   // no second demo, the row kept
    }
    TStandinServer::CloseFileServer();
    TStandinServer::SetDefaultDatabaseFile(QString());
}

// A user the file does not know yet is accepted with whatever password it gives, and that password
// holds from then on. Later logons, also after the server was closed, are checked against it.
TEST(StandinFileServer, TheFirstLogonOfAUserCreatesTheAccountWithItsPassword)
{
    QTemporaryDir dir;
    TStandinServer::SetDefaultDatabaseFile(QDir(dir.path()).filePath(QStringLiteral("standin.db")));
    RegisterStandinDriver();
    // Returns the message instead of letting the exception out, so one expectation can cover
    // success as well as the start of an error text. The connection ends with each call.
    auto logon = [](const QString& user, const QString& password) -> QString {
        auto c = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
        TOraLogon l;
        l.UserName = user;
        l.Password = password;
        try {
            c->BeginSession(l);
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return QStringLiteral("OK");
    };
    EXPECT_EQ(logon(QStringLiteral("scott"), QStringLiteral("tiger")), QStringLiteral("OK"));
    // SCOTT and scott are the same account, as user names ignore case. Otherwise this would be the
    // first logon of a new user and would succeed.
    EXPECT_TRUE(logon(QStringLiteral("SCOTT"), QStringLiteral("lion")).startsWith(QLatin1String("ORA-01017")));
    // The password refused just above is accepted here, because this is the first logon of another
    // user.
    EXPECT_EQ(logon(QStringLiteral("adams"), QStringLiteral("lion")), QStringLiteral("OK"));
    // The accounts outlive the server: the next start of the program checks them.
    TStandinServer::CloseFileServer();
    EXPECT_TRUE(logon(QStringLiteral("scott"), QStringLiteral("lion")).startsWith(QLatin1String("ORA-01017")));
    EXPECT_EQ(logon(QStringLiteral("scott"), QStringLiteral("tiger")), QStringLiteral("OK"));
    TStandinServer::CloseFileServer();
    TStandinServer::SetDefaultDatabaseFile(QString());
}

// A logon to the file server, and a statement on it when given: "OK", or the error's code.
// "OK", or the start of what the logon or the statement raised (its ORA- code; the whole message
// when `whole`).
QString FileLogon(const QString& user, const QString& password, const QString& statement = QString(), bool whole = false)
{
    try {
        // The connection is local, so each call is a session of its own and has ended before the
        // caller closes the server or reads the file directly.
        auto c = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
        TOraLogon l;
        l.UserName = user;
        l.Password = password;
        c->BeginSession(l);
        TOraBinds none;
        if (!statement.isEmpty()) c->Prepare(statement)->Execute(none);
    } catch (const rtl::Exception& e) {
        // Nine characters are exactly "ORA-" and its five digits, as in ORA-01017.
        return whole ? e.Message() : e.Message().left(9);
    }
    return QStringLiteral("OK");
}

// Checks that create user sets the password, so the new user's first logon is no longer the one
// that chooses it, and that this still holds once the server has been closed and opened again.
TEST(StandinFileServer, ACreatedUserKeepsItsPasswordAcrossStarts)
{
    QTemporaryDir dir;
    TStandinServer::SetDefaultDatabaseFile(QDir(dir.path()).filePath(QStringLiteral("standin.db")));
    RegisterStandinDriver();
    EXPECT_EQ(FileLogon(QStringLiteral("system"), QStringLiteral("manager"), QStringLiteral("create user blake identified by fire")),
              QStringLiteral("OK"));
    // This is blake's first logon, and for an unknown user any password would do. It is refused
    // because create user has already made the account.
    EXPECT_EQ(FileLogon(QStringLiteral("blake"), QStringLiteral("water")), QStringLiteral("ORA-01017"));
    TStandinServer::CloseFileServer();
    // Not a first logon after a restart: the password of the statement still holds.
    EXPECT_EQ(FileLogon(QStringLiteral("blake"), QStringLiteral("water")), QStringLiteral("ORA-01017"));
    EXPECT_EQ(FileLogon(QStringLiteral("blake"), QStringLiteral("fire")), QStringLiteral("OK"));
    TStandinServer::CloseFileServer();
    TStandinServer::SetDefaultDatabaseFile(QString());
}

// The file server's accounts as the file holds them, and the mode bits of the file and its folder.
struct TAccountFile {
    // A QMap keeps its keys sorted, so the tests can compare keys() with a list in alphabetical
    // order.
    QMap<QString, QString> Passwords;   // user -> as kept
    // Recent changes may still be in the WAL file and not yet in the database file, so a search
    // for plain passwords has to cover both.
    QByteArray Bytes;                   // the database and its WAL file
    int FileMode = 0, FolderMode = 0;

    // Reads the file with SQLite directly and read-only, past the server, so a test sees what is
    // really stored. What cannot be read stays empty or 0 and then fails the caller's comparison.
    explicit TAccountFile(const QString& file)
    {
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(file);
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT USERNAME, PASSWORD FROM \"KS$ACCOUNTS\"", -1, &st, nullptr);
            // st stays null when the statement cannot be prepared, for instance because the table
            // is missing; the loop is then skipped, and finalizing a null statement does nothing.
            while (st && sqlite3_step(st) == SQLITE_ROW)
                Passwords[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))] =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            sqlite3_finalize(st);
        }
        // Outside the condition because SQLite usually hands out a handle even when opening fails,
        // and that one has to be closed too. Closing a null handle does nothing.
        sqlite3_close_v2(db);
        // There need not be a WAL file; when it cannot be opened, it simply adds nothing to Bytes.
        for (const QString& f : {file, file + QStringLiteral("-wal")}) {
            QFile in(f);
            if (in.open(QIODevice::ReadOnly)) Bytes += in.readAll();
        }
        struct stat st {};
        // The mask keeps the nine permission bits and drops the file type that st_mode also holds,
        // so the result compares with values such as 0600.
        if (::stat(path.constData(), &st) == 0) FileMode = st.st_mode & 0777;
        if (::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &st) == 0) FolderMode = st.st_mode & 0777;
    }
};

TEST(StandinFileServer, AccountsAreSaltedHashesInAFileOnlyItsOwnerReads)
{
    QTemporaryDir dir;
    // The folder settings does not exist yet, so the server has to create it. The mode checked
    // later is thus that of a folder the server made and not of the temporary one.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("settings/standin.db"));
    TStandinServer::SetDefaultDatabaseFile(file);
    RegisterStandinDriver();
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), QStringLiteral("Tiger-Pass-1")), QStringLiteral("OK"));
    // The same password as SCOTT's on purpose: without a salt the two stored values would be
    // equal.
    EXPECT_EQ(FileLogon(QStringLiteral("adams"), QStringLiteral("Tiger-Pass-1")), QStringLiteral("OK"));
    // The password contains hyphens, so it has to stand in double quotes in the statement.
    EXPECT_EQ(FileLogon(QStringLiteral("system"), QStringLiteral("Manager-Pass-2"), QStringLiteral("create user blake identified by \"Fire-Pass-3\"")),
              QStringLiteral("OK"));
    // The password after "replace" is not blake's current one, so the change is refused with
    // ORA-28008 and Fire-Pass-3 stays valid, which the next statement relies on.
    EXPECT_EQ(FileLogon(QStringLiteral("system"), QStringLiteral("Manager-Pass-2"),
                        QStringLiteral("alter user blake identified by \"Ice-Pass-4\" replace \"Water-Pass-5\"")),
              QStringLiteral("ORA-28008"));
    EXPECT_EQ(FileLogon(QStringLiteral("system"), QStringLiteral("Manager-Pass-2"),
                        QStringLiteral("alter user blake identified by \"Ice-Pass-4\" replace \"Fire-Pass-3\"")),
              QStringLiteral("OK"));
    TStandinServer::CloseFileServer();

    const TAccountFile kept(file);
    EXPECT_EQ(kept.FileMode, 0600);
    EXPECT_EQ(kept.FolderMode, 0700);
    // Besides blake, whom a statement created, these are the users that logged on. SYS never did
    // and has no entry.
    ASSERT_EQ(kept.Passwords.keys(), QStringList({"ADAMS", "BLAKE", "SCOTT", "SYSTEM"}));
    for (const QString& stored : kept.Passwords) EXPECT_TRUE(stored.startsWith(QLatin1String("$pbkdf2-sha256$"))) << stored.toStdString();
    EXPECT_NE(kept.Passwords["SCOTT"], kept.Passwords["ADAMS"]);   // salted
    // Fire-Pass-3 is in the list although it was replaced: a password that is no longer valid must
    // not be left readable in the file either.
    for (const char* text : {"Tiger-Pass-1", "Manager-Pass-2", "Fire-Pass-3", "Ice-Pass-4"}) EXPECT_FALSE(kept.Bytes.contains(text)) << text;

    EXPECT_EQ(FileLogon(QStringLiteral("scott"), QStringLiteral("Tiger-Pass-2")), QStringLiteral("ORA-01017"));
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), QStringLiteral("Tiger-Pass-1")), QStringLiteral("OK"));
    // The replaced password no longer works, and the next line shows that the new one has taken
    // its place.
    EXPECT_EQ(FileLogon(QStringLiteral("blake"), QStringLiteral("Fire-Pass-3")), QStringLiteral("ORA-01017"));
    EXPECT_EQ(FileLogon(QStringLiteral("blake"), QStringLiteral("Ice-Pass-4")), QStringLiteral("OK"));
    TStandinServer::CloseFileServer();
    TStandinServer::SetDefaultDatabaseFile(QString());
}

// Builds a file with plain passwords and open modes by hand, lets the server open it and checks
// that passwords and modes were changed in place, while the users can still log on as before.
TEST(StandinFileServer, PlainPasswordsOfAnOlderFileAreHashedAtOpenAndStillLogOn)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("settings"));
    const QString file = QDir(folder).filePath(QStringLiteral("standin.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // What an older version left: plain text in a file anyone may read.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE \"KS$ACCOUNTS\"(USERNAME VARCHAR2(128) PRIMARY KEY, PASSWORD VARCHAR2(128));"
                         "INSERT INTO \"KS$ACCOUNTS\" VALUES ('SCOTT', 'Old-Tiger-1'), ('ADAMS', 'Old-Lion-2')",
                     nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    ::chmod(QFile::encodeName(file).constData(), 0644);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // Makes sure of the starting point: had the plain text not been stored, the checks below would
    // also pass without any conversion.
    ASSERT_EQ(TAccountFile(file).Passwords["SCOTT"], QStringLiteral("Old-Tiger-1"));

    TStandinServer::SetDefaultDatabaseFile(file);
    RegisterStandinDriver();
    // Tried with the other user's password, so the logon is refused. The conversion must therefore
    // come from opening the file and not from a successful logon.
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), QStringLiteral("Old-Lion-2")), QStringLiteral("ORA-01017"));
    // The server is still open here, so the converted rows may be in the WAL file. TAccountFile
    // reads both files for the search below.
    const TAccountFile opened(file);
    EXPECT_EQ(opened.FileMode, 0600);
    EXPECT_EQ(opened.FolderMode, 0700);
    EXPECT_EQ(opened.Passwords.keys(), QStringList({"ADAMS", "SCOTT"}));
    for (const QString& stored : opened.Passwords) EXPECT_TRUE(stored.startsWith(QLatin1String("$pbkdf2-sha256$"))) << stored.toStdString();
    for (const char* text : {"Old-Tiger-1", "Old-Lion-2"}) EXPECT_FALSE(opened.Bytes.contains(text)) << text;
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), QStringLiteral("Old-Tiger-1")), QStringLiteral("OK"));
    EXPECT_EQ(FileLogon(QStringLiteral("adams"), QStringLiteral("Old-Lion-2")), QStringLiteral("OK"));
    TStandinServer::CloseFileServer();
    TStandinServer::SetDefaultDatabaseFile(QString());
}

// The constraints' columns are read by constraint through an index a file of an older version
// lacks: opening the file makes it, and a rebuild then reads a key's columns in the key's order.
TEST(StandinFileServer, AnOlderFileGetsTheConstraintColumnsIndex)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("standin.db"));
    // Counts the indexes on the table with a connection of its own. -1 means that the file could
    // not be read, which is thereby kept apart from 0, a file without the index.
    const auto indexes = [&] {
        int n = -1;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'KS$CONS_COLUMNS'", -1, &st, nullptr);
            if (st && sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(db);
        return n;
    };
    TStandinServer::SetDefaultDatabaseFile(file);
    RegisterStandinDriver();
    const QString tiger = QStringLiteral("Tiger-Pass-1");
    // The key names k2 before k1, the reverse of the column order in the table. With the same
    // order in both, a key read back in the wrong order would go unnoticed.
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), tiger, QStringLiteral("create table q (k1 number(4), k2 number(4), constraint q_pk primary key (k2, k1))")),
              QStringLiteral("OK"));
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), tiger,
                        QStringLiteral("create table r (a number(4), b number(4), constraint r_fk foreign key (b, a) references q (k2, k1))")),
              QStringLiteral("OK"));
    TStandinServer::CloseFileServer();
    EXPECT_EQ(indexes(), 1);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // Takes the index away to get the state of a file that never had it. The check below makes
        // sure that it is really gone before the server opens the file again.
        sqlite3_exec(db, "DROP INDEX \"KS$CONS_COLUMNS_NAME\"", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    ASSERT_EQ(indexes(), 0);
    // (b, a) = (2, 1) is the parent's (k2, k1); (1, 2) is not.
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), tiger, QStringLiteral("alter table r add constraint r_c check (a > 0)")), QStringLiteral("OK"));
    // FileLogon runs one statement per session, so both inserts and the commit go into one block.
    // q gets k1 = 1 and k2 = 2; r gets a = 1 and b = 2, which matches as b = k2 and a = k1.
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), tiger, QStringLiteral("begin insert into q values (1, 2); insert into r values (1, 2); commit; end;")),
              QStringLiteral("OK"));
    // Here a = 2 and b = 1. Had the rebuild paired a with k2 and b with k1, this row would be
    // accepted and the one above refused.
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), tiger, QStringLiteral("insert into r values (2, 1)")), QStringLiteral("ORA-02291"));
    TStandinServer::CloseFileServer();
    EXPECT_EQ(indexes(), 1);
    TStandinServer::SetDefaultDatabaseFile(QString());
}

// A DDL statement that made a table again checks the foreign keys of that table and of the tables
// that reference it, and no others. Oracle keeps what was committed; here a file changed behind
// the server's back holds an orphan row, which must stop the rebuild of its table and of its
// parent, and nothing else.
TEST(StandinFileServer, ARebuildChecksTheKeysOfItsTableAndItsChildrenOnly)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("standin.db"));
    TStandinServer::SetDefaultDatabaseFile(file);
    RegisterStandinDriver();
    const QString tiger = QStringLiteral("Tiger-Pass-1");
    // PL/SQL runs DDL through execute immediate. The inserts are dynamic too, because the tables
    // do not exist yet when the block is compiled.
    ASSERT_EQ(FileLogon(QStringLiteral("scott"), tiger,
                        QStringLiteral("begin execute immediate 'create table p (id number(4) primary key)';"
                                       " execute immediate 'create table c (id number(4), p_id number(4) references p (id))';"
                                       " execute immediate 'create table u (x number(4))';"
                                       " execute immediate 'insert into p values (1)'; execute immediate 'insert into p values (2)';"
                                       " execute immediate 'insert into c values (1, 1)';"
                                       " execute immediate 'insert into u values (1)'; commit; end;")),
              QStringLiteral("OK"));
    TStandinServer::CloseFileServer();
    {
        // A parent's row goes without its key's check (SQLite's keys are off on a bare connection).
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        int on = 0;
        // Triggers are stored in the file and would fire on this connection too. They are switched
        // off so that the delete removes the row and does nothing else; on receives the resulting
        // state.
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on);
        // In SQLite the table's name is "SCOTT.P", a single quoted name with a dot in it. Without
        // the row with id 1, the row (1, 1) in c has lost its parent, while the row with id 2
        // stays in p.
        EXPECT_EQ(sqlite3_exec(db, "DELETE FROM \"SCOTT.P\" WHERE \"ID\" = 1", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }
    // The cases run in this order on the same file. The last one repeats the first kind after two
    // failures, to show that a refused rebuild leaves nothing behind that gets in the way of
    // another table.
    const struct {
        const char* Sql;
        const char* Answer;
    } cases[] = {
        {"alter table u add constraint u_c check (x > 0)", "OK"},           // a table of its own, with a row
        {"alter table c add constraint c_c check (id > 0)", "ORA-02298"},   // the orphan's table
        {"alter table p add constraint p_c check (id > 0)", "ORA-02298"},   // its parent, copied
        {"alter table u add constraint u_c2 check (x < 100)", "OK"},        // still its own after those failed
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Sql);
        EXPECT_EQ(FileLogon(QStringLiteral("scott"), tiger, QString::fromUtf8(k.Sql)), QString::fromUtf8(k.Answer));
    }
    // A refused rebuild leaves the dictionary as it was.
    EXPECT_EQ(FileLogon(QStringLiteral("scott"), tiger,
                        QStringLiteral("declare n number; begin select count(*) into n from user_constraints"
                                       " where constraint_name in ('C_C', 'P_C'); if n > 0 then raise_application_error(-20001, 'kept'); end if;"
                                       " select count(*) into n from user_constraints where constraint_name in ('U_C', 'U_C2');"
                                       " if n <> 2 then raise_application_error(-20002, 'lost'); end if; end;")),
              QStringLiteral("OK"));
    // What else is added to the orphan's table: only an added foreign key is checked against the
    // rows as it is added, and named; a rebuild's copy is checked as the statement ends.
    const struct {
        const char* Sql;
        const char* Answer;
    } additions[] = {
        {"alter table c add constraint c_u unique (id)", "OK"},   // an index beside the table: nothing made again
        {"alter table c add constraint c_fk2 foreign key (id) references p (id)", "ORA-02298: cannot validate (SCOTT.C_FK2) - parent keys not found"},
        {"alter table c add constraint c_c2 check (id > 0)", "ORA-02298: cannot validate - parent keys not found"},
    };
    for (const auto& k : additions) {
        SCOPED_TRACE(k.Sql);
        // The whole message is asked for, since both failures have the same code and differ only
        // in whether a constraint is named.
        EXPECT_EQ(FileLogon(QStringLiteral("scott"), tiger, QString::fromUtf8(k.Sql), true).toStdString(), k.Answer);
    }
    TStandinServer::CloseFileServer();
    TStandinServer::SetDefaultDatabaseFile(QString());
}

} // namespace
