// The Export Tables window: its owner choices, the list, the pop-up, the route that opens it on
// one table, the tabs not built yet, and closing it while a worker exports.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "core/UObjectsOperations.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "shell/UNotBuiltCommands.h"
#include "tools/ExportTablesFixture.h"

namespace {

using testsupport::TExportTablesFixture;
using testsupport::WaitUntil;

// Each test opens the Export Tables window, drives its widgets as a user would, and compares the
// grid's list, the recorded messages or the calls that reach the route table. Tables a test
// creates must exist before the window lists them, or the list must be refreshed. The route table
// is shared by the whole program, so a test that swaps a route copies the table first and puts it
// back after its last action. Worker threads and the first load are waited for, not assumed
// finished.
class ExportTablesWindow : public TExportTablesFixture {};

TEST_F(ExportTablesWindow, OwnerChoicesListTheTablesOfTheOwnerTheyName)
{
    // EXP_A is made before the window opens. EXP_S is expected below without being created in this
    // test, so it belongs to the tables every test here starts with.
    Exec(QStringLiteral("create table exp_a (id number)"));
    TFrmExportTables* w = Open();
    const QStringList scott = {QStringLiteral("SCOTT.EXP_A"), QStringLiteral("SCOTT.EXP_S")};
    const struct {
        const char* Owner;
        QStringList Expected;
    } cases[] = {
        {"<CURRENT USER>", scott},
        {"scott", scott},            // a plain name in any case is upper-cased
        {"ScOtT", scott},
        {"\"scott\"", {}},           // a quoted name is taken as it stands
        {"sc'ott", {}},              // a quote is a character of the name, never of the statement
        {"nobody", {}},
    };
    // One window serves every case, so an expected empty list also shows that the refresh threw
    // away the rows of the case before: after "ScOtT" lists two tables, the quoted "scott" must
    // leave none.
    for (const auto& c : cases) {
        w->CBUsers->setEditText(QString::fromUtf8(c.Owner));
        w->btnRefresh->click();
        EXPECT_EQ(Listed(w), c.Expected) << c.Owner;
    }
    w->CBUsers->setEditText(QStringLiteral("<ALL USERS>"));
    w->btnRefresh->click();
    const QStringList all = Listed(w);
    // Other owners may have tables too, so the list for all users is checked for containing these
    // two and for its order, not for an exact content.
    for (const QString& t : scott) EXPECT_TRUE(all.contains(t)) << t.toStdString();
    QStringList sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(all, sorted);
    // Had the quote in "sc'ott" ended a literal in the statement, the server would have answered
    // with a syntax error, which would show up here.
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << Ui.Texts().join(u'|').toStdString();
}

TEST_F(ExportTablesWindow, TheFirstListIsTheOwnersAndF5RefreshesIt)
{
    TFrmExportTables* w = Open();
    EXPECT_TRUE(w->bStartListLoaded);
    EXPECT_EQ(w->CBUsers->currentText(), QStringLiteral("SCOTT"));
    EXPECT_EQ(Listed(w), QStringList{QStringLiteral("SCOTT.EXP_S")});
    // The table is created after the first list was loaded, so it can appear only through the
    // refresh that F5 starts.
    Exec(QStringLiteral("create table exp_b (id number)"));
    w->DBGridExportTables->setFocus();
    QTest::keyClick(w->DBGridExportTables, Qt::Key_F5);
    EXPECT_EQ(Listed(w), (QStringList{QStringLiteral("SCOTT.EXP_B"), QStringLiteral("SCOTT.EXP_S")}));
}

TEST_F(ExportTablesWindow, TheMenuCommandOpensTheWindowAndIsBuilt)
{
    QAction* command = FrmMain->findChild<QAction*>(QStringLiteral("ExportTables1"));
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(UNotBuiltCommands::IsNotBuilt(command));
    EXPECT_FALSE(UNotBuiltCommands::Names().contains(QStringLiteral("ExportTables1")));
    command->trigger();
    // The command hands back no window, so it is taken from the MDI area. The cast gives null when
    // the subwindow holds some other form.
    auto* w = qobject_cast<TFrmExportTables*>(FrmMain->MdiArea()->subWindowList().value(0)->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("Export Tables"))) << w->windowTitle().toStdString();
    // The wait is for the attempt at the first list, not for its success, because the tab checks
    // below do not need any rows.
    ASSERT_TRUE(WaitUntil([w] { return w->bStartListTried; }));
    const QStringList tabs = {QStringLiteral("Export Dump"), QStringLiteral("SQL Scripts"), QStringLiteral("XML"),
                              QStringLiteral("CSV"), QStringLiteral("DBF")};
    // The tab order is part of the check: index 0 must be "Export Dump" and index 4 "DBF".
    for (int i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(w->PCExportTables->tabText(i), tabs[i]);
        EXPECT_TRUE(w->PCExportTables->isTabVisible(i));
    }
    // The progress tab stays hidden until an export runs. The closing test below sees it appear
    // while the tab of the running export is hidden.
    EXPECT_FALSE(w->PCExportTables->isTabVisible(w->PCExportTables->indexOf(w->TSExporting)));
    EXPECT_EQ(w->PCExportTables->currentWidget(), w->TSExportDump);
}

