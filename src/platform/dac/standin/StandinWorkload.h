#pragma once
// The stand-in's workload repository: what DBMS_WORKLOAD_REPOSITORY, DBA_HIST_SNAPSHOT and
// DBA_HIST_DATABASE_INSTANCE show.
//
// The server keeps a bounded statement cache of its own figures (executions, elapsed and CPU
// time, rows, by the text's SQL_ID). CREATE_SNAPSHOT records a snapshot: its time (the server's
// clock), the statistics the stand-in counts summed over all sessions since start (those of
// ended sessions included, as v$sysstat keeps them) and the cache's figures. AWR_REPORT_TEXT and
// AWR_REPORT_HTML, read through TABLE(...), lay out the difference between two snapshots of one
// database and instance: a header, the load profile per second and per transaction and the
// statements by elapsed time. An unknown database, instance or snapshot, or a begin that is not
// before the end, is refused with the application error Oracle raises, naming it.

#include "platform/data/CalendarValue.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace dac::standin {

class TStandinSessionStats;

// Oracle's SQL_ID of a statement text (the last 64 bits of the MD5 of the text and a NUL, in
// 13 base-32 digits).
QString SqlIdOf(const QString& text);
// What identifies a text in the cache: its SQL_ID, its HASH_VALUE (the digest's last 32-bit
// word) and the address the stand-in gives its cursor (16 hexadecimal digits).
struct TStandinSqlIds {
    QString SqlId;
    quint32 HashValue = 0;
    QString Address;
};
TStandinSqlIds SqlIdsOf(const QString& text);
// The statement cache's key of a text (and the cursor cache's): made once a statement, by the
// server as it notes it. Texts are compared where keys meet.
size_t StatementTextHash(const QString& text);

// One statement of the cache, as v$sql counts it.
struct TStandinStatementFigures {
    QString SqlId;
    QString Text;
    qint64 Executions = 0;
    qint64 ElapsedNs = 0;
    qint64 CpuNs = 0;
    qint64 Rows = 0;
    size_t TextHash = 0;   // the statement cache's key of Text
};

struct TStandinSnapshot {
    int SnapId = 0;
    db::TCalendarValue Begin, End;       // the interval it closes
    std::map<int, qint64> Statistics;    // number -> system total at the snapshot
    // SQL_ID -> figures at the snapshot, of the statements that changed since the one before.
    std::map<QString, TStandinStatementFigures> Statements;
};

class TStandinWorkload {
public:
    TStandinWorkload(TStandinSessionStats& stats, std::function<QString()> version);

    qint64 Dbid() const { return FDbid; }
    int InstanceNumber() const { return 1; }
    QString DbName() const { return QStringLiteral("STANDIN"); }
    QString InstanceName() const { return QStringLiteral("standin"); }
    db::TCalendarValue StartupTime() const { return FStartup; }
    void SetStartupTime(const db::TCalendarValue& time);

    // ---- the statement cache (the sessions count each execute and fetch)
    void CountStatement(const QString& text, bool execute, qint64 elapsedNs, qint64 cpuNs, qint64 rows);
    // The same with the text's StatementTextHash made already.
    void CountStatement(const QString& text, size_t hash, bool execute, qint64 elapsedNs, qint64 cpuNs, qint64 rows);
    // The most statements it keeps; the least recently used goes first.
    void SetStatementCapacity(int statements);
    std::vector<TStandinStatementFigures> Statements() const;

    // ---- snapshots
    // Records one at `now`; its id.
    int CreateSnapshot(const db::TCalendarValue& now);
    std::vector<TStandinSnapshot> Snapshots() const;
    void ClearSnapshots();

    // The report's lines between two snapshots; false with Oracle's message in `error`.
    bool Report(bool html, const QString& dbid, const QString& instance, const QString& beginId, const QString& endId,
                QStringList& lines, QString& error) const;

    // The rows of the views as JSON arrays.
    QString SnapshotsJson() const;
    QString InstancesJson() const;

private:
    // Under FLock.
    void FillSqlIds() const;
    static void Add(TStandinStatementFigures& f, bool execute, qint64 elapsedNs, qint64 cpuNs, qint64 rows);
    TStandinSessionStats& FStats;
    std::function<QString()> FVersion;
    qint64 FDbid = 1;
    db::TCalendarValue FStartup;
    mutable std::mutex FLock;
    // The cache, most recently used first, and its index by text.
    // A statement's SQL_ID is worked out as the cache is read, not as each statement runs.
    mutable std::list<TStandinStatementFigures> FCache;
    // By the text's StatementTextHash.
    struct TSame {
        size_t operator()(size_t h) const { return h; }
    };
    std::unordered_multimap<size_t, std::list<TStandinStatementFigures>::iterator, TSame> FCacheIndex;
    void DropOldest();
    int FCapacity = 2000;
    qsizetype FCachedText = 0;   // UTF-16 units of the texts kept
    std::vector<TStandinSnapshot> FSnapshots;
    std::map<QString, TStandinStatementFigures> FLastKept;   // SQL_ID -> as the last snapshot kept it
};

// KS_AWR_SNAPSHOTS, KS_AWR_INSTANCES and KS_AWR_REPORT on a session's connection.
void RegisterWorkloadFunctions(sqlite3* db, TStandinWorkload* workload);
// The views, as SYS view name and defining query.
const std::vector<std::pair<const char*, const char*>>& WorkloadViews();
// Their columns' types, as the dictionary records them: view, column, type.
const std::vector<std::array<const char*, 3>>& WorkloadViewColumns();

} // namespace dac::standin
