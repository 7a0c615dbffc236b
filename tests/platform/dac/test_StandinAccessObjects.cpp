// Roles and their grants, database links and directories in the stand-in's
// dictionary; a statement through a link is refused.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinAccessObjects : public TStandinFixture {};

TEST_F(StandinAccessObjects, RolesAndTheirGrantsShowInTheRoleViews)
{
    Exec(*Conn, QStringLiteral("create role app_read"));
    Exec(*Conn, QStringLiteral("create role app_admin identified by secret"));
    Exec(*Conn, QStringLiteral("create user ann identified by x"));
    Exec(*Conn, QStringLiteral("grant app_read to app_admin"));
    Exec(*Conn, QStringLiteral("grant app_admin to ann with admin option"));
    Exec(*Conn, QStringLiteral("grant create session to ann"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select role, password_required from sys.dba_roles order by 1")).Rows,
              (QList<QVariantList>{{"APP_ADMIN", "YES"}, {"APP_READ", "NO"}}));
    // The creator holds both with the admin option.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select granted_role, admin_option from sys.user_role_privs order by 1")).Rows,
              (QList<QVariantList>{{"APP_ADMIN", "YES"}, {"APP_READ", "YES"}}));
    auto ann = Logon(QStringLiteral("ann"), QStringLiteral("x"));
    EXPECT_EQ(Query(*ann, QStringLiteral("select granted_role, admin_option from user_role_privs")).Rows,
              (QList<QVariantList>{{"APP_ADMIN", "YES"}}));
    // The session's roles: through other roles too.
    EXPECT_EQ(Query(*ann, QStringLiteral("select role from sys.session_roles order by 1")).Rows,
              (QList<QVariantList>{{"APP_ADMIN"}, {"APP_READ"}}));
    Exec(*Conn, QStringLiteral("revoke app_read from app_admin"));
    EXPECT_EQ(Query(*ann, QStringLiteral("select role from session_roles")).Rows, (QList<QVariantList>{{"APP_ADMIN"}}));
    Exec(*Conn, QStringLiteral("drop role app_admin"));
    EXPECT_EQ(Query(*ann, QStringLiteral("select count(*) from session_roles")).At(0, 0).toString(), "0");

    const struct {
        const char* Sql;
        int Code;
    } errors[] = {
        {"create role app_read", 1921}, {"create role scott", 1921}, {"grant nosuch_role, app_read to ann", 1919},
        {"grant app_read to nobody", 1917}, {"revoke app_read from ann", 1951}, {"drop role nosuch", 1919},
    };
    for (const auto& e : errors) EXPECT_EQ(CodeOf(QString::fromLatin1(e.Sql)), e.Code) << e.Sql;
}

