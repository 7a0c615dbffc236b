// The scheduler's editors: the create block of a chain of 500 steps and 500 rules, and the
// create block of a window group over 2,000 windows with every other one ticked (the walk of the
// ticks), each against setting the same finished text into the editor's memo; a job viewer's
// "Run details" tab over 100,000 rows (its first page, a page more, a filtered Refresh) against
// the same statement fetching one page through a plain query; a window group's load over 2,000
// windows (one membership query) against that query fetched whole; and 10,000 calendar strings
// parsed into the repeat-interval fields and built back, against splitting and joining the texts.

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "editors/UFrmEditorDBMS_Scheduler_Chain.h"
#include "editors/UFrmEditorDBMS_Scheduler_Job.h"
#include "editors/UFrmEditorDBMS_Scheduler_Window_group.h"
#include "editors/UObjectEditors.h"
#include "editors/USchedulerEditors.h"
#include "editors/USchedulerFrame.h"
#include "core/UDM.h"
#include "core/UFunc_SqlText.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/ComCtrls.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr int kSteps = 500;
constexpr int kWindows = 2000;

TFrmEditorDBMS_Scheduler_Chain* Chain()
{
    static TFrmEditorDBMS_Scheduler_Chain* e = [] {
        bench::SharedSQLWindow();
        auto* c = new TFrmEditorDBMS_Scheduler_Chain(nullptr, QString());
        c->bNewObject = true;
        c->LoadData(true);
        c->MT_Chain->Edit();
        c->MT_Chain->FieldByName(QStringLiteral("CHAIN_NAME"))->SetAsString(QStringLiteral("BENCH_CHAIN"));
        c->MT_Chain->Post();
        for (int i = 1; i <= kSteps; ++i) {
            c->MT_Steps->AppendRecord({QStringLiteral("STEP_%1").arg(i), QStringLiteral("PROGRAM"), QStringLiteral("SCOTT.PRG_%1").arg(i)});
            c->MT_Rules->AppendRecord({QStringLiteral("SCOTT"), QStringLiteral("RULE_%1").arg(i), QStringLiteral("STEP_%1 COMPLETED").arg(i),
                                       QStringLiteral("START STEP_%1").arg(i + 1), QStringLiteral("Rule %1").arg(i)});
        }
        return c;
    }();
    return e;
}

TFrmEditorDBMS_Scheduler_Window_group* Group()
{
    static TFrmEditorDBMS_Scheduler_Window_group* e = [] {
        bench::SharedSQLWindow();
        auto* g = new TFrmEditorDBMS_Scheduler_Window_group(nullptr, QString());
        g->bNewObject = true;
        g->LoadData(true);
        g->MT_WindowGroup->Edit();
        g->MT_WindowGroup->FieldByName(QStringLiteral("WINDOW_GROUP_NAME"))->SetAsString(QStringLiteral("BENCH_GROUP"));
        g->MT_WindowGroup->Post();
        for (int i = 1; i <= kWindows; ++i) g->MT_MemberWindows->AppendRecord({i % 2, QStringLiteral("WINDOW_%1").arg(i, 4, 10, QLatin1Char('0'))});
        return g;
    }();
    return e;
}

QString& Finished()
{
    static QString text;
    return text;
}

const bench::TRegister rChain(
    "Scheduler chain: create block of 500 steps and 500 rules",
    [] { Chain()->GenerateSQL(); },
    [] { Chain()->SMSQLWin->SetText(Finished()); },
    [] {
        Chain()->GenerateSQL();
        Finished() = Chain()->SMSQLWin->Text();
    });

const bench::TRegister rGroup(
    "Scheduler window group: create block over 2,000 windows",
    [] { Group()->GenerateSQL(); },
    [] { Group()->SMSQLWin->SetText(Finished()); },
    [] {
        Group()->GenerateSQL();
        Finished() = Group()->SMSQLWin->Text();
    });

// ---- the job's run details

constexpr int kRunDetails = 100000;
const QString kRunJob = QStringLiteral("BENCH_RUN_JOB");

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    bench::SharedSQLWindow();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

