// SQLite's memory for the stand-in: each thread keeps the blocks it frees, by size class, for
// its next ones.
#define KESTRIN_SQLITE_NO_REDIRECT
#include "platform/dac/standin/StandinSqlite.h"

#include <cstdlib>
#include <cstring>

namespace dac::standin {

namespace {

// SQLite allocates and frees hundreds of thousands of blocks in a script's run (parse trees,
// statements' programs, their registers and trigger frames), most of them past the C library's
// per-thread cache (a few blocks a size, none above 1 KB), each then costing its bins' work.
constexpr size_t kHeader = 16;                 // the class before the block; keeps its alignment
constexpr size_t kStep = 64;
constexpr int kClasses = 8192 / kStep;         // blocks of up to 8 KB with their header
constexpr size_t kKeptBytes = size_t(4) << 20; // at most this many kept by a thread

struct TKeptBlocks {
    void* Head[kClasses];
    size_t ClassKept[kClasses];   // bytes kept of each class
    size_t Bytes;
    bool Ending;   // made: releases the blocks as the thread ends
    bool Gone;     // the thread is ending: what it frees goes back to the C library
};
thread_local TKeptBlocks tKept{};

size_t ClassBytes(int c) { return size_t(c + 1) * kStep; }
// The class of an n-byte request with its header (kClasses and beyond: too big to keep).
int ClassOf(int n) { return int((size_t(n) + kHeader - 1) / kStep); }

// Gives back the first blocks of class c to the C library, down to keep bytes of it.
void ReleaseClass(TKeptBlocks& kept, int c, size_t keep)
{
    void*& head = kept.Head[c];
    while (head && kept.ClassKept[c] > keep) {
        void* next = *static_cast<void**>(head);
        std::free(head);
        head = next;
        kept.ClassKept[c] -= ClassBytes(c);
        kept.Bytes -= ClassBytes(c);
    }
}

void Release(TKeptBlocks& kept)
{
    for (int c = 0; c < kClasses; ++c) ReleaseClass(kept, c, 0);
}

// Room for a block of class c once the thread keeps all it may: the class holding the most gives
// back half of what it holds, so blocks of a workload that has moved on do not keep out those of
// the one running now. False when class c itself holds the most.
bool MakeRoom(TKeptBlocks& kept, int c)
{
    int fullest = 0;
    for (int k = 1; k < kClasses; ++k)
        if (kept.ClassKept[k] > kept.ClassKept[fullest]) fullest = k;
    if (fullest == c || kept.ClassKept[fullest] == 0) return false;
    ReleaseClass(kept, fullest, kept.ClassKept[fullest] / 2);
    return true;
}

struct TKeptBlocksEnd {
    ~TKeptBlocksEnd()
    {
        tKept.Gone = true;
        Release(tKept);
    }
};
thread_local TKeptBlocksEnd tKeptEnd;

// The thread's blocks, their release at its end made with the first of them.
TKeptBlocks& Kept()
{
    TKeptBlocks& kept = tKept;
    if (!kept.Ending) {
        kept.Ending = true;
        (void)&tKeptEnd;
    }
    return kept;
}

void* MemMalloc(int n)
{
    if (n <= 0) return nullptr;
    const size_t bytes = size_t(n) + kHeader;
    const int c = ClassOf(n);
    char* block = nullptr;
    if (c < kClasses) {
        TKeptBlocks& kept = Kept();
        if (void* head = kept.Head[c]) {
            kept.Head[c] = *static_cast<void**>(head);
            kept.Bytes -= ClassBytes(c);
            kept.ClassKept[c] -= ClassBytes(c);
            block = static_cast<char*>(head);
        } else {
            block = static_cast<char*>(std::malloc(ClassBytes(c)));
        }
    } else {
        block = static_cast<char*>(std::malloc(bytes));
    }
    if (!block) return nullptr;
    *reinterpret_cast<size_t*>(block) = c < kClasses ? ClassBytes(c) : bytes;
    return block + kHeader;
}

void MemFree(void* p)
{
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    const size_t bytes = *reinterpret_cast<size_t*>(block);
    const int c = int(bytes / kStep) - 1;
    TKeptBlocks& kept = Kept();   // a thread that only frees releases what it kept too
    if (bytes % kStep == 0 && c < kClasses && !kept.Gone
        && (kept.Bytes + bytes <= kKeptBytes || (MakeRoom(kept, c) && kept.Bytes + bytes <= kKeptBytes))) {
        *reinterpret_cast<void**>(block) = kept.Head[c];
        kept.Head[c] = block;
        kept.Bytes += bytes;
        kept.ClassKept[c] += bytes;
        return;
    }
    std::free(block);
}

int MemSize(void* p) { return p ? int(*reinterpret_cast<size_t*>(static_cast<char*>(p) - kHeader) - kHeader) : 0; }

void* MemRealloc(void* p, int n)
{
    if (!p) return MemMalloc(n);
    const int had = MemSize(p);
    if (n <= had) return p;
    void* q = MemMalloc(n);
    if (!q) return nullptr;
    std::memcpy(q, p, size_t(had));
    MemFree(p);
    return q;
}

int MemRoundup(int n)
{
    const size_t bytes = size_t(n) + kHeader;
    return bytes <= size_t(kClasses) * kStep ? int(((bytes + kStep - 1) / kStep) * kStep - kHeader) : (n + 7) & ~7;
}

int MemInit(void*) { return SQLITE_OK; }
void MemShutdown(void*) {}

} // namespace

size_t KeptBlocksBytes(int n)
{
    const int c = n > 0 ? ClassOf(n) : kClasses;
    return c < kClasses ? tKept.ClassKept[c] : 0;
}

const sqlite3_mem_methods& KeptBlocksMemory()
{
    static const sqlite3_mem_methods methods{MemMalloc, MemFree, MemRealloc, MemSize, MemRoundup, MemInit, MemShutdown, nullptr};
    return methods;
}

} // namespace dac::standin
