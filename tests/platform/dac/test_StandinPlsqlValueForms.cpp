// PL/SQL values in the forms Oracle gives them: a cursor's record fields with their columns'
// types, a number's text without a zero before the point wherever it becomes text, and NULL
// refused by a NOT NULL element, variable or field.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinPlsqlValueForms : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Run({"create table nums (k number, d number, big number, s varchar2(10), day date)",
             "insert into nums values (9, 0.25, 12345678901234567890.125, 'nine', date '2026-03-04')",
             "insert into nums values (10, -0.5, null, 'ten', null)", "commit",
             "create or replace package kinds is\n  function of(n number) return varchar2;\n  function of(s varchar2) return varchar2;\n"
             "  function of(d date) return varchar2;\nend;",
             "create or replace package body kinds is\n  function of(n number) return varchar2 is begin return 'number'; end;\n"
             "  function of(s varchar2) return varchar2 is begin return 'text'; end;\n"
             "  function of(d date) return varchar2 is begin return 'date'; end;\nend;"});
    }

    // Runs a block with an output bind :r: its value as text, or the error's code.
    QString R(const QString& block)
    {
        TOraBinds binds{Out(QStringLiteral("r"))};
        binds[0].Direction = TOraBindDirection::InputOutput;
        QString message;
        const int code = Code([&] { Exec(*Conn, block, &binds); }, &message);
        if (code != 0) return QStringLiteral("ORA-%1 %2").arg(code, 5, 10, QLatin1Char('0')).arg(message.section(u'\n', 0, 0));
        return binds[0].IsNull ? QStringLiteral("<null>") : Plain(binds[0].Value).toString();
    }

    void Check(const char* block, const char* result)
    {
        SCOPED_TRACE(block);
        EXPECT_EQ(R(QString::fromUtf8(block)).toStdString(), std::string(result));
    }
};

// A loop's record, and one fetched from a cursor, hold each field as its column's type: numbers
// compare, add and choose overloads as numbers, dates as dates.
TEST_F(StandinPlsqlValueForms, ACursorsRecordFieldsHaveTheirColumnsTypes)
{
    const struct {
        const char* Block;
        const char* Result;
    } cases[] = {
        {"begin for r in (select k from nums where k = 9) loop if r.k = 9 then :r := 'equal'; else :r := 'not'; end if; end loop; end;",
         "equal"},
        // '10' > '9' is false as texts.
        {"declare m number := 0; begin for r in (select k from nums) loop if r.k > m then m := r.k; end if; end loop; :r := m; end;", "10"},
        {"declare s varchar2(40); begin for r in (select k from nums order by k) loop if r.k > 9 then s := s || r.k; end if; end loop; :r := s; end;",
         "10"},
        {"declare s number := 0; begin for r in (select k, d from nums) loop s := s + r.k + r.d; end loop; :r := s; end;", "18.75"},
        {"begin for r in (select k, d from nums where k = 9) loop :r := kinds.of(r.k) || ' ' || kinds.of(r.d); end loop; end;",
         "number number"},
        {"begin for r in (select d from nums order by k) loop :r := :r || r.d || ';' || substr(r.d, 1, 3) || ';' || length(r.d) || ' '; end loop; end;",
         ".25;.25;3 -.5;-.5;3 "},
        {"begin for r in (select big from nums where k = 9) loop :r := r.big + 1; end loop; end;", "12345678901234567891.125"},
        {"begin for r in (select day from nums where k = 9) loop :r := to_char(r.day + 1, 'YYYY-MM-DD'); end loop; end;", "2026-03-05"},
        {"declare cursor c is select k, d from nums order by k; x c%rowtype; s varchar2(40);\n"
         "begin open c; loop fetch c into x; exit when c%notfound; if x.k >= 9 and x.d < 1 then s := s || kinds.of(x.k) || x.d || ' '; end if;\n"
         "  end loop; close c; :r := s; end;",
         "number.25 number-.5 "},
        // The SUBSTR copy into a text list reads the field as a number too.
        {"declare type tl is table of varchar2(10); l tl := tl(); begin for r in (select k, d from nums order by k) loop\n"
         "  l.extend(2); l(l.count - 1) := substr(r.k, 1, 10); l(l.count) := substr(r.d, 1, 10); end loop;\n"
         "  :r := l(1) || ' ' || l(2) || ' ' || l(3) || ' ' || l(4); end;",
         "9 .25 10 -.5"},
    };
    for (const auto& c : cases) Check(c.Block, c.Result);
    // A loop's field, read straight from the row, holds what the value's text read into a NUMBER
    // variable holds: integers, reals SQLite computed, decimals past 15 digits, exponents.
    Run({"create table reals (id number, x number)", "insert into reals values (1, 0.1 + 0.2)", "insert into reals values (2, 1 / 3)",
         "insert into reals values (3, 1e20)", "insert into reals values (4, -2.5 * 2)", "insert into reals values (5, 123.456)",
         "insert into reals values (6, 1e-12 * 3)", "insert into reals values (7, 98765432109876543210.5)",
         "insert into reals values (8, -0.000125)", "insert into reals values (9, 9223372036854775807)",
         "insert into reals values (10, 2.0 * 3)", "commit"});
    Check("declare n number; s varchar2(4000); begin for r in (select id, x from reals order by id) loop\n"
          "  select x into n from reals where id = r.id; s := s || case when r.x = n and r.x || '' = n || '' then 'y' else r.id || '<>' end;\n"
          "  end loop; :r := s; end;",
          "yyyyyyyyyy");
}

