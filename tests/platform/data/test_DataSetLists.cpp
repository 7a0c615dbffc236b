// A dataset neither sorted nor filtered keeps one list of its records, which is its view; a
// sort or filter adds the view list, and turning them off drops it again. Whatever the way
// there, the view, the natural order and the bookmarks must agree: for a table filled by
// hand, a table reading a provider's rows where they lie, and a provider fetching in pages.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// Natural order of the rows every kind starts with (ID 1 to 6).
const char* const kNames[] = {"d", "b", "f", "a", "e", "c"};

// Rows come through the typed fetch path in pages of four; a refresh runs the query again.
class TPagedProvider : public TDataSet {
public:
    TPagedProvider() { SetFetchRows(4); }

protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add("ID", ftInteger);
        FieldDefs().Add("NAME", ftString, 10);
        FCursor = 0;
        SetCursorExhausted(false);
    }
    int FetchRecords(int maxCount) override
    {
        int n = 0;
        for (; n < maxCount && FCursor < int(std::size(kNames)); ++n) {
            BeginFetchedRow();
            FetchedDecimal(++FCursor, 0);
            FetchedText(kNames[FCursor - 1], 1);
            EndFetchedRow();
        }
        if (FCursor >= int(std::size(kNames))) SetCursorExhausted(true);
        return n;
    }
    void InternalRefresh() override
    {
        ClearRecords();
        FCursor = 0;
        SetCursorExhausted(false);
    }

private:
    int FCursor = 0;
};

enum TKind : unsigned { kPlain = 1, kShared = 2, kPaged = 4, kTables = kPlain | kShared, kAll = 7 };

class TTable : public TMemTableEh {
public:
    using TDataSet::AllRecords;
};

struct TSubject {
    TPagedProvider Provider;
    TDataSetDriverEh Driver;
    TTable Table;
    TDataSet* Data = nullptr;

    explicit TSubject(TKind kind)
    {
        if (kind == kPaged) {
            Provider.Open();
            Data = &Provider;
            return;
        }
        Data = &Table;
        if (kind == kShared) {
            // Pages of the provider come as navigation asks, shared with the table.
            Driver.SetProviderDataSet(&Provider);
            Driver.ResolveToDataSet = false;   // the table's edits stay its own
            Table.SetDataDriver(&Driver);
            Table.Open();
            return;
        }
        Table.FieldDefs().Add("ID", ftInteger);
        Table.FieldDefs().Add("NAME", ftString, 10);
        Table.CreateDataSet();
        int id = 0;
        for (const char* name : kNames) Table.AppendRecord({++id, QString::fromLatin1(name)});
        Table.First();
    }
};

// The names of the rows fetched so far, in view order.
QString ViewNames(const TDataSet& d)
{
    QStringList out;
    for (int r = 0; r < d.ViewRowCount(); ++r) out << d.RowValue(r, d.FieldByName("NAME")).toString();
    return out.join(u' ');
}

void Goto(TDataSet& d, const char* name) { ASSERT_TRUE(d.Locate("NAME", QString::fromLatin1(name))); }

void InsertBefore(TDataSet& d, const char* before, const char* name)
{
    Goto(d, before);
    d.Insert();
    d.FieldByName("NAME")->SetAsString(QString::fromLatin1(name));
    d.Post();
}

void AppendOne(TDataSet& d, const char* name)
{
    d.Append();
    d.FieldByName("NAME")->SetAsString(QString::fromLatin1(name));
    d.Post();
}

void Remove(TDataSet& d, const char* name)
{
    Goto(d, name);
    d.Delete();
}

void Filter(TDataSet& d, const char* text)
{
    d.SetFilter(QString::fromLatin1(text));
    d.SetFiltered(true);
}

struct TListCase {
    const char* Name;
    unsigned Kinds;
    std::function<void(TDataSet&)> Steps;
    const char* View;      // names in view order after the steps, every row fetched
    const char* Natural;   // with sort and filter turned off
};

