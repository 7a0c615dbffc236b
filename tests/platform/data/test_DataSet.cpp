// The dataset's navigation, editing with its events, bookmarks, searching,
// local filter and sort, calculated fields and view notifications.

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/data/DataSetFilter.h"
#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// Drives a memory table through its dataset calls and compares the rows, position, state and
// events that result. The fixture builds the same four records, IDs 1 to 4, before each of its
// tests and leaves the first one current. Track sends event names to Log, which a test clears just
// before the step it measures; Names reads the current view, with its filter and sort, and returns
// to the row it started from. Tests that need other fields or a table per case build their own.
// Many steps start from the state the one before left, so their order matters.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows give no ID, so the table numbers them itself.
        T.FieldDefs().Add("ID", ftAutoInc);
        T.FieldDefs().Add("NAME", ftString, 30);
        T.FieldDefs().Add("QTY", ftInteger);
        T.FieldDefs().Add("PRICE", ftOraNumber);
        T.FieldDefs().Add("DAY", ftDate);
        T.CreateDataSet();
        // Each row serves a purpose: "Apple" is the one name with a capital, plum has no QTY or
        // DAY, and apricot's price has more digits than a double can hold.
        const QVariantList rows[] = {
            {QVariant(), "pear", 5, "2.5", QDate(2024, 3, 1)},
            {QVariant(), "Apple", 12, "10", QDate(2024, 1, 15)},
            {QVariant(), "plum", QVariant(), "0.75", QVariant()},
            {QVariant(), "apricot", 3, "12345678901234567890.01", QDate(2023, 12, 31)},
        };
        for (const auto& r : rows) T.AppendRecord(r);
        // Appending leaves the new row current, so the cursor is taken back to the top.
        T.First();
    }

    // Records every event of the dataset by name.
    void Track()
    {
        // Makes one handler per event. It keeps only the pointer to the name, which works because
        // the names are literals.
        auto log = [this](const char* name) { return [this, name](TDataSet*) { Log << name; }; };
        T.BeforeInsert = log("BeforeInsert"); T.AfterInsert = log("AfterInsert");
        T.BeforeEdit = log("BeforeEdit"); T.AfterEdit = log("AfterEdit");
        T.BeforePost = log("BeforePost"); T.AfterPost = log("AfterPost");
        T.BeforeCancel = log("BeforeCancel"); T.AfterCancel = log("AfterCancel");
        T.BeforeDelete = log("BeforeDelete"); T.AfterDelete = log("AfterDelete");
        T.BeforeScroll = log("BeforeScroll"); T.AfterScroll = log("AfterScroll");
        T.OnNewRecord = log("OnNewRecord");
    }

    QStringList Names()
    {
        QStringList out;
        const TBookmark bm = T.GetBookmark();
        // Keeps attached views from following the walk.
        T.DisableControls();
        for (T.First(); !T.Eof(); T.Next()) out << T.FieldByName("NAME")->AsString();
        // The starting row may be gone, as when the table is empty, and going to an invalid
        // bookmark throws.
        if (T.BookmarkValid(bm)) T.GotoBookmark(bm);
        T.EnableControls();
        return out;
    }

    TMemTableEh T;
    QStringList Log;
};

} // namespace

TEST_F(DataSetTest, NavigationAndRecordNumbers)
{
    EXPECT_EQ(T.RecordCount(), 4);
    EXPECT_TRUE(T.Bof());
    EXPECT_EQ(T.RecNo(), 1);
    T.Next();
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Apple");
    EXPECT_FALSE(T.Bof());
    // MoveBy returns the steps really made: from row 2 of 4 only two of the five are possible.
    // Running out of rows sets Eof, and the last row stays current.
    EXPECT_EQ(T.MoveBy(5), 2);
    EXPECT_TRUE(T.Eof());
    EXPECT_EQ(T.RecNo(), 4);
    T.Next();
    EXPECT_EQ(T.RecNo(), 4);
    // Backwards the result is negative: three steps from row 4 to row 1.
    EXPECT_EQ(T.MoveBy(-10), -3);
    EXPECT_TRUE(T.Bof());
    T.SetRecNo(3);
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "plum");
    // A number past the end is cut to the last row instead of raising an error.
    T.SetRecNo(99);
    EXPECT_EQ(T.RecNo(), 4);
    EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 4) << "auto-increment numbers from 1";

    T.Close();
    // A closed table has no current row, which -1 tells apart from the real numbers starting at 1.
    EXPECT_EQ(T.RecNo(), -1);
    EXPECT_TRUE(T.IsEmpty());
    EXPECT_EQ(T.FieldCount(), 0) << "fields made from the definitions go with the data";
    try {
        T.Next();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed dataset");
    }
}

