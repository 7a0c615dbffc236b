// Find Database Objects: "orders" anywhere in the sources of 2,000 procedures of 100 lines on the
// stand-in, 5,000 of the lines naming it, from Search to the hits shown in the grid, against the
// same LIKE over the same 200,000 lines in the sqlite3 shell (the note gives the longest stall of
// the event loop while ours ran and the grid's rows); 5,000 hits handed to the shown grid against
// the same rows put into a memory table nobody shows; a hit's detail panel of 50 matched lines
// against its lines query fetched through a plain query; and a Break of a step under way.

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "browser/UFindExecThread.h"
#include "browser/UFrmFindDBObjExpndPanel.h"
#include "browser/UFrmFindDatabaseObjects.h"
#include "core/UDM.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/dac/OraAccess.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_RowDetail.h"

namespace {

constexpr int kUnits = 2000, kLines = 100, kHitEvery = 40;
constexpr int kGridRows = 5000, kPanelLines = 50;
// The tidy step of each benchmark that shows this window deletes it. QPointer then turns null by
// itself, which is how Prepare knows to build a new one.
QPointer<TFrmFindDatabaseObjects> GWindow;
QString GPeerFile;

// Line l (1-based) of unit u names the table on every kHitEvery-th line of all.
bool Hit(int u, int l) { return (u * kLines + l) % kHitEvery == 0; }

// Runs before every benchmark here, directly or through PreparePanel. The procedures and the
// peer's database are made once per process, while the window is made again whenever a tidy step
// has deleted it.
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
        // A database left by an earlier run already holds the table src, and "create table" would
        // fail on it.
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
        // The options are set and the search started only once the window has its session.
        bench::WaitFor([] { return GWindow->FSessionConnected; });
        // Every option is cleared first, so saved or default settings can't widen the search. Keys
        // without a check box give null and are passed over.
        for (const QString& key : UFindDbObjects::SettingsKeys())
            if (QCheckBox* b = GWindow->Box(key)) b->setChecked(false);
        // Sources of procedures are all that is searched, to match the peer's condition on type.
        for (const char* key : {"CBFindInSourceCodes", "CBProcedures"}) GWindow->Box(QLatin1String(key))->setChecked(true);
        GWindow->CBUsersList->setEditText(QStringLiteral("<CURRENT USER>"));
        GWindow->CBSearch->setEditText(QStringLiteral("orders"));
    }
}

const bench::TRegister rSearch(
    "Find Database Objects: \"orders\" anywhere over 2,000 units of 100 lines with 5,000 hits, to the hits shown (peer: the same "
    "LIKE over the same lines in the sqlite3 shell)",
    [] {
        // The click and the wait are measured together, so the stall covers both starting the
        // search and showing its hits. The wait relies on the click having set FExecuted before it
        // returns.
        const double stall = bench::LongestStallMs([] {
            GWindow->btnSearch->click();
            bench::WaitFor([] { return !GWindow->FExecuted; });
        });
        bench::ReportNote(QStringLiteral("longest stall %1 ms; %2 rows in the grid")
                              .arg(stall, 0, 'f', 1)
                              .arg(GWindow->MT_FindDbObj->RecordCount()));
    },
    [] {
        // The text has no arg() call, so its percent signs reach the shell as LIKE wildcards.
        // upper() on the column makes the match independent of case.
        bench::RunPeer(QStringLiteral("sqlite3"),
                       {GPeerFile, QStringLiteral("select owner, name, type, text, line from src where owner = 'SCOTT' and "
                                                  "upper(text) like '%ORDERS%' escape '\\' and type in ('PROCEDURE');")});
    },
    Prepare, [] { delete GWindow.data(); });

// 5,000 hits as the search hands them over.
std::vector<UFindDbObjects::TFindRow> GridRows()
{
    std::vector<UFindDbObjects::TFindRow> rows;
    rows.reserve(kGridRows);
    for (int i = 0; i < kGridRows; ++i) {
        UFindDbObjects::TFindRow r;
        r.Owner = QStringLiteral("SCOTT");
        // Four digits hold every i up to 4,999, so all the names differ.
        r.Name = QStringLiteral("P_FIND_%1").arg(i, 4, 10, QLatin1Char('0'));
        r.FullName = r.Owner + u'.' + r.Name;
        r.Type = QStringLiteral("PROCEDURE");
        r.Img = 5;
        // Line numbers stand between semicolons, with one at each end: i = 100 gives ";5;14;". Cnt
        // is 2 to agree with the two numbers.
        r.Lines = QStringLiteral(";%1;%2;").arg(i % 97 + 2).arg(i % 89 + 3);
        r.Cnt = 2;
        rows.push_back(std::move(r));
    }
    return rows;
}

