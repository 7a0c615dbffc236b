// The reference lists of DM_SPR: users, roles, links and directories read from the
// dictionary, and the fixed vocabulary of the code assistant.

#include "support/DictionaryFixture.h"

#include "platform/data/MemTableEh.h"

namespace {

class ReferenceLists : public testsupport::TDictionaryFixture {};

// Collects one field of every row in the dataset's current order. The cursor ends on the first
// row, not where it stood before the call, so a caller that needs its position must locate it
// again.
QStringList Column(db::TDataSet* t, const char* field)
{
    QStringList out;
    for (t->First(); !t->Eof(); t->Next()) out << t->FieldByName(QString::fromLatin1(field))->AsString();
    t->First();
    return out;
}

TEST_F(ReferenceLists, FixedVocabularyAndItsKindWords)
{
    EXPECT_EQ(DM_SPR->MT_Keywords->RecordCount(), 0);   // written at the first use, not at start-up
    DM_SPR->EnsureRows();
    const QStringList keywords = Column(DM_SPR->MT_Keywords, "Name");
    EXPECT_TRUE(keywords.contains(QStringLiteral("select")));
    EXPECT_TRUE(keywords.contains(QStringLiteral("no_data_found")));
    EXPECT_FALSE(keywords.contains(QStringLiteral("varchar2"))) << "data types have a list of their own";
    // Counted from the end, positions 16 and 15 hold $IF and $THEN, so the conditional compilation
    // words form the tail of the list. The next check pins its last entry.
    EXPECT_EQ(keywords.mid(keywords.size() - 16, 2), (QStringList{QStringLiteral("$IF"), QStringLiteral("$THEN")}));
    EXPECT_EQ(keywords.last(), QStringLiteral("$$NLS_LENGTH_SEMANTICS"));
    EXPECT_EQ(DM_SPR->MT_DataTypes->RecordCount(), 46);
    EXPECT_EQ(DM_SPR->MT_SQLFunctions->RecordCount(), 167);
    EXPECT_EQ(DM_SPR->MT_Template->RecordCount(), 15);
    // Locate also moves the cursor to the row it finds, and the following line reads that row's
    // Type.
    EXPECT_TRUE(DM_SPR->MT_DataDictionaryViews->Locate(QStringLiteral("Name"), QStringLiteral("DUAL"), db::loCaseInsensitive));
    EXPECT_EQ(DM_SPR->MT_DataDictionaryViews->FieldByName(QStringLiteral("Type"))->AsString(), QStringLiteral("table"));
    // The kind words are absent until InitMTSpr writes them. Its second call must not add rows:
    // Column returns every row, so a doubled table would give twice the size taken at the start.
    EXPECT_TRUE(Column(DM_SPR->MT_Keywords, "Type").filter(QStringLiteral("Keyword")).isEmpty());
    DM_SPR->InitMTSpr();
    DM_SPR->InitMTSpr();
    EXPECT_EQ(Column(DM_SPR->MT_Keywords, "Type").filter(QStringLiteral("Keyword")).size(), keywords.size());
    EXPECT_EQ(Column(DM_SPR->MT_DataTypes, "Type").filter(QStringLiteral("Data Type")).size(), 46);
}

TEST_F(ReferenceLists, WithoutAConnectionTheListsStayEmptyAndNothingIsAsked)
{
    // Without a session the loaders return quietly. They raise no exception, send no statement and
    // show no message, so callers may use them before a logon. PUBLIC does not depend on the query
    // and is there even now.
    DM_SPR->LoadDBLinksList();
    DM_SPR->LoadRolesList();
    DM_SPR->LoadDirectories();
    EXPECT_TRUE(DM_SPR->DBLinksList.isEmpty());
    EXPECT_FALSE(DM_SPR->IsRole(QStringLiteral("DBA")));
    EXPECT_TRUE(DM_SPR->DirectoryList.isEmpty());
    EXPECT_EQ(DM_SPR->GetUsersAndRoles(), QString());
    EXPECT_EQ(DM_SPR->UsersListWithPublic(), QStringLiteral("PUBLIC"));
    EXPECT_TRUE(Executed().isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(ReferenceLists, UsersRolesLinksAndDirectoriesFromTheDictionary)
{
    ConnectMain();
    // The names are created out of order and in mixed case. That way the sorted, upper-case lists
    // expected below cannot simply be the order and spelling of creation.
    Run({"create user ann", "create role app_read", "create role App_Admin", "create database link zeta using 'z'",
         "create database link Alpha using 'a'", "create database link beta using 'b'", "create directory d1 as '/d1'",
         "create directory d0 as '/d0'"});
    // Opening the query is what fills UsersList. Once it is closed again, the list with PUBLIC
    // shrinks to that single entry.
    DM_SPR->QUsers->Open();
    QStringList users = DM_SPR->UsersList;   // in the query's order
    users.sort();
    EXPECT_EQ(users, (QStringList{QStringLiteral("ANN"), QStringLiteral("SCOTT"), QStringLiteral("SYS"), QStringLiteral("SYSTEM")}));
    EXPECT_EQ(DM_SPR->UsersListWithPublic(), DM_SPR->UsersList.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nPUBLIC"));
    DM_SPR->QUsers->Close();
    EXPECT_EQ(DM_SPR->UsersListWithPublic(), QStringLiteral("PUBLIC"));

    // Without the DBA view: the roles granted to the user, in role order.
    Server->OnMatch(QStringLiteral("(?i)sys\\.dba_roles"), dac::standin::TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    // Error 942 on the DBA view is taken as "not visible to this user", and the loader goes on to
    // user_role_privs, the last statement sent. IsRole ignores case but wants the bare role name,
    // so a name with an owner in front is not found.
    DM_SPR->LoadRolesList();
    EXPECT_TRUE(Executed().last().contains(QLatin1String("user_role_privs")));
    EXPECT_TRUE(DM_SPR->IsRole(QStringLiteral("app_read")));
    EXPECT_TRUE(DM_SPR->IsRole(QStringLiteral("APP_ADMIN")));
    EXPECT_FALSE(DM_SPR->IsRole(QStringLiteral("scott.app_read")));
    EXPECT_FALSE(DM_SPR->IsRole(QStringLiteral("ann")));

    DM_SPR->LoadDBLinksList();
    EXPECT_EQ(DM_SPR->DBLinksList, (QStringList{QStringLiteral("ALPHA"), QStringLiteral("BETA"), QStringLiteral("ZETA")}));
    // The number of statements is noted after the first load. An unchanged number after the second
    // shows that the list came from memory.
    const int asked = int(Executed().size());
    DM_SPR->LoadDBLinksList();
    EXPECT_EQ(Executed().size(), asked) << "loaded once while the query stays open";
    DM_SPR->LoadDirectories();
    EXPECT_EQ(DM_SPR->DirectoryList, QStringLiteral("D0\r\nD1"));
    // Users and roles are merged into one sorted list: APP_ADMIN and APP_READ stand between ANN
    // and SCOTT. The users are present although QUsers was closed above.
    EXPECT_EQ(DM_SPR->GetUsersAndRoles(),
              QStringLiteral("ANN\r\nAPP_ADMIN\r\nAPP_READ\r\nSCOTT\r\nSYS\r\nSYSTEM"));
}

TEST_F(ReferenceLists, AnotherRoleErrorIsShown)
{
    ConnectMain();
    // Only the missing view leads to the fallback. Error 1031 is shown in the error window and
    // then ends the load with EAbort, which tells callers that the user has already seen it.
    Server->OnMatch(QStringLiteral("(?i)sys\\.dba_roles"), dac::standin::TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
    // The answer is queued beforehand because the error window opens inside LoadRolesList.
    Ui.AnswerDialog(vcl::mrOk);
    EXPECT_THROW(DM_SPR->LoadRolesList(), rtl::EAbort);
    const QStringList shown = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QLatin1String("ORA-01031")));
}

} // namespace
