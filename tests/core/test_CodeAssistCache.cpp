// The code assistant's cache over the main data module's tables: normalised words, candidate
// entries and their rewrite rule, word entries, owners' objects, string lists, the switch.

#include <QScopeGuard>
#include <gtest/gtest.h>

#include "core/UCacheCA.h"
#include "core/UDM.h"
#include "core/UPreferences.h"
#include "platform/data/MemTableEh.h"

using namespace UCacheCA;

namespace {

class CodeAssistCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDM = new TDM();
        DM = FDM;
        DM->User = QStringLiteral("SCOTT");
        Prefs().Set(Pref::CBCodeAssistantUseCache, true);
        Prefs().Set(Pref::SECodeAssistantCacheExpireAfter, 15);
        SetClock([this] { return Clock; });
    }
    void TearDown() override
    {
        SetClock(nullptr);
        Prefs().Set(Pref::CBCodeAssistantUseCache, true);
        delete FDM;
    }

    static QList<TCandidateRow> Rows(std::initializer_list<std::pair<const char*, const char*>> rows)
    {
        QList<TCandidateRow> out;
        for (auto [n, t] : rows) out.append(TCandidateRow{QString::fromUtf8(n), QString::fromUtf8(t), {}, 0, {}});
        return out;
    }
    static QStringList Names(const QList<TCandidateRow>& rows)
    {
        QStringList out;
        for (const auto& r : rows) out << r.Name;
        return out;
    }
    static QList<TCandidateRow> Cached(int id)
    {
        QList<TCandidateRow> rows;
        AppendCachedRows(id, rows);
        return rows;
    }

    TDM* FDM = nullptr;
    QDateTime Clock = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
};

TEST_F(CodeAssistCache, NormalisedWords)
{
    struct Case {
        const char* word;
        bool cut;
        const char* normalised;
    } cases[] = {
        {"  emp  ", false, "EMP"},
        {"scott.emp", false, "SCOTT.EMP"},
        {"scott.emp.", true, "SCOTT.EMP"},
        {"scott.em", true, "SCOTT"},
        {"..emp..", false, "EMP"},
        {"e.", true, "E"},
        {"\"Mixed\".col", false, "\"Mixed\".COL"},
        {"noDot", true, "NODOT"},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSpecWordCodeAssistent(QString::fromUtf8(c.word), c.cut), QString::fromUtf8(c.normalised))
            << c.word;
}

TEST_F(CodeAssistCache, CandidateEntriesAreFoundWithoutRegardToCaseAndStoredWhole)
{
    const QString longName = QString(200, QLatin1Char('X'));
    SaveCodeAssistentDataToCache(QStringLiteral("emp."), QStringLiteral("SCOTT"), QStringLiteral("EMP"), QString(),
                                 igTable, Rows({{"empno", "number(4)"}, {"ename", "varchar2(10)"}}));
    SaveCodeAssistentDataToCache(QStringLiteral("x."), QStringLiteral("scott"), longName, QString(), igTable,
                                 Rows({{"c", "date"}}));
    const int id = CheckCodeAssistentDataInCache(QStringLiteral("scott"), QStringLiteral("Emp"), QString(), igTable);
    ASSERT_GT(id, 0);
    EXPECT_EQ(CheckCodeAssistentDataInCache(QStringLiteral("SCOTT"), QStringLiteral("EMP"), QString(), igView), 0);
    EXPECT_EQ(Names(Cached(id)), (QStringList{"empno", "ename"}));
    EXPECT_GT(CheckCodeAssistentDataInCache(QStringLiteral("scott"), longName.toLower(), QString(), igTable), 0);

    db::TMemTableEh* spr = DM->MT_Cache_Spr;
    ASSERT_EQ(spr->RecordCount(), 2);
    spr->First();
    EXPECT_EQ(spr->FieldByName("WordForSearch")->AsString(), "EMP");
    EXPECT_EQ(spr->FieldByName("UserName")->AsString(), "SCOTT");
    EXPECT_EQ(spr->FieldByName("ObjName")->AsString(), "EMP");
    EXPECT_EQ(spr->FieldByName("FieldCode")->AsInteger(), int(igTable));
    EXPECT_TRUE(spr->FieldByName("ExistRecords")->AsBoolean());
    EXPECT_FALSE(spr->FieldByName("OnlyDescription")->AsBoolean());
    EXPECT_EQ(spr->FieldByName("DateTimeRefresh")->AsDateTime(), Clock);
    spr->Next();
    EXPECT_EQ(spr->FieldByName("ObjName")->AsString(), longName);
    EXPECT_EQ(DM->MT_Cache_Data->RecordCount(), 3);
}