TEST_F(StandinAccessObjects, SystemAndObjectPrivilegesOfRolesAndUsersShowAsGranted)
{
    Exec(*Conn, QStringLiteral("create table emp (id number)"));
    Exec(*Conn, QStringLiteral("create role app_role identified externally"));
    Exec(*Conn, QStringLiteral("create role app_other"));
    Exec(*Conn, QStringLiteral("create user ann identified by x"));
    Exec(*Conn, QStringLiteral("grant create session, create table to app_role with admin option"));
    Exec(*Conn, QStringLiteral("grant create view, app_other to app_role"));
    Exec(*Conn, QStringLiteral("grant select, update on emp to app_role"));
    Exec(*Conn, QStringLiteral("grant select on emp to ann with grant option"));
    // PUBLIC may hold the grant option, a role may not (below).
    Exec(*Conn, QStringLiteral("grant select on emp to public with grant option"));
    // A plain grant again keeps the admin option.
    Exec(*Conn, QStringLiteral("grant create session to app_role"));
    Exec(*Conn, QStringLiteral("grant app_other to ann with admin option"));
    Exec(*Conn, QStringLiteral("grant app_other to ann"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select privilege, admin_option from sys.dba_sys_privs where grantee = 'APP_ROLE' order by 1")).Rows,
              (QList<QVariantList>{{"CREATE SESSION", "YES"}, {"CREATE TABLE", "YES"}, {"CREATE VIEW", "NO"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select admin_option from sys.dba_role_privs where grantee = 'ANN'")).Rows,
              (QList<QVariantList>{{"YES"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select privilege, grantable from sys.dba_tab_privs where grantee = 'APP_ROLE' order by 1")).Rows,
              (QList<QVariantList>{{"SELECT", "NO"}, {"UPDATE", "NO"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select authentication_type from sys.dba_roles where role = 'APP_ROLE'")).Rows,
              (QList<QVariantList>{{"EXTERNAL"}}));
    Exec(*Conn, QStringLiteral("alter role app_role identified by secret"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select password_required, authentication_type from sys.dba_roles where role = 'APP_ROLE'")).Rows,
              (QList<QVariantList>{{"YES", "PASSWORD"}}));
    Exec(*Conn, QStringLiteral("alter role app_role not identified"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select authentication_type from sys.dba_roles where role = 'APP_ROLE'")).Rows,
              (QList<QVariantList>{{"NONE"}}));
    // The user's own system privileges, and what ann passed on goes with her grant.
    Exec(*Conn, QStringLiteral("grant create sequence to scott"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select privilege from sys.user_sys_privs")).Rows, (QList<QVariantList>{{"CREATE SEQUENCE"}}));
    auto ann = Logon(QStringLiteral("ann"), QStringLiteral("x"));
    Exec(*ann, QStringLiteral("grant select on scott.emp to app_other"));
    Exec(*Conn, QStringLiteral("revoke select on emp from ann"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.dba_tab_privs where grantee = 'APP_OTHER'")).toString(), "0");
    Exec(*Conn, QStringLiteral("revoke create table from app_role"));
    Exec(*Conn, QStringLiteral("revoke app_other from app_role"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.dba_sys_privs where grantee = 'APP_ROLE'")).toString(), "2");
    Exec(*Conn, QStringLiteral("drop role app_role"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.dba_sys_privs where grantee = 'APP_ROLE'")).toString(), "0");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.dba_tab_privs where grantee = 'APP_ROLE'")).toString(), "0");

    const struct {
        const char* Sql;
        int Code;
    } errors[] = {
        {"grant create nothing to ann", 990},
        {"grant select on emp to app_other with grant option", 1926},
        {"grant create table to ann with grant option", 1939},
        {"revoke create table from ann", 1952},
        {"revoke insert on emp from ann", 1927},
        {"revoke app_other from system", 1951},
        {"alter role nosuch not identified", 1919},
        {"alter role app_other", 3001},
        {"create role r_global identified globally", 3001},
        {"grant all privileges to ann", 3001},
    };
    for (const auto& e : errors) EXPECT_EQ(CodeOf(QString::fromLatin1(e.Sql)), e.Code) << e.Sql;
}

TEST_F(StandinAccessObjects, UserClausesShowInTheUserViewsAndALockedAccountCannotLogOn)
{
    Run({"create role app_role", "create role app_other", "create user carl identified by x",
         "create user ann identified by x default tablespace sysaux temporary tablespace temp profile default"
         " quota 10M on users quota unlimited on sysaux password expire",
         "grant app_role, app_other to ann"});
    const QString account = QStringLiteral("select account_status, default_tablespace, temporary_tablespace, profile, authentication_type"
                                           " from sys.dba_users where username = 'ANN'");
    EXPECT_EQ(Query(*Conn, account).Rows, (QList<QVariantList>{{"EXPIRED", "SYSAUX", "TEMP", "DEFAULT", "PASSWORD"}}));
    // An expired password logs on only by changing it.
    QString expiredMessage;
    EXPECT_EQ(Code([&] { Logon(QStringLiteral("ann"), QStringLiteral("x")); }, &expiredMessage), 28001) << expiredMessage.toStdString();
    {
        auto c = Attach();
        TOraLogon l;
        l.UserName = QStringLiteral("ann");
        l.Password = QStringLiteral("x");
        c->ChangePassword(l, QStringLiteral("x2"));
    }
    EXPECT_EQ(Value(QStringLiteral("select account_status from sys.dba_users where username = 'ANN'")).toString(), "OPEN");
    EXPECT_NO_THROW(Logon(QStringLiteral("ann"), QStringLiteral("x2")));
    const QString quotas = QStringLiteral("select tablespace_name, max_bytes from sys.dba_ts_quotas where username = 'ANN' order by 1");
    EXPECT_EQ(Query(*Conn, quotas).Rows, (QList<QVariantList>{{"SYSAUX", "-1"}, {"USERS", "10485760"}}));
    const QString defaults = QStringLiteral("select granted_role, default_role from sys.dba_role_privs where grantee = 'ANN' order by 1");
    // A granted role is a default role until ALTER USER says otherwise.
    EXPECT_EQ(Query(*Conn, defaults).Rows, (QList<QVariantList>{{"APP_OTHER", "YES"}, {"APP_ROLE", "YES"}}));
    Run({"alter user ann default role app_role"});
    EXPECT_EQ(Query(*Conn, defaults).Rows, (QList<QVariantList>{{"APP_OTHER", "NO"}, {"APP_ROLE", "YES"}}));
    Run({"alter user ann default role none"});
    EXPECT_EQ(Query(*Conn, defaults).Rows, (QList<QVariantList>{{"APP_OTHER", "NO"}, {"APP_ROLE", "NO"}}));
    Run({"alter user ann default role all"});
    EXPECT_EQ(Query(*Conn, defaults).Rows, (QList<QVariantList>{{"APP_OTHER", "YES"}, {"APP_ROLE", "YES"}}));
    // A quota of 0 takes the quota away; a new password ends the expiry.
    Run({"alter user ann quota 0 on sysaux quota 2G on users identified by y account lock default tablespace users"});
    EXPECT_EQ(Query(*Conn, quotas).Rows, (QList<QVariantList>{{"USERS", "2147483648"}}));
    EXPECT_EQ(Query(*Conn, account).Rows, (QList<QVariantList>{{"LOCKED", "USERS", "TEMP", "DEFAULT", "PASSWORD"}}));
    QString message;
    EXPECT_EQ(Code([&] { Logon(QStringLiteral("ann"), QStringLiteral("y")); }, &message), 28000) << message.toStdString();
    Run({"alter user ann account unlock"});
    auto ann = Logon(QStringLiteral("ann"), QStringLiteral("y"));
    EXPECT_EQ(Query(*ann, QStringLiteral("select tablespace_name, max_bytes from user_ts_quotas")).Rows,
              (QList<QVariantList>{{"USERS", "2147483648"}}));
    EXPECT_FALSE(Value(QStringLiteral("select last_login from sys.dba_users where username = 'ANN'")).isNull());
    // Identified externally: the password no longer logs on.
    Run({"alter user ann identified externally"});
    EXPECT_EQ(Value(QStringLiteral("select authentication_type from sys.dba_users where username = 'ANN'")).toString(), "EXTERNAL");
    Run({"drop user ann"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.dba_ts_quotas where username = 'ANN'")).toString(), "0");

    const struct {
        const char* Sql;
        int Code;
    } errors[] = {
        {"create user bob identified by x default tablespace nosuch", 959},
        {"create user bob identified by x temporary tablespace users", 12911},
        {"create user bob identified by x default tablespace temp", 12910},
        {"create user bob identified by x profile app_profile", 2380},
        {"create user bob identified by x quota 1M on temp", 30041},
        {"create user bob identified by x default role app_role", 922},
        {"create user bob identified by x enable editions", 3001},
        {"alter user carl default role app_role", 1955},
        {"alter user scott default role nosuch", 1919},
        {"alter user scott default role all except app_role", 3001},
        {"alter user scott quota 1X on users", 2017},
        {"alter user nobody account lock", 1918},
        {"alter user scott", 922},
    };
    for (const auto& e : errors) EXPECT_EQ(CodeOf(QString::fromLatin1(e.Sql)), e.Code) << e.Sql;
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.dba_users where username = 'BOB'")).toString(), "0");
}

TEST_F(StandinAccessObjects, TheRoleViewsShowWhatTheSessionsRolesHold)
{
    Run({"create table emp (id number)", "create role app_role", "create role app_other", "create role hidden_role",
         "grant select on emp to app_role", "grant create view to app_role with admin option", "grant app_other to app_role",
         "grant create table to hidden_role", "revoke hidden_role from scott"});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select role, owner, table_name, column_name, privilege, grantable from role_tab_privs")).Rows,
              (QList<QVariantList>{{"APP_ROLE", "SCOTT", "EMP", QVariant(), "SELECT", "NO"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select role, privilege, admin_option from role_sys_privs")).Rows,
              (QList<QVariantList>{{"APP_ROLE", "CREATE VIEW", "YES"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select role, granted_role, admin_option from role_role_privs order by 1, 2")).Rows,
              (QList<QVariantList>{{"APP_ROLE", "APP_OTHER", "NO"}}));
}

TEST_F(StandinAccessObjects, LinksAndDirectoriesShowInTheirViews)
{
    Exec(*Conn, QStringLiteral("create database link remote.world connect to hr identified by pw using 'db2'"));
    Exec(*Conn, QStringLiteral("create public database link pub_link using 'db3'"));
    Exec(*Conn, QStringLiteral("create directory data_dir as '/srv/data'"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select owner, db_link, username, host from sys.all_db_links order by 2")).Rows,
              (QList<QVariantList>{{"PUBLIC", "PUB_LINK", QVariant(), "db3"}, {"SCOTT", "REMOTE.WORLD", "HR", "db2"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select owner, directory_name, directory_path from all_directories")).Rows,
              (QList<QVariantList>{{"SYS", "DATA_DIR", "/srv/data"}}));
    // Another user sees the public link only.
    Exec(*Conn, QStringLiteral("create user bob identified by x"));
    auto bob = Logon(QStringLiteral("bob"), QStringLiteral("x"));
    EXPECT_EQ(Query(*bob, QStringLiteral("select db_link from all_db_links")).Rows, (QList<QVariantList>{{"PUB_LINK"}}));
    // A statement through a link names no server here.
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("select * from dual@remote.world"), &message), 3001);
    EXPECT_TRUE(message.contains(QLatin1String("database links"))) << message.toStdString();
    EXPECT_EQ(CodeOf(QStringLiteral("select object_name from all_objects@pub_link where object_name = 'X'")), 3001);
    EXPECT_EQ(CodeOf(QStringLiteral("create database link remote.world using 'x'")), 2011);
    Exec(*Conn, QStringLiteral("drop database link remote.world"));
    Exec(*Conn, QStringLiteral("drop public database link pub_link"));
    Exec(*Conn, QStringLiteral("drop directory data_dir"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_db_links")).toString(), "0");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_directories")).toString(), "0");
    EXPECT_EQ(CodeOf(QStringLiteral("drop database link remote.world")), 2024);
    // No materialized view made here: their view is there, empty.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from sys.all_mviews")).toString(), "0");
}

} // namespace
