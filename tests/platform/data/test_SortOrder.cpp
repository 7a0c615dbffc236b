// The local sort's order for a table of awkward values: nulls (first ascending, last
// descending), equal keys keeping the fetched order, NUMBERs of 38 digits, negative zero, dates
// before 1900, texts of mixed case and beyond ASCII (ordered ignoring case, then by case), a
// text too long to be held inline. The same order whether the rows came through the typed
// fetch path (packed in the row arena) or were appended by hand (each value converted), and
// whether the view is filtered or a record joins a sorted view.

#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// ID, T (text), N (NUMBER), D (date and time), F (binary double); ID is the fetched order.
QVariantList Row(int id, const QVariant& t, const char* n, const QVariant& d, const QVariant& f)
{
    return {id, t, n ? QVariant(QString::fromLatin1(n)) : QVariant(), d, f};
}

QVariant Day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QVariant::fromValue(TCalendarValue::FromDate(QDate(y, m, d), hh, mm, ss));
}

const std::vector<QVariantList>& Rows()
{
    static const std::vector<QVariantList> rows = {
        Row(1, "b", "5", Day(1899, 12, 31), 1.5),
        Row(2, QVariant(), nullptr, QVariant(), QVariant()),
        Row(3, "B", "-0", Day(1600, 2, 29, 12), -0.0),
        Row(4, "a", "12345678901234567890123456789012345678", Day(2020, 1, 1), 0.0),
        Row(5, QString::fromUtf8("\u00c9"), "12345678901234567890123456789012345677", Day(1899, 12, 31, 0, 0, 1), -1e300),
        Row(6, QString::fromUtf8("\u00e9"), "-12345678901234567890123456789012345678", Day(1899, 12, 31), 1e-300),
        Row(7, "b", "5", Day(2020, 1, 1), 1.5),
        Row(8, "10", "0.001", Day(1900, 1, 1), -2.0),
        Row(9, "9", "0", QVariant(), QVariant()),
        Row(10, "Ab", "-5.5", Day(1000, 6, 15), -0.0),
        Row(11, QString::fromUtf8("\u03a9mega"), "99999999999999999999", Day(2000, 2, 29, 23, 59, 59), 2.0),
        Row(12, QString::fromUtf8("\u03c9mega"), "0.0000000000000000000000000000001", Day(1899, 12, 30, 23, 59, 59), 1e300),
        Row(13, QString(520, u'a'), "-0.001", Day(1970, 1, 1), -1e-300),
        Row(14, "", nullptr, Day(1969, 12, 31, 23, 59, 59), 0.0),
        Row(15, QVariant(), "123456789012345678.9", Day(1600, 2, 29, 11, 59, 59), -1.5),
    };
    return rows;
}

void Define(TDataSet& ds)
{
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("ID", ftInteger);
    ds.FieldDefs().Add("T", ftString, 600);
    ds.FieldDefs().Add("N", ftOraNumber);
    ds.FieldDefs().Add("D", ftDateTime);
    ds.FieldDefs().Add("F", ftFloat);
}

// The rows through the typed fetch path, as a query's driver hands them.
class TFetchedRows : public TDataSet {
protected:
    void InternalOpen() override
    {
        Define(*this);
        FNext = 0;
        SetCursorExhausted(false);
    }
    int FetchRecords(int maxCount) override
    {
        int n = 0;
        for (; n < maxCount && FNext < Rows().size(); ++n) {
            const QVariantList& r = Rows()[FNext++];
            BeginFetchedRow();
            FetchedDecimal(r[0].toInt(), 0);
            if (r[1].isNull()) FetchedNull();
            else {
                const QByteArray t = r[1].toString().toUtf8();
                FetchedText(t.constData(), t.size());
            }
            bool fits = false;
            const qint64 whole = r[2].toString().toLongLong(&fits);
            if (r[2].isNull()) FetchedNull();
            else if (fits) FetchedDecimal(whole, 0);
            else if (r[2].toString() == "0.001") FetchedDecimal(1, 3);
            else if (r[2].toString() == "-5.5") FetchedDecimal(-55, 1);
            else FetchedValue(r[2]);
            if (r[3].isNull()) FetchedNull();
            else {
                const auto c = r[3].value<TCalendarValue>();
                FetchedDate(qint32(c.Date().toJulianDay()), c.Hour() * 3600 + c.Minute() * 60 + c.Second());
            }
            if (r[4].isNull()) FetchedNull();
            else FetchedValue(r[4]);
            EndFetchedRow();
        }
        if (FNext >= Rows().size()) SetCursorExhausted(true);
        return n;
    }

private:
    size_t FNext = 0;
};

