// The debugger's expression evaluator: the lexer's lexemes and positions, the weights and
// levels the evaluator works with, the reduction of whole expressions (rules, NULL, IN,
// variables, function calls on a stand-in session, errors), CalculateExpr's value, LIKE
// matching, and inputs that must end without a crash.

#include <QUuid>
#include <gtest/gtest.h>

#include "core/UDebugExpression.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/rtl/SysUtils.h"

using namespace UDebugExpression;

namespace {

// Decodes UTF-8, so the é of "1 + é" reaches the lexer as one character at position 5, not as two
// bytes.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Sets the decimal separator for one test and puts the old settings back.
struct TDecimal {
    // The copy is taken in the initialiser, before the body changes the live settings.
    explicit TDecimal(QChar sep) : FOld(rtl::FormatSettings())
    {
        rtl::FormatSettings().DecimalSeparator = sep;
        // The thousand separator moves out of the way, so the two separators never are the same
        // character.
        rtl::FormatSettings().ThousandSeparator = sep == u',' ? u'.' : u',';
    }
    // Puts back the whole structure, also when an assertion or an exception ends the test early,
    // so later tests in the process see the settings they expect.
    ~TDecimal() { rtl::FormatSettings() = FOld; }
    rtl::TFormatSettings FOld;
};

// "kind:text@position" per lexeme, blank-separated, then " !message" when lexing failed.
std::string Lexemes(const char* text)
{
    // Lexemes read before an error stay in the list, so the result holds both: "x ! 1" gives
    // 29:x@1 and then the message.
    TExprIg e;
    QString error;
    try {
        e.ParseExpr(Q(text));
    } catch (const rtl::Exception& ex) {
        error = QStringLiteral(" !") + ex.Message();
    }
    QStringList parts;
    for (const TLexemIg& l : e.LexListIg)
        parts << QStringLiteral("%1:%2@%3").arg(int(l.LexemeType)).arg(l.Lexeme).arg(l.LexemePos);
    // The error text starts with a blank. Trimming drops it when there is no lexeme in front, as
    // for "#".
    return (parts.join(u' ') + error).trimmed().toStdString();
}

// The outcome of a whole expression: the last lexeme ('text' for a string), "<false>" when a
// step found nothing to do, "!message" for an error.
std::string Outcome(TExprIg& e, const char* text)
{
    try {
        // The order matters: SetParams works on the lexemes that ParseExpr left, and the reduction
        // comes last.
        e.ParseExpr(Q(text));
        e.SetParams();
        if (!e.CalculateFullExpr()) return "<false>";
    } catch (const rtl::Exception& ex) {
        return "!" + ex.Message().toStdString();
    }
    // Keeps a list that did not end as one lexeme from being read as a result, and keeps front()
    // from being called on an empty list.
    if (e.LexListIg.size() != 1) return "<" + std::to_string(e.LexListIg.size()) + " lexemes>";
    const TLexemIg& l = e.LexListIg.front();
    // The quotes tell a string from a number: 1 || null shows as '1', but '5' + 1 as 6. Quotes
    // inside the text are not doubled again, hence 'it'sx'.
    const QString shown = l.LexemeType == ltString ? u'\'' + l.Lexeme + u'\'' : l.Lexeme;
    return shown.toStdString();
}

// A fresh evaluator with neither a session nor a variable callback. That is why x + 1 ends as
// <false> and a substr call as "No session to call".
std::string Evaluate(const char* text)
{
    TExprIg e;
    return Outcome(e, text);
}

} // namespace

