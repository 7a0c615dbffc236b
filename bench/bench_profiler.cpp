// The profiler: a run of 20,000 profiled lines loaded into the test window's grid with its times
// converted (against the sqlite3 shell running the same join on a copy of the tables; the paint
// of a screen of bars reported beside it), and 1,000,000 passes of a loop unit under DBMS_PROFILER
// against the same run without it (python3 -m trace --count against python3 reported beside it).

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "plsql/UFrmTestWindow.h"

namespace {

constexpr int kProfiledLines = 20000;

const char* const kTables[] = {
    "create table plsql_profiler_runs (runid number primary key, related_run number, run_owner varchar2(32), run_date date,"
    " run_comment varchar2(2047), run_total_time number, run_system_info varchar2(2047), run_comment1 varchar2(2047), spare1 varchar2(256))",
    "create table plsql_profiler_units (runid number references plsql_profiler_runs, unit_number number, unit_type varchar2(32),"
    " unit_owner varchar2(32), unit_name varchar2(32), unit_timestamp date, total_time number default 0 not null, spare1 number,"
    " spare2 number, primary key (runid, unit_number))",
    "create table plsql_profiler_data (runid number, unit_number number, line# number not null, total_occur number, total_time number,"
    " min_time number, max_time number, spare1 number, spare2 number, spare3 number, spare4 number, primary key (runid, unit_number, line#))",
};

// The join the window's line query makes, as SQLite reads it, over a source table of its own.
const char* const kPeerJoin =
    "select u.*, s.text from (select u.unit_type, u.unit_owner, u.unit_name, d.line#, d.total_time, d.total_occur, d.min_time, d.max_time"
    " from plsql_profiler_units u, plsql_profiler_data d where u.runid = 1 and d.runid = u.runid and d.unit_number = u.unit_number"
    " and d.total_occur != 0) u left join all_source s on s.type = u.unit_type and s.owner = u.unit_owner and s.name = u.unit_name"
    " and s.line = u.line#;";

TFrmTestWindow* Window()
{
    static TFrmTestWindow* w = [] {
        bench::SharedSQLWindow();
        TFrmTestWindow* win = UFrmTestWindow::NewTestWndFromObj(QString());
        bench::WaitFor([win] { return !win->SessionConnectRunning(); });
        win->resize(1000, 700);
        return win;
    }();
    return w;
}

// One run of a unit of 20,000 lines, each profiled, with the unit's source.
void MakeRun()
{
    static bool made = false;
    if (made) return;
    made = true;
    bench::SharedSQLWindow();
    dac::TOraSession* s = DM->OraSessionMain;
    for (const char* sql : kTables) s->ExecSQL(QLatin1String(sql));
    QString unit = QStringLiteral("create or replace procedure big_unit is\n  n number := 0;\nbegin\n");
    for (int i = 4; i < kProfiledLines; ++i) unit += QStringLiteral("  n := n + %1;\n").arg(i);
    s->ExecSQL(unit + QStringLiteral("end;"));
    s->ExecSQL(QStringLiteral("insert into plsql_profiler_runs (runid, run_comment) values (1, 'big')"));
    s->ExecSQL(QStringLiteral("insert into plsql_profiler_units (runid, unit_number, unit_type, unit_owner, unit_name)"
                              " values (1, 1, 'PROCEDURE', 'SCOTT', 'BIG_UNIT')"));
    s->ExecSQL(QStringLiteral("begin\n  for i in 1 .. %1 loop\n"
                              "    insert into plsql_profiler_data (runid, unit_number, line#, total_occur, total_time, min_time, max_time)"
                              " values (1, 1, i, mod(i, 5) + 1, i * 1000 + 500, 500, i * 1000);\n  end loop;\nend;")
                  .arg(kProfiledLines));
    s->Commit();
}

QString PeerCopy()
{
    const QString file = bench::TempPath("profiler.db");
    if (!QFile::exists(file)) {
        QString sql;
        for (const char* t : kTables) sql += QString::fromLatin1(t).replace(QLatin1String("varchar2"), QLatin1String("varchar")) + u';';
        sql += QStringLiteral("create table all_source (owner varchar(128), name varchar(128), type varchar(12), line number, text varchar(4000));"
                              "insert into plsql_profiler_runs (runid, run_comment) values (1, 'big');"
                              "insert into plsql_profiler_units (runid, unit_number, unit_type, unit_owner, unit_name, total_time)"
                              " values (1, 1, 'PROCEDURE', 'SCOTT', 'BIG_UNIT', 0);"
                              "with recursive r(i) as (select 1 union all select i + 1 from r where i < %1)"
                              " insert into plsql_profiler_data (runid, unit_number, line#, total_occur, total_time, min_time, max_time)"
                              " select 1, 1, i, i % 5 + 1, i * 1000 + 500, 500, i * 1000 from r;"
                              "with recursive r(i) as (select 1 union all select i + 1 from r where i < %1)"
                              " insert into all_source select 'SCOTT', 'BIG_UNIT', 'PROCEDURE', i, '  n := n + ' || i || ';' from r;"
                              "create index all_source_ix on all_source (owner, name, type, line);")
                   .arg(kProfiledLines);
        bench::RunPeer(QStringLiteral("sqlite3"), {file, sql});
    }
    return file;
}

const bench::TRegister rLoad(
    "profiler: a run of 20,000 profiled lines loaded into the grid, times converted (vs the sqlite3 shell running the same join on a copy)",
    [] {
        TFrmTestWindow* w = Window();
        w->Refresh_ProfilerTestsList(true);
        bench::Keep(w->MT_Profiler->RecordCount());
        QElapsedTimer paint;
        paint.start();
        w->DBGridProfiler->viewport()->grab();
        bench::ReportNote(QStringLiteral("%1 lines; a screen of bars painted in %2 ms")
                              .arg(w->MT_Profiler->RecordCount())
                              .arg(double(paint.nsecsElapsed()) / 1e6, 0, 'f', 2));
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {PeerCopy(), QString::fromLatin1(kPeerJoin)}); },
    [] {
        MakeRun();
        // The page shown, as the user sees the grid.
        Window()->PCTestScript->setCurrentWidget(Window()->TSProfiler);
        PeerCopy();
    });

