// The object commands on a stand-in: drop with the questions the server's answer calls for,
// rename, copy, delete all rows, the rows' query text, the name dialogs, the record count and
// the ANALYZE dialog.

#include "ObjectBrowserFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "browser/UFrmAnalyzeAdvanced.h"
#include "browser/UFrmNewTableName.h"
#include "browser/UFrmRecordCount.h"
#include "browser/UFrmRenameCopy.h"
#include "browser/UObjectsOperations_Commands.h"
#include "browser/UObjectsOperations_Drop.h"
#include "browser/UObjectsOperations_Query.h"
#include "core/UDM.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"
#include "support/Waiting.h"

using namespace UObjectsOperations;

namespace {

class ObjectCommands : public testsupport::TObjectBrowserFixture {
protected:
    void SetUp() override
    {
        // The base goes first: Server, Ui and the connection helpers used below are inherited from
        // it.
        TObjectBrowserFixture::SetUp();
        // The copy has to be taken before RegisterRoutes and the handler below change the table,
        // or TearDown would put the changed routes back.
        Saved = Routes();
        SavedClipboard = QGuiApplication::clipboard()->text();
        UFrmObjects::RegisterRoutes();
        // Instead of opening an SQL window, the text meant for it is collected in Windows; the
        // second argument is ignored. The handler holds this, so it may not stay registered after
        // the fixture is gone.
        Routes().NewSQLWindowWithTextAndExecute = [this](const QString& text, const QString&) { Windows << text; };
        ConnectMain();
        RunDemoSchema();
        // Connecting and building the schema run statements too. Clearing the log last means
        // Statements() starts with what the test itself causes.
        Server->ClearLog();
    }
    void TearDown() override
    {
        // Assigning the saved table back also drops the handler that captured this, and the routes
        // single tests replaced with handlers that refer to their local variables.
        Routes() = Saved;
        QGuiApplication::clipboard()->setText(SavedClipboard);
        // These go back to fixed values, not to values read in SetUp. They cover the three
        // preferences the tests here set.
        Prefs().Set(Pref::CBCodeAssistantUseCache, false);
        Prefs().Set(Pref::CBQueryDataGenScrWithColNames, false);
        Prefs().Set(Pref::CBQueryDataAddAliasForObject, true);
        // The record count dialog reads its checkbox from this flag and writes it back, so the
        // next test would otherwise inherit the last state. The record count test relies on true
        // for its first opening.
        UFrmRecordCount::bCBIncludeObjectInfo = true;
        // An answer that was queued but not used means an expected question did not come. Checking
        // it here makes every test of the fixture fail in that case without a check of its own.
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        TObjectBrowserFixture::TearDown();
    }
    // Gives the texts of the executed statements in log order, leaving out those that begin with
    // select in upper or lower case. Dictionary lookups made by a command or by Exists thus do not
    // disturb comparisons with the expected DDL, while anonymous blocks and ANALYZE are kept.
    QStringList Statements() const
    {
        QStringList out;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && !e.Text.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) out << e.Text;
        return out;
    }
    // Looks the name up by its dictionary spelling, so an ordinary table has to be given in upper
    // case and a quoted one in its exact case. The object's type is not compared: an index or view
    // of that name counts as well.
    bool Exists(const QString& owner, const QString& name)
    {
        return !UDM::SelectSQLCommandDM(QStringLiteral("select object_name from sys.all_objects where owner = :o and object_name = :n"),
                                        {QStringLiteral("o"), QStringLiteral("n")}, {owner, name})
                    .isEmpty();
    }
    // Types Text into the dialog's line edit and clicks the button, both found by name.
    static void TypeAndClick(QDialog* d, const char* edit, const QString& text, const char* button)
    {
        auto* e = d->findChild<QLineEdit*>(QLatin1String(edit));
        // A failed ASSERT returns from this helper alone. The calling dialog handler goes on,
        // without the text typed or the button clicked.
        ASSERT_NE(e, nullptr);
        // The old text is selected and deleted first, since keyClicks with an empty string sends
        // nothing: this is how a test empties the field. Real key events are used because they
        // raise textEdited, which setText does not.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        d->findChild<QPushButton*>(QLatin1String(button))->click();
    }

    UObjectsOperations::TRoutes Saved;
    QString SavedClipboard;
    // Texts passed to the new-window route, in order of the calls. Its size tells whether a
    // command opened a window.
    QStringList Windows;
};

// ---------------------------------------------------------------------------------------------
// Drop

