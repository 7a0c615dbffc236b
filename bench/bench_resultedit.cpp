// Editing a result page in the SQL window, on the stand-in: a post on a page of a million
// fetched rows (the client's own work around the server's calls, and the round trips of a
// post), deleting 1,000 selected rows of 100,000 (one paint of the grid), a 50 MB CLOB cell
// opened in the value editor, and "Select Dropdown Lists" over 20 foreign keys.

#include <QDialog>
#include <QElapsedTimer>
#include <QMutex>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraSQLMonitor.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "sqlwindows/UFrmQuerySelectResult.h"

namespace {

constexpr int kPageRows = 1000000;

void Check(bool ok, const char* what)
{
    if (!ok) qFatal("result editing figure: %s", what);
}

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

void Exec(const QString& sql)
{
    DM->OraSessionMain->ExecSQL(sql);
}

// The window with this file's tables, made once: a million rows to edit, a table of LOBs, 20
// parent tables of 500 rows and a child table with a foreign key to each.
TFrmSQLWindow* Window()
{
    static TFrmSQLWindow* window = [] {
        TFrmSQLWindow* w = bench::SharedSQLWindow();
        Exec(QStringLiteral("create table edbig (id number(9), name varchar2(30), amount number(10,2))"));
        Exec(QStringLiteral("insert into edbig values (1, 'name 1', 0.5)"));
        for (int k = 1; k < (1 << 20); k *= 2)
            Exec(QStringLiteral("insert into edbig select id + %1, 'name ' || (id + %1), amount + 1 from edbig").arg(k));
        Exec(QStringLiteral("delete from edbig where id > %1").arg(kPageRows));

        Exec(QStringLiteral("create table edlobs (id number(9) primary key, body clob)"));
        dac::TOraSQL insert;
        insert.SetSession(DM->OraSessionMain);
        insert.SetSQL(QStringLiteral("insert into edlobs values (:id, :body)"));
        insert.ParamByName(QStringLiteral("body"))->SetDataType(db::ftOraClob);
        const QString line = QStringLiteral("a line of the large text value, number %1\n");
        for (int id = 1; id <= 3; ++id) {
            QString text;
            if (id == 2) {
                text.reserve(50 * 1024 * 1024 + 100);
                for (int i = 0; text.size() < 50 * 1024 * 1024; ++i) text += line.arg(i, 8, 10, QLatin1Char('0'));
            } else {
                text = QStringLiteral("a small text %1").arg(id);
            }
            insert.ParamByName(QStringLiteral("id"))->SetValue(id);
            insert.ParamByName(QStringLiteral("body"))->SetAsString(text);
            insert.Execute();
        }

        QString child = QStringLiteral("create table edchild (id number(9) primary key");
        for (int p = 1; p <= 20; ++p) {
            Exec(QStringLiteral("create table edparent%1 (id number(9) primary key, name varchar2(30))").arg(p));
            Exec(QStringLiteral("insert into edparent%1 select id, name from edbig where id <= 500").arg(p));
            child += QStringLiteral(", p%1 number(9) references edparent%1 (id)").arg(p);
        }
        Exec(child + u')');
        Exec(QStringLiteral("insert into edchild (id, p1, p20) values (1, 1, 2)"));
        DM->OraSessionMain->Commit();
        return w;
    }();
    return window;
}

// The statement run in the window, its rows read as far as `rows` (all when negative).
TFrmQuerySelectResult* Run(const QString& sql, int rows = 0)
{
    TFrmSQLWindow* w = Window();
    w->SMSQLWin->SetText(sql);
    FrmMain->actExecute->trigger();
    TFrmQuerySelectResult* page = w->FrmQuerySelectResult;
    Check(page->ErrMsg.isEmpty(), "the statement runs");
    bench::WaitFor([page] { return !page->QueryColumnsInfoReading(); });
    if (rows < 0) page->SmartQuery->FetchAll();
    else if (rows > 0) page->SmartQuery->SetRecNo(rows);
    return page;
}

// The time the statement monitor's calls of this thread spent between being sent and
// returning: the server's part (the stand-in runs in process), counted while it is alive.
struct TServerTime {
    QElapsedTimer Clock;
    qint64 Started = -1;
    qint64 Spent = 0;
    int Hook;
    TServerTime()
    {
        Clock.start();
        Hook = dac::OraSQLTrace::AddHook([this](const dac::TOraSQLTrace& t) {
            if (!t.Finished) Started = Clock.nsecsElapsed();
            else if (Started >= 0) Spent += Clock.nsecsElapsed() - std::exchange(Started, -1);
        });
    }
    ~TServerTime() { dac::OraSQLTrace::RemoveHook(Hook); }
};

// The calls of one post, by what they do.
QString RoundTrips()
{
    int savepoint = 0, lock = 0, write = 0, reread = 0, fetch = 0, other = 0;
    for (const auto& e : Server()->Log()) {
        const QString text = e.Text.simplified().toLower();
        if (e.Kind == QLatin1String("fetch")) ++fetch;
        else if (e.Kind != QLatin1String("execute")) ++other;
        else if (text.startsWith(QLatin1String("savepoint"))) ++savepoint;
        else if (text.contains(QLatin1String("for update"))) ++lock;
        else if (text.startsWith(QLatin1String("update")) || text.startsWith(QLatin1String("delete"))) ++write;
        else if (text.startsWith(QLatin1String("select"))) ++reread;
        else ++other;
    }
    return QStringLiteral("savepoint %1, lock %2, write %3, re-read %4, fetch %5, other %6")
        .arg(savepoint).arg(lock).arg(write).arg(reread).arg(fetch).arg(other);
}

struct TPostTimes {
    double TotalMs = 0;
    double ClientMs = 0;
    QString Trips;
};

// Posts a new name into `count` rows spread over the page, one post at a time; the averages.
TPostTimes Posts(TFrmQuerySelectResult* page, int count)
{
    const int rows = page->SmartQuery->RecordCount();
    TPostTimes out;
    for (int i = 0; i < count; ++i) {
        page->SmartQuery->SetRecNo(1 + int(qint64(rows - 1) * i / std::max(1, count - 1)));
        Server()->ClearLog();
        TServerTime server;
        QElapsedTimer t;
        t.start();
        page->SmartQuery->Edit();
        page->SmartQuery->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("posted %1").arg(i));
        page->tbPostClick();
        const qint64 total = t.nsecsElapsed();
        Check(page->SmartQuery->State() == db::dsBrowse, "the post goes through");
        out.TotalMs += double(total) / 1e6 / count;
        out.ClientMs += double(total - server.Spent) / 1e6 / count;
        if (i == 0) out.Trips = RoundTrips();
    }
    DM->OraSessionMain->Rollback();
    page->pOraQuery->Session()->Rollback();
    return out;
}

