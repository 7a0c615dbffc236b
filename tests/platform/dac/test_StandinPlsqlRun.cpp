// Running PL/SQL on the stand-in: blocks with binds of every kind, calls of stored units with
// their modes and defaults, exceptions and the lines Oracle adds to an unhandled one, package
// state per session, value faults, and the limits that end runaway code.

#include "test_StandinFixture.h"
#include "support/Waiting.h"

#include "platform/dac/OraCollection.h"
#include "platform/dac/OraTextList.h"

using namespace standintest;

namespace {

class StandinPlsqlRun : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        // T's ids 1 to 3 are what sums and counts in the tests rest on, and the commit lets a
        // block roll back its own work without losing them. SETX sets its OUT parameter and then
        // raises, which shows whether a failed call writes back. Each SHOW overload puts its kind
        // into its answer, so the text tells which one was chosen. COUNTER stands in the
        // specification, where callers can read it, and lives as long as the session's package
        // state.
        Run({"create table t (id number, v varchar2(20))", "insert into t values (1, 'a')", "insert into t values (2, 'b')",
             "insert into t values (3, 'c')", "create table dts (d date, ts timestamp(3))",
             "insert into dts values (date '2026-03-04', timestamp '2026-03-04 17:06:07.5')", "commit",
             "create or replace procedure setx(x out number) is\nbegin\n  x := 5;\n  raise_application_error(-20001, 'boom');\nend;",
             "create or replace function addf(a number, b number default 10) return number is\nbegin\n  return a + b;\nend;",
             "create or replace package shows is\n  function show(n number) return varchar2;\n  function show(s varchar2) return varchar2;\n"
             "  function show(d date) return varchar2;\n  counter number := 0;\n  procedure bump;\nend;",
             "create or replace package body shows is\n  function show(n number) return varchar2 is begin return 'number ' || n; end;\n"
             "  function show(s varchar2) return varchar2 is begin return 'text ' || s; end;\n"
             "  function show(d date) return varchar2 is begin return 'date ' || to_char(d, 'YYYY'); end;\n"
             "  procedure bump is begin counter := counter + 1; end;\nend;"});
    }

    // Runs a block with an output bind :r; its value as text.
    QString R(const QString& block, QString* error = nullptr)
    {
        TOraBinds binds{Out(QStringLiteral("r"))};
        // The bind goes in as well as out because some blocks read :r before it has a value, as
        // the one that builds its answer with :r := :r || l(i) does.
        binds[0].Direction = TOraBindDirection::InputOutput;
        QString message;
        const int code = Code([&] { Exec(*Conn, block, &binds); }, &message);
        if (code != 0) {
            if (error) *error = message;
            // The code is padded to five digits, so 1476 comes back as ORA-01476. The message goes
            // to the caller's string on failure alone; after a success that string keeps what it
            // held.
            return QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0'));
        }
        return binds[0].IsNull ? QStringLiteral("<null>") : Plain(binds[0].Value).toString();
    }
};

TEST_F(StandinPlsqlRun, BlocksGiveTheirBinds)
{
    // Some answers to trace. An unset N makes N > 0 neither true nor false, and IF takes the ELSE.
    // SETX raises after setting its parameter, so V keeps 1. The labelled loops count j = 1 and j
    // = 2 of the first round and then leave both, giving 2. The reverse loop skips 4 and 2 and
    // builds 3, then 31. SUBSTR treats place 0 as 1, so substr('abcdef', 0, 2) is ab, and a place
    // past the end or a length of 0 gives NULL. The number 0.5 turns into the text .5 without its
    // zero.
    const struct {
        const char* Block;
        const char* Result;
    } cases[] = {
        {"declare n number; begin if n > 0 then :r := 'yes'; else :r := 'no'; end if; end;", "no"},
        {"begin if '' is null then :r := 'null'; end if; end;", "null"},
        {"declare v number := 1; begin begin setx(v); exception when others then null; end; :r := v; end;", "1"},
        {"declare s number := 0; begin for r in (select id from t order by id) loop s := s + r.id; end loop; :r := s; end;", "6"},
        {"declare cursor c(lo number) is select v from t where id >= lo order by id; s varchar2(10);\n"
         "begin for x in c(2) loop s := s || x.v; end loop; :r := s; end;", "bc"},
        {"declare cursor c is select id, v from t order by id; x c%rowtype; n number := 0;\n"
         "begin open c; loop fetch c into x; exit when c%notfound; n := n + x.id; end loop; :r := n || '/' || c%rowcount; close c; end;", "6/3"},
        {"declare b boolean := 1 > 0; begin if b then :r := 'T'; end if; if not b then :r := 'F'; end if; end;", "T"},
        {"begin :r := addf(b => 2, a => 1) || ',' || addf(1); end;", "3,11"},
        {"begin :r := shows.show(1) || '; ' || shows.show('x'); end;", "number 1; text x"},
        // Overloads chosen by the kinds of variables and of the usual conversions too.
        {"declare s varchar2(5) := 'v'; n number := 2; d date := to_date('2026-01-02', 'YYYY-MM-DD');\n"
         "begin :r := shows.show(n) || '; ' || shows.show(s) || '; ' || shows.show(d) || '; ' || shows.show(to_char(5)) || '; '\n"
         "  || shows.show(to_date('2025-03-04', 'YYYY-MM-DD')) || '; ' || shows.show(s => 'w'); end;",
         "number 2; text v; date 2026; text 5; date 2025; text w"},
        // Typed literals in PL/SQL's own expressions, as in its SQL.
        {"declare d date := date '2026-03-04'; begin :r := to_char(d, 'YYYY-MM-DD') || ' ' || shows.show(date '2024-01-01'); end;",
         "2026-03-04 date 2024"},
        {"declare t timestamp := timestamp '2026-03-04 10:11:12.5'; begin :r := to_char(t, 'HH24:MI:SS.FF1'); end;", "10:11:12.5"},
        {"declare d date := date '2026-03-04'; begin :r := to_char(d + interval '2' day, 'DD') || to_char(d + interval '1 12:00:00' day(2) to second, 'DD HH24'); end;",
         "0605 12"},
        {"begin raise no_data_found; exception when others then :r := sqlcode || ' ' || sqlerrm; end;", "100 ORA-01403: no data found"},
        {"declare e exception; pragma exception_init(e, -20042);\n"
         "begin raise_application_error(-20042, 'mine'); exception when e then :r := sqlerrm; end;", "ORA-20042: mine"},
        {"declare e exception; begin raise e; exception when e then :r := sqlcode || ' ' || sqlerrm; end;", "1 User-Defined Exception"},
        {"declare n number; begin select id into n from t where v = 'b'; :r := n; end;", "2"},
        {"declare n number; begin select id into n from t where id > 5; exception when no_data_found then :r := 'none'; end;", "none"},
        {"declare n number; begin select id into n from t; exception when too_many_rows then :r := 'many'; end;", "many"},
        {"declare r t%rowtype; begin select * into r from t where id = 3; :r := r.v; end;", "c"},
        {"begin update t set v = v where id < 3; :r := sql%rowcount; rollback; end;", "2"},
        {"declare n number; begin execute immediate 'select count(*) from t where id > :1' into n using 1; :r := n; end;", "2"},
        {"declare type tab is table of varchar2(10) index by pls_integer; l tab; i pls_integer;\n"
         "begin l(3) := 'c'; l(1) := 'a'; i := l.first; while i is not null loop :r := :r || l(i); i := l.next(i); end loop; end;", "ac"},
        {"declare type nt is table of number; v nt := nt(4, 5); begin v.extend; v(3) := 6; :r := v.count || ':' || v(3); end;", "3:6"},
        {"declare n number := 0; begin <<outer>> for i in 1 .. 3 loop for j in 1 .. 3 loop n := n + 1; exit outer when j = 2; end loop; end loop; :r := n; end;", "2"},
        {"declare n number := 0; begin for i in reverse 1 .. 4 loop continue when mod(i, 2) = 0; n := n * 10 + i; end loop; :r := n; end;", "31"},
        {"declare s varchar2(10); begin case 2 when 1 then s := 'one'; when 2 then s := 'two'; end case; :r := s; end;", "two"},
        {"declare\n  function twice(n number) return number is begin return n * 2; end;\nbegin\n  :r := twice(twice(3));\nend;", "12"},
        // A function's OUT parameter and record parameter when its result is assigned whole.
        {"declare n number; s number;\n  function fo(x out number) return number is begin x := 5; return 1; end;\n"
         "begin s := fo(n); :r := s || '/' || n; end;", "1/5"},
        {"declare type rec is record (a number, b varchar2(5)); q rec;\n  function fr(x rec) return varchar2 is begin return x.b || x.a; end;\n"
         "begin q.a := 1; q.b := 'q'; :r := fr(q); end;", "q1"},
        // Fields of a collection's elements, and the debugger's text list.
        {"declare type rec is record (a number, b varchar2(5)); type tab is table of rec index by binary_integer; l tab;\n"
         "begin l(2).a := 4; l(2).b := 'x'; :r := l(2).b || l(2).a || l.count; end;", "x41"},
        {"declare p sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll('a', 'b'); begin p.extend; p(3) := 'c'; :r := p(1) || p(3) || p.count; end;", "ac3"},
        // A collection assigned to a host bind is a copy, and reads back with its keys.
        {"declare p sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll('a', 'b'); q sys.dbms_debug_vc2coll;\n"
         "begin :r := p; p(1) := 'z'; q := :r; :r := q(1) || q(2) || q.count || p(1); end;", "ab2z"},
        {"declare type tab is table of varchar2(5) index by pls_integer; l tab; m tab;\n"
         "begin l(5) := 'x'; l(9) := 'y'; :r := l; m := :r; :r := m.first || m(9) || m.count; end;", "5y2"},
        // A cursor loop's record is filled again for each row; the copies taken of it keep theirs.
        {"declare type tt is table of t%rowtype index by pls_integer; l tt;\n"
         "begin for r in (select id, v from t order by id) loop l(r.id) := r; end loop; :r := l(1).v || l(2).v || l(3).v; end;", "abc"},
        // SUBSTR of a variable by whole literals, as SQL computes it.
        {"declare v varchar2(20) := 'abcdef'; a varchar2(20); b varchar2(20); c varchar2(20); d varchar2(20); e varchar2(20);\n"
         "begin a := substr(v, 2, 3); b := substr(v, 0, 2); c := substr(v, 4); d := substr(v, 7); e := substr(v, 2, 0);\n"
         "  :r := a || '|' || b || '|' || c || '|' || nvl(d, 'N') || '|' || nvl(e, 'N'); end;", "bcd|ab|def|N|N"},
        {"declare n number := 12345; x number := 0.5; y number := -2; a varchar2(20); b varchar2(20); c varchar2(20);\n"
         "begin a := substr(n, 2, 3); b := substr(x, 1, 5); c := substr(y, 1, 1000); :r := a || '|' || b || '|' || c; end;", "234|.5|-2"},
        {"declare d date := date '2026-03-04'; v varchar2(5); a varchar2(30); b varchar2(30);\n"
         "begin a := substr(d, 1, 1000); select substr(d, 1, 1000) into b from dual; :r := a || '|' || b || '|' || nvl(substr(v, 1, 2), 'N'); end;",
         "04-MAR-26|04-MAR-26|N"},
        // ... of a cursor row's date and timestamp, in the session's formats as SQL gives them.
        {"declare a varchar2(80); b varchar2(80);\n"
         "begin for r in (select d, ts from dts) loop a := substr(r.d, 1, 1000) || '/' || substr(r.ts, 1, 1000);\n"
         "  select substr(r.d, 1, 1000) || '/' || substr(r.ts, 1, 1000) into b from dual; end loop; :r := a || '|' || b; end;",
         "04-MAR-26/04-MAR-26 05.06.07.500000 PM|04-MAR-26/04-MAR-26 05.06.07.500000 PM"},
        {"declare a varchar2(80);\n"
         "begin execute immediate 'alter session set nls_date_format = ''YYYY-MM-DD HH24:MI''';\n"
         "  for r in (select d from dts) loop a := substr(r.d, 1, 1000); end loop;\n"
         "  execute immediate 'alter session set nls_date_format = ''DD-MON-RR'''; :r := a; end;",
         "2026-03-04 00:00"},
    };
    // All blocks run in one session. Those that change something put it back, the UPDATE by a
    // rollback and the date format by a second ALTER SESSION, so a case can be added or moved
    // freely.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Block);
        QString error;
        EXPECT_EQ(R(QString::fromLatin1(c.Block), &error), QString::fromLatin1(c.Result)) << error.toStdString();
    }
}

