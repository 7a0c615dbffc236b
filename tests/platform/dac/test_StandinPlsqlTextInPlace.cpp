// INSTR and SUBSTR over a variable's text are read in place by the interpreter; each answer must
// be the one SQLite's functions give for the same call (there `s || null` keeps the interpreter
// from taking the call itself).

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinPlsqlTextInPlace : public TStandinFixture {
};

// Each form in place and through SQLite, for texts, NULLs, starts before, at and past the end,
// a needle not found, letters of several bytes, a surrogate pair, a CLOB, a host bind and a
// collection's element.
TEST_F(StandinPlsqlTextInPlace, InstrAndSubstrAnswerAsSqliteDoes)
{
    const struct {
        const char* Text;
        const char* Needle;
        const char* Pos;
        const char* Len;
        const char* Instr;    // instr(s, n, p)
        const char* Substr;   // substr(s, p, l); null: a cut through a surrogate pair, as SQLite gives it
    } cases[] = {
        {"'a;b;c'", "';'", "2", "3", "2", ";b;"},
        {"'a;b;c'", "';'", "3", "1", "4", "b"},
        {"'a;b;c'", "';'", "5", "10", "0", "c"},
        {"'a;b;c'", "';'", "6", "1", "0", "~"},
        {"'a;b;c'", "'x'", "1", "0", "0", "~"},
        {"'a;b;c'", "'b;c'", "1", "-2", "3", "~"},
        {"null", "';'", "1", "1", "~", "~"},
        {"'a;b'", "null", "1", "1", "~", "a"},
        {"'a;b'", "';'", "null", "1", "~", "~"},
        {"'a;b'", "';'", "1", "null", "2", "~"},
        {"'a;b'", "';'", "0", "1", "0", "a"},
        {"'a;b'", "';'", "-1", "2", "2", "b"},
        {"'héé;ü;x'", "';'", "5", "3", "6", "ü;x"},
        {"'héé;ü;x'", "'ü'", "1", "2", "5", "hé"},
        {"'\xF0\x9F\x98\x80;\xF0\x9F\x98\x80;'", "';'", "2", "3", "3", nullptr},
        {"'\xF0\x9F\x98\x80;\xF0\x9F\x98\x80;'", "'\xF0\x9F\x98\x80'", "2", "2", "4", nullptr},
        {"'\xF0\x9F\x98\x80;\xF0\x9F\x98\x80;'", "';'", "1", "2", "3", "\xF0\x9F\x98\x80"},
        {"rpad('a', 5000, 'é') || ';z'", "';'", "4000", "3", "5001", "ééé"},
        {"rpad('a', 5000, 'é') || ';z'", "';'", "5001", "99999999999", "5001", ";z"},
    };
    const QString block = QStringLiteral(
        "declare s varchar2(32767) := %1; n varchar2(20) := %2; p integer := %3; l integer := %4; k integer := 1; c clob := s;\n"
        "  type tl is table of varchar2(32767) index by pls_integer; a tl; b tl; e tl; fast varchar2(32767); slow varchar2(32767);\n"
        "begin\n"
        "  a(1) := instr(s, n, p);        b(1) := instr(s || null, n, p);\n"
        "  a(2) := instr(s, ';', p + k - 1); b(2) := instr(s || null, ';', p + k - 1);\n"
        "  a(3) := instr(s, n);           b(3) := instr(s || null, n);\n"
        "  a(4) := substr(s, p, l);       b(4) := substr(s || null, p, l);\n"
        "  a(5) := substr(s, p, l - k + 1); b(5) := substr(s || null, p, l - k + 1);\n"
        "  a(6) := substr(s, p);          b(6) := substr(s || null, p);\n"
        "  a(7) := instr(c, n, p);        b(7) := instr(c || null, n, p);\n"
        "  a(8) := substr(c, p, l);       b(8) := substr(c || null, p, l);\n"
        "  a(9) := instr(:v, n, p);       b(9) := instr(:v || null, n, p);\n"
        "  a(10) := substr(:v, p, l);     b(10) := substr(:v || null, p, l);\n"
        "  e(k) := s;\n"
        "  a(11) := instr(e(k), n, p);    b(11) := instr(e(k) || null, n, p);\n"
        "  a(12) := substr(e(k), p, l);   b(12) := substr(e(k) || null, p, l);\n"
        "  a(13) := substr(replace(e(k), n, '#'), 1, 4000); b(13) := substr(replace(e(k) || null, n, '#'), 1, 4000);\n"
        "  for i in 1 .. 13 loop fast := fast || nvl(a(i), '~') || ','; slow := slow || nvl(b(i), '~') || ','; end loop;\n"
        "  :r := fast || '|' || slow;\n"
        "end;");
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(text, QString::fromUtf8(c.Needle), QString::fromUtf8(c.Pos), QString::fromUtf8(c.Len)).toStdString());
        // :v holds the same text as s, from the client.
        QString v;
        {
            TOraBinds binds{Out(QStringLiteral("r"))};
            binds[0].Direction = TOraBindDirection::InputOutput;
            Exec(*Conn, QStringLiteral("begin :r := %1; end;").arg(text), &binds);
            v = binds[0].IsNull ? QString() : Plain(binds[0].Value).toString();
        }
        TOraBinds binds{Out(QStringLiteral("r")), In(QStringLiteral("v"), v.isEmpty() ? QVariant() : QVariant(v))};
        binds[0].Direction = TOraBindDirection::InputOutput;
        QString message;
        const int code = Code([&] {
            Exec(*Conn, block.arg(text, QString::fromUtf8(c.Needle), QString::fromUtf8(c.Pos), QString::fromUtf8(c.Len)), &binds);
        }, &message);
        ASSERT_EQ(code, 0) << message.toStdString();
        const QString r = Plain(binds[0].Value).toString();
        const QStringList fast = r.section(u'|', 0, 0).split(u','), slow = r.section(u'|', 1).split(u',');
        EXPECT_EQ(fast.join(u',').toStdString(), slow.join(u',').toStdString());
        ASSERT_GE(fast.size(), 4);
        EXPECT_EQ(fast[0].toStdString(), c.Instr);
        if (c.Substr) { EXPECT_EQ(fast[3].toStdString(), c.Substr); }
    }
}

