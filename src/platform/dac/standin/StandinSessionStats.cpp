// Session statistics and long operations of the stand-in (see StandinSessionStats.h).

#include "platform/dac/standin/StandinSessionStats.h"

#include "platform/dac/standin/StandinSqlite.h"
#include "platform/dac/standin/StandinValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace dac::standin {

// Fills in the names of the statistics that CountCall and AddCpu feed. Value and SystemTotals
// report a number only while it is in FNames, so a counter added to CountCall needs its name here
// as well.
TStandinSessionStats::TStandinSessionStats()
{
    FNames[stat::UserCommits] = {QStringLiteral("user commits"), 1};
    FNames[stat::UserRollbacks] = {QStringLiteral("user rollbacks"), 1};
    FNames[stat::UserCalls] = {QStringLiteral("user calls"), 1};
    FNames[stat::CpuUsed] = {QStringLiteral("CPU used by this session"), 1};
    FNames[stat::ParseCountTotal] = {QStringLiteral("parse count (total)"), 64};
    FNames[stat::ExecuteCount] = {QStringLiteral("execute count"), 64};
}

// Replaces the name and class of a number already defined and leaves its values alone. Values
// stored before the number had a name show up once it is defined.
void TStandinSessionStats::DefineStatistic(int number, const QString& name, int statClass)
{
    std::lock_guard<std::mutex> lock(FLock);
    FNames[number] = {name, statClass};
}

// Values are keyed by session first, so the number is erased from each session's own map.
// CountCall does not look at FNames: it goes on counting under a removed number, and only the
// readers hide it.
void TStandinSessionStats::UndefineStatistic(int number)
{
    std::lock_guard<std::mutex> lock(FLock);
    FNames.erase(number);
    for (auto& [sid, values] : FValues) values.erase(number);
}

// Replaces what was counted so far instead of adding to it. For stat::CpuUsed the set value comes
// on top of the measured time: with 5 set and 30,000,000 ns measured, Value gives 8.
void TStandinSessionStats::SetStatistic(int sessionId, int number, qint64 value)
{
    std::lock_guard<std::mutex> lock(FLock);
    FValues[sessionId][number] = value;
}

// Takes no lock itself, because Value locks FLock and a std::mutex must not be locked twice by one
// thread.
qint64 TStandinSessionStats::Statistic(int sessionId, int number) const
{
    qint64 v = 0;
    return Value(sessionId, number, v) ? v : 0;
}

// Returns false, with value untouched, for a number that has no name. A named number gives true
// even for a session nothing is known about, whose value is then 0.
bool TStandinSessionStats::Value(int sessionId, int number, qint64& value) const
{
    std::lock_guard<std::mutex> lock(FLock);
    if (!FNames.count(number)) return false;
    value = 0;
    if (number == stat::CpuUsed) {
        const auto cpu = FCpuNs.find(sessionId);
        // Nanoseconds to whole centiseconds, the rest cut off: 25,000,000 ns reads as 2.
        if (cpu != FCpuNs.end()) value = cpu->second / 10'000'000;
    }
    // Looks up with find, since operator[] would add an entry for each session merely asked about
    // and cannot be used in a const method.
    const auto s = FValues.find(sessionId);
    if (s != FValues.end()) {
        const auto v = s->second.find(number);
        if (v != s->second.end()) value += v->second;
    }
    return true;
}

void TStandinSessionStats::AddLongOp(const TStandinLongOp& op)
{
    std::lock_guard<std::mutex> lock(FLock);
    FLongOps.push_back(op);
}

void TStandinSessionStats::ClearLongOps()
{
    std::lock_guard<std::mutex> lock(FLock);
    FLongOps.clear();
}

