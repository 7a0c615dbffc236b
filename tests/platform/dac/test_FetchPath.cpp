// A query's fetch hands the driver's values straight into the dataset's packed rows. Every kind
// of value must read back as the driver contract's QVariant would after the field's conversion:
// a table of types, nulls, exact numbers of 38 digits, negative scaled numbers, dates, long and
// non-Latin-1 texts, read both through a query and through the driver's plain Fetch.

#include <gtest/gtest.h>

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSession.h"
#include "OraStandinSessionFixture.h"

using namespace dac;

namespace {

// The Greek and Japanese characters lie outside Latin-1, so a detour through Latin-1 anywhere on
// the way would change the text and fail the comparison.
const QString kNonLatin = QStringLiteral("Grüße, Καλημέρα, 日本");

// Fills table t with five rows covering the column kinds and offers DriverRows as a second way to
// read them, so a test can compare the dataset's values with the driver's own.
class FetchPathTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        // The number columns differ on purpose: the tests expect i as int and l as qlonglong, but
        // n, m and e as decimal text.
        session.ExecSQL(QStringLiteral(
            "create table t (k number(9), n number, s varchar2(800), c char(5), d date, m number(10,2), "
            "i number(5), l number(15), r raw(4), ts timestamp, f binary_double, e number)"));
        // The 38 digits of e fit neither a 64-bit integer nor a double exactly, so a shortcut
        // through either would show.
        session.ExecSQL(QStringLiteral(
            "insert into t values (1, 42, 'plain', 'ab', to_date('2024-02-29 23:59:58', 'YYYY-MM-DD HH24:MI:SS'), -0.05, "
            "-32768, 123456789012345, hextoraw('0AFF'), timestamp '1999-12-31 01:02:03.123456', 0.1, "
            "12345678901234567890123456789012345678)"));
        session.ExecSQL(QStringLiteral("insert into t (k) values (2)"));
        // rpad gives one x followed by 699 y. 99999999.99 is the largest value number(10,2) can
        // hold, and fifteen nines are the limit of number(15).
        session.ExecSQL(QStringLiteral(
            "insert into t values (3, -12345678.9, rpad('x', 700, 'y'), 'x', date '1900-01-01', 99999999.99, 0, "
            "-999999999999999, null, null, -2.5, -1234567890123456789012345678.9012345678)"));
        session.ExecSQL(QStringLiteral("insert into t (k, n, s, m, e) values (4, 0.001, '%1', 0, 0.0000001)").arg(kNonLatin));
        // Oracle stores '' as null, so s of row 5 must read back as null although the insert names
        // it.
        session.ExecSQL(QStringLiteral("insert into t (k, n, s, e) values (5, -0.000123, '', 100000000000000000000)"));
    }

    // The rows as the driver's plain Fetch gives them (the QVariant contract).
    std::vector<TOraRow> DriverRows(const QString& sql)
    {
        // Logs on through its own connection instead of borrowing the fixture's, so a test that
        // writes rows of its own has to commit them before calling this.
        auto connection = OraDriverFor(ServerString())->Attach(ServerString());
        connection->BeginSession(TOraLogon{QStringLiteral("scott"), QString(), QStringLiteral("tiger")});
        auto statement = connection->Prepare(sql);
        TOraBinds binds;
        statement->Execute(binds);
        std::vector<TOraRow> rows;
        // Fetch adds to rows and returns how many it added, so the loop ends at the first call
        // that adds none.
        while (statement->Fetch(2, rows) > 0) {}
        return rows;
    }
};

// One way of opening the query; What only labels the failure messages.
struct TFetchOptions {
    const char* What;
    bool FieldsAsString;
    bool UniDirectional;
    int FetchRows;
};

class FetchPathCases : public FetchPathTest, public ::testing::WithParamInterface<TFetchOptions> {};

