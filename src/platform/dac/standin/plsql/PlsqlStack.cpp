// The deep stack of the PL/SQL interpreter (see PlsqlStack.h): a mapping whose pages come only
// as they are touched, entered with swapcontext on the calling thread, so what the thread owns
// (its locks, the session's state) stays as it is.

#include "platform/dac/standin/plsql/PlsqlStack.h"

#include <exception>

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

namespace dac::standin::plsql {

namespace {

// Room for recursion some ten times deeper than 10,000 PL/SQL calls. Each thread keeps its
// mapping; what a run touched beyond kKeptBytes is given back when it ends.
constexpr size_t kDeepStackBytes = size_t(256) << 20;
constexpr size_t kGuardBytes = 64 * 1024;
constexpr size_t kKeptBytes = size_t(4) << 20;
// What a level may use between two checks: a SQL statement run from PL/SQL (its rewrite
// recurses up to its own nesting limit) and SQLite's evaluation of an expression.
constexpr size_t kMarginBytes = size_t(2) << 20;

thread_local const char* tLow = nullptr;   // the lowest usable address of the stack in use
thread_local bool tOnDeep = false;

struct TEntry {
    const std::function<void()>* Fn = nullptr;
    std::exception_ptr Error;
    ucontext_t Caller{}, Callee{};
};
thread_local TEntry* tEntry = nullptr;
thread_local const char* tLowest = nullptr;   // the deepest point a check saw on the deep stack

struct TDeepStack {
    void* Mem = nullptr;
    ~TDeepStack()
    {
        if (Mem) munmap(Mem, kDeepStackBytes);
    }
    bool Ready()
    {
        if (Mem) return true;
        void* m = mmap(nullptr, kDeepStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (m == MAP_FAILED) return false;
        mprotect(m, kGuardBytes, PROT_NONE);
        Mem = m;
        return true;
    }
};
thread_local TDeepStack tStack;

void Enter()
{
    TEntry* e = tEntry;
    try {
        (*e->Fn)();
    } catch (...) {
        e->Error = std::current_exception();
    }
    // Returning resumes the caller (uc_link).
}

const char* ThreadStackLow()
{
    pthread_attr_t attr;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    return static_cast<const char*>(addr);
}

} // namespace

void RunOnDeepStack(const std::function<void()>& fn)
{
    if (tOnDeep) {
        fn();
        return;
    }
    if (!tStack.Ready()) {
        // The thread's own stack, checked all the same.
        fn();
        return;
    }
    char* mem = static_cast<char*>(tStack.Mem);
    char* const top = mem + kDeepStackBytes;
    TEntry entry;
    entry.Fn = &fn;
    getcontext(&entry.Callee);
    entry.Callee.uc_stack.ss_sp = mem;
    entry.Callee.uc_stack.ss_size = kDeepStackBytes;
    entry.Callee.uc_link = &entry.Caller;
    makecontext(&entry.Callee, &Enter, 0);
    const char* savedLow = tLow;
    TEntry* savedEntry = tEntry;
    tLow = mem + kGuardBytes;
    tLowest = top;
    tOnDeep = true;
    tEntry = &entry;
    swapcontext(&entry.Caller, &entry.Callee);
    tOnDeep = false;
    tLow = savedLow;
    tEntry = savedEntry;
    if (tLowest < top - kKeptBytes) {
        char* from = mem + kGuardBytes;
        madvise(from, size_t(top - kKeptBytes - from), MADV_DONTNEED);
    }
    if (entry.Error) std::rethrow_exception(entry.Error);
}

bool OnDeepStack() { return tOnDeep; }

bool StackNearlyFull()
{
    if (!tLow) tLow = ThreadStackLow();
    if (!tLow) return false;
    const char here = 0;
    const char* at = &here;
    if (tOnDeep && at < tLowest) tLowest = at;
    return at < tLow || size_t(at - tLow) < kMarginBytes;
}

} // namespace dac::standin::plsql
