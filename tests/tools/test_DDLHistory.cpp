// The DDL history window on a stand-in server of the test's own: the script it generates for the
// choices of the Options page, the triggers and table it makes at database and schema level and
// what they capture, the journal, Truncate, the drops, and the refusals.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>

#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/IniFiles.h"
#include "support/ScriptedUI.h"
#include "support/ShellForms.h"
#include "support/Waiting.h"
#include "tools/UFrmDDLHistory.h"

namespace {

// The fixture gives each test one open DDL history window, W, on a server of its own name. A test
// sets the window's controls, clicks a button, and then compares two things: Said(), the messages
// shown since it was last asked, and Journal(), the rows the window's query holds. SQL that the
// triggers should capture, or that checks the dictionary, goes through Exec() and Value(), outside
// the window.
class DDLHistory : public ::testing::Test {
protected:
    // The order matters. The server must exist before a session can name it, and the users log on
    // before the main session connects, so that the load it starts can already find them. If an
    // ASSERT fails here, Google Test skips the test body but still runs TearDown().
    void SetUp() override
    {
        Name = testsupport::UniqueServerName(QStringLiteral("ddlh"));
        Server = testsupport::CreateShellForms(Name, Programs.path());
        // The users the lists offer: each exists once it has logged on.
        for (const char* u : {"ann", "bob", "cid", "hr"}) Session(QString::fromLatin1(u));
        // The main form is really shown because the tests ask isVisible() of controls in W, and Qt
        // answers false as long as an ancestor is hidden.
        FrmMain->show();
        DM->OraSessionMain->Connect();
        // The window is opened after the background load has ended, since its user lists depend on
        // that load; the check for HR below confirms that the names have arrived.
        ASSERT_TRUE(testsupport::WaitUntil([] { return !DM->BackgroundLoadRunning(); }));
        W = testsupport::OpenNewWindow<TFrmDDLHistory>(FrmMain->findChild<QAction*>(QStringLiteral("DDLHistory1")));
        ASSERT_NE(W, nullptr);
        ASSERT_TRUE(DM_SPR->UsersList.contains(QStringLiteral("HR")));
        ASSERT_EQ(W->PCDDLHistory->currentWidget(), W->TSOptions);
    }
    void TearDown() override
    {
        // The extra sessions close first, while the shell forms and the server they were opened
        // against still exist.
        Sessions.clear();
        testsupport::DestroyShellForms(Name);
    }

