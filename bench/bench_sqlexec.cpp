// One SQL-window statement on its worker thread against the same statement run
// directly on the session, on the stand-in: the ratio is the client overhead of the
// worker, its finish signal and the waiting event loop. And a break of a blocked
// statement until the window is idle again, against the same break of a call made
// on a plain thread.

#include <QElapsedTimer>
#include <thread>

#include "Bench.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"

namespace {

constexpr int kStatements = 200;
constexpr int kBreaks = 20;
const char* const kUpdate = "update t set name = 'x' where id = 1";

dac::TOraSession& Session()
{
    static std::shared_ptr<dac::standin::TStandinServer> server;
    static dac::TOraSession session;
    if (!session.Connected()) {
        server = dac::standin::TStandinServer::Create(QStringLiteral("bench_sqlexec"));
        session.SetUsername(QStringLiteral("scott"));
        session.SetPassword(QStringLiteral("tiger"));
        session.SetServer(QStringLiteral("standin:bench_sqlexec"));
        session.SetAutoCommit(true);
        session.Connect();
        session.ExecSQL(QStringLiteral("create table t (id number, name varchar2(20))"));
        session.ExecSQL(QStringLiteral("insert into t values (1, 'a')"));
    }
    return session;
}

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    Session();
    return dac::standin::TStandinServer::Find(QStringLiteral("bench_sqlexec"));
}

void RunOnWorker(TFrmQuerySelectResult& page, const QString& sql, std::atomic<bool>& ok)
{
    page.pOraQuery->SetSQL(sql);
    TSQLExecThread thread(&page, &page, ok);
    thread.start();
    thread.WaitWhileProcessingMessages();
}

void StatementsOnWorker()
{
    TFrmQuerySelectResult page;
    page.pOraQuery->SetSession(&Session());
    std::atomic<bool> ok{false};
    for (int i = 0; i < kStatements; ++i) RunOnWorker(page, QString::fromLatin1(kUpdate), ok);
    bench::Keep(ok ? 1 : 0);
}

void StatementsDirect()
{
    dac::TOraQuery q;
    q.SetSession(&Session());
    for (int i = 0; i < kStatements; ++i) {
        q.SetSQL(QString::fromLatin1(kUpdate));
        q.Execute();
    }
    bench::Keep(q.RowsProcessed());
}

void BreaksOnWorker()
{
    TFrmQuerySelectResult page;
    page.pOraQuery->SetSession(&Session());
    std::atomic<bool> ok{false};
    for (int i = 0; i < kBreaks; ++i) {
        auto latch = Server()->BlockNextCall(QStringLiteral("^update"));
        page.pOraQuery->SetSQL(QString::fromLatin1(kUpdate));
        TSQLExecThread thread(&page, &page, ok);
        thread.start();
        latch->WaitUntilBlocked();
        thread.BreakExecScript();
        thread.WaitWhileProcessingMessages();
    }
}

void BreaksDirect()
{
    dac::TOraQuery q;
    q.SetSession(&Session());
    for (int i = 0; i < kBreaks; ++i) {
        auto latch = Server()->BlockNextCall(QStringLiteral("^update"));
        q.SetSQL(QString::fromLatin1(kUpdate));
        std::thread t([&q] {
            try {
                q.Execute();
            } catch (const std::exception&) {
            }
        });
        latch->WaitUntilBlocked();
        q.BreakExec();
        t.join();
    }
}

const bench::TRegister statements("SQL window: 200 statements on the worker vs. on the session", StatementsOnWorker,
                                  StatementsDirect);
const bench::TRegister breaks("SQL window: 20 breaks of a blocked statement until idle vs. on a plain thread",
                              BreaksOnWorker, BreaksDirect);

} // namespace
