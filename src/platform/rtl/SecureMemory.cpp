#include "platform/rtl/SecureMemory.h"

#include <string.h>
#include <sys/resource.h>

namespace rtl {

void SecureZero(void* data, std::size_t size)
{
    if (data && size > 0) explicit_bzero(data, size);
}

void Wipe(QByteArray& bytes)
{
    // A shared buffer belongs to someone else too; data() would only detach a copy.
    // The whole capacity: a text cut shorter leaves its old end behind the size.
    if (bytes.isDetached()) SecureZero(bytes.data(), size_t(bytes.capacity()));
    bytes.clear();
}

void Wipe(QString& text)
{
    if (text.isDetached()) SecureZero(text.data(), size_t(text.capacity()) * sizeof(QChar));
    text.clear();
}

bool DisableCoreDumps()
{
    const rlimit none{0, 0};
    return setrlimit(RLIMIT_CORE, &none) == 0;
}

} // namespace rtl
