// A memory table fed by a driver reads the provider's packed rows where they lie instead of a
// copy: the values stay right whatever either side does afterwards (edits, sort, filter,
// closing, running again, emptying, destruction in either order).

#include <gtest/gtest.h>

#include <QSize>

#include <memory>

#include "platform/data/DataDriverEh.h"
#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// Rows come through the typed fetch path, so they are packed in the provider's row arena.
class TTypedProvider : public TDataSet {
public:
    int Rows;
    int Cursor = 0;
    int Run = 0;   // the values differ from one run to the next

    explicit TTypedProvider(int rows) : Rows(rows) { SetFetchRows(10); }

protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add("ID", ftInteger);
        FieldDefs().Add("NAME", ftString, 40);
        Cursor = 0;
        ++Run;
        SetCursorExhausted(Rows == 0);
    }

    int FetchRecords(int maxCount) override
    {
        int n = 0;
        while (n < maxCount && Cursor < Rows) {
            ++Cursor;
            BeginFetchedRow();
            FetchedDecimal(Cursor, 0);
            const QByteArray name = QStringLiteral("run %1 row %2").arg(Run).arg(Cursor).toUtf8();
            FetchedText(name.constData(), name.size());
            EndFetchedRow();
            ++n;
        }
        if (Cursor >= Rows) SetCursorExhausted(true);
        return n;
    }
};

class TTable : public TMemTableEh {
public:
    using TDataSet::AllRecords;
};

struct TShared {
    explicit TShared(int rows) : Provider(std::make_unique<TTypedProvider>(rows)), Table(std::make_unique<TTable>())
    {
        Driver.SetProviderDataSet(Provider.get());
        Driver.ResolveToDataSet = false;   // the table's edits stay its own
        Table->SetDataDriver(&Driver);
        Table->SetFetchAllOnOpen(true);
        Table->Open();
    }
    // The table's rows in its view order, as "ID:NAME".
    QStringList Rows() const
    {
        QStringList out;
        for (int r = 0; r < Table->ViewRowCount(); ++r)
            out << Table->RowValue(r, Table->FieldByName("ID")).toString() + u':'
                       + Table->RowValue(r, Table->FieldByName("NAME")).toString();
        return out;
    }
    int SharedCount() const
    {
        int n = 0;
        for (const auto& rec : Table->AllRecords()) n += rec->Values.Shareable() ? 1 : 0;
        return n;
    }
    std::unique_ptr<TTypedProvider> Provider;
    TDataSetDriverEh Driver;
    std::unique_ptr<TTable> Table;
};

QStringList Expected(int run, const QList<int>& ids)
{
    QStringList out;
    for (int id : ids) out << QStringLiteral("%1:run %2 row %1").arg(id).arg(run);
    return out;
}

QList<int> Range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i) out << i;
    return out;
}

} // namespace

TEST(SharedRows, TheTableReadsTheProvidersRowsWhereTheyLieAndHookedOrBoxedRowsAreCopied)
{
    TShared s(30);
    EXPECT_EQ(s.Rows(), Expected(1, Range(1, 30)));
    EXPECT_EQ(s.SharedCount(), 30) << "an unchanged row is not copied";

    // A value given by the assign-field hook makes the row the table's own.
    TShared hooked(5);
    hooked.Table->Close();
    hooked.Driver.OnAssignFieldValue = [](TDataSetDriverEh*, const TField* mem, const TField*, QVariant& v, bool& processed) {
        if (mem->FieldName() == "NAME") {
            v = QStringLiteral("(given)");
            processed = true;
        }
    };
    hooked.Provider->Close();
    hooked.Table->Open();
    EXPECT_EQ(hooked.SharedCount(), 0);
    EXPECT_EQ(hooked.Table->RowValue(4, hooked.Table->FieldByName("NAME")).toString(), "(given)");

    // The same for a row holding a boxed value.
    TRowArena arena;
    arena.BeginRow();
    arena.AddValue(QVariant(QSize(1, 2)));
    const TRowValues boxed = arena.EndRow();
    const TRowValues copy = TRowValues::Share(boxed);
    EXPECT_FALSE(boxed.Shareable());
    EXPECT_EQ(copy.value(0), QVariant(QSize(1, 2)));
}

