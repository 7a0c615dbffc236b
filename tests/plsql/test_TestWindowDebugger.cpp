// The test window's debugger against the stand-in: a block that calls a package procedure, which
// calls a function, then a procedure without debug information and an update that fires a
// trigger, stepped through command by command (the page, the server's and the editor's line, the
// markers, the call stack, the buttons); each session's calls in order; every end of a run
// (the end, Break, a compile error, a status-bar error, termination in a step, a target deaf to
// the cancel, a failing attach, a closed window) leaving no session stopped; the source pages;
// breakpoints (marker clicks, the Breakpoints page, refused ones, program windows' and triggers');
// against a real server named by KESTRIN_TEST_ORACLE, the steps any server shows alike.

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UPreferences.h"
#include "platform/dac/OraClientLibrary.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "plsql/UDMTestWGeneral.h"
#include "plsql/UFrmProcWindow.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "support/SQLWindowFixture.h"

namespace {

// Line numbers are the server's: 1-based within each unit.
const char* const kUnits[] = {
    "create or replace function twice(n number) return number is\n"
    "begin\n"
    "  return n * 2;\n"
    "end;",
    "create or replace package bump_pkg is\n"
    "  procedure bump(n in out number);\n"
    "end;",
    "create or replace package body bump_pkg is\n"
    "  procedure bump(n in out number) is\n"
    "    k number;\n"
    "  begin\n"
    "    k := twice(n);\n"
    "    n := k + 1;\n"
    "  end;\n"
    "end;",
    "create or replace procedure plain_proc is\n"
    "  z number;\n"
    "begin\n"
    "  z := 1;\n"
    "end;",
    "create or replace trigger t_upd\n"
    "  before update on t\n"
    "  for each row\n"
    "begin\n"
    "  :new.name := upper(:new.name);\n"
    "end;",
    "create or replace function deep(n number) return number is\n"
    "begin\n"
    "  if n <= 0 then\n"
    "    raise no_data_found;\n"
    "  end if;\n"
    "  return deep(n - 1) + 1;\n"
    "end;",
    "create or replace function slow_count return number is\n"
    "  c number;\n"
    "begin\n"
    "  select count(*) into c from t;\n"
    "  return c;\n"
    "end;",
    "alter function twice compile debug",
    "alter package bump_pkg compile debug",
    "alter trigger t_upd compile debug",
    "alter function deep compile debug",
    "alter function slow_count compile debug",
    "create or replace trigger t_when\n"
    "  before update on t\n"
    "  for each row\n"
    "  when (new.id = 1)\n"
    "begin\n"
    "  :new.name := lower(:new.name);\n"
    "end;",
    "alter trigger t_when compile debug",
};

const QString kScript = QStringLiteral("declare\n"                                 // 1
                                       "  v number := 1;\n"                        // 2
                                       "begin\n"                                   // 3
                                       "  bump_pkg.bump(v);\n"                     // 4
                                       "  plain_proc;\n"                           // 5
                                       "  update t set name = 'x' where id = 1;\n" // 6
                                       "  dbms_output.put_line('v=' || v);\n"      // 7
                                       "  :res := v;\n"                            // 8
                                       "end;");

class TestWindowDebuggerTest : public testsupport::TSQLWindowFixture {
protected:
    void SetUp() override
    {
        TSQLWindowFixture::SetUp();
        for (const char* sql : kUnits) DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    }

    void TearDown() override
    {
        if (DMTestWGeneral)
            while (DMTestWGeneral->GlobBreakPoints->Count() > 0)
                DMTestWGeneral->GlobBreakPoints->DelBreakPt(DMTestWGeneral->GlobBreakPoints->Items(0));
        Prefs().Set(Pref::CBTestWindowShowCallStack, true);
        Server->SetServerVersion(QStringLiteral("19.0.0.0.0"));
        TSQLWindowFixture::TearDown();
    }

    TFrmTestWindow* Open()
    {
        FrmMain->NewTestWindowAction->trigger();
        const QList<QMdiSubWindow*> subs = FrmMain->MdiArea()->subWindowList();
        auto* w = subs.isEmpty() ? nullptr : qobject_cast<TFrmTestWindow*>(subs.last()->widget());
        if (!w) return nullptr;
        FrmMain->MdiArea()->setActiveSubWindow(subs.last());
        EXPECT_TRUE(testsupport::WaitUntil([w] { return !w->SessionConnectRunning(); }));
        return w;
    }

    // Starts the debugger on the script; returns once the first stop is shown (or the run ended).
    void Start(TFrmTestWindow* w, const QString& script)
    {
        w->SMSQLWin->SetText(script);
        w->actStartDebugger->trigger();
    }

    static QString Caption(TFrmTestWindow* w) { return w->PCDebug->tabText(w->PCDebug->currentIndex()); }

    static QStringList CallStack(TFrmTestWindow* w)
    {
        QStringList rows;
        db::TMemTableEh* t = w->MT_CallStack;
        for (t->First(); !t->Eof(); t->Next()) rows << t->FieldByName(QStringLiteral("Lines"))->AsString();
        t->First();
        return rows;
    }

    static bool Marked(editor::TSyntaxMemo* m, int line, int marker) { return m->markersAtLine(line) & (1 << marker); }

    // Paused at a stop: the commands on, Start off, Break on.
    static void ExpectPaused(TFrmTestWindow* w)
    {
        EXPECT_TRUE(w->Debugging());
        EXPECT_FALSE(w->actStartDebugger->isEnabled());
        for (QAction* a : {w->tbRun, w->actStepInto, w->actStepOver, w->actStepOut, w->actGotoNextException})
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(FrmMain->actBreak->isEnabled());
        EXPECT_TRUE(w->DEBUG_SESSION->Connected());
    }

    // Idle: no run, no session of the debugger, no execution line.
    static void ExpectIdle(TFrmTestWindow* w)
    {
        EXPECT_FALSE(w->Debugging());
        EXPECT_TRUE(w->actStartDebugger->isEnabled());
        for (QAction* a : {w->actStepInto, w->actStepOver, w->actStepOut, w->actGotoNextException})
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(w->tbRun->isEnabled());
        EXPECT_FALSE(FrmMain->actBreak->isEnabled());
        EXPECT_FALSE(w->DEBUG_SESSION->Connected());
        EXPECT_EQ(w->TargetThread, nullptr);
        EXPECT_EQ(w->CurrDebugLine, -1);
        EXPECT_EQ(w->FCurrentLine, -1);
        EXPECT_EQ(w->CurrentDebugPage, nullptr);
        EXPECT_EQ(w->SMSQLWin->markerFindNext(0, 1 << TFrmTestWindow::kMarkerExecLine), -1);
        EXPECT_TRUE(w->MT_CallStack->IsEmpty());
    }

    static QString Value(TFrmTestWindow* w, const QString& name)
    {
        EXPECT_TRUE(w->MT_Params->Locate(QStringLiteral("Variable"), name, db::loCaseInsensitive)) << name.toStdString();
        return w->MT_Params->FieldByName(QStringLiteral("Value"))->AsString();
    }

    // The statements each session of the run executed, by its part: the target is the session
    // that initialized, the debugger the one that attached.
    QStringList Executed(const QString& marker) const
    {
        const QList<dac::standin::TStandinLogEntry> log = Server->Log();
        int session = 0;
        for (const auto& e : log)
            if (e.Kind == QLatin1String("execute") && e.Text.contains(marker)) session = e.SessionId;
        QStringList sent;
        for (const auto& e : log)
            if (e.SessionId == session && e.Kind == QLatin1String("execute") && !e.Text.contains(QLatin1String("dbms_output"))
                && !e.Text.contains(QLatin1String("dbms_transaction")) && !e.Text.contains(QLatin1String("nls_"))
                && !e.Text.contains(QLatin1String("userenv(")))
                sent << e.Text;
        return sent;
    }

