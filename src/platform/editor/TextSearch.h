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
    QString FError;

    // Plain text: the next (previous) occurrence in the byte range; Start -1 none.
    TBytes FindBytes(long From, long To, bool Backward) const;
    // Each occurrence in the byte range, in order, until Found answers false.
    template <typename F>
    void ForEachBytes(long From, long To, F&& Found) const;
    long LineStartOf(long pos) const;
    long LineEndOf(long pos) const;
    long ByteOf(int charPos) const;
    // The whole text as decoded (the highlighter's when there is one), kept in Hold otherwise.
    const QString& Decoded(QString& Hold) const;
    QString Expand(const QRegularExpressionMatch& m, const QString& Replacement) const;
    // Puts Text, lines whose breaks differ in number, in place of the lines of the bytes [From, To).
    void PutLines(long From, long To, const QByteArray& Text) const;
};

} // namespace editor
