// The view editor against a named stand-in: its header and CREATE script as tables of form states,
// the ALTER script of an existing view per change, its loads, its commands, and round trips (the
// script run, the view read back by another editor).

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "editors/UEditorControls.h"
#include "editors/UFrmViewEditor.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "support/SQLWindowFixture.h"

using namespace UObjectsOperations;

namespace {

// TearDown takes these kinds out of the editor registry, the counterpart of Register() in SetUp. A
// kind registered there but not listed here would stay registered for tests that run later in the
// same process.
const TObjectTypeIg kKinds[] = {igSequence, igDirectory, igLibrary, igDatabase_Link, igSynonym, igRole, igMaterialized_View,
                                igMaterialized_View_Log, igView};

// Each test starts with a table EMP holding one committed row and with the process-wide settings
// the editor reads set to known values. The helpers drive an editor as a user would: Open it,
// change its fields or tables, then read a script or Apply, and Close it. The static ones need no
// server; Exec and One go through the main session.
class ViewEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        // Copied before the two hooks below are replaced, because TearDown assigns this copy back
        // over the whole set.
        Saved = Routes();
        // With these two doing nothing, opening or applying a view touches neither a
        // recent-objects list nor an object tree, which these tests do not set up.
        Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchemaObjectEditors::Register();
        // The remembered state of the fields-list box outlives an editor. It is read first and
        // then switched off, so that every test starts with headers that have no column list, and
        // TearDown can put the earlier state back.
        FieldsList = UFrmViewEditor::ReadAddFieldsListIntoViewScript();
        UFrmViewEditor::WriteAddFieldsListIntoViewScript(false);
        Exec(QStringLiteral("create table emp (empno number(4) primary key, ename varchar2(20), sal number(7,2))"));
        Exec(QStringLiteral("insert into emp values (7369, 'SMITH', 800)"));
        Exec(QStringLiteral("commit"));
        // Drops the set-up statements from the server's log, so that a test searching the log
        // finds only what came after.
        Server->ClearLog();
    }
    // Undoes SetUp and whatever a test changed in the preferences. The separators and the owner
    // setting go back to fixed values, not to what was there before. The base class comes last,
    // after all that belongs to this fixture has been put back.
    void TearDown() override
    {
        for (TObjectTypeIg kind : kKinds) UObjectEditors::UnregisterEditorClass(kind);
        Routes() = Saved;
        Terminators(false);
        Prefs().Set(Pref::CBAlwaysAddOwner, false);
        UFrmViewEditor::WriteAddFieldsListIntoViewScript(FieldsList);
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    // Returns the query's single value as text, so counts are compared with strings such as "4".
    static QString One(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    // Sets the separator for DDL and DML together: 0 ends a statement with a semicolon, 1 with a
    // slash on a line of its own. Expected() makes the matching text for the same flag.
    static void Terminators(bool slash)
    {
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, slash ? 1 : 0);
        Prefs().Set(Pref::CBSeparatorCharacterForDMLStatements, slash ? 1 : 0);
    }
    // Lets one expected script serve both separators. For instance "to CLERK{D}" becomes "to
    // CLERK;" when slash is false, and "to CLERK", a CR LF and "/" when it is true.
    static QString Expected(const char* text, bool slash)
    {
        return QString::fromLatin1(text).replace(QStringLiteral("{D}"), slash ? QStringLiteral("\r\n/") : QStringLiteral(";"));
    }
    // Waits for the load to end, since the tests read the form's fields straight after this call.
    // A new view is opened with isNew set, with or without a name. The expectation here does not
    // stop the caller, which gets null on failure and has to check it before use.
    TFrmViewEditor* Open(const QString& owner, const QString& name, bool isNew = false)
    {
        auto* e = dynamic_cast<TFrmViewEditor*>(UObjectEditors::OpenObjectEditor(igView, owner, name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    // Gives the text that SQL mode shows, then clicks back so the editor is left in form mode and
    // can be edited further. If the click does not switch the mode, the returned marker makes the
    // caller's comparison fail with a readable reason.
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        e->bSQLMode->click();
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        if (e->bSQLCodeMode) e->bSQLMode->click();
        return text;
    }
    // Gives the statements that Apply would have to run, without running them. Rows still being
    // edited are posted first so that the comparison sees them. DataOnFormIsChanged() must be
    // called before the text is read, as the script is taken from SMSQLWin only when it reports a
    // change; an unchanged form gives an empty string.
    static QString AlterScript(TFrmViewEditor* e)
    {
        e->PostMemTables();
        return e->DataOnFormIsChanged() ? e->SMSQLWin->Text() : QString();
    }
    // Clicks Apply and waits until the form's data is loaded, so a caller can read the tables at
    // once. It does not check that the script succeeded: callers look at ErrorText() and
    // bNewObject for that.
    void Apply(TFrmTemplateObjectEditor* e)
    {
        e->bApply->click();
        EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    }
    static void Close(TFrmTemplateObjectEditor* e)
    {
        // Many tests close a form with changes that were never applied. Clearing this first keeps
        // the close from stopping at a question about them.
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    // Joins all error windows shown since the test began, not only the latest. A test that expects
    // errors in several rounds has to count the earlier ones itself, as
    // AFailedApplyListsTheViewsCompileErrors does.
    QString ErrorText() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n'); }
    // Adds and posts one row. Only the named fields are set, so a case lists just those that
    // matter to its script.
    static void AddRow(db::TMemTableEh* t, std::initializer_list<std::pair<const char*, QString>> values)
    {
        t->Append();
        for (const auto& [field, value] : values) t->FieldByName(QLatin1String(field))->SetAsString(value);
        t->Post();
    }
    // Searches from the first row for an exact, case-sensitive match and leaves the table on the
    // row it found. Callers depend on that position: a SetField, Delete or FieldByName that
    // follows works on this row. When nothing matches the table stands at its end.
    static bool Locate(db::TMemTableEh* t, const char* field, const QString& value)
    {
        for (t->First(); !t->Eof(); t->Next())
            if (t->FieldByName(QLatin1String(field))->AsString() == value) return true;
        return false;
    }
    // Changes the current row, so a Locate has to come first.
    static void SetField(db::TMemTableEh* t, const char* field, const QString& value)
    {
        t->Edit();
        t->FieldByName(QLatin1String(field))->SetAsString(value);
        t->Post();
    }
    // What the form holds, as a text to compare two loads by.
    static QString FormState(TFrmViewEditor* e)
    {
        // The query is trimmed, so blanks or line ends around it do not make two loads differ; the
        // header and the comment are compared as they stand.
        QStringList s{e->SMQueryHead->Text(), e->SMQuery->Text().trimmed(), e->EViewComment->text()};
        // The walk leaves all three tables at their end, so a test that edits a row afterwards
        // must Locate it again. Keys are not part of this text; KeysState() covers them.
        for (db::TMemTableEh* t : {e->MT_Columns, e->MT_Privileges, e->MT_Triggers}) {
            for (t->First(); !t->Eof(); t->Next()) {
                QStringList row;
                for (int i = 0; i < t->FieldCount(); ++i) row << t->Fields().Fields(i)->AsString();
                s << row.join(u'|');
            }
            // Closes each table's rows, so a row that moved from one table to another, or an empty
            // table, still shows in the comparison.
            s << QStringLiteral("--");
        }
        return s.join(u'\n');
    }
    // The Keys page as a text: what each key is, not who owns it.
    static QString KeysState(TFrmViewEditor* e)
    {
        QStringList s;
        for (e->MT_Keys->First(); !e->MT_Keys->Eof(); e->MT_Keys->Next()) {
            QStringList row;
            // Empty fields keep their place between the bars. A primary key on EMPNO without RELY
            // reads "EMP_CO_PK|P|EMPNO||||DISABLED|": three empty fields for the reference and its
            // delete rule, then the status, then an empty RELY.
            for (const char* f : {"CONSTRAINT_NAME", "CONSTRAINT_TYPE", "COLUMNS", "R_TABLE", "RefColumns", "DELETE_RULE", "STATUS", "RELY"})
                row << e->MT_Keys->FieldByName(QLatin1String(f))->AsString();
            s << row.join(u'|');
        }
        return s.join(u'\n');
    }
    // The routes as they were before SetUp replaced two of them.
    UObjectsOperations::TRoutes Saved;
    // The remembered state of the fields-list box from before the test.
    bool FieldsList = false;
};

// ---------------------------------------------------------------------------------------------
// The header

TEST_F(ViewEditorTest, HeaderFollowsNameOwnerForceAndFieldsList)
{
    Exec(QStringLiteral("create view emp_v as select empno, ename from emp"));
    // The order of the cases matters. The box for the fields list is remembered between editors,
    // so the plain "existing" case must come before the one that ticks it; after it, the header
    // would already carry (EMPNO, ENAME).
    const struct {
        const char* Name;
        bool Existing;
        std::function<void(TFrmViewEditor*)> Edit;
        const char* Header;
    } cases[] = {
        {"new, no name yet", false, [](TFrmViewEditor*) {}, "CREATE OR REPLACE VIEW NewViewName AS"},
        {"new, name emptied", false,
         [](TFrmViewEditor* e) {
             // A QLineEdit signals no change when it is given the text it already holds, so a name
             // is entered first and then removed. The header is then rebuilt, which shows in the
             // line break before AS that the untouched form does not have.
             e->EViewName->setText(QStringLiteral("X"));
             e->EViewName->setText(QString());
         },
         "CREATE OR REPLACE VIEW NewViewName\r\n  AS"},
        {"new, lower case name", false, [](TFrmViewEditor* e) { e->EViewName->setText(QStringLiteral("my_v")); }, "CREATE OR REPLACE VIEW MY_V\r\n  AS"},
        {"new, mixed case with a blank", false, [](TFrmViewEditor* e) { e->EViewName->setText(QStringLiteral("My v")); },
         "CREATE OR REPLACE VIEW \"My v\"\r\n  AS"},
        {"new, force", false,
         [](TFrmViewEditor* e) {
             e->EViewName->setText(QStringLiteral("V1"));
             // A real click goes through the box's own click handling. It is aimed 5 pixels from
             // the left, on the indicator, because a check box ignores clicks beyond its indicator
             // and label and may be wider than both.
             QTest::mouseClick(e->CBForce, Qt::LeftButton, {}, QPoint(5, e->CBForce->height() / 2));
         },
         "CREATE OR REPLACE FORCE VIEW V1\r\n  AS"},
        {"new, another owner", false,
         [](TFrmViewEditor* e) {
             // The session's own schema is left out of the header, as the cases without an owner
             // show, while another owner is written before the name even though the setting to
             // always add the owner is off.
             e->CBOwner->setEditText(QStringLiteral("HR"));
             e->EViewName->setText(QStringLiteral("V1"));
         },
         "CREATE OR REPLACE VIEW HR.V1\r\n  AS"},
        {"existing", true, [](TFrmViewEditor*) {}, "CREATE OR REPLACE VIEW EMP_V\r\n  AS"},
        {"existing with the fields list", true,
         [](TFrmViewEditor* e) { QTest::mouseClick(e->CBAddFieldsListIntoViewScript, Qt::LeftButton, {}, QPoint(5, e->CBAddFieldsListIntoViewScript->height() / 2)); },
         "CREATE OR REPLACE VIEW EMP_V\r\n  (EMPNO, ENAME)\r\n  AS"},
        {"existing, object view", true,
         [](TFrmViewEditor* e) {
             // The type and its identifier are set directly on the form, so no object type has to
             // exist on the server. The blanks around EMP_T must not reach the header as double
             // blanks.
             e->Fview_type_text = QStringLiteral(" EMP_T ");
             e->Fview_oid_text = QStringLiteral("empno");
             // The box is on here to show that the object clause wins: the header has "OF EMP_T
             // WITH OBJECT OID (empno)" and no column list. It is set, not clicked, because the
             // case before left it remembered as ticked and a click would untick it.
             e->CBAddFieldsListIntoViewScript->setChecked(true);
             e->LoadViewHead();
         },
         "CREATE OR REPLACE VIEW EMP_V\r\n  OF EMP_T WITH OBJECT OID (empno)\r\n  AS"},
    };
    for (const auto& c : cases) {
        // The cases without an existing view open with an empty name, so that each of them sets
        // the name, or leaves it out, by itself.
        TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), c.Existing ? QStringLiteral("EMP_V") : QString(), !c.Existing);
        ASSERT_NE(e, nullptr);
        e->show();
        c.Edit(e);
        EXPECT_EQ(e->SMQueryHead->Text().toStdString(), c.Header) << c.Name;
        Close(e);
    }
    // The fields-list box is remembered for the next editor.
    EXPECT_TRUE(UFrmViewEditor::ReadAddFieldsListIntoViewScript());
    TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_V"));
    EXPECT_TRUE(e->CBAddFieldsListIntoViewScript->isChecked());
    Close(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

// ---------------------------------------------------------------------------------------------
// The CREATE script

TEST_F(ViewEditorTest, CreateScriptsFollowTheFormState)
{
    // The scripts are compared character by character, line ends included: the header breaks its
    // lines with CR LF, while the rest of a CREATE script uses LF alone.
    const struct {
        const char* Name;
        std::function<void(TFrmViewEditor*)> Edit;
        const char* Script;
    } cases[] = {
        {"the two entries", [](TFrmViewEditor*) {}, "CREATE OR REPLACE VIEW SCOTT.EMP_V\r\n  AS\nselect * from emp{D}"},
        {"comments, quotes doubled",
         [](TFrmViewEditor* e) {
             e->EViewComment->setText(QStringLiteral("It's the staff"));
             // Names without quotes are written in lower case in this script, so ENAME becomes
             // "ename", while a quoted name such as "Sal" keeps its case. Apostrophes within a
             // comment are doubled: Pay's becomes 'Pay''s'.
             AddRow(e->MT_Columns, {{"COLUMN_NAME", "ENAME"}, {"OLD_NAME", "ENAME"}, {"COMMENTS", "Name"}});
             AddRow(e->MT_Columns, {{"COLUMN_NAME", "\"Sal\""}, {"OLD_NAME", "\"Sal\""}, {"COMMENTS", "Pay's"}});
             // A column without a comment gives no statement, so EMPNO does not appear in the
             // expected script.
             AddRow(e->MT_Columns, {{"COLUMN_NAME", "EMPNO"}, {"OLD_NAME", "EMPNO"}});
         },
         "CREATE OR REPLACE VIEW SCOTT.EMP_V\r\n  AS\nselect * from emp{D}\n\n-- Add comments to the view\ncomment on table SCOTT.EMP_V\n"
         "  is 'It''s the staff'{D}\n\n-- Add comments to the columns\ncomment on column SCOTT.EMP_V.ename\n  is 'Name'{D}\n"
         "comment on column SCOTT.EMP_V.\"Sal\"\n  is 'Pay''s'{D}"},
        {"constraints",
         [](TFrmViewEditor* e) {
             // Each key becomes an "alter view" statement of its own. The constraint's name is
             // written in lower case and its columns in upper case, so EMP_V_PK on "empno" gives
             // "emp_v_pk primary key (EMPNO)". RELY follows the column list, and the status
             // DISABLED gives the "disable" line.
             AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", "EMP_V_PK"}, {"CONSTRAINT_TYPE", "P"}, {"COLUMNS", "empno"}, {"RELY", "RELY"},
                                 {"STATUS", "DISABLED"}});
             AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", "EMP_V_UK"}, {"CONSTRAINT_TYPE", "U"}, {"COLUMNS", "ename, sal"}, {"STATUS", "DISABLED"}});
             // A foreign key to another owner's table: "hr.dept" comes out as HR.DEPT, and the
             // rule CASCADE adds "on delete cascade" ahead of RELY.
             AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", "EMP_V_FK"}, {"CONSTRAINT_TYPE", "R"}, {"COLUMNS", "deptno"}, {"R_TABLE", "hr.dept"},
                                 {"RefColumns", "deptno"}, {"DELETE_RULE", "CASCADE"}, {"RELY", "RELY"}, {"STATUS", "DISABLED"}});
             // NO ACTION is the default and adds no "on delete" clause. The referenced table is
             // written as it was entered, without the view's owner, although the owner setting is
             // on.
             AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", "EMP_V_FK2"}, {"CONSTRAINT_TYPE", "R"}, {"COLUMNS", "mgr"}, {"R_TABLE", "EMP"},
                                 {"RefColumns", "empno"}, {"DELETE_RULE", "NO ACTION"}, {"STATUS", "DISABLED"}});
         },
         "CREATE OR REPLACE VIEW SCOTT.EMP_V\r\n  AS\nselect * from emp{D}\n\n-- Add view constraints\nalter view SCOTT.EMP_V\n"
         "  add constraint emp_v_pk primary key (EMPNO) RELY\n  disable{D}\nalter view SCOTT.EMP_V\n"
         "  add constraint emp_v_uk unique (ENAME, SAL)\n  disable{D}\nalter view SCOTT.EMP_V\n  add constraint emp_v_fk foreign key (DEPTNO)\n"
         "  references HR.DEPT (DEPTNO) on delete cascade RELY\n  disable{D}\nalter view SCOTT.EMP_V\n"
         "  add constraint emp_v_fk2 foreign key (MGR)\n  references EMP (EMPNO)\n  disable{D}"},
        {"grant lists",
         [](TFrmViewEditor* e) {
             AddRow(e->MT_Privileges, {{"GRANTEE", "CLERK"}, {"Select", "YES"}, {"Insert", "YES"}});
             // One grantee can need two statements, because "with grant option" holds for a whole
             // grant. BOSS gets "update" in a plain grant, then "select, delete" in one with the
             // option. CLERK has only plain privileges and gets a single statement.
             AddRow(e->MT_Privileges, {{"GRANTEE", "BOSS"}, {"Select", "GRANTABLE"}, {"Update", "YES"}, {"Delete", "GRANTABLE"}});
         },
         "CREATE OR REPLACE VIEW SCOTT.EMP_V\r\n  AS\nselect * from emp{D}\n\n-- Privileges\ngrant select, insert on SCOTT.EMP_V to CLERK{D}\n"
         "grant update on SCOTT.EMP_V to BOSS{D}\ngrant select, delete on SCOTT.EMP_V to BOSS with grant option{D}"},
    };
    // Puts the owner before the view's name throughout, which is why the expected texts say
    // SCOTT.EMP_V though SCOTT is the session's own schema.
    Prefs().Set(Pref::CBAlwaysAddOwner, true);
    for (bool slash : {false, true}) {
        Terminators(slash);
        for (const auto& c : cases) {
            // Opened as new under a name that does not exist on the server. Nothing is applied, so
            // the same name serves every case and both separators.
            TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_V"), true);
            ASSERT_NE(e, nullptr);
            e->SMQuery->SetText(QStringLiteral("select * from emp"));
            c.Edit(e);
            EXPECT_EQ(Script(e).toStdString(), Expected(c.Script, slash).toStdString()) << c.Name;
            Close(e);
        }
    }
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