TEST_F(DataSetTest, EditPostAndCancelWithEvents)
{
    // Hooked up after SetUp, so the events of filling the table are not logged.
    Track();
    T.SetRecNo(2);
    // Drops the scroll events of SetRecNo, so that Log holds the edit alone.
    Log.clear();
    T.Edit();
    T.FieldByName("QTY")->SetAsInteger(13);
    // The value from before the edit stays readable until the record is posted.
    EXPECT_EQ(T.FieldByName("QTY")->OldValue(), 12);
    T.Post();
    // No scroll events: posting leaves the same record current.
    EXPECT_EQ(Log, QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    EXPECT_EQ(T.FieldByName("QTY")->AsInteger(), 13);

    Log.clear();
    T.Edit();
    T.FieldByName("NAME")->SetAsString("changed");
    T.Cancel();
    EXPECT_EQ(Log, QStringList({"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Apple");
    EXPECT_EQ(T.State(), dsBrowse);

    // Moving away posts a changed record and cancels an unchanged one.
    T.Edit();
    T.FieldByName("NAME")->SetAsString("Apple2");
    // Next posts the pending change before it moves; Prior comes back to the row to show that the
    // change was kept.
    T.Next();
    T.Prior();
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Apple2");
    EXPECT_THROW(T.FieldByName("NAME")->SetAsString("x"), EDatabaseError) << "not in edit mode";
}

TEST_F(DataSetTest, InsertAppendDeleteWithEvents)
{
    Track();
    T.SetRecNo(2);
    Log.clear();
    T.Insert();
    // Inserting also moves the cursor to the new record, hence the scroll pair around it.
    // OnNewRecord runs before AfterInsert, so defaults set there are in place by then.
    EXPECT_EQ(Log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    // Insert puts the new record at the current place, so Apple moves from 2 to 3.
    EXPECT_EQ(T.RecNo(), 2);
    T.FieldByName("NAME")->SetAsString("kiwi");
    T.Post();
    EXPECT_EQ(Names(), QStringList({"pear", "kiwi", "Apple", "plum", "apricot"}));
    // The counter goes on from the four fixture rows.
    EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 5);

    // An untouched new record is dropped by a move; Cancel goes back to where we were.
    T.SetRecNo(3);
    T.Append();
    // Five are the posted records, kiwi included; the pending one is not counted.
    EXPECT_EQ(T.RecordCount(), 5);
    T.Cancel();
    EXPECT_EQ(T.RecNo(), 3);
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Apple");

    Log.clear();
    T.Delete();
    EXPECT_EQ(Log, QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    // The next record moves into the place of the deleted one.
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "plum");
    T.Last();
    T.Delete();
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "plum") << "after the last one the previous becomes current";
    EXPECT_EQ(T.RecordCount(), 3);

    T.EmptyTable();
    EXPECT_TRUE(T.IsEmpty());
    try {
        T.Delete();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot perform this operation on an empty dataset");
    }
    T.Edit();   // an empty table inserts
    EXPECT_EQ(T.State(), dsInsert);
}

TEST_F(DataSetTest, AbortFromBeforeEventsCancelsTheOperation)
{
    // Abort raises EAbort, which stops the operation and reaches the caller of Post.
    T.BeforePost = [](TDataSet*) { rtl::Abort(); };
    T.Edit();
    T.FieldByName("NAME")->SetAsString("never");
    EXPECT_THROW(T.Post(), rtl::EAbort);
    EXPECT_EQ(T.State(), dsEdit) << "still editing, nothing lost";
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "never");
    T.Cancel();
    T.BeforePost = nullptr;

    T.BeforeDelete = [](TDataSet*) { rtl::Abort(); };
    // BeforeDelete runs ahead of the removal, so all four records are still there.
    EXPECT_THROW(T.Delete(), rtl::EAbort);
    EXPECT_EQ(T.RecordCount(), 4);

    T.BeforeScroll = [](TDataSet*) { rtl::Abort(); };
    // The event comes before the move, so the cursor stays on row 1.
    EXPECT_THROW(T.Next(), rtl::EAbort);
    EXPECT_EQ(T.RecNo(), 1);
}

TEST_F(DataSetTest, RequiredFieldsAndReadOnly)
{
    T.FieldByName("NAME")->SetRequired(true);
    T.Append();
    // QTY is filled and NAME left null, so Post has a changed record to check and fails on the
    // required field.
    T.FieldByName("QTY")->SetAsInteger(1);
    try {
        T.Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'NAME' must have a value");
    }
    // A failed Post keeps the new record pending; the user can fill in the field or cancel.
    EXPECT_EQ(T.State(), dsInsert);
    T.Cancel();
    EXPECT_EQ(T.RecordCount(), 4);

    // A read-only field still lets the record enter edit mode and refuses only its own setter,
    // while a read-only table refuses Edit itself.
    T.FieldByName("QTY")->SetReadOnly(true);
    T.Edit();
    EXPECT_THROW(T.FieldByName("QTY")->SetAsInteger(2), EDatabaseError);
    // Leaves edit mode, so that the next Edit is a fresh request to the read-only table.
    T.Cancel();
    T.SetReadOnly(true);
    EXPECT_THROW(T.Edit(), EDatabaseError);
}

TEST_F(DataSetTest, LocateAndLookup)
{
    struct TCase { const char* fields; QVariant values; TLocateOptions options; const char* found; };
    // Field names match in any case, but values do so only with loCaseInsensitive: "ap" as a
    // partial key passes over Apple and finds apricot, while "AP" without regard to case stops at
    // Apple. A key is compared in the field's own type, so the text "12" finds the integer 12. The
    // two long prices differ in the last digit only, which a double would lose. A null key finds
    // the null QTY.
    const TCase cases[] = {
        {"NAME", "Apple", 0, "Apple"},
        {"name", "apple", 0, nullptr},
        {"NAME", "apple", loCaseInsensitive, "Apple"},
        {"NAME", "ap", loPartialKey, "apricot"},
        {"NAME", "AP", loPartialKey | loCaseInsensitive, "Apple"},
        {"QTY", 3, 0, "apricot"},
        {"QTY", "12", 0, "Apple"},
        {"QTY", QVariant(), 0, "plum"},
        {"PRICE", 10, 0, "Apple"},
        {"PRICE", "12345678901234567890.01", 0, "apricot"},
        {"PRICE", "12345678901234567890.02", 0, nullptr},
        {"DAY", QDate(2024, 1, 15), 0, "Apple"},
        {"NAME;QTY", QVariantList({"pear", 5}), 0, "pear"},
        {"NAME;QTY", QVariantList({"pear", 6}), 0, nullptr},
    };
    for (const auto& c : cases) {
        // Starts at plum, the third row. Finding pear then shows that the search also covers the
        // rows above, and a failed search has a position to keep.
        T.SetRecNo(3);
        const bool ok = T.Locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(ok, c.found != nullptr) << c.fields << " " << c.values.toString().toStdString();
        if (c.found) EXPECT_EQ(T.FieldByName("NAME")->AsString(), QString::fromLatin1(c.found)) << c.fields;
        else EXPECT_EQ(T.RecNo(), 3) << "a failed search does not move";
    }
    // An unknown field is an error, not a search without a result.
    EXPECT_THROW(T.Locate("NOPE", 1), EDatabaseError);
    EXPECT_EQ(T.Lookup("ID", 2, "NAME"), QVariant("Apple"));
    // Several result fields come back as one list, in the order asked for.
    EXPECT_EQ(T.Lookup("ID", 2, "NAME;QTY"), QVariant(QVariantList({"Apple", 12})));
    // Without a match the result is null and nothing is thrown.
    EXPECT_TRUE(T.Lookup("ID", 99, "NAME").isNull());
}

TEST_F(DataSetTest, RepeatedLocateFollowsEveryChangeOfTheRecords)
{
    // The second Locate on the same fields builds their index; every step below changes the
    // records under it, then searches.
    const auto name = [this] { return T.FieldByName("NAME")->AsString(); };
    // Edits whichever row is current, so the steps locate their row first.
    const auto setName = [this](const char* value) {
        T.Edit();
        T.FieldByName("NAME")->SetAsString(QString::fromLatin1(value));
        T.Post();
    };
    // One step: change runs first, then fields, key and options say what to search for.
    struct TCase {
        const char* step;
        std::function<void()> change;
        const char* fields;
        QVariant key;
        TLocateOptions options;
        QString found;   // the NAME (and QTY) of the row found; empty: none
    };
    // QTY tells rows with equal names apart; a null one shows as nothing, as in "plum/".
    const auto found = [this, name] { return name() + u'/' + T.FieldByName("QTY")->AsString(); };
    // The steps share one table, and each relies on what the earlier ones left, so they can't be
    // reordered. For example pear's QTY becomes 6 early on, which is why "QTY > 6" later hides it.
    // When "apple" with QTY 1 is appended, the search ignoring case finds Apple/12 in natural
    // order; sorted by QTY, 1 comes before 12 and apple/1 is found. The first search on QTY;NAME
    // walks the rows, and the repeat uses an index of its own.
    const TCase cases[] = {
        {"index built", [] {}, "NAME", "plum", 0, "plum/"},
        {"case folded", [] {}, "NAME", "APPLE", loCaseInsensitive, "Apple/12"},
        {"case kept", [] {}, "NAME", "APPLE", 0, ""},
        {"key edited: new", [&] { T.Locate("NAME", "pear"); setName("peach"); }, "NAME", "peach", 0, "peach/5"},
        {"key edited: old", [] {}, "NAME", "pear", 0, ""},
        {"key edited back", [&] { T.Locate("NAME", "peach"); setName("pear"); }, "NAME", "pear", 0, "pear/5"},
        {"other field edited", [&] { T.Locate("NAME", "pear"); T.Edit(); T.FieldByName("QTY")->SetAsInteger(6); T.Post(); },
         "NAME", "pear", 0, "pear/6"},
        {"deleted", [&] { T.Locate("NAME", "apricot"); T.Delete(); }, "NAME", "apricot", 0, ""},
        {"appended", [&] { T.AppendRecord({QVariant(), "kiwi", 7}); }, "NAME", "kiwi", 0, "kiwi/7"},
        {"inserted", [&] { T.First(); T.InsertRecord({QVariant(), "fig", 8}); }, "NAME", "fig", 0, "fig/8"},
        {"insert cancelled", [&] { T.Append(); T.FieldByName("NAME")->SetAsString("ghost"); T.Cancel(); }, "NAME", "ghost", 0, ""},
        {"filtered out", [&] { T.SetFilter("QTY > 6"); T.SetFiltered(true); }, "NAME", "pear", 0, ""},
        {"filtered in", [] {}, "NAME", "kiwi", 0, "kiwi/7"},
        {"unfiltered", [&] { T.SetFiltered(false); }, "NAME", "pear", 0, "pear/6"},
        {"same key twice, natural order", [&] { T.AppendRecord({QVariant(), "apple", 1}); }, "NAME", "apple", loCaseInsensitive,
         "Apple/12"},
        {"same key twice, sorted", [&] { T.SetIndexFieldNames("QTY"); }, "NAME", "apple", loCaseInsensitive, "apple/1"},
        {"sorted, key edited", [&] { T.Locate("NAME", "apple"); setName("lime"); }, "NAME", "lime", 0, "lime/1"},
        {"unsorted", [&] { T.SetIndexFieldNames(QString()); }, "NAME", "APPLE", loCaseInsensitive, "Apple/12"},
        {"text field, a number", [&] { T.AppendRecord({QVariant(), "42", 9}); }, "NAME", 42, 0, "42/9"},
        {"null key", [&] { T.AppendRecord({QVariant(), QVariant(), 10}); }, "NAME", QVariant(), 0, "/10"},
        {"empty text is not null", [] {}, "NAME", "", 0, ""},
        {"partial key", [] {}, "NAME", "ki", loPartialKey, "kiwi/7"},
        {"two fields: walked", [] {}, "QTY;NAME", QVariantList({"12", "Apple"}), 0, "Apple/12"},
        {"two fields: indexed, a number as text", [] {}, "QTY;NAME", QVariantList({"7", "kiwi"}), 0, "kiwi/7"},
        {"two fields: the other field differs", [] {}, "QTY;NAME", QVariantList({8, "kiwi"}), 0, ""},
        {"two fields: edited", [&] { T.Locate("NAME", "kiwi"); T.Edit(); T.FieldByName("QTY")->SetAsInteger(70); T.Post(); },
         "QTY;NAME", QVariantList({70, "KIWI"}), loCaseInsensitive, "kiwi/70"},
        {"emptied", [&] { T.EmptyTable(); T.AppendRecord({QVariant(), "plum", 1}); }, "QTY;NAME", QVariantList({1, "plum"}), 0,
         "plum/1"},
        {"emptied, then appended", [&] { T.AppendRecord({QVariant(), "pear", 2}); }, "QTY;NAME", QVariantList({2, "pear"}), 0,
         "pear/2"},
    };
    // Counts as the first search on NAME, so the first case is already the second one.
    T.Locate("NAME", "plum");
    for (const TCase& c : cases) {
        c.change();
        // Leaves the row that the change made current, so a hit has to come from the search.
        T.First();
        const bool ok = T.Locate(QString::fromLatin1(c.fields), c.key, c.options);
        EXPECT_EQ(ok ? found() : QString(), c.found) << c.step;
        // Lookup takes no options, so only the exact cases can be compared with it. Every record
        // here has an ID, so null means that nothing was found.
        if (!c.options) { EXPECT_EQ(T.Lookup(QString::fromLatin1(c.fields), c.key, "ID").isNull(), c.found.isEmpty()) << c.step; }
    }
}

TEST(DataSetDelete, DeleteRecordsMovesTheRowsKeptOnce)
{
    struct TCase {
        const char* view;        // filter | sort
        const char* current;
        const char* doomed;      // names, ","-separated
        const char* shown;       // the view after, the current row in []
        const char* all;         // every record after, in natural order
    };
    // The current row is kept if it survives. Otherwise the next kept row in view order takes
    // over: with NAME sorted, deleting Apple and pear makes apricot current. If none follows, it
    // is the previous one, as when plum and apricot go and Apple remains. Rows hidden by the
    // filter are not deleted: under "QTY > 4" plum has a null QTY, so it is named among the doomed
    // but survives.
    const TCase cases[] = {
        {"|", "Apple", "pear,plum", "[Apple],apricot", "Apple,apricot"},
        {"|", "pear", "pear,plum", "[Apple],apricot", "Apple,apricot"},
        {"|", "plum", "plum,apricot", "pear,[Apple]", "pear,Apple"},
        {"|", "pear", "nothing", "[pear],Apple,plum,apricot", "pear,Apple,plum,apricot"},
        {"|", "pear", "pear,Apple,plum,apricot", "", ""},
        {"QTY > 4|", "Apple", "pear,plum", "[Apple]", "Apple,plum,apricot"},
        {"|NAME", "Apple", "Apple,pear", "[apricot],plum", "plum,apricot"},
        {"QTY > 1|NAME DESC", "apricot", "pear,apricot", "[Apple]", "Apple,plum"},
    };
    for (const TCase& c : cases) {
        // A new table for each case, so no index, filter or cursor carries over.
        TMemTableEh t;
        t.FieldDefs().Add("NAME", ftString, 30);
        t.FieldDefs().Add("QTY", ftInteger);
        t.CreateDataSet();
        const QList<QVariantList> rows = {{"pear", 5}, {"Apple", 12}, {"plum", QVariant()}, {"apricot", 3}};
        for (const QVariantList& r : rows) t.AppendRecord(r);
        TField* name = t.FieldByName("NAME");
        // Always two parts, either of which may be empty: "|" means no filter and no sort.
        const QStringList view = QString::fromLatin1(c.view).split(u'|');
        t.SetFilter(view[0]);
        t.SetFiltered(!view[0].isEmpty());
        t.SetIndexFieldNames(view[1]);
        // Makes the case's row current and counts as the first search on NAME.
        ASSERT_TRUE(t.Locate("NAME", QString::fromLatin1(c.current))) << c.view;
        // The index of a repeated Locate loses the records deleted.
        ASSERT_TRUE(t.Locate("NAME", QString::fromLatin1(c.current))) << c.view;
        QStringList events;
        const auto log = [&events](const char* event) { return [&events, event](TDataSet*) { events << event; }; };
        t.BeforeDelete = log("BeforeDelete");
        t.AfterDelete = log("AfterDelete");
        t.BeforeScroll = log("BeforeScroll");
        t.AfterScroll = log("AfterScroll");
        const QStringList doomed = QString::fromLatin1(c.doomed).split(u',');
        // The question gets no argument: it reads the field, which shows the record being asked
        // about.
        const int deleted = t.DeleteRecords([name, &doomed] { return doomed.contains(name->AsString()); });
        EXPECT_EQ(events, QStringList()) << "no record events";
        // The handlers refer to events, which is destroyed before t, so they are removed here. The
        // searches and view changes below would otherwise log as well.
        t.BeforeDelete = t.AfterDelete = t.BeforeScroll = t.AfterScroll = nullptr;
        QStringList shown;
        for (int row = 0; row < t.RecordCount(); ++row) {
            // Reads a row by its number without moving the cursor, so CurrentRow still tells what
            // the deletion left.
            const QString n = t.RowText(row, name, false);
            shown << (row == t.CurrentRow() ? u'[' + n + u']' : n);
        }
        EXPECT_EQ(shown.join(u','), QString::fromLatin1(c.shown)) << c.view << " " << c.doomed;
        // The fields must show the same record that the view calls current.
        EXPECT_EQ(t.IsEmpty() ? QString() : name->AsString(), shown.isEmpty() ? QString() : t.RowText(t.CurrentRow(), name, false));
        // Filter and sort are lifted to see every record left, the hidden ones too, in natural
        // order.
        t.SetFiltered(false);
        t.SetIndexFieldNames(QString());
        QStringList all;
        for (int row = 0; row < t.RecordCount(); ++row) all << t.RowText(row, name, false);
        EXPECT_EQ(all.join(u','), QString::fromLatin1(c.all)) << c.view << " " << c.doomed;
        // Of four records, those no longer there must equal the number returned.
        EXPECT_EQ(deleted, 4 - int(all.size())) << c.doomed;
        // Searches for each doomed name: deleted ones must not turn up through the index, and
        // hidden ones such as plum must still be found.
        for (const QString& n : doomed) EXPECT_EQ(t.Locate("NAME", n), all.contains(n)) << c.doomed << " hidden rows stay";
        for (const QString& n : all) EXPECT_TRUE(t.Locate("NAME", n)) << c.doomed;
    }
}

TEST_F(DataSetTest, DeleteRecordsLosesNothingOnAnError)
{
    // A question that raises deletes nothing.
    int asked = 0;
    // Two rows are already answered with yes when the third question throws. All four remain, so
    // deleting starts only after every row has been asked.
    EXPECT_THROW(T.DeleteRecords([&asked]() -> bool {
        if (++asked == 3) throw EDatabaseError("bad row");
        return true;
    }),
                 EDatabaseError);
    EXPECT_EQ(T.RecordCount(), 4);

    // A pending edit is posted first, and the question sees it.
    T.Locate("NAME", "plum");
    T.Edit();
    T.FieldByName("NAME")->SetAsString("prune");
    // The count of 1 shows that the question saw "prune", the edited name, and not "plum".
    EXPECT_EQ(T.DeleteRecords([this] { return T.FieldByName("NAME")->AsString() == "prune"; }), 1);
    EXPECT_EQ(Names(), QStringList({"pear", "Apple", "apricot"}));

    // A record the table cannot delete ends the deleting: those before it go, it and the rest stay.
    class TRefusing : public TMemTableEh {
    public:
        QString Refused;
    protected:
        // Stands in for a server that refuses one record. Value 1 is NAME, the second field
        // defined.
        void InternalDelete(TRecordData& record) override
        {
            if (record.Values.value(1).toString() == Refused) throw EDatabaseError("ORA-02292: child record found");
        }
    } t;
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add("NAME", ftString, 10);
    t.CreateDataSet();
    // The count is read before each append, so the IDs run from 0 to 3.
    for (const char* n : {"a", "b", "c", "d"}) t.AppendRecord({int(t.RecordCount()), n});
    t.Refused = "c";
    EXPECT_THROW(t.DeleteRecords([] { return true; }), EDatabaseError);
    QStringList left;
    for (t.First(); !t.Eof(); t.Next()) left << t.FieldByName("NAME")->AsString();
    // Unlike a failing question, a failing deletion comes too late to undo: a and b are gone, c
    // was refused and d was not reached.
    EXPECT_EQ(left, QStringList({"c", "d"}));

    t.SetReadOnly(true);
    EXPECT_THROW(t.DeleteRecords([] { return true; }), EDatabaseError);
    EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(DataSetTest, FilterExpressions)
{
    struct TCase { const char* filter; const char* names; };
    // A null fails ordinary comparisons, so "QTY <> 5" leaves plum out, yet "= null" works like
    // "is null". In like, _ stands for exactly one character and % or * for any run, even an empty
    // one: 'pear_' finds nothing, '_____' only the five letters of Apple. A * at the end of an =
    // text matches a prefix, with case kept: 'ap*' finds apricot but not Apple. Numbers and dates
    // compare as such, so pear's 2.5 is not above 2.5. A doubled quote stands for one.
    const TCase cases[] = {
        {"NAME = 'pear'", "pear"},
        {"QTY > 4", "pear,Apple"},
        {"QTY >= 3 and QTY < 12", "pear,apricot"},
        {"QTY <> 5", "Apple,apricot"},
        {"QTY is null", "plum"},
        {"QTY is not null and not (NAME = 'pear')", "Apple,apricot"},
        {"upper(NAME) like 'AP%'", "Apple,apricot"},
        {"NAME like 'p_ar'", "pear"},
        {"NAME not like 'p%'", "Apple,apricot"},
        {"NAME like '%p%e%'", "pear,Apple"},
        {"NAME like 'a%c%t'", "apricot"},
        {"NAME like '_____'", "Apple"},
        {"NAME like '%%'", "pear,Apple,plum,apricot"},
        {"NAME like '%u%m'", "plum"},
        {"NAME like 'p*'", "pear,plum"},
        {"NAME like 'p'", ""},
        {"NAME like 'pear_'", ""},
        {"PRICE > 2.5 or DAY < '2024-01-01'", "Apple,apricot"},
        {"PRICE > 10", "apricot"},
        {"[NAME] = 'plum' or ID = 1", "pear,plum"},
        {"NAME = 'ap*'", "apricot"},
        {"QTY in (3, 12)", "Apple,apricot"},
        {"QTY = null", "plum"},
        {"(NAME='pear')AND(QTY=5)", "pear"},
        {"(NAME<>'pear')and(NAME<>'plum')", "Apple,apricot"},
        {"NAME = 'it''s'", ""},
    };
    // Switched on before any text is set, so each SetFilter takes effect at once.
    T.SetFiltered(true);
    for (const auto& c : cases) {
        T.SetFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(Names().join(u','), QString::fromLatin1(c.names)) << c.filter;
        // RecordCount counts the rows that pass the filter, not all the records.
        EXPECT_EQ(T.RecordCount(), int(Names().size())) << c.filter;
    }
    // Bad text: a clear error, the old filter stays in force.
    for (const char* bad : {"NAME = ", "(QTY > 1", "NAME = 'x", "QTY >> 1", "NAME is 5"}) {
        // The text is checked when it is set, so the error comes here and not at the first row
        // tested. The filter kept is the last good one of the table above.
        EXPECT_THROW(T.SetFilter(QString::fromLatin1(bad)), EDatabaseError) << bad;
        EXPECT_EQ(T.Filter(), "NAME = 'it''s'");
    }
    EXPECT_THROW(T.SetFilter("NOPE = 1"), EDatabaseError);

    T.SetFilterOptions(foCaseInsensitive);
    // Only the option makes this match, as the stored name is "Apple".
    T.SetFilter("NAME = 'APPLE'");
    EXPECT_EQ(Names(), QStringList({"Apple"}));
    T.SetFiltered(false);
    EXPECT_EQ(T.RecordCount(), 4);

    // Without a text only the handler decides; it lets through the even IDs, 2 and 4.
    T.SetFilter(QString());
    T.OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() % 2 == 0; };
    T.SetFiltered(true);
    EXPECT_EQ(Names(), QStringList({"Apple", "apricot"}));
}

TEST_F(DataSetTest, LongFilterChainsAndTheNestingLimit)
{
    T.SetFiltered(true);
    // A filter built from a large selection: tens of thousands of or-ed comparisons.
    QStringList ors;
    // Even i gives "ID = 2" and odd i an ID that doesn't exist, so Apple alone can match. A chain
    // this long must not count as nesting: 20000 levels are refused below, 30000 terms are not.
    for (int i = 0; i < 30000; ++i) ors << QStringLiteral("ID = %1").arg(i % 2 ? 1000 + i : 2);
    T.SetFilter(ors.join(QStringLiteral(" or ")));
    EXPECT_EQ(Names(), QStringList({"Apple"}));
    QStringList ands(30000, QStringLiteral("QTY > 4"));
    // QTY > 4 leaves pear and Apple, and the last term takes pear away.
    T.SetFilter(ands.join(QStringLiteral(" and ")) + QStringLiteral(" and not NAME = 'pear'"));
    EXPECT_EQ(Names(), QStringList({"Apple"}));

    auto nested = [](int depth, const char* open, const char* close) {
        return QString::fromLatin1(open).repeated(depth) + QStringLiteral("NAME = 'plum'")
             + QString::fromLatin1(close).repeated(depth);
    };
    const int limit = TFilterExpression::MaxNesting;
    T.SetFilter(nested(limit, "(", ")"));
    EXPECT_EQ(Names(), QStringList({"plum"})) << "nesting up to the limit works";
    // An even number of nots cancels out, so this result needs an even limit; an odd one would
    // select every name but plum.
    T.SetFilter(nested(limit, "not ", ""));
    EXPECT_EQ(Names(), QStringList({"plum"}));
    // Past the limit: a clear error, the dataset keeps its filter and stays usable.
    for (const auto& [open, close] : {std::pair{"(", ")"}, std::pair{"not ", ""}, std::pair{"(", ""}}) {
        // One level too many tests the exact border, 20000 a depth far beyond it. The pair without
        // closing brackets must also report the depth, so the check has to come while the text is
        // being read, before the missing bracket is noticed.
        for (int depth : {limit + 1, 20000}) {
            try {
                T.SetFilter(nested(depth, open, close));
                ADD_FAILURE() << "no error at depth " << depth;
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("nested deeper than %1 levels").arg(limit))) << e.what();
            }
        }
    }
    // Function calls count as levels too.
    EXPECT_THROW(T.SetFilter(QStringLiteral("upper(").repeated(limit + 1) + QStringLiteral("NAME") + QStringLiteral(")").repeated(limit + 1)),
                 EDatabaseError);
    // The chain of nots was the last filter accepted, so it must have survived every refusal.
    EXPECT_EQ(T.Filter(), nested(limit, "not ", ""));
    EXPECT_EQ(Names(), QStringList({"plum"}));
    T.SetFilter(QStringLiteral("QTY > 4"));
    EXPECT_EQ(Names(), QStringList({"pear", "Apple"}));
}

