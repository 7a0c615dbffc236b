// The stand-in behind the data-access components, in the flows the program
// runs: reading DBMS_OUTPUT after a statement, and going on after a lost
// connection.

#include <QUuid>
#include <gtest/gtest.h>

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"

using namespace dac;
using namespace dac::standin;

namespace {

// Runs the session, SQL and query components against an in-process server that is found by name.
// SetUp creates the server and connects through "standin:" plus that name, the tests work through
// Session, and TearDown disconnects before the server is destroyed. Tests that need a fault or the
// call log reach past the components to Server.
class StandinDataAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ten hex digits of a random UUID keep the servers of different tests apart. The Id128
        // form has no braces or hyphens.
        Name = QStringLiteral("da") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        // Must come before Connect, which looks the server up by this name.
        Server = TStandinServer::Create(Name);
        Session.SetUsername(QStringLiteral("scott"));
        Session.SetPassword(QStringLiteral("tiger"));
        Session.SetServer(QStringLiteral("standin:") + Name);
        Session.SetAutoCommit(false);
        Session.Connect();
    }
    void TearDown() override
    {
        Session.Disconnect();
        TStandinServer::Destroy(Name);
    }

    QString Name;
    std::shared_ptr<TStandinServer> Server;
    TOraSession Session;
};

TEST_F(StandinDataAccess, OutputOfABlockIsReadLineByLine)
{
    // Needed first, since put_line keeps nothing until output is enabled; null sets no limit on
    // the buffer.
    Session.ExecSQL(QStringLiteral("begin dbms_output.enable(null); end;"));
    Session.ExecSQL(QStringLiteral("begin dbms_output.put_line('first'); dbms_output.put_line('second'); end;"));
    TOraSQL get;
    get.SetSession(&Session);
    get.SetSQL(QStringLiteral("begin dbms_output.get_line(:line, :status); end;"));
    // Output parameters carry no value to take a type from, so type and direction are set before
    // Execute.
    get.ParamByName(QStringLiteral("line"))->SetDataType(db::ftString);
    get.ParamByName(QStringLiteral("line"))->SetParamType(db::ptOutput);
    get.ParamByName(QStringLiteral("status"))->SetDataType(db::ftInteger);
    get.ParamByName(QStringLiteral("status"))->SetParamType(db::ptOutput);
    QStringList lines;
    // Two lines take three rounds: status 0 with 'first', 0 with 'second', then nonzero with no
    // line. The bound ends the loop should the status stay 0.
    for (int guard = 0; guard < 10; ++guard) {
        get.Execute();
        if (get.ParamByName(QStringLiteral("status"))->AsInteger() != 0) break;
        lines << get.ParamByName(QStringLiteral("line"))->AsString();
    }
    EXPECT_EQ(lines, QStringList({"first", "second"}));
}

TEST_F(StandinDataAccess, ALostConnectionIsReconnectedAndTheQueryRunAgain)
{
    Session.SetLocalFailover(true);
    int lost = 0;
    // The handler answers through the mode reference; rmReconnectExecute asks for a new logon and
    // a repeat of the failed call.
    Session.OnConnectionLost = [&](TOraSession*, QObject*, TConnLostCause, TRetryMode& mode) {
        ++lost;
        mode = rmReconnectExecute;
    };
    // Armed after SetUp has connected, so the loss strikes the query and not the logon.
    Server->LoseConnectionOnNextCall(3135);
    TOraQuery q;
    q.SetSession(&Session);
    q.SetSQL(QStringLiteral("select user from dual"));
    q.Open();
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(q.Fields()[0]->AsString(), QStringLiteral("SCOTT"));
    int logons = 0;
    for (const auto& e : Server->Log())
        if (e.Kind == QLatin1String("logon")) ++logons;
    // One logon from SetUp and one from the reconnect.
    EXPECT_EQ(logons, 2);
}

TEST_F(StandinDataAccess, TheProgramsUserObjectsQueryFillsADataSet)
{
    Session.ExecSQL(QStringLiteral("create table t1 (x number)"));
    Session.ExecSQL(QStringLiteral("comment on table t1 is 'First'"));
    Session.ExecSQL(QStringLiteral("create or replace procedure p1 is begin null; end;"));
    TOraQuery q;
    q.SetSession(&Session);
    // The outer joins (+) keep P1, which has no comment row; an inner join would return T1 alone.
    // Ordering by name puts P1 before T1.
    q.SetSQL(QStringLiteral("select o.object_name,o.object_type,c.comments from sys.user_objects o,user_tab_comments c "
                            "where o.object_type in(&uo) and o.object_name not like 'BIN$%' "
                            "and(o.object_name not like 'SYS\\_%' escape '\\') and o.object_name=c.table_name(+) "
                            "and o.object_type=c.table_type(+) order by 1"));
    // A macro is replaced in the SQL text, so it can supply a whole list for in(...), which a
    // single bind could not.
    q.MacroByName(QStringLiteral("uo"))->SetValue(QStringLiteral("'TABLE','PROCEDURE'"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("OBJECT_NAME"))->AsString(), QStringLiteral("P1"));
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("COMMENTS"))->AsString(), QStringLiteral("First"));
}

} // namespace
