/*
 * Loads the Oracle client library at run time and fills a table of function pointers from it. A
 * mutex guards a static map by path: a known path returns the same object, a different one is
 * refused, and a new library enters the map only once every function is resolved. A failed load
 * therefore leaves the map empty and can be tried again.
 */
#include "platform/dac/oci/OciApi.h"

#include "platform/dac/OraClientLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <dlfcn.h>
#include <map>

namespace dac::oci {

std::shared_ptr<const TOciLibrary> TOciLibrary::Load(const QString& fileName)
{
    static QMutex lock;
    static std::map<QString, std::shared_ptr<const TOciLibrary>> loaded;
    QMutexLocker guard(&lock);
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;

    auto cannotLoad = [&](const QString& why) {
        return EOraClientLibraryError(
            TOraClientProblem::CannotLoad,
            QStringLiteral("Oracle client library %1 cannot load: %2")
                .arg(QDir::toNativeSeparators(path), why));
    };
    if (!loaded.empty()) {
        // Two client libraries in one process clash over their symbols and state, and one
        // cannot be unloaded.
        throw EOraClientLibraryError(
            TOraClientProblem::CannotLoad,
            QStringLiteral("The Oracle client library %1 is already loaded; %2 cannot be loaded as well. "
                           "Restart the program to use it.")
                .arg(QDir::toNativeSeparators(loaded.begin()->first), QDir::toNativeSeparators(path)));
    }
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols from resolving those of libraries loaded afterwards.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw cannotLoad(QString::fromLocal8Bit(dlerror()));

    auto library = std::make_shared<TOciLibrary>();
    library->FFileName = path;
    QString missing;
// Only the first name not found is kept for the message.
#define KESTRIN_OCI_RESOLVE(name, ret, params)                                              \
    library->FApi.name = reinterpret_cast<ret(*) params>(dlsym(handle, #name));            \
    if (!library->FApi.name && missing.isEmpty()) missing = QStringLiteral(#name);
    KESTRIN_OCI_FUNCTIONS(KESTRIN_OCI_RESOLVE)
#undef KESTRIN_OCI_RESOLVE
    if (!missing.isEmpty()) {
        dlclose(handle);
        throw cannotLoad(QStringLiteral("the function %1 is missing").arg(missing));
    }
    loaded[path] = library;
    return library;
}

} // namespace dac::oci
