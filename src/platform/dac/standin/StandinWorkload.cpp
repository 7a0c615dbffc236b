// The stand-in's workload repository (see StandinWorkload.h).

#include "platform/dac/standin/StandinWorkload.h"

#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/StandinSessionParts.h"
#include "platform/dac/standin/StandinSessionStats.h"
#include "platform/dac/standin/StandinSql.h"
#include "platform/dac/standin/StandinValues.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <bit>
#include <cstring>

namespace dac::standin {

namespace {
// The most statement text (in UTF-16 units) the cache keeps.
constexpr qsizetype kMaxCachedText = 32 * 1024 * 1024;
} // namespace

// Hashes the UTF-8 text plus a terminating zero byte with MD5 and derives the three identifiers
// from different parts of the 16-byte digest. The text is taken as it stands, so a change of case
// or spacing gives other identifiers.
TStandinSqlIds SqlIdsOf(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // The zero byte is part of the hashed input; without it every identifier would come out
    // different.
    bytes.append('\0');
    const QByteArray d = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    // The digest's last two 32-bit words, little-endian, the first of them the high half.
    const auto word = [&](int at) {
        // Builds the word from its highest byte down, so the result is the same on a machine of
        // either byte order. Bytes 01 02 00 00 give 0x0201, which is 513.
        quint32 w = 0;
        for (int i = 3; i >= 0; --i) w = (w << 8) | quint8(d[at + i]);
        return quint64(w);
    };
    TStandinSqlIds ids;
    // The hash value is the low half of the same 64-bit number that the SQL id encodes, so the two
    // agree with each other.
    ids.HashValue = quint32(word(12));
    quint64 n = (word(8) << 32) | word(12);
    // Base-32 digits: the ten figures and the lowercase letters without e, i, l and o.
    static const char alphabet[] = "0123456789abcdfghjkmnpqrstuvwxyz";
    // Thirteen digits of five bits hold 65 bits, enough for the 64-bit number. The string starts
    // as all zeros, so a small number stays padded on the left.
    QString id(13, u'0');
    // Fills the digits from the right and stops early once nothing is left. For n = 33 the last
    // digit is 33 & 31 = 1, then n becomes 1 and gives another 1, so the id ends in "11" after
    // eleven zeros.
    for (int i = 12; i >= 0 && n; --i, n >>= 5) id[i] = QLatin1Char(alphabet[n & 31]);
    ids.SqlId = id;
    // The address comes from the first eight digest bytes, as 16 uppercase hex digits, and shares
    // no bytes with the id.
    ids.Address = QString::fromLatin1(d.left(8).toHex().toUpper());
    return ids;
}

QString SqlIdOf(const QString& text)
{
    return SqlIdsOf(text).SqlId;
}

// The version is kept as a function and called whenever a report or the instance view needs it, so
// a later change of its answer shows up there. It may be empty, in which case the version is
// blank.
TStandinWorkload::TStandinWorkload(TStandinSessionStats& stats, std::function<QString()> version)
    : FStats(stats), FVersion(std::move(version))
{
}

// Sets the start of the first snapshot's interval. Snapshots already made keep the Begin they
// copied, while the startup column of the views follows the new value for all of them.
void TStandinWorkload::SetStartupTime(const db::TCalendarValue& time)
{
    std::lock_guard<std::mutex> lock(FLock);
    FStartup = time.WithKind(db::TCalendarValue::ckTimestamp, 3);
}

// Hash for the cache's index only. Different texts may share a value, so callers compare the text
// as well.
size_t StatementTextHash(const QString& text)
{
    // A script's statements are long and nearly all new: their UTF-16 units are taken eight bytes
    // at a time (a rotate, an xor and a multiply each), then the bits are spread.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    const size_t n = size_t(text.size()) * sizeof(QChar);
    // The byte length goes into the seed, so a text and the same text followed by zero units
    // differ although the padded tail below looks alike.
    quint64 h = 0x9E3779B97F4A7C15ull ^ n;
    constexpr quint64 k = 0x517CC1B727220A95ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The copy through memcpy avoids an unaligned or wrongly typed read of the character data.
        quint64 w;
        std::memcpy(&w, bytes + i, 8);
        h = (std::rotl(h, 5) ^ w) * k;
    }
    // The remaining 0 to 6 bytes are padded with zeros to one more word. This step also runs when
    // nothing remains.
    quint64 w = 0;
    std::memcpy(&w, bytes + i, n - i);
    h = (std::rotl(h, 5) ^ w) * k;
    h ^= h >> 32;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return size_t(h);
}

// Looks only at the front of the cache before hashing, so the second count of a statement that is
// still the latest costs one text comparison. Otherwise the hash is computed with the lock
// released, and the other overload does the full lookup.
void TStandinWorkload::CountStatement(const QString& text, bool execute, qint64 elapsedNs, qint64 cpuNs, qint64 rows)
{
    {
        // This lock must end with the block: the overload called below takes the same
        // non-recursive mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(FLock);
        // A statement is counted as it starts and again as it ends: the latest is looked up first.
        if (!FCache.empty() && FCache.front().Text == text) {
            Add(FCache.front(), execute, elapsedNs, cpuNs, rows);
            return;
        }
    }
    CountStatement(text, StatementTextHash(text), execute, elapsedNs, cpuNs, rows);
}

