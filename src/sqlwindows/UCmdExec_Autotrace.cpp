// SET AUTOTRACE: after each query the execution plan (the server's formatter, else the plan
// table read back and laid out here) and the differences of ten session statistics.
//
// The plan statements run on the window's session and never commit: the plan rows are deleted
// again with a plain DELETE, so a report leaves the user's open transaction as it was. The
// statistics are read on the main session, for the window's session id.

#include "sqlwindows/UCmdExec.h"

#include "core/UDM.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"

#include <QScopeGuard>
#include <vector>

namespace {

const QString StatisticsSQL = QStringLiteral(
    "select s.value, n.name from v$sesstat s, V$STATNAME n where s.sid = :sid and s.statistic# = n.statistic#"
    " and n.NAME IN ('recursive calls', 'db block gets', 'consistent gets', 'physical reads', 'redo size',"
    " 'bytes sent via SQL*Net to client', 'bytes received via SQL*Net from client',"
    " 'SQL*Net roundtrips to/from client', 'sorts (memory)', 'sorts (disk)') ORDER BY n.statistic#");

// The plan table's columns; numbers are floats.
struct TPlanColumn {
    const char* Name;
    db::TFieldType Type;
    int Size;
};

const TPlanColumn PlanColumns[] = {
    {"STATEMENT_ID", db::ftString, 30},       {"PLAN_ID", db::ftFloat, 0},
    {"TIMESTAMP", db::ftDateTime, 0},         {"REMARKS", db::ftString, 4000},
    {"OPERATION", db::ftString, 30},          {"OPTIONS", db::ftString, 255},
    {"OBJECT_NODE", db::ftString, 128},       {"OBJECT_OWNER", db::ftString, 30},
    {"OBJECT_NAME", db::ftString, 30},        {"OBJECT_ALIAS", db::ftString, 65},
    {"OBJECT_INSTANCE", db::ftFloat, 0},      {"OBJECT_TYPE", db::ftString, 30},
    {"OPTIMIZER", db::ftString, 255},         {"SEARCH_COLUMNS", db::ftFloat, 0},
    {"ID", db::ftFloat, 0},                   {"PARENT_ID", db::ftFloat, 0},
    {"DEPTH", db::ftFloat, 0},                {"POSITION", db::ftFloat, 0},
    {"COST", db::ftFloat, 0},                 {"CARDINALITY", db::ftFloat, 0},
    {"BYTES", db::ftFloat, 0},                {"OTHER_TAG", db::ftString, 255},
    {"PARTITION_START", db::ftString, 255},   {"PARTITION_STOP", db::ftString, 255},
    {"PARTITION_ID", db::ftFloat, 0},         {"OTHER", db::ftMemo, 0},
    {"DISTRIBUTION", db::ftString, 30},       {"CPU_COST", db::ftFloat, 0},
    {"IO_COST", db::ftFloat, 0},              {"TEMP_SPACE", db::ftFloat, 0},
    {"ACCESS_PREDICATES", db::ftString, 4000}, {"FILTER_PREDICATES", db::ftString, 4000},
    {"PROJECTION", db::ftString, 4000},       {"TIME", db::ftFloat, 0},
    {"QBLOCK_NAME", db::ftString, 30},        {"OTHER_XML", db::ftOraClob, 0},
};

// Seconds as hh:mm:ss; hours go past 23 rather than wrap.
QString PlanTime(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void TCmdEngine::CreateAutotraceComponents()
{
    QCmdStatistics = std::make_unique<dac::TOraQuery>();
    QCmdStatistics->setObjectName(QStringLiteral("QCmdStatistics"));
    QCmdStatistics->SetSession(DM->OraSessionMain);
    QCmdStatistics->SetSQL(StatisticsSQL);

    MT_CmdStatistics = std::make_unique<db::TMemTableEh>();
    MT_CmdStatistics->setObjectName(QStringLiteral("MT_CmdStatistics"));
    MT_CmdStatistics->CreateField(QStringLiteral("value"), db::ftFloat)->SetPrecision(15);
    MT_CmdStatistics->CreateField(QStringLiteral("name"), db::ftString, 100);

    MT_Expl_plan = std::make_unique<db::TMemTableEh>();
    MT_Expl_plan->setObjectName(QStringLiteral("MT_Expl_plan"));
    for (const TPlanColumn& c : PlanColumns)
        MT_Expl_plan->CreateField(QString::fromLatin1(c.Name), c.Type, c.Size, db::fkData);
    MT_Expl_plan->CreateField(QStringLiteral("Description"), db::ftString, 500, db::fkCalculated);
    MT_Expl_plan->OnCalcFields = [](db::TDataSet* t) {
        const QString operation = t->FieldByName(QStringLiteral("OPERATION"))->AsString();
        db::TField* optimizer = t->FieldByName(QStringLiteral("OPTIMIZER"));
        const bool statement = t->FieldByName(QStringLiteral("ID"))->AsFloat() == 0 && !optimizer->IsNull();
        t->FieldByName(QStringLiteral("Description"))
            ->SetAsString(statement ? operation + QStringLiteral(", GOAL = ") + optimizer->AsString()
                                    : operation + u' ' + t->FieldByName(QStringLiteral("OPTIONS"))->AsString());
    };
}

void TCmdEngine::AutotraceRunStart()
{
    pOwner->InitSID(OraSession1);
    FStatBaseline.clear();
    MT_CmdStatistics->Close();
    if (!AutotraceCmd.Statistics) return;
    try {
        QCmdStatistics->Close();
        QCmdStatistics->ParamByName(QStringLiteral("sid"))->SetAsInteger(pOwner->CurrentSID);
        QCmdStatistics->Open();
        TMemTableEhHelper::LoadFromDS(MT_CmdStatistics.get(), QCmdStatistics.get());
        QCmdStatistics->Close();
    } catch (const rtl::Exception&) {
        QCmdStatistics->Close();
        MT_CmdStatistics->Close();
        ToSpool(QStringLiteral("Statistics views v$statname and v$sesstat are not available"));
        return;
    }
    db::TField* value = MT_CmdStatistics->FieldByName(QStringLiteral("value"));
    db::TField* name = MT_CmdStatistics->FieldByName(QStringLiteral("name"));
    for (MT_CmdStatistics->First(); !MT_CmdStatistics->Eof(); MT_CmdStatistics->Next())
        FStatBaseline.insert(name->AsString(), value->AsFloat());
}

void TCmdEngine::ExecPlanStatement(const QString& ASQL)
{
    // The scratch query is the window's: its own commit setting comes back after.
    const bool autoCommit = OraQuery1->AutoCommit();
    auto restore = qScopeGuard([this, autoCommit] { OraQuery1->SetAutoCommit(autoCommit); });
    OraQuery1->Close();
    OraQuery1->SetSession(OraSession1);
    OraQuery1->SetAutoCommit(false);
    OraQuery1->SetSQL(ASQL);
    OraQuery1->ExecSQL();
}

void TCmdEngine::AutotraceAfterQuery(const QString& ASQL)
{
    bool planPrinted = false;
    // 1. The server's formatter, when it knows a plan.
    if (AutotraceCmd.Explain) {
        try {
            OraQuery1->Close();
            OraQuery1->SetSession(OraSession1);
            OraQuery1->SetSQL(QStringLiteral("select * from table(dbms_xplan.display)"));
            OraQuery1->Open();
            QStringList lines;
            for (; !OraQuery1->Eof(); OraQuery1->Next()) lines << OraQuery1->Fields().Fields(0)->AsString();
            OraQuery1->Close();
            if (lines.size() > 2) {
                ToSpool(lines.join(u'\n'));
                planPrinted = true;
            }
        } catch (const rtl::Exception&) {
            OraQuery1->Close();
        }
    }
    // 2. The statistics' differences since the snapshot (or the previous query).
    if (AutotraceCmd.Statistics && MT_CmdStatistics->Active()) {
        try {
            QCmdStatistics->Close();
            QCmdStatistics->ParamByName(QStringLiteral("sid"))->SetAsInteger(pOwner->CurrentSID);
            QCmdStatistics->Open();
            db::TField* value = MT_CmdStatistics->FieldByName(QStringLiteral("value"));
            for (; !QCmdStatistics->Eof(); QCmdStatistics->Next()) {
                const QString name = QCmdStatistics->FieldByName(QStringLiteral("name"))->AsString();
                const double now = QCmdStatistics->FieldByName(QStringLiteral("value"))->AsFloat();
                if (MT_CmdStatistics->Locate(QStringLiteral("name"), name)) {
                    MT_CmdStatistics->Edit();
                    value->SetAsFloat(now - FStatBaseline.value(name));
                    MT_CmdStatistics->Post();
                }
                FStatBaseline.insert(name, now);
            }
            QCmdStatistics->Close();
        } catch (const rtl::Exception&) {
            QCmdStatistics->Close();
        }
    }
    // 3. The plan table's rows for this statement.
    if (AutotraceCmd.Explain && !planPrinted) {
        const QString id = UFunc::NewExpPlnStatementID(DM->User);
        const QString rows = QStringLiteral("plan_table where statement_id = '") + id + u'\'';
        TMemTableEhHelper::CloseAndCreateDataSet(MT_Expl_plan.get());
        try {
            ExecPlanStatement(QStringLiteral("delete ") + rows);
            ExecPlanStatement(QStringLiteral("explain plan set statement_id = '") + id + QStringLiteral("' for \n")
                              + ASQL);
            try {
                OraQuery1->Close();
                OraQuery1->SetSQL(QStringLiteral("select * from ") + rows);
                OraQuery1->Open();
                TMemTableEhHelper::LoadFromDS(MT_Expl_plan.get(), OraQuery1);
            } catch (const rtl::Exception&) {
            }
            OraQuery1->Close();
        } catch (const rtl::Exception& e) {
            OraQuery1->Close();
            ShowErrorWindow(e.Message());
        }
        // Without a commit: the user's open transaction stays open.
        try {
            ExecPlanStatement(QStringLiteral("delete ") + rows);
        } catch (const rtl::Exception&) {
        }
        PaintExplain();
    }
    // 4.
    if (AutotraceCmd.Statistics) PaintStatistics();
}

void TCmdEngine::PaintExplain()
{
    db::TMemTableEh* t = MT_Expl_plan.get();
    if (!t->Active() || t->RecordCount() == 0) return;
    const int n = t->RecordCount();
    auto field = [t](const char* name) { return t->FieldByName(QLatin1String(name)); };
    db::TField* fId = field("ID");
    db::TField* fDepth = field("DEPTH");
    db::TField* fDescription = field("Description");
    // The rows by id, and the operation column's width on the way.
    std::vector<int> recNoById(n, 0);
    int wOperation = 9;
    for (t->First(); !t->Eof(); t->Next()) {
        const double id = fId->AsFloat();
        if (!fId->IsNull() && id >= 0 && id < n) recNoById[int(id)] = t->RecNo();
        wOperation = std::max(wOperation, int(fDescription->AsString().size() + 2 * fDepth->AsInteger()));
    }
    const int wId = std::max(2, int(QString::number(n).size()));
    const int wName = std::max(4, UFunc::MaxLenStrFromDS(t, QStringLiteral("OBJECT_NAME")));
    const int wRows = std::max(11, UFunc::MaxLenStrFromDS(t, QStringLiteral("CARDINALITY")));
    const int wBytes = std::max(5, UFunc::MaxLenStrFromDS(t, QStringLiteral("BYTES")));
    const int wCost = std::max(4, UFunc::MaxLenStrFromDS(t, QStringLiteral("COST")));
    const int wSum = wId + wOperation + wName + wRows + wBytes + wCost + 30;
    auto left = [](const QString& s, int w) { return UFunc::N_format_spaces(s, w, false); };
    auto right = [](const QString& s, int w) { return UFunc::N_format_spaces(s, w, true); };
    const QString dashes(wSum, u'-');

    QStringList lines{QString(), QStringLiteral("Execution Plan"), dashes,
                      left(QStringLiteral("| Id "), wId + 3) + left(QStringLiteral("| Operation "), wOperation + 3)
                          + left(QStringLiteral("| Name "), wName + 3)
                          + left(QStringLiteral("| Cardinality "), wRows + 3)
                          + left(QStringLiteral("| Bytes "), wBytes + 3) + left(QStringLiteral("| Cost "), wCost + 3)
                          + left(QStringLiteral("| Time "), 11) + u'|',
                      dashes};
    for (int i = 0; i < n; ++i) {
        if (recNoById[i] == 0) continue;
        t->SetRecNo(recNoById[i]);
        const QString operation = QString(2 * fDepth->AsInteger(), u' ') + fDescription->AsString();
        lines << QStringLiteral("| ") + right(fId->AsString(), wId) + QStringLiteral(" | ") + left(operation, wOperation)
                     + QStringLiteral(" | ") + left(field("OBJECT_NAME")->AsString(), wName) + QStringLiteral(" | ")
                     + right(field("CARDINALITY")->AsString(), wRows) + QStringLiteral(" | ")
                     + right(field("BYTES")->AsString(), wBytes) + QStringLiteral(" | ")
                     + right(field("COST")->AsString(), wCost) + QStringLiteral(" | ")
                     + right(PlanTime(qint64(field("TIME")->AsFloat())), 8) + QStringLiteral(" |");
    }
    lines << dashes << QString();
    ToSpool(lines.join(u'\n'));
}

void TCmdEngine::PaintStatistics()
{
    db::TMemTableEh* t = MT_CmdStatistics.get();
    if (!t->Active() || t->RecordCount() == 0) return;
    const int w = std::max(10, UFunc::MaxLenStrFromDS(t, QStringLiteral("value"))) + 1;
    db::TField* value = t->FieldByName(QStringLiteral("value"));
    db::TField* name = t->FieldByName(QStringLiteral("name"));
    QStringList lines{QString(), QStringLiteral("Statistics"), QString(70, u'-')};
    for (t->First(); !t->Eof(); t->Next())
        lines << UFunc::N_format_spaces(value->AsString(), w, true) + QStringLiteral("  ") + name->AsString();
    if (!AutotraceCmd.TraceOnly)
        lines << UFunc::N_format_spaces(QString::number(FLastRows), w, true) + QStringLiteral("  rows processed");
    lines << QString();
    ToSpool(lines.join(u'\n'));
}
