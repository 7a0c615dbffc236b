#include "platform/rtl/FileBytes.h"

#include <QFile>
#include <atomic>
#include <mutex>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

#if defined(__linux__)
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace rtl {

namespace {

// From this size on a file is mapped (the size from which the text reader
// decodes on several threads: the size where fresh memory starts to count).
constexpr qint64 kMappedFile = 8 << 20;

#if defined(__linux__) && defined(MAP_POPULATE)
#define KESTRIN_GUARDED_MAPS 1

// The mappings a bus error may hit, read by the signal handler: plain atomics,
// no lock. A file mapped while every slot is taken is read instead.
struct TGuardedMap {
    std::atomic<bool> Taken{false};        // claimed by a mapping (set before Begin is published)
    std::atomic<char*> Begin{nullptr};
    std::atomic<qsizetype> Size{0};
    std::atomic<bool> Cut{false};
};
constexpr int kGuardSlots = 64;
TGuardedMap g_maps[kGuardSlots];
struct sigaction g_previousBusHandler;
uintptr_t g_pageSize = 4096;

void OnBusError(int sig, siginfo_t* info, void* context)
{
    char* at = static_cast<char*>(info->si_addr);
    for (TGuardedMap& m : g_maps) {
        char* begin = m.Begin.load(std::memory_order_acquire);
        const qsizetype size = m.Size.load(std::memory_order_acquire);
        if (!begin || at < begin || at >= begin + size)
            continue;
        // The file ends before this page now: from here to the mapping's end,
        // zeros in place of the file, and the faulting read goes on.
        char* from = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(at) & ~(g_pageSize - 1));
        if (mmap(from, size_t(begin + size - from), PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED)
            break;
        m.Cut.store(true, std::memory_order_release);
        return;
    }
    // Not a mapped file's: what would have happened without this handler.
    if (g_previousBusHandler.sa_flags & SA_SIGINFO) {
        g_previousBusHandler.sa_sigaction(sig, info, context);
    } else if (g_previousBusHandler.sa_handler != SIG_DFL && g_previousBusHandler.sa_handler != SIG_IGN) {
        g_previousBusHandler.sa_handler(sig);
    } else {
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

int GuardMap(char* begin, qsizetype size)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previousBusHandler);
    });
    for (int k = 0; k < kGuardSlots; ++k) {
        bool free = false;
        if (!g_maps[k].Taken.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            continue;
        g_maps[k].Size.store(size, std::memory_order_release);
        g_maps[k].Cut.store(false, std::memory_order_release);
        g_maps[k].Begin.store(begin, std::memory_order_release);
        return k;
    }
    return -1;
}
#endif

} // namespace

TFileBytes::TFileBytes(const QString& fileName) : FFileName(fileName)
{
#ifdef KESTRIN_GUARDED_MAPS
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const qint64 size = f.size();
    if (!f.isSequential() && size >= kMappedFile) {
        // Populated at once: one call maps every cached page, not a fault per few pages.
        void* map = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, f.handle(), 0);
        if (map != MAP_FAILED) {
            FGuard = GuardMap(static_cast<char*>(map), size);
            if (FGuard >= 0) {
                FMap = map;
                FMapSize = size;
                FView = QByteArrayView(static_cast<const char*>(map), size);
                return;
            }
            munmap(map, size_t(size));
        }
    }
#endif
    FData = LoadFileBytes(fileName);
    FView = FData;
}

TFileBytes::TFileBytes(QByteArray bytes) : FData(std::move(bytes)), FView(FData) {}

TFileBytes::~TFileBytes()
{
#ifdef KESTRIN_GUARDED_MAPS
    if (FMap) {
        g_maps[FGuard].Begin.store(nullptr, std::memory_order_release);
        munmap(FMap, size_t(FMapSize));
        g_maps[FGuard].Taken.store(false, std::memory_order_release);
    }
#endif
}

bool TFileBytes::CutShort() const
{
#ifdef KESTRIN_GUARDED_MAPS
    return FMap && g_maps[FGuard].Cut.load(std::memory_order_acquire);
#else
    return false;
#endif
}

void TFileBytes::CheckNotCutShort() const
{
    if (CutShort())
        throw EFOpenError(QStringLiteral("The file \"%1\" was changed by another program while it was read.").arg(FFileName));
}

} // namespace rtl
