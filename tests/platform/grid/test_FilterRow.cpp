// The grid's filter row: cell texts read into conditions, written as a local
// filter text and as an SQL condition; typed by the user into the row under
// the titles; bad text reported with nothing changed.

#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data/CalendarValue.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DatasetFeaturesEh.h"
#include "platform/rtl/SysUtils.h"
#include "support/ScriptedUI.h"

using namespace grid;

namespace {

// Takes a cell's text through the whole filter row: it is parsed against a field into an
// expression, the expressions are written out as filter text, and the grid applies that text to
// its table. The first tests check parsing and writing without showing a grid, the later ones set
// texts in code or type them, and judge the result by the names still visible. The last test
// covers the registry that finds the helper object for a dataset's class, through which a grid
// sorts.
class FilterRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("AMOUNT"), db::ftOraNumber);
        Table.FieldDefs().Add(QStringLiteral("HIRED"), db::ftDateTime);
        Table.FieldDefs().Add(QStringLiteral("Mixed Name"), db::ftString, 10);
        Table.CreateDataSet();
        // The values are chosen for the filters: two names begin with "Al", one holds a quote, and
        // O'Hara's AMOUNT and HIRED are null.
        Table.AppendRecord({1, QStringLiteral("Alice"), QStringLiteral("10.5"), QStringLiteral("2024-01-31 13:45:00"), QVariant()});
        Table.AppendRecord({2, QStringLiteral("Bob"), QStringLiteral("3"), QStringLiteral("2023-05-01 00:00:00"), QStringLiteral("x")});
        Table.AppendRecord({3, QStringLiteral("O'Hara"), QVariant(), QVariant(), QStringLiteral("y")});
        Table.AppendRecord({4, QStringLiteral("Albert"), QStringLiteral("7"), QStringLiteral("2024-02-01 08:00:00"), QVariant()});
        Table.First();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<TDBGridEh>();
        Grid->resize(600, 300);
        Grid->SetDataSource(&Source);
    }

    QString Text(const QString& field, const QString& cell, TSTFilterSyntaxEh syntax)
    {
        // Parsing needs the field because its type decides how a value is read: 3 becomes a bare
        // number for ID, while a name becomes quoted text.
        const TSTFilterExpressionEh e = ParseSTFilterExpression(cell, Table.FieldByName(field));
        // The callback spells date values for the SQL form, here as D'...'. The local form in the
        // table below has a plain quoted date, so it does not go through the callback.
        return GetExpressionAsFilterString({e}, syntax, &Table, [](db::TDataSet*, const QVariant& v) {
            return QStringLiteral("D'") + db::TCalendarValue::FromVariant(v).ToText() + u'\'';
        });
    }

    QStringList Names()
    {
        QStringList out;
        // Walks the rows of the view, so filtered-out records are missing and the names come in
        // view order.
        for (int r = 0; r < Table.ViewRowCount(); ++r) out << Table.RowText(r, Table.FieldByName(QStringLiteral("NAME")));
        return out;
    }

    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Grid;
};

