// The cursor result window against the stand-in: REF CURSOR and collection cells of a result
// page open in a window of their own, which pages, fetches all, stops on Break, shows its count
// and time, and lets go of the cursor when it closes.

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "core/UDM.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraNestedTable.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/OraTextList.h"
#include "platform/dac/standin/StandinAnswerValues.h"
#include "platform/data/DataDriverEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmCursorResult.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinServer;

namespace {

const QString kQuery = QStringLiteral("select id, c, nums from t");
// With 25 rows a page, 60 rows make two full pages and a last one of 10. The tests state the
// counts 25, 50 and 60 as literals, so a change here or to the page size must be carried into
// them.
constexpr int kCursorRows = 60;

// Each test starts with one SQL window whose result page holds two rows, and opens its cursor
// windows from there. A failed assertion in SetUp keeps the test body from running, while TearDown
// still runs.
class CursorResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("cursres"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        Prefs().Set(Pref::RBMultiSession, true);
        // The tests count on a first page that ends at 25 rows, so the page size is fixed here and
        // fetching all records is switched off before any window opens.
        Prefs().Set(Pref::SERecordsPerPage, 25);
        Prefs().Set(Pref::CBSQLWindowFetchAllRecords, false);
        FrmMain->show();
        // The test connects by itself below, so the start-up timer is stopped before it can fire
        // in the middle of that.
        if (auto* startUp = FrmMain->findChild<QTimer*>(QStringLiteral("TimerStartUp"))) startUp->stop();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        // Row 1: a cursor of 60 rows and a collection of two numbers; row 2: an empty cursor
        // and a null collection.
        Server->On(kQuery, [](const dac::standin::TStandinCall&) {
            // The rows and both cursors are made inside the handler, so each run of the query gets
            // fresh cursors rather than ones an earlier run has read from.
            QList<QVariantList> many;
            for (int i = 1; i <= kCursorRows; ++i) many << QVariantList{i, QStringLiteral("name %1").arg(i)};
            return TStandinAnswer::Query(
                {{"ID", "NUMBER"}, {"C", "REF CURSOR"}, {"NUMS", "NUM_LIST TABLE OF NUMBER"}},
                {{1, dac::standin::AnswerCursor({{"N", "NUMBER"}, {"NAME", "VARCHAR2(20)"}}, many),
                  QVariantList{1.5, 2}},
                 {2, dac::standin::AnswerCursor({{"N", "NUMBER"}}, {}), QVariant()}});
        });
        W = testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction);
        ASSERT_NE(W, nullptr);
        W->SMSQLWin->SetText(kQuery);
        FrmMain->actExecute->trigger();
        Page = W->FrmQuerySelectResult;
        ASSERT_TRUE(Page->ErrMsg.isEmpty()) << Page->ErrMsg.toStdString();
        // The page goes on reading column information after the statement has ended. Waiting for
        // it here keeps that work from overlapping with the clicks and fetches of the tests.
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !Page->QueryColumnsInfoReading(); }));
    }

    void TearDown() override { testsupport::DestroyShellForms(Name); }

    // Opens the cell of the page's row (from 1) and column as a double click does; the window
    // it opened, if any.
    TFrmCursorResult* OpenCell(int row, const char* field)
    {
        // Windows opened earlier in the same test are still children of the main window, so the
        // new one is found as the child that was not there before the clicks. A null result means
        // that the clicks opened no window, which is how a refused cursor shows.
        const auto before = FrmMain->findChildren<TFrmCursorResult*>();
        Page->SmartQuery->SetRecNo(row);
        db::TField* f = Page->SmartQuery->FieldByName(QString::fromUtf8(field));
        // The column's Tag holds the field type, such as ftCursor for C and ftDataSet for NUMS,
        // and the click handler is given it along with the field.
        grid::TColumnEh* column = Page->DBGridSelectResult->FindFieldColumn(f->FieldName());
        // A click elsewhere first: the two clicks below are the double click.
        Page->DBGridSelectResultCellClick(Page->SmartQuery->FieldByName(QStringLiteral("ID")), 0, false);
        Page->DBGridSelectResultCellClick(f, column->Tag.toInt(), true);
        Page->DBGridSelectResultCellClick(f, column->Tag.toInt(), true);
        for (TFrmCursorResult* w : FrmMain->findChildren<TFrmCursorResult*>())
            if (!before.contains(w)) return w;
        return nullptr;
    }

    testsupport::TScriptedUI Ui;
    // As a member, the folder outlives TearDown: the forms that were given its path are destroyed
    // before it is removed from disk.
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<TStandinServer> Server;
    // W and Page are borrowed. The forms own them, so neither may be used once TearDown has run.
    TFrmSQLWindow* W = nullptr;
    TFrmQuerySelectResult* Page = nullptr;
};

} // namespace