    // A session of the user (password as name), kept until the test ends.
    dac::TOraSession* Session(const QString& user)
    {
        // A call opens a new session even for a user who has one already, which lets a test cause
        // a fresh logon. The returned pointer stays good while Sessions grows, because the vector
        // moves the unique_ptrs and not the sessions.
        auto s = std::make_unique<dac::TOraSession>();
        s->SetServer(QStringLiteral("standin:") + Name);
        s->SetUsername(user);
        s->SetPassword(user);
        s->Connect();
        Sessions.push_back(std::move(s));
        return Sessions.back().get();
    }
    static void Exec(dac::TOraSession* s, const QString& sql)
    {
        // The commit leaves nothing pending in the session, so the window, which reads through
        // another session, can see the result.
        s->ExecSQL(sql);
        s->Commit();
    }
    QString Value(const QString& sql)
    {
        // Gives the first column as text: the loop returns on its first pass. Callers use queries
        // that yield one row, such as a count(*), and compare with a string, so a count of two is
        // "2".
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(sql);
        q.Open();
        for (db::TField* f : q.Fields()) return f->AsString();
        return QString();
    }
    void Tick(std::initializer_list<QCheckBox*> boxes)
    {
        // Ticks the boxes given and leaves the others as they are; it does not clear earlier
        // choices.
        for (QCheckBox* b : boxes) b->setChecked(true);
    }
    // The journal as "DDL_TYPE OBJECT_TYPE OWNER.OBJECT_NAME USER_NAME", in id order.
    QStringList Journal()
    {
        // This is the window's own dataset, so reading the journal moves the cursor to the end. A
        // caller that needs a particular row afterwards has to position it again.
        dac::TOraQuery* q = W->Q_DDLHistory;
        EXPECT_TRUE(q->Active());
        QStringList out;
        // An ASSERT cannot be used in a function that returns a value, so an inactive query is
        // reported by the EXPECT and then answered with an empty list.
        if (!q->Active()) return out;
        // A logon has no object: with empty type, owner and name the pattern gives "LOGON  . HR"
        // with two blanks, and simplified() turns it into "LOGON . HR", the form the tests expect.
        for (q->First(); !q->Eof(); q->Next())
            out << QStringLiteral("%1 %2 %3.%4 %5")
                       .arg(q->FieldByName(QStringLiteral("DDL_TYPE"))->AsString(), q->FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString(),
                            q->FieldByName(QStringLiteral("OWNER"))->AsString(), q->FieldByName(QStringLiteral("OBJECT_NAME"))->AsString(),
                            q->FieldByName(QStringLiteral("USER_NAME"))->AsString())
                       .simplified();
        return out;
    }
    void ShowJournal(const QString& owner)
    {
        // The owner is set before the page is shown, so that the load uses it. Changing to the
        // journal page loads the rows; if the page is already in front, Qt signals no change, and
        // the Refresh button has to do it.
        W->CBDDLJournalOwner->setCurrentText(owner);
        if (W->PCDDLHistory->currentWidget() != W->TSJournal) W->PCDDLHistory->setCurrentWidget(W->TSJournal);
        else W->bRefresh->click();
    }
    // The texts shown since the last call, and nothing else pending.
    QStringList Said()
    {
        // The list is copied before it is cleared. The pending count catches the opposite mistake:
        // an answer queued for a question that was never asked.
        const QStringList t = Ui.Texts();
        Ui.Messages.clear();
        EXPECT_EQ(Ui.PendingAnswers(), 0);
        return t;
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Programs;
    QString Name;
    std::shared_ptr<dac::standin::TStandinServer> Server;
    // Filled in the order of the logons in SetUp(), so index 3 is HR's session; the script test
    // relies on that position.
    std::vector<std::unique_ptr<dac::TOraSession>> Sessions;
    // Not owned by the fixture. Once a test has closed the window, this pointer must not be used
    // again.
    TFrmDDLHistory* W = nullptr;
};

} // namespace

TEST_F(DDLHistory, TheScriptFollowsTheChoices)
{
    struct TCase {
        const char* Name;
        // Runs on a window that the loop below has put back to a fixed starting state, so a case
        // sets just what differs from it.
        std::function<void(TFrmDDLHistory*)> Choose;
        QStringList Has;
        QStringList HasNot;
    };
    // The patterns use plain line feeds, because the script is converted before the comparison. A
    // slash line stands between two triggers: the case with one trigger must not contain it, and
    // the case with both kinds expects "end;", the slash, an empty line and the second trigger.
    const TCase cases[] = {
        {"logoff only",
         [](TFrmDDLHistory* w) { w->CBLogOff->setChecked(true); },
         {"create or replace trigger SCOTT.trg_ddl_history_before\n before logoff\n on database\ndeclare",
          "  exception when others then null;\nend;"},
         {"trg_ddl_history_after", "ora_dict_obj_not in", "if ora_dict_obj_owner", "ORA_TEMP_", "\n/\n"}},
        {"create with the exclusion block",
         [](TFrmDDLHistory* w) { w->CBCreate->setChecked(true); },
         {"create or replace trigger SCOTT.trg_ddl_history_after\n after create\n on database\n",
          "then\n  return;\nend if;", "substr(ora_dict_obj_name, 1, 9) = 'ORA_TEMP_'"},
         {"trg_ddl_history_before"}},
        {"create without the exclusion block",
         [](TFrmDDLHistory* w) {
             w->CBCreate->setChecked(true);
             // The loop ticks this box before each case, so it has to be taken off here to see the
             // script without the ORA_TEMP_ test.
             w->CBIgnoreSystemAndTemporaryOperations->setChecked(false);
         },
         {" after create\n"},
         {"ORA_TEMP_"}},
        {"both kinds",
         [](TFrmDDLHistory* w) {
             // Logoff goes to the "before" trigger and the ten other remaining events to the
             // "after" trigger, so this choice yields both in one script.
             w->btnAll->click();
             w->CBStartup->setChecked(false);
             w->CBShutdown->setChecked(false);
             w->CBServerError->setChecked(false);
         },
         {" before logoff\n", " after alter or create or drop or logon or grant or revoke or analyze or comment or rename or truncate\n",
          "end;\n/\n\ncreate or replace trigger SCOTT.trg_ddl_history_after"},
         {"startup", "shutdown", "servererror"}},
        {"three monitored users in list order",
         [](TFrmDDLHistory* w) {
             // Ticked as CID, ANN, BOB on purpose: the script must name them as 'ANN', 'BOB',
             // 'CID', in the order of the list and not of the clicks.
             w->CBDrop->setChecked(true);
             for (const char* u : {"CID", "ANN", "BOB"})
                 w->CheckListBoxUsersForMonitoring->findItems(QString::fromLatin1(u), Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
         },
         {"if ora_dict_obj_owner not in ('ANN', 'BOB', 'CID') then return; end if;"},
         {}},
        {"schema level",
         [](TFrmDDLHistory* w) {
             w->CBCreate->setChecked(true);
             // The tick is made before the change to schema level hides the list. It stays set,
             // yet the script must have no "not in (" condition, since monitored users count at
             // database level.
             w->CheckListBoxUsersForMonitoring->item(0)->setCheckState(Qt::Checked);
             w->RBLevelSchema->click();
             w->CBLevelSchemaUsersList->setCurrentText(QStringLiteral("hr"));
         },
         {"create or replace trigger HR.trg_ddl_history_after\n after create\n on HR.schema\n",
          "insert into HR.ddl_history(", "HR.seq_ddl_history.nextval,"},
         {"not in (", "SCOTT"}},
        {"startup kept while hidden",
         [](TFrmDDLHistory* w) {
             // In contrast to the monitored users, a startup tick made before its box is hidden
             // still counts, and ends up in the schema trigger.
             w->CBStartup->setChecked(true);
             w->RBLevelSchema->click();
             w->CBLevelSchemaUsersList->setCurrentText(QStringLiteral("SCOTT"));
         },
         {" after startup\n on SCOTT.schema\n"},
         {}},
    };
    // The pass without the tables must come first, because the second one creates them and nothing
    // removes them. The seven cases thus run fourteen times.
    for (bool table : {false, true}) {
        // A single id column is enough: generating the script depends on whether the table exists,
        // not on its shape. HR gets one as well, because one case writes into HR's schema.
        if (table) Exec(DM->OraSessionMain, QStringLiteral("create table ddl_history (id number)"));
        if (table) Exec(Sessions[3].get(), QStringLiteral("create table ddl_history (id number)"));   // HR's
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (table ? " with the table" : " without the table"));
            // The previous case may have left the window at schema level with a hidden startup
            // tick. This button must clear that one too: the second pass begins with "logoff
            // only", which would fail on a leftover "after" trigger.
            W->btnNone->click();
            W->CBIgnoreSystemAndTemporaryOperations->setChecked(true);
            W->RBLevelDatabase->click();
            for (int r = 0; r < W->CheckListBoxUsersForMonitoring->count(); ++r)
                W->CheckListBoxUsersForMonitoring->item(r)->setCheckState(Qt::Unchecked);
            c.Choose(W);
            EXPECT_EQ(W->CBStartup->isVisible(), W->RBLevelDatabase->isChecked());
            EXPECT_EQ(W->CheckListBoxUsersForMonitoring->isVisible(), W->RBLevelDatabase->isChecked());
            EXPECT_EQ(W->CBLevelSchemaUsersList->isVisible(), W->RBLevelSchema->isChecked());
            // The texts' lines end with CR LF, as do the joins between them.
            const QString crlf = W->GenerateTriggersScript();
            // Taking out each CR LF pair must leave no line feed behind. A text such as "a\r\nb\n"
            // would become "ab\n" and fail.
            EXPECT_FALSE(QString(crlf).replace(QLatin1String("\r\n"), QString()).contains(u'\n'));
            const QString script = QString(crlf).replace(QLatin1String("\r\n"), QLatin1String("\n"));
            for (const QString& h : c.Has) EXPECT_TRUE(script.contains(h)) << h.toStdString() << "\n" << script.toStdString();
            for (const QString& h : c.HasNot) EXPECT_FALSE(script.contains(h)) << h.toStdString();
            const QString owner = W->RBLevelSchema->isChecked() ? W->CBLevelSchemaUsersList->currentText().toUpper() : QStringLiteral("SCOTT");
            // The first two checks look for the owner's own table and sequence, the next two for
            // any at all. With the tables present, the latter also catch a "create" under some
            // other owner.
            EXPECT_EQ(script.contains(QStringLiteral("create table %1.ddl_history(").arg(owner)), !table);
            EXPECT_EQ(script.contains(QStringLiteral("create sequence %1.seq_ddl_history;").arg(owner)), !table);
            EXPECT_EQ(script.contains(QLatin1String("create table ")), !table);
            EXPECT_EQ(script.contains(QLatin1String("create sequence ")), !table);
            if (!table) {
                EXPECT_TRUE(script.contains(QLatin1String("  owner varchar2(128),\n  object_name varchar2(128),"))) << script.toStdString(); }
        }
    }
    // Generating a script is silent, in all fourteen runs.
    EXPECT_TRUE(Said().isEmpty());
}

