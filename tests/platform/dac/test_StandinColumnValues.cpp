// What a column keeps, as Oracle keeps it: lengths are checked (ORA-12899 names the column and
// both lengths), a NUMBER default keeps its digits, RAW values are bytes and a short CLOB is a LOB.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

// A case is one row of data: the Ddl list prepares the schema, then Statement is run and judged by
// Code and Expected together. GivesOraclesAnswer hands all four to ExpectAnswer, so a new check
// needs a new row and no new code.
struct TValueCase {
    // Becomes part of the test's name through the naming function below, so it must be unique in
    // the table and made of letters, digits or underscores, as gtest demands.
    const char* Name;
    // Run in order before Statement. Besides DDL it holds the inserts and updates that a case
    // needs first.
    std::vector<const char*> Ddl;
    // Where a stored value is the subject, this is the query that reads it back, and the write
    // stands in Ddl.
    const char* Statement;
    int Code;              // 0: the statement runs
    const char* Expected;  // the message, or the first value the statement gives (as text)
};

// Lengths count in the column's own unit. The character \xc3\xa9 takes two bytes, so two of them
// measure 4 against varchar2(3 byte), while three fit varchar2(3 char). 'AABBCC' is six hex digits
// but three bytes of RAW. In the update, 'ab' with 'cdef' appended gives 6. The NUMBER defaults
// have 29 and 19 digits, more than a double holds, so a detour through one would show.
// cast_to_raw('12') yields the character codes 31 and 32, hence 3132 and not 12.
const TValueCase ValueCases[] = {
    {"InsertTooLongForVarchar2", {"create table s (c varchar2(3))"}, "insert into s values ('abcd')", 12899,
     "ORA-12899: value too large for column \"SCOTT\".\"S\".\"C\" (actual: 4, maximum: 3)"},
    {"UpdateTooLongForVarchar2", {"create table s (k number, c varchar2(3))", "insert into s values (1, 'ab')"},
     "update s set c = c || 'cdef'", 12899, "ORA-12899: value too large for column \"SCOTT\".\"S\".\"C\" (actual: 6, maximum: 3)"},
    {"FitsExactly", {"create table s (c varchar2(3))", "insert into s values ('abc')"}, "select c from s", 0, "abc"},
    {"BytesOfAByteColumn", {"create table s (c varchar2(3 byte))"}, "insert into s values ('\xc3\xa9\xc3\xa9')", 12899,
     "ORA-12899: value too large for column \"SCOTT\".\"S\".\"C\" (actual: 4, maximum: 3)"},
    {"CharactersOfACharColumn", {"create table s (c varchar2(3 char))", "insert into s values ('\xc3\xa9\xc3\xa9\xc3\xa9')"},
     "select length(c) from s", 0, "3"},
    {"TooManyCharacters", {"create table s (c varchar2(3 char))"}, "insert into s values ('abcd')", 12899,
     "ORA-12899: value too large for column \"SCOTT\".\"S\".\"C\" (actual: 4, maximum: 3)"},
    {"TooLongForChar", {"create table s (c char(2))"}, "insert into s values ('abc')", 12899,
     "ORA-12899: value too large for column \"SCOTT\".\"S\".\"C\" (actual: 3, maximum: 2)"},
    {"TooLongForRaw", {"create table s (r raw(2))"}, "insert into s values (hextoraw('AABBCC'))", 12899,
     "ORA-12899: value too large for column \"SCOTT\".\"S\".\"R\" (actual: 3, maximum: 2)"},
    {"TooLongHexForRaw", {"create table s (r raw(2))"}, "insert into s values ('AABBCC')", 12899,
     "ORA-12899: value too large for column \"SCOTT\".\"S\".\"R\" (actual: 3, maximum: 2)"},
    {"RenamedColumnIsNamed", {"create table s (c varchar2(1))", "alter table s rename column c to d", "rename s to s2"},
     "insert into s2 values ('ab')", 12899, "ORA-12899: value too large for column \"SCOTT\".\"S2\".\"D\" (actual: 2, maximum: 1)"},
    {"TooLongInAQuotedColumn", {"create table \"Lower\" (\"c\" varchar2(1))"}, "insert into \"Lower\" values ('ab')", 12899,
     "ORA-12899: value too large for column \"SCOTT\".\"Lower\".\"c\" (actual: 2, maximum: 1)"},
    // A NUMBER column's default keeps every digit of its text.
    {"NumberDefaultKeepsItsDigits",
     {"create table n (x number default 12345678901234567890123456789, y number)", "insert into n (y) values (1)"},
     "select to_char(x) from n", 0, "12345678901234567890123456789"},
    {"NumberDefaultWithFraction", {"create table n (x number default 0.1234567890123456789, y number)", "insert into n (y) values (1)"},
     "select to_char(x) from n", 0, ".1234567890123456789"},
    {"NumberTextDefaultKeepsItsDigits",
     {"create table n (x number default '12345678901234567890123456789', y number)", "insert into n (y) values (1)"},
     "select to_char(x) from n", 0, "12345678901234567890123456789"},
    // RAW values are bytes: a hexadecimal text that looks like a number stays its bytes.
    {"RawFromDigits", {"create table r (b raw(4))", "insert into r values ('0102')"}, "select rawtohex(b) from r", 0, "0102"},
    {"RawFromOneByte", {"create table r (b raw(4))", "insert into r values ('10')"}, "select rawtohex(b) from r", 0, "10"},
    {"RawFromAnUpdate", {"create table r (b raw(4))", "insert into r values (hextoraw('0A0B'))", "update r set b = '0C0D'"},
     "select rawtohex(b) from r", 0, "0C0D"},
    {"RawOfDigitBytes", {"create table r (b raw(4))", "insert into r values (utl_raw.cast_to_raw('12'))"}, "select rawtohex(b) from r", 0, "3132"},
    {"RawOfDigitBytesFromAQuery", {"create table r (b raw(4))", "insert into r (b) select utl_raw.cast_to_raw('12') from dual"},
     "select rawtohex(b) from r", 0, "3132"},
    {"RawFromNoHex", {"create table r (b raw(4))"}, "insert into r values ('xyz')", 1465, "ORA-01465: invalid hex number"},
    {"RawComparedAsBytes", {"create table r (b raw(4))", "insert into r values ('0100')"}, "select count(*) from r where b = hextoraw('0100')", 0, "1"},
};

