#include "platform/dac/OraCallLock.h"

namespace dac {

TOraCallLock::~TOraCallLock()
{
    RunQueued();
}

void TOraCallLock::lock()
{
    FMutex.lock();
    // A free queued just as the last holder let go is done by the next call.
    if (FDepth++ == 0 && FHasQueued.load()) RunQueued();
}

bool TOraCallLock::try_lock()
{
    if (!FMutex.try_lock()) return false;
    ++FDepth;
    return true;
}

void TOraCallLock::unlock()
{
    if (FDepth == 1 && FHasQueued.load()) RunQueued();
    const bool outermost = --FDepth == 0;
    FMutex.unlock();
    if (outermost) TakeQueued();
}

void TOraCallLock::Queue(std::function<void()> free)
{
    {
        std::lock_guard<std::mutex> q(FQueueLock);
        FQueued.push_back(std::move(free));
        FHasQueued = true;
    }
    // The holder may have let go between the failed try_lock and the push.
    TakeQueued();
}

void TOraCallLock::TakeQueued()
{
    // Only ever called by a thread that does not hold the lock.
    while (FHasQueued.load() && FMutex.try_lock()) {
        ++FDepth;
        RunQueued();
        --FDepth;
        FMutex.unlock();
    }
}

void TOraCallLock::RunQueued()
{
    for (;;) {
        std::vector<std::function<void()>> frees;
        {
            std::lock_guard<std::mutex> q(FQueueLock);
            frees.swap(FQueued);
            FHasQueued = false;
        }
        if (frees.empty()) return;
        for (auto& f : frees) {
            Run(f);
            f = nullptr;   // what it captured goes under the lock too
        }
    }
}

} // namespace dac
