// PL/SQL blocks whose Oracle answers are known, run through a stand-in session: exact NUMBER,
// the 32-bit integer types, Oracle's number texts, the power operator, deep recursion, where an
// exception raised while declaring goes, and the error texts.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

// One row of a table given to Check. The block runs as a whole PL/SQL unit and Answer is compared
// as exact text, so ".3" and "0.3" are different answers, and a row that expects an error states
// only its code, not its message.
struct TCase {
    const char* Block;
    const char* Answer;   // the bind :r as text, "<null>", or "ORA-nnnnn" for an error
};

// Turns a PL/SQL block into one comparable string: R runs it and folds value, NULL and error into
// text, and Check compares that text for a list of blocks. The cases of a test share the fixture's
// connection, so tables, types and package variables left by one block are there for the next.
class StandinPlsqlAnswers : public TStandinFixture {
protected:
    // Runs a block with a VARCHAR2 in-out bind :r; its value as text, or the error's code.
    QString R(const QString& block, QString* error = nullptr)
    {
        // The bind is passed to every block, also to those that do not mention :r, such as the
        // ones that only have to raise an error.
        TOraBinds binds{Out(QStringLiteral("r"))};
        binds[0].Direction = TOraBindDirection::InputOutput;
        QString message;
        // Code turns an error into its number, 0 meaning success, so a block that fails is an
        // answer to compare and does not end the test.
        const int code = Code([&] { Exec(*Conn, block, &binds); }, &message);
        if (code != 0) {
            if (error) *error = message;
            // The code is padded with zeros to five digits, as Oracle prints it: 1426 becomes
            // "ORA-01426" and 1 becomes "ORA-00001". The expected texts in the tables must be
            // written with the zeros.
            return QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0'));
        }
        // NULL gets a text of its own, so that a block which leaves :r NULL cannot be taken for
        // one that answers with some ordinary string.
        return binds[0].IsNull ? QStringLiteral("<null>") : Plain(binds[0].Value).toString();
    }

    // The null prefix adds nothing, so the blocks run as written in the table.
    void Check(std::initializer_list<TCase> cases) { Check(QString(), cases); }

    // Each block written after prefix (declarations the cases share).
    void Check(const QString& prefix, std::initializer_list<TCase> cases)
    {
        // The blocks run in table order on one session. A mismatch is reported with EXPECT, so the
        // later cases still run; a block that changes rows has to roll back itself if the next one
        // counts on the old data.
        for (const auto& c : cases) {
            // The prefix is joined without a separator: it has to end with a blank or other break,
            // and if it opens with "declare" the cases must start with their own declarations, not
            // with a second "declare".
            const QString block = prefix + QString::fromUtf8(c.Block);
            SCOPED_TRACE(block.toStdString());
            QString error;
            // On a mismatch the full error message is printed as well, since R's result holds only
            // the code.
            EXPECT_EQ(R(block, &error), QString::fromUtf8(c.Answer)) << error.toStdString();
        }
    }
};

// Values with more digits than a binary double or a 64-bit integer can hold must come through
// arithmetic unchanged, whether they start as a column, a literal or a text.
TEST_F(StandinPlsqlAnswers, NumberIsExactDecimal)
{
    // Thirty digits: a double keeps about 16 of them and a 64-bit integer 19, so adding 1 to this
    // value shows in the last digit only if the whole path from column to variable to bind is
    // decimal.
    Run({"create table big (n number)", "insert into big values (123456789012345678901234567890)", "commit"});
    // In binary floating point 0.1 + 0.2 would give 0.30000000000000004, not .3. The number(5,2)
    // variable rounds 123.456 to 123.46. NUMBER ends just below 1e126, so 1e125 * 10 and 9.99e125
    // * 10 (9.99e126) both overflow, while 9.99e125 itself is still accepted in the declaration.
    Check({
        {"declare n number; begin select n into n from big; n := n + 1; :r := n; end;", "123456789012345678901234567891"},
        {"begin :r := 123456789012345678901234567890 + 1; end;", "123456789012345678901234567891"},
        {"declare n number := 123456789012345678901234567890; begin :r := n - 123456789012345678901234567889; end;", "1"},
        {"declare n number := '12345678901234567890.123456789'; begin :r := n * 10; end;", "123456789012345678901.23456789"},
        {"declare n number := 0.1; m number := 0.2; begin :r := n + m; end;", ".3"},
        {"declare n number(5,2) := 123.456; begin :r := n; end;", "123.46"},
        {"declare d binary_double := 1; begin :r := d / 4; end;", ".25"},
        // Overflow
        {"declare n number; begin n := 1e125 * 10; :r := n; end;", "ORA-01426"},
        {"declare n number := 9.99e125; begin :r := n * 10; end;", "ORA-01426"},
    });
}

// Arithmetic between integers of the PL/SQL types is done in 32 bits, from -2147483648 to
// 2147483647, and the type of the target does not widen it; one NUMBER operand does.
TEST_F(StandinPlsqlAnswers, PlsIntegerIsThirtyTwoBits)
{
    // The result is declared NUMBER while both parameters are pls_integer, so the overflow has to
    // come from the addition and not from the return type.
    Run({"create or replace function addi(p1 pls_integer, p2 pls_integer) return number is begin return p1 + p2; end;"});
    // Whole literals count as 32-bit integers: 46341 * 46341 is 2147488281, above 2147483647, and
    // fails even when assigned to a NUMBER, but gives that value once one factor is a NUMBER
    // variable. -2147483647 - 2 is one below the lower limit. simple_integer wraps round to
    // -2147483648 and refuses NULL. Division leaves the integers (7 / 2 is 3.5), and assigning 2.5
    // to a pls_integer rounds it to 3.
    Check({
        {"declare i pls_integer := 2147483647; n number; begin n := i + 1; :r := n; end;", "ORA-01426"},
        {"begin :r := addi(2147483647, 1); end;", "ORA-01426"},
        {"declare n number; begin n := 46341 * 46341; :r := n; end;", "ORA-01426"},
        {"declare n number; begin n := -2147483647 - 2; :r := n; end;", "ORA-01426"},
        {"declare i pls_integer; begin i := 3000000000; :r := i; end;", "ORA-01426"},
        {"declare i binary_integer; begin i := -3000000000; :r := i; end;", "ORA-01426"},
        {"declare s simple_integer := 2147483647; begin s := s + 1; :r := s; end;", "-2147483648"},
        {"declare s simple_integer := 0; begin s := null; end;", "ORA-06502"},
        // What stays in range, or is NUMBER on one side, is not an overflow.
        {"declare i pls_integer := 2147483646; begin i := i + 1; :r := i; end;", "2147483647"},
        {"declare i pls_integer := 2147483647; n number := 1; begin n := i + n; :r := n; end;", "2147483648"},
        {"declare n number := 46341; begin :r := n * 46341; end;", "2147488281"},
        {"declare i pls_integer := 7; begin :r := i / 2; end;", "3.5"},
        {"declare i pls_integer; begin i := 2.5; :r := i; end;", "3"},
        {"declare n integer := 3000000000; begin :r := n; end;", "3000000000"},
    });
}

