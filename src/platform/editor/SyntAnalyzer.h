#pragma once
// A syntax analyzer that editors share: its named formats (the look of each
// kind of text: colours, bold, italic, whether it is highlighted at all, the
// case it is shown in), its token rules (how the text splits into tokens), its
// keyword lists and its block rules (the ranges it finds, with their
// conditions, closing, presentation, switches and pen). All of it is data the
// owner fills; the few decisions that need code are callbacks the owner
// installs (a scanner for a token rule, a check for a block rule). The
// analysis itself runs per text in TSyntResults (SyntResults.h); editors
// attached to an analyzer follow a change of it at once.
//
// Token rules are a name run, a scanner callback, float, integer or one of a
// list; block rules hold conditions in reading order, matched backwards from
// the token they fire at, a range start, end or separator, closing, parent and
// presentation formats ("%sN", "%szN", "~s[w]"). The program's PL/SQL analyzer
// is filled in core (UDM_SyntAnalyzer.cpp).

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/vcl/Graphics.h"

namespace editor {

class TSyntResults;

// How a format shows the case of its words (the text itself is never changed).
enum class TChangeCase { None, Upper, Lower, Toggle, Title };

struct TSyntFormat {
    QString Name;
    vcl::TColor FontColor = vcl::clWindowText;
    vcl::TColor BgColor = vcl::clNone;    // clNone: the editor's own background
    bool Bold = false;
    bool Italic = false;
    bool Enabled = true;                  // off: drawn as plain text
    TChangeCase ChangeCase = TChangeCase::None;
};

enum class TPenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

struct TSyntPen {
    vcl::TColor Color = vcl::clNone;
    int Width = 1;
    TPenStyle Style = TPenStyle::Solid;
};

// Token types the rules and checks speak of.
enum TSyntTokenType : uint8_t {
    ttUnknown = 0, ttComment = 1, ttKeyword = 2, ttSymbol = 3, ttString = 4,
    ttInteger = 5, ttFloat = 6, ttIdentifier = 7, ttDataType = 8,
};

// How a token rule recognises its token at a position.
enum class TTokenMatch {
    NameRun,      // a run of letters, digits, "_" and the rule's extra characters
    Scanner,      // the rule's Scanner callback
    Float,        // \d+\.?\d+e[+-]?\d+ or \d+\.\d+
    Integer,      // \d+
    OneOf,        // one character of the rule's Chars
};

struct TSyntTokenRule {
    QString Name;
    TTokenMatch Match = TTokenMatch::OneOf;
    uint8_t TokenType = ttUnknown;
    int Format = 0;              // index into Formats
    QString Chars;               // NameRun: extra characters; OneOf: the characters
    // Scanner: the index just past the token that begins at pos, or -1 when
    // none begins there. It reads the whole text (a string may run to its end).
    std::function<int(const QString& text, int pos)> Scanner;
    QString ScannerStarts;       // the scanner is asked only at these characters (all when empty)
};

// One condition of a block rule: what one token must be.
struct TSyntCondition {
    uint32_t Types = 0;          // bit per token type; 0: any type
    QStringList Tags;            // words (any case); empty: any word
    QStringList Prefixes;        // the token's text begins with one of these (any case)
    bool NotTags = false;        // the token must be none of Tags (a missing token passes)
    bool TypesOrTags = false;    // one of Types or one of Tags
    bool Optional = false;       // may be absent
    bool SkipComments = false;   // comment tokens before this one are passed over
};

enum class TSyntRuleKind { Keyword, RangeStart, RangeEnd, LineSeparator };

struct TSyntBlockRule;
// A block check: may clear Accept to cancel the rule at this place. RefIdx is
// the index of the match's first (earliest) token.
using TSyntBlockCheck = std::function<void(const TSyntResults& results, int RefIdx, bool& Accept)>;

struct TSyntBlockRule {
    QString Name;
    bool Enabled = true;
    bool DrawStaple = false;        // a line joining the start and end of the block
    bool UseCustomPen = false;      // drawn with Pen rather than the default one
    TSyntPen Pen;

    TSyntRuleKind Kind = TSyntRuleKind::RangeStart;
    std::vector<TSyntCondition> Conditions;   // reading order; the last is the token the rule fires at
    // Keyword: the list of words (by their lower-case text) and the token type they become.
    QStringList Keywords;
    uint8_t KeywordType = ttKeyword;
    int Format = -1;                // style of the matched tokens; -1: the token's own
    TSyntBlockCheck Check;

    // Range start: which condition's token starts the range; the rules that
    // can close it are named by the end rules (Closes).
    int StartAt = 0;
    bool NotParent = false;         // ranges inside take the parent of this one
    bool SameRuleNests = true;      // off: not opened again while its own range is innermost
    int Stack = 0;                  // ranges of another stack never close these (comments, regions)
    bool Strong = false;            // only end rules with PassStrong close past it
    QString ParentRule;             // opened only while the innermost range is of this rule
    bool CloseAtEnd = false;        // still open at the end of the text: ends at the last token
    // Presentation.
    QString NameFmt;                // "%sN", "%szN", "~s[w]"
    QString FoldFmt;
    QString Group;
    int TreeImage = -1;
    bool Hidden = false;            // not in the block tree
    bool NotFoldable = false;
    bool HighlightInside = false;   // the range is marked while the caret is in it
    bool HighlightBounds = false;   // its first and last tokens are marked
    QString CloseText;              // automatic closing text
    bool NoNext = false;            // later rules are not tried on this token