TEST(DebugExpressionLexer, KindsTextsAndPositions)
{
    // Positions count from 1 in a tidied text, not in the input: comments and line breaks are
    // gone, runs of blanks are one blank, and a blank before "(" is dropped. In "a  <>   b" the b
    // is therefore at 6, not 9. An exponent needs a digit, so "2e" is the number 2 and the name e.
    // A name before a bracket has a kind of its own, 30 for substr and 31 for f or pkg.f, while
    // rec.field has the 29 of a plain name.
    const struct { const char* Text; const char* Lexemes; } cases[] = {
        {"a  <>   b -- note", "29:a@1 8:<>@3 29:b@6"},
        {"x != 1", "29:x@1 8:!=@3 22:1@6"},
        {"x ^= 1", "29:x@1 8:^=@3 22:1@6"},
        {"x `= 1", "29:x@1 8:`=@3 22:1@6"},
        {"x ! 1", "29:x@1 !Incorrect character at position 3: !"},
        {"a | b", "29:a@1 !Incorrect character at position 3: |"},
        {"a||b", "29:a@1 9:||@2 29:b@4"},
        {"'it''s'", "23:it's@1"},
        {"'a--b'", "23:a--b@1"},
        {"'--' -- x", "23:--@1"},
        {"'abc", "23:ab@1"},
        {"1.5e-3", "22:1.5e-3@1"},
        {"1.e5", "22:1@1 !Incorrect character at position 2: ."},
        {"2e", "22:2@1 29:e@2"},
        {"2E+1x", "22:2E+1@1 29:x@5"},
        {"substr (s, 1, 2)", "30:substr@1 16:(@7 29:s@8 28:,@9 22:1@11 28:,@12 22:2@14 17:)@15"},
        {"TO_CHAR(1)", "30:TO_CHAR@1 16:(@8 22:1@9 17:)@10"},
        {"f  (  1 )", "31:f@1 16:(@2 22:1@4 17:)@6"},
        {"pkg.f(1)", "31:pkg.f@1 16:(@6 22:1@7 17:)@8"},
        {"rec.field", "29:rec.field@1"},
        {"X IS NULL", "29:X@1 24:Null@6"},
        {"x is null", "29:x@1 20:is null@3"},
        {"x is not null", "29:x@1 21:is not null@3"},
        {"/* c */ 1", "22:1@1"},
        {"a/* x */+/* y */b", "29:a@1 10:+@2 29:b@3"},
        {"1 -- c\n+ 2", "22:1@1 10:+@3 22:2@5"},
        {"a\t+\r\n b", "29:a@1 10:+@3 29:b@5"},
        {"true and FALSE or Null", "18:True@1 2:and@6 19:False@10 1:or@16 24:Null@19"},
        {"NOT x LIKE 'a%' between", "15:not@1 29:x@5 25:like@7 23:a%@12 27:between@17"},
        {"x in (1)", "29:x@1 26:in@3 16:(@5 22:1@6 17:)@7"},
        {"1**2*3/4-5", "22:1@1 14:**@2 22:2@4 12:*@5 22:3@6 13:/@7 22:4@8 11:-@9 22:5@10"},
        {"a<=b>=c<d>e=f<>g", "29:a@1 6:<=@2 29:b@4 7:>=@5 29:c@7 4:<@8 29:d@9 5:>@10 29:e@11 3:=@12 29:f@13 8:<>@14 29:g@16"},
        {"#", "!Incorrect character at position 1: #"},
        {"1 + é", "22:1@1 10:+@3 !Incorrect character at position 5: é"},
        {"", ""},
        {"  /* only */  ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Lexemes(c.Text), c.Lexemes) << c.Text;
}

TEST(DebugExpressionLexer, DeleteCommentsKeepsQuotedDashes)
{
    const struct { const char* Text; const char* Out; } cases[] = {
        {"a -- b", "a "},
        {"'x--y' -- z", "'x--y' "},
        {"\"n--m\" -- z", "\"n--m\" "},
        {"a /* b */ c", "a  c"},
        {"a /* b", "a /* b"},
        {"a /* b\n c */ d -- e\nf", "a  d \nf"},
    };
    for (const auto& c : cases) EXPECT_EQ(DeleteComments(Q(c.Text)), Q(c.Out)) << c.Text;
}

TEST(DebugExpressionEvaluator, WeightsOfEveryKind)
{
    // Kind code -> weight, 0 to 31.
    const int weights[] = {0, 1, 2, 4, 4, 4, 4, 4, 4, 7, 8, 8, 9, 9, 10, 3, 0, 0, 0, 0, 8, 8, 0, 0, 0, 5, 5, 5, 0, 0, 6, 6};
    // The codes are the enumeration's numeric values. A kind inserted in the middle shifts the
    // later ones and breaks this table and the lexer's expected texts alike.
    for (int code = 0; code < 32; ++code) EXPECT_EQ(LexemeWeight(TLexemeType(code)), weights[code]) << code;
}

TEST(DebugExpressionEvaluator, LevelsBracketsAndInLists)
{
    // A bracket carries the level it opens, so both brackets of (2+3) are at 1 like their
    // contents. The brackets of an IN list add no level, though a bracket inside the list does: in
    // "1 in (1, (2))" only the last three lexemes before the closing one are at 1. A function's
    // own brackets do count, so the 1 of f((1)) is at 2.
    const struct { const char* Text; const char* Levels; } cases[] = {
        {"(2+3)*4", "1 1 1 1 1 0 0"},
        {"1 in (1, (2))", "0 0 0 0 0 1 1 1 0"},
        {"(x in (1)) and y", "1 1 1 1 1 1 1 0 0"},
        {"f((1))", "0 1 2 2 2 1"},
    };
    for (const auto& c : cases) {
        TExprIg e;
        e.ParseExpr(Q(c.Text));
        e.SetParams();
        QStringList levels;
        for (const TLexemIg& l : e.LexListIg) levels << QString::number(l.Level);
        EXPECT_EQ(levels.join(u' ').toStdString(), c.Levels) << c.Text;
    }
}

TEST(DebugExpressionEvaluator, ClearBracketsLeavesFunctionCalls)
{
    // A pair goes when it holds a single lexeme and is not the argument bracket of a call: f((1))
    // loses the inner pair and keeps the outer one. (1 + 2) holds three lexemes and stays until it
    // is reduced, and brackets without a partner stay too.
    const struct { const char* Text; const char* Left; } cases[] = {
        {"f((1)) + ((2))", "f ( 1 ) + 2"},
        {"((()))", "( )"},
        {"(a)(b)", "a b"},
        {"f(g((1)))", "f ( g ( 1 ) )"},
        {")(1)(", ") 1 ("},
        {"(1 + 2)", "( 1 + 2 )"},
    };
    for (const auto& c : cases) {
        TExprIg e;
        e.ParseExpr(Q(c.Text));
        e.SetParams();
        e.ClearBracketsAll();
        QStringList texts;
        for (const TLexemIg& l : e.LexListIg) texts << l.Lexeme;
        EXPECT_EQ(texts.join(u' '), Q(c.Left)) << c.Text;
    }
    // The lexeme left takes the place of its "(", and one level less.
    TExprIg e;
    e.ParseExpr(Q("f((1)) + ((2))"));
    e.SetParams();
    e.ClearBracketsAll();
    EXPECT_EQ(e.LexListIg.back().LexemePos, 9);   // the outer "(" of ((2)), with no blank before it
    // The 2 of ((2)) started at level 2 and lost two pairs.
    EXPECT_EQ(e.LexListIg.back().Level, 0);
    // Index 2, because the list now starts f, (, 1. Only one pair went, so the level fell from 2
    // to 1.
    EXPECT_EQ(e.LexListIg[2].Level, 1);             // the 1 of f((1))
}

TEST(DebugExpressionEvaluator, ExpressionsReduceToOneLexeme)
{
    // Fixes how results are written: 10/4 is 2.5 here, but 2,5 in the test with the comma.
    TDecimal dot(u'.');
    // Three kinds of ending are told apart: a value, "<false>" when the reduction gets stuck (an
    // unknown name, 1 + true), and "!" for an error that is thrown. A comparison with null gives
    // False, never Null, while || takes null as empty unless both sides are null. Strings compare
    // by character code, so 'B' is below 'a'. IN is stricter than =: 1.0 is not found in (1, 2),
    // though '5' = 5.0 holds. 1e300*1e300 is beyond a double and must be an error, not infinity.
    const struct { const char* Text; const char* Outcome; } cases[] = {
        {"2+3*4", "14"},
        {"(2+3)*4", "20"},
        {"2**3", "8"},
        {"2*3**2", "18"},
        {"7-2-1", "4"},
        {"10/4", "2.5"},
        {"1.5e1 + 0.5", "15.5"},
        {"((((1))))", "1"},
        {"1 = 1 and 2 < 3", "True"},
        {"1 + 1 = 2 or 1 > 2", "True"},
        {"'5' + 1", "6"},
        {"'5' = 5.0", "True"},
        {"null + 1", "Null"},
        {"null = null", "False"},
        {"1 < null", "False"},
        {"'' is null", "True"},
        {"'a' is null", "False"},
        {"0 is null", "False"},
        {"null is not null", "False"},
        {"0 is not null", "True"},
        {"1 in (1, 2)", "True"},
        {"3 in (1, 2)", "False"},
        {"1.0 in (1, 2)", "False"},
        {"'b' in ('a', 'b')", "True"},
        {"1 in (1)", "<false>"},
        {"not true", "False"},
        {"not 1 = 2", "True"},
        {"true or false", "True"},
        {"true and false", "False"},
        {"true > false", "True"},
        {"'a' < 'b'", "True"},
        {"'B' < 'a'", "True"},
        {"'b' <> 'b'", "False"},
        {"'ab' || 'cd'", "'abcd'"},
        {"1 || null", "'1'"},
        {"null || null", "Null"},
        {"'it''s' || 'x'", "'it'sx'"},
        {"'abc' like 'a%'", "True"},
        {"'ABC' like 'abc'", "False"},
        {"12 like '1_'", "True"},
        {"2 between 1 and 3", "<false>"},
        {"x + 1", "<false>"},
        {"1 2", "<false>"},
        {"2*(3", "<false>"},
        {"1 + true", "<false>"},
        {"1/0", "!Division by zero"},
        {"0/0", "!Division by zero"},
        {"10**400", "!Numeric overflow"},
        {"1e300*1e300", "!Numeric overflow"},
        {"1 +", "!Missing operand"},
        {"+ 1", "!Missing operand"},
        {"1 not", "!Missing operand"},
        {"1 in (1, 2", "!Missing operand"},
        {"1 # 2", "!Incorrect character at position 3: #"},
        {"substr('abc', 1, 2)", "!No session to call substr('abc',1,2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Evaluate(c.Text), c.Outcome) << c.Text;
}

TEST(DebugExpressionEvaluator, NumbersFollowTheDecimalSeparator)
{
    // With a comma as separator, literals in the expression still use the dot. The comma shows in
    // results and is accepted in strings that are turned into numbers, so '1,5' * 2 is 3.
    TDecimal comma(u',');
    EXPECT_EQ(Evaluate("10/4"), "2,5");
    EXPECT_EQ(Evaluate("1.5 + 1"), "2,5");
    EXPECT_EQ(Evaluate("'1,5' * 2"), "3");
    const struct { const char* Text; bool Ok; double Value; } cases[] = {
        {"1,5", true, 1.5}, {"1.5", true, 1.5}, {"2", true, 2}, {"x", false, 0}, {"", false, 0},
    };
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(TryStrToFloatWithDot(Q(c.Text), v), c.Ok) << c.Text;
        // The value is compared only after a success; what a failed conversion leaves in v is not
        // laid down here.
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
    // The same text for which the Try form returns false makes this form throw.
    EXPECT_THROW(StrToFloatWithDot(Q("x")), rtl::EConvertError);
}

TEST(DebugExpressionEvaluator, VariablesTakeTheCallbacksValues)
{
    TDecimal dot(u'.');
    // The callback hands over plain text, and the evaluator works out the kind: "4" counts as a
    // number, "abc" as a string, and the word "NULL" as null.
    const QHash<QString, QString> values{{Q("i"), Q("4")}, {Q("s"), Q("abc")}, {Q("n"), Q("NULL")}, {Q("e"), Q("")}};
    // Shared by all rows, so it gathers every name asked for in the whole loop.
    QStringList asked;
    const struct { const char* Text; const char* Outcome; } cases[] = {
        {"i + 1", "5"},
        {"i * i - i", "12"},
        {"s = 'abc'", "True"},
        {"n is null", "True"},
        {"n + 1", "Null"},
        {"e is null", "True"},
        {"s is not null", "True"},
        {"i in (4, 5)", "<false>"},   // IN takes no variable
        {"unknown + 1", "<false>"},
    };
    for (const auto& c : cases) {
        TExprIg e;
        e.pGetVariableValueFromScript = [&](const QString& name) {
            asked << name;
            // For a name that is not in the table, value() returns a default QString, and the row
            // with "unknown" then ends as <false>.
            return values.value(name);
        };
        EXPECT_EQ(Outcome(e, c.Text), c.Outcome) << c.Text;
    }
    EXPECT_TRUE(asked.contains(Q("unknown")));
}

TEST(DebugExpressionEvaluator, FunctionsRunOnTheStatementsSession)
{
    TDecimal dot(u'.');
    // A random name, so that this server does not clash with one registered by another test.
    // Destroy needs the same name at the end.
    const QString name = QStringLiteral("expr") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const auto server = dac::standin::TStandinServer::Create(name);
    {
        // The inner block ends the session before its server is destroyed.
        dac::TOraSession session;
        session.SetServer(QStringLiteral("standin:") + name);
        session.SetUsername(QStringLiteral("scott"));
        session.SetPassword(QStringLiteral("tiger"));
        // Declared after the session it points to, so it is destroyed first.
        dac::TOraSQL sql;
        sql.SetSession(&session);
        // The value of a call goes on into the rest of the expression, and works as a number where
        // one is needed: instr gives 3, and 3 + 1 is 4.
        const struct { const char* Text; const char* Outcome; } cases[] = {
            {"substr('abcdef', 2, 3) || 'x'", "'bcdx'"},
            {"instr('abc', 'c') + 1", "4"},
            {"2 * to_number('12')", "24"},
            {"upper('it''s')", "'IT'S'"},
            {"length('abc') = 3", "True"},
        };
        for (const auto& c : cases) {
            TExprIg e;
            // Each row has its own evaluator, but all share one statement and so one session.
            e.pOraSQL = &sql;
            EXPECT_EQ(Outcome(e, c.Text), c.Outcome) << c.Text;
        }
        EXPECT_TRUE(session.Connected());   // connected on the first call
        // One block per call, its strings quoted again; what a call changed is not committed.
        EXPECT_TRUE(server->Statements().contains(Q("begin :s := upper('it''s'); end;")));
        for (const auto& entry : server->Log()) EXPECT_NE(entry.Kind, Q("commit"));
        TExprIg e;
        e.pOraSQL = &sql;
        // Only the start is compared: the "!" comes from Outcome, the rest from the server's error
        // text, whose number is left open.
        EXPECT_EQ(Outcome(e, "no_such_function(1)").substr(0, 5), "!ORA-");
    }
    dac::standin::TStandinServer::Destroy(name);
}

TEST(DebugExpressionEvaluator, CalculateExprSetsOnlyWholeNumbers)
{
    TDecimal dot(u'.');
    // 77 is the value v starts with, so a row with true and 77 was reduced, but not to a whole
    // number: 2.5, 1e3, True, a string or Null. A true result alone therefore does not mean that v
    // was set. The largest qint64 must come back exactly, which a detour through double would not
    // allow, since a double holds whole numbers exactly only up to 2 to the power of 53.
    const struct { const char* Text; bool Result; qint64 Value; } cases[] = {
        {"42", true, 42},
        {" -7 ", true, -7},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"2+3*4", true, 14},
        {"(2+3)*4", true, 20},
        {"2**3", true, 8},
        {"7-2-1", true, 4},
        {"0-5", true, -5},
        {"'5' + 1", true, 6},
        {"10/4", true, 77},
        {"1e3", true, 77},
        {"1 = 1 and 2 < 3", true, 77},
        {"'a' || 'b'", true, 77},
        {"null + 1", true, 77},
        {"x + 1", false, 77},
        {"1 in (1)", false, 77},
        {"2 between 1 and 3", false, 77},
        {"", false, 77},
        {" /* nothing */ ", false, 77},
    };
    for (const auto& c : cases) {
        qint64 v = 77;
        EXPECT_EQ(CalculateExpr(Q(c.Text), v), c.Result) << c.Text;
        EXPECT_EQ(v, c.Value) << c.Text;
    }
    qint64 v = 77;
    EXPECT_THROW(CalculateExpr(Q("1/0"), v), rtl::Exception);
    EXPECT_THROW(CalculateExpr(Q("1 # 2"), v), rtl::Exception);
    // An exception leaves the caller's variable as it was.
    EXPECT_EQ(v, 77);
}

TEST(DebugExpressionEvaluator, HostileInputEndsWithoutACrash)
{
    TDecimal dot(u'.');
    // Ten thousand levels are there to show up code that recurses once per bracket.
    const QString deep = QString(10000, u'(') + Q("1") + QString(10000, u')');
    const QString deepSum = QString(10000, u'(') + Q("1+1") + QString(10000, u')');
    const QString opens = QString(10000, u'(');
    const QString closes = Q("1") + QString(10000, u')');
    const QString ops = QString(5000, u'+');
    qint64 v = 0;
    EXPECT_TRUE(CalculateExpr(deep, v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(CalculateExpr(deepSum, v));
    EXPECT_EQ(v, 2);
    // Either ending is accepted for these, false or an rtl::Exception, as long as v keeps its 5.
    // An exception of another type is not caught here and fails the test.
    for (const QString& text : {opens, closes, ops, Q("1 + (2"), Q("1 + 2)"), Q(")("), Q("in (,)"), Q("not not"),
                                Q("+"), Q("is null"), Q("("), Q(","), Q("f("), Q("f(1"), Q("()")}) {
        v = 5;
        try {
            // Cut to 20 characters, since some of these inputs are thousands of characters long.
            EXPECT_FALSE(CalculateExpr(text, v)) << text.left(20).toStdString();
        } catch (const rtl::Exception& e) {
            EXPECT_FALSE(e.Message().isEmpty());
        }
        EXPECT_EQ(v, 5) << text.left(20).toStdString();
    }
}

TEST(DebugExpressionLike, PatternsAndTheirSimplifications)
{
    // "%" stands for any run, also an empty one, and "_" for exactly one character. The last piece
    // is compared with the end of the text on its own: in "abc" like "ab%bc", "ab" takes
    // characters 1 and 2 and "bc" characters 2 and 3. Pieces in the middle share nothing: "x%b%b%"
    // needs two b's, and "xbyz" has one. A stricter matcher would change the rows that rely on the
    // overlap.
    const struct { const char* Text; const char* Pattern; bool IgnoreCase; bool Like; } cases[] = {
        {"abc", "a%c", false, true},
        {"ac", "a%bc", false, false},
        {"abc", "a_c", false, true},
        {"abc", "%", false, true},
        {"", "a", false, false},
        {"", "", false, true},
        {"", "%", false, true},
        {"abc", "", false, false},
        {"ab", "ab%b", false, true},
        {"ab", "___%", false, true},
        {"xbyz", "x%b%b%", false, false},
        {"ABC", "abc", false, false},
        {"ABC", "abc", true, true},
        {"abc", "abd", false, false},
        {"abc", "abc%", false, true},
        {"abc", "%bc", false, true},
        {"abc", "%ab", false, false},
        {"abc", "%b%", false, true},
        {"abc", "%x%", false, false},
        {"abc", "ab%bc", false, true},    // the last piece may overlap what matched before
        {"abc", "a%_%c", false, true},
        {"ab", "a__", false, false},
        {"aXbXc", "a_b_c", false, true},
        {"abcabc", "%b_a%", false, true},
        {"abcabc", "%b_b%", false, false},
        {"xay", "%a_", false, true},
        {"a", "%ab", false, false},
        {"a%c", "a%c", false, true},
        {"50%", "50%", false, true},
        {"a_b", "a\\_b", false, false},   // no escape character
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLike(Q(c.Text), Q(c.Pattern), c.IgnoreCase), c.Like) << c.Text << " like " << c.Pattern;
}
