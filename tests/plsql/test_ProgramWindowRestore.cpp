// A program window comes back with both tabs from the session backup (connected, and after a
// crash without a connection) and from File, "Recently closed windows"; the editor menu's
// "Show Code Navigator" shows and hides the active tab's navigator.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UFunc_Files.h"
#include "core/UNativeXmlIg.h"
#include "core/UPreferences.h"
#include "framework/UFrmRestoreWindows.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "plsql/UFrmProcWindow.h"
#include "shell/RestoreFixture.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

const QString kSpec = QStringLiteral("create or replace package pk is\n  function f return number;\nend pk;\n");
const QString kBody = QStringLiteral("create or replace package body pk is\n  function f return number is\n  begin\n"
                                     "    return 1;\n  end;\nend pk;\n");

QList<TFrmProcWindow*> ProgramWindows()
{
    QList<TFrmProcWindow*> r;
    for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (auto* w = qobject_cast<TFrmProcWindow*>(sub->widget())) r << w;
    return r;
}

void CloseAllWindows()
{
    for (TFrmMDIChild* w : FrmMain->MDIChildren()) {
        w->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ProgramWindowRestore : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        DM->OraSessionMain->ExecSQL(kSpec);
        DM->OraSessionMain->ExecSQL(kBody);
    }
    TFrmProcWindow* OpenPackage()
    {
        TFrmProcWindow* w = UFrmProcWindow::OpenScriptEditor(igPackage, QStringLiteral("SCOTT"), QStringLiteral("PK"),
                                                             QString(), QString(), false, false, -1, false);
        FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        return w;
    }
};

using ProgramWindowCrash = restoretest::TRestoreFixture;

} // namespace

TEST_F(ProgramWindowRestore, APackageWindowComesBackFromTheBackupWithItsEditedTabs)
{
    FrmMain->TimerStartUp->stop();
    FrmMain->TimerBackup->stop();
    UFrmRestoreWindows::EndStartupCheck();
    TFrmProcWindow* w = OpenPackage();
    w->SynMemo1->insertAt(QStringLiteral("-- spec edit\n"), 1, 0);
    w->SynMemo2->insertAt(QStringLiteral("-- body edit\n"), 1, 0);
    const QString spec = w->SynMemo1->Text();
    const QString body = w->SynMemo2->Text();
    UFrmRestoreWindows::SaveBackupWindowsForRestore(false);
    UFrmRestoreWindows::WaitForBackups();
    TNativeXmlIg doc;
    doc.LoadFromFile(UFrmRestoreWindows::GetRestoreFileName());
    const TXmlNodeIg* windows = doc.Root()->NodeByName(QStringLiteral("windows"));
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(windows->Nodes.size(), 1);
    const TXmlNodeIg* e = windows->Nodes.first();
    EXPECT_EQ(e->NodeByName(QStringLiteral("class"))->Value, QStringLiteral("Program Window"));
    const auto crlf = [](QString s) { return s.replace(QStringLiteral("\n"), QStringLiteral("\r\n")); };
    EXPECT_EQ(e->NodeByName(QStringLiteral("script1"))->Value, crlf(spec));
    ASSERT_NE(e->NodeByName(QStringLiteral("script2")), nullptr);
    EXPECT_EQ(e->NodeByName(QStringLiteral("script2"))->Value, crlf(body));

    CloseAllWindows();
    ASSERT_TRUE(FrmMain->MDIChildren().isEmpty());
    UFrmRestoreWindows::RestoreBackupWindows();
    const QList<TFrmProcWindow*> back = ProgramWindows();
    ASSERT_EQ(back.size(), 1);
    TFrmProcWindow* r = back.first();
    EXPECT_EQ(r->SynMemo1->Text(), crlf(spec));
    EXPECT_EQ(r->SynMemo2->Text(), crlf(body));
    EXPECT_TRUE(r->PageControl1->isTabVisible(1));
    EXPECT_EQ(r->FObjectType, igPackage);
    EXPECT_EQ(r->FObjectName, QStringLiteral("PK"));
    EXPECT_EQ(r->PageControl1->tabText(0), QStringLiteral("PK"));
    EXPECT_EQ(r->PageControl1->tabText(1), QStringLiteral("PK"));
    EXPECT_TRUE(r->windowTitle().endsWith(QStringLiteral("PACKAGE SCOTT.PK"))) << r->windowTitle().toStdString();
    // Read from the database as well: the source as loaded is known for the merge.
    EXPECT_TRUE(r->SourceCode2.contains(QLatin1String("return 1")));
    for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Text.toStdString();
}

