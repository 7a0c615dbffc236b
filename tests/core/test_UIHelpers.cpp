/*
 * Runs the grid, memo and page control helpers against live widgets and checks the state they
 * leave behind. The grid fixture links a memory table through a data source to a shown grid, and a
 * scripted UI supplies the answers to questions and records the messages. The page control fixture
 * logs the caption of the active page whenever OnChange fires, which separates silent page changes
 * from reported ones. The memo test needs no fixture, since it just moves the caret and reads it
 * back.
 */
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/UFunc_UIHelpers.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "support/ScriptedUI.h"

namespace {

const QString kDeleteQuestion = QStringLiteral("Do you really want to delete selected record(s)?");

// A shown multi-select grid over a memory table of names.
class GridHelperTest : public ::testing::Test {
protected:
    // The fields are defined before the dataset is created, and the grid is linked last, so it
    // meets a table that is already open.
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 200);
        Table.CreateDataSet();
        Source.SetDataSet(&Table);
        Grid = std::make_unique<grid::TDBGridEh>();
        Grid->resize(600, 300);
        Grid->SetOptions(Grid->Options() | grid::dgRowSelect | grid::dgMultiSelect);
        Grid->SetDataSource(&Source);
        Grid->show();
    }

    // Numbers the records from 1 on each call and returns to the first one, because appending
    // moves the current record.
    void Fill(const QStringList& names)
    {
        int id = 0;
        for (const QString& n : names) Table.AppendRecord({++id, n});
        Table.First();
    }

    QStringList Names()
    {
        QStringList out;
        for (int r = 0; r < Table.ViewRowCount(); ++r) out << Table.RowText(r, Table.FieldByName("NAME"));
        return out;
    }

    // Takes 0-based rows, while RecNo counts from 1. Selecting acts on the current record, so each
    // row is made current first, and the last one stays current. A test that needs another current
    // row must set it afterwards.
    void SelectRows(const QList<int>& rows)
    {
        for (int r : rows) {
            Table.SetRecNo(r + 1);
            Grid->SelectedRows().SetCurrentRowSelected(true);
        }
    }

    // A text of 'x's that the grid needs about `pixels` to show.
    QString TextNeeding(int pixels) const
    {
        // Adds one letter at a time until text and padding reach the wanted width, so the result
        // overshoots by less than one 'x'. Tests therefore check a range, such as 200 to 214, and
        // not an exact width.
        const QFontMetrics fm(Grid->font());
        QString s;
        while (fm.horizontalAdvance(s) + Grid->CellTextPadding() < pixels) s += QLatin1Char('x');
        return s;
    }

    // Members are destroyed in reverse order: the grid goes first, then the source and the table
    // it reads from, and the scripted UI last.
    testsupport::TScriptedUI UI;
    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<grid::TDBGridEh> Grid;
};

} // namespace

// The panel already exists as a child of the grid before loading starts; the helper shows it with
// the given text and hides it again.
TEST_F(GridHelperTest, LoadingStateDisablesTheGridUntilItEnds)
{
    auto* panel = Grid->findChild<QLabel*>(QStringLiteral("LoadingPanel"));
    ASSERT_NE(panel, nullptr);
    TDBGridEhHelper::StartLoadingEx(Grid.get(), QStringLiteral("Loading sessions..."));
    EXPECT_FALSE(Grid->isEnabled());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), QStringLiteral("Loading sessions..."));
    TDBGridEhHelper::EndLoadingEx(Grid.get());
    EXPECT_TRUE(Grid->isEnabled());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(GridHelperTest, DeleteSelectedRecordsAsksThenDeletesSelectionOrCurrent)
{
    struct TCase {
        const char* Name;
        QList<int> Selected;
        int CurrentRow;
        int Answer;
        QStringList Left;
    };
    const QStringList all = {"a", "b", "c", "d", "e"};
    // In the first two cases the current row 4, "e", is not among the selected ones. "e" surviving
    // the Yes shows that a selection takes precedence; the current row, "b" in the last two cases,
    // counts only when nothing is selected.
    const TCase cases[] = {
        {"three selected, Yes", {0, 2, 3}, 4, vcl::IDYES, {"b", "e"}},
        {"three selected, No", {0, 2, 3}, 4, vcl::IDNO, all},
        {"none selected, Yes", {}, 1, vcl::IDYES, {"a", "c", "d", "e"}},
        {"none selected, No", {}, 1, vcl::IDNO, all},
    };
    for (const TCase& c : cases) {
        Table.EmptyTable();
        Fill(all);
        SelectRows(c.Selected);
        // Has to follow SelectRows, which moves the current record itself.
        Table.SetRecNo(c.CurrentRow + 1);
        UI.Messages.clear();
        // The answer must be in place before the call, because the helper asks its question during
        // it.
        UI.Answer(c.Answer);

        TDBGridEhHelper::DeleteSelectedRecords(Grid.get());

        ASSERT_EQ(UI.Messages.size(), 1) << c.Name;
        EXPECT_EQ(UI.Last().Kind, QStringLiteral("question")) << c.Name;
        EXPECT_EQ(UI.Last().Text, kDeleteQuestion) << c.Name;
        EXPECT_EQ(Names(), c.Left) << c.Name;
        if (c.Answer == vcl::IDYES) {
            EXPECT_TRUE(Grid->SelectionIsEmpty()) << c.Name;
        }
        // After a No the selection may still be there, and it must not leak into the next case.
        Grid->SelectedRows().Clear();
    }
}