    // A click in the marker band of an editor's line.
    static void ClickMarker(editor::TSyntaxMemo* m, int line)
    {
        m->ensureLineVisible(line);
        const long pos = long(m->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
        const int y = int(m->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + m->textHeight(line) / 2;
        int x = 0;
        for (int i = 0; i < TFrmTestWindow::kMarkerBand; ++i) x += m->marginWidth(i);
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, QPoint(x + 10, y));
    }

    // The breakpoint calls sent since the last look, as "set <line>", "delete <number>",
    // "disable <number>", "enable <number>".
    QStringList BreakpointCalls()
    {
        QStringList calls;
        for (const auto& e : Server->Log()) {
            if (e.Kind != QLatin1String("execute")) continue;
            if (e.Text.contains(QLatin1String("set_breakpoint")))
                calls << QStringLiteral("set %1 %2").arg(e.Binds.value(QStringLiteral("N")).toString(), e.Binds.value(QStringLiteral("L")).toString());
            for (const char* kind : {"delete", "disable", "enable"})
                if (e.Text.contains(QLatin1String(kind) + QLatin1String("_breakpoint")))
                    calls << QLatin1String(kind) + u' ' + e.Binds.value(QStringLiteral("B")).toString();
        }
        Server->ClearLog();
        return calls;
    }

    // The rows of the Breakpoints page: "[x] type owner name line".
    static QStringList BreakpointRows(TFrmTestWindow* w)
    {
        QStringList rows;
        db::TMemTableEh* t = w->MT_Breakpoints;
        const int at = t->RecNo();
        for (t->First(); !t->Eof(); t->Next())
            rows << QStringLiteral("[%1] %2 %3 %4 %5")
                        .arg(t->FieldByName(QStringLiteral("StatusCh"))->AsBoolean() ? QStringLiteral("x") : QStringLiteral(" "))
                        .arg(t->FieldByName(QStringLiteral("Type"))->AsString(), t->FieldByName(QStringLiteral("Owner"))->AsString(),
                             t->FieldByName(QStringLiteral("Name"))->AsString(), t->FieldByName(QStringLiteral("Line"))->AsString());
        if (at > 0) t->SetRecNo(at);
        return rows;
    }

    // The marker of a line's breakpoint: 'b' effective, 'B' on the execution line, 'e' refused,
    // 'o' disabled, '.' none.
    static char BreakMark(editor::TSyntaxMemo* m, int line)
    {
        if (Marked(m, line, TFrmTestWindow::kMarkerBreakExec)) return 'B';
        if (Marked(m, line, TFrmTestWindow::kMarkerBreak)) return 'b';
        if (Marked(m, line, TFrmTestWindow::kMarkerBreakErr)) return 'e';
        if (Marked(m, line, TFrmTestWindow::kMarkerBreakOff)) return 'o';
        return '.';
    }

    static TFrmProcWindow* OpenProgram(TObjectTypeIg kind, const QString& name)
    {
        TFrmProcWindow* p = UFrmProcWindow::OpenScriptEditor(kind, QStringLiteral("SCOTT"), name, QString(), QString(), false, false, -1, false);
        return p;
    }

    static int LineOf(editor::TSyntaxMemo* m, const QString& text)
    {
        for (int i = 0; i < m->LinesCount(); ++i)
            if (m->LineText(i).contains(text)) return i;
        return -1;
    }

    void NoErrors()
    {
        for (const auto& m : Ui.Messages) ADD_FAILURE() << m.Kind.toStdString() << ": " << m.Text.toStdString();
        Ui.Messages.clear();
    }
};

TEST_F(TestWindowDebuggerTest, StepsIntoAPackageProcedureAFunctionAndATrigger)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->CBDBMSOutputEnabled->setChecked(true);
    Start(w, kScript);
    const struct {
        QAction* TFrmTestWindow::*Command;   // nullptr: the first stop
        const char* Caption;
        int ServerLine;
        int EditorLine;
        QStringList Stack;
    } steps[] = {
        {nullptr, "Script", 4, 3, {"anonymous block [Line 4]"}},
        {&TFrmTestWindow::actStepInto, "SCOTT.BUMP_PKG", 5, 4, {"SCOTT.BUMP_PKG.BUMP [Line 5]", "anonymous block [Line 4]"}},
        {&TFrmTestWindow::actStepInto, "SCOTT.TWICE", 3, 2,
         {"SCOTT.TWICE [Line 3]", "SCOTT.BUMP_PKG.BUMP [Line 5]", "anonymous block [Line 4]"}},
        {&TFrmTestWindow::actStepOut, "SCOTT.BUMP_PKG", 6, 5, {"SCOTT.BUMP_PKG.BUMP [Line 6]", "anonymous block [Line 4]"}},
        {&TFrmTestWindow::actStepOver, "Script", 5, 4, {"anonymous block [Line 5]"}},
        // The procedure without debug information is stepped over.
        {&TFrmTestWindow::actStepInto, "Script", 6, 5, {"anonymous block [Line 6]"}},
        // The trigger's lines count from its body: its header's three lines come first.
        {&TFrmTestWindow::actStepInto, "SCOTT.T_UPD", 2, 4, {"SCOTT.T_UPD [Line 2]", "anonymous block [Line 6]"}},
        {&TFrmTestWindow::actStepOut, "Script", 7, 6, {"anonymous block [Line 7]"}},
    };
    for (const auto& s : steps) {
        const std::string at = std::string(s.Caption) + ":" + std::to_string(s.ServerLine);
        if (s.Command) (w->*s.Command)->trigger();
        ASSERT_TRUE(w->Debugging()) << at;
        EXPECT_EQ(Caption(w), QLatin1String(s.Caption)) << at;
        EXPECT_EQ(w->CurrentDebugPage, w->PCDebug->currentWidget()) << at;
        EXPECT_EQ(w->CurrDebugLine, s.ServerLine) << at;
        EXPECT_EQ(w->FCurrentLine, s.EditorLine) << at;
        editor::TSyntaxMemo* memo = w->GetActiveSynMemo();
        EXPECT_TRUE(Marked(memo, s.EditorLine, TFrmTestWindow::kMarkerExecLine)) << at;
        EXPECT_FALSE(Marked(memo, s.EditorLine, TFrmTestWindow::kMarkerCodeLine)) << at;
        EXPECT_EQ(memo->markerFindNext(s.EditorLine + 1, 1 << TFrmTestWindow::kMarkerExecLine), -1) << at;
        EXPECT_EQ(memo->CaretPos().Y, s.EditorLine) << at;
        EXPECT_EQ(CallStack(w).join(u'|'), s.Stack.join(u'|')) << at;
        EXPECT_EQ(w->PCVariables->currentWidget(), w->TSWatchList) << at;
        ExpectPaused(w);
        if (s.Command) continue;
        // The script page's code lines carry their band marker; the others none.
        EXPECT_TRUE(Marked(w->SMSQLWin, 1, TFrmTestWindow::kMarkerCodeLine));
        EXPECT_TRUE(Marked(w->SMSQLWin, 4, TFrmTestWindow::kMarkerCodeLine));
    }
    // The source pages: read-only, the whole unit as a CREATE text, the unit's image.
    ASSERT_EQ(w->PCDebug->count(), 4);
    auto* body = dynamic_cast<TDebugTabSheetIg*>(w->PCDebug->widget(1));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->ObjTypeStr, QStringLiteral("PACKAGE BODY"));
    EXPECT_EQ(body->Namespace, 2);
    EXPECT_TRUE(body->pSyntaxMemo->isReadOnly());
    EXPECT_TRUE(body->pSyntaxMemo->Text().startsWith(QLatin1String("create or replace package body"))) << body->pSyntaxMemo->Text().toStdString();
    EXPECT_EQ(body->pSyntaxMemo->LineText(4).trimmed(), QStringLiteral("k := twice(n);"));
    auto* trigger = dynamic_cast<TDebugTabSheetIg*>(w->PCDebug->widget(3));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->LineOffset, 3);
    EXPECT_EQ(trigger->pSyntaxMemo->LineText(4).trimmed(), QStringLiteral(":new.name := upper(:new.name);"));
    // The execution line is marked only on the page that shows it.
    w->PCDebug->setCurrentIndex(1);
    EXPECT_EQ(body->pSyntaxMemo->markerFindNext(0, 1 << TFrmTestWindow::kMarkerExecLine), -1);
    EXPECT_FALSE(Marked(w->SMSQLWin, 6, TFrmTestWindow::kMarkerExecLine));

    // Run (F8) goes to the end: the out value, the output, the buttons idle, the script page.
    w->tbRun->trigger();
    ExpectIdle(w);
    EXPECT_EQ(Caption(w), QStringLiteral("Script"));
    EXPECT_EQ(Value(w, QStringLiteral("res")), QStringLiteral("3"));
    EXPECT_EQ(w->PCVariables->currentWidget(), w->TSParams);
    EXPECT_TRUE(w->SMOutput->Text().contains(QLatin1String("v=3"))) << w->SMOutput->Text().toStdString();
    // The update left a transaction open: the target session stays for it.
    EXPECT_TRUE(w->TARGET_SESSION->Connected());
    EXPECT_TRUE(w->FCanCommitRollback);
    NoErrors();
}

