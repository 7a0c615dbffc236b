// Ini files: any bytes read; what was read is written and read back the same
// (sections, keys and values), with no line dropped the second time.
#include "FuzzSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextEncoding.h"

namespace {

QStringList Content(const rtl::TIniFile& ini)
{
    QStringList sections, out, values;
    ini.ReadSections(sections);
    for (const QString& s : sections) {
        ini.ReadSectionValues(s, values);
        out << u'[' + s + u']' << values;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rtl::TTextEncoding enc{};
    rtl::TIniFile ini{QString()};
    ini.SetText(rtl::DecodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &enc));
    // Written as UpdateFile writes it (UTF-16 stays UTF-16), byte-order mark characters and all.
    if (enc != rtl::TTextEncoding::Utf16LE && enc != rtl::TTextEncoding::Utf16BE) enc = rtl::TTextEncoding::Utf8;
    rtl::TIniFile again{QString()};
    again.SetText(rtl::DecodeText(rtl::EncodeText(ini.GetText(), enc)));
    FUZZ_CHECK(again.JunkLines() == 0);
    FUZZ_CHECK(Content(again) == Content(ini));
    return 0;
}
