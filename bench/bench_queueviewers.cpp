// The queue viewers: a queue table of 200 columns, 50 indexes and 5,000 grantees loaded by its
// viewer (against the statements the viewer sent, run again directly on the same session), with
// the longest stall of the window; and 100 queue viewers opened and closed in turn (against their
// dictionary query run 100 times).

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>

#include "Bench.h"
#include "BenchSQLWindow.h"
#include "core/UDM.h"
#include "editors/UFrmEditorQueue.h"
#include "editors/UFrmEditorQueueTable.h"
#include "editors/UObjectEditors.h"
#include "editors/USchemaObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraSession.h"
#include "platform/dac/standin/StandinServer.h"
#include "platform/data/MemTableEh.h"

namespace {

constexpr int kColumns = 200;
constexpr int kIndexes = 50;
constexpr int kGrantees = 5000;
constexpr int kQueues = 100;
const QString kTable = QStringLiteral("BENCH_QT");
const QString kQueueTable = QStringLiteral("BENCH_QT_MANY");

std::shared_ptr<dac::standin::TStandinServer> Server()
{
    bench::SharedSQLWindow();
    return dac::standin::TStandinServer::Find(bench::SQLWindowServerName());
}

void Exec(const QString& sql) { DM->OraSessionMain->ExecSQL(sql); }

int Count(const QString& sql) { return UDM::SelectSQLCommandDM(sql, {}, {}).toInt(); }

// The queue table with Oracle's columns and indexes, grown to the figure's counts, granted to
// 5,000 users; the 100 queues of another queue table.
void EnsureObjects()
{
    static const bool made = [] {
        Server();
        USchemaObjectEditors::Register();
        Exec(QStringLiteral("begin dbms_aqadm.create_queue_table(queue_table => '%1', queue_payload_type => 'RAW', comment => 'bench'); end;")
                 .arg(kTable));
        const QString cols = QStringLiteral("select count(*) from all_tab_cols where owner = user and table_name = '%1'").arg(kTable);
        for (int i = 1; Count(cols) < kColumns; ++i) Exec(QStringLiteral("alter table %1 add (extra_%2 varchar2(40))").arg(kTable).arg(i));
        const QString inds = QStringLiteral("select count(*) from all_indexes where table_owner = user and table_name = '%1'").arg(kTable);
        for (int i = 1; Count(inds) < kIndexes; ++i)
            Exec(QStringLiteral("create index %1_x%2 on %1 (extra_%2, extra_%3)").arg(kTable).arg(i).arg(i + 1));
        for (int i = 1; i <= kGrantees; ++i) {
            Exec(QStringLiteral("create user bench_qg%1 identified by x").arg(i));
            Exec(QStringLiteral("grant select on %1 to bench_qg%2%3").arg(kTable).arg(i).arg(i % 3 ? QString() : QStringLiteral(" with grant option")));
        }
        Exec(QStringLiteral("begin\n"
                            "  dbms_aqadm.create_queue_table(queue_table => '%1', queue_payload_type => 'RAW');\n"
                            "  for i in 1 .. %2 loop\n"
                            "    dbms_aqadm.create_queue(queue_name => 'BENCH_Q' || lpad(i, 3, '0'), queue_table => '%1', max_retries => i,\n"
                            "      retry_delay => i * 60, retention_time => i * 3600);\n"
                            "  end loop;\n"
                            "end;").arg(kQueueTable).arg(kQueues));
        return true;
    }();
    (void)made;
}

// A statement as the server logged it: its text and its input binds.
struct TSent {
    QString Text;
    QVariantMap Binds;
};

// The queries sent since the mark.
std::vector<TSent> QueriesSince(qsizetype mark)
{
    static const QRegularExpression query(QStringLiteral("^\\s*select\\b"), QRegularExpression::CaseInsensitiveOption);
    std::vector<TSent> sent;
    const QList<dac::standin::TStandinLogEntry> log = Server()->Log();
    for (qsizetype i = mark; i < log.size(); ++i)
        if (log[i].Kind == QLatin1String("execute") && log[i].Text.contains(query)) sent.push_back({log[i].Text, log[i].Binds});
    return sent;
}

// Runs a logged query again to its end on the main session.
void Replay(const TSent& s, const QString& from = QString(), const QString& to = QString())
{
    dac::TOraQuery q;
    q.SetSession(DM->OraSessionMain);
    q.SetSQL(s.Text);
    for (auto b = s.Binds.begin(); b != s.Binds.end(); ++b) {
        dac::TOraParam* p = q.FindParam(b.key());
        if (!p) continue;
        p->SetValue(!from.isEmpty() && b.value().toString() == from ? QVariant(to) : b.value());
    }
    q.Open();
    q.FetchAll();
    bench::Keep(q.RecordCount());
}

TFrmEditorQueueTable* OpenTableViewer()
{
    auto* e = static_cast<TFrmEditorQueueTable*>(UObjectEditors::OpenObjectEditor(igQueue_Table, DM->User, kTable, QString(), false, false, QString()));
    bench::WaitFor([e] { return e->bLoadDataComplete; });
    return e;
}

// Closed as the user closes it: its MDI frame goes, and with it the window (so the next open of
// the same object makes a new one).
void Close(TFrmTemplateObjectEditor* e)
{
    e->HasCloseQuery = false;
    QPointer<QWidget> frame(e->parentWidget());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame.data())) sub->close();
    else e->close();
    // A frame closed goes by a deferred delete, which processEvents leaves queued.
    bench::WaitFor([frame] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frame.isNull();
    });
}

