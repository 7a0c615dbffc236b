#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

QByteArray ReadBytes(const QString& fileName)
{
    QFile f(fileName);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile f(fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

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
               "a line without equals\r\n"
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
                                          "a line without equals\n"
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
