// Comments of the script windows: block and line comments give back exactly the text
// that was commented, each command is one undo step, and the edge cases of the marks.

#include <QTest>
#include <gtest/gtest.h>

#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UMDIChildClassesCustom.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

// A script window with one editor on an analyzer whose line comment is "--".
class TCommentWindow : public TFrmMDIChildWithScript {
public:
    TCommentWindow() : TFrmMDIChildWithScript(nullptr)
    {
        Analyzer.LineComment = QStringLiteral("--");
        Memo = new editor::TSyntaxMemo(this);
        Memo->SetSyntAnalyzer(&Analyzer);
    }
    editor::TSyntAnalyzer Analyzer{QStringLiteral("PLSQL")};
    editor::TSyntaxMemo* Memo;
};

class ScriptComments : public ::testing::Test {
protected:
    void TearDown() override { Prefs().Reset(); }
    TCommentWindow W;
};

} // namespace

TEST_F(ScriptComments, CommentAndUnCommentGiveBackTheTextExactlyInOneUndoStepEach)
{
    const struct {
        const char* Name;
        QString Text;
        bool Block;        // the preference "multiple lines /* */"
        bool BlankLines;   // the preference "Comment on the blank lines"
        QString Commented;
    } cases[] = {
        {"plain", "select 1\nfrom dual", true, true, "/*select 1\nfrom dual*/"},
        {"one inner comment", "select /* a */ 1", true, true, "/*select \\* a *\\ 1*/"},
        {"two inner comments", "a /* x */ b\n/* y */ c", true, true, "/*a \\* x *\\ b\n\\* y *\\ c*/"},
        {"unterminated comment", "select 1 /* rest", true, true, "/*select 1 \\* rest*/"},
        {"marks that overlap", "x */* y /*/", true, true, "/*x *\\* y \\*/*/"},
        {"strings with marks", "x := 'a--b';\ny := '/*' || '*/';", true, true,
         "/*x := 'a--b';\ny := '\\*' || '*\\';*/"},
        {"surrounding blanks", "  select 1  \n", true, true, "/*  select 1  \n*/"},
        {"letters of several bytes by the marks", "x := '\xC3\xBC/*\xE2\x82\xAC';/*\xF0\x9D\x84\x9E*/\xC3\xA9", true, true,
         "/*x := '\xC3\xBC\\*\xE2\x82\xAC';\\*\xF0\x9D\x84\x9E*\\\xC3\xA9*/"},
        {"blanks of several bytes around", "\xC2\xA0 select 1\xE3\x80\x80", true, true, "/*\xC2\xA0 select 1\xE3\x80\x80*/"},
        {"escapes of its own take line comments", "x := '\\*';\n\n  y", true, true, "--x := '\\*';\n--\n--  y"},
        {"line comments on blank lines", "a\n\n  \n  -- b", false, true, "--a\n--\n--  \n--  -- b"},
        {"line comments not on blank lines", "a\n\n  \nb", false, false, "--a\n\n  \n--b"},
    };
    for (const auto& c : cases) {
        Prefs().Set(Pref::RBMultipleLinesComm, c.Block);
        if (!c.Block) Prefs().Set(Pref::RBEveryLineComm, true);
        Prefs().Set(Pref::CBCommentBlankLines, c.BlankLines);
        W.Memo->SetText(c.Text);
        W.Memo->SelectAll();
        W.AddComment();
        EXPECT_EQ(W.Memo->Text(), c.Commented) << c.Name;
        W.Memo->undo();
        EXPECT_EQ(W.Memo->Text(), c.Text) << c.Name;
        W.Memo->redo();
        EXPECT_EQ(W.Memo->Text(), c.Commented) << c.Name;

        W.Memo->SelectAll();
        W.DelComment();
        EXPECT_EQ(W.Memo->Text(), c.Text) << c.Name;
        W.Memo->undo();
        EXPECT_EQ(W.Memo->Text(), c.Commented) << c.Name;
    }
}

TEST_F(ScriptComments, TextThatIsNoCommentOfOursIsLeftAlone)
{
    const auto commentAll = [this](const QString& text, bool add) {
        W.Memo->SetText(text);
        W.Memo->SelectAll();
        if (add) W.AddComment();
        else W.DelComment();
        return W.Memo->Text();
    };
    // Already a block comment, blank, or read-only: comment changes nothing.
    EXPECT_EQ(commentAll(QStringLiteral("  /* x */ \n"), true), QStringLiteral("  /* x */ \n"));
    EXPECT_EQ(commentAll(QStringLiteral(" \n\t"), true), QStringLiteral(" \n\t"));
    W.Memo->SetReadOnly(true);
    EXPECT_EQ(commentAll(QStringLiteral("select 1"), true), QStringLiteral("select 1"));
    EXPECT_EQ(commentAll(QStringLiteral("/*select 1*/"), false), QStringLiteral("/*select 1*/"));
    W.Memo->SetReadOnly(false);
    // Blanks of several bytes around a comment are blanks too.
    const QString spaced = QString::fromUtf8("\xC2\xA0/* x */\xE3\x80\x80\n");
    EXPECT_EQ(commentAll(spaced, true), spaced);
    EXPECT_EQ(commentAll(spaced, false), QString::fromUtf8("\xC2\xA0 x \xE3\x80\x80\n"));
    // No selection: comment does nothing.
    W.Memo->SetText(QStringLiteral("select 1"));
    W.AddComment();
    EXPECT_EQ(W.Memo->Text(), QStringLiteral("select 1"));
    // Two comments with text between them are not one comment to take apart.
    EXPECT_EQ(commentAll(QStringLiteral("/* a */ x /* b */"), false), QStringLiteral("/* a */ x /* b */"));

    // Line uncomment takes only a mark that is the first text of its line.
    EXPECT_EQ(commentAll(QStringLiteral("-- a\n  -- b\nx := 'a--b';\nselect 1 -- c\n----d\n\n--"), false),
              QStringLiteral(" a\n   b\nx := 'a--b';\nselect 1 -- c\n--d\n\n"));
}

TEST_F(ScriptComments, UnCommentWithoutSelectionTakesTheCommentAroundTheCaret)
{
    W.Memo->SetText(QStringLiteral("select /*x \\* y*/ 1 /* z */"));
    W.Memo->SetCaretCharPos(10);
    W.DelComment();
    EXPECT_EQ(W.Memo->Text(), QStringLiteral("select x /* y 1 /* z */"));
    EXPECT_FALSE(W.Memo->hasSelectedText());
    EXPECT_EQ(W.Memo->CaretCharPos(), 13);
    // Outside any comment: no block comment; the line has no line comment either.
    W.Memo->SetCaretCharPos(3);
    W.DelComment();
    EXPECT_EQ(W.Memo->Text(), QStringLiteral("select x /* y 1 /* z */"));
}