// A collection's keys and elements through every method, as its keys go from one run (filled
// from 1, at the end, from the front again) to gaps, keys before the first and text keys.
TEST_F(StandinPlsqlRun, CollectionsKeepTheirKeysThroughEveryMethod)
{
    // Lists a collection l from FIRST by NEXT as "key=value", then COUNT.
    const QString walk = QStringLiteral(" i := l.first; while i is not null loop s := s || i || '=' || l(i) || ','; i := l.next(i); end loop;"
                                        " :r := s || l.count; end;");
    const QString indexBy = QStringLiteral("declare type tab is table of varchar2(10) index by pls_integer; l tab; i pls_integer; s varchar2(4000);\nbegin ");
    // Key k holds 10 times k at the start, so a listing shows at once which places were lost,
    // moved or written again.
    const QString nested = QStringLiteral("declare type nt is table of number; l nt := nt(10, 20, 30, 40, 50); i pls_integer; s varchar2(4000);\nbegin ");
    // After delete(3), NEXT(2) is 4, PRIOR(4) is 2 and LAST is 5, which with the n gives 425n.
    // DELETE leaves the place in a nested table, so EXTEND after three deletes adds key 4; TRIM
    // gives places up, and EXTEND takes them again empty. The queue ends with keys 151 to 250,
    // whose sum is 20050. In the list of 6000 each pair k and -k adds k * (2k - 1) - k * 2k = -k,
    // for a total of -4501500.
    const struct {
        QString Block;
        const char* Result;
    } cases[] = {
        {nested + QStringLiteral("null;") + walk, "1=10,2=20,3=30,4=40,5=50,5"},
        // A gap in the middle: NEXT and PRIOR step over it, EXISTS and LAST see it.
        {nested + QStringLiteral("l.delete(3); s := l.next(2) || l.prior(4) || l.last; if not l.exists(3) then s := s || 'n'; end if; s := s || ':';") + walk,
         "425n:1=10,2=20,4=40,5=50,4"},
        {nested + QStringLiteral("l.delete(1); l.delete(5); s := l.first || l.last || ':';") + walk, "24:2=20,3=30,4=40,3"},
        {nested + QStringLiteral("l.trim(2); l.extend; l(4) := 7; s := nvl(to_char(l.next(4)), 'N') || nvl(to_char(l.prior(1)), 'N') || l.next(-3) || l.prior(99) || ':';") + walk,
         "NN14:1=10,2=20,3=30,4=7,4"},
        {nested + QStringLiteral("l.delete; l.extend(2); l(2) := 9; s := nvl(to_char(l(1)), 'N') || ':';") + walk, "N:1=,2=9,2"},
        // Keys from the front: after the first was deleted, before the first, below zero.
        {indexBy + QStringLiteral("l(1) := 'a'; l(2) := 'b'; l(3) := 'c'; l.delete(1); s := l.first || ':'; l(1) := 'z'; l(0) := 'y'; l(-5) := 'x';") + walk,
         "2:-5=x,0=y,1=z,2=b,3=c,5"},
        {indexBy + QStringLiteral("for k in reverse 1 .. 5 loop l(k) := k * k; end loop; l(3) := 'm';") + walk, "1=1,2=4,3=m,4=16,5=25,5"},
        {indexBy + QStringLiteral("l(-2) := 'p'; l(-1) := 'q'; l(0) := 'r'; l(1000) := 's'; l.delete(1000); l(1) := 't'; l.delete(-1);") + walk, "-2=p,0=r,1=t,3"},
        // A queue: taken from the front, added at the end, far past its first places.
        {indexBy + QStringLiteral("for k in 1 .. 200 loop l(k) := k; end loop; for k in 1 .. 150 loop l.delete(l.first); end loop;\n"
                                  "for k in 201 .. 250 loop l(k) := k; end loop; i := l.first; while i is not null loop s := nvl(s, 0) + l(i); i := l.next(i); end loop;\n"
                                  ":r := l.first || ':' || l.last || ':' || l.count || ':' || s; end;"),
         "151:250:100:20050"},
        {QStringLiteral("declare type tab is table of number index by varchar2(10); l tab; k varchar2(10); s varchar2(100);\n"
                        "begin l('b') := 1; l('a') := 2; l('c') := 3; l.delete('b'); k := l.first; while k is not null loop s := s || k || l(k); k := l.next(k); end loop;\n"
                        ":r := s || l.count || l.last || l.prior('c'); end;"),
         "a2c32ca"},
        // Elements are values: a copy keeps its own; records with gaps between them.
        {QStringLiteral("declare type nt is table of number; a nt := nt(1, 2); b nt; begin b := a; b(1) := 9; b.extend; :r := a(1) || a.count || b(1) || b.count; end;"),
         "1293"},
        {QStringLiteral("declare type rec is record (a number, b varchar2(5)); type tab is table of rec index by pls_integer; l tab;\n"
                        "begin l(5).a := 1; l(7).b := 'q'; l(6).a := 3; l.delete(6); :r := l.count || l.next(5) || l(7).b || l(5).a; end;"),
         "27q1"},
        {QStringLiteral("declare type nt is table of number; type outer is table of nt index by pls_integer; o outer; x nt; y nt;\n"
                        "begin o(1) := nt(1, 2); o(2) := nt(3); x := o(1); x.extend; y := o(1); :r := o.count || x.count || y.count; end;"),
         "232"},
        // Large enough to lie in several blocks, filled as the debug session's query block does.
        {QStringLiteral("declare i pls_integer := 1; p sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll(); s number := 0;\n"
                        "begin for k in 1 .. 3000 loop p.extend(2); p(i) := k; p(i + 1) := -k; i := i + 2; end loop;\n"
                        "for k in 1 .. p.count loop s := s + p(k) * k; end loop; :r := p.count || ':' || p(5999) || p(6000) || ':' || s; end;"),
         "6000:3000-3000:-4501500"},
        // Places given up by TRIM and DELETE of the first are taken again empty, in a copy too.
        {QStringLiteral("declare type nt is table of varchar2(10); p nt := nt(); b nt; s number := 0;\n"
                        "begin p.extend(20000); for k in 1 .. 20000 loop p(k) := k; end loop; p.trim(15000); p.extend(15000);\n"
                        "b := p; b.delete(1); b.trim; b.extend; b(20000) := 'x'; p(1) := 'y';\n"
                        "for k in 2 .. 5000 loop s := s + b(k); end loop;\n"
                        ":r := nvl(p(5001), 'N') || nvl(p(20000), 'N') || p(1) || ':' || b.first || b.count || b(20000) || nvl(b(19999), 'N') || ':' || s; end;"),
         "NNy:219999xN:12502499"},
        // Filled by EXTEND and scalars only, then written after a copy, after every place was
        // deleted, and with records and collections as elements.
        {QStringLiteral("declare type nt is table of varchar2(10); p nt := nt(); b nt;\n"
                        "begin p.extend(2); p(1) := 'a'; p(2) := 'b'; b := p; p(1) := 'z'; p.extend; p(3) := 'c'; b(2) := 'y';\n"
                        ":r := b(1) || b(2) || b.count || p(1) || p(2) || p(3) || p.count; end;"),
         "ay2zbc3"},
        {QStringLiteral("declare type nt is table of varchar2(10); p nt := nt();\n"
                        "begin p.extend(3); p.delete(2); p.delete(1); p.delete(3); p.extend; p(4) := 'x'; :r := p.count || p.first || p(4); end;"),
         "14x"},
        {QStringLiteral("declare type rec is record (a number, b varchar2(5)); type rt is table of rec; x rt := rt(); r rec;\n"
                        "begin x.extend(2); x(1).a := 5; r.a := 7; r.b := 'q'; x(2) := r; :r := x(1).a || x(2).a || x(2).b || x.count; end;"),
         "57q2"},
        {QStringLiteral("declare type nt is table of number; type ot is table of nt; o ot := ot();\n"
                        "begin o.extend(2); o(2) := nt(1, 2); :r := o.count || o(2).count || case when o(1) is null then 'N' end; end;"),
         "22N"},
        {QStringLiteral("declare type nt is table of number; v nt := nt(1); begin v(2) := 5; end;"), "ORA-06533"},
        {QStringLiteral("declare type nt is table of number; v nt := nt(1); begin v.trim(2); end;"), "ORA-06533"},
    };
    // The blocks declare what they use themselves, so no collection passes from one case to the
    // next. The last two expect an error code where the others expect a listing: writing to or
    // trimming a place past the end is ORA-06533 and does not grow the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Block.toStdString());
        QString error;
        EXPECT_EQ(R(c.Block, &error), QString::fromLatin1(c.Result)) << error.toStdString();
    }
}