TEST_F(ObjectCommands, DropAsksWhatTheServerAnswerCallsForAndRunsTheFollowUp)
{
    // BOB needs a table of his own so that a plain drop user is refused. The two links differ in
    // being public or private, which decides the word public in the drop statement.
    Run({"create user bob identified by pw", "create table bob.t (x number)",
         "create public database link pub_link connect to scott identified by tiger using 'db'",
         "create database link own_link connect to scott identified by tiger using 'db'"});
    // The rows share one schema and run in order. CUSTOMERS is tried while ORDERS still refers to
    // it; dropping its key with cascade then removes that foreign key; ORDERS goes last of the
    // three. Moving the key's row to the front would leave the first row without its question.
    const struct {
        const char* Name;
        TObjectTypeIg Kind;
        const char* Owner;
        const char* Object;
        // For a constraint this carries the table behind a P_ prefix: P_CUSTOMERS leads to "alter
        // table SCOTT.CUSTOMERS drop constraint". The other kinds here leave it empty.
        const char* SubObject;
        bool Purge;
        int Answer;             // 0: no question
        // Compared with the whole of Statements(), the first attempt included. BOB therefore lists
        // two entries: the plain drop the server refuses and the cascade that follows the Yes.
        QStringList Ran;        // statements after the first
        const char* Question;   // its start
        bool Result;
    } cases[] = {
        {"referenced table, No", igTable, "SCOTT", "CUSTOMERS", "", false, vcl::mrNo, {"drop TABLE SCOTT.CUSTOMERS"},
         "Unique/primary keys in CUSTOMERS referenced by foreign keys.\r\nDrop CUSTOMERS and referencing foreign keys?", false},
        {"key with dependants, Yes", igConstraint, "SCOTT", "CUSTOMERS_PK", "P_CUSTOMERS", false, vcl::mrYes,
         {"alter table SCOTT.CUSTOMERS drop constraint CUSTOMERS_PK", "alter table SCOTT.CUSTOMERS drop constraint CUSTOMERS_PK cascade"},
         "SCOTT.CUSTOMERS_PK is referenced by some foreign keys.\r\nDrop SCOTT.CUSTOMERS_PK and referencing foreign keys?", true},
        {"table nothing references, purge", igTable, "SCOTT", "ORDERS", "", true, 0, {"drop TABLE SCOTT.ORDERS purge"}, "", true},
        {"user with objects, Yes", igUser, "", "BOB", "", false, vcl::mrYes, {"drop USER BOB", "drop user BOB cascade"},
         "User BOB owns one or more objects.\r\nDrop BOB and its objects?", true},
        {"public link", igDatabase_Link, "PUBLIC", "PUB_LINK", "", false, 0, {"drop public DATABASE LINK PUB_LINK"}, "", true},
        {"own link", igDatabase_Link, "SCOTT", "OWN_LINK", "", false, 0, {"drop DATABASE LINK OWN_LINK"}, "", true},
    };
    for (const auto& c : cases) {
        Server->ClearLog();
        Ui.Messages.clear();
        // An answer is queued just for the rows that expect a question, as a leftover one would
        // fail TearDown.
        if (c.Answer) Ui.Answer(c.Answer);
        // Stays false if DropObject ends in an exception, because the assignment inside RunHandled
        // is then not reached.
        bool result = false;
        vcl::RunHandled(nullptr, [&] {
            result = DropObject(c.Kind, QLatin1String(c.Owner), QLatin1String(c.Object), QLatin1String(c.SubObject), c.Purge);
        });
        EXPECT_EQ(result, c.Result) << c.Name;
        EXPECT_EQ(Statements(), c.Ran) << c.Name;
        // The list is compared in full, so a missing question, a second one or a changed wording
        // fails the row.
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")), c.Answer ? QStringList{QLatin1String(c.Question)} : QStringList()) << c.Name;
        EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty()) << c.Name;
    }
    // The No kept the table; the Yes took the key with the foreign key that used it.
    EXPECT_TRUE(Exists(QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS")));
    EXPECT_FALSE(Exists(QStringLiteral("SCOTT"), QStringLiteral("ORDERS")));
    // BOB.T went with its owner through the cascade, without a drop statement of its own.
    EXPECT_FALSE(Exists(QStringLiteral("BOB"), QStringLiteral("T")));
}

// The plain drop is tried first, and the server's refusal is what raises the question. Yes repeats
// the statement with "cascade constraints" added, so two statements are logged and the result is
// that of the second.
TEST_F(ObjectCommands, DropOfAReferencedTableWithYesDropsItsForeignKeysToo)
{
    Ui.Answer(vcl::mrYes);
    EXPECT_TRUE(DropObject(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"), QString(), false));
    EXPECT_EQ(Statements(), (QStringList{"drop TABLE SCOTT.CUSTOMERS", "drop TABLE SCOTT.CUSTOMERS cascade constraints"}));
    EXPECT_FALSE(Exists(QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS")));
    // Cascade constraints removes the foreign key of ORDERS, not the table that held it.
    EXPECT_TRUE(Exists(QStringLiteral("SCOTT"), QStringLiteral("ORDERS")));
}

TEST_F(ObjectCommands, DropOfALoneBodyAnotherUsersLinkAndARefusalAreTold)
{
    // A package that is only a body (the specification was dropped elsewhere) drops as its body.
    Server->On(QStringLiteral("drop PACKAGE SCOTT.LONE"), dac::standin::TStandinAnswer::Error(4043, QStringLiteral("object LONE does not exist")));
    // Answers are matched by statement text. The specification fails with error 4043 and the body
    // succeeds, so a true result can come just from the second statement.
    Server->On(QStringLiteral("drop PACKAGE BODY SCOTT.LONE"), dac::standin::TStandinAnswer::Done());
    EXPECT_TRUE(DropObject(igPackage, QStringLiteral("SCOTT"), QStringLiteral("LONE"), QString(), false));
    EXPECT_EQ(Statements(), (QStringList{"drop PACKAGE SCOTT.LONE", "drop PACKAGE BODY SCOTT.LONE"}));
    // The step from specification to body is silent: no question and no error window, although the
    // first statement was refused.
    EXPECT_TRUE(Ui.Messages.isEmpty());

    // Another user's private link is not the connected user's link of that name.
    Server->ClearLog();
    // The session belongs to scott and the owner given is BOB. The drop statement for a private
    // link has no place for an owner, so running it would hit scott's own link L if there were
    // one. The refusal has to come before a statement is sent, which the empty list checks.
    bool result = false;
    vcl::RunHandled(nullptr, [&] { result = DropObject(igDatabase_Link, QStringLiteral("BOB"), QStringLiteral("L"), QString(), false); });
    EXPECT_FALSE(result);
    EXPECT_TRUE(Statements().isEmpty());
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{"Database link BOB.L belongs to another user"});

    // Any other refusal is shown as the server gave it.
    Ui.Messages.clear();
    vcl::RunHandled(nullptr, [&] { result = DropObject(igView, QStringLiteral("SCOTT"), QStringLiteral("NO_SUCH"), QString(), false); });
    EXPECT_FALSE(result);
    // An ASSERT, since the next line reads element 0.
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].startsWith(QLatin1String("ORA-00942")));
}

TEST_F(ObjectCommands, SchedulerQueueAndJobDropsCallTheirPackagesWithTheNameBound)
{
    // The scheduler and queue packages answer here as the server's do.
    Server->OnMatch(QStringLiteral("DBMS_(SCHEDULER|AQADM)\\.DROP_"), dac::standin::TStandinAnswer::Done());
    const struct {
        TObjectTypeIg Kind;
        const char* Statement;
    } cases[] = {
        {igSchedule, "begin DBMS_SCHEDULER.DROP_SCHEDULE (:name); end;"},
        {igWindow, "begin DBMS_SCHEDULER.DROP_WINDOW (:name); end;"},
        {igQueue, "begin DBMS_AQADM.DROP_QUEUE (:name); end;"},
    };
    for (const auto& c : cases) {
        Server->ClearLog();
        EXPECT_TRUE(DropObject(c.Kind, QStringLiteral("SYS"), QStringLiteral("Mixed"), QString(), false));
        // The name appears as :name in the text; the value that goes with it is checked in the
        // next line.
        ASSERT_EQ(Statements(), QStringList{QLatin1String(c.Statement)});
        // The bound value is an SQL name, not the dictionary spelling: Mixed has lower-case
        // letters and would be folded to MIXED without its quotes, while SYS needs none. Reading
        // the last log entry also requires that the drop is the last call made. The log keys the
        // bind in upper case.
        EXPECT_EQ(Server->Log().last().Binds.value(QStringLiteral("NAME")).toString(), QStringLiteral("SYS.\"Mixed\""));
    }
    // A DBMS_JOB job is removed by its number.
    UDM::ExecuteSQLCommandDM(QStringLiteral("declare j binary_integer; begin dbms_job.submit(j, 'null;'); commit; end;"));
    // The number is given out by submit, so it is read back, as text because DropObject takes the
    // job as a name.
    const QString job = UDM::SelectSQLCommandDM(QStringLiteral("select to_char(job) from user_jobs"), {}, {});
    ASSERT_FALSE(job.isEmpty());
    Server->ClearLog();
    EXPECT_TRUE(DropObject(igDBMS_Job, QStringLiteral("SCOTT"), job, QString(), false));
    // Unlike the scheduler and queue calls, the number is written into the block and nothing is
    // bound.
    EXPECT_EQ(Statements(), QStringList{"begin DBMS_JOB.REMOVE(" + job + "); end;"});
    EXPECT_TRUE(UDM::SelectSQLCommandDM(QStringLiteral("select to_char(job) from user_jobs"), {}, {}).isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

// On the stand-in's own DBMS_SCHEDULER (no handler) the browser's drops of a job, a program
// and a job class go through, each object gone from the dictionary.
TEST_F(ObjectCommands, SchedulerJobsProgramsAndJobClassesDropOnTheServer)
{
    // The class has to exist before create_job names it in job_class.
    UDM::ExecuteSQLCommandDM(QStringLiteral(
        "begin\n"
        "  dbms_scheduler.create_program('DROP_PRG', 'PLSQL_BLOCK', 'null;');\n"
        "  dbms_scheduler.create_job_class('DROP_CLASS');\n"
        "  dbms_scheduler.create_job('DROP_JOB', 'PLSQL_BLOCK', 'null;', job_class => 'DROP_CLASS');\n"
        "end;"));
    // The job comes first, so DROP_CLASS has no job left in it when its own turn comes. The class
    // is given with owner SYS, where job classes live, though scott created it.
    const struct {
        TObjectTypeIg Kind;
        const char* Owner;
        const char* Name;
        const char* Left;
    } cases[] = {
        {igJob, "SCOTT", "DROP_JOB", "select count(*) from all_scheduler_jobs where job_name = 'DROP_JOB'"},
        {igProgram, "SCOTT", "DROP_PRG", "select count(*) from all_scheduler_programs where program_name = 'DROP_PRG'"},
        {igJob_Class, "SYS", "DROP_CLASS", "select count(*) from all_scheduler_job_classes where job_class_name = 'DROP_CLASS'"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(DropObject(c.Kind, QLatin1String(c.Owner), QLatin1String(c.Name), QString(), false)) << c.Name;
        // Counted right after the drop, so a failure names the object at fault. The value arrives
        // as text, hence "0" and not a number.
        EXPECT_EQ(UDM::SelectSQLCommandDM(QLatin1String(c.Left), {}, {}), QStringLiteral("0")) << c.Name;
    }
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'|').toStdString();
}

TEST_F(ObjectCommands, ADroppedNameLeavesTheCodeAssistantCacheOnlyWithItsPreference)
{
    // The list named by the word (id 7) goes with its rows, and the rows named by it in other
    // lists; case is ignored, in Latin-1 names and in others alike, and a row without a name stays.
    const struct {
        const char* List;   // the list's name
        const char* Row;    // a row of another list named by the word
        const char* Word;
    } cases[] = {
        {"CUSTOMERS", "customers", "customers"},
        {"\u0417\u0410\u041a\u0410\u0417\u042b", "\u0437\u0430\u043a\u0430\u0437\u044b", "\u0417\u0430\u043a\u0430\u0437\u044b"},
    };
    // Empties both cache tables and fills them with two lists and five rows, so that what one run
    // deleted does not carry over to the next. List 7 bears the word's name and owns two rows;
    // list 8 is ORDERS and owns three, one of them named like the word.
    const auto fill = [](const auto& c) {
        db::TMemTableEh* lists = DM->MT_Cache_Spr;
        db::TMemTableEh* rows = DM->MT_Cache_Data;
        lists->EmptyTable();
        rows->EmptyTable();
        for (const auto& [id, name] : {std::pair{7, c.List}, std::pair{8, "ORDERS"}}) {
            lists->Append();
            lists->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            lists->FieldByName(QStringLiteral("ObjName"))->SetAsString(QString::fromUtf8(name));
            lists->FieldByName(QStringLiteral("OnlyDescription"))->SetAsBoolean(false);
            lists->Post();
        }
        for (const auto& [name, list] : {std::pair{"CUSTOMER_ID", 7}, std::pair{"NAME", 7}, std::pair{c.Row, 8},
                                         std::pair{"ORDERS", 8}, std::pair{"", 8}}) {
            rows->Append();
            // For the row without a name the field is not set at all, so it stays null instead of
            // holding an empty string. Comparing names has to cope with that; AsString later reads
            // it as "".
            if (*name) rows->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(name));
            rows->FieldByName(QStringLiteral("ID_Cache_Spr"))->SetAsInteger(list);
            rows->Post();
        }
    };
    // Each word runs with the preference off, where nothing may change, and then on. The two kinds
    // of alphabet are both needed because folding case for ASCII letters alone would pass the
    // first word and miss the second.
    for (const auto& c : cases)
        for (const bool cache : {false, true}) {
            SCOPED_TRACE(c.Word);
            Prefs().Set(Pref::CBCodeAssistantUseCache, cache);
            fill(c);
            DeleteWordFromCache(QString::fromUtf8(c.Word));
            // With the preference on, list 7 goes and ORDERS stays, so 1 remains of 2.
            EXPECT_EQ(DM->MT_Cache_Spr->RecordCount(), cache ? 1 : 2);
            QStringList left;
            for (DM->MT_Cache_Data->First(); !DM->MT_Cache_Data->Eof(); DM->MT_Cache_Data->Next())
                left << DM->MT_Cache_Data->FieldByName(QStringLiteral("Name"))->AsString();
            // With the cache on, CUSTOMER_ID and NAME go because they belong to list 7, and the
            // row named by the word goes from list 8 by its own name. That leaves ORDERS and the
            // nameless row, in their old order. With it off the five rows are as filled.
            EXPECT_EQ(left, cache ? (QStringList{"ORDERS", ""}) : (QStringList{"CUSTOMER_ID", "NAME", QString::fromUtf8(c.Row), "ORDERS", ""}))
                << cache;
            // A filter left on the shared table would hide rows from whoever reads it next.
            EXPECT_FALSE(DM->MT_Cache_Data->Filtered());
        }
    // The tables belong to the global DM and outlive this test, so they are left empty.
    DM->MT_Cache_Spr->EmptyTable();
    DM->MT_Cache_Data->EmptyTable();
}

// ---------------------------------------------------------------------------------------------
// Name dialogs

TEST_F(ObjectCommands, TheRenameDialogGivesTheNameAsSqlWritesIt)
{
    // Unticked, new_emp becomes NEW_EMP. MY TAB is quoted even when unticked, because a space
    // cannot stand in a plain name. Ticked, Mixed keeps its case and so needs quotes. A value that
    // comes in quotes and mixed case starts ticked and comes back the same when nothing is typed.
    const struct {
        const char* Value;
        bool Ticked;         // the box at the start
        bool Tick;           // clicked before typing
        const char* Typed;   // nullptr: kept
        const char* Result;
    } cases[] = {
        {"EMP", false, false, "new_emp", "NEW_EMP"},
        {"\"MyTable\"", true, false, nullptr, "\"MyTable\""},
        {"EMP", false, false, "MY TAB", "\"MY TAB\""},
        {"EMP", false, true, "Mixed", "\"Mixed\""},
    };
    for (const auto& c : cases) {
        TFrmRenameCopy dialog(QStringLiteral("New name"), QStringLiteral("Rename table"), QLatin1String(c.Value));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New name"));
        EXPECT_EQ(dialog.LabelCaption->text(), QStringLiteral("Rename table"));
        EXPECT_EQ(dialog.CBCaseSensitive->isChecked(), c.Ticked) << c.Value;
        EXPECT_EQ(dialog.EName->text(), UFunc::DeleteKavichki(QLatin1String(c.Value)));
        // The handler has to be registered before ExecDialog, which does not return until the
        // dialog is closed; the handler does the typing and clicking in between.
        Ui.OnDialog([&c](QDialog* d) {
            if (c.Tick) d->findChild<QCheckBox*>(QStringLiteral("CBCaseSensitive"))->click();
            if (c.Typed) TypeAndClick(d, "EName", QLatin1String(c.Typed), "bOK");
            else d->findChild<QPushButton*>(QStringLiteral("bOK"))->click();
        });
        EXPECT_EQ(vcl::UI().ExecDialog(&dialog), vcl::mrOk) << c.Value;
        EXPECT_EQ(dialog.ResultName, QLatin1String(c.Result)) << c.Value;
    }
    // Unticking turns the text into upper case at once; an empty name is refused and the dialog stays.
    TFrmRenameCopy dialog(QStringLiteral("New name"), QStringLiteral("Rename table"), QStringLiteral("MyTable"));
    Ui.Messages.clear();
    bool stayed = false;
    Ui.OnDialog([&stayed](QDialog* d) {
        // MyTable has mixed case, so the box starts ticked and this click unticks it.
        d->findChild<QCheckBox*>(QStringLiteral("CBCaseSensitive"))->click();
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("EName"))->text(), QStringLiteral("MYTABLE"));
        TypeAndClick(d, "EName", QString(), "bOK");
        // Taken while the handler runs: after ExecDialog the dialog is closed either way, and a
        // wrongly accepted empty name could not be told from a refused one.
        stayed = d->isVisible();
        // The refusal left the dialog open, so it has to be closed here or ExecDialog would not
        // return.
        d->findChild<QPushButton*>(QStringLiteral("bCancel"))->click();
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&dialog), QDialog::Rejected);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{"String is empty"});
    // A cancelled dialog leaves no name behind, although text had been typed.
    EXPECT_TRUE(dialog.ResultName.isEmpty());
}

