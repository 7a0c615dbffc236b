// The edit buttons of a grid's cells: where they are shown and hit, the row a
// click makes current, the event fired once, Ctrl+Enter, and what is painted.

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

using namespace grid;

namespace {

// A read-only grid over six notes; the NOTE column has an ellipsis button that
// records the ID of the record current when it fires.
class EditButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("NOTE"), db::ftString, 200);
        Table.CreateDataSet();
        for (int i = 0; i < 6; ++i) Table.AppendRecord({i + 1, QStringLiteral("n%1").arg(i), QStringLiteral("x")});
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->setObjectName(QStringLiteral("DBGridNotes"));
        Grid->SetReadOnly(true);
        Grid->SetOptions(Grid->Options() | dgRowSelect);
        Grid->resize(500, 300);
        Grid->SetDataSource(&Source);
        for (const char* f : {"ID", "NAME", "NOTE"}) Grid->FieldColumns(QLatin1String(f))->SetWidth(120);
        Note = Grid->FieldColumns(QStringLiteral("NOTE"));
        Note->SetButtonStyle(cbsEllipsis);
        Note->OnEditButtonClick = [this](TColumnEh* sender) {
            EXPECT_EQ(sender, Note);
            Fired << Table.FieldByName(QStringLiteral("ID"))->AsInteger();
        };
        Grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    }

    QModelIndex Cell(int row, const QString& field) const
    {
        return Grid->model()->index(row, Grid->ModelColumnOf(Grid->FindFieldColumn(field)));
    }
    // The middle of the cell's right end, where its button is (or would be).
    QPoint RightEnd(int row, const QString& field) const
    {
        const QRect r = Grid->visualRect(Cell(row, field));
        return {r.right() - 5, r.center().y()};
    }
    void Click(const QPoint& at) { QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, at); }
    int CurrentRow() const { return Table.RecNo() - 1; }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
    TColumnEh* Note = nullptr;
    QList<int> Fired;   // IDs current when the event fired
};

} // namespace

TEST_F(EditButtonTest, AClickOnAnAlwaysShownButtonMakesItsRowCurrentAndFiresOnce)
{
    Note->SetAlwaysShowEditButton(true);
    for (int row = 0; row < 6; ++row) {
        EXPECT_FALSE(Grid->EditButtonRect(Cell(row, QStringLiteral("NOTE"))).isEmpty()) << row;
        EXPECT_TRUE(Grid->EditButtonRect(Cell(row, QStringLiteral("NAME"))).isEmpty()) << row;
    }
    const QRect button = Grid->EditButtonRect(Cell(3, QStringLiteral("NOTE")));
    EXPECT_TRUE(Grid->visualRect(Cell(3, QStringLiteral("NOTE"))).contains(button));
    EXPECT_EQ(button.right(), Grid->visualRect(Cell(3, QStringLiteral("NOTE"))).right());
    ASSERT_EQ(CurrentRow(), 0);
    Click(button.center());
    EXPECT_EQ(CurrentRow(), 3);
    EXPECT_EQ(Fired, QList<int>{4});
    EXPECT_EQ(Grid->currentIndex(), Cell(3, QStringLiteral("NOTE")));

    // Elsewhere in the cell, in a cell without a button, or released off the button: no event.
    const struct {
        const char* What;
        int Row;
        QPoint Press, Release;
    } misses[] = {
        {"left part of the cell", 1, Grid->visualRect(Cell(1, QStringLiteral("NOTE"))).center(), {}},
        {"column without a button", 2, RightEnd(2, QStringLiteral("NAME")), {}},
        {"released off the button", 5, RightEnd(5, QStringLiteral("NOTE")),
         Grid->visualRect(Cell(5, QStringLiteral("NAME"))).center()},
    };
    for (const auto& m : misses) {
        Fired.clear();
        QTest::mousePress(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, m.Press);
        QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, m.Release.isNull() ? m.Press : m.Release);
        EXPECT_TRUE(Fired.isEmpty()) << m.What;
        EXPECT_EQ(CurrentRow(), m.Row) << m.What;
    }
}

TEST_F(EditButtonTest, AButtonShownOnlyInTheCurrentCellNeedsTheCellCurrentFirst)
{
    ASSERT_FALSE(Note->AlwaysShowEditButton());
    EXPECT_TRUE(Grid->EditButtonRect(Cell(4, QStringLiteral("NOTE"))).isEmpty());
    // The first click at the button's place makes the cell current; the button then shows.
    Click(RightEnd(4, QStringLiteral("NOTE")));
    EXPECT_EQ(CurrentRow(), 4);
    EXPECT_TRUE(Fired.isEmpty());
    EXPECT_FALSE(Grid->EditButtonRect(Cell(4, QStringLiteral("NOTE"))).isEmpty());
    EXPECT_TRUE(Grid->EditButtonRect(Cell(3, QStringLiteral("NOTE"))).isEmpty());
    Click(RightEnd(4, QStringLiteral("NOTE")));
    EXPECT_EQ(Fired, QList<int>{5});
    // The same row's cell without a button shows none when current.
    Click(Grid->visualRect(Cell(4, QStringLiteral("NAME"))).center());
    EXPECT_TRUE(Grid->EditButtonRect(Cell(4, QStringLiteral("NOTE"))).isEmpty());
    EXPECT_TRUE(Grid->EditButtonRect(Cell(4, QStringLiteral("NAME"))).isEmpty());
    Click(RightEnd(4, QStringLiteral("NAME")));
    EXPECT_EQ(Fired, QList<int>{5});
}

