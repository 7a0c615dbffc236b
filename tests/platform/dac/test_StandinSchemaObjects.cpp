// The stand-in's sequences, libraries, database links and directories as their editors use them:
// each form runs with Oracle's effect on the dictionary or is refused with Oracle's error.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinSchemaObjects : public TStandinFixture {};

TEST_F(StandinSchemaObjects, CreateSequenceKeepsNoCacheTheSessionFlagAndExactBounds)
{
    Run({"create sequence a nocache",
         "create sequence b start with -3 increment by -2 cache 5 session",
         "create sequence c maxvalue 12345678901234567890123 start with 12345678901234567890000"});
    const TResult r = Query(*Conn, QStringLiteral("select sequence_name, to_char(min_value), to_char(max_value), to_char(last_number),"
                                                  " cache_size, session_flag from user_sequences order by 1"));
    EXPECT_EQ(r.Rows, (QList<QVariantList>{{"A", "1", "9999999999999999999999999999", "1", "0", "N"},
                                           {"B", "-999999999999999999999999999", "-1", "-3", "5", "Y"},
                                           {"C", "1", "12345678901234567890123", "12345678901234567890000", "20", "N"}}));
    // Handing out a value past 64 bits is refused, not wrapped.
    EXPECT_EQ(CodeOf(QStringLiteral("select c.nextval from dual")), 3001);
    const struct {
        const char* Sql;
        int Code;
    } refused[] = {
        {"create sequence d increment by 0", 4002},
        {"create sequence d minvalue 10 maxvalue 10", 4004},
        {"create sequence d minvalue 1 maxvalue 10 increment by 20", 4005},
        {"create sequence d start with 0", 4006},
        {"create sequence d maxvalue 5 start with 6", 4008},
        {"create sequence d cache 1", 4010},
        {"create sequence d maxvalue 10 cycle cache 20", 4013},
        {"create sequence d scale", 3001},
        {"create sequence d start with 1.5", 1722},
    };
    for (const auto& c : refused) EXPECT_EQ(CodeOf(QString::fromLatin1(c.Sql)), c.Code) << c.Sql;
    Server->SetServerVersion(QStringLiteral("11.2.0.4.0"));
    auto old = Logon();
    EXPECT_EQ(Code([&] { Exec(*old, QStringLiteral("create sequence e session")); }), 933);
}

TEST_F(StandinSchemaObjects, LibrariesAreCreatedReplacedListedAndDropped)
{
    Run({"create library l1 as '/opt/l1.so'", "create or replace library l1 is '/opt/l1b.so';"});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select owner, library_name, file_spec, status from all_libraries")).Rows,
              (QList<QVariantList>{{"SCOTT", "L1", "/opt/l1b.so", "VALID"}}));
    EXPECT_EQ(Value(QStringLiteral("select file_spec from user_libraries where library_name = 'L1'")), QVariant(QStringLiteral("/opt/l1b.so")));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from dba_libraries")).toString(), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("select object_type from user_objects where object_name = 'L1'")), QVariant(QStringLiteral("LIBRARY")));
    EXPECT_EQ(CodeOf(QStringLiteral("create library l1 as '/x.so'")), 955);
    EXPECT_EQ(CodeOf(QStringLiteral("create library l2 as '/x.so' agent 'a'")), 3001);
    EXPECT_EQ(CodeOf(QStringLiteral("create library l2 '/x.so'")), 905);
    Run({"drop library l1"});
    EXPECT_TRUE(Query(*Conn, QStringLiteral("select * from all_libraries")).Rows.isEmpty());
}

TEST_F(StandinSchemaObjects, DatabaseLinksTakeSharedPublicAndAuthenticatedBy)
{
    Run({"create shared public database link pub connect to app identified by \"pw\" authenticated by au identified by \"p2\" using 'FAR'",
         "create database link cur connect to current_user using 'NEAR'", "create database link au2 authenticated by au identified by x"});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select owner, db_link, username, host from all_db_links order by 2")).Rows,
              (QList<QVariantList>{{"SCOTT", "AU2", QVariant(), QVariant()},
                                   {"SCOTT", "CUR", QVariant(), "NEAR"},
                                   {"PUBLIC", "PUB", "APP", "FAR"}}));
    EXPECT_EQ(CodeOf(QStringLiteral("create database link x connect to app using 'A'")), 905);
    EXPECT_EQ(CodeOf(QStringLiteral("create database link x authenticated by au")), 905);
    EXPECT_EQ(CodeOf(QStringLiteral("create public database link pub using 'B'")), 2011);
}

TEST_F(StandinSchemaObjects, DirectoriesNeedAPathAndGlobalNamesIsAParameter)
{
    EXPECT_EQ(CodeOf(QStringLiteral("create directory d as ''")), 22929);
    Run({"create or replace directory d as '/it''s'"});
    EXPECT_EQ(Value(QStringLiteral("select directory_path from all_directories where directory_name = 'D'")), QVariant(QStringLiteral("/it's")));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select type, value from sys.v_$parameter where name = 'global_names'")).Rows,
              (QList<QVariantList>{{"1", "FALSE"}}));
}

} // namespace
