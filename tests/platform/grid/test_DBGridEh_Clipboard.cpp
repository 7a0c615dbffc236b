// The grids' clipboard actions over a memory table: paste from the selection's first cell or the
// current one (appending past the last record, skipping columns that cannot change, one post per
// record), cut clearing what it copied, and read-only grids that copy only.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEhExportFormats.h"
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

// Rows copied with the clipboard's several formats paste into another grid as they were stored,
// through the grid's own data format, whatever the grids show; the text alone cannot carry them.
TEST(GridDataFormat, CopiedRowsPasteAsStoredNotAsShown)
{
    const struct {
        const char* Field;
        db::TFieldType Type;
        const char* Format;   // display format
        QVariant Value;
    } cases[] = {
        {"AMOUNT", db::ftFloat, "0.0", 1.25},
        {"WHEN", db::ftDateTime, "dd.mm.yyyy", QDateTime(QDate(2026, 3, 4), QTime(10, 30, 15))},
        {"NOTE", db::ftString, "", QVariant()},               // null, not an empty text
        {"NAME", db::ftString, "", QStringLiteral("a\tb")},   // a tab splits the text's cells
        {"EMPTY", db::ftString, "", QStringLiteral("")},
    };
    db::TMemTableEh from, to;
    for (db::TMemTableEh* t : {&from, &to}) {
        for (const auto& c : cases) t->FieldDefs().Add(QLatin1String(c.Field), c.Type, c.Type == db::ftString ? 30 : 0);
        t->CreateDataSet();
        for (const auto& c : cases) t->FieldByName(QLatin1String(c.Field))->SetDisplayFormat(QLatin1String(c.Format));
    }
    QVariantList row;
    for (const auto& c : cases) row << c.Value;
    from.AppendRecord(row);
    from.AppendRecord(row);
    db::TDataSource fromSource, toSource;
    fromSource.SetDataSet(&from);
    toSource.SetDataSet(&to);
    TDBGridEh fromGrid, toGrid;
    fromGrid.SetDataSource(&fromSource);
    toGrid.SetDataSource(&toSource);
    fromGrid.SetOptions(fromGrid.Options() | dgMultiSelect);
    fromGrid.SelectedRows().SelectAll();
    CopyToClipboardFormats(&fromGrid);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(GridDataMimeType()));
    toGrid.PasteFromClipboard();
    ASSERT_EQ(to.RecordCount(), 2);
    for (to.First(); !to.Eof(); to.Next())
        for (const auto& c : cases) {
            const db::TField* f = to.FieldByName(QLatin1String(c.Field));
            const db::TField* stored = from.FieldByName(QLatin1String(c.Field));
            EXPECT_EQ(f->IsNull(), stored->IsNull()) << c.Field;
            EXPECT_EQ(f->AsString(), stored->AsString()) << c.Field;
        }
    // Bytes of another kind are no rows.
    std::vector<QVariantList> rows;
    EXPECT_FALSE(ReadGridData(QByteArrayLiteral("a\tb\r\n"), rows));
    EXPECT_TRUE(rows.empty());
    QApplication::clipboard()->clear();
}
