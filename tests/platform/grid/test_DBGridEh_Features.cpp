#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

using namespace grid;

namespace {

// A shown grid over six rows of three kinds, with a colour, an image index and a time.
class GridFeatures : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("KIND"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("COLOR"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("IMG"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("WHEN"), db::ftDateTime);
        Table.CreateDataSet();
        const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
        const QList<QVariantList> rows = {
            {1, QStringLiteral("Carol"), QStringLiteral("Test"), int(vcl::clRed), 0, t},
            {2, QStringLiteral("Alice"), QStringLiteral("Production"), QVariant(), 1, QVariant()},
            {3, QStringLiteral("Eve"), QStringLiteral("Test"), QVariant(), 7, t},
            {4, QStringLiteral("Bob"), QStringLiteral("Development"), int(vcl::clLime), QVariant(), t},
            {5, QStringLiteral("Dave"), QStringLiteral("Test"), QVariant(), 2, t},
            {6, QStringLiteral("Frank"), QStringLiteral("Development"), QVariant(), 1, t},
        };
        for (const QVariantList& r : rows) Table.AppendRecord(r);
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->resize(600, 400);
        Grid->SetDataSource(&Source);
        Grid->SetSortLocal(true);
        Grid->SetOptionsEh(dghAutoSortMarking | dghMultiSortMarking);
        Grid->show();
    }

    QModelIndex Cell(int row, const QString& field) const
    {
        return Grid->model()->index(row, Grid->ModelColumnOf(Grid->FindFieldColumn(field)));
    }
    QString Name(int row) const { return Cell(row, QStringLiteral("NAME")).data().toString(); }
    QStringList Names() const
    {
        QStringList n;
        for (int r = 0; r < Grid->model()->rowCount(); ++r) n << Name(r);
        return n;
    }
    int RowHeight(int row) const { return Grid->rowHeight(row); }
    int Base() const { return Grid->verticalHeader()->defaultSectionSize(); }

    void GroupByKind()
    {
        TGridDataGroupingEh& g = Grid->DataGrouping();
        g.AddGroupLevel(QStringLiteral("KIND"));
        g.SetActive(true);
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
};

TEST_F(GridFeatures, GroupingSortsByTheLevelFirstAndPutsABandAboveEachGroup)
{
    GroupByKind();
    EXPECT_EQ(Names(), (QStringList{"Bob", "Frank", "Alice", "Carol", "Eve", "Dave"}));
    const auto& groups = Grid->DataGrouping().Groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Text, QStringLiteral("KIND: Development"));
    EXPECT_EQ(groups[2].FirstRow, 3);
    EXPECT_EQ(groups[2].RowCount, 3);
    // The first row of a group carries its band; the others are plain rows.
    EXPECT_EQ(RowHeight(0), 2 * Base());
    EXPECT_EQ(RowHeight(1), Base());
    EXPECT_EQ(RowHeight(2), 2 * Base());

    // A sort marker sorts inside the groups: the level stays first.
    Grid->FindFieldColumn(QStringLiteral("NAME"))->Title().SetSortMarker(smUpEh);
    Grid->DataGrouping().SetActive(false);
    Grid->DataGrouping().SetActive(true);
    EXPECT_EQ(Names(), (QStringList{"Frank", "Bob", "Alice", "Eve", "Dave", "Carol"}));

    // Leaving grouping gives every row its plain height back.
    Grid->DataGrouping().SetActive(false);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(RowHeight(r), Base()) << r;
    EXPECT_TRUE(Grid->DataGrouping().Groups().empty());
}

TEST_F(GridFeatures, AClickOnABandCollapsesAndExpandsItsGroup)
{
    GroupByKind();
    const QPoint band(30, Grid->rowViewportPosition(3) + Base() / 2);   // the "Test" band
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, band);
    EXPECT_FALSE(Grid->DataGrouping().GroupExpanded(2));
    EXPECT_EQ(RowHeight(3), Base()) << "only the band is left";
    EXPECT_TRUE(Grid->isRowHidden(4));
    EXPECT_TRUE(Grid->isRowHidden(5));
    EXPECT_FALSE(Grid->isRowHidden(2));
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, band);
    EXPECT_TRUE(Grid->DataGrouping().GroupExpanded(2));
    EXPECT_EQ(RowHeight(3), 2 * Base());
    EXPECT_FALSE(Grid->isRowHidden(5));
    // A double-click on a band is no double-click on the row below it.
    int rowDoubleClicks = 0;
    QObject::connect(Grid.get(), &QAbstractItemView::doubleClicked, [&] { ++rowDoubleClicks; });
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, band);
    EXPECT_EQ(rowDoubleClicks, 0);
    Grid->DataGrouping().ExpandAll();
    // A click on a row's cells under the band is a plain click.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(30, Grid->rowViewportPosition(3) + Base() + Base() / 2));
    EXPECT_EQ(Grid->currentIndex().row(), 3);
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Carol"));
}