const TListCase kListCases[] = {
    {"untouched", kAll, [](TDataSet&) {}, "d b f a e c", "d b f a e c"},
    {"insert in the middle", kAll, [](TDataSet& d) { InsertBefore(d, "f", "x"); }, "d b x f a e c", "d b x f a e c"},
    {"insert first", kAll, [](TDataSet& d) { InsertBefore(d, "d", "x"); }, "x d b f a e c", "x d b f a e c"},
    {"append", kAll, [](TDataSet& d) { AppendOne(d, "x"); }, "d b f a e c x", "d b f a e c x"},
    {"insert cancelled", kAll,
     [](TDataSet& d) {
         Goto(d, "f");
         d.Insert();
         d.Cancel();
         EXPECT_EQ(d.FieldByName("NAME")->AsString(), "f");
     },
     "d b f a e c", "d b f a e c"},
    {"delete first, middle and last", kAll,
     [](TDataSet& d) {
         Remove(d, "d");
         Remove(d, "a");
         d.FetchAll();
         Remove(d, "c");
     },
     "b f e", "b f e"},
    {"sorted", kAll, [](TDataSet& d) { d.SetIndexFieldNames("NAME"); }, "a b c d e f", "d b f a e c"},
    {"sorted descending, insert and delete", kAll,
     [](TDataSet& d) {
         d.SetIndexFieldNames("NAME DESC");
         InsertBefore(d, "b", "x");
         Remove(d, "e");
     },
     "x f d c b a", "d x b f a c"},
    {"sort on and off, then insert", kAll,
     [](TDataSet& d) {
         d.SetIndexFieldNames("NAME");
         d.SetIndexFieldNames(QString());
         InsertBefore(d, "a", "x");
     },
     "d b f x a e c", "d b f x a e c"},
    {"filtered", kAll, [](TDataSet& d) { Filter(d, "NAME > 'b'"); }, "d f e c", "d b f a e c"},
    {"filtered, delete and insert", kAll,
     [](TDataSet& d) {
         Filter(d, "NAME <> 'a'");
         Remove(d, "f");
         InsertBefore(d, "e", "x");
     },
     "d b x e c", "d b a x e c"},
    {"filtered and sorted, append", kAll,
     [](TDataSet& d) {
         Filter(d, "NAME <> 'd'");
         d.SetIndexFieldNames("NAME");
         AppendOne(d, "x");
     },
     "a b c e f x", "d b f a e c x"},
    {"filter turned off while inserting posts the record", kAll,
     [](TDataSet& d) {
         Filter(d, "NAME <> 'b'");
         Goto(d, "a");
         d.Insert();
         d.FieldByName("NAME")->SetAsString("x");
         d.SetFiltered(false);
         EXPECT_EQ(d.FieldByName("NAME")->AsString(), "x");
     },
     "d b f x a e c", "d b f x a e c"},
    {"bulk replacement", kPlain,
     [](TDataSet& d) {
         static_cast<TMemTableEh&>(d).ReplaceRecords([&d] {
             AppendOne(d, "z");
             AppendOne(d, "y");
         });
     },
     "z y", "z y"},
    {"bulk replacement while sorted", kPlain,
     [](TDataSet& d) {
         d.SetIndexFieldNames("NAME");
         static_cast<TMemTableEh&>(d).ReplaceRecords([&d] {
             AppendOne(d, "z");
             AppendOne(d, "y");
         });
     },
     "y z", "z y"},
    {"sorted, refreshed: the pages are merged", kPaged,
     [](TDataSet& d) {
         d.SetIndexFieldNames("NAME DESC");
         d.Refresh();
     },
     "f e d c b a", "d b f a e c"},
    {"filtered, fetched page by page", kPaged,
     [](TDataSet& d) {
         d.Refresh();
         Filter(d, "NAME <> 'e'");
         EXPECT_EQ(ViewNames(d), "d b f a");
     },
     "d b f a c", "d b f a e c"},
};

struct TListParam {
    TKind Kind;
    const TListCase* Case;
};