TPostTimes GSmallPage;

const bench::TRegister rPost(
    "result editing: a post on a page of 1,000,000 fetched rows (peer: the same on a page of 1,000)",
    [] {
        TFrmQuerySelectResult* page = Run(QStringLiteral("select t.rowid, t.* from edbig t"), -1);
        Check(page->SmartQuery->RecordCount() == kPageRows, "every row fetched");
        QElapsedTimer t;
        t.start();
        const TPostTimes big = Posts(page, 50);
        bench::ReportTime(big.TotalMs, GSmallPage.TotalMs);
        bench::ReportNote(QStringLiteral("per post on 1,000,000 rows: %1 ms, client work %2 ms (goal < 2); on 1,000 rows: "
                                         "%3 ms, client work %4 ms; round trips of a post: %5")
                              .arg(big.TotalMs, 0, 'f', 2).arg(big.ClientMs, 0, 'f', 2)
                              .arg(GSmallPage.TotalMs, 0, 'f', 2).arg(GSmallPage.ClientMs, 0, 'f', 2).arg(big.Trips));
    },
    [] { GSmallPage = Posts(Run(QStringLiteral("select t.rowid, t.* from edbig t where id <= 1000"), -1), 50); },
    [] { Window(); });

// 1,000 selected rows of a 100,000-row result deleted by the Delete command: the grid hears of
// them once, so it paints once. Peer: the same 1,000 deletes through a query of the same rows
// alone (the write-back's round trips without page or grid).
constexpr int kDeleteRows = 100000;
constexpr int kDeletes = 1000;
constexpr int kDeleteStep = 97;
const char* const kDeleteSelect = "select t.rowid, t.* from edbig t where id <= 100000";
double GPeerDeletesMs = -1;
double GPeerClientMs = -1;

