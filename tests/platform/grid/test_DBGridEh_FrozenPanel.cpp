// The grid's frozen columns at both sides (views kept in step with it) and the panel beside
// its horizontal scroll bar (the record's place, the selection's count and exact sum).

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBGridEh_ScrollBarPanel.h"

using namespace grid;

namespace {

class FrozenAndPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("AMOUNT"), db::ftOraNumber);
        Table.FieldDefs().Add(QStringLiteral("RATE"), db::ftFloat);
        Table.FieldDefs().Add(QStringLiteral("NOTE"), db::ftString, 30);
        Table.CreateDataSet();
        for (int i = 0; i < 60; ++i)
            Table.AppendRecord({i, QStringLiteral("n%1").arg(i), i == 2 ? QVariant() : QVariant(QStringLiteral("0.1")),
                                i % 2 ? 0.1 : 0.2, QStringLiteral("x")});
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->SetOptions(Grid->Options() | dgMultiSelect);
        Grid->resize(260, 300);
        Grid->SetDataSource(&Source);
        for (const auto& c : Grid->Columns()) c->SetWidth(80);
        Grid->show();
        QCoreApplication::processEvents();
    }
    // The model columns a frozen view shows.
    static std::vector<int> Shown(QTableView* v)
    {
        std::vector<int> cols;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            if (!v->isColumnHidden(c)) cols.push_back(c);
        return cols;
    }
    int Col(const char* name) const { return Grid->ModelColumnOf(Grid->FindFieldColumn(QLatin1String(name))); }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
};

TEST_F(FrozenAndPanel, FrozenColumnsAtBothSidesFollowTheGrid)
{
    EXPECT_EQ(Grid->FrozenView(fsLeftEh), nullptr);
    Grid->Columns()[1]->SetVisible(false);   // a hidden column is not counted
    Grid->SetFrozenCols(fsLeftEh, 2);
    Grid->SetFrozenCols(fsRightEh, 1);
    QCoreApplication::processEvents();
    QTableView* left = Grid->FrozenView(fsLeftEh);
    QTableView* right = Grid->FrozenView(fsRightEh);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->objectName(), QStringLiteral("FrozenColumnsLeft"));
    EXPECT_TRUE(left->isVisible());
    EXPECT_EQ(Shown(left), std::vector<int>({Col("ID"), Col("AMOUNT")}));
    EXPECT_EQ(Shown(right), std::vector<int>({Col("NOTE")}));
    const QRect area = Grid->viewport()->geometry();
    EXPECT_EQ(left->x(), area.left());
    EXPECT_EQ(left->width(), 160);
    EXPECT_EQ(right->geometry().right(), area.right());
    EXPECT_EQ(left->geometry().bottom(), area.bottom());
    // Their titles stand over the grid's titles.
    EXPECT_EQ(left->y(), Grid->horizontalHeader()->y());
    EXPECT_EQ(left->model(), Grid->model());
    EXPECT_EQ(left->selectionModel(), Grid->selectionModel());

    // The rows scroll together, either way.
    Grid->verticalScrollBar()->setValue(7);
    EXPECT_EQ(left->verticalScrollBar()->value(), 7);
    EXPECT_EQ(right->verticalScrollBar()->value(), 7);
    left->verticalScrollBar()->setValue(3);
    EXPECT_EQ(Grid->verticalScrollBar()->value(), 3);
    // A width changed in the grid.
    Grid->FindFieldColumn(QStringLiteral("ID"))->SetWidth(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(left->columnWidth(Col("ID")), 50);
    EXPECT_EQ(left->width(), 130);
    // Clicking a frozen cell makes its record current.
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {},
                      left->visualRect(left->model()->index(5, Col("AMOUNT"))).center());
    EXPECT_EQ(Table.FieldByName(QStringLiteral("ID"))->AsInteger(), 5);

    // A column shown again takes its place among the frozen ones.
    Grid->Columns()[1]->SetVisible(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(left), std::vector<int>({Col("ID"), Col("NAME")}));

    // Unfreezing.
    Grid->SetFrozenCols(fsLeftEh, 0);
    EXPECT_EQ(Grid->FrozenView(fsLeftEh), nullptr);
    EXPECT_FALSE(left->isVisible());
    EXPECT_EQ(Grid->FrozenCols(fsRightEh), 1);
    // More than the grid holds: all of them.
    Grid->SetFrozenCols(fsRightEh, 9);
    EXPECT_EQ(Shown(right).size(), 5u);
}

