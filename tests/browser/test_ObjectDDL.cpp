// An object's DDL: the program's own scripts of indexes, views and units, the hidden editors'
// scripts, the server's DBMS_METADATA, and the utilities built on them (the IOT conversion, the
// error-log table, the link test, the view's plan, the compare program).

#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QTreeView>

#include "browser/ObjectBrowserFixture.h"
#include "browser/UObjectsOperations_DDL.h"
#include "core/UDM.h"
#include "core/UFrmDBMS_metadata.h"
#include "core/UObjectsOperations.h"
#include "core/UObjectsOperations_Merge.h"
#include "editors/UFrmEditorDBMS_Job.h"
#include "editors/UFrmEditorQueue.h"
#include "editors/UFrmEditorQueueTable.h"
#include "editors/UFrmEditorSequence.h"
#include "editors/UFrmTemplateObjectEditor.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerEditors.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "support/FileBytes.h"

using namespace UObjectsOperations;
using dac::standin::TStandinAnswer;

namespace {

// The bytes are decoded as UTF-8, so an accented literal, such as the é1 handed to the compare
// program, arrives as one character. Line ends pass unchanged, which suits the DBMS_METADATA
// texts: the server ends its lines with a bare "\n".
QString L(const char* s) { return QString::fromUtf8(s); }
// A script written with "\n" as the program writes it with CR LF.
QString Crlf(const char* s) { return QString::fromUtf8(s).replace(QLatin1String("\n"), QLatin1String("\r\n")); }

// Each test starts connected, with SCOTT as the user and with the two routes that would open a
// window writing into Windows and Explained instead. Routes and preferences live outside the
// fixture and are shared with other tests, so whatever is changed here has to be put back in
// TearDown.
class ObjectDDL : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        TObjectBrowserFixture::SetUp();
        // The copy has to be taken before the routes below are replaced, or TearDown would put the
        // test's own handlers back.
        Saved = Routes();
        Routes().NewSQLWindowWithText = [this](const QString& text, const QString& caption) {
            // Caption and text are joined by a bar so that one entry holds both. A test splits at
            // the first bar; a window opened without a caption gives an entry that starts with the
            // bar.
            Windows << caption + QStringLiteral("|") + text;
        };
        Routes().NewExplainPlanWindowWithText = [this](const QString& text, const QString&) { Explained << text; };
        ConnectMain();
        // This is the tests' own schema: scripts the program writes for SCOTT's objects are
        // expected without an owner before the name, those of HR with one.
        DM->User = QStringLiteral("SCOTT");
    }
    void TearDown() override
    {
        // The handlers set in SetUp hold this fixture's address, so they must be gone before the
        // fixture is.
        Routes() = Saved;
        // Preferences go to fixed values, not to saved ones. CBAlwaysAddOwner is not among those
        // set here, so a test that turns it on has to turn it off again, as the index test does.
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, 0);
        Prefs().Set(Pref::CBIncludeStorageInformationForTableScript, true);
        Prefs().Set(Pref::CBAddFieldsListIntoViewScript, false);
        Prefs().Set(Pref::EFileCompareProgram, QString());
        TObjectBrowserFixture::TearDown();
    }
    // Error-window texts come first, then plain error messages, with no separator between the two
    // groups. That keeps the result empty when neither was shown, so isEmpty() can stand for "no
    // error", and lets a test check how the first error starts.
    QString Errors() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n') + Ui.Texts(QStringLiteral("error")).join(u'\n'); }

    UObjectsOperations::TRoutes Saved;
    // Both lists grow for as long as a test runs; a test that counts the windows of a later step
    // clears the list first or allows for the earlier entries.
    QStringList Windows, Explained;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Index scripts

TEST_F(ObjectDDL, IndexScriptsAsTheDictionaryHoldsThem)
{
    Run({"create table orders (id number primary key, customer_id number, code varchar2(10), last_name varchar2(30), region number)",
         "create index orders_customer_ix on orders (customer_id)", "create unique index orders_code_ux on orders (code, region)",
         "create index orders_desc_ix on orders (customer_id desc)", "create index orders_upper_ix on orders (upper(last_name))",
         "create index orders_small_ix on orders (region) storage (initial 1000 next 64K maxextents 300)",
         "create index orders_comp_ix on orders (code, customer_id) compress 1", "create bitmap index orders_region_bx on orders (region, code)",
         "create user hr",
         "create table hr.regions (id number, name varchar2(30))", "create index hr.regions_name_ix on hr.regions (name)"});
    // The block expected for an index created without any storage clause. It ends at the closing
    // bracket with no line end, because the statement's terminator follows the bracket directly.
    const QString storage = L("  tablespace USERS\n  pctfree 10\n  initrans 2\n  maxtrans 255\n  storage\n  (\n"
                              "    initial 64K\n    next 1M\n    minextents 1\n    maxextents unlimited\n  )");
    // Storage and AlwaysOwner are the two preferences a case runs under. Sizes show the rule for
    // units: 65536 bytes are written as 64K, while 1000 is no whole number of kilobytes and stays
    // 1000. An unknown index gives an empty text, unlike an unknown view, which still gets its
    // header.
    const struct {
        const char* What;
        const char* Owner;
        const char* Name;
        bool Storage;
        bool AlwaysOwner;
        QString Script;   // "\n" for CR LF
    } cases[] = {
        {"plain, storage off", "SCOTT", "ORDERS_CUSTOMER_IX", false, false, L("create index ORDERS_CUSTOMER_IX on ORDERS (CUSTOMER_ID);\n")},
        {"plain, storage on", "SCOTT", "ORDERS_CUSTOMER_IX", true, false,
         L("create index ORDERS_CUSTOMER_IX on ORDERS (CUSTOMER_ID)\n") + storage + L(";\n")},
        {"unique of two columns", "SCOTT", "ORDERS_CODE_UX", false, false, L("create unique index ORDERS_CODE_UX on ORDERS (CODE, REGION);\n")},
        {"descending", "SCOTT", "ORDERS_DESC_IX", false, false, L("create index ORDERS_DESC_IX on ORDERS (CUSTOMER_ID DESC);\n")},
        {"bitmap", "SCOTT", "ORDERS_REGION_BX", false, false, L("create bitmap index ORDERS_REGION_BX on ORDERS (REGION, CODE);\n")},
        {"expression", "SCOTT", "ORDERS_UPPER_IX", false, false, L("create index ORDERS_UPPER_IX on ORDERS (UPPER(LAST_NAME));\n")},
        {"1000 bytes and 300 extents", "SCOTT", "ORDERS_SMALL_IX", true, false,
         L("create index ORDERS_SMALL_IX on ORDERS (REGION)\n  tablespace USERS\n  pctfree 10\n  initrans 2\n  maxtrans 255\n  storage\n  (\n"
           "    initial 1000\n    next 64K\n    minextents 1\n    maxextents 300\n  );\n")},
        {"compressed", "SCOTT", "ORDERS_COMP_IX", false, false, L("create index ORDERS_COMP_IX on ORDERS (CODE, CUSTOMER_ID)\n  compress 1;\n")},
        {"another owner", "HR", "REGIONS_NAME_IX", false, false, L("create index HR.REGIONS_NAME_IX on HR.REGIONS (NAME);\n")},
        {"always add owner", "SCOTT", "ORDERS_CUSTOMER_IX", false, true,
         L("create index SCOTT.ORDERS_CUSTOMER_IX on SCOTT.ORDERS (CUSTOMER_ID);\n")},
        {"unknown", "SCOTT", "NO_SUCH_IX", true, false, QString()},
    };
    for (const auto& c : cases) {
        // Both preferences are set in every round, so no case depends on what the one before it
        // left behind.
        Prefs().Set(Pref::CBIncludeStorageInformationForTableScript, c.Storage);
        Prefs().Set(Pref::CBAlwaysAddOwner, c.AlwaysOwner);
        QString expected = c.Script;
        expected.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        EXPECT_EQ(GetIndexScript(L(c.Owner), L(c.Name), QString()), expected) << c.What;
    }
    // The slash terminator on a line of its own.
    Prefs().Set(Pref::CBAlwaysAddOwner, false);
    // The last case of the loop left storage on; without this line the storage block would stand
    // before the slash in the text compared below.
    Prefs().Set(Pref::CBIncludeStorageInformationForTableScript, false);
    // Value 1 replaces the semicolon by a slash on the next line, it does not add to it; value 0
    // is the semicolon.
    Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, 1);
    EXPECT_EQ(GetIndexScript(L("SCOTT"), L("ORDERS_CUSTOMER_IX"), QString()),
              Crlf("create index ORDERS_CUSTOMER_IX on ORDERS (CUSTOMER_ID)\n/\n"));
    // Two queries an index, the index's own.
    Server->ClearLog();
    // The result is dropped, since the call is made for its log alone. The log was cleared just
    // before, so a query added to GetIndexScript, or one repeated, breaks the count below.
    GetIndexScript(L("SCOTT"), L("ORDERS_CODE_UX"), QString());
    EXPECT_EQ(Server->Statements().size(), 2) << Server->Statements().join(u'\n').toStdString();
    // For an index the general entry point gives the program's own script, not the server's: the
    // names are unquoted and the slash chosen above still applies.
    EXPECT_EQ(GetDDLForObj(igIndex, L("SCOTT"), L("ORDERS_CODE_UX"), QString()), Crlf("create unique index ORDERS_CODE_UX on ORDERS (CODE, REGION)\n/\n"));
}