// A collection's size counts the places DELETE(n) leaves: EXTEND adds after them and TRIM takes
// them away; a VARRAY never grows past its limit.
TEST_F(StandinPlsqlAnswers, CollectionsKeepTheirDeletedPlaces)
{
    // The prefix already holds "declare" and the two types, so the cases below start with a
    // variable or a further type and go on to their own "begin".
    const QString types = QStringLiteral("declare type nums3 is varray(3) of number; type numlist is table of number; ");
    // After numlist(1, 2, 3), delete(3) leaves three places and two elements; extend then adds
    // place 4, so last is 4 and count 3. With 2 and 3 deleted, extend(2) adds 4 and 5: last 5,
    // count 3. delete(2) and trim(2) drop places 3 and 2, leaving "1/1". Assigning to deleted
    // place 3 fills it again, hence "8/4". For the varray, two elements and extend(2) would need
    // four places of three: ORA-06532.
    Check(types, {
        {"v nums3 := nums3(1, 2); begin v.extend(2); :r := v.count; end;", "ORA-06532"},
        {"v nums3 := nums3(); begin v.extend(3); v(3) := 7; :r := v.count || v(3); end;", "37"},
        {"v nums3 := nums3(1, 2, 3); begin v.extend; :r := v.count; end;", "ORA-06532"},
        {"v nums3 := nums3(); begin v.extend(4); :r := v.count; end;", "ORA-06532"},
        {"v nums3 := nums3(); begin :r := v.limit; end;", "3"},
        {"type rec is record (v nums3); r rec; begin r.v := nums3(1, 2, 3); r.v.extend; :r := r.v.count; end;", "ORA-06532"},
        {"v nums3 := nums3(1, 2, 3); begin v.trim; v.extend; v(3) := 9; :r := v.count || v(3); end;", "39"},
        // DELETE(n) of the last element keeps its place: EXTEND appends after it.
        {"v numlist := numlist(1, 2, 3); begin v.delete(3); v.extend; :r := v.last || '/' || v.count; end;", "4/3"},
        {"v numlist := numlist(1, 2, 3); begin v.delete(2); v.delete(3); v.extend(2); :r := v.last || '/' || v.count; end;", "5/3"},
        {"v numlist := numlist(1, 2, 3); begin v.delete(3); v.extend;\n"
         "  :r := case when v.exists(3) then 'kept' else 'gone' end || nvl(to_char(v(4)), '-'); end;", "gone-"},
        {"v numlist := numlist(1, 2, 3); begin v.delete(3); :r := v(3); end;", "ORA-01403"},
        {"v numlist := numlist(1, 2, 3); begin v.delete(3); v.extend; v(3) := 8; :r := v(3) || '/' || v.count; end;", "8/4"},
        // TRIM counts the deleted places too.
        {"v numlist := numlist(1, 2, 3); begin v.delete(3); v.trim; :r := v.last || '/' || v.count; end;", "2/2"},
        {"v numlist := numlist(1, 2, 3); begin v.delete(2); v.trim(2); :r := v.last || '/' || v.count; end;", "1/1"},
        {"v numlist := numlist(1, 2); begin v.delete(2); v.trim(3); end;", "ORA-06533"},
        // DELETE of everything starts again from 1.
        {"v numlist := numlist(1, 2, 3); begin v.delete; v.extend; :r := v.last || '/' || v.count; end;", "1/1"},
    });
}

// Collection types made by CREATE TYPE serve blocks and stored subprograms as declared ones do.
TEST_F(StandinPlsqlAnswers, SchemaCollectionTypes)
{
    // The types come first because the subprograms name them in their parameters. Between them the
    // subprograms cover an in parameter (sum_list, joined), an out one that the callee builds
    // (evens) and an in-out one that it extends (twice).
    Run({"create type num_list as table of number", "create type name_arr as varray(3) of varchar2(30)",
         "create or replace procedure sum_list(p num_list, total out number) is\n"
         "begin total := 0; for i in 1 .. p.count loop total := total + p(i); end loop; end;",
         "create or replace function joined(a name_arr) return varchar2 is s varchar2(100);\n"
         "begin for i in 1 .. a.count loop s := s || a(i); end loop; return s; end;",
         "create or replace procedure evens(n number, v out num_list) is\n"
         "begin v := num_list(); for i in 1 .. n loop v.extend; v(v.last) := 2 * i; end loop; end;",
         "create or replace procedure twice(v in out name_arr) is begin v.extend; v(v.last) := v(1); end;"});
    // Going past a varray's limit fails in two ways: extend at the fourth element raises ORA-06532
    // while running, but a constructor with four arguments is refused at compilation with
    // ORA-06550. A variable without a constructor is NULL, so extend raises ORA-06531. evens(3, v)
    // fills 2, 4, 6 and gives "3/6"; twice extends a one-element array and copies 'a' to place 2,
    // giving "2a".
    Check({
        {"declare v num_list := num_list(1, 2, 3); begin :r := v.count || '/' || v(2); end;", "3/2"},
        {"declare v num_list := num_list(); begin v.extend(2); v(2) := 5; :r := v.count || v(2); end;", "25"},
        {"declare v num_list; begin v.extend; end;", "ORA-06531"},
        {"declare v num_list := num_list(4, 5, 6); s number := 0; begin\n"
         "  for i in v.first .. v.last loop s := s + v(i); end loop; :r := s; end;", "15"},
        {"declare v num_list := scott.num_list(7); begin :r := v(1); end;", "7"},
        {"declare v name_arr := name_arr('a', 'b'); begin :r := v.limit || v(2); end;", "3b"},
        {"declare v name_arr := name_arr('a', 'b', 'c'); begin v.extend; end;", "ORA-06532"},
        {"declare v name_arr := name_arr('a', 'b', 'c', 'd'); begin null; end;", "ORA-06550"},
        // As parameters and results of stored subprograms.
        {"declare t number; begin sum_list(num_list(1, 2, 3), t); :r := t; end;", "6"},
        {"begin :r := joined(name_arr('x', 'y')); end;", "xy"},
        {"declare v num_list; begin evens(3, v); :r := v.count || '/' || v(3); end;", "3/6"},
        {"declare v name_arr := name_arr('a'); begin twice(v); :r := v.count || v(2); end;", "2a"},
        // The elements of a collection as the rows of a query.
        {"declare v num_list := num_list(1, 2); n number; begin select count(*) into n from table(v); :r := n; end;", "2"},
        {"declare v num_list := num_list(1); n number; begin select count(*) into n from table(cast(v as num_list)); :r := n; end;", "1"},
        // A name that is no type stays undeclared.
        {"declare v no_such_list := no_such_list(1); begin null; end;", "ORA-06550"},
    });
    // What used a type it no longer finds is compiled again, and fails.
    Run({"drop type name_arr force"});
    // The first block is word for word the one that answered "3b" before the type was dropped, so
    // a compiled form kept from then must not be used again. joined is a stored function whose
    // parameter type is gone, which makes the calling block fail to compile too. FORCE lets the
    // drop go ahead although subprograms still depend on the type.
    Check({
        {"declare v name_arr := name_arr('a', 'b'); begin :r := v.limit || v(2); end;", "ORA-06550"},
        {"begin :r := joined(name_arr('x', 'y')); end;", "ORA-06550"},
    });
}

