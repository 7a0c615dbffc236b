// The SQL window's statement worker on the stand-in: what it sends, what it reports,
// and a break from the user-interface thread while it waits in its event loop.

#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "core/UDM.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/Waiting.h"

namespace {

class SQLExecThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = dac::standin::TStandinServer::Create(QStringLiteral("execthread"));
        session.SetUsername(QStringLiteral("scott"));
        session.SetPassword(QStringLiteral("tiger"));
        session.SetServer(QStringLiteral("standin:execthread"));
        session.Connect();
        session.ExecSQL(QStringLiteral("create table t (id number, name varchar2(20))"));
        session.ExecSQL(QStringLiteral("insert into t values (1, 'a')"));
        session.ExecSQL(QStringLiteral("insert into t values (2, 'b')"));
        session.Commit();
    }
    void TearDown() override
    {
        session.Disconnect();
        dac::standin::TStandinServer::Destroy(QStringLiteral("execthread"));
    }

    // One page with its statement, run by one worker.
    struct TRun {
        TFrmQuerySelectResult page;
        std::atomic<bool> execOK{false};
        TSQLExecThread thread;
        TRun(dac::TOraSession& s, const QString& sql, int offset = 0) : thread(&page, &page, execOK)
        {
            page.pOraQuery->SetSession(&s);
            page.pOraQuery->SetSQL(sql);
            page.ScriptOffsetPos = offset;
        }
    };

    std::shared_ptr<dac::standin::TStandinServer> server;
    dac::TOraSession session;
};

} // namespace

TEST_F(SQLExecThreadTest, RunsOneStatementAndReportsItsOutcome)
{
    struct {
        const char* Sql;
        const char* Sent;    // what reached the server
        bool Ok;
        const char* Error;   // the start of the error text
        bool Open;           // a query left open with its rows
    } cases[] = {
        {"select * from t;\r\n", "select * from t", true, "", true},
        {"-- rows\r\nselect id from t\r\n/", "-- rows\r\nselect id from t\r\n", true, "", true},
        {"update t set name = 'x' where id = 1", "update t set name = 'x' where id = 1", true, "", false},
        {"update t set name = 'x' where id = 1;", "update t set name = 'x' where id = 1;", false, "ORA-00911", false},
        {"begin null; end;", "begin null; end;", true, "", false},
        {"select * from missing_table", "select * from missing_table", false, "ORA-00942", false},
    };
    for (const auto& c : cases) {
        server->ClearLog();
        TRun run(session, QString::fromUtf8(c.Sql));
        run.thread.start();
        run.thread.WaitWhileProcessingMessages();
        EXPECT_TRUE(run.thread.bFinish) << c.Sql;
        EXPECT_EQ(run.execOK.load(), c.Ok) << c.Sql;
        if (c.Ok)
            EXPECT_TRUE(run.thread.ErrorMsg().isEmpty()) << c.Sql;
        else
            EXPECT_TRUE(run.thread.ErrorMsg().startsWith(QString::fromUtf8(c.Error))) << c.Sql;
        EXPECT_EQ(run.thread.ErrorOffset.load() >= 0, !c.Ok) << c.Sql;
        EXPECT_EQ(run.page.pOraQuery->Active(), c.Open) << c.Sql;
        EXPECT_GE(run.page.TimeOfExecution, 0.0);
        ASSERT_FALSE(server->Statements().isEmpty()) << c.Sql;
        EXPECT_EQ(server->Statements().last(), QString::fromUtf8(c.Sent)) << c.Sql;
    }
}

TEST_F(SQLExecThreadTest, TheErrorPositionCountsFromTheStatementsPlaceInTheEditor)
{
    TRun run(session, QStringLiteral("select id from t where id = = 1"), 120);
    run.thread.start();
    run.thread.WaitWhileProcessingMessages();
    EXPECT_FALSE(run.execOK);
    const int parseOffset = run.page.pOraQuery->ErrorOffset();
    EXPECT_GT(parseOffset, 0);
    EXPECT_EQ(run.thread.ErrorOffset.load(), parseOffset + 120);
}

