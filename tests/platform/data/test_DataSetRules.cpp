// Rules every dataset keeps for its views: exact integers from exact numbers, painting that
// never reads server-side values or throws, controls that stay disabled for every change, and
// the thread a shown dataset is changed on.

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/data/DataSetModel.h"
#include "platform/data/MemTableEh.h"
#include "support/Waiting.h"

using namespace db;

namespace {

// One row whose values of the given type are read on demand, and one null row.
class TLateDataSet : public TDataSet {
public:
    explicit TLateDataSet(TFieldType type) : FType(type) {}
    int Loads = 0;

protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add("V", FType);
        SetCursorExhausted(false);
    }
    int FetchRecords(int) override
    {
        AppendFetchedRow({QVariant::fromValue(TDeferredValue{1})});
        AppendFetchedRow({QVariant()});
        SetCursorExhausted(true);
        return 2;
    }
    QVariant LoadDeferredValue(const TField*, const TRecordData&, const QVariant&) override
    {
        ++Loads;
        return FType == ftCursor ? QVariant() : QVariant(QStringLiteral("content"));
    }

private:
    TFieldType FType;
};

} // namespace

struct TNumberCase {
    const char* text;
    qint64 large;       // expected AsLargeInt
    bool largeFails;
    bool intFails;      // AsInteger
};