// A function's record or collection result reaches its caller whole: of a type made by CREATE
// TYPE, declared in a package or in the block; NULL and empty results stay what they are.
TEST_F(StandinPlsqlAnswers, CollectionResults)
{
    // make_tab(n) returns 10, 20 up to n * 10 and make_arr(n) returns 1 to n; letters(n) returns
    // 'a', 'b' and so on, as chr(97) is 'a'. twice_tab hands on another function's result without
    // storing it. saved is a package variable, so it keeps its value from one block of the session
    // to the next.
    Run({"create type num_tab as table of number", "create type num_arr as varray(5) of number",
         "create or replace function make_tab(n number) return num_tab is r num_tab := num_tab();\n"
         "begin for i in 1 .. n loop r.extend; r(i) := i * 10; end loop; return r; end;",
         "create or replace function make_arr(n number) return num_arr is r num_arr := num_arr();\n"
         "begin for i in 1 .. n loop r.extend; r(i) := i; end loop; return r; end;",
         "create or replace function twice_tab(n number) return num_tab is begin return make_tab(2 * n); end;",
         "create or replace function no_tab return num_tab is begin return null; end;",
         "create or replace function empty_tab return num_tab is begin return num_tab(); end;",
         "create or replace package coll_pk is\n"
         "  type nt is table of varchar2(10);\n"
         "  type va is varray(3) of number;\n"
         "  type rt is record (a number, b varchar2(5));\n"
         "  saved nt;\n"
         "  function letters(n number) return nt;\n"
         "  function nums return va;\n"
         "  function pair return rt;\n"
         "  function kept return nt;\n"
         "  procedure fill(v out nt, n number);\n"
         "  procedure add_one(v in out nt);\n"
         "  function count_of(v nt) return number;\n"
         "end;",
         "create or replace package body coll_pk is\n"
         "  function letters(n number) return nt is r nt := nt();\n"
         "  begin for i in 1 .. n loop r.extend; r(i) := chr(96 + i); end loop; return r; end;\n"
         "  function nums return va is begin return va(7, 8, 9); end;\n"
         "  function pair return rt is r rt; begin r.a := 5; r.b := 'x'; return r; end;\n"
         "  function kept return nt is begin return saved; end;\n"
         "  procedure fill(v out nt, n number) is begin v := letters(n); end;\n"
         "  procedure add_one(v in out nt) is begin v.extend; v(v.last) := 'z'; end;\n"
         "  function count_of(v nt) return number is begin return v.count; end;\n"
         "end;"});
    // twice_tab(3) calls make_tab(6), so t(6) is 60. A result is a copy: after t := coll_pk.kept,
    // changing t(1) to 'q' leaves saved(1) at 'a', giving "aq". Assigning no_tab makes t NULL
    // again, so the following extend raises collection_is_null after n was set to 1. The table
    // indexed by pls_integer keeps its own keys: two elements, first 5, and 9 after it.
    Check({
        {"declare t num_tab; begin t := make_tab(3); :r := t.count; end;", "3"},
        {"declare t num_tab; begin t := make_tab(3); :r := t.first || '/' || t.last || '/' || t(2); end;", "1/3/20"},
        {"declare t num_tab := make_tab(2); begin :r := t.count || '/' || t(2); end;", "2/20"},
        {"declare t num_arr; begin t := make_arr(4); :r := t.count || '/' || t.limit || '/' || t(4); end;", "4/5/4"},
        {"declare t num_tab; begin t := twice_tab(3); :r := t.count || '/' || t(6); end;", "6/60"},
        {"declare t num_tab; begin t := make_tab(2); t.extend; t(3) := 1; :r := t.count; end;", "3"},
        // A NULL result is an uninitialized collection, an empty one is not.
        {"declare t num_tab; s varchar2(20); begin t := empty_tab; s := t.count || '/' || nvl(to_char(t.first), '-')\n"
         "  || case when t is null then 'null' else 'set' end; t := no_tab;\n"
         "  :r := s || '/' || case when t is null then 'null' else 'set' end; end;", "0/-set/null"},
        {"declare t num_tab := make_tab(1); n number; begin n := t.count; t := no_tab; t.extend;\n"
         "exception when collection_is_null then :r := n || 'null'; end;", "1null"},
        // Types of a package, its variable and parameters.
        {"declare t coll_pk.nt; begin t := coll_pk.letters(3); :r := t.count || t(3); end;", "3c"},
        {"declare v coll_pk.va := coll_pk.nums; begin :r := v(1) + v(3); end;", "16"},
        {"begin coll_pk.saved := coll_pk.letters(2); :r := coll_pk.saved.count || coll_pk.saved(2); end;", "2b"},
        {"declare t coll_pk.nt; begin coll_pk.saved := coll_pk.letters(2); t := coll_pk.kept; t(1) := 'q';\n"
         "  :r := coll_pk.saved(1) || t(1); end;", "aq"},
        {"declare t coll_pk.nt; begin coll_pk.fill(t, 2); :r := t.count || t(1); end;", "2a"},
        {"declare t coll_pk.nt := coll_pk.nt('x'); begin coll_pk.add_one(t); :r := t.count || t(2); end;", "2z"},
        {"begin :r := coll_pk.count_of(coll_pk.letters(4)); end;", "4"},
        {"declare p coll_pk.rt; begin p := coll_pk.pair; :r := p.a || p.b; end;", "5x"},
        // A type of the block and its own function.
        {"declare type nt is table of number; t nt;\n"
         "  function f(n number) return nt is r nt := nt(); begin for i in 1 .. n loop r.extend; r(i) := i; end loop; return r; end;\n"
         "begin t := f(3); :r := t.count || '/' || t(t.last); end;", "3/3"},
        {"declare type rt is record (a number); x rt;\n"
         "  function g return rt is r rt; begin r.a := 5; return r; end;\n"
         "begin x := g; :r := x.a; end;", "5"},
        // Inside an expression a result is only NULL or not; a method or element of it, and a
        // result in SQL, are refused naming the form.
        {"begin if make_tab(2) is not null and no_tab is null then :r := 'y'; end if; end;", "y"},
        {"begin :r := make_tab(3).count; end;", "ORA-03001"},
        {"declare n number; begin select count(*) into n from dual where make_tab(2) is not null; :r := n; end;", "ORA-03001"},
        {"declare type nt is table of number index by pls_integer; t nt;\n"
         "  function f return nt is r nt; begin r(5) := 1; r(9) := 2; return r; end;\n"
         "begin t := f; :r := t.count || '/' || t.first || '/' || t.next(5); end;", "2/5/9"},
    });
    // The same refusal applies to a query sent as plain SQL, outside a block. Here the bare code
    // is compared, where the table above has it as "ORA-03001".
    EXPECT_EQ(CodeOf(QStringLiteral("select make_tab(2) from dual")), 3001);
}

