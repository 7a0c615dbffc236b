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
