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

} // namespace UFrmRestoreWindows
