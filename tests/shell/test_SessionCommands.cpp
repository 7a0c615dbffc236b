// The Session menu and the DBA menu's "Alter System" on a stand-in server: the fixed statements
// with their question and report, the current schema, rolling migration, the menu's states, SQL
// trace and its file, and the edition switch over the program's sessions.

#include <QMenu>
#include <QTimer>

#include "MainWindowFixture.h"
#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "shell/UFrmMain.h"

using namespace mainwindowtest;
using dac::standin::TStandinAnswer;

namespace {

class SessionCommands : public TMainWindowFixture {
protected:
    static QStringList Captions(QMenu* menu)
    {
        QStringList r;
        for (QAction* a : menu->actions()) r << a->text();
        return r;
    }
    // The stand-in's number of a session.
    static int Sid(dac::TOraSession* s)
    {
        return UDM::SelectSQLCommandDM(QStringLiteral("select sys_context('USERENV', 'SID') from dual"), {}, {}, s).toInt();
    }
    static QString Edition(dac::TOraSession* s)
    {
        return UDM::SelectSQLCommandDM(QStringLiteral("select sys_context('USERENV', 'SESSION_EDITION_NAME') from dual"),
                                       {}, {}, s);
    }
    // The sessions a statement was executed on, in order.
    QList<int> SentOn(const QString& statement) const
    {
        QList<int> r;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text == statement) r << e.SessionId;
        return r;
    }
    static QString Text(const char* name) { return DM->TS->TextsCollection()->GetText(QString::fromLatin1(name)); }
};

