// A descendant that reads its rows in pages from a "server" table, as the
// data-access layer's queries do: the hooks for opening, fetching, writing
// back, refreshing and late-loaded values.

#include <gtest/gtest.h>

#include "platform/data/DB.h"

using namespace db;

namespace {

struct TServerRow { int Id; QString Name; QString Note; };

class TPagedDataSet : public TDataSet {
public:
    std::vector<TServerRow> Server;
    size_t Cursor = 0;
    int RoundTrips = 0;
    int NoteLoads = 0;
    QStringList Statements;
    bool FailPost = false;

    explicit TPagedDataSet(int rows)
    {
        for (int i = 1; i <= rows; ++i) Server.push_back({i, QStringLiteral("row %1").arg(i), QStringLiteral("note %1").arg(i)});
        SetFetchRows(10);
    }

protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add("ID", ftInteger);
        FieldDefs().Add("NAME", ftString, 40);
        FieldDefs().Add("NOTE", ftOraClob);
        Cursor = 0;
        SetCursorExhausted(false);
    }

    int FetchRecords(int maxCount) override
    {
        ++RoundTrips;
        int n = 0;
        while (n < maxCount && Cursor < Server.size()) {
            const TServerRow& r = Server[Cursor++];
            TRecordData* rec = AppendFetchedRow({r.Id, r.Name, QVariant::fromValue(TDeferredValue{r.Id})});
            rec->Extra = r.Id;   // the row's address on the server
            ++n;
        }
        if (Cursor >= Server.size()) SetCursorExhausted(true);
        return n;
    }

    QVariant LoadDeferredValue(const TField* field, const TRecordData&, const QVariant& locator) override
    {
        ++NoteLoads;
        EXPECT_EQ(field->FieldName(), "NOTE");
        for (const auto& r : Server)
            if (r.Id == locator.toInt()) return r.Note;
        return QVariant();
    }

    void InternalPost(TRecordData& record, bool isInsert) override
    {
        if (FailPost) throw rtl::EOraError(QStringLiteral("ORA-00001: unique constraint violated"));
        const TField* name = FieldByName("NAME");
        if (isInsert) {
            const int id = int(Server.size()) + 1;
            Server.push_back({id, record.Values.value(name->Index()).toString(), QString()});
            record.Values.set(FieldByName("ID")->Index(), id);   // re-read after writing
            record.Extra = id;
            Statements << QStringLiteral("INSERT %1").arg(id);
        } else {
            EXPECT_NE(EditOriginal(), nullptr);
            Statements << QStringLiteral("UPDATE %1 %2 -> %3")
                              .arg(record.Extra.toInt())
                              .arg(EditOriginal()->Values.value(name->Index()).toString(),
                                   record.Values.value(name->Index()).toString());
        }
    }

    void InternalDelete(TRecordData& record) override { Statements << QStringLiteral("DELETE %1").arg(record.Extra.toInt()); }

    void InternalRefresh() override
    {
        ClearRecords();
        Cursor = 0;
        SetCursorExhausted(false);
    }
};

} // namespace

TEST(PagedDataSet, FetchesOnlyWhatNavigationNeeds)
{
    TPagedDataSet ds(25);
    ds.Open();
    EXPECT_EQ(ds.RoundTrips, 1);
    EXPECT_EQ(ds.RecordCount(), 10) << "rows held so far";
    EXPECT_FALSE(ds.IsFetchedAll());

    ds.MoveBy(9);
    EXPECT_EQ(ds.RoundTrips, 1);
    ds.Next();
    EXPECT_EQ(ds.RoundTrips, 2);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 11);

    ds.SetRecNo(22);
    EXPECT_EQ(ds.RecordCount(), 25);
    EXPECT_TRUE(ds.IsFetchedAll());
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 22);

    ds.Close();
    ds.Open();
    EXPECT_TRUE(ds.Locate("NAME", "row 17"));
    EXPECT_EQ(ds.RecordCount(), 20);
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 25);

    ds.Close();
    ds.Open();
    ds.SetIndexFieldNames("ID DESC");
    EXPECT_EQ(ds.RecordCount(), 25) << "sorting needs every row";
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 1) << "the current record stays current";
    EXPECT_EQ(ds.RecNo(), 25);
}

TEST(PagedDataSet, EmptyAndExactPageResults)
{
    for (int rows : {0, 10}) {
        TPagedDataSet ds(rows);
        ds.Open();
        EXPECT_EQ(ds.IsEmpty(), rows == 0);
        int seen = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) ++seen;
        EXPECT_EQ(seen, rows);
        EXPECT_TRUE(ds.IsFetchedAll());
        EXPECT_LE(ds.RoundTrips, 2) << "a page that brings nothing ends the cursor";
    }
}

