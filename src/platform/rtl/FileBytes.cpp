#include "platform/rtl/FileBytes.h"

#include <QFile>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rtl {

namespace {

// From this size on a file is mapped (the size from which the text reader
// decodes on several threads: the size where fresh memory starts to count).
constexpr qint64 kMappedFile = 8 << 20;

} // namespace

TFileBytes::TFileBytes(const QString& fileName)
{
#if defined(__linux__) && defined(MAP_POPULATE)
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const qint64 size = f.size();
    if (!f.isSequential() && size >= kMappedFile) {
        // Populated at once: one call maps every cached page, not a fault per few pages.
        void* map = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, f.handle(), 0);
        if (map != MAP_FAILED) {
            FMap = map;
            FMapSize = size;
            FView = QByteArrayView(static_cast<const char*>(map), size);
            return;
        }
    }
#endif
    FData = LoadFileBytes(fileName);
    FView = FData;
}

TFileBytes::TFileBytes(QByteArray bytes) : FData(std::move(bytes)), FView(FData) {}

TFileBytes::~TFileBytes()
{
#if defined(__linux__)
    if (FMap)
        munmap(FMap, size_t(FMapSize));
#endif
}

} // namespace rtl
