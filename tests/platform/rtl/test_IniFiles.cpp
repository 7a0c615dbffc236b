#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "support/FileBytes.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;

using namespace rtl;

TEST(IniFile, RoundTripKeepsUnknownPartsAndValuesAsWritten)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("prefs.ini"));
    WriteBytes(name,
               "; written by hand\r\n"
               "[Unknown]\r\n"
               "Zeta=last\r\n"
               "alpha=1, 2, 3\r\n"
               "\r\n"
               "[Editor]\r\n"
               "FontSize=10\r\n"
               "# another comment\r\n"
               "Quoted=\"as is\"\r\n");
    {
        TIniFile ini(name);
        EXPECT_EQ(ini.ReadString(QStringLiteral("unknown"), QStringLiteral("ALPHA"), QString()), QStringLiteral("1, 2, 3"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Editor"), QStringLiteral("quoted"), QString()), QStringLiteral("\"as is\""));
        // A key in other case is the same key: replaced in place, not added.
        ini.WriteInteger(QStringLiteral("EDITOR"), QStringLiteral("fontsize"), 12);
        ini.WriteString(QStringLiteral("unknown"), QStringLiteral("Tabs"), QStringLiteral("2, 4, 8"));
        ini.WriteBool(QStringLiteral("New"), QStringLiteral("On"), true);
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadBytes(name), QByteArray("; written by hand\n"
                                          "[Unknown]\n"
                                          "Zeta=last\n"
                                          "alpha=1, 2, 3\n"
                                          "Tabs=2, 4, 8\n"
                                          "\n"
                                          "[Editor]\n"
                                          "FontSize=12\n"
                                          "# another comment\n"
                                          "Quoted=\"as is\"\n"
                                          "[New]\n"
                                          "On=1\n"));
    TIniFile again(name);
    EXPECT_EQ(again.ReadString(QStringLiteral("Unknown"), QStringLiteral("tabs"), QString()), QStringLiteral("2, 4, 8"));
    EXPECT_TRUE(again.ReadBool(QStringLiteral("new"), QStringLiteral("on"), false));
    EXPECT_EQ(again.ReadInteger(QStringLiteral("Editor"), QStringLiteral("FontSize"), 0), 12);
}

TEST(IniFile, ReadsEveryEncodingOfTheRule)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("enc.ini"));
    const struct { QByteArray bytes; } cases[] = {
        {QByteArray("\xEF\xBB\xBF[S]\nK=caf\xC3\xA9\n")},
        {QByteArray("[S]\nK=caf\xC3\xA9\n")},
        {QByteArray("[S]\r\nK=caf\xE9\r\n")},
    };
    for (const auto& c : cases) {
        WriteBytes(name, c.bytes);
        TIniFile ini(name);
        EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("caf\u00E9"))
            << c.bytes.toHex().constData();
    }
    // Written back as UTF-8 without byte-order mark.
    TIniFile ini(name);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(name), QByteArray("[S]\nK=caf\xC3\xA9\n"));
}

TEST(IniFile, SectionsKeysDefaultsAndErasing)
{
    TIniFile ini{QString()};
    ini.SetText(QStringLiteral("[A]\nx=1\nX=2\ny=abc\n[b]\nz=\n[a]\nw=3\n"));
    QStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("A"), QStringLiteral("b")}));
    ini.ReadSection(QStringLiteral("a"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("y"), QStringLiteral("w")}));
    // The first of two keys that differ only in case wins.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), 0), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("y"), 7), 7);   // no integer
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("A"), QStringLiteral("y"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("d")), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("none"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("b"), QStringLiteral("Z")));
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("X"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), 0), 2);
    ini.EraseSection(QStringLiteral("B"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("b")));
    ini.ReadSectionValues(QStringLiteral("A"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("X=2"), QStringLiteral("y=abc"), QStringLiteral("w=3")}));
}

TEST(IniFile, LineBreakInValueAndUnwritableFileAreErrors)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath(QStringLiteral("missing/sub/x.ini")));
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\nb")), EConvertError);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("K")));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
}

