#include "platform/dac/standin/StandinMessaging.h"

#include <algorithm>

namespace dac::standin {

void TStandinMessaging::Register(int session, const QString& name)
{
    std::lock_guard<std::mutex> l(FLock);
    FAlerts[session].try_emplace(name.toUpper());
}

void TStandinMessaging::Remove(int session, const QString& name)
{
    std::lock_guard<std::mutex> l(FLock);
    const auto it = FAlerts.find(session);
    if (it == FAlerts.end()) return;
    it->second.erase(name.toUpper());
    if (it->second.empty()) FAlerts.erase(it);
}

void TStandinMessaging::RemoveAll(int session)
{
    std::lock_guard<std::mutex> l(FLock);
    FAlerts.erase(session);
}

bool TStandinMessaging::HasRegistrations(int session) const
{
    std::lock_guard<std::mutex> l(FLock);
    return FAlerts.count(session) > 0;
}

bool TStandinMessaging::IsRegistered(int session, const QString& name) const
{
    std::lock_guard<std::mutex> l(FLock);
    const auto it = FAlerts.find(session);
    return it != FAlerts.end() && it->second.count(name.toUpper()) > 0;
}

void TStandinMessaging::Signal(int session, const QString& name, const QString& message)
{
    std::lock_guard<std::mutex> l(FLock);
    FPending[session].emplace_back(name.toUpper(), message);
}

void TStandinMessaging::Commit(int session)
{
    std::lock_guard<std::mutex> l(FLock);
    FMarks.erase(session);
    const auto it = FPending.find(session);
    if (it == FPending.end()) return;
    for (const auto& [name, message] : it->second)
        for (auto& [other, names] : FAlerts) {
            const auto reg = names.find(name);
            if (reg == names.end()) continue;
            reg->second.Pending = true;
            reg->second.Message = message;
        }
    FPending.erase(it);
    FChanged.notify_all();
}

void TStandinMessaging::Rollback(int session)
{
    std::lock_guard<std::mutex> l(FLock);
    FPending.erase(session);
    FMarks.erase(session);
}

void TStandinMessaging::Savepoint(int session, const QString& name)
{
    std::lock_guard<std::mutex> l(FLock);
    const auto it = FPending.find(session);
    FMarks[session][name] = it == FPending.end() ? 0 : it->second.size();
}

void TStandinMessaging::RollbackTo(int session, const QString& name)
{
    std::lock_guard<std::mutex> l(FLock);
    const auto marks = FMarks.find(session);
    if (marks == FMarks.end()) return;
    const auto mark = marks->second.find(name);
    if (mark == marks->second.end()) return;
    const auto it = FPending.find(session);
    if (it != FPending.end() && it->second.size() > mark->second) it->second.resize(mark->second);
}

bool TStandinMessaging::WaitFor(std::unique_lock<std::mutex>& l, const std::function<bool()>& ready, std::chrono::milliseconds timeout,
                                const TCheck& check)
{
    using clock = std::chrono::steady_clock;
    // DBMS_ALERT.MAXWAIT and DBMS_PIPE.MAXWAIT are 1000 days: no deadline overflows.
    const auto deadline = clock::now() + std::min(timeout, std::chrono::milliseconds(qint64(86400000) * 1000));
    for (;;) {
        if (ready()) return true;
        if (clock::now() >= deadline) return false;
        l.unlock();
        check();
        l.lock();
        if (ready()) return true;
        // A break is looked at every few milliseconds; an event wakes the wait at once.
        FChanged.wait_until(l, std::min(deadline, clock::now() + std::chrono::milliseconds(20)));
    }
}

int TStandinMessaging::WaitAlert(int session, const QString& one, QString& name, QString& message, std::chrono::milliseconds timeout,
                                 const TCheck& check)
{
    const QString wanted = one.toUpper();
    std::unique_lock<std::mutex> l(FLock);
    auto take = [&]() {
        const auto it = FAlerts.find(session);
        if (it == FAlerts.end()) return false;
        for (auto& [n, reg] : it->second) {
            if (!reg.Pending || (!wanted.isEmpty() && n != wanted)) continue;
            reg.Pending = false;
            name = n;
            message = reg.Message;
            reg.Message.clear();
            return true;
        }
        return false;
    };
    return WaitFor(l, take, timeout, check) ? 0 : 1;
}

int TStandinMessaging::SizeOf(const TPipeMessage& m)
{
    int bytes = 0;
    for (const TPipeItem& item : m) bytes += item.Bytes;
    return bytes;
}

int TStandinMessaging::Send(const QString& pipe, TPipeMessage message, int maxPipeSize, std::chrono::milliseconds timeout,
                            const TCheck& check)
{
    const int size = SizeOf(message);
    std::unique_lock<std::mutex> l(FLock);
    // A message larger than the pipe goes into an empty one; otherwise it waits for room.
    auto room = [&]() {
        const auto it = FPipes.find(pipe);
        return it == FPipes.end() || it->second.Messages.empty() || it->second.Bytes + size <= maxPipeSize;
    };
    if (!WaitFor(l, room, timeout, check)) return 1;
    TPipe& p = FPipes[pipe];
    p.Messages.push_back(std::move(message));
    p.Bytes += size;
    FChanged.notify_all();
    return 0;
}

int TStandinMessaging::Receive(const QString& pipe, TPipeMessage& message, std::chrono::milliseconds timeout, const TCheck& check)
{
    std::unique_lock<std::mutex> l(FLock);
    auto some = [&]() {
        const auto it = FPipes.find(pipe);
        return it != FPipes.end() && !it->second.Messages.empty();
    };
    if (!WaitFor(l, some, timeout, check)) return 1;
    const auto it = FPipes.find(pipe);
    message = std::move(it->second.Messages.front());
    it->second.Messages.pop_front();
    it->second.Bytes -= SizeOf(message);
    if (it->second.Messages.empty()) FPipes.erase(it);
    FChanged.notify_all();
    return 0;
}

void TStandinMessaging::Purge(const QString& pipe)
{
    std::lock_guard<std::mutex> l(FLock);
    FPipes.erase(pipe);
    FChanged.notify_all();
}

void TStandinMessaging::SessionEnded(int session)
{
    std::lock_guard<std::mutex> l(FLock);
    FAlerts.erase(session);
    FPending.erase(session);
    FMarks.erase(session);
}

} // namespace dac::standin
