// The search engine of the search window on a plain editor (no highlighter): the options on
// one text with characters of several UTF-8 bytes, positions in characters, backward finds,
// ranges, replacement in one undo step, read-only editors and invalid expressions.

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/editor/TextSearch.h"

using namespace editor;

namespace {

const QString kText = QStringLiteral(
    "Select v_total, V_TOTAL$x, v_total# from dual;\n"
    "-- v_total of caf\u00e9 \u00fcn\u00efcode \U0001F600 v_total\n"
    "update t set v_total = v_total + 1;\n"
    "commit;\n");

class TextSearch : public ::testing::Test {
protected:
    void SetUp() override { Memo.SetText(kText); }
    TSyntaxMemo Memo;

    TTextSearch Search(const char* text, bool caseSensitive, bool whole, bool regExp)
    {
        return TTextSearch(&Memo, {QString::fromUtf8(text), caseSensitive, whole, regExp});
    }
};

} // namespace

TEST_F(TextSearch, OptionsCountAndFindOnOneText)
{
    const struct {
        const char* Text;
        bool Case, Whole, RegExp;
        int Count;
        const char* First;   // the text of the first occurrence
    } cases[] = {
        {"v_total", false, false, false, 7, "v_total"},
        {"V_TOTAL", false, false, false, 7, "v_total"},
        {"v_total", true, false, false, 6, "v_total"},
        {"V_TOTAL", true, false, false, 1, "V_TOTAL"},
        // "$" and "#" belong to words: V_TOTAL$x and v_total# are other words.
        {"v_total", false, true, false, 5, "v_total"},
        {"v_total", true, true, false, 5, "v_total"},
        {"caf\u00e9", false, false, false, 1, "caf\u00e9"},
        {"CAF\u00c9", false, false, false, 1, "caf\u00e9"},
        {"CAF\u00c9", true, false, false, 0, ""},
        {"v_total[$#]", false, false, true, 2, "V_TOTAL$"},
        {"v_total[$#]", true, false, true, 1, "v_total#"},
        {"v_tot\\w+", false, true, true, 5, "v_total"},
        {"\u00fcn\\S+ \\S+", false, false, true, 1, "\u00fcn\u00efcode \U0001F600"},
        {"^update", false, false, true, 1, "update"},
        {"x$", false, false, false, 0, ""},
    };
    for (const auto& c : cases) {
        const TTextSearch s = Search(c.Text, c.Case, c.Whole, c.RegExp);
        ASSERT_TRUE(s.IsValid()) << c.Text;
        EXPECT_EQ(s.Count(0, Memo.CharCount()), c.Count) << c.Text;
        const TFoundText f = s.Find(0, Memo.CharCount());
        if (c.Count == 0) {
            EXPECT_FALSE(f.Found()) << c.Text;
            continue;
        }
        ASSERT_TRUE(f.Found()) << c.Text;
        EXPECT_EQ(kText.mid(f.Start, f.Length), QString::fromUtf8(c.First)) << c.Text;
    }
}

TEST_F(TextSearch, PositionsAreCharactersPastWideOnes)
{
    const int end = Memo.CharCount();
    const int last = int(kText.lastIndexOf(QStringLiteral("v_total")));
    for (bool regExp : {false, true}) {
        const TTextSearch s = Search("v_total", true, true, regExp);
        // Backward: the last one; forward from past the smiley: the one after it.
        const TFoundText back = s.Find(0, end, true);
        EXPECT_EQ(back.Start, last) << regExp;
        const int line1 = int(kText.indexOf(QStringLiteral("\U0001F600")));
        const TFoundText next = s.Find(line1, end);
        EXPECT_EQ(next.Start, int(kText.indexOf(QStringLiteral("v_total"), line1))) << regExp;
        EXPECT_EQ(next.Length, 7);
        // Backward from that one: the previous occurrence.
        EXPECT_EQ(s.Find(0, next.Start, true).Start, int(kText.indexOf(QStringLiteral("v_total of")))) << regExp;
        // A range: only what lies wholly within it.
        EXPECT_EQ(s.Count(next.Start, next.End() - 1), 0) << regExp;
        EXPECT_EQ(s.Count(next.Start, end), 3) << regExp;
    }
}

