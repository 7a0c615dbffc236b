// The table editor: the load of a table of 1,000 columns, 300 indexes over 2,000 index columns,
// 200 keys and 5,000 grantees (against the same dictionary queries run directly on the same
// session), with the longest stall of the window; the CREATE script of 1,000 columns, 200
// indexes, 100 keys and 1,000 partitions of 4 subpartitions (against the memo taking the same
// text); the ALTER script of that loaded table with every column renamed and retyped and every
// index renamed (against the memo taking the same text); and the comparison of the unchanged
// table that every close and refresh runs (against one walk over the columns and their snapshot);
// and the DDL the rest of the program extracts for that table (GetDDLForObj: a hidden editor's
// load and CREATE script, against its dictionary queries run directly).

#include <QElapsedTimer>
#include <QTimer>

#include "Bench.h"
#include "core/UObjectsOperations.h"
#include "BenchSQLWindow.h"
#include "editors/UFrmEditorTable.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

constexpr int kColumns = 1000;
constexpr int kIndexes = 300;
constexpr int kIndexColumns = 2000;
constexpr int kUniqueKeys = 100;
constexpr int kForeignKeys = 100;
constexpr int kGrantees = 5000;

void MakeTable()
{
    dac::TOraSession* s = DM->OraSessionMain;
    QStringList columns;
    for (int i = 1; i <= kColumns; ++i) columns << QStringLiteral("c%1 number").arg(i);
    s->ExecSQL(QStringLiteral("create table bench_tp (id number primary key)"));
    s->ExecSQL(QStringLiteral("create table bench_te (%1)").arg(columns.join(QStringLiteral(", "))));
    // 200 keys: unique keys of one column each and foreign keys to the parent's key.
    for (int i = 1; i <= kUniqueKeys; ++i) s->ExecSQL(QStringLiteral("alter table bench_te add constraint bench_te_u%1 unique (c%1)").arg(i));
    for (int i = 1; i <= kForeignKeys; ++i)
        s->ExecSQL(QStringLiteral("alter table bench_te add constraint bench_te_f%1 foreign key (c%2) references bench_tp (id)")
                       .arg(i).arg(kUniqueKeys + i));
    // The unique keys' indexes count among the 300; the rest share the other index columns.
    const int rest = kIndexes - kUniqueKeys, restColumns = kIndexColumns - kUniqueKeys;
    int column = kUniqueKeys + kForeignKeys;
    for (int i = 0; i < rest; ++i) {
        const int n = restColumns / rest + (i < restColumns % rest ? 1 : 0);
        QStringList on;
        for (int k = 0; k < n; ++k) on << QStringLiteral("c%1").arg(1 + (column++ % kColumns));
        s->ExecSQL(QStringLiteral("create index bench_te_i%1 on bench_te (%2)").arg(i).arg(on.join(QStringLiteral(", "))));
    }
    for (int i = 1; i <= kGrantees; ++i) {
        s->ExecSQL(QStringLiteral("create user bench_g%1 identified by x").arg(i));
        s->ExecSQL(QStringLiteral("grant select, update on bench_te to bench_g%1").arg(i));
    }
}

void EnsureTable()
{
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
    qint64 Last = 0, Longest = 0;
    TStallWatch()
    {
        Timer.setInterval(5);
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
    q.FetchAll();
    QList<QStringList> rows;
    if (!columns.isEmpty())
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            for (const QString& c : columns) row << q.FieldByName(c)->AsString();
            rows << row;
        }
    bench::Keep(q.RecordCount());
    return rows;
}

QString Pair(const QString& owner, const QString& name) { return QStringLiteral("('%1','%2')").arg(owner, name); }

// The editor's statements, run one after another as the load runs them.
void PeerLoad()
{
    const QString o = QStringLiteral("'") + DM->User + QStringLiteral("'"), n = QStringLiteral("'BENCH_TE'");
    RunQuery(QStringLiteral("select t.*, c.comments from sys.all_tab_cols t, sys.all_col_comments c where t.owner = %1 and "
                            "t.table_name = %2 and c.owner(+) = %1 and c.table_name(+) = %2 and c.column_name(+) = t.column_name "
                            "order by t.column_id").arg(o, n));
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
        pairs << Pair(k[0], k[1]);
        if (!k[2].isEmpty()) pairs << Pair(k[2], k[3]);
    }
    pairs.removeDuplicates();
    RunQuery(QStringLiteral("select owner,constraint_name,table_name,column_name from sys.all_cons_columns where(owner,constraint_name)in(")
             + pairs.join(u',') + QStringLiteral(")order by 1,2,position"));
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

