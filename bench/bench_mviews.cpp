// The materialized view editors: a view of 300 indexes over 1,000 index columns loaded into its
// grid (against the two dictionary statements run directly), its ALTER script with every index
// renamed (against writing the same statements from a list), and the log of a 1,000-column master
// loaded (against its dictionary statements run directly).

#include <QElapsedTimer>
#include <QLineEdit>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UDM.h"
#include "editors/UFrmMatViewEditor.h"
#include "editors/UFrmMatViewLogEditor.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

// The counts are tied together by the loop in Prepare: 100 indexes of four columns and 200 of
// three give 400 + 600 = 1,000 index columns, so changing this constant also makes the figures'
// titles untrue.
constexpr int kIndexes = 300;
constexpr int kTableColumns = 100;
constexpr int kMasterColumns = 1000;

// Creates the tables, the view, its indexes and the log, and registers the two editor classes that
// Loaded asks for by kind. Each of the three figures calls it, and the static flag keeps the
// create statements from running twice, which Oracle would refuse for names already taken.
void Prepare()
{
    static bool made = false;
    if (made) return;
    made = true;
    bench::SharedSQLWindow();
    dac::TOraSession* s = DM->OraSessionMain;
    QStringList cols;
    for (int i = 1; i <= kTableColumns; ++i) cols << QStringLiteral("c%1 number").arg(i);
    s->ExecSQL(QStringLiteral("create table bench_mvt (%1)").arg(cols.join(u',')));
    s->ExecSQL(QStringLiteral("create materialized view bench_mv as select * from bench_mvt"));
    // 300 indexes, 1,000 index columns: the first hundred of four columns, the others of three.
    for (int i = 0; i < kIndexes; ++i) {
        QStringList on;
        // Steps of 31 modulo 100 keep the columns of one index distinct: the offsets are 0, 31, 62
        // and 93. Index 99 gets c100, c31, c62 and c93.
        for (int k = 0; k < (i < 100 ? 4 : 3); ++k) on << QStringLiteral("c%1").arg((i + k * 31) % kTableColumns + 1);
        s->ExecSQL(QStringLiteral("create index bench_mv_ix%1 on bench_mv (%2)").arg(i).arg(on.join(u',')));
    }
    QStringList master;
    for (int i = 1; i <= kMasterColumns; ++i) master << QStringLiteral("m%1 number").arg(i);
    s->ExecSQL(QStringLiteral("create table bench_lm (%1, primary key (m1))").arg(master.join(u',')));
    QStringList filter;
    // Starts at 2 because m1 is the primary key, and a log's filter columns are the others; the
    // list therefore has 999 names.
    for (int i = 2; i <= kMasterColumns; ++i) filter << QStringLiteral("m%1").arg(i);
    s->ExecSQL(QStringLiteral("create materialized view log on bench_lm with rowid, sequence (%1) including new values").arg(filter.join(u',')));
    UObjectEditors::RegisterEditorClass(igMaterialized_View, [](QWidget* owner, const QString& caption) {
        return new TFrmMatViewEditor(owner, caption);
    });
    UObjectEditors::RegisterEditorClass(igMaterialized_View_Log, [](QWidget* owner, const QString& caption) {
        return new TFrmMatViewLogEditor(owner, caption);
    });
}

// Builds the editor registered for the kind, tells it which object to show and pumps until its
// load reports completion. T must be the class Prepare registered for that kind, since the cast is
// unchecked. The name must be in upper case, as Oracle stores unquoted names. The editor gets no
// parent widget, so the returned pointer owns it.
template <class T>
std::unique_ptr<T> Loaded(TObjectTypeIg kind, const QString& name)
{
    std::unique_ptr<T> e(static_cast<T*>(UObjectEditors::GetObjectEditorFrm(kind, QString(), nullptr)));
    e->ObjectOwner = DM->User;
    e->ObjectName = name;
    e->ft = kind;
    e->LoadData(true);
    bench::WaitFor([&e] { return e->bLoadDataComplete; });
    return e;
}

void Run(const QString& sql)
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(sql);
    q.Open();
    // Fetches to the last row, so that the peer pays for the whole result and not just for the
    // opening.
    q.FetchAll();
    bench::Keep(q.RecordCount());
    q.Close();
}

