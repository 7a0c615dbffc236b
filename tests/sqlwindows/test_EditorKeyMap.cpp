// The editor's default key map in a script window, row by row: each row's key (or, for a row
// without one, the command itself) and what it changes in the editor: text, caret, selection,
// selection mode, folds, markers, scrolling.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UDM_SPR.h"
#include "core/UCompletionList.h"
#include "core/UFrmSearchAndReplaceText.h"
#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/AutoReplace.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/MacroRecorder.h"
#include "platform/editor/ParamCompletion.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

using B = QsciScintillaBase;
using editor::TKeyDispatcher;
using editor::TSyntaxMemo;

// Handed by reference to the Setup and Check of each row. One instance serves the whole run, so
// what a Setup stores in Saved is still there for the Check of the same row. The pointers are
// borrowed; the fixture's windows must outlive it.
struct TCtx {
    TSyntaxMemo* M;
    TKeyDispatcher* D;
    TFrmSQLWindow* W;
    testsupport::TScriptedUI* Ui;
    int Saved;   // a count a row's setup keeps for its check
    // Looks the command up by name and dereferences the result at once, so name must be a command
    // of the key map. The id belongs to the map, which is why rows name commands instead of
    // holding numbers.
    int Command(const char* name) const { return DM_Pref->SyntKeyMapping1->FindCommand(QLatin1String(name))->Command; }
    // Goes straight to the dispatcher without a key press. Rows use it to reach a starting state
    // through another command, or to run their own command a second time and see it switch back.
    void Run(const char* name) const { D->ExecuteCommand(Command(name)); }
    long Pos(int line, int column) const
    {
        return long(M->SendScintilla(B::SCI_POSITIONFROMLINE, long(line))) + column;
    }
    int Line() const { return int(M->SendScintilla(B::SCI_LINEFROMPOSITION, M->SendScintilla(B::SCI_GETCURRENTPOS))); }
    int Column() const { return M->CaretPos().X; }
    int FirstVisible() const { return int(M->SendScintilla(B::SCI_GETFIRSTVISIBLELINE)); }
    int XOffset() const { return int(M->SendScintilla(B::SCI_GETXOFFSET)); }
    int Mode() const { return int(M->SendScintilla(B::SCI_GETSELECTIONMODE)); }
    // True while plain caret moves extend the selection, the state that the Column Selection and
    // Line Selection commands leave behind. It is separate from Mode(), so rows that end a
    // selection mode check both.
    bool Extends() const { return M->SendScintilla(B::SCI_GETMOVEEXTENDSSELECTION) != 0; }
    bool Expanded(int line) const { return M->SendScintilla(B::SCI_GETFOLDEXPANDED, long(line)) != 0; }
    bool Visible(int line) const { return M->SendScintilla(B::SCI_GETLINEVISIBLE, long(line)) != 0; }
    // Going to a position also drops the selection. SCI_CHOOSECARETX then makes the new x position
    // the one that later up and down moves aim for; without it they could drift back to an older
    // column.
    void Caret(int line, int column) const
    {
        M->SendScintilla(B::SCI_GOTOPOS, Pos(line, column));
        M->SendScintilla(B::SCI_CHOOSECARETX);
    }
    // A column selection from (anchor) to (caret).
    void ExpectColumns(int aLine, int aColumn, int cLine, int cColumn) const
    {
        // The rectangle has its own anchor and caret in Scintilla, so these are asked for instead
        // of the ordinary selection's ends.
        EXPECT_TRUE(M->SendScintilla(B::SCI_SELECTIONISRECTANGLE));
        EXPECT_EQ(long(M->SendScintilla(B::SCI_GETRECTANGULARSELECTIONANCHOR)), Pos(aLine, aColumn));
        // Column -1: the line alone (the caret of a column selection at the text's end is
        // placed by its x position).
        const long caret = long(M->SendScintilla(B::SCI_GETRECTANGULARSELECTIONCARET));
        if (cColumn >= 0) EXPECT_EQ(caret, Pos(cLine, cColumn));
        else EXPECT_EQ(M->SendScintilla(B::SCI_LINEFROMPOSITION, caret), cLine);
    }
};

using TStep = std::function<void(TCtx&)>;

// One row of the table. The test loads Before, runs Setup, sends the key, compares the editor with
// After and last runs Check. Command may start as nullptr when a helper builds the row; named()
// then fills it in before the row joins the list.
struct TKeyCase {
    const char* Command;
    QString Before;   // the text; "|" is the caret, "^" the selection's anchor
    QString After;    // the same after the key; empty: Check alone
    // Runs after Before is loaded and ahead of the key, so it can still move the caret that Before
    // placed.
    TStep Setup = nullptr;
    // Runs after the comparison with After, so it may change the editor further, for instance by
    // repeating the command to see it undone.
    TStep Check = nullptr;
};

// Lines "line 0" to "line n-1", the caret at the start of line caretLine.
QString Lines(int n, int caretLine)
{
    QStringList out;
    for (int i = 0; i < n; ++i) out << (i == caretLine ? QStringLiteral("|line %1") : QStringLiteral("line %1")).arg(i);
    return out.join(u'\n');
}

// A line of 400 characters, wide enough to give the sideways moves and scrolls room, with the
// caret mark put in at caretColumn.
QString LongLine(int caretColumn)
{
    QString s(400, u'x');
    s.insert(caretColumn, u'|');
    return s;
}

// Loads a row's notation into the editor. Both marks are taken out before the text is set, and
// their places become the two ends of the selection.
void Apply(TSyntaxMemo* m, const QString& notation)
{
    QString text = notation;
    const int caret = int(text.indexOf(u'|'));
    text.remove(caret, 1);
    int anchor = int(text.indexOf(u'^'));
    if (anchor >= 0) text.remove(anchor, 1);
    // The caret's index was taken while "^" was still in the text, so it is one too high when the
    // anchor stands before it. For "a^bc|d" the caret is found at 4 and the anchor at 1; the text
    // becomes "abcd" and the caret 3. An anchor behind the caret, as in "|ab^c", needs no
    // correction, because "|" was already gone when it was looked up.
    const int at = anchor >= 0 && anchor < caret ? caret - 1 : caret;
    // Without "^" both ends fall together, which is a plain caret.
    if (anchor < 0) anchor = at;
    m->SetText(text);
    // The first argument is the anchor and the second the caret, so a selection can run backwards.
    // Scintilla counts bytes, hence the conversion from character positions.
    m->SendScintilla(B::SCI_SETSEL, m->CharToBytePos(anchor), m->CharToBytePos(at));
    m->SendScintilla(B::SCI_CHOOSECARETX);   // up and down keep this column
}

