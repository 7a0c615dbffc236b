// The SQL and PL/SQL analyzer of the main data module: its formats, token
// rules, keyword lists and block rules, the four checks that refine rules in
// code, and the rule variables other units read. Also the stock lexers of
// Java, XML and HTML texts.

#include "core/UDM.h"
#include "core/UDM_SyntKeywords.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"

namespace UDM {

// These eleven pointers stay null until BindGlobalRules has run and go back to null when the
// analyzer they were bound to is destroyed. They do not own the rules. Code that reads them has to
// allow for null and must not keep a copy beyond the life of the analyzer.
editor::TSyntBlockRule* rGlobVariable = nullptr;
editor::TSyntBlockRule* rGlobConst = nullptr;
editor::TSyntBlockRule* rGlobCursor = nullptr;
editor::TSyntBlockRule* rGlobType = nullptr;
editor::TSyntBlockRule* rGlobFuncProc = nullptr;
editor::TSyntBlockRule* rGlobIf = nullptr;
editor::TSyntBlockRule* rGlobLoop = nullptr;
editor::TSyntBlockRule* rGlobSelect = nullptr;
editor::TSyntBlockRule* rGlobFuncSepr = nullptr;
editor::TSyntBlockRule* rGlobLeftScb = nullptr;
editor::TSyntBlockRule* rGlobPackageBody = nullptr;

namespace {

using editor::TSyntCondition;
using editor::TSyntResults;
using editor::TSyntRuleKind;

// One row of the default look. CreateSyntAnalyzerPLSQL copies the rows in order into the
// analyzer's own formats, so later changes of the preferences do not touch this table. clNone as
// background means the row sets no colour of its own.
struct TFormatRow { const char* Name; vcl::TColor Font; vcl::TColor Bg; bool Bold; bool Italic; };
// By index: the preferences address them by these numbers.
const TFormatRow kFormats[] = {
    {"Default", vcl::clNavy, vcl::clNone, false, false},
    {"Reserved PL/SQL word", vcl::clTeal, vcl::clNone, false, false},
    {"Datatypes", vcl::clTeal, vcl::clNone, false, false},
    {"Identifier", vcl::clNavy, vcl::clNone, false, false},
    {"String", vcl::clBlue, vcl::clNone, false, false},
    {"Comment", vcl::clRed, vcl::clNone, false, true},
    {"Symbol", vcl::clNavy, vcl::clNone, false, false},
    {"Number", vcl::clBlue, vcl::clNone, false, false},
    {"Marked block", vcl::clHighlightText, vcl::clNavy, false, false},
    {"Current block", vcl::clBlue, vcl::clMoneyGreen, true, false},
    {"()", vcl::clWindowText, vcl::clMoneyGreen, true, false},
    {"Section", vcl::clTeal, vcl::clNone, false, false},
};
// Each value is an index into kFormats, so the two lists must keep the same order: fBrackets is 10
// and names the row "()". A row inserted in the middle would shift the formats of all rules after
// it. The last row, "Section", has index 11 and no name here.
enum { fDefault, fReserved, fDataTypes, fIdentifier, fString, fComment, fSymbol, fNumber, fMarked, fCurrentBlock, fBrackets };

// Turns a token type into one bit, so that a condition can accept several types by OR-ing them:
// type 3 gives 8, and types 1 and 3 together give 10. The type has to be below 32 to fit the mask.
constexpr uint32_t Ty(int t) { return 1u << t; }

// Condition builders, in the words the rule table uses.
TSyntCondition Word(std::initializer_list<const char*> words)
{
    // The words are alternatives for a single token, as in Word({"function", "procedure"}). A
    // sequence of words needs one condition for each, as in Word({"end"}), Word({"if"}).
    TSyntCondition c;
    for (const char* w : words) c.Tags << QString::fromLatin1(w);
    return c;
}
TSyntCondition NotWord(std::initializer_list<const char*> words)
{
    // Starts from the same word list and only reverses its meaning, so the condition still stands
    // for one token, which may be anything but these words.
    TSyntCondition c = Word(words);
    c.NotTags = true;
    return c;
}
TSyntCondition OfType(uint32_t types)
{
    TSyntCondition c;
    c.Types = types;
    return c;
}
TSyntCondition Skip(TSyntCondition c)
{
    // The condition is taken by value and returned changed, so the builders can be nested without
    // altering the one passed in: Opt(Skip(Word({"in"}))) carries both flags.
    c.SkipComments = true;
    return c;
}
TSyntCondition Opt(TSyntCondition c)
{
    c.Optional = true;
    return c;
}

// ---- The four checks ----

// A word written right after a dot ("t.type") is a column or member name.
void CheckReservedWord(const TSyntResults& r, int RefIdx, bool& Accept)
{
    // Accept comes in with the result so far, and a check can only turn it to false. The first
    // token has nothing before it and stays accepted. End() is the position after the token: in
    // "t.type" the dot ends at 2 and "type" starts at 2, so the word is refused, while in "t.
    // type" it starts at 3 and stays a keyword.
    if (!Accept || RefIdx <= 0) return;
    const editor::TSyntToken& prev = r.Token(RefIdx - 1);
    if (r.TokenIs(RefIdx - 1, ".") && prev.End() == r.Token(RefIdx).Start) Accept = false;
}

// Whether a text in lower case is this word of ASCII letters and symbols, without making the
// lower-case copy (no other character lowers to one of these).
bool IsLower(QStringView t, QLatin1StringView word)
{
    // Equal length is settled first, which also keeps word[k] within range in the loop.
    if (t.size() != word.size()) return false;
    for (qsizetype k = 0; k < t.size(); ++k) {
        char16_t c = t[k].unicode();
        // Only A to Z are folded, and only in the text. The word passed in must therefore be in
        // lower case already, or its capitals would match nothing.
        if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
        if (c != word[k].unicode()) return false;
    }
    return true;
}

// A ";" closes a function or procedure only when it ends a declaration without a body.
void CheckFunctionEnd(const TSyntResults& r, int RefIdx, bool& Accept)
{
    if (!Accept || RefIdx <= 0) return;
    // Walks back from the token two before RefIdx until a word decides. With RefIdx on the ";" of
    // "function f return number;" it passes "return" and "f" and meets "function", so the ";"
    // closes the declaration. In "procedure p is begin null;" it meets "begin" first, so the ";"
    // only ends a statement.
    for (int i = RefIdx - 2;; --i) {
        // Reaching the start of the text without a decision leaves the rule accepted. This is also
        // what ends the loop, and it covers a small RefIdx, for which i starts at or below zero.
        if (i <= 1) return;
        const QStringView t = r.TokenView(i);
        if (IsLower(t, QLatin1StringView("procedure")) || IsLower(t, QLatin1StringView("function"))) return;
        // Any of these words, met before "function" or "procedure", shows that the ";" belongs to
        // a body or to a later statement.
        for (const char* stop : {"end", "if", "case", ";", "is", "as", "begin"})
            if (IsLower(t, QLatin1StringView(stop))) {
                Accept = false;
                return;
            }
    }
}

// A sub-query or a set-operation branch opens no section of its own.
void CheckSelect(const TSyntResults& r, int RefIdx, bool& Accept)
{
    // The walk starts at RefIdx itself and goes back over comments, so the token that decides is
    // the nearest one that is not a comment.
    if (!Accept || RefIdx <= 0) return;
    int i = RefIdx;
    while (i > 1 && r.TokenType(i) == editor::ttComment) --i;
    // When the walk ends at token 1 or 0 the rule stays accepted, without a look at that token.
    if (i <= 1) return;
    const QString t = r.TokenText(i);
    if (t == QLatin1String("(") || t == QLatin1String(")") || t == QLatin1String("TIMESTAMP")) {
        Accept = false;
        return;
    }
    const QString lower = t.toLower();
    for (const char* w : {"after", "all", "before", "intersect", "minus", "or", "start", "union"})
        if (lower == QLatin1String(w)) {
            Accept = false;
            return;
        }
}

// A declaration "name type" follows ";", ",", "(", is or declare and ends in
// ";", ",", ")", "%type", "%rowtype" or ":=".
void CheckVariable(const TSyntResults& r, int RefIdx, bool& Accept)
{
    if (!Accept) return;
    const int n = r.TokenCount();
    // There has to be one token before the name and three after it. With five tokens, a name at
    // index 1 passes (1 + 3 = 4) and one at index 2 does not, so a declaration still being typed
    // at the very end of the text is not taken as a variable yet.
    if (RefIdx < 1 || RefIdx + 3 >= n) {
        Accept = false;
        return;
    }
    int i = RefIdx - 1;
    while (i > 0 && r.TokenType(i) == editor::ttComment) --i;
    const QString before = r.TokenText(i).toLower();
    // A parameter follows "(" or ",", and a local variable follows "is", "declare" or the ";" of
    // the declaration before it. Comments in between have been passed over, so a remark above a
    // variable does not hide it.
    const bool symbolOk = r.TokenType(i) == editor::ttSymbol &&
                          (before == QLatin1String(";") || before == QLatin1String(",") || before == QLatin1String("("));
    if (!symbolOk && before != QLatin1String("is") && before != QLatin1String("declare")) {
        Accept = false;
        return;
    }
    // Any other token type after the name, such as a data type in "x number", settles the matter.
    // Only a type given by a plain name needs the look ahead below, since two names in a row can
    // also occur in a statement.
    if (r.TokenType(RefIdx + 1) != editor::ttIdentifier) return;
    // Moves to the last part of a dotted type name. In "r scott.emp%rowtype;" k goes from "scott"
    // over "." to "emp", and the increment after the loop puts it on "%".
    int k = RefIdx + 1;
    while (k + 1 < n && (r.TokenType(k + 1) == editor::ttIdentifier || r.TokenIs(k + 1, "."))) ++k;
    ++k;
    if (k >= n || r.TokenType(k) != editor::ttSymbol) {
        Accept = false;
        return;
    }
    const QString symbol = r.TokenText(k);
    // "%" must lead to "type" or "rowtype", so an attribute such as "%notfound" makes it no
    // declaration. A "%" that is the last token of the text is let through.
    if (symbol == QLatin1String("%") && k + 1 < n && !r.TokenIs(k + 1, "type") && !r.TokenIs(k + 1, "rowtype")) {
        Accept = false;
        return;
    }
    // ":" stands for ":=", as the symbol rule lists single characters. Any other symbol after the
    // type name, such as "=" or "(", refuses the rule.
    for (const char* ok : {";", ",", ")", "%", ":"})
        if (symbol == QLatin1String(ok)) return;
    Accept = false;
}

// ---- Token scanners: the statement splitter's own ----

// Strings: '..', n'..', q'[..]', nq'{..}'; a double-quoted name is a name.
int ScanString(const QString& text, int pos)
{
    // A scanner returns the position after the token, or -1 when its token does not start here.
    // The first character is tested because QuotedEnd is also used for double quotes, and those
    // must become names and not strings.
    const QChar c = text[pos];
    if (c != u'\'' && c != u'q' && c != u'Q' && c != u'n' && c != u'N') return -1;
    return dac::TOraScriptParser::QuotedEnd(text, pos);
}

// A name in double quotes that closes on its line; any other quote stays in the name run.
int ScanQuotedName(const QString& text, int pos)
{
    if (text[pos] != u'"') return -1;
    const int end = dac::TOraScriptParser::QuotedEnd(text, pos);
    for (int k = pos + 1; k < end; ++k)
        if (text[k] == u'\n' || text[k] == u'\r') return -1;
    // For "Emp" in quotes at position 0 the end is 5 and the character at 4 is the closing quote,
    // so 5 is returned. The test end <= pos + 1 comes first for two reasons: it catches a negative
    // end before it is used as an index, and it stops a lone quote from being taken as its own
    // closing one.
    return end <= pos + 1 || text[end - 1] != u'"' ? -1 : end;
}

int ScanLineComment(const QString& text, int pos)
{
    return text[pos] == u'-' ? dac::TOraScriptParser::CommentEnd(text, pos) : -1;
}

int ScanBlockComment(const QString& text, int pos)
{
    return text[pos] == u'/' ? dac::TOraScriptParser::CommentEnd(text, pos) : -1;
}

void AddTokenRules(editor::TSyntAnalyzer* a)
{
    using editor::TTokenMatch;
    // Adds a rule and returns a reference to the last element of the list, so that the caller can
    // set the remaining fields. Another add may move the elements, so each rule is completed
    // before the next one is added. The order of the calls matters where two rules can start with
    // the same character.
    auto add = [a](const char* name, TTokenMatch match, uint8_t type, int format) -> editor::TSyntTokenRule& {
        editor::TSyntTokenRule r;
        r.Name = QString::fromLatin1(name);
        r.Match = match;
        r.TokenType = type;
        r.Format = format;
        a->TokenRules.push_back(r);
        return a->TokenRules.back();
    };
    // Strings come before names so that q'[..]' and n'..' are one string.
    editor::TSyntTokenRule& string = add("String", TTokenMatch::Scanner, editor::ttString, fString);
    string.Scanner = ScanString;
    // Holds the same characters as the test in ScanString. A new string prefix has to be added in
    // both places.
    string.ScannerStarts = QStringLiteral("'qQnN");
    editor::TSyntTokenRule& name = add("Any name", TTokenMatch::NameRun, editor::ttIdentifier, fIdentifier);
    // These characters may stand in a name besides the usual ones, so "v$session" is one token.
    // The double quote is among them for quotes that ScanQuotedName turns down.
    name.Chars = QStringLiteral("$#\"");
    name.Scanner = ScanQuotedName;
    name.ScannerStarts = QStringLiteral("\"");
    // Both comment rules come before "Symbol", which also lists "-" and "/". For a single minus
    // the scanner gives -1 and the character is left to the symbol rule.
    editor::TSyntTokenRule& line = add("Comment 2", TTokenMatch::Scanner, editor::ttComment, fComment);
    line.Scanner = ScanLineComment;
    line.ScannerStarts = QStringLiteral("-");
    editor::TSyntTokenRule& block = add("Comment", TTokenMatch::Scanner, editor::ttComment, fComment);
    block.Scanner = ScanBlockComment;
    block.ScannerStarts = QStringLiteral("/");
    // Comes before "Integer", so that "1.5" is not split into 1, "." and 5.
    add("Float", TTokenMatch::Float, editor::ttFloat, fNumber);
    add("Integer", TTokenMatch::Integer, editor::ttInteger, fNumber);
    add("Symbol", TTokenMatch::OneOf, editor::ttSymbol, fSymbol).Chars = QStringLiteral("/,.;:()=<>+-*@%");
}

// Adds a rule whose conditions stand for consecutive tokens. The name is more than a label:
// Closes, ParentRule and BindGlobalRules refer to rules by this exact text, so renaming a rule
// means changing all of these places.
editor::TSyntBlockRule* Rule(editor::TSyntAnalyzer* a, const char* name, TSyntRuleKind kind, std::vector<TSyntCondition> conds)
{
    editor::TSyntBlockRule* r = a->AddBlockRule(QString::fromLatin1(name));
    r->Kind = kind;
    r->Conditions = std::move(conds);
    return r;
}

// The third argument is the name of the start rule that this end closes. Several ends may close
// the same start, as the three for "function start" do.
editor::TSyntBlockRule* End(editor::TSyntAnalyzer* a, const char* name, const char* closes, std::vector<TSyntCondition> conds)
{
    editor::TSyntBlockRule* r = Rule(a, name, TSyntRuleKind::RangeEnd, std::move(conds));
    r->Closes << QString::fromLatin1(closes);
    return r;
}

void AddBlockRules(editor::TSyntAnalyzer* a)
{
    using K = TSyntRuleKind;
    const uint32_t name = Ty(editor::ttIdentifier);
    const uint32_t keywordOrName = Ty(editor::ttKeyword) | name;

    auto* r = Rule(a, "PL/SQL Reserved words", K::Keyword, {OfType(keywordOrName)});
    r->Keywords = SyntReservedWords();
    r->KeywordType = editor::ttKeyword;
    r->Format = fReserved;
    r->Check = CheckReservedWord;
    // The mask also admits keywords, so a word that the rule above has already marked as reserved
    // can still become a data type.
    r = Rule(a, "Datatypes", K::Keyword, {OfType(keywordOrName | Ty(editor::ttDataType))});
    r->Keywords = SyntDataTypes();
    r->KeywordType = editor::ttDataType;
    r->Format = fDataTypes;

    // 2, 3: a run of comments; the range ends at the last of them.
    r = Rule(a, "Comment start", K::RangeStart, {OfType(Ty(editor::ttComment))});
    r->NotParent = true;
    r->SameRuleNests = false;
    // Comment runs and user regions get stack numbers of their own, 1 and 2, which keeps them
    // apart from the code blocks: a region may begin inside one block and end inside another.
    r->Stack = 1;
    r->Hidden = true;
    r->FoldFmt = QStringLiteral("%sz0 ...");
    TSyntCondition notComment = OfType(Ty(editor::ttComment));
    // Replaces the mask with its complement, which is every type but a comment. For two comments
    // followed by "x", the pair of comments does not match but the second comment with "x" does,
    // so the run ends at its last comment.
    notComment.Types = ~Ty(editor::ttComment);
    r = End(a, "Comment end", "Comment start", {OfType(Ty(editor::ttComment)), notComment});
    r->EndAt = 0;

    // 4, 5: "name [in] [out] [nocopy] type" (comments skipped).
    TSyntCondition ident = OfType(name);
    ident.Tags = {QStringLiteral("name"), QStringLiteral("path")};
    // The words "name" and "path" are accepted whatever their token type, so a parameter with one
    // of these names is still found.
    ident.TypesOrTags = true;
    TSyntCondition typeOrIdent = ident;
    typeOrIdent.Types |= Ty(editor::ttDataType);
    r = Rule(a, "variable", K::RangeStart,
             {Skip(ident), Opt(Skip(Word({"in"}))), Opt(Skip(Word({"out"}))), Opt(Skip(Word({"nocopy"}))), Skip(typeOrIdent)});
    r->Group = QStringLiteral("Variables");
    r->NotFoldable = true;
    r->Check = CheckVariable;
    // Keeps the comma in "number(10, 2)" from ending the variable, because an integer follows it.
    // The ")" after the 2 is followed by ";" or another non-integer and does end it.
    TSyntCondition notInteger;
    notInteger.Types = ~Ty(editor::ttInteger);
    r = End(a, "variable end", "variable", {Word({")", ",", ";"}), notInteger});
    r->EndAt = 0;

    r = Rule(a, "constant start", K::RangeStart, {OfType(name), Word({"constant"})});
    r->Group = QStringLiteral("Constants");
    r->NameFmt = QStringLiteral("%s1 %s-1");
    r->TreeImage = 4;
    r->NotFoldable = true;
    r = End(a, "constant end", "constant start", {Word({";"})});
    r->InnermostOnly = true;

    r = Rule(a, "package body", K::RangeStart, {Word({"package"}), Word({"body"}), OfType(name)});
    r->NameFmt = QStringLiteral("%s2 %s1 %s0 ");
    r->TreeImage = 0;
    r->NotFoldable = true;
    r->Strong = true;
    // Both tokens are needed: a ";" alone ends every statement inside the body, and only one
    // followed by "/" ends the package.
    r = End(a, "package end", "package body", {Word({";"}), Word({"/"})});
    r->PassStrong = true;

    r = Rule(a, "exception start", K::RangeStart, {Word({"exception"})});
    // Limits the rule to the inside of a "begin" block, so that the declaration "e exception;" in
    // a declare part does not open a handler section.
    r->ParentRule = QStringLiteral("begin");
    r->Hidden = true;
    r->FoldFmt = QStringLiteral("%sz0 ...");
    r = End(a, "exception end", "exception start", {Word({"end"})});
    r->InnermostOnly = true;
    // The same "end" also has to close the enclosing "begin", so the section stops before that
    // word and does not take it in.
    r->EndBefore = true;

    r = Rule(a, "begin", K::RangeStart, {Word({"begin"})});
    r->NotFoldable = true;
    r->NoNext = true;
    r->Strong = true;
    // Asks for ";" right after "end", so "end if;" and "end loop;" leave the block open.
    r = End(a, "end", "begin", {Word({"end"}), Word({";"})});
    r->InnermostOnly = true;

    r = Rule(a, "function start", K::RangeStart, {Word({"function", "procedure"})});
    r->HighlightInside = true;
    r->FoldFmt = QStringLiteral("%s0 %s1...");
    r->NameFmt = QStringLiteral("%s0 %s1");
    r->TreeImage = 5;
    r->Strong = true;
    // Handles "end p;", where the name has to be that of the function. The "begin" inside waits
    // for "end" with ";" and is still open at this point, which is why this end is set to pass
    // strong blocks. The two ends below handle a plain "end;" and a declaration without a body.
    r = End(a, "function end identifier", "function start", {Word({"end"}), OfType(name)});
    r->MatchName = true;
    r->PassStrong = true;
    r = End(a, "function end", "function start", {Word({"end"}), Word({";"})});
    r->InnermostOnly = true;
    r = End(a, "function end ;", "function start", {Word({";"})});
    r->InnermostOnly = true;
    r->Check = CheckFunctionEnd;

    r = Rule(a, "Function Separator", K::LineSeparator, {Word({"function", "procedure"})});
    r->ParentRule = QStringLiteral("package body");

    r = Rule(a, "(", K::RangeStart, {Word({"("})});
    r->Format = fBrackets;
    r->Hidden = true;
    r->HighlightBounds = true;
    r->FoldFmt = QStringLiteral("( ... )");
    r->NoNext = true;
    r = End(a, ")", "(", {Word({")"})});
    r->NoNext = true;

    // The first condition keeps "end case" from opening a new block. As it uses up one token,
    // StartAt = 1 puts the start on "case" itself. The rules for "if", "loop", "type", "cursor"
    // and "Select" are built the same way.
    r = Rule(a, "Case start", K::RangeStart, {NotWord({"end"}), Word({"case"})});
    r->StartAt = 1;
    r->Format = fCurrentBlock;
    r->HighlightBounds = true;
    r->Hidden = true;
    r->CloseText = QStringLiteral("END CASE;");
    r->NoNext = true;
    r->Strong = true;
    // A bare "end" is enough, because a CASE expression in SQL ends with it and the PL/SQL form
    // "end case" begins with it.
    r = End(a, "Case end", "Case start", {Word({"end"})});
    r->InnermostOnly = true;

    r = Rule(a, "if start", K::RangeStart, {NotWord({"end"}), Word({"if"})});
    r->StartAt = 1;
    r->Format = fCurrentBlock;
    r->HighlightBounds = true;
    r->NameFmt = QStringLiteral("%sz0");
    r->CloseText = QStringLiteral("END IF;");
    r->NoNext = true;
    r->Strong = true;
    End(a, "if end", "if start", {Word({"end"}), Word({"if"})});

    r = Rule(a, "Loop start", K::RangeStart, {NotWord({"end"}), Word({"loop"})});
    r->StartAt = 1;
    r->Format = fCurrentBlock;
    r->HighlightBounds = true;
    r->CloseText = QStringLiteral("END LOOP;");
    r->NoNext = true;
    r->Strong = true;
    End(a, "Loop end", "Loop start", {Word({"end"}), Word({"loop"})});

    // After "create", "replace" and the like, "type" belongs to a DDL statement and not to a
    // declaration in the code.
    r = Rule(a, "Type start", K::RangeStart, {NotWord({"alter", "create", "drop", "replace"}), Word({"type"}), OfType(name)});
    r->StartAt = 1;
    r->Group = QStringLiteral("Types");
    r->NameFmt = QStringLiteral("%s1 %s0");
    r->TreeImage = 3;
    End(a, "Type end", "Type start", {Word({";"})});

    // The second word must be a keyword or data type outside this list. "create or replace ..." is
    // therefore refused at "or", and "create procedure" at "procedure", which has a block rule of
    // its own.
    TSyntCondition ddlWhat = OfType(Ty(editor::ttKeyword) | Ty(editor::ttDataType));
    ddlWhat.Tags = {QStringLiteral("function"), QStringLiteral("in"), QStringLiteral("or"), QStringLiteral("out"),
                    QStringLiteral("package"), QStringLiteral("procedure"), QStringLiteral("trigger"), QStringLiteral("type")};
    ddlWhat.NotTags = true;
    r = Rule(a, "DDL start", K::RangeStart, {Word({"alter", "create", "drop", "rename", "truncate"}), ddlWhat});
    r->NotParent = true;
    r->SameRuleNests = false;
    r->NameFmt = QStringLiteral("%s0 %s-1 %s-2");
    r->TreeImage = 6;
    End(a, "DDL end", "DDL start", {Word({"/", ";"})});

    // "ref cursor" names a type and declares no cursor.
    r = Rule(a, "Cursor start", K::RangeStart, {NotWord({"ref"}), Word({"cursor"})});
    r->StartAt = 1;
    r->FoldFmt = QStringLiteral("%s0~s[is] ...");
    End(a, "Cursor end", "Cursor start", {Word({";"})});

    // The outer conditions sort out words that are only part of a larger statement: "start with"
    // in a hierarchical query is no WITH clause, and "update set" is a branch of MERGE.
    // CheckSelect then looks behind comments.
    r = Rule(a, "Select", K::RangeStart,
             {NotWord({"(", ")", "after", "all", "before", "intersect", "minus", "only", "or", "start", "union"}),
              Word({"delete", "merge", "select", "update", "with"}), NotWord({"set", "start", "timestamp"})});
    r->StartAt = 1;
    r->CloseAtEnd = true;
    r->Format = fReserved;
    r->FoldFmt = QStringLiteral("%s1 ...");
    r->NoNext = true;
    r->Check = CheckSelect;
    End(a, "Section End", "Select", {Word({"/", ";"})});

    TSyntCondition region = OfType(Ty(editor::ttComment));
    region.Prefixes = {QStringLiteral("/*region"), QStringLiteral("--region")};
    r = Rule(a, "User_Region", K::RangeStart, {region});
    r->Stack = 2;
    r->NameFmt = QStringLiteral("%sz0");
    r->FoldFmt = QStringLiteral("%sz0");
    // The rule above holds its own copy of the condition, so the variable can be given new
    // prefixes and used again for the end.
    region.Prefixes = {QStringLiteral("/*endregion"), QStringLiteral("--endregion")};
    End(a, "User_Region end", "User_Region", {region});

    r = Rule(a, "Insert start", K::RangeStart, {Word({"insert"}), Skip(Word({"all", "first", "into"}))});
    r->FoldFmt = QStringLiteral("%sz0 ...");
    End(a, "Insert end", "Insert start", {Word({"/", ";"})});
}

} // namespace

// Points all eleven variables at the rules of one analyzer, replacing any earlier binding. The
// names must be spelled exactly as in AddBlockRules, and the rules must have been added before the
// call.
void BindGlobalRules(editor::TSyntAnalyzer* a)
{
    rGlobVariable = a->BlockRuleByName(QStringLiteral("variable"));
    rGlobConst = a->BlockRuleByName(QStringLiteral("constant start"));
    rGlobCursor = a->BlockRuleByName(QStringLiteral("Cursor start"));
    rGlobType = a->BlockRuleByName(QStringLiteral("Type start"));
    rGlobFuncProc = a->BlockRuleByName(QStringLiteral("function start"));
    rGlobIf = a->BlockRuleByName(QStringLiteral("if start"));
    rGlobLoop = a->BlockRuleByName(QStringLiteral("Loop start"));
    rGlobSelect = a->BlockRuleByName(QStringLiteral("Select"));
    rGlobFuncSepr = a->BlockRuleByName(QStringLiteral("Function Separator"));
    rGlobLeftScb = a->BlockRuleByName(QStringLiteral("("));
    rGlobPackageBody = a->BlockRuleByName(QStringLiteral("package body"));
}

// Builds the analyzer as a child of owner, which deletes it in the usual Qt way. Each call also
// rebinds the global rule variables, so with several analyzers they belong to the one created
// last.
editor::TSyntAnalyzer* CreateSyntAnalyzerPLSQL(QObject* owner)
{
    auto* a = new editor::TSyntAnalyzer(QStringLiteral("PLSQL"), owner);
    a->setObjectName(QStringLiteral("SyntAnalyzerPLSQL"));
    a->Extensions = {QStringLiteral("sql"), QStringLiteral("pck")};
    a->LineComment = QStringLiteral("--");
    a->FullRefreshSize = 5000;
    // The order is kept, because token and block rules refer to formats by index.
    for (const TFormatRow& f : kFormats) {
        editor::TSyntFormat format;
        format.Name = QString::fromLatin1(f.Name);
        format.FontColor = f.Font;
        format.BgColor = f.Bg;
        format.Bold = f.Bold;
        format.Italic = f.Italic;
        a->Formats << format;
    }
    AddTokenRules(a);
    AddBlockRules(a);
    // Compiled at the first analysis, after the preferences have set its formats and rules.
    BindGlobalRules(a);
    // The variables never outlive the rules they point to (a later analyzer's
    // rules stay).
    QObject::connect(a, &QObject::destroyed, [mine = rGlobIf] {
        // If A is created and then B, the variables hold B's rules. When A goes, its saved pointer
        // differs from rGlobIf and nothing is reset. One variable is enough for the comparison
        // because BindGlobalRules sets all of them together. The saved pointer is only compared,
        // not followed.
        if (rGlobIf != mine) return;
        for (editor::TSyntBlockRule** r : {&rGlobVariable, &rGlobConst, &rGlobCursor, &rGlobType, &rGlobFuncProc,
                                           &rGlobIf, &rGlobLoop, &rGlobSelect, &rGlobFuncSepr, &rGlobLeftScb,
                                           &rGlobPackageBody})
            *r = nullptr;
    });
    return a;
}

// Makes an analyzer that relies on a built-in lexer, so no token or block rules are added. The
// lexer comes as an int and is cast unchecked, so the caller has to pass a valid TStockLexer
// value.
editor::TSyntAnalyzer* CreateStockAnalyzer(QObject* owner, const QString& objectName, const QString& lexerName,
                                           int stockLexer, const QStringList& extensions)
{
    auto* a = new editor::TSyntAnalyzer(lexerName, owner);
    a->setObjectName(objectName);
    a->StockLexer = editor::TSyntAnalyzer::TStockLexer(stockLexer);
    a->Extensions = extensions;
    a->Formats << editor::TSyntFormat{QStringLiteral("Default"), vcl::clWindowText};
    // Prepared at once, unlike the PL/SQL analyzer, as no rules are to be set afterwards. Lexer
    // and formats have to be in place before this call.
    a->Prepare();
    return a;
}

} // namespace UDM