TEST_F(ObjectCommands, TheNewTableNameDialogChecksOwnerAndNameAndQuotesWhatNeedsIt)
{
    // Spaces around the name are cut, so "  COPY2  " gives COPY2 and three spaces count as empty.
    // With the box ticked, quotes at the ends are taken off before the name is quoted again:
    // "Both" is not quoted twice and a lone leading quote is completed. A quote inside the name is
    // refused, as an Oracle identifier cannot contain one.
    const struct {
        const char* Owner;
        bool Tick;
        const char* Typed;
        const char* Result;   // nullptr: refused with Error
        const char* Error;
    } cases[] = {
        {"SCOTT", false, "emp_copy", "EMP_COPY", nullptr},
        {"SCOTT", true, "Emp Copy", "\"Emp Copy\"", nullptr},
        {"SCOTT", true, "\"Both\"", "\"Both\"", nullptr},
        {"SCOTT", true, "\"Lead", "\"Lead\"", nullptr},
        {"SCOTT", false, "  COPY2  ", "COPY2", nullptr},
        {"SCOTT", false, "   ", nullptr, "New table name is empty"},
        {"SCOTT", true, "in\"side", nullptr, "New table name cannot hold a double quote"},
        {" ", false, "T", nullptr, "Owner is empty"},
    };
    for (const auto& c : cases) {
        Ui.Messages.clear();
        TFrmNewTableName dialog;
        // The arguments are the owners to offer, the owner to preselect and the source table's
        // name, which the dialog starts with.
        dialog.Prepare({QStringLiteral("HR"), QStringLiteral("SCOTT")}, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
        EXPECT_EQ(dialog.CBOwner->currentText(), QStringLiteral("SCOTT"));
        EXPECT_FALSE(dialog.CBCaseSensitive->isChecked());
        EXPECT_EQ(dialog.ENewTableName->text(), QStringLiteral("CUSTOMERS"));
        Ui.OnDialog([&c](QDialog* d) {
            // The owner is typed into the combo box instead of chosen, which is how a blank owner
            // can get in.
            d->findChild<QComboBox*>(QStringLiteral("CBOwner"))->setEditText(QLatin1String(c.Owner));
            if (c.Tick) d->findChild<QCheckBox*>(QStringLiteral("CBCaseSensitive"))->click();
            TypeAndClick(d, "ENewTableName", QLatin1String(c.Typed), "btnOK");
            // An accepted dialog is hidden by now. A refused one is still open and is closed here,
            // so the row ends as Rejected instead of hanging in ExecDialog.
            if (d->isVisible()) d->reject();
        });
        const int result = vcl::UI().ExecDialog(&dialog);
        EXPECT_EQ(result, c.Result ? int(QDialog::Accepted) : int(QDialog::Rejected)) << c.Typed;
        // After a refusal ResultName stays empty, so a caller cannot pick up a half-checked name.
        EXPECT_EQ(dialog.ResultName, c.Result ? QLatin1String(c.Result) : QString()) << c.Typed;
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), c.Error ? QStringList{QLatin1String(c.Error)} : QStringList()) << c.Typed;
    }
    // A mixed-case source ticks the box and shows the name without quotes; Escape cancels.
    TFrmNewTableName dialog;
    dialog.Prepare({QStringLiteral("SCOTT")}, QStringLiteral("OTHER"), QStringLiteral("\"MyTab\""));
    // The preselected owner is shown even though it is not among those offered.
    EXPECT_EQ(dialog.CBOwner->currentText(), QStringLiteral("OTHER"));
    EXPECT_TRUE(dialog.CBCaseSensitive->isChecked());
    EXPECT_EQ(dialog.ENewTableName->text(), QStringLiteral("MyTab"));
    Ui.OnDialog([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(vcl::UI().ExecDialog(&dialog), QDialog::Rejected);
}

// ---------------------------------------------------------------------------------------------
// Rename, copy, delete all rows

TEST_F(ObjectCommands, RenameRunsTheKindsStatementAndRefusesOtherKinds)
{
    // hr.v gives a view outside the connected user's schema, for the case the server refuses.
    Run({"create sequence seq1", "create user hr identified by pw", "create or replace view hr.v as select 1 x from dual"});
    // A table is renamed with alter table and its owner. A view uses the rename statement, which
    // works on the user's own objects, so scott's view is written without owner; HR.V is sent with
    // its owner and the server answers ORA-01765. The error window then starts with the failed
    // statement, a blank line and the server's message. A sequence is refused before a statement
    // is run.
    const struct {
        TObjectTypeIg Kind;
        const char* Owner;
        const char* Name;
        const char* Typed;
        QStringList Ran;
        const char* Error;   // start of the error shown
        bool Result;
    } cases[] = {
        {igView, "SCOTT", "CUSTOMER_ORDERS", "Co", {"rename CUSTOMER_ORDERS to CO"}, nullptr, true},
        {igTable, "SCOTT", "ORDERS", "orders2", {"alter table SCOTT.ORDERS rename to ORDERS2"}, nullptr, true},
        {igView, "HR", "V", "V2", {"rename HR.V to V2"}, "rename HR.V to V2\r\n\r\nORA-01765", false},
        {igSequence, "SCOTT", "SEQ1", "SEQ2", {}, "Command \"Rename\" unsupported for sequence", false},
    };
    for (const auto& c : cases) {
        Server->ClearLog();
        Ui.Messages.clear();
        Ui.OnDialog([&c](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("New name"));
            TypeAndClick(d, "EName", QLatin1String(c.Typed), "bOK");
        });
        bool result = false;
        QString newName;
        // The last argument is filled by RenameObject. The typed name passes through the rename
        // dialog, so orders2 reaches the statement as ORDERS2.
        vcl::RunHandled(nullptr, [&] { result = RenameObject(c.Kind, QLatin1String(c.Owner), QLatin1String(c.Name), newName); });
        EXPECT_EQ(result, c.Result) << c.Name;
        EXPECT_EQ(Statements(), c.Ran) << c.Name;
        const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
        if (c.Error) {
            // The size is asserted before element 0 is read.
            ASSERT_EQ(errors.size(), 1) << c.Name;
            EXPECT_TRUE(errors[0].startsWith(QLatin1String(c.Error))) << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << c.Name << ": " << errors.join(u' ').toStdString();
        }
    }
    EXPECT_TRUE(Exists(QStringLiteral("SCOTT"), QStringLiteral("ORDERS2")));
    EXPECT_TRUE(Exists(QStringLiteral("SCOTT"), QStringLiteral("CO")));
    // Cancel renames nothing.
    Server->ClearLog();
    Ui.AnswerDialog(vcl::mrCancel);
    QString newName;
    EXPECT_FALSE(RenameObject(igTable, QStringLiteral("SCOTT"), QStringLiteral("ORDERS2"), newName));
    // On cancel the caller gets the present name back, not an empty one, and can go on using the
    // variable.
    EXPECT_EQ(newName, QStringLiteral("ORDERS2"));
    EXPECT_TRUE(Statements().isEmpty());
}