TEST_F(TestWindowDebuggerTest, EachSessionSendsItsCallsInOrder)
{
    const struct {
        const char* Version;
        bool Behaviour;
    } cases[] = {{"19.0.0.0.0", true}, {"9.2.0.1.0", false}};
    for (const auto& c : cases) {
        Server->SetServerVersion(QLatin1String(c.Version));
        DM->OraSessionMain->Disconnect();
        DM->OraSessionMain->Connect();
        TFrmTestWindow* w = Open();
        ASSERT_NE(w, nullptr);
        Server->ClearLog();
        Start(w, QStringLiteral("begin\n  :res := twice(2);\nend;"));
        ExpectPaused(w);
        w->tbRun->trigger();
        ExpectIdle(w);
        EXPECT_EQ(Value(w, QStringLiteral("res")), QStringLiteral("4")) << c.Version;
        const QStringList target = Executed(QStringLiteral("dbms_debug.initialize"));
        ASSERT_GE(target.size(), 6) << c.Version;
        SCOPED_TRACE(target.join(u'\n').toStdString());
        EXPECT_EQ(target[0], QStringLiteral("alter session set plsql_optimize_level=2 plsql_code_type=interpreted"));
        EXPECT_TRUE(target[1].startsWith(QLatin1String("begin:id:=sys.dbms_debug.initialize;")));
        EXPECT_EQ(target[1].contains(QLatin1String("set_timeout_behaviour")), c.Behaviour) << target[1].toStdString();
        EXPECT_EQ(target[2], QStringLiteral("alter session set plsql_debug=true"));
        EXPECT_EQ(target[3], QStringLiteral("begin\n  :res := twice(2);\nend;"));
        EXPECT_EQ(target[4], QStringLiteral("begin sys.dbms_debug.debug_off; end;"));
        EXPECT_EQ(target[5], QStringLiteral("alter session set plsql_debug=false"));
        const QStringList debug = Executed(QStringLiteral("attach_session"));
        ASSERT_GE(debug.size(), 6) << c.Version;
        SCOPED_TRACE(debug.join(u'\n').toStdString());
        EXPECT_EQ(debug[0], QStringLiteral("alter session set plsql_optimize_level=2 plsql_code_type=interpreted"));
        EXPECT_TRUE(debug[1].contains(QLatin1String("sys.dbms_debug.attach_session"))) << debug[1].toStdString();
        // The first continue, the call stack, the server's breakpoints, Run's continue; whatever
        // last continues the end sent, the detach is the debugger's last call.
        EXPECT_TRUE(debug[2].contains(QLatin1String("sys.dbms_debug.continue"))) << debug[2].toStdString();
        EXPECT_TRUE(debug[3].contains(QLatin1String("print_backtrace"))) << debug[3].toStdString();
        EXPECT_TRUE(debug[4].contains(QLatin1String("show_breakpoints"))) << debug[4].toStdString();
        EXPECT_TRUE(debug[5].contains(QLatin1String("sys.dbms_debug.continue"))) << debug[5].toStdString();
        // The end: a last continue lets the target's debug_off go, then the detach.
        EXPECT_TRUE(debug[debug.size() - 2].contains(QLatin1String("if:do_sync=1 then s:=sys.dbms_debug.synchronize")));
        EXPECT_EQ(debug.last(), QStringLiteral("begin sys.dbms_debug.detach_session;end;"));
        EXPECT_FALSE(w->TARGET_SESSION->Connected()) << c.Version;
        NoErrors();
        w->SetNeedSave(false);
        w->close();
    }
    // An older server is refused at once.
    Server->SetServerVersion(QStringLiteral("8.1.7.0.0"));
    DM->OraSessionMain->Disconnect();
    DM->OraSessionMain->Connect();
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Server->ClearLog();
    Start(w, QStringLiteral("begin\n  :res := twice(2);\nend;"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Debugging needs Oracle 9 or later.")});
    Ui.Messages.clear();
    EXPECT_TRUE(Executed(QStringLiteral("dbms_debug")).isEmpty());
    EXPECT_FALSE(w->Debugging());
    EXPECT_TRUE(w->actStartDebugger->isEnabled());
    // Without a logon nothing starts.
    DM->OraSessionMain->Disconnect();
    Start(w, QStringLiteral("begin\n  :res := twice(2);\nend;"));
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("You haven't connected to database")});
    Ui.Messages.clear();
    EXPECT_FALSE(w->Debugging());
    EXPECT_FALSE(w->DEBUG_SESSION->Connected());
}

