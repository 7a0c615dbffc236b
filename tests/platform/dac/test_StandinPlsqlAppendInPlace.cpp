// `x := x || a || b ...` into a VARCHAR2 or CLOB variable grows the variable's text where it
// lies; the answer and the errors must be the ones of the same concatenation through SQLite
// (there `'' || x || ...` keeps the interpreter from taking the assignment itself).

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

// Runs PL/SQL blocks on the fixture's connection to hold the interpreter's own handling of
// appends, conditions, REPLACE and whole-number assignments to the expected results. The tests are
// tables of cases: most put a case's strings into a block, Exec runs it inside Code, which gives
// the error number, and out binds bring the answers back. Where two routes are compared, both run
// in the same block from equal starting values, so a difference can come only from the route.
// Errors foreseen there are caught in the block and returned as text; only the NUMBER(p, s) test
// expects nonzero codes.
class StandinPlsqlAppendInPlace : public TStandinFixture {
};

// Init and Operands are PL/SQL source, quotes included, and are pasted into the block as they
// stand; the strings are read as UTF-8, so the \x escapes spell the bytes of one four-byte
// character.
struct TAppendCase {
    const char* Type;       // the target's
    const char* Init;       // its value before
    // Each @ becomes x in the first statement and y in the second, so an operand that reads the
    // target reads its own route's variable, still with the value from before the assignment: 'ab'
    // with upper(@) || ';' becomes 'abAB;'.
    const char* Operands;   // after "x ||" (@: the target)
    const char* Error;      // "": none; else the start of SQLERRM
};

