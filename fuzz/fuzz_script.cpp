// The script splitter with the parameter and macro parser: statements cover the
// text they claim, binds are found once each, macros expand; the input's bytes
// split as a file (where they lie) give the statements of their text.
#include "FuzzSupport.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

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

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = rtl::DecodeText(bytes);
    const dac::TScriptFile file = dac::TOraScriptParser::ParseFileBytes(bytes);
    const dac::TScriptStatements expected = dac::TOraScriptParser::Parse(text);
    FUZZ_CHECK(file.ScriptText() == text);
    FUZZ_CHECK(file.size() == expected.size());
    for (qsizetype k = 0; k < file.size(); ++k) {
        const dac::TScriptStatement got = file.Statement(k);
        const dac::TScriptStatement& e = expected[k];
        FUZZ_CHECK(got.Text == e.Text && got.StartPos == e.StartPos && got.EndPos == e.EndPos);
        FUZZ_CHECK(got.StartLine == e.StartLine && got.EndLine == e.EndLine);
        FUZZ_CHECK(got.IsPLSQL == e.IsPLSQL && got.IsSqlPlus == e.IsSqlPlus && got.Terminator == e.Terminator);
    }
    return 0;
}
