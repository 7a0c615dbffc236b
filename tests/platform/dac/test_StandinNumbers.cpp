// NUMBER beyond SQLite's exactness (more than 15 significant digits, integers beyond 64 bits)
// as a table of values through insert, bind, compare, order, aggregate, arithmetic and fetch:
// every answer is exact, or ORA-03001 names what the stand-in cannot do exactly.

#include "test_StandinFixture.h"

#include <algorithm>

using namespace standintest;

namespace {

// Values around the places where a double or a 64-bit integer loses digits: short and long
// numbers that share a double, 64-bit integers beside a long number between them.
const char* const kValues[][2] = {
    {"1", "100"},
    {"2", "1.2345678901234567"},
    {"3", "-98765432109876543210.5"},
    {"4", "12345678901234567890123456789012345678"},
    {"5", "0.1"},
    {"6", "0.10000000000000000001"},
    {"7", "0.09999999999999999999"},
    {"8", "1152921504606846976.5"},
    {"9", "1152921504606846977"},
    {"10", "1152921504606846975"},
    {"11", "-0.10000000000000000001"},
    {"12", "-0.1"},
};

// Fills a table n with numbers that a double cannot tell apart and gives the tests short ways to
// read query results as text. Most tests select the key k and judge b through it: the keys that
// come back show which values passed a condition, and their order shows how the values were
// sorted. Column returns the first column of a whole result and One narrows that to a single
// value. Since SetUp runs anew for each test, a test may change n or create tables of its own
// without affecting the next.
class StandinNumbers : public TStandinFixture {
protected:
    // Leaves n with keys 1 to 12 from kValues and key 13 holding null. Expected key lists
    // throughout the tests depend on this exact content, so adding or changing a value means going
    // through them again.
    void SetUp() override
    {
        // Has to come first, because the statements below already run on the fixture's connection.
        TStandinFixture::SetUp();
        Exec(*Conn, QStringLiteral("create table n (k number, b number)"));
        // Half as literals, half as binds: both keep every digit.
        for (const auto& v : kValues) {
            // The key decides the route by which its value enters: odd keys are written into the
            // SQL text, even keys are bound as NUMBER from a string. Neighbouring values thus take
            // different routes, for example 0.1 (key 5) as a literal and 0.10000000000000000001
            // (key 6) as a bind, and they must still compare as different.
            const QString k = QString::fromLatin1(v[0]);
            if (k.toInt() % 2)
                Exec(*Conn, QStringLiteral("insert into n values (%1, %2)").arg(k, QString::fromLatin1(v[1])));
            else
                Exec(*Conn, QStringLiteral("insert into n values (:k, :b)"),
                     {In(QStringLiteral("K"), k, OraType::NUMBER), In(QStringLiteral("B"), QString::fromLatin1(v[1]), OraType::NUMBER)});
        }
        // The null is there for the rules around it: it satisfies no comparison, sorts last
        // ascending and first descending, and is skipped by the aggregates.
        Exec(*Conn, QStringLiteral("insert into n values (13, null)"));
    }

    // The first column of every row, as text.
    QStringList Column(const QString& sql, TOraBinds binds = {})
    {
        // Only the first column is kept, so a query can carry b as a second column for sorting
        // while the result stays a list of keys. A null becomes an empty string but keeps its
        // place in the list.
        QStringList out;
        for (const auto& row : Query(*Conn, sql, std::move(binds)).Rows) out << row.value(0).toString();
        return out;
    }