// ---------------------------------------------------------------------------------------------
// The ALTER script of an existing view

TEST_F(ViewEditorTest, EachChangeGivesItsStatements)
{
    Exec(QStringLiteral("create view emp_v as select empno, ename from emp"));
    Exec(QStringLiteral("comment on column emp_v.ename is 'Name'"));
    Exec(QStringLiteral("grant select on emp_v to public"));
    // No case applies its change, so all of them start from the same view: one column comment and
    // one plain SELECT grant to PUBLIC. Each expected script therefore holds the statements of its
    // own change and nothing else.
    const struct {
        const char* Name;
        std::function<void(TFrmViewEditor*)> Edit;
        const char* Script;
    } cases[] = {
        {"nothing", [](TFrmViewEditor*) {}, ""},
        {"force only",
         [](TFrmViewEditor* e) {
             e->CBForce->setChecked(true);
             // Setting the box from code is followed by an explicit rebuild of the header, as a
             // click would cause. FORCE alone does not count as a change to the view, so the
             // script stays empty.
             e->LoadViewHead();
         },
         ""},
        {"the query", [](TFrmViewEditor* e) { e->SMQuery->SetText(QStringLiteral("select empno, ename from emp where empno > 0")); },
         "CREATE OR REPLACE VIEW SCOTT.EMP_V\r\n  AS\r\nselect empno, ename from emp where empno > 0;"},
        {"a grantee added",
         [](TFrmViewEditor* e) { AddRow(e->MT_Privileges, {{"GRANTEE", "BOSS"}, {"Select", "YES"}, {"Update", "GRANTABLE"}}); },
         "\n-- Grant/Revoke object privileges\ngrant select on SCOTT.EMP_V to BOSS;\ngrant update on SCOTT.EMP_V to BOSS with grant option;"},
        {"a grantee deleted",
         [](TFrmViewEditor* e) {
             // A failed ASSERT in a lambda leaves only the lambda. The comparison after the call
             // still runs, and fails too because the edit was not made.
             ASSERT_TRUE(Locate(e->MT_Privileges, "GRANTEE", QStringLiteral("PUBLIC")));
             e->MT_Privileges->Delete();
         },
         "\n-- Grant/Revoke object privileges\nrevoke select on SCOTT.EMP_V from PUBLIC;"},
        {"yes to grantable",
         [](TFrmViewEditor* e) {
             ASSERT_TRUE(Locate(e->MT_Privileges, "GRANTEE", QStringLiteral("PUBLIC")));
             // Going from a plain privilege to a grantable one takes just the new grant; no revoke
             // comes before it.
             SetField(e->MT_Privileges, "Select", QStringLiteral("GRANTABLE"));
         },
         "\n-- Grant/Revoke object privileges\ngrant select on SCOTT.EMP_V to PUBLIC with grant option;"},
        {"a privilege taken",
         [](TFrmViewEditor* e) {
             ASSERT_TRUE(Locate(e->MT_Privileges, "GRANTEE", QStringLiteral("PUBLIC")));
             // Emptying the only privilege and deleting the whole row lead to the same revoke.
             SetField(e->MT_Privileges, "Select", QString());
         },
         "\n-- Grant/Revoke object privileges\nrevoke select on SCOTT.EMP_V from PUBLIC;"},
        {"a column comment emptied",
         [](TFrmViewEditor* e) {
             ASSERT_TRUE(Locate(e->MT_Columns, "COLUMN_NAME", QStringLiteral("ENAME")));
             // Oracle has no statement to drop a comment, so an emptied one is written as an empty
             // string. The column is named ENAME here, as the table holds it, not in lower case as
             // in the CREATE script.
             SetField(e->MT_Columns, "COMMENTS", QString());
         },
         "-- Add comments to the columns\ncomment on column SCOTT.EMP_V.ENAME\n  is '';\n"},
        {"the view comment", [](TFrmViewEditor* e) { e->EViewComment->setText(QStringLiteral("Staff's")); },
         "\n-- Modify view comment\ncomment on table SCOTT.EMP_V is 'Staff''s';\n"},
    };
    Prefs().Set(Pref::CBAlwaysAddOwner, true);
    for (const auto& c : cases) {
        // The view is opened anew for each case, so an edit made in one form cannot show up in the
        // script of the next.
        TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_V"));
        ASSERT_NE(e, nullptr);
        c.Edit(e);
        EXPECT_EQ(AlterScript(e).toStdString(), c.Script) << c.Name;
        Close(e);
    }
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

TEST_F(ViewEditorTest, LoadShowsColumnsCommentGrantsAndTriggers)
{
    Exec(QStringLiteral("create view emp_v as select empno, ename from emp"));
    Exec(QStringLiteral("comment on table emp_v is 'Staff'"));
    Exec(QStringLiteral("grant select on emp_v to public with grant option"));
    Exec(QStringLiteral("create or replace trigger emp_v_io instead of insert on emp_v for each row begin null; end;"));
    TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_V"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EViewComment->text(), QStringLiteral("Staff"));
    EXPECT_EQ(e->MT_Columns->RecordCount(), 2);
    EXPECT_TRUE(Locate(e->MT_Privileges, "GRANTEE", QStringLiteral("PUBLIC")));
    // Reads the row on which the Locate just above has stopped. A privilege granted with the grant
    // option loads as GRANTABLE and not as YES.
    EXPECT_EQ(e->MT_Privileges->FieldByName(QStringLiteral("Select"))->AsString(), QStringLiteral("GRANTABLE"));
    EXPECT_TRUE(Locate(e->MT_Triggers, "TRIGGER_NAME", QStringLiteral("EMP_V_IO")));
    // An existing view must not be movable to another name or owner from the form. It is enough
    // that one of the two fields is locked, by being disabled or, for the name, read only.
    EXPECT_FALSE(e->CBOwner->isEnabled() && e->EViewName->isEnabled() && !e->EViewName->isReadOnly());
    // Triggers: an empty grid says so; a disabled one is switched off.
    SetField(e->MT_Triggers, "STATUS", QStringLiteral("DISABLED"));
    // The trigger has no owner before its name because this test leaves the owner setting off.
    EXPECT_EQ(AlterScript(e).toStdString(), QStringLiteral("-- Modify triggers\nalter trigger EMP_V_IO disable;\n").toStdString());
    // Nothing was applied, so the table still stands on the trigger with its changed status. Once
    // the row is deleted, the script holds only the drop; the pending "disable" must be gone.
    e->MT_Triggers->Delete();
    EXPECT_EQ(AlterScript(e).toStdString(), QStringLiteral("-- Drop triggers\ndrop trigger EMP_V_IO;\n").toStdString());
    // The grid is empty now, so the command has no row to work on and must report that.
    e->tbEditTableDelTrigger->trigger();
    EXPECT_TRUE(ErrorText().contains(QStringLiteral("Trigger is not selected"))) << ErrorText().toStdString();
    Close(e);
    // A missing view goes on as new.
    e = Open(QStringLiteral("SCOTT"), QStringLiteral("NOPE"));
    EXPECT_TRUE(Ui.Texts().contains(QStringLiteral("View NOPE not found in database"))) << Ui.Texts().join(u'\n').toStdString();
    // The editor was asked for an existing view, so the flag shows that it switched to a new one
    // by itself after the message.
    EXPECT_TRUE(e->bNewObject);
    Close(e);
}

TEST_F(ViewEditorTest, RoundTrip)
{
    // An open editor of the same view would be activated again: each read is a new window.
    TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), QString(), true);
    ASSERT_NE(e, nullptr);
    e->EViewName->setText(QStringLiteral("EMP_RT"));
    e->CBAddFieldsListIntoViewScript->setChecked(true);
    e->SMQuery->SetText(QStringLiteral("select empno, ename from emp"));
    e->EViewComment->setText(QStringLiteral("Round trip"));
    // Two levels of privilege for one grantee, so that the script needs two grants and the load
    // has to merge them into one row again.
    AddRow(e->MT_Privileges, {{"GRANTEE", "PUBLIC"}, {"Select", "GRANTABLE"}, {"Insert", "YES"}});
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    // After the view has been created, the same window has to treat it as existing; otherwise the
    // second Apply below would not be an alteration.
    EXPECT_FALSE(e->bNewObject);
    // Column comments once the view has its columns.
    ASSERT_TRUE(Locate(e->MT_Columns, "COLUMN_NAME", QStringLiteral("ENAME")));
    SetField(e->MT_Columns, "COMMENTS", QStringLiteral("Name"));
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    // Taken from the form after Apply loaded it again. The second editor reads the view on its
    // own, so equal texts mean that nothing depended on what the first window still remembered.
    const QString first = FormState(e);
    // The row as FormState() joins it: grantee, then the Select and Insert fields in the table's
    // order.
    EXPECT_TRUE(first.contains(QStringLiteral("PUBLIC|GRANTABLE|YES"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Round trip"))) << first.toStdString();
    Close(e);
    TFrmViewEditor* second = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_RT"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FormState(second).toStdString(), first.toStdString());
    // Unchanged: Apply sends nothing.
    EXPECT_EQ(AlterScript(second).toStdString(), "");
    Close(second);
    // A trigger added, disabled; the query edited, grants changed, a comment emptied.
    Exec(QStringLiteral("create or replace trigger emp_rt_io instead of insert on emp_rt for each row begin null; end;"));
    second = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_RT"));
    ASSERT_TRUE(Locate(second->MT_Triggers, "TRIGGER_NAME", QStringLiteral("EMP_RT_IO")));
    // The four edits from here on go out in one Apply. The query makes the script re-create the
    // view, and the trigger has to be there afterwards, disabled, together with the reduced
    // grants.
    SetField(second->MT_Triggers, "STATUS", QStringLiteral("DISABLED"));
    second->SMQuery->SetText(QStringLiteral("select empno, ename from emp where empno > 0"));
    ASSERT_TRUE(Locate(second->MT_Privileges, "GRANTEE", QStringLiteral("PUBLIC")));
    SetField(second->MT_Privileges, "Insert", QString());
    ASSERT_TRUE(Locate(second->MT_Columns, "COLUMN_NAME", QStringLiteral("ENAME")));
    SetField(second->MT_Columns, "COMMENTS", QString());
    Apply(second);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    const QString edited = FormState(second);
    Close(second);
    TFrmViewEditor* third = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_RT"));
    EXPECT_EQ(FormState(third).toStdString(), edited.toStdString());
    // The two states being equal would also hold if an edit had been lost on both sides, so the
    // new query and the trigger's status are checked by themselves.
    EXPECT_TRUE(third->SMQuery->Text().contains(QStringLiteral("empno > 0")));
    ASSERT_TRUE(Locate(third->MT_Triggers, "TRIGGER_NAME", QStringLiteral("EMP_RT_IO")));
    EXPECT_EQ(third->MT_Triggers->FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("DISABLED"));
    Close(third);
}

TEST_F(ViewEditorTest, KeysRoundTrip)
{
    // A new view with a primary key relied on, a unique key, a foreign key to its table and one
    // to another owner's table.
    Exec(QStringLiteral("create user hr identified by hr"));
    // The primary key is needed because a foreign key can only refer to a primary or unique key.
    Exec(QStringLiteral("create table hr.grades (grade number primary key)"));
    TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), QString(), true);
    ASSERT_NE(e, nullptr);
    e->EViewName->setText(QStringLiteral("EMP_KV"));
    e->SMQuery->SetText(QStringLiteral("select empno, ename, sal from emp"));
    // The values are entered just as a load returns them: names in upper case, a comma and a blank
    // between columns, an owner only before a table of another schema. The texts are compared as
    // they stand, so another spelling would fail although the key is the same.
    AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", "EMP_KV_PK"}, {"CONSTRAINT_TYPE", "P"}, {"COLUMNS", "EMPNO"}, {"RELY", "RELY"}, {"STATUS", "DISABLED"}});
    AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", "EMP_KV_UK"}, {"CONSTRAINT_TYPE", "U"}, {"COLUMNS", "ENAME, SAL"}, {"STATUS", "DISABLED"}});
    AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", "EMP_KV_FK"}, {"CONSTRAINT_TYPE", "R"}, {"COLUMNS", "EMPNO"}, {"R_TABLE", "EMP"},
                        {"RefColumns", "EMPNO"}, {"DELETE_RULE", "NO ACTION"}, {"STATUS", "DISABLED"}});
    AddRow(e->MT_Keys, {{"CONSTRAINT_NAME", "EMP_KV_GRADE_FK"}, {"CONSTRAINT_TYPE", "R"}, {"COLUMNS", "SAL"}, {"R_TABLE", "HR.GRADES"},
                        {"RefColumns", "GRADE"}, {"DELETE_RULE", "NO ACTION"}, {"STATUS", "DISABLED"}});
    // Taken before Apply, so later loads are compared with what was entered. The order of the rows
    // counts too: primary, unique, then the two foreign keys, whereas sorting by name would put
    // EMP_KV_FK first.
    const QString made = KeysState(e);
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_FALSE(e->bNewObject);
    Close(e);
    // Asks the dictionary directly, so a mistake shared by the editor's writing and reading could
    // not hide a missing key. All four have to be recorded as constraints on the view and as
    // disabled.
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_constraints where table_name = 'EMP_KV' and view_related = 'DEPEND ON VIEW'"
                                 " and status = 'DISABLED'")),
              QStringLiteral("4"));
    TFrmViewEditor* second = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_KV"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(KeysState(second).toStdString(), made.toStdString());
    // Unchanged: Apply sends nothing; SQL mode shows the CREATE script with the keys, which
    // run after a drop gives the same keys again.
    EXPECT_EQ(AlterScript(second).toStdString(), "");
    const QString script = Script(second);
    EXPECT_TRUE(script.contains(QStringLiteral("-- Add view constraints"))) << script.toStdString();
    Close(second);
    Exec(QStringLiteral("drop view emp_kv"));
    {
        // Runs the text outside the editor, over the same session. The view has been dropped, so
        // everything the next editor shows must come from the script alone.
        dac::TOraScript run;
        run.SetSession(DM->OraSessionMain);
        run.SetSQL(script);
        run.Execute();
    }
    TFrmViewEditor* third = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_KV"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(KeysState(third).toStdString(), made.toStdString());
    // The query re-created: the keys stay on the view, as Oracle keeps them.
    third->SMQuery->SetText(QStringLiteral("select empno, ename, sal from emp where sal > 0"));
    Apply(third);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_EQ(KeysState(third).toStdString(), made.toStdString());
    Close(third);
}

