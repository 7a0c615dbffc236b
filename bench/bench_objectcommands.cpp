// The object commands: a dropped name leaving the code-assistant cache (DeleteWordFromCache) of
// 1,000 lists and 100,000 rows, 100 of them the word's list and 10 more named by it, against
// erasing the same rows from a list of structs by a case-insensitive comparison; the overload
// choice of a member with 100 overloads, the rows' query of 1,000 columns and the record count of
// 1,000,000 rows.

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <algorithm>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "BenchUI.h"
#include "browser/UFrmRecordCount.h"
#include "browser/UObjectsOperations_Commands.h"
#include "browser/UObjectsOperations_Query.h"
#include "core/UDM.h"
#include "core/UFrmSelectOverloadingFunctions.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"

namespace {

// The row count is a multiple of the list count, so handing rows out by i % kLists gives each list
// exactly 100 of them.
constexpr int kLists = 1000, kRows = 100000;

// The peer's plain copy of one cache row: the number of its list and its name, the two values the
// erasing predicate needs.
struct TPeerRow {
    int List;
    QString Name;
};
// Filled beside the cache tables with the same pairs in the same order, so both sides of the first
// figure start from equal data. The peer works on a copy and leaves this list whole.
QList<TPeerRow> PeerRows;

QString RowName(int i) { return QStringLiteral("COLUMN_%1").arg(i); }

// Builds the cache and the peer's list together. Both tables are emptied first, so calling it
// again gives the same content instead of doubling it. This matters because the measured call
// removes rows from the cache.
void Fill()
{
    // The shared window comes before the first use of DM's tables and of the preferences.
    bench::SharedSQLWindow();
    Prefs().Set(Pref::CBCodeAssistantUseCache, true);
    db::TMemTableEh* lists = DM->MT_Cache_Spr;
    db::TMemTableEh* rows = DM->MT_Cache_Data;
    lists->EmptyTable();
    rows->EmptyTable();
    // Bound controls are not told of changes while the 101,000 records go in. Each DisableControls
    // needs its matching EnableControls below, or the tables would stay silent afterwards.
    lists->DisableControls();
    rows->DisableControls();
    for (int i = 0; i < kLists; ++i) {
        lists->Append();
        lists->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        // List 500 alone carries the dropped name, in upper case, while the word passed in is
        // lower case. Finding it therefore takes a comparison that ignores case.
        lists->FieldByName(QStringLiteral("ObjName"))->SetAsString(i == kLists / 2 ? QStringLiteral("CUSTOMERS") : RowName(i));
        lists->FieldByName(QStringLiteral("OnlyDescription"))->SetAsBoolean(false);
        lists->Post();
    }
    PeerRows.clear();
    for (int i = 0; i < kRows; ++i) {
        // Rows 500, 1500 and so on up to 99500 fall to list 500, which makes the word's 100 rows.
        const int list = i % kLists;
        // Rows 1, 10001 and so on up to 90001 are named by the word: ten rows, all of them in list
        // 1. They do not overlap the 100 rows of list 500, so 110 rows are due to go.
        const QString name = i % 10000 == 1 ? QStringLiteral("customers") : RowName(i);
        rows->Append();
        rows->FieldByName(QStringLiteral("Name"))->SetAsString(name);
        rows->FieldByName(QStringLiteral("ID_Cache_Spr"))->SetAsInteger(list);
        rows->Post();
        PeerRows.append({list, name});
    }
    lists->EnableControls();
    rows->EnableControls();
}

// Registered while the program's statics are initialised. The lambdas are, in order, the measured
// work, its peer, the setup and the cleanup. The building of the 100,000 rows stays in the setup,
// outside both measured parts.
const bench::TRegister rCache(
    "object commands: a dropped name leaves a code-assistant cache of 100,000 rows (peer: the same rows erased from a list of structs)",
    [] { UObjectsOperations::DeleteWordFromCache(QStringLiteral("customers")); },
    [] {
        // QList shares its data on copying, so this line is cheap. The real copy is made when
        // removeIf first has to change the list, which puts it inside the peer's time and keeps
        // PeerRows intact.
        QList<TPeerRow> rows = PeerRows;
        const QString word = QStringLiteral("customers");
        // One pass covers both reasons for a row to go, its list or its own name. Of the 100,000
        // rows 110 match, so 99,890 remain.
        rows.removeIf([&word](const TPeerRow& r) { return r.List == kLists / 2 || r.Name.compare(word, Qt::CaseInsensitive) == 0; });
        bench::Keep(rows.size());
    },
    Fill,
    [] {
        DM->MT_Cache_Spr->EmptyTable();
        DM->MT_Cache_Data->EmptyTable();
        Prefs().Set(Pref::CBCodeAssistantUseCache, false);
    });

} // namespace

