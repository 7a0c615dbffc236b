// An assignment to a plain local variable of a scalar type is converted and stored where the
// variable lies (whole numbers and texts decided without the general conversion's steps, the
// integer form's and text calls' values without a value between); each answer and error must be
// the one Oracle gives, and the one the same assignment to a record's field gives (the general
// path: a field is no plain variable).

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

struct TAssignCase {
    const char* Type;     // the target's
    const char* Init;     // its value before
    const char* Value;    // what is assigned
    const char* Answer;   // the target's text after (null: NULL); unused when Code is given
    int Code;             // SQLCODE raised (the target keeps Init), 0 for none
};

class StandinPlsqlAssignInPlace : public TStandinFixture {
protected:
    // Each case assigned to x (a plain local: the fast paths) and to rec.x (the general path), the
    // two answers and SQLCODEs compared, then the expected ones.
    template <size_t N>
    void ExpectAsTheGeneralPath(const TAssignCase (&cases)[N])
    {
        // k: the largest PLS_INTEGER; g: an INTEGER whose square passes 64 bits; t: a text of four
        // letters; n: 12.5; z: NULL; u: a letter beyond the basic plane between two others.
        const QString block = QString::fromUtf8(
            "declare\n"
            "  x %1 := %2;\n"
            "  type tr is record (x %1 := %2); rec tr;\n"
            "  k pls_integer := 2147483647; g integer := 3037000500; t varchar2(20) := 'abcd'; n number := 12.5; z number;\n"
            "  u varchar2(20) := 'a\xF0\x9F\x98\x80" "b';\n"
            "  fe number; se number;\n"
            "begin\n"
            "  begin x := %3; exception when others then fe := sqlcode; end;\n"
            "  begin rec.x := %3; exception when others then se := sqlcode; end;\n"
            "  :f := x; :s := rec.x; :fe := fe; :se := se;\n"
            "end;");
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 := %2 (was %3)").arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.Value), QString::fromUtf8(c.Init)).toStdString());
            TOraBinds binds{Out(QStringLiteral("f")), Out(QStringLiteral("s")), Out(QStringLiteral("fe")), Out(QStringLiteral("se"))};
            QString message;
            const int code = Code([&] {
                Exec(*Conn, block.arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.Init), QString::fromUtf8(c.Value)), &binds);
            }, &message);
            ASSERT_EQ(code, 0) << message.toStdString();
            const auto text = [&](int i) { return binds[size_t(i)].IsNull ? QStringLiteral("~") : Plain(binds[size_t(i)].Value).toString(); };
            const QString fast = text(0), slow = text(1), fastError = text(2), slowError = text(3);
            EXPECT_EQ(fast.toStdString(), slow.toStdString());
            EXPECT_EQ(fastError.toStdString(), slowError.toStdString());
            if (c.Code) {
                EXPECT_EQ(fastError.toStdString(), QString::number(c.Code).toStdString());
                // The target keeps the value it had.
                const QString init = QString::fromUtf8(c.Init);
                EXPECT_EQ(fast.toStdString(), init == QLatin1String("null") ? "~" : QString(init).remove(u'\'').leftJustified(QString::fromUtf8(c.Type).startsWith(QLatin1String("char(")) ? 3 : 0, u' ').toStdString());
            } else {
                EXPECT_EQ(fastError.toStdString(), "~");
                EXPECT_EQ(fast.toStdString(), c.Answer ? c.Answer : "~");
            }
        }
    }
};

