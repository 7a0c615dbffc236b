#pragma once
// The editor's side of a TSyntAnalyzer: a QScintilla lexer that styles only
// the lines Scintilla asks for from the analysis of the editor's text (kept in
// step with every edit), sets fold levels, shows folded texts, marks the block
// and the brackets at the caret and the caret's function, and paints the
// separator lines and staples over the viewport.
//
// Styling goes through SCI_SETSTYLINGEX for the bytes asked for; fold levels are
// set for styled lines and, after the analysis completes, for all lines in
// slices; folded texts through SCI_TOGGLEFOLDSHOWTEXT (the memo takes the fold
// margin's clicks). "Current block", "()" and "Current function" are user styles
// of the editor's pool, marked over the visible lines at each caret move or
// scroll; separators and staples are painted by TSyntaxMemo::paintEvent
// (TSyntaxMemo::StapleHook gives the pen by level). Keyword case is Scintilla's
// style case.

#include <QPointer>
#include <utility>
#include <vector>
#include <Qsci/qscilexercustom.h>

#include "platform/editor/SyntResults.h"

class QPainter;
class QTimer;

namespace editor {

class TSyntaxMemo;

class TSyntLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    TSyntLexer(TSyntAnalyzer* analyzer, TSyntaxMemo* memo);
    ~TSyntLexer() override;

    const char* language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;

    TSyntResults* Results() const { return FResults; }
    // Colours, fonts and case of the styles from the analyzer's formats.
    void ApplyFormats();
    // Marks the blocks at the caret over the visible lines.
    void UpdateIndicators();
    // Gives the shown lines that were styled plainly their own styles (before each paint).
    void StyleShown();
    // Separators and staples of the visible lines.
    void Paint(QPainter& painter);
    // The bytes [From, To) replaced what were Removed characters, as one edit of the analysis
    // (the editor held Scintilla's events meanwhile).
    void SpanReplaced(int From, int To, int Removed);
    // The folded text of a fold header line; empty when it has none.
    QString FoldedText(int line) const;

    // Names of the user styles the lexer marks with.
    static QString FunctionRangeStyle() { return QStringLiteral("Current function"); }

private:
    TSyntAnalyzer* FAnalyzer;
    TSyntaxMemo* FMemo;
    TSyntResults* FResults;
    QTimer* FFoldTimer;
    int FFoldNext = 0;
    int FPendingDelete = 0;   // characters of a deletion announced before it happens
    QString FStylesDefined;
    std::vector<TSyntToken> FWindow;   // the tokens of a screen far ahead of the analysis
    // Byte runs styled plainly while a screen far below was styled; in order, apart.
    std::vector<std::pair<int, int>> FPlain;
    QTimer* FPlainTimer;
    void StyleBytes(int start, int end);
    void AddPlain(int from, int to);
    void StyleOver(int from, int to);
    void StylePlainSlice();
    int LineStartAt(long line) const;

    void Modified(int position, int type, const char* text, int length);
    // Styles the tokens an edit changed at once, and where the text after them kept its styles
    // Scintilla is told so: it does not style from the line's start to the view's end again.
    void StyleEdit(int position, int delta);
    long FStyledBefore = 0;    // Scintilla's end of styling before the edit
    bool FPlainAfter = false;  // a plainly styled run lay past the edit
    void DropPlainFrom(int position);
    void PublishFolds();
    void SetLineFold(int line);
};

} // namespace editor