// TABLE(collection) in a query inside PL/SQL: one row per element, its value COLUMN_VALUE, in
// the elements' order.
TEST_F(StandinPlsqlAnswers, CollectionsAsRows)
{
    // The quantities differ so that each sum tells which items were matched: 'nut' and 'gear' give
    // 7 + 1 = 8, 'bolt' and 'nut' give 5 + 7 = 12.
    Run({"create type num_list as table of number", "create type name_arr as varray(5) of varchar2(20)",
         "create table stock (item varchar2(20), qty number)",
         "insert into stock values ('bolt', 5)", "insert into stock values ('nut', 7)", "insert into stock values ('gear', 1)", "commit"});
    // The loop must give 4, 1, 3 in the order of the elements. The sum of those above 1 is 4 + 3 =
    // 7, and count(column_value) skips the NULL element. An empty and a NULL collection both give
    // no rows, not an error. A deleted element gives no row, hence "a,c". A table of records is
    // refused even when it is empty, so the refusal depends on the element type and not on the
    // rows. A thirty-digit element is refused as well, though the query only counts.
    Check({
        {"declare v num_list := num_list(4, 1, 3); s varchar2(50); begin\n"
         "  for r in (select column_value c from table(v)) loop s := s || r.c; end loop; :r := s; end;", "413"},
        {"declare v num_list := num_list(4, 1, 3); n number; begin select sum(column_value) into n from table(v) where column_value > 1; :r := n; end;", "7"},
        {"declare v num_list := num_list(2.5, null, -1); n number; begin select count(column_value) into n from table(v); :r := n; end;", "2"},
        {"declare v num_list := num_list(2.5, 1); n number; begin select max(column_value) into n from table(v); :r := n; end;", "2.5"},
        {"declare v name_arr := name_arr('nut', 'gear'); n number; begin\n"
         "  select sum(qty) into n from stock where item in (select column_value from table(v)); :r := n; end;", "8"},
        {"declare v name_arr := name_arr('bolt', 'nut'); n number; begin\n"
         "  select sum(s.qty) into n from stock s join table(v) t on t.column_value = s.item; :r := n; end;", "12"},
        {"declare v num_list := num_list(); n number; begin select count(*) into n from table(v); :r := n; end;", "0"},
        {"declare v num_list; n number; begin select count(*) into n from table(v); :r := n; end;", "0"},
        // A type of the block, and a collection with gaps.
        {"declare type names is table of varchar2(10); v names := names('a', 'b', 'c'); s varchar2(10); begin v.delete(2);\n"
         "  select listagg(column_value, ',') within group (order by column_value) into s from table(v); :r := s; end;", "a,c"},
        // Rows of several columns (records, objects) are more than the stand-in gives.
        {"declare type rt is record (a number); type rl is table of rt; v rl := rl(); n number; begin v.extend;\n"
         "  select count(*) into n from table(v); end;", "ORA-03001"},
        {"declare type rt is record (a number); type rl is table of rt; v rl := rl(); n number; begin\n"
         "  select count(*) into n from table(v); end;", "ORA-03001"},
        {"declare v num_list := num_list(123456789012345678901234567890); n number; begin select count(*) into n from table(v); end;", "ORA-03001"},
    });
    // A client's bind is no collection here.
    EXPECT_EQ(CodeOf(QStringLiteral("select * from table(:b)")), 3001);
}

