// The table editor: the load of a table of 1,000 columns, 300 indexes over 2,000 index columns,
// 200 keys and 5,000 grantees (against the same dictionary queries run directly on the same
// session), with the longest stall of the window; the CREATE script of 1,000 columns, 200
// indexes, 100 keys and 1,000 partitions of 4 subpartitions (against the memo taking the same
// text); the ALTER script of that loaded table with every column renamed and retyped and every
// index renamed (against the memo taking the same text); and the comparison of the unchanged
// table that every close and refresh runs (against one walk over the columns and their snapshot).
// Then the lists and pages around the grids: the column picker over 1,000 columns, the index
// lists' split and normalisation, the types list's start-up cost, the pick lists of referenced
// tables and grantees, the index sizes, the partitions' storage texts, the Stats and Data pages
// and the types list's "Setup" over 20 open editors;
// and the DDL the rest of the program extracts for that table (GetDDLForObj: a hidden editor's
// load and CREATE script, against its dictionary queries run directly).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <ctime>

#include "Bench.h"
#include "core/UObjectsOperations.h"
#include "BenchSQLWindow.h"
#include "BenchUI.h"
#include "core/UDM_SPR.h"
#include "editors/UFrmEditorTable.h"
#include "editors/UFrmSelectColumns.h"
#include "editors/UFrmVisibleDataTypesList.h"
#include "editors/UIndexesFunc.h"
#include "framework/UResultViews.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ComCtrls.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QPushButton>

namespace {

// Builds very large tables and lists, puts them into table editors and times what the editors do,
// each registration setting that beside a simpler body of comparable work. Set-up steps leave an
// editor, a script or a statement in a global that the timed bodies read, so a body depends on its
// own set-up having run first. Where a figure needs prepared dictionary answers, handlers are put
// on the shared server and collected in GHandlers until the clean-up removes them. Check stops the
// program when an editor has not done the work being timed.
constexpr int kColumns = 1000;
constexpr int kIndexes = 300;
// Counts the columns of all the indexes together, including the one column of each unique key's
// index.
constexpr int kIndexColumns = 2000;
constexpr int kUniqueKeys = 100;
constexpr int kForeignKeys = 100;
constexpr int kGrantees = 5000;

// Creates the parent table, the table itself, its keys, its indexes and its grantees, in an order
// where each statement names objects that already exist. All the names are fixed, so it is meant
// to run once against a server; EnsureTable keeps track of that.
void MakeTable()
{
    dac::TOraSession* s = DM->OraSessionMain;
    QStringList columns;
    for (int i = 1; i <= kColumns; ++i) columns << QStringLiteral("c%1 number").arg(i);
    s->ExecSQL(QStringLiteral("create table bench_tp (id number primary key)"));
    s->ExecSQL(QStringLiteral("create table bench_te (%1)").arg(columns.join(QStringLiteral(", "))));
    // 200 keys: unique keys of one column each and foreign keys to the parent's key.
    for (int i = 1; i <= kUniqueKeys; ++i) s->ExecSQL(QStringLiteral("alter table bench_te add constraint bench_te_u%1 unique (c%1)").arg(i));
    // The foreign keys start behind the unique keys' columns: i = 1 takes c101 and i = 100 takes
    // c200, so no column carries both kinds.
    for (int i = 1; i <= kForeignKeys; ++i)
        s->ExecSQL(QStringLiteral("alter table bench_te add constraint bench_te_f%1 foreign key (c%2) references bench_tp (id)")
                       .arg(i).arg(kUniqueKeys + i));
    // The unique keys' indexes count among the 300; the rest share the other index columns.
    const int rest = kIndexes - kUniqueKeys, restColumns = kIndexColumns - kUniqueKeys;
    // Starts at 200, so the first plain index begins at c201, the first column that has no key.
    int column = kUniqueKeys + kForeignKeys;
    for (int i = 0; i < rest; ++i) {
        // Spreads 1,900 columns over 200 indexes: the division gives 9 and leaves 100, so the
        // first 100 indexes get 10 columns and the others 9, which is 1,000 + 900.
        const int n = restColumns / rest + (i < restColumns % rest ? 1 : 0);
        QStringList on;
        // The counter runs on from one index to the next and wraps behind c1000 to c1. An index
        // takes at most 10 neighbouring columns, so none is repeated within it.
        for (int k = 0; k < n; ++k) on << QStringLiteral("c%1").arg(1 + (column++ % kColumns));
        s->ExecSQL(QStringLiteral("create index bench_te_i%1 on bench_te (%2)").arg(i).arg(on.join(QStringLiteral(", "))));
    }
    for (int i = 1; i <= kGrantees; ++i) {
        // The user has to exist before the grant names it. One grant carries two privileges, so
        // the privileges outnumber the grantees.
        s->ExecSQL(QStringLiteral("create user bench_g%1 identified by x").arg(i));
        s->ExecSQL(QStringLiteral("grant select, update on bench_te to bench_g%1").arg(i));
    }
}

void EnsureTable()
{
    // Set once MakeTable has returned. The window and the registration are asked for on every
    // call, the table is built on the first.
    static bool made = false;
    bench::SharedSQLWindow();
    TFrmEditorTable::Register();
    if (!made) MakeTable();
    made = true;
}

// The longest time the event loop did not turn while the load ran, from a 5 ms timer.
struct TStallWatch {
    QTimer Timer;
    QElapsedTimer Clock;
    // Last is the clock at the previous tick and starts at 0, so the time from construction to the
    // first tick counts as a gap as well.
    qint64 Last = 0, Longest = 0;
    TStallWatch()
    {
        Timer.setInterval(5);
        // A gap is known when the next tick arrives: ticks at 100 and 340 ms record 240. A stall
        // still going on when Longest is read is not in it yet. The lambda keeps a pointer to this
        // object, so the object must stay where it was made.
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 now = Clock.elapsed();
            Longest = std::max(Longest, now - Last);
            Last = now;
        });
        Clock.start();
        Timer.start();
    }
};

// Runs a query to its end; the rows of the named columns, when asked.
QList<QStringList> RunQuery(const QString& sql, const QStringList& columns = {})
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(sql);
    q.Open();
    // Brings over the whole result, even when the caller asks for no columns and the rows are not
    // walked.
    q.FetchAll();
    QList<QStringList> rows;
    // Without column names the returned list stays empty and the query counts for its fetch alone.
    if (!columns.isEmpty())
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            for (const QString& c : columns) row << q.FieldByName(c)->AsString();
            rows << row;
        }
    bench::Keep(q.RecordCount());
    return rows;
}

// Makes one element for the two-column in lists below: SCOTT and T give ('SCOTT','T').
QString Pair(const QString& owner, const QString& name) { return QStringLiteral("('%1','%2')").arg(owner, name); }

