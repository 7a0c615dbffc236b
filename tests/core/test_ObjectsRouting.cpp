#include <QStringList>
#include <gtest/gtest.h>

#include "core/UObjectsOperations.h"

using namespace UObjectsOperations;

namespace {

// Runs a test on routes of its own and puts the program's back afterwards.
class ObjectsRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSaved = Routes();
        Routes() = TRoutes();
    }
    void TearDown() override { Routes() = FSaved; }

private:
    TRoutes FSaved;
};

} // namespace

TEST_F(ObjectsRouting, AnEntryNobodyFilledIsToldAndAnswersNothing)
{
    EXPECT_FALSE(IsRouted(&TRoutes::OpenScriptEditor));
    EXPECT_FALSE(IsRouted(&TRoutes::GlobOpenObjectEditor));
    EXPECT_FALSE(IsRouted(&TRoutes::NewSQLWindowWithText));

    QString owner = QStringLiteral("o"), name = QStringLiteral("n"), sub = QStringLiteral("s"),
            link = QStringLiteral("l");
    EXPECT_EQ(GetObjectTypeFromInputWord(QStringLiteral("emp"), QStringLiteral("emp"), 1, owner, name, sub, link,
                                         false, nullptr),
              igUnknown);
    EXPECT_EQ(QStringList({owner, name, sub, link}), QStringList({QString(), QString(), QString(), QString()}));
    EXPECT_FALSE(GlobOpenObjectEditor(igTable, QStringLiteral("SCOTT"), QStringLiteral("EMP"), {}, {}, false));
    EXPECT_EQ(GetDDLForObj(igTable, QStringLiteral("SCOTT"), QStringLiteral("EMP"), {}), QString());
    // The openers open nothing, and say nothing either.
    OpenScriptEditor(igPackage, QStringLiteral("SCOTT"), QStringLiteral("P"), {}, {}, false, false, 3, false);
    OpenObjectEditor(igTable, {}, {}, {}, true, false, {});
    QueryObject(igTable, QStringLiteral("SCOTT"), QStringLiteral("EMP"), true, {}, {});
    NewCmdWindowWithFileAndExecute(QStringLiteral("run.sql"));
    NewCmdWindowWithText(QStringLiteral("set define off"));
    NewSQLWindowWithText(QStringLiteral("select 1 from dual"), {});
    NewSQLWindowWithTextAndExecute(QStringLiteral("select 1 from dual"), {});
    RefreshObjectType(igTable);
}

TEST_F(ObjectsRouting, EachEntryPointCallsItsFilledEntryWithItsArguments)
{
    QStringList calls;
    Routes().OpenScriptEditor = [&](TObjectTypeIg kind, const QString& owner, const QString& name,
                                    const QString& sub, const QString& link, bool isNew, bool readOnly, int line,
                                    bool option) {
        calls << QStringLiteral("script %1 %2.%3 %4 %5 %6 %7 %8 %9")
                     .arg(kind).arg(owner, name, sub, link).arg(isNew).arg(readOnly).arg(line).arg(option);
    };
    Routes().GlobOpenObjectEditor = [&](TObjectTypeIg kind, const QString& owner, const QString& name,
                                        const QString&, const QString&, bool viewOnly) {
        calls << QStringLiteral("open %1 %2.%3 %4").arg(kind).arg(owner, name).arg(viewOnly);
        return true;
    };
    Routes().GetObjectTypeFromInputWord = [&](const QString& word, const QString&, int, QString& owner,
                                              QString& name, QString& sub, QString&, bool, editor::TSyntaxMemo*) {
        // The outputs reach the entry emptied.
        calls << QStringLiteral("word %1 [%2%3%4]").arg(word, owner, name, sub);
        owner = QStringLiteral("SCOTT");
        name = QStringLiteral("EMP");
        return igTable;
    };
    Routes().NewSQLWindowWithTextAndExecute = [&](const QString& text, const QString& caption) {
        calls << QStringLiteral("sql %1 / %2").arg(text, caption);
    };
    Routes().NewCmdWindowWithText = [&](const QString& text) { calls << QStringLiteral("cmd %1").arg(text); };
    Routes().RefreshObjectType = [&](TObjectTypeIg kind) { calls << QStringLiteral("refresh %1").arg(kind); };
    EXPECT_TRUE(IsRouted(&TRoutes::OpenScriptEditor));

    OpenScriptEditor(igPackage, QStringLiteral("SCOTT"), QStringLiteral("P"), QStringLiteral("F"), QStringLiteral("@L"),
                     false, true, 12, false);
    EXPECT_TRUE(GlobOpenObjectEditor(igView, QStringLiteral("SCOTT"), QStringLiteral("V"), {}, {}, true));
    // igUnknown opens nothing, whoever is registered.
    EXPECT_FALSE(GlobOpenObjectEditor(igUnknown, QStringLiteral("SCOTT"), QStringLiteral("V"), {}, {}, true));
    QString owner = QStringLiteral("x"), name = QStringLiteral("y"), sub = QStringLiteral("z"), link;
    EXPECT_EQ(GetObjectTypeFromInputWord(QStringLiteral("emp"), QStringLiteral("emp"), 1, owner, name, sub, link,
                                         false, nullptr),
              igTable);
    EXPECT_EQ(owner + u'.' + name, QStringLiteral("SCOTT.EMP"));
    NewSQLWindowWithTextAndExecute(QStringLiteral("select 1 from dual"), QStringLiteral("DBA Script"));
    NewCmdWindowWithText(QStringLiteral("set define off"));
    RefreshObjectType(igView);

    EXPECT_EQ(calls, QStringList({QStringLiteral("script %1 SCOTT.P F @L 0 1 12 0").arg(igPackage),
                                  QStringLiteral("open %1 SCOTT.V 1").arg(igView), QStringLiteral("word emp []"),
                                  QStringLiteral("sql select 1 from dual / DBA Script"),
                                  QStringLiteral("cmd set define off"),
                                  QStringLiteral("refresh %1").arg(igView)}));
}