TEST_F(SessionCommands, EveryFixedItemAsksRunsItsStatementOnItsSessionAndReports)
{
    Server->OnMatch(QStringLiteral("^ALTER (SYSTEM|SESSION (ADVISE|ENABLE|DISABLE))"), TStandinAnswer::Done());
    const struct {
        const char* Item;
        const char* Statement;
    } items[] = {
        {"AlterSessionAdviceCommit2", "ALTER SESSION ADVISE COMMIT"},
        {"AlterSessionAdviceRollback1", "ALTER SESSION ADVISE ROLLBACK"},
        {"AlterSessionAdviceNothing1", "ALTER SESSION ADVISE NOTHING"},
        {"AlterSessionEnableCommitInProcedure1", "ALTER SESSION ENABLE COMMIT IN PROCEDURE"},
        {"AlterSessionDisableCommitInProcedure1", "ALTER SESSION DISABLE COMMIT IN PROCEDURE"},
        {"AlterSessionEnableGuard1", "ALTER SESSION ENABLE GUARD"},
        {"AlterSessionDisableGuard1", "ALTER SESSION DISABLE GUARD"},
        {"AlterSystemCheckpoint1", "ALTER SYSTEM CHECKPOINT"},
        {"AlterSystemCheckpointGlobal1", "ALTER SYSTEM CHECKPOINT GLOBAL"},
        {"AlterSystemCheckpointLocal1", "ALTER SYSTEM CHECKPOINT LOCAL"},
        {"AlterSystemCheckDatafiles1", "ALTER SYSTEM CHECK DATAFILES"},
        {"AlterSystemCheckDatafilesGlobal1", "ALTER SYSTEM CHECK DATAFILES GLOBAL"},
        {"AlterSystemCheckDatafilesLocal1", "ALTER SYSTEM CHECK DATAFILES LOCAL"},
        {"AlterSystemEnableDistributedRecovery1", "ALTER SYSTEM ENABLE DISTRIBUTED RECOVERY"},
        {"AlterSystemDisableDistributedRecovery1", "ALTER SYSTEM DISABLE DISTRIBUTED RECOVERY"},
        {"AlterSystemFlushSharedPool1", "ALTER SYSTEM FLUSH SHARED_POOL"},
        {"AlterSystemFlushBufferCache1", "ALTER SYSTEM FLUSH BUFFER_CACHE"},
        {"AlterSystemQuiesceRestricted1", "ALTER SYSTEM QUIESCE RESTRICTED"},
        {"AlterSystemUnquiesce1", "ALTER SYSTEM UNQUIESCE"},
        {"AlterSystemSuspend1", "ALTER SYSTEM SUSPEND"},
        {"AlterSystemResume1", "ALTER SYSTEM RESUME"},
        {"AlterSystemRegister1", "ALTER SYSTEM REGISTER"},
        {"AlterSystemRollingMigrationStop1", "ALTER SYSTEM STOP ROLLING MIGRATION"},
    };
    // Every item reads as a word: the plain CHECKPOINT and CHECK DATAFILES items were ";".
    for (const auto& c : items) {
        const QString caption = Item(c.Item)->text();
        EXPECT_FALSE(caption.isEmpty()) << c.Item;
        EXPECT_TRUE(caption.front().isLetter()) << c.Item << ": " << caption.toStdString();
    }
    EXPECT_EQ(Item("AlterSystemCheckpoint1")->text(), QStringLiteral("Default"));
    EXPECT_EQ(Item("AlterSystemCheckDatafiles1")->text(), QStringLiteral("Default"));
    const int main = Sid(DM->OraSessionMain);
    // Without a window every statement runs on the main session; with one, ALTER SESSION runs
    // on the window's own session and the main session is left alone.
    for (bool window : {false, true}) {
        Ui.Messages.clear();
        TFrmSQLWindow* w = window ? OpenWindow() : nullptr;
        const int own = w ? Sid(w->OraSession1) : main;
        ASSERT_NE(own == main, window);
        for (const auto& c : items) {
            const QString statement = QString::fromLatin1(c.Statement);
            SCOPED_TRACE(c.Item);
            Server->ClearLog();
            Ui.Messages.clear();
            Ui.Answer(vcl::IDYES);
            Item(c.Item)->trigger();
            const bool alterSession = statement.startsWith(QLatin1String("ALTER SESSION"));
            EXPECT_EQ(SentOn(statement), QList<int>{alterSession ? own : main});
            ASSERT_EQ(Ui.Messages.size(), 2);
            EXPECT_EQ(Ui.Messages[0].Kind, "question");
            EXPECT_EQ(Ui.Messages[0].Text, "Do you really want to execute the command:\r\n" + statement + "\r\n?");
            EXPECT_EQ(Ui.Messages[1].Kind, "information");
            EXPECT_EQ(Ui.Messages[1].Text, "The command: \r\n" + statement + "\r\nexecuted.");
        }
    }

    // No sends nothing.
    Server->ClearLog();
    Ui.Messages.clear();
    Ui.Answer(vcl::IDNO);
    Item("AlterSystemCheckpoint1")->trigger();
    EXPECT_TRUE(SentOn(QStringLiteral("ALTER SYSTEM CHECKPOINT")).isEmpty());
    EXPECT_EQ(Ui.Texts().size(), 1);

    // A refusal: the statement, an empty line and the server's message; no report.
    Server->On(QStringLiteral("ALTER SYSTEM SUSPEND"), TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
    Ui.Messages.clear();
    Ui.Answer(vcl::IDYES);
    Item("AlterSystemSuspend1")->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{"ALTER SYSTEM SUSPEND\r\n\r\nORA-01031: insufficient privileges"});
    EXPECT_TRUE(Ui.Texts(QStringLiteral("information")).isEmpty());

    // Not logged on: said so, nothing asked or sent.
    DM->OraSessionMain->Disconnect();
    Server->ClearLog();
    Ui.Messages.clear();
    Item("AlterSystemCheckpoint1")->trigger();
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Ui.Messages[0].Text, "You haven't connected to database");
    EXPECT_TRUE(SentOn(QStringLiteral("ALTER SYSTEM CHECKPOINT")).isEmpty());
    EXPECT_EQ(Ui.PendingAnswers(), 0);
}

