// TIMESTAMP(9) on the stand-in as a table of values: each reaches the table by another way
// (literal, TO_TIMESTAMP with FF1..FF9, bind), then compares, orders, aggregates, fetches and
// binds back to the nanosecond. The values sit on days that some zones lack a midnight or a
// whole day of; ctest runs this file again under such zones (TZ).

#include <QTimeZone>
#include <array>
#include <functional>
#include <gtest/gtest.h>

#include "OraStandinSessionFixture.h"
#include "platform/data/CalendarValue.h"

using db::TCalendarValue;

namespace {

// Loads one set of nanosecond timestamps into a table by three different ways in, then checks that
// comparison, ordering, arithmetic, casts and formats treat them alike. The table of values is the
// single source: the schema step inserts from it, and the tests walk it in step with queries
// ordered by id. Expected counts in the tests are worked out by hand from those values, so a
// changed or added value means recounting them. Later tests create further tables of their own for
// column rounding, DATE against TIMESTAMP and intervals.
enum class TWay { Literal, ToTimestamp, Bind };

// Reading is what must come back, whatever the way in. Written is null for bound values, and
// Format is set for TO_TIMESTAMP alone.
struct TValueCase {
    int Id;
    const char* Reading;   // all nine digits
    TWay Way;
    const char* Written;   // the text the literal or TO_TIMESTAMP gets
    const char* Format;    // TO_TIMESTAMP's format
};

// In the order of their readings: ids 1, 5, 2, 3, 4 = 7, 6.
const TValueCase Values[] = {
    {1, "2011-12-30 00:00:00.000000000", TWay::Literal, "2011-12-30 00:00:00", nullptr},
    {2, "2018-11-04 00:00:00.000000001", TWay::ToTimestamp, "2018-11-04 00:00:00.000000001", "YYYY-MM-DD HH24:MI:SS.FF9"},
    {3, "2018-11-04 00:00:00.000000002", TWay::Bind, nullptr, nullptr},
    {4, "2018-11-04 00:00:00.100000000", TWay::ToTimestamp, "04.11.2018 00:00:00,1", "DD.MM.YYYY HH24:MI:SS,FF1"},
    {5, "2018-11-03 23:59:59.999999999", TWay::Literal, "2018-11-03 23:59:59.999999999", nullptr},
    {6, "2024-02-29 12:34:56.123456789", TWay::Bind, nullptr, nullptr},
    {7, "2018-11-04 00:00:00.100000000", TWay::ToTimestamp, "2018-11-04 00:00:00.100", "YYYY-MM-DD HH24:MI:SS.FF"},
};
// Ids 4 and 7 hold the same reading, so their order here rests on the query's second sort key, the
// id.
const int ByReading[] = {1, 5, 2, 3, 4, 7, 6};

// The kind and the precision of 9 are set explicitly so that the value matches the column ts, both
// when it is bound and when it is the expected side of a comparison.
TCalendarValue Reading(const char* text)
{
    return TCalendarValue::FromText(QString::fromLatin1(text)).WithKind(TCalendarValue::ckTimestamp, 9);
}

class StandinTimestampNine : public standintest::TOraStandinSessionTest {
protected:
    // A failing ASSERT leaves this function at once, before the table exists, so under an unknown
    // zone name the later statements on tsn fail as well. Look at the zone message first.
    void CreateSchema() override
    {
        // Under a zone set for the run, that zone must be the one in effect.
        if (qEnvironmentVariableIsSet("TZ")) { ASSERT_TRUE(QTimeZone(qgetenv("TZ")).isValid()) << qgetenv("TZ").constData(); }
        // The 9 is essential: a plain TIMESTAMP keeps six digits, and ids 2 and 3, one and two
        // nanoseconds past midnight, would both be stored as midnight.
        session.ExecSQL(QStringLiteral("create table tsn (id number(9) primary key, ts timestamp(9))"));
        for (const TValueCase& c : Values) {
            // Bound cases have no written text; they get an empty one that their branch does not
            // use.
            const QString written = QString::fromLatin1(c.Written ? c.Written : "");
            switch (c.Way) {
            case TWay::Literal:
                session.ExecSQL(QStringLiteral("insert into tsn values (%1, timestamp '%2')").arg(c.Id).arg(written));
                break;
            case TWay::ToTimestamp:
                // The id is filled in first, then text and format in one call, which replaces both
                // markers in a single pass.
                session.ExecSQL(QStringLiteral("insert into tsn values (%1, to_timestamp('%2', '%3'))")
                                    .arg(c.Id)
                                    .arg(written, QString::fromLatin1(c.Format)));
                break;
            case TWay::Bind: {
                // The false leaves the query unopened, so that its parameters can be set before it
                // runs.
                auto q = Query(QStringLiteral("insert into tsn values (:id, :ts)"), false);
                q->ParamByName(QStringLiteral("id"))->SetValue(c.Id);
                // The value travels as a calendar object and not as text, so this way in depends
                // on no date format.
                q->ParamByName(QStringLiteral("ts"))->SetValue(QVariant::fromValue(Reading(c.Reading)));
                q->ExecSQL();
                break;
            }
            }
        }
    }