TEST(PagedDataSet, LateValuesAreLoadedOnceOnFirstRead)
{
    TPagedDataSet ds(3);
    ds.Open();
    EXPECT_EQ(ds.NoteLoads, 0);
    EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), "note 1");
    EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), "note 1");
    EXPECT_EQ(ds.NoteLoads, 1);
    // Painting shows a placeholder; the editor's text reads the value.
    EXPECT_EQ(ds.RowText(2, ds.FieldByName("NOTE"), true), "(CLOB)");
    EXPECT_EQ(ds.NoteLoads, 1);
    EXPECT_EQ(ds.RowText(2, ds.FieldByName("NOTE"), false), "note 3");
    EXPECT_EQ(ds.NoteLoads, 2);
}

TEST(PagedDataSet, EditsAreWrittenBackBeforeTheyAreKept)
{
    TPagedDataSet ds(12);
    ds.Open();
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("renamed");
    ds.Post();
    ds.Append();
    ds.FieldByName("NAME")->SetAsString("new one");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 13) << "values re-read by the hook are kept";
    EXPECT_EQ(ds.RecordCount(), 13) << "append fetched the rest first";
    ds.First();
    ds.Delete();
    EXPECT_EQ(ds.Statements, QStringList({"UPDATE 2 row 2 -> renamed", "INSERT 13", "DELETE 1"}));

    // A refused write keeps the edit and its values.
    ds.FailPost = true;
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("dup");
    EXPECT_THROW(ds.Post(), rtl::EOraError);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "dup");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "renamed");
}

TEST(PagedDataSet, RefreshReadsAgainAndKeepsThePosition)
{
    TPagedDataSet ds(30);
    ds.Open();
    ds.SetRecNo(15);
    ds.Server[14].Name = "changed on the server";
    QStringList events;
    ds.BeforeRefresh = [&](TDataSet*) { events << "BeforeRefresh"; };
    ds.AfterRefresh = [&](TDataSet*) { events << "AfterRefresh"; };
    ds.Refresh();
    EXPECT_EQ(events, QStringList({"BeforeRefresh", "AfterRefresh"}));
    EXPECT_EQ(ds.RecNo(), 15);
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "changed on the server");
    EXPECT_EQ(ds.RecordCount(), 20);
}

TEST(PagedDataSet, UniDirectionalKeepsOnlyTheCurrentPage)
{
    TPagedDataSet ds(35);
    ds.SetUniDirectional(true);
    ds.Open();
    int seen = 0, last = 0;
    for (; !ds.Eof(); ds.Next()) {
        ++seen;
        last = ds.FieldByName("ID")->AsInteger();
        EXPECT_EQ(ds.RecNo(), last);
        EXPECT_LE(ds.ViewRowCount(), 11);
    }
    EXPECT_EQ(seen, 35);
    EXPECT_EQ(last, 35);
    EXPECT_THROW(ds.First(), EDatabaseError);
}

TEST(PagedDataSet, FailingOpenLeavesItClosed)
{
    struct TFailing : TPagedDataSet {
        TFailing() : TPagedDataSet(1) {}
        void InternalOpen() override { throw rtl::EOraError(QStringLiteral("ORA-00942: table or view does not exist")); }
    } ds;
    bool after = false;
    ds.AfterOpen = [&](TDataSet*) { after = true; };
    EXPECT_THROW(ds.Open(), rtl::EOraError);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.State(), dsInactive);
    EXPECT_FALSE(after);
    EXPECT_EQ(ds.FieldCount(), 0);
}

TEST(PagedDataSet, ASortedFetchMergesEachPageInPlace)
{
    TPagedDataSet ds(95);
    // Names repeat every 7 rows: equal keys keep their fetch order.
    for (auto& r : ds.Server) r.Name = QStringLiteral("k%1").arg(r.Id % 7);
    ds.Open();
    ds.SetIndexFieldNames("NAME DESC");
    ds.MoveBy(3);
    const int current = ds.FieldByName("ID")->AsInteger();
    ds.FetchAll();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), current) << "the current record stays";
    QStringList got;
    for (int row = 0; row < ds.ViewRowCount(); ++row)
        got << ds.RowText(row, ds.FieldByName("NAME"), false) + u'/' + ds.RowText(row, ds.FieldByName("ID"), false);
    QStringList want;
    for (int k = 6; k >= 0; --k)
        for (int id = 1; id <= 95; ++id)
            if (id % 7 == k) want << QStringLiteral("k%1/%2").arg(k).arg(id);
    EXPECT_EQ(got, want);
    EXPECT_EQ(ds.RowOfBookmark(ds.GetBookmark()), ds.CurrentRow());
}