// The filter row runs on under the frozen titles: a frozen column's filter cell is where its
// column is shown, on top, scrolled or not, and takes what the user types.
TEST_F(FrozenAndPanel, FrozenColumnsShowTheirFilterCells)
{
    Grid->SetFrozenCols(fsLeftEh, 1);
    Grid->SetFrozenCols(fsRightEh, 1);
    QCoreApplication::processEvents();
    Grid->STFilter().SetVisible(true);
    QCoreApplication::processEvents();
    struct TCase { TFrozenSideEh Side; const char* Field; const char* Typed; int Rows; };
    const TCase cases[] = {{fsLeftEh, "ID", "> 50", 9}, {fsRightEh, "NOTE", "y", 0}};
    for (const TCase& c : cases) {
        QTableView* v = Grid->FrozenView(c.Side);
        auto* cell = Grid->findChild<QLineEdit*>(QStringLiteral("STFilter_") + QLatin1String(c.Field));
        ASSERT_NE(v, nullptr);
        ASSERT_NE(cell, nullptr);
        for (int scroll : {0, Grid->horizontalScrollBar()->maximum()}) {
            Grid->horizontalScrollBar()->setValue(scroll);
            QCoreApplication::processEvents();
            SCOPED_TRACE(std::string(c.Field) + " scrolled to " + std::to_string(scroll));
            // Under the frozen title, as wide as the frozen column, and what the user sees there.
            const QRect at(cell->mapTo(Grid.get(), QPoint(0, 0)), cell->size());
            EXPECT_EQ(at.left(), v->x() + v->columnViewportPosition(Col(c.Field)));
            EXPECT_EQ(at.width(), v->columnWidth(Col(c.Field)));
            EXPECT_GT(at.top(), v->horizontalHeader()->mapTo(Grid.get(), QPoint(0, 0)).y());
            EXPECT_GE(at.top(), v->horizontalHeader()->mapTo(Grid.get(), QPoint(0, v->horizontalHeader()->height())).y());
            EXPECT_EQ(Grid->childAt(at.center()), cell);
            // The frozen rows start below it, level with the grid's.
            EXPECT_EQ(v->viewport()->mapTo(Grid.get(), QPoint(0, 0)).y(), Grid->viewport()->geometry().top());
        }
        QTest::mouseClick(cell, Qt::LeftButton);
        QTest::keyClicks(cell, QLatin1String(c.Typed));
        QTest::keyClick(cell, Qt::Key_Return);
        EXPECT_EQ(Table.RecordCount(), c.Rows) << c.Field;
        Grid->STFilter().Clear();
        Grid->ApplyFilter();
        EXPECT_EQ(Table.RecordCount(), 60);
    }
    // Without the filter row the frozen rows move up with the grid's.
    Grid->STFilter().SetVisible(false);
    QCoreApplication::processEvents();
    for (TFrozenSideEh side : {fsLeftEh, fsRightEh})
        EXPECT_EQ(Grid->FrozenView(side)->viewport()->mapTo(Grid.get(), QPoint(0, 0)).y(), Grid->viewport()->geometry().top());
}