// ---------------------------------------------------------------------------------------------
// View scripts

TEST_F(ObjectDDL, ViewScriptsWithCommentColumnsAndOwner)
{
    // The comment is stored with a single quote in it, Employee's view, so the script has to
    // double that quote again or its comment statement would not run.
    Run({"create table emp (id number, name varchar2(30))", "create view emp_v as select id, name from emp",
         "comment on table emp_v is 'Employee''s view'", "create view emp_plain as select id from emp", "create user hr",
         "create view hr.hv as select 1 x from dual"});
    // Under the slash both statements of a script, the view and its comment, get their own slash.
    // The comment part is left out when the view has none, and the column list appears just when
    // the preference asks for it. For an unknown view the query part is empty, which leaves the
    // terminator alone on its line.
    const struct {
        const char* What;
        const char* Owner;
        const char* Name;
        bool Columns;
        int Terminator;
        const char* Script;
    } cases[] = {
        {"own with comment", "SCOTT", "EMP_V", false, 0,
         "CREATE OR REPLACE VIEW EMP_V AS\nselect id, name from emp;\n\n-- Add comments to the view\ncomment on table EMP_V is 'Employee''s view';\n"},
        {"own, slash", "SCOTT", "EMP_V", false, 1,
         "CREATE OR REPLACE VIEW EMP_V AS\nselect id, name from emp\n/\n\n-- Add comments to the view\ncomment on table EMP_V is 'Employee''s view'\n/\n"},
        {"column list, no comment", "SCOTT", "EMP_PLAIN", true, 0, "CREATE OR REPLACE VIEW EMP_PLAIN(ID) AS\nselect id from emp;\n"},
        {"foreign", "HR", "HV", false, 0, "CREATE OR REPLACE VIEW HR.HV AS\nselect 1 x from dual;\n"},
        {"unknown: its header", "SCOTT", "NO_SUCH_V", false, 0, "CREATE OR REPLACE VIEW NO_SUCH_V AS\n;\n"},
    };
    for (const auto& c : cases) {
        Prefs().Set(Pref::CBAddFieldsListIntoViewScript, c.Columns);
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, c.Terminator);
        EXPECT_EQ(GetViewScript(L(c.Owner), L(c.Name), QString()), Crlf(c.Script)) << c.What;
    }
    // An object view (the stand-in keeps none: the dictionary's row is answered).
    Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, 0);
    // The row carries a blank after EMP_T and one before ID, and the expected header has neither,
    // so the script has to trim the type name and the object identifier before it uses them.
    Server->OnMatch(QStringLiteral("from\\s+sys\\.user_views"),
                    TStandinAnswer::Query({{L("TEXT")}, {L("TYPE_TEXT")}, {L("OID_TEXT")}},
                                          {{L("select id from emp"), L("EMP_T "), L(" ID")}}));
    EXPECT_EQ(GetViewScript(L("SCOTT"), L("EMP_OV"), QString()),
              Crlf("CREATE OR REPLACE VIEW EMP_OV OF EMP_T WITH OBJECT OID (ID) AS\nselect id from emp;\n"));
    // EMP_OV is not in the schema, so apart from the answered row nothing is found for it. That
    // has to end in a script without a comment part, not in an error message.
    EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

TEST_F(ObjectDDL, AViewThroughALinkReadsTextColumnsAndCommentThere)
{
    QStringList asked;
    // One handler takes every statement that mentions @FAR and tells them apart by the dictionary
    // view they read. Any query that is neither for the text nor for the columns is answered as
    // the comment query, so an unexpected one would pass unnoticed without the count at the end.
    Server->OnMatch(QStringLiteral("@FAR"), [&asked](const dac::standin::TStandinCall& call) {
        asked << call.Text;
        if (call.Text.contains(QLatin1String("all_views@FAR")))
            return TStandinAnswer::Query({{L("TEXT")}, {L("TYPE_TEXT")}, {L("OID_TEXT")}}, {{L("select 1 a from dual"), QVariant(), QVariant()}});
        if (call.Text.contains(QLatin1String("all_tab_columns@FAR"))) return TStandinAnswer::Query({{L("COLUMN_NAME")}}, {{L("A")}});
        return TStandinAnswer::Query({{L("COMMENTS")}}, {{L("far away")}});
    });
    Prefs().Set(Pref::CBAddFieldsListIntoViewScript, true);
    // The link belongs to the queries only: the written script names RV without @FAR. Text, column
    // A and the comment each come from a remote answer, since the schema here has no such view.
    EXPECT_EQ(GetViewScript(L("SCOTT"), L("RV"), L("@FAR")),
              Crlf("CREATE OR REPLACE VIEW RV(A) AS\nselect 1 a from dual;\n\n-- Add comments to the view\ncomment on table RV is 'far away';\n"));
    // One query each for the text, the columns and the comment.
    EXPECT_EQ(asked.size(), 3) << asked.join(u'\n').toStdString();
}

// ---------------------------------------------------------------------------------------------
// Units