std::vector<TSent> GTableQueries;

const bench::TRegister rTable(
    "Queue table viewer: load of 200 columns, 50 indexes, 5,000 grantees (vs the statements it sent, run directly)",
    [] {
        const qsizetype mark = Server()->Log().size();
        TFrmEditorQueueTable* e = nullptr;
        const double stall = bench::LongestStallMs([&e] { e = OpenTableViewer(); });
        bench::ReportNote(QStringLiteral("columns %1, indexes %2, grantees %3; %4 queries; longest stall %5 ms")
                              .arg(e->MT_Columns->RecordCount())
                              .arg(e->MT_Indexes->RecordCount())
                              .arg(e->MT_Privileges->RecordCount())
                              .arg(QueriesSince(mark).size())
                              .arg(stall, 0, 'f', 1));
        Close(e);
    },
    [] {
        for (const TSent& s : GTableQueries) Replay(s);
    },
    [] {
        EnsureObjects();
        // The viewer's statements, from a first load (untimed).
        const qsizetype mark = Server()->Log().size();
        Close(OpenTableViewer());
        GTableQueries = QueriesSince(mark);
    });

std::vector<TSent> GQueueQueries;

QString QueueName(int i) { return QStringLiteral("BENCH_Q%1").arg(i, 3, 10, QLatin1Char('0')); }

const bench::TRegister rQueues(
    "Queue viewers: 100 opened and closed in turn (vs their dictionary queries run 100 times)",
    [] {
        const qsizetype mark = Server()->Log().size();
        int loaded = 0;
        QElapsedTimer clock;
        qint64 open = 0, load = 0, close = 0;
        for (int i = 1; i <= kQueues; ++i) {
            clock.start();
            auto* e = static_cast<TFrmEditorQueue*>(UObjectEditors::OpenObjectEditor(igQueue, DM->User, QueueName(i), QString(), false, false, QString()));
            open += clock.nsecsElapsed();
            clock.start();
            bench::WaitFor([e] { return e->bLoadDataComplete; });
            load += clock.nsecsElapsed();
            loaded += e->EMaxRetries->text() == QString::number(i) ? 1 : 0;
            clock.start();
            Close(e);
            close += clock.nsecsElapsed();
        }
        const std::vector<TSent> sent = QueriesSince(mark);
        int dictionary = 0;
        for (const TSent& s : sent) dictionary += s.Text.contains(QLatin1String("all_queues"), Qt::CaseInsensitive) ? 1 : 0;
        bench::ReportNote(QStringLiteral("%1 of %2 viewers showed their queue; %3 queries in all, %4 of sys.all_queues; "
                                         "opening the windows %5 ms, their loads %6 ms, closing %7 ms")
                              .arg(loaded)
                              .arg(kQueues)
                              .arg(sent.size())
                              .arg(dictionary)
                              .arg(double(open) / 1e6, 0, 'f', 0)
                              .arg(double(load) / 1e6, 0, 'f', 0)
                              .arg(double(close) / 1e6, 0, 'f', 0));
    },
    [] {
        for (int i = 1; i <= kQueues; ++i)
            for (const TSent& s : GQueueQueries) Replay(s, QueueName(1), QueueName(i));
    },
    [] {
        EnsureObjects();
        const qsizetype mark = Server()->Log().size();
        auto* e = static_cast<TFrmEditorQueue*>(UObjectEditors::OpenObjectEditor(igQueue, DM->User, QueueName(1), QString(), false, false, QString()));
        bench::WaitFor([e] { return e->bLoadDataComplete; });
        Close(e);
        GQueueQueries = QueriesSince(mark);
    });

} // namespace