TEST_F(CursorResultTest, ACursorCellOpensAWindowThatPagesAndShowsItsCountAndTime)
{
    EXPECT_EQ(Page->DBGridSelectResult->FindFieldColumn(QStringLiteral("C"))->Tag.toInt(), int(db::ftCursor));
    TFrmCursorResult* w = OpenCell(1, "C");
    ASSERT_NE(w, nullptr);
    // The text after the check is evaluated only when the check fails, that is when there is at
    // least one message, so first() is never called on an empty list.
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cursor resultset for field C"));
    TFrmQuerySelectResult* page = w->FrmData;
    EXPECT_EQ(page->SmartQuery->RecordCount(), 25);
    EXPECT_EQ(w->StatusText(), QStringLiteral("25 rows selected"));
    // The time differs from run to run, so only its presence is checked.
    EXPECT_FALSE(w->TimerText().isEmpty());
    EXPECT_TRUE(page->tbFetchNextPage->isEnabled());
    EXPECT_TRUE(page->DBGridSelectResult->isEnabled()) << "the loading state ended";
    for (QAction* a : {page->tbRefresh, page->tbInsert, page->tbDelete, page->tbPost, page->tbLinks,
                       page->tbSelectDropdownLists})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(page->SmartQuery->ReadOnly());
    // The fetch is over when trigger returns, so the count can be read at once: 25 + 25 gives 50,
    // and the next fetch adds the remaining 10 to reach 60.
    page->tbFetchNextPage->trigger();
    EXPECT_EQ(w->StatusText(), QStringLiteral("50 rows selected"));
    page->tbFetchNextPage->trigger();
    EXPECT_EQ(w->StatusText(), QStringLiteral("60 rows selected"));
    EXPECT_FALSE(page->tbFetchNextPage->isEnabled()) << "the cursor is read to its end";
    // Read to its end, the cursor is refused before a window is made.
    EXPECT_EQ(OpenCell(1, "C"), nullptr);
    // Nothing has cleared the messages since the test began, so a count of one also shows that
    // opening the window and fetching its pages reported nothing. It must hold before first() is
    // called.
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Ui.Messages.first().Text, QStringLiteral("Cursor results no longer available.\r\n"
                                                       "Execute the SQL Script again to reopen the cursor."));

    // The empty cursor of the second row.
    TFrmCursorResult* empty = OpenCell(2, "C");
    // A cursor without rows still gets its window, unlike one that has been read to its end.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->StatusText(), QStringLiteral("no rows selected"));
    EXPECT_EQ(empty->FrmData->SmartQuery->RecordCount(), 0);
    EXPECT_FALSE(empty->FrmData->tbFetchAllRecords->isEnabled());
}