TEST_F(EditButtonTest, CtrlEnterFiresTheCurrentCellsButton)
{
    // A window shortcut on the same keys gets them only where no button takes them.
    QAction shortcut(QStringLiteral("Run"), Grid.get());
    shortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    shortcut.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Grid->addAction(&shortcut);
    int shortcuts = 0;
    QObject::connect(&shortcut, &QAction::triggered, [&] { ++shortcuts; });
    Grid->setFocus();
    const struct {
        const char* Field;
        Qt::KeyboardModifiers Mods;
        bool Fires;
        int Shortcuts;
    } cases[] = {
        {"NOTE", Qt::ControlModifier, true, 0},
        {"NOTE", Qt::NoModifier, false, 0},
        {"NAME", Qt::ControlModifier, false, 1},
    };
    for (const auto& c : cases) {
        Fired.clear();
        shortcuts = 0;
        Click(Grid->visualRect(Cell(2, QLatin1String(c.Field))).center());
        ASSERT_EQ(Grid->currentIndex(), Cell(2, QLatin1String(c.Field)));
        QTest::keyClick(Grid.get(), Qt::Key_Return, c.Mods);
        EXPECT_EQ(Fired, c.Fires ? QList<int>{3} : QList<int>{}) << c.Field << " " << int(c.Mods);
        EXPECT_EQ(shortcuts, c.Shortcuts) << c.Field << " " << int(c.Mods);
    }
    // The keypad's Enter too.
    Fired.clear();
    Click(Grid->visualRect(Cell(1, QStringLiteral("NOTE"))).center());
    QTest::keyClick(Grid.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Fired, QList<int>{2});
}

TEST_F(EditButtonTest, TheButtonIsPaintedOnlyInCellsThatShowIt)
{
    Note->SetAlwaysShowEditButton(true);
    const QColor dots = Grid->palette().color(QPalette::ButtonText);
    auto dotPixels = [&](const QImage& image, const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == dots;
        return n;
    };
    const QRect button = Grid->EditButtonRect(Cell(1, QStringLiteral("NOTE")));
    ASSERT_FALSE(button.isEmpty());
    // The same strip at the right end of a cell without a button.
    const QRect nameCell = Grid->visualRect(Cell(1, QStringLiteral("NAME")));
    const QRect strip(nameCell.right() - button.width() + 1, button.top(), button.width(), button.height());
    QImage shot = Grid->viewport()->grab().toImage();
    EXPECT_GE(dotPixels(shot, button), 12) << "three dots of 2x2";
    EXPECT_EQ(dotPixels(shot, strip), 0);

    // Without the style nothing is painted or hit.
    Note->SetButtonStyle(cbsNone);
    EXPECT_TRUE(Grid->EditButtonRect(Cell(1, QStringLiteral("NOTE"))).isEmpty());
    shot = Grid->viewport()->grab().toImage();
    EXPECT_EQ(dotPixels(shot, button), 0);
    Click(button.center());
    EXPECT_TRUE(Fired.isEmpty());
}

TEST_F(EditButtonTest, AnOpenEditorLeavesTheButtonToBeClicked)
{
    Grid->SetReadOnly(false);
    Note->SetAlwaysShowEditButton(true);
    const QModelIndex cell = Cell(2, QStringLiteral("NOTE"));
    Click(Grid->visualRect(cell).center());
    Grid->edit(cell);
    auto* editor = Grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    const QRect button = Grid->EditButtonRect(cell);
    EXPECT_LT(editor->geometry().right(), button.left());
    Click(button.center());
    EXPECT_EQ(Fired, QList<int>{3});
}

TEST_F(EditButtonTest, CellClicksFireOnDataCellsNotOnButtonsAndADropDownColumnOpensItsForm)
{
    QStringList clicks;
    Grid->SetOnCellClick([&](TColumnEh* column) { clicks << column->FieldName(); });
    Note->SetAlwaysShowEditButton(true);
    const QPoint name = Grid->visualRect(Cell(1, QStringLiteral("NAME"))).center();
    Click(name);
    Click(name);
    EXPECT_EQ(clicks, QStringList({"NAME", "NAME"})) << "each release on a data cell";
    clicks.clear();
    Click(RightEnd(1, QStringLiteral("NOTE")));
    EXPECT_TRUE(clicks.isEmpty()) << "the button's click is the button's";
    EXPECT_EQ(Fired, QList<int>({2}));

    // A drop-down form: opened under the cell instead of the edit button's event.
    QWidget form;
    QPoint openedAt;
    Note->SetDropDownForm(&form, [&](const QPoint& at) { openedAt = at; });
    Note->SetButtonStyle(cbsDropDown);
    Click(RightEnd(2, QStringLiteral("NOTE")));
    EXPECT_EQ(Fired, QList<int>({2})) << "no edit-button event";
    EXPECT_EQ(openedAt, Grid->viewport()->mapToGlobal(Grid->visualRect(Cell(2, QStringLiteral("NOTE"))).bottomLeft()));
    EXPECT_EQ(Note->DropDownForm(), &form);
}