// Rows reuse the table names s, n and r, so a case relies on the fixture giving it a schema
// without them.
class StandinColumnValues : public TStandinFixture, public ::testing::WithParamInterface<TValueCase> {};

TEST_P(StandinColumnValues, GivesOraclesAnswer)
{
    const auto& c = GetParam();
    // The message is compared as well as the code, because the column's name and the two lengths
    // appear only in the text.
    ExpectAnswer(c.Ddl, c.Statement, c.Code, c.Expected, TMessage::Exact);
}

// Names the cases by their Name field; without this function gtest would number them, and a
// failure would not tell which row it was.
INSTANTIATE_TEST_SUITE_P(Cases, StandinColumnValues, ::testing::ValuesIn(ValueCases),
                         [](const ::testing::TestParamInfo<TValueCase>& i) { return std::string(i.param.Name); });

class StandinColumnKinds : public TStandinFixture {};

// Looks at the same row from three sides: the described columns and values of a query, the bare
// fetched cell, and a PL/SQL variable.
TEST_F(StandinColumnKinds, RawIsReadAsBytesAndAShortClobAsALob)
{
    // '0102' is hexadecimal text for two bytes, and 'abc' is a CLOB short enough to be mistaken
    // for plain text.
    Run({"create table k (r raw(4), c clob)", "insert into k values ('0102', 'abc')"});
    const TResult rows = Query(*Conn, QStringLiteral("select r, c from k"));
    // Stops here on a wrong count, since the lines below index both columns.
    ASSERT_EQ(rows.Columns.size(), 2u);
    EXPECT_EQ(rows.Columns[0].TypeCode, OraType::RAW);
    // The two bytes 01 and 02, neither the four characters '0102' nor the number 102.
    EXPECT_EQ(rows.At(0, 0), QVariant(QByteArray("\x01\x02", 2)));
    EXPECT_EQ(rows.Columns[1].TypeCode, OraType::CLOB);
    // Goes through Prepare, Execute and Fetch so that the cell is seen with the type the statement
    // gives it.
    auto st = Conn->Prepare(QStringLiteral("select c from k"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> fetched;
    st->Fetch(1, fetched);
    ASSERT_EQ(fetched.size(), 1u);
    // The cell must hold a LOB reference even for three characters; a string here would mean the
    // column type was lost on the way.
    EXPECT_EQ(fetched[0][0].typeId(), qMetaTypeId<TOraLobRef>());
    // PL/SQL sees a LOB too.
    TOraBinds binds{Out("n", OraType::NUMBER)};
    Exec(*Conn, QStringLiteral("declare v clob; begin select c into v from k; :n := dbms_lob.getlength(v); end;"), &binds);
    EXPECT_EQ(binds[0].Value.toString(), QStringLiteral("3"));
    TOraBinds b2{Out("n", OraType::NUMBER)};
    // No table is involved this time: a clob variable initialised from a literal must also be
    // accepted by dbms_lob.
    Exec(*Conn, QStringLiteral("declare v clob := 'abcd'; begin :n := dbms_lob.getlength(v); end;"), &b2);
    EXPECT_EQ(b2[0].Value.toString(), QStringLiteral("4"));
}

} // namespace
