// The session's call lock and what goes with it: holding and counting it, breaks and the runs
// that keep them, connecting where the session's connections are made after a lost connection,
// and freeing the handles queued while another thread held it.

#include "platform/dac/OraSession.h"

#include "platform/data/DB.h"

#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <condition_variable>

namespace dac {

namespace {

[[noreturn]] void RaiseCancelled()
{
    throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
}

} // namespace

// A call on another thread waiting for the session's own thread to connect.
struct TOraSession::TReconnectWait {
    QObject* Component = nullptr;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Finished = false;
    bool Cancelled = false;
    std::exception_ptr Error;
};

void TOraSession::FireLostDisconnect()
{
    // A connection is often found lost by a worker's call, while the handlers of AfterDisconnect
    // update windows: they run on the session's own thread.
    if (QThread::currentThread() == thread()) {
        if (AfterDisconnect) AfterDisconnect(this);
        return;
    }
    QMetaObject::invokeMethod(this, [this] {
        if (AfterDisconnect && !Connected()) AfterDisconnect(this);
    }, Qt::QueuedConnection);
}

void TOraSession::LostUnderLock()
{
    DropConnection(true);
}

bool TOraSession::Recover(QObject* component, TConnLostCause cause, bool wasInTransaction)
{
    TRetryMode mode = rmRaise;
    if (FLocalFailover && OnConnectionLost) OnConnectionLost(this, component, cause, mode);
    if (mode != rmRaise) {
        bool connected = false;
        try {
            connected = ConnectOnOwnerThread(component);
        } catch (const rtl::EOraError& e) {
            if (e.Code() == 1013) throw;   // broken while it waited: the call ends so
        } catch (const rtl::Exception&) {
        }
        if (connected) return mode == rmReconnectExecute && !wasInTransaction;
    }
    FireLostDisconnect();
    return false;
}

bool TOraSession::HeldByThisThread() const
{
    return FHolder.load() == QThread::currentThreadId();
}

bool TOraSession::ConnectOnOwnerThread(QObject* component)
{
    if (QThread::currentThread() == thread()) {
        Connect();
        return Connected();
    }
    auto wait = std::make_shared<TReconnectWait>();
    wait->Component = component;
    {
        QMutexLocker l(&FConnLock);
        FReconnectWaits.push_back(wait);
    }
    auto forget = qScopeGuard([&] {
        // A cancelled wait was taken off the list by the session, which may be going away.
        {
            std::lock_guard<std::mutex> w(wait->Lock);
            if (wait->Cancelled) return;
        }
        QMutexLocker l(&FConnLock);
        std::erase(FReconnectWaits, wait);
    });
    // Dropped unheard when the session goes first; its destructor cancels the wait.
    QMetaObject::invokeMethod(this, [this, wait] {
        {
            std::lock_guard<std::mutex> l(wait->Lock);
            if (wait->Cancelled) return;
        }
        std::exception_ptr error;
        try {
            Connect();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> l(wait->Lock);
        wait->Error = error;
        wait->Finished = true;
        wait->Changed.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> l(wait->Lock);
    wait->Changed.wait(l, [&] { return wait->Finished || wait->Cancelled; });
    if (!wait->Finished) RaiseCancelled();
    if (wait->Error) std::rethrow_exception(wait->Error);
    return Connected();
}

void TOraSession::CancelReconnects(QObject* component)
{
    QMutexLocker l(&FConnLock);
    std::erase_if(FReconnectWaits, [&](const std::shared_ptr<TReconnectWait>& wait) {
        if (component && wait->Component != component) return false;
        std::lock_guard<std::mutex> w(wait->Lock);
        wait->Cancelled = true;
        wait->Changed.notify_all();
        return true;
    });
}

TOraSession::TCallLock::TCallLock(TOraSession* session, bool connect, TCallOwner* owner, QObject* component)
    : FSession(session), FOwner(owner), FLock(session->FCallMutex, std::defer_lock)
{
    FNested = session->HeldByThisThread();
    // An implicit connect is made where the session's connections are made, before the lock.
    if (connect && !FNested && session->FAllowImplicitConnect && !session->Connected())
        session->ConnectOnOwnerThread(component);
    if (!owner) {
        FLock.lock();
    } else {
        // Waits in short steps so that a withdrawn call ends at once, not when the call that
        // holds the session ends.
        while (!FLock.try_lock_for(std::chrono::milliseconds(10)))
            if (owner->Withdrawn())
                throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    }
    FDepth.emplace(session);
    if (session->Connected()) return;
    if (!connect || !session->FAllowImplicitConnect)
        throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
    // Only under an outer hold of this thread, which no other thread can connect through.
    if (FNested) session->Connect();
    if (!session->Connected())
        throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
}

TOraSession::TCallLock::~TCallLock()
{
    if (FOwner) FOwner->Ended();
    FDepth.reset();
    if (!FLock.owns_lock()) return;
    FLock.unlock();
    // A handle queued while the lock was given up is freed now rather than at the next call.
    bool queued;
    {
        QMutexLocker q(&FSession->FQueueLock);
        queued = !FSession->FQueued.empty();
    }
    if (!queued) return;
    std::unique_lock<QRecursiveMutex> again(FSession->FCallMutex, std::try_to_lock);
    if (!again.owns_lock()) return;   // the holder frees it when it lets go
    TDepth depth(FSession);
}

TOraSession::TDepth::TDepth(TOraSession* session) : FSession(session)
{
    // Counted from here: a break that arrives before the call reaches the server is kept.
    if (session->FCallDepth++ == 0) session->FHolder = QThread::currentThreadId();
}

TOraSession::TDepth::~TDepth()
{
    if (FSession->FCallDepth.load() == 1) FSession->FHolder = nullptr;
    if (--FSession->FCallDepth != 0) return;
    // A break meant for this call that it never met must not end the next one.
    FSession->ResetAfterBreak(false, false);
    FSession->FreeQueued();
}

void TOraSession::FreeQueued()
{
    std::vector<std::shared_ptr<void>> handles;
    {
        QMutexLocker q(&FQueueLock);
        handles.swap(FQueued);
    }
    handles.clear();   // freed here, under the call lock
}

void TOraSession::CheckGeneration(quint64 generation) const
{
    if (generation != 0 && generation != Generation())
        throw db::EDatabaseError(QStringLiteral(
            "The query was opened on an earlier connection to the server; run it again"));
}

void TOraSession::ResetAfterBreak(bool always, bool raise)
{
    std::shared_ptr<IOraConnection> conn;
    {
        QMutexLocker l(&FConnLock);
        if (!always && !FBreakSent) return;
        FBreakSent = false;
        conn = FConn;
    }
    if (!conn) return;
    try {
        conn->Reset();
    } catch (const rtl::Exception& e) {
        // A connection that cannot be brought back after a break is unusable: it is lost.
        const auto* ora = dynamic_cast<const rtl::EOraError*>(&e);
        const int code = ora && ora->Code() ? ora->Code() : 3113;
        const QString text = e.Message()
            + QStringLiteral("\nThe connection could not be reset after the break and was closed.");
        DropConnection(true);
        FireLostDisconnect();
        if (raise) throw rtl::EOraError(code, text);
        try {
            Trace(tfMisc, text);
        } catch (...) {
        }
    }
}

std::optional<bool> TOraSession::InTransactionIfIdle()
{
    if (!Connected()) return false;
    std::unique_lock<QRecursiveMutex> lock(FCallMutex, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    TDepth depth(this);
    IOraConnection* c = FConn.get();
    return c && c->InTransaction();
}

IOraConnection* TOraSession::TCallLock::Connection() const
{
    IOraConnection* c = FSession->FConn.get();
    if (!c) throw rtl::EOraError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
    FSession->ApplyClientInfo(c);
    return c;
}

void TOraSession::BreakExec()
{
    CancelReconnects(nullptr);
    {
        QMutexLocker l(&FConnLock);
        // Only a call of the session is broken: a break with none running would stay pending
        // in the driver and end a later, unrelated call; runs under way keep it for their next.
        if (!FConn || FCallDepth.load() == 0) {
            for (auto it = FRuns.cbegin(); it != FRuns.cend(); ++it) FWithdrawn.insert(it.key());
            for (auto it = FWaiting.cbegin(); it != FWaiting.cend(); ++it) FWithdrawn.insert(it.key());
            return;
        }
        FBreakSent = true;
        FConn->Break();
    }
    Trace(tfMisc, QStringLiteral("Break"));
}

void TOraSession::BreakExec(QObject* component)
{
    if (!component) return;
    {
        QMutexLocker l(&FConnLock);
        const bool reconnecting = std::any_of(FReconnectWaits.begin(), FReconnectWaits.end(),
                                              [&](const auto& w) { return w->Component == component; });
        if (FCallOwner == component && FConn && FCallDepth.load() > 0) {
            FBreakSent = true;
            FConn->Break();
        } else if (reconnecting) {
            l.unlock();
            CancelReconnects(component);
            return;
        } else if (FWaiting.contains(component) || FRuns.contains(component)) {
            FWithdrawn.insert(component);
            return;
        } else {
            return;
        }
    }
    Trace(tfMisc, QStringLiteral("Break"));
}

TOraSession::TRun::TRun(TOraSession* session, QObject* component) : FSession(session), FComponent(component)
{
    if (!session || !component) return;
    QMutexLocker l(&session->FConnLock);
    ++session->FRuns[component];
}

TOraSession::TRun::~TRun()
{
    TOraSession* session = FSession;
    if (!session || !FComponent) return;
    QMutexLocker l(&session->FConnLock);
    if (--session->FRuns[FComponent] > 0) return;
    session->FRuns.remove(FComponent);
    // A break the run never met is forgotten with it.
    if (!session->FWaiting.contains(FComponent)) session->FWithdrawn.remove(FComponent);
}

bool TOraSession::CallWaiting(QObject* component) const
{
    QMutexLocker l(&FConnLock);
    return FWaiting.contains(component);
}

TOraSession::TCallOwner::TCallOwner(TOraSession* session, QObject* component)
    : FSession(session), FComponent(component)
{
    if (!component) return;
    QMutexLocker l(&session->FConnLock);
    ++session->FWaiting[component];
    FWaiting = true;
}

void TOraSession::TCallOwner::Started()
{
    if (!FComponent) return;
    QMutexLocker l(&FSession->FConnLock);
    if (--FSession->FWaiting[FComponent] == 0) FSession->FWaiting.remove(FComponent);
    FWaiting = false;
    if (FSession->FWithdrawn.remove(FComponent))
        throw rtl::EOraError(1013, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    FPrevious = FSession->FCallOwner;
    FSession->FCallOwner = FComponent;
    FStarted = true;
}

void TOraSession::TCallOwner::Ended()
{
    if (!FStarted) return;
    QMutexLocker l(&FSession->FConnLock);
    FSession->FCallOwner = FPrevious;
    FStarted = false;
}

bool TOraSession::TCallOwner::Withdrawn() const
{
    if (!FComponent) return false;
    QMutexLocker l(&FSession->FConnLock);
    return FSession->FWithdrawn.contains(FComponent);
}

TOraSession::TCallOwner::~TCallOwner()
{
    if (!FComponent) return;
    QMutexLocker l(&FSession->FConnLock);
    if (FWaiting) {
        if (--FSession->FWaiting[FComponent] == 0) FSession->FWaiting.remove(FComponent);
        // A withdrawal that ended the wait is used up with it.
        if (!FSession->FWaiting.contains(FComponent)) FSession->FWithdrawn.remove(FComponent);
    }
}

void TOraSession::Release(std::unique_ptr<IOraStatement>& statement)
{
    if (statement) ReleaseHandle(std::shared_ptr<IOraStatement>(std::move(statement)));
}

void TOraSession::Release(TOraCursorRef& cursor)
{
    if (cursor) ReleaseHandle(std::exchange(cursor, nullptr));
}

void TOraSession::Release(TOraLobRef& lob)
{
    if (lob) ReleaseHandle(std::exchange(lob, nullptr));
}

void TOraSession::ReleaseHandle(std::shared_ptr<void> handle)
{
    std::unique_lock<QRecursiveMutex> lock(FCallMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Another thread's call holds the session: freeing waits for it there, not here.
        {
            QMutexLocker q(&FQueueLock);
            FQueued.push_back(std::move(handle));
        }
        // The holder may have let go and looked at the queue before the push: then it is ours.
        if (!lock.try_lock()) return;
    }
    TDepth depth(this);
    handle.reset();
}

} // namespace dac
