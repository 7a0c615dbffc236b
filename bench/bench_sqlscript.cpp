// Scripts in a SQL window, on the stand-in: splitting a 10 MB script of 100,000 short
// statements, running it and one of 10,000 through one "Script" tab (the longest
// event-loop stall and the client's own time per statement, against the same statements
// run directly on a session), and a script of 200 queries building its 200 tabs (memory
// per tab, the time to close them).

#include <QFile>
#include <QHash>
#include <unistd.h>

#include <malloc.h>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

// KESTRIN_BENCH_SCRIPT_STATEMENTS picks a smaller script to watch how the cost grows.
const int kStatements = [] {
    const int n = qEnvironmentVariableIntValue("KESTRIN_BENCH_SCRIPT_STATEMENTS");
    return n > 0 ? n : 100000;
}();
constexpr int kSmallScript = 10000;
constexpr int kQueries = 200;

// A script of short statements, about 100 characters each (10 MB for 100,000).
QString MakeScript(int statements)
{
    QString s;
    s.reserve(statements * 104);
    const QString pad(52, u'x');
    for (int i = 0; i < statements; ++i)
        s += QStringLiteral("insert into script_log (id, name) values (%1, '%2');\n").arg(i, 8).arg(pad);
    return s;
}

const QString& Script()
{
    static const QString script = MakeScript(kStatements);
    return script;
}

const QString& SmallScript()
{
    static const QString script = MakeScript(kSmallScript);
    return script;
}

// The window, with this figure's tables made once.
TFrmSQLWindow* Window()
{
    static TFrmSQLWindow* window = [] {
        TFrmSQLWindow* w = bench::SharedSQLWindow();
        dac::standin::TStandinServer::Find(bench::SQLWindowServerName())->SetLogCapacity(1000);
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table script_log (id number, name varchar2(60))"));
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table q30 (id number, name varchar2(20))"));
        for (int i = 1; i <= 30; ++i)
            DM->OraSessionMain->ExecSQL(QStringLiteral("insert into q30 values (%1, 'row %1')").arg(i));
        DM->OraSessionMain->Commit();
        Prefs().Set(Pref::RGAutoSelectOutputPage, 0);
        return w;
    }();
    return window;
}

// The resident size now, in KB.
long ResidentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

void Split()
{
    bench::Keep(dac::TOraScriptParser::Parse(Script()).size());
}

void NaiveSplit()
{
    bench::Keep(Script().split(QStringLiteral(";\n")).size());
}

// The statements run directly, by script size: the peer's time, which the window's is compared with.
QHash<int, double> GDirectMs;

void ScriptInWindow(const QString& script, int statements)
{
    TFrmSQLWindow* w = Window();
    w->SMSQLWin->SetText(script);
    QElapsedTimer t;
    t.start();
    const double stall = bench::LongestStallMs([] { FrmMain->actExecuteNonStop->trigger(); });
    const double scriptMs = double(t.nsecsElapsed()) / 1e6;
    const QList<TTabSheetIg*> tabs = w->ResultTabs();
    const int rows = tabs.size() == 1 ? tabs[0]->Tag->MTDMLSQL->RecordCount() : -1;
    bench::ReportNote(QStringLiteral("%1 statements: %2 tab(s), %3 log rows; longest stall %4 ms; client's own work %5 ms per statement")
                          .arg(statements)
                          .arg(tabs.size())
                          .arg(rows)
                          .arg(stall, 0, 'f', 1)
                          .arg((scriptMs - GDirectMs.value(statements)) / statements, 0, 'f', 3));
    w->SMSQLWin->SetText(QString());
    // The script's inserts stay uncommitted in the window's session; the stand-in's file allows
    // one writer, so later figures' tables could not be made while they are held.
    w->OraSession1->Rollback();
}

void ScriptDirect(const QString& script, int statements)
{
    Window();
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    QElapsedTimer t;
    t.start();
    for (const dac::TScriptStatement& st : dac::TOraScriptParser::Parse(script)) {
        q.SetSQL(st.Text);
        q.Execute();
    }
    GDirectMs[statements] = double(t.nsecsElapsed()) / 1e6;
    DM->OraSessionMain->Rollback();
}

QString QueriesScript()
{
    QString s;
    for (int i = 0; i < kQueries; ++i) s += QStringLiteral("select * from q30 where id <= %1;\n").arg(i % 30 + 1);
    return s;
}

void QueriesInWindow()
{
    TFrmSQLWindow* w = Window();
    w->SMSQLWin->SetText(QueriesScript());
    // Free heap goes back to the system first, so the tabs' growth is not hidden by reuse.
    malloc_trim(0);
    const long before = ResidentKb();
    FrmMain->actExecuteNonStop->trigger();
    const double perTabKb = double(ResidentKb() - before) / kQueries;
    const int tabs = int(w->ResultTabs().size());
    QElapsedTimer t;
    t.start();
    w->DestroyPCQueryResults();
    const double closeMs = double(t.nsecsElapsed()) / 1e6;
    bench::ReportNote(QStringLiteral("%1 tabs; %2 KB per tab (resident growth); closing them %3 ms")
                          .arg(tabs)
                          .arg(perTabKb, 0, 'f', 1)
                          .arg(closeMs, 0, 'f', 1));
}

void QueriesDirect()
{
    Window();
    for (int i = 0; i < kQueries; ++i) {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(QStringLiteral("select * from q30 where id <= %1").arg(i % 30 + 1));
        q.Open();
        bench::Keep(q.RecordCount());
    }
}

const bench::TRegister rSplit("script: split a 10 MB script of 100,000 statements (peer: QString::split at \";\\n\")",
                              Split, NaiveSplit);
const bench::TRegister rRun("SQL window: 100,000 statements through one Script tab (peer: the statements run directly)",
                            [] { ScriptInWindow(Script(), kStatements); }, [] { ScriptDirect(Script(), kStatements); });
const bench::TRegister rSmallRun("SQL window: 10,000 small statements through one Script tab, longest stall (peer: the statements run directly)",
                                 [] { ScriptInWindow(SmallScript(), kSmallScript); },
                                 [] { ScriptDirect(SmallScript(), kSmallScript); });
const bench::TRegister rTabs("SQL window: a script of 200 queries builds its 200 tabs (peer: the queries opened directly)",
                             QueriesInWindow, QueriesDirect);

} // namespace