TEST_F(TestWindowDebuggerTest, EveryEndOfARunLeavesNoSessionStopped)
{
    enum TEnd { Finish, BreakPaused, CompileError, StatusError, EndInStep, FailingAttach, CloseWindow, CursorOut };
    const struct {
        const char* Name;
        TEnd End;
        QString Script;
        const char* Error;    // the error window's text begins so; nullptr: none
        const char* Status;   // the status text contains it
        bool TargetKept;
    } cases[] = {
        {"finish", Finish, QStringLiteral("begin\n  :res := twice(3);\nend;"), nullptr, nullptr, false},
        {"break while paused", BreakPaused, QStringLiteral("begin\n  :res := twice(3);\nend;"), nullptr, nullptr, false},
        {"compile error", CompileError, QStringLiteral("begin\n  :res := nosuch_unit(3);\nend;"), "PLS-00201", nullptr, false},
        {"status error", StatusError, QStringLiteral("begin\n  :res := twice(4);\nend;"), nullptr, "ORA-06543", false},
        {"end in a step", EndInStep, QStringLiteral("begin\n  :res := twice(5);\nend;"), nullptr, nullptr, false},
        {"failing attach", FailingAttach, QStringLiteral("begin\n  :res := twice(6);\nend;"), "ORA-01031", nullptr, false},
        {"window closed", CloseWindow, QStringLiteral("begin\n  :res := twice(7);\nend;"), nullptr, nullptr, false},
        {"cursor out", CursorOut, QStringLiteral("begin\n  open :c for select id from t;\nend;"), nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        TFrmTestWindow* w = Open();
        ASSERT_NE(w, nullptr) << c.Name;
        Server->ClearLog();
        int handler = 0;
        if (c.End == StatusError)
            handler = Server->On(c.Script, dac::standin::TStandinAnswer::Error(6543, QStringLiteral("PL/SQL: execution error")));
        if (c.End == FailingAttach)
            handler = Server->OnMatch(QStringLiteral("attach_session"),
                                      dac::standin::TStandinAnswer::Error(1031, QStringLiteral("insufficient privileges")));
        if (c.End == CursorOut) {
            w->MT_Params->Append();
            w->MT_Params->FieldByName(QStringLiteral("Variable"))->SetAsString(QStringLiteral("c"));
            w->MT_Params->FieldByName(QStringLiteral("Type"))->SetAsInteger(7);
            w->MT_Params->FieldByName(QStringLiteral("InOut"))->SetAsString(QStringLiteral("OUT"));
            w->MT_Params->Post();
        }
        Start(w, c.Script);
        if (handler) Server->RemoveHandler(handler);
        switch (c.End) {
        case Finish:
        case CursorOut: w->tbRun->trigger(); break;
        case BreakPaused:
            ExpectPaused(w);
            FrmMain->actBreak->trigger();
            break;
        case EndInStep:
            ExpectPaused(w);
            w->actStepOver->trigger();
            if (w->Debugging()) w->actStepOver->trigger();
            break;
        case CloseWindow: {
            ExpectPaused(w);
            Ui.Answer(vcl::mrYes);
            w->SetNeedSave(false);
            EXPECT_TRUE(w->FormCloseQuery()) << c.Name;
            break;
        }
        default: break;
        }
        ExpectIdle(w);
        const QStringList errors = Ui.Texts(QStringLiteral("errorwindow"));
        if (c.Error) {
            ASSERT_EQ(errors.size(), 1) << c.Name;
            EXPECT_TRUE(errors[0].contains(QLatin1String(c.Error))) << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << c.Name << ": " << errors.join(u'|').toStdString();
        }
        if (c.Status) {
            EXPECT_TRUE(w->StatusText().contains(QLatin1String(c.Status))) << w->StatusText().toStdString();
        }
        EXPECT_EQ(w->TARGET_SESSION->Connected(), c.TargetKept) << c.Name;
        // No target stays in debug mode: every started run switched it off.
        const QStringList target = Executed(QStringLiteral("dbms_debug.initialize"));
        if (c.End != CompileError && c.End != StatusError && c.End != FailingAttach) {
            EXPECT_TRUE(target.contains(QStringLiteral("begin sys.dbms_debug.debug_off; end;"))) << c.Name;
        }
        if (c.End == CompileError) {
            // The start never let the target go: no first continue (the end attaches only to
            // switch the target's debugging off).
            for (const auto& e : Server->Log())
                EXPECT_FALSE(e.Text.contains(QLatin1String("sys.dbms_debug.continue")) && e.Binds.value(QStringLiteral("BREAKFLAGS")).toInt() == 12);
            // The caret at the error.
            EXPECT_EQ(w->SMSQLWin->CaretPos().Y, 1) << c.Name;
        }
        if (c.End == Finish) {
            EXPECT_EQ(Value(w, QStringLiteral("res")), QStringLiteral("6"));
        }
        Ui.Messages.clear();
        w->SetNeedSave(false);
        w->close();
    }
}

TEST_F(TestWindowDebuggerTest, AStepOverALongCallMovesNothingUntilItStopsAndBreakEndsIt)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString script = QStringLiteral("declare\n  n number;\nbegin\n  n := slow_count;\n  :res := n;\nend;");
    for (const bool breakIt : {false, true}) {
        Start(w, script);
        ExpectPaused(w);
        auto latch = Server->BlockNextEmbeddedStatement(QStringLiteral("COUNT"));
        bool checked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (checked || !latch->IsBlocked()) return;
            // The continue gave the target its second: the window waits with its own synchronize.
            for (const auto& e : Server->Log())
                if (e.Text.contains(QLatin1String(":sync_result:=sys.dbms_debug.synchronize"))) checked = true;
            if (!checked) return;
            EXPECT_EQ(Caption(w), QStringLiteral("Script"));
            EXPECT_EQ(w->CurrDebugLine, 4);
            for (QAction* a : {w->tbRun, w->actStepInto, w->actStepOver, w->actStepOut, w->actGotoNextException, w->actStartDebugger})
                EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            EXPECT_TRUE(FrmMain->actBreak->isEnabled());
            if (breakIt) FrmMain->actBreak->trigger();
            latch->Release();
        });
        poll.start(5);
        w->actStepOver->trigger();
        poll.stop();
        EXPECT_TRUE(checked);
        if (breakIt) {
            ExpectIdle(w);
            EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
        } else {
            ExpectPaused(w);
            EXPECT_EQ(w->CurrDebugLine, 5);
            w->tbRun->trigger();
            ExpectIdle(w);
            EXPECT_EQ(Value(w, QStringLiteral("res")), QStringLiteral("1"));
        }
    }
    NoErrors();
}

// What a stop leaves on screen is what a whole repaint draws: the editor and the call stack
// are repainted only where a stop changed them (a step in a loop changes nothing there), so a
// change that forgot to ask for its repaint would leave old pixels. Each stop's rows of the call
// stack are those a fresh fill gives.
TEST_F(TestWindowDebuggerTest, EachStopShowsWhatAWholeRepaintShows)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    QString script = QStringLiteral("declare\n  s number := 0;\nbegin\n  for i in 1 .. 3 loop\n    s := s + i;\n  end loop;\n");
    // More lines than the editor shows: later stops scroll it.
    for (int i = 0; i < 40; ++i) script += QStringLiteral("  s := s + 1;\n");
    script += QStringLiteral("  s := twice(s);\n  for i in 1 .. 2 loop\n    s := s + 1;\n  end loop;\n  :res := s;\nend;");
    Start(w, script);
    ExpectPaused(w);
    QScreen* screen = QGuiApplication::primaryScreen();
    QWidget* top = w->window();
    // The pixels of a widget as the window holds them now.
    const auto shown = [screen, top](QWidget* part) {
        const QRect r(part->mapTo(top, QPoint(0, 0)), part->size());
        return screen->grabWindow(top->winId(), r.x(), r.y(), r.width(), r.height()).toImage();
    };
    QAbstractItemModel* stackModel = w->DBGridCallStack->model();
    int resets = 0;
    QObject::connect(stackModel, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    int keptStacks = 0, unscrolled = 0, scrolled = 0, stops = 0, sameLine = 0, otherPage = 0;
    QStringList before = CallStack(w);
    const auto check = [&](const std::string& at) {
        editor::TSyntaxMemo* memo = w->GetActiveSynMemo();
        ASSERT_NE(memo, nullptr) << at;
        // No blinking: the caret's phase would differ between two pictures.
        memo->SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0L);
        QCoreApplication::processEvents();
        const QImage editorNow = shown(memo->viewport());
        const QImage stackNow = shown(w->DBGridCallStack);
        ASSERT_FALSE(editorNow.isNull()) << at;
        top->update();
        for (QWidget* c : top->findChildren<QWidget*>()) c->update();
        QCoreApplication::processEvents();
        EXPECT_TRUE(editorNow == shown(memo->viewport())) << at << ": the editor";
        EXPECT_TRUE(stackNow == shown(w->DBGridCallStack)) << at << ": the call stack";
        // The rows kept or filled are those of a fill.
        const QStringList rows = CallStack(w);
        w->MT_CallStack->EmptyTable();
        w->Show_CallStack();
        EXPECT_EQ(CallStack(w).join(u'|'), rows.join(u'|')) << at;
        EXPECT_FALSE(rows.isEmpty()) << at;
    };
    check("the first stop");
    for (int step = 0; step < 80 && w->Debugging(); ++step) {
        QAction* command = w->CurrDebugLine == 47 ? w->actStepInto : w->actStepOver;
        const int resetsBefore = resets;
        editor::TSyntaxMemo* was = w->GetActiveSynMemo();
        const int lastTop = was->firstVisibleLine();
        const int line = w->CurrDebugLine;
        command->trigger();
        if (!w->Debugging()) break;
        ++stops;
        const std::string at = "stop " + std::to_string(stops) + " at line " + std::to_string(w->CurrDebugLine);
        const QStringList now = CallStack(w);
        if (now == before) {
            ++keptStacks;
            EXPECT_EQ(resets, resetsBefore) << at << ": the same stack is kept";
        }
        before = now;
        if (w->GetActiveSynMemo() == was) {
            (was->firstVisibleLine() == lastTop ? unscrolled : scrolled)++;
            if (w->CurrDebugLine == line) ++sameLine;
        } else {
            ++otherPage;
        }
        check(at);
        if (HasFatalFailure()) return;
    }
    // Every kind of stop came: in view, scrolled to, on the line of the stop before, the same
    // stack again, another page.
    EXPECT_GT(sameLine, 1);
    EXPECT_GT(keptStacks, 2);
    EXPECT_GT(unscrolled, 10);
    EXPECT_GT(scrolled, 0);
    EXPECT_GT(otherPage, 1);
    EXPECT_GT(stops, 45);
    if (w->Debugging()) w->tbRun->trigger();
    ExpectIdle(w);
    NoErrors();
}

