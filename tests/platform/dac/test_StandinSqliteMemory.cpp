// SQLite's blocks for the stand-in come from the blocks each thread freed, kept by size. Values
// of every size about the size classes' edges are written on one thread, read back, grown and
// freed on another (several pairs at once), and must come back as they were written; so must a
// text SQLite grows piece by piece.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/dac/standin/StandinSqlite.h"

namespace {

// The value of a row: its size and bytes that tell its key and place.
QByteArray ValueOf(int key, int size)
{
    QByteArray v(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) v[i] = char((key * 131 + i * 7) & 0xFF);
    return v;
}

const int kSizes[] = {1, 15, 47, 48, 49, 63, 64, 65, 111, 112, 113, 1000, 1008, 1009, 4079, 4080, 4081, 8175, 8176, 8177, 9000, 100000};

// Writes the rows on the calling thread; leaves the connection open.
void Write(sqlite3* db, QString& failure)
{
    if (sqlite3_exec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v BLOB)", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failure = QStringLiteral("create: ") + QString::fromUtf8(sqlite3_errmsg(db));
        return;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (k, v) VALUES (?1, ?2)", -1, &st, nullptr);
    int key = 0;
    for (int round = 0; round < 20; ++round)
        for (const int size : kSizes) {
            const QByteArray v = ValueOf(key, size);
            sqlite3_bind_int(st, 1, key++);
            sqlite3_bind_blob(st, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE) failure = QStringLiteral("insert: ") + QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
    sqlite3_finalize(st);
}

// Reads the rows back, doubles each value in place and reads it again, then closes the connection.
void CheckGrowAndClose(sqlite3* db, QString& failure)
{
    auto check = [&](int times) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT k, v FROM t ORDER BY k", -1, &st, nullptr);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int key = sqlite3_column_int(st, 0);
            const int size = kSizes[key % int(std::size(kSizes))];
            const QByteArray once = ValueOf(key, size);
            const QByteArray read(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
            if (read != (times == 1 ? once : once + once) && failure.isEmpty())
                failure = QStringLiteral("row %1 of %2 bytes read back as %3 bytes, other bytes").arg(key).arg(size * times).arg(read.size());
            ++rows;
        }
        sqlite3_finalize(st);
        if (rows != 20 * int(std::size(kSizes)) && failure.isEmpty()) failure = QStringLiteral("%1 rows").arg(rows);
    };
    check(1);
    // A text grown piece by piece (each growth keeps what the block held, to its last byte).
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT group_concat(k || ':' || length(v), ',') FROM (SELECT k, v FROM t ORDER BY k)", -1, &st, nullptr);
        QString expected;
        for (int key = 0; key < 20 * int(std::size(kSizes)); ++key)
            expected += (key ? QStringLiteral(",") : QString()) + QStringLiteral("%1:%2").arg(key).arg(kSizes[key % int(std::size(kSizes))]);
        const QString read = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) : QString();
        if (read != expected && failure.isEmpty()) failure = QStringLiteral("the grown text reads %1").arg(read.left(200));
        sqlite3_finalize(st);
    }
    if (sqlite3_exec(db, "UPDATE t SET v = v || v", nullptr, nullptr, nullptr) != SQLITE_OK && failure.isEmpty())
        failure = QStringLiteral("update: ") + QString::fromUtf8(sqlite3_errmsg(db));
    check(2);
    sqlite3_close_v2(db);
}

TEST(StandinSqliteMemory, ValuesWrittenOnOneThreadComeBackOnAnother)
{
    constexpr int kPairs = 4;
    std::vector<sqlite3*> dbs(kPairs, nullptr);
    std::vector<QString> failures(kPairs);
    for (sqlite3*& db : dbs)
        ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr), SQLITE_OK);
    {
        std::vector<std::thread> writers;
        for (int p = 0; p < kPairs; ++p) writers.emplace_back([&, p] { Write(dbs[size_t(p)], failures[size_t(p)]); });
        for (std::thread& t : writers) t.join();
    }
    {
        std::vector<std::thread> readers;
        for (int p = 0; p < kPairs; ++p) readers.emplace_back([&, p] { CheckGrowAndClose(dbs[size_t(p)], failures[size_t(p)]); });
        for (std::thread& t : readers) t.join();
    }
    for (const QString& failure : failures) EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// A thread keeps at most 4 MB of freed blocks. Once that room is full of one size, the blocks a
// later workload frees of another size are kept as well: the size holding the most gives back half.
TEST(StandinSqliteMemory, ALaterWorkloadsBlocksAreKeptWhenAnEarlierOnesFillTheRoom)
{
    std::size_t earlierBefore = 0, earlierAfter = 0, later = 0;
    bool intact = true;
    std::thread([&] {
        const sqlite3_mem_methods& m = dac::standin::KeptBlocksMemory();
        std::vector<void*> blocks;
        for (int i = 0; i < 5000; ++i) blocks.push_back(m.xMalloc(1000));   // past the room
        for (void* b : blocks) m.xFree(b);
        earlierBefore = dac::standin::KeptBlocksBytes(1000);
        blocks.clear();
        for (int i = 0; i < 8; ++i) {
            auto* b = static_cast<char*>(m.xMalloc(4000));
            std::memset(b, i, 4000);
            blocks.push_back(b);
        }
        for (int i = 0; i < 8; ++i) intact = intact && static_cast<char*>(blocks[size_t(i)])[3999] == char(i);
        for (void* b : blocks) m.xFree(b);
        later = dac::standin::KeptBlocksBytes(4000);
        earlierAfter = dac::standin::KeptBlocksBytes(1000);
    }).join();
    EXPECT_TRUE(intact);
    EXPECT_GT(earlierBefore, std::size_t(3) << 20);
    EXPECT_LE(earlierBefore, std::size_t(4) << 20);
    EXPECT_GT(later, std::size_t(0)) << "the later size's blocks went back to the C library";
    EXPECT_LT(earlierAfter, earlierBefore);
}

} // namespace
