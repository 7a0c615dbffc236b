// tnsnames.ora texts: a list of aliases or a clear error, never more.
#include "FuzzSupport.h"
#include "platform/dac/OraServerEnumerator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    try {
        const auto aliases = dac::TOraServerEnumerator::ParseTNSText(fuzz::Text(data, size), dir.filePath("tnsnames.ora"));
        for (const auto& a : aliases) FUZZ_CHECK(!a.Name.isEmpty() && a.Descriptor.startsWith(u'('));
    } catch (const rtl::Exception&) {
    }
    return 0;
}
