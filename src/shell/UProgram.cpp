#include "shell/UProgram.h"

#include "browser/UFrmFindUsage.h"
#include "browser/UFrmLinksForObject.h"
#include "browser/UFrmObjects.h"
#include "core/UCheckParamCompletionFunctions.h"
#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UDM_SPR.h"
#include "core/UFrmConnList.h"
#include "core/UFrmConnections.h"
#include "core/UFrmSQLTextEditor.h"
#include "editors/UFrmEditorDBMS_Job.h"
#include "editors/UFrmEditorTable.h"
#include "editors/UFrmFilterUsers.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerEditors.h"
#include "editors/USchemaObjectEditors.h"
#include <QLineEdit>
#include "platform/vcl/Dialogs.h"
#include "editors/UFrmVisibleDataTypesList.h"
#include "framework/UFrmMDIChild.h"
#include "framework/UFrmWindowList.h"
#include "framework/UMDIChildClassesCustom.h"
#include "framework/UParse.h"
#include "plsql/UFrmProcWindow.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UCommandLine.h"
#include "shell/UFrmCheckForUpdates.h"
#include "shell/UFrmFiles.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "shell/UFrmSplash.h"
#include "sqlwindows/EhLibODAC.h"
#include "sqlwindows/UFrmBindVariables.h"
#include "sqlwindows/UFrmCommandWindow.h"
#include "sqlwindows/UFrmExplainPlanWindow.h"
#include "tools/UFrmErDiagram.h"
#include "tools/UFrmExportTables.h"
#include "sqlwindows/UFrmGridExportSettings.h"
#include "sqlwindows/UFrmSQLStatementsHistory.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"
#include "sqlwindows/UResultViewsRoutes.h"

#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/SysUtils.h"

namespace UProgram {

namespace {
QList<QObject*> Created;

template <typename T, typename G>
T* Create(G*& global)
{
    global = new T();
    Created.append(global);
    return global;
}
} // namespace

void RegisterWindowRoutes()
{
    UFrmSQLWindow::RegisterRoutes();
    UFrmCommandWindow::RegisterRoutes();
    UFrmExplainPlanWindow::RegisterRoutes();
    UFrmExportTables::RegisterRoutes();
    UFrmErDiagram::RegisterRoutes();
    UFrmObjects::RegisterRoutes();
    UFrmFindUsage::RegisterRoutes();
    UFrmLinksForObject::RegisterRoutes();
    UFrmObjects::UsersFilter() = {
        [] { return UFrmFilterUsers::Form()->EDefualtUser->text(); },
        [] { UFrmFilterUsers::Form()->DoChangeUsersFilterForDataSet(); },
        [] { return vcl::UI().ExecDialog(UFrmFilterUsers::Form()) == vcl::mrOk; },
    };
    UFrmProcWindow::RegisterRoutes();
    UObjectEditors::RegisterRoutes();
    TFrmEditorTable::Register();
    USchemaObjectEditors::Register();
    TFrmEditorDBMS_Job::Register();
    USchedulerEditors::Register();
    UFrmTestWindow::RegisterRoutes();
    // The profiler page's "Preferences": the dialog at the test window's page.
    TFrmTestWindow::ShowPreferences = [] {
        TFrmPreferences* form = UFrmPreferences::Form();
        form->ShowStartWithPanel(form->PanelWindowsTestWindow);
    };
    UResultViewsRoutes::RegisterRoutes();
    UFrmSQLTextEditor::LineComments() = [](editor::TSyntaxMemo* e, bool add) {
        if (add) UMDIChildClassesCustom::AddSingleLinesCommentCustom(e);
        else UMDIChildClassesCustom::DelSingleLinesCommentCustom(e);
    };
    UCheckParamCompletionFunctions::ScriptUnit() = [](const QString& s) { return UParse::GetOraObjectIgFromScript(s, false); };
}

QList<QObject*> CreateSharedForms(const QStringList& params)
{
    UCommandLine::InitCommandLineParameters(params);
    // The grids' sorting and filtering of queries, tables and memory tables.
    EhLibODAC::Initialize();
    RegisterWindowRoutes();
    Created.clear();
    Create<TFrmMain>(FrmMain);
    Create<TFrmSplash>(FrmSplash)->ShowIfNecessary();
    Create<TDM_Dlg>(DM_Dlg);
    Create<TDM>(DM);
    Create<TDM_SPR>(DM_SPR);
    Create<TDM_Pref>(DM_Pref);
    // The preferences dialog is made at its first show; the store is read now.
    try {
        UFrmPreferences::LoadPreferences(UFrmPreferences::GetPreferencesFileName(), true);
    } catch (const rtl::EInOutError&) {
        // A settings folder that cannot be made is reported once the main window
        // shows; until then the preferences keep their defaults.
    } catch (const rtl::EDamagedFileError& e) {
        // The readers keep their own damaged files aside; one that escapes them
        // gets the same rule rather than ending the program at every start.
        rtl::KeepDamagedFile(e.FileName(), e.Reason());
    }
    Create<TFrmConnections>(FrmConnections);
    Create<TFrmWindowList>(FrmWindowList);
    Create<TFrmObjects>(FrmObjects);
    Create<TFrmConnList>(FrmConnList);
    Create<TFrmFiles>(FrmFiles);
    Create<TFrmSQLStatementsHistory>(FrmSQLStatementsHistory);
    FrmSQLStatementsHistory->GetActiveEditor = [] { return FrmMain ? FrmMain->GetGlobActiveSynMemo() : nullptr; };
    Create<TFrmCheckForUpdates>(FrmCheckForUpdates);
    Create<TFrmVisibleDataTypesList>(FrmVisibleDataTypesList);
    // The user filter and the statistics chooser are made at their first use.
    TFrmSelectParamsForStatistics::ShowPreferences = [] {
        TFrmPreferences* form = UFrmPreferences::Form();
        form->ShowStartWithPanel(form->PanelOracleStatistics);
    };
    FrmMain->LoadUISetup();
    FrmSplash->hide();
    return Created;
}

void FreeSharedForms()
{
    // No connect may run on into the sessions and data modules freed here.
    TFrmMDIChild::FinishBackgroundConnects();
    delete FrmPreferences;   // made at its first show, freed before the forms it uses
    // The dialogs made at their first use (binding variables, a grid's export settings, the
    // user filter, the statistics chooser).
    delete FrmBindVariables;
    delete FrmGridExportSettings;
    delete FrmFilterUsers;
    delete FrmSelectParamsForStatistics;
    while (!Created.isEmpty()) delete Created.takeLast();
}

} // namespace UProgram
