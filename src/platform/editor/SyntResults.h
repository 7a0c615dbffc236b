#pragma once
// The analysis of one text by a TSyntAnalyzer: its tokens and its ranges. Plain
// C++ with no widget, so it runs headless. A text of up to FullRefreshSize
// characters is analysed whole after each edit; a longer one incrementally: an
// edit re-lexes from the token it touches until the new tokens meet the old
// ones again (same place, length and kind), and block analysis restarts from a
// checkpoint before the edit and runs on in slices (Continue). The results from
// the restart on are kept aside meanwhile: once the analysis stands past the
// changed tokens at a place where an old checkpoint stood with the same open
// ranges, what follows is the old results moved by the edit's token, range and
// line counts, and the analysis is complete there (a change of nesting runs on
// to the end). Every edit raises Generation, so a kept range handle can be told
// stale.
//
// Tokens carry start, length, type, format and word id; ranges are kept in
// opening order (rule, first and last token, parent, level), both packed
// (SyntStore.h, so tokens and ranges take under twice the text), with three stacks
// (code, comment runs, regions), with the separators, line starts and per-line
// fold depths. Checkpoints are every 2048 tokens and slices run 10 ms on the
// event loop (Completed at the end). Lexing is lazy: LexTo serves the lines asked
// for; a screen far beyond the tokens is lexed on its own (LexWindow) from a place a
// quick pass (no tokens kept) found to lie between tokens. An end rule looks at most 256 open ranges outward, so depth never makes
// a token's work grow.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntStore.h"

class QTimer;

namespace editor {

// A range as a caller keeps it: stale once the text changed.
struct TSyntRangeHandle {
    int Index = -1;
    quint64 Generation = 0;
};

class TSyntResults : public QObject {
    Q_OBJECT
public:
    explicit TSyntResults(TSyntAnalyzer* analyzer, QObject* owner = nullptr);
    ~TSyntResults() override;

    TSyntAnalyzer* Analyzer() const { return FAnalyzer; }
    const QString& Text() const { return FText; }
    // Replaces the whole text; analysis starts over.
    void SetText(const QString& text);
    // charPos: where the edit begins; removed: characters taken out there;
    // inserted: the text put in their place.
    void ApplyEdit(int charPos, int removed, const QString& inserted);
    // The same with the inserted text as UTF-8, decoded straight into the analysis' copy of
    // the text (a long text needs no buffer of its own on the way).
    void ApplyEditUtf8(int charPos, int removed, QByteArrayView inserted);

    // Work on the analysis for up to budgetMs (negative: to completion).
    // True when it is complete.
    bool Continue(int budgetMs);
    void AnalyzeToCompletion() { Continue(-1); }
    bool Complete() const;
    // Lexes (only) until the text up to charPos is in tokens.
    void LexTo(int charPos);
    // Characters in tokens so far.
    int LexedTo() const { return FLexedTo; }
    // The tokens from charFrom up to charTo (and the one that reaches into it), lexed apart
    // from the text's tokens: the same ones lexing from the start gives, found without
    // lexing all that comes before (a screen far ahead of the tokens is styled from them).
    void LexWindow(int charFrom, int charTo, std::vector<TSyntToken>& out);
    // Runs the slices by itself on the event loop (editors do).
    void SetBackground(bool value);
    // While a hold lives (a session restore putting back many windows) the background slices of
    // all analyses wait, so the windows come back first; lexing for what is painted goes on.
    struct THoldBackground {
        THoldBackground();
        ~THoldBackground();
        THoldBackground(const THoldBackground&) = delete;
        THoldBackground& operator=(const THoldBackground&) = delete;
    };

    quint64 Generation() const { return FGeneration; }