// Finds or creates the statement's entry, moves it to the front and adds the figures. The caller
// must pass the hash that StatementTextHash gives for this text, or the same text could be cached
// twice.
void TStandinWorkload::CountStatement(const QString& text, size_t hash, bool execute, qint64 elapsedNs, qint64 cpuNs, qint64 rows)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Checked again because another thread may have changed the front since the first overload let
    // go of the lock. The hash comparison comes first as it is cheap.
    if (!FCache.empty() && FCache.front().TextHash == hash && FCache.front().Text == text) {
        Add(FCache.front(), execute, elapsedNs, cpuNs, rows);
        return;
    }
    // Several texts can share a hash, so the whole range is searched for the exact text.
    const auto range = FCacheIndex.equal_range(hash);
    auto it = std::find_if(range.first, range.second, [&](const auto& e) { return e.second->Text == text; });
    if (it == range.second) {
        // Bounded by statements and by their text: the least recently used go first.
        while (!FCache.empty() && (int(FCache.size()) >= FCapacity || FCachedText + text.size() > kMaxCachedText)) DropOldest();
        // Room was made before this entry is added, so it cannot be the one dropped. The loop also
        // ends on an empty cache, so a single text longer than the limit is still kept, alone.
        TStandinStatementFigures f;
        f.Text = text;
        f.TextHash = hash;
        FCache.push_front(std::move(f));
        // FCachedText must always equal the summed length of the cached texts; DropOldest
        // subtracts the same length again.
        FCachedText += text.size();
        it = FCacheIndex.emplace(hash, FCache.begin());
    } else if (it->second != FCache.begin()) {
        // Splicing moves the list node without copying it, so the iterator held by the index stays
        // valid.
        FCache.splice(FCache.begin(), FCache, it->second);
    }
    Add(*it->second, execute, elapsedNs, cpuNs, rows);
}

// Adds one count to an entry; the caller holds FLock. Negative figures count as zero, so the
// totals never go down. With execute false only time and rows are added, which lets a statement be
// counted twice yet executed once.
void TStandinWorkload::Add(TStandinStatementFigures& f, bool execute, qint64 elapsedNs, qint64 cpuNs, qint64 rows)
{
    if (execute) ++f.Executions;
    f.ElapsedNs += std::max<qint64>(elapsedNs, 0);
    f.CpuNs += std::max<qint64>(cpuNs, 0);
    f.Rows += std::max<qint64>(rows, 0);
}

// Removes the entry at the back of the list, the least recently used. The caller holds FLock and
// must make sure the cache is not empty.
void TStandinWorkload::DropOldest()
{
    const auto last = std::prev(FCache.end());
    // Other texts may have the same hash, so the index entry is recognised by its list iterator.
    // It has to go before the list node does, or the index would point at a freed entry.
    const auto range = FCacheIndex.equal_range(last->TextHash);
    for (auto e = range.first; e != range.second; ++e)
        if (e->second == last) {
            // Erasing invalidates e, so the loop must stop here.
            FCacheIndex.erase(e);
            break;
        }
    FCachedText -= last->Text.size();
    FCache.pop_back();
}

// The MD5 is put off until an id is asked for, which keeps counting cheap, and is then stored in
// the entry so that each text is hashed once while it stays cached. It writes to the cache
// although it is const, so the caller must hold FLock.
void TStandinWorkload::FillSqlIds() const
{
    for (TStandinStatementFigures& f : FCache)
        if (f.SqlId.isEmpty()) f.SqlId = SqlIdOf(f.Text);
}

// A capacity of zero or less becomes 1. A smaller capacity takes effect at once by dropping the
// oldest entries, whose figures are lost: such a statement starts from zero if it is seen again.
void TStandinWorkload::SetStatementCapacity(int statements)
{
    std::lock_guard<std::mutex> lock(FLock);
    FCapacity = std::max(1, statements);
    while (int(FCache.size()) > FCapacity) DropOldest();
}

// Returns a copy, the most recently used statement first, with the SQL ids filled in.
std::vector<TStandinStatementFigures> TStandinWorkload::Statements() const
{
    std::lock_guard<std::mutex> lock(FLock);
    FillSqlIds();
    return std::vector<TStandinStatementFigures>(FCache.begin(), FCache.end());
}

// Closes the interval since the previous snapshot and returns the new id. The statistics and
// statement figures stored are running totals, not differences; Report subtracts one snapshot from
// another.
int TStandinWorkload::CreateSnapshot(const db::TCalendarValue& now)
{
    // Read before the lock is taken, so FLock is not held during the call into the statistics.
    const std::map<int, qint64> totals = FStats.SystemTotals();
    std::lock_guard<std::mutex> lock(FLock);
    TStandinSnapshot s;
    // Ids run 1, 2, 3 and start at 1 again after ClearSnapshots. Each interval begins where the
    // one before ended, and the first begins at the startup time.
    s.SnapId = FSnapshots.empty() ? 1 : FSnapshots.back().SnapId + 1;
    s.Begin = FSnapshots.empty() ? FStartup : FSnapshots.back().End;
    s.End = now.WithKind(db::TCalendarValue::ckTimestamp, 3);
    s.Statistics = totals;
    // The figures summed by SQL_ID (two texts of one id add up, as Oracle's children do); a
    // snapshot keeps those that changed since the one before.
    std::map<QString, TStandinStatementFigures> sums;
    // The ids must be there before the loop, which groups by them.
    FillSqlIds();
    for (const TStandinStatementFigures& f : FCache) {
        TStandinStatementFigures& sum = sums[f.SqlId];
        // Where texts share an id, the first one met is kept, which is the most recently used.
        if (sum.Text.isEmpty()) sum.Text = f.Text;
        sum.SqlId = f.SqlId;
        sum.Executions += f.Executions;
        sum.ElapsedNs += f.ElapsedNs;
        sum.CpuNs += f.CpuNs;
        sum.Rows += f.Rows;
    }
    for (auto& [id, f] : sums) {
        // FLastKept holds the totals last stored for each id, so it must be updated together with
        // s.Statements. With 5 executions at snapshots 1 and 2 and 8 at snapshot 3, and time and
        // rows changing alike, only snapshots 1 and 3 store the statement.
        TStandinStatementFigures& last = FLastKept[id];
        if (last.Executions == f.Executions && last.ElapsedNs == f.ElapsedNs && last.Rows == f.Rows) continue;
        last = f;
        s.Statements[id] = f;
    }
    // The local snapshot is moved away here, so the id is read back from the vector.
    FSnapshots.push_back(std::move(s));
    return FSnapshots.back().SnapId;
}