// Object types made by CREATE TYPE: constructors, attributes, NULL objects, collections of them,
// parameters and results; types with methods are refused, naming the form.
TEST_F(StandinPlsqlAnswers, ObjectTypes)
{
    // point has to exist before the collections and the object type built on it. far starts from a
    // NULL point and keeps the element with the greatest x, so an empty list returns NULL; shift
    // changes an attribute of its in-out parameter in place.
    Run({"create type point as object (x number, y number)", "create type point_list as table of point",
         "create type pt_arr as varray(3) of point", "create type shape as object (name varchar2(10), origin point)",
         "create or replace function far(p point_list) return point is r point;\n"
         "begin for i in 1 .. p.count loop if r is null or p(i).x > r.x then r := p(i); end if; end loop; return r; end;",
         "create or replace procedure shift(p in out point, d number) is begin p.x := p.x + d; end;"});
    // An object whose attributes are all NULL is not itself NULL. Reading an attribute of a NULL
    // object gives NULL, while writing one raises ORA-06530; that also holds for a NULL object
    // inside another (s.origin) and for the NULL element that extend adds, which must be given a
    // whole point first. Assignment copies: q.x := 9 leaves p.x at 1, so the answer is "19". far
    // compares x values 1, 5 and 3 and returns (5, 6).
    Check({
        {"declare p point := point(1, 2); begin :r := p.x + p.y; end;", "3"},
        {"declare p point := point(1, 2); begin p.y := 5; :r := p.x || ',' || p.y; end;", "1,5"},
        {"declare p point; begin :r := case when p is null then 'null' else 'set' end; end;", "null"},
        {"declare p point := point(null, null); begin :r := case when p is null then 'null' else 'set' end; end;", "set"},
        {"declare p point; begin :r := nvl(to_char(p.x), '-'); end;", "-"},
        {"declare p point; begin p.x := 1; end;", "ORA-06530"},
        {"declare p point := point(1, 2); q point; begin q := p; q.x := 9; :r := p.x || q.x; end;", "19"},
        {"declare s shape := shape('a', point(3, 4)); begin :r := s.name || s.origin.y; end;", "a4"},
        {"declare s shape := shape('a', null); begin s.origin.x := 1; end;", "ORA-06530"},
        // Collections of objects.
        {"declare l point_list := point_list(point(1, 2), point(5, 6)); begin :r := l.count || '/' || l(2).x; end;", "2/5"},
        {"declare l point_list := point_list(); begin l.extend; l(1).x := 1; end;", "ORA-06530"},
        {"declare l point_list := point_list(); begin l.extend; l(1) := point(7, 8); :r := l(1).y; end;", "8"},
        // As parameters and results.
        {"declare l point_list := point_list(point(1, 2), point(5, 6), point(3, 0)); p point; begin p := far(l); :r := p.x || ',' || p.y; end;", "5,6"},
        {"declare p point; begin p := far(point_list()); :r := case when p is null then 'null' else 'set' end; end;", "null"},
        {"declare p point := point(1, 2); begin shift(p, 10); :r := p.x; end;", "11"},
    });
    // A constructor takes every attribute; a varray no more than its limit.
    for (const char* block : {"declare p point := point(1); begin null; end;",
                              "declare v pt_arr := pt_arr(point(1, 1), point(2, 2), point(3, 3), point(4, 4)); begin null; end;"}) {
        // Declared inside the loop, so the message checked is the one from this block.
        QString error;
        EXPECT_EQ(R(QString::fromUtf8(block), &error), "ORA-06550") << block;
        // ORA-06550 stands for compilation errors in general, so the PLS code in the message is
        // what shows that the argument count was the cause: one argument for two attributes, or
        // four elements for a limit of three.
        EXPECT_TRUE(error.contains(QLatin1String("PLS-00306: wrong number or types of arguments in call to"))) << error.toStdString();
    }
    // In the dictionary.
    const TResult types = Query(*Conn, QStringLiteral("select type_name, typecode, attributes from user_types order by type_name"));
    // The rows are read by index next, so a wrong count has to end the test here. The four are the
    // types created above; POINT sorts before POINT_LIST because it is a prefix of it.
    ASSERT_EQ(types.Rows.size(), 4);
    // Name, typecode and attribute count are joined into one text: POINT, OBJECT and 2.
    EXPECT_EQ(types.At(0, 0).toString() + types.At(0, 1).toString() + types.At(0, 2).toString(), "POINTOBJECT2");
    // A collection has no attributes of its own, so its count is 0 although its element type has
    // two.
    EXPECT_EQ(types.At(1, 0).toString() + types.At(1, 1).toString() + types.At(1, 2).toString(), "POINT_LISTCOLLECTION0");
    // An attribute of an object type is listed with the name of that type, here POINT for shape's
    // origin.
    EXPECT_EQ(Value(QStringLiteral("select attr_type_name from user_type_attrs where type_name = 'SHAPE' and attr_name = 'ORIGIN'")).toString(), "POINT");
    // SQL makes and keeps no values of these types: refused, naming the form, and nothing is left.
    Run({"create table pts (id number)"});
    // The statements try the places where SQL could meet such a value: a column of a new table,
    // one with the type qualified by its schema, an added column, a select list, the values of an
    // insert and a table expression.
    for (const char* sql : {"create table pts2 (id number, p point)", "create table pts3 (id number, l scott.point_list)",
                            "alter table pts add (p point)", "select point(1, 2) from dual", "insert into pts values (point_list(1))",
                            "select * from table(point_list(point(1, 2)))"}) {
        QString message;
        EXPECT_EQ(CodeOf(QString::fromUtf8(sql), &message), 3001) << sql << " " << message.toStdString();
    }
    // The pattern also matches PTS2 and PTS3, so a count of 1 means that only pts exists and
    // neither refused CREATE TABLE left an entry in the dictionary.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_tables where table_name like 'PTS%'")).toInt(), 1);
    // Only id may be listed: the refused ALTER TABLE must not have recorded its column p.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from user_tab_columns where table_name = 'PTS'")).toInt(), 1);
    // Inside a block too, the constructor is refused in the SQL statement, although the same call
    // in a PL/SQL expression works.
    Check({{"declare p point; begin select point(1, 2) into p from dual; end;", "ORA-03001"}});
    // Methods need the type's body, which is more than the stand-in runs.
    Run({"create type circle as object (r number, member function area return number)"});
    // Creating the procedure does not fail as a statement: the object is stored, and that its
    // variable's type cannot be used shows only in its status and in user_errors.
    Run({"create or replace procedure use_circle is c circle; begin null; end;"});
    EXPECT_EQ(Value(QStringLiteral("select status from user_objects where object_name = 'USE_CIRCLE'")).toString(), "INVALID");
    // NOT FINAL is what allows a subtype to be made under base_t. Creating the types is accepted;
    // using one in a block is what gets refused.
    Run({"create type base_t as object (a number) not final", "create type sub_t under base_t (b number)"});
    // ORA-03001 means a form that is not supported, unlike the ORA-06550 that an unknown type name
    // gives.
    Check({{"declare c circle := circle(1); begin null; end;", "ORA-03001"}, {"declare s sub_t; begin null; end;", "ORA-03001"}});
    // The stored error names the reason and the type with its schema, so that somebody reading
    // user_errors can tell which declaration is meant.
    EXPECT_EQ(Value(QStringLiteral("select text from user_errors where name = 'USE_CIRCLE'")).toString(),
              "PLS-00999: implementation restriction (may be temporary) methods of object types (SCOTT.CIRCLE)");
}

// Oracle writes no zero before the decimal point. The conversion can happen in several places
// (to_char, concatenation, assignment to a text variable, SQL inside a block, plain SQL, a write
// to a text column), and all must agree.
TEST_F(StandinPlsqlAnswers, NumbersBecomeTextAsOracleWritesThem)
{
    // The power operator binds tighter than multiplication and the unary minus: 2 ** 3 * 2 is 8 *
    // 2 = 16, and -2 ** 2 is -(2 ** 2) = -4. With n = 3, (n + 1) ** 2 + 2 ** n is 16 + 8 = 24.
    Check({
        {"begin :r := 1/4; end;", ".25"},
        {"begin :r := to_char(0.5); end;", ".5"},
        {"declare n number := -0.5; begin :r := 'v=' || n; end;", "v=-.5"},
        {"declare s varchar2(10); begin s := 0.75; :r := s; end;", ".75"},
        {"declare s varchar2(10); begin select to_char(-0.5) into s from dual; :r := s; end;", "-.5"},
        {"declare s varchar2(10); begin select 'x' || 0.5 into s from dual; :r := s; end;", "x.5"},
        {"begin :r := 10 ** 2; end;", "100"},
        {"begin :r := 2 ** 3 * 2; end;", "16"},
        {"begin :r := -2 ** 2; end;", "-4"},
        {"declare n number := 3; begin :r := (n + 1) ** 2 + 2 ** n; end;", "24"},
    });
    // The same conversions in plain SQL, where no PL/SQL expression is involved.
    EXPECT_EQ(Value(QStringLiteral("select to_char(-0.5) from dual")).toString(), "-.5");
    EXPECT_EQ(Value(QStringLiteral("select 0.25 || '' from dual")).toString(), ".25");

    // A number written to a text column is converted the same way, by every form of DML; a text
    // stays as it was given, and a RAW becomes its hexadecimal digits.
    Exec(*Conn, QStringLiteral("create table vt (k number, s varchar2(40), c clob)"));
    // Key is the row the statement writes and Stored the text expected there afterwards. The
    // statements build on one another: the update changes row 1, which the first insert made. Rows
    // 1 and 7 form a pair: the number 0.5 is stored as ".5", while the text '0.5' keeps its zero.
    const struct {
        const char* Statement;
        int Key;
        const char* Stored;
    } writes[] = {
        {"insert into vt (k, s) values (1, 0.5)", 1, ".5"},
        {"insert into vt (k, s) values (2, 1/4)", 2, ".25"},
        {"insert into vt values (3, -0.5, null)", 3, "-.5"},
        {"begin insert into vt (k, s) values (4, 0.75); end;", 4, ".75"},
        {"declare n number := 0.125; begin insert into vt (k, s) values (5, n); end;", 5, ".125"},
        {"insert into vt (k, s) select 6, 0.0625 from dual", 6, ".0625"},
        {"insert into vt (k, s) values (7, '0.5')", 7, "0.5"},
        {"insert into vt (k, s) values (8, hextoraw('0aff'))", 8, "0AFF"},
        {"insert into vt (k, s) values (9, 12345678901234567890123456789.5)", 9, "12345678901234567890123456789.5"},
        {"update vt set s = -0.03125 where k = 1", 1, "-.03125"},
        {"insert into vt (k, c) values (10, 0.5)", 10, ".5"},
    };
    // Each write is read back at once in the same session, which sees its own uncommitted rows, so
    // no commit is needed between them.
    for (const auto& w : writes) {
        SCOPED_TRACE(w.Statement);
        Exec(*Conn, QString::fromUtf8(w.Statement));
        // Only one of the two text columns is filled by a statement: s for most keys, c for key
        // 10, where s is NULL and nvl falls through to the CLOB.
        EXPECT_EQ(Value(QStringLiteral("select nvl(s, to_char(c)) from vt where k = %1").arg(w.Key)).toString(), QString::fromUtf8(w.Stored));
    }
    Exec(*Conn, QStringLiteral("drop table vt"));
}

