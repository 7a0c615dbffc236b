// The one-record grid's value lists and categories: a pick list offers values and takes any
// text, a lookup shows the name of its stored key and stores the key of the chosen name, a check
// box over a text field ticks on its checked key and stores one of its two keys, and a category
// line folds the rows under it.

#include <QComboBox>
#include <QDateTimeEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBVertGridEh.h"

using namespace grid;

namespace {

// Drives the special value cells of the one-record grid: what the cell shows, which editor opens
// on it and what ends up in the record. The fixture's helpers follow a user's path, making a cell
// current, opening its editor with F2 and confirming with Return, and the stored text is then read
// from the table, not from the grid. Because a stored key and its shown name may differ, the tests
// check both sides. Category lines and the button, spin and date editors are tested on tables and
// grids of their own.
class VertGridListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* f : {"KIND", "LEVEL", "ENABLED"}) Table.FieldDefs().Add(QLatin1String(f), db::ftString, 20);
        Table.CreateDataSet();
        // "custom" is not in the pick list set below, "FAILED RUNS" is the last lookup key and
        // "TRUE" is the checked key, so the first display already tells stored values from shown
        // ones.
        Table.AppendRecord({QStringLiteral("custom"), QStringLiteral("FAILED RUNS"), QStringLiteral("TRUE")});
        Source.SetDataSet(&Table);
        Vert = std::make_unique<TDBVertGridEh>();
        Vert->resize(400, 200);
        Vert->SetDataSource(&Source);
        Vert->Rows().FindFieldRow(QStringLiteral("KIND"))->SetPickList({QStringLiteral("Normal"), QStringLiteral("Metadata")});
        // The two lists are paired by position: the key at index 1, RUNS, is shown as the name at
        // index 1, Runs.
        Vert->Rows().FindFieldRow(QStringLiteral("LEVEL"))->SetLookupList(
            {QStringLiteral("OFF"), QStringLiteral("RUNS"), QStringLiteral("FAILED RUNS")},
            {QStringLiteral("Off"), QStringLiteral("Runs"), QStringLiteral("Failed runs")});
        Vert->Rows().FindFieldRow(QStringLiteral("ENABLED"))->SetCheckboxKeys(QStringLiteral("TRUE"), QStringLiteral("FALSE"));
        Vert->show();
    }
    QModelIndex Cell(const char* field) const
    {
        // The index is looked up anew on each call, so it stays right when lines move.
        return Vert->model()->index(Vert->ModelRowOf(Vert->Rows().FindFieldRow(QLatin1String(field))), VertGridDataColumn);
    }
    // Reads the field itself, so it gives the key where the cell shows a name.
    QString Stored(const char* field) { return Table.FieldByName(QLatin1String(field))->AsString(); }
    // Opens the cell's editor as the user does (F2) and returns its drop-down.
    QComboBox* OpenList(const char* field)
    {
        // F2 acts on the current cell, so the move has to come first.
        Vert->setCurrentIndex(Cell(field));
        QTest::keyClick(Vert.get(), Qt::Key_F2);
        // The result is null when no drop-down opened, which the callers check before using it.
        return Vert->viewport()->findChild<QComboBox*>();
    }
    void Commit(QComboBox* combo)
    {
        // Return confirms the editor, the event loop lets the grid store the value, and the
        // deferred deletes remove the editor. Without the last step a later search of the viewport
        // could find the old drop-down. The pointer must not be used after this call.
        QTest::keyClick(combo, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBVertGridEh> Vert;
};

TEST_F(VertGridListsTest, ALookupShowsNamesAndStoresKeys)
{
    EXPECT_EQ(Cell("LEVEL").data().toString(), QStringLiteral("Failed runs"));
    EXPECT_EQ(Vert->CellText(Vert->Rows().FindFieldRow(QStringLiteral("LEVEL"))), QStringLiteral("Failed runs"));
    QComboBox* combo = OpenList("LEVEL");
    ASSERT_NE(combo, nullptr);
    // The user can choose a listed name but not type one, so a chosen text has a key to store.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Failed runs"));
    // Index 1 is the name Runs; after the commit the record must hold its key RUNS.
    combo->setCurrentIndex(1);
    Commit(combo);
    EXPECT_EQ(Stored("LEVEL"), QStringLiteral("RUNS"));
    EXPECT_EQ(Cell("LEVEL").data().toString(), QStringLiteral("Runs"));
    // A key the list lacks shows an empty cell, and is kept.
    Table.Edit();
    // FULL is written past the grid, straight into the field, as an editor on this row does not
    // offer it.
    Table.FieldByName(QStringLiteral("LEVEL"))->SetAsString(QStringLiteral("FULL"));
    Table.Post();
    EXPECT_EQ(Cell("LEVEL").data().toString(), QString());
    // Showing an empty cell must not write the empty text back over the key.
    EXPECT_EQ(Stored("LEVEL"), QStringLiteral("FULL"));
}

TEST_F(VertGridListsTest, APickListOffersValuesAndTakesAnyText)
{
    EXPECT_EQ(Cell("KIND").data().toString(), QStringLiteral("custom"));
    QComboBox* combo = OpenList("KIND");
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    // The stored text appears in the editor although it is not one of the two items.
    EXPECT_EQ(combo->currentText(), QStringLiteral("custom"));
    combo->setCurrentIndex(1);
    Commit(combo);
    EXPECT_EQ(Stored("KIND"), QStringLiteral("Metadata"));
    // The first drop-down was deleted by the commit, so a new one is opened and fetched.
    combo = OpenList("KIND");
    ASSERT_NE(combo, nullptr);
    // Sets free text that matches no item; the record must take it as it is.
    combo->setEditText(QStringLiteral("Other"));
    Commit(combo);
    EXPECT_EQ(Stored("KIND"), QStringLiteral("Other"));
}

TEST_F(VertGridListsTest, ACheckBoxOverTextKeys)
{
    const QModelIndex cell = Cell("ENABLED");
    EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The key is not shown as text beside the box.
    EXPECT_EQ(cell.data().toString(), QString());
    EXPECT_TRUE(Vert->model()->flags(cell) & Qt::ItemIsUserCheckable);
    // The cell can be ticked but opens no text editor, so the two keys are what a user can store.
    EXPECT_FALSE(Vert->model()->flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(Vert->model()->setData(cell, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(Stored("ENABLED"), QStringLiteral("FALSE"));
    EXPECT_EQ(Cell("ENABLED").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // A click on the box ticks it, as the user does.
    const QRect r = Vert->visualRect(Cell("ENABLED"));
    // The box has no widget of its own, so the style is asked where it draws it. The option needs
    // the cell's rectangle and the check indicator feature; without that feature the style reports
    // no box.
    QStyleOptionViewItem opt;
    opt.initFrom(Vert.get());
    opt.rect = r;
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = Vert->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, Vert.get());
    // Both visualRect and the click use viewport coordinates, so no mapping is needed.
    QTest::mouseClick(Vert->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(Stored("ENABLED"), QStringLiteral("TRUE"));
    // An empty value is not ticked; a read-only row cannot be ticked.
    Table.Edit();
    Table.FieldByName(QStringLiteral("ENABLED"))->Clear();
    Table.Post();
    // Null equals neither TRUE nor FALSE and counts as unticked, not as a third state.
    EXPECT_EQ(Cell("ENABLED").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    Vert->Rows().FindFieldRow(QStringLiteral("ENABLED"))->SetReadOnly(true);
    EXPECT_FALSE(Vert->model()->setData(Cell("ENABLED"), Qt::Checked, Qt::CheckStateRole));
    // The refused tick must leave the null alone and not turn it into either key.
    EXPECT_TRUE(Table.FieldByName(QStringLiteral("ENABLED"))->IsNull());
}

} // namespace

namespace {

// Builds two categories over three fields and folds them by mouse and in code. The label texts
// show the state: a minus marks an open category and a plus a folded one.
TEST(VertGridCategories, CaptionLinesFoldTheirRows)
{
    db::TMemTableEh table;
    for (const char* f : {"NAME", "TYPE", "ACTION"}) table.FieldDefs().Add(QLatin1String(f), db::ftString, 20);
    table.CreateDataSet();
    table.AppendRecord({QStringLiteral("J1"), QStringLiteral("PLSQL_BLOCK"), QStringLiteral("null;")});
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBVertGridEh g;
    g.resize(400, 200);
    g.SetDataSource(&source);
    g.Rows().Clear();
    // Order decides membership: rows added after a category belong to it until the next category
    // is added. NAME falls under the first one, TYPE and ACTION under the second.
    TFieldRowEh* basic = g.Rows().AddCategory(QStringLiteral("Basic info"));
    g.Rows().Add()->SetFieldName(QStringLiteral("NAME"));
    TFieldRowEh* program = g.Rows().AddCategory(QStringLiteral("Program info"));
    g.Rows().Add()->SetFieldName(QStringLiteral("TYPE"));
    g.Rows().Add()->SetFieldName(QStringLiteral("ACTION"));
    g.show();
    // Writes each line as label, equals sign and value, so a category line ends in a bare equals
    // sign.
    const auto labels = [&g] {
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->index(r, VertGridLabelColumn).data().toString() + u'=' + g.model()->index(r, VertGridDataColumn).data().toString();
        return out;
    };
    EXPECT_EQ(labels(), (QStringList{"- Basic info=", "NAME=J1", "- Program info=", "TYPE=PLSQL_BLOCK", "ACTION=null;"}));
    EXPECT_TRUE(basic->IsCategory());
    EXPECT_TRUE(g.model()->index(0, VertGridLabelColumn).data(Qt::FontRole).value<QFont>().bold());
    // A category line holds no value to edit.
    EXPECT_FALSE(g.model()->flags(g.model()->index(0, VertGridDataColumn)) & Qt::ItemIsEditable);
    // A click on its line folds it; another unfolds it.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(2, VertGridLabelColumn)).center());
    EXPECT_FALSE(program->Expanded());
    // Folding takes away TYPE and ACTION, five lines down to three. The category itself stays on
    // model row 2, so the next click can aim at the same index.
    EXPECT_EQ(labels(), (QStringList{"- Basic info=", "NAME=J1", "+ Program info="}));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(2, VertGridLabelColumn)).center());
    EXPECT_EQ(labels().size(), 5);
    basic->SetExpanded(false);
    // Folding the first category hides NAME alone; the rows of the second one move up but stay
    // open.
    EXPECT_EQ(labels(), (QStringList{"+ Basic info=", "- Program info=", "TYPE=PLSQL_BLOCK", "ACTION=null;"}));
}

} // namespace

namespace {

// Checks three editors on one record: a button that calls back, a number box with a lower limit,
// and a date box that can store null. The editors opened are finished one after the other, and
// each is deleted before the next is looked for.
TEST(VertGridEditors, EditButtonSpinAndDateEditors)
{
    db::TMemTableEh table;
    table.FieldDefs().Add(QStringLiteral("BYHOUR"), db::ftString, 300);
    table.FieldDefs().Add(QStringLiteral("INTERVAL"), db::ftInteger);
    table.FieldDefs().Add(QStringLiteral("START_DATE"), db::ftDateTime);
    table.CreateDataSet();
    table.AppendRecord({QStringLiteral("08"), 3, QDateTime(QDate(2026, 12, 15), QTime(1, 30))});
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBVertGridEh g;
    g.resize(400, 200);
    g.SetDataSource(&source);
    int clicks = 0;
    // Having a handler is what gives the row its button; INTERVAL has none and is checked below to
    // have no button area.
    g.Rows().FindFieldRow(QStringLiteral("BYHOUR"))->OnEditButtonClick = [&](TFieldRowEh* row) {
        ++clicks;
        EXPECT_EQ(row->FieldName(), QStringLiteral("BYHOUR"));
    };
    g.Rows().FindFieldRow(QStringLiteral("INTERVAL"))->SetSpinMinimum(1);
    g.show();
    const auto cell = [&g](const char* field) {
        return g.model()->index(g.ModelRowOf(g.Rows().FindFieldRow(QLatin1String(field))), VertGridDataColumn);
    };
    // A click on the button fires; one on the rest of the cell does not.
    const QRect button = g.EditButtonRect(cell("BYHOUR"), g.visualRect(cell("BYHOUR")));
    // An empty rectangle would make the clicks below meaningless, so the test stops here.
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(clicks, 1);
    // Three pixels in from the cell's top left corner lies well away from the button, so the count
    // must stay at 1.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(cell("BYHOUR")).topLeft() + QPoint(3, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(g.EditButtonRect(cell("INTERVAL"), g.visualRect(cell("INTERVAL"))).isEmpty());

    // The spin editor does not go below its minimum.
    g.setCurrentIndex(cell("INTERVAL"));
    QTest::keyClick(&g, Qt::Key_F2);
    auto* spin = g.viewport()->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 3);
    // The box pulls -5 up to its minimum of 1, and it is this corrected value that Return stores.
    spin->setValue(-5);
    EXPECT_EQ(spin->value(), 1);
    QTest::keyClick(spin, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(table.FieldByName(QStringLiteral("INTERVAL"))->AsInteger(), 1);

    // The date editor has a calendar; its lowest value empties the date.
    g.setCurrentIndex(cell("START_DATE"));
    QTest::keyClick(&g, Qt::Key_F2);
    auto* date = g.viewport()->findChild<QDateTimeEdit*>();
    ASSERT_NE(date, nullptr);
    EXPECT_TRUE(date->calendarPopup());
    EXPECT_EQ(date->dateTime(), QDateTime(QDate(2026, 12, 15), QTime(1, 30)));
    // The lowest date stands for "no date", so committing it must store null and not that date
    // itself.
    date->setDateTime(date->minimumDateTime());
    QTest::keyClick(date, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(table.FieldByName(QStringLiteral("START_DATE"))->IsNull());
}

} // namespace