    // Gives an empty string both for a null and for a query without rows, so an expected "" does
    // not tell the two apart.
    QString One(const QString& sql) { return Column(sql).value(0); }
};

TEST_F(StandinNumbers, ComparisonsAndBetweenAreExact)
{
    struct TCase {
        const char* Where;
        // Matching keys in ascending order, separated by single spaces; the query sorts by k, so
        // the text is the same on each run.
        const char* Keys;
    };
    // Literals stand on either side of the operator, and b also appears inside b + 0, b * 1 and
    // CASE, so that exactness does not hang on comparing a bare column. In "b not between -0.1 and
    // 100" the bounds themselves count as inside: keys 12 (-0.1) and 1 (100) are left out, 11 and
    // 3 lie below, and 4, 8, 9 and 10 lie above. Key 13 appears in no list, as its null satisfies
    // neither a condition nor its negation.
    const TCase cases[] = {
        {"b < 5", "2 3 5 6 7 11 12"},
        {"b > 0.1", "1 2 4 6 8 9 10"},
        {"b >= 0.1", "1 2 4 5 6 8 9 10"},
        {"b <= -0.1", "3 11 12"},
        {"b < -0.1", "3 11"},
        {"b > 1152921504606846975", "4 8 9"},
        {"b < 1152921504606846977", "1 2 3 5 6 7 8 10 11 12"},
        {"1152921504606846976.5 < b", "4 9"},
        {"b between 0.1 and 1.2345678901234567", "2 5 6"},
        {"b not between -0.1 and 100", "3 4 8 9 10 11"},
        {"b = 1.2345678901234567", "2"},
        {"b in (0.1, 0.10000000000000000001)", "5 6"},
        {"b + 0 < 0.1", "3 7 11 12"},
        {"b * 1 > 100", "4 8 9 10"},
        {"case when b < 5 then 1 else 0 end = 1", "2 3 5 6 7 11 12"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Column(QStringLiteral("select k from n where %1 order by k").arg(QString::fromLatin1(c.Where))).join(u' '),
                  QString::fromLatin1(c.Keys))
            << c.Where;
    // A bound number of more digits than a double keeps compares by its digits too.
    EXPECT_EQ(Column(QStringLiteral("select k from n where b > :x and b < :y order by k"),
                     {In(QStringLiteral("X"), QStringLiteral("0.1"), OraType::NUMBER),
                      In(QStringLiteral("Y"), QStringLiteral("0.100000000000000000011"), OraType::NUMBER)})
                  .join(u' '),
              QStringLiteral("6"));
}

TEST_F(StandinNumbers, OrderingIsExactInBothDirections)
{
    // By value this reads: the large negative (3), the two near -0.1 (11, 12), the three near 0.1
    // (7, 5, 6), 1.23... (2), 100 (1), the three large neighbours (10, 8, 9), the 38-digit number
    // (4), and the null last (13).
    const QString ascending = QStringLiteral("3 11 12 7 5 6 2 1 10 8 9 4 13");
    EXPECT_EQ(Column(QStringLiteral("select k from n order by b")).join(u' '), ascending);
    // The values in b are all different, so the second sort key must change nothing. If two of
    // them were treated as equal, k would decide and 5 would come before 7.
    EXPECT_EQ(Column(QStringLiteral("select k from n order by b, k")).join(u' '), ascending);
    // Descending is the full reverse, with the null moving to the front.
    EXPECT_EQ(Column(QStringLiteral("select k, b v from n order by v desc")).join(u' '), QStringLiteral("13 4 9 8 10 1 2 6 5 7 12 11 3"));
    // chopped(3) cuts the trailing " 13" from the ascending list, because the null is now expected
    // at the front.
    EXPECT_EQ(Column(QStringLiteral("select k from n order by b nulls first")).join(u' '), QStringLiteral("13 ") + ascending.chopped(3));
    // Negating b reverses the numbers but not the null: -null is still null and the sort is still
    // ascending, so 13 stays last, unlike in the descending query above.
    EXPECT_EQ(Column(QStringLiteral("select k from n order by -b")).join(u' '), QStringLiteral("4 9 8 10 1 2 6 5 7 12 11 3 13"));
    EXPECT_EQ(Column(QStringLiteral("select k, b from n order by 2")).join(u' '), ascending);
    // The window's own descending order must be exact too. The null takes rank 1, followed by the
    // 38-digit number and the two largest neighbours, so ranks 1 to 4 are keys 13, 4, 9 and 8.
    EXPECT_EQ(Column(QStringLiteral("select k from (select k, row_number() over (order by b desc) r from n) where r <= 4 order by r"))
                  .join(u' '),
              QStringLiteral("13 4 9 8"));
    // An alias sorts by its item, also where a column has its name.
    EXPECT_EQ(Column(QStringLiteral("select k, nvl(b, 0.1) b from n where k in (5, 6, 7, 13) order by b, k")).join(u' '),
              QStringLiteral("7 5 13 6"));
    // Fetched back digit for digit.
    EXPECT_EQ(Column(QStringLiteral("select b from n where k in (3, 4, 6) order by b")),
              (QStringList{QStringLiteral("-98765432109876543210.5"), QStringLiteral("0.10000000000000000001"),
                           QStringLiteral("12345678901234567890123456789012345678")}));
}

// Sorting a compound query goes by the columns of its result and not by those of a table, so an
// ORDER BY position or name has to be traced back to an item of the first branch.
TEST_F(StandinNumbers, CompoundQueriesOrderExactly)
{
    struct TCase {
        const char* Select;
        const char* Keys;
    };
    // A branch with "where k = 0" or "where 1 = 0" returns no row, since the keys start at 1. It
    // makes the query a compound one without changing the expected order. UNION, MINUS and
    // INTERSECT must also match rows by exact value: MINUS removes just keys 1 and 2, and UNION
    // still gives 13 rows. In the self-join, "*" stands for x.k, x.b, y.k and y.b, so position 4
    // is y.b.
    const TCase cases[] = {
        {"select k, b from n union all select k, b from n where k = 0 order by 2", "3 11 12 7 5 6 2 1 10 8 9 4 13"},
        {"select k, b v from n union select k, b from n order by v desc", "13 4 9 8 10 1 2 6 5 7 12 11 3"},
        {"select k, b from n minus select k, b from n where k < 3 order by b nulls first, k", "13 3 11 12 7 5 6 10 8 9 4"},
        {"select n.k, n.b from n intersect select k, b from n where k > 5 order by b", "11 12 7 6 10 8 9 13"},
        {"select k from (select k, b from n union all select k, b from n where k = 0 order by 2 desc) where rownum <= 3", "13 4 9"},
        {"with m as (select k, b from n) select k, b from m union all select k, b from m where k = 0 order by 2, 1",
         "3 11 12 7 5 6 2 1 10 8 9 4 13"},
        // "*" is the table's columns; two of one name are told apart by place.
        {"select * from n union all select k, b from n where k = 0 order by 2", "3 11 12 7 5 6 2 1 10 8 9 4 13"},
        {"select n.* from n union select k, b from n order by b desc", "13 4 9 8 10 1 2 6 5 7 12 11 3"},
        {"select k, b, b from n union all select k, b, b from n where k = 0 order by 3", "3 11 12 7 5 6 2 1 10 8 9 4 13"},
        {"select * from n x, n y where x.k = y.k union all select 1, 2, 3, 4 from dual where 1 = 0 order by 4 desc",
         "13 4 9 8 10 1 2 6 5 7 12 11 3"},
    };
    // The view lists b before k, so position 1 of its "*" is b. Expanding the star in the order of
    // table n would sort by the wrong column.
    Exec(*Conn, QStringLiteral("create view nv as select b, k from n"));
    // Here the values themselves are the first column. The trailing space in the expected text is
    // the separator before the null, which is joined as an empty string.
    EXPECT_EQ(Column(QStringLiteral("select * from nv union all select b, k from n where k = 0 order by 1")).join(u' '),
              QStringLiteral("-98765432109876543210.5 -0.10000000000000000001 -0.1 0.09999999999999999999 0.1 0.10000000000000000001 "
                             "1.2345678901234567 100 1152921504606846975 1152921504606846976.5 1152921504606846977 "
                             "12345678901234567890123456789012345678 "));
    // Dual contributes its single row 'X', which checks that a star over dual is resolved as well
    // and that text still sorts as text.
    EXPECT_EQ(Column(QStringLiteral("select * from dual union select 'Y' from dual order by 1 desc")).join(u' '), QStringLiteral("Y X"));
    for (const TCase& c : cases)
        EXPECT_EQ(Column(QString::fromLatin1(c.Select)).join(u' '), QString::fromLatin1(c.Keys)) << c.Select;
    // The compound keeps its columns' names.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select k, b v from n union select k, b from n order by 2")).Names(),
              (QStringList{QStringLiteral("K"), QStringLiteral("V")}));
    // After n.* expands to k and b, the third item is the separately listed b, so both columns
    // named B have to be kept.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select n.*, b from n union select k, b, b from n order by 3")).Names(),
              (QStringList{QStringLiteral("K"), QStringLiteral("B"), QStringLiteral("B")}));
    // Columns whose names the stand-in cannot know are refused, a name two columns have is ambiguous.
    QString message;
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select * from (select k, b from n) union select k, b from n order by 2")); },
                   &message),
              3001);
    EXPECT_TRUE(message.contains(QStringLiteral("compound query over *"))) << message.toStdString();
    // Sorting by the name b is ambiguous here because two items carry it; the same list sorted by
    // position 3 is among the cases that run.
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select k, b, b from n union select k, b, b from n order by b")); }), 960);
    // Around 2^53 and 2^63, 38 digits, negatives and fractions, from literals.
    const char* const values[] = {"99999999999999999999999999999999999999", "9223372036854775808", "9223372036854775807",
                                  "9007199254740993", "9007199254740992.5", "0.50000000000000000001", "0.5",
                                  "-9223372036854775808", "-9223372036854775809"};
    // The same list supplies both the query and its expected answer, so the values have to be
    // written in strictly descending order and spelled just as a fetch returns them.
    QStringList branches, descending;
    for (const char* v : values) {
        branches << QStringLiteral("select %1 v from dual").arg(QString::fromLatin1(v));
        descending << QString::fromLatin1(v);
    }
    // UNION ALL takes the branches in the listed order, which is already descending. The ascending
    // check below is the one that needs the rows to be moved.
    EXPECT_EQ(Column(branches.join(QStringLiteral(" union all ")) + QStringLiteral(" order by v desc")), descending);
    std::reverse(descending.begin(), descending.end());
    // UNION drops duplicates, and none of these nine values may be lost, though some neighbours,
    // such as 9223372036854775808 and 9223372036854775807, are the same as doubles.
    EXPECT_EQ(Column(branches.join(QStringLiteral(" union ")) + QStringLiteral(" order by 1")), descending);
}

