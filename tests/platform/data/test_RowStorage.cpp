// The dataset's packed row storage: every field type's values come back as
// they were stored (type and value), through a table and through the packed
// row itself, including nulls, exact numbers of 38 digits, edits that change
// a value's size and values kept as they are (shared texts, deferred values).

#include <QSize>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <gtest/gtest.h>

#include "platform/data/MemTableEh.h"
#include "platform/data/RowValues.h"

using namespace db;

namespace {

struct TTypeCase {
    TFieldType Type;
    QVariant Given;
    QVariant Stored;   // what the field keeps (its storage form)
};

QVariant Cal(const TCalendarValue& c) { return QVariant::fromValue(c); }

std::vector<TTypeCase> TypeCases()
{
    const QString nonLatin = QStringLiteral("Grüße, Καλημέρα, 日本");
    const QString longText = QString(3000, u'x') + QStringLiteral("end");
    const QByteArray bytes("\x00\x01\xff raw", 7);
    const TCalendarValue day = TCalendarValue::FromDate(QDate(2024, 2, 29), 23, 59, 58);
    const TCalendarValue stamp = TCalendarValue::FromTimestamp(QDate(1999, 12, 31), 1, 2, 3, 123456789, 9);
    const TCalendarValue zoned = stamp.WithKind(TCalendarValue::ckTimestampTz, 6).WithOffset(-210);
    const TCalendarValue region = stamp.WithKind(TCalendarValue::ckTimestampTz, 3).WithRegion(QStringLiteral("Europe/Berlin"));
    const TCalendarValue ancient = TCalendarValue::FromDate(QDate(-4712, 1, 1));
    return {
        {ftString, QStringLiteral("plain"), QStringLiteral("plain")},
        {ftString, QStringLiteral(""), QStringLiteral("")},
        {ftString, QStringLiteral("0012"), QStringLiteral("0012")},           // not a canonical number: text
        {ftString, QStringLiteral("-12.5"), QStringLiteral("-12.5")},         // looks like one: still that text
        {ftWideString, nonLatin, nonLatin},
        {ftMemo, longText, longText},
        {ftFixedChar, QStringLiteral("ab  "), QStringLiteral("ab  ")},
        {ftOraClob, QStringLiteral("Latin-1: ÿé"), QStringLiteral("Latin-1: ÿé")},
        {ftOraRowId, QStringLiteral("AAAR3sAAEAAAACXAAA"), QStringLiteral("AAAR3sAAEAAAACXAAA")},
        {ftOraIntervalDS, QStringLiteral("+01 02:03:04.500000"), QStringLiteral("+01 02:03:04.500000")},
        {ftSmallint, -32768, -32768},
        {ftInteger, INT_MIN, INT_MIN},
        {ftInteger, INT_MAX, INT_MAX},
        {ftAutoInc, 7, 7},
        {ftLargeint, qlonglong(LLONG_MIN), qlonglong(LLONG_MIN)},
        {ftLargeint, qlonglong(LLONG_MAX), qlonglong(LLONG_MAX)},
        {ftBoolean, true, true},
        {ftBoolean, false, false},
        {ftFloat, 0.1, 0.1},
        {ftFloat, -1e308, -1e308},
        {ftCurrency, 12.34, 12.34},
        {ftBCD, QStringLiteral("0"), QStringLiteral("0")},
        {ftBCD, QStringLiteral("0.001"), QStringLiteral("0.001")},
        {ftBCD, QStringLiteral("-123456789012345678"), QStringLiteral("-123456789012345678")},   // 18 digits: scaled integer
        {ftFMTBcd, QStringLiteral("-0.000000000000000001"), QStringLiteral("-0.000000000000000001")},
        {ftOraNumber, QStringLiteral("12345678901234567890123456789012345678"), QStringLiteral("12345678901234567890123456789012345678")},
        {ftOraNumber, QStringLiteral("-1234567890123456789012345678.9012345678"), QStringLiteral("-1234567890123456789012345678.9012345678")},
        {ftOraNumber, QStringLiteral("0.00000000000000000000000000000000000001"), QStringLiteral("0.00000000000000000000000000000000000001")},
        {ftOraNumber, QStringLiteral("2.50"), QStringLiteral("2.5")},
        {ftDate, Cal(TCalendarValue::FromDate(QDate(2024, 3, 1))), Cal(TCalendarValue::FromDate(QDate(2024, 3, 1)))},
        {ftDateTime, Cal(day), Cal(day)},
        {ftDateTime, Cal(ancient), Cal(ancient)},
        {ftOraTimeStamp, Cal(stamp), Cal(stamp)},
        {ftOraTimeStampTZ, Cal(zoned), Cal(zoned)},
        {ftOraTimeStampTZ, Cal(region), Cal(region)},
        {ftBlob, bytes, bytes},
        {ftOraRaw, QByteArray(""), QByteArray("")},
        {ftOraLongRaw, QByteArray(5000, '\x7f'), QByteArray(5000, '\x7f')},
        {ftVariant, QVariant(QSize(3, 4)), QVariant(QSize(3, 4))},
        {ftVariant, QVariant(uint(5)), QVariant(uint(5))},
    };
}

// Two stored cells say the same (their bytes may lie apart).
void ExpectSameCell(const TCellView& a, const TCellView& b, size_t i)
{
    EXPECT_EQ(a.Form, b.Form) << i;
    EXPECT_EQ(a.Scale, b.Scale) << i;
    EXPECT_EQ(a.Int, b.Int) << i;
    EXPECT_EQ(a.Real, b.Real) << i;
    EXPECT_EQ(a.Day, b.Day) << i;
    EXPECT_EQ(a.Second, b.Second) << i;
    EXPECT_EQ(a.Nano, b.Nano) << i;
    EXPECT_EQ(a.PlainDate, b.PlainDate) << i;
    ASSERT_EQ(a.Size, b.Size) << i;
    const qsizetype bytes = a.Form == TCellView::Utf16 ? a.Size * 2 : a.Size;
    if (bytes > 0) { EXPECT_EQ(std::memcmp(a.Data, b.Data, size_t(bytes)), 0) << i; }
    if (a.Form == TCellView::Other) { EXPECT_EQ(*a.Boxed, *b.Boxed) << i; }
}

QString Describe(const TTypeCase& c)
{
    return QStringLiteral("%1 %2 %3").arg(FieldTypeIdent(c.Type), QString::fromLatin1(c.Given.typeName()), c.Given.toString().left(40));
}

} // namespace