// Each case's answer in place and through SQLite; an error leaves the target as it was.
TEST_F(StandinPlsqlAppendInPlace, AnswersAndErrorsAsSqliteGivesThem)
{
    // Several cases sit on either side of a limit. VARCHAR2(10) counts characters: 'abcdefgh' and
    // two 'é' make 10 and fit, though they are 12 bytes, while one more letter makes 11 and fails.
    // With text operands, VARCHAR2(32767) is held to bytes: 32765 letters and a two-byte 'é' make
    // 32767 and fit, 32766 make 32768 and fail; for the four-byte character the turn lies between
    // 32763 and 32764. A new case near a limit needs its bytes counted as well as its characters.
    const TAppendCase cases[] = {
        {"varchar2(100)", "null", "'a' || 1", ""},
        {"varchar2(100)", "null", "null || ''", ""},
        {"varchar2(100)", "'ab'", "n || null || 'c' || n", ""},
        {"varchar2(100)", "'ab'", "upper(@) || ';'", ""},
        {"varchar2(100)", "'ab'", "@ || n || 'c' || @ || h", ""},
        {"varchar2(200)", "'#'", "h || '|' || m || '|' || i || '|' || j || '|' || w", ""},
        {"varchar2(200)", "'#'", "q || '|' || h", ""},
        {"varchar2(200)", "'#'", "';' || e", "ORA-03001"},
        {"varchar2(200)", "'#'", "big || ';'", ""},
        {"varchar2(200)", "'#'", "d || '|' || ts || '|' || to_date('2001-02-03', 'YYYY-MM-DD')", ""},
        {"varchar2(200)", "'2024-03-05 06:07:08'", "';'", ""},
        {"varchar2(200)", "'#'", "'2024-03-05 06:07:08' || ';' || '2024-03-05 06:07:08.123456789'", ""},
        {"varchar2(200)", "'ñ'", "'héé' || 'ü€' || t(1) || rec.a", ""},
        {"varchar2(200)", "'\xF0\x9F\x98\x80'", "'a\xF0\x9F\x98\x80' || length('\xF0\x9F\x98\x80')", ""},
        {"varchar2(10)", "'abcdefgh'", "'é' || 'é'", ""},
        {"varchar2(10)", "'abcdefgh'", "'é' || 'éa'", "ORA-06502"},
        {"varchar2(32767)", "rpad('a', 32765, 'a')", "'é'", ""},
        {"varchar2(32767)", "rpad('a', 32766, 'a')", "'é'", "ORA-06502"},
        {"varchar2(32767)", "rpad('a', 32763, 'a')", "'\xF0\x9F\x98\x80'", ""},
        {"varchar2(32767)", "rpad('a', 32764, 'a')", "'\xF0\x9F\x98\x80'", "ORA-06502"},
        {"varchar2(32767)", "rpad('a', 32000, 'a')", "rpad('é', 400, 'é') || 'b'", "ORA-06502"},
        {"clob", "'x'", "rpad('é', 16000, 'é') || 'b' || 1", ""},
        {"clob", "'x'", "bc || ';'", ""},
        {"varchar2(32767)", "'a'", "bc", ""},
        {"clob", "null", "null", ""},
        // A whole number of the integer form among the operands (written as letters; one
        // operand at most is computed), NULL and values past 64 bits left to SQLite, and the
        // same beside a RAW, which sends the whole concatenation to SQLite.
        {"varchar2(200)", "'#'", "n || ';' || length(@) || ';' || i", ""},
        {"varchar2(200)", "'a#b'", "instr(@, '#') || ';'", ""},
        {"varchar2(200)", "'a#b'", "';' || instr(@, 'z')", ""},
        {"varchar2(200)", "'#'", "';' || (i + 1)", ""},
        {"varchar2(200)", "'ab'", "(i * 219604096) || ';' || j", ""},
        {"varchar2(200)", "'ab'", "(i * 9223372036854775807) || ';'", ""},
        {"varchar2(200)", "'ab'", "(50 - i)", ""},
        {"varchar2(200)", "'ab'", "';' || length(fe)", ""},
        {"varchar2(200)", "'#'", "rw || ';' || (i + 1)", ""},
        {"varchar2(200)", "'#'", "e || length(@)", "ORA-03001"},
        {"varchar2(5)", "'abc'", "length(@) || i", "ORA-06502"},
        {"clob", "'x'", "length(bc) || ';' || j", ""},
    };
    // Each route's statement stands in an inner block with its own handler, so an error in the
    // first doesn't stop the second, and both targets can still be returned with the value they
    // kept. bc becomes 24000 'é', which is 48000 bytes. With i at 42, i * 219604096 is 9223372032,
    // past 32 bits but within 64, while i * 9223372036854775807 passes 64 bits. fe is still NULL
    // when an operand takes length(fe), which gives the case of a computed number that is NULL.
    const QString block = QStringLiteral(
        "declare\n"
        "  x %1 := %2; y %1 := %2;\n"
        "  n number; h number := .5; m number := -0.5; e number := 1e125; i integer := 42; j number := -7; q number := 1/3; w number := 2.5e-7;\n"
        "  big number := 12345678901234567890123;\n"
        "  d date := to_date('2024-03-05 06:07:08', 'YYYY-MM-DD HH24:MI:SS');\n"
        "  ts timestamp := to_timestamp('2024-03-05 06:07:08.125', 'YYYY-MM-DD HH24:MI:SS.FF');\n"
        "  type tl is table of varchar2(10) index by pls_integer; t tl;\n"
        "  type tr is record (a varchar2(10)); rec tr;\n"
        "  fe varchar2(4000); se varchar2(4000); bc clob; rw raw(10) := hextoraw('4142');\n"
        "begin\n"
        "  for k in 1 .. 3 loop bc := bc || rpad('é', 8000, 'é'); end loop;\n"
        "  t(1) := 'ť'; rec.a := 'ŕ';\n"
        "  begin x := x || %3; exception when others then fe := sqlerrm; end;\n"
        "  begin y := '' || y || %4; exception when others then se := sqlerrm; end;\n"
        "  :f := x; :s := y; :fe := fe; :se := se;\n"
        "end;");
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 := %2; x || %3").arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.Init), QString::fromUtf8(c.Operands))
                         .toStdString());
        // f and s are CLOBs because the cases with bc return more than 24000 characters. The
        // checks below read the binds by their position here, so the order must stay f, s, fe, se.
        TOraBinds binds{Out(QStringLiteral("f"), OraType::CLOB), Out(QStringLiteral("s"), OraType::CLOB), Out(QStringLiteral("fe")),
                        Out(QStringLiteral("se"))};
        QString message;
        const int code = Code([&] {
            const QString operands = QString::fromUtf8(c.Operands);
            // QString::replace changes the string it is called on, so each route starts from a
            // fresh copy of the operands. The arg call with several arguments fills all places in
            // one pass, so text put in for one is not searched for the next.
            Exec(*Conn, block.arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.Init), QString(operands).replace(u'@', u'x'),
                                  QString(operands).replace(u'@', u'y')),
                 &binds);
        }, &message);
        // The block catches the errors of both appends, so a nonzero code means that something
        // else failed, such as a declaration. The binds would then hold nothing to compare, and
        // the assertion ends the test here instead of going on to the next case.
        ASSERT_EQ(code, 0) << message.toStdString();
        // A NULL is read as an empty string, for PL/SQL treats a zero-length VARCHAR2 as NULL; the
        // case that appends null to a null CLOB thus compares two empty texts.
        const QString fast = binds[0].IsNull ? QString() : Plain(binds[0].Value).toString();
        const QString slow = binds[1].IsNull ? QString() : Plain(binds[1].Value).toString();
        const QString fastError = binds[2].IsNull ? QString() : Plain(binds[2].Value).toString();
        const QString slowError = binds[3].IsNull ? QString() : Plain(binds[3].Value).toString();
        EXPECT_EQ(fast.size(), slow.size());
        // Compared as a bool, with only 200 characters of each printed, since a failing case could
        // otherwise write tens of thousands of characters to the log; the sizes checked just
        // before show a difference in length.
        EXPECT_TRUE(fast == slow) << fast.left(200).toStdString() << " | " << slow.left(200).toStdString();
        // The two messages must agree in full, while the table gives only the start, enough to
        // tell which error was meant. Without the second check, two routes failing alike for the
        // wrong reason would pass.
        EXPECT_EQ(fastError.toStdString(), slowError.toStdString());
        if (*c.Error) {
            EXPECT_TRUE(fastError.startsWith(QString::fromUtf8(c.Error))) << fastError.toStdString();
        } else {
            EXPECT_TRUE(fastError.isEmpty()) << fastError.toStdString();
        }
    }
}

