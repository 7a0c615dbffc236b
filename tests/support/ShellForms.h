#pragma once
// The shared windows and data modules a document window needs, on a named
// stand-in server, built and torn down the same way by every window test.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUuid>

#include <memory>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "editors/UFrmFilterUsers.h"
#include "framework/UFrmMDIChild.h"
#include "framework/UFrmRestoreWindows.h"
#include "framework/UFrmWindowList.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/grid/DBGridEhExport.h"
#include "shell/UFrmMain.h"
#include "shell/UProgram.h"
#include "sqlwindows/UFrmGridExportSettings.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"
#include "support/Waiting.h"
#include "support/PreferenceValues.h"

namespace testsupport {

// A stand-in server name of its own for one test.
inline QString UniqueServerName(const QString& prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Creates the stand-in server `name` and the shared forms logging on to it as
// scott/tiger. No start window opens and the code assistant describes nothing,
// so tests count their own windows.
inline std::shared_ptr<dac::standin::TStandinServer> CreateShellForms(const QString& name,
                                                                     const QString& programFolder)
{
    auto server = dac::standin::TStandinServer::Create(name);
    UProgram::RegisterWindowRoutes();
    FrmMain = new TFrmMain();
    FrmWindowList = new TFrmWindowList();
    DM_SPR = new TDM_SPR();
    DM = new TDM();
    DM->ProgramFolder = programFolder;
    testsupport::DescribeUserObjects(false);
    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual})
        s->SetServer(QStringLiteral("standin:") + name);
    DM->OraSessionMain->SetUsername(QStringLiteral("scott"));
    DM->OraSessionMain->SetPassword(QStringLiteral("tiger"));
    Prefs().Set(Pref::CBStartWindow, 0);
    return server;
}

// Runs a main-window command that opens a document window of class W, makes
// the window active and waits until its session's connect has ended; nullptr
// when the newest window is not a W.
template <class W>
W* OpenNewWindow(QAction* command)
{
    command->trigger();
    const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
    QMdiSubWindow* sub = subs.value(subs.size() - 1);
    auto* w = sub ? qobject_cast<W*>(sub->widget()) : nullptr;
    if (!w) return nullptr;
    FrmMain->MdiArea()->setActiveSubWindow(sub);
    EXPECT_TRUE(WaitUntil([w] { return !w->SessionConnectRunning(); }));
    return w;
}

// Closes every document window without questions, frees the shared forms and the server, and
// leaves nothing for the next test of the process: no session to offer back (a backup taken at
// Execute would be offered as a crashed session at the next start), no closed window's text, no
// export choices of the shared settings dialog.
inline void DestroyShellForms(const QString& name)
{
    // As at the program's end: no connect runs on into what is freed here.
    TFrmMDIChild::FinishBackgroundConnects();
    for (QMdiSubWindow* w : FrmMain->MdiArea()->subWindowList()) {
        if (auto* c = qobject_cast<TFrmMDIChild*>(w->widget())) c->HasCloseQuery = false;
        delete w;
    }
    // The shared forms made at their first use.
    delete FrmFilterUsers;
    delete FrmSelectParamsForStatistics;
    delete FrmGridExportSettings;
    grid::CsvSettings() = grid::TCsvSettings();   // the separator and quote a CSV export chose
    QFile::remove(TFrmGridExportSettings::SettingsFileName());   // the choices its OK kept
    delete DM;
    delete DM_SPR;
    delete FrmWindowList;
    delete FrmMain;
    dac::standin::TStandinServer::Destroy(name);
    UFrmRestoreWindows::WaitForBackups();
    for (const QString& f : UFrmRestoreWindows::RestoreFileNames()) QFile::remove(f);
    for (const QString& f : {UFrmRestoreWindows::GetRestoreFileName(), UFrmRestoreWindows::GetSaveScriptOnCloseWindowFileName()})
        QFile::remove(f);
}

} // namespace testsupport
