// The syntax analyzer on arbitrary bytes: the text, then edits made of the
// remaining bytes; after every edit the incremental analysis equals a full one.
#include "FuzzSupport.h"
#include "core/UDM.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"

#include <memory>

namespace {

// One analyzer serves every input: it is built on the first call, kept in a function static and
// never freed, so each TSyntResults made here can go on pointing to it.
editor::TSyntAnalyzer* Analyzer()
{
    static editor::TSyntAnalyzer* a = [] {
        editor::TSyntAnalyzer* made = UDM::CreateSyntAnalyzerPLSQL(nullptr);
        // Small texts take the incremental road too.
        made->FullRefreshSize = 8;
        return made;
    }();
    return a;
}

// The counts are compared first, because the loops below index both results with the bounds of a.
bool Same(const editor::TSyntResults& a, const editor::TSyntResults& b)
{
    if (a.TokenCount() != b.TokenCount() || a.RangeCount() != b.RangeCount() || a.LineCount() != b.LineCount() ||
        a.Separators() != b.Separators())
        return false;
    for (int i = 0; i < a.TokenCount(); ++i) {
        const editor::TSyntToken& x = a.Token(i);
        const editor::TSyntToken& y = b.Token(i);
        if (x.Start != y.Start || x.Length != y.Length || x.Type != y.Type || x.Format != y.Format) return false;
    }
    for (int i = 0; i < a.RangeCount(); ++i) {
        const editor::TSyntRange& x = a.Range(i);
        const editor::TSyntRange& y = b.Range(i);
        if (x.Rule != y.Rule || x.First != y.First || x.Last != y.Last || x.Parent != y.Parent || x.Level != y.Level) return false;
    }
    for (int l = 0; l < a.LineCount(); ++l)
        if (a.FoldLevel(l) != b.FoldLevel(l) || a.LineStart(l) != b.LineStart(l)) return false;
    return true;
}

const char* const kPieces[] = {"'", "q'[", "]'", "/*", "*/", "--", "\n", "\r", "end;", "begin ", "(", ")", "select ",
                               "if ", "end if;", "\"", ";", "/", "1.5", ".", "function f is ", "--region r\n"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The first byte sets the text length in steps of 8, cut to what is there: with data[0] = 3
    // and size 20, min(19, 24) = 19 bytes are text and none are left for edits.
    const size_t textBytes = std::min<size_t>(size - 1, data[0] * 8u);
    editor::TSyntResults inc(Analyzer());
    inc.SetText(fuzz::Text(data + 1, textBytes));
    inc.AnalyzeToCompletion();
    // Each edit: position (2 bytes), removed count, piece.
    for (size_t k = 1 + textBytes; k + 4 <= size; k += 4) {
        const int length = int(inc.Text().size());
        // The modulus is length + 1, so the end of the text is a position too: a text of 10 gives
        // 0 to 10.
        const int pos = length ? int((data[k] | (data[k + 1] << 8)) % (length + 1)) : 0;
        const int removed = data[k + 2] % 8;
        const QString piece = QString::fromUtf8(kPieces[data[k + 3] % std::size(kPieces)]);
        inc.ApplyEdit(pos, removed, piece);
        // The same byte picks the piece and, by its top bit, the unfinished case: 0x85 is 133, 133
        // % 22 = 1 inserts "q'[", and the comparison is skipped.
        if (data[k + 3] & 0x80) {
            inc.Continue(0);   // left half done before the next edit
            continue;
        }
        inc.AnalyzeToCompletion();
        // The full analysis starts from the text the edits really left, so only the analysis is
        // compared, not the editing.
        editor::TSyntResults full(Analyzer());
        full.SetText(inc.Text());
        full.AnalyzeToCompletion();
        FUZZ_CHECK(Same(inc, full));
    }
    return 0;
}