// The main answers themselves, a function's call among the operands run once, and a CLOB
// variable that passes 32767 bytes by small parts: a CLOB holds it.
TEST_F(StandinPlsqlAppendInPlace, OperandsReadOnceAndClobsGrowPastVarcharBytes)
{
    // The counter is a package variable, so it outlives the call and the block can read it
    // afterwards; the package must exist before the function that uses it.
    Exec(*Conn, QStringLiteral("create package append_count is n number := 0; end;"));
    Exec(*Conn, QStringLiteral("create function append_bump return number is begin append_count.n := append_count.n + 1; return append_count.n; end;"));
    // In the first case append_bump gives 1 and length(x) still sees 'v', so x becomes 'v1;1'; the
    // counter added after it is 1 only if the function ran once, and a second run would show 2. In
    // the 20000-pass loop 16383 'é' take 32766 bytes, the next would need 32768, and so the
    // handler finds x with 16383 characters. The CLOB of 30000 passes 32767 bytes on its second
    // pass and goes on to 36000.
    const struct {
        const char* Block;
        const char* Answer;
    } cases[] = {
        {"declare x varchar2(100) := 'v'; begin x := x || append_bump || ';' || length(x); :r := x || '|' || append_count.n; end;",
         "v1;1|1"},
        {"declare x varchar2(100); begin x := x || 1 || ';' || .5 || ';' || 'é'; :r := x; end;", "1;.5;é"},
        {"declare x varchar2(100); n number := -0.5; q number := 1/4; begin x := x || n || ';' || q; :r := x; end;", "-.5;.25"},
        {"declare c clob := rpad('a', 30000, 'a'); begin for i in 1 .. 3 loop c := c || rpad('b', 2000, 'b'); end loop; :r := length(c); end;",
         "36000"},
        {"declare x varchar2(32767); begin for i in 1 .. 20000 loop x := x || 'é'; end loop; exception when others then :r := length(x) || ' ' || sqlerrm; end;",
         "16383 ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
        {"declare c clob := 'x'; s varchar2(20); begin for i in 1 .. 5 loop c := c || i; end loop; s := c; :r := s; end;", "x12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Block);
        TOraBinds binds{Out(QStringLiteral("r"))};
        QString message;
        const int code = Code([&] { Exec(*Conn, QString::fromUtf8(c.Block), &binds); }, &message);
        ASSERT_EQ(code, 0) << message.toStdString();
        EXPECT_EQ(Plain(binds[0].Value).toString().toStdString(), c.Answer);
    }
}

// Conditions the interpreter answers itself (IS NULL of a variable, LENGTH of a text, IN lists,
// AND, OR and NOT of integer comparisons) must answer as SQLite does, NULL included: each is
// taken by IF (TRUE, FALSE or neither) and by a CASE that SQLite evaluates whole.
TEST_F(StandinPlsqlAppendInPlace, ConditionsAnswerAsSqliteDoes)
{
    // The rows mix NULL, zero and matching numbers so that conditions come out true, false and
    // neither: with r NULL and f 9, "r in (0, 1, 32) or f = 9" is true although its first half is
    // NULL. The text of 'é' and a four-byte character is two characters but three UTF-16 units, so
    // length(v) = 3 shows which of them a route counts.
    const struct {
        const char* V;
        const char* R;
        const char* F;
        const char* N;
        const char* B;
    } values[] = {
        {"'ab'", "1", "9", "1.5", "true"},
        {"null", "32", "0", "null", "false"},
        {"''", "null", "9", "0", "null"},
        {"'é\xF0\x9F\x98\x80'", "2", "null", "-1", "true"},
        {"'2024-03-05 06:07:08'", "0", "1", "2", "true"},
        {"rpad('x', 5000, 'x')", "5", "5", "7", "false"},
    };
    const char* const conditions[] = {
        "v is null",
        "v is not null",
        "n is null",
        "r in (0, 1, 32) or f = 9",
        "r not in (0, 1) and not f = 9",
        "(r = 1 or f = 1) and r + f > 1",
        "length(v) > 0",
        "length(v) = 3",
        "b and r = 1",
        "not b or f <> 9",
    };
    // Each condition adds one letter to fast by IF and one to slow by CASE. Testing the condition
    // and then its negation tells FALSE from NULL: if neither holds, the letter is N. The letters
    // follow the order of the conditions, so the position of a difference names the condition that
    // caused it.
    QString tests;
    for (const char* c : conditions)
        tests += QStringLiteral("  if %1 then a := 'T'; elsif not (%1) then a := 'F'; else a := 'N'; end if;\n"
                                "  b2 := case when %1 then 'T' when not (%1) then 'F' else 'N' end;\n"
                                "  fast := fast || a; slow := slow || b2;\n")
                     .arg(QString::fromUtf8(c));
    const QString block = QStringLiteral(
        "declare v varchar2(5000) := %1; r integer := %2; f integer := %3; n number := %4; b boolean := %5;\n"
        "  a varchar2(1); b2 varchar2(1); fast varchar2(100); slow varchar2(100);\n"
        "begin\n%6"
        "  fast := fast || '|' || length(v); slow := slow || '|' || length(v || null);\n"
        "  :r := fast || '/' || slow;\n"
        "end;");
    for (const auto& v : values) {
        SCOPED_TRACE(QStringLiteral("v %1, r %2, f %3, n %4, b %5").arg(QString::fromUtf8(v.V), v.R, v.F, v.N, v.B).toStdString());
        TOraBinds binds{Out(QStringLiteral("r"))};
        QString message;
        const int code = Code([&] {
            Exec(*Conn, block.arg(QString::fromUtf8(v.V), v.R, v.F, v.N, v.B, tests), &binds);
        }, &message);
        ASSERT_EQ(code, 0) << message.toStdString();
        const QString r = Plain(binds[0].Value).toString();
        // The letters, digits and '|' in either half never contain the '/' that parts them, so the
        // cut is exact.
        EXPECT_EQ(r.section(u'/', 0, 0).toStdString(), r.section(u'/', 1).toStdString());
    }
}

// REPLACE of a variable's or element's text or whole number by texts, answered in place (an
// appended whole number's as its letters), against the same call through SQLite (`x || null`).
TEST_F(StandinPlsqlAppendInPlace, ReplaceAnswersAsSqliteDoes)
{
    // The pairs cover a replacement that holds the text sought (';' by ';;', which must not be
    // replaced again), NULL for each argument, letters that differ only in case, and four-byte
    // characters on either side. The search for '1' or '-' in 'x' finds nothing there but does in
    // the block's whole numbers: -1201 with '1' by ';;' gives '-;;20;;'.
    const struct {
        const char* Text;
        const char* What;
        const char* To;
    } cases[] = {
        {"'a;b;;c;'", "';'", "';;'"},
        {"null", "';'", "';;'"},
        {"'abc'", "null", "'x'"},
        {"'aaa'", "'a'", "null"},
        {"'aXbX'", "'x'", "'y'"},
        {"'é\xF0\x9F\x98\x80;é'", "';'", "'\xF0\x9F\x98\x80'"},
        {"'é\xF0\x9F\x98\x80;é'", "'\xF0\x9F\x98\x80'", "'ab'"},
        {"'2024-03-05 06:07:08'", "'-'", "'/'"},
        {"'x'", "'1'", "';;'"},
        {"'x'", "'-'", "null"},
        {"rpad('x', 12000, ';')", "';'", "';;'"},
        {"rpad('x', 10000, ';')", "'x'", "'yyyy'"},
    };
    // Results 1 to 4 store SQLERRM in place of the answer when a call fails, so errors are
    // compared like texts; 5 and 6 have no handler, and an error there fails the block. Only the
    // length and first 20 characters of each result are gathered, as one alone can reach 23999
    // characters and fast holds 32767 bytes. The smallest 64-bit integer is written as a
    // subtraction because its digits without the sign are one more than the largest.
    const QString block = QStringLiteral(
        "declare x varchar2(32767) := %1; w varchar2(10) := %2; t2 varchar2(10) := %3; k integer := -1201;\n"
        "  type ti is table of integer index by pls_integer; ni ti;\n"
        "  type tl is table of varchar2(32767) index by pls_integer; e tl; a tl; b tl; fast varchar2(32767); slow varchar2(32767);\n"
        "begin\n"
        "  e(1) := x;\n"
        "  begin a(1) := replace(x, w, t2); exception when others then a(1) := sqlerrm; end;\n"
        "  begin b(1) := replace(x || null, w, t2); exception when others then b(1) := sqlerrm; end;\n"
        "  begin a(2) := replace(x, %2, %3); exception when others then a(2) := sqlerrm; end;\n"
        "  begin b(2) := replace(x || null, %2, %3); exception when others then b(2) := sqlerrm; end;\n"
        "  begin a(3) := replace(e(1), w); exception when others then a(3) := sqlerrm; end;\n"
        "  begin b(3) := replace(e(1) || null, w); exception when others then b(3) := sqlerrm; end;\n"
        "  begin a(4) := replace(k, w, t2); exception when others then a(4) := sqlerrm; end;\n"
        "  begin b(4) := replace(k || null, w, t2); exception when others then b(4) := sqlerrm; end;\n"
        "  ni(1) := 1; ni(2) := -1201;\n"
        "  a(5) := replace(ni(2), '1', t2); b(5) := replace(ni(2) || null, '1', t2);\n"
        "  a(6) := replace(ni(1), w, '1'); b(6) := replace(ni(1) || null, w, '1');\n"
        "  for i in 1 .. 6 loop fast := fast || length(a(i)) || ':' || substr(a(i), 1, 20) || ','; "
        "slow := slow || length(b(i)) || ':' || substr(b(i), 1, 20) || ','; end loop;\n"
        // Whole-number elements appended through REPLACE, as the debugger's index lists are.
        "  ni(3) := -9223372036854775807 - 1; ni(4) := 0; ni(5) := 9223372036854775807;\n"
        "  for i in 1 .. 5 loop fast := fast || replace(ni(i), w, t2) || ';'; slow := slow || replace(ni(i) || null, w, t2) || ';'; end loop;\n"
        "  :r := fast || '|' || slow;\n"
        "end;");
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(c.Text), QString::fromUtf8(c.What), QString::fromUtf8(c.To)).toStdString());
        TOraBinds binds{Out(QStringLiteral("r"))};
        QString message;
        const int code = Code([&] {
            Exec(*Conn, block.arg(QString::fromUtf8(c.Text), QString::fromUtf8(c.What), QString::fromUtf8(c.To)), &binds);
        }, &message);
        ASSERT_EQ(code, 0) << message.toStdString();
        const QString r = Plain(binds[0].Value).toString();
        // The halves are parted at the first '|', so no text or replacement in the table may
        // contain one.
        EXPECT_EQ(r.section(u'|', 0, 0).toStdString(), r.section(u'|', 1).toStdString());
    }
}

