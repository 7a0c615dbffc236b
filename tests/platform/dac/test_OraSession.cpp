// The session over a scripted driver: logon, options, serialisation of calls, break, lost
// connections and the statement monitor.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <thread>

#include "LostConnectionCases.h"
#include "FakeOraDriver.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/OraClientLibrary.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "support/Waiting.h"

using namespace dac;
using fake::TAnswer;
using fake::TFakeServer;

namespace {

// SetUp fills in the logon but leaves the session disconnected, so a test can set options or
// script the server first. The session is declared after the server and is therefore destroyed
// before the fixture lets go of it.
class OraSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = TFakeServer::Create(QStringLiteral("t"));
        session.SetUsername(QStringLiteral("scott"));
        session.SetPassword(QStringLiteral("tiger"));
        session.SetServer(QStringLiteral("fake:t"));
    }
    std::shared_ptr<TFakeServer> server;
    TOraSession session;
};

// user and mode are what the session is given; logonUser, proxyClient and driverMode are what the
// driver must receive for them.
struct TLogonCase {
    const char* user;
    const char* logonUser;
    const char* proxyClient;
    TConnectMode mode;
    TOraConnectMode driverMode;
};

// WithParamInterface adds the parameter alone. The fixture already derives from ::testing::Test,
// and TestWithParam would bring that base in a second time.
class OraSessionLogonTest : public OraSessionTest, public ::testing::WithParamInterface<TLogonCase> {};

TEST_P(OraSessionLogonTest, PassesUserProxyAndModeToTheDriver)
{
    // Replaces the user name from SetUp; the password and server stay, which is why those two are
    // checked against fixed values below.
    session.SetUsername(QString::fromUtf8(GetParam().user));
    session.SetConnectMode(GetParam().mode);
    session.Connect();
    EXPECT_EQ(server->LastLogon.UserName, QString::fromUtf8(GetParam().logonUser));
    EXPECT_EQ(server->LastLogon.ProxyClient, QString::fromUtf8(GetParam().proxyClient));
    EXPECT_EQ(server->LastLogon.Password, QStringLiteral("tiger"));
    EXPECT_EQ(server->LastLogon.Mode, GetParam().driverMode);
    EXPECT_EQ(server->LastConnectString, QStringLiteral("fake:t"));
}

// "usr1[usr2]" splits into the logon user usr1 and the proxy client usr2. The split needs a name
// before the bracket and the closing bracket at the end: "[usr2]" and "us[r]x" go to the driver
// whole, with no proxy client.
INSTANTIATE_TEST_SUITE_P(
    Cases, OraSessionLogonTest,
    ::testing::Values(TLogonCase{"scott", "scott", "", cmNormal, TOraConnectMode::Normal},
                      TLogonCase{"usr1[usr2]", "usr1", "usr2", cmSysDBA, TOraConnectMode::SysDBA},
                      TLogonCase{"[usr2]", "[usr2]", "", cmSysKM, TOraConnectMode::SysKM},
                      TLogonCase{"us[r]x", "us[r]x", "", cmSysOper, TOraConnectMode::SysOper}));

TEST_F(OraSessionTest, ConnectAndDisconnectFireEventsAndCloseDataSets)
{
    QStringList events;
    // Reads the version inside the handler, so it must already be known when AfterConnect fires.
    session.AfterConnect = [&](TOraSession* s) { events << QStringLiteral("connected ") + s->ServerVersion(); };
    session.AfterDisconnect = [&](TOraSession*) { events << QStringLiteral("disconnected"); };
    server->On(QStringLiteral("select a from t"), TFakeServer::Query({QStringLiteral("A")}, {{QStringLiteral("1")}}));
    session.Connect();
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select a from t"));
    q.Open();
    ASSERT_TRUE(q.Active());
    session.Disconnect();
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(events, QStringList({QStringLiteral("connected 19.3.0.0.0"), QStringLiteral("disconnected")}));
    // The version belongs to the connection and is cleared with it.
    EXPECT_TRUE(session.ServerVersion().isEmpty());
}

TEST_F(OraSessionTest, LogonErrorLeavesTheSessionDisconnected)
{
    server->LogonError = 1017;
    try {
        session.Connect();
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot mistake it for the expected error.
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        EXPECT_EQ(e.Code(), 1017);
    }
    EXPECT_FALSE(session.Connected());
}

TEST(OraSessionDriverTest, ServerWithoutDriverNeedsTheOracleClient)
{
    // A home with no client library: the OCI driver names the file and the folders it sought.
    QTemporaryDir home;
    TOraSession s;
    // A name without a "fake:" or "standin:" prefix goes to the OCI driver, which has to load the
    // client library before it can connect.
    s.SetServer(QStringLiteral("ORCL"));
    s.SetHomeName(home.path());
    try {
        s.Connect();
        FAIL() << "no error";
    } catch (const EOraClientLibraryError& e) {
        EXPECT_EQ(e.Problem(), TOraClientProblem::NotFound);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Oracle client library (libclntsh.so) not found.")));
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(home.path() + QStringLiteral("/lib"))));
    }
    EXPECT_FALSE(s.Connected());
}