TEST_F(SessionCommands, CurrentSchemaFromTheUsersOrTyped)
{
    DM->OraSessionMain->ExecSQL(QStringLiteral("create user hr identified by hr"));
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_TRUE(w);
    QMenu* set = Menu("AlterSessionSet1");
    QMenu* schemas = Menu("AlterSessionSetCurrentSchema1");
    emit set->aboutToShow();
    const QStringList first = Captions(schemas);
    ASSERT_GE(first.size(), 3);
    EXPECT_EQ(first[0], "...");
    EXPECT_TRUE(first.contains("HR") && first.contains("SCOTT"));
    for (QAction* a : schemas->actions())
        EXPECT_TRUE(a->objectName().contains(QRegularExpression("^NAlterSessionSetCurrentSchema___item[0-9A-F]{32}$")))
            << a->objectName().toStdString();
    // Opened again: the same items, made anew.
    emit set->aboutToShow();
    EXPECT_EQ(Captions(schemas), first);
    const auto item = [&](const QString& caption) {
        for (QAction* a : schemas->actions())
            if (a->text() == caption) return a;
        return static_cast<QAction*>(nullptr);
    };
    const QString current = QStringLiteral("select sys_context('USERENV', 'CURRENT_SCHEMA') from dual");

    // A listed user: on the window's session only.
    Ui.Answer(vcl::IDYES);
    item("HR")->trigger();
    EXPECT_EQ(UDM::SelectSQLCommandDM(current, {}, {}, w->OraSession1), "HR");
    EXPECT_EQ(UDM::SelectSQLCommandDM(current, {}, {}), "SCOTT");
    EXPECT_EQ(Ui.Messages.value(0).Text, "Do you really want to execute the command:\r\nALTER SESSION SET CURRENT_SCHEMA = HR\r\n?");

    // "...": blanks are refused, Cancel sends nothing, a typed name goes as typed.
    Server->ClearLog();
    Ui.Messages.clear();
    Ui.AnswerInput(QStringLiteral("   "));
    item("...")->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{"The command \"ALTER SESSION SET CURRENT_SCHEMA\" required Schema name"});
    Ui.CancelInput();
    item("...")->trigger();
    EXPECT_TRUE(Server->Statements().filter(QStringLiteral("CURRENT_SCHEMA")).isEmpty());

    Ui.Messages.clear();
    Ui.AnswerInput(QStringLiteral(" scott "));
    Ui.Answer(vcl::IDYES);
    item("...")->trigger();
    EXPECT_EQ(UDM::SelectSQLCommandDM(current, {}, {}, w->OraSession1), "SCOTT");
    ASSERT_EQ(Ui.Messages.size(), 3);
    EXPECT_EQ(Ui.Messages[0].Caption, "ALTER SESSION SET CURRENT_SCHEMA");
    EXPECT_EQ(Ui.Messages[0].Text, "Schema name");

    // Quotes, blanks or ";" are not taken out: the question shows the statement, the server refuses.
    Ui.Messages.clear();
    Ui.AnswerInput(QStringLiteral("\"hr\"; drop"));
    Ui.Answer(vcl::IDYES);
    item("...")->trigger();
    const QString typed = QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = \"hr\"; drop");
    EXPECT_EQ(Ui.Messages.value(1).Text, "Do you really want to execute the command:\r\n" + typed + "\r\n?");
    ASSERT_EQ(Ui.Texts(QStringLiteral("errorwindow")).size(), 1);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow"))[0].startsWith(typed + "\r\n\r\nORA-"));
    EXPECT_EQ(UDM::SelectSQLCommandDM(current, {}, {}, w->OraSession1), "SCOTT");
}