TEST(RowStorage, EveryFieldTypeAndNullReadsBackAsStoredThroughATable)
{
    const auto cases = TypeCases();
    TMemTableEh t;
    for (size_t i = 0; i < cases.size(); ++i) t.FieldDefs().Add(QStringLiteral("F%1").arg(i), cases[i].Type);
    t.CreateDataSet();
    QVariantList given, nulls;
    for (const auto& c : cases) {
        given << c.Given;
        nulls << QVariant();
    }
    t.AppendRecord(given);
    t.AppendRecord(nulls);
    t.First();
    for (size_t i = 0; i < cases.size(); ++i) {
        const QVariant v = t.Fields()[int(i)]->Value();
        EXPECT_EQ(v.metaType(), cases[i].Stored.metaType()) << Describe(cases[i]).toStdString();
        EXPECT_EQ(v, cases[i].Stored) << Describe(cases[i]).toStdString() << " got " << v.toString().left(60).toStdString();
        EXPECT_EQ(t.RowValue(0, t.Fields()[int(i)]), cases[i].Stored) << Describe(cases[i]).toStdString();
    }
    t.Next();
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].Type == ftAutoInc) continue;   // numbered on post
        EXPECT_FALSE(t.Fields()[int(i)]->Value().isValid()) << Describe(cases[i]).toStdString();
    }
}

