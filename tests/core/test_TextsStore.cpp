#include <gtest/gtest.h>

#include "core/TextsStore.h"
#include "support/SqlTokens.h"

namespace {

struct TextCase {
    const char* text;
    const char* expected;
};

void CheckMinimize(const TextCase* begin, const TextCase* end)
{
    for (const TextCase* c = begin; c != end; ++c)
        EXPECT_EQ(TTextsStoreEh::MinimizeSQL(QString::fromUtf8(c->text)), QString::fromUtf8(c->expected))
            << "text: " << c->text;
}

} // namespace

TEST(TextsStore, MinimizeSQLSqueezesPlainTexts)
{
    const TextCase cases[] = {
        {"select\r\n  text\r\nfrom\r\n  sys.all_source&DBLink\r\nwhere\r\n  type = :t\r\n  and owner = :o\r\n"
         "  and name = :n\r\norder by line",
         "select text from sys.all_source&DBLink where type=:t and owner=:o and name=:n order by line"},
        {"select attribute, line, position, text\r\nfrom  sys.&view_errors\r\n"
         "where &owner name = :n and type = :t\r\norder by sequence",
         "select attribute,line,position,text from sys.&view_errors where &owner name=:n and type=:t "
         "order by sequence"},
        {"username not in(\r\n-- Admin Accounts\r\n'SYS', 'SYSTEM',\r\n  -- Other Accounts\r\n'HR'\r\n)",
         "username not in('SYS','SYSTEM','HR')"},
        {"x := 1", "x:=1"},
        {"a : b", "a: b"},
        {"a * b", "a * b"},
        {"a  ,  b >=  c", "a,b>=c"},
        {"a\t\tb  \t c", "a\t\tb \t c"},
        {"select a\nfrom t\rwhere b = 1", "select a from t where b=1"},
        {"a\r\n\t-- c\r\nb", "a b"},
        {"a\n/* x */ -- y\nb", "a b"},
        {"/* only a comment */", ""},
        // An unclosed comment runs to the end: the rest is kept as written.
        {"select 1 /* x\r\n-- y\r\nfrom dual", "select 1 /* x\r\n-- y\r\nfrom dual"},
        {"", ""},
        {" \r\n\t \r\n", ""},
    };
    CheckMinimize(std::begin(cases), std::end(cases));
}

TEST(TextsStore, MinimizeSQLKeepsTheMeaning)
{
    const TextCase cases[] = {
        // A comment after code ends at its line and no longer swallows the rest.
        {"select a, b\r\n  from t -- x\r\n-- note\r\nwhere c = 'x  y' /* z */", "select a,b from t where c='x  y'"},
        {"a /* x\r\n y */ -- z\r\nb", "a b"},
        // Comment markers inside quotes are text.
        {"select '--x', \"/*y*/\" from t", "select'--x',\"/*y*/\" from t"},
        {"select '/* a */' c from t", "select'/* a */'c from t"},
        {"select 'a\r\n-- b' x from t", "select'a\r\n-- b'x from t"},
        {"select q'[it's  -- ]' from t", "select q'[it's  -- ]'from t"},
        // Single and double quotes do not end each other.
        {"where a = 'x\"  y'  and b = 1", "where a='x\"  y'and b=1"},
        {"select \"it's  (x)\" ,  1 from t", "select \"it's  (x)\",1 from t"},
        // Hints stay, exactly as written.
        {"select /*+ index(t  i) */ * from t", "select /*+ index(t  i) */ * from t"},
        {"select /*+ full(t)\r\n   parallel(t 4) */ a from t", "select /*+ full(t)    parallel(t 4) */ a from t"},
        // A removed comment still separates the tokens around it.
        {"select/*x*/a from t", "select a from t"},
        {"select a/*x*/,b from t", "select a,b from t"},
    };
    CheckMinimize(std::begin(cases), std::end(cases));
}

TEST(TextsStore, MinimizeSQLNeverFusesTokensAndIsIdempotent)
{
    const TextCase cases[] = {
        // Two minus signs stay apart: together they would open a comment.
        {"select 1 - -1 from dual", "select 1- -1 from dual"},
        {"select 1 -\r\n-1 from dual", "select 1- -1 from dual"},
        {"select 1 -/*c*/-1 from dual", "select 1- -1 from dual"},
        {"select 1 - -- c\r\n-1 from dual", "select 1- -1 from dual"},
        {"select 1-  -1 from dual", "select 1- -1 from dual"},
        // A lone q, n or nq before a quote would become a quoted literal.
        {"select q '=' from t", "select q '='from t"},
        {"select N\r\n'x', nq /*c*/ 'y', Q'[z]' from t", "select N 'x',nq 'y',Q'[z]'from t"},
        {"select aq 'x' from t", "select aq'x'from t"},
        // Two quoted texts, and two-character operators.
        {"select 'a' 'b' from t", "select'a' 'b'from t"},
        {"where a < = b and c > = d and e < > f and g ! = h and i ~ = j", "where a< =b and c> =d and e< >f and g! =h and i ~ =j"},
        {"x : = 1; y | | z; f(a = > 1)", "x: =1;y| |z;f(a= >1)"},
        {"where a <= b and c := d", "where a<=b and c:=d"},
        // Hints, quoted text and comments at line ends keep their meaning.
        {"select /*+ first_rows */ a -- note\r\nfrom t where b = ' -- x ' -- end", "select /*+ first_rows */ a from t where b=' -- x '"},
        {"select q'{a -- b}' c, 'it''s' d from t /* x */", "select q'{a -- b}'c,'it''s'd from t"},
        {"select /*+ full(t) *+ a, 'x  y' -- c\r\nfrom t where b = 1", "select /*+ full(t) *+ a, 'x  y' -- c\r\nfrom t where b = 1"},
        // A bind or macro named q or n opens no quote.
        {"select :q'a  b' , &n'c' from t", "select:q'a  b',&n'c'from t"},
        // Blanks at the end of an unclosed quoted text are part of it.
        {"select 'x  \t ", "select'x  \t "},
    };
    for (const TextCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString once = TTextsStoreEh::MinimizeSQL(text);
        EXPECT_EQ(once, QString::fromUtf8(c.expected)) << "text: " << c.text;
        EXPECT_EQ(testsupport::SqlTokens(once), testsupport::SqlTokens(text)) << "text: " << c.text;
        EXPECT_EQ(TTextsStoreEh::MinimizeSQL(once), once) << "text: " << c.text;
    }
}

TEST(TextsStore, MinimizeSQLLeavesUnclosedCommentsAsWritten)
{
    for (const char* text : {"select 1 /*", "select 1 /* a /* b", "a /*/ /*"})
        EXPECT_EQ(TTextsStoreEh::MinimizeSQL(QString::fromUtf8(text)), QString::fromUtf8(text));
}

TEST(TextsStore, DeleteCommentsKeepsLinesOfCode)
{
    const TextCase cases[] = {
        {"a -- x\nb", "a \r\nb\r\n"},
        {"-- c\n/* d */b\r\n", "b\r\n"},
        {"select 'x\ny' from t", "select 'x\ny' from t\r\n"},
        {"a /* open\nb", "a /* open\nb\r\n"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(TextsStore::DeleteComments(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << "text: " << c.text;
}
