// The test window's debugger: 1,000 Step Over commands in a unit's loop with the call stack
// shown (each a continue on the debug worker, the stop's page, marker and call stack), against
// gdb's 1,000 "next" over a C loop in batch mode; the same with 100 watches, 5 of them
// collections of 1,000 elements read again at each stop, against gdb with 100 "display"s; value
// hints while paused, against gdb's "print"s; a query's 10,000 rows run in the debugged session
// and shown in "Dataset viewer", against Fetch all of the same query in a SQL window.

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>

#include <map>

#include "Bench.h"
#include "BenchTestWindow.h"
#include "BenchUI.h"
#include "core/UDM.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"
#include "plsql/UFrmSQLTextEditorExecuteInDebugSession.h"
#include "plsql/UFrmTestWindow.h"
#include "shell/UFrmMain.h"
#include "sqlwindows/UFrmCursorResult.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

namespace {

constexpr int kSteps = 1000;

// KESTRIN_BENCH_WATCH_STEPS stops the watches figure early: two short runs under callgrind give
// one refresh's instructions by their difference.
int WatchSteps()
{
    const int n = qEnvironmentVariableIntValue("KESTRIN_BENCH_WATCH_STEPS");
    return n > 0 ? qMin(n, kSteps) : kSteps;
}

TFrmTestWindow* Window()
{
    static TFrmTestWindow* w = [] {
        TFrmTestWindow* win = bench::NewConnectedTestWindow();
        DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace function bench_looper(n number) return number is\n"
                                                   "  s number := 0;\n"
                                                   "begin\n"
                                                   "  for i in 1 .. n loop\n"
                                                   "    s := s + i;\n"
                                                   "  end loop;\n"
                                                   "  return s;\n"
                                                   "end;"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("alter function bench_looper compile debug"));
        return win;
    }();
    return w;
}

// The C loop and gdb's commands (with `displays` display commands), made once per count.
QStringList GdbArgs(int displays = 0)
{
    static std::map<int, QStringList> made;
    QStringList& args = made[displays];
    if (args.isEmpty()) args = [displays] {
        const QString source = bench::TempPath("debug_loop.c");
        const QString program = bench::TempPath("debug_loop");
        const QString commands = bench::TempPath("debug_loop.gdb");
        QFile c(source);
        c.open(QIODevice::WriteOnly);
        c.write("int main(void)\n{\n  volatile long s = 0;\n  for (long i = 0; i < 100000; ++i) {\n    s += i;\n  }\n  return 0;\n}\n");
        c.close();
        QProcess::execute(QStringLiteral("cc"), {QStringLiteral("-g"), QStringLiteral("-O0"), source, QStringLiteral("-o"), program});
        QFile g(commands + QString::number(displays));
        g.open(QIODevice::WriteOnly);
        QByteArray text = "break main\nrun\n";
        for (int i = 0; i < displays; ++i) text += "display s + " + QByteArray::number(i) + "\n";
        for (int i = 0; i < kSteps; ++i) text += "next\n";
        text += "kill\n";
        g.write(text);
        return QStringList{QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-x"), commands + QString::number(displays),
                           program};
    }();
    return args;
}

// gdb printing a variable `prints` times at a stop in the C loop (the program GdbArgs made).
QStringList GdbPrintArgs(int prints)
{
    static QStringList args = [prints] {
        const QStringList steps = GdbArgs();
        const QString commands = bench::TempPath("debug_print.gdb");
        QFile g(commands);
        g.open(QIODevice::WriteOnly);
        QByteArray text = "break main\nrun\nnext\n";
        for (int i = 0; i < prints; ++i) text += "print s\n";
        text += "kill\n";
        g.write(text);
        return QStringList{QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-x"), commands, steps.last()};
    }();
    return args;
}

// A unit with 95 numbers and 5 nested tables of 1,000 elements (filled by a package without
// debug information, so the run does not step through the filling), watched whole.
constexpr int kScalars = 95, kCollections = 5, kElements = 1000;

void MakeWatchedUnit()
{
    static const bool made = [] {
        DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package bench_fill is\n"
                                                   "  type num_tab is table of number;\n"
                                                   "  function make(n number) return num_tab;\n"
                                                   "end;"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("create or replace package body bench_fill is\n"
                                                   "  function make(n number) return num_tab is\n"
                                                   "    t num_tab := num_tab();\n"
                                                   "  begin\n"
                                                   "    t.extend(n);\n"
                                                   "    for i in 1 .. n loop\n"
                                                   "      t(i) := i;\n"
                                                   "    end loop;\n"
                                                   "    return t;\n"
                                                   "  end;\n"
                                                   "end;"));
        QString unit = QStringLiteral("create or replace function bench_watched(n number) return number is\n  s number := 0;\n");
        for (int i = 1; i <= kScalars; ++i) unit += QStringLiteral("  v%1 number := %1;\n").arg(i);
        for (int i = 1; i <= kCollections; ++i) unit += QStringLiteral("  c%1 bench_fill.num_tab := bench_fill.make(%2);\n").arg(i).arg(kElements);
        unit += QStringLiteral("begin\n  for i in 1 .. n loop\n    s := s + i;\n  end loop;\n  return s;\nend;");
        DM->OraSessionMain->ExecSQL(unit);
        DM->OraSessionMain->ExecSQL(QStringLiteral("alter function bench_watched compile debug"));
        return true;
    }();
    bench::Keep(made);
}