// Takes the driver's rows first and then walks the dataset beside them, comparing each field's
// type and value under the fetch options of the case.
TEST_P(FetchPathCases, EveryValueReadsBackAsTheDriverContractGivesIt)
{
    const TFetchOptions& o = GetParam();
    const QString sql = QStringLiteral("select * from t order by k");
    const std::vector<TOraRow> rows = DriverRows(sql);
    ASSERT_EQ(rows.size(), 5u);
    TOraQuery q;
    q.SetSession(&session);
    q.SetSQL(sql);
    q.Options().FieldsAsString = o.FieldsAsString;
    q.SetUniDirectional(o.UniDirectional);
    q.SetFetchRows(o.FetchRows);
    q.Open();
    size_t r = 0;
    for (q.First(); !q.Eof(); q.Next(), ++r) {
        // Stops the test before rows[r] is read past its end, should the dataset give more rows
        // than the driver.
        ASSERT_LT(r, rows.size());
        ASSERT_EQ(q.Fields().Count(), int(rows[r].size()));
        for (int i = 0; i < q.Fields().Count(); ++i) {
            db::TField* f = q.Fields()[i];
            // The field converts the driver's value itself, so the expectation follows the field's
            // type in typed and in text mode without a second table of expected values.
            QVariant expected = f->ConvertValue(rows[r][size_t(i)]);
            // A char(5) comes from the driver padded with blanks, 'ab' as "ab" and three spaces,
            // while the dataset field gives it trimmed.
            if (f->FieldName() == QLatin1String("C") && expected.isValid())
                expected = expected.toString().trimmed();   // TrimFixedChar
            // In text mode a raw reads as upper-case hex: the bytes 0A FF become "0AFF".
            if (f->FieldName() == QLatin1String("R") && o.FieldsAsString && expected.isValid())
                expected = QString::fromLatin1(rows[r][size_t(i)].toByteArray().toHex().toUpper());
            const QVariant got = f->Value();
            // The type is checked apart from the value because QVariant can call numbers of
            // different types equal, such as int 0 and qlonglong 0.
            EXPECT_EQ(got.metaType(), expected.metaType()) << o.What << " row " << r << ' ' << f->FieldName().toStdString();
            EXPECT_EQ(got, expected) << o.What << " row " << r << ' ' << f->FieldName().toStdString() << ": "
                                     << got.toString().left(50).toStdString() << " / " << expected.toString().left(50).toStdString();
        }
    }
    // Catches a dataset that ends early; the check inside the loop catches one that runs too long.
    EXPECT_EQ(r, rows.size());
}

// Two rows per fetch spread the five rows over several batches, while 25 has room for all of them
// in one.
INSTANTIATE_TEST_SUITE_P(Options, FetchPathCases,
                         ::testing::Values(TFetchOptions{"typed fields", false, false, 2},
                                           TFetchOptions{"fields as text", true, false, 25},
                                           TFetchOptions{"forward only", false, true, 2}));

// Checks against literal values, which the comparison with the driver cannot do: an error shared
// by both paths would pass there.
TEST_F(FetchPathTest, ExactNumbersDatesAndTextsKeepTheirValues)
{
    auto q = Query(QStringLiteral("select * from t order by k"));
    // Reads from the current record, so the same call gives the next row's value after each
    // q->Next().
    auto v = [&](const char* field) { return q->FieldByName(QString::fromLatin1(field))->Value(); };
    EXPECT_EQ(v("N"), QStringLiteral("42"));
    EXPECT_EQ(v("M"), QStringLiteral("-0.05"));
    EXPECT_EQ(v("I"), -32768);
    EXPECT_EQ(v("L"), qlonglong(123456789012345));
    EXPECT_EQ(v("E"), QStringLiteral("12345678901234567890123456789012345678"));
    EXPECT_EQ(v("C"), QStringLiteral("ab"));
    EXPECT_EQ(v("D"), QVariant::fromValue(db::TCalendarValue::FromDate(QDate(2024, 2, 29), 23, 59, 58)));
    EXPECT_EQ(v("R"), QByteArray("\x0a\xff", 2));
    q->Next();
    // Row 2 was inserted with k alone, so each other field must be null.
    for (db::TField* f : q->Fields())
        if (f->FieldName() != QLatin1String("K")) { EXPECT_TRUE(f->IsNull()) << f->FieldName().toStdString(); }
    q->Next();
    EXPECT_EQ(v("N"), QStringLiteral("-12345678.9"));
    EXPECT_EQ(v("S"), QStringLiteral("x") + QString(699, u'y'));
    EXPECT_EQ(v("M"), QStringLiteral("99999999.99"));
    EXPECT_EQ(v("L"), qlonglong(-999999999999999));
    EXPECT_EQ(v("E"), QStringLiteral("-1234567890123456789012345678.9012345678"));
    EXPECT_EQ(v("D"), QVariant::fromValue(db::TCalendarValue::FromDate(QDate(1900, 1, 1))));
    q->Next();
    EXPECT_EQ(v("N"), QStringLiteral("0.001"));
    EXPECT_EQ(v("S"), kNonLatin);
    // The column's scale of 2 does not pad the text: zero reads as "0", not "0.00".
    EXPECT_EQ(v("M"), QStringLiteral("0"));
    // Small numbers stay in plain decimal notation, without an exponent.
    EXPECT_EQ(v("E"), QStringLiteral("0.0000001"));
    q->Next();
    EXPECT_EQ(v("N"), QStringLiteral("-0.000123"));
    EXPECT_TRUE(q->FieldByName(QStringLiteral("S"))->IsNull());   // the empty text is null
    EXPECT_EQ(v("E"), QStringLiteral("100000000000000000000"));
}

