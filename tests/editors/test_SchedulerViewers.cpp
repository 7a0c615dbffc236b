// The scheduler's job, job class and program viewers against a stand-in whose DBMS_SCHEDULER made
// the objects: what the calls were given comes back in the rows and grids, the job's tabs are
// read once when first shown (run details and log a hundred rows a round trip, filtered by a bound
// "Log ID >="), and the viewers write nothing.

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "editors/UFrmEditorDBMS_Scheduler_Job.h"
#include "editors/UFrmEditorDBMS_Scheduler_Job_class.h"
#include "editors/UFrmEditorDBMS_Scheduler_Program.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "support/SQLWindowFixture.h"

using dac::standin::TStandinAnswer;

namespace {

// Builds one program, one job class and two jobs through DBMS_SCHEDULER calls, then opens the real
// viewers on them and compares what they display with what the calls were given. SetUp changes
// state outside the fixture, the routes and the registered editor classes, and TearDown puts it
// back, so a new change there needs its undo here. A test normally goes through Open, which waits
// for the load, then Shown, which flattens a grid into text lines, and ends with Close. Sent
// counts logged statements, so a test clears the log just before the step it wants to measure.
class SchedulerViewerTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already work with DM's main session and
        // with Server.
        TSQLWindowFixture::SetUp();
        Saved = UObjectsOperations::Routes();
        // Empty functions, so nothing the editors report through these two routes reaches the rest
        // of the program during a test.
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchedulerEditors::Register();
        // The rows expected below come from here. LOAD_PRG is enabled after both its arguments are
        // defined, since Oracle refuses to enable a program with undefined ones. LOAD_JOB gives no
        // "enabled" and so stays disabled, and its value 'outbox' stands over the program's
        // default 'inbox'. PURGE_JOB gives no auto_drop, so the default, true, is what its viewer
        // must show.
        DM->OraSessionMain->ExecSQL(QStringLiteral(
            "begin\n"
            "  dbms_scheduler.create_program(program_name => 'LOAD_PRG', program_type => 'STORED_PROCEDURE',\n"
            "    program_action => 'loader.run', number_of_arguments => 2, comments => 'Loads');\n"
            "  dbms_scheduler.define_program_argument(program_name => 'LOAD_PRG', argument_position => 1, argument_name => 'src',\n"
            "    argument_type => 'VARCHAR2', default_value => 'inbox');\n"
            "  dbms_scheduler.define_metadata_argument(program_name => 'LOAD_PRG', metadata_attribute => 'job_name', argument_position => 2);\n"
            "  dbms_scheduler.enable('LOAD_PRG');\n"
            "  dbms_scheduler.create_job_class(job_class_name => 'BATCH_CLASS', resource_consumer_group => 'BATCH_GROUP',\n"
            "    logging_level => dbms_scheduler.logging_failed_runs, log_history => 30, comments => 'Batches');\n"
            "  dbms_scheduler.create_job(job_name => 'LOAD_JOB', program_name => 'LOAD_PRG', repeat_interval => 'FREQ=DAILY;BYHOUR=2',\n"
            "    job_class => 'BATCH_CLASS', auto_drop => false, comments => 'Nightly load');\n"
            "  dbms_scheduler.set_job_argument_value('LOAD_JOB', 1, 'outbox');\n"
            "  dbms_scheduler.create_job(job_name => 'PURGE_JOB', job_type => 'PLSQL_BLOCK', job_action => 'begin null; end;',\n"
            "    enabled => true);\n"
            "end;"));
        // Drops the statements of the block above, so that tests start with an empty log.
        Server->ClearLog();
    }
    void TearDown() override
    {
        // Takes back what Register added, by the same list of kinds, while the base fixture still
        // stands.
        for (TObjectTypeIg kind : USchedulerEditors::Kinds()) UObjectEditors::UnregisterEditorClass(kind);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    // Opens an editor by kind and hands it back as its concrete class. A wrong class or a null
    // result gives a recorded failure and a null return, since gtest's fatal ASSERT macros need a
    // void function. Each caller therefore does its own ASSERT_NE before using the pointer.
    template <class T>
    T* Open(TObjectTypeIg kind, const QString& owner, const QString& name, bool isNew = false)
    {
        auto* e = dynamic_cast<T*>(UObjectEditors::OpenObjectEditor(kind, owner, name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) {
            // Loading may still be running when the open call returns; reading a grid before this
            // flag is set could find it empty.
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    static void Close(TFrmTemplateObjectEditor* e)
    {
        // Has to be cleared before close(), which is when a close query would be asked. No test
        // uses the editor after this call.
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    static QString Cell(const QModelIndex& cell)
    {
        // A cell with a box answers this role with a valid value even when unticked, so validity,
        // not the number, tells a box from text. Anything but Checked prints as "[ ]".
        const QVariant check = cell.data(Qt::CheckStateRole);
        return check.isValid() ? (check.toInt() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]")) : cell.data().toString();
    }
    // One string a row, the visible columns joined by "|", as in "SRC|VARCHAR2|outbox". Hidden
    // columns are left out, so the expected texts depend on which columns the viewer shows.
    static QStringList Shown(grid::TDBGridEh* g)
    {
        QStringList rows;
        QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            // The index in Columns() need not be the model's column, hence the translation through
            // ModelColumnOf.
            for (int i = 0; i < g->Columns().Count(); ++i)
                if (g->Columns()[i]->Visible()) cells << Cell(m->index(r, g->ModelColumnOf(g->Columns()[i])));
            rows << cells.join(u'|');
        }
        return rows;
    }
    // One "label=value" string a row. Category rows are included and have no value, which is why
    // the expected lists hold entries such as "- Basic info=".
    static QStringList Shown(grid::TDBVertGridEh* g)
    {
        QStringList rows;
        QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, grid::VertGridLabelColumn).data().toString() + u'=' + Cell(m->index(r, grid::VertGridDataColumn));
        return rows;
    }
    // The statements sent that match the pattern.
    int Sent(const QString& pattern) const
    {
        // Without the multiline option "^" matches at the start of the whole statement, so a
        // pattern anchored with it ignores the inner lines of a block.
        const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
        int n = 0;
        // A statement adds one at most, however often the pattern occurs in it.
        for (const QString& s : Server->Statements()) n += s.contains(re) ? 1 : 0;
        return n;
    }

    // Holds the routes from SetUp to TearDown; the tests themselves don't touch it.
    UObjectsOperations::TRoutes Saved;
};

// Covers three ways to define a job: by program with its own interval, by program and named
// schedule, and with its own action. For the first, the interval 'FREQ=DAILY;BYHOUR=2' must be
// split over the rows, giving "Frequency=Daily" and "By hour=2" with the other parts empty.
TEST_F(SchedulerViewerTest, AJobShowsItsProgramScheduleArgumentsAndFlags)
{
    auto* e = Open<TFrmEditorDBMS_Scheduler_Job>(igJob, QStringLiteral("SCOTT"), QStringLiteral("LOAD_JOB"));
    ASSERT_NE(e, nullptr);
    // Checked before any tab is switched, so this is the page the viewer opens on.
    EXPECT_EQ(e->PCJob->ActivePage(), e->TSArguments);
    // A program given by name shows its owner, a point and its name, and its type and action.
    EXPECT_EQ(Shown(e->DBVertGridJob),
              (QStringList{"- Basic info=", "Name=LOAD_JOB", "Enabled=[ ]", "Comments=Nightly load", "Job class=BATCH_CLASS",
                           "- Program info=", "Program=SCOTT.LOAD_PRG", "Type=Stored procedure", "Action=loader.run",
                           "- Schedule info=", "Schedule=", "Start date=", "End date=", "Frequency=Daily", "Interval=", "By month=",
                           "By week number=", "By year day=", "By month day=", "By week day=", "By hour=2", "By minute=", "By second=",
                           "- =", "Auto drop=[ ]"}))
        << Shown(e->DBVertGridJob).join(u'\n').toStdString();
    // One row, although the program has two arguments: the metadata argument at position 2 is not
    // listed. The value is the job's 'outbox', not the program's 'inbox', and the unquoted name
    // 'src' comes back in capitals.
    EXPECT_EQ(Shown(e->DBGridEhArguments), (QStringList{"SRC|VARCHAR2|outbox"}));
    // The pick lists: programs, job classes, schedules.
    EXPECT_EQ(e->DBVertGridJob->Rows().FindFieldRow(QStringLiteral("ProgramOwnName"))->PickList(), QStringList{QStringLiteral("SCOTT.LOAD_PRG")});
    EXPECT_EQ(e->DBVertGridJob->Rows().FindFieldRow(QStringLiteral("JOB_CLASS"))->PickList(),
              (QStringList{"BATCH_CLASS", "DEFAULT_JOB_CLASS"}));
    // Shown, not edited.
    EXPECT_TRUE(e->DBVertGridJob->ReadOnly());
    EXPECT_TRUE(e->DBGridEhArguments->ReadOnly());
    Close(e);

    // A job on a named schedule shows it in the "Schedule" row, which lists the schedules.
    DM->OraSessionMain->ExecSQL(QStringLiteral(
        "begin\n"
        "  dbms_scheduler.create_schedule('EVERY_NIGHT', repeat_interval => 'FREQ=DAILY;BYHOUR=22');\n"
        "  dbms_scheduler.create_job(job_name => 'NIGHT_JOB', program_name => 'LOAD_PRG', schedule_name => 'EVERY_NIGHT');\n"
        "end;"));
    // Opened after the schedule and the job are created, so its load can find both.
    auto* n = Open<TFrmEditorDBMS_Scheduler_Job>(igJob, QStringLiteral("SCOTT"), QStringLiteral("NIGHT_JOB"));
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(Shown(n->DBVertGridJob).contains(QStringLiteral("Schedule=SCOTT.EVERY_NIGHT"))) << Shown(n->DBVertGridJob).join(u'\n').toStdString();
    EXPECT_EQ(n->DBVertGridJob->Rows().FindFieldRow(QStringLiteral("ScheduleOwnName"))->PickList(), QStringList{QStringLiteral("SCOTT.EVERY_NIGHT")});
    Close(n);

    // A job without program keeps its own type and action.
    auto* p = Open<TFrmEditorDBMS_Scheduler_Job>(igJob, QStringLiteral("SCOTT"), QStringLiteral("PURGE_JOB"));
    ASSERT_NE(p, nullptr);
    // Taken before UpdateProgramParam below overwrites Type and Action.
    const QStringList rows = Shown(p->DBVertGridJob);
    // The list compares whole strings, so "Program=" and "Frequency=" match just when those rows
    // are empty.
    for (const char* row : {"Enabled=[x]", "Program=", "Type=PL/SQL Block", "Action=begin null; end;", "Auto drop=[x]", "Frequency="})
        EXPECT_TRUE(rows.contains(QLatin1String(row))) << row;
    EXPECT_TRUE(Shown(p->DBGridEhArguments).isEmpty());

    // UpdateProgramParam: a listed name in any case fills Type and Action; another changes nothing.
    const struct {
        // The order of the cases matters. The unlisted name comes first, while the record still
        // holds PURGE_JOB's own PLSQL_BLOCK and 'begin null; end;', so that "changes nothing" can
        // be seen. The next case replaces them with LOAD_PRG's values.
        const char* Name;
        const char* Type;
        const char* Action;
    } cases[] = {
        {"SCOTT.NOPE", "PLSQL_BLOCK", "begin null; end;"},
        {"scott.load_prg", "STORED_PROCEDURE", "loader.run"},
        {"SCOTT.LOAD_PRG", "STORED_PROCEDURE", "loader.run"},
    };
    for (const auto& c : cases) {
        p->UpdateProgramParam(QLatin1String(c.Name));
        // The field keeps the dictionary's code, STORED_PROCEDURE, where the grid displays "Stored
        // procedure".
        EXPECT_EQ(p->MT_Job->FieldByName(QStringLiteral("JOB_TYPE"))->AsString().toStdString(), c.Type) << c.Name;
        EXPECT_EQ(p->MT_Job->FieldByName(QStringLiteral("JOB_ACTION"))->AsString().toStdString(), c.Action) << c.Name;
    }
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
    Close(p);
}

TEST_F(SchedulerViewerTest, TheJobsTabsLoadOnceAndTheLogsAreFilteredByABoundNumber)
{
    QList<QVariantList> details;
    // 250 rows with the newest first, more than two round trips of a hundred can bring, so a
    // viewer that fetched everything would be noticed.
    for (int i = 250; i >= 1; --i) details << QVariantList{i, QStringLiteral("SUCCEEDED")};
    Server->OnMatch(QStringLiteral("all_scheduler_job_run_details"),
                    TStandinAnswer::Query({{QStringLiteral("LOG_ID"), QStringLiteral("NUMBER")}, {QStringLiteral("STATUS")}}, details));
    Server->OnMatch(QStringLiteral("all_scheduler_job_log"),
                    TStandinAnswer::Query({{QStringLiteral("LOG_ID"), QStringLiteral("NUMBER")}, {QStringLiteral("OPERATION")}},
                                          {{7, QStringLiteral("RUN")}}));
    Server->OnMatch(QStringLiteral("all_scheduler_notifications"),
                    TStandinAnswer::Query({{QStringLiteral("RECIPIENT")}, {QStringLiteral("EVENT")}}, {{QStringLiteral("ops@example.com"), QStringLiteral("JOB_FAILED")}}));
    // Gives the privileges tab a row to show; it must be sent before the viewer opens and the log
    // is cleared.
    DM->OraSessionMain->ExecSQL(QStringLiteral("grant alter on load_job to system"));
    auto* e = Open<TFrmEditorDBMS_Scheduler_Job>(igJob, QStringLiteral("SCOTT"), QStringLiteral("LOAD_JOB"));
    ASSERT_NE(e, nullptr);
    // Cleared after the load, so the counts below cover the switching of tabs and nothing earlier.
    Server->ClearLog();
    // Nothing is read before its tab shows; each tab once.
    for (int round = 0; round < 2; ++round) {
        // TSArguments is the page shown at the start, so it stands last: each step in both rounds
        // is then a real change of page. The second round would double the counts if a tab read
        // its data again.
        for (vcl::TTabSheet* tab : {e->TSPrivileges, e->TSEmailNotif, e->TSRunDetails, e->TSLog, e->TSArguments}) e->PCJob->SetActivePage(tab);
    }
    EXPECT_EQ(Sent(QStringLiteral("all_tab_privs")), 1);
    EXPECT_EQ(Sent(QStringLiteral("all_scheduler_notifications")), 1);
    EXPECT_EQ(Sent(QStringLiteral("all_scheduler_job_run_details")), 1);
    EXPECT_EQ(Sent(QStringLiteral("all_scheduler_job_log")), 1);
    EXPECT_EQ(Shown(e->DBGridEhPrivileges), (QStringList{"SYSTEM|Alter|[ ]"}));
    // The answer above has two columns, and the four other visible ones stay empty between them.
    EXPECT_EQ(Shown(e->DBGridEhMailNotif), (QStringList{"ops@example.com|||||JOB_FAILED"}));
    // A hundred rows a round trip.
    EXPECT_EQ(e->QRunDetails->RecordCount(), 100);
    EXPECT_FALSE(e->QRunDetails->IsFetchedAll());

    // Each Refresh uses its own box; the number is bound, never written into the statement.
    Server->ClearLog();
    // Fills the run details box alone. The log's box stays empty, so the two refreshes must send
    // different statements.
    e->ERDetLogId->setText(QStringLiteral("100"));
    QTest::mouseClick(e->SBRefreshRDet, Qt::LeftButton);
    QTest::mouseClick(e->sbRefreshLog, Qt::LeftButton);
    const QStringList sent = Server->Statements();
    // Fatal, because both entries are indexed below. They stand in the order of the clicks: run
    // details, then log.
    ASSERT_EQ(sent.size(), 2) << sent.join(u'\n').toStdString() << Ui.Texts().join(u'\n').toStdString();
    // The text is matched exactly, with its two spaces before "and".
    EXPECT_TRUE(sent[0].contains(QLatin1String("job_name=:n  and log_id >= :logid order by log_date desc"))) << sent[0].toStdString();
    EXPECT_FALSE(sent[0].contains(QLatin1String("100")));
    EXPECT_FALSE(sent[1].contains(QLatin1String("log_id >="))) << sent[1].toStdString();
    // The other half of the check: the number missing from the text has to be in the parameter.
    EXPECT_EQ(e->QRunDetails->ParamByName(QStringLiteral("logid"))->Value().toLongLong(), 100);
    // Only digits can be typed; an emptied box is no filter.
    QTest::keyClicks(e->ELogLogID, QStringLiteral("4x2"));
    EXPECT_EQ(e->ELogLogID->text(), QStringLiteral("42"));
    e->ERDetLogId->clear();
    Server->ClearLog();
    QTest::mouseClick(e->SBRefreshRDet, Qt::LeftButton);
    ASSERT_EQ(Server->Statements().size(), 1);
    EXPECT_FALSE(Server->Statements()[0].contains(QLatin1String("log_id >=")));
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
    Close(e);

    // A job not created yet has no log to show.
    auto* fresh = Open<TFrmEditorDBMS_Scheduler_Job>(igJob, QString(), QString(), true);
    ASSERT_NE(fresh, nullptr);
    for (QToolButton* b : {fresh->SBRefreshRDet, fresh->sbRefreshLog}) {
        // Emptied for each button, or the first one's message would be counted with the second's.
        Ui.Messages.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("Job not created.")}) << b->objectName().toStdString();
    }
    Ui.Messages.clear();
    Close(fresh);
}