TEST_F(SessionCommands, RollingMigrationQuotesTheVersionOnce)
{
    Server->OnMatch(QStringLiteral("^ALTER SYSTEM"), TStandinAnswer::Done());
    const struct {
        const char* Typed;   // nullptr: Cancel
        const char* Statement;   // nullptr: nothing sent
        const char* Error;
    } cases[] = {
        {"9.2.0", "ALTER SYSTEM START ROLLING MIGRATION TO'9.2.0'", nullptr},
        {" '9.2.0' ", "ALTER SYSTEM START ROLLING MIGRATION TO'9.2.0'", nullptr},
        {"it's", "ALTER SYSTEM START ROLLING MIGRATION TO'it''s'", nullptr},
        {"  ", nullptr, "The command \"ALTER SYSTEM START ROLLING MIGRATION TO\" required ASM_version"},
        {nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed ? c.Typed : "Cancel");
        Server->ClearLog();
        Ui.Messages.clear();
        if (c.Typed) Ui.AnswerInput(QString::fromLatin1(c.Typed));
        else Ui.CancelInput();
        if (c.Statement) Ui.Answer(vcl::IDYES);
        Item("AlterSystemRollingMigrationStartTo1")->trigger();
        EXPECT_EQ(Server->Statements().filter(QStringLiteral("ROLLING")),
                  c.Statement ? QStringList{QString::fromLatin1(c.Statement)} : QStringList());
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), c.Error ? QStringList{QString::fromLatin1(c.Error)} : QStringList());
        EXPECT_EQ(Ui.Messages.value(0).Caption, "ALTER SYSTEM START ROLLING MIGRATION TO ");
        EXPECT_EQ(Ui.PendingAnswers(), 0);
    }
}

TEST_F(SessionCommands, TheSessionMenuFollowsTheLogonTheWindowsTraceAndTheServer)
{
    QMenu* session = FrmMain->Session1;
    QAction* edition = Menu("Edition1")->menuAction();
    // Edition: the preference, then a server of release 10 and 11.
    const struct {
        bool Preference;
        const char* Release;
        bool Shown;
    } editions[] = {{false, "19.0.0.0.0", false}, {true, "10.2.0.1.0", false}, {true, "11.2.0.1.0", true}, {true, "19.0.0.0.0", true}};
    for (const auto& c : editions) {
        Prefs().Set(Pref::CBEBRSupport, c.Preference);
        Server->SetServerVersion(QString::fromLatin1(c.Release));
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
        emit session->aboutToShow();
        EXPECT_EQ(edition->isVisible(), c.Shown) << c.Release << ' ' << c.Preference;
    }
    QAction* password = Item("ChangePassword1");
    EXPECT_TRUE(password->isEnabled());
    // Without a window SQL Trace is off.
    EXPECT_FALSE(Menu("SQLTrace1")->menuAction()->isEnabled());

    TFrmSQLWindow* a = OpenWindow();
    TFrmSQLWindow* b = OpenWindow();
    ASSERT_TRUE(a && b);
    Activate(a);
    emit session->aboutToShow();
    QAction* trace = Item("SQLTrace2");
    EXPECT_TRUE(Menu("SQLTrace1")->menuAction()->isEnabled());
    EXPECT_EQ(trace->text(), "Set SQL Trace - ON");
    Server->ClearLog();
    trace->trigger();
    EXPECT_EQ(SentOn(QStringLiteral("alter session set sql_trace = true")), QList<int>{Sid(a->OraSession1)});
    emit session->aboutToShow();
    EXPECT_EQ(trace->text(), "Set SQL Trace - OFF");
    Activate(b);
    emit session->aboutToShow();
    EXPECT_EQ(trace->text(), "Set SQL Trace - ON");
    Activate(a);
    trace->trigger();
    EXPECT_EQ(SentOn(QStringLiteral("alter session set sql_trace = false")), QList<int>{Sid(a->OraSession1)});
    emit session->aboutToShow();
    EXPECT_EQ(trace->text(), "Set SQL Trace - ON");

    // A refused switch keeps the flag.
    Server->On(QStringLiteral("alter session set sql_trace = true"), TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
    trace->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")),
              QStringList{"alter session set sql_trace = true\r\n\r\nORA-01031: insufficient privileges"});
    EXPECT_FALSE(a->TraceInfo.StateTraceOn);

    // The identifier starts from the last one set.
    Ui.AnswerInput(QStringLiteral("run1"));
    Item("SetTraceFileName1")->trigger();
    EXPECT_EQ(a->TraceInfo.TraceFileName, "run1");
    Ui.CancelInput();
    Item("SetTraceFileName1")->trigger();
    EXPECT_EQ(Ui.InputValues.last(), "run1");
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("tracefile_identifier")),
              QStringList{"alter session set tracefile_identifier = run1"});

    DM->OraSessionMain->Disconnect();
    emit session->aboutToShow();
    EXPECT_FALSE(password->isEnabled());
    EXPECT_FALSE(edition->isVisible());
}