TEST_F(GridHelperTest, DeleteSelectedRecordsCancelsAPendingEditFirst)
{
    // An empty table being inserted into: the insert is dropped, nothing is asked.
    Table.Append();
    Table.FieldByName("NAME")->SetAsString(QStringLiteral("new"));
    TDBGridEhHelper::DeleteSelectedRecords(Grid.get());
    EXPECT_TRUE(UI.Messages.isEmpty());
    EXPECT_EQ(Table.State(), db::dsBrowse);
    EXPECT_TRUE(Table.IsEmpty());

    // An edited record keeps its stored value when the user says No.
    Fill({"a", "b"});
    // Fill left the first record current, so "a" is the one being edited. The No refuses the
    // deletion; that "changed" is gone as well shows that the edit was cancelled, not posted.
    Table.Edit();
    Table.FieldByName("NAME")->SetAsString(QStringLiteral("changed"));
    UI.Answer(vcl::IDNO);
    TDBGridEhHelper::DeleteSelectedRecords(Grid.get());
    EXPECT_EQ(Table.State(), db::dsBrowse);
    EXPECT_EQ(Names(), (QStringList{"a", "b"}));
}

TEST_F(GridHelperTest, DeleteSelectedRecordsOnAClosedDataSetAsksNothing)
{
    Table.Close();
    TDBGridEhHelper::DeleteSelectedRecords(Grid.get());
    EXPECT_TRUE(UI.Messages.isEmpty());
}

TEST_F(GridHelperTest, OptimizeAllColsWidthPlusWidensByTwentyUpToTheMaximum)
{
    Grid->Columns().Add()->SetFieldName(QStringLiteral("NAME"));
    Grid->Columns().Add()->SetFieldName(QStringLiteral("ID"));
    grid::TColumnEh* wide = Grid->Columns()[0];
    grid::TColumnEh* narrow = Grid->Columns()[1];
    Fill({TextNeeding(200)});
    Table.Edit();
    Table.FieldByName("ID")->SetAsString(QStringLiteral("1234567"));
    Table.Post();
    narrow->Title().SetCaption(TextNeeding(60));

    const int wideNeeds = wide->ContentWidth();
    const int narrowNeeds = narrow->ContentWidth();
    // These bounds make the outcome certain: at least 200 plus 20 exceeds the maximum of 150,
    // while at most 69 plus 20 stays below it.
    ASSERT_GE(wideNeeds, 200);
    ASSERT_LT(wideNeeds, 215);
    ASSERT_GE(narrowNeeds, 60);
    ASSERT_LT(narrowNeeds, 70);

    // The dataset's scroll handler stays attached but does not see the sizing.
    int scrolls = 0;
    Table.AfterScroll = [&](db::TDataSet*) { ++scrolls; };
    TDBGridEhHelper::OptimizeAllColsWidthPlus(Grid.get(), 150);

    EXPECT_EQ(wide->Width(), 150);
    EXPECT_EQ(narrow->Width(), narrowNeeds + 20);
    // The width has to reach the view too, whose column index may differ from the column's own
    // position.
    EXPECT_EQ(Grid->columnWidth(Grid->ModelColumnOf(narrow)), narrowNeeds + 20);
    EXPECT_EQ(scrolls, 0);
    // Sizing suspends updates on the dataset, the layout and the columns. Each suspension must be
    // lifted again, or the grid would stop following its data.
    EXPECT_FALSE(Table.ControlsDisabled());
    EXPECT_FALSE(Grid->LayoutUpdating());
    EXPECT_FALSE(Grid->Columns().Updating());
    // Proves that the handler works again after the sizing: this one move raises the count from 0
    // to 1.
    Table.First();
    EXPECT_EQ(scrolls, 1);
}