TEST_F(DataSetTest, EditedRecordLeavesTheFilterAndTheSortOrder)
{
    T.SetIndexFieldNames("NAME");
    EXPECT_EQ(Names(), QStringList({"Apple", "apricot", "pear", "plum"})) << "texts sort ignoring case";
    // As texts "2.5" would come before "10" in descending order; as numbers 10 comes first.
    T.SetIndexFieldNames("PRICE DESC");
    EXPECT_EQ(Names(), QStringList({"apricot", "Apple", "pear", "plum"})) << "numbers sort as numbers";
    T.SetIndexFieldNames("qty;NAME DESC");
    EXPECT_EQ(Names(), QStringList({"plum", "apricot", "pear", "Apple"})) << "null first";
    EXPECT_THROW(T.SetIndexFieldNames("NOPE"), EDatabaseError);
    // A refused order leaves the old one, with the names spelled as they were given.
    EXPECT_EQ(T.IndexFieldNames(), "qty;NAME DESC");

    // A posted record takes its place in the order and stays current.
    T.Locate("NAME", "plum");
    T.Edit();
    // 100 is now the highest QTY, so the record moves from first place to fourth.
    T.FieldByName("QTY")->SetAsInteger(100);
    T.Post();
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "plum");
    EXPECT_EQ(T.RecNo(), 4);

    // A record edited out of the filter disappears; the next one becomes current.
    T.SetFilter("QTY < 50");
    T.SetFiltered(true);
    // Plum with 100 is hidden, so the first row is apricot with 3. Raising it to 60 takes it out
    // as well, which leaves pear and Apple.
    T.First();
    T.Edit();
    T.FieldByName("QTY")->SetAsInteger(60);
    T.Post();
    EXPECT_EQ(T.RecordCount(), 2);
    EXPECT_FALSE(T.IsEmpty());
}

