// Sessions of one stand-in server writing at the same time: eight writers on tables of their own
// against one writer doing all their rows, a million-row fetch beside another session's open
// changes against the fetch alone, and a row lock handed from one session to a waiting one.

#include <QElapsedTimer>

#include "Bench.h"
#include "platform/dac/OraDriver.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace dac;

constexpr int kWriters = 8;
constexpr int kRowsEach = 10000;
constexpr int kCommitEvery = 100;

std::unique_ptr<IOraConnection> Logon(const QString& server)
{
    const QString connect = QStringLiteral("standin:") + server;
    auto c = OraDriverFor(connect)->Attach(connect);
    TOraLogon l;
    l.UserName = QStringLiteral("scott");
    l.Password = QStringLiteral("tiger");
    c->BeginSession(l);
    return c;
}

void Exec(IOraConnection& c, const QString& sql, TOraBinds binds = {})
{
    auto st = c.Prepare(sql);
    st->Execute(binds);
}

const QString& LockServer()
{
    static const QString name = [] {
        const QString n = QStringLiteral("benchlocks");
        standin::TStandinServer::Create(n);
        auto c = Logon(n);
        for (int w = 0; w < kWriters; ++w)
            Exec(*c, QStringLiteral("create table w%1 (id number primary key, note varchar2(40))").arg(w));
        Exec(*c, QStringLiteral("create table wall (id number primary key, note varchar2(40))"));
        Exec(*c, QStringLiteral("create table handover (id number primary key, n number)"));
        Exec(*c, QStringLiteral("insert into handover values (1, 0)"));
        c->Commit();
        return n;
    }();
    return name;
}

// Inserts rows [from, from + count) into a table by one prepared statement with binds,
// committing every kCommitEvery rows.
void InsertRows(IOraConnection& c, const QString& table, int from, int count)
{
    auto st = c.Prepare(QStringLiteral("insert into %1 values (:id, :note)").arg(table));
    for (int i = 0; i < count; ++i) {
        TOraBinds binds(2);
        binds[0].Name = QStringLiteral("ID");
        binds[0].TypeCode = OraType::NUMBER;
        binds[0].Value = from + i;
        binds[0].IsNull = false;
        binds[1].Name = QStringLiteral("NOTE");
        binds[1].TypeCode = OraType::VARCHAR2;
        binds[1].Value = QStringLiteral("row %1 of the writer").arg(from + i);
        binds[1].IsNull = false;
        st->Execute(binds);
        if ((i + 1) % kCommitEvery == 0) c.Commit();
    }
    c.Commit();
}

const bench::TRegister rWriters(
    "stand-in: 8 sessions each inserting 10,000 rows into its own table at once, a commit every 100 "
    "(peer: one session inserting the 80,000 rows; goal at most 2x)",
    [] {
        std::vector<std::unique_ptr<IOraConnection>> sessions;
        for (int w = 0; w < kWriters; ++w) sessions.push_back(Logon(LockServer()));
        for (int w = 0; w < kWriters; ++w) Exec(*sessions[w], QStringLiteral("truncate table w%1").arg(w));
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> threads;
        std::atomic<int> failed{0};
        for (int w = 0; w < kWriters; ++w)
            threads.emplace_back([&, w] {
                try {
                    InsertRows(*sessions[w], QStringLiteral("w%1").arg(w), 0, kRowsEach);
                } catch (const std::exception&) {
                    ++failed;
                }
            });
        for (std::thread& t : threads) t.join();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        bench::ReportTime(ms, -1);
        bench::ReportNote(failed ? QStringLiteral("%1 writers FAILED").arg(failed.load()) : QStringLiteral("every writer committed its rows"));
    },
    [] {
        auto c = Logon(LockServer());
        Exec(*c, QStringLiteral("truncate table wall"));
        InsertRows(*c, QStringLiteral("wall"), 0, kWriters * kRowsEach);
    },
    [] { LockServer(); });

