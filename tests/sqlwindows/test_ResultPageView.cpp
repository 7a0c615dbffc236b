// A result page's refresh and view commands: refresh, auto refresh and its delays, hiding
// and showing columns, the title sort, filter modes, Row as List with Sort, Find Column and
// the links of the query's tables.

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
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

    page = Run(QStringLiteral("select * from t"));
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
    const int before = int(Server->Statements().filter(QStringLiteral("select * from t")).size());
    page->TimerRefreshTimer();
    EXPECT_EQ(int(Server->Statements().filter(QStringLiteral("select * from t")).size()), before + 1);
    EXPECT_TRUE(page->AutoRefreshRunning());
    // A tick while a row is typed only starts the timer again.
    page->SmartQuery->Edit();
    page->TimerRefreshTimer();
    EXPECT_EQ(int(Server->Statements().filter(QStringLiteral("select * from t")).size()), before + 1);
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
