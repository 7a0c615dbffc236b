// The explain plan pane: a 1,000-row plan taken into the tree (descriptions, tree order,
// columns fitted), against the sqlite3 shell reading 1,000 rows; and a 10,000-line statement
// prepared for an explain (its end trimmed, a refused name found and made a bind variable),
// against sed making the same replacement in the same text; a 10-table join explained on the
// stand-in, against the sqlite3 shell's EXPLAIN QUERY PLAN of the same join; and the longest
// stall of the event loop while an explain is held 10 s on the stand-in's latch, against the
// loop waiting for a process of 10 s.

#include <QFile>
#include <QMdiSubWindow>
#include <QProcess>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_UIHelpers.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "sqlwindows/UFrameExpPlan.h"
#include "sqlwindows/UFrmExplainPlanWindow.h"

namespace {

constexpr int kPlanRows = 1000;
constexpr int kLines = 10000;

struct TPlanBench {
    TFrameExpPlan* Frame = nullptr;
    db::TMemTableEh* Source = nullptr;
};

TPlanBench& Plan()
{
    static TPlanBench b = [] {
        TPlanBench p;
        p.Frame = new TFrameExpPlan();
        p.Frame->resize(1000, 600);
        p.Frame->show();
        p.Source = new db::TMemTableEh();
        for (const char* n : {"ID", "PARENT_ID", "COST", "CARDINALITY"}) p.Source->CreateField(QLatin1String(n), db::ftFloat);
        for (const char* n : {"OPERATION", "OPTIONS", "OBJECT_OWNER", "OBJECT_NAME", "OPTIMIZER"})
            p.Source->CreateField(QLatin1String(n), db::ftString, 100);
        p.Source->CreateDataSet();
        p.Source->ReplaceRecords([&] {
            for (int i = 0; i < kPlanRows; ++i) {
                p.Source->Append();
                p.Source->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
                // A join tree ten levels deep: nested loops over full scans at its leaves.
                const bool leaf = 2 * i + 1 >= kPlanRows;
                if (i > 0) p.Source->FieldByName(QStringLiteral("PARENT_ID"))->SetAsInteger((i - 1) / 2);
                p.Source->FieldByName(QStringLiteral("COST"))->SetAsInteger(i * 7 % 100);
                p.Source->FieldByName(QStringLiteral("OPERATION"))->SetAsString(i == 0 ? QStringLiteral("SELECT STATEMENT")
                                                                                     : leaf ? QStringLiteral("TABLE ACCESS")
                                                                                            : QStringLiteral("NESTED LOOPS"));
                if (leaf) p.Source->FieldByName(QStringLiteral("OPTIONS"))->SetAsString(QStringLiteral("FULL"));
                p.Source->FieldByName(QStringLiteral("OBJECT_NAME"))->SetAsString(QStringLiteral("TABLE_%1").arg(i));
                if (i == 0) p.Source->FieldByName(QStringLiteral("OPTIMIZER"))->SetAsString(QStringLiteral("ALL_ROWS"));
                p.Source->Post();
            }
        });
        return p;
    }();
    return b;
}

const bench::TRegister planTree(
    "Explain plan: 1,000-row plan into the tree, described and fitted",
    [] {
        TPlanBench& p = Plan();
        p.Frame->ClearMT();
        db::TMemTableEh* mt = p.Frame->MT_Expl_plan;
        p.Frame->ApplyPlanTree(false);
        if (!mt->Active()) mt->CreateDataSet();
        TMemTableEhHelper::LoadFromDS(mt, p.Source);
        p.Frame->UpdateExpPlnAfterOpen();
        p.Frame->ApplyPlanTree(true);
        p.Frame->DSExpl_plan->SetDataSet(mt);
        TDBGridEhHelper::OptimizeAllColsWidthPlus(p.Frame->DBGridExpl_plan, 570);
        bench::Keep(mt->RecordCount());
    },
    [] {
        bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows),
                                                   QStringLiteral("select * from t where a <= %1").arg(kPlanRows)});
    },
    [] { Plan(); });

QString LongStatement()
{
    QString s = QStringLiteral("select a.id\n");
    for (int i = 0; i < kLines - 2; ++i) s += QStringLiteral("     , a.column_%1 + 1 as c%1\n").arg(i);
    s += QStringLiteral("  from a where a.id = v_empno;\n\n");
    return s;
}