TEST_F(TextSearch, ReplaceAllIsOneUndoStepAndMarksOnlyTheLinesItChanged)
{
    const TTextSearch s = Search("v_total", true, true, false);
    EXPECT_EQ(s.ReplaceAll(0, Memo.CharCount(), QStringLiteral("sum_\u00e9")), 5);
    QString expected = kText;
    expected.replace(QRegularExpression(QStringLiteral("(?<![\\w$#])v_total(?![\\w$#])")), QStringLiteral("sum_\u00e9"));
    EXPECT_EQ(Memo.Text(), expected);
    EXPECT_EQ(Memo.LineState(0), lsModified);
    EXPECT_EQ(Memo.LineState(2), lsModified);
    EXPECT_EQ(Memo.LineState(3), lsNormal);
    Memo.undo();
    EXPECT_EQ(Memo.Text(), kText);
    EXPECT_FALSE(Memo.isUndoAvailable());

    // Groups, and a replacement that joins lines: still one step.
    const TTextSearch groups = Search("set (\\w+)", false, false, true);
    EXPECT_EQ(groups.ReplaceAll(0, Memo.CharCount(), QStringLiteral("set new_\\1 \\\\")), 1);
    EXPECT_TRUE(Memo.Text().contains(QStringLiteral("set new_v_total \\ = v_total")));
    Memo.undo();
    const TTextSearch joins = Search(";\\n(?=commit)", false, false, true);
    EXPECT_EQ(joins.ReplaceAll(0, Memo.CharCount(), QStringLiteral("; ")), 1);
    EXPECT_EQ(Memo.LinesCount(), 3);
    Memo.undo();
    EXPECT_EQ(Memo.Text(), kText);
    EXPECT_FALSE(Memo.isUndoAvailable());
}

// Undoing a Replace All gives the covered lines their markers back (bookmarks under their
// handles), changed lines and unchanged ones alike.
TEST_F(TextSearch, UndoingReplaceAllKeepsTheMarkersOfTheLinesItCovered)
{
    Memo.markerDefine(QsciScintilla::Circle, 29);
    Memo.markerDefine(QsciScintilla::Circle, 30);
    const int first = Memo.markerAdd(0, 29), inner = Memo.markerAdd(1, 30), last = Memo.markerAdd(2, 29);
    EXPECT_EQ(Search("v_total", true, true, false).ReplaceAll(0, Memo.CharCount(), QStringLiteral("s")), 5);
    Memo.undo();
    EXPECT_EQ(Memo.Text(), kText);
    EXPECT_EQ(Memo.markerLine(first), 0);
    EXPECT_EQ(Memo.markerLine(inner), 1);
    EXPECT_EQ(Memo.markerLine(last), 2);
    EXPECT_EQ(Memo.markersAtLine(0) & ((1u << 29) | (1u << 30)), 1u << 29);
    EXPECT_EQ(Memo.markersAtLine(1) & ((1u << 29) | (1u << 30)), 1u << 30);
    Memo.redo();
    EXPECT_EQ(Memo.markerLine(first), 0);
    EXPECT_EQ(Memo.markerLine(inner), 1);
    EXPECT_EQ(Memo.markerLine(last), 2);
}

// Replace All puts each occurrence in on its own, yet it, its undo and its redo are each told
// once (textChanged), leave Scintilla's events as they were and mark the changed lines; the
// editor's own edits after them are told as before.
TEST_F(TextSearch, ReplaceAllUndoAndRedoAreEachToldOnce)
{
    int told = 0;
    QObject::connect(&Memo, &QsciScintilla::textChanged, [&] { ++told; });
    const long mask = long(Memo.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK));
    const QString replaced = QString(kText).replace(QStringLiteral("v_total"), QStringLiteral("s"));
    const struct {
        const char* Step;
        std::function<void()> Run;
        const QString& Text;
    } steps[] = {
        {"replace", [&] { EXPECT_EQ(Search("v_total", true, false, false).ReplaceAll(0, Memo.CharCount(), QStringLiteral("s")), 6); },
         replaced},
        {"undo", [&] { Memo.undo(); }, kText},
        {"redo", [&] { Memo.redo(); }, replaced},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        told = 0;
        step.Run();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(Memo.Text(), step.Text);
        EXPECT_EQ(long(Memo.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK)), mask);
        EXPECT_EQ(Memo.LineState(2), lsModified);
        EXPECT_EQ(Memo.LineState(3), lsNormal);
    }
    told = 0;
    Memo.SetCaretPos({0, 3});
    Memo.SetSelText(QStringLiteral("x"));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(Memo.LineState(3), lsModified);
}

