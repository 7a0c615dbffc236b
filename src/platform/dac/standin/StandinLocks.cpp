// How sessions of one stand-in server write at the same time, each waiting only for the rows
// another transaction holds, while each reads what was committed.
//
// SQLite lets one connection write at a time, so the sessions of a server share a writer: the
// session that writes opens its SQLite write transaction and keeps it between its statements
// while nobody else wants to write (one session's work runs as before). Another session that
// wants to write takes the writer from it between its calls (or waits for the call to end): the
// holder's rows written so far go to KS$UNDO with their committed images (read on the server's
// own connection, which does not see the holder's open SQLite transaction), they become rows the
// holder's transaction holds, and its SQLite transaction commits. From then on those rows are in
// the file uncommitted: other sessions read them through the rewrite, which puts, for a table
// with such rows, the committed rows in its place (the table without the rows others hold, and
// their images); a table without them is read as it is. Whether a table has them is asked in the
// snapshot the statement reads (a probe kept open until the statement has begun).
//
// Every change of a user table passes the pre-update hook, which notes the row; once the statement
// has stepped, a row held by another transaction marks the statement, which is taken back to its
// savepoint and runs again once that transaction ended (NOWAIT: ORA-00054; WAIT n: ORA-30006; waits
// past the server's limit: ORA-30006 naming it; a break: ORA-01013; a wait that closes a cycle:
// ORA-00060). A statement that waits gives the writer up first. Commit deletes the transaction's
// KS$UNDO entries and commits in one SQLite transaction; rollback puts the images back. A SAVEPOINT
// between statements is SQLite's own while the writer is kept; it starts a part of the SQLite
// transaction, and a row written again in a later part has its image as that part began kept in
// memory. As the writer is given up, the rows go to KS$UNDO with the epoch of their first part,
// those images to KS$UNDO_SP, and the savepoints become epoch marks, so that a later ROLLBACK TO
// puts back what came after it from KS$UNDO (first images) and KS$UNDO_SP (images of rows changed
// again). A new row SQLite gave a rowid another transaction holds (a row it deleted) makes its
// statement run again at once with a fence row above the rowids others hold (PlaceRowidFence).
// A holder keeps the writer for a short slice before it is taken: every hand-over costs a
// commit. At open, KS$UNDO entries of transactions whose process is gone are put back.
//
// Sessions of other processes on the same file still meet SQLite's own lock: the row locks are
// this process's memory. ORA-00054 after the lock timeout names another program as the holder.

#include "platform/dac/standin/StandinLocks.h"

#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinRowids.h"
#include "platform/dac/standin/StandinSessionParts.h"
#include "platform/dac/standin/StandinSqlite.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <signal.h>
#include <tuple>
#include <unistd.h>
#include <unordered_set>

namespace dac::standin {

namespace {

// The least time a session keeps the writer once it took it while others want it.
constexpr std::chrono::milliseconds kWriterSlice{20};

} // namespace

QString TStandinLocks::HolderOf(const QString& table, qint64 rowid, const QString& mine) const
{
    const auto t = Tables.find(table);
    if (t != Tables.end() && t->second != mine) return t->second;
    const auto rows = Rows.constFind(table);
    if (rows == Rows.cend()) return {};
    const auto r = rows->find(rowid);
    if (r == rows->end() || r->second == mine) return {};
    return r->second;
}

// ---------------------------------------------------------------------------
// Row images: per column a tag (0 null, 1 integer, 2 real, 3 text, 4 blob) and its bytes.

namespace {

// A name or a text as SQL writes it (the stand-in's one quoter).
QString Sql(const TTok& t) { return JoinTokens(TToks{t}); }

void PutBytes(QByteArray& out, const void* p, int n) { out.append(static_cast<const char*>(p), n); }

} // namespace

namespace {

qint64 SingleInt(sqlite3* db, const QString& sql, qint64 rid = 0)
{
    sqlite3_stmt* st = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, rid);
        if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return value;
}

// Runs a fence's change with the table's triggers, CHECK constraints and immediate foreign keys off.
void WithFenceRules(sqlite3* db, const std::function<void()>& change)
{
    int on = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on);
    sqlite3_exec(db, "PRAGMA ignore_check_constraints=ON; PRAGMA defer_foreign_keys=ON", nullptr, nullptr, nullptr);
    change();
    sqlite3_exec(db, "PRAGMA defer_foreign_keys=OFF; PRAGMA ignore_check_constraints=OFF", nullptr, nullptr, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &on);
}

// SQLite gives a new row the highest rowid of its table plus one, which may be a rowid another
// transaction holds as it deleted the table's last rows. A fence row at the highest rowid others
// hold makes new rows take rowids above it. Readers leave out that rowid (another transaction
// holds it), so nothing of the statement sees the fence, and no ON or WHERE can match it: its
// columns are NULL, those that may not be a marker no value of the program's is. It is put in and
// taken out with triggers off, CHECK constraints not applied and foreign keys deferred (SQLite
// forgets a deferred count as deferring is switched off), so no constraint of the table refuses
// it and no count of other rows is touched. The fence's rowid, or 0 when it is not needed.
qint64 PlaceRowidFence(sqlite3* db, TStandinLocks& locks, const QString& table, const QString& mine)
{
    qint64 top = 0;
    {
        std::lock_guard<std::mutex> lock(locks.Lock);
        const auto rows = locks.Rows.constFind(table);
        if (rows == locks.Rows.cend()) return 0;
        for (const auto& [rid, txn] : *rows)
            if (txn != mine) top = std::max(top, rid);
    }
    const QString quoted = Sql(NameTok(table));
    if (top <= SingleInt(db, QStringLiteral("SELECT coalesce(max(_ROWID_), 0) FROM %1").arg(quoted))) return 0;
    QStringList names, values;
    {
        sqlite3_stmt* info = nullptr;
        const QByteArray tableU = table.toUtf8();
        sqlite3_prepare_v2(db, "SELECT name, \"notnull\" FROM pragma_table_info(?1)", -1, &info, nullptr);
        sqlite3_bind_text(info, 1, tableU.constData(), tableU.size(), SQLITE_TRANSIENT);
        while (info && sqlite3_step(info) == SQLITE_ROW) {
            names << Sql(NameTok(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)))));
            values << (sqlite3_column_int(info, 1) ? QStringLiteral("X'4B532446454E43452A2A2A2A2A2A2A'") : QStringLiteral("NULL"));
        }
        sqlite3_finalize(info);
    }
    WithFenceRules(db, [&] {
        SingleInt(db, QStringLiteral("INSERT INTO %1(_ROWID_, %2) VALUES (?1, %3)").arg(quoted, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))), top);
    });
    return SingleInt(db, QStringLiteral("SELECT count(*) FROM %1 WHERE _ROWID_ = ?1").arg(quoted), top) == 1 ? top : 0;
}

void RemoveRowidFence(sqlite3* db, const QString& table, qint64 rid)
{
    WithFenceRules(db, [&] { SingleInt(db, QStringLiteral("DELETE FROM %1 WHERE _ROWID_ = ?1").arg(Sql(NameTok(table))), rid); });
}

} // namespace

namespace {

void AppendValue(QByteArray& out, sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        out.append(char(1));
        const qint64 i = sqlite3_value_int64(v);
        PutBytes(out, &i, 8);
        break;
    }
    case SQLITE_FLOAT: {
        out.append(char(2));
        const double d = sqlite3_value_double(v);
        PutBytes(out, &d, 8);
        break;
    }
    case SQLITE_TEXT: case SQLITE_BLOB: {
        const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
        const void* p = text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
        const qint32 len = sqlite3_value_bytes(v);
        out.append(char(text ? 3 : 4));
        PutBytes(out, &len, 4);
        if (len > 0) PutBytes(out, p, len);
        break;
    }
    default: out.append(char(0));
    }
}

} // namespace

QByteArray RowImage(sqlite3_stmt* st, int from)
{
    QByteArray out;
    const int n = sqlite3_column_count(st);
    for (int i = from; i < n; ++i) AppendValue(out, sqlite3_column_value(st, i));
    return out;
}

namespace {

// One value of an image: false when the image ends before it or is damaged.
bool ImageValue(const char* p, qint64 size, int index, int& tag, const char*& data, qint32& len)
{
    qint64 at = 0;
    for (int i = 0;; ++i) {
        if (at >= size) return false;
        tag = p[at++];
        len = 0;
        data = p + at;
        if (tag == 1 || tag == 2) len = 8;
        else if (tag == 3 || tag == 4) {
            if (at + 4 > size) return false;
            std::memcpy(&len, p + at, 4);
            at += 4;
            data = p + at;
            if (len < 0) return false;
        } else if (tag != 0) return false;
        if (at + len > size) return false;
        if (i == index) return true;
        at += len;
    }
}

void FnUndoValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));
    const qint64 size = sqlite3_value_bytes(argv[0]);
    int tag = 0;
    const char* data = nullptr;
    qint32 len = 0;
    if (!p || !ImageValue(p, size, sqlite3_value_int(argv[1]), tag, data, len)) { sqlite3_result_null(ctx); return; }
    switch (tag) {
    case 1: { qint64 v; std::memcpy(&v, data, 8); sqlite3_result_int64(ctx, v); break; }
    case 2: { double v; std::memcpy(&v, data, 8); sqlite3_result_double(ctx, v); break; }
    case 3: sqlite3_result_text(ctx, data, len, SQLITE_TRANSIENT); break;
    case 4: sqlite3_result_blob(ctx, data, len, SQLITE_TRANSIENT); break;
    default: sqlite3_result_null(ctx);
    }
}