// The packed load (a memory table's rows put straight into its storage) keeps what Append and
// Post keep, a null text as a null.
TEST(RowStorage, ValuesLoadedPackedReadBackAsPostedOnes)
{
    std::vector<TTypeCase> cases;
    for (const TTypeCase& c : TypeCases())
        if (c.Type != ftAutoInc) cases.push_back(c);   // numbered by each path on its own
    cases.push_back({ftString, QVariant(QString()), QVariant()});
    cases.push_back({ftWideString, QVariant(QString()), QVariant()});
    TMemTableEh posted, packed;
    for (TMemTableEh* t : {&posted, &packed}) {
        for (size_t i = 0; i < cases.size(); ++i) t->FieldDefs().Add(QStringLiteral("F%1").arg(i), cases[i].Type);
        t->CreateDataSet();
    }
    QVariantList given;
    for (const auto& c : cases) given << c.Given;
    posted.AppendRecord(given);
    packed.ReplaceRecords([&packed, &given] {
        ASSERT_TRUE(packed.CanLoadPacked());
        packed.LoadPackedBegin();
        for (const QVariant& v : given) packed.LoadPackedValue(v);
        packed.LoadPackedEnd();
    });
    ASSERT_EQ(packed.RecordCount(), 1);
    posted.First();
    packed.First();
    for (size_t i = 0; i < cases.size(); ++i) {
        const QVariant a = posted.Fields()[int(i)]->Value();
        const QVariant b = packed.Fields()[int(i)]->Value();
        EXPECT_EQ(b.isValid(), a.isValid()) << Describe(cases[i]).toStdString();
        EXPECT_EQ(b.metaType(), a.metaType()) << Describe(cases[i]).toStdString();
        EXPECT_EQ(b, a) << Describe(cases[i]).toStdString();
        EXPECT_EQ(packed.Fields()[int(i)]->IsNull(), posted.Fields()[int(i)]->IsNull()) << Describe(cases[i]).toStdString();
    }
    // Stored alike too, not only read alike.
    std::vector<TCellView> a(cases.size()), b(cases.size());
    posted.RowCells(0, a.data(), int(cases.size()));
    packed.RowCells(0, b.data(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) ExpectSameCell(a[i], b[i], i);
}

TEST(RowStorage, PackedRowsKeepTypesAndSurviveEditsCopiesAndResizes)
{
    const auto cases = TypeCases();
    std::vector<QVariant> values;
    for (const auto& c : cases) values.push_back(c.Stored);
    values.push_back(QVariant::fromValue(TDeferredValue{42}));   // a table loads it on reading
    values.push_back(QVariant());
    values.push_back(QVariant(QMetaType::fromType<int>()));   // a typed null stays one
    values.push_back(QVariant(QMetaType::fromType<TCalendarValue>()));
    values.push_back(QString());                              // a null text stays null
    TRowValues row(values.data(), int(values.size()));
    ASSERT_EQ(row.size(), int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(row.value(int(i)).metaType(), values[i].metaType()) << i;
        EXPECT_EQ(row.value(int(i)), values[i]) << i;
        EXPECT_EQ(row.isNull(int(i)), values[i].isNull()) << i;
    }
    EXPECT_TRUE(row.value(values.size() - 1).toString().isNull());
    EXPECT_FALSE(row.value(1).toString().isNull());   // the empty text is not null

    // Editing a value of another size moves the rest; copies are deep.
    TRowValues copy = row;
    row.set(0, QStringLiteral("a much longer text than the one before it"));
    row.set(2, QVariant::fromValue(TDeferredValue{7}));
    row.set(5, QVariant());
    EXPECT_EQ(row.value(0), QStringLiteral("a much longer text than the one before it"));
    EXPECT_EQ(row.value(2), QVariant::fromValue(TDeferredValue{7}));
    EXPECT_FALSE(row.value(5).isValid());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(copy.value(int(i)), values[i]) << i;
    for (size_t i = 6; i < values.size(); ++i) EXPECT_EQ(row.value(int(i)), values[i]) << i;

    copy.resize(3);
    EXPECT_EQ(copy.size(), 3);
    EXPECT_FALSE(copy.value(3).isValid());
    copy.resize(5);
    EXPECT_EQ(copy.value(2), values[2]);
    EXPECT_FALSE(copy.value(4).isValid());
    copy.set(9, 5);
    EXPECT_EQ(copy.size(), 10);
    EXPECT_EQ(copy.value(9), 5);
    row = std::move(copy);
    EXPECT_EQ(row.toList().size(), 10);
}

TEST(RowStorage, ATypicalFetchedRowIsSmall)
{
    // NUMBER, VARCHAR2(30), DATE, NUMBER(10,2), VARCHAR2(100) as a query fetches them.
    const QVariant values[] = {QStringLiteral("123456"), QStringLiteral("name 654321"),
                               QVariant::fromValue(TCalendarValue::FromDate(QDate(2021, 6, 30))), QStringLiteral("987.65"),
                               QStringLiteral("a longer description of row number 123456")};
    const TRowValues row(values, 5);
    EXPECT_LE(row.blockSize(), 90);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(row.value(i), values[i]);
}

// Chunks of the largest size are made ahead on a helper thread and a cleared arena's last one
// serves the next: arenas filled at once on two threads, then one cleared and a third filled,
// each still reads back its own rows.
TEST(RowStorage, ArenasOfManyLargeChunksKeepTheirOwnRowsWhileOthersFillAndClear)
{
    constexpr int kRows = 300000;   // some 25 MB an arena: several chunks of the largest size
    const auto text = [](int tag, int r) { return QStringLiteral("row %1 of arena %2, with some room taken").arg(r).arg(tag); };
    const auto fill = [&](TRowArena& arena, std::vector<TRowValues>& rows, int tag) {
        rows.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            const QByteArray utf8 = text(tag, r).toUtf8();
            arena.BeginRow();
            arena.AddInt(tag);
            arena.AddLong(r);
            arena.AddUtf8(utf8.constData(), utf8.size());
            rows.push_back(arena.EndRow());
        }
    };
    const auto check = [&](const std::vector<TRowValues>& rows, int tag) {
        ASSERT_EQ(rows.size(), size_t(kRows));
        for (int r = 0; r < kRows; r = r + 997 < kRows || r == kRows - 1 ? r + 997 : kRows - 1) {
            ASSERT_EQ(rows[size_t(r)].value(0), tag) << r;
            ASSERT_EQ(rows[size_t(r)].value(1), qlonglong(r)) << r;
            ASSERT_EQ(rows[size_t(r)].value(2), text(tag, r)) << r;
        }
    };
    auto first = std::make_unique<TRowArena>();
    TRowArena second, third;
    std::vector<TRowValues> firstRows, secondRows, thirdRows;
    std::thread other([&] { fill(second, secondRows, 2); });
    fill(*first, firstRows, 1);
    other.join();
    EXPECT_GT(first->chunkBytes(), 2 * 8 * 1024 * 1024);
    check(firstRows, 1);
    check(secondRows, 2);
    firstRows.clear();
    first.reset();
    fill(third, thirdRows, 3);
    check(secondRows, 2);
    check(thirdRows, 3);
}

