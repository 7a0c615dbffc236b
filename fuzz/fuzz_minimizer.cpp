// The SQL minimiser: the minimised text reads as the same tokens, and
// minimising it again changes nothing.
#include "FuzzSupport.h"
#include "core/TextsStore.h"
#include "support/SqlTokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    const QString once = TTextsStoreEh::MinimizeSQL(text);
    FUZZ_CHECK(testsupport::SqlTokens(once) == testsupport::SqlTokens(text));
    FUZZ_CHECK(TTextsStoreEh::MinimizeSQL(once) == once);
    return 0;
}
