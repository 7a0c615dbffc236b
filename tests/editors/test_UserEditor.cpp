// The user editor against a named stand-in: the loaded account and grids, the change scripts as
// tables of edits (privileges, roles, defaults, quotas, account), quota units, Apply read back from
// the dictionary, the CREATE script's round trip, masked passwords, the role detail and the loads
// that read little or nothing.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QToolBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "editors/UFrmEditorRole.h"
#include "editors/UFrmEditorUser.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "support/SQLWindowFixture.h"

using namespace UObjectsOperations;

namespace {

// TearDown walks this list to unregister an editor class for each kind, because SetUp registers
// the editors afresh before every test. A kind left out would carry any class registered for it
// into the next test.
const TObjectTypeIg kKinds[] = {igSequence, igDirectory, igLibrary, igDatabase_Link, igSynonym, igRole, igUser};

class UserEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to come up first, since the lines below already run SQL through DM
        // and use Server.
        TSQLWindowFixture::SetUp();
        // A copy of the complete route set is kept, so further routes can be replaced below
        // without touching TearDown.
        Saved = Routes();
        // Opening or applying an object may report to these two routes; empty functions let the
        // editor run without the windows that would normally listen.
        Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchemaObjectEditors::Register();
        // Order matters: tables, roles and the user come before the grants, and the default roles
        // are set after the roles are granted. The grants are picked for variety: EMP has one
        // privilege with the grant option and one without, BONUS has just DEBUG, OTHER_ROLE is
        // granted but is not a default role, "Mixed" needs quotes, and the two quotas are a sized
        // and an unlimited one.
        for (const char* sql : {"create table emp (id number)", "create table dept (id number)", "create table bonus (id number)",
                                "create role app_role", "create role \"Mixed\"", "create role other_role",
                                "create user app_user identified by pw1 default tablespace users temporary tablespace temp"
                                " quota 10M on users quota unlimited on sysaux account lock",
                                "grant select on emp to app_user with grant option", "grant update on emp to app_user",
                                "grant insert on dept to app_user", "grant debug on bonus to app_user",
                                "grant app_role to app_user with admin option", "grant \"Mixed\" to app_user", "grant other_role to app_user",
                                "alter user app_user default role app_role, \"Mixed\"",
                                "grant create session to app_user with admin option", "grant create table to app_user",
                                "grant select on emp to app_role", "grant create view to app_role", "grant other_role to app_role"})
            Exec(QString::fromLatin1(sql));
        // The seeding statements are dropped from the log, so tests that count statements see what
        // came after this point.
        Server->ClearLog();
    }
    void TearDown() override
    {
        for (TObjectTypeIg kind : kKinds) UObjectEditors::UnregisterEditorClass(kind);
        Routes() = Saved;
        // The table of edits ends with slash terminators switched on. Resetting here rather than
        // in that test also covers a test that stops early at an ASSERT, and the other tests
        // compare against semicolons.
        Terminators(false);
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // Reads the first field of each row as text with a query of its own, so a test can check the
    // dictionary without going through the editor's loading code.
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
    // Builds the text GridRows() gives for an object privilege row: the object and ten privilege
    // cells, the first three being Select, Insert and Update. Cells not given are padded as empty,
    // so ObjRow("DEPT", {"", "YES"}) stands for DEPT with Insert granted and nine empty cells.
    static QString ObjRow(const char* object, QStringList cells = {})
    {
        while (cells.size() < 10) cells << QString();
        return QString::fromLatin1(object) + u'|' + cells.join(u'|');
    }
    // Both preferences are switched together so that a script ends its statements in one way,
    // whichever of the two groups a statement belongs to.
    static void Terminators(bool slash)
    {
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, slash ? 1 : 0);
        Prefs().Set(Pref::CBSeparatorCharacterForDMLStatements, slash ? 1 : 0);
    }
    // Puts the terminator in place of each {D}. The slash goes on a line of its own after a CR LF,
    // while the other line breaks in the expected texts are a bare LF; the comparison is exact, so
    // the difference counts. An empty text stays empty, which the table of edits uses to mean "no
    // change".
    static QString Expected(const char* text, bool slash)
    {
        return QString::fromLatin1(text).replace(QStringLiteral("{D}"), slash ? QStringLiteral("\r\n/") : QStringLiteral(";"));
    }
    // Returns once bLoadDataComplete is set, because grids read earlier could still be half
    // filled. The checks here are EXPECTs, since gtest's ASSERT macros cannot be used in a
    // function that returns a value; callers therefore test the result for null themselves.
    TFrmEditorUser* Open(const QString& name, bool isNew = false)
    {
        auto* e = dynamic_cast<TFrmEditorUser*>(UObjectEditors::OpenObjectEditor(igUser, QString(), name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    // Switches to SQL mode, copies the memo and switches back, so the editor is in form mode again
    // for whatever the test does next. If the editor refuses the switch, the marker text is
    // returned, which matches no expected script and makes the comparison fail visibly.
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        if (e->bSQLCodeMode) QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        return text;
    }
    // Many tests end with edits that were never applied, so HasCloseQuery is cleared before the
    // close. The editor sits inside an MDI subwindow, and it is that window which gets closed;
    // with any other parent nothing happens.
    static void Close(TFrmTemplateObjectEditor* e)
    {
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    // Joins the texts of the error windows recorded so far; an empty string means none was shown.
    // A test that provokes an error has to clear Ui.Messages before it can use this to check that
    // a later step went well.
    QString ErrorText() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n'); }
    // Turns each row into its fields joined by bars, with booleans as 0 or 1: an unlimited quota
    // on sysaux reads "sysaux|||1". The walk moves the cursor and leaves it on the first row, so a
    // test that needs a particular row must look it up again afterwards.
    static QStringList GridRows(db::TMemTableEh* t)
    {
        QStringList rows;
        for (t->First(); !t->Eof(); t->Next()) {
            QStringList row;
            for (int i = 0; i < t->Fields().Count(); ++i)
                row << (t->Fields().Fields(i)->DataType() == db::ftBoolean ? QString::number(int(t->Fields().Fields(i)->AsBoolean()))
                                                                           : t->Fields().Fields(i)->AsString());
            rows << row.join(u'|');
        }
        t->First();
        return rows;
    }
    // What the editor shows: the account and the four grids.
    static QStringList Shown(TFrmEditorUser* e)
    {
        // The three digits are identified externally, password expired and account locked, in that
        // order; "001" is an account that is just locked. The grid rows follow as one flat list:
        // objects, roles, system privileges, quotas.
        return QStringList{e->CBDefTablespace->currentText() + u'|' + e->CBTemporyTablespace->currentText() + u'|' + e->CBProfile->currentText()
                           + u'|' + QString::number(e->CBIdentifiedExternally->isChecked()) + QString::number(e->CBPasswordExpire->isChecked())
                           + QString::number(e->CBAccountLocked->isChecked())}
               + GridRows(e->MT_ObjPriv) + GridRows(e->MT_RolePriv) + GridRows(e->MT_SystemPriv) + GridRows(e->MT_Quotas);
    }
    // The useful result is the cursor: on success it stays on the matching row, which is what
    // Set() and Delete() then act on. The comparison is case-sensitive, so a quota loaded as
    // "users" is not found as "USERS".
    static bool Find(db::TMemTableEh* t, const QString& key)
    {
        for (t->First(); !t->Eof(); t->Next())
            if (t->Fields().Fields(0)->AsString() == key) return true;
        return false;
    }
    // Writes one field and posts the row. The type of the value picks the setter: true or false
    // goes in as a boolean, a literal such as "YES" as text. A failed lookup ends this helper but
    // not the calling test, and the key in the message tells which row was not there.
    static void Set(db::TMemTableEh* t, const QString& key, const QString& field, const QVariant& value)
    {
        ASSERT_TRUE(Find(t, key)) << key.toStdString();
        t->Edit();
        if (value.typeId() == QMetaType::Bool) t->FieldByName(field)->SetAsBoolean(value.toBool());
        else t->FieldByName(field)->SetAsString(value.toString());
        t->Post();
    }
    // Values go to the fields by position. Empty ones are skipped rather than written, so those
    // fields keep what a new row starts with; {"users", "5000"} leaves Unit and Unlimited alone.
    static void Add(db::TMemTableEh* t, const QStringList& values)
    {
        t->Append();
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isEmpty()) t->Fields().Fields(i)->SetAsString(values[i]);
        t->Post();
    }
    // The ASSERT keeps a mistyped key from deleting whatever row the cursor happens to be on.
    static void Delete(db::TMemTableEh* t, const QString& key)
    {
        ASSERT_TRUE(Find(t, key)) << key.toStdString();
        t->Delete();
    }
    TRoutes Saved;
};

// The exact script for the seeded user. Roles are granted before the statement that makes them
// default, because a default role must already be granted. Just the name "Mixed" is quoted, the
// DEBUG grant on BONUS does not appear, and quotas come last in a statement of their own, in grid
// order. The semicolons presume Terminators(false).
const char* const kCreateScript =
    "-- Create the user\ncreate user APP_USER\n  default tablespace USERS\n  temporary tablespace TEMP\n  profile DEFAULT\n"
    "  account lock;\n\n"
    "-- Grant/Revoke object privileges\ngrant insert on DEPT to APP_USER;\ngrant select on EMP to APP_USER with grant option;\n"
    "grant update on EMP to APP_USER;\n\n"
    "-- Grant/Revoke role privileges\ngrant APP_ROLE to APP_USER with admin option;\ngrant \"Mixed\" to APP_USER;\n"
    "grant OTHER_ROLE to APP_USER;\n\n"
    "-- Set the user's default roles\nalter user APP_USER\n  default role APP_ROLE, \"Mixed\";\n\n"
    "-- Grant/Revoke system privileges\ngrant CREATE SESSION to APP_USER with admin option;\ngrant CREATE TABLE to APP_USER;\n\n"
    "-- Modify the user\nalter user APP_USER\n  quota unlimited on sysaux\n  quota 10M on users;";

TEST_F(UserEditorTest, LoadShowsTheAccountAndThePrivilegesRolesAndQuotas)
{
    TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EName->text(), QStringLiteral("APP_USER"));
    EXPECT_TRUE(e->EName->isReadOnly());
    EXPECT_TRUE(e->CBIdentifiedExternally->isEnabled());
    // Never logged on: no last login.
    EXPECT_TRUE(e->LLastLogin->isHidden());
    // BONUS has a row although its DEBUG grant fills none of the cells. A sized quota is split
    // into number and unit (users, 10, M), while an unlimited one leaves both empty and sets the
    // last field.
    EXPECT_EQ(Shown(e), (QStringList{"USERS|TEMP|DEFAULT|001", ObjRow("BONUS"), ObjRow("DEPT", {"", "YES"}),
                                     ObjRow("EMP", {"GRANTABLE", "", "YES"}), "APP_ROLE|YES|YES", "Mixed|NO|YES", "OTHER_ROLE|NO|NO",
                                     "CREATE SESSION|YES", "CREATE TABLE|NO", "sysaux|||1", "users|10|M|0"}));
    // The default role is a check box over its text.
    QAbstractItemModel* model = e->DBGridRolePrivileges->model();
    // Column 2 is Default; row 0 is APP_ROLE, which is a default role, and row 2 is OTHER_ROLE,
    // which is not.
    EXPECT_EQ(model->data(model->index(0, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->data(model->index(2, 2), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Unchanged: the CREATE script with every grant.
    EXPECT_EQ(Script(e).toStdString(), std::string(kCreateScript));
    // The account looked up with the name bound; one privilege query.
    const QStringList reads = Server->Statements().filter(QStringLiteral("dba_users"), Qt::CaseInsensitive);
    // The log has been running since SetUp, so the single read covers both the load and the script
    // above: writing the script does not query the account again.
    ASSERT_EQ(reads.size(), 1);
    EXPECT_FALSE(reads[0].contains(QLatin1String("'APP_USER'")));
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("dba_tab_privs"), Qt::CaseInsensitive).size(), 1);
    Close(e);
}

TEST_F(UserEditorTest, QuotaUnitsAreTheLargestThatDivideTheBytes)
{
    // ResVal gives the number and ResVal2 the unit, and together they must stand for the same
    // bytes. 10485760 is 10 * 1024 * 1024, hence 10 M; 5000 and 1536 are not whole multiples of
    // 1024 and stay in bytes with no unit. Zero would divide by any unit but takes none, and -1,
    // the dictionary's value for unlimited, passes through. The G and T cases go past 32 bits.
    const struct {
        qint64 Bytes;
        const char* Value;
        const char* Unit;
    } cases[] = {{10485760, "10", "M"}, {5000, "5000", ""}, {3221225472LL, "3", "G"}, {0, "0", ""}, {-1, "-1", ""},
                 {1024, "1", "K"},      {1099511627776LL * 2, "2", "T"}, {1536, "1536", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(TFrmEditorUser::ResVal(c.Bytes), QString::fromLatin1(c.Value)) << c.Bytes;
        EXPECT_EQ(TFrmEditorUser::ResVal2(c.Bytes), QString::fromLatin1(c.Unit)) << c.Bytes;
    }
}

// Each case opens a fresh editor on the seeded user, makes its edits and compares the generated
// change script. Nothing is applied, so the user stays as seeded and the cases do not depend on
// each other or on their order.
TEST_F(UserEditorTest, EditsGiveTheStatementsThatMakeTheUserMatch)
{
    using TEdit = std::function<void(TFrmEditorUser*)>;
    // An empty Script means the edits cancel out and the form must count as unchanged. Name
    // appears in failure messages, as the cases share one loop.
    const struct {
        const char* Name;
        TEdit Edit;
        const char* Script;
    } cases[] = {
        {"nothing", [](TFrmEditorUser*) {}, ""},
        {"every cell transition",
         [](TFrmEditorUser* e) {
             // Oracle cannot take back a grant option by itself, so GRANTABLE to YES is a revoke
             // followed by a plain grant, while YES to GRANTABLE needs one grant with the option.
             // The statements follow the rows of the grid, not the order of editing: DEPT comes
             // first although EMP is edited first.
             Set(e->MT_ObjPriv, "EMP", "Select", "YES");
             Set(e->MT_ObjPriv, "EMP", "Update", "GRANTABLE");
             Set(e->MT_ObjPriv, "DEPT", "Insert", "");
             Set(e->MT_ObjPriv, "DEPT", "Select", "YES");
             Set(e->MT_ObjPriv, "DEPT", "Delete", "GRANTABLE");
         },
         "-- Grant/Revoke object privileges\ngrant select on DEPT to APP_USER{D}\nrevoke insert on DEPT from APP_USER{D}\n"
         "grant delete on DEPT to APP_USER with grant option{D}\nrevoke select on EMP from APP_USER{D}\ngrant select on EMP to APP_USER{D}\n"
         "grant update on EMP to APP_USER with grant option{D}"},
        {"object row deleted", [](TFrmEditorUser* e) { Delete(e->MT_ObjPriv, "EMP"); },
         "-- Grant/Revoke object privileges\nrevoke select on EMP from APP_USER{D}\nrevoke update on EMP from APP_USER{D}"},
        {"rows deleted and added back, in another case",
         [](TFrmEditorUser* e) {
             // What counts is the difference between the loaded and the final state, not the steps
             // in between. Names are matched regardless of case here, so "emp" and "USERS" are the
             // rows that were deleted and no statement is needed.
             Delete(e->MT_ObjPriv, "EMP");
             Add(e->MT_ObjPriv, {"emp", "GRANTABLE", "", "YES"});
             Delete(e->MT_RolePriv, "APP_ROLE");
             Add(e->MT_RolePriv, {"app_role", "YES", "YES"});
             Delete(e->MT_Quotas, "users");
             Add(e->MT_Quotas, {"USERS", "10", "M"});
         },
         ""},
        {"a DEBUG-only row deleted", [](TFrmEditorUser* e) { Delete(e->MT_ObjPriv, "BONUS"); }, ""},
        {"admin option taken back and another default role",
         [](TFrmEditorUser* e) {
             // The admin option, too, goes away just by revoking the role and granting it again.
             // The default role clause replaces the user's whole list, so it names the two roles
             // that were already default along with OTHER_ROLE.
             Set(e->MT_RolePriv, "APP_ROLE", "Grantable", "NO");
             Set(e->MT_RolePriv, "OTHER_ROLE", "Default", "YES");
         },
         "-- Grant/Revoke role privileges\nrevoke APP_ROLE from APP_USER{D}\ngrant APP_ROLE to APP_USER{D}\n\n"
         "-- Set the user's default roles\nalter user APP_USER\n  default role APP_ROLE, \"Mixed\", OTHER_ROLE{D}"},
        {"no default role left",
         [](TFrmEditorUser* e) {
             // With no role left to name, the clause has to say "none"; leaving the statement out
             // would keep the old default roles.
             Set(e->MT_RolePriv, "APP_ROLE", "Default", "NO");
             Set(e->MT_RolePriv, "Mixed", "Default", "NO");
         },
         "-- Set the user's default roles\nalter user APP_USER\n  default role none{D}"},
        {"role revoked and granted",
         [](TFrmEditorUser* e) {
             // Revoking "Mixed" also takes it off the default list, so the list is stated again
             // with APP_ROLE alone. NEW_ROLE is added with Default at NO and is therefore granted
             // but not listed.
             Delete(e->MT_RolePriv, "Mixed");
             Add(e->MT_RolePriv, {"NEW_ROLE", "NO", "NO"});
         },
         "-- Grant/Revoke role privileges\nrevoke \"Mixed\" from APP_USER{D}\ngrant NEW_ROLE to APP_USER{D}\n\n"
         "-- Set the user's default roles\nalter user APP_USER\n  default role APP_ROLE{D}"},
        {"system privileges",
         [](TFrmEditorUser* e) {
             // Adding the admin option needs no revoke, just a second grant with the option. The
             // last added row has no privilege name and gives no statement.
             Set(e->MT_SystemPriv, "CREATE TABLE", "Grantable", "YES");
             Delete(e->MT_SystemPriv, "CREATE SESSION");
             Add(e->MT_SystemPriv, {"CREATE VIEW", "NO"});
             Add(e->MT_SystemPriv, {"", "YES"});
         },
         "-- Grant/Revoke system privileges\nrevoke CREATE SESSION from APP_USER{D}\ngrant CREATE TABLE to APP_USER with admin option{D}\n"
         "grant CREATE VIEW to APP_USER{D}"},
        {"quotas deleted, zero, over 2 GB and in bytes",
         [](TFrmEditorUser* e) {
             // The users quota is deleted and then added with another size, which gives one clause
             // with the new value and no "quota 0" before it. Setting Max on the unlimited sysaux
             // row turns it into a sized quota of zero. 3G is 3221225472 bytes, more than a signed
             // 32-bit number holds, and 5000 without a unit is written as plain bytes.
             Delete(e->MT_Quotas, "users");
             Set(e->MT_Quotas, "sysaux", "Max", "0");
             Add(e->MT_Quotas, {"system", "3", "G"});
             Add(e->MT_Quotas, {"users", "5000"});
         },
         "-- Modify the user\nalter user APP_USER\n  quota 0 on sysaux\n  quota 3G on system\n  quota 5000 on users{D}"},
        {"quota made unlimited", [](TFrmEditorUser* e) { Set(e->MT_Quotas, "users", "Unlimited", true); },
         "-- Modify the user\nalter user APP_USER\n  quota unlimited on users{D}"},
        {"quota removed", [](TFrmEditorUser* e) { Delete(e->MT_Quotas, "sysaux"); },
         "-- Modify the user\nalter user APP_USER\n  quota 0 on sysaux{D}"},
        {"account unlocked", [](TFrmEditorUser* e) { e->CBAccountLocked->setChecked(false); },
         "-- Modify the user\nalter user APP_USER\n  account unlock{D}"},
        {"password expired", [](TFrmEditorUser* e) { e->CBPasswordExpire->setChecked(true); },
         "-- Modify the user\nalter user APP_USER\n  password expire{D}"},
        {"identified externally", [](TFrmEditorUser* e) { e->CBIdentifiedExternally->setChecked(true); },
         "-- Modify the user\nalter user APP_USER\n  identified externally{D}"},
        {"password typed", [](TFrmEditorUser* e) { e->EPassword->setText(QStringLiteral("new_pw")); },
         "-- Modify the user\nalter user APP_USER\n  identified by ********{D}"},
        {"tablespace and profile",
         [](TFrmEditorUser* e) {
             // The profile is set to the value it was loaded with, so it must not show up in the
             // script; the tablespace is the one real change.
             e->CBDefTablespace->setCurrentText(QStringLiteral("SYSAUX"));
             e->CBProfile->setCurrentText(QStringLiteral("DEFAULT"));
         },
         "-- Modify the user\nalter user APP_USER\n  default tablespace SYSAUX{D}"},
        {"account and a grant",
         [](TFrmEditorUser* e) {
             // For an existing user the account changes come ahead of the grants, whereas the
             // CREATE script ends with its "Modify the user" section. The two sections here follow
             // each other without a blank line.
             e->CBAccountLocked->setChecked(false);
             e->CBPasswordExpire->setChecked(true);
             Add(e->MT_SystemPriv, {"CREATE VIEW", "NO"});
         },
         "-- Modify the user\nalter user APP_USER\n  account unlock\n  password expire{D}\n"
         "-- Grant/Revoke system privileges\ngrant CREATE VIEW to APP_USER{D}"},
    };
    // The whole table runs once per terminator style, which is why the expected scripts carry {D}
    // instead of a fixed terminator.
    for (bool slash : {false, true}) {
        Terminators(slash);
        for (const auto& c : cases) {
            TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
            ASSERT_NE(e, nullptr);
            c.Edit(e);
            const QString expected = Expected(c.Script, slash);
            // This call brings the memo up to date from the form without entering SQL mode, so it
            // has to come before the two checks below.
            e->DisableFormControls();
            EXPECT_EQ(e->IsChangedForm(), !expected.isEmpty()) << c.Name;
            EXPECT_EQ(e->SMSQLWin->Text().toStdString(), expected.toStdString()) << c.Name << (slash ? " /" : " ;");
            Close(e);
        }
    }
}

TEST_F(UserEditorTest, WithoutAnAuthenticationTypeTheBoxIsOffAndATypedPasswordStillCounts)
{
    using dac::standin::TStandinAnswer;
    // The canned row answers the account query without an authentication type column. It also says
    // OPEN where the seeded account is locked, so the unticked lock box below shows that this row
    // was the one loaded.
    const int h = Server->OnMatch(
        QStringLiteral("sys\\.dba_users where username"),
        TStandinAnswer::Query({{QStringLiteral("USERNAME")}, {QStringLiteral("ACCOUNT_STATUS")}, {QStringLiteral("DEFAULT_TABLESPACE")},
                               {QStringLiteral("TEMPORARY_TABLESPACE")}, {QStringLiteral("PROFILE")}},
                              {{QStringLiteral("APP_USER"), QStringLiteral("OPEN"), QStringLiteral("USERS"), QStringLiteral("TEMP"),
                                QStringLiteral("DEFAULT")}}));
    TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->CBIdentifiedExternally->isEnabled());
    EXPECT_FALSE(e->CBAccountLocked->isChecked());
    // setChecked() works on a disabled box as well. A tick the user could not have made must not
    // turn into a change.
    e->CBIdentifiedExternally->setChecked(true);
    e->DisableFormControls();
    EXPECT_FALSE(e->IsChangedForm());
    // The tick is taken off again so that the typed password is the one difference left to find.
    e->CBIdentifiedExternally->setChecked(false);
    e->EPassword->setText(QStringLiteral("pw"));
    e->DisableFormControls();
    EXPECT_TRUE(e->IsChangedForm());
    EXPECT_EQ(e->SMSQLWin->Text(), QStringLiteral("-- Modify the user\nalter user APP_USER\n  identified by ********;"));
    Close(e);
    Server->RemoveHandler(h);
}

TEST_F(UserEditorTest, QuotaCellsKeepSizeAndUnlimitedApart)
{
    TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    // Ticking Unlimited empties the size and the unit: the row goes from 10 M to blank cells with
    // the flag set.
    Set(e->MT_Quotas, "users", "Unlimited", true);
    EXPECT_EQ(GridRows(e->MT_Quotas), (QStringList{"sysaux|||1", "users|||1"}));
    // It works the other way round as well: entering a unit, or a size as in the next step, clears
    // the flag. The unit alone leaves the size empty instead of bringing back the earlier 10.
    Set(e->MT_Quotas, "users", "Unit", "K");
    EXPECT_EQ(GridRows(e->MT_Quotas), (QStringList{"sysaux|||1", "users||K|0"}));
    Set(e->MT_Quotas, "sysaux", "Max", "7");
    EXPECT_EQ(GridRows(e->MT_Quotas), (QStringList{"sysaux|7||0", "users||K|0"}));
    // The row added by the tool bar is still unposted, so its starting values can be read directly
    // and Cancel() can discard it, leaving the two loaded rows.
    e->tbQuotasAdd->trigger();
    EXPECT_FALSE(e->MT_Quotas->FieldByName(QStringLiteral("Unlimited"))->AsBoolean());
    // Escaped: the new row goes.
    e->MT_Quotas->Cancel();
    EXPECT_EQ(e->MT_Quotas->RecordCount(), 2);
    Close(e);
}

TEST_F(UserEditorTest, AppliedEditsReadBackAsEdited)
{
    TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    // The edits mix revokes, upgraded grants, default roles, quotas and account fields, so a
    // statement in the wrong order or one that fails would show up in what is read back.
    Set(e->MT_ObjPriv, "EMP", "Select", "YES");
    Set(e->MT_ObjPriv, "DEPT", "Select", "GRANTABLE");
    Delete(e->MT_RolePriv, "Mixed");
    Set(e->MT_RolePriv, "APP_ROLE", "Grantable", "NO");
    Set(e->MT_RolePriv, "OTHER_ROLE", "Default", "YES");
    Set(e->MT_SystemPriv, "CREATE TABLE", "Grantable", "YES");
    Delete(e->MT_SystemPriv, "CREATE SESSION");
    // Just the number changes; the unit stays M, so the dictionary should hold 20 * 1024 * 1024 =
    // 20971520 bytes.
    Set(e->MT_Quotas, "users", "Max", "20");
    Delete(e->MT_Quotas, "sysaux");
    // Add() writes text fields, so the boolean flag is set in a second step on the row just
    // posted.
    Add(e->MT_Quotas, {"system"});
    Set(e->MT_Quotas, "system", "Unlimited", true);
    e->CBAccountLocked->setChecked(false);
    e->CBPasswordExpire->setChecked(true);
    e->CBDefTablespace->setCurrentText(QStringLiteral("SYSAUX"));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_EQ(ErrorText(), QString());
    // Apply is followed by a reload, and the grids are worth reading only when that has finished.
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    // "010" now means expired and no longer locked. "Mixed", CREATE SESSION and the sysaux quota
    // are gone, and BONUS is still listed because its grant was never touched.
    EXPECT_EQ(Shown(e), (QStringList{"SYSAUX|TEMP|DEFAULT|010", ObjRow("BONUS"), ObjRow("DEPT", {"GRANTABLE", "YES"}), ObjRow("EMP", {"YES", "", "YES"}),
                                     "APP_ROLE|NO|YES", "OTHER_ROLE|NO|YES", "CREATE TABLE|YES", "system|||1", "users|20|M|0"}));
    EXPECT_EQ(Column(QStringLiteral("select account_status from sys.dba_users where username = 'APP_USER'")), QStringList{"EXPIRED"});
    // The dictionary keeps the tablespace names in upper case and marks an unlimited quota with
    // -1, hence "SYSTEM-1".
    EXPECT_EQ(Column(QStringLiteral("select tablespace_name || max_bytes from sys.dba_ts_quotas where username = 'APP_USER' order by 1")),
              (QStringList{"SYSTEM-1", "USERS20971520"}));
    // The reloaded state is the new baseline. If the old one were still in use, the same edits
    // would be reported again.
    e->DisableFormControls();
    EXPECT_FALSE(e->IsChangedForm());
    Close(e);
}

TEST_F(UserEditorTest, TheCreateScriptRebuildsTheUser)
{
    TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    // Both the grids and the script are taken before the user is dropped, since neither can be
    // read from the dictionary afterwards.
    const QStringList before = Shown(e);
    const QString script = Script(e);
    Close(e);
    Exec(QStringLiteral("drop user app_user"));
    // The script parser cuts the text into single statements, which run one at a time in script
    // order; an account must exist before its grants, and the roles must be granted before they
    // become default.
    for (const auto& statement : dac::TOraScriptParser::Parse(script)) Exec(statement.Text);
    e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    // Everything but the DEBUG grant, which the editor has no column for.
    QStringList expected = before;
    expected.removeAll(ObjRow("BONUS"));
    EXPECT_EQ(Shown(e), expected);
    Close(e);
}

TEST_F(UserEditorTest, NewUserWithPasswordIsMaskedInMemoAndMonitorYetReachesTheServer)
{
    // The monitor is switched on before the editor opens, so the statements of the load, the
    // script and Apply all pass through it while it is listening.
    dac::TOraSQLMonitor monitor;
    QStringList traced;
    monitor.OnSQL = [&traced](dac::TOraSQLMonitor*, const QString& text, unsigned) { traced << text; };
    monitor.SetActive(true);
    TFrmEditorUser* e = Open(QString(), true);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->windowTitle().contains(QLatin1String("Create user"))) << e->windowTitle().toStdString();
    // The lists are there for a new user too.
    EXPECT_GE(e->CBDefTablespace->findText(QStringLiteral("USERS")), 0);
    EXPECT_GE(e->CBProfile->findText(QStringLiteral("DEFAULT")), 0);
    // Typed key by key, as a user would. The lower-case name comes out as NEW_USER in the script,
    // since unquoted names are folded to upper case.
    QTest::keyClicks(e->EName, QStringLiteral("new_user"));
    // No password: refused.
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    EXPECT_FALSE(e->bSQLCodeMode);
    EXPECT_EQ(ErrorText(), QStringLiteral("Enter the password"));
    // The refusal is cleared so that the empty ErrorText() after Apply speaks for Apply alone.
    Ui.Messages.clear();
    QTest::keyClicks(e->EPassword, QStringLiteral("s3cret"));
    e->tbRolePrivAdd->trigger();
    e->MT_RolePriv->FieldByName(QStringLiteral("Role"))->SetAsString(QStringLiteral("APP_ROLE"));
    // A new role row is a default role without the admin option.
    EXPECT_EQ(e->MT_RolePriv->FieldByName(QStringLiteral("Grantable"))->AsString(), QStringLiteral("NO"));
    EXPECT_EQ(e->MT_RolePriv->FieldByName(QStringLiteral("Default"))->AsString(), QStringLiteral("YES"));
    // The second add starts while the first row is still unposted; both roles must nevertheless
    // reach the script.
    e->tbRolePrivAdd->trigger();
    e->MT_RolePriv->FieldByName(QStringLiteral("Role"))->SetAsString(QStringLiteral("OTHER_ROLE"));
    e->MT_RolePriv->FieldByName(QStringLiteral("Default"))->SetAsString(QStringLiteral("NO"));
    e->tbSysPrivAdd->trigger();
    e->MT_SystemPriv->FieldByName(QStringLiteral("Privilege"))->SetAsString(QStringLiteral("CREATE SESSION"));
    // The test never posts this row, so the script can show the 10M quota only if the editor takes
    // in a row that is still being edited.
    e->tbQuotasAdd->trigger();
    e->MT_Quotas->FieldByName(QStringLiteral("Tablespace"))->SetAsString(QStringLiteral("users"));
    e->MT_Quotas->FieldByName(QStringLiteral("Max"))->SetAsString(QStringLiteral("10"));
    e->MT_Quotas->FieldByName(QStringLiteral("Unit"))->SetAsString(QStringLiteral("M"));
    // OTHER_ROLE is granted but was set to NO under Default, so the default role statement names
    // APP_ROLE alone. The password appears as asterisks of a fixed number: eight here for a
    // password of six characters.
    EXPECT_EQ(Script(e).toStdString(),
              "-- Create the user\ncreate user NEW_USER\n  identified by ********;\n\n"
              "-- Grant/Revoke role privileges\ngrant APP_ROLE to NEW_USER;\ngrant OTHER_ROLE to NEW_USER;\n\n"
              "-- Set the user's default roles\nalter user NEW_USER\n  default role APP_ROLE;\n\n"
              "-- Grant/Revoke system privileges\ngrant CREATE SESSION to NEW_USER;\n\n"
              "-- Modify the user\nalter user NEW_USER\n  quota 10M on users;");
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_EQ(ErrorText(), QString());
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->EName->isReadOnly());
    const QStringList sent = Server->Statements().filter(QStringLiteral("create user"), Qt::CaseInsensitive);
    ASSERT_EQ(sent.size(), 1);
    // The server's own log holds the real password, in quotes so that its case is kept. The traced
    // texts are checked separately below, as masking must affect what is shown and not what is
    // sent.
    EXPECT_TRUE(sent[0].contains(QLatin1String("identified by \"s3cret\""))) << sent[0].toStdString();
    for (const QString& t : traced) EXPECT_FALSE(t.contains(QLatin1String("s3cret"))) << t.toStdString();
    EXPECT_EQ(GridRows(e->MT_RolePriv), (QStringList{"APP_ROLE|NO|YES", "OTHER_ROLE|NO|NO"}));
    EXPECT_EQ(GridRows(e->MT_Quotas), QStringList{"users|10|M|0"});
    // The password logs on.
    EXPECT_NO_THROW(Server->Logon(QStringLiteral("new_user"), QStringLiteral("s3cret")));
    Close(e);
}