TEST_F(SQLExecThreadTest, BreakFromTheWindowEndsTheBlockedCallWhileTheWindowStaysUsable)
{
    auto latch = server->BlockNextCall(QStringLiteral("from t"));
    TRun run(session, QStringLiteral("select * from t"));
    int ticks = 0;
    QTimer ui;   // stands for the window's own work while it waits
    QObject::connect(&ui, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 3 && latch->IsBlocked()) run.thread.BreakExecScript();
    });
    ui.start(5);
    run.thread.start();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    run.thread.WaitWhileProcessingMessages();
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(latch->WasBroken());
    EXPECT_FALSE(run.execOK);
    EXPECT_EQ(run.thread.ErrorMsg(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
}

TEST_F(SQLExecThreadTest, ABreakBeforeTheWorkerReachesItsStatementEndsItUnsent)
{
    TRun run(session, QStringLiteral("insert into t values (3, 'c')"));
    // The worker has started but not yet run anything when the window's Break comes.
    std::mutex lock;
    std::condition_variable changed;
    bool broken = false;
    QObject::connect(&run.thread, &QThread::started, &run.thread, [&] {
        QMetaObject::invokeMethod(qApp, [&] {
            run.thread.BreakExecScript();
            std::lock_guard<std::mutex> l(lock);
            broken = true;
            changed.notify_all();
        }, Qt::QueuedConnection);
        std::unique_lock<std::mutex> l(lock);
        changed.wait(l, [&] { return broken; });
    }, Qt::DirectConnection);
    run.thread.start();
    run.thread.WaitWhileProcessingMessages();
    EXPECT_FALSE(run.execOK);
    EXPECT_EQ(run.thread.ErrorMsg(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
    EXPECT_FALSE(server->Statements().contains(QStringLiteral("insert into t values (3, 'c')")));
    EXPECT_EQ(session.ExecSQL(QStringLiteral("update t set name = name")), 2);   // the session goes on
}

TEST_F(SQLExecThreadTest, BreakInOneWindowLeavesTheOtherWindowsStatementOnASharedSession)
{
    auto latch = server->BlockNextCall(QStringLiteral("^update"));
    TRun first(session, QStringLiteral("update t set name = 'y'"));
    TRun second(session, QStringLiteral("select * from t"));
    first.thread.start();
    ASSERT_TRUE(latch->WaitUntilBlocked());
    second.thread.start();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return session.CallWaiting(second.page.ACustomSmartQuery); }));
    second.thread.BreakExecScript();
    second.thread.WaitWhileProcessingMessages();
    EXPECT_EQ(second.thread.ErrorMsg(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
    EXPECT_TRUE(latch->IsBlocked());
    EXPECT_FALSE(latch->WasBroken());

    latch->Release();
    first.thread.WaitWhileProcessingMessages();
    EXPECT_TRUE(first.execOK);
    EXPECT_EQ(first.page.pOraQuery->RowsProcessed(), 2);
    EXPECT_FALSE(server->Statements().contains(QStringLiteral("select * from t")));
}

TEST_F(SQLExecThreadTest, AFailureThatIsNoOracleErrorBecomesTheErrorText)
{
    TRun run(session, QStringLiteral("select * from t"));
    run.page.pOraQuery->SetSession(nullptr);
    run.thread.start();
    run.thread.WaitWhileProcessingMessages();
    EXPECT_FALSE(run.execOK);
    EXPECT_FALSE(run.thread.ErrorMsg().isEmpty());
}

TEST_F(SQLExecThreadTest, TheErrorMarkSitsOnTheFailingCharacterOfASelectionBelowTheTop)
{
    TDM dm;
    DM = &dm;
    TFrmMDIChildWithScript window;
    editor::TSyntaxMemo memo, other;
    window.InitSynMemoEvents(&memo, true);
    window.InitSynMemoEvents(&other, false);
    EXPECT_TRUE(memo.HasUserStyle(QStringLiteral("StyleSQLTextError")));
    EXPECT_FALSE(other.HasUserStyle(QStringLiteral("StyleSQLTextError")));

    const QString statement = QStringLiteral("select id from t where id = = 1");
    const QString text = QStringLiteral("-- Größe\r\nselect 1 from dual;\r\n  ") + statement + QStringLiteral("\r\n");
    memo.SetText(text);
    const int selectionStart = int(text.indexOf(statement));
    TRun run(session, statement, selectionStart);
    run.thread.start();
    run.thread.WaitWhileProcessingMessages();
    const int offset = run.thread.ErrorOffset.load();
    ASSERT_GT(offset, selectionStart);
    memo.AddUserRange(offset, 1, QStringLiteral("StyleSQLTextError"));
    const QList<editor::TUserRange> marks = memo.UserRanges(QStringLiteral("StyleSQLTextError"));
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(text.mid(marks[0].Start, 1), statement.mid(run.page.pOraQuery->ErrorOffset(), 1));
    EXPECT_EQ(memo.Text(), text);   // marking never changes the text
    DM = nullptr;
}