const bench::TRegister prepare(
    "Explain plan: 10,000-line statement trimmed and a name made a bind variable",
    [] {
        static editor::TSyntaxMemo memo;
        memo.SetText(LongStatement());
        TFrameExpPlan frame;
        frame.pSMSQLWin = &memo;
        const QString cmd = frame.GetExpPlnCmd();
        TExpPlnExecThread t(QStringLiteral("id"), cmd, false, false, false, QString(), QString(), 0, 0, nullptr, &frame, {});
        t.ApplyRewriteRules(QStringLiteral("ORA-00904: \"V_EMPNO\": invalid identifier"));
        bench::Keep(t.cmd.size());
    },
    [] {
        const QString in = bench::TempPath("explain_statement.sql");
        QFile f(in);
        if (f.open(QIODevice::WriteOnly)) f.write(LongStatement().toUtf8());
        f.close();
        bench::RunPeer(QStringLiteral("sed"), {QStringLiteral("s/ v_empno/ :v_empno/"), in});
    });

constexpr int kJoinTables = 10;

// Ten tables joined by their keys, each with a filter the explain has to place.
QString JoinStatement()
{
    QString from = QStringLiteral("ex_t1 t1"), where = QStringLiteral("t1.v > 0");
    for (int i = 2; i <= kJoinTables; ++i) {
        from += QStringLiteral(", ex_t%1 t%1").arg(i);
        where += QStringLiteral(" and t%1.id = t%2.ref and t%1.v > %1").arg(i).arg(i - 1);
    }
    return QStringLiteral("select t1.id, t%1.v from %2 where %3").arg(kJoinTables).arg(from, where);
}

// The tables on the stand-in's main session, and an explain-plan window on a session of its own.
TFrmExplainPlanWindow* JoinWindow()
{
    static TFrmExplainPlanWindow* w = [] {
        bench::SharedSQLWindow();
        for (int i = 1; i <= kJoinTables; ++i)
            DM->OraSessionMain->ExecSQL(
                QStringLiteral("create table ex_t%1 (id number primary key, ref number, v number)").arg(i));
        FrmMain->NewExplainPlanWindowAction->trigger();
        TFrmExplainPlanWindow* win = nullptr;
        for (QMdiSubWindow* sub : FrmMain->MdiArea()->subWindowList())
            if (auto* e = qobject_cast<TFrmExplainPlanWindow*>(sub->widget())) win = e;
        bench::WaitFor([win] { return win && !win->SessionConnectRunning(); });
        win->SMSQLWin->SetText(JoinStatement());
        return win;
    }();
    return w;
}

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

const bench::TRegister joinExplain(
    "Explain plan: a 10-table join explained on the stand-in (vs the sqlite3 shell's EXPLAIN QUERY PLAN of it)",
    [] {
        TFrmExplainPlanWindow* w = JoinWindow();
        w->ExecuteSQL();
        bench::WaitFor([w] { return !w->Explaining(); });
        bench::Keep(w->FrameExpPlan1->MT_Expl_plan->RecordCount());
        bench::ReportNote(QStringLiteral("%1 plan rows; %2").arg(w->FrameExpPlan1->MT_Expl_plan->RecordCount()).arg(w->StatusText()));
    },
    [] {
        static const QString db = [] {
            const QString path = bench::TempPath("explain_join.db");
            QFile::remove(path);
            QString ddl;
            for (int i = 1; i <= kJoinTables; ++i)
                ddl += QStringLiteral("create table ex_t%1 (id integer primary key, ref, v);").arg(i);
            bench::RunPeer(QStringLiteral("sqlite3"), {path, ddl});
            return path;
        }();
        bench::RunPeer(QStringLiteral("sqlite3"), {db, QStringLiteral("explain query plan ") + JoinStatement() + u';'});
    },
    [] { JoinWindow(); });

const bench::TRegister heldExplain(
    "Explain plan: the longest stall of the event loop while an explain is held 10 s (vs the loop waiting for a 10 s process)",
    [] {
        TFrmExplainPlanWindow* w = JoinWindow();
        auto latch = Server()->BlockNextCall(QStringLiteral("^explain plan"), 20000);
        QTimer release;
        release.setSingleShot(true);
        QObject::connect(&release, &QTimer::timeout, [latch] { latch->Release(); });
        const double stall = bench::LongestStallMs([&] {
            release.start(10000);
            w->ExecuteSQL();
            bench::WaitFor([w] { return !w->Explaining(); });
        });
        bench::ReportNote(QStringLiteral("longest stall %1 ms; %2 plan rows")
                              .arg(stall, 0, 'f', 1)
                              .arg(w->FrameExpPlan1->MT_Expl_plan->RecordCount()));
    },
    [] {
        QProcess p;
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        p.start(QStringLiteral("sleep"), {QStringLiteral("10")});
        loop.exec();
    },
    [] { JoinWindow(); });

} // namespace
