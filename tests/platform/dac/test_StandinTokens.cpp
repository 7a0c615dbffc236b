// The stand-in's tokens: each token's kind, its text as written and the upper case the rewrites
// compare (words and binds upper-cased, quoted names and strings as written), the operators of
// two characters, and the comparison of a token's text with a word.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dac/standin/StandinSql.h"
#include "platform/rtl/SysUtils.h"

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

// A word, number or bind met again is read as the first time, whatever was read in between:
// the same text as another kind of token, in another case, longer than most, or among thousands
// of other words.
TEST(StandinTokens, TextsMetAgainReadAsBefore)
{
    const struct {
        const char* Sql;
        const char* Tokens;
    } cases[] = {
        {"1e5 :1e5 1E5 :1E5", "N:1e5/1e5 B:1e5/1E5 N:1E5/1E5 B:1E5/1E5"},
        {"abc Abc ABC :abc", "W:abc/ABC W:Abc/ABC W:ABC/ABC B:abc/ABC"},
        {"12 :12 x12", "N:12/12 B:12/12 W:x12/X12"},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Sql);
            EXPECT_EQ(Described(QString::fromUtf8(c.Sql)).join(u' '), QString::fromUtf8(c.Tokens));
        }
    const QString longWord = QStringLiteral("a").repeated(200);
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(Described(longWord + u' ' + longWord).join(u' '), QStringLiteral("W:%1/%2 W:%1/%2").arg(longWord, longWord.toUpper()));
    // Thousands of words and numbers, twice over, each read as its own.
    QStringList words, expected;
    for (int i = 0; i < 5000; ++i) {
        words << QStringLiteral("w%1x").arg(i, 0, 36) << QString::number(i * 7);
        expected << QStringLiteral("W:w%1x/W%2X").arg(i, 0, 36).arg(QString::number(i, 36).toUpper()) << QStringLiteral("N:%1/%1").arg(i * 7);
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Described(words.join(u' ')), expected);
    }
}

// A text read with the tokens of a text read before it, for the start the two share, gives the
// tokens it gives alone, with their places: cut inside a word, a number whose exponent ends or
// goes on past the shared start, a comment, a string with a doubled quote, a two-character
// operator, a q-quote, one text the other's start, and a quote left open.
TEST(StandinTokens, TextSharingAStartWithOneReadBeforeReadsAsAlone)
{
    const auto placed = [](const dac::standin::TToks& toks) {
        QStringList out;
        for (const auto& t : toks)
            out << QStringLiteral("%1:%2/%3@%4-%5").arg(int(t.Kind)).arg(t.Text, t.Upper).arg(t.Pos).arg(t.End);
        return out;
    };
    const struct {
        const char* Before;
        const char* Sql;
    } cases[] = {
        {"insert into t (a, b) values (1, 2)", "insert into t (a, b) values (1, 3)"},
        {"insert into t (a, b) values (1, 2)", "insert into t (a, b) values (12, 2)"},
        {"select ab from t", "select abc from t"},
        {"x 12e+y", "x 12e+5"},
        {"x 12e+5", "x 12e+y"},
        {"x 1.5 y", "x 1..5 y"},
        {"select a -- x\n, b from t", "select a -- y\n, c from t"},
        {"select a /* x */ b", "select a /* x*/ c"},
        {"select 'it''s' from t", "select 'it''t' from t"},
        {"select a < b from t", "select a <= b from t"},
        {"select q'[a]' x from t", "select q'[a]]' x from t"},
        {"select :a1 from t", "select :a12 from t"},
        {"select a from t where b = 1", "select a from t"},
        {"select a from t", "select a from t where b = 1"},
        {"select a from t", "select a from t"},
        {"", "select a from t"},
        {"select 'a' from t", "select 'a' from t where c = 'b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Before) + " / " + c.Sql);
        const QString before = QString::fromUtf8(c.Before), sql = QString::fromUtf8(c.Sql);
        const dac::standin::TToks beforeToks = Tokenize(before);
        QStringList alone, shared;
        QString aloneError, sharedError;
        try {
            alone = placed(Tokenize(sql));
        } catch (const rtl::EOraError& e) {
            aloneError = e.Message();
        }
        try {
            shared = placed(Tokenize(sql, before, beforeToks));
        } catch (const rtl::EOraError& e) {
            sharedError = e.Message();
        }
        EXPECT_EQ(shared.join(u' '), alone.join(u' '));
        EXPECT_EQ(sharedError, aloneError);
    }
}

// The operators and punctuation one statement may hold, and those that end it or are no SQL's
// (ORA-00911), as tokens between two names.
TEST(StandinTokens, SymbolsOfOneStatement)
{
    const struct {
        const char* Symbol;
        bool Allowed;
    } cases[] = {
        {"(", true},  {")", true},   {",", true},   {".", true},   {"+", true},   {"-", true},   {"*", true},
        {"/", true},  {"=", true},   {"<", true},   {">", true},   {"!", true},   {"^", true},   {"~", true},
        {"@", true},  {":", true},   {"||", true},  {"<=", true},  {">=", true},  {"<>", true},  {"!=", true},
        {"^=", true}, {"~=", true},  {"=>", true},  {";", false},  {":=", false}, {"..", false}, {"**", false},
        {"%", false}, {"?", false},  {"[", false},  {"#", false},  {"&", false},  {"|", false},  {"{", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Symbol);
        const auto toks = Tokenize(QStringLiteral("select a %1 b from t").arg(QLatin1String(c.Symbol)));
        bool refused = false;
        try {
            dac::standin::CheckOneStatement(toks, dac::standin::ClassifyStatement(toks));
        } catch (const rtl::EOraError& e) {
            refused = e.Code() == 911;
        }
        EXPECT_EQ(refused, !c.Allowed);
    }
}

// The start two texts share, compared several characters at a time, is the one a comparison
// character by character finds: a difference at each place about the block's edges, one text
// the other's start, empty texts, characters past Latin-1 that differ in one byte only.
TEST(StandinTokens, SharedStartIsFoundCharacterExact)
{
    const QString base = QStringLiteral("insert into t (a, b) values (1, 'x\u00e9\u4e2d')");
    std::vector<std::pair<QString, QString>> pairs = {
        {QString(), QString()}, {QString(), base}, {base, QString()}, {base, base},
        {base, base.left(3)}, {base.left(7), base}, {QStringLiteral("\u4e2d"), QStringLiteral("\u4e2e")},
        {QStringLiteral("abcd\u0101"), QStringLiteral("abcd\u0201")},
    };
    // One character changed at each place of the text.
    for (qsizetype k = 0; k < base.size(); ++k) {
        QString other = base;
        other[k] = QChar(other[k].unicode() ^ 0x0100);
        pairs.emplace_back(base, other);
        pairs.emplace_back(other.left(k + 1), base);
    }
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a.toStdString() + " / " + b.toStdString());
        const qsizetype n = std::min(a.size(), b.size());
        const qsizetype expected = std::mismatch(a.cbegin(), a.cbegin() + n, b.cbegin()).first - a.cbegin();
        EXPECT_EQ(dac::standin::SharedStart(a, b), expected);
        EXPECT_EQ(dac::standin::SharedStart(b, a), expected);
    }
}

