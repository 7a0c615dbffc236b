#pragma once
// TOraAlerter: listens for database alerts (DBMS_ALERT) or pipe messages (DBMS_PIPE) of given
// names and reports each on its owner's thread.
//
// It listens on a session of its own, logged on as the session it is given (user, password,
// server, mode and date format), so a wait never holds a session the program shares. The waits
// run on a worker thread; Stop breaks the wait under way and joins the worker, and reports
// queued before it are dropped. A pipe message is reported as its items, one a line: texts as
// they are, numbers and dates as the server's TO_CHAR gives them, RAW values in hexadecimal.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

namespace dac {

class TOraSession;

enum class TAlerterEventType { etAlert, etPipe };

class TOraAlerter : public QObject {
    Q_OBJECT
public:
    explicit TOraAlerter(QObject* owner = nullptr);
    ~TOraAlerter() override;

    TOraSession* Session() const { return FSession; }
    void SetSession(TOraSession* session) { FSession = session; }
    TAlerterEventType EventType() const { return FEventType; }
    void SetEventType(TAlerterEventType v) { FEventType = v; }
    // The names, separated by commas (blanks around them ignored).
    QString Events() const { return FEvents; }
    void SetEvents(const QString& v) { FEvents = v; }
    // Seconds between the looks at several pipes, and the longest single wait (1 at least).
    int Interval() const { return FInterval; }
    void SetInterval(int seconds) { FInterval = seconds < 1 ? 1 : seconds; }

    bool Active() const;
    void SetActive(bool v) { v ? Start() : Stop(); }
    // Starts listening: the worker logs on, registers the alerts and then waits; OnStart says
    // how the start went. Raises when there is no session or no name.
    void Start();
    // Breaks the wait, joins the worker and logs its session off.
    void Stop();

    // The names of an events text: split at commas, trimmed, empty ones dropped.
    static QStringList SplitNames(const QString& events);

    // On the owner's thread. The start ended: an empty error once listening, else the error
    // (the alerter is then inactive).
    std::function<void(TOraAlerter* sender, const QString& error)> OnStart;
    std::function<void(TOraAlerter* sender, const QString& event, const QString& message)> OnEvent;
    // A wait failed after the start (the connection was lost, ...): the alerter is inactive.
    std::function<void(TOraAlerter* sender, const QString& error)> OnError;

private:
    struct TState;
    void Post(const std::shared_ptr<TState>& state, std::function<void()> fn);
    void Listen(const std::shared_ptr<TState>& state);

    TOraSession* FSession = nullptr;
    TAlerterEventType FEventType = TAlerterEventType::etAlert;
    QString FEvents;
    int FInterval = 1;
    std::shared_ptr<TState> FState;
    std::thread FThread;
};

} // namespace dac
