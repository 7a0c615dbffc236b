// The script splitter with the parameter and macro parser: statements cover the
// text they claim, binds are found once each, macros expand.
#include "FuzzSupport.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/rtl/SysUtils.h"

#include <QSet>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString script = fuzz::Text(data, size);
    int last = 0;
    for (const dac::TScriptStatement& st : dac::TOraScriptParser::Parse(script)) {
        FUZZ_CHECK(st.StartPos >= last && st.EndPos > st.StartPos && st.EndPos <= script.size());
        FUZZ_CHECK(st.Text == script.mid(st.StartPos, st.EndPos - st.StartPos));
        last = st.EndPos;
        QSet<QString> seen;
        for (const QString& name : dac::SqlParamNames(st.Text)) {
            FUZZ_CHECK(!seen.contains(rtl::CaseInsensitiveKey(name)));
            seen.insert(rtl::CaseInsensitiveKey(name));
        }
        dac::ExpandSqlMacros(st.Text, [](const QString& name) { return name; });
    }
    return 0;
}