    // The condition is pasted into the SQL as it stands. COUNT gives one row even when nothing
    // matches, so there is always a value to read.
    int Count(const QString& where) { return Scalar(QStringLiteral("select count(*) from tsn where ") + where).toInt(); }
};

TEST_F(StandinTimestampNine, EveryWayInKeepsAllNineDigitsThroughFetchAndToChar)
{
    // Sorting by id gives the rows in the order of Values, whose ids run from 1 to 7; the loop
    // moves both forward together.
    auto q = Query(QStringLiteral("select id, ts, to_char(ts, 'YYYY-MM-DD HH24:MI:SS.FF9') t, to_char(ts, 'SS.FF3') t3 from tsn order by id"));
    for (const TValueCase& c : Values) {
        SCOPED_TRACE(c.Id);
        // An ASSERT, because once row and case are out of step the remaining comparisons would set
        // one value against another's reading.
        ASSERT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), c.Id);
        // If the field held some other type, value<>() would give a default object instead of
        // failing; the comparison with the reading is what notices it.
        const TCalendarValue v = q->FieldByName(QStringLiteral("TS"))->Value().value<TCalendarValue>();
        EXPECT_EQ(v.Compare(Reading(c.Reading)), 0) << v.ToText().toStdString();
        EXPECT_EQ(v.Precision(), 9);
        EXPECT_EQ(q->FieldByName(QStringLiteral("T"))->AsString(), QString::fromLatin1(c.Reading));
        // Position 17 is where the seconds start, and six characters take in the point and three
        // digits. Id 5 gives "59.999": FF3 cuts the fraction off and does not round it up to the
        // next minute.
        EXPECT_EQ(q->FieldByName(QStringLiteral("T3"))->AsString(), QString::fromLatin1(c.Reading).mid(17, 6));
        q->Next();
    }
}