// A million rows fetched while another session holds 10,000 uncommitted changes to the same
// table: the fetch reads the committed rows in their place.

// The rows fetched; `changed` counts those that show the other session's change.
qint64 FetchBig(qint64* changed = nullptr)
{
    auto c = Logon(QStringLiteral("bench"));
    auto st = c->Prepare(QStringLiteral("select a, b, c, d, e from t"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    qint64 n = 0;
    const QString mark = QStringLiteral("changed");
    while (!st->Eof()) {
        rows.clear();
        n += st->Fetch(500, rows);
        if (changed)
            for (const TOraRow& row : rows)
                if (row[1].toString() == mark) ++*changed;
    }
    return n;
}

const bench::TRegister rFetchBeside(
    "stand-in: fetch of 1,000,000 rows while another session holds 10,000 uncommitted changes to them "
    "(peer: the fetch alone; goal at most 1.3x)",
    [] {
        // The changes, untimed: another session's write takes the writer from the changer, so its
        // rows are in the file, held, and the fetch reads the committed rows in their place.
        auto changer = Logon(QStringLiteral("bench"));
        Exec(*changer, QStringLiteral("update t set b = 'changed' where a <= 10000"));
        auto other = Logon(QStringLiteral("bench"));
        Exec(*other, QStringLiteral("create table t_other_writer (x number)"));
        Exec(*other, QStringLiteral("insert into t_other_writer values (1)"));
        other->Rollback();
        Exec(*other, QStringLiteral("drop table t_other_writer"));
        QElapsedTimer clock;
        clock.start();
        qint64 changed = 0;
        const qint64 n = FetchBig(&changed);
        bench::ReportTime(double(clock.nsecsElapsed()) / 1e6, -1);
        bench::ReportNote(n == bench::kBigRows && changed == 0 ? QStringLiteral("every row read as committed")
                                                               : QStringLiteral("WRONG: %1 rows, %2 of them uncommitted").arg(n).arg(changed));
        changer->Rollback();
    },
    [] {
        qint64 changed = 0;
        bench::Keep(FetchBig(&changed));
    },
    [] { bench::BigSession(); });

// A row lock handed over: session A holds the row, B waits to update it; the time from A's
// commit to B's update returning.
const bench::TRegister rHandover(
    "stand-in: a row lock handed over, 100 times: A commits, the waiting B's update returns (goal under 5 ms each; "
    "peer: an uncontended update and commit)",
    [] {
        auto a = Logon(LockServer());
        auto b = Logon(LockServer());
        double total = 0, longest = 0;
        for (int i = 0; i < 100; ++i) {
            Exec(*a, QStringLiteral("update handover set n = n + 1 where id = 1"));
            std::atomic<qint64> doneAt{0};
            QElapsedTimer clock;
            clock.start();
            std::thread waiter([&] {
                Exec(*b, QStringLiteral("update handover set n = n + 1 where id = 1"));
                doneAt = clock.nsecsElapsed();
                b->Commit();
            });
            // B waits on the row once it has had time to take the writer (after A's slice) and meet it.
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            const qint64 commitAt = clock.nsecsElapsed();
            a->Commit();
            waiter.join();
            const double ms = double(doneAt.load() - commitAt) / 1e6;
            total += ms;
            longest = std::max(longest, ms);
        }
        bench::ReportTime(total / 100, -1);
        bench::ReportNote(QStringLiteral("from A's commit to B's update: %1 ms on average, %2 ms at most (goal under 5 ms)")
                              .arg(total / 100, 0, 'f', 2).arg(longest, 0, 'f', 2));
    },
    [] {
        auto a = Logon(LockServer());
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 100; ++i) {
            Exec(*a, QStringLiteral("update handover set n = n + 1 where id = 1"));
            a->Commit();
        }
        bench::ReportTime(-1, double(clock.nsecsElapsed()) / 1e6 / 100);
    },
    [] { LockServer(); });

} // namespace