// Opens a name that does not exist with isNew false. The viewer must say so once, then stay open
// and usable, without a record.
TEST_F(SchedulerViewerTest, AMissingJobLeavesTheViewerEmpty)
{
    auto* e = Open<TFrmEditorDBMS_Scheduler_Job>(igJob, QStringLiteral("SCOTT"), QStringLiteral("NOPE_JOB"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("DBMS_Scheduler.Job NOPE_JOB not found in database")});
    Ui.Messages.clear();
    // It was opened as an existing object; the failed load is what turns the flag to true.
    EXPECT_TRUE(e->bNewObject);
    EXPECT_TRUE(e->DBGridEhArguments->isEnabled());
    EXPECT_TRUE(Shown(e->DBGridEhArguments).isEmpty());
    EXPECT_EQ(e->MT_Job->RecordCount(), 0);
    Close(e);
}

TEST_F(SchedulerViewerTest, AJobClassShowsItsGroupLevelAndHistory)
{
    // Asked for under SCOTT on purpose: the viewer has to replace the owner with SYS, as the next
    // check shows.
    auto* e = Open<TFrmEditorDBMS_Scheduler_Job_class>(igJob_Class, QStringLiteral("SCOTT"), QStringLiteral("BATCH_CLASS"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ObjectOwner, QStringLiteral("SYS"));
    EXPECT_EQ(e->PCJob->ActivePage(), e->TSPrivileges);
    EXPECT_EQ(Shown(e->DBVertGridJobClass),
              (QStringList{"Name=BATCH_CLASS", "Resource consumer group=BATCH_GROUP", "Service=", "Logging level=Failed runs",
                           "Log history (days)=30", "Comments=Batches"}))
        << Shown(e->DBVertGridJobClass).join(u'\n').toStdString();
    // Kept in a local so that begin() and end() below belong to the same list, even if PickList
    // returns a copy.
    const QStringList groups = e->DBVertGridJobClass->Rows().FindFieldRow(QStringLiteral("RESOURCE_CONSUMER_GROUP"))->PickList();
    EXPECT_TRUE(groups.contains(QStringLiteral("BATCH_GROUP")));
    EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
    // Execute is the one privilege the grid offers for a job class.
    EXPECT_EQ(e->DBGridEhPrivileges->FindFieldColumn(QStringLiteral("PRIVILEGE"))->LookupNames(), QStringList{QStringLiteral("Execute")});
    EXPECT_TRUE(e->DBVertGridJobClass->ReadOnly());
    Close(e);

    // A refused consumer-group view leaves that list empty; the class still shows.
    Server->OnMatch(QStringLiteral("dba_rsrc_consumer_groups"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    auto* f = Open<TFrmEditorDBMS_Scheduler_Job_class>(igJob_Class, QStringLiteral("SYS"), QStringLiteral("BATCH_CLASS"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->DBVertGridJobClass->Rows().FindFieldRow(QStringLiteral("RESOURCE_CONSUMER_GROUP"))->PickList().isEmpty());
    EXPECT_TRUE(Shown(f->DBVertGridJobClass).contains(QStringLiteral("Logging level=Failed runs")));
    // The refused read is passed over in silence: neither viewer may have shown a message.
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
    Close(f);
}

TEST_F(SchedulerViewerTest, AProgramShowsItsArgumentsAndTheViewersWriteNothing)
{
    auto* e = Open<TFrmEditorDBMS_Scheduler_Program>(igProgram, QStringLiteral("SCOTT"), QStringLiteral("LOAD_PRG"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Shown(e->DBVertGridJob), (QStringList{"Name=SCOTT.LOAD_PRG", "Enabled=[x]", "Type=Stored procedure", "Action=loader.run",
                                                    "Comments=Loads"}));
    // The argument's kind, and the data type or attribute it holds.
    EXPECT_EQ(Shown(e->DBGridEhArguments), (QStringList{"SRC|Normal|VARCHAR2|inbox", "|Metadata|JOB_NAME|"}));
    const struct {
        const char* Type;
        // An unknown kind has to offer nothing. As the last case it also shows that the five
        // entries left by "Metadata" are taken away.
        QStringList Offered;
    } lists[] = {
        {"Normal", {"VARCHAR2", "CHAR", "DATE", "NUMBER"}},
        {"Metadata", {"JOB_NAME", "JOB_OWNER", "JOB_START", "WINDOW_START", "WINDOW_END"}},
        {"Other", {}},
    };
    for (const auto& l : lists) {
        // Called directly instead of through the grid; it replaces the pick list of the DataType
        // column.
        e->ArgumentTypeUpdateData(QLatin1String(l.Type));
        EXPECT_EQ(e->DBGridEhArguments->FindFieldColumn(QStringLiteral("DataType"))->PickList(), l.Offered) << l.Type;
    }
    EXPECT_TRUE(e->DBVertGridJob->ReadOnly());

    // SQL mode shows nothing; Apply sends nothing of its own and reloads.
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    // Fatal, because the button toggles: had the first click failed, the second would enter SQL
    // mode instead of leaving it.
    ASSERT_TRUE(e->bSQLCodeMode);
    EXPECT_TRUE(e->SMSQLWin->Text().isEmpty());
    QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
    // From here the log holds what Apply causes and nothing else.
    Server->ClearLog();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->ApplySucceeded());
    // The pattern is tied to the start of the statement, so the selects of the reload don't count.
    EXPECT_EQ(Sent(QStringLiteral("^\\s*(begin|declare|create|alter|grant)")), 0) << Server->Statements().join(u'\n').toStdString();
    // One read of the programs view shows that Apply did load the viewer again.
    EXPECT_EQ(Sent(QStringLiteral("all_scheduler_programs")), 1);
    // Still two rows, so the reload replaced the arguments instead of adding to them.
    EXPECT_EQ(Shown(e->DBGridEhArguments).size(), 2);
    Close(e);

    // A quoted name keeps its case, and the message shows it without the quotes.
    auto* missing = Open<TFrmEditorDBMS_Scheduler_Program>(igProgram, QStringLiteral("SCOTT"), QStringLiteral("\"Nope\""));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("DBMS_Scheduler.Program Nope not found in database")});
    Ui.Messages.clear();
    Close(missing);

    // Their DDL is the server's, never the viewers' empty text.
    for (TObjectTypeIg kind : {igJob, igProgram, igJob_Class}) {
        EXPECT_TRUE(UObjectEditors::HasEditorClass(kind)) << kind;
        EXPECT_FALSE(UObjectEditors::EditorGivesDDL(kind)) << kind;
    }
    // A kind that answers true, which shows that the false answers above are particular to these
    // three.
    EXPECT_TRUE(UObjectEditors::EditorGivesDDL(igChain));
}

} // namespace