QString Ids(TDataSet& ds)
{
    QStringList ids;
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) ids << ds.FieldByName("ID")->AsString();
    ds.EnableControls();
    return ids.join(u' ');
}

struct TCase {
    const char* Order;
    const char* Filter;
    const char* Expected;
};

const TCase kCases[] = {
    {"T", "", "2 15 14 8 9 4 13 10 3 1 7 5 6 11 12"},
    {"T DESC", "", "12 11 6 5 1 7 3 10 13 4 9 8 14 2 15"},
    {"N", "", "2 14 6 10 13 3 9 12 8 1 7 15 11 5 4"},
    {"N DESC", "", "4 5 11 15 1 7 8 12 3 9 13 10 6 2 14"},
    {"D", "", "2 9 10 15 3 12 1 6 5 8 14 13 11 4 7"},
    {"D DESC", "", "4 7 11 13 14 8 5 1 6 12 3 15 10 2 9"},
    {"F", "", "2 9 5 8 15 13 3 4 10 14 6 1 7 11 12"},
    {"F DESC", "", "12 11 1 7 6 3 4 10 14 13 15 8 5 2 9"},
    {"N;T DESC", "", "14 2 6 10 13 3 9 12 8 1 7 15 11 5 4"},
    {"D DESC;F", "", "4 7 11 13 14 8 5 6 1 12 3 15 10 2 9"},
    {"T", "F > 0", "1 7 6 11 12"},
    {"N DESC", "T < 'b'", "4 8 3 9 13 10 14"},
};

class SortOrder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            Data = &Fetched;
        } else {
            Define(Table);
            Table.CreateDataSet();
            for (const QVariantList& r : Rows()) Table.AppendRecord(r);
            Data = &Table;
        }
        Data->Open();
    }

    TFetchedRows Fetched;
    TMemTableEh Table;
    TDataSet* Data = nullptr;
};

