#pragma once
// Session statistics and long operations of the stand-in: what v$statname, v$sesstat, v$mystat
// and v$session_longops show.
//
// The stand-in counts per session only what it can count truly, under numbers of its own:
// "user calls" (every call of the client: execute, describe, fetch, commit, rollback, ping),
// "execute count" (executes), "parse count (total)" (executes and describes: each parses its
// text), "user commits" and "user rollbacks" (the calls and the COMMIT / ROLLBACK statements)
// and "CPU used by this session" (the thread time of its execute and describe calls and the
// time of its fetch calls, which wait on nothing, in centiseconds). Tests define further names and set any statistic of a session; every session
// has every statistic, 0 until counted or set, as Oracle shows them. The stand-in runs no long
// operations: v$session_longops holds only the rows a test adds.

#include "platform/data/CalendarValue.h"

#include <QString>
#include <QVariant>

#include <map>
#include <mutex>
#include <vector>

struct sqlite3;

namespace dac::standin {

// The numbers the stand-in counts under.
namespace stat {
constexpr int UserCommits = 6;
constexpr int UserRollbacks = 7;
constexpr int UserCalls = 8;
constexpr int CpuUsed = 19;
constexpr int ParseCountTotal = 700;
constexpr int ExecuteCount = 704;
} // namespace stat

// A long operation as v$session_longops shows it (a test's row).
struct TStandinLongOp {
    int Sid = 0;
    int Serial = 1;
    QString OpName, Target, TargetDesc;
    QVariant SoFar, TotalWork;   // null when invalid
    QString Units;
    db::TCalendarValue StartTime, LastUpdateTime;
    qint64 TimeRemaining = 0;
    qint64 ElapsedSeconds = 0;
    qint64 Context = 0;
    QString Message;
    QString SqlId;
    QString SqlPlanOperation, SqlPlanOptions;
    QVariant Qcsid;
};

class TStandinSessionStats {
public:
    TStandinSessionStats();

    // ---- for tests
    // Adds (or renames) a statistic of v$statname.
    void DefineStatistic(int number, const QString& name, int statClass = 1);
    // Removes a statistic from v$statname (its values go with it).
    void UndefineStatistic(int number);
    void SetStatistic(int sessionId, int number, qint64 value);
    // A session's value (0 when never counted or set).
    qint64 Statistic(int sessionId, int number) const;
    void AddLongOp(const TStandinLongOp& op);
    void ClearLongOps();

    // ---- for the sessions
    // Counts one client call of a kind as the session log names it ("execute", "fetch", ...).
    void CountCall(int sessionId, const QString& kind, const QString& text, bool ok);
    void AddCpu(int sessionId, qint64 nanoseconds);
    void SessionEnded(int sessionId);

    // The views' rows, as JSON arrays: [[number, name, class], ...] and [{sid, ...}, ...].
    QString NamesJson() const;
    QString LongOpsJson() const;
    // The value v$sesstat shows, or no value for a number v$statname lacks.
    bool Value(int sessionId, int number, qint64& value) const;
    // Each statistic summed over all sessions since the server began, ended ones included.
    std::map<int, qint64> SystemTotals() const;

private:
    mutable std::mutex FLock;
    std::map<int, std::pair<QString, int>> FNames;        // number -> name, class
    std::map<int, std::map<int, qint64>> FValues;         // session -> number -> value
    std::map<int, qint64> FCpuNs;                         // session -> thread time of its calls
    std::map<int, qint64> FEnded;                         // number -> what ended sessions counted
    qint64 FEndedCpuNs = 0;
    std::vector<TStandinLongOp> FLongOps;
};

// The views' functions (KS_STATNAMES, KS_STAT_VALUE, KS_LONGOPS) on a session's connection.
void RegisterSessionStatFunctions(sqlite3* db, TStandinSessionStats* stats);
// The views, as SYS view name and defining query.
const std::vector<std::pair<const char*, const char*>>& SessionStatViews();
// The calling thread's CPU time in nanoseconds.
qint64 ThreadCpuNanoseconds();
// The same, read from the system at most once a millisecond on each thread: the read is a
// system call, dearer on a virtual machine than a short INSERT's own work, and a script sends
// thousands of statements a second. Between reads the steady clock's time since the last read
// is added (the thread taken to have run), and the value never goes back: a call's figure is off
// by less than a millisecond, and a wait longer than that is read, not counted.
qint64 ThreadCpuNanosecondsCoarse();

} // namespace dac::standin
