#pragma once
// Finding, counting and replacing a text in an editor: the engine behind the search window.
//
// Plain text goes through Scintilla's search in target (case sensitivity and
// whole words as Scintilla's search flags; for whole words "_", "$" and "#" count as word
// characters with letters and digits, the editor's own word characters are put back after
// each call; Scintilla folds ASCII letters only, so a text holding other letters is searched
// without case as the literal expression). A regular expression is a QRegularExpression run over the decoded text: the
// highlighter's copy (TSyntResults::Text) when the editor has one, else the text decoded once;
// a match's position comes back to Scintilla's bytes through the highlighter's line index
// (TSyntaxMemo::CharToBytePos without one). An invalid expression finds nothing and says why
// (ErrorText). Forward, the candidates are found in the document's bytes first (memmem, or
// ASCII folding without case) and each is put to Scintilla in a target of its own length.
//
// An expression reads the lines as the user does: every line break (CR LF, CR or LF) is one
// "\n" to it (a copy of the text is made only when it holds a CR), so "$" matches before any
// of them. An expression that names no line break itself (\n, \r, \R, \v) matches within a
// line: a match the whole text gave across a break is sought again in its line alone (so "\s+$"
// takes the blanks before a break, never the break). A match that covers a "\n" covers the
// whole break, and every line break a replacement puts in is the text's own (the break of its
// first line; the editor's end-of-line mode in a text of one line), so Replace All keeps the
// file's line-break style.
//
// Count and ReplaceAll walk the range once. ReplaceAll puts each replacement in on its own
// (TSyntaxMemo::ReplaceRanges: one undo step, markers kept, the lines that held an occurrence
// marked); when a line break comes or goes, it builds the new text of the lines from the first
// to the last occurrence and puts it in as one edit. Either is one undo step, whatever the
// number of occurrences. A read-only editor replaces nothing. A replacement of a regular expression may
// name groups as \0 to \9 ("\\" is a backslash).
//
// Ranges are character positions of the whole text as the editor's callers count them.

#include <QRegularExpression>
#include <QString>
#include <vector>

namespace editor {

class TSyntaxMemo;

struct TSearchOptions {
    QString Text;
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool RegularExpression = false;
};

// A found occurrence: character position and length; Start -1 when none.
struct TFoundText {
    int Start = -1;
    int Length = 0;
    bool Found() const { return Start >= 0; }
    int End() const { return Start + Length; }
};

class TTextSearch {
public:
    TTextSearch(TSyntaxMemo* Memo, const TSearchOptions& Options);

    // False for an empty text or an invalid regular expression.
    bool IsValid() const { return FValid; }
    // Why a regular expression is invalid; empty otherwise.
    QString ErrorText() const { return FError; }

    // The first occurrence that lies within [From, To); Backward: the last one.
    TFoundText Find(int From, int To, bool Backward = false) const;
    // The number of occurrences within [From, To).
    int Count(int From, int To) const;
    // Replaces an occurrence that Find gave (one undo step); answers the length of the
    // replacement put in, -1 when nothing was replaced (read-only, no longer an occurrence).
    int Replace(const TFoundText& Found, const QString& Replacement) const;
    // Replaces every occurrence within [From, To) in one edit; answers how many.
    int ReplaceAll(int From, int To, const QString& Replacement) const;

private:
    struct TBytes {
        long Start;
        long End;
    };
    TSyntaxMemo* FMemo;
    TSearchOptions FOptions;
    QRegularExpression FRegExp;
    QByteArray FUtf8;
    bool FValid = false;
    bool FGroups = false;   // the replacement may name groups (a regular expression was asked for)
    bool FAcrossLines = false;   // the expression names a line break: matches may span lines
    QString FError;

    // The text as an expression reads it: each line break one "\n".
    struct TView {
        QStringView Text;
        QString Hold;                 // the text when it is not the highlighter's own
        std::vector<int> CrLf;        // positions (in the editor's text) of the CR of each CR LF
        int ToView(int charPos) const;
        int ToText(int viewPos) const;
    };
    void MakeView(TView& View) const;
    // Each match of the expression within [From, To) (the editor's character positions): Found
    // gets its start and end in the view and the match, and answers false to stop.
    template <typename F>
    void ForEachMatch(const TView& View, int From, int To, F&& Found) const;
    // Line breaks of a replacement as the text's own.
    QString WithTextBreaks(const QString& Replacement) const;

    // Plain text: the next (previous) occurrence in the byte range; Start -1 none.
    TBytes FindBytes(long From, long To, bool Backward) const;
    // Each occurrence in the byte range, in order, until Found answers false.
    template <typename F>
    void ForEachBytes(long From, long To, F&& Found) const;
    long LineStartOf(long pos) const;
    long LineEndOf(long pos) const;
    long ByteOf(int charPos) const;
    QString Expand(const QRegularExpressionMatch& m, const QString& Replacement) const;
    // Puts Text, lines whose breaks differ in number, in place of the lines of the bytes [From, To).
    void PutLines(long From, long To, const QByteArray& Text) const;
};

} // namespace editor
