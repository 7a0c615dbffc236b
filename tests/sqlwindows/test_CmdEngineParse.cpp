// The command window's recognition of commands and their words, as tables.

#include <gtest/gtest.h>

#include "sqlwindows/UCmdUtil.h"

using namespace UCmdUtil;

namespace {

struct TCommandCase {
    const char* Line;
    bool IsCommand;
    const char* Word;
};

TEST(CmdEngineParse, IsSQLPLusCommandTellsCommandsAndTheirWord)
{
    const TCommandCase cases[] = {
        {"exit;", true, "exit"},
        {"EXIT", true, "exit"},
        {"  Exit/ ", true, "exit"},
        {"@", true, "@"},
        {"#", true, "#"},
        {"@script", true, "@"},
        {"@@sub.sql", true, "@"},
        {"@ c:\\x.sql", true, "@"},
        {"set\ttiming on", true, "set"},
        {"spool\tout\tx", true, "spool"},
        // Only the first TAB parts words.
        {"settings\tx", false, ""},
        {"ho", true, "ho"},
        {"r", true, "r"},
        {"doc;", true, "doc"},
        {"desc t", true, "desc"},
        {"/", false, ""},
        {";", false, ""},
        {"", false, ""},
        {"   ", false, ""},
        {"select * from t", false, ""},
        {"settings", false, ""},
        {"##", false, ""},
        {"set;", true, "set"},
    };
    for (const TCommandCase& c : cases) {
        QString word = QStringLiteral("junk");
        EXPECT_EQ(IsSQLPLusCommand(QString::fromLatin1(c.Line), word), c.IsCommand) << c.Line;
        EXPECT_EQ(word, QString::fromLatin1(c.Word)) << c.Line;
    }
}

struct TWordsCase {
    const char* Line;
    QStringList Words;
};

TEST(CmdEngineParse, ParseCmdToParamsKeepsQuotedWordsWhole)
{
    const TWordsCase cases[] = {
        {"SET COLSEP ' | '", {"set", "colsep", "' | '"}},
        {"set null \"N/A Here\"", {"set", "null", "\"N/A Here\""}},
        {"SPOOL Out.LST;", {"spool", "out.lst"}},
        {"prompt a;b;", {"prompt", "a;b"}},
        {"  set   timing   on ", {"set", "timing", "on"}},
        {"show parameter 'Opt'", {"show", "parameter", "'Opt'"}},
        // An unclosed quote keeps the rest as one word.
        {"set colsep 'a b  c", {"set", "colsep", "'a b  c"}},
        {"prompt \"it's here\" Now", {"prompt", "\"it's here\"", "now"}},
        {"", {}},
        {";", {}},
    };
    for (const TWordsCase& c : cases) {
        QStringList words{QStringLiteral("old")};
        ParseCmdToParams(QString::fromLatin1(c.Line), words);
        EXPECT_EQ(words, c.Words) << c.Line;
    }
}

TEST(CmdEngineParse, ContinuationPrefixIsFiveCharacters)
{
    EXPECT_EQ(GetLineNumberAsString(2), QStringLiteral("  2  "));
    EXPECT_EQ(GetLineNumberAsString(45), QStringLiteral(" 45  "));
    EXPECT_EQ(GetLineNumberAsString(123), QStringLiteral("123  "));
    EXPECT_EQ(sqlPlusCmds.size(), 33);
}

} // namespace