TEST_F(StandinPlsqlAssignInPlace, AnswersAndErrorsAsTheGeneralPathGivesThem)
{
    const TAssignCase cases[] = {
        {"pls_integer", "0", "k", "2147483647", 0},
        {"pls_integer", "0", "k + 1", nullptr, -1426},
        {"pls_integer", "0", "-k - 1", "-2147483648", 0},
        {"pls_integer", "0", "-k - 2", nullptr, -1426},
        {"binary_integer", "0", "k * 2", nullptr, -1426},
        {"pls_integer", "0", "'2147483648'", nullptr, -1426},
        {"pls_integer", "0", "g", nullptr, -1426},
        {"pls_integer", "0", "g - 889516853", "2147483647", 0},
        {"pls_integer", "0", "g - 889516852", nullptr, -1426},
        {"number(10)", "0", "g", "3037000500", 0},
        {"number(9)", "0", "g", nullptr, -6502},
        {"pls_integer", "0", "n", "13", 0},
        {"integer", "0", "g - 889516853", "2147483647", 0},
        {"integer", "0", "n", "13", 0},
        {"number", "0", "k * k", nullptr, -1426},
        {"integer", "0", "g * 2", "6074001000", 0},
        {"number", "0", "g * g", "9223372037000250000", 0},
        {"number", "0", "g * g * g", "28011385488055777750125000000", 0},
        {"integer", "0", "mod(length(t) * 7, 5) + -length(t)", "-1", 0},
        {"integer", "0", "length(t) - length(t) * 2 - (k - k)", "-4", 0},
        {"pls_integer", "0", "g * g + (k + 1)", nullptr, -1426},
        {"number(3)", "0", "length(t) * 249", "996", 0},
        {"number(3)", "0", "length(t) * 250", nullptr, -6502},
        {"number(3)", "0", "-length(t) * 250", nullptr, -6502},
        {"number(5,2)", "0", "length(t) * 250", nullptr, -6502},
        {"number(5,1)", "0", "length(t) * 250", "1000", 0},
        {"number(2)", "0", "k - k + 99.6", nullptr, -6502},
        {"number(4,1)", "0", "n * 2 + 0.04", "25", 0},
        {"number", "0", "'12.50'", "12.5", 0},
        {"number", "0", "instr(t, 'c') + 0.5", "3.5", 0},
        {"number", "1", "substr(t, 2, 0)", nullptr, 0},
        {"binary_double", "0", "g * 2", "6074001000", 0},
        {"varchar2(3)", "'z'", "length(t) * 250", nullptr, -6502},
        {"varchar2(4)", "'z'", "length(t) * 250", "1000", 0},
        {"varchar2(3)", "'z'", "instr(t, 'd')", "4", 0},
        {"varchar2(3)", "'z'", "substr(t, 2)", "bcd", 0},
        {"varchar2(2)", "'z'", "substr(t, 2)", nullptr, -6502},
        {"varchar2(3)", "'z'", "substr(t, 5)", nullptr, 0},
        {"varchar2(3)", "'z'", "''", nullptr, 0},
        {"varchar2(3)", "'z'", "t", nullptr, -6502},
        {"varchar2(3) not null", "'z'", "substr(t, 9)", nullptr, -6502},
        {"varchar2(3) not null", "'z'", "'ab'", "ab", 0},
        {"char(3)", "'z'", "substr(t, 4)", "d  ", 0},
        {"char(3)", "'z'", "length(t)", "4  ", 0},
        {"number not null", "1", "substr(t, 9)", nullptr, -6502},
    };
    ExpectAsTheGeneralPath(cases);
}

// A whole number is written over the whole number the variable holds where it lies, and a
// literal or a plain local's value is stored without a value between: the same answers and
// errors whatever the variable held before (a whole number, a fraction, NULL, a text).
TEST_F(StandinPlsqlAssignInPlace, WholeNumbersLiteralsAndLocalsStoredAsTheGeneralPathStoresThem)
{
    const TAssignCase cases[] = {
        {"number(3)", "5", "1000", nullptr, -6502},
        {"number(3)", "5", "-999", "-999", 0},
        {"number(3)", "5", "k - k + 999", "999", 0},
        {"number(3)", "5", "k - k + 1000", nullptr, -6502},
        {"number(3)", "null", "k - k + 1000", nullptr, -6502},
        {"pls_integer", "5", "g", nullptr, -1426},
        {"pls_integer", "5", "k", "2147483647", 0},
        {"pls_integer", "5", "2147483648", nullptr, -1426},
        {"pls_integer", "null", "2147483648", nullptr, -1426},
        {"pls_integer", "5", "n", "13", 0},
        {"integer", "41", "length(t) + 38", "42", 0},
        {"integer", "41", "instr(t, 'c')", "3", 0},
        {"integer", "1", "n", "13", 0},
        {"integer", "1", "z", nullptr, 0},
        {"number", "2.5", "7", "7", 0},
        {"number", "2.5", "k - k + 7", "7", 0},
        {"number", "null", "k", "2147483647", 0},
        {"number", "7", "n", "12.5", 0},
        {"number", "7", "z", nullptr, 0},
        {"number", "7", "t", nullptr, -6502},
        {"number", "7", "'8'", "8", 0},
        {"number", "7", "123456789012345678901234567890", "123456789012345678901234567890", 0},
        {"number(3,1)", "7", "12.34", "12.3", 0},
        {"number not null", "1", "z", nullptr, -6502},
        {"number not null", "1", "k - k", "0", 0},
        {"binary_double", "1", "7", "7", 0},
        {"binary_double", "1", "k - k + 7", "7", 0},
        {"varchar2(3)", "'z'", "1234", nullptr, -6502},
        {"varchar2(4)", "'z'", "1234", "1234", 0},
        {"varchar2(4)", "null", "k - k + 1234", "1234", 0},
        {"varchar2(10)", "'z'", "t", "abcd", 0},
        {"varchar2(10)", "'z'", "n", "12.5", 0},
        {"varchar2(10)", "'z'", "z", nullptr, 0},
        {"char(3)", "'z'", "12", "12 ", 0},
        {"char(3)", "'z'", "k - k + 12", "12 ", 0},
    };
    ExpectAsTheGeneralPath(cases);
}

