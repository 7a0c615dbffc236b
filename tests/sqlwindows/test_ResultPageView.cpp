// A result page's refresh and view commands: refresh, auto refresh and its delays, hiding
// and showing columns, the title sort, filter modes, Row as List with Sort, Find Column and
// the links of the query's tables.

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/DataDriverEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_FilterRow.h"
#include "platform/grid/DBVertGridEh.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"
#include "sqlwindows/UFrmQuerySelectResult.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"

using dac::standin::TStandinServer;

namespace {

class ResultPageView : public ::testing::Test {
protected:
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("rpview"));
        Server = testsupport::CreateShellForms(Name, Folder.path());
        Prefs().Set(Pref::RBMultiSession, true);
        Prefs().Set(Pref::CBSQLWindowShowDictionaryInfoInResultGrid, false);
        Prefs().Set(Pref::SERecordsPerPage, 5);
        FrmMain->show();
        // The start-up continuation (the restore offer) is no part of these tests.
        if (auto* startUp = FrmMain->findChild<QTimer*>(QStringLiteral("TimerStartUp"))) startUp->stop();
        DM->OraSessionMain->Connect();
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        for (const char* sql : {"create table t (id number, name varchar2(20), nothing varchar2(5), same number)",
                                "create view v as select * from t"})
            DM->OraSessionMain->ExecSQL(QLatin1String(sql));
        for (int i = 1; i <= 12; ++i)
            DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (%1, 'n%1', %2, 7)")
                                            .arg(i)
                                            .arg(i == 3 ? QStringLiteral("''") : QStringLiteral("null")));
        DM->OraSessionMain->Commit();
        W = testsupport::OpenNewWindow<TFrmSQLWindow>(FrmMain->NewSQLWindowAction);
        ASSERT_NE(W, nullptr);
    }
    void TearDown() override
    {
        UFrmConfigRefreshGridDataSet::v_RefreshDelayList = UFrmConfigRefreshGridDataSet::DefaultRefreshDelays;
        testsupport::DestroyShellForms(Name);
    }

    TFrmQuerySelectResult* Run(const QString& sql)
    {
        W->SMSQLWin->SetText(sql);
        FrmMain->actExecute->trigger();
        return W->FrmQuerySelectResult;
    }
    static QAction* Item(QMenu* menu, const QString& name) { return menu->findChild<QAction*>(name); }
    static QStringList Visible(TFrmQuerySelectResult* page)
    {
        QStringList names;
        for (const auto& c : page->DBGridSelectResult->Columns())
            if (c->Visible()) names << c->FieldName();
        return names;
    }
    static QStringList DelayItems(TFrmQuerySelectResult* page)
    {
        QStringList items;
        for (QAction* a : page->tbRefresh->menu()->actions())
            if (a->property("DelaySec").toInt() > 0) items << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
        return items;
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Folder;
    QString Name;
    std::shared_ptr<TStandinServer> Server;
    TFrmSQLWindow* W = nullptr;
};

TEST_F(ResultPageView, RefreshReadsAsManyRowsAgainKeepingTheCurrentRowByKey)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select t.rowid, t.* from t order by id"));
    ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    page->tbFetchNextPage->trigger();
    EXPECT_EQ(page->SmartQuery->RecordCount(), 10);
    page->SmartQuery->SetRecNo(4);   // id 4
    DM->OraSessionMain->ExecSQL(QStringLiteral("delete from t where id = 2"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("update t set name = 'changed' where id = 4"));
    DM->OraSessionMain->Commit();
    page->tbRefresh->trigger();
    EXPECT_EQ(page->SmartQuery->RecordCount(), 10);
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("changed"));
    EXPECT_TRUE(page->tbFetchNextPage->isEnabled());

    // A failing refresh keeps the rows and the current row.
    DM->OraSessionMain->ExecSQL(QStringLiteral("drop table t"));
    page->tbRefresh->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_GE(page->SmartQuery->RecordCount(), 10);
    EXPECT_EQ(page->SmartQuery->FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
}