TEST_F(ExportTablesWindow, TheDumpAndScriptExportsAreEnabledAndTheScriptTabKeepsItsRule)
{
    TFrmExportTables* w = Open();
    // Both exports that came later are built now.
    EXPECT_TRUE(w->btnExportDump->isEnabled());
    EXPECT_TRUE(w->btnExportSQLScripts->isEnabled());
    // The SQL Scripts tab's own rule stands: dropping makes truncating and deleting moot.
    w->CBSQLScriptsDropTables->click();
    // The first click ticks the box and the second unticks it, so both directions of the rule are
    // run: the two options are locked and then the truncate option is offered again.
    EXPECT_FALSE(w->CBSQLScriptsTruncateTables->isEnabled());
    EXPECT_FALSE(w->CBSQLScriptsDeleteRecords->isEnabled());
    w->CBSQLScriptsDropTables->click();
    EXPECT_TRUE(w->CBSQLScriptsTruncateTables->isEnabled());
}

TEST_F(ExportTablesWindow, TheRouteOpensTheWindowOnTheTable)
{
    Exec(QStringLiteral("create table exp_a (id number)"));
    Exec(QStringLiteral("create table exp_z (id number)"));
    ASSERT_TRUE(UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::ExportTableData));
    // The name is given in lower case and sorts between EXP_A and EXP_Z. A window that ignored the
    // name and stayed on its first or last row would therefore fail the check below.
    UObjectsOperations::ExportTableData(QStringLiteral("SCOTT"), QStringLiteral("exp_s"));
    auto* w = qobject_cast<TFrmExportTables*>(FrmMain->MdiArea()->subWindowList().value(0)->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->MT_ExpTables->FieldByName(QStringLiteral("TABLE_NAME"))->AsString(), QStringLiteral("EXP_S"));
}

TEST_F(ExportTablesWindow, TheRoutesWaitEndsWhenTheFirstLoadFails)
{
    // With the session gone the first list cannot load. The route waits for that list before it
    // looks for the table, so it has to return on a failed load as well as on a finished one.
    DM->OraSessionMain->Disconnect();
    UObjectsOperations::ExportTableData(QStringLiteral("SCOTT"), QStringLiteral("EXP_S"));
    auto* w = qobject_cast<TFrmExportTables*>(FrmMain->MdiArea()->subWindowList().value(0)->widget());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->bStartListLoaded);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).join(u'|').contains(QStringLiteral("You haven't connected to database")));
}

