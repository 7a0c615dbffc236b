// A memory table fed by a data driver from a provider that reads a "server" in
// pages: the table's structure, reading on demand, the two hooks, failures.

#include <gtest/gtest.h>

#include "platform/data/DataDriverEh.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// Feeds a memory table from a scripted provider whose counters show when and how often the
// "server" is read. A read starts in the table, goes through the driver to the provider's
// FetchRecords, and comes back as rows whose NOTE is a locator, resolved by LoadDeferredValue when
// the value is wanted. The provider's Cursor is the one record of how far reading has got, so a
// failed read can resume and a reopened provider starts again. TDriven links the three objects
// before a test opens the table. One test also swaps the field builder, which is set outside any
// table and must be put back.
class TPagedProvider : public TDataSet {
public:
    int Rows;
    int Cursor = 0;
    int RoundTrips = 0;
    int NoteLoads = 0;
    int FailAtRow = -1;   // the server read of this row fails

    // Ten rows a page is the number behind the row and round-trip counts the tests expect.
    explicit TPagedProvider(int rows) : Rows(rows) { SetFetchRows(10); }

protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add("ID", ftInteger);
        FieldDefs().Add("NAME", ftString, 40);
        FieldDefs().Add("NOTE", ftOraClob);
        Cursor = 0;
        // With no rows the end is known at opening, before any fetch.
        SetCursorExhausted(Rows == 0);
    }

    int FetchRecords(int maxCount) override
    {
        // Counted before anything can throw, so a failed trip counts too.
        ++RoundTrips;
        int n = 0;
        while (n < maxCount && Cursor < Rows) {
            // Cursor is the number of rows already delivered, so FailAtRow = 15 lets ID 15 through
            // and fails on ID 16. The mark is cleared before the throw, so the next call retries
            // the same row and succeeds.
            if (Cursor == FailAtRow) {
                FailAtRow = -1;
                throw rtl::EOraError(QStringLiteral("ORA-03113: end-of-file on communication channel"));
            }
            // Advanced before the row is built, so IDs start at 1 and the locator equals the ID.
            ++Cursor;
            AppendFetchedRow({Cursor, QStringLiteral("row %1").arg(Cursor), QVariant::fromValue(TDeferredValue{Cursor})});
            ++n;
        }
        // The end is reported along with the last row, not by a further empty trip: 25 rows take
        // three trips of 10, 10 and 5.
        if (Cursor >= Rows) SetCursorExhausted(true);
        return n;
    }

    QVariant LoadDeferredValue(const TField*, const TRecordData&, const QVariant& locator) override
    {
        ++NoteLoads;
        return QStringLiteral("note %1").arg(locator.toInt());
    }
};

struct TDriven {
    explicit TDriven(int rows) : Provider(rows)
    {
        Driver.SetProviderDataSet(&Provider);
        Table.SetDataDriver(&Driver);
    }
    // Members are destroyed in reverse order, so the table goes before the driver it points to,
    // and the driver before the provider.
    TPagedProvider Provider;
    TDataSetDriverEh Driver;
    TMemTableEh Table;
};

} // namespace

TEST(DataDriver, TheTableTakesItsStructureFromTheProviderAndReadsOnePageAtATime)
{
    TDriven d(25);
    d.Table.Open();
    EXPECT_TRUE(d.Provider.Active()) << "opening the table opens the provider";
    EXPECT_EQ(d.Table.FieldNames(), QStringList({"ID", "NAME", "NOTE"}));
    EXPECT_EQ(d.Table.FieldByName("NOTE")->DataType(), ftBlob) << "the table holds no server values";
    EXPECT_EQ(d.Table.FieldByName("NAME")->Size(), 40);
    EXPECT_EQ(d.Table.FetchRows(), 10) << "the provider's fetch size";

    struct TStep { int Rows; int RoundTrips; bool End; };
    // The first step is what Open alone has read; each FetchMore then costs one trip. The last
    // page brings 5 rows and the end together.
    const TStep steps[] = {{10, 1, false}, {20, 2, false}, {25, 3, true}};
    EXPECT_EQ(d.Table.RecordCount(), steps[0].Rows);
    EXPECT_EQ(d.Provider.RoundTrips, steps[0].RoundTrips);
    for (size_t i = 1; i < std::size(steps); ++i) {
        d.Table.FetchMore();
        EXPECT_EQ(d.Table.RecordCount(), steps[i].Rows);
        EXPECT_EQ(d.Provider.RoundTrips, steps[i].RoundTrips);
        EXPECT_EQ(d.Driver.ProviderEOF(), steps[i].End);
        EXPECT_EQ(d.Table.IsFetchedAll(), steps[i].End);
    }
    d.Table.Last();
    EXPECT_EQ(d.Table.FieldByName("NAME")->AsString(), "row 25");
    EXPECT_EQ(d.Provider.NoteLoads, 25) << "the default copy reads every value";
}