TEST_F(GridFeatures, TwoLevelsNestTheirBands)
{
    TGridDataGroupingEh& g = Grid->DataGrouping();
    g.AddGroupLevel(QStringLiteral("KIND"));
    g.AddGroupLevel(QStringLiteral("IMG"), true);
    g.SetActive(true);
    // Development: IMG 1 (Frank), null (Bob), in descending order.
    EXPECT_EQ(Names().mid(0, 2), (QStringList{"Frank", "Bob"}));
    EXPECT_EQ(RowHeight(0), 3 * Base());
    EXPECT_EQ(RowHeight(1), 2 * Base());
    // Collapsing the outer group hides the inner bands too.
    g.SetGroupExpanded(0, false);
    EXPECT_EQ(RowHeight(0), Base());
    EXPECT_TRUE(Grid->isRowHidden(1));
}

TEST_F(GridFeatures, TheGroupPanelNamesTheLevelsAboveTheTitles)
{
    TGridDataGroupingEh& g = Grid->DataGrouping();
    Grid->FindFieldColumn(QStringLiteral("KIND"))->Title().SetCaption(QStringLiteral("Type"));
    const int titlesTop = Grid->horizontalHeader()->geometry().top();
    g.SetGroupPanelVisible(true);
    GroupByKind();
    auto* text = Grid->findChild<QLabel*>(QStringLiteral("GroupPanelLevels"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Type"));
    EXPECT_TRUE(g.GroupPanel()->isVisible());
    EXPECT_EQ(Grid->horizontalHeader()->geometry().top(), titlesTop + g.GroupPanelHeight());
    EXPECT_EQ(g.Groups()[0].Text, QStringLiteral("Type: Development"));
}

TEST_F(GridFeatures, TheSearchPanelFindsRowsAndMarksTheirCells)
{
    TGridSearchPanelEh& sp = Grid->SearchPanel();
    sp.SetVisible(true);
    EXPECT_GT(Grid->horizontalHeader()->geometry().top(), sp.PanelHeight() - 1);
    QLineEdit* edit = Grid->findChild<QLineEdit*>(QStringLiteral("SearchPanelEdit"));
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, QStringLiteral("ev"));
    // Typing moves to the first row holding the text, ignoring case.
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Eve"));
    EXPECT_TRUE(Cell(2, QStringLiteral("NAME")).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(Cell(3, QStringLiteral("KIND")).data(Qt::BackgroundRole).isValid()) << "Development holds \"ev\"";
    EXPECT_FALSE(Cell(0, QStringLiteral("NAME")).data(Qt::BackgroundRole).isValid());
    // Enter goes on, Shift+Enter back, and the search wraps round.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Bob"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Frank"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Eve"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Frank"));
    // No match keeps the row; Escape empties the box and the marks go.
    sp.SetSearchText(QStringLiteral("zzz"));
    EXPECT_FALSE(sp.FindNext());
    EXPECT_EQ(Table.FieldByName("NAME")->AsString(), QStringLiteral("Frank"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(Cell(2, QStringLiteral("NAME")).data(Qt::BackgroundRole).isValid());
}

TEST_F(GridFeatures, ColumnsShowFormattedTimesImagesAndColours)
{
    TColumnEh* when = Grid->FindFieldColumn(QStringLiteral("WHEN"));
    when->SetDisplayFormat(QStringLiteral("dd.mm.yyyy hh:nn"));
    EXPECT_EQ(Cell(0, QStringLiteral("WHEN")).data().toString(), QStringLiteral("04.03.2026 05:06"));
    EXPECT_EQ(Cell(1, QStringLiteral("WHEN")).data().toString(), QString());

    const vcl::TImageList images(QSize(16, 16), 3, [](int, const QSize& size) {
        QPixmap pix(size);
        pix.fill(Qt::darkCyan);
        return pix;
    });
    TColumnEh* img = Grid->FindFieldColumn(QStringLiteral("IMG"));
    img->SetImageList(&images);
    EXPECT_EQ(Cell(0, QStringLiteral("IMG")).data().toString(), QString());
    const struct {
        int Row;
        bool HasImage;
    } cases[] = {{0, true}, {1, true}, {2, false /* 7: outside the list */}, {3, false /* null */}};
    for (const auto& c : cases)
        EXPECT_EQ(Cell(c.Row, QStringLiteral("IMG")).data(Qt::DecorationRole).canConvert<QPixmap>()
                      && !Cell(c.Row, QStringLiteral("IMG")).data(Qt::DecorationRole).value<QPixmap>().isNull(),
                  c.HasImage)
            << c.Row;

    TColumnEh* color = Grid->FindFieldColumn(QStringLiteral("COLOR"));
    color->SetShowColorValue(true);
    EXPECT_EQ(Cell(0, QStringLiteral("COLOR")).data().toString(), QString());
    const QPixmap swatch = Cell(0, QStringLiteral("COLOR")).data(Qt::DecorationRole).value<QPixmap>();
    ASSERT_FALSE(swatch.isNull());
    EXPECT_EQ(swatch.toImage().pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(Qt::red));
    EXPECT_FALSE(Cell(1, QStringLiteral("COLOR")).data(Qt::DecorationRole).isValid());
}

TEST_F(GridFeatures, ARowTakesItsBackgroundFromItsColourField)
{
    Grid->SetRowColorFieldName(QStringLiteral("COLOR"));
    EXPECT_EQ(Cell(0, QStringLiteral("NAME")).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(Cell(3, QStringLiteral("ID")).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    EXPECT_FALSE(Cell(1, QStringLiteral("NAME")).data(Qt::BackgroundRole).isValid()) << "null: no colour";
    // The cell-look event still has the last word.
    Grid->OnGetCellParams = [](TDBGridEh*, TGridCellParamsEh& p) {
        if (p.Row == 0) p.Background = Qt::blue;
    };
    EXPECT_EQ(Cell(0, QStringLiteral("NAME")).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::blue));
}

TEST_F(GridFeatures, TheLayoutIsKeptInAnIniFileAndADamagedEntryIsLeftOut)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("layout.ini"));
    Grid->FindFieldColumn(QStringLiteral("NAME"))->SetWidth(123);
    Grid->FindFieldColumn(QStringLiteral("ID"))->SetVisible(false);
    Grid->FindFieldColumn(QStringLiteral("KIND"))->Title().SetSortMarker(smUpEh);
    Grid->FindFieldColumn(QStringLiteral("NAME"))->Title().SetSortMarker(smDownEh);
    Grid->DataGrouping().AddGroupLevel(QStringLiteral("IMG"), true);
    Grid->DataGrouping().SetGroupPanelVisible(true);
    {
        rtl::TIniFile ini(file);
        Grid->SaveColumnsLayoutIni(ini, QStringLiteral("FrmTest.Grid"));
        // The name column moves first.
        ini.WriteString(QStringLiteral("FrmTest.Grid"), QStringLiteral("NAME"), QStringLiteral("-1,123,1,1,2"));
        ini.WriteString(QStringLiteral("FrmTest.Grid"), QStringLiteral("COLOR"), QStringLiteral("x,y"));
        ini.UpdateFile();
    }

    // Another grid over the same table comes up as it was left.
    TDBGridEh other;
    other.SetDataSource(&Source);
    other.SetSortLocal(true);
    other.FindFieldColumn(QStringLiteral("COLOR"))->SetWidth(77);
    other.RestoreColumnsLayoutIni(rtl::TIniFile(file), QStringLiteral("FrmTest.Grid"));
    EXPECT_EQ(other.Columns()[0]->FieldName(), QStringLiteral("NAME"));
    EXPECT_EQ(other.FindFieldColumn(QStringLiteral("NAME"))->Width(), 123);
    EXPECT_FALSE(other.FindFieldColumn(QStringLiteral("ID"))->Visible());
    EXPECT_EQ(other.FindFieldColumn(QStringLiteral("COLOR"))->Width(), 77) << "the damaged entry changes nothing";
    EXPECT_EQ(other.Columns()[other.Columns().Count() - 1]->FieldName(), QStringLiteral("COLOR"))
        << "a column the file does not name comes after the named ones";
    EXPECT_EQ(other.SortMarkedColumnsOrder(), QStringLiteral("KIND DESC;NAME"));
    EXPECT_EQ(other.DataGrouping().GroupLevelsOrder(), QStringLiteral("IMG DESC"));
    EXPECT_TRUE(other.DataGrouping().GroupPanelVisible());
    // A section that is not there changes nothing.
    other.RestoreColumnsLayoutIni(rtl::TIniFile(file), QStringLiteral("Other.Grid"));
    EXPECT_EQ(other.FindFieldColumn(QStringLiteral("NAME"))->Width(), 123);
}

} // namespace
