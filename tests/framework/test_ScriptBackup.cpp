// The backup copy of a script file before it is overwritten: its name and folder by
// the preferences, and what is copied, replaced or said.

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/UPreferences.h"
#include "framework/UMDIChildClassesCustom_Backup.h"
#include "support/FileBytes.h"
#include "support/ScriptedUI.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;
using UMDIChildClassesCustom::BackupFileName;
using UMDIChildClassesCustom::SaveBackupFile;

namespace {
enum TWhere { wSame, wRelative, wAbsolute, wDisabled };

void BackupsGo(TWhere where, const QString& folder = QString())
{
    Prefs().Set(Pref::RBBackupFilesDisabled, where == wDisabled);
    Prefs().Set(Pref::RBBackupFilesSaveInSameDirectory, where == wSame);
    Prefs().Set(Pref::RBBackupFilesSaveInRelativePath, where == wRelative);
    Prefs().Set(Pref::RBBackupFilesSaveInAbsolutePath, where == wAbsolute);
    if (where == wRelative) Prefs().Set(Pref::EBackupRelativePath, folder);
    if (where == wAbsolute) Prefs().Set(Pref::EBackupAbsolutePath, folder);
}
} // namespace

TEST(ScriptBackup, BackupNames)
{
    struct TCase { TWhere Where; const char* Folder; const char* File; const char* Backup; };
    const TCase cases[] = {
        {wSame, "", "/s/report.sql", "/s/report.~sql"},
        {wSame, "", "/s/report", "/s/report"},   // the file itself: no copy is made
        {wSame, "", "/s/archive.tar.gz", "/s/archive.tar.~gz"},
        {wSame, "", "/s/.profile", "/s/.~profile"},
        {wRelative, "Backup", "/s/report.sql", "/s/Backup/report.~sql"},
        {wAbsolute, "/keep", "/s/report.sql", "/keep/report.~sql"},
        {wAbsolute, "", "/s/report.sql", ""},   // no folder: said when saving
        {wDisabled, "", "/s/report.sql", ""},
    };
    for (const TCase& c : cases) {
        BackupsGo(c.Where, QString::fromLatin1(c.Folder));
        EXPECT_EQ(BackupFileName(QString::fromLatin1(c.File)), QString::fromLatin1(c.Backup)) << c.File << " " << c.Where;
    }
}

TEST(ScriptBackup, TheOldVersionIsCopiedOverAnOlderBackup)
{
    testsupport::TScriptedUI ui;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.sql"));
    BackupsGo(wSame);
    SaveBackupFile(file);   // a first save makes none
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    WriteBytes(file, "one");
    SaveBackupFile(file);
    WriteBytes(file, "two");
    SaveBackupFile(file);
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("report.~sql"))), QByteArray("two"));

    BackupsGo(wRelative, QStringLiteral("Backup/old"));
    SaveBackupFile(file);
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("Backup/old/report.~sql"))), QByteArray("two"));

    const QString plain = dir.filePath(QStringLiteral("report"));
    WriteBytes(plain, "plain");
    BackupsGo(wSame);
    SaveBackupFile(plain);
    EXPECT_EQ(ReadBytes(plain), QByteArray("plain"));
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST(ScriptBackup, AFolderOrCopyThatFailsIsSaid)
{
    testsupport::TScriptedUI ui;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.sql"));
    WriteBytes(file, "one");
    BackupsGo(wAbsolute, QString());
    SaveBackupFile(file);
    // A file where the folder would be.
    WriteBytes(dir.filePath(QStringLiteral("Backup")), "x");
    BackupsGo(wRelative, QStringLiteral("Backup"));
    SaveBackupFile(file);
    // A backup that cannot be replaced.
    BackupsGo(wSame);
    QDir(dir.path()).mkdir(QStringLiteral("report.~sql"));
    SaveBackupFile(file);
    const QStringList said = ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(said.size(), 3);
    EXPECT_EQ(said[0], QStringLiteral("Cannot create the backup folder \"\"."));
    EXPECT_EQ(said[1], QStringLiteral("Cannot create the backup folder \"%1\".").arg(dir.filePath(QStringLiteral("Backup"))));
    EXPECT_TRUE(said[2].startsWith(QStringLiteral("Cannot copy"))) << said[2].toStdString();
}