// The reverse of Apply: writes the editor's text with the marks in it, so that a result can be
// compared with a row as one string.
QString Show(TSyntaxMemo* m)
{
    QString text = m->Text();
    const int caret = m->ByteToCharPos(long(m->SendScintilla(B::SCI_GETCURRENTPOS)));
    const int anchor = m->ByteToCharPos(long(m->SendScintilla(B::SCI_GETANCHOR)));
    // The mark further back is put in first, since an insertion shifts whatever follows it. With
    // "abcd", anchor 1 and caret 3, the caret goes in first as "abc|d" and then the anchor as
    // "a^bc|d"; a backward selection takes the other order.
    if (anchor != caret && anchor > caret) text.insert(anchor, u'^');
    text.insert(caret, u'|');
    if (anchor != caret && anchor < caret) text.insert(anchor, u'^');
    // Line ends are made uniform last, because the positions above count the text as the editor
    // holds it.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// A PL/SQL block whose lines 1 and 2 begin folds once the analyzer has published them.
const QString kBlock = QStringLiteral("begin\n  if x then\n    if y then\n      null;\n    end if;\n  end if;\nend;");
void WaitForFolds(TCtx& c)
{
    // Fold levels arrive some time after the text is set, so this polls until both lines carry the
    // header flag. A fold command sent earlier would find nothing to fold.
    EXPECT_TRUE(testsupport::WaitUntil([&c] {
        return (c.M->SendScintilla(B::SCI_GETFOLDLEVEL, 1L) & B::SC_FOLDLEVELHEADERFLAG) != 0
            && (c.M->SendScintilla(B::SCI_GETFOLDLEVEL, 2L) & B::SC_FOLDLEVELHEADERFLAG) != 0;
    }));
}

QList<TKeyCase> Cases()
{
    // The lambdas in these rows run after this function has returned, so they capture their values
    // by copy.
    QList<TKeyCase> k;
    // Navigation
    k.append({"Left", "ab|c", "a|bc"});
    k.append({"Right", "a|bc", "ab|c"});
    k.append({"Up", "xxx\nx|xx", "x|xx\nxxx"});
    k.append({"Down", "x|xx\nxxx", "xxx\nx|xx"});
    k.append({"Word Left", "alpha beta|", "alpha |beta"});
    k.append({"Word Right", "|alpha beta", "alpha |beta"});
    const auto pageMove = [](int from, int sign, bool select, bool column) {
        return TKeyCase{nullptr, Lines(300, from), {}, nullptr, [from, sign, select, column](TCtx& c) {
                            // A page keeps one line of the last in view.
                            const int page = int(c.M->SendScintilla(B::SCI_LINESONSCREEN)) - 1;
                            // On a window only a line or two high, a page would be so small that
                            // the next check proved little.
                            EXPECT_GT(page, 1);
                            EXPECT_EQ(c.Line(), from + sign * page);
                            // A column selection straight down one column has no width and
                            // therefore holds no text, so the rectangle flag counts as a selection
                            // too.
                            EXPECT_EQ(c.M->hasSelectedText() || c.M->SendScintilla(B::SCI_SELECTIONISRECTANGLE) != 0, select);
                            // The caret's column is passed as -1, so just its line is compared.
                            if (column) c.ExpectColumns(from, 0, from + sign * page, -1);
                        }};
    };
    // The row builders that leave Command empty describe a movement and not a command, so one
    // builder can serve the plain, selecting and column variants. This gives the copy its name.
    const auto named = [](TKeyCase c, const char* name) {
        c.Command = name;
        return c;
    };
    k.append(named(pageMove(150, -1, false, false), "Page Up"));
    k.append(named(pageMove(150, 1, false, false), "Page Down"));
    const auto pageEdge = [](bool top, bool select, bool column) {
        return TKeyCase{nullptr, Lines(300, 150), {},
                        [](TCtx& c) { c.M->SendScintilla(B::SCI_SETFIRSTVISIBLELINE, 148L); },
                        [top, select, column](TCtx& c) {
                            const int page = int(c.M->SendScintilla(B::SCI_LINESONSCREEN));
                            // The last line in view is the first plus the page less one: with 30
                            // lines on screen, 148 + 30 - 1 = 177. Here the whole page counts,
                            // unlike in pageMove.
                            const int to = top ? 148 : 148 + page - 1;
                            EXPECT_EQ(c.Line(), to);
                            EXPECT_EQ(c.M->hasSelectedText() || c.M->SendScintilla(B::SCI_SELECTIONISRECTANGLE) != 0, select);
                            if (column) c.ExpectColumns(150, 0, to, -1);
                        }};
    };
    k.append(named(pageEdge(true, false, false), "Top of Page"));
    k.append(named(pageEdge(false, false, false), "Bottom of Page"));
    k.append({"Begin of Text", "ab\nc|d", "|ab\ncd"});
    k.append({"End of Text", "a|b\ncd", "ab\ncd|"});
    k.append({"First Char", "  ab|c", "  |abc"});
    k.append({"Last Char", "a|bc\nd", "abc|\nd"});
    k.append({"Begin of Line", "  ab|c", "|  abc"});
    k.append({"End of Line", "a|bc\nd", "abc|\nd"});
    // Builds a row that moves a page sideways within the long line. The width of a page depends on
    // font and window, so the check asks for a move of more than ten columns in the right
    // direction and not for an exact place.
    const auto sideways = [](int from, bool right, bool select, bool column) {
        return TKeyCase{nullptr, LongLine(from) + QStringLiteral("\nxx"), {}, nullptr, [from, right, select, column](TCtx& c) {
                            EXPECT_EQ(c.Line(), 0);
                            if (right) EXPECT_GT(c.Column(), from + 10);
                            else EXPECT_LT(c.Column(), from - 10);
                            EXPECT_EQ(c.M->hasSelectedText() || c.M->SendScintilla(B::SCI_SELECTIONISRECTANGLE) != 0, select);
                            if (column) c.ExpectColumns(0, from, 0, c.Column());
                        }};
    };
    k.append(named(sideways(300, false, false, false), "Page Left"));
    k.append(named(sideways(0, true, false, false), "Page Right"));
    // Normal selection
    k.append({"Sel Left", "ab|c", "a|b^c"});
    k.append({"Sel Right", "a|bc", "a^b|c"});
    k.append({"Sel Up", "xxx\nx|xx", "x|xx\nx^xx"});
    k.append({"Sel Down", "x|xx\nxxx", "x^xx\nx|xx"});
    k.append({"Sel Word Left", "alpha beta|", "alpha |beta^"});
    k.append({"Sel Word Right", "|alpha beta", "^alpha |beta"});
    k.append(named(pageMove(150, -1, true, false), "Sel Page Up"));
    k.append(named(pageMove(150, 1, true, false), "Sel Page Down"));
    k.append(named(pageEdge(true, true, false), "Sel Top of Page"));
    k.append(named(pageEdge(false, true, false), "Sel Bottom of Page"));
    k.append({"Sel Begin of Text", "ab\nc|d", "|ab\nc^d"});
    k.append({"Sel End of Text", "a|b\ncd", "a^b\ncd|"});
    k.append({"Sel First Char", "  ab|c", "  |ab^c"});
    k.append({"Sel Last Char", "a|bc\nd", "a^bc|\nd"});
    k.append({"Sel Begin of Line", "  ab|c", "|  ab^c"});
    k.append({"Sel End of Line", "a|bc\nd", "a^bc|\nd"});
    k.append(named(sideways(300, false, true, false), "Sel Page Left"));
    k.append(named(sideways(0, true, true, false), "Sel Page Right"));
    // Column selection
    const QString grid = QStringLiteral("abcd\nefgh\nijkl");
    // Builds a column selection row. The notation cannot tell a rectangle from an ordinary
    // selection, so After stays empty, Setup places the caret by line and column, and
    // ExpectColumns judges the result.
    const auto columns = [grid](const char* name, int line, int column, int toLine, int toColumn, QString text = {}) {
        return TKeyCase{name, text.isEmpty() ? grid : text, {}, [line, column](TCtx& c) { c.Caret(line, column); },
                        [line, column, toLine, toColumn](TCtx& c) { c.ExpectColumns(line, column, toLine, toColumn); }};
    };
    k.append(columns("Col Sel Left", 1, 2, 1, 1));
    k.append(columns("Col Sel Right", 0, 1, 0, 2));
    k.append(columns("Col Sel Up", 1, 2, 0, 2));
    k.append(columns("Col Sel Down", 0, 2, 1, 2));
    // From the end of "ef gh" at column 5, a word to the left is the start of "gh" at column 3.
    k.append(columns("Col Sel Word Left", 1, 5, 1, 3, QStringLiteral("ab cd\nef gh\nzzzzzzz")));
    k.append(columns("Col Sel Word Right", 0, 0, 0, 3, QStringLiteral("ab cd\nef gh")));
    k.append(named(pageMove(150, -1, true, true), "Col Sel Page Up"));
    k.append(named(pageMove(150, 1, true, true), "Col Sel Page Down"));
    k.append(named(pageEdge(true, true, true), "Col Sel Top of Page"));
    k.append(named(pageEdge(false, true, true), "Col Sel Bottom of Page"));
    k.append(columns("Col Sel Begin of Text", 1, 2, 0, 0));
    k.append(columns("Col Sel End of Text", 0, 1, 2, -1));
    // The first character is the first one that is not blank, at column 2 after two spaces; Begin
    // of Line below goes on to column 0 in the same text.
    k.append(columns("Col Sel First Char", 1, 4, 1, 2, QStringLiteral("  abc\n  def")));
    k.append(columns("Col Sel Last Char", 0, 1, 0, 4));
    k.append(columns("Col Sel Begin of Line", 1, 4, 1, 0, QStringLiteral("  abc\n  def")));
    k.append(columns("Col Sel End of Line", 0, 1, 0, 4));
    k.append(named(sideways(300, false, true, true), "Col Sel Page Left"));
    k.append(named(sideways(0, true, true, true), "Col Sel Page Right"));
    // Scrolling: the caret stays, the view moves.
    const auto scroll = [](const char* name, int first, std::function<bool(int before, int after, int page)> moved) {
        return TKeyCase{name, Lines(300, 150), {}, [first](TCtx& c) { c.M->SendScintilla(B::SCI_SETFIRSTVISIBLELINE, long(first)); },
                        [first, moved](TCtx& c) {
                            EXPECT_EQ(c.Line(), 150);
                            EXPECT_TRUE(moved(first, c.FirstVisible(), int(c.M->SendScintilla(B::SCI_LINESONSCREEN))))
                                << first << " -> " << c.FirstVisible();
                        }};
    };
    k.append(scroll("Scroll Up", 148, [](int b, int a, int) { return a == b - 1; }));
    k.append(scroll("Scroll Down", 148, [](int b, int a, int) { return a == b + 1; }));
    k.append(scroll("Scroll Page Up", 100, [](int b, int a, int p) { return a == b - p; }));
    k.append(scroll("Scroll Page Down", 100, [](int b, int a, int p) { return a == b + p; }));
    k.append(scroll("Scroll to Begin", 100, [](int, int a, int) { return a == 0; }));
    k.append(scroll("Scroll to End", 100, [](int, int a, int p) { return a == 300 - p; }));
    // The horizontal counterpart of scroll. Offsets are in pixels, so the conditions below are
    // mostly bounds and not exact values. Both lines are long, which gives the view something to
    // scroll across.
    const auto scrollX = [](const char* name, int x, std::function<bool(int before, int after)> moved) {
        return TKeyCase{name, LongLine(0) + QStringLiteral("\n") + LongLine(0).remove(u'|'), {},
                        [x](TCtx& c) { c.M->SendScintilla(B::SCI_SETXOFFSET, long(x)); },
                        [x, moved](TCtx& c) {
                            EXPECT_EQ(c.Column(), 0);
                            EXPECT_TRUE(moved(x, c.XOffset())) << x << " -> " << c.XOffset();
                        }};
    };
    // The offset must stay above 0, which tells a small step from a jump to the left edge.
    k.append(scrollX("Scroll Left", 200, [](int b, int a) { return a < b && a > 0; }));
    k.append(scrollX("Scroll Right", 200, [](int b, int a) { return a > b; }));
    // Starts far to the right so that a whole page fits before the left edge is reached.
    k.append(scrollX("Scroll Page Left", 1000, [](int b, int a) { return a < b - 100; }));
    k.append(scrollX("Scroll Page Right", 200, [](int b, int a) { return a > b + 100; }));
    k.append(scrollX("Scroll to Left", 200, [](int, int a) { return a == 0; }));
    k.append(scrollX("Scroll to Right", 0, [](int, int a) { return a > 1000; }));
    // Standard actions
    const auto clip = [](const char* text) { return [text](TCtx&) { EXPECT_EQ(QApplication::clipboard()->text(), QLatin1String(text)); }; };
    k.append({"Copy", "a^bc|d", "a^bc|d", nullptr, clip("bc")});
    k.append({"Cut", "a^bc|d", "a|d", nullptr, clip("bc")});
    k.append({"Paste", "a|d", "axy|d", [](TCtx&) { QApplication::clipboard()->setText(QStringLiteral("xy")); }});
    // Setup types the "b" that the key must take back, which is why Before and After are the same.
    k.append({"Undo", "a|", "a|", [](TCtx& c) { QTest::keyClicks(c.M, QStringLiteral("b")); }});
    // Typing and then undoing leaves one step to redo.
    k.append({"Redo", "a|", "ab|", [](TCtx& c) {
                  QTest::keyClicks(c.M, QStringLiteral("b"));
                  c.M->undo();
              }});
    // The caret ends at the start of the text and the anchor at its end, so the whole text is
    // selected backwards.
    k.append({"Select All", "a|b\nc", "|ab\nc^"});
    // Deleting text
    k.append({"Back Delete Char", "ab|c", "a|c"});
    k.append({"Delete Char", "a|bc", "a|c"});
    // The blank after the word goes with it. Deleting backwards, in the next row, takes the word
    // alone and leaves the blank.
    k.append({"Delete Word", "alpha |beta gamma", "alpha |gamma"});
    k.append({"Back Delete Word", "alpha beta| gamma", "alpha | gamma"});
    k.append({"Delete to Line Begin", "ab|cd\nef", "|cd\nef"});
    k.append({"Delete Line", "ab\nc|d\nef", "ab\n|ef"});
    k.append({"Delete to Line End", "ab|cd\nef", "ab|\nef"});
    k.append({"Clear All", "ab|c", "|"});
    // Inserting text
    k.append({"New Line", "ab|cd", "ab\n|cd"});
    k.append({"Line Break", "ab|cd", "ab|\ncd"});
    // Indents and tabs
    k.append({"Indent", "a|b\ncd", {}, nullptr, [](TCtx& c) {
                  EXPECT_GT(c.M->LineText(0).size(), 2);
                  EXPECT_EQ(c.M->LineText(0).trimmed(), QStringLiteral("ab"));
                  EXPECT_EQ(c.Column(), c.M->LineText(0).size() - 1);
                  EXPECT_EQ(c.M->LineText(1), QStringLiteral("cd"));
              }});
    // Setup indents through the editor and then puts the caret between the two letters, so the row
    // works for whatever indent width is set.
    k.append({"Unindent", "ab|", "a|b", [](TCtx& c) {
                  c.M->indent(0);
                  c.Caret(0, int(c.M->LineText(0).size()) - 1);
              }});
    // Accepts spaces as well as a tab character between the letters; Insert Tab Char below must
    // give a real tab.
    k.append({"Tab Key", "a|b", {}, nullptr, [](TCtx& c) {
                  EXPECT_TRUE(QRegularExpression(QStringLiteral("^a\\s+b$")).match(c.M->LineText(0)).hasMatch())
                      << c.M->LineText(0).toStdString();
              }});
    k.append({"Insert Tab Char", "a|b", "a\t|b"});
    // Selection modes
    k.append({"Toggle Insert Mode", "a|bc", {}, nullptr, [](TCtx& c) {
                  EXPECT_TRUE(c.M->SendScintilla(B::SCI_GETOVERTYPE));
                  QTest::keyClicks(c.M, QStringLiteral("X"));
                  EXPECT_EQ(Show(c.M), QStringLiteral("aX|c"));
              }});
    // Starts from a rectangular mode, so that both the return to a stream selection and the end of
    // extending moves can be seen.
    k.append({"Normal Selection", "a|bc", "a|bc", [](TCtx& c) { c.M->SendScintilla(B::SCI_SETSELECTIONMODE, long(B::SC_SEL_RECTANGLE)); },
              [](TCtx& c) {
                  EXPECT_EQ(c.Mode(), B::SC_SEL_STREAM);
                  EXPECT_FALSE(c.Extends());
              }});
    k.append({"Column Selection", "ab\ncd|", {}, nullptr, [](TCtx& c) {
                  EXPECT_EQ(c.Mode(), B::SC_SEL_RECTANGLE);
                  // Plain caret moves now select columns.
                  QTest::keyClick(c.M, Qt::Key_Up);
                  QTest::keyClick(c.M, Qt::Key_Left);
                  c.ExpectColumns(1, 2, 0, 1);
              }});
    k.append({"Line Selection", "a|b\ncd", {}, nullptr, [](TCtx& c) {
                  EXPECT_EQ(c.Mode(), B::SC_SEL_LINES);
                  QTest::keyClick(c.M, Qt::Key_Down);
                  // Both lines are selected whole although the caret began in the middle of the
                  // first.
                  EXPECT_EQ(c.M->SelText().replace(QLatin1String("\r\n"), QLatin1String("\n")), QStringLiteral("ab\ncd"));
              }});
    // The key marks position 1; the check then moves to 3 and marks the end, which selects the
    // text between. The next row does the same with the start mark in Setup, so that its own key
    // sets the end.
    k.append({"Mark Selection Start", "a|bcd", {}, nullptr, [](TCtx& c) {
                  c.Caret(0, 3);
                  c.Run("Mark Selection End");
                  EXPECT_EQ(Show(c.M), QStringLiteral("a^bc|d"));
              }});
    k.append({"Mark Selection End", "a|bcd", "a^bc|d", [](TCtx& c) {
                  c.Run("Mark Selection Start");
                  c.Caret(0, 3);
              }});
    // Setup turns column selection on first, so the key has a mode to leave as well as a selection
    // to drop.
    k.append({"Reset Selection", "a^bc|d", "abc|d", [](TCtx& c) { c.Run("Column Selection"); c.Caret(0, 3); },
              [](TCtx& c) {
                  EXPECT_EQ(c.Mode(), B::SC_SEL_STREAM);
                  EXPECT_FALSE(c.Extends());
              }});
    // Overwriting is switched on beforehand, because the reset between rows leaves insert mode on
    // and the command would have nothing to change.
    k.append({"Insert Mode", "a|bc", "a|bc", [](TCtx& c) { c.M->SendScintilla(B::SCI_SETOVERTYPE, 1L); },
              [](TCtx& c) { EXPECT_FALSE(c.M->SendScintilla(B::SCI_GETOVERTYPE)); }});
    k.append({"Overwrite Mode", "a|bc", "a|bc", nullptr, [](TCtx& c) { EXPECT_TRUE(c.M->SendScintilla(B::SCI_GETOVERTYPE)); }});
    // Change case
    k.append({"Selection Upper Case", "a^bc|d", "a^BC|d"});
    k.append({"Selection Lower Case", "A^BC|D", "A^bc|D"});
    // The whole word around the caret changes, on both sides of it, and the caret keeps its place.
    k.append({"Word Upper Case", "one tw|o three", "one TW|O three"});
    k.append({"Word Lower Case", "ONE TW|O", "ONE tw|o"});
    k.append({"Word Toggle Case", "one Tw|O", "one tW|o"});
    k.append({"Word Title Case", "one tW|O", "one Tw|o"});
    k.append({"Selection Toggle Case", "^aBc|", "^AbC|"});
    k.append({"Selection Title Case", "^hello wORLD|", "^Hello World|"});
    // Text folding
    const auto fold = [](const char* name, TStep more, TStep check) {
        return TKeyCase{name, QStringLiteral("|") + kBlock, {}, [more](TCtx& c) {
                            WaitForFolds(c);
                            if (more) more(c);
                        },
                        check};
    };
    k.append(fold("Toggle Collapse Nearest", [](TCtx& c) { c.Caret(3, 5); }, [](TCtx& c) {
        EXPECT_FALSE(c.Expanded(2));
        EXPECT_TRUE(c.Expanded(1));
        EXPECT_FALSE(c.Visible(3));
        EXPECT_EQ(c.Line(), 2);   // the caret is not left in hidden text
    }));
    k.append(fold("Toggle Collapse", [](TCtx& c) { c.Caret(1, 0); }, [](TCtx& c) {
        EXPECT_FALSE(c.Expanded(1));
        EXPECT_FALSE(c.Visible(2));
    }));
    k.append(fold("Collapse", [](TCtx& c) { c.Caret(3, 5); }, [](TCtx& c) {
        EXPECT_FALSE(c.Expanded(2));
        EXPECT_TRUE(c.Expanded(1));
    }));
    // The inner fold is closed first, so that there is something to open.
    k.append(fold("Expand", [](TCtx& c) {
        c.Caret(2, 0);
        c.M->SendScintilla(B::SCI_FOLDLINE, 2L, long(B::SC_FOLDACTION_CONTRACT));
    }, [](TCtx& c) {
        EXPECT_TRUE(c.Expanded(2));
        EXPECT_TRUE(c.Visible(3));
    }));
    k.append(fold("Full Collapse", [](TCtx& c) { c.Caret(3, 5); }, [](TCtx& c) {
        EXPECT_FALSE(c.Expanded(1));
        EXPECT_FALSE(c.Expanded(2));
        EXPECT_EQ(c.Line(), 1);
    }));
    k.append(fold("Full Expand", [](TCtx& c) { c.M->SendScintilla(B::SCI_FOLDALL, long(B::SC_FOLDACTION_CONTRACT)); },
                  [](TCtx& c) {
                      EXPECT_TRUE(c.Expanded(1));
                      EXPECT_TRUE(c.Expanded(2));
                      EXPECT_TRUE(c.Visible(3));
                  }));
    k.append(fold("Collapse in Selection", [](TCtx& c) { c.M->SendScintilla(B::SCI_SETSEL, c.Pos(2, 0), c.Pos(4, 2)); },
                  [](TCtx& c) {
                      EXPECT_TRUE(c.Expanded(1));
                      EXPECT_FALSE(c.Expanded(2));
                  }));
    k.append(fold("Expand in Selection", [](TCtx& c) {
        c.M->SendScintilla(B::SCI_FOLDLINE, 2L, long(B::SC_FOLDACTION_CONTRACT));
        c.M->SendScintilla(B::SCI_SETSEL, c.Pos(0, 0), c.Pos(6, 0));
    }, [](TCtx& c) { EXPECT_TRUE(c.Expanded(2)); }));
    // Needs no further setup, because the reset between rows switches folding on. The second run
    // must bring it back.
    k.append(fold("Toggle Folding", nullptr, [](TCtx& c) {
        EXPECT_EQ(c.M->folding(), QsciScintilla::NoFoldStyle);
        c.Run("Toggle Folding");
        EXPECT_NE(c.M->folding(), QsciScintilla::NoFoldStyle);
    }));
    // Bookmarks
    static const char* const kGoto[] = {"Goto Bookmark 0", "Goto Bookmark 1", "Goto Bookmark 2", "Goto Bookmark 3",
                                        "Goto Bookmark 4", "Goto Bookmark 5", "Goto Bookmark 6", "Goto Bookmark 7",
                                        "Goto Bookmark 8", "Goto Bookmark 9"};
    // Static, like the array above, so the rows can keep pointers into it and the lambdas can use
    // it without a capture after the function has returned.
    static const char* const kToggle[] = {"Toggle Bookmark 0", "Toggle Bookmark 1", "Toggle Bookmark 2", "Toggle Bookmark 3",
                                          "Toggle Bookmark 4", "Toggle Bookmark 5", "Toggle Bookmark 6", "Toggle Bookmark 7",
                                          "Toggle Bookmark 8", "Toggle Bookmark 9"};
    for (int n = 0; n < 10; ++n) {
        k.append({kToggle[n], "ab\nc|d", "ab\nc|d", nullptr, [n](TCtx& c) {
                      // The position counts the line break as one character: "ab" and the break
                      // make 3, and the "c" makes 4. A bookmark that is not set reads -1.
                      EXPECT_EQ(TFrmMDIChildWithScript::BookmarkCharPos(c.M, n), 4);
                      c.Run(kToggle[n]);   // again: off
                      EXPECT_EQ(TFrmMDIChildWithScript::BookmarkCharPos(c.M, n), -1);
                  }});
        k.append({kGoto[n], "ab\nc|d", "a|b\ncd", [n](TCtx& c) {
                      c.Caret(0, 1);
                      c.Run(kToggle[n]);
                      c.Caret(1, 1);
                  },
                  [n](TCtx& c) { c.Run(kToggle[n]); }});
    }
    // Markers
    k.append({"Drop Marker", "ab\nc|d", "ab\nc|d", nullptr, [](TCtx& c) {
                  EXPECT_EQ(c.D->Markers(), QList<int>({4}));
                  EXPECT_NE(c.M->markersAtLine(1), 0u);
              }});
    // Collecting takes the caret back to the dropped marker and removes it, both from the list and
    // from the line.
    k.append({"Collect Marker", "ab\nc|d", "ab\nc|d", [](TCtx& c) {
                  c.Run("Drop Marker");
                  c.Caret(0, 0);
              },
              [](TCtx& c) {
                  EXPECT_TRUE(c.D->Markers().isEmpty());
                  EXPECT_EQ(c.M->markersAtLine(1), 0u);
              }});
    // Caret and marker trade places: the marker was at 4 and the caret at 1, so afterwards the
    // caret is at 4 and the list holds 1.
    k.append({"Swap Marker", "ab\nc|d", "ab\nc|d", [](TCtx& c) {
                  c.Run("Drop Marker");
                  c.Caret(0, 1);
              },
              [](TCtx& c) { EXPECT_EQ(c.D->Markers(), QList<int>({1})); }});
    k.append({"Jump to Matching Bracket", "|(a)", "(a)|"});
    // Macros
    k.append({"Start Macro Recording", "|", {}, nullptr, [](TCtx& c) {
                  EXPECT_TRUE(DM_Pref->ecMacroRecorder1->IsRecording());
                  c.Run("Cancel Macro Recording");
              }});
    // One typed character makes one recorded step; the commands that start and stop the recording
    // are not counted.
    k.append({"Stop Macro Recording", "|", "x|", [](TCtx& c) {
                  c.Run("Start Macro Recording");
                  QTest::keyClicks(c.M, QStringLiteral("x"));
              },
              [](TCtx&) {
                  EXPECT_FALSE(DM_Pref->ecMacroRecorder1->IsRecording());
                  EXPECT_EQ(DM_Pref->ecMacroRecorder1->Count(), 1);
              }});
    // The recorder still holds a macro from an earlier row. Its length is saved first, and
    // cancelling must leave it the same, while the "x" typed meanwhile stays in the text.
    k.append({"Cancel Macro Recording", "|", "x|", [](TCtx& c) {
                  c.Saved = DM_Pref->ecMacroRecorder1->Count();
                  c.Run("Start Macro Recording");
                  QTest::keyClicks(c.M, QStringLiteral("x"));
              },
              [](TCtx& c) {
                  EXPECT_FALSE(DM_Pref->ecMacroRecorder1->IsRecording());
                  EXPECT_EQ(DM_Pref->ecMacroRecorder1->Count(), c.Saved);
              }});
    // The first "x" is typed while recording and the second comes from playing the macro.
    k.append({"Play Macro", "|", "xx|", [](TCtx& c) {
                  c.Run("Start Macro Recording");
                  QTest::keyClicks(c.M, QStringLiteral("x"));
                  c.Run("Stop Macro Recording");
              }});
    // Miscellaneous
    k.append({"Go to Line Number", "a|\nb\nc", "a\n|b\nc", [](TCtx& c) {
                  // The answer has to be registered before the key opens the dialog. Line numbers
                  // in the dialog start at 1, so "2" leads to the line holding "b".
                  c.Ui->OnDialog([](QDialog* d) {
                      d->findChild<QComboBox*>(QStringLiteral("CBNewLineNumber"))->setCurrentText(QStringLiteral("2"));
                      d->findChild<QPushButton*>(QStringLiteral("btnGoToNewLineNumber"))->click();
                  });
              }});
    // The command is a toggle: the key shows the blanks and line ends, and the second run must
    // hide them again.
    k.append({"Show Non Printed", "a|", "a|", nullptr, [](TCtx& c) {
                  EXPECT_NE(c.M->SendScintilla(B::SCI_GETVIEWWS), long(B::SCWS_INVISIBLE));
                  EXPECT_TRUE(c.M->SendScintilla(B::SCI_GETVIEWEOL));
                  c.Run("Show Non Printed");
                  EXPECT_EQ(c.M->SendScintilla(B::SCI_GETVIEWWS), long(B::SCWS_INVISIBLE));
              }});
    k.append({"Toggle Word Wrap", "a|", "a|", nullptr, [](TCtx& c) {
                  EXPECT_NE(c.M->wrapMode(), QsciScintilla::WrapNone);
                  c.Run("Toggle Word Wrap");
                  EXPECT_EQ(c.M->wrapMode(), QsciScintilla::WrapNone);
              }});
    // The margin starts at width 0, so the key must show the numbers and the second run hide them.
    k.append({"Show Line Numbers", "a|", "a|", [](TCtx& c) { c.M->setMarginWidth(0, 0); }, [](TCtx& c) {
                  EXPECT_GT(c.M->marginWidth(0), 0);
                  c.Run("Show Line Numbers");
                  EXPECT_EQ(c.M->marginWidth(0), 0);
              }});
    k.append({"Comment Lines", "a|b\ncd", {}, nullptr, [](TCtx& c) { EXPECT_EQ(c.M->LineText(0), QStringLiteral("--ab")); }});
    k.append({"Uncomment Lines", "--a|b\ncd", {}, nullptr, [](TCtx& c) { EXPECT_EQ(c.M->LineText(0), QStringLiteral("ab")); }});
    k.append({"Ascending Sort", "^c\nA\nb|", "^A\nb\nc|"});
    // Shows that case is ignored: by character code "C" would come last in descending order, not
    // first.
    k.append({"Descending Sort", "^a\nC\nb|", "^C\nb\na|"});
    // The marks are stripped before comparing, so the order of the lines counts and the caret and
    // selection after the move are left open. The same holds for the next row.
    k.append({"Moves Lines Up", "a\nb|", {}, nullptr, [](TCtx& c) { EXPECT_EQ(Show(c.M).remove(u'|').remove(u'^'), QStringLiteral("b\na")); }});
    k.append({"Moves Lines Down", "a|\nb", {}, nullptr, [](TCtx& c) { EXPECT_EQ(Show(c.M).remove(u'|').remove(u'^'), QStringLiteral("b\na")); }});
    k.append({"Duplicate Line", "a|b", "a|b\nab"});
    // Search and replace
    k.append({"Find Current Word Next", "fo|o bar foo", "foo bar ^foo|"});
    k.append({"Find Current Word Prior", "foo bar fo|o", "^foo| bar foo"});
    // The key alone moves nothing. The letters typed next go to the search and not into the text:
    // "ba" selects the first match, Ctrl+E the one in "baz", and Escape ends the search.
    k.append({"Incremental Search", "|foo bar baz", "|foo bar baz", nullptr, [](TCtx& c) {
                  EXPECT_TRUE(c.D->Searching());
                  QTest::keyClicks(c.M, QStringLiteral("ba"));
                  EXPECT_EQ(Show(c.M), QStringLiteral("foo ^ba|r baz"));
                  QTest::keyClick(c.M, Qt::Key_E, Qt::ControlModifier);   // the next one
                  EXPECT_EQ(Show(c.M), QStringLiteral("foo bar ^ba|z"));
                  QTest::keyClick(c.M, Qt::Key_Escape);
                  EXPECT_FALSE(c.D->Searching());
              }});
    const auto searchWindow = [](TCtx&) {
        // A failed ASSERT leaves just this lambda, but that is enough to keep the next line from
        // using a null pointer.
        ASSERT_TRUE(FrmSearchAndReplaceText);
        EXPECT_TRUE(FrmSearchAndReplaceText->isVisible());
    };
    k.append({"Find Dialog", "a|b", "a|b", nullptr, searchWindow});
    k.append({"Replace Dialog", "a|b", "a|b", nullptr, searchWindow});
    // Setup searches through the window, which finds the first "b". The key must then go on to the
    // second one with the same search text.
    k.append({"Find Next", "|ab ab", "ab a^b|", [](TCtx& c) {
                  UFrmSearchAndReplaceText::CreateSearchWindow(c.W, c.M);
                  FrmSearchAndReplaceText->cbSearchText->setCurrentText(QStringLiteral("b"));
                  FrmSearchAndReplaceText->bSearchNextClick();
                  EXPECT_EQ(Show(c.M), QStringLiteral("a^b| ab"));
              }});
    // Block operations
    k.append({"Copy Block to End", "^ab|\ncd", "ab\ncd^ab|"});
    // Only the block itself moves; its line break stays behind, so the text now begins with an
    // empty line.
    k.append({"Cut Block to End", "^ab|\ncd", "\ncd^ab|"});
    k.append({"Copy Block to Start", "ab\n^cd|", "^cd|ab\ncd"});
    k.append({"Cut Block to Start", "ab\n^cd|", "^cd|ab\n"});
    // The text becomes "xababy", with the first of the two copies selected.
    k.append({"Copy Block Above", "x^ab|y", "x^ab|aby"});
    // Tools
    k.append({"Auto Completion", "select * from |", {}, nullptr, [](TCtx& c) { EXPECT_TRUE(c.W->PanelDropDownList->isVisible()); }});
    // The list must offer as many records as there are templates, which tells it from a completion
    // list that merely happens to be open.
    k.append({"Code Templates", "|", {}, nullptr, [](TCtx& c) {
                  EXPECT_TRUE(c.W->PanelDropDownList->isVisible());
                  ASSERT_TRUE(DM_SPR);
                  EXPECT_EQ(c.W->MT_PopupData->RecordCount(), DM_SPR->MT_Template->RecordCount());
              }});
    k.append({"Code Parameters", "select substr(|) from dual", {}, nullptr,
              [](TCtx&) { EXPECT_TRUE(DM_Pref->ParamCompletion1->Visible()); }});
    // An entry has the form "short=long". Setting Items here replaces whatever the list held
    // before, so the row does not depend on other entries.
    k.append({"Auto Correct Current Word", "s*f|", "select * from|",
              [](TCtx&) { DM_Pref->SyntAutoReplace1->Items = {QStringLiteral("s*f=select * from")}; }});
    // The replacement follows the case of what was typed: "s*f" gives the text as stored, "S*F"
    // gives it in capitals. The caret keeps its place after the "u" although the text before it
    // has grown.
    k.append({"Auto Correct All Words", "s*f t; S*F u|", "select * from t; SELECT * FROM u|",
              [](TCtx&) { DM_Pref->SyntAutoReplace1->Items = {QStringLiteral("s*f=select * from")}; }});
    return k;
}

// Gives each test a main window with one active SQL window and its own preferences object. It also
// keeps the user's clipboard text, which the tests overwrite, and puts it back at the end.
class EditorKeyMap : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // A fatal failure in the base class returns from its SetUp only, so it has to be checked
        // here before going on.
        if (HasFatalFailure()) return;
        DM_Pref = new TDM_Pref();
        Clipboard = QApplication::clipboard()->text();
        W = OpenWindow();
        ASSERT_NE(W, nullptr);
        FrmMain->activateWindow();
        // Key events and focus depend on the window being active, so the test stops here if that
        // does not happen.
        ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMain));
    }
    void TearDown() override
    {
        // The search window goes before the script windows it was opened for. Deleting is harmless
        // if no test created it, since the pointer is then null.
        delete FrmSearchAndReplaceText.data();
        QApplication::clipboard()->setText(Clipboard);
        for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList()) {
            // The tests leave edited text behind, so the changed flag is cleared ahead of closing.
            // subWindowList() returns a copy, so closing windows does not disturb the loop.
            if (auto* w = qobject_cast<TFrmMDIChild*>(s->widget())) w->SetNeedSave(false);
            s->close();
        }
        Prefs().Reset();
        TSQLWindowFixture::TearDown();
        // Released last, after the windows and the base class's own cleanup; the pointer is
        // cleared because it is global.
        delete DM_Pref;
        DM_Pref = nullptr;
    }
    // Puts the editor back to its first state between rows.
    void Reset(TCtx& c)
    {
        // Popups and the search go first, then modes and view options, and the text last. A new
        // row that changes any other state has to restore it itself.
        TSyntaxMemo* m = c.M;
        if (W->PanelDropDownList->isVisible()) W->PanelDropDownList->CloseList(true);
        if (DM_Pref->ParamCompletion1->Visible()) DM_Pref->ParamCompletion1->Hide();
        if (FrmSearchAndReplaceText) FrmSearchAndReplaceText->hide();
        while (!c.D->Markers().isEmpty()) c.Run("Collect Marker");
        // Ends an incremental search, which would otherwise take the next row's keys as search
        // text.
        if (c.D->Searching()) QTest::keyClick(m, Qt::Key_Escape);
        m->SendScintilla(B::SCI_CANCEL);
        m->SendScintilla(B::SCI_SETSELECTIONMODE, long(B::SC_SEL_STREAM));
        // In Scintilla, setting a mode that is already active switches off the extending of the
        // selection, while setting a different one switches it on. The first call may therefore
        // leave it on, and this second one ends it.
        if (m->SendScintilla(B::SCI_GETMOVEEXTENDSSELECTION)) m->SendScintilla(B::SCI_SETSELECTIONMODE, long(B::SC_SEL_STREAM));
        m->SendScintilla(B::SCI_SETOVERTYPE, 0L);
        m->SendScintilla(B::SCI_FOLDALL, long(B::SC_FOLDACTION_EXPAND));
        // Undoes Toggle Folding, should a row have stopped halfway with folding off.
        m->setFolding(QsciScintilla::BoxedTreeFoldStyle);
        m->setWrapMode(QsciScintilla::WrapNone);
        m->SendScintilla(B::SCI_SETVIEWWS, long(B::SCWS_INVISIBLE));
        m->SendScintilla(B::SCI_SETVIEWEOL, 0L);
        m->SendScintilla(B::SCI_SETXOFFSET, 0L);
        m->SetText(QString());
        m->setFocus();
    }

    TFrmSQLWindow* W = nullptr;
    QString Clipboard;
};