TEST(RowStorage, RowsPackedInAnArenaReadBackAsThePackedValuesWould)
{
    // Each cell added in typed form, and the QVariant the QVariant path would have stored.
    struct TCell {
        std::function<void(TRowArena&)> Add;
        QVariant Expected;
    };
    const QString nonLatin = QStringLiteral("Grüße, Καλημέρα, 日本");
    const QByteArray nonLatinUtf8 = nonLatin.toUtf8();
    const QByteArray longText(600, 'q');
    const std::vector<TCell> cells = {
        {[](TRowArena& a) { a.AddNull(); }, QVariant()},
        {[](TRowArena& a) { a.AddDecimal(0, 5); }, QStringLiteral("0")},
        {[](TRowArena& a) { a.AddDecimal(-5, 2); }, QStringLiteral("-0.05")},
        {[](TRowArena& a) { a.AddDecimal(1234500, 3); }, QStringLiteral("1234.5")},
        {[](TRowArena& a) { a.AddDecimal(999999999999999999, 0); }, QStringLiteral("999999999999999999")},
        {[](TRowArena& a) { a.AddDecimal(-1000000000000000001, 0); }, QStringLiteral("-1000000000000000001")},
        {[](TRowArena& a) { a.AddDecimal(LLONG_MIN, 4); }, QStringLiteral("-922337203685477.5808")},
        {[](TRowArena& a) { a.AddDecimal(1, 20); }, QStringLiteral("0.00000000000000000001")},
        // The edges of 18 digits, which pack as a scaled integer.
        {[](TRowArena& a) { a.AddDecimal(999999999999999999, 17); }, QStringLiteral("9.99999999999999999")},
        {[](TRowArena& a) { a.AddDecimal(-1, 17); }, QStringLiteral("-0.00000000000000001")},
        {[](TRowArena& a) { a.AddDecimal(1, 18); }, QStringLiteral("0.000000000000000001")},
        {[](TRowArena& a) { a.AddDecimal(1000000000000000000, 0); }, QStringLiteral("1000000000000000000")},
        {[](TRowArena& a) { a.AddInt(INT_MIN); }, INT_MIN},
        {[](TRowArena& a) { a.AddLong(LLONG_MAX); }, qlonglong(LLONG_MAX)},
        {[](TRowArena& a) { a.AddUtf8("name 7919", 9); }, QStringLiteral("name 7919")},
        {[&](TRowArena& a) { a.AddUtf8(nonLatinUtf8.constData(), nonLatinUtf8.size()); }, nonLatin},
        {[&](TRowArena& a) { a.AddUtf8(longText.constData(), longText.size()); }, QString::fromLatin1(longText)},
        {[](TRowArena& a) { a.AddDate(qint32(QDate(2024, 2, 29).toJulianDay()), 86398); },
         QVariant::fromValue(TCalendarValue::FromDate(QDate(2024, 2, 29), 23, 59, 58))},
        {[](TRowArena& a) { a.AddValue(QVariant(QSize(3, 4))); }, QVariant(QSize(3, 4))},
        {[](TRowArena& a) {
             a.AddValue(Cal(TCalendarValue::FromTimestamp(QDate(1999, 12, 31), 1, 2, 3, 123456789, 9)));
         },
         Cal(TCalendarValue::FromTimestamp(QDate(1999, 12, 31), 1, 2, 3, 123456789, 9))},
        {[](TRowArena& a) { a.AddUtf8("after the stamp", 15); }, QStringLiteral("after the stamp")},
    };
    TRowArena arena;
    std::vector<TRowValues> rows;
    for (int r = 0; r < 3000; ++r) {   // past the first chunks
        arena.BeginRow();
        for (const TCell& c : cells) c.Add(arena);
        rows.push_back(arena.EndRow());
    }
    EXPECT_GT(arena.chunkBytes(), 64 * 1024);
    // Stored in the same form as the QVariant path stores the values; all cells read in one
    // pass as each read alone.
    std::vector<QVariant> expected;
    for (const TCell& c : cells) expected.push_back(c.Expected);
    const TRowValues packed(expected.data(), int(expected.size()));
    std::vector<TCellView> all(cells.size() + 1);
    for (const TRowValues& row : {rows.front(), rows.back()}) {
        ASSERT_EQ(row.size(), int(cells.size()));
        row.cells(all.data(), int(all.size()));
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(row.value(int(i)).metaType(), cells[i].Expected.metaType()) << i;
            EXPECT_EQ(row.value(int(i)), cells[i].Expected) << i;
            ExpectSameCell(row.cell(int(i)), packed.cell(int(i)), i);
            ExpectSameCell(all[i], row.cell(int(i)), i);
        }
        EXPECT_EQ(all.back().Form, TCellView::Null);
    }
    // A row left unfinished holds nothing afterwards; the next row starts clean.
    arena.BeginRow();
    arena.AddValue(QVariant(QSize(1, 1)));
    arena.AbandonRow();
    {
        arena.BeginRow();
        arena.AddInt(5);
        const TRowValues lone = arena.EndRow();
        EXPECT_EQ(lone.size(), 1);
        EXPECT_EQ(lone.value(0), 5);
    }

    // Edits move a row out of the arena; copies are blocks of their own.
    TRowValues& edited = rows[10];
    edited.set(14, QStringLiteral("a much longer text than the one before it"));
    edited.set(1, QStringLiteral("7"));
    edited.resize(int(cells.size()) + 2);
    const TRowValues copy = rows[11];
    rows.erase(rows.begin() + 11);
    EXPECT_EQ(edited.value(14), QStringLiteral("a much longer text than the one before it"));
    EXPECT_EQ(edited.value(1), QStringLiteral("7"));
    EXPECT_EQ(edited.value(18), QVariant(QSize(3, 4)));
    EXPECT_FALSE(edited.value(int(cells.size()) + 1).isValid());
    const TRowValues keep = edited;
    rows.clear();
    arena.Clear();
    // Blocks made before Clear that left the arena stay readable.
    EXPECT_EQ(keep.value(1), QStringLiteral("7"));
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(copy.value(int(i)), cells[i].Expected) << i;
}