bool ExecOk(sqlite3* db, const QString& sql)
{
    const QByteArray u = sql.toUtf8();
    return sqlite3_exec(db, u.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

QStringList PhysicalColumns(sqlite3* db, const QString& physical)
{
    QStringList names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &st, nullptr);
    const QByteArray t = physical.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    while (st && sqlite3_step(st) == SQLITE_ROW) names << Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return names;
}

QByteArray PreupdateImage(sqlite3* db)
{
    QByteArray image;
    const int n = sqlite3_preupdate_count(db);
    for (int i = 0; i < n; ++i) {
        sqlite3_value* v = nullptr;
        if (sqlite3_preupdate_old(db, i, &v) == SQLITE_OK && v) AppendValue(image, v);
        else image.append(char(0));
    }
    return image;
}

void PutRowImage(sqlite3* db, const QString& table, const QStringList& columns, qint64 rid, const QByteArray* image)
{
    const QString quoted = Sql(NameTok(table));
    sqlite3_stmt* del = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("DELETE FROM %1 WHERE _ROWID_ = ?1").arg(quoted).toUtf8().constData(), -1, &del, nullptr);
    sqlite3_bind_int64(del, 1, rid);
    sqlite3_step(del);
    sqlite3_finalize(del);
    if (!image) return;
    QStringList names, marks;
    for (int i = 0; i < columns.size(); ++i) {
        names << Sql(NameTok(columns[i]));
        marks << QStringLiteral("KS_UNDO_VALUE(?2, %1)").arg(i);
    }
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("INSERT INTO %1(_ROWID_, %2) VALUES (?1, %3)").arg(quoted, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                               .toUtf8().constData(), -1, &ins, nullptr);
    sqlite3_bind_int64(ins, 1, rid);
    sqlite3_bind_blob(ins, 2, image->constData(), int(image->size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_finalize(ins);
}

void RegisterUndoFunctions(sqlite3* db)
{
    sqlite3_create_function_v2(db, "KS_UNDO_VALUE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FnUndoValue, nullptr, nullptr, nullptr);
}

void RestoreUndo(sqlite3* db, const QString& txn, QStringList* report, qint64 fromEpoch)
{
    // The entries to put back, the latest first, so that a row ends as its oldest image says.
    struct TEntry {
        QString Txn, Table;
        qint64 Rid = 0, Epoch = 0;
        QByteArray Image;
        bool HasImage = false;
    };
    std::vector<TEntry> entries;
    const QString where = txn.isEmpty() ? QStringLiteral("1") : QStringLiteral("TXN = ?1 AND EPOCH >= ?2");
    for (const char* table : {"KS$UNDO_SP", "KS$UNDO"}) {
        if (txn.isEmpty() && std::strcmp(table, "KS$UNDO_SP") == 0) continue;   // the first images are enough
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT TXN, TBL, RID, EPOCH, IMG FROM \"%1\" WHERE %2").arg(QLatin1String(table), where).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) { sqlite3_finalize(st); continue; }
        const QByteArray t = txn.toUtf8();
        if (!txn.isEmpty()) {
            sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, fromEpoch < 0 ? 0 : fromEpoch);
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            TEntry e;
            e.Txn = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
            e.Table = Utf8(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1));
            e.Rid = sqlite3_column_int64(st, 2);
            e.Epoch = sqlite3_column_int64(st, 3);
            e.HasImage = sqlite3_column_type(st, 4) != SQLITE_NULL;
            if (e.HasImage) e.Image = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 4)), sqlite3_column_bytes(st, 4));
            entries.push_back(std::move(e));
        }
        sqlite3_finalize(st);
    }
    // KS$UNDO_SP entries come first within an epoch: they hold a later state than KS$UNDO's.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Epoch > b.Epoch; });
    std::map<QString, qint64> counts;
    std::map<QString, QStringList> columnsOf;
    for (const TEntry& e : entries) {
        auto cols = columnsOf.find(e.Table);
        if (cols == columnsOf.end()) cols = columnsOf.emplace(e.Table, PhysicalColumns(db, e.Table)).first;
        if (cols->second.isEmpty()) continue;   // the table is gone
        if (e.HasImage) {
            // A damaged image leaves the row as it is, and says so.
            int tag = 0;
            const char* data = nullptr;
            qint32 len = 0;
            if (!ImageValue(e.Image.constData(), e.Image.size(), int(cols->second.size()) - 1, tag, data, len)) {
                if (report) *report << QStringLiteral("transaction %1: the kept image of row %2 of %3 is damaged; the row is left as it is").arg(e.Txn).arg(e.Rid).arg(e.Table);
                continue;
            }
        }
        PutRowImage(db, e.Table, cols->second, e.Rid, e.HasImage ? &e.Image : nullptr);
        ++counts[e.Txn + QLatin1Char('\n') + e.Table];
    }
    if (txn.isEmpty()) {
        ExecOk(db, QStringLiteral("DELETE FROM \"KS$UNDO\""));
        ExecOk(db, QStringLiteral("DELETE FROM \"KS$UNDO_SP\""));
    } else {
        for (const char* table : {"KS$UNDO", "KS$UNDO_SP"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, QStringLiteral("DELETE FROM \"%1\" WHERE TXN = ?1 AND EPOCH >= ?2").arg(QLatin1String(table)).toUtf8().constData(), -1, &st, nullptr);
            const QByteArray t = txn.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, fromEpoch < 0 ? 0 : fromEpoch);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
    }
    if (report)
        for (const auto& [key, n] : counts)
            *report << QStringLiteral("transaction %1 rolled back: %2 rows of %3").arg(key.section(u'\n', 0, 0)).arg(n).arg(key.section(u'\n', 1));
}

// ---------------------------------------------------------------------------
// The session's side

QString TStandinSession::TxnKey() const
{
    return FInTxn ? FTxnKey : QString();
}

void TStandinSession::RowChanging(void* self, sqlite3* conn, int op, const char* db, const char* table, sqlite3_int64 key1, sqlite3_int64 key2)
{
    auto* s = static_cast<TStandinSession*>(self);
    if (!s->FTrackOff && std::strcmp(db, "temp") == 0) {
        s->NoteTemporaryChange(conn, op, table, key1, key2);
        return;
    }
    if (s->FTrackOff || std::strcmp(db, "main") != 0 || std::strncmp(table, "KS$", 3) == 0 || std::strncmp(table, "sqlite_", 7) == 0) return;
    if (s->FLastTableIndex < 0 || s->FLastTableName != table) {
        s->FLastTableName = QByteArray(table);
        const QString name = QString::fromUtf8(table);
        s->FLastTableIndex = int(s->FChangedTables.indexOf(name));
        if (s->FLastTableIndex < 0) {
            s->FChangedTables << name;
            s->FLastTableIndex = int(s->FChangedTables.size()) - 1;
        }
    }
    const int t = s->FLastTableIndex;
    // The first row of a table in this transaction: v$lock shows the table's lock from now on.
    if (size_t(t) >= s->FTxnTableSeen.size()) s->FTxnTableSeen.resize(size_t(t) + 1, false);
    if (!s->FTxnTableSeen[size_t(t)] && s->FInTxn) {
        s->FTxnTableSeen[size_t(t)] = true;
        s->FServer->NoteTransactionTable(s->FId, s->FChangedTables[t]);
    }
    const qint64 key = op == SQLITE_INSERT ? key2 : key1;
    s->FChanged.emplace_back(t, key);
    if (op == SQLITE_UPDATE && key2 != key1) s->FChanged.emplace_back(t, key2);
    if (!s->FKeptParts.empty()) {
        s->NoteKeptChange(conn, t, key, op != SQLITE_INSERT);
        if (op == SQLITE_UPDATE && key2 != key1) s->NoteKeptChange(conn, t, key2, false);
    }
    // Whether another transaction holds the row is asked once the statement has stepped
    // (NoteConflicts): the row locks' mutex is never taken inside SQLite's connection mutex,
    // which the writer's hand-over takes inside the row locks' one.
}

void TStandinSession::NoteConflicts(size_t mark)
{
    if (!FConflict.isEmpty() || mark >= FChanged.size()) return;
    TStandinLocks& locks = FServer->RowLocks();
    std::lock_guard<std::mutex> lock(locks.Lock);
    if (locks.Rows.isEmpty() && locks.Tables.empty()) return;
    const QString mine = TxnKey();
    for (size_t i = mark; i < FChanged.size(); ++i) {
        const QString holder = locks.HolderOf(FChangedTables[FChanged[i].first], FChanged[i].second, mine);
        if (!holder.isEmpty()) {
            FConflict = holder;
            return;
        }
    }
}

bool TStandinSession::TransactionAlive(const QString& txn)
{
    TStandinLocks& locks = FServer->RowLocks();
    std::lock_guard<std::mutex> lock(locks.Lock);
    return locks.Alive(txn);
}

void TStandinSession::NoteKeyConflicts(size_t mark)
{
    if (!FConflict.isEmpty() || mark >= FChanged.size()) return;
    // The rows written, of tables where others hold rows.
    std::map<int, std::vector<qint64>> written;
    {
        TStandinLocks& locks = FServer->RowLocks();
        std::lock_guard<std::mutex> lock(locks.Lock);
        for (size_t i = mark; i < FChanged.size(); ++i)
            if (locks.Rows.contains(FChangedTables[FChanged[i].first])) written[FChanged[i].first].push_back(FChanged[i].second);
    }
    const QString mine = TxnKey();
    const QByteArray mineU = mine.toUtf8();
    const auto keyOf = [](sqlite3_stmt* st, int from, QByteArray& out) {
        out.clear();
        for (int c = from; c < sqlite3_column_count(st); ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_NULL) return false;   // NULLs never meet
            AppendValue(out, sqlite3_column_value(st, c));
        }
        return true;
    };
    for (const auto& [t, rids] : written) {
        const QString& table = FChangedTables[t];
        const QStringList cols = PhysicalColumns(FDb, table);
        // The table's unique keys, as column positions.
        std::vector<std::vector<int>> keys;
        sqlite3_stmt* list = nullptr;
        const QByteArray tableU = table.toUtf8();
        sqlite3_prepare_v2(FDb, "SELECT il.name, ii.name FROM pragma_index_list(?1) il, pragma_index_info(il.name) ii WHERE il.\"unique\" = 1 ORDER BY il.name, ii.seqno", -1, &list, nullptr);
        sqlite3_bind_text(list, 1, tableU.constData(), tableU.size(), SQLITE_TRANSIENT);
        QString last;
        while (list && sqlite3_step(list) == SQLITE_ROW) {
            const QString index = Utf8(sqlite3_column_text(list, 0), sqlite3_column_bytes(list, 0));
            if (index != last || keys.empty()) keys.emplace_back();
            last = index;
            keys.back().push_back(int(cols.indexOf(Utf8(sqlite3_column_text(list, 1), sqlite3_column_bytes(list, 1)))));
        }
        sqlite3_finalize(list);
        for (const std::vector<int>& key : keys) {
            if (std::find(key.begin(), key.end(), -1) != key.end()) continue;
            // Others' committed images' keys; then the keys of the rows written.
            QStringList images, own;
            for (int c : key) {
                images << QStringLiteral("KS_UNDO_VALUE(IMG, %1)").arg(c);
                own << Sql(NameTok(cols[c]));
            }
            QHash<QByteArray, QString> held;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(FDb, QStringLiteral("SELECT TXN, %1 FROM \"KS$UNDO\" WHERE TBL = ?1 AND TXN <> ?2 AND IMG IS NOT NULL").arg(images.join(QStringLiteral(", "))).toUtf8().constData(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, tableU.constData(), tableU.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, mineU.constData(), mineU.size(), SQLITE_TRANSIENT);
            QByteArray k;
            while (st && sqlite3_step(st) == SQLITE_ROW)
                if (keyOf(st, 1, k)) held.insert(k, Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0)));
            sqlite3_finalize(st);
            if (held.empty()) continue;
            sqlite3_prepare_v2(FDb, QStringLiteral("SELECT %1 FROM %2 WHERE _ROWID_ = ?1").arg(own.join(QStringLiteral(", ")), Sql(NameTok(table))).toUtf8().constData(), -1, &st, nullptr);
            for (qint64 rid : rids) {
                sqlite3_reset(st);
                sqlite3_bind_int64(st, 1, rid);
                if (st && sqlite3_step(st) == SQLITE_ROW && keyOf(st, 0, k)) {
                    // A row of the file with that key now is not the other transaction's any more.
                    const auto h = held.constFind(k);
                    // Only a transaction of this server is waited for (another process's is not known here).
                    if (h != held.cend() && TransactionAlive(h.value())) {
                        sqlite3_finalize(st);
                        FConflict = h.value();
                        return;
                    }
                }
            }
            sqlite3_finalize(st);
        }
    }
}