// The watches, added while paused (each read once as it is posted).
void AddWatches(TFrmTestWindow* w)
{
    db::TMemTableEh* t = w->MT_WatchList;
    const auto watch = [t](const QString& name, const QString& settings) {
        t->Append();
        t->FieldByName(QStringLiteral("VarName"))->SetAsString(name);
        if (!settings.isEmpty()) t->FieldByName(QStringLiteral("ExtVarSettings"))->SetAsString(settings);
        t->Post();
    };
    for (int i = 1; i <= kScalars; ++i) watch(QStringLiteral("v%1").arg(i), QString());
    for (int i = 1; i <= kCollections; ++i) watch(QStringLiteral("c%1").arg(i), QStringLiteral("Type=Collection\nCollectionItemsType=0"));
}

// The value calls the server took since the last look.
int ValueCalls()
{
    const auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
    if (!server) return -1;
    int n = 0;
    for (const auto& e : server->Log())
        if (e.Kind == QLatin1String("execute")
            && (e.Text.contains(QLatin1String("dbms_debug.get_value")) || e.Text.contains(QLatin1String("dbms_debug.get_indexes"))))
            ++n;
    server->ClearLog();
    return n;
}

const bench::TRegister rSteps(
    "test window debugger: 1,000 Step Over in a unit's loop, call stack shown (vs gdb's 1,000 next over a C loop, batch)",
    [] {
        TFrmTestWindow* w = Window();
        // Each step is shown (painted) before the next, as a user sees it.
        for (int i = 0; i < kSteps && w->Debugging(); ++i) {
            w->actStepOver->trigger();
            QCoreApplication::processEvents();
        }
        bench::Keep(w->CurrDebugLine);
    },
    [] { bench::RunPeer(QStringLiteral("gdb"), GdbArgs()); },
    [] {
        // Untimed: the run starts and steps into the unit.
        TFrmTestWindow* w = Window();
        w->SMSQLWin->SetText(QStringLiteral("begin\n  :res := bench_looper(100000);\nend;"));
        w->actStartDebugger->trigger();
        w->actStepInto->trigger();
    },
    [] { Window()->BreakSQL(); });

const bench::TRegister rWatched(
    "test window watches: 1,000 Step Over with 100 watches, 5 collections of 1,000 elements (vs gdb's 1,000 next with 100 displays, batch)",
    [] {
        TFrmTestWindow* w = Window();
        ValueCalls();
        w->actStepOver->trigger();
        QCoreApplication::processEvents();
        const int calls = ValueCalls();
        for (int i = 1, steps = WatchSteps(); i < steps && w->Debugging(); ++i) {
            w->actStepOver->trigger();
            QCoreApplication::processEvents();
        }
        bench::ReportNote(QStringLiteral("value calls in one refresh: %1 (goal: 1 batch + %2 index lists)").arg(calls).arg(kCollections));
        bench::Keep(w->CurrDebugLine);
    },
    [] { bench::RunPeer(QStringLiteral("gdb"), GdbArgs(100)); },
    [] {
        // Untimed: the watches, the run started and stepped into the unit's loop.
        TFrmTestWindow* w = Window();
        MakeWatchedUnit();
        w->SMSQLWin->SetText(QStringLiteral("begin\n  :res := bench_watched(100000);\nend;"));
        w->actStartDebugger->trigger();
        w->actStepInto->trigger();
        AddWatches(w);
    },
    [] {
        TFrmTestWindow* w = Window();
        w->BreakSQL();
        w->MT_WatchList->EmptyTable();
    });

// ---------------------------------------------------------------------------------------------
// Value hints

constexpr int kHints = 100;

// The index of the first token of `text` on an editor's line.
int TokenAt(editor::TSyntaxMemo* m, int line, const QString& text)
{
    editor::TSyntResults* r = m->SyntResults();
    if (!r->Complete()) r->AnalyzeToCompletion();
    const int start = int(m->ByteToCharPos(long(m->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, long(line)))));
    return r->TokenAt(start + int(m->LineText(line).indexOf(text)));
}