// An entry is rewritten only when whether it has rows changed and it has aged past the expiry.
TEST_F(CodeAssistCache, RewriteRule)
{
    const QString u = QStringLiteral("SCOTT"), o = QStringLiteral("T");
    SaveCodeAssistentDataToCache(QStringLiteral("t."), u, o, QString(), igTable, {});
    const int id = CheckCodeAssistentDataInCache(u, o, QString(), igTable);
    EXPECT_TRUE(Cached(id).isEmpty());

    Clock = Clock.addSecs(14 * 60);
    SaveCodeAssistentDataToCache(QStringLiteral("t."), u, o, QString(), igTable, Rows({{"a", "number"}}));
    EXPECT_TRUE(Cached(id).isEmpty()) << "younger than the expiry";

    Clock = Clock.addSecs(60);
    SaveCodeAssistentDataToCache(QStringLiteral("t."), u, o, QString(), igTable, Rows({{"a", "number"}}));
    EXPECT_EQ(Names(Cached(id)), QStringList{"a"});
    EXPECT_EQ(CheckCodeAssistentDataInCache(u, o, QString(), igTable), id);

    Clock = Clock.addSecs(3600);
    SaveCodeAssistentDataToCache(QStringLiteral("t."), u, o, QString(), igTable, Rows({{"b", "number"}}));
    EXPECT_EQ(Names(Cached(id)), QStringList{"a"}) << "rows kept while it has rows";
    EXPECT_EQ(DM->MT_Cache_Spr->RecordCount(), 1);
    EXPECT_EQ(DM->MT_Cache_Data->RecordCount(), 1);
}

TEST_F(CodeAssistCache, WordEntriesAndOwnersObjects)
{
    SaveCodeAssistentDataToCacheOnlyDescription(QStringLiteral("e"), QStringLiteral("SCOTT"), QStringLiteral("EMP"),
                                                QString(), igTable);
    SaveCodeAssistentDataToCacheOnlyDescription(QStringLiteral(".e."), QStringLiteral("SCOTT"), QStringLiteral("EMP"),
                                                QString(), igTable);
    EXPECT_EQ(DM->MT_Cache_Spr->RecordCount(), 1) << "a word and its answer are kept once";
    QString user, obj, member;
    TObjectTypeIg kind = igUnknown;
    ASSERT_TRUE(CheckWordInCache(QStringLiteral("..E"), user, obj, member, kind, false));
    EXPECT_EQ(user, "SCOTT");
    EXPECT_EQ(obj, "EMP");
    EXPECT_EQ(kind, igTable);
    EXPECT_TRUE(CheckWordInCache(QStringLiteral("e.na"), user, obj, member, kind, true)) << "completing cuts";
    EXPECT_FALSE(CheckWordInCache(QStringLiteral("e.na"), user, obj, member, kind, false));

    // The user's object list answers names of the user and "owner.name".
    SaveCodeAssistentDataToCache(QStringLiteral("SCOTT"), QStringLiteral("SCOTT"), QStringLiteral("SCOTT"), QString(),
                                 igUser, Rows({{"dept", "table"}, {"pkg", "package"}, {"odd", "no kind"}}));
    ASSERT_TRUE(CheckWordInCache(QStringLiteral("Dept"), user, obj, member, kind, false));
    EXPECT_EQ(user, "SCOTT");
    EXPECT_EQ(obj, "DEPT");
    EXPECT_EQ(kind, igTable);
    ASSERT_TRUE(CheckWordInCache(QStringLiteral("scott.pkg"), user, obj, member, kind, false));
    EXPECT_EQ(kind, igPackage);
    EXPECT_FALSE(CheckWordInCache(QStringLiteral("odd"), user, obj, member, kind, false));
    EXPECT_FALSE(CheckWordInCache(QStringLiteral("hr.dept"), user, obj, member, kind, false));

    EXPECT_EQ(CheckObjByOwnInCache(QStringLiteral("scott"), QStringLiteral("emp")), igTable) << "by its entry";
    EXPECT_EQ(CheckObjByOwnInCache(QStringLiteral("SCOTT"), QStringLiteral("pkg")), igPackage) << "by the list";
    EXPECT_EQ(CheckObjByOwnInCache(QStringLiteral("HR"), QStringLiteral("pkg")), igUnknown);
}