TEST_F(ObjectCommands, CopyMakesTheTableWithOrWithoutItsRows)
{
    // The source of two rows tells a copy with data from an empty one by its count; the quoted
    // table Mixed has one row.
    Run({"insert into customers (customer_id, name) values (1, 'A')", "insert into customers (customer_id, name) values (2, 'B')",
         "create table \"Mixed\" (x number)", "insert into \"Mixed\" values (5)", "commit"});
    DM_SPR->UsersList = {QStringLiteral("SCOTT")};
    QStringList refreshed;
    // Collects the refreshed types in place of a real browser refresh. It refers to a local of
    // this test, which is sound because TearDown puts the saved routes back.
    Routes().RefreshObjectType = [&refreshed](TObjectTypeIg kind) { refreshed << UObjectTypes::GetObjectTypeAsTextUpper(kind); };
    // The same select serves both ways: "where 1=0" is true for no row, so the new table gets the
    // columns and nothing else. Leaving the condition out brings the rows along, 2 for CUSTOMERS.
    const struct {
        const char* Source;
        bool WithData;
        const char* Typed;
        const char* Statement;
        const char* Count;
    } cases[] = {
        {"CUSTOMERS", false, "c_empty", "create table SCOTT.C_EMPTY\r\nas select * from SCOTT.CUSTOMERS\r\nwhere 1=0", "0"},
        {"CUSTOMERS", true, "c_full", "create table SCOTT.C_FULL\r\nas select * from SCOTT.CUSTOMERS", "2"},
        // The source by its dictionary spelling: never the upper-case namesake.
        {"Mixed", true, "Mixed2", "create table SCOTT.\"Mixed2\"\r\nas select * from SCOTT.\"Mixed\"", "1"},
    };
    for (const auto& c : cases) {
        Server->ClearLog();
        Ui.Messages.clear();
        Ui.OnDialog([&c](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("New Table Name"));
            TypeAndClick(d, "ENewTableName", QLatin1String(c.Typed), "btnOK");
        });
        EXPECT_TRUE(CopyObject(igTable, QStringLiteral("SCOTT"), QLatin1String(c.Source), c.WithData)) << c.Typed;
        EXPECT_EQ(Statements(), QStringList{QLatin1String(c.Statement)});
        EXPECT_EQ(Ui.Texts(QStringLiteral("information")), QStringList{"Object was copied!"});
        // The new table's name is cut from the statement that ran. For the first row the part
        // after the first dot is "C_EMPTY" followed by the line break and the rest, and the part
        // before the break is C_EMPTY. The count is thus taken from the table really created.
        const QString table = UFunc::GetEngName(Statements().value(0).section(u'.', 1).section(u'\r', 0, 0));
        EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select count(*) from ") + table, {}, {}), QLatin1String(c.Count));
    }
    // One refresh of the table type for each of the three copies, so the browser can show the new
    // table.
    EXPECT_EQ(refreshed, (QStringList{"TABLE", "TABLE", "TABLE"}));
    Ui.AnswerDialog(vcl::mrCancel);
    // A cancelled name dialog gives false, which a caller can tell from a finished copy.
    EXPECT_FALSE(CopyObject(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"), true));
}

TEST_F(ObjectCommands, DeleteAllRecordsAsksDeletesAndCountsTheRows)
{
    // The orders added next refer to customer 1, so that row has to be there first.
    Run({"insert into customers (customer_id, name) values (1, 'A')"});
    for (int i = 1; i <= 5; ++i)
        UDM::ExecuteSQLCommandDM(QStringLiteral("insert into orders (order_id, customer_id, order_date) values (%1, 1, sysdate)").arg(i));
    Run({"create table one_row (x number)", "insert into one_row values (1)", "commit"});
    // The rows build on one another. No leaves the 5 orders in place, the first Yes deletes and
    // counts them, and the last Yes finds 0. ONE_ROW is there for the singular "1 record"; zero
    // takes the plural.
    const struct {
        const char* Name;
        int Answer;
        const char* Info;
    } cases[] = {
        {"ORDERS", vcl::mrNo, nullptr},
        {"ORDERS", vcl::mrYes, "All records from table SCOTT.ORDERS deleted.\r\n5 records processed."},
        {"ONE_ROW", vcl::mrYes, "All records from table SCOTT.ONE_ROW deleted.\r\n1 record processed."},
        {"ORDERS", vcl::mrYes, "All records from table SCOTT.ORDERS deleted.\r\n0 records processed."},
    };
    for (const auto& c : cases) {
        Ui.Messages.clear();
        Ui.Answer(c.Answer);
        EXPECT_EQ(DeleteAllRecordsCmd(QStringLiteral("TABLE"), QStringLiteral("SCOTT"), QLatin1String(c.Name), true, nullptr), c.Info != nullptr);
        // The question gives the table without its owner, while the message after the deletion
        // writes SCOTT.ORDERS.
        EXPECT_EQ(Ui.Texts(QStringLiteral("question")), QStringList{"Delete all records from table " + QLatin1String(c.Name) + "?"});
        EXPECT_EQ(Ui.Texts(QStringLiteral("information")), c.Info ? QStringList{QLatin1String(c.Info)} : QStringList());
    }
    // Committed: another session sees no rows.
    dac::TOraSession other;
    other.SetServer(QStringLiteral("standin:") + Name);
    other.SetUsername(QStringLiteral("scott"));
    other.SetPassword(QStringLiteral("tiger"));
    other.Connect();
    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select count(*) from orders"), {}, {}, &other), QStringLiteral("0"));
    // Not connected.
    DM->OraSessionMain->Disconnect();
    Ui.Messages.clear();
    bool result = false;
    // No answer is queued, since the refusal is expected in place of the question.
    vcl::RunHandled(nullptr, [&] { result = DeleteAllRecordsCmd(QStringLiteral("TABLE"), QStringLiteral("SCOTT"), QStringLiteral("ORDERS"), true, nullptr); });
    EXPECT_FALSE(result);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{"You haven't connected to database"});
}