// Every known kind counts as a user call whether it succeeded or not; ok matters only for commits
// and rollbacks. A successful execute of "COMMIT" adds one each to user calls, execute count,
// parse count and user commits. Other kinds are left uncounted.
void TStandinSessionStats::CountCall(int sessionId, const QString& kind, const QString& text, bool ok)
{
    const bool execute = kind == QLatin1String("execute");
    const bool describe = kind == QLatin1String("describe");
    bool commit = kind == QLatin1String("commit");
    bool rollback = kind == QLatin1String("rollback");
    if (!execute && !describe && !commit && !rollback && kind != QLatin1String("fetch") && kind != QLatin1String("ping"))
        return;
    // A COMMIT or ROLLBACK statement ends the transaction as the call does.
    if (execute && ok) {
        const QStringView head = QStringView(text).trimmed();
        // The word must end where the match ends: "commit;" and "COMMIT WORK" pass, while
        // "commits" fails on the letter after the sixth character.
        const auto isWord = [&](QLatin1String word) {
            return head.startsWith(word, Qt::CaseInsensitive)
                && (head.size() == word.size() || !head.at(word.size()).isLetterOrNumber());
        };
        // ROLLBACK TO a savepoint leaves the transaction open, so it is not counted as a rollback.
        if (isWord(QLatin1String("commit"))) commit = true;
        else if (isWord(QLatin1String("rollback")) && !head.contains(QLatin1String(" to "), Qt::CaseInsensitive))
            rollback = true;
    }
    // Locked only now, so that the text is examined without holding up other sessions.
    std::lock_guard<std::mutex> lock(FLock);
    std::map<int, qint64>& v = FValues[sessionId];
    ++v[stat::UserCalls];
    if (execute) ++v[stat::ExecuteCount];
    if (execute || describe) ++v[stat::ParseCountTotal];
    if (commit && ok) ++v[stat::UserCommits];
    if (rollback && ok) ++v[stat::UserRollbacks];
}

// Keeps nanoseconds and leaves the division to the readers, so that short calls add up: four calls
// of 3,000,000 ns make 1 centisecond, where dividing each one would give 0.
void TStandinSessionStats::AddCpu(int sessionId, qint64 nanoseconds)
{
    if (nanoseconds <= 0) return;
    std::lock_guard<std::mutex> lock(FLock);
    FCpuNs[sessionId] += nanoseconds;
}

// Moves the session's counts to the ended totals and erases them under one lock, so SystemTotals
// finds them on exactly one side. A second call for the same id adds nothing, and an id used again
// starts from zero.
void TStandinSessionStats::SessionEnded(int sessionId)
{
    std::lock_guard<std::mutex> lock(FLock);
    // What the session counted stays in the system's totals.
    if (const auto s = FValues.find(sessionId); s != FValues.end())
        for (const auto& [number, value] : s->second) FEnded[number] += value;
    if (const auto cpu = FCpuNs.find(sessionId); cpu != FCpuNs.end()) FEndedCpuNs += cpu->second;
    FValues.erase(sessionId);
    FCpuNs.erase(sessionId);
}

// Starts from the names, so each defined statistic has an entry even when nothing was counted;
// values under undefined numbers are passed over below.
std::map<int, qint64> TStandinSessionStats::SystemTotals() const
{
    std::lock_guard<std::mutex> lock(FLock);
    std::map<int, qint64> totals;
    for (const auto& [number, name] : FNames) {
        (void)name;
        const auto ended = FEnded.find(number);
        totals[number] = ended == FEnded.end() ? 0 : ended->second;
    }
    for (const auto& [sid, values] : FValues)
        for (const auto& [number, value] : values)
            if (totals.count(number)) totals[number] += value;
    // The nanoseconds of all sessions are summed before the division. Two sessions of 6,000,000 ns
    // each give 1 here although each alone shows 0, so the total can exceed the sum of the
    // sessions' values.
    if (totals.count(stat::CpuUsed)) {
        qint64 ns = FEndedCpuNs;
        for (const auto& [sid, cpu] : FCpuNs) ns += cpu;
        totals[stat::CpuUsed] += ns / 10'000'000;
    }
    return totals;
}

