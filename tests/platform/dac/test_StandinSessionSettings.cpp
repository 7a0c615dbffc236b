// ALTER SESSION settings the stand-in keeps per session: the edition (with ALL_EDITIONS and
// SYS_CONTEXT), SQL trace and the trace file's identifier (with V$DIAG_INFO), the language and
// territory it has messages and formats for; forms and values it does not run are refused with
// ORA-03001.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinSessionSettings : public TStandinFixture {};

TEST_F(StandinSessionSettings, EditionIsPerSessionAndOnlyAKnownOne)
{
    const QString edition = QStringLiteral("select sys_context('USERENV', 'SESSION_EDITION_NAME') from dual");
    EXPECT_EQ(Value(edition).toString(), "ORA$BASE");
    EXPECT_EQ(Query(*Conn, QStringLiteral("select edition_name from all_editions")).Rows,
              QList<QVariantList>({{QStringLiteral("ORA$BASE")}}));
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("alter session set edition = e1"), &message), 38802) << message.toStdString();

    Server->AddEdition(QStringLiteral("e1"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select edition_name, parent_edition_name from all_editions order by 1")).Rows,
              QList<QVariantList>({{QStringLiteral("E1"), QStringLiteral("ORA$BASE")}, {QStringLiteral("ORA$BASE"), QVariant()}}));
    Run({"alter session set edition = e1"});
    EXPECT_EQ(Value(edition).toString(), "E1");
    auto other = Logon();
    EXPECT_EQ(Query(*other, edition).At(0, 0).toString(), "ORA$BASE");
}

TEST_F(StandinSessionSettings, TraceSettingsNameTheSessionsTraceFile)
{
    const QString file = QStringLiteral("select value from v$diag_info where name = 'Default Trace File'");
    const QString folder = Value(QStringLiteral("select value from v$diag_info where name = 'Diag Trace'")).toString();
    const QString plain = Value(file).toString();
    EXPECT_TRUE(plain.startsWith(folder + QStringLiteral("/standin_ora_"))) << plain.toStdString();
    EXPECT_TRUE(plain.endsWith(QStringLiteral(".trc")));
    Run({"alter session set sql_trace = true", "alter session set tracefile_identifier = run1",
         "alter session set sql_trace = false"});
    EXPECT_EQ(Value(file).toString(), plain.chopped(4) + QStringLiteral("_RUN1.trc"));
    // Another session's file is its own.
    auto other = Logon();
    const QString others = Query(*other, file).At(0, 0).toString();
    EXPECT_NE(others, plain);
    EXPECT_FALSE(others.contains(QStringLiteral("RUN1")));

    const struct {
        const char* Sql;
        int Code;
    } refused[] = {
        {"alter session set sql_trace = maybe", 922},
        {"alter session set sql_trace = 'true'", 922},
        {"alter session set tracefile_identifier = 'a b'", 2097},
        {"alter session advise commit", 3001},
        {"alter session enable guard", 3001},
        {"select tracefile from v$process", 942},
    };
    for (const auto& r : refused) EXPECT_EQ(CodeOf(QString::fromLatin1(r.Sql)), r.Code) << r.Sql;
    EXPECT_EQ(Value(file).toString(), plain.chopped(4) + QStringLiteral("_RUN1.trc"));
}

TEST_F(StandinSessionSettings, LanguageAndTerritoryAreAppliedWhereTheStandinHasThemElseRefusedNamingTheValue)
{
    const QString date = QStringLiteral("select to_char(date '2020-03-04') from dual");
    const struct {
        const char* Sql;
        int Code;
        const char* Named;   // words the refusal names
    } cases[] = {
        {"alter session set nls_language = 'AMERICAN'", 0, ""},
        {"alter session set nls_language = american", 0, ""},
        {"alter session set nls_territory = 'AMERICA'", 0, ""},
        {"alter session set nls_language = 'AMERICAN' nls_territory = 'america'", 0, ""},
        {"alter session set nls_language = 'GERMAN'", 3001, "NLS_LANGUAGE = GERMAN"},
        {"alter session set nls_language = 'BRAZILIAN PORTUGUESE'", 3001, "NLS_LANGUAGE = BRAZILIAN PORTUGUESE"},
        {"alter session set nls_territory = germany", 3001, "NLS_TERRITORY = GERMANY"},
    };
    for (const auto& c : cases) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(c.Sql), &message), c.Code) << c.Sql << "\n" << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Named))) << c.Sql << "\n" << message.toStdString();
    }
    // A territory brings its formats back; a refused one changes nothing, not even what comes before it.
    Run({"alter session set nls_date_format = 'YYYY/MM/DD'"});
    EXPECT_EQ(CodeOf(QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY' nls_territory = 'GERMANY'")), 3001);
    EXPECT_EQ(Value(date).toString(), QStringLiteral("2020/03/04"));
    Run({"alter session set nls_territory = 'AMERICA'"});
    EXPECT_EQ(Value(date).toString(), QStringLiteral("04-MAR-20"));
}

} // namespace