// ---------------------------------------------------------------------------------------------
// The overload choice of a package member with 100 overloads of 20 arguments (peer: the same
// argument rows read into 100 signatures in a table widget), the rows' query of a table of
// 1,000 columns in a new SQL window (peer: the same column query's text in a plain text editor)
// and the record count of 1,000,000 rows (peer: the sqlite3 shell's count over the same rows).

namespace {

// qFatal ends the program, so a run that did the wrong work stops there and no figure is reported
// for it.
void Check(bool ok, const char* what)
{
    if (!ok) qFatal("object commands figure: %s", what);
}

// The shared window is asked for first, before its server is looked up by name. The pointer
// returned does not own the server and holds only while something else keeps the server alive.
dac::standin::TStandinServer* CommandsServer()
{
    bench::SharedSQLWindow();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName()).get();
}

// What the server logged while work ran.
QList<dac::standin::TStandinLogEntry> LoggedWhile(const std::function<void()>& work)
{
    // Only the length is remembered, so the log must do nothing but grow while the work runs. With
    // 40 entries before and 43 after, mid(40) returns the three new ones. Entries written by any
    // session in that span are included.
    const qsizetype before = CommandsServer()->Log().size();
    work();
    return CommandsServer()->Log().mid(before);
}

// The statements of those entries (of one session's alone when given).
QStringList Executed(const QList<dac::standin::TStandinLogEntry>& log, int session = -1)
{
    QStringList out;
    for (const auto& e : log)
        if (e.Kind == QLatin1String("execute") && (session < 0 || e.SessionId == session)) out << e.Text;
    return out;
}

QStringList RanWhile(const std::function<void()>& work) { return Executed(LoggedWhile(work)); }