TEST_F(ExportTablesWindow, ThreeSelectedRowsGiveThreeCallsInOrder)
{
    Exec(QStringLiteral("create table exp_a (id number)"));
    Exec(QStringLiteral("create table exp_b (id number)"));
    TFrmExportTables* w = Open();
    // Routes() gives a reference to the shared table, so this copy is what brings the real routes
    // back once the calls have been recorded.
    UObjectsOperations::TRoutes saved = UObjectsOperations::Routes();
    QStringList calls;
    UObjectsOperations::Routes().QueryObject = [&calls](TObjectTypeIg kind, const QString& owner, const QString& name,
                                                        bool readOnly, const QString&, const QString&) {
        // A call becomes "kind owner.name flag", where the flag is 1 for read only. A query of
        // EXP_A for editing ends in "SCOTT.EXP_A 0".
        calls << QStringLiteral("%1 %2.%3 %4").arg(int(kind)).arg(owner, name).arg(readOnly ? 1 : 0);
    };
    UObjectsOperations::Routes().OpenObjectEditor = nullptr;
    // LocateTable moves the current row and the next line marks it. After the loop three rows are
    // marked and EXP_S is current.
    for (const char* t : {"EXP_A", "EXP_B", "EXP_S"}) {
        ASSERT_TRUE(w->LocateTable(QLatin1String(t)));
        w->DBGridExportTables->SelectedRows().SetCurrentRowSelected(true);
    }
    // The handler sets the enabled state of the menu items from the routes and the selection, so
    // it runs after both are in place.
    w->PMExportGridPopup();
    EXPECT_TRUE(w->NQueryData->isEnabled());
    EXPECT_FALSE(w->NOpen->isEnabled());   // no editor takes the route yet
    EXPECT_FALSE(w->NOpen->toolTip().isEmpty());
    EXPECT_TRUE(w->NMetadataDDL->isEnabled());   // the server's DDL needs a SQL window only
    w->FSelectedFields = QStringLiteral("ID");   // as Fields Selection leaves it for the current table
    w->NQueryData->trigger();
    UObjectsOperations::Routes() = saved;
    EXPECT_EQ(w->FSelectedFields, QStringLiteral("ID"));   // walking the selection moved no row for the user
    // The kind is compared as the number the enumerator has, so the test does not depend on its
    // value.
    const QString k = QString::number(int(igTable));
    EXPECT_EQ(calls, (QStringList{k + QStringLiteral(" SCOTT.EXP_A 0"), k + QStringLiteral(" SCOTT.EXP_B 0"),
                                  k + QStringLiteral(" SCOTT.EXP_S 0")}));
}

TEST_F(ExportTablesWindow, ThePopUpOnAnEmptyListDoesNothing)
{
    TFrmExportTables* w = Open(QStringLiteral("NOBODY"));
    UObjectsOperations::TRoutes saved = UObjectsOperations::Routes();
    int calls = 0;
    UObjectsOperations::Routes().QueryObject = [&calls](TObjectTypeIg, const QString&, const QString&, bool,
                                                        const QString&, const QString&) { ++calls; };
    w->PMExportGridPopup();
    // QAction emits nothing when it is disabled, so a count of zero covers both a disabled item
    // and a handler that finds no row.
    w->NQueryData->trigger();
    UObjectsOperations::Routes() = saved;
    EXPECT_EQ(calls, 0);
}

TEST_F(ExportTablesWindow, TheTimeLabelShowsMinutesAndSeconds)
{
    TFrmExportTables* w = Open();
    // 75 seconds are 1 minute and 15 seconds, shown with two digits each. A negative value clears
    // the label.
    w->SetStatusBarTimer(75);
    EXPECT_EQ(w->LabelTimeExporting->text(), QStringLiteral("Time: 01:15"));
    w->SetStatusBarTimer(-1);
    EXPECT_TRUE(w->LabelTimeExporting->text().isEmpty());
}

