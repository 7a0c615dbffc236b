// ALTER SESSION settings the stand-in keeps per session: the edition (with ALL_EDITIONS and
// SYS_CONTEXT), SQL trace and the trace file's identifier (with V$DIAG_INFO); forms it does
// not run are refused with ORA-03001.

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

} // namespace