TEST_F(DDLHistory, RefusalsNameWhatIsWrong)
{
    // Nothing ticked: "Show SQL" and Create refuse alike.
    emit W->LabelShowSQL->linkActivated(QStringLiteral("#"));
    W->bCreateTrigger->click();
    // One message from the link and one from the button, with the same words.
    EXPECT_EQ(Said(), QStringList({"Please choose events for trigger.", "Please choose events for trigger."}));
    // With an event, "Show SQL" shows the script, read-only.
    W->CBLogOn->setChecked(true);
    QString shown;
    // The handler runs while the dialog is open. An ASSERT in it leaves just the lambda, so
    // "shown" would stay empty and the check after the dialog would fail as well.
    Ui.OnDialog([&](QDialog* d) {
        auto* memo = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"));
        ASSERT_NE(memo, nullptr);
        shown = memo->Text();
        EXPECT_TRUE(memo->isReadOnly());
    });
    emit W->LabelShowSQL->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(shown.contains(QLatin1String(" after logon"))) << shown.toStdString();
    // A dialog is recorded among the messages too; without this, the next Said() would return it
    // along with the refusal.
    Ui.Messages.clear();
    W->CBLogOn->setChecked(false);
    // A typed schema that is no user.
    W->CBCreate->setChecked(true);
    W->RBLevelSchema->click();
    // The combo box takes typed text, so a name that is not in its list reaches the Create button.
    W->CBLevelSchemaUsersList->setCurrentText(QStringLiteral("nobody"));
    W->bCreateTrigger->click();
    EXPECT_EQ(Said(), QStringList{"The schema \"nobody\" is not a user of the database."});
    // Text with a quote and further SQL gets the same refusal and is repeated unchanged in the
    // message. The count of triggers after it shows that neither attempt created anything.
    W->CBLevelSchemaUsersList->setCurrentText(QStringLiteral("x'); drop table emp; --"));
    W->bCreateTrigger->click();
    EXPECT_EQ(Said(), QStringList{"The schema \"x'); drop table emp; --\" is not a user of the database."});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_triggers where trigger_name like 'TRG_DDL%'")), QStringLiteral("0"));
    // A journal owner without the table: the error and the query.
    ShowJournal(QStringLiteral("ann"));
    const QStringList said = Said();
    // Guards the index below. Beginning and end are compared separately, which leaves open what
    // stands between the error and the query; the typed "ann" appears there as ANN.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QLatin1String("ORA-00942: table or view does not exist"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QLatin1String("\nselect * from ANN.ddl_history"))) << said[0].toStdString();
    // A journal owner that is neither a user nor a plain name.
    ShowJournal(QStringLiteral("a b"));
    EXPECT_EQ(Said(), QStringList{"The owner \"a b\" is not a user of the database."});
}