void TStandinSession::BeginWrite(bool nowait)
{
    Q_UNUSED(nowait);
    if (!FInTxn) {
        ++FTxnCounter;
        FTxnId = QStringLiteral("%1.%2.%3").arg(FId).arg(FTxnCounter).arg(1000 + FId * 7 + FTxnCounter);
        // The process too: transactions of another copy of the program on the file are others'.
        FTxnKey = QStringLiteral("%1:%2:%3").arg(qint64(::getpid())).arg(reinterpret_cast<quintptr>(FServer.get()), 0, 16).arg(FTxnId);
        FInTxn = true;
        FEpoch = 0;
        FTxnTableSeen.clear();
        FProbedTurn = 0;   // the probe leaves out this transaction's own rows: a new key asks again
        FServer->NoteTransaction(FId, FTxnKey);
    }
    if (FWriter) return;
    DrainCursors();
    ResetProbe();
    {
        TStandinLocks& locks = FServer->RowLocks();
        std::unique_lock<std::mutex> lock(locks.Lock);
        TakeWriter(lock, false);
    }
    // Taking the writer may have moved another transaction's rows to the file since the statement
    // asked which tables hold such rows: it asks again (nobody else writes while it holds the writer).
    ProbeOthersRows();
}

void TStandinSession::TakeWriter(std::unique_lock<std::mutex>& lock, bool keysOff, bool breakable)
{
    TStandinLocks& locks = FServer->RowLocks();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(locks.WaitLimitMs.load());
    while (locks.Writer != this) {
        if (!locks.Writer) {
            // Whatever writes first brings the pending tables up to date.
            if (FServer->RebuildsPending() && CatchUpRebuilds(lock)) continue;
            // Setting the pragma has SQLite prepare every statement of the connection again, even
            // when the setting stays as it was: it is set only when it changes, so that DDL after
            // DDL keeps the dictionary's statements prepared. Every writer comes through here, and
            // the connection has no transaction yet (the pragma does nothing inside one).
            if (FKeysOff != keysOff) {
                sqlite3_exec(FDb, keysOff ? "PRAGMA foreign_keys=OFF" : "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
                FKeysOff = keysOff;
            }
            const int rc = sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) RaiseSqlite(rc, QStringLiteral("BEGIN IMMEDIATE"), TStmtKind::Other);
            if (FServer->FileShared()
                && FServer->AdoptPendingRebuilds(QueryP(QStringLiteral("SELECT OWNER, TABLE_NAME FROM \"KS$PENDING_REBUILDS\"")))) {
                sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
                continue;
            }
            locks.Writer = this;
            FWriter = true;
            ++FWriterTurn;
            FWriterSince = std::chrono::steady_clock::now();
            FLastTableIndex = -1;
            return;
        }
        TStandinSession* holder = locks.Writer;
        // Between its calls a session's writer is taken from it; during one, the call gives it up
        // as it ends. Not before the holder has had its slice: each hand-over costs a commit, so
        // sessions that write at once take turns of some statements rather than one each.
        const auto sliceEnd = holder->FWriterSince + kWriterSlice;
        const bool sliceOver = std::chrono::steady_clock::now() >= sliceEnd;
        if (sliceOver && holder->FCallMx.try_lock()) {
            holder->GiveUpWriter(lock);
            holder->FCallMx.unlock();
            continue;
        }
        ++locks.Wanted;
        const auto until = sliceOver ? deadline : std::min(deadline, sliceEnd);
        const bool woken = locks.Changed.wait_until(lock, until, [&] { return locks.Writer != holder || (breakable && FBreak); });
        --locks.Wanted;
        if (breakable && FBreak) {
            FBreak = false;
            throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
        }
        if (!woken && std::chrono::steady_clock::now() >= deadline) WaitLimitReached();
    }
}

void TStandinSession::WaitLimitReached()
{
    const int ms = FServer->RowLocks().WaitLimitMs.load();
    throw rtl::EOraError(30006, QStringLiteral("ORA-30006: resource busy; acquire with WAIT timeout expired (the stand-in's lock wait limit of %1 seconds)")
                                    .arg(ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 3)));
}

