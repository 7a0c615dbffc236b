// What a session keeps through a lost connection and through a break, on the stand-in: the
// user's uncommitted row, the after-connect work of every connection, and which calls end.

#include <gtest/gtest.h>

#include <QThread>

#include <future>

#include "OraStandinSessionFixture.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScript.h"
#include "platform/data/DB.h"
#include "support/Waiting.h"

using namespace dac;
using dac::standin::TStandinAnswer;

namespace {

const QString kAfterConnectFormat = QStringLiteral("YYYY.MM.DD");
const QString kNlsDateFormat =
    QStringLiteral("select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'");

// A session as the program sets its own up: reads run again after a lost connection, changes
// only reconnect, and every connection gets the owner's after-connect work.
class SessionRecoveryTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        session.ExecSQL(QStringLiteral("create table t (id number)"));
        session.SetLocalFailover(true);
        session.OnConnectionLost = [](TOraSession*, QObject*, TConnLostCause cause, TRetryMode& mode) {
            mode = cause == clOpen || cause == clRefresh ? rmReconnectExecute : rmReconnect;
        };
        session.AfterConnect = [this](TOraSession* s) {
            afterConnectThreads << QThread::currentThread();
            s->ExecSQL(QStringLiteral("alter session set nls_date_format = '") + kAfterConnectFormat + u'\'');
        };
        session.AfterConnect(&session);   // the fixture's own logon came before the hook
        afterConnectThreads.clear();
    }
    int UserRows() { return Scalar(QStringLiteral("select count(*) from t where id = 7")).toInt(); }

    QList<QThread*> afterConnectThreads;
};

enum class TStep {
    StaleOutCursor,         // a REF CURSOR output of the connection before a reconnect
    StaleImplicitResult,    // an implicit result of the connection before a reconnect
    LostRead,               // the connection goes while a query opens
    LostReadOnWorker,       // the same, the query opening on another thread
    LostReadInTransaction,  // the same with the user's row not yet committed
    LostDml,                // the connection goes while an insert runs
};

struct TRecoveryCase {
    const char* name;
    TStep step;
    bool userRowBefore;     // the user inserted a row, not committed, before the step
    const char* error;      // the start of the step's error; empty: it succeeds
    bool userRowAfter;
    int logons;             // logons the step made
};

class SessionRecoveryCases : public SessionRecoveryTest, public ::testing::WithParamInterface<TRecoveryCase> {
protected:
    // A cursor of the current connection, then a reconnect under it.
    TOraCursorRef StaleCursor(bool implicitResult)
    {
        auto rows = std::make_shared<TStandinAnswer>(TStandinAnswer::Query({{QStringLiteral("X"), QStringLiteral("NUMBER")}}, {{1}, {2}}));
        TStandinAnswer a = TStandinAnswer::Done();
        if (implicitResult) a.ImplicitResults.push_back(rows);
        else a.OutCursors[QStringLiteral("C")] = rows;
        server->On(QStringLiteral("begin report(:c); end;"), a);
        sql.SetSession(&session);
        sql.SetSQL(QStringLiteral("begin report(:c); end;"));
        sql.ParamByName(QStringLiteral("c"))->SetDataType(db::ftCursor);
        sql.ParamByName(QStringLiteral("c"))->SetParamType(db::ptOutput);
        sql.Execute();
        TOraCursorRef cursor = implicitResult ? sql.ImplicitResults().at(0) : sql.ParamByName(QStringLiteral("c"))->AsCursor();
        server->LoseConnectionOnNextCall();
        EXPECT_EQ(Scalar(QStringLiteral("select 1 from dual")), QStringLiteral("1"));   // read again on a new connection
        return cursor;
    }
    TOraSQL sql;
};

