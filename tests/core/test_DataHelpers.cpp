// The helpers on components, datasets and memory tables: closing what a form
// owns, the Safe variants, the shortcuts and copying from another dataset.

#include <QDialog>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "core/UFunc_DataHelpers.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Classes.h"
#include "support/ScriptedUI.h"

using namespace db;

namespace {

TMemTableEh* OpenTable(QObject* owner, const char* name = "T")
{
    auto* t = new TMemTableEh(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->FieldDefs().Add("ID", ftAutoInc);
    t->FieldDefs().Add("NAME", ftString, 20);
    t->CreateDataSet();
    return t;
}

void FailOnClose(TDataSet* ds)
{
    ds->BeforeClose = [](TDataSet*) { throw rtl::Exception(QStringLiteral("close failed")); };
}

} // namespace

TEST(DataHelpers, CloseDataSetsGoesIntoOwnedContainersOnly)
{
    QWidget form;
    auto* own = OpenTable(&form);
    auto* dm = new vcl::TDataModule(&form);
    auto* inModule = OpenTable(dm);
    auto* frame = new vcl::TFrame(&form);
    auto* inFrame = OpenTable(frame);
    auto* dialog = new QDialog(&form);
    auto* inDialog = OpenTable(dialog);
    auto* plain = new QObject(&form);
    auto* inPlain = OpenTable(plain);

    TComponentHelper::CloseDataSets(&form);
    EXPECT_FALSE(own->Active());
    EXPECT_FALSE(inModule->Active());
    EXPECT_FALSE(inFrame->Active());
    EXPECT_FALSE(inDialog->Active());
    EXPECT_TRUE(inPlain->Active()) << "only forms, data modules and frames are gone into";
    auto* panel = new QWidget(&form);
    auto* inPanel = OpenTable(panel);
    TComponentHelper::CloseDataSets(&form);
    EXPECT_TRUE(inPanel->Active()) << "a plain control is no container";

    own->Open();
    FailOnClose(own);
    EXPECT_THROW(TComponentHelper::CloseDataSets(&form), rtl::Exception);
}

TEST(DataHelpers, CloseDataSetsSafeIgnoresOnlyItsOwnCloseErrors)
{
    QObject form;
    auto* failing = OpenTable(&form, "failing");
    auto* other = OpenTable(&form, "other");
    FailOnClose(failing);
    TComponentHelper::CloseDataSetsSafe(&form);
    EXPECT_FALSE(other->Active());

    auto* dm = new vcl::TDataModule(&form);
    auto* nested = OpenTable(dm);
    FailOnClose(nested);
    EXPECT_THROW(TComponentHelper::CloseDataSetsSafe(&form), rtl::Exception) << "errors inside nested containers pass on";
}

TEST(DataHelpers, SafeVariantsShowTheErrorAndAbort)
{
    testsupport::TScriptedUI ui;
    TMemTableEh noFields;
    bool nextStatementRan = false;
    try {
        TMemTableEhHelper::OpenSafe(&noFields);
        nextStatementRan = true;
    } catch (const rtl::EAbort&) {
    }
    EXPECT_FALSE(nextStatementRan);
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Last().Kind, "errorwindow");
    EXPECT_EQ(ui.Last().Text, "Cannot create a table without field definitions");

    QObject owner;
    auto* t = OpenTable(&owner);
    FailOnClose(t);
    EXPECT_THROW(TDataSetHelper::CloseSafe(t), rtl::EAbort);
    EXPECT_EQ(ui.Last().Text, "close failed");
    EXPECT_EQ(ui.Messages.size(), 2);

    // The silent abort stays silent; foreign exceptions pass unchanged.
    t->BeforeClose = [](TDataSet*) { rtl::Abort(); };
    EXPECT_THROW(TDataSetHelper::CloseSafe(t), rtl::EAbort);
    t->BeforeClose = [](TDataSet*) { throw std::runtime_error("foreign"); };
    EXPECT_THROW(TDataSetHelper::CloseSafe(t), std::runtime_error);
    EXPECT_EQ(ui.Messages.size(), 2);
    t->BeforeClose = nullptr;
}