TEST_P(SortOrder, TrickyValuesSortAsTheirKindOrdersThemAndTiesKeepTheFetchedOrder)
{
    ASSERT_EQ(Ids(*Data), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15");
    for (const TCase& c : kCases) {
        SCOPED_TRACE(std::string(c.Order) + " / " + c.Filter);
        Data->SetFilter(QString::fromLatin1(c.Filter));
        Data->SetFiltered(*c.Filter != 0);
        Data->SetIndexFieldNames(QString::fromLatin1(c.Order));
        EXPECT_EQ(Ids(*Data), QString::fromLatin1(c.Expected));
        Data->SetIndexFieldNames(QString());
    }
}

TEST(SortOrderJoin, ARecordJoiningTheSortedViewGoesAfterItsEquals)
{
    TMemTableEh Table;
    Define(Table);
    Table.CreateDataSet();
    for (const QVariantList& r : Rows()) Table.AppendRecord(r);
    Table.SetIndexFieldNames("T");
    Table.AppendRecord({16, "B", "1", QVariant(), QVariant()});
    Table.AppendRecord({17, QString::fromUtf8("\u00e9"), "1", QVariant(), QVariant()});
    EXPECT_EQ(Ids(Table), "2 15 14 8 9 4 13 10 3 16 1 7 5 6 17 11 12");
}

// Many rows are sorted in two halves at once and merged: ties still keep the fetched order
// across the halves, in both directions.
TEST(SortOrderMany, HalvesSortedApartMergeIntoOneStableOrder)
{
    TMemTableEh table;
    table.FieldDefs().Add("ID", ftInteger);
    table.FieldDefs().Add("K", ftString, 10);
    table.CreateDataSet();
    constexpr int kRows = 60000;
    table.ReplaceRecords([&] {
        for (int id = 0; id < kRows; ++id) table.AppendRecord({id, QString::number(id * 7919 % 13)});
    });
    for (const bool descending : {false, true}) {
        table.SetIndexFieldNames(descending ? "K DESC" : "K");
        QString lastKey;
        int lastId = -1, rows = 0;
        table.DisableControls();
        for (table.First(); !table.Eof(); table.Next(), ++rows) {
            const QString key = table.FieldByName("K")->AsString();
            const int id = table.FieldByName("ID")->AsInteger();
            if (rows > 0) {
                const int c = lastKey.compare(key);   // digits: no case to fold
                ASSERT_TRUE(descending ? c >= 0 : c <= 0) << rows;
                if (c == 0) {
                    ASSERT_LT(lastId, id) << rows;
                }
            }
            lastKey = key;
            lastId = id;
        }
        table.EnableControls();
        EXPECT_EQ(rows, kRows);
    }
}

// A shown dataset past the worker threshold filters and sorts on a worker, unless a handler of
// its own decides which records pass (which runs where it is asked for).
TEST(SortOrderWorker, AFilterAndASortOfAShownDataSetRunOnAWorkerUnlessAHandlerFilters)
{
    const int threshold = TDataSet::ViewWorkerRows();
    TDataSet::SetViewWorkerRows(10);
    TMemTableEh table;
    Define(table);
    table.CreateDataSet();
    for (const QVariantList& r : Rows()) table.AppendRecord(r);
    TDataSource source;
    source.SetDataSet(&table);
    QStringList seen;
    QObject::connect(&table, &TDataSet::ViewBusyChanged, [&](bool busy) { seen << (busy ? "busy" : "done"); });

    table.SetFilter("F > 0");
    table.SetFiltered(true);
    table.SetIndexFieldNames("T");
    EXPECT_EQ(seen, QStringList({"busy", "done", "busy", "done"}));
    EXPECT_EQ(Ids(table), "1 7 6 11 12");

    seen.clear();
    table.OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() > 10; };
    table.RefilterRecords();
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(Ids(table), "11 12");
    TDataSet::SetViewWorkerRows(threshold);
}

INSTANTIATE_TEST_SUITE_P(Stores, SortOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fetched" : "Appended"; });

} // namespace

namespace {

// The IDs in view order.
QList<int> ViewIds(TMemTableEh& t)
{
    QList<int> ids;
    for (int r = 0; r < t.ViewRowCount(); ++r) ids << t.RowValue(r, t.FieldByName(QStringLiteral("ID"))).toInt();
    return ids;
}

} // namespace

TEST(SortOrderPost, AnEditOfOtherFieldsKeepsThePlaceAndAnEditOfTheKeyMovesTheRow)
{
    TMemTableEh t;
    t.CreateField(QStringLiteral("ID"), ftInteger);
    t.CreateField(QStringLiteral("K"), ftString, 10);
    t.CreateField(QStringLiteral("V"), ftInteger);
    t.CreateDataSet();
    for (const auto& [id, k] : {std::pair{1, "c"}, std::pair{2, "a"}, std::pair{3, "b"}, std::pair{4, "a"}}) {
        t.Append();
        t.FieldByName(QStringLiteral("ID"))->SetValue(id);
        t.FieldByName(QStringLiteral("K"))->SetValue(QString::fromLatin1(k));
        t.Post();
    }
    t.SetSortOrder(QStringLiteral("K"));
    ASSERT_EQ(ViewIds(t), (QList<int>{2, 4, 3, 1}));
    const struct { int Id; const char* Field; QVariant Value; QList<int> Order; } cases[] = {
        {2, "V", 7, {2, 4, 3, 1}},            // not a key: the row stays
        {4, "K", QStringLiteral("a"), {2, 4, 3, 1}},   // the same key again
        {2, "K", QStringLiteral("d"), {4, 3, 1, 2}},   // a new key: the row moves
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(t.Locate(QStringLiteral("ID"), c.Id));
        t.Edit();
        t.FieldByName(QLatin1String(c.Field))->SetValue(c.Value);
        t.Post();
        EXPECT_EQ(ViewIds(t), c.Order) << c.Field;
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), c.Id) << c.Field;   // still the current record
    }
    EXPECT_EQ(t.RowValue(3, t.FieldByName(QStringLiteral("V"))).toInt(), 7);
}
