// The calendar value: one text form both ways, precision and zones kept, and never a conversion
// through the machine's time zone.

#include <gtest/gtest.h>


#include "support/TimeZoneScope.h"
#include "platform/data/CalendarValue.h"
#include "platform/data/DB.h"

using db::TCalendarValue;

namespace {

TEST(CalendarValue, TextFormRoundTrips)
{
    struct TCase { const char* text; TCalendarValue value; };
    const TCase cases[] = {
        {"2024-03-31 02:30:00", TCalendarValue::FromDate(QDate(2024, 3, 31), 2, 30)},
        {"2024-03-31 02:30:00.123456789", TCalendarValue::FromTimestamp(QDate(2024, 3, 31), 2, 30, 0, 123456789, 9)},
        {"2024-03-31 02:30:00.120", TCalendarValue::FromTimestamp(QDate(2024, 3, 31), 2, 30, 0, 120000000, 3)},
        {"2024-03-31 02:30:00", TCalendarValue::FromTimestamp(QDate(2024, 3, 31), 2, 30, 0, 0, 9)},
        {"2024-06-01 08:00:00.5 +05:30", TCalendarValue::FromTimestamp(QDate(2024, 6, 1), 8, 0, 0, 500000000, 1).WithOffset(330)},
        {"1999-12-31 23:59:59 -08:00", TCalendarValue::FromTimestamp(QDate(1999, 12, 31), 23, 59, 59, 0, 0).WithOffset(-480)},
        {"2024-10-27 02:30:00 Europe/Berlin", TCalendarValue::FromTimestamp(QDate(2024, 10, 27), 2, 30, 0, 0, 0).WithRegion("Europe/Berlin")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.ToText(), QString::fromLatin1(c.text));
        const TCalendarValue back = TCalendarValue::FromText(c.value.ToText(), c.value.Kind());
        EXPECT_EQ(back.ToText(), c.value.ToText());
        EXPECT_EQ(back.Compare(c.value), 0) << c.text;
        EXPECT_EQ(back.HasZone(), c.value.HasZone()) << c.text;
    }
}

TEST(CalendarValue, ReadsOtherFormsAndRefusesBadTexts)
{
    EXPECT_EQ(TCalendarValue::FromText("2024-03-31T02:30:15").ToText(), QStringLiteral("2024-03-31 02:30:15"));
    EXPECT_EQ(TCalendarValue::FromText("2024-03-31").ToText(), QStringLiteral("2024-03-31 00:00:00"));
    EXPECT_EQ(TCalendarValue::FromText("2024-03-31 02:30:00Z").OffsetMinutes(), 0);
    EXPECT_TRUE(TCalendarValue::FromText("2024-03-31 02:30:00Z").HasZone());
    struct TCase { const char* text; const char* reading; int offset; bool zoned; };
    const TCase good[] = {
        {" 2024-3-1 7:05 ", "2024-03-01 07:05:00", 0, false},
        {"2024-03-31 02:30:00,25", "2024-03-31 02:30:00.250000", 0, false},
        {"2024-03-31 02:30:00.5 +02:00", "2024-03-31 02:30:00.5", 120, true},
        {"2024-03-31 02:30:00-5:30", "2024-03-31 02:30:00.000000", -330, true},
        {"2024-03-31 02:30 Europe/Berlin", "2024-03-31 02:30:00.000000", 0, true},
        {"2024-03-31 Etc/GMT+2", "2024-03-31 00:00:00.000000", 0, true},
        {"2024-03-31 Z", "2024-03-31 00:00:00.000000", 0, true},
        {"2024-03-31 Zulu", "2024-03-31 00:00:00.000000", 0, true},
    };
    for (const TCase& c : good) {
        const TCalendarValue v = TCalendarValue::FromText(c.text);
        ASSERT_TRUE(v.IsValid()) << c.text;
        EXPECT_TRUE(v.ToText().startsWith(QString::fromLatin1(c.reading).left(19))) << c.text << " " << v.ToText().toStdString();
        EXPECT_EQ(v.HasZone(), c.zoned) << c.text;
        EXPECT_EQ(v.OffsetMinutes(), c.offset) << c.text;
    }
    EXPECT_EQ(TCalendarValue::FromText("2024-03-31 02:30:00,25").Nanosecond(), 250000000);
    for (const char* bad : {"", "2024-02-30", "2024-13-01", "2024-01-01 24:00:00", "31.03.2024", "2024-01-01 10:00:00.1234567890",
                            "2024-01-01 garbage here", "12024-01-01", "2024-01-01 123:00", "2024-01-01 12:000", "2024-01-01 12:00:5",
                            "2024-01-01 12:00Zulu", "2024-01-01TEurope", "2024-01-01 12:00 +2", "2024-01-01 1:00:00.5x"})
        EXPECT_FALSE(TCalendarValue::FromText(bad).IsValid()) << bad;
}

TEST(CalendarValue, AQDateTimeIsAReadingNeverALocalTime)
{
    const testsupport::TTimeZoneScope zone("Europe/Berlin");
    const TCalendarValue gap = TCalendarValue::FromDate(QDate(2024, 3, 31), 2, 30);
    const QDateTime carrier = gap.ToDateTime();
    EXPECT_EQ(carrier.timeSpec(), Qt::UTC);
    EXPECT_EQ(carrier.time(), QTime(2, 30));
    EXPECT_EQ(TCalendarValue::FromDateTime(carrier).ToText(), QStringLiteral("2024-03-31 02:30:00"));
    // Through QVariant the conversions give the same reading.
    const QVariant v = QVariant::fromValue(gap);
    EXPECT_EQ(v.toString(), QStringLiteral("2024-03-31 02:30:00"));
    EXPECT_EQ(v.toDateTime().time(), QTime(2, 30));
}

TEST(CalendarValue, KindAndPrecisionCutTheFraction)
{
    const TCalendarValue nine = TCalendarValue::FromTimestamp(QDate(2024, 1, 1), 0, 0, 1, 987654321, 9);
    EXPECT_EQ(nine.WithKind(TCalendarValue::ckTimestamp, 3).ToText(), QStringLiteral("2024-01-01 00:00:01.987"));
    EXPECT_EQ(nine.WithKind(TCalendarValue::ckDate).ToText(), QStringLiteral("2024-01-01 00:00:01"));
    EXPECT_LT(nine.WithKind(TCalendarValue::ckDate).Compare(nine), 0);
    EXPECT_NE(nine, nine.WithOffset(0));
}

} // namespace

