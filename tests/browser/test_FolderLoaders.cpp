// The loaders of the schema object folders on the stand-in: which views they read for which
// owner, the states and pictures of their nodes, and the rows the stand-in cannot make scripted.

#include "ObjectBrowserFixture.h"

#include <QComboBox>

#include "browser/UMenuOperationForObjectType.h"

using dac::standin::TStandinAnswer;
using dac::standin::TStandinCol;

namespace {

class FolderLoaders : public testsupport::TObjectBrowserFixture {
protected:
    void SetOwner(const char* text) { Frm->CBUsersList->setCurrentText(QString::fromLatin1(text)); }
    // Loads a root folder anew and returns it.
    TObjNode* Load(const char* folder)
    {
        TObjNode* n = Root(QString::fromLatin1(folder));
        Frm->RefreshNodeRecords(n);
        return n;
    }
    static TStandinCol C(const char* name) { return {QString::fromLatin1(name)}; }
};

TEST_F(FolderLoaders, OwnViewsAllViewsAndTheLastingDbaFallback)
{
    ConnectMain();
    Run({"create user hr", "create view v1 as select 1 x from dual", "create view hr.hv as select 1 x from dual"});
    Frm->UpdateUsersListCB();
    Server->ClearLog();
    TObjNode* views = Load("Views");
    EXPECT_EQ(Captions(views), QStringList({"V1"}));
    ASSERT_EQ(Queries().size(), 1);
    EXPECT_TRUE(Queries()[0].contains(QStringLiteral("from sys.user_objects")));
    EXPECT_TRUE(Queries()[0].endsWith(QStringLiteral("order by 2")));
    EXPECT_EQ(views->Children[0]->Data.ObjectOwner, "SCOTT");

    SetOwner("<ALL USERS>");
    EXPECT_EQ(Captions(Load("Views")), QStringList({"V1", "HR.HV"}));
    EXPECT_TRUE(Queries().last().contains(QStringLiteral("from sys.all_objects")));
    EXPECT_TRUE(Queries().last().contains(QStringLiteral("decode(owner, user, 0, 1), 1, 2")));

    // No access to the DBA view: the ALL view answers silently, for the rest of the logon.
    Prefs().Set(Pref::CBUseDBAViewsIfAvailable, true);
    UseDBAViews.Reset();
    Server->OnMatch(QStringLiteral("dba_objects"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Ui.Messages.clear();
    Server->ClearLog();
    EXPECT_EQ(Captions(Load("Views")), QStringList({"V1", "HR.HV"}));
    EXPECT_TRUE(Ui.Messages.isEmpty());
    EXPECT_FALSE(UseDBAViews.FDBA_Objects_available);
    Server->ClearLog();
    Load("Views");
    EXPECT_TRUE(Queries().filter(QStringLiteral("dba_objects")).isEmpty());
}

TEST_F(FolderLoaders, PackagesAndTriggersCarryTheirStates)
{
    ConnectMain();
    Run({"create table t (id number)",
         "create or replace package pk is procedure p; end;",
         "create or replace package only_head is procedure p; end;",
         "create or replace trigger tr_on before insert on t begin null; end;",
         "create or replace trigger tr_off before insert on t begin null; end;",
         "alter trigger tr_off disable"});
    Server->SetCompileErrors(QStringLiteral("SCOTT.PK"), {QStringLiteral("1:1:PLS-00103: bad body")});
    try {
        Run({"create or replace package body pk is procedure p is begin null; end; end;"});
    } catch (...) {
    }
    Run({"create or replace trigger tr_bad before insert on t begin null; end;", "alter trigger tr_bad disable"});
    Frm->UpdateUsersListCB();

    TObjNode* packages = Load("Packages");
    ASSERT_EQ(Captions(packages), QStringList({"ONLY_HEAD", "PK"}));
    EXPECT_EQ(packages->Children[0]->Data.ObjectState, osigNormal);
    EXPECT_EQ(packages->Children[1]->Data.ObjectState, osigInvalid);
    EXPECT_EQ(packages->Children[1]->Data.ObjectType, igPackage);

    // An invalid trigger from the objects view; the disabled ones from the triggers view.
    Server->OnMatch(QStringLiteral("from sys\\.user_objects where object_type = :t"),
                    TStandinAnswer::Query({C("OWNER"), C("OBJECT_NAME"), C("STATUS")},
                                          {{"SCOTT", "TR_BAD", "INVALID"}, {"SCOTT", "TR_OFF", "VALID"}, {"SCOTT", "TR_ON", "VALID"}}));
    TObjNode* triggers = Load("Triggers");
    ASSERT_EQ(Captions(triggers), QStringList({"TR_BAD", "TR_OFF", "TR_ON"}));
    EXPECT_EQ(triggers->Children[0]->Data.ObjectState, osigDisableAndInvalid);
    EXPECT_EQ(triggers->Children[1]->Data.ObjectState, osigDisable);
    EXPECT_EQ(triggers->Children[2]->Data.ObjectState, osigNormal);
    EXPECT_EQ(triggers->Children[1]->Data.ImageIndex, UObjectTypes::GetObjectDefImageIndex(igTrigger, osigDisable));
}

TEST_F(FolderLoaders, TablePictures)
{
    ConnectMain();
    Frm->UpdateUsersListCB();
    const QVariant null;
    Server->OnMatch(QStringLiteral("from sys\\.user_tables"),
                    TStandinAnswer::Query({C("OWNER"), C("TABLE_NAME"), C("TEMPORARY"), C("IOT_TYPE"), C("PARTITIONED"),
                                           C("TABLESPACE_NAME"), C("LOGGING"), C("PCT_FREE"), C("PCT_USED"), C("INI_TRANS"),
                                           C("MAX_TRANS")},
                                          {{"SCOTT", "A_TEMP_IOT", "Y", "IOT", "NO", null, "NO", "0", "0", "0", "0"},
                                           {"SCOTT", "B_PART_IOT", "N", "IOT", "YES", "USERS", "YES", "10", null, "2", "255"},
                                           {"SCOTT", "C_IOT", "N", "IOT", "NO", "USERS", "YES", "10", null, "2", "255"},
                                           {"SCOTT", "D_PART", "N", null, "YES", null, "YES", "10", "40", "1", "255"},
                                           {"SCOTT", "E_EXT", "N", null, "NO", null, "YES", "0", "0", "0", "0"},
                                           {"SCOTT", "F_HEAP", "N", null, "NO", "USERS", "YES", "10", "40", "1", "255"}}));
    TObjNode* tables = Load("Tables");
    const TObjectTypeIg pictures[] = {igTemporaryTable, igPartitionedIndOrgTable, igIndOrgTable,
                                      igPartitionedTable, igExternalTable, igTable};
    ASSERT_EQ(tables->Children.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(tables->Children[i]->Data.ObjectType, igTable) << i;
        EXPECT_EQ(tables->Children[i]->Data.ImageIndex, UObjectTypes::GetObjectDefImageIndex(pictures[i], osigNormal)) << i;
    }

    // The figures as numbers (as the server gives them), names outside Latin-1, and runs of rows
    // of other owners.
    Server->OnMatch(QStringLiteral("from sys\\.user_tables"),
                    TStandinAnswer::Query({C("OWNER"), C("TABLE_NAME"), C("TEMPORARY"), C("IOT_TYPE"), C("PARTITIONED"),
                                           C("TABLESPACE_NAME"), C("LOGGING"), C("PCT_FREE"), C("PCT_USED"), C("INI_TRANS"),
                                           C("MAX_TRANS")},
                                          {{"SCOTT", "G_EXT", "N", null, "NO", null, "YES", 0, 0, 0, 0},
                                           {"HR", "H_HEAP", "N", null, "NO", null, "YES", 0, 1, 0, 0},
                                           {"HR", "ТАБЛИЦА", "N", null, "NO", "USERS", "YES", 10, 40, 1, 255},
                                           {"SCOTT", "ΔΕΛΤΑ", "N", null, "NO", "USERS", "YES", 10, 40, 1, 255}}));
    Frm->RefreshNodeRecords(tables);
    ASSERT_EQ(tables->Children.size(), 4u);
    const struct {
        const char* Owner;
        const char* Name;
        TObjectTypeIg Picture;
    } rows[] = {{"SCOTT", "G_EXT", igExternalTable}, {"HR", "H_HEAP", igTable}, {"HR", "ТАБЛИЦА", igTable}, {"SCOTT", "ΔΕΛΤΑ", igTable}};
    for (size_t i = 0; i < 4; ++i) {
        const TtnData& d = tables->Children[i]->Data;
        EXPECT_EQ(d.ObjectOwner, QString::fromUtf8(rows[i].Owner)) << i;
        EXPECT_EQ(d.ObjectName, QString::fromUtf8(rows[i].Name)) << i;
        EXPECT_EQ(d.Caption, GePVirtualNodeObjName(d.ObjectOwner, d.ObjectName)) << i;
        EXPECT_EQ(d.ImageIndex, UObjectTypes::GetObjectDefImageIndex(rows[i].Picture, osigNormal)) << i;
    }
    EXPECT_TRUE(tables->Children[1]->Data.Caption.startsWith("HR.")) << tables->Children[1]->Data.Caption.toStdString();
}

TEST_F(FolderLoaders, TablesOfTheStandinAndTheListPreferences)
{
    ConnectMain();
    Run({"create table heap (id number)"});
    Frm->UpdateUsersListCB();
    TObjNode* tables = Load("Tables");
    ASSERT_EQ(Captions(tables), QStringList({"HEAP"}));
    EXPECT_EQ(tables->Children[0]->Data.ImageIndex, UObjectTypes::GetObjectDefImageIndex(igTable, osigNormal));
    Prefs().Set(Pref::CBShowSecondaryTablesInTablesList, true);
    Prefs().Set(Pref::CBShowNestedTablesInTheTablesList, true);
    Server->ClearLog();
    Load("Tables");
    ASSERT_EQ(Queries().size(), 1);
    EXPECT_FALSE(Queries()[0].contains(QStringLiteral("secondary")));
    EXPECT_FALSE(Queries()[0].contains(QStringLiteral("nested")));
}

TEST_F(FolderLoaders, PipelinedFunctionsAndVersionNine)
{
    ConnectMain();
    Run({"create or replace function f1 return number is begin return 1; end;"});
    Frm->UpdateUsersListCB();
    TObjNode* functions = Load("Functions");
    ASSERT_EQ(Captions(functions), QStringList({"F1"}));
    EXPECT_TRUE(functions->Children[0]->Data.ObjectDopInf.isEmpty());
    EXPECT_FALSE(CheckMenuItem_QueryPlus(functions->Children[0].get()));
    EXPECT_TRUE(Queries().last().contains(QStringLiteral("sys.user_procedures p")));

    Server->OnMatch(QStringLiteral("user_procedures"),
                    TStandinAnswer::Query({C("OWNER"), C("OBJECT_NAME"), C("STATUS"), C("PIPELINED")},
                                          {{"SCOTT", "F1", "VALID", "NO"}, {"SCOTT", "ROWS_OF", "INVALID", "YES"}}));
    Load("Functions");
    ASSERT_EQ(functions->Children.size(), 2u);
    EXPECT_EQ(functions->Children[1]->Data.ObjectDopInf, "PIPLINED=YES");
    EXPECT_EQ(functions->Children[1]->Data.ObjectState, osigInvalid);
    EXPECT_TRUE(CheckMenuItem_QueryPlus(functions->Children[1].get()));

    // Version 9 reads functions as any other kind.
    DM->OraSessionMain->Disconnect();
    Server->SetServerVersion(QStringLiteral("9.2.0.1.0"));
    ConnectMain();
    Server->ClearLog();
    Load("Functions");
    EXPECT_EQ(Captions(functions), QStringList({"F1"}));
    EXPECT_TRUE(Queries().filter(QStringLiteral("procedures")).isEmpty());
}

TEST_F(FolderLoaders, IndexesAndConstraints)
{
    ConnectMain();
    Run({"create table emp (id number constraint emp_pk primary key, n number)", "create index emp_n on emp (n)"});
    Frm->UpdateUsersListCB();
    TObjNode* indexes = Load("Indexes");
    ASSERT_TRUE(Captions(indexes).contains("EMP_N")) << Captions(indexes).join(',').toStdString();
    for (const auto& c : indexes->Children) EXPECT_EQ(c->Data.ObjectDopInf, "SCOTT.EMP");
    TObjNode* constraints = Load("Constraints");
    ASSERT_EQ(Captions(constraints), QStringList({"EMP_PK"}));
    EXPECT_EQ(constraints->Children[0]->Data.ObjectParent, "SCOTT.EMP");
    EXPECT_EQ(constraints->Children[0]->Data.ObjectDopInf, "P_EMP");
    EXPECT_EQ(constraints->Children[0]->Data.ObjectState, osigNormal);
}

TEST_F(FolderLoaders, NamedTextFoldersAndALinkBelowThem)
{
    ConnectMain();
    Frm->UpdateUsersListCB();
    Server->OnMatch(QStringLiteral("all_mview_logs"),
                    TStandinAnswer::Query({C("LOG_OWNER"), C("MASTER"), C("LOG_TABLE")}, {{"HR", "EMP", "MLOG$_EMP"}}));
    Server->OnMatch(QStringLiteral("all_queue_tables"), TStandinAnswer::Query({C("OWNER"), C("QUEUE_TABLE")}, {{"SCOTT", "QT"}}));
    Server->OnMatch(QStringLiteral("user_db_links"), TStandinAnswer::Query({C("DB_LINK")}, {{"REMOTE.WORLD"}}));
    Server->OnMatch(QStringLiteral("all_directories"),
                    TStandinAnswer::Query({C("OWNER"), C("DIRECTORY_NAME"), C("DIRECTORY_PATH")}, {{"SYS", "DATA_DIR", "/tmp"}}));
    Server->ClearLog();
    EXPECT_EQ(Captions(Load("Mat view Logs")), QStringList({"HR.EMP"}));
    EXPECT_TRUE(Queries().last().contains(QStringLiteral("and log_owner = user"))) << Queries().last().toStdString();
    EXPECT_EQ(Captions(Load("Queue tables")), QStringList({"QT"}));
    TObjNode* links = Load("Database links");
    EXPECT_EQ(Captions(links), QStringList({"\"REMOTE.WORLD\""}));
    EXPECT_EQ(links->Children[0]->Data.ObjectOwner, "SCOTT");
    EXPECT_EQ(Captions(Load("Directories")), QStringList({"DATA_DIR"}));

    // Below a link every view carries the link and the own views are never read.
    TtnData link;
    link.ObjectDBLink = QStringLiteral("@REMOTE");
    TObjNode* l = Frm->AddTreeItem(QStringLiteral("REMOTE"), igDatabase_Link, nullptr, &link, osigNormal);
    Server->ClearLog();
    Server->OnMatch(QStringLiteral("@REMOTE"), TStandinAnswer::Query({C("OWNER"), C("NAME")}, {}));
    for (TObjectTypeIg kind : {igTables, igViews, igFunctions, igIndexes, igConstraints, igMaterialized_Views_Logs,
                               igDatabase_Links, igDirectories, igQueue_Tables, igTriggers})
        Frm->RefreshNodeRecords(Frm->AddTreeItem(QStringLiteral("f"), kind, l, nullptr, osigNormal));
    const QStringList sent = Queries();
    EXPECT_EQ(sent.size(), 10) << sent.join('\n').toStdString();
    for (const QString& s : sent) {
        EXPECT_TRUE(s.contains(QStringLiteral("@REMOTE"))) << s.toStdString();
        EXPECT_FALSE(s.contains(QStringLiteral("user_"))) << s.toStdString();
    }
}

TEST_F(FolderLoaders, MenuOperationTable)
{
    using namespace UMenuOperationForObjectType;
    const struct {
        bool (*Check)(TObjectTypeIg);
        TObjectTypeIg Kind;
        bool Answer;
    } cases[] = {
        {CheckMenuItem_New, igTables, true},       {CheckMenuItem_New, igTable, true},
        {CheckMenuItem_New, igColumn, false},      {CheckMenuItem_Open, igTables, false},
        {CheckMenuItem_Open, igColumn, true},      {CheckMenuItem_Drop, igColumn, false},
        {CheckMenuItem_Drop, igExternalTable, true}, {CheckMenuItem_Query, igRecycle_Bin_Table, true},
        {CheckMenuItem_Query, igFunction, false},  {CheckMenuItem_FindUsage, igVarConstant, true},
        {CheckMenuItem_Open, igVarConstant, false}, {CheckMenuItem_RecordCount, igExternalTable, false},
        {CheckMenuItem_RecordCount, igTable, true}, {CheckMenuItem_Analyze, igExternalTable, false},
        {CheckMenuItem_Analyze, igIndex, true},    {CheckMenuItem_Create_dbms_ErrLog_Table, igExternalTable, false},
        {CheckMenuItem_ShowCountInObjectsTree, igChains, false},
        {CheckMenuItem_ShowCountInObjectsTree, igMaterialized_Views_Logs, false},
        {CheckMenuItem_ShowCountInObjectsTree, igTriggersForObject, true},
        {CheckMenuItem_CopyOnlyObjName, igColumn, true}, {CheckMenuItem_Test, igPackageProcFunc, true},
        {CheckMenuItem_AddDebugInformation, igTrigger, true},
        {CheckMenuItem_AddDebugInformationPackage, igPackage_Body, true},
        {CheckMenuItem_CreateSynonym, igSequence, true}, {CheckMenuItem_Truncate, igView, false},
        {CheckMenuItem_DeleteAllRecords, igIndOrgTable, true}, {CheckMenuItem_Rename, igTable, true},
        {CheckMenuItem_CopyObject, igView, false}, {CheckMenuItem_CopyObjectWithData, igPartitionedTable, true},
        {CheckMenuItem_Links, igTable, true},      {CheckMenuItem_ExportData, igView, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Check(c.Kind), c.Answer) << int(c.Kind);
    // Every predicate is a set of kinds: nothing answers for an unknown kind.
    for (const auto& c : cases) EXPECT_FALSE(c.Check(igUnknown));

    // Drop with purge from version 10 on, for table kinds only.
    ConnectMain();
    EXPECT_TRUE(CheckMenuItem_DropWithPurge(igTable));
    EXPECT_FALSE(CheckMenuItem_DropWithPurge(igView));
    DM->OraSessionMain->Disconnect();
    Server->SetServerVersion(QStringLiteral("9.2.0.1.0"));
    ConnectMain();
    EXPECT_FALSE(CheckMenuItem_DropWithPurge(igTable));
    DM->OraSessionMain->Disconnect();
    Server->SetServerVersion(QStringLiteral("10.2.0.1.0"));
    ConnectMain();
    EXPECT_TRUE(CheckMenuItem_DropWithPurge(igTable));
}

} // namespace
