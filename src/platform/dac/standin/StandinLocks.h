#pragma once
// What the sessions of one stand-in server share so that they write at the same time: the
// writer (the one SQLite write transaction a database allows), the rows each open transaction
// holds, and who waits for whom. The head of StandinLocks.cpp tells the design.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dac::standin {

class TStandinSession;

struct TStandinLocks {
    std::mutex Lock;
    std::condition_variable Changed;   // the writer was given up, a transaction ended, a break
    TStandinSession* Writer = nullptr;   // the session whose SQLite write transaction is open
    int Wanted = 0;                      // sessions waiting for the writer
    // Rows of open transactions that are in the file: physical table -> SQLite rowid -> transaction.
    QHash<QString, std::unordered_map<qint64, QString>> Rows;
    // Rows each transaction holds, to free them as it ends; tables it holds in EXCLUSIVE mode.
    std::map<QString, std::vector<std::pair<QString, qint64>>> Held;
    std::map<QString, QString> Tables;   // physical table -> transaction (LOCK TABLE ... IN EXCLUSIVE MODE)
    std::map<QString, QString> WaitsFor;   // transaction -> the transaction whose row it waits for
    // The longest a session waits where Oracle would wait for ever (ORA-30006 naming it).
    std::atomic<int> WaitLimitMs{600000};

    // The transaction holding a row (or its table), other than `mine`; empty when none. Lock held.
    QString HolderOf(const QString& table, qint64 rowid, const QString& mine) const;
    bool Alive(const QString& txn) const { return Held.count(txn) != 0; }
};

// A row's values as one blob (what KS$UNDO keeps), and one value of it back (KS_UNDO_VALUE).
QByteArray RowImage(sqlite3_stmt* st, int from);
// The image of the row SQLite's pre-update hook is about to change, as it was.
QByteArray PreupdateImage(sqlite3* db);
// Puts one row back: the row of that rowid goes, and comes again with the image when one is given
// (columns: the table's, in order).
void PutRowImage(sqlite3* db, const QString& table, const QStringList& columns, qint64 rid, const QByteArray* image);
// A table's columns in SQLite's order.
QStringList PhysicalColumns(sqlite3* db, const QString& physical);
// Registers KS_UNDO_VALUE(image, index) on a connection.
void RegisterUndoFunctions(sqlite3* db);
// Puts back the rows of the transactions KS$UNDO lists (txn empty: of all), deletes their entries;
// a line for each transaction put back goes to `report`. Runs in the caller's write transaction.
void RestoreUndo(sqlite3* db, const QString& txn, QStringList* report, qint64 fromEpoch = -1);

} // namespace dac::standin