TEST_F(DDLHistory, DatabaseLevelCapturesEveryonesDDLAndLogons)
{
    // Logoff makes the "before" trigger and the other three events share the "after" one, hence
    // the plural in the message and the count of two valid objects.
    Tick({W->CBCreate, W->CBGrant, W->CBLogOn, W->CBLogOff});
    W->bCreateTrigger->click();
    EXPECT_EQ(Said(), QStringList{"Triggers created"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_objects where owner = 'SCOTT' and object_name like 'TRG_DDL_HISTORY%' and status = 'VALID'")),
              QStringLiteral("2"));
    // Kept in a variable because the journal's DDL_SCRIPT and the script dialog must both return
    // this text exactly.
    const QString create = QStringLiteral("create table cap_t (id number, note varchar2(100))");
    Exec(DM->OraSessionMain, create);
    Exec(DM->OraSessionMain, QStringLiteral("grant select on cap_t to hr"));
    // The HR session from SetUp() logged on before the trigger existed and left no row. This new
    // one produces the "LOGON . HR" entry, ahead of the table it creates.
    dac::TOraSession* hr = Session(QStringLiteral("hr"));
    Exec(hr, QStringLiteral("create table hr_t (id number)"));
    ShowJournal(QStringLiteral("SCOTT"));
    EXPECT_EQ(Journal(), QStringList({"CREATE TABLE SCOTT.CAP_T SCOTT", "GRANT OBJECT PRIVILEGE SCOTT.CAP_T SCOTT",
                                      "LOGON . HR", "CREATE TABLE HR.HR_T HR"}));
    // Journal() has run to the end of the query. The first row is needed both for the two fields
    // below and for the dialog, which shows the script of the current row.
    W->Q_DDLHistory->First();
    EXPECT_EQ(W->Q_DDLHistory->FieldByName(QStringLiteral("DDL_SCRIPT"))->AsString(), create);
    EXPECT_EQ(W->Q_DDLHistory->FieldByName(QStringLiteral("COMP_IP"))->AsString(), QStringLiteral("127.0.0.1"));
    // The script cell's button shows it.
    Ui.OnDialog([&](QDialog* d) {
        auto* memo = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"));
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Text(), create);
        EXPECT_TRUE(memo->isReadOnly());
    });
    W->DDLScriptEditButtonClick();
    EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")).size(), 1);
    Ui.Messages.clear();
    // The filter row has a cell over every column but the script's.
    grid::TDBGridEh* g = W->DBGridDDLHistory;
    auto* scriptCell = g->findChild<QLineEdit*>(QStringLiteral("STFilter_DDL_SCRIPT"));
    auto* ownerCell = g->findChild<QLineEdit*>(QStringLiteral("STFilter_OWNER"));
    ASSERT_TRUE(scriptCell && ownerCell);
    // Asked relative to the grid, so the answer depends on the cell's own state and not on what
    // lies above the grid.
    EXPECT_FALSE(scriptCell->isVisibleTo(g));
    EXPECT_TRUE(ownerCell->isVisibleTo(g));
    // The second trigger catches the logoff.
    hr->Disconnect();
    W->bRefresh->click();
    // Four rows were there before, so the logoff is at index 4. If it were missing, value() would
    // return an empty string and the comparison would fail without a bad index.
    EXPECT_EQ(Journal().value(4), QStringLiteral("LOGOFF . HR"));

    // Truncate asks twice; a No keeps the rows.
    Ui.Answer(vcl::IDYES);
    Ui.Answer(vcl::IDNO);
    // Yes to the first question and No to the second: all five rows must still be there.
    W->Button1->click();
    EXPECT_EQ(Journal().size(), 5);
    Ui.Answer(vcl::IDYES);
    Ui.Answer(vcl::IDYES);
    W->Button1->click();
    // Two questions from the refused attempt, two from the confirmed one, and a single closing
    // message, since the refused attempt ends without one.
    EXPECT_EQ(Said(), QStringList({"Truncate table SCOTT.ddl_history?", "Do you really want to truncate the table SCOTT.ddl_history?",
                                   "Truncate table SCOTT.ddl_history?", "Do you really want to truncate the table SCOTT.ddl_history?",
                                   "Table truncated"}));
    EXPECT_TRUE(Journal().isEmpty());

    // Drop Trigger: both, then none.
    Ui.Answer(vcl::IDYES);
    W->bDropTrigger->click();
    Ui.Answer(vcl::IDYES);
    W->bDropTrigger->click();
    // The question comes before the search for triggers, so the second click asks as well and then
    // reports that there are none.
    EXPECT_EQ(Said(), QStringList({"Drop triggers trg_ddl_history_before and trg_ddl_history_after?", "Triggers dropped",
                                   "Drop triggers trg_ddl_history_before and trg_ddl_history_after?", "Triggers not found"}));
    // The create event was captured until now. With the triggers gone this statement leaves no
    // row, while the history table itself remains and can still be read.
    Exec(DM->OraSessionMain, QStringLiteral("create table after_drop (id number)"));
    W->bRefresh->click();
    EXPECT_TRUE(Journal().isEmpty());
}