// Parentheses and CASE nested past the limit are refused as the text is read, at the limit's
// edge too: a text of exactly one token past the limit's length nests one level too deep.
TEST(StandinTokens, NestingPastTheLimitIsRefusedAtItsEdge)
{
    const auto repeat = [](const char* piece, int n, const char* between = "") {
        QStringList parts;
        for (int i = 0; i < n; ++i) parts << QString::fromLatin1(piece);
        return parts.join(QLatin1String(between));
    };
    const int limit = dac::standin::kMaxNesting;
    const struct {
        const char* Name;
        QString Text;
        bool Refused;
    } cases[] = {
        {"opens to the limit, no more tokens than it", repeat("(", limit), false},
        {"opens one past the limit, one token past its length", repeat("(", limit + 1), true},
        {"the limit nested and closed", QStringLiteral("select %1 1 %2 from dual").arg(repeat("(", limit), repeat(")", limit)), false},
        {"one past the limit nested and closed", QStringLiteral("select %1 1 %2 from dual").arg(repeat("(", limit + 1), repeat(")", limit + 1)), true},
        {"parentheses and CASE one past the limit",
         QStringLiteral("select %1 %2 1 %3 %4 from dual")
             .arg(repeat("(", limit / 2 + 1), repeat("case when 1 = 1 then", limit - limit / 2, " "), repeat("end", limit - limit / 2, " "),
                  repeat(")", limit / 2 + 1)),
         true},
        {"many levels opened and closed one after another", repeat("(1)", limit + 10, " + "), false},
        {"END CASE opens nothing", QStringLiteral("begin %1 null; end;").arg(repeat("case 1 when 1 then null; end case;", limit + 1, " ")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int code = 0;
        try {
            Tokenize(c.Text);
        } catch (const rtl::EOraError& e) {
            code = e.Code();
        }
        EXPECT_EQ(code, c.Refused ? 3095 : 0);
    }
}

// An INSERT's shape read against the key of the shape met before gives what it gives read alone:
// its key (shared when the two agree), its literals and their kinds and values. Pairs that are of
// one shape, and pairs that differ in a literal's kind, a word, a quoted name's case, a column, a
// NULL or DEFAULT, a bind, a sign, the schema, or where one key is the other's start.
TEST(StandinTokens, InsertShapeReadAgainstTheLastKeyIsAsAlone)
{
    using dac::standin::LiteralInsertShape;
    using dac::standin::TLiteralShape;
    const struct {
        const char* Before;
        const char* Sql;
        const char* BeforeSchema;
        const char* Schema;
        bool Same;   // the two are of one shape
    } cases[] = {
        {"insert into t (a, b) values (1, 'x')", "insert into t (a, b) values (2, 'yy')", "SCOTT", "SCOTT", true},
        {"insert into t (a, b) values (1, 'x')", "INSERT INTO T (A, B) VALUES (2, 'yy')", "SCOTT", "SCOTT", true},
        // Names read four characters at a time: one character apart in a block, in the rest after
        // the blocks, or one name the other's start.
        {"insert into orders (order_id) values (1)", "insert into orders (order_ix) values (1)", "SCOTT", "SCOTT", false},
        {"insert into orders (order_id) values (1)", "insert into orders (ordxr_id) values (1)", "SCOTT", "SCOTT", false},
        {"insert into orders (abcd) values (1)", "insert into ordexs (abcd) values (1)", "SCOTT", "SCOTT", false},
        {"insert into orders (abcd) values (1)", "insert into orders (abce) values (1)", "SCOTT", "SCOTT", false},
        {"insert into orders (abcd) values (1)", "insert into orders (abcde) values (1)", "SCOTT", "SCOTT", false},
        {"insert into orders (abcde) values (1)", "insert into orders (abcd) values (1)", "SCOTT", "SCOTT", false},
        {"insert into orders (order_items) values ('a, b')", "insert into orders (order_items) values ('cd')", "SCOTT", "SCOTT", true},
        {"insert into t (a, b) values (1, 2)", "insert into t (a, b) values (1.5, 2)", "SCOTT", "SCOTT", false},
        {"insert into t (a, b) values (1, 2)", "insert into t (a, b) values ('1', 2)", "SCOTT", "SCOTT", false},
        {"insert into t (a, b) values (1, 2)", "insert into t (a, b) values (null, 2)", "SCOTT", "SCOTT", false},
        {"insert into t (a, b) values (1, 2)", "insert into t (a, b) values (:a, 2)", "SCOTT", "SCOTT", false},
        {"insert into t (a, b) values (1, 2)", "insert into t (a, c) values (1, 2)", "SCOTT", "SCOTT", false},
        {"insert into t (a, b) values (1, 2)", "insert into u (a, b) values (1, 2)", "SCOTT", "SCOTT", false},
        {"insert into \"t\" (a) values (1)", "insert into \"T\" (a) values (1)", "SCOTT", "SCOTT", false},
        {"insert into t (a, b) values (1, 2)", "insert into t (a, b, c) values (1, 2, 3)", "SCOTT", "SCOTT", false},
        {"insert into t (a, b, c) values (1, 2, 3)", "insert into t (a, b) values (1, 2)", "SCOTT", "SCOTT", false},
        {"insert into t (a) values (1)", "insert into t (a) values (1)", "SCOTT", "HR", false},
        {"insert into t (a) values (1)", "insert into t (a) values (1)", "SCOTT", "SCOTTY", false},
        {"insert into t (a, b) values (-1, 2)", "insert into t (a, b) values (1, 2)", "SCOTT", "SCOTT", false},
        {"insert into t (a, b) values (timestamp '2018-03-13 10:13:00', 2)", "insert into t (a, b) values (timestamp '2019-01-01 00:00:00', 7)",
         "SCOTT", "SCOTT", true},
        {"insert into t (a, b) values (timestamp '2018-03-13 10:13:00', 2)", "insert into t (a, b) values ('2019-01-01 00:00:00', 7)", "SCOTT",
         "SCOTT", false},
        {"insert into t (a, b) values (1, '')", "insert into t (a, b) values (2, '')", "SCOTT", "SCOTT", true},
        {"insert into t (a, b) values (1, default)", "insert into t (a, b) values (1, null)", "SCOTT", "SCOTT", false},
        {"insert into t (a) values (1)", "insert into t (a) values (1.5)", "", "", false},
    };
    const auto described = [](const TLiteralShape& s) {
        QStringList out;
        for (size_t k = 0; k < s.Lifted.size(); ++k)
            out << QStringLiteral("%1:%2:%3:%4").arg(s.Lifted[k]).arg(QLatin1Char(s.Kinds[k])).arg(s.Integers[k]).arg(s.Literals[k].Text);
        return out.join(u' ') + QStringLiteral(" binds %1").arg(s.Binds);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Before) + " / " + c.Sql);
        const QString schema = QLatin1String(c.Schema), beforeSchema = QLatin1String(c.BeforeSchema);
        TLiteralShape before, alone, read;
        const QString sql = QString::fromUtf8(c.Sql);
        ASSERT_TRUE(LiteralInsertShape(Tokenize(QString::fromUtf8(c.Before)), before, false, beforeSchema));
        ASSERT_TRUE(LiteralInsertShape(Tokenize(sql), alone, false, schema));
        EXPECT_TRUE(LiteralInsertShape(Tokenize(sql), read, false, schema, &before.Key));
        EXPECT_EQ(read.Key, alone.Key);
        EXPECT_EQ(described(read), described(alone));
        EXPECT_EQ(alone.Key == before.Key, c.Same);
    }
    // A statement of no shape has none whatever key it is read against.
    TLiteralShape some, none;
    ASSERT_TRUE(LiteralInsertShape(Tokenize(QStringLiteral("insert into t (a) values (1)")), some, false, QStringLiteral("SCOTT")));
    EXPECT_FALSE(LiteralInsertShape(Tokenize(QStringLiteral("insert into t (a) select 1 from dual")), none, false, QStringLiteral("SCOTT"), &some.Key));
}

} // namespace