    // Range end.
    QStringList Closes;             // names of the start rules it closes
    bool InnermostOnly = false;     // closes only the innermost open range
    bool PassStrong = false;
    int EndAt = -1;                 // which condition's token ends the range; -1: the last
    bool EndBefore = false;         // the range ends one token before that
    bool MatchName = false;         // the token must equal the token after the range's first

    // Filled by TSyntAnalyzer::Prepare.
    int Index = -1;
    std::vector<int> ClosesIdx;
    int ParentIdx = -1;
};

// Compiled word information for the lexer: word ids of every tag and keyword.
struct TSyntWordInfo {
    uint16_t Id = 0;
    uint8_t KeywordType = 0;   // 0: not a keyword of a Keyword rule
    int KeywordRule = -1;
    int Format = -1;
};

class TSyntAnalyzer : public QObject {
    Q_OBJECT
public:
    TSyntAnalyzer(const QString& lexerName, QObject* owner = nullptr);
    ~TSyntAnalyzer() override;

    QString LexerName;
    QStringList Extensions;
    QString LineComment;
    // A text of up to this many characters is analysed whole after each edit.
    int FullRefreshSize = 5000;

    // A stock lexer of the editor component stands for this analyzer (Java,
    // XML, HTML); its rules are then empty.
    enum class TStockLexer { None, Java, XML, HTML };
    TStockLexer StockLexer = TStockLexer::None;

    // Formats by index; the first is the default format of plain text.
    QList<TSyntFormat> Formats;
    std::vector<TSyntTokenRule> TokenRules;
    // The rules, in the order they are tried. Pointers stay valid for the
    // analyzer's life, so callers may keep them.
    QList<TSyntBlockRule*> BlockRules;
    TSyntBlockRule* AddBlockRule(const QString& name);
    // The rule of that name (ignoring case); nullptr when none.
    TSyntBlockRule* BlockRuleByName(const QString& name) const;
    int FormatByName(const QString& name) const;

    // Tells the attached editors and results that formats or rules changed; the rules are
    // compiled again at their next use.
    void Changed();

    // The compiled form of the rules; built by Prepare, which the results call when the
    // analyzer is not prepared (new, or changed since).
    void Prepare();
    const TSyntWordInfo* Word(const QChar* s, int length) const;   // any case; nullptr when unknown
    const TSyntWordInfo& WordInfo(uint16_t id) const { return FWordById[id]; }
    uint16_t WordId(const QString& word) const;                   // 0 when unknown
    bool Prepared() const { return FPrepared; }
    struct TCompiledCondition {
        uint32_t Types;
        std::vector<uint16_t> Tags;
        QStringList Prefixes;
        bool NotTags, TypesOrTags, Optional, SkipComments;
    };
    const std::vector<TCompiledCondition>& Compiled(int rule) const { return FCompiled[size_t(rule)]; }
    int Revision() const { return FRevision; }
    // The format of names that are no keyword.
    int IdentifierFormat() const { return FIdentifierFormat; }
    // The rules (bit per index) worth trying on a token of this type and word.
    uint64_t CandidateRules(uint8_t type, uint16_t word) const
    {
        return FAlways | FByType[type < 9 ? type : 0] | (word < FByWord.size() ? FByWord[word] : 0);
    }

    // Per ASCII character, a bit per token rule: whether the rule may match there, whether its
    // scanner is asked there, and whether the character continues its name. Valid while the
    // analyzer has at most 32 token rules; the lexer otherwise asks each rule.
    struct TLexTable {
        bool Valid = false;
        uint32_t Start[128] = {};
        uint32_t Scan[128] = {};
        uint32_t Name[128] = {};
    };
    const TLexTable& LexTable() const { return FLexTable; }

signals:
    void Change();

private:
    bool FPrepared = false;
    int FRevision = 0;
    QHash<QString, TSyntWordInfo> FWords;   // lower-case text
    std::vector<TSyntWordInfo> FWordById;
    int FIdentifierFormat = 0;
    uint64_t FAlways = 0;
    uint64_t FByType[9] = {};
    std::vector<uint64_t> FByWord;
    TLexTable FLexTable;
    void PrepareLexTable();
    // The words again as an open-addressed table for the lexer's lookups: a slot holds an index
    // into FWordKeys plus one, 0 when free.
    struct TWordKey {
        uint32_t Hash;
        uint16_t Id;
        QString Lower;
    };
    std::vector<TWordKey> FWordKeys;
    std::vector<uint32_t> FWordSlots;
    void PrepareWordSlots();
    std::vector<std::vector<TCompiledCondition>> FCompiled;
    uint16_t Intern(const QString& lower);
};

} // namespace editor