TEST_F(DDLHistory, SchemaLevelPutsEverythingIntoTheSchemaAndCapturesItsUserOnly)
{
    W->CBCreate->setChecked(true);
    W->RBLevelSchema->click();
    W->CBLevelSchemaUsersList->setCurrentText(QStringLiteral("hr"));
    // One event means one trigger, so the message is in the singular. The schema was typed in
    // lower case and must come out as HR in the dictionary.
    W->bCreateTrigger->click();
    EXPECT_EQ(Said(), QStringList{"Trigger created"});
    EXPECT_EQ(Value(QStringLiteral("select owner || '.' || table_name from all_tables where table_name = 'DDL_HISTORY'")), QStringLiteral("HR.DDL_HISTORY"));
    EXPECT_EQ(Value(QStringLiteral("select owner || ' ' || base_object_type || ' ' || table_owner || ' ' || status from all_triggers"
                                   " where trigger_name = 'TRG_DDL_HISTORY_AFTER'")),
              QStringLiteral("HR SCHEMA HR ENABLED"));
    Exec(Session(QStringLiteral("hr")), QStringLiteral("create view hr_v as select 1 x from dual"));
    Exec(DM->OraSessionMain, QStringLiteral("create table scott_t (id number)"));
    ShowJournal(QStringLiteral("HR"));
    // HR's view is recorded and SCOTT's table is not. The logon of the new HR session leaves no
    // row either, because just the create event was ticked.
    EXPECT_EQ(Journal(), QStringList({"CREATE VIEW HR.HR_V HR"}));

    // Show existing triggers: the one there is.
    QString shown;
    Ui.OnDialog([&](QDialog* d) { shown = d->findChild<editor::TSyntaxMemo*>(QStringLiteral("SynMemo1"))->Text(); });
    W->bShowExistingTriggers->click();
    EXPECT_EQ(Ui.Texts(QStringLiteral("dialog")).size(), 1);
    Ui.Messages.clear();
    // The source names the trigger in lower case: so does the head.
    EXPECT_TRUE(shown.startsWith(QLatin1String("create or replace trigger HR.trg_ddl_history_after\n after create\n on HR.schema\n")))
        << shown.toStdString();
    // The trigger's source may or may not bring its own final line feed, so both endings are
    // accepted: a slash on its own line, then an empty line.
    EXPECT_TRUE(shown.endsWith(QLatin1String("end;\r\n/\r\n\r\n")) || shown.endsWith(QLatin1String("end;\n\r\n/\r\n\r\n")))
        << shown.toStdString();

    // Dropping the table drops the schema's trigger first, so that HR's DDL goes on.
    Ui.Answer(vcl::IDYES);
    W->bDropDDLHistoryTable->click();
    const QStringList said = Said();
    // The question is the one message: a successful drop of the table is not announced. The table,
    // its sequence and the trigger must all be gone afterwards.
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_TRUE(said[0].startsWith(QLatin1String("Drop table HR.ddl_history?"))) << said[0].toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_objects where owner = 'HR' and object_name in"
                                   " ('DDL_HISTORY', 'SEQ_DDL_HISTORY', 'TRG_DDL_HISTORY_AFTER')")),
              QStringLiteral("0"));
    Exec(Session(QStringLiteral("hr")), QStringLiteral("create table hr_after (id number)"));
    Ui.Answer(vcl::IDYES);
    W->bDropTrigger->click();
    EXPECT_EQ(Said(), QStringList({"Drop triggers trg_ddl_history_before and trg_ddl_history_after?", "Triggers not found"}));
    // Nothing there: Show existing triggers says so.
    W->bShowExistingTriggers->click();
    EXPECT_EQ(Said(), QStringList{"Triggers not found"});
}