TEST_F(OraSessionTest, DateFormatIsSetAtConnectAndWhenChangedWhileConnected)
{
    // Set while disconnected, so there is nothing to send it to yet; Connect must send it. The
    // change further down is sent at once.
    session.SetDateFormat(QStringLiteral("DD.MM.YYYY"));
    session.Connect();
    EXPECT_EQ(server->Count(QStringLiteral("execute alter session set nls_date_format = 'DD.MM.YYYY'")), 1);
    session.SetDateFormat(QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(server->Count(QStringLiteral("execute alter session set nls_date_format = 'YYYY-MM-DD'")), 1);

    TAnswer refused;
    refused.Error = QStringLiteral("ORA-01821: date format not recognized");
    // The quote in bad'x is doubled inside the SQL literal, so the scripted answer is keyed by
    // bad''x.
    server->On(QStringLiteral("alter session set nls_date_format = 'bad''x'"), refused);
    EXPECT_THROW(session.SetDateFormat(QStringLiteral("bad'x")), rtl::EOraError);
    // A format the server refused is not kept: the property still names the one in force on the
    // connection.
    EXPECT_EQ(session.DateFormat(), QStringLiteral("YYYY-MM-DD"));
}

TEST_F(OraSessionTest, WithoutImplicitConnectADataSetDoesNotConnect)
{
    session.SetAllowImplicitConnect(false);
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select 1 from dual"));
    try {
        q.Open();
        FAIL() << "no error";
    } catch (const rtl::EOraError& e) {
        // ORA-03114 is Oracle's "not connected" error; the session raises it itself here, as the
        // attach count below shows that the driver was not asked.
        EXPECT_EQ(e.Code(), 3114);
    }
    EXPECT_EQ(server->Count(QStringLiteral("attach")), 0);

    // The same session connects by itself once allowed, here on behalf of a TOraSQL rather than a
    // data set.
    session.SetAllowImplicitConnect(true);
    TOraSQL sql;
    sql.SetSession(&session);
    sql.SetSQL(QStringLiteral("delete from t"));
    sql.Execute();
    EXPECT_TRUE(session.Connected());
}

TEST_F(OraSessionTest, CallsOfOneSessionAreSerialisedAndSessionsRunInParallel)
{
    TAnswer slow;
    // Each call lasts long enough for two unserialised threads to overlap and raise MaxRunning
    // above 1.
    slow.SleepMs = 40;
    server->On(QStringLiteral("begin slow; end;"), slow);
    auto run = [](TOraSession* s) {
        for (int i = 0; i < 3; ++i) s->ExecSQL(QStringLiteral("begin slow; end;"));
    };
    session.Connect();
    {
        // Both workers are finished when the block ends, so the numbers below are final: two
        // threads of three calls each make 6 executes.
        testsupport::TWorker a([&] { run(&session); }), b([&] { run(&session); });
    }
    EXPECT_EQ(server->MaxRunning(), 1);
    EXPECT_EQ(server->Count(QStringLiteral("execute begin slow")), 6);

    TOraSession other;
    other.SetServer(QStringLiteral("fake:t"));
    other.Connect();
    {
        testsupport::TWorker c([&] { run(&session); }), d([&] { run(&other); });
    }
    // MaxRunning is a high-water mark and stood at 1 after the first half, so 2 can only come from
    // the two sessions overlapping.
    EXPECT_EQ(server->MaxRunning(), 2);
}

// Logs a session on to the named stand-in server.
static void ConnectToStandin(TOraSession& s, const QString& name)
{
    s.SetUsername(QStringLiteral("scott"));
    s.SetPassword(QStringLiteral("tiger"));
    // The part after "standin:" selects the server, which must have been created under that name
    // before this runs.
    s.SetServer(QStringLiteral("standin:") + name);
    s.Connect();
}

TEST_F(OraSessionTest, BreakFromAnotherThreadEndsTheRunningCall)
{
    // The call is held by the stand-in's latch, so the break surely reaches a running call.
    auto standin = standin::TStandinServer::Create(QStringLiteral("brk"));
    TOraSession s;
    ConnectToStandin(s, QStringLiteral("brk"));
    // Set before the worker starts, or the call could pass before there was anything to hold it.
    // It holds one matching call, so the same statement runs freely at the end of the test.
    auto latch = standin->BlockNextCall(QStringLiteral("^begin null"));
    TOraSQL sql;
    sql.SetSession(&s);
    sql.SetSQL(QStringLiteral("begin null; end;"));
    int code = 0;
    testsupport::TWorker worker([&] {
        try {
            sql.Execute();
        } catch (const rtl::EOraError& e) {
            code = e.Code();
        }
    });
    // Without this wait the break could arrive before the call and find nothing to end.
    ASSERT_TRUE(latch->WaitUntilBlocked());
    sql.BreakExec();
    // code is a plain int written by the worker; joining first makes it safe to read here.
    worker.Join();
    // ORA-01013 is Oracle's "user requested cancel of current operation".
    EXPECT_EQ(code, 1013);
    EXPECT_TRUE(latch->WasBroken());
    // A break ends the call and not the connection: the session stays connected and takes the next
    // statement.
    EXPECT_TRUE(s.Connected());
    EXPECT_NO_THROW(s.ExecSQL(QStringLiteral("begin null; end;")));
    // The session lets go of its connection before the server behind it is destroyed.
    s.Disconnect();
    standin::TStandinServer::Destroy(QStringLiteral("brk"));
}

TEST_F(OraSessionTest, AComponentsBreakReachesOnlyItsOwnCall)
{
    // Two components share one session, as windows do in the single and dual session modes.
    auto standin = standin::TStandinServer::Create(QStringLiteral("brk2"));
    TOraSession s;
    ConnectToStandin(s, QStringLiteral("brk2"));
    auto latch = standin->BlockNextCall(QStringLiteral("^begin null"));
    TOraSQL running, waiting;
    running.SetSession(&s);
    running.SetSQL(QStringLiteral("begin null; end;"));
    waiting.SetSession(&s);
    waiting.SetSQL(QStringLiteral("select 1 from dual"));
    // Builds a worker body that holds references to the component and its result, so both must
    // outlive the worker that runs it.
    const auto run = [](TOraSQL& sql, int& code) {
        return [&sql, &code] {
            try {
                sql.Execute();
                code = 0;
            } catch (const rtl::EOraError& e) {
                code = e.Code();
            }
        };
    };
    // Starts at -1, so a worker that never finished differs from success (0) and from a cancelled
    // call (1013).
    int runningCode = -1, waitingCode = -1;
    testsupport::TWorker first(run(running, runningCode));
    ASSERT_TRUE(latch->WaitUntilBlocked());

    // A break of a component with no call keeps nothing and touches the running call.
    waiting.BreakExec();
    EXPECT_TRUE(latch->IsBlocked());

    testsupport::TWorker second(run(waiting, waitingCode));
    // The call must be queued before the break comes. A break of a component with no call is not
    // remembered, so an early one would leave the call to run later.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return s.CallWaiting(&waiting); }));
    waiting.BreakExec();   // withdrawn while it waits; the running call goes on
    second.Join();
    EXPECT_EQ(waitingCode, 1013);
    // The held call must still be blocked and unbroken: withdrawing the queued call is handled in
    // the session and must not reach the driver, where it would hit whichever call is running.
    EXPECT_TRUE(latch->IsBlocked());
    EXPECT_FALSE(latch->WasBroken());

    running.BreakExec();
    first.Join();
    EXPECT_EQ(runningCode, 1013);
    EXPECT_TRUE(latch->WasBroken());
    // The withdrawn statement ended with an error without having reached the server at all.
    EXPECT_FALSE(standin->Statements().contains(QStringLiteral("select 1 from dual")));

    // Both components run again on the session afterwards.
    EXPECT_NO_THROW(waiting.Execute());
    EXPECT_NO_THROW(running.Execute());
    EXPECT_TRUE(standin->Statements().contains(QStringLiteral("select 1 from dual")));
    s.Disconnect();
    standin::TStandinServer::Destroy(QStringLiteral("brk2"));
}

TEST_F(OraSessionTest, ABreakReachesTheCallThatTookTheSessionFromAnotherThreadsCall)
{
    // The call that waited takes the session the moment the other lets go; the other's end
    // must not hand the mark of the running call back over the new one. The hand-over races,
    // so it is repeated.
    auto standin = standin::TStandinServer::Create(QStringLiteral("brk3"));
    TOraSession s;
    ConnectToStandin(s, QStringLiteral("brk3"));
    TOraSQL first, second;
    first.SetSession(&s);
    first.SetSQL(QStringLiteral("begin null; end;"));
    second.SetSession(&s);
    second.SetSQL(QStringLiteral("select 2 from dual"));
    int missed = 0;
    for (int i = 0; i < 200; ++i) {
        // Each round needs new latches, both in place before either thread starts: one holds the
        // session busy, the other catches the successor once it has taken over.
        auto held = standin->BlockNextCall(QStringLiteral("^begin null"));
        auto next = standin->BlockNextCall(QStringLiteral("^select 2 from dual"));
        int secondCode = -1;
        // Needs no handler, because this call is released and never broken.
        testsupport::TWorker a([&] { first.Execute(); });
        ASSERT_TRUE(held->WaitUntilBlocked());
        testsupport::TWorker b([&] {
            try {
                second.Execute();
                secondCode = 0;
            } catch (const rtl::EOraError& e) {
                secondCode = e.Code();
            }
        });
        // second has to be waiting before first is released; otherwise the session would be handed
        // over with nobody in line and the race would not take place.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return s.CallWaiting(&second); }));
        held->Release();
        ASSERT_TRUE(next->WaitUntilBlocked());
        // Joining here lets first's call finish its clean-up completely. If that clean-up wiped
        // the mark of the new running call, the break below would find no call to end.
        a.Join();
        second.BreakExec();
        // A break that missed leaves the second call held, so it is counted and released by hand;
        // otherwise joining b would wait without end.
        if (!next->WasBroken()) {
            ++missed;
            next->Release();
        }
        b.Join();
        // The code is checked for broken rounds alone; a missed one ends normally with 0 and is
        // reported through the count.
        if (next->WasBroken()) { EXPECT_EQ(secondCode, 1013); }
    }
    EXPECT_EQ(missed, 0);
    s.Disconnect();
    standin::TStandinServer::Destroy(QStringLiteral("brk3"));
}

TEST_F(OraSessionTest, ABreakThatComesBeforeTheCallBlocksEndsIt)
{
    TAnswer blocked;
    // The scripted call waits in the driver until it is broken or released.
    blocked.Block = true;
    server->On(QStringLiteral("begin wait; end;"), blocked);
    session.Connect();
    // The break comes while the call is on its way, before the driver starts to wait.
    const int hook = OraSQLTrace::AddHook([&](const TOraSQLTrace& t) {
        // Hooks see the statements of other sessions too, and each one twice, before and after it
        // runs. The filter picks this session's report before the run. The hook runs on the
        // worker, so the break comes from the very thread that is about to block.
        if (t.Session == &session && !t.Finished && t.Text == QStringLiteral("begin wait; end;")) session.BreakExec();
    });
    int code = 0;
    testsupport::TWorker worker([&] {
        try {
            session.ExecSQL(QStringLiteral("begin wait; end;"));
        } catch (const rtl::EOraError& e) {
            code = e.Code();
        }
    });
    worker.Join();
    // The hook refers to this test's session and must be removed before the test ends.
    OraSQLTrace::RemoveHook(hook);
    EXPECT_EQ(code, 1013);
    // After a break the connection has to be reset before it can serve again; the next statement
    // shows that it does.
    EXPECT_GE(server->Count(QStringLiteral("reset")), 1);
    EXPECT_NO_THROW(session.ExecSQL(QStringLiteral("begin null; end;")));
}

TEST_F(OraSessionTest, DisconnectBreaksACallRunningOnAnotherThread)
{
    TAnswer blocked;
    blocked.Block = true;
    server->On(QStringLiteral("begin wait; end;"), blocked);
    session.Connect();
    // Atomic because the worker writes it, though it is read only after the join.
    std::atomic<bool> failed{false};
    testsupport::TWorker worker([&] {
        try {
            session.ExecSQL(QStringLiteral("begin wait; end;"));
        } catch (const rtl::EOraError&) {
            failed = true;
        }
    });
    // Waits for the server to have seen the execute; that the worker has started would not prove
    // that the call is under way.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server->Count(QStringLiteral("execute begin wait")) > 0; }));
    // Nothing else releases the blocked call, so Disconnect must break it; merely waiting for the
    // session would hang the test.
    session.Disconnect();
    worker.Join();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(session.Connected());
}

TEST_F(OraSessionTest, AResetThatFailsAfterABreakIsReportedAndTheConnectionIsLost)
{
    TAnswer blocked;
    blocked.Block = true;
    server->On(QStringLiteral("begin wait; end;"), blocked);
    session.Connect();
    // Set after Connect, so the failure hits the reset that follows the break.
    server->ResetError = 3113;
    int disconnects = 0;
    // A plain int is enough, as the event is raised on the session's thread, which is this one.
    session.AfterDisconnect = [&](TOraSession*) { ++disconnects; };
    int code = 0;
    QString message;
    testsupport::TWorker worker([&] {
        try {
            session.ExecSQL(QStringLiteral("begin wait; end;"));
        } catch (const rtl::EOraError& e) {
            code = e.Code();
            message = e.Message();
        }
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server->Count(QStringLiteral("execute begin wait")) > 0; }));
    session.BreakExec();
    worker.Join();
    // The reset's error takes the place of the cancel error 1013, because the caller has to learn
    // that the connection is gone and not just that its call ended.
    EXPECT_EQ(code, 3113);
    EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-03113: reset failed"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("could not be reset after the break")));
    EXPECT_FALSE(session.Connected());
    QCoreApplication::processEvents();   // the lost connection is told on the session's thread
    // Exactly one: losing the connection in the worker and telling it here must not add up to two
    // events.
    EXPECT_EQ(disconnects, 1);
}