// A number becomes text the one way Oracle writes it, without the zero before the point, in
// PL/SQL's conversions and in SQL's alike.
TEST_F(StandinPlsqlValueForms, ANumbersTextHasNoZeroBeforeThePoint)
{
    const struct {
        const char* Block;
        const char* Result;
    } cases[] = {
        {"declare n number := 0.25; begin :r := substr(n, 1, 10); end;", ".25"},
        {"declare n number := -0.5; begin :r := n || '|' || length(n) || '|' || instr(n, '5') || '|' || replace(n, '5', '6'); end;",
         "-.5|3|3|-.6"},
        {"declare n number := 0.125; s varchar2(10); begin s := n; :r := s; end;", ".125"},
        {"declare n number := 0.1234567890123456789; s varchar2(30); begin s := n; :r := s || '|' || substr(n, 1, 4); end;",
         ".1234567890123456789|.123"},
        {"declare n number := -0.1234567890123456789; begin :r := n || ''; end;", "-.1234567890123456789"},
        {"declare n number := 1.5; begin :r := n || ' ' || (n - 2) || ' ' || (n - 1.5); end;", "1.5 -.5 0"},
        {"begin select substr(0.25, 1) || '|' || (0.5 || 'x') || '|' || length(-0.75) || '|' || to_char(0.1234567890123456789) into :r from dual; end;",
         ".25|.5x|4|.1234567890123456789"},
        {"begin select d || '|' || substr(d, 1) into :r from nums where k = 10; end;", "-.5|-.5"},
        {"declare n number := 0.25; begin :r := n; end;", ".25"},
        {"declare n number := 0.25; s varchar2(20); begin execute immediate 'select :1 || ''x'' from dual' into s using n; :r := s || to_char(n); end;",
         ".25x.25"},
        {"declare n number(10, 2) := 0.5; begin :r := n || ' ' || upper(n) || ' ' || lpad(n, 4, '*'); end;", ".5 .5 **.5"},
    };
    for (const auto& c : cases) Check(c.Block, c.Result);
}

// NULL given to a NOT NULL element, variable or record field is a value error at run time.
TEST_F(StandinPlsqlValueForms, NullIntoANotNullPlaceIsAValueError)
{
    const char* error = "ORA-06502 ORA-06502: PL/SQL: numeric or value error";
    const struct {
        const char* Block;
        const char* Result;
    } cases[] = {
        {"declare type tt is table of varchar2(5) not null; v tt := tt('a'); s varchar2(5); begin v(1) := s; end;", error},
        {"declare type tt is table of varchar2(5) not null; v tt := tt('a'); begin v(1) := null; end;", error},
        {"declare type tt is table of varchar2(5) not null; v tt := tt('a'); s varchar2(5); begin v(1) := substr(s, 1, 2); end;", error},
        {"declare type tt is table of varchar2(5) not null; v tt := tt('a'); begin v(1) := ''; end;", error},
        {"declare type tt is table of number not null index by pls_integer; v tt; n number; begin v(3) := n; end;", error},
        {"declare type tt is table of varchar2(5) not null index by varchar2(5); v tt; begin v('k') := null; end;", error},
        {"declare type tt is varray(3) of date not null; v tt := tt(sysdate); d date; begin v(1) := d; end;", error},
        {"declare x number not null := 1; n number; begin x := n; end;", error},
        {"declare type rt is record (a number not null := 0, b varchar2(5)); r rt; n number; begin r.a := n; end;", error},
        {"declare type rt is record (a number not null := 0); type tt is table of rt; v tt := tt(); n number;\n"
         "begin v.extend; v(1).a := 1; v(1).a := n; end;",
         error},
        // What is not NULL is kept, and NOT NULL checks no other place.
        {"declare type tt is table of varchar2(5) not null; v tt := tt('a'); s varchar2(5) := 'b'; begin v(1) := s; :r := v(1); end;", "b"},
        {"declare type tt is table of varchar2(5); v tt := tt('a'); begin v(1) := null; :r := nvl(v(1), 'null'); end;", "null"},
        {"declare type tt is table of varchar2(5) not null; v tt := tt('a'); begin begin v(1) := null; exception when value_error then\n"
         "  :r := 'caught ' || v(1); end; end;",
         "caught a"},
    };
    for (const auto& c : cases) Check(c.Block, c.Result);
}

} // namespace