void TStandinSession::GiveUpWriter(std::unique_lock<std::mutex>& lock)
{
    Q_UNUSED(lock);
    TStandinLocks& locks = FServer->RowLocks();
    if (!FWriter) return;
    // Inside a DDL's AFTER triggers giving the writer up would commit the DDL before they end.
    if (FDdlTriggers) Ora(QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    if (!FChanged.empty()) {
        // Each row once, with the first part of the SQLite transaction that wrote it: the epoch
        // a ROLLBACK TO frees it from.
        struct TRow {
            int Table;
            qint64 Rid, Part;
            bool operator<(const TRow& o) const { return std::tie(Table, Rid, Part) < std::tie(o.Table, o.Rid, o.Part); }
        };
        std::vector<TRow> rows;
        rows.reserve(FChanged.size());
        size_t nextPart = 0;
        qint64 part = 0;
        for (size_t i = 0; i < FChanged.size(); ++i) {
            while (nextPart < FKeptParts.size() && FKeptParts[nextPart].first <= i) part = FKeptParts[nextPart++].second;
            rows.push_back({FChanged[i].first, FChanged[i].second, part});
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Table == b.Table && a.Rid == b.Rid; }), rows.end());
        const QString mine = TxnKey();
        const QByteArray mineU = mine.toUtf8();
        sqlite3_stmt* undo = nullptr;
        sqlite3_stmt* later = nullptr;
        sqlite3_prepare_v2(FDb, "INSERT OR IGNORE INTO \"KS$UNDO\"(TBL, RID, TXN, EPOCH, IMG) VALUES (?1, ?2, ?3, ?4, ?5)", -1, &undo, nullptr);
        sqlite3_prepare_v2(FDb, "INSERT INTO \"KS$UNDO_SP\"(TXN, EPOCH, TBL, RID, IMG) VALUES (?1, ?2, ?3, ?4, ?5)", -1, &later, nullptr);
        std::lock_guard<std::mutex> owner(FServer->OwnerLock());
        sqlite3* committed = FServer->OwnerDb();
        int table = -1;
        sqlite3_stmt* read = nullptr;
        QByteArray tableU;
        auto& held = locks.Held[mine];
        for (const TRow& changed : rows) {
            const int t = changed.Table;
            const qint64 rid = changed.Rid;
            const qint64 epoch = FEpoch + changed.Part;
            if (t != table) {
                sqlite3_finalize(read);
                read = nullptr;
                table = t;
                tableU = FChangedTables[t].toUtf8();
                sqlite3_prepare_v2(committed, QStringLiteral("SELECT * FROM %1 WHERE _ROWID_ = ?1").arg(Sql(NameTok(FChangedTables[t]))).toUtf8().constData(), -1, &read, nullptr);
            }
            // The row as committed: its image (none for a row this transaction inserted).
            QByteArray image;
            bool exists = false;
            if (read) {
                sqlite3_reset(read);
                sqlite3_bind_int64(read, 1, rid);
                if (sqlite3_step(read) == SQLITE_ROW) {
                    exists = true;
                    image = RowImage(read, 0);
                }
                sqlite3_reset(read);
            }
            sqlite3_reset(undo);
            sqlite3_bind_text(undo, 1, tableU.constData(), tableU.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(undo, 2, rid);
            sqlite3_bind_text(undo, 3, mineU.constData(), mineU.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(undo, 4, epoch);
            if (exists) sqlite3_bind_blob(undo, 5, image.constData(), int(image.size()), SQLITE_TRANSIENT);
            else sqlite3_bind_null(undo, 5);
            sqlite3_step(undo);
            if (sqlite3_changes64(FDb) > 0) {
                locks.Rows[FChangedTables[t]][rid] = mine;
                held.emplace_back(FChangedTables[t], rid);
            } else if (!FSavepoints.empty()) {
                // Changed again after an earlier give-up: its state before this part, for ROLLBACK TO.
                sqlite3_reset(later);
                sqlite3_bind_text(later, 1, mineU.constData(), mineU.size(), SQLITE_TRANSIENT);
                sqlite3_bind_int64(later, 2, epoch);
                sqlite3_bind_text(later, 3, tableU.constData(), tableU.size(), SQLITE_TRANSIENT);
                sqlite3_bind_int64(later, 4, rid);
                if (exists) sqlite3_bind_blob(later, 5, image.constData(), int(image.size()), SQLITE_TRANSIENT);
                else sqlite3_bind_null(later, 5);
                sqlite3_step(later);
            }
            // A row locked FOR UPDATE and then changed is held already; it has its image now.
            auto& row = locks.Rows[FChangedTables[t]];
            if (row.find(rid) == row.end()) {
                row[rid] = mine;
                held.emplace_back(FChangedTables[t], rid);
            }
        }
        // Rows written again after a kept savepoint: their image as that part began.
        for (const TKeptImage& k : FKeptImages) {
            const QByteArray tableU = FChangedTables[k.Table].toUtf8();
            sqlite3_reset(later);
            sqlite3_bind_text(later, 1, mineU.constData(), mineU.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(later, 2, FEpoch + k.Part);
            sqlite3_bind_text(later, 3, tableU.constData(), tableU.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(later, 4, k.Rid);
            if (k.Exists) sqlite3_bind_blob(later, 5, k.Image.constData(), int(k.Image.size()), SQLITE_TRANSIENT);
            else sqlite3_bind_null(later, 5);
            sqlite3_step(later);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(undo);
        sqlite3_finalize(later);
        FHasUndo = true;
    }
    sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
    FWriter = false;
    locks.Writer = nullptr;
    // The kept savepoints become marks of the epochs their parts were written in.
    for (auto& [name, sp] : FSavepoints)
        if (sp.first == -2) sp = {FEpoch + qint64(sp.second), 0};
    FEpoch += FKeptCount + 1;
    FChanged.clear();
    ForgetKept();
    locks.Changed.notify_all();
}

void TStandinSession::Autonomous(const std::function<void(TStandinSession& other)>& work)
{
    if (FDdlTriggers) NotSupported(QStringLiteral("an autonomous transaction inside an AFTER trigger of a DDL (it runs inside the DDL's own transaction)"));
    if (FWriter) {
        TStandinLocks& locks = FServer->RowLocks();
        std::unique_lock<std::mutex> lock(locks.Lock);
        GiveUpWriter(lock);
    }
    // An inner session of the same user, logged nowhere; its transactions are named apart from
    // every other inner session's.
    static std::atomic<int> inner{0};
    auto other = std::make_shared<TStandinSession>(FServer, 0, FUser);
    other->FSchema = FSchema;
    other->FTxnCounter = 1000000 * (++inner % 2000);
    other->Open();
    {
        std::lock_guard<std::mutex> call(other->FCallMx);
        try {
            work(*other);
            other->EndTransaction(true);
        } catch (...) {
            try {
                other->EndTransaction(false);
            } catch (const rtl::Exception&) {
                // What could not be put back now is put back when the file opens next.
            }
            throw;
        }
    }
    FServer->PersistSequences();
    other->End();
}

void TStandinSession::GiveUpWriterIfWanted()
{
    if (!FWriter) return;
    TStandinLocks& locks = FServer->RowLocks();
    std::unique_lock<std::mutex> lock(locks.Lock);
    if (FWriter && locks.Wanted > 0 && std::chrono::steady_clock::now() >= FWriterSince + kWriterSlice) GiveUpWriter(lock);
}

void TStandinSession::WaitForTransaction(const QString& txn, int waitMs)
{
    TStandinLocks& locks = FServer->RowLocks();
    std::unique_lock<std::mutex> lock(locks.Lock);
    const QString mine = TxnKey();
    // A wait that closes a cycle is a deadlock: this statement, already taken back, fails.
    QString t = txn;
    for (int guard = 0; guard < 1000 && !t.isEmpty(); ++guard) {
        if (t == mine) throw rtl::EOraError(60, QStringLiteral("ORA-00060: deadlock detected while waiting for resource"));
        const auto next = locks.WaitsFor.find(t);
        t = next == locks.WaitsFor.end() ? QString() : next->second;
    }
    if (waitMs == 0) Ora(QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    GiveUpWriter(lock);
    if (!locks.Alive(txn)) return;
    locks.WaitsFor[mine] = txn;
    FWaitingFor = txn;
    FServer->NoteWait(FId, txn);
    const int limit = locks.WaitLimitMs.load();
    const int ms = waitMs > 0 ? qMin(waitMs, limit) : limit;
    const bool ended = locks.Changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !locks.Alive(txn) || FBreak; });
    locks.WaitsFor.erase(mine);
    FWaitingFor.clear();
    FServer->NoteWait(FId, QString());
    if (FBreak) {
        FBreak = false;
        throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    }
    if (!ended) {
        if (waitMs > 0 && waitMs <= limit)
            throw rtl::EOraError(30006, QStringLiteral("ORA-30006: resource busy; acquire with WAIT timeout expired"));
        WaitLimitReached();
    }
}

QString TStandinSession::UniqueHolder()
{
    if (FKeyMet == TKeyMet::Committed) return {};
    if (FKeyMet == TKeyMet::Held) return FKeyHolder;
    if (FLastTarget.isEmpty()) return {};
    TStandinLocks& locks = FServer->RowLocks();
    std::lock_guard<std::mutex> lock(locks.Lock);
    const auto rows = locks.Rows.constFind(FLastTarget);
    if (rows == locks.Rows.cend()) return {};
    const QString mine = TxnKey();
    for (const auto& [rid, txn] : *rows)
        if (txn != mine) return txn;
    return {};
}

void TStandinSession::FindKeyHolder(const TToks& toks, TOraBinds& binds)
{
    FKeyMet = TKeyMet::Unknown;
    if (FLastTarget.isEmpty() || FUniqueColumns.isEmpty()) return;
    {
        TStandinLocks& locks = FServer->RowLocks();
        std::lock_guard<std::mutex> lock(locks.Lock);
        if (!locks.Rows.contains(FLastTarget)) return;   // nobody else holds rows there: nothing to wait for
    }
    // INSERT INTO t [alias] [(columns)] VALUES (values) | query: the key's values as the statement
    // gives them, from its one row of values or from each row of its query. UPDATE t [alias] SET
    // ... [WHERE ...]: the key's values the rows its WHERE matches would have.
    const int n = static_cast<int>(toks.size());
    int values = -1, select = -1, columnsAt = -1, depth = 0;
    for (int i = 0; i < n && !toks[0].Is("UPDATE"); ++i) {
        if (IsSym(toks, i, "(")) {
            if (depth == 0 && values < 0 && columnsAt < 0) columnsAt = i;
            ++depth;
        } else if (IsSym(toks, i, ")")) --depth;
        else if (depth == 0 && toks[i].Is("VALUES")) { values = i; break; }
        else if (depth == 0 && (toks[i].Is("SELECT") || toks[i].Is("WITH"))) { select = i; break; }
    }
    const auto split = [&](int open, std::vector<std::pair<int, int>>& parts) {
        int d = 0, start = open + 1;
        for (int i = open; i < n; ++i) {
            if (IsSym(toks, i, "(")) ++d;
            else if (IsSym(toks, i, ")")) {
                if (--d == 0) { parts.emplace_back(start, i); return i; }
            } else if (d == 1 && IsSym(toks, i, ",")) { parts.emplace_back(start, i); start = i + 1; }
        }
        return -1;
    };
    std::vector<std::pair<int, int>> exprs, names;
    if (toks[0].Is("UPDATE")) {
        select = 0;
    } else if (values >= 0) {
        if (!IsSym(toks, values + 1, "(")) return;
        const int valuesEnd = split(values + 1, exprs);
        if (valuesEnd < 0 || valuesEnd + 1 != n) return;   // one row of values only
    } else if (select < 0) {
        return;
    } else {
        for (int i = select; i < n; ++i)
            if (toks[i].Is("LOG") && IsWordAt(toks, i + 1, "ERRORS")) return;   // its rejected rows are not others'
    }
    QStringList columns;
    TToks query;
    if (toks[0].Is("UPDATE")) {
        // Each key column's value: the expression SET gives it, else its own.
        int set = -1, where = -1, end = n;
        depth = 0;
        for (int i = 1; i < n; ++i) {
            if (IsSym(toks, i, "(")) ++depth;
            else if (IsSym(toks, i, ")")) --depth;
            else if (depth > 0) continue;
            else if (set < 0 && toks[i].Is("SET")) set = i;
            else if (set >= 0 && where < 0 && toks[i].Is("WHERE")) where = i;
            else if (toks[i].Is("RETURNING") || toks[i].Is("RETURN") || toks[i].Is("LOG")) { end = i; break; }
        }
        if (set < 2) return;
        std::vector<std::pair<int, int>> items;
        const int setEnd = where >= 0 ? where : end;
        int start = set + 1;
        depth = 0;
        for (int i = set + 1; i <= setEnd; ++i) {
            if (i == setEnd || (depth == 0 && IsSym(toks, i, ","))) { items.emplace_back(start, i); start = i + 1; continue; }
            if (IsSym(toks, i, "(")) ++depth;
            else if (IsSym(toks, i, ")")) --depth;
        }
        std::vector<std::pair<int, int>> given(size_t(FUniqueColumns.size()), {-1, -1});
        for (const auto& [a, b] : items) {
            // [alias.]column = expression; a column list set from a query is not taken apart.
            int eq = a;
            while (eq < b && !IsSym(toks, eq, "=")) ++eq;
            if (eq >= b || eq == a || !toks[eq - 1].IsName()) return;
            const qsizetype k = FUniqueColumns.indexOf(toks[eq - 1].Name());
            if (k >= 0) given[size_t(k)] = {eq + 1, b};
        }
        query.push_back(WordTok(QStringLiteral("SELECT")));
        for (int k = 0; k < FUniqueColumns.size(); ++k) {
            if (k > 0) query.push_back(SymTok(QStringLiteral(",")));
            if (given[size_t(k)].first < 0) query.push_back(NameTok(FUniqueColumns[k]));
            else query.insert(query.end(), toks.begin() + given[size_t(k)].first, toks.begin() + given[size_t(k)].second);
        }
        query.push_back(WordTok(QStringLiteral("FROM")));
        query.insert(query.end(), toks.begin() + 1, toks.begin() + set);
        if (where >= 0) query.insert(query.end(), toks.begin() + where, toks.begin() + end);
        columns = FUniqueColumns;
    } else if (columnsAt >= 0) {
        split(columnsAt, names);
        for (const auto& [a, b] : names) {
            if (b != a + 1 || !toks[a].IsName()) return;
            columns << toks[a].Name();
        }
    } else {
        columns = PhysicalColumns(FDb, FLastTarget);
    }
    if (values >= 0 && columns.size() != static_cast<int>(exprs.size())) return;
    std::vector<int> keyAt;
    for (const QString& key : std::as_const(FUniqueColumns)) {
        keyAt.push_back(static_cast<int>(columns.indexOf(key)));
        if (keyAt.back() < 0) return;
    }
    if (values >= 0) {
        query.push_back(WordTok(QStringLiteral("SELECT")));
        for (size_t k = 0; k < keyAt.size(); ++k) {
            if (k > 0) query.push_back(SymTok(QStringLiteral(",")));
            query.insert(query.end(), toks.begin() + exprs[keyAt[k]].first, toks.begin() + exprs[keyAt[k]].second);
        }
        query.insert(query.end(), {WordTok(QStringLiteral("FROM")), WordTok(QStringLiteral("DUAL"))});
        for (size_t k = 0; k < keyAt.size(); ++k) keyAt[k] = int(k);   // the query gives the key's values only
    } else if (query.empty()) {
        query.assign(toks.begin() + select, toks.end());
    }
    QStringList where;
    for (int k = 0; k < FUniqueColumns.size(); ++k) where << QStringLiteral("%1 = ?%2").arg(Sql(NameTok(FUniqueColumns[k]))).arg(k + 1);
    std::vector<qint64> rids;
    bool everyRow = false;   // each row of the query was looked up
    sqlite3_stmt* vals = nullptr;
    sqlite3_stmt* find = nullptr;
    try {
        const TTranslated tr = TranslateDml(query, Resolver());
        vals = Prepare(tr.Sql, TStmtKind::Select);
        BindAll(vals, tr.BindNames, binds);
        const QByteArray sql = QStringLiteral("SELECT _ROWID_ FROM %1 WHERE %2").arg(Sql(NameTok(FLastTarget)), where.join(QStringLiteral(" AND "))).toUtf8();
        if (sqlite3_prepare_v2(FDb, sql.constData(), -1, &find, nullptr) == SQLITE_OK) {
            const int width = values >= 0 ? static_cast<int>(keyAt.size()) : static_cast<int>(columns.size());
            int rc = SQLITE_DONE;
            while (sqlite3_column_count(vals) == width && (rc = sqlite3_step(vals)) == SQLITE_ROW) {
                sqlite3_reset(find);
                for (size_t k = 0; k < keyAt.size(); ++k) sqlite3_bind_value(find, int(k) + 1, sqlite3_column_value(vals, keyAt[k]));
                while (sqlite3_step(find) == SQLITE_ROW) rids.push_back(sqlite3_column_int64(find, 0));
            }
            everyRow = values < 0 && sqlite3_column_count(vals) == width && rc == SQLITE_DONE;
        }
    } catch (const rtl::Exception&) {
        sqlite3_finalize(find);
        sqlite3_finalize(vals);
        return;   // the values are not to be had apart: as before
    }
    sqlite3_finalize(find);
    sqlite3_finalize(vals);
    if (rids.empty()) {
        // No row of the file has a key the query gives: its rows met each other's key.
        if (everyRow) FKeyMet = TKeyMet::Committed;
        return;
    }
    TStandinLocks& locks = FServer->RowLocks();
    std::lock_guard<std::mutex> lock(locks.Lock);
    const QString mine = TxnKey();
    for (qint64 rid : rids) {
        const QString holder = locks.HolderOf(FLastTarget, rid, mine);
        if (!holder.isEmpty()) {
            FKeyMet = TKeyMet::Held;
            FKeyHolder = holder;
            return;
        }
    }
    FKeyMet = TKeyMet::Committed;
}

TExecResult TStandinSession::Locking(const std::function<TExecResult()>& body)
{
    if (FLockDepth > 0) {
        // Inside another statement (a trigger's): that statement waits and runs again.
        const size_t mark = FChanged.size();
        TExecResult r;
        try {
            r = body();
        } catch (...) {
            NoteConflicts(mark);
            throw;
        }
        NoteConflicts(mark);
        if (!FConflict.isEmpty()) Ora(QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
        return r;
    }
    // Tables whose new rows met a rowid another transaction holds (a row it deleted): fenced.
    std::set<QString> fenced;
    // Each run of the statement takes again the sequence values an earlier one drew.
    struct TDrawsKept {
        TStandinSession& S;
        explicit TDrawsKept(TStandinSession& s) : S(s) { S.FKeepDraws = true; }
        ~TDrawsKept()
        {
            S.FKeepDraws = false;
            S.FStatementDraws.clear();
        }
    } drawsKept(*this);
    for (;;) {
        DrawSequencesAgain();
        const bool started = !FInTxn;
        BeginWrite();
        const size_t mark = FChanged.size();
        FConflict.clear();
        FLastTarget.clear();
        FKeyMet = TKeyMet::Unknown;
        FKeyHolder.clear();
        // With no rows held by others (they come only as the writer is given up, which nothing does
        // while this statement holds it) the statement cannot meet one: SQLite's own statement
        // rollback is enough then.
        bool others;
        {
            TStandinLocks& locks = FServer->RowLocks();
            std::lock_guard<std::mutex> lock(locks.Lock);
            others = !locks.Rows.isEmpty() || !locks.Tables.empty();
        }
        if (others) Exec(QStringLiteral("SAVEPOINT \"KS$ROW\""));
        std::vector<std::pair<QString, qint64>> fences;
        const auto untracked = [&](const std::function<void()>& step) {
            const bool was = FTrackOff;
            FTrackOff = true;
            step();
            FTrackOff = was;
        };
        if (others && !fenced.empty()) {
            untracked([&] {
                for (const QString& table : fenced)
                    if (const qint64 rid = PlaceRowidFence(FDb, FServer->RowLocks(), table, TxnKey())) fences.emplace_back(table, rid);
            });
        }
        ++FLockDepth;
        QString holder;
        std::exception_ptr failure;
        bool trial = false;
        try {
            TExecResult r = body();
            --FLockDepth;
            NoteConflicts(mark);
            if (others) NoteKeyConflicts(mark);
            if (FConflict.isEmpty()) {
                untracked([&] {
                    for (const auto& [table, rid] : fences) RemoveRowidFence(FDb, table, rid);
                });
                if (others) Exec(QStringLiteral("RELEASE \"KS$ROW\""));
                return r;
            }
            holder = FConflict;
        } catch (const rtl::EOraError& e) {
            --FLockDepth;
            NoteConflicts(mark);
            // A key met by a form whose key values are not to be had apart: found by trial below.
            trial = FConflict.isEmpty() && e.Code() == 1 && FKeyMet == TKeyMet::Unknown && others;
            holder = !FConflict.isEmpty() ? FConflict : e.Code() == 1 && !trial ? UniqueHolder() : QString();
            if (holder.isEmpty()) failure = std::current_exception();
        } catch (...) {
            --FLockDepth;
            failure = std::current_exception();
        }
        // The rows written that the holder holds: those not in the file once the statement is taken
        // back are new rows that were given a rowid the holder freed.
        std::vector<std::pair<QString, qint64>> met;
        if (!FConflict.isEmpty()) {
            TStandinLocks& locks = FServer->RowLocks();
            std::lock_guard<std::mutex> lock(locks.Lock);
            const QString mine = TxnKey();
            for (size_t i = mark; i < FChanged.size(); ++i)
                if (locks.HolderOf(FChangedTables[FChanged[i].first], FChanged[i].second, mine) == FConflict)
                    met.emplace_back(FChangedTables[FChanged[i].first], FChanged[i].second);
        }
        if (FWriter && others) sqlite3_exec(FDb, "ROLLBACK TO \"KS$ROW\"; RELEASE \"KS$ROW\"", nullptr, nullptr, nullptr);
        if (FChanged.size() > mark) FChanged.resize(mark);
        FConflict.clear();
        if (trial && FWriter && !FLastTarget.isEmpty()) {
            // The statement runs again with each other transaction's rows of its table left out
            // in turn: the one without whose rows it goes through holds the key it met; with none
            // such, the key is a committed row's (ORA-00001 at once).
            std::map<QString, std::vector<qint64>> rowsOf;
            {
                TStandinLocks& locks = FServer->RowLocks();
                std::lock_guard<std::mutex> lock(locks.Lock);
                const QString mine = TxnKey();
                const auto rows = locks.Rows.constFind(FLastTarget);
                if (rows != locks.Rows.cend())
                    for (const auto& [rid, txn] : *rows)
                        if (txn != mine) rowsOf[txn].push_back(rid);
            }
            const QString target = Sql(NameTok(FLastTarget));
            for (const auto& entry : rowsOf) {
                Exec(QStringLiteral("SAVEPOINT \"KS$TRIAL\""));
                untracked([&] {
                    for (qint64 rid : entry.second) SingleInt(FDb, QStringLiteral("DELETE FROM %1 WHERE _ROWID_ = ?1").arg(target), rid);
                });
                bool through = false;
                ++FLockDepth;
                DrawSequencesAgain();
                try {
                    body();
                    through = true;
                } catch (...) {
                }
                --FLockDepth;
                if (FChanged.size() > mark) FChanged.resize(mark);
                FConflict.clear();
                sqlite3_exec(FDb, "ROLLBACK TO \"KS$TRIAL\"; RELEASE \"KS$TRIAL\"", nullptr, nullptr, nullptr);
                if (through) {
                    holder = entry.first;
                    failure = nullptr;
                    break;
                }
            }
        }
        bool fence = false;
        for (const auto& [table, rid] : met) {
            if (fenced.count(table) || !FWriter) continue;
            if (SingleInt(FDb, QStringLiteral("SELECT count(*) FROM %1 WHERE _ROWID_ = ?1").arg(Sql(NameTok(table))), rid) == 0) {
                fenced.insert(table);
                fence = true;
            }
        }
        // A first statement that failed leaves no transaction behind.
        if (started) EndTransaction(false);
        if (failure) std::rethrow_exception(failure);
        if (fence) continue;   // runs again at once, its new rows above the rowids others hold
        WaitForTransaction(holder, -1);
    }
}

std::vector<std::vector<qint64>> TStandinSession::QueryRowids(const TToks& query, TOraBinds& binds, int columns)
{
    const TTranslated tr = TranslateDml(query, Resolver());
    std::vector<std::vector<qint64>> rids(columns);
    sqlite3_stmt* st = Prepare(tr.Sql, TStmtKind::Select);
    try {
        BindAll(st, tr.BindNames, binds);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            qint64 object = 0, rid = 0;
            if (sqlite3_column_type(st, c) != SQLITE_NULL
                && ReadRowid(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c), object, rid))
                rids[c].push_back(rid);
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) RaiseSqlite(rc, tr.Sql, TStmtKind::Select);
    return rids;
}

TToks TStandinSession::LockRowsForUpdate(const TToks& toks, TOraBinds& binds)
{
    // The rows: the query's FROM and WHERE, selecting the ROWIDs of its tables; its wait clause.
    int from = -1, forAt = -1, depth = 0;
    const int n = static_cast<int>(toks.size());
    for (int i = 0; i < n; ++i) {
        if (IsSym(toks, i, "(")) ++depth;
        else if (IsSym(toks, i, ")")) --depth;
        else if (depth == 0 && from < 0 && toks[i].Is("FROM")) from = i;
        else if (depth == 0 && toks[i].Is("FOR") && IsWordAt(toks, i + 1, "UPDATE")) { forAt = i; break; }
        else if (depth == 0 && (toks[i].Is("UNION") || toks[i].Is("INTERSECT") || toks[i].Is("MINUS") || toks[i].Is("GROUP") || toks[i].Is("CONNECT")))
            NotSupported(QStringLiteral("SELECT ... FOR UPDATE of this query"));
    }
    if (from < 0 || forAt < 0) return {};
    int waitMs = -1;
    bool skip = false;
    QSet<QString> ofQualifiers;   // FOR UPDATE OF a.col, ...: the tables whose rows are locked
    bool ofAll = true;
    for (int k = forAt; k < n; ++k) {
        if (toks[k].Is("NOWAIT")) waitMs = 0;
        else if (toks[k].Is("WAIT") && k + 1 < n) waitMs = int(toks[k + 1].Text.toDouble() * 1000);
        else if (toks[k].Is("SKIP") && IsWordAt(toks, k + 1, "LOCKED")) skip = true;
        else if (toks[k].Is("OF")) {
            ofAll = false;
            for (int m = k + 1; m < n && !toks[m].Is("NOWAIT") && !toks[m].Is("WAIT") && !toks[m].Is("SKIP"); ++m) {
                if (IsSym(toks, m + 1, ".") && toks[m].IsName()) ofQualifiers.insert(toks[m].Name());
                else if (toks[m].IsName() && !IsSym(toks, m - 1, ".")) ofAll = true;   // unqualified: every table
            }
        }
    }
    // The FROM list's tables (a subquery or a table function locks nothing of its own).
    struct TItem {
        QString Owner, Name, Alias;
    };
    std::vector<TItem> items;
    {
        int d = 0;
        bool expect = true;
        for (int i = from + 1; i < forAt; ++i) {
            if (IsSym(toks, i, "(")) { ++d; expect = false; continue; }
            if (IsSym(toks, i, ")")) { --d; continue; }
            if (d > 0) continue;
            if (toks[i].Is("WHERE") || toks[i].Is("HAVING") || toks[i].Is("ORDER")) break;
            if (IsSym(toks, i, ",") || toks[i].Is("JOIN")) { expect = true; continue; }
            if (!expect || !toks[i].IsName()) continue;
            expect = false;
            TItem item;
            item.Name = toks[i].Name();
            int m = i + 1;
            if (IsSym(toks, m, ".") && m + 1 < forAt && toks[m + 1].IsName()) {
                item.Owner = item.Name;
                item.Name = toks[m + 1].Name();
                m += 2;
            }
            if (IsWordAt(toks, m, "AS")) ++m;
            static const char* const kNotAlias[] = {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "ON", "USING", "ORDER", "GROUP"};
            if (m < forAt && toks[m].IsName() && std::none_of(std::begin(kNotAlias), std::end(kNotAlias), [&](const char* w) { return toks[m].Is(w); }))
                item.Alias = toks[m].Name();
            items.push_back(item);
            i = m - 1;
        }
    }
    if (items.empty()) NotSupported(QStringLiteral("SELECT ... FOR UPDATE of this query"));
    const bool single = items.size() == 1;
    TToks query{WordTok(QStringLiteral("SELECT"))};
    std::vector<QString> tables, refs;
    for (const TItem& item : items) {
        const QString ref = item.Alias.isEmpty() ? item.Name : item.Alias;
        if (!ofAll && !ofQualifiers.contains(ref)) continue;
        // A global temporary table's rows are the session's alone: nobody else can hold them.
        const QString physical = ResolveTable(item.Owner, item.Name);
        if (FTempTables.contains(physical)) continue;
        if (tables.size() > 0) query.push_back(SymTok(QStringLiteral(",")));
        if (!single) query.insert(query.end(), {NameTok(ref), SymTok(QStringLiteral("."))});
        query.push_back(WordTok(QStringLiteral("ROWID")));
        tables.push_back(physical);
        refs.push_back(single ? QString() : ref);
    }
    if (tables.empty()) return {};
    query.insert(query.end(), toks.begin() + from, toks.begin() + forAt);
    for (;;) {
        BeginWrite();
        // Per table of the lock, the rows.
        const std::vector<std::vector<qint64>> rids = QueryRowids(query, binds, int(tables.size()));
        TStandinLocks& locks = FServer->RowLocks();
        QString holder;
        // SKIP LOCKED: the rows others hold are left out of the query (their ROWIDs, to exclude).
        std::vector<std::vector<qint64>> skipped(tables.size());
        {
            std::lock_guard<std::mutex> lock(locks.Lock);
            const QString mine = TxnKey();
            for (size_t t = 0; t < tables.size() && holder.isEmpty(); ++t)
                for (qint64 rid : rids[t]) {
                    const QString h = locks.HolderOf(tables[t], rid, mine);
                    if (h.isEmpty()) continue;
                    if (skip) {
                        skipped[t].push_back(rid);
                        continue;
                    }
                    holder = h;
                    break;
                }
            if (holder.isEmpty()) {
                auto& held = locks.Held[mine];
                for (size_t t = 0; t < tables.size(); ++t) {
                    auto& rows = locks.Rows[tables[t]];
                    for (qint64 rid : rids[t])
                        if (locks.HolderOf(tables[t], rid, mine).isEmpty() && rows.emplace(rid, mine).second) held.emplace_back(tables[t], rid);
                }
            }
        }
        if (holder.isEmpty()) {
            TToks condition;
            for (size_t t = 0; t < tables.size(); ++t) {
                if (skipped[t].empty()) continue;
                if (!condition.empty()) condition.push_back(WordTok(QStringLiteral("AND")));
                if (!refs[t].isEmpty()) condition.insert(condition.end(), {NameTok(refs[t]), SymTok(QStringLiteral("."))});
                condition.insert(condition.end(), {WordTok(QStringLiteral("ROWID")), WordTok(QStringLiteral("NOT")), WordTok(QStringLiteral("IN")), SymTok(QStringLiteral("("))});
                const qint64 object = DataObjectId(tables[t]);
                for (size_t k = 0; k < skipped[t].size(); ++k) {
                    if (k > 0) condition.push_back(SymTok(QStringLiteral(",")));
                    condition.push_back(StrTok(RowidText(object, skipped[t][k])));
                }
                condition.push_back(SymTok(QStringLiteral(")")));
            }
            return condition;
        }
        WaitForTransaction(holder, waitMs);
    }
}

QString TStandinSession::CommittedMatchHolder(const TToks& toks, TOraBinds& binds)
{
    // UPDATE target [alias] SET ... [WHERE ...] [RETURNING ...] / DELETE [FROM] target [alias] [WHERE ...]:
    // the target's rows the WHERE matches, read as committed.
    const int n = static_cast<int>(toks.size());
    int from = 1;
    if (toks[0].Is("DELETE") && IsWordAt(toks, 1, "FROM")) from = 2;
    if (from >= n || IsSym(toks, from, "(")) return {};
    int tableEnd = -1, where = -1, end = n, depth = 0;
    for (int i = from; i < n; ++i) {
        if (IsSym(toks, i, "(")) ++depth;
        else if (IsSym(toks, i, ")")) --depth;
        else if (depth > 0) continue;
        else if (tableEnd < 0 && (toks[i].Is("SET") || toks[i].Is("WHERE"))) tableEnd = i;
        if (depth == 0 && where < 0 && toks[i].Is("WHERE")) where = i;
        if (depth == 0 && (toks[i].Is("RETURNING") || toks[i].Is("RETURN") || toks[i].Is("LOG"))) { end = i; break; }
    }
    if (tableEnd < 0) tableEnd = end;
    if (toks[0].Is("UPDATE") && tableEnd == end) return {};
    // UPDATE ... SET ... FROM source WHERE (as a MERGE runs its matched rows): the source joins.
    int source = -1;
    depth = 0;
    for (int i = tableEnd; toks[0].Is("UPDATE") && i < (where >= 0 ? where : end); ++i) {
        if (IsSym(toks, i, "(")) ++depth;
        else if (IsSym(toks, i, ")")) --depth;
        else if (depth == 0 && toks[i].Is("FROM")) { source = i; break; }
    }
    TToks query{WordTok(QStringLiteral("SELECT"))};
    if (source >= 0 && tableEnd > from) query.insert(query.end(), {toks[tableEnd - 1], SymTok(QStringLiteral("."))});
    query.insert(query.end(), {WordTok(QStringLiteral("ROWID")), WordTok(QStringLiteral("FROM"))});
    query.insert(query.end(), toks.begin() + from, toks.begin() + std::min(tableEnd, end));
    if (source >= 0) {
        query.push_back(SymTok(QStringLiteral(",")));
        query.insert(query.end(), toks.begin() + source + 1, toks.begin() + (where >= 0 ? where : end));
    }
    if (where >= 0 && where < end) query.insert(query.end(), toks.begin() + where, toks.begin() + end);
    const std::vector<qint64> rids = QueryRowids(query, binds, 1).front();
    TStandinLocks& locks = FServer->RowLocks();
    std::lock_guard<std::mutex> lock(locks.Lock);
    const QString mine = TxnKey();
    for (qint64 rid : rids) {
        const QString holder = locks.HolderOf(FLastTarget, rid, mine);
        if (!holder.isEmpty()) return holder;
    }
    return {};
}

void TStandinSession::LockTable(const TToks& toks)
{
    // LOCK TABLE name [, name] IN mode MODE [NOWAIT | WAIT n]
    int in = -1;
    for (int i = 0; i < static_cast<int>(toks.size()); ++i)
        if (toks[i].Is("IN")) { in = i; break; }
    if (in < 0 || in < 3) Ora(QStringLiteral("ORA-00969: missing ON keyword"));
    QString mode;
    int k = in + 1;
    for (; k < static_cast<int>(toks.size()) && !toks[k].Is("MODE"); ++k) mode += (mode.isEmpty() ? QString() : QStringLiteral(" ")) + toks[k].Upper;
    if (mode != QLatin1String("EXCLUSIVE") && mode != QLatin1String("ROW EXCLUSIVE"))
        NotSupported(QStringLiteral("LOCK TABLE ... IN %1 MODE").arg(mode));
    int waitMs = -1;
    for (; k < static_cast<int>(toks.size()); ++k) {
        if (toks[k].Is("NOWAIT")) waitMs = 0;
        else if (toks[k].Is("WAIT") && k + 1 < static_cast<int>(toks.size())) waitMs = int(toks[k + 1].Text.toDouble() * 1000);
    }
    QStringList tables;
    for (int i = 2; i < in; ++i) {
        if (!toks[i].IsName()) continue;
        QString owner, name = toks[i].Name();
        if (IsSym(toks, i + 1, ".") && i + 2 < in) { owner = name; name = toks[i + 2].Name(); i += 2; }
        const QString physical = ResolveTable(owner, name);
        if (!ObjectExists(physical)) NoSuchTable(toks, i);
        tables << physical;
    }
    const bool exclusive = mode == QLatin1String("EXCLUSIVE");
    for (;;) {
        BeginWrite();
        TStandinLocks& locks = FServer->RowLocks();
        QString holder;
        {
            std::lock_guard<std::mutex> lock(locks.Lock);
            const QString mine = TxnKey();
            for (const QString& t : tables) {
                const auto tl = locks.Tables.find(t);
                if (tl != locks.Tables.end() && tl->second != mine) holder = tl->second;
                if (holder.isEmpty() && exclusive) {
                    const auto rows = locks.Rows.constFind(t);
                    if (rows != locks.Rows.cend())
                        for (const auto& [rid, txn] : *rows)
                            if (txn != mine) { holder = txn; break; }
                }
                if (!holder.isEmpty()) break;
            }
            if (holder.isEmpty()) {
                locks.Held[mine];
                if (exclusive)
                    for (const QString& t : tables) locks.Tables[t] = mine;
                return;
            }
        }
        WaitForTransaction(holder, waitMs);
    }
}

void TStandinSession::CheckTableFree(const QString& physical)
{
    TStandinLocks& locks = FServer->RowLocks();
    std::lock_guard<std::mutex> lock(locks.Lock);
    const auto rows = locks.Rows.constFind(physical);
    if ((rows != locks.Rows.cend() && !rows->empty()) || locks.Tables.count(physical))
        Ora(QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
}

void TStandinSession::CheckDdlTargetFree(const TToks& toks, const TStmtInfo& info)
{
    // The table the statement changes: ALTER / DROP / TRUNCATE TABLE t, CREATE INDEX ... ON t, RENAME t.
    int at = -1;
    const int n = static_cast<int>(toks.size());
    // DROP INDEX and ALTER INDEX of a global temporary table's index are DDL on that table.
    if ((info.Kind == TStmtKind::Drop || info.Kind == TStmtKind::AlterOther) && IsWordAt(toks, 1, "INDEX") && n > 2 && toks[2].IsName()) {
        QString owner = FSchema, name = toks[2].Name();
        if (IsSym(toks, 3, ".") && n > 4 && toks[4].IsName()) { owner = name; name = toks[4].Name(); }
        const auto table = QueryP(QStringLiteral("SELECT tbl_name FROM sqlite_temp_master WHERE type = 'index' AND name = ?1"), {PhysicalName(owner, name)});
        if (!table.isEmpty()) PrepareTemporaryDdl(table[0][0].toString(), TStmtKind::Drop);
        return;
    }
    switch (info.Kind) {
    case TStmtKind::AlterTable: case TStmtKind::Truncate: at = 2; break;
    case TStmtKind::Drop: if (IsWordAt(toks, 1, "TABLE")) at = 2; break;
    case TStmtKind::Rename: at = 1; break;
    case TStmtKind::CreateIndex:
        for (int i = 1; i < n; ++i)
            if (toks[i].Is("ON")) { at = i + 1; break; }
        break;
    default: return;
    }
    if (at < 0 || at >= n || !toks[at].IsName()) return;
    QString owner, name = toks[at].Name();
    if (IsSym(toks, at + 1, ".") && at + 2 < n && toks[at + 2].IsName()) { owner = name; name = toks[at + 2].Name(); }
    // A materialized view log's table has no rows to lock; its statement says what it allows.
    if (IsMViewLogTable(owner.isEmpty() ? FSchema : owner, name)) return;
    const QString physical = ResolveTable(owner, name);
    CheckTableFree(physical);
    PrepareTemporaryDdl(physical, info.Kind);
}

void TStandinSession::EndTransaction(bool commit)
{
    // The AFTER triggers of a DDL run inside its transaction, which only the DDL ends.
    if (FDdlTriggers) Ora(commit ? QStringLiteral("ORA-04092: cannot COMMIT in a trigger") : QStringLiteral("ORA-04092: cannot ROLLBACK in a trigger"));
    // Alerts signalled in the transaction go out with its commit only (DBMS_ALERT).
    TStandinMessaging& alerts = FServer->Messaging();
    if (!FInTxn) {
        commit ? alerts.Commit(FId) : alerts.Rollback(FId);
        return;
    }
    DrainCursors();
    ResetProbe();
    TStandinLocks& locks = FServer->RowLocks();
    std::unique_lock<std::mutex> lock(locks.Lock);
    const QString mine = TxnKey();
    if (commit) {
        if (FHasUndo) {
            TakeWriter(lock, false, false);
            ExecP(QStringLiteral("DELETE FROM \"KS$UNDO\" WHERE TXN = ?1"), {mine});
            ExecP(QStringLiteral("DELETE FROM \"KS$UNDO_SP\" WHERE TXN = ?1"), {mine});
        }
        if (FWriter) {
            const int rc = sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
                FWriter = false;
                locks.Writer = nullptr;
                ReleaseRows(mine);
                alerts.Rollback(FId);
                RaiseSqlite(rc, QStringLiteral("COMMIT"), TStmtKind::Other);
            }
        }
    } else {
        if (FWriter) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        FWriter = false;
        if (locks.Writer == this) locks.Writer = nullptr;
        FChanged.clear();
        if (FHasUndo) {
            TakeWriter(lock, true, false);
            FTrackOff = true;
            int on = 0;
            sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on);
            RestoreUndo(FDb, mine, nullptr);
            sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &on);
            FTrackOff = false;
            sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    FWriter = false;
    if (locks.Writer == this) locks.Writer = nullptr;
    ReleaseRows(mine);
    if (FInTxn) FServer->NoteTransaction(FId, QString());
    EndTemporaryTransaction(commit);
    FInTxn = false;
    FTxnId.clear();
    FHasUndo = false;
    FChanged.clear();
    ForgetKept();
    FSavepoints.clear();
    FEpoch = 0;
    commit ? alerts.Commit(FId) : alerts.Rollback(FId);
}

// Lock held.
void TStandinSession::ReleaseRows(const QString& mine)
{
    TStandinLocks& locks = FServer->RowLocks();
    const auto held = locks.Held.find(mine);
    if (held != locks.Held.end()) {
        for (const auto& [table, rid] : held->second) {
            auto rows = locks.Rows.find(table);
            if (rows == locks.Rows.end()) continue;
            const auto r = rows->find(rid);
            if (r != rows->end() && r->second == mine) rows->erase(r);
            if (rows->empty()) locks.Rows.erase(rows);
        }
        locks.Held.erase(held);
    }
    for (auto t = locks.Tables.begin(); t != locks.Tables.end();)
        t = t->second == mine ? locks.Tables.erase(t) : std::next(t);
    locks.WaitsFor.erase(mine);
    locks.Changed.notify_all();
}

void TStandinSession::SetSavepoint(const QString& name, bool callScoped)
{
    FServer->Messaging().Savepoint(FId, name);
    FTempSavepoints[name] = FTempUndo.size();
    BeginWrite();
    bool others = false;
    if (callScoped) {
        // No other transaction holds rows, and none gets any while this call keeps the writer:
        // nothing gives the writer up before the call's savepoint ends.
        TStandinLocks& locks = FServer->RowLocks();
        std::lock_guard<std::mutex> lock(locks.Lock);
        const QString mine = TxnKey();
        for (const auto& [txn, rows] : locks.Held)
            if (txn != mine) others = true;
    }
    if (FLockDepth > 0 || (callScoped && !others)) {
        // Inside a statement nothing gives the writer up: SQLite's savepoint is enough.
        Exec(QStringLiteral("SAVEPOINT \"%1\"").arg(name));
        FSavepoints[name] = {-1, FChanged.size()};
        return;
    }
    if (!callScoped && FWriter && !FChanged.empty()) {
        // Between statements, while the writer is kept, SQLite's savepoint serves; should the writer
        // be given up, the rows written after it go to the file apart from those before.
        const auto old = FSavepoints.find(name);
        // The same name set again at once (the client's write-back does it for every row) moves
        // it: the old one is let go, so that SQLite's savepoints do not pile up.
        if (old != FSavepoints.end() && old->second.first == -2 && !FKeptParts.empty() && qint64(old->second.second) == FKeptParts.back().second)
            Exec(QStringLiteral("RELEASE \"%1\"").arg(name));
        Exec(QStringLiteral("SAVEPOINT \"%1\"").arg(name));
        if (FKeptParts.empty()) {
            FKeptRows.reserve(FChanged.size());
            for (const auto& row : FChanged) FKeptRows.try_emplace(row, 0, 0);
        }
        FKeptParts.emplace_back(FChanged.size(), ++FKeptCount);
        FSavepoints[name] = {-2, size_t(FKeptCount)};
        return;
    }
    // Between statements: what came before it goes to the file, so that ROLLBACK TO can put back
    // what comes after it even when the writer is given up meanwhile.
    if (!FChanged.empty()) {
        TStandinLocks& locks = FServer->RowLocks();
        std::unique_lock<std::mutex> lock(locks.Lock);
        GiveUpWriter(lock);
        TakeWriter(lock, false);
    }
    FSavepoints[name] = {FEpoch, 0};
}

void TStandinSession::NoteKeptChange(sqlite3* db, int table, qint64 rid, bool existed)
{
    const qint64 part = FKeptParts.back().second;
    const auto [row, fresh] = FKeptRows.try_emplace({table, rid}, part, part);
    // A row first written in this part was, as the part began, as the transaction found it: the
    // committed image read as the writer is given up says so.
    if (fresh || row->second.second >= part) return;
    row->second.second = part;
    TKeptImage k{part, table, rid, existed, {}};
    if (existed) k.Image = PreupdateImage(db);
    FKeptImages.push_back(std::move(k));
}

void TStandinSession::RollbackToKept(qint64 part)
{
    // SQLite has put the rows back; what is known of the parts after the savepoint goes too.
    size_t mark = FChanged.size();
    for (const auto& [at, p] : FKeptParts)
        if (p == part) mark = at;
    if (FChanged.size() > mark) FChanged.resize(mark);
    while (!FKeptParts.empty() && FKeptParts.back().second > part) FKeptParts.pop_back();
    // Rows first written after it are as the transaction found them again.
    for (auto it = FKeptRows.begin(); it != FKeptRows.end();) {
        if (it->second.first >= part) {
            it = FKeptRows.erase(it);
            continue;
        }
        it->second.second = qMin(it->second.second, part);
        ++it;
    }
    // A row written before it and again after: its first image after it is its image now, the
    // image of the savepoint's part.
    std::unordered_set<std::pair<int, qint64>, TRowKeyHash> seen;
    std::vector<TKeptImage> kept;
    kept.reserve(FKeptImages.size());
    for (TKeptImage& k : FKeptImages) {
        if (k.Part < part) {
            kept.push_back(std::move(k));
            continue;
        }
        const std::pair<int, qint64> key{k.Table, k.Rid};
        if (!FKeptRows.count(key) || !seen.insert(key).second) continue;
        k.Part = part;
        kept.push_back(std::move(k));
    }
    FKeptImages = std::move(kept);
}

void TStandinSession::ForgetKept()
{
    FKeptParts.clear();
    FKeptCount = 0;
    FKeptRows.clear();
    FKeptImages.clear();
}

void TStandinSession::ReleaseSavepoint(const QString& name)
{
    const auto sp = FSavepoints.find(name);
    if (sp == FSavepoints.end()) return;
    if (sp->second.first < 0 && FWriter) Exec(QStringLiteral("RELEASE \"%1\"").arg(name));
    FSavepoints.erase(sp);
}

void TStandinSession::RollbackToSavepoint(const QString& name)
{
    const auto sp = FSavepoints.find(name);
    if (!FInTxn || sp == FSavepoints.end())
        Ora(QStringLiteral("ORA-01086: savepoint '%1' never established in this session or is invalid").arg(name));
    FServer->Messaging().RollbackTo(FId, name);
    DrainCursors();
    // Plain names, not a structured binding: the lambda below captures them (clang 14 cannot).
    const qint64 epoch = sp->second.first;
    const size_t mark = sp->second.second;
    if (epoch == -1) {
        Exec(QStringLiteral("ROLLBACK TO \"%1\"").arg(name));
        if (FChanged.size() > mark) FChanged.resize(mark);
    } else if (epoch == -2) {
        Exec(QStringLiteral("ROLLBACK TO \"%1\"").arg(name));
        RollbackToKept(qint64(mark));
    } else {
        TStandinLocks& locks = FServer->RowLocks();
        std::unique_lock<std::mutex> lock(locks.Lock);
        // What the SQLite transaction holds all came after the savepoint.
        if (FWriter) {
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
            FWriter = false;
            locks.Writer = nullptr;
            FChanged.clear();
            ForgetKept();
        }
        if (FHasUndo && FEpoch > epoch) {
            const QString mine = TxnKey();
            TakeWriter(lock, true, false);
            FTrackOff = true;
            // The rows first changed after the savepoint are free again.
            const QList<QVariantList> freed = QueryP(QStringLiteral("SELECT TBL, RID FROM \"KS$UNDO\" WHERE TXN = ?1 AND EPOCH >= ?2"), {mine, epoch});
            int on = 0;
            sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on);
            RestoreUndo(FDb, mine, nullptr, epoch);
            sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &on);
            FTrackOff = false;
            sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
            FWriter = false;
            locks.Writer = nullptr;
            for (const QVariantList& row : freed) {
                auto rows = locks.Rows.find(row[0].toString());
                if (rows != locks.Rows.end()) rows->erase(row[1].toLongLong());
            }
            locks.Changed.notify_all();
        }
        FEpoch = qMax(FEpoch, epoch);
    }
    // Savepoints set after this one are gone; those before it stay.
    const auto later = [&](const std::pair<qint64, size_t>& other) {
        if (epoch == -1) return other.first == -1 && other.second > mark;
        if (epoch == -2) return other.first == -1 || (other.first == -2 && other.second > mark);
        return other.first > epoch || other.first < 0;
    };
    for (auto it = FSavepoints.begin(); it != FSavepoints.end();)
        it = it->first != name && later(it->second) ? FSavepoints.erase(it) : std::next(it);
    // The global temporary tables' rows, which the writer's hand-over may have committed in SQLite.
    const auto temp = FTempSavepoints.find(name);
    if (temp != FTempSavepoints.end()) RollbackTemporaryTo(temp->second);
    if (!FTempTables.isEmpty()) FTempGeneration = -1;   // copies made after the savepoint are gone with it
}

// ---------------------------------------------------------------------------
// Reading what was committed

void TStandinSession::ResetProbe()
{
    if (FProbe) sqlite3_reset(FProbe);
}

void TStandinSession::ProbeOthersRows()
{
    // Asked in the snapshot the coming statement reads: the probe stays open (on its last row)
    // until that statement has begun, so both see the same committed state.
    // While this connection holds SQLite's write transaction nobody else commits, and it writes
    // other transactions' rows only after giving the writer up: what it read under this writer
    // stays true.
    if (FWriter && FProbedTurn == FWriterTurn) return;
    FProbedTurn = 0;
    FDirty.clear();
    if (!FDb) return;
    if (!FProbe) {
        if (sqlite3_prepare_v2(FDb, "SELECT TBL FROM (SELECT DISTINCT TBL FROM \"KS$UNDO\" WHERE TXN <> ?1) UNION ALL SELECT NULL", -1, &FProbe, nullptr) != SQLITE_OK) {
            sqlite3_finalize(FProbe);
            FProbe = nullptr;
            return;
        }
    }
    sqlite3_reset(FProbe);
    const QByteArray mine = TxnKey().toUtf8();
    sqlite3_bind_text(FProbe, 1, mine.constData(), mine.size(), SQLITE_TRANSIENT);
    while (sqlite3_step(FProbe) == SQLITE_ROW) {
        if (sqlite3_column_type(FProbe, 0) == SQLITE_NULL) break;
        FDirty.insert(Utf8(sqlite3_column_text(FProbe, 0), sqlite3_column_bytes(FProbe, 0)));
    }
    if (FWriter) {
        sqlite3_reset(FProbe);
        FProbedTurn = FWriterTurn;
    }
}

QString TStandinSession::CommittedRows(const QString& physical, bool rowid)
{
    if (FDirty.isEmpty()) return {};
    if (!FDirty.contains(physical)) return CommittedView(physical);
    const QStringList cols = PhysicalColumns(FDb, physical);
    if (cols.isEmpty()) return {};
    QStringList mine, names, images;
    for (int i = 0; i < cols.size(); ++i) {
        const QString c = Sql(NameTok(cols[i]));
        mine << c;
        names << c;
        images << QStringLiteral("KS_UNDO_VALUE(IMG, %1)").arg(i);
    }
    if (rowid) {
        mine << QStringLiteral("_ROWID_ AS \"_ROWID_\"");
        names << QStringLiteral("\"_ROWID_\"");
        images << QStringLiteral("RID");
    }
    const QString others = QStringLiteral("FROM \"KS$UNDO\" WHERE TBL = %1 AND TXN <> %2").arg(Sql(StrTok(physical)), Sql(StrTok(TxnKey())));
    const QString first = QStringLiteral("(SELECT MIN(RID) %1)").arg(others);
    const QString last = QStringLiteral("(SELECT MAX(RID) %1)").arg(others);
    const QString table = Sql(NameTok(physical));
    const QString columns = mine.join(QStringLiteral(", "));
    // The table is read in ranges of rowids, each a seek with no test per row: those others hold
    // usually lie together, and only their range is looked into the set. The images come through
    // a subquery led by the table's own columns (no rows), so that its columns carry the table's
    // affinities: SQLite then merges the whole into the statement, where a UNION ALL whose arms'
    // affinities differ is read through a co-routine that copies every value of every row.
    // The first part stands for a range no entry bounds (none in the statement's snapshot).
    return QStringLiteral("(SELECT %1 FROM %2 WHERE %3 IS NULL"
                          " UNION ALL SELECT %1 FROM %2 WHERE _ROWID_ < %3"
                          " UNION ALL SELECT %1 FROM %2 WHERE _ROWID_ BETWEEN %3 AND %4 AND _ROWID_ NOT IN (SELECT RID %5)"
                          " UNION ALL SELECT %1 FROM %2 WHERE _ROWID_ > %4"
                          " UNION ALL SELECT %6 FROM (SELECT %1 FROM %2 WHERE 0 UNION ALL SELECT %7 %5 AND IMG IS NOT NULL))")
        .arg(columns, table, first, last, others, names.join(QStringLiteral(", ")), images.join(QStringLiteral(", ")));
}

QString TStandinSession::CommittedView(const QString& physical)
{
    // SQLite's view names its tables as they are (DefinitionResolver): when one under it, at any
    // depth, has others' rows, the view's query is translated again as this statement reads.
    if (DataObjectId(physical) != -1) return {};   // a table (kept between DDL): not a view
    const QString owner = physical.section(u'.', 0, 0), name = physical.section(u'.', 1);
    const auto under = QueryP(QStringLiteral(
        "WITH RECURSIVE R(O, N) AS (SELECT REFERENCED_OWNER, REFERENCED_NAME FROM \"KS$DEPENDENCIES\""
        " WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'VIEW'"
        " UNION SELECT D.REFERENCED_OWNER, D.REFERENCED_NAME FROM \"KS$DEPENDENCIES\" D JOIN R ON D.OWNER = R.O AND D.NAME = R.N"
        " AND D.TYPE = 'VIEW') SELECT O, N FROM R"), {owner, name});
    bool held = false;
    for (const QVariantList& row : under) {
        const QString p = PhysicalName(row[0].toString(), row[1].toString());
        // A view that reads itself (made with FORCE) is left to SQLite, which refuses it.
        if (p == physical) return {};
        held = held || FDirty.contains(p);
    }
    if (!held) return {};
    const auto v = QueryP(QStringLiteral("SELECT TEXT, COLUMN_ALIASES FROM \"KS$VIEWS\" WHERE OWNER = ?1 AND VIEW_NAME = ?2"), {owner, name});
    if (v.isEmpty()) return {};
    TToks query = Tokenize(v[0][0].toString());
    query.resize(size_t(ddl::ViewRestrictionAt(query, 0)));
    TTranslated tr;
    {
        // Names in the query are the owner's, as when the view was compiled.
        const TSchemaAs schemaAs(FSchema, owner);
        // The snapshot probed for the statement stands: no second probe.
        TNameResolver r = DefinitionResolver();
        r.Visible = [this](const QString& p, bool rowid) { return CommittedRows(p, rowid); };
        tr = TranslateDml(query, r);
    }
    const QString aliases = v[0][1].toString();
    if (aliases.isEmpty()) return QStringLiteral("(SELECT * FROM (%1))").arg(tr.Sql);
    return QStringLiteral("(WITH \"KS$VIEW\"(%1) AS (%2) SELECT * FROM \"KS$VIEW\")").arg(aliases, tr.Sql);
}

} // namespace dac::standin

