// The explain plan pane: a 1,000-row plan taken into the tree (descriptions, tree order,
// columns fitted), against the sqlite3 shell reading 1,000 rows; and a 10,000-line statement
// prepared for an explain (its end trimmed, a refused name found and made a bind variable),
// against sed making the same replacement in the same text.

#include <QFile>

#include "Bench.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_UIHelpers.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "sqlwindows/UFrameExpPlan.h"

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

} // namespace