TEST_F(ExportTablesWindow, ClosingDuringACsvExportAsksBreaksAndWaits)
{
    Exec(QStringLiteral("create table exp_big (id number, txt varchar2(20))"));
    Exec(QStringLiteral("begin for i in 1 .. 2500 loop insert into exp_big values (i, 'row ' || i); end loop; end;"));
    TFrmExportTables* w = Open();
    ASSERT_TRUE(w->LocateTable(QStringLiteral("EXP_BIG")));
    w->PCExportTables->setCurrentWidget(w->TSCSV);
    w->ECSVOutputFile->setText(File(QStringLiteral("big.csv")));
    // The block is armed before the click, so the worker is sure to stop at its fetch from EXP_BIG
    // and the export is still running when the window is closed.
    auto held = Server->BlockNextFetch(QStringLiteral("(?i)exp_big"));
    w->btnExportCSV->click();
    ASSERT_TRUE(held->WaitUntilBlocked());
    EXPECT_TRUE(w->PCExportTables->isTabVisible(w->PCExportTables->indexOf(w->TSExporting)));
    EXPECT_FALSE(w->PCExportTables->isTabVisible(w->PCExportTables->indexOf(w->TSCSV)));
    // The answer is queued first because closing asks its question at once.
    Ui.Answer(vcl::IDYES);
    // The window may delete itself after the close. QPointer then turns null, so the later check
    // does not touch a dead object.
    QPointer<TFrmExportTables> alive = w;
    w->parentWidget()->close();
    // The window is gone from the area once its worker has ended.
    ASSERT_TRUE(WaitUntil([] {
        // A subwindow that is hidden but not yet deleted counts as gone. The test itself does not
        // release the held fetch, so the close has to bring the worker to its end.
        for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList())
            if (s->isVisible()) return false;
        return true;
    }));
    EXPECT_TRUE(!alive || !alive->Exporting());
    EXPECT_TRUE(Ui.Texts(QStringLiteral("question")).join(u'|').contains(QStringLiteral("export is still running")));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("big.zip"))));
}

} // namespace

TEST_F(ExportTablesWindow, DbmsMetadataGivesTheServersTextsOfTheSelectedTablesInOneWindow)
{
    Exec(QStringLiteral("create table exp_m1 (id number)"));
    Exec(QStringLiteral("create table exp_m2 (name varchar2(5))"));
    TFrmExportTables* w = Open();
    UObjectsOperations::TRoutes saved = UObjectsOperations::Routes();
    QStringList windows;
    // Each call adds one entry, so the length of the list tells how many SQL windows were asked
    // for.
    UObjectsOperations::Routes().NewSQLWindowWithText = [&windows](const QString& text, const QString&) { windows << text; };
    for (const char* t : {"EXP_M1", "EXP_M2"}) {
        ASSERT_TRUE(w->LocateTable(QLatin1String(t)));
        w->DBGridExportTables->SelectedRows().SetCurrentRowSelected(true);
    }
    w->PMExportGridPopup();
    ASSERT_TRUE(w->NMetadataDDL->isEnabled());
    w->NMetadataDDL->trigger();
    // One table alone: its text as the server gives it.
    w->DBGridExportTables->SelectedRows().Clear();
    // With no row marked the command falls back on the current row, which is why locating the
    // table is enough here.
    ASSERT_TRUE(w->LocateTable(QStringLiteral("EXP_M2")));
    w->NMetadataDDL->trigger();
    UObjectsOperations::Routes() = saved;
    const QString m1 = QStringLiteral("\n  CREATE TABLE \"SCOTT\".\"EXP_M1\" \n   (\t\"ID\" NUMBER\n   ) ;");
    const QString m2 = QStringLiteral("\n  CREATE TABLE \"SCOTT\".\"EXP_M2\" \n   (\t\"NAME\" VARCHAR2(5)\n   ) ;");
    // For marked rows each text is followed by CR LF and both go to one window. The single table's
    // text is passed on without an added line end, so two entries are expected in total.
    EXPECT_EQ(windows, (QStringList{m1 + QStringLiteral("\r\n") + m2 + QStringLiteral("\r\n"), m2}));
    EXPECT_TRUE(Ui.Messages.isEmpty());
}