TEST(DataHelpers, MemTableShortcuts)
{
    TMemTableEh t;
    t.FieldDefs().Add("NAME", ftString, 20);
    EXPECT_EQ(TMemTableEhHelper::ActiveRecNo(&t), -1);
    TMemTableEhHelper::OpenIfClose(&t);
    ASSERT_TRUE(t.Active());
    t.AppendRecord({"a"});
    t.AppendRecord({"b"});
    EXPECT_EQ(TMemTableEhHelper::ActiveRecNo(&t), 2);
    TMemTableEhHelper::OpenIfClose(&t);
    EXPECT_EQ(t.RecordCount(), 2) << "an open table is left alone";

    t.Edit();
    t.FieldByName("NAME")->SetAsString("B");
    TMemTableEhHelper::PostIfEdit(&t);
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "B");
    t.Append();
    t.FieldByName("NAME")->SetAsString("never");
    TMemTableEhHelper::CancelIfEdit(&t);
    EXPECT_EQ(t.RecordCount(), 2);
    TMemTableEhHelper::PostIfEdit(&t);   // browsing: nothing to do
    EXPECT_EQ(t.State(), dsBrowse);

    TMemTableEhHelper::CloseAndCreateDataSet(&t);
    EXPECT_TRUE(t.Active());
    EXPECT_TRUE(t.IsEmpty());
}