TEST(SharedRows, EditsOnEitherSideLeaveTheOtherSidesRowAsItWas)
{
    TShared s(12);
    // The table's edit, by a value of the same packed size and by a longer one.
    s.Table->First();
    s.Table->Edit();
    s.Table->FieldByName("ID")->SetValue(9);
    s.Table->FieldByName("NAME")->SetValue(QStringLiteral("run 1 row X"));
    s.Table->Post();
    s.Table->Next();
    s.Table->Edit();
    s.Table->FieldByName("NAME")->SetValue(QStringLiteral("a much longer name than before"));
    s.Table->Post();
    s.Provider->First();
    EXPECT_EQ(s.Provider->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(s.Provider->FieldByName("NAME")->AsString(), "run 1 row 1");
    s.Provider->Next();
    EXPECT_EQ(s.Provider->FieldByName("NAME")->AsString(), "run 1 row 2");

    // The provider's edit.
    s.Provider->Last();
    s.Provider->Edit();
    s.Provider->FieldByName("ID")->SetValue(99);
    s.Provider->Post();
    EXPECT_EQ(s.Rows().mid(2), Expected(1, Range(3, 12)));
    EXPECT_EQ(s.Rows().mid(0, 2), QStringList({"9:run 1 row X", "2:a much longer name than before"}));

    // Rows the table drops.
    s.Table->First();
    s.Table->Delete();
    EXPECT_EQ(s.Rows().mid(1), Expected(1, Range(3, 12)));
}

TEST(SharedRows, TheTablesRowsOutliveTheProvidersCloseRerunAndDestruction)
{
    TShared s(25);
    s.Table->SetIndexFieldNames(QStringLiteral("ID DESC"));
    s.Table->SetFilter(QStringLiteral("ID > 20"));
    s.Table->SetFiltered(true);
    const QStringList shown = Expected(1, {25, 24, 23, 22, 21});
    EXPECT_EQ(s.Rows(), shown);

    // Closed by its owner, then run again (a server filter or refresh): new rows, new storage.
    s.Provider->Close();
    EXPECT_EQ(s.Rows(), shown);
    s.Provider->Open();
    s.Provider->Last();
    EXPECT_EQ(s.Rows(), shown);
    s.Table->SetFiltered(false);
    s.Table->SetIndexFieldNames(QString());
    EXPECT_EQ(s.Rows(), Expected(1, Range(1, 25)));

    // Reopened, the table holds the second run's rows only; emptied, it leaves the provider's.
    s.Table->Close();
    s.Table->Open();
    EXPECT_EQ(s.Rows(), Expected(2, Range(1, 25)));
    EXPECT_EQ(s.SharedCount(), 25);
    s.Table->EmptyTable();
    s.Provider->First();
    EXPECT_EQ(s.Provider->FieldByName("NAME")->AsString(), "run 2 row 1");
    s.Table->Close();
    s.Table->Open();
    EXPECT_EQ(s.Rows(), Expected(2, Range(1, 25)));

    // The provider destroyed first, then the table closed.
    s.Driver.SetProviderDataSet(nullptr);
    s.Provider.reset();
    EXPECT_EQ(s.Rows(), Expected(2, Range(1, 25)));
    s.Table->Close();
    EXPECT_EQ(s.Table->ViewRowCount(), 0);

    // A table fed from a table that shares its rows copies them: the first may let them go.
    TShared chained(8);
    TDataSetDriverEh second;
    second.SetProviderDataSet(chained.Table.get());
    TTable copy;
    copy.SetDataDriver(&second);
    copy.SetFetchAllOnOpen(true);
    copy.Open();
    chained.Table->Close();
    chained.Provider.reset();
    ASSERT_EQ(copy.ViewRowCount(), 8);
    EXPECT_EQ(copy.RowValue(7, copy.FieldByName("NAME")).toString(), "run 1 row 8");
    copy.Close();

    // The table destroyed first: the provider's rows stay.
    TShared t(15);
    t.Table.reset();
    t.Provider->First();
    t.Provider->MoveBy(14);
    EXPECT_EQ(t.Provider->FieldByName("NAME")->AsString(), "run 1 row 15");
}

TEST(SharedRows, ASharedRowChangedOrCutGetsABlockOfItsOwn)
{
    TRowArena arena;
    arena.BeginRow();
    arena.AddInt(1);
    arena.AddUtf8("abc", 3);
    arena.AddInt(3);
    const TRowValues original = arena.EndRow();
    ASSERT_TRUE(original.Shareable());

    TRowValues same = TRowValues::Share(original);
    same.set(0, 2);   // the same packed size
    TRowValues cut = TRowValues::Share(original);
    cut.resize(1);
    EXPECT_FALSE(same.Shareable());
    EXPECT_EQ(same.toList(), QVariantList({2, QStringLiteral("abc"), 3}));
    EXPECT_EQ(cut.toList(), QVariantList({1}));
    EXPECT_EQ(original.toList(), QVariantList({1, QStringLiteral("abc"), 3}));
}

// A load taking rows from several sources in turn (a copy into a table of the same fields) checks
// each source's fields once, not once a row: a source whose fields differ (the same names, another
// size or type) is refused whichever source came before it, and a source whose fields changed
// since an earlier load is checked again.
TEST(SharedRows, ALoadSharesOnlyFromSourcesOfTheSameFieldsWhicheverCameBefore)
{
    const auto define = [](TMemTableEh& t, TFieldType nameType, int size) {
        t.Close();
        t.FieldDefs().Clear();
        t.FieldDefs().Add("ID", ftInteger);
        t.FieldDefs().Add("NAME", nameType, size);
        t.CreateDataSet();
    };
    const auto fill = [](TMemTableEh& t, const QString& prefix) {
        for (int i = 1; i <= 3; ++i) t.AppendRecord({i, prefix + QString::number(i)});
    };
    TMemTableEh alike, wider, memo, target;
    define(alike, ftString, 40);
    define(wider, ftString, 80);
    define(memo, ftMemo, 0);
    define(target, ftString, 40);
    fill(alike, QStringLiteral("a"));
    fill(wider, QStringLiteral("w"));
    fill(memo, QStringLiteral("m"));
    ASSERT_TRUE(target.CanLoadPacked());

    struct TCase {
        const char* What;
        std::vector<TMemTableEh*> Sources;
        QList<bool> Taken;   // one a source, for each of its three rows
    };
    const std::vector<TCase> cases{
        {"alike, then of other fields, then alike again", {&alike, &wider, &alike, &memo, &alike}, {true, false, true, false, true}},
        {"of other fields first", {&memo, &alike, &wider}, {false, true, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QList<bool> taken;
        QStringList rows;
        target.ReplaceRecords([&] {
            for (TMemTableEh* s : c.Sources) {
                bool all = true, none = true;
                for (int r = 0; r < s->ViewRowCount(); ++r) {
                    const bool t = target.LoadPackedShared(*s, r);
                    all = all && t;
                    none = none && !t;
                    if (t) rows << s->RowValue(r, s->FieldByName("NAME")).toString();
                }
                ASSERT_TRUE(all || none);
                taken << all;
            }
        });
        EXPECT_EQ(taken, c.Taken);
        QStringList read;
        for (int r = 0; r < target.ViewRowCount(); ++r) read << target.RowValue(r, target.FieldByName("NAME")).toString();
        EXPECT_EQ(read, rows);
    }

    // The source taken last, its NAME now a memo: the next load checks it again.
    target.ReplaceRecords([&] { ASSERT_TRUE(target.LoadPackedShared(alike, 0)); });
    define(alike, ftMemo, 0);
    fill(alike, QStringLiteral("b"));
    bool taken = true;
    target.ReplaceRecords([&] { taken = target.LoadPackedShared(alike, 0); });
    EXPECT_FALSE(taken);
    EXPECT_EQ(target.ViewRowCount(), 0);
}

// A row of the source's own (an edited one) is copied into the loading table's storage: a table
// loaded from that one then shares it, and both keep the values after the source changes or goes.
// A row holding a boxed value is copied whole each time.
TEST(SharedRows, ACopiedRowLiesInTheLoadingTableSoTheNextLoadSharesIt)
{
    const auto define = [](TMemTableEh& t) {
        t.FieldDefs().Clear();
        t.FieldDefs().Add("ID", ftInteger);
        t.FieldDefs().Add("NAME", ftMemo);
        t.CreateDataSet();
    };
    const QString longText(600, u'x');
    auto source = std::make_unique<TTable>();
    TTable first, second;
    define(*source);
    define(first);
    define(second);
    for (int i = 1; i <= 20; ++i) source->AppendRecord({i, QStringLiteral("row %1").arg(i)});
    source->Last();
    source->Edit();
    source->FieldByName("NAME")->SetValue(longText);   // a text this long is boxed in the row
    source->Post();
    ASSERT_FALSE(source->AllRecords()[0]->Values.Shareable());

    const auto load = [](TTable& to, const TDataSet& from) {
        to.ReplaceRecords([&] {
            for (int r = 0; r < from.ViewRowCount(); ++r) ASSERT_TRUE(to.LoadPackedShared(from, r));
        });
    };
    load(first, *source);
    load(second, first);
    const auto names = [](const TTable& t) {
        QStringList out;
        for (int r = 0; r < t.ViewRowCount(); ++r) out << t.RowValue(r, t.FieldByName("NAME")).toString();
        return out;
    };
    QStringList expected;
    for (int i = 1; i < 20; ++i) expected << QStringLiteral("row %1").arg(i);
    expected << longText;
    EXPECT_EQ(names(first), expected);
    EXPECT_EQ(names(second), expected);
    for (int r = 0; r < 19; ++r) {
        EXPECT_TRUE(first.AllRecords()[size_t(r)]->Values.Shareable()) << r;
        EXPECT_TRUE(second.AllRecords()[size_t(r)]->Values.Shareable()) << r;
    }
    EXPECT_FALSE(first.AllRecords().back()->Values.Shareable());

    source->First();
    source->Edit();
    source->FieldByName("NAME")->SetValue(QStringLiteral("changed"));
    source->Post();
    source.reset();
    first.First();
    first.Delete();
    EXPECT_EQ(names(first), expected.mid(1));
    EXPECT_EQ(names(second), expected);
}