TEST_F(GridHelperTest, OptimizeColsWidthSizesTheNamedColumns)
{
    Fill({TextNeeding(100)});
    grid::TColumnEh* name = Grid->FieldColumns(QStringLiteral("NAME"));
    grid::TColumnEh* id = Grid->FieldColumns(QStringLiteral("ID"));
    // An arbitrary width that marks the column not named in the call; it must survive each case.
    id->SetWidth(33);
    const int needs = name->ContentWidth();

    struct TCase { int Add; int Max; int Width; };
    // The second case is the limited one: needs + 10 exceeds the maximum of needs + 5, so the
    // maximum wins.
    const TCase cases[] = {{10, 500, needs + 10}, {10, needs + 5, needs + 5}, {0, 500, needs}};
    for (const TCase& c : cases) {
        TDBGridEhHelper::OptimizeColsWidth(Grid.get(), {QStringLiteral("name")}, c.Add, c.Max);
        EXPECT_EQ(name->Width(), c.Width) << c.Add << " " << c.Max;
        EXPECT_EQ(id->Width(), 33);
    }

    // A name without a column is an error, and no column changes.
    name->SetWidth(44);
    // The valid name comes first in the list, so the unchanged 44 shows that all names are looked
    // up before a column is resized. The checks after it show that the exception leaves no update
    // lock behind.
    EXPECT_THROW(TDBGridEhHelper::OptimizeColsWidth(Grid.get(), {QStringLiteral("NAME"), QStringLiteral("NOPE")}, 0, 500),
                 rtl::Exception);
    EXPECT_EQ(name->Width(), 44);
    EXPECT_FALSE(Table.ControlsDisabled());
    EXPECT_FALSE(Grid->Columns().Updating());
}

TEST(SyntaxMemoHelper, CaretInOneBasedTerms)
{
    editor::TSyntaxMemo memo;
    memo.SetText(QStringLiteral("select a,\r\n       b\r\nfrom t"));
    memo.SetCaretPos({4, 0});
    EXPECT_EQ(TSyntaxMemoHelper::GetCaretY(&memo), 1);
    EXPECT_EQ(TSyntaxMemoHelper::GetCaretX(&memo), 5);

    // SetCaretY takes a 0-based line: passing GetCaretY moves one line down.
    TSyntaxMemoHelper::SetCaretY(&memo, TSyntaxMemoHelper::GetCaretY(&memo));
    EXPECT_EQ(memo.CaretPos(), (editor::TPoint{4, 1}));
    TSyntaxMemoHelper::SetCaretY(&memo, TSyntaxMemoHelper::GetCaretY(&memo) - 1);
    EXPECT_EQ(memo.CaretPos(), (editor::TPoint{4, 1}));

    // Unlike SetCaretY, SetCaretX takes a 1-based value: 8 puts the caret at index 7, so passing
    // GetCaretX back leaves it in place.
    TSyntaxMemoHelper::SetCaretX(&memo, 8);
    EXPECT_EQ(memo.CaretPos(), (editor::TPoint{7, 1}));
    TSyntaxMemoHelper::SetCaretX(&memo, TSyntaxMemoHelper::GetCaretX(&memo));
    EXPECT_EQ(memo.CaretPos(), (editor::TPoint{7, 1}));

    // The end lies behind the last character of the last line: "from t" has six, hence {6, 2}. A
    // trailing line break opens an empty last line, so "a\r\n" ends at {0, 1}.
    TSyntaxMemoHelper::GotoEnd(&memo);
    EXPECT_EQ(memo.CaretPos(), (editor::TPoint{6, 2}));
    memo.SetText(QStringLiteral("a\r\n"));
    TSyntaxMemoHelper::GotoEnd(&memo);
    EXPECT_EQ(memo.CaretPos(), (editor::TPoint{0, 1}));
}

namespace {

// A shown page control with three sheets added through the helper.
class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* caption : {"Data", "Script", "Log"}) {
            // Created without a parent; adding it makes the page control its ancestor, and Qt then
            // deletes it along with the control.
            auto* sheet = new vcl::TTabSheet;
            sheet->SetCaption(QString::fromLatin1(caption));
            TPageControlHelper::AddTabSheet(&Pages, sheet);
        }
        Pages.OnChange = [this](QObject* sender) {
            EXPECT_EQ(sender, &Pages);
            Changes << Pages.ActivePage()->Caption();
        };
        Pages.resize(400, 200);
        Pages.show();
    }

    // Goes through the real tab bar, as a user would, because changing the page in code does not
    // fire OnChange.
    void ClickTab(int index)
    {
        QTabBar* bar = Pages.findChild<QTabBar*>();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }

    vcl::TPageControl Pages;
    QStringList Changes;
};

} // namespace

