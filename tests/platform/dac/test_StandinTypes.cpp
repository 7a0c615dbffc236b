// Values and types on the stand-in server: NUMBER keeps its 38 digits, and
// the type of a select item is what the statement says, never what the first
// row happens to look like.

#include "test_StandinFixture.h"

#include "platform/dac/standin/StandinValues.h"
#include "platform/data/RowValues.h"

#include <cmath>

using namespace standintest;

namespace {

class StandinTypes : public TStandinFixture {};

TEST_F(StandinTypes, NumbersKeepEveryDigit)
{
    struct Case { const char* literal; const char* fetched; };
    const Case cases[] = {
        {"12345678901234567890.123456789", "12345678901234567890.123456789"},
        {"-12345678901234567890.123456789", "-12345678901234567890.123456789"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {"0.12345678901234567890123456789", "0.12345678901234567890123456789"},
        {"1.5e30", "1500000000000000000000000000000"},
        {"123.450", "123.45"},
        {"7", "7"},
    };
    for (const Case& c : cases) {
        const TResult r = Query(*Conn, QStringLiteral("select %1 from dual").arg(QLatin1String(c.literal)));
        EXPECT_EQ(r.At(0, 0), QVariant(QString::fromLatin1(c.fetched))) << c.literal;
        EXPECT_EQ(r.Columns[0].TypeCode, OraType::NUMBER) << c.literal;
    }
    Exec(*Conn, QStringLiteral("create table n (id number(3), v number(38,10), w number)"));
    Exec(*Conn, QStringLiteral("insert into n values (1, 1234567890123456789012345678.1234567891, 12345678901234567890123)"));
    Exec(*Conn, QStringLiteral("insert into n values (2, :v, :w)"),
         {In("v", QStringLiteral("-9876543210987654321098765432.0123456789"), OraType::NUMBER), In("w", QStringLiteral("0.5"), OraType::NUMBER)});
    EXPECT_EQ(Query(*Conn, QStringLiteral("select v, w from n order by id")).Rows,
              (QList<QVariantList>{{"1234567890123456789012345678.1234567891", "12345678901234567890123"},
                                   {"-9876543210987654321098765432.0123456789", "0.5"}}));
    // Equal values find each other; arithmetic is approximate.
    EXPECT_EQ(Query(*Conn, QStringLiteral("select id from n where w = 12345678901234567890123")).Rows, (QList<QVariantList>{{"1"}}));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select w * 2 from n where id = 2")).At(0, 0), QVariant(QStringLiteral("1")));
    // Beyond the column's precision.
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("insert into n (id) values (1000)")); }), 1438);
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("insert into n (id, v) values (3, 123456789012345678901234567890)")); }), 1438);
    EXPECT_EQ(Code([&] { Exec(*Conn, QStringLiteral("update n set id = -1000")); }), 1438);
    Exec(*Conn, QStringLiteral("insert into n (id) values (-999)"));
}

TEST(StandinNumberText, CanonicalFormsAndWhatNeedsDigits)
{
    using dac::standin::ExactNumberText;
    using dac::standin::NeedsExactDigits;
    EXPECT_EQ(ExactNumberText(QStringLiteral("+00012.3400")), QStringLiteral("12.34"));
    EXPECT_EQ(ExactNumberText(QStringLiteral(".5")), QStringLiteral("0.5"));
    EXPECT_EQ(ExactNumberText(QStringLiteral("-1.25e-3")), QStringLiteral("-0.00125"));
    EXPECT_EQ(ExactNumberText(QStringLiteral("2E3")), QStringLiteral("2000"));
    EXPECT_EQ(ExactNumberText(QStringLiteral("0.000")), QStringLiteral("0"));
    EXPECT_EQ(ExactNumberText(QStringLiteral("1x")), QString());
    EXPECT_FALSE(NeedsExactDigits(QStringLiteral("9223372036854775807")));
    EXPECT_TRUE(NeedsExactDigits(QStringLiteral("9223372036854775808")));
    EXPECT_FALSE(NeedsExactDigits(QStringLiteral("0.123456789012345")));
    EXPECT_TRUE(NeedsExactDigits(QStringLiteral("0.1234567890123456")));
}

