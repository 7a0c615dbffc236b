// Saving an ini file that another running copy saved meanwhile: the lock beside
// it, the copy kept of a damaged file, and the merge of this copy's changes.

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "support/FileBytes.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;

using namespace rtl;

TEST(IniFile, ACopyIsNotChangedWithItsOriginal)
{
    TIniFile original(QString{});
    original.SetText(QStringLiteral("[S]\nk=1\n"));
    const TIniFile copy = original;
    original.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2"));
    original.WriteString(QStringLiteral("S"), QStringLiteral("new"), QStringLiteral("3"));
    EXPECT_EQ(copy.GetText(), QStringLiteral("[S]\nk=1\n"));
    EXPECT_EQ(original.GetText(), QStringLiteral("[S]\nk=2\nnew=3\n"));
}

TEST(SharedFileSave, IniChangesGoOntoWhatTheOtherCopySaved)
{
    const QByteArray start = "[A]\nk1=1\nk2=2\nk3=3\n[B]\nx=1\n";
    using TEdit = std::function<void(TIniFile&)>;
    auto set = [](const char* section, const char* key, const char* value) -> TEdit {
        return [=](TIniFile& ini) {
            ini.WriteString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value));
        };
    };
    const TEdit none = [](TIniFile&) {};
    struct TCase {
        const char* What;
        QByteArray Other;      // the file after the other copy's save; empty: no other save
        TEdit Normalize;       // what this copy writes for values it holds unchanged
        TEdit Mine;            // this copy's changes
        QByteArray Expected;
    };
    const TCase cases[] = {
        {"a key only the other copy changed keeps its value", "[A]\nk1=1\nk2=20\nk3=3\n[B]\nx=1\n", none,
         set("A", "k1", "10"), "[A]\nk1=10\nk2=20\nk3=3\n[B]\nx=1\n"},
        {"a key both changed takes this save's value", "[A]\nk1=1\nk2=20\nk3=3\n[B]\nx=1\n", none,
         set("A", "K2", "21"), "[A]\nk1=1\nk2=21\nk3=3\n[B]\nx=1\n"},
        {"a key the other copy deleted stays deleted", "[A]\nk1=1\nk3=3\n[B]\nx=1\n", none, set("A", "k1", "10"),
         "[A]\nk1=10\nk3=3\n[B]\nx=1\n"},
        {"a key this copy deleted goes, the other's new section stays", "[A]\nk1=1\nk2=2\nk3=3\n[B]\nx=1\n[C]\nnew=1\n",
         none, [](TIniFile& ini) { ini.DeleteKey(QStringLiteral("A"), QStringLiteral("k3")); },
         "[A]\nk1=1\nk2=2\n[B]\nx=1\n[C]\nnew=1\n"},
        {"keys and comments of both are kept, new ones added after the other's",
         "; by hand\n[A]\nk1=1\nk2=2\nk3=3\n[B]\nx=1\ny=2\n[Other]\nz=1\n", none,
         [&](TIniFile& ini) {
             set("B", "w", "5")(ini);
             set("Mine", "m", "1")(ini);
         },
         "; by hand\n[A]\nk1=1\nk2=2\nk3=3\n[B]\nx=1\ny=2\nw=5\n[Other]\nz=1\n[Mine]\nm=1\n"},
        {"a default this copy holds for a missing key does not replace the other's value",
         "[A]\nk1=1\nk2=2\nk3=3\nd=5\n[B]\nx=1\n", set("A", "d", "0"), set("A", "k1", "10"),
         "[A]\nk1=10\nk2=2\nk3=3\nd=5\n[B]\nx=1\n"},
        {"without another save the file is what a plain write gives", {}, set("A", "d", "0"),
         [&](TIniFile& ini) {
             set("A", "k2", "22")(ini);
             set("New", "n", "1")(ini);
         },
         "[A]\nk1=1\nk2=22\nk3=3\nd=0\n[B]\nx=1\n[New]\nn=1\n"},
    };
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("prefs.ini"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(name, start);
        const TIniFile read(name);
        TIniFile unchanged = read;
        c.Normalize(unchanged);
        TIniFile mine = unchanged;
        c.Mine(mine);
        if (!c.Other.isEmpty()) WriteBytes(name, c.Other);
        else EXPECT_EQ(mine.GetText().toUtf8(), c.Expected);
        EXPECT_EQ(SaveIniChanges(read, unchanged, mine), QString());
        EXPECT_EQ(ReadBytes(name), c.Expected);
        EXPECT_FALSE(QFileInfo::exists(TFileSaveLock::LockFileName(name)));
    }
}

TEST(SharedFileSave, ALockLeftByACopyThatEndedIsTakenOver)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("prefs.ini"));
    // The lock file of a process that no longer runs on this machine.
    WriteBytes(TFileSaveLock::LockFileName(name),
               "2147483000\nkestrin\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    TIniFile mine(name);
    mine.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
    const QDateTime started = QDateTime::currentDateTimeUtc();
    SaveIniChanges(TIniFile(name), mine);
    EXPECT_LT(started.msecsTo(QDateTime::currentDateTimeUtc()), TFileSaveLock::StaleMs);
    EXPECT_EQ(ReadBytes(name), "[S]\nk=1\n");
    EXPECT_FALSE(QFileInfo::exists(TFileSaveLock::LockFileName(name)));
}

TEST(SharedFileSave, DamagedCopyIsKeptBesideTheFileOwnerOnlyAndNoted)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("connections.xml"));
    WriteBytes(name, "<memtableeh><fields>");
    TakeDamagedFiles();
    const QString first = KeepDamagedCopy(name, QStringLiteral("cut"));
    const QString second = KeepDamagedCopy(name, QStringLiteral("cut"));
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name) + QStringLiteral("\\.damaged-\\d{8}-\\d{4}")));
    EXPECT_TRUE(pattern.match(first).hasMatch()) << first.toStdString();
    // The same minute gives the second copy a number of its own.
    if (second.startsWith(first)) {
        EXPECT_EQ(second, first + QStringLiteral("-2"));
    }
    for (const QString& copy : {first, second}) {
        EXPECT_EQ(ReadBytes(copy), "<memtableeh><fields>");
        EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }
    EXPECT_EQ(ReadBytes(name), "<memtableeh><fields>");
    // Both copies are told to the user with the file they came from.
    const QList<TDamagedFile> noted = TakeDamagedFiles();
    ASSERT_EQ(noted.size(), 2);
    EXPECT_EQ(noted[0].FileName, name);
    EXPECT_EQ(noted[1].KeptAs, second);
}