TEST_F(StandinTimestampNine, ComparesOrdersAndAggregatesToTheNanosecond)
{
    // This is the reading of id 3. Ids 1, 5 and 2 lie before it, which gives 3 for "<" and 4 for
    // "<=" below.
    const QString second = QStringLiteral("to_timestamp('2018-11-04 00:00:00.000000002', 'YYYY-MM-DD HH24:MI:SS.FF9')");
    EXPECT_EQ(Count(QStringLiteral("ts < ") + second), 3);
    EXPECT_EQ(Count(QStringLiteral("ts <= ") + second), 4);
    EXPECT_EQ(Count(QStringLiteral("ts = ") + second), 1);
    // One nanosecond past midnight is id 2 itself, so ids 3, 4, 7 and 6 remain.
    EXPECT_EQ(Count(QStringLiteral("ts > timestamp '2018-11-04 00:00:00.000000001'")), 4);
    EXPECT_EQ(Count(QStringLiteral("ts = timestamp '2018-11-04 00:00:00.1'")), 2) << "one reading written with 1 and 3 digits";
    // The range is one nanosecond wide and holds id 5 alone; id 2 lies just one nanosecond beyond
    // its upper end.
    EXPECT_EQ(Count(QStringLiteral("ts between timestamp '2018-11-03 23:59:59.999999999' and timestamp '2018-11-04 00:00:00'")), 1);

    auto ordered = Query(QStringLiteral("select id from tsn order by ts, id"));
    for (const int id : ByReading) {
        EXPECT_EQ(ordered->Fields()[0]->AsInteger(), id);
        ordered->Next();
    }
    // The condition drops id 1, so the minimum is id 5. Six rows remain with five different
    // readings, since ids 4 and 7 count once.
    auto agg = Query(QStringLiteral("select to_char(min(ts), 'YYYY-MM-DD HH24:MI:SS.FF9'), to_char(max(ts), 'YYYY-MM-DD HH24:MI:SS.FF9'),"
                                    " count(distinct ts) from tsn where ts > timestamp '2012-01-01 00:00:00'"));
    EXPECT_EQ(agg->Fields()[0]->AsString(), QStringLiteral("2018-11-03 23:59:59.999999999"));
    EXPECT_EQ(agg->Fields()[1]->AsString(), QStringLiteral("2024-02-29 12:34:56.123456789"));
    EXPECT_EQ(agg->Fields()[2]->AsInteger(), 5);
    // The largest group comes first, which is the pair 4 and 7. Comparing rounded values would
    // make larger groups, comparing the written texts would leave groups of one.
    auto grouped = Query(QStringLiteral("select count(*) from tsn group by ts order by count(*) desc, min(id)"));
    EXPECT_EQ(grouped->Fields()[0]->AsInteger(), 2);
}

TEST_F(StandinTimestampNine, EachValueFetchedAndBoundBackFindsItsOwnRows)
{
    // This query stays open while another one runs in each turn of the loop, so the test also
    // needs two cursors of one session to work side by side.
    auto q = Query(QStringLiteral("select id, ts from tsn order by id"));
    for (const TValueCase& c : Values) {
        SCOPED_TRACE(c.Id);
        auto find = Query(QStringLiteral("select count(*) n, min(id) id from tsn where ts = :ts"), false);
        // The fetched variant is handed on untouched. A digit lost on the way out or back in would
        // find no row, or the row of a neighbour one nanosecond away.
        find->ParamByName(QStringLiteral("ts"))->SetValue(q->FieldByName(QStringLiteral("TS"))->Value());
        find->Open();
        // Ids 4 and 7 find each other as well as themselves; min(id) then gives 4 for both, which
        // the next check allows for.
        EXPECT_EQ(find->FieldByName(QStringLiteral("N"))->AsInteger(), c.Id == 4 || c.Id == 7 ? 2 : 1);
        EXPECT_EQ(find->FieldByName(QStringLiteral("ID"))->AsInteger(), c.Id == 7 ? 4 : c.Id);
        q->Next();
    }
}