// Returns a copy, so a caller can go on reading while snapshots are added or cleared.
std::vector<TStandinSnapshot> TStandinWorkload::Snapshots() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FSnapshots;
}

// Both must be cleared together: if FLastKept stayed, statements unchanged since then would be
// missing from the next snapshot, with no earlier one to supply them. The statement cache keeps
// its figures.
void TStandinWorkload::ClearSnapshots()
{
    std::lock_guard<std::mutex> lock(FLock);
    FSnapshots.clear();
    FLastKept.clear();
}

// The rows of DBA_HIST_SNAPSHOT as a JSON array, in ascending id order. The keys must match the
// paths in WorkloadViews.
QString TStandinWorkload::SnapshotsJson() const
{
    QJsonArray list;
    std::lock_guard<std::mutex> lock(FLock);
    const QString startup = CalendarStorageText(FStartup);
    for (const TStandinSnapshot& s : FSnapshots) {
        QJsonObject o;
        o[QStringLiteral("snap_id")] = s.SnapId;
        o[QStringLiteral("dbid")] = FDbid;
        o[QStringLiteral("inst")] = InstanceNumber();
        o[QStringLiteral("startup")] = startup;
        o[QStringLiteral("begin")] = CalendarStorageText(s.Begin);
        o[QStringLiteral("end")] = CalendarStorageText(s.End);
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// A JSON array with a single object, so that json_each gives the view one row. The keys must match
// the paths in WorkloadViews.
QString TStandinWorkload::InstancesJson() const
{
    QJsonObject o;
    o[QStringLiteral("dbid")] = FDbid;
    o[QStringLiteral("inst")] = InstanceNumber();
    o[QStringLiteral("version")] = FVersion ? FVersion() : QString();
    o[QStringLiteral("db_name")] = DbName();
    o[QStringLiteral("instance_name")] = InstanceName();
    {
        // The lock covers only the startup time; the version function above is called without it.
        std::lock_guard<std::mutex> lock(FLock);
        o[QStringLiteral("startup")] = CalendarStorageText(FStartup);
    }
    return QString::fromUtf8(QJsonDocument(QJsonArray{o}).toJson(QJsonDocument::Compact));
}

namespace {

// A whole number as the report's arguments give it (a NUMBER's text); false for another text.
bool WholeNumber(const QString& text, qint64& value)
{
    // Plain integers are read directly, which keeps all 64 bits exact. Other forms go through a
    // double: "1.0" and "1e3" give 1 and 1000, while "1.5", an empty text or a word is refused.
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    if (ok) return true;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || d != double(qint64(d))) return false;
    value = qint64(d);
    return true;
}

// Without seconds the stamp is 15 characters long and with them 18, the widths of the text
// report's columns.
QString Stamp(const db::TCalendarValue& v, bool seconds)
{
    return FormatOraDate(v.WithKind(db::TCalendarValue::ckDate), seconds ? QStringLiteral("DD-Mon-RR HH24:MI:SS")
                                                                         : QStringLiteral("DD-Mon-RR HH24:MI"));
}

QString Fixed(double v, int decimals = 1) { return QString::number(v, 'f', decimals); }

// One line of the load profile, shared by the text and HTML forms.
struct TLoadRow {
    const char* Name;
    double PerSecond;
    double PerTransaction;   // < 0: none
};

// What one statement did between the two snapshots, as opposed to the running totals that
// snapshots keep.
struct TTopSql {
    QString SqlId, Text;
    qint64 Executions = 0;
    double ElapsedSeconds = 0;
};

} // namespace

// Checks the arguments, works out the differences between the two snapshots and writes them as
// text or HTML lines. On failure it returns false with an Oracle-style message in error and leaves
// lines untouched. The checks run in a fixed order: database and instance, begin snapshot, end
// snapshot, then their order.
bool TStandinWorkload::Report(bool html, const QString& dbidText, const QString& instText, const QString& beginText,
                              const QString& endText, QStringList& lines, QString& error) const
{
    qint64 dbid = 0, inst = 0, bid = 0, eid = 0;
    const bool dbidOk = WholeNumber(dbidText, dbid), instOk = WholeNumber(instText, inst);
    if (!dbidOk || !instOk || dbid != FDbid || inst != InstanceNumber()) {
        error = QStringLiteral("ORA-20019: Database/Instance %1/%2 does not exist in DBA_HIST_DATABASE_INSTANCE").arg(dbidText, instText);
        return false;
    }
    // A private copy: b and e point into it, so it has to live to the end of the method, and
    // clearing the snapshots meanwhile does not disturb them.
    const std::vector<TStandinSnapshot> snaps = Snapshots();
    // Also hands back the parsed number through id, which the order check and the headings use
    // later.
    const auto find = [&](const QString& text, qint64& id) -> const TStandinSnapshot* {
        if (!WholeNumber(text, id)) return nullptr;
        for (const TStandinSnapshot& s : snaps)
            if (s.SnapId == id) return &s;
        return nullptr;
    };
    const TStandinSnapshot* b = find(beginText, bid);
    if (!b) {
        error = QStringLiteral("ORA-20020: Database/Instance/Snapshot %1/%2/%3 does not exist").arg(dbidText, instText, beginText);
        return false;
    }
    const TStandinSnapshot* e = find(endText, eid);
    if (!e) {
        error = QStringLiteral("ORA-20020: Database/Instance/Snapshot %1/%2/%3 does not exist").arg(dbidText, instText, endText);
        return false;
    }
    // Equal ids are refused too, since they span no interval.
    if (bid >= eid) {
        error = QStringLiteral("ORA-20200: End Snapshot Id %1 must be greater than Begin Snapshot Id %2").arg(eid).arg(bid);
        return false;
    }

    // Measured from End to End, because a snapshot's totals are those at its End. A clock set back
    // gives 0 rather than a negative time.
    const double seconds = std::max<qint64>(0, b->End.ToDateTime().msecsTo(e->End.ToDateTime())) / 1000.0;
    // A statistic missing from a snapshot counts as 0.
    const auto delta = [&](int number) {
        const auto ev = e->Statistics.find(number), bv = b->Statistics.find(number);
        return double((ev == e->Statistics.end() ? 0 : ev->second) - (bv == b->Statistics.end() ? 0 : bv->second));
    };
    const double transactions = delta(stat::UserCommits) + delta(stat::UserRollbacks);
    // An interval of no length gives a rate of 0 instead of a division by zero.
    const auto perSecond = [&](double v) { return seconds > 0 ? v / seconds : 0.0; };
    // With no transactions the result is -1, which both output forms show as an empty field.
    const auto perTxn = [&](double v) { return transactions > 0 ? v / transactions : -1.0; };
    // The counter is in hundredths of a second, so 250 becomes 2.5 seconds.
    const double cpuSeconds = delta(stat::CpuUsed) / 100.0;
    const std::vector<TLoadRow> load = {
        {"DB CPU(s)", perSecond(cpuSeconds), perTxn(cpuSeconds)},
        {"User calls", perSecond(delta(stat::UserCalls)), perTxn(delta(stat::UserCalls))},
        {"Parses (SQL)", perSecond(delta(stat::ParseCountTotal)), perTxn(delta(stat::ParseCountTotal))},
        {"Executes (SQL)", perSecond(delta(stat::ExecuteCount)), perTxn(delta(stat::ExecuteCount))},
        {"Rollbacks", perSecond(delta(stat::UserRollbacks)), perTxn(delta(stat::UserRollbacks))},
        {"Transactions", perSecond(transactions), -1.0},
    };
    // Each statement's figures at the two snapshots: the last kept at or before each.
    std::map<QString, TStandinStatementFigures> atBegin, atEnd;
    // Snapshots are in ascending id order, so a later figure overwrites an earlier one. For a
    // report from 2 to 3, a statement stored as 5 executions in snapshot 1 and 8 in snapshot 3 has
    // 5 at the begin and 8 at the end, a difference of 3.
    for (const TStandinSnapshot& s : snaps) {
        if (s.SnapId > eid) continue;
        for (const auto& [id, f] : s.Statements) {
            if (s.SnapId <= bid) atBegin[id] = f;
            atEnd[id] = f;
        }
    }
    std::vector<TTopSql> top;
    for (const auto& [id, f] : atEnd) {
        // A statement with no figures by the begin snapshot is counted from zero.
        const auto before = atBegin.find(id);
        const qint64 execs = f.Executions - (before == atBegin.end() ? 0 : before->second.Executions);
        const qint64 elapsed = f.ElapsedNs - (before == atBegin.end() ? 0 : before->second.ElapsedNs);
        // Leaves out statements that did nothing in the interval. One with time but no new
        // execution stays, as when it started before the begin snapshot and ended after it.
        if (execs <= 0 && elapsed <= 0) continue;
        top.push_back({id, f.Text, execs, elapsed / 1e9});
    }
    // Longest elapsed time first; equal times are ordered by SQL id, so the same data gives the
    // same report.
    std::stable_sort(top.begin(), top.end(), [](const TTopSql& x, const TTopSql& y) {
        return x.ElapsedSeconds != y.ElapsedSeconds ? x.ElapsedSeconds > y.ElapsedSeconds : x.SqlId < y.SqlId;
    });
    // The cut applies to the full text list as well, which is written from the same rows.
    if (top.size() > 10) top.resize(10);

    const QString version = FVersion ? FVersion() : QString();
    const QString startup = Stamp(FStartup, false);
    const QString elapsedMinutes = Fixed(seconds / 60.0, 2);
    // Cleared only now that all checks have passed.
    lines.clear();
    if (!html) {
        // Pads and also cuts to the width, so a long name cannot shift the columns after it. The
        // helper for right alignment does not cut, so a large number stays whole and widens its
        // row.
        const auto pad = [](const QString& s, int w) { return s.leftJustified(w, u' ', true); };
        const auto right = [](const QString& s, int w) { return s.rightJustified(w, u' '); };
        lines << QStringLiteral("WORKLOAD REPOSITORY report for") << QString()
              << QStringLiteral("DB Name         DB Id    Instance     Inst Num Startup Time    Release     RAC")
              << QStringLiteral("------------ ----------- ------------ -------- --------------- ----------- ---")
              << pad(DbName(), 12) + u' ' + right(QString::number(FDbid), 11) + u' ' + pad(InstanceName(), 12) + u' '
                     + right(QString::number(InstanceNumber()), 8) + u' ' + pad(startup, 15) + u' ' + pad(version, 11)
                     + QStringLiteral(" NO")
              << QString()
              << QStringLiteral("              Snap Id      Snap Time")
              << QStringLiteral("            --------- ------------------")
              << QStringLiteral("Begin Snap:") + right(QString::number(bid), 10) + u' ' + Stamp(b->End, true)
              << QStringLiteral("  End Snap:") + right(QString::number(eid), 10) + u' ' + Stamp(e->End, true)
              << QStringLiteral("   Elapsed:") + right(elapsedMinutes, 20) + QStringLiteral(" (mins)") << QString()
              << QStringLiteral("Load Profile                    Per Second   Per Transaction")
              << QStringLiteral("~~~~~~~~~~~~~~~            ---------------   ---------------");
        // The widths 26, 16 and 18 put the figures under the right-hand ends of the two rules
        // above.
        for (const TLoadRow& r : load)
            lines << right(QLatin1String(r.Name) + u':', 26) + right(Fixed(r.PerSecond), 16)
                         + (r.PerTransaction < 0 ? QString() : right(Fixed(r.PerTransaction), 18));
        lines << QString() << QStringLiteral("SQL ordered by Elapsed Time")
              << QStringLiteral("  Elapsed                  Elapsed Time")
              << QStringLiteral("  Time (s)    Executions  per Exec (s)  SQL Id")
              << QStringLiteral("---------------- -------------- ------------- -------------");
        // Each statement takes two lines: its figures, then the start of its text with line breaks
        // and runs of spaces reduced to single spaces.
        for (const TTopSql& t : top) {
            // The time per execution is N/A when no execution began in the interval, which also
            // avoids dividing by zero.
            lines << right(Fixed(t.ElapsedSeconds), 16) + u' ' + right(QString::number(t.Executions), 14) + u' '
                         + right(t.Executions > 0 ? Fixed(t.ElapsedSeconds / double(t.Executions), 2) : QStringLiteral("N/A"), 13)
                         + u' ' + t.SqlId;
            lines << t.Text.simplified().left(80);
        }
        lines << QString() << QStringLiteral("Complete List of SQL Text")
              << QStringLiteral("SQL Id        SQL Text") << QStringLiteral("------------  ----------------------------------------");
        for (const TTopSql& t : top) {
            // Here the text keeps its own lines. The first carries the id and the others 13
            // spaces, the length of an id, so the text stays in one column; carriage returns are
            // removed.
            const QStringList textLines = t.Text.split(u'\n');
            for (int i = 0; i < textLines.size(); ++i)
                lines << (i == 0 ? t.SqlId : QString(13, u' ')) + u' ' + QString(textLines[i]).remove(u'\r');
        }
        lines << QString() << QStringLiteral("End of Report");
        return true;
    }
    const auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    // Escapes its content, so callers pass plain text. Both values go into one arg call, so a "%1"
    // inside SQL text is inserted as it stands.
    const auto cell = [&](const QString& s, const char* cls = "awrc") {
        return QStringLiteral("<td class=\"%1\">%2</td>").arg(QLatin1String(cls), esc(s));
    };
    // The names go in unescaped, so they must be literals that are valid as HTML.
    const auto heads = [](std::initializer_list<const char*> names) {
        QString row = QStringLiteral("<tr>");
        for (const char* n : names) row += QStringLiteral("<th class=\"awrbg\" scope=\"col\">%1</th>").arg(QLatin1String(n));
        return row + QStringLiteral("</tr>");
    };
    lines << QStringLiteral("<html lang=\"en\"><head><title>AWR Report for DB: %1, Inst: %2, Snaps: %3-%4</title>")
                 .arg(esc(DbName()), esc(InstanceName()))
                 .arg(bid)
                 .arg(eid)
          << QStringLiteral("<style type=\"text/css\">body.awr {font:10pt Arial,Helvetica,sans-serif; color:black; background:White;}"
                            " th.awrbg {font:bold 8pt Arial,Helvetica,sans-serif; color:White; background:#0066CC;}"
                            " td.awrc, td.awrnc {font:8pt Arial,Helvetica,sans-serif; color:black; vertical-align:top;}"
                            " td.awrnc {text-align:right;}</style></head>")
          << QStringLiteral("<body class=\"awr\">") << QStringLiteral("<h1 class=\"awr\">WORKLOAD REPOSITORY report for</h1>")
          << QStringLiteral("<table border=\"0\" summary=\"This table displays database instance information\">")
          << heads({"DB Name", "DB Id", "Instance", "Inst num", "Startup Time", "Release", "RAC"})
          << QStringLiteral("<tr>") + cell(DbName()) + cell(QString::number(FDbid), "awrnc") + cell(InstanceName())
                 + cell(QString::number(InstanceNumber()), "awrnc") + cell(startup) + cell(version) + cell(QStringLiteral("NO"))
                 + QStringLiteral("</tr>")
          << QStringLiteral("</table>") << QStringLiteral("<p />")
          << QStringLiteral("<table border=\"0\" summary=\"This table displays snapshot information\">")
          << heads({"", "Snap Id", "Snap Time"})
          << QStringLiteral("<tr>") + cell(QStringLiteral("Begin Snap:")) + cell(QString::number(bid), "awrnc")
                 + cell(Stamp(b->End, true)) + QStringLiteral("</tr>")
          << QStringLiteral("<tr>") + cell(QStringLiteral("End Snap:")) + cell(QString::number(eid), "awrnc")
                 + cell(Stamp(e->End, true)) + QStringLiteral("</tr>")
          << QStringLiteral("<tr>") + cell(QStringLiteral("Elapsed:")) + cell(QString()) + cell(elapsedMinutes + QStringLiteral(" (mins)"))
                 + QStringLiteral("</tr>")
          << QStringLiteral("</table>") << QStringLiteral("<p />") << QStringLiteral("<h3 class=\"awr\">Load Profile</h3>")
          << QStringLiteral("<table border=\"0\" summary=\"This table displays load profile\">")
          << heads({"", "Per Second", "Per Transaction"});
    // The "awrnc" class aligns the figures to the right; a negative rate per transaction leaves
    // the cell empty.
    for (const TLoadRow& r : load)
        lines << QStringLiteral("<tr>") + cell(QLatin1String(r.Name) + u':') + cell(Fixed(r.PerSecond), "awrnc")
                     + cell(r.PerTransaction < 0 ? QString() : Fixed(r.PerTransaction), "awrnc") + QStringLiteral("</tr>");
    lines << QStringLiteral("</table>") << QStringLiteral("<p />") << QStringLiteral("<h3 class=\"awr\">SQL ordered by Elapsed Time</h3>")
          << QStringLiteral("<table border=\"0\" summary=\"This table displays top SQL by elapsed time\">")
          << heads({"Elapsed Time (s)", "Executions", "Elapsed Time per Exec (s)", "SQL Id", "SQL Text"});
    // The id links to the anchor of the same name in the full text table below. The text is cut to
    // 80 characters before it is escaped, so the cut cannot split an entity.
    for (const TTopSql& t : top)
        lines << QStringLiteral("<tr>") + cell(Fixed(t.ElapsedSeconds), "awrnc") + cell(QString::number(t.Executions), "awrnc")
                     + cell(t.Executions > 0 ? Fixed(t.ElapsedSeconds / double(t.Executions), 2) : QStringLiteral("N/A"), "awrnc")
                     + QStringLiteral("<td class=\"awrc\"><a class=\"awr\" href=\"#%1\">%1</a></td>").arg(esc(t.SqlId))
                     + cell(t.Text.simplified().left(80)) + QStringLiteral("</tr>");
    lines << QStringLiteral("</table>") << QStringLiteral("<p />") << QStringLiteral("<h3 class=\"awr\">Complete List of SQL Text</h3>")
          << QStringLiteral("<table border=\"0\" summary=\"This table displays the text of the SQL statements\">")
          << heads({"SQL Id", "SQL Text"});
    // Writes the anchors the links above lead to, one for each row of the previous table, with the
    // whole text.
    for (const TTopSql& t : top)
        lines << QStringLiteral("<tr><td class=\"awrc\"><a class=\"awr\" id=\"%1\"></a>%1</td>").arg(esc(t.SqlId))
                     + cell(t.Text) + QStringLiteral("</tr>");
    lines << QStringLiteral("</table>") << QStringLiteral("<p />") << QStringLiteral("End of Report") << QStringLiteral("</body></html>");
    return true;
}

// ---------------------------------------------------------------------------
// The views' functions

namespace {

// Gets back the pointer that RegisterWorkloadFunctions gave SQLite as user data.
TStandinWorkload* Workload(sqlite3_context* c) { return static_cast<TStandinWorkload*>(sqlite3_user_data(c)); }

void ResultText(sqlite3_context* c, const QString& text)
{
    const QByteArray b = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the byte array dies
    // when this function returns.
    sqlite3_result_text(c, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

QString ArgText(sqlite3_value* v)
{
    // NULL becomes an empty text. For an id WholeNumber then refuses it, so Report answers with
    // its error; for the options it means none were given.
    if (sqlite3_value_type(v) == SQLITE_NULL) return {};
    return Utf8(sqlite3_value_text(v), sqlite3_value_bytes(v));
}

void FnSnapshots(sqlite3_context* c, int, sqlite3_value**) { ResultText(c, Workload(c)->SnapshotsJson()); }
void FnInstances(sqlite3_context* c, int, sqlite3_value**) { ResultText(c, Workload(c)->InstancesJson()); }

// KS_AWR_REPORT(kind, dbid, instance, begin, end, options): the lines as a JSON array.
void FnReport(sqlite3_context* c, int, sqlite3_value** a)
{
    // Any kind other than exactly "HTML" gives the text report.
    const bool html = ArgText(a[0]) == QLatin1String("HTML");
    QString error;
    const QString options = ArgText(a[5]);
    qint64 o = 0;
    // Only absent options or zero are accepted, so "0" and "0.0" pass while 8 or a word is
    // answered with ORA-03001.
    if (!options.isEmpty() && (!WholeNumber(options, o) || o != 0)) {
        error = QStringLiteral("ORA-03001: unimplemented feature: the stand-in server does not support"
                               " DBMS_WORKLOAD_REPOSITORY.AWR_REPORT_%1 with l_options %2")
                    .arg(html ? QStringLiteral("HTML") : QStringLiteral("TEXT"), options);
    }
    QStringList lines;
    // The result of Report is not needed: a failure leaves a message in error, which is tested
    // next.
    if (error.isEmpty()) Workload(c)->Report(html, ArgText(a[1]), ArgText(a[2]), ArgText(a[3]), ArgText(a[4]), lines, error);
    if (!error.isEmpty()) {
        const QByteArray e = error.toUtf8();
        // Makes the SQL statement that called the function fail with this message.
        sqlite3_result_error(c, e.constData(), int(e.size()));
        return;
    }
    // One array element for each report line, which JSON_EACH in the rewritten query turns back
    // into rows.
    ResultText(c, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact)));
}

} // namespace

// Registers the functions on one connection, so each connection that uses the views or reports
// needs this call. No destructor is given, so SQLite does not own the workload, which must outlive
// the use of these functions.
void RegisterWorkloadFunctions(sqlite3* db, TStandinWorkload* workload)
{
    sqlite3_create_function_v2(db, "KS_AWR_SNAPSHOTS", 0, SQLITE_UTF8, workload, FnSnapshots, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_AWR_INSTANCES", 0, SQLITE_UTF8, workload, FnInstances, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "KS_AWR_REPORT", 6, SQLITE_UTF8, workload, FnReport, nullptr, nullptr, nullptr);
}

// Pairs of a view's name and its SELECT. A key renamed in SnapshotsJson or InstancesJson must be
// renamed here too, because json_extract gives NULL for a missing key rather than an error.
const std::vector<std::pair<const char*, const char*>>& WorkloadViews()
{
    static const std::vector<std::pair<const char*, const char*>> views = {
        {"DBA_HIST_SNAPSHOT",
         "SELECT json_extract(S.value, '$.snap_id') AS SNAP_ID, json_extract(S.value, '$.dbid') AS DBID,"
         " json_extract(S.value, '$.inst') AS INSTANCE_NUMBER, json_extract(S.value, '$.startup') AS STARTUP_TIME,"
         " json_extract(S.value, '$.begin') AS BEGIN_INTERVAL_TIME, json_extract(S.value, '$.end') AS END_INTERVAL_TIME,"
         " 1 AS SNAP_LEVEL, 0 AS ERROR_COUNT, 0 AS CON_ID FROM json_each(KS_AWR_SNAPSHOTS()) S"},
        {"DBA_HIST_DATABASE_INSTANCE",
         "SELECT json_extract(I.value, '$.dbid') AS DBID, json_extract(I.value, '$.inst') AS INSTANCE_NUMBER,"
         " json_extract(I.value, '$.startup') AS STARTUP_TIME, 'NO' AS PARALLEL, json_extract(I.value, '$.version') AS VERSION,"
         " json_extract(I.value, '$.db_name') AS DB_NAME, json_extract(I.value, '$.instance_name') AS INSTANCE_NAME,"
         " 'localhost' AS HOST_NAME, 0 AS CON_ID FROM json_each(KS_AWR_INSTANCES()) I"},
    };
    return views;
}

// View, column and Oracle type, in the same order as the columns of the SELECTs above; a column
// added there needs an entry here. The times are TIMESTAMP(3) because the stored values are made
// with three fractional digits.
const std::vector<std::array<const char*, 3>>& WorkloadViewColumns()
{
    static const std::vector<std::array<const char*, 3>> columns = {
        {"DBA_HIST_SNAPSHOT", "SNAP_ID", "NUMBER"},
        {"DBA_HIST_SNAPSHOT", "DBID", "NUMBER"},
        {"DBA_HIST_SNAPSHOT", "INSTANCE_NUMBER", "NUMBER"},
        {"DBA_HIST_SNAPSHOT", "STARTUP_TIME", "TIMESTAMP(3)"},
        {"DBA_HIST_SNAPSHOT", "BEGIN_INTERVAL_TIME", "TIMESTAMP(3)"},
        {"DBA_HIST_SNAPSHOT", "END_INTERVAL_TIME", "TIMESTAMP(3)"},
        {"DBA_HIST_SNAPSHOT", "SNAP_LEVEL", "NUMBER"},
        {"DBA_HIST_SNAPSHOT", "ERROR_COUNT", "NUMBER"},
        {"DBA_HIST_SNAPSHOT", "CON_ID", "NUMBER"},
        {"DBA_HIST_DATABASE_INSTANCE", "DBID", "NUMBER"},
        {"DBA_HIST_DATABASE_INSTANCE", "INSTANCE_NUMBER", "NUMBER"},
        {"DBA_HIST_DATABASE_INSTANCE", "STARTUP_TIME", "TIMESTAMP(3)"},
        {"DBA_HIST_DATABASE_INSTANCE", "PARALLEL", "VARCHAR2"},
        {"DBA_HIST_DATABASE_INSTANCE", "VERSION", "VARCHAR2"},
        {"DBA_HIST_DATABASE_INSTANCE", "DB_NAME", "VARCHAR2"},
        {"DBA_HIST_DATABASE_INSTANCE", "INSTANCE_NAME", "VARCHAR2"},
        {"DBA_HIST_DATABASE_INSTANCE", "HOST_NAME", "VARCHAR2"},
        {"DBA_HIST_DATABASE_INSTANCE", "CON_ID", "NUMBER"},
    };
    return columns;
}

// ---------------------------------------------------------------------------
// TABLE(DBMS_WORKLOAD_REPOSITORY.AWR_REPORT_TEXT / _HTML(...))

void RewriteAwrReport(TToks& t)
{
    for (int i = 0; i + 1 < static_cast<int>(t.size()); ++i) {
        if (!IsWordAt(t, i, "TABLE") || !IsSym(t, i + 1, "(")) continue;
        int k = i + 2;
        // An optional SYS prefix is stepped over, so that k stands on the package name, k + 2 on
        // the function and k + 3 on its parenthesis.
        if (IsWordAt(t, k, "SYS") && IsSym(t, k + 1, ".")) k += 2;
        if (!IsWordAt(t, k, "DBMS_WORKLOAD_REPOSITORY") || !IsSym(t, k + 1, ".")) continue;
        const int close = MatchParen(t, i + 1);
        // With no matching parenthesis the tokens are left as they are.
        if (close < 0) return;
        const QString function = k + 2 < close ? t[k + 2].Text.toUpper() : QString();
        if (function != QLatin1String("AWR_REPORT_TEXT") && function != QLatin1String("AWR_REPORT_HTML"))
            NotSupported(QStringLiteral("DBMS_WORKLOAD_REPOSITORY.%1").arg(function));
        const QString wrongCall = QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call to '%1'").arg(function);
        // l_dbid, l_inst_num, l_bid, l_eid, l_options: by position, then by name.
        static const QStringList names = {QStringLiteral("L_DBID"), QStringLiteral("L_INST_NUM"), QStringLiteral("L_BID"),
                                          QStringLiteral("L_EID"), QStringLiteral("L_OPTIONS")};
        TToks args[5];
        bool given[5] = {};
        const int open = k + 3;
        // The function's closing parenthesis must stand right before that of TABLE, so nothing may
        // follow the call inside it.
        if (open >= close || !IsSym(t, open, "(") || MatchParen(t, open) != close - 1) Ora(wrongCall);
        int start = open + 1, depth = 0, position = 0;
        bool named = false;
        // Runs up to and including the function's own closing parenthesis at close - 1, which ends
        // the last argument as a comma ends the others.
        for (int j = open + 1; j < close; ++j) {
            if (j < close - 1 && IsSym(t, j, "(")) ++depth;
            else if (j < close - 1 && IsSym(t, j, ")")) --depth;
            // Only a comma at depth 0 separates arguments, so the one in F(1,2) stays inside its
            // argument.
            if (j < close - 1 && !(depth == 0 && IsSym(t, j, ","))) continue;
            TToks arg(t.begin() + start, t.begin() + j);
            start = j + 1;
            // Catches an empty argument list as well as two commas in a row.
            if (arg.empty()) Ora(wrongCall);
            int slot = position++;
            // A named argument goes to the slot of its name, and the name and arrow are removed so
            // that only the value is passed on.
            if (arg.size() > 2 && arg[0].IsName() && IsSym(arg, 1, "=>")) {
                slot = static_cast<int>(names.indexOf(arg[0].Name()));
                arg.erase(arg.begin(), arg.begin() + 2);
                named = true;
            } else if (named) {
                Ora(QStringLiteral("ORA-06553: PLS-312: a positional parameter association may not follow a named association"));
            }
            // Covers an unknown name, for which indexOf gives -1, a sixth positional argument,
            // which gets slot 5, and a parameter given twice.
            if (slot < 0 || slot > 4 || given[slot]) Ora(wrongCall);
            given[slot] = true;
            args[slot] = arg;
        }
        // The first four are required; only L_OPTIONS may be left out.
        for (int slot = 0; slot < 4; ++slot)
            if (!given[slot]) Ora(wrongCall);
        // The names KS$AWR and KS_AWR_REPORT belong together with the registered function: the
        // kind is its first argument and the five slots follow.
        TToks call = {SymTok(QStringLiteral("(")), WordTok(QStringLiteral("SELECT")), NameTok(QStringLiteral("KS$AWR")), SymTok(QStringLiteral(".")),
                      NameTok(QStringLiteral("value")), WordTok(QStringLiteral("AS")), NameTok(QStringLiteral("OUTPUT")),
                      WordTok(QStringLiteral("FROM")), WordTok(QStringLiteral("JSON_EACH")), SymTok(QStringLiteral("(")),
                      WordTok(QStringLiteral("KS_AWR_REPORT")), SymTok(QStringLiteral("(")),
                      StrTok(function == QLatin1String("AWR_REPORT_HTML") ? QStringLiteral("HTML") : QStringLiteral("TEXT"))};
        // Writes the arguments in slot order, whatever order the names came in. A missing option
        // becomes NULL, which FnReport takes as no options.
        for (int slot = 0; slot < 5; ++slot) {
            call.push_back(SymTok(QStringLiteral(",")));
            if (given[slot]) call.insert(call.end(), args[slot].begin(), args[slot].end());
            else call.push_back(WordTok(QStringLiteral("NULL")));
        }
        // Closes KS_AWR_REPORT and JSON_EACH, names the latter KS$AWR as the select list expects,
        // and closes the subquery.
        call.insert(call.end(), {SymTok(QStringLiteral(")")), SymTok(QStringLiteral(")")), NameTok(QStringLiteral("KS$AWR")), SymTok(QStringLiteral(")"))});
        // Removes everything from TABLE through its closing parenthesis before the new tokens go
        // in at the same place.
        t.erase(t.begin() + i, t.begin() + close + 1);
        t.insert(t.begin() + i, call.begin(), call.end());
        // Moves to the last inserted token, so the search goes on after the subquery and does not
        // scan it again. With 20 tokens put in at 4, i becomes 23 and the loop continues at 24.
        i += static_cast<int>(call.size()) - 1;
    }
}

} // namespace dac::standin
