#pragma once
// A driver connection's call lock: one call at a time, recursive on its thread. What a statement,
// a cursor or a LOB locator leaves when its last reference drops is freed under it; when another
// thread's call holds it, the free is queued and done as that call lets go (or by the next call),
// so dropping a reference never waits behind a long call.

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace dac {

class TOraCallLock {
public:
    TOraCallLock() = default;
    ~TOraCallLock();   // does what is still queued
    TOraCallLock(const TOraCallLock&) = delete;
    TOraCallLock& operator=(const TOraCallLock&) = delete;

    // Lockable; the outermost lock and unlock do the queued frees.
    void lock();
    bool try_lock();
    void unlock();

    // Does free now when the lock is free or held by this thread, else queues it. A free
    // raises nothing (whatever it throws is dropped: the object is gone either way).
    template <class F>
    void Free(F&& free)
    {
        if (try_lock()) {
            Run(free);
            unlock();
            return;
        }
        Queue(std::function<void()>(std::forward<F>(free)));
    }

private:
    template <class F>
    static void Run(F& free) noexcept
    {
        try {
            free();
        } catch (...) {
        }
    }
    void Queue(std::function<void()> free);
    void RunQueued();       // under the lock
    void TakeQueued();      // after letting go: what another thread queued meanwhile

    std::recursive_mutex FMutex;
    int FDepth = 0;                       // holds of the holding thread
    std::mutex FQueueLock;
    std::vector<std::function<void()>> FQueued;
    std::atomic<bool> FHasQueued{false};
};

} // namespace dac