// The views read the inner arrays by position ($[0] number, $[1] name, $[2] class), so their order
// must stay. The lock covers only the copying, not the writing of the JSON text.
QString TStandinSessionStats::NamesJson() const
{
    QJsonArray list;
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (const auto& [number, name] : FNames) list.append(QJsonArray{number, name.first, name.second});
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QString TStandinSessionStats::LongOpsJson() const
{
    // Invalid or null values become JSON null, which json_extract returns as SQL NULL. The two
    // helpers below do the same for invalid dates and for empty texts, which Oracle treats as
    // null.
    const auto value = [](const QVariant& v) { return v.isValid() && !v.isNull() ? QJsonValue::fromVariant(v) : QJsonValue(); };
    const auto date = [](const db::TCalendarValue& d) {
        return d.IsValid() ? QJsonValue(CalendarStorageText(d.WithKind(db::TCalendarValue::ckDate))) : QJsonValue();
    };
    const auto text = [](const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); };
    QJsonArray list;
    std::lock_guard<std::mutex> lock(FLock);
    for (const TStandinLongOp& op : FLongOps) {
        QJsonObject o;
        // These keys must match the paths in the V$SESSION_LONGOPS query: json_extract gives NULL
        // for a path it does not find, so a misspelt key shows as an empty column and not as an
        // error.
        o[QStringLiteral("sid")] = op.Sid;
        o[QStringLiteral("serial")] = op.Serial;
        o[QStringLiteral("opname")] = text(op.OpName);
        o[QStringLiteral("target")] = text(op.Target);
        o[QStringLiteral("target_desc")] = text(op.TargetDesc);
        o[QStringLiteral("sofar")] = value(op.SoFar);
        o[QStringLiteral("totalwork")] = value(op.TotalWork);
        o[QStringLiteral("units")] = text(op.Units);
        o[QStringLiteral("start_time")] = date(op.StartTime);
        o[QStringLiteral("last_update_time")] = date(op.LastUpdateTime);
        o[QStringLiteral("time_remaining")] = op.TimeRemaining;
        o[QStringLiteral("elapsed_seconds")] = op.ElapsedSeconds;
        o[QStringLiteral("context")] = op.Context;
        o[QStringLiteral("message")] = text(op.Message);
        o[QStringLiteral("sql_id")] = text(op.SqlId);
        o[QStringLiteral("sql_plan_operation")] = text(op.SqlPlanOperation);
        o[QStringLiteral("sql_plan_options")] = text(op.SqlPlanOptions);
        o[QStringLiteral("qcsid")] = value(op.Qcsid);
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

namespace {

// The pointer is the one given to RegisterSessionStatFunctions.
TStandinSessionStats* Stats(sqlite3_context* c) { return static_cast<TStandinSessionStats*>(sqlite3_user_data(c)); }

void ResultJson(sqlite3_context* c, const QString& json)
{
    const QByteArray b = json.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, as b is gone when this function returns.
    // The length is in UTF-8 bytes, not characters.
    sqlite3_result_text(c, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void FnStatNames(sqlite3_context* c, int, sqlite3_value**) { ResultJson(c, Stats(c)->NamesJson()); }
void FnLongOps(sqlite3_context* c, int, sqlite3_value**) { ResultJson(c, Stats(c)->LongOpsJson()); }
void FnStatValue(sqlite3_context* c, int, sqlite3_value** argv)
{
    qint64 v = 0;
    // NULL is tested first because sqlite3_value_int reads it as 0, which would ask for session 0
    // or statistic 0.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
        || !Stats(c)->Value(sqlite3_value_int(argv[0]), sqlite3_value_int(argv[1]), v)) {
        sqlite3_result_null(c);
        return;
    }
    sqlite3_result_int64(c, v);
}

} // namespace

// SQLite gets no destructor for stats and so does not own it: the object must outlive the
// connection. The functions are not marked deterministic, since their results change from call to
// call.
void RegisterSessionStatFunctions(sqlite3* db, TStandinSessionStats* stats)
{
    sqlite3_create_function_v2(db, "KS_STATNAMES", 0, SQLITE_UTF8, stats, FnStatNames, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_LONGOPS", 0, SQLITE_UTF8, stats, FnLongOps, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_STAT_VALUE", 2, SQLITE_UTF8, stats, FnStatValue, nullptr, nullptr, nullptr);
}

// The queries also call KS_SESSIONS and KS_SESSION_ID, which RegisterSessionStatFunctions does not
// register, so the connection needs those too. V$SESSTAT pairs each session with each name: 3
// sessions and 6 names give 18 rows. Names such as STATISTIC# stand unquoted here, while SQLite
// takes "#" only in a quoted name; JoinTokens writes such words in quotes.
const std::vector<std::pair<const char*, const char*>>& SessionStatViews()
{
    static const std::vector<std::pair<const char*, const char*>> views = {
        {"V$STATNAME", "SELECT json_extract(N.value, '$[0]') AS STATISTIC#, json_extract(N.value, '$[1]') AS NAME,"
                       " json_extract(N.value, '$[2]') AS CLASS, json_extract(N.value, '$[0]') AS STAT_ID"
                       " FROM json_each(KS_STATNAMES()) N"},
        // Every session has every statistic.
        {"V$SESSTAT", "SELECT json_extract(S.value, '$.sid') AS SID, json_extract(N.value, '$[0]') AS STATISTIC#,"
                      " KS_STAT_VALUE(json_extract(S.value, '$.sid'), json_extract(N.value, '$[0]')) AS VALUE"
                      " FROM json_each(KS_SESSIONS()) S, json_each(KS_STATNAMES()) N"},
        {"V$MYSTAT", "SELECT KS_SESSION_ID() AS SID, json_extract(N.value, '$[0]') AS STATISTIC#,"
                     " KS_STAT_VALUE(KS_SESSION_ID(), json_extract(N.value, '$[0]')) AS VALUE"
                     " FROM json_each(KS_STATNAMES()) N"},
        {"V$SESSION_LONGOPS",
         "SELECT json_extract(L.value, '$.sid') AS SID, json_extract(L.value, '$.serial') AS SERIAL#,"
         " json_extract(L.value, '$.opname') AS OPNAME, json_extract(L.value, '$.target') AS TARGET,"
         " json_extract(L.value, '$.target_desc') AS TARGET_DESC, json_extract(L.value, '$.sofar') AS SOFAR,"
         " json_extract(L.value, '$.totalwork') AS TOTALWORK, json_extract(L.value, '$.units') AS UNITS,"
         " json_extract(L.value, '$.start_time') AS START_TIME, json_extract(L.value, '$.last_update_time') AS LAST_UPDATE_TIME,"
         " NULL AS TIMESTAMP, json_extract(L.value, '$.time_remaining') AS TIME_REMAINING,"
         " json_extract(L.value, '$.elapsed_seconds') AS ELAPSED_SECONDS, json_extract(L.value, '$.context') AS CONTEXT,"
         " json_extract(L.value, '$.message') AS MESSAGE, NULL AS USERNAME, json_extract(L.value, '$.sql_id') AS SQL_ID,"
         " json_extract(L.value, '$.start_time') AS SQL_EXEC_START,"
         " json_extract(L.value, '$.sql_plan_operation') AS SQL_PLAN_OPERATION,"
         " json_extract(L.value, '$.sql_plan_options') AS SQL_PLAN_OPTIONS, json_extract(L.value, '$.qcsid') AS QCSID,"
         " 0 AS CON_ID FROM json_each(KS_LONGOPS()) L"},
    };
    return views;
}

// Only the difference between two readings on one thread is a call's time. A failed read gives 0.
qint64 ThreadCpuNanoseconds()
{
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 ThreadCpuNanosecondsCoarse()
{
    using std::chrono::steady_clock;
    constexpr auto kReadEvery = std::chrono::milliseconds(1);
    thread_local steady_clock::time_point readAt;
    // The -1 forces a real read on the thread's first call.
    thread_local qint64 read = -1, given = 0;
    const steady_clock::time_point now = steady_clock::now();
    if (read < 0 || now - readAt >= kReadEvery) {
        read = ThreadCpuNanoseconds();
        readAt = now;
        // The real time may lie behind an estimate already given. After a read of 5,000,000 ns, a
        // call 0.4 ms later gets 5,400,000; if the next read says 5,100,000, the answer stays at
        // 5,400,000 until the thread's time passes it.
        given = std::max(given, read);
    } else {
        // Each estimate starts from the last real read, not from the last estimate, so errors do
        // not pile up.
        given = std::max(given, read + std::chrono::duration_cast<std::chrono::nanoseconds>(now - readAt).count());
    }
    return given;
}

} // namespace dac::standin