// Statements sent since the mark that contain the text.
int SentSince(qsizetype mark, const QString& text)
{
    const QStringList all = Server()->Statements();
    int n = 0;
    for (qsizetype i = mark; i < all.size(); ++i) n += all[i].contains(text, Qt::CaseInsensitive) ? 1 : 0;
    return n;
}

void EnsureRunJob()
{
    static const bool made = [] {
        auto server = Server();
        USchedulerEditors::Register();
        // The run details come from the dictionary; the stand-in keeps none, so a handler gives them.
        QList<QVariantList> rows;
        rows.reserve(kRunDetails);
        for (int i = kRunDetails; i >= 1; --i)
            rows << QVariantList{i, QStringLiteral("15-12-2026 01:%1:00 +00:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                                 i % 97 ? QStringLiteral("SUCCEEDED") : QStringLiteral("FAILED"), i % 97 ? 0 : 6502,
                                 QStringLiteral("15-12-2026 01:00:00 +00:00"), QStringLiteral("15-12-2026 01:00:01 +00:00"),
                                 QStringLiteral("+000 00:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')), 1, QStringLiteral("%1,%2").arg(i % 500).arg(i % 7000),
                                 QString::number(4000 + i % 1000), QStringLiteral("+000 00:00:00.%1").arg(i % 100, 2, 10, QLatin1Char('0')),
                                 QVariant()};
        server->OnMatch(QStringLiteral("all_scheduler_job_run_details"),
                        dac::standin::TStandinAnswer::Query({{QStringLiteral("LOG_ID"), QStringLiteral("NUMBER")}, {QStringLiteral("LOG_DATE")},
                                                             {QStringLiteral("STATUS")}, {QStringLiteral("ERROR#"), QStringLiteral("NUMBER")},
                                                             {QStringLiteral("REQ_START_DATE")}, {QStringLiteral("ACTUAL_START_DATE")},
                                                             {QStringLiteral("RUN_DURATION")}, {QStringLiteral("INSTANCE_ID"), QStringLiteral("NUMBER")},
                                                             {QStringLiteral("SESSION_ID")}, {QStringLiteral("SLAVE_PID")}, {QStringLiteral("CPU_USED")},
                                                             {QStringLiteral("ADDITIONAL_INFO")}},
                                                            rows));
        DM->OraSessionMain->ExecSQL(QStringLiteral("begin dbms_scheduler.create_job('%1', 'PLSQL_BLOCK', 'null;'); end;").arg(kRunJob));
        return true;
    }();
    (void)made;
}

TFrmEditorDBMS_Scheduler_Job* GJob = nullptr;

// The run details' first page through a plain query on the main session.
void PlainRunDetails()
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(QStringLiteral("select *\nfrom sys.all_scheduler_job_run_details\nwhere owner = :o and job_name = :n\n\norder by log_date desc"));
    q.SetFetchRows(100);
    UDM::SetQueryParams(&q, {QStringLiteral("o"), QStringLiteral("n")}, {DM->User, kRunJob});
    q.Open();
    bench::Keep(q.RecordCount());
}

// Ours times the tab's first showing only (the scroll and the filtered Refresh after it are
// counted, not timed), so it reports both times itself.
const bench::TRegister rRunDetails(
    "Scheduler job: the Run details tab of 100,000 rows shows its first 100 (vs the statement fetching 100 rows through a plain query)",
    [] {
        const qsizetype mark = Server()->Log().size();
        const qsizetype sent = Server()->Statements().size();
        QElapsedTimer clock;
        clock.start();
        const double stall = bench::LongestStallMs([] { GJob->PCJob->SetActivePage(GJob->TSRunDetails); });
        const double oursMs = double(clock.nsecsElapsed()) / 1e6;
        const int first = GJob->QRunDetails->RecordCount();
        const int statements = SentSince(sent, QStringLiteral("all_scheduler_job_run_details"));
        int fetches = 0;
        const auto log = Server()->Log();
        for (qsizetype i = mark; i < log.size(); ++i) fetches += log[i].Kind == QLatin1String("fetch") ? 1 : 0;
        // A scroll past them reads one page more; Refresh with a filter is one statement.
        for (int i = 0; i < first; ++i) GJob->QRunDetails->Next();
        const int second = GJob->QRunDetails->RecordCount();
        const qsizetype beforeRefresh = Server()->Statements().size();
        GJob->ERDetLogId->setText(QStringLiteral("99000"));
        GJob->SBRefreshRDet->click();
        const qsizetype refresh = Server()->Statements().size() - beforeRefresh;
        clock.start();
        PlainRunDetails();
        bench::ReportTime(oursMs, double(clock.nsecsElapsed()) / 1e6);
        bench::ReportNote(QStringLiteral("%1 rows shown in %2 statement(s) and %3 fetch call(s); longest stall %4 ms; after the scroll %5 rows; "
                                         "the filtered Refresh sent %6 statement(s)")
                              .arg(first)
                              .arg(statements)
                              .arg(fetches)
                              .arg(stall, 0, 'f', 1)
                              .arg(second)
                              .arg(refresh));
    },
    [] { PlainRunDetails(); },
    [] {
        EnsureRunJob();
        if (GJob) {
            GJob->HasCloseQuery = false;
            GJob->close();
        }
        GJob = static_cast<TFrmEditorDBMS_Scheduler_Job*>(
            UObjectEditors::OpenObjectEditor(igJob, DM->User, kRunJob, QString(), false, false, QString()));
        bench::WaitFor([] { return GJob->bLoadDataComplete; });
        GJob->PCJob->SetActivePage(GJob->TSArguments);
    });

// ---- the window group's membership query

constexpr int kGroupWindows = 2000;
const QString kGroup = QStringLiteral("BENCH_WGROUP");

void EnsureWindows()
{
    static const bool made = [] {
        Server();
        USchedulerEditors::Register();
        DM->OraSessionMain->ExecSQL(QStringLiteral(
            "begin\n"
            "  for i in 1 .. %1 loop\n"
            "    sys.dbms_scheduler.create_window(window_name => 'BENCH_W' || lpad(i, 4, '0'), resource_plan => null,\n"
            "      repeat_interval => 'FREQ=DAILY;BYHOUR=' || mod(i, 24), duration => to_dsinterval('+000 01:00:00'));\n"
            "  end loop;\n"
            "  sys.dbms_scheduler.create_window_group(group_name => '%2', window_list => 'BENCH_W0001,BENCH_W0002');\n"
            "  for i in 3 .. %1 loop\n"
            "    if mod(i, 2) = 1 then sys.dbms_scheduler.add_window_group_member('%2', 'BENCH_W' || lpad(i, 4, '0')); end if;\n"
            "  end loop;\n"
            "end;").arg(kGroupWindows).arg(kGroup));
        return true;
    }();
    (void)made;
}

TFrmEditorDBMS_Scheduler_Window_group* GGroup = nullptr;

// A hidden editor's load (the window itself is made before): the membership query and its rows
// on the window's thread, the group's row from the background.
const bench::TRegister rMembers(
    "Scheduler window group: load over 2,000 windows, one membership query (vs that query fetched whole)",
    [] {
        const qsizetype sent = Server()->Statements().size();
        const double stall = bench::LongestStallMs([] {
            GGroup->LoadData(true);
            bench::WaitFor([] { return GGroup->bLoadDataComplete; });
        });
        int ticked = 0;
        for (GGroup->MT_MemberWindows->First(); !GGroup->MT_MemberWindows->Eof(); GGroup->MT_MemberWindows->Next())
            ticked += GGroup->MT_MemberWindows->FieldByName(QStringLiteral("H"))->AsInteger();
        bench::ReportNote(QStringLiteral("%1 windows, %2 ticked; %3 membership statement(s), %4 in all; longest stall %5 ms")
                              .arg(GGroup->MT_MemberWindows->RecordCount())
                              .arg(ticked)
                              .arg(SentSince(sent, QStringLiteral("all_scheduler_wingroup_members")))
                              .arg(Server()->Statements().size() - sent)
                              .arg(stall, 0, 'f', 1));
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(QStringLiteral("select\n  nvl2(wm.window_name, 1, 0) h,\n  w.window_name\nfrom\n  sys.all_scheduler_windows w,\n"
                                "  sys.all_scheduler_wingroup_members wm\nwhere\n  w.window_name = wm.window_name(+)\n"
                                "  and wm.window_group_name(+) = :n\norder by 2"));
        UDM::SetQueryParams(&q, {QStringLiteral("n")}, {kGroup});
        q.Open();
        q.FetchAll();
        bench::Keep(q.RecordCount());
    },
    [] {
        EnsureWindows();
        if (!GGroup) {
            GGroup = static_cast<TFrmEditorDBMS_Scheduler_Window_group*>(UObjectEditors::GetObjectEditorFrm(igWindows_Group, QString(), nullptr));
            GGroup->ObjectOwner = QStringLiteral("SYS");
            GGroup->ObjectName = kGroup;
            GGroup->ft = igWindows_Group;
        }
    });

// ---- calendar strings

constexpr int kCalendars = 10000;

const QStringList& Calendars()
{
    static const QStringList texts = [] {
        static const char* const freqs[] = {"YEARLY", "MONTHLY", "WEEKLY", "DAILY", "HOURLY", "MINUTELY", "SECONDLY"};
        QStringList t;
        for (int i = 0; i < kCalendars; ++i)
            t << QStringLiteral("FREQ=%1;INTERVAL=%2;BYMONTH=%3,%4;BYWEEKNO=%5;BYYEARDAY=%6;BYMONTHDAY=%7,15;BYDAY=MON,FRI;BYHOUR=%8,20;BYMINUTE=%9;BYSECOND=0")
                     .arg(QLatin1String(freqs[i % 7])).arg(1 + i % 5).arg(1 + i % 12).arg(1 + (i + 6) % 12).arg(1 + i % 53)
                     .arg(1 + i % 366).arg(1 + i % 28).arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        return t;
    }();
    return texts;
}

db::TMemTableEh* CalendarTable()
{
    static db::TMemTableEh* t = [] {
        auto* m = USchedulerFrame::MakeTable(nullptr, "MT_BenchCalendar",
                                             {{"REPEAT_INTERVAL", db::ftString, 4000}, {"Frequency", db::ftString, 10}, {"Interval", db::ftInteger},
                                              {"ByMonth", db::ftString, 300}, {"ByWeekNumber", db::ftString, 300}, {"ByYearDay", db::ftString, 500},
                                              {"ByMonthDay", db::ftString, 500}, {"ByWeekDay", db::ftString, 500}, {"ByHour", db::ftString, 300},
                                              {"ByMinute", db::ftString, 300}, {"BySecond", db::ftString, 300}});
        m->Append();
        m->Post();
        return m;
    }();
    return t;
}

const bench::TRegister rCalendars(
    "Scheduler calendar strings: 10,000 parsed into the repeat-interval fields and built back (vs splitting and joining the texts)",
    [] {
        db::TMemTableEh* t = CalendarTable();
        db::TField* interval = t->FieldByName(QStringLiteral("REPEAT_INTERVAL"));
        qsizetype chars = 0;
        QElapsedTimer clock;
        qint64 store = 0, parse = 0, build = 0;
        for (const QString& text : Calendars()) {
            clock.start();
            t->Edit();
            interval->SetAsString(text);
            t->Post();
            store += clock.nsecsElapsed();
            clock.start();
            USchedulerFrame::ParseRepeatInterval(t);
            parse += clock.nsecsElapsed();
            clock.start();
            chars += UFunc::GetRepeatIntervalString(t).size();
            build += clock.nsecsElapsed();
        }
        bench::Keep(chars);
        bench::ReportNote(QStringLiteral("the text stored %1 ms, parsed into the fields %2 ms, built back %3 ms")
                              .arg(double(store) / 1e6, 0, 'f', 1)
                              .arg(double(parse) / 1e6, 0, 'f', 1)
                              .arg(double(build) / 1e6, 0, 'f', 1));
    },
    [] {
        qsizetype chars = 0;
        for (const QString& text : Calendars()) {
            QString built;
            for (const QString& item : text.split(u';')) {
                const qsizetype eq = item.indexOf(u'=');
                built += item.left(eq) + u'=' + item.mid(eq + 1).replace(u',', QStringLiteral(", ")) + u';';
            }
            built.chop(1);
            chars += built.size();
        }
        bench::Keep(chars);
    },
    [] { Calendars(); });

} // namespace
