// The test window's debugger beyond stepping: its breakpoints (1,000 sent before the first
// continue, against as many plain round trips; the Breakpoints page filled with 1,000 rows; a
// 20,000-line editor with 1,000 breakpoints repainted) and its runs (a 10 s Run on a loop and
// Break, the first stop in a 20,000-line package body, a run's end to idle buttons), each
// against the same work without the debugger.

#include <QElapsedTimer>
#include <QTimer>

#include "Bench.h"
#include "BenchTestWindow.h"
#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "plsql/UFrmTestWindow.h"

namespace {

constexpr int kBreakpoints = 1000;
constexpr int kBigLines = 20000;

// Each group of figures has a window of its own, so one left paused or holding breakpoints
// does not change another's.
TFrmTestWindow* BreakpointWindow()
{
    static TFrmTestWindow* w = bench::NewConnectedTestWindow();
    return w;
}

TFrmTestWindow* RunWindow()
{
    static TFrmTestWindow* w = bench::NewConnectedTestWindow();
    return w;
}

TFrmTestWindow* RepaintWindow()
{
    static TFrmTestWindow* w = bench::NewConnectedTestWindow();
    return w;
}

void Front(TFrmTestWindow* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->mdiArea()) {
        sub->showMaximized();
        sub->mdiArea()->setActiveSubWindow(sub);
    }
}

bool Idle(TFrmTestWindow* w) { return !w->Debugging() && w->actStartDebugger->isEnabled(); }

// Runs the window's script under the debugger to its first stop.
void StartDebugged(TFrmTestWindow* w, const QString& script)
{
    Front(w);
    if (w->Debugging()) w->BreakSQL();
    bench::WaitFor([w] { return Idle(w); });
    w->SMSQLWin->SetText(script);
    w->actStartDebugger->trigger();
}

// The breakpoint calls the server took since the last look.
int BreakpointCalls()
{
    const auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
    if (!server) return -1;
    int n = 0;
    for (const auto& e : server->Log())
        if (e.Kind == QLatin1String("execute")
            && (e.Text.contains(QLatin1String("set_breakpoint"), Qt::CaseInsensitive)
                || e.Text.contains(QLatin1String("delete_breakpoint"), Qt::CaseInsensitive)
                || e.Text.contains(QLatin1String("able_breakpoint"), Qt::CaseInsensitive)))
            ++n;
    server->ClearLog();
    return n;
}

// A block of 1,000 statements, one breakpoint each, paused at its first stop; the breakpoints
// not yet sent (as they stand when a run begins).
QString BreakpointScript()
{
    QString s = QStringLiteral("declare\n  n number := 0;\nbegin\n");
    for (int i = 0; i < kBreakpoints; ++i) s += QStringLiteral("  n := n + 1;\n");
    return s + QStringLiteral("end;");
}

void PausedWithBreakpoints()
{
    TFrmTestWindow* w = BreakpointWindow();
    w->FBreakPoints.ClearSyntaxMemo(w->SMSQLWin);
    StartDebugged(w, BreakpointScript());
    for (int i = 0; i < kBreakpoints; ++i) w->FBreakPoints.AddBreakPt(3 + i, w->SMSQLWin, w->TS_Script);
    w->PaintBreakpoints(w->SMSQLWin);
}

void EndBreakpointRun()
{
    TFrmTestWindow* w = BreakpointWindow();
    w->BreakSQL();
    bench::WaitFor([w] { return Idle(w); });
    w->FBreakPoints.ClearSyntaxMemo(w->SMSQLWin);
    w->PaintBreakpoints(w->SMSQLWin);
    w->MT_Breakpoints->EmptyTable();
}

void SelectOneRoundTrips(int n)
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(QStringLiteral("select 1 from dual"));
    for (int i = 0; i < n; ++i) {
        q.Open();
        bench::Keep(q.Fields().Fields(0)->AsInteger());
        q.Close();
    }
}