    // Tokens, in text order.
    int TokenCount() const { return FTokens.Size(); }
    // Past the ends: an empty token rather than a read outside the store.
    TSyntToken Token(int index) const { return index >= 0 && index < TokenCount() ? FTokens.Get(index) : TSyntToken(); }
    uint8_t TokenType(int index) const { return FTokens.Type(index); }
    QString TokenText(int index) const;
    QStringView TokenView(int index) const;
    bool TokenIs(int index, const char* lowerWord) const;   // any case
    // The token at or after a character position (TokenCount() when none).
    int TokenAtOrAfter(int charPos) const;
    // The token that contains charPos; -1 when none does.
    int TokenAt(int charPos) const;
    // The first token whose end is past charPos (TokenCount() when none).
    int FirstTokenEndingAfter(int charPos) const;

    // Ranges in the analyzer's order (by their opening).
    int RangeCount() const { return FRanges.Size(); }
    TSyntRange Range(int index) const { return FRanges.Get(index); }
    int RangeParent(int index) const { return FRanges.Parent(index); }
    const TSyntBlockRule* RangeRule(int index) const;
    int RangeStartPos(int index) const;
    int RangeEndPos(int index) const;   // the end of the text for an open range
    QString RangeName(int index) const;
    QString RangeFoldedText(int index) const;
    // The innermost range of a rule set that contains charPos; -1 when none.
    int RangeAt(int charPos, const std::vector<const TSyntBlockRule*>& rules = {}) const;
    // The first range (in order) whose first token is at or after this one.
    int FirstRangeFrom(int token) const;
    TSyntRangeHandle Handle(int index) const { return {index, FGeneration}; }
    bool IsStale(const TSyntRangeHandle& h) const { return h.Generation != FGeneration || h.Index < 0 || h.Index >= RangeCount(); }
    // Token indexes where a separator rule fired.
    const std::vector<int>& Separators() const { return FSeparators; }

    // Lines and their fold depth (of foldable ranges of more than one line),
    // valid for the whole text once Complete.
    int LineCount() const { return int(FLineStarts.size()); }
    int LineStart(int line) const { return FLineStarts[size_t(line)]; }
    int LineOf(int charPos) const;
    int FoldLevel(int line) const;
    bool FoldHeader(int line) const { return line + 1 < LineCount() && FoldLevel(line + 1) > FoldLevel(line); }
    // The range whose first line is this one and that folds (the outermost); -1 when none.
    int FoldRangeAtLine(int line) const;

    // Bytes held by tokens, ranges, lines and checkpoints.
    qint64 MemoryUsed() const;
    // Milliseconds spent in analysis since the last SetText.
    double AnalysisMs() const { return FAnalysisMs; }
    // The characters whose tokens the last edit changed, [From, To) of the new text; Kept: the
    // tokens past To are those before the edit, moved by it (what was styled there still is).
    struct TEditSpan {
        int From = 0;
        int To = 0;
        bool Kept = false;
    };
    TEditSpan LastEditSpan() const { return FEditSpan; }
    // Tokens the block analysis went through since the last edit (or SetText): what an edit
    // cost it.
    int TokensAnalysedSinceEdit() const { return FStepsSinceEdit; }

    // Applies a presentation format ("%sN", "%szN", "~s[w]") to a range.
    QString FormatRange(int index, const QString& fmt) const;

signals:
    // The whole text is analysed (tokens and ranges).
    void Completed();

private:
    // ApplyEdit's work: Place puts the inserted text in place of the Gone characters at At and
    // answers its characters.
    void Edit(int charPos, int removed, const std::function<int(int At, int Gone)>& Place);
    struct TCheckpoint {
        int Token;
        int RangeCount;
        int SeparatorCount;
        std::vector<int> Stacks[3];
    };