TEST_F(ViewEditorTest, ACheckOptionOrReadOnlyTravelsWithTheQueryAndIsNotAKey)
{
    // Oracle records the check option as a constraint of its own, of type V, here under a given
    // name. That makes it a candidate for the list of keys, where it must not appear.
    Exec(QStringLiteral("create view emp_co as select empno, ename, sal from emp where sal > 0 with check option constraint emp_co_chk"));
    Exec(QStringLiteral("alter view emp_co add constraint emp_co_pk primary key (empno) disable novalidate"));
    TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_CO"));
    ASSERT_NE(e, nullptr);
    // The Keys page lists the declared key only; the restriction is the query's.
    EXPECT_EQ(KeysState(e).toStdString(), "EMP_CO_PK|P|EMPNO||||DISABLED|");
    EXPECT_TRUE(e->SMQuery->Text().contains(QStringLiteral("with check option constraint emp_co_chk"))) << e->SMQuery->Text().toStdString();
    EXPECT_EQ(AlterScript(e).toStdString(), "");
    // The Data page runs the query without the clause, which is no part of a query of its own.
    e->show();
    // From here the log holds only what opening the Data page sends.
    Server->ClearLog();
    e->PCEditView->SetActivePage(e->TSData);
    // The page was set from code, so the handler for a page change is called explicitly to make
    // the Data page run its query. The same is done on the way back.
    e->PCEditViewChange();
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_FALSE(Server->Statements().filter(QStringLiteral("select empno, ename, sal from emp where sal > 0")).isEmpty())
        << Server->Statements().join(u'\n').toStdString();
    // Looks through all statements sent since the log was cleared, so the clause may not turn up
    // in any other query of the page either.
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("check option")).isEmpty()) << Server->Statements().join(u'\n').toStdString();
    e->PCEditView->SetActivePage(e->TSQuery);
    e->PCEditViewChange();
    // Its CREATE script, run after a drop, makes both constraints again.
    const QString script = Script(e);
    // The clause belongs at the end of the query, directly before the separator. Placed after the
    // key's statement or left out, it would not restrict the view.
    EXPECT_TRUE(script.contains(QStringLiteral("where sal > 0 with check option constraint emp_co_chk;"))) << script.toStdString();
    Close(e);
    Exec(QStringLiteral("drop view emp_co"));
    {
        dac::TOraScript run;
        run.SetSession(DM->OraSessionMain);
        run.SetSQL(script);
        run.Execute();
    }
    // Lists all constraints of the view in one text, ordered by name, so an extra or a missing one
    // shows. Type V is the check option and P the primary key.
    EXPECT_EQ(One(QStringLiteral("select listagg(constraint_name || ':' || constraint_type, ' ') within group (order by constraint_name)"
                                 " from user_constraints where table_name = 'EMP_CO'"))
                  .toStdString(),
              "EMP_CO_CHK:V EMP_CO_PK:P");
    // The query made read only: re-created with the new restriction, the key kept.
    e = Open(QStringLiteral("SCOTT"), QStringLiteral("EMP_CO"));
    ASSERT_NE(e, nullptr);
    e->SMQuery->SetText(QStringLiteral("select empno, ename, sal from emp with read only"));
    Apply(e);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_EQ(KeysState(e).toStdString(), "EMP_CO_PK|P|EMPNO||||DISABLED|");
    Close(e);
    // Type O is the constraint Oracle keeps for a read-only view. The next query checks the same
    // fact from the view's side.
    EXPECT_EQ(One(QStringLiteral("select count(*) from user_constraints where table_name = 'EMP_CO' and constraint_type = 'O'")), QStringLiteral("1"));
    EXPECT_EQ(One(QStringLiteral("select read_only from user_views where view_name = 'EMP_CO'")), QStringLiteral("Y"));
}

