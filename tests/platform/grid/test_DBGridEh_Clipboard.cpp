// The grids' clipboard actions over a memory table: paste from the selection's first cell or the
// current one (appending past the last record, skipping columns that cannot change, one post per
// record), cut clearing what it copied, and read-only grids that copy only.

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"

using namespace grid;

namespace {

class GridClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("NOTE"), db::ftString, 30);
        Table.CreateDataSet();
        Table.AfterPost = [this](db::TDataSet*) { ++Posts; };
        Refill();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->SetDataSource(&Source);
        Grid->resize(400, 200);
        Grid->show();
        Vert = std::make_unique<TDBVertGridEh>();
        Vert->SetDataSource(&Source);
    }

    // Three records, no post counted.
    void Refill()
    {
        Table.EmptyTable();
        for (int i = 1; i <= 3; ++i) Table.AppendRecord({i, QStringLiteral("n%1").arg(i), QStringLiteral("x")});
        Posts = 0;
    }

    QString Rows()
    {
        QStringList out;
        for (int r = 0; r < Table.ViewRowCount(); ++r) {
            QStringList cells;
            for (const char* f : {"ID", "NAME", "NOTE"}) cells << Table.RowText(r, Table.FieldByName(QString::fromLatin1(f)), false);
            out << cells.join(u',');
        }
        return out.join(u';');
    }

    void Current(int row, const char* field)
    {
        Grid->setCurrentIndex(Grid->model()->index(row, Grid->ModelColumnOf(Grid->FindFieldColumn(QString::fromLatin1(field)))));
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
    std::unique_ptr<TDBVertGridEh> Vert;
    int Posts = 0;
};

} // namespace

TEST_F(GridClipboardTest, PasteFromTheCurrentCellOrTheSelectionAppendsPastTheLastRecord)
{
    const struct {
        const char* Text;
        int Row;
        const char* Field;
        bool Rect;       // a rectangle of NAME and NOTE in the first two rows besides the current cell
        bool ReadOnlyName;
        const char* Rows;
        int Posts;
    } cases[] = {
        {"a\tb\r\n", 1, "NAME", false, false, "1,n1,x;2,a,b;3,n3,x", 1},
        {"a\tb\tc\r\nd\n", 2, "NAME", false, false, "1,n1,x;2,n2,x;3,a,b;,d,", 2},
        {"\tz", 2, "NOTE", true, false, "1,,z;2,n2,x;3,n3,x", 1},
        {"7\t8\t9", 0, "ID", false, true, "7,n1,9;2,n2,x;3,n3,x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Refill();
        Grid->FindFieldColumn(QStringLiteral("NAME"))->SetReadOnly(c.ReadOnlyName);
        Current(c.Row, c.Field);
        if (c.Rect) Grid->Selection().SelectRect(0, 1, 1, 2);
        QApplication::clipboard()->setText(QString::fromUtf8(c.Text));
        Grid->PasteFromClipboard();
        EXPECT_EQ(Rows(), QString::fromUtf8(c.Rows));
        EXPECT_EQ(Posts, c.Posts) << "one post per record";
        EXPECT_EQ(Table.State(), db::dsBrowse);
    }
}

TEST_F(GridClipboardTest, CutCopiesThenClearsAndAReadOnlyGridCopiesOnly)
{
    Current(0, "ID");
    Grid->Selection().SelectRect(0, 1, 1, 2);
    ASSERT_TRUE(Grid->CanEditCells());
    Grid->CutToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("n1\tx\r\nn2\tx\r\n"));
    EXPECT_EQ(Rows(), QStringLiteral("1,,;2,,;3,n3,x"));
    EXPECT_EQ(Posts, 2);

    Grid->SetReadOnly(true);
    EXPECT_FALSE(Grid->CanEditCells());
    Grid->Selection().SelectRect(2, 0, 2, 2);
    Grid->CutToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3\tn3\tx\r\n"));
    Grid->PasteFromClipboard();
    EXPECT_EQ(Rows(), QStringLiteral("1,,;2,,;3,n3,x"));
    EXPECT_EQ(Posts, 2);
}

TEST_F(GridClipboardTest, TheOneRecordGridCopiesCutsAndPastesItsFocusedValue)
{
    Table.MoveToRow(1);
    Vert->SetSelectedRow(Vert->Rows().FindFieldRow(QStringLiteral("NAME")));
    Vert->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("n2"));
    QApplication::clipboard()->setText(QStringLiteral("two\r\nlines\r\n"));
    Vert->PasteFromClipboard();
    EXPECT_EQ(Table.RowText(1, Table.FieldByName(QStringLiteral("NAME")), false), QStringLiteral("two\r\nlines"));
    Vert->CutToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two\r\nlines"));
    EXPECT_TRUE(Table.FieldByName(QStringLiteral("NAME"))->IsNull());
    EXPECT_EQ(Posts, 2);
    Vert->SetReadOnly(true);
    EXPECT_FALSE(Vert->CanEditCells());
    Vert->PasteFromClipboard();
    EXPECT_EQ(Posts, 2);
}
