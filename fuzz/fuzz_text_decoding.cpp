// Text decoding: any bytes decode, and well-formed bytes encode back to
// themselves (the byte-order mark included, a second one kept as text).
#include "FuzzSupport.h"
#include "platform/rtl/TextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    rtl::TTextEncoding enc{};
    const QString text = rtl::DecodeText(bytes, &enc);
    const QByteArray again = rtl::EncodeText(text, enc);
    if ((enc == rtl::TTextEncoding::Utf8 && rtl::IsValidUtf8(bytes)) || enc == rtl::TTextEncoding::Windows1252
        || (enc == rtl::TTextEncoding::Utf8Bom && rtl::IsValidUtf8(bytes.mid(3))))
        FUZZ_CHECK(again == bytes);
    return 0;
}