TEST_F(CursorResultTest, BreakStopsFetchAllAndTheRowsReadStay)
{
    TFrmCursorResult* w = OpenCell(1, "C");
    ASSERT_NE(w, nullptr);
    TFrmQuerySelectResult* page = w->FrmData;
    // The user's Break, handed over while the loop's first round trip is held on the server.
    auto held = Server->BlockNextFetch();
    // The flag has to be sampled while the fetch runs, because it is down again by the time
    // trigger returns.
    bool sawCanBreak = false;
    // The timer is set before the fetch starts because trigger returns only when the fetch has
    // ended. The lambda runs from the events handled in between.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(held->WaitUntilBlocked());
        sawCanBreak = w->FCanBreak;
        // Break comes before Release, so the request is already in place when the held page
        // arrives. That page is kept, 25 + 25 = 50 rows, and the loop stops before it asks for the
        // last 10.
        w->BreakSQL();
        held->Release();
    });
    page->tbFetchAllRecords->trigger();
    EXPECT_TRUE(sawCanBreak) << "fetch-all offers Break while it runs";
    EXPECT_FALSE(held->WasBroken()) << "the round trip under way ends with its page";
    // The page read in progress ends; no further one starts.
    EXPECT_EQ(page->SmartQuery->RecordCount(), 50);
    EXPECT_EQ(w->StatusText(), QStringLiteral("50 rows selected"));
    EXPECT_FALSE(w->FetchAllRecordsStarted);
    EXPECT_FALSE(w->FCanBreak);
    EXPECT_TRUE(page->tbFetchAllRecords->isEnabled()) << "the cursor can still fetch";
    // Without a Break it reads to the end.
    page->tbFetchAllRecords->trigger();
    // The Break left the cursor open where it stood, so the second run reads on from row 50 to row
    // 60.
    EXPECT_EQ(page->SmartQuery->RecordCount(), kCursorRows);
    EXPECT_FALSE(page->tbFetchAllRecords->isEnabled());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(CursorResultTest, WhileTheSqlWindowRunsAStatementAFetchWaitsOnAWorkerAndTheWindowAnswers)
{
    TFrmCursorResult* w = OpenCell(1, "C");
    ASSERT_NE(w, nullptr);
    TFrmQuerySelectResult* page = w->FrmData;
    using TLatch = std::shared_ptr<dac::standin::TStandinLatch>;
    // Runs the given steps while a statement of the SQL window is held on the server. The timer
    // fires during Execute, calls whileHeld and then releases the latch, and only then can Execute
    // return. Everything whileHeld does therefore happens while the session is taken.
    const auto runHeld = [&](const std::function<void(const TLatch&)>& whileHeld) {
        // The SQL window's statement is held on the server: its worker holds the session.
        auto held = Server->BlockNextCall(QStringLiteral("^select 1 x from dual"), 3000);
        // The latch is captured by value, so the lambda holds its own share of it whatever happens
        // to the local variable.
        QTimer::singleShot(0, [&, held] {
            ASSERT_TRUE(held->WaitUntilBlocked());
            whileHeld(held);
            held->Release();
        });
        // The cursor window was opened last, so the SQL window is made active again before Execute
        // is triggered for its text.
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(W->parentWidget()));
        W->SMSQLWin->SetText(QStringLiteral("select 1 x from dual"));
        FrmMain->actExecute->trigger();
        // The statement must have been let go by Release and not by the latch running out, or the
        // steps would not have had the session held throughout.
        EXPECT_FALSE(held->TimedOut());
    };

    // Fetch next page: the window answers while its fetch waits; the rows come after the statement.
    bool answered = false, waiting = false;
    // No row count can be -1, so a lambda that never ran can't pass for one that saw the right
    // number.
    int rowsWhileHeld = -1;
    runHeld([&](const TLatch& held) {
        // The release has to come from inside the wait. The fetch waits for the session, the
        // session for the held statement, and trigger returns only after the fetch, so the Release
        // in runHeld would come too late. This timer is queued first and fires while the fetch
        // waits.
        QTimer::singleShot(0, [&, held] {
            answered = true;
            waiting = page->FetchWorkerRunning() && page->RunOwnsPage();
            rowsWhileHeld = page->SmartQuery->RecordCount();
            EXPECT_FALSE(page->tbFetchNextPage->isEnabled());
            held->Release();
        });
        page->tbFetchNextPage->trigger();
    });
    EXPECT_TRUE(answered) << "the GUI thread did not wait for the session";
    EXPECT_TRUE(waiting);
    // Still the first page: nothing was added while the statement held the session.
    EXPECT_EQ(rowsWhileHeld, 25);
    EXPECT_EQ(page->SmartQuery->RecordCount(), 50);
    EXPECT_EQ(w->StatusText(), QStringLiteral("50 rows selected"));
    EXPECT_FALSE(page->FetchWorkerRunning());

    // Fetch all, broken while it waits for the session: it ends at once, quietly, the rows stay.
    bool ended = false;
    runHeld([&](const TLatch&) {
        QTimer::singleShot(0, [&] {
            // Break is sent only once the fetch is queued for the session, so that it ends a wait
            // and not a fetch that has yet to start or is already reading.
            EXPECT_TRUE(testsupport::WaitUntil([&] { return W->OraSession1->CallWaiting(page->pOraQuery); }));
            w->BreakSQL();
        });
        page->tbFetchAllRecords->trigger();
        // Read here, before runHeld releases the statement. Taken after runHeld it would not tell
        // a wait ended by Break from one ended by the statement.
        ended = !page->FetchWorkerRunning();
    });
    EXPECT_TRUE(ended) << "Break ends the wait before the statement does";
    // The wait was broken before any page was read, so the count stays at 50. In the Break test
    // above, a page already under way was still added.
    EXPECT_EQ(page->SmartQuery->RecordCount(), 50);
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.first().Text.toStdString();
    EXPECT_TRUE(page->tbFetchAllRecords->isEnabled());
    page->tbFetchAllRecords->trigger();
    EXPECT_EQ(page->SmartQuery->RecordCount(), kCursorRows);
}

