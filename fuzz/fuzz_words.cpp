// The text routines of word resolution on arbitrary text, at every position: the
// word at a position (its ends inside the text and the word the text between them),
// dotted names, CREATE headers, the table of a trigger, the SQL of host code, and
// through the analyzer the declarations and the tables of the statement there.
#include "FuzzSupport.h"
#include "core/UDM.h"
#include "framework/UGetAliases.h"
#include "framework/UParse.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"

namespace {

editor::TSyntAnalyzer* Analyzer()
{
    static editor::TSyntAnalyzer* a = UDM::CreateSyntAnalyzerPLSQL(nullptr);
    return a;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QString text = fuzz::Text(data, size);
    const int len = int(text.size());
    for (int pos = -1; pos <= len + 1; ++pos) {
        int start = 0, stop = 0;
        const QString w = UParse::GetTextAtPos(text, pos, len, start, stop);
        if (!w.isEmpty()) {
            FUZZ_CHECK(start >= 1 && stop <= len && start <= stop);
            FUZZ_CHECK(w == text.mid(start - 1, stop - start + 1));
        }
        UParse::GetFullWordFromText(text, pos, true);
        UParse::GetFullWordFromText(text, pos, false);
    }
    UParse::GetOraObjectIgFromScript(text, true);
    UParse::GetOraObjectIgFromScript(text, false);
    UParse::GetTriggerObjectName(text);
    UParse::GetOnlySQLText(text);

    editor::TSyntResults results(Analyzer());
    results.SetText(text);
    results.AnalyzeToCompletion();
    for (int pos = -1; pos <= len + 1; pos += std::max(1, len / 64)) {
        UParse::TDeclarations d;
        UParse::GetAllUpVariables(&results, pos, d);
        FUZZ_CHECK(d.Names.size() == d.Kinds.size() && d.Kinds.size() == d.Texts.size() && d.Texts.size() == d.Positions.size());
        QList<UGetAliases::TTablesAliases> tables;
        bool with = false;
        UGetAliases::GetAliases(&results, pos, tables, with);
    }
    return 0;
}
