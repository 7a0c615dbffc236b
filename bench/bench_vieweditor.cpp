// The view editor: a view of 1,000 columns with 5,000 grant rows and 500 keys loaded (against its
// dictionary statements run directly), its header rebuilt per keystroke of the name box with the
// fields list on (against joining the same names), and its ALTER script with 1,000 changed column
// comments (against writing the same statements from a list).

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalBlocker>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UDM.h"
#include "editors/UFrmViewEditor.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"

namespace {

constexpr int kColumns = 1000;
constexpr int kGrantees = 1250;   // four privileges each: 5,000 grant rows
constexpr int kKeys = 500;
constexpr int kKeystrokes = 100;

void Prepare()
{
    static bool made = false;
    if (made) return;
    made = true;
    bench::SharedSQLWindow();
    dac::TOraSession* s = DM->OraSessionMain;
    QStringList cols;
    for (int i = 1; i <= kColumns; ++i) cols << QStringLiteral("c%1 number").arg(i);
    s->ExecSQL(QStringLiteral("create table bench_vt (%1)").arg(cols.join(u',')));
    s->ExecSQL(QStringLiteral("create view bench_v as select * from bench_vt"));
    for (int i = 1; i <= kKeys; ++i)
        s->ExecSQL(QStringLiteral("alter view bench_v add constraint bench_v_uk%1 unique (c%1) disable novalidate").arg(i));
    for (int i = 1; i <= kGrantees; ++i) {
        s->ExecSQL(QStringLiteral("create role bench_vr%1").arg(i));
        s->ExecSQL(QStringLiteral("grant select, insert, update, delete on bench_v to bench_vr%1").arg(i));
    }
    UObjectEditors::RegisterEditorClass(igView, [](QWidget* owner, const QString& caption) { return new TFrmViewEditor(owner, caption); });
}

std::unique_ptr<TFrmViewEditor> Loaded()
{
    std::unique_ptr<TFrmViewEditor> e(static_cast<TFrmViewEditor*>(UObjectEditors::GetObjectEditorFrm(igView, QString(), nullptr)));
    e->ObjectOwner = DM->User;
    e->ObjectName = QStringLiteral("BENCH_V");
    e->ft = igView;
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
    q.FetchAll();
    bench::Keep(q.RecordCount());
    q.Close();
}

const bench::TRegister rLoad(
    "view editor: a view of 1,000 columns with 5,000 grant rows and 500 keys loaded (vs its dictionary statements run directly)",
    [] {
        QElapsedTimer clock;
        clock.start();
        auto e = Loaded();
        bench::ReportNote(QStringLiteral("%1 ms to the loaded form (%2 columns, %3 grantees, %4 keys; goal 500 ms)")
                              .arg(clock.elapsed())
                              .arg(e->MT_Columns->RecordCount())
                              .arg(e->MT_Privileges->RecordCount())
                              .arg(e->MT_Keys->RecordCount()));
    },
    [] {
        Run(QStringLiteral("select * from sys.all_views where owner = user and view_name = 'BENCH_V'"));
        Run(QStringLiteral("select t.*, c.comments from sys.all_tab_cols t, sys.all_col_comments c where t.owner = user and t.table_name = 'BENCH_V'"
                           " and c.owner(+) = t.owner and c.table_name(+) = t.table_name and c.column_name(+) = t.column_name order by t.column_id"));
        Run(QStringLiteral("select * from sys.all_constraints where owner = user and table_name = 'BENCH_V'"));
        Run(QStringLiteral("select * from sys.all_cons_columns where owner = user and table_name = 'BENCH_V'"));
        Run(QStringLiteral("select * from sys.dba_tab_privs where owner = user and table_name = 'BENCH_V'"));
    },
    Prepare);

std::unique_ptr<TFrmViewEditor> GHead;

const bench::TRegister rHead(
    "view editor: the header rebuilt per keystroke of the name box over 1,000 columns (vs joining the same names)",
    [] {
        QElapsedTimer clock;
        clock.start();
        QString name = QStringLiteral("BENCH_V");
        for (int k = 0; k < kKeystrokes; ++k) {
            name += QLatin1Char('X');
            GHead->EViewName->setText(name);
        }
        bench::ReportNote(QStringLiteral("%1 ms a keystroke (goal 5 ms)").arg(double(clock.nsecsElapsed()) / 1e6 / kKeystrokes, 0, 'f', 3));
        bench::Keep(GHead->SMQueryHead->Text().size());
    },
    [] {
        QStringList names;
        for (int i = 1; i <= kColumns; ++i) names << QStringLiteral("C%1").arg(i);
        for (int k = 0; k < kKeystrokes; ++k)
            bench::Keep((QStringLiteral("CREATE OR REPLACE VIEW BENCH_V\r\n  (") + names.join(QStringLiteral(", ")) + QStringLiteral(")\r\n  AS")).size());
    },
    [] {
        Prepare();
        GHead = Loaded();
        // The fields list on for this editor only: the remembered setting stays as it is.
        const QSignalBlocker quiet(GHead->CBAddFieldsListIntoViewScript);
        GHead->CBAddFieldsListIntoViewScript->setChecked(true);
    },
    [] { GHead.reset(); });

std::unique_ptr<TFrmViewEditor> GAlter;

const bench::TRegister rAlter(
    "view editor: the ALTER script with 1,000 changed column comments (vs writing the same statements from a list)",
    [] {
        const bool changed = GAlter->DataOnFormIsChanged();
        bench::ReportNote(QStringLiteral("%1 lines (goal 20 ms)").arg(changed ? GAlter->SMSQLWin->Text().count(u'\n') : 0));
    },
    [] {
        QStringList s;
        for (int i = 1; i <= kColumns; ++i) s << QStringLiteral("comment on column SCOTT.BENCH_V.C%1\n  is 'Column %1';").arg(i);
        bench::Keep(s.join(u'\n').size());
    },
    [] {
        Prepare();
        GAlter = Loaded();
        db::TMemTableEh* t = GAlter->MT_Columns;
        int i = 0;
        for (t->First(); !t->Eof(); t->Next()) {
            t->Edit();
            t->FieldByName(QStringLiteral("COMMENTS"))->SetAsString(QStringLiteral("Column %1").arg(++i));
            t->Post();
        }
    },
    [] { GAlter.reset(); });

} // namespace