TEST(StandinNumberText, RealsAndTheirPartsSayTheSame)
{
    // NumberParts gives the fetch its scaled integer; NumberText the text the contract carries.
    struct Case { double value; const char* text; bool parts; };
    const Case cases[] = {
        {0.1, "0.1", true},
        {-0.05, "-0.05", true},
        {0.30000000000000004, "0.3", false},
        {-12345678.9, "-12345678.9", true},
        {99999999.99, "99999999.99", true},
        {123456789.123456789, "123456789.123457", false},
        {0.001, "0.001", true},
        {-2.5e14, "-250000000000000", true},
        {9.2e18 - 2048, "9199999999999997952", true},
        {0.0000001, "0.0000001", true},
        {-0.00000000001, "-1e-11", false},
        {1e20, "100000000000000000000", false},
        {1234567890123456.5, "1234567890123456.5", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dac::standin::NumberText(c.value), QString::fromLatin1(c.text)) << c.text;
        qint64 mantissa = 0;
        int scale = 0;
        EXPECT_EQ(dac::standin::NumberParts(c.value, mantissa, scale), c.parts) << c.text;
        if (c.parts) { EXPECT_EQ(db::DecimalText(mantissa, scale), QString::fromLatin1(c.text)) << c.text; }
    }
}

TEST(StandinNumberText, PartsWriteWhatFifteenDigitsSay)
{
    // Against Qt's own 15-digit writing, over short decimals and arbitrary reals alike.
    quint64 seed = 88172645463325252ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int k = 0; k < 20000; ++k) {
        const quint64 r = next();
        double value = 0;
        switch (k % 4) {
        case 0: value = double(qint64(r % 2000000001) - 1000000000) / 100; break;
        case 1: value = double(qint64(r % 20000000001ull) - 10000000000ll) / std::pow(10.0, double(r % 10)); break;
        case 2: value = double(r >> 11) / double(1ull << 53) * std::pow(10.0, double(r % 14)); break;
        default: value = -double(r >> 11) / 3.0 / std::pow(10.0, double(r % 6)); break;
        }
        qint64 mantissa = 0;
        int scale = 0;
        if (!dac::standin::NumberParts(value, mantissa, scale)) continue;
        const QString qt = value == std::trunc(value) ? QString::number(qint64(value)) : QString::number(value, 'g', 15);
        EXPECT_EQ(db::DecimalText(mantissa, scale), qt) << qt.toStdString();
    }
}

