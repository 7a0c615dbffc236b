/*
 * Lowers the cost of first touching big blocks of memory. A block someone else allocated can be
 * advised towards huge pages, or touched in 2 MB pieces that the task runner at the end spreads
 * over threads. The growing buffer instead owns its memory: on Linux a private mapping enlarged by
 * remapping, elsewhere a heap block enlarged by realloc.
 */
#include "platform/rtl/LargeBuffers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rtl {

namespace {

constexpr std::uintptr_t kHugePage = 2u << 20;

} // namespace

void AdviseLargeBuffer(const void* data, qsizetype bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!data || bytes < qsizetype(4 * kHugePage))
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down, so no page shared with a neighbour is advised: 8 MB
    // starting at address 3 MB gives the range from 4 MB to 10 MB.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(bytes)) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);   // a refusal changes nothing
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

void PrefaultLargeBuffer(void* data, qsizetype bytes)
{
    constexpr qsizetype kPiece = qsizetype(2) << 20;
    constexpr qsizetype kPage = 4096;
    if (!data || bytes < 4 * kPiece)
        return;
    auto* const first = static_cast<volatile char*>(data);
    // Rounds up so that a rest gets its own task: 9 MB makes five pieces, the last of 1 MB. The
    // pieces do not overlap, so no two threads write the same byte.
    RunTasksInParallel((bytes + kPiece - 1) / kPiece, [first, bytes](qsizetype k) {
        const qsizetype end = std::min(bytes, (k + 1) * kPiece);
        for (qsizetype at = k * kPiece; at < end; at += kPage)
            first[at] = 0;   // a write: a read would only map the shared zero page
    });
}

TGrowingBuffer::TGrowingBuffer(TGrowingBuffer&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
      FCapacity(std::exchange(other.FCapacity, 0)), FHugePages(other.FHugePages)
{
}

TGrowingBuffer& TGrowingBuffer::operator=(TGrowingBuffer&& other) noexcept
{
    if (this != &other) {
        // Gives back the memory held so far, which would otherwise leak; the test above keeps a
        // self-move from freeing its own bytes.
        Clear();
        FData = std::exchange(other.FData, nullptr);
        FSize = std::exchange(other.FSize, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
        FHugePages = other.FHugePages;
    }
    return *this;
}

TGrowingBuffer::~TGrowingBuffer()
{
    Clear();
}

void TGrowingBuffer::Clear()
{
#if defined(__linux__)
    // The capacity, not the size: the whole mapping must go.
    if (FData) munmap(FData, size_t(FCapacity));
#else
    std::free(FData);
#endif
    FData = nullptr;
    FSize = FCapacity = 0;
}

// Growing may move the block, so pointers from earlier calls hold only until the next one.
char* TGrowingBuffer::Extend(qsizetype n)
{
    if (FCapacity - FSize < n) {
        // Address space only: pages are given as they are first written.
        constexpr qsizetype kStep = qsizetype(1) << 20;
        // Whole megabytes, and at least double, so that many small appends remap rarely: a full 3
        // MB buffer asked for one more byte goes to 6 MB.
        const qsizetype capacity = std::max((FSize + n + kStep - 1) / kStep * kStep, std::max(2 * FCapacity, kStep));
#if defined(__linux__)
        void* p = FData ? mremap(FData, size_t(FCapacity), size_t(capacity), MREMAP_MAYMOVE)
                        : mmap(nullptr, size_t(capacity), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Thrown before any member changes, so the buffer keeps its old bytes and stays usable.
        if (p == MAP_FAILED) throw std::bad_alloc();
#else
        void* p = std::realloc(FData, size_t(capacity));
        if (!p) throw std::bad_alloc();
#endif
        FData = static_cast<char*>(p);
        FCapacity = capacity;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // The whole mapping: advice for a part of it would split it, and a split mapping
        // can no longer be moved as one.
        if (FCapacity >= qsizetype(kHugePage)) madvise(FData, size_t(FCapacity), FHugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
    }
    char* at = FData + FSize;
    FSize += n;
    return at;
}

void RunTasksInParallel(qsizetype tasks, const std::function<void(qsizetype)>& task)
{
    // hardware_concurrency may return 0, hence the lower bound of 1.
    const qsizetype workers = std::min<qsizetype>({tasks, 8, std::max<qsizetype>(1, std::thread::hardware_concurrency())});
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        // Each index is handed out once, to whichever thread is free. Relaxed order is enough for
        // the counter, as the joins below make the tasks' writes visible to the caller.
        for (qsizetype k; (k = next.fetch_add(1, std::memory_order_relaxed)) < tasks;)
            task(k);
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(std::max<qsizetype>(workers - 1, 0)));
    for (qsizetype t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
}

} // namespace rtl
