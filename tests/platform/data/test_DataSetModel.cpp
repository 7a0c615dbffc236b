// The Qt model over a dataset: rows and columns as a view shows them, edits
// from the view, the current row in both directions, paging.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

#include "platform/data/DataSetModel.h"
#include "platform/data/MemTableEh.h"

using namespace db;

namespace {

// Complaints of the model checker, which a correct model never earns.
QStringList ModelComplaints;
QtMessageHandler PreviousHandler = nullptr;
void CollectComplaints(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (ctx.category && QByteArray(ctx.category) == "qt.modeltest") ModelComplaints << msg;
    else if (PreviousHandler) PreviousHandler(type, ctx, msg);
}

class DataSetModelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Tester.reset();
        qInstallMessageHandler(PreviousHandler);
        EXPECT_TRUE(ModelComplaints.isEmpty()) << ModelComplaints.join(u'\n').toStdString();
    }

    void SetUp() override
    {
        ModelComplaints.clear();
        PreviousHandler = qInstallMessageHandler(CollectComplaints);
        T.FieldDefs().Add("ID", ftAutoInc);
        T.FieldDefs().Add("NAME", ftString, 20);
        T.FieldDefs().Add("ACTIVE", ftBoolean);
        T.FieldDefs().Add("QTY", ftInteger);
        T.CreateDataSet();
        T.AppendRecord({QVariant(), "one", true, 1});
        T.AppendRecord({QVariant(), "two", false, 2});
        T.AppendRecord({QVariant(), "three", QVariant(), 3});
        T.First();
        Source.SetDataSet(&T);
        Model.SetDataSource(&Source);
        Tester = std::make_unique<QAbstractItemModelTester>(&Model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    QString Text(int row, int col) const { return Model.data(Model.index(row, col)).toString(); }

    TMemTableEh T;
    TDataSource Source;
    TDataSetModel Model;
    std::unique_ptr<QAbstractItemModelTester> Tester;
};

} // namespace