TEST_F(TestWindowDebuggerTest, ATargetDeafToTheCancelLosesBothSessionsAfterSevenSeconds)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Start(w, QStringLiteral("declare\n  n number;\nbegin\n  n := slow_count;\n  :res := n;\nend;"));
    ExpectPaused(w);
    auto latch = Server->BlockNextEmbeddedStatement(QStringLiteral("COUNT"), 60000);
    latch->SetBreakable(false);
    QTimer poll;
    bool broke = false, released = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!broke && latch->IsBlocked()) {
            broke = true;
            FrmMain->actBreak->trigger();
        }
        // The window gave up on the cancel: the debug session went first, the target's
        // disconnect waits for its call.
        if (broke && !released && !w->DEBUG_SESSION->Connected()) {
            released = true;
            latch->Release();
        }
    });
    poll.start(5);
    w->actStepOver->trigger();
    poll.stop();
    EXPECT_TRUE(broke);
    EXPECT_TRUE(released);
    ExpectIdle(w);
    EXPECT_FALSE(w->TARGET_SESSION->Connected());
    EXPECT_TRUE(Ui.Texts(QStringLiteral("errorwindow")).isEmpty());
    NoErrors();
}

TEST_F(TestWindowDebuggerTest, SourcePagesAreReadOncePerRunAndCloseFromTheirTabs)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString script = QStringLiteral("declare\n  v number := 1;\nbegin\n  bump_pkg.bump(v);\n  bump_pkg.bump(v);\n  :res := v;\nend;");
    const auto sourceReads = [this] {
        int n = 0;
        for (const auto& e : Server->Log())
            if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("all_source")) && e.Binds.value(QStringLiteral("N")) == QStringLiteral("BUMP_PKG"))
                ++n;
        return n;
    };
    for (int run = 1; run <= 2; ++run) {
        Server->ClearLog();
        Start(w, script);
        w->actStepInto->trigger();
        EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
        w->actStepOut->trigger();
        EXPECT_EQ(Caption(w), QStringLiteral("Script"));
        w->actStepInto->trigger();
        EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
        // Two stops in the body: one page, its source read once in this run.
        EXPECT_EQ(w->PCDebug->count(), 2);
        EXPECT_EQ(sourceReads(), 1) << run;

        // The call stack's double click shows the row's page and selects its line there.
        ASSERT_EQ(CallStack(w).size(), 2);
        w->MT_CallStack->Last();
        w->DBGridCallStackDblClick();
        EXPECT_EQ(Caption(w), QStringLiteral("Script"));
        EXPECT_EQ(w->SMSQLWin->selectedText().trimmed(), QStringLiteral("bump_pkg.bump(v);"));
        w->MT_CallStack->First();
        w->DBGridCallStackDblClick();
        EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
        EXPECT_EQ(w->GetActiveSynMemo()->selectedText().trimmed(), QStringLiteral("k := twice(n);"));

        // "Close Page" is off on the script page and on the page of the execution point.
        QTabBar* tabs = w->PCDebug->tabBar();
        for (int i = 0; i < 2; ++i) {
            w->PCDebugContextPopup(tabs->tabRect(i).center());
            EXPECT_EQ(w->PCDebug->currentIndex(), i);
            EXPECT_FALSE(w->mCloseTestTabPage->isEnabled()) << i;
            w->PMTestTabPage->close();
        }
        w->tbRun->trigger();
        ExpectIdle(w);
        EXPECT_EQ(w->PCDebug->count(), 2) << "source pages stay after the run";
    }
    // After the run the unit's page closes; "Close All Other Pages" keeps the script and the active page.
    w->PCDebug->setCurrentIndex(1);
    w->PCDebugContextPopup(w->PCDebug->tabBar()->tabRect(1).center());
    EXPECT_TRUE(w->mCloseTestTabPage->isEnabled());
    w->PMTestTabPage->close();
    w->PCDebug->setCurrentIndex(0);
    w->Closeallotherpages1->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->PCDebug->count(), 1);

    // A frame whose unit has no page: "Page not found".
    w->MT_CallStack->Append();
    w->MT_CallStack->FieldByName(QStringLiteral("Owner"))->SetAsString(QStringLiteral("SCOTT"));
    w->MT_CallStack->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("OTHER"));
    w->MT_CallStack->FieldByName(QStringLiteral("Line"))->SetAsInteger(2);
    w->MT_CallStack->Post();
    EXPECT_THROW(w->DBGridCallStackDblClick(), rtl::EAbort);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Page not found")});
    Ui.Messages.clear();
    w->MT_CallStack->EmptyTable();
    NoErrors();
}

TEST_F(TestWindowDebuggerTest, PagesOfUnitsWithoutSourceOrGoneAndADeepCallStack)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // A unit the server names in no namespace that no longer exists.
    EXPECT_THROW(w->ActivatePage(0, QStringLiteral("SCOTT"), QStringLiteral("GONE")), rtl::EAbort);
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Not find type for SCOTT.GONE")});
    Ui.Messages.clear();
    ASSERT_EQ(w->PCDebug->count(), 2);
    EXPECT_EQ(dynamic_cast<TDebugTabSheetIg*>(w->PCDebug->widget(1))->pSyntaxMemo->Text(), QStringLiteral("Loading..."));
    // A unit without readable source: the comment, still code lines to mark.
    w->ActivatePage(1, QStringLiteral("OTHER"), QStringLiteral("HIDDEN"));
    auto* page = dynamic_cast<TDebugTabSheetIg*>(w->PCDebug->currentWidget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pSyntaxMemo->Text(), QStringLiteral("/* Source code for OTHER.HIDDEN is not available */"));
    EXPECT_EQ(Caption(w), QStringLiteral("OTHER.HIDDEN"));

    // A call 120 frames deep, stopped at its exception, shows 99 rows.
    Start(w, QStringLiteral("begin\n  :res := deep(120);\nend;"));
    w->actGotoNextException->trigger();
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.DEEP"));
    EXPECT_EQ(w->CurrDebugLine, 4);
    EXPECT_EQ(w->MT_CallStack->RecordCount(), 99);
    EXPECT_EQ(CallStack(w).first(), QStringLiteral("SCOTT.DEEP [Line 4]"));
    FrmMain->actBreak->trigger();
    ExpectIdle(w);
    NoErrors();
}