const bench::TRegister rSent(
    "test window breakpoints: 1,000 sent before the first continue (vs 1,000 select 1 from dual round trips)",
    [] {
        TFrmTestWindow* w = BreakpointWindow();
        BreakpointCalls();
        w->UpdateBreakPointsOnServer();
        const int sent = BreakpointCalls();
        // A command with no breakpoint changed makes no breakpoint call.
        w->UpdateBreakPointsOnServer();
        bench::ReportNote(QStringLiteral("breakpoint calls: %1 for 1,000 new, %2 for none changed; paused: %3")
                              .arg(sent)
                              .arg(BreakpointCalls())
                              .arg(w->Debugging() ? QStringLiteral("yes") : QStringLiteral("no")));
    },
    [] { SelectOneRoundTrips(kBreakpoints); }, [] { PausedWithBreakpoints(); }, [] { EndBreakpointRun(); });

int gPeerRows = 0;

const bench::TRegister rPage(
    "test window breakpoints: the Breakpoints page filled with 1,000 rows (vs a query of 1,000 rows of five columns)",
    [] {
        TFrmTestWindow* w = BreakpointWindow();
        w->UpdateBreakpointsWindow();
        int refused = 0;
        for (int i = 0; i < w->FBreakPoints.Count(); ++i) refused += w->FBreakPoints.Items(i)->bErrPlace ? 1 : 0;
        bench::ReportNote(QStringLiteral("%1 rows, %2 refused; the peer's query %3 rows").arg(w->MT_Breakpoints->RecordCount()).arg(refused).arg(gPeerRows));
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(QStringLiteral("select 'anonymous block' type, user owner, 'BENCH' name, level line, 1 status from dual connect by level <= 1000"));
        q.Open();
        int n = 0;
        for (q.First(); !q.Eof(); q.Next()) ++n;
        q.Close();
        gPeerRows = n;
    },
    [] {
        PausedWithBreakpoints();
        BreakpointWindow()->UpdateBreakPointsOnServer();
    },
    [] { EndBreakpointRun(); });

// A 20,000-line script with a breakpoint on every 20th line, scrolled to its middle; the peer
// a plain editor of the same size and text.
QString BigScript()
{
    QString s = QStringLiteral("declare\n  n number := 0;\nbegin\n");
    for (int i = 0; i < kBigLines - 4; ++i) s += QStringLiteral("  n := n + 1;\n");
    return s + QStringLiteral("end;");
}

constexpr int kRepaints = 100;

double RepaintMs(editor::TSyntaxMemo* memo)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRepaints; ++i) memo->viewport()->repaint();
    return double(t.nsecsElapsed()) / 1e6 / kRepaints;
}

editor::TSyntaxMemo* PlainEditor()
{
    static editor::TSyntaxMemo* memo = [] {
        auto* m = new editor::TSyntaxMemo();
        m->SetText(BigScript());
        return m;
    }();
    return memo;
}

void ShowMiddle(editor::TSyntaxMemo* memo)
{
    memo->setFirstVisibleLine(kBigLines / 2 - 20);
    QCoreApplication::processEvents();
}

double gPlainRepaintMs = 0;