TEST(ObjectDDLTexts, EndScriptTextUnderBothTerminators)
{
    // Trailing blanks and line ends go first, then a slash line and an empty line are added. Under
    // 0 a missing semicolon is supplied, so "end" becomes "end;"; under 1 the text keeps what it
    // had, with or without one. An empty text gets no semicolon under 0, just the slash.
    const struct {
        const char* Text;
        int Terminator;
        const char* Result;
    } cases[] = {
        {"end;  \n\n", 0, "end;\r\n/\r\n\r\n"},
        {"end", 0, "end;\r\n/\r\n\r\n"},
        {"end", 1, "end\r\n/\r\n\r\n"},
        {"end;", 1, "end;\r\n/\r\n\r\n"},
        {"", 0, "\r\n/\r\n\r\n"},
    };
    for (const auto& c : cases) {
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, c.Terminator);
        EXPECT_EQ(EndScriptText(L(c.Text)), L(c.Result)) << c.Text << " " << c.Terminator;
    }
    // These tests run without the fixture, so no TearDown resets the preference for the tests that
    // follow.
    Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, 0);
}

TEST(ObjectDDLTexts, CreateOrReplaceHeadsAsTheSourceWritesTheName)
{
    // The head follows the letters of the name in the source: emp_pkg gives a small-letter head
    // and owner, EMP_PKG a capital one. A quoted name keeps its quotes. An owner already in the
    // source, as in hr.emp_pkg, is not written a second time.
    const struct {
        const char* Type;
        const char* Owner;
        const char* Name;
        // The source starts after the type word, with a blank and the name. The end of the name
        // has to be found without a blank to mark it: "p(a number)" stops at the bracket and
        // "F--x" at the comment, while the dollar sign in P_1$ belongs to the name. Java source
        // does not start with its name, so the head is put on a line of its own before it.
        const char* Source;
        const char* Expected;
    } cases[] = {
        {"PACKAGE", "HR", "EMP_PKG", " emp_pkg as\nend;", "create or replace package hr.emp_pkg as\nend;"},
        {"PACKAGE", "HR", "EMP_PKG", " EMP_PKG AS\nEND;", "CREATE OR REPLACE PACKAGE HR.EMP_PKG AS\nEND;"},
        {"PACKAGE", "", "Pkg", " \"Pkg\" as\nend;", "create or replace package \"Pkg\" as\nend;"},
        {"PROCEDURE", "", "P_1$", " P_1$ is begin null; end;", "CREATE OR REPLACE PROCEDURE P_1$ is begin null; end;"},
        {"PROCEDURE", "", "P", " p(a number)is begin null; end;", "create or replace procedure p(a number)is begin null; end;"},
        {"PACKAGE BODY", "HR", "EMP_PKG", " hr.emp_pkg is\nend;", "create or replace package body hr.emp_pkg is\nend;"},
        {"FUNCTION", "", "F", " F--x\nreturn number", "CREATE OR REPLACE FUNCTION F--x\nreturn number"},
        {"JAVA SOURCE", "SCOTT", "HELLO", "public class Hello {}",
         "create or replace and compile java source named scott.hello as\r\npublic class Hello {}"},
        {"JAVA SOURCE", "", "Hello", "class Hello {}", "create or replace and compile java source named \"Hello\" as\r\nclass Hello {}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFullCreateOrReplaceScript(L(c.Type), L(c.Owner), L(c.Name), L(c.Source)), L(c.Expected)) << c.Type << " " << c.Source;
}

TEST_F(ObjectDDL, APackageIsItsSpecificationAndBodyEachClosed)
{
    Run({"create or replace package tools as procedure run; end;",
         "create or replace package body tools as procedure run is begin null; end; end;",
         "create or replace procedure solo is begin null; end;"});
    // Asking for the package gives both parts, the specification first, as the body cannot compile
    // without it. Each source already ends in a semicolon, so closing it adds just the slash and
    // an empty line, and the text can be run as two statements.
    EXPECT_EQ(GetDDLForObj(igPackage, L("SCOTT"), L("TOOLS"), QString()),
              Crlf("create or replace package tools as procedure run; end;\n/\n\n"
                   "create or replace package body tools as procedure run is begin null; end; end;\n/\n\n"));
    EXPECT_EQ(GetDDLForObj(igProcedure, L("SCOTT"), L("SOLO"), QString()),
              Crlf("create or replace procedure solo is begin null; end;\n/\n\n"));
}

// ---------------------------------------------------------------------------------------------
// Hidden editors and DBMS_METADATA

namespace {

// An editor whose script names what it loaded.
class TTestEditor : public TFrmTemplateObjectEditor {
public:
    using TFrmTemplateObjectEditor::TFrmTemplateObjectEditor;
    // EndLoadData is called straight after the base method, so the load is over when this returns
    // and a caller that waits for the load can go on.
    void LoadData(bool bFirst) override
    {
        TFrmTemplateObjectEditor::LoadData(bFirst);
        EndLoadData();
    }
    // Owner and name in the text show that the caller filled both fields before it asked for the
    // script. The blanks and the two line ends behind them are there to be trimmed: the test
    // expects the text to end in exactly two CR LF.
    void GenerateSQL() override { SMSQLWin->SetText(QStringLiteral("-- the script of ") + ObjectOwner + u'.' + ObjectName + QStringLiteral("  \n\n")); }
};

} // namespace

TEST_F(ObjectDDL, AKindWithAnEditorClassTakesItsHiddenEditorsScriptElseTheServers)
{
    Run({"create sequence s1 start with 5 nocache"});
    // The new class takes the place of the sequence editor the program registered for this kind.
    UObjectEditors::RegisterEditorClass(igSequence, [](QWidget* owner, const QString& caption) { return new TTestEditor(owner, caption); });
    // The registry outlives the test. The guard brings the real editor back even when an exception
    // leaves the test early, which a plain call at the end would not do.
    const auto restore = qScopeGuard([] { TFrmEditorSequence::Register(); });
    EXPECT_EQ(GetDDLForObj(igSequence, L("SCOTT"), L("S1"), QString()), L("-- the script of SCOTT.S1\r\n\r\n"));
    // With no class left for the kind, the text comes from the server and is passed on as it is:
    // bare line ends, quoted names, and no CR LF pair added at the end.
    UObjectEditors::UnregisterEditorClass(igSequence);
    EXPECT_EQ(GetDDLForObj(igSequence, L("SCOTT"), L("S1"), QString()),
              L("\n   CREATE SEQUENCE  \"SCOTT\".\"S1\"  MINVALUE 1 MAXVALUE 9999999999999999999999999999 INCREMENT BY 1 START WITH 5 NOCACHE"
                " NOORDER  NOCYCLE ;"));
    // The real editor again: its CREATE script.
    TFrmEditorSequence::Register();
    EXPECT_TRUE(GetDDLForObj(igSequence, L("SCOTT"), L("S1"), QString()).startsWith(L("-- Create sequence\ncreate sequence S1\n")));
    // A column has no DDL of its own.
    EXPECT_THROW(GetDDLForObj(igColumn, L("SCOTT"), L("S1"), QString()), rtl::Exception);
    // Not connected.
    DM->OraSessionMain->Disconnect();
    Ui.Messages.clear();
    // The user is told in a message and EAbort then ends the command, so a caller has no second
    // message to show. The texts are read without naming a kind, so the check does not depend on
    // how the message is shown.
    EXPECT_THROW(GetDDLForObj(igSequence, L("SCOTT"), L("S1"), QString()), rtl::EAbort);
    EXPECT_TRUE(Ui.Texts().join(u'\n').contains(L("You haven't connected to database")));
}

// A viewer, and the DBMS_JOB editor, write no DDL: even with a window registered for the kind, the
// text is the server's, asked of DBMS_METADATA under the server's type name.
TEST_F(ObjectDDL, AViewersKindTakesTheServersDDL)
{
    const struct {
        TObjectTypeIg Kind;
        const char* Type;
    } cases[] = {
        {igQueue, "AQ_QUEUE"}, {igQueue_Table, "AQ_QUEUE_TABLE"}, {igJob, "PROCOBJ"}, {igProgram, "PROCOBJ"}, {igJob_Class, "PROCOBJ"},
        {igDBMS_Job, "JOB"},
    };
    QStringList asked;
    // The handler reads the call's binds by name: t is the server's type name, o the owner and n
    // the object; the text goes back in r. Keeping the binds lets the loop check the type name the
    // server was asked for, as the answer is the same for every kind.
    Server->OnMatch(QStringLiteral("get_ddl"), [&asked](const dac::standin::TStandinCall& call) {
        asked << call.Bind(L("t")).toString() + u' ' + call.Bind(L("o")).toString() + u'.' + call.Bind(L("n")).toString();
        return TStandinAnswer::Done(0, {{L("r"), L("-- the server's DDL")}});
    });
    // The program's own windows again afterwards.
    const auto restore = qScopeGuard([] {
        TFrmEditorQueue::Register();
        TFrmEditorQueueTable::Register();
        USchedulerEditors::Register();
        TFrmEditorDBMS_Job::Register();
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        // If this editor were used, the text would start with "-- the script of". The server's
        // text below therefore proves that the registered window was passed over.
        UObjectEditors::RegisterEditorClass(c.Kind, [](QWidget* owner, const QString& caption) { return new TTestEditor(owner, caption); });
        // Cleared in each round, so the comparison also proves that the server was asked exactly
        // once for the kind.
        asked.clear();
        EXPECT_EQ(GetDDLForObj(c.Kind, L("SCOTT"), L("ORDERS_Q"), QString()), L("-- the server's DDL"));
        EXPECT_EQ(asked, QStringList{L(c.Type) + L(" SCOTT.ORDERS_Q")});
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

TEST_F(ObjectDDL, ATablesDDLIsTheTableEditorsCreateScript)
{
    Run({"create table orders (id number constraint orders_pk primary key, customer_id number)",
         "create index orders_customer_ix on orders (customer_id)", "comment on table orders is 'Orders'"});
    // The editor is driven by hand here to get the text to compare with. It is made without an
    // owner widget, so the unique_ptr is the one to delete it.
    std::unique_ptr<TFrmTemplateObjectEditor> e(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    // Owner, name and kind have to be set before LoadData, which reads the object they name.
    e->ObjectOwner = L("SCOTT");
    e->ObjectName = L("ORDERS");
    e->ft = igTable;
    e->LoadData(true);
    // The load may still be running when LoadData returns. Switching to the SQL view before it has
    // ended would write a script from incomplete data, so the test stops here if the wait fails.
    ASSERT_TRUE(e->WaitForLoadData());
    e->bSQLModeClick();
    QString script = e->SMSQLWin->Text();
    while (script.back().isSpace()) script.chop(1);
    const QString ddl = GetDDLForObj(igTable, L("SCOTT"), L("ORDERS"), QString());
    // GetDDLForObj trims the editor's script and ends it with exactly two CR LF, so texts of
    // several objects can follow one another with an empty line between them.
    EXPECT_EQ(ddl, script + L("\r\n\r\n"));
    EXPECT_TRUE(ddl.startsWith(L("-- Create table\ncreate table ORDERS\n"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(L("create index ORDERS_CUSTOMER_IX on ORDERS (CUSTOMER_ID)"))) << ddl.toStdString();
    // A table that is not there has no DDL.
    Ui.Messages.clear();
    // A missing table raises nothing: its script is empty, and the two line ends added to every
    // editor script are all that is left.
    EXPECT_EQ(GetDDLForObj(igTable, L("SCOTT"), L("NO_SUCH"), QString()), L("\r\n\r\n"));
}

// A role's and a user's DDL are their editors' CREATE scripts, with the grants they hold.
TEST_F(ObjectDDL, ARolesAndAUsersDDLAreTheirEditorsCreateScripts)
{
    Run({"create table notes (id number)", "create role app_role", "grant select on notes to app_role",
         "create user app_user identified by secret_1", "grant app_role to app_user"});
    // Roles and users belong to no schema, so the editor's ObjectOwner stays unset and
    // GetDDLForObj gets an empty owner.
    for (const auto& [kind, name] : {std::pair{igRole, "APP_ROLE"}, std::pair{igUser, "APP_USER"}}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TFrmTemplateObjectEditor> e(UObjectEditors::GetObjectEditorFrm(kind, QString(), nullptr));
        ASSERT_NE(e, nullptr);
        e->ObjectName = L(name);
        e->ft = kind;
        e->LoadData(true);
        ASSERT_TRUE(e->WaitForLoadData());
        e->bSQLModeClick();
        QString script = e->SMSQLWin->Text();
        while (!script.isEmpty() && script.back().isSpace()) script.chop(1);
        const QString ddl = GetDDLForObj(kind, QString(), L(name), QString());
        EXPECT_EQ(ddl, script + L("\r\n\r\n"));
        // For the role this is its own name. For the user it is the real test: APP_ROLE can appear
        // in APP_USER's script only through the grant of the role. The case is ignored because the
        // check is about the grant, not about how names are written.
        EXPECT_TRUE(ddl.contains(L("app_role"), Qt::CaseInsensitive)) << ddl.toStdString();
    }
}

// A materialized view's and a log's DDL are their editors' CREATE scripts; run after a drop, each
// makes the same object again.
TEST_F(ObjectDDL, AMaterializedViewsAndALogsDDLAreTheirEditorsScripts)
{
    Run({"create table sales (id number primary key, amount number, time_id date)",
         "create materialized view mv_sales pctfree 5 nocache logging build immediate refresh complete on demand as select id, amount from sales",
         "create index mv_sales_amount on mv_sales (amount)", "comment on materialized view mv_sales is 'Sales'",
         "create materialized view log on sales with rowid, sequence (amount, time_id) including new values"});
    const auto one = [](const char* sql) { return UDM::SelectSQLCommandDM(L(sql), {}, {}); };
    // Several columns are joined into one string, so a single comparison before and after shows
    // that build mode, refresh method, refresh mode and query all came back.
    const char* mviewRow = "select build_mode || refresh_method || refresh_mode || query from user_mviews where mview_name = 'MV_SALES'";
    const char* logRow = "select rowids || primary_key || sequence || include_new_values from user_mview_logs where master = 'SALES'";
    const QString mview = one(mviewRow), log = one(logRow);
    // If the row were missing, both readings would be empty and the comparison at the end would
    // pass for an object that was never made.
    ASSERT_FALSE(mview.isEmpty());
    ASSERT_FALSE(log.isEmpty());
    // Both scripts must be taken before the drop, because the editors read the objects from the
    // dictionary.
    const QString mviewDdl = GetDDLForObj(igMaterialized_View, L("SCOTT"), L("MV_SALES"), QString());
    // A log is asked for by its master table, SALES, and not by the name of the log's own table.
    const QString logDdl = GetDDLForObj(igMaterialized_View_Log, L("SCOTT"), L("SALES"), QString());
    EXPECT_TRUE(mviewDdl.contains(L("CREATE MATERIALIZED VIEW "))) << mviewDdl.toStdString();
    EXPECT_TRUE(mviewDdl.contains(L("create index MV_SALES_AMOUNT"), Qt::CaseInsensitive)) << mviewDdl.toStdString();
    EXPECT_TRUE(logDdl.startsWith(L("CREATE MATERIALIZED VIEW LOG ON "))) << logDdl.toStdString();
    EXPECT_TRUE(logDdl.contains(L("WITH ROWID, SEQUENCE(AMOUNT, TIME_ID)"))) << logDdl.toStdString();
    EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
    // Both have to go first, or the create statements below would meet the names still in use.
    Run({"drop materialized view log on sales", "drop materialized view mv_sales"});
    for (const QString& ddl : {mviewDdl, logDdl}) {
        dac::TOraScript script;
        script.SetSession(DM->OraSessionMain);
        // A text may hold several statements, here the view together with its index and its
        // comment, so it goes through the script runner, which splits it, and not through a single
        // command.
        script.SetSQL(ddl);
        script.Execute();
    }
    EXPECT_EQ(one(mviewRow), mview);
    EXPECT_EQ(one(logRow), log);
    // The joined row above says nothing of the comment and the index, so each is looked up by
    // itself.
    EXPECT_EQ(one("select comments from user_mview_comments where mview_name = 'MV_SALES'"), L("Sales"));
    EXPECT_EQ(one("select count(*) from user_indexes where index_name = 'MV_SALES_AMOUNT'"), L("1"));
}

TEST(ObjectDDLTexts, MetadataTypeNamesAreTheServers)
{
    // The input may be in mixed case, as "Table" shows. Some names merely get capitals and an
    // underscore, as "package body" becomes PACKAGE_BODY; others need a name of their own, such as
    // DB_LINK, and five scheduler kinds share PROCOBJ.
    const struct {
        const char* Kind;
        const char* Server;
    } cases[] = {
        {"package", "PACKAGE"}, {"package body", "PACKAGE_BODY"}, {"materialized view", "MATERIALIZED_VIEW"}, {"Table", "TABLE"},
        {"database link", "DB_LINK"}, {"queue", "AQ_QUEUE"}, {"queue table", "AQ_QUEUE_TABLE"}, {"job", "PROCOBJ"},
        {"job class", "PROCOBJ"}, {"program", "PROCOBJ"}, {"schedule", "PROCOBJ"}, {"windows group", "PROCOBJ"}, {"dbms_job", "JOB"},
    };
    for (const auto& c : cases) EXPECT_EQ(UFrmDBMS_metadata::MetadataTypeName(L(c.Kind)), L(c.Server)) << c.Kind;
}

TEST_F(ObjectDDL, TheServersDDLOfATableWithCommentIndexAndGrant)
{
    Run({"create user bob identified by bob",
         "create table orders (id number constraint orders_pk primary key, customer_id number(6) not null, note varchar2(20 char) default 'x')",
         "create index orders_customer_ix on orders (customer_id)", "comment on table orders is 'Orders'",
         "comment on column orders.id is 'Key'", "grant select on orders to bob"});
    const QString ddl = UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(L("table"), L("SCOTT"), L("ORDERS"));
    // The whole text is compared, so the order counts: table, comments, indexes, constraint,
    // grant. The server spells out what was left open, NUMBER(6) coming back as NUMBER(6,0). The
    // primary key shows up three times, within the table, as a unique index and as an ALTER TABLE.
    EXPECT_EQ(ddl.toStdString(),
              "\n  CREATE TABLE \"SCOTT\".\"ORDERS\" \n   (\t\"ID\" NUMBER, \n\t\"CUSTOMER_ID\" NUMBER(6,0) NOT NULL ENABLE, \n"
              "\t\"NOTE\" VARCHAR2(20 CHAR) DEFAULT 'x', \n\t CONSTRAINT \"ORDERS_PK\" PRIMARY KEY (\"ID\")\n  USING INDEX  ENABLE\n   ) ;"
              "\n   COMMENT ON TABLE \"SCOTT\".\"ORDERS\"  IS 'Orders';\n"
              "\n   COMMENT ON COLUMN \"SCOTT\".\"ORDERS\".\"ID\" IS 'Key';\n"
              "\n  CREATE INDEX \"SCOTT\".\"ORDERS_CUSTOMER_IX\" ON \"SCOTT\".\"ORDERS\" (\"CUSTOMER_ID\") ;\n"
              "\n  CREATE UNIQUE INDEX \"SCOTT\".\"ORDERS_PK\" ON \"SCOTT\".\"ORDERS\" (\"ID\") ;\n"
              "\n  ALTER TABLE \"SCOTT\".\"ORDERS\" ADD CONSTRAINT \"ORDERS_PK\" PRIMARY KEY (\"ID\")\n  USING INDEX  ENABLE;\n"
              "\n  GRANT SELECT ON \"SCOTT\".\"ORDERS\" TO \"BOB\";\n");
    // The statements run again as they are.
    Run({"drop table orders"});
    // The part before the first semicolon is run, which is the CREATE TABLE without its
    // terminator. It already holds ORDERS_PK, so the count below is 1 without the later ALTER
    // TABLE, which would name the same constraint again.
    for (const QString& statement : {ddl.section(u';', 0, 0)}) UDM::ExecuteSQLCommandDM(statement);
    EXPECT_EQ(UDM::SelectSQLCommandDM(L("select count(*) from user_constraints where table_name = 'ORDERS' and constraint_type = 'P'"), {}, {}),
              L("1"));
}

TEST_F(ObjectDDL, ARefusedMetadataCallNamesTheObjectAndOpensNothing)
{
    Ui.Messages.clear();
    EXPECT_THROW(UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(L("view"), L("SCOTT"), L("X")), rtl::EAbort);
    // The message's first line names the function called, the type as the caller wrote it and the
    // object; the server's own error follows on the next line.
    EXPECT_TRUE(Errors().startsWith(L("Error sys.dbms_metadata.get_ddl for view SCOTT.X\n"))) << Errors().toStdString();
    EXPECT_TRUE(Errors().contains(L("ORA-31603"))) << Errors().toStdString();
    // The XML is the server's; the stand-in refuses it.
    Ui.Messages.clear();
    EXPECT_THROW(UFrmDBMS_metadata::Get_DBMS_Metadata_XML(L("table"), L("SCOTT"), L("X")), rtl::EAbort);
    EXPECT_TRUE(Errors().startsWith(L("Error sys.dbms_metadata.get_xml for table SCOTT.X\n"))) << Errors().toStdString();
    // Now the call is answered, with the text in the bind x, where the DDL call uses r.
    Server->OnMatch(QStringLiteral("get_xml"), TStandinAnswer::Done(0, {{L("x"), L("<ROWSET/>")}}));
    EXPECT_EQ(UFrmDBMS_metadata::Get_DBMS_Metadata_XML(L("table"), L("SCOTT"), L("X")), L("<ROWSET/>"));
    // Neither the refused calls nor the successful one opened a window: these functions just
    // return text, and showing it is left to the caller.
    EXPECT_TRUE(Windows.isEmpty());
}

TEST_F(ObjectDDL, TwoSelectedNodesGiveBothTextsInOneWindow)
{
    Run({"create table t1 (a number)", "create table t2 (b number)"});
    Frm->UpdateUsersListCB();
    TObjNode* tables = Root(L("Tables"));
    ASSERT_NE(tables, nullptr);
    Expand(tables);
    TObjNode* t1 = Child(tables, L("T1"));
    TObjNode* t2 = Child(tables, L("T2"));
    ASSERT_TRUE(t1 && t2);
    QItemSelectionModel* s = Frm->Tree()->selectionModel();
    // T2 is made current and clears any earlier selection; T1 is then added without clearing. The
    // flags matter: ClearAndSelect in the second call would leave one node, and the command would
    // give one text.
    s->setCurrentIndex(Frm->Model->Index(t2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    s->select(Frm->Model->Index(t1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Frm->DDL1Click();
    ASSERT_EQ(Windows.size(), 1);
    // T2, chosen first, comes first in the window. The entry starts with the bar because the
    // caption is empty, and each server text is followed by one CR LF.
    EXPECT_EQ(Windows[0], L("|\n  CREATE TABLE \"SCOTT\".\"T2\" \n   (\t\"B\" NUMBER\n   ) ;\r\n\n  CREATE TABLE \"SCOTT\".\"T1\" \n   (\t\"A\" NUMBER\n   ) ;\r\n"));
    // A refused one ends the command: nothing opens.
    Run({"drop table t1"});
    Ui.Messages.clear();
    EXPECT_THROW(Frm->DDL1Click(), rtl::EAbort);
    // T2 still exists and its text could be read, but the failure on T1 throws that away too. The
    // one entry counted here is the window of the first call.
    EXPECT_EQ(Windows.size(), 1);
    EXPECT_TRUE(Errors().startsWith(L("Error sys.dbms_metadata.get_ddl for table SCOTT.T1"))) << Errors().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Utilities

TEST_F(ObjectDDL, ChangeToIOTWritesTheConversionAndKeepsTheCopyUntilChecked)
{
    // The two referring tables differ on purpose of the check: ITEMS points to the primary key
    // with a delete rule and a deferrable key, NOTES to the unique key with a disabled one. The
    // script has to write each of these options back.
    Run({"create table orders (id number constraint orders_pk primary key, code varchar2(10) constraint orders_code_uk unique)",
         "create table items (order_id number, line number, constraint items_orders_fk foreign key (order_id) references orders (id)"
         " on delete cascade deferrable)",
         "create table notes (code varchar2(10), constraint notes_code_fk foreign key (code) references orders (code) disable)"});
    ChangeToIOT(L("SCOTT"), L("ORDERS"));
    ASSERT_EQ(Windows.size(), 1) << Errors().toStdString();
    // The second call takes all that follows the first bar, so a bar within the script itself
    // would not cut it short.
    const QString caption = Windows[0].section(u'|', 0, 0), script = Windows[0].section(u'|', 1);
    EXPECT_EQ(caption, L("SQL Window - Change ORDERS to IOT"));
    // The copy has to be made before the drop, or the rows are lost. "cascade constraints" lets
    // the drop go through although other tables refer to this one; it also removes their foreign
    // keys, which is why the script has to add them again at its end.
    const QString head = Crlf("-- Create temp table\ncreate table SCOTT.ORDERS_TEMP as select * from SCOTT.ORDERS;\n\n"
                              "-- Drop old table\ndrop table SCOTT.ORDERS cascade constraints;\n\n");
    EXPECT_TRUE(script.startsWith(head)) << script.toStdString();
    EXPECT_TRUE(script.contains(L("organization index"))) << script.toStdString();
    EXPECT_FALSE(script.contains(L("pctused"))) << script.toStdString();   // no option of an index-organized table
    // The rows go back before the foreign keys are added, since an enabled key is checked against
    // the parent rows when it is created. The drop of the copy is written as a comment, so running
    // the whole script leaves the copy in place.
    const QString tail = Crlf("-- Copy data from temp table\ninsert into SCOTT.ORDERS select * from SCOTT.ORDERS_TEMP;\ncommit;\n\n"
                              "-- Add foreign keys from other tables\n"
                              "alter table SCOTT.ITEMS\n  add constraint items_orders_fk foreign key (ORDER_ID)\n"
                              "  references SCOTT.ORDERS (ID)\n  on delete cascade\n  deferrable;\n\n"
                              "alter table SCOTT.NOTES\n  add constraint notes_code_fk foreign key (CODE)\n"
                              "  references SCOTT.ORDERS (CODE)\n  disable;\n\n"
                              "-- Drop temp table\n-- Run after checking the data\n-- drop table SCOTT.ORDERS_TEMP;\n");
    EXPECT_TRUE(script.endsWith(tail)) << script.toStdString();
    // The script runs on the server as it stands: the table comes back organised by index.
    {
        QString body = script;
        body.replace(L("\r\n"), L("\n"));
        // The CR LF were turned into "\n" above so that this split finds the statement ends. Lines
        // starting with two dashes are left out, and a piece with nothing else becomes empty and
        // is skipped. That is what happens to the commented drop at the end, so ORDERS_TEMP is
        // still there and its count below is 1.
        for (QString statement : body.split(L(";\n"))) {
            QStringList lines;
            for (const QString& line : statement.split(u'\n'))
                if (!line.trimmed().startsWith(L("--"))) lines << line;
            const QString sql = lines.join(u'\n').trimmed();
            if (sql.isEmpty() || sql == L("commit")) continue;
            UDM::ExecuteSQLCommandDM(sql.endsWith(u';') ? sql.chopped(1) : sql);
        }
    }
    EXPECT_EQ(UDM::SelectSQLCommandDM(L("select iot_type from user_tables where table_name = 'ORDERS'"), {}, {}), L("IOT"));
    EXPECT_EQ(UDM::SelectSQLCommandDM(L("select count(*) from user_tables where table_name = 'ORDERS_TEMP'"), {}, {}), L("1"));

    // The slash terminator, a 28-character name with no other table referring to it.
    Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, 1);
    Run({"create table a_table_name_of_28_character (id number primary key)"});
    // The name has 28 characters, and with _TEMP it would have 33. It is cut to its first 25,
    // A_TABLE_NAME_OF_28_CHARAC, so that the copy's name has exactly 30, the classic Oracle limit.
    const QString slash = ChangeToIOTScript(L("SCOTT"), L("A_TABLE_NAME_OF_28_CHARACTER"));
    EXPECT_TRUE(slash.startsWith(Crlf("-- Create temp table\ncreate table SCOTT.A_TABLE_NAME_OF_28_CHARAC_TEMP as select * from"
                                      " SCOTT.A_TABLE_NAME_OF_28_CHARACTER\n/\n\n")))
        << slash.toStdString();
    // With no table referring to this one, the heading is left out along with the statements.
    EXPECT_FALSE(slash.contains(L("-- Add foreign keys")));
    // The terminator of the commented drop is commented out as well. A bare slash on that line
    // would be a command of its own and not part of the comment.
    EXPECT_TRUE(slash.endsWith(Crlf("-- Drop temp table\n-- Run after checking the data\n-- drop table SCOTT.A_TABLE_NAME_OF_28_CHARAC_TEMP\n-- /\n")))
        << slash.toStdString();

    // No primary key: refused.
    Run({"create table heap_only (a number)"});
    Ui.Messages.clear();
    // The conversion earlier in this test left an entry, which would hide whether the refused call
    // opened a window.
    Windows.clear();
    ChangeToIOT(L("SCOTT"), L("HEAP_ONLY"));
    // The refusal comes back as a message and without an exception, unlike the metadata calls,
    // which end in EAbort.
    EXPECT_TRUE(Windows.isEmpty());
    EXPECT_EQ(Errors(), L("Table SCOTT.HEAP_ONLY has no primary key, which an index-organized table needs"));
}

TEST_F(ObjectDDL, TheErrorLogTableIsMadeAndReported)
{
    Run({"create table orders (id number, note varchar2(20), made date, raw_bits raw(16))"});
    Ui.Messages.clear();
    Create_dbms_ErrLog_Table(L("SCOTT"), L("ORDERS"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")).join(u'|'), L("The command dbms_errlog.create_error_log('SCOTT.ORDERS') executed"));
    QStringList columns;
    // The data module's query is shared, so it is closed before its SQL is changed and again after
    // the last row.
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(L("select column_name || ' ' || data_type || ' ' || data_length from user_tab_columns where table_name = 'ERR$_ORDERS' order by column_id"));
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) columns << q->Fields().Fields(0)->AsString();
    q->Close();
    // Five control columns come first, then the table's own. Numbers, dates and short texts are
    // all widened to VARCHAR2 4000, so that even a value which did not fit its column can be
    // logged; RAW stays RAW, at 2000.
    EXPECT_EQ(columns.join(u'|'), L("ORA_ERR_NUMBER$ NUMBER 22|ORA_ERR_MESG$ VARCHAR2 2000|ORA_ERR_ROWID$ UROWID 4000|ORA_ERR_OPTYP$ VARCHAR2 2|"
                                    "ORA_ERR_TAG$ VARCHAR2 2000|ID VARCHAR2 4000|NOTE VARCHAR2 4000|MADE VARCHAR2 4000|RAW_BITS RAW 2000"));
    // A second time the table is there: the command and the server's message.
    Ui.Messages.clear();
    // The server's ORA-00955 says the name is taken. The message puts the command first, then an
    // empty line and the server's text, so the user sees what was run.
    EXPECT_THROW(Create_dbms_ErrLog_Table(L("SCOTT"), L("ORDERS")), rtl::EAbort);
    EXPECT_TRUE(Errors().startsWith(L("begin sys.dbms_errlog.create_error_log('SCOTT.ORDERS'); end;\n\nORA-00955"))) << Errors().toStdString();
}

TEST_F(ObjectDDL, LinkReportsFromTheRemoteSide)
{
    const auto report = [this](const char* link) { return CheckValidDBLink(L(link)); };
    // Name and version come from a single row read over the link, and both lines appear in the
    // report only when that query succeeds.
    Server->OnMatch(QStringLiteral("global_name@NEAR"),
                    TStandinAnswer::Query({{L("GLOBAL_NAME")}, {L("BANNER")}}, {{L("NEARDB"), L("Oracle Database 19c")}}));
    // This remote side refuses the first query, but a plain select from dual answers. The link
    // therefore works, and the report says so without name and version. Taking the first refusal
    // as a failed connection would be wrong here.
    Server->OnMatch(QStringLiteral("global_name@OLD"), TStandinAnswer::Error(942, L("table or view does not exist")));
    Server->OnMatch(QStringLiteral("dual@OLD"), TStandinAnswer::Query({{L("1"), L("NUMBER")}}, {{1}}));
    Server->OnMatch(QStringLiteral("global_name@GONE"), TStandinAnswer::Error(12154, L("TNS:could not resolve the connect identifier specified")));
    EXPECT_EQ(report("NEAR"), L("DBLink name : NEAR\r\nConnection  : Successful\r\nDB Name     : NEARDB\r\nDB Version  : Oracle Database 19c"));
    EXPECT_EQ(report("OLD"), L("DBLink name : OLD\r\nConnection  : Successful"));
    Server->ClearLog();
    EXPECT_EQ(report("GONE"),
              L("DBLink name : GONE\r\nConnection  : Failed\r\nError       : ORA-12154: TNS:could not resolve the connect identifier specified"));
    // Going back to a savepoint, and not rolling back everything, keeps the uncommitted work the
    // session had before the link was tested.
    EXPECT_EQ(Server->Statements().last(), L("rollback to savepoint kestrin_Test_DBLink"));
}

TEST_F(ObjectDDL, AViewsPlanExplainsItsQueryAlone)
{
    Run({"create table emp (id number)", "create view emp_v as select id from emp", "comment on table emp_v is 'E'"});
    // The view's script ends in a semicolon or in a slash with the comment statement behind it,
    // and neither may reach the plan. The expected text is the same for both terminators.
    for (int terminator : {0, 1}) {
        Prefs().Set(Pref::CBSeparatorCharacterForDDLStatements, terminator);
        Explained.clear();
        ShowExplainPlanForObject(igView, L("SCOTT"), L("EMP_V"), QString());
        ASSERT_EQ(Explained.size(), 1) << terminator;
        // The header line is turned into a comment, which leaves the bare query to be explained.
        // "CREATE OR REPLACE VIEW EMP_V AS" becomes "--CREATE OR REPLACE VIEW EMP_V AS", and the
        // query starts on the next line.
        EXPECT_EQ(Explained[0], Crlf("--CREATE OR REPLACE VIEW EMP_V AS\nselect id from emp")) << terminator;
    }
}

TEST_F(ObjectDDL, ATriggerTemplateOpensForTheTable)
{
    QStringList opened;
    const auto before = Routes().OpenNewUnitWithText;
    // This handler refers to the local list, so the earlier route is put back right after the
    // call, before the list can go out of scope.
    Routes().OpenNewUnitWithText = [&opened](TObjectTypeIg kind, const QString& owner, const QString& name, const QString& text) {
        opened << UObjectTypes::GetObjectTypeAsTextUpper(kind) + u'|' + owner + u'.' + name + u'|' + text;
    };
    OpenCreateTriggerWnd(L("HR"), L("REGIONS"));
    Routes().OpenNewUnitWithText = before;
    ASSERT_EQ(opened.size(), 1);
    // Trigger and table both carry the owner passed in, HR, though the user is SCOTT. The body
    // holds one line of two blanks, ready for the code.
    EXPECT_EQ(opened[0], L("TRIGGER|HR.NEW_TRIGGER|CREATE OR REPLACE TRIGGER HR.NEW_TRIGGER\n  before insert or update or delete\n  on HR.REGIONS\n"
                           "  for each row\nbegin\n  \nend;"));
}

// ---------------------------------------------------------------------------------------------
// The compare program

TEST_F(ObjectDDL, TwoObjectsDDLSideBySideAndAMergedTextBack)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(L("args.txt"));
    const QString program = dir.filePath(L("compare.sh"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Records its arguments and the files' bytes; given four files, it leaves a merged one.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n"
                               "for a in \"$@\"; do if [ -f \"$a\" ]; then od -An -tx1 \"$a\" | tr -d ' \\n' >> '%1'; echo >> '%1'; fi; done\n"
                               "if [ $# -eq 4 ]; then printf 'merged \\303\\251' > \"$4\"; fi\n")
                    .arg(log)
                    .toUtf8());
        // The file is closed before it is run: the bytes have to be on disk, and a system may
        // refuse to start a program that is still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    Prefs().Set(Pref::EFileCompareProgram, program);
    QString merged = L("untouched");
    // With true, the program gets two files and no place for a merged one, so the result is false
    // and the output text must stay as it was.
    EXPECT_FALSE(ShowMergeWindow(L("TABLE"), L("SCOTT"), L("T1"), L("TABLE"), L("HR"), L("T2"), L("é1"), L("é1"), L("é2"), true, merged));
    EXPECT_EQ(merged, L("untouched"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    f.close();
    // Two arguments give two lines with paths and then two lines with the files' bytes, four in
    // all. A further file passed to the program would change the count.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(L("base.sql")));
    EXPECT_TRUE(lines[1].endsWith(L("editor.sql")));
    // é is the two bytes C3 A9 in UTF-8 and the digit 1 is 31, hence c3a931. The files carry no
    // byte-order mark, which would show as efbbbf in front.
    EXPECT_EQ(lines[2], L("c3a931"));   // the first text's UTF-8 bytes
    EXPECT_EQ(lines[3], L("c3a932"));
    // A merge that leaves a file gives its text.
    QFile::remove(log);
    // With false, the program gets four paths and writes the fourth. That file's existence makes
    // the result true, and its bytes, which hold é as \303\251, are read back as UTF-8.
    EXPECT_TRUE(ShowMergeWindow(L("PACKAGE"), L("SCOTT"), L("P"), L("PACKAGE"), L("SCOTT"), L("P"), L("a"), L("b"), L("c"), false, merged));
    EXPECT_EQ(merged, L("merged é"));
    // A missing program is named.
    Prefs().Set(Pref::EFileCompareProgram, dir.filePath(L("nothing-here")));
    Ui.Messages.clear();
    // A program that cannot be started gives false, as a comparison without a merge does, so the
    // message is what tells the two apart.
    EXPECT_FALSE(ShowMergeWindow(L("TABLE"), L("SCOTT"), L("T1"), L("TABLE"), L("HR"), L("T2"), L("a"), L("a"), L("b"), true, merged));
    EXPECT_TRUE(Errors().contains(L("nothing-here"))) << Errors().toStdString();
}

TEST_F(ObjectDDL, TheServersDDLOfViewsIndexesSequencesSynonymsAndUnits)
{
    Run({"create table emp (id number, name varchar2(30))", "create view emp_v as select id, name from emp",
         "create unique index emp_name_ux on emp (name, id desc)", "create sequence emp_seq start with 7 cache 10 cycle",
         "create synonym staff for emp", "create public synonym all_staff for scott.emp",
         "create or replace package tools as procedure run; end;",
         "create or replace package body tools as procedure run is begin null; end; end;"});
    // Type names are passed in small letters, as the program uses them. "package" returns the
    // specification and the body, each closed by a slash line, while "package body" returns the
    // body alone. A public synonym is asked for under the owner PUBLIC, but its statement shows
    // the keyword and not that owner.
    const struct {
        const char* Type;
        const char* Owner;
        const char* Name;
        const char* Ddl;
    } cases[] = {
        {"view", "SCOTT", "EMP_V", "\n  CREATE OR REPLACE FORCE VIEW \"SCOTT\".\"EMP_V\" (\"ID\", \"NAME\") AS \n  select id, name from emp;"},
        {"index", "SCOTT", "EMP_NAME_UX", "\n  CREATE UNIQUE INDEX \"SCOTT\".\"EMP_NAME_UX\" ON \"SCOTT\".\"EMP\" (\"NAME\", \"ID\" DESC) ;"},
        {"sequence", "SCOTT", "EMP_SEQ",
         "\n   CREATE SEQUENCE  \"SCOTT\".\"EMP_SEQ\"  MINVALUE 1 MAXVALUE 9999999999999999999999999999 INCREMENT BY 1 START WITH 7 CACHE 10"
         " NOORDER  CYCLE ;"},
        {"synonym", "SCOTT", "STAFF", "\n  CREATE OR REPLACE SYNONYM \"SCOTT\".\"STAFF\" FOR \"SCOTT\".\"EMP\";"},
        {"synonym", "PUBLIC", "ALL_STAFF", "\n  CREATE OR REPLACE PUBLIC SYNONYM \"ALL_STAFF\" FOR \"SCOTT\".\"EMP\";"},
        {"package", "SCOTT", "TOOLS",
         "\n  CREATE OR REPLACE PACKAGE \"SCOTT\".\"TOOLS\" as procedure run; end;\n/\n"
         "\n  CREATE OR REPLACE PACKAGE BODY \"SCOTT\".\"TOOLS\" as procedure run is begin null; end; end;\n/\n"},
        {"package body", "SCOTT", "TOOLS", "\n  CREATE OR REPLACE PACKAGE BODY \"SCOTT\".\"TOOLS\" as procedure run is begin null; end; end;\n/\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(L(c.Type), L(c.Owner), L(c.Name)).toStdString(), c.Ddl) << c.Type << " " << c.Name;
    // A type the server does not know, and one the stand-in does not write.
    for (const auto& [type, code] : {std::pair{"foo", "ORA-31600"}, std::pair{"database link", "ORA-03001"}}) {
        // Cleared in each round, or the first round's error would still be among the texts the
        // second one is checked against.
        Ui.Messages.clear();
        EXPECT_THROW(UFrmDBMS_metadata::Get_DBMS_Metadata_DDL(L(type), L("SCOTT"), L("EMP")), rtl::EAbort) << type;
        EXPECT_TRUE(Errors().contains(L(code))) << Errors().toStdString();
    }
}

TEST_F(ObjectDDL, AReferencingKeyInitiallyDeferredIsWrittenSo)
{
    // The stand-in keeps no initially deferred key: the dictionary's rows are answered.
    Run({"create table orders (id number constraint orders_pk primary key)"});
    // The answered row is a key of another schema with a mixed-case name, so the test also covers
    // quoting and the owner before the table.
    Server->OnMatch(QStringLiteral("r\\.constraint_type in"),
                    TStandinAnswer::Query({{L("OWNER")}, {L("CONSTRAINT_NAME")}, {L("TABLE_NAME")}, {L("STATUS")}, {L("DEFERRABLE")},
                                           {L("DEFERRED")}, {L("DELETE_RULE")}, {L("CN")}},
                                          {{L("HR"), L("Lines_FK"), L("LINES"), L("ENABLED"), L("DEFERRABLE"), L("DEFERRED"), L("SET NULL"),
                                            L("ORDERS_PK")}}));
    // The pattern expects both constraints in one query, the foreign key first and then the key it
    // refers to, and it follows the query's exact spacing. A change to the layout of that SQL in
    // the program means this handler no longer answers.
    Server->OnMatch(QStringLiteral("from sys\\.all_cons_columns where\\(owner,constraint_name\\)in\\(\\('HR','Lines_FK'\\),\\('SCOTT','ORDERS_PK'\\)\\)"),
                    TStandinAnswer::Query({{L("OWNER")}, {L("CONSTRAINT_NAME")}, {L("COLUMN_NAME")}},
                                          {{L("HR"), L("Lines_FK"), L("ORDER_ID")}, {L("SCOTT"), L("ORDERS_PK"), L("ID")}}));
    const QString script = ChangeToIOTScript(L("SCOTT"), L("ORDERS"));
    // DELETE_RULE gives "on delete set null", and DEFERRABLE with DEFERRED gives "deferrable
    // initially deferred". ENABLED writes nothing, as it is the default. Lines_FK is quoted
    // because without quotes the server would store it in capitals.
    EXPECT_TRUE(script.contains(Crlf("-- Add foreign keys from other tables\nalter table HR.LINES\n  add constraint \"Lines_FK\" foreign key (ORDER_ID)\n"
                                     "  references SCOTT.ORDERS (ID)\n  on delete set null\n  deferrable initially deferred;\n\n")))
        << script.toStdString();
}