    TSyntAnalyzer* FAnalyzer;
    QPointer<TSyntAnalyzer> FAnalyzerGuard;
    int FAnalyzerRevision = -1;
    QString FText;
    TSyntTokenStore FTokens;
    int FLexedTo = 0;              // characters lexed; tokens cover [0, FLexedTo)
    bool FLexComplete = false;
    TSyntRangeStore FRanges;
    std::vector<int> FStacks[3];
    std::vector<int> FSeparators;
    std::vector<TCheckpoint> FCheckpoints;
    int FBlockTo = 0;              // tokens seen by the block analysis
    bool FBlockComplete = false;
    std::vector<int> FLineStarts;
    std::vector<int> FFoldDiff;    // per line: change of depth at its start
    // The depth (before the floor at 0) at every kFoldEvery-th line; a line's sums the rest.
    mutable std::vector<int> FFoldSums;
    mutable bool FFoldLevelsValid = false;
    quint64 FGeneration = 1;
    double FAnalysisMs = 0;
    QTimer* FTimer = nullptr;
    bool FBackground = false;

    // Places where the lexer is between tokens, every few thousand characters beyond the
    // tokens, found by a pass that keeps no tokens; a window is lexed from the nearest.
    std::vector<int> FLexMarks;
    int FMarkedTo = 0;             // the pass went this far (also between tokens)
    void MarkTo(int charPos);
    // An edit at charPos: marks after it move when the lexer met its old tokens again from
    // syncedFrom (new coordinates; -1 when it did not).
    void MoveMarks(int charPos, int delta, int syncedFrom);

    void Reset();
    void CheckAnalyzer();
    void RebuildLines();
    bool LexOne(int& pos, TSyntToken& t, bool words = true) const;
    void LexMore(int untilChar, int maxTokens);
    void RestartBlocks(int token);
    void BlockStep(int i);
    bool MatchRule(const TSyntBlockRule& r, int i, int& refIdx, std::vector<int>& at) const;
    bool MatchCondition(const TSyntAnalyzer::TCompiledCondition& c, int token) const;
    void OpenRange(const TSyntBlockRule& r, int first);
    bool CloseRange(const TSyntBlockRule& r, int last, int nameToken);
    void FoldAdd(int range);
    void FoldRemove(int range);
    // The lines a closed range's fold depth covers: [from, to) of FFoldDiff's indexes.
    bool FoldLines(int range, int& from, int& to) const;
    void ScheduleWork();
    void Finish();
    void FinishRoom();

    // The block analysis before an edit, from the checkpoint it restarted at (Base...) on, in
    // the old token, range and line numbers. Old tokens before DirtyFrom are the same tokens
    // now; those from DirtyTo on are now TokenDelta further; those between changed.
    struct TOldBlocks {
        bool Kept = false;           // an edit's mapping is set (between RestartBlocks and it: saved)
        int BaseToken = 0;
        int BaseRanges = 0;
        int BaseSeparators = 0;
        TSyntRangeStore Ranges;      // the old ranges from BaseRanges on
        std::vector<std::pair<int, int>> BaseLasts;   // the last tokens of the ranges open at the base
        std::vector<int> Separators; // from BaseSeparators on
        std::vector<TCheckpoint> Checkpoints;   // after the base
        std::vector<int> Stacks[3];  // at the end of the text
        std::vector<int> FoldDiff;   // per old line
        int DirtyFrom = 0, DirtyTo = 0, TokenDelta = 0, LineDelta = 0;
        size_t Next = 0;             // the old checkpoint to compare with next
    };
    std::unique_ptr<TOldBlocks> FOld;
    int FStepsSinceEdit = 0;
    TEditSpan FEditSpan;
    // Moves the complete analysis past the restart at cp aside (RestartBlocks).
    void KeepOldBlocks(const TCheckpoint& cp);
    // After the edit's re-lex: old tokens [dirtyFrom, dirtyTo) became the new ones up to
    // dirtyTo + tokenDelta; lineDelta lines came.
    void MapOldBlocks(bool kept, int dirtyFrom, int dirtyTo, int tokenDelta, int lineDelta);
    // The new analysis stands at the token of the next old checkpoint: when their open ranges
    // are the same, the old results past it join the new ones (true).
    int OldSyncToken() const;
    bool JoinOldBlocks();
    int MapOldToken(int t) const;
};

} // namespace editor
