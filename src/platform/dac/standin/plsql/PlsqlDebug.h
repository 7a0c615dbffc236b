#pragma once
// DBMS_DEBUG in the stand-in: a target session in debug mode stops where its debugger asks
// (every call's start, breakpoints, steps, exceptions) and waits there until the session attached
// to it continues it. The two sessions meet through the server's hub; each stop, and each request
// the debugger makes of a stopped target (values, backtrace, statements), passes through one
// TDebugTarget under its mutex, so the target's interpreter state is only touched on its own thread.
//
// INITIALIZE registers the target session in the server's `plsql::TDebugHub` under its id; with
// DEBUG_ON every call of the client stops before it begins (reason 2) and the interpreter reports
// each statement, frame and raised error to the engine's hooks (one pointer test when not
// debugged), which stop where a breakpoint (set on the debugger's side, copied by the target when
// their version changes) or the last continue's break flags say (2 exception, 12 any line, 32 next
// line at the same depth or above, 512 after the frame returns), in units with debug information
// only (DEBUGINFO 'T': compiled under PLSQL_DEBUG = TRUE or ALTER ... COMPILE DEBUG; blocks of a
// session with PLSQL_DEBUG on). A stopped target waits on its `TDebugTarget`'s condition variable;
// the attached session's SYNCHRONIZE and CONTINUE wait there for the next event (a stop or the
// call's end, TERMINATED 1) up to its DEFAULT_TIMEOUT (ERROR_TIMEOUT 31), INTERPRETERDEPTH -1.
// GET_VALUE, GET_INDEXES, SET_VALUE, PRINT_BACKTRACE and EXECUTE are requests the stopped target
// runs on its own thread and connection (so EXECUTE sees its uncommitted rows). Every wait wakes
// at least every 500 ms for Break (ORA-01013) and the call timeout, and a break of either session
// wakes it at once; the end of either session frees the other.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace dac::standin::plsql {

struct TFrame;
struct TPlace;

// Where a target stopped (DBMS_DEBUG.RUNTIME_INFO and its PROGRAM_INFO).
struct TDebugStop {
    int Line = 0;
    int Terminated = 0;
    int Breakpoint = 0;
    int StackDepth = 0;
    int Reason = 0;
    int Namespace = 255;
    int LibunitType = -1;
    QString Owner, Name, Entry;
};

struct TDebugBreakpoint {
    int Number = 0;
    int Namespace = 0;
    QString Owner, Name;
    int Line = 0;
    int LibunitType = -1;
    int Status = 1;   // 1 active, 4 disabled; deleted ones leave the list
};

// The frames of a debugged call, outermost first, and how the last continue asked it to run.
struct TDebugRun;
using TDebugRequest = std::function<void(TDebugRun&)>;

// A read of a stopped target's frames, called at once in the reader's thread: it refers to the
// caller's callable, so a read per value copies none of what the callable captures.
class TDebugReader {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, TDebugReader>)
    TDebugReader(F&& f) : FCallable(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), FCall([](void* c, TDebugRun& d) { (*static_cast<std::remove_reference_t<F>*>(c))(d); })
    {
    }
    void operator()(TDebugRun& d) const { FCall(FCallable, d); }

private:
    void* FCallable;
    void (*FCall)(void*, TDebugRun&);
};

class TDebugTarget {
public:
    QString Id;
    int Session = 0;

    std::mutex M;
    std::condition_variable Changed;
    std::atomic<bool> On{false};
    int Debugger = 0;            // the attached session
    bool DebuggerGone = false;   // it detached or ended: the target runs free
    bool Ended = false;          // the target session ended
    bool TargetInterrupted = false;     // a break of the target session
    bool DebuggerInterrupted = false;   // ... of the debugger
    int TimeoutBehaviour = 0;
    // Events: each stop and each end of a debugged call counts one.
    bool Stopped = false;
    qint64 Seq = 0, Seen = 0;
    TDebugStop Info;
    int Flags = 0;
    qint64 ResumeSeq = 0;
    // A request the stopped target runs on its own thread.
    TDebugRequest Request;
    qint64 RequestSeq = 0, DoneSeq = 0;
    // The stopped target's run: its frames hold still while Stopped and M is held.
    TDebugRun* StoppedRun = nullptr;
    // Breakpoints (numbered from 1 per target); the version tells the target to copy them again.
    std::vector<TDebugBreakpoint> Breakpoints;
    int NextBreakpoint = 1;
    std::atomic<int> BreakpointsVersion{0};
};

class TEngine;
struct TDebugRun {
    TEngine* E = nullptr;   // the target's engine
    std::shared_ptr<TDebugTarget> T;
    std::vector<TFrame*> Frames;
    int Flags = 0;
    int StepDepth = 0;
    bool NewFrame = false;
    int BreakpointsVersion = -1;
    std::vector<TDebugBreakpoint> Breakpoints;
    qint64 FramesMoved = 0;   // each frame entered or left counts one
    // The names the debugger's reads found in these frames (TEngine::DebugLocate).
    std::shared_ptr<struct TDebugNames> Names;
};

// A call of the client (a block, a CALL, or its SQL calling a stored function) in debug mode
// stops before it begins, for its debugger to attach and synchronize; its end is an event too.
// Calls inside a running call are not the client's and stop only where the flags say.
class TClientCallDebug {
public:
    explicit TClientCallDebug(TEngine& engine) : FEngine(engine) {}
    ~TClientCallDebug();
    TClientCallDebug(const TClientCallDebug&) = delete;
    TClientCallDebug& operator=(const TClientCallDebug&) = delete;
    // Stops when the session is a target in debug mode; raises EOraError on a break while stopped.
    void Begin();

private:
    TEngine& FEngine;
    TDebugRun FRun;
    bool FOn = false;
};

// The server's targets by id; sessions reach it when they break or end.
class TDebugHub {
public:
    std::shared_ptr<TDebugTarget> Create(int session, const QString& id);
    std::shared_ptr<TDebugTarget> Find(const QString& id);
    // A break of the session: a target of it, or a debugger waiting on one, wakes and looks.
    void Wake(int session);
    void SessionEnded(int session);

private:
    std::mutex FLock;
    std::map<QString, std::shared_ptr<TDebugTarget>> FTargets;
    int FCounter = 0;
};

} // namespace dac::standin::plsql