// Two demands pull against each other: ten thousand levels of calls must succeed, and a recursion
// without an end must still be stopped with an error the session survives.
TEST_F(StandinPlsqlAnswers, RecursionGoesAsDeepAsARealProgram)
{
    // countdown and forever make their call inside two nested IFs, so a level takes more than the
    // call alone. forever and endless count upwards, so the conditions stay true and nothing in
    // the program ends them.
    Run({"create or replace function sumto(n number) return number is begin if n = 0 then return 0; end if; return n + sumto(n - 1); end;",
         "create or replace procedure countdown(n number, s in out number) is\nbegin\n  if n > 0 then\n    if n > -1 then\n"
         "      s := s + 1;\n      countdown(n - 1, s);\n    end if;\n  end if;\nend;",
         "create or replace procedure forever(n number) is begin if n > 0 then if n > -1 then forever(n + 1); end if; end if; end;",
         "create or replace function endless(n number) return number is begin return endless(n + 1); end;"});
    // sumto(n) is n * (n + 1) / 2: 500500 for 1000 and 50005000 for 10000, so a lost level would
    // change the sum. A depth limit must therefore lie above ten thousand calls for stored
    // functions, for procedures with an in-out parameter and for functions local to a block.
    // ORA-06500 is PL/SQL's storage error.
    Check({
        {"begin :r := sumto(1000); end;", "500500"},
        {"begin :r := sumto(10000); end;", "50005000"},
        {"declare s number := 0; begin countdown(10000, s); :r := s; end;", "10000"},
        {"declare\n  function f(n number) return number is begin if n = 0 then return 0; end if; return 1 + f(n - 1); end;\n"
         "begin :r := f(10000); end;", "10000"},
        {"begin forever(1); end;", "ORA-06500"},
        {"begin :r := endless(1); end;", "ORA-06500"},
    });
    // The program goes on.
    EXPECT_EQ(R(QStringLiteral("begin :r := sumto(3); end;")), "6");
}

// A block's exception handlers cover only its body, between BEGIN and EXCEPTION; an error raised
// while its variables are given their first values passes them by.
TEST_F(StandinPlsqlAnswers, DeclarationErrorsGoToTheEnclosingBlock)
{
    // In the first block 1 / 0 is raised while the inner block declares n, so its "when others" is
    // skipped and the outer handler answers 'outer'. In the second the failing declaration belongs
    // to the outermost block, which nothing encloses, so the error reaches the caller: 'ab' does
    // not fit varchar2(1).
    Check({
        {"begin\n  declare n number := 1 / 0;\n  begin :r := 'body'; exception when others then :r := 'own';\n  end;\n"
         "exception when zero_divide then :r := 'outer';\nend;", "outer"},
        {"declare s varchar2(1) := 'ab'; begin null; exception when others then :r := 'own'; end;", "ORA-06502"},
    });
}

// A function without parameters can be called in SQL by its bare name, which looks just like a
// column; the column has to win where there is one.
TEST_F(StandinPlsqlAnswers, StoredFunctionsInSql)
{
    // name_of has no handler: for an id that is not in emp, its SELECT INTO raises NO_DATA_FOUND,
    // on which the later cases rely.
    Run({"create table emp (id number, name varchar2(10))", "insert into emp values (1, 'a')", "insert into emp values (2, 'b')", "commit",
         "create or replace function one return number is begin return 1; end;",
         "create or replace function name_of(n number) return varchar2 is s varchar2(10);\n"
         "begin select name into s from emp where id = n; return s; end;"});
    EXPECT_EQ(Value(QStringLiteral("select one from dual")).toString(), "1");
    EXPECT_EQ(Value(QStringLiteral("select one + 1 from dual")).toString(), "2");
    // Were the name not resolved in the WHERE clause too, the condition could not pick out the row
    // with id 1.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from emp where id = one")).toString(), "1");
    // A column of that name is the column.
    Run({"create table ones (one number)", "insert into ones values (7)"});
    // The column holds 7 and the function returns 1, so the value shows which of the two was
    // taken.
    EXPECT_EQ(Value(QStringLiteral("select one from ones")).toString(), "7");
    // The column may also be an alias made by a subquery, with no table in the dictionary behind
    // it.
    EXPECT_EQ(Value(QStringLiteral("select x.one from (select 5 one from dual) x")).toString(), "5");
    // NO_DATA_FOUND in a function SQL calls is that row's NULL; in PL/SQL it stays an error.
    const TResult r = Query(*Conn, QStringLiteral("select id, name_of(id + 1) from emp order by id"));
    // The next checks read rows 0 and 1 by index, so the test stops here if the failed lookup has
    // cost a row.
    ASSERT_EQ(r.Rows.size(), 2);
    // The first row has id 1 and asks for name_of(2), which is 'b'; the second asks for
    // name_of(3), which finds nothing and must be NULL.
    EXPECT_EQ(r.At(0, 1).toString(), "b");
    EXPECT_TRUE(r.At(1, 1).isNull());
    // In a PL/SQL expression nvl does not help, as the exception leaves name_of before nvl gets a
    // value. In the third block the same call stands in a SELECT, so it yields NULL there and nvl
    // turns it into 'none'.
    Check({
        {"begin :r := name_of(9); end;", "ORA-01403"},
        {"begin :r := nvl(name_of(9), 'x'); end;", "ORA-01403"},
        {"declare s varchar2(10); begin select nvl(name_of(9), 'none') into s from dual; :r := s; end;", "none"},
        {"begin :r := one; end;", "1"},
    });
}