const bench::TRegister rDelete(
    "result editing: Delete of 1,000 selected rows of a 100,000-row result (peer: the same deletes by a query alone)",
    [] {
        TFrmQuerySelectResult* page = Run(QString::fromLatin1(kDeleteSelect), -1);
        Check(page->SmartQuery->RecordCount() == kDeleteRows, "every row fetched");
        grid::TDBGridEh* g = page->DBGridSelectResult;
        g->SetOptions(g->Options() | grid::dgMultiSelect);
        for (int i = 0; i < kDeletes; ++i) {
            page->SmartQuery->SetRecNo(1 + i * kDeleteStep);
            g->SelectedRows().SetCurrentRowSelected(true);
        }
        Check(g->SelectedRows().Count() == kDeletes, "the rows selected");
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        bench::TPaintCounter paints(g->viewport());
        // The client's own work apart from the server's: the write-back's statements cost the
        // same to any client.
        TServerTime server;
        QElapsedTimer clock;
        clock.start();
        page->tbDeleteClick();
        // The paint the deletes asked for belongs to them.
        QCoreApplication::processEvents();
        const qint64 total = clock.nsecsElapsed();
        const double ms = double(total) / 1e6;
        const double clientMs = double(total - server.Spent) / 1e6;
        Check(page->SmartQuery->RecordCount() == kDeleteRows - kDeletes && g->SelectedRows().Count() == 0,
              "every selected row deleted");
        bench::ReportTime(ms, GPeerDeletesMs);
        bench::ReportNote(QStringLiteral("1,000 deletes of 100,000 rows: %1 ms (goal < 1000), client work %2 ms, grid paints "
                                         "%3 (goal 1); the same deletes by a query alone: %4 ms, client work %5 ms")
                              .arg(ms, 0, 'f', 0).arg(clientMs, 0, 'f', 0).arg(paints.Paints)
                              .arg(GPeerDeletesMs, 0, 'f', 0).arg(GPeerClientMs, 0, 'f', 0));
        page->pOraQuery->Session()->Rollback();
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(Window()->OraSession1);
        q.SetAutoCommit(false);
        q.SetLockMode(dac::lmLockImmediate);
        q.SetSQL(QString::fromLatin1(kDeleteSelect));
        q.Open();
        q.FetchAll();
        TServerTime server;
        QElapsedTimer clock;
        clock.start();
        for (int i = kDeletes - 1; i >= 0; --i) {
            q.SetRecNo(1 + i * kDeleteStep);
            q.Delete();
        }
        const qint64 total = clock.nsecsElapsed();
        GPeerDeletesMs = double(total) / 1e6;
        GPeerClientMs = double(total - server.Spent) / 1e6;
        Check(q.RecordCount() == kDeleteRows - kDeletes, "the peer deleted every row");
        q.Session()->Rollback();
    },
    [] { Window(); });