// The editor's statements, run one after another as the load runs them.
void PeerLoad()
{
    // The table was created without quotes, so the dictionary holds its name in upper case, and
    // the literal has to match that.
    const QString o = QStringLiteral("'") + DM->User + QStringLiteral("'"), n = QStringLiteral("'BENCH_TE'");
    // The columns as the editor reads them from a server of release 12 and later (the stand-in is
    // one): with each identity column's generation.
    RunQuery(QStringLiteral("select t.*, c.comments, i.generation_type from sys.all_tab_cols t, sys.all_col_comments c, "
                            "sys.all_tab_identity_cols i where t.owner = %1 and t.table_name = %2 and c.owner(+) = %1 and "
                            "c.table_name(+) = %2 and c.column_name(+) = t.column_name and i.owner(+) = %1 and i.table_name(+) = %2 "
                            "and i.column_name(+) = t.column_name order by t.column_id").arg(o, n));
    RunQuery(QStringLiteral("select comments from sys.all_tab_comments where owner = %1 and table_name = %2").arg(o, n));
    RunQuery(QStringLiteral("select * from sys.all_tables where owner = %1 and table_name = %2").arg(o, n));
    QStringList pairs;
    for (const QStringList& k : RunQuery(QStringLiteral("select owner, constraint_name, constraint_type, search_condition, r_owner, "
                                                        "r_constraint_name, delete_rule, status, deferrable, deferred, generated, last_change, "
                                                        "index_owner, index_name from sys.all_constraints where owner = %1 and table_name = %2 "
                                                        "and constraint_type in ('P', 'U', 'R', 'C') order by decode(constraint_type, 'P', 1, "
                                                        "'U', 2, 'R', 3, 4), 1").arg(o, n),
                                         {QStringLiteral("OWNER"), QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("R_OWNER"),
                                          QStringLiteral("R_CONSTRAINT_NAME")})) {
        // The positions follow the column names asked for above: 0 and 1 are the constraint, 2 and
        // 3 the constraint it refers to.
        pairs << Pair(k[0], k[1]);
        // The referenced owner is filled for foreign keys; for the other kinds it reads as empty
        // text and adds no pair.
        if (!k[2].isEmpty()) pairs << Pair(k[2], k[3]);
    }
    // All 100 foreign keys refer to the same parent key, which would otherwise stand in the list
    // 100 times. What remains is 200 constraints of the table and 1 of the parent, 201 pairs.
    pairs.removeDuplicates();
    RunQuery(QStringLiteral("select owner,constraint_name,table_name,column_name from sys.all_cons_columns where(owner,constraint_name)in(")
             + pairs.join(u',') + QStringLiteral(")order by 1,2,position"));
    // The next statement needs every index's owner and name, so this one has to be read to its end
    // first.
    QStringList indexes;
    for (const QStringList& i : RunQuery(QStringLiteral("select * from sys.all_indexes where table_owner = %1 and table_name = %2 "
                                                        "order by decode(uniqueness, 'UNIQUE', 1, 2), index_name").arg(o, n),
                                         {QStringLiteral("OWNER"), QStringLiteral("INDEX_NAME")}))
        indexes << Pair(i[0], i[1]);
    RunQuery(QStringLiteral("select c.index_owner, c.index_name, c.column_name, e.column_expression, c.descend from sys.all_ind_columns c, "
                            "sys.all_ind_expressions e where (c.index_owner, c.index_name) in (") + indexes.join(u',')
             + QStringLiteral(") and e.index_owner(+) = c.index_owner and e.index_name(+) = c.index_name and "
                              "e.column_position(+) = c.column_position order by 1, 2, c.column_position"));
    RunQuery(QStringLiteral("select tablespace_name, initial_extent, next_extent, min_extents, max_extents, pct_increase "
                            "from sys.user_tablespaces order by 1"));
    RunQuery(QStringLiteral("select privilege, owner, table_name, grantable, grantee from sys.dba_tab_privs where owner = %1 and "
                            "table_name = %2 order by 5").arg(o, n));
    RunQuery(QStringLiteral("select owner, trigger_name, trigger_type, triggering_event, status from sys.all_triggers where "
                            "table_owner = %1 and table_name = %2 order by 1,2").arg(o, n));
}

// The window the load figure opened, closed after its run.
QPointer<TFrmEditorTable> GLoaded;

const bench::TRegister rLoad(
    "table editor: load of 1,000 columns, 300 indexes, 200 keys, 5,000 grantees (vs its dictionary queries run directly)",
    [] {
        // Made before the editor is opened, so that a stall inside the opening call is counted
        // too.
        TStallWatch stalls;
        auto* e = static_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, DM->User, QStringLiteral("BENCH_TE"), QString(),
                                                                                 false, false, QString()));
        // The opening call can return before the data is there; the flag marks the end of the
        // load, and the record counts below are read after it.
        bench::WaitFor([e] { return e->bLoadDataComplete; });
        // The longest stall of every run.
        static qint64 longest = 0;
        // The static carries the maximum from run to run and starts afresh at run 0: stalls of 40,
        // 65 and 30 ms make the last note say 65.
        longest = std::max(bench::RunIndex() == 0 ? 0 : longest, stalls.Longest);
        bench::ReportNote(QStringLiteral("columns %1, keys %2, indexes %3, grantees %4; longest stall %5 ms")
                              .arg(e->MT_Columns->RecordCount())
                              .arg(e->MT_Keys->RecordCount())
                              .arg(e->MT_Indexes->RecordCount())
                              .arg(e->MT_Privileges->RecordCount())
                              .arg(longest));
        e->HasCloseQuery = false;
        // Hands the window to the clean-up step. GLoaded is a QPointer, so it turns null by itself
        // if the window is deleted before that.
        GLoaded = e;
    },
    [] { PeerLoad(); },
    [] { EnsureTable(); },
    // The window closes, untimed, as the user closes it, and the next run opens a new one with
    // nothing of this one's still running: its session's logon, begun once the load ended, has
    // ended and the session is freed.
    [] {
        // Takes the pointer and empties the global in one step; when the window is already gone,
        // there is nothing to close.
        if (TFrmEditorTable* e = std::exchange(GLoaded, nullptr)) {
            // Inside the main window the editor sits in an MDI sub-window, and that is what has to
            // close; an editor without one closes itself.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
            else e->close();
        }
        // Qt can hold deferred deletions back from a plain processEvents, so they are sent by name
        // first. The background logons are finished next, and the last call handles the events
        // that these two steps leave behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TFrmMDIChild::FinishBackgroundConnects();
        QCoreApplication::processEvents();
    },
    // Its worker, shaping threads and window's thread on the fast processors, as the peer.
    bench::kFastProcessors, 5);

const bench::TRegister rDDL(
    "table editor: GetDDLForObj of 1,000 columns, 300 indexes, 200 keys, 5,000 grantees, a hidden editor (vs its dictionary queries run directly)",
    [] {
        const QString ddl = UObjectsOperations::GetDDLForObj(igTable, DM->User, QStringLiteral("BENCH_TE"), QString());
        // A text has one line more than it has line breaks, so even an empty result would be
        // reported as 1 line.
        bench::ReportNote(QStringLiteral("%1 lines").arg(ddl.count(u'\n') + 1));
    },
    [] { PeerLoad(); },
    [] { EnsureTable(); });

