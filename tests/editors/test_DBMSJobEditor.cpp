// The DBMS_JOB editor against a stand-in whose job queue it writes: the block it generates for
// new and existing jobs, the load (also when the DBA view is refused), the checks before
// generation, Apply of a new job reloading it under its number, and the queue's own rules.

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "editors/UFrmEditorDBMS_Job.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UNotBuiltCommands.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;

namespace {

class DBMSJobEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        Saved = UObjectsOperations::Routes();
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg) {};
        TFrmEditorDBMS_Job::Register();
        // Job 1 healthy, job 2 broken.
        Exec(QStringLiteral("declare j binary_integer; begin sys.dbms_job.submit(j, 'null;', to_date('2030-05-06 07:08:09', "
                            "'yyyy-mm-dd hh24:mi:ss'), 'TRUNC(SYSDATE+1)'); sys.dbms_job.submit(j, 'null;'); "
                            "sys.dbms_job.broken(j, true); commit; end;"));
        Server->ClearLog();
    }
    void TearDown() override
    {
        UObjectEditors::UnregisterEditorClass(igDBMS_Job);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    QString Select(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    TFrmEditorDBMS_Job* Open(const QString& job)
    {
        const bool isNew = job.isEmpty();
        auto* e = dynamic_cast<TFrmEditorDBMS_Job*>(UObjectEditors::OpenObjectEditor(
            igDBMS_Job, isNew ? QString() : QStringLiteral("SCOTT"), job, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) { EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; })); }
        return e;
    }
    static QString Block(TFrmEditorDBMS_Job* e)
    {
        e->GenerateSQL2();
        return e->SMSQLWin->Text();
    }
    QString ErrorText() const { return Ui.Texts(QStringLiteral("errorwindow")).join(u'\n'); }
    UObjectsOperations::TRoutes Saved;
};

