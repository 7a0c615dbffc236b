#pragma once
// The worker of one command-window run: it cuts the text into commands and statements,
// executes the statements on the window's session and hands everything else to the window's
// thread. Commands (ExecSqlPlusCmdWrap) and every console write run there, through calls made
// while the worker waits; the worker reads no widget.
//
// Console writes are batched: the worker keeps them in order as operations and hands them over
// when 100 lines wait or the oldest has waited 50 ms, and before each statement is sent (so its
// echo shows while it runs), without waiting for them; a command's call, which takes the writes
// before it along, and the run's last writes are waited for. The statements' history entries
// travel with the writes. A script file started by START, @ or @@ is read on the window's thread
// by the command and run here, so Break reaches its statements and the window stays usable.
//
// The hand-over is a queue under a lock of the worker's own (FOutLock), which the window's
// thread empties when woken (TCmdRunContext::TakeHandOver), and the end of the thread is handed
// over as every window worker's is (vcl::TWorkerThread): a thread checker sees both.
//
// The engine (UCmdExec.h) starts the worker in RumCmdMain and handles its end once, on the
// window's thread, in OnTerminateCmdExecThread; the worker never frees itself.

#include "platform/vcl/WorkerThread.h"
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class TCmdEngine;
namespace dac { class TOraSession; }

// One console write of the worker, applied in order on the window's thread.
struct TCmdConsoleOp {
    enum TKind : quint8 {
        Append,        // ToSpool
        ReplaceLast,   // ToSpool2
        AppendRed,     // DrawAndPrintError
        Echo,          // an echo: in place of an empty last line or prompt, else after it
        CaretToEnd,    // the console's caret to its end
        ErrorWindow,   // the error window with the text
        DocPrompt,     // AddDocLineConst
        History,       // AddCmdToBuffer
    };
    TKind Kind;
    QString Text;
};

// The engine's object on the window's thread: the worker's hand-overs and its end are
// delivered to it.
class TCmdRunContext : public QObject {
    Q_OBJECT
public:
    explicit TCmdRunContext(TCmdEngine* AEngine) : FEngine(AEngine) {}

public Q_SLOTS:
    // Applies, in order, what the current run's worker has handed over.
    void TakeHandOver();

private:
    TCmdEngine* FEngine;
    // A dialog shown while applying must not let later writes overtake the rest of its batch.
    bool FTaking = false;
};

// No meta-object of its own, as the SQL window's worker: the engine connects to QThread's
// finished signal with its TCmdRunContext.
class TCmdExecThread : public vcl::TWorkerThread {
public:
    TCmdExecThread(const QString& AScript, bool AManualEnterRun, dac::TOraSession* ASession, TCmdEngine* AEngine);
    ~TCmdExecThread() override;

    const QString pScript;
    // The text was typed at the prompt: it is on screen already, so it is not echoed.
    const bool bManualEnterRun;
    dac::TOraSession* const pOraSession1;
    TCmdEngine* const pCmdEngine;

    // Runs a text: the whole run's, or a script file's (AFromCmdStart) inside it.
    void RunCmdScript(const QString& AScript, bool AFromCmdStart);
    // One command or statement.
    void ExecOneCmd(const QString& ACmd);
    // Runs a command on the window's thread; true when it was handled there, else ACmd
    // (perhaps rewritten) is to be executed.
    bool CheckAndPrepareSqlPlusCmd(QString& ACmd);

    // Console writes, kept in order and handed over in batches.
    void SynchronizeTextForCmd(const QString& AText, bool AppendTxt);
    void SynchronizeErrorForCmd();
    void Post(TCmdConsoleOp::TKind AKind, const QString& AText);
    // Hands the waiting writes over now, without waiting for them.
    void Flush();
    // Hands the waiting writes over now, then runs fn (when given) there, while the worker waits.
    void Synchronize(const std::function<void()>& fn = {});

    // The error text of the statement just executed; empty when it succeeded.
    QString ThreadExecErrorMsg;

    // Console writes handed over in one call at most this many lines, or this old.
    static constexpr int BatchLines = 100;
    static constexpr int BatchMs = 50;

    // The window's thread: takes the next hand-over and applies it; false when none waits.
    bool TakeOne();

protected:
    void run() override;

private:
    std::vector<TCmdConsoleOp> FPending;
    // Writes were handed over without waiting since the last waited-for call.
    bool FUnconfirmed = false;
    // One hand-over: writes, and a call the worker waits for (Done set when it has run).
    struct THandOver {
        std::vector<TCmdConsoleOp> Ops;
        const std::function<void()>* Fn = nullptr;
        bool* Done = nullptr;
    };
    std::mutex FOutLock;
    std::condition_variable FOutDone;
    std::deque<THandOver> FOutbox;
    // Queues a hand-over and wakes the window's thread.
    void HandOver(THandOver AItem);
    int FPendingLines = 0;
    QElapsedTimer FPendingAge;
};
