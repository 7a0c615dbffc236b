#pragma once
// Alerts and pipes between the sessions of one stand-in server, as DBMS_ALERT and DBMS_PIPE
// have them (the packages' bodies: plsql/PlsqlMessaging.cpp).
//
// Alerts: a session registers names (case-insensitive, kept in upper case); a SIGNAL is kept
// with its session's transaction and reaches the sessions registered for the name only when
// that transaction commits (a rollback, also to a savepoint set before it, drops it). A
// registration holds at most one alert: a later signal's message replaces an earlier one not
// yet waited for. Pipes: public pipes made by their first message and gone when empty; a
// message is a list of typed items. A wait ends at its event, its timeout or a break of the
// waiting session, which the caller's check raises.

#include <QString>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace dac::standin {

// One item of a pipe message: its DBMS_PIPE type code (6 NUMBER, 9 VARCHAR2, 12 DATE, 23 RAW),
// its value as the interpreter keeps it and the bytes it takes in a message.
struct TPipeItem {
    int Type = 9;
    QVariant Value;
    int Bytes = 0;
};
using TPipeMessage = std::vector<TPipeItem>;

class TStandinMessaging {
public:
    // Called by a waiting session between looks: raises when the session is broken.
    using TCheck = std::function<void()>;

    // ---- alerts
    void Register(int session, const QString& name);
    void Remove(int session, const QString& name);
    void RemoveAll(int session);
    bool HasRegistrations(int session) const;
    bool IsRegistered(int session, const QString& name) const;
    // Kept with the session's transaction until it ends.
    void Signal(int session, const QString& name, const QString& message);
    void Commit(int session);
    void Rollback(int session);
    // A savepoint set, and a rollback to it: the signals after it go.
    void Savepoint(int session, const QString& name);
    void RollbackTo(int session, const QString& name);
    // Waits for an alert of the session: of any name registered (one empty) or of that one.
    // 0 with name and message, or 1 when the timeout passed first.
    int WaitAlert(int session, const QString& one, QString& name, QString& message, std::chrono::milliseconds timeout,
                  const TCheck& check);

    // ---- pipes
    // Puts a message at the end of a pipe; 0 sent, 1 the pipe stayed too full until the timeout.
    int Send(const QString& pipe, TPipeMessage message, int maxPipeSize, std::chrono::milliseconds timeout, const TCheck& check);
    // Takes the first message of a pipe; 0 received, 1 none came before the timeout.
    int Receive(const QString& pipe, TPipeMessage& message, std::chrono::milliseconds timeout, const TCheck& check);
    void Purge(const QString& pipe);

    void SessionEnded(int session);

private:
    struct TRegistration {
        bool Pending = false;
        QString Message;
    };
    struct TPipe {
        std::deque<TPipeMessage> Messages;
        int Bytes = 0;
    };
    static int SizeOf(const TPipeMessage& m);
    // Waits until ready() or the deadline, looking at check() every few milliseconds.
    bool WaitFor(std::unique_lock<std::mutex>& l, const std::function<bool()>& ready, std::chrono::milliseconds timeout,
                 const TCheck& check);

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::map<int, std::map<QString, TRegistration>> FAlerts;                          // session -> name
    std::map<int, std::vector<std::pair<QString, QString>>> FPending;                 // session -> signals
    std::map<int, std::map<QString, size_t>> FMarks;                                  // session -> savepoint -> signals before
    std::map<QString, TPipe> FPipes;
};

} // namespace dac::standin