// Dividing nanoseconds keeps the fraction of a millisecond: 1,500,000 ns gives 1.5.
double SinceMs(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// A dialog shown and painted: the time since the clock's start.
double Shown(QWidget* w, const QElapsedTimer& clock)
{
    // show() alone only leads to a later paint. Handling the pending events lets the layout
    // settle, and repaint() then paints at once, so the time read afterwards includes the drawing.
    w->show();
    QCoreApplication::processEvents();
    w->repaint();
    return SinceMs(clock);
}

// ---- overloads

constexpr int kOverloads = 100, kArguments = 20;

// Moving to the next overload shifts every argument's type by one step: argument 0 is a number in
// overload 0, a varchar2 in 1 and a date in 2. The pattern returns with overload 3, so it is the
// argument names that tell all 100 signatures apart.
QString ArgumentType(int overload, int argument)
{
    switch ((overload + argument) % 3) {
    case 0: return QStringLiteral("number");
    case 1: return QStringLiteral("varchar2");
    default: return QStringLiteral("date");
    }
}

void MakeOverloads()
{
    // A static local is initialised once per process, so the package is created on the first call
    // and later calls do nothing.
    static const bool made = [] {
        QString header = QStringLiteral("create or replace package bench_ovl is\n");
        for (int o = 0; o < kOverloads; ++o) {
            QStringList args;
            // The name carries the argument's number and then the overload's, so a0_99 is the
            // first argument of the last overload. The measured run looks for that very name to
            // prove which overload was chosen.
            for (int a = 0; a < kArguments; ++a) args << QStringLiteral("a%1_%2 %3").arg(a).arg(o).arg(ArgumentType(o, a));
            header += QStringLiteral("  procedure p(") + args.join(QStringLiteral(", ")) + QStringLiteral(");\n");
        }
        DM->OraSessionMain->ExecSQL(header + QStringLiteral("end;"));
        return true;
    }();
    (void)made;
}

// The member's overload choice filled and its last overload chosen.
struct TOverloadRun {
    // FilledMs is set only by the dialog's handler and stays at -1 if no dialog opens.
    double FilledMs = -1, TotalMs = 0;
    int Listed = 0;
    QStringList Ran;
    QString Params;
};

// Runs one whole choice with a handler standing in for the user. GetFuncParams opens the dialog,
// the handler times it, moves to the last record and answers OK, and the call then returns that
// overload's parameters. It serves both the warm-up in the setup and the measured run.
TOverloadRun RunOverloadChoice()
{
    TOverloadRun run;
    // Declared before the handler that captures it by reference, but started only just before the
    // call. The handler therefore reads the time since GetFuncParams began.
    QElapsedTimer clock;
    bench::TDialogUI ui([&](QDialog* d) {
        auto* f = qobject_cast<TFrmSelectOverloadingFunctions*>(d);
        Check(f != nullptr, "the overload choice did not open");
        run.FilledMs = Shown(d, clock);
        run.Listed = f->MT_SelectOverloading->RecordCount();
        // The current record is what OK confirms. Moving to the last one makes the result differ
        // from what simply accepting the first overload would give.
        f->MT_SelectOverloading->Last();
        d->hide();
        return int(vcl::mrOk);
    });
    QString procName, resultType;
    bool isFunction = false, cancelled = false;
    run.Ran = RanWhile([&] {
        clock.start();
        run.Params = UObjectsOperations::GetFuncParams(igPackageProcFunc, QStringLiteral("SCOTT"), QStringLiteral("BENCH_OVL"),
                                                       QStringLiteral("P"), 2, procName, resultType, isFunction, &cancelled);
    });
    run.TotalMs = SinceMs(clock);
    return run;
}

const bench::TRegister rOverloads(
    "object commands: the overload choice of a member with 100 overloads of 20 arguments filled (peer: the same argument "
    "rows as 100 signatures in a QTableWidget)",
    [] {
        const TOverloadRun run = RunOverloadChoice();
        // The checks come before the report: 100 overloads listed, one statement executed, and 20
        // " => :" pairs with a0_99 among them. A query per overload would make the second check
        // fail.
        Check(run.Listed == kOverloads, "the dialog does not list every overload");
        Check(run.Ran.size() == 1, "the overloads took more than one query");
        Check(run.Params.count(QStringLiteral(" => :")) == kArguments && run.Params.contains(QStringLiteral("a0_99")),
              "the chosen overload's parameters are not listed");
        // The reported figure ends when the filled dialog has been painted. The time of the whole
        // call, with the choice and the building of the parameter list, goes into the note only.
        bench::ReportTime(run.FilledMs, -1);
        bench::ReportNote(QStringLiteral("%1 overloads listed from %2 statement(s); the chosen one's parameter list after %3 ms")
                              .arg(run.Listed)
                              .arg(run.Ran.size())
                              .arg(run.TotalMs, 0, 'f', 1));
    },
    [] {
        QElapsedTimer clock;
        clock.start();
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        // Ordering by overload and then position keeps each signature's arguments together and in
        // sequence, which the grouping loop below depends on.
        q.SetSQL(QStringLiteral("select argument_name, in_out, data_type, overload from sys.all_arguments where owner = 'SCOTT' "
                                "and package_name = 'BENCH_OVL' and object_name = 'P' and data_level = 0 order by overload, position"));
        q.Open();
        QStringList signatures;
        QString current, last;
        for (q.First(); !q.Eof(); q.Next()) {
            const QString overload = q.Fields().Fields(3)->AsString();
            // A changed overload number closes the signature gathered so far. On the first row
            // nothing has been gathered, so no empty signature is added.
            if (overload != last && !current.isEmpty()) {
                signatures << current + u')';
                current.clear();
            }
            last = overload;
            current += (current.isEmpty() ? QStringLiteral("procedure p(") : QStringLiteral(", ")) + q.Fields().Fields(0)->AsString().toLower()
                       + u' ' + q.Fields().Fields(1)->AsString().toLower() + u' ' + q.Fields().Fields(2)->AsString().toLower();
        }
        if (!current.isEmpty()) signatures << current + u')';
        QTableWidget table(int(signatures.size()), 1);
        // The table takes ownership of each item and deletes it with itself.
        for (int i = 0; i < signatures.size(); ++i) table.setItem(i, 0, new QTableWidgetItem(signatures[i]));
        table.resizeColumnToContents(0);
        Shown(&table, clock);
        bench::Keep(signatures.size());
    },
    [] {
        bench::SharedSQLWindow();
        MakeOverloads();
        // Ours runs once untimed, as the peer does before it is timed.
        RunOverloadChoice();
    });

// ---- the rows' query of 1,000 columns: read-only, as a query of 1,000 columns and the rowid
// is refused (ORA-01792)

constexpr int kWideColumns = 1000;
// Holds the user's setting between the setup, which turns it on, and the cleanup, which puts it
// back.
bool GSavedColumnNames = false;

// Owner and table are in upper case because Oracle's dictionary stores unquoted names that way,
// although the table is created as bench_wide.
const QString kWideColumnQuery = QStringLiteral(
    "select column_name from sys.all_tab_columns where owner = 'SCOTT' and table_name = 'BENCH_WIDE' order by column_id");

void MakeWideTable()
{
    static const bool made = [] {
        QStringList columns;
        // Zero-padding to four digits gives c0000 to c0999, names of equal length whose
        // alphabetical order is also their column order.
        for (int i = 0; i < kWideColumns; ++i) columns << QStringLiteral("c%1 number").arg(i, 4, 10, QLatin1Char('0'));
        DM->OraSessionMain->ExecSQL(QStringLiteral("create table bench_wide (") + columns.join(QStringLiteral(", ")) + u')');
        return true;
    }();
    (void)made;
}

// The time from the clock's start to the first show of a new SQL window (its text is set before
// it shows, its run follows).
class TFirstShow : public QObject {
public:
    // A filter on the application object sees the events of other objects too, so the window can
    // be caught although it does not exist yet. The clock is held by reference: it is started
    // after this object is built and must outlive it.
    TFirstShow(const QElapsedTimer& clock, QWidget* except) : FClock(clock), FExcept(except) { qApp->installEventFilter(this); }
    ~TFirstShow() override { qApp->removeEventFilter(this); }
    double Ms = -1;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The test on Ms keeps the first show and ignores later ones. The excepted window is the
        // shared one, which is of the same class and could be shown during the run as well.
        if (Ms < 0 && e->type() == QEvent::Show && o != FExcept && qobject_cast<TFrmSQLWindow*>(o)) Ms = SinceMs(FClock);
        // Returning false lets every event go on to its receiver, so watching changes nothing in
        // what is measured.
        return false;
    }

private:
    const QElapsedTimer& FClock;
    QWidget* FExcept;
};