const bench::TRegister rLoad(
    "table editor: load of 1,000 columns, 300 indexes, 200 keys, 5,000 grantees (vs its dictionary queries run directly)",
    [] {
        TStallWatch stalls;
        auto* e = static_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, DM->User, QStringLiteral("BENCH_TE"), QString(),
                                                                                 false, false, QString()));
        bench::WaitFor([e] { return e->bLoadDataComplete; });
        bench::ReportNote(QStringLiteral("columns %1, keys %2, indexes %3, grantees %4; longest stall %5 ms")
                              .arg(e->MT_Columns->RecordCount())
                              .arg(e->MT_Keys->RecordCount())
                              .arg(e->MT_Indexes->RecordCount())
                              .arg(e->MT_Privileges->RecordCount())
                              .arg(stalls.Longest));
        e->HasCloseQuery = false;
        e->close();
    },
    [] { PeerLoad(); },
    [] { EnsureTable(); });

const bench::TRegister rDDL(
    "table editor: GetDDLForObj of 1,000 columns, 300 indexes, 200 keys, 5,000 grantees, a hidden editor (vs its dictionary queries run directly)",
    [] {
        const QString ddl = UObjectsOperations::GetDDLForObj(igTable, DM->User, QStringLiteral("BENCH_TE"), QString());
        bench::ReportNote(QStringLiteral("%1 lines").arg(ddl.count(u'\n') + 1));
    },
    [] { PeerLoad(); },
    [] { EnsureTable(); });

// A new table's editor holding the script figure's rows.
TFrmEditorTable* ScriptEditor()
{
    static TFrmEditorTable* e = [] {
        bench::SharedSQLWindow();
        TFrmEditorTable::Register();
        auto* w = static_cast<TFrmEditorTable*>(UObjectEditors::OpenObjectEditor(igTable, QString(), QString(), QString(), true, false, QString()));
        bench::WaitFor([w] { return w->bLoadDataComplete; });
        w->ETableName->setText(QStringLiteral("BENCH_SCRIPT"));
        const auto add = [](db::TMemTableEh* t, std::initializer_list<std::pair<const char*, QString>> values) {
            t->SetReadOnly(false);
            t->Append();
            for (const auto& [field, value] : values) t->FieldByName(QLatin1String(field))->SetAsString(value);
            t->Post();
        };
        for (int i = 1; i <= 1000; ++i)
            add(w->MT_Columns, {{"COLUMN_NAME", QStringLiteral("C%1").arg(i)}, {"Type", QStringLiteral("NUMBER(10)")},
                                {"NULLABLE", i % 2 ? QStringLiteral("N") : QStringLiteral("Y")}, {"COMMENTS", QStringLiteral("column %1").arg(i)}});
        for (int i = 1; i <= 200; ++i)
            add(w->MT_Indexes, {{"OWNER", QStringLiteral("SCOTT")}, {"INDEX_NAME", QStringLiteral("BS_I%1").arg(i)}, {"Type", QStringLiteral("NORMAL")},
                                {"COLUMNS", QStringLiteral("C%1, C%2 DESC").arg(i).arg(i + 1)}, {"TABLESPACE_NAME", QStringLiteral("USERS")},
                                {"StorageInfo", QStringLiteral("tablespace USERS")}, {"INITIAL_EXTENT", QStringLiteral("65536")}});
        for (int i = 1; i <= 100; ++i)
            add(w->MT_Keys, {{"OWNER", QStringLiteral("SCOTT")}, {"CONSTRAINT_NAME", QStringLiteral("BS_U%1").arg(i)}, {"CONSTRAINT_TYPE", QStringLiteral("U")},
                             {"COLUMNS", QStringLiteral("C%1").arg(i)}});
        w->CBPartitionsType->setCurrentIndex(0);
        w->EPartitionsColumns->setText(QStringLiteral("C1"));
        w->CBSubpartitionsType->setCurrentIndex(1);
        w->ESubpartitionsColumns->setText(QStringLiteral("C2"));
        for (int i = 1; i <= 1000; ++i) {
            add(w->MT_Part, {{"PARTITION_NAME", QStringLiteral("P%1").arg(i)}, {"HIGH_VALUE", QString::number(i * 10)},
                             {"TABLESPACE_NAME", QStringLiteral("USERS")}});
            for (int k = 1; k <= 4; ++k)
                add(w->MT_Subpart, {{"PARTITION_NAME", QStringLiteral("P%1").arg(i)}, {"SUBPARTITION_NAME", QStringLiteral("P%1_S%2").arg(i).arg(k)},
                                    {"HIGH_VALUE", QString::number(k)}});
        }
        return w;
    }();
    return e;
}