TEST_F(DataSetModelTest, ShowsVisibleFieldsAndRows)
{
    EXPECT_EQ(Model.rowCount(), 3);
    EXPECT_EQ(Model.columnCount(), 4);
    T.FieldByName("ID")->SetVisible(false);
    T.FieldByName("NAME")->SetDisplayLabel("Name");
    ASSERT_EQ(Model.columnCount(), 3);
    EXPECT_EQ(Model.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(Text(1, 0), "two");
    EXPECT_EQ(Model.data(Model.index(0, 1), Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(Model.data(Model.index(2, 1), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_FALSE(Model.data(Model.index(0, 1), Qt::DisplayRole).isValid()) << "check boxes, no text";
    EXPECT_TRUE(Model.flags(Model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(Model.data(Model.index(0, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));

    T.Close();
    EXPECT_EQ(Model.rowCount(), 0);
    EXPECT_EQ(Model.columnCount(), 0);
    T.Open();
    EXPECT_EQ(Model.rowCount(), 0) << "a memory table opens empty";
    EXPECT_EQ(Model.columnCount(), 4);
}

TEST_F(DataSetModelTest, DatasetChangesReachTheModel)
{
    QSignalSpy inserted(&Model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&Model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&Model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&Model, &QAbstractItemModel::modelReset);

    T.SetRecNo(2);
    T.Insert();
    EXPECT_EQ(Model.rowCount(), 4) << "the new record shows while it is being inserted";
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    T.FieldByName("NAME")->SetAsString("inserted");
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(Text(1, 1), "inserted");
    T.Cancel();
    EXPECT_EQ(Model.rowCount(), 3);
    EXPECT_EQ(removed.count(), 1);

    T.Edit();
    T.FieldByName("NAME")->SetAsString("TWO");
    EXPECT_EQ(Text(1, 1), "TWO") << "the edit buffer shows in the current row";
    T.Post();
    T.Delete();
    EXPECT_EQ(Model.rowCount(), 2);
    EXPECT_EQ(removed.count(), 2);

    // Nothing reaches the view while controls are disabled; one reset at the end.
    reset.clear();
    inserted.clear();
    T.DisableControls();
    T.AppendRecord({QVariant(), "four", false, 4});
    T.AppendRecord({QVariant(), "five", false, 5});
    EXPECT_EQ(Model.rowCount(), 2);
    EXPECT_EQ(inserted.count(), 0);
    T.EnableControls();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(Model.rowCount(), 4);

    T.SetIndexFieldNames("NAME");
    EXPECT_EQ(Text(0, 1), "five");
}

TEST_F(DataSetModelTest, EditsFromTheViewGoThroughTheDataset)
{
    QStringList events;
    T.BeforePost = [&](TDataSet*) { events << "BeforePost"; };
    EXPECT_TRUE(Model.setData(Model.index(2, 1), "drei"));
    EXPECT_EQ(T.RecNo(), 3) << "editing a row makes it current";
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "drei");
    EXPECT_EQ(events, QStringList({"BeforePost"}));
    EXPECT_EQ(T.State(), dsBrowse);

    EXPECT_TRUE(Model.setData(Model.index(1, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(T.FieldByName("ACTIVE")->AsBoolean());

    EXPECT_THROW(Model.setData(Model.index(1, 3), "not a number"), rtl::EConvertError);
    EXPECT_EQ(T.FieldByName("QTY")->AsInteger(), 2) << "the stored value is untouched";
    T.Cancel();

    T.FieldByName("QTY")->SetReadOnly(true);
    EXPECT_FALSE(Model.flags(Model.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(Model.setData(Model.index(0, 3), "9"));
}

TEST_F(DataSetModelTest, CurrentRowFollowsBothWays)
{
    QTableView view;
    view.setModel(&Model);
    QSignalSpy current(&Model, &TDataSetModel::CurrentRowChanged);
    int scrolls = 0;
    T.AfterScroll = [&](TDataSet*) { ++scrolls; };

    Model.SetCurrentRow(2);
    EXPECT_EQ(T.RecNo(), 3);
    EXPECT_EQ(scrolls, 1);
    Model.SetCurrentRow(2);
    EXPECT_EQ(scrolls, 1) << "no scroll when the row does not change";
    T.Prior();
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(current.last()[0].toInt(), 1);
    EXPECT_EQ(Model.CurrentRow(), 1);

    // Leaving a changed record posts it.
    T.Edit();
    T.FieldByName("NAME")->SetAsString("changed");
    Model.SetCurrentRow(0);
    EXPECT_EQ(T.State(), dsBrowse);
    EXPECT_EQ(T.Lookup("ID", 2, "NAME"), QVariant("changed"));
}

TEST_F(DataSetModelTest, DisabledSourceShowsNothing)
{
    Source.SetEnabled(false);
    EXPECT_EQ(Model.rowCount(), 0);
    Source.SetEnabled(true);
    EXPECT_EQ(Model.rowCount(), 3);
    Source.SetDataSet(nullptr);
    EXPECT_EQ(Model.rowCount(), 0);
}

namespace {

// Rows come from a generator in pages.
class TCounting : public TDataSet {
public:
    int Total = 0, Next = 0;
protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        FieldDefs().Add("N", ftInteger);
        Next = 0;
        SetCursorExhausted(false);
    }
    int FetchRecords(int maxCount) override
    {
        int n = 0;
        while (n < maxCount && Next < Total) { AppendFetchedRow({++Next}); ++n; }
        SetCursorExhausted(Next >= Total);
        return n;
    }
};

} // namespace

TEST(DataSetModelPaging, ViewsFetchMoreOnDemand)
{
    TCounting ds;
    ds.Total = 60;
    ds.SetFetchRows(25);
    ds.Open();
    TDataSource src;
    src.SetDataSet(&ds);
    TDataSetModel model;
    model.SetDataSource(&src);
    EXPECT_EQ(model.rowCount(), 25);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 50);
    ds.Last();
    EXPECT_EQ(model.rowCount(), 60);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.data(model.index(59, 0)).toString(), "60");
}