TEST_P(SessionRecoveryCases, KeepTheUsersRowAndTheAfterConnectWork)
{
    const TRecoveryCase& c = GetParam();
    TOraCursorRef stale;
    if (c.step == TStep::StaleOutCursor || c.step == TStep::StaleImplicitResult)
        stale = StaleCursor(c.step == TStep::StaleImplicitResult);
    afterConnectThreads.clear();
    if (c.userRowBefore) session.ExecSQL(QStringLiteral("insert into t values (7)"));
    const int logonsBefore = Count(QStringLiteral("logon"));
    const quint64 generationBefore = session.Generation();

    QString error, read;
    auto q = Query(kNlsDateFormat, false);
    const auto step = [&] {
        try {
            switch (c.step) {
            case TStep::StaleOutCursor:
            case TStep::StaleImplicitResult:
                q->SetCursor(stale);
                q->Open();
                break;
            case TStep::LostRead:
            case TStep::LostReadOnWorker:
            case TStep::LostReadInTransaction:
                server->LoseConnectionOnNextCall();
                q->Open();
                read = q->Fields()[0]->AsString();
                break;
            case TStep::LostDml:
                server->LoseConnectionOnNextCall();
                session.ExecSQL(QStringLiteral("insert into t values (8)"));
                break;
            }
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
    };
    if (c.step == TStep::LostReadOnWorker) {
        std::atomic<bool> done{false};
        testsupport::TWorker worker([&] {
            step();
            done = true;
        });
        // The reconnect waits for this thread, which goes on handling events.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return done.load(); }));
    } else {
        step();
    }

    if (*c.error) {
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
    } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("logon")) - logonsBefore, c.logons);
    EXPECT_EQ(session.Generation() - generationBefore, quint64(c.logons));
    if (error.isEmpty() && !read.isEmpty()) {
        EXPECT_EQ(read, kAfterConnectFormat);   // the read ran again after the work
    }
    EXPECT_EQ(afterConnectThreads.size(), c.logons);
    for (QThread* t : afterConnectThreads) EXPECT_EQ(t, QThread::currentThread());
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(Scalar(kNlsDateFormat), kAfterConnectFormat);
    EXPECT_EQ(UserRows(), c.userRowAfter ? 1 : 0);
    EXPECT_EQ(Sent(QStringLiteral("insert into t values (8)")).size(), c.step == TStep::LostDml ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionRecoveryCases,
    ::testing::Values(
        TRecoveryCase{"StaleOutCursor", TStep::StaleOutCursor, true, "The query was opened on an earlier connection", true, 0},
        TRecoveryCase{"StaleImplicitResult", TStep::StaleImplicitResult, true, "The query was opened on an earlier connection", true, 0},
        TRecoveryCase{"LostRead", TStep::LostRead, false, "", false, 1},
        TRecoveryCase{"LostReadOnWorker", TStep::LostReadOnWorker, false, "", false, 1},
        // the transaction is gone with the connection: reconnected, never read again as if nothing happened
        TRecoveryCase{"LostReadInTransaction", TStep::LostReadInTransaction, true, "ORA-03113", false, 1},
        TRecoveryCase{"LostDml", TStep::LostDml, true, "ORA-03113", false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- breaks

enum class TMoment {
    BeforeTheLock,          // the statement is on its way: its run began, its call has not taken the session
    OnTheLatch,             // the statement is held by the server
    MidFetch,               // a query's second page is held by the server
    BetweenStatements,      // a script's first statement is done, its second not yet sent
};

struct TBreakCase {
    const char* name;
    TMoment moment;
    int rowsAfter;          // rows of t the session sees afterwards
    int fetchedAfter;       // rows the query kept (MidFetch)
};

class SessionBreakCases : public SessionRecoveryTest, public ::testing::WithParamInterface<TBreakCase> {};

TEST_P(SessionBreakCases, EndTheCallWithOra01013AndLeaveTheSessionUsable)
{
    const TBreakCase& c = GetParam();
    for (int i = 1; i <= 5; ++i) session.ExecSQL(QStringLiteral("insert into t values (%1)").arg(100 + i));
    session.Commit();

    // The worker stops at a hand-off, the break comes from this thread, then the worker goes on.
    std::promise<void> reached, breakSent;
    auto atHandOff = [&] {
        reached.set_value();
        breakSent.get_future().wait();
    };
    TOraScript script;
    script.SetSession(&session);
    script.SetAutoCommit(false);
    script.SetSQL(QStringLiteral("insert into t values (1);\ninsert into t values (2);\n"));
    auto q = Query(QStringLiteral("select id from t order by id"), false);
    q->SetFetchRows(2);
    std::shared_ptr<standin::TStandinLatch> latch;
    std::function<void()> breakIt = [&] { script.BreakExec(); };
    int statements = 0;
    switch (c.moment) {
    case TMoment::BeforeTheLock:
        script.BeforeExecute = [&](TOraScript*, QString&, bool&) { if (statements++ == 0) atHandOff(); };
        break;
    case TMoment::OnTheLatch:
        latch = server->BlockNextCall(QStringLiteral("^insert into t values \\(1\\)"));
        break;
    case TMoment::MidFetch:
        q->Open();   // the first page comes with the open; the second is held
        latch = server->BlockNextFetch(QStringLiteral("from t"));
        breakIt = [&] { q->BreakExec(); };
        break;
    case TMoment::BetweenStatements:
        script.AfterExecute = [&](TOraScript*, const QString&) { if (statements++ == 0) atHandOff(); };
        break;
    }
    int code = 0;
    testsupport::TWorker worker([&] {
        try {
            if (c.moment == TMoment::MidFetch) {
                q->Last();
            } else {
                script.Execute();
            }
        } catch (const rtl::EOraError& e) {
            code = e.Code();
        }
    });
    if (latch) {
        ASSERT_TRUE(latch->WaitUntilBlocked());
    } else {
        reached.get_future().wait();
    }
    breakIt();
    breakSent.set_value();
    worker.Join();

    EXPECT_EQ(code, 1013);
    if (latch) {
        EXPECT_TRUE(latch->WasBroken());
    }
    EXPECT_TRUE(session.Connected());
    if (c.moment == TMoment::MidFetch) {
        EXPECT_EQ(q->RecordCount(), c.fetchedAfter);
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t where id < 100")).toInt(), c.rowsAfter);
    // The next call of the same component is not touched by the break that was used up.
    script.BeforeExecute = nullptr;
    script.AfterExecute = nullptr;
    EXPECT_NO_THROW(script.Execute());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t where id < 100")).toInt(), c.rowsAfter + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionBreakCases,
    ::testing::Values(TBreakCase{"BeforeTheLock", TMoment::BeforeTheLock, 0, 0},
                      TBreakCase{"OnTheLatch", TMoment::OnTheLatch, 0, 0},
                      TBreakCase{"MidFetch", TMoment::MidFetch, 0, 2},
                      TBreakCase{"BetweenStatements", TMoment::BetweenStatements, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionRecoveryTest, ABreakWithNoRunOfTheComponentIsNotKept)
{
    TOraScript script;
    script.SetSession(&session);
    script.SetSQL(QStringLiteral("insert into t values (1);"));
    script.BreakExec();
    EXPECT_NO_THROW(script.Execute());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t where id = 1")), QStringLiteral("1"));
}

} // namespace