const bench::TRegister rGrid(
    "materialized view editor: a view of 300 indexes over 1,000 index columns loaded (vs its two index statements run directly)",
    [] {
        QElapsedTimer clock;
        clock.start();
        // The clock spans the form's construction as well as its load; the form is destroyed after
        // the note has read the clock.
        auto e = Loaded<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("BENCH_MV"));
        bench::ReportNote(QStringLiteral("%1 ms to the loaded grid (%2 rows; goal 200 ms)").arg(clock.elapsed()).arg(e->MT_Indexes->RecordCount()));
    },
    [] {
        Run(QStringLiteral("select * from sys.all_indexes where table_owner = user and table_name = 'BENCH_MV'"));
        // The outer join keeps index columns that have no expression row, which is the case for
        // plain columns.
        Run(QStringLiteral("select c.index_owner, c.index_name, c.column_name, e.column_expression, c.descend from sys.all_ind_columns c,"
                           " sys.all_ind_expressions e where c.table_owner = user and c.table_name = 'BENCH_MV' and e.index_owner(+) = c.index_owner"
                           " and e.index_name(+) = c.index_name and e.column_position(+) = c.column_position order by 1, 2, c.column_position"));
    },
    Prepare);

// Carries the edited editor from the preparation to the measured run. The last function of rAlter
// releases it, so that no widget is left for static destruction after the application has gone.
std::unique_ptr<TFrmMatViewEditor> GAlter;

const bench::TRegister rAlter(
    "materialized view editor: the ALTER script of 300 renamed indexes (vs writing the same statements from a list)",
    [] {
        // The script is read from SMSQLWin only if this call reports a change; otherwise the note
        // says 0 lines.
        const bool changed = GAlter->DataOnFormIsChanged();
        bench::ReportNote(QStringLiteral("%1 lines").arg(changed ? GAlter->SMSQLWin->Text().count(u'\n') : 0));
    },
    [] {
        QStringList s;
        for (int i = 0; i < kIndexes; ++i)
            s << QStringLiteral("alter index BENCH_MV_IX%1 rename to BENCH_MV_IX%1R;").arg(i);
        bench::Keep(s.join(u'\n').size());
    },
    [] {
        Prepare();
        GAlter = Loaded<TFrmMatViewEditor>(igMaterialized_View, QStringLiteral("BENCH_MV"));
        db::TMemTableEh* t = GAlter->MT_Indexes;
        for (t->First(); !t->Eof(); t->Next()) {
            t->Edit();
            // The new name is built from OLD_NAME, so BENCH_MV_IX0 becomes BENCH_MV_IX0R, the same
            // rename the peer writes.
            t->FieldByName(QStringLiteral("INDEX_NAME"))->SetAsString(t->FieldByName(QStringLiteral("OLD_NAME"))->AsString() + u'R');
            t->Post();
        }
    },
    [] { GAlter.reset(); });

const bench::TRegister rLog(
    "materialized view log editor: the log of a 1,000-column master loaded (vs its dictionary statements run directly)",
    [] {
        QElapsedTimer clock;
        clock.start();
        auto e = Loaded<TFrmMatViewLogEditor>(igMaterialized_View_Log, QStringLiteral("BENCH_LM"));
        // Filter columns are counted as commas plus one, so an empty field would still be noted as
        // 1.
        bench::ReportNote(QStringLiteral("%1 ms to the loaded form (%2 filter columns; goal 100 ms)")
                              .arg(clock.elapsed())
                              .arg(e->EColumns->text().count(u',') + 1));
    },
    [] {
        Run(QStringLiteral("select * from sys.all_mview_logs where log_owner = user and master = 'BENCH_LM'"));
        // Oracle keeps a log's rows in a table named MLOG$_ plus the master's name, and the
        // storage settings are read from there.
        Run(QStringLiteral("select table_name, logging, cache, degree, instances, row_movement from sys.all_tables where owner = user"
                           " and table_name = 'MLOG$_BENCH_LM'"));
        Run(QStringLiteral("select column_name from sys.dba_mview_log_filter_cols where owner = user and name = 'BENCH_LM'"));
    },
    Prepare);

} // namespace