// An element asked for by a plain local holding a whole number (its own key, read where it lies)
// answers as by the same value computed (NVL keeps the interpreter out): in a nested table with a
// deleted place, an associative array by numbers and one by texts, read, assigned and read by
// text calls in place; for indexes in and out of range, of other kinds and NULL.
TEST_F(StandinPlsqlTextInPlace, ElementsByALocalIndexAnswerAsByAComputedIndex)
{
    const struct {
        const char* Type;    // the index variable's
        const char* Value;
    } cases[] = {
        {"integer", "1"},      {"integer", "2"},     {"integer", "-1"},  {"integer", "0"},      {"integer", "4"},
        {"integer", "99"},     {"integer", "null"},  {"pls_integer", "5"}, {"number", "2.6"}, {"number", "2"},
        {"varchar2(5)", "'2'"}, {"varchar2(5)", "'x'"}, {"varchar2(5)", "' 2'"},
    };
    const QString block = QStringLiteral(
        "declare\n"
        "  type tn is table of varchar2(10); type ta is table of varchar2(10) index by pls_integer;\n"
        "  type ts is table of varchar2(10) index by varchar2(10);\n"
        "  nt tn := tn('a;', 'b;', 'c;'); aa ta; sa ts; aw ta; sw ts; i %1 := %2;\n"
        "  fast varchar2(4000); slow varchar2(4000);\n"
        "  procedure add(x in out varchar2, y varchar2) is begin x := x || y || ','; end;\n"
        "begin\n"
        "  aa(-1) := 'm;'; aa(0) := 'z;'; aa(2) := 'two;'; aa(5) := 'five;'; sa('2') := 's2;'; sa('x') := 'sx;'; nt.delete(2);\n"
        "  begin add(fast, nt(i)); exception when others then add(fast, sqlcode); end;\n"
        "  begin add(slow, nt(nvl(i, i))); exception when others then add(slow, sqlcode); end;\n"
        "  begin add(fast, aa(i)); exception when others then add(fast, sqlcode); end;\n"
        "  begin add(slow, aa(nvl(i, i))); exception when others then add(slow, sqlcode); end;\n"
        "  begin add(fast, sa(i)); exception when others then add(fast, sqlcode); end;\n"
        "  begin add(slow, sa(nvl(i, i))); exception when others then add(slow, sqlcode); end;\n"
        "  begin add(fast, replace(aa(i), ';', ';;')); exception when others then add(fast, sqlcode); end;\n"
        "  begin add(slow, replace(aa(nvl(i, i)), ';', ';;')); exception when others then add(slow, sqlcode); end;\n"
        "  begin add(fast, instr(sa(i), ';')); exception when others then add(fast, sqlcode); end;\n"
        "  begin add(slow, instr(sa(nvl(i, i)), ';')); exception when others then add(slow, sqlcode); end;\n"
        "  begin add(fast, substr(nt(i), 1, 1)); exception when others then add(fast, sqlcode); end;\n"
        "  begin add(slow, substr(nt(nvl(i, i)), 1, 1)); exception when others then add(slow, sqlcode); end;\n"
        "  aw := aa; sw := sa;\n"
        "  begin aa(i) := 'w'; exception when others then add(fast, sqlcode); end;\n"
        "  begin aw(nvl(i, i)) := 'w'; exception when others then add(slow, sqlcode); end;\n"
        "  begin sa(i) := 'w'; exception when others then add(fast, sqlcode); end;\n"
        "  begin sw(nvl(i, i)) := 'w'; exception when others then add(slow, sqlcode); end;\n"
        "  add(fast, aa.count || ':' || aa.first || ':' || aa.last || ':' || sa.count || ':' || sa.first || ':' || sa.last);\n"
        "  add(slow, aw.count || ':' || aw.first || ':' || aw.last || ':' || sw.count || ':' || sw.first || ':' || sw.last);\n"
        "  :r := fast || '|' || slow;\n"
        "end;");
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 := %2").arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.Value)).toStdString());
        TOraBinds binds{Out(QStringLiteral("r"))};
        QString message;
        const int code = Code([&] { Exec(*Conn, block.arg(QString::fromUtf8(c.Type), QString::fromUtf8(c.Value)), &binds); }, &message);
        ASSERT_EQ(code, 0) << message.toStdString();
        const QString r = Plain(binds[0].Value).toString();
        EXPECT_EQ(r.section(u'|', 0, 0).toStdString(), r.section(u'|', 1).toStdString());
    }
    // The answers themselves for one index in range and one out of it.
    for (const auto& [value, answer] : {std::pair{"2", "100,two;,s2;,two;;,3,100,4:-1:5:2:2:x,"},
                                        std::pair{"3", "c;,100,100,100,100,c,5:-1:5:3:2:x,"}}) {
        TOraBinds binds{Out(QStringLiteral("r"))};
        Exec(*Conn, block.arg(QStringLiteral("integer"), QString::fromUtf8(value)), &binds);
        EXPECT_EQ(Plain(binds[0].Value).toString().section(u'|', 0, 0).toStdString(), answer) << value;
    }
}

} // namespace
