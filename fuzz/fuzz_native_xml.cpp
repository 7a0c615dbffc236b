// The mini XML tree: any bytes load or are refused as damaged; a loaded tree saves.
#include "FuzzSupport.h"
#include "core/UNativeXmlIg.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = fuzz::InputFile(data, size, "restore.xml");
    TNativeXmlIg doc;
    try {
        doc.LoadFromFile(file);
    } catch (const rtl::EDamagedFileError&) {
        FUZZ_CHECK(doc.Root()->IsEmpty() && doc.Root()->Name.isEmpty());
        return 0;
    }
    doc.SaveToFile(file + QStringLiteral(".out"));
    return 0;
}
