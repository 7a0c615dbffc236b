// The role editor against a named stand-in: the loaded grids, the change scripts as a table of
// edits, Apply of each edit kind read back from the dictionary, the CREATE script's round trip,
// masked passwords and refused input.

#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "editors/UFrmEditorRole.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"
#include "support/SQLWindowFixture.h"

using namespace UObjectsOperations;

namespace {

// TearDown unregisters the editor class of each kind listed here, to undo the Register() call in
// SetUp. A kind that Register() adds but this list lacks would keep its editor class into the
// tests that follow in the same process.
const TObjectTypeIg kKinds[] = {igSequence, igDirectory, igLibrary, igDatabase_Link, igSynonym, igRole, igUser,
                                 igMaterialized_View, igMaterialized_View_Log};

// Each test starts from the same seeded role, APP_ROLE. It opens the real editor on it, changes
// the grids' memory tables through Set, Add and Delete, then compares the script text, the
// reloaded grids or the server's dictionary and statement log. The static helpers move the cursor
// of the table they are given, so a test that depends on the current row has to position it with
// Find first.
class RoleEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // The routes are global, so they are copied before two of them are replaced by functions
        // that do nothing. TearDown puts the copy back.
        Saved = Routes();
        Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchemaObjectEditors::Register();
        // Tables and roles must exist before the grants that name them. The grants are chosen to
        // differ: one role and one system privilege carry the admin option and one of each does
        // not, "Mixed" needs its quotes to keep its case, and DEBUG is a privilege the object grid
        // has no column for.
        for (const char* sql : {"create table emp (id number)", "create table dept (id number)", "create table bonus (id number)",
                                "create role app_role identified externally", "create role app_other", "create role \"Mixed\"",
                                "grant select, update on emp to app_role", "grant insert on dept to app_role",
                                "grant debug on bonus to app_role", "grant app_other to app_role with admin option",
                                "grant \"Mixed\" to app_role", "grant create session to app_role with admin option",
                                "grant create table to app_role"})
            Exec(QString::fromLatin1(sql));
        // Tests count statements in this log, so the seed must not be in it. The new-role test
        // expects one "create role", and with the three from above it would find four.
        Server->ClearLog();
    }
    void TearDown() override
    {
        for (TObjectTypeIg kind : kKinds) UObjectEditors::UnregisterEditorClass(kind);
        Routes() = Saved;
        // The terminator preferences outlive the fixture, so they go back to the semicolon here
        // even if a test stopped halfway with the slash set.
        Terminators(false);
        TSQLWindowFixture::TearDown();
    }
    // Runs on the main session, the same one Column reads from, so a test can change the
    // dictionary behind the editor and query the result directly.
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // The first column of every row of a query.
    static QStringList Column(const QString& sql)
    {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(sql);
        q.Open();
        QStringList values;
        for (; !q.Eof(); q.Next()) values << q.Fields().Fields(0)->AsString();
        return values;
    }
    // An object row as the grid's table holds it: the object and its ten privilege cells.
    static QString ObjRow(const char* object, QStringList cells = {})
    {
        while (cells.size() < 10) cells << QString();
        // Short cell lists are padded to ten, so ObjRow("DEPT", {"", "YES"}) gives DEPT, an empty
        // cell, YES and eight more empty cells, with ten bars in total. That matches what GridRows
        // makes of a table with eleven fields.
        return QString::fromLatin1(object) + u'|' + cells.join(u'|');
    }
    static void Terminators(bool slash)
    {
        // The DDL and DML settings change together because one script can hold both an alter role
        // and grants, and Expected puts the same terminator after every statement.
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, slash ? 1 : 0);
        Prefs().Set(Pref::CBSeparatorCharacterForDMLStatements, slash ? 1 : 0);
    }
    static QString Expected(const char* text, bool slash)
    {
        // The placeholder stands where a statement ends. "not identified{D}" becomes "not
        // identified;" or, with the slash, the same text followed by CR LF and a slash on its own
        // line. The other line breaks in the expected text stay plain LF.
        return QString::fromLatin1(text).replace(QStringLiteral("{D}"), slash ? QStringLiteral("\r\n/") : QStringLiteral(";"));
    }
    TFrmEditorRole* Open(const QString& name, bool isNew = false)
    {
        // An empty name together with isNew opens the editor for a role that does not exist yet.
        // The cast also checks that the class registered for igRole is the role editor.
        auto* e = dynamic_cast<TFrmEditorRole*>(UObjectEditors::OpenObjectEditor(igRole, QString(), name, QString(), isNew, false, QString()));
        // Googletest's ASSERT macros work only in functions returning void, so this helper uses
        // EXPECT and hands back the null pointer. Callers must check the result with ASSERT_NE
        // before using it.
        EXPECT_NE(e, nullptr);
        if (e) {
            // The grids and the identification may be read or edited only once loading is
            // complete, so every test gets an editor that has finished.
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        // The button is a toggle: one click shows the script and a second returns to the form, so
        // the caller can go on editing. If the editor refuses the switch, the placeholder text is
        // returned, which makes a comparison fail visibly instead of reading an old memo.
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        if (e->bSQLCodeMode) QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        return text;
    }
    static void Close(TFrmTemplateObjectEditor* e)
    {
        // Many tests close with edits that were not applied, so the close query is turned off
        // first.
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    // Messages pile up until a test clears Ui.Messages. A test that provokes an error and then
    // goes on must clear them, or its later check for an empty text fails.
    QString ErrorText() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n'); }
    // The rows of a grid's table, its fields joined by "|".
    static QStringList GridRows(db::TMemTableEh* t)
    {
        QStringList rows;
        for (t->First(); !t->Eof(); t->Next()) {
            QStringList row;
            for (int i = 0; i < t->Fields().Count(); ++i) row << t->Fields().Fields(i)->AsString();
            rows << row.join(u'|');
        }
        // Reading runs the cursor to the end of the table, so it is put back on the first row. The
        // row that was current before the call is lost.
        t->First();
        return rows;
    }
    // What the editor shows: identification and the three grids.
    static QStringList Shown(TFrmEditorRole* e)
    {
        // One flat list in a fixed order: the identification index, then object, role and system
        // privilege rows. For example, a role that is not identified starts with "0".
        return QStringList{QString::number(e->RGIdentification->ItemIndex())} + GridRows(e->MT_ObjPriv) + GridRows(e->MT_RolePriv)
               + GridRows(e->MT_SystemPriv);
    }
    static bool Find(db::TMemTableEh* t, const QString& key)
    {
        // On success the cursor stays on the matching row, and Set, Delete and the toolbar test
        // rely on that. The comparison is case-sensitive and stops at the first match, which
        // matters when a table holds two rows for one object.
        for (t->First(); !t->Eof(); t->Next())
            if (t->Fields().Fields(0)->AsString() == key) return true;
        return false;
    }
    static void Set(db::TMemTableEh* t, const QString& key, const QString& field, const QString& value)
    {
        // A failed assertion here leaves the helper before Edit, so no other row is changed by
        // mistake. It does not end the calling test, which runs on with the failure recorded.
        ASSERT_TRUE(Find(t, key)) << key.toStdString();
        t->Edit();
        t->FieldByName(field)->SetAsString(value);
        t->Post();
    }
    static void Add(db::TMemTableEh* t, const QStringList& values)
    {
        t->Append();
        // Values go in by position, and fields beyond the list are not set. In {"BONUS2", seven
        // empty strings, "YES"} the YES lands in field 8, the eighth privilege cell, which the
        // script writes as execute.
        for (int i = 0; i < values.size(); ++i) t->Fields().Fields(i)->SetAsString(values[i]);
        t->Post();
    }
    static void Delete(db::TMemTableEh* t, const QString& key)
    {
        ASSERT_TRUE(Find(t, key)) << key.toStdString();
        t->Delete();
    }
    TRoutes Saved;
};

TEST_F(RoleEditorTest, LoadShowsIdentificationAndThePrivilegesPivotedByObject)
{
    TFrmEditorRole* e = Open(QStringLiteral("APP_ROLE"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EName->text(), QStringLiteral("APP_ROLE"));
    EXPECT_TRUE(e->EName->isReadOnly());
    // The index follows the order of the radio items as the tests use them: 0 is not identified, 1
    // is by password, 2 is externally.
    EXPECT_EQ(e->RGIdentification->ItemIndex(), 2);
    // A privilege without a column (DEBUG) still lists its object.
    EXPECT_EQ(GridRows(e->MT_ObjPriv), (QStringList{ObjRow("BONUS"), ObjRow("DEPT", {"", "YES"}), ObjRow("EMP", {"YES", "", "YES"})}));
    EXPECT_EQ(GridRows(e->MT_RolePriv), (QStringList{"APP_OTHER|YES", "Mixed|NO"}));
    EXPECT_EQ(GridRows(e->MT_SystemPriv), (QStringList{"CREATE SESSION|YES", "CREATE TABLE|NO"}));
    // The admin option is a check box over its text.
    grid::TColumnEh* grantable = e->DBGridRolePrivileges->Columns()[1];
    EXPECT_TRUE(grantable->Checkboxes());
    QAbstractItemModel* model = e->DBGridRolePrivileges->model();
    EXPECT_EQ(model->data(model->index(0, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->data(model->index(1, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Unchanged: the CREATE script with every grant, each block after an empty line.
    EXPECT_EQ(Script(e), QStringLiteral("-- Create the role\ncreate role APP_ROLE\n  identified externally;\n\n"
                                        "-- Grant/Revoke object privileges\ngrant insert on DEPT to APP_ROLE;\n"
                                        "grant select on EMP to APP_ROLE;\ngrant update on EMP to APP_ROLE;\n\n"
                                        "-- Grant/Revoke role privileges\ngrant APP_OTHER to APP_ROLE with admin option;\n"
                                        "grant \"Mixed\" to APP_ROLE;\n\n"
                                        "-- Grant/Revoke system privileges\ngrant CREATE SESSION to APP_ROLE with admin option;\n"
                                        "grant CREATE TABLE to APP_ROLE;"));
    // One identification look-up with the name bound, one privilege query.
    const QStringList reads = Server->Statements().filter(QStringLiteral("dba_roles"), Qt::CaseInsensitive);
    // The count is taken after the script was built, so it also shows that making the CREATE
    // script causes no second look-up of the role.
    ASSERT_EQ(reads.size(), 1);
    EXPECT_FALSE(reads[0].contains(QLatin1String("'APP_ROLE'")));
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("dba_tab_privs"), Qt::CaseInsensitive).size(), 1);
    Close(e);
}

TEST_F(RoleEditorTest, EditsGiveTheGrantsAndRevokesThatMakeTheRoleMatch)
{
    using TEdit = std::function<void(TFrmEditorRole*)>;
    // Each case has an edit and the script it must produce. An empty script means the editor must
    // see no change at all. Nothing is applied, so every case starts from the seeded role.
    const struct {
        const char* Name;
        TEdit Edit;
        const char* Script;
    } cases[] = {
        {"nothing", [](TFrmEditorRole*) {}, ""},
        {"cell granted and revoked",
         [](TFrmEditorRole* e) {
             Set(e->MT_ObjPriv, "EMP", "Update", "");
             Set(e->MT_ObjPriv, "DEPT", "Select", "YES");
         },
         "-- Grant/Revoke object privileges\ngrant select on DEPT to APP_ROLE{D}\nrevoke update on EMP from APP_ROLE{D}"},
        {"object row deleted", [](TFrmEditorRole* e) { Delete(e->MT_ObjPriv, "EMP"); },
         "-- Grant/Revoke object privileges\nrevoke select on EMP from APP_ROLE{D}\nrevoke update on EMP from APP_ROLE{D}"},
        {"rows deleted and added back, in another case",
         [](TFrmEditorRole* e) {
             // The rows are new but their content equals what was loaded, so no statement may come
             // out. The comparison has to ignore case, as "emp" and "app_other" stand for the same
             // names as EMP and APP_OTHER.
             Delete(e->MT_ObjPriv, "EMP");
             Add(e->MT_ObjPriv, {"emp", "YES", "", "YES"});
             Delete(e->MT_RolePriv, "APP_OTHER");
             Add(e->MT_RolePriv, {"app_other", "YES"});
             Delete(e->MT_SystemPriv, "CREATE TABLE");
             Add(e->MT_SystemPriv, {"CREATE TABLE", "NO"});
         },
         ""},
        {"a DEBUG-only row deleted", [](TFrmEditorRole* e) { Delete(e->MT_ObjPriv, "BONUS"); }, ""},
        {"new object row", [](TFrmEditorRole* e) { Add(e->MT_ObjPriv, {"BONUS2", "", "", "", "", "", "", "", "YES"}); },
         "-- Grant/Revoke object privileges\ngrant execute on BONUS2 to APP_ROLE{D}"},
        {"admin options",
         [](TFrmEditorRole* e) {
             // Oracle cannot take away the admin option alone, so going from YES to NO needs a
             // revoke followed by a plain grant, in that order. Going from NO to YES needs just
             // one grant with the option.
             Set(e->MT_RolePriv, "APP_OTHER", "Grantable", "NO");
             Set(e->MT_SystemPriv, "CREATE TABLE", "Grantable", "YES");
         },
         "-- Grant/Revoke role privileges\nrevoke APP_OTHER from APP_ROLE{D}\ngrant APP_OTHER to APP_ROLE{D}\n\n"
         "-- Grant/Revoke system privileges\ngrant CREATE TABLE to APP_ROLE with admin option{D}"},
        {"role and privilege deleted and added",
         [](TFrmEditorRole* e) {
             Delete(e->MT_RolePriv, "Mixed");
             Add(e->MT_RolePriv, {"CONNECT_X", "NO"});
             Delete(e->MT_SystemPriv, "CREATE SESSION");
             Add(e->MT_SystemPriv, {"CREATE VIEW", "YES"});
             // A row with the admin option but no privilege name is dropped without a statement,
             // as the expected script shows.
             Add(e->MT_SystemPriv, {"", "YES"});
         },
         "-- Grant/Revoke role privileges\nrevoke \"Mixed\" from APP_ROLE{D}\ngrant CONNECT_X to APP_ROLE{D}\n\n"
         "-- Grant/Revoke system privileges\nrevoke CREATE SESSION from APP_ROLE{D}\ngrant CREATE VIEW to APP_ROLE with admin option{D}"},
        {"identification", [](TFrmEditorRole* e) { e->RGIdentification->SetItemIndex(0); },
         "-- Modify the role\nalter role APP_ROLE\n  not identified{D}"},
        {"password typed",
         [](TFrmEditorRole* e) {
             // The memo shows eight asterisks whatever was typed, here for a password of six
             // letters.
             e->RGIdentification->SetItemIndex(1);
             e->EPassword->setText(QStringLiteral("secret"));
         },
         "-- Modify the role\nalter role APP_ROLE\n  identified by ********{D}"},
    };
    for (bool slash : {false, true}) {
        Terminators(slash);
        for (const auto& c : cases) {
            TFrmEditorRole* e = Open(QStringLiteral("APP_ROLE"));
            ASSERT_NE(e, nullptr);
            c.Edit(e);
            const QString expected = Expected(c.Script, slash);
            // This call fills the memo with the change script and settles what IsChangedForm
            // answers, so it must come before both checks. It is used in place of Script() because
            // SQL mode shows the full CREATE script for an unchanged role, where this leaves the
            // memo empty.
            e->DisableFormControls();
            EXPECT_EQ(e->IsChangedForm(), !expected.isEmpty()) << c.Name;
            EXPECT_EQ(e->SMSQLWin->Text().toStdString(), expected.toStdString()) << c.Name << (slash ? " /" : " ;");
            Close(e);
        }
    }
}

TEST_F(RoleEditorTest, RefusedDbaViewsFallBackToTheUsersViews)
{
    using dac::standin::TStandinAnswer;
    const TStandinAnswer missing = TStandinAnswer::Error(942, QStringLiteral("ORA-00942: table or view does not exist"));
    // RefuseAll makes the second source, sys.all_tab_privs, fail too, with AllCode as its error. A
    // 942 there counts as no privileges and stays silent, while another code such as 1031 must
    // reach the user.
    const struct {
        const char* Name;
        bool RefuseAll;
        int AllCode;
        QStringList Objects;
        const char* Error;
    } cases[] = {
        {"DBA views refused", false, 0, {ObjRow("DEPT", {"", "YES"}), ObjRow("EMP", {"YES", "", "YES"}), ObjRow("BONUS")}, ""},
        {"both refused with ORA-00942", true, 942, {}, ""},
        {"the user's views fail otherwise", true, 1031, {}, "ORA-01031"},
    };
    for (const auto& c : cases) {
        // The pattern catches every statement that names a sys.dba_ view, so the identification
        // look-up is refused along with the privilege query.
        std::vector<int> handlers{Server->OnMatch(QStringLiteral("sys\\.dba_"), missing)};
        // The code is padded to five digits, so 942 reads ORA-00942 and 1031 reads ORA-01031, the
        // text the last case looks for.
        if (c.RefuseAll)
            handlers.push_back(Server->OnMatch(QStringLiteral("sys\\.all_tab_privs"),
                                               TStandinAnswer::Error(c.AllCode, QStringLiteral("ORA-%1: refused").arg(c.AllCode, 5, 10, QLatin1Char('0')))));
        TFrmEditorRole* e = Open(QStringLiteral("APP_ROLE"));
        ASSERT_NE(e, nullptr);
        // Without the DBA view the identification shows "Not identified".
        if (!*c.Error) {
            EXPECT_EQ(e->RGIdentification->ItemIndex(), 0) << c.Name;
        }
        QStringList objects = GridRows(e->MT_ObjPriv);
        // Both lists are sorted because this test checks which rows the fallback finds and leaves
        // their order open.
        objects.sort();
        QStringList expected = c.Objects;
        expected.sort();
        EXPECT_EQ(objects, expected) << c.Name;
        if (*c.Error) {
            EXPECT_TRUE(ErrorText().contains(QLatin1String(c.Error))) << c.Name << ": " << ErrorText().toStdString();
        } else {
            EXPECT_EQ(ErrorText(), QString()) << c.Name;
        }
        Ui.Messages.clear();
        Close(e);
        // Handlers belong to one case. Left in place, the 942 answer of the second case would
        // still compete with the 1031 of the third.
        for (int h : handlers) Server->RemoveHandler(h);
    }
}

TEST_F(RoleEditorTest, AppliedEditsReadBackAsEdited)
{
    TFrmEditorRole* e = Open(QStringLiteral("APP_ROLE"));
    ASSERT_NE(e, nullptr);
    Set(e->MT_ObjPriv, "EMP", "Update", "");
    Set(e->MT_ObjPriv, "DEPT", "Select", "YES");
    // The table now holds two BONUS rows, the loaded one with empty cells and this one with the
    // fourth privilege. The reload pivots by object, so a single row comes back.
    Add(e->MT_ObjPriv, {"BONUS", "", "", "", "YES"});
    Delete(e->MT_RolePriv, "Mixed");
    Set(e->MT_RolePriv, "APP_OTHER", "Grantable", "NO");
    Set(e->MT_SystemPriv, "CREATE TABLE", "Grantable", "YES");
    Add(e->MT_SystemPriv, {"CREATE VIEW", "NO"});
    Delete(e->MT_SystemPriv, "CREATE SESSION");
    e->RGIdentification->SetItemIndex(0);
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_EQ(ErrorText(), QString());
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // Reloaded from the dictionary: what was edited, the BONUS rows in one.
    EXPECT_EQ(Shown(e), (QStringList{"0", ObjRow("BONUS", {"", "", "", "YES"}), ObjRow("DEPT", {"YES", "YES"}), ObjRow("EMP", {"YES"}),
                                     "APP_OTHER|NO", "CREATE TABLE|YES", "CREATE VIEW|NO"}));
    // Reading the dictionary directly proves that the edits reached the server and were not just
    // kept in the form.
    EXPECT_EQ(Column(QStringLiteral("select authentication_type from sys.dba_roles where role = 'APP_ROLE'")), QStringList{"NONE"});
    // Name and option are joined without a separator, so CREATE TABLE with YES reads "CREATE
    // TABLEYES".
    EXPECT_EQ(Column(QStringLiteral("select privilege || admin_option from sys.dba_sys_privs where grantee = 'APP_ROLE' order by 1")),
              (QStringList{"CREATE TABLEYES", "CREATE VIEWNO"}));
    // After the reload the applied state is the new baseline, so comparing again must find no
    // change.
    e->DisableFormControls();
    EXPECT_FALSE(e->IsChangedForm());
    Close(e);
}

TEST_F(RoleEditorTest, TheCreateScriptRebuildsTheRole)
{
    TFrmEditorRole* e = Open(QStringLiteral("APP_ROLE"));
    ASSERT_NE(e, nullptr);
    const QStringList before = Shown(e);
    const QString script = Script(e);
    Close(e);
    Exec(QStringLiteral("drop role app_role"));
    // The script is split into single statements and run in its own order, which creates the role
    // before the grants that need it.
    for (const auto& statement : dac::TOraScriptParser::Parse(script)) Exec(statement.Text);
    e = Open(QStringLiteral("APP_ROLE"));
    ASSERT_NE(e, nullptr);
    // Everything but the DEBUG grant, which the editor has no column for.
    QStringList expected = before;
    // Dropping the role also drops its DEBUG grant, and the script has no line to bring it back.
    // The BONUS row with ten empty cells is therefore the one difference expected.
    expected.removeAll(ObjRow("BONUS"));
    EXPECT_EQ(Shown(e), expected);
    Close(e);
}

TEST_F(RoleEditorTest, NewRoleWithPasswordIsMaskedInMemoAndMonitorYetReachesTheServer)
{
    dac::TOraSQLMonitor monitor;
    QStringList traced;
    // Tracing starts before the editor opens, so the loop at the end covers everything the monitor
    // reports while the role is created and reloaded.
    monitor.OnSQL = [&traced](dac::TOraSQLMonitor*, const QString& text, unsigned) { traced << text; };
    monitor.SetActive(true);
    TFrmEditorRole* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->RGIdentification->ItemIndex(), 0);
    QTest::keyClicks(e->EName, QStringLiteral("new_role"));
    e->RGIdentification->SetItemIndex(1);
    // No password: refused.
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    EXPECT_FALSE(e->bSQLCodeMode);
    EXPECT_EQ(ErrorText(), QStringLiteral("Enter the password"));
    Ui.Messages.clear();
    QTest::keyClicks(e->EPassword, QStringLiteral("s3cret"));
    // The toolbar action appends a row and the test fills it without calling Post. The script
    // below must still contain the grant, so the editor has to take up a row that is still being
    // edited.
    e->tbSysPrivAdd->trigger();
    e->MT_SystemPriv->FieldByName(QStringLiteral("Privilege"))->SetAsString(QStringLiteral("CREATE SESSION"));
    // A new row starts without the admin option.
    EXPECT_EQ(e->MT_SystemPriv->FieldByName(QStringLiteral("Grantable"))->AsString(), QStringLiteral("NO"));
    EXPECT_EQ(Script(e), QStringLiteral("-- Create the role\ncreate role NEW_ROLE\n  identified by ********;\n\n"
                                        "-- Grant/Revoke system privileges\ngrant CREATE SESSION to NEW_ROLE;"));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_EQ(ErrorText(), QString());
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->EName->isReadOnly());
    const QStringList sent = Server->Statements().filter(QStringLiteral("create role"), Qt::CaseInsensitive);
    ASSERT_EQ(sent.size(), 1);
    // The server log is the one place where the real password must appear, in double quotes so
    // that its case is kept. The memo above showed asterisks, and the monitor's texts must not
    // contain it.
    EXPECT_TRUE(sent[0].contains(QLatin1String("identified by \"s3cret\""))) << sent[0].toStdString();
    for (const QString& t : traced) EXPECT_FALSE(t.contains(QLatin1String("s3cret"))) << t.toStdString();
    EXPECT_EQ(Column(QStringLiteral("select authentication_type from sys.dba_roles where role = 'NEW_ROLE'")), QStringList{"PASSWORD"});
    EXPECT_EQ(Column(QStringLiteral("select privilege from sys.dba_sys_privs where grantee = 'NEW_ROLE'")), QStringList{"CREATE SESSION"});
    Close(e);
}

TEST_F(RoleEditorTest, RowsAreAddedAndDeletedFromTheToolBarsAndBadRowsRefused)
{
    TFrmEditorRole* e = Open(QStringLiteral("APP_ROLE"));
    ASSERT_NE(e, nullptr);
    // Delete asks first: No keeps the row, Yes deletes it.
    e->PCRole->SetActivePage(e->TSRolePrivileges);
    // The delete action works on the current row, so the cursor is placed first. It is placed
    // again after the refused delete, which also shows that the row survived.
    ASSERT_TRUE(Find(e->MT_RolePriv, QStringLiteral("Mixed")));
    // The answer is set before the action is triggered, because the question comes up while
    // trigger() is still running.
    Ui.Answer(vcl::IDNO);
    e->tbRolePrivDel->trigger();
    EXPECT_EQ(e->MT_RolePriv->RecordCount(), 2);
    ASSERT_TRUE(Find(e->MT_RolePriv, QStringLiteral("Mixed")));
    Ui.Answer(vcl::IDYES);
    e->tbRolePrivDel->trigger();
    EXPECT_EQ(GridRows(e->MT_RolePriv), QStringList{"APP_OTHER|YES"});
    // A privilege ticked on a row without object is refused, naming the row.
    e->tbObjPrivAdd->trigger();
    e->MT_ObjPriv->FieldByName(QStringLiteral("Select"))->SetAsString(QStringLiteral("YES"));
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    EXPECT_FALSE(e->bSQLCodeMode);
    // Three object rows were loaded (BONUS, DEPT and EMP), so the added one is row 4, counted from
    // one.
    EXPECT_TRUE(ErrorText().contains(QLatin1String("row 4"))) << ErrorText().toStdString();
    Close(e);
}

TEST_F(RoleEditorTest, DropDownListsAreFilledOnceFromTheDictionary)
{
    TFrmEditorRole* e = Open(QStringLiteral("APP_ROLE"));
    ASSERT_NE(e, nullptr);
    e->FillRoleList();
    e->FillSystemPrivilegeList();
    grid::TColumnEh* role = e->DBGridRolePrivileges->Columns()[0];
    EXPECT_TRUE(role->LookupKeys().contains(QStringLiteral("Mixed")));
    // Keys hold the names as the dictionary stores them, while the names shown are written as in
    // SQL: APP_OTHER appears in lower case, and Mixed keeps its case and gets quotes.
    EXPECT_EQ(role->LookupNames().at(role->LookupKeys().indexOf(QStringLiteral("APP_OTHER"))), QStringLiteral("app_other"));
    EXPECT_EQ(role->LookupNames().at(role->LookupKeys().indexOf(QStringLiteral("Mixed"))), QStringLiteral("\"Mixed\""));
    grid::TColumnEh* privilege = e->DBGridSystemPrivileges->Columns()[0];
    EXPECT_EQ(privilege->LookupNames().at(privilege->LookupKeys().indexOf(QStringLiteral("CREATE SESSION"))), QStringLiteral("create session"));
    // Clearing the log after the first fill means that any statement found below comes from the
    // second calls, which must reuse the lists.
    Server->ClearLog();
    e->FillRoleList();
    e->FillSystemPrivilegeList();
    EXPECT_TRUE(Server->Statements().isEmpty());
    // A role's object columns offer no grant option.
    EXPECT_EQ(e->DBGridObjectPrivileges->Columns()[1]->LookupKeys(), (QStringList{QString(), QStringLiteral("YES")}));
    Close(e);
}

} // namespace
