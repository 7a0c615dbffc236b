// Loads SQLite for the stand-in; this unit names the library's own functions, so it takes the
// table without the redirecting macros.
#define KESTRIN_SQLITE_NO_REDIRECT
#include "platform/dac/standin/StandinSqlite.h"

#include <QMutex>
#include <dlfcn.h>

#include "platform/rtl/SysUtils.h"

// Under the sanitizers SQLite's blocks stay the C library's, which they follow block by block.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTRIN_SANITIZED 1
#endif
#endif
#ifndef KESTRIN_SANITIZED
#define KESTRIN_SANITIZED 0
#endif

namespace dac::standin {

std::atomic<const TSqliteApi*> gSqliteApi{nullptr};

const TSqliteApi& LoadSqlite()
{
    static QMutex lock;
    QMutexLocker guard(&lock);
    if (const TSqliteApi* api = gSqliteApi.load(std::memory_order_acquire)) return *api;
    const char* file = "libsqlite3.so.0";
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw rtl::Exception(QStringLiteral("The stand-in server cannot load SQLite: %1").arg(QString::fromLocal8Bit(dlerror())));
    auto* api = new TSqliteApi;
#define KESTRIN_SQLITE_RESOLVE(name)                                                              \
    api->name = reinterpret_cast<decltype(api->name)>(dlsym(handle, #name));                      \
    if (!api->name) {                                                                             \
        delete api;                                                                               \
        throw rtl::Exception(QStringLiteral("The stand-in server cannot load SQLite: %1 lacks the function %2") \
                                 .arg(QString::fromLatin1(file), QStringLiteral(#name)));          \
    }
    KESTRIN_SQLITE_FUNCTIONS(KESTRIN_SQLITE_RESOLVE)
#undef KESTRIN_SQLITE_RESOLVE
    // Nothing asks SQLite how much memory it holds; counting it costs a global mutex taken and left
    // at every allocation and free. Its blocks come from the threads' kept ones. (A library
    // another part of the process started already keeps its own ways, which only costs that.)
    api->sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
#if !KESTRIN_SANITIZED
    api->sqlite3_config(SQLITE_CONFIG_MALLOC, &KeptBlocksMemory());
#endif
    gSqliteApi.store(api, std::memory_order_release);
    return *api;
}

} // namespace dac::standin