// However many Replace Alls came after it, undoing the first is still told once: the editor
// keeps each as long as the undo history does.
TEST_F(TextSearch, EveryReplaceAllInTheUndoHistoryIsUndoneAsOne)
{
    constexpr int kReplaceAlls = 40;
    QString from = QStringLiteral("v_total");
    for (int i = 0; i < kReplaceAlls; ++i) {
        const QString to = QStringLiteral("r%1").arg(i);
        ASSERT_EQ(Search(from.toUtf8().constData(), true, false, false).ReplaceAll(0, Memo.CharCount(), to), 6);
        from = to;
    }
    int told = 0;
    QObject::connect(&Memo, &QsciScintilla::textChanged, [&] { ++told; });
    for (int i = 0; i < kReplaceAlls; ++i) {
        SCOPED_TRACE(i);
        told = 0;
        Memo.undo();
        ASSERT_EQ(told, 1);
    }
    EXPECT_EQ(Memo.Text(), kText);
}

// Replace All, its undo and its redo give the texts back exactly, whatever the occurrences and
// their replacements; the markers stay on their lines and the saved state follows.
TEST_F(TextSearch, ReplaceAllUndoAndRedoGiveTheTextsBack)
{
    const struct {
        const char* Text;
        const char* Find;
        bool Case, RegExp;
        const char* With;
        int Count;
    } cases[] = {
        {"aaaa\naa\n", "a", true, false, "b", 6},                        // adjacent
        {"aaaa\naa\n", "a", true, false, "", 6},                         // taken out
        {"aaaa\naa\n", "aa", true, false, "xyz", 3},                     // longer
        {"ab\r\nab\r\nab", "b", true, false, "\u00e9\u00e9", 3},         // at line ends
        {"ab\nab\nab", "a", true, false, "\U0001F600", 3},               // at line starts
        {"caf\u00e9 \u00e9t\u00e9\n\u00e9", "\u00e9", true, false, "e", 4},   // shorter, wide ones
        {"x V_TOTAL v_total V_Total\n", "v_total", false, false, "s", 3},     // different old texts
        {"set a = 1;\nset bb = 22;\n", "set (\\w+)", true, true, "put \\1_\\1", 2},   // each its own text
        {"x  y\n\U0001F600 \U0001F600\n", " (?=\\S)", true, true, "", 2},
    };
    QList<bool> modified;
    QObject::connect(&Memo, &QsciScintilla::modificationChanged, [&](bool m) { modified.append(m); });
    Memo.markerDefine(QsciScintilla::Circle, 29);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text), with = QString::fromUtf8(c.With);
        QString replaced = text;
        if (c.RegExp)
            replaced.replace(QRegularExpression(QString::fromUtf8(c.Find)), with);
        else
            replaced.replace(QString::fromUtf8(c.Find), with, c.Case ? Qt::CaseSensitive : Qt::CaseInsensitive);
        Memo.SetText(text);
        const int marks[] = {Memo.markerAdd(0, 29), Memo.markerAdd(1, 29)};
        const auto marksStay = [&] {
            EXPECT_EQ(Memo.markerLine(marks[0]), 0);
            EXPECT_EQ(Memo.markerLine(marks[1]), 1);
        };
        modified.clear();
        EXPECT_EQ(Search(c.Find, c.Case, false, c.RegExp).ReplaceAll(0, Memo.CharCount(), with), c.Count);
        EXPECT_EQ(Memo.Text(), replaced);
        EXPECT_EQ(modified, QList<bool>{true});
        marksStay();
        Memo.undo();
        EXPECT_EQ(Memo.Text(), text);
        EXPECT_FALSE(Memo.isModified());
        EXPECT_FALSE(Memo.isUndoAvailable());
        EXPECT_TRUE(Memo.isRedoAvailable());
        marksStay();
        Memo.redo();
        EXPECT_EQ(Memo.Text(), replaced);
        EXPECT_TRUE(Memo.isModified());
        EXPECT_FALSE(Memo.isRedoAvailable());
        marksStay();
        Memo.undo();
        EXPECT_EQ(Memo.Text(), text);
        EXPECT_EQ(modified, (QList<bool>{true, false, true, false}));
    }
}

