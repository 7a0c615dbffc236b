#pragma once
// The backup copy of a script file about to be overwritten, by the preferences
// "Backup Files": beside it, in a folder relative to it, or in one absolute folder.

#include <QString>

namespace UMDIChildClassesCustom {

// Where the backup of FileName goes: the folder the preferences name, with the
// file's name whose extension begins with ".~" instead of "." ("report.sql" ->
// "report.~sql"; a name without extension stays as it is). Empty when backups are
// disabled. Folder gets the backup folder (empty for an empty absolute folder).
QString BackupFileName(const QString& FileName, QString* Folder = nullptr);
// Copies an existing FileName over its backup (the folder made with its parents).
// Nothing when backups are disabled, the file does not exist or the backup would
// be the file itself. A folder that cannot be made or a copy that fails is shown in
// the error window; the caller's save goes on.
void SaveBackupFile(const QString& FileName);

} // namespace UMDIChildClassesCustom