// Whole numbers into NUMBER(p, s): the check of their digits is skipped only where no 64-bit
// integer can fail it.
TEST_F(StandinPlsqlAppendInPlace, IntegersIntoNumbersOfFewAndManyDigits)
{
    // What counts is the room left of the decimal point, p - s digits: NUMBER(19, 4) leaves 15, so
    // 999999999999999 + 1, which has 16, fails, while NUMBER(20, 1) leaves 19, as many as the
    // largest 64-bit integer has.
    const struct {
        const char* Type;
        const char* Value;
        int Code;
    } cases[] = {
        {"number(19)", "9223372036854775807", 0},
        {"number(20, 1)", "-9223372036854775807", 0},
        {"integer", "-9223372036854775807", 0},
        {"number(15)", "999999999999999", 0},
        {"number(15)", "999999999999999 + 1", 6502},
        {"number(19, 4)", "999999999999999 + 1", 6502},
        {"number(3)", "-999", 0},
        {"number(3)", "-1000", 6502},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 := %2").arg(c.Type, c.Value).toStdString());
        TOraBinds binds{Out(QStringLiteral("r"))};
        const int code = Code([&] {
            // The sum is worked out while k is declared, so the assignment to n under test takes a
            // whole number from an INTEGER variable, whatever the case's expression. No handler
            // stands in the block: the error reaches Code, which gives it as a positive number.
            Exec(*Conn, QStringLiteral("declare n %1; k integer := %2; begin n := k; :r := n; end;").arg(c.Type, c.Value), &binds);
        });
        EXPECT_EQ(code, c.Code);
        // The expected text is the case's own source, so a case with code 0 must be a plain number
        // as it would be printed, not an expression.
        if (c.Code == 0) { EXPECT_EQ(Plain(binds[0].Value).toString().toStdString(), QString::fromUtf8(c.Value).toStdString()); }
    }
}

} // namespace