// The edits before and after a Replace All stay in the undo history, in their order.
TEST_F(TextSearch, ReplaceAllKeepsItsPlaceInTheUndoHistory)
{
    Memo.SetCaretPos({1, 0});
    Memo.SetSelText(QStringLiteral("v_total "));
    const QString before = Memo.Text();
    ASSERT_EQ(Search("v_total", true, false, false).ReplaceAll(0, Memo.CharCount(), QStringLiteral("\u00e9")), 7);
    const QString replaced = Memo.Text();
    Memo.SetCaretPos({3, 0});
    Memo.SetSelText(QStringLiteral("x"));
    const QString after = Memo.Text();
    const QString texts[] = {after, replaced, before, kText};
    for (int i = 1; i < 4; ++i) {
        Memo.undo();
        EXPECT_EQ(Memo.Text(), texts[i]) << i;
    }
    EXPECT_FALSE(Memo.isUndoAvailable());
    for (int i = 2; i >= 0; --i) {
        Memo.redo();
        EXPECT_EQ(Memo.Text(), texts[i]) << i;
    }
    EXPECT_FALSE(Memo.isRedoAvailable());
    // A Replace All undone, then a new edit: its redo is gone, and what came before stays.
    Memo.undo();
    Memo.undo();
    Memo.SetCaretPos({0, 0});
    Memo.SetSelText(QStringLiteral("y"));
    EXPECT_FALSE(Memo.isRedoAvailable());
    Memo.undo();
    EXPECT_EQ(Memo.Text(), before);
}

TEST_F(TextSearch, ReplaceOneOccurrence)
{
    const TTextSearch s = Search("v_total", true, true, true);
    const TFoundText f = s.Find(30, Memo.CharCount());
    ASSERT_TRUE(f.Found());
    EXPECT_EQ(s.Replace(f, QStringLiteral("[\\0]")), 9);
    EXPECT_EQ(Memo.Text().mid(f.Start, 9), QStringLiteral("[v_total]"));
    // Not an occurrence (any more): nothing.
    EXPECT_EQ(s.Replace({0, 6}, QStringLiteral("x")), -1);
    Memo.undo();
    EXPECT_EQ(Memo.Text(), kText);
    // Plain text without case, with a letter Scintilla does not fold: the replacement is literal.
    EXPECT_EQ(Search("CAF\u00c9", false, false, false).ReplaceAll(0, Memo.CharCount(), QStringLiteral("\\1.")), 1);
    EXPECT_TRUE(Memo.Text().contains(QStringLiteral("of \\1. ")));
}

TEST_F(TextSearch, BadInputFindsAndReplacesNothing)
{
    const TTextSearch bad = Search("v_(total", false, false, true);
    EXPECT_FALSE(bad.IsValid());
    EXPECT_FALSE(bad.ErrorText().isEmpty());
    EXPECT_EQ(bad.Count(0, Memo.CharCount()), 0);
    EXPECT_FALSE(bad.Find(0, Memo.CharCount()).Found());
    EXPECT_EQ(bad.ReplaceAll(0, Memo.CharCount(), QStringLiteral("x")), 0);

    const TTextSearch empty = Search("", false, false, false);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(empty.ErrorText().isEmpty());

    Memo.SetReadOnly(true);
    const TTextSearch s = Search("v_total", false, false, false);
    EXPECT_EQ(s.ReplaceAll(0, Memo.CharCount(), QStringLiteral("x")), 0);
    EXPECT_EQ(s.Replace(s.Find(0, Memo.CharCount()), QStringLiteral("x")), -1);
    EXPECT_EQ(Memo.Text(), kText);

    // The editor's own word characters come back after a whole-word search.
    Memo.SetReadOnly(false);
    const long before = Memo.SendScintilla(QsciScintillaBase::SCI_GETWORDCHARS, 0UL, static_cast<void*>(nullptr));
    Search("v_total", false, true, false).Count(0, Memo.CharCount());
    EXPECT_EQ(Memo.SendScintilla(QsciScintillaBase::SCI_GETWORDCHARS, 0UL, static_cast<void*>(nullptr)), before);
}

