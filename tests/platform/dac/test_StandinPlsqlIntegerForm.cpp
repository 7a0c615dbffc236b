// Conditions and whole-number expressions over variables are answered by the interpreter's
// integer form while their values are whole numbers; each answer and error must be the one SQLite
// gives for the same expression (there `nvl(x, x)` keeps the interpreter out), whether the
// variable is a plain local, one of the enclosing subprogram's (read up the static chain) or a
// record's field.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinPlsqlIntegerForm : public TStandinFixture {
};

// {x}, {y} and {t} stand for the variables in each form.
const char* const kConditions[] = {
    "{x} = 0",
    "{x} <> {y}",
    "{x} < {y}",
    "{y} >= {x}",
    "{x} is null",
    "{t} is not null",
    "{x} in (0, 1, 32) or {y} = 9",
    "not ({x} > {y}) and {y} <= 3",
    "length({t}) > 0",
    "length({t}) = {x}",
    "0 = {x}",
    "{x} - {y} > 1",
};
const char* const kNumbers[] = {
    "{x} + 1", "{y} - {x}", "{x} * {y}", "mod({x}, {y})", "-{x}", "length({t}) - {x}", "{x} + {y} * 2 - 1", "{x}",
};

QString InForm(const char* text, const QString& x, const QString& y, const QString& t)
{
    return QString::fromUtf8(text).replace(QLatin1String("{x}"), x).replace(QLatin1String("{y}"), y).replace(QLatin1String("{t}"), t);
}

// The statements adding each condition's T or F (IF takes NULL as false) and each number's text
// or SQLCODE to s, with the variables written as given.
QString Statements(const QString& x, const QString& y, const QString& t)
{
    QString out;
    for (const char* c : kConditions)
        out += QStringLiteral("  if %1 then s := s || 'T'; else s := s || 'F'; end if;\n").arg(InForm(c, x, y, t));
    for (const char* e : kNumbers)
        out += QStringLiteral("  begin n := %1; s := s || ',' || nvl(to_char(n), '~'); exception when others then s := s || ',' || sqlcode; end;\n")
                   .arg(InForm(e, x, y, t));
    return out;
}

// Each value pair in the four forms (a plain local, the enclosing subprogram's, a record's field,
// SQLite's): whole numbers, zero, NULL, a fraction, a text, the 64-bit edge, 32-bit types.
TEST_F(StandinPlsqlIntegerForm, ConditionsAndNumbersAnswerAsSqliteDoes)
{
    const struct {
        const char* Type;
        const char* X;
        const char* Y;
        const char* T;
        const char* Local;   // the plain local's answers
    } cases[] = {
        {"integer", "0", "0", "'abc'", "TFFTFTTTTFTF,1,0,0,0,0,3,-1,0"},
        {"integer", "1", "9", "'a'", "FTTTFTTFTTFF,2,8,9,1,-1,0,18,1"},
        {"integer", "32", "3", "null", "FTFFFFTFFFFT,33,-29,96,2,-32,~,37,32"},
        {"number", "-5", "2", "'hello'", "FTTTFTFTTFFF,-4,7,-10,-1,5,10,-2,-5"},
        {"number", "null", "1", "'x'", "FFFFTTFFTFFF,~,~,~,~,~,~,~,~"},
        {"number", "2.5", "1", "'xy'", "FTFFFTFFTFFT,3.5,-1.5,2.5,.5,-2.5,-.5,3.5,2.5"},
        {"number", "9223372036854775807", "-1", "'z'", "FTFFFTFFTFFT,9223372036854775808,-9223372036854775808,-9223372036854775807,0,-9223372036854775807,-9223372036854775806,9223372036854775804,9223372036854775807"},
        {"pls_integer", "7", "7", "'seven'", "FFFTFTFFTFFF,8,0,49,0,-7,-2,20,7"},
        {"binary_integer", "-1", "0", "'q'", "FTTTFTFTTFFF,0,1,0,-1,1,2,-2,-1"},
        {"varchar2(10)", "'4'", "'2'", "'fours'", "FTFFFTFFTFFT,5,-2,8,0,-4,1,7,4"},
    };
    const QString block = QStringLiteral(
        "declare\n"
        "  x %1 := %2; y %1 := %3; t varchar2(20) := %4; n number; s varchar2(4000);\n"
        "  type tr is record (x %1, y %1, t varchar2(20)); r tr;\n"
        "  local varchar2(4000); outer varchar2(4000); field varchar2(4000); slow varchar2(4000);\n"
        "  procedure up is n number; s varchar2(4000);\n"
        "  begin\n"
        "%5"
        "    outer := s;\n"
        "  end;\n"
        "begin\n"
        "  r.x := x; r.y := y; r.t := t;\n"
        "%6"
        "  local := s; s := null;\n"
        "%7"
        "  field := s; s := null;\n"
        "%8"
        "  slow := s;\n"
        "  up;\n"
        "  :r := local || '|' || outer || '|' || field || '|' || slow;\n"
        "end;");
    const QString x = QStringLiteral("x"), y = QStringLiteral("y"), t = QStringLiteral("t");
    const QString text = block.arg(QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3"), QStringLiteral("%4"),
                                   Statements(x, y, t), Statements(x, y, t),
                                   Statements(QStringLiteral("r.x"), QStringLiteral("r.y"), QStringLiteral("r.t")),
                                   Statements(QStringLiteral("nvl(x, x)"), QStringLiteral("nvl(y, y)"), QStringLiteral("nvl(t, t)")));
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x=%2 y=%3 t=%4").arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.X), QString::fromUtf8(c.Y), QString::fromUtf8(c.T)).toStdString());
        TOraBinds binds{Out(QStringLiteral("r"))};
        QString message;
        const int code = Code([&] {
            Exec(*Conn, QString(text).arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.X), QString::fromUtf8(c.Y), QString::fromUtf8(c.T)), &binds);
        }, &message);
        ASSERT_EQ(code, 0) << message.toStdString();
        const QStringList forms = Plain(binds[0].Value).toString().split(u'|');
        ASSERT_EQ(forms.size(), 4);
        EXPECT_EQ(forms[0].toStdString(), forms[3].toStdString()) << "plain local";
        EXPECT_EQ(forms[1].toStdString(), forms[3].toStdString()) << "enclosing subprogram's";
        EXPECT_EQ(forms[2].toStdString(), forms[3].toStdString()) << "record field";
        EXPECT_EQ(forms[0].toStdString(), c.Local);
    }
}

} // namespace
