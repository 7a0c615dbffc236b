// The layer's own session, SQL and dataset behaviour over the OCI driver and the fake client
// library (the same paths the scripted-driver tests cover, here through real OCI call sequences).

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "LostConnectionCases.h"
#include "OciFakeFixture.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSQLMonitor.h"

using namespace ocitest;

namespace {

// Drives sessions, SQL components and queries through the OCI driver and judges them by the
// library calls that reach the fake. A test scripts an answer for an exact statement text, runs
// the component, then reads the shared fake's call log, its recorded executions and their binds.
// Answers must be scripted before the statement runs, and the text must match what the layer
// generates, quoting included. Fields of the fake that a call in progress may touch are used under
// its lock.
class OciLayerTest : public OciDriverTest {};

using dactest::TLostCase;

// A case sets failover, open transaction and the retry mode the handler picks, and states whether
// the call runs again and whether the session ends up connected.
class OciLayerLostTest : public OciDriverTest, public ::testing::WithParamInterface<TLostCase> {};

TEST_P(OciLayerLostTest, ReconnectsAndRunsAgainOnlyWhenNothingIsLost)
{
    const TLostCase& c = GetParam();
    session.SetLocalFailover(c.localFailover);
    session.SetAutoCommit(false);
    // The handler overwrites the proposed retry mode with the case's, so the outcome depends on
    // how the session weighs that mode against what would be lost.
    session.OnConnectionLost = [&](TOraSession*, QObject*, TConnLostCause, TRetryMode& mode) { mode = c.mode; };
    session.Connect();
    // With autocommit off this update leaves a transaction open, which a new connection could not
    // carry over.
    if (c.inTransaction) session.ExecSQL(QStringLiteral("update t set a = 1"));
    {
        std::lock_guard l(Fake()->Lock);
        Fake()->LoseNextExecute = true;
        // Cleared after the logon and the update, so the counts below cover just the lost call and
        // what follows it.
        Fake()->Calls.clear();
    }
    bool raised = false;
    try {
        session.ExecSQL(QStringLiteral("begin p; end;"));
    } catch (const rtl::EOraError& e) {
        raised = true;
        // ORA-03113, end-of-file on communication channel: the caller gets the error of the loss
        // itself.
        EXPECT_EQ(e.Code(), 3113);
    }
    EXPECT_EQ(raised, !c.executedAgain);
    // A repeated call counts twice, the lost attempt and the second run; otherwise the lost
    // attempt stands alone.
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCIStmtExecute begin p")), c.executedAgain ? 2 : 1);
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCISessionBegin")), c.connectedAfter ? 1 : 0);
    EXPECT_EQ(session.Connected(), c.connectedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OciLayerLostTest,
    dactest::LostCases());

TEST_F(OciLayerTest, DateFormatAtConnectAndARefusedOneKeepsTheOld)
{
    session.SetDateFormat(QStringLiteral("DD.MM.YYYY"));
    session.Connect();
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCIStmtExecute alter session set nls_date_format = 'DD.MM.YYYY'")), 1);
    fakeoci::TAnswer refused;
    refused.ErrorCode = 1821;
    refused.ErrorText = QStringLiteral("ORA-01821: date format not recognized");
    // The quote inside the format is doubled in the statement, so bad'x is sent as 'bad''x' and
    // matches this text.
    Script(QStringLiteral("alter session set nls_date_format = 'bad''x'"), refused);
    EXPECT_THROW(session.SetDateFormat(QStringLiteral("bad'x")), rtl::EOraError);
    // The property keeps the last format the server accepted, and a refusal does not cost the
    // connection.
    EXPECT_EQ(session.DateFormat(), QStringLiteral("DD.MM.YYYY"));
    EXPECT_TRUE(session.Connected());
}

TEST_F(OciLayerTest, DisconnectBreaksACallRunningOnAnotherThread)
{
    fakeoci::TAnswer slow;
    slow.BlockUntilBreak = true;
    Script(QStringLiteral("begin wait; end;"), slow);
    session.Connect();
    // Written on the worker and read here, hence atomic; the read comes after the join.
    std::atomic<int> code{0};
    std::thread worker([&] {
        try {
            session.ExecSQL(QStringLiteral("begin wait; end;"));
        } catch (const rtl::EOraError& e) {
            code = e.Code();
        }
    });
    // Disconnecting before the worker's call has started would leave nothing to break, so wait
    // until the fake counts one running call.
    ASSERT_TRUE(WaitFor([] {
        std::lock_guard l(Fake()->Lock);
        return Fake()->Running == 1;
    }));
    session.Disconnect();
    worker.join();
    // The broken call ends on its own thread with ORA-01013, the cancel error, rather than with a
    // lost connection.
    EXPECT_EQ(code.load(), 1013);
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(Fake()->Count(QStringLiteral("OCIServerDetach")), 1);
}

TEST_F(OciLayerTest, SqlComponentBindsParametersAndTakesOutputsBack)
{
    fakeoci::TAnswer call;
    // TXT goes both ways: it is bound as "given" and comes back as "changed", while R is output
    // alone.
    call.Out = {{QStringLiteral("R"), QStringLiteral("42.5")}, {QStringLiteral("TXT"), QStringLiteral("changed")}};
    Script(QStringLiteral("begin :r := f(:a, :txt); end;"), call);
    TOraSQL sql;
    sql.SetSession(&session);
    sql.SetSQL(QStringLiteral("begin :r := f(:a, :txt); end;"));
    sql.ParamByName(QStringLiteral("R"))->SetDataType(db::ftFloat);
    sql.ParamByName(QStringLiteral("R"))->SetParamType(db::ptOutput);
    sql.ParamByName(QStringLiteral("A"))->SetAsInteger(7);
    sql.ParamByName(QStringLiteral("TXT"))->SetAsString(QStringLiteral("given"));
    sql.Execute();
    EXPECT_EQ(sql.SQLType(), SqlCode::PlSqlBlock);
    EXPECT_EQ(sql.ParamByName(QStringLiteral("R"))->AsFloat(), 42.5);
    EXPECT_EQ(sql.ParamByName(QStringLiteral("TXT"))->AsString(), QStringLiteral("changed"));
    ASSERT_EQ(Fake()->Executions.size(), 1u);
    // The integer 7 is compared as text, so the check does not depend on the type it was bound
    // with.
    EXPECT_EQ(Fake()->Executions[0].Bind(QStringLiteral("A"))->Values[0].toString(), QStringLiteral("7"));
    EXPECT_EQ(Fake()->Executions[0].Bind(QStringLiteral("TXT"))->Values[0].toString(), QStringLiteral("given"));
}

TEST_F(OciLayerTest, MonitorSeesStatementsButNeverThePassword)
{
    QStringList seen;
    const int hook = OraSQLTrace::AddHook([&](const TOraSQLTrace& t) {
        seen << t.Text + (t.Failed ? QStringLiteral(" FAILED ") + t.ErrorMessage : QString());
    });
    fakeoci::TAnswer bad;
    // No error text is scripted, yet the trace must still carry the code in its five-digit form,
    // ORA-00942.
    bad.ErrorCode = 942;
    Script(QStringLiteral("select * from nothere"), bad);
    session.Connect();
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select * from nothere"));
    EXPECT_THROW(q.Open(), rtl::EOraError);
    session.ChangePassword(QStringLiteral("s3cret"));
    // The hook writes to a local list by reference, so it has to go before that list does.
    OraSQLTrace::RemoveHook(hook);
    EXPECT_TRUE(seen.join(u'\n').contains(QStringLiteral("ORA-00942")));
    for (const QString& line : seen) {
        EXPECT_FALSE(line.contains(QStringLiteral("tiger"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
    }
}

TEST_F(OciLayerTest, AnEditedRowIsWrittenBackByRowid)
{
    fakeoci::TAnswer q;
    q.Columns = {Col(QStringLiteral("ROWID"), OraType::ROWID, 10), Col(QStringLiteral("ID"), OraType::NUMBER, 22, 9, 0),
                 Col(QStringLiteral("NAME"), OraType::VARCHAR2, 30)};
    q.Rows = {{QStringLiteral("AAAR3sAAEAAAACXAAA"), QStringLiteral("1"), QStringLiteral("old")}};
    Script(QStringLiteral("select rowid, id, name from emp"), q);
    fakeoci::TAnswer update;
    update.RowCount = 1;
    // The dataset numbers its own parameters and addresses the row by the ROWID it fetched, so
    // this text must equal the generated one. RowCount 1 tells it that exactly one row was hit.
    Script(QStringLiteral("update emp set \"NAME\" = :P1 where rowid = :OLD_ROWID"), update);
    fakeoci::TAnswer reread;
    reread.Columns = {Col(QStringLiteral("ID"), OraType::NUMBER, 22, 9, 0), Col(QStringLiteral("NAME"), OraType::VARCHAR2, 30)};
    // Differs on purpose from the value posted, so the last field check can tell a reread row from
    // the locally edited one.
    reread.Rows = {{QStringLiteral("1"), QStringLiteral("new ✓ (as stored)")}};
    Script(QStringLiteral("select \"ID\", \"NAME\" from emp where rowid = :OLD_ROWID"), reread);
    session.SetAutoCommit(false);
    TOraQuery query;
    query.SetSession(&session);
    query.SetSQL(QStringLiteral("select rowid, id, name from emp"));
    query.Open();
    query.Edit();
    query.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("new ✓"));
    query.Post();
    // The order matters: the savepoint precedes the update so that a failed write can be undone
    // alone, and the reread follows it. Queries execute with iters=0, the other statements with 1.
    EXPECT_EQ(Fake()->CallsStarting(QStringLiteral("OCIStmtExecute")),
              (QStringList{QStringLiteral("OCIStmtExecute select rowid, id, name from emp iters=0 mode=0"),
                           QStringLiteral("OCIStmtExecute savepoint KESTRIN_WRITE_BACK iters=1 mode=0"),
                           QStringLiteral("OCIStmtExecute update emp set \"NAME\" = :P1 where rowid = :OLD_ROWID iters=1 mode=0"),
                           QStringLiteral("OCIStmtExecute select \"ID\", \"NAME\" from emp where rowid = :OLD_ROWID iters=0 mode=0")}));
    // Index 2 is the update, after the query at 0 and the savepoint at 1.
    const fakeoci::TExecution& written = Fake()->Executions.at(2);
    EXPECT_EQ(written.Bind(QStringLiteral("P1"))->Values[0].toString(), QStringLiteral("new ✓"));
    EXPECT_EQ(written.Bind(QStringLiteral("OLD_ROWID"))->Values[0].toString(), QStringLiteral("AAAR3sAAEAAAACXAAA"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("new ✓ (as stored)"));
    EXPECT_TRUE(session.InTransaction());
}

} // namespace