namespace dac::standin {

// In the server's set-up transaction: the tables of uncommitted rows, and the rows of
// transactions whose process is gone put back (named in the server's log).
void TStandinServer::RecoverUndo()
{
    ExecOwner(QStringLiteral("CREATE TABLE IF NOT EXISTS \"KS$UNDO\"(TBL TEXT NOT NULL, RID INTEGER NOT NULL, TXN TEXT NOT NULL,"
                             " EPOCH INTEGER NOT NULL, IMG BLOB, PRIMARY KEY (TBL, RID))"));
    ExecOwner(QStringLiteral("CREATE INDEX IF NOT EXISTS \"KS$UNDO_TXN\" ON \"KS$UNDO\"(TXN)"));
    ExecOwner(QStringLiteral("CREATE TABLE IF NOT EXISTS \"KS$UNDO_SP\"(TXN TEXT NOT NULL, EPOCH INTEGER NOT NULL, TBL TEXT NOT NULL,"
                             " RID INTEGER NOT NULL, IMG BLOB)"));
    RegisterUndoFunctions(FOwner);
    QStringList gone;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FOwner, "SELECT DISTINCT TXN FROM \"KS$UNDO\" UNION SELECT DISTINCT TXN FROM \"KS$UNDO_SP\"", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const QString txn = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
        bool ok = false;
        const qint64 pid = txn.section(u':', 0, 0).toLongLong(&ok);
        // A transaction of a process still running (another copy of the program) is left to it.
        if (ok && pid > 0 && ::kill(pid_t(pid), 0) == 0) continue;
        gone << txn;
    }
    sqlite3_finalize(st);
    if (gone.isEmpty()) return;
    int on = 0;
    sqlite3_db_config(FOwner, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on);
    QStringList report;
    for (const QString& txn : gone) RestoreUndo(FOwner, txn, &report);
    sqlite3_db_config(FOwner, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &on);
    for (const QString& line : report) {
        TStandinLogEntry e;
        e.Kind = QStringLiteral("recovery");
        e.Text = line;
        e.Outcome = QStringLiteral("OK");
        AddLog(std::move(e));
        qWarning("Stand-in server %s: %s", qPrintable(FFile), qPrintable(line));
    }
}

} // namespace dac::standin
