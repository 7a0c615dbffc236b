// A SQL window as the user drives it, on the stand-in: the event loop while a statement
// is held on the server, Break until the window is idle again, and the client's own
// work around each statement (page reset, history row, worker, status, flags) with the
// round trips it makes, against the same statements run directly on a session.

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

constexpr int kStatements = 200;
constexpr int kBlockMs = 10000;
constexpr int kIdleMs = 1000;

// The window, with this figure's table made once.
TFrmSQLWindow* Window()
{
    static TFrmSQLWindow* window = [] {
        TFrmSQLWindow* w = bench::SharedSQLWindow();
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table t (id number, name varchar2(20))"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (1, 'a')"));
        DM->OraSessionMain->Commit();
        return w;
    }();
    return window;
}

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    Window();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

double GStallOurs = 0, GStallPeer = 0, GBreakToIdleMs = 0;

void BlockedStatement()
{
    TFrmSQLWindow* w = Window();
    w->SMSQLWin->SetText(QStringLiteral("update t set name = 'b' where id = 1"));
    auto latch = Server()->BlockNextCall(QStringLiteral("^update t set name = 'b'"), kBlockMs + 5000);
    QTimer::singleShot(kBlockMs, Qt::PreciseTimer, [latch] { latch->Release(); });
    GStallOurs = bench::LongestStallMs([] { FrmMain->actExecute->trigger(); });

    // Break of a held statement: from the command until the window is idle again.
    auto held = Server()->BlockNextCall(QStringLiteral("^update t set name = 'b'"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!held->IsBlocked() || !FrmMain->actBreak->isEnabled()) return;
        poll.stop();
        QElapsedTimer t;
        t.start();
        FrmMain->actBreak->trigger();
        GBreakToIdleMs = double(t.nsecsElapsed()) / 1e6;
    });
    poll.start(1);
    FrmMain->actExecute->trigger();
    bench::ReportNote(QStringLiteral("longest stall %1 ms (idle loop %2 ms); Break to idle %3 ms")
                          .arg(GStallOurs, 0, 'f', 1)
                          .arg(GStallPeer, 0, 'f', 1)
                          .arg(GBreakToIdleMs, 0, 'f', 1));
}

void IdleLoop()
{
    Window();
    GStallPeer = bench::LongestStallMs([] {
        QEventLoop loop;
        QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

// An UPDATE and a PL/SQL block in turn: the block also asks the session for its transaction.
QString Statement(int i)
{
    return i % 2 ? QStringLiteral("begin null; end;") : QStringLiteral("update t set name = 'x' where id = 1");
}

// Every call any session made since the log was cleared (nothing else runs meanwhile).
qsizetype Calls()
{
    return Server()->Log().size();
}

double GOursMs = 0, GPeerMs = 0, GOursTrips = 0, GPeerTrips = 0;

void StatementsInTheWindow()
{
    TFrmSQLWindow* w = Window();
    Server()->ClearLog();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kStatements; ++i) {
        w->SMSQLWin->SetText(Statement(i));
        FrmMain->actExecute->trigger();
    }
    GOursMs = double(t.nsecsElapsed()) / 1e6;
    GOursTrips = double(Calls()) / kStatements;
    w->OraSession1->Rollback();
    bench::ReportNote(QStringLiteral("client overhead %1 ms per statement; round trips per statement %2 (peer %3)")
                          .arg((GOursMs - GPeerMs) / kStatements, 0, 'f', 3)
                          .arg(GOursTrips, 0, 'f', 2)
                          .arg(GPeerTrips, 0, 'f', 2));
}

void StatementsOnTheSession()
{
    dac::TOraSession* session = Window()->OraSession1;
    dac::TOraQuery q;
    q.SetSession(session);
    Server()->ClearLog();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kStatements; ++i) {
        q.SetSQL(Statement(i));
        q.Execute();
    }
    GPeerMs = double(t.nsecsElapsed()) / 1e6;
    GPeerTrips = double(Calls()) / kStatements;
    session->Rollback();
}

const bench::TRegister blocked("SQL window: a statement held 10 s on the server, then one broken, vs. an idle loop for 1 s",
                               BlockedStatement, IdleLoop);
const bench::TRegister statements("SQL window: 200 statements run with Execute vs. on the session", StatementsInTheWindow,
                                  StatementsOnTheSession);

} // namespace