TEST_F(OraSessionTest, FreeingAStatementNeverWaitsForAnotherThreadsCall)
{
    TAnswer blocked;
    blocked.Block = true;
    server->On(QStringLiteral("begin wait; end;"), blocked);
    server->On(QStringLiteral("select a from t"), TFakeServer::Query({QStringLiteral("A")}, {{QStringLiteral("1")}, {QStringLiteral("2")}}));
    session.Connect();
    TOraQuery q;
    q.SetSession(&session);
    q.SetFetchRows(1);
    q.SetSQL(QStringLiteral("select a from t"));
    q.Open();   // one row of two read: the statement stays open
    testsupport::TWorker worker([&] {
        try {
            session.ExecSQL(QStringLiteral("begin wait; end;"));
        } catch (const rtl::EOraError&) {
        }
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server->Count(QStringLiteral("execute begin wait")) > 0; }));
    {
        testsupport::TWorker closing([&] { q.Close(); });
        // The time limit keeps a Close that does wait from hanging the test.
        closing.Join(5000);   // never waits for the held call
    }
    // Close returned while the session was busy, so the statement could not be freed yet and was
    // left for later.
    EXPECT_EQ(server->Count(QStringLiteral("free select a from t")), 0);
    server->ReleaseBlocked();
    // Once this join returns, the worker has given the session back, and with it freed what had
    // been left, so no further wait is needed.
    worker.Join();
    // Freed as soon as the call let the session go.
    EXPECT_EQ(server->Count(QStringLiteral("free select a from t")), 1);
}