// A new table's editor holding the script figure's rows.
TFrmEditorTable* ScriptEditor()
{
    // Filled on the first call and kept, so the set-up, the timed body and the peer all work on
    // the same editor and the thousands of rows are entered once.
    static TFrmEditorTable* e = [] {
        bench::SharedSQLWindow();
        TFrmEditorTable::Register();
        auto* w = static_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, QString(), QString(), QString(), true, false, QString()));
        // The rows go in after the load has ended, so that the loading of the new editor cannot
        // touch them.
        bench::WaitFor([w] { return w->bLoadDataComplete; });
        w->ETableName->setText(QStringLiteral("BENCH_SCRIPT"));
        // Appends one row and posts it, with every value given as text under its field's name. The
        // table is made writable on each call, so callers need not do it.
        const auto add = [](db::TMemTableEh* t, std::initializer_list<std::pair<const char*, QString>> values) {
            t->SetReadOnly(false);
            t->Append();
            for (const auto& [field, value] : values) t->FieldByName(QLatin1String(field))->SetAsString(value);
            t->Post();
        };
        // Odd columns get N and even ones Y in NULLABLE, so the script has 500 columns of each
        // kind.
        for (int i = 1; i <= 1000; ++i)
            add(w->MT_Columns, {{"COLUMN_NAME", QStringLiteral("C%1").arg(i)}, {"Type", QStringLiteral("NUMBER(10)")},
                                {"NULLABLE", i % 2 ? QStringLiteral("N") : QStringLiteral("Y")}, {"COMMENTS", QStringLiteral("column %1").arg(i)}});
        // Index i covers Ci and, descending, the next column; the last one uses C200 and C201,
        // well inside the 1,000 columns.
        for (int i = 1; i <= 200; ++i)
            add(w->MT_Indexes, {{"OWNER", QStringLiteral("SCOTT")}, {"INDEX_NAME", QStringLiteral("BS_I%1").arg(i)}, {"Type", QStringLiteral("NORMAL")},
                                {"COLUMNS", QStringLiteral("C%1, C%2 DESC").arg(i).arg(i + 1)}, {"TABLESPACE_NAME", QStringLiteral("USERS")},
                                {"StorageInfo", QStringLiteral("tablespace USERS")}, {"INITIAL_EXTENT", QStringLiteral("65536")}});
        for (int i = 1; i <= 100; ++i)
            add(w->MT_Keys, {{"OWNER", QStringLiteral("SCOTT")}, {"CONSTRAINT_NAME", QStringLiteral("BS_U%1").arg(i)}, {"CONSTRAINT_TYPE", QStringLiteral("U")},
                             {"COLUMNS", QStringLiteral("C%1").arg(i)}});
        // Both partitioning kinds are picked by their place in the combo box, so a change to the
        // order of those lists would change the script that is measured.
        w->CBPartitionsType->setCurrentIndex(0);
        w->EPartitionsColumns->setText(QStringLiteral("C1"));
        w->CBSubpartitionsType->setCurrentIndex(1);
        w->ESubpartitionsColumns->setText(QStringLiteral("C2"));
        // The limits climb by 10 from one partition to the next, from 10 for P1 to 10,000 for
        // P1000.
        for (int i = 1; i <= 1000; ++i) {
            add(w->MT_Part, {{"PARTITION_NAME", QStringLiteral("P%1").arg(i)}, {"HIGH_VALUE", QString::number(i * 10)},
                             {"TABLESPACE_NAME", QStringLiteral("USERS")}});
            // A subpartition belongs to its partition through PARTITION_NAME, and its own name
            // repeats that: P7_S3 is the third of P7. This makes 4,000 rows in all.
            for (int k = 1; k <= 4; ++k)
                add(w->MT_Subpart, {{"PARTITION_NAME", QStringLiteral("P%1").arg(i)}, {"SUBPARTITION_NAME", QStringLiteral("P%1_S%2").arg(i).arg(k)},
                                    {"HIGH_VALUE", QString::number(k)}});
        }
        return w;
    }();
    return e;
}

// The CREATE script as text, taken by the set-up step: the peer puts it into the memo, and the
// timed body counts its lines for the note.
QString GScript;

const bench::TRegister rScript(
    "table editor: CREATE script of 1,000 columns, 200 indexes, 100 keys, 1,000 partitions of 4 subpartitions (vs the memo taking the text)",
    [] {
        TFrmEditorTable* e = ScriptEditor();
        QElapsedTimer clock;
        clock.start();
        e->GenerateSQL2();
        // Read before the note is put together, because counting the lines walks the whole script.
        const qint64 ms = clock.elapsed();
        bench::ReportNote(QStringLiteral("%1 ms, %2 lines").arg(ms).arg(GScript.count(u'\n') + 1));
    },
    [] {
        TFrmEditorTable* e = ScriptEditor();
        // The memo may still hold this very script, so it is emptied first and the next call has
        // to take in the full text.
        e->SMSQLWin->SetText(QString());
        e->SMSQLWin->SetText(GScript);
    },
    [] {
        // The text the peer gives the memo: the script as generated once.
        ScriptEditor()->GenerateSQL2();
        GScript = ScriptEditor()->SMSQLWin->Text();
    });

// The loaded table in a hidden editor; edited: every column renamed and retyped, every index renamed.
TFrmEditorTable* LoadedEditor(bool edited)
{
    // The table must exist before an editor can load it; the first caller pays for making it,
    // within its set-up step.
    EnsureTable();
    // This editor does not come through OpenObjectEditor, so its owner, name and type are filled
    // in by hand, before LoadData needs them to find the table.
    auto* made = static_cast<TFrmEditorTable*>(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    made->ObjectOwner = DM->User;
    made->ObjectName = QStringLiteral("BENCH_TE");
    made->ft = igTable;
    made->LoadData(true);
    bench::WaitFor([made] { return made->bLoadDataComplete; });
    if (edited) {
        // Both tables are opened for writing before either walk, since Edit and Post follow on
        // every row.
        for (db::TMemTableEh* t : {made->MT_Columns, made->MT_Indexes}) t->SetReadOnly(false);
        for (made->MT_Columns->First(); !made->MT_Columns->Eof(); made->MT_Columns->Next()) {
            made->MT_Columns->Edit();
            // The new name is built from OLD_NAME, so C7 there becomes C7_R here. The two fields
            // then differ in every row, which is what makes each column a rename.
            made->MT_Columns->FieldByName(QStringLiteral("COLUMN_NAME"))->SetAsString(made->MT_Columns->FieldByName(QStringLiteral("OLD_NAME"))->AsString() + QStringLiteral("_R"));
            // The columns were created as number without a precision, so this type differs from
            // the loaded one in every row.
            made->MT_Columns->FieldByName(QStringLiteral("Type"))->SetAsString(QStringLiteral("NUMBER(12,2)"));
            made->MT_Columns->Post();
        }
        for (made->MT_Indexes->First(); !made->MT_Indexes->Eof(); made->MT_Indexes->Next()) {
            made->MT_Indexes->Edit();
            // As with the columns: BENCH_TE_I5 in OLD_NAME gives BENCH_TE_I5_R.
            made->MT_Indexes->FieldByName(QStringLiteral("INDEX_NAME"))->SetAsString(made->MT_Indexes->FieldByName(QStringLiteral("OLD_NAME"))->AsString() + QStringLiteral("_R"));
            made->MT_Indexes->Post();
        }
    }
    return made;
}

// Both editors are made by the first set-up that needs them and kept for later runs. They have to
// be separate: the edits in the first would make the comparison of the second find changes.
TFrmEditorTable* GAltered = nullptr;
TFrmEditorTable* GUnchanged = nullptr;
QString GAlterScript;

const bench::TRegister rAlter(
    "table editor: ALTER script of 1,000 columns renamed and retyped and 300 indexes renamed (vs the memo taking the text)",
    [] {
        QElapsedTimer clock;
        clock.start();
        GAltered->GenerateSQL2();
        const qint64 ms = clock.elapsed();
        bench::ReportNote(QStringLiteral("%1 ms, %2 lines").arg(ms).arg(GAlterScript.count(u'\n') + 1));
    },
    [] {
        GAltered->SMSQLWin->SetText(QString());
        GAltered->SMSQLWin->SetText(GAlterScript);
    },
    [] {
        // The load and the edits are done once; generating the script below does not need them
        // again.
        if (!GAltered) GAltered = LoadedEditor(true);
        GAltered->GenerateSQL2();
        GAlterScript = GAltered->SMSQLWin->Text();
    });

const bench::TRegister rUnchanged(
    "table editor: comparison of the unchanged table of 1,000 columns, 300 indexes, 5,000 grantees (vs one walk over the columns and their snapshot)",
    [] {
        QElapsedTimer clock;
        clock.start();
        // The answer goes into the note, where the reader can see whether the freshly loaded table
        // was taken as unchanged.
        const bool changed = GUnchanged->DataOnFormIsChanged();
        bench::ReportNote(QStringLiteral("%1 ms, changed %2").arg(clock.elapsed()).arg(changed));
    },
    [] {
        qint64 n = 0;
        // MT_Columns1 is the snapshot side of the walk. The summed name lengths give the loop a
        // result that depends on every row read.
        for (db::TMemTableEh* t : {GUnchanged->MT_Columns, GUnchanged->MT_Columns1})
            for (t->First(); !t->Eof(); t->Next()) n += t->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString().size();
        bench::Keep(n);
    },
    [] {
        if (!GUnchanged) GUnchanged = LoadedEditor(false);
    });

// ---- the lists and pages around the grids

double MsSince(const QElapsedTimer& clock)
{
    // Goes through nanoseconds to keep the fraction of a millisecond: 1,500,000 ns give 1.5, where
    // elapsed() would give 1.
    return double(clock.nsecsElapsed()) / 1e6;
}

// The text names the condition that should hold, not the error. qFatal ends the program, so a
// figure whose work was not done is not reported as a time.
void Check(bool ok, const char* what)
{
    if (!ok) qFatal("table editor figure: %s", what);
}

// This thread's processor time so far, in ms.
double ThreadCpuMs()
{
    timespec t{};
    // This clock advances while the calling thread is running, not while it waits or while other
    // threads work. The difference of two readings is meaningful when both come from the same
    // thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A new table's editor of the shared forms (nothing to load).
TFrmEditorTable* NewEditor()
{
    bench::SharedSQLWindow();
    TFrmEditorTable::Register();
    // Empty owner and name with the first flag true ask for a new table here; the figures that
    // open an existing table pass its name and false.
    auto* e = static_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, QString(), QString(), QString(), true, false, QString()));
    bench::WaitFor([e] { return e->bLoadDataComplete; });
    return e;
}

