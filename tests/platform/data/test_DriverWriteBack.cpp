// A driven memory table writes its posts and deletes back through the driver to
// the provider row each record was read from, and the dataset's error events.

#include <gtest/gtest.h>

#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// A provider of rows (ID, NAME, CODE) read in pages, recording what it is asked to write.
class TWritableProvider : public TDataSet {
public:
    int Rows;
    int Cursor = 0;
    int Posts = 0;
    QString FailPost;                 // the next post fails with this message
    QStringList SetFields;            // the fields set in the last post
    QList<int> Deleted;               // ids deleted, in order

    explicit TWritableProvider(int rows) : Rows(rows) { SetFetchRows(10); }

protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add("ID", ftInteger);
        FieldDefs().Add("NAME", ftString, 40);
        FieldDefs().Add("CODE", ftString, 10);
        Cursor = 0;
        SetCursorExhausted(Rows == 0);
    }
    int FetchRecords(int maxCount) override
    {
        int n = 0;
        while (n < maxCount && Cursor < Rows) {
            ++Cursor;
            // Duplicate names: every row is "same".
            AppendFetchedRow({Cursor, QStringLiteral("same"), QVariant()});
            ++n;
        }
        if (Cursor >= Rows) SetCursorExhausted(true);
        return n;
    }
    void InternalPost(TRecordData& record, bool) override
    {
        ++Posts;
        if (!FailPost.isEmpty()) {
            const QString m = FailPost;
            FailPost.clear();
            throw rtl::EOraError(m);
        }
        SetFields.clear();
        for (TField* f : Fields())
            if (FieldModified(f)) SetFields << f->FieldName();
        // The server sets a value of its own (a default).
        record.Values.set(FieldByName("CODE")->Index(), QStringLiteral("dflt"));
    }
    void InternalDelete(TRecordData& record) override { Deleted << record.Values.value(0).toInt(); }
};

struct TDriven {
    explicit TDriven(int rows) : Provider(rows)
    {
        Driver.SetProviderDataSet(&Provider);
        Table.SetDataDriver(&Driver);
        Table.Open();
    }
    QList<int> TableIds()
    {
        QList<int> ids;
        for (int r = 0; r < Table.ViewRowCount(); ++r) ids << Table.RowValue(r, Table.FieldByName("ID")).toInt();
        return ids;
    }
    TWritableProvider Provider;
    TDataSetDriverEh Driver;
    TMemTableEh Table;
};

} // namespace

TEST(DriverWriteBack, AnEditGoesToTheRowItWasReadFromWithOnlyTheFieldsSetAndTakesTheServersValuesBack)
{
    TDriven d(25);
    // Sorted the other way and all names equal: neither place nor values name the row.
    d.Table.SetIndexFieldNames("ID DESC");
    ASSERT_TRUE(d.Table.Locate("ID", 7));
    d.Table.Edit();
    d.Table.FieldByName("NAME")->SetAsString("seven");
    d.Table.Post();
    EXPECT_EQ(d.Provider.Posts, 1) << "values copied back are not resolved again";
    EXPECT_EQ(d.Provider.SetFields, QStringList({"NAME"}));
    EXPECT_EQ(d.Provider.FieldByName("ID")->AsInteger(), 7) << "the provider stands on the record's own row";
    EXPECT_EQ(d.Provider.FieldByName("NAME")->AsString(), "seven");
    EXPECT_EQ(d.Table.FieldByName("CODE")->AsString(), "dflt") << "the server's value shows";
    EXPECT_EQ(d.Driver.ProviderRowOf(d.Table.Bookmark()), d.Provider.Bookmark());
}

TEST(DriverWriteBack, InsertsAndDeletesKeepTheDriversPlaceInTheProvider)
{
    TDriven d(25);
    ASSERT_EQ(d.Table.RecordCount(), 10);
    // A new row, posted while rows are still to be read.
    d.Table.Append();
    d.Table.FieldByName("ID")->SetAsInteger(100);
    d.Table.Post();
    EXPECT_EQ(d.Provider.FieldByName("ID")->AsInteger(), 100);
    EXPECT_TRUE(d.Driver.ProviderRowOf(d.Table.Bookmark()).IsValid()) << "the record's provider row is the new one";
    // The row read last goes away.
    ASSERT_TRUE(d.Table.Locate("ID", 10));
    d.Table.Delete();
    EXPECT_EQ(d.Provider.Deleted, QList<int>({10}));
    d.Table.FetchAll();
    QList<int> expected;
    for (int i = 1; i <= 25; ++i)
        if (i != 10) expected << i;
    QList<int> ids = d.TableIds();
    ids.removeOne(100);
    EXPECT_EQ(ids, expected) << "no row read twice, none skipped";
    EXPECT_EQ(d.Table.RecordCount(), 25);
    EXPECT_EQ(d.Provider.ViewRowCount(), 25);
}

TEST(DriverWriteBack, ErrorEventsChooseBetweenRaisingOnAndASilentAbortKeepingTheEdit)
{
    struct TCase { TDataAction Answer; bool SilentAbort; };
    for (const TCase& c : {TCase{daFail, false}, TCase{daAbort, true}}) {
        TDriven d(5);
        QStringList heard;
        d.Table.OnPostError = [&](TDataSet*, const rtl::Exception& e, TDataAction& action) {
            heard << e.Message();
            action = c.Answer;
        };
        d.Table.Edit();
        d.Table.FieldByName("NAME")->SetAsString("typed");
        d.Provider.FailPost = QStringLiteral("ORA-00054: resource busy");
        bool aborted = false, raised = false;
        try {
            d.Table.Post();
        } catch (const rtl::EAbort&) {
            aborted = true;
        } catch (const rtl::EOraError&) {
            raised = true;
        }
        EXPECT_EQ(aborted, c.SilentAbort);
        EXPECT_EQ(raised, !c.SilentAbort);
        EXPECT_EQ(heard, QStringList({"ORA-00054: resource busy"}));
        EXPECT_EQ(d.Table.State(), dsEdit) << "the edit stays";
        EXPECT_EQ(d.Table.FieldByName("NAME")->AsString(), "typed");
        EXPECT_EQ(d.Provider.State(), dsBrowse) << "the provider's edit is cancelled";
        d.Table.Post();   // the second attempt goes through
        EXPECT_EQ(d.Provider.FieldByName("NAME")->AsString(), "typed");
    }
    // A silent abort raised by the hook is not an error to report.
    TDriven d(3);
    int heard = 0;
    d.Table.OnDeleteError = [&](TDataSet*, const rtl::Exception&, TDataAction&) { ++heard; };
    d.Driver.OnUpdateRecord = [](TDataSetDriverEh*, TMemTableEh*, TDriverUpdateEh&) { rtl::Abort(); };
    EXPECT_THROW(d.Table.Delete(), rtl::EAbort);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(d.Table.RecordCount(), 3);
}