TEST_F(DDLHistory, OneTriggerDroppedReportsTheSingularAndAnInvalidOneIsDroppedAtOnce)
{
    W->CBLogOff->setChecked(true);
    W->bCreateTrigger->click();
    EXPECT_EQ(Said(), QStringList{"Trigger created"});
    Ui.Answer(vcl::IDYES);
    W->bDropTrigger->click();
    EXPECT_EQ(Said(), QStringList({"Drop triggers trg_ddl_history_before and trg_ddl_history_after?", "Trigger dropped"}));

    // A ddl_history table of another make: the trigger's insert does not compile.
    Exec(DM->OraSessionMain, QStringLiteral("drop table ddl_history"));
    // Since a ddl_history table exists, the script does not create one, and the trigger is
    // compiled against these two columns.
    Exec(DM->OraSessionMain, QStringLiteral("create table ddl_history (id number, note varchar2(10))"));
    // Clears the logoff tick from the first half, so that the "after" trigger is the only one
    // attempted.
    W->btnNone->click();
    W->CBCreate->setChecked(true);
    W->bCreateTrigger->click();
    const QStringList said = Said();
    // One message means that no "Trigger created" came with it. The count below is zero because
    // the "before" trigger was dropped earlier and the broken one was removed at once.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QLatin1String("SCOTT.TRG_DDL_HISTORY_AFTER was dropped: it compiled with errors"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QLatin1String("Line "))) << said[0].toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from all_triggers where trigger_name like 'TRG_DDL%'")), QStringLiteral("0"));
    // DDL goes on.
    Exec(DM->OraSessionMain, QStringLiteral("create table still_works (id number)"));
}

TEST_F(DDLHistory, TheJournalOwnerChosenLastWinsWhenTheWindowOpensAgain)
{
    EXPECT_EQ(W->CBDDLJournalOwner->currentText(), QStringLiteral("SCOTT"));
    // The choice is made without loading the journal: closing the window must be enough to keep
    // it.
    W->CBDDLJournalOwner->setCurrentText(QStringLiteral("HR"));
    W->parentWidget()->close();
    // The old window has to be gone before the next one opens, so that the new one starts from
    // what the old one stored.
    ASSERT_TRUE(testsupport::WaitUntil([] { return FrmMain->MdiArea()->subWindowList().isEmpty(); }));
    auto* again = testsupport::OpenNewWindow<TFrmDDLHistory>(FrmMain->findChild<QAction*>(QStringLiteral("DDLHistory1")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CBDDLJournalOwner->currentText(), QStringLiteral("HR"));
    // What the window kept goes with the test.
    rtl::TIniFile ini(FrmMain->IniPropStorageEh.IniFileName);
    // A section left behind could make HR the starting owner of a later window, and the first
    // check of this test expects SCOTT.
    ini.EraseSection(QStringLiteral("FrmDDLHistory.PropStorageEhDDLHistory"));
    ini.UpdateFile();
}