TEST_F(ResultPageView, AutoRefreshStartsStopsAndFollowsItsDelay)
{
    TFrmQuerySelectResult* page = nullptr;
    // Before a query: refused.
    page = Run(QStringLiteral("insert into t values (99, 'x', null, 7)"));
    QMenu* menu = page->tbRefresh->menu();
    QAction* start = Item(menu, QStringLiteral("mStartStopAutoRefresh1"));
    page->SetTypeQSelResWnd(tqsrSelect);
    start->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Query wasn't executed.")});
    EXPECT_FALSE(page->AutoRefreshRunning());

    // With its ROWID, so that a row can be typed into below.
    page = Run(QStringLiteral("select t.rowid, t.* from t"));
    UFrmConfigRefreshGridDataSet::v_RefreshDelayList = QStringLiteral("2, x, 10 0");
    emit menu->aboutToShow();
    EXPECT_EQ(DelayItems(page), QStringList({QStringLiteral("2 (sec)"), QStringLiteral("10")}));
    start->trigger();
    EXPECT_TRUE(page->AutoRefreshRunning());
    EXPECT_EQ(start->text(), QStringLiteral("Stop"));
    EXPECT_EQ(start->property("ImageIndex").toInt(), 95);
    EXPECT_EQ(page->tbRefresh->property("ImageIndex").toInt(), 219);
    EXPECT_EQ(page->TimerRefresh->interval(), 45000);
    // A delay chosen while running restarts the timer with it.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->property("DelaySec").toInt() == 10) a->trigger();
    EXPECT_EQ(page->v_RefreshDelaySec, 10);
    EXPECT_EQ(page->TimerRefresh->interval(), 10000);
    emit menu->aboutToShow();
    EXPECT_EQ(DelayItems(page), QStringList({QStringLiteral("2 (sec)"), QStringLiteral("10*")}));
    // A tick reads the rows again and starts the timer again.
    const int before = int(Server->Statements().filter(QStringLiteral("select t.rowid, t.* from t")).size());
    page->TimerRefreshTimer();
    EXPECT_EQ(int(Server->Statements().filter(QStringLiteral("select t.rowid, t.* from t")).size()), before + 1);
    EXPECT_TRUE(page->AutoRefreshRunning());
    // A tick while a row is typed only starts the timer again.
    page->SmartQuery->Edit();
    page->TimerRefreshTimer();
    EXPECT_EQ(int(Server->Statements().filter(QStringLiteral("select t.rowid, t.* from t")).size()), before + 1);
    EXPECT_TRUE(page->AutoRefreshRunning());
    EXPECT_EQ(page->SmartQuery->State(), db::dsEdit);
    page->SmartQuery->Cancel();
    // Stop.
    start->trigger();
    EXPECT_FALSE(page->AutoRefreshRunning());
    EXPECT_EQ(start->text(), QStringLiteral("Start"));
    EXPECT_EQ(page->tbRefresh->property("ImageIndex").toInt(), 98);
    // A delay chosen while stopped only changes the checked item.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->property("DelaySec").toInt() == 2) a->trigger();
    EXPECT_FALSE(page->AutoRefreshRunning());
    EXPECT_EQ(page->v_RefreshDelaySec, 2);
}

TEST_F(ResultPageView, TitleSortFilterModesRowAsListFindColumnAndLinks)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select t.name, t.id, v.same from t, v where v.id = t.id"));
    ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    grid::TDBGridEh* g = page->DBGridSelectResult;
    page->PopupColumn = g->FindFieldColumn(QStringLiteral("NAME"));
    page->miTitleGridSortDesc1Click();
    EXPECT_EQ(page->PopupColumn->Title().SortMarker(), grid::smUpEh);
    EXPECT_EQ(page->SmartQuery->SortOrder(), QStringLiteral("NAME DESC"));
    page->PopupMenuTitlePopup();
    EXPECT_TRUE(Item(page->PopupMenuTitle, QStringLiteral("miTitleGridSortDesc1"))->isChecked());
    page->miTitleGridSortAsc1Click();
    EXPECT_EQ(page->PopupColumn->Title().SortMarker(), grid::smDownEh);
    page->miTitleGridSortNone1Click();
    EXPECT_EQ(page->SmartQuery->SortOrder(), QString());

    page->QSGridFilterLocal1Click();
    EXPECT_TRUE(g->STFilter().Visible());
    EXPECT_TRUE(g->STFilter().Local());
    page->QSGridFilterOnServerwithsql1Click();
    EXPECT_FALSE(g->STFilter().Local());
    page->QSGridFilterNone1Click();
    EXPECT_FALSE(g->STFilter().Visible());

    // Row as List with its Sort by caption.
    page->tbTranspose->trigger();
    EXPECT_TRUE(page->tbSortByTitleCaption->isVisible());
    page->tbSortByTitleCaption->trigger();
    QStringList rows;
    for (grid::TFieldRowEh* r : page->DBVertGridSelectResult->VisibleRows()) rows << r->FieldName();
    EXPECT_EQ(rows, QStringList({"ID", "NAME", "SAME"}));
    page->tbTranspose->trigger();
    EXPECT_FALSE(page->tbSortByTitleCaption->isVisible());

    // Find Column: found, and a name not found.
    Ui.OnDialog([](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("CBColumns"))->setEditText(QStringLiteral("SAME"));
        d->done(vcl::mrOk);
    });
    page->ShowFindColumnWnd();
    EXPECT_EQ(g->SelectedColumn()->FieldName(), QStringLiteral("SAME"));
    Ui.OnDialog([](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("CBColumns"))->setEditText(QStringLiteral("x"));
        d->done(vcl::mrOk);
    });
    page->ShowFindColumnWnd();
    EXPECT_EQ(W->StatusText(), QStringLiteral("Column \"x\" not found."));

    // Links: the table, not the view.
    emit page->tbLinks->menu()->aboutToShow();
    QStringList links;
    for (QAction* a : page->tbLinks->menu()->actions()) links << a->text();
    EXPECT_EQ(links, QStringList{QStringLiteral("for t")});
}

} // namespace