// Walks the whole table in one window. It first makes sure that the table covers the map, then
// plays each row through the command's real key, so that both the binding and the effect are
// tested.
TEST_F(EditorKeyMap, EveryRowDoesWhatItsNameSaysFromItsKey)
{
    TSyntaxMemo* m = W->SMSQLWin;
    TKeyDispatcher* d = W->KeyDispatcherOf(m);
    ASSERT_TRUE(d);
    TCtx c{m, d, W, &Ui, 0};
    const QList<TKeyCase> cases = Cases();
    QSet<QString> covered;
    // Collects the names first, so that a command added to the map without a row here is reported
    // by name.
    for (const TKeyCase& k : cases) covered.insert(QLatin1String(k.Command));
    for (const editor::TKeyCommand& command : DM_Pref->SyntKeyMapping1->Commands())
        EXPECT_TRUE(covered.contains(command.Name)) << "no case for " << command.Name.toStdString();

    for (const TKeyCase& k : cases) {
        // Adds the command's name to any failure message within this turn of the loop, since the
        // checks are shared by many rows.
        SCOPED_TRACE(k.Command);
        const editor::TKeyCommand* command = DM_Pref->SyntKeyMapping1->FindCommand(QLatin1String(k.Command));
        // The opposite of the coverage check: a row whose name is not in the map ends the test
        // here.
        ASSERT_TRUE(command);
        Reset(c);
        Apply(m, k.Before);
        if (k.Setup) k.Setup(c);
        // A command without a key cannot be typed, so it is run by its id.
        if (command->Keys.isEmpty()) {
            d->ExecuteCommand(command->Command);
        } else {
            // Only the first of a command's key sequences is tried. A sequence may hold several
            // strokes, up to four in Qt, and each is clicked in turn.
            const QKeySequence keys = command->Keys.first();
            for (int i = 0; i < keys.count(); ++i) QTest::keyClick(m, keys[i].key(), keys[i].keyboardModifiers());
        }
        // An empty After means that the row has no text to compare. A row that expects an empty
        // editor writes "|" instead.
        if (!k.After.isEmpty()) { EXPECT_EQ(Show(m), k.After); }
        if (k.Check) k.Check(c);
        // The dispatcher must not be left waiting for the rest of a key sequence, or it would
        // swallow the first key of the next row.
        EXPECT_FALSE(d->Pending());
    }
    Reset(c);
    // Answers registered for dialogs must all have been used; one left over means that a dialog
    // did not open.
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

} // namespace