// Closes the MDI sub-window around the editor, or the editor itself when it has no such parent.
void CloseEditor(TFrmEditorTable* e)
{
    e->HasCloseQuery = false;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget())) sub->close();
    else e->close();
}

// The cell editor (a combo box of the column's pick list) opened on the current row's cell of
// column c and closed again; the number of its items.
int OpenCellList(grid::TDBGridEh* g, grid::TColumnEh* c)
{
    // A current row below 0 is taken as row 0, so an index can still be formed. The grid column is
    // translated to the model's column, which is what the index needs.
    const QModelIndex at = g->model()->index(std::max(0, g->DataSet()->CurrentRow()), g->ModelColumnOf(c));
    g->setCurrentIndex(at);
    g->edit(at);
    // The combo box is found by its object name among the grid's children. Without one the
    // function returns -1, which then stands in the note instead of a number of items.
    auto* combo = g->findChild<QComboBox*>(QStringLiteral("GridListEditor"));
    const int items = combo ? combo->count() : -1;
    // Ends the editing through the delegate's own signal, with the hint to revert, so that no
    // chosen item is written into the cell.
    if (combo) emit g->itemDelegateForIndex(at)->closeEditor(combo, QAbstractItemDelegate::RevertModelCache);
    return items;
}

// The picker's columns: 1,000 with comments; the current list every third one of them, 300,
// from the last backwards, every other one written in lower case.
constexpr int kPickerColumns = 1000, kPickerChosen = 300;