TEST_F(DataSetTest, BookmarksSurviveSortingAndFiltering)
{
    T.Locate("NAME", "plum");
    const TBookmark plum = T.GetBookmark();
    T.Locate("NAME", "pear");
    const TBookmark pear = T.GetBookmark();
    // Bookmarks compare by place in the present view: pear is above plum here, and below it once
    // NAME is sorted downwards.
    EXPECT_EQ(T.CompareBookmarks(pear, plum), -1);
    T.SetIndexFieldNames("NAME DESC");
    EXPECT_EQ(T.CompareBookmarks(pear, plum), 1);
    T.GotoBookmark(plum);
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "plum");
    EXPECT_EQ(T.RecNo(), 1);

    T.SetFilter("NAME <> 'plum'");
    T.SetFiltered(true);
    // A bookmark belongs to a record, not to a row. It is invalid while the filter hides the
    // record and works again afterwards; deleting the record ends it for good.
    EXPECT_FALSE(T.BookmarkValid(plum));
    EXPECT_THROW(T.GotoBookmark(plum), EDatabaseError);
    T.SetFiltered(false);
    EXPECT_TRUE(T.BookmarkValid(plum));
    T.GotoBookmark(plum);
    T.Delete();
    EXPECT_FALSE(T.BookmarkValid(plum));
    EXPECT_TRUE(T.BookmarkValid(pear));

    // Inserting moves the rows after it; every bookmark still finds its row.
    T.SetIndexFieldNames(QString());
    std::vector<TBookmark> marks;
    for (T.First(); !T.Eof(); T.Next()) marks.push_back(T.GetBookmark());
    T.First();
    T.InsertRecord({QVariant(), "quince", 1, "1", QVariant()});
    const TBookmark quince = T.GetBookmark();
    // RowOfBookmark counts from 0, whereas RecNo counts from 1.
    EXPECT_EQ(T.RowOfBookmark(quince), 0);
    // Quince went in at the top, so each older record is one row lower than when it was marked.
    for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(T.RowOfBookmark(marks[i]), int(i) + 1);
    T.SetIndexFieldNames("NAME");
    QStringList sorted;
    for (const TBookmark& bm : marks) {
        T.GotoBookmark(bm);
        sorted << T.FieldByName("NAME")->AsString() + u'@' + QString::number(T.RecNo());
    }
    // The bookmarks are visited in the order they were taken, while the numbers give each record's
    // place in the sorted view.
    EXPECT_EQ(sorted.join(u','), "pear@3,Apple@1,apricot@2");
    T.GotoBookmark(quince);
    EXPECT_EQ(T.RecNo(), 4);
    T.Delete();
    EXPECT_FALSE(T.BookmarkValid(quince));
    // Pear is third by name, which is row 2; quince was behind it, so its removal changes nothing
    // here.
    EXPECT_EQ(T.RowOfBookmark(marks[0]), 2);
}

