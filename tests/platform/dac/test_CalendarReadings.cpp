// Dates are readings, never local times: a DATE or TIMESTAMP that falls into a
// daylight-saving gap of the process's time zone is fetched, kept, sorted,
// written back and read again unchanged, under two zones with gaps at other
// dates.

#include <gtest/gtest.h>

#include "OraStandinSessionFixture.h"
#include "support/TimeZoneScope.h"

using namespace dac;

namespace {

class CalendarReadingsTest : public standintest::TOraStandinSessionTest {
protected:
    void CreateSchema() override
    {
        session.ExecSQL(QStringLiteral("create table cal (id number(9) primary key, d date, ts timestamp(3))"));
        // 02:30 does not exist on these days in Berlin (the first) and New York (the second).
        session.ExecSQL(QStringLiteral("insert into cal values (1, to_date('2024-03-31 02:30:00', 'YYYY-MM-DD HH24:MI:SS'), "
                                       "timestamp '2024-03-31 02:30:15.250')"));
        session.ExecSQL(QStringLiteral("insert into cal values (2, to_date('2024-03-10 02:30:00', 'YYYY-MM-DD HH24:MI:SS'), "
                                       "timestamp '2024-03-10 02:30:15.250')"));
    }
};

} // namespace

TEST_F(CalendarReadingsTest, DatesInADaylightSavingGapKeepTheirReadingUnderEveryZone)
{
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(zone);
        const testsupport::TTimeZoneScope scope(zone);
        auto q = Query(QStringLiteral("select c.rowid, c.id, c.d, c.ts from cal c order by c.id"));
        ASSERT_EQ(q->RecordCount(), 2);
        db::TField* d = q->FieldByName(QStringLiteral("D"));
        db::TField* ts = q->FieldByName(QStringLiteral("TS"));
        EXPECT_EQ(d->Value().toString(), QStringLiteral("2024-03-31 02:30:00"));
        EXPECT_EQ(ts->Value().toString(), QStringLiteral("2024-03-31 02:30:15.250"));
        EXPECT_EQ(d->AsDateTime().time(), QTime(2, 30));
        EXPECT_EQ(ts->AsDateTime().time(), QTime(2, 30, 15, 250));
        q->Next();
        EXPECT_EQ(d->Value().toString(), QStringLiteral("2024-03-10 02:30:00"));
        EXPECT_EQ(ts->AsDateTime(), QDateTime(QDate(2024, 3, 10), QTime(2, 30, 15, 250), Qt::UTC));

        // A local sort orders by reading.
        q->SetIndexFieldNames(QStringLiteral("D"));
        q->First();
        EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);

        // Written back and read again: the same reading on the server.
        q->Edit();
        d->SetValue(QVariant::fromValue(db::TCalendarValue::FromDate(QDate(2024, 3, 31), 2, 45)));
        q->Post();
        EXPECT_EQ(Scalar(QStringLiteral("select to_char(d, 'YYYY-MM-DD HH24:MI:SS') from cal where id = 2")),
                  QStringLiteral("2024-03-31 02:45:00"));
        EXPECT_EQ(d->Value().toString(), QStringLiteral("2024-03-31 02:45:00"));
        session.Rollback();
    }
}
