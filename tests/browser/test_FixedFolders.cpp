// The folders that are no list of one kind: recent objects and their file, the recycle bin,
// users with their account states and schema folders, roles, profiles, tablespaces, jobs, the
// scheduler and user-defined folders.

#include "ObjectBrowserFixture.h"

#include <QComboBox>

#include "support/FileBytes.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCol;

namespace {

class SpecialFolders : public testsupport::TObjectBrowserFixture {
protected:
    TObjNode* Load(const char* folder)
    {
        TObjNode* n = Root(QString::fromLatin1(folder));
        Frm->RefreshNodeRecords(n);
        return n;
    }
    QString RecentFile() const { return QDir(Settings.path()).filePath(QStringLiteral("ListRecentObjects.dat")); }
    // A new browser over the same settings folder (the old one ends, writing its list).
    void Remake()
    {
        // The old browser must be gone first: its end writes the file that the new one reads.
        delete Frm;
        Frm = new TFrmObjects();
        // The global pointer has to follow, as code that goes through it must reach the new
        // browser.
        FrmObjects = Frm;
    }
    static TStandinCol C(const char* name) { return {QString::fromLatin1(name)}; }
    // Sets the where and order of a user-defined row.
    static void SetCondition(int id, const QVariant& where, const QVariant& orderBy)
    {
        db::TMemTableEh* t = DM_Pref->MT_Objects;
        ASSERT_TRUE(t->Locate(QStringLiteral("ID"), id));
        t->Edit();
        t->FieldByName(QStringLiteral("Where"))->SetValue(where);
        t->FieldByName(QStringLiteral("OrderBy"))->SetValue(orderBy);
        t->Post();
    }
};

TEST_F(SpecialFolders, RecentObjectsAreCheckedWithOneQuery)
{
    ConnectMain();
    RunDemoSchema();
    Frm->UpdateUsersListCB();
    // Four lines, of which one is no entry and one names a view that the demo schema does not
    // have.
    testsupport::WriteBytes(RecentFile(), "TABLE;SCOTT;CUSTOMERS\r\nVIEW;SCOTT;OLD_VIEW\r\nno entry\r\nVIEW;SCOTT;CUSTOMER_ORDERS\r\n");
    Remake();
    // The new form has its own users list, so it is filled again after Remake.
    Frm->UpdateUsersListCB();
    EXPECT_EQ(Frm->FListRecentObjects.size(), 4);
    Server->ClearLog();
    TObjNode* recent = Root("Recent objects");
    Expand(recent);
    // OLD_VIEW is missing because the server does not return it, and "no entry" because it cannot
    // be asked for.
    EXPECT_EQ(Captions(recent), QStringList({"CUSTOMERS", "CUSTOMER_ORDERS"}));
    EXPECT_EQ(recent->Children[0]->Data.ObjectType, igTable);
    EXPECT_EQ(recent->Children[1]->Data.ObjectType, igView);
    EXPECT_EQ(recent->Children[0]->Data.ObjectOwner, "SCOTT");
    ASSERT_EQ(Queries().size(), 1);
    // The pairs keep the order of the file, and the line that is no entry is left out.
    EXPECT_TRUE(Queries()[0].endsWith(QStringLiteral("in (('TABLE','SCOTT','CUSTOMERS'),('VIEW','SCOTT','OLD_VIEW'),"
                                                     "('VIEW','SCOTT','CUSTOMER_ORDERS'))")))
        << Queries()[0].toStdString();
    // The dropped entry stays in the list and the file.
    EXPECT_EQ(Frm->FListRecentObjects.size(), 4);
    Frm->AddIntoRecentObjects(igTable, QStringLiteral("SCOTT"), QStringLiteral("ORDERS"));
    // The open folder takes the new object at its end, while the list and the file take it at
    // their top, as the bytes below show.
    EXPECT_EQ(Captions(recent).last(), "ORDERS");
    // Ending the browser writes the file that is compared next.
    Remake();
    EXPECT_EQ(testsupport::ReadBytes(RecentFile()),
              "TABLE;SCOTT;ORDERS\r\nTABLE;SCOTT;CUSTOMERS\r\nVIEW;SCOTT;OLD_VIEW\r\nno entry\r\nVIEW;SCOTT;CUSTOMER_ORDERS\r\n");
}

TEST_F(SpecialFolders, TheRecentFileKeepsEveryNameAndTheStoredEntries)
{
    // A run that never shows the folder keeps what was stored, and adds to it.
    testsupport::WriteBytes(RecentFile(), "TABLE;SCOTT;OLD\r\n");
    Remake();
    // Nothing was added in the first run, so its end must leave the stored bytes as they were.
    EXPECT_EQ(testsupport::ReadBytes(RecentFile()), "TABLE;SCOTT;OLD\r\n");
    Frm->AddIntoRecentObjects(igTable, QStringLiteral("SCOTT"), QStringLiteral("ÄRGER_Ω"));
    Frm->AddIntoRecentObjects(igView, QStringLiteral("O'NEIL"), QStringLiteral("V"));
    Remake();
    // Newest first, and in UTF-8, so names outside Latin-1 such as the one with Ω survive.
    EXPECT_EQ(testsupport::ReadBytes(RecentFile()), QStringLiteral("VIEW;O'NEIL;V\r\nTABLE;SCOTT;ÄRGER_Ω\r\nTABLE;SCOTT;OLD\r\n").toUtf8());
    EXPECT_EQ(Frm->FListRecentObjects, (QStringList{"VIEW;O'NEIL;V", "TABLE;SCOTT;ÄRGER_Ω", "TABLE;SCOTT;OLD"}));
    // Quotes inside a name are doubled in the query.
    ConnectMain();
    Frm->UpdateUsersListCB();
    Server->ClearLog();
    // None of the three objects exists on this server, so the folder is empty although the query
    // has run.
    EXPECT_TRUE(Load("Recent objects")->Children.empty());
    ASSERT_EQ(Queries().size(), 1);
    EXPECT_TRUE(Queries()[0].contains(QStringLiteral("('VIEW','O''NEIL','V')"))) << Queries()[0].toStdString();

    // A missing file leaves the list empty, and an empty list asks nothing.
    Frm->FListRecentObjects.clear();
    Remake();
    // Removed while a browser is running: the end of that browser in the next Remake must not
    // create the file again.
    ASSERT_TRUE(QFile::remove(RecentFile()));
    Remake();
    EXPECT_FALSE(QFile::exists(RecentFile()));
    EXPECT_TRUE(Frm->FListRecentObjects.isEmpty());
    Frm->UpdateUsersListCB();
    Server->ClearLog();
    EXPECT_TRUE(Load("Recent objects")->Children.empty());
    // Without this shortcut the query would have an empty IN list, which Oracle refuses.
    EXPECT_TRUE(Queries().isEmpty());

    // An unreadable file (here a folder of that name) leaves the list empty too.
    ASSERT_TRUE(QDir(Settings.path()).mkdir(QStringLiteral("ListRecentObjects.dat")));
    Remake();
    EXPECT_TRUE(Frm->FListRecentObjects.isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(SpecialFolders, RecycleBinOfTheDbaViewOrTheUsersOwn)
{
    ConnectMain();
    Frm->UpdateUsersListCB();
    // The stand-in drops at once: its recycle bins are empty.
    EXPECT_TRUE(Load("Recycle bin")->Children.empty());
    Server->OnMatch(QStringLiteral("dba_recyclebin"),
                    TStandinAnswer::Query({C("ORIGINAL_NAME"), C("OBJECT_NAME"), C("OWNER")}, {{"T1", "BIN$a==$0", "HR"}}));
    TObjNode* bin = Load("Recycle bin");
    // The caption joins the original name and the name in the bin.
    ASSERT_EQ(Captions(bin), QStringList({"T1  -  BIN$a==$0"}));
    EXPECT_EQ(bin->Children[0]->Data.ObjectOwner, "HR");
    // The name is stored with its quotes, since Oracle does not accept the equals signs in an
    // unquoted name.
    EXPECT_EQ(bin->Children[0]->Data.ObjectName, "\"BIN$a==$0\"");
    // The original name is kept apart here, so it need not be cut out of the caption.
    EXPECT_EQ(bin->Children[0]->Data.ObjectDopInf, "T1");
    EXPECT_EQ(bin->Children[0]->Data.ObjectType, igRecycle_Bin_Table);

    // Registered for the same text as before, this answer now takes the place of the row T1.
    Server->OnMatch(QStringLiteral("dba_recyclebin"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    // The user's own view is answered without an OWNER column, so the owner must come from the
    // connection, here SCOTT. The handler's id is kept to remove it later.
    const int own = Server->OnMatch(QStringLiteral("user_recyclebin"),
                                    TStandinAnswer::Query({C("ORIGINAL_NAME"), C("OBJECT_NAME")}, {{"T2", "BIN$b==$0"}}));
    bin = Load("Recycle bin");
    ASSERT_EQ(Captions(bin), QStringList({"T2  -  BIN$b==$0"}));
    EXPECT_EQ(bin->Children[0]->Data.ObjectOwner, "SCOTT");
    Frm->CBUsersList->setCurrentText(QStringLiteral("<ALL USERS>"));
    // With all users chosen the owner goes in front, even though the row came from the user's own
    // view.
    EXPECT_EQ(Captions(Load("Recycle bin")), QStringList({"SCOTT.T2  -  BIN$b==$0"}));
    EXPECT_TRUE(Ui.Messages.isEmpty());

    // Both refused: the message and the query, the folder unloaded.
    Server->RemoveHandler(own);
    Server->OnMatch(QStringLiteral("user_recyclebin"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    EXPECT_ANY_THROW(Frm->RefreshNodeRecords(Root("Recycle bin")));
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages[0].Text.contains(QStringLiteral("ORA-00942")));
    // The query follows the server's message on a new line, and it is the one for the fallback
    // view, the last that was tried.
    EXPECT_TRUE(Ui.Messages[0].Text.contains(QStringLiteral("\r\nselect original_name,object_name from sys.user_recyclebin")))
        << Ui.Messages[0].Text.toStdString();
}

TEST_F(SpecialFolders, UsersShowTheirAccountStates)
{
    ConnectMain();
    Frm->UpdateUsersListCB();
    // The status text decides the state: with both words present the combined state wins, and the
    // additions GRACE and TIMED make no difference. PUBLIC has a null status and counts as normal.
    const struct {
        const char* User;
        const char* Status;
        TObjectStateIg State;
    } cases[] = {
        {"A_BOTH", "EXPIRED & LOCKED", osigLockedAndExpired}, {"B_GRACE", "EXPIRED(GRACE)", osigExpired},
        {"C_TIMED", "LOCKED(TIMED)", osigLocked},             {"D_OPEN", "OPEN", osigNormal},
        {"PUBLIC", nullptr, osigNormal},
    };
    QList<QVariantList> rows;
    // A null pointer becomes a null value and not an empty text, as a database null would arrive.
    for (const auto& c : cases) rows << QVariantList{QString::fromLatin1(c.User), c.Status ? QVariant(QString::fromLatin1(c.Status)) : QVariant()};
    Server->OnMatch(QStringLiteral("dba_users"), TStandinAnswer::Query({C("USERNAME"), C("ACCOUNT_STATUS")}, rows));
    TObjNode* users = Load("Users");
    // The loop below indexes children and cases alike, so a differing count has to stop the test
    // here.
    ASSERT_EQ(users->Children.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TtnData& d = users->Children[i]->Data;
        EXPECT_EQ(d.Caption, QLatin1String(cases[i].User));
        EXPECT_EQ(d.ObjectType, igUser);
        EXPECT_EQ(d.ObjectState, cases[i].State) << cases[i].User;
        // The icon depends on the state too, so a locked user can be told from an open one in the
        // tree.
        EXPECT_EQ(d.ImageIndex, UObjectTypes::GetObjectDefImageIndex(igUser, cases[i].State)) << cases[i].User;
    }
    // Without the DBA view: all users, every one plain, PUBLIC among them.
    Server->OnMatch(QStringLiteral("dba_users"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    users = Load("Users");
    EXPECT_TRUE(Captions(users).contains(QStringLiteral("SCOTT")));
    EXPECT_TRUE(Captions(users).contains(QStringLiteral("PUBLIC")));
    // The fallback gives no account status, so no user may be shown as locked or expired.
    for (const auto& u : users->Children) EXPECT_EQ(u->Data.ObjectState, osigNormal);
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

TEST_F(SpecialFolders, AUserNodeHoldsTheVisibleSchemaFolders)
{
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    // Hiding the folder in the table must also take it out of the folders below a user.
    ASSERT_TRUE(t->Locate(QStringLiteral("OriginalName"), QStringLiteral("Views")));
    t->Edit();
    t->FieldByName(QStringLiteral("Visible"))->SetValue(false);
    t->Post();
    AddFolderRow({-5, QStringLiteral("Mine"), QStringLiteral("Tables"), true, 50, 0});
    // Redrawn before the Users root is fetched below, so the new node hangs in the current tree.
    Frm->DrawObjectsTree();
    TtnData d;
    d.ObjectName = QStringLiteral("HR");
    TObjNode* hr = Frm->AddTreeItem(QStringLiteral("HR"), igUser, Root("Users"), &d, osigNormal);
    // There is no connection yet: the folders below a user come from the folder table and need no
    // query.
    Frm->RefreshNodeRecords(hr);
    const QStringList folders = Captions(hr);
    for (const char* shown : {"Tables", "Packages", "Database links", "DBMS_Jobs", "DBMS_Scheduler", "Constraints"})
        EXPECT_TRUE(folders.contains(QLatin1String(shown))) << shown << " in " << folders.join(',').toStdString();
    // Views is missing because it was hidden above, Mine because it is user-defined. The others do
    // not belong to one schema's folders here, visible or not.
    for (const char* never : {"Views", "Recycle bin", "Users", "Queues", "Mine", "Recent objects", "Roles"})
        EXPECT_FALSE(folders.contains(QLatin1String(never))) << never;
    EXPECT_EQ(Child(hr, QStringLiteral("Tables"))->Data.ObjectType, igTables);
    // Below it the folders read that user's objects.
    ConnectMain();
    Run({"create user hr", "create table hr.regions (id number)"});
    TObjNode* tables = Child(hr, QStringLiteral("Tables"));
    Frm->RefreshNodeRecords(tables);
    // The connected user is not HR, so the caption carries the owner. That the table is found at
    // all shows that the folder takes its schema from the user node above it.
    EXPECT_EQ(Captions(tables), QStringList({"HR.REGIONS"}));
}

TEST_F(SpecialFolders, RolesProfilesAndTablespaces)
{
    // The default folder table has no profiles folder: the user adds it.
    AddFolderRow({17, QStringLiteral("Profiles"), QStringLiteral("Profiles"), true, 30, 0});
    Frm->DrawObjectsTree();
    ConnectMain();
    Run({"create role shop_reader"});
    // Done after connecting, as the list is filled for the session in use.
    Frm->UpdateUsersListCB();
    TObjNode* roles = Load("Roles");
    EXPECT_TRUE(Captions(roles).contains(QStringLiteral("SHOP_READER"))) << Captions(roles).join(',').toStdString();
    EXPECT_EQ(Child(roles, QStringLiteral("SHOP_READER"))->Data.ObjectType, igRole);
    TObjNode* profiles = Load("Profiles");
    ASSERT_NE(profiles, nullptr);
    EXPECT_EQ(profiles->Data.ObjectType, igProfiles);
    EXPECT_EQ(Captions(profiles), QStringList({"DEFAULT"}));
    EXPECT_EQ(profiles->Children[0]->Data.ObjectType, igProfile);
    TObjNode* spaces = Load("Tablespaces");
    // The names come in alphabetical order, so the comparison can be exact.
    EXPECT_EQ(Captions(spaces), QStringList({"SYSAUX", "SYSTEM", "TEMP", "USERS"}));
    EXPECT_EQ(spaces->Children[0]->Data.ObjectType, igTablespace);
}

TEST_F(SpecialFolders, JobsShowTheFirstLineOfTheirText)
{
    ConnectMain();
    Frm->UpdateUsersListCB();
    // Loaded with no handler in place, the folder is empty and raises no error.
    EXPECT_TRUE(Load("DBMS_Jobs")->Children.empty());
    Server->OnMatch(QStringLiteral("dba_jobs"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Server->OnMatch(QStringLiteral("all_jobs"),
                    TStandinAnswer::Query({C("SCHEMA_USER"), C("JOB"), C("WHAT")},
                                          {{"SCOTT", "42", "\r\n  \t begin purge; end;\r\nnext line"}, {"SCOTT", "43", "a;\nb;"}}));
    // The load above may have settled which views can be used, so the flags are reset to have the
    // DBA view tried again.
    UseDBAViews.Reset();
    Server->ClearLog();
    TObjNode* jobs = Load("DBMS_Jobs");
    EXPECT_EQ(Captions(jobs), QStringList({"\"42\" begin purge; end;", "\"43\" a;\nb;"}));
    EXPECT_EQ(jobs->Children[0]->Data.ObjectName, "42");
    EXPECT_EQ(jobs->Children[0]->Data.ObjectType, igDBMS_Job);
    EXPECT_FALSE(UseDBAViews.FDBA_Jobs_available);
    EXPECT_TRUE(Ui.Messages.isEmpty());
    // The refused query is logged as well: the first went to dba_jobs, the second to all_jobs.
    ASSERT_EQ(Queries().size(), 2);
    // The fallback is narrowed to the session's own jobs in the query itself.
    EXPECT_TRUE(Queries()[1].contains(QStringLiteral(" and SCHEMA_USER = user"))) << Queries()[1].toStdString();
}

TEST_F(SpecialFolders, TheSchedulerFolders)
{
    // Works before ConnectMain, as the seven subfolders are fixed and not read from the server.
    TObjNode* scheduler = Load("DBMS_Scheduler");
    EXPECT_EQ(Captions(scheduler),
              QStringList({"Chains", "Jobs", "Job classes", "Programs", "Schedules", "Windows", "Windows groups"}));
    ConnectMain();
    Frm->UpdateUsersListCB();
    // Loaded again for the connected session, and the subfolders used below are taken from this
    // result.
    scheduler = Load("DBMS_Scheduler");
    // A new database has only Oracle's default job class.
    for (const auto& f : scheduler->Children) {
        Frm->RefreshNodeRecords(f.get());
        EXPECT_EQ(Captions(f.get()), f->Data.Caption.startsWith(QLatin1String("Job classes")) ? QStringList{"DEFAULT_JOB_CLASS"} : QStringList())
            << f->Data.Caption.toStdString();
    }
    // One job of another user and one of the connected user, one disabled and one enabled, so that
    // one answer covers both the owner prefix and the state.
    Server->OnMatch(QStringLiteral("all_scheduler_jobs"),
                    TStandinAnswer::Query({C("OWNER"), C("JOB_NAME"), C("ENABLED")}, {{"HR", "J1", "FALSE"}, {"SCOTT", "J2", "TRUE"}}));
    Server->OnMatch(QStringLiteral("all_scheduler_groups"), TStandinAnswer::Query({C("OWNER"), C("GROUP_NAME")}, {{"SYS", "G1"}}));
    TObjNode* jobs = Child(scheduler, QStringLiteral("Jobs"));
    Frm->RefreshNodeRecords(jobs);
    // HR is put in front because the job is not the connected user's, while SCOTT's own job stands
    // bare.
    EXPECT_EQ(Captions(jobs), QStringList({"HR.J1", "J2"}));
    // ENABLED arrives as text, and FALSE gives the disabled state.
    EXPECT_EQ(jobs->Children[0]->Data.ObjectState, osigDisable);
    EXPECT_EQ(jobs->Children[1]->Data.ObjectState, osigNormal);
    EXPECT_EQ(jobs->Children[0]->Data.ObjectType, igJob);
    TObjNode* groups = Child(scheduler, QStringLiteral("Windows groups"));
    Frm->RefreshNodeRecords(groups);
    // A group's caption has no owner although SYS is not the connected user. The owner is still
    // kept in the node's data.
    EXPECT_EQ(Captions(groups), QStringList({"G1"}));
    EXPECT_EQ(groups->Children[0]->Data.ObjectOwner, "SYS");
}

TEST_F(SpecialFolders, UserDefinedFolders)
{
    // The row starts without a condition, which the first part of the test relies on.
    AddFolderRow({-6, QStringLiteral("Only tables"), QString(), true, 60, 0});
    Frm->DrawObjectsTree();
    ConnectMain();
    RunDemoSchema();
    Frm->UpdateUsersListCB();
    TObjNode* mine = Root("Only tables");
    // Expanded through the tree, as a user would do it, so the refusal shows as a message.
    Frm->Tree()->expand(Frm->Model->Index(mine));
    EXPECT_EQ(Ui.Texts(), QStringList({"Where clause for this user defined folder is empty."}));
    // The folder must not count as loaded, or it would stay empty after a condition has been set.
    EXPECT_FALSE(mine->Data.bRefreshed);

    // The descending order puts ORDERS before CUSTOMERS, the reverse of the alphabetical order, so
    // the result shows that the stored order is used.
    SetCondition(-6, QStringLiteral("object_type = 'TABLE' and owner = user"), QStringLiteral("object_name desc"));
    Frm->RefreshNodeRecords(mine);
    EXPECT_EQ(Captions(mine), QStringList({"ORDERS", "CUSTOMERS"}));
    // The folder has no single type, so a node takes its type from the OBJECT_TYPE column of its
    // row.
    EXPECT_EQ(mine->Children[0]->Data.ObjectType, igTable);
    EXPECT_EQ(mine->Children[0]->Data.ImageIndex, UObjectTypes::GetObjectDefImageIndex(igTable, osigNormal));
    Frm->CBUsersList->setCurrentText(QStringLiteral("<ALL USERS>"));
    // Choosing another user reloads the folder by itself, with no call of RefreshNodeRecords in
    // between.
    EXPECT_EQ(Captions(mine), QStringList({"SCOTT.ORDERS", "SCOTT.CUSTOMERS"}));

    // Below a database link the condition reads the linked database's objects.
    TtnData link;
    link.ObjectName = QStringLiteral("REMOTE");
    // Added without a parent, the link is a top node, and refreshing it creates the folders below.
    TObjNode* remote = Frm->AddTreeItem(QStringLiteral("REMOTE"), igDatabase_Link, nullptr, &link, osigNormal);
    Frm->RefreshNodeRecords(remote);
    TObjNode* remoteMine = Child(remote, QStringLiteral("Only tables"));
    ASSERT_NE(remoteMine, nullptr);
    // The handler matches just a query that carries the link's name, so the row HR.JOBS proves
    // that the linked database was asked.
    Server->OnMatch(QStringLiteral("all_objects@REMOTE"), TStandinAnswer::Query({C("OWNER"), C("OBJECT_NAME"), C("STATUS"), C("OBJECT_TYPE")},
                                                                               {{"HR", "JOBS", "VALID", "TABLE"}}));
    Frm->RefreshNodeRecords(remoteMine);
    EXPECT_EQ(Captions(remoteMine), QStringList({"HR.JOBS"}));

    // A condition the server refuses: its message and the query.
    Ui.Messages.clear();
    SetCondition(-6, QStringLiteral("no_such_column = 1"), QVariant());
    EXPECT_ANY_THROW(Frm->RefreshNodeRecords(mine));
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages[0].Text.contains(QStringLiteral("ORA-00904"))) << Ui.Messages[0].Text.toStdString();
    // The condition is put in brackets, and with a null order the statement ends right after it.
    EXPECT_TRUE(Ui.Messages[0].Text.endsWith(
        QStringLiteral("\r\nselect owner, object_name, status, object_type from sys.all_objects where (no_such_column = 1)")))
        << Ui.Messages[0].Text.toStdString();
}

} // namespace