const char* const kLoopUnit = "create or replace procedure loop_unit is\n  n number := 0;\nbegin\n  for i in 1 .. 1000000 loop\n"
                              "    n := n + 1;\n  end loop;\nend;";

double PythonMs(const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    bench::RunPeer(QStringLiteral("python3"), args);
    return double(t.nsecsElapsed()) / 1e6;
}

const bench::TRegister rProfiledLoop(
    "profiler: 1,000,000 passes of a loop unit under DBMS_PROFILER (vs the same run without it)",
    [] {
        dac::TOraSession* s = DM->OraSessionMain;
        s->ExecSQL(QStringLiteral("declare r binary_integer; begin r := sys.dbms_profiler.start_profiler('loop'); end;"));
        s->ExecSQL(QStringLiteral("begin loop_unit; end;"));
        s->ExecSQL(QStringLiteral("declare r binary_integer; begin r := sys.dbms_profiler.stop_profiler; end;"));
    },
    [] { DM->OraSessionMain->ExecSQL(QStringLiteral("begin loop_unit; end;")); },
    [] {
        MakeRun();
        DM->OraSessionMain->ExecSQL(QLatin1String(kLoopUnit));
        // Python's line counter against Python, beside the figure (untimed here).
        const QString loop = QStringLiteral("n = 0\nfor i in range(1, 1000001):\n    n = n + 1\n");
        const QString file = bench::TempPath("loop_unit.py");
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.write(loop.toUtf8());
        f.close();
        const double traced = PythonMs({QStringLiteral("-m"), QStringLiteral("trace"), QStringLiteral("--count"), QStringLiteral("--missing"),
                                        QStringLiteral("-C"), bench::TempPath("trace"), file});
        const double plain = PythonMs({file});
        bench::ReportNote(QStringLiteral("python3 -m trace --count %1 ms, python3 %2 ms, ratio %3")
                              .arg(traced, 0, 'f', 0)
                              .arg(plain, 0, 'f', 0)
                              .arg(plain > 0 ? traced / plain : 0, 0, 'f', 2));
    });

} // namespace
