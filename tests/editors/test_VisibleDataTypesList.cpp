// The data types the table editor offers: the built-in list, the dialog's ticks, order, new and
// deleted rows, and the file in the settings folder that a fresh instance reads back.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "editors/UFrmVisibleDataTypesList.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "support/SQLWindowFixture.h"

namespace {

// The names offered when there is no file, in the order of their rows. These are the 14 ticked
// ones out of 21 built-in rows; unticked ones such as binary_double are in the dialog's table but
// not here.
const QStringList kBuiltInPickList{"blob", "clob", "char()", "date", "integer", "long", "long raw", "nclob", "number",
                                   "nvarchar2()", "raw()", "timestamp", "varchar2()", "xmltype"};

// All instances share one file in the settings folder, so each test begins and ends without it.
// Tests change a list through the dialog's own buttons or table, then compare what PickList()
// returns with what a second instance reads.
class VisibleDataTypesTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        QFile::remove(TFrmVisibleDataTypesList::FileName());
    }
    void TearDown() override
    {
        // Besides the file itself, the copies set aside under a ".damaged" name are removed and
        // the list of reported files is emptied, so that a later test finds no trace of this one.
        QFile::remove(TFrmVisibleDataTypesList::FileName());
        const QDir dir = QFileInfo(TFrmVisibleDataTypesList::FileName()).dir();
        for (const QString& kept : dir.entryList({QStringLiteral("VisibleTableDataTypes.xml.damaged*")})) QFile::remove(dir.filePath(kept));
        rtl::TakeDamagedFiles();
        TSQLWindowFixture::TearDown();
    }
    // Gives the names offered to the table editor, in order. Unticked rows are left out, so this
    // is shorter than the list of Rows().
    static QStringList PickList(TFrmVisibleDataTypesList& f)
    {
        QStringList s;
        f.LoadTableDataTypes(s);
        return s;
    }
    // Every row as NAME, or NAME and its position, in the list's order.
    static QStringList Rows(TFrmVisibleDataTypesList& f, bool withPositions = false)
    {
        QStringList out;
        db::TMemTableEh* t = f.MT_ColumnTypes;
        // Rows are read by their index in the view, which leaves the current row where it is. The
        // tests rely on that when they move a row again right after a comparison.
        for (int r = 0; r < t->ViewRowCount(); ++r) {
            QString row = t->RowText(r, t->FieldByName(QStringLiteral("NAME")));
            if (withPositions) row += u'@' + t->RowText(r, t->FieldByName(QStringLiteral("NPP")));
            out << row;
        }
        return out;
    }
    static void GoTo(TFrmVisibleDataTypesList& f, const QString& name)
    {
        ASSERT_TRUE(f.MT_ColumnTypes->Locate(QStringLiteral("NAME"), name));
    }
};

TEST_F(VisibleDataTypesTest, WithoutAFileTheBuiltInRowsAreOffered)
{
    TFrmVisibleDataTypesList f;
    EXPECT_EQ(PickList(f), kBuiltInPickList);
    EXPECT_EQ(f.MT_ColumnTypes->RecordCount(), 21);
    // Nothing of the dialog is made before it shows.
    EXPECT_EQ(f.DBGridColumnTypes, nullptr);
    // Reading the defaults must not write them to disk; only OK makes the file.
    EXPECT_FALSE(QFile::exists(TFrmVisibleDataTypesList::FileName()));
}

