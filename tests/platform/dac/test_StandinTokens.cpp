// The stand-in's tokens: each token's kind, its text as written and the upper case the rewrites
// compare (words and binds upper-cased, quoted names and strings as written), the operators of
// two characters, and the comparison of a token's text with a word.

#include <gtest/gtest.h>

#include "platform/dac/standin/StandinSql.h"

namespace {

using dac::standin::SameLatin1;
using dac::standin::Tokenize;
using dac::standin::TTokKind;

// Each token as kind letter, text and upper case: "W:select/SELECT".
QStringList Described(const QString& sql)
{
    QStringList out;
    for (const auto& t : Tokenize(sql)) {
        const char kind = t.Kind == TTokKind::Word ? 'W' : t.Kind == TTokKind::QuotedIdent ? 'Q' : t.Kind == TTokKind::String ? 'S'
                          : t.Kind == TTokKind::Number ? 'N' : t.Kind == TTokKind::Bind ? 'B' : 'Y';
        out << QString(QLatin1Char(kind)) + u':' + t.Text + u'/' + t.Upper;
    }
    return out;
}

TEST(StandinTokens, KindsTextsAndUpperCase)
{
    const struct {
        const char* Sql;
        const char* Tokens;   // Described, joined by spaces
    } cases[] = {
        {"select Ename from EMP", "W:select/SELECT W:Ename/ENAME W:from/FROM W:EMP/EMP"},
        {"x$1 #a _b", "W:x$1/X$1 Y:#/# W:a/A W:_b/_B"},
        {"\xc3\xa9t\xc3\xa9 \xc3\x9f", "W:\xc3\xa9t\xc3\xa9/\xc3\x89T\xc3\x89 W:\xc3\x9f/SS"},
        {"\"Mixed\" 'a''b' n'x' q'[it's]'", "Q:Mixed/Mixed S:a'b/a'b S:x/x S:it's/it's"},
        {":name :\"Quoted\" :1", "B:name/NAME B:Quoted/Quoted B:1/1"},
        {"1 .5 1.5e-3 2.", "N:1/1 N:.5/.5 N:1.5e-3/1.5e-3 N:2./2."},
        {"a||b <= >= <> != ^= ~= := => .. **", "W:a/A Y:||/|| W:b/B Y:<=/<= Y:>=/>= Y:<>/<> Y:!=/!= Y:^=/^= Y:~=/~= Y::=/:= Y:=>/=> Y:../.. Y:**/**"},
        {"1..2 (a,b);", "N:1/1 Y:../.. N:2/2 Y:(/( W:a/A Y:,/, W:b/B Y:)/) Y:;/;"},
        {"a<b>c=d+e-f*g/h%i", "W:a/A Y:</< W:b/B Y:>/> W:c/C Y:=/= W:d/D Y:+/+ W:e/E Y:-/- W:f/F Y:*/* W:g/G Y:///"
                               " W:h/H Y:%/% W:i/I"},
        {"a -- note\n/* more */ b", "W:a/A W:b/B"},
        {"@x ? [", "Y:@/@ W:x/X Y:?/? Y:[/["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(Described(QString::fromUtf8(c.Sql)).join(u' '), QString::fromUtf8(c.Tokens));
    }
}

TEST(StandinTokens, SameLatin1ComparesWholeTexts)
{
    const struct {
        const char* Text;
        const char* Word;
        bool Same;
    } cases[] = {
        {"", "", true},    {"(", "(", true},   {"(", ")", false}, {"END", "END", true}, {"ENDS", "END", false},
        {"EN", "END", false}, {"", "A", false}, {"A", "", false},  {"\xe9", "\xe9", true}, {"end", "END", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " / " + c.Word);
        EXPECT_EQ(SameLatin1(QString::fromLatin1(c.Text), c.Word), c.Same);
    }
}

} // namespace