TEST_F(ViewEditorTest, AFailedApplyListsTheViewsCompileErrors)
{
    // LATE_TAB does not exist in either case. With FORCE Oracle still creates the view, invalid,
    // and warns with ORA-24344; without it the statement fails and leaves no object behind.
    const struct {
        const char* Name;
        bool Force;
        const char* Message;
        bool Grid;
    } cases[] = {
        {"FORCE: the view is made invalid and its errors listed", true, "ORA-24344", true},
        {"no FORCE: nothing is made, no grid", false, "ORA-00942", false},
    };
    for (const auto& c : cases) {
        // Error windows from the round before stay in the list, so only those beyond this count
        // belong to the current case.
        const qsizetype before = Ui.Texts(QStringLiteral("errorwindow")).size();
        TFrmViewEditor* e = Open(QStringLiteral("SCOTT"), QString(), true);
        ASSERT_NE(e, nullptr);
        e->show();
        e->EViewName->setText(QStringLiteral("LATE_V"));
        if (c.Force) QTest::mouseClick(e->CBForce, Qt::LeftButton, {}, QPoint(5, e->CBForce->height() / 2));
        // Makes sure the click hit the box; otherwise the FORCE case would quietly test the other
        // one.
        ASSERT_EQ(e->CBForce->isChecked(), c.Force) << c.Name;
        e->SMQuery->SetText(QStringLiteral("select id from late_tab"));
        Apply(e);
        const QStringList shown = Ui.Texts(QStringLiteral("errorwindow")).mid(before);
        EXPECT_TRUE(shown.join(u'\n').contains(QLatin1String(c.Message))) << c.Name << "\n" << shown.join(u'\n').toStdString();
        // The form stays in its new state in both cases, even where FORCE left an invalid view on
        // the server.
        EXPECT_TRUE(e->bNewObject) << c.Name;
        EXPECT_EQ(!e->DBGridErr1->isHidden(), c.Grid) << c.Name;
        if (c.Grid) {
            ASSERT_EQ(e->MT_Err->RecordCount(), 1) << c.Name;
            e->MT_Err->First();
            // ORA-24344 says only that there were compile errors. The grid has to show the actual
            // cause, the missing table.
            EXPECT_EQ(e->MT_Err->FieldByName(QStringLiteral("TEXT"))->AsString(), QStringLiteral("ORA-00942: table or view does not exist"));
            EXPECT_EQ(One(QStringLiteral("select status from user_objects where object_name = 'LATE_V'")), QStringLiteral("INVALID"));
        } else {
            EXPECT_EQ(One(QStringLiteral("select count(*) from user_objects where object_name = 'LATE_V'")), QStringLiteral("0"));
        }
        Close(e);
        // Only the FORCE case has made a view. It must be gone before the next case, which expects
        // no LATE_V at all, and a drop there would fail.
        if (c.Force) Exec(QStringLiteral("drop view late_v"));
    }
}

} // namespace