// Regular expressions read the lines as the user does, whatever breaks the text has: "$" before
// every break, a match never takes a break its expression does not name, a break it names is
// the whole CR LF, and Replace All leaves the text's breaks as they were (the bytes compared),
// with the highlighter's copy of the text or without.
TEST(TextSearchLineBreaks, ExpressionsSeeLinesAndReplaceAllKeepsTheBreaks)
{
    // "|" stands for the line break of the case.
    const char* kLines = "select 1 from dual;|  |update t set a = 1;  |commit;\t|end|";
    const struct {
        const char* Pattern;
        const char* With;
        int Count;
        const char* After;
    } cases[] = {
        {";$", ";;", 1, "select 1 from dual;;|  |update t set a = 1;  |commit;\t|end|"},
        {"\\s+$", "", 3, "select 1 from dual;||update t set a = 1;|commit;|end|"},
        {"[^;]+$", "x", 4, "select 1 from dual;|x|update t set a = 1;x|commit;x|x|"},
        {"^", "> ", 5, "> select 1 from dual;|>   |> update t set a = 1;  |> commit;\t|> end|"},
        // Expressions that name a break span lines, a break being one "\n" to them.
        {";\\s*\\n", "; ", 3, "select 1 from dual; update t set a = 1; commit; end|"},
        {"(;)(\\n)", "\\2\\1\\2", 1, "select 1 from dual|;|  |update t set a = 1;  |commit;\t|end|"},
    };
    editor::TSyntAnalyzer analyzer(QStringLiteral("Plain"));
    analyzer.Formats << editor::TSyntFormat{QStringLiteral("Default")};
    for (const char* eol : {"\r\n", "\r", "\n"}) {
        for (bool highlighted : {false, true}) {
            TSyntaxMemo memo;
            if (highlighted) memo.SetSyntAnalyzer(&analyzer);
            const auto withBreaks = [eol](const char* s) { return QString::fromUtf8(s).replace(u'|', QString::fromLatin1(eol)); };
            for (const auto& c : cases) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(eol).toUtf8().toHex(), highlighted ? "highlighted" : "plain", c.Pattern).toStdString());
                const QString before = withBreaks(kLines);
                memo.SetText(before);
                const TTextSearch s(&memo, {QString::fromUtf8(c.Pattern), false, false, true});
                ASSERT_TRUE(s.IsValid());
                EXPECT_EQ(s.Count(0, memo.CharCount()), c.Count);
                EXPECT_EQ(s.ReplaceAll(0, memo.CharCount(), QString::fromUtf8(c.With)), c.Count);
                EXPECT_EQ(memo.TextUtf8(), withBreaks(c.After).toUtf8());
                if (highlighted) { EXPECT_EQ(memo.SyntResults()->Text(), memo.Text()); }
                memo.undo();
                EXPECT_EQ(memo.TextUtf8(), before.toUtf8());
            }
            // Find and Replace of one occurrence: the blanks before a break, never the break.
            memo.SetText(withBreaks(kLines));
            const TTextSearch blanks(&memo, {QStringLiteral("\\s+$"), false, false, true});
            const TFoundText f = blanks.Find(0, memo.CharCount());
            ASSERT_TRUE(f.Found());
            EXPECT_EQ(memo.Text().mid(f.Start, f.Length), QStringLiteral("  "));
            EXPECT_EQ(blanks.Replace(f, QString()), 0);
            EXPECT_EQ(memo.TextUtf8(), withBreaks("select 1 from dual;||update t set a = 1;  |commit;\t|end|").toUtf8());
            const TFoundText semicolon = TTextSearch(&memo, {QStringLiteral(";$"), false, false, true}).Find(0, memo.CharCount());
            EXPECT_EQ(semicolon.Start, int(memo.Text().indexOf(u';')));
            EXPECT_EQ(semicolon.Length, 1);
            const TFoundText last = TTextSearch(&memo, {QStringLiteral(";\\s*$"), false, false, true}).Find(0, memo.CharCount(), true);
            EXPECT_EQ(memo.Text().mid(last.Start, last.Length), QStringLiteral(";\t"));
        }
    }
}