TEST_F(DataSetTest, CalculatedFields)
{
    // Closing drops the fields made from the definitions, so the calculated field is added by hand
    // before the table is created again.
    T.Close();
    T.CreateField("TOTAL", ftFloat, 0, fkCalculated);
    int calls = 0;
    T.OnCalcFields = [&calls](TDataSet* ds) {
        ++calls;
        // In this state the handler may write TOTAL although the record is not being edited.
        EXPECT_EQ(ds->State(), dsCalcFields);
        ds->FieldByName("TOTAL")->SetAsFloat(ds->FieldByName("QTY")->AsInteger() * ds->FieldByName("PRICE")->AsFloat());
    };
    T.CreateDataSet();
    EXPECT_EQ(T.FieldByName("TOTAL")->FieldKind(), fkCalculated) << "fields made in code stay";
    T.AppendRecord({QVariant(), "fig", 4, "1.5"});
    // 4 * 1.5, worked out for the record just posted.
    EXPECT_DOUBLE_EQ(T.FieldByName("TOTAL")->AsFloat(), 6.0);
    T.Edit();
    T.FieldByName("QTY")->SetAsInteger(10);
    EXPECT_DOUBLE_EQ(T.FieldByName("TOTAL")->AsFloat(), 15.0) << "recalculated while editing";
    T.Cancel();
    // Cancel brings back QTY 4, and the total has to follow it from 15 to 6.
    EXPECT_DOUBLE_EQ(T.FieldByName("TOTAL")->AsFloat(), 6.0);
}