TEST_F(UserEditorTest, LoadsThatReadLittleOrNothing)
{
    // The quoted name keeps its case, and 1K is the smallest quota with a unit. No default role is
    // ever set, so the granted role counts as default, which is why "Mixed" loads with YES.
    Exec(QStringLiteral("create user \"Pat\" identified by pw2 quota 1K on users"));
    Exec(QStringLiteral("grant insert on emp to \"Pat\""));
    Exec(QStringLiteral("grant \"Mixed\" to \"Pat\""));
    Server->ClearLog();
    // A mixed-case name is bound as it is spelt.
    TFrmEditorUser* e = Open(QStringLiteral("\"Pat\""));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GridRows(e->MT_ObjPriv), QStringList{ObjRow("EMP", {"", "YES"})});
    EXPECT_EQ(GridRows(e->MT_RolePriv), QStringList{"Mixed|NO|YES"});
    EXPECT_EQ(GridRows(e->MT_Quotas), QStringList{"users|1|K|0"});
    // The tablespaces and the profile were not given when the user was created; the script spells
    // out the defaults the dictionary reports. There is no account clause because the user is not
    // locked.
    EXPECT_EQ(Script(e).toStdString(),
              "-- Create the user\ncreate user \"Pat\"\n  default tablespace USERS\n  temporary tablespace TEMP\n  profile DEFAULT;\n\n"
              "-- Grant/Revoke object privileges\ngrant insert on EMP to \"Pat\";\n\n"
              "-- Grant/Revoke role privileges\ngrant \"Mixed\" to \"Pat\";\n\n"
              "-- Set the user's default roles\nalter user \"Pat\"\n  default role \"Mixed\";\n\n"
              "-- Modify the user\nalter user \"Pat\"\n  quota 1K on users;");
    Close(e);
    // PUBLIC: no account row and no privilege query.
    Server->ClearLog();
    // The lower-case spelling must be recognised as PUBLIC too, or the account query would be
    // sent.
    e = Open(QStringLiteral("public"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("dba_users"), Qt::CaseInsensitive).isEmpty());
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("dba_tab_privs"), Qt::CaseInsensitive).isEmpty());
    EXPECT_EQ(e->MT_ObjPriv->RecordCount() + e->MT_RolePriv->RecordCount() + e->MT_Quotas->RecordCount(), 0);
    Close(e);
    // A user that is gone: told, then edited as a new user.
    e = Open(QStringLiteral("GONE_USER"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")).join(u'\n'), QStringLiteral("User GONE_USER not found in database"));
    EXPECT_TRUE(e->bNewObject);
    Ui.Messages.clear();
    Close(e);
}

TEST_F(UserEditorTest, RefusedDbaViewsFallBackToTheUsersViews)
{
    using dac::standin::TStandinAnswer;
    const TStandinAnswer missing = TStandinAnswer::Error(942, QStringLiteral("ORA-00942: table or view does not exist"));
    // The pattern covers any sys.dba_ view, so each such read is refused as it would be for a user
    // without the privilege to see them.
    std::vector<int> handlers{Server->OnMatch(QStringLiteral("sys\\.dba_"), missing)};
    // The logged-on user's own grants, read through the ALL and USER views.
    Exec(QStringLiteral("grant create view to scott"));
    TFrmEditorUser* e = Open(QStringLiteral("SCOTT"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ErrorText(), QString());
    // Looks for the one grant made above rather than comparing the whole list, as the logged-on
    // user may hold other privileges.
    EXPECT_TRUE(GridRows(e->MT_SystemPriv).contains(QStringLiteral("CREATE VIEW|NO")));
    // Without the account row the account fields stay empty.
    EXPECT_EQ(e->CBDefTablespace->currentText(), QString());
    Close(e);
    // Another user's quotas are not the logged-on user's.
    e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    // The USER views describe the logged-on user alone. APP_USER does have two quotas, but they
    // cannot be read this way, and an empty grid is right where SCOTT's figures would be wrong.
    EXPECT_EQ(GridRows(e->MT_Quotas), QStringList());
    Close(e);
    for (int h : handlers) Server->RemoveHandler(h);
}

TEST_F(UserEditorTest, TheRoleDetailCountsTheRolesPrivilegesAndOpensTheRole)
{
    TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    // Qt reports a widget as visible only when its parents are shown too, so the page must be the
    // active one for the checks on PanelRoleDetail to work.
    e->PCUser->SetActivePage(e->TSRolePrivileges);
    // The detail follows the current row of the role table, so the cursor is placed before the
    // panel is opened.
    ASSERT_TRUE(Find(e->MT_RolePriv, QStringLiteral("APP_ROLE")));
    Server->ClearLog();
    e->tbRolePrivDetail->setChecked(true);
    EXPECT_EQ(ErrorText(), QString());
    EXPECT_TRUE(e->PanelRoleDetail->isVisible());
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("role_tab_privs"), Qt::CaseInsensitive).size(), 1);
    // The counts come from SetUp: APP_ROLE was given select on EMP, CREATE VIEW and OTHER_ROLE,
    // one of each kind.
    EXPECT_EQ(e->PCRolePrivs->tabText(0), QStringLiteral("Object privileges (1)"));
    EXPECT_EQ(e->PCRolePrivs->tabText(1), QStringLiteral("System privileges (1)"));
    EXPECT_EQ(e->PCRolePrivs->tabText(2), QStringLiteral("Role privileges (1)"));
    // Each tab shows its kind.
    EXPECT_EQ(e->MTRoleListOfPrivs->FieldByName(QStringLiteral("OBJECT"))->AsString(), QStringLiteral("SCOTT.EMP"));
    e->PCRolePrivs->setCurrentIndex(1);
    EXPECT_EQ(e->MTRoleListOfPrivs->FieldByName(QStringLiteral("PRIVILEGE"))->AsString(), QStringLiteral("CREATE VIEW"));
    e->PCRolePrivs->setCurrentIndex(2);
    EXPECT_EQ(e->MTRoleListOfPrivs->FieldByName(QStringLiteral("PRIVILEGE"))->AsString(), QStringLiteral("OTHER_ROLE"));
    // The role privileges page is the current one here, so the count of object privileges must not
    // depend on which page is shown.
    EXPECT_EQ(e->GetRecordCountPrivTypes(QStringLiteral("TAB")), 1);
    // Another role row: its own privileges.
    e->MT_RolePriv->Next();
    EXPECT_EQ(e->MT_RolePriv->FieldByName(QStringLiteral("Role"))->AsString(), QStringLiteral("Mixed"));
    EXPECT_EQ(e->PCRolePrivs->tabText(0), QStringLiteral("Object privileges (0)"));
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("role_tab_privs"), Qt::CaseInsensitive).size(), 2);
    e->tbRolePrivDetail->setChecked(false);
    EXPECT_FALSE(e->PanelRoleDetail->isVisible());
    // Open Role: the role's editor.
    ASSERT_TRUE(Find(e->MT_RolePriv, QStringLiteral("Mixed")));
    // The menu is never popped up in the test, so the signal that prepares its items is sent by
    // hand before the item is checked and triggered.
    emit e->PM_RolePriv->aboutToShow();
    EXPECT_TRUE(e->miEUOpenRole1->isVisible());
    e->miEUOpenRole1->trigger();
    // The role's editor opens as a subwindow of its own and becomes the active one, which is how
    // the test gets hold of it. The role name arrives quoted, so its mixed case survives.
    auto* role = qobject_cast<TFrmEditorRole*>(FrmMain->MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(role, nullptr);
    EXPECT_TRUE(testsupport::WaitUntil([role] { return role->bLoadDataComplete; }));
    EXPECT_EQ(role->EName->text(), QStringLiteral("\"Mixed\""));
    Close(role);
    Close(e);
}