TEST_F(FilterRowTest, CellTextsBecomeLocalAndSQLConditions)
{
    struct TCase { const char* Field; const char* Cell; const char* Local; const char* SQL; };
    // Each case gives one cell text and its two outputs. Quotes are undone and redone: 'O''Hara'
    // is read as O'Hara and written as 'O''Hara', the same as the unquoted form. An unquoted
    // percent sign turns a plain text into a like condition, and "and" or "or" inside quotes stays
    // part of the value. A comparison with null becomes a null test, since = null matches nothing
    // in SQL. An empty cell gives no condition at all.
    const TCase cases[] = {
        {"NAME", "Bob", R"("NAME" = 'Bob')", R"("NAME" = 'Bob')"},
        {"NAME", "  'O''Hara'  ", R"("NAME" = 'O''Hara')", R"("NAME" = 'O''Hara')"},
        {"NAME", "O'Hara", R"("NAME" = 'O''Hara')", R"("NAME" = 'O''Hara')"},
        {"NAME", "Al%", R"("NAME" like 'Al%')", R"("NAME" LIKE 'Al%')"},
        {"NAME", "~ b_b", R"("NAME" like 'b_b')", R"("NAME" LIKE 'b_b')"},
        {"NAME", "not like 'x'' or 1=1 --'", R"("NAME" not like 'x'' or 1=1 --')",
         R"("NAME" NOT LIKE 'x'' or 1=1 --')"},
        {"NAME", "!~ A%", R"("NAME" not like 'A%')", R"("NAME" NOT LIKE 'A%')"},
        {"NAME", "<> Bob or null", R"("NAME" <> 'Bob' or "NAME" is null)", R"("NAME" <> 'Bob' OR "NAME" IS NULL)"},
        {"NAME", "Mary Ann and <> Bob", R"("NAME" = 'Mary Ann' and "NAME" <> 'Bob')",
         R"("NAME" = 'Mary Ann' AND "NAME" <> 'Bob')"},
        {"NAME", "= 'and or'", R"("NAME" = 'and or')", R"("NAME" = 'and or')"},
        {"ID", "> 2 and <= 4", R"("ID" > 2 and "ID" <= 4)", R"("ID" > 2 AND "ID" <= 4)"},
        {"ID", "3", R"("ID" = 3)", R"("ID" = 3)"},
        {"ID", "!= 3", R"("ID" <> 3)", R"("ID" <> 3)"},
        {"AMOUNT", ">= 10.50", R"("AMOUNT" >= 10.5)", R"("AMOUNT" >= 10.5)"},
        {"AMOUNT", "is null", R"("AMOUNT" is null)", R"("AMOUNT" IS NULL)"},
        {"AMOUNT", "IS NOT NULL", R"("AMOUNT" is not null)", R"("AMOUNT" IS NOT NULL)"},
        {"AMOUNT", "= null", R"("AMOUNT" is null)", R"("AMOUNT" IS NULL)"},
        {"AMOUNT", "<>null", R"("AMOUNT" is not null)", R"("AMOUNT" IS NOT NULL)"},
        {"AMOUNT", "not null", R"("AMOUNT" is not null)", R"("AMOUNT" IS NOT NULL)"},
        {"HIRED", "> 2024-01-31 13:45:00", R"("HIRED" > '2024-01-31 13:45:00')",
         R"("HIRED" > D'2024-01-31 13:45:00')"},
        {"Mixed Name", "x", R"("Mixed Name" = 'x')", R"("Mixed Name" = 'x')"},
        {"NAME", "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cell);
        EXPECT_EQ(Text(c.Field, c.Cell, fsLocalFilter), QString::fromUtf8(c.Local));
        // Both forms come from the same cell text and differ in the case of the keywords and in
        // how dates are written.
        EXPECT_EQ(Text(c.Field, c.Cell, fsSQLCondition), QString::fromUtf8(c.SQL));
    }
    // Several columns: AND between them, each column's own conditions in parentheses.
    const std::vector<TSTFilterExpressionEh> both = {
        ParseSTFilterExpression(QStringLiteral("A% or B%"), Table.FieldByName(QStringLiteral("NAME"))),
        ParseSTFilterExpression(QStringLiteral(">1"), Table.FieldByName(QStringLiteral("ID"))),
    };
    // NAME has two conditions joined by OR and needs its parentheses, as AND binds tighter;
    // without them the ID condition would apply to B% alone. The single ID condition goes without.
    EXPECT_EQ(GetExpressionAsFilterString(both, fsSQLCondition),
              QStringLiteral(R"(("NAME" LIKE 'A%' OR "NAME" LIKE 'B%') AND "ID" > 1)"));
}

TEST_F(FilterRowTest, TextThatDoesNotParseIsRefusedNamingTheColumn)
{
    struct TCase { const char* Field; const char* Cell; };
    // The cases cover a value of the wrong type, an operator with no value, an unclosed quote,
    // unfinished or wrong use of "is" and "not", a dangling "and", and an unknown joining word.
    for (const TCase& c : {TCase{"ID", "abc"}, TCase{"ID", "> "}, TCase{"NAME", "'open"}, TCase{"NAME", "is"},
                           TCase{"NAME", "not 5"}, TCase{"HIRED", "= yesterday"}, TCase{"ID", "1 and"},
                           TCase{"AMOUNT", "> 1 xor 2"}}) {
        SCOPED_TRACE(c.Cell);
        try {
            ParseSTFilterExpression(QString::fromUtf8(c.Cell), Table.FieldByName(QString::fromUtf8(c.Field)));
            // Reaching this line means the text was accepted, which fails the case.
            ADD_FAILURE() << "parsed";
        } catch (const db::EDatabaseError& e) {
            // The message has to name the column, so that a user with several filled cells knows
            // which one to correct.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.Field))) << e.what();
        }
    }
}

TEST_F(FilterRowTest, LocalFilterOfTheGridFiltersTheRowsAndClearingShowsAll)
{
    Grid->STFilter().SetExpressionText(QStringLiteral("NAME"), QStringLiteral("Al%"));
    Grid->STFilter().SetExpressionText(QStringLiteral("ID"), QStringLiteral("> 1"));
    // Both columns must match: Al% keeps Alice and Albert, and "> 1" drops Alice, whose ID is 1.
    Grid->ApplyFilter();
    EXPECT_EQ(Names(), QStringList{"Albert"});
    EXPECT_TRUE(Table.Filtered());
    // An empty text removes the column's condition; left in place, it would still be joined to the
    // next one.
    Grid->STFilter().SetExpressionText(QStringLiteral("ID"), QString());
    Grid->STFilter().SetExpressionText(QStringLiteral("NAME"), QStringLiteral("O'Hara or Bob"));
    Grid->ApplyFilter();
    EXPECT_EQ(Names(), (QStringList{"Bob", "O'Hara"}));
    Grid->STFilter().SetExpressionText(QStringLiteral("NAME"), QString());
    Grid->STFilter().SetExpressionText(QStringLiteral("AMOUNT"), QStringLiteral("null"));
    Grid->ApplyFilter();
    // O'Hara is the one record with a null AMOUNT.
    EXPECT_EQ(Names(), QStringList{"O'Hara"});
    Grid->STFilter().Clear();
    Grid->ApplyFilter();
    EXPECT_EQ(Names().size(), 4);
    // With no conditions left the table's filter is switched off, not merely set to an empty text.
    EXPECT_FALSE(Table.Filtered());
}

TEST_F(FilterRowTest, UserTypesIntoTheRowUnderTheTitles)
{
    // Collects the messages shown during the test, so the error further down can be read from a
    // list.
    testsupport::TScriptedUI ui;
    Grid->STFilter().SetVisible(true);
    Grid->show();
    // The cells are found by object name, made of "STFilter_" and the field name.
    auto* cell = Grid->findChild<QLineEdit*>(QStringLiteral("STFilter_NAME"));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isVisible());
    // The row sits between the titles (still at the top) and the cells (still the rest).
    QCoreApplication::processEvents();
    EXPECT_LE(Grid->horizontalHeader()->geometry().top(), Grid->frameWidth());
    // The filter row may take some height from the cells, but the title and filter rows together
    // must stay below four title heights.
    EXPECT_GT(Grid->viewport()->height(), Grid->height() - 4 * Grid->horizontalHeader()->height());
    EXPECT_GE(cell->mapTo(Grid.get(), QPoint(0, 0)).y(), Grid->horizontalHeader()->geometry().bottom());
    // One pixel of overlap is allowed between the filter cell and the first row.
    EXPECT_LE(cell->mapTo(Grid.get(), QPoint(0, cell->height())).y(), Grid->viewport()->geometry().top() + 1);
    // The cell is as wide as its column, looked up by model column since that is what the header
    // counts by.
    EXPECT_EQ(cell->width(), Grid->horizontalHeader()->sectionSize(Grid->ModelColumnOf(Grid->FindFieldColumn("NAME"))));

    QTest::keyClicks(cell, QStringLiteral("B%"));
    QTest::keyClick(cell, Qt::Key_Return);
    EXPECT_EQ(Names(), QStringList{"Bob"});

    // A value the column cannot read: reported, the cell and the rows stay.
    auto* id = Grid->findChild<QLineEdit*>(QStringLiteral("STFilter_ID"));
    ASSERT_NE(id, nullptr);
    QTest::keyClicks(id, QStringLiteral("> two"));
    QTest::keyClick(id, Qt::Key_Return);
    // The count is asserted first because the next lines read the first message.
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Messages[0].Kind, QStringLiteral("error"));
    EXPECT_TRUE(ui.Messages[0].Text.contains(QStringLiteral("ID")));
    EXPECT_EQ(id->text(), QString());
    EXPECT_EQ(Grid->STFilter().ExpressionText(QStringLiteral("ID")), QString());
    EXPECT_EQ(Names(), QStringList{"Bob"});
    // The earlier NAME condition is still in force after the refused ID text, so a failed entry
    // does not leave half a filter behind.
    EXPECT_EQ(Table.Filter(), QStringLiteral(R"("NAME" like 'B%')"));

    // A memo column takes no condition.
    Table.Close();
    // The field is added while the table is closed; reopening it gives the grid a sixth column to
    // build a cell for.
    Table.FieldDefs().Add(QStringLiteral("NOTE"), db::ftMemo);
    Table.CreateDataSet();
    Table.AppendRecord({1, QStringLiteral("Bob")});
    auto* note = Grid->findChild<QLineEdit*>(QStringLiteral("STFilter_NOTE"));
    ASSERT_NE(note, nullptr);
    // The cell of a memo column exists but is disabled, so the row has no gap.
    EXPECT_FALSE(note->isEnabled());
    EXPECT_TRUE(Grid->findChild<QLineEdit*>(QStringLiteral("STFilter_NAME"))->isEnabled());
    // Fetched again because the fields were rebuilt and the earlier pointer may belong to a cell
    // that is gone.
    cell = Grid->findChild<QLineEdit*>(QStringLiteral("STFilter_NAME"));

    // Hidden again: the cells go, the rows stay filtered.
    Grid->STFilter().SetVisible(false);
    EXPECT_FALSE(cell->isVisible());
    // The bottom of a QRect is its last pixel inside, so one more is the first pixel under the
    // titles: the space of the filter row is given back.
    EXPECT_EQ(Grid->viewport()->geometry().top(), Grid->horizontalHeader()->geometry().bottom() + 1);
}