TEST_F(TestWindowDebuggerTest, MarkerClicksSendOnlyWhatChangedBeforeEachCommand)
{
    // Script editor line 6 is server line 7 ("dbms_output.put_line").
    const struct {
        const char* Name;
        QList<int> BeforeStart;   // marker clicks before the run
        QList<int> Paused;        // marker clicks at the first stop
        QStringList AtStart;      // breakpoint calls of the start
        QStringList AtCommand;    // breakpoint calls of the Step Over after the clicks
        int RunStops;             // Run then stops on this server line; 0: runs to the end
    } cases[] = {
        {"never sent, toggled off", {6, 6}, {}, {}, {}, 0},
        {"set before the run", {6}, {}, {"set  7"}, {}, 7},
        {"toggled twice while paused", {6}, {6, 6}, {"set  7"}, {}, 7},
        {"sent, then toggled off", {6}, {6}, {"set  7"}, {"delete 1"}, 0},
        {"set while paused", {}, {6}, {}, {"set  7"}, 7},
        {"set and toggled off while paused", {}, {6, 6}, {}, {}, 0},
        {"a comment line takes none", {1 + 8}, {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrmTestWindow* w = Open();
        ASSERT_NE(w, nullptr);
        w->SMSQLWin->SetText(kScript + QStringLiteral("\n-- the end"));
        for (int line : c.BeforeStart) ClickMarker(w->SMSQLWin, line);
        Server->ClearLog();
        w->actStartDebugger->trigger();
        ASSERT_TRUE(w->Debugging());
        EXPECT_EQ(BreakpointCalls(), c.AtStart);
        for (int line : c.Paused) ClickMarker(w->SMSQLWin, line);
        // The marker shows what the next command sends.
        const bool kept = w->FBreakPoints.IsBreakPt(6, w->SMSQLWin);
        EXPECT_EQ(BreakMark(w->SMSQLWin, 6), kept ? 'b' : '.');
        EXPECT_EQ(Marked(w->SMSQLWin, 6, TFrmTestWindow::kMarkerCodeLine), !kept);
        w->actStepOver->trigger();
        EXPECT_EQ(BreakpointCalls(), c.AtCommand);
        ASSERT_TRUE(w->Debugging());
        w->tbRun->trigger();
        if (c.RunStops) {
            ASSERT_TRUE(w->Debugging());
            EXPECT_EQ(w->CurrDebugLine, c.RunStops);
            EXPECT_EQ(BreakMark(w->SMSQLWin, 6), 'B');
            EXPECT_FALSE(Marked(w->SMSQLWin, 6, TFrmTestWindow::kMarkerExecLine));
            EXPECT_EQ(BreakpointRows(w), QStringList{QStringLiteral("[x] cursor   7")});
            w->tbRun->trigger();
        }
        ExpectIdle(w);
        EXPECT_EQ(Value(w, QStringLiteral("res")), QStringLiteral("3"));
        NoErrors();
        // The update's transaction is rolled back as the window closes.
        if (w->FCanCommitRollback) Ui.Answer(vcl::mrNo);
        w->SetNeedSave(false);
        w->close();
        Ui.Messages.clear();
    }
}

TEST_F(TestWindowDebuggerTest, TheBreakpointsPageDisablesEnablesAndDeletes)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString script = QStringLiteral("declare\n  v number := 1;\nbegin\n  bump_pkg.bump(v);\n  bump_pkg.bump(v);\n  :res := v;\nend;");
    w->SMSQLWin->SetText(script);
    ClickMarker(w->SMSQLWin, 4);
    Server->ClearLog();
    w->actStartDebugger->trigger();
    EXPECT_EQ(BreakpointCalls(), QStringList{QStringLiteral("set  5")});
    // A breakpoint in the unit's page.
    w->actStepInto->trigger();
    ASSERT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
    editor::TSyntaxMemo* body = w->GetActiveSynMemo();
    const int bodyLine = LineOf(body, QStringLiteral("n := k + 1;"));
    ASSERT_GT(bodyLine, 0);
    ClickMarker(body, bodyLine);
    EXPECT_EQ(BreakMark(body, bodyLine), 'b');
    w->tbRun->trigger();
    EXPECT_EQ(BreakpointCalls(), QStringList{QStringLiteral("set BUMP_PKG %1").arg(bodyLine + 1)});
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(w->CurrDebugLine, bodyLine + 1);
    EXPECT_EQ(BreakpointRows(w), (QStringList{QStringLiteral("[x] cursor   5"), QStringLiteral("[x] package body SCOTT BUMP_PKG %1").arg(bodyLine + 1)}));

    // Unticking disables the row's breakpoint with its number, ticking enables it.
    db::TMemTableEh* t = w->MT_Breakpoints;
    t->First();
    for (const bool on : {false, true}) {
        t->Edit();
        t->FieldByName(QStringLiteral("StatusCh"))->SetAsBoolean(on);
        EXPECT_EQ(BreakpointCalls(), QStringList{QStringLiteral("%1 1").arg(QLatin1String(on ? "enable" : "disable"))});
        EXPECT_EQ(w->FBreakPoints.FindBreakPt(4, w->SMSQLWin)->bActive, on);
        EXPECT_EQ(BreakMark(w->SMSQLWin, 4), on ? 'b' : 'o');
    }
    // Disable All, again with every box clear, Enable All.
    w->tbDisableAllBreakpoints->trigger();
    EXPECT_EQ(BreakpointCalls(), (QStringList{QStringLiteral("disable 1"), QStringLiteral("disable 2")}));
    w->tbDisableAllBreakpoints->trigger();
    EXPECT_TRUE(BreakpointCalls().isEmpty());
    EXPECT_EQ(BreakpointRows(w), (QStringList{QStringLiteral("[ ] cursor   5"), QStringLiteral("[ ] package body SCOTT BUMP_PKG %1").arg(bodyLine + 1)}));
    // A disabled breakpoint stops nothing: the run ends.
    w->tbRun->trigger();
    ExpectIdle(w);
    EXPECT_EQ(Value(w, QStringLiteral("res")), QStringLiteral("7"));
    // A new run sets the disabled breakpoints and disables them at once.
    Server->ClearLog();
    w->actStartDebugger->trigger();
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(BreakpointCalls(), (QStringList{QStringLiteral("set  5"), QStringLiteral("disable 1"), QStringLiteral("set BUMP_PKG %1").arg(bodyLine + 1),
                                              QStringLiteral("disable 2")}));
    w->actStepOver->trigger();
    EXPECT_EQ(BreakpointRows(w), (QStringList{QStringLiteral("[ ] cursor   5"), QStringLiteral("[ ] package body SCOTT BUMP_PKG %1").arg(bodyLine + 1)}));
    w->tbEnableAllBreakpoints->trigger();
    EXPECT_EQ(BreakpointCalls(), (QStringList{QStringLiteral("enable 1"), QStringLiteral("enable 2")}));
    EXPECT_EQ(BreakMark(body, bodyLine), 'b');
    // The double click shows the row's line on its page.
    t->Last();
    w->DBGridBreakpointsDblClick();
    EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
    EXPECT_EQ(body->CaretPos().Y, bodyLine);
    // Delete Selected: the body's; Delete All: the rest.
    w->tbDeleteSelectedBreakpoint->trigger();
    EXPECT_EQ(BreakpointCalls(), QStringList{QStringLiteral("delete 2")});
    EXPECT_EQ(BreakMark(body, bodyLine), '.');
    EXPECT_EQ(w->FBreakPoints.Count(), 1);
    w->tbDeleteAllBreakpoints->trigger();
    EXPECT_EQ(BreakpointCalls(), QStringList{QStringLiteral("delete 1")});
    EXPECT_EQ(w->FBreakPoints.Count(), 0);
    EXPECT_TRUE(t->IsEmpty());
    w->tbRun->trigger();
    ExpectIdle(w);
    NoErrors();

    // Without a run the page's commands show the session's error and change nothing.
    ClickMarker(w->SMSQLWin, 4);
    t->Append();
    t->FieldByName(QStringLiteral("Line"))->SetAsString(QStringLiteral("5"));
    t->Post();
    w->tbDeleteSelectedBreakpoint->trigger();
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages[0].Text.contains(QLatin1String("ORA-"))) << Ui.Messages[0].Text.toStdString();
    Ui.Messages.clear();
    EXPECT_EQ(w->FBreakPoints.Count(), 1);
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(vcl::ScreenCursor(), vcl::crDefault);
    t->EmptyTable();
}