TEST(DataSetSort, TextsSortIgnoringCaseThenByCaseInEveryScript)
{
    // Contains pairs that differ only in case, accented letters in both cases, and an empty entry
    // that stands for null. All the names differ, so there is only one right order.
    const QStringList names = {"b", "A", QString::fromUtf8("ä"), "a", "B", QString::fromUtf8("Äb"), "_x", "ab", "aB",
                               QString::fromUtf8("Ä"), "", "Z", QString::fromUtf8("éa"), QString::fromUtf8("Éa")};
    TMemTableEh t;
    t.FieldDefs().Add("NAME", ftString, 10);
    t.CreateDataSet();
    // The empty name is stored as null, to see where the sort puts nulls.
    for (const QString& n : names) t.AppendRecord({n.isEmpty() ? QVariant() : QVariant(n)});
    t.SetIndexFieldNames("NAME");
    QStringList got;
    for (int row = 0; row < t.ViewRowCount(); ++row) got << t.RowText(row, t.FieldByName("NAME"), false);
    QStringList want = names;
    // States the expected order independently of the table: null first, then by text ignoring
    // case, and case only breaks ties. So "A" comes before "a", and "aB" before "ab", as capitals
    // have the lower codes. QString::compare does not use the locale, so "ä" comes after "Z" and
    // not next to "a".
    std::stable_sort(want.begin(), want.end(), [](const QString& a, const QString& b) {
        if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && !b.isEmpty();   // null first
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    EXPECT_EQ(got, want);
}
