#include "framework/UFrmRestoreWindows.h"

#include "core/UFunc_Files.h"
#include "core/UPreferences.h"

namespace UFrmRestoreWindows {

QString GetRestoreFileName()
{
    return UFunc::GetProgramSettingsDir() + QStringLiteral("kestrin_restore_data.xml");
}

void CheckRestoreWindows()
{
    // Restoring windows comes with the document windows it restores.
}

void SaveBackupWindowsForRestore(bool keptOnExit)
{
    // Writing the restore file comes with the document windows it saves.
}

void SaveBackupWindowsForRestoreBeforeExecute()
{
    if (Prefs().Get(Pref::CBBackupSaveOnExecute))
        SaveBackupWindowsForRestore(false);
}

void SaveScriptOnCloseWindow(TFrmMDIChildWithScript* window)
{
    // The closed-window store comes with the script windows.
}

namespace {
bool g_exitSaving = false;
}

bool ExitSavingAvailable()
{
    return g_exitSaving;
}

void SetExitSavingAvailable(bool on)
{
    g_exitSaving = on;
}

} // namespace UFrmRestoreWindows
