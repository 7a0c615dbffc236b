// DBMS_DEBUG's run control: the hub through which a debugger finds its target, the interpreter's
// hooks in a debugged call (where it stops, and its wait there), and the package's calls of
// either session: a target's INITIALIZE, DEBUG_ON, DEBUG_OFF; a debugger's ATTACH_SESSION,
// SYNCHRONIZE, CONTINUE and breakpoints. Values, backtraces and statements of a stopped target
// are in PlsqlDebugValues.cpp.

#include "platform/dac/standin/plsql/PlsqlCompiler.h"
#include "platform/dac/standin/plsql/PlsqlDebugValues.h"
#include "platform/dac/standin/plsql/PlsqlRun.h"

#include <chrono>

namespace dac::standin::plsql {

namespace {

// DebugStop publishes the first six; DebugCallEnded sends kReasonExit at the end of a debugged
// call, and WaitEvent makes up kReasonKernelExit for a target that has ended.
constexpr int kReasonStarting = 2, kReasonBreakpoint = 3, kReasonEnter = 6, kReasonReturn = 7, kReasonLine = 9, kReasonException = 11,
              kReasonExit = 15, kReasonKernelExit = 25;
// Bits of the flags given to CONTINUE. kBreakAnyCall is 8 + 4, so a test with & holds when either
// bit is set.
constexpr int kBreakException = 2, kBreakAnyCall = 12, kBreakNextLine = 32, kBreakAnyReturn = 512;
constexpr int kErrorIllegalLine = 12, kErrorNoSuchBreakpoint = 13, kErrorBadHandle = 16, kErrorCommunication = 29, kErrorTimeout = 31;

// A wait wakes at least this often to let a break or the call timeout end it.
constexpr auto kWaitSlice = std::chrono::milliseconds(500);

// Gathers lines as the unit stores them, in no sorted order and with repeats when statements share
// a line; the caller only looks for a match.
void Collect(const TStmts& list, std::vector<int>& lines)
{
    for (const auto& s : list) {
        lines.push_back(s->Pos.Line);
        for (const auto& b : s->Branches) Collect(b, lines);
        Collect(s->Else, lines);
        Collect(s->Body, lines);
        if (s->Block) {
            Collect(s->Block->Body, lines);
            for (const THandler& h : s->Block->Handlers) Collect(h.Body, lines);
        }
    }
}

// Goes through subprograms declared in the block too, at any depth; a heading without a body has
// nothing to collect.
void CollectBlock(const TBlock& b, std::vector<int>& lines)
{
    Collect(b.Body, lines);
    for (const THandler& h : b.Handlers) Collect(h.Body, lines);
    for (const auto& sp : b.Subprograms)
        if (sp->Body) CollectBlock(*sp->Body, lines);
}

} // namespace

// SET_BREAKPOINT indexes its table of unit kinds by this number less one, so the two must agree; 0
// is an anonymous block, which has no stored unit.
int DebugNamespace(const TUnit& u)
{
    if (u.Type.isEmpty()) return 0;
    if (u.Type.endsWith(QLatin1String(" BODY"))) return 2;
    if (u.Type == QLatin1String("TRIGGER")) return 3;
    return 1;
}

// Matches the whole type name, so a TYPE or TYPE BODY gives -1.
int DebugLibunitType(const QString& type)
{
    if (type.isEmpty()) return 0;
    if (type == QLatin1String("PROCEDURE")) return 7;
    if (type == QLatin1String("FUNCTION")) return 8;
    if (type == QLatin1String("PACKAGE")) return 9;
    if (type == QLatin1String("PACKAGE BODY")) return 11;
    if (type == QLatin1String("TRIGGER")) return 12;
    return -1;
}

int DebugShownLine(const TUnit& u, int line) { return u.Type == QLatin1String("TRIGGER") ? line - u.BodyLine + 1 : line; }

// ---------------------------------------------------------------------------
// The hub

std::shared_ptr<TDebugTarget> TDebugHub::Create(int session, const QString& id)
{
    // The hub's methods lock FLock first and a target's M second. Calling the hub while holding an
    // M would reverse that order and could deadlock.
    std::lock_guard<std::mutex> l(FLock);
    // A session is one target: initializing again ends the one before (and frees its debugger).
    for (auto it = FTargets.begin(); it != FTargets.end();) {
        if (it->second->Session != session) {
            ++it;
            continue;
        }
        std::lock_guard<std::mutex> tl(it->second->M);
        // Set under M and announced, so that a thread waiting in DebugStop or WaitEvent sees the
        // end. A debugger still attached keeps the object through its own shared pointer after the
        // erase.
        it->second->Ended = true;
        it->second->Changed.notify_all();
        it = FTargets.erase(it);
    }
    auto t = std::make_shared<TDebugTarget>();
    t->Session = session;
    // Without an id one is made from the session and a counter in hexadecimal: session 26 and
    // counter 3 give 001A00000003.
    t->Id = id.isEmpty() ? QStringLiteral("%1%2").arg(session, 4, 16, QLatin1Char('0')).arg(++FCounter, 8, 16, QLatin1Char('0')).toUpper() : id;
    FTargets[t->Id] = t;
    return t;
}

std::shared_ptr<TDebugTarget> TDebugHub::Find(const QString& id)
{
    std::lock_guard<std::mutex> l(FLock);
    const auto it = FTargets.find(id);
    return it == FTargets.end() ? nullptr : it->second;
}

// A session may be target and debugger of different targets, so both roles are tested. The flags
// end the waits at once; the woken loop then calls CheckBreak itself, on its own thread.
void TDebugHub::Wake(int session)
{
    std::lock_guard<std::mutex> l(FLock);
    for (auto& [id, t] : FTargets) {
        std::lock_guard<std::mutex> tl(t->M);
        if (t->Session == session) t->TargetInterrupted = true;
        if (t->Debugger == session) t->DebuggerInterrupted = true;
        t->Changed.notify_all();
    }
}

// As a debugger, the session leaves its target in the hub but releases it from a stop through
// DebuggerGone; as a target, it is marked ended and removed.
void TDebugHub::SessionEnded(int session)
{
    std::lock_guard<std::mutex> l(FLock);
    for (auto it = FTargets.begin(); it != FTargets.end();) {
        TDebugTarget& t = *it->second;
        std::lock_guard<std::mutex> tl(t.M);
        if (t.Debugger == session) {
            t.Debugger = 0;
            t.DebuggerGone = true;
        }
        const bool ended = t.Session == session;
        if (ended) t.Ended = true;
        t.Changed.notify_all();
        it = ended ? FTargets.erase(it) : std::next(it);
    }
}

// ---------------------------------------------------------------------------
// The interpreter's hooks (the target's thread)

void TEngine::DebugEnter(TFrame& f)
{
    // FDbg is null outside a debugged call and also while DebugStop runs a debugger's request, so
    // frames of the request's own code stay off the list.
    if (!FDbg) return;
    FDbg->Frames.push_back(&f);
    ++FDbg->FramesMoved;
    // Lets DebugLine tell the first line of a frame, reported as an entry, from later ones.
    FDbg->NewFrame = true;
}

void TEngine::DebugLeave()
{
    // The test for an empty list matters because pop_back on an empty vector is undefined.
    if (FDbg && !FDbg->Frames.empty()) {
        FDbg->Frames.pop_back();
        ++FDbg->FramesMoved;
    }
}

// Runs for the lines of a debugged call, so the cheap tests come first and the lock is taken only
// when breakpoints changed. FDbg must not be null here.
void TEngine::DebugLine(TFrame& f, int line)
{
    TDebugRun& d = *FDbg;
    if (!d.T->On.load(std::memory_order_relaxed)) return;
    const TUnit* u = f.Sp ? f.Sp->Unit : nullptr;
    const bool entered = d.NewFrame;
    // Cleared before the unit is checked: otherwise a frame of a unit without debug information
    // would make the next line of its caller look like an entry.
    d.NewFrame = false;
    if (!u || !u->Debug) return;
    // The run checks lines against its own copy of the breakpoints. The version, raised with every
    // change to the list, tells when to copy again under the lock.
    if (d.T->BreakpointsVersion.load() != d.BreakpointsVersion) {
        std::lock_guard<std::mutex> l(d.T->M);
        d.Breakpoints = d.T->Breakpoints;
        d.BreakpointsVersion = d.T->BreakpointsVersion.load();
    }
    int reason = 0, number = 0;
    if (!d.Breakpoints.empty()) {
        const int shown = DebugShownLine(*u, line);
        const int ns = DebugNamespace(*u);
        for (const TDebugBreakpoint& b : d.Breakpoints) {
            if (b.Status != 1 || b.Line != shown || b.Namespace != ns) continue;
            // An anonymous block has no name to compare, so line and namespace decide. For a
            // stored unit the name must match, and the owner too unless the breakpoint has none.
            const bool same = ns == 0 ? (b.Name.isEmpty() || b.Name == QLatin1String("<ANONYMOUS>"))
                                      : b.Name == u->Name && (b.Owner.isEmpty() || b.Owner == u->Owner);
            if (same) {
                reason = kReasonBreakpoint;
                number = b.Number;
                break;
            }
        }
    }
    const int depth = static_cast<int>(d.Frames.size());
    // A breakpoint wins over stepping. After a stop at depth 2, kBreakNextLine stops at depth 2 or
    // 1 but passes over a call at depth 3, while kBreakAnyReturn alone stops only at depth 1. With
    // both set, the return is reported as a line, since that test comes first.
    if (!reason) {
        if (d.Flags & kBreakAnyCall) reason = entered ? kReasonEnter : kReasonLine;
        else if ((d.Flags & kBreakNextLine) && depth <= d.StepDepth) reason = kReasonLine;
        else if ((d.Flags & kBreakAnyReturn) && depth < d.StepDepth) reason = kReasonReturn;
    }
    if (reason) DebugStop(&f, line, reason, number);
}

// The error is marked as seen even when no stop follows. Code 1013 is the cancel that DebugStop
// itself can throw, so it must not lead to another stop.
void TEngine::DebugError(TFrame& f, TPlError& e)
{
    e.DebugSeen = true;
    TDebugRun& d = *FDbg;
    if (e.Code == 1013 || e.Code == 3156 || !(d.Flags & kBreakException) || !d.T->On) return;
    if (!f.Sp || !f.Sp->Unit || !f.Sp->Unit->Debug) return;
    DebugStop(&f, f.Line, kReasonException, 0);
}

// Reads the package variable DEFAULT_TIMEOUT from this session's package state, in seconds.
// Whatever is missing or null on the way gives 3600, and a value below 1 counts as 1.
int TEngine::DebugTimeout()
{
    TUnit* spec = Unit(QStringLiteral("SYS"), QStringLiteral("DBMS_DEBUG"), QStringLiteral("PACKAGE"));
    if (!spec || !spec->SpecScope) return 3600;
    const auto sym = spec->SpecScope->Names.constFind(QStringLiteral("DEFAULT_TIMEOUT"));
    std::vector<TValue>* state = PackageState(spec);
    if (sym == spec->SpecScope->Names.constEnd() || !state || sym->Slot < 0 || sym->Slot >= static_cast<int>(state->size())) return 3600;
    const QVariant v = (*state)[size_t(sym->Slot)].V;
    return v.isValid() && !v.isNull() ? std::max(1, v.toInt()) : 3600;
}

// Holds the target's thread at a stop: publishes where it is, then loops until the debugger
// continues, detaches or goes away, or debugging ends. Between waits it runs the debugger's
// requests here, where the frames live. A null f is the stop before the first statement of a call.
void TEngine::DebugStop(TFrame* f, int line, int reason, int breakpoint)
{
    TDebugRun& d = *FDbg;
    TDebugTarget& t = *d.T;
    TDebugStop info;
    info.Reason = reason;
    info.Breakpoint = breakpoint;
    info.StackDepth = static_cast<int>(d.Frames.size());
    if (f && f->Sp && f->Sp->Unit) {
        const TUnit& u = *f->Sp->Unit;
        info.Line = DebugShownLine(u, line);
        info.Namespace = DebugNamespace(u);
        info.LibunitType = DebugLibunitType(u.Type);
        if (!u.Type.isEmpty()) {
            info.Owner = u.Owner;
            info.Name = u.Name;
            info.Entry = f->Sp->Name.isEmpty() ? u.Name : f->Sp->Name;
        }
    } else {
        info.Namespace = 0;
        info.LibunitType = 0;
    }
    // Read before M is locked, so that the package lookup does not run under it.
    const int timeout = DebugTimeout();
    std::unique_lock<std::mutex> l(t.M);
    // Tested again under the lock, as the hooks looked at On without it and the debugger may have
    // left since.
    if (!t.On || t.DebuggerGone || t.Ended) return;
    t.Info = info;
    t.Stopped = true;
    t.StoppedRun = &d;
    // Seq numbers the events and wakes WaitEvent, which compares it with Seen. ResumeSeq is
    // remembered so that only a CONTINUE made after this point releases the stop, not any other
    // notification.
    ++t.Seq;
    const qint64 resume = t.ResumeSeq;
    t.Changed.notify_all();
    auto waited = std::chrono::steady_clock::now();
    // Must be called with M held. Clearing StoppedRun keeps DebugRead away from frames that are
    // about to move.
    auto leave = [&]() {
        t.Stopped = false;
        t.StoppedRun = nullptr;
        t.Changed.notify_all();
    };
    for (;;) {
        // A break first: one that came while stopped ends the call even when a continue came too.
        t.TargetInterrupted = false;
        // M is free during CheckBreak so that the other session can work. As TargetInterrupted was
        // cleared before, a Wake arriving meanwhile sets it again and the wait below returns at
        // once.
        l.unlock();
        try {
            FHost.CheckBreak();
        } catch (...) {
            l.lock();
            leave();
            throw;
        }
        l.lock();
        if (t.ResumeSeq != resume || t.DebuggerGone || !t.On || t.Ended) break;
        if (t.Request && t.RequestSeq != t.DoneSeq) {
            // Copied because DebugRequest may clear the slot once M is released.
            const TDebugRequest fn = t.Request;
            const qint64 seq = t.RequestSeq;
            l.unlock();
            // With FDbg null the hooks do nothing, so code run by the request cannot stop inside
            // this stop.
            FDbg = nullptr;
            try {
                fn(d);
            } catch (...) {
            }
            FDbg = &d;
            l.lock();
            // Set even when the request threw, or its sender would wait on. The remembered number
            // is stored, not RequestSeq, so a newer request still counts as pending.
            t.DoneSeq = seq;
            t.Changed.notify_all();
            continue;
        }
        if (std::chrono::steady_clock::now() - waited >= std::chrono::seconds(timeout)) {
            // Nobody continued within the timeout: the behaviour the target chose.
            waited = std::chrono::steady_clock::now();
            // 1 goes on without stepping, though breakpoints still stop it; 2 turns debugging off;
            // 3 cancels the call. Any other value waits for another full timeout, as the clock was
            // just restarted.
            if (t.TimeoutBehaviour == 1) {
                t.Flags = 0;
                break;
            }
            if (t.TimeoutBehaviour == 2) {
                t.On = false;
                break;
            }
            if (t.TimeoutBehaviour == 3) {
                leave();
                l.unlock();
                throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
            }
        }
        // The conditions repeat the loop's own reasons to act; without one, the slice still ends
        // the wait so that breaks and the timeout are looked at.
        t.Changed.wait_for(l, kWaitSlice, [&] {
            return t.ResumeSeq != resume || t.DebuggerGone || !t.On || t.Ended || t.TargetInterrupted || (t.Request && t.RequestSeq != t.DoneSeq);
        });
    }
    // The flags of the last CONTINUE take effect here, and steps are measured from the depth of
    // this stop.
    d.Flags = t.Flags;
    d.StepDepth = info.StackDepth;
    leave();
}

void TClientCallDebug::Begin()
{
    TEngine& e = FEngine;
    // A call made inside a debugged one finds FDbg set and leaves it alone, so only the outermost
    // starts and ends the debugging.
    if (e.FDbg || !e.FDebugTarget || !e.FDebugTarget->On) return;
    FRun.E = &e;
    FRun.T = e.FDebugTarget;
    e.FDbg = &FRun;
    // Set before the first stop because DebugStop can throw, and the destructor ends the call only
    // when this is set.
    FOn = true;
    e.DebugStop(nullptr, 0, kReasonStarting, 0);
}

TClientCallDebug::~TClientCallDebug()
{
    if (FOn) FEngine.DebugCallEnded();
}

void TEngine::DebugCallEnded()
{
    if (!FDbg) return;
    TDebugTarget& t = *FDbg->T;
    // The run belongs to the TClientCallDebug being destroyed, so both FDbg and StoppedRun must
    // let go of it. The new event tells a waiting debugger that the call is over.
    FDbg = nullptr;
    std::lock_guard<std::mutex> l(t.M);
    TDebugStop info;
    info.Terminated = 1;
    info.Reason = kReasonExit;
    t.Info = info;
    t.Stopped = false;
    t.StoppedRun = nullptr;
    ++t.Seq;
    t.Changed.notify_all();
}

// Called on the debugger's thread: puts fn in the target's single request slot and waits for
// DebugStop to run it. False means not attached, not stopped, or not done before the target moved
// on or the timeout passed.
bool TEngine::DebugRequest(const TDebugRequest& fn)
{
    if (!FAttached) return false;
    TDebugTarget& t = *FAttached;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(DebugTimeout());
    std::unique_lock<std::mutex> l(t.M);
    if (!t.Stopped || t.Ended) return false;
    t.Request = fn;
    const qint64 seq = ++t.RequestSeq;
    t.Changed.notify_all();
    while (t.DoneSeq < seq && t.Stopped && !t.Ended) {
        if (std::chrono::steady_clock::now() >= deadline) break;
        t.Changed.wait_for(l, kWaitSlice);
    }
    const bool done = t.DoneSeq >= seq;
    // Withdraws the request so that the target does not start it later, unless a newer one has
    // taken the slot.
    if (!done && t.RequestSeq == seq) t.Request = nullptr;
    return done;
}

// Runs fn on the debugger's own thread, without a hand-over: the target needs M to leave its stop,
// so its frames hold still meanwhile. fn must not lock M again. True means that fn was called,
// even if it threw.
bool TEngine::DebugRead(TDebugReader fn)
{
    if (!FAttached) return false;
    TDebugTarget& t = *FAttached;
    std::lock_guard<std::mutex> l(t.M);
    // A request the target is running has the frames: the read waits its turn as a request.
    if (!t.Stopped || t.Ended || !t.StoppedRun || (t.Request && t.RequestSeq != t.DoneSeq)) return false;
    try {
        fn(*t.StoppedRun);
    } catch (...) {
    }
    return true;
}

// ---------------------------------------------------------------------------
// The package

namespace {

// The debugger's wait for the target's next event: 0 with its stop, or 31 after the timeout.
int WaitEvent(TEngine& e, TDebugTarget& t, std::unique_lock<std::mutex>& l, int timeout, TDebugStop& out)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    for (;;) {
        // Checked before Ended, so an event not yet seen is delivered first. Only the latest stop
        // is kept: with Seen 3 and Seq 5 the caller gets event 5 and Seen becomes 5.
        if (t.Seq > t.Seen) {
            t.Seen = t.Seq;
            out = t.Info;
            return 0;
        }
        if (t.Ended) {
            out = TDebugStop();
            out.Terminated = 1;
            out.Reason = kReasonKernelExit;
            return 0;
        }
        // Cleared before CheckBreak for the same reason as in DebugStop: a Wake in between is not
        // lost.
        t.DebuggerInterrupted = false;
        l.unlock();
        e.Host().CheckBreak();
        l.lock();
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return kErrorTimeout;
        t.Changed.wait_for(l, std::min<std::chrono::steady_clock::duration>(deadline - now, kWaitSlice),
                           [&] { return t.Seq > t.Seen || t.Ended || t.DebuggerInterrupted; });
    }
}

} // namespace

