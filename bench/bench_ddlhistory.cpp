// The DBA tools: 1,000 CREATE TABLE on the stand-in with the DDL History window's capture
// triggers on (its own script: LogOff and Create at database level), every one checked in the
// journal (peer: the same statements without the triggers; goal 1.5); the journal of 100,000
// rows opened and painted in the window (peer: sqlite3 reading the same rows; goal under 1 s);
// the DBA menu rebuilt from a file of 500 scripts (peer: sqlite3 reading 500 rows; goal 20 ms).

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/grid/DBGridEh.h"
#include "shell/UFrmMain.h"
#include "tools/UFrmConfigScripts.h"
#include "tools/UFrmDDLHistory.h"

namespace {

constexpr int kTables = 1000;
constexpr int kJournalRows = 100000;
constexpr int kScripts = 500;

// A session of scott's own on the SQL-window figures' server.
dac::TOraSession& Session()
{
    static std::unique_ptr<dac::TOraSession> s = [] {
        bench::SharedSQLWindow();
        auto session = std::make_unique<dac::TOraSession>();
        session->SetServer(QStringLiteral("standin:") + bench::SQLWindowServerName());
        session->SetUsername(QStringLiteral("scott"));
        session->SetPassword(QStringLiteral("tiger"));
        session->Connect();
        return session;
    }();
    return *s;
}

// The window, its session connected.
TFrmDDLHistory* Window()
{
    static TFrmDDLHistory* w = [] {
        bench::SharedSQLWindow();
        TFrmDDLHistory* window = UFrmDDLHistory::NewDDLHistoryWindow();
        bench::WaitFor([window] { return !window->SessionConnectRunning(); });
        return window;
    }();
    return w;
}

// The window's script for LogOff and Create at database level, the table included.
const QString& CaptureScript()
{
    static const QString script = [] {
        TFrmDDLHistory* w = Window();
        w->btnNone->click();
        w->CBLogOff->setChecked(true);
        w->CBCreate->setChecked(true);
        return w->GenerateTriggersScript();
    }();
    return script;
}

void RunScript(dac::TOraSession& s, const QString& text)
{
    dac::TOraScript script;
    script.SetSession(&s);
    script.SetSQL(text);
    script.Execute();
}

int Run = 0;

// Each run on a server of its own, so that both start from the same schema.
void CreateTables(bool capture)
{
    const QString name = QStringLiteral("bench_ddlh_%1").arg(++Run);
    auto server = dac::standin::TStandinServer::Create(name);
    {
        dac::TOraSession s;
        s.SetServer(QStringLiteral("standin:") + name);
        s.SetUsername(QStringLiteral("scott"));
        s.SetPassword(QStringLiteral("tiger"));
        s.Connect();
        if (capture) RunScript(s, CaptureScript());
        for (int i = 0; i < kTables; ++i) s.ExecSQL(QStringLiteral("create table bdh_%1 (id number, v varchar2(10))").arg(i));
        if (capture) {
            dac::TOraQuery q;
            q.SetSession(&s);
            q.SetSQL(QStringLiteral("select count(*) n from ddl_history where object_name like 'BDH\\_%' escape '\\'"));
            q.Open();
            bench::ReportNote(QStringLiteral("%1 of %2 in the journal").arg(q.FieldByName(QStringLiteral("N"))->AsString()).arg(kTables));
        }
        s.Disconnect();
    }
    dac::standin::TStandinServer::Destroy(name);
}

void FillJournal()
{
    // The capture script makes the table (and triggers, dropped again: the rows come in bulk).
    RunScript(Session(), CaptureScript());
    for (const char* t : {"trg_ddl_history_before", "trg_ddl_history_after"})
        Session().ExecSQL(QStringLiteral("drop trigger scott.") + QLatin1String(t));
    Session().ExecSQL(QStringLiteral(
        "insert into ddl_history (id, object_type, owner, object_name, ddl_type, ddl_script, ddl_date, user_name, osuser, program, comp_name, comp_ip)"
        " select level, 'TABLE', 'SCOTT', 'T' || level, 'CREATE', 'create table t' || level || ' (id number)', sysdate, 'SCOTT',"
        " 'bench', 'kestrin', 'localhost', '127.0.0.1' from dual connect by level <= %1").arg(kJournalRows));
    Session().Commit();
}

void ShowJournal()
{
    TFrmDDLHistory* w = Window();
    w->CBDDLJournalOwner->setCurrentText(QStringLiteral("SCOTT"));
    if (w->PCDDLHistory->currentWidget() != w->TSJournal) w->PCDDLHistory->setCurrentWidget(w->TSJournal);
    else w->ShowDDLHistory();
    w->DBGridDDLHistory->repaint();
    bench::ReportNote(QStringLiteral("%1 rows listed").arg(w->Q_DDLHistory->RecordCount()));
}

void PeerRows(const char* name, int n)
{
    bench::RunPeer(QStringLiteral("sqlite3"), {bench::PeerDatabase(name, n), QStringLiteral("select * from t")});
}

void WriteScripts()
{
    bench::SharedSQLWindow();
    if (!DM_Pref) DM_Pref = new TDM_Pref();
    db::TMemTableEh* t = DM_Pref->MT_Scripts;
    t->EmptyTable();
    for (int i = 1; i <= kScripts; ++i)
        t->AppendRecord({i, QStringLiteral("Script %1").arg(i), QStringLiteral("select %1 from dual").arg(i), i, i % 10 != 0});
    const QString file = UFrmConfigScripts::GetDBAScriptsFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    TMemTableEhHelper::SaveToXMLFile(t, file);
}

void RebuildMenu()
{
    UFrmConfigScripts::UpdateDBAMenu();
    bench::ReportNote(QStringLiteral("%1 items").arg(FrmMain->DBA1->actions().size()));
}

const bench::TRegister rCapture("DDL History: 1,000 CREATE TABLE with the capture triggers on, every one in the journal (peer: the same without them)",
                                [] { CreateTables(true); }, [] { CreateTables(false); }, [] { CaptureScript(); });
const bench::TRegister rJournal("DDL History: the journal of 100,000 rows opened and painted (peer: sqlite3 reading 100,000 rows)",
                                ShowJournal, [] { PeerRows("ddlh_journal", kJournalRows); }, FillJournal);
const bench::TRegister rMenu("DBA menu: rebuilt from a file of 500 scripts (peer: sqlite3 reading 500 rows)", RebuildMenu,
                             [] { PeerRows("dba_menu", kScripts); }, WriteScripts);

} // namespace