TEST_F(OraSessionTest, DisconnectClosesItsDataSetsWithTheSessionFree)
{
    server->On(QStringLiteral("select a from t"), TFakeServer::Query({QStringLiteral("A")}, {{QStringLiteral("1")}}));
    session.Connect();
    // With implicit connect on, the other thread's Locked would try to connect again. Off, it
    // raises 3114 as soon as it has the lock, which is the sign the test looks for.
    session.SetAllowImplicitConnect(false);
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(QStringLiteral("select a from t"));
    q.Open();
    bool otherThreadHeldTheSession = false;
    q.AfterClose = [&](db::TDataSet*) {
        // The close's handlers may wait for other threads: none of them waits for the session.
        testsupport::TWorker other([&] {
            try {
                session.Locked([] {});
            } catch (const rtl::EOraError& e) {
                otherThreadHeldTheSession = e.Code() == 3114;   // raised once it held the lock
            }
        });
        // If Disconnect still held the session while closing, the worker would be stuck. The limit
        // ends this wait, and the flag stays false.
        other.Join(5000);
    };
    session.Disconnect();
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(otherThreadHeldTheSession);
}

using dactest::TLostCase;

// The cases come from the shared table in LostConnectionCases.h, which gives the failover setting,
// the handler's choice and the expected outcome.
class OraSessionLostTest : public OraSessionTest, public ::testing::WithParamInterface<TLostCase> {};