TEST_F(StandinPlsqlRun, UnhandledErrorsUndoTheCallsChangesAndSayWhere)
{
    // This row is not committed. It shows afterwards that the failed call undid its own insert and
    // not the whole transaction.
    Run({"insert into t values (7, 'kept')"});
    QString message;
    EXPECT_EQ(CodeOf(QStringLiteral("begin\n  insert into t values (9, 'x');\n  setx(:n);\nend;"), &message), 1008);
    TOraBinds binds{In(QStringLiteral("n"), QVariant(), OraType::NUMBER)};
    binds[0].Direction = TOraBindDirection::InputOutput;
    const int code = Code([&] { Exec(*Conn, QStringLiteral("begin\n  insert into t values (9, 'x');\n  setx(:n);\nend;"), &binds); }, &message);
    EXPECT_EQ(code, 20001);
    EXPECT_EQ(message, "ORA-20001: boom\nORA-06512: at \"SCOTT.SETX\", line 4\nORA-06512: at line 3");
    // The call's own insert is gone; what the transaction did before it stays.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t where id = 9")).toString(), "0");
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t where id = 7")).toString(), "1");
    EXPECT_EQ(R(QStringLiteral("declare e exception; begin raise e; end;"), &message), "ORA-06510");
    EXPECT_EQ(message, "ORA-06510: PL/SQL: unhandled user-defined exception\nORA-06512: at line 1");
}