// A code of DBMS_DEBUG or DBMS_PIPE (whose functions are called as statements, their result then
// assigned) into a plain local of a NUMBER kind is stored without its conversion and assignment:
// the same answers and errors as into a field, whatever the variable held before. (No session is
// attached, so GET_VALUE answers 29 and sets its out argument, u, to NULL.)
TEST_F(StandinPlsqlAssignInPlace, CodesOfBuiltInsStoredAsTheGeneralPathStoresThem)
{
    const char* const value = "sys.dbms_debug.get_value(t, 0, u, t)";
    const TAssignCase cases[] = {
        {"number", "5", value, "29", 0},
        {"number", "null", value, "29", 0},
        {"number(2)", "2.5", value, "29", 0},
        {"number(1)", "5", value, nullptr, -6502},
        {"number(2,1)", "5", value, nullptr, -6502},
        {"number(3,1)", "5", value, "29", 0},
        {"number not null", "1", value, "29", 0},
        {"pls_integer", "5", value, "29", 0},
        {"integer", "2.5", value, "29", 0},
        {"binary_double", "1", value, "29", 0},
        {"varchar2(1)", "'z'", value, nullptr, -6502},
        {"varchar2(2)", "null", value, "29", 0},
        {"char(3)", "'z'", value, "29 ", 0},
        {"number(1)", "7", "sys.dbms_pipe.next_item_type", "0", 0},
        {"number not null", "7", "sys.dbms_pipe.next_item_type", "0", 0},
    };
    ExpectAsTheGeneralPath(cases);
}

// SUBSTR into a VARCHAR2 is cut where its text lies and written over the variable's own text
// where that has room: the same answers and errors as the general path, from a text, a number,
// NULL, past the end, through a surrogate pair (SQLite's to answer), into a NOT NULL or a
// VARCHAR2 too short.
TEST_F(StandinPlsqlAssignInPlace, SubstrIntoTextsStoredAsTheGeneralPathStoresThem)
{
    const TAssignCase cases[] = {
        {"varchar2(10)", "'zzzzzzzz'", "substr(t, 2, 2)", "bc", 0},
        {"varchar2(10)", "'z'", "substr(t, 1, 3)", "abc", 0},
        {"varchar2(10)", "null", "substr(t, 2)", "bcd", 0},
        {"varchar2(10)", "'zz'", "substr(t, 4)", "d", 0},
        {"varchar2(10)", "'zz'", "substr(t, 5)", nullptr, 0},
        {"varchar2(10)", "'zz'", "substr(t, 2, 0)", nullptr, 0},
        {"varchar2(10)", "'zz'", "substr(t, 2, -1)", nullptr, 0},
        {"varchar2(10)", "'zz'", "substr(t, 0, 2)", "ab", 0},
        {"varchar2(10)", "'zz'", "substr(t, k - k + 2, length(t) - 2)", "bc", 0},
        {"varchar2(10)", "'zz'", "substr(t, 2, k)", "bcd", 0},
        {"varchar2(10)", "'zz'", "substr(z, 1)", nullptr, 0},
        {"varchar2(10)", "'zz'", "substr(n, 2)", "2.5", 0},
        {"varchar2(10)", "'zz'", "substr(g, 3, 4)", "3700", 0},
        {"varchar2(10)", "'zz'", "substr(u, 2, 2)", "\xF0\x9F\x98\x80", 0},
        // (half a pair, SQLite's answer, reads as "?" in UTF-8)
        {"varchar2(10)", "'zz'", "substr(u, 2, 1)", "?", 0},
        {"varchar2(10)", "'zz'", "substr(u, 3)", "?b", 0},
        {"varchar2(2)", "'zz'", "substr(t, 2)", nullptr, -6502},
        {"varchar2(3)", "'zz'", "substr(t, 2)", "bcd", 0},
        {"varchar2(3) not null", "'zz'", "substr(t, 9)", nullptr, -6502},
        {"varchar2(3) not null", "'zz'", "substr(t, 3)", "cd", 0},
    };
    ExpectAsTheGeneralPath(cases);
}

