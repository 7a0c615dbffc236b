#pragma once
// The statement monitor: a process-wide hook that sees every statement the data-access classes
// send (with its session, its text after macro expansion, its binds, its time and its outcome),
// and TOraSQLMonitor, the component that turns those reports into log texts for a window.

#include "platform/dac/OraDriver.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

namespace dac {

// What a report is about; also the monitor's trace flags.
enum TDATraceFlag : unsigned {
    tfQPrepare = 0x1,      // a statement prepared or described
    tfQExecute = 0x2,      // a statement of a query or SQL component executed
    tfQFetch = 0x4,        // rows fetched
    tfError = 0x8,         // a statement failed
    tfStmt = 0x10,         // a statement the layer sends itself (write-back, date format, ...)
    tfConnect = 0x20,      // connect and disconnect
    tfTransact = 0x40,     // commit and rollback
    tfBlob = 0x80,         // LOB reads and writes
    tfService = 0x100,     // dictionary reads of the layer (stored procedure arguments)
    tfMisc = 0x200,        // break, ping
    tfParams = 0x400,      // monitor texts list the bind values
};
using TDATraceFlags = unsigned;

class TOraSession;

// One report. A statement is reported twice: when it is sent (Finished false) and when its call
// returns (Finished true, with the outcome).
struct TOraSQLTrace {
    const TOraSession* Session = nullptr;
    QString SessionName;            // "user@server"
    const QObject* Component = nullptr;   // the query, SQL or script component; may be null
    unsigned Flag = tfQExecute;     // one TDATraceFlag
    QString Text;                   // the statement as sent (macros expanded), or an action text
    TOraBinds Binds;                // input values when sent, output values when finished
    QDateTime StartTime;
    bool Finished = false;
    qint64 ElapsedMs = 0;           // when finished
    bool Failed = false;
    QString ErrorMessage;           // when failed
    qint64 RowsProcessed = -1;      // when finished; -1 when not applicable
};

namespace OraSQLTrace {
using THook = std::function<void(const TOraSQLTrace&)>;
// Adds a hook; hooks are called on the thread that sends the statement, in the order added.
// Returns an id for RemoveHook.
int AddHook(THook hook);
void RemoveHook(int id);
bool Active();                          // whether any hook is installed
void Notify(const TOraSQLTrace& trace); // called by the layer
// The text of a bind list as the monitor shows it: one line per bind,
// ":NAME(TYPE,IN)=value" (values of LOBs and cursors as "<CLOB>", "<CURSOR>").
QString BindsText(const TOraBinds& binds);
// The text with the word after each IDENTIFIED BY (users, roles, database links) replaced by
// "********"; a text without the word is given back as it is.
QString MaskPasswords(const QString& text);
} // namespace OraSQLTrace

// The SQL monitor component: while Active, reports each statement sent (and connects, commits,
// errors, ... as the trace flags choose) through OnSQL, always on the thread the monitor lives
// on (reports from other threads are queued to it). What follows IDENTIFIED BY is shown as
// "********".
class TOraSQLMonitor : public QObject {
    Q_OBJECT
public:
    explicit TOraSQLMonitor(QObject* owner = nullptr);
    ~TOraSQLMonitor() override;

    bool Active() const { return FHookId != 0; }
    void SetActive(bool value);

    // Default: tfQExecute, tfError, tfStmt, tfConnect, tfTransact, tfParams. Senders on other
    // threads read them while they change.
    TDATraceFlags TraceFlags() const;
    void SetTraceFlags(TDATraceFlags flags);

    // Sender, text (the statement, then its binds when tfParams is set), the report's flag.
    std::function<void(TOraSQLMonitor* sender, const QString& text, unsigned flag)> OnSQL;

    // The text OnSQL receives for a report.
    QString TraceText(const TOraSQLTrace& trace) const;

private:
    void Deliver(const QString& text, unsigned flag);

    struct TState;
    int FHookId = 0;
    std::shared_ptr<TState> FState;
};

} // namespace dac