const bench::TRegister rWideQuery(
    "object commands: View data of a table of 1,000 columns run in a new SQL window and shown (peer: the same column "
    "query's text in a QPlainTextEdit)",
    [] {
        QElapsedTimer clock;
        bool opened = false;
        // The list taken before the call is how the new window is found: the loop after it picks
        // the subwindow that this list does not contain.
        const QList<QMdiSubWindow*> before = FrmMain->MdiArea()->subWindowList();
        TFirstShow firstShow(clock, bench::SharedSQLWindow());
        const QList<dac::standin::TStandinLogEntry> log = LoggedWhile([&] {
            clock.start();
            opened = UObjectsOperations::QueryObjectWindow(igTable, QStringLiteral("SCOTT"), QStringLiteral("BENCH_WIDE"), true,
                                                           QString(), QString());
        });
        Check(opened, "no SQL window opened");
        QMdiSubWindow* sub = nullptr;
        for (QMdiSubWindow* s : FrmMain->MdiArea()->subWindowList())
            if (!before.contains(s)) sub = s;
        auto* w = sub ? qobject_cast<TFrmSQLWindow*>(sub->widget()) : nullptr;
        Check(w != nullptr, "no new SQL window");
        const double shownMs = Shown(w, clock);
        const QString text = w->SMSQLWin->Text();
        // Each column appears in the text as the alias and its name, such as t.c0000, so counting
        // "t.c" counts the columns.
        Check(text.count(QStringLiteral("t.c")) == kWideColumns, "the window does not name every column");
        // The text's statements: those of the main session, which runs the column query first (the
        // new window runs on a session of its own).
        const QStringList all = Executed(log);
        // The first executed entry tells which session is the main one. Filtering by its number
        // leaves the new window's own statements out of the check for a single query.
        const auto first = std::find_if(log.cbegin(), log.cend(), [](const auto& e) { return e.Kind == QLatin1String("execute"); });
        const QStringList ran = first == log.cend() ? QStringList() : Executed(log, first->SessionId);
        Check(ran.size() == 1 && ran.front().contains(QLatin1String("all_tab_columns")), "the text took more than one query");
        // The window must have finished connecting and running its query before it is closed
        // below.
        bench::WaitFor([w] { return !w->SessionConnectRunning() && !w->SessionBusy(); });
        bench::ReportTime(shownMs, -1);
        bench::ReportNote(QStringLiteral("%1 statement(s) for the text (%2 in all with the new window's); the window shown with "
                                         "its text after %3 ms, its run of the query (which the figure includes) following")
                              .arg(ran.size())
                              .arg(all.size())
                              .arg(firstShow.Ms, 0, 'f', 1));
        // The generated text has not been saved by anyone, so the mark is cleared before the
        // window is closed.
        w->SetNeedSave(false);
        sub->close();
        QCoreApplication::processEvents();
    },
    [] {
        QElapsedTimer clock;
        clock.start();
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(kWideColumnQuery);
        q.Open();
        QStringList items;
        for (q.First(); !q.Eof(); q.Next()) items << QStringLiteral("t.") + q.Fields().Fields(0)->AsString().toLower();
        QPlainTextEdit edit;
        edit.setPlainText(QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral("\n  from BENCH_WIDE t"));
        Shown(&edit, clock);
        bench::Keep(items.size());
    },
    [] {
        bench::SharedSQLWindow();
        MakeWideTable();
        GSavedColumnNames = Prefs().Get(Pref::CBQueryDataGenScrWithColNames);
        Prefs().Set(Pref::CBQueryDataGenScrWithColNames, true);
    },
    [] { Prefs().Set(Pref::CBQueryDataGenScrWithColNames, GSavedColumnNames); });

