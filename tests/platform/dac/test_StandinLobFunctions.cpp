// DBMS_LOB's functions called in SQL (select list, WHERE, ORDER BY, with or without SYS.) give
// Oracle's answers on CLOB and BLOB columns and NULL, and PL/SQL's calls give the same.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

// Row 1: text and bytes; 2: NULLs; 3: empty LOBs; 4: characters of more than one byte; 5: a CLOB
// longer than a VARCHAR2 of SQL.
const std::vector<const char*> LobRows = {
    "create table l (id number, c clob, b blob)",
    "insert into l values (1, 'abcabc', hextoraw('0102030102'))",
    "insert into l values (2, null, null)",
    "insert into l values (3, empty_clob(), empty_blob())",
    "insert into l values (4, 'h\xc3\xa9\xe2\x82\xac', null)",
    "declare v clob := rpad('a', 4000, 'a'); begin v := v || 'bcd'; insert into l values (5, v, null); end;",
};

struct TLobCase {
    const char* Name;
    const char* Statement;
    int Code;              // 0: the statement runs
    const char* Expected;  // the first value (as text), or a part of the message
};

const TLobCase LobCases[] = {
    {"LengthOfClobInCharacters", "select dbms_lob.getlength(c) from l where id = 4", 0, "3"},
    {"LengthOfBlobInBytes", "select dbms_lob.getlength(b) from l where id = 1", 0, "5"},
    {"LengthOfEmptyLob", "select dbms_lob.getlength(c) || '/' || dbms_lob.getlength(b) from l where id = 3", 0, "0/0"},
    {"LengthOfNull", "select nvl(to_char(dbms_lob.getlength(c)), 'NULL') from l where id = 2", 0, "NULL"},
    {"SysPrefix", "select sys.dbms_lob.getlength(c) from l where id = 1", 0, "6"},
    {"SubstrTakesAmountThenOffset", "select dbms_lob.substr(c, 2, 3) from l where id = 1", 0, "ca"},
    {"SubstrDefaults", "select dbms_lob.substr(c) from l where id = 1", 0, "abcabc"},
    {"SubstrOfBlobIsRaw", "select rawtohex(dbms_lob.substr(b, 2, 2)) from l where id = 1", 0, "0203"},
    {"SubstrBeyondTheEnd", "select nvl(dbms_lob.substr(c, 2, 7), 'NULL') from l where id = 1", 0, "NULL"},
    {"SubstrOfNoAmount", "select nvl(dbms_lob.substr(c, 0, 1), 'NULL') from l where id = 1", 0, "NULL"},
    {"SubstrOfNull", "select nvl(dbms_lob.substr(c, 1, 1), 'NULL') from l where id = 2", 0, "NULL"},
    {"LengthOfLongClob", "select dbms_lob.getlength(c) from l where id = 5", 0, "4003"},
    {"SubstrOfLongClob", "select dbms_lob.substr(c, 3, 4000) from l where id = 5", 0, "abc"},
    {"SubstrLongerThanSqlHolds", "select dbms_lob.substr(c, 4001) from l where id = 5", 6502,
     "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
    {"InstrInLongClob", "select dbms_lob.instr(c, 'cd') from l where id = 5", 0, "4002"},
    {"InstrFirst", "select dbms_lob.instr(c, 'bc') from l where id = 1", 0, "2"},
    {"InstrNth", "select dbms_lob.instr(c, 'bc', 1, 2) from l where id = 1", 0, "5"},
    {"InstrFromOffset", "select dbms_lob.instr(c, 'bc', 3) from l where id = 1", 0, "5"},
    {"InstrNotFound", "select dbms_lob.instr(c, 'x') from l where id = 1", 0, "0"},
    {"InstrOfBlob", "select dbms_lob.instr(b, hextoraw('0102'), 2) from l where id = 1", 0, "4"},
    {"InstrOfNullPattern", "select nvl(to_char(dbms_lob.instr(c, null)), 'NULL') from l where id = 1", 0, "NULL"},
    {"CompareEqual", "select dbms_lob.compare(c, to_clob('abcabc')) from l where id = 1", 0, "0"},
    {"CompareLess", "select dbms_lob.compare(c, to_clob('abd')) from l where id = 1", 0, "-1"},
    {"CompareGreater", "select dbms_lob.compare(c, to_clob('abb')) from l where id = 1", 0, "1"},
    {"CompareRanges", "select dbms_lob.compare(c, c, 3, 1, 4) from l where id = 1", 0, "0"},
    {"CompareBlobs", "select dbms_lob.compare(b, hextoraw('0102')) from l where id = 1", 0, "1"},
    {"CompareWithNull", "select nvl(to_char(dbms_lob.compare(c, c)), 'NULL') from l where id = 2", 0, "NULL"},
    {"InWhere", "select count(*) from l where dbms_lob.instr(c, 'ca') > 0", 0, "1"},
    {"InOrderBy", "select id from l order by dbms_lob.getlength(c) desc nulls last", 0, "5"},
    {"WrongArgumentCount", "select dbms_lob.getlength(c, 1) from l", 6553,
     "ORA-06553: PLS-306: wrong number or types of arguments in call to 'GETLENGTH'"},
    {"OtherMembersRefused", "select dbms_lob.isopen(c) from l", 3001, "DBMS_LOB.ISOPEN in SQL"},
};

class StandinLobFunctions : public TStandinFixture, public ::testing::WithParamInterface<TLobCase> {};

TEST_P(StandinLobFunctions, GivesOraclesAnswer)
{
    const auto& c = GetParam();
    ExpectAnswer(LobRows, c.Statement, c.Code, c.Expected, TMessage::Holds);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandinLobFunctions, ::testing::ValuesIn(LobCases),
                         [](const ::testing::TestParamInfo<TLobCase>& i) { return std::string(i.param.Name); });

class StandinLobFunctionKinds : public TStandinFixture {};

// The columns are described by what the functions give, also before any row is read.
TEST_F(StandinLobFunctionKinds, DescribedAsTheirResults)
{
    for (const char* sql : LobRows) ASSERT_EQ(CodeOf(QString::fromUtf8(sql)), 0) << sql;
    const TResult r = Query(*Conn, QStringLiteral("select dbms_lob.getlength(c) n, dbms_lob.substr(c, 3) s, dbms_lob.substr(b, 3) r"
                                                  " from l where id = 0"));
    ASSERT_EQ(r.Columns.size(), 3u);
    EXPECT_EQ(r.Columns[0].TypeCode, OraType::NUMBER);
    EXPECT_EQ(r.Columns[1].TypeCode, OraType::VARCHAR2);
    EXPECT_EQ(r.Columns[2].TypeCode, OraType::RAW);
}

// PL/SQL calls the same functions, with the same argument order and defaults.
TEST_F(StandinLobFunctionKinds, PlsqlAnswersAsSql)
{
    for (const char* sql : LobRows) ASSERT_EQ(CodeOf(QString::fromUtf8(sql)), 0) << sql;
    TOraBinds binds{Out("s"), Out("i", OraType::NUMBER), Out("k", OraType::NUMBER), Out("r"), Out("n", OraType::NUMBER)};
    Exec(*Conn, QStringLiteral("declare v clob; w blob; begin select c, b into v, w from l where id = 1;"
                               " :s := dbms_lob.substr(v, 2, 3); :i := dbms_lob.instr(v, 'bc', 1, 2);"
                               " :k := dbms_lob.compare(v, to_clob('abd')); :r := rawtohex(dbms_lob.substr(w, 2, 2));"
                               " :n := nvl(dbms_lob.instr(v, 'bc', 0), -9); end;"),
         &binds);
    EXPECT_EQ(binds[0].Value.toString(), QStringLiteral("ca"));
    EXPECT_EQ(binds[1].Value.toString(), QStringLiteral("5"));
    EXPECT_EQ(binds[2].Value.toString(), QStringLiteral("-1"));
    EXPECT_EQ(binds[3].Value.toString(), QStringLiteral("0203"));
    EXPECT_EQ(binds[4].Value.toString(), QStringLiteral("-9"));
}

} // namespace