TEST_F(ProgramWindowCrash, APackageWindowComesBackAfterACrashWithoutAConnection)
{
    testsupport::TScriptedUI ui;
    // The start's check found nothing to offer: backups may be written.
    UFrmRestoreWindows::CheckRestoreWindows();
    auto* w = new TFrmProcWindow(FrmMain);
    w->SeparateStringTo2Tab(QStringLiteral("create or replace package scott.pk is\r\n  x number;\r\nend;\r\n/\r\n"
                                           "create or replace package body scott.pk is\r\nend;"));
    w->show();
    auto* one = new TFrmProcWindow(FrmMain);
    one->SynMemo1->SetText(QStringLiteral("create procedure p is begin null; end;"));
    one->show();
    // A text without a CREATE header keeps its body too.
    auto* loose = new TFrmProcWindow(FrmMain);
    loose->SeparateStringTo2Tab(QStringLiteral("-- notes\r\n/\r\nmore notes"));
    loose->show();
    Backup();
    Crash();
    ASSERT_FALSE(DM->OraSessionMain->Connected());
    // The next start offers the session; Restore brings the windows back.
    ui.OnDialog([](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("btnRestore"))->click(); });
    UFrmRestoreWindows::CheckRestoreWindows();
    const QList<TFrmProcWindow*> back = ProgramWindows();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0]->SynMemo1->Text(), QStringLiteral("create or replace package scott.pk is\r\n  x number;\r\nend;"));
    EXPECT_EQ(back[0]->SynMemo2->Text(), QStringLiteral("create or replace package body scott.pk is\r\nend;\r\n"));
    EXPECT_TRUE(back[0]->PageControl1->isTabVisible(1));
    EXPECT_EQ(back[0]->FObjectType, igPackage);
    EXPECT_EQ(back[0]->PageControl1->tabText(1), QStringLiteral("PK"));
    EXPECT_TRUE(back[0]->windowTitle().endsWith(QStringLiteral("PACKAGE SCOTT.PK"))) << back[0]->windowTitle().toStdString();
    EXPECT_EQ(back[1]->SynMemo1->Text(), QStringLiteral("create procedure p is begin null; end;"));
    EXPECT_FALSE(back[1]->PageControl1->isTabVisible(1));
    EXPECT_EQ(back[1]->FObjectType, igProcedure);
    EXPECT_EQ(back[2]->SynMemo1->Text(), QStringLiteral("-- notes"));
    EXPECT_EQ(back[2]->SynMemo2->Text(), QStringLiteral("more notes\r\n"));
    EXPECT_TRUE(back[2]->PageControl1->isTabVisible(1));
    for (const auto& m : ui.Messages)
        if (m.Kind != QLatin1String("dialog")) ADD_FAILURE() << m.Text.toStdString();
}

TEST_F(ProgramWindowRestore, AClosedPackageWindowReopensWithBothTabs)
{
    Prefs().Set(Pref::CBSaveWindowScript, true);
    TFrmProcWindow* w = OpenPackage();
    const QString spec = w->SynMemo1->Text();
    const QString body = w->SynMemo2->Text();
    const QString caption = w->windowTitle();
    w->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(ProgramWindows().isEmpty());
    emit FrmMain->File1->aboutToShow();
    const QList<QAction*> items = FrmMain->RecentlyClosedWindowsMenu->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first()->text(), caption);
    items.first()->trigger();
    const QList<TFrmProcWindow*> back = ProgramWindows();
    ASSERT_EQ(back.size(), 1);
    // The texts as typed, in CR LF lines.
    const auto lines = [](QString s) {
        s.remove(u'\r');
        while (s.endsWith(u'\n')) s.chop(1);
        return s;
    };
    EXPECT_EQ(lines(back.first()->SynMemo1->Text()), lines(spec));
    EXPECT_FALSE(back.first()->SynMemo1->Text().contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_EQ(lines(back.first()->SynMemo2->Text()), lines(body));
    EXPECT_TRUE(back.first()->PageControl1->isTabVisible(1));
    EXPECT_EQ(back.first()->windowTitle(), caption);
    // The store file of the entry is the settings folder's; the fixture's end removes its list.
    for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Text.toStdString();
    for (const UFrmRestoreWindows::TClosedWindow& c : UFrmRestoreWindows::LoadClosedWindows(100))
        QFile::remove(UFunc::GetProgramSettingsDir() + c.Hint.section(u';', 0, 0));
}

TEST_F(ProgramWindowRestore, ShowCodeNavigatorShowsAndHidesTheActiveTabsNavigator)
{
    TFrmProcWindow* w = OpenPackage();
    QAction* item = w->PMForText->findChild<QAction*>(QStringLiteral("NShowCodeNavigatorMDIChild"));
    ASSERT_NE(item, nullptr);
    // A right click on the text, right of the gutter.
    const auto openMenu = [w](editor::TSyntaxMemo* e) {
        const int x = int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 0L)) + 1;
        const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, 0L)) + 3;
        emit e->customContextMenuRequested(QPoint(x, y));
        w->PMForText->hide();
    };
    for (const int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        w->PageControl1->setCurrentIndex(tab);
        editor::TSyntaxMemo* e = tab == 0 ? w->SynMemo1 : w->SynMemo2;
        QWidget* panel = tab == 0 ? w->PanelCodeNavigator : w->PanelCodeNavigator2;
        ASSERT_TRUE(panel->isVisibleTo(w));
        openMenu(e);
        EXPECT_TRUE(item->isVisible());
        EXPECT_TRUE(item->isEnabled());
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        EXPECT_FALSE(panel->isVisibleTo(w));
        // The other tab's navigator stays.
        EXPECT_FALSE((tab == 0 ? w->PanelCodeNavigator2 : w->PanelCodeNavigator)->isHidden());
        openMenu(e);
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        EXPECT_TRUE(panel->isVisibleTo(w));
        // "Hide Code Navigator" of the navigator's menu: the check follows the panel.
        w->SetActiveCodeNavigatorVisible(false);
        openMenu(e);
        EXPECT_FALSE(item->isChecked());
        w->SetActiveCodeNavigatorVisible(true);
    }
    // Not in a SQL window.
    TFrmSQLWindow* sql = OpenWindow();
    ASSERT_NE(sql, nullptr);
    sql->SMSQLWin->SetText(QStringLiteral("select 1 from dual"));
    emit sql->SMSQLWin->customContextMenuRequested(
        QPoint(int(sql->SMSQLWin->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 0L)) + 1, 3));
    sql->PMForText->hide();
    EXPECT_FALSE(sql->PMForText->findChild<QAction*>(QStringLiteral("NShowCodeNavigatorMDIChild"))->isVisible());
}