TEST_F(StandinPlsqlRun, ValueFaultsAndRunawayCode)
{
    // Three recursions without an end: DEEP calls itself as a statement, DOWN within an
    // expression, and VIASQL through a SELECT at each level. All have to end in an Oracle error
    // that R can return.
    Run({"create or replace procedure deep(n number) is begin deep(n + 1); end;",
         "create or replace function down(n number) return number is begin return down(n + 1); end;",
         "create or replace function viasql(n number) return number is r number; begin select viasql(n + 1) into r from dual; return r; end;"});
    // Two faults are easy to mix up. A nested table that was never constructed raises 6531, and
    // one constructed empty raises 6533 for the same assignment. A CASE statement whose selector
    // is NULL matches no WHEN, and with no ELSE it raises 6592 where a CASE expression would give
    // NULL.
    const struct {
        const char* Block;
        const char* Code;
    } cases[] = {
        {"declare s varchar2(2); begin s := 'abc'; end;", "ORA-06502"},
        {"declare n number; begin n := 'x1'; end;", "ORA-06502"},
        {"declare n number; begin n := 1 / 0; end;", "ORA-01476"},
        {"declare cursor c is select 1 from dual; begin open c; open c; end;", "ORA-06511"},
        {"declare type nt is table of number; v nt; begin v(1) := 1; end;", "ORA-06531"},
        {"declare type nt is table of number; v nt := nt(); begin v(1) := 1; end;", "ORA-06533"},
        {"declare s varchar2(5); begin case s when 'a' then null; end case; end;", "ORA-06592"},
        {"begin deep(1); end;", "ORA-06500"},
        // Endless recursion runs out of memory; only recursion through SQL has a level limit.
        {"begin :r := down(1); end;", "ORA-06500"},
        {"begin :r := viasql(1); end;", "ORA-00036"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Block);
        QString error;
        EXPECT_EQ(R(QString::fromLatin1(c.Block), &error), QString::fromLatin1(c.Code)) << error.toStdString();
    }
    // The session goes on.
    EXPECT_EQ(R(QStringLiteral("begin :r := 'fine'; end;")), "fine");
}

TEST_F(StandinPlsqlRun, BreakEndsAnEndlessLoop)
{
    // The latch is set before the worker starts and catches the call whose text begins with
    // DECLARE N. Waiting for it means that the break arrives while the call is running; without it
    // Break could come before the call and hit nothing.
    auto latch = Server->BlockNextCallWhileRunning(QStringLiteral("^declare n"));
    std::atomic<int> code{-1};
    // The worker owns the connection from here to Join; Break is the one call made on it from this
    // thread meanwhile. The code is atomic because both threads touch it.
    testsupport::TWorker worker([&] { code = CodeOf(QStringLiteral("declare n number := 0; begin loop n := n + 1; end loop; end;")); });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    Conn->Break();
    worker.Join();
    EXPECT_EQ(code, 1013);
    // The break must be used up by the call it ended and not strike the next one.
    EXPECT_EQ(R(QStringLiteral("begin :r := 'after'; end;")), "after");
    // The call timeout covers the interpreter too.
    Conn->SetCallTimeout(50);
    EXPECT_EQ(CodeOf(QStringLiteral("begin loop null; end loop; end;")), 3156);
    EXPECT_EQ(CodeOf(QStringLiteral("begin while 1 = 1 loop continue; end loop; end;")), 3156);
    Conn->SetCallTimeout(0);
    EXPECT_EQ(R(QStringLiteral("begin :r := 'again'; end;")), "again");
}

TEST_F(StandinPlsqlRun, ALatchHoldsAStatementThePlsqlRunsAndOneNotBreakableOutlastsABreak)
{
    // Both rounds break a call that is held inside the block at its embedded SELECT. A breakable
    // latch lets go when the break comes; the other has to be released by hand, and the call ends
    // with 1013 either way.
    for (const bool breakable : {true, false}) {
        // The pattern is matched against the statement as the interpreter words it, in upper case,
        // with blanks between the tokens and without the INTO part, and not against the source
        // text.
        auto latch = Server->BlockNextEmbeddedStatement(QStringLiteral("^SELECT COUNT \\( \\* \\) FROM T$"));
        latch->SetBreakable(breakable);
        std::atomic<int> code{-1};
        testsupport::TWorker worker([&] { code = CodeOf(QStringLiteral("declare n number; begin n := 1; select count(*) into n from t; end;")); });
        ASSERT_TRUE(latch->WaitUntilBlocked());
        Conn->Break();
        if (!breakable) {
            // Deaf to the break: still held until released, then the break ends the call.
            EXPECT_TRUE(latch->IsBlocked());
            EXPECT_TRUE(latch->WasBroken());
            latch->Release();
        }
        worker.Join();
        EXPECT_EQ(code, 1013) << breakable;
    }
    // Released without a break, the statement runs.
    auto latch = Server->BlockNextEmbeddedStatement(QStringLiteral("COUNT"));
    QString result;
    testsupport::TWorker worker([&] { result = R(QStringLiteral("declare n number; begin select count(*) into n from t; :r := n; end;")); });
    ASSERT_TRUE(latch->WaitUntilBlocked());
    latch->Release();
    worker.Join();
    EXPECT_EQ(result, QStringLiteral("3"));
}

TEST_F(StandinPlsqlRun, CursorsClobsAndCollectionsTravelInBinds)
{
    // The same block returns a cursor and a CLOB, each by a bind of the matching type. The CLOB is
    // longer than 4000 characters, so a value cut at the usual length of a SQL text would be
    // noticed.
    TOraBinds binds{Out(QStringLiteral("c"), OraType::CURSOR), Out(QStringLiteral("l"), OraType::CLOB)};
    Exec(*Conn, QStringLiteral("begin open :c for select id, v from t order by id; :l := rpad('x', 5000, 'y'); end;"), &binds);
    auto cursor = binds[0].Value.value<TOraCursorRef>();
    ASSERT_TRUE(cursor);
    std::vector<TOraRow> rows;
    while (!cursor->Eof()) cursor->Fetch(10, rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][1].toString(), "c");
    EXPECT_EQ(Plain(binds[1].Value).toString().size(), 5000);
}

