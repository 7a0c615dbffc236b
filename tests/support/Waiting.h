#pragma once
// Time limits for tests that wait: a worker thread that must end, a condition that must come
// true. A wait that runs out fails the test; a worker still running then uses the test's objects,
// so the program ends at once instead of hanging or crashing later.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

class TWorker {
public:
    explicit TWorker(std::function<void()> fn) : FState(std::make_shared<TState>())
    {
        FThread = std::thread([state = FState, fn = std::move(fn)] {
            fn();
            std::lock_guard<std::mutex> l(state->Lock);
            state->Done = true;
            state->Changed.notify_all();
        });
    }
    ~TWorker() { Join(); }
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

    // Waits for the worker to end; past the limit the test fails and the program ends.
    void Join(int timeoutMs = 10000)
    {
        if (!FThread.joinable()) return;
        {
            std::unique_lock<std::mutex> l(FState->Lock);
            if (!FState->Changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return FState->Done; })) {
                ADD_FAILURE() << "a worker thread did not end within " << timeoutMs << " ms";
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
        FThread.join();
    }

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Done = false;
    };
    std::shared_ptr<TState> FState;
    std::thread FThread;
};

// Processes events until condition() holds; false when timeoutMs passed first.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}

} // namespace testsupport