QString GScript;

const bench::TRegister rScript(
    "table editor: CREATE script of 1,000 columns, 200 indexes, 100 keys, 1,000 partitions of 4 subpartitions (vs the memo taking the text)",
    [] {
        TFrmEditorTable* e = ScriptEditor();
        QElapsedTimer clock;
        clock.start();
        e->GenerateSQL2();
        const qint64 ms = clock.elapsed();
        bench::ReportNote(QStringLiteral("%1 ms, %2 lines").arg(ms).arg(GScript.count(u'\n') + 1));
    },
    [] {
        TFrmEditorTable* e = ScriptEditor();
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
    EnsureTable();
    auto* made = static_cast<TFrmEditorTable*>(UObjectEditors::GetObjectEditorFrm(igTable, QString(), nullptr));
    made->ObjectOwner = DM->User;
    made->ObjectName = QStringLiteral("BENCH_TE");
    made->ft = igTable;
    made->LoadData(true);
    bench::WaitFor([made] { return made->bLoadDataComplete; });
    if (edited) {
        for (db::TMemTableEh* t : {made->MT_Columns, made->MT_Indexes}) t->SetReadOnly(false);
        for (made->MT_Columns->First(); !made->MT_Columns->Eof(); made->MT_Columns->Next()) {
            made->MT_Columns->Edit();
            made->MT_Columns->FieldByName(QStringLiteral("COLUMN_NAME"))->SetAsString(made->MT_Columns->FieldByName(QStringLiteral("OLD_NAME"))->AsString() + QStringLiteral("_R"));
            made->MT_Columns->FieldByName(QStringLiteral("Type"))->SetAsString(QStringLiteral("NUMBER(12,2)"));
            made->MT_Columns->Post();
        }
        for (made->MT_Indexes->First(); !made->MT_Indexes->Eof(); made->MT_Indexes->Next()) {
            made->MT_Indexes->Edit();
            made->MT_Indexes->FieldByName(QStringLiteral("INDEX_NAME"))->SetAsString(made->MT_Indexes->FieldByName(QStringLiteral("OLD_NAME"))->AsString() + QStringLiteral("_R"));
            made->MT_Indexes->Post();
        }
    }
    return made;
}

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
        if (!GAltered) GAltered = LoadedEditor(true);
        GAltered->GenerateSQL2();
        GAlterScript = GAltered->SMSQLWin->Text();
    });

const bench::TRegister rUnchanged(
    "table editor: comparison of the unchanged table of 1,000 columns, 300 indexes, 5,000 grantees (vs one walk over the columns and their snapshot)",
    [] {
        QElapsedTimer clock;
        clock.start();
        const bool changed = GUnchanged->DataOnFormIsChanged();
        bench::ReportNote(QStringLiteral("%1 ms, changed %2").arg(clock.elapsed()).arg(changed));
    },
    [] {
        qint64 n = 0;
        for (db::TMemTableEh* t : {GUnchanged->MT_Columns, GUnchanged->MT_Columns1})
            for (t->First(); !t->Eof(); t->Next()) n += t->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString().size();
        bench::Keep(n);
    },
    [] {
        if (!GUnchanged) GUnchanged = LoadedEditor(false);
    });

} // namespace
