// An assignment to a plain local variable of a scalar type is converted and stored where the
// variable lies (whole numbers and texts decided without the general conversion's steps, the
// integer form's and text calls' values without a value between); each answer and error must be
// the one Oracle gives, and the one the same assignment to a record's field gives (the general
// path: a field is no plain variable).

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinPlsqlAssignInPlace : public TStandinFixture {
};

struct TAssignCase {
    const char* Type;     // the target's
    const char* Init;     // its value before
    const char* Value;    // what is assigned
    const char* Answer;   // the target's text after (null: NULL); unused when Code is given
    int Code;             // SQLCODE raised (the target keeps Init), 0 for none
};

TEST_F(StandinPlsqlAssignInPlace, AnswersAndErrorsAsTheGeneralPathGivesThem)
{
    // k: the largest PLS_INTEGER; g: an INTEGER whose square passes 64 bits; t: a text of four
    // letters; n: 12.5.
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
    const QString block = QStringLiteral(
        "declare\n"
        "  x %1 := %2;\n"
        "  type tr is record (x %1 := %2); rec tr;\n"
        "  k pls_integer := 2147483647; g integer := 3037000500; t varchar2(20) := 'abcd'; n number := 12.5;\n"
        "  fe number; se number;\n"
        "begin\n"
        "  begin x := %3; exception when others then fe := sqlcode; end;\n"
        "  begin rec.x := %3; exception when others then se := sqlcode; end;\n"
        "  :f := x; :s := rec.x; :fe := fe; :se := se;\n"
        "end;");
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 := %2").arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.Value)).toStdString());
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
            EXPECT_EQ(fast.toStdString(), QString::fromUtf8(c.Init).remove(u'\'').leftJustified(QString::fromUtf8(c.Type).startsWith(QLatin1String("char(")) ? 3 : 0, u' ').toStdString());
        } else {
            EXPECT_EQ(fastError.toStdString(), "~");
            EXPECT_EQ(fast.toStdString(), c.Answer ? c.Answer : "~");
        }
    }
}

} // namespace