TEST_F(CodeAssistCache, StringListsInOrder)
{
    const QString key = QStringLiteral("scott.pkg\r\nproc");
    EXPECT_FALSE(CheckWordInCacheSL(key));
    SaveToCacheSL(key, {});
    EXPECT_FALSE(CheckWordInCacheSL(key)) << "an empty answer is asked again";
    const QString item = QString(200, QLatin1Char('p'));
    SaveToCacheSL(key, {QStringLiteral("(a number)"), QStringLiteral("(b varchar2)"), item});
    EXPECT_TRUE(CheckWordInCacheSL(QStringLiteral(" SCOTT.PKG.PROC ")));
    QStringList got{QStringLiteral("first")};
    LoadFromCacheSL(key, got);
    EXPECT_EQ(got, (QStringList{"first", "(a number)", "(b varchar2)", item}));
    QString user, obj, member;
    TObjectTypeIg kind = igUnknown;
    EXPECT_FALSE(CheckWordInCache(QStringLiteral("scott.pkg.proc"), user, obj, member, kind, false));
    DM->MT_Cache_Spr->First();
    EXPECT_EQ(DM->MT_Cache_Spr->FieldByName("WordForSearch")->AsString(), "<kestrinSL>SCOTT.PKG.PROC");
    EXPECT_TRUE(DM->MT_Cache_Spr->FieldByName("FieldCode")->IsNull());
}

TEST_F(CodeAssistCache, SwitchedOffStoresAndFindsNothing)
{
    SaveToCacheSL(QStringLiteral("k"), {QStringLiteral("v")});
    Prefs().Set(Pref::CBCodeAssistantUseCache, false);
    EXPECT_FALSE(CheckWordInCacheSL(QStringLiteral("k")));
    SaveToCacheSL(QStringLiteral("k2"), {QStringLiteral("v")});
    SaveCodeAssistentDataToCache(QStringLiteral("t."), QStringLiteral("SCOTT"), QStringLiteral("T"), QString(), igTable,
                                 Rows({{"a", "number"}}));
    SaveCodeAssistentDataToCacheOnlyDescription(QStringLiteral("t"), QStringLiteral("SCOTT"), QStringLiteral("T"),
                                                QString(), igTable);
    EXPECT_EQ(DM->MT_Cache_Spr->RecordCount(), 1);
    QStringList got;
    LoadFromCacheSL(QStringLiteral("k"), got);
    EXPECT_TRUE(got.isEmpty());
    Prefs().Set(Pref::CBCodeAssistantUseCache, true);
    EXPECT_TRUE(CheckWordInCacheSL(QStringLiteral("k"))) << "what the tables still hold answers again";
}

TEST_F(CodeAssistCache, EmptyingForgetsEverything)
{
    SaveToCacheSL(QStringLiteral("k"), {QStringLiteral("v")});
    SaveCodeAssistentDataToCache(QStringLiteral("t."), QStringLiteral("SCOTT"), QStringLiteral("T"), QString(), igTable,
                                 Rows({{"a", "number"}}));
    UDM::Cache_SimpleQuery_s = QStringLiteral("('SCOTT','T')");
    UDM::ClearCasheUserObjects();
    EXPECT_FALSE(CheckWordInCacheSL(QStringLiteral("k")));
    EXPECT_EQ(CheckCodeAssistentDataInCache(QStringLiteral("SCOTT"), QStringLiteral("T"), QString(), igTable), 0);
    EXPECT_TRUE(UDM::Cache_SimpleQuery_s.isEmpty());
    // New entries after the emptying number from 1 again and are found.
    SaveToCacheSL(QStringLiteral("k"), {QStringLiteral("w")});
    QStringList got;
    LoadFromCacheSL(QStringLiteral("k"), got);
    EXPECT_EQ(got, QStringList{"w"});
}

} // namespace