TEST_F(StandinTimestampNine, ArithmeticKeepsNanosecondsWhereOracleDoes)
{
    // TIMESTAMP - TIMESTAMP is an INTERVAL DAY TO SECOND to the nanosecond; DATE - DATE counts days.
    EXPECT_EQ(Scalar(QStringLiteral("select b.ts - a.ts from tsn a, tsn b where a.id = 5 and b.id = 2")),
              QStringLiteral("+000000000 00:00:00.000000002"));
    // From 2011-12-30 to 2024-02-29 are 4444 days, and the time of day comes on top. The result is
    // negative as a whole: one sign in front, with days and time both written as magnitudes.
    EXPECT_EQ(Scalar(QStringLiteral("select a.ts - b.ts from tsn a, tsn b where a.id = 1 and b.id = 6")),
              QStringLiteral("-000004444 12:34:56.123456789"));
    // Two days and not one, because 2024-03-01 lies between the leap day and the second of March.
    EXPECT_EQ(Scalar(QStringLiteral("select date '2024-03-02' - date '2024-02-29' from dual")), QStringLiteral("2"));
    // A number of days added to a timestamp gives a DATE (Oracle converts it first).
    EXPECT_EQ(Scalar(QStringLiteral("select to_char(ts + 1, 'YYYY-MM-DD HH24:MI:SS') from tsn where id = 6")),
              QStringLiteral("2024-03-01 12:34:56"));
    EXPECT_EQ(Scalar(QStringLiteral("select extract(second from ts) from tsn where id = 5")), QStringLiteral("59.999999999"));
    // A timestamp plus or minus an interval stays a timestamp with its nanoseconds.
    EXPECT_EQ(Count(QStringLiteral("ts + interval '0.000000001' second = (select ts from tsn where id = 3)")), 1);
    // Taking off one day gives 2018-11-03 00:00:00.000000001, and the two nanoseconds then cross
    // midnight back into the second of November.
    EXPECT_EQ(Scalar(QStringLiteral("select to_char(ts - interval '1 00:00:00.000000002' day to second, 'YYYY-MM-DD HH24:MI:SS.FF9')"
                                    " from tsn where id = 2")),
              QStringLiteral("2018-11-02 23:59:59.999999999"));
    // 25 hours after 23:59:59.999999999 on the third is 00:59:59.999999999 on the fifth. The sum
    // follows the plain calendar, so a clock change on the fourth in the run's zone must not add
    // or drop an hour.
    EXPECT_EQ(Scalar(QStringLiteral("select to_char(ts + interval '25' hour, 'YYYY-MM-DD HH24:MI:SS.FF9') from tsn where id = 5")),
              QStringLiteral("2018-11-05 00:59:59.999999999"));

    // The clock keeps its nanoseconds: SYSTIMESTAMP against a stored value.
    server->SetClock(TCalendarValue::FromTimestamp(QDate(2018, 11, 4), 0, 0, 0, 3, 9));
    EXPECT_EQ(Scalar(QStringLiteral("select to_char(systimestamp, 'YYYY-MM-DD HH24:MI:SS.FF9') from dual")),
              QStringLiteral("2018-11-04 00:00:00.000000003"));
    // SYSTIMESTAMP - 1 is a DATE, 2018-11-03 00:00:00, while the upper bound keeps its three
    // nanoseconds. Ids 5, 2 and 3 lie between them.
    EXPECT_EQ(Count(QStringLiteral("ts < systimestamp and ts > systimestamp - 1")), 3);
    EXPECT_EQ(Scalar(QStringLiteral("select systimestamp - ts from tsn where id = 3")), QStringLiteral("+000000000 00:00:00.000000001"));
    // SYSDATE reads the same clock that was set above, without the fraction.
    EXPECT_EQ(Scalar(QStringLiteral("select to_char(sysdate, 'YYYY-MM-DD HH24:MI:SS') from dual")), QStringLiteral("2018-11-04 00:00:00"));
}