// The words after FOR UPDATE name no table: a table of such a name holds no column of the query.
TEST_F(StandinPlsqlAnswers, StoredFunctionsInLockingQueries)
{
    // Tables named wait and skip, each with a column one, set the trap: if the word after FOR
    // UPDATE were read as a table, "one" would be taken for its column and not for the function.
    Run({"create table emp (id number, name varchar2(10))", "insert into emp values (1, 'a')", "commit",
         "create or replace function one return number is begin return 1; end;", "create table wait (one number)",
         "create table skip (one number)"});
    // nowait has no table of its name here, and "of emp.id" names a column after FOR UPDATE; both
    // must leave the function call alone as well.
    for (const char* sql : {"select one from emp where id = 1 for update wait 1", "select one from emp where id = 1 for update skip locked",
                            "select one from emp where id = 1 for update nowait", "select one from emp where id = 1 for update of emp.id"}) {
        SCOPED_TRACE(sql);
        QString message;
        QVariant v;
        // The value is carried out of the lambda through v, so that an error shows as a code with
        // its message and the value can still be checked afterwards.
        EXPECT_EQ(Code([&] { v = Value(QString::fromUtf8(sql)); }, &message), 0) << message.toStdString();
        EXPECT_EQ(v.toString(), "1");
        // Ends the transaction that the FOR UPDATE query opened, so that the next statement does
        // not start with the row still locked.
        Conn->Rollback();
    }
}

// SQLERRM with an argument gives the text for that number without any error having been raised.
TEST_F(StandinPlsqlAnswers, SqlerrmGivesOraclesTexts)
{
    // No data found is the one error with two numbers: SQLCODE gives 100 for it, and both 100 and
    // -1403 must give the same text. Any other positive number is a user-defined exception, so 1
    // and -1 differ. Texts that name an object have nothing to put in, hence "(.)" for the
    // constraint. -20001 has no text of its own and ends after the colon and blank. Zero is
    // written with four digits, not five.
    Check({
        {"begin :r := sqlerrm(-1476); end;", "ORA-01476: divisor is equal to zero"},
        {"begin :r := sqlerrm(-1403); end;", "ORA-01403: no data found"},
        {"begin :r := sqlerrm(100); end;", "ORA-01403: no data found"},
        {"begin :r := sqlerrm(-6502); end;", "ORA-06502: PL/SQL: numeric or value error"},
        {"begin :r := sqlerrm(-1426); end;", "ORA-01426: numeric overflow"},
        {"begin :r := sqlerrm(-942); end;", "ORA-00942: table or view does not exist"},
        {"begin :r := sqlerrm(-1); end;", "ORA-00001: unique constraint (.) violated"},
        {"begin :r := sqlerrm(-1722); end;", "ORA-01722: invalid number"},
        {"begin :r := sqlerrm(-20001); end;", "ORA-20001: "},
        {"begin :r := sqlerrm(0); end;", "ORA-0000: normal, successful completion"},
        {"begin :r := sqlerrm(1); end;", "User-Defined Exception"},
        {"begin :r := sqlerrm(-6500); end;", "ORA-06500: PL/SQL: storage error"},
        {"declare n number; begin n := 1 / 0; exception when others then :r := sqlerrm(sqlcode); end;", "ORA-01476: divisor is equal to zero"},
    });
}

// Defaults of record fields apply as soon as the record is declared, and a CHAR value carries its
// padding into concatenation and, depending on the other operand, into comparison.
TEST_F(StandinPlsqlAnswers, RecordDefaultsAndBlankPaddedChar)
{
    // The field without a default stays NULL, hence "5x-". 'ab' in a char(5) is stored with three
    // blanks. Comparing it with a literal or another CHAR ignores the difference in trailing
    // blanks, even between lengths 5 and 3, but a VARCHAR2 operand makes blanks count, so the last
    // case differs.
    Check({
        {"declare type rec is record (a number := 5, b varchar2(5) default 'x', c number); r rec;\n"
         "begin :r := r.a || r.b || nvl(to_char(r.c), '-'); end;", "5x-"},
        {"declare c char(5) := 'ab'; begin :r := '[' || c || ']'; end;", "[ab   ]"},
        {"declare c char(5) := 'ab'; begin if c = 'ab' then :r := 'equal'; else :r := 'differ'; end if; end;", "equal"},
        {"declare c char(5) := 'ab'; d char(3) := 'ab'; begin if c = d then :r := 'equal'; end if; end;", "equal"},
        {"declare c char(5) := 'ab'; v varchar2(5) := 'ab'; begin if c = v then :r := 'equal'; else :r := 'differ'; end if; end;", "differ"},
    });
}

// Covers the DML forms that name no columns or no condition of their own: WHERE CURRENT OF takes
// the row from the cursor, and a whole record stands for the columns in INSERT and UPDATE SET ROW.
TEST_F(StandinPlsqlAnswers, RecordAndCursorFormsOfDml)
{
    // The rows are committed so that the rollback at the end of each block below brings them back
    // for the next one.
    Run({"create table item (id number, qty number, note varchar2(10))", "insert into item values (1, 10, 'a')",
         "insert into item values (2, 20, 'b')", "commit"});
    // Each block reads its answer into :r before it rolls back, as the change is gone afterwards.
    // Raising both quantities by one gives 11 + 21 = 32; deleting the row with id 2 leaves 1. In
    // the last block the record is first filled from row 1, so SET ROW writes the id back
    // unchanged with the new note and quantity, "z99".
    Check({
        {"declare cursor c is select id, qty from item order by id for update; begin\n"
         "  for x in c loop update item set qty = qty + 1 where current of c; end loop; select sum(qty) into :r from item; rollback; end;", "32"},
        {"declare cursor c is select * from item where id = 2 for update; r c%rowtype; begin\n"
         "  open c; fetch c into r; delete from item where current of c; close c; select count(*) into :r from item; rollback; end;", "1"},
        {"declare r item%rowtype; begin r.id := 3; r.qty := 30; r.note := 'c'; insert into item values r;\n"
         "  select note || qty into :r from item where id = 3; rollback; end;", "c30"},
        {"declare r item%rowtype; begin select * into r from item where id = 1; r.note := 'z'; r.qty := 99;\n"
         "  update item set row = r where id = 1; select note || qty into :r from item where id = 1; rollback; end;", "z99"},
    });
}

// The position reported is that of the symbol the parser could not accept, counted from 1, not
// that of the expression's start.
TEST_F(StandinPlsqlAnswers, SyntaxErrorsSayWhereTheParserStopped)
{
    QString message;
    // Created with errors (a warning, not a failure).
    EXPECT_EQ(CodeOf(QStringLiteral("create or replace function f return varchar2 is\nbegin\n  return 'x' + ;\nend;"), &message), 0);
    // The creation returned success, so the errors can only be read from the dictionary; ordering
    // by sequence puts the first one found in row 0.
    const TResult e = Query(*Conn, QStringLiteral("select line, position, text from user_errors where name = 'F' order by sequence"));
    // Row 0 is read next, so the test must not go on without it.
    ASSERT_FALSE(e.Rows.isEmpty());
    EXPECT_EQ(e.At(0, 0).toString(), "3");
    // In "  return 'x' + ;" the plus sign is the 14th character and the semicolon the 16th.
    EXPECT_EQ(e.At(0, 1).toString(), "16");
    EXPECT_TRUE(e.At(0, 2).toString().startsWith(QStringLiteral("PLS-00103: Encountered the symbol \";\""))) << e.At(0, 2).toString().toStdString();
    // An anonymous block is not stored, so here the syntax error fails the call itself, with the
    // place in the message: in "  s := 'x' || ;" the semicolon is the 15th character.
    EXPECT_EQ(CodeOf(QStringLiteral("declare s varchar2(5);\nbegin\n  s := 'x' || ;\nend;"), &message), 6550);
    EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-06550: line 3, column 15:\nPLS-00103: Encountered the symbol \";\""))) << message.toStdString();
}