// A collection filled by EXTEND and assignments of texts reaches the client as a compact list of
// its texts; asked for an element by reference first, it reaches it from its elements. Both
// give the same values, whatever the texts and whatever came between.
TEST_F(StandinPlsqlRun, ACollectionOfTextsReachesTheClientAlikeKeptCompactOrNot)
{
    // Compact is false for four cases, and they show what takes the texts out of the list form:
    // elements of type NUMBER, values given to the constructor, TRIM and DELETE. Writing a place
    // again does not, as the loop of 60000 shows, which writes each of three places 20000 times.
    const struct {
        QString Body;   // fills p (declared before it unless it begins with its own declarations);
                        // "touch" stands where the other run reads an element first
        bool Compact;   // the compact list reaches the client
    } cases[] = {
        {QStringLiteral("p.extend(9); touch p(1) := 'a'; p(2) := ''; p(3) := null; p(4) := 'caf\u00e9'; p(5) := '\u0416\u0443\u043a';\n"
                        "p(6) := rpad('x', 1000, 'y'); p(7) := '42'; p(8) := to_char(date '2026-01-02', 'YYYY-MM-DD'); p(1) := 'again';"),
         true},
        // A value of another kind turns the list into one of values.
        {QStringLiteral("p.extend(3); touch p(1) := 'a'; p(2) := 42; p(3) := 'c';"), true},
        {QStringLiteral("type nt is table of number; p nt := nt(); begin p.extend(3); touch p(1) := 1; p(3) := 2.5;"), false},
        {QStringLiteral("for k in 1 .. 5000 loop p.extend(2); touch p(2 * k - 1) := 'row ' || k; p(2 * k) := substr(rpad('v', k, 'w'), 1, 1000); end loop;"), true},
        {QStringLiteral("p.extend(3); touch for k in 1 .. 60000 loop p(1 + mod(k, 3)) := 'value ' || k || ' of many'; end loop;"), true},
        {QStringLiteral("p := sys.dbms_debug_vc2coll('a', null, 'c'); touch p.extend(2); p(5) := 'e';"), false},
        {QStringLiteral("p.extend(4); touch p(1) := 'a'; p(4) := 'd'; p.trim; p.extend; p(2) := 'b';"), false},
        {QStringLiteral("p.extend(3); touch p(1) := 'a'; p(2) := 'b'; p.delete(2); p.extend; p(4) := 'd';"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body.toStdString());
        QVariantList got[2];
        for (int touched = 0; touched < 2; ++touched) {
            // Asking whether an element exists moves the elements out of the list.
            QString body = c.Body;
            // The word touch is a marker and not PL/SQL, so both rounds have to replace it, by
            // nothing in the first and by the question in the second.
            body.replace(QStringLiteral("touch "), touched ? QStringLiteral("if p.exists(1) then null; end if; ") : QString());
            TOraBind coll = Out(QStringLiteral("c"), OraType::NAMED_COLLECTION);
            coll.TypeName = QStringLiteral("SYS.DBMS_DEBUG_VC2COLL");
            TOraBinds binds{coll};
            // A body with a BEGIN of its own brings its declarations along. The others get P as an
            // empty collection that is already constructed, which EXTEND needs.
            const QString declarations = body.contains(QStringLiteral("begin")) ? QString() : QStringLiteral("p sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll(); begin ");
            Exec(*Conn, QStringLiteral("declare ") + declarations + body + QStringLiteral(" :c := p; end;"), &binds);
            const bool compact = binds[0].Value.metaType() == QMetaType::fromType<dac::TOraTextList>();
            // The list form is expected in the untouched round alone; the touched round has to
            // deliver plain values even for the cases marked compact.
            EXPECT_EQ(compact, c.Compact && !touched) << touched;
            got[touched] = binds[0].Value.toList();
            // Passed back in, the list is a collection again, whichever form it came in.
            TOraBind in = binds[0];
            in.Direction = TOraBindDirection::Input;
            TOraBinds again{in, Out(QStringLiteral("r"))};
            // At most nine elements are joined, which keeps S within its 4000 characters for the
            // collections of thousands. The count goes in front, so a short list reads like
            // 3:a|42|c|.
            Exec(*Conn, QStringLiteral("declare p sys.dbms_debug_vc2coll := :c; s varchar2(4000); begin for k in 1 .. least(p.count, 9) loop "
                                       "s := s || nvl(p(k), '~') || '|'; end loop; :r := p.count || ':' || s; end;"),
                 &again);
            QStringList firstNine;
            for (qsizetype k = 0; k < std::min<qsizetype>(got[touched].size(), 9); ++k)
                firstNine << (got[touched].at(k).isValid() ? got[touched].at(k).toString() : QStringLiteral("~"));
            // Both texts are cut to their last 40 characters before the comparison, so a failure
            // prints something short. A list of a few small elements fits in that whole, its count
            // included; of longer ones the end is compared.
            const QString tail = Plain(again[1].Value).toString().right(40), want = QStringLiteral("%1:%2|").arg(got[touched].size()).arg(firstNine.join(u'|')).right(40);
            EXPECT_EQ(tail.toStdString(), want.toStdString()) << touched;
        }
        ASSERT_EQ(got[0].size(), got[1].size());
        for (qsizetype i = 0; i < got[0].size(); ++i) {
            ASSERT_EQ(got[0].at(i).isValid(), got[1].at(i).isValid()) << i;
            // Type and value are compared apart, so a number and its text cannot pass as alike.
            ASSERT_EQ(got[0].at(i).typeId(), got[1].at(i).typeId()) << i;
            ASSERT_EQ(got[0].at(i), got[1].at(i)) << i;
        }
    }
    // What the first case's client receives.
    TOraBind coll = Out(QStringLiteral("c"), OraType::NAMED_COLLECTION);
    coll.TypeName = QStringLiteral("SYS.DBMS_DEBUG_VC2COLL");
    TOraBinds binds{coll};
    Exec(*Conn, QStringLiteral("declare p sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll(); begin p.extend(4); p(1) := 'a'; p(2) := '';\n"
                               "p(3) := 'caf\u00e9'; p(4) := '42'; p(1) := 'again'; :c := p; end;"),
         &binds);
    // The loop above shows that both forms agree; this pins the values themselves. Place 1 was
    // written twice and holds the later text, and 42 stays a text.
    EXPECT_EQ(binds[0].Value.toList(), (QVariantList{QStringLiteral("again"), QVariant(), QStringLiteral("caf\u00e9"), QStringLiteral("42")}));
    EXPECT_EQ(binds[0].Value.metaType(), QMetaType::fromType<dac::TOraTextList>());
}

// A query's cells copied by SUBSTR into a collection kept as a list of texts are copied from
// where they lie; into one whose elements were asked for, through values. Both give what Oracle
// gives: numbers' texts, dates and timestamps in the session's format, NULL for '' and for a
// part past the end, and the same error for a text too long for the element or NULL for a NOT
// NULL one.
TEST_F(StandinPlsqlRun, CellsCopiedBySubstrIntoATextCollectionReadAlikeCompactOrNot)
{
    // The third row is NULL in all columns but BIG, and the texts mix one-byte and longer
    // characters, so a copy that counted bytes instead of characters would show.
    Run({"create table cells (n number, x number(10,2), s varchar2(20), d date, ts timestamp(3), big number)",
         "insert into cells values (1, 12.5, 'abc', date '2026-01-02', timestamp '2026-03-04 17:06:07.5', 123456789012345678901234567890)",
         "insert into cells values (-70, 0.25, 'caf\u00e9 \u0416\u0443\u043a', date '1999-12-31', null, null)",
         "insert into cells values (null, null, null, null, null, 1e-30)", "commit"});
    // Wanted texts list the rows by N descending with NULLs last: 1, then -70, then the NULL row.
    // From abc, place 2 with length 3 gives bc, and from the second row afé. Place 4 lies past the
    // end of abc and gives NULL. The element of 5 characters is too short for the second row's
    // text of 8, so the whole block fails. A null pointer leaves the answer open and asks just
    // that both rounds agree.
    const struct {
        const char* Column;   // the cell, SUBSTR's place and length
        const char* Element;  // the collection's element type
        const char* Want;     // the elements of the three rows, '~' for NULL; or the error (null: alike)
    } cases[] = {
        {"n, 1, 1000", "varchar2(1000)", "1|-70|~"},
        {"x, 1, 1000", "varchar2(1000)", nullptr},
        {"s, 1, 1000", "varchar2(1000)", "abc|caf\u00e9 \u0416\u0443\u043a|~"},
        {"s, 2, 3", "varchar2(1000)", "bc|af\u00e9|~"},
        {"s, 0, 2", "varchar2(1000)", "ab|ca|~"},
        {"s, 4, 1", "varchar2(1000)", "~|\u00e9|~"},
        {"s, 5", "varchar2(1000)", "~| \u0416\u0443\u043a|~"},
        {"s, 1, 0", "varchar2(1000)", "~|~|~"},
        {"d, 1, 1000", "varchar2(1000)", "02-JAN-26|31-DEC-99|~"},
        {"d, 4, 3", "varchar2(1000)", "JAN|DEC|~"},
        {"ts, 1, 1000", "varchar2(1000)", nullptr},
        {"big, 1, 1000", "varchar2(1000)", nullptr},
        {"s, 1, 1000", "varchar2(5)", "ORA-06502"},
        {"s, 1, 3", "varchar2(3)", "abc|caf|~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        QString got[2];
        // Each row adds two places, the cell on an odd one and the word row on the even one after
        // it. The reading loop takes the odd ones, so a cell put in the wrong place or written
        // over by its neighbour would show up there. RTRIM drops the last separator, as in
        // 1|-70|~.
        for (int touched = 0; touched < 2; ++touched) {
            // Asking whether an element exists moves the elements out of the list.
            const QString block = QStringLiteral(
                "declare type tt is table of %1; p tt := tt(); i pls_integer := 1; s varchar2(4000);\n"
                "begin for r in (select * from cells order by n desc nulls last) loop p.extend(2); %2\n"
                "  p(i + 0) := substr(r.%3); p(i + 1) := 'row'; i := i + 2; end loop;\n"
                "  for k in 1 .. p.count loop if mod(k, 2) = 1 then s := s || nvl(p(k), '~') || '|'; end if; end loop; :r := rtrim(s, '|'); end;")
                .arg(QLatin1String(c.Element), touched ? QStringLiteral("if p.exists(1) then null; end if;") : QString(), QLatin1String(c.Column));
            QString error;
            got[touched] = R(block, &error);
            if (c.Want) {
                EXPECT_EQ(got[touched].toStdString(), QString::fromUtf8(c.Want).toStdString()) << touched << " " << error.toStdString();
            }
        }
        EXPECT_EQ(got[0].toStdString(), got[1].toStdString());
    }
}

// A cursor loop's record takes each row's cells over the last row's: every row reads whole
// (longer, shorter, wider texts, numbers, NULLs), and what was taken from an earlier row (a
// variable, a copy of the record, a collection's element) keeps its value.
TEST_F(StandinPlsqlRun, ACursorLoopsRecordReadsEachRowAndWhatWasTakenKeepsItsValue)
{
    // The texts go from 6 characters to 1, to NULL, to 12 and to 16, so a row that kept something
    // of the one before it, or ran out of room, would be seen.
    Run({"create table seq (k number, s varchar2(20), n number)", "insert into seq values (1, 'abcdef', 10)",
         "insert into seq values (2, 'x', -5)", "insert into seq values (3, null, null)",
         "insert into seq values (4, 'caf\u00e9 au lait', 123456789)", "insert into seq values (5, 'abcdefghijklmnop', 7)", "commit"});
    // Three kinds of copy are taken: two variables, the record KEEP and the elements of L. The IF
    // is entered for the first row alone, because FIRST_S is set from then on. After four more
    // rows have gone through R, the variables and KEEP still have to read abcdef 10, and the first
    // two elements abcdef and x.
    EXPECT_EQ(R(QStringLiteral("declare first_s varchar2(20); first_n varchar2(20); keep seq%rowtype; l sys.dbms_debug_vc2coll := sys.dbms_debug_vc2coll();\n"
                "  s varchar2(4000);\n"
                "begin for r in (select * from seq order by k) loop\n"
                "    if first_s is null then first_s := r.s; first_n := r.n; keep := r; end if;\n"
                "    l.extend; l(l.count) := r.s;\n"
                "    s := s || r.k || ':' || nvl(r.s, '~') || ':' || nvl(to_char(r.n), '~') || ' ';\n"
                "  end loop;\n"
                "  :r := s || '| ' || first_s || ' ' || first_n || ' ' || keep.s || ' ' || keep.n || ' ' || l(1) || ' ' || l(2); end;")).toStdString(),
              std::string("1:abcdef:10 2:x:-5 3:~:~ 4:caf\u00e9 au lait:123456789 5:abcdefghijklmnop:7 | abcdef 10 abcdef 10 abcdef x"));
    // FETCH past the last row leaves the record as the last row left it.
    EXPECT_EQ(R("declare cursor c is select s, n from seq where k <= 2 order by k; x c%rowtype;\n"
                "begin open c; loop fetch c into x; exit when c%notfound; end loop; close c; :r := x.s || ' ' || x.n; end;"),
              "x -5");
}

TEST_F(StandinPlsqlRun, TheWindowsOutputReaderRunsOnTheEngine)
{
    // PUT leaves the line open and the next PUT_LINE ends it, so tw and o make one line and the
    // buffer holds three. It is read by a later call in the same session.
    Run({"begin dbms_output.enable(null); dbms_output.put_line('one'); dbms_output.put('tw'); dbms_output.put_line('o'); "
         "dbms_output.put_line(3); end;"});
    // GET_LINES is asked for :n lines and sets :n to the number it found. A full batch of 5 means
    // that there may be more; 3 ends the loop. Lines are gathered in :s behind a line break each,
    // and the first line that would take it to 32767 opens :s1 instead; after that the loop asks
    // for no more, and the rest of the batch goes one by one to the next binds.
    const QString reader = QStringLiteral(
        "declare\n  l sys.dbms_output.chararr;\nbegin\n  :s := null; :s1 := null; :s2 := null; :s3 := null; :s4 := null; :s5 := null;\n"
        "  while :s1 is null and :n = 5 loop\n    sys.dbms_output.get_lines(lines => l, numlines => :n);\n    for i in 1 .. :n loop\n"
        "      if :s1 is null and (:s is null or length(:s) + nvl(length(l(i)), 0) < 32767) then\n        :s := :s || chr(10) || l(i);\n"
        "      elsif :s1 is null then :s1 := '1' || l(i);\n      elsif :s2 is null then :s2 := '2' || l(i);\n"
        "      elsif :s3 is null then :s3 := '3' || l(i);\n      elsif :s4 is null then :s4 := '4' || l(i);\n      else :s5 := '5' || l(i);\n"
        "      end if;\n    end loop;\n  end loop;\nend;");
    TOraBinds binds;
    for (const char* n : {"s", "s1", "s2", "s3", "s4", "s5"}) binds.push_back(Out(QString::fromLatin1(n)));
    // The bind is the batch size on the way in and the number of lines on the way out, and so must
    // be open both ways. As it is added last, after six texts, its index below is 6.
    binds.push_back(In(QStringLiteral("n"), 5, OraType::NUMBER));
    binds.back().Direction = TOraBindDirection::InputOutput;
    Exec(*Conn, reader, &binds);
    EXPECT_EQ(binds[0].Value.toString(), "\none\ntwo\n3");
    EXPECT_TRUE(binds[1].IsNull);
    EXPECT_EQ(binds[6].Value.toLongLong(), 3);
}

TEST_F(StandinPlsqlRun, PackageStateIsPerSessionAndARecompileDiscardsIt)
{
    auto other = Logon();
    const QString bump = QStringLiteral("begin shows.bump; :r := shows.counter; end;");
    EXPECT_EQ(R(bump), "1");
    EXPECT_EQ(R(bump), "2");
    TOraBinds binds{Out(QStringLiteral("r"))};
    Exec(*other, bump, &binds);
    EXPECT_EQ(binds[0].Value.toString(), "1");
    // The other session recompiles, which takes the state of this one away. The next use here
    // fails with 4068 so that the loss is noticed, and the failure uses up the notice: the call
    // after it starts anew and counts to 1.
    Exec(*other, QStringLiteral("alter package shows compile"));
    QString message;
    EXPECT_EQ(R(bump, &message), "ORA-04068");
    EXPECT_TRUE(message.contains(QLatin1String("ORA-04061: existing state of package \"SCOTT.SHOWS\" has been invalidated"))) << message.toStdString();
    EXPECT_EQ(R(bump), "1");
}

} // namespace

namespace {

// A function call that is an assignment's whole value is bound once for the statement; it must
// answer as the same call does inside a larger expression (its overload, defaults, named and OUT
// arguments, a package's and a local function, a record returned, a call that does not bind).
TEST_F(StandinPlsqlRun, ACallAssignedWholeAnswersAsInsideAnExpression)
{
    // The expected result is one for both ways of calling. ADDF without B adds the default, 1 + 10
    // = 11. FO also sets its OUT parameter, but its own result 1 is what counts here. The last two
    // do not compile, ADDF for want of its first argument and NOSUCH because the package has no
    // such member, and have to say so by the same code either way.
    const struct {
        const char* Declare;
        const char* Call;
        const char* Result;
    } cases[] = {
        {"", "addf(1)", "11"},
        {"", "addf(b => 2, a => 1)", "3"},
        {"", "scott.addf(4, 5)", "9"},
        {"", "shows.show(2)", "number 2"},
        {"", "shows.show('x')", "text x"},
        {"d date := date '2025-01-02';", "shows.show(d)", "date 2025"},
        {"", "utl_raw.cast_to_raw('ab')", "6162"},
        {"n number;\n  function fo(x out number) return number is begin x := 5; return 1; end;", "fo(n)", "1"},
        {"function twice(n number) return number is begin return n * 2; end;", "twice(21)", "42"},
        {"", "addf()", "ORA-06550"},
        {"", "shows.nosuch(1)", "ORA-06550"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Call);
        const QString whole = QStringLiteral("declare %1 begin :r := %2; end;").arg(QLatin1String(c.Declare), QLatin1String(c.Call));
        const QString inside = QStringLiteral("declare %1 begin :r := '' || %2; end;").arg(QLatin1String(c.Declare), QLatin1String(c.Call));
        QString error;
        EXPECT_EQ(R(whole, &error), QString::fromLatin1(c.Result)) << error.toStdString();
        EXPECT_EQ(R(inside, &error), QString::fromLatin1(c.Result)) << error.toStdString();
    }
    // A record returned whole.
    EXPECT_EQ(R(QStringLiteral("declare type rec is record (a number, b varchar2(5)); q rec;\n"
                               "  function fr(n number) return rec is x rec; begin x.a := n; x.b := 'b'; return x; end;\n"
                               "begin q := fr(7); :r := q.b || q.a; end;")),
              QStringLiteral("b7"));
}

// INSERT INTO names a table, never a variable or a function: a block's variable or local function
// of the table's name, or stored functions called in the values, leave the rows in the table.
TEST_F(StandinPlsqlRun, InsertIntoNamesATableWhateverElseHasItsName)
{
    // In the first two cases T means both the table and something local: the INSERT has to reach
    // the table while the other use of T in the same block still finds the variable, 5, or the
    // function, 1. The last two answer with the number of rows inserted.
    const struct {
        const char* Statement;
        const char* Answer;
    } cases[] = {
        {"declare t number := 5; begin insert into t (id, v) values (9, 'z'); :r := t; end;", "5"},
        {"declare function t(a number, b varchar2) return number is begin return 1; end;\n"
         "begin insert into t (id, v) values (10, 'y'); :r := t(1, 'x'); end;", "1"},
        {"declare n number := 4; begin insert into scott.t (id, v) values (addf(n), shows.show(n)); :r := sql%rowcount; end;", "1"},
        {"begin insert into t values (addf(20), 'w'); :r := sql%rowcount; end;", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statement);
        QString error;
        EXPECT_EQ(R(QString::fromLatin1(c.Statement), &error), QString::fromLatin1(c.Answer)) << error.toStdString();
    }
    // The client's INSERTs, the first of their shapes and again.
    for (const char* sql : {"insert into t (id, v) values (addf(1, 5), shows.show(2))", "insert into t (id, v) values (addf(3, 2), shows.show(3))",
                            "insert into scott.t (id, v) values (addf(40), 'u')", "insert into t values (addf(41), 'u')"})
        EXPECT_EQ(Exec(*Conn, QString::fromLatin1(sql)), 1) << sql;
    // The rows of the blocks and of the client's statements together, sorted by id. ADDF(4) is 14,
    // ADDF(3, 2) is 5 and ADDF(41) is 51. Ids up to 3 are left out because SetUp put them there. A
    // row missing or written twice would show in the list.
    EXPECT_EQ(Value(QStringLiteral("select listagg(id || v, ',') within group (order by id) from t where id > 3")).toString(),
              QStringLiteral("5number 3,6number 2,9z,10y,14number 4,30w,50u,51u"));
}

TEST_F(StandinPlsqlRun, SqlCallsStoredFunctions)
{
    Run({"create or replace function fails(n number) return number is\nbegin\n  raise_application_error(-20009, 'no ' || n);\nend;"});
    EXPECT_EQ(Value(QStringLiteral("select addf(1) from dual")).toString(), "11");
    EXPECT_EQ(Value(QStringLiteral("select scott.addf(id, 1) from t where id = 3")).toString(), "4");
    EXPECT_EQ(Value(QStringLiteral("select shows.show(v) from t where id = 2")).toString(), "text b");
    // A stored function in the WHERE clause has to judge the rows: with 0 added the ids stay 1, 2
    // and 3, and two of them are above 1.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t where addf(id, 0) > 1")).toString(), "2");
    QString message;
    EXPECT_EQ(Code([&] { Value(QStringLiteral("select fails(7) from dual")); }, &message), 20009);
    // The line is that of the raise inside FAILS, the third of its source. Just the beginning of
    // the message is compared.
    EXPECT_TRUE(message.startsWith(QLatin1String("ORA-20009: no 7\nORA-06512: at \"SCOTT.FAILS\", line 3"))) << message.toStdString();
    // A function that does not compile.
    Run({"create or replace function broken return number is begin return nosuch; end;"});
    EXPECT_EQ(Code([&] { Value(QStringLiteral("select broken() from dual")); }, &message), 6575);
    EXPECT_EQ(message, "ORA-06575: Package or function BROKEN is in an invalid state");
}

} // namespace

namespace {

TEST_F(StandinPlsqlRun, TheProfilerCountsAndTimesEachLine)
{
    // The profiler writes to tables in the user's own schema, so they have to be made before it is
    // started.
    Run({"create table plsql_profiler_runs (runid number primary key, related_run number, run_owner varchar2(32), run_date date,"
         " run_comment varchar2(2047), run_total_time number, run_system_info varchar2(2047), run_comment1 varchar2(2047), spare1 varchar2(256))",
         "create table plsql_profiler_units (runid number references plsql_profiler_runs, unit_number number, unit_type varchar2(32),"
         " unit_owner varchar2(32), unit_name varchar2(32), unit_timestamp date, total_time number default 0 not null, spare1 number,"
         " spare2 number, primary key (runid, unit_number))",
         "create table plsql_profiler_data (runid number, unit_number number, line# number not null, total_occur number, total_time number,"
         " min_time number, max_time number, spare1 number, spare2 number, spare3 number, spare4 number, primary key (runid, unit_number, line#))",
         "create sequence plsql_profiler_runnumber start with 1 nocache"});
    TOraBinds on{Out(QStringLiteral("r"), OraType::NUMBER), In(QStringLiteral("c"), QStringLiteral("Test Script - now"))};
    Exec(*Conn, QStringLiteral("begin :r := sys.dbms_profiler.start_profiler(:c); end;"), &on);
    EXPECT_EQ(on[0].Value.toLongLong(), 0);
    Exec(*Conn, QStringLiteral("declare n number := 0;\nbegin\n  for i in 1 .. 3 loop\n    n := addf(n);\n  end loop;\nend;"));
    TOraBinds off{Out(QStringLiteral("r"), OraType::NUMBER)};
    Exec(*Conn, QStringLiteral("begin :r := sys.dbms_profiler.stop_profiler; end;"), &off);
    EXPECT_EQ(off[0].Value.toLongLong(), 0);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select runid, run_comment from plsql_profiler_runs order by 1 desc")).Rows,
              (QList<QVariantList>{{"1", "Test Script - now"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select d.line#, d.total_occur from plsql_profiler_units u join plsql_profiler_data d"
                                          " on d.runid = u.runid and d.unit_number = u.unit_number"
                                          " where u.unit_type = 'FUNCTION' and u.unit_owner = 'SCOTT' and u.unit_name = 'ADDF' order by 1")).Rows,
              (QList<QVariantList>{{"3", "3"}}));
    // The loop's header counts once and its body three times. The condition on the line number
    // also keeps out the blocks that start and stop the profiler, which are written on one line.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select d.line#, d.total_occur from plsql_profiler_units u join plsql_profiler_data d"
                                          " on d.runid = u.runid and d.unit_number = u.unit_number"
                                          " where u.unit_type = 'ANONYMOUS BLOCK' and d.line# > 2 order by 1")).Rows,
              (QList<QVariantList>{{"3", "1"}, {"4", "3"}}));
    // Times differ from run to run, so just their order is checked: no total below 0 and no
    // minimum above its maximum.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from plsql_profiler_data where total_time < 0 or min_time > max_time")).toString(), "0");
}