TEST_F(CursorResultTest, ACollectionCellShowsItsElementsWithTheFetchCommandsDisabled)
{
    EXPECT_EQ(Page->DBGridSelectResult->FindFieldColumn(QStringLiteral("NUMS"))->Tag.toInt(), int(db::ftDataSet));
    TFrmCursorResult* w = OpenCell(1, "NUMS");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cursor resultset for field NUMS"));
    TFrmQuerySelectResult* page = w->FrmData;
    // The rows come from the window's nested table and not from a cursor query. The collection's
    // elements are there from the start, so there is nothing for the fetch commands to do.
    EXPECT_EQ(page->DataSetDriverEh1->ProviderDataSet(), w->OraNestedTable1);
    ASSERT_EQ(page->SmartQuery->RecordCount(), 2);
    page->SmartQuery->First();
    // Oracle names the single column of a collection of scalars COLUMN_VALUE.
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("COLUMN_VALUE"))->AsString(), QStringLiteral("1.5"));
    EXPECT_EQ(w->StatusText(), QStringLiteral("2 rows selected"));
    EXPECT_FALSE(page->tbFetchNextPage->isEnabled());
    EXPECT_FALSE(page->tbFetchAllRecords->isEnabled());
    // A null collection: no rows, its column still there.
    TFrmCursorResult* none = OpenCell(2, "NUMS");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->StatusText(), QStringLiteral("no rows selected"));
    EXPECT_NE(none->FrmData->SmartQuery->FindField(QStringLiteral("COLUMN_VALUE")), nullptr);
}

TEST_F(CursorResultTest, ClosingDetachesTheCursorAndACursorOfAnEarlierConnectionAsksToRunAgain)
{
    Page->SmartQuery->SetRecNo(1);
    // If the field held another type, value() would give an empty reference, which the next check
    // catches. The test keeps this reference so that it can compare it and offer it again after
    // the reconnect.
    const dac::TOraCursorRef cursor = Page->pOraQuery->FieldByName(QStringLiteral("C"))->Value().value<dac::TOraCursorRef>();
    ASSERT_TRUE(cursor);
    dac::TOraParam param(nullptr, QStringLiteral("C"));
    param.SetAsCursor(cursor);
    TFrmCursorResult* w = UFrmCursorResult::OpenDSCursorViewerForParam(&param, W->OraSession1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cursor resultset for param C"));
    EXPECT_EQ(w->FrmData->SmartQuery->RecordCount(), 25);
    EXPECT_EQ(w->FrmData->pOraQuery->Cursor(), cursor);
    // FormClose is called directly so that the window object is still there to be examined: the
    // query has let go of the cursor, and both data sets are closed.
    w->FormClose();
    EXPECT_EQ(w->FrmData->pOraQuery->Cursor(), nullptr);
    EXPECT_FALSE(w->FrmData->SmartQuery->Active());
    EXPECT_FALSE(w->FrmData->pOraQuery->Active());

    // The window's session connects again: the cursor belongs to the connection before.
    W->OraSession1->Disconnect();
    // The parameter still holds the cursor of the first connection, so opening it again below
    // offers a cursor that the new connection does not know.
    W->OraSession1->Connect();
    Ui.Messages.clear();
    TFrmCursorResult* old = UFrmCursorResult::OpenDSCursorViewerForParam(&param, W->OraSession1);
    // Unlike the cursor that was read to its end, this one gets a window along with the message,
    // and the window is left without rows.
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages.first().Text.contains(QStringLiteral("run it again"))) << Ui.Messages.first().Text.toStdString();
    EXPECT_FALSE(old->FrmData->SmartQuery->Active()) << "the window stays empty";
    // The grid is enabled again on the failing path too, so the loading state does not outlast the
    // error.
    EXPECT_TRUE(old->FrmData->DBGridSelectResult->isEnabled());
}

