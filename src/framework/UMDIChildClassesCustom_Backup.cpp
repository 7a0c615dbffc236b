#include "framework/UMDIChildClassesCustom_Backup.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UPreferences.h"

namespace UMDIChildClassesCustom {

QString BackupFileName(const QString& FileName, QString* Folder)
{
    if (Prefs().Get(Pref::RBBackupFilesDisabled)) return QString();
    const QFileInfo fi(FileName);
    QString folder;
    if (Prefs().Get(Pref::RBBackupFilesSaveInRelativePath))
        folder = fi.absolutePath() + QLatin1Char('/') + Prefs().Get(Pref::EBackupRelativePath);
    else if (Prefs().Get(Pref::RBBackupFilesSaveInAbsolutePath))
        folder = Prefs().Get(Pref::EBackupAbsolutePath);
    else
        folder = fi.absolutePath();
    if (Folder) *Folder = folder;
    // The last extension only: "archive.tar.gz" keeps "archive.tar" and gets ".~gz".
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString backup = dot < 0 ? name : name.left(dot) + QStringLiteral(".~") + name.mid(dot + 1);
    return folder.isEmpty() ? QString() : UFunc::IncludeBackslash(folder) + backup;
}

void SaveBackupFile(const QString& FileName)
{
    if (Prefs().Get(Pref::RBBackupFilesDisabled) || !QFileInfo(FileName).isFile()) return;
    QString folder;
    const QString backup = BackupFileName(FileName, &folder);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        UFunc::ShowErrorMsg(QStringLiteral("Cannot create the backup folder \"%1\".").arg(folder));
        return;
    }
    if (QFileInfo(backup).absoluteFilePath() == QFileInfo(FileName).absoluteFilePath()) return;
    std::error_code ec;
    std::filesystem::copy_file(QFile::encodeName(FileName).toStdString(), QFile::encodeName(backup).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        UFunc::ShowErrorMsg(QStringLiteral("Cannot copy \"%1\" to the backup \"%2\". %3")
                                .arg(FileName, backup, QString::fromLocal8Bit(ec.message())));
}

} // namespace UMDIChildClassesCustom