TEST_F(SessionCommands, TraceFileFromTheFirstTextThatAnswersOrEveryFailure)
{
    TFrmSQLWindow* w = OpenWindow();
    ASSERT_TRUE(w);
    QAction* show = Item("ShowFolderWithTraceFile1");
    // The second text answers: the stand-in has no v$process, but v$diag_info.
    const QString own = UDM::SelectSQLCommandDM(
        QStringLiteral("select value from v$diag_info where name = 'Default Trace File'"), {}, {}, w->OraSession1);
    Ui.AnswerInput(QString());
    show->trigger();
    EXPECT_EQ(Ui.Last().Kind, "input");
    EXPECT_EQ(Ui.Last().Caption, "Path to folder with trace file");
    EXPECT_EQ(Ui.InputValues.last(), own);
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());

    // The first text answers.
    const int first = Server->OnMatch(QStringLiteral("p\\.tracefile"),
                                      TStandinAnswer::Query({{QStringLiteral("TRACEFILE")}}, {{QStringLiteral("/t/first.trc")}}));
    Ui.AnswerInput(QString());
    show->trigger();
    EXPECT_EQ(Ui.InputValues.last(), "/t/first.trc");
    Server->RemoveHandler(first);

    // All fail: one error window with the three failures in order.
    Server->OnMatch(QStringLiteral("'Default Trace File'"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Server->OnMatch(QStringLiteral("user_dump_dest"), TStandinAnswer::Error(942, QStringLiteral("table or view does not exist")));
    Server->OnMatch(QStringLiteral("'Diag Trace'"), TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
    Ui.Messages.clear();
    for (const char* command : {"ShowFolderWithTraceFile1", "OpenFolderWithTraceFile1"}) {
        Item(command)->trigger();
        const QString plus = QStringLiteral("\r\n") + QString(49, u'+') + QStringLiteral("\r\n\r\n");
        EXPECT_EQ(Ui.Texts(), QStringList{Text("Default_Trace_File") + "\r\n\r\nORA-00942: table or view does not exist" + plus
                                          + Text("Trace_File_Path") + "\r\n\r\nORA-00942: table or view does not exist" + plus
                                          + Text("Diag_Trace") + "\r\n\r\nORA-01031: insufficient privileges"})
            << command;
        Ui.Messages.clear();
    }

    // Not logged on: said so, nothing asked.
    DM->OraSessionMain->Disconnect();
    show->trigger();
    EXPECT_EQ(Ui.Texts(), QStringList{"You haven't connected to database"});
}

TEST_F(SessionCommands, EditionListIsReadOnceAndASwitchReachesEveryIdleSession)
{
    Prefs().Set(Pref::CBEBRSupport, true);
    Server->AddEdition(QStringLiteral("E1"));
    Server->AddEdition(QStringLiteral("E2"));
    for (dac::TOraSession* s : {DM->OraSessionDual, DM->OraSessionMainDop}) {
        UDM::CopySessionParams(DM->OraSessionMain, s);
        if (!s->Connected()) s->Connect();
    }
    TFrmSQLWindow* idle = OpenWindow();
    TFrmSQLWindow* running = OpenWindow();
    ASSERT_TRUE(idle && running);
    QMenu* edition = Menu("Edition1");
    QMenu* sw = Menu("mChangeEdition");
    Server->ClearLog();
    emit edition->aboutToShow();
    emit edition->aboutToShow();
    EXPECT_EQ(Captions(sw), QStringList({"ORA$BASE", "E1", "E2"}));
    EXPECT_EQ(Server->Statements().filter(QStringLiteral("all_editions")).size(), 1);
    for (QAction* a : sw->actions()) EXPECT_EQ(a->isChecked(), a->text() == QLatin1String("ORA$BASE")) << a->text().toStdString();

    // A window whose statement runs is left alone: the switch comes while its call is held.
    running->SMSQLWin->SetText(QStringLiteral("select 7 from dual"));
    auto latch = Server->BlockNextCall(QStringLiteral("select 7"));
    bool switched = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (switched || !latch->IsBlocked()) return;
        switched = true;
        sw->actions()[1]->trigger();
        latch->Release();
    });
    poll.start(1);
    Activate(running);
    FrmMain->actExecute->trigger();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return switched && running->ExecuteStatus != etExecuting; }));
    poll.stop();

    const QString statement = QStringLiteral("ALTER SESSION SET EDITION = E1");
    QList<int> expected;
    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionDual, DM->OraSessionMainDop, idle->OraSession1}) {
        EXPECT_EQ(Edition(s), "E1");
        expected << Sid(s);
    }
    EXPECT_EQ(Edition(running->OraSession1), "ORA$BASE");
    QList<int> sent = SentOn(statement);
    std::sort(sent.begin(), sent.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(DM->SessionEdition, "E1");
    EXPECT_TRUE(FrmMain->windowTitle().contains(QStringLiteral(" (E1)"))) << FrmMain->windowTitle().toStdString();
    emit edition->aboutToShow();
    for (QAction* a : sw->actions()) EXPECT_EQ(a->isChecked(), a->text() == QLatin1String("E1"));
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
}

