// The data-aware memo: it follows the current record and writes typing back.

#include <QTest>
#include <gtest/gtest.h>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBMemo.h"

namespace {

// Drives a memo bound to one text field of an in-memory table and checks both directions of the
// link. Moves, edits and cancels are made on the table and reach the memo through the data source,
// with no refresh call on the memo. Typed keys travel the other way and put the table into edit
// state. Each test gets a fresh table with one filled and one null value, standing on the first
// record.
class DBMemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("Cond"), db::ftString, 2000);
        Table.CreateDataSet();
        Table.AppendRecord({1, QStringLiteral("owner = user")});
        Table.AppendRecord({2, QVariant()});
        Table.First();
        Source.SetDataSet(&Table);
        Memo.SetDataSource(&Source);
        // The field was defined as "Cond", so the binding depends on a name lookup that ignores
        // case.
        Memo.SetDataField(QStringLiteral("cond"));
        Memo.show();
    }
    // Members are destroyed in reverse order, so the memo goes before the source and the source
    // before the table.
    db::TMemTableEh Table;
    db::TDataSource Source;
    grid::TDBMemo Memo;
};

} // namespace

TEST_F(DBMemo, FollowsTheRecordAndWritesTypingBack)
{
    EXPECT_EQ(Memo.toPlainText(), QStringLiteral("owner = user"));
    Table.Next();
    EXPECT_TRUE(Memo.toPlainText().isEmpty());
    // A null value in an existing record stays writable; having no record is what locks the memo.
    EXPECT_FALSE(Memo.isReadOnly());

    Memo.setFocus();
    QTest::keyClicks(&Memo, QStringLiteral("status = 'VALID'"));
    // The keys alone started the edit, as the test has not called Edit.
    EXPECT_EQ(Table.State(), db::dsEdit);
    EXPECT_EQ(Memo.toPlainText(), QStringLiteral("status = 'VALID'"));
    // Moving on posts the edit like any other.
    Table.First();
    EXPECT_EQ(Table.State(), db::dsBrowse);
    EXPECT_EQ(Memo.toPlainText(), QStringLiteral("owner = user"));
    Table.Locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(Table.FieldByName(QStringLiteral("Cond"))->AsString(), QStringLiteral("status = 'VALID'"));
    EXPECT_EQ(Memo.toPlainText(), QStringLiteral("status = 'VALID'"));

    // A value set in code shows at once.
    Table.Edit();
    Table.FieldByName(QStringLiteral("Cond"))->SetAsString(QStringLiteral("1 = 1"));
    EXPECT_EQ(Memo.toPlainText(), QStringLiteral("1 = 1"));
    Table.Cancel();
    EXPECT_EQ(Memo.toPlainText(), QStringLiteral("status = 'VALID'"));
}

TEST_F(DBMemo, WithoutARecordItIsEmptyAndReadOnly)
{
    Table.EmptyTable();
    EXPECT_TRUE(Memo.toPlainText().isEmpty());
    EXPECT_TRUE(Memo.isReadOnly());
    // Typing into the locked memo must not append a record to the empty table.
    QTest::keyClicks(&Memo, QStringLiteral("x"));
    EXPECT_TRUE(Table.IsEmpty());

    Table.Close();
    EXPECT_TRUE(Memo.isReadOnly());
    Memo.SetDataSource(nullptr);
    EXPECT_TRUE(Memo.toPlainText().isEmpty());
}