TEST(IniFile, JunkLinesAreDroppedAfterTheFileWasKeptAside)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("prefs.ini"));
    QByteArray junk(300 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& c : junk) c = char(random.bounded(256));
    const struct {
        const char* Name;
        QByteArray Bytes;
        QByteArray Clean;   // the file once read; empty: only its start is known
    } cases[] = {
        {"a line without equals", "[S]\nK=1\na line without equals\n=no key\n\n; kept\n", "[S]\nK=1\n\n; kept\n"},
        {"control characters", QByteArray("[S]\nK=1\nX=a\x01" "b\n[\0T\0]\0\n", 18), "[S]\nK=1\n"},
        // The odd random line that reads as a key stays; the junk does not.
        {"300 KB of random bytes after a section", "[S]\nK=1\n" + junk, QByteArray()},
    };
    TakeDamagedFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(name, c.Bytes);
        {
            TIniFile ini(name);
            EXPECT_GT(ini.JunkLines(), 0);
            EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), 0), 1);
        }
        const QList<TDamagedFile> kept = TakeDamagedFiles();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].FileName, name);
        EXPECT_TRUE(kept[0].KeptAs.startsWith(name + QStringLiteral(".damaged-"))) << kept[0].KeptAs.toStdString();
        EXPECT_EQ(ReadBytes(kept[0].KeptAs), c.Bytes);
        EXPECT_EQ(QFile::permissions(kept[0].KeptAs) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser), 0);
        // The readable lines stay for every later reader, without the junk.
        if (!c.Clean.isEmpty()) { EXPECT_EQ(ReadBytes(name), c.Clean); }
        EXPECT_TRUE(ReadBytes(name).startsWith("[S]\nK=1\n"));
        EXPECT_LT(ReadBytes(name).size(), 4096);
        TIniFile again(name);
        EXPECT_EQ(again.JunkLines(), 0);
        EXPECT_TRUE(TakeDamagedFiles().isEmpty());
    }
    // Each damaged file got its own copy: none overwrote another.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("prefs.ini.damaged-*")}).size(), 3);
}

TEST(IniFile, AHundredThousandSectionsAreFoundByName)
{
    // Sections and keys are found by hash: a search through every section for
    // every header made such a file take hours to read.
    const int n = 100000;
    QString text;
    text.reserve(n * 24);
    for (int i = 0; i < n; ++i) text += QStringLiteral("[S%1]\nK%1=%1\n").arg(i);
    text += QStringLiteral("[s0]\nMore=x\n");   // a repeated header continues its section
    TIniFile ini{QString()};
    ini.SetText(text);
    QStringList sections;
    ini.ReadSections(sections);
    ASSERT_EQ(sections.size(), n);
    EXPECT_EQ(sections.last(), QStringLiteral("S99999"));
    for (int i = 0; i < n; i += 997)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("s%1").arg(i), QStringLiteral("k%1").arg(i), -1), i);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S0"), QStringLiteral("more"), QString()), QStringLiteral("x"));
    for (int i = 0; i < n; ++i) ini.WriteInteger(QStringLiteral("Big"), QStringLiteral("K%1").arg(i), i);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("big"), QStringLiteral("k77777"), -1), 77777);
    ini.DeleteKey(QStringLiteral("Big"), QStringLiteral("K5"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Big"), QStringLiteral("K5")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("big"), QStringLiteral("k6"), -1), 6);
    ini.EraseSection(QStringLiteral("s5"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("S5")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s6"), QStringLiteral("k6"), -1), 6);
}

TEST(IniFile, ABlankAndAByteOrderMarkCharacterBeforeTheFirstKeyKeepIt)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("bom.ini"));
    const QByteArray cases[] = {
        QByteArray(" \xEF\xBB\xBF" "First=1\n[S]\nK=2\n"),
        QByteArray(" \xEF\xBB\xBF[S]\nK=2\n"),
        QByteArray("\xEF\xBB\xBF \xEF\xBB\xBF[S]\nK=2\n"),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().constData());
        WriteBytes(name, bytes);
        for (int pass = 0; pass < 2; ++pass) {   // as read, then after a save and a reload
            TIniFile ini(name);
            EXPECT_EQ(ini.JunkLines(), 0);
            EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 0), 2) << "pass " << pass;
            if (bytes.contains("First")) {
                QStringList keys;
                ini.ReadSection(QString(), keys);
                EXPECT_EQ(ini.GetText().section(u'\n', 0, 0), QStringLiteral("First=1"));
            }
            ini.UpdateFile();
        }
    }
}

TEST(IniFile, AUtf16FileIsWrittenBackAsUtf16AndKeepsAnUnpairedSurrogate)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("u16.ini"));
    const QString value = QStringLiteral("x") + QChar(0xDC01) + QStringLiteral("y");
    for (const TTextEncoding enc : {TTextEncoding::Utf16LE, TTextEncoding::Utf16BE}) {
        WriteBytes(name, EncodeText(QStringLiteral("[S]\nV=") + value + QStringLiteral("\n"), enc));
        {
            TIniFile ini(name);
            EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("V"), QString()), value);
            ini.WriteString(QStringLiteral("S"), QStringLiteral("W"), QStringLiteral("\u00E9"));
            ini.UpdateFile();
        }
        EXPECT_EQ(ReadBytes(name), EncodeText(QStringLiteral("[S]\nV=") + value + QStringLiteral("\nW=\u00E9\n"), enc));
    }
    // A UTF-8 file cannot hold it: the save says so and writes nothing.
    WriteBytes(name, "[S]\nV=1\n");
    TIniFile ini(name);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("V"), value);
    EXPECT_THROW(ini.UpdateFile(), EConvertError);
    EXPECT_EQ(ReadBytes(name), QByteArray("[S]\nV=1\n"));
}