// A column may go without its cell: none is shown there (also after the titles move), a text
// set for its field in code filters nothing, and showing it again brings the cell and its text.
TEST_F(FilterRowTest, AColumnsCellCanBeHidden)
{
    // Columns made in code give a known order, so Items(1) below is NAME.
    Grid->Columns().BeginUpdate();
    for (const char* field : {"ID", "NAME", "AMOUNT"}) Grid->Columns().Add()->SetFieldName(QLatin1String(field));
    Grid->Columns().EndUpdate();
    Grid->STFilter().SetVisible(true);
    Grid->show();
    TColumnEh* name = Grid->Columns().Items(1);
    EXPECT_TRUE(name->STFilterVisible());
    name->SetSTFilterVisible(false);
    QCoreApplication::processEvents();
    const auto cell = [this](const char* field) { return Grid->findChild<QLineEdit*>(QStringLiteral("STFilter_") + QLatin1String(field)); };
    // The cell object still exists while its column goes without it; it is only not shown.
    ASSERT_NE(cell("NAME"), nullptr);
    EXPECT_FALSE(cell("NAME")->isVisible());
    EXPECT_TRUE(cell("ID")->isVisible());
    EXPECT_TRUE(cell("AMOUNT")->isVisible());
    // A new width and a new grid size both make the cells be laid out again, and that must not
    // bring the hidden one back.
    Grid->Columns().Items(0)->SetWidth(120);
    Grid->resize(700, 300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cell("NAME")->isVisible());
    EXPECT_TRUE(cell("AMOUNT")->isVisible());

    Grid->STFilter().SetExpressionText(QStringLiteral("NAME"), QStringLiteral("Bob"));
    Grid->STFilter().SetExpressionText(QStringLiteral("ID"), QStringLiteral("> 1"));
    Grid->ApplyFilter();
    // The text Bob is stored but not applied while its cell is hidden. "> 1" alone keeps IDs 2, 3
    // and 4.
    EXPECT_EQ(Names(), (QStringList{"Bob", "O'Hara", "Albert"}));

    name->SetSTFilterVisible(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(cell("NAME")->isVisible());
    // The text set while the cell was hidden appears once it is shown.
    EXPECT_EQ(cell("NAME")->text(), QStringLiteral("Bob"));
    Grid->ApplyFilter();
    // Now both conditions count, and Bob with ID 2 meets them.
    EXPECT_EQ(Names(), QStringList{"Bob"});
}

// A memory table class of its own, to look the features up through the ancestry.
class TOwnTable : public db::TMemTableEh {
public:
    using db::TMemTableEh::TMemTableEh;
};

// Counts the sorts and then leaves the work to the parent, so a test can prove that the registered
// object was used and still see the table sorted.
class TCountingFeatures : public TMTEDatasetFeaturesEh {
public:
    // The counter is static because registration takes the class and not an object of the test's
    // own. It outlives a test, so it has to be reset before use.
    static inline int Sorts = 0;
    void ApplySorting(QObject* sender, db::TDataSet* ds, bool reopen) override
    {
        ++Sorts;
        TMTEDatasetFeaturesEh::ApplySorting(sender, ds, reopen);
    }
};

TEST(DatasetFeatures, TheNearestRegisteredClassInTheAncestryWins)
{
    db::TDataSet plain;
    db::TMemTableEh table;
    TOwnTable own;
    // typeid on the dereferenced pointer gives the class of the actual object, so this demands the
    // base features exactly and not a descendant.
    EXPECT_EQ(typeid(*GetDatasetFeaturesForDataSet(&plain)), typeid(TDatasetFeaturesEh));
    TDatasetFeaturesEh* before = GetDatasetFeaturesForDataSet(&table);
    EXPECT_NE(dynamic_cast<TMTEDatasetFeaturesEh*>(before), nullptr);
    // A descendant without its own registration gets its parent's.
    EXPECT_EQ(GetDatasetFeaturesForDataSet(&own), before);
    // No dataset gives no features object, so callers have to expect null.
    EXPECT_EQ(GetDatasetFeaturesForDataSet(nullptr), nullptr);

    // A registration for the same class replaces the library's own, for descendants too; the
    // library's own is put back however the test ends.
    TCountingFeatures::Sorts = 0;
    RegisterDatasetFeaturesEh<TCountingFeatures>(&db::TMemTableEh::staticMetaObject);
    // The registry is shared by the whole program, so a leftover registration would reach other
    // tests. The guard also runs on an early return, and the source and grid declared after it are
    // destroyed first.
    const auto restore = qScopeGuard([] { RegisterDatasetFeaturesEh<TMTEDatasetFeaturesEh>(&db::TMemTableEh::staticMetaObject); });
    EXPECT_NE(dynamic_cast<TCountingFeatures*>(GetDatasetFeaturesForDataSet(&own)), nullptr);

    // A grid's title click sorts through them.
    table.FieldDefs().Add(QStringLiteral("N"), db::ftInteger);
    table.CreateDataSet();
    // The values 2, 3, 1 are in neither rising nor falling order, so the first record shows
    // whether a sort took place.
    for (int n : {2, 3, 1}) table.AppendRecord({n});
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBGridEh grid;
    grid.SetDataSource(&source);
    // Sorting is done in the table itself, which is why the order can be read from IndexFieldNames
    // below.
    grid.SetSortLocal(true);
    // The up marker stands for falling order here, as the "N DESC" below shows.
    grid.Columns()[0]->Title().SetSortMarker(smUpEh);
    grid.ApplySorting();
    // Exactly one call shows that the grid went through the registered features and did not sort
    // twice.
    EXPECT_EQ(TCountingFeatures::Sorts, 1);
    EXPECT_EQ(table.IndexFieldNames(), QStringLiteral("N DESC"));
    table.First();
    // In falling order the first record is 3, where the unsorted table would give 2.
    EXPECT_EQ(table.FieldByName(QStringLiteral("N"))->AsInteger(), 3);
}

} // namespace
