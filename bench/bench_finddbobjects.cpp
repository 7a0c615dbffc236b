// Find Database Objects: "orders" anywhere in the sources of 2,000 procedures of 100 lines on the
// stand-in, 5,000 of the lines naming it, from Search to the hits shown in the grid, against the
// same LIKE over the same 200,000 lines in the sqlite3 shell. The note gives the longest stall of
// the event loop while ours ran and the grid's rows.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "browser/UFindExecThread.h"
#include "browser/UFrmFindDatabaseObjects.h"
#include "core/UDM.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"

namespace {

constexpr int kUnits = 2000, kLines = 100, kHitEvery = 40;
QPointer<TFrmFindDatabaseObjects> GWindow;
QString GPeerFile;

// Line l (1-based) of unit u names the table on every kHitEvery-th line of all.
bool Hit(int u, int l) { return (u * kLines + l) % kHitEvery == 0; }

void Prepare()
{
    static const bool made = [] {
        bench::SharedSQLWindow();
        for (int u = 0; u < kUnits; ++u) {
            QString text = QStringLiteral("create or replace procedure p_find_%1 is\n").arg(u, 4, 10, QLatin1Char('0'));
            for (int l = 2; l < kLines; ++l)
                text += Hit(u, l) ? QStringLiteral("  select count(*) into n from orders;\n") : QStringLiteral("  n := n + %1;\n").arg(l);
            text += QStringLiteral("end;");
            try {
                UDM::ExecuteSQLCommandDM(text);
            } catch (const rtl::Exception&) {
                // A unit left invalid (no table ORDERS, no n) keeps its source all the same.
            }
        }
        GPeerFile = bench::TempPath("finddbobjects.db");
        QFile::remove(GPeerFile);
        bench::RunPeer(QStringLiteral("sqlite3"),
                       {GPeerFile, QStringLiteral("create table src(owner text, name text, type text, line integer, text text);"
                                                  "with recursive r(n) as (select 0 union all select n + 1 from r where n < %1) "
                                                  "insert into src select 'SCOTT', 'P_FIND_' || (n / %2), 'PROCEDURE', n % %2 + 1, "
                                                  "case when n % %3 = 0 then '  select count(*) into n from orders;' "
                                                  "else '  n := n + 1;' end from r;")
                                       .arg(kUnits * kLines - 1)
                                       .arg(kLines)
                                       .arg(kHitEvery)});
        return true;
    }();
    (void)made;
    if (!GWindow) {
        GWindow = new TFrmFindDatabaseObjects(FrmMain);
        GWindow->show();
        bench::WaitFor([] { return GWindow->FSessionConnected; });
        for (const QString& key : UFindDbObjects::SettingsKeys())
            if (QCheckBox* b = GWindow->Box(key)) b->setChecked(false);
        for (const char* key : {"CBFindInSourceCodes", "CBProcedures"}) GWindow->Box(QLatin1String(key))->setChecked(true);
        GWindow->CBUsersList->setEditText(QStringLiteral("<CURRENT USER>"));
        GWindow->CBSearch->setEditText(QStringLiteral("orders"));
    }
}

const bench::TRegister rSearch(
    "Find Database Objects: \"orders\" anywhere over 2,000 units of 100 lines with 5,000 hits, to the hits shown (peer: the same "
    "LIKE over the same lines in the sqlite3 shell)",
    [] {
        const double stall = bench::LongestStallMs([] {
            GWindow->btnSearch->click();
            bench::WaitFor([] { return !GWindow->FExecuted; });
        });
        bench::ReportNote(QStringLiteral("longest stall %1 ms; %2 rows in the grid")
                              .arg(stall, 0, 'f', 1)
                              .arg(GWindow->MT_FindDbObj->RecordCount()));
    },
    [] {
        bench::RunPeer(QStringLiteral("sqlite3"),
                       {GPeerFile, QStringLiteral("select owner, name, type, text, line from src where owner = 'SCOTT' and "
                                                  "upper(text) like '%ORDERS%' escape '\\' and type in ('PROCEDURE');")});
    },
    Prepare, [] { delete GWindow.data(); });

} // namespace