TEST_F(PageControlTest, AddTabSheetMakesTheSheetAPage)
{
    ASSERT_EQ(Pages.PageCount(), 3);
    EXPECT_EQ(Pages.Pages(1)->Caption(), QStringLiteral("Script"));
    EXPECT_EQ(Pages.Pages(1)->PageControl(), &Pages);
    EXPECT_EQ(Pages.Pages(2)->PageIndex(), 2);
    EXPECT_TRUE(Pages.isAncestorOf(Pages.Pages(2)));
    EXPECT_EQ(Pages.tabText(2), QStringLiteral("Log"));
    EXPECT_TRUE(Changes.isEmpty()) << "adding pages is no user change";
}

TEST_F(PageControlTest, OnlyUserChoicesAndSetActivePageIgFireOnChange)
{
    Pages.SetActivePageIndex(2);
    Pages.SetActivePage(Pages.Pages(1));
    EXPECT_TRUE(Changes.isEmpty());
    EXPECT_EQ(Pages.ActivePageIndex(), 1);

    // Fires OnChange exactly once although the page is set in code, which the two setters above do
    // not do.
    TPageControlHelper::SetActivePageIg(&Pages, Pages.Pages(0));
    EXPECT_EQ(Changes, (QStringList{"Data"}));

    ClickTab(2);
    // "Log" is the last page, so Ctrl+Tab wraps round to "Data".
    QTest::keyClick(&Pages, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Changes, (QStringList{"Data", "Log", "Data"}));

    // Without a handler the helper still changes the page.
    Pages.OnChange = nullptr;
    TPageControlHelper::SetActivePageIg(&Pages, Pages.Pages(1));
    EXPECT_EQ(Pages.ActivePage()->Caption(), QStringLiteral("Script"));
}

// Setting a tab's state again lays out and repaints nothing: a loading editor sets its tabs at
// every step, and each such call used to repaint the whole page area.
TEST_F(PageControlTest, ATabsStateSetAgainRepaintsNothing)
{
    // A window that is not yet on screen receives no paint events, which would make the cases
    // expecting a repaint fail.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Pages));
    // Counts the paint events sent to the watched object itself and returns false, so that they
    // are still handled normally.
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++Count;
            return false;
        }
    } paints;
    Pages.installEventFilter(&paints);
    const auto settle = [] {
        // Handling one event can post another, such as a layout followed by a repaint, so the
        // queue is run several times.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    settle();
    vcl::TTabSheet* script = Pages.Pages(1);
    // The steps build on each other: each starts from the visibility the previous one left, and
    // the first from the visible tab.
    const struct {
        const char* Case;
        bool Visible;
        bool Paints;
    } steps[] = {{"shown again", true, false}, {"hidden", false, true}, {"hidden again", false, false}, {"shown", true, true}};
    for (const auto& step : steps) {
        paints.Count = 0;
        script->SetTabVisible(step.Visible);
        settle();
        EXPECT_EQ(script->TabVisible(), step.Visible) << step.Case;
        EXPECT_EQ(Pages.isTabVisible(1), step.Visible) << step.Case;
        EXPECT_EQ(paints.Count > 0, step.Paints) << step.Case;
    }
    // The hidden and reshown tab was not the active one, so the active page never had to change.
    EXPECT_EQ(Pages.ActivePageIndex(), 0);
    Pages.removeEventFilter(&paints);
}

TEST_F(PageControlTest, HiddenTabsKeepTheirPlaceAndSheetsMove)
{
    vcl::TTabSheet* script = Pages.Pages(1);
    // Hiding takes away the tab but not the page, so the indexes of the pages behind it do not
    // shift.
    script->SetTabVisible(false);
    EXPECT_FALSE(Pages.isTabVisible(1));
    EXPECT_EQ(script->PageIndex(), 1);
    EXPECT_EQ(Pages.PageCount(), 3);

    vcl::TTabSheet* log = Pages.Pages(2);
    log->SetPageIndex(0);
    EXPECT_EQ(Pages.Pages(0), log);
    EXPECT_EQ(Pages.tabText(0), QStringLiteral("Log"));
    Pages.SetActivePage(log);
    EXPECT_EQ(Pages.currentWidget(), log);

    // A detached sheet reports index -1 and no longer belongs to the control, so the test has to
    // delete it itself.
    log->SetPageControl(nullptr);
    EXPECT_EQ(Pages.PageCount(), 2);
    EXPECT_EQ(log->PageIndex(), -1);
    delete log;
    EXPECT_TRUE(Changes.isEmpty());
}
