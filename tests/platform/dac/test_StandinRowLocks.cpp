// Sessions of one stand-in server writing at the same time: each waits only for the rows another
// transaction holds and reads what was committed. Every session is driven by a thread of its own,
// as the windows drive them; each step's answer (rows, error, a wait) is asserted in order.

#include "test_StandinFixture.h"

#include "platform/dac/standin/StandinSession.h"

#include "support/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using namespace standintest;

namespace {

// A session's own thread: calls run there one after another.
class TSessionThread {
public:
    explicit TSessionThread(std::unique_ptr<IOraConnection> conn) : Conn(std::move(conn))
    {
        FThread = std::thread([this] { Loop(); });
    }
    ~TSessionThread()
    {
        {
            std::lock_guard<std::mutex> l(FLock);
            FStop = true;
        }
        FChanged.notify_all();
        FThread.join();
        Conn.reset();
    }

    // Starts a call; its answer is read with Await.
    void Start(std::function<QString(IOraConnection&)> call)
    {
        std::lock_guard<std::mutex> l(FLock);
        FCall = std::move(call);
        FDone = false;
        FAnswer.clear();
        FChanged.notify_all();
    }
    // The answer of the call started last; "(running)" while it has not ended within the time.
    QString Await(int ms)
    {
        std::unique_lock<std::mutex> l(FLock);
        if (!FChanged.wait_for(l, std::chrono::milliseconds(ms), [&] { return FDone; })) return QStringLiteral("(running)");
        return FAnswer;
    }