// ---------------------------------------------------------------------------------------------
// The rows' query

TEST_F(ObjectCommands, TheRowsQueryFollowsKindReadOnlyAndPreferences)
{
    // Low and id are quoted lower- or mixed-case names, which have to be quoted again in the
    // query. The function returns a collection, so it can stand in a from clause through table().
    Run({"create table \"Low\" (\"id\" number, name varchar2(10))",
         "create or replace type num_tab as table of number",
         "create or replace function nums(p_from number, p_to number) return num_tab is begin return num_tab(p_from, p_to); end;"});
    // A table's rowid is added unless the query is read-only; a view gets none. The column
    // preference replaces t.* by the names, and without the alias the t. prefix and the trailing t
    // both go. Ordinary names are written in lower case, but "id" keeps its quotes. A function
    // still gives t.* with the column preference on, its parameters passed by name to binds of the
    // same name. A sequence gives an empty text.
    const struct {
        TObjectTypeIg Kind;
        const char* Name;
        bool ReadOnly, Columns, Alias;
        const char* Text;
    } cases[] = {
        {igTable, "CUSTOMERS", false, false, true, "select t.*, t.rowid\r\n  from CUSTOMERS t"},
        {igTable, "CUSTOMERS", true, false, true, "select t.*\r\n  from CUSTOMERS t"},
        {igTable, "CUSTOMERS", false, true, true, "select t.customer_id, t.name, t.city, t.created, t.rowid\r\n  from CUSTOMERS t"},
        {igTable, "CUSTOMERS", false, true, false, "select customer_id, name, city, created, rowid\r\n  from CUSTOMERS"},
        {igTable, "Low", false, true, true, "select t.\"id\", t.name, t.rowid\r\n  from \"Low\" t"},
        {igView, "CUSTOMER_ORDERS", false, false, true, "select t.*\r\n  from CUSTOMER_ORDERS t"},
        {igFunction, "NUMS", false, true, true,
         "select t.*\r\n  from table(nums(p_from => :p_from,\n                  p_to => :p_to)) t"},
        {igSequence, "S", false, false, true, ""},
    };
    for (const auto& c : cases) {
        Prefs().Set(Pref::CBQueryDataGenScrWithColNames, c.Columns);
        Prefs().Set(Pref::CBQueryDataAddAliasForObject, c.Alias);
        EXPECT_EQ(QueryObjectText(c.Kind, QStringLiteral("SCOTT"), QLatin1String(c.Name), c.ReadOnly, QString()), QLatin1String(c.Text))
            << c.Name;
    }
    // The column list binds the owner and name.
    Server->ClearLog();
    Prefs().Set(Pref::CBQueryDataGenScrWithColNames, true);
    EXPECT_TRUE(QueryObjectWindow(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"), false, QString(), QString()));
    const auto& log = Server->Log();
    // The column lookup is found by its view's name, because the command may run other statements
    // as well.
    const auto query = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.Text.contains(QLatin1String("all_tab_columns")); });
    // The iterator is dereferenced below, so the test has to stop here when nothing was found.
    ASSERT_NE(query, log.end());
    EXPECT_EQ(query->Binds.value(QStringLiteral("O")).toString(), QStringLiteral("SCOTT"));
    EXPECT_EQ(query->Binds.value(QStringLiteral("N")).toString(), QStringLiteral("CUSTOMERS"));
    EXPECT_EQ(Windows.size(), 1);
    // A kind that cannot be queried opens nothing.
    EXPECT_FALSE(QueryObjectWindow(igSequence, QStringLiteral("SCOTT"), QStringLiteral("S"), false, QString(), QString()));
    // Still 1, the window of the table before it.
    EXPECT_EQ(Windows.size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Record count and ANALYZE

TEST_F(ObjectCommands, TheRecordCountCountsAPresetObjectAtOnceAndCopiesIt)
{
    Run({"insert into customers (customer_id, name) values (1, 'A')", "insert into customers (customer_id, name) values (2, 'B')",
         "create table \"Mixed\" (x number)", "insert into \"Mixed\" values (5)", "commit"});
    DM_SPR->UsersList = {QStringLiteral("HR"), QStringLiteral("SCOTT")};
    // Info is the state the box is given before copying. With it the clipboard gets a sentence
    // with type, owner, name and count; without it, the bare number.
    const struct {
        TObjectTypeIg Kind;
        const char* Name;
        bool Info;
        const char* Clipboard;
    } cases[] = {
        {igView, "CUSTOMER_ORDERS", true, "View SCOTT.CUSTOMER_ORDERS record count: 0"},
        {igTable, "Mixed", false, "1"},
        {igTable, "CUSTOMERS", true, "Table SCOTT.CUSTOMERS record count: 2"},
    };
    for (const auto& c : cases) {
        QStringList shown;
        // The hold is set up before the dialog opens, because counting starts at once for a preset
        // object. Without it the count could finish before the label and the disabled controls are
        // looked at.
        auto latch = Server->BlockNextCall(QStringLiteral("select count"));
        Ui.OnDialog([&](QDialog* d) {
            auto* f = qobject_cast<TFrmRecordCount*>(d);
            ASSERT_NE(f, nullptr);
            // The box starts as the previous opening left it. The first row sees the default true,
            // the second the true set by the first, and CUSTOMERS the false set by Mixed.
            EXPECT_EQ(f->CBIncludeObjectInfo->isChecked(), c.Kind != igTable || QLatin1String(c.Name) != QLatin1String("CUSTOMERS"));
            // From here the count is held in the server, so "Query..." is certain to be on show
            // and the name locked.
            ASSERT_TRUE(latch->WaitUntilBlocked());
            shown << f->LabelRecordCount->text();
            EXPECT_FALSE(f->CBName->isEnabled());
            // The waiting loop below has to come after this, as the count cannot end while its
            // call is held.
            latch->Release();
            ASSERT_TRUE(testsupport::WaitUntil([f] {
                // The handler occupies the main thread, so events have to be processed by hand for
                // the count's end to reach the dialog.
                QCoreApplication::processEvents();
                return !f->Counting();
            }));
            shown << f->LabelRecordCount->text();
            EXPECT_TRUE(f->CBName->isEnabled());
            f->CBIncludeObjectInfo->setChecked(c.Info);
            f->bCopyToClipboard->click();
            f->bOK->click();
        });
        ShowFrmRecordCount(c.Kind, QStringLiteral("SCOTT"), QLatin1String(c.Name));
        // value() gives an empty string for a missing entry, so a handler that stopped early shows
        // as a failed comparison, not as an invalid access.
        EXPECT_EQ(shown.value(0), QStringLiteral("Query...")) << c.Name;
        // The label shows the number alone. It is the last word of the expected clipboard text:
        // "0" from the view's sentence, and "1" where the text is just the number.
        EXPECT_EQ(shown.value(1), QString::fromLatin1(c.Clipboard).section(u' ', -1)) << c.Name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QLatin1String(c.Clipboard)) << c.Name;
        // The box's state is kept for the next opening.
        EXPECT_EQ(UFrmRecordCount::bCBIncludeObjectInfo, c.Info);
    }
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
}

TEST_F(ObjectCommands, ClosingTheRecordCountMidCountBreaksItAndItsEndTouchesNothing)
{
    // Holds the count so that the dialog is closed while the call is surely still running.
    auto latch = Server->BlockNextCall(QStringLiteral("select count"));
    Ui.OnDialog([&latch](QDialog* d) {
        auto* f = qobject_cast<TFrmRecordCount*>(d);
        ASSERT_TRUE(latch->WaitUntilBlocked());
        EXPECT_EQ(f->LabelRecordCount->text(), QStringLiteral("Query..."));
        // OK is clicked without releasing the latch. ShowFrmRecordCount has to return even though
        // the server has not answered.
        f->bOK->click();
    });
    ShowFrmRecordCount(igTable, QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    // The break ends the held call; the worker's end reaches no dialog.
    EXPECT_TRUE(testsupport::WaitUntil([&latch] {
        // Both conditions matter: the call was ended by a break, and the worker has left it.
        // Events are processed so that the worker's end can be delivered meanwhile.
        QCoreApplication::processEvents();
        return latch->WasBroken() && !latch->IsBlocked();
    }));
    // A few more rounds let late notifications arrive now, when the dialog is closed. One that
    // still reached for it would show here and not in a later test.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    // The main session still works.
    EXPECT_EQ(UDM::SelectSQLCommandDM(QStringLiteral("select count(*) from customers"), {}, {}), QStringLiteral("0"));
    // Without owner or name nothing is counted and nothing copied.
    Ui.OnDialog([](QDialog* d) {
        auto* f = qobject_cast<TFrmRecordCount*>(d);
        EXPECT_FALSE(f->Counting());
        EXPECT_TRUE(f->LabelRecordCount->text().isEmpty());
        // There is no count to copy, so the click asks for owner and name in an error window
        // instead.
        f->bCopyToClipboard->click();
        f->bOK->click();
    });
    ShowFrmRecordCount(igTable, QStringLiteral("SCOTT"), QString());
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{"Please select object owner and name"});
}

TEST_F(ObjectCommands, TheAnalyzeDialogBuildsItsStatementAndRunsItAsEdited)
{
    // The owner is left out when it is the connected user and written as HR.CUSTOMERS otherwise.
    // Estimate samples 33 percent unless changed, and clearing the sample box drops that line. The
    // column choice goes between the estimate line and the sample line. Cascade is written for a
    // table but not for an index, even when its box is checked.
    const struct {
        const char* Type;
        const char* Owner;
        std::function<void(TFrmAnalyzeAdvanced*)> Set;
        const char* Text;
    } cases[] = {
        {"TABLE", "SCOTT", [](TFrmAnalyzeAdvanced*) {}, "Analyze table CUSTOMERS\r\ncompute statistics;"},
        {"TABLE", "HR", [](TFrmAnalyzeAdvanced*) {}, "Analyze table HR.CUSTOMERS\r\ncompute statistics;"},
        {"TABLE", "SCOTT", [](TFrmAnalyzeAdvanced* f) { f->RBEstimateStatistics->setChecked(true); },
         "Analyze table CUSTOMERS\r\nestimate statistics\r\nsample 33 percent;"},
        {"TABLE", "SCOTT",
         [](TFrmAnalyzeAdvanced* f) {
             f->RBEstimateStatistics->setChecked(true);
             f->CBEstimateStatisticsAdd->setChecked(true);
             f->RBEstimateStatisticsForAllIndexedColumns->setChecked(true);
             f->SECBEstimateStatisticsCnt->setValue(10);
             f->RBEstimateStatisticsRows->setChecked(true);
         },
         "Analyze table CUSTOMERS\r\nestimate statistics\r\nfor all indexed columns\r\nsample 10 rows;"},
        {"TABLE", "SCOTT",
         [](TFrmAnalyzeAdvanced* f) {
             f->RBEstimateStatistics->setChecked(true);
             f->CBEstimateStatisticsSample->setChecked(false);
         },
         "Analyze table CUSTOMERS\r\nestimate statistics;"},
        {"TABLE", "SCOTT", [](TFrmAnalyzeAdvanced* f) { f->RBDeleteStatistics->setChecked(true); },
         "Analyze table CUSTOMERS\r\ndelete statistics;"},
        {"TABLE", "SCOTT",
         [](TFrmAnalyzeAdvanced* f) {
             f->RBValidateStructure->setChecked(true);
             f->CBValidateStructureCascade->setChecked(true);
         },
         "Analyze table CUSTOMERS\r\nvalidate structure cascade;"},
        {"INDEX", "SCOTT",
         [](TFrmAnalyzeAdvanced* f) {
             f->RBValidateStructure->setChecked(true);
             f->CBValidateStructureCascade->setChecked(true);
         },
         "Analyze index CUSTOMERS\r\nvalidate structure;"},
    };
    for (const auto& c : cases) {
        QString text, caption;
        Ui.OnDialog([&](QDialog* d) {
            auto* f = qobject_cast<TFrmAnalyzeAdvanced*>(d);
            ASSERT_NE(f, nullptr);
            caption = f->windowTitle();
            // isHidden tells whether the box itself was hidden. isVisible would also be false for
            // a box on a page that is not in front.
            EXPECT_EQ(f->CBValidateStructureCascade->isHidden(), QLatin1String(c.Type) != QLatin1String("TABLE"));
            c.Set(f);
            // Turning to the SQL page is what writes the statement, so the options have to be set
            // before this.
            f->PCAnalyzeAdvanced->setCurrentWidget(f->TSSQL);
            // Read inside the handler, because the dialog is closed once ShowFrmAnalyzeAdvanced
            // returns.
            text = f->SMSQLWin->Text();
            f->bCLose->click();
        });
        ShowFrmAnalyzeAdvanced(QLatin1String(c.Type), QLatin1String(c.Owner), QStringLiteral("CUSTOMERS"));
        EXPECT_EQ(text, QLatin1String(c.Text));
        EXPECT_TRUE(caption.startsWith(QStringLiteral("Analyze ") + QString::fromLatin1(c.Type).toLower() + u' ')) << caption.toStdString();
    }
    // Execute: the statement of the options, or the SQL page as edited; the dialog stays.
    Ui.Messages.clear();
    Server->ClearLog();
    Ui.OnDialog([](QDialog* d) {
        auto* f = qobject_cast<TFrmAnalyzeAdvanced*>(d);
        f->RBEstimateStatistics->setChecked(true);
        // Executed from the options page, before the SQL page was opened: the statement is built
        // from the options.
        f->bExecute->click();
        f->PCAnalyzeAdvanced->setCurrentWidget(f->TSSQL);
        // The spaces and line break at the end, and the semicolon before them, are not sent. The
        // space in front of the semicolon stays, which is why the expected statement ends in
        // "statistics ".
        f->SMSQLWin->SetText(QStringLiteral("Analyze table CUSTOMERS\r\ndelete statistics ;  \r\n"));
        f->bExecute->click();
        // Turning away and back regenerates the text.
        f->PCAnalyzeAdvanced->setCurrentWidget(f->TSOptions);
        // Coming back replaces the edited text with the one the options give, so an edit lasts no
        // longer than the stay on the page.
        f->PCAnalyzeAdvanced->setCurrentWidget(f->TSSQL);
        EXPECT_EQ(f->SMSQLWin->Text(), QStringLiteral("Analyze table CUSTOMERS\r\nestimate statistics\r\nsample 33 percent;"));
        EXPECT_TRUE(f->isVisible());
        f->bCLose->click();
    });
    ShowFrmAnalyzeAdvanced(QStringLiteral("TABLE"), QStringLiteral("SCOTT"), QStringLiteral("CUSTOMERS"));
    // Two statements for two clicks: the first from the options without its closing semicolon, the
    // second from the edited page.
    EXPECT_EQ(Statements(), (QStringList{"Analyze table CUSTOMERS\r\nestimate statistics\r\nsample 33 percent",
                                         "Analyze table CUSTOMERS\r\ndelete statistics "}));
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")), (QStringList{"Table CUSTOMERS analyzed", "Table CUSTOMERS analyzed"}));
    // A refused statement shows the server's message and no "analyzed".
    Ui.Messages.clear();
    Ui.OnDialog([](QDialog* d) {
        auto* f = qobject_cast<TFrmAnalyzeAdvanced*>(d);
        // The options are left as they open, so this sends the compute form for a table that does
        // not exist.
        f->bExecute->click();
        f->bCLose->click();
    });
    ShowFrmAnalyzeAdvanced(QStringLiteral("TABLE"), QStringLiteral("SCOTT"), QStringLiteral("NO_SUCH"));
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].contains(QLatin1String("ORA-00942")));
    EXPECT_TRUE(Ui.Texts(QStringLiteral("information")).isEmpty());
}

} // namespace