namespace {

TEST_F(ResultPageView, FrozenColumnsAndScrollBarPanelFromTheGridPopup)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select * from t order by id"));
    ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    grid::TDBGridEh* g = page->DBGridSelectResult;
    QMenu* popup = page->PopupMenuQGrid;
    auto* frozen = popup->findChild<QMenu*>(QStringLiteral("QSGridFrozenColumns1"));
    auto* atLeft = popup->findChild<QMenu*>(QStringLiteral("QSGridFrozenLeft1"));
    ASSERT_NE(frozen, nullptr);
    ASSERT_NE(atLeft, nullptr);
    QAction* clearAll = Item(popup, QStringLiteral("QSGridFrozenClear1"));
    QAction* clearLeft = Item(popup, QStringLiteral("QSGridFrozenLeftClear1"));
    emit frozen->aboutToShow();
    emit atLeft->aboutToShow();
    EXPECT_FALSE(clearAll->isVisible());
    EXPECT_FALSE(clearLeft->isVisible());

    // "Up to selected": at left up to and with the current column, at right from it to the last.
    ASSERT_TRUE(g->SetSelectedColumn(g->FindFieldColumn(QStringLiteral("NAME"))));
    Item(popup, QStringLiteral("QSGridFrozenLeftUpToSelected1"))->trigger();
    EXPECT_EQ(g->FrozenCols(grid::fsLeftEh), 2);
    Item(popup, QStringLiteral("QSGridFrozenRightUpToSelected1"))->trigger();
    EXPECT_EQ(g->FrozenCols(grid::fsRightEh), 3);
    for (int n = 1; n <= 4; ++n) {
        Item(popup, QStringLiteral("QSGridFrozenRightCount%1").arg(n))->trigger();
        EXPECT_EQ(g->FrozenCols(grid::fsRightEh), n);
    }
    Item(popup, QStringLiteral("QSGridFrozenRightCount1"))->trigger();
    emit frozen->aboutToShow();
    emit atLeft->aboutToShow();
    EXPECT_TRUE(clearAll->isVisible());
    EXPECT_TRUE(clearLeft->isVisible());
    ASSERT_NE(g->FrozenView(grid::fsLeftEh), nullptr);
    EXPECT_TRUE(g->FrozenView(grid::fsLeftEh)->isVisible());
    clearLeft->trigger();
    EXPECT_EQ(g->FrozenCols(grid::fsLeftEh), 0);
    EXPECT_EQ(g->FrozenCols(grid::fsRightEh), 1);
    clearAll->trigger();
    EXPECT_EQ(g->FrozenCols(grid::fsRightEh), 0);
    // A new run of the window's query keeps them.
    Item(popup, QStringLiteral("QSGridFrozenLeftCount3"))->trigger();
    page = Run(QStringLiteral("select * from t order by id desc"));
    EXPECT_EQ(page->DBGridSelectResult->FrozenCols(grid::fsLeftEh), 3);

    // The scroll bar's panel: the record's place, then the selection's count and sum.
    QAction* panel = Item(popup, QStringLiteral("QSGridExtHorzScrollBar1"));
    panel->trigger();
    EXPECT_TRUE(panel->isChecked());
    g = page->DBGridSelectResult;
    EXPECT_TRUE(g->ExtHorzScrollBarVisible());
    EXPECT_EQ(g->ExtHorzScrollBarText(), QStringLiteral("1 / 5"));
    g->Selection().SelectRect(0, 0, 2, 3);   // ids 12, 11, 10 and SAME 7 three times
    EXPECT_EQ(g->ExtHorzScrollBarText(), QStringLiteral("1 / 5   Count: 9   Sum: 54"));
    panel->trigger();
    EXPECT_FALSE(g->ExtHorzScrollBarVisible());
}

