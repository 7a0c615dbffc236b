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
    // A privilege grant stays what it was (nothing to record).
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
        {"create role app_read", 1921}, {"create role scott", 1921}, {"grant nosuch_role, app_read to ann", 3001},
        {"grant app_read to nobody", 1917}, {"revoke app_read from ann", 1951}, {"drop role nosuch", 1919},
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