// A wide row finds a value by its offset, a narrow one by walking; either way every value reads
// back at any place, through edits that change a cell's size, resizes across the width where the
// offsets begin, copies, rows packed in an arena, and rows whose cells pass 64 KiB.
TEST(RowStorage, ValuesOfRowsOfEveryWidthReadBackAtAnyPlaceThroughEditsAndResizes)
{
    const struct {
        int Count;
        int TextLength;   // of each text value
    } cases[] = {{1, 5}, {15, 5}, {16, 5}, {17, 5}, {97, 20}, {97, 500}, {600, 500}, {2000, 3}};
    const auto valueAt = [](int i, int length) -> QVariant {
        switch (i % 4) {
        case 0: return i;
        case 1: return QString(length, QChar(u'a' + i % 26));
        case 2: return QVariant();
        default: return QStringLiteral("%1.5").arg(i);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " values of text " << c.TextLength);
        std::vector<QVariant> values;
        for (int i = 0; i < c.Count; ++i) values.push_back(valueAt(i, c.TextLength));
        const auto expectRow = [&values](const TRowValues& row) {
            ASSERT_EQ(row.size(), int(values.size()));
            for (int i = int(values.size()) - 1; i >= 0; --i) {
                ASSERT_EQ(row.value(i), values[size_t(i)]) << i;
                ASSERT_EQ(row.isNull(i), values[size_t(i)].isNull()) << i;
            }
            EXPECT_FALSE(row.value(int(values.size())).isValid());
            EXPECT_EQ(row.toList(), QVariantList(values.begin(), values.end()));
        };
        TRowValues row(values.data(), c.Count);
        expectRow(row);
        // Packed in an arena, as a fetch packs it.
        TRowArena arena;
        arena.BeginRow();
        for (const QVariant& v : values) arena.AddValue(v);
        const TRowValues packed = arena.EndRow();
        expectRow(packed);
        expectRow(TRowValues::Share(packed));
        // Edits that grow, shrink and keep a cell's size, in the middle and at both ends.
        for (int at : {c.Count / 2, 0, c.Count - 1}) {
            values[size_t(at)] = QString(c.TextLength * 3 + 1, u'z');
            row.set(at, values[size_t(at)]);
            expectRow(row);
            values[size_t(at)] = 7;
            row.set(at, values[size_t(at)]);
            expectRow(row);
            row.set(at, 8);
            values[size_t(at)] = 8;
            expectRow(row);
        }
        TRowValues fromArena = packed;   // a copy of its own, edited
        values = std::vector<QVariant>();
        for (int i = 0; i < c.Count; ++i) values.push_back(valueAt(i, c.TextLength));
        values[size_t(c.Count - 1)] = QStringLiteral("last");
        fromArena.set(c.Count - 1, values.back());
        expectRow(fromArena);
        expectRow(TRowValues(fromArena));
        // Grown past the width where the offsets begin and cut back below it.
        values.resize(size_t(c.Count + 20));
        fromArena.resize(c.Count + 20);
        expectRow(fromArena);
        values.resize(3);
        fromArena.resize(3);
        expectRow(fromArena);
    }
}

// A wide row's offsets take two bytes a value while its cells end below 64 KiB.
TEST(RowStorage, AWideRowsOffsetsAreSmall)
{
    std::vector<QVariant> values;
    for (int i = 0; i < 97; ++i) values.push_back(QStringLiteral("value %1").arg(i));
    const TRowValues row(values.data(), 97);
    qsizetype cells = 8;   // the block's header
    for (const QVariant& v : values) cells += 2 + v.toString().size();   // tag, length, letters
    EXPECT_LE(row.blockSize(), cells + 2 * 97);
}