TEST_F(SessionCommands, AFailedWindowKeepsItsEditionWhileTheMainSessionsNewOneShows)
{
    Prefs().Set(Pref::CBEBRSupport, true);
    Server->AddEdition(QStringLiteral("E1"));
    TFrmSQLWindow* a = OpenWindow();
    TFrmSQLWindow* b = OpenWindow();
    ASSERT_TRUE(a && b);
    a->SetPanelCaption(QStringLiteral("first"), false);
    b->SetPanelCaption(QStringLiteral("second"), false);
    const int failing = Sid(b->OraSession1);
    Server->OnMatch(QStringLiteral("^ALTER SESSION SET EDITION"), [failing](const dac::standin::TStandinCall& call) {
        return call.SessionId == failing ? TStandinAnswer::Error(38802, QStringLiteral("edition does not exist"))
                                         : TStandinAnswer::Done();
    });
    QMenu* sw = Menu("mChangeEdition");
    emit Menu("Edition1")->aboutToShow();
    sw->actions()[1]->trigger();
    EXPECT_EQ(DM->SessionEdition, "E1");
    EXPECT_TRUE(FrmMain->windowTitle().contains(QStringLiteral(" (E1)")));
    EXPECT_TRUE(sw->actions()[1]->isChecked());
    EXPECT_FALSE(sw->actions()[0]->isChecked());
    const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(b->windowTitle())) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("ORA-38802: edition does not exist")));

    // The main session's refusal changes nothing.
    Server->ClearHandlers();
    Server->On(QStringLiteral("ALTER SESSION SET EDITION = ORA$BASE"), TStandinAnswer::Error(38802, QStringLiteral("edition does not exist")));
    Ui.Messages.clear();
    sw->actions()[0]->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{"ORA-38802: edition does not exist"})
        << Server->Statements().join(u'|').toStdString();
    EXPECT_EQ(DM->SessionEdition, "E1");
    EXPECT_TRUE(sw->actions()[1]->isChecked());
    EXPECT_FALSE(sw->actions()[0]->isChecked());
}

} // namespace