TEST_F(ResultPageView, HideColumnsWhereAllValuesAreNullOrTheSame)
{
    // LATE is null (or 0) in the first page only: fetching all rows decides.
    const QString sql = QStringLiteral(
        "select t.*, nullif(greatest(id, 6), 6) as late, least(greatest(id, 6), 7) - 6 as flag from t order by id");
    struct TCase {
        bool Same;
        int FetchAnswer;
        QStringList Visible;
    } cases[] = {
        {false, vcl::IDYES, {"ID", "NAME", "SAME", "LATE", "FLAG"}},
        {false, vcl::IDNO, {"ID", "NAME", "SAME", "FLAG"}},
        {true, vcl::IDYES, {"ID", "NAME", "LATE", "FLAG"}},
        {true, vcl::IDNO, {"ID", "NAME"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Same << " " << c.FetchAnswer);
        TFrmQuerySelectResult* page = Run(sql);
        ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
        for (const auto& col : page->DBGridSelectResult->Columns()) col->SetVisible(true);
        Ui.Answer(c.FetchAnswer);
        page->HideColumnsWhereAllValues(c.Same);
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")).last(), QStringLiteral("Fetch all data?"));
        EXPECT_EQ(page->SmartQuery->RecordCount(), c.FetchAnswer == vcl::IDYES ? 12 : 5);
        EXPECT_EQ(Visible(page), c.Visible);
    }

    // Exactly the qualifying column, not another of the same caption.
    TFrmQuerySelectResult* page = Run(QStringLiteral("select \"NOTHING\" x, name x from t where id < 3"));
    ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    grid::TDBGridEh* g = page->DBGridSelectResult;
    ASSERT_EQ(g->Columns().Count(), 2);
    g->Columns()[1]->Title().SetCaption(g->Columns()[0]->Title().Caption());
    page->HideColumnsWhereAllValues(false);
    EXPECT_FALSE(g->Columns()[0]->Visible());
    EXPECT_TRUE(g->Columns()[1]->Visible());

    // An empty table, and one row: refused ("the same" only), nothing hidden.
    page = Run(QStringLiteral("select * from t where id < 0"));
    for (bool same : {false, true}) page->HideColumnsWhereAllValues(same);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList({QStringLiteral("Dataset is empty."), QStringLiteral("Dataset is empty.")}));
    page = Run(QStringLiteral("select * from t where id = 1"));
    page->HideColumnsWhereAllValues(true);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")).last(), QStringLiteral("This function is not available for 1 record."));
    EXPECT_EQ(Visible(page), QStringList({"ID", "NAME", "NOTHING", "SAME"}));
    page->HideColumnsWhereAllValues(false);
    EXPECT_EQ(Visible(page), QStringList({"ID", "NAME", "SAME"}));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(ResultPageView, RowAsListPrintsAPreviewAndLinksOpenTheLinksWindow)
{
    TFrmQuerySelectResult* page = Run(QStringLiteral("select id, name from t order by id"));
    ASSERT_TRUE(page->ErrMsg.isEmpty()) << page->ErrMsg.toStdString();
    page->tbTranspose->trigger();
    page->SmartQuery->SetRecNo(3);
    Item(page->PopupMenuQVGrid, QStringLiteral("mPrintVertGrid1"))->trigger();
    ASSERT_EQ(Ui.PreviewTitles, QStringList{QStringLiteral("Record 3")});
    const QStringList lines = Ui.PreviewTexts[0].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"ID", "3", "NAME", "n3"}));

    // Links: disabled while no links window takes them, then opened for owner and table.
    const auto linksWindow = UObjectsOperations::Routes().ShowLinksObjectsFor;
    UObjectsOperations::Routes().ShowLinksObjectsFor = nullptr;
    emit page->tbLinks->menu()->aboutToShow();
    ASSERT_EQ(page->tbLinks->menu()->actions().size(), 1);
    EXPECT_FALSE(page->tbLinks->menu()->actions()[0]->isEnabled());
    QStringList opened;
    UObjectsOperations::Routes().ShowLinksObjectsFor = [&](const QString& owner, const QString& table) {
        opened << owner + QLatin1Char('|') + table;
    };
    emit page->tbLinks->menu()->aboutToShow();
    QAction* link = page->tbLinks->menu()->actions()[0];
    EXPECT_TRUE(link->isEnabled());
    link->trigger();
    UObjectsOperations::ShowLinksObjectsFor(QStringLiteral("scott.emp"));
    UObjectsOperations::Routes().ShowLinksObjectsFor = linksWindow;
    EXPECT_EQ(opened, QStringList({DM->User + QStringLiteral("|T"), QStringLiteral("SCOTT|EMP")}));
}

} // namespace