TEST_F(StandinPlsqlRun, TheProfilersRowsAreCommittedOnTheirOwn)
{
    // These tables have fewer columns than those of the test above and there is no sequence; the
    // run still gets the number 1, which a query below relies on.
    Run({"create table plsql_profiler_runs (runid number primary key, run_owner varchar2(32), run_date date, run_comment varchar2(2047),"
         " run_total_time number, run_comment1 varchar2(2047))",
         "create table plsql_profiler_units (runid number references plsql_profiler_runs, unit_number number, unit_type varchar2(32),"
         " unit_owner varchar2(32), unit_name varchar2(32), unit_timestamp date, total_time number default 0 not null, primary key (runid, unit_number))",
         "create table plsql_profiler_data (runid number, unit_number number, line# number not null, total_occur number, total_time number,"
         " min_time number, max_time number, primary key (runid, unit_number, line#))",
         "create table work (id number)"});
    const auto other = Logon();
    // The profiled work is still open and then taken back: the run's rows stay, others see them at once.
    Exec(*Conn, QStringLiteral("insert into work values (1)"));
    TOraBinds on{Out(QStringLiteral("r"), OraType::NUMBER), In(QStringLiteral("c"), QStringLiteral("kept"))};
    Exec(*Conn, QStringLiteral("begin :r := sys.dbms_profiler.start_profiler(:c); end;"), &on);
    EXPECT_EQ(on[0].Value.toLongLong(), 0);
    // The other session can see committed rows alone, so finding the run here shows that
    // START_PROFILER committed it, with the insert into WORK still open in this session.
    EXPECT_EQ(Query(*other, QStringLiteral("select run_comment from plsql_profiler_runs")).Rows, (QList<QVariantList>{{"kept"}}));
    Exec(*Conn, QStringLiteral("begin\n  insert into work values (2);\nend;"));
    TOraBinds off{Out(QStringLiteral("r"), OraType::NUMBER)};
    Exec(*Conn, QStringLiteral("begin :r := sys.dbms_profiler.stop_profiler; end;"), &off);
    EXPECT_EQ(off[0].Value.toLongLong(), 0);
    EXPECT_EQ(Query(*other, QStringLiteral("select count(*) from plsql_profiler_data where runid = 1 and line# = 2")).At(0, 0).toInt(), 1);
    // The profiler's commits must not have carried the caller's work along.
    EXPECT_EQ(Query(*other, QStringLiteral("select count(*) from work")).At(0, 0).toInt(), 0);
    // Takes back both inserts, the one before the run and the one inside it. The profiler's rows
    // have to stay.
    Conn->Rollback();
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from work")).At(0, 0).toInt(), 0);
    EXPECT_EQ(Query(*Conn, QStringLiteral("select count(*) from plsql_profiler_runs")).At(0, 0).toInt(), 1);
    EXPECT_GT(Query(*Conn, QStringLiteral("select count(*) from plsql_profiler_data")).At(0, 0).toInt(), 0);
}