// ---- the record count of 1,000,000 rows

const bench::TRegister rRecordCount(
    "object commands: Record Count of 1,000,000 rows shown (peer: the sqlite3 shell's select count(*) over the same rows)",
    [] {
        QString shown;
        // The handler keeps the dialog open until the counting ends and only then copies the
        // label's text, as the dialog is hidden and answered right after.
        bench::TDialogUI ui([&](QDialog* d) {
            auto* f = qobject_cast<TFrmRecordCount*>(d);
            Check(f != nullptr, "the record count did not open");
            f->show();
            bench::WaitFor([f] { return !f->Counting(); });
            shown = f->LabelRecordCount->text();
            f->hide();
            return int(vcl::mrOk);
        });
        // Runs the command and gives back the longest stretch in which the program did not
        // respond, which goes into the note beside the count.
        const double stall = bench::LongestStallMs(
            [] { UFrmRecordCount::ShowFrmRecordCount(igTable, QStringLiteral("SCOTT"), QStringLiteral("BENCH_COUNT")); });
        // The label must hold the bare digits, without thousands separators, to equal this text.
        Check(shown == QString::number(bench::kBigRows), "the count is not shown");
        bench::ReportNote(QStringLiteral("\"%1\"; longest stall %2 ms").arg(shown).arg(stall, 0, 'f', 1));
    },
    [] {
        bench::RunPeer(QStringLiteral("sqlite3"),
                       {bench::PeerDatabase("big.db", bench::kBigRows), QStringLiteral("select count(*) from t")});
    },
    [] {
        static const bool made = [] {
            bench::SharedSQLWindow();
            bench::MakeBigTable(*DM->OraSessionMain, QStringLiteral("bench_count"));
            return true;
        }();
        (void)made;
    });

} // namespace