const bench::TRegister rRepaint(
    "test window breakpoints: repainting a 20,000-line editor with 1,000 breakpoints, per repaint (vs the same editor without the debugger's markers)",
    [] {
        TFrmTestWindow* w = RepaintWindow();
        editor::TSyntaxMemo* memo = w->SMSQLWin;
        const double ours = RepaintMs(memo);
        QElapsedTimer t;
        t.start();
        w->PaintBreakpoints(memo);
        const double markers = double(t.nsecsElapsed()) / 1e6;
        int shown = 0;
        const int first = memo->firstVisibleLine();
        const int lines = int(memo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        for (int line = first; line < first + lines; ++line) shown += w->FBreakPoints.IsBreakPt(line, memo) ? 1 : 0;
        bench::ReportTime(ours, gPlainRepaintMs);
        bench::ReportNote(QStringLiteral("%1 repaints of %2 visible lines (%3 with a breakpoint), %4x%5 px; all 1,000 markers set again: %6 ms")
                              .arg(kRepaints)
                              .arg(lines)
                              .arg(shown)
                              .arg(memo->viewport()->width())
                              .arg(memo->viewport()->height())
                              .arg(markers, 0, 'f', 1));
    },
    [] {
        editor::TSyntaxMemo* memo = PlainEditor();
        editor::TSyntaxMemo* ours = RepaintWindow()->SMSQLWin;
        memo->resize(ours->size());
        memo->show();
        ShowMiddle(memo);
        gPlainRepaintMs = RepaintMs(memo);
    },
    [] {
        TFrmTestWindow* w = RepaintWindow();
        Front(w);
        editor::TSyntaxMemo* memo = w->SMSQLWin;
        w->FBreakPoints.ClearSyntaxMemo(memo);
        memo->SetText(BigScript());
        for (int i = 0; i < kBreakpoints; ++i) w->FBreakPoints.AddBreakPt(3 + 20 * i, memo, w->TS_Script);
        w->PaintBreakpoints(memo);
        ShowMiddle(memo);
    });

// A loop that runs until broken, Run while paused in it, Break after 10 s; the peer the same
// loop run plainly in the same window and broken after 10 s.
const QString kEndless = QStringLiteral("declare\n  n number := 0;\nbegin\n  loop\n    n := n + 1;\n  end loop;\nend;");
constexpr int kHeldMs = 10000;

// The longest stall while the command runs and Break comes after kHeldMs, and Break to idle.
std::pair<double, double> HeldThenBroken(TFrmTestWindow* w)
{
    QElapsedTimer sinceBreak;
    QTimer breaker;
    breaker.setSingleShot(true);
    QObject::connect(&breaker, &QTimer::timeout, [w, &sinceBreak] {
        sinceBreak.start();
        w->BreakSQL();
    });
    const double stall = bench::LongestStallMs([&] {
        breaker.start(kHeldMs);
        w->RunCommand(&TFrmMDIChild::ExecuteSQL);
        bench::WaitFor([w] { return Idle(w); });
    });
    return {stall, sinceBreak.isValid() ? double(sinceBreak.nsecsElapsed()) / 1e6 : -1.0};
}

std::pair<double, double> gPlainHeld;

const bench::TRegister rHeld(
    "test window debugger: Run held 10 s on a loop, then Break: longest stall, Break to idle (vs the same loop run plainly, then Break)",
    [] {
        // Untimed (the figure's times are Break to idle): the run paused at the loop's first stop.
        TFrmTestWindow* w = RunWindow();
        StartDebugged(w, kEndless);
        const bool paused = w->Debugging();
        const auto [stall, toIdle] = HeldThenBroken(w);
        bench::ReportTime(toIdle, gPlainHeld.second);
        bench::ReportNote(QStringLiteral("times are Break to idle buttons; longest stall %1 ms debugged, %2 ms plain; paused before Run: %3; %4")
                              .arg(stall, 0, 'f', 1)
                              .arg(gPlainHeld.first, 0, 'f', 1)
                              .arg(paused ? QStringLiteral("yes") : QStringLiteral("no"))
                              .arg(Idle(w) ? QStringLiteral("idle") : QStringLiteral("not idle")));
    },
    [] {
        TFrmTestWindow* w = RunWindow();
        Front(w);
        w->SMSQLWin->SetText(kEndless);
        gPlainHeld = HeldThenBroken(w);
    },
    [] { RunWindow(); });

// A package body of 20,000 lines; the script calls its procedure, and Step Into makes the
// first stop in it, which reads the body and opens its page.
void MakeBigBody()
{
    static const bool made = [] {
        DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package bench_big is\n  procedure p;\nend;"));
        QString body = QStringLiteral("create or replace package body bench_big is\n  procedure p is\n    n number := 0;\n  begin\n");
        for (int i = 0; i < kBigLines - 6; ++i) body += QStringLiteral("    n := n + 1;\n");
        body += QStringLiteral("  end;\nend;");
        DM->OraSessionMain->ExecSQL(body);
        DM->OraSessionMain->ExecSQL(QStringLiteral("alter package bench_big compile debug"));
        return true;
    }();
    bench::Keep(made);
}

double gPlainSourceMs = 0;

const bench::TRegister rFirstStop(
    "test window debugger: the first stop in a 20,000-line package body, its page ready (vs reading the body and showing it in an editor)",
    [] {
        TFrmTestWindow* w = RunWindow();
        QElapsedTimer t;
        t.start();
        w->actStepInto->trigger();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        editor::TSyntaxMemo* memo = w->GetActiveSynMemo();
        bench::ReportNote(QStringLiteral("stopped at line %1 of a page of %2 lines; paused: %3")
                              .arg(w->CurrDebugLine)
                              .arg(memo ? memo->LinesCount() : -1)
                              .arg(w->Debugging() ? QStringLiteral("yes") : QStringLiteral("no")));
        bench::ReportTime(ms, gPlainSourceMs);
    },
    [] {
        QElapsedTimer t;
        t.start();
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(QStringLiteral("select text from all_source where name = 'BENCH_BIG' and type = 'PACKAGE BODY' order by line"));
        q.Open();
        QStringList parts;
        for (q.First(); !q.Eof(); q.Next()) parts << q.Fields().Fields(0)->AsString();
        q.Close();
        auto* memo = new editor::TSyntaxMemo();
        memo->resize(RunWindow()->SMSQLWin->size());
        memo->SetText(parts.join(QString()));
        memo->show();
        memo->setFirstVisibleLine(0);
        memo->viewport()->repaint();
        bench::Keep(memo->LinesCount());
        delete memo;
        gPlainSourceMs = double(t.nsecsElapsed()) / 1e6;
    },
    [] {
        // The window first: it makes the shared forms the body's session belongs to.
        TFrmTestWindow* w = RunWindow();
        MakeBigBody();
        StartDebugged(w, QStringLiteral("begin\n  bench_big.p;\nend;"));
    },
    [] {
        TFrmTestWindow* w = RunWindow();
        w->BreakSQL();
        bench::WaitFor([w] { return Idle(w); });
        w->Closeallotherpages1Click();
    });

// A short block paused at its last statement; Run ends it. The peer runs it plainly.
const QString kShort = QStringLiteral("declare\n  n number := 0;\nbegin\n  n := n + 1;\nend;");

double gPlainEndMs = 0;

double UntilIdleMs(TFrmTestWindow* w)
{
    QElapsedTimer t;
    t.start();
    w->RunCommand(&TFrmMDIChild::ExecuteSQL);
    bench::WaitFor([w] { return Idle(w); });
    return double(t.nsecsElapsed()) / 1e6;
}

const bench::TRegister rEnd(
    "test window debugger: a run's end, Run from the last stop to idle buttons (vs the same block run plainly to idle)",
    [] {
        // Untimed (the figure's times are to idle): the run paused at the block's last statement.
        TFrmTestWindow* w = RunWindow();
        StartDebugged(w, kShort);
        if (w->CurrDebugLine < 4) w->actStepOver->trigger();
        const int line = w->CurrDebugLine;
        const double ms = UntilIdleMs(w);
        bench::ReportTime(ms, gPlainEndMs);
        bench::ReportNote(QStringLiteral("from line %1; %2").arg(line).arg(Idle(w) ? QStringLiteral("idle") : QStringLiteral("not idle")));
    },
    [] {
        TFrmTestWindow* w = RunWindow();
        Front(w);
        w->SMSQLWin->SetText(kShort);
        gPlainEndMs = UntilIdleMs(w);
    },
    [] { RunWindow(); });

} // namespace