TEST_F(StandinTimestampNine, FractionFormatsReadAndWriteAsOracleDoes)
{
    struct TCase { const char* sql; const char* result; };
    // FFn cuts to n digits, so .123456789 under FF5 gives 12345. FF without a number writes as
    // many digits as the value's precision: six after reading '7.5' with a plain FF, nine for the
    // literal with nine digits. X stands for the decimal character.
    const TCase cases[] = {
        {"select to_char(to_timestamp('7.123456789', 'SS.FF9'), 'FF1|FF2|FF5|FF9') from dual", "1|12|12345|123456789"},
        {"select to_char(to_timestamp('7.5', 'SS.FF'), 'SS.FF') from dual", "07.500000"},
        {"select to_char(to_timestamp('7.000001', 'SS.FF6'), 'SSXFF3') from dual", "07.000"},
        {"select to_char(timestamp '2024-01-01 00:00:00.987654321', 'HH24:MI:SSXFF') from dual", "00:00:00.987654321"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Scalar(QString::fromLatin1(c.sql)), QString::fromLatin1(c.result)) << c.sql;

    // More digits than FFn reads, and FF where a DATE is read or written, are Oracle's errors.
    struct TError { const char* sql; const char* code; };
    // In the first case FF3 takes 123 and leaves the 4 over, which is a text longer than its
    // format. In the other two the format itself is refused, because a DATE has no fraction.
    const TError errors[] = {
        {"select to_timestamp('7.1234', 'SS.FF3') from dual", "ORA-01830"},
        {"select to_date('2024-01-01 00:00:00.5', 'YYYY-MM-DD HH24:MI:SS.FF') from dual", "ORA-01821"},
        {"select to_char(date '2024-01-01', 'SS.FF') from dual", "ORA-01821"},
    };
    for (const TError& e : errors) {
        try {
            Scalar(QString::fromLatin1(e.sql));
            // Reached when the statement did not throw. The failure is recorded without an
            // exception, and the check after the handler still runs.
            ADD_FAILURE() << e.sql;
        } catch (const std::exception& x) {
            EXPECT_TRUE(QString::fromUtf8(x.what()).contains(QLatin1String(e.code))) << e.sql << ": " << x.what();
        }
        // A format given up halfway leaves nothing in the next date's text.
        EXPECT_EQ(Scalar(QStringLiteral("select to_char(date '2024-03-09', 'DD.MM') from dual")), QStringLiteral("09.03")) << e.sql;
    }
}

// Each statement fails with an error that carries the code (and the words, when given).
void ExpectErrors(const std::function<void(const QString&)>& run, std::initializer_list<std::array<const char*, 3>> cases)
{
    // Each entry is the SQL, the code and the words to look for. The statement runs through the
    // callable passed in, which lets this free function use a fixture's protected methods.
    for (const auto& [sql, code, words] : cases) {
        try {
            run(QString::fromLatin1(sql));
            ADD_FAILURE() << sql;
        } catch (const std::exception& x) {
            const QString message = QString::fromUtf8(x.what());
            EXPECT_TRUE(message.contains(QLatin1String(code))) << sql << ": " << x.what();
            // Null words mean that the code alone is checked.
            if (words) { EXPECT_TRUE(message.contains(QLatin1String(words))) << sql << ": " << x.what(); }
        }
    }
}

TEST_F(StandinTimestampNine, CastConvertsTheStandinsValuesAsOracleDoes)
{
    struct TCase { const char* sql; const char* result; };
    // Rounding is the theme of many cases. CAST to TIMESTAMP(0) finds five rows at midnight of
    // 2018-11-04: id 5 is rounded up into that day, and ids 2, 3, 4 and 7 are rounded down.
    // Numbers round halves away from zero (-12.5 gives -13), and 999.95 as NUMBER(5,1) becomes
    // 1000.0, which just fits its five digits.
    const TCase cases[] = {
        // Between the calendar kinds: a timestamp rounds to the target's fraction (carrying into the day).
        {"select to_char(cast(ts as date), 'YYYY-MM-DD HH24:MI:SS') from tsn where id = 6", "2024-02-29 12:34:56"},
        {"select to_char(cast(ts as timestamp(3)), 'YYYY-MM-DD HH24:MI:SS.FF9') from tsn where id = 6", "2024-02-29 12:34:56.123000000"},
        {"select to_char(cast(ts as timestamp(8)), 'YYYY-MM-DD HH24:MI:SS.FF9') from tsn where id = 5", "2018-11-04 00:00:00.000000000"},
        {"select to_char(cast(date '2024-01-01' as timestamp), 'YYYY-MM-DD HH24:MI:SS.FF9') from dual", "2024-01-01 00:00:00.000000000"},
        {"select count(*) from tsn where cast(ts as timestamp(0)) = timestamp '2018-11-04 00:00:00'", "5"},
        // Texts are read and written under the session's NLS formats.
        {"select to_char(cast('29-FEB-24' as date), 'YYYY-MM-DD') from dual", "2024-02-29"},
        {"select to_char(cast('29-FEB-24 01.02.03.5 PM' as timestamp), 'HH24:MI:SS.FF3') from dual", "13:02:03.500"},
        {"select cast(date '2024-03-01' as varchar2(9)) from dual", "01-MAR-24"},
        {"select cast(timestamp '2024-01-31 01:02:03 -02:30' as varchar2(60)) from dual", "31-JAN-24 01.02.03.000000 AM -02:30"},
        {"select cast('abcdef' as varchar2(3)) from dual", "abc"},
        {"select cast('ab' as char(4)) || '|' from dual", "ab  |"},
        {"select cast(0.5 as varchar2(2)) from dual", ".5"},
        {"select cast(12345678901234567890123 as varchar2(23)) from dual", "12345678901234567890123"},
        // Numbers round to the scale, long ones digit for digit.
        {"select cast('12.345' as number(5,2)) from dual", "12.35"},
        {"select cast(-12.5 as integer) from dual", "-13"},
        {"select cast('123456789012345678901234.565' as number(30,2)) from dual", "123456789012345678901234.57"},
        {"select cast(999.95 as number(5,1)) from dual", "1000"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Scalar(QString::fromLatin1(c.sql)), QString::fromLatin1(c.result)) << c.sql;

    ExpectErrors([this](const QString& sql) { Scalar(sql); },
                 {{"select cast(999.96 as number(4,1)) from dual", "ORA-01438", nullptr},
                  {"select cast(12345 as varchar2(3)) from dual", "ORA-25137", nullptr},
                  {"select cast(1 as date) from dual", "ORA-00932", "expected DATE got NUMBER"},
                  {"select cast(ts as number) from tsn", "ORA-00932", "expected NUMBER got TIMESTAMP"},
                  {"select cast('x' as number) from dual", "ORA-01722", nullptr},
                  {"select cast(1 as clob) from dual", "ORA-03001", "CAST to CLOB"},
                  {"select cast(ts as timestamp with local time zone) from tsn", "ORA-03001", "CAST to TIMESTAMP(6) WITH LOCAL TIME ZONE"},
                  {"select cast(ts as timestamp with time zone) from tsn", "ORA-03001", "without a time zone"}});
}

TEST_F(StandinTimestampNine, DateAndTimestampCompareAsValues)
{
    // Oracle converts the DATE to a TIMESTAMP: the same instant is equal, and a fraction orders after it.
    session.ExecSQL(QStringLiteral("create table dts (id number, d date, t timestamp(9))"));
    // The four rows cover each outcome: row 1 is equal, row 2 has t half a second later, row 3 has
    // t one nanosecond before d, and row 4 is equal again.
    session.ExecSQL(QStringLiteral("insert into dts values (1, date '2024-01-01', timestamp '2024-01-01 00:00:00')"));
    session.ExecSQL(QStringLiteral("insert into dts values (2, date '2024-01-01', timestamp '2024-01-01 00:00:00.5')"));
    session.ExecSQL(QStringLiteral("insert into dts values (3, date '2024-01-02', timestamp '2024-01-01 23:59:59.999999999')"));
    // A DATE goes into the TIMESTAMP column here, so later comparisons show whether it is stored
    // like a value that was a timestamp from the start.
    session.ExecSQL(QStringLiteral("insert into dts values (4, date '2024-01-03', date '2024-01-03')"));
    struct TCase { const char* where; int count; };
    // Worked from the rows: "d <= t" holds for 1, 2 and 4, and "d = timestamp '2024-01-01
    // 00:00:00'" for 1 and 2, which share that date. The IN case finds the t of rows 1 and 4 among
    // the dates; the fractions of rows 2 and 3 keep them out.
    const TCase cases[] = {
        {"d = t", 2}, {"d < t", 1}, {"d <= t", 3}, {"d > t", 1}, {"t >= d", 3},
        {"t = date '2024-01-01'", 1}, {"d = timestamp '2024-01-01 00:00:00'", 2}, {"t <= date '2024-01-01'", 1},
        {"t = timestamp '2024-01-03 00:00:00'", 1}, {"t in (select d from dts)", 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from dts where ") + QLatin1String(c.where)).toInt(), c.count) << c.where;
    EXPECT_EQ(Scalar(QStringLiteral("select count(distinct t) from dts where t < date '2024-01-04'")), QStringLiteral("4"));
}

TEST_F(StandinTimestampNine, ColumnKeepsItsFractionalPrecisionRoundedAsOracleStores)
{
    // Both columns keep fewer digits than the values written below, so the insert itself has to
    // round.
    session.ExecSQL(QStringLiteral("create table ts6 (id number, t timestamp(6), z timestamp(3) with time zone)"));
    session.ExecSQL(QStringLiteral("insert into ts6 (id, t) values (1, timestamp '2024-01-01 00:00:00.1234565')"));
    // The half microsecond carries through seconds, minutes, hours, day and month into the next
    // year: 2025-01-01 00:00:00 is stored.
    session.ExecSQL(QStringLiteral("insert into ts6 (id, t) values (2, timestamp '2024-12-31 23:59:59.9999995')"));
    session.ExecSQL(QStringLiteral("insert into ts6 (id, t) values (3, date '2024-05-05')"));
    auto q = Query(QStringLiteral("insert into ts6 (id, t) values (4, :t)"), false);
    // 499 nanoseconds are less than half a microsecond, so the bound value is stored as midnight
    // exactly. This checks that binds are rounded like literals.
    q->ParamByName(QStringLiteral("t"))->SetValue(QVariant::fromValue(Reading("2018-11-04 00:00:00.000000499")));
    q->ExecSQL();
    // Three digits are kept here, so .12351 becomes .124, and the offset +02:00 must survive the
    // rounding.
    session.ExecSQL(QStringLiteral("insert into ts6 (id, z) values (5, to_timestamp_tz('2024-01-01 10:00:00.12351 +02:00',"
                                   " 'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM'))"));
    struct TCase { const char* sql; const char* result; };
    // Reading with FF9 shows more digits than the column keeps: the zeros at the end prove that
    // the stored value was rounded. The equality cases prove the same without any format.
    const TCase cases[] = {
        {"select to_char(t, 'YYYY-MM-DD HH24:MI:SS.FF9') from ts6 where id = 1", "2024-01-01 00:00:00.123457000"},
        {"select count(*) from ts6 where t = timestamp '2024-01-01 00:00:00.123457'", "1"},
        {"select to_char(t, 'YYYY-MM-DD HH24:MI:SS.FF9') from ts6 where id = 2", "2025-01-01 00:00:00.000000000"},
        {"select count(*) from ts6 where t = date '2024-05-05'", "1"},
        {"select count(*) from ts6 where t = timestamp '2018-11-04 00:00:00'", "1"},
        {"select to_char(z, 'HH24:MI:SS.FF9 TZH:TZM') from ts6 where id = 5", "10:00:00.124000000 +02:00"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Scalar(QString::fromLatin1(c.sql)), QString::fromLatin1(c.result)) << c.sql;
    // An update is stored as the column keeps it too.
    session.ExecSQL(QStringLiteral("update ts6 set t = t + interval '0.0000004' second where id = 1"));
    // .123457 plus .0000004 is .1234574, which rounds back to the value already there.
    EXPECT_EQ(Scalar(QStringLiteral("select to_char(t, 'SS.FF9') from ts6 where id = 1")), QStringLiteral("00.123457000"));
    session.ExecSQL(QStringLiteral("update ts6 set t = t + interval '0.0000005' second where id = 1"));
    // With .0000005 added the sum is .1234575, a half, and goes up to .123458.
    EXPECT_EQ(Scalar(QStringLiteral("select to_char(t, 'SS.FF9') from ts6 where id = 1")), QStringLiteral("00.123458000"));
}

TEST_F(StandinTimestampNine, ToTimestampTzReadsTheZoneTheGridFilterWrites)
{
    struct TCase { const char* sql; const char* result; };
    // The reading and its zone must come back as written. On 2024-03-31 Berlin clocks jump from
    // 02:00 to 03:00, so 02:30 is a time they never show, yet it has to stay 02:30. TZR also
    // accepts a plain offset, as the +05:45 case shows, and the last case has no format and so
    // relies on the session's default one.
    const TCase cases[] = {
        {"select to_char(to_timestamp_tz('2024-01-31 01:02:03 -02:30', 'YYYY-MM-DD HH24:MI:SS TZH:TZM'), 'YYYY-MM-DD HH24:MI:SS TZH:TZM')"
         " from dual", "2024-01-31 01:02:03 -02:30"},
        {"select to_char(to_timestamp_tz('2024-03-31 02:30:00.5 Europe/Berlin', 'YYYY-MM-DD HH24:MI:SS.FF TZR'), 'DD HH24:MI:SS.FF3 TZR')"
         " from dual", "31 02:30:00.500 Europe/Berlin"},
        {"select to_char(to_timestamp_tz('2024-01-31 01:02:03 +05:45', 'YYYY-MM-DD HH24:MI:SS TZR'), 'TZH:TZM') from dual", "+05:45"},
        {"select to_char(to_timestamp_tz('31-JAN-24 01.02.03.000001 PM +01:00'), 'HH24:MI:SS.FF6 TZR') from dual", "13:02:03.000001 +01:00"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Scalar(QString::fromLatin1(c.sql)), QString::fromLatin1(c.result)) << c.sql;
    // A text without any zone is declined as not supported, while an unknown region name is an
    // error in the value; the two codes keep these apart.
    ExpectErrors([this](const QString& sql) { Scalar(sql); },
                 {{"select to_timestamp_tz('2024-01-31 01:02:03', 'YYYY-MM-DD HH24:MI:SS') from dual", "ORA-03001", "TO_TIMESTAMP_TZ"},
                  {"select to_timestamp_tz('2024-01-31 01:02:03 Nowhere/Else', 'YYYY-MM-DD HH24:MI:SS TZR') from dual", "ORA-01882", nullptr}});
}

TEST_F(StandinTimestampNine, ToYmIntervalAndToDsIntervalReadTheSqlAndIsoForms)
{
    struct TCase { const char* sql; const char* result; };
    // ISO parts may exceed their usual range and are carried: P1Y14M is 12 + 14 = 26 months, or
    // 2-02, and PT25H is one day and one hour. The sign covers the whole interval, so '-0
    // 00:00:01' stays negative with zero days, but an interval of zero loses its minus. In the
    // last case one nanosecond takes id 5 over midnight.
    const TCase cases[] = {
        {"select to_yminterval('1-2') from dual", "+000000001-02"},
        {"select to_yminterval(' -3-11 ') from dual", "-000000003-11"},
        {"select to_yminterval('P1Y14M') from dual", "+000000002-02"},
        {"select to_yminterval('-0-0') from dual", "+000000000-00"},
        {"select to_dsinterval('3 04:05:06.25') from dual", "+000000003 04:05:06.250000000"},
        {"select to_dsinterval('-0 00:00:01') from dual", "-000000000 00:00:01.000000000"},
        {"select to_dsinterval('P1DT2H3M4.5S') from dual", "+000000001 02:03:04.500000000"},
        {"select to_dsinterval('PT25H') from dual", "+000000001 01:00:00.000000000"},
        {"select nvl(to_char(to_yminterval(null)), 'null') from dual", "null"},
        {"select to_char(ts + to_dsinterval('0 00:00:00.000000001'), 'YYYY-MM-DD HH24:MI:SS.FF9') from tsn where id = 5",
         "2018-11-04 00:00:00.000000000"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Scalar(QString::fromLatin1(c.sql)), QString::fromLatin1(c.result)) << c.sql;
    // An interval column keeps the value the function gives.
    session.ExecSQL(QStringLiteral("create table ivs (ym interval year(2) to month, ds interval day(2) to second(6))"));
    session.ExecSQL(QStringLiteral("insert into ivs values (to_yminterval('1-2'), to_dsinterval('3 04:05:06.25'))"));
    // The stored values are compared with other spellings of the same intervals, so the match has
    // to be made on the value and not on the text.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ivs where ym = to_yminterval('+01-02') and ds = to_dsinterval('P3DT4H5M6.25S')")),
              QStringLiteral("1"));
    // The SQL form has strict ranges where the ISO form carries over: 12 months or 25 hours are
    // refused here, although P1Y14M and PT25H were read above. 'P' and 'P1DT' fail because nothing
    // follows the designator.
    ExpectErrors([this](const QString& sql) { Scalar(sql); },
                 {{"select to_yminterval('1-12') from dual", "ORA-01867", nullptr},
                  {"select to_yminterval('P') from dual", "ORA-01867", nullptr},
                  {"select to_dsinterval('abc') from dual", "ORA-01867", nullptr},
                  {"select to_dsinterval('1 25:00:00') from dual", "ORA-01867", nullptr},
                  {"select to_dsinterval('P1DT') from dual", "ORA-01867", nullptr}});
}

} // namespace