class ExactNumberTest : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(ExactNumberTest, IntegersComeFromTheDecimalText)
{
    const TNumberCase& c = GetParam();
    TMemTableEh t;
    t.FieldDefs().Add("N", ftOraNumber);
    t.CreateDataSet();
    t.Append();
    t.FieldByName("N")->SetAsString(QString::fromLatin1(c.text));
    t.Post();
    TField* f = t.FieldByName("N");
    if (c.largeFails) EXPECT_THROW(f->AsLargeInt(), rtl::EConvertError) << c.text;
    else EXPECT_EQ(f->AsLargeInt(), c.large) << c.text;
    if (c.intFails) EXPECT_THROW(f->AsInteger(), rtl::EConvertError) << c.text;
    else EXPECT_EQ(f->AsInteger(), int(c.large)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExactNumberTest,
    ::testing::Values(TNumberCase{"9007199254740993", 9007199254740993LL, false, true},
                      TNumberCase{"-9007199254740993", -9007199254740993LL, false, true},
                      TNumberCase{"9223372036854775807", 9223372036854775807LL, false, true},
                      TNumberCase{"-9223372036854775808", std::numeric_limits<qint64>::min(), false, true},
                      TNumberCase{"9223372036854775808", 0, true, true},
                      TNumberCase{"12.5", 13, false, false},
                      TNumberCase{"-12.5", -13, false, false},
                      TNumberCase{"12.49", 12, false, false},
                      TNumberCase{"0.5", 1, false, false},
                      TNumberCase{"-2147483648", -2147483648LL, false, false},
                      TNumberCase{"2147483648", 2147483648LL, false, true},
                      TNumberCase{"0", 0, false, false},
                      TNumberCase{"-7", -7, false, false}));

// A whole number is read from the row it lies in while browsing, and from the edit buffer or
// the row of the moment otherwise.
TEST(ExactNumbers, IntegersFollowTheCurrentRowAndTheEdit)
{
    TMemTableEh t;
    t.FieldDefs().Add("K", ftInteger);
    t.FieldDefs().Add("N", ftOraNumber);
    t.CreateDataSet();
    for (int k = 1; k <= 3; ++k) {
        t.Append();
        t.FieldByName("K")->SetAsInteger(k);
        t.FieldByName("N")->SetAsString(QString::number(k * 10));
        t.Post();
    }
    TField* k = t.FieldByName("K");
    TField* n = t.FieldByName("N");
    qint64 sum = 0;
    for (t.First(); !t.Eof(); t.Next()) sum += k->AsLargeInt() * 1000 + n->AsLargeInt();
    EXPECT_EQ(sum, 6060);
    t.First();
    t.Edit();
    n->SetAsString(QStringLiteral("77"));
    k->SetAsInteger(9);
    EXPECT_EQ(n->AsLargeInt(), 77);
    EXPECT_EQ(k->AsLargeInt(), 9);
    t.Cancel();
    EXPECT_EQ(n->AsLargeInt(), 10);
    t.Edit();
    n->Clear();
    t.Post();
    EXPECT_EQ(n->AsLargeInt(), 0);
    EXPECT_TRUE(n->IsNull());
}

// Values read on demand are loaded at once where the rows are handed over from: each once,
// the nulls not at all, and reading them afterwards asks for nothing more.
TEST(DeferredValuesTest, LoadedAtOnceAreNotAskedForAgain)
{
    TLateDataSet ds(ftOraLong);
    ds.Open();
    ds.FetchAll();
    ds.LoadDeferredValues();
    EXPECT_EQ(ds.Loads, 1);
    ds.LoadDeferredValues();
    ds.First();
    EXPECT_EQ(ds.Fields()[0]->AsString(), QStringLiteral("content"));
    ds.Next();
    EXPECT_TRUE(ds.Fields()[0]->IsNull());
    EXPECT_EQ(ds.Loads, 1);
}

struct TPlaceholderCase {
    TFieldType type;
    const char* shown;
};

class PaintingTest : public ::testing::TestWithParam<TPlaceholderCase> {};

TEST_P(PaintingTest, ServerSideValuesShowAPlaceholderAndAreNotRead)
{
    TLateDataSet ds(GetParam().type);
    TDataSource source;
    TDataSetModel model;
    source.SetDataSet(&ds);
    model.SetDataSource(&source);
    ds.Open();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QString());   // null: nothing
    EXPECT_EQ(ds.Loads, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaintingTest,
                         ::testing::Values(TPlaceholderCase{ftOraClob, "(CLOB)"}, TPlaceholderCase{ftOraBlob, "(BLOB)"},
                                           TPlaceholderCase{ftOraBFile, "(BFILE)"},
                                           TPlaceholderCase{ftOraXML, "(XMLTYPE)"},
                                           TPlaceholderCase{ftOraLong, "(LONG)"},
                                           TPlaceholderCase{ftOraLongRaw, "(LONG RAW)"},
                                           TPlaceholderCase{ftCursor, "(CURSOR)"}));

TEST(Painting, AnErrorBecomesTheCellText)
{
    TMemTableEh t;
    t.FieldDefs().Add("A", ftString, 10);
    t.CreateDataSet();
    t.AppendRecord({QStringLiteral("x")});
    t.FieldByName("A")->OnGetText = [](TField*, QString&, bool) {
        throw rtl::EConvertError(QStringLiteral("'x' is not a valid date"));
    };
    TDataSource source;
    TDataSetModel model;
    source.SetDataSet(&t);
    model.SetDataSource(&source);
    QVariant shown;
    EXPECT_NO_THROW(shown = model.data(model.index(0, 0)));
    EXPECT_EQ(shown.toString(), QStringLiteral("'x' is not a valid date"));
}

TEST(DisableControls, HoldsForOpenAndCloseToo)
{
    TMemTableEh t;
    t.FieldDefs().Add("A", ftInteger);
    QSignalSpy active(&t, &TDataSet::ActiveChanged), reset(&t, &TDataSet::DataSetReset),
        state(&t, &TDataSet::StateChanged), current(&t, &TDataSet::CurrentChanged);
    t.DisableControls();
    t.CreateDataSet();
    t.AppendRecord({1});
    t.Close();
    t.Open();
    EXPECT_EQ(active.count() + reset.count() + state.count() + current.count(), 0);
    t.EnableControls();
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(active.takeFirst().at(0).toBool());
}

TEST(ViewThread, AShownDatasetChangesOnlyOnTheViewsThread)
{
    TMemTableEh t;
    t.FieldDefs().Add("A", ftInteger);
    TDataSource source;
    TDataSetModel model;
    model.SetDataSource(&source);

    // A worker fills the dataset while no view shows it.
    testsupport::TWorker fill([&] {
        t.CreateDataSet();
        for (int i = 1; i <= 3; ++i) t.AppendRecord({i});
    });
    fill.Join();
    source.SetDataSet(&t);
    EXPECT_EQ(model.rowCount(), 3);

    // Shown, it refuses changes from another thread and stays as it was.
    QString error;
    testsupport::TWorker change([&] {
        try {
            t.Close();
        } catch (const EDatabaseError& e) {
            error = e.Message();
        }
        try {
            t.AppendRecord({4});
        } catch (const EDatabaseError&) {
        }
    });
    change.Join();
    EXPECT_TRUE(error.contains(QStringLiteral("view's thread"))) << error.toStdString();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(model.rowCount(), 3);

    // Detached again, a worker may change it.
    source.SetDataSet(nullptr);
    testsupport::TWorker close([&] { t.Close(); });
    close.Join();
    EXPECT_FALSE(t.Active());
}