TEST_P(OraSessionLostTest, ReconnectsAndRunsAgainOnlyWhenNothingIsLost)
{
    const TLostCase& c = GetParam();
    session.SetLocalFailover(c.localFailover);
    session.SetAutoCommit(false);
    TConnLostCause seenCause = clUnknown;
    // The handler's answer decides whether the session tries again; the case supplies it through
    // mode.
    session.OnConnectionLost = [&](TOraSession*, QObject*, TConnLostCause cause, TRetryMode& mode) {
        seenCause = cause;
        mode = c.mode;
    };
    session.Connect();
    // With auto-commit off, this update leaves a transaction open, which a new connection could
    // not bring back.
    if (c.inTransaction) session.ExecSQL(QStringLiteral("update t set a = 1"));
    // Armed after the update, so the loss hits the next statement; clearing the calls keeps the
    // count below to that statement.
    server->LoseConnectionOnNextExecute();
    server->ClearCalls();
    bool raised = false;
    try {
        session.ExecSQL(QStringLiteral("begin p; end;"));
    } catch (const rtl::EOraError& e) {
        raised = true;
        EXPECT_EQ(e.Code(), 3113);
    }
    EXPECT_EQ(raised, !c.executedAgain);
    // Two executes are the one that lost the connection and its repeat on the new one; one means
    // it was not repeated.
    EXPECT_EQ(server->Count(QStringLiteral("execute begin p")), c.executedAgain ? 2 : 1);
    EXPECT_EQ(session.Connected(), c.connectedAfter);
    if (c.localFailover) {
        EXPECT_EQ(seenCause, clExecute);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OraSessionLostTest,
    dactest::LostCases());

TEST_F(OraSessionTest, ConnectionLostOnAWorkerIsReportedOnTheSessionThread)
{
    QList<Qt::HANDLE> threads;
    session.AfterDisconnect = [&](TOraSession*) { threads << QThread::currentThreadId(); };
    session.Connect();
    server->LoseConnectionOnNextExecute();
    testsupport::TWorker worker([&] { EXPECT_THROW(session.ExecSQL(QStringLiteral("begin p; end;")), rtl::EOraError); });
    worker.Join();
    EXPECT_FALSE(session.Connected());
    // The connection is already down, but the event is still queued: it needs this thread to
    // handle events, which happens in the next step.
    EXPECT_TRUE(threads.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(threads.size(), 1);
    EXPECT_EQ(threads[0], QThread::currentThreadId());
}

TEST_F(OraSessionTest, MonitorHookSeesTextAfterMacrosBindsAndOutcome)
{
    QList<TOraSQLTrace> seen;
    const int id = OraSQLTrace::AddHook([&](const TOraSQLTrace& t) {
        // Logon and other traffic is reported as well; the flag keeps just the executes, so the
        // count below can be exact.
        if (t.Session == &session && t.Flag == tfQExecute) seen << t;
    });
    TAnswer failing;
    failing.Error = QStringLiteral("ORA-00942: table or view does not exist");
    // Scripted under the text with emp in it: the server sees the statement after the macro has
    // been replaced, but with :id still in place as a bind.
    server->On(QStringLiteral("delete from emp where id = :id"), failing);
    TOraSQL sql;
    sql.SetSession(&session);
    sql.SetSQL(QStringLiteral("delete from &tab where id = :id"));
    sql.MacroByName(QStringLiteral("tab"))->SetValue(QStringLiteral("emp"));
    sql.ParamByName(QStringLiteral("ID"))->SetAsInteger(7);
    EXPECT_THROW(sql.Execute(), rtl::EOraError);
    OraSQLTrace::RemoveHook(id);

    // One execute gives two reports, the first before the call and the second with its outcome.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].Text, QStringLiteral("delete from emp where id = :id"));
    EXPECT_FALSE(seen[0].Finished);
    ASSERT_EQ(seen[0].Binds.size(), 1u);
    EXPECT_EQ(seen[0].Binds[0].Value.toInt(), 7);
    EXPECT_EQ(seen[0].Component, &sql);
    EXPECT_TRUE(seen[1].Finished);
    EXPECT_TRUE(seen[1].Failed);
    EXPECT_EQ(seen[1].ErrorMessage, QStringLiteral("ORA-00942: table or view does not exist"));
    // The name is built as user@server.
    EXPECT_EQ(seen[1].SessionName, QStringLiteral("scott@fake:t"));
}

TEST_F(OraSessionTest, MonitorComponentReportsWhileActiveOnItsOwnThread)
{
    TOraSQLMonitor monitor;
    QStringList texts;
    QList<Qt::HANDLE> threads;
    monitor.OnSQL = [&](TOraSQLMonitor*, const QString& text, unsigned) {
        texts << text;
        threads << QThread::currentThreadId();
    };
    session.Connect();
    session.ExecSQL(QStringLiteral("begin before_active; end;"));
    monitor.SetActive(true);

    TOraSQL sql;
    sql.SetSession(&session);
    sql.SetSQL(QStringLiteral("begin p(:a); end;"));
    sql.ParamByName(QStringLiteral("a"))->SetAsString(QStringLiteral("x"));
    // The direction is part of the report and gives the IN in ":a(VARCHAR2,IN)=x".
    sql.ParamByName(QStringLiteral("a"))->SetParamType(db::ptInput);
    sql.Execute();
    // Takes effect while the monitor is active: the second run of the same statement is reported
    // without its parameter line.
    monitor.SetTraceFlags(monitor.TraceFlags() & ~tfParams);
    testsupport::TWorker worker([&] { sql.Execute(); });
    worker.Join();
    // The worker's report waits for this thread, so it has to be delivered before the monitor is
    // switched off, which would drop it.
    QCoreApplication::processEvents();
    monitor.SetActive(false);
    session.ExecSQL(QStringLiteral("begin after_inactive; end;"));

    // Two entries, though four statements ran: those sent before the monitor was activated and
    // after it was switched off are absent.
    EXPECT_EQ(texts, QStringList({QStringLiteral("begin p(:a); end;\n:a(VARCHAR2,IN)=x"),
                                  QStringLiteral("begin p(:a); end;")}));
    for (Qt::HANDLE h : threads) EXPECT_EQ(h, QThread::currentThreadId());
}

// Reports from another thread wait for the monitor's thread in one batch: those still waiting
// when the monitor is switched off are dropped, and the next batch after it is on again arrives.
TEST_F(OraSessionTest, MonitorDropsReportsQueuedWhileSwitchedOffAndTakesTheNextBatch)
{
    TOraSQLMonitor monitor;
    QStringList texts;
    monitor.OnSQL = [&](TOraSQLMonitor*, const QString& text, unsigned) { texts << text; };
    // Without the parameter part a report is the statement text alone, which keeps the comparison
    // below simple.
    monitor.SetTraceFlags(monitor.TraceFlags() & ~tfParams);
    session.Connect();
    const auto fromWorker = [&](const QStringList& statements) {
        testsupport::TWorker worker([&] {
            for (const QString& s : statements) session.ExecSQL(s);
        });
        worker.Join();
    };
    monitor.SetActive(true);
    fromWorker({QStringLiteral("begin first; end;"), QStringLiteral("begin second; end;")});
    monitor.SetActive(false);
    // Handles events while the monitor is off, so a report that had survived the switch would show
    // up here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(texts.isEmpty());
    monitor.SetActive(true);
    fromWorker({QStringLiteral("begin third; end;"), QStringLiteral("begin fourth; end;")});
    // The monitor must still ask for a delivery after the dropped batch; if it took the old
    // request as still pending, these two would never arrive.
    QCoreApplication::processEvents();
    monitor.SetActive(false);
    EXPECT_EQ(texts, QStringList({QStringLiteral("begin third; end;"), QStringLiteral("begin fourth; end;")}));
}

// The monitor's thread reports in the order the statements were sent: a worker's report still
// waiting for it goes before one the monitor's own thread sends after it.
TEST_F(OraSessionTest, MonitorReportsAWorkersWaitingStatementBeforeItsOwnThreadsLaterOne)
{
    TOraSQLMonitor monitor;
    QStringList texts;
    monitor.OnSQL = [&](TOraSQLMonitor*, const QString& text, unsigned) { texts << text; };
    session.Connect();
    monitor.SetActive(true);
    {
        // The worker is done when the block ends, but no events have been handled, so its report
        // is still waiting.
        testsupport::TWorker worker([&] { session.ExecSQL(QStringLiteral("begin from_worker; end;")); });
    }
    // Sent on the monitor's own thread and reported directly; it must first deliver what is
    // waiting, or the two would arrive the wrong way round.
    session.ExecSQL(QStringLiteral("begin from_main; end;"));
    QCoreApplication::processEvents();
    monitor.SetActive(false);
    EXPECT_EQ(texts, QStringList({QStringLiteral("begin from_worker; end;"), QStringLiteral("begin from_main; end;")}));
}

// A worker's reports reach the monitor with their own texts whether they share a batch or come one
// by one: batches are filled again in place, and nothing of an earlier report (its binds, its
// error, a long text) shows in a later one's.
TEST_F(OraSessionTest, MonitorKeepsEachReportsOwnTextsAcrossBatches)
{
    TAnswer failing;
    failing.Error = QStringLiteral("ORA-00942: table or view does not exist");
    server->On(QStringLiteral("select x from missing"), failing);
    // Longer than the room a batch keeps between uses.
    const QString longText = QStringLiteral("begin %1; end;").arg(QString(1500000, u'x'));
    TOraSQL withBinds;
    withBinds.SetSession(&session);
    withBinds.SetSQL(QStringLiteral("begin p(:a); end;"));
    withBinds.ParamByName(QStringLiteral("a"))->SetAsString(QStringLiteral("x"));
    withBinds.ParamByName(QStringLiteral("a"))->SetParamType(db::ptInput);
    // One action and the reports it must cause, in order. The failing statement causes two: its
    // text, then the error with the text below it.
    struct TSend {
        std::function<void()> Send;
        QStringList Reported;
    };
    // The actions capture by reference, so withBinds, session and longText have to outlive this
    // list.
    const std::vector<TSend> sends = {
        {[&] { withBinds.Execute(); }, {QStringLiteral("begin p(:a); end;\n:a(VARCHAR2,IN)=x")}},
        {[&] { session.ExecSQL(QStringLiteral("begin plain; end;")); }, {QStringLiteral("begin plain; end;")}},
        {[&] {
             try {
                 session.ExecSQL(QStringLiteral("select x from missing"));
             } catch (const rtl::EOraError&) {
             }
         },
         {QStringLiteral("select x from missing"),
          QStringLiteral("ORA-00942: table or view does not exist\nselect x from missing")}},
        {[&] { session.ExecSQL(longText); }, {longText}},
        {[&] { session.ExecSQL(QStringLiteral("begin short; end;")); }, {QStringLiteral("begin short; end;")}},
    };
    TOraSQLMonitor monitor;
    QStringList texts;
    monitor.OnSQL = [&](TOraSQLMonitor*, const QString& text, unsigned) { texts << text; };
    session.Connect();
    monitor.SetActive(true);
    // Four rounds. Both orders are run so that a report's predecessor changes: the short text
    // comes after the long one in one direction and before it in the other, and likewise for the
    // binds and the error.
    for (const bool reversed : {false, true}) {
        for (const bool together : {true, false}) {
            std::vector<size_t> order;
            // With five actions, reversed turns index 0 into 4 and 4 into 0.
            for (size_t i = 0; i < sends.size(); ++i) order.push_back(reversed ? sends.size() - 1 - i : i);
            QStringList expected;
            for (const size_t i : order) expected << sends[i].Reported;
            // The previous round ended by checking that its reports had all arrived, so nothing
            // late can fall into the cleared list.
            texts.clear();
            const auto fromWorker = [&](const std::vector<size_t>& which) {
                testsupport::TWorker worker([&] {
                    for (const size_t i : which) sends[i].Send();
                });
                worker.Join();
            };
            if (together) {
                fromWorker(order);
            } else {
                for (const size_t i : order) {
                    const qsizetype before = texts.size();
                    fromWorker({i});
                    // Waits for the first new report, so the next action starts a batch of its
                    // own. The failing action has two, and the wait after the loop covers the
                    // rest.
                    ASSERT_TRUE(testsupport::WaitUntil([&] { return texts.size() > before; }));
                }
            }
            ASSERT_TRUE(testsupport::WaitUntil([&] { return texts.size() >= expected.size(); }));
            // One more turn of the event loop lets surplus reports in, so the size check catches
            // too many as well as too few.
            QCoreApplication::processEvents();
            ASSERT_EQ(texts.size(), expected.size()) << reversed << together;
            // Compared as a bool and printed cut to 80 characters, because a mismatch would
            // otherwise print the text of over a million characters.
            for (qsizetype i = 0; i < texts.size(); ++i)
                EXPECT_TRUE(texts[i] == expected[i]) << "reversed " << reversed << ", together " << together
                                                     << ", report " << i << ": " << texts[i].left(80).toStdString();
        }
    }
    monitor.SetActive(false);
}

TEST_F(OraSessionTest, DisconnectFreesTheSessionWhenAHookRaises)
{
    const int id = OraSQLTrace::AddHook([&](const TOraSQLTrace& t) {
        if (t.Session == &session && t.Text.startsWith(QStringLiteral("Disconnect")))
            throw rtl::Exception(QStringLiteral("monitor failed"));
    });
    session.Connect();
    // The hook's exception reaches the caller, yet the session must be disconnected and unlocked
    // by then.
    EXPECT_THROW(session.Disconnect(), rtl::Exception);
    // Removed before the next statement, so the rest of the test runs without a raising hook.
    OraSQLTrace::RemoveHook(id);
    EXPECT_FALSE(session.Connected());
    // Another thread can use the session at once: nothing stayed locked. Its implicit connect
    // is made on the session's thread, which keeps handling events meanwhile.
    std::atomic<bool> worked{false};
    testsupport::TWorker worker([&] {
        session.ExecSQL(QStringLiteral("begin null; end;"));
        worked = true;
    });
    // A plain join would block this thread, and the worker's implicit connect needs it to handle
    // events; so it polls first and joins afterwards.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return worked.load(); }));
    worker.Join(5000);
}

struct TSilentCase {
    const char* what;
    bool destroySession;     // else the dataset
};

class OraSessionSilentTest : public OraSessionTest, public ::testing::WithParamInterface<TSilentCase> {};

TEST_P(OraSessionSilentTest, DestructorsFireNoUserEvents)
{
    server->On(QStringLiteral("select a from t"), TFakeServer::Query({QStringLiteral("A")}, {{QStringLiteral("1")}}));
    QStringList fired;
    // Created with new because the case decides which of the two is deleted first.
    auto* s = new TOraSession;
    s->SetServer(QStringLiteral("fake:t"));
    s->BeforeDisconnect = [&](TOraSession*) { fired << QStringLiteral("BeforeDisconnect"); };
    s->AfterDisconnect = [&](TOraSession*) { fired << QStringLiteral("AfterDisconnect"); };
    auto* q = new TOraQuery;
    q->SetSession(s);
    q->SetSQL(QStringLiteral("select a from t"));
    q->BeforeClose = [&](db::TDataSet*) { fired << QStringLiteral("BeforeClose"); };
    q->AfterClose = [&](db::TDataSet*) { fired << QStringLiteral("AfterClose"); };
    // The query must be open and the session connected, or the destructors would have nothing to
    // close and the silence would prove nothing.
    q->Open();
    if (GetParam().destroySession) {
        delete s;
        // The dying session clears the query's pointer to it, so the query can be deleted
        // afterwards without touching freed memory.
        EXPECT_EQ(q->Session(), nullptr);
        delete q;
    } else {
        delete q;
        delete s;
    }
    EXPECT_TRUE(fired.isEmpty()) << fired.join(u',').toStdString();
}

// The last argument names each case by its what field, which must be unique and hold only
// characters allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Cases, OraSessionSilentTest,
                         ::testing::Values(TSilentCase{"session", true}, TSilentCase{"dataset", false}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace

TEST(OraSessionAdoptTest, TakesOverAConnectionMadeElsewhereWithItsLogonAndKeepsItsOwnSettings)
{
    auto server = standin::TStandinServer::Create(QStringLiteral("adopt"));
    // The account main will take over; it differs from scott so that each check below can tell
    // whose connection is in use.
    server->AddAccount(QStringLiteral("HR"), QStringLiteral("hr"));
    TOraSession main;
    main.SetAutoCommit(false);
    main.SetUsername(QStringLiteral("scott"));
    main.SetPassword(QStringLiteral("tiger"));
    main.SetServer(QStringLiteral("standin:adopt"));
    main.SetDateFormat(QStringLiteral("YYYY-MM-DD"));
    QStringList events;
    main.AfterConnect = [&](TOraSession* s) { events << QStringLiteral("connected ") + s->Username(); };
    main.AfterDisconnect = [&](TOraSession* s) { events << QStringLiteral("disconnected ") + s->Username(); };

    // Nothing to take: the session is left as it was.
    TOraSession other;
    main.Connect();
    // other has not connected yet. The refusal has to come before main gives up its own
    // connection, which the next line checks.
    EXPECT_THROW(main.AdoptConnection(other), rtl::EOraError);
    EXPECT_TRUE(main.Connected());

    other.SetUsername(QStringLiteral("hr"));
    other.SetPassword(QStringLiteral("hr"));
    other.SetServer(QStringLiteral("standin:adopt"));
    other.SetConnectMode(cmNormal);
    bool otherEvents = false;
    other.AfterDisconnect = [&](TOraSession*) { otherEvents = true; };
    other.Connect();
    // Cleared after both logons, so what the log shows later comes from the adoption alone.
    server->ClearLog();
    const quint64 generation = main.Generation();
    main.AdoptConnection(other);

    // The handlers read the user name as they fire: the old name is still there in
    // AfterDisconnect, and the new one is in place before AfterConnect.
    EXPECT_EQ(events, QStringList({"connected scott", "disconnected scott", "connected hr"}));
    EXPECT_TRUE(main.Connected());
    EXPECT_FALSE(other.Connected());
    // other loses its connection without its AfterDisconnect firing, as the connection was handed
    // on and not closed.
    EXPECT_FALSE(otherEvents);
    // The number grows when the connection under the session changes, so something tied to the old
    // one can be told from the new.
    EXPECT_GT(main.Generation(), generation);
    EXPECT_EQ(main.Username(), "hr");
    EXPECT_EQ(main.Password(), "hr");
    EXPECT_FALSE(main.ServerVersion().isEmpty());
    EXPECT_TRUE(other.ServerVersion().isEmpty());
    // One logoff: the old connection's; the taken one lives on under the main session.
    QStringList kinds;
    for (const auto& e : server->Log())
        if (e.Kind == QLatin1String("logoff") || e.Kind == QLatin1String("logon")) kinds << e.Kind + u' ' + e.User;
    EXPECT_EQ(kinds, QStringList({"logoff SCOTT"}));
    // The session's own date format and transaction mode apply to the taken connection.
    TOraQuery q;
    // to_char without a format uses the connection's date format. The answer 2024-03-05 therefore
    // shows that main's YYYY-MM-DD was set on the taken connection, and user gives HR as its
    // owner.
    q.SetSession(&main);
    q.SetSQL(QStringLiteral("select to_char(date '2024-03-05') d, user u from dual"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("D"))->AsString(), "2024-03-05");
    EXPECT_EQ(q.FieldByName(QStringLiteral("U"))->AsString(), "HR");
    q.Close();
    main.ExecSQL(QStringLiteral("create table hr.a (x number)"));
    main.ExecSQL(QStringLiteral("insert into hr.a values (1)"));
    // Oracle commits after create table, so it is the insert that leaves a transaction open, and
    // just because main's auto-commit setting is off.
    EXPECT_TRUE(main.InTransaction());
    main.Rollback();
    main.Disconnect();
    other.Disconnect();   // nothing left to drop
    standin::TStandinServer::Destroy(QStringLiteral("adopt"));
}