// The stand-in hands a collection of texts over as a compact list, whose texts the viewer packs
// from where they lie: it shows the same rows as the list of the same values.
TEST_F(CursorResultTest, ADatasetViewerShowsACompactListOfTextsAsTheListOfItsValues)
{
    // Ten values over three columns fill the rows from left to right: three full rows and a fourth
    // with only "last", whose other two cells have no value. The mix covers missing, empty, long,
    // accented and Cyrillic texts, one with a leading byte order mark, and one that looks like a
    // number.
    const QVariantList values{QVariant(),
                              QVariant(QString()),
                              QVariant(QStringLiteral("")),
                              QVariant(QStringLiteral("plain")),
                              QVariant(QStringLiteral("caf\u00e9")),
                              QVariant(QStringLiteral("\u0416\u0443\u043a")),
                              QVariant(QStringLiteral("\ufeffmarked")),
                              QVariant(QString(1000, u'x')),
                              QVariant(QStringLiteral("12.5")),
                              QVariant(QStringLiteral("last"))};
    dac::TOraTextList texts;
    // The list is given its full length first, as set replaces the entry at an index that must
    // already exist.
    texts.appendNulls(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) ASSERT_TRUE(texts.set(i, values.at(i)));
    const QStringList columns{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    TFrmCursorResult* fromList = UFrmCursorResult::NewDatasetViewer(QStringLiteral("Dataset viewer"), columns);
    UFrmCursorResult::ShowDatasetViewer(fromList, values);
    TFrmCursorResult* fromTexts = UFrmCursorResult::NewDatasetViewer(QStringLiteral("Dataset viewer"), columns);
    UFrmCursorResult::ShowDatasetViewer(fromTexts, QVariant::fromValue(texts));
    db::TMemTableEh* a = fromList->FrmData->SmartQuery;
    db::TMemTableEh* b = fromTexts->FrmData->SmartQuery;
    ASSERT_EQ(a->RecordCount(), 4);
    ASSERT_EQ(b->RecordCount(), 4);
    EXPECT_EQ(fromTexts->StatusText(), fromList->StatusText());
    a->First();
    b->First();
    // Both tables are stepped together, so each comparison is between cells of the same row.
    for (int row = 0; row < 4; ++row, a->Next(), b->Next()) {
        for (int k = 0; k < 3; ++k) {
            // The trace gives the index of the failing cell in values: row 1, column 2 is 1 * 3 +
            // 2 = 5, the Cyrillic text. Indexes 10 and 11 are the two cells past the end of the
            // list.
            SCOPED_TRACE(row * 3 + k);
            db::TField* x = a->Fields().Fields(k);
            db::TField* y = b->Fields().Fields(k);
            EXPECT_EQ(y->IsNull(), x->IsNull());
            EXPECT_EQ(y->Value().typeId(), x->Value().typeId());
            EXPECT_EQ(y->AsString(), x->AsString());
        }
    }
    // The loop only shows that the two viewers agree. These checks hold the second row, values 3
    // to 5, against the texts themselves, so an error common to both would still show.
    b->First();
    b->Next();
    EXPECT_EQ(b->Fields().Fields(1)->AsString(), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(b->Fields().Fields(2)->AsString(), QStringLiteral("\u0416\u0443\u043a"));
    fromList->parentWidget()->close();
    fromTexts->parentWidget()->close();
}

TEST_F(CursorResultTest, ADatasetViewerIsMadeHiddenAndShownFilledAndSettledSoThatItPaintsOnce)
{
    QMdiArea* area = FrmMain->MdiArea();
    // The SQL window from SetUp is already in the area, so the counts below are compared with this
    // number and not with zero.
    const qsizetype windows = area->subWindowList().size();
    // Made and let go before it is shown: it never was in the main window.
    delete UFrmCursorResult::NewDatasetViewer(QStringLiteral("Dataset viewer"), {QStringLiteral("A")});
    EXPECT_EQ(area->subWindowList().size(), windows);
    TFrmCursorResult* v = UFrmCursorResult::NewDatasetViewer(QStringLiteral("Dataset viewer"), {QStringLiteral("A"), QStringLiteral("B")});
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->isVisible());
    // Without a parent the viewer belongs to its caller, which is why the one above could simply
    // be deleted. Once shown, it sits in a subwindow and is closed through that.
    EXPECT_EQ(v->parentWidget(), nullptr);
    EXPECT_EQ(area->subWindowList().size(), windows);
    // Three values for two columns: the last row's second column stays empty.
    UFrmCursorResult::ShowDatasetViewer(v, QVariantList{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("2")});
    EXPECT_TRUE(v->isVisible());
    ASSERT_EQ(area->subWindowList().size(), windows + 1);
    EXPECT_EQ(area->activeSubWindow()->widget(), v);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Dataset viewer"));
    EXPECT_EQ(v->StatusText(), QStringLiteral("2 rows selected"));
    db::TMemTableEh* rows = v->FrmData->SmartQuery;
    ASSERT_EQ(rows->RecordCount(), 2);
    EXPECT_TRUE(rows->ReadOnly());
    rows->First();
    EXPECT_EQ(rows->Fields().Fields(0)->AsString(), QStringLiteral("1"));
    EXPECT_EQ(rows->Fields().Fields(1)->AsString(), QStringLiteral("x"));
    rows->Next();
    EXPECT_EQ(rows->Fields().Fields(0)->AsString(), QStringLiteral("2"));
    EXPECT_TRUE(rows->Fields().Fields(1)->IsNull());
    for (QAction* a : {v->FrmData->tbRefresh, v->FrmData->tbInsert, v->FrmData->tbDelete, v->FrmData->tbPost, v->FrmData->tbCancel,
                       v->FrmData->tbCopyRow, v->FrmData->tbLinks, v->FrmData->tbFetchNextPage, v->FrmData->tbFetchAllRecords,
                       v->FrmData->tbSelectDropdownLists})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Its layouts and its widgets' updates are settled: painted now, it is not painted whole again
    // when the events come. (The window's activation may repaint the current row's strip.)
    struct TWholePaints : QObject {
        QWidget* Viewport;
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Only a paint that covers the whole viewport counts, so a repaint of a single row's
            // strip is let through uncounted. Returning false passes each event on to the grid.
            if (e->type() == QEvent::Paint && static_cast<QPaintEvent*>(e)->rect() == Viewport->rect()) ++Paints;
            return false;
        }
    } paints;
    paints.Viewport = v->FrmData->DBGridSelectResult->viewport();
    // The filter is installed after the viewer is shown, so paints made while showing it are not
    // counted.
    paints.Viewport->installEventFilter(&paints);
    // repaint paints at once, without the event loop. Updates still pending would be delivered by
    // processEvents below, and a whole paint among them would raise the count above the value
    // saved in between.
    v->repaint();
    const int first = paints.Paints;
    QCoreApplication::processEvents();
    paints.Viewport->removeEventFilter(&paints);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(paints.Paints, first);
    v->parentWidget()->close();
}
