// A number compared with a text compares as numbers (the text converted, ORA-01722 when it is
// none), a date with a text as dates (the text read by NLS_DATE_FORMAT), as Oracle converts them,
// whatever storage class or column affinity SQLite would compare the two by.

#include "test_StandinFixture.h"

using namespace standintest;

namespace {

class StandinComparedValues : public TStandinFixture {
protected:
    void SetUp() override
    {
        TStandinFixture::SetUp();
        Run({"create table cv (k number, n number, v varchar2(20), d date)",
             "insert into cv values (1, 42, '0042', date '2020-01-15')",
             "insert into cv values (2, 7, '7.0', date '2021-06-30')",
             "insert into cv values (3, 100, ' 9 ', null)",
             "create table bad (v varchar2(10))",
             "insert into bad values ('x')",
             "commit"});
    }

    // The first column of every row, space-separated; or the error's code as "ORA-nnnnn".
    QString Answer(const char* sql, TOraBinds binds)
    {
        QString text;
        const int code = Code([&] {
            QStringList values;
            for (const auto& row : Query(*Conn, QString::fromUtf8(sql), std::move(binds)).Rows) values << row.value(0).toString();
            text = values.join(u' ');
        });
        return code ? QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0')) : text;
    }

    // Runs a block with an output bind :r; its value, or the error's code.
    QString Block(const char* block)
    {
        TOraBinds binds{Out(QStringLiteral("r"))};
        binds[0].Direction = TOraBindDirection::InputOutput;
        const int code = Code([&] { Exec(*Conn, QString::fromUtf8(block), &binds); });
        if (code) return QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0'));
        return binds[0].IsNull ? QStringLiteral("<null>") : binds[0].Value.toString();
    }
};

TEST_F(StandinComparedValues, SqlComparesNumbersAndDatesWithTextsAsOracleConvertsThem)
{
    struct TCase {
        const char* Sql;
        const char* Bind;   // :b's text, bound as VARCHAR2; null for none
        const char* Expected;
    };
    const TCase cases[] = {
        // literals, either side
        {"select case when 4 = '4' then 1 else 0 end from dual", nullptr, "1"},
        {"select case when '4.0' = 4 then 1 else 0 end from dual", nullptr, "1"},
        {"select case when '10' > 90 then 1 else 0 end from dual", nullptr, "0"},
        {"select case when 9 < '10' then 1 else 0 end from dual", nullptr, "1"},
        {"select case when 4 = 'x' then 1 else 0 end from dual", nullptr, "ORA-01722"},
        // two texts stay texts
        {"select case when '10' > '9' then 1 else 0 end from dual", nullptr, "0"},
        // columns against literals
        {"select k from cv where n = '0042'", nullptr, "1"},
        {"select k from cv where v = 42", nullptr, "1"},
        {"select k from cv where 7 = v", nullptr, "2"},
        {"select k from cv where v > 8 order by k", nullptr, "1 3"},
        {"select count(*) from bad where v = 1", nullptr, "ORA-01722"},
        // a number column against a text column, and expressions SQLite gives no affinity
        {"select a.k from cv a, cv b where a.n = b.v order by a.k", nullptr, "1 2"},
        {"select k from cv where trim(v) = n + 0 order by k", nullptr, "1 2"},
        {"select k from cv where length(v) = '4'", nullptr, "1"},
        {"select k from cv where (select max(v) from cv where k = 1) = n", nullptr, "1"},
        // IN lists and BETWEEN
        {"select k from cv where v in (42, 7) order by k", nullptr, "1 2"},
        {"select k from cv where n not in ('42', '7.00')", nullptr, "3"},
        {"select k from cv where v between 8 and 50 order by k", nullptr, "1 3"},
        {"select k from cv where n between '8' and '99'", nullptr, "1"},
        // binds
        {"select k from cv where n = :b", "0042", "1"},
        {"select k from cv where n + 0 = :b", "42", "1"},
        {"select k from cv where :b < n order by k", "9", "1 3"},
        {"select k from cv where n * 1 = :b", "x", "ORA-01722"},
        // dates against texts of NLS_DATE_FORMAT
        {"select k from cv where d = '15-JAN-20'", nullptr, "1"},
        {"select k from cv where d > '01-JAN-21'", nullptr, "2"},
        {"select k from cv where '30-JUN-21' between d and d + 1", nullptr, "2"},
        {"select count(*) from cv where d = 'x'", nullptr, "ORA-01858"},
    };
    for (const TCase& c : cases) {
        TOraBinds binds;
        if (c.Bind) binds.push_back(In(QStringLiteral("b"), QString::fromUtf8(c.Bind)));
        EXPECT_EQ(Answer(c.Sql, std::move(binds)).toStdString(), c.Expected) << c.Sql;
    }
    // UPDATE and DELETE read their table's columns; SET assigns.
    EXPECT_EQ(Exec(*Conn, QStringLiteral("update cv set v = 5 where v = 7")), 1);
    EXPECT_EQ(Answer("select v from cv where k = 2", {}), QStringLiteral("5"));
    EXPECT_EQ(Exec(*Conn, QStringLiteral("delete from cv where v = 5.0")), 1);
}

TEST_F(StandinComparedValues, PlsqlComparesNumbersWithTextsAsNumbers)
{
    struct TCase {
        const char* Block;
        const char* Expected;
    };
    const TCase cases[] = {
        {"declare t varchar2(10) := 'abc'; x varchar2(10) := '3'; begin if length(t) = x then :r := 'y'; else :r := 'n'; end if; end;", "y"},
        {"declare x varchar2(10) := '10'; begin if x > 90 then :r := 'y'; else :r := 'n'; end if; end;", "n"},
        {"declare x varchar2(10) := '10'; begin if x < '9' then :r := 'y'; else :r := 'n'; end if; end;", "y"},
        {"declare c number; x varchar2(10) := '0042'; begin select count(*) into c from cv where n = x; :r := c; end;", "1"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Block(c.Block).toStdString(), c.Expected) << c.Block;
}

} // namespace
