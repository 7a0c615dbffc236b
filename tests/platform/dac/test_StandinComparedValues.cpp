// A number compared with a text compares as numbers (the text converted, ORA-01722 when it is
// none), a date with a text as dates (the text read by NLS_DATE_FORMAT), as Oracle converts them,
// whatever storage class or column affinity SQLite would compare the two by. DECODE converts to
// its first search's type; a date stored into a text column is its text by the session's format.

#include "test_StandinFixture.h"

#include <QDateTime>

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

TEST_F(StandinComparedValues, DecodeQuantifiedComparisonsCaseAndMergeAsOracle)
{
    struct TCase {
        const char* Sql;
        const char* Expected;
    };
    const TCase cases[] = {
        // DECODE: expr and searches become the first search's type; NULL matches NULL
        {"select decode(4, '4', 1, 0) from dual", "1"},
        {"select decode(4, '4.0', 1, 0) from dual", "0"},
        {"select decode('4.0', 4, 1, 0) from dual", "1"},
        {"select decode('x', 4, 1, 0) from dual", "ORA-01722"},
        {"select decode(n, '42', 'y', 'n') from cv where k = 1", "y"},
        {"select decode(v, 42, 'y', 'n') from cv where k = 1", "y"},
        {"select decode(d, '15-JAN-20', 'y', 'n') from cv where k = 1", "y"},
        {"select decode(d, 'x', 'y', 'n') from cv where k = 1", "n"},
        {"select decode('15-JAN-20', d, 'y', 'n') from cv where k = 1", "y"},
        {"select decode(k, 9, 'a', '2', 'b', 'c') from cv where k = 2", "b"},
        {"select decode(d, null, 'none', 'some') from cv where k = 3", "none"},
        // quantified comparisons with a list
        {"select k from cv where v = any (42, 7) order by k", "1 2"},
        {"select k from cv where n > all ('8', '9.5')", "1 3"},
        {"select k from cv where n = some ('x')", "ORA-01722"},
        {"select k from cv where d < any ('01-JAN-21')", "1"},
        {"select k from cv where n = any (select n from cv where k < 3) order by k", "1 2"},
        {"select k from cv where k <> all (select k from cv where k < 3)", "3"},
        {"select k from cv where n > any (select n from cv)", "ORA-03001"},
        // a simple CASE takes no conversion: Oracle refuses mixed types
        {"select case 4 when '4' then 1 else 0 end from dual", "ORA-00932"},
        {"select case v when 42 then 1 else 0 end from cv where k = 1", "ORA-00932"},
        {"select case k when 1 then 'one' else 'other' end from cv where k = 1", "one"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Answer(c.Sql, {}).toStdString(), c.Expected) << c.Sql;
    // MERGE: the ON condition converts as a WHERE would, for the matched and the new rows.
    Run({"create table src (day varchar2(10), amount number)", "insert into src values ('15-JAN-20', 10)", "insert into src values ('01-JAN-99', 20)"});
    EXPECT_EQ(Exec(*Conn, QStringLiteral("merge into cv t using src s on (t.d = s.day) when matched then update set t.n = s.amount "
                                         "when not matched then insert (k, n) values (9, s.amount)")),
              2);
    EXPECT_EQ(Answer("select k || ':' || n from cv order by k", {}), QStringLiteral("1:10 2:7 3:100 9:20"));
}

TEST_F(StandinComparedValues, DatesStoredIntoTextColumnsTakeTheSessionFormat)
{
    Run({"create table tx (k number, c varchar2(9), w varchar2(40), ch char(9), nv nvarchar2(20), cl clob, n5 varchar2(5))"});
    struct TCase {
        const char* Dml;
        const char* Column;
        const char* Expected;   // the column's value after the statement, or the error code
    };
    const TCase cases[] = {
        {"insert into tx (k, c) values (1, date '2020-02-29')", "c", "29-FEB-20"},
        {"insert into tx (k, w) values (1, to_date('2020-03-01 13:45', 'YYYY-MM-DD HH24:MI'))", "w", "01-MAR-20"},
        {"insert into tx (k, ch) values (1, date '2020-02-29')", "ch", "29-FEB-20"},
        {"insert into tx (k, nv) values (1, date '2020-02-29' + 1)", "nv", "01-MAR-20"},
        {"insert into tx (k, cl) values (1, date '2020-02-29')", "cl", "29-FEB-20"},
        {"insert into tx values (1, date '2020-02-29', null, null, null, null, null)", "c", "29-FEB-20"},
        {"insert into tx (k, c) select k, d from cv where k = 1", "c", "15-JAN-20"},
        {"insert into tx (k, w) select 1, max(d) from cv", "w", "30-JUN-21"},
        // a text that has a date's shape stays the text it is
        {"insert into tx (k, w) values (1, '2020-02-29 00:00:00')", "w", "2020-02-29 00:00:00"},
        {"insert into tx (k, w) select 1, '2020-02-29 00:00:00' from dual", "w", "2020-02-29 00:00:00"},
        {"insert into tx (k, w) select k, to_char(d, 'YYYY-MM-DD HH24:MI:SS') from cv where k = 1", "w", "2020-01-15 00:00:00"},
        // the length is checked on the converted text
        {"insert into tx (k, n5) values (1, date '2020-02-29')", "n5", "ORA-12899"},
    };
    for (const TCase& c : cases) {
        Run({"delete from tx"});
        const int code = CodeOf(QString::fromUtf8(c.Dml));
        const QString got = code ? QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0'))
                                 : Value(QStringLiteral("select %1 from tx").arg(QString::fromUtf8(c.Column))).toString();
        EXPECT_EQ(got.toStdString(), c.Expected) << c.Dml;
    }
    // UPDATE and MERGE assign as INSERT stores; the session's format decides the text.
    Run({"delete from tx", "insert into tx (k) values (1)", "alter session set nls_date_format = 'YYYY/MM/DD'",
         "alter session set nls_timestamp_format = 'YYYY-MM-DD HH24:MI:SS.FF3'"});
    EXPECT_EQ(Exec(*Conn, QStringLiteral("update tx set nv = date '2020-02-29', w = (select d from cv where k = 2), "
                                         "cl = to_timestamp('2020-02-29 13:02:03.5', 'YYYY-MM-DD HH24:MI:SS.FF')")),
              1);
    EXPECT_EQ(Answer("select nv || ' ' || w || ' ' || cl from tx", {}), QStringLiteral("2020/02/29 2021/06/30 2020-02-29 13:02:03.500"));
    EXPECT_EQ(CodeOf(QStringLiteral("update tx set c = date '2020-02-29'")), 12899);
    EXPECT_EQ(Exec(*Conn, QStringLiteral("merge into tx t using cv s on (t.k = s.k) when matched then update set t.w = s.d "
                                         "when not matched then insert (k, w) values (s.k, s.d)")),
              3);
    EXPECT_EQ(Answer("select w from tx order by k", {}), QStringLiteral("2020/01/15 2021/06/30 "));
    // A date bound into a text column is converted; a text bound stays itself.
    Run({"delete from tx"});
    Exec(*Conn, QStringLiteral("insert into tx (k, nv, w) values (1, :d, :t)"),
         TOraBinds{In(QStringLiteral("d"), QDateTime(QDate(2020, 2, 29), QTime(10, 0)), OraType::DATE),
                   In(QStringLiteral("t"), QStringLiteral("2020-02-29 00:00:00"))});
    EXPECT_EQ(Answer("select nv || ' ' || w from tx", {}), QStringLiteral("2020/02/29 2020-02-29 00:00:00"));
    EXPECT_EQ(Exec(*Conn, QStringLiteral("update tx set w = :d"), TOraBinds{In(QStringLiteral("d"), QDateTime(QDate(2021, 1, 2), QTime()), OraType::DATE)}), 1);
    EXPECT_EQ(Answer("select w from tx", {}), QStringLiteral("2021/01/02"));
    // PL/SQL: a DATE variable in a statement is a date bound.
    Exec(*Conn, QStringLiteral("declare x date := date '2022-12-31'; begin update tx set w = x; end;"));
    EXPECT_EQ(Answer("select w from tx", {}), QStringLiteral("2022/12/31"));
    // Binds of an array insert, row by row.
    TOraBinds array{In(QStringLiteral("k"), QVariantList{2, 3}, OraType::NUMBER),
                    In(QStringLiteral("d"), QVariantList{QDateTime(QDate(2023, 5, 6), QTime()), QDateTime(QDate(2024, 7, 8), QTime())}, OraType::DATE)};
    Conn->Prepare(QStringLiteral("insert into tx (k, w) values (:k, :d)"))->ExecuteArray(array, 2);
    EXPECT_EQ(Answer("select w from tx where k > 1 order by k", {}), QStringLiteral("2023/05/06 2024/07/08"));
}

TEST_F(StandinComparedValues, PlsqlTextThatIsNoNumberIsAValueError)
{
    struct TCase {
        const char* Block;
        const char* Expected;
    };
    const TCase cases[] = {
        {"declare n number := 'abc'; begin :r := n; end;", "ORA-06502"},
        {"declare n number; begin n := 'abc'; :r := n; end;", "ORA-06502"},
        {"declare n number; begin n := 'abc' + 1; :r := n; end;", "ORA-06502"},
        {"declare n number; begin n := to_number('abc'); :r := n; end;", "ORA-06502"},
        {"declare n number := 5; begin if n = 'abc' then :r := 'y'; end if; end;", "ORA-06502"},
        {"declare n number := '12'; begin :r := n + 1; end;", "13"},
        // SQL inside the block keeps SQL's error
        {"declare n number; begin select to_number('abc') into n from dual; end;", "ORA-01722"},
        {"declare n number; begin select count(*) into n from bad where v = 1; end;", "ORA-01722"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Block(c.Block).toStdString(), c.Expected) << c.Block;
    QString message;
    Code([&] { Exec(*Conn, QStringLiteral("declare n number := 'abc'; begin null; end;")); }, &message);
    EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character to number conversion error")))
        << message.toStdString();
}

} // namespace