const bench::TRegister rHints(
    "test window watches: 100 value hints while paused, each from the request to the hint shown (goal 50 ms each; vs gdb's 100 print at a stop, batch)",
    [] {
        TFrmTestWindow* w = Window();
        const int token = TokenAt(w->SMSQLWin, 1, QStringLiteral("x number"));
        double longest = 0, total = 0;
        for (int i = 0; i < kHints; ++i) {
            QElapsedTimer clock;
            clock.start();
            w->SMSQLWinGetTokenHint(w->SMSQLWin, token);
            bench::WaitFor([w] { return !w->TokenHintPending(); });
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            longest = std::max(longest, ms);
            total += ms;
        }
        bench::ReportNote(QStringLiteral("a hint in %1 ms on average, %2 ms at most (goal 50 ms); shown: \"%3\"")
                              .arg(total / kHints, 0, 'f', 2)
                              .arg(longest, 0, 'f', 2)
                              .arg(w->LastTokenHint));
    },
    [] { bench::RunPeer(QStringLiteral("gdb"), GdbPrintArgs(kHints)); },
    [] {
        // Untimed: paused at the script's first statement, its variable in the editor.
        TFrmTestWindow* w = Window();
        w->SMSQLWin->SetText(QStringLiteral("declare\n  x number := 5;\nbegin\n  :res := bench_looper(10) + x;\nend;"));
        w->actStartDebugger->trigger();
    },
    [] { Window()->BreakSQL(); });

// ---------------------------------------------------------------------------------------------
// "Dataset viewer"

constexpr int kViewerRows = 10000;

const QString kViewerQuery = QStringLiteral("select * from bench_dataset_rows");

void MakeViewerRows()
{
    static const bool made = [] {
        Window();
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table bench_dataset_rows (id number, name varchar2(30), d date, "
                                                   "amount number(10,2), note varchar2(100))"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("begin\n"
                                                   "  for i in 1 .. %1 loop\n"
                                                   "    insert into bench_dataset_rows values (i, 'name ' || i, date '2026-01-01' + mod(i, 365),\n"
                                                   "      i / 100, 'a note of row ' || i);\n"
                                                   "  end loop;\n"
                                                   "  commit;\n"
                                                   "end;")
                                        .arg(kViewerRows));
        return true;
    }();
    bench::Keep(made);
}

void Check(bool ok, const char* what)
{
    if (!ok) qFatal("dataset viewer figure: %s", what);
}

TFrmCursorResult* Viewer()
{
    for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList())
        if (auto* c = qobject_cast<TFrmCursorResult*>(s->widget()); c && c->windowTitle().contains(QLatin1String("Dataset viewer"))) return c;
    return nullptr;
}

void CloseViewers()
{
    while (TFrmCursorResult* v = Viewer()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
        if (!sub) break;
        sub->close();
        delete sub;
    }
}

const bench::TRegister rViewer(
    "test window: a query of 10,000 rows x 5 columns run in the debug session and shown in \"Dataset viewer\" "
    "(goal 1 s and 3 times; vs Execute and Fetch all of it in a SQL window)",
    [] {
        TFrmTestWindow* w = Window();
        // The statement dialog is answered with the query and OK; other dialogs go on.
        bench::TDialogUI ui([&ui](QDialog* dialog) {
            auto* editor = qobject_cast<TFrmSQLTextEditorExecuteInDebugSession*>(dialog);
            if (!editor) return ui.Previous()->ExecDialog(dialog);
            editor->SynMemo1->SetText(kViewerQuery);
            return int(QDialog::Accepted);
        });
        w->actExecuteSQLInDebugSession->trigger();
        TFrmCursorResult* v = Viewer();
        Check(v != nullptr, "the viewer opens");
        if (v) v->repaint();
        QCoreApplication::processEvents();
    },
    [] {
        TFrmSQLWindow* sql = bench::SharedSQLWindow();
        sql->SMSQLWin->SetText(kViewerQuery);
        FrmMain->actExecute->trigger();
        bench::WaitFor([sql] { return !sql->SessionConnectRunning(); });
        sql->FrmQuerySelectResult->tbFetchAllRecordsClick();
        sql->FrmQuerySelectResult->repaint();
        QCoreApplication::processEvents();
        Check(sql->FrmQuerySelectResult->SmartQuery->RecordCount() == kViewerRows, "Fetch all reads every row");
    },
    [] {
        // Untimed: the rows, and the run paused at its first statement.
        MakeViewerRows();
        TFrmTestWindow* w = Window();
        w->SMSQLWin->SetText(QStringLiteral("begin\n  :res := bench_looper(10);\nend;"));
        w->actStartDebugger->trigger();
    },
    [] {
        CloseViewers();
        Window()->BreakSQL();
    });

} // namespace