// The UI service of the CLOB figure: the value editor is shown, painted and closed unchanged,
// and the time to its first paint is taken; everything else goes to the service before it.
class TEditorUI : public vcl::TUIService {
public:
    TEditorUI() : FPrevious(vcl::SetUIService(this)) {}
    ~TEditorUI() override { vcl::SetUIService(FPrevious); }
    QElapsedTimer Clock;
    double ShownMs = -1;
    QString Title;
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        return FPrevious->MessageBox(text, caption, flags);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        return FPrevious->InputQuery(caption, prompt, value);
    }
    bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt, const QString& title,
                           const QString& initialDir, bool saveDialog) override
    {
        return FPrevious->PromptForFileName(fileName, filter, defaultExt, title, initialDir, saveDialog);
    }
    bool PromptForFileNames(QStringList& fileNames, const QString& filter, const QString& title,
                            const QString& initialDir) override
    {
        return FPrevious->PromptForFileNames(fileNames, filter, title, initialDir);
    }
    bool SelectDirectory(const QString& caption, QString& directory) override
    {
        return FPrevious->SelectDirectory(caption, directory);
    }
    bool SelectColor(vcl::TColor& color) override { return FPrevious->SelectColor(color); }
    bool SelectFont(vcl::TFont& font) override { return FPrevious->SelectFont(font); }
    bool PrinterSetup(QPrinter& printer) override { return FPrevious->PrinterSetup(printer); }
    bool PrintDialog(QPrinter& printer) override { return FPrevious->PrintDialog(printer); }
    void Beep() override {}
    bool OpenUrl(const QUrl& url) override { return FPrevious->OpenUrl(url); }
    int ExecDialog(QDialog* dialog) override
    {
        dialog->show();
        QCoreApplication::processEvents();
        dialog->repaint();
        ShownMs = double(Clock.nsecsElapsed()) / 1e6;
        Title = dialog->windowTitle();
        dialog->hide();
        return vcl::mrCancel;
    }

private:
    vcl::TUIService* FPrevious;
};

const bench::TRegister rClob(
    "result editing: a 50 MB CLOB cell opened in the value editor (peer: the LOB read by a query)",
    [] {
        TFrmQuerySelectResult* page = Run(QStringLiteral("select t.rowid, t.id, t.body from edlobs t order by id"), -1);
        Check(page->SmartQuery->RecordCount() == 3, "three rows");
        page->SmartQuery->SetRecNo(2);
        db::TField* body = page->SmartQuery->FieldByName(QStringLiteral("BODY"));
        grid::TColumnEh* column = page->DBGridSelectResult->FindFieldColumn(QStringLiteral("BODY"));
        const int readsBefore = Server()->LobReads();
        TEditorUI ui;
        ui.Clock.start();
        // A double click: two clicks on the cell within the threshold.
        page->DBGridSelectResultCellClick(page->SmartQuery->FieldByName(QStringLiteral("ID")), 0, false);
        page->DBGridSelectResultCellClick(body, column->Tag.toInt(), true);
        page->DBGridSelectResultCellClick(body, column->Tag.toInt(), true);
        const int reads = Server()->LobReads() - readsBefore;
        Check(ui.ShownMs >= 0, "the value editor showed");
        bench::ReportTime(ui.ShownMs, -1);
        bench::ReportNote(QStringLiteral("shown after %1 ms (goal < 1000); LOB reads %2 (goal 1)").arg(ui.ShownMs, 0, 'f', 1).arg(reads));
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(QStringLiteral("select body from edlobs where id = 2"));
        q.Open();
        bench::Keep(q.Fields()[0]->AsString().size());
    },
    [] { Window(); });

const bench::TRegister rDropdown(
    "result editing: Select Dropdown Lists over 20 foreign keys of 500 parent rows (statements sent)",
    [] {
        TFrmQuerySelectResult* page = Run(QStringLiteral("select c.rowid, c.* from edchild c"));
        Server()->ClearLog();
        page->tbSelectDropdownListsClick();
        int executes = 0, lists = 0;
        for (const auto& e : Server()->Log()) executes += e.Kind == QLatin1String("execute") ? 1 : 0;
        for (const auto& c : page->DBGridSelectResult->Columns()) lists += c->ButtonStyle() == grid::cbsDropDown ? 1 : 0;
        Check(lists == 20, "every foreign key has its list");
        bench::ReportNote(QStringLiteral("statements sent: %1 (goal 21); lists: %2").arg(executes).arg(lists));
    },
    [] { bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select * from t limit 10000")}); },
    [] { Window(); });

} // namespace