// A variable cut again and again from itself, grown and shrunk in turn (its own text written over
// where it has room), answers as a record's field cut the same way; a copy taken before keeps
// its text.
TEST_F(StandinPlsqlAssignInPlace, TextsCutFromThemselvesAndGrownAnswerAsTheGeneralPath)
{
    const struct {
        const char* Init;
        const char* Args;      // SUBSTR's after the text (i: the pass, 1 to 12)
        const char* Answer;    // the passes' texts (null: not checked beyond the general path's)
    } cases[] = {
        {"'abcdef'", "2", "[bcdef][cdef][def][ef][f][][][][][][][]"},
        {"'abcdefghijklmnopqrstuvwxyz'", "3, 4", "[cdef][ef][][][][][][][][][][]"},
        {"'abcdefghijklmnopqrstuvwxyz'", "1, 27 - i", nullptr},
        {"'abcdefghijklmnopqrstuvwxyz'", "i, 2", nullptr},
        {"'a\xF0\x9F\x98\x80" "bc\xF0\x9F\x98\x80" "d'", "2", nullptr},
        {"'a\xF0\x9F\x98\x80" "bc\xF0\x9F\x98\x80" "d'", "1, 6 - i", nullptr},
    };
    const QString block = QStringLiteral(
        "declare\n"
        "  x varchar2(40) := %1; y varchar2(40); src varchar2(40) := 'abcdefghijklmnopqrstuvwxyz';\n"
        "  type tr is record (x varchar2(40)); rec tr;\n"
        "  a varchar2(4000); b varchar2(4000); g varchar2(4000); h varchar2(4000);\n"
        "begin\n"
        "  rec.x := x; y := x;\n"
        "  for i in 1 .. 12 loop\n"
        "    x := substr(x, %2); rec.x := substr(rec.x, %2);\n"
        "    a := a || '[' || x || ']'; b := b || '[' || rec.x || ']';\n"
        "  end loop;\n"
        "  for i in 1 .. 12 loop\n"
        "    x := substr(src, mod(i * 7, 13), mod(i * 5, 11)); rec.x := substr(src, mod(i * 7, 13), mod(i * 5, 11));\n"
        "    g := g || '[' || x || ']'; h := h || '[' || rec.x || ']';\n"
        "  end loop;\n"
        "  :f := a; :s := b; :y := y; :g := g; :h := h;\n"
        "end;");
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, substr(x, %2)").arg(QString::fromUtf8(c.Init), QString::fromUtf8(c.Args)).toStdString());
        TOraBinds binds{Out(QStringLiteral("f")), Out(QStringLiteral("s")), Out(QStringLiteral("y")), Out(QStringLiteral("g")),
                        Out(QStringLiteral("h"))};
        QString message;
        const int code = Code([&] { Exec(*Conn, block.arg(QString::fromUtf8(c.Init), QString::fromUtf8(c.Args)), &binds); }, &message);
        ASSERT_EQ(code, 0) << message.toStdString();
        const auto text = [&](int i) { return binds[size_t(i)].IsNull ? QStringLiteral("~") : Plain(binds[size_t(i)].Value).toString(); };
        EXPECT_EQ(text(0).toStdString(), text(1).toStdString());
        EXPECT_EQ(text(2).toStdString(), QString::fromUtf8(c.Init).remove(u'\'').toStdString());
        EXPECT_EQ(text(3).toStdString(), text(4).toStdString());
        EXPECT_EQ(text(3).toStdString(), "[ghijk][abcdefghij][hijk][bcdefghij][ijk][cdefghij][jk][defghij][k][efghij][][fghij]");
        if (c.Answer) EXPECT_EQ(text(0).toStdString(), c.Answer);
    }
}

} // namespace