db::TMemTableEh* PickerColumns()
{
    static db::TMemTableEh* t = [] {
        auto* m = new db::TMemTableEh;
        // The order of the fields matters: AppendRecord below fills them by position, and the peer
        // reads them as 0, 1 and 2.
        m->FieldDefs().Add(QStringLiteral("COLUMN_ID"), db::ftFloat);
        m->FieldDefs().Add(QStringLiteral("COLUMN_NAME"), db::ftString, 128);
        m->FieldDefs().Add(QStringLiteral("COMMENTS"), db::ftString, 200);
        m->CreateDataSet();
        for (int i = 1; i <= kPickerColumns; ++i)
            m->AppendRecord({i, QStringLiteral("COLUMN_%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("the comment of column %1").arg(i)});
        m->First();
        return m;
    }();
    return t;
}

QString PickerList()
{
    QStringList list;
    for (int i = 0; i < kPickerChosen; ++i) {
        // Counts down in steps of three: i = 0 gives COLUMN_1000, i = 1 gives 0997 and i = 299
        // gives 0103, so all 300 names are different and exist in the table.
        const QString name = QStringLiteral("COLUMN_%1").arg(kPickerColumns - 3 * i, 4, 10, QLatin1Char('0'));
        // The lower-case half has to be matched without regard to case, or the picker would find
        // fewer than 300 chosen columns and the check would stop the program.
        list << (i % 2 ? name.toLower() : name);
    }
    return list.join(QStringLiteral(", "));
}

// Written while the dialog is being handled and read for the note after the picker has returned.
double GPickerOpen = 0, GPickerAllRight = 0, GPickerAllLeft = 0;

const bench::TRegister rPicker(
    "table editor: column picker over 1,000 columns with 300 chosen, opened and fitted, then '> >' and '< <' (vs its two tables filled)",
    [] {
        QElapsedTimer clock;
        // The handler plays the user's part and returns the dialog's result. It shares the clock
        // by reference: started just before the picker is called, the clock's first reading covers
        // making, filling and showing the form.
        bench::TDialogUI ui([&clock](QDialog* d) {
            auto* f = static_cast<TFrmSelectColumns*>(d);
            f->show();
            QCoreApplication::processEvents();
            GPickerOpen = MsSince(clock);
            // 300 of the 1,000 columns are chosen, so 700 must be left on the other side.
            Check(f->MT_AllCol->RecordCount() == kPickerColumns - kPickerChosen && f->MT_KeyCol->RecordCount() == kPickerChosen,
                  "the picker splits the columns into the chosen and the rest");
            clock.start();
            f->bMoveAllToRight->click();
            // Runs the queued events before the clock is read, so that work the click has put off
            // counts as part of it.
            QCoreApplication::processEvents();
            GPickerAllRight = MsSince(clock);
            Check(f->MT_KeyCol->RecordCount() == kPickerColumns && f->MT_AllCol->IsEmpty(), "'> >' moves every row");
            clock.start();
            f->bMoveAllToLeft->click();
            QCoreApplication::processEvents();
            GPickerAllLeft = MsSince(clock);
            Check(f->MT_AllCol->RecordCount() == kPickerColumns && f->MT_KeyCol->IsEmpty(), "'< <' moves every row");
            f->hide();
            return int(vcl::mrCancel);
        });
        QString list = PickerList();
        // The list text is built before the clock starts and is not part of the opening time.
        clock.start();
        UFrmSelectColumns::ShowFrmSelectColumns(PickerColumns(), list, scIndexes);
        bench::ReportNote(QStringLiteral("opened and fitted %1 ms (goal 200); '> >' %2 ms, '< <' %3 ms (goal 50 each)")
                              .arg(GPickerOpen, 0, 'f', 1)
                              .arg(GPickerAllRight, 0, 'f', 1)
                              .arg(GPickerAllLeft, 0, 'f', 1));
    },
    [] {
        // The same rows appended to two memory tables of the picker's fields.
        db::TMemTableEh* src = PickerColumns();
        db::TMemTableEh all, keys;
        for (db::TMemTableEh* t : {&all, &keys}) {
            t->FieldDefs().Add(QStringLiteral("COLUMN_ID"), db::ftFloat);
            t->FieldDefs().Add(QStringLiteral("COLUMN_NAME"), db::ftString, 4000);
            t->FieldDefs().Add(QStringLiteral("NPP"), db::ftInteger);
            t->FieldDefs().Add(QStringLiteral("COMM"), db::ftString, 1000);
            t->CreateDataSet();
        }
        // Three rows of every ten go to the chosen side, which gives the picker's sizes of 300 and
        // 700, though not the same rows. The row number r fills NPP.
        for (int r = 0; r < src->ViewRowCount(); ++r)
            (r % 10 < 3 ? &keys : &all)->AppendRecord({src->RowValue(r, src->Fields()[0]), src->RowText(r, src->Fields()[1], false), r,
                                                       src->RowText(r, src->Fields()[2], false)});
        bench::Keep(all.RecordCount() + keys.RecordCount());
    },
    [] { bench::SharedSQLWindow(); });

// An index list of n entries: plain names of either case, quoted mixed-case names,
// expressions with commas and literals, and descending columns.
QString IndexList(int n)
{
    QStringList list;
    // The five kinds take turns, so a list of 5,000 has 1,000 of each. Three kinds hold commas
    // that do not separate entries: inside double quotes, inside parentheses and inside a text
    // literal.
    for (int i = 0; i < n; ++i) switch (i % 5) {
        case 0: list << QStringLiteral("col_%1").arg(i); break;
        case 1: list << QStringLiteral("\"Mixed, %1\"").arg(i); break;
        case 2: list << QStringLiteral("substr(name_%1, 1, 2)").arg(i); break;
        case 3: list << QStringLiteral("qty_%1 desc").arg(i); break;
        default: list << QStringLiteral("a_%1 || 'x, y'").arg(i); break;
        }
    return list.join(QStringLiteral(", "));
}

const bench::TRegister rIndexLists(
    "table editor: index lists of 5,000, 50,000 and 500,000 entries split and normalised (vs 5,000 split at commas and upper-cased)",
    [] {
        // The best of three runs of each size: the first pays for faulting its memory in.
        const auto best = [](int entries, QString& result) {
            // Built once before the runs, so the timing covers the normalisation alone.
            const QString list = IndexList(entries);
            // Starts far above any real time, so the first run replaces it.
            double ms = 1e9;
            for (int run = 0; run < 3; ++run) {
                QElapsedTimer clock;
                clock.start();
                result = UIndexesFunc::AnsiUpperCaseForObjNameWithDelimiterForIndex(list);
                ms = std::min(ms, MsSince(clock));
            }
            return ms;
        };
        QString out, outBig;
        const double ms = best(5000, out);
        const double ms50 = best(50000, outBig);
        const double ms500 = best(500000, outBig);
        QStringList pieces;
        UIndexesFunc::DivideString(IndexList(5000), u',', pieces);
        // Each quoted name must come out with its quotes and its mixed case, and one entry in five
        // is such a name, hence 1,000.
        Check(pieces.size() == 5000 && out.count(QStringLiteral("\"Mixed, ")) == 1000, "the list splits into its 5,000 entries");
        bench::ReportNote(QStringLiteral("5,000 entries %1 ms (goal 20); 50,000 entries %2 ms, 500,000 entries %3 ms (%4 ms a thousand)")
                              .arg(ms, 0, 'f', 2)
                              .arg(ms50, 0, 'f', 2)
                              .arg(ms500, 0, 'f', 1)
                              .arg(ms500 / 500, 0, 'f', 3));
        bench::Keep(outBig.size());
    },
    [] {
        QStringList out;
        // Splits at every comma, also those inside names and expressions: 4,999 separators and
        // 4,000 inner commas cut the 5,000 entries into 9,000 pieces.
        for (const QString& p : IndexList(5000).split(u',')) out << p.trimmed().toUpper();
        bench::Keep(out.join(QStringLiteral(", ")).size());
    });

const bench::TRegister rTypesListStartup(
    "table editor: the visible data types list made as at start-up, its grid and tool bar not yet (vs an empty form)",
    [] {
        auto* f = new TFrmVisibleDataTypesList();
        // The search goes through all levels, so widgets inside other child widgets are counted
        // too.
        const qsizetype widgets = f->findChildren<QWidget*>().size();
        // Both pointers must still be null here; otherwise the figure would be timing a form that
        // builds its grid at once.
        Check(!f->DBGridColumnTypes && !f->ToolBarTypes, "the grid and tool bar wait for the first show");
        bench::ReportNote(QStringLiteral("%1 child widgets before the first show").arg(widgets));
        // The deletion falls inside the timed body, as it does for the empty form.
        delete f;
    },
    [] { delete new TBaseForm(); },
    [] { bench::SharedSQLWindow(); });

std::shared_ptr<dac::standin::TStandinServer> SQLWindowServer()
{
    // The shared window is asked for first, so that its server exists when it is looked up by
    // name.
    bench::SharedSQLWindow();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

// The figures' handlers on the shared server, removed after each figure.
std::vector<int> GHandlers;

// A handler left behind would go on answering matching statements of later figures. The list is
// emptied afterwards, so that no number is removed twice.
void RemoveHandlers()
{
    for (const int id : GHandlers) SQLWindowServer()->RemoveHandler(id);
    GHandlers.clear();
}

constexpr int kFkTables = 20000, kUsers = 5000, kRoles = 1000;
// The editor of the two pick-list figures, for referenced tables and for grantees. Each set-up
// makes a new one, and each clean-up closes it and clears the pointer.
TFrmEditorTable* GKeys = nullptr;

// Needs GKeys to be set, so it can be called between a figure's set-up and its clean-up.
grid::TColumnEh* KeyColumn(const char* field)
{
    return GKeys->DBGridKeys->FindFieldColumn(QLatin1String(field));
}

const bench::TRegister rReferencingTables(
    "table editor: 'Referencing table' list of 20,000 tables after the query, and its cell list opened (vs the query fetched)",
    [] {
        grid::TColumnEh* c = KeyColumn("R_TABLE");
        // Empties the list that an earlier run may have left, so that entering the column has to
        // fill it again.
        c->SetPickList({});
        QElapsedTimer clock;
        clock.start();
        GKeys->DBGridKeysColEnter();
        const double list = MsSince(clock);
        clock.start();
        const int items = OpenCellList(GKeys->DBGridKeys, c);
        const double opened = MsSince(clock);
        // The server gives the user's own table as OWN_0; in the list it has to appear in lower
        // case, without its owner and ahead of the other owners' tables.
        Check(c->PickList().size() == kFkTables && c->PickList().first() == QStringLiteral("own_0"), "the list holds every table, own first");
        bench::ReportNote(QStringLiteral("list %1 ms, cell list of %2 opened %3 ms (goal 150 together)")
                              .arg(list, 0, 'f', 1)
                              .arg(items)
                              .arg(opened, 0, 'f', 1));
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        // Takes the text of the shared query but runs it in a query of its own, so the rows are
        // really fetched again.
        q.SetSQL(DM_SPR->QTablesForFK->SQL());
        q.Open();
        q.FetchAll();
        bench::Keep(q.RecordCount());
    },
    [] {
        QList<QVariantList> rows;
        // The first 5,000 rows belong to the current user, the other 15,000 are spread over 50
        // owners: i = 5001 gives OWNER_1 and TABLE_5001.
        for (int i = 0; i < kFkTables; ++i)
            rows << (i < kFkTables / 4 ? QVariantList{DM->User, QStringLiteral("OWN_%1").arg(i)}
                                       : QVariantList{QStringLiteral("OWNER_%1").arg(i % 50), QStringLiteral("TABLE_%1").arg(i)});
        // Has to be in place before the query is opened further down, or that would read the
        // server's real dictionary instead of these rows.
        GHandlers.push_back(SQLWindowServer()->OnMatch(QStringLiteral("from sys\\.all_tables t where \\(t\\.owner = user"),
                                                       dac::standin::TStandinAnswer::Query({{QStringLiteral("OWNER")}, {QStringLiteral("TABLE_NAME")}}, rows)));
        GKeys = NewEditor();
        GKeys->PCEditTable->SetActivePage(GKeys->TSKeys);
        GKeys->tbEditTableAddKey->trigger();
        GKeys->MT_Keys->Post();
        GKeys->tbEditTableAddKey->trigger();
        GKeys->MT_Keys->Post();
        dac::TOraQuery* q = DM_SPR->QTablesForFK;
        // The query is shared by the whole program and may be open from earlier use; closed first,
        // it reads its rows anew on this session.
        q->Close();
        q->SetSession(DM->OraSessionMain);
        // The query's rows are read before the figure: it times what follows them.
        q->Open();
        q->FetchAll();
        // The timed body calls the column-enter handler directly and names no column, so the right
        // one must already be selected.
        GKeys->DBGridKeys->SetSelectedColumn(KeyColumn("R_TABLE"));
    },
    [] {
        RemoveHandlers();
        // Closes the shared query, so that the made-up tables do not stay behind in it.
        DM_SPR->QTablesForFK->Close();
        CloseEditor(GKeys);
        GKeys = nullptr;
    });

const bench::TRegister rGrantees(
    "table editor: 'Grantee' list of 5,000 users and 1,000 roles after their queries, and its cell list opened (vs the queries fetched)",
    [] {
        grid::TColumnEh* c = GKeys->DBGridPrivileges->FindFieldColumn(QStringLiteral("GRANTEE"));
        // Cleared for the same reason as the list of referenced tables: the entry has to build it,
        // in every run.
        c->SetPickList({});
        QElapsedTimer clock;
        clock.start();
        GKeys->DBGridPrivilegesEnter();
        const double list = MsSince(clock);
        clock.start();
        const int items = OpenCellList(GKeys->DBGridPrivileges, c);
        const double opened = MsSince(clock);
        Check(c->PickList().size() == kUsers + kRoles, "the list holds every user and role");
        bench::ReportNote(QStringLiteral("list %1 ms, cell list of %2 opened %3 ms (goal 100 together)")
                              .arg(list, 0, 'f', 1)
                              .arg(items)
                              .arg(opened, 0, 'f', 1));
    },
    [] {
        // Only the text is taken from the two shared queries; each is run in a fresh one.
        for (dac::TOraQuery* source : {DM_SPR->QUsers, DM_SPR->QRolesList}) {
            dac::TOraQuery q;
            q.SetSession(DM->OraSessionMain);
            q.SetSQL(source->SQL());
            q.Open();
            q.FetchAll();
            bench::Keep(q.RecordCount());
        }
    },
    [] {
        QList<QVariantList> users, roles;
        for (int i = 0; i < kUsers; ++i) users << QVariantList{QStringLiteral("USER_%1").arg(i, 5, 10, QLatin1Char('0'))};
        for (int i = 0; i < kRoles; ++i) roles << QVariantList{QStringLiteral("ROLE_%1").arg(i, 5, 10, QLatin1Char('0'))};
        // The pattern is a regular expression tied to the start of the statement, so longer
        // statements that merely contain this text are not answered by it.
        GHandlers.push_back(SQLWindowServer()->OnMatch(QStringLiteral("^select username from sys\\.all_users"),
                                                       dac::standin::TStandinAnswer::Query({{QStringLiteral("USERNAME")}}, users)));
        GHandlers.push_back(SQLWindowServer()->OnMatch(QStringLiteral("from\\s+sys\\.dba_roles"),
                                                       dac::standin::TStandinAnswer::Query({{QStringLiteral("ROLE")}}, roles)));
        DM_SPR->QUsers->Close();
        DM_SPR->QUsers->SetSession(DM->OraSessionMain);
        DM_SPR->QUsers->Open();
        DM_SPR->QUsers->FetchAll();
        // Comes after the fetch, so that the users list is brought up to date with the 5,000 rows
        // just read.
        DM_SPR->UpdateUsersList();
        DM_SPR->QRolesList->Close();
        // The roles query is closed before this and fetched to its end after it, so no reading is
        // left for the timed part.
        DM_SPR->LoadRolesList();
        DM_SPR->QRolesList->FetchAll();
        GKeys = NewEditor();
        GKeys->PCEditTable->SetActivePage(GKeys->TSPrivileges);
        // A posted privilege row gives the cell editor a row to open on.
        GKeys->tbEditTableAddPrivilege->trigger();
        GKeys->MT_Privileges->Post();
    },
    [] {
        RemoveHandlers();
        // The lists are read again from the dictionary when next needed.
        DM_SPR->QUsers->Close();
        DM_SPR->UpdateUsersList();
        DM_SPR->QRolesList->Close();
        CloseEditor(GKeys);
        GKeys = nullptr;
    });

constexpr int kSizedIndexes = 1000;
TFrmEditorTable* GSizes = nullptr;
// The size statement as the command itself sent it, picked from the server's log during set-up, so
// that the peer runs exactly the same text.
QString GSizesSQL;

QString SizedIndexName(int i)
{
    // Every tenth a mixed-case name, which the list shows in quotes.
    return i % 10 ? QStringLiteral("BENCH_SZ_%1").arg(i) : QStringLiteral("Bench_Sz_%1").arg(i);
}

const bench::TRegister rIndexSizes(
    "table editor: 'Show indexes size' of 1,000 indexes (vs its statement run directly)",
    [] {
        // Emptied so that the count below covers the statements of this run and nothing earlier.
        SQLWindowServer()->ClearLog();
        QElapsedTimer clock;
        clock.start();
        GSizes->tbEditTableShowIndexSizeClick();
        const double ms = MsSince(clock);
        int statements = 0;
        // A command that sent its names in several portions, or one by one, would show here as
        // more than one statement.
        for (const auto& entry : SQLWindowServer()->Log())
            if (entry.Kind == QLatin1String("execute") && entry.Text.contains(QLatin1String("segments"))) ++statements;
        int sized = 0;
        db::TField* f = GSizes->MT_Indexes->FieldByName(QStringLiteral("INDEX_SIZE_ALT"));
        // Counts the rows whose size field is not empty, read by row number without moving the
        // table's cursor.
        for (int r = 0; r < GSizes->MT_Indexes->ViewRowCount(); ++r) sized += GSizes->MT_Indexes->RowText(r, f, false).isEmpty() ? 0 : 1;
        Check(sized == kSizedIndexes, "every index gets its size, mixed-case ones too");
        bench::ReportNote(QStringLiteral("%1 ms in all, %2 statement(s); client work is ours less the peer (goal 50 ms)").arg(ms, 0, 'f', 1).arg(statements));
    },
    [] {
        dac::TOraQuery q;
        q.SetSession(DM->OraSessionMain);
        q.SetSQL(GSizesSQL);
        q.Open();
        q.FetchAll();
        bench::Keep(q.RecordCount());
    },
    [] {
        QList<QVariantList> rows;
        // Every index gets a size of its own, from 65,536 to 66,535. The names go out without
        // quotes, as the dictionary stores them.
        for (int i = 0; i < kSizedIndexes; ++i) rows << QVariantList{SizedIndexName(i), 65536 + i};
        GHandlers.push_back(SQLWindowServer()->OnMatch(
            QStringLiteral("^select segment_name, sum\\(bytes\\) from user_segments where segment_name in\\("),
            dac::standin::TStandinAnswer::Query({{QStringLiteral("SEGMENT_NAME")}, {QStringLiteral("SUM(BYTES)")}}, rows)));
        GSizes = NewEditor();
        // The handler answers a statement on user_segments, which lists the current user's
        // segments, so that user is set as the table's owner.
        GSizes->CBOwner->setCurrentText(DM->User);
        db::TMemTableEh* t = GSizes->MT_Indexes;
        // Keeps the grid from following each of the 1,000 appended rows; EnableControls below has
        // to match it.
        t->DisableControls();
        for (int i = 0; i < kSizedIndexes; ++i) {
            t->Append();
            const QString name = SizedIndexName(i);
            // Row 20 holds "Bench_Sz_20" with its quotes while the server sends the name without
            // them, so the command has to bring the two forms together.
            t->FieldByName(QStringLiteral("INDEX_NAME"))->SetAsString(i % 10 ? name : u'"' + name + u'"');
            t->FieldByName(QStringLiteral("COLUMNS"))->SetAsString(QStringLiteral("C%1").arg(i));
            t->Post();
        }
        t->First();
        t->EnableControls();
        // The statement the command sends, for the peer.
        SQLWindowServer()->ClearLog();
        // An untimed first run that puts the statement into the log; a later matching entry would
        // replace an earlier one.
        GSizes->tbEditTableShowIndexSizeClick();
        for (const auto& entry : SQLWindowServer()->Log())
            if (entry.Kind == QLatin1String("execute") && entry.Text.contains(QLatin1String("segments"))) GSizesSQL = entry.Text;
        Check(!GSizesSQL.isEmpty(), "the command sends its statement");
    },
    [] {
        RemoveHandlers();
        CloseEditor(GSizes);
        GSizes = nullptr;
    });

constexpr int kStoredPartitions = 1000;

// The partitions' rows of a new editor with storage values, as the dictionary gives them.
TFrmEditorTable* PartitionsEditor()
{
    static TFrmEditorTable* e = [] {
        TFrmEditorTable* w = NewEditor();
        db::TMemTableEh* t = w->MT_Part;
        t->DisableControls();
        // The rows differ so that the texts do: every seventh has the tablespace Data 1, a name
        // that Oracle accepts in quotes, the next extent goes round through 2, 3, 4 and 1 MB, and
        // the maximum extents alternate between a very large number and 100.
        for (int i = 1; i <= kStoredPartitions; ++i) {
            t->Append();
            // Passes the values on as variants, so the numbers are not turned into text on the way
            // in, unlike in the script editor's rows.
            const auto set = [t](const char* f, const QVariant& v) { t->FieldByName(QLatin1String(f))->SetValue(v); };
            set("PARTITION_NAME", QStringLiteral("P%1").arg(i));
            set("HIGH_VALUE", QString::number(i * 10));
            set("TABLESPACE_NAME", i % 7 ? QStringLiteral("USERS") : QStringLiteral("Data 1"));
            set("PCT_FREE", 10);
            set("PCT_USED", 40);
            set("INI_TRANS", 1);
            set("MAX_TRANS", 255);
            set("INITIAL_EXTENT", 65536);
            set("NEXT_EXTENT", 1048576 * (1 + i % 4));
            set("MIN_EXTENT", 1);
            set("MAX_EXTENT", i % 2 ? 2147483645 : 100);
            t->Post();
        }
        t->First();
        t->EnableControls();
        return w;
    }();
    return e;
}

const bench::TRegister rPartitionStorage(
    "table editor: storage texts of 1,000 partitions from their rows (vs a walk reading their fields)",
    [] {
        db::TMemTableEh* t = PartitionsEditor()->MT_Part;
        QStringList texts;
        // The median of five passes: one pass takes a few ms, which a busy machine's scheduler
        // can double.
        std::vector<double> passes;
        // Five walks move the cursor 5,000 times; with the controls disabled the grid does not
        // follow.
        t->DisableControls();
        for (int pass = 0; pass < 5; ++pass) {
            // Emptying and reserving happen before the clock starts, so each pass measures the
            // walk and the texts.
            texts.clear();
            texts.reserve(kStoredPartitions);
            QElapsedTimer clock;
            clock.start();
            for (t->First(); !t->Eof(); t->Next()) texts << TFrmEditorTable::StorageText(t, true);
            passes.push_back(MsSince(clock));
        }
        t->First();
        t->EnableControls();
        // Once sorted, index 2 is the median and the two ends are the fastest and the slowest
        // pass: 4, 5, 5, 6 and 12 ms report 5, with the range 4 to 12.
        std::sort(passes.begin(), passes.end());
        // The first row is P1 in tablespace USERS with 10 per cent free, and its text is expected
        // in lower case in exactly this order.
        Check(texts.size() == kStoredPartitions && texts.first().startsWith(QStringLiteral("tablespace users pctfree 10")), "every row has its text");
        bench::ReportNote(QStringLiteral("%1 ms a pass, the median of five (%2 to %3; goal 10)")
                              .arg(passes[2], 0, 'f', 2)
                              .arg(passes.front(), 0, 'f', 2)
                              .arg(passes.back(), 0, 'f', 2));
    },
    [] {
        db::TMemTableEh* t = PartitionsEditor()->MT_Part;
        qsizetype n = 0;
        t->DisableControls();
        // Reads nine storage fields of each row and adds up their lengths, which is the reading
        // part of the work without the making of a text.
        for (t->First(); !t->Eof(); t->Next())
            for (const char* f : {"TABLESPACE_NAME", "PCT_FREE", "PCT_USED", "INI_TRANS", "MAX_TRANS", "INITIAL_EXTENT", "NEXT_EXTENT",
                                  "MIN_EXTENT", "MAX_EXTENT"})
                n += t->FieldByName(QLatin1String(f))->AsString().size();
        t->First();
        t->EnableControls();
        bench::Keep(n);
    },
    [] { PartitionsEditor(); },
    [] { CloseEditor(PartitionsEditor()); });

// The loaded 1,000-column table in an editor of its own, for the Stats page.
TFrmEditorTable* GStats = nullptr;

const bench::TRegister rStats(
    "table editor: the Stats page of the 1,000-column table (vs its two statements run on the editor's queries)",
    [] {
        // The statements run on a worker: this thread's processor time is the client's work.
        const double cpu = ThreadCpuMs();
        // The size field is read right after this call, so the page has to be filled when it
        // returns.
        GStats->OpenStatsTab();
        const double client = ThreadCpuMs() - cpu;
        const QString size = GStats->MTStats->FieldByName(QStringLiteral("Size"))->AsString();
        // A failed statement would put its ORA- message where the size belongs; such a text, like
        // an empty one, stops the program.
        Check(!size.isEmpty() && !size.contains(QLatin1String("ORA-")), "the page shows the size");
        bench::ReportNote(QStringLiteral("%1 ms of this thread's processor time besides the statements (goal 30), size %2").arg(client, 0, 'f', 1).arg(size));
    },
    [] {
        // The two statements as the page last sent them, on the editor's session.
        for (dac::TOraQuery* q : {GStats->QStats.Get(), GStats->QStatsLobs.Get()}) {
            // Runs the query with the text that the page left in it, and closes it again so that
            // the next run can open it anew.
            q->Open();
            bench::Keep(q->Fields()[0]->AsLargeInt());
            q->Close();
        }
    },
    [] {
        GStats = LoadedEditor(false);
        // Ticked before the page opens, so that the statement for the LOBs is sent as well and its
        // query has a text for the peer.
        GStats->CBStatsIncludeLobs->setChecked(true);
        GStats->OpenStatsTab();
    },
    [] {
        CloseEditor(GStats);
        GStats = nullptr;
    });

TFrmEditorTable* GData = nullptr;
// Filled by the set-up step with the selection of all columns and the rowid, and run in the SQL
// window for comparison.
QString GDataSQL;

// Both sides start from an idle event loop: what the other side left to paint is not theirs.
// The platform paints a window a few ms after its update request (a timer), so passes over the
// events queued now are not enough: the other side's paint then fell into the next wait for a
// worker and was counted there.
void Settle()
{
    // A loop of its own runs for about 40 ms until the timer ends it, handling whatever falls due
    // in that time, timers included.
    QEventLoop idle;
    QTimer::singleShot(40, &idle, &QEventLoop::quit);
    idle.exec();
}

// The SQL window's run of the Data page's statement, in ms; this thread's processor time for
// it in Cpu.
double RunInSQLWindow(double* Cpu = nullptr)
{
    TFrmSQLWindow* w = bench::SharedSQLWindow();
    // The text is set and the window left to settle before the clock starts, so neither is part of
    // the run.
    w->SMSQLWin->SetText(GDataSQL);
    Settle();
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadCpuMs();
    FrmMain->actExecute->trigger();
    // The processor time is written when the caller asks for it; the peer's call passes nothing
    // and wants just the run.
    if (Cpu) *Cpu = ThreadCpuMs() - cpu;
    return MsSince(clock);
}

// Sorts a copy, so the caller's times keep the order in which they were taken. The list must not
// be empty. With 15 values it takes index 7, the eighth smallest; an even number would give the
// upper of the two middle ones.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kDataVisits = 15;

const bench::TRegister rDataPage(
    "table editor: the Data page's first page of a 1,000,000-row table (vs the same query run in a SQL window), medians of 15 visits and runs taken in turn",
    [] {
        // Visits and runs alternate, so that both meet the same load; the first visit also
        // makes the page.
        // This thread's processor time is reported too: a loaded machine's scheduling of the
        // workers that run the statements shows in the elapsed times only.
        std::vector<double> visits, runs, visitsCpu, runsCpu;
        for (int i = 0; i < kDataVisits; ++i) {
            // Leaves the Data page before each visit, so that every round contains a real change
            // of page.
            GData->PCEditTable->SetActivePage(GData->TSColumns);
            GData->PCEditTableChange();
            // What the change back to the columns has left to paint is done here, before the clock
            // starts.
            Settle();
            QElapsedTimer clock;
            clock.start();
            const double cpu = ThreadCpuMs();
            // As a click on the tab: the page changes, then its handler runs.
            GData->PCEditTable->SetActivePage(GData->TSData);
            GData->PCEditTableChange();
            visits.push_back(MsSince(clock));
            visitsCpu.push_back(ThreadCpuMs() - cpu);
            // Checked after each visit, so an empty or closed page cannot pass for a fast one.
            Check(GData->FrmData && GData->FrmData->Query()->Active() && GData->FrmData->Query()->RecordCount() > 0, "the page shows rows");
            double runCpu = 0;
            runs.push_back(RunInSQLWindow(&runCpu));
            runsCpu.push_back(runCpu);
        }
        // The times stand in the order of the visits, so the front one is the visit that also made
        // the page.
        const double first = visits.front();
        // Gives both sides at once: the two medians come from the same alternating rounds rather
        // than from separate bodies.
        bench::ReportTime(Median(visits), Median(runs));
        bench::ReportNote(QStringLiteral("%1 rows on the first page; the first visit, which makes the page, %2 ms; this thread's processor "
                                         "time %3 ms a visit against %4 ms a run (medians; goal: within 10 % of the window)")
                              .arg(GData->FrmData->Query()->RecordCount())
                              .arg(first, 0, 'f', 1)
                              .arg(Median(visitsCpu), 0, 'f', 1)
                              .arg(Median(runsCpu), 0, 'f', 1));
    },
    [] { RunInSQLWindow(); },
    [] {
        static bool made = false;
        bench::SharedSQLWindow();
        TFrmEditorTable::Register();
        // The big table is made once in the program, while the editor on it is opened anew by
        // every set-up.
        if (!made) bench::MakeBigTable(*DM->OraSessionMain, QStringLiteral("bench_data_page"));
        made = true;
        GData = static_cast<TFrmEditorTable*>(
            UObjectEditors::OpenObjectEditor(igTable, DM->User, QStringLiteral("BENCH_DATA_PAGE"), QString(), false, false, QString()));
        bench::WaitFor([] { return GData->bLoadDataComplete; });
        GDataSQL = QStringLiteral("select t.*, t.rowid from %1.BENCH_DATA_PAGE t").arg(DM->User);
    },
    [] {
        // The page exists after the first visit; its query is closed before the editor that holds
        // it.
        if (GData->FrmData) GData->FrmData->Query()->Close();
        CloseEditor(GData);
        GData = nullptr;
        bench::SharedSQLWindow();
    });

constexpr int kSetupEditors = 20;
// The open editors of this figure, filled by the set-up and emptied once they have been closed.
std::vector<TFrmEditorTable*> GSetup;

const bench::TRegister rSetup(
    "table editor: 'Setup' of the types list with 20 table editors open, their type lists refilled (vs setting the 20 lists)",
    [] {
        // Answers the set-up dialog with OK as soon as it appears, without changing anything in
        // it.
        bench::TDialogUI ui([](QDialog*) { return int(vcl::mrOk); });
        // All the lists are emptied before the clock starts, so that a filled one afterwards
        // proves the command reached that editor.
        for (TFrmEditorTable* e : GSetup) e->DBGridColumns->FindFieldColumn(QStringLiteral("Type"))->SetPickList({});
        QElapsedTimer clock;
        clock.start();
        // The command is started from the first editor's menu alone, yet it has to refill the
        // lists of all twenty.
        GSetup.front()->PopupMenuColumnTypesList->findChild<QAction*>(QStringLiteral("miColumnTypesSetup"))->trigger();
        const double ms = MsSince(clock);
        for (TFrmEditorTable* e : GSetup)
            Check(!e->DBGridColumns->FindFieldColumn(QStringLiteral("Type"))->PickList().isEmpty(), "every open editor's list is refilled");
        bench::ReportNote(QStringLiteral("%1 ms (goal 50)").arg(ms, 0, 'f', 2));
    },
    [] {
        QStringList types;
        // The types are read once and the same list is given to each editor, which is the least
        // work that the command could do.
        FrmVisibleDataTypesList->LoadTableDataTypes(types);
        for (TFrmEditorTable* e : GSetup) e->DBGridColumns->FindFieldColumn(QStringLiteral("Type"))->SetPickList(types);
    },
    [] {
        // The types list is a form shared by the whole program and is made here if nothing has
        // made it yet; the peer calls it directly.
        if (!FrmVisibleDataTypesList) FrmVisibleDataTypesList = new TFrmVisibleDataTypesList();
        for (int i = 0; i < kSetupEditors; ++i) GSetup.push_back(NewEditor());
    },
    [] {
        for (TFrmEditorTable* e : GSetup) CloseEditor(e);
        GSetup.clear();
    });

} // namespace