namespace {

TEST(CalendarValue, ADayWithoutALocalMidnightConvertsToItsReading)
{
    for (const auto& z : testsupport::ZonesWithoutMidnight) {
        SCOPED_TRACE(z.Zone);
        const testsupport::TTimeZoneScope zone(z.Zone);
        const QDate day(z.Year, z.Month, z.Day);
        const QString text = day.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
        for (const TCalendarValue::TKind kind : {TCalendarValue::ckDate, TCalendarValue::ckTimestamp}) {
            const TCalendarValue v = TCalendarValue::FromVariant(QVariant(day), kind);
            ASSERT_TRUE(v.IsValid());
            EXPECT_EQ(v.Kind(), kind);
            EXPECT_EQ(v.ToText(), text);
        }
        EXPECT_EQ(TCalendarValue::FromVariant(QVariant(QTime(0, 0, 5))).ToText(), QStringLiteral("1899-12-30 00:00:05"));
        // Back out of a QVariant as a date, and as a field value.
        const QVariant held = QVariant::fromValue(TCalendarValue::FromDate(day));
        EXPECT_EQ(held.toDate(), day);
        EXPECT_EQ(db::ValueAsDateTime(QVariant(day)), TCalendarValue::Carrier(day, QTime(0, 0)));
    }
}

} // namespace