TEST_F(DBMSJobEditorTest, LoadsAnExistingJob)
{
    TFrmEditorDBMS_Job* e = Open(QStringLiteral("1"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->windowTitle().endsWith(QLatin1String("] Edit dbms_job 1"))) << e->windowTitle().toStdString();
    EXPECT_EQ(e->EJobID->text(), QStringLiteral("1"));
    EXPECT_FALSE(e->EJobID->isEnabled());
    EXPECT_TRUE(e->RBUseExpression->isChecked());
    EXPECT_FALSE(e->DBDateTimeEdit->isEnabled());
    EXPECT_EQ(e->DBDateTimeEdit->dateTime(), QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(e->EExpression->text(), QStringLiteral("TRUNC(SYSDATE+1)"));
    EXPECT_EQ(e->SMScript->Text(), QStringLiteral("null;"));
    EXPECT_FALSE(e->CBBroken->isChecked());
    EXPECT_TRUE(e->ENLSenv->isVisibleTo(e));
    EXPECT_TRUE(e->ENLSenv->text().contains(QLatin1String("NLS_LANGUAGE='AMERICAN'")));
    EXPECT_TRUE(Open(QStringLiteral("2"))->CBBroken->isChecked());
    EXPECT_TRUE(ErrorText().isEmpty());
    // A job's DDL is the server's, never the editor's change block.
    EXPECT_TRUE(UObjectEditors::HasEditorClass(igDBMS_Job));
    EXPECT_FALSE(UObjectEditors::EditorGivesDDL(igDBMS_Job));
}

TEST_F(DBMSJobEditorTest, PresetWritesItsExpression)
{
    TFrmEditorDBMS_Job* e = Open(QString());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->CBExpression->count(), 9);
    EXPECT_EQ(e->CBExpression->maxVisibleItems(), 9);
    const int at = e->CBExpression->findText(QStringLiteral("Every 30 minutes"));
    ASSERT_GE(at, 0);
    e->CBExpression->setFocus();
    e->CBExpression->setCurrentIndex(at);
    emit e->CBExpression->activated(at);
    EXPECT_EQ(e->EExpression->text(), QStringLiteral("SYSDATE+30/1440"));
    EXPECT_FALSE(e->ENLSenv->isVisibleTo(e));
    EXPECT_TRUE(e->RBSpecify->isChecked());
    EXPECT_TRUE(e->DBDateTimeEdit->isEnabled());
}

// The blocks, for a new job and the loaded ones (1 healthy, 2 broken).
TEST_F(DBMSJobEditorTest, BlocksAsTheFormSays)
{
    struct TCase {
        const char* Name;
        const char* Job;          // "" a new job
        bool Specify;
        bool WithDate;
        const char* What;
        const char* Interval;
        bool Broken;
        bool NoParse;
        const char* Expected;
    };
    const TCase cases[] = {
        {"new, specified date", "", true, true, "pkg_stats.collect;", "TRUNC(SYSDATE+1)", false, false,
         "begin\n"
         "  sys.dbms_job.submit(job => :jobID\n"
         "                      ,what       => 'pkg_stats.collect;'\n"
         "                      ,next_date  => to_date('01-02-2024 23:00:00', 'dd-mm-yyyy hh24:mi:ss')\n"
         "                      ,interval   => 'TRUNC(SYSDATE+1)'\n"
         "                     );\n"
         "\n"
         "  commit;\n"
         "end;\n"
         "/\n"},
        {"new, no date", "", true, false, "null;", "", false, false,
         "begin\n"
         "  sys.dbms_job.submit(job => :jobID\n"
         "                      ,what       => 'null;'\n"
         "                      ,interval   => ''\n"
         "                     );\n"
         "\n"
         "  commit;\n"
         "end;\n"
         "/\n"},
        {"new, expression, quote, broken, no parse", "", false, false, "p('it''s');", "SYSDATE+30/1440", true, true,
         "begin\n"
         "  sys.dbms_job.submit(job => :jobID\n"
         "                      ,what       => 'p(''it''''s'');'\n"
         "                      ,next_date  => SYSDATE+30/1440\n"
         "                      ,interval   => 'SYSDATE+30/1440'\n"
         "                      ,no_parse   => true\n"
         "                     );\n"
         "\n"
         "  sys.dbms_job.broken(job => :jobID,\n"
         "                      broken => true);\n"
         "\n"
         "  commit;\n"
         "end;\n"
         "/\n"},
        {"healthy job broken, no parse ignored", "1", false, false, "null;", "TRUNC(SYSDATE+1)", true, true,
         "begin\n"
         "  sys.dbms_job.change(job => 1\n"
         "                      ,what       => 'null;'\n"
         "                      ,next_date  => TRUNC(SYSDATE+1)\n"
         "                      ,interval   => 'TRUNC(SYSDATE+1)'\n"
         "                     );\n"
         "\n"
         "  sys.dbms_job.broken(job => 1,\n"
         "                      broken => true);\n"
         "\n"
         "  commit;\n"
         "end;\n"
         "/\n"},
        {"healthy job left healthy", "1", false, false, "null;", "TRUNC(SYSDATE+1)", false, false,
         "begin\n"
         "  sys.dbms_job.change(job => 1\n"
         "                      ,what       => 'null;'\n"
         "                      ,next_date  => TRUNC(SYSDATE+1)\n"
         "                      ,interval   => 'TRUNC(SYSDATE+1)'\n"
         "                     );\n"
         "\n"
         "  commit;\n"
         "end;\n"
         "/\n"},
        {"broken job mended, its next run kept", "2", true, true, "null;", "null", false, false,
         "begin\n"
         "  sys.dbms_job.change(job => 2\n"
         "                      ,what       => 'null;'\n"
         "                      ,next_date  => to_date('01-02-2024 23:00:00', 'dd-mm-yyyy hh24:mi:ss')\n"
         "                      ,interval   => 'null'\n"
         "                     );\n"
         "\n"
         "  sys.dbms_job.broken(job => 2,\n"
         "                      broken => false,\n"
         "                      next_date => to_date('01-02-2024 23:00:00', 'dd-mm-yyyy hh24:mi:ss'));\n"
         "\n"
         "  commit;\n"
         "end;\n"
         "/\n"},
        {"broken job mended without a date", "2", true, false, "null;", "null", false, false,
         "begin\n"
         "  sys.dbms_job.change(job => 2\n"
         "                      ,what       => 'null;'\n"
         "                      ,next_date  => null\n"
         "                      ,interval   => 'null'\n"
         "                     );\n"
         "\n"
         "  sys.dbms_job.broken(job => 2,\n"
         "                      broken => false);\n"
         "\n"
         "  commit;\n"
         "end;\n"
         "/\n"},
        {"broken job kept broken", "2", false, false, "null;", "null", true, false,
         "begin\n"
         "  sys.dbms_job.change(job => 2\n"
         "                      ,what       => 'null;'\n"
         "                      ,next_date  => null\n"
         "                      ,interval   => 'null'\n"
         "                     );\n"
         "\n"
         "  sys.dbms_job.broken(job => 2,\n"
         "                      broken => true);\n"
         "\n"
         "  commit;\n"
         "end;\n"
         "/\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmEditorDBMS_Job* e = Open(QString::fromLatin1(c.Job));
        ASSERT_NE(e, nullptr);
        (c.Specify ? e->RBSpecify : e->RBUseExpression)->setChecked(true);
        EXPECT_EQ(e->DBDateTimeEdit->isEnabled(), c.Specify);
        if (c.WithDate) e->DBDateTimeEdit->setDateTime(QDateTime(QDate(2024, 2, 1), QTime(23, 0)));
        else e->ClearDate();
        e->SMScript->SetText(QString::fromLatin1(c.What));
        e->EExpression->setText(QString::fromLatin1(c.Interval));
        e->CBBroken->setChecked(c.Broken);
        e->CBNoParse->setChecked(c.NoParse);
        EXPECT_EQ(Block(e), QString::fromLatin1(c.Expected));
    }
    EXPECT_TRUE(ErrorText().isEmpty());
}

TEST_F(DBMSJobEditorTest, WhatIsCheckedBeforeAnythingRuns)
{
    const struct {
        const char* What;
        const char* Message;
    } cases[] = {
        {"  \n ", "The \"What to Execute\" must be specified!"},
        {"null", "A semicolon is needed in the \"What\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFrmEditorDBMS_Job* e = Open(QString());
        ASSERT_NE(e, nullptr);
        e->SMScript->SetText(QString::fromLatin1(c.What));
        Ui.Messages.clear();
        Server->ClearLog();
        QTest::mouseClick(e->bApply, Qt::LeftButton);
        EXPECT_EQ(ErrorText(), QString::fromLatin1(c.Message));
        EXPECT_TRUE(Server->Statements().filter(QStringLiteral("dbms_job")).isEmpty());
        EXPECT_TRUE(e->EJobID->text().isEmpty());
    }
}

// Apply of a new job submits it, takes its number from "jobID" and shows it loaded under it.
TEST_F(DBMSJobEditorTest, NewJobAppliedShowsUnderItsNumber)
{
    TFrmEditorDBMS_Job* e = Open(QString());
    ASSERT_NE(e, nullptr);
    e->SMScript->SetText(QStringLiteral("dbms_output.put_line('x');"));
    e->RBUseExpression->setChecked(true);
    e->EExpression->setText(QStringLiteral("TRUNC(SYSDATE+7)"));
    e->CBBroken->setChecked(true);
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_FALSE(e->bNewObject);
    EXPECT_EQ(e->ObjectNameLD.toStdString(), "3");
    EXPECT_EQ(e->ObjectOwner, QStringLiteral("SCOTT"));
    EXPECT_EQ(e->EJobID->text(), QStringLiteral("3"));
    EXPECT_EQ(e->SMScript->Text(), QStringLiteral("dbms_output.put_line('x');"));
    EXPECT_EQ(e->EExpression->text(), QStringLiteral("TRUNC(SYSDATE+7)"));
    EXPECT_TRUE(e->CBBroken->isChecked());
    EXPECT_EQ(Select(QStringLiteral("select schema_user || ' ' || broken || ' ' || interval || ' ' || "
                                    "to_char(next_date, 'yyyy-mm-dd') from user_jobs where job = 3")),
              QStringLiteral("SCOTT Y TRUNC(SYSDATE+7) 4000-01-01"));

    // Changed and applied again: the same job, mended and with another What.
    e->CBBroken->setChecked(false);
    e->SMScript->SetText(QStringLiteral("null;"));
    e->RBSpecify->setChecked(true);
    e->DBDateTimeEdit->setDateTime(QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->EJobID->text(), QStringLiteral("3"));
    EXPECT_FALSE(e->CBBroken->isChecked());
    EXPECT_EQ(e->DBDateTimeEdit->dateTime().toString(Qt::ISODate).toStdString(), "2031-01-02T03:04:05");
    EXPECT_EQ(Select(QStringLiteral("select count(*) || ' ' || max(what) || ' ' || max(broken) from user_jobs where job = 3")),
              QStringLiteral("1 null; N"));
}

// A What that does not compile is refused by the server and its statement marked; no job is made.
TEST_F(DBMSJobEditorTest, ServerRefusalIsShownAndMarked)
{
    TFrmEditorDBMS_Job* e = Open(QString());
    ASSERT_NE(e, nullptr);
    e->SMScript->SetText(QStringLiteral("no_such_procedure;"));
    e->EExpression->setText(QStringLiteral("TRUNC(SYSDATE+1)"));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("PLS-00201"))) << ErrorText().toStdString();
    EXPECT_TRUE(e->ErrorInScript);
    EXPECT_TRUE(e->bNewObject);
    EXPECT_EQ(Select(QStringLiteral("select count(*) from user_jobs")), QStringLiteral("2"));
}

TEST_F(DBMSJobEditorTest, RefusedDbaViewFallsBackToAllJobs)
{
    Server->OnMatch(QStringLiteral("sys\\.dba_jobs"), TStandinAnswer::Error(942, QStringLiteral("ORA-00942: table or view does not exist")));
    TFrmEditorDBMS_Job* e = Open(QStringLiteral("1"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EJobID->text(), QStringLiteral("1"));
    EXPECT_EQ(e->EExpression->text(), QStringLiteral("TRUNC(SYSDATE+1)"));
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_FALSE(Server->Statements().filter(QStringLiteral("sys.all_jobs")).isEmpty());
}

TEST_F(DBMSJobEditorTest, OtherLoadFailureIsReportedAndTheWindowStays)
{
    Server->OnMatch(QStringLiteral("sys\\.dba_jobs"), TStandinAnswer::Error(1031, QStringLiteral("ORA-01031: insufficient privileges")));
    TFrmEditorDBMS_Job* e = Open(QStringLiteral("1"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(ErrorText().startsWith(QLatin1String("Caught async exception "))) << ErrorText().toStdString();
    EXPECT_TRUE(ErrorText().contains(QLatin1String("ORA-01031")));
    EXPECT_TRUE(e->EJobID->text().isEmpty());
}

TEST_F(DBMSJobEditorTest, MissingJobBecomesANewOne)
{
    TFrmEditorDBMS_Job* e = Open(QStringLiteral("99"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")), QStringList{QStringLiteral("DBMS_Job 99 not found in database")});
    EXPECT_TRUE(e->bNewObject);
    e->SMScript->SetText(QStringLiteral("null;"));
    EXPECT_TRUE(Block(e).contains(QLatin1String("sys.dbms_job.submit(job => :jobID")));
}

// The queue's own rules, as Oracle's package keeps them.
TEST_F(DBMSJobEditorTest, JobQueueRules)
{
    const struct {
        const char* Block;
        const char* Error;   // "" succeeds
    } cases[] = {
        {"begin sys.dbms_job.change(1, 'null;', null, null, no_parse => true); end;", "PLS-00306"},
        {"begin sys.dbms_job.change(42, 'null;', null, null); end;", "ORA-23421: job number 42 is not a job in the job queue"},
        {"begin sys.dbms_job.remove(42); end;", "ORA-23421"},
        {"declare j binary_integer; begin sys.dbms_job.submit(j, 'no_such_proc;'); end;", "PLS-00201"},
        {"declare j binary_integer; begin sys.dbms_job.submit(j, 'no_such_proc;', no_parse => true); end;", ""},
        {"begin sys.dbms_job.what(1, 'null; null;'); sys.dbms_job.interval(1, 'SYSDATE+1'); end;", ""},
        {"begin sys.dbms_job.broken(2, false, to_date('2035-01-01', 'yyyy-mm-dd')); end;", ""},
        {"begin sys.dbms_job.change(1, null, null, null); end;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Block);
        QString error;
        try {
            Exec(QString::fromLatin1(c.Block));
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        if (*c.Error) EXPECT_TRUE(error.contains(QLatin1String(c.Error))) << error.toStdString();
        else EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    EXPECT_EQ(Select(QStringLiteral("select what || '|' || interval || '|' || to_char(next_date, 'yyyy-mm-dd hh24:mi:ss') "
                                    "from user_jobs where job = 1")),
              QStringLiteral("null; null;|SYSDATE+1|2030-05-06 07:08:09"));
    EXPECT_EQ(Select(QStringLiteral("select broken || to_char(next_date, 'yyyy') from dba_jobs where job = 2")), QStringLiteral("N2035"));
    Exec(QStringLiteral("begin sys.dbms_job.remove(2); end;"));
    EXPECT_EQ(Select(QStringLiteral("select count(*) from all_jobs")), QStringLiteral("2"));
}

} // namespace

namespace {

// File › New › Job opens an editor for a new job.
TEST_F(DBMSJobEditorTest, NewJobCommandOpensTheEditor)
{
    QAction* action = FrmMain->findChild<QAction*>(QStringLiteral("NewJob"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(UNotBuiltCommands::IsNotBuilt(action));
    const int before = FrmMain->MdiArea()->subWindowList().size();
    action->trigger();
    ASSERT_EQ(FrmMain->MdiArea()->subWindowList().size(), before + 1);
    auto* e = qobject_cast<TFrmEditorDBMS_Job*>(FrmMain->MdiArea()->subWindowList().last()->widget());
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->bNewObject);
    EXPECT_TRUE(e->windowTitle().endsWith(QLatin1String("Create dbms_job"))) << e->windowTitle().toStdString();
    EXPECT_TRUE(e->EJobID->text().isEmpty());
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
}

} // namespace

namespace {

// "Edit" opens the text editor on What; OK puts the edited text back, Cancel keeps it.
TEST_F(DBMSJobEditorTest, EditOpensWhatInTheTextEditor)
{
    TFrmEditorDBMS_Job* e = Open(QString());
    ASSERT_NE(e, nullptr);
    e->SMScript->SetText(QStringLiteral("null;"));
    Ui.OnDialog([](QDialog* d) {
        QTest::keyClicks(d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1")), QStringLiteral("p; "));
        d->findChild<QPushButton*>(QStringLiteral("bOK"))->click();
    });
    QTest::mouseClick(e->bEditScript, Qt::LeftButton);
    EXPECT_EQ(e->SMScript->Text(), QStringLiteral("p; null;"));
    Ui.OnDialog([](QDialog* d) {
        QTest::keyClicks(d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1")), QStringLiteral("x"));
        d->findChild<QPushButton*>(QStringLiteral("bCancel"))->click();
    });
    QTest::mouseClick(e->bEditScript, Qt::LeftButton);
    EXPECT_EQ(e->SMScript->Text(), QStringLiteral("p; null;"));
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

} // namespace

namespace {

// A job made from a preset, a quoted What and no parse loads back as the form showed it.
TEST_F(DBMSJobEditorTest, RoundTripOfAPresetAndAQuote)
{
    TFrmEditorDBMS_Job* e = Open(QString());
    ASSERT_NE(e, nullptr);
    const QString what = QStringLiteral("dbms_output.put_line('it''s');\nno_such_proc;");
    e->SMScript->SetText(what);
    e->RBUseExpression->setChecked(true);
    const int at = e->CBExpression->findText(QStringLiteral("Every 30 minutes"));
    e->CBExpression->setCurrentIndex(at);
    emit e->CBExpression->activated(at);
    e->CBNoParse->setChecked(true);
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_EQ(e->EJobID->text(), QStringLiteral("3"));
    EXPECT_EQ(e->SMScript->Text(), what);
    EXPECT_EQ(e->EExpression->text(), QStringLiteral("SYSDATE+30/1440"));
    EXPECT_TRUE(e->RBUseExpression->isChecked());
    EXPECT_FALSE(e->CBBroken->isChecked());
    EXPECT_EQ(Select(QStringLiteral("select what from dba_jobs where job = 3")), what);
    // Applied again: change always parses What, so the server refuses it and the job stays.
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().contains(QLatin1String("PLS-00201"))) << ErrorText().toStdString();
    EXPECT_TRUE(e->ErrorInScript);
    EXPECT_EQ(Select(QStringLiteral("select count(*) || ' ' || max(what) from user_jobs where job = 3")), QStringLiteral("1 ") + what);
}

} // namespace

namespace {

// "Choose" lists the procedures of the job's schema (stand-alone and packaged, an overload once,
// no function) and writes the one chosen as a call where the cursor is.
TEST_F(DBMSJobEditorTest, ChooseWritesACallOfAProcedureOfTheSchema)
{
    TFrmEditorDBMS_Job* e = Open(QString());
    ASSERT_NE(e, nullptr);
    // A schema without procedures: said so, no list.
    QTest::mouseClick(e->bChooseProcFunc, Qt::LeftButton);
    EXPECT_EQ(Ui.Texts(QStringLiteral("information")), QStringList{QStringLiteral("There is no procedure in schema SCOTT.")});
    Ui.Messages.clear();

    Exec(QStringLiteral("create procedure p_load is begin null; end;"));
    Exec(QStringLiteral("create procedure \"lower_proc\" is begin null; end;"));
    Exec(QStringLiteral("create function f_one return number is begin return 1; end;"));
    Exec(QStringLiteral("create package pkg is procedure run; procedure run(n number); function val return number; end;"));
    Exec(QStringLiteral("create package body pkg is procedure run is begin null; end; procedure run(n number) is begin null; end; "
                        "function val return number is begin return 1; end; end;"));
    struct TCase {
        const char* Name;
        const char* Before;       // What, the cursor at its end
        const char* Pick;         // null: Cancel
        const char* After;
    };
    const TCase cases[] = {
        {"IntoAnEmptyWhat", "", "P_LOAD", "P_LOAD;"},
        {"AfterAStatement", "null;\n", "PKG.RUN", "null;\nPKG.RUN;"},
        {"AQuotedName", "", "\"lower_proc\"", "\"lower_proc\";"},
        {"CancelKeepsWhat", "null;", nullptr, "null;"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        e->SMScript->SetText(QString::fromUtf8(c.Before));
        e->SMScript->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        QStringList listed;
        QString caption;
        Ui.OnDialog([&](QDialog* d) {
            caption = d->windowTitle();
            auto* list = d->findChild<QListWidget*>(QStringLiteral("CLB_List"));
            for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
            if (!c.Pick) {
                QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                return;
            }
            list->setCurrentRow(int(listed.indexOf(QString::fromUtf8(c.Pick))));
            QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        QTest::mouseClick(e->bChooseProcFunc, Qt::LeftButton);
        EXPECT_EQ(listed, (QStringList{QStringLiteral("PKG.RUN"), QStringLiteral("P_LOAD"), QStringLiteral("\"lower_proc\"")}));
        EXPECT_EQ(caption, QStringLiteral("Procedures of SCOTT"));
        EXPECT_EQ(e->SMScript->Text(), QString::fromUtf8(c.After));
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
    // The call chosen is one the job can run.
    e->SMScript->SetText(QStringLiteral("P_LOAD;"));
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    EXPECT_TRUE(ErrorText().isEmpty()) << ErrorText().toStdString();
    EXPECT_EQ(Select(QStringLiteral("select what from user_jobs where job = 3")), QStringLiteral("P_LOAD;"));
}

} // namespace
