#include "platform/rtl/LargeBuffers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rtl {

void AdviseLargeBuffer(const void* data, qsizetype bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = 2u << 20;
    if (!data || bytes < qsizetype(4 * kHugePage))
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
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
    RunTasksInParallel((bytes + kPiece - 1) / kPiece, [first, bytes](qsizetype k) {
        const qsizetype end = std::min(bytes, (k + 1) * kPiece);
        for (qsizetype at = k * kPiece; at < end; at += kPage)
            first[at] = 0;   // a write: a read would only map the shared zero page
    });
}

void RunTasksInParallel(qsizetype tasks, const std::function<void(qsizetype)>& task)
{
    const qsizetype workers = std::min<qsizetype>({tasks, 8, std::max<qsizetype>(1, std::thread::hardware_concurrency())});
    std::atomic<qsizetype> next{0};
    auto work = [&] {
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
