#pragma once
// Buffers of tens of megabytes that are filled at once (a script file's text,
// the list of its statements). Touching fresh memory costs one page fault per
// 4 KB page, which dominates such work (25,000 faults for a 50 MB script's
// text); where the system offers them, these buffers ask for huge pages
// instead (one fault per 2 MB). Only advice: the buffer works the same without.

#include <functional>

#include <QtGlobal>

namespace rtl {

// Advises huge pages for the whole 2 MB pages inside [data, data + bytes);
// does nothing for buffers under a few megabytes. Call it before the buffer's
// memory is first written.
void AdviseLargeBuffer(const void* data, qsizetype bytes);

// Touches every page of [data, data + bytes), storage that holds no object
// yet, from several threads, so that clearing its fresh pages (most of the
// cost of filling such a buffer) runs on several cores; does nothing for
// buffers under a few megabytes. Its bytes are unspecified afterwards.
void PrefaultLargeBuffer(void* data, qsizetype bytes);

// Bytes appended to the end that may grow to hundreds of megabytes (a program's output): it
// grows without copying what it holds (the system moves its pages to a larger range), and
// from 2 MB on it asks for huge pages unless told not to. Only its owner touches it; moving
// it hands its bytes on.
class TGrowingBuffer {
public:
    TGrowingBuffer() = default;
    // HugePages false: small pages only. Where the host of a virtual machine takes back the
    // guest's free memory in 2 MB blocks, a fresh huge page is mostly one the host must give
    // again (about 3 ms), while small pages come from memory the guest used lately.
    explicit TGrowingBuffer(bool HugePages) : FHugePages(HugePages) {}
    TGrowingBuffer(TGrowingBuffer&& other) noexcept;
    TGrowingBuffer& operator=(TGrowingBuffer&& other) noexcept;
    TGrowingBuffer(const TGrowingBuffer&) = delete;
    TGrowingBuffer& operator=(const TGrowingBuffer&) = delete;
    ~TGrowingBuffer();

    char* Data() { return FData; }
    const char* Data() const { return FData; }
    qsizetype Size() const { return FSize; }
    // N more bytes at the end, their content unspecified: where to write them. Raises
    // std::bad_alloc when the system gives no more memory.
    char* Extend(qsizetype n);
    // Drops the bytes from n on (n <= Size()).
    void Truncate(qsizetype n) { FSize = n; }
    void Clear();

private:
    char* FData = nullptr;
    qsizetype FSize = 0;
    qsizetype FCapacity = 0;
    bool FHugePages = true;
};

// Runs task(k) for every k in [0, tasks) on up to eight threads, the calling
// one among them; returns when all are done. A task must not throw.
void RunTasksInParallel(qsizetype tasks, const std::function<void(qsizetype)>& task);

} // namespace rtl