// The depth of a recursion is measured by the stack it uses, since the cost of one call depends on
// how deeply its statements are nested.
TEST_F(StandinPlsqlAnswers, NestingIsBoundedByTheStack)
{
    // A call inside many nested IFs: deep recursion ends with an error, not the process.
    QString body;
    // n starts at 1 and grows, so the conditions hold at every level and each call passes through
    // 150 nested IFs before it makes the next one.
    for (int i = 0; i < 150; ++i) body += QStringLiteral("if n > -1 then ");
    body += QStringLiteral("nest(n + 1);");
    // One "end if;" for each IF opened above; the two counts must stay equal or the procedure does
    // not compile.
    for (int i = 0; i < 150; ++i) body += QStringLiteral(" end if;");
    // The byte array behind constData() is a temporary that lives until the end of this full
    // statement, so the pointer is valid while Run uses it; kept in a variable for later, it would
    // dangle.
    Run({QStringLiteral("create or replace procedure nest(n number) is begin %1 end;").arg(body).toUtf8().constData()});
    QString message;
    // Nothing in nest ends the recursion, so the only right outcome is the storage error, 6500.
    EXPECT_EQ(CodeOf(QStringLiteral("begin nest(1); end;"), &message), 6500) << message.toStdString();
    // A plain block afterwards shows that the session can still run PL/SQL.
    EXPECT_EQ(R(QStringLiteral("begin :r := 'on'; end;")), "on");
}

// Large units are tried in two shapes: very many short statements, which must compile and be open
// to interruption meanwhile, and one very long expression, which may be refused.
TEST_F(StandinPlsqlAnswers, LongUnitsCompileInStepsABreakEnds)
{
    QString block = QStringLiteral("declare x number := 0;\nbegin\n");
    // Each line adds 1, so the result 20000 also tells that no statement was dropped.
    for (int i = 0; i < 20000; ++i) block += QStringLiteral("x := x + 1;\n");
    block += QStringLiteral(":r := x;\nend;");
    EXPECT_EQ(R(block), "20000");
    // The call timeout (as a break) ends the call while it compiles: the block has no loop that
    // would check it while running.
    const QString other = QString(block).replace(QStringLiteral("declare x"), QStringLiteral("declare y number; x"));
    // The block sent now has an extra variable y, so its text differs from the one that has
    // already run and it has to be compiled anew. The timeout is set to the smallest value above 0
    // so that it runs out during that work.
    Conn->SetCallTimeout(1);
    EXPECT_EQ(CodeOf(other), 3156);
    // Switched off again at once: the checks that follow use the same connection and would
    // otherwise be cut short too.
    Conn->SetCallTimeout(0);
    // An expression of a hundred thousand terms is refused with an error, not the process's end.
    QString sum = QStringLiteral("1");
    // Chained additions nest as deep as they are long if handled recursively, here a hundred
    // thousand levels.
    for (int i = 0; i < 100000; ++i) sum += QStringLiteral("+1");
    QString message;
    // Any error will do, so only success is ruled out; which code is given is left open.
    EXPECT_NE(CodeOf(QStringLiteral("declare x number; begin x := %1; end;").arg(sum), &message), 0);
    EXPECT_EQ(R(QStringLiteral("begin :r := 'on'; end;")), "on");
}

} // namespace

// An overload is chosen by the kinds of the values passed, whatever form names them: a record's
// field, a cursor loop's column, an expression.
TEST_F(StandinPlsqlAnswers, OverloadsFollowTheKindsOfTheirArguments)
{
    // The three overloads have the same name and parameter name and differ only in type, and each
    // puts its own word before the value, so the answer shows which one was called.
    Run({"create table ov (n number, s varchar2(20), d date)", "insert into ov values (7, 'seven', date '2020-01-02')", "commit",
         "create or replace package ovp is\n"
         "  function k(x number) return varchar2;\n"
         "  function k(x varchar2) return varchar2;\n"
         "  function k(x date) return varchar2;\n"
         "end;",
         "create or replace package body ovp is\n"
         "  function k(x number) return varchar2 is begin return 'number ' || x; end;\n"
         "  function k(x varchar2) return varchar2 is begin return 'text ' || x; end;\n"
         "  function k(x date) return varchar2 is begin return 'date ' || to_char(x, 'yyyy-mm-dd'); end;\n"
         "end;"});
    // The kind has to be worked out for the whole expression. A date plus a number is a date, so
    // r.d + 1 gives 2020-01-03, but a date minus a date is a number, so (r.d - 1) - r.d gives -1.
    // With n = 7, -r.n * 2 is -14 and round(r.n / 2) rounds 3.5 to 4. nvl and trunc take the kind
    // of their argument, so trunc(r.d) stays a date, and length gives a number from a text.
    Check({
        {"declare r ov%rowtype; begin select * into r from ov; :r := ovp.k(r.s); end;", "text seven"},
        {"declare r ov%rowtype; begin select * into r from ov; :r := ovp.k(r.n); end;", "number 7"},
        {"declare r ov%rowtype; begin select * into r from ov; :r := ovp.k(r.d); end;", "date 2020-01-02"},
        {"begin for c in (select s, n from ov) loop :r := ovp.k(c.s) || ', ' || ovp.k(c.n); end loop; end;", "text seven, number 7"},
        {"declare cursor cu is select d, s from ov; begin for c in cu loop :r := ovp.k(c.s) || ', ' || ovp.k(c.d); end loop; end;",
         "text seven, date 2020-01-02"},
        {"declare type t is record (a varchar2(5), b number); x t; begin x.a := 'y'; x.b := 2; :r := ovp.k(x.a) || ', ' || ovp.k(x.b); end;",
         "text y, number 2"},
        {"declare s varchar2(5) := 'q'; begin :r := ovp.k(s || 'z') || ', ' || ovp.k(length(s) + 1); end;", "text qz, number 2"},
        {"begin :r := ovp.k(upper('a')) || ', ' || ovp.k(sysdate - sysdate); end;", "text A, number 0"},
        {"declare r ov%rowtype; begin select * into r from ov; :r := ovp.k(r.d + 1) || ', ' || ovp.k((r.d - 1) - r.d) || ', ' || ovp.k(-r.n * 2); end;",
         "date 2020-01-03, number -1, number -14"},
        {"declare r ov%rowtype; begin select * into r from ov; :r := ovp.k(nvl(r.s, 'x')) || ', ' || ovp.k(trunc(r.d)) || ', ' || ovp.k(round(r.n / 2)); end;",
         "text seven, date 2020-01-02, number 4"},
        {"declare type tl is table of ov%rowtype index by pls_integer; l tl; begin select * into l(3) from ov; :r := ovp.k(l(3).s) || ', ' || ovp.k(l(3).d); end;",
         "text seven, date 2020-01-02"},
    });
}