const bench::TRegister rGrid(
    "Find Database Objects: 5,000 hits into the shown grid, to the grid painted (peer: the same rows appended to a memory "
    "table nobody shows)",
    [] {
        const std::vector<UFindDbObjects::TFindRow> rows = GridRows();
        // The clock starts after the rows are built, so the note's time is that of the hand-over
        // and the painting alone.
        QElapsedTimer clock;
        clock.start();
        GWindow->ShowHits(rows);
        // repaint() paints before it returns. update() would merely queue the painting, and the
        // clock would stop without it.
        GWindow->DBGridFindDatabaseObjects->viewport()->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        bench::Keep(GWindow->MT_FindDbObj->RecordCount());
        bench::ReportNote(QStringLiteral("%1 ms (goal 50); %2 rows in the grid").arg(ms, 0, 'f', 1).arg(GWindow->MT_FindDbObj->RecordCount()));
    },
    [] {
        const std::vector<UFindDbObjects::TFindRow> rows = GridRows();
        db::TMemTableEh t;
        const db::TFieldDefs& defs = GWindow->MT_FindDbObj->FieldDefs();
        // The field definitions are copied from the window's own table, so both sides store the
        // same columns.
        for (int i = 0; i < defs.Count(); ++i) t.FieldDefs().Add(defs[i].Name, defs[i].DataType, defs[i].Size);
        t.CreateDataSet();
        // The fields are looked up once, outside the loop. Their order must match the indexes used
        // below.
        db::TField* f[6] = {t.FieldByName(QStringLiteral("Name")), t.FieldByName(QStringLiteral("Type")),
                            t.FieldByName(QStringLiteral("Img")), t.FieldByName(QStringLiteral("Owner")),
                            t.FieldByName(QStringLiteral("FullName")), t.FieldByName(QStringLiteral("Lines"))};
        for (const UFindDbObjects::TFindRow& r : rows) {
            t.Append();
            f[0]->SetAsString(r.Name);
            f[1]->SetAsString(r.Type);
            f[2]->SetAsInteger(r.Img);
            f[3]->SetAsString(r.Owner);
            f[4]->SetAsString(r.FullName);
            f[5]->SetAsString(r.Lines);
            t.Post();
        }
        bench::Keep(t.RecordCount());
    },
    [] {
        Prepare();
        TMemTableEhHelper::CloseAndCreateDataSet(GWindow->MT_FindDbObj);
    },
    [] { delete GWindow.data(); });

// A unit of 500 lines naming the table on every tenth: 50 matched lines.
void PreparePanel()
{
    Prepare();
    static const bool made = [] {
        QString text = QStringLiteral("create or replace procedure p_panel is\n");
        for (int l = 2; l < 10 * kPanelLines; ++l)
            text += l % 10 == 5 ? QStringLiteral("  select count(*) into n from panel_rows;\n") : QStringLiteral("  n := n + %1;\n").arg(l);
        text += QStringLiteral("end;");
        try {
            UDM::ExecuteSQLCommandDM(text);
        } catch (const rtl::Exception&) {
            // Left invalid, the unit keeps its source.
        }
        return true;
    }();
    (void)made;
    // Of the units made here only p_panel contains this word, so its hit is the row 0 that the
    // benchmark expands.
    GWindow->CBSearch->setEditText(QStringLiteral("panel_rows"));
    GWindow->btnSearch->click();
    bench::WaitFor([] { return !GWindow->FExecuted; });
    // Prepare sets the search text just when it creates the window, so the usual word is put back
    // here for later searches in the same window.
    GWindow->CBSearch->setEditText(QStringLiteral("orders"));
}

// Counts the range queries the server has executed since its log was last cleared. The benchmark
// clears the log before expanding, so the count is that of one run.
int LinesQueries()
{
    int n = 0;
    for (const auto& e : dac::standin::TStandinServer::Find(bench::SQLWindowServerName())->Log())
        if (e.Kind == QLatin1String("execute") && e.Text.contains(QLatin1String("line between"))) ++n;
    return n;
}

const bench::TRegister rPanel(
    "Find Database Objects: a hit's detail panel of 50 matched lines, from the expand to the panel shown (peer: its lines "
    "query fetched through a plain query)",
    [] {
        dac::standin::TStandinServer::Find(bench::SQLWindowServerName())->ClearLog();
        grid::TGridRowDetailEh& detail = GWindow->DBGridFindDatabaseObjects->RowDetail();
        // A row still open from an earlier run would satisfy the wait below at once, so it is
        // closed first.
        detail.Collapse();
        const double stall = bench::LongestStallMs([&detail] {
            detail.Expand(0);
            bench::WaitFor([&detail] { return !GWindow->FExecuted && detail.ExpandedRow() == 0; });
            GWindow->DBGridFindDatabaseObjects->viewport()->repaint();
        });
        bench::ReportNote(QStringLiteral("%1 editors; %2 lines queries; longest stall %3 ms")
                              .arg(GWindow->DetailPanels().size())
                              .arg(LinesQueries())
                              .arg(stall, 0, 'f', 1));
    },
    [] {
        TLinesRequest r;
        r.View = QStringLiteral("user_source");
        // The unit was created with an unquoted name, which the dictionary keeps in upper case.
        r.Name = QStringLiteral("P_PANEL");
        r.Type = QStringLiteral("PROCEDURE");
        for (int i = 0; i < kPanelLines; ++i) r.Ranges << qMakePair(10 * i + 3, 10 * i + 7);
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        bench::Keep(ReadLines(&q, r).size());
    },
    PreparePanel, [] { delete GWindow.data(); });

const bench::TRegister rBreak(
    "Find Database Objects: Break while the source step runs, to the window idle (peer: the 300 ms goal)",
    [] {
        auto server = dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
        // The block is set before the search starts, otherwise the source step could get past it.
        auto latch = server->BlockNextCall(QStringLiteral("user_source"), 15000);
        GWindow->btnSearch->click();
        bench::WaitFor([&latch] { return latch->IsBlocked(); });
        QElapsedTimer clock;
        clock.start();
        // The same button stops a search that is running. The wait above makes sure that the
        // source step is held in the server when this click comes.
        GWindow->btnSearch->click();
        bench::WaitFor([] { return !GWindow->FExecuted; });
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // The latch is released after the time is taken, so the figure shows the window becoming
        // idle while the server call is still held.
        latch->Release();
        // The peer function is empty, so the goal of 300 ms is handed over here as the figure to
        // compare with.
        bench::ReportTime(ms, 300);
        bench::ReportNote(QStringLiteral("status \"%1\"").arg(GWindow->StatusPanelStatus->text()));
    },
    [] {}, Prepare, [] { delete GWindow.data(); });

} // namespace