// Picks the action by the subprogram's name. OUT parameters are written back into args, the
// function result is returned, and names not handled here go on to DbmsDebugValues.
TValue TEngine::DbmsDebug(const TSubprogram& sp, std::vector<TValue>& args)
{
    const QString& name = sp.Name;
    // A watch refresh asks values by the thousand: they go first.
    if (name == QLatin1String("GET_VALUE") || name == QLatin1String("GET_INDEXES")) return DbmsDebugValues(sp, args);
    auto number = [](qint64 n) {
        TValue v;
        v.V = QVariant::fromValue<qint64>(n);
        return v;
    };
    auto text = [](const QString& s) {
        // An empty string stays null, as Oracle treats the two alike.
        TValue v;
        if (!s.isEmpty()) v.V = s;
        return v;
    };
    // An argument that was not passed reads as null, which toInt turns into 0.
    auto arg = [&](int i) { return i < static_cast<int>(args.size()) ? args[size_t(i)].V : QVariant(); };
    // ---- the target's calls
    if (name == QLatin1String("INITIALIZE")) {
        FDebugTarget = FHost.DebugHub().Create(FHost.SessionId(), ValueText(arg(0)));
        return text(FDebugTarget->Id);
    }
    if (name == QLatin1String("DEBUG_ON") || name == QLatin1String("DEBUG_OFF")) {
        // DEBUG_ON works without INITIALIZE: a target with a generated id is made. On is read when
        // a client call begins, so a call that started undebugged stays so.
        if (!FDebugTarget) FDebugTarget = FHost.DebugHub().Create(FHost.SessionId(), QString());
        std::lock_guard<std::mutex> l(FDebugTarget->M);
        FDebugTarget->On = name == QLatin1String("DEBUG_ON");
        FDebugTarget->Changed.notify_all();
        return {};
    }
    if (name == QLatin1String("SET_TIMEOUT_BEHAVIOUR")) {
        if (FDebugTarget) FDebugTarget->TimeoutBehaviour = arg(0).toInt();
        return {};
    }
    if (name == QLatin1String("GET_TIMEOUT_BEHAVIOUR")) return number(FDebugTarget ? FDebugTarget->TimeoutBehaviour : 0);
    // ---- the debugger's
    if (name == QLatin1String("ATTACH_SESSION")) {
        FAttached = FHost.DebugHub().Find(ValueText(arg(0)));
        if (FAttached) {
            std::lock_guard<std::mutex> l(FAttached->M);
            FAttached->Debugger = FHost.SessionId();
            FAttached->DebuggerGone = false;
            // Makes events from before the attach count as unseen: a target already waiting at its
            // first stop, with Seq 1, is reported by the first wait.
            FAttached->Seen = 0;
        }
        return {};
    }
    if (name == QLatin1String("DETACH_SESSION")) {
        if (FAttached) {
            std::lock_guard<std::mutex> l(FAttached->M);
            FAttached->Debugger = 0;
            // Frees a stopped target to run on. Its breakpoints are kept.
            FAttached->DebuggerGone = true;
            FAttached->Changed.notify_all();
        }
        FAttached.reset();
        return {};
    }
    if (name == QLatin1String("TARGET_PROGRAM_RUNNING")) {
        TValue v;
        if (FAttached) {
            std::lock_guard<std::mutex> l(FAttached->M);
            // False until the target has had its first event, and again once its last event said
            // that the call ended.
            v.V = !FAttached->Ended && !FAttached->Stopped && FAttached->Seq > 0 && !FAttached->Info.Terminated;
        } else {
            v.V = false;
        }
        return v;
    }
    // The record's type comes from the declared parameter, the second one for GET_RUNTIME_INFO and
    // the first for the others.
    const TTypeRef infoType = name == QLatin1String("GET_RUNTIME_INFO") ? sp.Params[1].Type : sp.Params.empty() ? nullptr : sp.Params[0].Type;
    if (name == QLatin1String("SYNCHRONIZE") || name == QLatin1String("CONTINUE") || name == QLatin1String("GET_RUNTIME_INFO")) {
        const int infoArg = name == QLatin1String("GET_RUNTIME_INFO") ? 1 : 0;
        if (!FAttached) return number(kErrorCommunication);
        TDebugTarget& t = *FAttached;
        TDebugStop stop;
        int rc = 0;
        {
            const int timeout = DebugTimeout();
            std::unique_lock<std::mutex> l(t.M);
            if (name == QLatin1String("GET_RUNTIME_INFO")) {
                stop = t.Info;
            } else if (name == QLatin1String("SYNCHRONIZE") && t.Stopped) {
                // The target is already stopped, so its stop is returned without waiting and
                // marked as seen, or the next wait would report it again.
                t.Seen = t.Seq;
                stop = t.Info;
            } else {
                if (name == QLatin1String("CONTINUE")) {
                    t.Flags = arg(1).toInt();
                    if (t.Stopped) {
                        // The current stop is marked as seen before the target is released, so
                        // WaitEvent waits for the next one. M is held throughout, so the target
                        // cannot stop again in between unnoticed.
                        t.Seen = t.Seq;
                        ++t.ResumeSeq;
                        t.Changed.notify_all();
                    }
                }
                rc = WaitEvent(*this, t, l, timeout, stop);
            }
        }
        // On a timeout the caller's record is left as it was.
        if (rc == 0) args[size_t(infoArg)] = DebugRuntimeInfo(stop, infoType);
        return number(rc);
    }
    if (name == QLatin1String("SET_BREAKPOINT")) {
        if (!FAttached) return number(kErrorCommunication);
        const TValue& program = args[0];
        const TTypeRef& pt = sp.Params[0].Type;
        const int ns = DebugField(program, pt, "NAMESPACE").toInt();
        const QString owner = ValueText(DebugField(program, pt, "OWNER")).toUpper();
        const QString unit = ValueText(DebugField(program, pt, "NAME")).toUpper();
        const int line = arg(1).toInt();
        TDebugBreakpoint b;
        b.Namespace = ns;
        b.Owner = owner;
        b.Name = unit;
        b.Line = line;
        if (line < 1) return number(kErrorIllegalLine);
        if (ns != 0 || (!unit.isEmpty() && unit != QLatin1String("<ANONYMOUS>"))) {
            // The unit must exist, and the line hold a statement.
            static const char* const kinds[][4] = {{"PROCEDURE", "FUNCTION", "PACKAGE", "TYPE"}, {"PACKAGE BODY", "TYPE BODY", "", ""}, {"TRIGGER", "", "", ""}};
            // Keeps the index into kinds in range; it also turns down namespace 0 with a real unit
            // name.
            if (ns < 1 || ns > 3) return number(kErrorBadHandle);
            const QString o = owner.isEmpty() ? FHost.Schema() : owner;
            TUnit* u = nullptr;
            for (const char* k : kinds[ns - 1])
                if (*k && !u && (u = Unit(o, unit, QString::fromLatin1(k)))) b.LibunitType = DebugLibunitType(u->Type);
            if (!u) return number(kErrorBadHandle);
            b.Owner = o;
            std::vector<int> lines;
            // The statements may sit in a standalone unit's main subprogram, a body or a
            // specification; whichever the unit has are searched.
            if (u->Main && u->Main->Body) CollectBlock(*u->Main->Body, lines);
            if (u->Body) CollectBlock(*u->Body, lines);
            if (u->Spec) CollectBlock(*u->Spec, lines);
            bool found = false;
            for (int l : lines)
                if (DebugShownLine(*u, l) == line) found = true;
            if (!found) return number(kErrorIllegalLine);
        } else {
            // An anonymous block has no stored unit to look up, so its line is taken unchecked.
            b.LibunitType = 0;
        }
        std::lock_guard<std::mutex> l(FAttached->M);
        // The counter only goes up, so the number of a deleted breakpoint is not given out again.
        b.Number = FAttached->NextBreakpoint++;
        FAttached->Breakpoints.push_back(b);
        ++FAttached->BreakpointsVersion;
        args[2] = number(b.Number);
        return number(0);
    }
    if (name == QLatin1String("DELETE_BREAKPOINT") || name == QLatin1String("ENABLE_BREAKPOINT") || name == QLatin1String("DISABLE_BREAKPOINT")) {
        if (!FAttached) return number(kErrorCommunication);
        const int n = arg(0).toInt();
        std::lock_guard<std::mutex> l(FAttached->M);
        auto& list = FAttached->Breakpoints;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->Number != n) continue;
            // Erasing makes the iterator invalid, so the loop must return right after it. Status 1
            // is enabled and 4 disabled; DebugLine heeds only 1.
            if (name == QLatin1String("DELETE_BREAKPOINT")) list.erase(it);
            else it->Status = name == QLatin1String("ENABLE_BREAKPOINT") ? 1 : 4;
            ++FAttached->BreakpointsVersion;
            return number(0);
        }
        return number(kErrorNoSuchBreakpoint);
    }
    if (name == QLatin1String("SHOW_BREAKPOINTS")) {
        std::vector<TDebugBreakpoint> list;
        if (FAttached) {
            std::lock_guard<std::mutex> l(FAttached->M);
            // Copied so that the output is built without holding up the target.
            list = FAttached->Breakpoints;
        }
        const TTypeRef& t = sp.Params[0].Type;
        if (t && t->Kind == TType::K::Collection) {
            TValue table;
            table.Coll = std::make_shared<TCollection>();
            for (const TDebugBreakpoint& b : list) {
                TValue row = DebugRecord(t->Element, [&](const QString& field) -> QVariant {
                    if (field == QLatin1String("NAME")) return b.Name.isEmpty() ? QVariant() : QVariant(b.Name);
                    if (field == QLatin1String("OWNER")) return b.Owner.isEmpty() ? QVariant() : QVariant(b.Owner);
                    if (field == QLatin1String("LINE#")) return QVariant::fromValue<qint64>(b.Line);
                    if (field == QLatin1String("LIBUNITTYPE")) return QVariant::fromValue<qint64>(b.LibunitType);
                    if (field == QLatin1String("STATUS")) return QVariant::fromValue<qint64>(b.Status);
                    return {};
                });
                // Rows are keyed by breakpoint number, so deleted breakpoints leave gaps.
                table.Coll->Element(QVariant::fromValue<qint64>(b.Number)) = row;
            }
            args[0] = table;
        } else {
            QStringList lines;
            for (const TDebugBreakpoint& b : list)
                lines << QStringLiteral("%1: %2%3 line %4%5")
                             .arg(b.Number)
                             .arg(b.Owner.isEmpty() ? QString() : b.Owner + u'.')
                             .arg(b.Name.isEmpty() ? QStringLiteral("<anonymous>") : b.Name)
                             .arg(b.Line)
                             .arg(b.Status == 4 ? QStringLiteral(" (disabled)") : QString());
            args[0] = text(lines.join(u'\n'));
        }
        return {};
    }
    return DbmsDebugValues(sp, args);
}

} // namespace dac::standin::plsql
