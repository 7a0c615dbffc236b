#include "platform/dac/standin/plsql/PlsqlDebug.h"
#include "platform/dac/standin/StandinSessionParts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/dac/OraCollection.h"
#include "platform/dac/OraTextList.h"
#include "platform/dac/standin/StandinAnswerValues.h"
#include "platform/dac/standin/StandinDdlParse.h"
#include "platform/dac/standin/StandinDriver.h"
#include "platform/dac/standin/StandinFunctions.h"
#include "platform/dac/standin/plsql/PlsqlEngine.h"
#include "platform/dac/standin/StandinValues.h"
#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>
#include "platform/dac/standin/StandinSqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <chrono>
#include <cstring>
#include <unistd.h>

namespace dac::standin {

namespace {

// The client of every session: the program that holds the server.
struct TClientProcess {
    QString OsUser, Machine, Program, Process;
};

TClientProcess ThisClient()
{
    TClientProcess c;
    c.OsUser = ClientOsUser();
    c.Machine = QSysInfo::machineHostName();
    c.Program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    c.Process = QString::number(qint64(::getpid()));
    return c;
}

// A transaction's enqueue address (v$lock ADDR, v$session TADDR and LOCKWAIT): 16 hex digits
// made from its key, the same for every reader.
QString LockAddress(const QString& txnKey)
{
    return QStringLiteral("%1").arg(quint64(qHash(txnKey, 0x6b657374)) & 0x00FFFFFFFFFFFFF0ULL, 16, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// ---------------------------------------------------------------------------
// The session

TStandinSession::TStandinSession(std::shared_ptr<TStandinServer> server, int id, QString user)
    : FServer(std::move(server)), FId(id), FUser(user), FSchema(std::move(user))
{
}

TStandinSession::~TStandinSession()
{
    End();
}

void TStandinSession::Open()
{
    const QByteArray path = FServer->DatabaseFile().toUtf8();
    // A connection an ended session left has read the schema already: most of a logon's cost.
    FDb = FServer->TakeParkedConnection();
    if (!FDb && sqlite3_open_v2(path.constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        const QString msg = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString();
        if (FDb) sqlite3_close_v2(FDb);
        FDb = nullptr;
        Ora(QStringLiteral("ORA-01034: ORACLE not available (%1)").arg(msg));
    }
    sqlite3_busy_timeout(FDb, FServer->LockTimeout());
    for (const char* pragma : {"PRAGMA foreign_keys=ON", "PRAGMA trusted_schema=ON", FServer->SynchronousPragma()})
        sqlite3_exec(FDb, pragma, nullptr, nullptr, nullptr);
    FFn.User = [this] { return FUser; };
    FFn.Schema = [this] { return FSchema; };
    FFn.Now = [this] { return FServer->Now(); };
    FFn.ServerVersion = [this] { return FServer->ServerVersion(); };
    FFn.ServerBanner = [this] { return FServer->Banner(); };
    FFn.LocalTransactionId = [this] { return FInTxn ? FTxnId : QString(); };
    // While the session holds the writer the server's own connection could not write the
    // sequence's high-water mark (and would read the schema anew after each DDL to find out).
    FFn.Sequence = [this](const QString& owner, const QString& name, bool next) {
        if (!FKeepDraws) return FServer->SequenceValue(owner, name, next, FId, !FWriter);
        TStatementDraws& drawn = FStatementDraws[owner + u'.' + name];
        if (!next) return drawn.Used > 0 ? drawn.Values[drawn.Used - 1] : FServer->SequenceValue(owner, name, false, FId);
        if (drawn.Used < drawn.Values.size()) return drawn.Values[drawn.Used++];
        drawn.Values.push_back(FServer->SequenceValue(owner, name, true, FId, !FWriter));
        return drawn.Values[drawn.Used++];
    };
    FFn.SessionId = FId;
    FFn.SegmentsJson = [this] {
        QJsonArray list;
        for (const QVariantList& row : QueryP(QStringLiteral("SELECT name, SUM(pgsize), COUNT(*) FROM dbstat GROUP BY name")))
            list.append(QJsonArray{row.value(0).toString(), row.value(1).toLongLong(), row.value(2).toLongLong()});
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    };
    FFn.SessionsJson = [this] {
        static const TClientProcess client = ThisClient();
        QJsonArray list;
        const std::vector<TStandinSessionInfo> all = FServer->Sessions();
        for (const TStandinSessionInfo& i : all) {
            QJsonObject o;
            o[QStringLiteral("sid")] = i.Id;
            o[QStringLiteral("user")] = i.User;
            o[QStringLiteral("module")] = i.Module.isEmpty() ? QJsonValue() : QJsonValue(i.Module);
            o[QStringLiteral("action")] = i.Action.isEmpty() ? QJsonValue() : QJsonValue(i.Action);
            o[QStringLiteral("client")] = i.ClientIdentifier.isEmpty() ? QJsonValue() : QJsonValue(i.ClientIdentifier);
            o[QStringLiteral("logon")] = CalendarStorageText(i.LogonTime.WithKind(db::TCalendarValue::ckDate));
            // The current and previous statements, by their ids in the statement cache.
            const auto statement = [&o](const QString& key, const QString& text) {
                if (text.isEmpty()) return;
                const TStandinSqlIds ids = SqlIdsOf(text);
                o[key + QStringLiteral("_id")] = ids.SqlId;
                o[key + QStringLiteral("_hash")] = qint64(ids.HashValue);
                o[key + QStringLiteral("_address")] = ids.Address;
            };
            statement(QStringLiteral("sql"), i.SqlText);
            statement(QStringLiteral("prev"), i.PrevSqlText);
            // The client is this process.
            o[QStringLiteral("osuser")] = client.OsUser;
            o[QStringLiteral("machine")] = client.Machine;
            o[QStringLiteral("program")] = client.Program;
            o[QStringLiteral("process")] = client.Process;
            o[QStringLiteral("trace")] = i.TraceLevel;
            if (i.TraceLevel > 0) {
                o[QStringLiteral("trace_waits")] = (i.TraceLevel & 8) != 0;
                o[QStringLiteral("trace_binds")] = (i.TraceLevel & 4) != 0;
            }
            if (!i.WaitsFor.isEmpty()) {
                for (const TStandinSessionInfo& h : all)
                    if (h.TxnKey == i.WaitsFor) o[QStringLiteral("blocking")] = h.Id;
                o[QStringLiteral("lockwait")] = LockAddress(i.WaitsFor);
            }
            if (!i.TxnKey.isEmpty()) o[QStringLiteral("taddr")] = LockAddress(i.TxnKey);
            list.append(o);
        }
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    };
    // The sessions' cursor caches (v$open_cursor): the current statement is open, the rest cached.
    FFn.OpenCursorsJson = [this] {
        QJsonArray list;
        for (const TStandinSessionInfo& i : FServer->Sessions()) {
            for (const QString& text : i.Cursors) {
                const TStandinSqlIds ids = SqlIdsOf(text);
                QJsonObject o;
                o[QStringLiteral("sid")] = i.Id;
                o[QStringLiteral("user")] = i.User;
                o[QStringLiteral("address")] = ids.Address;
                o[QStringLiteral("hash")] = qint64(ids.HashValue);
                o[QStringLiteral("id")] = ids.SqlId;
                o[QStringLiteral("text")] = text.left(60);
                o[QStringLiteral("type")] = text == i.SqlText ? QStringLiteral("OPEN") : QStringLiteral("SESSION CURSOR CACHED");
                list.append(o);
            }
        }
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    };
    // The sessions' enqueues (v$lock): a transaction's TX in exclusive mode, a TM in row-exclusive
    // mode for each table it changed, and a TX requested in exclusive mode while a session waits
    // for another's row. A transaction's id1 and id2 are its number's parts, as Oracle's are the
    // undo slot's.
    FFn.LocksJson = [this] {
        const std::vector<TStandinSessionInfo> all = FServer->Sessions();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QJsonArray list;
        const auto txIds = [](const QString& key, QJsonObject& o) {
            const QStringList parts = key.section(u':', -1).split(u'.');
            o[QStringLiteral("id1")] = parts.value(0).toLongLong() * 65536 + parts.value(1).toLongLong() % 65536;
            o[QStringLiteral("id2")] = parts.value(2).toLongLong();
        };
        for (const TStandinSessionInfo& i : all) {
            if (!i.TxnKey.isEmpty()) {
                bool blocks = false;
                for (const TStandinSessionInfo& w : all) blocks = blocks || w.WaitsFor == i.TxnKey;
                QJsonObject tx{{QStringLiteral("sid"), i.Id}, {QStringLiteral("type"), QStringLiteral("TX")}, {QStringLiteral("lmode"), 6},
                               {QStringLiteral("request"), 0}, {QStringLiteral("ctime"), now - i.TxnStart}, {QStringLiteral("block"), blocks ? 1 : 0},
                               {QStringLiteral("addr"), LockAddress(i.TxnKey)}};
                txIds(i.TxnKey, tx);
                list.append(tx);
                for (const QString& table : i.TxnTables)
                    list.append(QJsonObject{{QStringLiteral("sid"), i.Id}, {QStringLiteral("type"), QStringLiteral("TM")},
                                            {QStringLiteral("owner"), table.section(u'.', 0, 0)}, {QStringLiteral("table"), table.section(u'.', 1)},
                                            {QStringLiteral("id2"), 0}, {QStringLiteral("lmode"), 3}, {QStringLiteral("request"), 0},
                                            {QStringLiteral("ctime"), now - i.TxnStart}, {QStringLiteral("block"), 0}});
            }
            if (!i.WaitsFor.isEmpty()) {
                QJsonObject tx{{QStringLiteral("sid"), i.Id}, {QStringLiteral("type"), QStringLiteral("TX")}, {QStringLiteral("lmode"), 0},
                               {QStringLiteral("request"), 6}, {QStringLiteral("ctime"), now - i.WaitStart}, {QStringLiteral("block"), 0},
                               {QStringLiteral("addr"), LockAddress(i.WaitsFor)}};
                txIds(i.WaitsFor, tx);
                list.append(tx);
            }
        }
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    };
    FFn.SetEvent = [this](qint64 sid, qint64 serial, qint64 event, qint64 level) {
        // Only SQL trace is modelled; other events would be success with another meaning.
        if (event != 10046) NotSupported(QStringLiteral("DBMS_SYSTEM.SET_EV of event %1").arg(event));
        if (level != 0 && level != 1 && level != 4 && level != 8 && level != 12)
            NotSupported(QStringLiteral("DBMS_SYSTEM.SET_EV of event 10046 at level %1").arg(level));
        FServer->SetTraceLevel(int(sid), serial, int(level));
    };
    // The statement cache as its 64-character pieces (v$sqltext_with_newlines).
    FFn.SqlTextsJson = [this] {
        QJsonArray list;
        for (const TStandinStatementFigures& s : FServer->Workload().Statements()) {
            const QString& text = s.Text;
            const TStandinSqlIds ids = SqlIdsOf(text);
            for (int at = 0, piece = 0; at < text.size(); at += 64, ++piece) {
                QJsonObject o;
                o[QStringLiteral("address")] = ids.Address;
                o[QStringLiteral("hash")] = qint64(ids.HashValue);
                o[QStringLiteral("id")] = ids.SqlId;
                o[QStringLiteral("piece")] = piece;
                o[QStringLiteral("text")] = text.mid(at, 64);
                list.append(o);
            }
        }
        return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    };
    ConfigureConnection(FDb);
    RegisterUndoFunctions(FDb);
    // Every row a statement writes passes here: the row locks (StandinLocks.cpp).
    sqlite3_preupdate_hook(FDb, &TStandinSession::RowChanging, this);
    FFn.CreateWorkloadSnapshot = [this] { return qint64(FServer->Workload().CreateSnapshot(FServer->Now())); };
    CreatePlanTable();
    // The SYS packages the engine emulates list their arguments as Oracle's do (a new
    // database's first logon records them, in one transaction rather than a commit a row, and
    // once when two log on at a time; a failure leaves it to the next).
    const QString recorded = QStringLiteral("SELECT 1 FROM \"KS$ARGUMENTS\" WHERE OWNER = 'SYS' AND PACKAGE_NAME = 'DBMS_OUTPUT' LIMIT 1");
    try {
        if (QueryP(recorded).isEmpty() && sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            bool done = false;
            try {
                if (QueryP(recorded).isEmpty()) Plsql().RecordBuiltinArguments();
                done = sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            } catch (const rtl::Exception&) {
            }
            if (!done) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } catch (const rtl::Exception&) {
    }
}

void TStandinSession::ConfigureConnection(sqlite3* db)
{
    // A double-quoted name is always an identifier, as in Oracle: SQLite would read an unknown
    // one as a text literal and answer with another meaning instead of ORA-00904.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    RegisterFunctions(db, &FFn);
    RegisterSessionStatFunctions(db, &FServer->SessionStats());
    RegisterWorkloadFunctions(db, &FServer->Workload());
    sqlite3_progress_handler(db, 1000, &TStandinSession::Progress, this);
    // Oracle's limit on the columns of a table, a view and a query.
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 1000);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
}

sqlite3* TStandinSession::ExpressionDb()
{
    if (FExpressionDb || !FDb || FEnded) return FExpressionDb;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    ConfigureConnection(db);
    FExpressionDb = db;
    return db;
}

void TStandinSession::End()
{
    if (FEnded) return;
    FEnded = true;
    {
        std::lock_guard<std::mutex> lock(FHeldLock);
        if (FHeld) {
            std::lock_guard<std::mutex> l2(FHeld->Lock);
            FHeld->Broken = true;
            FHeld->Changed.notify_all();
        }
    }
    for (auto& w : FCursors)
        if (auto c = w.lock()) c->Close();
    FCursors.clear();
    if (FDb && FId != 0) {
        std::lock_guard<std::mutex> call(FCallMx);
        FireLogoff();
    }
    if (FDb) {
        // A session that ends rolls its transaction back and frees its rows at once.
        {
            std::lock_guard<std::mutex> call(FCallMx);
            try {
                EndTransaction(false);
            } catch (const rtl::Exception&) {
                // What could not be put back now is put back when the file opens next.
            }
        }
        if (FProbe) sqlite3_finalize(FProbe);
        FProbe = nullptr;
        for (sqlite3_stmt*& st : FObjectExistsSt) {
            if (st) sqlite3_finalize(st);
            st = nullptr;
        }
        ClearShapedInserts();
        ClearPreparedP();
        std::lock_guard<std::mutex> lock(FDbLock);
        FServer->ParkConnection(FDb);
        FDb = nullptr;
        // Its statements (the engine's) are finalized as the engine goes; it closes then.
        if (FExpressionDb) sqlite3_close_v2(FExpressionDb);
        FExpressionDb = nullptr;
    }
    FInTxn = false;
    if (FId != 0) {
        FServer->DebugHub().SessionEnded(FId);
        FServer->SessionEnded(FId);
        Log(QStringLiteral("logoff"), QString(), nullptr, QStringLiteral("OK"), 0, false);
    }
}

void TStandinSession::Log(const QString& kind, const QString& text, const TOraBinds* binds, const QString& outcome, qint64 rows, bool handled,
                          int iterations)
{
    if (FId == 0) return;
    // What the call cost the session (v$sesstat).
    FServer->SessionStats().CountCall(FId, kind, text, outcome == QLatin1String("OK") || (FWarning.IsSet() && outcome == FWarning.Message));
    if (FCallCpuStart >= 0 && kind != QLatin1String("logoff")) {
        const qint64 spent = FCallOnSteadyClock
                                 ? std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FCallStart).count()
                                 : ThreadCpuNanosecondsCoarse() - FCallCpuStart;
        FServer->SessionStats().AddCpu(FId, spent);
        FCallCpuStart = -1;
        // The statement cache's figures (v$sql, the workload repository).
        const bool execute = kind == QLatin1String("execute");
        if (!text.isEmpty() && (execute || kind == QLatin1String("fetch"))) {
            const qint64 elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FCallStart).count();
            FServer->Workload().CountStatement(text, execute, elapsed, spent, rows);
        }
    }
    TStandinLogEntry e;
    e.SessionId = FId;
    e.User = FUser;
    e.Kind = kind;
    e.Text = text;
    if (binds)
        for (const TOraBind& b : *binds)
            if (b.Direction != TOraBindDirection::Output) e.Binds.insert(b.Name.toUpper(), b.IsNull ? QVariant() : b.Value);
    e.Outcome = outcome;
    e.Rows = rows;
    e.HandledBy = handled;
    e.Iterations = iterations;
    FServer->AddLog(std::move(e));
}

void TStandinSession::CheckCall(const QString& kind, const QString& text)
{
    FWarning = TOraWarning();
    if (!FEnded && FKilled.exchange(false)) {
        FDeadCode = 28;
        try {
            std::lock_guard<std::mutex> call(FCallMx);
            EndTransaction(false);
        } catch (const rtl::Exception&) {
        }
        const QString killed = QStringLiteral("ORA-00028: your session has been killed");
        Log(kind, text, nullptr, killed, 0, false);
        throw rtl::EOraError(28, killed);
    }
    if (FEnded || FDeadCode != 0) {
        Log(kind, text, nullptr, LostMessage(3114), 0, false);
        Ora(LostMessage(3114));
    }
    if (const int code = FServer->TakeConnectionLoss(FId)) {
        // The server side of a lost session rolls back.
        FDeadCode = code;
        try {
            std::lock_guard<std::mutex> call(FCallMx);
            EndTransaction(false);
        } catch (const rtl::Exception&) {
        }
        Log(kind, text, nullptr, LostMessage(code), 0, false);
        throw rtl::EOraError(code, LostMessage(code));
    }
}

bool TStandinSession::Kill()
{
    FKilled = true;
    std::unique_lock<std::mutex> call(FCallMx, std::try_to_lock);
    if (!call.owns_lock() || FRunning > 0) {
        Break();
        return false;
    }
    // Its rows are free at once, as the server's cleanup frees them.
    try {
        EndTransaction(false);
    } catch (const rtl::Exception&) {
    }
    return true;
}

TExecResult TStandinSession::Execute(const QString& text, TOraBinds& binds)
{
    FParseErrorOffset = 0;
    CheckCall(QStringLiteral("execute"), text);
    if (auto latch = FServer->TakeLatch(text, FId)) HoldAt(*latch, QStringLiteral("execute"), text, &binds);
    EnterCall(QStringLiteral("execute"), text);
    FCurrentText = text;
    FFn.RowDraws.clear();   // a new statement's first row
    FServer->NoteStatement(FId, text);
    // The log shows what was sent: an in/out bind's value before the call changes it.
    const TOraBinds sent = binds;
    try {
        TExecResult r;
        {
            std::lock_guard<std::mutex> call(FCallMx);
            TCallEnd end{this};
            SeeSchemaChanges();
            r = Run(text, binds);
        }
        --FRunning;
        r.Warning = FWarning;
        Log(QStringLiteral("execute"), text, &sent, FWarning.IsSet() ? FWarning.Message : QStringLiteral("OK"),
            r.RowsProcessed, r.Handled);
        return r;
    } catch (const rtl::EOraError& e) {
        --FRunning;
        MarkInvalidIdentifier(e);
        Log(QStringLiteral("execute"), text, &sent, e.Message(), 0, false);
        throw;
    } catch (...) {
        --FRunning;
        throw;
    }
}

void TStandinSession::HoldAt(TStandinLatch& latch, const QString& kind, const QString& text, const TOraBinds* binds)
{
    const int code = WaitAtLatch(latch);
    if (code == 0) return;
    QString msg;
    if (code == 1013) msg = QStringLiteral("ORA-01013: user requested cancel of current operation");
    else if (code == 3156) msg = QStringLiteral("ORA-03156: OCI call timed out");
    // A test that forgot to release its latch must fail, not go on as if nothing held it.
    else msg = QStringLiteral("Stand-in test latch: nobody released the held call within %1 ms").arg(latch.LimitMs);
    Log(kind, text, binds, msg, 0, false);
    throw rtl::EOraError(code < 0 ? 0 : code, msg);
}

int TStandinSession::WaitAtLatch(TStandinLatch& latch)
{
    {
        std::lock_guard<std::mutex> held(FHeldLock);
        FHeld = latch.shared_from_this();
        // A break that came while this call was on its way ends it here.
        if (FBreakPending.exchange(false)) {
            std::lock_guard<std::mutex> l2(latch.Lock);
            latch.Broken = true;
        }
    }
    std::unique_lock<std::mutex> lock(latch.Lock);
    latch.Blocked = true;
    latch.Changed.notify_all();
    const int timeout = FCallTimeoutMs.load();
    const int wait = timeout > 0 ? qMin(timeout, latch.LimitMs) : latch.LimitMs;
    const bool woken =
        latch.Changed.wait_for(lock, std::chrono::milliseconds(wait), [&] { return latch.Released || (latch.Broken && latch.Breakable); });
    const bool broken = latch.Broken;
    const bool expired = !woken && !(timeout > 0 && timeout < latch.LimitMs);
    if (expired) latch.Expired = true;
    latch.Blocked = false;
    lock.unlock();
    {
        std::lock_guard<std::mutex> l2(FHeldLock);
        FHeld.reset();
    }
    if (broken) return 1013;
    if (!woken && !expired) return 3156;
    if (expired) {
        qCritical("Stand-in test latch: nobody released the held call within %d ms", latch.LimitMs);
        return -1;
    }
    return 0;
}

int TStandinSession::Progress(void* self)
{
    auto* s = static_cast<TStandinSession*>(self);
    if (s->FRunLatch) {
        const std::shared_ptr<TStandinLatch> latch = std::move(s->FRunLatch);
        s->FRunLatch.reset();
        if (s->WaitAtLatch(*latch) == 1013) s->FBreak = true;
    }
    // sqlite3_interrupt ends only the statements running as it is called: a break that came
    // between two statements of a call (or before the first) ends the next one here.
    return s->FRunning > 0 && s->FBreak ? 1 : 0;
}

void TStandinSession::EnterCall(const QString& kind, const QString& text)
{
    std::lock_guard<std::mutex> lock(FDbLock);
    if (FBreakPending.exchange(false)) {
        const QString msg = QStringLiteral("ORA-01013: user requested cancel of current operation");
        Log(kind, text, nullptr, msg, 0, false);
        throw rtl::EOraError(1013, msg);
    }
    ++FRunning;
    FBreak = false;
    FCallStart = std::chrono::steady_clock::now();
    // A fetch waits on no lock, so its time on the steady clock stands for its processor time
    // (on a loaded machine it includes the time the thread was not scheduled): the thread's own
    // clock is a system call on many machines, too dear for every round trip of a fetch of all rows.
    FCallOnSteadyClock = kind == QLatin1String("fetch");
    FCallCpuStart = FCallOnSteadyClock ? 0 : ThreadCpuNanosecondsCoarse();
    FRunLatch.reset();
    FRunLatch = FServer->TakeLatch(text, FId, TStandinLatch::TAt::Running);
}

void TStandinSession::SetClientInfo(const TOraClientInfo& info)
{
    FServer->SetSessionInfo(FId, info);
    FFn.Module = info.Module;
    FFn.Action = info.Action;
    FFn.ClientIdentifier = info.ClientIdentifier;
}

int TStandinSession::Fetch(const QString& text, TRowSource& rows, int maxRows, std::vector<TOraRow>& out)
{
    return RunFetch(text, [&] { return rows.Fetch(maxRows, out); });
}

int TStandinSession::FetchInto(const QString& text, TRowSource& rows, int maxRows, IOraRowSink& sink)
{
    return RunFetch(text, [&] { return rows.FetchInto(maxRows, sink); });
}

int TStandinSession::RunFetch(const QString& text, const std::function<int()>& fetch)
{
    CheckCall(QStringLiteral("fetch"), text);
    if (auto latch = FServer->TakeLatch(text, FId, TStandinLatch::TAt::Fetch)) HoldAt(*latch, QStringLiteral("fetch"), text, nullptr);
    EnterCall(QStringLiteral("fetch"), text);
    try {
        const int n = fetch();
        --FRunning;
        Log(QStringLiteral("fetch"), text, nullptr, QStringLiteral("OK"), n, false);
        return n;
    } catch (const rtl::EOraError& e) {
        --FRunning;
        Log(QStringLiteral("fetch"), text, nullptr, e.Message(), 0, false);
        throw;
    } catch (...) {
        // The receiver of the rows failed: the call is over all the same.
        --FRunning;
        throw;
    }
}

void TStandinSession::Ping()
{
    CheckCall(QStringLiteral("ping"), QString());
    if (const int code = FServer->PingFailure()) {
        const QString msg = LostMessage(code);
        Log(QStringLiteral("ping"), QString(), nullptr, msg, 0, false);
        throw rtl::EOraError(code, msg);
    }
    Log(QStringLiteral("ping"), QString(), nullptr, QStringLiteral("OK"), 0, false);
}

void TStandinSession::Break()
{
    Log(QStringLiteral("break"), QString(), nullptr, QStringLiteral("OK"), 0, false);
    std::lock_guard<std::mutex> held(FHeldLock);
    if (FHeld) {
        std::lock_guard<std::mutex> l2(FHeld->Lock);
        FHeld->Broken = true;
        FHeld->Changed.notify_all();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(FDbLock);
        if (FRunning > 0 && FDb) {
            FBreak = true;
            sqlite3_interrupt(FDb);
            // A call waiting for another transaction's row (or the writer) looks at once.
            TStandinLocks& locks = FServer->RowLocks();
            { std::lock_guard<std::mutex> l(locks.Lock); }
            locks.Changed.notify_all();
        } else if (!FEnded) {
            // No call runs: the next one ends as it starts, so a break just before it is not lost.
            FBreakPending = true;
        }
    }
    // A call waiting for its debugger (or a debugger waiting for its target) looks at once.
    FServer->DebugHub().Wake(FId);
}

void TStandinSession::Reset()
{
    std::lock_guard<std::mutex> lock(FDbLock);
    FBreak = false;
    FBreakPending = false;
}

void TStandinSession::Track(const std::shared_ptr<TRowSource>& rows)
{
    FCursors.erase(std::remove_if(FCursors.begin(), FCursors.end(), [](const std::weak_ptr<TRowSource>& w) { return w.expired(); }), FCursors.end());
    FCursors.push_back(rows);
}

void TStandinSession::SeeSchemaChanges()
{
    // A cursor left open keeps its connection's SQLite read snapshot, and every statement of the
    // connection reads in it: a table another session dropped since would still be read. As in
    // Oracle the next statement sees committed DDL: the open cursors are read into memory (their
    // rows stay as of their start) so that it begins a snapshot of its own. The writer's SQLite
    // transaction began after the last DDL (DDL needs the writer).
    const int generation = FServer->SchemaGeneration();
    if (!FDb || FWriter || sqlite3_txn_state(FDb, "main") == SQLITE_TXN_NONE) {
        FSnapshotGeneration = generation;
        return;
    }
    if (generation == FSnapshotGeneration) return;
    DrainCursors();
    ResetProbe();
    FSnapshotGeneration = generation;
}

TStandinSession::TCallEnd::~TCallEnd()
{
    S->ResetProbe();
    try {
        S->GiveUpWriterIfWanted();
    } catch (...) {
    }
}

void TStandinSession::DrainCursors()
{
    for (auto& w : FCursors)
        if (auto c = w.lock()) c->Drain();
    FCursors.clear();
}

// ---------------------------------------------------------------------------
// Transactions

void TStandinSession::Exec(const QString& sql)
{
    char* err = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_exec(FDb, u.constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) RaiseSqlite(rc, sql, TStmtKind::Other);
}

TStandinCall TStandinSession::CallOf(const QString& text, TOraBinds& binds)
{
    TStandinCall call;
    call.SessionId = FId;
    call.User = FUser;
    call.Text = text;
    call.Binds = &binds;
    call.GetOutputLines = [this](int max) { return TakeOutputLines(max); };
    return call;
}

rtl::EOraError TStandinSession::AnswerError(const TStandinAnswer& a)
{
    return rtl::EOraError(a.ErrorCode, QStringLiteral("ORA-%1: %2").arg(a.ErrorCode, 5, 10, QLatin1Char('0')).arg(a.ErrorText));
}

void TStandinSession::FailEndByHandler(const QString& text)
{
    // A handler on "COMMIT" (or "ROLLBACK") answers the client's call too; an error it gives
    // fails the call as a failed commit does on the server: the transaction is rolled back.
    TStandinHandlerFn fn;
    if (!FServer->FindHandler(text, fn)) return;
    TOraBinds none;
    const TStandinAnswer a = fn(CallOf(text, none));
    if (!a.ErrorCode) return;
    EndTransaction(false);
    throw AnswerError(a);
}

void TStandinSession::Commit()
{
    CheckCall(QStringLiteral("commit"), QString());
    std::lock_guard<std::mutex> call(FCallMx);
    try {
        FailEndByHandler(QStringLiteral("COMMIT"));
        EndTransaction(true);
    } catch (const rtl::EOraError& e) {
        Log(QStringLiteral("commit"), QString(), nullptr, e.Message(), 0, false);
        throw;
    }
    Log(QStringLiteral("commit"), QString(), nullptr, QStringLiteral("OK"), 0, false);
    FServer->PersistSequences(FDb);
}

void TStandinSession::Rollback()
{
    CheckCall(QStringLiteral("rollback"), QString());
    std::lock_guard<std::mutex> call(FCallMx);
    try {
        FailEndByHandler(QStringLiteral("ROLLBACK"));
        EndTransaction(false);
    } catch (const rtl::EOraError& e) {
        Log(QStringLiteral("rollback"), QString(), nullptr, e.Message(), 0, false);
        throw;
    }
    Log(QStringLiteral("rollback"), QString(), nullptr, QStringLiteral("OK"), 0, false);
}

void TStandinSession::BeginDdl()
{
    // DDL commits what the session did before, and stands in a transaction of its own.
    // Foreign keys are checked from the dictionary and, after a table was rebuilt, at the end.
    EndTransaction(true);
    DrainCursors();
    ResetProbe();
    FCheckKeys.clear();
    TStandinLocks& locks = FServer->RowLocks();
    std::unique_lock<std::mutex> lock(locks.Lock);
    TakeWriter(lock, true);
    FTrackOff = true;
    DropTemporaryViews();
}

void TStandinSession::EndDdl(bool ok, const QSet<QString>* changed)
{
    bool violated = false;
    std::exception_ptr failure;
    if (ok && !FCheckKeys.isEmpty()) {
        // Only a rebuilt table's rows and the rows that reference it can have lost a key: the
        // rest of the database was checked as it was written.
        QStringList tables;
        try {
            for (const auto& [owner, table] : std::as_const(FCheckKeys)) {
                const QString phys = PhysicalName(owner, table);
                if (!tables.contains(phys)) tables << phys;
                for (const auto& r : QueryP(QStringLiteral("SELECT DISTINCT OWNER, TABLE_NAME FROM \"KS$CONSTRAINTS\" WHERE CONSTRAINT_TYPE = 'R' AND R_OWNER = ?1"
                                                           " AND R_CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME FROM \"KS$CONSTRAINTS\" WHERE OWNER = ?1 AND TABLE_NAME = ?2)"),
                                            {owner, table})) {
                    const QString child = PhysicalName(r[0].toString(), r[1].toString());
                    if (!tables.contains(child)) tables << child;
                }
            }
        } catch (...) {
            // The statement still ends here: its work undone, the writer given back.
            failure = std::current_exception();
            tables.clear();
        }
        sqlite3_stmt* st = nullptr;
        for (const QString& table : std::as_const(tables)) {
            const QByteArray check = "PRAGMA main.foreign_key_check(" + ddl::Quote(table).toUtf8() + ")";
            if (sqlite3_prepare_v2(FDb, check.constData(), -1, &st, nullptr) == SQLITE_OK) violated = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
            if (violated) break;
        }
    }
    const bool done = ok && !violated && !failure;
    // Foreign keys stay off until a writer other than DDL comes (TakeWriter).
    sqlite3_exec(FDb, done ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    FCheckKeys.clear();
    FTrackOff = false;
    // Rows its AFTER triggers wrote ended with it.
    FChanged.clear();
    {
        TStandinLocks& locks = FServer->RowLocks();
        std::lock_guard<std::mutex> lock(locks.Lock);
        // A table made in the dictionary only is pending from its commit, before any other
        // writer can come.
        if (done)
            for (const auto& [owner, table] : std::as_const(FMadeLater)) FServer->AddPendingRebuild(FId, owner, table, true);
        FMadeLater.clear();
        FWriter = false;
        if (locks.Writer == this) locks.Writer = nullptr;
        locks.Changed.notify_all();
    }
    const bool takeBack = FDdlTakeBack;
    FDdlTakeBack = false;
    std::vector<std::function<void()>> onCommit;
    onCommit.swap(FOnDdlCommit);
    FServer->SchemaChanged(done ? changed : nullptr);
    if (takeBack && FInTxn) EndTransaction(done);
    if (done)
        for (const auto& work : onCommit) work();
    if (failure) std::rethrow_exception(failure);
    if (violated) Ora(QStringLiteral("ORA-02298: cannot validate - parent keys not found"));
}

void TStandinSession::OnDdlCommit(std::function<void()> work)
{
    if (FDdlTakeBack) FOnDdlCommit.push_back(std::move(work));
    else work();
}

void TStandinSession::SetAccount(const QString& user, const QString& stored, bool newPassword)
{
    OnDdlCommit([server = FServer, user, stored, newPassword] { server->SetStoredPassword(user, stored, newPassword); });
}

// ---------------------------------------------------------------------------
// Names

bool TStandinSession::ObjectExists(const QString& physical) const
{
    // DDL changes the schema as it goes; between DDL statements the generation tells. Only what
    // exists is kept: a table another process makes is found at once, one it drops fails in SQLite.
    const bool cached = !FTrackOff;
    if (cached) {
        if (FObjectExistsGeneration != FServer->SchemaGeneration()) {
            FObjectExistsGeneration = FServer->SchemaGeneration();
            FObjectExists.clear();
        }
        const auto it = FObjectExists.constFind(physical);
        if (it != FObjectExists.constEnd()) return *it;
    } else if (FExistsInDdl) {
        const auto it = FExistsInDdl->constFind(physical);
        if (it != FExistsInDdl->constEnd()) return *it;
    }
    // A table made in the dictionary whose SQLite table waits for its constraints to settle: asked
    // first, as SQLite's schema, having no such table, would be read to its beginning.
    bool found = FServer->Unmade(physical);
    // SQLite's schema has no index on names and begins with the dictionary's several hundred
    // views: read from the end, the user's tables (made later) are found at once. Then the
    // session's own tables (its PLAN_TABLE), in the connection's temp schema. Each statement is
    // kept: SQLite prepares the first again after a change of main's schema, the second only
    // after one of temp's. They run no function, so no call comes back here while they step.
    static const char* const sql[2] = {"SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 ORDER BY rowid DESC LIMIT 1",
                                       "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?1"};
    const QByteArray n = physical.toUtf8();
    for (int i = 0; i < 2 && !found; ++i) {
        sqlite3_stmt*& st = FObjectExistsSt[i];
        if (!st && sqlite3_prepare_v2(FDb, sql[i], -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
            return false;
        }
        sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_reset(st);
    }
    if (cached && found) FObjectExists.insert(physical, true);
    else if (!cached && FExistsInDdl) FExistsInDdl->insert(physical, found);
    return found;
}

QString TStandinSession::ResolveTable(const QString& owner, const QString& name)
{
    QString o = owner, n = name;
    for (int depth = 0; depth < 8; ++depth) {
        const QString phys = PhysicalName(o.isEmpty() ? FSchema : o, n);
        if (ObjectExists(phys)) return phys;
        // An INVALID view has no SQLite view: its query did not compile when what it reads last changed.
        if (MetaExists(o.isEmpty() ? FSchema : o, n, QStringLiteral("VIEW")))
            Ora(QStringLiteral("ORA-04063: view \"%1.%2\" has errors").arg(o.isEmpty() ? FSchema : o, n));
        // A log's table holds nothing here (no change is logged): reading it would be an empty log.
        if (IsMViewLogTable(o.isEmpty() ? FSchema : o, n))
            NotSupported(QStringLiteral("the rows of a materialized view log (%1.%2: no change is logged)").arg(o.isEmpty() ? FSchema : o, n));
        // Synonyms: the owner's private one, then a public one.
        QString to, tn;
        LookupSynonym(o.isEmpty() ? FSchema : o, n, to, tn);
        if (!tn.isEmpty()) { o = to; n = tn; continue; }
        if (o.isEmpty()) {
            const QString sys = PhysicalName(QStringLiteral("SYS"), n);
            if (ObjectExists(sys)) return sys;
        }
        break;
    }
    // SQLite would find a table whose name differs only in case: Oracle does not.
    if (!QueryP(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE"),
                {PhysicalName(owner.isEmpty() ? FSchema : owner, name)}).isEmpty())
        Ora(QStringLiteral("ORA-00942: table or view does not exist"));
    return PhysicalName(owner.isEmpty() ? FSchema : owner, name);
}

bool TStandinSession::LookupSynonym(const QString& owner, const QString& name, QString& targetOwner,
                                    QString& targetName)
{
    // The owner's private synonym wins over a public one of the same name.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FDb, "SELECT TABLE_OWNER, TABLE_NAME FROM \"KS$SYNONYMS\" WHERE SYNONYM_NAME = ?2 AND OWNER IN (?1, 'PUBLIC')"
                            " ORDER BY CASE OWNER WHEN 'PUBLIC' THEN 1 ELSE 0 END", -1, &st, nullptr);
    const QByteArray ob = owner.toUtf8(), nb = name.toUtf8();
    sqlite3_bind_text(st, 1, ob.constData(), ob.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, nb.constData(), nb.size(), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    if (found) {
        targetOwner = Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
        targetName = Utf8(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1));
    }
    sqlite3_finalize(st);
    return found;
}

TNameResolver TStandinSession::RecordingResolver(QSet<QString>& reads)
{
    TNameResolver r = DefinitionResolver();
    r.Table = [table = r.Table, &reads](const QString& o, const QString& n) {
        QString p = table(o, n);
        reads.insert(p);
        return p;
    };
    return r;
}

TNameResolver TStandinSession::Resolver()
{
    ProbeOthersRows();
    TNameResolver r = DefinitionResolver();
    r.Visible = [this](const QString& physical, bool rowid) { return CommittedRows(physical, rowid); };
    return r;
}

TNameResolver TStandinSession::DefinitionResolver()
{
    TNameResolver r;
    r.Table = [this](const QString& owner, const QString& name) {
        const QString physical = ResolveTable(owner, name);
        // The stand-in does not read an external table's files.
        if (IsExternalTable(physical)) NotSupported(QStringLiteral("reading or changing an external table's rows"));
        return physical;
    };
    r.Function = [this](const QStringList& name, int argc) { return Plsql().SqlSite(name, argc); };
    r.Sequence = [this](const QString& owner, const QString& name, QString& seqOwner) {
        const QString o = owner.isEmpty() ? FSchema : owner;
        if (MetaExists(o, name, QStringLiteral("SEQUENCE"))) { seqOwner = o; return true; }
        // A synonym for a sequence.
        QString to, tn;
        bool ok = false;
        if (LookupSynonym(o, name, to, tn) && tn == name && MetaExists(to, tn, QStringLiteral("SEQUENCE"))) {
            seqOwner = to;
            ok = true;
        }
        return ok;
    };
    r.DataObjectId = [this](const QString& physical) { return DataObjectId(physical); };
    r.SortColumn = [this](const QString& physical, const QString& column) { return SortColumn(physical, column); };
    r.Columns = [this](const QString& physical) {
        MetaColumn(physical, {});
        QStringList names = FMetaOrder.value(physical);
        // The server's own tables and views (DUAL, the dictionary's) are not in KS$COLUMNS.
        if (names.isEmpty())
            for (const auto& row : QueryP(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {physical})) names << row[0].toString();
        return names;
    };
    r.ColumnType = [this](const QString& physical, const QString& column) -> QString {
        const TOraColumn* c = MetaColumn(physical, column);
        if (!c) return {};
        switch (c->TypeCode) {
        case OraType::VARCHAR2: case OraType::CHAR:
            return QStringLiteral("%1(%2%3)").arg(c->TypeName).arg(c->CharLength > 0 ? c->CharLength : c->Size).arg(c->CharUsed ? QStringLiteral(" CHAR") : QString());
        case OraType::RAW: return QStringLiteral("RAW(%1)").arg(c->Size);
        case OraType::NUMBER:
            if (c->TypeName == QLatin1String("NUMBER") && c->Precision > 0) return QStringLiteral("NUMBER(%1,%2)").arg(c->Precision).arg(c->Scale);
            return c->TypeName;
        case OraType::TIMESTAMP: case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ:
            return QStringLiteral("TIMESTAMP(%1)%2").arg(c->Scale).arg(c->TypeName.mid(9));
        default: return c->TypeName;
        }
    };
    return r;
}

qint64 TStandinSession::DataObjectId(const QString& physical)
{
    // Every statement that reads or names a ROWID asks: the answers are kept between DDL
    // statements, as ObjectExists keeps its own (an object that is missing is asked again).
    const bool cached = !FTrackOff;
    if (cached) {
        if (FDataObjectIdsGeneration != FServer->SchemaGeneration()) {
            FDataObjectIdsGeneration = FServer->SchemaGeneration();
            FDataObjectIds.clear();
        }
        const auto it = FDataObjectIds.constFind(physical);
        if (it != FDataObjectIds.constEnd()) return *it;
    }
    const qint64 id = ReadDataObjectId(physical);
    if (cached && id != -2) FDataObjectIds.insert(physical, id);
    return id;
}

qint64 TStandinSession::ReadDataObjectId(const QString& physical)
{
    const auto kind = QueryP(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?1 AND type IN ('table', 'view') ORDER BY rowid DESC LIMIT 1"),
                             {physical});
    if (kind.isEmpty()) return -2;
    if (kind[0][0].toString() == QLatin1String("view")) return -1;
    const int dot = physical.indexOf(u'.');
    const auto id = QueryP(QStringLiteral("SELECT OBJECT_ID FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2 AND OBJECT_TYPE = 'TABLE'"),
                           {physical.left(dot), physical.mid(dot + 1)});
    if (!id.isEmpty()) return id[0][0].toLongLong();
    // A table of the server's own (DUAL, the dictionary's): a number of its name, the same in every session.
    quint32 h = 2166136261u;
    for (const char ch : physical.toUtf8()) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    return h & 0x7FFFFFFF;
}

bool TStandinSession::MetaExists(const QString& owner, const QString& name, const QString& type)
{
    return ObjectType(owner, name).split(u'\n').contains(type);
}

QString TStandinSession::ObjectType(const QString& owner, const QString& name)
{
    // Asked several times by every statement: the prepared statement is kept (PrepareP). A
    // dictionary that cannot be read answers no type, as before.
    static const QString sql = QStringLiteral("SELECT OBJECT_TYPE FROM \"KS$OBJECTS\" WHERE OWNER = ?1 AND OBJECT_NAME = ?2");
    sqlite3_stmt* st = nullptr;
    try {
        st = PrepareP(sql, {owner, name});
    } catch (const rtl::EOraError&) {
        return {};
    }
    QStringList types;
    while (sqlite3_step(st) == SQLITE_ROW) types << Utf8(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0));
    ReleaseP(sql, st);
    return types.join(u'\n');
}

// ---------------------------------------------------------------------------
// Running

QStringList TStandinSession::BindNames(const QString& text)
{
    QStringList names;
    TToks toks;
    try {
        toks = Tokenize(text);
    } catch (const rtl::EOraError&) {
        return names;
    }
    const TStmtInfo info = ClassifyStatement(toks);
    for (const TTok& t : toks)
        if (t.Kind == TTokKind::Bind && !names.contains(t.Upper)) names << t.Upper;
    // In triggers ":new" and ":old" are no binds.
    if (info.Kind == TStmtKind::CreateUnit) names.clear();
    return names;
}

std::vector<TOraColumn> TStandinSession::Describe(const QString& text)
{
    CheckCall(QStringLiteral("describe"), text);
    FParseErrorOffset = 0;
    FCurrentText = text;
    // Describing a query runs it to its first row: a call that a break ends like any other.
    EnterCall(QStringLiteral("describe"), text);
    struct TLeave {
        TStandinSession* S;
        ~TLeave()
        {
            S->ResetProbe();
            --S->FRunning;
        }
    } leave{this};
    try {
        TStandinHandlerFn fn;
        if (FServer->FindHandler(text, fn, false)) {
            TOraBinds none;
            const TStandinAnswer a = fn(CallOf(text, none));
            if (a.ErrorCode) throw AnswerError(a);
            std::vector<TOraColumn> cols;
            for (const TStandinCol& c : a.Columns) cols.push_back(ColumnOfType(c.Name, c.Type));
            Log(QStringLiteral("describe"), text, nullptr, QStringLiteral("OK"), 0, true);
            return cols;
        }
        SeeSchemaChanges();
        const TToks toks = Tokenize(text);
        const TStmtInfo info = ClassifyStatement(toks);
        const TRebuildKeep keep(this);
        CatchUpDue();
        CheckOneStatement(toks, info);
        std::vector<TOraColumn> cols;
        if (info.Kind == TStmtKind::Select) {
            cols = DescribeQuery(TranslateDml(toks, Resolver()));
        }
        Log(QStringLiteral("describe"), text, nullptr, QStringLiteral("OK"), 0, false);
        return cols;
    } catch (const rtl::EOraError& e) {
        MarkInvalidIdentifier(e);
        Log(QStringLiteral("describe"), text, nullptr, e.Message(), 0, false);
        throw;
    }
}


// ALTER SYSTEM: KILL SESSION 'sid, serial#' [IMMEDIATE]; other forms are not modelled. It runs
// inside the caller's transaction without ending it, as Oracle's does.
static TExecResult RunAlterSystem(const std::shared_ptr<TStandinServer>& server, int self, const TToks& toks, const TStmtInfo& info)
{
    const size_t n = toks.size();
    if (n < 3 || !toks[2].Is("KILL")) NotSupported(QStringLiteral("ALTER SYSTEM %1").arg(n > 2 ? toks[2].Upper : QString()));
    if (n < 4 || !toks[3].Is("SESSION")) Ora(QStringLiteral("ORA-02065: illegal option for ALTER SYSTEM"));
    if (n < 5 || toks[4].Kind != TTokKind::String) Ora(QStringLiteral("ORA-00026: missing or invalid session ID"));
    if (n > 6 || (n == 6 && !toks[5].Is("IMMEDIATE"))) NotSupported(QStringLiteral("ALTER SYSTEM KILL SESSION %1").arg(toks[5].Upper));
    static const QRegularExpression pair(QStringLiteral("^\\s*(\\d+)\\s*,\\s*(\\d+)\\s*$"));
    const auto m = pair.match(toks[4].Text);
    if (!m.hasMatch()) Ora(QStringLiteral("ORA-00026: missing or invalid session ID"));
    server->KillSession(self, m.captured(1).toInt(), m.captured(2).toLongLong(), n == 6);
    TExecResult r;
    r.SqlCode = info.SqlFunctionCode;
    return r;
}

TExecResult TStandinSession::Run(const QString& text, TOraBinds& binds)
{
    TStandinHandlerFn fn;
    if (FServer->FindHandler(text, fn)) {
        const TStmtInfo info = ClassifyStatement(text);
        return RunHandler(fn, text, binds, info);
    }
    // Held here as well as in the cache: a statement run inside this one replaces the cache.
    std::shared_ptr<const TToks> held = FLastRunToks;
    if (!held || FLastRunText != text) {
        held = std::make_shared<const TToks>(held ? Tokenize(text, FLastRunText, *held) : Tokenize(text));
        FLastRunText = text;
        FLastRunToks = held;
    }
    const TToks& toks = *held;
    const TStmtInfo info = ClassifyStatement(toks);
    const TRebuildKeep keep(this);
    CatchUpBefore(toks, info);
    // The session's copies of global temporary tables follow the DDL others ran.
    SyncTemporaryTables();
    // As with Oracle, a terminator belongs to the client's script, not to the statement;
    // only PL/SQL ends with one.
    CheckOneStatement(toks, info);
    switch (info.Kind) {
    case TStmtKind::Select: return RunQuery(toks, info, binds);
    case TStmtKind::Insert: case TStmtKind::Update: case TStmtKind::Delete:
        if (IsInsertAllOrFirst(toks)) return RunInsertAll(toks, binds);
        return RunDml(toks, info, binds);
    case TStmtKind::Merge: return RunMerge(toks, binds);
    case TStmtKind::Commit: {
        EndTransaction(true);
        FServer->PersistSequences(FDb);
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::Rollback: {
        int k = 1;
        if (k < static_cast<int>(toks.size()) && toks[k].Is("WORK")) ++k;
        if (k < static_cast<int>(toks.size()) && toks[k].Is("TO")) {
            ++k;
            if (k < static_cast<int>(toks.size()) && toks[k].Is("SAVEPOINT")) ++k;
            if (k >= static_cast<int>(toks.size())) Ora(QStringLiteral("ORA-02181: invalid option to ROLLBACK WORK"));
            RollbackToSavepoint(toks[k].Name());
        } else {
            EndTransaction(false);
        }
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::Savepoint: {
        if (toks.size() < 2) Ora(QStringLiteral("ORA-00931: missing identifier"));
        SetSavepoint(toks[1].Name());
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::SetTransaction: {
        // Sessions read committed data, statement by statement; nothing else is modelled.
        for (int k = 1; k + 2 < static_cast<int>(toks.size()); ++k)
            if (toks[k].Is("ISOLATION") && toks[k + 1].Is("LEVEL") && toks[k + 2].Is("SERIALIZABLE"))
                NotSupported(QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"));
        for (const TTok& t : toks)
            if (t.Is("ONLY")) NotSupported(QStringLiteral("SET TRANSACTION READ ONLY"));
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::LockTable: {
        LockTable(toks);
        TExecResult r;
        r.SqlCode = info.SqlFunctionCode;
        return r;
    }
    case TStmtKind::AlterSession: return RunAlterSession(toks);
    case TStmtKind::AlterOther:
        if (toks.size() > 1 && toks[1].Is("SYSTEM")) {
            // A killed session's rollback writes: the writer is given up first, as for autonomous work.
            if (FWriter) {
                std::unique_lock<std::mutex> lock(FServer->RowLocks().Lock);
                GiveUpWriter(lock);
            }
            return RunAlterSystem(FServer, FId, toks, info);
        }
        return RunDdl(text, toks, info);
    case TStmtKind::PlSqlBlock: case TStmtKind::Call: return RunPlSql(text, held, info, binds);
    case TStmtKind::Unknown:
        Ora(QStringLiteral("ORA-00900: invalid SQL statement"));
    case TStmtKind::Explain: return RunExplain(toks, info);
    case TStmtKind::Other:
        if (!toks.empty() && (toks[0].Is("PURGE") || toks[0].Is("FLASHBACK"))) return RunDdl(text, toks, info);
        NotSupported(QStringLiteral("this statement (%1)").arg(StatementHead(text)));
    default:
        return RunDdl(text, toks, info);
    }
}

// A collection column's value from the list of its elements, each converted as the element
// type (the words after OF in the column's type) asks; null stays null.
static QVariant CollectionOf(const QVariant& elements, const QString& collectionType,
                             const std::weak_ptr<TStandinSession>& session)
{
    if (!elements.isValid() || elements.isNull()) return {};
    static const QRegularExpression of(QStringLiteral("\\s+OF\\s+"), QRegularExpression::CaseInsensitiveOption);
    auto coll = std::make_shared<TOraCollection>();
    coll->Element = ColumnOfType(QStringLiteral("COLUMN_VALUE"), collectionType.section(of, 1));
    const QVariantList items = elements.toList();
    coll->Items.reserve(size_t(items.size()));
    for (const QVariant& item : items) coll->Items.push_back(ValueForColumn(item, coll->Element, session));
    return QVariant::fromValue<TOraCollectionRef>(coll);
}

// The rows of a scripted answer, each put into the forms of its columns' types as a fetch reaches
// it; a cursor column's answer becomes a cursor of its own rows.
static std::shared_ptr<TAnswerRowSource> AnswerRows(const TStandinAnswer& answer, const std::weak_ptr<TStandinSession>& session)
{
    auto rows = std::make_shared<TAnswerRowSource>();
    for (const TStandinCol& c : answer.Columns) rows->Columns.push_back(ColumnOfType(c.Name, c.Type));
    rows->Source = answer.Rows;
    QStringList types;
    for (const TStandinCol& c : answer.Columns) types << c.Type;
    rows->ConvertCell = [columns = rows->Columns, types, session](const QVariant& v, size_t i) -> QVariant {
        if (columns[i].TypeCode == OraType::CURSOR) {
            if (const auto nested = v.value<std::shared_ptr<TStandinAnswer>>())
                return QVariant::fromValue<TOraCursorRef>(MakeCursorStatement(session, AnswerRows(*nested, session)));
        }
        if (columns[i].TypeCode == OraType::NAMED_COLLECTION) return CollectionOf(v, types[qsizetype(i)], session);
        return ValueForColumn(v, columns[i], session);
    };
    rows->Convert = [cell = rows->ConvertCell, n = rows->Columns.size()](const QVariantList& src) {
        TOraRow row;
        row.reserve(n);
        for (size_t i = 0; i < n; ++i) row.push_back(cell(qsizetype(i) < src.size() ? src[qsizetype(i)] : QVariant(), i));
        return row;
    };
    return rows;
}

TExecResult TStandinSession::RunHandler(const TStandinHandlerFn& fn, const QString& text, TOraBinds& binds, const TStmtInfo& info)
{
    const TStandinAnswer a = fn(CallOf(text, binds));
    for (const QString& line : a.Output) Plsql().AddOutputLine(line);
    if (a.ErrorCode) throw AnswerError(a);
    for (auto it = a.OutValues.begin(); it != a.OutValues.end(); ++it) SetOut(binds, it.key(), it.value());
    for (const auto& [name, cursor] : a.OutCursors)
        SetOut(binds, name, QVariant::fromValue<TOraCursorRef>(MakeCursorStatement(weak_from_this(), AnswerRows(*cursor, weak_from_this()))));
    TExecResult r;
    r.Handled = true;
    r.SqlCode = info.SqlFunctionCode;
    for (const auto& result : a.ImplicitResults) r.ImplicitResults.push_back(AnswerRows(*result, weak_from_this()));
    if (a.WarningCode)
        FWarning = {a.WarningCode, QStringLiteral("ORA-%1: %2").arg(a.WarningCode, 5, 10, QLatin1Char('0')).arg(a.WarningText)};
    if (!a.Columns.empty()) {
        r.Rows = AnswerRows(a, weak_from_this());
        if (r.SqlCode == 0) r.SqlCode = SqlCode::Select;
    } else {
        r.RowsProcessed = a.RowsProcessed < 0 ? 0 : a.RowsProcessed;
    }
    return r;
}

namespace {

// The query with a condition added to its own WHERE (the rows SKIP LOCKED leaves out).
TToks WithCondition(const TToks& toks, const TToks& condition)
{
    const int n = static_cast<int>(toks.size());
    int depth = 0, from = -1, where = -1, end = n;
    for (int i = 0; i < n; ++i) {
        if (IsSym(toks, i, "(")) ++depth;
        else if (IsSym(toks, i, ")")) --depth;
        else if (depth != 0) continue;
        else if (from < 0 && toks[i].Is("FROM")) from = i;
        else if (from >= 0 && where < 0 && toks[i].Is("WHERE")) where = i;
        else if (from >= 0 && (toks[i].Is("GROUP") || toks[i].Is("ORDER") || toks[i].Is("FOR") || toks[i].Is("HAVING") || toks[i].Is("FETCH") || toks[i].Is("OFFSET"))) {
            end = i;
            break;
        }
    }
    TToks out(toks.begin(), toks.begin() + (where >= 0 ? where + 1 : end));
    if (where >= 0) {
        out.push_back(SymTok(QStringLiteral("(")));
        out.insert(out.end(), toks.begin() + where + 1, toks.begin() + end);
        out.insert(out.end(), {SymTok(QStringLiteral(")")), WordTok(QStringLiteral("AND"))});
    } else {
        out.push_back(WordTok(QStringLiteral("WHERE")));
    }
    out.insert(out.end(), condition.begin(), condition.end());
    out.insert(out.end(), toks.begin() + end, toks.end());
    return out;
}

} // namespace

TExecResult TStandinSession::RunQuery(const TToks& toks, const TStmtInfo& info, TOraBinds& binds)
{
    // A block's query of a table another session made meanwhile (the client's own were made as
    // the block began).
    CatchUpDue();
    TTranslated tr = TranslateDml(toks, Resolver());
    if (tr.ForUpdate) {
        // The rows are locked first (waiting for their holders), then read as committed.
        const TToks skip = LockRowsForUpdate(toks, binds);
        tr = TranslateDml(skip.empty() ? toks : WithCondition(toks, skip), Resolver());
    }
    sqlite3_stmt* st = Prepare(tr.Sql, info.Kind);
    try {
        BindAll(st, tr.BindNames, binds);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    auto rows = std::make_shared<TSqliteRowSource>(weak_from_this(), st);
    rows->Columns = DescribeStatement(st);
    rows->Start();
    ResetProbe();
    RefineColumns(rows->HaveRow ? rows->St : nullptr, rows->Columns, tr);
    Track(rows);
    TExecResult r;
    r.SqlCode = info.SqlFunctionCode;
    r.Rows = rows;
    return r;
}

TExecResult TStandinSession::RunDml(const TToks& toks, const TStmtInfo& info, TOraBinds& binds)
{
    CatchUpDue();
    if (FLockDepth == 0)
        return Locking([&] {
            try {
                return RunDml(toks, info, binds);
            } catch (const rtl::EOraError& e) {
                // The key met: another transaction's row (wait for it) or a committed one (fail now).
                if (e.Code() == 1 && (info.Kind == TStmtKind::Insert || info.Kind == TStmtKind::Update)) FindKeyHolder(toks, binds);
                throw;
            }
        });
    TLiteralShape shape;
    std::shared_ptr<TShapedInsert> shaped;
    if (info.Kind == TStmtKind::Insert && TakeShapedInsert(toks, shape, shaped)) ProbeOthersRows();
    // Whatever way the statement leaves, its shape's statement goes back to the cache.
    struct TPutBack {
        TStandinSession* S;
        std::shared_ptr<TShapedInsert>& Shaped;
        ~TPutBack() { S->PutBackShapedInsert(Shaped); }
    } putBack{this, shaped};
    TTranslated translated;
    if (!shaped) translated = TranslateDml(toks, Resolver());
    const TTranslated& tr = shaped ? shaped->Tr : translated;
    sqlite3_stmt* const shapedSt = shaped ? shaped->St : nullptr;
    if (shaped && shaped->Checked) {
        FLastTarget = shaped->Target;
    } else {
        FLastTarget = DmlTarget(toks);
        if ((info.Kind == TStmtKind::Update || info.Kind == TStmtKind::Delete) && FDirty.contains(FLastTarget)) {
            // A row whose committed version the statement matches but whose uncommitted one (another
            // transaction's) it does not: as Oracle, wait for that transaction and look again.
            FConflict = CommittedMatchHolder(toks, binds);
            if (!FConflict.isEmpty()) return {};
        }
        if (info.Kind == TStmtKind::Insert) CheckIdentityInsert(toks);
        CheckNotMaterializedView(toks);
        CheckNotReadOnlyTable(toks);
        CheckNoEnabledTrigger(toks);
        if (TExecResult through; RunThroughView(toks, info, binds, through)) return through;
        if (TExecResult triggered; RunWithTriggers(toks, info, binds, triggered)) return triggered;
        if (shaped) {
            shaped->Target = FLastTarget;
            shaped->Checked = true;
        }
    }
    const bool started = !FInTxn;
    BeginWrite();
    sqlite3_stmt* st = nullptr;
    try {
        if (shapedSt) {
            st = shapedSt;
            if (!tr.BindNames.isEmpty()) BindAll(st, tr.BindNames, binds, tr.TextBinds);
            BindLifted(st, shape);
        } else {
            st = Prepare(tr.Sql, info.Kind);
            BindAll(st, tr.BindNames, binds, tr.TextBinds);
        }
        bool first = true;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                if (first && !tr.ReturningInto.isEmpty()) {
                    for (int i = 0; i < tr.ReturningInto.size() && i < sqlite3_column_count(st); ++i) {
                        QVariant v = NaturalValue(st, i);
                        const QString col = QString::fromUtf8(sqlite3_column_name(st, i));
                        if (col.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0 && v.isValid()) v = v.toString();
                        SetOut(binds, tr.ReturningInto[i], v);
                    }
                }
                first = false;
                continue;
            }
            if (rc == SQLITE_DONE) break;
            RaiseSqlite(rc, tr.Sql, info.Kind);
        }
        if (first)
            for (const QString& name : tr.ReturningInto) SetOut(binds, name, QVariant());
    } catch (...) {
        if (st && st != shapedSt) sqlite3_finalize(st);
        else if (st) sqlite3_reset(st);
        // A first statement that failed leaves no transaction behind (nor its lock).
        if (started && FInTxn) EndTransaction(false);
        throw;
    }
    TExecResult r;
    r.SqlCode = info.SqlFunctionCode;
    r.RowsProcessed = sqlite3_changes64(FDb);
    if (st != shapedSt) sqlite3_finalize(st);
    return r;
}

bool TStandinSession::TakeShapedInsert(const TToks& toks, TLiteralShape& shape, std::shared_ptr<TShapedInsert>& taken)
{
    // The key of the shape met last is read against the statement first (LiteralInsertShape).
    if (FTrackOff || !LiteralInsertShape(toks, shape, false, FSchema, FLastShapeKey.isEmpty() ? nullptr : &FLastShapeKey)) return false;
    FLastShapeKey = shape.Key;
    const int generation = FServer->SchemaGeneration();
    if (!FShapedInserts.isEmpty() && FShapedInserts.cbegin().value()->Generation != generation) ClearShapedInserts();
    const auto it = FShapedInserts.constFind(shape.Key);
    if (it != FShapedInserts.cend()) {
        if (it.value()->Busy) return false;
        taken = it.value();
        taken->Busy = true;
        return true;
    }
    // The first of its shape: its translation with the literals as positional values, kept when
    // it is one for every literal of their kinds (a translation that copied a value is not) and
    // SQLite prepares it; what fails here fails again, with its own error, as the statement runs.
    try {
        const QString key = shape.Key;
        LiteralInsertShape(toks, shape, true);
        shape.Key = key;
        auto made = std::make_shared<TShapedInsert>();
        made->Tr = TranslateDml(shape.Toks, Resolver());
        if (!made->Tr.ReturningInto.isEmpty() || made->Tr.BindNames.size() != qsizetype(shape.Binds)
            || made->Tr.Sql != TranslateDml(LiteralShapeProbe(shape), Resolver()).Sql)
            return false;
        // A DATE or TIMESTAMP literal held apart as its stored text: only while the statement
        // translates as that text does.
        if (shape.Kinds.find('d') != std::string::npos) {
            TToks written = shape.Toks;
            for (const int k : shape.Lifted) written[size_t(k)].Lift = 0;
            if (TranslateDml(toks, Resolver()).Sql != TranslateDml(written, Resolver()).Sql) return false;
        }
        const QByteArray u = made->Tr.Sql.toUtf8();
        if (sqlite3_prepare_v2(FDb, u.constData(), u.size(), &made->St, nullptr) != SQLITE_OK
            || sqlite3_bind_parameter_count(made->St) != static_cast<int>(shape.Lifted.size() + made->Tr.BindNames.size())) {
            sqlite3_finalize(made->St);
            return false;
        }
        made->Key = shape.Key;
        made->Generation = generation;
        made->Busy = true;
        PutBackShapedInsert(made);
    } catch (const rtl::Exception&) {
    }
    return false;
}

bool TStandinSession::KeepsInsertShape(const TToks& toks)
{
    TLiteralShape shape;
    std::shared_ptr<TShapedInsert> taken;
    if (TakeShapedInsert(toks, shape, taken)) {
        PutBackShapedInsert(taken);
        return true;
    }
    // The first of its shape is kept now, unless it has none or SQLite would not prepare it.
    return !shape.Key.isEmpty() && FShapedInserts.contains(shape.Key);
}

void TStandinSession::PutBackShapedInsert(std::shared_ptr<TShapedInsert>& shaped)
{
    if (!shaped) return;
    const std::shared_ptr<TShapedInsert> done = std::move(shaped);
    shaped.reset();
    sqlite3_reset(done->St);
    done->Busy = false;
    // A few shapes are what a script repeats; past that many the cache starts again.
    constexpr int kMaxShapes = 64;
    const bool current = FDb && !FEnded && !done->Dropped && done->Generation == FServer->SchemaGeneration();
    const auto it = FShapedInserts.constFind(done->Key);
    if (it != FShapedInserts.cend() && it.value() == done) {
        if (current) return;
        FShapedInserts.erase(it);
    } else if (current && it == FShapedInserts.cend()) {
        if (FShapedInserts.size() >= kMaxShapes) ClearShapedInserts();
        FShapedInserts.insert(done->Key, done);
        return;
    }
    sqlite3_finalize(done->St);
    done->St = nullptr;
}

void TStandinSession::BindLifted(sqlite3_stmt* st, const TLiteralShape& shape)
{
    for (size_t k = 0; k < shape.Lifted.size(); ++k) {
        const TTok& t = shape.Literals[k];
        const int idx = shape.Binds + static_cast<int>(k) + 1;
        int rc = SQLITE_OK;
        if (t.Kind == TTokKind::String) {
            const QByteArray u = t.Text.toUtf8();
            rc = sqlite3_bind_text(st, idx, u.constData(), u.size(), SQLITE_TRANSIENT);
        } else if (shape.Kinds[k] == 'i') {   // read as the shape was: a 64-bit integer
            rc = sqlite3_bind_int64(st, idx, shape.Integers[k]);
        } else {
            // A plain decimal read here as SQLite's parser reads it; any other number by SQLite.
            double value = 0;
            if (!DecimalLiteralValue(t, value) || !ReadsDecimalsAsSqlite()) value = SqliteRealOfText(t.Text);
            rc = sqlite3_bind_double(st, idx, value);
        }
        if (rc != SQLITE_OK) RaiseSqlite(rc, QString(), TStmtKind::Insert);
    }
}

double TStandinSession::SqliteRealOfText(const QString& text)
{
    if (!FRealOfText && sqlite3_prepare_v2(FDb, "SELECT CAST(?1 AS REAL)", -1, &FRealOfText, nullptr) != SQLITE_OK)
        RaiseSqlite(SQLITE_ERROR, QString(), TStmtKind::Select);
    const QByteArray u = text.toLatin1();
    sqlite3_bind_text(FRealOfText, 1, u.constData(), u.size(), SQLITE_TRANSIENT);
    const int step = sqlite3_step(FRealOfText);
    const double value = sqlite3_column_double(FRealOfText, 0);
    sqlite3_reset(FRealOfText);
    if (step != SQLITE_ROW) RaiseSqlite(step, QString(), TStmtKind::Select);
    return value;
}

bool TStandinSession::ReadsDecimalsAsSqlite()
{
    // The library is the process's: the first session to ask reads a few literals both ways, among
    // them ones whose quotient rounds otherwise in long double than in double (a SQLite reading
    // them another way is then caught). 0 not asked yet, 1 alike, -1 not.
    static std::atomic<int> alike{0};
    if (const int known = alike.load(std::memory_order_relaxed)) return known > 0;
    bool same = true;
    for (const char* literal : {"15.73", "0.1", ".5", "15.", "1.000", "0.001", ".872863", "17.473025582", "803254859.184138",
                                "9.445272793", "655.077337", "4385497.513454", "123456789012.345"}) {
        const TTok t = NumTok(QString::fromLatin1(literal));
        double mine = 0;
        const double theirs = SqliteRealOfText(t.Text);
        same = same && DecimalLiteralValue(t, mine) && std::memcmp(&mine, &theirs, sizeof mine) == 0;
    }
    alike.store(same ? 1 : -1, std::memory_order_relaxed);
    return same;
}

void TStandinSession::ClearShapedInserts()
{
    // One that runs now is finalized as it is put back.
    for (const std::shared_ptr<TShapedInsert>& shaped : std::as_const(FShapedInserts)) {
        if (shaped->Busy) {
            shaped->Dropped = true;
            continue;
        }
        sqlite3_finalize(shaped->St);
        shaped->St = nullptr;
    }
    FShapedInserts.clear();
    if (FRealOfText) sqlite3_finalize(FRealOfText);
    FRealOfText = nullptr;
}

TExecResult TStandinSession::RunAlterSession(const TToks& toks)
{
    // alter session set name = value [name = value ...]: only the parameters the stand-in applies;
    // any other form or parameter would be accepted with no effect, so it is refused.
    TExecResult r;
    r.SqlCode = SqlCode::AlterSession;
    const int n = static_cast<int>(toks.size());
    if (n < 3 || !toks[2].Is("SET"))
        NotSupported(QStringLiteral("ALTER SESSION %1").arg(n < 3 ? QString() : toks[2].IsWord() ? toks[2].Upper : toks[2].Text));
    if (n == 3) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
    // Every setting is checked before any is applied: a refused statement changes nothing.
    std::vector<std::pair<QString, QString>> settings;
    for (int i = 3; i < n; i += 3) {
        if (!toks[i].IsName()) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        const QString name = toks[i].Upper;
        // The PL/SQL compiler's settings: the stand-in interprets every unit, so only PLSQL_DEBUG
        // changes what it does.
        static const QStringList kApplied = {QStringLiteral("NLS_DATE_FORMAT"), QStringLiteral("NLS_TIMESTAMP_FORMAT"),
                                             QStringLiteral("CURRENT_SCHEMA"), QStringLiteral("EDITION"),
                                             QStringLiteral("SQL_TRACE"), QStringLiteral("TRACEFILE_IDENTIFIER"),
                                             QStringLiteral("PLSQL_DEBUG"), QStringLiteral("PLSQL_OPTIMIZE_LEVEL"),
                                             QStringLiteral("PLSQL_CODE_TYPE"), QStringLiteral("NLS_LANGUAGE"),
                                             QStringLiteral("NLS_TERRITORY"), QStringLiteral("OPTIMIZER_MODE")};
        if (!kApplied.contains(name)) NotSupported(QStringLiteral("ALTER SESSION SET %1").arg(name));
        if (!IsSym(toks, i + 1, "=")) Ora(QStringLiteral("ORA-00927: missing equal sign"));
        if (i + 2 >= n) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        const TTok& v = toks[i + 2];
        const QString value = v.Kind == TTokKind::String ? v.Text : v.Kind == TTokKind::Number ? v.Text : v.Name();
        const auto known = [this, &value](const char* sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(FDb, sql, -1, &st, nullptr);
            const QByteArray u = value.toUtf8();
            sqlite3_bind_text(st, 1, u.constData(), u.size(), SQLITE_TRANSIENT);
            const bool found = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
            return found;
        };
        if (name == QLatin1String("PLSQL_DEBUG")) {
            if (value != QLatin1String("TRUE") && value != QLatin1String("FALSE")) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        } else if (name == QLatin1String("PLSQL_OPTIMIZE_LEVEL")) {
            if (value.size() != 1 || value[0] < u'0' || value[0] > u'3') Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        } else if (name == QLatin1String("PLSQL_CODE_TYPE")) {
            if (value != QLatin1String("INTERPRETED") && value != QLatin1String("NATIVE")) Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        } else if (name == QLatin1String("CURRENT_SCHEMA")) {
            if (!known("SELECT 1 FROM \"KS$USERS\" WHERE USERNAME = ?1")) Ora(QStringLiteral("ORA-01435: user does not exist"));
        } else if (name == QLatin1String("EDITION")) {
            if (!known("SELECT 1 FROM \"KS$EDITIONS\" WHERE EDITION_NAME = ?1"))
                Ora(QStringLiteral("ORA-38802: edition does not exist"));
        } else if (name == QLatin1String("SQL_TRACE")) {
            if (v.Kind == TTokKind::String || (value != QLatin1String("TRUE") && value != QLatin1String("FALSE")))
                Ora(QStringLiteral("ORA-00922: missing or invalid option"));
        } else if (name == QLatin1String("NLS_LANGUAGE") || name == QLatin1String("NLS_TERRITORY")) {
            // The stand-in's messages are American English and its formats America's: other languages
            // and territories would be accepted without their messages and formats.
            const QString supported = name == QLatin1String("NLS_LANGUAGE") ? QStringLiteral("AMERICAN") : QStringLiteral("AMERICA");
            if (value.toUpper() != supported) NotSupported(QStringLiteral("ALTER SESSION SET %1 = %2").arg(name, value));
        } else if (name == QLatin1String("OPTIMIZER_MODE")) {
            // The goal is kept for v$parameter and the plans' statement rows; the stand-in's plans do not depend on it.
            static const QStringList kModes = {QStringLiteral("FIRST_ROWS_1000"), QStringLiteral("FIRST_ROWS_100"), QStringLiteral("FIRST_ROWS_10"),
                                               QStringLiteral("FIRST_ROWS_1"), QStringLiteral("FIRST_ROWS"), QStringLiteral("ALL_ROWS"),
                                               QStringLiteral("CHOOSE"), QStringLiteral("RULE")};
            if (!kModes.contains(value.toUpper()))
                Ora(QStringLiteral("ORA-00096: invalid value %1 for parameter optimizer_mode, must be from among %2")
                        .arg(value, kModes.join(QStringLiteral(", ")).toLower()));
        } else if (name == QLatin1String("TRACEFILE_IDENTIFIER")) {
            // Oracle keeps it for the name of the trace file: letters, digits and underscores.
            static const QRegularExpression kFilePart(QStringLiteral("^[A-Za-z0-9_]*$"));
            if (!kFilePart.match(value).hasMatch()) Ora(QStringLiteral("ORA-02097: parameter cannot be modified because specified value is invalid"));
        } else {
            FormatOraDate(FServer->Now(), value);   // ORA-01821 for a model that is no date format
        }
        settings.emplace_back(name, value);
    }
    for (const auto& [name, value] : settings) {
        if (name == QLatin1String("PLSQL_DEBUG")) FPlsqlDebug = value == QLatin1String("TRUE");
        else if (name == QLatin1String("PLSQL_OPTIMIZE_LEVEL") || name == QLatin1String("PLSQL_CODE_TYPE")) continue;
        else if (name == QLatin1String("CURRENT_SCHEMA")) FSchema = value;
        else if (name == QLatin1String("EDITION")) FFn.Edition = value;
        else if (name == QLatin1String("SQL_TRACE")) {
            FFn.SqlTrace = value == QLatin1String("TRUE");
            FServer->SetTraceLevel(FId, 1, FFn.SqlTrace ? 1 : 0);
        }
        else if (name == QLatin1String("TRACEFILE_IDENTIFIER")) FFn.TracefileIdentifier = value;
        else if (name == QLatin1String("NLS_DATE_FORMAT")) FFn.NlsDateFormat = value;
        else if (name == QLatin1String("NLS_LANGUAGE")) continue;   // its messages and sort are the ones there are
        else if (name == QLatin1String("OPTIMIZER_MODE")) FFn.OptimizerMode = value.toUpper();
        else if (name == QLatin1String("NLS_TERRITORY")) {
            // A territory sets the formats it implies, as Oracle does.
            const TFunctionContext defaults;
            FFn.NlsDateFormat = defaults.NlsDateFormat;
            FFn.NlsTimestampFormat = defaults.NlsTimestampFormat;
        } else FFn.NlsTimestampFormat = value;
    }
    return r;
}

void TStandinSession::SetOut(TOraBinds& binds, const QString& name, const QVariant& value)
{
    const QString n = name.startsWith(u':') ? name.mid(1) : name;
    for (TOraBind& b : binds) {
        if (b.Name.compare(n, Qt::CaseInsensitive) != 0) continue;
        TOraColumn c;
        c.TypeCode = b.TypeCode;
        if (value.typeId() == qMetaTypeId<TOraCursorRef>()) {
            b.Value = value;
        } else if (CarriesElements(value)) {
            b.Value = value;
        } else {
            b.Value = ValueForColumn(value, c, weak_from_this());
        }
        b.IsNull = !b.Value.isValid() || b.Value.isNull();
        return;
    }
}

} // namespace dac::standin
