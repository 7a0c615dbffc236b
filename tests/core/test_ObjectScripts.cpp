#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "core/UPreferences.h"

using namespace UObjectsOperations;

TEST(ObjectScripts, FullCreateOrReplaceScript)
{
    const struct {
        const char* Type;
        const char* Owner;
        const char* Name;
        const char* Source;
        const char* Expected;
    } cases[] = {
        {"PACKAGE", "", "PKG", " pkg as\nend;", "create or replace package pkg as\nend;"},
        {"package body", "SCOTT", "PKG", " pkg as\nend;", "create or replace package body scott.pkg as\nend;"},
        {"PACKAGE", "SCOTT", "PKG", " PKG AS\nEND;", "CREATE OR REPLACE PACKAGE SCOTT.PKG AS\nEND;"},
        {"PACKAGE", "", "PKG", " \"Pkg\" as\nend;", "create or replace package \"Pkg\" as\nend;"},
        {"TYPE", "", "T1", "\n  t1 as object (a number);", "create or replace type t1 as object (a number);"},
        {"FUNCTION", "", "F1", " F1(a number) return number", "CREATE OR REPLACE FUNCTION F1(a number) return number"},
        {"JAVA SOURCE", "SCOTT", "HELLO", "public class Hello {}",
         "create or replace and compile java source named scott.hello as\r\npublic class Hello {}"},
        {"java source", "", "\"Hello\"", "class X {}",
         "create or replace and compile java source named \"Hello\" as\r\nclass X {}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFullCreateOrReplaceScript(QString::fromLatin1(c.Type), QString::fromLatin1(c.Owner),
                                               QString::fromLatin1(c.Name), QString::fromLatin1(c.Source)),
                  QString::fromLatin1(c.Expected))
            << c.Type << " " << c.Source;
}

TEST(ObjectScripts, FullVariantObjName)
{
    TDM dm;
    TDM* const before = DM;
    const bool addOwner = Prefs().Get(Pref::CBAlwaysAddOwner);
    // The data module and the preference go back as they were, whatever fails.
    const auto restored = qScopeGuard([&] {
        DM = before;
        Prefs().Set(Pref::CBAlwaysAddOwner, addOwner);
    });
    DM = &dm;
    dm.User = QStringLiteral("SCOTT");
    Prefs().Set(Pref::CBAlwaysAddOwner, false);
    EXPECT_EQ(GetFullVariantObjName(QStringLiteral("SCOTT"), QStringLiteral("EMP"), QString()), QStringLiteral("EMP"));
    // A name that is not a valid upper-case name is quoted.
    EXPECT_EQ(GetFullVariantObjName(QStringLiteral("SCOTT"), QStringLiteral("emp"), QString()), QStringLiteral("\"emp\""));
    EXPECT_EQ(GetFullVariantObjName(QStringLiteral("HR"), QStringLiteral("EMP"), QStringLiteral("ID")),
              QStringLiteral("HR.EMP.ID"));
    EXPECT_EQ(GetFullVariantObjName(QString(), QStringLiteral("my table"), QString()), QStringLiteral("\"my table\""));
    Prefs().Set(Pref::CBAlwaysAddOwner, true);
    EXPECT_EQ(GetFullVariantObjName(QStringLiteral("SCOTT"), QStringLiteral("EMP"), QString()),
              QStringLiteral("SCOTT.EMP"));
}

// A compare file holds the text's UTF-8 bytes, whatever its length: pairs and multi-byte
// characters that fall where a long text is written in pieces come out whole.
TEST(ObjectScripts, CompareFileHoldsTheTextsUtf8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");   // one character, two UTF-16 units
    const QString cases[] = {
        QString(),
        QString::fromUtf8("é1"),
        // A pair across each 256K boundary of a text of over a megabyte.
        [&] {
            QString t;
            for (int piece = 1; piece <= 5; ++piece) t += QString(256 * 1024 - t.size() % (256 * 1024) - 1, u'a') + pair;
            return t + QString::fromUtf8("€ end");
        }(),
        QString(700000, QChar(0x20AC)),
    };
    int n = 0;
    for (const QString& text : cases) {
        const QString name = dir.filePath(QStringLiteral("f%1.sql").arg(++n));
        UObjectsOperations::WriteCompareFile(name, text);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << n;
        EXPECT_TRUE(f.readAll() == text.toUtf8()) << "case " << n;
        EXPECT_EQ(f.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions()) << n;
    }
}