namespace {

// Ctrl+Tab is a row of the map: in an editor it indents, and the MDI area does not step to the
// other window; Ctrl+Shift+Tab, which the map leaves free, still steps through the windows.
TEST_F(EditorKeyMap, CtrlTabIsTheMapsWhileTheMdiAreaCyclesOnOtherKeys)
{
    TFrmSQLWindow* other = OpenWindow();
    ASSERT_NE(other, nullptr);
    QMdiSubWindow* mine = FrmMain->MdiArea()->activeSubWindow();
    // The window opened last is the active one, so W is the only other window to step to.
    ASSERT_EQ(mine->widget(), other);
    TSyntaxMemo* m = other->SMSQLWin;
    m->SetText(QStringLiteral("ab"));
    m->setFocus();
    // Ctrl is pressed and released as keys of their own, as on a real keyboard. The window check
    // comes after the release, since a switch started with Ctrl held may be completed only then.
    QTest::keyPress(m, Qt::Key_Control);
    QTest::keyClick(m, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(m, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_GT(m->LineText(0).size(), 2);
    EXPECT_EQ(m->LineText(0).trimmed(), QStringLiteral("ab"));
    EXPECT_EQ(FrmMain->MdiArea()->activeSubWindow(), mine);

    QTest::keyPress(m, Qt::Key_Control);
    // Qt reports Shift+Tab as Key_Backtab, so this is Ctrl+Shift+Tab.
    QTest::keyClick(m, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyRelease(m, Qt::Key_Control, Qt::ShiftModifier);
    // With two windows open, one step from the second leads to the first, W.
    EXPECT_EQ(FrmMain->MdiArea()->activeSubWindow()->widget(), W);
}

} // namespace