TEST_F(VisibleDataTypesTest, OKWritesWhatAFreshInstanceReadsAndCancelReadsTheFileAgain)
{
    TFrmVisibleDataTypesList f;
    // Registers what to do once the dialog is up. It has to come before ExecDialog(), which
    // returns only after the handler has closed the dialog.
    Ui.OnDialog([&](QDialog* d) {
        EXPECT_EQ(d, &f);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Visible data types list"));
        grid::TDBGridEh* g = d->findChild<grid::TDBGridEh*>(QStringLiteral("DBGridColumnTypes"));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Columns()[0]->Title().Caption(), QStringLiteral("Visible"));
        EXPECT_EQ(g->Columns()[1]->Title().Caption(), QStringLiteral("Data types"));
        // Unticking "number" through its check box.
        GoTo(f, QStringLiteral("number"));
        // The tick is changed through the grid's model, as the check box does it, for the cell
        // where the current row meets the first column.
        const QModelIndex cell = g->model()->index(f.MT_ColumnTypes->CurrentRow(), g->ModelColumnOf(g->Columns()[0]));
        EXPECT_EQ(g->model()->data(cell, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        EXPECT_TRUE(g->model()->setData(cell, Qt::Unchecked, Qt::CheckStateRole));
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&f), vcl::mrOk);
    QStringList expected = kBuiltInPickList;
    expected.removeOne(QStringLiteral("number"));
    EXPECT_EQ(PickList(f), expected);
    EXPECT_TRUE(QFile::exists(TFrmVisibleDataTypesList::FileName()));
    {
        TFrmVisibleDataTypesList fresh;
        // This instance has only the file to go by, so the same list means that the tick was saved
        // and not just kept in memory.
        EXPECT_EQ(PickList(fresh), expected);
    }
    // A change cancelled goes back to the file.
    Ui.OnDialog([&](QDialog*) {
        GoTo(f, QStringLiteral("date"));
        f.MT_ColumnTypes->Edit();
        f.MT_ColumnTypes->FieldByName(QStringLiteral("CH"))->SetAsBoolean(false);
        f.MT_ColumnTypes->Post();
        QTest::mouseClick(f.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&f), vcl::mrCancel);
    EXPECT_EQ(PickList(f), expected);
}

TEST_F(VisibleDataTypesTest, CancelBeforeAnyFileReturnsToTheBuiltInRows)
{
    TFrmVisibleDataTypesList f;
    // Cancelling by button and by Escape must do the same. The key is sent to the grid, so it also
    // has to get from there to the dialog.
    for (const bool escape : {false, true}) {
        Ui.OnDialog([&](QDialog*) {
            GoTo(f, QStringLiteral("blob"));
            f.tbDelClick();
            if (escape) QTest::keyClick(f.DBGridColumnTypes, Qt::Key_Escape);
            else QTest::mouseClick(f.btnCancel, Qt::LeftButton);
        });
        // Prepared before the dialog opens, because the deletion inside the handler asks its
        // question at once.
        Ui.Answer(vcl::mrYes);
        EXPECT_EQ(vcl::UI().ExecDialog(&f), vcl::mrCancel);
        EXPECT_EQ(PickList(f), kBuiltInPickList);
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")).last(), QStringLiteral("Do you really want to delete selected record(s)?"));
    }
    EXPECT_FALSE(QFile::exists(TFrmVisibleDataTypesList::FileName()));
}

TEST_F(VisibleDataTypesTest, UpAndDownSwapTwoRowsWhateverTheirPositions)
{
    TFrmVisibleDataTypesList f;
    // Up on the last row moves it above the one before and leaves the others.
    GoTo(f, QStringLiteral("xmltype"));
    f.tbUpClick();
    QStringList rows = Rows(f);
    // The last three of 21 rows: xmltype moved from index 20 to 19 and varchar2() took its place.
    // That "integer" is still at index 7 shows that the other rows were not renumbered into a new
    // order.
    EXPECT_EQ(rows.mid(18), QStringList({"timestamp with time zone", "xmltype", "varchar2()"}));
    EXPECT_EQ(rows.indexOf(QStringLiteral("integer")), 7);
    // The moved row stays current, so repeated clicks carry the same row on.
    EXPECT_EQ(f.MT_ColumnTypes->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("xmltype"));
    // Up on the first and Down on the last do nothing.
    f.MT_ColumnTypes->First();
    f.tbUpClick();
    f.MT_ColumnTypes->Last();
    f.tbDownClick();
    EXPECT_EQ(Rows(f), rows);

    // Gaps and repeats: positions 1, 5, 5, 9.
    f.MT_ColumnTypes->ReplaceRecords([&] {
        f.MT_ColumnTypes->AppendRecord({1, QStringLiteral("a"), true, 1});
        f.MT_ColumnTypes->AppendRecord({2, QStringLiteral("b"), true, 5});
        f.MT_ColumnTypes->AppendRecord({3, QStringLiteral("c"), true, 5});
        f.MT_ColumnTypes->AppendRecord({4, QStringLiteral("d"), true, 9});
    });
    EXPECT_EQ(Rows(f), QStringList({"a", "b", "c", "d"}));
    GoTo(f, QStringLiteral("b"));
    // Only b and its upper neighbour change places; c, which has the same position as b, stays
    // behind them.
    f.tbUpClick();
    EXPECT_EQ(Rows(f), QStringList({"b", "a", "c", "d"}));
    GoTo(f, QStringLiteral("c"));
    f.tbDownClick();
    EXPECT_EQ(Rows(f), QStringList({"b", "a", "d", "c"}));
    // From "b, a, d, c" three clicks take c past d, then a, then b. Where two neighbours hold the
    // same position, exchanging the two numbers alone would leave the order as it was, so the move
    // has to work by the rows' order.
    f.tbUpClick();
    f.tbUpClick();
    f.tbUpClick();
    EXPECT_EQ(Rows(f), QStringList({"c", "b", "a", "d"}));
    EXPECT_EQ(f.MT_ColumnTypes->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("c"));
}

TEST_F(VisibleDataTypesTest, ANewRowStartsAtTheTopTickedAndItsNameIsTrimmed)
{
    TFrmVisibleDataTypesList f;
    Ui.OnDialog([&](QDialog*) {
        // Post and Cancel are available only while a row is being edited.
        EXPECT_FALSE(f.tbPostRecord->isEnabled());
        EXPECT_FALSE(f.tbCancelRecord->isEnabled());
        f.tbAdd->trigger();
        EXPECT_TRUE(f.tbPostRecord->isEnabled());
        EXPECT_TRUE(f.tbCancelRecord->isEnabled());
        f.MT_ColumnTypes->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("  urowid  "));
        f.tbPostRecord->trigger();
        EXPECT_FALSE(f.tbPostRecord->isEnabled());
        EXPECT_EQ(Rows(f).first(), QStringLiteral("urowid"));
        f.tbDownClick();
        // The new row has moved below binary_double. It is still the first name offered later,
        // because the built-in rows around it are not ticked.
        EXPECT_EQ(Rows(f).mid(0, 3), QStringList({"binary_double", "urowid", "binary_float"}));
        // A row left without a name is not saved.
        f.tbAdd->trigger();
        f.tbPostRecord->trigger();
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&f), vcl::mrOk);
    TFrmVisibleDataTypesList fresh;
    QStringList expected = kBuiltInPickList;
    expected.prepend(QStringLiteral("urowid"));
    EXPECT_EQ(PickList(fresh), expected);
    // The 21 built-in rows and urowid; the row without a name was not written.
    EXPECT_EQ(fresh.MT_ColumnTypes->RecordCount(), 22);
}

TEST_F(VisibleDataTypesTest, ADamagedFileIsReportedOnceAndTheBuiltInRowsAreUsed)
{
    {
        // The XML breaks off within a tag. The inner block closes the file, so its content is on
        // disk before the list reads it.
        QFile file(TFrmVisibleDataTypesList::FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS><FIELD attrname=\"ID\"");
    }
    // Empties the list of reports first, so that the one counted below can only be this file's.
    rtl::TakeDamagedFiles();
    TFrmVisibleDataTypesList f;
    EXPECT_EQ(PickList(f), kBuiltInPickList);
    const QList<rtl::TDamagedFile> damaged = rtl::TakeDamagedFiles();
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(damaged[0].FileName, TFrmVisibleDataTypesList::FileName());
    // The damaged file is no longer under its name. The next instance therefore finds no file,
    // uses the built-in rows and has nothing to report.
    EXPECT_FALSE(QFile::exists(TFrmVisibleDataTypesList::FileName()));
    TFrmVisibleDataTypesList again;
    EXPECT_EQ(PickList(again), kBuiltInPickList);
    EXPECT_TRUE(rtl::TakeDamagedFiles().isEmpty());
}

TEST_F(VisibleDataTypesTest, AFailedSaveIsShownAndTheDialogStaysOpen)
{
    TFrmVisibleDataTypesList f;
    // A folder where the file should be cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(TFrmVisibleDataTypesList::FileName()));
    Ui.OnDialog([&](QDialog* d) {
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        // A failed save must not close the dialog, or the user's changes would be lost with it.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
        // With the folder gone the name is free again, and the second OK saves and closes the
        // dialog.
        QDir().rmdir(TFrmVisibleDataTypesList::FileName());
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&f), vcl::mrOk);
    EXPECT_TRUE(QFile::exists(TFrmVisibleDataTypesList::FileName()));
}

} // namespace