TEST_F(TestWindowDebuggerTest, TheServersListFillsThePageOnceEachWithTypesAndTicks)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Start(w, kScript);
    ASSERT_TRUE(w->Debugging());
    const int handler = Server->OnMatch(QStringLiteral("show_breakpoints"),
                                        dac::standin::TStandinAnswer::Done(0, {{QStringLiteral("o"),
                                                                                QStringLiteral("0;;;3;1\n7;SCOTT;P;2;2\n8;SCOTT;F;3;17\n9;SCOTT;PK;4;4\n"
                                                                                               "11;SCOTT;PB;5;1\n12;SCOTT;TR;6;1\n5;SCOTT;X;7;1\n"
                                                                                               "11;SCOTT;PB;5;1\n;;;;\n13;SCOTT;Y;abc;zz\n")}}));
    w->UpdateBreakpointsWindow();
    Server->RemoveHandler(handler);
    EXPECT_EQ(BreakpointRows(w), (QStringList{QStringLiteral("[x] cursor   3"), QStringLiteral("[x] procedure SCOTT P 2"),
                                              QStringLiteral("[x] function SCOTT F 3"), QStringLiteral("[ ] package SCOTT PK 4"),
                                              QStringLiteral("[x] package body SCOTT PB 5"), QStringLiteral("[x] trigger SCOTT TR 6"),
                                              QStringLiteral("[x]  SCOTT X 7"), QStringLiteral("[ ]  SCOTT Y abc")}));
    // A line that is no number; a unit without a page.
    const struct {
        int Row;
        const char* Error;
    } rows[] = {{8, "Line is not available"}, {2, "Page not found"}};
    for (const auto& r : rows) {
        w->MT_Breakpoints->SetRecNo(r.Row);
        EXPECT_THROW(w->DBGridBreakpointsDblClick(), rtl::EAbort);
        EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QLatin1String(r.Error)});
        Ui.Messages.clear();
    }
    // Delete All passes the script's row that is no breakpoint of the window and ends at the first unit without a page.
    Server->ClearLog();
    w->tbDeleteAllBreakpoints->trigger();
    EXPECT_EQ(Ui.Texts(QStringLiteral("errorwindow")), QStringList{QStringLiteral("Page not found")});
    Ui.Messages.clear();
    EXPECT_TRUE(BreakpointCalls().isEmpty());
    EXPECT_EQ(w->MT_Breakpoints->RecordCount(), 8);
    EXPECT_EQ(vcl::ScreenCursor(), vcl::crDefault);
    FrmMain->actBreak->trigger();
    ExpectIdle(w);
    NoErrors();
}

TEST_F(TestWindowDebuggerTest, RefusedBreakpointsTurnGreyAndScriptOnesStillStop)
{
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString script = QStringLiteral("declare\n  v number := 1;\nbegin\n  bump_pkg.bump(v);\n  bump_pkg.bump(v);\n  :res := v;\nend;");
    w->SMSQLWin->SetText(script);
    ClickMarker(w->SMSQLWin, 5);
    w->actStartDebugger->trigger();
    w->actStepInto->trigger();
    ASSERT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
    editor::TSyntaxMemo* body = w->GetActiveSynMemo();
    // A declaration is no line the server stops on; the next statement is.
    const int declared = LineOf(body, QStringLiteral("k number;"));
    const int statement = LineOf(body, QStringLiteral("n := k + 1;"));
    ClickMarker(body, declared);
    ClickMarker(body, statement);
    w->actStepOver->trigger();
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(BreakMark(body, declared), 'e');
    EXPECT_FALSE(w->FBreakPoints.IsBreakPt(declared, body));
    EXPECT_TRUE(w->FBreakPoints.IsBreakPt(statement, body));
    // The script's breakpoint: still one, and it stops the run.
    EXPECT_TRUE(w->FBreakPoints.IsBreakPt(5, w->SMSQLWin));
    w->tbRun->trigger();
    EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
    EXPECT_EQ(w->CurrDebugLine, statement + 1);
    w->tbRun->trigger();
    EXPECT_EQ(Caption(w), QStringLiteral("Script"));
    EXPECT_EQ(w->CurrDebugLine, 6);
    EXPECT_EQ(BreakMark(w->SMSQLWin, 5), 'B');
    EXPECT_EQ(BreakMark(body, declared), 'e');

    // Closing the unit's page while paused deletes its breakpoints on the server.
    Server->ClearLog();
    w->PCDebug->setCurrentIndex(1);
    w->mCloseTestTabPage->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->PCDebug->count(), 1);
    const QStringList deleted = BreakpointCalls();
    EXPECT_EQ(deleted.size(), 2) << deleted.join(u'|').toStdString();
    EXPECT_EQ(w->FBreakPoints.Count(), 1);
    w->tbRun->trigger();
    ExpectIdle(w);
    EXPECT_EQ(Value(w, QStringLiteral("res")), QStringLiteral("7"));
    NoErrors();
}

TEST_F(TestWindowDebuggerTest, ProgramWindowBreakpointsStopEveryTestWindowUntilRemoved)
{
    TFrmProcWindow* p = OpenProgram(igPackage, QStringLiteral("BUMP_PKG"));
    ASSERT_NE(p, nullptr);
    const int line = LineOf(p->SynMemo2, QStringLiteral("n := k + 1;"));
    ASSERT_GT(line, 0);
    p->GutterClick(p->SynMemo2, line, 8);
    const QString script = QStringLiteral("declare\n  v number := 1;\nbegin\n  bump_pkg.bump(v);\n  bump_pkg.bump(v);\n  :res := v;\nend;");
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Server->ClearLog();
    Start(w, script);
    w->tbRun->trigger();
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
    const int serverLine = w->CurrDebugLine;
    EXPECT_EQ(BreakpointCalls(), QStringList{QStringLiteral("set BUMP_PKG %1").arg(serverLine)});
    EXPECT_EQ(BreakpointRows(w), QStringList{QStringLiteral("[x] package body SCOTT BUMP_PKG %1").arg(serverLine)});
    // The second call stops there too; the breakpoint was not sent again.
    w->tbRun->trigger();
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.BUMP_PKG"));
    EXPECT_TRUE(BreakpointCalls().isEmpty());
    // A second test window's run stops there as well.
    TFrmTestWindow* w2 = Open();
    ASSERT_NE(w2, nullptr);
    Start(w2, script);
    w2->tbRun->trigger();
    ASSERT_TRUE(w2->Debugging());
    EXPECT_EQ(Caption(w2), QStringLiteral("SCOTT.BUMP_PKG"));
    FrmMain->actBreak->trigger();
    ExpectIdle(w2);
    w2->SetNeedSave(false);
    w2->close();
    FrmMain->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    // Removed in the program window during the pause: deleted by its number, the run stops no more.
    p->GutterClick(p->SynMemo2, line, 8);
    Server->ClearLog();
    w->tbRun->trigger();
    EXPECT_EQ(BreakpointCalls().value(0), QStringLiteral("delete 1"));
    ExpectIdle(w);
    NoErrors();
}