TEST(StandinDateParts, OnlyTheStoredDateFormWithAValidDate)
{
    struct Case { const char* text; bool ok; int y, mo, d, second; };
    const Case cases[] = {
        {"2024-02-29T23:59:58", true, 2024, 2, 29, 86398},
        {"1900-01-01 00:00:00", true, 1900, 1, 1, 0},
        {"2023-02-29T00:00:00", false, 0, 0, 0, 0},
        {"2024-01-01T24:00:00", false, 0, 0, 0, 0},
        {"0000-01-01T00:00:00", false, 0, 0, 0, 0},
        {"2024-01-01", false, 0, 0, 0, 0},
        {"2024-01-01T00:00:00.5", false, 0, 0, 0, 0},
        {"2024-01-0xT00:00:00", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        qint32 day = 0;
        int second = -1;
        const QByteArray text(c.text);
        EXPECT_EQ(dac::standin::DateParts(text.constData(), text.size(), day, second), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(QDate::fromJulianDay(day), QDate(c.y, c.mo, c.d)) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

TEST_F(StandinTypes, ExpressionTypesComeFromTheStatement)
{
    Exec(*Conn, QStringLiteral("create table e (code varchar2(30), hired date, sal number(7,2))"));
    Exec(*Conn, QStringLiteral("insert into e values ('2024-01-02T03:04:05', date '2020-05-06', 100)"));
    struct Case { const char* item; int type; };
    const Case cases[] = {
        {"'2024-01-02T03:04:05'", OraType::CHAR},
        {"code", OraType::VARCHAR2},
        {"nvl(code, 'x')", OraType::VARCHAR2},
        {"upper(code)", OraType::VARCHAR2},
        {"to_char(hired, 'YYYY-MM-DD\"T\"HH24:MI:SS')", OraType::VARCHAR2},
        {"max(code)", OraType::VARCHAR2},
        {"code || ''", OraType::VARCHAR2},
        {"case when sal > 0 then code end", OraType::VARCHAR2},
        {"max(hired)", OraType::DATE},
        {"trunc(hired)", OraType::DATE},
        {"hired + 1", OraType::DATE},
        {"sysdate", OraType::DATE},
        {"to_date('2024-01-02', 'YYYY-MM-DD')", OraType::DATE},
        {"date '2024-01-02'", OraType::DATE},
        {"(select max(hired) from e)", OraType::DATE},
        {"cast(sal as varchar2(10))", OraType::VARCHAR2},
        {"cast(code as date)", OraType::DATE},
        {"count(*)", OraType::NUMBER},
        {"nvl(sal, 0)", OraType::NUMBER},
        {"sal * 2", OraType::NUMBER},
        {"hired - date '2020-01-01'", OraType::NUMBER},
        {"length(code)", OraType::NUMBER},
    };
    for (const Case& c : cases) {
        for (const char* where : {"", " where 1 = 0"}) {   // with a row to look at and without
            const QString sql = QStringLiteral("select %1 x from e%2").arg(QString::fromUtf8(c.item), QLatin1String(where));
            QString message;
            TResult r;
            ASSERT_EQ(Code([&] { r = Query(*Conn, sql); }, &message), 0) << sql.toStdString() << " " << message.toStdString();
            EXPECT_EQ(r.Columns[0].TypeCode, c.type) << sql.toStdString();
        }
    }
    EXPECT_EQ(Query(*Conn, QStringLiteral("select nvl(code, 'x') from e")).At(0, 0), QVariant(QStringLiteral("2024-01-02T03:04:05")));
    // Items around a "*" keep their types.
    const TResult star = Query(*Conn, QStringLiteral("select sysdate d, e.*, code || 'x' c, sal + 1 s from e where 1 = 0"));
    ASSERT_EQ(star.Columns.size(), 6u);
    EXPECT_EQ(star.Columns[0].TypeCode, OraType::DATE);
    EXPECT_EQ(star.Columns[2].TypeCode, OraType::DATE);
    EXPECT_EQ(star.Columns[4].TypeCode, OraType::VARCHAR2);
    EXPECT_EQ(star.Columns[5].TypeCode, OraType::NUMBER);
    // A view records the types its select list says, and a query on it finds them.
    Exec(*Conn, QStringLiteral("create view v as select code || '' c, nvl(hired, sysdate) d, sal * 2 s from e"));
    EXPECT_EQ(Query(*Conn, QStringLiteral("select column_name, data_type from user_tab_columns where table_name = 'V' order by column_id")).Rows,
              (QList<QVariantList>{{"C", "VARCHAR2"}, {"D", "DATE"}, {"S", "NUMBER"}}));
    const TResult all = Query(*Conn, QStringLiteral("select * from v where 1 = 0"));
    ASSERT_EQ(all.Columns.size(), 3u);
    EXPECT_EQ(all.Columns[0].TypeCode, OraType::VARCHAR2);
    EXPECT_EQ(all.Columns[1].TypeCode, OraType::DATE);
    EXPECT_EQ(all.Columns[2].TypeCode, OraType::NUMBER);
}

} // namespace