    std::unique_ptr<IOraConnection> Conn;

private:
    void Loop()
    {
        std::unique_lock<std::mutex> l(FLock);
        for (;;) {
            FChanged.wait(l, [&] { return FStop || FCall; });
            if (FStop) return;
            auto call = std::move(FCall);
            FCall = nullptr;
            l.unlock();
            const QString answer = call(*Conn);
            l.lock();
            FAnswer = answer;
            FDone = true;
            FChanged.notify_all();
        }
    }

    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::function<QString(IOraConnection&)> FCall;
    QString FAnswer;
    bool FDone = true;
    bool FStop = false;
};

// What a statement answers: its rows ("a,b;c,d"), "ok", or its error's code ("ORA-00054").
QString Answer(IOraConnection& c, const QString& sql)
{
    try {
        if (sql == QLatin1String("COMMIT")) {
            c.Commit();
            return QStringLiteral("ok");
        }
        if (sql == QLatin1String("ROLLBACK")) {
            c.Rollback();
            return QStringLiteral("ok");
        }
        auto st = c.Prepare(sql);
        TOraBinds binds;
        st->Execute(binds);
        if (st->Columns().empty()) return QStringLiteral("ok");
        std::vector<TOraRow> rows;
        while (!st->Eof()) st->Fetch(100, rows);
        QStringList lines;
        for (const auto& row : rows) {
            QStringList cells;
            for (const auto& v : row) cells << (v.isNull() ? QStringLiteral("null") : v.toString());
            lines << cells.join(u',');
        }
        return lines.join(u';');
    } catch (const rtl::EOraError& e) {
        return QStringLiteral("ORA-%1").arg(e.Code(), 5, 10, QLatin1Char('0'));
    }
}

// One step: a session ('A', 'B', 'C'), its statement, and what it answers. "waits" starts the
// statement and asserts it is still waiting; a later step of that session with statement "..."
// gives the answer it ends with. "BREAK" breaks the session's waiting call.
struct TStep {
    char Session;
    const char* Sql;
    const char* Expect;
};

struct TLockCase {
    const char* Name;
    std::vector<TStep> Steps;
};

void PrintTo(const TLockCase& c, std::ostream* os) { *os << c.Name; }

const char* const kSetup[] = {
    "create table acc (id number primary key, amount number)",
    "insert into acc values (1, 10)",
    "insert into acc values (2, 20)",
    "create sequence seq",
    "create table audit_log (id number, note varchar2(20))",
    "create or replace trigger acc_audit after insert on acc for each row begin insert into audit_log values (:new.id, 'added'); end;",
};

const TLockCase kLockCases[] = {
    {"WritersWaitOnlyForTheSameRow",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'B', "update acc set amount = 21 where id = 2", "ok"},
      {'B', "insert into acc values (3, 30)", "ok"},
      {'C', "create table other (x number)", "ok"},
      {'C', "insert into other values (1)", "ok"},
      {'B', "update acc set amount = amount + 1 where id = 1", "waits"},
      {'C', "delete from acc where id = 2", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ok"},
      {'B', "select amount from acc where id = 1", "12"},
      {'B', "COMMIT", "ok"},
      {'C', "...", "ok"},
      {'C', "select id from acc order by id", "1;3"},
      {'C', "ROLLBACK", "ok"},
      {'A', "select id, amount from acc order by id", "1,12;2,21;3,30"}}},
    {"NowaitAndWaitSeconds",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'B', "select amount from acc where id = 1 for update nowait", "ORA-00054"},
      {'B', "select amount from acc where id = 1 for update wait 1", "ORA-30006"},
      {'B', "select amount from acc where id = 2 for update nowait", "20"},
      {'A', "update acc set amount = 22 where id = 2", "waits"},
      {'B', "ROLLBACK", "ok"},
      {'A', "...", "ok"},
      {'A', "ROLLBACK", "ok"},
      {'B', "select amount from acc where id = 1 for update nowait", "10"},
      {'C', "lock table acc in exclusive mode nowait", "ORA-00054"},
      {'C', "lock table acc in share mode", "ORA-03001"},
      {'B', "ROLLBACK", "ok"},
      {'C', "lock table acc in exclusive mode nowait", "ok"},
      {'A', "insert into acc values (5, 50)", "waits"},
      {'C', "COMMIT", "ok"},
      {'A', "...", "ok"},
      {'A', "ROLLBACK", "ok"}}},
    {"ReadersSeeWhatWasCommitted",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'A', "insert into acc values (3, 30)", "ok"},
      {'A', "delete from acc where id = 2", "ok"},
      {'B', "insert into acc values (4, 40)", "ok"},   // takes the writer: A's rows go to the file
      {'B', "select id, amount from acc order by id", "1,10;2,20;4,40"},
      {'C', "select id, amount from acc order by id", "1,10;2,20"},
      {'C', "select sum(amount) from acc where id in (select id from acc)", "30"},
      {'C', "select a.amount from acc a where a.rowid = (select b.rowid from acc b where b.id = 2)", "20"},
      {'A', "select id, amount from acc order by id", "1,11;3,30"},
      {'A', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,11;3,30"},
      {'B', "ROLLBACK", "ok"},
      {'C', "select id, amount from acc order by id", "1,11;3,30"}}},
    // Rows before, between and after the rowids others hold are read in ranges of their own.
    {"ReadersSeeCommittedRowsAroundTheHeldOnes",
     {{'A', "insert into acc values (3, 30)", "ok"},
      {'A', "insert into acc values (4, 40)", "ok"},
      {'A', "insert into acc values (5, 50)", "ok"},
      {'A', "insert into acc values (6, 60)", "ok"},
      {'A', "COMMIT", "ok"},
      {'A', "update acc set amount = 31 where id = 3", "ok"},
      {'A', "delete from acc where id = 5", "ok"},
      {'B', "insert into acc values (7, 70)", "ok"},   // takes the writer: A's rows go to the file
      {'C', "select id, amount from acc order by id", "1,10;2,20;3,30;4,40;5,50;6,60"},
      {'C', "select count(*), sum(amount) from acc where amount > 15", "5,200"},
      {'C', "select id from acc where rowid in (select rowid from acc where amount between 25 and 55) order by id", "3;4;5"},
      {'C', "select a.id, b.id from acc a, acc b where a.amount = b.amount - 10 and a.id >= 3 order by a.id", "3,4;4,5;5,6"},
      {'B', "select id, amount from acc where id >= 3 order by id", "3,30;4,40;5,50;6,60;7,70"},
      {'A', "select id, amount from acc where id >= 3 order by id", "3,31;4,40;6,60"},
      {'A', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,10;2,20;3,31;4,40;6,60"},
      {'B', "ROLLBACK", "ok"}}},
    {"BreakEndsAWaitAndDeadlockTakesBackOneStatement",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'B', "update acc set amount = 22 where id = 2", "ok"},
      {'B', "update acc set amount = 12 where id = 1", "waits"},
      {'B', "BREAK", "ORA-01013"},
      {'C', "select amount from acc where id = 1 for update nowait", "ORA-00054"},
      {'A', "update acc set amount = 21 where id = 2", "waits"},
      {'B', "update acc set amount = 13 where id = 1", "ORA-00060"},
      {'B', "select amount from acc where id = 2", "22"},   // its transaction keeps its earlier change
      {'B', "COMMIT", "ok"},
      {'A', "...", "ok"},
      {'A', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,11;2,21"}}},
    {"KeyCollisionWaitsForTheOtherInsert",
     {{'A', "insert into acc values (3, 30)", "ok"},
      {'B', "insert into acc values (3, 31)", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ORA-00001"},
      {'A', "insert into acc values (4, 40)", "ok"},
      {'B', "insert into acc values (4, 41)", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,10;2,20;3,30;4,41"}}},
    // A key met in a committed row fails at once, whoever else holds rows of the table.
    {"KeyCollisionWithACommittedRowFailsAtOnce",
     {{'A', "update acc set amount = 21 where id = 2", "ok"},
      {'B', "insert into acc values (1, 11)", "ORA-00001"},
      {'B', "insert into acc (amount, id) values (12, 1)", "ORA-00001"},
      {'A', "insert into acc values (5, 50)", "ok"},
      {'B', "insert into acc (id, amount) values (5, 51)", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'B', "ROLLBACK", "ok"}}},
    // An INSERT ... SELECT looks up the keys its rows give: a committed one fails at once, another
    // transaction's uncommitted one is waited for, rows meeting each other fail at once.
    {"KeyCollisionOfAnInsertSelect",
     {{'A', "update acc set amount = 21 where id = 2", "ok"},
      {'B', "insert into acc select id, amount from acc where id = 1", "ORA-00001"},
      {'B', "insert into acc (amount, id) select 12, 1 from dual", "ORA-00001"},
      {'B', "insert into acc select 6, 60 from dual union all select 6, 61 from dual", "ORA-00001"},
      {'A', "insert into acc values (5, 50)", "ok"},
      {'B', "insert into acc (id, amount) select id + 4, 51 from acc where id = 1", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'A', "insert into acc values (7, 70)", "ok"},
      {'B', "insert into acc with k as (select 7 id from dual) select id, 71 from k", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ORA-00001"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,10;2,20;5,51;7,70"}}},
    // INSERT ALL, MERGE and an UPDATE setting a column list from a query (on a table without
    // triggers): a committed key fails at once, another transaction's is waited for, and only that
    // transaction's (A holds rows throughout).
    {"KeyCollisionOfOtherForms",
     {{'A', "create table kt (id number primary key, amount number)", "ok"},   // no triggers
      {'A', "insert into kt select id, amount from acc", "ok"},
      {'A', "COMMIT", "ok"},
      {'A', "insert into kt values (5, 50)", "ok"},
      {'C', "insert into kt values (6, 60)", "ok"},
      {'B', "insert all into kt values (1, 11) select * from dual", "ORA-00001"},
      {'B', "merge into kt t using (select 1 id, 11 amount from dual) s on (t.amount = s.amount) "
            "when not matched then insert values (s.id, s.amount)", "ORA-00001"},
      {'B', "update kt set (id, amount) = (select 2, 22 from dual) where id = 1", "ORA-00001"},
      {'B', "merge into kt t using (select 6 id, 61 amount from dual) s on (t.amount = s.amount) "
            "when not matched then insert values (s.id, s.amount)", "waits"},
      {'C', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'C', "insert into kt values (7, 70)", "ok"},
      {'B', "update kt set (id, amount) = (select 7, 77 from dual) where id = 1", "waits"},
      {'C', "COMMIT", "ok"},
      {'B', "...", "ORA-00001"},
      {'C', "insert into kt values (8, 80)", "ok"},
      {'B', "insert all into kt values (8, 88) into audit_log values (8, 'x') select * from dual", "waits"},
      {'C', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'A', "ROLLBACK", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from kt order by id", "1,10;2,20;6,61;7,70;8,88"}}},
    // An UPDATE's new key values are looked up the same way.
    {"KeyCollisionOfAnUpdate",
     {{'A', "insert into acc values (5, 50)", "ok"},
      {'B', "update acc set id = 2 where id = 1", "ORA-00001"},
      {'B', "update acc a set a.amount = 11, a.id = a.id + 4 where a.amount = 10", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'A', "insert into acc values (7, 70)", "ok"},
      {'B', "update acc set id = 3 where id in (2, 5)", "ORA-00001"},   // its rows meet each other's key
      {'B', "update acc set id = 7 where id = 2", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ORA-00001"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "2,20;5,11;7,70"}}},
    // And those of a PL/SQL unit's INSERT and UPDATE, prepared once (on a table without triggers).
    {"KeyCollisionInABlock",
     {{'C', "create table keyed (id number primary key, n number)", "ok"},
      {'C', "insert into keyed values (1, 10)", "ok"},
      {'C', "insert into keyed values (2, 20)", "ok"},
      {'C', "COMMIT", "ok"},
      {'A', "insert into keyed values (5, 50)", "ok"},
      {'B', "begin insert into keyed values (1, 11); end;", "ORA-00001"},
      {'B', "begin update keyed set id = 2 where id = 1; end;", "ORA-00001"},
      {'B', "begin insert into keyed values (5, 51); end;", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'A', "insert into keyed values (7, 70)", "ok"},
      {'B', "begin update keyed set id = 7 where id = 5; end;", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ORA-00001"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, n from keyed order by id", "1,10;2,20;5,51;7,70"}}},
    // A key another transaction's row had as committed and changed or deleted stays that
    // transaction's until it ends: its rollback takes it back.
    {"AKeyAnotherTransactionGaveUpWaitsForIt",
     {{'A', "update acc set id = 3 where id = 2", "ok"},
      {'B', "insert into acc values (2, 22)", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ORA-00001"},
      {'A', "delete from acc where id = 1", "ok"},
      {'B', "update acc set id = 1 where id = 2", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,20"}}},
    {"DdlCommitsFirstAndNeedsTheTableFree",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'B', "insert into acc values (3, 30)", "ok"},
      {'B', "create table fresh (x number)", "ok"},   // commits B's insert first
      {'C', "select count(*) from acc", "3"},
      {'B', "alter table acc add (note varchar2(10))", "ORA-00054"},
      {'B', "create index acc_amount on acc (amount)", "ORA-00054"},
      {'B', "drop table fresh", "ok"},
      {'A', "COMMIT", "ok"},
      {'B', "alter table acc add (note varchar2(10))", "ok"},
      {'C', "select id, amount, note from acc order by id", "1,11,null;2,20,null;3,30,null"}}},
    {"SequencesAndTriggersAndBlocks",
     {{'A', "select seq.nextval from dual", "1"},
      {'A', "insert into acc values (3, 30)", "ok"},   // its trigger's insert joins A's transaction
      {'A', "begin insert into acc values (4, 40); end;", "ok"},
      {'B', "select count(*) from audit_log", "0"},
      {'B', "insert into acc values (5, 50)", "ok"},
      {'B', "select count(*) from audit_log", "1"},
      {'A', "select count(*) from audit_log", "2"},
      {'A', "ROLLBACK", "ok"},
      {'B', "select seq.nextval from dual", "2"},
      {'B', "ROLLBACK", "ok"},
      {'C', "select count(*) from audit_log", "0"},
      {'C', "select count(*) from acc", "2"},
      {'C', "select seq.nextval from dual", "3"}}},
    {"SavepointsAcrossAnotherSessionsWrite",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'A', "savepoint s1", "ok"},
      {'A', "update acc set amount = 12 where id = 1", "ok"},
      {'A', "insert into acc values (3, 30)", "ok"},
      {'B', "insert into acc values (4, 40)", "ok"},   // takes the writer from A
      {'A', "update acc set amount = 22 where id = 2", "ok"},
      {'A', "rollback to savepoint s1", "ok"},
      {'A', "select id, amount from acc order by id", "1,11;2,20"},
      {'B', "update acc set amount = 23 where id = 2", "ok"},   // free again
      {'B', "update acc set amount = 13 where id = 1", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,13;2,23;4,40"}}},
    // Savepoints between statements stay SQLite's until another session takes the writer; then the
    // rows written after each one go to the file apart, and ROLLBACK TO still finds its state.
    {"NestedSavepointsKeptUntilAnotherSessionWrites",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'A', "savepoint s1", "ok"},
      {'A', "update acc set amount = 12 where id = 1", "ok"},
      {'A', "insert into acc values (3, 30)", "ok"},
      {'A', "savepoint s2", "ok"},
      {'A', "update acc set amount = 21 where id = 2", "ok"},
      {'A', "update acc set amount = 33 where id = 3", "ok"},
      {'A', "delete from acc where id = 1", "ok"},
      {'B', "insert into acc values (4, 40)", "ok"},   // takes the writer from A
      {'A', "select id, amount from acc order by id", "2,21;3,33"},
      {'A', "rollback to savepoint s2", "ok"},
      {'A', "select id, amount from acc order by id", "1,12;2,20;3,30"},
      {'A', "rollback to savepoint s1", "ok"},
      {'A', "select id, amount from acc order by id", "1,11;2,20"},
      {'B', "update acc set amount = 23 where id = 2", "ok"},   // free again
      {'B', "insert into acc values (3, 31)", "ok"},   // A's row 3 is gone: no wait
      {'B', "update acc set amount = 13 where id = 1", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,13;2,23;3,31;4,40"}}},
    {"KeptSavepointRolledBackBeforeAndAfterTheWriterIsTaken",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'A', "savepoint s1", "ok"},
      {'A', "update acc set amount = 12 where id = 1", "ok"},
      {'A', "savepoint s2", "ok"},
      {'A', "update acc set amount = 13 where id = 1", "ok"},
      {'A', "update acc set amount = 21 where id = 2", "ok"},
      {'A', "rollback to savepoint s1", "ok"},
      {'A', "select id, amount from acc order by id", "1,11;2,20"},
      {'A', "update acc set amount = 22 where id = 2", "ok"},
      {'A', "update acc set amount = 15 where id = 1", "ok"},
      {'B', "insert into acc values (5, 50)", "ok"},   // takes the writer from A
      {'A', "rollback to savepoint s1", "ok"},
      {'A', "select id, amount from acc order by id", "1,11;2,20"},
      {'A', "rollback to savepoint s2", "ORA-01086"},
      {'B', "update acc set amount = 24 where id = 2", "ok"},   // free again
      {'A', "COMMIT", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,11;2,24;5,50"}}},
    // The WHERE matches a row's committed version, not another transaction's uncommitted one:
    // the statement waits for that transaction and looks again.
    {"AStatementMatchingTheCommittedVersionWaits",
     {{'A', "update acc set amount = 99 where id = 1", "ok"},
      {'B', "update acc set amount = amount + 1 where amount = 10", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'B', "select id, amount from acc order by id", "1,11;2,20"},
      {'B', "COMMIT", "ok"},
      {'A', "update acc set amount = 50 where id = 2", "ok"},
      {'B', "delete from acc where amount = 20", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ok"},
      {'B', "select count(*) from acc", "2"},
      {'B', "insert into audit_log select id, 'copied' from acc where amount = 99", "ok"},
      {'C', "update acc set amount = 98 where id = 1", "ok"},
      {'B', "insert into audit_log select id, 'as committed' from acc where amount = 11", "ok"},
      {'B', "select note from audit_log order by note", "as committed"},
      {'C', "ROLLBACK", "ok"},
      {'B', "ROLLBACK", "ok"}}},
    // The forms a result page queries and re-reads its rows with, beside another session's rows.
    {"RowidQueriesBesideOthersRows",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'B', "insert into acc values (8, 80)", "ok"},   // takes the writer from A
      {'B', "select id, amount from (select acc.rowid r, acc.* from acc) order by id", "1,10;2,20;8,80"},
      {'B', "select id, amount from (select t.rowid r, t.* from acc t) order by id", "1,10;2,20;8,80"},
      {'B', "select * from acc where rowid is not null order by id", "1,10;2,20;8,80"},
      {'B', "select id from acc where rowid = (select rowid from acc where id = 1)", "1"},
      {'B', "select * from acc a, acc b where a.id = b.id and a.rowid is not null order by a.id", "1,10,1,10;2,20,2,20;8,80,8,80"},
      {'B', "select * from audit_log l join acc on acc.id = l.id where acc.rowid is not null", "8,added,8,80"},
      {'B', "select * from (select id from acc) s, acc t where s.id = t.id and t.rowid is not null and t.id = 1", "1,1,10"},
      {'B', "select * from acc a natural join audit_log l where a.rowid is not null", "8,80,added"},
      {'A', "ROLLBACK", "ok"},
      {'B', "ROLLBACK", "ok"}}},
    // A new row never takes the rowid of a row another transaction deleted and holds (SQLite
    // would give it the highest rowid plus one): the insert goes through at once, and that
    // transaction's rollback puts its row back beside the new one.
    {"NewRowsTakeNoRowidOthersHold",
     {{'A', "delete from acc where id = 2", "ok"},
      {'B', "insert into acc values (5, 50)", "ok"},   // takes the writer from A
      {'B', "insert into acc values (6, 60)", "ok"},
      {'B', "select id, amount from acc order by id", "1,10;2,20;5,50;6,60"},
      {'B', "insert into acc values (2, 22)", "waits"},   // the key A deleted
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ORA-00001"},
      {'B', "COMMIT", "ok"},
      {'A', "select id, amount from acc order by id", "1,10;2,20;5,50;6,60"},
      {'A', "delete from acc where id >= 5", "ok"},
      {'B', "insert into acc select id + 10, amount from acc", "ok"},
      {'B', "select count(*) from acc", "8"},
      {'A', "COMMIT", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id from acc order by id", "1;2;11;12;15;16"},
      {'C', "select count(*) from audit_log", "6"}}},
    // Nor where no committed image of the deleted rows could stand in the table again (a foreign
    // key's parent is gone, a key is taken): an insert never waits for a row nobody else has.
    {"NewRowsNeverWaitWhereNoImageFits",
     {{'C', "create table par (id number primary key)", "ok"},
      {'C', "create table kid (id number primary key, pid number not null references par, tag varchar2(5) not null check (tag <> 'x'))", "ok"},
      {'C', "insert into par select level from dual connect by level <= 2", "ok"},
      {'C', "insert into kid values (1, 1, 'a')", "ok"},
      {'C', "insert into kid values (2, 2, 'b')", "ok"},
      {'C', "COMMIT", "ok"},
      {'A', "delete from kid where id = 2", "ok"},
      {'A', "delete from par where id = 2", "ok"},
      {'A', "delete from acc where id = 2", "ok"},
      {'A', "update acc set id = 2 where id = 1", "ok"},
      {'B', "insert into kid values (3, 1, 'c')", "ok"},   // takes the writer from A
      {'B', "insert into acc values (5, 50)", "ok"},
      {'B', "insert into kid values (4, 1, 'd')", "ok"},
      {'B', "select id, pid, tag from kid order by id", "1,1,a;2,2,b;3,1,c;4,1,d"},
      {'B', "select id, amount from acc order by id", "1,10;2,20;5,50"},
      {'A', "ROLLBACK", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, pid, tag from kid order by id", "1,1,a;2,2,b;3,1,c;4,1,d"},
      {'C', "select id, amount from acc order by id", "1,10;2,20;5,50"},
      {'C', "select count(*) from audit_log", "1"}}},
    // A MERGE into such a table matches only the rows it sees: a new key goes in at once, a key
    // another transaction deleted waits for it.
    {"MergeBesideRowsAnotherTransactionDeleted",
     {{'C', "create table mt (id number primary key, amount number, note varchar2(5))", "ok"},
      {'C', "insert into mt (id, amount) select level, level * 10 from dual connect by level <= 3", "ok"},
      {'C', "COMMIT", "ok"},
      {'A', "delete from mt where id >= 2", "ok"},
      {'A', "update mt set id = 3 where id = 1", "ok"},
      {'B', "merge into mt t using (select 4 id, 40 amount from dual) s on (t.id = s.id) "
            "when matched then update set note = 'm' when not matched then insert (id, amount) values (s.id, s.amount)", "ok"},
      {'B', "merge into mt t using (select 5 id, 50 amount from dual) s on (t.amount = s.amount or t.amount is null) "
            "when matched then update set note = 'm' when not matched then insert (id, amount) values (s.id, s.amount)", "ok"},
      {'B', "select id, amount, note from mt order by id", "1,10,null;2,20,null;3,30,null;4,40,null;5,50,null"},
      {'B', "merge into mt t using (select 2 id, 22 amount from dual) s on (t.id = s.id) "
            "when matched then update set amount = s.amount when not matched then insert (id, amount) values (s.id, s.amount)", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from mt order by id", "1,10;2,22;3,30;4,40;5,50"}}},
    // A statement that runs again (after a wait, or to find who holds the key it met) draws no
    // sequence value twice: each row has the one it drew first.
    {"SequenceValuesDrawnOnceWhenAStatementRunsAgain",
     {{'C', "create table sq (id number primary key, n number)", "ok"},
      {'C', "insert into sq values (1, 0)", "ok"},
      {'C', "COMMIT", "ok"},
      {'A', "insert into sq values (5, 0)", "ok"},
      {'B', "insert all into sq values (5, seq.nextval) into sq values (6, seq.nextval) select * from dual", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'B', "select id, n from sq order by id", "1,0;5,1;6,1"},
      {'A', "insert into sq values (7, 0)", "ok"},
      {'B', "merge into sq t using (select 7 id from dual) s on (t.n = -1) when not matched then insert values (s.id, seq.nextval)", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'B', "select n from sq where id = 7", "2"},
      {'A', "insert into sq values (8, 0)", "ok"},
      {'B', "update sq set (id, n) = (select 8, seq.nextval from dual) where id = 7", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ORA-00001"},
      {'A', "update sq set n = 1 where id = 1", "ok"},
      {'B', "update sq set n = seq.nextval where id = 1", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ok"},
      {'B', "select seq.nextval from dual", "5"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, n from sq order by id", "1,4;5,1;6,1;7,2;8,0"},
      // However many references a row has, and in whatever order the columns take them.
      {'C', "insert into sq (n, id) values (seq.nextval, seq.nextval + 100)", "ok"},
      {'C', "insert into sq (id, n) select seq.nextval + 100, seq.nextval from dual connect by level <= 2", "ok"},
      {'C', "select id, n from sq where id > 100 order by id", "106,6;107,7;108,8"},
      {'C', "select seq.nextval, seq.currval, seq.nextval from dual connect by level <= 2", "9,9,9;10,10,10"},
      {'C', "select case when level = 1 then seq.nextval else seq.nextval end from dual connect by level <= 2", "11;12"},
      {'C', "ROLLBACK", "ok"}}},
    // "*" over joins that merge columns and over a subquery without a name, beside others' rows;
    // where both tables have others' rows the join still matches on the named columns only.
    {"RowidQueriesOverMergingJoins",
     {{'A', "insert into acc values (3, 30)", "ok"},
      {'A', "COMMIT", "ok"},
      {'A', "update acc set amount = 31 where id = 3", "ok"},
      {'A', "update audit_log set note = 'changed' where id = 3", "ok"},
      {'B', "insert into acc values (4, 40)", "ok"},   // takes the writer from A
      {'B', "select * from acc a natural join audit_log l where a.rowid is not null order by id", "3,30,added;4,40,added"},
      {'B', "select * from audit_log l natural join acc a where l.rowid is not null order by id", "3,added,30;4,added,40"},
      {'B', "select * from acc a join audit_log l using (id) where a.rowid is not null order by id", "3,30,added;4,40,added"},
      {'B', "select * from acc a left join audit_log l using (id) where a.rowid is not null order by id",
       "1,10,null;2,20,null;3,30,added;4,40,added"},
      {'B', "select * from (select note from audit_log where id = 3), acc t where t.rowid is not null and t.id = 3", "added,3,30"},
      {'A', "select * from acc a natural join audit_log l where a.rowid is not null order by id", "3,31,changed"},
      {'A', "select * from acc a join audit_log l using (id) where l.rowid is not null order by id", "3,31,changed"},
      {'A', "ROLLBACK", "ok"},
      {'B', "ROLLBACK", "ok"}}},
    // FOR UPDATE over a join locks the rows of its tables, or of those FOR UPDATE OF names.
    {"ForUpdateOverAJoin",
     {{'A', "insert into audit_log values (1, 'one')", "ok"},
      {'A', "COMMIT", "ok"},
      {'A', "select a.amount, l.note from acc a join audit_log l on l.id = a.id for update", "10,one"},
      {'B', "update audit_log set note = 'x' where id = 1", "waits"},
      {'A', "ROLLBACK", "ok"},
      {'B', "...", "ok"},
      {'B', "ROLLBACK", "ok"},
      {'A', "select a.amount from acc a, audit_log l where l.id = a.id for update of a.amount", "10"},
      {'B', "update audit_log set note = 'y' where id = 1", "ok"},   // only acc's rows are locked
      {'B', "update acc set amount = 12 where id = 1", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ok"},
      {'B', "ROLLBACK", "ok"}}},
    // SKIP LOCKED reads and locks the rows nobody else holds.
    {"SkipLockedLeavesOutOthersRows",
     {{'A', "update acc set amount = 11 where id = 1", "ok"},
      {'B', "select id from acc order by id for update skip locked", "2"},
      {'C', "select id from acc where amount > 0 for update skip locked", ""},
      {'B', "ROLLBACK", "ok"},
      {'C', "select id from acc where amount > 0 for update skip locked", "2"},
      {'A', "ROLLBACK", "ok"},
      {'B', "select a.id from acc a, acc b where a.id = b.id for update of a.id skip locked", "1"},
      {'B', "ROLLBACK", "ok"},
      {'C', "ROLLBACK", "ok"}}},
    // The client's write-back sets one savepoint name before every row.
    {"OneSavepointNameSetBeforeEveryRow",
     {{'A', "savepoint w", "ok"},
      {'A', "update acc set amount = 11 where id = 1", "ok"},
      {'A', "savepoint w", "ok"},
      {'A', "update acc set amount = 21 where id = 2", "ok"},
      {'A', "savepoint w", "ok"},
      {'A', "update acc set amount = 15 where id = 1", "ok"},
      {'B', "insert into acc values (6, 60)", "ok"},   // takes the writer from A
      {'A', "rollback to savepoint w", "ok"},
      {'A', "select id, amount from acc order by id", "1,11;2,21"},
      {'B', "update acc set amount = 16 where id = 1", "waits"},
      {'A', "COMMIT", "ok"},
      {'B', "...", "ok"},
      {'B', "COMMIT", "ok"},
      {'C', "select id, amount from acc order by id", "1,16;2,21;6,60"}}},
    // A view made while another transaction holds rows of its table keeps no trace of that
    // moment: the holder sees its own rows through it, as through the table.
    {"AViewMadeBesideHeldRowsNamesTheTableAsItIs",
     {{'A', "insert into acc values (3, 30)", "ok"},
      {'C', "create view acc_v as select id from acc", "ok"},   // takes the writer: A's row goes to the file
      {'A', "select id from acc_v order by id", "1;2;3"},
      {'A', "COMMIT", "ok"},
      {'C', "select id from acc_v order by id", "1;2;3"}}},
    // Views made before another transaction's change show others only what was committed, as
    // the table does, however the statement names them; the holder sees its own rows through them.
    {"ViewsShowOthersAnInsertOnlyOnceCommitted",
     {{'C', "create view acc_v as select id, amount from acc", "ok"},
      {'C', "create view acc_vv as select id from acc_v where amount > 0", "ok"},
      {'A', "insert into acc values (3, 30)", "ok"},
      {'B', "insert into audit_log values (9, 'b')", "ok"},   // takes the writer: A's rows go to the file
      {'C', "select id from acc_v order by id", "1;2"},
      {'C', "select id from acc_vv order by id", "1;2"},
      {'C', "select acc_v.id from scott.acc_v where acc_v.amount > 0 order by acc_v.id", "1;2"},
      {'C', "select v.id, a.amount from acc_v v left join acc a on a.id = v.id order by v.id", "1,10;2,20"},
      {'C', "select count(*) from dual where 3 in (select id from acc_vv)", "0"},
      {'C', "select (select max(id) from acc_v) from dual", "2"},
      {'C', "with w as (select id from acc_vv) select count(*) from w", "2"},
      {'A', "select id from acc_vv order by id", "1;2;3"},
      {'A', "COMMIT", "ok"},
      {'C', "select id from acc_vv order by id", "1;2;3"}}},
    // Another schema's view reads its owner's tables as committed, not the reader's of the same name.
    {"AnotherSchemasViewReadsItsOwnersTablesAsCommitted",
     {{'C', "create table hr.pay (id number)", "ok"},
      {'C', "insert into hr.pay values (1)", "ok"},
      {'C', "COMMIT", "ok"},
      {'C', "create table pay (id number)", "ok"},
      {'C', "create view hr.pay_v as select id from pay", "ok"},
      {'A', "insert into hr.pay values (2)", "ok"},
      {'B', "insert into audit_log values (9, 'b')", "ok"},   // takes the writer: A's rows go to the file
      {'C', "select id from hr.pay_v order by id", "1"},
      {'A', "select id from hr.pay_v order by id", "1;2"},
      {'A', "COMMIT", "ok"},
      {'C', "select id from hr.pay_v order by id", "1;2"}}},
    {"ViewsShowOthersTheOldValuesOfAnUpdate",
     {{'C', "create view acc_v (ident, amt) as select id, amount from acc", "ok"},
      {'A', "update acc set amount = 11 where id = 1", "ok"},
      {'B', "insert into audit_log values (9, 'b')", "ok"},   // takes the writer: A's rows go to the file
      {'C', "select ident, amt from acc_v order by ident", "1,10;2,20"},
      {'C', "select a.id, v.amt from acc a, acc_v v where v.ident = a.id order by a.id", "1,10;2,20"},
      {'A', "select ident, amt from acc_v order by ident", "1,11;2,20"},
      {'A', "ROLLBACK", "ok"},
      {'C', "select ident, amt from acc_v order by ident", "1,10;2,20"},
      {'A', "select ident, amt from acc_v order by ident", "1,10;2,20"}}},
    {"ViewsShowOthersADeletedRowUntilCommitted",
     {{'C', "create view acc_v as select id, amount from acc", "ok"},
      {'C', "create view acc_vv as select id from acc_v", "ok"},
      {'A', "delete from acc where id = 2", "ok"},
      {'B', "insert into audit_log values (9, 'b')", "ok"},   // takes the writer: A's rows go to the file
      {'C', "select id from acc_vv order by id", "1;2"},
      {'C', "select id from acc where id not in (select id from acc_vv) order by id", ""},
      {'A', "select id from acc_vv order by id", "1"},
      {'A', "COMMIT", "ok"},
      {'C', "select id from acc_vv order by id", "1"}}},
};

class StandinRowLocks : public TStandinFixture, public ::testing::WithParamInterface<TLockCase> {};

TEST_P(StandinRowLocks, StepsAnswerInOrder)
{
    for (const char* sql : kSetup) Exec(*Conn, QString::fromUtf8(sql));
    Conn->Commit();
    std::map<char, std::unique_ptr<TSessionThread>> sessions;
    for (char s : {'A', 'B', 'C'}) sessions[s] = std::make_unique<TSessionThread>(Logon());
    int n = 0;
    for (const TStep& step : GetParam().Steps) {
        ++n;
        TSessionThread& s = *sessions[step.Session];
        const QString sql = QString::fromUtf8(step.Sql);
        const QString where = QStringLiteral("step %1 (%2: %3)").arg(n).arg(QLatin1Char(step.Session)).arg(sql);
        if (sql == QLatin1String("...")) {
            EXPECT_EQ(s.Await(5000).toStdString(), std::string(step.Expect)) << where.toStdString();
            continue;
        }
        if (sql == QLatin1String("BREAK")) {
            QElapsedTimer clock;
            clock.start();
            s.Conn->Break();
            EXPECT_EQ(s.Await(2000).toStdString(), std::string(step.Expect)) << where.toStdString();
            EXPECT_LT(clock.elapsed(), 100) << where.toStdString();
            continue;
        }
        s.Start([sql](IOraConnection& c) { return Answer(c, sql); });
        if (QByteArray(step.Expect) == "waits") {
            EXPECT_EQ(s.Await(300), QStringLiteral("(running)")) << where.toStdString();
            continue;
        }
        EXPECT_EQ(s.Await(5000).toStdString(), std::string(step.Expect)) << where.toStdString();
    }
    // Whatever still waits ends with its session.
    for (auto& [name, s] : sessions) s->Conn->Break();
    sessions.clear();
}

INSTANTIATE_TEST_SUITE_P(Cases, StandinRowLocks, ::testing::ValuesIn(kLockCases),
                         [](const ::testing::TestParamInfo<TLockCase>& i) { return std::string(i.param.Name); });

class StandinRowLockRules : public TStandinFixture {};

// A wait where Oracle would wait for ever ends at the server's limit, naming it.
TEST_F(StandinRowLockRules, WaitLimitNamesItself)
{
    Run({"create table acc (id number primary key, amount number)", "insert into acc values (1, 10)"});
    Conn->Commit();
    Server->SetLockWaitLimit(300);
    Exec(*Conn, QStringLiteral("update acc set amount = 11 where id = 1"));
    auto other = Logon();
    QString message;
    EXPECT_EQ(Code([&] { Exec(*other, QStringLiteral("update acc set amount = 12 where id = 1")); }, &message), 30006);
    EXPECT_TRUE(message.contains(QLatin1String("lock wait limit of 0.300 seconds"))) << message.toStdString();
    EXPECT_EQ(Server->LockWaitLimit(), 300);
    // Its own row never makes a session wait; a session that ends frees its rows at once.
    Exec(*Conn, QStringLiteral("update acc set amount = 13 where id = 1"));
    Conn.reset();
    Exec(*other, QStringLiteral("update acc set amount = 12 where id = 1"));
    other->Commit();
    EXPECT_EQ(Query(*other, QStringLiteral("select amount from acc")).At(0, 0).toString(), QStringLiteral("12"));
}

// v$lock lists a transaction's TX, a TM per table it changed (ID1 the table's object id) and
// the TX a waiting session requests; v$session names the blocker. All goes as the transaction ends.
TEST_F(StandinRowLockRules, LocksAndBlockersAreListed)
{
    Run({"create table acc (id number primary key, amount number)", "create table note (id number)",
         "insert into acc values (1, 10)"});
    Conn->Commit();
    const auto sid = [](IOraConnection& c) { return Query(c, QStringLiteral("select sys_context('USERENV', 'SID') from dual")).At(0, 0).toInt(); };
    const int mine = sid(*Conn);
    const QString accId = Value(QStringLiteral("select object_id from all_objects where object_name = 'ACC'")).toString();
    const QString noteId = Value(QStringLiteral("select object_id from all_objects where object_name = 'NOTE'")).toString();
    const QString locks = QStringLiteral("select type, id1, lmode, request, block from v$lock where sid = %1 order by type desc, id1");
    EXPECT_TRUE(Query(*Conn, locks.arg(mine)).Rows.isEmpty());
    Exec(*Conn, QStringLiteral("update acc set amount = 11 where id = 1"));
    Exec(*Conn, QStringLiteral("insert into note values (1)"));
    Exec(*Conn, QStringLiteral("insert into note values (2)"));
    TResult held = Query(*Conn, locks.arg(mine));
    ASSERT_EQ(held.Rows.size(), 3);
    EXPECT_EQ(held.At(0, 0).toString(), QStringLiteral("TX"));
    EXPECT_EQ(held.At(0, 2).toInt(), 6);
    EXPECT_EQ(held.At(0, 4).toInt(), 0);
    QStringList tables{held.At(1, 1).toString(), held.At(2, 1).toString()};
    tables.sort();
    QStringList expected{accId, noteId};
    expected.sort();
    EXPECT_EQ(tables, expected);
    EXPECT_EQ(held.At(1, 0).toString(), QStringLiteral("TM"));
    EXPECT_EQ(held.At(1, 2).toInt(), 3);
    // The window's query of a session's table locks.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select o.object_name from  sys.all_objects o, v$lock l"
                                          " where l.sid = %1 and l.type = 'TM' and o.object_id = l.id1 order by 1").arg(mine))
                  .Rows.size(),
              2);

    TSessionThread other(Logon());
    const int waiter = sid(*other.Conn);
    other.Start([](IOraConnection& c) { return Answer(c, QStringLiteral("update acc set amount = 12 where id = 1")); });
    EXPECT_EQ(other.Await(300), QStringLiteral("(running)"));
    const TResult wait = Query(*Conn, QStringLiteral("select l.type, l.lmode, l.request, l.id1 - h.id1, s.blocking_session,"
                                                     " s.blocking_session_status, h.block from v$lock l, v$lock h, v$session s"
                                                     " where l.sid = %1 and l.request > 0 and h.sid = %2 and h.type = 'TX' and s.sid = l.sid")
                                                  .arg(waiter)
                                                  .arg(mine));
    ASSERT_EQ(wait.Rows.size(), 1);
    EXPECT_EQ(wait.Rows[0], (QVariantList{QStringLiteral("TX"), 0, 6, 0, mine, QStringLiteral("VALID"), 1}));
    Conn->Commit();
    EXPECT_EQ(other.Await(5000), QStringLiteral("ok"));
    EXPECT_TRUE(Query(*Conn, locks.arg(mine)).Rows.isEmpty());
    EXPECT_EQ(Value(QStringLiteral("select blocking_session_status from v$session where sid = %1").arg(waiter)).toString(),
              QStringLiteral("NO HOLDER"));
    // The waiter's own transaction now holds its row.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select type from v$lock where sid = %1 order by type desc").arg(waiter)).Rows.size(), 2);
    other.Start([](IOraConnection& c) { return Answer(c, QStringLiteral("ROLLBACK")); });
    EXPECT_EQ(other.Await(5000), QStringLiteral("ok"));
}

TEST_F(StandinRowLockRules, RefusedFormsNameThemselves)
{
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("set transaction isolation level serializable"), &message), 3001);
    EXPECT_TRUE(message.contains(QLatin1String("SERIALIZABLE"))) << message.toStdString();
    Run({"create table acc (id number primary key, amount number)"});
    EXPECT_EQ(CodeOf(QStringLiteral("lock table acc in row share mode"), &message), 3001);
    EXPECT_TRUE(message.contains(QLatin1String("ROW SHARE"))) << message.toStdString();
}

// A query that runs while another session commits gives the rows as of its start, for its whole fetch.
TEST_F(StandinRowLockRules, FetchKeepsTheRowsOfItsStart)
{
    Run({"create table big (id number primary key, v number)"});
    Exec(*Conn, QStringLiteral("begin for i in 1..500 loop insert into big values (i, 1); end loop; end;"));
    Conn->Commit();
    auto writer = Logon();
    Exec(*writer, QStringLiteral("update big set v = 2"));
    // The writer's rows go to the file once a third session writes.
    auto third = Logon();
    Exec(*third, QStringLiteral("create table t3 (x number)"));
    auto st = Conn->Prepare(QStringLiteral("select v from big order by id"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    st->Fetch(10, rows);
    writer->Commit();
    while (!st->Eof()) st->Fetch(100, rows);
    ASSERT_EQ(rows.size(), 500u);
    for (const auto& r : rows) ASSERT_EQ(r[0].toString(), QStringLiteral("1"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select min(v) from big")).At(0, 0).toString(), QStringLiteral("2"));
}

// A process killed in the middle of a transaction: at the next open the committed rows are
// there and the uncommitted ones are not, and the log names what was put back.
TEST(StandinRowLockFile, KilledProcessLeavesOnlyCommittedRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("standin.db"));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=StandinRowLockFile.DISABLED_ChildWritesAndWaits"), QStringLiteral("--gtest_also_run_disabled_tests")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRIN_ROWLOCK_CHILD_FILE"), file);
    child.setProcessEnvironment(env);
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    // The child says when its rows are written (one transaction committed, two open ones whose
    // rows are in the file), then waits to be killed.
    const QString ready = file + QStringLiteral(".ready");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo::exists(ready); }, 20000));
    RegisterStandinDriver();
    const QString saved = TStandinServer::DefaultDatabaseFile();
    // Meanwhile this program's logon or first write is refused, saying that another program
    // holds the file's write lock.
    {
        TStandinServer::SetDefaultDatabaseFile(file);
        struct TRestore {
            QString File;
            ~TRestore()
            {
                TStandinServer::CloseFileServer();
                TStandinServer::SetDefaultDatabaseFile(File);
            }
        } restore{saved};
        try {
            auto conn = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
            TStandinServer::ForConnectString(QStringLiteral("standin"))->SetLockTimeout(100);
            TOraLogon l;
            l.UserName = QStringLiteral("scott");
            l.Password = QStringLiteral("tiger");
            conn->BeginSession(l);
            auto st = conn->Prepare(QStringLiteral("insert into acc values (20, 200)"));
            TOraBinds none;
            st->Execute(none);
            ADD_FAILURE() << "the write went through";
        } catch (const rtl::EOraError& e) {
            EXPECT_EQ(e.Code(), 54);
            EXPECT_TRUE(e.Message().contains(QLatin1String("another program holds the write lock of the stand-in file"))) << e.Message().toStdString();
        }
    }
    child.kill();
    child.waitForFinished(10000);

    TStandinServer::SetDefaultDatabaseFile(file);
    struct TRestore {
        QString File;
        ~TRestore()
        {
            TStandinServer::CloseFileServer();
            TStandinServer::SetDefaultDatabaseFile(File);
        }
    } restore{saved};
    auto conn = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
    TOraLogon l;
    l.UserName = QStringLiteral("scott");
    l.Password = QStringLiteral("tiger");
    conn->BeginSession(l);
    auto st = conn->Prepare(QStringLiteral("select id, amount from acc order by id"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    while (!st->Eof()) st->Fetch(100, rows);
    QStringList got;
    for (const auto& r : rows) got << r[0].toString() + u',' + r[1].toString();
    EXPECT_EQ(got.join(u';'), QStringLiteral("1,10;2,20;3,30"));
    bool named = false;
    for (const auto& e : TStandinServer::ForConnectString(QStringLiteral("standin"))->Log())
        if (e.Kind == QLatin1String("recovery") && e.Text.contains(QLatin1String("rolled back"))) named = true;
    EXPECT_TRUE(named);
}

// The child of the test above (run only as that child).
TEST(StandinRowLockFile, DISABLED_ChildWritesAndWaits)
{
    const QString file = qEnvironmentVariable("KESTRIN_ROWLOCK_CHILD_FILE");
    if (file.isEmpty()) GTEST_SKIP();
    RegisterStandinDriver();
    TStandinServer::SetDefaultDatabaseFile(file);
    auto logon = [] {
        auto c = OraDriverFor(QStringLiteral("standin"))->Attach(QStringLiteral("standin"));
        TOraLogon l;
        l.UserName = QStringLiteral("scott");
        l.Password = QStringLiteral("tiger");
        c->BeginSession(l);
        return c;
    };
    auto a = logon();
    auto b = logon();
    auto exec = [](IOraConnection& c, const char* sql) {
        auto st = c.Prepare(QString::fromUtf8(sql));
        TOraBinds none;
        st->Execute(none);
    };
    exec(*a, "create table acc (id number primary key, amount number)");
    exec(*a, "insert into acc values (1, 10)");
    exec(*a, "insert into acc values (2, 20)");
    exec(*a, "insert into acc values (3, 30)");
    a->Commit();
    exec(*a, "update acc set amount = 99 where id = 1");
    exec(*a, "delete from acc where id = 2");
    exec(*a, "insert into acc values (7, 70)");
    exec(*b, "insert into acc values (8, 80)");   // takes the writer: A's rows go to the file
    exec(*b, "update acc set amount = 33 where id = 3");
    exec(*a, "insert into acc values (9, 90)");   // and B's
    QFile ready(file + QStringLiteral(".ready"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

} // namespace

// DDL another session commits is seen by the next statement, though a cursor of this session is
// still open (its rows stay as of its start) and its transaction too (kept, and ended as before);
// another session's uncommitted rows stay unseen.
TEST_F(StandinRowLockRules, DdlIsSeenAtOnceBesideAnOpenCursor)
{
    Run({"create table acc (id number primary key, amount number)", "insert into acc values (1, 10)", "create table gone (x number)",
         "create table kept (y number)"});
    Exec(*Conn, QStringLiteral("begin for i in 1..500 loop insert into gone values (i); end loop; end;"));
    Conn->Commit();
    Exec(*Conn, QStringLiteral("update acc set amount = 11 where id = 1"));
    auto st = Conn->Prepare(QStringLiteral("select x from gone order by x"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    st->Fetch(10, rows);
    auto other = Logon();
    for (const char* sql : {"drop table gone", "create table fresh (y number)", "alter table kept add (z number)", "insert into fresh values (5)"})
        Exec(*other, QString::fromUtf8(sql));
    // The next call, an array DML one here, sees them.
    auto insert = Conn->Prepare(QStringLiteral("insert into kept (y, z) values (:y, :z)"));
    TOraBinds array(2);
    array[0].Name = QStringLiteral("Y");
    array[1].Name = QStringLiteral("Z");
    array[0].Value = QVariantList{1, 2};
    array[1].Value = QVariantList{3, 4};
    for (TOraBind& b : array) {
        b.TypeCode = OraType::NUMBER;
        b.IsNull = false;
    }
    EXPECT_EQ(insert->ExecuteArray(array, 2), 2);
    const auto answer = [this](const char* sql) {
        QString value;
        const int code = Code([&] { value = Query(*Conn, QString::fromUtf8(sql)).At(0, 0).toString(); });
        return code ? QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0')) : value;
    };
    EXPECT_EQ(answer("select count(*) from gone"), QStringLiteral("ORA-00942"));
    EXPECT_EQ(answer("select count(*) from fresh"), QStringLiteral("0"));
    EXPECT_EQ(answer("select count(z) from kept"), QStringLiteral("2"));
    EXPECT_EQ(answer("select amount from acc where id = 1"), QStringLiteral("11"));
    EXPECT_EQ(answer("select sum(z) from kept"), QStringLiteral("7"));
    while (!st->Eof()) st->Fetch(100, rows);
    ASSERT_EQ(rows.size(), 500u);
    EXPECT_EQ(rows.back()[0].toString(), QStringLiteral("500"));
    Conn->Rollback();
    other->Commit();
    EXPECT_EQ(answer("select amount from acc where id = 1"), QStringLiteral("10"));
    EXPECT_EQ(answer("select y from fresh"), QStringLiteral("5"));
}