TEST_F(UserEditorTest, TheRoleDetailUnconnectedSaysSo)
{
    TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    DM->OraSessionMain->Disconnect();
    // Called directly instead of through the button, after the editor has loaded with a live
    // session.
    e->OpenRoleDetail();
    EXPECT_EQ(ErrorText(), QStringLiteral("You haven't connected to database"));
    EXPECT_FALSE(e->PanelRoleDetail->isVisible());
    Ui.Messages.clear();
    Close(e);
    // The session is connected again so that the base fixture finds it as it was when the test
    // began.
    DM->OraSessionMain->Connect();
}

TEST_F(UserEditorTest, AReadOnlyEditorHasNoToolBarsAndFillsNoPickLists)
{
    // Open() always asks for an editable form, so the editor is opened directly here with the
    // read-only flag set, and the wait for the load is repeated.
    auto* e = dynamic_cast<TFrmEditorUser*>(
        UObjectEditors::OpenObjectEditor(igUser, QString(), QStringLiteral("APP_USER"), QString(), false, true, QString()));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    for (QToolBar* b : {e->tbarObjPrivs, e->tbarRolePrivs, e->tbarSystemPrivs, e->tbarQuotas}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (grid::TDBGridEh* g : {e->DBGridRolePrivileges, e->DBGridSystemPrivileges, e->DBGridQuotas}) {
        // A focus event sent straight to the grid stands for the user entering it, whether or not
        // the test window really has the focus.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(g, &in);
        EXPECT_TRUE(g->Columns()[0]->PickList().isEmpty()) << g->objectName().toStdString();
    }
    Close(e);
}

TEST_F(UserEditorTest, PickListsAreFilledOnceAndRowsWithoutObjectRefused)
{
    TFrmEditorUser* e = Open(QStringLiteral("APP_USER"));
    ASSERT_NE(e, nullptr);
    // Entering a grid fills its list.
    for (grid::TDBGridEh* g : {e->DBGridRolePrivileges, e->DBGridSystemPrivileges, e->DBGridQuotas}) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(g, &in);
    }
    grid::TColumnEh* role = e->DBGridRolePrivileges->Columns()[0];
    // The list pairs a bare role name, as stored in the table, with its display form. For "Mixed"
    // the display form carries the quotes that SQL needs.
    EXPECT_EQ(role->LookupNames().at(role->LookupKeys().indexOf(QStringLiteral("Mixed"))), QStringLiteral("\"Mixed\""));
    EXPECT_EQ(e->DBGridQuotas->Columns()[0]->PickList(), (QStringList{"sysaux", "system", "temp", "users"}));
    // Each list was filled by the focus events above. Filling it again must send no statement and
    // must not add the entries a second time, hence the size of 4 checked below.
    Server->ClearLog();
    e->FillRoleList();
    e->FillSystemPrivilegeList();
    e->FillTablespaceList();
    EXPECT_TRUE(Server->Statements().isEmpty());
    EXPECT_EQ(e->DBGridQuotas->Columns()[0]->PickList().size(), 4);
    // A user's object columns offer the grant option.
    EXPECT_EQ(e->DBGridObjectPrivileges->Columns()[1]->LookupKeys(), (QStringList{QString(), "YES", "GRANTABLE"}));
    // A privilege ticked on a row without object is refused, naming the row.
    e->tbObjPrivAdd->trigger();
    // BONUS, DEPT and EMP are the three loaded rows, so the new one without an object name is row
    // 4, the number the message has to give.
    e->MT_ObjPriv->FieldByName(QStringLiteral("Select"))->SetAsString(QStringLiteral("YES"));
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    EXPECT_FALSE(e->bSQLCodeMode);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("row 4"))) << ErrorText().toStdString();
    Ui.Messages.clear();
    Close(e);
}

} // namespace
