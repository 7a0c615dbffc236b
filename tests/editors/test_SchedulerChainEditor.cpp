// The scheduler chain editor against a stand-in whose DBMS_SCHEDULER keeps the chains: what the
// dictionary holds shows in the rows and tabs, the create block makes the chain whole (steps,
// flags, rules), runs on the server and comes back equal, and the server refuses a chain that
// exists.

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/UDM.h"
#include "core/UObjectsOperations.h"
#include "editors/UFrmEditorDBMS_Scheduler_Chain.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerEditors.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "support/SQLWindowFixture.h"

namespace {

// The chain the tests load: a program step skipped, an event step paused, two rules.
const char* const kNightly =
    "begin\n"
    "  dbms_scheduler.create_program(program_name => 'LOAD_PRG', program_type => 'STORED_PROCEDURE',\n"
    "    program_action => 'loader.run');\n"
    "  dbms_scheduler.create_chain(chain_name => 'NIGHTLY', evaluation_interval => '+000 00:05:00', comments => 'Every night');\n"
    "  dbms_scheduler.define_chain_step('NIGHTLY', 'LOAD', 'SCOTT.LOAD_PRG');\n"
    "  dbms_scheduler.define_chain_event_step(chain_name => 'NIGHTLY', step_name => 'WAIT_FILE',\n"
    "    event_condition => 'tab.user_data.kind = ''FILE''', queue_spec => 'SCOTT.EVENTS_Q, LISTENER');\n"
    "  dbms_scheduler.alter_chain('NIGHTLY', 'LOAD', 'SKIP', true);\n"
    "  dbms_scheduler.alter_chain('NIGHTLY', 'WAIT_FILE', 'PAUSE', true);\n"
    "  dbms_scheduler.alter_chain('NIGHTLY', 'WAIT_FILE', 'RESTART_ON_RECOVERY', true);\n"
    "  dbms_scheduler.define_chain_rule('NIGHTLY', 'TRUE', 'START LOAD', 'R_START', 'It''s the start');\n"
    "  dbms_scheduler.define_chain_rule('NIGHTLY', 'LOAD COMPLETED', 'END');\n"
    "  dbms_scheduler.enable('NIGHTLY');\n"
    "end;";

// Each test gets a fresh set-up with the scheduler editors registered and two application routes
// silenced. The usual path is to put a chain on the server with Exec or to fill an editor's memory
// tables with Set, then to compare text taken from the editor by Shown, Everything or Script.
// Close ends each editor opened by Open, while the hidden editor in one test is owned by a smart
// pointer instead.
class ChainEditorTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so this class's own changes are made
        // and undone inside the lifetime of the base fixture.
        TSQLWindowFixture::SetUp();
        // The copy has to be taken before the two assignments below, or TearDown would put the
        // empty functions back instead of the real routes.
        Saved = UObjectsOperations::Routes();
        // The routes are shared by the whole process, so empty functions stand in while a test
        // runs: code that calls them from an editor then has no effect outside it.
        UObjectsOperations::Routes().AddIntoRecentObjects = [](TObjectTypeIg, const QString&, const QString&) {};
        UObjectsOperations::Routes().RefreshObjectType = [](TObjectTypeIg) {};
        USchedulerEditors::Register();
    }
    void TearDown() override
    {
        // Undoes the registration for every kind that Kinds() returns, not just igChain, so no
        // editor class registered here stays behind for later tests.
        for (TObjectTypeIg kind : USchedulerEditors::Kinds()) UObjectEditors::UnregisterEditorClass(kind);
        UObjectsOperations::Routes() = Saved;
        TSQLWindowFixture::TearDown();
    }
    void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }
    static QString One(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}); }
    // Opens the editor through the same registry call for existing and new chains, then waits
    // until its data is loaded, so callers can read the grids at once. The checks in here are
    // non-fatal and a failed cast returns null, which is why callers assert the result before
    // using it.
    TFrmEditorDBMS_Scheduler_Chain* Open(const QString& owner, const QString& name, bool isNew = false)
    {
        auto* e = dynamic_cast<TFrmEditorDBMS_Scheduler_Chain*>(
            UObjectEditors::OpenObjectEditor(igChain, owner, name, QString(), isNew, false, QString()));
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
        }
        return e;
    }
    // Gets the create script by clicking the SQL mode button, reading the memo and clicking again,
    // so the editor ends in the mode it started in. If the first click does not enter SQL mode,
    // the marker text is returned and the caller's comparison fails with a readable reason.
    static QString Script(TFrmTemplateObjectEditor* e)
    {
        QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        const QString text = e->bSQLCodeMode ? e->SMSQLWin->Text() : QStringLiteral("(no SQL mode)");
        // The second click is made only when the first one took effect, since the button toggles
        // and would otherwise switch the mode on.
        if (e->bSQLCodeMode) QTest::mouseClick(e->bSQLMode, Qt::LeftButton);
        return text;
    }
    // Turns the close query off before closing, so that unsaved edits do not lead to a question.
    // The window is reached as the editor's parent, and an editor that is not inside an MDI
    // subwindow is left alone.
    static void Close(TFrmTemplateObjectEditor* e)
    {
        e->HasCloseQuery = false;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    }
    // What a grid shows, row by row, its visible cells joined with "|" (check boxes as [x]/[ ]).
    static QStringList Shown(grid::TDBGridEh* g)
    {
        QStringList rows;
        QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int i = 0; i < g->Columns().Count(); ++i) {
                // Hidden columns add no cell at all, not even an empty one, so the number of
                // separators in an expected row depends on the visible columns alone.
                if (!g->Columns()[i]->Visible()) continue;
                // Grid columns are walked in grid order and each is mapped to its model column,
                // because the two numberings need not agree.
                const QModelIndex cell = m->index(r, g->ModelColumnOf(g->Columns()[i]));
                // A valid check state is what marks a cell as a check box; other cells give their
                // display text. Anything but fully checked, a partial state included, is written
                // as [ ].
                const QVariant check = cell.data(Qt::CheckStateRole);
                cells << (check.isValid() ? (check.toInt() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                                          : cell.data(Qt::DisplayRole).toString());
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    // The one-record grid's lines as "caption=value" (check boxes as [x]/[ ]).
    static QStringList Shown(grid::TDBVertGridEh* g)
    {
        QStringList rows;
        QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex cell = m->index(r, grid::VertGridDataColumn);
            const QVariant check = cell.data(Qt::CheckStateRole);
            rows << m->index(r, grid::VertGridLabelColumn).data().toString() + u'='
                        + (check.isValid() ? (check.toInt() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                                           : cell.data().toString());
        }
        return rows;
    }
    // Joins the chain, its steps and its rules into one list for comparing two loads. Privileges
    // are left out, so grants do not affect the result.
    static QStringList Everything(TFrmEditorDBMS_Scheduler_Chain* e)
    {
        return Shown(e->DBVertGridChain) + Shown(e->DBGridEhSteps) + Shown(e->DBGridEhRules);
    }
    // Writes one field of the table's current record, adding a record first if the table is empty.
    // Several calls in a row therefore fill the same record: the first may append and the rest
    // edit it. Posting each time leaves the table out of edit mode for the next call.
    static void Set(db::TMemTableEh* t, const char* field, const QString& value)
    {
        if (t->RecordCount() == 0) t->Append();
        else t->Edit();
        t->FieldByName(QLatin1String(field))->SetAsString(value);
        t->Post();
    }

    UObjectsOperations::TRoutes Saved;
};

TEST_F(ChainEditorTest, AChainShowsItsRowsStepsRulesAndPrivileges)
{
    Exec(QLatin1String(kNightly));
    Exec(QStringLiteral("grant execute on nightly to system with grant option"));
    auto* e = Open(QStringLiteral("SCOTT"), QStringLiteral("NIGHTLY"));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->bNewObject);
    EXPECT_EQ(e->PCJob->ActivePage(), e->TSSteps);
    EXPECT_EQ(e->UIObjectControl, e->PanelDBMS_Scheduler_Chain);
    // The rule set the scheduler made for the chain is not the user's: not named.
    EXPECT_EQ(Shown(e->DBVertGridChain), (QStringList{"Name=NIGHTLY", "Enabled=[x]", "Rule set name=", "Evaluation interval=+000 00:05:00",
                                                      "Comments=Every night"}));
    // The flags set by alter_chain fill the last three cells: LOAD has only SKIP, giving [x]|[ ]|[
    // ], and WAIT_FILE has PAUSE and RESTART_ON_RECOVERY, giving [ ]|[x]|[x]. The single
    // queue_spec 'SCOTT.EVENTS_Q, LISTENER' is shown as two cells, queue and agent.
    EXPECT_EQ(Shown(e->DBGridEhSteps),
              (QStringList{"LOAD|PROGRAM|SCOTT.LOAD_PRG|||||[x]|[ ]|[ ]",
                           "WAIT_FILE|EVENT_QUEUE|||SCOTT.EVENTS_Q|LISTENER|tab.user_data.kind = 'FILE'|[ ]|[x]|[x]"}))
        << Shown(e->DBGridEhSteps).join(u'\n').toStdString();
    const QStringList rules = Shown(e->DBGridEhRules);
    // A fatal check, because the lines below index both rows.
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0], QStringLiteral("R_START|TRUE|START LOAD|It's the start"));
    // The second rule was defined without a name, so the server generates one. Only its prefix and
    // the rest of the row are compared, and the closing separator stands for the empty comment.
    EXPECT_TRUE(rules[1].startsWith(QLatin1String("SCHED_RULE$"))) << rules[1].toStdString();
    EXPECT_TRUE(rules[1].endsWith(QLatin1String("|LOAD COMPLETED|END|"))) << rules[1].toStdString();
    EXPECT_EQ(Shown(e->DBGridEhPrivileges), (QStringList{"SYSTEM|Execute|[x]"}));
    // The grants' grantee list is the database's users and roles.
    EXPECT_TRUE(e->DBGridEhPrivileges->FindFieldColumn(QStringLiteral("GRANTEE"))->PickList().contains(QStringLiteral("SYSTEM")));
    // The tabs are shown, not edited; the chain's rows are.
    for (grid::TDBGridEh* g : {e->DBGridEhSteps, e->DBGridEhRules, e->DBGridEhPrivileges}) EXPECT_TRUE(g->ReadOnly()) << g->objectName().toStdString();
    EXPECT_TRUE(e->DBVertGridChain->model()->flags(e->DBVertGridChain->model()->index(0, grid::VertGridDataColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
    Close(e);
}

TEST_F(ChainEditorTest, CreateBlocksAsATable)
{
    // The text shared by all cases but the last stops right after the name, so each expected tail
    // starts either with the closing bracket or with a comma and the next argument.
    const QString begin = QStringLiteral("begin\n  sys.dbms_scheduler.create_chain(chain_name          => 'C1'");
    const struct {
        const char* What;
        QStringList Chain;        // name, enabled, rule set, interval, comment
        const char* Expected;
    } cases[] = {
        {"name and Enabled", {"C1", "TRUE", "", "", ""},
         ");\n  sys.dbms_scheduler.enable(name => 'C1');\nend;\n/"},
        {"rule set and interval without comment", {"C1", "TRUE", "MY_RULES", "+000 00:10:00", ""},
         ",\n                                  rule_set_name       => 'MY_RULES',\n"
         "                                  evaluation_interval => '+000 00:10:00');\n  sys.dbms_scheduler.enable(name => 'C1');\nend;\n/"},
        {"a comment, Enabled off", {"C1", "FALSE", "", "", "Nightly"},
         ",\n                                  comments            => 'Nightly');\nend;\n/"},
        {"a foreign rule set", {"C1", "FALSE", "HR.RULES", "", ""},
         ",\n                                  rule_set_name       => 'HR.RULES');\nend;\n/"},
        {"a quote in the comment", {"C1", "FALSE", "", "", "It's ours"},
         ",\n                                  comments            => 'It''s ours');\nend;\n/"},
        {"another owner's name", {"hr.c1", "FALSE", "", "", ""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto* e = Open(QString(), QString(), true);
        ASSERT_NE(e, nullptr);
        // The names stand in the same order as the values in Chain, since the loop below pairs
        // them by index.
        const char* fields[] = {"CHAIN_NAME", "ENABLED", "Rule_OwnName", "EVALUATION_INTERVAL", "COMMENTS"};
        for (int i = 0; i < 5; ++i) Set(e->MT_Chain, fields[i], c.Chain[i]);
        const QString script = Script(e);
        // This case cannot use the common beginning, which already holds 'C1'. The typed hr.c1
        // comes out in upper case as 'HR.C1', with the owner kept in the name.
        if (QLatin1String(c.What) == QLatin1String("another owner's name"))
            EXPECT_EQ(script, QStringLiteral("begin\n  sys.dbms_scheduler.create_chain(chain_name          => 'HR.C1');\nend;\n/"));
        else
            EXPECT_EQ(script, begin + QLatin1String(c.Expected)) << script.toStdString();
        Close(e);
    }

    // Steps with their flags and rules, before the enable; quotes doubled.
    auto* e = Open(QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    // Only the name is set. Enabled is left at its starting value, which is on for a new chain,
    // and that is why the expected script still ends with the enable call.
    Set(e->MT_Chain, "CHAIN_NAME", QStringLiteral("C2"));
    const struct {
        const char* Name;
        const char* Type;
        const char* Program;
        const char* Schedule;
        const char* Queue;
        const char* Agent;
        const char* Condition;
        const char* Skip;
        const char* Pause;
    } steps[] = {
        {"S1", "PROGRAM", "SCOTT.P1", "", "", "", "", "TRUE", "FALSE"},
        {"S2", "EVENT_SCHEDULE", "", "SCOTT.EVERY_HOUR", "", "", "", "FALSE", "TRUE"},
        {"S3", "EVENT_QUEUE", "", "", "SCOTT.Q1", "AG", "tab.user_data.k = 'X'", "FALSE", "FALSE"},
    };
    // Each step gets its own record, so Append is called directly here; Set would keep editing the
    // current one.
    for (const auto& s : steps) {
        e->MT_Steps->Append();
        const std::pair<const char*, const char*> values[] = {{"STEP_NAME", s.Name},          {"STEP_TYPE", s.Type},
                                                               {"ProgramOwnName", s.Program},   {"EventScheduleOwnName", s.Schedule},
                                                               {"EventQueueOwnName", s.Queue},  {"EVENT_QUEUE_AGENT", s.Agent},
                                                               {"EVENT_CONDITION", s.Condition}, {"SKIP", s.Skip},
                                                               {"PAUSE", s.Pause}};
        for (const auto& [field, value] : values) e->MT_Steps->FieldByName(QLatin1String(field))->SetAsString(QString::fromUtf8(value));
        e->MT_Steps->Post();
    }
    // Values are given by position, so their order must follow the table's fields. R1, the
    // condition, the action and the comment all reach the script, while the leading SCOTT does
    // not.
    e->MT_Rules->AppendRecord({QStringLiteral("SCOTT"), QStringLiteral("R1"), QStringLiteral("S1 COMPLETED"), QStringLiteral("END"),
                               QStringLiteral("Don't wait")});
    // The order matters to the server: steps must exist before alter_chain can flag them, and
    // enabling comes last, once the chain is complete. Only flags that are TRUE produce a call, so
    // S1 gets SKIP, S2 gets PAUSE and S3 gets none. Queue and agent are joined again into
    // 'SCOTT.Q1, AG'.
    EXPECT_EQ(Script(e).toStdString(),
              "begin\n"
              "  sys.dbms_scheduler.create_chain(chain_name          => 'C2');\n"
              "  sys.dbms_scheduler.define_chain_step(chain_name => 'C2', step_name => 'S1', program_name => 'SCOTT.P1');\n"
              "  sys.dbms_scheduler.define_chain_event_step(chain_name => 'C2', step_name => 'S2', event_schedule_name => 'SCOTT.EVERY_HOUR');\n"
              "  sys.dbms_scheduler.define_chain_event_step(chain_name => 'C2', step_name => 'S3', event_condition => "
              "'tab.user_data.k = ''X''', queue_spec => 'SCOTT.Q1, AG');\n"
              "  sys.dbms_scheduler.alter_chain(chain_name => 'C2', step_name => 'S1', attribute => 'SKIP', value => true);\n"
              "  sys.dbms_scheduler.alter_chain(chain_name => 'C2', step_name => 'S2', attribute => 'PAUSE', value => true);\n"
              "  sys.dbms_scheduler.define_chain_rule(chain_name => 'C2', condition => 'S1 COMPLETED', action => 'END', rule_name => 'R1', "
              "comments => 'Don''t wait');\n"
              "  sys.dbms_scheduler.enable(name => 'C2');\n"
              "end;\n/");
    Close(e);
}

TEST_F(ChainEditorTest, TheHiddenEditorsBlockMakesTheChainAgainEqual)
{
    Exec(QLatin1String(kNightly));
    auto* before = Open(QStringLiteral("SCOTT"), QStringLiteral("NIGHTLY"));
    ASSERT_NE(before, nullptr);
    // Copied as text now, because this editor is closed and the chain dropped before the
    // comparison.
    const QStringList shown = Everything(before);
    Close(before);

    QString ddl;
    {
        // Created without a parent, so the pointer owns the editor and destroys it at the end of
        // this block, before the chain is dropped. Only the script text outlives it.
        std::unique_ptr<TFrmTemplateObjectEditor> hidden(UObjectEditors::GetObjectEditorFrm(igChain, QString(), nullptr));
        // This editor is not opened through OpenObjectEditor, so the owner, name and kind are
        // filled in by hand before LoadData runs.
        hidden->ObjectOwner = QStringLiteral("SCOTT");
        hidden->ObjectName = QStringLiteral("NIGHTLY");
        hidden->ft = igChain;
        hidden->LoadData(true);
        // The script is built from the loaded tables, so loading has to finish before the SQL mode
        // is switched on.
        ASSERT_TRUE(hidden->WaitForLoadData());
        hidden->bSQLModeClick();
        ddl = hidden->SMSQLWin->Text();
    }
    EXPECT_TRUE(ddl.contains(QLatin1String("define_chain_event_step"))) << ddl.toStdString();
    Exec(QStringLiteral("begin dbms_scheduler.drop_chain('NIGHTLY'); end;"));
    // Proves the chain is really gone, so that what is loaded later can only come from the
    // generated block.
    EXPECT_EQ(One(QStringLiteral("select count(*) from all_scheduler_chains")), QStringLiteral("0"));
    QString block = ddl;
    // The script ends in "end;", a line break and "/". The slash is a client tool's run command
    // and not PL/SQL, so the last two characters are cut and the block ends at "end;".
    block.chop(2);   // the "/" line
    Exec(block);
    auto* after = Open(QStringLiteral("SCOTT"), QStringLiteral("NIGHTLY"));
    ASSERT_NE(after, nullptr);
    // The comparison includes the rule whose name the server generated, so that name has to come
    // back unchanged as well.
    EXPECT_EQ(Everything(after), shown) << Everything(after).join(u'\n').toStdString() << "\n---\n" << shown.join(u'\n').toStdString();
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();
    Close(after);
}

TEST_F(ChainEditorTest, ANewChainIsAppliedAndAnExistingOneIsRefused)
{
    Exec(QStringLiteral("begin dbms_scheduler.create_program('P1', 'PLSQL_BLOCK', 'null;'); end;"));
    auto* e = Open(QString(), QString(), true);
    ASSERT_NE(e, nullptr);
    // Typed as the user does: the name, then the comment.
    e->DBVertGridChain->setCurrentIndex(e->DBVertGridChain->model()->index(0, grid::VertGridDataColumn));
    QTest::keyClick(e->DBVertGridChain, Qt::Key_F2);
    // The line edit exists only while a cell is being edited, so it is looked up after F2 and
    // checked before keys are sent to it.
    auto* editor = e->DBVertGridChain->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("fresh"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets pending events run after Return, so the typed name is settled before Set edits the same
    // table.
    QCoreApplication::processEvents();
    Set(e->MT_Chain, "COMMENTS", QStringLiteral("Made here"));
    Server->ClearLog();
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([e] { return e->bLoadDataComplete; }));
    EXPECT_TRUE(e->ApplySucceeded());
    EXPECT_FALSE(e->bNewObject);
    // Asks the dictionary directly, independently of what the editor shows. The name typed as
    // "fresh" is stored as FRESH, and the chain is enabled although the test never touched that
    // box.
    EXPECT_EQ(One(QStringLiteral("select enabled || '/' || comments from all_scheduler_chains where chain_name = 'FRESH'")),
              QStringLiteral("TRUE/Made here"));
    EXPECT_EQ(Shown(e->DBVertGridChain),
              (QStringList{"Name=FRESH", "Enabled=[x]", "Rule set name=", "Evaluation interval=", "Comments=Made here"}));
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Texts().join(u'\n').toStdString();

    // Applied again, the chain exists: the server says so and the statement is marked.
    QTest::mouseClick(e->bApply, Qt::LeftButton);
    // After the first apply the editor still holds FRESH, so the same create block meets an
    // existing chain and fails.
    EXPECT_FALSE(e->ApplySucceeded());
    EXPECT_TRUE(e->ErrorInScript);
    EXPECT_TRUE(Ui.Texts().join(u'\n').contains(QLatin1String("ORA-27477"))) << Ui.Texts().join(u'\n').toStdString();
    Ui.Messages.clear();
    Close(e);
}

TEST_F(ChainEditorTest, AMissingChainBecomesANewOne)
{
    // The quotes keep the mixed case of the name, which the message then shows without them.
    auto* e = Open(QStringLiteral("SCOTT"), QStringLiteral("\"Nope\""));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Ui.Texts(), QStringList{QStringLiteral("DBMS_Scheduler.Chain Nope not found in database")});
    Ui.Messages.clear();
    // The editor stays open as if for a new chain: the requested name is not carried over, Enabled
    // is on and there are no steps.
    EXPECT_TRUE(e->bNewObject);
    EXPECT_EQ(Shown(e->DBVertGridChain), (QStringList{"Name=", "Enabled=[x]", "Rule set name=", "Evaluation interval=", "Comments="}));
    EXPECT_TRUE(Shown(e->DBGridEhSteps).isEmpty());
    Close(e);
}

} // namespace
