#pragma once
// Session restore: the file that brings the open windows back at the next start. It reads and
// writes document windows, and the script windows back it up before they run.

#include <QString>

class TFrmMDIChildWithScript;

namespace UFrmRestoreWindows {

// The restore file in the settings folder.
QString GetRestoreFileName();
// At start: restores the last session's windows or offers to.
void CheckRestoreWindows();
// Writes the restore file; keptOnExit marks a session kept at exit.
void SaveBackupWindowsForRestore(bool keptOnExit);
// Before an execution: writes the restore file when "CBBackupSaveOnExecute" is on.
void SaveBackupWindowsForRestoreBeforeExecute();
// Keeps a closing script window's text in the closed-window store.
void SaveScriptOnCloseWindow(TFrmMDIChildWithScript* window);
// Whether the exit may keep the session for the next start and save the script
// windows. Off while the restore file and the script files are not written, so
// no exit choice claims to keep what would be dropped; the exit's tests switch
// it on with windows of their own that save.
bool ExitSavingAvailable();
void SetExitSavingAvailable(bool on);

} // namespace UFrmRestoreWindows