TEST_F(StandinPlsqlRun, NameResolveFindsWhatANameIs)
{
    // The binds are added below in the order of these names and are read back by place: 2 is the
    // schema, 3 and 4 the parts, 6 the type and 7 the object number. Place 5 is not checked.
    const QString block = QStringLiteral("begin sys.dbms_utility.name_resolve(:q, :c, :o, :p, :p2, :l, :t, :n); end;");
    // A member of a package has the package as its first part and the type 9, the package's,
    // whether it is a function or a variable. A stand-alone unit has an empty first part, which
    // leaves two blanks before ADDF, with 8 for a function and 7 for a procedure. A table is in
    // the first part, so the two blanks come after it. Context 1 looks for PL/SQL names and does
    // not find T; context 0 does.
    const struct {
        const char* Name;
        int Context;
        const char* Result;   // "schema part1 part2 type" or the error code
    } cases[] = {
        {"shows.show", 1, "SCOTT SHOWS SHOW 9"}, {"addf", 1, "SCOTT  ADDF 8"}, {"scott.setx", 1, "SCOTT  SETX 7"},
        {"t", 0, "SCOTT T  2"}, {"t", 1, "ORA-06564"}, {"nosuch", 1, "ORA-06564"}, {"\"SHOWS\".counter", 1, "SCOTT SHOWS COUNTER 9"},
        // SQL's name space holds tables too; Java's contexts find nothing here, and are no error of the context.
        {"t", 2, "SCOTT T  2"}, {"t", 4, "ORA-06564"}, {"t", 8, "ORA-06564"}, {"t", 10, "ORA-20005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOraBinds binds{In(QStringLiteral("q"), QString::fromLatin1(c.Name)), In(QStringLiteral("c"), c.Context, OraType::NUMBER)};
        for (const char* n : {"o", "p", "p2", "l"}) binds.push_back(Out(QString::fromLatin1(n)));
        binds.push_back(Out(QStringLiteral("t"), OraType::NUMBER));
        binds.push_back(Out(QStringLiteral("n"), OraType::NUMBER));
        QString message;
        const int code = Code([&] { Exec(*Conn, block, &binds); }, &message);
        const QString got = code ? QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0'))
                                 : QStringLiteral("%1 %2 %3 %4").arg(binds[2].Value.toString(), binds[3].Value.toString(), binds[4].Value.toString(),
                                                                     binds[6].Value.toString());
        EXPECT_EQ(got, QString::fromLatin1(c.Result)) << message.toStdString();
        if (!code) { EXPECT_GT(binds[7].Value.toLongLong(), 0); }
    }
}

// A block's INSERT, UPDATE and DELETE are checked against the schema as it compiles; each runs on
// the schema as it is when it runs (DDL of the block itself in between), and a statement written
// twice runs twice.
TEST_F(StandinPlsqlRun, DmlRunsOnTheSchemaItMeetsAsItRuns)
{
    // Each block compiles against U with its one column A, and its DML then meets U as it stands
    // at that moment. The row added after the ALTER gets the default 7. The table made again with
    // a NOT NULL column refuses the same INSERT with 1400, and the one that wants A above 1
    // refuses the value 1 with 2290. In the fourth case the row already in U takes xyz for the new
    // column before the UPDATE sets A to 5.
    const struct {
        const char* Block;
        const char* Read;       // a block setting :r after it; null: the block fails
        const char* Expected;   // :r, or the block's error
    } cases[] = {
        {"begin insert into u (a) values (1); insert into u (a) values (1); end;", "begin select count(*) into :r from u; end;", "2"},
        {"begin execute immediate 'alter table u add (b number default 7)'; insert into u (a) values (1); end;",
         "begin execute immediate 'select b from u' into :r; end;", "7"},
        {"begin execute immediate 'drop table u'; execute immediate 'create table u (a number, b number not null)';"
         " insert into u (a) values (1); end;", nullptr, "ORA-01400"},
        {"begin insert into u (a) values (1); execute immediate 'alter table u add (c varchar2(3) default ''xyz'')';"
         " update u set a = 5; end;", "begin execute immediate 'select a || c from u' into :r; end;", "5xyz"},
        {"begin execute immediate 'drop table u'; execute immediate 'create table u (a number check (a > 1))';"
         " insert into u (a) values (1); end;", nullptr, "ORA-02290"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Block);
        // Every case starts from a new U, since the blocks may alter or replace it. A table of
        // that name is left by all of them, also by those that fail, and the DROP at the end of
        // the loop relies on it.
        Run({"create table u (a number)"});
        QString message;
        const int code = Code([&] { Exec(*Conn, QString::fromLatin1(c.Block)); }, &message);
        if (!c.Read) {
            EXPECT_EQ(QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0')), QString::fromLatin1(c.Expected)) << message.toStdString();
        } else {
            EXPECT_EQ(code, 0) << message.toStdString();
            EXPECT_EQ(R(QString::fromLatin1(c.Read)), QString::fromLatin1(c.Expected));
        }
        Run({"drop table u"});
    }
}

} // namespace