// U+FEFF is an ordinary character inside a value: a text that begins with it reads back with
// it, through the packed rows, the fields-as-text path and the driver's own rows, and a value
// read and written back keeps it.
TEST_F(FetchPathTest, ATextBeginningWithZeroWidthNoBreakSpaceKeepsIt)
{
    const QString bom(QChar(0xFEFF));
    // One mark before text, two marks in a row, and a mark alone, which would turn into an empty
    // text if it were dropped.
    const QStringList values = {bom + QStringLiteral("ab"), bom + bom + QStringLiteral("x") + kNonLatin, bom};
    session.ExecSQL(QStringLiteral("create table z (k number(9), v varchar2(100))"));
    for (int k = 0; k < values.size(); ++k) {
        TOraSQL ins;
        ins.SetSession(&session);
        ins.SetSQL(QStringLiteral("insert into z values (:k, :v)"));
        ins.ParamByName(QStringLiteral("k"))->SetAsInteger(k);
        ins.ParamByName(QStringLiteral("v"))->SetAsString(values[k]);
        ins.Execute();
    }
    session.Commit();   // the driver's rows come through a session of their own
    // length(v) is counted by the server, so a mark lost while writing shows apart from one lost
    // while reading. The characters used take one UTF-16 unit each, so the count equals
    // QString::size(): 3 for the first value.
    const QString sql = QStringLiteral("select v, length(v) n from z order by k");
    for (bool asText : {false, true}) {
        TOraQuery q;
        q.SetSession(&session);
        q.SetSQL(sql);
        q.Options().FieldsAsString = asText;
        q.Open();
        int k = 0;
        for (q.First(); !q.Eof(); q.Next(), ++k) {
            EXPECT_EQ(q.FieldByName(QStringLiteral("V"))->AsString(), values[k]) << asText << ' ' << k;
            EXPECT_EQ(q.FieldByName(QStringLiteral("N"))->AsInteger(), values[k].size()) << k;
        }
        EXPECT_EQ(k, values.size());
    }
    const std::vector<TOraRow> rows = DriverRows(sql);
    ASSERT_EQ(rows.size(), size_t(values.size()));
    for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k][0].toString(), values[int(k)]) << k;
    // The server appends to its stored value, so the mark must have survived there for the result
    // to begin with it.
    session.ExecSQL(QStringLiteral("update z set v = v || 'c' where k = 0"));
    auto q = Query(QStringLiteral("select v from z where k = 0"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("V"))->AsString(), values[0] + QStringLiteral("c"));
}

// A conversion error in the middle of the result must reach the caller and still leave the rows
// fetched earlier readable.
TEST_F(FetchPathTest, AFetchFailingOnTheServerKeepsTheRowsBefore)
{
    session.ExecSQL(QStringLiteral("create table w (k number(9), v varchar2(20))"));
    session.ExecSQL(QStringLiteral("insert into w values (1, '5')"));
    session.ExecSQL(QStringLiteral("insert into w values (2, '7')"));
    session.ExecSQL(QStringLiteral("insert into w values (3, 'five')"));
    TOraQuery q;
    q.SetSession(&session);
    // No sort: the server meets the bad value only when the fetch reaches it.
    q.SetSQL(QStringLiteral("select k, to_number(v) n from w"));
    // With one row per fetch, rows 1 and 2 arrive in fetches of their own before the one that
    // meets 'five' fails.
    q.SetFetchRows(1);
    q.Open();
    EXPECT_THROW(q.FetchAll(), rtl::Exception);
    ASSERT_EQ(q.RecordCount(), 2);
    // The dataset stays usable after the exception: Last lands on row 2, the last one that arrived
    // whole.
    q.Last();
    EXPECT_EQ(q.FieldByName(QStringLiteral("K"))->AsInteger(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("N"))->AsString(), QStringLiteral("7"));
}

} // namespace