TEST(DataDriver, TheHooksWrapEachReadAndMayGiveAValueInsteadOfTheProviders)
{
    TDriven d(15);
    int reads = 0;
    d.Driver.OnReadRecord = [&](TDataSetDriverEh* driver, TMemTableEh* table) {
        ++reads;
        // The handler has to call the default read itself to get the row copied. The count of 15
        // rows below shows that each is added once.
        driver->DefaultReadRecord(table);
    };
    d.Driver.OnAssignFieldValue = [](TDataSetDriverEh*, const TField* mem, const TField* provider, QVariant& v, bool& processed) {
        EXPECT_EQ(mem->FieldName(), provider->FieldName());
        // Returning with processed untouched leaves ID and NAME to the default copy.
        if (provider->DataType() != ftOraClob) return;
        v = QStringLiteral("(CLOB)");
        // Marks the value as given, so the locator is not resolved and NoteLoads stays 0.
        processed = true;
    };
    d.Table.Open();
    d.Table.FetchAll();
    EXPECT_EQ(reads, 15) << "one read per row; the last row tells the end";
    EXPECT_EQ(d.Table.RecordCount(), 15);
    EXPECT_EQ(d.Table.FieldByName("NOTE")->AsString(), "(CLOB)");
    EXPECT_EQ(d.Provider.NoteLoads, 0);
}

TEST(DataDriver, FetchAllOnOpenReadsEveryRowAndNoRowsEndAtOnce)
{
    TDriven all(35);
    all.Table.SetFetchAllOnOpen(true);
    all.Table.Open();
    EXPECT_EQ(all.Table.RecordCount(), 35);
    EXPECT_TRUE(all.Driver.ProviderEOF());

    TDriven none(0);
    none.Table.Open();
    EXPECT_EQ(none.Table.RecordCount(), 0);
    EXPECT_TRUE(none.Driver.ProviderEOF());
    EXPECT_TRUE(none.Table.IsFetchedAll());
}

TEST(DataDriver, AReadErrorKeepsTheRowsReadBeforeItAndTheViewsKnowThem)
{
    TDriven d(30);
    d.Table.Open();
    // The provider reads pages of 5 now, the table still asks for 10 rows: the
    // second provider page of the table's next page fails.
    d.Provider.SetFetchRows(5);
    // Ten rows are in already. The next page of five brings IDs 11 to 15, then the one after it
    // fails on its first row.
    d.Provider.FailAtRow = 15;
    // The model is attached before the failure, so it has to learn of the five new rows although
    // FetchMore leaves by an exception.
    TDataSource source;
    source.SetDataSet(&d.Table);
    TDataSetModel model;
    model.SetDataSource(&source);
    EXPECT_THROW(d.Table.FetchMore(), rtl::EOraError);
    EXPECT_EQ(d.Table.RecordCount(), 15);
    EXPECT_EQ(model.rowCount(), 15);
    EXPECT_FALSE(d.Driver.ProviderEOF());
    // The next read goes on where the failed one stopped.
    d.Table.FetchAll();
    EXPECT_EQ(d.Table.RecordCount(), 30);
    EXPECT_EQ(model.rowCount(), 30);
    d.Table.Last();
    EXPECT_EQ(d.Table.FieldByName("ID")->AsInteger(), 30);
}

TEST(DataDriver, AClosedProviderEndsTheReadingAndARerunOneStartsFromItsFirstRow)
{
    TDriven d(30);
    d.Table.Open();
    d.Provider.Close();
    EXPECT_TRUE(d.Driver.ProviderEOF());
    EXPECT_EQ(d.Table.RecordCount(), 10) << "the rows read stay";

    // The provider ran again (a new condition): its rows are read from the first.
    d.Provider.Open();
    EXPECT_FALSE(d.Driver.ProviderEOF());
    // Emptied first, so the ten rows and the first ID of 1 can only come from the second run.
    d.Table.EmptyTable();
    d.Table.FetchMore();
    EXPECT_EQ(d.Table.RecordCount(), 10);
    d.Table.First();
    EXPECT_EQ(d.Table.FieldByName("ID")->AsInteger(), 1);
}

TEST(DataDriver, TheFieldBuilderDecidesTheTablesFieldsAndMayRefuseOne)
{
    // Puts the default builder back however the test ends; otherwise the lambda would stay in
    // force for later tests.
    struct TRestoreBuilder { ~TRestoreBuilder() { SetMemTableFieldBuilder(nullptr); } } restore;
    SetMemTableFieldBuilder([](TFieldDefs& defs, const TField* f) {
        if (f->DataType() == ftOraClob) throw EDatabaseError(QStringLiteral("Unsupported datatype for field ") + f->FieldName());
        if (f->FieldName() == "NAME") return;   // left out
        defs.Add(f->FieldName(), f->DataType(), f->Size());
    });
    TDriven refused(5);
    EXPECT_THROW(refused.Table.Open(), EDatabaseError);
    EXPECT_FALSE(refused.Table.Active());

    // This builder turns the CLOB into a string of 20 instead of refusing it, and leaves NAME out.
    SetMemTableFieldBuilder([](TFieldDefs& defs, const TField* f) {
        if (f->FieldName() != "NAME") defs.Add(f->FieldName(), f->DataType() == ftOraClob ? ftString : f->DataType(), 20);
    });
    TDriven d(5);
    d.Table.Open();
    EXPECT_EQ(d.Table.FieldNames(), QStringList({"ID", "NOTE"}));
    d.Table.Last();
    EXPECT_EQ(d.Table.FieldByName("ID")->AsInteger(), 5);
    // NOTE is the table's second field but the provider's third, so this value shows that the copy
    // does not go by position.
    EXPECT_EQ(d.Table.FieldByName("NOTE")->AsString(), "note 5");
}