TEST_F(TestWindowDebuggerTest, ATriggerBreakpointFromItsProgramWindowStopsOnItsLine)
{
    const struct {
        const char* Trigger;
        const char* Text;
        // The source page's execution line is checked (a WHEN line is not counted in its offset yet).
        bool PageLine;
    } cases[] = {{"T_UPD", ":new.name := upper(:new.name);", true}, {"T_WHEN", ":new.name := lower(:new.name);", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Trigger);
        TFrmProcWindow* p = OpenProgram(igTrigger, QLatin1String(c.Trigger));
        ASSERT_NE(p, nullptr);
        const int line = LineOf(p->SynMemo1, QLatin1String(c.Text));
        ASSERT_GT(line, 0) << p->SynMemo1->Text().toStdString();
        // A line of the header is none of the block's: not sent.
        p->GutterClick(p->SynMemo1, 1, 8);
        p->GutterClick(p->SynMemo1, line, 8);
        TFrmTestWindow* w = Open();
        ASSERT_NE(w, nullptr);
        Server->ClearLog();
        Start(w, kScript);
        EXPECT_EQ(BreakpointCalls(), QStringList{QStringLiteral("set %1 2").arg(QLatin1String(c.Trigger))});
        w->tbRun->trigger();
        ASSERT_TRUE(w->Debugging());
        EXPECT_EQ(Caption(w), QStringLiteral("SCOTT.%1").arg(QLatin1String(c.Trigger)));
        EXPECT_EQ(w->CurrDebugLine, 2);
        if (c.PageLine) { EXPECT_EQ(w->GetActiveSynMemo()->LineText(w->FCurrentLine).trimmed(), QLatin1String(c.Text)); }
        FrmMain->actBreak->trigger();
        ExpectIdle(w);
        for (int i = DMTestWGeneral->GlobBreakPoints->Count() - 1; i >= 0; --i)
            DMTestWGeneral->GlobBreakPoints->DelBreakPt(DMTestWGeneral->GlobBreakPoints->Items(i));
        if (w->TARGET_SESSION->Connected()) w->TARGET_SESSION->Rollback();
        w->SetNeedSave(false);
        w->close();
        p->SetNeedSave(false);
        p->close();
        NoErrors();
    }
}

// The same steps against a real server when KESTRIN_TEST_ORACLE holds "user/password@connect"
// and a client library is found: what any server shows alike (pages, lines, marks, values).
// Logs on to the server KESTRIN_TEST_ORACLE names ("user/password@connect") and makes the units;
// the user's name, or empty when none is named or no client library is found.
QString LogOnToOracle()
{
    const QString named = QString::fromLocal8Bit(qgetenv("KESTRIN_TEST_ORACLE"));
    if (named.isEmpty() || !dac::FindOraClientLibrary(dac::TOraEnvironment::FromProcess()).Found()) return QString();
    const qsizetype slash = named.indexOf(u'/'), at = named.lastIndexOf(u'@');
    if (slash <= 0 || at <= slash) return QString();
    DM->OraSessionMain->Disconnect();
    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) s->SetServer(named.mid(at + 1));
    DM->OraSessionMain->SetUsername(named.left(slash));
    DM->OraSessionMain->SetPassword(named.mid(slash + 1, at - slash - 1));
    DM->OraSessionMain->Connect();
    DM->OraSessionMain->ExecSQL(QStringLiteral("begin execute immediate 'create table t (id number, name varchar2(20))'; "
                                               "exception when others then if sqlcode != -955 then raise; end if; end;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("delete from t"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (1, 'a')"));
    DM->OraSessionMain->Commit();
    for (const char* sql : kUnits) DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    return named.left(slash).toUpper();
}

// Against a real server: a script breakpoint and a program window's in the package body stop the
// run, and the page lists both.
TEST_F(TestWindowDebuggerTest, BreakpointsStopTheSameAgainstOracleWhenOneIsNamed)
{
    const QString user = LogOnToOracle();
    if (user.isEmpty()) GTEST_SKIP() << "KESTRIN_TEST_ORACLE names no server, or no Oracle client library";
    TFrmProcWindow* p = OpenProgram(igPackage, QStringLiteral("BUMP_PKG"));
    ASSERT_NE(p, nullptr);
    const int line = LineOf(p->SynMemo2, QStringLiteral("n := k + 1;"));
    ASSERT_GT(line, 0);
    p->GutterClick(p->SynMemo2, line, 8);
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->SMSQLWin->SetText(kScript);
    ClickMarker(w->SMSQLWin, 6);
    w->actStartDebugger->trigger();
    ASSERT_TRUE(w->Debugging());
    w->tbRun->trigger();
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(Caption(w), QStringLiteral("%1.BUMP_PKG").arg(user));
    EXPECT_EQ(BreakpointRows(w).size(), 2) << BreakpointRows(w).join(u'|').toStdString();
    w->tbRun->trigger();
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(Caption(w), QStringLiteral("Script"));
    EXPECT_EQ(w->CurrDebugLine, 7);
    w->tbRun->trigger();
    ExpectIdle(w);
    w->TARGET_SESSION->Rollback();
}

TEST_F(TestWindowDebuggerTest, StepsTheSameAgainstOracleWhenOneIsNamed)
{
    const QString named = QString::fromLocal8Bit(qgetenv("KESTRIN_TEST_ORACLE"));
    if (named.isEmpty()) GTEST_SKIP() << "KESTRIN_TEST_ORACLE names no server";
    if (!dac::FindOraClientLibrary(dac::TOraEnvironment::FromProcess()).Found()) GTEST_SKIP() << "no Oracle client library";
    const qsizetype slash = named.indexOf(u'/'), at = named.lastIndexOf(u'@');
    ASSERT_TRUE(slash > 0 && at > slash) << "user/password@connect";
    DM->OraSessionMain->Disconnect();
    for (dac::TOraSession* s : {DM->OraSessionMain, DM->OraSessionMainDop, DM->OraSessionDual}) s->SetServer(named.mid(at + 1));
    DM->OraSessionMain->SetUsername(named.left(slash));
    DM->OraSessionMain->SetPassword(named.mid(slash + 1, at - slash - 1));
    DM->OraSessionMain->Connect();
    DM->OraSessionMain->ExecSQL(QStringLiteral("begin execute immediate 'create table t (id number, name varchar2(20))'; "
                                               "exception when others then if sqlcode != -955 then raise; end if; end;"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("delete from t"));
    DM->OraSessionMain->ExecSQL(QStringLiteral("insert into t values (1, 'a')"));
    DM->OraSessionMain->Commit();
    for (const char* sql : kUnits) DM->OraSessionMain->ExecSQL(QLatin1String(sql));
    TFrmTestWindow* w = Open();
    ASSERT_NE(w, nullptr);
    Start(w, kScript);
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(Caption(w), QStringLiteral("Script"));
    for (int i = 0; i < 20 && w->Debugging() && Caption(w) == QLatin1String("Script"); ++i) w->actStepInto->trigger();
    ASSERT_TRUE(w->Debugging());
    EXPECT_EQ(Caption(w), QStringLiteral("%1.BUMP_PKG").arg(named.left(slash).toUpper()));
    EXPECT_EQ(w->FCurrentLine, w->CurrDebugLine - 1);
    EXPECT_TRUE(Marked(w->GetActiveSynMemo(), w->FCurrentLine, TFrmTestWindow::kMarkerExecLine));
    EXPECT_GE(CallStack(w).size(), 2);
    w->tbRun->trigger();
    ExpectIdle(w);
    EXPECT_EQ(Value(w, QStringLiteral("res")), QStringLiteral("3"));
    w->TARGET_SESSION->Rollback();
}

} // namespace