// A frozen column's cell is edited in the frozen view over it, where the user sees it, however
// the edit begins; a refused text keeps that editor open, and the keys go back to the grid.
TEST_F(FrozenAndPanel, FrozenCellsAreEditedWhereTheyAreShown)
{
    Grid->SetFrozenCols(fsLeftEh, 2);
    QCoreApplication::processEvents();
    QTableView* v = Grid->FrozenView(fsLeftEh);
    ASSERT_NE(v, nullptr);
    TColumnEh* name = Grid->FindFieldColumn(QStringLiteral("NAME"));
    name->OnUpdateData = [](TColumnEh*, const QString& text, bool&) {
        if (text == QLatin1String("bad")) throw std::runtime_error("refused");
    };
    auto openEditor = [&](int row, int how) -> QLineEdit* {
        const QPoint at = v->visualRect(v->model()->index(row, Col("NAME"))).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        Grid->setFocus();
        if (how == 0) QTest::keyClick(Grid.get(), Qt::Key_F2);
        if (how == 1) QTest::keyClick(Grid.get(), Qt::Key_Z);
        if (how == 2) QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
        return v->viewport()->findChild<QLineEdit*>();
    };
    // A click on a frozen cell is the grid's cell click.
    QStringList clicked;
    Grid->SetOnCellClick([&](TColumnEh* column) { clicked << column->FieldName(); });
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(1, Col("ID"))).center());
    EXPECT_EQ(clicked, QStringList{QStringLiteral("ID")});
    Grid->SetOnCellClick(nullptr);
    // So is a click on the "..." button a frozen cell shows: its row first becomes current.
    TColumnEh* id = Grid->FindFieldColumn(QStringLiteral("ID"));
    int buttonRow = -1;
    id->SetButtonStyle(cbsEllipsis);
    id->SetAlwaysShowEditButton(true);
    id->OnEditButtonClick = [&](TColumnEh*) { buttonRow = Table.FieldByName(QStringLiteral("ID"))->AsInteger(); };
    const QRect cell7 = v->visualRect(v->model()->index(7, Col("ID")));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell7.right() - 3, cell7.center().y()));
    EXPECT_EQ(buttonRow, 7);
    id->SetButtonStyle(cbsNone);
    auto finish = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    struct TCase { int How; const char* Typed; const char* Stored; };
    const TCase cases[] = {{0, "F2", "F2"}, {1, "ed", "zed"}, {2, "Dbl", "Dbl"}};
    int row = 3;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        QLineEdit* editor = openEditor(row, c.How);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Grid->viewport()->findChild<QLineEdit*>(), nullptr);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(Grid->childAt(editor->mapTo(Grid.get(), editor->rect().center())), editor);
        if (c.How != 1) editor->selectAll();
        QTest::keyClicks(editor, QLatin1String(c.Typed));
        QTest::keyClick(editor, Qt::Key_Return);
        finish();
        EXPECT_EQ(Table.RowValue(row, Table.FieldByName(QStringLiteral("NAME"))).toString(), QLatin1String(c.Stored));
        EXPECT_EQ(v->viewport()->findChild<QLineEdit*>(), nullptr);
        EXPECT_EQ(Grid->window()->focusWidget(), Grid.get());
        ++row;
    }

    // Refused: the frozen editor stays with the text; Escape lets it go.
    QLineEdit* editor = openEditor(row, 0);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("bad"));
    QTest::keyClick(editor, Qt::Key_Return);
    finish();
    ASSERT_EQ(v->viewport()->findChild<QLineEdit*>(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("bad"));
    QTest::keyClick(editor, Qt::Key_Escape);
    finish();
    EXPECT_EQ(v->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(Table.RowValue(row, Table.FieldByName(QStringLiteral("NAME"))).toString(), QStringLiteral("n%1").arg(row));

    // Tab goes on to the next column, which the grid edits itself.
    editor = openEditor(row, 0);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    finish();
    EXPECT_EQ(v->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_NE(Grid->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(Grid->currentIndex().column(), Col("AMOUNT"));
}

TEST_F(FrozenAndPanel, ScrollBarPanelShowsThePlaceCountAndExactSum)
{
    EXPECT_FALSE(Grid->ExtHorzScrollBarVisible());
    Grid->SetExtHorzScrollBarVisible(true);
    QCoreApplication::processEvents();
    auto* label = Grid->findChild<QLabel*>(QStringLiteral("ExtHorzScrollBarPanel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(Grid->horizontalScrollBar()->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("1 / 60"));
    Table.MoveBy(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), QStringLiteral("5 / 60"));

    // Rows 0..3 of AMOUNT and RATE: one null, 0.1 three times, 0.2 + 0.1 + 0.2 + 0.1, summed
    // exactly (as doubles they would give 0.6000000000000001 and more).
    Grid->Selection().SelectRect(0, 2, 3, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), QStringLiteral("5 / 60   Count: 7   Sum: 0.9"));
    // Texts count but add nothing; large decimals keep every digit.
    Table.Edit();
    Table.FieldByName(QStringLiteral("AMOUNT"))->SetAsString(QStringLiteral("123456789012345678901234567890.5"));
    Table.Post();
    Grid->Selection().SelectRect(3, 1, 5, 2);
    const TSelectionAggregateEh a = SelectionAggregate(Grid.get());
    EXPECT_EQ(a.Count, 6);
    EXPECT_EQ(a.Numbers, 3);
    EXPECT_EQ(a.Sum, QStringLiteral("123456789012345678901234567890.7"));
    // Selected rows cover every visible column.
    Grid->Selection().Clear();
    Grid->SelectedRows().SetCurrentRowSelected(true);
    EXPECT_EQ(Grid->ExtHorzScrollBarText(), QStringLiteral("5 / 60   Count: 5   Sum: 123456789012345678901234567894.7"));

    Grid->SetExtHorzScrollBarVisible(false);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(Grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

} // namespace