namespace {

// The ANALYZE forms the dialog writes, as the stand-in runs them: statistics kept or forgotten,
// and the forms it does not have refused by name.
TEST_F(ObjectCommands, TheStandInRunsTheAnalyzeFormsTheDialogWrites)
{
    // Two rows, so a kept statistic reads "2" and cannot be taken for a missing one.
    Run({"insert into customers (customer_id, name) values (1, 'A')", "insert into customers (customer_id, name) values (2, 'B')",
         "commit"});
    // NUM_ROWS is null when there are no statistics, and it then reads as an empty string. An
    // empty expectation below therefore means forgotten, not a count of zero.
    const auto numRows = [] {
        return UDM::SelectSQLCommandDM(QStringLiteral("select to_char(num_rows) from user_tables where table_name = 'CUSTOMERS'"), {}, {});
    };
    const auto indexRows = [] {
        return UDM::SelectSQLCommandDM(QStringLiteral("select to_char(num_rows) from user_indexes where index_name = 'CUSTOMERS_PK'"), {}, {});
    };
    // Each row starts from the statistics the one before left. "for table" fills the table's count
    // alone and "for all indexes" the index's, so the deletes between them make the difference
    // visible. After the index's own delete the pair stays at 2 and empty: validating changes no
    // statistics, and neither does a refused statement.
    const struct {
        const char* Sql;
        const char* Error;   // start of the refusal; nullptr: runs
        const char* Table;   // NUM_ROWS after it
        const char* Index;
    } cases[] = {
        {"analyze table customers estimate statistics sample 10 rows", nullptr, "2", "2"},
        {"analyze table customers delete statistics", nullptr, "", ""},
        {"analyze table customers estimate statistics for table sample 33 percent", nullptr, "2", ""},
        {"analyze table customers delete statistics", nullptr, "", ""},
        {"analyze table customers estimate statistics for all indexes", nullptr, "", "2"},
        {"analyze table customers estimate statistics for all indexed columns sample 5 rows", nullptr, "2", "2"},
        {"analyze index customers_pk delete statistics", nullptr, "2", ""},
        {"analyze table customers validate structure cascade", nullptr, "2", ""},
        {"analyze index customers_pk validate structure", nullptr, "2", ""},
        {"analyze index customers_pk validate structure cascade", "ORA-01490", "2", ""},
        {"analyze table customers compute statistics sample 5 rows", "ORA-01490", "2", ""},
        {"analyze table customers estimate statistics sample 150 percent", "ORA-01493", "2", ""},
        {"analyze table customers list chained rows", "ORA-03001", "2", ""},
        {"analyze table customers validate structure online", "ORA-03001", "2", ""},
    };
    for (const auto& c : cases) {
        QString error;
        // A refusal arrives as an exception. It is caught for each row, so the loop goes on and
        // the statistics are checked after a refusal too.
        try {
            UDM::ExecuteSQLCommandDM(QLatin1String(c.Sql));
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        // The start is compared because the code decides; the server's wording after it is left
        // open.
        if (c.Error) EXPECT_TRUE(error.startsWith(QLatin1String(c.Error))) << c.Sql << ": " << error.toStdString();
        else EXPECT_TRUE(error.isEmpty()) << c.Sql << ": " << error.toStdString();
        // Checked for refused forms as well: a statement that failed must leave the earlier
        // statistics as they were.
        EXPECT_EQ(numRows(), QLatin1String(c.Table)) << c.Sql;
        EXPECT_EQ(indexRows(), QLatin1String(c.Index)) << c.Sql;
    }
}

} // namespace