// A table that takes its rows packed gets exactly what one filled through its fields gets (a
// field with a validation event keeps the twin on that path): the values and their types, the
// row it ends on, the auto-increment counter; a row being inserted in the source is left out.
TEST(DataHelpers, LoadFromDSPackedGivesWhatTheFieldsGive)
{
    TMemTableEh src;
    src.FieldDefs().Add("ID", ftInteger);
    src.FieldDefs().Add("NAME", ftString, 20);
    src.FieldDefs().Add("AMOUNT", ftFloat);
    src.FieldDefs().Add("AT", ftDateTime);
    src.FieldDefs().Add("NOTE", ftMemo);
    src.FieldDefs().Add("BIG", ftLargeint);
    src.CreateDataSet();
    const QDateTime at(QDate(2026, 12, 16), QTime(7, 30, 15));
    const auto fill = [&] {
        src.AppendRecord({1, "one", 1.5, at, "a long note", qint64(1) << 40});
        src.AppendRecord({2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        src.AppendRecord({3, "", 0.0, at.addDays(-400), "", qint64(-7)});
        src.AppendRecord({42, "last", -2.25, at, "x", qint64(0)});
        src.SetRecNo(2);
    };
    struct TCase {
        const char* What;
        std::vector<std::pair<const char*, TFieldType>> Fields;
    };
    const TCase cases[] = {
        {"the same fields", {{"ID", ftInteger}, {"NAME", ftString}, {"AMOUNT", ftFloat}, {"AT", ftDateTime}, {"NOTE", ftMemo},
                             {"BIG", ftLargeint}}},
        {"other order and case, a field of its own, types converted",
         {{"note", ftMemo}, {"OWN", ftString}, {"Name", ftString}, {"ID", ftString}, {"AMOUNT", ftString}, {"BIG", ftFloat}}},
        {"an auto-increment key given by the source", {{"ID", ftAutoInc}, {"NAME", ftString}}},
    };
    // The four rows, then one, then four with a row being inserted.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 0) fill();
        if (pass == 1)
            for (src.Last(); src.RecordCount() > 1;) src.Delete();
        if (pass == 2) {
            src.Delete();
            fill();
            src.Append();
            src.FieldByName("ID")->SetValue(99);
        }
        const int rows = pass == 1 ? 1 : 4;
        for (const TCase& c : cases) {
            TMemTableEh packed, fielded;
            for (TMemTableEh* t : {&packed, &fielded}) {
                for (const auto& [name, type] : c.Fields) t->FieldDefs().Add(name, type, type == ftString ? 40 : 0);
                t->CreateDataSet();
            }
            ASSERT_TRUE(packed.CanLoadPacked()) << c.What;
            fielded.Fields()[0]->OnValidate = [](TField*) {};
            ASSERT_FALSE(fielded.CanLoadPacked()) << c.What;
            TMemTableEhHelper::LoadFromDS(&packed, &src);
            TMemTableEhHelper::LoadFromDS(&fielded, &src);
            ASSERT_EQ(packed.RecordCount(), rows) << c.What;
            ASSERT_EQ(fielded.RecordCount(), rows) << c.What;
            EXPECT_EQ(packed.RecNo(), fielded.RecNo()) << c.What;
            EXPECT_EQ(packed.Eof(), fielded.Eof()) << c.What;
            EXPECT_EQ(packed.Bof(), fielded.Bof()) << c.What;
            EXPECT_EQ(packed.Modified(), fielded.Modified()) << c.What;
            EXPECT_EQ(packed.AutoIncValue(), fielded.AutoIncValue()) << c.What;
            for (int row = 0; row < rows; ++row)
                for (int f = 0; f < packed.Fields().Count(); ++f) {
                    const QVariant a = packed.RowValue(row, packed.Fields()[f]), b = fielded.RowValue(row, fielded.Fields()[f]);
                    EXPECT_EQ(a, b) << c.What << ": row " << row << ", field " << f;
                    EXPECT_EQ(a.typeId(), b.typeId()) << c.What << ": row " << row << ", field " << f;
                }
            // A row appended after the load goes on from the same state.
            for (TMemTableEh* t : {&packed, &fielded}) {
                t->Fields()[0]->OnValidate = nullptr;
                t->Append();
                t->Fields()[1]->SetValue(QStringLiteral("new"));
                t->Post();
            }
            EXPECT_EQ(packed.Fields()[0]->Value(), fielded.Fields()[0]->Value()) << c.What;
            EXPECT_EQ(packed.RecNo(), fielded.RecNo()) << c.What;
        }
    }
    EXPECT_EQ(src.State(), dsInsert) << "the source's insert is left alone";
    src.Cancel();
    EXPECT_EQ(src.RecNo(), 2);
}

// A table whose new-row event gives defaults loads packed with the event held back, and its rows
// are what appending them through the fields with the event gives: a null takes the default, a
// value keeps it; a row appended afterwards gets the event again.
TEST(DataHelpers, LoadFromDSWithNewRowDefaultsGivesWhatTheEventGives)
{
    TMemTableEh src;
    src.FieldDefs().Add("NAME", ftString, 20);
    src.FieldDefs().Add("NULLABLE", ftString, 1);
    src.FieldDefs().Add("KIND", ftString, 10);
    src.FieldDefs().Add("SIZE", ftFloat);
    src.CreateDataSet();
    src.AppendRecord({"A", "N", "X", 1.5});
    src.AppendRecord({"B", QVariant(), QVariant(), QVariant()});
    src.AppendRecord({"C", "Y", QVariant(), 0.0});
    src.AppendRecord({QVariant(), QVariant(), "", 2.0});
    const TMemTableEhHelper::TNewRowDefaults defaults{{QStringLiteral("NULLABLE"), QStringLiteral("Y")},
                                                      {QStringLiteral("kind"), QStringLiteral("NORMAL")},
                                                      {QStringLiteral("SIZE"), 8}};
    TMemTableEh packed, fielded;
    int events = 0;
    for (TMemTableEh* t : {&packed, &fielded}) {
        t->FieldDefs().Add("NAME", ftString, 20);
        t->FieldDefs().Add("KIND", ftString, 10);
        t->FieldDefs().Add("NULLABLE", ftString, 1);
        t->FieldDefs().Add("SIZE", ftFloat);
        t->FieldDefs().Add("OWN", ftString, 5);
        t->CreateDataSet();
        t->OnNewRecord = [&defaults, &events](TDataSet* d) {
            ++events;
            TMemTableEhHelper::SetNewRowDefaults(d, defaults);
        };
    }
    TMemTableEhHelper::LoadFromDS(&packed, &src, defaults);
    EXPECT_EQ(events, 0) << "the rows were packed";
    TMemTableEhHelper::LoadFromDS(&fielded, &src);
    EXPECT_EQ(events, 4);
    ASSERT_EQ(packed.RecordCount(), 4);
    ASSERT_EQ(fielded.RecordCount(), 4);
    EXPECT_EQ(packed.RecNo(), fielded.RecNo());
    for (int row = 0; row < 4; ++row)
        for (int f = 0; f < packed.Fields().Count(); ++f) {
            const QVariant a = packed.RowValue(row, packed.Fields()[f]), b = fielded.RowValue(row, fielded.Fields()[f]);
            EXPECT_EQ(a, b) << "row " << row << ", field " << f;
            EXPECT_EQ(a.typeId(), b.typeId()) << "row " << row << ", field " << f;
        }
    EXPECT_EQ(packed.RowValue(1, packed.FieldByName("KIND")), QVariant("NORMAL"));
    EXPECT_EQ(packed.RowValue(0, packed.FieldByName("NULLABLE")), QVariant("N"));
    packed.Append();
    EXPECT_EQ(events, 5) << "the event is back";
    EXPECT_EQ(packed.FieldByName("KIND")->AsString(), "NORMAL");
    packed.Cancel();

    // A table that cannot be packed into takes the rows through its fields with the event.
    fielded.AfterPost = [](TDataSet*) {};
    events = 0;
    TMemTableEhHelper::LoadFromDS(&fielded, &src, defaults);
    EXPECT_EQ(events, 4);
    EXPECT_EQ(fielded.RowValue(1, fielded.FieldByName("NULLABLE")), QVariant("Y"));
}

// A copy into a table of the same fields takes the source's rows where they lie (or their blocks
// copied whole): it reads what a copy made through the fields reads, and the two stay apart
// afterwards (edits on either side, the source emptied and filled again, closed, a copy of the
// copy). Storage not kept alive shows here as reads of freed memory under valgrind's memcheck.
TEST(DataHelpers, LoadFromDSIntoTheSameFieldsSharesRowsThatStayApart)
{
    const auto make = [](QObject* owner) {
        auto* t = new TMemTableEh(owner);
        t->FieldDefs().Add("ID", ftInteger);
        t->FieldDefs().Add("NAME", ftString, 20);
        t->FieldDefs().Add("AMOUNT", ftFloat);
        t->FieldDefs().Add("NOTE", ftMemo);
        t->CreateDataSet();
        return t;
    };
    QObject owner;
    // The rows in other places: the source packs them into its own storage, as a load does.
    auto* rows = new TMemTableEh(&owner);
    rows->FieldDefs().Add("NOTE", ftMemo);
    rows->FieldDefs().Add("AMOUNT", ftFloat);
    rows->FieldDefs().Add("NAME", ftString, 20);
    rows->FieldDefs().Add("ID", ftInteger);
    rows->CreateDataSet();
    for (int i = 1; i <= 5; ++i)
        rows->AppendRecord({QStringLiteral("note %1").arg(i), i % 2 ? QVariant(i * 1.5) : QVariant(), QStringLiteral("n%1").arg(i), i});
    TMemTableEh* source = make(&owner);
    TMemTableEh* copy = make(&owner);
    TMemTableEh* copyOfCopy = make(&owner);
    TMemTableEh* fielded = make(&owner);
    fielded->AfterPost = [](TDataSet*) {};
    TMemTableEhHelper::LoadFromDS(source, rows);
    TMemTableEhHelper::LoadFromDS(copy, source);
    TMemTableEhHelper::LoadFromDS(copyOfCopy, copy);
    TMemTableEhHelper::LoadFromDS(fielded, source);
    const auto all = [](TMemTableEh* t) {
        QList<QVariantList> out;
        for (int row = 0; row < t->RecordCount(); ++row) {
            QVariantList values;
            for (int f = 0; f < t->Fields().Count(); ++f) values << t->RowValue(row, t->Fields()[f]);
            out << values;
        }
        return out;
    };
    const QList<QVariantList> expected = all(fielded);
    ASSERT_EQ(expected.size(), 5);
    EXPECT_EQ(all(copy), expected);
    EXPECT_EQ(all(copyOfCopy), expected);
    EXPECT_EQ(copy->RecNo(), fielded->RecNo());
    for (int f = 0; f < 4; ++f) EXPECT_EQ(copy->RowValue(1, copy->Fields()[f]).typeId(), fielded->RowValue(1, fielded->Fields()[f]).typeId());

    // An edit of either side leaves the other as it was.
    source->First();
    source->Edit();
    source->FieldByName("NAME")->SetAsString("changed");
    source->Post();
    copy->Last();
    copy->Edit();
    copy->FieldByName("NOTE")->SetAsString("mine");
    copy->Post();
    EXPECT_EQ(copy->RowValue(0, copy->FieldByName("NAME")), QVariant("n1"));
    EXPECT_EQ(source->RowValue(4, source->FieldByName("NOTE")), QVariant("note 5"));
    EXPECT_EQ(all(copyOfCopy), expected);
    // An edited row (no longer in the storage it was loaded into) is copied as it now reads.
    TMemTableEh* ofEdited = make(&owner);
    TMemTableEhHelper::LoadFromDS(ofEdited, source);
    TMemTableEhHelper::LoadFromDS(fielded, source);
    EXPECT_EQ(ofEdited->RowValue(0, ofEdited->FieldByName("NAME")), QVariant("changed"));
    EXPECT_EQ(all(ofEdited), all(fielded));

    // The source emptied and filled with other rows, then closed: the copies keep theirs.
    rows->First();
    while (!rows->Eof()) {
        rows->Edit();
        rows->FieldByName("NAME")->SetAsString(QStringLiteral("other ") + rows->FieldByName("NAME")->AsString());
        rows->FieldByName("NOTE")->SetAsString(QString(200, u'x'));
        rows->Post();
        rows->Next();
    }
    TMemTableEhHelper::LoadFromDS(source, rows);
    EXPECT_EQ(source->RowValue(0, source->FieldByName("NAME")), QVariant("other n1"));
    source->Close();
    delete source;
    EXPECT_EQ(all(copyOfCopy), expected);
    QList<QVariantList> edited = expected;
    edited[4][3] = QStringLiteral("mine");
    EXPECT_EQ(all(copy), edited);

    // A table of other fields (here a size) is copied, not shared, and reads the same.
    auto* narrower = new TMemTableEh(&owner);
    narrower->FieldDefs().Add("ID", ftInteger);
    narrower->FieldDefs().Add("NAME", ftString, 10);
    narrower->FieldDefs().Add("AMOUNT", ftFloat);
    narrower->FieldDefs().Add("NOTE", ftMemo);
    narrower->CreateDataSet();
    TMemTableEhHelper::LoadFromDS(narrower, copyOfCopy);
    EXPECT_EQ(all(narrower), expected);
}

TEST(DataHelpers, LoadFromDSCopiesWithoutMovingTheSource)
{
    TMemTableEh src;
    src.FieldDefs().Add("ID", ftInteger);
    src.FieldDefs().Add("name", ftString, 20);
    src.FieldDefs().Add("EXTRA", ftString, 20);
    src.CreateDataSet();
    for (int i = 1; i <= 4; ++i) src.AppendRecord({i * 10, QStringLiteral("n%1").arg(i), "x"});
    src.SetRecNo(3);
    int srcScrolls = 0, dstScrolls = 0;
    src.AfterScroll = [&](TDataSet*) { ++srcScrolls; };

    TMemTableEh dst;
    dst.FieldDefs().Add("ID", ftAutoInc);
    dst.FieldDefs().Add("NAME", ftString, 20);
    dst.CreateDataSet();
    dst.AppendRecord({QVariant(), "old"});
    dst.AfterScroll = [&](TDataSet*) { ++dstScrolls; };

    TMemTableEhHelper::LoadFromDS(&dst, &src);
    EXPECT_EQ(dst.RecordCount(), 4);
    EXPECT_EQ(dst.Lookup("ID", 30, "NAME"), QVariant("n3")) << "fields matched by name, ignoring case";
    EXPECT_EQ(src.RecNo(), 3);
    EXPECT_EQ(srcScrolls, 0);
    EXPECT_EQ(dstScrolls, 1) << "only the reopening of the table scrolls it";
    src.Next();
    dst.Next();
    EXPECT_EQ(srcScrolls, 1) << "events restored";
    EXPECT_EQ(dstScrolls, 2);

    EXPECT_THROW(TMemTableEhHelper::LoadFromDS(&dst, &dst), EDatabaseError) << "not an endless copy of itself";

    src.Close();
    TMemTableEhHelper::LoadFromDS(&dst, &src);
    EXPECT_TRUE(dst.Active());
    EXPECT_TRUE(dst.IsEmpty());
}