// Text made by to_char and concatenation drops the zero before the decimal point, while a fetched
// NUMBER keeps it: the same value is .10000000000000000001 here and 0.10000000000000000001 when
// selected directly.
TEST_F(StandinNumbers, LongNumbersConvertToTextAsOracleWritesThem)
{
    struct TCase {
        const char* Expression;
        // Key of the row in n whose b the expression reads.
        const char* Key;
        const char* Value;
    };
    // length(b) for key 6 counts the converted text without its leading zero: one point and 20
    // digits make 21. The two decode rows give the same expression different answers for keys 5
    // and 6, which a comparison through doubles could not do.
    const TCase cases[] = {
        {"to_char(b)", "2", "1.2345678901234567"},
        {"to_char(b)", "6", ".10000000000000000001"},
        {"to_char(b)", "11", "-.10000000000000000001"},
        {"to_char(b)", "3", "-98765432109876543210.5"},
        {"to_char(b)", "4", "12345678901234567890123456789012345678"},
        {"to_char(b + 1)", "9", "1152921504606846978"},
        {"'x' || b", "6", "x.10000000000000000001"},
        {"concat(b, 'y')", "8", "1152921504606846976.5y"},
        {"length(b)", "6", "21"},
        {"substr(b, 1, 4)", "3", "-987"},
        {"to_number(to_char(b)) - b", "6", "0"},
        {"to_number('-9223372036854775809.25') - 1", "1", "-9223372036854775810.25"},
        {"decode(b, 0.1, 'short', 0.10000000000000000001, 'long')", "6", "long"},
        {"decode(b, 0.1, 'short', 0.10000000000000000001, 'long')", "5", "short"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(One(QStringLiteral("select %1 from n where k = %2").arg(QString::fromLatin1(c.Expression), QString::fromLatin1(c.Key))),
                  QString::fromLatin1(c.Value))
            << c.Expression << " " << c.Key;
    // The number format code works on doubles: a long number is refused there, a short one is not.
    QString message;
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select to_char(b, '9.99') from n where k = 2")); }, &message), 3001);
    EXPECT_TRUE(message.contains(QStringLiteral("TO_CHAR"))) << message.toStdString();
    // The leading blank is part of the answer: the format reserves a place for the sign, and a
    // positive number leaves it empty.
    EXPECT_EQ(One(QStringLiteral("select to_char(b, '999.99') from n where k = 1")), QStringLiteral(" 100.00"));
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select greatest(b, 1) from n where k = 2")); }), 3001);
}

// The text is turned into a number and the comparison goes by value, so blanks around it and zeros
// at its end do not matter: ' 0.100000000000000000010 ' still finds key 6.
TEST_F(StandinNumbers, EqualityWithTextOfALongNumberConvertsTheText)
{
    struct TCase {
        const char* Where;
        const char* Keys;
    };
    // In "to_char(k) = '12345678901234567'" both sides are text, so the long literal must not pull
    // the comparison over to numbers; no key has that text, and the empty list joins to "". The
    // inequality rows return other keys but neither the value named nor the null of key 13.
    const TCase cases[] = {
        {"b = '1.2345678901234567'", "2"},
        {"'0.10000000000000000001' = b", "6"},
        {"b = ' 0.100000000000000000010 '", "6"},
        {"b <> '0.10000000000000000001' and k < 8", "1 2 3 4 5 7"},
        {"b != '1152921504606846976.5' and b > 1152921504606846974", "4 9 10"},
        {"to_char(k) = '12345678901234567'", ""},
        {"b = '0.1'", "5"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Column(QStringLiteral("select k from n where %1 order by k").arg(QString::fromLatin1(c.Where))).join(u' '),
                  QString::fromLatin1(c.Keys))
            << c.Where;
    // An assignment stays one.
    Exec(*Conn, QStringLiteral("update n set b = '0.10000000000000000001' where k = 13"));
    // Key 13 held the only null, so a count of 0 proves that the UPDATE stored a value and that
    // its SET clause was not taken for a comparison.
    EXPECT_EQ(One(QStringLiteral("select count(*) from n where b is null")), QStringLiteral("0"));
}

TEST_F(StandinNumbers, TextsAssignedToNumbersKeepTheirDigits)
{
    // The column order k, b, s matters, because some of the inserts below give no column list and
    // fill the columns by position.
    Exec(*Conn, QStringLiteral("create table t (k number, b number, s varchar2(40))"));
    // This row supplies a number stored as text, which later statements copy from s into b.
    Exec(*Conn, QStringLiteral("insert into t (k, s) values (0, '1.2345678901234567890123')"));
    struct TCase {
        const char* Statement;
        const char* Key;
        const char* Value;
    };
    // The statements build on each other and must stay in this order: the updates of keys 3 and 5
    // and the matched MERGE of key 1 change rows inserted earlier in the list. In "set s = 'y', b
    // = s" the right-hand sides see the row as it was before the update, so b receives the old
    // number and not 'y'. The insert that reads s from row 0 therefore has to come before it.
    const TCase cases[] = {
        {"insert into t (k, b) values (1, '12345678901234567890.5')", "1", "12345678901234567890.5"},
        {"insert into t values (2, ' -0.10000000000000000001 ', null)", "2", "-0.10000000000000000001"},
        {"insert into t (k, b) values (3, '0.5')", "3", "0.5"},
        {"insert into t (b, k) select s, 4 from t where k = 0", "4", "1.2345678901234567890123"},
        {"insert into t select 5, '100000000000000000001', 'x' from dual", "5", "100000000000000000001"},
        {"update t set b = '0.10000000000000000001' where k = 3", "3", "0.10000000000000000001"},
        {"update t set s = 'y', b = s where k = 0", "0", "1.2345678901234567890123"},
        {"update t set (s, b) = (select 'z', '-5.00000000000000000001' from dual) where k = 5", "5", "-5.00000000000000000001"},
        {"merge into t using (select 6 k, '123456789012345678901' v from dual) m on (t.k = m.k)"
         " when not matched then insert (k, b) values (m.k, m.v)",
         "6", "123456789012345678901"},
        {"merge into t using (select 1 k, '-12345678901234567890123456789' v from dual) m on (t.k = m.k)"
         " when matched then update set b = m.v",
         "1", "-12345678901234567890123456789"},
    };
    for (const TCase& c : cases) {
        Exec(*Conn, QString::fromLatin1(c.Statement));
        EXPECT_EQ(One(QStringLiteral("select b from t where k = %1").arg(QString::fromLatin1(c.Key))), QString::fromLatin1(c.Value))
            << c.Statement;
    }
    // A text bind converts as a text literal does.
    Exec(*Conn, QStringLiteral("insert into t (k, b) values (7, :b)"), {In(QStringLiteral("B"), QStringLiteral("98765432109876543210123"))});
    EXPECT_EQ(One(QStringLiteral("select b from t where k = 7")), QStringLiteral("98765432109876543210123"));
    Exec(*Conn, QStringLiteral("update t set b = :b where k = 7"), {In(QStringLiteral("B"), QStringLiteral("7.0000000000000000001"))});
    EXPECT_EQ(One(QStringLiteral("select b from t where k = 7")), QStringLiteral("7.0000000000000000001"));

    // A text that is no number is refused; a query of another width still says which way it is off.
    struct TRefusal {
        const char* Statement;
        int Code;
    };
    // The third refusal relies on the update above having left 'y' in s of row 0; before it, the
    // same statement would have found a number. The last two differ in direction: three values for
    // two columns are too many (913), one value for the three columns of t is not enough (947).
    const TRefusal refusals[] = {
        {"insert into t (k, b) values (8, 'abc')", 1722},
        {"update t set b = '1x' where k = 1", 1722},
        {"insert into t (k, b) select 9, s from t where k = 0", 1722},
        {"insert into t (k, b) select 1, 2, 3 from dual", 913},
        {"insert into t select 1 from dual", 947},
    };
    for (const TRefusal& r : refusals) EXPECT_EQ(CodeOf(QString::fromLatin1(r.Statement)), r.Code) << r.Statement;
}

// A value stored in NUMBER(p, s) is rounded to s places, half away from zero on its decimal
// digits, by every form of DML.
TEST_F(StandinNumbers, ScaledColumnsRoundToTheirScale)
{
    // Three ways to fix a scale: m keeps two places, while w and i keep none. With six digits in
    // all, m holds at most 9999.99, so the 9999.995 at the end rounds to 10000.00 and no longer
    // fits.
    Exec(*Conn, QStringLiteral("create table sc (k number, m number(6,2), w number(5), i integer)"));
    struct TCase {
        const char* Statement;
        int Key;
        const char* Column;
        const char* Stored;   // to_char of the column
    };
    // Rounding must work on the decimal digits. As a double, 1.005 lies slightly below its written
    // value and would round to 1.00, whereas the expected result is 1.01; 0.015 in the MERGE is
    // the same kind of case and must give .02. Negative halves move away from zero, so -2.5
    // becomes -3. The update of key 1 needs the row from the first insert. Two cases write from
    // PL/SQL blocks, one with a literal and one with a variable.
    const TCase cases[] = {
        {"insert into sc (k, m) values (1, 0.001)", 1, "m", "0"},
        {"insert into sc (k, m) values (2, 1.005)", 2, "m", "1.01"},
        {"insert into sc (k, m) values (3, -0.005)", 3, "m", "-.01"},
        {"insert into sc (k, m) values (4, '2.345')", 4, "m", "2.35"},
        {"insert into sc (k, m) values (5, 1/3)", 5, "m", ".33"},
        {"insert into sc (k, m) select 6, 0.126 from dual", 6, "m", ".13"},
        {"update sc set m = 0.004 where k = 1", 1, "m", "0"},
        {"insert into sc (k, w) values (7, 2.5)", 7, "w", "3"},
        {"insert into sc (k, w) values (8, -2.5)", 8, "w", "-3"},
        {"insert into sc (k, i) values (9, 7.5)", 9, "i", "8"},
        {"begin insert into sc (k, m) values (10, 0.001); end;", 10, "m", "0"},
        {"declare n number := 9.999; begin insert into sc (k, m) values (11, n); end;", 11, "m", "10"},
        {"insert into sc (k, m) values (12, 1234.5678)", 12, "m", "1234.57"},
        {"merge into sc using (select 13 k, 0.015 v from dual) x on (sc.k = x.k) when not matched then insert (k, m) values (x.k, x.v)",
         13, "m", ".02"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Statement);
        QString message;
        // An assertion and not an expectation, since reading the column after a failed write would
        // only add a misleading second failure.
        ASSERT_EQ(CodeOf(QString::fromUtf8(c.Statement), &message), 0) << message.toStdString();
        // to_char shows what is stored without padding to the scale, so 9.999 rounded to two
        // places reads "10" and not "10.00".
        EXPECT_EQ(One(QStringLiteral("select to_char(%1) from sc where k = %2").arg(QLatin1String(c.Column)).arg(c.Key)), QString::fromUtf8(c.Stored));
    }
    // A bound value rounds as a literal does.
    Exec(*Conn, QStringLiteral("insert into sc (k, m) values (20, :m)"), {In(QStringLiteral("M"), 0.001, OraType::NUMBER)});
    EXPECT_EQ(One(QStringLiteral("select to_char(m) from sc where k = 20")), QStringLiteral("0"));
    // What rounds past the precision is refused.
    EXPECT_EQ(CodeOf(QStringLiteral("insert into sc (k, m) values (21, 9999.995)")), 1438);
}

TEST_F(StandinNumbers, AggregatesAndDistinctAreExact)
{
    struct TCase {
        const char* Select;
        const char* Value;
    };
    // The sum over keys 5, 6 and 7 is 0.3 because the extra digits of 6 and 7 cancel out. The
    // distinct count is 12, since each value appears twice and nulls are not counted, whereas
    // SELECT DISTINCT does keep one null row: 13 rows plus the two with k < 3 give 15. An average
    // that does not end is given to 40 significant digits.
    const TCase cases[] = {
        {"select max(b) from n", "12345678901234567890123456789012345678"},
        {"select min(b) from n", "-98765432109876543210.5"},
        {"select max(b) from n where k in (1, 2)", "100"},
        {"select min(b) from n where k in (5, 6, 7)", "0.09999999999999999999"},
        {"select max(b) from n where k in (5, 6, 7)", "0.10000000000000000001"},
        {"select max(b) from n where k in (8, 9, 10)", "1152921504606846977"},
        {"select sum(b) from n where k in (5, 6, 7)", "0.3"},
        {"select sum(b) from n where k in (1, 2)", "101.2345678901234567"},
        {"select sum(b) from n where k in (9, 10)", "2305843009213693952"},
        {"select sum(b) from n where k in (5, 12)", "0"},
        {"select avg(b) from n where k in (5, 6, 7)", "0.1"},
        {"select avg(b) from n where k in (1, 5, 12)", "33.33333333333333333333333333333333333333"},
        {"select sum(b) from n where k = 13", ""},
        {"select count(distinct b) from (select b from n union all select b from n)", "12"},
        {"select count(*) from (select distinct b from n union all select b from n where k < 3)", "15"},
        {"select max(s) from (select sum(b) s from n group by b)", "12345678901234567890123456789012345678"},
        {"select min(to_char(k)) from n", "1"},
    };
    for (const TCase& c : cases) EXPECT_EQ(One(QString::fromLatin1(c.Select)), QString::fromLatin1(c.Value)) << c.Select;
}

// Each group's running sum leaves 64 bits (and in the last group 128 bits) while other groups'
// sums run beside it: every group keeps its own state, exactly, whatever its size.
TEST_F(StandinNumbers, GroupedAggregatesBeyondSixtyFourBitsAreExact)
{
    // The first two groups are inserted alternately, so their rows do not lie together in the
    // table and a state shared between groups would show up as a wrong sum. Groups 3 and 4 bring
    // in nulls: one beside real values, one as the only row.
    Run({"create table a (g number, v number)",
         "insert into a values (1, 9223372036854775807)",
         "insert into a values (2, -9223372036854775808)",
         "insert into a values (1, 9223372036854775807)",
         "insert into a values (2, -9223372036854775809)",
         "insert into a values (1, 9223372036854775807)",
         "insert into a values (2, 0.5)",
         "insert into a values (3, 18446744073709551616.25)",
         "insert into a values (3, 1)",
         "insert into a values (3, null)",
         "insert into a values (4, null)",
         "insert into a values (5, 90000000000000000000000000000000000000)",
         "insert into a values (5, 90000000000000000000000000000000000000)"});
    struct TGroup {
        const char* Sum;
        const char* Avg;
        const char* Min;
        const char* Max;
    };
    // Position in the array is the group number less one. Group 1 adds 9223372036854775807 three
    // times, giving 27670116110564327421. Group 3 divides by 2 and not by 3, because its null is
    // not counted: 18446744073709551617.25 / 2 is 9223372036854775808.625. Group 4 has only a
    // null, so its four aggregates are null and read as empty text.
    const TGroup groups[] = {
        {"27670116110564327421", "9223372036854775807", "9223372036854775807", "9223372036854775807"},
        {"-18446744073709551616.5", "-6148914691236517205.5", "-9223372036854775809", "0.5"},
        {"18446744073709551617.25", "9223372036854775808.625", "1", "18446744073709551616.25"},
        {"", "", "", ""},
        {"180000000000000000000000000000000000000", "90000000000000000000000000000000000000",
         "90000000000000000000000000000000000000", "90000000000000000000000000000000000000"},
    };
    const TResult r = Query(*Conn, QStringLiteral("select g, sum(v), avg(v), min(v), max(v) from a group by g order by g"));
    // Has to stop the test when the count is off, because the loop below reads the result by
    // index.
    ASSERT_EQ(r.Rows.size(), qsizetype(std::size(groups)));
    for (int g = 0; g < int(std::size(groups)); ++g) {
        SCOPED_TRACE(g + 1);
        EXPECT_EQ(r.At(g, 0).toInt(), g + 1);
        EXPECT_EQ(r.At(g, 1).toString(), QString::fromLatin1(groups[g].Sum));
        EXPECT_EQ(r.At(g, 2).toString(), QString::fromLatin1(groups[g].Avg));
        EXPECT_EQ(r.At(g, 3).toString(), QString::fromLatin1(groups[g].Min));
        EXPECT_EQ(r.At(g, 4).toString(), QString::fromLatin1(groups[g].Max));
    }
    // A statement ended after its first group leaves no state behind (the sanitizers' build
    // reports a leak otherwise).
    auto st = Conn->Prepare(QStringLiteral("select sum(v), min(v) from a group by g order by g"));
    TOraBinds none;
    st->Execute(none);
    std::vector<TOraRow> rows;
    // Takes one row of five, so the statement is still in the middle of its groups when the cursor
    // is closed below.
    st->Fetch(1, rows);
    EXPECT_EQ(Plain(rows.at(0).at(0)).toString(), QStringLiteral("27670116110564327421"));
    st->CloseCursor();
}

// Unless an expression uses only literals, it reads key 2, whose b is 1.2345678901234567. The
// results must be exact, or rounded at the 40th significant digit where a quotient does not end: 2
// / 3 finishes in 7, while 1 / 3 stays a row of threes.
TEST_F(StandinNumbers, ArithmeticIsExactOrRefusedByName)
{
    struct TCase {
        const char* Expression;
        const char* Value;
    };
    // Some rows start from short numbers and only the result outgrows the fast types:
    // 9223372036854775807 + 1 leaves 64 bits, and 0.1 + 0.2 would show a stray last digit if added
    // as doubles.
    const TCase cases[] = {
        {"b + 1", "2.2345678901234567"},
        {"b - 1.2345678901234567", "0"},
        {"b * 1000000000000000000", "1234567890123456700"},
        {"b / 2", "0.61728394506172835"},
        {"b * b", "1.52415787532388345526596755677489"},
        {"0.1 + 0.2", "0.3"},
        {"4611686018427387904 * 4", "18446744073709551616"},
        {"9223372036854775807 + 1", "9223372036854775808"},
        {"1 / 3", "0.3333333333333333333333333333333333333333"},
        {"2 / 3", "0.6666666666666666666666666666666666666667"},
        {"10 / 4", "2.5"},
        {"1 / 0.5", "2"},
        {"- b", "-1.2345678901234567"},
        // An exact quotient or a long number rounds and truncates digit for digit.
        {"round(1 / 3, 2)", "0.33"},
        {"trunc(2 / 3, 3)", "0.666"},
        {"round(2 / 3)", "1"},
        {"round(b, 2)", "1.23"},
        {"trunc(-b, 4)", "-1.2345"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(One(QStringLiteral("select %1 from n where k = 2").arg(QString::fromLatin1(c.Expression))), QString::fromLatin1(c.Value))
            << c.Expression;

    // What would go through a double names itself instead.
    struct TRefusal {
        const char* Select;
        const char* Operation;
    };
    // The refusal depends on the arguments as well as the function: round(b, 2) is among the exact
    // cases above, but rounding to tens with -1 is refused. The window forms of SUM and MAX are
    // refused although the plain aggregates over the same column are exact.
    const TRefusal refusals[] = {
        {"select round(b, -1) from n where k = 2", "ROUND"},
        {"select mod(b, 2) from n where k = 2", "MOD"},
        {"select sum(b) over () from n", "SUM"},
        {"select max(b) over (order by k) from n", "MAX"},
    };
    for (const TRefusal& r : refusals) {
        QString message;
        EXPECT_EQ(Code([&] { Query(*Conn, QString::fromLatin1(r.Select)); }, &message), 3001) << r.Select;
        EXPECT_TRUE(message.contains(QString::fromLatin1(r.Operation))) << message.toStdString();
    }
    // Division by zero keeps its own error for a long number and is not reported as an
    // unimplemented operation.
    EXPECT_EQ(Code([&] { Query(*Conn, QStringLiteral("select b / 0 from n where k = 2")); }), 1476);
    // Short numbers keep taking the functions as before.
    EXPECT_EQ(One(QStringLiteral("select round(b, 0) + sum(b) over () from n where k = 1")), QStringLiteral("200"));
}

// A date shifted by a fraction of a day that has many digits (30/1440, 1/3) lands on the nearest
// second, as a DATE keeps no finer time.
TEST_F(StandinNumbers, DateShiftedByALongFractionLandsOnTheSecond)
{
    // A third of a day is 8 hours, but 1/3 cut off after 40 digits and multiplied by 86400 seconds
    // falls just short of 28800. Dropping the remainder would give 07:59:59, so the time must be
    // rounded to the nearest second. The last case adds a whole day, 8 hours and 30 minutes one
    // after another, which must not let small errors build up.
    const struct {
        const char* Expression;
        const char* Value;
    } cases[] = {
        {"date '2024-01-01' + 30/1440", "2024-01-01 00:30:00"},
        {"1/3 + date '2024-01-01'", "2024-01-01 08:00:00"},
        {"date '2024-01-01' - 1/3", "2023-12-31 16:00:00"},
        {"date '2024-01-01' + 1 + 8/24 + 30/1440", "2024-01-02 08:30:00"},
    };
    // The format shows the time down to the second, so that a result one second off cannot pass
    // unnoticed.
    for (const auto& c : cases)
        EXPECT_EQ(One(QStringLiteral("select to_char(%1, 'yyyy-mm-dd hh24:mi:ss') from dual").arg(QString::fromLatin1(c.Expression))),
                  QString::fromLatin1(c.Value))
            << c.Expression;
}

} // namespace