// Every case with every kind it is meant for.
std::vector<TListParam> ListParams()
{
    std::vector<TListParam> out;
    for (TKind kind : {kPlain, kShared, kPaged})
        for (const TListCase& c : kListCases)
            if (c.Kinds & kind) out.push_back({kind, &c});
    return out;
}

void PrintTo(const TListParam& p, std::ostream* os) { *os << p.Case->Name; }

class DataSetLists : public ::testing::TestWithParam<TListParam> {};

TEST_P(DataSetLists, ViewNaturalOrderAndBookmarksAgree)
{
    const TKind kind = GetParam().Kind;
    const TListCase& c = *GetParam().Case;
    TSubject subject(kind);
    TDataSet& d = *subject.Data;
    // Bookmarks taken before, of the rows of the first page.
    std::vector<std::pair<TBookmark, QString>> before;
    for (int r = 0; r < d.ViewRowCount(); ++r) before.emplace_back(d.RowBookmark(r), d.RowValue(r, d.FieldByName("NAME")).toString());

    c.Steps(d);
    d.FetchAll();
    EXPECT_EQ(ViewNames(d), c.View);
    EXPECT_EQ(d.RecordCount(), d.ViewRowCount());
    for (int r = 0; r < d.ViewRowCount(); ++r) {
        const TBookmark bm = d.RowBookmark(r);
        EXPECT_EQ(d.RowOfBookmark(bm), r);
        d.GotoBookmark(bm);
        EXPECT_EQ(d.RecNo(), r + 1);
        EXPECT_EQ(d.FieldByName("NAME")->AsString(), d.RowValue(r, d.FieldByName("NAME")).toString());
    }
    for (const auto& [bm, name] : before) {
        // A refresh runs the query again: its rows are new ones.
        if (!d.BookmarkValid(bm)) continue;
        d.GotoBookmark(bm);
        EXPECT_EQ(d.FieldByName("NAME")->AsString(), name);
    }

    d.SetIndexFieldNames(QString());
    d.SetFiltered(false);
    EXPECT_EQ(ViewNames(d), c.Natural) << "turning sort and filter off gives the natural order back";
    for (int r = 0; r < d.ViewRowCount(); ++r) EXPECT_EQ(d.RowOfBookmark(d.RowBookmark(r)), r);
    // The one list takes fetched rows and inserts again.
    const std::string first(c.Natural, 1);
    InsertBefore(d, first.c_str(), "w");
    EXPECT_EQ(ViewNames(d), QStringLiteral("w ") + QString::fromLatin1(c.Natural));
}

std::string CaseName(const ::testing::TestParamInfo<DataSetLists::ParamType>& info)
{
    const TKind kind = info.param.Kind;
    std::string name = kind == kPlain ? "Plain_" : kind == kShared ? "Shared_" : "Paged_";
    for (const char* p = info.param.Case->Name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DataSetLists, ::testing::ValuesIn(ListParams()), CaseName);

TEST(DataSetLists, ATableSharingRowsKeepsThemThroughSortFilterAndEdits)
{
    TSubject subject(kShared);
    TTable& t = subject.Table;
    t.FetchAll();
    auto shared = [&t] {
        int n = 0;
        for (const auto& rec : t.AllRecords()) n += rec->Values.Shareable() ? 1 : 0;
        return n;
    };
    ASSERT_EQ(shared(), 6);
    t.SetIndexFieldNames("NAME");
    Filter(t, "NAME <> 'c'");
    Remove(t, "a");
    t.SetFiltered(false);
    t.SetIndexFieldNames(QString());
    EXPECT_EQ(ViewNames(t), "d b f e c");
    EXPECT_EQ(shared(), 5);
    // The provider still holds every row, and its own order.
    EXPECT_EQ(ViewNames(subject.Provider), "d b f a e c");
    subject.Provider.Close();
    EXPECT_EQ(ViewNames(t), "d b f e c") << "the table's rows outlive the provider's";
}

} // namespace
